/*
 * Compares the text written for value trees with exact expected strings: the indented layout, the
 * compact one, and the escapes inside quotation marks. Many cases go through TextOf, which parses
 * a fixture and writes the tree again, so they rely on the parser as well. Others call Write or
 * WriteQuoted directly; these append to the string they are given. Reading written text back and
 * writing it once more must give the same text.
 */
#include "json/writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/value.h"

namespace PnJson {
namespace {

// Names each parameterised case after its name field, for any case type that has one. GoogleTest
// accepts only letters, digits and underscores there, and the names within a suite must differ.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& caseInfo) const {
        return caseInfo.param.name;
    }
};

// One expected line, with its indent kept as a number so that the nesting is easy to read.
// Trailing spaces belong to the text and count in the comparison.
struct Line {
    int spaces;
    std::u16string text;
};

// Lines joined by CR LF, with no line break after the last.
std::u16string Lines(const std::vector<Line>& lines) {
    std::u16string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            text += u"\r\n";
        }
        text.append(static_cast<std::size_t>(lines[index].spaces), u' ');
        text += lines[index].text;
    }
    return text;
}

// The record of one layer as a record file holds it, line by line.
const std::vector<Line> workedRecord = {
    {0, u"["},
    {4, u"{"},
    {8, u"\"consistent\" : 1,"},
    {8, u"\"id\" : \"L1\","},
    {8, u"\"strategies\" : ["},
    {12, u"{"},
    {16, u"\"hit\" : 1,"},
    {16, u"\"id\" : 3,"},
    {16, u"\"name\" : \"B\","},
    {16, u"\"percentage\" : 50"},
    {12, u"}, "},
    {12, u"{"},
    {16, u"\"hit\" : 0,"},
    {16, u"\"id\" : 4,"},
    {16, u"\"name\" : \"C\","},
    {16, u"\"percentage\" : 50"},
    {12, u"}"},
    {8, u"],"},
    {8, u"\"ver\" : 2"},
    {4, u"}"},
    {0, u"]"},
};

// The handle is passed by value, yet the writes reach the caller's tree: the first Member call
// turns the null element into an object, and this copy follows it.
void AddStrategy(Handle strategy, int hit, int id, const char16_t* name) {
    // Added out of key order: the writer orders them.
    strategy.Member(u"percentage").SetInt(50);
    strategy.Member(u"name").SetString(name);
    strategy.Member(u"id").SetInt(id);
    strategy.Member(u"hit").SetInt(hit);
}

std::u16string TextOf(const char16_t* json) {
    Document document;
    // EXPECT is used because ASSERT returns without a value and so works only in void functions.
    // After a failed parse there is no root and the text is empty, so the caller's comparison
    // normally fails too.
    EXPECT_EQ(document.Parse(json), 1) << "fixture does not parse";
    return document.ToText();
}

TEST(WriterTest, WritesTheRecordLayoutByteForByte) {
    Document document;
    Handle layer = document.Element(0);
    layer.Member(u"ver").SetInt(2);
    // Creates the member as null only. Asked for again below, it is the same member, and its first
    // Element call turns it into an array.
    layer.Member(u"strategies");
    layer.Member(u"id").SetString(u"L1");
    layer.Member(u"consistent").SetInt(1);
    Handle strategies = layer.Member(u"strategies");
    AddStrategy(strategies.Element(0), 1, 3, u"B");
    AddStrategy(strategies.Element(1), 0, 4, u"C");
    // Members are separated by a bare comma, but array elements by a comma and a space before the
    // line break, hence the "}, " between the two strategies.
    const std::u16string expected = Lines(workedRecord);
    EXPECT_EQ(document.ToText(), expected);
    // What the writer wrote reads back to the same text.
    EXPECT_EQ(TextOf(expected.c_str()), expected);
}

TEST(WriterTest, DocumentWithoutRootWritesNothing) {
    const Document document;
    EXPECT_EQ(document.ToText(), u"");
}

struct LayoutCase {
    const char* name;
    std::u16string json;  // parsed to make the tree
    std::u16string text;  // what ToText writes
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, WritesThePrettyLayout) {
    EXPECT_EQ(TextOf(GetParam().json.c_str()), GetParam().text);
}

// An array stays on one line when it is empty or holds a single scalar. One container inside it,
// even an empty one, puts it on several lines, so [[]] takes three. An empty object still takes
// two lines, with the closing brace at the object's own indent.
INSTANTIATE_TEST_SUITE_P(
    Trees, LayoutTest,
    ::testing::Values(
        LayoutCase{"NegativeNumber", u"-7", u"-7"},
        LayoutCase{"SmallestNumber", u"-2147483648", u"-2147483648"},
        LayoutCase{"Zero", u"0", u"0"}, LayoutCase{"True", u"true", u"true"},
        LayoutCase{"False", u"false", u"false"}, LayoutCase{"RootString", u"\"s\"", u"\"s\""},
        LayoutCase{"EmptyArray", u"[]", u"[]"},
        LayoutCase{"OneScalarStaysOnOneLine", u"[5]", u"[5]"},
        LayoutCase{"ArrayInAnArrayStaysOnOneLineWhenEmpty", u"[[]]", u"[\r\n    []\r\n]"},
        LayoutCase{"TwoScalars", u"[1,2]", u"[\r\n    1, \r\n    2\r\n]"},
        LayoutCase{"EmptyObject", u"{}", u"{\r\n}"},
        LayoutCase{"EmptyObjectIndented", u"[{}]", u"[\r\n    {\r\n    }\r\n]"},
        LayoutCase{"NullMember", u"{\"k\":null}", u"{\r\n    \"k\" : null\r\n}"},
        LayoutCase{"KeysInCodeUnitOrder", u"{\"ver\":1,\"id\":2,\"Z\":3}",
                   u"{\r\n    \"Z\" : 3,\r\n    \"id\" : 2,\r\n    \"ver\" : 1\r\n}"},
        LayoutCase{"ArrayOfOneScalarInAnObject", u"{\"a\":[true]}",
                   u"{\r\n    \"a\" : [true]\r\n}"},
        LayoutCase{"NestedArrays", u"[[1,2],3]",
                   u"[\r\n    [\r\n        1, \r\n        2\r\n    ], \r\n    3\r\n]"}),
    CaseName());

struct EscapeCase {
    const char* name;
    std::u16string text;
    std::u16string written;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, EscapesEachCodeUnit) {
    // The string starts with a letter to show that WriteQuoted appends and keeps what is already
    // there.
    std::u16string out = u"x";
    WriteQuoted(out, GetParam().text);
    EXPECT_EQ(out, u"x" + GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Units, EscapeTest,
    ::testing::Values(
        EscapeCase{"QuotationBackslashSlash", u"\"\\/", u"\"\\\"\\\\\\/\""},
        EscapeCase{"ShortEscapes", u"\b\t\n\f\r", u"\"\\b\\t\\n\\f\\r\""},
        EscapeCase{"UnitOne", u"\u0001", u"\"\\u0001\""},
        EscapeCase{"UnitThirtyOne", u"\u001f", u"\"\\u001f\""},
        EscapeCase{"UnitElevenHasNoShortForm", u"\u000b", u"\"\\u000b\""},
        EscapeCase{"Delete", u"\u007f", u"\"\\u007f\""},
        EscapeCase{"LatinSmallEWithAcute", u"\u00e9", u"\"\\u00e9\""},
        EscapeCase{"LastLatin1Unit", u"\u00ff", u"\"\\u00ff\""},
        EscapeCase{"FirstUnitKept", u"\u0100", u"\"\u0100\""},
        EscapeCase{"CjkKept", u"\u4e2d", u"\"\u4e2d\""},
        EscapeCase{"SurrogatesKept", u"\U0001F600", u"\"\U0001F600\""},
        EscapeCase{"LoneHighSurrogate", {u'a', char16_t(0xD800)}, u"\"a\\ud800\""},
        EscapeCase{"LoneLowSurrogate", {char16_t(0xDC01), u'b'}, u"\"\\udc01b\""},
        EscapeCase{"PairAfterALoneHigh",
                   {char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)},
                   u"\"\\ud800\U0001F600\""},
        EscapeCase{"PairReversed", {char16_t(0xDE00), char16_t(0xD83D)}, u"\"\\ude00\\ud83d\""},
        EscapeCase{"PrintableAsciiKept", u" ~az09'", u"\" ~az09'\""},
        EscapeCase{"MixedRuns", u"ab\u00e9cd/", u"\"ab\\u00e9cd\\/\""},
        EscapeCase{"Empty", u"", u"\"\""}),
    CaseName());

TEST(WriterTest, KeysAreEscapedLikeStrings) {
    // The parser turns the escape in the key into the single unit 0xE9, and the writer escapes it
    // again; the slash, bare in the input, gains its backslash.
    EXPECT_EQ(TextOf(u"{\"a/\\u00e9\":1}"), u"{\r\n    \"a\\/\\u00e9\" : 1\r\n}");
}

TEST(WriterTest, AnyFlagButOneIsFalse) {
    ValueBool flag(nullptr);
    // The flag is an integer, and only 1 is written as true. A plain test for non-zero would write
    // true for 2 and -1.
    for (const std::int32_t value : {0, 2, -1}) {
        flag.flag = value;
        std::u16string out;
        EXPECT_EQ(flag.Write(out, 1, 0, 4), 1);
        EXPECT_EQ(out, u"false");
    }
    flag.flag = 1;
    std::u16string out;
    flag.Write(out, 1, 0, 4);
    EXPECT_EQ(out, u"true");
}

TEST(WriterTest, CompactLayoutHasNoSpacesOrLineBreaks) {
    Document document;
    ASSERT_EQ(document.Parse(u"{ \"b\" : [ 1 , { } , [ ] ] , \"a\" : \"x y\" }"), 1);
    std::u16string out;
    // The 0 after the string selects the compact layout, where the step of 4 has no effect. Keys
    // are still sorted, and the space inside the text "x y" is kept.
    EXPECT_EQ(document.value->Write(out, 0, 0, 4), 1);
    EXPECT_EQ(out, u"{\"a\":\"x y\",\"b\":[1,{},[]]}");
}

TEST(WriterTest, IndentAndStepAreTheCallersChoice) {
    Document document;
    ASSERT_EQ(document.Parse(u"{\"a\":[1,2]}"), 1);
    std::u16string out;
    // The last two arguments are the starting indent and the step. With 1 and 2 the member stands
    // at 3 spaces, the numbers at 5, the closing bracket at 3 and the closing brace at 1. The
    // opening brace gets no indent, because the caller has already placed it.
    document.value->Write(out, 1, 1, 2);
    EXPECT_EQ(out, u"{\r\n   \"a\" : [\r\n     1, \r\n     2\r\n   ]\r\n }");
}

TEST(WriterTest, AppendSpacesIgnoresCountsBelowOne) {
    // Converted to an unsigned length, -3 would become an enormous count, so values below one must
    // be caught first.
    for (const std::int32_t count : {0, -3}) {
        std::u16string out = u"x";
        AppendSpaces(out, count);
        EXPECT_EQ(out, u"x");
    }
    std::u16string out;
    AppendSpaces(out, 3);
    EXPECT_EQ(out, u"   ");
}

class RoundTripTest : public ::testing::TestWithParam<const char16_t*> {};

TEST_P(RoundTripTest, WrittenTextParsesBackToTheSameTree) {
    // The given text need not be in the writer's layout, so it is not compared itself: the first
    // written form serves as the reference for the second.
    const std::u16string first = TextOf(GetParam());
    const std::u16string second = TextOf(first.c_str());
    EXPECT_EQ(second, first);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTripTest,
    ::testing::Values(u"{}", u"[]", u"[[],{}]", u"-2147483648", u"false",
                      u"\"\\u0001\\b\\u00ff\\u0100\\ud800\"",
                      u"{\"\\\"\":{\"x\":[null,true,1,\"\\/\"]},\"\":[[[7]]]}"));

TEST(WriterTest, NullRootIsWrittenButDoesNotParseBack) {
    // The root is made by hand because the parser refuses a bare null as a whole text, though it
    // accepts null as a member or an element.
    ValueNull root(nullptr);
    std::u16string out;
    root.Write(out, 1, 0, 4);
    EXPECT_EQ(out, u"null");
    Document document;
    EXPECT_EQ(document.Parse(out.c_str()), 0);
}

}  // namespace
}  // namespace PnJson
