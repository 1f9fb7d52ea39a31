// The reports of pyx test for CI: one JSON document, or a JUnit XML document as CI systems read
// test results (testsuites, a testsuite per tests file, a testcase per assertion).
#pragma once

#include <string>
#include <vector>

#include "configuration_tests.h"
#include "json_output.h"

namespace lumenpyx::authoring {

struct ConfigurationTestFile {
    std::string name;  // the file as given on the command line
    ConfigurationTestRun run;
};

// {"command": "test", "files": [{"file", "problem", "assertions": [...], "passed", "failed",
// "invalid"}], "exitCode"}.
JsonValue ConfigurationTestsJson(const std::vector<ConfigurationTestFile>& files, int exitCode);

// A failed assertion is a <failure>; an invalid assertion, or a tests file that cannot be used, an
// <error>.
std::string ConfigurationTestsJunit(const std::vector<ConfigurationTestFile>& files);

// Text as XML character data or an attribute value: markup characters as entities, characters
// XML 1.0 cannot hold as U+FFFD.
std::string XmlEscaped(const std::string& utf8);

}  // namespace lumenpyx::authoring
