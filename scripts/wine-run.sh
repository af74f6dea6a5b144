#!/bin/sh
# Runs a Windows program of the cross build under Wine, for CTest (the cross-compiling emulator)
# and the scripts. Qt Test's plain log, on Windows, goes to the debugger's channel rather than to a
# redirected standard output, so a test program is told to log into a file, which is printed
# afterwards; Qt's warnings go to standard error. The Wine prefix is WINEPREFIX (made once, then
# reused: see scripts/wine-tests.sh).
set -u
exe=$1
shift
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
export QT_FORCE_STDERR_LOGGING=1
export WINEDEBUG="${WINEDEBUG:--all}"
case "$exe" in
*/tst_*.exe | */test_*.exe)
    log=$(mktemp "${TMPDIR:-/tmp}/kazamiban-test.XXXXXX")
    "$wine" "$exe" "$@" -o "Z:$log,txt"
    rc=$?
    cat "$log"
    rm -f "$log"
    exit "$rc"
    ;;
*)
    exec "$wine" "$exe" "$@"
    ;;
esac
