#!/usr/bin/env bash
# Builds Novenar and runs every test (installing what is missing); ends with CTest's summary.
#   scripts/test.sh             the ordinary build
#   scripts/test.sh --sanitize  the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/test.sh --release   the same tests in the Release build (-O3), whose optimiser warns of more
#   scripts/test.sh --clang     the same tests built with clang
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
source scripts/nonroot.sh
packages=("${BUILD_PACKAGES[@]}" libgtest-dev "${SCREEN_READER_PACKAGES[@]}" "${STALL_PACKAGES[@]}")

dir=build/test
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
case "${1:-}" in
"") ;;
--sanitize)
    dir=build/sanitize
    options=(-DCMAKE_BUILD_TYPE=Debug -DNOVENAR_SANITIZE=ON)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    ;;
--release)
    dir=build/test-release
    options=(-DCMAKE_BUILD_TYPE=Release)
    ;;
--clang)
    dir=build/test-clang
    options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++)
    packages+=(clang)
    ;;
*)
    echo "usage: scripts/test.sh [--sanitize | --release | --clang]" >&2
    exit 2
    ;;
esac
need_packages "${packages[@]}"

cmake -S . -B "$dir" -DNOVENAR_STRICT=ON -DNOVENAR_BUILD_TESTS=ON "${options[@]}"
cmake --build "$dir" -j "$(nproc)"
cd "$dir"

exclude=()  # scripts/nonroot.sh says why
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cp tests/ui_tests "$scratch/"
    chmod -R a+rwX "$scratch"
    echo "Running $NONROOT_SUITE as user nobody"
    output=$(runuser -u nobody -- env HOME="$scratch" TMPDIR="$scratch" QT_QPA_PLATFORM=offscreen \
        LSAN_OPTIONS= "$scratch/ui_tests" --gtest_filter="$NONROOT_SUITE.*" 2>&1) || true
    expect_nonroot_pass "$output"
    exclude=(-E "^$NONROOT_SUITE\\.")
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "Not root: the disk tests that need root skip, each saying why (a device node, a full tmpfs,"
    echo "a save with an empty /proc, saves as the user nobody with fs.protected_symlinks=1); CI runs them as root"
fi

QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "${exclude[@]}"
