#!/usr/bin/env bash
# Cross-compiles the Qt-free core and its tests for Windows with MinGW-w64 and runs them under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
need_packages cmake make g++-mingw-w64-x86-64-posix googletest wine wine64

dir=build/mingw
# CMake reads the toolchain file only on the first configure, and warns if it is given again.
toolchain=()
[ -f "$dir/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)
cmake -S . -B "$dir" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOVENAR_WITH_UI=OFF \
    -DNOVENAR_STRICT=ON -DNOVENAR_BUILD_TESTS=ON
cmake --build "$dir" -j "$(nproc)"

# A prefix of our own, made without any window: no display, no Mono or Gecko installer.
export WINEPREFIX=$PWD/$dir/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix"
    wine wineboot --init </dev/null >/dev/null 2>&1 || true
    wineserver --wait
fi
# One server and one set of Wine's own services for the whole run, started away from the tests'
# pipes: otherwise each test waits seconds for them to start and to let go of its output.
wineserver --kill 2>/dev/null || true
wineserver --persistent
trap 'wineserver --kill 2>/dev/null || true' EXIT
wine wineboot </dev/null >/dev/null 2>&1

cd "$dir"
ctest --output-on-failure -j "$(nproc)"
