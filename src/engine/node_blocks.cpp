#include "engine/node_blocks.h"

#include <algorithm>

namespace lumenpyx {
namespace {

// The first block's nodes, and the most of any block: a table of ten thousand layers takes a
// few dozen blocks, each of a layer table's nodes small enough for the heap to serve from its
// own pages rather than map and unmap for every block, and the last one's unused room small.
constexpr std::size_t firstBlockNodes = 16;
constexpr std::size_t largestBlockNodes = 256;

// Where a block's nodes start, after its link to the block before, at the alignment of any node.
constexpr std::size_t blockHeader = alignof(std::max_align_t);

}  // namespace

// A node's size is a multiple of its alignment, so nodes side by side are each aligned; the
// stride is rounded up so that a node given back can hold the link to the one given before.
NodeBlocks::NodeBlocks(std::size_t size)
    : nodeSize(size),
      stride((std::max(size, sizeof(GivenNode)) + alignof(GivenNode) - 1) / alignof(GivenNode) *
             alignof(GivenNode)),
      nodesInNextBlock(firstBlockNodes) {}

NodeBlocks::~NodeBlocks() {
    while (newest != nullptr) {
        Block* const previous = newest->previous;
        ::operator delete(newest);
        newest = previous;
    }
}

void* NodeBlocks::Take() {
    if (given != nullptr) {
        GivenNode* const node = given;
        given = node->next;
        return node;
    }
    if (unusedNodes == 0) {
        auto* const block =
            static_cast<Block*>(::operator new(blockHeader + nodesInNextBlock * stride));
        block->previous = newest;
        newest = block;
        unused = reinterpret_cast<char*>(block) + blockHeader;
        unusedNodes = nodesInNextBlock;
        nodesInNextBlock = std::min(2 * nodesInNextBlock, largestBlockNodes);
    }
    void* const node = unused;
    unused += stride;
    --unusedNodes;
    return node;
}

void NodeBlocks::Give(void* node) {
    given = new (node) GivenNode{given};
}

}  // namespace lumenpyx
