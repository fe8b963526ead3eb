#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: the window in a game, the hint mode's digit menu
# open over the board, the open dialog and the progress of a long read; with --windows,
# Novenar.exe under Wine on Qt's windows platform, with the About box and Wine's own open dialog.
# Drives the program with the mouse and the keyboard, as a person would.
#   tools/screenshots.sh [path/to/Novenar]                 (default: build/release/Novenar)
#   tools/screenshots.sh --windows [path/to/Novenar.exe]   (default: build/windows/Novenar.exe)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    source scripts/deps.sh
    need_packages xvfb xauth xdotool imagemagick
    [ "${1:-}" != --windows ] || need_packages wine wine64 fonts-wine fonts-liberation
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

docs=$PWD/docs
# A folder of puzzles to start in, so the open dialog shows what a player's would.
scratch=$(mktemp -d)
home=$scratch/игрок
mkdir -p "$home/Головоломки/Лёгкие" "$home/Головоломки/Трудные" "$home/.config" \
    "$home/Рабочий стол" "$home/Документы" "$home/Загрузки"
# The usual folders under their Russian names, as xdg-user-dirs names them.
printf 'XDG_DESKTOP_DIR="$HOME/Рабочий стол"\nXDG_DOCUMENTS_DIR="$HOME/Документы"\nXDG_DOWNLOAD_DIR="$HOME/Загрузки"\n' \
    >"$home/.config/user-dirs.dirs"
printf '530070000\r\n600195000\r\n098000060\r\n800060003\r\n400803001\r\n700020006\r\n060000280\r\n000419005\r\n000080079\r\n' \
    >"$home/Головоломки/первая.txt"
printf 123456789 >"$home/Головоломки/long-line.txt"
truncate -s 64G "$home/Головоломки/long-line.txt"  # sparse, one line that never ends: a long read

if [ "${1:-}" = --windows ]; then
    program=$(realpath "${2:-build/windows/Novenar.exe}")
    out=$docs/windows-
    # A prefix of its own, in which Wine draws the window frames itself, as Windows does, and
    # Arial, which every Windows has, is Liberation Sans.
    WINEPREFIX=$(mktemp -d)
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
    wine wineboot --init </dev/null >/dev/null 2>&1 || true
    wineserver --wait
    # Debian's Wine leaves out the fonts of fonts-wine; Marlett draws the caption's buttons.
    cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
    # Started among the puzzles, where its dialogs open, in a UTF-8 locale, without which Wine
    # cannot name that folder. Wine's own dialog speaks Wine's language, English here.
    (cd "$home/Головоломки" && LC_ALL=C.UTF-8 exec wine "$program" </dev/null >/dev/null 2>&1) &
    pid=$!
    trap 'kill $pid 2>/dev/null || true; wineserver --kill 2>/dev/null || true; rm -rf "$WINEPREFIX" "$scratch"' EXIT
    # In Windows' look the client area starts at 222, 140, below the caption, and the board
    # 20 pixels lower, below the menu bar.
    BOARD_X=$((222 + 32)) BOARD_Y=$((140 + 20 + 16))
    MODE_MENU=(288 149) EDITOR=173 HINT=196 ABOUT=(355 149) FILE_MENU=(242 149) OPEN=196
    ITEM_TOP=15 ITEM_STEP=22 CROP=400x420+208+108
else
    program=$(realpath "${1:-build/release/Novenar}")
    out=$docs/
    (cd "$home/Головоломки" && HOME=$home exec "$program") &
    pid=$!
    trap 'kill $pid 2>/dev/null || true; rm -rf "$scratch"' EXIT
    # With no window manager the client area starts at 222, 118 and the board 18 pixels lower.
    BOARD_X=$((222 + 32)) BOARD_Y=$((118 + 18 + 16))
    MODE_MENU=(296 126) EDITOR=146 HINT=168 ABOUT=()
    ITEM_TOP=10 ITEM_STEP=22 CROP=380x420+212+108
fi
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Novenar [0-9.]+$' | head -n 1)
sleep 1

cell_x() { echo $((BOARD_X + 98 * ($1 / 3) + 1 + 32 * ($1 % 3) + 16)); }
cell_y() { echo $((BOARD_Y + 98 * ($1 / 3) + 1 + 32 * ($1 % 3) + 16)); }

click() { xdotool mousemove "$1" "$2" click 1; sleep 0.15; }

# Clicks a cell, then the digit's item in the menu that pops up at the pointer.
put() {
    local x y
    x=$(cell_x "$1") y=$(cell_y "$2")
    click "$x" "$y"
    click $((x + 30)) $((y + ITEM_TOP + ITEM_STEP * $3))
}

mode() { click "${MODE_MENU[@]}"; click $((MODE_MENU[0] + 26)) "$1"; }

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
shots=("${out}screenshot.png" "${out}hint-menu.png")
[ "$out" = "$docs/" ] || shots=("${out}window.png" "${out}hint-menu.png")
import -window "$window" "${shots[0]}"

click "$(cell_x 3)" "$(cell_y 0)"
sleep 0.3
import -window root -crop "$CROP" "${shots[1]}"
xdotool key Escape

if [ ${#ABOUT[@]} -gt 0 ]; then
    sleep 0.3
    click "${ABOUT[@]}"
    box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Novenar$' | head -n 1)
    sleep 0.5
    import -window "$box" "${out}message.png"
    shots+=("${out}message.png")
    timeout 10 xdotool windowfocus --sync "$box"
    xdotool key Return
    # File > Open: Wine's own Explorer-style dialog.
    sleep 0.3
    timeout 10 xdotool windowfocus --sync "$window"
    click "${FILE_MENU[@]}"
    sleep 0.5
    click $((FILE_MENU[0] + 20)) "$OPEN"
    dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Открыть$' | head -n 1)
    sleep 1
    import -window "$dialog" "${out}open-dialog.png"
    shots+=("${out}open-dialog.png")
    xdotool key Escape
else
    # File > Open: the dialog, in Russian like the window, in the folder the program started in;
    # then a 64 GiB file, whose read shows its progress.
    sleep 0.3
    click 240 126
    click 266 168
    sleep 1
    import -window root -crop 660x440+70+50 "$docs/open-dialog.png"
    xdotool type --delay 20 long-line.txt
    xdotool key Return
    sleep 1.2
    import -window root -crop "$CROP" "$docs/read-progress.png"
    xdotool key Escape
    shots+=("$docs/open-dialog.png" "$docs/read-progress.png")
fi
echo "Wrote ${shots[*]#"$PWD/"}"
