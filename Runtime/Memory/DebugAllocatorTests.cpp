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
// Refuses the given number of mappings, as a system whose address space is taken does, then
// maps as the allocator itself would.
class RefusingDebugAllocator : public DebugAllocator
{
public:
    explicit RefusingDebugAllocator(int refusals) : DebugAllocator("test"), m_Refusals(refusals) {}
    void SetRefusals(int refusals) { m_Refusals = refusals; }

protected:
    void* MapRange(void* hint, size_t bytes) override
    {
        if (m_Refusals > 0)
        {
            --m_Refusals;
            return nullptr;
        }
        return DebugAllocator::MapRange(hint, bytes);
    }

private:
    int m_Refusals;
};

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

// Each attempt moves the reservation further up; after the 33rd refusal the request answers
// null (the memory manager then reports it) and nothing is counted.
TEST(DebugAllocator, AnswersNullOnceEveryReservationAttemptFailed)
{
    using namespace debugallocatortests_detail;
    struct Case { int refusals; bool served; };
    const Case cases[] = { { 0, true }, { 1, true }, { 8, true }, { 33, false }, { 1000, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.refusals);
        RefusingDebugAllocator allocator(c.refusals);
        char* p = static_cast<char*>(allocator.Allocate(100, 16));
        EXPECT_EQ(c.served, p != nullptr);
        EXPECT_EQ(c.served ? 1 : 0, allocator.GetNumberOfAllocations());
        EXPECT_EQ(c.served ? 100u : 0u, allocator.GetAllocatedMemorySize());
        if (p == nullptr)
        {
            EXPECT_EQ(0u, allocator.GetReservedMemorySize());
            continue;
        }
        EXPECT_TRUE(allocator.Contains(p));
        std::memset(p, 2, 100);
        allocator.Deallocate(p);
    }
}

TEST(DebugAllocator, AFailedReallocationKeepsTheOldBlock)
{
    using namespace debugallocatortests_detail;
    RefusingDebugAllocator allocator(0);
    char* p = static_cast<char*>(allocator.Allocate(64, 16));
    ASSERT_NE(nullptr, p);
    std::memset(p, 7, 64);
    allocator.SetRefusals(33);
    ASSERT_EQ(nullptr, allocator.Reallocate(p, 5000, 16));
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_EQ(64u, allocator.GetPtrSize(p));
    EXPECT_EQ(1, allocator.GetNumberOfAllocations());
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(7, p[i]);
    allocator.Deallocate(p);
}

// The header keeps the mapping's size less the requested size in 16 bits, which the free needs to
// unmap the whole mapping: a request whose mapping would leave more than 0xFFFF bytes beside the
// block (an alignment of 64 KiB and up) answers null and counts nothing, rather than writing a
// difference the free would read wrong.
TEST(DebugAllocator, ARequestWhoseMappingOutgrowsTheHeaderAnswersNull)
{
    struct Case { size_t size; size_t alignment; bool served; };
    const Case cases[] = {
        { 100, 16, true }, { 100, 32768, true }, { 60000, 32768, true },
        { 100, 65536, false }, { 100000, 131072, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        SCOPED_TRACE(c.size);
        DebugAllocator allocator("test");
        char* p = static_cast<char*>(allocator.Allocate(c.size, c.alignment));
        EXPECT_EQ(c.served, p != nullptr);
        EXPECT_EQ(c.served ? 1 : 0, allocator.GetNumberOfAllocations());
        EXPECT_EQ(c.served ? c.size : 0u, allocator.GetAllocatedMemorySize());
        if (p == nullptr)
        {
            EXPECT_EQ(0u, allocator.GetReservedMemorySize());
            continue;
        }
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.alignment);
        std::memset(p, 3, c.size);
        allocator.Deallocate(p);
        EXPECT_EQ(0u, allocator.GetReservedMemorySize());
    }
}
