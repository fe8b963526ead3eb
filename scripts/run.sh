#!/usr/bin/env bash
# Builds Novenar (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DNOVENAR_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"
exec build/release/Novenar
