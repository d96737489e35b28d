#include "Runtime/Memory/DebugAllocator.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(DebugAllocator, BlocksEndAtTheirGuardPage)
{
    DebugAllocator allocator("test");
    for (size_t alignment : { size_t(16), size_t(64), size_t(1024) })
        for (size_t size : { size_t(1), size_t(100), size_t(4096), size_t(10000) })
        {
            SCOPED_TRACE(size);
            char* p = static_cast<char*>(allocator.Allocate(size, alignment));
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % alignment);
            EXPECT_TRUE(allocator.Contains(p));
            EXPECT_EQ(size, allocator.GetPtrSize(p));
            std::memset(p, 1, size);
            allocator.Deallocate(p);
        }
    EXPECT_EQ(0, allocator.GetNumberOfAllocations());
    EXPECT_EQ(0u, allocator.GetReservedMemorySize());
}

TEST(DebugAllocator, ReallocateCopies)
{
    DebugAllocator allocator("test");
    char* p = static_cast<char*>(allocator.Allocate(50, 16));
    std::memset(p, 4, 50);
    char* q = static_cast<char*>(allocator.Reallocate(p, 5000, 16));
    EXPECT_NE(p, q);
    EXPECT_EQ(4, q[49]);
    allocator.Deallocate(q);
}

namespace debugallocatortests_detail
{
void TouchPastTheEnd(DebugGuardMode mode)
{
    DebugAllocator allocator("test");
    allocator.SetGuardMode(mode);
    // Size a multiple of 16 so that the block ends exactly at the guard page.
    volatile char* p = static_cast<char*>(allocator.Allocate(64, 16));
    p[64] = 1;
    allocator.Deallocate(const_cast<char*>(p));
}

void TouchAfterFree()
{
    DebugAllocator allocator("test");
    volatile char* p = static_cast<char*>(allocator.Allocate(64, 16));
    allocator.Deallocate(const_cast<char*>(p));
    p[0] = 1;
}
}

TEST(DebugAllocatorDeathTest, OverrunsAndUseAfterFreeFault)
{
    using namespace debugallocatortests_detail;
    EXPECT_DEATH(TouchPastTheEnd(kDebugGuardNoAccess), "");
    EXPECT_DEATH(TouchPastTheEnd(kDebugGuardReadOnly), "");
    EXPECT_DEATH(TouchAfterFree(), "");
    TouchPastTheEnd(kDebugGuardNone); // no guard: the write lands in mapped memory
}
