/*
 * Checks what the assertions of a tests file answer about a configuration: which strategy a draw
 * gives, and what the next start does with a recorded layer. The fixture writes one fixed
 * configuration and a tests file with a single assertion to disk, runs the tests file and hands
 * back its one result. The tests send tables of assertions down that path and compare outcome and
 * wording.
 */
#include "configuration_tests.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_temporary_directory.h"

namespace lumenpyx::authoring {
namespace {

using Outcome = AssertionResult::Outcome;

// L answers 7 for r from 0 to 69 and 3 from 70 on; Z is drawn again at every start.
constexpr const char* configuration =
    R"([{"id": "L", "ver": 2, "consistent": 1, "strategies": [{"id": 7, "percentage": 70}, )"
    R"({"id": 3, "percentage": 30}]},)"
    R"( {"id": "Z", "ver": 1, "consistent": 0, "strategies": [{"id": 9, "percentage": 100}]}])";

class ConfigurationTestsTest : public ::testing::Test {
  protected:
    // The result of a tests file holding the one assertion.
    AssertionResult Check(const std::string& assertion) {
        // Both streams are temporaries that close at the end of their statement, so the files are
        // complete before the run reads them. Opening truncates, so a loop can call Check
        // repeatedly in the one directory.
        std::ofstream(directory.Path() / "c.json", std::ios::binary) << configuration;
        std::ofstream(directory.Path() / "c.tests.json", std::ios::binary)
            << "{\"configuration\": \"c.json\", \"assertions\": [" << assertion << "]}";
        const ConfigurationTestRun run =
            RunConfigurationTests((directory.Path() / "c.tests.json").u16string());
        // An ASSERT macro returns without a value and cannot stand in a function that returns a
        // result. So the run goes on after a failure here, and the empty case needs its own
        // answer: front() on an empty vector is undefined.
        EXPECT_EQ(run.problem, "");
        EXPECT_EQ(run.results.size(), 1u);
        return run.results.empty() ? AssertionResult{} : run.results.front();
    }

    testing::ScopedTemporaryDirectory directory;
};

TEST_F(ConfigurationTestsTest, EveryDrawOfARangeIsCheckedTheLastOneToo) {
    struct Case {
        const char* assertion;
        Outcome outcome;
        const char* instead;
    };
    // [0, 69] holds only draws that give 7; [0, 70] adds one wrong draw, its last, which a check
    // stopping short of the upper end would miss. [69, 69] and [70, 70] are ranges of one draw. A
    // layer the configuration lacks makes the assertion fail, not invalid.
    const Case cases[] = {
        {R"({"layer": "L", "draws": [0, 69], "strategy": 7})", Outcome::passed, ""},
        {R"({"layer": "L", "draws": [0, 70], "strategy": 7})", Outcome::failed,
         "r = 70 gives strategy 3"},
        {R"({"layer": "L", "draws": [70, 70], "strategy": 7})", Outcome::failed,
         "r = 70 gives strategy 3"},
        {R"({"layer": "L", "draws": [69, 69], "strategy": 7})", Outcome::passed, ""},
        {R"({"layer": "L", "draws": [70, 99], "strategy": 3})", Outcome::passed, ""},
        {R"({"layer": "L", "draw": 99, "strategy": 7})", Outcome::failed,
         "r = 99 gives strategy 3"},
        {R"({"layer": "M", "draw": 1, "strategy": 7})", Outcome::failed,
         "the configuration has no such layer"},
    };
    for (const Case& testCase : cases) {
        const AssertionResult result = Check(testCase.assertion);
        EXPECT_EQ(result.outcome, testCase.outcome) << testCase.assertion;
        EXPECT_EQ(result.instead, testCase.instead) << testCase.assertion;
    }
}

TEST_F(ConfigurationTestsTest, AReversedRangeIsRefusedWhereItStands) {
    const AssertionResult result = Check(R"({"layer": "L", "draws": [99, 70], "strategy": 0})");
    EXPECT_EQ(result.outcome, Outcome::invalid);
    EXPECT_EQ(result.Description(),
              "\"draws\" [99, 70] runs backwards: give [from, to] with from at most to");
    // Check writes 43 characters before the assertion, and the bracket is the assertion's 25th
    // character: 43 + 25 = 68. Rewording the text that Check writes moves this column.
    EXPECT_EQ(result.position.line, 1);
    EXPECT_EQ(result.position.column, 68);  // the range itself
}

// A machine drew the layer under the configuration's consistent; a recorded 0 redraws.
TEST_F(ConfigurationTestsTest, TheRecordTakesTheConfigurationsConsistentUnlessToldOtherwise) {
    struct Case {
        const char* assertion;
        Outcome outcome;
        const char* description;
    };
    // Z has consistent 0, so a record with the same ver 1 is redrawn until recordConsistent 1
    // overrides that. L is the mirror image, with ver 2 and consistent 1. The configuration has no
    // value for "gone", and its description shows consistent 1. A failed assertion's description
    // ends with what happens instead.
    const Case cases[] = {
        {R"({"layer": "Z", "recordVer": 1, "action": "redraw"})", Outcome::passed,
         "on a machine whose record has layer \"Z\" with ver 1 (consistent 0), the next start "
         "does redraw"},
        {R"({"layer": "Z", "recordVer": 1, "action": "keep"})", Outcome::failed,
         "on a machine whose record has layer \"Z\" with ver 1 (consistent 0), the next start "
         "does keep: it does redraw"},
        {R"({"layer": "Z", "recordVer": 1, "recordConsistent": 1, "action": "keep"})",
         Outcome::passed,
         "on a machine whose record has layer \"Z\" with ver 1 (consistent 1), the next start "
         "does keep"},
        {R"({"layer": "L", "recordVer": 2, "action": "keep"})", Outcome::passed,
         "on a machine whose record has layer \"L\" with ver 2 (consistent 1), the next start "
         "does keep"},
        {R"({"layer": "L", "recordVer": 2, "recordConsistent": 0, "action": "keep"})",
         Outcome::failed,
         "on a machine whose record has layer \"L\" with ver 2 (consistent 0), the next start "
         "does keep: it does redraw"},
        {R"({"layer": "gone", "recordVer": 1, "action": "drop"})", Outcome::passed,
         "on a machine whose record has layer \"gone\" with ver 1 (consistent 1), the next start "
         "does drop"},
    };
    for (const Case& testCase : cases) {
        const AssertionResult result = Check(testCase.assertion);
        EXPECT_EQ(result.outcome, testCase.outcome) << testCase.assertion;
        EXPECT_EQ(result.Description(), testCase.description) << testCase.assertion;
    }
}

}  // namespace
}  // namespace lumenpyx::authoring
