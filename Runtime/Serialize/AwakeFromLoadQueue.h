// AwakeFromLoadQueue: objects that come into memory together (a loaded file, a scene, a
// clone) are awakened together, sorted into 16 buckets by type and awakened bucket after
// bucket: managers, game objects, transforms, assets, components, script behaviours last.
// Lives beside the persistent manager, which integrates every load through it. Filled under
// the loader's integration lock or on the main thread; awakened on the main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstdint>

class Object;
struct RuntimeTypeInfo;

class AwakeFromLoadQueue
{
public:
    enum { kBucketCount = 16, kNoBucket = 16 };

    struct Item
    {
        Object* object;
        int32_t instanceID;
        const RuntimeTypeInfo* type;
    };

    explicit AwakeFromLoadQueue(MemLabelIdentifier label);
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    // Reserves room in buckets 1 to 15.
    void Reserve(size_t count);
    void Add(Object* object);
    void Clear();
    bool IsEmpty() const;
    size_t Size() const;

    // Enters every object in the instance-ID map (with its runtime type bits) under the
    // object-map lock: objects produced on a loading thread become visible here.
    void RegisterObjectInstanceIDs();
    // Awakens loaded objects (mode 3), each bucket sorted by ascending instance ID; objects
    // destroyed meanwhile are skipped.
    void PersistentManagerAwakeFromLoad();
    // Awakens freshly cloned objects; bucket 15 in script execution order (ties: larger
    // instance ID first), every other bucket in the order added.
    void AwakeFromLoad(int32_t mode, bool checkConsistency);

    const dynamic_array<Item>& GetBucket(int bucket) const { return m_Buckets[bucket]; }
    // Every instance ID, bucket 0 first, in bucket order (as awakening would visit them
    // after sorting by instance ID).
    void ExportInstanceIDsInAwakeOrder(dynamic_array<int32_t>& out);

    // The bucket the type goes in (the first matching rule).
    static int DetermineBucket(const RuntimeTypeInfo* type);

private:
    void SortBucketByInstanceID(int bucket);
    dynamic_array<Item> m_Buckets[kBucketCount];
};
