/*
 * Sorts loaded objects into buckets by type and wakes them bucket by bucket, lowest number first,
 * so game objects (1) and transforms (2) are awake before general components (12) and scripts
 * (15). Add fills the buckets, and two passes can then wake them: one goes by instance id in each
 * bucket, the other keeps the order of adding except for scripts, which follow their execution
 * order. Both look each object up by its id right before the call, because an earlier awake may
 * have destroyed it. Neither pass empties the queue; that is left to Clear.
 */
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"

#include <algorithm>

namespace awakequeue_detail
{
// Type records named by the bucket rules; a class this build does not register stays null
// and its rule never matches.
struct BucketTypes
{
    const RuntimeTypeInfo* transform = nullptr;
    const RuntimeTypeInfo* monoBehaviour = nullptr;
    const RuntimeTypeInfo* gameObject = nullptr;
    const RuntimeTypeInfo* terrainData = nullptr;
    const RuntimeTypeInfo* animator = nullptr;
    const RuntimeTypeInfo* rigidbody = nullptr;
    const RuntimeTypeInfo* rigidbody2D = nullptr;
    const RuntimeTypeInfo* compositeCollider2D = nullptr;
    const RuntimeTypeInfo* collider2D = nullptr;
    const RuntimeTypeInfo* canvas = nullptr;
    const RuntimeTypeInfo* sortingGroup = nullptr;
    const RuntimeTypeInfo* component = nullptr;
    const RuntimeTypeInfo* gameManager = nullptr;
    const RuntimeTypeInfo* material = nullptr;
    const RuntimeTypeInfo* shader = nullptr;
    const RuntimeTypeInfo* texture = nullptr;
};

// The names are looked up once, on the first call, so a class registered after that keeps its null
// record.
const BucketTypes& GetBucketTypes()
{
    // The registry is complete once the object model is set up, before anything loads.
    static const BucketTypes types = [] {
        TypeRegistry& registry = GetTypeRegistry();
        BucketTypes t;
        t.transform = registry.FindTypeByName("Transform");
        t.monoBehaviour = registry.FindTypeByName("MonoBehaviour");
        t.gameObject = registry.FindTypeByName("GameObject");
        t.terrainData = registry.FindTypeByName("TerrainData");
        t.animator = registry.FindTypeByName("Animator");
        t.rigidbody = registry.FindTypeByName("Rigidbody");
        t.rigidbody2D = registry.FindTypeByName("Rigidbody2D");
        t.compositeCollider2D = registry.FindTypeByName("CompositeCollider2D");
        t.collider2D = registry.FindTypeByName("Collider2D");
        t.canvas = registry.FindTypeByName("Canvas");
        t.sortingGroup = registry.FindTypeByName("SortingGroup");
        t.component = registry.FindTypeByName("Component");
        t.gameManager = registry.FindTypeByName("GameManager");
        t.material = registry.FindTypeByName("Material");
        t.shader = registry.FindTypeByName("Shader");
        t.texture = registry.FindTypeByName("Texture");
        return t;
    }();
    return types;
}

bool Exactly(const RuntimeTypeInfo* type, const RuntimeTypeInfo* rule) { return rule != nullptr && type == rule; }
// Unlike Exactly, this also takes subclasses. The null test comes first, so IsDerivedFrom is not
// asked about a class that is not registered.
bool Derived(const RuntimeTypeInfo* type, const RuntimeTypeInfo* rule) { return rule != nullptr && type->IsDerivedFrom(rule); }

Object* LiveObject(int32_t instanceID)
{
    // The lock covers the lookup only and is released on return, so the awake calls run without
    // it.
    AutoLockObjectMap lock;
    return Object::IDToPointer(instanceID);
}
} // namespace awakequeue_detail

using namespace awakequeue_detail;

AwakeFromLoadQueue::AwakeFromLoadQueue(MemLabelIdentifier label)
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.set_memory_label(label);
}

// The first matching rule wins, so narrow rules must stand before wide ones: a class derived from
// Collider2D gets 11 here, but would get 12 if the Component rule were tested first. The returned
// number sets the awake order; the order of the tests does not.
int AwakeFromLoadQueue::DetermineBucket(const RuntimeTypeInfo* type)
{
    if (type == nullptr)
        return 7;
    if (auto getBucket = GetScriptLoadingHooks().getAwakeBucket)
    {
        // The hook has the first say. A result outside 0 to kNoBucket - 1, such as -1, leaves the
        // choice to the rules below.
        const int32_t bucket = getBucket(type);
        if (bucket >= 0 && bucket < kNoBucket)
            return bucket;
    }
    const BucketTypes& t = GetBucketTypes();
    if (Derived(type, t.transform))
        return 2;
    if (Exactly(type, t.monoBehaviour))
        return 15;
    if (Exactly(type, t.gameObject))
        return 1;
    if (Exactly(type, t.terrainData))
        return 6;
    if (Exactly(type, t.animator))
        return 13;
    if (Exactly(type, t.rigidbody) || Exactly(type, t.rigidbody2D))
        return 9;
    if (Exactly(type, t.compositeCollider2D))
        return 10;
    if (Derived(type, t.collider2D))
        return 11;
    if (Exactly(type, t.canvas))
        return 8;
    if (Exactly(type, t.sortingGroup))
        return 14;
    if (Derived(type, t.component))
        return 12;
    if (Derived(type, t.gameManager))
        return 0;
    if (Exactly(type, t.material))
        return 5;
    if (Exactly(type, t.shader))
        return 4;
    if (Derived(type, t.texture))
        return 3;
    // Types without a rule wake after textures, shaders, materials and terrain data (3 to 6) and
    // before canvases and the other components (8 and up).
    return 7;
}

void AwakeFromLoadQueue::Reserve(size_t count)
{
    // How the objects will spread over the types is not known here, so each bucket from 1 up gets
    // room for all of them. Bucket 0 is left out and grows as needed.
    for (int i = 1; i < kBucketCount; ++i)
        m_Buckets[i].reserve(count);
}

void AwakeFromLoadQueue::Add(Object* object)
{
    if (object == nullptr)
        return;
    const RuntimeTypeInfo* type = object->GetRuntimeType();
    m_Buckets[DetermineBucket(type)].push_back(Item{ object, object->GetInstanceID(), type });
}

void AwakeFromLoadQueue::Clear()
{
    for (dynamic_array<Item>& bucket : m_Buckets)
        bucket.clear();
}

bool AwakeFromLoadQueue::IsEmpty() const { return Size() == 0; }

size_t AwakeFromLoadQueue::Size() const
{
    size_t count = 0;
    for (const dynamic_array<Item>& bucket : m_Buckets)
        count += bucket.size();
    return count;
}

void AwakeFromLoadQueue::RegisterObjectInstanceIDs()
{
    // This works on the stored pointers, so it must run while the queued objects still exist. The
    // awake passes find objects by id and skip those that the lookup does not return.
    AutoLockObjectMap lock;
    for (dynamic_array<Item>& bucket : m_Buckets)
        for (Item& item : bucket)
            Object::RegisterInstanceIDWithType(item.object);
}

void AwakeFromLoadQueue::SortBucketByInstanceID(int bucket)
{
    // Ids compare as signed numbers, lowest first: -20 comes before -4, and -4 before 6.
    std::sort(m_Buckets[bucket].begin(), m_Buckets[bucket].end(),
              [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
}

void AwakeFromLoadQueue::PersistentManagerAwakeFromLoad()
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        // Sorting makes the awake order within a bucket independent of the order in which the
        // objects were added.
        SortBucketByInstanceID(bucket);
        // Game objects activate their components while they wake: nothing may be destroyed
        // under them until the whole bucket is awake.
        RestoreDisallowDestroyFlags guard(bucket == 1 ? 4u : IsImmediateDestroyForbidden());
        // Index loop: an awake call may add to later buckets of a queue it reaches.
        for (size_t i = 0; i < m_Buckets[bucket].size(); ++i)
        {
            Object* object = LiveObject(m_Buckets[bucket][i].instanceID);
            if (object == nullptr)
                continue;
            ScopedScriptContextClear context;
            object->AwakeAfterLoad(kDidLoadThreaded);
        }
    }
}

void AwakeFromLoadQueue::AwakeFromLoad(int32_t mode, bool checkConsistency)
{
    auto visit = [](const Item& item, auto&& call) {
        // The item refers into a bucket that may move its storage if the call adds objects, so its
        // id is read here and the item is not used after the call.
        Object* object = LiveObject(item.instanceID);
        if (object == nullptr)
            return;
        ScopedScriptContextClear context;
        call(object);
    };
    // Game objects and transforms are all checked before anything wakes. The other buckets are
    // checked one at a time, just before they wake, when the buckets below them are already awake.
    if (checkConsistency)
        for (int bucket = 1; bucket <= 2; ++bucket)
            for (size_t i = 0; i < m_Buckets[bucket].size(); ++i)
                visit(m_Buckets[bucket][i], [](Object* o) { o->CheckConsistency(); });

    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        if (bucket == 15)
        {
            auto order = GetScriptLoadingHooks().getExecutionOrder;
            dynamic_array<Item>& behaviours = m_Buckets[15];
            dynamic_array<int32_t> orders(behaviours.size(), kMemTempAlloc);
            // The awake calls of the earlier buckets may have destroyed some of these: the
            // order is asked of live objects only (the dead ones are skipped below anyway).
            for (size_t i = 0; i < behaviours.size(); ++i)
            {
                Object* live = order != nullptr ? LiveObject(behaviours[i].instanceID) : nullptr;
                // Without the hook every order is 0, and the instance id alone decides.
                orders[i] = live != nullptr ? order(live) : 0;
            }
            // Indices are sorted instead of the items, so that orders[i] keeps belonging to
            // behaviours[i] during the sort.
            dynamic_array<size_t> index(behaviours.size(), kMemTempAlloc);
            for (size_t i = 0; i < index.size(); ++i)
                index[i] = i;
            std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
                if (orders[a] != orders[b])
                    return orders[a] < orders[b];
                // Equal orders go by descending id, the reverse of SortBucketByInstanceID. Ids 10,
                // 30 and 20 with orders 0, 0 and -5 wake as 20, 30, 10.
                return behaviours[a].instanceID > behaviours[b].instanceID;
            });
            // The sorted items go through a temporary array, since writing straight into the
            // bucket would overwrite items that are still to be read.
            dynamic_array<Item> sorted(kMemTempAlloc);
            sorted.reserve(behaviours.size());
            for (size_t i : index)
                sorted.push_back(behaviours[i]);
            for (size_t i = 0; i < sorted.size(); ++i)
                behaviours[i] = sorted[i];
        }
        if (checkConsistency && bucket != 1 && bucket != 2)
            for (size_t i = 0; i < m_Buckets[bucket].size(); ++i)
                visit(m_Buckets[bucket][i], [](Object* o) { o->CheckConsistency(); });
        for (size_t i = 0; i < m_Buckets[bucket].size(); ++i)
            visit(m_Buckets[bucket][i], [mode](Object* o) { o->AwakeAfterLoad(mode); });
    }
}

// Appends to out without clearing it and sorts the buckets in place. The result is the order of
// PersistentManagerAwakeFromLoad; the execution order of scripts is not applied. Ids are not
// looked up, so those of destroyed objects are listed too.
void AwakeFromLoadQueue::ExportInstanceIDsInAwakeOrder(dynamic_array<int32_t>& out)
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        SortBucketByInstanceID(bucket);
        for (const Item& item : m_Buckets[bucket])
            out.push_back(item.instanceID);
    }
}
