/*
 * Checks two allocators against literal values. A handle holds a version in its top 8 bits and an
 * index in the low 24; freeing an index invalidates its handle, and the next allocation of that
 * index carries the next version. The slot tests register columns and check that allocating,
 * freeing and growing keep their contents in step with the slots.
 */
#include "Runtime/Memory/HandleAllocator.h"

#include <gtest/gtest.h>

TEST(HandleAllocator, VersionsTellReusedIndicesApart)
{
    HandleAllocator handles(kMemDefault);
    const uint32_t first = handles.Allocate();
    const uint32_t second = handles.Allocate();
    EXPECT_EQ(0x01000001u, first);
    EXPECT_EQ(0x01000002u, second);
    handles.Free(first);
    EXPECT_FALSE(handles.IsValid(first));
    const uint32_t reused = handles.Allocate();
    EXPECT_EQ(0x02000001u, reused);
    EXPECT_FALSE(handles.IsValid(first));
    EXPECT_TRUE(handles.IsValid(reused));
    EXPECT_TRUE(handles.IsValid(second));
    // Index 1 is at version 2 by now, so 0x00000001 fails on its version, while index 3 of
    // 0x01000003 was never handed out. The last two values carry index 0xFFFFFF, far past the
    // entries in use.
    for (uint32_t bad : { 0u, 0x00000001u, 0x01000003u, 0x00FFFFFFu, 0xFFFFFFFFu })
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(handles.IsValid(bad));
    }
}

TEST(HandleAllocator, VersionWrapsAfter256Reuses)
{
    HandleAllocator handles(kMemDefault);
    uint32_t handle = handles.Allocate();
    for (int i = 0; i < 255; ++i)
    {
        handles.Free(handle);
        handle = handles.Allocate();
    }
    // The first handle has version 1, so 255 reuses give 1 + 255 = 256, which is 0 in 8 bits. The
    // handle still differs from 0, the no-handle answer, because its index is 1.
    EXPECT_EQ(0x00000001u, handle);
    EXPECT_TRUE(handles.IsValid(handle));
    handles.Free(handle);
    EXPECT_EQ(0x01000001u, handles.Allocate());
}

// With every index live (and after Release) there is no handle to give: 0, never the
// reserved entry; a freed index is handed out again with its next version.
TEST(HandleAllocator, NoHandleIsGivenWhenEveryIndexIsLive)
{
    HandleAllocator handles(kMemDefault);
    uint32_t last = 0;
    for (uint32_t i = 1; i <= HandleAllocator::kIndexMask; ++i)
        last = handles.Allocate();
    EXPECT_EQ(0x01FFFFFFu, last);
    EXPECT_EQ(0u, handles.Allocate());
    EXPECT_EQ(0u, handles.Allocate());
    EXPECT_FALSE(handles.IsValid(0x01000000u));
    EXPECT_EQ(size_t(HandleAllocator::kIndexMask) + 1, handles.GetEntryCount());
    handles.Free(0x01000005u);
    EXPECT_EQ(0x02000005u, handles.Allocate());
    EXPECT_EQ(0u, handles.Allocate());
    EXPECT_TRUE(handles.IsValid(last));

    handles.Release();
    EXPECT_EQ(0u, handles.Allocate());
}

TEST(HandleAllocator, FreeingATwiceOrStaleHandleChangesNothing)
{
    HandleAllocator handles(kMemDefault);
    const uint32_t a = handles.Allocate();
    const uint32_t b = handles.Allocate();
    handles.Free(a);
    handles.Free(a);
    // FreeIndex is given no version to compare, so the entry's own state has to show that the
    // index is already free.
    handles.FreeIndex(a & HandleAllocator::kIndexMask);
    handles.Free(0x05000002u); // b's index with a wrong version
    handles.FreeIndex(77);
    EXPECT_TRUE(handles.IsValid(b));
    const uint32_t c = handles.Allocate();
    const uint32_t d = handles.Allocate();
    EXPECT_EQ(0x02000001u, c);
    EXPECT_EQ(0x01000003u, d); // a's index was on the free list only once
}

TEST(HandleAllocator, FreeAllLiveAndRelease)
{
    HandleAllocator handles(kMemDefault);
    uint32_t live[4];
    for (uint32_t& h : live)
        h = handles.Allocate();
    // Leaves a gap at index 2, so FreeAllLive meets an entry that is already free.
    handles.Free(live[1]);
    handles.FreeAllLive();
    for (uint32_t h : live)
        EXPECT_FALSE(handles.IsValid(h));
    EXPECT_EQ(4u, handles.GetFreeHead()); // the highest live index is freed last
    handles.Release();
    // All ones marks an empty free list. Release drops the reserved entry too, so the count is 0
    // and not 1.
    EXPECT_EQ(0xFFFFFFFFu, handles.GetFreeHead());
    EXPECT_EQ(0u, handles.GetEntryCount());
}

TEST(ColumnSlotAllocator, ColumnsGrowAndFollowTheSlots)
{
    ColumnSlotAllocator slots;
    CountedBitColumn visible;
    BitColumn dirty;
    int32_t* ids = nullptr;
    const int32_t newId = 7, freedId = -1;
    slots.RegisterBitColumn(visible, true);
    slots.RegisterBitColumn(dirty, false);
    // Registered by the address of the pointer, which the allocator sets as the column grows; read
    // ids afresh after each Allocate.
    slots.RegisterDataColumn(sizeof(int32_t), reinterpret_cast<void**>(&ids), &newId, &freedId);

    struct Step { uint32_t expectedSlot; uint32_t capacity; };
    const Step steps[] = { { 0, 1 }, { 1, 2 }, { 2, 4 }, { 3, 4 }, { 4, 8 } };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.expectedSlot);
        EXPECT_EQ(s.expectedSlot, slots.Allocate());
        EXPECT_EQ(s.capacity, slots.GetCapacity());
        EXPECT_EQ(7, ids[s.expectedSlot]);
        EXPECT_NE(0u, visible.words[0] & (1u << s.expectedSlot));
        EXPECT_EQ(0u, dirty.words[0] & (1u << s.expectedSlot));
    }
    EXPECT_EQ(5u, visible.setCount);
    slots.Free(2);
    EXPECT_EQ(4u, visible.setCount);
    EXPECT_EQ(-1, ids[2]);
    EXPECT_EQ(0u, visible.words[0] & (1u << 2));
    EXPECT_EQ(2u, slots.Allocate());
    EXPECT_EQ(5u, visible.setCount);
    EXPECT_EQ(5u, slots.GetSlotCount());

    // 5 + 40 = 45 slots, so the capacity doubles from 8 up to 64. The highest slot is 44, which is
    // bit 12 of word 1.
    for (int i = 0; i < 40; ++i)
        slots.Allocate();
    EXPECT_EQ(64u, slots.GetCapacity());
    EXPECT_EQ(45u, visible.setCount);
    EXPECT_NE(0u, visible.words[1] & (1u << (44 - 32)));

    slots.UnregisterColumn(&ids);
    EXPECT_EQ(nullptr, ids);
    slots.UnregisterColumn(&visible.words);
    slots.UnregisterColumn(&dirty.words);
    EXPECT_EQ(nullptr, visible.words);
}

TEST(ColumnSlotAllocator, FillWithOnes)
{
    // The count is in whole words; the third one is a guard that must stay 0.
    uint32_t values[3] = { 0, 5, 0 };
    ColumnSlotAllocator::FillWithOnes(values, 2);
    EXPECT_EQ(0xFFFFFFFFu, values[0]);
    EXPECT_EQ(0xFFFFFFFFu, values[1]);
    EXPECT_EQ(0u, values[2]);
}
