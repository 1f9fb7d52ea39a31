/*
 * Checks which known key is suggested for a misspelt one, and the edit distance between two words.
 */
#include "key_suggestion.h"

#include <gtest/gtest.h>

namespace lumenpyx::authoring {
namespace {

TEST(KeySuggestionTest, NearMissesNameTheKeyMeant) {
    const std::vector<std::u16string_view> strategyKeys = {u"id", u"name", u"percentage", u"hit"};
    const std::vector<std::u16string_view> layerKeys = {u"id", u"ver", u"consistent",
                                                        u"strategies"};
    struct Case {
        std::u16string_view key;
        // A reference, so the two key lists must outlive the table.
        const std::vector<std::u16string_view>& known;
        std::optional<std::u16string_view> meant;
    };
    // One slip is forgiven: "vers" has a letter too many and "ix" one wrong letter. "xy" shares no
    // letter with "id", so in a key that short nothing is suggested.
    const Case cases[] = {
        {u"percentgae", strategyKeys, u"percentage"},  // two letters swapped
        {u"stratgies", layerKeys, u"strategies"},      // one letter left out
        {u"Percentage", strategyKeys, u"percentage"},  // letter case
        {u"percent", strategyKeys, std::nullopt},      // three letters short
        {u"version", layerKeys, std::nullopt},
        {u"vers", layerKeys, u"ver"},
        {u"ix", strategyKeys, u"id"},
        {u"xy", strategyKeys, std::nullopt},
        {u"owner", layerKeys, std::nullopt},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(SuggestedKey(testCase.key, testCase.known), testCase.meant)
            << std::string(testCase.key.begin(), testCase.key.end());
    }
    EXPECT_EQ(EditDistance(u"", u"abc"), 3u);
    // Swapping two neighbours counts as one edit; as two replacements it would be 2.
    EXPECT_EQ(EditDistance(u"ab", u"ba"), 1u);
}

}  // namespace
}  // namespace lumenpyx::authoring
