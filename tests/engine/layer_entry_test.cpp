/*
 * Pins down the behaviour of LayerTable and LayerEntry: walking order, lookup, insertion, erasure
 * and copying. The tests build tables with TableOf and turn them back into lists of ids with Walk,
 * so a whole table can be compared in one expectation.
 */
#include "engine/layer_entry.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace lumenpyx {
namespace {

// Lists the keys, not the id fields of the entries, so it shows the table's own order.
std::vector<std::u16string> Walk(const LayerTable& table) {
    std::vector<std::u16string> ids;
    for (const auto& [id, layer] : table) {
        ids.push_back(id);
    }
    return ids;
}

// Sets each entry's id by hand because inserting a key leaves that field empty. A repeated id
// would end up as one entry.
LayerTable TableOf(const std::vector<std::u16string>& ids) {
    LayerTable table;
    for (const std::u16string& id : ids) {
        table[id].id = id;
    }
    return table;
}

struct OrderCase {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::vector<std::u16string> inserted;
    std::vector<std::u16string> walked;
};

class LayerTableOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LayerTableOrder, WalksInOrdinalCodeUnitOrder) {
    EXPECT_EQ(Walk(TableOf(GetParam().inserted)), GetParam().walked);
}

// Each case inserts out of order and expects comparison unit by unit, with a prefix first. "100"
// precedes "9" because '1' is below '9'. 0x00FF precedes 0x0100, which a comparison of low bytes
// first would reverse. U+10000 starts with the unit 0xD800, below 0xE000. The id with a zero unit
// is built with its length, since a plain literal would stop at the zero and become "a".
INSTANTIATE_TEST_SUITE_P(
    Ids, LayerTableOrder,
    ::testing::Values(
        OrderCase{
            "UpperBeforeLowerPrefixFirst", {u"B", u"a", u"A", u"AB"}, {u"A", u"AB", u"B", u"a"}},
        OrderCase{"EmptyIdFirst", {u"x", u"", u"0"}, {u"", u"0", u"x"}},
        OrderCase{"DigitsAsText", {u"10", u"9", u"1", u"100"}, {u"1", u"10", u"100", u"9"}},
        // Ids longer than the four units compared at once, differing inside a step and past one,
        // in a unit's high byte as well as its low one.
        OrderCase{"LongIdsSharingAPrefix",
                  {u"layer-9", u"layer-10", u"layer\u0100", u"layer-1", u"layer-", u"layer-100",
                   u"layer\u00FF", u"layeq-zzzz", u"abcdefgh1", u"abcdefgh", u"abcdefgh0",
                   u"layer-\u0100!", u"layer-\u00FF!"},
                  {u"abcdefgh", u"abcdefgh0", u"abcdefgh1", u"layeq-zzzz", u"layer-", u"layer-1",
                   u"layer-10", u"layer-100", u"layer-9", u"layer-\u00FF!", u"layer-\u0100!",
                   u"layer\u00FF", u"layer\u0100"}},
        // Code units as unsigned numbers: a surrogate pair (U+10000) sorts below U+E000 and
        // U+FFFF, and everything above the ASCII range sorts after it.
        OrderCase{"SurrogateBelowPrivateUse",
                  {u"\uFFFF", u"\U00010000", u"\uE000", u"z", u"\u00E9"},
                  {u"z", u"\u00E9", u"\U00010000", u"\uE000", u"\uFFFF"}},
        OrderCase{"EmbeddedNulAfterShorterPrefix",
                  {std::u16string(u"a\0b", 3), u"a"},
                  {u"a", std::u16string(u"a\0b", 3)}}),
    [](const ::testing::TestParamInfo<OrderCase>& caseInfo) {
        return std::string(caseInfo.param.name);
    });

TEST(LayerTable, FindNeverInserts) {
    // The ids differ in case from those looked up, so "B" and "a" must both miss. The final size
    // shows that the misses added nothing, as operator[] would have.
    LayerTable table = TableOf({u"A", u"b"});
    EXPECT_EQ(table.find(u"B"), table.end());
    EXPECT_EQ(table.find(std::u16string_view(u"a")), table.end());
    EXPECT_NE(table.find(std::u16string_view(u"b")), table.end());
    EXPECT_EQ(table.size(), 2u);
}

TEST(LayerTable, FindOrInsertGivesDefaultsAndKeepsPositions) {
    LayerTable table = TableOf({u"A", u"C"});
    // Taken before the insertion on purpose: they must still point at A and C once B stands
    // between them.
    const auto positionOfA = table.find(u"A");
    const auto positionOfC = table.find(u"C");

    const LayerEntry& inserted = table[u"B"];

    // The key is not copied into the entry; whoever inserts has to set id.
    EXPECT_EQ(inserted.id, u"");
    EXPECT_EQ(inserted.ver, 0);
    // The one number here whose default is not 0.
    EXPECT_EQ(inserted.consistent, 1);
    EXPECT_TRUE(inserted.strategies.empty());
    EXPECT_EQ(inserted.stamp, 0);
    EXPECT_EQ(positionOfA->first, u"A");
    EXPECT_EQ(positionOfC->first, u"C");
    EXPECT_EQ(std::next(positionOfA)->first, u"B");
    EXPECT_EQ(Walk(table), (std::vector<std::u16string>{u"A", u"B", u"C"}));

    // An existing key gives back the stored entry, so the size stays 3 and the older position sees
    // the 9.
    table[u"A"].ver = 9;
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(positionOfA->second.ver, 9);
}

TEST(LayerTable, EraseByIdIgnoresAbsentIds) {
    LayerTable table = TableOf({u"A", u"B"});
    EXPECT_EQ(table.erase(u"a"), 0u);
    EXPECT_EQ(table.erase(u"A"), 1u);
    EXPECT_EQ(Walk(table), std::vector<std::u16string>{u"B"});
}

TEST(LayerTable, EraseDuringWalkVisitsEveryRemainingEntryOnce) {
    LayerTable table = TableOf({u"a", u"b", u"c", u"d", u"e", u"f", u"g"});
    // Covers two neighbours in the middle, b and c, and the last two, f and g, so erasing is
    // followed both by another erasure and by the end of the table.
    const std::u16string doomed = u"bcfg";
    std::vector<std::u16string> visited;
    for (auto position = table.begin(); position != table.end();) {
        visited.push_back(position->first);
        // Works as a membership test because every id here is a single unit.
        if (doomed.find(position->first) != std::u16string::npos) {
            // Erasing invalidates the position, so the walk goes on from the one erase returns.
            // Advancing again as well would skip c after b.
            position = table.erase(position);
        } else {
            ++position;
        }
    }
    EXPECT_EQ(visited, (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e", u"f", u"g"}));
    EXPECT_EQ(Walk(table), (std::vector<std::u16string>{u"a", u"d", u"e"}));
}

TEST(LayerEntry, CopiesAreDeep) {
    LayerEntry original;
    original.id = u"L";
    original.strategies.push_back(StrategyEntry{7, 1, u"name", 50});
    LayerEntry copy = original;
    // Changes a text in place, a number and the list's length, so sharing at any of these levels
    // would show in the original.
    copy.strategies[0].name[0] = u'N';
    copy.strategies[0].hit = 0;
    copy.strategies.push_back(StrategyEntry{});

    // Stops the test here on a wrong size, since the next lines index the list.
    ASSERT_EQ(original.strategies.size(), 1u);
    EXPECT_EQ(original.strategies[0].name, u"name");
    EXPECT_EQ(original.strategies[0].hit, 1);
}

}  // namespace
}  // namespace lumenpyx
