#!/usr/bin/env python3
"""The configuration schema against the component's view of the same files.

Checks that schema/pyxconfig.schema.json is a valid draft 2020-12 schema, that the bundled
example satisfies it, and that for every file in schema_fixtures/ the schema and `pyx lint`
agree: valid-*.json satisfy the schema and lint clean, invalid-*.json fail the schema and make
lint report a finding.

usage: schema_check.py SCHEMA PYX EXAMPLE FIXTURE_DIRECTORY
"""
import json
import pathlib
import subprocess
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("schema_check: the Python module jsonschema is missing "
             "(Debian package python3-jsonschema; scripts/setup.sh installs it)")


def schema_errors(validator, path):
    """The schema's complaints about the file; a text that is not JSON is one."""
    try:
        document = json.loads(path.read_text(encoding="utf-8-sig"))
    except ValueError as error:
        return [f"not JSON: {error}"]
    return [error.message for error in validator.iter_errors(document)]


def main(schema_path, pyx, example, fixture_directory):
    schema = json.loads(pathlib.Path(schema_path).read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = []

    errors = schema_errors(validator, pathlib.Path(example))
    if errors:
        failures.append(f"{example}: the bundled example fails the schema: {errors}")

    fixtures = sorted(pathlib.Path(fixture_directory).glob("*.json"))
    if not fixtures:
        failures.append(f"{fixture_directory}: no fixtures")
    for fixture in fixtures:
        expected_valid = fixture.name.startswith("valid-")
        errors = schema_errors(validator, fixture)
        lint = subprocess.run([pyx, "lint", str(fixture)], capture_output=True, text=True)
        if expected_valid and errors:
            failures.append(f"{fixture.name}: the schema refuses it: {errors}")
        if not expected_valid and not errors:
            failures.append(f"{fixture.name}: the schema accepts it")
        if expected_valid and lint.returncode != 0:
            failures.append(f"{fixture.name}: pyx lint finds: {lint.stdout.strip()}")
        if not expected_valid and lint.returncode == 0:
            failures.append(f"{fixture.name}: pyx lint finds nothing")

    for failure in failures:
        print(failure)
    print(f"schema_check: {len(fixtures)} fixtures, {len(failures)} disagreement(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
