/*
 * Pins down what the JSON parser accepts, what it builds and which error code, line and column it
 * leaves behind. Most tests are tables of texts: some drive one container or the integer reader
 * through a Cursor, others go through Document, which tries several root kinds and so may keep the
 * error of an earlier attempt. Trees are compared by writing them back as compact text. Later
 * tests cover the nesting limit, duplicate keys, what a failed container keeps, repeated parses
 * into one value, and texts that end at a given length.
 */
#include "json/parser.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "json/value.h"

namespace PnJson {
namespace {

// Names each case of a table after its name field.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& caseInfo) const {
        return caseInfo.param.name;
    }
};

// The text has no blanks between items and lists members in key order, whatever order they were
// read in, so expected trees in the tables must be written that way too.
std::u16string Compact(const Value& value) {
    std::u16string text;
    value.Write(text, 0, 0, 0);
    return text;
}

// A count of zero or less gives an empty text.
std::u16string Repeated(const std::u16string& piece, int count) {
    std::u16string text;
    for (int index = 0; index < count; ++index) {
        text += piece;
    }
    return text;
}

// A container's own Parse, where its error codes show (the document keeps only the error of
// its last attempt).
struct ContainerCase {
    const char* name;
    std::int32_t kind;  // TypeArray or TypeObject
    std::u16string text;
    std::int32_t code;  // 0: the parse succeeds
    // Rows that succeed put 0 here and in column as a filler; the test then expects -1 for both,
    // the cursor's state when no error was recorded.
    std::int32_t line;
    std::int32_t column;
};

class ContainerParseTest : public ::testing::TestWithParam<ContainerCase> {};

// Parses straight through the container, without a document, so no attempt at another root kind
// can replace the error under test.
TEST_P(ContainerParseTest, RecordsCodeLineAndColumn) {
    const ContainerCase& testCase = GetParam();
    std::unique_ptr<Value> container(CreateValue(testCase.kind, nullptr));
    Cursor cursor(testCase.text.c_str());
    const int parsed = container->Parse(cursor);
    EXPECT_EQ(parsed, testCase.code == 0 ? 1 : 0);
    EXPECT_EQ(cursor.error.code, testCase.code);
    EXPECT_EQ(cursor.error.line, testCase.code == 0 ? -1 : testCase.line);
    EXPECT_EQ(cursor.error.column, testCase.code == 0 ? -1 : testCase.column);
    // Holds after success and failure alike: units passed plus units left make up the whole text.
    // A step that moves one count without the other shows up here.
    EXPECT_EQ(cursor.pos + cursor.remaining, static_cast<std::int32_t>(testCase.text.size()));
    // A failure inside a nested container must also undo the levels it entered, as [[1,]] checks;
    // otherwise a later parse with the same cursor would start with less depth to spare.
    EXPECT_EQ(cursor.depth, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ContainerParseTest,
    ::testing::Values(
        ContainerCase{"EmptyArray", TypeArray, u"[]", 0, 0, 0},
        ContainerCase{"EmptyArrayWithBlank", TypeArray, u" [ ]", 0, 0, 0},
        ContainerCase{"TrailingComma", TypeArray, u"[1,]", 9, 1, 4},
        ContainerCase{"MissingComma", TypeArray, u"[1 2]", 7, 1, 4},
        ContainerCase{"MinusWithoutDigits", TypeArray, u"[-]", 9, 1, 3},
        ContainerCase{"Fraction", TypeArray, u"[1.5]", 7, 1, 3},
        ContainerCase{"Exponent", TypeArray, u"[1e5]", 7, 1, 3},
        ContainerCase{"UnclosedString", TypeArray, u"[\"abc", 4, 1, 6},
        ContainerCase{"LoneBracket", TypeArray, u"[", 10, 1, 1},
        ContainerCase{"NotAnArray", TypeArray, u"x", 10, 1, 1},
        ContainerCase{"EmptyTextIsNoArray", TypeArray, u"", 10, 1, 1},
        ContainerCase{"BracketAsLastCharacterInside", TypeArray, u"[[", 10, 1, 2},
        ContainerCase{"QuotationMarkAsLastCharacter", TypeArray, u"[\"", 3, 1, 2},
        ContainerCase{"MinusAtTheEnd", TypeArray, u"[-", 5, 1, 3},
        ContainerCase{"UnknownEscape", TypeArray, u"[\"\\x41\"]", 8, 1, 4},
        ContainerCase{"EscapeOfZero", TypeArray, u"[\"\\u0000\"]", 8, 1, 4},
        ContainerCase{"NonHexDigitInEscape", TypeArray, u"[\"\\u12g4\"]", 8, 1, 4},
        ContainerCase{"EscapeCutByQuotationMark", TypeArray, u"[\"\\u12\"]", 8, 1, 4},
        // Four digits are looked for one by one, so the end of the text stops the escape.
        ContainerCase{"EscapeCutByTheEnd", TypeArray, u"[\"\\u12", 8, 1, 4},
        ContainerCase{"BackslashAtTheEnd", TypeArray, u"[\"\\", 8, 1, 4},
        ContainerCase{"LiteralCutShort", TypeArray, u"[nul]", 9, 1, 2},
        ContainerCase{"LiteralInUpperCase", TypeArray, u"[True]", 9, 1, 2},
        ContainerCase{"LiteralFollowedByALetter", TypeArray, u"[nullx]", 7, 1, 6},
        ContainerCase{"PlusSign", TypeArray, u"[+1]", 9, 1, 2},
        ContainerCase{"Comment", TypeArray, u"[/* */1]", 9, 1, 2},
        ContainerCase{"ArrayNotClosed", TypeArray, u"[1", 7, 1, 3},
        ContainerCase{"ElementMissingAtTheEnd", TypeArray, u"[1,", 9, 1, 4},
        ContainerCase{"LinesAndColumnsAfterLineFeeds", TypeArray, u"[\n1,\n2 x", 7, 3, 3},
        ContainerCase{"CarriageReturnCountsAsAColumn", TypeArray, u"[1,\r\r]", 9, 1, 6},
        // The character outside the basic plane takes two columns, one per code unit.
        ContainerCase{"ColumnsCountCodeUnits", TypeArray, u"[\"\U0001F600\" x]", 7, 1, 7},
        ContainerCase{"ErrorOfANestedValueTravelsUp", TypeArray, u"[[1,]]", 9, 1, 5},
        ContainerCase{"EmptyObject", TypeObject, u"{}", 0, 0, 0},
        ContainerCase{"EmptyObjectWithBlank", TypeObject, u"{ }", 0, 0, 0},
        ContainerCase{"Members", TypeObject, u"{\"a\" : 1, \"b\":[true]}", 0, 0, 0},
        ContainerCase{"BlankInsteadOfColon", TypeObject, u"{\"k\" 1}", 6, 1, 6},
        ContainerCase{"ColonAsLastCharacter", TypeObject, u"{\"k\":", 6, 1, 5},
        ContainerCase{"TextEndsAfterTheKey", TypeObject, u"{\"k\"", 6, 1, 5},
        ContainerCase{"ValueMissingAtTheEnd", TypeObject, u"{\"k\": ", 9, 1, 7},
        ContainerCase{"ObjectNotClosed", TypeObject, u"{\"k\":1", 7, 1, 7},
        ContainerCase{"TrailingCommaInObject", TypeObject, u"{\"k\":1,}", 3, 1, 8},
        ContainerCase{"KeyNotQuoted", TypeObject, u"{1:2}", 3, 1, 2},
        ContainerCase{"KeyQuotationMarkLast", TypeObject, u"{\"", 3, 1, 2},
        ContainerCase{"KeyUnclosed", TypeObject, u"{\"k", 4, 1, 4},
        ContainerCase{"KeyWithBadEscape", TypeObject, u"{\"\\q\":1}", 8, 1, 4},
        ContainerCase{"MembersWithoutComma", TypeObject, u"{\"k\":1 \"j\":2}", 7, 1, 8},
        ContainerCase{"LoneBrace", TypeObject, u"{", 1, 1, 1},
        ContainerCase{"NotAnObject", TypeObject, u"[]", 1, 1, 1},
        ContainerCase{"UnknownLetterAsValue", TypeObject, u"{\r\n  \"k\" : x}", 9, 2, 9},
        ContainerCase{"NestedArrayError", TypeObject, u"{\"a\":[1,}", 9, 1, 9}),
    CaseName());

struct DocumentCase {
    const char* name;
    std::u16string text;
    std::u16string tree;  // compact text of the root read; empty when the parse fails
    // The error the document keeps: that of the last failed attempt, even when a later kind
    // succeeds (a string attempt fails with code 3 before an array is tried).
    std::int32_t code;
    // Line and column are both -1 when the root was read before any attempt recorded an error.
    std::int32_t line;
    std::int32_t column;
};

class DocumentParseTest : public ::testing::TestWithParam<DocumentCase> {};

// The rows fix the order of attempts: bool and integer leave no error when they succeed, then
// comes string (code 3 on failure), then array (code 10), then object (code 1). So {} succeeds yet
// keeps code 10 from the array attempt. Changing the order changes the error kept by texts that
// parse.
TEST_P(DocumentParseTest, TriesTheRootKindsInOrder) {
    const DocumentCase& testCase = GetParam();
    Document document;
    const int parsed = document.Parse(testCase.text.c_str());
    EXPECT_EQ(parsed, testCase.tree.empty() ? 0 : 1);
    // An empty tree text marks a row that must fail, which works because even an empty container
    // writes two characters.
    EXPECT_EQ(document.IsEmpty(), testCase.tree.empty());
    if (!document.IsEmpty()) {
        EXPECT_EQ(Compact(*document.value), testCase.tree);
        EXPECT_EQ(document.value->parent, nullptr);
    }
    EXPECT_EQ(document.error.code, testCase.code);
    EXPECT_EQ(document.error.line, testCase.line);
    EXPECT_EQ(document.error.column, testCase.column);
}

// Integers wrap modulo 2 to the 32nd: 99999999999 less 23 times 4294967296 leaves 1215752191.
// Blanks before the root are skipped for strings, arrays and objects but not for bools and
// integers, so "  7" ends in the object attempt's code 1 at column 3. A null is no root at all,
// though it is a valid element. What follows a complete root is ignored, so 1.5 reads as 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, DocumentParseTest,
    ::testing::Values(
        DocumentCase{"EmptyObject", u"{}", u"{}", 10, 1, 1},
        DocumentCase{"EmptyArray", u"[ ]", u"[]", 3, 1, 1},
        DocumentCase{"BlanksAroundCommas", u"[1, 2 ,3]", u"[1,2,3]", 3, 1, 1},
        DocumentCase{"MembersInKeyOrder", u"{\"b\":1,\"a\":2}", u"{\"a\":2,\"b\":1}", 10, 1, 1},
        DocumentCase{"LastDuplicateWins", u"{\"a\":1,\"a\":2}", u"{\"a\":2}", 10, 1, 1},
        DocumentCase{"Nested", u"{\"a\":{\"b\":[true,false,null,\"s\",-3]}}",
                     u"{\"a\":{\"b\":[true,false,null,\"s\",-3]}}", 10, 1, 1},
        DocumentCase{"TrueRoot", u"true", u"true", 0, -1, -1},
        DocumentCase{"FalseRoot", u"false", u"false", 0, -1, -1},
        DocumentCase{"LiteralNeedsNoSeparator", u"truex", u"true", 0, -1, -1},
        DocumentCase{"IntegerRoot", u"42", u"42", 0, -1, -1},
        DocumentCase{"FractionIsNotExamined", u"1.5", u"1", 0, -1, -1},
        DocumentCase{"LeadingZeros", u"007", u"7", 0, -1, -1},
        DocumentCase{"NegativeZero", u"-0", u"0", 0, -1, -1},
        DocumentCase{"SmallestInteger", u"-2147483648", u"-2147483648", 0, -1, -1},
        DocumentCase{"WrapsToSmallest", u"2147483648", u"-2147483648", 0, -1, -1},
        DocumentCase{"WrapsToZero", u"4294967296", u"0", 0, -1, -1},
        DocumentCase{"WrapsPastManyDigits", u"99999999999", u"1215752191", 0, -1, -1},
        DocumentCase{"StringRootAfterBlanks", u" \t\"s\"", u"\"s\"", 0, -1, -1},
        DocumentCase{"TrailingWordsAreNotExamined", u"[1] trailing words", u"[1]", 3, 1, 1},
        DocumentCase{"ArrayAfterBlanks", u"\r\n [2]", u"[2]", 3, 2, 2},
        // The integer attempt records code 5 at column 2; the object attempt's code 1 stays.
        DocumentCase{"LoneMinus", u"-", u"", 1, 1, 1},
        DocumentCase{"IntegerAfterBlanks", u"  7", u"", 1, 1, 3},
        DocumentCase{"BoolAfterBlanks", u" true", u"", 1, 1, 2},
        DocumentCase{"NullAlone", u"null", u"", 1, 1, 1},
        DocumentCase{"EmptyText", u"", u"", 1, 1, 1},
        DocumentCase{"OnlyBlanks", u" \n ", u"", 1, 2, 2},
        DocumentCase{"BrokenArray", u"[1,", u"", 1, 1, 1},
        DocumentCase{"ObjectErrorIsKept", u"{\r\n  \"k\" : x}", u"", 9, 2, 9}),
    CaseName());

// A failed parse must not leave the tree of the previous one in place, or a caller that looks only
// at the document would take the old root for the new text's.
TEST(DocumentParseTest, FailedParseDestroysTheEarlierRoot) {
    Document document;
    ASSERT_EQ(document.Parse(u"[1]"), 1);
    EXPECT_EQ(document.Parse(u"x"), 0);
    EXPECT_TRUE(document.IsEmpty());
    // Each parse starts with no error.
    ASSERT_EQ(document.Parse(u"7"), 1);
    // An integer root is used here because it is read before the string attempt could record code
    // 3; with [1] the error would not be 0 even on a fresh document.
    EXPECT_EQ(document.error.code, 0);
    EXPECT_EQ(document.error.column, -1);
}

TEST(DocumentParseTest, NullTextIsTheEmptyText) {
    Document document;
    EXPECT_EQ(document.Parse(nullptr), 0);
    // The same code the EmptyText row expects, left by the object attempt as the last one tried.
    EXPECT_EQ(document.error.code, 1);
}

struct StringCase {
    const char* name;
    // Holds the JSON source with its quotation marks and escapes, while units holds the decoded
    // content.
    std::u16string text;
    std::u16string units;
};

class StringParseTest : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringParseTest, DecodesEveryEscape) {
    const StringCase& testCase = GetParam();
    Document document;
    ASSERT_EQ(document.Parse(testCase.text.c_str()), 1);
    // Has to stop the test on a mismatch, since the next line reads the root as a string.
    ASSERT_EQ(document.Type(), TypeString);
    EXPECT_EQ(std::u16string(document.AsString()), testCase.units);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StringParseTest,
    ::testing::Values(StringCase{"ShortEscapes", u"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"",
                                 u"\"/\\\u0008\u000c\u000a\u000d\u0009"},
                      StringCase{"HexInLowerCase", u"\"\\u00e9\"", u"\u00e9"},
                      StringCase{"HexInUpperCase", u"\"\\u00E9\\uABCD\"", u"\u00e9\uabcd"},
                      StringCase{"PairWrittenAsTwoEscapes", u"\"\\ud83d\\ude00\"", u"\U0001F600"},
                      StringCase{"LoneSurrogateKept", u"\"\\udc00x\"",
                                 std::u16string(u"\xdc00"
                                                u"x")},
                      StringCase{"LineFeedTakenUnchanged", u"\"a\nb\"", u"a\nb"},
                      StringCase{"ControlCharacterTakenUnchanged", u"\"\u0001\"", u"\u0001"},
                      StringCase{"Empty", u"\"\"", u""},
                      StringCase{"TextAroundEscapes", u"\"ab\\ncd\\\\\"", u"ab\ncd\\"}),
    CaseName());

struct IntegerCase {
    const char* name;
    std::u16string text;
    // What ParseInteger returns: 1 when at least one digit was read, else 0.
    int answer;
    std::int32_t number;
    std::int32_t pos;  // where the cursor stops
    std::int32_t code;
};

class IntegerParseTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerParseTest, StopsAtTheFirstNonDigit) {
    const IntegerCase& testCase = GetParam();
    Cursor cursor(testCase.text.c_str());
    // A value no row expects, so the comparison below proves that ParseInteger also writes the
    // number on failure, setting it to 0.
    std::int32_t number = -99;
    EXPECT_EQ(ParseInteger(cursor, number), testCase.answer);
    EXPECT_EQ(number, testCase.number);
    EXPECT_EQ(cursor.pos, testCase.pos);
    EXPECT_EQ(cursor.error.code, testCase.code);
}

// A minus is consumed even when no digit follows: both - and -x stop at position 1. Only the end
// of the text records code 5; before a letter the error stays 0 and the caller has to report one,
// as the array does for [-] with code 9 at column 3. Blanks are the caller's task, so " 1" fails
// at position 0.
INSTANTIATE_TEST_SUITE_P(Texts, IntegerParseTest,
                         ::testing::Values(IntegerCase{"Digits", u"12a", 1, 12, 2, 0},
                                           IntegerCase{"Negative", u"-12", 1, -12, 3, 0},
                                           IntegerCase{"MinusOnly", u"-", 0, 0, 1, 5},
                                           IntegerCase{"MinusThenLetter", u"-x", 0, 0, 1, 0},
                                           IntegerCase{"PlusIsNoSign", u"+1", 0, 0, 0, 0},
                                           IntegerCase{"BlankIsNotSkipped", u" 1", 0, 0, 0, 0},
                                           IntegerCase{"LargestInteger", u"2147483647", 1,
                                                       2147483647, 10, 0}),
                         CaseName());

TEST(IntegerParseTest, MinusAtTheEndRecordsTheEndOfTheText) {
    Cursor cursor(u"-");
    std::int32_t number = 0;
    ASSERT_EQ(ParseInteger(cursor, number), 0);
    // The position recorded is one past the last unit, so a text of one unit gives column 2.
    EXPECT_EQ(cursor.error.line, 1);
    EXPECT_EQ(cursor.error.column, 2);
}

// The choice rests on the first unit after the blanks alone, so a bare minus gives TypeLong and a
// bare t gives TypeBool. Blanks are consumed but that unit is not, because the new value's own
// Parse must still see it.
TEST(ParserTest, CreateValueAtPicksTheKindWithoutConsuming) {
    struct Start {
        std::u16string text;
        std::int32_t type;  // 0: none
        std::int32_t pos;   // after the blanks
    };
    for (const Start& start :
         {Start{u"  \"", TypeString, 2}, Start{u"-", TypeLong, 0}, Start{u"0", TypeLong, 0},
          Start{u"9", TypeLong, 0}, Start{u"[", TypeArray, 0}, Start{u"t", TypeBool, 0},
          Start{u"f", TypeBool, 0}, Start{u"n", TypeNull, 0}, Start{u"\t{", TypeObject, 1},
          Start{u"x", 0, 0}, Start{u"+", 0, 0}, Start{u" \r\n", 0, 3}, Start{u"", 0, 0}}) {
        // Narrowing each unit to a char loses nothing here, as the texts are plain ASCII.
        SCOPED_TRACE(std::string(start.text.begin(), start.text.end()));
        Cursor cursor(start.text.c_str());
        std::unique_ptr<Value> made(CreateValueAt(cursor, nullptr));
        // A null result means that no value can start at this unit. The unique_ptr frees the value
        // in the other cases.
        EXPECT_EQ(made == nullptr ? 0 : made->type, start.type);
        EXPECT_EQ(cursor.pos, start.pos);
    }
}

// The argument starts after the backslash. An answer of 0 means a bad escape, so an escape for the
// zero character cannot be told from one; the EscapeOfZero row above expects code 8 for it.
TEST(ParserTest, DecodeEscapeStopsAtTheTerminatingZero) {
    // Each text ends right after what is shown; a digit past the zero would be read otherwise.
    const char16_t cut[] = {u'u', u'1', u'2', 0, u'3', u'4'};
    EXPECT_EQ(DecodeEscape(cut), 0);
    EXPECT_EQ(DecodeEscape(u"u004A"), u'J');
    EXPECT_EQ(DecodeEscape(u"q"), 0);
    EXPECT_EQ(DecodeEscape(u""), 0);
}

// 256 is the deepest nesting accepted, and the innermost empty container counts as a level: 255
// objects around one {} make 256.
TEST(NestingTest, TwoHundredFiftySixLevelsParse) {
    const std::u16string text = Repeated(u"[", 256) + Repeated(u"]", 256);
    Document document;
    EXPECT_EQ(document.Parse(text.c_str()), 1);
    const std::u16string objects = Repeated(u"{\"a\":", 255) + u"{}" + Repeated(u"}", 255);
    EXPECT_EQ(document.Parse(objects.c_str()), 1);
}

struct NestingCase {
    const char* name;
    std::int32_t kind;
    std::u16string text;
    std::int32_t column;  // of the value one level too deep
};

class NestingLimitTest : public ::testing::TestWithParam<NestingCase> {};

// The value beyond the limit is reported as if it were missing, at its own opening unit. The depth
// must be back at 0 afterwards, although the failure came 256 levels down.
TEST_P(NestingLimitTest, OneLevelMoreFailsInItsContainer) {
    const NestingCase& testCase = GetParam();
    std::unique_ptr<Value> root(CreateValue(testCase.kind, nullptr));
    Cursor cursor(testCase.text.c_str());
    EXPECT_EQ(root->Parse(cursor), 0);
    EXPECT_EQ(cursor.error.code, errorValueMissing);
    EXPECT_EQ(cursor.error.line, 1);
    EXPECT_EQ(cursor.error.column, testCase.column);
    EXPECT_EQ(cursor.depth, 0);
}

// The column is the number of units before the refused value, plus 1. Each {"a": takes 5 units, so
// the 257th object starts at 256 * 5 + 1 = 1281. In the mixed text [{"a": takes 6 units and opens
// two levels, so 128 of them use up the limit and [1] is refused at 769.
INSTANTIATE_TEST_SUITE_P(
    Texts, NestingLimitTest,
    ::testing::Values(
        NestingCase{"Arrays", TypeArray, Repeated(u"[", 257) + Repeated(u"]", 257), 257},
        NestingCase{"Objects", TypeObject, Repeated(u"{\"a\":", 256) + u"{}" + Repeated(u"}", 256),
                    256 * 5 + 1},
        NestingCase{"Mixed", TypeArray, Repeated(u"[{\"a\":", 128) + u"[1]", 128 * 6 + 1},
        // Far deeper than any stack could take one frame per level for.
        NestingCase{"Unbounded", TypeArray, Repeated(u"[", 100000), 257}),
    CaseName());

// The outer 256 levels are not kept as a partial tree: a document holds either a completely read
// root or none.
TEST(NestingTest, DocumentFailsOnTooDeepText) {
    const std::u16string text = Repeated(u"[", 257) + Repeated(u"]", 257);
    Document document;
    EXPECT_EQ(document.Parse(text.c_str()), 0);
    EXPECT_TRUE(document.IsEmpty());
}

}  // namespace
}  // namespace PnJson

namespace PnJson {
namespace {

struct DuplicateCase {
    const char* name;
    std::u16string text;
    std::u16string tree;  // compact text of the object read
};

class DuplicateKeyTest : public ::testing::TestWithParam<DuplicateCase> {};

// Besides the text, checks the links back: each value's place must point at the very entry that
// holds it, also after a duplicate has replaced an earlier value. The loop variable has to be a
// reference, since a copy of the entry would have another address.
TEST_P(DuplicateKeyTest, LastDuplicateWinsInKeyOrder) {
    const DuplicateCase& testCase = GetParam();
    Document document;
    ASSERT_EQ(document.Parse(testCase.text.c_str()), 1);
    EXPECT_EQ(Compact(*document.value), testCase.tree);
    // The cast is unchecked, so each text in the table must have an object as its root.
    for (const auto& member : static_cast<const ValueObject*>(document.value)->Entries()) {
        EXPECT_EQ(member.second->place.member, &member);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DuplicateKeyTest,
    ::testing::Values(
        DuplicateCase{"InOrder", u"{\"a\":1,\"a\":2,\"b\":3}", u"{\"a\":2,\"b\":3}"},
        DuplicateCase{"Interleaved", u"{\"b\":1,\"a\":2,\"b\":3,\"a\":4,\"c\":5}",
                      u"{\"a\":4,\"b\":3,\"c\":5}"},
        DuplicateCase{"ThreeTimesAtTheEnd", u"{\"z\":0,\"k\":1,\"k\":2,\"k\":3}",
                      u"{\"k\":3,\"z\":0}"},
        DuplicateCase{"ContainerReplacedByContainer", u"{\"k\":[1,{\"x\":1}],\"k\":{\"y\":[]}}",
                      u"{\"k\":{\"y\":[]}}"},
        DuplicateCase{"EscapedKeyEqualsPlainKey", u"{\"ab\":1,\"a\\u0062\":2}", u"{\"ab\":2}"},
        DuplicateCase{"PrefixBeforeLongerKey", u"{\"abc\":1,\"ab\":2,\"\":3}",
                      u"{\"\":3,\"ab\":2,\"abc\":1}"}),
    CaseName());

TEST(NestingTest, ItemsPendingAtEveryLevelParseAndWriteBack) {
    // Each level holds items before and after its nested container, so that every level's
    // items wait on the parser's stack while the deeper ones are read: 127 times two levels
    // and two innermost arrays, 256 levels.
    const std::u16string text =
        Repeated(u"[1,{\"k\":\"v\",\"n\":", 127) + u"[[]]" + Repeated(u",\"a\":2},3]", 127);
    Document document;
    ASSERT_EQ(document.Parse(text.c_str()), 1);
    // Key order moves "a":2 from behind the nested container to the front of its object, so the
    // closing piece shrinks to },3] and the opening piece grows.
    EXPECT_EQ(Compact(*document.value),
              Repeated(u"[1,{\"a\":2,\"k\":\"v\",\"n\":", 127) + u"[[]]" + Repeated(u"},3]", 127));
    // One level more fails.
    const std::u16string deeper =
        Repeated(u"[1,{\"k\":\"v\",\"n\":", 127) + u"[[[]]]" + Repeated(u",\"a\":2},3]", 127);
    EXPECT_EQ(document.Parse(deeper.c_str()), 0);
    EXPECT_TRUE(document.IsEmpty());
}

struct KeptCase {
    const char* name;
    std::int32_t kind;
    std::u16string text;
    std::u16string kept;  // compact text of the container after the failed parse
};

class FailedContainerTest : public ::testing::TestWithParam<KeptCase> {};

// Items complete before the failure must reach the container even though Parse returns 0, so a
// caller cannot take a failed container for an empty one.
TEST_P(FailedContainerTest, KeepsTheItemsReadBeforeTheFailure) {
    const KeptCase& testCase = GetParam();
    std::unique_ptr<Value> container(CreateValue(testCase.kind, nullptr));
    Cursor cursor(testCase.text.c_str());
    EXPECT_EQ(container->Parse(cursor), 0);
    EXPECT_EQ(Compact(*container), testCase.kept);
}

// A nested container that fails is dropped together with its own items: for "a":[3,"s" 4] neither
// the key nor the 3 survives, and only the outer "b":1 stays. Duplicates are settled on the
// failure path as well, so "b":1,"b":2 before the missing colon leaves "b":2.
INSTANTIATE_TEST_SUITE_P(
    Texts, FailedContainerTest,
    ::testing::Values(KeptCase{"ArrayBeforeMissingComma", TypeArray, u"[1, 2 x]", u"[1,2]"},
                      KeptCase{"ArrayBeforeBadElement", TypeArray, u"[\"a\", {\"k\":1}, -]",
                               u"[\"a\",{\"k\":1}]"},
                      KeptCase{"ObjectBeforeBadValue", TypeObject,
                               u"{\"b\":1,\"a\":[3,\"s\"],\"c\":x}", u"{\"a\":[3,\"s\"],\"b\":1}"},
                      KeptCase{"ObjectWithoutTheFailedContainer", TypeObject,
                               u"{\"b\":1,\"a\":[3,\"s\" 4],\"c\":1}", u"{\"b\":1}"},
                      KeptCase{"ObjectBeforeMissingColon", TypeObject, u"{\"b\":1,\"b\":2,\"a\" 2}",
                               u"{\"b\":2}"},
                      KeptCase{"ObjectBeforeBadKey", TypeObject, u"{\"b\":1, x}", u"{\"b\":1}"}),
    CaseName());

TEST(ValueOfItsOwnTest, ParsesOnTheHeapAndAddsToWhatItHolds) {
    // As the authoring tools parse with a value on the stack: no document, no arena.
    ValueArray array(nullptr);
    Cursor first(u"[1, {\"b\" : \"text\", \"a\" : [true]}]");
    ASSERT_EQ(array.Parse(first), 1);
    Cursor second(u"[\"more\"]");
    ASSERT_EQ(array.Parse(second), 1);
    EXPECT_EQ(Compact(array), u"[1,{\"a\":[true],\"b\":\"text\"},\"more\"]");
    // Indexes run on from the elements already held: the first parse filled 0 and 1, so the
    // element added by the second gets 2.
    EXPECT_EQ(array.ElementAt(2)->place.index, 2);
    ValueObject object(nullptr);
    Cursor members(u"{\"m\":1,\"b\":2}");
    ASSERT_EQ(object.Parse(members), 1);
    Cursor more(u"{\"z\":3,\"b\":4,\"a\":5}");
    ASSERT_EQ(object.Parse(more), 1);
    // The second parse merges instead of appending: b goes from 2 to 4, while a and z take their
    // places in key order around m.
    EXPECT_EQ(Compact(object), u"{\"a\":5,\"b\":4,\"m\":1,\"z\":3}");
    // Values from both parses must point at the entries as they stand after the merge, not at
    // where they were before it.
    for (const auto& member : object.Entries()) {
        EXPECT_EQ(member.second->place.member, &member);
    }
    // A failed parse keeps what the value held and leaves nothing behind.
    Cursor broken(u"{\"c\":[1,2,\"x\" 3]}");
    EXPECT_EQ(object.Parse(broken), 0);
    // The four are a, b, m and z. The value of c failed at the missing comma, so c is not added.
    EXPECT_EQ(object.Size(), 4);
}

}  // namespace
}  // namespace PnJson

namespace PnJson {
namespace {

// A length shorter than the text ends it there, though the unit after it is no zero: nothing
// past the length is read.
struct GivenLengthCase {
    const char* name;
    std::int32_t kind;
    std::u16string text;
    // Smaller than the size of the text in each row, leaving out just the closing unit.
    std::int32_t length;
    std::int32_t code;
    std::int32_t column;
};

class GivenLengthTest : public ::testing::TestWithParam<GivenLengthCase> {};

// With the whole text each row would parse, so a single read past the length would turn the
// expected failure into a success.
TEST_P(GivenLengthTest, TextEndsAtTheLength) {
    const GivenLengthCase& testCase = GetParam();
    std::unique_ptr<Value> value(CreateValue(testCase.kind, nullptr));
    Cursor cursor(testCase.text.c_str(), testCase.length);
    EXPECT_EQ(value->Parse(cursor), 0);
    EXPECT_EQ(cursor.error.code, testCase.code);
    EXPECT_EQ(cursor.error.line, 1);
    EXPECT_EQ(cursor.error.column, testCase.column);
    // Reading stops exactly at the length, which is why the expected column is the length plus 1:
    // [12] cut to 3 units fails at column 4 for want of a comma or bracket.
    EXPECT_EQ(cursor.pos, testCase.length);
    EXPECT_EQ(cursor.remaining, 0);
    // The cursor advances by its position and keeps the pointer to the start of the text.
    EXPECT_EQ(cursor.text, testCase.text.c_str());
}

INSTANTIATE_TEST_SUITE_P(Texts, GivenLengthTest,
                         ::testing::Values(GivenLengthCase{"ArrayCutBeforeItsBracket", TypeArray,
                                                           u"[12]", 3, 7, 4},
                                           GivenLengthCase{"StringCutBeforeItsQuotationMark",
                                                           TypeString, u"\"ab\"", 3, 4, 4},
                                           GivenLengthCase{"ObjectCutBeforeItsBrace", TypeObject,
                                                           u"{\"k\":1}", 6, 7, 7}),
                         CaseName());

TEST(GivenLengthTest, DocumentReadsNoFurtherThanTheLength) {
    Document document;
    // Only [1 is visible here, so the array is never closed and no root remains.
    EXPECT_EQ(document.Parse(u"[1]", 2), 0);
    EXPECT_TRUE(document.IsEmpty());
    // The x lies outside the length, and would not matter inside it either, since a document
    // ignores what follows its root.
    ASSERT_EQ(document.Parse(u"[1]x", 3), 1);
    EXPECT_EQ(Compact(*document.value), u"[1]");
}

}  // namespace
}  // namespace PnJson
