/*
 * Runs a shared table of JSON texts through the tree-building parser and the pull reader, so that
 * the two cannot come to accept different grammars. The parser reads each text twice,
 * zero-terminated and with a given length, and both readings must end in the same verdict and
 * error. The pull reader sees just the texts whose root is an array, first as UTF-16 and then,
 * where the text can be encoded, as UTF-8.
 */
#include "json/grammar.h"

#include <string>

#include <gtest/gtest.h>

#include "json/parser.h"
#include "json/text_reader.h"
#include "json/value.h"
#include "platform/text_conversion.h"
#include "support/grammar_cases.h"

namespace PnJson {
namespace {

using lumenpyx::testing::GrammarCase;
using lumenpyx::testing::GrammarCases;
using lumenpyx::testing::RootIsArray;

// The error lint reports for a refused text: the array reading's where the root is an array,
// else the document's.
Error ReportedError(const std::u16string& text, const Document& document) {
    if (!RootIsArray(text)) {
        return document.error;
    }
    // The document tries an object after a failed array, and that attempt's error replaces the
    // array's. Reading the text again as an array alone brings the array's own error back.
    Cursor cursor(text.c_str());
    ValueArray(nullptr).Parse(cursor);
    return cursor.error;
}

// The pull reader's verdict on a text whose root is an array.
template <typename Unit>
bool PullReaderReads(const std::basic_string<Unit>& text) {
    TextReader<Unit> reader(text.c_str(), static_cast<std::int32_t>(text.size()));
    return reader.PeekItem() == ItemKind::array && reader.SkipItem();
}

class GrammarCaseTest : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(GrammarCaseTest, ParserReadsAsTheTableSays) {
    const GrammarCase& testCase = GetParam();
    Document document;
    ASSERT_EQ(document.Parse(testCase.text.c_str()), testCase.parses ? 1 : 0);
    Document measured;
    EXPECT_EQ(measured.Parse(testCase.text.data(), static_cast<std::int32_t>(testCase.text.size())),
              testCase.parses ? 1 : 0);
    if (testCase.parses) {
        return;
    }
    EXPECT_EQ(measured.error.code, document.error.code);
    EXPECT_EQ(measured.error.column, document.error.column);
    const Error error = ReportedError(testCase.text, document);
    if (testCase.cutShort) {
        // The whole text is one line, so the column tells the offset.
        EXPECT_EQ(error.line, 1);
        EXPECT_GE(error.column - 1, static_cast<std::int32_t>(testCase.text.size()) - 5);
        EXPECT_LE(error.column - 1, static_cast<std::int32_t>(testCase.text.size()));
        return;
    }
    EXPECT_EQ(error.code, testCase.code);
    EXPECT_EQ(error.line, testCase.line);
    EXPECT_EQ(error.column, testCase.column);
}

TEST_P(GrammarCaseTest, PullReaderAgreesWithTheParser) {
    const GrammarCase& testCase = GetParam();
    if (!RootIsArray(testCase.text)) {
        GTEST_SKIP() << "the engine hands a text whose root is no array to the parser";
    }
    EXPECT_EQ(PullReaderReads(testCase.text), testCase.parses);
    const std::string bytes = lumenpyx::platform::EncodeUtf8(testCase.text);
    // Tested only after the UTF-16 reading above, so a text with a lone surrogate still has that
    // verdict checked before the skip.
    if (ValidUtf8Length(bytes) != static_cast<std::int32_t>(bytes.size())) {
        GTEST_SKIP() << "a lone surrogate has no UTF-8 form";
    }
    EXPECT_EQ(PullReaderReads(bytes), testCase.parses);
}

INSTANTIATE_TEST_SUITE_P(Table, GrammarCaseTest, ::testing::ValuesIn(GrammarCases()),
                         [](const auto& param) {
                             return lumenpyx::testing::TestNameOf(param.param);
                         });

}  // namespace
}  // namespace PnJson
