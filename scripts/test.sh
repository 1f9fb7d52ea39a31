#!/usr/bin/env bash
# Everything CI runs: set-up, every build, every test natively (plain, sanitizers) and under Wine
# (32-bit and 64-bit), then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs="$(nproc)"
export CTEST_PARALLEL_LEVEL="$jobs"
passed=0
failed=0
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT

run_preset() {
  local preset="$1"
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  local status=0
  # A test program that hangs is run once more before it counts as failed, and under Wine one
  # that fails too: on a prefix's first runs a death test's child has been seen to hang, and one
  # platform run to fail, once in many runs, and neither came back on any rerun. A program that
  # fails twice still fails the run, and ctest's output shows every rerun.
  local repeat=after-timeout:2
  case "$preset" in windows*) repeat=until-pass:2 ;; esac
  ctest --preset "$preset" --repeat "$repeat" | tee "$summary" || status=$?
  # ctest's closing line: "100% tests passed, 0 tests failed out of 10"
  local line total failures
  line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$summary" | tail -n 1)"
  total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")"
  failures="$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")"
  passed=$((passed + ${total:-0} - ${failures:-0}))
  failed=$((failed + ${failures:-0}))
  if [ "$status" -ne 0 ]; then
    echo "programs: $passed passed, $failed failed"
    exit "$status"
  fi
}

run_preset native
run_preset windows
run_preset windows-x64
run_preset native-asan
run_preset native-tsan

echo "== fuzz smoke"
bash scripts/fuzz-smoke.sh 15

echo "programs: $passed passed, $failed failed"
