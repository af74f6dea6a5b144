#!/bin/sh
# Runs a Windows program of the cross build under Wine, for CTest (the cross-compiling emulator)
# and the scripts. Qt Test's plain log, on Windows, goes to the debugger's channel rather than to a
# redirected standard output, so a test program is told to log into a file, which is printed as
# it grows (a test that hangs still shows how far it got). The Wine prefix is WINEPREFIX (made
# once by scripts/wine-prefix.sh, then reused).
set -u
exe=$1
shift
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
export WINEDEBUG="${WINEDEBUG:--all}"
case "$exe" in
*/tst_*.exe | */test_*.exe)
    log=$(mktemp "${TMPDIR:-/tmp}/kazamiban-test.XXXXXX")
    "$wine" "$exe" "$@" -o "Z:$log,txt" &
    pid=$!
    tail -n +1 -f --pid="$pid" "$log" &
    follow=$!
    wait "$pid"
    rc=$?
    wait "$follow"
    rm -f "$log"
    exit "$rc"
    ;;
*)
    exec "$wine" "$exe" "$@"
    ;;
esac
