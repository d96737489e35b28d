// Helpers for jobs that each fill a block of output: the inputs' items are spread over
// fixed-capacity blocks (one job per block), and afterwards the blocks' results are
// compacted into one contiguous list by moving items from the last ranges into holes.
// Single-threaded: called by the scheduling thread before and after the jobs.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdint>

struct BlockDistributionBlock
{
    int firstRange;
    int rangeCount;
};

struct BlockDistributionState
{
    explicit BlockDistributionState(int capacity, MemLabelIdentifier label = kMemTempAlloc)
        : blocks(label), blockCapacity(capacity)
    {
    }

    int currentBlock = -1; // no block yet
    int blockFill = 0;
    dynamic_array<BlockDistributionBlock> blocks;
    int inputIndex = 0;
    int blockCapacity;
};

struct BlockRangeSpan
{
    int firstRange;
    int rangeCount;
};

// Spreads the next input's itemCount items over the blocks: each range {offset in the input,
// length} goes to `ranges`, the input's index to `owners`. Returns the new ranges.
BlockRangeSpan DistributeIntoBlocks(BlockDistributionState& state, int itemCount, dynamic_array<BlockRange>& ranges, dynamic_array<int>& owners);

// start + size of the last non-empty range, 0 when all are empty.
uint64_t LastBlockRangeEnd(const BlockRange* ranges, int count);

// Takes the last item of the last non-empty range above range `limit` and returns its index;
// -1 when every range above `limit` is empty.
int64_t TakeLastBlockRangeItem(BlockRange* ranges, int count, int limit);
