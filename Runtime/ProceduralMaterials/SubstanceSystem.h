// SubstanceSystem: the one owner of the kit's engine context and of the generation thread
// "OrvexSubstanceThread". Materials post link and generation requests (main thread); the thread
// links packages (PackSubstances), runs generation passes (GenerateJob) with the disk cache, and
// posts results, error reports and snapshots back; Update applies them once per frame (at most
// 40 materials' results), serves the thread's texture reads, feeds the animated materials'
// "$time" and fences the uploads against the render thread. Also the kit's memory budget and the
// users of each kit handle. Main thread, except the parts marked as the generation thread's.
#pragma once

#include "Platform/SubstanceKit/SubstanceKit.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ProceduralMaterials/SubstanceTypes.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>

class Image;
class ProceduralMaterial;

// One command of the three lists. `first` is the pointer-sized field, `value` the texture ID
// or error code, `second` the 16-byte field.
struct SubstanceCommand
{
    enum Kind : int32_t
    {
        kRegisterHandleUser = 0, // main: second.user
        kDeactivateBudget = 1,   // thread: first.snapshot
        kError = 2,              // main: first.number (material ID), value (code), second.message (owned)
        kLinkQueued = 3,         // thread
        kGenerate = 6,           // thread: first.snapshot
        kRequeue = 7,            // main: first.number (material ID)
        kAddToLink = 8,          // thread: first.snapshot
        kApplyAndQueue = 9,      // main: first.snapshot
        kReleaseHandle = 10,     // thread: first.kitHandle
        kApply = 11,             // main: first.snapshot
        kResult = 12,            // main: first.number (material ID), value (texture ID), second.result
        kWaitFence = 13,         // thread: first.number (fence)
        kNoResults = 14,         // main: first.number (material ID)
    };
    int32_t kind = 0;
    union
    {
        ProceduralMaterialData* snapshot;
        SubstanceHandle* kitHandle;
        intptr_t number;
    } first = { nullptr };
    int32_t value = 0;
    union
    {
        SubstanceTextureResult result;
        struct
        {
            SubstanceHandle* handle;
            int32_t materialID;
        } user;
        char* message;
    } second = { SubstanceTextureResult{} };
};
static_assert(sizeof(SubstanceCommand::second) == 16, "the 16-byte field");

// A list of commands: appending doubles the storage (one entry first); emptying keeps up to 32.
class SubstanceCommandList
{
public:
    SubstanceCommandList() = default;
    ~SubstanceCommandList();
    SubstanceCommandList(const SubstanceCommandList&) = delete;
    SubstanceCommandList& operator=(const SubstanceCommandList&) = delete;

    void Append(const SubstanceCommand& command);
    void Clear();
    void Swap(SubstanceCommandList& other);
    size_t Size() const { return m_Size; }
    size_t Capacity() const { return m_Capacity; }
    bool Empty() const { return m_Size == 0; }
    SubstanceCommand& operator[](size_t i) { return m_Data[i]; }
    const SubstanceCommand& operator[](size_t i) const { return m_Data[i]; }

private:
    SubstanceCommand* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

class SubstanceSystem
{
public:
    static constexpr int kMaxMaterialsPerUpdate = 40;

    SubstanceSystem();
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // ---- Main thread
    void Update(bool skipAnimation);
    bool HasPendingWork() const;
    void WaitForAll();
    // Loads performed on the preload thread since the system was made (that thread counts).
    void IncrementLoadingCounter() { m_LoadingCount.fetch_add(1); }
    int32_t GetLoadingCount() const { return m_LoadingCount.load(); }
    void QueueSubstance(ProceduralMaterial& material, bool trim);
    void RequestLink(ProceduralMaterial& material);
    void AddAnimatedMaterial(int32_t materialID);
    void RemoveAnimatedMaterial(int32_t materialID);
    bool IsAnimated(int32_t materialID) const;
    // Frees the converted images held by the texture-input slots of every live material that
    // used the kit handle.
    void ReleaseTextureInputs(SubstanceHandle* handle);
    // Releases at once off the main thread or while the thread is idle; else on the thread.
    void ReleaseKitHandle(SubstanceHandle* handle);
    // What LinkedSubstance::Release tells the system (any thread).
    void ForgetHandleUsers(SubstanceHandle* handle);
    void RemoveHandleUser(SubstanceHandle* handle, int32_t materialID);
    void LetGoOfBudgetHolder(LinkedSubstance* linked);

    // ---- Generation thread (and the kit callbacks on it)
    void PostToMain(const SubstanceCommand& command, bool lock);
    void PostError(int32_t materialID, uint32_t code, const char* message);
    void LockResults();
    void UnlockResults();
    void SetMemoryBudget(LinkedSubstance& linked, bool active, bool raise);
    void ActivateBudget(LinkedSubstance* linked);
    SubstanceContext* GetKitContext() const { return m_KitContext; }
    void PackSubstances(dynamic_array<ProceduralMaterialData*>& snapshots);
    void GenerateQueued(ProceduralMaterialData* snapshot);
    // The pass of Part "generation": true when results are to be posted.
    bool GenerateJob(ProceduralMaterialData& job);
    std::map<int32_t, SubstanceTextureResult>& CurrentResults() { return m_CurrentResults; }
    ProceduralMaterialData* GetCurrentJob() const { return m_CurrentJob; }
    void SetCurrentJobForTesting(ProceduralMaterialData* job) { m_CurrentJob = job; }
    void ApplyTextureInput(ProceduralMaterialData& job, uint32_t inputIndex, const SubstanceImageRecord& request);
    // Blocks until the main thread's next Update has read the texture's pixels into target.
    void RequestTextureRead(int32_t materialID, int32_t textureID, Image* target);

    // ---- What tests look at
    int32_t GetPendingCommands() const { return m_PendingCommands.load(); }
    int32_t GetPendingResults() const { return m_PendingResults.load(); }
    int32_t GetPendingFences() const { return m_PendingFences.load(); }
    const SubstanceCommandList& GetIncoming() const { return m_Incoming; }
    size_t GetResultsToApplyCount() const { return m_ResultsToApply.size(); }
    const dynamic_array<int32_t>& GetAnimatedMaterials() const { return m_Animated; }
    std::set<int32_t> GetHandleUsers(SubstanceHandle* handle);

    // The kit's callbacks.
    static void* OnMalloc(size_t bytes, size_t alignment);
    static void OnFree(void* block);
    // Blocks from OnMalloc not yet freed (results, cache reads), process-wide.
    static int64_t GetLiveKitBlocks();
    // Whether the system still exists: a linked substance outliving its system (a test's, or
    // one ended while materials remain) releases its kit handle by itself.
    static bool IsLive(const SubstanceSystem* system);

private:
    static void* ThreadMain(void* self);
    static void OnOutputCompleted(SubstanceHandle* handle, uint32_t outputIndex);
    static void OnBudgetExceeded(SubstanceHandle* handle);
    static void OnImageInputRequest(SubstanceHandle* handle, uint32_t inputIndex, const SubstanceImageRecord* request);
    static void OnImageInputRelease(SubstanceHandle* handle, uint32_t inputIndex);
    static void OnLinkerUidCollision(uint32_t kind, uint32_t oldUID, uint32_t newUID);

    void PostIncoming(const SubstanceCommand& command);
    void ExecuteList(SubstanceCommandList& list);
    void Execute(SubstanceCommand& command);
    void LinkQueued();
    void ApplyResults();
    void ServeTextureRead();
    void ReportError(const SubstanceCommand& command);
    static void FreeCommand(SubstanceCommand& command);

    // Linking (SubstanceLinking.cpp).
    void LearnInputIdentifiers(ProceduralMaterialData& snapshot);
    int32_t ShuffleOutputs(SubstanceLinkerHandle* linker, ProceduralMaterialData& snapshot);
    bool SaveLinkedData(SubstanceArchiveData& package, const core::string& prototype, const void* bytes, size_t size);
    bool CopyLinkedData(LinkedSubstance& linked, const void* bytes, size_t size, dynamic_array<ProceduralMaterialData*>& packed);
    void FollowLinkerCollision(uint32_t kind, uint32_t oldUID, uint32_t newUID);

    // Generation (SubstanceGeneration.cpp).
    void ApplyInputs(ProceduralMaterialData& job, bool& changed, int pass, std::set<uint32_t>& regenerate);
    void SelectOutputs(ProceduralMaterialData& job, bool& changed, int pass, std::set<uint32_t>& regenerate, const std::set<uint32_t>& cacheRead);

    SubstanceContext* m_KitContext = nullptr;
    std::map<uint32_t, SubstanceTextureOutput> m_CurrentOutputs; // thread: by linked UID
    Semaphore m_WorkerWakeUp;
    Semaphore m_HandBack;
    std::atomic<int32_t> m_PendingCommands{ 0 };
    std::atomic<int32_t> m_LoadingCount{ 0 };
    std::atomic<int32_t> m_WorkerBusy{ 0 };
    SubstanceCommandList m_Incoming;
    SubstanceCommandList m_WorkerBatch;
    SubstanceCommandList m_Results;
    std::atomic<int32_t> m_ResultsLock{ 0 };
    std::atomic<int32_t> m_WorkerWaiting{ 0 };
    std::atomic<int32_t> m_LinkRequests{ 0 };
    dynamic_array<ProceduralMaterialData*> m_ToLink = dynamic_array<ProceduralMaterialData*>(kMemSubstance); // thread
    ProceduralMaterialData* m_CurrentJob = nullptr;                                                      // thread
    ProceduralMaterialData* m_CollisionSnapshot = nullptr;                                               // thread
    std::map<int32_t, SubstanceTextureResult> m_CurrentResults;                                          // thread
    std::map<int32_t, dynamic_array<std::pair<int32_t, SubstanceTextureResult>>> m_ResultsToApply;       // main
    std::atomic<int32_t> m_PendingResults{ 0 };
    std::atomic<int32_t> m_PendingFences{ 0 };
    struct TextureRead
    {
        int32_t materialID = 0;
        int32_t textureID = 0;
        Image* target = nullptr;
        std::atomic<int32_t> requested{ 0 };
    } m_TextureRead;
    dynamic_array<int32_t> m_Animated = dynamic_array<int32_t>(kMemSubstance);
    std::atomic<LinkedSubstance*> m_BudgetHolder{ nullptr };
    Thread m_Thread;
    bool m_WaitingForAll = false;
    Mutex m_HandleUsersMutex;
    std::map<SubstanceHandle*, std::set<int32_t>> m_HandleUsers;
};

// The process's system: made by the ProceduralMaterial class's initialise hook, destroyed by its
// clean-up hook. Null when there is none; tests may put their own in place.
SubstanceSystem* GetSubstanceSystem();
SubstanceSystem* SetSubstanceSystem(SubstanceSystem* system); // returns the one it replaces

// How cache files are kept out of device backups: the platform layer's mark (cache-file kind);
// the core's own otherwise.
typedef bool (*BackupExclusionFunction)(const char* path);
void SetSubstanceBackupExclusion(BackupExclusionFunction function);
bool ExcludeSubstanceFileFromBackup(const char* path);
