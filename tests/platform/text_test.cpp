// Text conversions of the system backend; the same answers on both builds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/platform.h"

namespace lumenpyx::platform {
namespace {

// Runs the conversions of SystemPlatform over literal texts, with one set of expected answers for
// every system. Each conversion returns an optional, which is asserted before it is read.
// Ill-formed input does not make it empty: the bad part becomes U+FFFD and the text around it is
// kept. Empty input likewise gives an empty text, not nullopt.
struct DecodeCase {
    const char* label;
    std::string bytes;
    std::u16string text;
};

TEST(TextTest, Utf8ToUtf16) {
    const DecodeCase cases[] = {
        {"ascii", "plain", u"plain"},
        {"two-byte", "caf\xC3\xA9", u"caf\u00E9"},
        {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
        {"four-byte", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"byte that never occurs", "a\xFFz", u"a\uFFFDz"},
        {"empty", "", u""},
    };
    for (const DecodeCase& decodeCase : cases) {
        SCOPED_TRACE(decodeCase.label);
        const std::optional<std::u16string> text =
            SystemPlatform().MultiByteToUtf16(CodePage::utf8, decodeCase.bytes);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, decodeCase.text);
    }
}

TEST(TextTest, AnsiIsWindows1252) {
    // Bytes 80 and 92 tell Windows-1252 from Latin-1, which has control codes there; E9 and FF are
    // the same in both.
    const std::optional<std::u16string> text =
        SystemPlatform().MultiByteToUtf16(CodePage::ansi, "a\x80\x92\xE9\xFF");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, u"a\u20AC\u2019\u00E9\u00FF");
}

TEST(TextTest, Utf16ToUtf8) {
    struct EncodeCase {
        const char* label;
        std::u16string text;
        std::string bytes;
    };
    // The lone surrogates are put together from char16_t values because a universal character name
    // in a literal may not name a surrogate. Each becomes the three bytes of U+FFFD, whereas the
    // pair for U+1F600 becomes one four-byte sequence.
    const EncodeCase cases[] = {
        {"ascii", u"plain", "plain"},
        {"two-byte", u"caf\u00E9", "caf\xC3\xA9"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"z", "a\xEF\xBF\xBDz"},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
        {"empty", u"", ""},
    };
    for (const EncodeCase& encodeCase : cases) {
        SCOPED_TRACE(encodeCase.label);
        const std::optional<std::string> bytes = SystemPlatform().Utf16ToUtf8(encodeCase.text);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, encodeCase.bytes);
    }
}

}  // namespace
}  // namespace lumenpyx::platform
