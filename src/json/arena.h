// Memory for the values and texts of one document: carved from a few large blocks and given
// back all at once, so that a parsed tree costs a handful of allocations, not one per value,
// member and text. Its blocks come from operator new like every other allocation, so that
// whatever counts or refuses allocations there sees them too. The library takes no locks: an
// arena serves one document on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace PnJson {

class Arena {
  public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // Enough for everything stored here: values, pointers, member entries and text units.
    static constexpr std::size_t alignment = 8;
    // Storage of this size and more gets a block of its own, which Release frees.
    static constexpr std::size_t largeStorage = 4096;

    // Room for the bytes, aligned to 8; null when no memory is left. Inline for the common case
    // of a parse: room taken from the newest block.
    void* TryAllocate(std::size_t bytes) noexcept {
        if (bytes < largeStorage) {
            const std::size_t size =
                bytes == 0 ? alignment : (bytes + alignment - 1) & ~(alignment - 1);
            const std::size_t sizeStep = size / alignment;
            if ((sizeStep >= reusedSizes || freeStorage[sizeStep] == nullptr) &&
                size <= static_cast<std::size_t>(end - next)) {
                void* storage = next;
                next += size;
                return storage;
            }
        }
        return AllocateOtherwise(bytes);
    }
    // Room for a value, and the room's distance from the start of its block, by which the value
    // finds its arena again (OwnerOf) instead of keeping a pointer to it. The distance is never
    // 0. Values given back (ReleaseValue) are taken again by the next value of their size.
    struct ValueRoom {
        void* storage = nullptr;  // null when no memory is left
        std::uint32_t blockOffset = 0;
    };
    ValueRoom TryAllocateValue(std::size_t bytes) noexcept {
        const std::size_t size = (bytes + alignment - 1) & ~(alignment - 1);
        if (size / alignment < reusedSizes && freeValues[size / alignment] == nullptr &&
            size <= static_cast<std::size_t>(end - next)) {
            ValueRoom room{next,
                           static_cast<std::uint32_t>(next - reinterpret_cast<char*>(blocks))};
            next += size;
            return room;
        }
        return AllocateValueOtherwise(size);
    }
    void ReleaseValue(void* storage, std::size_t bytes, std::uint32_t blockOffset) noexcept;
    // The arena of a value's room, from the distance TryAllocateValue answered.
    static Arena* OwnerOf(const void* storage, std::uint32_t blockOffset) noexcept {
        const auto* block =
            reinterpret_cast<const Block*>(static_cast<const char*>(storage) - blockOffset);
        return block->owner;
    }

    // As TryAllocate; raises the out-of-memory exception instead of answering null.
    void* Allocate(std::size_t bytes) {
        void* storage = TryAllocate(bytes);
        if (storage == nullptr) {
            throw std::bad_alloc();
        }
        return storage;
    }
    // Gives storage from Allocate back. Large storage (a long array's elements, which grows
    // step by step while a record is built) is freed at once; small storage (a value replaced
    // while a record is built, an array's smaller room) is taken again by the next request of
    // its size; storage between the two stays until Clear.
    void Release(void* storage, std::size_t bytes) noexcept;
    // Frees everything; the first block is kept for the next tree.
    void Clear() noexcept;

    // Marks that a value made elsewhere was given to a container of this arena: the tree can
    // then no longer be dropped whole and has to be destroyed value by value.
    void NoteForeignValue() { holdsForeignValues = true; }
    bool HoldsForeignValues() const { return holdsForeignValues; }

    // The blocks held now: those carved into, and those of large storage each. For tests and
    // measurements of how the arena grows and gives memory back.
    std::size_t BlockCount() const noexcept;
    std::size_t LargeBlockCount() const noexcept;

  private:
    // The header of a block that storage is carved from; the room follows it.
    struct Block {
        Block* older;
        std::size_t size;  // of the room after the header
        Arena* owner;
    };
    struct LargeBlock;
    struct FreeStorage {
        FreeStorage* next;
    };
    struct FreeValue {
        FreeValue* next;
        std::uint32_t blockOffset;
    };

    // Small storage given back, by size in steps of the alignment.
    static constexpr std::size_t reusedSizes = 32;

    // Storage given back before, a block of its own, or room in a new block.
    void* AllocateOtherwise(std::size_t bytes) noexcept;
    // A value given back before, or room in a new block.
    ValueRoom AllocateValueOtherwise(std::size_t size) noexcept;
    void* AllocateInNewBlock(std::size_t bytes) noexcept;
    void* AllocateLarge(std::size_t bytes) noexcept;

    Block* blocks = nullptr;  // the newest first; the oldest is kept by Clear
    LargeBlock* largeBlocks = nullptr;
    char* next = nullptr;  // the free room of the newest block
    char* end = nullptr;
    std::size_t nextBlockSize = 0;
    FreeStorage* freeStorage[reusedSizes] = {};
    FreeValue* freeValues[reusedSizes] = {};
    bool holdsForeignValues = false;
};

// Storage from the arena, or from the heap for a value of its own (no arena). Both raise the
// out-of-memory exception when no memory is left.
inline void* AcquireStorage(Arena* arena, std::size_t bytes) {
    return arena != nullptr ? arena->Allocate(bytes) : ::operator new(bytes);
}
void ReleaseStorage(Arena* arena, void* storage, std::size_t bytes) noexcept;

}  // namespace PnJson
