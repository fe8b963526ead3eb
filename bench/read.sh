#!/usr/bin/env bash
# Skipping benchmark: opening a 2 GB sparse file with no line end through the puzzle reader,
# against `cat` on the same file, run in turn. Prints the medians and, last, the median ratio
# reader / cat as ratio=N; fails when it is over 2.
#   bench/read.sh [pairs]    9 pairs by default, plus one warm-up pair
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}"

pairs=${1:-9}
dir=build/bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNOVENAR_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target read_bench >/dev/null
reader=$dir/bench/read_bench

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
file=$scratch/long-line.txt
printf 123456789 >"$file"
truncate -s 2G "$file"  # the rest is zero bytes: one line that never ends

# Nanoseconds that one run of the command takes.
nanoseconds() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$reader" "$file" >/dev/null && cat "$file" >/dev/null  # warm-up
: >"$scratch/reader"
: >"$scratch/cat"
for _ in $(seq "$pairs"); do
    nanoseconds "$reader" "$file" >>"$scratch/reader"
    nanoseconds cat "$file" >>"$scratch/cat"
done

reader_ms=$(median <"$scratch/reader" | awk '{ printf "%.1f", $1 / 1e6 }')
cat_ms=$(median <"$scratch/cat" | awk '{ printf "%.1f", $1 / 1e6 }')
echo "$pairs pairs on 2 GiB; median reader $reader_ms ms, cat $cat_ms ms"
ratio=$(paste "$scratch/reader" "$scratch/cat" | awk '{ print $1 / $2 }' | median | awk '{ printf "%.2f", $1 }')
echo "ratio=$ratio"
awk -v r="$ratio" 'BEGIN { exit !(r <= 2) }' || { echo "the reader is more than twice as slow as cat"; exit 1; }
