#!/usr/bin/env bash
# Start-up of the board against a yardstick: the time from starting the program to its first
# painted window, and its resident memory once shown, for the board on the demo desk (the files
# scripts/demo.sh creates) and for bench/minimal_window (one Japanese label in the same face).
# Both run the same way, on the same platform (QT_QPA_PLATFORM, offscreen unless set) and fonts.
#
# Measured from outside: Qt's own painting log (qt.widgets.painting) stamps, on the monotonic
# clock, the moment a window's first flush is done; both programs stamp the moment main is entered
# (KAZAMIBAN_TRACE_REFRESH), which splits the time into loading (exec to main: the dynamic loader
# and static constructors) and the work in main; memory is VmRSS of /proc/<pid>/status half a
# second after the flush. The two programs run in turn, RUNS times each (default 21); the medians
# are compared.
#
#   scripts/bench-startup.sh [build-dir]      (default build-perf; needs KAZAMIBAN_BUILD_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build-perf}" && pwd)"
board="$build/src/app/kazamiban"
ctl="$build/src/ctl/kazamiban-ctl"
minimal="$build/bench/minimal_window"
for p in "$board" "$ctl" "$minimal"; do
  [ -x "$p" ] || { echo "bench-startup: $p がありません。cmake --build $build を先に" >&2; exit 1; }
done
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
runs="${RUNS:-21}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
desk="$work/desk"
shared="$work/shared"
mkdir -p "$desk" "$shared"
source "$(dirname "$0")/demo-files.sh"
write_demo_desk "$desk"
write_demo_shared "$shared"
"$ctl" --desk "$desk" memo send --to 山田 --from "ＡＢＣ商事　営業部　小林" \
  --kind 1 --contact 1 --request 1 --taker 鈴木 --message "見積りの件でお電話ください。" >/dev/null

python3 - "$desk" "$runs" "$board" "$minimal" <<'PY'
import os, re, statistics, subprocess, sys, time

desk, runs, board, minimal = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
env = dict(os.environ,
           KAZAMIBAN_TRACE_REFRESH="1",
           QT_LOGGING_RULES="qt.widgets.painting=true",
           QT_MESSAGE_PATTERN="%{time boot} %{category} %{message}")
flushed = re.compile(r"^\s*([0-9.]+) qt\.widgets\.painting Flushing QRegion")
entered = re.compile(r"^kazamiban-trace main ([0-9]+)$")

def one(program):
    """Milliseconds from start to main and to the first flushed window, and VmRSS in KiB after it."""
    start = time.monotonic()
    p = subprocess.Popen([program], cwd=desk, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    painted = main = None
    try:
        for line in p.stderr:
            m = entered.match(line)
            if m:
                main = int(m.group(1)) / 1e9
                continue
            m = flushed.match(line)
            if m:
                painted = float(m.group(1))
                break
        if painted is None:
            raise SystemExit(f"{program}: no window was painted")
        if main is None:
            raise SystemExit(f"{program}: did not say when main was entered")
        time.sleep(0.5)
        with open(f"/proc/{p.pid}/status") as f:
            rss = int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
    finally:
        p.kill()
        p.communicate()
    return (painted - start) * 1000.0, (main - start) * 1000.0, rss

# One run of each in turn, so that a busy moment of the machine hits both alike.
one(board); one(minimal)  # warm the file cache and the font cache
runs_board, runs_minimal = [], []
for _ in range(runs):
    runs_board.append(one(board))
    runs_minimal.append(one(minimal))

def medians(rs):
    paint, main, rss = (statistics.median(r[i] for r in rs) for i in range(3))
    # The time in main is taken run by run, so that its median is one of a run's own.
    in_main = statistics.median(r[0] - r[1] for r in rs)
    return paint, main, in_main, rss

bm, bx, bi, br = medians(runs_board)
mm, mx, mi, mr = medians(runs_minimal)
print(f"platform {os.environ['QT_QPA_PLATFORM']}, {runs} runs each, medians")
print(f"{'':20}{'exec to main':>14}{'main to paint':>15}{'first paint':>13}{'RSS':>11}")
print(f"{'minimal window':20}{mx:11.1f} ms{mi:12.1f} ms{mm:10.1f} ms{mr/1024:7.1f} MiB")
print(f"{'board (demo desk)':20}{bx:11.1f} ms{bi:12.1f} ms{bm:10.1f} ms{br/1024:7.1f} MiB")
print(f"{'ratio':20}{'':14}{'':15}{bm/mm:13.2f}{br/mr:11.2f}   (targets <= 1.2 and <= 1.2)")
PY
