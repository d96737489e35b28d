/*
 * Exercises the two allocators through their public counters and the addresses they return, then
 * the tuning defaults, the small matrix solvers and the timer. The allocator tests build their own
 * allocators, so chunk counts and stack offsets start from zero and can be compared exactly.
 * Blocks are returned before an allocator goes out of scope, which the stack allocator's
 * destructor asserts in debug builds. The misuse tests exist only where asserts are compiled in.
 */
#include "Runtime/Physics2D/Library/b2Allocators.h"

#include "Runtime/Physics2D/Library/b2Tuning.h"
#include "Runtime/Physics2D/Library/b2ValueTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Physics2DMemory, BlockRequestsMapToTheirSizeClass)
{
    struct Case { int32_t size; int32_t blockSize; bool fromChunk; };
    // The sizes sit on and just past class borders: 16 fills its class and 17 moves to the next,
    // 640 is the last size served from a chunk and 641 the first that is not. A blockSize of 0
    // marks the rows where no class applies and is not compared.
    const Case cases[] = {
        { 1, 16, true }, { 16, 16, true }, { 17, 32, true }, { 97, 128, true },
        { 321, 384, true }, { 640, 640, true }, { 641, 0, false }, { 5000, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        // A fresh allocator per case makes the chunk opened by this request number 0.
        b2BlockAllocator allocator;
        void* p = allocator.Allocate(c.size);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 8);
        if (c.fromChunk)
        {
            EXPECT_EQ(c.blockSize, b2BlockAllocator::GetBlockSizeForRequest(c.size));
            ASSERT_EQ(1, allocator.GetChunkCount());
            EXPECT_EQ(c.blockSize, allocator.GetChunkBlockSize(0));
        }
        else
        {
            // Served by the general allocator: no chunk opens.
            EXPECT_EQ(0, allocator.GetChunkCount());
        }
        // The size must be repeated here, since it decides between the free list and b2Free.
        allocator.Free(p, c.size);
    }
    b2BlockAllocator allocator;
    EXPECT_EQ(nullptr, allocator.Allocate(0));
}

TEST(Physics2DMemory, ChunksHoldWholeBlocksAndRecycleFreedOnes)
{
    b2BlockAllocator allocator;
    // 16384 / 640 = 25 blocks in one chunk; the 26th opens a second chunk.
    std::vector<void*> blocks;
    for (int i = 0; i < 25; ++i)
        blocks.push_back(allocator.Allocate(640));
    EXPECT_EQ(1, allocator.GetChunkCount());
    // 600 is above 512, so it maps to the 640 class. That list is empty after 25 blocks, which
    // forces the second chunk.
    blocks.push_back(allocator.Allocate(600)); // also the 640 class
    EXPECT_EQ(2, allocator.GetChunkCount());

    // A freed block is handed out again before any new chunk.
    void* reused = blocks[3];
    allocator.Free(reused, 640);
    // The second chunk still has 24 free blocks, yet the freed one comes back because Free pushes
    // on the head of the list and Allocate pops from there.
    EXPECT_EQ(reused, allocator.Allocate(640));
    EXPECT_EQ(2, allocator.GetChunkCount());
    // The reused block was taken again above and appears once in the vector, so each of the 26
    // blocks is freed exactly once. The 600-byte request may be freed as 640 because both sizes
    // share a class.
    for (void* p : blocks)
        allocator.Free(p, 640);
}

TEST(Physics2DMemory, TheChunkArrayGrowsBy128Records)
{
    b2BlockAllocator allocator;
    EXPECT_EQ(128, allocator.GetChunkSpace());
    // One 16 KiB chunk of the 640 class per 25 blocks: 128 full chunks, then the 129th.
    std::vector<void*> blocks;
    // 128 * 25 = 3200 blocks fill the initial record array exactly. Growth is checked only when a
    // new chunk is needed, so the space still reads 128 after the loop.
    for (int i = 0; i < 128 * 25; ++i)
        blocks.push_back(allocator.Allocate(640));
    EXPECT_EQ(128, allocator.GetChunkCount());
    EXPECT_EQ(128, allocator.GetChunkSpace());
    blocks.push_back(allocator.Allocate(640));
    EXPECT_EQ(129, allocator.GetChunkCount());
    EXPECT_EQ(256, allocator.GetChunkSpace());
    // The old records survived the move.
    EXPECT_EQ(640, allocator.GetChunkBlockSize(0));
    // Record 128 is the first one written into the grown part of the array.
    EXPECT_EQ(640, allocator.GetChunkBlockSize(128));
    for (void* p : blocks)
        allocator.Free(p, 640);
}

TEST(Physics2DMemory, StackSpillsOnlyTheRequestThatDoesNotFit)
{
    b2StackAllocator stack;
    void* small1 = stack.Allocate(1024);
    EXPECT_TRUE(stack.IsOnStack(small1));
    // 1024 + 102400 > 102400: this one goes to the general allocator.
    void* large = stack.Allocate(b2StackAllocator::kStackSize);
    EXPECT_FALSE(stack.IsOnStack(large));
    void* small2 = stack.Allocate(2048);
    EXPECT_TRUE(stack.IsOnStack(small2));
    // The spilled request took no inline space, so small2 starts right where small1 ends.
    EXPECT_EQ(static_cast<char*>(small1) + 1024, small2);
    EXPECT_EQ(1024 + 2048, stack.GetIndex());
    // The maximum counts the spilled bytes as well: 1024 + 102400 + 2048 = 105472, more than the
    // stack itself holds.
    EXPECT_EQ(1024 + b2StackAllocator::kStackSize + 2048, stack.GetMaxAllocation());

    stack.Free(small2);
    stack.Free(large);
    // Freeing small2 takes 2048 off the index and freeing the spilled block takes nothing, which
    // leaves small1's 1024.
    EXPECT_EQ(1024, stack.GetIndex());
    void* small3 = stack.Allocate(16);
    EXPECT_EQ(small2, small3);
    stack.Free(small3);
    stack.Free(small1);
    EXPECT_EQ(0, stack.GetIndex());
    EXPECT_EQ(0, stack.GetEntryCount());
}

TEST(Physics2DMemory, StackBlocksAfterOddSizedRecordsStayAligned)
{
    // An island of three bodies keeps 12-byte velocity and position records on the stack and then
    // an array of body pointers: each block must start where its pointers may be read.
    struct Case { std::vector<int32_t> sizes; std::vector<int32_t> offsets; int32_t index; };
    // Each size is rounded up to a multiple of 16 before the next block starts. In the third case
    // 24, 36, 36 and 24 become 32, 48, 48 and 32, giving offsets 0, 32, 80 and 128 and an index of
    // 160. In the last case a size of 0 takes no space, so both blocks share offset 0.
    const Case cases[] = {
        { { 12, 8 }, { 0, 16 }, 32 },
        { { 1, 1, 1 }, { 0, 16, 32 }, 48 },
        { { 3 * 8, 3 * 12, 3 * 12, 3 * 8 }, { 0, 32, 80, 128 }, 160 },
        { { 16, 32 }, { 0, 16 }, 48 },
        { { 0, 8 }, { 0, 0 }, 16 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.sizes));
        b2StackAllocator stack;
        std::vector<void*> blocks;
        for (int32_t size : c.sizes)
            blocks.push_back(stack.Allocate(size));
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            SCOPED_TRACE(i);
            const char* base = static_cast<const char*>(blocks[0]);
            EXPECT_EQ(c.offsets[i], static_cast<const char*>(blocks[i]) - base);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[i]) % 16);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[i]) % alignof(void*));
        }
        EXPECT_EQ(c.index, stack.GetIndex());
        EXPECT_EQ(c.index, stack.GetMaxAllocation());
        // Counts down to release in reverse order; testing i before the decrement keeps the
        // unsigned index from wrapping below zero.
        for (size_t i = blocks.size(); i-- > 0;)
            stack.Free(blocks[i]);
        EXPECT_EQ(0, stack.GetIndex());
    }
}

#ifndef NDEBUG
TEST(Physics2DMemoryDeathTest, MisuseIsCaughtInDebugBuilds)
{
    // The threadsafe style runs the test binary again for each death statement instead of
    // continuing in a plain fork. The expected texts are parts of the assert messages.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            b2BlockAllocator allocator;
            void* p = allocator.Allocate(17);
            allocator.Free(p, 100); // a 32-byte block freed as a 128-byte one
        },
        "size other than");
    EXPECT_DEATH(
        {
            b2StackAllocator stack;
            void* first = stack.Allocate(64);
            stack.Allocate(64);
            stack.Free(first);
        },
        "reverse order");
}
#endif

TEST(Physics2DMemory, GeneralAllocationIsSixteenByteAligned)
{
    for (size_t size : { size_t(1), size_t(24), size_t(641), size_t(100000) })
    {
        void* p = b2Alloc(size);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16) << size;
        b2Free(p);
    }
}

TEST(Physics2DTuning, DefaultsBeforeAnySettings)
{
    const b2TuningParameters defaults;
    EXPECT_FLOAT_EQ(0.01f, defaults.contactOffset);
    EXPECT_FLOAT_EQ(1.0f, defaults.velocityThreshold);
    EXPECT_FLOAT_EQ(0.2f, defaults.maxLinearCorrection);
    EXPECT_FLOAT_EQ(8.0f * b2::kPi / 180.0f, defaults.maxAngularCorrection);
    EXPECT_FLOAT_EQ(defaults.maxTranslation * defaults.maxTranslation, defaults.maxTranslationSquared);
    EXPECT_FLOAT_EQ(defaults.maxRotation * defaults.maxRotation, defaults.maxRotationSquared);
    EXPECT_FLOAT_EQ(0.2f, defaults.baumgarte);
    EXPECT_FLOAT_EQ(0.75f, defaults.toiBaumgarte);
    EXPECT_FLOAT_EQ(0.5f, defaults.timeToSleep);
    EXPECT_FLOAT_EQ(0.01f, defaults.linearSleepTolerance);
    EXPECT_FLOAT_EQ(2.0f * b2::kPi / 180.0f, defaults.angularSleepTolerance);
}

TEST(Physics2DMatrices, SingularSystemsGiveZero)
{
    // The second column is twice the first, so the determinant is 0, and so is that of the upper
    // 2x2 block: 1 * 4 - 2 * 2.
    const b2Mat33 singular(b2Vec3(1, 2, 3), b2Vec3(2, 4, 6), b2Vec3(0, 0, 1));
    const b2Vec3 x = singular.Solve33(b2Vec3(1, 1, 1));
    EXPECT_EQ(0.0f, x.x);
    EXPECT_EQ(0.0f, x.y);
    EXPECT_EQ(0.0f, x.z);
    const b2Vec2 y = singular.Solve22(b2Vec2(1, 1));
    EXPECT_EQ(0.0f, y.x);
    EXPECT_EQ(0.0f, y.y);

    // A regular symmetric system: the symmetric inverse times the matrix is the identity.
    const b2Mat33 K(b2Vec3(4, 1, 2), b2Vec3(1, 3, 0.5f), b2Vec3(2, 0.5f, 5));
    b2Mat33 inverse;
    K.GetSymInverse33(&inverse);
    const b2Vec3 columns[3] = { K.ex, K.ey, K.ez };
    for (int c = 0; c < 3; ++c)
    {
        // Multiplying the inverse by column c must give column c of the identity matrix.
        const b2Vec3 e = b2Mul(inverse, columns[c]);
        EXPECT_NEAR(c == 0 ? 1.0f : 0.0f, e.x, 1e-5f);
        EXPECT_NEAR(c == 1 ? 1.0f : 0.0f, e.y, 1e-5f);
        EXPECT_NEAR(c == 2 ? 1.0f : 0.0f, e.z, 1e-5f);
    }
    const b2Vec3 solved = K.Solve33(b2Vec3(1, 2, 3));
    const b2Vec3 back = b2Mul(K, solved);
    EXPECT_NEAR(1.0f, back.x, 1e-5f);
    EXPECT_NEAR(2.0f, back.y, 1e-5f);
    EXPECT_NEAR(3.0f, back.z, 1e-5f);
    b2Mat33 inverse22;
    K.GetInverse22(&inverse22);
    EXPECT_EQ(0.0f, inverse22.ez.z);
    // The upper 2x2 block is 4, 1, 1, 3 with determinant 4 * 3 - 1 * 1 = 11, so the first element
    // of its inverse is 3 / 11.
    EXPECT_NEAR(3.0f / 11.0f, inverse22.ex.x, 1e-6f);
}

TEST(Physics2DTimer, CountsMilliseconds)
{
    b2Timer timer;
    const float first = timer.GetMilliseconds();
    EXPECT_GE(first, 0.0f);
    // volatile keeps the compiler from removing the loop, so some work really happens between the
    // two readings.
    volatile double sink = 0;
    for (int i = 0; i < 200000; ++i)
        sink = sink + i;
    EXPECT_GE(timer.GetMilliseconds(), first);
    timer.Reset();
    EXPECT_LT(timer.GetMilliseconds(), 1000.0f);
}
