/*
 * Checks the two machine-readable reports of a configuration test run, JUnit XML and JSON, and the
 * XML escaping. Both report tests render the same data: one tests file with a passed, a failed and
 * an invalid assertion, and one that could not be used at all. Names and texts hold markup
 * characters, so a missing escape shows in the compared output.
 */
#include "configuration_test_report.h"

#include <string>

#include <gtest/gtest.h>

namespace lumenpyx::authoring {
namespace {

// The column is fixed at 2, which is why the expected output shows positions such as 3:2.
AssertionResult Result(std::int32_t line, AssertionResult::Outcome outcome, std::string asserted,
                       std::string instead = "") {
    AssertionResult result;
    result.position = {line, 2};
    result.outcome = outcome;
    result.asserted = std::move(asserted);
    result.instead = std::move(instead);
    return result;
}

// One file with a pass, a failure and an invalid assertion, whose texts need escaping, and one
// file that cannot be used.
std::vector<ConfigurationTestFile> Files() {
    using Outcome = AssertionResult::Outcome;
    ConfigurationTestFile tested{"a&b.tests.json", {}};
    tested.run.results = {
        Result(2, Outcome::passed, "layer \"<L>\" with draw r = 1 gives strategy 7"),
        Result(3, Outcome::failed, "layer \"<L>\" with draw r = 99 gives strategy 7",
               "r = 99 gives strategy 3"),
        Result(4, Outcome::invalid, "unknown key \"x'\" in an assertion"),
    };
    ConfigurationTestFile unusable{"u.tests.json", {}};
    // The problem concerns the whole file: results stays empty, so a report has to show the file
    // without an assertion to attach it to.
    unusable.run.problem = "the tests file does not parse (pyx lint shows where)";
    unusable.run.problemPosition = {1, 1};
    return {tested, unusable};
}

TEST(ConfigurationTestReportTest, JunitListsEveryAssertionWithCountsAndEscapedText) {
    // tests is 4: three assertions and one stand-alone case for the unusable file. errors is 2:
    // the invalid assertion and that file. The failed assertion counts under failures instead.
    EXPECT_EQ(ConfigurationTestsJunit(Files()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"pyx test\" tests=\"4\" failures=\"1\" errors=\"2\">\n"
              "  <testsuite name=\"a&amp;b.tests.json\" tests=\"3\" failures=\"1\" errors=\"1\" "
              "skipped=\"0\">\n"
              "    <testcase classname=\"a&amp;b.tests.json\" name=\"2:2: layer "
              "&quot;&lt;L&gt;&quot; with draw r = 1 gives strategy 7\"/>\n"
              "    <testcase classname=\"a&amp;b.tests.json\" name=\"3:2: layer "
              "&quot;&lt;L&gt;&quot; with draw r = 99 gives strategy 7\">\n"
              "      <failure message=\"r = 99 gives strategy 3\">a&amp;b.tests.json:3:2: layer "
              "&quot;&lt;L&gt;&quot; with draw r = 99 gives strategy 7: r = 99 gives strategy "
              "3</failure>\n"
              "    </testcase>\n"
              "    <testcase classname=\"a&amp;b.tests.json\" name=\"4:2: unknown "
              "key &quot;x&apos;&quot; in an assertion\">\n"
              "      <error message=\"unknown key &quot;x&apos;&quot; in an assertion\">"
              "a&amp;b.tests.json:4:2: unknown key &quot;x&apos;&quot; in an assertion</error>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "  <testsuite name=\"u.tests.json\" tests=\"1\" failures=\"0\" errors=\"1\" "
              "skipped=\"0\">\n"
              "    <testcase classname=\"u.tests.json\" name=\"1:1: the tests file\">\n"
              "      <error message=\"the tests file does not parse (pyx lint shows where)\">"
              "u.tests.json:1:1: the tests file does not parse (pyx lint shows where)</error>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "</testsuites>\n");
}

TEST(ConfigurationTestReportTest, JsonListsEveryAssertionWithItsResult) {
    const std::string json = ConfigurationTestsJson(Files(), 2).Text();
    EXPECT_NE(json.find("        {\n          \"line\": 3,\n          \"column\": 2,\n          "
                        "\"result\": \"failed\",\n          \"asserted\": \"layer \\\"<L>\\\" "
                        "with draw r = 99 gives strategy 7\",\n          \"instead\": \"r = 99 "
                        "gives strategy 3\"\n        },\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("      \"passed\": 1,\n      \"failed\": 1,\n      \"invalid\": 1\n"),
              std::string::npos)
        << json;
    // In JSON the unusable file has a problem object and zero counts, whereas the XML counts it as
    // one test with one error.
    EXPECT_NE(json.find("      \"file\": \"u.tests.json\",\n      \"problem\": {\n        "
                        "\"line\": 1,\n        \"column\": 1,\n        \"message\": \"the tests "
                        "file does not parse (pyx lint shows where)\"\n      },\n      "
                        "\"assertions\": [],\n      \"passed\": 0,\n      \"failed\": 0,\n      "
                        "\"invalid\": 0\n"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("  \"exitCode\": 2\n}\n"), std::string::npos) << json;
}

TEST(ConfigurationTestReportTest, XmlEscapedKeepsTextXmlCanHold) {
    // Tab, line feed and carriage return become character references because an XML parser would
    // otherwise turn them into spaces in an attribute. Characters XML 1.0 cannot hold, such as the
    // zero, 0x07, U+FFFE and U+FFFF, become U+FFFD. The length 9 is explicit because the zero
    // would end the string after "nul", and the expected literal is split because the "b" of
    // "bell" would be read as part of the hex escape.
    const std::pair<std::string, std::string> cases[] = {
        {"plain ü", "plain ü"},
        {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;"},
        {"tab\tline\nreturn\r", "tab&#9;line&#10;return&#13;"},
        {std::string("nul\0bell\x07", 9),
         "nul\xEF\xBF\xBD"
         "bell\xEF\xBF\xBD"},
        {"\xEF\xBF\xBF and \xEF\xBF\xBE", "\xEF\xBF\xBD and \xEF\xBF\xBD"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(XmlEscaped(text), escaped) << text;
    }
}

}  // namespace
}  // namespace lumenpyx::authoring
