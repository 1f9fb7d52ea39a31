// Storage for the nodes of one table, taken in blocks that go with the table: a table of many
// layers is built with a few allocations instead of one a layer, its nodes lie side by side,
// and its teardown gives each node back to its blocks rather than to the heap.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace lumenpyx {

// Nodes of one size. A node given back is kept for the next one taken; the blocks are freed
// with the storage.
class NodeBlocks {
  public:
    explicit NodeBlocks(std::size_t nodeSize);
    NodeBlocks(const NodeBlocks&) = delete;
    NodeBlocks& operator=(const NodeBlocks&) = delete;
    ~NodeBlocks();

    std::size_t NodeSize() const { return nodeSize; }
    // Throws std::bad_alloc, as operator new does, when no block can be had.
    void* Take();
    void Give(void* node);

  private:
    struct Block {
        Block* previous;
    };
    struct GivenNode {
        GivenNode* next;
    };

    std::size_t nodeSize;
    std::size_t stride;  // from one node to the next in a block
    Block* newest = nullptr;
    GivenNode* given = nullptr;
    char* unused = nullptr;  // the newest block's nodes never taken
    std::size_t unusedNodes = 0;
    std::size_t nodesInNextBlock;
};

// A container's allocator that takes single nodes from blocks of its own, made on its first
// allocation; anything else (a run of several elements, another size) comes from the heap. A
// copy of a container starts blocks of its own; moving or swapping containers moves the blocks
// with the nodes. Two containers' allocators differ, so a node is never handed from one to the
// other (extract, merge).
template <typename Node>
class BlockAllocator {
  public:
    using value_type = Node;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    using is_always_equal = std::false_type;

    BlockAllocator() noexcept = default;
    template <typename Other>
    BlockAllocator(const BlockAllocator<Other>& other) noexcept : blocks(other.blocks) {}

    BlockAllocator select_on_container_copy_construction() const { return BlockAllocator(); }

    Node* allocate(std::size_t count) {
        if (count != 1 || alignof(Node) > alignof(std::max_align_t)) {
            return std::allocator<Node>().allocate(count);
        }
        if (blocks == nullptr) {
            blocks = std::make_shared<NodeBlocks>(sizeof(Node));
        }
        if (blocks->NodeSize() != sizeof(Node)) {
            return std::allocator<Node>().allocate(count);
        }
        return static_cast<Node*>(blocks->Take());
    }
    void deallocate(Node* node, std::size_t count) noexcept {
        if (count == 1 && blocks != nullptr && blocks->NodeSize() == sizeof(Node) &&
            alignof(Node) <= alignof(std::max_align_t)) {
            blocks->Give(node);
        } else {
            std::allocator<Node>().deallocate(node, count);
        }
    }

    template <typename Other>
    bool operator==(const BlockAllocator<Other>& other) const noexcept {
        return blocks == other.blocks;
    }

  private:
    template <typename Other>
    friend class BlockAllocator;

    std::shared_ptr<NodeBlocks> blocks;
};

}  // namespace lumenpyx
