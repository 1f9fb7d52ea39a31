/*
 * Exercises node storage directly, then through the layer tables built on it. The table tests fill
 * a table with values derived from each index, put it through erasing, copying, moving or
 * swapping, and check that every layer still carries its own values. Comparing allocators tells
 * whether two tables share blocks or hold separate ones.
 */
#include "engine/node_blocks.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/layer_entry.h"

namespace lumenpyx {
namespace {

// The digits are ASCII, so widening them one by one gives valid UTF-16: 12 becomes u"layer-12".
std::u16string IdOf(int index) {
    const std::string digits = std::to_string(index);
    return u"layer-" + std::u16string(digits.begin(), digits.end());
}

// A table of that many layers, each with a strategy that names its layer, so that a node
// holding another layer's values shows.
LayerTable TableOf(int layers) {
    LayerTable table;
    for (int index = 0; index < layers; ++index) {
        LayerEntry& entry = table[IdOf(index)];
        entry.id = IdOf(index);
        entry.ver = index;
        entry.strategies.push_back({index, 0, IdOf(index), 100});
    }
    return table;
}

// The equal size plus a hit for every index rules out extra layers too. A failed ASSERT leaves
// only this helper, so the calling test goes on.
void ExpectWhole(const LayerTable& table, int layers) {
    ASSERT_EQ(table.size(), static_cast<std::size_t>(layers));
    for (int index = 0; index < layers; ++index) {
        const auto found = table.find(IdOf(index));
        ASSERT_NE(found, table.end()) << index;
        EXPECT_EQ(found->second.id, IdOf(index));
        EXPECT_EQ(found->second.ver, index);
        // Guards the [0] below against an empty vector.
        ASSERT_EQ(found->second.strategies.size(), 1u);
        EXPECT_EQ(found->second.strategies[0].name, IdOf(index));
    }
}

TEST(NodeBlocks, NodesAreDistinctAlignedAndGivenBackOnesComeFirst) {
    struct alignas(8) Node {
        char bytes[24];
    };
    NodeBlocks blocks(sizeof(Node));
    std::set<void*> taken;
    // Past the first blocks, so that nodes of several blocks are taken.
    for (int index = 0; index < 3000; ++index) {
        void* const node = blocks.Take();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(node) % alignof(Node), 0u);
        EXPECT_TRUE(taken.insert(node).second) << "node " << index << " taken twice";
    }
    // The set sorts by address, so these are the two lowest nodes, not the first two taken.
    void* const first = *taken.begin();
    void* const second = *std::next(taken.begin());
    blocks.Give(first);
    blocks.Give(second);
    // Last given back, first taken. The third Take finds both returned nodes in use again, so it
    // must yield an address not seen before.
    EXPECT_EQ(blocks.Take(), second);
    EXPECT_EQ(blocks.Take(), first);
    EXPECT_EQ(taken.count(blocks.Take()), 0u);
}

TEST(NodeBlocks, NodeSmallerThanALinkIsSteppedPastByALink) {
    NodeBlocks blocks(1);
    void* const first = blocks.Take();
    void* const second = blocks.Take();
    // The signed difference also requires the second node to lie above the first.
    EXPECT_GE(static_cast<char*>(second) - static_cast<char*>(first),
              static_cast<std::ptrdiff_t>(sizeof(void*)));
}

// A growing vector asks for contiguous runs, and reading every number back shows that the moves
// between runs lost nothing.
TEST(BlockAllocator, RunsOfElementsComeFromTheHeap) {
    std::vector<int, BlockAllocator<int>> numbers;
    for (int index = 0; index < 1000; ++index) {
        numbers.push_back(index);
    }
    for (int index = 0; index < 1000; ++index) {
        ASSERT_EQ(numbers[static_cast<std::size_t>(index)], index);
    }
}

TEST(LayerTableBlocks, TableOfManyLayersGrowsAndShrinksWhole) {
    LayerTable table = TableOf(5000);
    ExpectWhole(table, 5000);
    // Erases 0, 2, up to 4998, which leaves the 2500 odd layers.
    for (int index = 0; index < 5000; index += 2) {
        table.erase(IdOf(index));
    }
    EXPECT_EQ(table.size(), 2500u);
    // The given-back nodes are taken again.
    for (int index = 0; index < 5000; index += 2) {
        LayerEntry& entry = table[IdOf(index)];
        entry.id = IdOf(index);
        entry.ver = index;
        entry.strategies.push_back({index, 0, IdOf(index), 100});
    }
    ExpectWhole(table, 5000);
    table.clear();
    EXPECT_TRUE(table.empty());
    table = TableOf(10);
    ExpectWhole(table, 10);
}

TEST(LayerTableBlocks, CopyOutlivesItsOriginalAndTakesBlocksOfItsOwn) {
    LayerTable copy;
    {
        const LayerTable original = TableOf(300);
        copy = original;
        EXPECT_NE(copy.get_allocator(), original.get_allocator());
        const LayerTable constructed(original);
        EXPECT_NE(constructed.get_allocator(), original.get_allocator());
        ExpectWhole(constructed, 300);
    }
    // The original is destroyed by now, so a copy still leaning on its blocks would read freed
    // storage here.
    ExpectWhole(copy, 300);
}

TEST(LayerTableBlocks, MovedTableKeepsItsNodesAndTheEmptiedOneFillsAgain) {
    LayerTable original = TableOf(300);
    // Kept from before the move, to follow the same blocks through construction, assignment and
    // swap.
    const LayerTable::allocator_type blocks = original.get_allocator();
    LayerTable moved(std::move(original));
    EXPECT_EQ(moved.get_allocator(), blocks);
    ExpectWhole(moved, 300);
    original = TableOf(20);
    ExpectWhole(original, 20);

    LayerTable assigned = TableOf(7);
    assigned = std::move(moved);
    ExpectWhole(assigned, 300);
    EXPECT_EQ(assigned.get_allocator(), blocks);

    LayerTable other = TableOf(5);
    // The allocator must travel with the 300 layers, or nodes would end up with a table that
    // doesn't own their blocks.
    std::swap(other, assigned);
    ExpectWhole(other, 300);
    ExpectWhole(assigned, 5);
    EXPECT_EQ(other.get_allocator(), blocks);
}

}  // namespace
}  // namespace lumenpyx
