#!/usr/bin/env bash
# Everything CI runs: set-up, both builds, every test natively (plain, sanitizers) and under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs="$(nproc)"
export CTEST_PARALLEL_LEVEL="$jobs"

run_preset() {
  local preset="$1"
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset"
}

run_preset native
run_preset windows
run_preset native-asan
run_preset native-tsan

echo "== fuzz smoke"
bash scripts/fuzz-smoke.sh 15
