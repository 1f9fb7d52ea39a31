/*
 * Checks that the scanner places each value of a JSON text at the right offset and accepts the
 * same texts as the parser. ScanText returns a tree of values in root, or no root when the text
 * cannot be read, and with it the offset of text after the root or of the container that is nested
 * too deep. PositionOf turns such an offset into a line and column. Hand-counted texts come first,
 * then a shared table of grammar cases that states what the parser does.
 */
#include "text_scanner.h"

#include <string>

#include <gtest/gtest.h>

#include "support/grammar_cases.h"

namespace lumenpyx::authoring {
namespace {

TEST(TextScannerTest, PositionsCountAsTheParserCountsThem) {
    // The second line starts at offset 4 and the third at 7, so the newline at 3 still belongs to
    // the line it ends, as column 4. The surrogate pair fills 7 and 8, which puts x at column 3.
    const std::u16string text = u"ab\r\ncd\n\xD83D\xDE00x";
    struct Case {
        std::int32_t offset;
        std::int32_t line;
        std::int32_t column;
    };
    // A carriage return is a column like any other; a surrogate pair is two columns.
    const Case cases[] = {{0, 1, 1}, {2, 1, 3}, {3, 1, 4}, {4, 2, 1}, {7, 3, 1}, {9, 3, 3}};
    for (const Case& testCase : cases) {
        const TextPosition position = PositionOf(text, testCase.offset);
        EXPECT_EQ(position.line, testCase.line) << testCase.offset;
        EXPECT_EQ(position.column, testCase.column) << testCase.offset;
    }
}

TEST(TextScannerTest, RecordsWhereEveryValueStands) {
    // The doubled backslash leaves the escape in the scanned text, so the scanner has to decode
    // it. The leading blank moves the root to offset 1.
    const std::u16string text =
        u" [{\"i\\u0064\": \"a\", \"n\": [1, -2, true, null], \"i\\u0064\": 5}]";
    const ScanResult scan = ScanText(text);
    ASSERT_TRUE(scan.root.has_value());
    EXPECT_FALSE(scan.textAfterRoot.has_value());
    const ScannedValue& root = *scan.root;
    EXPECT_EQ(root.kind, ScannedKind::array);
    EXPECT_EQ(root.offset, 1);
    // An end is the offset just past the value's last character.
    EXPECT_EQ(root.end, static_cast<std::int32_t>(text.size()));
    ASSERT_EQ(root.elements.size(), 1u);
    const ScannedValue& object = root.elements[0];
    // Both spellings of the repeated key stay in members; only the lookup by name picks one.
    ASSERT_EQ(object.members.size(), 3u);
    // Escapes in keys are decoded; the last duplicate is the member the component keeps.
    EXPECT_EQ(object.members[0].key, u"id");
    const ScannedValue* id = object.Member(u"id");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->kind, ScannedKind::integer);
    // The offset is that of the key as written, with its quote and escape, and belongs to the same
    // duplicate that Member returns.
    EXPECT_EQ(object.KeyOffset(u"id"), static_cast<std::int32_t>(text.rfind(u"\"i\\u0064\"")));
    const ScannedValue* list = object.Member(u"n");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->elements.size(), 4u);
    EXPECT_EQ(list->elements[1].kind, ScannedKind::integer);
    EXPECT_EQ(list->elements[1].offset, static_cast<std::int32_t>(text.find(u"-2")));
    // The sign is part of the number, so -2 spans two characters.
    EXPECT_EQ(list->elements[1].end, list->elements[1].offset + 2);
    EXPECT_EQ(list->elements[2].kind, ScannedKind::boolean);
    EXPECT_EQ(list->elements[3].kind, ScannedKind::null);
    EXPECT_EQ(object.Member(u"missing"), nullptr);
    // A missing key falls back to the start of the object, so a message about it still has a place
    // to point to.
    EXPECT_EQ(object.KeyOffset(u"missing"), object.offset);
}

TEST(TextScannerTest, RootRulesAndTheTextAfterTheRoot) {
    // Integers and bools are read only at the very start, as the component reads its root.
    EXPECT_FALSE(ScanText(u" 5").root.has_value());
    const ScanResult number = ScanText(u"1.5");
    ASSERT_TRUE(number.root.has_value());
    EXPECT_EQ(number.root->kind, ScannedKind::integer);
    // The integer ends before the point, and what follows counts as text after the root instead of
    // making the root unreadable.
    EXPECT_EQ(number.textAfterRoot, 1);
    // Blanks and line ends after the root are skipped, so the offset is that of x; with nothing
    // but blanks there is no offset.
    EXPECT_EQ(ScanText(u"[1] \r\n x").textAfterRoot, 7);
    EXPECT_FALSE(ScanText(u"[1] \r\n ").textAfterRoot.has_value());
    EXPECT_FALSE(ScanText(u"[1,]").root.has_value());
    EXPECT_FALSE(ScanText(u"{\"a\" 1}").root.has_value());
}

TEST(TextScannerTest, StopsAtTheNestingLimit) {
    // 256 open brackets are the deepest nesting that is read.
    const std::u16string allowed = std::u16string(256, u'[') + std::u16string(256, u']');
    EXPECT_TRUE(ScanText(allowed).root.has_value());
    EXPECT_FALSE(ScanText(allowed).tooDeep.has_value());
    const std::u16string deep = std::u16string(100000, u'[');
    const ScanResult scan = ScanText(deep);
    EXPECT_FALSE(scan.root.has_value());
    // The bracket at offset 256 is the 257th and the first past the limit, however many follow.
    EXPECT_EQ(scan.tooDeep, 256);
}

using lumenpyx::testing::GrammarCase;

class ScannerGrammarCaseTest : public ::testing::TestWithParam<GrammarCase> {};

// The scanner reads a root exactly where the parser reads one, and finds the container past
// the nesting limit where the parser refuses it.
TEST_P(ScannerGrammarCaseTest, AgreesWithTheParser) {
    const GrammarCase& testCase = GetParam();
    const ScanResult scan = ScanText(testCase.text);
    EXPECT_EQ(scan.root.has_value(), testCase.parses);
    // A negative tooDeep in the table means that the case stays within the limit.
    if (testCase.tooDeep >= 0) {
        EXPECT_EQ(scan.tooDeep, testCase.tooDeep);
    } else {
        EXPECT_FALSE(scan.tooDeep.has_value());
    }
    if (scan.root.has_value()) {
        // A root was read, so the text has a character that is not blank and the search finds it.
        EXPECT_EQ(scan.root->offset,
                  static_cast<std::int32_t>(testCase.text.find_first_not_of(u" \t\r\n")));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScannerGrammarCaseTest,
                         ::testing::ValuesIn(lumenpyx::testing::GrammarCases()),
                         [](const auto& param) {
                             // Names each case in the test output; GoogleTest needs these names to
                             // be unique within the suite.
                             return lumenpyx::testing::TestNameOf(param.param);
                         });

}  // namespace
}  // namespace lumenpyx::authoring
