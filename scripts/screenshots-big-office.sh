#!/bin/bash
# Screenshots of the board under a window manager (openbox on a virtual display), at 100 % and at
# 150 % (QT_SCALE_FACTOR=1.5): the memo pad showing a memo for a ten-character name from a
# fifteen-character caller, and a board of 101 persons at four to a row on a 1366×768 screen.
# Writes docs/memo-long-names-<scale>.png and docs/board-101-<scale>.png. Needs a build in build/,
# xvfb-run, openbox, xdotool and ImageMagick's import.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
board="$root/build/src/app/kazamiban"
ctl="$root/build/src/ctl/kazamiban-ctl"
source "$root/scripts/demo-files.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A desk for the user in $1 with $2 persons at $3 to a row, the shared folder beside it.
make_office() {
  local dir="$1" user="$2" persons="$3" columns="$4"
  mkdir -p "$dir/desk" "$dir/shared"
  write_demo_desk "$dir/desk"
  printf ' %s \n 5 \n 1200 \n 300 \n 10 \n%s\n' "$columns" "$user" | write_cp932 "$dir/desk/parametr.dat"
  {
    echo " $persons "
    echo "$user"
    echo "在席"
    for ((i = 2; i <= persons; i++)); do
      echo "社員$i"
      case $((i % 4)) in 0) echo "会議室" ;; 1) echo "外出（１５時戻り）" ;; 2) echo "在席" ;; *) echo "" ;; esac
    done
  } | write_cp932 "$dir/shared/person.dat"
}

# Runs the board in the desk $1 on a display of size $2 at scale $3, does the keys $4 (xdotool
# key arguments, may be empty) and saves the screen as $5.
shoot() {
  local desk="$1" size="$2" scale="$3" keys="$4" png="$5"
  xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    openbox >/dev/null 2>&1 &
    sleep 1
    cd "$1"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$2" LANG=C.UTF-8 "$3" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 50); do xdotool search --name "風見盤" >/dev/null 2>&1 && break; sleep 0.2; done
    sleep 1.5
    if [ -n "$4" ]; then
      win=$(xdotool search --name "風見盤" | head -1)
      xdotool windowactivate --sync "$win" 2>/dev/null || true
      xdotool key --delay 150 $4
      sleep 1.5
    fi
    import -window root "$5"
    kill $pid
  ' _ "$desk" "$scale" "$board" "$keys" "$png"
}

for scale in 1 1.5; do
  tag=$([ "$scale" = 1 ] && echo 100 || echo 150)
  memo="$work/memo-$tag"
  make_office "$memo" "長谷川左衛門之助三郎" 6 4
  "$ctl" --desk "$memo/desk" memo send --to "長谷川左衛門之助三郎" --from "ＡＢＣ商事株式会社営業部　小林" \
    --kind 1 --contact 1 --request 1 --taker 社員2 --message "見積りの件でお電話ください。" >/dev/null
  # Tab from 行先 to 伝言, Enter: the memo waiting for the user.
  shoot "$memo/desk" 1024x768 "$scale" "Tab Return" "$root/docs/memo-long-names-$tag.png"

  big="$work/big-$tag"
  make_office "$big" "社員1" 101 4
  shoot "$big/desk" 1366x768 "$scale" "" "$root/docs/board-101-$tag.png"
done
echo "screenshots: docs/memo-long-names-{100,150}.png docs/board-101-{100,150}.png"
