#!/usr/bin/env bash
# The long kill run: the record crash test with many kill points, natively and under Wine, each
# printing where its kills landed (the test command runs the same test with 120 and 12).
# Usage: bash scripts/kill-test.sh [NATIVE_KILL_POINTS [WINE_KILL_POINTS]]   (1000 and 100)
set -euo pipefail
cd "$(dirname "$0")/.."
native_points="${1:-1000}"
wine_points="${2:-100}"
# The registry file and application-data folder of the run, never the user's own.
test_home="$(mktemp -d)"
trap 'rm -rf "$test_home"' EXIT

for preset in native windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" --target reliability_tests >/dev/null
done

echo "== native: $native_points kill points"
LUMENPYX_KILL_POINTS="$native_points" LUMENPYX_REGISTRY="$test_home/registry.reg" \
  XDG_CONFIG_HOME="$test_home/config" \
  build/native/tests/reliability_tests --gtest_filter='RecordCrashTest.*' --gtest_brief=1

echo "== windows, under Wine: $wine_points kill points"
LUMENPYX_KILL_POINTS="$wine_points" \
  cmake/wine-run.sh "$PWD/build/windows/wineprefix" build/windows/tests/reliability_tests.exe \
  --gtest_filter='RecordCrashTest.*' --gtest_brief=1
