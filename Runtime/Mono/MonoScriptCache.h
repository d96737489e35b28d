// The per-script-class record shared by every script asset and behaviour of a class: whether
// and as what the class can be instantiated, its execution order, and the method table the
// engine calls by fixed slot (29 event slots, then one per engine message). Built once per class
// by walking the class and its bases; the signature rules checked while building are where
// script authors get their "Script error" messages. Counted atomically: built and released on
// loading threads as well as the main thread. Also the small by-name method cache.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <atomic>
#include <cstdint>

class MonoScript;

enum MonoScriptType : int32_t
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassMissing = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeNothing = -7,
};
inline bool IsValidScriptType(int32_t type) { return type == kScriptTypeMonoBehaviourDerived || type == kScriptTypeScriptableObjectDerived; }
core::string GetScriptTypeErrorMessage(int32_t type, const char* className);

// Fixed method slots of the table.
enum ScriptMethodSlotIndex : int32_t
{
    kSlotUpdate = 0, kSlotLateUpdate = 1, kSlotFixedUpdate = 2, kSlotAwake = 3, kSlotInternalAwake = 4,
    kSlotStartNoCoroutine = 5, kSlotMainNoCoroutine = 6, kSlotOnRenderObject = 7, kSlotOnEnable = 8,
    kSlotOnDisable = 9, kSlotOnDisableInternal = 10, kSlotStart = 11, kSlotMain = 12, kSlotOnRenderImage = 13,
    kSlotOnDrawGizmos = 14, kSlotOnGUI = 15, kSlotOnValidate = 16, kSlotOnSerializeNetworkView = 17,
    kSlotOnNetworkInstantiate = 18, kSlotOnDestroy = 19, kSlotOnAudioFilterRead = 20,
    kSlotOnDidApplyAnimationProperties = 21, kSlotFirstAnimation = 22, kSlotLastAnimation = 28,
    kFixedMethodSlotCount = 29, // slot 29 + k: engine message k
};

struct ScriptMethodSlot
{
    ScriptMethod* method = nullptr;
    uint8_t companion = 0;
};
typedef dynamic_array<ScriptMethodSlot> ScriptMethodTable;

// The base the global "script cache created" list passes its entries as.
struct ScriptCacheRecord
{
};

class MonoScriptCache : public ScriptCacheRecord
{
public:
    uint32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    ScriptClass* GetClass() const { return m_Class; }
    int32_t GetScriptType() const { return m_ScriptType; }
    uint64_t GetRegistryKey() const { return m_RegistryKey; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const ScriptMethodTable& GetMethods() const { return m_Methods; }
    ScriptMethod* GetMethod(int32_t slot) const
    {
        return uint32_t(slot) < m_Methods.size() ? m_Methods[size_t(slot)].method : nullptr;
    }

    // Atomic +1, then the script manager's map takes the cache when it has none for its key.
    void Retain();
    // Atomic -1; when the map is left as the only holder, its entry goes too.
    void Release();
    // Atomic -1 without looking at the map (the map's own reference).
    void ReleaseWithoutRegistry();

    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    void* commandCache = nullptr; // the serializer's per-class command cache

private:
    friend MonoScriptCache* BuildMonoScriptCache(ScriptClass* klass, int32_t executionOrder, int32_t contextInstanceID);
    MonoScriptCache();
    ~MonoScriptCache() = default;

    std::atomic<uint32_t> m_RefCount;
    ScriptClass* m_Class = nullptr;
    ScriptMethodTable m_Methods;
    int32_t m_ScriptType = kScriptTypeNotInitialized;
    uint64_t m_RegistryKey = 0;
    int32_t m_ExecutionOrder = 0;
};

inline uint64_t ScriptCacheKeyForClass(const ScriptClass* klass) { return ~uint64_t(reinterpret_cast<uintptr_t>(klass)); }

// The shared cache of the class: the map's entry (a non-zero order overwrites its order), or a
// new one (count 1, not yet in the map).
MonoScriptCache* AcquireMonoScriptCache(ScriptClass* klass, MonoScript* script, int32_t executionOrder);
MonoScriptCache* BuildMonoScriptCache(ScriptClass* klass, int32_t executionOrder, int32_t contextInstanceID = 0);

// Signature checking of the fixed slots.
typedef ScriptMethod* (*ScriptMethodChecker)(ScriptMethod* method, const char* name, ScriptClass* klass, int32_t contextInstanceID);
void RegisterScriptMethod(int32_t slot, ScriptMethodChecker checker, const char* name);
const char* GetScriptMethodSlotName(int32_t slot);
bool CheckMethodSignature(ScriptMethod* method, const char* name, ScriptClass* klass, ScriptClass* const* expected, int count,
                          int32_t contextInstanceID);

// The legacy networking module's RPC registration.
typedef void (*RPCMethodCallback)(const char* name, ScriptMethod* method);
void SetRPCMethodCallback(RPCMethodCallback callback);

// By-name method cache (instance methods, base classes searched); a stored null answers too.
ScriptMethod* FindScriptMethodCached(ScriptClass* klass, const char* name);
void ClearScriptMethodCache();
size_t GetScriptMethodCacheBucketCount();
