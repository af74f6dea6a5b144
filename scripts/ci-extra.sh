#!/usr/bin/env bash
# Extra checks for CI, after the ordinary build and test run:
#   (a) the whole test suite built with AddressSanitizer + UndefinedBehaviorSanitizer
#       (-DKAZAMIBAN_SANITIZE=ON, leak checking on) and run with ctest;
#   (b) each libFuzzer target for a short time (scripts/fuzz.sh, clang).
# Exits non-zero on any build failure, failed test, sanitizer report or fuzzer finding.
#
#   scripts/ci-extra.sh            # 30 s per fuzz target
#   KAZAMIBAN_FUZZ_SECONDS=300 scripts/ci-extra.sh
#
# Needs, besides the packages of scripts/install-deps.sh: clang libclang-rt-14-dev (Debian 12;
# the second holds libFuzzer and the sanitizer runtimes for clang). Takes about 10 minutes on
# two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz_seconds="${KAZAMIBAN_FUZZ_SECONDS:-30}"
jobs="$(nproc)"

echo "== ci-extra: the test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKAZAMIBAN_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
# Any report stops the test that made it (halt_on_error), so ctest counts it as failed. Leak
# checking stays on: Qt's own start-up allocations are not reported. intercept_strndup=0: the X
# keyboard library (libxkbcommon-x11, under the real-display test) calls strndup on reply strings
# that are not NUL-terminated, which the interceptor reads past; the call itself stays in bounds.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_strndup=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
(cd build-asan && ctest --output-on-failure -j"$jobs")

echo "== ci-extra: fuzzing, ${fuzz_seconds} s per target"
bash scripts/fuzz.sh "$fuzz_seconds" build-fuzz
echo "== ci-extra: all passed"
