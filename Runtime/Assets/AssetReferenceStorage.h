// AssetReferenceStorage: a counted set of instance IDs that the unused-asset collection
// treats as roots (animation playables raise an object's count while they hold it). Its
// roots callback joins didUnloadUnusedAssets while the storage exists. Any thread: its counts
// change under one lock.
#pragma once

#include "Runtime/Core/DenseHashMap.h"

#include <cstdint>

class GenericSlowGarbageCollector;

class AssetReferenceStorage
{
public:
    AssetReferenceStorage();
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    void Retain(int32_t instanceID);
    // Lowers the count; at zero the ID is no longer a root. ID 0 and unknown IDs are ignored.
    void Release(int32_t instanceID);
    int32_t GetCount(int32_t instanceID) const;
    void MarkRoots(GenericSlowGarbageCollector& collector) const;

private:
    static void MarkRootsCallback(const void* self, GenericSlowGarbageCollector& collector);
    DenseHashMap<int32_t, int32_t> m_Counts;
};

// The process-wide storage, made on first use and destroyed by the static clean-up pass.
AssetReferenceStorage& GetAssetReferenceStorage();
// A holder's count on the object it keeps (a playable's clip), in the process-wide storage.
// A release after the storage is gone does nothing: nothing collects any more.
void RetainAssetReference(int32_t instanceID);
void ReleaseAssetReference(int32_t instanceID);
