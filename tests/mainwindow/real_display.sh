#!/bin/sh
# The board program on a real X display (run under xvfb-run): with real pointer input from
# xdotool, a left click on a name, text typed with a comma and Enter store the destination, and a
# preset dragged from the destination palette onto a destination label sets that person's
# destination. person.dat is compared as bytes. Waits on conditions, never on fixed sleeps.
# Usage: real_display.sh <kazamiban executable>
set -eu
BOARD=$1
WORK=$(mktemp -d)
trap 'kill $PID 2>/dev/null || true; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/desk" "$WORK/share"

cp932() { iconv -f UTF-8 -t CP932; }
printf '%s/share/\r\n' "$WORK" > "$WORK/desk/pathfile.dat"
printf ' 10 \r\n 5 \r\n 1000 \r\n 300 \r\n 10 \r\n山田\r\n' | cp932 > "$WORK/desk/parametr.dat"
printf ' 7 \r\n会議\r\n外出\r\n出張\r\n休み\r\n帰宅\r\n本社\r\n直行直帰\r\n' | cp932 > "$WORK/desk/place.dat"
printf ' 0 \r\n' > "$WORK/desk/denmoto.dat"
persons() { printf ' 12 \r\n山田\r\n在席\r\n佐藤\r\n%s\r\n鈴木\r\n\r\n高橋\r\n%s\r\n田中\r\n在席\r\n伊藤\r\n\r\n渡辺\r\n休み\r\n中村\r\n\r\n小林\r\n在席\r\n加藤\r\n\r\n吉田\r\n出張\r\n山本\r\n\r\n' "$1" "$2" | cp932; }
persons 会議 外出 > "$WORK/share/person.dat"

# Polls a shell condition for up to ten seconds.
wait_for() {
    i=0
    until eval "$1"; do
        i=$((i + 1))
        [ $i -le 100 ] || { echo "timed out waiting for: $1" >&2; exit 1; }
        sleep 0.1
    done
}

cd "$WORK/desk"
"$BOARD" &
PID=$!
WIN=$(xdotool search --sync --onlyvisible --name '行き先案内板' | head -1)
eval "$(xdotool getwindowgeometry --shell "$WIN")"
# At 96 dpi a cell is 1000 x 300 twips, 67 x 20 pixels; two rows fill the lowest 80 pixels.
GRID=$((HEIGHT - 80))
wait_for '[ "$(xdotool getmouselocation --shell | grep -c "^X=703$")" = 1 ]'

# Person 1 (佐藤): left click on the name, type, Enter.
xdotool mousemove 100 $((GRID + 10)) click 1
xdotool type --delay 30 "Tokyo,Osaka"
xdotool key Return
persons Tokyo.Osaka 外出 > "$WORK/expected1"
wait_for 'cmp -s "$WORK/share/person.dat" "$WORK/expected1"'

# The destination button opens the palette under the board.
xdotool mousemove 703 $((GRID + 62 + 10)) click 1
wait_for 'xwininfo -root -tree | grep -q "+0+$HEIGHT "'
# Drag preset 5 (本社, column 1, row 0) onto person 3's destination label (高橋).
xdotool mousemove 103 $((HEIGHT + 13)) mousedown 1
xdotool mousemove 150 $((GRID + 60))
xdotool mousemove 233 $((GRID + 31))
xdotool mouseup 1
persons Tokyo.Osaka 本社 > "$WORK/expected2"
wait_for 'cmp -s "$WORK/share/person.dat" "$WORK/expected2"'
wait_for '! xwininfo -root -tree | grep -q "+0+$HEIGHT "'
echo "real display: edit box and palette drag stored person.dat as expected"
