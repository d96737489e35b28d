/*
 * The tests feed small inputs through the block helpers and compare the results with ranges worked
 * out by hand. They cover splitting across blocks, a capacity that can hold nothing, and taking
 * items from the back until the ranges run dry. State carries over between calls within a test, so
 * the order of the steps is part of what is checked.
 */
#include "Runtime/Threads/JobBlockRanges.h"

#include <gtest/gtest.h>

#include <vector>

// One state is shared by all steps, so each input starts where the previous one left its block.
// The empty third input adds no range, yet its span still names index 3, where the next range will
// go.
TEST(JobBlockRangesTest, InputsFillBlocksUpToTheirCapacity)
{
    BlockDistributionState state(5);
    dynamic_array<BlockRange> ranges(kMemTempAlloc);
    dynamic_array<int> owners(kMemTempAlloc);

    struct Step
    {
        int items;
        BlockRangeSpan span;
    };
    // Capacity 5: 3 items fill block 0 to 3; 4 items split 2 + 2 (block 1); 8 split 3 + 5.
    const Step steps[] = {
        { 3, { 0, 1 } },
        { 4, { 1, 2 } },
        { 0, { 3, 0 } },
        { 8, { 3, 2 } },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.items);
        const BlockRangeSpan span = DistributeIntoBlocks(state, step.items, ranges, owners);
        EXPECT_EQ(step.span.firstRange, span.firstRange);
        EXPECT_EQ(step.span.rangeCount, span.rangeCount);
    }
    // Starts count from the beginning of each input, not of the block: the second input's 4 items
    // give {0, 2} and {2, 2}.
    const uint64_t expected[][2] = { { 0, 3 }, { 0, 2 }, { 2, 2 }, { 0, 3 }, { 3, 5 } };
    // Owner 2 is absent because the empty input has no ranges, but it still uses up an index,
    // which is why the final inputIndex is 4.
    const int expectedOwners[] = { 0, 1, 1, 3, 3 };
    // An assertion rather than an expectation, since the loop indexes the fixed arrays by the size
    // of `ranges`.
    ASSERT_EQ(5u, ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i][0], ranges[i].startIndex);
        EXPECT_EQ(expected[i][1], ranges[i].rangeSize);
        EXPECT_EQ(expectedOwners[i], owners[i]);
    }
    // Blocks: {ranges 0-1: 3 + 2}, {ranges 2-3: 2 + 3}, {range 4: 5}.
    ASSERT_EQ(3u, state.blocks.size());
    EXPECT_EQ(0, state.blocks[0].firstRange);
    EXPECT_EQ(2, state.blocks[0].rangeCount);
    EXPECT_EQ(2, state.blocks[1].firstRange);
    EXPECT_EQ(2, state.blocks[1].rangeCount);
    EXPECT_EQ(4, state.blocks[2].firstRange);
    EXPECT_EQ(1, state.blocks[2].rangeCount);
    EXPECT_EQ(4, state.inputIndex);
}

// With capacity 0 each pass would open a block and place nothing, so `left` would stay at 10
// without the early return.
TEST(JobBlockRangesTest, ZeroCapacityGivesNoRangesInsteadOfHanging)
{
    BlockDistributionState state(0);
    dynamic_array<BlockRange> ranges(kMemTempAlloc);
    dynamic_array<int> owners(kMemTempAlloc);
    const BlockRangeSpan span = DistributeIntoBlocks(state, 10, ranges, owners);
    EXPECT_EQ(0, span.rangeCount);
    EXPECT_EQ(0u, ranges.size());
}

// The calls change `ranges` in place, so each expectation depends on the takes before it.
TEST(JobBlockRangesTest, CompactionTakesItemsFromTheLastNonEmptyRanges)
{
    BlockRange ranges[] = { { 0, 4, 0 }, { 10, 2, 0 }, { 20, 0, 0 } };
    EXPECT_EQ(12u, LastBlockRangeEnd(ranges, 3)); // the empty last range is skipped
    EXPECT_EQ(11, TakeLastBlockRangeItem(ranges, 3, 0));
    EXPECT_EQ(10, TakeLastBlockRangeItem(ranges, 3, 0));
    EXPECT_EQ(-1, TakeLastBlockRangeItem(ranges, 3, 0)); // nothing left above range 0
    // Range 1 is now empty as well, so the end comes from range 0: 0 + 4.
    EXPECT_EQ(4u, LastBlockRangeEnd(ranges, 3));
    // A limit of -1 opens range 0 to taking, and its last item is 0 + 4 - 1 = 3.
    EXPECT_EQ(3, TakeLastBlockRangeItem(ranges, 3, -1));
    BlockRange empty[] = { { 5, 0, 0 } };
    // An empty range does not count even with a start of 5, so the result is 0.
    EXPECT_EQ(0u, LastBlockRangeEnd(empty, 1));
}
