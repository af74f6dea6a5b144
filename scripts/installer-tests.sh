#!/usr/bin/env bash
# The Windows package as an office gets it, under Wine: the programs' resources (icon, version
# information, manifest); the installer run silently installs the programs, the Start-menu entry,
# the entry under installed programs and the start at sign-in; the installed board starts from the
# Start-menu entry's command line in the user's own desk; --autostart off and on switch the Run
# value; the silent uninstaller removes the program and its entries and keeps the desk's files;
# and a program signed with a throw-away certificate verifies and still runs.
# Usage: scripts/installer-tests.sh WINDOWS_BUILD_DIR   (WINEPREFIX as for the tests)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(cd "$1" && pwd)"
version=$(sed -n 's/^project(kazamiban VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup="$out/kazamiban-$version-setup.exe"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, then a command that succeeds when the check holds
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "NG: $what" >&2; failures=$((failures + 1)); fi
}
# Waits up to 60 s for a command to succeed.
within_a_minute() {
    for _ in $(seq 1 120); do "$@" && return 0; sleep 0.5; done
    return 1
}
regq() { "$wine" reg query "$@" 2>/dev/null | tr -d '\r'; }
# A key's values as text: `reg query` shows Japanese as "?" in a pipe, an export keeps it (UTF-16).
regtext() {
    rm -f "$work/key.reg"
    "$wine" reg export "$1" "Z:${work//\//\\}\\key.reg" /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16LE -t UTF-8 "$work/key.reg" | tr -d '\r'
}
has_value() { regq "$1" /v "$2" | grep -q "$2"; }
lacks_value() { ! has_value "$@"; }
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kazamiban'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# The resources of both programs: a .rsrc section, version information that names the product and
# the version (UTF-16 in the file: 風見盤 has no zero byte in it), the icon and the manifest.
japanese=$(printf '風見盤' | iconv -f UTF-8 -t UTF-16LE)
for exe in "$out/src/app/kazamiban.exe" "$out/src/ctl/kazamiban-ctl.exe"; do
    name=$(basename "$exe")
    check "$name has a resource section" bash -c "x86_64-w64-mingw32-objdump -h '$exe' | grep -q '\.rsrc'"
    wrestool -x --raw -t 16 "$exe" > "$work/version.bin"
    check "$name's version information names 風見盤 and $version" bash -c "
        grep -qaF '$japanese' '$work/version.bin' && strings -el '$work/version.bin' | grep -qx '$version'"
    check "$name has its icon and manifest" bash -c "
        wrestool -l '$exe' | grep -q 'type=14' && wrestool -x --raw -t 24 '$exe' | grep -q 'PerMonitorV2'"
done

# Install for this user, silently.
"$wine" "$setup" /S
profile=$("$wine" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
local_unix=$("$wine" winepath -u "$profile" 2>/dev/null | tr -d '\r')
program="$local_unix/Programs/kazamiban"
check "the installer put the programs into %LOCALAPPDATA%\\Programs\\kazamiban" \
    test -f "$program/kazamiban.exe" -a -f "$program/kazamiban-ctl.exe" -a -f "$program/platforms/qwindows.dll"
regtext "$uninstall_key" > "$work/entry"
check "the uninstall entry names 風見盤, its version and publisher, icon and size" bash -c "
    grep -qx '\"DisplayName\"=\"風見盤\"' '$work/entry' &&
    grep -qx '\"DisplayVersion\"=\"$version\"' '$work/entry' &&
    grep -q '^\"Publisher\"=\"風見盤の開発者' '$work/entry' &&
    grep -qi '^\"DisplayIcon\"=\".*kazamiban.exe,0\"' '$work/entry' &&
    grep -q '^\"EstimatedSize\"=dword:' '$work/entry'"
check "the installer switched the start at sign-in on" has_value "$run_key" Kazamiban
link=$(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/風見盤.lnk' | head -n 1)
check "the Start-menu entry 風見盤 starts kazamiban.exe --own-desk" bash -c "
    [ -n '$link' ] && strings -el '$link' | grep -q -- --own-desk"

# The installed board from the entry's command line: it makes and enters the user's own desk.
# (On a virtual display, with Qt's Windows platform: the prefix's environment asks for Qt's
# offscreen one, which the package does not ship.)
desk="$local_unix/kazamiban"
rm -rf "$desk"
xvfb-run -a -s "-screen 0 1280x800x24" timeout 60 "$wine" "$program/kazamiban.exe" --own-desk -platform windows &
board=$!
check "the installed board started in its own desk, %LOCALAPPDATA%\\kazamiban" within_a_minute test -d "$desk"
sleep 2
check "the installed board is still running" kill -0 "$board"
kill "$board" 2>/dev/null || true
"$wineserver" -k 2>/dev/null || true
wait "$board" 2>/dev/null || true
# A start-up error where nobody sees standard error (a shortcut's start; here the null device)
# shows in a message box titled 風見盤.
export program wine
check "a start-up error without a console shows in a message box" xvfb-run -a bash -c '
    "$wine" "$program/kazamiban.exe" --desk "C:\nowhere" -platform windows 2>/dev/null &
    for _ in $(seq 1 60); do
        xdotool search --name "^風見盤$" >/dev/null 2>&1 && exit 0
        sleep 1
    done
    exit 1'
"$wineserver" -k 2>/dev/null || true

mkdir -p "$desk"
printf '%s\r\n' 'Z:\office\' > "$desk/pathfile.dat"

# Start at sign-in, switched by the installed program itself.
# (Into a file: a board whose output nobody sees would show it in a message box.)
"$wine" "$program/kazamiban.exe" --autostart off > "$work/said"
check "--autostart off removes the Run value" lacks_value "$run_key" Kazamiban
"$wine" "$program/kazamiban.exe" --autostart on > "$work/said"
regq "$run_key" /v Kazamiban > "$work/run"
check "--autostart on adds the Run value, naming the installed program" \
    grep -qi 'Programs.kazamiban.kazamiban.exe" --own-desk' "$work/run"

# Uninstall silently: the uninstaller copies itself away and ends at once, so wait for its work.
"$wine" "$program/uninstall.exe" /S
check "the uninstaller removed the program" within_a_minute test ! -e "$program/kazamiban.exe"
check "the uninstaller removed the uninstall entry" within_a_minute bash -c "! '$wine' reg query '$uninstall_key' >/dev/null 2>&1"
check "the uninstaller removed the Run value" lacks_value "$run_key" Kazamiban
check "the uninstaller removed the Start-menu entry" test ! -e "$link"
check "the uninstaller kept the desk's files" test -f "$desk/pathfile.dat"
rm -rf "$desk"
"$wineserver" -w 2>/dev/null || true

# For all users (Wine's user is an administrator): into Program Files, the entry in the machine's
# hive; the uninstaller given /AllUsers, as that entry says, removes both.
machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kazamiban'
"$wine" "$setup" /S /AllUsers
everyone=$("$wine" winepath -u 'C:\Program Files\kazamiban' 2>/dev/null | tr -d '\r')
check "/AllUsers installs into Program Files" test -f "$everyone/kazamiban.exe"
regq "$machine_key" /v QuietUninstallString > "$work/machine"
check "/AllUsers puts the uninstall entry into the machine's hive" grep -q 'Program Files.kazamiban.uninstall.exe" /S /AllUsers' "$work/machine"
"$wine" "$everyone/uninstall.exe" /S /AllUsers
check "the uninstaller for all users removed the program and its entry" within_a_minute bash -c "
    [ ! -e '$everyone/kazamiban.exe' ] && ! '$wine' reg query '$machine_key' >/dev/null 2>&1"
"$wineserver" -w 2>/dev/null || true

# Signing, with a certificate made for this run only.
openssl req -x509 -newkey rsa:2048 -nodes -subj "/CN=Kazamiban test" -days 1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
printf 'test-only\n' > "$work/pass"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout "file:$work/pass" \
    -out "$work/office.pfx"
cp "$out/src/app/kazamiban.exe" "$setup" "$work/"
KAZAMIBAN_SIGN_PKCS12="$work/office.pfx" KAZAMIBAN_SIGN_PASSWORD_FILE="$work/pass" \
    "$root/scripts/sign-windows.sh" "$work/kazamiban.exe" "$work/$(basename "$setup")"
for f in kazamiban.exe "$(basename "$setup")"; do
    check "$f is signed and its signature verifies" bash -c \
        "osslsigncode verify -CAfile '$work/cert.pem' -in '$work/$f' 2>&1 | grep -q 'Signature verification: ok'"
done
"$wine" "$work/kazamiban.exe" --help > "$work/said" || true
check "the signed board still runs" grep -q 使い方 "$work/said"

if [ "$failures" -gt 0 ]; then
    echo "installer-tests: $failures NG" >&2
    exit 1
fi
echo "installer-tests: all ok"
