#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs every one of them for a
# short, bounded time on a scratch copy of its seed corpus, so the repository is left as it was.
#
#   scripts/fuzz-smoke.sh [SECONDS_PER_TARGET] [BUILD_DIRECTORY]
#
# A finding stops the script with the fuzzer's failure; the input is kept in the scratch folder,
# whose path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
build="${2:-build/native-fuzz}"

shopt -s nullglob
names=()
for source in fuzz/*_fuzzer.cpp; do
  names+=("$(basename "$source" .cpp)")
done
if [ "${#names[@]}" -eq 0 ]; then
  echo "fuzz smoke: no fuzz targets" >&2
  exit 1
fi

# Only the fuzz targets: the rest of the tree is built and tested by the other presets.
cmake --preset native-fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${names[@]}"

scratch="$(mktemp -d)"
echo "fuzz smoke: scratch folder $scratch"

for name in "${names[@]}"; do
  program="$(cd "$build/fuzz" && pwd)/$name"
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -R "fuzz/corpus/$name/." "$corpus/"
  fi
  echo "== $name (${seconds}s)"
  (cd "$scratch" && "$program" -max_total_time="$seconds" -timeout=30 \
    -artifact_prefix="$scratch/$name-" -print_final_stats=1 "$corpus" \
    >"$scratch/$name.log" 2>&1) || {
    tail -n 60 "$scratch/$name.log" >&2
    echo "fuzz smoke: $name failed; input and log in $scratch" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$scratch/$name.log" || true
done

rm -rf "$scratch"
echo "fuzz smoke: every target ran clean"
