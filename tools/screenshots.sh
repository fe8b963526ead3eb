#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: the window in a game, and the hint mode's digit
# menu open over the board. Drives the program with the mouse, as a person would.
#   tools/screenshots.sh [path/to/Novenar]    (default: build/release/Novenar)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    source scripts/deps.sh
    need_packages xvfb xauth xdotool imagemagick
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

program=${1:-build/release/Novenar}
"$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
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
import -window "$window" docs/screenshot.png

click "$(cell_x 3)" "$(cell_y 0)"
sleep 0.3
import -window root -crop 380x420+212+108 docs/hint-menu.png
xdotool key Escape
echo "Wrote docs/screenshot.png and docs/hint-menu.png"
