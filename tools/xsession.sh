#!/usr/bin/env bash
# Runs a command under a fresh X server with a window manager, as a person's desktop has them:
# Xvfb on a display number it picks itself (free at that moment), openbox on it, and the command
# with DISPLAY set and Qt on X. Everything started here is stopped by its process id on the way out.
#   tools/xsession.sh COMMAND [ARG...]
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "xsession: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
finish() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT

# -displayfd: the server takes the first free display number and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "xsession: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is up once it has announced itself on the root window.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; exit 1; }
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "xsession: openbox did not start" >&2; exit 1; }

echo "xsession: DISPLAY=$DISPLAY with openbox"
QT_QPA_PLATFORM=xcb "$@"
