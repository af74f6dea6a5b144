#!/usr/bin/env bash
# kazamiban-web's figures on this machine (docs/performance.md): GET /api/board latency p50/p99
# and throughput (wrk, with a personal API token), the server's memory with 1,000 idle event
# streams held, and the time from a desk's save of person.dat to the new board on all of them.
# Not part of the test suite; needs wrk (Debian's wrk) and a build with kazamiban-web.
#
#   bench/web-bench.sh [build folder, default build] [seconds of wrk, default 10] [streams, default 1000]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-10}"
streams="${3:-1000}"
web="$PWD/$build/src/web/kazamiban-web"
ctl="$PWD/$build/src/ctl/kazamiban-ctl"
command -v wrk >/dev/null || { echo "web-bench: wrk がありません (apt-get install wrk)" >&2; exit 2; }
[ -x "$web" ] || { echo "web-bench: $web がありません" >&2; exit 2; }

top="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$top"
}
trap cleanup EXIT
mkdir -p "$top/shared"
source scripts/demo-files.sh
# Twenty persons, as a mid-sized office; the benchmark's account is 山田, whose destination the
# desk's saves change.
{
  echo " 20 "
  echo "山田"; echo "在席"
  for i in $(seq 2 20); do echo "社員$i"; echo "在席"; done
} | write_cp932 "$top/shared/person.dat"
printf 'bench-password\n' | "$web" user add 山田 --state "$top/state" 2>/dev/null
token="$("$web" token add 山田 --state "$top/state" 2>/dev/null)"

ulimit -n "$((streams + 1024))"
port=18480
"$web" serve --shared "$top/shared" --state "$top/state" --listen "127.0.0.1:$port" \
  --max-per-address "$((streams + 100))" --max-connections "$((streams + 200))" 2>"$top/server.log" &
server=$!
sleep 1

echo "== GET /api/board: wrk, 2 threads, 16 connections, ${seconds} s"
wrk -t2 -c16 -d"${seconds}s" --latency -H "Authorization: Bearer $token" "http://127.0.0.1:$port/api/board" \
  | grep -E "^\s+(50|90|99)%|Requests/sec|requests in"
echo "== ${streams} idle event streams and the time from a save to the event on all of them"
/usr/bin/python3 bench/web_streams.py "$port" "$token" "$server" "$ctl" "$top/shared" "$streams" 20
