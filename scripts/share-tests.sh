#!/usr/bin/env bash
# The many-desks robustness tests on a real SMB file share, as well as on the local disk: a
# private Samba server on 127.0.0.1 only and two smbnetfs mounts of its share (two sessions with
# the server, as two computers have; scripts/smb/start-share.sh). The tests' shared folder lies
# on the share and the desks take the two mounts in turn. Needs root (installs samba, smbnetfs and
# fuse3 on first use; mounts through FUSE). The share is stopped afterwards, whatever happened;
# exits non-zero when a test fails. Then desks on both mounts save while one mount's client is
# frozen again and again (scripts/smb/frozen-client.py).
#
#   scripts/share-tests.sh [build-dir]      # default build-test, as scripts/test.sh leaves it
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec sudo -E bash "$0" "$@"; fi
cd "$(dirname "$0")/.."
build=${1:-build-test}
export KZB_SMB_DIR=${KZB_SMB_DIR:-$(mktemp -d /tmp/kazamiban-smb.XXXXXX)}
# A port nobody listens on: another run of these tests (or another share) may be using one.
if [ -z "${KZB_SMB_PORT:-}" ]; then
    for _ in $(seq 50); do
        KZB_SMB_PORT=$(( 20000 + RANDOM % 20000 ))
        (echo >/dev/tcp/127.0.0.1/"$KZB_SMB_PORT") 2>/dev/null || break
    done
fi
export KZB_SMB_PORT
trap 'bash scripts/smb/stop-share.sh >/dev/null 2>&1 || true' EXIT
one=$(bash scripts/smb/start-share.sh "$KZB_SMB_DIR/mnt1")
two=$(bash scripts/smb/start-share.sh "$KZB_SMB_DIR/mnt2")
echo "== share tests: $one and $two"
started=$(date +%s)
# Over the share a test takes minutes: Qt Test's own limit of 5 minutes per test is raised.
KAZAMIBAN_SHARE_DIR=$one KAZAMIBAN_SHARE_DIR2=$two QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 QTEST_FUNCTION_TIMEOUT=1500000 \
    "$build/tests/robustness/tst_many_desks"
# The first mount's client frozen for 7 s, six times, while desks on both mounts save and send
# memos in loops and a reader of the server's files checks that nothing acknowledged goes back.
command -v python3 >/dev/null || bash scripts/install-deps.sh python3 >&2
python3 scripts/smb/frozen-client.py "$build/src/ctl/kazamiban-ctl" "$one" "$two" "$KZB_SMB_DIR/export" 6 7 3
echo "== share tests passed in $(( $(date +%s) - started )) s"
