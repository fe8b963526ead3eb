#!/usr/bin/env bash
# Builds the puzzle reader's libFuzzer target with clang, replays the seed corpus through it,
# then fuzzes for a bounded time (seconds, 60 by default). New finds stay in a scratch folder.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# libclang-rt-dev: the fuzzer runtime of the release's own clang (14 on Debian 12, 19 on Debian 13)
need_packages cmake make clang libclang-rt-dev

seconds=${1:-60}
dir=build/fuzz
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DNOVENAR_FUZZ=ON -DNOVENAR_SANITIZE=ON \
    -DNOVENAR_WITH_UI=OFF -DNOVENAR_STRICT=ON
cmake --build "$dir" -j "$(nproc)" --target puzzle_reader_fuzz
fuzzer=$dir/tests/puzzle_reader_fuzz

echo "Replaying the seed corpus"
"$fuzzer" -runs=0 tests/fuzz/corpus/*

echo "Fuzzing for $seconds s"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$scratch/" "$scratch" tests/fuzz/corpus
