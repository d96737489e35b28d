/*
 * Checks how a GfxDevice runs geometry jobs and per-mesh dynamic batches, using devices that keep
 * buffer writes and draws in host memory. In the fence tests StartGeometryJobs puts mapped
 * pointers into a job's record, RunFill writes through them, and submitting the fence ends the
 * writes, which MappingDevice lists in order. The chunk test holds its jobs at a gate, so that it
 * can look at the chunk before, during and after their run. The batch tests open a batch, add
 * meshes, close it and read back the recorded chunk and draw. Where a job queue is created, it
 * outlives the device that uses it.
 */
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Math/TransformVertices.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Data/VertexData.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

using gfxtest::DrawRecordingDevice;

namespace
{
// A device whose buffers map to host memory and which records every ended write.
class MappingDevice : public DrawRecordingDevice
{
public:
    struct EndedWrite
    {
        GfxBuffer* buffer;
        size_t bytes;
    };
    // The call is counted before any return, so a refused mapping counts too. A null return stands
    // for a buffer that cannot be mapped.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        Count("BeginBufferWrite");
        if (unmappable.count(buffer) != 0)
            return nullptr;
        // The external block serves whatever buffer is asked for and is not grown here, so the
        // test must size it for offset + size.
        if (external != nullptr)
            return external->data() + offset;
        std::vector<uint8_t>& memory = memories[buffer];
        // The vector grows to the end of the range: offset 4 and size 16 give 20 bytes, and the
        // bytes before the offset start as zero. Growing may move the memory, so a pointer from an
        // earlier mapping of the same buffer would go stale; the tests map a buffer once per
        // device.
        if (memory.size() < offset + size)
            memory.resize(offset + size, 0);
        return memory.data() + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytes) override { ended.push_back({ buffer, bytes }); }

    std::map<GfxBuffer*, std::vector<uint8_t>> memories;
    // Presence of the key is what counts: BeginBufferWrite looks at count(), so an entry set to
    // false would refuse the mapping as well.
    std::map<GfxBuffer*, bool> unmappable;
    std::vector<EndedWrite> ended;
    std::vector<uint8_t>* external = nullptr; // memory that outlives the device
};

// A job's record: the mapped pointers first, then what to write.
struct FillJob
{
    // Must stay the first member. The instruction carries the address of this member, and RunFill
    // casts the pointer it gets to the whole FillJob, which works only while both share one
    // address.
    GeometryJobOutput out;
    uint8_t vertexByte;
    uint16_t indexValue;
    uint32_t vertexBytes;
    uint32_t indexCount;
    // A plain int although a worker may raise it: the tests read it after the job has been waited
    // for, or where it must not have run.
    int runs;
};

// The vertex and index parts are independent, so a job with one null pointer still fills the other
// buffer. The counts come from the record, not from the size of the mapping.
void RunFill(void* data)
{
    FillJob& j = *static_cast<FillJob*>(data);
    ++j.runs;
    if (j.out.vertexData != nullptr)
        std::memset(j.out.vertexData, j.vertexByte, j.vertexBytes);
    if (j.out.indexData != nullptr)
        for (uint32_t i = 0; i < j.indexCount; ++i)
            static_cast<uint16_t*>(j.out.indexData)[i] = j.indexValue;
}

// The instruction points into the job's record, so the record must stay in place until the fence
// is submitted or the device is gone.
GeometryJobInstruction Instruction(GeometryJobFence fence, FillJob& job, GfxBuffer* vb, uint32_t vOffset, GfxBuffer* ib, uint32_t iOffset)
{
    GeometryJobInstruction in;
    in.fence = fence;
    in.output = &job.out;
    in.vertexBuffer = vb;
    in.vertexOffset = vOffset;
    in.vertexSize = job.vertexBytes;
    in.indexBuffer = ib;
    in.indexOffset = iOffset;
    // Indices are 16 bits wide, so 3 indices make 6 bytes. A job without an index buffer has a
    // count of 0 and asks for 0 bytes.
    in.indexSize = job.indexCount * 2;
    return in;
}

} // namespace

// The same cases run without and with a job system.
class GeometryJobs : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam())
            CreateJobQueue("Geometry Jobs Test", "Worker Thread", 2);
    }
    // Runs after the test body, when the device local to that body is already destroyed, so no
    // device is left that could still wait on the queue.
    void TearDown() override
    {
        if (GetParam())
            DestroyJobQueue();
    }
};

TEST_P(GeometryJobs, JobsWriteTheMappedRangesAndASubmittedFenceEndsOnlyItsOwnWrites)
{
    MappingDevice device;
    GfxBuffer vb1, ib1, vb2;
    FillJob a{ {}, 0xAA, 7, 16, 3, 0 };
    FillJob b{ {}, 0xBB, 0, 8, 0, 0 };
    const GeometryJobFence fa = device.CreateGeometryJobFence();
    const GeometryJobFence fb = device.CreateGeometryJobFence();
    // The first job covers bytes 4 to 19 of vb1 and bytes 2 to 7 of ib1. The second has no index
    // buffer and its own fence, so it can stay in flight while the first is submitted.
    const GeometryJobInstruction instructions[] = { Instruction(fa, a, &vb1, 4, &ib1, 2), Instruction(fb, b, &vb2, 0, nullptr, 0) };
    device.StartGeometryJobs(&RunFill, instructions, 2);

    device.SubmitGeometryJobFence(fa);
    EXPECT_EQ(a.runs, 1);
    // One job with two buffers gives two ended writes, vertices before indices. The second job's
    // write must not be among them yet.
    ASSERT_EQ(device.ended.size(), 2u);
    EXPECT_EQ(device.ended[0].buffer, &vb1);
    EXPECT_EQ(device.ended[0].bytes, 16u);
    EXPECT_EQ(device.ended[1].buffer, &ib1);
    EXPECT_EQ(device.ended[1].bytes, 6u);
    // Byte 3 lies just before the mapped range and keeps its zero; bytes 4 and 19 are the first
    // and last of the 16 written.
    EXPECT_EQ(device.memories[&vb1][3], 0);
    EXPECT_EQ(device.memories[&vb1][4], 0xAA);
    EXPECT_EQ(device.memories[&vb1][19], 0xAA);
    uint16_t firstIndex;
    std::memcpy(&firstIndex, device.memories[&ib1].data() + 2, 2);
    EXPECT_EQ(firstIndex, 7);
    EXPECT_FALSE(device.IsGeometryJobFenceLive(fa));
    EXPECT_TRUE(device.IsGeometryJobFenceLive(fb));

    // A fence already submitted, or one the pool never gave out, does nothing.
    device.SubmitGeometryJobFence(fa);
    // Adding 1 << 24 changes the generation and keeps the slot index of fb, which is still live. A
    // lookup by slot alone would end the second job's write here and raise the count to 3.
    device.SubmitGeometryJobFence(fb + (1u << 24));
    EXPECT_EQ(device.ended.size(), 2u);

    device.SubmitAllGeometryJobFences();
    EXPECT_EQ(b.runs, 1);
    ASSERT_EQ(device.ended.size(), 3u);
    EXPECT_EQ(device.ended[2].buffer, &vb2);
    EXPECT_EQ(device.ended[2].bytes, 8u);
    EXPECT_FALSE(device.IsGeometryJobFenceLive(fb));
    // A null index buffer in the instruction reaches the job as a null pointer, which is what
    // RunFill tests for.
    EXPECT_EQ(b.out.indexData, nullptr);
}

// A failed mapping does not cancel the job: it runs once, with a null vertex pointer, and fills
// its indices. Ending a write that never began would show up as a second entry in the list.
TEST_P(GeometryJobs, ABufferThatCannotBeMappedGivesANullPointerAndNoEndedWrite)
{
    MappingDevice device;
    GfxBuffer vb, ib;
    device.unmappable[&vb] = true;
    FillJob job{ {}, 1, 2, 12, 6, 0 };
    const GeometryJobFence f = device.CreateGeometryJobFence();
    const GeometryJobInstruction in = Instruction(f, job, &vb, 0, &ib, 0);
    device.StartGeometryJobs(&RunFill, &in, 1);
    device.SubmitAllGeometryJobFences();
    EXPECT_EQ(job.runs, 1);
    EXPECT_EQ(job.out.vertexData, nullptr);
    EXPECT_NE(job.out.indexData, nullptr);
    ASSERT_EQ(device.ended.size(), 1u);
    EXPECT_EQ(device.ended[0].buffer, &ib);
}

// A fence stands for one group of writes at a time. Starting the second job under it must first
// wait for the first job and end its write, which is why a.runs can be read before any submit.
TEST_P(GeometryJobs, AFenceUsedAgainBeforeItsSubmitEndsTheEarlierWritesFirst)
{
    MappingDevice device;
    GfxBuffer first, second;
    FillJob a{ {}, 1, 0, 4, 0, 0 };
    FillJob b{ {}, 2, 0, 4, 0, 0 };
    const GeometryJobFence f = device.CreateGeometryJobFence();
    const GeometryJobInstruction ia = Instruction(f, a, &first, 0, nullptr, 0);
    const GeometryJobInstruction ib = Instruction(f, b, &second, 0, nullptr, 0);
    device.StartGeometryJobs(&RunFill, &ia, 1);
    device.StartGeometryJobs(&RunFill, &ib, 1);
    ASSERT_EQ(device.ended.size(), 1u);
    EXPECT_EQ(device.ended[0].buffer, &first);
    EXPECT_EQ(a.runs, 1);
    device.SubmitGeometryJobFence(f);
    ASSERT_EQ(device.ended.size(), 2u);
    EXPECT_EQ(device.ended[1].buffer, &second);
}

// Bool() yields false and true, so each TEST_P case runs once without a job queue and once with
// two workers.
INSTANTIATE_TEST_SUITE_P(InlineAndOnWorkers, GeometryJobs, testing::Bool());

TEST(GeometryJobFences, AFenceOutsideTheSlotRangeIsRefusedWithoutRunningItsJob)
{
    struct Case
    {
        const char* name;
        GeometryJobFence fence;
    };
    // Slot index 0 is refused with or without a generation above it, and kMaxGeometryJobSlots is
    // the first index past the table.
    const Case cases[] = { { "index 0", 0 }, { "generation only", 5u << 24 }, { "beyond the slots", kMaxGeometryJobSlots } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MappingDevice device;
        GfxBuffer vb;
        // Both output pointers start as non-null, so the null checks below prove that the device
        // cleared them and not that they were never set.
        FillJob job{ { &job, &job }, 1, 0, 4, 0, 0 };
        const GeometryJobInstruction in = Instruction(c.fence, job, &vb, 0, nullptr, 0);
        LogCapture log;
        device.StartGeometryJobs(&RunFill, &in, 1);
        EXPECT_TRUE(log.Contains("is not a fence of this device: the job is skipped"));
        EXPECT_EQ(job.runs, 0);
        EXPECT_EQ(job.out.vertexData, nullptr);
        EXPECT_EQ(job.out.indexData, nullptr);
        // The fence is checked before any mapping, so a refused job leaves no buffer write open.
        EXPECT_EQ(device.calls["BeginBufferWrite"], 0);
    }
}

// Fences that never got a job are returned by the submit as well.
TEST(GeometryJobFences, SubmittingAllReturnsEveryFenceAndANewOneReusesASlot)
{
    MappingDevice device;
    const GeometryJobFence a = device.CreateGeometryJobFence();
    const GeometryJobFence b = device.CreateGeometryJobFence();
    EXPECT_NE(a, b);
    device.SubmitAllGeometryJobFences();
    EXPECT_FALSE(device.IsGeometryJobFenceLive(a));
    EXPECT_FALSE(device.IsGeometryJobFenceLive(b));
    const GeometryJobFence c = device.CreateGeometryJobFence();
    EXPECT_TRUE(device.IsGeometryJobFenceLive(c));
    // Either slot may come back first, so the test accepts both. The full value must still differ
    // from a and b, because the generation has moved on and an old copy must not match the new
    // fence.
    EXPECT_TRUE((c & HandleAllocator::kIndexMask) == (a & HandleAllocator::kIndexMask) || (c & HandleAllocator::kIndexMask) == (b & HandleAllocator::kIndexMask));
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

// No fence is submitted here, so the device's destructor has to wait for the job. The record, the
// buffer and the memory are declared outside the inner scope because the job may use them until
// then.
TEST(GeometryJobFences, ADeviceDestroyedWithJobsInFlightWaitsForThem)
{
    FillJob job{ {}, 3, 0, 32, 0, 0 };
    GfxBuffer vb;
    std::vector<uint8_t> memory(32, 0);
    CreateJobQueue("Geometry Jobs Test", "Worker Thread", 2);
    {
        MappingDevice device;
        // The map of MappingDevice is destroyed before the base class destructors run. A job still
        // writing while a base destructor waits for it would hit freed memory, so it writes to
        // this outer vector instead.
        device.external = &memory;
        const GeometryJobInstruction in = Instruction(device.CreateGeometryJobFence(), job, &vb, 0, nullptr, 0);
        device.StartGeometryJobs(&RunFill, &in, 1);
    }
    EXPECT_EQ(job.runs, 1);
    // The last of the 32 bytes shows that the job had finished its fill, not merely started it.
    EXPECT_EQ(memory[31], 3);
    DestroyJobQueue();
}

// The geometry-job state (with its mutex), its slot table and the async-fence list are the
// device's own memory: they are made under the device's label, not the global new's.
TEST(GeometryJobFences, TheJobStateAndTheAsyncFenceListAreMadeUnderTheDeviceLabel)
{
    BaseAllocator* heap = GetMemoryManager().IsActive() ? GetMemoryManager().GetAllocator(kMemGfxDevice) : nullptr;
    if (heap == nullptr)
        GTEST_SKIP() << "the default allocators are not active";
    // Deriving from the device gives the test access to members that are not public.
    struct ExposedDevice : MappingDevice
    {
        const GeometryJobTasks* Jobs() const { return m_GeometryJobs; }
        const void* AsyncFences()
        {
            // An empty vector owns no block, so one fence is added to make the list allocate
            // before its address is taken.
            m_AsyncFences.push_back(JobFence());
            return m_AsyncFences.data();
        }
    };
    ExposedDevice device;
    FillJob job{ {}, 5, 0, 4, 0, 0 };
    GfxBuffer vb;
    const GeometryJobInstruction in = Instruction(device.CreateGeometryJobFence(), job, &vb, 0, nullptr, 0);
    device.StartGeometryJobs(&RunFill, &in, 1);
    struct Case
    {
        const char* name;
        const void* block;
    };
    const Case cases[] = {
        { "the geometry-job state", device.Jobs() },
        { "its slot table", device.Jobs()->slots.data() },
        { "the async-fence list", device.AsyncFences() },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.block, nullptr);
        // Asks the allocator behind the device's label whether the address is its own; a block
        // from the global new would not be found there.
        EXPECT_TRUE(heap->Contains(c.block));
    }
    device.SubmitAllGeometryJobFences();
    EXPECT_EQ(job.runs, 1);
}

namespace
{
// Chunk jobs held back by the test: each notes its thread, waits for the gate (within a bound,
// so that a device running them inside its call cannot hang the test) and fills its vertices
// with its own byte. The release notes whether every job had finished before it.
struct GatedChunkJobs
{
    // The device gets these records as untyped pointers, so the leading members must keep the
    // order and types it reads. The test leaves both destinations null, and the device points them
    // into the chunk before the job runs.
    struct Job
    {
        void* vertexDestination;
        void* indexDestination;
        uint32_t vertexCount;
        uint32_t indexCount;
        uint32_t vertexStride;
        uint8_t value;
        GatedChunkJobs* owner;
        std::thread::id thread;
        bool passedGate;
    };
    Job jobs[2];
    // Two job records, then the release function's argument. The test passes a job count of 2, so
    // the third pointer goes to Release, which casts it back to the owner.
    void* pointers[3];
    std::atomic<bool> gate{ false };
    std::atomic<int> started{ 0 }, finished{ 0 };
    int releases = 0;
    bool allFinishedAtRelease = false;

    // The records and the pointer array hold addresses inside this object, so it must stay where
    // it was built.
    GatedChunkJobs()
    {
        jobs[0] = Job{ nullptr, nullptr, 3, 0, 4, 0x11, this, {}, false };
        jobs[1] = Job{ nullptr, nullptr, 2, 0, 4, 0x22, this, {}, false };
        pointers[0] = &jobs[0];
        pointers[1] = &jobs[1];
        pointers[2] = this;
    }
    static void Run(void* data)
    {
        Job& j = *static_cast<Job*>(data);
        j.thread = std::this_thread::get_id();
        j.owner->started.fetch_add(1);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!j.owner->gate.load() && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
        // Tells an opened gate from a wait that ran into the time bound, since the loop above ends
        // in both cases.
        j.passedGate = j.owner->gate.load();
        if (j.vertexDestination != nullptr)
            std::memset(j.vertexDestination, j.value, static_cast<size_t>(j.vertexCount) * j.vertexStride);
        // Raised after the fill, so a count of 2 means that both jobs have written their vertices.
        j.owner->finished.fetch_add(1);
    }
    static void Release(void* data)
    {
        GatedChunkJobs& g = *static_cast<GatedChunkJobs*>(data);
        g.releases++;
        // Takes a sample without waiting: if the release could run before the jobs were done, this
        // would stay false.
        g.allFinishedAtRelease = g.finished.load() == 2;
    }
};

// The post function is a plain function without a context argument, so the fence has to travel
// through a static. The test resets it first, so that a fence left from earlier cannot pass for a
// new one.
JobFence s_PostedFence;
void KeepPostedFence(const JobFence& fence) { s_PostedFence = fence; }

// Returns when the condition holds or after 30 seconds and does not say which, so callers check
// the state themselves afterwards.
template <typename Condition> void WaitBounded(Condition condition)
{
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
}
} // namespace

// The jobs of one chunk are scheduled as a group and the call returns while they run on the
// workers; the post function gets the group's fence. Once that fence has passed the jobs and
// the release are done, and the chunk, committed before its first draw, holds what they wrote.
TEST(ChunkGeometryJobs, RunOnWorkersAfterTheCallAndTheChunkIsCompleteOnceTheirFenceHasPassed)
{
    CreateJobQueue("Geometry Jobs Test", "Worker Thread", 2);
    {
        // The inner scope destroys the device and the job records before the queue goes.
        DrawRecordingDevice device;
        GatedChunkJobs gated;
        s_PostedFence = JobFence();
        DynamicVBOChunkHandle chunk;
        device.StartChunkGeometryJobs(&GatedChunkJobs::Run, &GatedChunkJobs::Release, &KeepPostedFence, gated.pointers, 2, kPrimitiveTriangles, &chunk);
        const JobFence posted = s_PostedFence;
        EXPECT_TRUE(posted.HasFence()) << "the post function gets the group's fence";
        // The gate is still shut, so no job can have finished. Had the device run them inside the
        // call, they would have waited out their bound and the count would be 2.
        EXPECT_EQ(gated.finished.load(), 0) << "the call returned with its jobs still to run";
        gfxtest::ChunkRecordingVBO& vbo = device.VBO();
        ASSERT_EQ(vbo.chunks.size(), 1u);
        EXPECT_EQ(vbo.chunks[0]->committedVertices, -1) << "not committed while its jobs write into it";

        // The gate opens once a job has started, and the fence is completed once both have
        // finished. That keeps this thread from picking up the work itself while it waits, so the
        // thread comparison below means something.
        WaitBounded([&] { return gated.started.load() != 0; });
        gated.gate.store(true);
        WaitBounded([&] { return gated.finished.load() == 2; });
        JobFence fence = posted;
        CompleteJobFence(fence);
        EXPECT_EQ(gated.releases, 1);
        EXPECT_TRUE(gated.allFinishedAtRelease);
        for (const GatedChunkJobs::Job& j : gated.jobs)
        {
            EXPECT_TRUE(j.passedGate) << "the job ran after the call had returned";
            EXPECT_NE(j.thread, std::this_thread::get_id()) << "the job ran on a worker";
        }

        vbo.DrawChunk(chunk, 0x1, 0x1, nullptr, nullptr, 0);
        ASSERT_EQ(vbo.draws.size(), 1u);
        EXPECT_EQ(vbo.draws[0].committedVertices, 5) << "the draw finds the chunk committed with every job's vertices";
        // The jobs lie one after the other in scheduling order: 3 vertices of 4 bytes give twelve
        // 0x11, then 2 vertices give eight 0x22, 20 bytes in all.
        const std::vector<uint8_t> expected = { 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                                0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22 };
        EXPECT_EQ(std::vector<uint8_t>(vbo.chunks[0]->vertices.begin(), vbo.chunks[0]->vertices.begin() + 20), expected);
    }
    DestroyJobQueue();
}

namespace
{
// n vertices of position (x = first + i, y = 0, z = 0) and normal (0, 0, 1), 24 bytes each.
struct BatchMesh
{
    VertexData data;
    explicit BatchMesh(uint32_t n)
    {
        data.Resize(n, 0x3, 0, kSingleStreamLayout, GetDefaultChannelFormats());
        float* v = reinterpret_cast<float*>(data.GetDataPtr());
        for (uint32_t i = 0; i < n; ++i)
        {
            // A vertex is six floats: float 0 is the x of the position and float 5 the z of the
            // normal.
            v[i * 6] = static_cast<float>(i);
            v[i * 6 + 5] = 1.0f;
        }
    }
};

Matrix4x4f Moved(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Row 0, column 3 holds the x translation. It shifts points and leaves directions alone, which
    // the normal checks rely on.
    m.Get(0, 3) = x;
    return m;
}

// Valid for the 24-byte position and normal layout; the test with a colour slot has 28-byte
// vertices and does its own addressing.
const float* VertexAt(const gfxtest::ChunkRecordingVBO::Chunk& chunk, uint32_t v)
{
    return reinterpret_cast<const float*>(chunk.vertices.data() + static_cast<size_t>(v) * 24);
}
} // namespace

TEST(PerMeshDynamicBatch, IndicesAreRebasedAndJoinedByTopology)
{
    struct Case
    {
        const char* name;
        PrimitiveTopology topology;
        std::vector<uint16_t> first, second;
        uint32_t maxIndices;
        uint32_t reservedIndices, reservedTopology;
        std::vector<uint16_t> expected;
        int triangles;
    };
    // The second mesh starts at vertex 4, so its triangle 2, 1, 0 becomes 6, 5, 4. The strips give
    // 3 + 1 + 2 + 4 = 10 indices, counted as 8 triangles with the degenerate ones; the repeated
    // index keeps the count even, so the next strip keeps its winding. A quad's 4 indices become
    // 6, so room for 8 is reserved as 12 and drawn as triangles.
    const Case cases[] = {
        { "triangles", kPrimitiveTriangles, { 0, 1, 2 }, { 2, 1, 0 }, 6, 6, kPrimitiveTriangles, { 0, 1, 2, 6, 5, 4 }, 2 },
        // An odd strip repeats its last index; the next strip is joined by (last, next first).
        { "strips", kPrimitiveTriangleStrip, { 0, 1, 2 }, { 0, 1, 2, 3 }, 16, 16, kPrimitiveTriangleStrip, { 0, 1, 2, 2, 2, 4, 4, 5, 6, 7 }, 8 },
        { "quads", kPrimitiveQuads, { 0, 1, 2, 3 }, { 0, 1, 2, 3 }, 8, 12, kPrimitiveTriangles, { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 }, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawRecordingDevice device;
        BatchMesh mesh(4);
        device.OpenDynamicBatch(0x3, 0x3, 24, device.DeviceDeclaration(), 8, c.maxIndices, c.topology);
        device.AddMeshToDynamicBatch(Moved(10), mesh.data, 0, 4, c.first.data(), static_cast<uint32_t>(c.first.size()), 0, 0);
        device.AddMeshToDynamicBatch(Moved(20), mesh.data, 0, 4, c.second.data(), static_cast<uint32_t>(c.second.size()), 0, 0);
        device.CloseDynamicBatch(0);

        gfxtest::ChunkRecordingVBO& vbo = device.VBO();
        ASSERT_EQ(vbo.chunks.size(), 1u);
        const auto& chunk = *vbo.chunks[0];
        EXPECT_EQ(chunk.maxIndices, c.reservedIndices);
        EXPECT_EQ(chunk.topology, c.reservedTopology);
        EXPECT_EQ(chunk.committedVertices, 8);
        EXPECT_EQ(chunk.committedIndices, static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin(), chunk.indices.begin() + static_cast<long>(c.expected.size())), c.expected);
        ASSERT_EQ(vbo.draws.size(), 1u);
        EXPECT_TRUE(vbo.draws[0].ranges.empty());
        EXPECT_EQ(vbo.draws[0].declaration, device.DeviceDeclaration());
        const GfxDeviceStats::Counters& stats = device.GetFrameStats().m_Counters;
        EXPECT_EQ(stats.dynamicBatches, 1);
        EXPECT_EQ(stats.dynamicBatchedCalls, 2);
        EXPECT_EQ(stats.dynamicBatchedVertices, 8);
        EXPECT_EQ(stats.dynamicBatchedTriangles, c.triangles);
    }
}

// Three vertices are taken from the middle of the mesh, so indices 10 to 12 must become 0 to 2.
// Vertex 10 has x = 10 and lands at 110.
TEST(PerMeshDynamicBatch, VerticesAreMovedToWorldSpaceFromTheFirstVertexOnAndDrawnWithTheIdentity)
{
    DrawRecordingDevice device;
    BatchMesh mesh(16);
    const uint16_t indices[] = { 10, 11, 12 };
    // A world matrix that would show up if it were still in force at the draw: the vertices are
    // already in world space, so the close must leave the identity behind.
    device.SetWorldMatrix(Moved(99));
    device.OpenDynamicBatch(0x3, 0x3, 24, nullptr, 3, 3, kPrimitiveTriangles);
    device.AddMeshToDynamicBatch(Moved(100), mesh.data, 10, 3, indices, 3, 0, 0);
    device.CloseDynamicBatch(0);
    const auto& chunk = *device.VBO().chunks[0];
    EXPECT_EQ(std::vector<uint16_t>(chunk.indices.begin(), chunk.indices.end()), (std::vector<uint16_t>{ 0, 1, 2 }));
    for (uint32_t v = 0; v < 3; ++v)
    {
        SCOPED_TRACE(v);
        const float* p = VertexAt(chunk, v);
        EXPECT_FLOAT_EQ(p[0], 110.0f + static_cast<float>(v)); // position: a point
        EXPECT_FLOAT_EQ(p[3], 0.0f);                            // normal: a direction
        EXPECT_FLOAT_EQ(p[5], 1.0f);
    }
    EXPECT_FLOAT_EQ(device.GetWorldMatrix().Get(0, 3), 0.0f);
}

TEST(PerMeshDynamicBatch, TheFlagWordsColourAndMirrorTheVertices)
{
    // Position and normal in one stream (one transform call) or in two (the gathered runs); the
    // colour of the second flag word fills the colour slot the mesh lacks.
    struct Case
    {
        const char* name;
        VertexStreamMasks streams;
    };
    const Case cases[] = {
        { "one stream", kSingleStreamLayout },
        { "normals in their own stream", { { 0x1, 0x2, 0, 0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawRecordingDevice device;
        VertexData data;
        data.Resize(3, 0x3, 0, c.streams, GetDefaultChannelFormats());
        for (uint32_t i = 0; i < 3; ++i)
        {
            float* p = reinterpret_cast<float*>(data.GetChannelPointer(kShaderChannelVertex, i, nullptr));
            // Starts at 1 because an x of 0 would look the same mirrored or not.
            p[0] = static_cast<float>(i + 1);
            float* n = reinterpret_cast<float*>(data.GetChannelPointer(kShaderChannelNormal, i, nullptr));
            n[2] = 1.0f;
        }
        const uint16_t indices[] = { 0, 1, 2 };
        // The third channel adds a packed 4-byte colour after the 24 bytes of position and normal,
        // hence a stride of 28.
        device.OpenDynamicBatch(0x7, 0x7, 28, nullptr, 3, 3, kPrimitiveTriangles);
        device.AddMeshToDynamicBatch(Moved(10), data, 0, 3, indices, 3, kTransformWriteColor | kTransformMirrorX, 0xAABBCCDDu);
        device.CloseDynamicBatch(0);
        ASSERT_EQ(device.VBO().chunks.size(), 1u);
        const auto& chunk = *device.VBO().chunks[0];
        ASSERT_EQ(chunk.committedVertices, 3);
        for (uint32_t v = 0; v < 3; ++v)
        {
            SCOPED_TRACE(v);
            const uint8_t* vertex = chunk.vertices.data() + v * 28;
            float f[6];
            std::memcpy(f, vertex, sizeof(f));
            // Vertex 0 has x = 1 and ends at 10 - 1 = 9; mirroring after the move would give -11.
            EXPECT_FLOAT_EQ(f[0], 10.0f - static_cast<float>(v + 1)); // mirrored locally, then moved
            EXPECT_FLOAT_EQ(f[5], 1.0f);                               // the normal keeps its direction
            uint32_t color = 0;
            std::memcpy(&color, vertex + 24, 4);
            EXPECT_EQ(color, 0xAABBCCDDu);
        }
    }
}

TEST(PerMeshDynamicBatch, MeshesOfOtherLayoutsAndFlagsInOneBatchEachWriteTheirOwn)
{
    // The batch keeps the last mesh's layout decisions: a mesh in another stream layout, or
    // with other flags, right after it must not reuse them.
    VertexData layouts[2];
    const VertexStreamMasks streams[2] = { kSingleStreamLayout, { { 0x1, 0x2, 0, 0 } } };
    for (int l = 0; l < 2; ++l)
    {
        layouts[l].Resize(3, 0x3, 0, streams[l], GetDefaultChannelFormats());
        for (uint32_t i = 0; i < 3; ++i)
        {
            reinterpret_cast<float*>(layouts[l].GetChannelPointer(kShaderChannelVertex, i, nullptr))[0] = static_cast<float>(i + 1);
            reinterpret_cast<float*>(layouts[l].GetChannelPointer(kShaderChannelNormal, i, nullptr))[2] = 1.0f;
        }
    }
    struct Add
    {
        int layout;
        bool mirrored;
    };
    // The order makes neighbours differ in the flag alone, in the layout alone and in both, so a
    // decision kept from the mesh before shows up as a wrong vertex.
    const Add adds[] = { { 0, false }, { 0, true }, { 1, false }, { 1, true }, { 0, false }, { 1, false }, { 0, true } };
    const int count = static_cast<int>(sizeof(adds) / sizeof(adds[0]));
    DrawRecordingDevice device;
    const uint16_t indices[] = { 0, 1, 2 };
    device.OpenDynamicBatch(0x3, 0x3, 24, nullptr, 3 * count, 3 * count, kPrimitiveTriangles);
    for (int k = 0; k < count; ++k)
        device.AddMeshToDynamicBatch(Moved(100.0f * static_cast<float>(k)), layouts[adds[k].layout], 0, 3, indices, 3,
                                     adds[k].mirrored ? static_cast<uint32_t>(kTransformMirrorX) : 0u, 0);
    device.CloseDynamicBatch(0);
    ASSERT_EQ(device.VBO().chunks.size(), 1u);
    const auto& chunk = *device.VBO().chunks[0];
    ASSERT_EQ(chunk.committedVertices, 3 * count);
    for (int k = 0; k < count; ++k)
        for (uint32_t v = 0; v < 3; ++v)
        {
            SCOPED_TRACE(testing::Message() << "mesh " << k << ", vertex " << v);
            const float* p = VertexAt(chunk, static_cast<uint32_t>(k) * 3 + v);
            const float local = static_cast<float>(v + 1);
            // Meshes stand 100 apart, so x tells which mesh and vertex was written: mesh 3 is
            // mirrored and its vertex 0 lands at 300 - 1 = 299.
            EXPECT_FLOAT_EQ(p[0], 100.0f * static_cast<float>(k) + (adds[k].mirrored ? -local : local));
            EXPECT_FLOAT_EQ(p[5], 1.0f);
        }
}

TEST(PerMeshDynamicBatch, AMeshThatDoesNotFitIsSkippedWithAnErrorAndTheRestIsDrawn)
{
    struct Case
    {
        const char* name;
        uint32_t firstVertex, vertexCount, indexCount;
    };
    // The batch has room for 4 vertices and 6 indices and the mesh has 8 vertices. Each case
    // breaks one limit: 5 vertices, 9 indices, or a range ending at 6 + 3 = 9.
    const Case cases[] = {
        { "more vertices than reserved", 0, 5, 3 },
        { "more indices than reserved", 0, 3, 9 },
        { "past the end of its stream", 6, 3, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawRecordingDevice device;
        BatchMesh mesh(8);
        // All indices name the first vertex of the range, so the index values are valid and cannot
        // be the cause of the refusal.
        const std::vector<uint16_t> indices(c.indexCount, static_cast<uint16_t>(c.firstVertex));
        const uint16_t good[] = { 0, 1, 2 };
        device.OpenDynamicBatch(0x3, 0x3, 24, nullptr, 4, 6, kPrimitiveTriangles);
        LogCapture log;
        device.AddMeshToDynamicBatch(Moved(0), mesh.data, c.firstVertex, c.vertexCount, indices.data(), c.indexCount, 0, 0);
        EXPECT_TRUE(log.Contains("Mesh does not fit the open dynamic batch: it is skipped"));
        // A good mesh follows the refused one to show that the batch stays open and that the
        // refusal used up no vertices, indices or call count.
        device.AddMeshToDynamicBatch(Moved(0), mesh.data, 0, 3, good, 3, 0, 0);
        device.CloseDynamicBatch(0);
        const auto& chunk = *device.VBO().chunks[0];
        EXPECT_EQ(chunk.committedVertices, 3);
        EXPECT_EQ(chunk.committedIndices, 3);
        EXPECT_EQ(device.GetFrameStats().m_Counters.dynamicBatchedCalls, 1);
    }
}

TEST(PerMeshDynamicBatch, WithoutAChunkTheBatchDoesNothing)
{
    DrawRecordingDevice device;
    // Makes the recording buffer refuse the chunk. The add and the close are still called, as a
    // caller would do, and must neither draw nor count a batch.
    device.VBO().refuse = true;
    BatchMesh mesh(3);
    const uint16_t indices[] = { 0, 1, 2 };
    device.OpenDynamicBatch(0x3, 0x3, 24, nullptr, 3, 3, kPrimitiveTriangles);
    device.AddMeshToDynamicBatch(Moved(0), mesh.data, 0, 3, indices, 3, 0, 0);
    device.CloseDynamicBatch(0);
    EXPECT_TRUE(device.VBO().draws.empty());
    EXPECT_EQ(device.GetFrameStats().m_Counters.dynamicBatches, 0);
}
