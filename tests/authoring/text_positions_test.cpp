#include "text_positions.h"

#include <gtest/gtest.h>

namespace lumenpyx::authoring {
namespace {

// The index answers what counting from the start answers, at every offset and past both ends.
TEST(TextPositionsTest, AnswersWhatPositionOfAnswers) {
    const std::u16string_view texts[] = {
        u"", u"[1]", u"\n", u"\n\n", u"a\nb", u"a\r\nbc\n", u"[\n  {\"id\": \"x\"},\n\n  2\n]",
    };
    for (const std::u16string_view text : texts) {
        const TextPositions positions(text);
        for (std::int32_t offset = -2; offset <= static_cast<std::int32_t>(text.size()) + 2;
             ++offset) {
            const TextPosition expected = PositionOf(text, offset);
            const TextPosition indexed = positions.Of(offset);
            EXPECT_EQ(indexed.line, expected.line) << offset;
            EXPECT_EQ(indexed.column, expected.column) << offset;
        }
    }
}

}  // namespace
}  // namespace lumenpyx::authoring
