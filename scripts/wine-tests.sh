#!/usr/bin/env bash
# Runs the Windows build (scripts/build-windows.sh, in build-windows/) under Wine: the test
# programs through CTest on Qt's offscreen platform, the real board on a virtual X display (it
# must open its window), the package as an office installs it (scripts/installer-tests.sh), and
# the two-systems check against the Linux build given as $1 (default
# build-test/, the one scripts/test.sh makes; skipped when it is not there). The Wine prefix is made
# once (build-windows/wine) and reused; its server is stopped at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
linux_build="${1:-build-test}"
out=build-windows
bash scripts/install-deps.sh wine64 wine xvfb xauth xdotool icoutils osslsigncode openssl binutils-mingw-w64-x86-64
# shellcheck source=wine-prefix.sh
. scripts/wine-prefix.sh
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
trap '"$wineserver" -k 2>/dev/null || true' EXIT

# Qt's DLLs and the compiler's runtime, for the programs run outside CTest.
qt=$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$out/CMakeCache.txt")
cxx=x86_64-w64-mingw32-g++-posix
dirs="$qt/bin"
for dll in libstdc++-6.dll libwinpthread-1.dll; do
    dirs="$dirs;$(dirname "$(readlink -f "$($cxx -print-file-name=$dll)")")"
done
WINEPATH=$(printf '%s' "$dirs" | sed 's|^|Z:|; s|;|;Z:|g')
export WINEPATH

failed=0
start=$(date +%s)
ctest --test-dir "$out" -j2 --output-on-failure || failed=1
echo "wine-tests: the test programs took $(( $(date +%s) - start )) s"

# The real board on a virtual display: its window must come up with the board's title.
desk=$(mktemp -d)
mkdir -p "$desk/desk" "$desk/shared"
# shellcheck source=demo-files.sh
. scripts/demo-files.sh
write_demo_desk "$desk/desk"
write_demo_shared "$desk/shared"
board_up() {
    (cd "$desk/desk" && "$root/scripts/wine-run.sh" "$root/$out/src/app/kazamiban.exe" -platform windows) &
    local board=$!
    local shown=1
    for _ in $(seq 1 60); do
        if xdotool search --name "行き先案内板" >/dev/null 2>&1; then shown=0; break; fi
        sleep 1
    done
    kill "$board" 2>/dev/null || true
    "$wineserver" -k 2>/dev/null || true
    return "$shown"
}
# xvfb-run is a POSIX shell script, which drops exported bash functions: hand the function over
# as text.
export desk root out wineserver
if xvfb-run -a -s "-screen 0 1280x800x24" bash -c "$(declare -f board_up); board_up"; then
    echo "wine-tests: the real board opened its window under Wine"
else
    echo "wine-tests: NG: the real board did not open its window under Wine" >&2
    failed=1
fi
rm -rf "$desk"

# The package as an office gets it: resources, installer, uninstaller, start at sign-in, signing.
start=$(date +%s)
bash scripts/installer-tests.sh "$out" || failed=1
echo "wine-tests: the installer tests took $(( $(date +%s) - start )) s"

if [ -x "$linux_build/src/ctl/kazamiban-ctl" ]; then
    bash scripts/two-systems.sh "$linux_build" "$out" || failed=1
else
    echo "wine-tests: two systems skipped: no Linux build in $linux_build"
fi
exit "$failed"
