#!/usr/bin/env bash
# Builds the Debian package of Novenar and validates its desktop entry and metainfo.
#   scripts/package.sh          build build/package/novenar_<version>_<arch>.deb
#   scripts/package.sh --check  also install it, start the installed program under Xvfb,
#                               wait for its window, check its outer frame under a window
#                               manager, close it, and remove the package again
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" dpkg-dev file desktop-file-utils appstream

dir=build/package
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNOVENAR_BUILD_TESTS=OFF -DNOVENAR_STRICT=ON
cmake --build "$dir" -j "$(nproc)"
(cd "$dir" && cpack -G DEB)
source "$dir/release.env"
package=$(ls "$dir"/novenar_*.deb)
echo "Built $package"
dpkg-deb --field "$package" Depends
deb_version=$(dpkg-deb --field "$package" Version)
[ "$deb_version" = "$NOVENAR_VERSION" ] ||
    { echo "The package's version is $deb_version, the project's $NOVENAR_VERSION"; exit 1; }

desktop-file-validate "$dir/packaging/$NOVENAR_APP_ID.desktop"
appstreamcli validate --no-net "$dir/packaging/$NOVENAR_APP_ID.metainfo.xml"

[ "${1:-}" = --check ] || exit 0

need_packages xvfb xauth xdotool x11-utils openbox
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$package" >/dev/null
trap '"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq novenar >/dev/null' EXIT
for file in /usr/bin/Novenar "/usr/share/applications/$NOVENAR_APP_ID.desktop" \
            /usr/share/icons/hicolor/32x32/apps/novenar.png /usr/share/icons/hicolor/scalable/apps/novenar.svg \
            "/usr/share/metainfo/$NOVENAR_APP_ID.metainfo.xml"; do
    [ -e "$file" ] || { echo "missing after install: $file"; exit 1; }
done

# Started from the desktop entry's Exec line, as a menu would start it, with a window manager
# framing the window.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -euo pipefail
    source "$1"
    openbox >/dev/null 2>&1 &
    wait_for_window_manager
    cd /
    Novenar 2>/dev/null &
    pid=$!
    caption="Novenar $2"
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^${caption//./\\.}\$" | head -n 1)
    echo "The installed program shows its window ($window)"
    expect_outer_frame "$window" "222 118 370 378"
    xdotool windowclose "$window" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill $pid 2>/dev/null && wait $pid 2>/dev/null || true
' _ "$PWD/scripts/xwindow.sh" "$NOVENAR_VERSION"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq novenar >/dev/null
trap - EXIT
[ ! -e /usr/bin/Novenar ] || { echo "still installed after removal"; exit 1; }
echo "Installed, started, closed and removed $package"
