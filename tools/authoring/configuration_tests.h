// pyx test: assertions an author writes about a configuration (FILE.tests.json), checked
// against the component's reader, merge and draw.
//
//   {"configuration": "pyxconfig.json",        the file under test, relative to this one
//    "assertions": [
//      {"layer": "L", "draw": 37, "strategy": 11},          draw r = 37 gives strategy 11
//      {"layer": "L", "draws": [90, 99], "strategy": 0},    every r from 90 to 99 gives none
//      {"layer": "L", "recordVer": 2, "action": "keep"},    a machine whose record holds L
//                                                           with ver 2 keeps it (or "redraw",
//                                                           "drop"); "recordConsistent"
//                                                           records it with that consistent
//                                                           (default: the configuration's)
//    ]}
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text_scanner.h"

namespace lumenpyx::authoring {

struct AssertionResult {
    enum class Outcome { passed, failed, invalid };

    TextPosition position;  // of the assertion in the tests file
    Outcome outcome = Outcome::invalid;
    // What was asserted; for an invalid assertion, what is wrong with it.
    std::string asserted;
    std::string instead;  // when it failed: what happens instead

    bool Passed() const { return outcome == Outcome::passed; }
    // The assertion, and when it failed what happens instead, as one line's text.
    std::string Description() const;
};

struct ConfigurationTestRun {
    // Why the tests file or its configuration cannot be used; the assertions are then not run.
    std::string problem;
    TextPosition problemPosition;
    std::vector<AssertionResult> results;
};

// REQUIRES: no other thread uses the platform.
ConfigurationTestRun RunConfigurationTests(const std::u16string& testsPath);

}  // namespace lumenpyx::authoring
