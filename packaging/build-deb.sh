#!/usr/bin/env bash
# Builds the Debian package of the board, kazamiban-ctl and kazamiban-web (with its service) for
# the machine it runs on: a Release
# build in build-deb/, then CPack makes build-deb/package/kazamiban_<version>_<arch>.deb from the
# install rules (`cmake --install` installs the same files). Checks the desktop entry, the
# AppStream metainfo and the package (lintian) when those tools are there.
# Install the package with `apt install ./build-deb/package/kazamiban_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DKAZAMIBAN_BUILD_TESTS=OFF
cmake --build build-deb -j"$(nproc)"
(cd build-deb && cpack -G DEB)
deb=$(ls build-deb/package/kazamiban_*.deb)
echo "package: $deb"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate packaging/desktop/io.github.kazamiban.Kazamiban.desktop
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net packaging/desktop/io.github.kazamiban.Kazamiban.metainfo.xml
fi
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
fi
