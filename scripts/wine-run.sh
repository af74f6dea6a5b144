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
*/tst_*.exe)
    run_test() {
        log=$(mktemp "${TMPDIR:-/tmp}/kazamiban-test.XXXXXX")
        "$wine" "$exe" "$@" -o "Z:$log,txt" &
        pid=$!
        tail -n +1 -f --pid="$pid" "$log" &
        follow=$!
        # Under Wine a test program now and then does not end after its last test (the cause is
        # not found yet; it is not seen on Linux): once the log is finished it gets ten seconds,
        # then it is ended and the result is the log's count of failures.
        finished=""
        while kill -0 "$pid" 2>/dev/null; do
            if grep -q '^\*\*\*\*\*\*\*\*\* Finished testing of' "$log" 2>/dev/null; then
                finished=${finished:-$(date +%s)}
                if [ $(( $(date +%s) - finished )) -ge 10 ]; then
                    echo "wine-run: $(basename "$exe") did not end after its last test; ended" >&2
                    kill "$pid" 2>/dev/null
                    break
                fi
            fi
            sleep 1
        done
        wait "$pid"
        rc=$?
        if [ -n "$finished" ] && [ "$rc" -ne 0 ]; then
            rc=$(sed -n 's/^Totals: [0-9]* passed, \([0-9]*\) failed.*/\1/p' "$log")
            rc=${rc:-1}
        fi
        wait "$follow"
        started=0
        [ -s "$log" ] && started=1
        rm -f "$log"
    }
    run_test "$@"
    # A program that failed before its first line of log never ran a test: Wine did not start it
    # (seen once while the Wine server of a new prefix was still settling). It is started once
    # more; a program that cannot start fails the second time too.
    if [ "$rc" -ne 0 ] && [ "$started" -eq 0 ]; then
        echo "wine-run: $(basename "$exe") ended ($rc) before its first line of log; started once more" >&2
        run_test "$@"
    fi
    exit "$rc"
    ;;
*)
    exec "$wine" "$exe" "$@"
    ;;
esac
