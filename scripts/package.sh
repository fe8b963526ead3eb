#!/usr/bin/env bash
# Builds the Debian package of Novenar and validates it: its desktop entry, its metainfo, and
# lintian's word on it, which must hold no warning and no error.
#   scripts/package.sh          build build/package/novenar_<version>_<arch>.deb
#   scripts/package.sh --check  also install it, start the installed program from its desktop
#                               entry under Xvfb, wait for its window, check its caption, its
#                               class against the desktop entry and its outer frame under a
#                               window manager, close it, and remove the package again
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# lintian: judges the package as Debian does, its copyright file and licence among the rest.
need_packages "${BUILD_PACKAGES[@]}" dpkg-dev file desktop-file-utils appstream lintian

dir=build/package
# Built with the flags Debian builds its own packages with, hardening included, and the
# package's prefix, by which the desktop entry names the program.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNOVENAR_BUILD_TESTS=OFF -DNOVENAR_STRICT=ON \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
    -DCMAKE_INSTALL_PREFIX=/usr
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
# lintian judges the package as Debian would: its place, copyright file, licence, changelog,
# manual page and the rest. Its notes for information are shown too.
status=0
findings=$(lintian --display-info --fail-on error,warning "$package" 2>&1) || status=$?
findings=$(grep -v 'running with root privileges' <<<"$findings") || true
[ -z "$findings" ] || echo "$findings"
[ "$status" -eq 0 ] || { echo "lintian finds fault with the package (status $status)"; exit 1; }
echo "lintian finds no warning and no error"

[ "${1:-}" = --check ] || exit 0

need_packages xvfb xauth xdotool x11-utils openbox
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null
trap '"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq novenar >/dev/null' EXIT
entry=/usr/share/applications/$NOVENAR_APP_ID.desktop
program=/usr/games/Novenar
for file in "$program" "$entry" /usr/share/doc/novenar/copyright /usr/share/doc/novenar/changelog.gz \
            /usr/share/man/man6/Novenar.6.gz \
            /usr/share/icons/hicolor/32x32/apps/novenar.png /usr/share/icons/hicolor/scalable/apps/novenar.svg \
            "/usr/share/metainfo/$NOVENAR_APP_ID.metainfo.xml"; do
    [ -e "$file" ] || { echo "missing after install: $file"; exit 1; }
done
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "$program" ] || { echo "The desktop entry starts \"$exec_line\", not $program"; exit 1; }

# Started from the desktop entry's Exec line, as a menu would start it, with a window manager
# framing the window.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    set -euo pipefail
    source "$1"
    entry=$2 caption="Novenar $3"
    start_window_manager
    cd /
    $(sed -n "s/^Exec=//p" "$entry") 2>/dev/null &
    pid=$!
    window=$(find_window "^${caption//./\\.}\$") || { echo "No window \"$caption\" showed"; exit 1; }
    echo "The installed program shows its window, \"$caption\" ($window)"
    # A dock groups the window under the entry by the class part of WM_CLASS.
    class=$(xprop -id "$window" WM_CLASS | sed -n "s/.*, \"\(.*\)\"\$/\1/p")
    wanted=$(sed -n "s/^StartupWMClass=//p" "$entry")
    [ -n "$class" ] && [ "$class" = "$wanted" ] ||
        { echo "The window has the class \"$class\", the desktop entry StartupWMClass=$wanted"; exit 1; }
    echo "Its class, \"$class\", is StartupWMClass of the desktop entry"
    expect_outer_frame "$window" "222 118 370 378"
    # Closed as a person closes it, through the window manager (Alt+F4); the program then ends.
    focus_window "$window"
    xdotool key --clearmodifiers alt+F4
    wait_until_closed "$window" || { echo "The window stayed open after Alt+F4"; exit 1; }
    wait_for_exit $pid || { echo "The program did not end well after its window closed"; exit 1; }
    echo "Alt+F4 closed it, and the program ended"
' _ "$PWD/scripts/xwindow.sh" "$entry" "$NOVENAR_VERSION"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq novenar >/dev/null
trap - EXIT
[ ! -e "$program" ] || { echo "still installed after removal"; exit 1; }
echo "Installed, started, closed and removed ${package#"$PWD/"}"
