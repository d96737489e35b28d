#include "Runtime/Core/UniqueIDGenerator.h"

#include <gtest/gtest.h>

TEST(UniqueIDGenerator, IdentifiersStartAtOneAndFreedOnesComeBackWithANewCounter)
{
    UniqueIDGenerator ids;
    const uint32_t a = ids.Allocate(), b = ids.Allocate(), c = ids.Allocate();
    EXPECT_EQ(a & UniqueIDGenerator::kIndexMask, 1u);
    EXPECT_EQ(b & UniqueIDGenerator::kIndexMask, 2u);
    EXPECT_EQ(c & UniqueIDGenerator::kIndexMask, 3u);
    EXPECT_EQ(a >> 24, 1u);
    ids.Free(b);
    ids.Free(a);
    // The last freed slot is handed out first; its counter tells the two uses apart.
    const uint32_t again = ids.Allocate();
    EXPECT_EQ(again & UniqueIDGenerator::kIndexMask, 1u);
    EXPECT_EQ(again >> 24, 2u);
    EXPECT_EQ(ids.Allocate() & UniqueIDGenerator::kIndexMask, 2u);
    EXPECT_EQ(ids.Allocate() & UniqueIDGenerator::kIndexMask, 4u);
    ids.Free(0);
    ids.Free(1000); // outside the table: ignored
    EXPECT_EQ(ids.GetSlotCount(), 5u);
}
