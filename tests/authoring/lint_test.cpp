/*
 * Checks the findings that lint reports for a configuration text, the line each is printed as, the
 * exit code they lead to and the names by which they can be allowed. Most of it is one table: each
 * row is a text that goes through LintBytes, and every finding through FindingLine, to be compared
 * with the lines the row expects. The tests after the table cover what it cannot: reading from
 * disk, colours and allowances.
 */
#include "lint.h"

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exit_codes.h"
#include "support/scoped_temporary_directory.h"

namespace lumenpyx::authoring {
namespace {

// One expected line: its start (position and severity) and a phrase the message holds.
struct ExpectedLine {
    // Compared with the very beginning of the line. A row may stop early: "c.json:1:" fixes the
    // line number and leaves the column open, which spares counting through a long text.
    std::string start;
    // May stand anywhere in the line, so it can also cover the severity or the bracketed name at
    // the end, such as "[missing-ver:a]".
    std::string phrase;
};

// One row of the table: a text, and everything lint has to say about it.
struct LintCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores, as GoogleTest demands.
    const char* name;
    std::string text;
    // The complete list, in the order LintBytes returns the findings; the rows give them by
    // position in the text. An additional finding fails the row just as a missing one does, so a
    // text that is meant to show one problem must be free of others.
    std::vector<ExpectedLine> lines;
    // In the table this is 0 where no line is expected and 1 otherwise, also where the findings
    // are warnings only.
    int exitCode;
};

// GoogleTest prints a test's parameter through this operator; without it a failure would show the
// raw bytes of the row. It has to stay in the namespace of LintCase to be found.
std::ostream& operator<<(std::ostream& stream, const LintCase& lintCase) {
    return stream << lintCase.name;
}

// Two strategies of 50 each, as a layer's "strategies" text.
constexpr const char* halves = R"([{"id": 1, "percentage": 50}, {"id": 2, "percentage": 50}])";

// Both arguments go into the text as they are: the id may hold JSON escapes, and the strategies
// may be something other than an array. The fixed wording carries the columns of the table. With a
// one-letter id and "[" before it, the key "strategies" starts at column 41, its value at 55, the
// first strategy at 56 and that strategy's id value at 63. At the start of a line the key is at
// 40.
std::string Layer(const std::string& id, const std::string& strategies) {
    return R"({"id": ")" + id + R"(", "ver": 1, "consistent": 1, "strategies": )" + strategies +
           "}";
}

// Some numbers, worked out. Percentages 60, 60 and 10 give slices from 0, 60 and 120: the second
// keeps only 60 to 99, so 40%, and the third lies wholly beyond 99. With 50, -30 and 50 the third
// slice starts at 20 and overlaps the first for 20 to 49, which is 30%. An integer beyond 32 bits
// wraps: 3000000000 - 4294967296 = -1294967296. Of 300 open brackets, the one at column 257 is the
// first past 256 levels.
const LintCase lintCases[] = {
    {"Clean", "[" + Layer("a", halves) + "]", {}, 0},
    {"CleanOverLines",
     "[\r\n  " + Layer("a", halves) + ",\r\n  " + Layer("b", halves) + "\r\n]",
     {},
     0},
    // A parse error is named at the character that caused it, in words; the parser's code is a
    // detail in the brackets.
    {"TrailingComma",
     "[1,]",
     {{"c.json:1:3: error: ",
       "a trailing comma: no value follows ',': the text does not parse and the component "
       "ignores the whole file [parse-error; parser code 9]"}},
     1},
    {"TrailingCommaBeforeALineEnd",
     "[" + Layer("a", halves) + ",\n]",
     {{"c.json:1:", "a trailing comma: no value follows ','"}},
     1},
    {"TrailingCommaInAnObject",
     R"([{"id": "a",}])",
     {{"c.json:1:12: error: ", "a trailing comma: a quoted key must follow ','"}},
     1},
    {"Fraction",
     "[\n" + Layer("a", R"([{"id": 1, "percentage": 50.5}])") + "]",
     {{"c.json:2:81: error: ", "a fraction or an exponent: numbers are whole numbers only"}},
     1},
    {"Comment", "[ // layers\n]", {{"c.json:1:3: error: ", "a comment: JSON has none"}}, 1},
    {"EmptyText", "", {{"c.json:1:1: error: ", "the file holds no JSON value"}}, 1},
    {"NestingOverTheLimit",
     std::string(300, '[') + std::string(300, ']'),
     {{"c.json:1:257: error: ", "nested deeper than 256 levels"},
      {"c.json:1:257: error: ", "the text does not parse"}},
     1},
    {"RootObject",
     R"({"a": )" + Layer("a", halves) + "}",
     {{"c.json:1:1: error: ", "the root is an object, not an array"}},
     1},
    {"RootNumberWithTextAfterIt",
     "1.5",
     {{"c.json:1:1: error: ", "the root is an integer, not an array"},
      {"c.json:1:2: warning: ", "text after the root value is never read"}},
     1},
    {"EmptyRoot", " [ ] ", {{"c.json:1:2: error: ", "the root array is empty"}}, 1},
    {"TextAfterTheRoot",
     "[" + Layer("a", halves) + "] trailing",
     {{"c.json:1:", "warning: text after the root value is never read"}},
     1},
    {"StrategiesMissing",
     R"([{"id": "a", "ver": 1}, )" + Layer("b", halves) + "]",
     {{"c.json:1:2: error: ",
       "layer \"a\" is dropped, also from every machine's record: it "
       "has no \"strategies\""}},
     1},
    {"StrategiesEmpty",
     "[" + Layer("a", "[]") + "]",
     {{"c.json:1:1: error: ", "no layer is valid"},
      {"c.json:1:41: error: ", "layer \"a\" is not read: \"strategies\" is empty"}},
     1},
    {"StrategiesNotAnArray",
     "[" + Layer("a", R"("x")") + "," + Layer("b", halves) + "]",
     {{"c.json:1:41: error: ", "\"strategies\" is \"x\", not an array"}},
     1},
    {"StrategiesEmptyObject",
     "[" + Layer("a", "{}") + "," + Layer("b", halves) + "]",
     {{"c.json:1:41: error: ", "\"strategies\" is an empty object"}},
     1},
    {"StrategiesObject",
     "[" + Layer("a", R"({"id": 1, "percentage": 100})") + "]",
     {{"c.json:1:41: error: ",
       "\"strategies\" is an object, not an array: it reads as one "
       "strategy with id 0"}},
     1},
    {"LayerThatIsANumber",
     "[7, " + Layer("b", halves) + "]",
     {{"c.json:1:2: error: ", "a layer that is an integer, not an object, is dropped"}},
     1},
    {"DuplicateIds",
     "[" + Layer("a", R"([{"id": 1, "percentage": 50}])") + ",\n" +
         Layer("a", R"([{"id": 2, "percentage": 50}])") + "]",
     {{"c.json:2:1: warning: ", "duplicate id: layer \"a\" is also given at 1:2"}},
     1},
    {"DuplicateIdErasedByALaterInvalidOne",
     "[" + Layer("a", halves) + ",\n" + Layer("a", "[]") + "]",
     {{"c.json:1:1: error: ", "no layer is valid"},
      {"c.json:1:2: error: ",
       "layer \"a\" given here is erased by the invalid layer with the "
       "same id at 2:1"},
      {"c.json:2:40: error: ", "layer \"a\" is not read: \"strategies\" is empty"}},
     1},
    {"DuplicateIdGivenAgainAfterAnInvalidOne",
     "[" + Layer("a", halves) + ",\n" + Layer("a", "[]") + ",\n" + Layer("a", halves) + ",\n" +
         Layer("a", R"([{"id": 3, "percentage": 0}])") + "]",
     {{"c.json:1:2: error: ", "erased by the invalid layer with the same id at 2:1"},
      {"c.json:2:40: error: ",
       "layer \"a\" given here is not read: \"strategies\" is empty; the layer is read "
       "afresh from its later entry at 3:1"},
      {"c.json:4:1: warning: ",
       "duplicate id: layer \"a\" is also given at 3:1; the component joins them into one "
       "layer with the strategies of both"}},
     1},
    {"ConsistentTrue",
     R"([{"id": "a", "ver": 1, "consistent": true, "strategies": )" + std::string(halves) + "}]",
     {{"c.json:1:38: warning: ", "\"consistent\" is true, not an integer: it reads as 0"}},
     1},
    {"VerAsText",
     R"([{"id": "a", "ver": "3", "consistent": 1, "strategies": )" + std::string(halves) + "}]",
     {{"c.json:1:21: warning: ", "\"ver\" is \"3\", not an integer: it reads as 0"}},
     1},
    {"PercentageAsText",
     "[" + Layer("a", R"([{"id": 1, "percentage": "50"}, {"id": 2, "percentage": 50}])") + "]",
     {{"c.json:1:41: warning: ", "add up to 50: with a chance of 50% no strategy is drawn"},
      {"c.json:1:80: warning: ", "\"percentage\" is \"50\", not an integer: it reads as 0"}},
     1},
    {"IntegersOutsideThirtyTwoBits",
     R"([{"id": "a", "ver": 3000000000, "consistent": 007, "strategies": [{"id": -0, )"
     R"("percentage": 100}, {"id": 2147483648, "percentage": 0}]}])",
     {{"c.json:1:21: warning: ",
       "\"ver\" is 3000000000, outside the 32-bit range: it reads as -1294967296"},
      {"c.json:1:74: warning: ", "strategy id 0 in layer \"a\""},
      {"c.json:1:105: warning: ",
       "\"id\" is 2147483648, outside the 32-bit range: it reads as -2147483648"}},
     1},
    {"HitAsBool",
     "[" + Layer("a", R"([{"id": 1, "hit": true, "percentage": 100}])") + "]",
     {{"c.json:1:73: warning: ", "\"hit\" is true, not an integer: it reads as 0"}},
     1},
    {"StrategyIdAsText",
     "[" + Layer("a", R"([{"id": "7", "percentage": 100}])") + "]",
     {{"c.json:1:63: warning: ", "\"id\" is \"7\", not an integer: it reads as 0"}},
     1},
    {"StrategyIdZero",
     "[" + Layer("a", R"([{"id": 0, "percentage": 100}])") + "]",
     {{"c.json:1:63: warning: ", "strategy id 0 in layer \"a\": the host cannot tell it"}},
     1},
    {"StrategyThatIsANumber",
     "[" + Layer("a", R"([5, {"id": 1, "percentage": 100}])") + "]",
     {{"c.json:1:56: warning: ", "a strategy of layer \"a\" is 5, not an object"}},
     1},
    {"LayerWithoutId",
     R"([{"ver": 1, "consistent": 1, "strategies": )" + std::string(halves) + "}]",
     {{"c.json:1:2: warning: ", "a layer without \"id\" is stored under the empty id"}},
     1},
    {"LayerIdNumber",
     R"([{"id": 5, "ver": 1, "consistent": 1, "strategies": )" + std::string(halves) + "}]",
     {{"c.json:1:9: warning: ",
       "\"id\" is 5, not a string: the layer is stored under the "
       "empty id"}},
     1},
    {"PercentagesBelowAHundred",
     "[" + Layer("a", R"([{"id": 1, "percentage": 30}, {"id": 2, "percentage": 30}])") + "]",
     {{"c.json:1:41: warning: ",
       "the percentages of layer \"a\" add up to 60: with a chance "
       "of 40% no strategy is drawn and the host gets 0"}},
     1},
    {"PercentagesAboveAHundred",
     "[" +
         Layer("a", R"([{"id": 1, "percentage": 60}, {"id": 2, "name": "b", "percentage": 60},)"
                    R"( {"id": 3, "name": "c", "percentage": 10}])") +
         "]",
     {{"c.json:1:41: warning: ",
       "add up to 130: what lies beyond 99 is never drawn; strategy "
       "2 \"b\" is drawn for 40% instead of 60%, strategy 3 \"c\" can "
       "never be drawn"}},
     1},
    {"NegativePercentage",
     "[" +
         Layer("a", R"([{"id": 1, "percentage": 50}, {"id": 2, "percentage": -30},)"
                    R"( {"id": 3, "percentage": 50}])") +
         "]",
     {{"c.json:1:41: warning: ", "add up to 70: with a chance of 30% no strategy is drawn"},
      {"c.json:1:109: warning: ",
       "negative percentage -30 in layer \"a\": the later slices move "
       "down, so for 30% of machines two strategies are drawn"}},
     1},
    {"NonAsciiWithoutMark",
     "[" +
         Layer("a", R"([{"id": 1, "name": "caf)"
                    "\xC3\xA9"
                    R"(", "percentage": 100}])") +
         "]",
     {{"c.json:1:78: warning: ", "read through the ANSI code page"}},
     1},
    {"LayerWithoutVer",
     R"([{"id": "a", "consistent": 1, "strategies": )" + std::string(halves) + "}]",
     {{"c.json:1:2: warning: ", "layer \"a\" has no \"ver\": it reads as 0 [missing-ver:a]"}},
     1},
    {"StrategyWithoutPercentage",
     "[" + Layer("a", R"([{"id": 1, "percentage": 100}, {"id": 2, "name": "b"}])") + "]",
     {{"c.json:1:86: warning: ",
       "strategy 2 \"b\" of layer \"a\" has no \"percentage\": it reads as 0, so it is never "
       "drawn [missing-percentage:a]"}},
     1},
    {"LayerWithoutConsistent",
     R"([{"id": "a", "ver": 1, "strategies": )" + std::string(halves) + "}]",
     {{"c.json:1:2: warning: ",
       "layer \"a\" has no \"consistent\": it reads as 0, so the layer is drawn again at every "
       "start of the host [missing-consistent:a]"}},
     1},
    {"MisspeltStrategyKey",
     "[" + Layer("a", R"([{"id": 1, "percentgae": 100}])") + "]",
     {{"c.json:1:41: warning: ", "add up to 0"},
      {"c.json:1:56: warning: ", "strategy 1 of layer \"a\" has no \"percentage\""},
      {"c.json:1:66: warning: ",
       "the component does not read the key \"percentgae\" in a strategy: did you mean "
       "\"percentage\"? [unknown-key:a]"}},
     1},
    {"OnlyStrategiesMisspelt",
     R"([{"id": "a", "ver": 1, "consistent": 1, "stratgies": )" + std::string(halves) + "}, " +
         Layer("b", halves) + "]",
     {{"c.json:1:2: error: ",
       "layer \"a\" is dropped, also from every machine's record: its \"strategies\" is "
       "misspelt as \"stratgies\" at 1:41"},
      {"c.json:1:41: warning: ", "did you mean \"strategies\"?"}},
     1},
    {"KeysOfTheOtherLevelAndUnknownKeys",
     R"([{"id": "a", "ver": 1, "consistent": 1, "percentage": 5, "owner": "x", "strategies": )"
     R"([{"id": 1, "percentage": 100, "ver": 2}]}])",
     {{"c.json:1:41: warning: ",
       "\"percentage\" in a layer: it is a strategy's key, not a layer's"},
      {"c.json:1:58: warning: ",
       "the component does not read the key \"owner\" in a layer [unknown"},
      {"c.json:1:116: warning: ", "\"ver\" in a strategy: it is a layer's key, not a strategy's"}},
     1},
    {"DuplicateStrategyIds",
     "[" + Layer("a", R"([{"id": 4, "percentage": 50}, {"id": 4, "percentage": 50}])") + "]",
     {{"c.json:1:92: warning: ",
       "strategy id 4 is given twice in layer \"a\" (also at 1:63): the host cannot tell the two "
       "strategies apart [duplicate-strategy-id:a]"}},
     1},
    {"UnpairedSurrogateInALayerId",
     "[" + Layer("x\\ud800", R"([{"id": 1, "percentage": 100}])") + "]",
     {{"c.json:1:9: warning: ",
       "the layer id holds an unpaired UTF-16 surrogate (\\uD800): records written by earlier "
       "versions of lumenpyx lose it"}},
     1},
    {"UnpairedSurrogateInAStrategyName",
     "[" + Layer("a", R"([{"id": 1, "name": "\udc00", "percentage": 100}])") + "]",
     {{"c.json:1:74: warning: ",
       "the name of strategy 1 holds an unpaired UTF-16 surrogate (\\uDC00): records written "
       "by earlier versions of lumenpyx lose it (they save U+FFFD instead) "
       "[unpaired-surrogate:a]"}},
     1},
    {"PairedSurrogatesAreText", "[" + Layer("\\ud83d\\ude00", halves) + "]", {}, 0},
    {"NonAsciiWithMark",
     "\xEF\xBB\xBF[" +
         Layer("a", R"([{"id": 1, "name": "caf)"
                    "\xC3\xA9"
                    R"(", "percentage": 100}])") +
         "]",
     {},
     0},
};

class LintTest : public ::testing::TestWithParam<LintCase> {};

// LintBytes sees only the text; the file name "c.json" enters when a finding is turned into its
// line. Comparing whole lines checks position, severity, message and name together.
TEST_P(LintTest, FindsWhatTheComponentReadsOtherwise) {
    const LintCase& lintCase = GetParam();
    const std::vector<Finding> findings = LintBytes(lintCase.text);
    std::vector<std::string> lines;
    for (const Finding& finding : findings) {
        lines.push_back(FindingLine("c.json", finding));
    }
    // ASSERT, because the loop uses one index for both lists and would run past the end of the
    // shorter one. All lines are printed, so a failure shows which finding is missing or new.
    ASSERT_EQ(lines.size(), lintCase.lines.size()) << ::testing::PrintToString(lines);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // rfind with position 0 looks at the start of the line only: it returns 0 if the line
        // begins with the text and npos if not.
        EXPECT_EQ(lines[index].rfind(lintCase.lines[index].start, 0), 0u) << lines[index];
        EXPECT_NE(lines[index].find(lintCase.lines[index].phrase), std::string::npos)
            << lines[index];
    }
    EXPECT_EQ(LintExitCode(findings), lintCase.exitCode);
}

// The function names each test after its row, where GoogleTest would otherwise use the row's
// index. Inserting a row therefore leaves the names of the others unchanged.
INSTANTIATE_TEST_SUITE_P(Texts, LintTest, ::testing::ValuesIn(lintCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(LintFileTest, ReadsTheFileFromDisk) {
    testing::ScopedTemporaryDirectory directory;
    const auto path = directory.Path() / "pyxconfig.json";
    // A UTF-16 little-endian byte order mark, then "[" and "]" at two bytes each. The length is
    // given because the text holds zero bytes, and a string built from the literal alone would end
    // at the first of them, after three bytes.
    const std::string bytes("\xFF\xFE[\0]\0", 6);
    // Written by count and in binary, so that all six bytes reach the disk unchanged. The
    // temporary stream closes at the end of the statement, before LintFile opens the file.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::vector<Finding> findings = LintFile(path.u16string());
    ASSERT_EQ(findings.size(), 1u);
    // This finding shows that the mark was heeded: the text was read as an empty array and not as
    // six single bytes.
    EXPECT_NE(findings[0].message.find("the root array is empty"), std::string::npos);
}

// A file that cannot be read is reported as a finding like any other, so the caller prints it the
// same way. With no text to point into, its position is 1:1.
TEST(LintFileTest, AFileThatCannotBeReadIsAnError) {
    testing::ScopedTemporaryDirectory directory;
    // The directory exists but is empty, so the file is missing for certain.
    const std::vector<Finding> findings = LintFile((directory.Path() / "missing.json").u16string());
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(FindingLine("missing.json", findings[0]),
              "missing.json:1:1: error: the file cannot be read: it does not exist "
              "[unreadable-file]");
    // The code for trouble is named by its constant, unlike the literal 0 and 1 of the table.
    EXPECT_EQ(LintExitCode(findings), exitTrouble);
    // A path that exists but is no file takes the same way and differs in the reason given.
    EXPECT_EQ(LintFile(directory.Path().u16string())[0].message,
              "the file cannot be read: it is a directory");
}

// The third argument of FindingLine turns colour on and may be left out for plain text. Bold
// magenta marks a warning and bold red an error; the reset follows the word at once, so position
// and message keep the terminal's own colour.
TEST(FindingLineTest, SeverityInTheColoursCompilersUse) {
    // Line, column, severity, id, layer, message and parser code, in this order. The layer, if
    // there is one, follows the id after a colon.
    const Finding finding{2, 5, Severity::warning, "missing-ver", u"a", "m", std::nullopt};
    EXPECT_EQ(FindingLine("c.json", finding), "c.json:2:5: warning: m [missing-ver:a]");
    EXPECT_EQ(FindingLine("c.json", finding, true),
              "c.json:2:5: \x1b[1;35mwarning\x1b[0m: m [missing-ver:a]");
    // The opposite case: no layer, but a parser code, which follows the id after a semicolon.
    const Finding error{1, 1, Severity::error, "parse-error", std::nullopt, "m", 9};
    EXPECT_EQ(FindingLine("c.json", error, true),
              "c.json:1:1: \x1b[1;31merror\x1b[0m: m [parse-error; parser code 9]");
}

// Both layers add up to 20 and so give the same kind of finding, one each, in the order of the
// text. What differs is the layer in the allowance name, and that is what the checks below turn
// on.
TEST(LintAllowanceTest, AnIdAcceptsEveryFindingOfItsKindAndALayerNameOnlyThatLayers) {
    const std::vector<Finding> findings =
        LintBytes("[" + Layer("a", R"([{"id": 1, "percentage": 20}])") + ", " +
                  Layer("b", R"([{"id": 1, "percentage": 20}])") + "]");
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(AllowanceName(findings[0]), "percentages-below-100:a");
    EXPECT_TRUE(IsAllowed(findings[0], {"percentages-below-100:a"}));
    // An allowance that names layer a leaves the same finding in layer b standing.
    EXPECT_FALSE(IsAllowed(findings[1], {"percentages-below-100:a"}));
    EXPECT_TRUE(IsAllowed(findings[1], {"percentages-below-100"}));
    // Only the whole id counts; the beginning of one accepts nothing.
    EXPECT_FALSE(IsAllowed(findings[1], {"percentages-below"}));
}

}  // namespace
}  // namespace lumenpyx::authoring
