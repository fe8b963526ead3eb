#!/usr/bin/env bash
# Builds Novenar for 64-bit Windows on Debian and checks it under Wine:
#  1. a static Qt for Windows from Debian's own Qt source, built once and kept in a cache
#     folder outside the repo, keyed by the Qt version and by what goes into the build;
#  2. Novenar and all its tests cross-built with MinGW-w64;
#  3. every test run under Wine on Qt's offscreen platform, with no display;
#  4. build/windows/Novenar-<version>-windows-x64.zip packed, and its Novenar.exe started in a
#     fresh Wine prefix under Xvfb until its window shows.
# Ends with the time each step took.
#   NOVENAR_WINDOWS_CACHE  the cache folder (default: ~/.cache/novenar)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/deps.sh
source scripts/nonroot.sh

step_names=() step_seconds=()
step() {  # step NAME COMMAND...: runs and times one step
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    "$@"
    step_names+=("$name") step_seconds+=($((SECONDS - start)))
}
report_times() {
    local i
    echo "== Time taken"
    for i in "${!step_names[@]}"; do
        printf '%-22s %5d s\n' "${step_names[i]}" "${step_seconds[i]}"
    done
}

install_packages() {
    need_packages "${BUILD_PACKAGES[@]}" ninja-build dpkg-dev patch g++-mingw-w64-x86-64-posix \
        googletest wine wine64 libwine-dev fonts-wine fonts-liberation zip unzip xvfb xauth xdotool \
        x11-utils
}
cleanup=(report_times)
trap 'for action in "${cleanup[@]}"; do $action; done' EXIT
step install install_packages

# --- Qt -------------------------------------------------------------------------------------
# Debian's own Qt serves as the host tools (moc, rcc, uic), so both must be the same version.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
host_qt=(-DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake")
qt_options=(
    -G Ninja -DCMAKE_BUILD_TYPE=Release "${host_qt[@]}"
    -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    # Qt's own copies of the libraries, so the program needs nothing beside it.
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF
    # What Novenar does not use.
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF
    -DFEATURE_zstd=OFF -DFEATURE_pkg_config=OFF
    # No OpenGL at all: FEATURE_opengl=OFF alone leaves the windows plugin's dynamic-GL code on.
    -DINPUT_opengl=no
    # No Direct2D plugin; DirectWrite 3 goes too, as Gui leaves out its font database without
    # Direct2D while the windows plugin would still use it.
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
)
qt_key=$( { cat cmake/mingw-w64-x86_64.cmake scripts/qt-windows/*; printf '%s\n' "${qt_options[@]}"; } |
    sha256sum | cut -c1-12)
cache=${NOVENAR_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/novenar}
qt_prefix=$cache/qt-windows-$qt_version-$qt_key
work=$cache/qt-windows-work

fetch_qt_source() {
    rm -rf "$work"
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/source"
    # A deb-src entry for the machine's own Debian mirror, in apt settings of our own, so the
    # machine's apt configuration and package lists stay as they are.
    local codename mirror
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    mirror=$(apt-cache policy | awk -v release="n=$codename," '
        / Packages$/ { url = $2 }
        /^ *release / && index($0, release) && /o=Debian,/ && /c=main/ { print url; exit }')
    [ -n "$mirror" ] || { echo "No Debian $codename main mirror in apt's sources"; return 1; }
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename main" \
        >"$work/apt/sources.list"
    local apt=(apt-get -q -o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=-
               -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache")
    "${apt[@]}" update
    (cd "$work/source" && "${apt[@]}" source "qt6-base=$qt_version")
}

patch_qt_source() {
    local patch
    qt_source=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*')
    for patch in scripts/qt-windows/*.patch; do
        [ -e "$patch" ] || continue
        echo "Applying $patch"
        patch -d "$qt_source" -p1 --forward --batch --silent <"$patch" ||
            { echo "$patch does not apply to Qt $qt_version"; return 1; }
    done
    # Debian's repack drops Qt's copy of the WinTab headers; Wine's development package has
    # LGPL ones, which scripts/qt-windows/wintab.h adapts.
    local wintab=$qt_source/src/3rdparty/wintab wine_headers=/usr/include/wine/wine/windows
    mkdir -p "$wintab"
    cp "$wine_headers/wintab.h" "$wintab/wine-wintab.h"
    cp "$wine_headers/pktdef.h" "$wintab/pktdef.h"
    cp scripts/qt-windows/wintab.h "$wintab/wintab.h"
}

configure_qt() {
    cmake -S "$qt_source" -B "$work/build" "${qt_options[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix.partial" >"$work/configure.log" ||
        { tail -n 50 "$work/configure.log"; return 1; }
    grep -E '^Building for|^  Qt (Gui|Widgets|Testlib) ' "$work/build/config.summary"
}

build_qt() {
    cmake --build "$work/build" -j "$(nproc)"
    rm -rf "$qt_prefix.partial"
    cmake --install "$work/build" >/dev/null
    # The prefix is renamed into place only when complete, so an interrupted build is redone.
    mv "$qt_prefix.partial" "$qt_prefix"
    rm -rf "$work"
    du -sh "$qt_prefix"
}

if [ -d "$qt_prefix" ]; then
    echo "== Qt $qt_version for Windows: cached in $qt_prefix"
else
    # Earlier builds, of another version or patch set, are of no further use.
    rm -rf "$cache"/qt-windows-*
    step "Qt source" fetch_qt_source
    step "Qt patches" patch_qt_source
    step "Qt configure" configure_qt
    step "Qt build" build_qt
fi

# --- Novenar --------------------------------------------------------------------------------
dir=build/windows

build_novenar() {
    # A build made against another Qt starts again; CMake reads the toolchain file only on the
    # first configure, and warns if it is given again.
    grep -qxF "NOVENAR_WINDOWS_QT:PATH=$qt_prefix" "$dir/CMakeCache.txt" 2>/dev/null || rm -rf "$dir"
    local toolchain=()
    [ -f "$dir/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
    cmake -S . -B "$dir" -G Ninja "${toolchain[@]}" "${host_qt[@]}" \
        -DNOVENAR_WINDOWS_QT:PATH="$qt_prefix" -DCMAKE_PREFIX_PATH="$qt_prefix" \
        -DNOVENAR_QT_SOURCE_VERSION="$qt_version" \
        -DCMAKE_BUILD_TYPE=Release -DNOVENAR_STRICT=ON -DNOVENAR_BUILD_TESTS=ON
    cmake --build "$dir" -j "$(nproc)"
}
step "Novenar build" build_novenar
source "$dir/release.env"
zip=$dir/Novenar-$NOVENAR_VERSION-windows-x64.zip

# --- Tests under Wine -----------------------------------------------------------------------
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"  # no installers, no debugger that hangs

stop_wineserver() { WINEPREFIX=$repo/$dir/wineprefix wineserver --kill 2>/dev/null || true; }

# Root may write where the permissions say no under Wine too: as in scripts/test.sh, those
# tests run as the user nobody, here in a Wine prefix of that user's own.
run_nonroot_tests_as_nobody() {
    local scratch output
    scratch=$(mktemp -d)
    cp "$dir/tests/ui_tests.exe" "$scratch/"
    chown -R nobody "$scratch"  # Wine makes a prefix only in a folder of the user's own
    echo "Running $NONROOT_SUITE as user nobody"
    output=$(runuser -u nobody -- env HOME="$scratch" WINEPREFIX="$scratch/prefix" \
        wine "$scratch/ui_tests.exe" --gtest_filter="$NONROOT_SUITE.*" </dev/null 2>&1) || true
    runuser -u nobody -- env WINEPREFIX="$scratch/prefix" wineserver --wait 2>/dev/null || true
    rm -rf "$scratch"
    expect_nonroot_pass "$output"
}

# The save's tests on Windows' own terms need a full drive and a read-only one: small tmpfs
# mounts of the script's own, mapped to drive letters in the tests' prefix. Mounting needs root;
# otherwise those tests skip, saying why.
drives=
map_test_drives() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "Not root: no full or read-only drive is mapped, and the save's tests on them skip"
        return 0
    fi
    drives=$(mktemp -d)
    cleanup+=(unmap_test_drives)
    mkdir "$drives/full" "$drives/read-only"
    mount -t tmpfs -o size=64k,mode=0777 novenar-full "$drives/full"
    mount -t tmpfs -o size=64k,mode=0777 novenar-read-only "$drives/read-only"
    printf '530070000\r\n600195000\r\n098000060\r\n800060003\r\n400803001\r\n700020006\r\n060000280\r\n000419005\r\n000080079\r\n' \
        >"$drives/read-only/p.txt"
    mount -o remount,ro "$drives/read-only"
    ln -sfn "$drives/full" "$WINEPREFIX/dosdevices/m:"
    ln -sfn "$drives/read-only" "$WINEPREFIX/dosdevices/n:"
    export NOVENAR_FULL_DRIVE=M: NOVENAR_READ_ONLY_DRIVE=N:
    echo "Drive M: is a full disk and N: a read-only one, for the save's tests"
}
unmap_test_drives() {
    [ -n "$drives" ] || return 0
    rm -f "$repo/$dir/wineprefix/dosdevices/m:" "$repo/$dir/wineprefix/dosdevices/n:"
    umount "$drives/full" "$drives/read-only" 2>/dev/null || true
    rmdir "$drives/full" "$drives/read-only" "$drives" 2>/dev/null || true
    drives=
    unset NOVENAR_FULL_DRIVE NOVENAR_READ_ONLY_DRIVE
}

run_tests() {
    # Wine hands no QT_* variable to a program, but passes WINEQT_* on as QT_*.
    local -x WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu
    local -x WINEQT_FORCE_STDERR_LOGGING=1
    # Qt's regular expressions keep a JIT stack for each thread, which this MinGW build frees at
    # the thread's end after its thread-local storage has gone: the file dialog's type looks
    # (the MIME database matches names by them) crashed their threads' ends. Windows users get
    # Explorer's dialog; the tests, the program's own.
    local -x WINEQT_ENABLE_REGEXP_JIT=0
    # A prefix of our own, made without any window: no display, no Mono or Gecko installer.
    local -x WINEPREFIX=$repo/$dir/wineprefix
    local display=${DISPLAY:-}
    unset DISPLAY WAYLAND_DISPLAY
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Creating the Wine prefix"
        wine wineboot --init </dev/null >/dev/null 2>&1 || true
        wineserver --wait
    fi
    # One server and one set of Wine's own services for the whole run, started away from the
    # tests' pipes: otherwise each test waits seconds for them to start and to let go of its output.
    stop_wineserver
    wineserver --persistent
    cleanup+=(stop_wineserver)
    wine wineboot </dev/null >/dev/null 2>&1
    local exclude=()
    if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
        run_nonroot_tests_as_nobody
        exclude=(-E "^$NONROOT_SUITE\\.")
    fi
    # Qt's file dialog would keep its folder and history in the registry; nothing may be kept.
    wine reg delete 'HKCU\Software\QtProject' /f >/dev/null 2>&1 || true
    map_test_drives
    (cd "$dir" && ctest --output-on-failure -j "$(nproc)" "${exclude[@]}")
    unmap_test_drives
    if wine reg query 'HKCU\Software\QtProject' >/dev/null 2>&1; then
        echo "The tests left HKCU\Software\QtProject in the registry"
        return 1
    fi
    echo "Nothing of Qt's own was kept in the registry"
    stop_wineserver
    [ -z "$display" ] || export DISPLAY=$display
}
step tests run_tests

# --- The zip --------------------------------------------------------------------------------
pack() {
    local stage=$dir/zip
    rm -rf "$stage" "$zip"
    mkdir -p "$stage"
    x86_64-w64-mingw32-strip -o "$stage/Novenar.exe" "$dir/Novenar.exe"
    # Beside the readme, the licences of all that Novenar.exe holds: Novenar's GPL, Qt's LGPL, and
    # the copyright files that Debian ships with the Qt Base and MinGW-w64 it was built from.
    local names=(readme.txt NOTICE.txt LICENSE.txt LGPL-3.txt Qt-copyright.txt MinGW-w64-copyright.txt)
    local sources=("$dir/packaging/windows/readme.txt" "$dir/packaging/windows/NOTICE.txt" LICENSE
                   /usr/share/common-licenses/LGPL-3 /usr/share/doc/libqt6core6/copyright
                   /usr/share/doc/mingw-w64-x86-64-dev/copyright)
    local i
    for i in "${!names[@]}"; do
        # Notepad reads them as UTF-8 by the byte order mark, with Windows line ends.
        { printf '\xef\xbb\xbf'; sed 's/$/\r/' "${sources[i]}"; } >"$stage/${names[i]}"
    done
    (cd "$stage" && zip -q -X "$repo/$zip" Novenar.exe "${names[@]}")

    local headers
    headers=$(x86_64-w64-mingw32-objdump -p "$stage/Novenar.exe")
    grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "Novenar.exe is no windowed program"; return 1; }
    echo "Novenar.exe imports: $(awk '/DLL Name:/ { printf "%s ", $3 }' <<<"$headers")"
    unzip -l "$zip"
}
step zip pack

# Started from the zip in a Wine prefix of its own, with nothing else installed, on the windows
# platform under Xvfb. Wine draws the frame itself, as Windows does, so the X window is the whole
# window; of it, Windows 10 shows all but the resize borders (4 pixels here) at the sides and
# the bottom, and Qt counts only what shows: 370 x 378 at 222, 118. Then the file commands, as a
# person gives them: File > Open and File > Save as show Wine's own Explorer-style dialogs
# (their trace says so), a puzzle typed by name into Open is read and saved again under a name
# typed without an extension, over an existing file without a question, and a missing name is
# the program's to report. Closed with Alt+F4.
check_start() {
    local scratch
    scratch=$(mktemp -d)
    unzip -q "$zip" -d "$scratch/Novenar"
    mkdir "$scratch/puzzles"
    printf '530070000\r\n600195000\r\n098000060\r\n800060003\r\n400803001\r\n700020006\r\n060000280\r\n000419005\r\n000080079\r\n' \
        >"$scratch/puzzles/first.txt"
    WINEPREFIX=$scratch/prefix xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        set -euo pipefail
        source "$2"
        scratch=$1 caption="Novenar $3"
        trap "wineserver --kill 2>/dev/null || true" EXIT
        wine wineboot --init </dev/null >/dev/null 2>&1 || true
        wineserver --wait
        wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Decorated /d N /f >/dev/null 2>&1
        # Started in the folder of puzzles, where its dialogs open.
        cd "$scratch/puzzles"
        WINEDEBUG=trace+commdlg wine "$scratch/Novenar/Novenar.exe" </dev/null >/dev/null 2>"$scratch/wine.log" &
        pid=$!
        window=$(find_window "^${caption//./\\.}\$") || { echo "Novenar.exe showed no window"; exit 1; }
        echo "Novenar.exe shows its window"
        expect_outer_frame "$window" "218 118 378 382"

        # Whether a menu of the window is open under the pointer: Wine makes each a window of
        # its own, with no window manager here to frame it.
        root=$(printf "%d" "$(xwininfo -root | awk "/Window id:/ { print \$4 }")")
        menu_under_pointer() {
            local under
            under=$(xdotool getmouselocation --shell 2>/dev/null | sed -n "s/^WINDOW=//p")
            [ -n "$under" ] && [ "$under" != "$window" ] && [ "$under" != "$root" ] && window_shown "$under"
        }
        # File, then its item at height $1: the menu bar is at 149, the items 23 pixels apart.
        # The item is clicked once the menu is open under it. A click on File opens nothing while
        # a read runs (the menu bar is disabled then); the menu is closed and File clicked again,
        # each time waiting twice as long.
        file_command() {
            local patience=2 deadline
            focus_window "$window"
            while :; do
                xdotool mousemove 242 149 click 1
                xdotool mousemove 262 "$1"
                deadline=$((SECONDS + patience))
                until menu_under_pointer || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
                menu_under_pointer && break
                [ $patience -lt "$XWINDOW_PATIENCE" ] || { echo "File showed no menu"; exit 1; }
                xdotool key Escape
                patience=$((patience * 2))
            done
            xdotool click 1
        }
        # Types a name into the dialog captioned $1 and presses Enter; the dialog must close.
        answer() {
            local dialog
            dialog=$(find_window "^$1\$") || { echo "No dialog \"$1\" showed"; exit 1; }
            focus_window "$dialog"
            xdotool type --delay 30 "$2"
            xdotool key Return
            wait_until_closed "$dialog" || { echo "The dialog \"$1\" stayed open after \"$2\""; exit 1; }
        }
        # Waits for the file $1 to be written after the time $2 (seconds since 1970).
        wait_for_file() {
            local deadline=$((SECONDS + XWINDOW_PATIENCE))
            until [ -f "$1" ] && [ "$(stat -c %Y "$1")" -gt "${2:-0}" ]; do
                [ $SECONDS -lt $deadline ] || { echo "$1 was not written"; exit 1; }
                sleep 0.1
            done
        }
        file_command 196
        answer "Открыть" first.txt
        file_command 219
        answer "Сохранить как" copy
        wait_for_file copy.txt
        cmp first.txt copy.txt || { echo "copy.txt is not the puzzle opened"; exit 1; }
        echo "File > Open read first.txt, typed into it; File > Save as wrote its givens to copy.txt, typed as copy"
        touch -d "1 hour ago" copy.txt
        before=$(stat -c %Y copy.txt)
        file_command 219
        answer "Сохранить как" copy
        wait_for_file copy.txt "$before"
        echo "Saving over copy.txt asked nothing"
        file_command 196
        answer "Открыть" missing.txt
        box=$(find_window "^Novenar\$") || { echo "Opening missing.txt reported nothing"; exit 1; }
        focus_window "$box"
        xdotool key Return
        wait_until_closed "$box" || { echo "The report stayed open after Enter"; exit 1; }
        echo "Opening missing.txt went past the dialog to the program, which reported it"
        shown=$(grep -c "IFileDialog2_fnShow" "$scratch/wine.log" || true)
        [ "$shown" -eq 4 ] || { echo "Wine'"'"'s own dialog showed $shown times of 4"; exit 1; }
        echo "All four were Wine'"'"'s own Explorer-style dialogs"

        focus_window "$window"
        xdotool key --clearmodifiers alt+F4
        wait_for_exit $pid || { echo "Novenar.exe did not end well after Alt+F4"; exit 1; }
        echo "and closes on Alt+F4"
    ' _ "$scratch" "$repo/scripts/xwindow.sh" "$NOVENAR_VERSION"
    rm -rf "$scratch"
}
step "start check" check_start
echo "Built $zip"
