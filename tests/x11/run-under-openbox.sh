#!/usr/bin/env bash
# Runs one program on a private X server (Xvfb) with a window manager (openbox), as on a
# desktop, and stops both afterwards. Usage: run-under-openbox.sh PROGRAM [ARG...]
# Exits 77 (skipped) when Xvfb or openbox is missing.
set -u

for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed (packages xvfb, openbox): skipped"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Wait up to 10 s for a file to become non-empty.
wait_for() {
    local i
    for i in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The server picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! wait_for "$work/display"; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# openbox runs the startup command once it manages the screen.
HOME="$work" openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
wm_pid=$!
for i in $(seq 100); do
    [ -e "$work/wm-ready" ] && break
    sleep 0.1
done
if [ ! -e "$work/wm-ready" ]; then
    echo "openbox did not start:"; cat "$work/openbox.log"
    exit 1
fi

QT_QPA_PLATFORM=xcb "$@"
