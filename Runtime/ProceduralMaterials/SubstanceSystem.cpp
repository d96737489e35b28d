/*
 * Runs substance linking and texture generation on a background thread and brings the outcome back
 * to the main thread through three command lists. Main-thread requests collect in m_Incoming,
 * Update swaps that list into m_WorkerBatch when the thread is idle, and the thread answers
 * through m_Results, which m_ResultsLock guards. Both sides run their commands through the same
 * Execute, so a command's kind must suit the list it is posted to. Snapshots, pixels and error
 * texts travel by pointer, and ownership moves with the command. Counters of commands, results and
 * fences tell WaitForAll when everything has drained, so each post must be matched by one
 * execution.
 */
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Threads/CurrentThread.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace substancesystem_detail
{
SubstanceSystem* s_System = nullptr;
std::atomic<int64_t> s_LiveKitBlocks{ 0 };

Mutex& LiveSystemsMutex()
{
    // Allocated once and never deleted, as is the set below, so both stay usable for objects
    // destroyed late during process exit.
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}
std::set<const SubstanceSystem*>& LiveSystems()
{
    static std::set<const SubstanceSystem*>* s_Systems = new std::set<const SubstanceSystem*>();
    return *s_Systems;
}
BackupExclusionFunction s_BackupExclusion = nullptr;

ProceduralMaterialData* NewSnapshot(const ProceduralMaterialData& source)
{
    return ORVEX_NEW(ProceduralMaterialData, kMemSubstance)(source);
}

void DestroySnapshot(ProceduralMaterialData* snapshot)
{
    if (snapshot != nullptr)
        ORVEX_DELETE(snapshot, kMemSubstance);
}

bool IsOnDemandBehavior(int32_t behavior)
{
    return behavior == OnDemand || behavior == OnDemandCached;
}
} // namespace substancesystem_detail

using namespace substancesystem_detail;

SubstanceSystem* GetSubstanceSystem()
{
    return s_System;
}

SubstanceSystem* SetSubstanceSystem(SubstanceSystem* system)
{
    // Only the pointer changes hands: the previous system is not destroyed, so the caller must
    // keep the returned pointer if it is to be put back or deleted.
    SubstanceSystem* previous = s_System;
    s_System = system;
    return previous;
}

void SetSubstanceBackupExclusion(BackupExclusionFunction function)
{
    s_BackupExclusion = function;
}

bool ExcludeSubstanceFileFromBackup(const char* path)
{
    return s_BackupExclusion != nullptr ? s_BackupExclusion(path) : SetExcludedFromBackup(path, true);
}

// ---- Command lists

SubstanceCommandList::~SubstanceCommandList()
{
    FreeMemory(m_Data, kMemSubstance);
}

// Capacity grows 0, 1, 2, 4 and so on. Commands are moved bitwise, which hands over the pointers
// they own without duplicating what these point to.
void SubstanceCommandList::Append(const SubstanceCommand& command)
{
    if (m_Size == m_Capacity)
    {
        const size_t capacity = m_Capacity == 0 ? 1 : m_Capacity * 2;
        SubstanceCommand* data =
            static_cast<SubstanceCommand*>(AllocateMemory(capacity * sizeof(SubstanceCommand), alignof(SubstanceCommand), kMemSubstance, 0, __FILE__, __LINE__));
        if (data == nullptr)
            return;
        if (m_Size > 0)
            std::memcpy(static_cast<void*>(data), m_Data, m_Size * sizeof(SubstanceCommand));
        FreeMemory(m_Data, kMemSubstance);
        m_Data = data;
        m_Capacity = capacity;
    }
    m_Data[m_Size++] = command;
}

// Frees nothing that the commands own: they must have been executed or passed to FreeCommand
// first. Since capacities are powers of two, a list that reached 33 commands has room for 64 and
// gives its storage back, while one with room for 32 keeps it for the next batch.
void SubstanceCommandList::Clear()
{
    m_Size = 0;
    if (m_Capacity > 32)
    {
        FreeMemory(m_Data, kMemSubstance);
        m_Data = nullptr;
        m_Capacity = 0;
    }
}

void SubstanceCommandList::Swap(SubstanceCommandList& other)
{
    std::swap(m_Data, other.m_Data);
    std::swap(m_Size, other.m_Size);
    std::swap(m_Capacity, other.m_Capacity);
}

// ---- Construction

SubstanceSystem::SubstanceSystem()
{
    // The callbacks are set before the thread starts, so no pass can run without them. Passing
    // this to the context ties it to the system; the callbacks themselves find the system through
    // each handle's user data.
    if (substanceContextInit(&m_KitContext, this, kSubstanceEngineVersion, 0) == kSubstanceOK)
    {
        substanceContextSetCallback(m_KitContext, kSubstanceCallbackAllocate, reinterpret_cast<void*>(&OnMalloc));
        substanceContextSetCallback(m_KitContext, kSubstanceCallbackFree, reinterpret_cast<void*>(&OnFree));
        substanceContextSetCallback(m_KitContext, kSubstanceCallbackImageInputRequest, reinterpret_cast<void*>(&OnImageInputRequest));
        substanceContextSetCallback(m_KitContext, kSubstanceCallbackImageInputRelease, reinterpret_cast<void*>(&OnImageInputRelease));
        substanceContextSetCallback(m_KitContext, kSubstanceCallbackBudgetExceeded, reinterpret_cast<void*>(&OnBudgetExceeded));
        substanceContextSetCallback(m_KitContext, kSubstanceCallbackOutputCompleted, reinterpret_cast<void*>(&OnOutputCompleted));
    }
    m_Thread.SetName("OrvexSubstanceThread");
    m_Thread.Run(&ThreadMain, this, 0, -1);
    m_Thread.SetPriority(kLowPriority);
    Mutex::AutoLock lock(LiveSystemsMutex());
    LiveSystems().insert(this);
}

// Compares the address only and never follows it, so a pointer to a system that has already been
// destroyed may be passed.
bool SubstanceSystem::IsLive(const SubstanceSystem* system)
{
    Mutex::AutoLock lock(LiveSystemsMutex());
    return system != nullptr && LiveSystems().count(system) != 0;
}

// The order matters. Leaving the live set first makes IsLive answer false during the teardown. The
// quit flag is set before the wake-up signals, so the woken thread sees it. Lists and maps are
// touched only after the thread has exited, and the kit context goes last because the budget
// holder's release may still concern a kit handle made from it.
SubstanceSystem::~SubstanceSystem()
{
    {
        Mutex::AutoLock lock(LiveSystemsMutex());
        LiveSystems().erase(this);
    }
    m_Thread.SignalQuit();
    m_WorkerWakeUp.Signal();
    // A thread waiting for the main thread (a texture read, the result list) is let go too.
    m_HandBack.Signal();
    m_Thread.WaitForExit(false);
    for (SubstanceCommandList* list : { &m_Incoming, &m_WorkerBatch, &m_Results })
    {
        // Commands can remain even in m_WorkerBatch: the thread checks the quit flag right after
        // waking and leaves a batch it was just handed unexecuted.
        for (size_t i = 0; i < list->Size(); ++i)
            FreeCommand((*list)[i]);
        list->Clear();
    }
    for (ProceduralMaterialData* snapshot : m_ToLink)
        DestroySnapshot(snapshot);
    m_ToLink.clear();
    for (auto& entry : m_CurrentResults)
        OnFree(entry.second.pixels);
    m_CurrentResults.clear();
    for (auto& entry : m_ResultsToApply)
        for (auto& result : entry.second)
            OnFree(result.second.pixels);
    m_ResultsToApply.clear();
    if (LinkedSubstance* holder = m_BudgetHolder.exchange(nullptr))
        holder->Release();
    if (m_KitContext != nullptr)
        substanceContextRelease(m_KitContext);
    m_KitContext = nullptr;
}

void* SubstanceSystem::ThreadMain(void* self)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(self);
    for (;;)
    {
        // One signal stands for one batch. m_WorkerBusy returns to 0 only after ExecuteList has
        // emptied the batch, and Update swaps lists only when it can turn that 0 into 1, so
        // m_WorkerBatch never has two users at once.
        system.m_WorkerWakeUp.WaitForSignal();
        if (system.m_Thread.IsQuitSignaled())
            break;
        system.ExecuteList(system.m_WorkerBatch);
        system.m_WorkerBusy.store(0);
    }
    return nullptr;
}

// ---- Commands

void SubstanceSystem::FreeCommand(SubstanceCommand& command)
{
    // Releases what an unexecuted command owns; the remaining kinds own nothing. Setting the kind
    // to -1 afterwards sends a second call to the default case, so nothing is freed twice.
    switch (command.kind)
    {
    case SubstanceCommand::kDeactivateBudget:
    case SubstanceCommand::kGenerate:
    case SubstanceCommand::kAddToLink:
    case SubstanceCommand::kApplyAndQueue:
    case SubstanceCommand::kApply: DestroySnapshot(command.first.snapshot); break;
    case SubstanceCommand::kError: FreeMemory(command.second.message, kMemSubstance); break;
    case SubstanceCommand::kResult: OnFree(command.second.result.pixels); break;
    case SubstanceCommand::kReleaseHandle: substanceHandleRelease(command.first.kitHandle); break;
    default: break;
    }
    command.kind = -1;
}

// Takes no lock because m_Incoming belongs to the main thread; the generation thread sees these
// commands only after Update has swapped the list.
void SubstanceSystem::PostIncoming(const SubstanceCommand& command)
{
    m_Incoming.Append(command);
    m_PendingCommands.fetch_add(1);
}

// Pass lock as false only while already holding the lock from LockResults. It is not recursive, so
// locking again on the same thread would wait for itself.
void SubstanceSystem::PostToMain(const SubstanceCommand& command, bool lock)
{
    if (lock)
        LockResults();
    m_Results.Append(command);
    m_PendingCommands.fetch_add(1);
    if (lock)
        UnlockResults();
}

// The text is copied with its terminator, so the caller's buffer may go away at once. The copy
// belongs to the command and is freed after ReportError, or by FreeCommand if the command never
// runs.
void SubstanceSystem::PostError(int32_t materialID, uint32_t code, const char* message)
{
    SubstanceCommand command;
    command.kind = SubstanceCommand::kError;
    command.first.number = materialID;
    command.value = int32_t(code);
    const size_t length = std::strlen(message);
    command.second.message = static_cast<char*>(AllocateMemory(length + 1, 1, kMemSubstance, 0, __FILE__, __LINE__));
    if (command.second.message != nullptr)
        std::memcpy(command.second.message, message, length + 1);
    PostToMain(command, true);
}

// Waits until the main thread has let go of m_Results. A failed exchange writes the value it found
// into expected, hence the reset to 0. If m_WorkerWaiting is raised just after Update looked at
// it, the next Update that takes the lock sees it and signals. The loop tests the lock again after
// each wake-up, so a signal meant for something else does no harm.
void SubstanceSystem::LockResults()
{
    int32_t expected = 0;
    while (!m_ResultsLock.compare_exchange_strong(expected, 1))
    {
        expected = 0;
        m_WorkerWaiting.store(1);
        m_HandBack.WaitForSignal();
    }
}

void SubstanceSystem::UnlockResults()
{
    m_ResultsLock.store(0);
}

// A command is taken off the count only after it has run, so whatever it posts is counted first
// and the total cannot touch zero in between. For example, a lone kGenerate that yields three
// textures posts one kApply and three kResult commands: the count goes from 1 to 5, then to 4.
void SubstanceSystem::ExecuteList(SubstanceCommandList& list)
{
    for (size_t i = 0; i < list.Size(); ++i)
    {
        Execute(list[i]);
        m_PendingCommands.fetch_sub(1);
    }
    list.Clear();
}

// Runs on either thread, depending on the list. Most kinds end the life of what they carry here,
// but kGenerate and kAddToLink pass the snapshot on, and kResult hands its pixels to
// m_ResultsToApply.
void SubstanceSystem::Execute(SubstanceCommand& command)
{
    switch (command.kind)
    {
    case SubstanceCommand::kRegisterHandleUser:
    {
        Mutex::AutoLock lock(m_HandleUsersMutex);
        m_HandleUsers[command.second.user.handle].insert(command.second.user.materialID);
        break;
    }
    case SubstanceCommand::kDeactivateBudget:
        if (LinkedSubstance* linked = command.first.snapshot->GetLinkedSubstance())
            SetMemoryBudget(*linked, false, false);
        DestroySnapshot(command.first.snapshot);
        break;
    case SubstanceCommand::kError:
        ReportError(command);
        FreeMemory(command.second.message, kMemSubstance);
        break;
    case SubstanceCommand::kLinkQueued: LinkQueued(); break;
    case SubstanceCommand::kGenerate: GenerateQueued(command.first.snapshot); break;
    case SubstanceCommand::kRequeue:
        if (ProceduralMaterial* material = PPtr<ProceduralMaterial>(int32_t(command.first.number)))
            QueueSubstance(*material, true);
        break;
    case SubstanceCommand::kAddToLink: m_ToLink.push_back(command.first.snapshot); break;
    case SubstanceCommand::kApplyAndQueue:
    case SubstanceCommand::kApply:
    {
        // The snapshot is applied before queuing because QueueSubstance looks at the material's
        // own linked substance to choose between generating and linking. If the material has been
        // destroyed meanwhile, the snapshot is only freed.
        ProceduralMaterialData* snapshot = command.first.snapshot;
        ProceduralMaterial* material = PPtr<ProceduralMaterial>(snapshot->materialID);
        if (material != nullptr)
            material->ApplySnapshot(*snapshot);
        DestroySnapshot(snapshot);
        if (material != nullptr && command.kind == SubstanceCommand::kApplyAndQueue)
            QueueSubstance(*material, false);
        break;
    }
    case SubstanceCommand::kReleaseHandle: substanceHandleRelease(command.first.kitHandle); break;
    case SubstanceCommand::kResult:
        // Results are grouped by material and kept in posting order, so when two passes for one
        // texture are waiting, the later one is uploaded last.
        m_ResultsToApply[int32_t(command.first.number)].push_back(std::make_pair(command.value, command.second.result));
        m_PendingResults.fetch_add(1);
        break;
    case SubstanceCommand::kWaitFence:
        // The number 0 stands for a pass without a graphics device. There is nothing to wait for
        // then, but the pending count must still come down or WaitForAll would never return.
        if (command.first.number != 0)
            if (GfxDevice* device = GetMainGfxDevice())
                device->WaitForCpuFence(CPUFence(command.first.number));
        m_PendingFences.fetch_sub(1);
        break;
    case SubstanceCommand::kNoResults:
    default: break;
    }
}

void SubstanceSystem::ReportError(const SubstanceCommand& command)
{
    const int32_t materialID = int32_t(command.first.number);
    ProceduralMaterial* material = PPtr<ProceduralMaterial>(materialID);
    // The text is null when PostError could not allocate its copy; the code and the material name
    // are reported all the same.
    const char* message = command.second.message != nullptr ? command.second.message : "";
    ErrorStringObject(FormatString("%s Material(%s) Error Code (%u)", message, material != nullptr ? material->GetName() : "INVALID", uint32_t(command.value)).c_str(),
                      material != nullptr ? materialID : 0);
}

// ---- Main-thread step

void SubstanceSystem::Update(bool skipAnimation)
{
    // All link requests since the last Update share one kLinkQueued. Three RequestLink calls leave
    // three kAddToLink commands followed by this one, so the thread has collected all three
    // snapshots before it packs them together.
    if (m_LinkRequests.exchange(0) > 0)
    {
        SubstanceCommand link;
        link.kind = SubstanceCommand::kLinkQueued;
        PostIncoming(link);
    }
    int32_t unlocked = 0;
    // Only tries the lock, so the frame never stalls on the generation thread; if the thread is
    // posting, the results wait for the next Update.
    if (m_ResultsLock.compare_exchange_strong(unlocked, 1))
    {
        ExecuteList(m_Results);
        m_ResultsLock.store(0);
        if (m_WorkerWaiting.exchange(0) == 1)
            m_HandBack.Signal();
    }
    int32_t idle = 0;
    // While the thread is busy, requests stay in m_Incoming, where QueueSubstance can still find
    // and refresh them. The batch swapped back is empty, because ExecuteList clears it before the
    // busy flag drops.
    if (!m_Incoming.Empty() && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        m_Incoming.Swap(m_WorkerBatch);
        m_WorkerWakeUp.Signal();
    }
    ServeTextureRead();
    // m_WaitingForAll holds animation back because WaitForAll calls Update repeatedly, and
    // animated materials that queue new work each time could keep it from ever finishing.
    if (!m_WaitingForAll && !skipAnimation && !m_Animated.empty() && IsWorldPlaying())
    {
        const float now = float(GetTimeManager().GetCurTime());
        // A material's update may queue work: walk a copy.
        dynamic_array<int32_t> animated(m_Animated);
        for (int32_t id : animated)
        {
            if (ProceduralMaterial* material = PPtr<ProceduralMaterial>(id))
                material->UpdateAnimation(now);
            else
                RemoveAnimatedMaterial(id);
        }
    }
    ApplyResults();
}

void SubstanceSystem::ApplyResults()
{
    // The limit counts materials, not textures, and includes those that no longer exist. With 100
    // materials waiting, three calls handle 40, 40 and 20, in order of ID. Results for a missing
    // material or texture are not uploaded, but their pixels are still freed and their count
    // lowered.
    int handled = 0;
    for (auto it = m_ResultsToApply.begin(); it != m_ResultsToApply.end() && handled < kMaxMaterialsPerUpdate; ++handled)
    {
        ProceduralMaterial* material = dynamic_pptr_cast<ProceduralMaterial>(Object::IDToPointer(it->first));
        for (auto& entry : it->second)
        {
            if (material != nullptr)
                if (ProceduralTexture* texture = dynamic_pptr_cast<ProceduralTexture>(Object::IDToPointer(entry.first)))
                    texture->UploadGenerated(entry.second);
            m_PendingResults.fetch_sub(1);
        }
        for (auto& entry : it->second)
            OnFree(entry.second.pixels);
        it = m_ResultsToApply.erase(it);
    }
    // One fence covers the whole run of uploads, so it is added only when no result is left; in
    // the example of 100 materials, after the third call. The wait itself is posted to the
    // generation thread, which keeps the main thread from blocking.
    if (handled > 0 && m_PendingResults.load() == 0)
    {
        m_PendingFences.fetch_add(1);
        GfxDevice* device = GetMainGfxDevice();
        SubstanceCommand fence;
        fence.kind = SubstanceCommand::kWaitFence;
        fence.first.number = device != nullptr ? intptr_t(device->AddCpuFence()) : 0;
        PostIncoming(fence);
    }
}

// The three counters overlap on purpose: a result enters m_PendingResults while its command is
// still counted, and a fence is counted before the command that waits for it is posted.
bool SubstanceSystem::HasPendingWork() const
{
    return m_PendingCommands.load() > 0 || m_PendingResults.load() > 0 || m_PendingFences.load() > 0;
}

void SubstanceSystem::WaitForAll()
{
    m_WaitingForAll = true;
    // On the main thread the loop has to drive Update itself, since nobody else would. On another
    // thread it only sleeps and depends on the main thread to keep updating.
    const bool onMain = CurrentThreadIsMainThread();
    while (HasPendingWork())
    {
        if (onMain)
            Update(false);
        SleepSeconds(0.001);
    }
    m_WaitingForAll = false;
}

// ---- Requests

void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool trim)
{
    if (material.HasFlag(FlagBroken))
        return;
    material.CheckNotFrozen("QueueSubstance");
    LinkedSubstance* linked = material.GetData().GetLinkedSubstance();
    if (linked != nullptr && linked->kitHandle != nullptr)
    {
        SubstanceCommand command;
        if (trim)
        {
            // Trimming frees the converted input images of the handle's users at once; lowering
            // the budget is left to the generation thread. One waiting kDeactivateBudget per
            // linked substance is enough.
            ReleaseTextureInputs(linked->kitHandle);
            for (size_t i = 0; i < m_Incoming.Size(); ++i)
                if (m_Incoming[i].kind == SubstanceCommand::kDeactivateBudget && m_Incoming[i].first.snapshot->GetLinkedSubstance() == linked)
                    return;
            command.kind = SubstanceCommand::kDeactivateBudget;
        }
        else
        {
            // A request still waiting in m_Incoming is refreshed in place, so several changes to a
            // material while the thread is busy lead to one pass with the latest values. Commands
            // already swapped into the thread's batch are out of reach, and a new one is posted
            // then.
            for (size_t i = 0; i < m_Incoming.Size(); ++i)
                if (m_Incoming[i].kind == SubstanceCommand::kGenerate && m_Incoming[i].first.snapshot->materialID == material.GetInstanceID())
                {
                    material.TakeSnapshotInto(*m_Incoming[i].first.snapshot);
                    return;
                }
            command.kind = SubstanceCommand::kGenerate;
        }
        command.first.snapshot = material.TakeSnapshot();
        PostIncoming(command);
        return;
    }
    // Must be set before RequestLink takes its snapshot. LinkQueued reads the flag from that
    // snapshot and would otherwise link the on-demand material without generating it.
    if (IsWorldPlaying() && IsOnDemandBehavior(material.GetLoadingBehavior()))
        material.SetFlags(material.GetFlags() | FlagGenerateRequested);
    RequestLink(material);
}

void SubstanceSystem::RequestLink(ProceduralMaterial& material)
{
    if (material.HasFlag(FlagBroken) || material.GetData().GetKitHandle() != nullptr)
        return;
    // A material already waiting to be linked keeps its first snapshot; unlike a repeated generate
    // request, a second link request does not refresh it.
    for (size_t i = 0; i < m_Incoming.Size(); ++i)
        if (m_Incoming[i].kind == SubstanceCommand::kAddToLink && m_Incoming[i].first.snapshot->materialID == material.GetInstanceID())
            return;
    SubstanceCommand command;
    command.kind = SubstanceCommand::kAddToLink;
    command.first.snapshot = material.TakeSnapshot();
    PostIncoming(command);
    m_LinkRequests.fetch_add(1);
}

void SubstanceSystem::AddAnimatedMaterial(int32_t materialID)
{
    if (!IsAnimated(materialID))
        m_Animated.push_back(materialID);
}

void SubstanceSystem::RemoveAnimatedMaterial(int32_t materialID)
{
    auto it = std::find(m_Animated.begin(), m_Animated.end(), materialID);
    if (it != m_Animated.end())
        m_Animated.erase(it);
}

bool SubstanceSystem::IsAnimated(int32_t materialID) const
{
    return std::find(m_Animated.begin(), m_Animated.end(), materialID) != m_Animated.end();
}

std::set<int32_t> SubstanceSystem::GetHandleUsers(SubstanceHandle* handle)
{
    // Returns a copy, so callers can walk the users without holding the mutex while they touch
    // materials.
    Mutex::AutoLock lock(m_HandleUsersMutex);
    auto it = m_HandleUsers.find(handle);
    return it != m_HandleUsers.end() ? it->second : std::set<int32_t>();
}

void SubstanceSystem::ReleaseTextureInputs(SubstanceHandle* handle)
{
    for (int32_t id : GetHandleUsers(handle))
        if (ProceduralMaterial* material = dynamic_pptr_cast<ProceduralMaterial>(Object::IDToPointer(id)))
            for (SubstanceTextureInput& slot : material->GetData().textureInputs)
                slot.FreeBuffers();
}

void SubstanceSystem::ReleaseKitHandle(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return;
    // On the main thread an idle reading stays valid, because only Update, on this same thread,
    // sets the flag. While the thread is busy it may be computing with the handle, so the release
    // queues behind the requests already waiting.
    if (!CurrentThreadIsMainThread() || m_WorkerBusy.load() == 0)
    {
        substanceHandleRelease(handle);
        return;
    }
    SubstanceCommand command;
    command.kind = SubstanceCommand::kReleaseHandle;
    command.first.kitHandle = handle;
    PostIncoming(command);
}

void SubstanceSystem::ForgetHandleUsers(SubstanceHandle* handle)
{
    Mutex::AutoLock lock(m_HandleUsersMutex);
    m_HandleUsers.erase(handle);
}

void SubstanceSystem::RemoveHandleUser(SubstanceHandle* handle, int32_t materialID)
{
    Mutex::AutoLock lock(m_HandleUsersMutex);
    auto it = m_HandleUsers.find(handle);
    if (it != m_HandleUsers.end())
        it->second.erase(materialID);
}

void SubstanceSystem::LetGoOfBudgetHolder(LinkedSubstance* linked)
{
    // Clears the holder only if it is still this substance; if another has taken the budget
    // meanwhile, the exchange fails and that one stays.
    LinkedSubstance* expected = linked;
    m_BudgetHolder.compare_exchange_strong(expected, nullptr);
}

// ---- Generation-thread steps

void SubstanceSystem::LinkQueued()
{
    if (m_ToLink.empty())
        return;
    PackSubstances(m_ToLink);
    bool generatesByItself = false;
    const bool playing = IsWorldPlaying();
    // Read before the snapshots go to the main thread: once posted, one may be applied and freed
    // there at any moment.
    const int32_t lastMaterialID = m_ToLink.back()->materialID;
    for (ProceduralMaterialData* snapshot : m_ToLink)
    {
        SubstanceCommand command;
        // While playing, an on-demand material that nobody has asked to generate is only linked
        // and applied. With FlagGenerateRequested set, or outside play, it is queued for
        // generation like the others. A broken one is applied only, so that the material learns of
        // the failure.
        const bool waits = !snapshot->HasFlag(FlagGenerateRequested) && playing && IsOnDemandBehavior(snapshot->m_LoadingBehavior);
        command.kind = snapshot->HasFlag(FlagBroken) || waits ? SubstanceCommand::kApply : SubstanceCommand::kApplyAndQueue;
        if (command.kind == SubstanceCommand::kApplyAndQueue && !IsOnDemandBehavior(snapshot->m_LoadingBehavior))
            generatesByItself = true;
        command.first.snapshot = snapshot;
        PostToMain(command, true);
    }
    // Posted after all the snapshots, so its trim request follows the generate requests they
    // cause. It goes through one material, the last of the batch, and is skipped when only
    // on-demand materials were queued.
    if (generatesByItself)
    {
        SubstanceCommand requeue;
        requeue.kind = SubstanceCommand::kRequeue;
        requeue.first.number = lastMaterialID;
        PostToMain(requeue, true);
    }
    // Drops the pointers only: each snapshot now belongs to the command that carries it.
    m_ToLink.clear();
}

void SubstanceSystem::GenerateQueued(ProceduralMaterialData* snapshot)
{
    // The kit callbacks carry no job of their own and find the snapshot being generated here, so
    // it must be set before GenerateJob and cleared after the pass.
    m_CurrentJob = snapshot;
    m_CurrentResults.clear();
    const bool produced = GenerateJob(*snapshot);
    const int32_t materialID = snapshot->materialID;
    // One lock spans the whole pass, so a single Update receives the snapshot and all its textures
    // together, with kApply ahead of the results. The pixels belong to the posted commands from
    // then on, which is why the map is later cleared without freeing them.
    LockResults();
    SubstanceCommand apply;
    apply.kind = SubstanceCommand::kApply;
    apply.first.snapshot = snapshot;
    PostToMain(apply, false);
    if (produced)
    {
        for (auto& entry : m_CurrentResults)
        {
            SubstanceCommand result;
            result.kind = SubstanceCommand::kResult;
            result.first.number = materialID;
            result.value = entry.first;
            result.second.result = entry.second;
            PostToMain(result, false);
        }
    }
    else
    {
        SubstanceCommand none;
        none.kind = SubstanceCommand::kNoResults;
        none.first.number = materialID;
        PostToMain(none, false);
    }
    UnlockResults();
    if (!produced)
        for (auto& entry : m_CurrentResults)
            OnFree(entry.second.pixels); // read from the cache for a pass that posts nothing
    m_CurrentResults.clear();
    m_CurrentJob = nullptr;
}

// ---- Memory budget

void SubstanceSystem::SetMemoryBudget(LinkedSubstance& linked, bool active, bool raise)
{
    uint8_t record[kSubstanceHardwareRecordSize] = {};
    for (int core = 0; core < 32; ++core)
        record[kSubstanceHardwareCoresOffset + core] = core == 0 ? 9 : 1;
    // The level rises before the budget is chosen, so a raise from level 0 sets 0x8000000 rather
    // than 0x4000000. It is stored in the linked substance and never lowered here, so a later
    // activation starts from the level reached. An inactive substance gets 1 whatever its level.
    if (raise)
        ++linked.budgetLevel;
    uint64_t budget = 1;
    if (active)
    {
        switch (linked.budgetLevel)
        {
        case 0: budget = 0x4000000; break;
        case 1: budget = 0x8000000; break;
        case 2: budget = 0x10000000; break;
        case 3: budget = 0; break;
        default: budget = 0x4000000; break;
        }
    }
    std::memcpy(record + kSubstanceHardwareBudgetOffset, &budget, sizeof(budget));
    if (substanceHandleSetHardwareResources(linked.kitHandle, record) != kSubstanceOK)
        ErrorString("Failed to set substance memory budget");
    // A raise comes from OnBudgetExceeded, inside a kit callback, and starts no computation; the
    // other calls start one after setting the resources.
    if (!raise && substanceHandleStartComputation(linked.kitHandle, 0) != kSubstanceOK)
        ErrorString("Failed to update substance memory budget");
}

// The exchange takes over the reference held for the previous holder, which is released at the
// very end. The new holder is retained before that, so passing the same substance again cannot
// drop its last reference. The old budget is lowered only when the kit handles differ, as lowering
// it on a shared handle would be pointless just before raising it.
void SubstanceSystem::ActivateBudget(LinkedSubstance* linked)
{
    // The holder keeps a reference: the main thread may drop the last one of a material while
    // this thread still sets the old holder's budget.
    LinkedSubstance* previous = m_BudgetHolder.exchange(nullptr);
    if (previous != nullptr && linked != nullptr && previous->kitHandle != linked->kitHandle)
        SetMemoryBudget(*previous, false, false);
    if (linked != nullptr)
    {
        SetMemoryBudget(*linked, true, false);
        linked->Retain();
        m_BudgetHolder.store(linked);
    }
    if (previous != nullptr)
        previous->Release();
}

// ---- Kit callbacks

void* SubstanceSystem::OnMalloc(size_t bytes, size_t alignment)
{
    // Alignments below 16 are raised to 16: a request for 8 gets 16, one for 64 keeps 64. On
    // failure the kit receives null and the block is not counted.
    void* block = AllocateMemory(bytes, alignment < 16 ? 16 : alignment, kMemSubstance, 0, __FILE__, __LINE__);
    if (block == nullptr)
        ErrorString(FormatString("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int(bytes)).c_str());
    else
        s_LiveKitBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

// Meant for blocks from OnMalloc, since each call lowers the live count by one. Null is ignored,
// which lets callers pass result slots that were never filled.
void SubstanceSystem::OnFree(void* block)
{
    if (block == nullptr)
        return;
    s_LiveKitBlocks.fetch_sub(1, std::memory_order_relaxed);
    FreeMemory(block, kMemSubstance);
}

int64_t SubstanceSystem::GetLiveKitBlocks()
{
    return s_LiveKitBlocks.load();
}

void SubstanceSystem::OnOutputCompleted(SubstanceHandle* handle, uint32_t outputIndex)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(substanceHandleGetUserData(handle));
    if (system == nullptr)
        return;
    SubstanceOutputDesc desc{};
    if (substanceHandleGetOutputDesc(handle, outputIndex, &desc) != kSubstanceOK)
        return;
    // The map translates the linked output's UID into the engine's texture ID; outputs that are
    // not part of the current pass are ignored.
    auto it = system->m_CurrentOutputs.find(desc.uid);
    if (it == system->m_CurrentOutputs.end())
        return;
    // A texture without an entry gets a zeroed one, so freeing its null pixels below does nothing.
    // Fetching into a separate variable keeps an earlier cached result intact if the kit call
    // fails.
    SubstanceTextureResult& slot = system->m_CurrentResults[it->second.textureID];
    SubstanceTextureResult fetched{};
    if (substanceHandleGetOutputTexture(handle, desc.uid, 2, &fetched) != kSubstanceOK)
    {
        ErrorStringObject("Failed to retrieve substance texture data", system->m_CurrentJob != nullptr ? system->m_CurrentJob->materialID : 0);
        return;
    }
    // A result read from the cache for this texture earlier in the pass gives way.
    OnFree(slot.pixels);
    slot = fetched;
}

void SubstanceSystem::OnBudgetExceeded(SubstanceHandle* handle)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(substanceHandleGetUserData(handle));
    if (system == nullptr || system->m_CurrentJob == nullptr)
        return;
    LinkedSubstance* linked = system->m_CurrentJob->GetLinkedSubstance();
    // Each call climbs one level, so a substance starting at level 0 can be raised three times; at
    // level 3 further calls change nothing.
    if (linked != nullptr && linked->budgetLevel != 3)
        system->SetMemoryBudget(*linked, true, true);
}

void SubstanceSystem::OnImageInputRequest(SubstanceHandle* handle, uint32_t inputIndex, const SubstanceImageRecord* request)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(substanceHandleGetUserData(handle));
    if (system != nullptr && system->m_CurrentJob != nullptr && request != nullptr)
        system->ApplyTextureInput(*system->m_CurrentJob, inputIndex, *request);
}

// Nothing is freed when the kit lets go of an input: the converted images stay in the material's
// texture-input slots until ReleaseTextureInputs frees them.
void SubstanceSystem::OnImageInputRelease(SubstanceHandle*, uint32_t)
{
}
