#include "Runtime/Core/ReusedVector.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ReusedVector, CopiesAndKeepsItsRoomForTheNextPass)
{
    std::vector<int> source = { 1, 2, 3 };
    const int* first = nullptr;
    {
        ReusedCopy<int> copy(source);
        EXPECT_EQ(source, copy.Items());
        first = copy.Items().data();
        // The list changing under the pass does not change the copy.
        source.push_back(4);
        source[0] = 9;
        EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), copy.Items());
    }
    // A list no longer than the buffer's room is copied into the same block.
    source = { 5, 6, 7 };
    ReusedCopy<int> again(source);
    EXPECT_EQ(source, again.Items());
    EXPECT_EQ(first, again.Items().data()); // the same buffer, grown once: no new block
}

TEST(ReusedVector, NestedPassesHoldCopiesOfTheirOwn)
{
    // Deeper than the thread's buffers, so that the last passes copy into their own.
    std::vector<std::vector<int>> sources;
    for (int depth = 0; depth < 7; ++depth)
        sources.push_back(std::vector<int>(static_cast<size_t>(depth + 1), depth));
    std::vector<std::unique_ptr<ReusedCopy<int>>> copies;
    for (const std::vector<int>& source : sources)
        copies.push_back(std::make_unique<ReusedCopy<int>>(source));
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(sources[i], copies[i]->Items()) << "depth " << i;
    // Released innermost first, as scopes release them; the outer ones are still whole.
    while (copies.size() > 1)
    {
        copies.pop_back();
        EXPECT_EQ(sources[0], copies[0]->Items());
    }
    copies.clear();
    ReusedCopy<int> after(sources[2]);
    EXPECT_EQ(sources[2], after.Items());
}

TEST(ReusedVector, AScratchListStartsEmptyEachPass)
{
    int* first = nullptr;
    {
        ReusedVector<std::vector<int>> scratch;
        scratch.Items().assign(100, 7);
        first = scratch.Items().data();
    }
    ReusedVector<std::vector<int>> again;
    EXPECT_TRUE(again.Items().empty());
    again.Items().push_back(1);
    EXPECT_EQ(first, again.Items().data()); // the room of the pass before
}
