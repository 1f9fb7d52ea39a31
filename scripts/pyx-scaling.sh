#!/usr/bin/env bash
# Times pyx lint and pyx test at N and 4N of their inputs and prints the ratio, which stays near
# 4 while each grows linearly: a configuration of N layers with one finding each, one of N
# entries of the same layer id (N - 1 duplicate-layer-id findings), and a tests file of N
# assertions.
#
#   scripts/pyx-scaling.sh [N [PYX]]    # 20000 and build/native/tools/pyx/pyx
set -euo pipefail
cd "$(dirname "$0")/.."

n="${1:-20000}"
pyx="${2:-build/native/tools/pyx/pyx}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

python3 - "$scratch" "$n" <<'PYTHON'
import sys
folder, n = sys.argv[1], int(sys.argv[2])
with open(f"{folder}/conf.json", "w") as f:
    f.write('[{"id": "L", "ver": 1, "consistent": 1, "strategies": [{"id": 7, "percentage": 70}, '
            '{"id": 3, "percentage": 30}]}]\n')
for count in (n, 4 * n):
    with open(f"{folder}/layers-{count}.json", "w") as f:
        f.write("[\n" + ",\n".join(
            '{"id": "L%d", "ver": 1, "strategies": [{"id": 1, "percentage": 100}]}' % i
            for i in range(count)) + "\n]\n")
    with open(f"{folder}/duplicates-{count}.json", "w") as f:
        f.write("[\n" + ",\n".join(
            '{"id": "D", "ver": 1, "consistent": 1, "strategies": [{"id": %d, "percentage": 0}]}'
            % (i + 1) for i in range(count)) + "\n]\n")
    with open(f"{folder}/assertions-{count}.tests.json", "w") as f:
        f.write('{"configuration": "conf.json", "assertions": [\n' + ",\n".join(
            '{"layer": "L", "draw": %d, "strategy": 3}' % (i % 100) for i in range(count))
            + "\n]}\n")
PYTHON

python3 - "$scratch" "$n" "$pyx" <<'PYTHON'
import subprocess, sys, time
folder, n, pyx = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def seconds(*arguments):
    start = time.monotonic()
    subprocess.run([pyx, *arguments], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start

print(f"{'input':34} {'N=' + str(n):>10} {'4N':>10} {'ratio':>7}")
for command, shape, suffix in (("lint", "layers", ".json"), ("lint", "duplicates", ".json"),
                               ("test", "assertions", ".tests.json")):
    small = seconds(command, f"{folder}/{shape}-{n}{suffix}")
    large = seconds(command, f"{folder}/{shape}-{4 * n}{suffix}")
    print(f"{'pyx ' + command + ', ' + shape:34} {small:9.2f}s {large:9.2f}s {large / small:7.1f}")
PYTHON
