#include "Runtime/Mono/ScriptSerializer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntimeForwards.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/PlayerLoop/LabelledStlAllocator.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/JsonScriptTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <utility>
#include <vector>

// Contents:
//   1. registry and builder set
//   2. command cache
//   3. executor and accessors
//   4. entry points and the instance-ID lookup
//   5. the JSON conversion's host

namespace scriptserializer_detail
{
// --- 1. Registry ---------------------------------------------------------------------------------
typedef dynamic_array<ScriptingTransferBackend*> BackendArray;
// Ordered by address, so every fill calls the builders in the same order.
typedef std::set<ExtraCommandListBuilder, std::less<ExtraCommandListBuilder>, LabelledStlAllocator<ExtraCommandListBuilder, kMemSerialization>>
    BuilderSet;

// Both made on first use and released by the engine's static clean-up; a use after it makes
// them anew, empty.
BackendArray* s_Backends = nullptr;
BuilderSet* s_Builders = nullptr;

template<class T, class... Args>
T* NewSerializationGlobal(Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), 16, kMemSerialization, 0, __FILE__, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}

BackendArray& Backends()
{
    if (s_Backends == nullptr)
        s_Backends = NewSerializationGlobal<BackendArray>(kMemDynamicArray);
    return *s_Backends;
}

BuilderSet& Builders()
{
    if (s_Builders == nullptr)
        s_Builders = NewSerializationGlobal<BuilderSet>();
    return *s_Builders;
}

void ReleaseRegistryAndBuilders(void*)
{
    ORVEX_DELETE(s_Backends, kMemSerialization);
    ORVEX_DELETE(s_Builders, kMemSerialization);
    s_Backends = nullptr;
    s_Builders = nullptr;
}

const StaticInitCleanupRegistration s_RegistryCleanup(nullptr, &ReleaseRegistryAndBuilders, 0);

ScriptSerializerCounters s_Counters;
void (*s_PublishHook)() = nullptr;

// The six back ends the host owns; they stay registered for the rest of the run and are
// refilled (not reallocated) when the script classes are rebuilt.
ScriptingTransferBackend* s_HostBackends[6] = {};

void BuildList(const ScriptingTransferBackend* backend, TransferCommandListKey key, ScriptClass* klass, TransferCommandList& list)
{
    s_Counters.listsBuilt.fetch_add(1, std::memory_order_relaxed);
    if (backend == nullptr || klass == nullptr)
        return;
    CommandBuildContext context{ klass, klass, &GetEngineScriptClassTable(), 0, key, backend };
    BuildTransferCommandsForClass(context, list, false, nullptr);
}

std::atomic<ScriptClassCommandCache*>& CachePointer(MonoScriptCache& cache)
{
    static_assert(sizeof(std::atomic<ScriptClassCommandCache*>) == sizeof(void*), "the cache pointer is published in place");
    return *reinterpret_cast<std::atomic<ScriptClassCommandCache*>*>(&cache.commandCache);
}
} // namespace scriptserializer_detail

using namespace scriptserializer_detail;

void SetScriptingTransferBackend(TransferBackendKey key, ScriptingTransferBackend* backend)
{
    dynamic_array<ScriptingTransferBackend*>& backends = Backends();
    if (key >= backends.size())
        backends.resize(size_t(key) + 1, nullptr);
    backends[key] = backend;
}

ScriptingTransferBackend* GetScriptingTransferBackend(TransferBackendKey key)
{
    const dynamic_array<ScriptingTransferBackend*>& backends = Backends();
    return key < backends.size() ? backends[key] : nullptr;
}

void RegisterScriptingTransferBackends()
{
    typedef void (*Init)(ScriptingTransferBackend&);
    static const struct
    {
        TransferBackendKey key;
        Init init;
    } kBackends[] = {
        { kStreamedReadTransferKey, &InitStreamedReadBackend },   { kStreamedReadSwappedTransferKey, &InitStreamedReadSwappedBackend },
        { kStreamedWriteTransferKey, &InitStreamedWriteBackend }, { kTypeTreeTransferKey, &InitTypeTreeBackend },
        { kReferenceRemapTransferKey, &InitReferenceRemapBackend }, { kSafeReadTransferKey, &InitSafeReadBackend },
    };
    static_assert(sizeof(kBackends) / sizeof(kBackends[0]) == sizeof(s_HostBackends) / sizeof(s_HostBackends[0]));
    for (size_t i = 0; i < sizeof(kBackends) / sizeof(kBackends[0]); ++i)
    {
        if (s_HostBackends[i] == nullptr)
        {
            void* memory = AllocateMemory(sizeof(ScriptingTransferBackend), 16, kMemSerialization, 0, __FILE__, __LINE__);
            s_HostBackends[i] = new (memory) ScriptingTransferBackend();
        }
        kBackends[i].init(*s_HostBackends[i]);
        SetScriptingTransferBackend(kBackends[i].key, s_HostBackends[i]);
    }
    InstallScriptJsonTransferHost();
    SetCloneTransferFunction(&CopyClonedObjectState);
}

void RegisterExtraCommandListBuilder(ExtraCommandListBuilder builder)
{
    if (builder != nullptr)
        Builders().insert(builder);
}

void UnregisterExtraCommandListBuilder(ExtraCommandListBuilder builder)
{
    if (s_Builders != nullptr)
        s_Builders->erase(builder);
}

ScriptSerializerCounters& GetScriptSerializerCounters()
{
    return s_Counters;
}

void SetCommandCachePublishHook(void (*hook)())
{
    s_PublishHook = hook;
}

// --- 2. Command cache ----------------------------------------------------------------------------

const ScriptClassCommandCache::Slot* ScriptClassCommandCache::Find(TransferCommandListKey key) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (slots[i].key == key)
            return &slots[i];
    return nullptr;
}

ScriptClassCommandCache::Slot* ScriptClassCommandCache::AddSlot(TransferCommandListKey key)
{
    if (count >= kSlotCount)
        return nullptr;
    Slot& slot = slots[count++];
    slot.key = key;
    return &slot;
}

void BuildCachedCommandList(const ScriptingTransferBackend* backend, TransferCommandListKey key, ScriptClass* klass,
                            ScriptClassCommandCache& cache, uint8_t& reported)
{
    TransferCommandList list;
    list.depthWarningReported = reported;
    BuildList(backend, key, klass, list);
    if (ScriptClassCommandCache::Slot* slot = cache.AddSlot(key))
    {
        slot->commands.reserve(list.commands.size());
        for (const TransferCommand& command : list.commands)
            slot->commands.push_back(command);
    }
    reported = uint8_t(reported | list.depthWarningReported);
}

ScriptClassCommandCache* CreateScriptClassCommandCache(ScriptClass* klass, uint8_t& reported)
{
    void* memory = AllocateMemory(sizeof(ScriptClassCommandCache), 16, kMemMono, 0, __FILE__, __LINE__);
    ScriptClassCommandCache* cache = new (memory) ScriptClassCommandCache();
    s_Counters.cachesCreated.fetch_add(1, std::memory_order_relaxed);
    static const TransferCommandListKey kCachedKeys[] = { kStreamedReadTransferKey, kStreamedWriteTransferKey, kTypeTreeTransferKey,
                                                          kReferenceRemapReferencesOnlyKey, kSafeReadTransferKey };
    for (TransferCommandListKey key : kCachedKeys)
        BuildCachedCommandList(GetScriptingTransferBackend(GetTransferBackendKey(key)), key, klass, *cache, reported);
    for (ExtraCommandListBuilder builder : Builders())
        builder(klass, *cache, reported);
    return cache;
}

void DestroyScriptClassCommandCache(ScriptClassCommandCache* cache)
{
    if (cache == nullptr)
        return;
    for (int i = ScriptClassCommandCache::kSlotCount - 1; i >= 0; --i)
    {
        ScriptClassCommandCache::Slot& slot = cache->slots[i];
        delete slot.jsonCommands;
        slot.jsonCommands = nullptr;
        slot.commands.clear_dealloc();
    }
    cache->~ScriptClassCommandCache();
    FreeMemory(cache, kMemMono);
}

const dynamic_array<TransferCommand>* GetCachedTransferCommands(MonoScriptCache* scriptCache, TransferCommandListKey key,
                                                                uint8_t& reported)
{
    if (scriptCache == nullptr)
        return nullptr;
    std::atomic<ScriptClassCommandCache*>& pointer = CachePointer(*scriptCache);
    ScriptClassCommandCache* cache = pointer.load(std::memory_order_acquire);
    while (cache == nullptr)
    {
        ScriptClassCommandCache* made = CreateScriptClassCommandCache(scriptCache->GetClass(), reported);
        if (s_PublishHook != nullptr)
            s_PublishHook();
        ScriptClassCommandCache* expected = nullptr;
        if (pointer.compare_exchange_strong(expected, made, std::memory_order_acq_rel, std::memory_order_acquire))
            cache = made;
        else
        {
            // Another thread published first: its cache is the one every thread shares.
            DestroyScriptClassCommandCache(made);
            s_Counters.cachesDiscarded.fetch_add(1, std::memory_order_relaxed);
            cache = expected;
        }
    }
    const ScriptClassCommandCache::Slot* slot = cache->Find(key);
    return slot != nullptr ? &slot->commands : nullptr;
}

// --- 3. Executor and accessors -------------------------------------------------------------------

// Every field of every object goes through this loop: it starts on a cache line of its own so
// its speed does not move with where the code around it happens to end.
[[gnu::aligned(64)]] void RunCommandRange(const TransferCommand* begin, const TransferCommand* end,
                                          const TransferCommandContext& outer, const ScriptObjectView& view)
{
    const int32_t total = int32_t(end - begin);
    TransferCommandCursor cursor{ begin, begin, end, total, total };
    TransferCommandContext context{ view, &cursor, outer.transfer, outer.transferFlags, nullptr };
    while (cursor.next != cursor.end)
    {
        const TransferCommand* command = cursor.next++;
        cursor.remaining = int32_t(cursor.end - cursor.next);
        command->execute(&command->payload, context);
    }
}

void ExecuteTransferCommands(const TransferCommand* begin, const TransferCommand* end, void* transfer, uint32_t transferFlags,
                             const ScriptObjectView& root)
{
    TransferCommandContext outer{ root, nullptr, transfer, transferFlags, nullptr };
    RunCommandRange(begin, end, outer, root);
}

void TakeSubCommands(TransferCommandContext& context, int32_t count, const TransferCommand*& begin, const TransferCommand*& end)
{
    TransferCommandCursor& cursor = *context.cursor;
    const int32_t available = int32_t(cursor.end - cursor.next);
    const int32_t taken = count < 0 ? 0 : std::min(count, available);
    begin = cursor.next;
    end = cursor.next + taken;
    cursor.next = end;
    cursor.remaining = int32_t(cursor.end - cursor.next);
}

void ExecuteSubCommands(TransferCommandContext& context, int32_t count, const ScriptObjectView& view)
{
    const TransferCommand* begin;
    const TransferCommand* end;
    TakeSubCommands(context, count, begin, end);
    RunCommandRange(begin, end, context, view);
}

ScriptRef<ScriptObject> NewConstructedScriptingObject(ScriptClass* klass)
{
    ScriptRef<ScriptObject> object = NewScriptingObject(klass);
    if (object)
        RunDefaultConstructor(object.Get());
    return object;
}

ScriptRef<ScriptArray> NewScriptingArray(ScriptClass* elementClass, size_t length)
{
    return ScriptArrayNew(elementClass, length);
}

void ResizeScriptArrayRef(ScriptArrayRef& ref, ScriptClass* elementClass, int32_t count)
{
    if (count < 0)
        count = 0;
    if (ref.array && ref.length == count && ScriptArrayLength(ref.array.Get()) >= size_t(count))
        return;
    ref.array = NewScriptingArray(elementClass, size_t(count));
    ref.length = ref.array ? count : -1;
}

ScriptObjectView GetOrCreateNestedClassObject(ScriptField* field, const ScriptObjectView& owner, bool storeNew, ScriptRef<ScriptObject>* keep)
{
    if (owner.base == nullptr || field == nullptr)
        return ScriptObjectView{ 1, nullptr, nullptr, -1 };
    ScriptClass* klass = field->type.klass;
    ScriptRef<ScriptObject>& slot = *reinterpret_cast<ScriptRef<ScriptObject>*>(GetFieldAddress(owner, field->offset));
    if (!slot)
    {
        ScriptRef<ScriptObject> made = NewConstructedScriptingObject(klass);
        if (storeNew)
            slot = made;
        else if (keep != nullptr)
            *keep = made;
        return ScriptObjectView{ 1, made.Get(), klass, -1 };
    }
    return ScriptObjectView{ 1, slot.Get(), klass, -1 };
}

namespace scriptserializer_detail
{
// Every list is the core library's List`1 or an instantiation of it, and instantiations share
// the definition's fields: its items field is found once and kept (the core library lives as
// long as the process).
ScriptField* ListItemsField()
{
    static ScriptField* const s_Items = GetListItemsField(ScriptGetCorlibClasses().list);
    return s_Items;
}
} // namespace scriptserializer_detail

void ScriptArrayFieldAccessor::Init(ScriptField* field, const ScriptObjectView& owner)
{
    ScriptClass* fieldClass = field->type.klass;
    elementClass = GetArrayOrListElementClass(fieldClass);
    if (field->type.code == kScriptTypeSzArray || !IsCorlibGenericList(fieldClass))
    {
        kind = kArray;
        itemsField = field;
        itemsOwner = owner;
        listField = nullptr;
        return;
    }
    kind = kList;
    itemsField = scriptserializer_detail::ListItemsField();
    itemsOwner = GetOrCreateNestedClassObject(field, owner, false, &list);
    listField = field;
    listOwner = owner;
}

ScriptArrayRef ScriptArrayFieldAccessor::GetArray() const
{
    ScriptArrayRef ref;
    if (itemsOwner.base == nullptr || itemsField == nullptr)
        return ref;
    ScriptArray* items = *reinterpret_cast<ScriptArray**>(GetFieldAddress(itemsOwner, itemsField->offset));
    if (items == nullptr)
        return ref;
    ref.array = ScriptRef<ScriptArray>(items);
    if (kind == kList)
    {
        const int32_t size = static_cast<ScriptList*>(itemsOwner.base)->m_Size;
        ref.length = std::max(0, std::min(size, int32_t(ScriptArrayLength(items))));
    }
    else
        ref.length = int32_t(ScriptArrayLength(items));
    return ref;
}

void ScriptArrayFieldAccessor::SetArray(const ScriptArrayRef& ref)
{
    if (itemsOwner.base == nullptr || itemsField == nullptr)
        return;
    ScriptRef<ScriptObject>& items = *reinterpret_cast<ScriptRef<ScriptObject>*>(GetFieldAddress(itemsOwner, itemsField->offset));
    items = ScriptRef<ScriptObject>(ref.array.Get());
    if (kind != kList)
        return;
    ScriptList* owner = static_cast<ScriptList*>(itemsOwner.base);
    owner->m_Size = ref.length < 0 ? 0 : ref.length;
    ++owner->m_Version;
    if (listOwner.base != nullptr && listField != nullptr)
    {
        ScriptRef<ScriptObject>& slot = *reinterpret_cast<ScriptRef<ScriptObject>*>(GetFieldAddress(listOwner, listField->offset));
        slot = ScriptRef<ScriptObject>(owner);
    }
}

// --- 4. Entry points -----------------------------------------------------------------------------

void TransferScriptingObjectWithKey(TransferCommandListKey key, void* transfer, uint32_t transferFlags, ScriptObject* object,
                                    ScriptClass* klass, MonoScriptCache* scriptCache)
{
    if (object == nullptr || klass == nullptr)
        return;
    uint8_t reported = 0;
    const ScriptObjectView root = MakeObjectView(object, klass);
    if (const dynamic_array<TransferCommand>* cached = GetCachedTransferCommands(scriptCache, key, reported))
    {
        ExecuteTransferCommands(cached->begin(), cached->end(), transfer, transferFlags, root);
        return;
    }
    TransferCommandList list;
    BuildList(GetScriptingTransferBackend(GetTransferBackendKey(key)), key, klass, list);
    ExecuteTransferCommands(list.commands.begin(), list.commands.end(), transfer, transferFlags, root);
}

void TransferScriptingObject(transfer::StreamedWrite& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache)
{
    TransferScriptingObjectWithKey(kStreamedWriteTransferKey, &transfer, transfer.GetFlags(), object, klass, scriptCache);
}

void TransferScriptingObject(transfer::StreamedRead& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache)
{
    TransferScriptingObjectWithKey(kStreamedReadTransferKey, &transfer, transfer.GetFlags(), object, klass, scriptCache);
}

void TransferScriptingObject(transfer::StreamedReadSwapped& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache)
{
    TransferScriptingObjectWithKey(kStreamedReadSwappedTransferKey, &transfer, transfer.GetFlags(), object, klass, scriptCache);
}

void TransferScriptingObject(transfer::TypeTree& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache)
{
    TransferScriptingObjectWithKey(kTypeTreeTransferKey, &transfer, transfer.GetFlags(), object, klass, scriptCache);
}

void TransferScriptingObject(transfer::SafeRead& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache)
{
    TransferScriptingObjectWithKey(kSafeReadTransferKey, &transfer, transfer.GetFlags(), object, klass, scriptCache);
}

void TransferScriptingObject(transfer::RemapPPtr& transfer, ScriptObject* object, ScriptClass* klass, MonoScriptCache* scriptCache)
{
    TransferScriptingObjectWithKey(kReferenceRemapReferencesOnlyKey, &transfer, transfer.GetFlags(), object, klass, scriptCache);
}

ScriptRef<ScriptObject> InstanceIDToScriptingObject(int32_t instanceID, ScriptClass* klass, uint32_t transferFlags)
{
    (void)klass;
    if (instanceID == 0)
        return ScriptRef<ScriptObject>();
    PersistentManagerInterface* persistent = GetPersistentManagerInterface();
    if ((transferFlags & kSerializedFileReadMode) == 0)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr && persistent != nullptr)
            object = persistent->FindOrLoadObject(instanceID);
        return object != nullptr ? ScriptRef<ScriptObject>(GetOrCreateScriptingWrapper(object)) : ScriptRef<ScriptObject>();
    }
    // A read on a loading thread: the wrapper is made under the lock, and an object that is
    // still being loaded is asked of the persistent manager.
    {
        AutoLockObjectMap lock;
        if (Object* object = Object::IDToPointer(instanceID))
            return ScriptRef<ScriptObject>(GetOrCreateScriptingWrapper(object));
    }
    Object* object = nullptr;
    if (persistent != nullptr)
    {
        object = persistent->FindObjectBeingLoaded(instanceID);
        if (object == nullptr)
            object = persistent->FindObjectThreaded(instanceID);
    }
    return object != nullptr ? ScriptRef<ScriptObject>(GetOrCreateScriptingWrapper(object)) : ScriptRef<ScriptObject>();
}
