#!/usr/bin/env python3
"""A host's start timed as a whole process beside the floors it cannot go under.

For each native build folder given and each layer count, the reliability host (loads the built
liblumenpyx.so, runs Initialize, ends) is installed twice: with the do-nothing reporter of bench/
under operation/cas/, and without a reporter. Each data folder holds a configuration of LAYERS
layers of two strategies and a record that already holds them all (the everyday start). Then,
in rounds, every build's pairs run in turn so that they meet the same load:

  with / floor     the host with the do-nothing reporter beside `search_limit APP 0`, which reads
                   both data files whole and writes the record's bytes back, and nothing else
  without / limit  the host without a reporter beside `search_limit APP REPORTS`, the floor plus
                   the three failing loads that the reporter search makes for every report
  without / limit with registry
                   the same beside `search_limit APP REPORTS --registry`, which also makes the
                   search's failing read of the registry value for every report
  peak             the host's peak resident memory (with the reporter) above that of a start on
                   an empty data folder, per byte of the record

Ratios are taken pair by pair (wall-clock and CPU time), and the median of the pairs is printed
with the lowest and highest; then each command's wall-clock milliseconds the same way. Usage:

  python3 scripts/start-figures.py [--layers 1000,10000] [--rounds 21] BUILD_DIR...

The registry file and application-data folder are the run's own (LUMENPYX_REGISTRY and
XDG_CONFIG_HOME point into its scratch folder), never the user's.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def configuration(layers):
    items = (
        '{"id":"layer-%d","ver":1,"consistent":1,"strategies":'
        '[{"id":%d,"percentage":50},{"id":%d,"percentage":50}]}' % (index, 2 * index + 1, 2 * index + 2)
        for index in range(layers)
    )
    return "[" + ",".join(items) + "]"


def run(command):
    """Runs a command to its end; answers its wall-clock and CPU seconds."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    exitCode = os.waitstatus_to_exitcode(status)
    if exitCode != 0:
        sys.exit("start-figures: %s ended with %d" % (" ".join(command), exitCode))
    return wall, usage.ru_utime + usage.ru_stime


def peak(command, scratch):
    """A command's peak resident memory in KiB. The kernel counts a child's memory before its
    exec as its own, so the command is started by /usr/bin/time, a process far smaller than this
    one, rather than by a fork of this one."""
    report = os.path.join(scratch, "peak")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command,
                   stdout=subprocess.DEVNULL, check=True)
    with open(report) as file:
        return int(file.read().split()[-1])


class Installation:
    """One build's host, installed with and without the reporter, on data of LAYERS layers."""

    def __init__(self, build, folder, layers):
        self.build = build
        self.layers = layers
        text = configuration(layers)
        self.folders = {}
        for reporter in ("with", "without"):
            root = os.path.join(folder, reporter)
            host = os.path.join(root, "host")
            data = os.path.join(root, "app", "data")
            os.makedirs(data)
            os.makedirs(host)
            for built in ("tests/reliability_host", "bench/search_limit"):
                shutil.copy2(os.path.join(build, built), host)
            library = os.path.join(build, "src", "entry")
            for name in os.listdir(library):
                if name.startswith("liblumenpyx.so"):
                    shutil.copy2(os.path.join(library, name), host, follow_symlinks=False)
            if reporter == "with":
                cas = os.path.join(host, "operation", "cas")
                os.makedirs(cas)
                shutil.copy2(os.path.join(build, "bench", "do_nothing_reporter", "rquill.dll"), cas)
            with open(os.path.join(data, "pyxconfig.json"), "w") as file:
                file.write(text)
            self.folders[reporter] = root
            run(self.host(reporter))
        self.empty = os.path.join(folder, "empty")
        os.makedirs(os.path.join(self.empty, "data"))
        self.recordBytes = os.path.getsize(
            os.path.join(self.folders["with"], "app", "data", "pyxrecord.json"))

    def host(self, reporter, app=None):
        root = self.folders[reporter]
        return [os.path.join(root, "host", "reliability_host"), app or os.path.join(root, "app"), "-"]

    def limit(self, reports, *options):
        root = self.folders["without"]
        return [os.path.join(root, "host", "search_limit"), os.path.join(root, "app"), str(reports),
                *options]


def spread(values):
    return "%.3f (%.3f to %.3f)" % (statistics.median(values), min(values), max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--layers", default="1000,10000")
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("builds", nargs="+")
    arguments = parser.parse_args()
    scratch = tempfile.mkdtemp()
    os.environ["LUMENPYX_REGISTRY"] = os.path.join(scratch, "registry.reg")
    os.environ["XDG_CONFIG_HOME"] = os.path.join(scratch, "config")
    try:
        for layers in (int(count) for count in arguments.layers.split(",")):
            installed = [
                Installation(os.path.abspath(build), os.path.join(scratch, "%d-%d" % (index, layers)), layers)
                for index, build in enumerate(arguments.builds)
            ]
            names = ("with/floor wall", "with/floor cpu", "without/limit wall", "without/limit cpu",
                     "without/limit with registry wall", "without/limit with registry cpu", "peak",
                     "with ms", "floor ms", "without ms", "limit ms", "limit with registry ms")
            figures = [{name: [] for name in names} for _ in installed]
            for _ in range(arguments.rounds):
                for installation, figure in zip(installed, figures):
                    host = run(installation.host("with"))
                    floor = run(installation.limit(0))
                    figure["with/floor wall"].append(host[0] / floor[0])
                    figure["with/floor cpu"].append(host[1] / floor[1])
                    alone = run(installation.host("without"))
                    limit = run(installation.limit(2 * layers))
                    figure["without/limit wall"].append(alone[0] / limit[0])
                    figure["without/limit cpu"].append(alone[1] / limit[1])
                    registry = run(installation.limit(2 * layers, "--registry"))
                    figure["without/limit with registry wall"].append(alone[0] / registry[0])
                    figure["without/limit with registry cpu"].append(alone[1] / registry[1])
                    for name, times in (("with", host), ("floor", floor), ("without", alone),
                                        ("limit", limit), ("limit with registry", registry)):
                        figure[name + " ms"].append(times[0] * 1000)
                    above = peak(installation.host("with"), scratch) - peak(
                        installation.host("with", installation.empty), scratch)
                    figure["peak"].append(above * 1024 / installation.recordBytes)
            for build, figure in zip(arguments.builds, figures):
                for name, values in figure.items():
                    print("%s %d layers %s %s" % (build, layers, name, spread(values)))
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
