#include "Runtime/Physics3D/PhysicsKitGlue.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace physx;

// The table holds what each code must produce: the two warning kinds log nothing, an info report
// gives one plain entry and one error, and the other two codes give a single error each. Only
// error entries are checked for the kit's file and line.
TEST(PhysicsErrorStream, LogsKitReportsByCode)
{
    struct Case
    {
        PxErrorCode::Enum code;
        size_t plainLogs, errors;
    } cases[] = {
        { PxErrorCode::ePERF_WARNING, 0, 0 },     { PxErrorCode::eDEBUG_WARNING, 0, 0 }, { PxErrorCode::eDEBUG_INFO, 1, 1 },
        { PxErrorCode::eINVALID_PARAMETER, 0, 1 }, { PxErrorCode::eINTERNAL_ERROR, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.code));
        // A capture for each case, so the counts below belong to one report only.
        LogCapture log;
        GetPhysicsErrorStream().reportError(c.code, "shape is degenerate", "Kit.cpp", 42);
        size_t plain = 0, errors = 0;
        for (const CapturedLog& e : log.Entries())
        {
            EXPECT_EQ(e.message, "[Physics.PhysX] shape is degenerate");
            if (e.type == kLogTypeError)
            {
                ++errors;
                EXPECT_EQ(e.file, "Kit.cpp");
                EXPECT_EQ(e.line, 42);
            }
            else
                ++plain;
        }
        EXPECT_EQ(plain, c.plainLogs);
        EXPECT_EQ(errors, c.errors);
    }

    // A message longer than the buffer is cut, and the text stays terminated.
    LogCapture log;
    // Far longer than the limit: the logged text ends at 10239 characters, which is a 10240-byte
    // buffer less its terminator.
    const std::string huge(20000, 'x');
    GetPhysicsErrorStream().reportError(PxErrorCode::eINVALID_OPERATION, huge.c_str(), "Kit.cpp", 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message.size(), 10239u);
}

TEST(PhysicsAllocator, GivesAlignedPhysicsMemory)
{
    // The blocks stay allocated together until the end, so each size is served while the earlier
    // ones are still in use.
    std::vector<void*> blocks;
    for (size_t size : { size_t(1), size_t(17), size_t(4096), size_t(100000) })
    {
        void* p = GetPhysicsAllocator().allocate(size, "test", __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        // The kit requires 16-byte alignment from its allocator callback whatever the size, so
        // sizes 1 and 17 matter as much as the large ones.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, 0xAB, size);
        blocks.push_back(p);
    }
    for (void* p : blocks)
        GetPhysicsAllocator().deallocate(p);
    // A null pointer must be accepted, as with free.
    GetPhysicsAllocator().deallocate(nullptr);
}

TEST(PhysicsMemoryStream, GrowsAsWrittenAndReadsOnlyItsData)
{
    // Growth: by 4096 for writes up to 4096 bytes, by twice the write above that.
    struct Case
    {
        // Growth adds to the capacity already there and happens when position plus count reaches
        // it, not only when it passes it. From 16, writes of 8 and 8 end at 16 and grow to 4112,
        // while 8 and 7 end at 15 and stay. From 0, a write of 5000 gives 10000.
        uint32_t initialCapacity;
        std::vector<uint32_t> writes;
        uint32_t capacity;
    } cases[] = {
        { 0, { 100 }, 4096 },         { 0, { 5000 }, 10000 },      { 16, { 8, 8 }, 16 + 4096 }, // the second write reaches the capacity: grows
        { 16, { 8, 7 }, 16 },         { 0, { 4096, 1 }, 8192 },
    };
    for (const Case& c : cases)
    {
        // Capacity times 1000 plus the first write, so 16008 stands for both cases that start at
        // 16 with a write of 8.
        SCOPED_TRACE(c.initialCapacity * 1000 + c.writes[0]);
        MemoryStream stream(kMemPhysics, c.initialCapacity);
        uint32_t total = 0;
        // Runs on across the writes of a case and wraps at 256, so the byte at position i must be
        // uint8_t(i) and a write that landed at the wrong offset shows up.
        uint8_t value = 0;
        for (uint32_t n : c.writes)
        {
            std::vector<uint8_t> bytes(n);
            for (uint8_t& b : bytes)
                b = value++;
            EXPECT_EQ(stream.write(bytes.data(), n), n);
            total += n;
        }
        EXPECT_EQ(stream.GetCapacity(), c.capacity);
        EXPECT_EQ(stream.GetWritePosition(), total);
        // Reading back gives exactly the bytes written, in order, never the unwritten capacity.
        std::vector<uint8_t> back(total + 64, 0xEE);
        // Asks for 64 bytes more than were written. A stream that read up to its capacity would
        // return 16 instead of 15 in the case with writes of 8 and 7.
        EXPECT_EQ(stream.read(back.data(), uint32_t(back.size())), total);
        for (uint32_t i = 0; i < total; ++i)
            ASSERT_EQ(back[i], uint8_t(i)) << i;
        EXPECT_EQ(stream.read(back.data(), 1), 0u);
    }

    // Over a given buffer: all of it reads, in pieces, and a read past the end gets the rest.
    uint8_t given[16];
    for (int i = 0; i < 16; ++i)
        given[i] = uint8_t(i);
    MemoryStream reader(given, sizeof(given));
    uint8_t out[32] = {};
    EXPECT_EQ(reader.read(out, 10), 10u);
    EXPECT_EQ(reader.read(out, 10), 6u);
    // The second read starts at out[0] again and brings bytes 10 to 15, overwriting the first six
    // of the earlier read.
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[5], 15);
    EXPECT_EQ(reader.read(out, 10), 0u);

    // Writing past a given buffer moves the data to a buffer of the stream's own and leaves the
    // caller's bytes alone.
    uint8_t caller[4] = { 1, 2, 3, 4 };
    {
        // Writing starts at position 0 even over a given buffer, so the first 9 replaces the 1 in
        // the stream's copy. Six bytes do not fit in four, which forces the move to an owned
        // buffer.
        MemoryStream grown(caller, sizeof(caller));
        const uint8_t more[6] = { 9, 9, 9, 9, 9, 9 };
        EXPECT_EQ(grown.write(more, 6), 6u);
        EXPECT_TRUE(grown.OwnsBuffer());
        EXPECT_EQ(grown.GetData()[0], 9);
    }
    EXPECT_EQ(caller[0], 1);
}

TEST(PhysicsJobDispatcher, RunsKitTasksAsJobsAndTheCompletionTaskWaitsHelping)
{
    CreateJobQueue("Test Job System", "Worker Thread", 2);
    EXPECT_EQ(GetPhysicsJobDispatcher().getWorkerCount(), PxU32(GetJobWorkerCount() + 1));

    // A kit task whose continuation is the completion task, as a step submits it.
    struct StepLike final : PxBaseTask
    {
        void run() override { ran = true; }
        const char* getName() const override { return "step"; }
        void release() override
        {
            // Set before the reference is dropped: that drop may let the completion task run,
            // after which the test thread checks this flag and the step goes out of scope.
            released = true;
            if (continuation != nullptr)
                continuation->removeReference();
        }
        // Written on a job worker and read on the test thread, hence atomic.
        std::atomic<bool> ran{ false }, released{ false };
        PxBaseTask* continuation = nullptr;
    };
    struct FakeScene final : PxScene
    {
        explicit FakeScene(PxCpuDispatcher* dispatcher) : manager(dispatcher) {}
        void release() override {}
        void addActor(PxActor&) override {}
        void removeActor(PxActor&, bool) override {}
        void setGravity(const PxVec3&) override {}
        PxVec3 getGravity() const override { return PxVec3(); }
        void setBounceThresholdVelocity(float) override {}
        float getBounceThresholdVelocity() const override { return 0.0f; }
        void setSimulationEventCallback(PxSimulationEventCallback*) override {}
        PxSimulationEventCallback* getSimulationEventCallback() const override { return nullptr; }
        PxU32 getNbActors(PxU32) const override { return 0; }
        PxU32 getActors(PxU32, PxActor**, PxU32, PxU32) const override { return 0; }
        void getSimulationStatistics(PxSimulationStatistics&) const override {}
        PxU32 getFlags() const override { return 0; }
        PxFrictionType::Enum getFrictionType() const override { return PxFrictionType::ePATCH; }
        PxPruningStructureType::Enum getStaticStructure() const override { return PxPruningStructureType::eNONE; }
        PxPruningStructureType::Enum getDynamicStructure() const override { return PxPruningStructureType::eNONE; }
        PxU32 getDynamicTreeRebuildRateHint() const override { return 0; }
        void simulate(float, PxBaseTask*) override {}
        bool fetchResults(bool) override { return true; }
        // The one override with content: it hands out the task manager built over the engine's
        // dispatcher. The other overrides are there because the interface is abstract.
        PxTaskManager* getTaskManager() const override { return const_cast<PxTaskManager*>(&manager); }
        bool raycast(const PxVec3&, const PxVec3&, float, PxRaycastCallback&, PxU32, const PxQueryFilterData&, PxQueryFilterCallback*) const override
        {
            return false;
        }
        bool sweep(const PxGeometry&, const PxTransform&, const PxVec3&, float, PxSweepCallback&, PxU32, const PxQueryFilterData&, PxQueryFilterCallback*,
                   float) const override
        {
            return false;
        }
        bool overlap(const PxGeometry&, const PxTransform&, PxOverlapCallback&, const PxQueryFilterData&, PxQueryFilterCallback*) const override
        {
            return false;
        }
        void resetFiltering(PxActor&) override {}
        PxSimulationFilterShader getFilterShader() const override { return nullptr; }
        PxTaskManager manager;
    } scene(&GetPhysicsJobDispatcher());

    // The same process-wide completion task serves each round, so Init must clear the done flag
    // and set the count back to 1.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        CompletionTask& completion = GetPhysicsCompletionTask();
        completion.Init(scene);
        EXPECT_FALSE(completion.IsDone());
        EXPECT_EQ(completion.getReference(), 1);
        StepLike step;
        step.continuation = &completion;
        // The count goes from 1 to 2. The step's release and the caller's removeReference each
        // take one off, in whichever order they come, and the task runs at 0. Without this line
        // the caller's drop alone would finish the wait before the step had run.
        completion.addReference(); // the step holds its continuation
        GetPhysicsJobDispatcher().submitTask(step);
        completion.removeReference(); // the caller's reference: runs once the step let go too
        completion.WaitHelping();
        // Both hold by the time the wait ends, since the step drops its reference only after
        // running and marking itself released.
        EXPECT_TRUE(step.ran);
        EXPECT_TRUE(step.released);
        EXPECT_TRUE(completion.IsDone());
    }
    EXPECT_STREQ(GetPhysicsCompletionTask().getName(), "Completion Task");
    DestroyJobQueue();
}

TEST(PhysicsCompletionTask, RunningItEndsTheWaitBeforeTheKitReleasesIt)
{
    // The kit runs the continuation when the step's last task let go, then releases it; the
    // waiter needs only the run.
    CompletionTask completion;
    EXPECT_FALSE(completion.IsDone());
    // Called directly, with no scene bound and no reference counted down: the done flag is all the
    // waiter looks at.
    completion.run();
    ASSERT_TRUE(completion.IsDone());
    completion.WaitHelping(); // returns at once: no job queue is needed to see it done
    EXPECT_EQ(completion.getContinuation(), nullptr);
    EXPECT_EQ(completion.eventID, 0xFFFFu);
}
