#!/usr/bin/env bash
# Two systems, one shared folder: kazamiban-ctl of the Linux build and of the Windows build (under
# Wine) work on one folder. A destination set on each shows on the other, a memo sent from each
# is listed on the other, and the same operations done by either leave the same bytes in
# person.dat and the memo files (the date and time a memo was sent aside).
# Usage: scripts/two-systems.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR  (WINEPREFIX as for the tests)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_ctl="$(cd "$1" && pwd)/src/ctl/kazamiban-ctl"
windows_ctl="$(cd "$2" && pwd)/src/ctl/kazamiban-ctl.exe"
# shellcheck source=demo-files.sh
. "$root/scripts/demo-files.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, then a command that succeeds when the check holds
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "NG: $what" >&2; failures=$((failures + 1)); fi
}
lin() { "$linux_ctl" "$@"; }
win() { "$root/scripts/wine-run.sh" "$windows_ctl" "$@"; }
# The folder as each system names it: the Windows desk by its drive-Z path with backslashes.
winpath() { printf 'Z:%s\\' "${1//\//\\}"; }

office() { # a fresh shared folder with the demo office in it
    mkdir -p "$work/$1"
    write_demo_shared "$work/$1"
}

# 1. Both ways on one folder.
office one
lin --folder "$work/one" set 山田 "会議室（Linux）"
check "a destination set on Linux shows on Windows" \
    grep -q $'^0\t山田\t会議室（Linux）$' <(win --folder "$(winpath "$work/one")" persons)
win --folder "$(winpath "$work/one")" set 鈴木 "外出（Windows）"
check "a destination set on Windows shows on Linux" \
    grep -q $'^1\t鈴木\t外出（Windows）$' <(lin --folder "$work/one" persons)
win --folder "$(winpath "$work/one")" memo send --to 佐藤 --from "Ａ社　小林様" --taker 鈴木 --kind 1 --message "Windows から"
check "a memo sent from Windows is listed on Linux" \
    grep -q $'Ａ社　小林様\tWindows から$' <(lin --folder "$work/one" memo list 佐藤)
lin --folder "$work/one" memo send --to 佐藤 --from "Ｂ社" --taker 山田 --kind 2 --message "Linux から"
check "a memo sent from Linux is listed on Windows" \
    grep -q $'Ｂ社\tLinux から$' <(win --folder "$(winpath "$work/one")" memo list 佐藤)
check "the memo file has the Japanese name on the share" test -f "$work/one/佐藤.mem"

# 2. The same operations by each system alone: the same bytes.
same_ops() { # runner, folder
    "$1" --folder "$2" set 山田 "会議室,１５時まで"
    "$1" --folder "$2" set 伊藤 "在席"
    "$1" --folder "$2" memo send --to 高橋 --from "Ｃ社　田中様" --taker 山田 --kind 1 --contact 1 --request 1 --message "至急、折り返しお願いします"
    "$1" --folder "$2" memo send --to 高橋 --from "Ｄ社" --taker 伊藤 --kind 2 --message "資料〜受領"
}
office by-linux
office by-windows
same_ops lin "$work/by-linux"
same_ops win "$(winpath "$work/by-windows")"
check "person.dat: the same bytes from either system" cmp "$work/by-linux/person.dat" "$work/by-windows/person.dat"
# Bytes of a memo file, one a line, with the date and time of each record (offsets 22 to 43) blanked.
memo_bytes() { od -An -v -tx1 "$1" | tr -s ' ' '\n' | sed '/^$/d' | awk '{ o = (NR - 1) % 300; print (o >= 22 && o < 44) ? "--" : $0 }'; }
check "高橋.mem: the same bytes from either system (besides when each memo was sent)" \
    cmp <(memo_bytes "$work/by-linux/高橋.mem") <(memo_bytes "$work/by-windows/高橋.mem")
check "高橋.mem: two whole records" test "$(stat -c %s "$work/by-windows/高橋.mem")" -eq 600

if [ "$failures" -ne 0 ]; then
    echo "two-systems: $failures failed" >&2
    exit 1
fi
echo "two-systems: every check passed"
