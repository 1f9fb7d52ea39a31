// The portable converters that the POSIX backend, the test doubles and the readers of text share.
#include "platform/text_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace lumenpyx::platform {
namespace {

// Compares the converters with tables of literal bytes and UTF-16 text, naming the failing row by
// its label. Ill-formed input still gives a result: DecodeUtf8 and EncodeUtf8 put U+FFFD for what
// they cannot convert, while DecodeWindows1252 turns an unassigned byte into the code unit of
// equal value. DecodeCase serves both of these decoders; the UTF-16 cases hold two expected texts,
// since two functions read the same bytes differently.
struct DecodeCase {
    const char* label;
    std::string bytes;
    std::u16string text;
};

TEST(TextConversionTest, DecodeUtf8ReplacesEachIllFormedPartOnce) {
    // A sequence that is valid until it is cut costs one U+FFFD: E2 82 before z gives one, and the
    // z survives. A byte that cannot follow its lead is judged afresh: after E0 the least allowed
    // is A0, so E0 80 AF gives three.
    const DecodeCase cases[] = {
        {"well formed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600"},
        {"sequence cut at the end", "a\xE2\x82", u"a\uFFFD"},
        {"sequence cut by ascii", "\xE2\x82z", u"\uFFFDz"},
        {"overlong two-byte form", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"lead bytes F5 to FF", "\xF5\xFF", u"\uFFFD\uFFFD"},
        {"two leads in a row", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
        {"zero byte kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const DecodeCase& decodeCase : cases) {
        SCOPED_TRACE(decodeCase.label);
        EXPECT_EQ(DecodeUtf8(decodeCase.bytes), decodeCase.text);
    }
}

TEST(TextConversionTest, EncodeUtf8RoundTripsAndReplacesLoneSurrogates) {
    // Characters at the edges of the encoded lengths: U+0800 is the first of three bytes and
    // U+FFFF the last, U+10000 the first that needs a surrogate pair.
    const std::u16string text = u"a\u00E9\u0800\uFFFF\U00010000\U0010FFFF";
    EXPECT_EQ(DecodeUtf8(EncodeUtf8(text)), text);
    // Low before high forms no pair, so each unit becomes its own EF BF BD, which is U+FFFD in
    // UTF-8.
    const std::u16string reversedPair = {char16_t(0xDC00), char16_t(0xD800)};
    EXPECT_EQ(EncodeUtf8(reversedPair), "\xEF\xBF\xBD\xEF\xBF\xBD");
    const std::u16string highAtEnd = {u'a', char16_t(0xDBFF)};
    EXPECT_EQ(EncodeUtf8(highAtEnd), "a\xEF\xBF\xBD");
}

TEST(TextConversionTest, DecodeWindows1252) {
    const DecodeCase cases[] = {
        {"ascii and latin-1", "a\xA0\xE9\xFF", u"a\u00A0\u00E9\u00FF"},
        {"the 0x80 row", "\x80\x8A\x9F", u"\u20AC\u0160\u0178"},
        {"unassigned bytes", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
    };
    for (const DecodeCase& decodeCase : cases) {
        SCOPED_TRACE(decodeCase.label);
        EXPECT_EQ(DecodeWindows1252(decodeCase.bytes), decodeCase.text);
    }
}

TEST(TextConversionTest, DecodeUtf16LittleEndian) {
    struct Utf16Case {
        const char* label;
        std::string bytes;
        std::u16string whole;
        std::u16string string;  // as a string in a zeroed buffer
    };
    // The whole decoding keeps zero units and drops an odd last byte. The string decoding stops at
    // the first zero unit and completes an odd last byte with a zero: 61 00 62 gives "a" for the
    // one and "ab" for the other.
    const Utf16Case cases[] = {
        {"empty", "", u"", u""},
        {"low byte first", std::string("A\0\xAC\x20", 4), u"A\u20AC", u"A\u20AC"},
        {"zero unit", std::string("a\0\0\0b\0", 6), std::u16string(u"a\0b", 3), u"a"},
        {"zero low byte only", std::string("\0\x01", 2), u"\u0100", u"\u0100"},
        {"odd last byte", std::string("a\0b", 3), u"a", u"ab"},
        {"odd zero last byte", std::string("a\0\0", 3), u"a", u"a"},
    };
    for (const Utf16Case& utf16Case : cases) {
        SCOPED_TRACE(utf16Case.label);
        EXPECT_EQ(DecodeUtf16LittleEndian(utf16Case.bytes), utf16Case.whole);
        EXPECT_EQ(DecodeUtf16LittleEndianString(utf16Case.bytes), utf16Case.string);
    }
}

TEST(TextConversionTest, FoldAsciiCaseLowersOnlyAToZ) {
    // The characters next to both letter ranges stay, and so do U+00C4 and U+0130, although
    // Unicode has lower case for them.
    EXPECT_EQ(FoldAsciiCase(u"@AZ[`az{\u00C4\u0130"), u"@az[`az{\u00C4\u0130");
    EXPECT_EQ(FoldAsciiCase(u'Q'), u'q');
    EXPECT_EQ(FoldAsciiCase(u'\u00C9'), u'\u00C9');
}

TEST(TextConversionTest, HexDigitValue) {
    // The refused units include the direct neighbours of each accepted range, and U+FF10, a
    // full-width zero. Failure is -1 because 0 is a digit's value.
    const std::pair<char16_t, int> cases[] = {
        {u'0', 0},  {u'9', 9},  {u'a', 10}, {u'f', 15},      {u'A', 10},
        {u'F', 15}, {u'/', -1}, {u':', -1}, {u'@', -1},      {u'G', -1},
        {u'`', -1}, {u'g', -1}, {u' ', -1}, {u'\uFF10', -1}, {u'\0', -1},
    };
    for (const auto& [unit, value] : cases) {
        SCOPED_TRACE(static_cast<int>(unit));
        EXPECT_EQ(HexDigitValue(unit), value);
    }
}

}  // namespace
}  // namespace lumenpyx::platform
