#!/usr/bin/env python3
"""`pyx test --format junit` read as CI systems read JUnit XML.

Writes a configuration and a tests file whose assertions pass, fail and are invalid, with layer
ids that need escaping, plus a tests file that cannot be used; runs pyx on them and parses its
output with xml.etree: a <testsuites> root, one <testsuite> per file, one <testcase> per
assertion, <failure> and <error> where they belong, and counts that agree with the elements.

usage: junit_check.py PYX
"""
import pathlib
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

CONFIGURATION = """[{"id": "a<&>\\"'b", "ver": 1, "consistent": 1, "strategies": [
    {"id": 7, "percentage": 70}, {"id": 3, "percentage": 30}]}]"""

TESTS = """{"configuration": "c.json", "assertions": [
    {"layer": "a<&>\\"'b", "draws": [0, 69], "strategy": 7},
    {"layer": "a<&>\\"'b", "draws": [60, 70], "strategy": 7},
    {"layer": "a<&>\\"'b", "draws": [9, 1], "strategy": 7}]}"""


def check(pyx, directory):
    failures = []
    (directory / "c.json").write_text(CONFIGURATION, encoding="utf-8")
    tests = directory / "c.tests.json"
    tests.write_text(TESTS, encoding="utf-8")
    unusable = directory / "u.tests.json"
    unusable.write_text('{"configuration": "none.json", "assertions": []}', encoding="utf-8")
    run = subprocess.run([pyx, "test", "--format", "junit", str(tests), str(unusable)],
                         capture_output=True, check=False)
    if run.returncode != 2:
        failures.append(f"exit code {run.returncode}, not 2 (a tests file cannot be used)")
    try:
        root = ElementTree.fromstring(run.stdout)
    except ElementTree.ParseError as error:
        return failures + [f"not XML: {error}\n{run.stdout.decode(errors='replace')}"]
    if root.tag != "testsuites":
        failures.append(f"the root is <{root.tag}>, not <testsuites>")
    suites = root.findall("testsuite")
    if [suite.get("name") for suite in suites] != [str(tests), str(unusable)]:
        failures.append(f"suites {[suite.get('name') for suite in suites]}")
    for element in [root] + suites:
        cases = element.iter("testcase")
        counted = {"tests": 0, "failures": 0, "errors": 0}
        for case in cases:
            counted["tests"] += 1
            counted["failures"] += len(case.findall("failure"))
            counted["errors"] += len(case.findall("error"))
        for name, count in counted.items():
            if element.get(name) != str(count):
                failures.append(f"<{element.tag} {name}={element.get(name)!r}>: {count} counted")
    if not suites:
        return failures
    cases = suites[0].findall("testcase")
    outcomes = [[child.tag for child in case] for case in cases]
    if outcomes != [[], ["failure"], ["error"]]:
        failures.append(f"outcomes {outcomes}, not pass, failure, error")
    if len(cases) == 3:
        if not cases[0].get("name", "").startswith("2:5: layer \"a<&>\"'b\" with every draw"):
            failures.append(f"the first case's name reads {cases[0].get('name')!r}")
        failure = cases[1].find("failure")
        if failure is None or failure.get("message") != "r = 70 gives strategy 3":
            failures.append("the failure does not say what happens instead")
        elif not (failure.text or "").startswith(f"{tests}:3:5: "):
            failures.append(f"the failure's text reads {failure.text!r}")
        error = cases[2].find("error")
        if error is None or "runs backwards" not in error.get("message", ""):
            failures.append("the reversed range is not an error that says so")
    return failures


def main(pyx):
    with tempfile.TemporaryDirectory() as directory:
        failures = check(pyx, pathlib.Path(directory))
    for failure in failures:
        print(f"junit_check: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
