#!/usr/bin/env bash
# Installs what is needed, builds everything from scratch in build-test/ and runs every test.
# Exits non-zero when the build or any test fails; ctest prints the output of failed tests. A
# compiler warning fails the build (KAZAMIBAN_WERROR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
rm -rf build-test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DKAZAMIBAN_WERROR=ON
cmake --build build-test -j"$(nproc)"
cd build-test
ctest --output-on-failure -j"$(nproc)"
