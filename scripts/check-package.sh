#!/usr/bin/env bash
# Checks what the board puts on a desktop, on a build made before (build-test/ of scripts/test.sh
# unless another build folder is given): `cmake --install` into a scratch folder, the desktop entry
# (desktop-file-validate) and the AppStream metainfo (appstreamcli validate --no-net) as
# installed, kazamiban-web's systemd unit (systemd-analyze verify) and settings, then the Debian
# package CPack makes from the same install rules, which lintian must find without error and
# which must hold the service's files. Exits non-zero on any fault.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-test}"
bash scripts/install-deps.sh desktop-file-utils appstream lintian dpkg-dev
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
# The service's unit and settings have absolute destinations (/lib/systemd, /etc): DESTDIR keeps
# them in the scratch folder too.
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
desktop-file-validate "$stage/usr/share/applications/io.github.kazamiban.Kazamiban.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/io.github.kazamiban.Kazamiban.metainfo.xml"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/package/kazamiban_*.deb)"
lintian --fail-on error "$deb"
if [ -x "$stage/usr/bin/kazamiban-web" ]; then
  unit="$stage/lib/systemd/system/kazamiban-web.service"
  test -f "$stage/etc/kazamiban/web.conf"
  if command -v systemd-analyze >/dev/null; then
    # The unit names /usr/bin/kazamiban-web: verify it against the staged program.
    sed "s|/usr/bin/kazamiban-web|$stage/usr/bin/kazamiban-web|; s|^EnvironmentFile=.*|EnvironmentFile=$stage/etc/kazamiban/web.conf|" \
      "$unit" >"$stage/kazamiban-web.service"
    systemd-analyze verify "$stage/kazamiban-web.service"
  fi
  # Installed, the service is not enabled: no [Install] link is shipped, only the unit.
  contents="$(dpkg-deb --contents "$deb")"
  for f in ./usr/bin/kazamiban-web ./lib/systemd/system/kazamiban-web.service ./etc/kazamiban/web.conf; do
    grep -q " $f\$" <<<"$contents" || { echo "check-package: $f is not in the package" >&2; exit 1; }
  done
  ! grep -q "multi-user.target.wants" <<<"$contents"
  dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q "conffiles"
fi
echo "check-package: $deb and its desktop files pass"
