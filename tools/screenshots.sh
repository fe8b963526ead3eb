#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: the window in a game, the hint mode's digit menu
# open over the board, the open dialog, and the progress of a long read. Drives the program
# with the mouse and the keyboard, as a person would.
#   tools/screenshots.sh [path/to/Novenar]    (default: build/release/Novenar)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    source scripts/deps.sh
    need_packages xvfb xauth xdotool imagemagick
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

program=$(realpath "${1:-build/release/Novenar}")
docs=$PWD/docs
# A folder of puzzles to start in, so the open dialog shows what a player's would.
scratch=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$scratch"' EXIT
home=$scratch/игрок
mkdir -p "$home/Головоломки/Лёгкие" "$home/Головоломки/Трудные"
printf '530070000\r\n600195000\r\n098000060\r\n800060003\r\n400803001\r\n700020006\r\n060000280\r\n000419005\r\n000080079\r\n' \
    >"$home/Головоломки/первая.txt"
printf 123456789 >"$home/Головоломки/long-line.txt"
truncate -s 64G "$home/Головоломки/long-line.txt"  # sparse, one line that never ends: a long read
cd "$home/Головоломки"
HOME=$home "$program" &
pid=$!
for _ in $(seq 100); do
    window=$(xdotool search --name '^Novenar 0\.1$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
sleep 0.5

# With no window manager the client area starts at 222, 118 and the board 18 pixels lower.
cell_x() { echo $((222 + 32 + 98 * ($1 / 3) + 1 + 32 * ($1 % 3) + 16)); }
cell_y() { echo $((136 + 16 + 98 * ($1 / 3) + 1 + 32 * ($1 % 3) + 16)); }

click() { xdotool mousemove "$1" "$2" click 1; sleep 0.15; }

# Clicks a cell, then the digit's item in the menu that pops up at the pointer.
put() {
    local x y
    x=$(cell_x "$1") y=$(cell_y "$2")
    click "$x" "$y"
    click $((x + 30)) $((y + 10 + 22 * $3))
}

mode() { click 296 126; click 322 "$1"; }
EDITOR=146 HINT=168

puzzle=(
    "530070000" "600195000" "098000060" "800060003" "400803001"
    "700020006" "060000280" "000419005" "000080079"
)
mode $EDITOR
for row in $(seq 0 8); do
    line=${puzzle[$row]}
    for col in $(seq 0 8); do
        digit=${line:$col:1}
        [ "$digit" = 0 ] || put "$col" "$row" "$digit"
    done
done
mode $HINT
put 2 0 4
put 2 1 2
put 0 2 1
sleep 0.3
import -window "$window" "$docs/screenshot.png"

click "$(cell_x 3)" "$(cell_y 0)"
sleep 0.3
import -window root -crop 380x420+212+108 "$docs/hint-menu.png"
xdotool key Escape
sleep 0.3

# File > Open: the dialog, in Russian like the window, in the folder the program started in.
click 240 126
click 266 168
sleep 1
import -window root -crop 660x440+70+50 "$docs/open-dialog.png"
xdotool type --delay 20 long-line.txt
xdotool key Return
sleep 1.2
import -window root -crop 380x420+212+108 "$docs/read-progress.png"
xdotool key Escape
echo "Wrote docs/screenshot.png, docs/hint-menu.png, docs/open-dialog.png and docs/read-progress.png"
