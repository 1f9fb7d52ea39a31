#!/usr/bin/env bash
# The demo: builds the native build and runs the host tool twice on a fresh copy of examples/,
# first to draw every layer, then to show that the draws are kept from one process to the next.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build="${LUMENPYX_DEMO_BUILD_DIR:-build/native}"
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" --target pyx

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -R examples/. "$work/"
# A registry of the demo's own (the POSIX build keeps it in a .reg file), so that no override
# of the configuration directory from elsewhere is picked up and nothing is left behind.
export LUMENPYX_REGISTRY="$work/registry.reg"

pyx="$build/tools/pyx/pyx"
echo
echo "== First run on $work: no record yet, so every layer is drawn"
"$pyx" run --data-dir "$work"
echo
echo "== Second run on the same data directory"
"$pyx" run --data-dir "$work"
echo
echo "The second run kept every layer's strategy from the record written by the first, except"
echo "search-suggestions-ranking: it has consistent 0, so it is drawn again in every process."
