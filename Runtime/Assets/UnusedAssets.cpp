/*
 * Frees loaded objects that nothing reachable refers to, by marking and then deleting. A
 * collection takes a record of each live object, picks the roots, maps the remaining instance IDs
 * to record indices, and follows references until the mark stack is empty; what is still unmarked
 * is deleted. Hooks, callbacks and per-type mark functions all feed the same stack through
 * MarkInstanceID. Record indices are kept in the map, the root list and the stack, so records must
 * not move once the roots are chosen. Hooks and mark functions are shared by all collections and
 * have to be installed before one starts.
 */
#include "Runtime/Assets/UnusedAssets.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

namespace unusedassets_detail
{
UnusedAssetScriptHooks s_Hooks;

struct RegisteredMarkFunction
{
    const RuntimeTypeInfo* type;
    GenericSlowGarbageCollector::MarkFunction function;
};

// A function-local static, so a registration made during static initialisation of another source
// file finds the list already constructed.
std::vector<RegisteredMarkFunction>& MarkFunctions()
{
    static std::vector<RegisteredMarkFunction> functions;
    return functions;
}

// Marked but never scanned: they hold no references worth following.
const char* const kLeafTypes[] = {
    "MonoScript", "NetworkManager", "ResourceManager", "PreloadData", "Texture", "Texture2D", "LowerResBlitTexture",
    "Texture3D", "Texture2DArray", "CubemapArray", "Cubemap", "SparseTexture", "WebCamTexture", "RenderTexture",
    "CustomRenderTexture", "AssetBundle", "Mesh", "TagManager",
};

const RuntimeTypeInfo* TypeOfRecord(const CollectedObjectRecord& record)
{
    return GetTypeRegistry().GetRuntimeTypeByIndex(record.TypeIndex());
}

// Compares the exact class name, so a derived class does not match its base. That is why the leaf
// list names both Texture and Texture2D.
bool IsNamed(const RuntimeTypeInfo* type, const char* name)
{
    return type != nullptr && type->className != nullptr && std::strcmp(type->className, name) == 0;
}

bool IsLeafType(const RuntimeTypeInfo* type)
{
    for (const char* name : kLeafTypes)
        if (IsNamed(type, name))
            return true;
    return false;
}

// The registrants that mark extra roots may destroy objects as well (the text module empties its
// mesh cache): a record of an object that is gone is marked and emptied, so that marking never
// reads it and the deletion never names it. Live objects are looked up by address, since a
// destroyed object's own fields can no longer be read.
void ForgetDestroyedRecords(GenericSlowGarbageCollector& collector, const InstanceIDMap& map)
{
    dynamic_array<const Object*> live(kMemTempAlloc);
    live.reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second != nullptr)
            live.push_back(it->second);
    // Sorting allows a binary search for each record instead of a pass over all live objects.
    std::sort(live.begin(), live.end());
    for (CollectedObjectRecord& record : collector.records)
        if (record.object != nullptr && !std::binary_search(live.begin(), live.end(), record.object))
        {
            record.object = nullptr;
            // The mark matters as much as the null: the deletion step reads the object of every
            // unmarked record.
            record.bits |= CollectedObjectRecord::kMarkBit;
        }
}

// Goes through single precision, so about seven significant digits survive. For example 1,500,000
// ns becomes 0.0015 s and then 1.5 ms.
double ElapsedMilliseconds(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    const float seconds = static_cast<float>(static_cast<double>(nanoseconds) * 1e-9);
    return static_cast<double>(seconds * 1000.0f);
}
} // namespace unusedassets_detail

GenericSlowGarbageCollector::GenericSlowGarbageCollector()
    : records(kMemTempAlloc), markStack(kMemTempAlloc), leafTypes(kMemTempAlloc), markFunctions(kMemTempAlloc)
{
    // These two values are reserved by the table for empty and erased slots, so they must be set
    // before the first insert and can't serve as instance IDs.
    objectMapping.set_empty_key(-1);
    objectMapping.set_deleted_key(-2);
    const RuntimeTypeArray& types = GetTypeRegistry().GetRuntimeTypeArray();
    // Both tables are sized to the types known now. A type index beyond them counts as not leaf
    // and without a mark function, and so takes the general walk.
    leafTypes.resize(types.count, 0);
    markFunctions.resize(types.count, nullptr);
    for (uint32_t i = 0; i < types.count; ++i)
    {
        leafTypes[i] = unusedassets_detail::IsLeafType(types.types[i]) ? 1 : 0;
        for (const unusedassets_detail::RegisteredMarkFunction& registered : unusedassets_detail::MarkFunctions())
            if (registered.type == types.types[i])
                markFunctions[i] = registered.function;
    }
}

// The collector copies this list when it is constructed, so a registration made during a
// collection only counts from the next one. GameObject and Transform are handled before the
// lookup, so a function registered for either is not called.
void RegisterUnusedAssetMarkFunction(const RuntimeTypeInfo* type, GenericSlowGarbageCollector::MarkFunction function)
{
    std::vector<unusedassets_detail::RegisteredMarkFunction>& functions = unusedassets_detail::MarkFunctions();
    for (unusedassets_detail::RegisteredMarkFunction& registered : functions)
        if (registered.type == type)
        {
            registered.function = function;
            return;
        }
    functions.push_back(unusedassets_detail::RegisteredMarkFunction{ type, function });
}

// The remapping transfer calls this for the references it visits. Handing back the same ID means
// the walk asks for no reference to be changed.
int32_t GenericSlowGarbageCollector::GenerateInstanceID(int32_t instanceID, uint32_t /*metaFlags*/)
{
    MarkInstanceID(instanceID, *this);
    return instanceID;
}

// Replaces the whole set: an entry left null in the argument switches that hook off.
void SetUnusedAssetScriptHooks(const UnusedAssetScriptHooks& hooks)
{
    unusedassets_detail::s_Hooks = hooks;
}

const UnusedAssetScriptHooks& GetUnusedAssetScriptHooks()
{
    return unusedassets_detail::s_Hooks;
}

void MarkInstanceID(int32_t instanceID, GenericSlowGarbageCollector& collector)
{
    if (instanceID == 0)
        return;
    const auto found = collector.objectMapping.find(instanceID);
    // An ID without an entry belongs to an object that is not loaded, was dropped from the records
    // or was already a root; none of these needs marking, and nothing is loaded to find out.
    if (found == collector.objectMapping.end())
        return;
    // Stops cycles: a parent and child that refer to each other are each scanned once.
    if (collector.records[static_cast<size_t>(found->second)].IsMarked())
        return;
    MarkObjectEntry(found->second, collector);
}

// Does not test for an earlier mark, so a caller that skips that test may queue the record twice.
// The index must be a valid one.
void MarkObjectEntry(int32_t recordIndex, GenericSlowGarbageCollector& collector)
{
    CollectedObjectRecord& record = collector.records[static_cast<size_t>(recordIndex)];
    record.bits |= CollectedObjectRecord::kMarkBit;
    if (!collector.IsLeafTypeIndex(record.TypeIndex()))
        collector.markStack.push_back(recordIndex);
}

void MarkObjectReferences(GenericSlowGarbageCollector& collector, int32_t recordIndex)
{
    using namespace unusedassets_detail;
    // Taken by value, so no reference into the array is held while hooks and mark functions work
    // on the collector.
    const CollectedObjectRecord record = collector.records[static_cast<size_t>(recordIndex)];
    Object* object = record.object;
    if (object == nullptr)
        return; // destroyed during the collection
    const RuntimeTypeInfo* type = TypeOfRecord(record);
    // Scene game objects have no record, so this is a persistent one. With the owner, parent and
    // child steps below, marking one part of a stored hierarchy keeps all of it.
    if (type == GameObject::GetTypeStatic())
    {
        GameObject& gameObject = *static_cast<GameObject*>(object);
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            MarkInstanceID(gameObject.GetComponentPtrAtIndex(i)->GetInstanceID(), collector);
        return;
    }
    // Only persistent components need this, since the game object of a scene component is not a
    // candidate for deletion.
    if (record.IsPersistent() && type != nullptr && type->IsDerivedFrom(Component::GetTypeStatic()))
        if (GameObject* owner = static_cast<Component*>(object)->GetGameObjectPtr())
            MarkInstanceID(owner->GetInstanceID(), collector);
    if (type == Transform::GetTypeStatic())
    {
        Transform& transform = *static_cast<Transform*>(object);
        for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
            MarkInstanceID(transform.GetChild(i).GetInstanceID(), collector);
        if (Transform* parent = transform.GetParent())
            MarkInstanceID(parent->GetInstanceID(), collector);
        return;
    }
    // A script behaviour's managed objects are walked by the script host, and its serialized
    // references below as well: native halves of script values (a style's textures) hold engine
    // references that no managed reference leads to.
    if (IsNamed(type, "MonoBehaviour") && s_Hooks.scanBehaviour != nullptr)
        s_Hooks.scanBehaviour(*object, collector);
    // A registered function replaces the serialized walk entirely, so a reference it misses may
    // cost a live object its mark.
    if (GenericSlowGarbageCollector::MarkFunction mark = collector.MarkFunctionOf(record.TypeIndex()))
    {
        mark(*object, collector);
        return;
    }
    // Everything else: every reference the object serializes.
    transfer::RemapPPtr remap(kSkipOwnerReference, false);
    // Makes the collector the receiver of each visited reference, which leads back to
    // MarkInstanceID.
    remap.SetGenerateIDFunctor(&collector);
    object->TransferRemapPPtr(remap);
}

void CollectUnusedAssets(bool memoryHooks)
{
    using namespace unusedassets_detail;
    using Clock = std::chrono::steady_clock;
    (void)memoryHooks; // the memory manager's collection hooks do nothing on this platform
    GenericSlowGarbageCollector collector;
    dynamic_array<CollectedObjectRecord>& records = collector.records;

    // 1. Every live object.
    const Clock::time_point start = Clock::now();
    InstanceIDMap& map = GetInstanceIDMap();
    // Kept for both the loading check and the final report. It is the size of the map, so null
    // entries count too.
    const size_t liveBefore = map.size();
    records.reserve(liveBefore);
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        Object* object = it->second;
        if (object == nullptr)
            continue;
        CollectedObjectRecord record;
        record.object = object;
        // The mask leaves the top three bits clear for the flags: type index 5 on a persistent
        // object gives 0x40000005.
        record.bits = object->GetRuntimeTypeIndex() & CollectedObjectRecord::kTypeIndexMask;
        if (object->IsPersistent())
            record.bits |= CollectedObjectRecord::kPersistentBit;
        if (object->TestHideFlag(kDontUnloadUnusedAsset))
            record.bits |= CollectedObjectRecord::kDoNotUnloadBit;
        record.unused = 0;
        records.push_back(record);
    }

    // 2. Drop what is never a candidate; mark the roots among the rest.
    dynamic_array<int32_t> roots(kMemTempAlloc);
    for (size_t i = 0; i < records.size();)
    {
        CollectedObjectRecord& record = records[i];
        const RuntimeTypeInfo* type = TypeOfRecord(record);
        const bool persistent = record.IsPersistent();
        if (IsNamed(type, "AssetBundle") ||
            (!persistent && (type == GameObject::GetTypeStatic() || type == Transform::GetTypeStatic())))
        {
            // Dropping B from A, B, C, D leaves A, D, C, and D is looked at next. Root indices
            // already stored are lower than i, so this move does not disturb them.
            records[i] = records.back(); // the last record is examined in its place
            records.pop_back();
            continue;
        }
        bool root = record.IsDoNotUnload();
        // A scene component is a root, except a MonoBehaviour without a game object, which has to
        // be referenced to survive. Other non-persistent objects, such as a material made at run
        // time, also need a reference or the do-not-unload flag.
        if (!persistent && type != nullptr && type->IsDerivedFrom(Component::GetTypeStatic()))
            root = root || !IsNamed(type, "MonoBehaviour") || static_cast<Component*>(record.object)->GetGameObjectPtr() != nullptr;
        if (root)
        {
            record.bits |= CollectedObjectRecord::kMarkBit;
            // Roots are listed directly, without the leaf test of MarkObjectEntry, so a leaf type
            // that is a root does get scanned.
            roots.push_back(static_cast<int32_t>(i));
        }
        ++i;
    }

    const Clock::time_point found = Clock::now();

    // 3. Only unmarked records are looked up by ID: references to roots need no work. Sized
    // once for twice the records, so filling it never rebuilds the table.
    collector.objectMapping.reserve(2 * records.size());
    for (size_t i = 0; i < records.size(); ++i)
        if (!records[i].IsMarked())
            collector.objectMapping.insert(records[i].object->GetInstanceID(), static_cast<int32_t>(i));
    const Clock::time_point mapped = Clock::now();

    // 4. Marking.
    for (int32_t slot = 0; slot < kGlobalManagerCount; ++slot)
        if (Object* manager = FindGameManager(slot))
        {
            const auto found = collector.objectMapping.find(manager->GetInstanceID());
            // The mark test keeps an object reached twice, here or in the held IDs below, from
            // being listed as a root twice.
            if (found != collector.objectMapping.end() && !records[static_cast<size_t>(found->second)].IsMarked())
            {
                records[static_cast<size_t>(found->second)].bits |= CollectedObjectRecord::kMarkBit;
                roots.push_back(found->second);
            }
        }
    if (s_Hooks.collectAssetBundleRoots != nullptr)
    {
        dynamic_array<int32_t> held(kMemTempAlloc);
        s_Hooks.collectAssetBundleRoots(held);
        for (int32_t id : held)
        {
            const auto found = collector.objectMapping.find(id);
            if (found != collector.objectMapping.end() && !records[static_cast<size_t>(found->second)].IsMarked())
            {
                records[static_cast<size_t>(found->second)].bits |= CollectedObjectRecord::kMarkBit;
                roots.push_back(found->second);
            }
        }
    }
    if (s_Hooks.beginHeapScan != nullptr)
        s_Hooks.beginHeapScan(collector);
    std::atomic<int32_t> rootCount(static_cast<int32_t>(roots.size()));
    // Callbacks add their roots by marking through the collector, which fills the mark stack and
    // not the root list, so the count taken above stays right.
    GetGlobalCallbacks().didUnloadUnusedAssets.Invoke(collector);
    if (s_Hooks.waitForHeapScan != nullptr)
        s_Hooks.waitForHeapScan();
    // Has to follow the callbacks and the wait, which may destroy objects, and precede the loop,
    // which reads them.
    ForgetDestroyedRecords(collector, map);
    auto drain = [&collector]() {
        while (!collector.markStack.empty())
        {
            const int32_t index = collector.markStack.back();
            // Popped before the scan, because the scan pushes new entries on top.
            collector.markStack.pop_back();
            MarkObjectReferences(collector, index);
        }
    };
    // Walks from the last root to the first: three roots give 2, 1, 0, and the next value, -1,
    // ends the loop. With no roots the first value is already -1.
    for (int32_t next = --rootCount; next >= 0; next = --rootCount)
    {
        MarkObjectReferences(collector, roots[static_cast<size_t>(next)]);
        drain();
    }
    // Needed when there are no roots: the loop body never runs then, but callbacks or the heap
    // scan may have left entries on the stack.
    drain();
    if (s_Hooks.endHeapScan != nullptr)
        s_Hooks.endHeapScan();
    const Clock::time_point marked = Clock::now();

    // 5. Loading during the collection is a caller's error; it is reported, not undone.
    if (map.size() != liveBefore)
        LogMessage("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.", 0, "",
                   __LINE__, kLogModeError);

    // 6. Delete the unmarked, script behaviours' unload step first.
    dynamic_array<int32_t> doomed(kMemTempAlloc);
    dynamic_array<int32_t> behaviours(kMemTempAlloc);
    for (const CollectedObjectRecord& record : records)
        if (!record.IsMarked())
        {
            // IDs are gathered before anything is deleted, so the records are not read again once
            // their objects start to go.
            doomed.push_back(record.object->GetInstanceID());
            if (IsNamed(TypeOfRecord(record), "MonoBehaviour"))
                behaviours.push_back(record.object->GetInstanceID());
        }
    // Each behaviour is looked up again by ID, since the unload step of an earlier one may have
    // destroyed it.
    if (s_Hooks.unloadBehaviour != nullptr)
        for (int32_t id : behaviours)
            if (Object* behaviour = Object::IDToPointer(id))
                s_Hooks.unloadBehaviour(*behaviour);
    BatchDeleteObjectsByInstanceID(doomed.data(), static_cast<int32_t>(doomed.size()));
    const Clock::time_point deleted = Clock::now();

    // 7. The report goes to the console, not the log.
    const size_t liveAfter = map.size();
    // The count is the change in map size, not the length of the doomed list, so it includes
    // objects destroyed by callbacks: 120 before and 90 after prints 30. Converting to int first
    // lets growth show as a negative number instead of wrapping.
    PrintToConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                   static_cast<int>(liveBefore) - static_cast<int>(liveAfter), static_cast<int>(liveAfter));
    // The four parts share their end points and add up to the total, apart from rounding. Choosing
    // roots counts as finding, and the callbacks and heap scan count as marking.
    PrintToConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                   ElapsedMilliseconds(start, deleted), ElapsedMilliseconds(start, found), ElapsedMilliseconds(found, mapped),
                   ElapsedMilliseconds(mapped, marked), ElapsedMilliseconds(marked, deleted));
}
