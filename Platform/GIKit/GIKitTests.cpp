/*
 * Exercises the lighting runtime end to end: the command ring and its solver thread, whole solves
 * of systems and probe sets, texel encodings, texture loading and dynamic materials. The solver
 * tests queue work from the test thread, call FlushCommands to wait until the solver has run it,
 * and only then read the results. Those results land in plain memory, because small fakes stand in
 * for GPU textures, thread groups and input streams. Commands take effect in the order they were
 * queued, so a test queues albedo, environment and lights before it requests the solve that needs
 * them.
 */
#include "Platform/GIKit/GIKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace Enlighten;
using Geo::GeoGuid;

// The braces zero the remaining members, so m_ThreadGroup stays null unless a test sets it
// afterwards.
UpdateManagerProperties NoGroupProperties()
{
    UpdateManagerProperties p{};
    p.m_IrradianceOutputFormat = kIrradianceOutputRGBM;
    p.m_WorkerThreadAffinity = -1;
    return p;
}

// Records its number when the solver executes it, and on which thread.
struct Journal
{
    // Neither vector is locked. The thread that executes the commands appends to them, so a test
    // reads them only after FlushCommands has returned.
    std::vector<int> order;
    std::vector<std::thread::id> threads;
};

class RecordCommand : public Command
{
public:
    RecordCommand(Journal* journal, int number) : m_Journal(journal), m_Number(number) {}
    void Execute(CpuUpdateManager&) override
    {
        // The two vectors grow together, so threads[i] is the thread that ran the command recorded
        // in order[i].
        m_Journal->order.push_back(m_Number);
        m_Journal->threads.push_back(std::this_thread::get_id());
    }

private:
    Journal* m_Journal;
    int m_Number;
};

// Padded so that entries of 16 + 48 bytes tile the 64 KiB ring with no room left at its end,
// and entries of 16 + 96 bytes do not (the ring is not a multiple of 112).
template<size_t Padding>
class PaddedRecordCommand : public RecordCommand
{
public:
    using RecordCommand::RecordCommand;

private:
    // On a 64-bit platform the base holds a virtual table pointer, a pointer and an int: 20 bytes,
    // or 24 with tail padding. Adding 24 gives an object of 48 bytes and adding 72 gives one of
    // 96, whether or not the compiler reuses that tail. A new member in RecordCommand would shift
    // these sizes, and the ring tests would no longer hit the cases they are meant for.
    uint8_t m_Padding[Padding] = {};
};

class TestManager : public MultithreadCpuUpdateManager
{
public:
    TestManager() : MultithreadCpuUpdateManager(NoGroupProperties()) {}
};

// Queues count commands numbered from 0 and checks that the journal holds the same numbers in the
// same order, so a lost, repeated or overtaking entry shows up as a wrong size or a wrong number.
template<class C>
void CheckRingOrderAcrossWraps(int count)
{
    TestManager manager;
    Journal journal;
    for (int i = 0; i < count; ++i)
        manager.EnqueueCommand(C(&journal, i));
    // The commands hold a raw pointer to journal, which is destroyed before manager. They must all
    // have run before this function returns.
    manager.FlushCommands();
    // Guards the indexing below: on a wrong size the function returns here instead of reading past
    // the end of order.
    ASSERT_EQ(journal.order.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(journal.order[static_cast<size_t>(i)], i);
    // An id equal to the test's own thread would mean that a command had been run directly by
    // EnqueueCommand or FlushCommands instead of by the solver.
    for (const std::thread::id& id : journal.threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(GIKitSolverThread, CommandsRunInOrderWhetherAnEntryEndsAtTheRingsEndOrMovesToOffsetZero)
{
    // 4096 entries of 64 bytes end exactly at the ring's end several times over; entries of
    // 112 bytes leave a tail that a wrap entry must fill.
    CheckRingOrderAcrossWraps<PaddedRecordCommand<24>>(4096 * 3);
    // In a ring of 65536 bytes, 585 entries of 112 bytes take 65520 and leave 16 at the end, too
    // few for another entry. 3000 entries come to 336000 bytes, so the ring wraps about five
    // times.
    CheckRingOrderAcrossWraps<PaddedRecordCommand<72>>(3000);
}

TEST(GIKitSolverThread, AWriterBlockedOnAFullRingGoesOnOnceTheSolverDrainsIt)
{
    TestManager manager;
    Journal journal;
    // With the worker held nothing leaves the ring, so it is certain to fill up.
    manager.HoldWorker(true);
    // Twice as many 64-byte entries as the ring can hold: 2048 for 65536 bytes. The writer
    // therefore cannot finish before the worker is let go.
    const int count = static_cast<int>(MultithreadCpuUpdateManager::kRingSize / 64) * 2;
    // The writing needs a thread of its own, because the test thread has to stay free to release
    // the worker while the writer is blocked.
    std::thread writer([&] {
        for (int i = 0; i < count; ++i)
            manager.EnqueueCommand(PaddedRecordCommand<24>(&journal, i));
    });
    // Waits for proof that the writer has met a full ring. Letting the worker go earlier could
    // drain the ring as fast as it fills, and the blocked path would not be tested.
    while (manager.GetFullRingWaits() == 0)
        std::this_thread::yield();
    manager.HoldWorker(false);
    // Joining comes before the flush so that the whole sequence has been queued by the time the
    // flush waits for it.
    writer.join();
    manager.FlushCommands();
    ASSERT_EQ(journal.order.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(journal.order[static_cast<size_t>(i)], i);
}

TEST(GIKitSolverThread, AQueuedSolveKeepsTheSolverBusyUntilItRan)
{
    TestManager manager;
    // Holding the worker keeps the requested solve in the queue while it is examined. The check
    // before the request shows that a held worker with nothing queued does not count as busy.
    manager.HoldWorker(true);
    EXPECT_FALSE(manager.IsUpdateBusy());
    manager.RequestUpdate();
    EXPECT_TRUE(manager.IsUpdateBusy());
    manager.HoldWorker(false);
    manager.FlushCommands();
    EXPECT_FALSE(manager.IsUpdateBusy());
}

TEST(GIKitSolverThread, AfterStoppingCommandsRunOnTheCallersThread)
{
    TestManager manager;
    Journal journal;
    manager.EnqueueCommand(RecordCommand(&journal, 1));
    // No flush comes first, so the test also requires that command 1, queued before the stop, is
    // still run by the worker before it ends.
    manager.StopWorkerThread();
    manager.JoinWorkerThread();
    EXPECT_FALSE(manager.IsWorkerThreadRunning());
    manager.EnqueueCommand(RecordCommand(&journal, 2));
    manager.FlushCommands(); // returns at once
    // The inner parentheses keep the macro from splitting its arguments at the comma inside the
    // braces. The assertion also makes sure that both thread ids exist before they are indexed.
    ASSERT_EQ(journal.order, (std::vector<int>{ 1, 2 }));
    EXPECT_NE(journal.threads[0], std::this_thread::get_id());
    EXPECT_EQ(journal.threads[1], std::this_thread::get_id());
}

// ---- A small system in memory ---------------------------------------------------------------

// A GPU texture over a caller's texel rectangle.
class MemoryUpdater : public IGpuTextureUpdater
{
public:
    MemoryUpdater(void* address, int32_t pitch, int32_t format) : m_Address(address), m_Pitch(pitch), m_Format(format) {}
    // Deletes itself, so an updater has to come from new. The texel memory belongs to the caller
    // and is left alone.
    void Release() override { delete this; }
    void* GetDataAddress() override { return m_Address; }
    int32_t GetRowPitch() override { return m_Pitch; }
    void* GetNativeTexture() override { return nullptr; }
    bool IsReady() override { return true; }
    void OnOutputWillChange() override {}
    void OnOutputChanged() override {}
    void OnOutputReleased() override {}
    void OnOutputRestored() override {}
    // Accepts exactly the one layout given at construction, which lets a test offer a texture that
    // does not match the requested output.
    bool IsFormat(int32_t format) override { return format == m_Format; }

private:
    void* m_Address;
    int32_t m_Pitch;
    int32_t m_Format;
};

class MemoryTexture : public IGpuTexture
{
public:
    explicit MemoryTexture(MemoryUpdater* updater) : m_Updater(updater) {}
    void Release() override
    {
        // The texture owns its updater, so one Release on the texture frees both objects.
        m_Updater->Release();
        delete this;
    }
    IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    MemoryUpdater* m_Updater;
};

// Copies the bytes into a fresh allocation aligned to 16 bytes. The previous m_Data is overwritten
// without being freed, so the block must be empty on entry, and whoever fills it must later call
// FreeDataBlock.
void SetBlock(DataBlock& block, const void* bytes, size_t size)
{
    block.m_Data = Geo::AlignedMalloc(size, 16, "test block");
    std::memcpy(block.m_Data, bytes, size);
    block.m_Length = static_cast<int32_t>(size);
}

// A 2 x 2 system whose every point faces +y.
struct SmallSystem
{
    InputWorkspace workspace{};
    RadSystemCore core{};

    explicit SmallSystem(GeoGuid guid)
    {
        std::memcpy(workspace.m_Identifier, &guid, 16);
        // The main block is a header of 16 bytes followed directly by four InputPoint records, so
        // record i starts at 16 + i * sizeof(InputPoint).
        std::vector<uint8_t> main(16 + 4 * sizeof(InputPoint));
        const int32_t header[4] = { 2, 2, 4, 0 };
        std::memcpy(main.data(), header, 16);
        for (uint32_t i = 0; i < 4; ++i)
        {
            InputPoint p{ { static_cast<float>(i), 0, 0, 1 }, { 0, 1, 0 }, i };
            std::memcpy(main.data() + 16 + i * sizeof(InputPoint), &p, sizeof(p));
        }
        SetBlock(workspace.m_Main, main.data(), main.size());
        InitialiseRadSystemCore(core);
        // The core carries the same guid as the workspace in its first 16 bytes, with the four
        // sizes in the 16 bytes after it.
        std::memcpy(core.m_Header, &guid, 16);
        const int32_t sizes[4] = { 2, 2, 2, 2 };
        std::memcpy(core.m_Header + 16, sizes, 16);
    }
    ~SmallSystem() { FreeDataBlock(workspace.m_Main); }
};

// Albedo 0.5 everywhere, no emission.
struct Albedo
{
    AlbedoBuffer* albedo = nullptr;
    EmissiveBuffer* emission = nullptr;
    // The two buffers are created in this storage, so the vectors must outlive the pointers above
    // and must not be resized after construction.
    std::vector<uint8_t> albedoMemory, emissionMemory;

    explicit Albedo(const InputWorkspace& workspace)
    {
        albedoMemory.resize(CalcAlbedoBufferSize(&workspace));
        emissionMemory.resize(CalcEmissiveBufferSize(&workspace));
        albedo = CreateAlbedoBuffer(&workspace, albedoMemory.data());
        emission = CreateEmissiveBuffer(&workspace, emissionMemory.data());
        ClusterAlbedoWorkspaceMaterialData materials{};
        // The 16 extra bytes keep the vector from being empty, so data() points at real storage
        // even if a set with no materials should need none.
        std::vector<uint8_t> dynamicMemory(CalcDynamicMaterialWorkspaceSize(&materials) + 16);
        DynamicMaterialWorkspace* dynamic = CreateDynamicMaterialWorkspace(&materials, dynamicMemory.data());
        std::vector<uint8_t> half(16, 0);
        for (size_t i = 0; i < 16; i += 4)
            half[i] = half[i + 1] = half[i + 2] = 0x80;
        // Rows are 8 bytes apart: 2 texels of 4 bytes. This has to be an EXPECT, since the ASSERT
        // macros return from the function and cannot be used in a constructor.
        EXPECT_TRUE(InitialiseAlbedoBufferFromTexture(dynamic, &materials, TextureParam{ half.data(), 2, 2, 8 }, 1, albedo));
    }
};

TEST(GIKitSolver, ATexelIsAlbedoTimesEnvironmentAndDirectLightAndLandsInItsOwnRectangle)
{
    struct Case
    {
        int32_t irradianceFormat;
        int32_t layout;
    };
    // Each output format is paired with the texture layout that matches it, as
    // AllocateSystemSolutionSpace refuses a mismatch.
    const Case cases[] = { { kIrradianceOutputRGBM, kTextureFormatRGBM }, { kIrradianceOutputRGB9E5, kTextureFormatRGB9E5 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.irradianceFormat);
        UpdateManagerProperties properties = NoGroupProperties();
        properties.m_IrradianceOutputFormat = c.irradianceFormat;
        MultithreadCpuUpdateManager manager(properties);
        SmallSystem a(GeoGuid(1, 1)), b(GeoGuid(2, 2));
        // One 4 x 2 atlas of 32-bit texels: a on the left half, b on the right half.
        std::vector<uint32_t> atlas(8, 0xDEADBEEFu);
        // The pitch is that of the whole atlas, 4 texels of 4 bytes, and not that of one system's
        // rectangle. With a pitch of 8, a would fill texels 0 to 3 and b texels 2 to 5, leaving 6
        // and 7 at the marker value that the loop below rejects.
        const int32_t pitch = 16;
        BaseSystem* systems[2] = { manager.CreateSystem(&a.workspace, nullptr, 1), manager.CreateSystem(&b.workspace, nullptr, 1) };
        SmallSystem* data[2] = { &a, &b };
        Albedo albedo(a.workspace);
        for (int s = 0; s < 2; ++s)
        {
            ASSERT_TRUE(manager.AddSystem(systems[s]));
            // System a starts at texel 0 and covers 0, 1, 4 and 5; system b starts at texel 2 and
            // covers 2, 3, 6 and 7.
            IGpuTexture* textures[4] = { new MemoryTexture(new MemoryUpdater(atlas.data() + s * 2, pitch, c.layout)), nullptr, nullptr, nullptr };
            CpuSystemSolutionSpace* space = manager.AllocateSystemSolutionSpace(&data[s]->core, textures, c.irradianceFormat);
            ASSERT_NE(space, nullptr);
            manager.SetSystemSolutionSpace(systems[s], space);
            // The command names its target by id and not by pointer. It is queued after AddSystem,
            // so the system is already known when the command runs.
            manager.EnqueueCommand(SetParameterCommand<BaseSystem, SystemAlbedoData>(systems[s]->GetId(), &BaseSystem::SetAlbedoData,
                                                                                     SystemAlbedoData{ {}, albedo.albedo, albedo.emission, nullptr, true }));
        }
        // Environment 0.25 everywhere and a white directional light straight down: direct 1.
        std::vector<float> environment(6 * 2 * 2 * 4, 0.25f);
        manager.SetEnvironment(GeoGuid(0, 8), 2, environment.data());
        // The light's direction is exactly opposite to the +y normals, so the cosine is 1 and the
        // full white arrives at the four points.
        DirectionalLight light{ 2, { 0, -1, 0, 0 }, { 1, 1, 1, 1 }, -1, GeoGuid(7, 7), { 1, 1 }, { 0, 1 } };
        manager.EnqueueCommand(UpdateLightCommandGeneric<DirectionalLight>(light));
        manager.RequestUpdate();
        manager.FlushCommands();
        // 0.5 (albedo 128 / 255) x (0.25 + 1).
        const float expected = 128.0f / 255.0f * 1.25f;
        for (uint32_t texel : atlas)
        {
            ASSERT_NE(texel, 0xDEADBEEFu);
            float rgb[3];
            if (c.layout == kTextureFormatRGBM)
                DecodeRGBM(texel, rgb);
            else
                DecodeRGB9E5(texel, rgb);
            // The expected value is about 0.627 in all three channels. The tolerance leaves room
            // for the rounding of both packed formats.
            for (float v : rgb)
                EXPECT_NEAR(v, expected, 0.02f);
        }
    }
}

TEST(GIKitSolver, AProbeSetGetsTheEnvironmentAverageAndItsCounterMovesPerSolve)
{
    MultithreadCpuUpdateManager manager(NoGroupProperties());
    RadProbeSetCore core;
    InitialiseRadProbeSetCore(core);
    const GeoGuid guid(3, 4);
    std::memcpy(core.m_Header, &guid, 16);
    const int32_t probes = 2;
    std::memcpy(core.m_Header + 16, &probes, 4);
    // Each probe takes 27 floats: 9 coefficients for red, then 9 for green, then 9 for blue. The
    // fill of -1 tells a value that was never written from a computed 0.
    std::vector<float> output(2 * 27, -1.0f);
    BaseProbeSet* set = manager.CreateProbeSet(&core, nullptr, nullptr, 9, output.data(), static_cast<uint32_t>(output.size() * 4));
    ASSERT_TRUE(manager.AddProbeSet(set));
    EXPECT_FALSE(manager.AddProbeSet(set)); // already known
    std::vector<float> environment(6 * 4, 0.0f);
    for (size_t i = 0; i < environment.size(); i += 4)
    {
        environment[i] = 0.5f;
        environment[i + 1] = 0.25f;
        environment[i + 2] = 0.125f;
    }
    manager.SetEnvironment(GeoGuid(0, 8), 1, environment.data());
    EXPECT_EQ(set->GetUpdateCounter(), 0u);
    manager.RequestUpdate();
    // Two requests without a flush between them must give two solves, not one merged solve; the
    // counter below has to reach 2.
    manager.RequestUpdate();
    manager.FlushCommands();
    EXPECT_EQ(set->GetUpdateCounter(), 2u);
    for (int p = 0; p < probes; ++p)
    {
        EXPECT_FLOAT_EQ(output[static_cast<size_t>(p) * 27 + 0], 0.5f);
        EXPECT_FLOAT_EQ(output[static_cast<size_t>(p) * 27 + 9], 0.25f);
        EXPECT_FLOAT_EQ(output[static_cast<size_t>(p) * 27 + 18], 0.125f);
        // A uniform environment has no directional part, so only the first coefficient of a colour
        // is non-zero. Finding 0 here instead of -1 also shows that the higher coefficients were
        // written.
        EXPECT_FLOAT_EQ(output[static_cast<size_t>(p) * 27 + 1], 0.0f);
    }
}

// A group without threads of its own: runs every task on the caller and records the phases.
class InlineGroup : public IThreadGroup
{
public:
    explicit InlineGroup(std::vector<std::string>* phases) : m_Phases(phases) {}
    void Release() override { delete this; }
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    // The solver is told of three threads, so Execute expects three task records, indexed 0 to 2,
    // although they all run one after another on the calling thread.
    int32_t GetNumThreads() override { return 3; }
    void Execute(const TaskRecord* tasks, const char* phase) override
    {
        m_Phases->push_back(phase);
        for (int32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(tasks[i].m_ThreadIndex, i);
            // ProcessTask is repeated until it returns false, so no work of the phase is left over
            // when Execute returns.
            while (ProcessTask(tasks[i].m_Worker, tasks[i].m_ThreadIndex))
            {
            }
        }
    }
    int starts = 0, stops = 0;

private:
    std::vector<std::string>* m_Phases;
};

TEST(GIKitSolver, TheThreadGroupRunsEachPhaseOfASolveAndIsStartedOnceBySolverThread)
{
    // Declared before manager so that it outlives it: the group writes to this vector through a
    // raw pointer for as long as solves run.
    std::vector<std::string> phases;
    UpdateManagerProperties properties = NoGroupProperties();
    InlineGroup* group = new InlineGroup(&phases);
    properties.m_ThreadGroup = group;
    MultithreadCpuUpdateManager manager(properties);
    SmallSystem system(GeoGuid(5, 5));
    BaseSystem* s = manager.CreateSystem(&system.workspace, nullptr, 1);
    ASSERT_TRUE(manager.AddSystem(s));
    std::vector<uint32_t> texels(4);
    IGpuTexture* textures[4] = { new MemoryTexture(new MemoryUpdater(texels.data(), 8, kTextureFormatRGBM)), nullptr, nullptr, nullptr };
    manager.SetSystemSolutionSpace(s, manager.AllocateSystemSolutionSpace(&system.core, textures, kIrradianceOutputRGBM));
    manager.RequestUpdate();
    manager.RequestUpdate();
    manager.FlushCommands();
    // Input lighting comes before the solvers in each solve, and the second solve begins only
    // after both phases of the first.
    EXPECT_EQ(phases, (std::vector<std::string>{ "Enlighten Input Lighting", "Enlighten Solvers", "Enlighten Input Lighting", "Enlighten Solvers" }));
    // Two solves have run by now, so a count of 1 shows that Start belongs to the thread's
    // lifetime and not to a single solve.
    EXPECT_EQ(group->starts, 1);
    manager.StopWorkerThread();
    manager.JoinWorkerThread();
    // Stop is counted on the solver's side, so the value is read only after the join.
    EXPECT_EQ(group->stops, 1);
}

TEST(GIKitSolver, ASolutionSpaceIsRefusedWithoutAnIrradianceTextureItCanWrite)
{
    MultithreadCpuUpdateManager manager(NoGroupProperties());
    SmallSystem system(GeoGuid(6, 6));
    // Left uninitialised because no solve runs here; only the address matters.
    uint32_t texels[4];
    struct Case
    {
        const char* name;
        void* address;
        int32_t layout;
        int32_t format;
        bool accepted;
    };
    const Case cases[] = {
        { "writable RGBM", texels, kTextureFormatRGBM, kIrradianceOutputRGBM, true },
        { "no address", nullptr, kTextureFormatRGBM, kIrradianceOutputRGBM, false },
        { "RGBM texture for shared-exponent output", texels, kTextureFormatRGBM, kIrradianceOutputRGB9E5, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IGpuTexture* textures[4] = { new MemoryTexture(new MemoryUpdater(c.address, 8, c.layout)), nullptr, nullptr, nullptr };
        CpuSystemSolutionSpace* space = manager.AllocateSystemSolutionSpace(&system.core, textures, c.format);
        EXPECT_EQ(space != nullptr, c.accepted);
        // Ownership depends on the result. An accepted texture belongs to the solution space and
        // goes with it, while a refused one stays with the caller, who must release it. The space
        // was never given to a system, so the test deletes it itself.
        if (space != nullptr)
            Geo::GeoDelete(space, "test");
        else
            textures[0]->Release();
    }
}

TEST(GIKitEncodings, SharedExponentAndRGBMTexelsGiveTheirColourBack)
{
    const float values[][3] = { { 0, 0, 0 }, { 0.5f, 0.25f, 0.125f }, { 1, 1, 1 }, { 3.5f, 0.01f, 2 } };
    for (const auto& v : values)
    {
        float back[3];
        DecodeRGB9E5(EncodeRGB9E5(v), back);
        // The three channels share one exponent, so the error scales with the largest of them and
        // not with the channel itself. For 3.5, 0.01, 2 the step is 4 / 512, about 0.0078, and
        // 0.01 comes back as 0.0078, well within 3.5 / 256. The added 1e-6 keeps the tolerance
        // above zero for black.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[c], v[c], std::max(v[0], std::max(v[1], v[2])) / 256.0f + 1e-6f);
        DecodeRGBM(EncodeRGBM(v), back);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[c], v[c], 5.0f / 255.0f);
    }
}

// A stream over bytes in memory.
class BytesStream : public Geo::IGeoInputStream
{
public:
    explicit BytesStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    uint64_t Read(void* destination, uint64_t size, uint64_t count) override
    {
        // Counts whole elements only; a partial element at the end is not delivered. With 20 bytes
        // left, a request for 6 elements of 4 bytes copies 5, returns 5 and marks the stream as
        // failed.
        const uint64_t available = (m_Bytes.size() - m_Position) / size;
        const uint64_t n = std::min(available, count);
        std::memcpy(destination, m_Bytes.data() + m_Position, n * size);
        m_Position += n * size;
        // The failure is sticky: nothing sets m_Ok back to true, not even a later SetPosition.
        if (n < count)
            m_Ok = false;
        return n;
    }
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_Position >= m_Bytes.size(); }
    bool IsOk() const override { return m_Ok; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};

// The number of texels is given apart from width and height, so a file can promise more in its
// header than it holds.
std::vector<uint8_t> RGBXFile(uint32_t magic, int32_t width, int32_t height, size_t texels)
{
    std::vector<uint8_t> bytes(16 + texels * 4, 7);
    // A negative size keeps its bit pattern in the cast: -2 is stored as 0xFFFFFFFE and is -2
    // again when read as a signed 32-bit value.
    const uint32_t header[4] = { magic, 1, static_cast<uint32_t>(width), static_cast<uint32_t>(height) };
    std::memcpy(bytes.data(), header, 16);
    return bytes;
}

TEST(GIKitRGBXTexture, LoadRefusesWrongHeadersSizesBeyondTheLimitAndShortFiles)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        bool loads;
    };
    const Case cases[] = {
        { "2 x 3", RGBXFile(Geo::GeoRGBXTexture::kMagic, 2, 3, 6), true },
        { "empty", RGBXFile(Geo::GeoRGBXTexture::kMagic, 0, 0, 0), true },
        { "wrong magic", RGBXFile(0x12345678u, 2, 3, 6), false },
        { "negative width", RGBXFile(Geo::GeoRGBXTexture::kMagic, -2, 3, 6), false },
        { "beyond the side limit", RGBXFile(Geo::GeoRGBXTexture::kMagic, 16385, 1, 1), false },
        // 65536 x 65536 texels would overflow a 32-bit byte count to 0.
        { "product overflowing 32 bits", RGBXFile(Geo::GeoRGBXTexture::kMagic, 65536, 65536, 1), false },
        { "short", RGBXFile(Geo::GeoRGBXTexture::kMagic, 2, 3, 5), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        BytesStream stream(c.file);
        EXPECT_EQ(texture->Load(stream, 0xFFFFFFFFu), c.loads);
        // The 2 x 3 file has 40 bytes, and (40 - 16) / 4 gives its 6 texels. For a refused file
        // the texture must hold no data at all, not a partly filled block.
        if (c.loads)
            EXPECT_EQ(static_cast<size_t>(texture->GetWidth() * texture->GetHeight()), (c.file.size() - 16) / 4);
        else
            EXPECT_EQ(texture->GetData(), nullptr);
        texture->Release();
    }
}

TEST(GIKitMaterials, ADynamicMaterialsColourReplacesItsTexelsEmission)
{
    SmallSystem system(GeoGuid(9, 9));
    // Two materials; texels 0 and 3 belong to the second.
    ClusterAlbedoWorkspaceMaterialData materials{};
    // Two ids of 16 bytes each, told apart by their first byte. The second material's id is
    // therefore ids + 16 in the calls below.
    uint8_t ids[32] = {};
    ids[0] = 1;
    ids[16] = 2;
    SetBlock(materials.m_Blocks[0], ids, 32);
    // One entry per texel, giving the position of its material in the id block: 1 selects the
    // second id.
    const uint32_t texelMaterials[4] = { 1, 0, 0, 1 };
    SetBlock(materials.m_Blocks[1], texelMaterials, 16);
    std::vector<uint8_t> workspaceMemory(CalcDynamicMaterialWorkspaceSize(&materials));
    DynamicMaterialWorkspace* workspace = CreateDynamicMaterialWorkspace(&materials, workspaceMemory.data());
    std::vector<uint8_t> bufferMemory(CalcEmissiveBufferSize(&system.workspace));
    EmissiveBuffer* buffer = CreateEmissiveBuffer(&system.workspace, bufferMemory.data());
    std::vector<uint8_t> scratch(CalcMaterialGuidsLookupWorkspaceSize(&materials));
    const float colour[3] = { 2, 3, 4 };
    EXPECT_FALSE(SetMaterialEmissiveColour(workspace, &materials, ids + 16, GeoGuid(), GeoGuid(), colour, scratch.data())); // not dynamic yet
    const uint8_t unknown[16] = { 9 };
    EXPECT_FALSE(InitialiseMaterialEmissiveAsDynamic(workspace, &materials, unknown, GeoGuid(), GeoGuid(), scratch.data()));
    // A material must be made dynamic before its colour can be set, and the colour must be set
    // before the buffer is filled, since the fill is what puts it in place of the texture's
    // emission.
    ASSERT_TRUE(InitialiseMaterialEmissiveAsDynamic(workspace, &materials, ids + 16, GeoGuid(), GeoGuid(), scratch.data()));
    ASSERT_TRUE(SetMaterialEmissiveColour(workspace, &materials, ids + 16, GeoGuid(), GeoGuid(), colour, scratch.data()));
    // 51 / 255 is 0.2, the emission expected where the material is not dynamic.
    const uint8_t grey[16] = { 51, 51, 51, 255, 51, 51, 51, 255, 51, 51, 51, 255, 51, 51, 51, 255 };
    // A 1 x 4 texture has the same 16 bytes as a 2 x 2 one, so only the comparison of width and
    // height can refuse it.
    EXPECT_FALSE(InitialiseEmissiveBufferFromTexture(workspace, &materials, TextureParam{ grey, 1, 4, 4 }, 1, buffer, 97.0f)); // wrong size
    ASSERT_TRUE(InitialiseEmissiveBufferFromTexture(workspace, &materials, TextureParam{ grey, 2, 2, 8 }, 1, buffer, 97.0f));
    int32_t w, h;
    const float* texels = GetBufferTexels(buffer, w, h);
    // Red channel only, as the loop reads every fourth float. Texels 0 and 3 show the dynamic
    // colour's 2, and texels 1 and 2 keep the grey.
    const float expected[4] = { 2.0f, 0.2f, 0.2f, 2.0f };
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(texels[i * 4], expected[i]) << i;
    FreeDataBlock(materials.m_Blocks[0]);
    FreeDataBlock(materials.m_Blocks[1]);
}
} // namespace
