#!/bin/sh
# The board program on a real X display (run under xvfb-run) under a window manager, openbox,
# as a user's desktop has one. Checks that the board's outer frame stands at the screen's
# top-left corner and the mouse on its 行先 button; that the two buttons show their designed
# colours, read from the screen's pixels; that real pointer and key input (xdotool) change a
# destination, by a click on a name, text typed with a comma and Enter, and by dragging a preset
# from the destination palette, which opens right under the board's frame; and that the options
# dialog and the names editor open at the board's corner, and the board started again by the
# names editor's write stands where it stood. person.dat is compared as bytes. Waits on conditions, never
# on fixed sleeps.
# Usage: real_display.sh <kazamiban executable> <screen_grab executable>
set -eu
BOARD=$1
GRAB=$2
WORK=$(mktemp -d)
PID=
WM=
trap 'kill $PID $WM 2>/dev/null || true; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/desk" "$WORK/share" "$WORK/home"
export HOME="$WORK/home" # openbox and the board keep nothing of the user's own

cp932() { iconv -f UTF-8 -t CP932; }
printf '%s/share/\r\n' "$WORK" > "$WORK/desk/pathfile.dat"
printf ' 10 \r\n 5 \r\n 1000 \r\n 300 \r\n 10 \r\n山田\r\n' | cp932 > "$WORK/desk/parametr.dat"
printf ' 7 \r\n会議\r\n外出\r\n出張\r\n休み\r\n帰宅\r\n本社\r\n直行直帰\r\n' | cp932 > "$WORK/desk/place.dat"
printf ' 0 \r\n' > "$WORK/desk/denmoto.dat"
persons() { printf ' 12 \r\n山田\r\n在席\r\n佐藤\r\n%s\r\n鈴木\r\n\r\n高橋\r\n%s\r\n田中\r\n在席\r\n伊藤\r\n\r\n渡辺\r\n休み\r\n中村\r\n\r\n小林\r\n在席\r\n加藤\r\n\r\n吉田\r\n出張\r\n山本\r\n\r\n' "$1" "$2" | cp932; }
persons 会議 外出 > "$WORK/share/person.dat"

# Polls a shell condition for up to thirty seconds: on a busy machine the window manager alone
# can take more than ten to start.
wait_for() {
    i=0
    until eval "$1"; do
        i=$((i + 1))
        [ $i -le 300 ] || { echo "timed out waiting for: $1" >&2; exit 1; }
        sleep 0.1
    done
}
# A window's client area on the screen: "X Y WIDTH HEIGHT".
client() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}'
}
# The frame the window manager put round a window: "LEFT RIGHT TOP BOTTOM" (0 0 0 0 for none).
frame() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\)/\1 \2 \3 \4/p' | grep . || echo 0 0 0 0
}
# A window's outer top-left corner, frame included: "X Y".
outer() {
    set -- $(client "$1") $(frame "$1")
    echo $(($1 - $5)) $(($2 - $7))
}
# The one visible window of the board other than the board itself (a palette, a dialog).
other_window() { xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -vx "$WIN" | head -1; }

openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
WM=$!
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

cd "$WORK/desk"
"$BOARD" &
PID=$!
WIN=$(xdotool search --sync --onlyvisible --name '行き先案内板' | head -1)

# The board's outer frame at the screen's top-left corner, where the window manager left it.
wait_for '[ "$(outer "$WIN")" = "0 0" ] && [ "$(frame "$WIN")" != "0 0 0 0" ]'
set -- $(client "$WIN")
CX=$1 CY=$2 HEIGHT=$4
set -- $(frame "$WIN")
FRAME_BOTTOM=$4
# At 96 dpi a cell is 1000 x 300 twips, 67 x 20 pixels; two rows and the button's 30 twips
# below them fill the lowest 82 pixels of the client area.
GRID=$((CY + HEIGHT - 82))
# The mouse on the 行先 button (left 10280 twips, 685 pixels, 37 wide), where it really stands.
wait_for '[ "$(xdotool getmouselocation --shell | grep -c "^X=$((CX + 703))$")" = 1 ]'

# The buttons in their designed colours: 行先 red, メモ light pink (left 685, top 62 and 2).
[ "$("$GRAB" $((CX + 686)) $((GRID + 63)) 35 18)" = "255 0 0" ] || {
    echo "行先 button shows $("$GRAB" $((CX + 686)) $((GRID + 63)) 35 18), not 255 0 0" >&2; exit 1; }
[ "$("$GRAB" $((CX + 686)) $((GRID + 3)) 35 18)" = "255 192 192" ] || {
    echo "メモ button shows $("$GRAB" $((CX + 686)) $((GRID + 3)) 35 18), not 255 192 192" >&2; exit 1; }

# Person 1 (佐藤): left click on the name, type, Enter.
xdotool mousemove $((CX + 100)) $((GRID + 10)) click 1
xdotool type --delay 30 "Tokyo,Osaka"
xdotool key Return
persons Tokyo.Osaka 外出 > "$WORK/expected1"
wait_for 'cmp -s "$WORK/share/person.dat" "$WORK/expected1"'

# The destination button opens the palette right under the board's frame, left edges aligned.
xdotool mousemove $((CX + 703)) $((GRID + 62 + 10)) click 1
wait_for '[ -n "$(other_window)" ]'
PALETTE=$(other_window)
wait_for '[ "$(outer "$PALETTE")" = "0 $((CY + HEIGHT + FRAME_BOTTOM))" ]'
set -- $(client "$PALETTE")
PX=$1 PY=$2
# Drag preset 5 (本社, column 1, row 0) onto person 3's destination label (高橋).
xdotool mousemove $((PX + 103)) $((PY + 13)) mousedown 1
xdotool mousemove $((CX + 150)) $((GRID + 60))
xdotool mousemove $((CX + 233)) $((GRID + 31))
xdotool mouseup 1
persons Tokyo.Osaka 本社 > "$WORK/expected2"
wait_for 'cmp -s "$WORK/share/person.dat" "$WORK/expected2"'
wait_for '[ -z "$(other_window)" ]'

# Ctrl+O opens the options dialog with its outer frame at the board's corner.
xdotool windowactivate --sync "$WIN" key ctrl+o
wait_for '[ -n "$(other_window)" ]'
DIALOG=$(other_window)
wait_for '[ "$(outer "$DIALOG")" = "0 0" ] && [ "$(frame "$DIALOG")" != "0 0 0 0" ]'
# 戻る (3720, 3240 twips; 41 x 25 pixels) closes it.
set -- $(client "$DIALOG")
xdotool mousemove $(($1 + 268)) $(($2 + 228)) click 1
wait_for '[ -z "$(other_window)" ]'

# The user drags the board by its title bar 100 pixels right and down. The names editor opens
# at its corner, and its write starts the board again where it stood: its frame, not its client
# area, back there. Ctrl+N; 追加 (960, 2160 twips), a name, Enter; 書き込み (2400, 1560).
xdotool mousemove $((CX + 300)) $((CY - 8)) mousedown 1
xdotool mousemove $((CX + 350)) $((CY + 40))
xdotool mousemove $((CX + 400)) $((CY + 92))
xdotool mouseup 1
wait_for '[ "$(outer "$WIN")" = "100 100" ]'
xdotool windowactivate --sync "$WIN" key ctrl+n
wait_for '[ -n "$(other_window)" ]'
EDITOR=$(other_window)
wait_for '[ "$(outer "$EDITOR")" = "100 100" ] && [ "$(frame "$EDITOR")" != "0 0 0 0" ]'
set -- $(client "$EDITOR")
xdotool mousemove $(($1 + 84)) $(($2 + 156)) click 1
xdotool type --delay 30 "Ito"
xdotool key Return
xdotool mousemove $(($1 + 192)) $(($2 + 116)) click 1
wait_for '[ -z "$(xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -x "$WIN")" ]'
wait_for '[ -n "$(xdotool search --onlyvisible --pid "$PID" --name "行き先案内板")" ]'
WIN=$(xdotool search --onlyvisible --pid "$PID" --name '行き先案内板' | head -1)
wait_for '[ "$(outer "$WIN")" = "100 100" ] && [ "$(frame "$WIN")" != "0 0 0 0" ]'
grep -q "Ito" "$WORK/share/person.dat"
echo "real display under openbox: board, dialog and editor at the corner, also after the names editor's write; button colours, edit box and palette drag as expected"
