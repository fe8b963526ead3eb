# Sourced inside an X session by the scripts that start Novenar: looks at its window from outside.

# Waits until a window manager runs.
wait_for_window_manager() {
    local _
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    echo "No window manager came up"
    return 1
}

# Prints a window's outer frame as "X Y WIDTH HEIGHT": the window manager's frame around it,
# or the window itself where nothing holds it.
outer_frame() {
    local window=$1 root parent
    root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
    while parent=$(xwininfo -tree -id "$window" | awk '/Parent window id:/ { print $4 }') &&
          [ "$parent" != "$root" ]; do
        window=$parent
    done
    xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

# Waits up to five seconds for a window's outer frame to be the expected "X Y WIDTH HEIGHT".
expect_outer_frame() {
    local window=$1 expected=$2 frame _
    for _ in $(seq 50); do
        frame=$(outer_frame "$window")
        [ "$frame" = "$expected" ] && { echo "Outer frame: $frame"; return 0; }
        sleep 0.1
    done
    echo "Outer frame is $frame, not $expected"
    return 1
}
