#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each for a given time on the seeds in fuzz/corpus/<target>/, plus what it finds on the way.
#
#   scripts/fuzz.sh [seconds per target, default 60] [build folder, default build-fuzz]
#
# Prints one line per target (executions, corpus size) and exits non-zero when any target
# crashes, leaks, trips a sanitizer or fails to build. Inputs that fail are kept as
# <build folder>/fuzz-artifacts/<target>-crash-* for reproducing: run the target on that file.
# Needs clang and libFuzzer (Debian 12: clang libclang-rt-14-dev).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${2:-build-fuzz}"
targets=(fuzz_line_reader fuzz_text_files fuzz_memo_record fuzz_cp932 fuzz_web_requests)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ がありません (apt-get install clang libclang-rt-14-dev)" >&2
  exit 2
fi
mkdir -p "$build"
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAZAMIBAN_BUILD_FUZZ=ON -DKAZAMIBAN_BUILD_TESTS=OFF >"$build/fuzz-configure.log" 2>&1 \
  || { cat "$build/fuzz-configure.log" >&2; echo "fuzz: cmake failed" >&2; exit 2; }
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >"$build/fuzz-build.log" 2>&1 \
  || { tail -40 "$build/fuzz-build.log" >&2; echo "fuzz: build failed" >&2; exit 2; }

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
failed=0
for t in "${targets[@]}"; do
  work="$build/fuzz-corpus/$t"
  mkdir -p "$work"
  log="$build/$t.log"
  # Leaks of the process's static Qt objects are not the board's: leak checking stays on
  # for what the targets allocate per input, which libFuzzer reports as a crash.
  ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/$t-" "$work" "fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  units=$(ls "$work" | wc -l)
  if [ "$rc" -ne 0 ]; then
    failed=1
    echo "$t: FAILED (exit $rc) after ${execs:-?} executions; see $log"
    grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" | head -10
  else
    echo "$t: ok, ${execs:-?} executions in ${seconds} s, corpus $units inputs"
  fi
done
exit "$failed"
