/*
 * Checks that the allocator recognises exactly the start addresses of its own live blocks, and
 * that size, alignment and contents survive a reallocation.
 */
#include "Runtime/Memory/IphoneNewLabelAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(IphoneNewLabelAllocator, OwnsItsBlocksAndNothingElse)
{
    IphoneNewLabelAllocator allocator("test");
    char* p = static_cast<char*>(allocator.Allocate(10, 16));
    // Comes straight from the system heap, so the allocator must refuse it and leave it untouched:
    // the test itself frees it at the end.
    void* foreign = std::malloc(10);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_FALSE(allocator.Contains(p + 1));
    EXPECT_FALSE(allocator.Contains(p + 16));
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(nullptr));
    EXPECT_FALSE(allocator.TryDeallocate(foreign));
    EXPECT_TRUE(allocator.TryDeallocate(p));
    EXPECT_FALSE(allocator.Contains(p));
    std::free(foreign);
}

TEST(IphoneNewLabelAllocator, SizesAlignmentsAndReallocation)
{
    struct Case { size_t size; size_t alignment; size_t grown; };
    // The rows grow and shrink blocks at alignment 16 and above. Only the smaller of the two sizes
    // is compared afterwards: 100 to 50 checks 50 bytes, 5000 to 9000 checks 5000, as the grown
    // tail has no defined contents.
    const Case cases[] = { { 4, 16, 100 }, { 1, 32, 3 }, { 100, 64, 50 }, { 5000, 4096, 9000 }, { 70000, 16, 10 } };
    IphoneNewLabelAllocator allocator("test");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(c.size, c.alignment));
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.alignment);
        EXPECT_EQ(c.size, allocator.GetPtrSize(p));
        std::memset(p, 0x3C, c.size);
        unsigned char* q = static_cast<unsigned char*>(allocator.Reallocate(p, c.grown, c.alignment));
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % c.alignment);
        EXPECT_EQ(c.grown, allocator.GetPtrSize(q));
        for (size_t i = 0; i < std::min(c.size, c.grown); ++i)
            ASSERT_EQ(0x3C, q[i]);
        EXPECT_TRUE(allocator.Contains(q));
        allocator.Deallocate(q);
        EXPECT_FALSE(allocator.Contains(q));
    }
}
