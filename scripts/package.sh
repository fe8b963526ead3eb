#!/usr/bin/env bash
# Builds the Debian package of Novenar and validates it: its desktop entry, its metainfo, and
# lintian's word on it.
#   scripts/package.sh          build build/package/novenar_<version>_<arch>.deb
#   scripts/package.sh --check  also install it, start the installed program under Xvfb,
#                               wait for its window, check its caption, its class against the
#                               desktop entry and its outer frame under a window manager,
#                               close it, and remove the package again
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# lintian: judges the package as Debian does, its copyright file and licence among the rest.
need_packages "${BUILD_PACKAGES[@]}" dpkg-dev file desktop-file-utils appstream lintian

dir=build/package
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNOVENAR_BUILD_TESTS=OFF -DNOVENAR_STRICT=ON
cmake --build "$dir" -j "$(nproc)"
source "$dir/release.env"
# The package this run made, as CPack reports it: older ones may lie beside it.
package=$(cd "$dir" && cpack -G DEB | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
[ -f "$package" ] || { echo "CPack reported no package"; exit 1; }
echo "Built ${package#"$PWD/"}"
dpkg-deb --field "$package" Depends
deb_version=$(dpkg-deb --field "$package" Version)
[ "$deb_version" = "$NOVENAR_VERSION" ] ||
    { echo "The package's version is $deb_version, the project's $NOVENAR_VERSION"; exit 1; }

desktop-file-validate "$dir/packaging/$NOVENAR_APP_ID.desktop"
appstreamcli validate --no-net "$dir/packaging/$NOVENAR_APP_ID.metainfo.xml"
# Its copyright file and licence must pass lintian; its other findings (no changelog, a game
# outside /usr/games) are shown, and left for another day.
findings=$(lintian --fail-on none "$package" 2>&1 | grep -v 'running with root privileges') || true
[ -z "$findings" ] || echo "$findings"
if grep -E '^[EW]: .*(copyright|licen[cs]e|dep5)' <<<"$findings"; then
    echo "lintian finds fault with the copyright file or the licence"
    exit 1
fi

[ "${1:-}" = --check ] || exit 0

need_packages xvfb xauth xdotool x11-utils openbox
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null
trap '"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq novenar >/dev/null' EXIT
entry=/usr/share/applications/$NOVENAR_APP_ID.desktop
for file in /usr/bin/Novenar "$entry" /usr/share/doc/novenar/copyright \
            /usr/share/icons/hicolor/32x32/apps/novenar.png /usr/share/icons/hicolor/scalable/apps/novenar.svg \
            "/usr/share/metainfo/$NOVENAR_APP_ID.metainfo.xml"; do
    [ -e "$file" ] || { echo "missing after install: $file"; exit 1; }
done

# Started from the desktop entry's Exec line, as a menu would start it, with a window manager
# framing the window.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -euo pipefail
    source "$1"
    entry=$2 caption="Novenar $3"
    openbox >/dev/null 2>&1 &
    wait_for_window_manager
    cd /
    $(sed -n "s/^Exec=//p" "$entry") 2>/dev/null &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^${caption//./\\.}\$" | head -n 1)
    echo "The installed program shows its window, \"$caption\" ($window)"
    # A dock groups the window under the entry by the class part of WM_CLASS.
    class=$(xprop -id "$window" WM_CLASS | sed -n "s/.*, \"\(.*\)\"\$/\1/p")
    wanted=$(sed -n "s/^StartupWMClass=//p" "$entry")
    [ -n "$class" ] && [ "$class" = "$wanted" ] ||
        { echo "The window has the class \"$class\", the desktop entry StartupWMClass=$wanted"; exit 1; }
    echo "Its class, \"$class\", is StartupWMClass of the desktop entry"
    expect_outer_frame "$window" "222 118 370 378"
    xdotool windowclose "$window" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    kill $pid 2>/dev/null && wait $pid 2>/dev/null || true
' _ "$PWD/scripts/xwindow.sh" "$entry" "$NOVENAR_VERSION"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq novenar >/dev/null
trap - EXIT
[ ! -e /usr/bin/Novenar ] || { echo "still installed after removal"; exit 1; }
echo "Installed, started, closed and removed ${package#"$PWD/"}"
