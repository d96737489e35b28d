/*
 * Takes a bundle apart from the outside in: it leaves the registry first, its objects and ID
 * mappings go file by file, and its streams close before the archive behind them is unmounted and
 * released. A null archive pointer marks a bundle as unloaded, so a repeated call stops after the
 * registry step. Without unloadAllObjects, loaded objects stay alive but lose their link to the
 * file.
 */
#include "Runtime/AssetBundles/AssetBundleUnload.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/BundleCache.h"
#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include <set>
#include <vector>

namespace assetbundleunload_detail
{
// Destroys the objects loaded from one file: run-time components of its game objects first,
// then every object, all under one hold of the object-map lock.
void DestroyLoadedObjects(const char* path)
{
    std::set<int32_t> ids;
    GetPersistentManager().GetLoadedInstanceIDsOfFile(path, ids);
    AutoLockObjectMap lock;
    for (int32_t id : ids)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
        if (gameObject == nullptr)
            continue;
        // Counting down keeps the remaining indices valid while components are removed.
        for (size_t i = gameObject->GetComponentCount(); i-- > 0;)
        {
            Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component == nullptr || component->IsPersistent())
                continue;
            // Detached before deletion, so the game object is not left pointing at a freed
            // component.
            gameObject->RemoveComponentAtIndex(i);
            Object::DeleteRegisteredNoLock(component);
        }
    }
    // Each ID is looked up again because an earlier deletion may already have removed the object;
    // a null result is skipped.
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointer(id))
            Object::DeleteRegisteredNoLock(object);
}
} // namespace assetbundleunload_detail

using namespace assetbundleunload_detail;

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllObjects)
{
    if (bundle == nullptr)
        return;
    const int32_t bundleID = bundle->GetInstanceID();
    GetAssetBundleManager().UnregisterAssetBundle(dynamic_pptr_cast<AssetBundle>(Object::IDToPointer(bundleID)));
    ArchiveStorageReader* archive = bundle->m_ArchiveStorage;
    if (archive == nullptr)
    {
        ErrorString("Resource file has already been unloaded.");
        return;
    }
    const core::string folder = bundle->m_ArchivePath;
    const bool inCache = bundle->m_ArchiveInCache;
    IBundleCache* cache = bundle->m_ArchiveCache;

    // The nodes belong to the archive, so the paths are worked out while it is still held.
    const std::vector<StorageNode>& nodes = archive->GetNodes();
    const std::vector<core::string> paths = GetBundleSerializedFilePaths(nodes);

    // From here the bundle object may be destroyed with the objects of its own file: only
    // the copies above are used.
    bundle->m_ArchiveStorage = nullptr;
    bundle = nullptr;
    PersistentManager& pm = GetPersistentManager();
    for (const core::string& path : paths)
    {
        if (unloadAllObjects)
            DestroyLoadedObjects(path.c_str());
        pm.ForgetFileMappings(path.c_str());
    }
    // Destroying by ID also copes with a bundle that went with its own file's objects.
    Object::DestroyByInstanceID(bundleID);
    for (const core::string& path : paths)
        pm.UnloadStream(path.c_str(), true);
    GetAssetBundleFileSystem().UnmountBundle(archive);
    archive->Release();

    // An empty path means there is no folder to give back.
    if (folder.empty())
        return;
    if (inCache)
    {
        if (cache != nullptr)
            cache->ReleaseCacheFolder(folder);
        return;
    }
    DeletePathRecursive(folder);
    GetFileSystem().ReleaseMemoryFileSystem();
}
