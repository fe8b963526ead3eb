#!/usr/bin/env bash
# File dialog benchmark: the program's own dialog against Qt's own and `ls -l`, on folders of
# 1,000 to 300,000 files, on the local disk and through a FUSE mount of the tests' own that
# mirrors it and answers nothing from the kernel's caches, as a network share does.
#   bench/dialog.sh [runs] [sizes…]   3 runs of each and 1000 10000 100000 300000 by default
# For each folder, the medians of: the time from making the dialog until the folder is listed,
# the longest the window's thread went without running its loop (until half a second after),
# the memory the dialog took at its peak; then the ratios own / ls -l, own / Qt's (time and
# memory), each beside the figure in bench/dialog-baseline.txt. Fails when the own dialog takes more than
# twice `ls -l`'s time on a folder of 10,000 files or more, or pauses the window over 50 ms.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-3}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000 300000)
dir=build/bench-dialog

if [ -z "${NOVENAR_BENCH_IN_XVFB:-}" ]; then
    source scripts/deps.sh
    need_packages "${BUILD_PACKAGES[@]}" "${STALL_PACKAGES[@]}" libgtest-dev xvfb xauth
    # The tests' build brings the FUSE mirror; the benchmark itself is built for release.
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNOVENAR_BUILD_TESTS=ON >/dev/null
    cmake --build "$dir" -j "$(nproc)" --target dialog_bench stalled_folder >/dev/null
    NOVENAR_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$runs" "${sizes[@]}"
fi

bench=$dir/bench/dialog_bench
mirror=$dir/tests/stalled_folder
# On the disk the build is on, not a tmpfs: a folder as a user has one.
scratch=$(realpath "$(mktemp -d -p "$dir")")
mounted=
finish() {
    if [ -n "$mounted" ]; then
        fusermount3 -u "$scratch/share" 2>/dev/null || umount "$scratch/share" 2>/dev/null || true
        wait "$mounted" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap finish EXIT
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

mkdir "$scratch/back" "$scratch/share" "$scratch/control"
for size in "${sizes[@]}"; do
    python3 - "$scratch/back/f$size" "$size" <<'PYTHON'
import os, sys
folder, size = sys.argv[1], int(sys.argv[2])
os.mkdir(folder)
# Names as a user gives them: words and numbers, a few folders among the files.
for i in range(size):
    name = os.path.join(folder, f"puzzle {i:06d}.txt" if i % 50 else f"folder {i:06d}")
    if i % 50:
        with open(name, "wb") as f:
            f.write(b"0" * (i % 100))
    else:
        os.mkdir(name)
PYTHON
done
"$mirror" "$scratch/back" "$scratch/share" "$scratch/control" &
mounted=$!
for _ in $(seq 100); do
    [ -e "$scratch/control/ready" ] && break
    kill -0 "$mounted" 2>/dev/null || { echo "the FUSE mirror could not be mounted"; exit 1; }
    sleep 0.1
done
[ -e "$scratch/control/ready" ] || { echo "the FUSE mirror did not mount"; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# listed_ms of `ls -l`: from its start to its end, the process's start included.
ls_once() {
    local start end
    start=$(date +%s%N)
    ls -l "$1" >/dev/null
    end=$(date +%s%N)
    echo "listed_ms=$(((end - start) / 1000000)) pause_ms=0 memory_kb=0"
}

# Once each before any is timed: the first dialog of a run pays for the fonts' caches.
for who in own qt; do
    "$bench" "$who" "$scratch/back/f${sizes[0]}" "${sizes[0]}" >/dev/null 2>&1 || true
done

# One line of figures for each run, in turn: own, Qt's, ls -l; then their medians.
results=$scratch/results
: >"$results"
for place in local fuse; do
    for size in "${sizes[@]}"; do
        folder=$scratch/back/f$size
        [ "$place" = local ] || folder=$scratch/share/f$size
        ls -l "$folder" >/dev/null  # warm-up, as a folder already seen
        : >"$scratch/runs"
        for _ in $(seq "$runs"); do
            for who in own qt; do
                echo "$who $("$bench" "$who" "$folder" "$size" 2>/dev/null)" >>"$scratch/runs"
            done
            echo "ls $(ls_once "$folder")" >>"$scratch/runs"
        done
        for who in own qt ls; do
            line="$place $size $who"
            for field in listed_ms pause_ms memory_kb; do
                line+=" $(grep "^$who " "$scratch/runs" | sed -n "s/.*$field=\([0-9-]*\).*/\1/p" | median)"
            done
            echo "$line" >>"$results"
        done
    done
done

# The table, with the ratios beside the baseline's.
awk -v runs="$runs" '
    FNR == NR { if ($0 !~ /^#/ && NF >= 6) { base[$1 " " $2 " own/ls"] = $3; base[$1 " " $2 " own/qt"] = $4
                                              base[$1 " " $2 " memqt"] = $5 }
                next }
    { key = $1 " " $2; t[key, $3] = $4; p[key, $3] = $5; m[key, $3] = $6; if (!(key in seen)) { seen[key] = 1; order[++n] = key } }
    function b(k) { return (k in base) ? sprintf("(%s)", base[k]) : "(-)" }
    END {
        printf "%d runs each, medians; ratios with the baseline'"'"'s in brackets\n", runs
        printf "%-6s %7s | %8s %8s %8s | %6s %6s | %10s %10s | %13s %13s | %15s\n", "place", "files", "own ms", "Qt ms", "ls ms",
               "own ms", "Qt ms", "own KB", "Qt KB", "own/ls", "own/Qt", "own/Qt memory"
        printf "%-6s %7s | %26s | %13s | %21s |\n", "", "", "time to listed", "longest pause", "peak memory"
        bad = 0
        for (i = 1; i <= n; i++) {
            k = order[i]; split(k, kk, " ")
            ls = t[k, "ls"] > 0 ? t[k, "ls"] : 1
            r = t[k, "own"] / ls; q = t[k, "own"] / (t[k, "qt"] > 0 ? t[k, "qt"] : 1)
            mq = m[k, "own"] / (m[k, "qt"] > 0 ? m[k, "qt"] : 1)
            printf "%-6s %7d | %8d %8d %8d | %6d %6d | %10d %10d | %5.2f %7s | %5.2f %7s | %5.2f %9s\n", kk[1], kk[2],
                   t[k, "own"], t[k, "qt"], t[k, "ls"], p[k, "own"], p[k, "qt"], m[k, "own"], m[k, "qt"],
                   r, b(k " own/ls"), q, b(k " own/qt"), mq, b(k " memqt")
            printf "%s %d %.2f %.2f %.2f\n", kk[1], kk[2], r, q, mq > "/dev/stderr"
            if (t[k, "own"] < 0 || p[k, "own"] > 50 || (kk[2] >= 10000 && r > 2)) bad = 1
        }
        exit bad
    }' bench/dialog-baseline.txt "$results" 2>"$scratch/new-baseline" || {
    echo "the own dialog took more than twice ls -l's time, or paused the window over 50 ms"
    echo "as a baseline: $(tr '\n' ';' <"$scratch/new-baseline")"
    exit 1
}
echo "as a baseline (place files own/ls own/Qt own/Qt-memory):"
cat "$scratch/new-baseline"
