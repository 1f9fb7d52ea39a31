#!/usr/bin/env bash
# Processes started together on one data directory: the time from the first start until all
# have ended, for native builds' reliability host (the built library, Initialize, end). Each
# round starts every host at once on a record that already holds every configured layer (the
# everyday start); the figure is the median of the rounds, in milliseconds. Several builds (a
# change and the commit before it) take their rounds in turn, so that they meet the same load.
# Usage: [LAYERS=1000] [ROUNDS=15] [PROCESSES="1 4 16 64"] bash scripts/lock-burst.sh BUILD_DIR...
# Prints one line per build, reporter setting and process count:
#   BUILD_DIR with|without|apart|turns PROCESSES median min max
# "with": the do-nothing reporter of bench/ installed; "without": none (every report then runs
# the whole search again); "apart": as "with", but each process on a data directory of its own,
# so that none waits for another (the floor: the processes' own start and cycle side by side);
# "turns": bench/search_limit --lock in place of the host, which reads both files and writes
# the record back under the record's lock as the cycle does, and nothing else (the floor of
# processes that take turns).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: lock-burst.sh BUILD_DIR..." >&2; exit 2; }
builds=("$@")
layers="${LAYERS:-1000}"
rounds="${ROUNDS:-15}"
read -r -a counts <<<"${PROCESSES:-1 4 16 64}"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The registry file and application-data folder of the run, never the user's own.
export LUMENPYX_REGISTRY="$scratch/registry.reg" XDG_CONFIG_HOME="$scratch/config"

configuration() {
  local index
  printf '['
  for ((index = 0; index < layers; ++index)); do
    [ "$index" -eq 0 ] || printf ','
    printf '{"id":"layer-%d","ver":1,"consistent":1,"strategies":[' "$index"
    printf '{"id":%d,"percentage":50},{"id":%d,"percentage":50}]}' \
      $((2 * index + 1)) $((2 * index + 2))
  done
  printf ']'
}

# A host folder of a build with or without the reporter, and a data directory whose record
# holds every layer after one run.
install() {
  local build="$1" folder="$2" reporter="$3"
  mkdir -p "$folder/host" "$folder/app/data"
  cp "$build/tests/reliability_host" "$build/src/entry/liblumenpyx.so" "$build/bench/search_limit" \
    "$folder/host/"
  if [ "$reporter" = with ] || [ "$reporter" = apart ]; then
    mkdir -p "$folder/host/operation/cas"
    cp "$build/bench/do_nothing_reporter/rquill.dll" "$folder/host/operation/cas/"
  fi
  configuration >"$folder/app/data/pyxconfig.json"
  "$folder/host/reliability_host" "$folder/app" - >/dev/null
}

milliseconds() {
  local nanoseconds
  nanoseconds=$(date +%s%N)
  echo $((nanoseconds / 1000000))
}

# One round: the processes started at once, and the time until the last has ended.
burst() {
  local folder="$1" reporter="$2" processes="$3" index start apps=()
  for ((index = 0; index < processes; ++index)); do
    if [ "$reporter" = apart ]; then
      [ -d "$folder/app-$index" ] || cp -r "$folder/app" "$folder/app-$index"
      apps+=("$folder/app-$index")
    else
      apps+=("$folder/app")
    fi
  done
  start=$(milliseconds)
  for ((index = 0; index < processes; ++index)); do
    if [ "$reporter" = turns ]; then
      "$folder/host/search_limit" "${apps[index]}" 0 --lock &
    else
      "$folder/host/reliability_host" "${apps[index]}" - &
    fi
  done
  wait
  echo $(($(milliseconds) - start))
}

for ((build = 0; build < ${#builds[@]}; ++build)); do
  for reporter in with without apart turns; do
    install "$(cd "${builds[build]}" && pwd)" "$scratch/$build-$reporter" "$reporter"
  done
done
for processes in "${counts[@]}"; do
  for reporter in with without apart turns; do
    for ((round = 0; round < rounds; ++round)); do
      for ((build = 0; build < ${#builds[@]}; ++build)); do
        echo "$build $(burst "$scratch/$build-$reporter" "$reporter" "$processes")" >>"$scratch/times-$reporter-$processes"
      done
    done
    for ((build = 0; build < ${#builds[@]}; ++build)); do
      awk -v build="$build" '$1 == build { print $2 }' "$scratch/times-$reporter-$processes" |
        sort -n | awk -v label="${builds[build]} $reporter $processes" '
          { time[NR] = $1 }
          END { printf "%s %d %d %d\n", label, time[int((NR + 1) / 2)], time[1], time[NR] }'
    done
  done
done
