#include "json/arena.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace PnJson {
namespace {

bool AlignedToEight(const void* storage) {
    return reinterpret_cast<std::uintptr_t>(storage) % 8 == 0;
}

TEST(ArenaTest, StorageIsAlignedAndApart) {
    Arena arena;
    std::vector<char*> pieces;
    // Sizes on both sides of a block's end and of the size that gets a block of its own.
    for (const std::size_t bytes : {1u, 3u, 8u, 24u, 4095u, 4096u, 70000u, 5u, 3000u}) {
        SCOPED_TRACE(bytes);
        auto* piece = static_cast<char*>(arena.Allocate(bytes));
        ASSERT_NE(piece, nullptr);
        EXPECT_TRUE(AlignedToEight(piece));
        std::memset(piece, static_cast<int>(bytes & 0x7F), bytes);
        pieces.push_back(piece);
    }
    // Each piece still holds what was written to it: no two overlap.
    std::size_t index = 0;
    for (const std::size_t bytes : {1u, 3u, 8u, 24u, 4095u, 4096u, 70000u, 5u, 3000u}) {
        EXPECT_EQ(pieces[index][bytes - 1], static_cast<char>(bytes & 0x7F));
        EXPECT_EQ(pieces[index][0], static_cast<char>(bytes & 0x7F));
        ++index;
    }
}

TEST(ArenaTest, LargeStorageIsReleasedOneByOneAndTheRestOnClear) {
    Arena arena;
    void* first = arena.Allocate(8192);
    void* second = arena.Allocate(16384);
    void* small = arena.Allocate(100);
    // Releasing in any order, small storage included, leaves the arena usable.
    arena.Release(first, 8192);
    arena.Release(small, 100);
    void* third = arena.Allocate(8192);
    arena.Release(second, 16384);
    arena.Release(third, 8192);
    arena.Release(nullptr, 8192);
    arena.Clear();
    EXPECT_NE(arena.Allocate(10), nullptr);
}

TEST(ArenaTest, ClearForgetsForeignValues) {
    Arena arena;
    EXPECT_FALSE(arena.HoldsForeignValues());
    arena.NoteForeignValue();
    EXPECT_TRUE(arena.HoldsForeignValues());
    arena.Clear();
    EXPECT_FALSE(arena.HoldsForeignValues());
}

TEST(ArenaTest, HeapStorageWithoutAnArena) {
    void* storage = AcquireStorage(nullptr, 40);
    ASSERT_NE(storage, nullptr);
    std::memset(storage, 1, 40);
    ReleaseStorage(nullptr, storage, 40);
}

TEST(ArenaTest, SmallStorageGivenBackIsTakenAgainBySameSize) {
    Arena arena;
    void* first = arena.Allocate(56);
    void* other = arena.Allocate(24);
    arena.Release(first, 56);
    arena.Release(other, 24);
    // Sizes that round to the same step share storage; another size does not take it.
    EXPECT_NE(arena.Allocate(100), first);
    EXPECT_EQ(arena.Allocate(50), first);
    EXPECT_EQ(arena.Allocate(24), other);
    EXPECT_NE(arena.Allocate(56), first);
    arena.Release(first, 56);
    arena.Clear();
    EXPECT_NE(arena.Allocate(56), nullptr);
}

// Blocks double as a tree grows, so that a large tree takes few of them, and the first one stays
// for the next tree.
TEST(ArenaTest, BlocksGrowWithTheTree) {
    struct GrowthCase {
        std::size_t pieces;  // of 1,000 bytes
        std::size_t mostBlocks;
    };
    // 4, 8, 16 and 32 KiB hold 60 pieces; each 64 KiB block after them 65.
    for (const GrowthCase growth : {GrowthCase{1, 1}, GrowthCase{60, 4}, GrowthCase{1049, 20}}) {
        SCOPED_TRACE(growth.pieces);
        Arena arena;
        for (std::size_t piece = 0; piece < growth.pieces; ++piece) {
            ASSERT_NE(arena.Allocate(1000), nullptr);
        }
        EXPECT_GE(arena.BlockCount(), 1u);
        EXPECT_LE(arena.BlockCount(), growth.mostBlocks);
        EXPECT_EQ(arena.LargeBlockCount(), 0u);
        arena.Clear();
        EXPECT_EQ(arena.BlockCount(), 1u);
    }
}

// Storage from the size of a block's own on is freed by Release; smaller storage waits for
// Clear.
TEST(ArenaTest, ReleaseFreesTheBlockOfLargeStorage) {
    struct ReleaseCase {
        std::size_t bytes;
        std::size_t largeBlocksHeld;
    };
    for (const ReleaseCase release : {ReleaseCase{Arena::largeStorage - 1, 0},
                                      ReleaseCase{Arena::largeStorage, 1}, ReleaseCase{70000, 1}}) {
        SCOPED_TRACE(release.bytes);
        Arena arena;
        void* kept = arena.Allocate(Arena::largeStorage);
        void* storage = arena.Allocate(release.bytes);
        EXPECT_EQ(arena.LargeBlockCount(), 1 + release.largeBlocksHeld);
        arena.Release(storage, release.bytes);
        EXPECT_EQ(arena.LargeBlockCount(), 1u);
        arena.Release(kept, Arena::largeStorage);
        EXPECT_EQ(arena.LargeBlockCount(), 0u);
    }
}

}  // namespace
}  // namespace PnJson
