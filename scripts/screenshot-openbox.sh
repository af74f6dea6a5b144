#!/usr/bin/env bash
# Takes docs/board-openbox.png: the demo desk's board under a window manager (openbox) on a
# virtual display, with its destination palette open under it, as a user's desktop shows it.
# Needs a build in build/ (scripts/demo.sh makes one) and the real-display test's tools.
# Usage: scripts/screenshot-openbox.sh [OUTPUT.png]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/board-openbox.png}")"
if [ -z "${KAZAMIBAN_SCREENSHOT_DISPLAY:-}" ]; then
  exec env KAZAMIBAN_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x600x24" "$0" "$out"
fi
source "$root/scripts/demo-files.sh"
work="$(mktemp -d)"
trap 'kill $board_pid $wm_pid 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/desk" "$work/shared" "$work/home"
export HOME="$work/home"
write_demo_desk "$work/desk"
write_demo_shared "$work/shared"

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.1; done
cd "$work/desk"
"$root/build/src/app/kazamiban" &
board_pid=$!
win="$(xdotool search --sync --onlyvisible --name '行き先案内板' | head -1)"
sleep 1 # the window manager's frame and the mouse on the 行先 button
xdotool click 1 # the mouse stands on the 行先 button: the palette opens
sleep 1
xdotool mousemove 600 500
sleep 0.5
# The board's frame and the palette under it, with a margin of the desktop round them.
right=0 bottom=0
for w in $(xdotool search --onlyvisible --pid "$board_pid"); do
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "x=" $NF} /Absolute upper-left Y/ {print "y=" $NF} /^  Width/ {print "w=" $NF} /^  Height/ {print "h=" $NF}')"
  right=$(( x + w > right ? x + w : right ))
  bottom=$(( y + h > bottom ? y + h : bottom ))
done
"$root/build/tests/mainwindow/screen_grab" 0 0 $((right + 12)) $((bottom + 12)) "$out" >/dev/null
echo "screenshot: $out"
