/*
 * Gives out storage by moving a pointer through blocks, and takes released pieces back into free
 * lists indexed by rounded size. Requests of largeStorage bytes or more get an allocation of their
 * own, which Release returns at once. Small pieces never go back singly: their blocks are freed by
 * Clear, or by the destructor for the one block Clear keeps. Nothing here locks, so threads must
 * not share an arena without their own guard.
 */
#include "json/arena.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace PnJson {
namespace {

constexpr std::size_t alignment = Arena::alignment;
constexpr std::size_t firstBlockSize = 4096;
// Blocks double up to this size, so that a large tree takes few blocks and a small one holds
// little room it does not use.
constexpr std::size_t largestBlockSize = std::size_t{64} << 10;

// Rounds up to a multiple of alignment, which the mask needs to be a power of two: with 8, 13
// becomes (13 + 7) & ~7 = 16.
constexpr std::size_t Aligned(std::size_t bytes) {
    return (bytes + alignment - 1) & ~(alignment - 1);
}

}  // namespace

// Header in front of a large piece. The links run both ways so that Release can unlink it without
// walking the list.
struct Arena::LargeBlock {
    LargeBlock* previous;
    LargeBlock* following;
};

Arena::~Arena() {
    Clear();
    if (blocks != nullptr) {
        ::operator delete(blocks);
    }
}

void* Arena::AllocateOtherwise(std::size_t bytes) noexcept {
    if (bytes >= largeStorage) {
        return AllocateLarge(bytes);
    }
    // Zero bytes count as one, so even an empty request gets room of its own; Release rounds the
    // same way and so finds the same list.
    const std::size_t size = Aligned(bytes == 0 ? 1 : bytes);
    if (size / alignment < reusedSizes && freeStorage[size / alignment] != nullptr) {
        FreeStorage* reused = freeStorage[size / alignment];
        freeStorage[size / alignment] = reused->next;
        return reused;
    }
    // TryAllocate found no room in the newest block.
    return AllocateInNewBlock(size);
}

// The size is not rounded here, so it must come in as a multiple of alignment. Reused room may lie
// in an older block, which is why its offset was kept with it.
Arena::ValueRoom Arena::AllocateValueOtherwise(std::size_t size) noexcept {
    if (size / alignment < reusedSizes && freeValues[size / alignment] != nullptr) {
        FreeValue* reused = freeValues[size / alignment];
        freeValues[size / alignment] = reused->next;
        return ValueRoom{reused, reused->blockOffset};
    }
    void* storage = AllocateInNewBlock(size);
    if (storage == nullptr) {
        return ValueRoom{};
    }
    // The new block is now the newest, so the offset counts from its header; taking it from the
    // value's address leads back to the block and its owner.
    return ValueRoom{storage, static_cast<std::uint32_t>(static_cast<char*>(storage) -
                                                         reinterpret_cast<char*>(blocks))};
}

void Arena::ReleaseValue(void* storage, std::size_t bytes, std::uint32_t blockOffset) noexcept {
    const std::size_t size = Aligned(bytes);
    // Room too small for the list node, or too large for the lists, is left unused until its block
    // goes.
    if (size / alignment < reusedSizes && size >= sizeof(FreeValue)) {
        auto* released = static_cast<FreeValue*>(storage);
        released->next = freeValues[size / alignment];
        released->blockOffset = blockOffset;
        freeValues[size / alignment] = released;
    }
}

void* Arena::AllocateInNewBlock(std::size_t bytes) noexcept {
    // After a block of 4096 come 8192, 16384 and so on up to 65536. A request beyond that gets a
    // block of its own size, and the doubling is not affected. Room left in the previous block is
    // not used again.
    nextBlockSize = std::clamp(nextBlockSize * 2, firstBlockSize, largestBlockSize);
    const std::size_t room = std::max(nextBlockSize, bytes);
    auto* block = static_cast<Block*>(::operator new(Aligned(sizeof(Block)) + room, std::nothrow));
    if (block == nullptr) {
        return nullptr;
    }
    block->older = blocks;
    block->size = room;
    block->owner = this;
    blocks = block;
    next = reinterpret_cast<char*>(block) + Aligned(sizeof(Block));
    end = next + room;
    void* storage = next;
    next += bytes;
    return storage;
}

void* Arena::AllocateLarge(std::size_t bytes) noexcept {
    const std::size_t header = Aligned(sizeof(LargeBlock));
    // Without this check the sum could wrap round to a small number and the piece would be far
    // shorter than asked.
    if (bytes > static_cast<std::size_t>(-1) - header) {
        return nullptr;
    }
    auto* block = static_cast<LargeBlock*>(::operator new(header + bytes, std::nothrow));
    if (block == nullptr) {
        return nullptr;
    }
    block->previous = nullptr;
    block->following = largeBlocks;
    if (largeBlocks != nullptr) {
        largeBlocks->previous = block;
    }
    largeBlocks = block;
    return reinterpret_cast<char*>(block) + header;
}

// The size must be the one asked for at allocation: it decides between a list and a large block,
// and a wrong one would read a header that is not there.
void Arena::Release(void* storage, std::size_t bytes) noexcept {
    if (storage == nullptr) {
        return;
    }
    if (bytes < largeStorage) {
        const std::size_t size = Aligned(bytes == 0 ? 1 : bytes);
        if (size / alignment < reusedSizes) {
            auto* released = static_cast<FreeStorage*>(storage);
            released->next = freeStorage[size / alignment];
            freeStorage[size / alignment] = released;
        }
        return;
    }
    auto* block =
        reinterpret_cast<LargeBlock*>(static_cast<char*>(storage) - Aligned(sizeof(LargeBlock)));
    if (block->previous != nullptr) {
        block->previous->following = block->following;
    } else {
        largeBlocks = block->following;
    }
    if (block->following != nullptr) {
        block->following->previous = block->previous;
    }
    ::operator delete(block);
}

void Arena::Clear() noexcept {
    while (largeBlocks != nullptr) {
        LargeBlock* following = largeBlocks->following;
        ::operator delete(largeBlocks);
        largeBlocks = following;
    }
    // The oldest block stays for the next use, its room whole again. Doubling resumes from its
    // size: with 4096 kept, the next block is 8192. No destructors run, so nothing may use the old
    // contents afterwards.
    if (blocks != nullptr) {
        while (blocks->older != nullptr) {
            Block* older = blocks->older;
            ::operator delete(blocks);
            blocks = older;
        }
        next = reinterpret_cast<char*>(blocks) + Aligned(sizeof(Block));
        end = next + blocks->size;
        nextBlockSize = blocks->size;
    }
    // The lists point into freed blocks or into room about to be given out afresh; a leftover
    // entry would hand out the same bytes twice.
    std::fill(std::begin(freeStorage), std::end(freeStorage), nullptr);
    std::fill(std::begin(freeValues), std::end(freeValues), nullptr);
    holdsForeignValues = false;
}

std::size_t Arena::BlockCount() const noexcept {
    std::size_t count = 0;
    for (const Block* block = blocks; block != nullptr; block = block->older) {
        ++count;
    }
    return count;
}

std::size_t Arena::LargeBlockCount() const noexcept {
    std::size_t count = 0;
    for (const LargeBlock* block = largeBlocks; block != nullptr; block = block->following) {
        ++count;
    }
    return count;
}

// Without an arena the storage must have come from operator new, and the size is not needed.
void ReleaseStorage(Arena* arena, void* storage, std::size_t bytes) noexcept {
    if (arena != nullptr) {
        arena->Release(storage, bytes);
    } else {
        ::operator delete(storage);
    }
}

}  // namespace PnJson
