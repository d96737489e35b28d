/*
 * Builds the record that says whether a managed class can be used as a script and which of its
 * methods the engine may call, and manages that record's lifetime. A build classifies the class
 * first; one that passes gets a method table filled from its own and inherited instance methods,
 * with rejected signatures logged and their slots left null. AcquireMonoScriptCache prefers the
 * script manager's registered record over a new build, and Retain and Release keep that registry
 * in step with the count. Slot names, their checkers and the RPC callback are process-wide state
 * that a build reads as it runs. A separate mutex-guarded map remembers by-name method lookups.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/MessageHandler.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace monoscriptcache_detail
{
// A row with a null name is skipped by the build. A null checker selects the common rule: no
// parameters, and no enumerator return except for Start and Main.
struct SlotEntry
{
    const char* name;
    ScriptMethodChecker checker;
};

// Declared ahead of their definitions because the slot table below takes their addresses.
ScriptMethod* CheckRenderImage(ScriptMethod* m, const char* name, ScriptClass* k, int32_t context);
ScriptMethod* CheckSerializeNetworkView(ScriptMethod* m, const char* name, ScriptClass* k, int32_t context);
ScriptMethod* CheckNetworkInstantiate(ScriptMethod* m, const char* name, ScriptClass* k, int32_t context);
ScriptMethod* CheckAudioFilterRead(ScriptMethod* m, const char* name, ScriptClass* k, int32_t context);

// The position in this list is the slot number, so the order has to match ScriptMethodSlotIndex.
// "Start" and "Main" stand here twice on purpose of the slot pairs 5/11 and 6/12: the first of
// each pair takes only a plain method, the second also takes a coroutine. Slots 22 to 28 have no
// name until RegisterScriptMethod gives them one.
SlotEntry s_Slots[kFixedMethodSlotCount + 1] = {
    { "Update", nullptr }, { "LateUpdate", nullptr }, { "FixedUpdate", nullptr }, { "Awake", nullptr },
    { "__internalAwake", nullptr }, { "Start", nullptr }, { "Main", nullptr }, { "OnRenderObject", nullptr },
    { "OnEnable", nullptr }, { "OnDisable", nullptr }, { "OnDisableINTERNAL", nullptr }, { "Start", nullptr },
    { "Main", nullptr }, { "OnRenderImage", &CheckRenderImage }, { "OnDrawGizmos", nullptr }, { "OnGUI", nullptr },
    { "OnValidate", nullptr }, { "OnSerializeNetworkView", &CheckSerializeNetworkView },
    { "OnNetworkInstantiate", &CheckNetworkInstantiate }, { "OnDestroy", nullptr },
    { "OnAudioFilterRead", &CheckAudioFilterRead }, { "OnDidApplyAnimationProperties", nullptr },
    { nullptr, nullptr }, { nullptr, nullptr }, { nullptr, nullptr }, { nullptr, nullptr }, { nullptr, nullptr },
    { nullptr, nullptr }, { nullptr, nullptr }, { nullptr, nullptr },
};

const char* const kDeprecatedMessageName = "OnLevelWasLoaded";
const char* const kDeprecatedMessageText =
    "This message has been deprecated and will be removed in a later version of Orvex.\nAdd a delegate to "
    "SceneManager.sceneLoaded instead to get notifications after scene loading has completed";

// While this is null, a build skips its walk over the RPC attributes.
RPCMethodCallback s_RPCCallback = nullptr;

const uint32_t kScriptErrorMode = 0x804;

// The context is an instance ID handed on to the log; a build passes the script's ID, or 0 when it
// has no script.
void LogScriptError(const core::string& text, int32_t context)
{
    LogMessage(text.c_str(), 0, "", 0, kScriptErrorMode, context);
}

// Takes a pointer to member and reads the row at the time of the call, so a checker sees the class
// table as it is when a cache is built.
ScriptClass* EngineClass(ScriptClass* EngineScriptClassTable::*row)
{
    return GetEngineScriptClassTable().*row;
}

// Both parameters are checked against the same class. Like the other checkers it returns the
// method itself or null, and the build stores that result directly in the slot.
ScriptMethod* CheckRenderImage(ScriptMethod* m, const char* name, ScriptClass* k, int32_t context)
{
    ScriptClass* rt = EngineClass(&EngineScriptClassTable::RenderTexture);
    ScriptClass* const expected[] = { rt, rt };
    return CheckMethodSignature(m, name, k, expected, 2, context) ? m : nullptr;
}

ScriptMethod* CheckSerializeNetworkView(ScriptMethod* m, const char* name, ScriptClass* k, int32_t context)
{
    ScriptClass* const expected[] = { EngineClass(&EngineScriptClassTable::BitStream),
                                      EngineClass(&EngineScriptClassTable::NetworkMessageInfo) };
    // The second parameter is optional: a method with one parameter is checked against BitStream
    // alone. Any other number is checked as 2, so a method with 0 or 3 parameters fails the count
    // test and the message asks for exactly 2.
    const int count = m->params.size() == 1 ? 1 : 2;
    return CheckMethodSignature(m, name, k, expected, count, context) ? m : nullptr;
}

ScriptMethod* CheckNetworkInstantiate(ScriptMethod* m, const char* name, ScriptClass* k, int32_t context)
{
    ScriptClass* const expected[] = { EngineClass(&EngineScriptClassTable::NetworkMessageInfo) };
    return CheckMethodSignature(m, name, k, expected, 1, context) ? m : nullptr;
}

ScriptMethod* CheckAudioFilterRead(ScriptMethod* m, const char* name, ScriptClass* k, int32_t context)
{
    // The common class table is preferred; when it has no entry, the core library's classes are
    // used, with the array class made from its single-precision type.
    const CommonScriptingClasses& c = GetCommonScriptingClasses();
    ScriptClass* const expected[] = { c.floatArray ? c.floatArray : ScriptArrayClassOf(ScriptGetCorlibClasses().single),
                                      c.int32 ? c.int32 : ScriptGetCorlibClasses().int32 };
    return CheckMethodSignature(m, name, k, expected, 2, context) ? m : nullptr;
}

// The engine's Object class: base classes are walked up to and including it.
ScriptClass* EngineObjectClass()
{
    return GetEngineScriptClassTable().Object;
}

// The native type nearest to a managed class (the class itself or a base with a mapping).
const RuntimeTypeInfo* NativeTypeForManagedObjectClass(const ScriptClass* klass)
{
    for (const ScriptClass* k = klass; k != nullptr; k = k->parent)
        if (const RuntimeTypeInfo* type = NativeTypeForScriptingClass(k))
            return type;
    return nullptr;
}

// Decides whether a script method's single parameter can take what the message carries. The tests
// run from the most specific to the loosest: the class the message names, then plain object, then
// the native type mapping.
bool MessageParameterAccepted(const MessageIdentifier& message, ScriptClass* parameterClass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (message.parameterTypeName != nullptr)
        if (ScriptClass* named = FindScriptingClassInAssemblies(kEngineAssemblyName, "OrvexEngine", message.parameterTypeName))
            if (named == parameterClass)
                return true;
    // A parameter of type object takes every message that may carry one, whatever its native type
    // is.
    if (parameterClass == ScriptGetCorlibClasses().object || (common.object != nullptr && parameterClass == common.object))
        return true;
    const RuntimeTypeInfo* type = message.parameterType;
    if (type == nullptr)
        return false;
    if (std::strcmp(type->className, "MonoObject") == 0)
        return true; // checked against the object when the message is sent
    // A native type of size 0 has to be the exact mapping of the parameter class; no base classes
    // are tried.
    if (type->size == 0)
        return NativeTypeForScriptingClass(parameterClass) == type;
    // The parameter may be more general than the message: its nearest native type has to be the
    // message's type or a base of it. A parameter class without a mapping of its own is judged by
    // its closest mapped base.
    const RuntimeTypeInfo* nearest = NativeTypeForManagedObjectClass(parameterClass);
    return nearest != nullptr && type->IsDerivedFrom(nearest);
}

// ---- By-name cache ----------------------------------------------------------------------------------

struct MethodKey
{
    const ScriptClass* klass;
    uint32_t nameHash;
    bool operator==(const MethodKey& o) const { return klass == o.klass && nameHash == o.nameHash; }
};
struct MethodKeyHash
{
    // Field by field: the key's padding bytes are not set, and hashing them would give one key
    // a different hash at each lookup.
    size_t operator()(const MethodKey& k) const
    {
        unsigned char bytes[sizeof(k.klass) + sizeof(k.nameHash)];
        std::memcpy(bytes, &k.klass, sizeof(k.klass));
        std::memcpy(bytes + sizeof(k.klass), &k.nameHash, sizeof(k.nameHash));
        return XxHash32(bytes, sizeof(bytes), kXxHash32EngineSeed);
    }
};
// Guards the map below; callers of MethodCache() have to hold it for as long as they use the
// reference.
std::mutex s_MethodCacheMutex;
std::unordered_map<MethodKey, ScriptMethod*, MethodKeyHash>& MethodCache()
{
    // Allocated once and not deleted, so the map stays usable while other static objects are
    // destroyed at exit.
    static auto* cache = new std::unordered_map<MethodKey, ScriptMethod*, MethodKeyHash>(32);
    return *cache;
}
} // namespace monoscriptcache_detail

core::string GetScriptTypeErrorMessage(int32_t type, const char* className)
{
    // A null name must not reach the %s conversions below.
    const char* name = className != nullptr ? className : "Unknown";
    switch (type)
    {
    case kScriptTypeNotInitialized: return FormatString("The class named '%s' is not yet initialized!", name);
    case kScriptTypeClassNotDerived: return FormatString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
    case kScriptTypeClassMissing: return FormatString("The class named '%s' does not exist!", name);
    case kScriptTypeClassIsAbstract: return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptTypeClassIsInterface: return FormatString("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptTypeClassIsGeneric: return FormatString("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
    case kScriptTypeNothing: return core::string("The referenced script on this Behaviour is missing!");
    // Both valid types are positive or zero and end here, giving an empty text, as does an unknown
    // value.
    default: return core::string();
    }
}

// The count starts at 1, so a new cache already has one reference before anyone calls Retain. The
// type stays "not initialized" until the build sets it.
MonoScriptCache::MonoScriptCache() : m_RefCount(1), m_Methods(kMemScriptManager) {}

void MonoScriptCache::Retain()
{
    // Counted before the registry is told, so the caller's reference already exists when the
    // manager sees the cache. Without a manager only the count changes.
    m_RefCount.fetch_add(1, std::memory_order_acq_rel);
    if (MonoManager* manager = FindMonoManager())
        manager->RegisterScriptCache(this);
}

void MonoScriptCache::Release()
{
    // A count of 1 means that no other reference is left, and the cache is destroyed below without
    // asking the registry. With a count of 2, one holder plus the registry, the decrement gives 1
    // and the call to the manager lets the entry go.
    const uint32_t before = m_RefCount.load(std::memory_order_acquire);
    if (before > 1)
    {
        // Look at the map first: when it would be left as the only holder, its entry goes.
        m_RefCount.fetch_sub(1, std::memory_order_acq_rel);
        if (MonoManager* manager = FindMonoManager())
            manager->ReleaseScriptCacheEntry(m_RegistryKey);
        return;
    }
    ReleaseWithoutRegistry();
}

void MonoScriptCache::ReleaseWithoutRegistry()
{
    // fetch_sub returns the value before the subtraction, so 1 marks the last reference. The
    // acquire-release order makes the writes of earlier releasers visible to the thread that
    // destroys the cache.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    DestroyScriptClassCommandCache(static_cast<ScriptClassCommandCache*>(commandCache));
    commandCache = nullptr;
    // The object was made with placement new in memory from AllocateMemory, so it is destroyed by
    // hand and freed under the same label. Nothing may touch the object after this.
    this->~MonoScriptCache();
    FreeMemory(this, kMemScriptManager);
}

// A cache found in the registry is returned without a new reference, so a caller that keeps it has
// to call Retain.
MonoScriptCache* AcquireMonoScriptCache(ScriptClass* klass, MonoScript* script, int32_t executionOrder)
{
    if (MonoManager* manager = FindMonoManager())
        if (MonoScriptCache* cache = manager->FindScriptCache(ScriptCacheKeyForClass(klass)))
        {
            // 0 stands for "no order given" and leaves the shared order alone. Any other value
            // changes it for everyone who uses this cache: after a call with 5, earlier holders
            // read 5 too.
            if (executionOrder != 0)
                cache->SetExecutionOrder(executionOrder);
            return cache;
        }
    return BuildMonoScriptCache(klass, executionOrder, script ? script->GetInstanceID() : 0);
}

// Returns a cache for every class, null included; callers learn from GetScriptType whether it can
// be used. The early returns below leave the method table empty, look up no default execution
// order and do not announce the cache.
MonoScriptCache* BuildMonoScriptCache(ScriptClass* klass, int32_t executionOrder, int32_t context)
{
    using namespace monoscriptcache_detail;
    void* memory = AllocateMemory(sizeof(MonoScriptCache), alignof(MonoScriptCache), kMemScriptManager, 0, __FILE__, __LINE__);
    MonoScriptCache* cache = new (memory) MonoScriptCache();
    cache->m_Class = klass;
    // The key is set before the first early return, so a cache for an unusable class can still be
    // registered and found.
    cache->m_RegistryKey = ScriptCacheKeyForClass(klass);
    cache->m_ExecutionOrder = executionOrder;
    if (klass == nullptr)
    {
        cache->m_ScriptType = kScriptTypeNothing;
        return cache;
    }
    if (ScriptClassIsAbstract(klass))
    {
        cache->m_ScriptType = kScriptTypeClassIsAbstract;
        return cache;
    }
    // Covers both the open definition and a class made from it with type arguments.
    if (ScriptingClassIsGeneric(klass) || ScriptClassIsInflated(klass))
    {
        cache->m_ScriptType = kScriptTypeClassIsGeneric;
        return cache;
    }
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    // These base class tests come after the abstract and generic ones, so an abstract behaviour is
    // reported as abstract and not as a valid type.
    if (table.MonoBehaviour != nullptr && ScriptClassIsSubclassOf(klass, table.MonoBehaviour, false))
        cache->m_ScriptType = kScriptTypeMonoBehaviourDerived;
    else if (table.ScriptableObject != nullptr && ScriptClassIsSubclassOf(klass, table.ScriptableObject, false))
        cache->m_ScriptType = kScriptTypeScriptableObjectDerived;
    else
    {
        cache->m_ScriptType = kScriptTypeClassNotDerived;
        return cache;
    }

    const int32_t messageCount = GetMessageCount();
    // Every slot starts with a null method, which means "do not call". With 100 messages the table
    // has 129 slots, and message 3 sits at 29 + 3 = 32.
    cache->m_Methods.resize_initialized(size_t(kFixedMethodSlotCount + (messageCount > 0 ? messageCount : 0)), ScriptMethodSlot());

    // Methods of the class and its bases up to the engine Object; walked from the end so that
    // base classes go in first and a derived class's method of a name replaces its base's.
    std::vector<ScriptMethod*> all;
    ScriptClass* stop = EngineObjectClass();
    for (ScriptClass* k = klass; k != nullptr; k = k->parent)
    {
        all.insert(all.end(), k->methods.begin(), k->methods.end());
        // Tested after the insert, so the engine Object's own methods are included. If that class
        // is null, the walk runs to the root.
        if (k == stop)
            break;
    }
    std::map<std::string, ScriptMethod*> byName;
    // With a derived Update and a base Update the list is { derived, base }; read backwards, base
    // is stored first and derived overwrites it. Among overloads in one class the first listed
    // wins. Static methods are left out, so a static method in a derived class does not hide an
    // instance method of its base.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (((*it)->flags & kScriptMethodStatic) == 0)
            byName[(*it)->name] = *it;
    // Returns null for a name that neither the class nor its walked bases have as an instance
    // method.
    auto find = [&](const char* name) -> ScriptMethod* {
        auto it = byName.find(name);
        return it != byName.end() ? it->second : nullptr;
    };
    const char* className = klass->name.c_str();

    for (int32_t slot = 0; slot < kFixedMethodSlotCount; ++slot)
    {
        const SlotEntry& entry = s_Slots[slot];
        if (entry.name == nullptr)
            continue;
        ScriptMethod* m = find(entry.name);
        if (m == nullptr)
            continue;
        if (entry.checker != nullptr)
        {
            // The checker decides alone: the parameter and coroutine rules below are not applied,
            // and a null from it leaves the slot empty. It has logged its own message by then.
            cache->m_Methods[size_t(slot)].method = entry.checker(m, entry.name, klass, context);
            continue;
        }
        if (!m->params.empty())
        {
            LogScriptError(FormatString("Script error (%s): %s() can not take parameters.", className, entry.name), context);
            continue;
        }
        if (ScriptMethodReturnsEnumerator(m))
        {
            // Left empty without a message, because the same method is accepted in the matching
            // slot 11 or 12. A plain Start fills both 5 and 11; a coroutine Start fills only 11.
            if (slot == kSlotStartNoCoroutine || slot == kSlotMainNoCoroutine)
                continue;
            if (slot != kSlotStart && slot != kSlotMain)
            {
                LogScriptError(FormatString("Script error (%s): %s() can not be a coroutine.", className, entry.name), context);
                continue;
            }
        }
        cache->m_Methods[size_t(slot)].method = m;
    }

    for (int32_t k = 0; k < messageCount; ++k)
    {
        const MessageIdentifier* message = GetMessageByIndex(k);
        // The message's slot stays null but keeps its place, so the numbers of later messages do
        // not shift.
        if (message == nullptr || (message->options & kMessageSendToScripts) == 0)
            continue;
        ScriptMethod* m = find(message->messageName);
        // Only a warning: the method goes through the checks below like any other and can still be
        // stored.
        if (std::strcmp(message->messageName, kDeprecatedMessageName) == 0 && m != nullptr)
            LogMessage(FormatString("%s was found on %s\n%s", message->messageName, className, kDeprecatedMessageText).c_str(), 0, "", 0,
                       kLogModeScriptingWarning, context);
        if (m == nullptr)
            continue;
        // A message's index decides its slot, so senders reach the method as kFixedMethodSlotCount
        // plus that index.
        ScriptMethodSlot& slot = cache->m_Methods[size_t(kFixedMethodSlotCount + k)];
        if (m->params.size() >= 2)
        {
            LogScriptError(FormatString("Script error: %s\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
                                        message->messageName),
                           context);
            continue;
        }
        // A method without parameters is accepted even when the message carries a value, so
        // scripts may leave the parameter out.
        if (m->params.empty())
        {
            slot.method = m;
            continue;
        }
        // The method has exactly one parameter here, and this message has nothing to pass to it.
        if (message->parameterType == nullptr && message->parameterClassName == nullptr)
        {
            LogScriptError(FormatString("Script error: %s\nThe message may not have any parameters.\nThe message will be ignored.",
                                        message->messageName),
                           context);
            continue;
        }
        if (MessageParameterAccepted(*message, m->params[0].klass))
        {
            slot.method = m;
            continue;
        }
        LogScriptError(FormatString("Script error: %s\nThis message parameter has to be of type: %s\nThe message will be ignored.",
                                    message->messageName, message->parameterType ? message->parameterType->className : ""),
                       context);
    }

    // Walks the classes again instead of using the by-name map, so overridden base methods and all
    // overloads that carry the attribute are reported, those of the derived class first.
    if (s_RPCCallback != nullptr && table.RPC != nullptr)
        for (ScriptClass* k = klass; k != nullptr; k = k->parent)
        {
            for (ScriptMethod* m : k->methods)
                if ((m->flags & kScriptMethodStatic) == 0)
                    for (ScriptClass* attribute : m->attributes)
                        if (attribute == table.RPC)
                            s_RPCCallback(m->name.c_str(), m);
            if (k == stop)
                break;
        }

    // An order given by the caller wins; the class's default order is looked up only for 0.
    if (cache->m_ExecutionOrder == 0)
        cache->m_ExecutionOrder = GetAttributeQueries().GetDefaultExecutionOrderFor(klass);

    // Comes last so that listeners receive the cache with its type, methods and order complete.
    GetGlobalCallbacks().scriptCacheCreated.Invoke(*cache);
    return cache;
}

// Replaces the name and the checker of a slot together. Caches that are already built keep their
// methods; later builds use the new row. The name is stored as a pointer, so the string has to
// outlive the table. A slot outside 0 to 28 is ignored.
void RegisterScriptMethod(int32_t slot, ScriptMethodChecker checker, const char* name)
{
    if (slot < 0 || slot >= kFixedMethodSlotCount)
        return;
    monoscriptcache_detail::s_Slots[slot] = { name, checker };
}

const char* GetScriptMethodSlotName(int32_t slot)
{
    return slot >= 0 && slot < kFixedMethodSlotCount ? monoscriptcache_detail::s_Slots[slot].name : nullptr;
}

// Tells whether the engine can call the method with arguments of the expected classes, and logs
// one error when it can't. The count is tested first, which keeps the indexing of the parameters
// in range.
bool CheckMethodSignature(ScriptMethod* method, const char* name, ScriptClass* klass, ScriptClass* const* expected, int count,
                          int32_t context)
{
    const core::string first = FormatString("Script error (%s): %s.\n", klass ? klass->name.c_str() : "", name);
    if (int(method->params.size()) != count)
    {
        monoscriptcache_detail::LogScriptError(
            FormatString("%sThe function must have exactly %i parameters.\n%s", first.c_str(), count, "The function will be ignored."),
            context);
        return false;
    }
    ScriptClass* object = ScriptGetCorlibClasses().object;
    for (int i = 0; i < count; ++i)
    {
        ScriptClass* p = method->params[size_t(i)].klass;
        // The expected class has to derive from the parameter's class, not the other way round: a
        // parameter may be a more general type than the argument it receives. A null expected
        // class leaves object as the one accepted type.
        if (p == object || (expected[i] != nullptr && ScriptingClassIsSubclassOf(expected[i], p)))
            continue;
        // The error lists all expected types joined by " and ", not just the one that failed, and
        // the first mismatch ends the check.
        core::string names;
        for (int j = 0; j < count; ++j)
        {
            if (j)
                names += " and ";
            names += expected[j] ? expected[j]->name.c_str() : "";
        }
        monoscriptcache_detail::LogScriptError(
            FormatString("Script error(%s): %s.\nThe function parameters have to be of type: %s.\nThe function will be ignored.",
                         klass ? klass->name.c_str() : "", name, names.c_str()),
            context);
        return false;
    }
    return true;
}

void SetRPCMethodCallback(RPCMethodCallback callback)
{
    monoscriptcache_detail::s_RPCCallback = callback;
}

ScriptMethod* FindScriptMethodCached(ScriptClass* klass, const char* name)
{
    using namespace monoscriptcache_detail;
    if (name == nullptr)
        return nullptr;
    const MethodKey key{ klass, XxHash32(name, std::strlen(name), kXxHash32EngineSeed) };
    // Held over both the lookup and the insert, so two threads asking for the same new method
    // don't search for it twice.
    std::lock_guard<std::mutex> lock(s_MethodCacheMutex);
    auto& cache = MethodCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    ScriptMethod* method = FindScriptingMethodByName(klass, name, kSearchInstanceOnly);
    // A null result is stored too, so a missing method is searched for once. A method added to the
    // class later is not seen until the cache is cleared.
    cache.emplace(key, method);
    return method;
}

// Stored answers point to methods of loaded classes, so they have to be dropped before those
// classes go away.
void ClearScriptMethodCache()
{
    std::lock_guard<std::mutex> lock(monoscriptcache_detail::s_MethodCacheMutex);
    monoscriptcache_detail::MethodCache().clear();
}

// Returns the number of stored answers, misses included.
size_t GetScriptMethodCacheBucketCount()
{
    std::lock_guard<std::mutex> lock(monoscriptcache_detail::s_MethodCacheMutex);
    return monoscriptcache_detail::MethodCache().size();
}
