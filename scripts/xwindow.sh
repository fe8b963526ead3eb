# Sourced inside an X session by the scripts that start Novenar: looks at its windows from outside.
# Any window may close while it is asked about: X then answers with an error (BadWindow and the
# like), which counts here as "closed", never as a failure of the check. Each wait is for a
# state, bounded only so that a check that can never pass ends: a loaded machine slows it.

# How long a wait may take before the check fails, in seconds.
XWINDOW_PATIENCE=120

# Starts the window manager, openbox, and waits until it runs. It claims the screen before it
# has read its settings and theme, which takes seconds on a loaded machine, and a window mapped
# meanwhile is never activated: it runs once it has run its startup command.
start_window_manager() {
    local folder deadline=$((SECONDS + XWINDOW_PATIENCE))
    folder=$(mktemp -d)
    openbox --startup "touch $folder/runs" >/dev/null 2>&1 &
    until [ -e "$folder/runs" ] || [ $SECONDS -ge $deadline ]; do sleep 0.1; done
    [ -e "$folder/runs" ] || { rm -r "$folder"; echo "No window manager came up"; return 1; }
    rm -r "$folder"
}

# Waits for a visible window whose name matches the extended regular expression and prints
# the first; fails if none shows. xdotool's search asks about every window and dies when one
# has gone meanwhile, which looks like finding none: it is simply asked again.
find_window() {
    local pattern=$1 deadline=$((SECONDS + XWINDOW_PATIENCE)) found
    while :; do
        found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Whether a window still exists and is shown; a window that has gone is not.
window_shown() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Waits until a window has closed (or is no longer shown); fails if it stays.
wait_until_closed() {
    local window=$1 deadline=$((SECONDS + XWINDOW_PATIENCE))
    while window_shown "$window"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# Gives a window the keyboard focus and waits until it has it.
focus_window() {
    local window=$1 deadline=$((SECONDS + XWINDOW_PATIENCE))
    until timeout 20 xdotool windowfocus --sync "$window" 2>/dev/null; do
        window_shown "$window" || { echo "Window $window closed before it took the focus"; return 1; }
        [ $SECONDS -lt $deadline ] || { echo "Window $window never took the focus"; return 1; }
    done
}

# Waits until a process has ended by itself and gives its exit status.
wait_for_exit() {
    local pid=$1 deadline=$((SECONDS + XWINDOW_PATIENCE))
    while kill -0 "$pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || { echo "Process $pid did not end"; kill "$pid"; return 1; }
        sleep 0.1
    done
    wait "$pid"
}

# Prints a window's outer frame as "X Y WIDTH HEIGHT": the window manager's frame around it,
# or the window itself where nothing holds it. Prints nothing if the window has gone.
outer_frame() {
    local window=$1 root parent
    root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
    while parent=$(xwininfo -tree -id "$window" 2>/dev/null | awk '/Parent window id:/ { print $4 }') &&
          [ -n "$parent" ] && [ "$parent" != "$root" ]; do
        window=$parent
    done
    xwininfo -id "$window" 2>/dev/null | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w) print x, y, w, h }'
}

# Waits for a window's outer frame to be the expected "X Y WIDTH HEIGHT".
expect_outer_frame() {
    local window=$1 expected=$2 frame deadline=$((SECONDS + XWINDOW_PATIENCE))
    while frame=$(outer_frame "$window"); [ "$frame" != "$expected" ]; do
        if ! window_shown "$window" || [ $SECONDS -ge $deadline ]; then
            echo "Outer frame is ${frame:-gone}, not $expected"
            return 1
        fi
        sleep 0.1
    done
    echo "Outer frame: $frame"
}
