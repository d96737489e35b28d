/*
 * Runs the script host: starts and stops the runtime, opens the assemblies, and builds the tables
 * that lead from native types to script classes and back. StartScriptRuntime installs the hooks
 * first and then starts the domain; a MonoManager takes its game manager slot when constructed,
 * and its AwakeAfterLoad opens the assemblies and fills the tables in an order where each step
 * reads what the earlier ones left. The free lookup functions reach those tables through
 * FindMonoManager and answer null or an empty set while there is no manager. The script cache map
 * is guarded by m_CacheMutex; the class tables have no lock. StopScriptRuntime takes the hooks out
 * before the runtime shuts down.
 */
#include "Runtime/Mono/ScriptingManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponentHelpers.h"
#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/RectTransform.h"

#include <algorithm>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(MonoManager)

namespace scriptingmanager_detail
{
// A missing class is logged and returned as null, not treated as fatal, so the fields
// FillCommonScriptingClasses stores from here can be null.
ScriptClass* FindCorlibClass(const char* nameSpace, const char* name)
{
    ScriptClass* klass = ScriptClassFromName(ScriptGetCorlib(), nameSpace, name);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find corlib type %s.%s", nameSpace, name).c_str());
    return klass;
}

// A null klass is accepted and ends in the same error as a missing method. That is why the
// namespace and class name come in as text: the message can't read them from a class that wasn't
// found.
ScriptMethod* FindCorlibMethod(ScriptClass* klass, const char* nameSpace, const char* className, const char* method)
{
    ScriptMethod* m = klass ? FindScriptingMethodInClass(klass, method, -1, 0) : nullptr;
    if (m == nullptr)
        ErrorString(FormatString("Unable to find method %s in corlib %s.%s", method, nameSpace, className).c_str());
    return m;
}

// The order is the search order of FindEngineScriptingClass, which stops at the first hit. A class
// name present in two of these namespaces resolves to the earlier one, so moving an entry can
// change which class a native type gets.
const char* const kEngineNamespaces[] = {
    "OrvexEngine", "OrvexEngine.Audio", "OrvexEngine.Experimental.Director", "OrvexEngine.AI",
    "OrvexEngine.Profiling", "OrvexEngine.VR", "OrvexEngine.Rendering", "OrvexEngine.Video",
};

// Returns a pointer into path itself, so the result lives only as long as that string.
// "Data/Managed/Game.dll" gives "Game.dll", and a path without a slash comes back unchanged.
const char* LastPathComponent(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
} // namespace scriptingmanager_detail

// ---- ScriptingManager ---------------------------------------------------------------------------

ScriptingManager::ScriptingManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Scripts(kMemScriptManager)
{
}

ScriptingManager::~ScriptingManager()
{
    // The slot is cleared only while it still points here. If a later manager has taken it over,
    // that one stays registered.
    if (FindGameManager(kMonoManagerSlot) == this)
        SetGameManager(kMonoManagerSlot, nullptr);
    // The registry's own references go with it.
    std::map<uint64_t, MonoScriptCache*> caches;
    {
        // The map is emptied under the lock, but the caches are released after it is dropped. No
        // release code runs while m_CacheMutex is held, which matters because a std::mutex can't
        // be locked again by the thread that owns it.
        std::lock_guard<std::mutex> lock(m_CacheMutex);
        caches.swap(m_ScriptCaches);
    }
    for (auto& entry : caches)
        if (entry.second != nullptr)
            entry.second->ReleaseWithoutRegistry();
}

// The class returned may belong to a base type, since RebuildClassTables fills in the nearest
// ancestor's class for a type without one of its own. Before the first rebuild the table is empty
// and the range check gives null for every type.
ScriptClass* ScriptingManager::ClassForNativeType(const RuntimeTypeInfo* type) const
{
    if (type == nullptr || !type->HasValidRuntimeTypeIndex() || type->runtimeTypeIndex >= m_NativeTypeClasses.size())
        return nullptr;
    return m_NativeTypeClasses[type->runtimeTypeIndex];
}

// Binary search, valid only while m_ClassToNativeType is sorted by class pointer.
// RebuildClassTables does that sorting as its last step, so an entry added anywhere else must keep
// the order.
const RuntimeTypeInfo* ScriptingManager::NativeTypeForClass(const ScriptClass* klass) const
{
    auto it = std::lower_bound(m_ClassToNativeType.begin(), m_ClassToNativeType.end(), klass,
                               [](const std::pair<ScriptClass*, const RuntimeTypeInfo*>& e, const ScriptClass* k) { return e.first < k; });
    return it != m_ClassToNativeType.end() && it->first == klass ? it->second : nullptr;
}

// Works in two passes. The first records the types that have a script class of their own; the
// second gives each type the closest such class up its base chain. If C derives from B and B from
// A, and only A has a class, then C and B both map to A's class, while the reverse table maps that
// class to A alone. The assemblies must be open and the common classes filled before this runs.
void ScriptingManager::RebuildClassTables()
{
    TypeRegistry& registry = GetTypeRegistry();
    dynamic_array<const RuntimeTypeInfo*> types(kMemTempAlloc);
    registry.FindAllDerivedClasses(Object::GetTypeStatic(), types, false);
    m_NativeTypeClasses.assign(registry.GetRuntimeTypeCount(), nullptr);
    m_ClassToNativeType.clear();
    ScriptClass* managedObject = FindScriptingClassInAssemblies(kEngineAssemblyName, "OrvexEngine", "Object");
    std::vector<ScriptClass*> own(registry.GetRuntimeTypeCount(), nullptr);
    for (const RuntimeTypeInfo* type : types)
    {
        if (!type->HasValidRuntimeTypeIndex() || type->runtimeTypeIndex >= own.size())
            continue;
        ScriptClass* klass = FindEngineScriptingClass(type->className);
        // The class was found by name alone, so this test drops a script class that merely shares
        // a native type's name. When the script Object class itself can't be found, no type
        // passes, and the reverse table can hold only the built-in pairs added below.
        if (klass != nullptr && managedObject != nullptr && ScriptClassIsSubclassOf(klass, managedObject, false))
        {
            own[type->runtimeTypeIndex] = klass;
            m_ClassToNativeType.emplace_back(klass, type);
        }
    }
    for (const RuntimeTypeInfo* type : types)
    {
        if (!type->HasValidRuntimeTypeIndex() || type->runtimeTypeIndex >= own.size())
            continue;
        // The nearest type up the chain with a managed class of its own, never past Object.
        for (const RuntimeTypeInfo* t = type; t != nullptr; t = t->base)
        {
            if (t->HasValidRuntimeTypeIndex() && t->runtimeTypeIndex < own.size() && own[t->runtimeTypeIndex] != nullptr)
            {
                m_NativeTypeClasses[type->runtimeTypeIndex] = own[t->runtimeTypeIndex];
                break;
            }
            if (t == Object::GetTypeStatic())
                break;
        }
    }
    // These pairs enter only the class-to-native table, so ClassForNativeType doesn't see them.
    // The last three classes come from m_CommonClasses and are null, and so skipped, unless
    // FillCommonScriptingClasses has already run. A pair is also skipped when the registry has no
    // type of that name.
    const struct { ScriptClass* klass; const char* nativeName; } builtins[] = {
        { FindEngineScriptingClass("Collision"), "Collision" },
        { FindEngineScriptingClass("Collision2D"), "Collision2D" },
        { m_CommonClasses.boolean, "bool" },
        { m_CommonClasses.int32, "int" },
        { m_CommonClasses.single, "float" },
    };
    for (const auto& b : builtins)
        if (b.klass != nullptr)
            if (const RuntimeTypeInfo* type = registry.FindTypeByName(b.nativeName))
                m_ClassToNativeType.emplace_back(b.klass, type);
    // The stable sort keeps pairs with the same class in the order they were added, and the erase
    // then keeps the first of them. From (K1, A), (K2, B), (K1, C) it leaves (K1, A), (K2, B).
    // With an unstable sort either A or C could survive, and a built-in pair could displace an
    // engine type added before it.
    std::stable_sort(m_ClassToNativeType.begin(), m_ClassToNativeType.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_ClassToNativeType.erase(std::unique(m_ClassToNativeType.begin(), m_ClassToNativeType.end(),
                                          [](const auto& a, const auto& b) { return a.first == b.first; }),
                              m_ClassToNativeType.end());
}

// No reference is added to the cache that is returned, and the lock covers the map lookup only.
MonoScriptCache* ScriptingManager::FindScriptCache(uint64_t key)
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    auto it = m_ScriptCaches.find(key);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

// The first cache registered under a key stays. A second one with the same key is not stored, so
// the code that made it must look the key up again to get the shared one. No reference is added
// here.
void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    MonoScriptCache*& slot = m_ScriptCaches[cache->GetRegistryKey()];
    if (slot == nullptr)
        slot = cache;
}

void ScriptingManager::ReleaseScriptCacheEntry(uint64_t key)
{
    MonoScriptCache* released = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_CacheMutex);
        auto it = m_ScriptCaches.find(key);
        // A count of 1 means that only the registry still holds the cache. At 2 or more somebody
        // else uses it, so the entry stays and a later call can find it again.
        if (it == m_ScriptCaches.end() || it->second == nullptr || it->second->GetRefCount() > 1)
            return;
        released = it->second;
        // Erased before the lock is dropped, so from here no FindScriptCache call can hand out the
        // cache that is released below.
        m_ScriptCaches.erase(it);
    }
    released->ReleaseWithoutRegistry();
}

size_t ScriptingManager::GetScriptCacheCount()
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    return m_ScriptCaches.size();
}

void ScriptingManager::AddScriptID(int32_t instanceID)
{
    // The list must already be ascending for this search to work. With 3, 7, 9 stored, adding 5
    // stops at 7 and inserts before it, giving 3, 5, 7, 9; adding 7 finds it and changes nothing.
    auto it = std::lower_bound(m_Scripts.begin(), m_Scripts.end(), instanceID);
    if (it != m_Scripts.end() && *it == instanceID)
        return;
    m_Scripts.insert(it, instanceID);
}

void FillCommonScriptingClasses(ScriptingManager& manager)
{
    using scriptingmanager_detail::FindCorlibClass;
    CommonScriptingClasses& c = manager.m_CommonClasses;
    // engineImage is the one field not looked up in the core library: AwakeAfterLoad sets it just
    // before calling this. It is carried across the reset, which would otherwise wipe it.
    ScriptImage* engineImage = c.engineImage;
    c = CommonScriptingClasses();
    c.engineImage = engineImage;
    c.enumClass = FindCorlibClass("System", "Enum");
    c.ienumerator = FindCorlibClass("System.Collections", "IEnumerator");
    c.object = FindCorlibClass("System", "Object");
    c.valueType = FindCorlibClass("System", "ValueType");
    c.attribute = FindCorlibClass("System", "Attribute");
    c.intPtr = FindCorlibClass("System", "IntPtr");
    c.uInt16 = FindCorlibClass("System", "UInt16");
    c.uInt32 = FindCorlibClass("System", "UInt32");
    c.uInt64 = FindCorlibClass("System", "UInt64");
    c.int16 = FindCorlibClass("System", "Int16");
    c.int32 = FindCorlibClass("System", "Int32");
    c.int64 = FindCorlibClass("System", "Int64");
    c.boolean = FindCorlibClass("System", "Boolean");
    c.multicastDelegate = FindCorlibClass("System", "MulticastDelegate");
    c.attributeUsageAttribute = FindCorlibClass("System", "AttributeUsageAttribute");
    c.hashtable = FindCorlibClass("System.Collections", "Hashtable");
    c.arrayList = FindCorlibClass("System.Collections", "ArrayList");
    c.dateTime = FindCorlibClass("System", "DateTime");
    c.idictionary = FindCorlibClass("System.Collections", "IDictionary");
    c.ilist = FindCorlibClass("System.Collections", "IList");
    c.sByte = FindCorlibClass("System", "SByte");
    c.byte = FindCorlibClass("System", "Byte");
    c.charClass = FindCorlibClass("System", "Char");
    c.string = FindCorlibClass("System", "String");
    c.single = FindCorlibClass("System", "Single");
    // Derived from the Single class found on the line before, so it has to stay after it.
    c.floatArray = ScriptArrayClassOf(c.single);
    c.doubleClass = FindCorlibClass("System", "Double");
    c.ienumeratorMoveNext = scriptingmanager_detail::FindCorlibMethod(c.ienumerator, "System.Collections", "IEnumerator", "MoveNext");
    // A property getter is an ordinary method named "get_" plus the property name, so Current is
    // looked up this way.
    c.ienumeratorCurrent = scriptingmanager_detail::FindCorlibMethod(c.ienumerator, "System.Collections", "IEnumerator", "get_Current");
    ScriptClass* disposable = FindCorlibClass("System", "IDisposable");
    c.idisposableDispose = scriptingmanager_detail::FindCorlibMethod(disposable, "System", "IDisposable", "Dispose");
}

// ---- MonoManager -----------------------------------------------------------------------------------------

MonoManager::MonoManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : ScriptingManager(label, mode), m_AssemblyNames(kMemScriptManager)
{
    // The manager can be found from here on, before it has loaded anything. Until LoadAssemblies
    // runs it has no images, and FindScriptingClassInAssemblies then finds nothing outside the
    // core library.
    SetGameManager(kMonoManagerSlot, this);
}

MonoManager::~MonoManager()
{
    // Taken out first, so a message logged by the clear callbacks below doesn't call into script
    // code for its stack trace. The base destructor runs after this one, so the manager is still
    // in its slot during those callbacks.
    SetScriptStackTraceProvider(nullptr);
    // The script domain goes with the manager: every registered class table is cleared (each
    // is built again by the next domain's load, or by its next use).
    GetScriptingClassCallbackLists().clear.Invoke();
}

// m_Images[i] always belongs to m_AssemblyNames[i], which is why an empty name is skipped in place
// and not removed. Such an entry can hold a null image, and code walking the images has to allow
// for that.
void MonoManager::LoadAssemblies()
{
    m_Images.resize(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue; // keeps its place and its earlier image
        ScriptAssembly* assembly = ScriptDomainAssemblyOpen(ScriptDomainGet(), m_AssemblyNames[i].c_str());
        m_Images[i] = ScriptAssemblyGetImage(assembly);
    }
    // Found by name because AwakeAfterLoad builds the engine class table only after this method
    // returns. An engine assembly without the method is accepted and the call is left out.
    if (ScriptMethod* catcher = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine", "UnhandledExceptionHandler", "RegisterUECatcher"))
    {
        ScriptMethodCall call(catcher);
        call.Invoke();
    }
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Stored as object references; kept as instance IDs. Copied back after every pass, so that
    // reading and reference remapping both land in the list.
    dynamic_array<PPtr<MonoScript>> scripts(kMemTempAlloc);
    for (int32_t id : m_Scripts)
        scripts.push_back(PPtr<MonoScript>(id));
    transfer.TransferSTLStyleArray(scripts, "m_Scripts", "set");
    // Without the clear, every pass would append to what is there: a list of 4, 9 would be 4, 9,
    // 4, 9 after one write. On a writing pass the same IDs simply return to the list.
    m_Scripts.clear();
    for (const PPtr<MonoScript>& script : scripts)
        m_Scripts.push_back(script.GetInstanceID());
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

// The template body lives in this source file, so these overrides are what instantiates it for
// each kind of transfer. A new kind needs its own override here and in the class.
void MonoManager::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
void MonoManager::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void MonoManager::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void MonoManager::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void MonoManager::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void MonoManager::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }

int32_t MonoManager::FindAssemblyImageIndex(const ScriptImage* image) const
{
    for (size_t i = 0; i < m_Images.size(); ++i)
        if (m_Images[i] == image && image != nullptr)
            return int32_t(i);
    return -1;
}

// The order is fixed. Opened assemblies are needed to build the class tables, the engine table
// supplies engineImage, FillCommonScriptingClasses keeps that image and finds the basic types, and
// RebuildClassTables reads bool, int and float from them. The load notification comes last, so its
// listeners see finished tables.
void MonoManager::AwakeAfterLoad(int32_t)
{
    LoadAssemblies();
    // Every registered class table is built again; the engine's own is always among them.
    RegisterScriptingClassCallbacks(&BuildEngineScriptClassTable, &ClearEngineScriptClassTable);
    GetScriptingClassCallbackLists().build.Invoke();
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    m_CommonClasses.engineImage = table.Object ? table.Object->image : nullptr;
    FillCommonScriptingClasses(*this);
    RebuildClassTables();
    SetScriptStackTraceProvider(&ScriptStackTraceForLog);
    RegisterScriptingTransferBackends();
    GetGlobalCallbacks().didLoadScriptAssemblies.Invoke();
}

// For callers that know the manager exists: the slot's content is cast and dereferenced without a
// test. FindMonoManager is the one to use where it may be absent.
MonoManager& GetMonoManager()
{
    return *static_cast<MonoManager*>(GetGameManager(kMonoManagerSlot));
}

MonoManager* FindMonoManager()
{
    return dynamic_pptr_cast<MonoManager>(FindGameManager(kMonoManagerSlot));
}

const CommonScriptingClasses& GetCommonScriptingClasses()
{
    // Gives callers a valid reference whose members are all null while there is no manager, so
    // they test single classes and not the whole set.
    static const CommonScriptingClasses empty = {};
    MonoManager* manager = FindMonoManager();
    return manager ? manager->GetCommonClasses() : empty;
}

// ---- Lookups ------------------------------------------------------------------------------------------------

bool AssemblyNameMatches(const char* imageName, const char* wanted)
{
    if (imageName == nullptr || wanted == nullptr)
        return false;
    if (std::strcmp(imageName, wanted) == 0)
        return true;
    // The image's name without folder and extension.
    std::string bare = scriptingmanager_detail::LastPathComponent(imageName);
    // Only the last dot is cut: "Managed/My.Game.dll" becomes "My.Game" and matches that name. The
    // wanted name is compared as given and never stripped.
    const size_t dot = bare.rfind('.');
    if (dot != std::string::npos)
        bare.resize(dot);
    return bare == wanted;
}

ScriptClass* FindScriptingClassInAssemblies(const char* assembly, const char* nameSpace, const char* name)
{
    if (assembly == nullptr || name == nullptr)
        return nullptr;
    // Answered ahead of the manager lookup, so core library classes can be found before a manager
    // exists and without being in its assembly list.
    if (std::strcmp(assembly, "mscorlib.dll") == 0)
        return ScriptClassFromName(ScriptGetCorlib(), nameSpace, name);
    MonoManager* manager = FindMonoManager();
    if (manager == nullptr)
    {
        // Before the manager loads, the registered assembly of that name is the only candidate.
        return ScriptClassFromName(ScriptAssemblyGetImage(ScriptDomainAssemblyOpen(ScriptDomainGet(), assembly)), nameSpace, name);
    }
    // Several images can match one name, so a matching image that lacks the class doesn't end the
    // search. The first image in list order that has the class wins.
    for (size_t i = 0; i < manager->GetAssemblyCount(); ++i)
    {
        ScriptImage* image = manager->GetAssemblyImage(i);
        if (image != nullptr && AssemblyNameMatches(image->name.c_str(), assembly))
            if (ScriptClass* klass = ScriptClassFromName(image, nameSpace, name))
                return klass;
    }
    return nullptr;
}

ScriptClass* FindEngineScriptingClass(const char* name)
{
    for (const char* nameSpace : scriptingmanager_detail::kEngineNamespaces)
        if (ScriptClass* klass = FindScriptingClassInAssemblies(kEngineAssemblyName, nameSpace, name))
            return klass;
    return nullptr;
}

ScriptClass* ScriptingClassForNativeType(const RuntimeTypeInfo* type)
{
    MonoManager* manager = FindMonoManager();
    return manager ? manager->ClassForNativeType(type) : nullptr;
}

const RuntimeTypeInfo* NativeTypeForScriptingClass(const ScriptClass* klass)
{
    MonoManager* manager = FindMonoManager();
    return manager ? manager->NativeTypeForClass(klass) : nullptr;
}

// ---- Start and stop -----------------------------------------------------------------------------------------

namespace scriptingmanager_detail
{
// Called for a pair of original and clone of whatever type; unless both are behaviours nothing
// happens.
void PrepareClonedBehaviour(Object& original, Object& clone)
{
    MonoBehaviour* source = dynamic_pptr_cast<MonoBehaviour>(&original);
    MonoBehaviour* copy = dynamic_pptr_cast<MonoBehaviour>(&clone);
    if (source != nullptr && copy != nullptr)
        copy->CopyScriptFrom(*source);
}

// What the loader asks of the host (see ScriptLoadingHooks.h).
void SetBehaviourScriptFromLoader(Object* behaviour, int32_t scriptInstanceID, Object* script)
{
    if (MonoBehaviour* b = dynamic_pptr_cast<MonoBehaviour>(behaviour))
        b->SetScriptFromLoader(scriptInstanceID, dynamic_pptr_cast<MonoScript>(script));
}

void* ExchangeScriptContext(void* value)
{
    // Read before the slot is overwritten, so the caller gets the old value and can put it back
    // with a second call.
    void* previous = GetScriptContextSlot();
    SetScriptContextSlot(value);
    return previous;
}

int32_t AwakeBucketOfType(const RuntimeTypeInfo* type)
{
    const ExecutionOrderEntry* entry = GetExecutionOrderEntry(type);
    // A type without an entry gets the value a default-constructed entry carries, so changing that
    // default moves all such types together.
    return entry != nullptr ? entry->loadOrderClass : ExecutionOrderEntry().loadOrderClass;
}

int32_t ScriptTypeOfBehaviour(Object* behaviour)
{
    MonoBehaviour* b = dynamic_pptr_cast<MonoBehaviour>(behaviour);
    // -1 covers three cases: no object, an object that isn't a behaviour, and a behaviour that has
    // no script cache.
    return b != nullptr && b->GetScriptCache() != nullptr ? b->GetScriptCache()->GetScriptType() : -1;
}

core::string ScriptClassNameOfBehaviour(Object* behaviour)
{
    MonoBehaviour* b = dynamic_pptr_cast<MonoBehaviour>(behaviour);
    return b != nullptr ? b->GetScriptClassNameForMessage() : core::string();
}

// The loader's helper hands the array on with one reference of its own, which its caller adopts.
void* RequiredComponentsOfClass(void* scriptClass)
{
    // Detach gives up the temporary's reference without releasing it. Otherwise it would be
    // dropped at the end of this statement, before the caller could adopt it.
    return GetAttributeQueries().GetRequiredComponents(static_cast<ScriptClass*>(scriptClass)).Detach();
}

// Clones wake as one batch through the awake queue, so their behaviours come last and in their
// scripts' execution order.
void AwakeClonesThroughQueue(const int32_t* instanceIDs, size_t count, int32_t mode)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Reserve(count);
    // An ID that no longer leads to an object is skipped, so count is only an upper limit for what
    // the queue receives.
    for (size_t i = 0; i < count; ++i)
        if (Object* object = Object::IDToPointer(instanceIDs[i]))
            queue.Add(object);
    queue.AwakeFromLoad(mode, false);
}

// A driven rect transform asks the script side to reapply its driven values: the script
// RectTransform's static "SendReapplyDrivenProperties" runs with the rect's wrapper, which hands
// it to the listeners (the UI's layout rebuilder among them). Nothing runs without a script host.
void SendReapplyDrivenPropertiesToScripts(RectTransform& rect)
{
    if (FindMonoManager() == nullptr || !HasEngineScriptClassTable())
        return;
    ScriptMethod* method = GetEngineScriptClassTable().RectTransform_SendReapplyDrivenProperties;
    // A missing method leaves the wrapper null as well, so the one test below covers both failures
    // and no wrapper is created for a call that can't be made.
    ScriptObject* wrapper = method != nullptr ? GetOrCreateScriptingWrapper(&rect) : nullptr;
    if (wrapper == nullptr)
        return;
    ScriptMethodCall call(method);
    call.AddObject(wrapper);
    call.SetLogException(true);
    call.Invoke();
}
} // namespace scriptingmanager_detail

void InstallScriptLoadingHooks()
{
    ScriptLoadingHooks hooks;
    hooks.setBehaviourScript = &scriptingmanager_detail::SetBehaviourScriptFromLoader;
    hooks.exchangeThreadContext = &scriptingmanager_detail::ExchangeScriptContext;
    hooks.getAwakeBucket = &scriptingmanager_detail::AwakeBucketOfType;
    hooks.getExecutionOrder = &GetScriptExecutionOrder;
    hooks.getBehaviourScriptType = &scriptingmanager_detail::ScriptTypeOfBehaviour;
    hooks.getRequiredComponents = &scriptingmanager_detail::RequiredComponentsOfClass;
    hooks.getScriptClassName = &scriptingmanager_detail::ScriptClassNameOfBehaviour;
    // The loader's own rule (types derived from MonoBehaviour) is the host's: no hook needed.
    SetScriptLoadingHooks(hooks);
    SetCloneAwakeFunction(&scriptingmanager_detail::AwakeClonesThroughQueue);
}

bool StartScriptRuntime(const char* configDirectory, const char* dataDirectory, int argc, const char* const* argv)
{
    RegisterAllInternalCalls();
    ScriptSetUnhandledExceptionPolicy(0);
    ScriptSetCommandLine(argc, argv);
    ScriptSetDirectories(configDirectory, dataDirectory);
    InstallScriptingObjectInterface();
    InstallScriptBehaviourRules();
    SetClonePrepareFunction(&scriptingmanager_detail::PrepareClonedBehaviour);
    InstallScriptLoadingHooks();
    // The current hooks are read, one field is changed and the whole set is written back, so hooks
    // installed by others survive. StopScriptRuntime clears its field the same way.
    RectTransformHooks rectHooks = GetRectTransformHooks();
    rectHooks.sendReapplyDrivenProperties = &scriptingmanager_detail::SendReapplyDrivenPropertiesToScripts;
    SetRectTransformHooks(rectHooks);
    return ScriptRuntimeStart("Krenal Root Domain") != nullptr;
}

// The hooks go first, so the loader, the clone code and the log no longer reach script code by the
// time the runtime shuts down.
void StopScriptRuntime()
{
    SetScriptLoadingHooks(ScriptLoadingHooks());
    SetCloneAwakeFunction(nullptr);
    RectTransformHooks rectHooks = GetRectTransformHooks();
    rectHooks.sendReapplyDrivenProperties = nullptr;
    SetRectTransformHooks(rectHooks);
    SetScriptStackTraceProvider(nullptr);
    // The domain's classes go with it: the by-name method cache lets their handles go here, so a
    // domain started afterwards looks them up anew.
    ClearScriptMethodCache();
    ScriptRuntimeShutdown();
}

void ScriptStackTraceForLog(const core::string&, core::string& stackTrace, core::string& consoleStackTrace, int32_t,
                            core::string& file, int32_t* line, uint32_t mode, int32_t)
{
    // On this and the other early returns the output strings keep what the caller put in them.
    if ((mode & kLogModeNoStackTrace) || !IsThreadAttachedToScriptRuntime())
        return;
    // The engine class table's row, found once with the table; by name only without one.
    ScriptMethod* extract = HasEngineScriptClassTable() ? GetEngineScriptClassTable().StackTraceUtility_ExtractStackTrace : nullptr;
    if (extract == nullptr)
        extract = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine", "StackTraceUtility", "ExtractStackTrace");
    if (extract == nullptr)
        return;
    ScriptMethodCall call(extract);
    // This runs while a message is being logged. Logging an exception from here could ask for
    // another stack trace and come back into this function, so a failure is caught in the
    // reference below and only printed to the console.
    call.SetLogException(false);
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> result = call.Invoke(&exception);
    if (exception)
    {
        PrintToConsole("Failed to extract krenal stacktrace from Log message\n");
        return;
    }
    core::string raw = ScriptingStringToCore(static_cast<ScriptString*>(result.Get()));
    if (!raw.empty() && (mode & 0x4000) == 0)
        raw = FormatString("%s\n[%s line %d]", raw.c_str(), file.c_str(), line ? *line : 0);
    // The console text keeps the trace as extracted. stackTrace starts with the same text and is
    // then handed to the post-processing step.
    consoleStackTrace = raw;
    stackTrace = raw;
    PostprocessScriptStackTrace(raw, stackTrace);
}

void RunScriptFrameHook(bool usesOnMouseEvents)
{
    if (!usesOnMouseEvents || !HasEngineScriptClassTable())
        return;
    ScriptMethod* send = GetEngineScriptClassTable().SendMouseEvents_DoSendMouseEvents;
    if (send == nullptr)
        return;
    ScriptMethodCall call(send);
    call.AddInt(1);
    call.SetLogException(true);
    call.Invoke();
}

// ---- Attribute queries ----------------------------------------------------------------------------------------

namespace scriptingmanager_detail
{
// Shared path of the three attribute queries. The helper takes the script-side type object, not
// the native class handle, hence the conversion. A missing helper or a null class gives an empty
// reference, which the execution order query turns into 0.
ScriptRef<ScriptObject> CallAttributeHelper(ScriptMethod* method, ScriptClass* klass)
{
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ScriptMethodCall call(method);
    call.AddObject(ScriptClassGetTypeObject(klass));
    return call.Invoke();
}
} // namespace scriptingmanager_detail

ScriptClass* GetParentTypeDisallowingMultipleInclusion(ScriptClass* klass)
{
    ScriptRef<ScriptObject> type = scriptingmanager_detail::CallAttributeHelper(
        GetEngineScriptClassTable().AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass);
    return ScriptTypeObjectGetClass(type.Get());
}

ScriptRef<ScriptArray> GetRequiredComponents(ScriptClass* klass)
{
    ScriptRef<ScriptObject> array =
        scriptingmanager_detail::CallAttributeHelper(GetEngineScriptClassTable().AttributeHelperEngine_GetRequiredComponents, klass);
    return ScriptRef<ScriptArray>(static_cast<ScriptArray*>(array.Get()));
}

int32_t GetDefaultExecutionOrderFor(ScriptClass* klass)
{
    ScriptRef<ScriptObject> order =
        scriptingmanager_detail::CallAttributeHelper(GetEngineScriptClassTable().AttributeHelperEngine_GetDefaultExecutionOrderFor, klass);
    // An int returned from a script call arrives boxed in an object, so the value has to be read
    // out of the box. No result counts as order 0.
    return order ? *static_cast<int32_t*>(ScriptObjectUnbox(order.Get())) : 0;
}

namespace scriptingmanager_attributes
{
ManagedAttributeManager* s_AttributeManager = nullptr;
}

void CreateManagedAttributeManager()
{
    // A second call keeps the existing manager, so pointers already handed out stay valid and
    // nothing is allocated twice.
    if (scriptingmanager_attributes::s_AttributeManager == nullptr)
        scriptingmanager_attributes::s_AttributeManager = ORVEX_NEW(ManagedAttributeManager, kMemManagedAttributeManager)();
}

void DestroyManagedAttributeManager()
{
    ORVEX_DELETE(scriptingmanager_attributes::s_AttributeManager, kMemManagedAttributeManager);
    // The null sends GetAttributeQueries back to its process-wide object and lets
    // CreateManagedAttributeManager build a new manager later.
    scriptingmanager_attributes::s_AttributeManager = nullptr;
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return scriptingmanager_attributes::s_AttributeManager;
}

// The reference may be to the player's manager, which DestroyManagedAttributeManager frees, so
// callers should ask again for each use and not store it.
const ManagedAttributeManager& GetAttributeQueries()
{
    static const ManagedAttributeManager s_WithoutPlayer;
    const ManagedAttributeManager* manager = scriptingmanager_attributes::s_AttributeManager;
    return manager != nullptr ? *manager : s_WithoutPlayer;
}
