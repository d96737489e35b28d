#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalFrameState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
struct ScratchFixture
{
    ScratchFixture()
    {
        mtl::SetMetalEnabled(true);
        device = mtl::CreateSystemDefaultDevice();
    }
    ~ScratchFixture() { mtl::SafeRelease(device); }
    mtl::Device* device = nullptr;
};
} // namespace

TEST(MetalScratchBuffer, AllocationPlacesRequestsInChunks)
{
    ScratchFixture f;
    ASSERT_NE(f.device, nullptr);
    struct Case
    {
        const char* name;
        size_t first, alignment, second;
        size_t expectedOffset, expectedLength;
    };
    const Case cases[] = {
        { "aligned after ten bytes", 10, 64, 4, 64, 0x400000 },
        { "unaligned follows directly", 10, 0, 4, 10, 0x400000 },
        { "request above the chunk size gets a power of two", 10, 0, 5 * 1024 * 1024, 0, 8 * 1024 * 1024 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        metal::MetalScratchBuffer scratch(f.device, 0, 0x400000, 16, 4);
        metal::ScratchAllocation first, second;
        unsigned char* p0 = static_cast<unsigned char*>(scratch.Allocate(c.first, &first, 0));
        unsigned char* p1 = static_cast<unsigned char*>(scratch.Allocate(c.second, &second, c.alignment));
        EXPECT_EQ(second.offset, c.expectedOffset);
        EXPECT_EQ(second.buffer->Length(), c.expectedLength);
        EXPECT_EQ(p1, second.chunkContents + second.offset);
        EXPECT_EQ(first.offset, 0u);
        EXPECT_EQ(first.buffer->GetLabel(), "ScratchBuffer0_0");
        EXPECT_EQ(p0, first.chunkContents);
        EXPECT_LE(second.offset + second.size, second.buffer->Length());
    }
}

TEST(MetalScratchBuffer, FullQueueReusesOldestChunkWithFreshBuffer)
{
    ScratchFixture f;
    ASSERT_NE(f.device, nullptr);
    const size_t chunk = 1024;
    metal::MetalScratchBuffer scratch(f.device, 1, chunk, 16, 4);
    // Every chunk is stamped with the current frame, which the GPU has not completed: all busy.
    metal::ScratchAllocation a;
    scratch.Allocate(chunk, &a, 0);
    const metal::ScratchChunk* oldest = scratch.Current();
    mtl::Buffer* oldestBuffer = mtl::Retained(a.buffer);
    std::set<mtl::Buffer*> buffers{ a.buffer };
    for (int i = 1; i < 16; ++i)
    {
        scratch.Allocate(chunk, &a, 0);
        buffers.insert(a.buffer);
    }
    EXPECT_EQ(buffers.size(), 16u);
    EXPECT_EQ(scratch.QueueSize(), 15u);
    scratch.Allocate(chunk, &a, 0); // the 17th chunk: queue holds 16
    EXPECT_EQ(scratch.Current(), oldest);
    EXPECT_NE(a.buffer, oldestBuffer);
    EXPECT_EQ(a.buffer->GetLabel(), "ScratchBuffer1_16");
    EXPECT_EQ(scratch.QueueSize(), 15u);
    // The old native buffer is still alive for whoever holds it (the GPU would).
    EXPECT_EQ(oldestBuffer->RetainCount(), 1);
    oldestBuffer->Release();
}

TEST(MetalScratchBuffer, FrameWithoutChunksKeepsUsageTarget)
{
    ScratchFixture f;
    ASSERT_NE(f.device, nullptr);
    metal::MetalScratchBuffer scratch(f.device, 0, 1024, 16, 4);
    scratch.FrameStart();
    EXPECT_EQ(scratch.UsageTarget(), 0);
    scratch.Allocate(16, nullptr, 0);
    metal::FrameNumber().fetch_add(1);
    scratch.FrameStart();
    EXPECT_EQ(scratch.UsageTarget(), 3); // one chunk per frame, three times over
    metal::FrameNumber().fetch_add(1);
    scratch.FrameStart(); // this frame took nothing
    EXPECT_EQ(scratch.UsageTarget(), 3);
}

TEST(MetalScratchBuffer, DestructionDefersBusyCurrentChunk)
{
    ScratchFixture f;
    ASSERT_NE(f.device, nullptr);
    metal::DeferredChunkQueue deferred;
    {
        metal::MetalScratchBuffer scratch(f.device, 0, 1024, 16, 4, &deferred);
        scratch.Allocate(16, nullptr, 0);
    }
    EXPECT_EQ(deferred.Size(), 1u);
    deferred.Release(true);
    EXPECT_EQ(deferred.Size(), 0u);
}

// The dynamic vertex buffer's lock hands over between threads: a second acquirer sleeps until the
// holder releases, then holds it alone; the counter is back at 0 once both have released.
TEST(DynamicVBOLock, ASecondAcquirerWaitsForTheHolderToRelease)
{
    DynamicVBOLock& lock = DynamicVBOLock::Get();
    ASSERT_EQ(lock.Count(), 0);
    lock.Acquire();
    std::atomic<bool> entered{ false };
    std::thread second([&] {
        lock.Acquire();
        entered.store(true);
        lock.Release();
    });
    while (lock.Count() < 2) // the second thread has announced itself and waits on the semaphore
        std::this_thread::yield();
    EXPECT_FALSE(entered.load()) << "no entry while the first holder has the lock";
    lock.Release();
    second.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(lock.Count(), 0);
    // Uncontended: one acquire and one release, nothing left waiting.
    lock.Acquire();
    EXPECT_EQ(lock.Count(), 1);
    lock.Release();
    EXPECT_EQ(lock.Count(), 0);
}
