#!/usr/bin/env bash
# Builds a Debian package of the board and kazamiban-ctl for the machine it runs on:
# a Release build in build-deb/, then build-deb/kazamiban_<version>_<arch>.deb holding
# /usr/bin/kazamiban and /usr/bin/kazamiban-ctl. Install it with `apt install ./build-deb/*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DKAZAMIBAN_BUILD_TESTS=OFF
cmake --build build-deb -j"$(nproc)" --target kazamiban kazamiban-ctl

version="$(sed -n 's/^project(kazamiban VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
arch="$(dpkg --print-architecture)"
stage="build-deb/stage"
rm -rf "$stage"
install -D -m 0755 -s build-deb/src/app/kazamiban "$stage/usr/bin/kazamiban"
install -D -m 0755 -s build-deb/src/ctl/kazamiban-ctl "$stage/usr/bin/kazamiban-ctl"
install -D -m 0644 README.md "$stage/usr/share/doc/kazamiban/README.md"
mkdir -p "$stage/DEBIAN"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: kazamiban
Version: $version
Architecture: $arch
Maintainer: Kazamiban maintainers <kazamiban@localhost>
Depends: libc6, libstdc++6, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), qt6-qpa-plugins, fonts-ipafont-gothic, fonts-ipafont-mincho
Section: misc
Priority: optional
Description: whereabouts and message board for small offices
 Every member runs a board showing where each colleague is and takes message
 memos for those who are out; the desks share one folder on a file server.
 kazamiban-ctl sets destinations and sends memos from scripts.
CONTROL
dpkg-deb --root-owner-group --build "$stage" "build-deb/kazamiban_${version}_${arch}.deb"
