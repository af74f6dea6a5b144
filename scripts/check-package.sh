#!/usr/bin/env bash
# Checks what the board puts on a desktop, on a build made before (build-test/ of scripts/test.sh
# unless another build folder is given): `cmake --install` into a scratch folder, the desktop entry
# (desktop-file-validate) and the AppStream metainfo (appstreamcli validate --no-net) as
# installed, then the Debian package CPack makes from the same install rules, which lintian must
# find without error. Exits non-zero on any fault.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-test}"
bash scripts/install-deps.sh desktop-file-utils appstream lintian dpkg-dev
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/usr" >/dev/null
desktop-file-validate "$stage/usr/share/applications/io.github.kazamiban.Kazamiban.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/io.github.kazamiban.Kazamiban.metainfo.xml"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/package/kazamiban_*.deb)"
lintian --fail-on error "$deb"
echo "check-package: $deb and its desktop files pass"
