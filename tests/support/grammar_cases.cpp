/*
 * Builds the table of texts that a JSON-like grammar must read or refuse, with the error code and
 * position expected of a refusal. Accepted and Refused fill in single cases, and the nesting
 * helpers make texts too long to write out. GrammarCases lists the cases by topic and then adds
 * one longer text with all its shorter prefixes. PrintTo and TestNameOf turn a case into readable
 * test output, and RootIsArray sorts texts by their first unit that is not blank.
 */
#include "grammar_cases.h"

#include <cctype>
#include <cstddef>
#include <string_view>
#include <utility>

namespace lumenpyx::testing {
namespace {

// The error codes as the component records them.
constexpr std::int32_t objectExpected = 1;
// A key was due and something else stands there, as in {1:2} or after a trailing comma. A text
// ending right at a key's opening quote gets this code too.
constexpr std::int32_t stringExpected = 3;
// Reported one past the last unit: the five units of ["abc give column 6.
constexpr std::int32_t stringUnclosed = 4;
// Only for a minus that ends the text inside a container. A minus followed by another unit, as in
// [-], is a missing value instead.
constexpr std::int32_t numberCutShort = 5;
// Also used when the text ends with the colon itself; [{"a": is then reported at the colon, column
// 6.
constexpr std::int32_t colonExpected = 6;
// A value was read, but neither a comma nor the closing bracket follows. Fractions end up here: in
// [1.5] the 1 is a whole value and the point at column 3 is the error.
constexpr std::int32_t separatorExpected = 7;
// Reported at the unit after the backslash, even when a later digit is the bad one: column 4 for a
// string that opens an array.
constexpr std::int32_t invalidEscape = 8;
// No value can start at this unit. A container nested too deeply gets this code as well, at its
// opening bracket.
constexpr std::int32_t valueMissing = 9;
// For a text that ends with the opening bracket of an array. With a blank after the bracket, it is
// a missing value instead.
constexpr std::int32_t arrayExpected = 10;

// Sets no code or position, since a text that reads has none to compare.
GrammarCase Accepted(std::string name, std::u16string text) {
    GrammarCase accepted;
    accepted.name = std::move(name);
    accepted.text = std::move(text);
    accepted.parses = true;
    return accepted;
}

// Line and column count from 1, in UTF-16 units. tooDeep is the index, from 0, of the container
// that exceeds the nesting limit, and -1 when depth is not the cause. For 257 arrays that is index
// 256, column 257.
GrammarCase Refused(std::string name, std::u16string text, std::int32_t code, std::int32_t line,
                    std::int32_t column, std::int32_t tooDeep = -1) {
    GrammarCase refused;
    refused.name = std::move(name);
    refused.text = std::move(text);
    refused.code = code;
    refused.line = line;
    refused.column = column;
    refused.tooDeep = tooDeep;
    return refused;
}

std::u16string Repeated(std::u16string_view part, std::size_t count) {
    std::u16string text;
    for (std::size_t index = 0; index < count; ++index) {
        text += part;
    }
    return text;
}

// Arrays nested levels deep around nothing.
std::u16string NestedArrays(std::size_t levels) {
    // Two levels give [[]]; the bracket of level n stands at index n - 1.
    return Repeated(u"[", levels) + Repeated(u"]", levels);
}

// Objects nested levels deep, each the member "a" of the one around it.
std::u16string NestedObjects(std::size_t levels) {
    // Needs at least one level, as levels - 1 is unsigned and would wrap at 0. Three levels give
    // {"a":{"a":{}}}. Each outer level adds five units before the next brace, so the 257th object
    // opens at index 256 * 5 = 1280, column 1281; inside an array, the 256th object opens at 1 +
    // 255 * 5 = 1276.
    return Repeated(u"{\"a\":", levels - 1) + u"{}" + Repeated(u"}", levels - 1);
}

// A text that reads, whose every shorter prefix the grammar must refuse.
constexpr char16_t wholeText[] =
    u"[{\"id\": \"a\\u00e9\\n\", \"n\": [1, -20, true, false, null], \"o\": {}}, [], \"\"]";

}  // namespace

void PrintTo(const GrammarCase& grammarCase, std::ostream* out) {
    *out << grammarCase.name;
}

std::string TestNameOf(const GrammarCase& grammarCase) {
    std::string name;
    for (const char letter : grammarCase.name) {
        // The cast matters because isalnum is undefined for negative char values. Names that
        // differ only in punctuation become equal here, so case names must differ in their letters
        // or digits: "empty array" gives empty_array.
        name += std::isalnum(static_cast<unsigned char>(letter)) != 0 ? letter : '_';
    }
    return name;
}

bool RootIsArray(const std::u16string& text) {
    // Just these four units are blanks, so a byte-order mark counts as the first unit and the
    // answer is false.
    const std::size_t first = text.find_first_not_of(u" \t\r\n");
    // The npos test comes first, so an empty or all-blank text answers false and is never indexed.
    return first != std::u16string::npos && text[first] == u'[';
}

std::vector<GrammarCase> GrammarCases() {
    std::vector<GrammarCase> cases = {
        // The root: bools and integers at the very start only, null never, text after the
        // root never looked at.
        Refused("empty", u"", objectExpected, 1, 1),
        Refused("only blanks", u" \t\r\n", objectExpected, 2, 1),
        Refused("byte-order mark as a unit", u"\xFEFF[]", objectExpected, 1, 1),
        Refused("null root", u"null", objectExpected, 1, 1),
        Refused("integer after a blank", u" 5", objectExpected, 1, 2),
        Refused("bool after a blank", u" true", objectExpected, 1, 2),
        Refused("minus alone", u"-", objectExpected, 1, 1),
        Refused("object without colon", u"{\"a\" 1}", colonExpected, 1, 6),
        Accepted("integer root", u"5"),
        Accepted("integer root, fraction not read", u"1.5"),
        Accepted("bool root", u"true"),
        Accepted("bool root, letters after it", u"falsex"),
        Accepted("string root after blanks", u" \"a\""),
        Accepted("empty array", u"[]"),
        Accepted("empty array with blanks", u"\t[ \r\n]\n"),
        Accepted("empty object", u"{ }"),
        Accepted("trailing words", u"[1] trailing words"),
        Accepted("trailing bracket", u"[1]]"),
        Accepted("trailing control unit", u"[1]\x01"),
        Accepted("two roots", u"{} {}"),
        // Escapes.
        Accepted("every short escape", u"[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]"),
        Accepted("unicode escape, lower and upper case", u"[\"\\u00e9\\u00E9\\uABCD\"]"),
        Refused("unknown escape", u"[\"\\x41\"]", invalidEscape, 1, 4),
        Refused("escape of zero", u"[\"\\u0000\"]", invalidEscape, 1, 4),
        Refused("non-hex digit", u"[\"\\u12G4\"]", invalidEscape, 1, 4),
        Refused("escape cut short", u"[\"\\u12", invalidEscape, 1, 4),
        Refused("backslash last", u"[\"\\", invalidEscape, 1, 4),
        Refused("upper-case escape letter", u"[\"\\N\"]", invalidEscape, 1, 4),
        // Surrogates pass as they are, escaped or not, paired or not.
        Accepted("escaped pair", u"[\"\\uD83D\\uDE00\"]"),
        Accepted("escaped lone high", u"[\"\\uD83D\"]"),
        Accepted("escaped lone low", u"[\"\\uDE00x\"]"),
        Accepted("escaped reversed pair", u"[\"\\uDE00\\uD83D\"]"),
        Accepted("raw pair", u"[\"\xD83D\xDE00\"]"),
        Accepted("raw lone high", u"[\"\xD83D\"]"),
        Accepted("raw lone low", u"[\"\xDE00\"]"),
        // Control units in strings are units like any other; outside they start nothing.
        Accepted("control units in a string", u"[\"\x01\t\x1F\x7F\"]"),
        Refused("control unit outside a string", u"[\x01]", valueMissing, 1, 2),
        Refused("line feed counts a line", u"[\"a\nb\", x]", valueMissing, 2, 5),
        Refused("carriage return counts a column", u"[\r\n  x]", valueMissing, 2, 3),
        Refused("surrogate pair counts two columns", u"[\"\xD83D\xDE00\" x]", separatorExpected, 1,
                7),
        // Numbers at every edge: 32-bit wrap-around, no sign but "-", no fraction, no exponent.
        Accepted("zero and negative zero", u"[0, -0]"),
        Accepted("leading zeros", u"[007]"),
        Accepted("the int32 edges", u"[2147483647, -2147483648]"),
        Accepted("past the int32 edges", u"[2147483648, -2147483649, 4294967296]"),
        Accepted("twenty digits", u"[99999999999999999999]"),
        Refused("minus without digits", u"[-]", valueMissing, 1, 3),
        Refused("minus last", u"[-", numberCutShort, 1, 3),
        Refused("two minus signs", u"[--1]", valueMissing, 1, 3),
        Refused("plus sign", u"[+1]", valueMissing, 1, 2),
        Refused("fraction", u"[1.5]", separatorExpected, 1, 3),
        Refused("exponent", u"[1e5]", separatorExpected, 1, 3),
        Refused("leading point", u"[.5]", valueMissing, 1, 2),
        Refused("two numbers", u"[1 2]", separatorExpected, 1, 4),
        Refused("number last", u"[1", separatorExpected, 1, 3),
        // Literals: case-sensitive, the unit after them not looked at.
        Accepted("every literal", u"[true,false,null]"),
        Refused("literal cut short", u"[tru]", valueMissing, 1, 2),
        Refused("null cut short", u"[nul", valueMissing, 1, 2),
        Refused("literal in capitals", u"[True]", valueMissing, 1, 2),
        Refused("letters after a literal", u"[nullx]", separatorExpected, 1, 6),
        // Containers.
        Accepted("duplicate keys", u"[{\"a\":1,\"a\":2}]"),
        Accepted("blanks everywhere", u"[ { \"a\" : [ 1 , 2 ] , \"b\" : { } } ]"),
        // Runs of blanks longer than a word of bytes, and a unit among them that is no blank.
        Accepted("long blank runs", u"[\r\n\t\t        1,\t\t\t\t\t\t\t\t\t2\r\n\r\n        ]"),
        Refused("vertical tab among blanks", u"[1,\t\t\t\t\t\t\t\t\x0B2]", valueMissing, 1, 12),
        Refused("form feed after a long run", u"[1,                \f2]", valueMissing, 1, 20),
        Refused("trailing comma", u"[1,]", valueMissing, 1, 4),
        Refused("leading comma", u"[,1]", valueMissing, 1, 2),
        Refused("two commas", u"[1,,2]", valueMissing, 1, 4),
        Refused("comment", u"[1 /* x */]", separatorExpected, 1, 4),
        Refused("trailing comma in an object", u"[{\"a\":1,}]", stringExpected, 1, 9),
        Refused("member without value", u"[{\"a\":}]", valueMissing, 1, 7),
        Refused("member without colon", u"[{\"a\"}]", colonExpected, 1, 6),
        Refused("members without comma", u"[{\"a\":1 \"b\":2}]", separatorExpected, 1, 9),
        Refused("key not a string", u"[{1:2}]", stringExpected, 1, 3),
        Refused("single-quoted key", u"[{'a':2}]", stringExpected, 1, 3),
        // Truncations, each where the text ends or at its last unit.
        Refused("open bracket alone", u"[", arrayExpected, 1, 1),
        Refused("open bracket and blank", u"[ ", valueMissing, 1, 3),
        Refused("object unclosed", u"[{\"a\":1}", separatorExpected, 1, 9),
        Refused("brace last", u"[{", objectExpected, 1, 2),
        Refused("quote last", u"[{\"", stringExpected, 1, 3),
        Refused("key unclosed", u"[{\"a", stringUnclosed, 1, 5),
        Refused("colon last", u"[{\"a\":", colonExpected, 1, 6),
        Refused("string unclosed", u"[\"abc", stringUnclosed, 1, 6),
        Refused("inner array unclosed", u"[[]", separatorExpected, 1, 4),
        // Nesting: 256 levels read, the 257th fails in its container.
        Accepted("255 arrays", NestedArrays(255)),
        Accepted("256 arrays", NestedArrays(256)),
        Refused("257 arrays", NestedArrays(257), valueMissing, 1, 257, 256),
        Refused("a hundred thousand arrays", Repeated(u"[", 100000), valueMissing, 1, 257, 256),
        Accepted("255 objects", NestedObjects(255)),
        Accepted("256 objects", NestedObjects(256)),
        Refused("257 objects", NestedObjects(257), valueMissing, 1, 1281, 1280),
        Refused("257 arrays and objects", u"[" + NestedObjects(256) + u"]", valueMissing, 1, 1277,
                1276),
    };
    // Every text cut short of its end.
    const std::u16string whole(wholeText);
    // Shows that the full text reads, so a refused prefix fails because of the cut and not because
    // of its contents.
    cases.push_back(Accepted("whole text", whole));
    // Starts at 1 because the empty text is already in the table, and stops before the full
    // length. The outer array closes with the very last unit, so no prefix holds a finished root;
    // that must stay so if the text changes, since units after a root are ignored.
    for (std::size_t length = 1; length < whole.size(); ++length) {
        GrammarCase prefix;
        prefix.name = "prefix of " + std::to_string(length);
        prefix.text = whole.substr(0, length);
        // Marks the case without a code or position, which would differ from one cut to the next.
        prefix.cutShort = true;
        cases.push_back(std::move(prefix));
    }
    return cases;
}

}  // namespace lumenpyx::testing
