/*
 * DistributeIntoBlocks cuts each input into ranges that fill the current block before opening
 * another, and the state carries the half-filled block from one input to the next. Inputs must
 * therefore be passed in index order, with the same `ranges` and `owners`, whose entries match one
 * to one. The other two functions work from the back of a range array to find or take its last
 * item.
 */
#include "Runtime/Threads/JobBlockRanges.h"

#include <algorithm>

BlockRangeSpan DistributeIntoBlocks(BlockDistributionState& state, int itemCount, dynamic_array<BlockRange>& ranges, dynamic_array<int>& owners)
{
    const BlockRangeSpan span{ static_cast<int>(ranges.size()), 0 };
    if (state.blockCapacity <= 0) // nothing could ever fit; do not loop forever
    {
        ++state.inputIndex;
        return span;
    }
    int offset = 0;
    int left = itemCount;
    BlockRangeSpan result = span;
    while (left > 0)
    {
        // A block is opened only when an item needs it, so an exactly full last block is not
        // followed by an empty one.
        if (state.currentBlock < 0 || state.blockFill >= state.blockCapacity)
        {
            ++state.currentBlock;
            state.blocks.push_back(BlockDistributionBlock{ static_cast<int>(ranges.size()), 0 });
            state.blockFill = 0;
        }
        const int length = std::min(state.blockCapacity - state.blockFill, left);
        ranges.push_back(BlockRange{ static_cast<uint64_t>(offset), static_cast<uint64_t>(length), 0 });
        owners.push_back(state.inputIndex);
        ++state.blocks[static_cast<size_t>(state.currentBlock)].rangeCount;
        state.blockFill += length;
        offset += length;
        left -= length;
        ++result.rangeCount;
    }
    ++state.inputIndex;
    return result;
}

uint64_t LastBlockRangeEnd(const BlockRange* ranges, int count)
{
    for (int i = count - 1; i >= 0; --i)
    {
        if (ranges[i].rangeSize != 0)
            return ranges[i].startIndex + ranges[i].rangeSize;
    }
    return 0;
}

// Shrinks the range from its end, so repeated calls walk backwards: {10, 2} gives 11, then 10, and
// is then skipped as empty. The range `limit` itself is left alone; -1 lets range 0 be used too.
int64_t TakeLastBlockRangeItem(BlockRange* ranges, int count, int limit)
{
    for (int i = count - 1; i > limit; --i)
    {
        if (ranges[i].rangeSize != 0)
        {
            --ranges[i].rangeSize;
            return static_cast<int64_t>(ranges[i].startIndex + ranges[i].rangeSize);
        }
    }
    return -1;
}
