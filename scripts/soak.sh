#!/usr/bin/env bash
# Soak: the real board program runs on an office folder (offscreen) while another desk changes
# person.dat ten times a second and sends the board's user a memo every second, through
# kazamiban-ctl. The board's resident memory (VmRSS) is sampled every 10 s.
#
#   scripts/soak.sh [minutes, default 10] [build folder, default build-rel]
#
# Prints the samples and a summary: changes and memos sent, samples, resident memory at the end
# of the first minute and at the end, its growth, and whether the board was still running with
# every change in person.dat. Exits non-zero when the board died, a change or memo was refused,
# or the memory grew by 2 MiB or more after the first minute (the first minute warms caches).
set -uo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-10}"
build="${2:-build-rel}"
# KAZAMIBAN_SOAK_MEMOS=0 sends no memos: tells memory that follows the memo file's growth (the
# board reads the user's whole memo file on every refresh) from memory that does not.
send_memos="${KAZAMIBAN_SOAK_MEMOS:-1}"
board="$build/src/app/kazamiban"
ctl="$build/src/ctl/kazamiban-ctl"
if [ ! -x "$board" ] || [ ! -x "$ctl" ]; then
  echo "soak: build kazamiban and kazamiban-ctl in $build first" >&2
  exit 2
fi
office=$(mktemp -d /tmp/kazamiban-soak.XXXXXX)
trap 'kill "$board_pid" 2>/dev/null; wait "$board_pid" 2>/dev/null; rm -rf "$office"' EXIT
mkdir -p "$office/share" "$office/board" "$office/other" "$office/bin"
# Copies, so that a rebuild meanwhile does not pull the programs from under the soak.
cp "$board" "$ctl" "$office/bin/"
board="$office/bin/kazamiban"
ctl="$office/bin/kazamiban-ctl"
crlf() { printf '%s\r\n' "$@"; }
names=(yamada suzuki sato takahashi tanaka ito watanabe nakamura kobayashi kato)
{ crlf " ${#names[@]} "; for n in "${names[@]}"; do crlf "$n" ""; done; } >"$office/share/person.dat"
crlf "$office/share/" >"$office/board/pathfile.dat"
crlf "$office/share/" >"$office/other/pathfile.dat"
crlf " 10 " " 5 " " 1200 " " 300 " " 10 " "yamada" >"$office/board/parametr.dat"
crlf " 10 " " 5 " " 1200 " " 300 " " 10 " "suzuki" >"$office/other/parametr.dat"

(cd "$office/board" && QT_QPA_PLATFORM=offscreen exec "$board") >"$office/board.log" 2>&1 &
board_pid=$!
sleep 2
rss() { awk '/^VmRSS/ {print $2}' "/proc/$board_pid/status" 2>/dev/null; }

end=$((SECONDS + minutes * 60))
next_sample=$SECONDS
changes=0 memos=0 refused=0 baseline="" first=""
declare -A last
echo "seconds,vmrss_kib"
while [ $SECONDS -lt $end ]; do
  if ! kill -0 "$board_pid" 2>/dev/null; then break; fi
  for tenth in 0 1 2 3 4 5 6 7 8 9; do
    n=${names[$(( (changes % 9) + 1 ))]}
    value="place-$changes"
    if (cd "$office/other" && "$ctl" set "$n" "$value" >/dev/null 2>>"$office/ctl.log"); then
      last[$n]=$value
    else
      refused=$((refused + 1))
    fi
    changes=$((changes + 1))
    sleep 0.07
  done
  if [ "$send_memos" = 1 ]; then
    if (cd "$office/other" && "$ctl" memo send --to yamada --from soak --message "memo-$memos" >/dev/null 2>>"$office/ctl.log"); then
      :
    else
      refused=$((refused + 1))
    fi
    memos=$((memos + 1))
  fi
  if [ $SECONDS -ge $next_sample ]; then
    r=$(rss)
    echo "$SECONDS,$r"
    [ -z "$first" ] && first=$r
    [ -z "$baseline" ] && [ $SECONDS -ge 60 ] && baseline=$r
    next_sample=$((next_sample + 10))
  fi
done

alive=yes
kill -0 "$board_pid" 2>/dev/null || alive=no
final=$(rss)
lost=0
tab=$'\t'
listing=$(cd "$office/other" && "$ctl" persons)
for n in "${!last[@]}"; do
  grep -qx "[0-9]*${tab}${n}${tab}${last[$n]}" <<<"$listing" || lost=$((lost + 1))
done
records=$(($(stat -c %s "$office/share/yamada.mem" 2>/dev/null || echo 0) / 300))
baseline=${baseline:-$first}
growth=$(( ${final:-0} - ${baseline:-0} ))
echo "minutes: $minutes"
echo "destination changes: $changes, memos sent: $memos, refused: $refused, memo records in file: $records"
echo "lost destination changes: $lost"
echo "board running at the end: $alive"
echo "VmRSS KiB: first sample $first, after the first minute $baseline, at the end ${final:-gone}, growth $growth"
[ -s "$office/ctl.log" ] && { echo "kazamiban-ctl said:"; sort "$office/ctl.log" | uniq -c | head -5; }
if [ "$alive" != yes ] || [ "$refused" -ne 0 ] || [ "$lost" -ne 0 ] || [ "$records" -ne "$memos" ] \
  || [ "$growth" -ge 2048 ]; then
  echo "soak: FAILED"
  tail -20 "$office/board.log"
  exit 1
fi
echo "soak: ok"
