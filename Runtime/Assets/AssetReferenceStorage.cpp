#include "Runtime/Assets/AssetReferenceStorage.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Threads/Mutex.h"

namespace assetreferencestorage_detail
{
// Made on first use; the static clean-up destroys it (which leaves the roots callback list).
StaticLazyGlobal<AssetReferenceStorage> s_Storage(kMemResource, 16, "AssetReferenceStorage", "AssetReferenceStorage",
                                                  kStaticLazyGlobalOnFirstAccess);

// Holders raise and lower counts on job threads too (a controller's state machine connects its
// clips while the animators prepare on the workers), so every count change, read and the first
// use's creation take this lock.
Mutex& StorageMutex()
{
    static Mutex mutex;
    return mutex;
}
} // namespace assetreferencestorage_detail

AssetReferenceStorage::AssetReferenceStorage()
{
    m_Counts.set_empty_key(-1);
    m_Counts.set_deleted_key(-2);
    GetGlobalCallbacks().didUnloadUnusedAssets.Register(nullptr, &MarkRootsCallback, this);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    GetGlobalCallbacks().didUnloadUnusedAssets.Unregister(&MarkRootsCallback, this);
}

void AssetReferenceStorage::Retain(int32_t instanceID)
{
    Mutex::AutoLock lock(assetreferencestorage_detail::StorageMutex());
    if (instanceID == 0 || instanceID == -1 || instanceID == -2)
        return;
    ++m_Counts[instanceID];
}

void AssetReferenceStorage::Release(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    Mutex::AutoLock lock(assetreferencestorage_detail::StorageMutex());
    const auto found = m_Counts.find(instanceID);
    if (found == m_Counts.end())
        return;
    if (--found->second <= 0)
        m_Counts.erase(instanceID);
}

int32_t AssetReferenceStorage::GetCount(int32_t instanceID) const
{
    Mutex::AutoLock lock(assetreferencestorage_detail::StorageMutex());
    const auto found = m_Counts.find(instanceID);
    return found == m_Counts.end() ? 0 : found->second;
}

void AssetReferenceStorage::MarkRoots(GenericSlowGarbageCollector& collector) const
{
    Mutex::AutoLock lock(assetreferencestorage_detail::StorageMutex());
    for (auto it = m_Counts.begin(); it != m_Counts.end(); ++it)
        if (it->second > 0)
            MarkInstanceID(it->first, collector);
}

void AssetReferenceStorage::MarkRootsCallback(const void* self, GenericSlowGarbageCollector& collector)
{
    static_cast<const AssetReferenceStorage*>(self)->MarkRoots(collector);
}

AssetReferenceStorage& GetAssetReferenceStorage()
{
    // The first use may come from two job threads at once: the creation happens under the lock
    // (a recursive take by the storage's own calls is not made: they lock after this returns).
    Mutex::AutoLock lock(assetreferencestorage_detail::StorageMutex());
    return assetreferencestorage_detail::s_Storage.Get();
}

void RetainAssetReference(int32_t instanceID)
{
    if (instanceID != 0)
        GetAssetReferenceStorage().Retain(instanceID);
}

void ReleaseAssetReference(int32_t instanceID)
{
    if (instanceID != 0 && assetreferencestorage_detail::s_Storage.IsCreated())
        GetAssetReferenceStorage().Release(instanceID);
}
