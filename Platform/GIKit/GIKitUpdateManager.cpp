// The GI kit's threaded update manager: the solver thread, its command ring and the main-thread
// operations that feed it.
#include "Platform/GIKit/GIKit.h"

#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <cassert>

namespace Enlighten
{
namespace gikitthread_detail
{
// Every ring entry starts with this header, padded to 16 bytes; a wrap entry fills the rest of
// the ring so the next entry starts at offset 0.
struct RingEntry
{
    // Counts the header and the padded payload together, so adding it to an entry's offset gives
    // the offset of the next entry.
    uint32_t size; // header included
    // Nonzero marks an entry without a command: the solver only skips its bytes.
    uint32_t wrap;
    uint32_t padding[2];
};
static_assert(sizeof(RingEntry) == 16, "ring entries keep 16-byte alignment");

// Rounds up to the next multiple of 16: 20 becomes 32, while 32 stays 32. With the header added, a
// 20-byte command takes 48 bytes of the ring.
constexpr uint32_t Align16(uint32_t size) { return (size + 15u) & ~15u; }

// Like the other commands here, it keeps its arguments as members, because it may run on the
// solver thread after the call that queued it has returned.
class AddSystemCommand : public Command
{
public:
    explicit AddSystemCommand(BaseSystem* system) : m_System(system) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteAddSystem(m_System); }

private:
    BaseSystem* m_System;
};

class RemoveSystemCommand : public Command
{
public:
    explicit RemoveSystemCommand(GeoGuid guid) : m_Guid(guid) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteRemoveSystem(m_Guid); }

private:
    GeoGuid m_Guid;
};

class SetSolutionSpaceCommand : public Command
{
public:
    SetSolutionSpaceCommand(GeoGuid guid, CpuSystemSolutionSpace* space) : m_Guid(guid), m_Space(space) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteSetSolutionSpace(m_Guid, m_Space); }

private:
    GeoGuid m_Guid;
    CpuSystemSolutionSpace* m_Space;
};

class ReleaseSolutionSpaceCommand : public Command
{
public:
    explicit ReleaseSolutionSpaceCommand(CpuSystemSolutionSpace* space) : m_Space(space) {}
    // The manager takes an array of spaces; the address of the single member serves as an array of
    // one, valid only while the command lives.
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteReleaseSolutionSpaces(&m_Space, 1); }

private:
    CpuSystemSolutionSpace* m_Space;
};

class AddProbeSetCommand : public Command
{
public:
    explicit AddProbeSetCommand(BaseProbeSet* probeSet) : m_ProbeSet(probeSet) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteAddProbeSet(m_ProbeSet); }

private:
    BaseProbeSet* m_ProbeSet;
};

class RemoveProbeSetCommand : public Command
{
public:
    explicit RemoveProbeSetCommand(GeoGuid guid) : m_Guid(guid) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteRemoveProbeSet(m_Guid); }

private:
    GeoGuid m_Guid;
};

class RemoveLightCommand : public Command
{
public:
    explicit RemoveLightCommand(GeoGuid guid) : m_Guid(guid) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteRemoveLight(m_Guid); }

private:
    GeoGuid m_Guid;
};

// The texels were copied at the call; the solver takes the copy over.
class SetEnvironmentCommand : public Command
{
public:
    SetEnvironmentCommand(GeoGuid guid, int32_t resolution, float* data) : m_Guid(guid), m_Resolution(resolution), m_Data(data) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteSetEnvironment(m_Guid, m_Resolution, m_Data); }

private:
    GeoGuid m_Guid;
    int32_t m_Resolution;
    float* m_Data;
};

class EnvironmentChangedCommand : public Command
{
public:
    explicit EnvironmentChangedCommand(GeoGuid guid) : m_Guid(guid) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteEnvironmentChanged(m_Guid); }

private:
    GeoGuid m_Guid;
};

class SetParametersCommand : public Command
{
public:
    explicit SetParametersCommand(const UpdateParameters& parameters) : m_Parameters(parameters) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteSetParameters(m_Parameters); }

private:
    // Held by value, since the caller's reference may be gone by the time the solver reads it.
    UpdateParameters m_Parameters;
};

class SetUpdateCountsCommand : public Command
{
public:
    explicit SetUpdateCountsCommand(int32_t count) : m_Count(count) {}
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteSetAllUpdateCounts(m_Count); }

private:
    int32_t m_Count;
};

class ResetCommand : public Command
{
public:
    void Execute(CpuUpdateManager& manager) override { manager.ExecuteReset(); }
};

class UpdateCommand : public Command
{
public:
    // The cast holds because RequestUpdate, a member of the derived manager, is what queues this
    // command.
    void Execute(CpuUpdateManager& manager) override { static_cast<MultithreadCpuUpdateManager&>(manager).ExecuteUpdateCommand(); }
};

bool Contains(const Geo::GeoVector<GeoGuid>& sorted, GeoGuid guid) { return std::binary_search(sorted.begin(), sorted.end(), guid); }

// Keeps the list sorted and free of duplicates, which the binary searches in Contains and Erase
// depend on. With 3 and 7 present, 5 goes in before 7, and a second 7 changes nothing and returns
// false.
bool Insert(Geo::GeoVector<GeoGuid>& sorted, GeoGuid guid)
{
    auto at = std::lower_bound(sorted.begin(), sorted.end(), guid);
    if (at != sorted.end() && *at == guid)
        return false;
    sorted.insert(at, guid);
    return true;
}

void Erase(Geo::GeoVector<GeoGuid>& sorted, GeoGuid guid)
{
    auto at = std::lower_bound(sorted.begin(), sorted.end(), guid);
    if (at != sorted.end() && *at == guid)
        sorted.erase(at);
}
} // namespace gikitthread_detail

using namespace gikitthread_detail;

// If either allocation fails, the constructor returns before m_Running is raised or a thread is
// started.
MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties) : CpuUpdateManager(properties)
{
    m_Ring = static_cast<uint8_t*>(Geo::AlignedMalloc(kRingSize, 16, "Solver command ring"));
    if (m_Ring == nullptr)
        return; // every command then executes on the caller's thread
    void* block = Geo::AlignedMalloc(sizeof(Thread), alignof(Thread), "Solver thread");
    if (block == nullptr)
        return;
    m_Thread = new (block) Thread();
    m_Thread->SetName("EnlightenSolver");
    // Raised before the thread starts, so the worker's own final store of false cannot be
    // overwritten by this one.
    m_Running.store(true, std::memory_order_release);
    m_Thread->Run(&MultithreadCpuUpdateManager::WorkerMain, this);
}

// The order matters: the worker must be asked to stop before it is joined, and must be gone before
// the ring it reads is freed. Commands still queued are executed during the join.
MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    StopWorkerThread();
    JoinWorkerThread();
    Geo::AlignedFree(m_Ring, "Solver command ring");
}

// Destroys in place and then frees with the matching aligned allocator, so it suits only objects
// built in such a block. Nothing may touch the object afterwards.
void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::AlignedFree(this, "MultithreadCpuUpdateManager");
}

void* MultithreadCpuUpdateManager::WorkerMain(void* self)
{
    static_cast<MultithreadCpuUpdateManager*>(self)->WorkerLoop();
    return nullptr;
}

// Takes commands off the ring in queue order until a stop is requested and the ring is empty. The
// ring state is read and changed under m_RingMutex, but each command runs with the mutex released,
// so callers can go on queuing meanwhile.
void MultithreadCpuUpdateManager::WorkerLoop()
{
    StartThreadGroup();
    std::unique_lock<std::mutex> lock(m_RingMutex);
    for (;;)
    {
        // Held, the solver leaves queued work alone, unless it was asked to stop.
        m_RingChanged.wait(lock, [this] { return (m_Used != 0 && (!m_Held || m_StopRequested)) || (m_StopRequested && m_Used == 0); });
        // The wait lets an empty ring through only when a stop was requested, so this is the exit
        // after the last command.
        if (m_Used == 0)
            break;
        RingEntry entry;
        std::memcpy(&entry, m_Ring + m_Head, sizeof(entry));
        if (entry.wrap != 0)
        {
            // A wrap entry covers the unused end of the ring: its bytes are given back and reading
            // goes on at offset 0.
            m_Used -= entry.size;
            m_Head = 0;
            m_RingChanged.notify_all();
            continue;
        }
        Command* command = reinterpret_cast<Command*>(m_Ring + m_Head + sizeof(RingEntry));
        // The entry still counts in m_Used while unlocked, so no caller can write over the command
        // as it runs.
        lock.unlock();
        command->Execute(*this);
        // The command was built inside the ring, so it is destroyed in place and never freed by
        // itself.
        command->~Command();
        lock.lock();
        m_Head = (m_Head + entry.size) % kRingSize;
        m_Used -= entry.size;
        // Wakes callers waiting for room as well as FlushCommands, whose flag may have been set by
        // the command just run.
        m_RingChanged.notify_all();
    }
    // Unlocking here lets no new command in: with m_StopRequested set, BeginCommand waits for
    // m_WorkerExited instead of reserving space.
    lock.unlock();
    StopThreadGroup();
    lock.lock();
    m_WorkerExited = true;
    m_Running.store(false, std::memory_order_release);
    m_RingChanged.notify_all();
}

// Reserves room for a command and returns where to build it, with m_RingMutex still locked; the
// same thread must call EndCommand to publish it and unlock. A null result means there is no
// worker to take it, and then no lock is held.
void* MultithreadCpuUpdateManager::BeginCommand(uint32_t size)
{
    if (!m_Running.load(std::memory_order_acquire))
        return nullptr;
    const uint32_t total = static_cast<uint32_t>(sizeof(RingEntry)) + Align16(size);
    // The limit guarantees progress. A command that does not fit behind the tail is larger than
    // the rest there, so with total at most half the ring, rest plus total is less than the whole
    // ring and fits once it has drained.
    assert(total <= kRingSize / 2 && "a command must fit the ring twice over");
    std::unique_lock<std::mutex> lock(m_RingMutex);
    if (m_StopRequested)
    {
        // The solver drains what was queued; anything later runs here once it has gone.
        m_RingChanged.wait(lock, [this] { return m_WorkerExited; });
        return nullptr;
    }
    for (;;)
    {
        // m_Used, not the offsets, tells free space: head and tail are equal both when the ring is
        // empty and when it is full.
        const uint32_t free = kRingSize - m_Used;
        if (m_Tail + total <= kRingSize)
        {
            if (free >= total)
                break;
        }
        else
        {
            // An entry is never split across the end. In a ring of 1024 bytes with the tail at
            // 992, a 48-byte entry leaves a rest of 32: 80 bytes must be free, a wrap entry takes
            // the 32, and the command starts at 0.
            const uint32_t rest = kRingSize - m_Tail;
            if (free >= rest + total)
            {
                const RingEntry wrap{ rest, 1, { 0, 0 } };
                std::memcpy(m_Ring + m_Tail, &wrap, sizeof(wrap));
                m_Used += rest;
                m_Tail = 0;
                m_RingChanged.notify_all();
                break;
            }
        }
        // Counts waits, not commands: a caller woken while there is still too little room counts
        // again.
        m_FullRingWaits.fetch_add(1, std::memory_order_acq_rel);
        m_RingChanged.wait(lock);
    }
    m_Reserved = total;
    lock.release(); // EndCommand unlocks once the command is in place
    return m_Ring + m_Tail + sizeof(RingEntry);
}

void MultithreadCpuUpdateManager::EndCommand()
{
    // Adopts the lock BeginCommand left held, so the header, the offsets and any wrap entry become
    // visible to the solver together with the command.
    std::unique_lock<std::mutex> lock(m_RingMutex, std::adopt_lock);
    const RingEntry entry{ m_Reserved, 0, { 0, 0 } };
    std::memcpy(m_Ring + m_Tail, &entry, sizeof(entry));
    // An entry ending exactly at the end of the ring brings the tail to 0 without a wrap entry.
    m_Tail = (m_Tail + m_Reserved) % kRingSize;
    m_Used += m_Reserved;
    m_Reserved = 0;
    m_RingChanged.notify_all();
}

// Only asks and returns at once; JoinWorkerThread does the waiting. The request also overrides a
// hold, so a held worker still drains its queue and ends.
void MultithreadCpuUpdateManager::StopWorkerThread()
{
    std::lock_guard<std::mutex> lock(m_RingMutex);
    m_StopRequested = true;
    m_RingChanged.notify_all();
}

// Needs a stop request first, or the wait would not end. Clearing m_Thread makes a second call do
// nothing.
void MultithreadCpuUpdateManager::JoinWorkerThread()
{
    if (m_Thread == nullptr)
        return;
    m_Thread->WaitForExit(false);
    m_Thread->~Thread();
    Geo::AlignedFree(m_Thread, "Solver thread");
    m_Thread = nullptr;
}

// Takes effect between commands: one that is already executing finishes first.
void MultithreadCpuUpdateManager::HoldWorker(bool hold)
{
    std::lock_guard<std::mutex> lock(m_RingMutex);
    m_Held = hold;
    m_RingChanged.notify_all();
}

void MultithreadCpuUpdateManager::FlushCommands()
{
    if (!IsWorkerThreadRunning())
        return;
    // The command gets the address of this local, so the function must not return while the
    // command can still run.
    std::atomic<bool> done{ false };
    EnqueueCommand(FlushCommand(&done));
    std::unique_lock<std::mutex> lock(m_RingMutex);
    m_RingChanged.wait(lock, [&] { return done.load(std::memory_order_acquire) || m_WorkerExited; });
}

void MultithreadCpuUpdateManager::RequestUpdate()
{
    // Counted before queuing; otherwise a fast worker could finish the update and subtract it
    // before it was added.
    m_PendingUpdates.fetch_add(1, std::memory_order_acq_rel);
    EnqueueCommand(UpdateCommand());
}

void MultithreadCpuUpdateManager::ExecuteUpdateCommand()
{
    Update();
    FinishUpdate();
}

void MultithreadCpuUpdateManager::FinishUpdate() { m_PendingUpdates.fetch_sub(1, std::memory_order_acq_rel); }

void MultithreadCpuUpdateManager::Reset() { EnqueueCommand(ResetCommand()); }

void MultithreadCpuUpdateManager::SetUpdateParameters(const UpdateParameters& parameters) { EnqueueCommand(SetParametersCommand(parameters)); }

void MultithreadCpuUpdateManager::SetAllUpdateCounts(int32_t count) { EnqueueCommand(SetUpdateCountsCommand(count)); }

void MultithreadCpuUpdateManager::SetEnvironment(GeoGuid guid, int32_t resolution, const float* data)
{
    float* copy = nullptr;
    if (data != nullptr && resolution > 0)
    {
        // Widened to size_t before multiplying, so the product is not formed in 32-bit int. A
        // resolution of 4 gives 4 * 4 * 96 = 1536 bytes.
        const size_t bytes = static_cast<size_t>(resolution) * static_cast<size_t>(resolution) * 6u * 16u;
        copy = static_cast<float*>(Geo::AlignedMalloc(bytes, 16, "Environment copy"));
        if (copy != nullptr)
            std::memcpy(copy, data, bytes);
    }
    // With no data, a resolution of zero or less, or a failed allocation, the solver gets
    // resolution 0 and a null pointer.
    EnqueueCommand(SetEnvironmentCommand(guid, copy != nullptr ? resolution : 0, copy));
}

void MultithreadCpuUpdateManager::EnvironmentChanged(GeoGuid guid) { EnqueueCommand(EnvironmentChangedCommand(guid)); }

BaseSystem* MultithreadCpuUpdateManager::CreateSystem(const InputWorkspace* workspace, const void* visibility, int32_t /*flags*/)
{
    return workspace != nullptr ? CreateCpuSystem(workspace, visibility) : nullptr;
}

// m_KnownSystems changes at the call, ahead of the solver, so duplicates are refused and
// IsSystemKnown answers without waiting. The list has no lock, so these calls belong on one
// thread.
bool MultithreadCpuUpdateManager::AddSystem(BaseSystem* system)
{
    if (system == nullptr || !Insert(m_KnownSystems, system->GetId()))
        return false;
    EnqueueCommand(AddSystemCommand(system));
    return true;
}

void MultithreadCpuUpdateManager::RemoveSystem(GeoGuid guid, int32_t /*flags*/)
{
    if (!Contains(m_KnownSystems, guid))
        return;
    // Forgotten at once, so the same id can be added again straight away; the ring's order keeps
    // the removal ahead of the new add.
    Erase(m_KnownSystems, guid);
    EnqueueCommand(RemoveSystemCommand(guid));
}

bool MultithreadCpuUpdateManager::IsSystemKnown(GeoGuid guid) const { return Contains(m_KnownSystems, guid); }

CpuSystemSolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const textures[4], int32_t irradianceFormat)
{
    int32_t width = 0, height = 0;
    if (!GetTextureSize(core, 0, width, height) || width <= 0 || height <= 0 || textures == nullptr || textures[0] == nullptr)
        return nullptr;
    IGpuTextureUpdater* updater = textures[0]->GetUpdater();
    // Any irradiance format other than RGB9E5 is checked against the RGBM layout.
    const int32_t layout = irradianceFormat == kIrradianceOutputRGB9E5 ? kTextureFormatRGB9E5 : kTextureFormatRGBM;
    if (updater == nullptr || updater->GetDataAddress() == nullptr || !updater->IsFormat(layout))
        return nullptr;
    return Geo::GeoNew<CpuSystemSolutionSpace>("CpuSystemSolutionSpace", *core, textures, irradianceFormat);
}

void MultithreadCpuUpdateManager::SetSystemSolutionSpace(BaseSystem* system, CpuSystemSolutionSpace* solutionSpace)
{
    if (system == nullptr)
        return;
    // The first space goes to slot 0 and the second to slot 1; from the third on, slot 1 is
    // overwritten. The newest is the current one, with index 0, then 1, then 1 again.
    if (system->m_SolutionSpaceCount < 2)
        system->m_SolutionSpaces[system->m_SolutionSpaceCount++] = solutionSpace;
    else
        system->m_SolutionSpaces[1] = solutionSpace;
    system->m_CurrentSolutionSpace = system->m_SolutionSpaceCount - 1;
    EnqueueCommand(SetSolutionSpaceCommand(system->GetId(), solutionSpace));
}

// Releases travel through the ring like everything else, so each runs after the commands queued
// before it that may still name the space.
void MultithreadCpuUpdateManager::ReleaseSystemSolutionSpaces(const Geo::GeoArray<CpuSystemSolutionSpace*>& spaces, int32_t /*flags*/)
{
    for (int32_t i = 0; i < spaces.GetSize(); ++i)
        if (spaces[i] != nullptr)
            EnqueueCommand(ReleaseSolutionSpaceCommand(spaces[i]));
}

BaseProbeSet* MultithreadCpuUpdateManager::CreateProbeSet(const RadProbeSetCore* core, const void* /*reserved*/, const void* positions, int32_t coefficients,
                                                          float* output, uint32_t outputBytes)
{
    if (core == nullptr)
        return nullptr;
    return Geo::GeoNew<BaseProbeSet>("BaseProbeSet", core, positions, coefficients, output, outputBytes);
}

bool MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr || !Insert(m_KnownProbeSets, probeSet->GetId()))
        return false;
    EnqueueCommand(AddProbeSetCommand(probeSet));
    return true;
}

void MultithreadCpuUpdateManager::RemoveProbeSet(GeoGuid guid, int32_t /*flags*/)
{
    if (!Contains(m_KnownProbeSets, guid))
        return;
    Erase(m_KnownProbeSets, guid);
    EnqueueCommand(RemoveProbeSetCommand(guid));
}

void MultithreadCpuUpdateManager::RemoveLight(GeoGuid guid) { EnqueueCommand(RemoveLightCommand(guid)); }
} // namespace Enlighten
