// AssetBundleManager: the one registry of loaded asset bundles, by bundle name and by scene
// (path and name), and the preload closure that scene loading asks for: the objects a list
// of objects needs loaded first, followed through the bundles' preload ranges and their
// dependencies, ordered scripts first, then by file and local identifier.
// Registration and removal on the main thread; lookups from any thread under m_Lock, a
// reader-writer lock that favours writers.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/ReadWriteLock.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct StorageNode;
class AssetBundle;

// A pending asset request as the registry sees it: whether it is done and the two lists of
// instance IDs it holds.
class IAssetBundlePendingRequest
{
public:
    virtual ~IAssetBundlePendingRequest() = default;
    virtual bool IsDone() const = 0;
    virtual void GetHeldInstanceIDs(dynamic_array<int32_t>& first, dynamic_array<int32_t>& second) const = 0;
};

// Hash of the string-keyed maps: xxHash32 with the registry's seed.
struct AssetBundleKeyHash
{
    static constexpr uint32_t kSeed = 0x8F37154B;
    size_t operator()(const std::string& key) const;
};

class AssetBundleManager
{
public:
    AssetBundleManager() = default;
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    void RegisterAssetBundle(AssetBundle* bundle);
    void UnregisterAssetBundle(AssetBundle* bundle);

    // The caller holds the read lock.
    AssetBundle* FindSceneBundle(const char* nameOrPath, core::string& registeredPath);
    bool GetSceneFilePath(const char* nameOrPath, core::string& registeredPath, core::string& filePath);

    void CollectPreloadObjects(AssetBundle* bundle, const std::vector<core::string>& bundleNames, dynamic_array<int32_t>& instanceIDs,
                               bool scriptsOnly, bool callerHoldsReadLock);
    void CollectDependencyClosure(AssetBundle* bundle, const std::vector<core::string>& bundleNames, dynamic_array<int32_t>& instanceIDs,
                                  bool callerHoldsReadLock);
    void SortPreloadObjects(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly);
    AssetBundle* FindBundleContainingAsset(int32_t instanceID, AssetBundle* bundle, const std::vector<core::string>& bundleNames,
                                           dynamic_array<int32_t>& out, bool callerHoldsReadLock);

    void AddPendingRequest(IAssetBundlePendingRequest* request);
    void RemovePendingRequest(IAssetBundlePendingRequest* request);
    void CollectPendingRequestObjects(dynamic_array<int32_t>& out);

    // The bundle registered under exactly that name, or null (takes the read lock).
    AssetBundle* FindBundleByName(const char* name);
    ReadWriteLock& GetLock() { return m_Lock; }

private:
    typedef std::vector<std::pair<std::string, AssetBundle*>> NameTable;
    NameTable::iterator LowerBoundName(const std::string& name);
    AssetBundle* FindByNameLocked(const std::string& name);

    NameTable m_BundlesByName;
    std::unordered_set<IAssetBundlePendingRequest*> m_PendingRequests;
    std::unordered_map<std::string, AssetBundle*, AssetBundleKeyHash> m_BundlesByScenePath;
    std::unordered_map<std::string, AssetBundle*, AssetBundleKeyHash> m_BundlesBySceneName;
    ReadWriteLock m_Lock;
};

// The process-wide registry, "AssetBundleManager" of the area "AssetBundle" in the static
// initialisation table.
AssetBundleManager& GetAssetBundleManager();

// "CAB…"/"CustomAssetBundle…" nodes give "<node>/", "BuildPlayer…" nodes "<name without
// extension>/", anything else the empty prefix.
core::string GetBundleArchivePrefix(const char* firstNodePath);
// "archive:/" followed by the prefix.
core::string GetBundleArchiveRoot(const char* firstNodePath);
// The mounted path of every node flagged as a serialized file, in directory order, under the
// root the first node gives: the files a load opens and an unload closes.
std::vector<core::string> GetBundleSerializedFilePaths(const std::vector<StorageNode>& nodes);

// Points scene loading at the registry: bundle scene paths and the bundle preload closure.
void InstallAssetBundleSceneLoadingHooks();
// Instance IDs the registry's finished pending requests hold (for the unused-asset scan).
void CollectAssetBundleHeldObjects(dynamic_array<int32_t>& ids);
