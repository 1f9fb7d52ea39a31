// The UTF-8 pieces of a saved file written straight from values: the same bytes as the UTF-8
// of the writer's text for them.
#include "json/utf8_writer.h"

#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "json/writer.h"
#include "platform/text_conversion.h"

namespace PnJson {
namespace {

using lumenpyx::platform::EncodeUtf8;

// The buffer is exactly as long as the measured length, so the write must end at its last byte.
// QuotedUtf8Length and WriteQuotedUtf8 have to agree on each unit, and the returned end pointer
// shows whether they do.
std::string QuotedUtf8(std::u16string_view text) {
    std::string bytes(QuotedUtf8Length(text), '\0');
    const char* end = WriteQuotedUtf8(bytes.data(), text);
    EXPECT_EQ(end, bytes.data() + bytes.size()) << "the measured length is not the written one";
    return bytes;
}

// The expected bytes take the longer route: escaped as UTF-16 first, then converted as a whole.
std::string WritersQuotedUtf8(std::u16string_view text) {
    std::u16string quoted;
    WriteQuoted(quoted, text);
    return EncodeUtf8(quoted);
}

TEST(Utf8WriterTest, EveryUnitOutsideTheSurrogatesIsWrittenAsTheWritersTextInUtf8) {
    // The counter is wider than a code unit: a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would never end.
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            continue;
        }
        const std::u16string text = {u'a', static_cast<char16_t>(unit), u'z'};
        ASSERT_EQ(QuotedUtf8(text), WritersQuotedUtf8(text)) << "unit " << unit;
    }
}

TEST(Utf8WriterTest, SurrogatePairsAreOneCharacterAndLoneSurrogatesAreEscaped) {
    struct SurrogateCase {
        const char* name;
        std::u16string text;
        std::string bytes;
    };
    // A hex escape takes in every hex digit after it, so the literal is split before the letter b;
    // otherwise \x80 and b would be read as one number. In the last case the first high surrogate
    // has no low one behind it and is escaped, while 0xD801 and 0xDC37 join to U+10437, four bytes
    // in UTF-8.
    const SurrogateCase cases[] = {
        {"first pair", u"\U00010000", "\"\xF0\x90\x80\x80\""},
        {"last pair", u"\U0010FFFF", "\"\xF4\x8F\xBF\xBF\""},
        {"pair among text", u"a\U0001F600b",
         "\"a\xF0\x9F\x98\x80"
         "b\""},
        {"high alone", {u'a', char16_t(0xD800), u'b'}, "\"a\\ud800b\""},
        {"high at the end", {u'a', char16_t(0xDBFF)}, "\"a\\udbff\""},
        {"low alone", {char16_t(0xDC00)}, "\"\\udc00\""},
        {"reversed pair", {char16_t(0xDFFF), char16_t(0xD800)}, "\"\\udfff\\ud800\""},
        {"two highs then a low",
         {char16_t(0xD800), char16_t(0xD801), char16_t(0xDC37)},
         "\"\\ud800\xF0\x90\x90\xB7\""},
    };
    for (const SurrogateCase& surrogateCase : cases) {
        SCOPED_TRACE(surrogateCase.name);
        EXPECT_EQ(QuotedUtf8(surrogateCase.text), surrogateCase.bytes);
    }
    // Paired, they are the writer's text in UTF-8 as well.
    EXPECT_EQ(QuotedUtf8(u"\U0001F600"), WritersQuotedUtf8(u"\U0001F600"));
}

TEST(Utf8WriterTest, EmptyTextIsTwoQuotationMarks) {
    EXPECT_EQ(QuotedUtf8(u""), "\"\"");
}

TEST(Utf8WriterTest, DecimalIsTheWritersNumberText) {
    // The numbers sit on both sides of a change in length, such as 99 and 100. INT_MIN needs 11
    // bytes, and its magnitude does not fit in 32 bits, so it cannot simply be negated.
    for (const std::int32_t number : {0, 7, 9, -1, -9, 10, -10, 99, 100, 999999999, 1000000000,
                                      -1000000000, 2147483647, -2147483647, INT_MIN}) {
        std::string bytes(DecimalLength(number), '\0');
        EXPECT_EQ(WriteDecimal(bytes.data(), number), bytes.data() + bytes.size());
        EXPECT_EQ(bytes, std::to_string(number));
    }
}

}  // namespace
}  // namespace PnJson
