/*
 * Keeps raw pointers to registered bundles in three tables and answers two questions from them:
 * which archive file holds a scene, and which objects have to be loaded along with a given list.
 * Registration fills the tables under the write lock, and lookups read them under the read lock. A
 * preload query first grows its ID list into a closure by walking preload ranges from bundle to
 * bundle, then sorts that closure into load order. Scene loading reaches both answers through two
 * hook functions that have to be installed first. Pending requests sit in a separate set under the
 * same lock and report the objects they hold once they are done.
 */
#include "Runtime/AssetBundles/AssetBundleManager.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

namespace assetbundlemanager_detail
{
// Stored class of the script objects that go first in a preload list.
constexpr int32_t kMonoScriptClassID = 115;

StaticLazyGlobal<AssetBundleManager> s_Manager(kMemManager, 16, "AssetBundleManager", "AssetBundle", kStaticLazyGlobalDeferred);

// Copies by stored size, not up to the first NUL, so the result has the same length as the source.
std::string ToStd(const core::string& s) { return std::string(s.c_str(), s.size()); }

// Folds only A to Z, independent of locale; other bytes, including those of multi-byte characters,
// must match exactly in the comparisons built on this.
char LowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerASCII(a[i]) != LowerASCII(b[i]))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The size test has to come first: with a text shorter than the suffix, the unsigned subtraction
// would wrap and substr would throw.
bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The last component without its extension.
std::string SceneNameOf(std::string_view path)
{
    // Kept in a named local because the view on the next line points into its buffer. For
    // "Assets/Levels/Boss.orvex" the result is "Boss".
    const core::string last = GetLastPathComponent(path);
    return ToStd(StripPathExtension(std::string_view(last.c_str(), last.size())));
}

std::vector<core::string> DependenciesOf(const AssetBundle& bundle)
{
    return std::vector<core::string>(bundle.m_Dependencies.begin(), bundle.m_Dependencies.end());
}

bool GetBundleSceneFilePathHook(const char* name, core::string& scenePath, core::string& levelPath)
{
    return GetAssetBundleManager().GetSceneFilePath(name, scenePath, levelPath);
}

void CollectBundlePreloadObjectsHook(const std::vector<core::string>& bundleNames, dynamic_array<int32_t>& instanceIDs)
{
    // No preferred bundle is given, so objects are looked up in the named bundles in list order.
    // The last argument says no lock is held here, which makes each lookup take the read lock
    // itself.
    GetAssetBundleManager().CollectPreloadObjects(nullptr, bundleNames, instanceIDs, false, false);
}
} // namespace assetbundlemanager_detail

using namespace assetbundlemanager_detail;

size_t AssetBundleKeyHash::operator()(const std::string& key) const { return XXH32(key.data(), key.size(), kSeed); }

AssetBundleManager& GetAssetBundleManager() { return s_Manager.Get(); }

// Matching is case-sensitive and a null path counts as empty. A "CAB" node keeps its whole path,
// extension included, while a "BuildPlayer" node is cut to its bare name:
// "BuildPlayer-Boss.sharedAssets" gives "BuildPlayer-Boss/".
core::string GetBundleArchivePrefix(const char* firstNodePath)
{
    const std::string_view path(firstNodePath != nullptr ? firstNodePath : "");
    if (path.starts_with("CustomAssetBundle") || path.starts_with("CAB"))
    {
        core::string prefix(path.data(), path.size());
        prefix += '/';
        return prefix;
    }
    if (path.starts_with("BuildPlayer"))
    {
        const std::string name = SceneNameOf(path);
        core::string prefix(name.data(), name.size());
        prefix += '/';
        return prefix;
    }
    return core::string();
}

core::string GetBundleArchiveRoot(const char* firstNodePath)
{
    core::string root("archive:/");
    root += GetBundleArchivePrefix(firstNodePath);
    return root;
}

std::vector<core::string> GetBundleSerializedFilePaths(const std::vector<StorageNode>& nodes)
{
    // The first node decides the root for all nodes, even when it is not itself a serialized file.
    // An empty list yields an empty result, since the loop below does not run.
    const core::string root = GetBundleArchiveRoot(nodes.empty() ? "" : nodes[0].m_Path.c_str());
    std::vector<core::string> paths;
    for (const StorageNode& node : nodes)
        if (node.IsSerializedFile())
            paths.push_back(JoinPath(root.view(), node.m_Path.view()));
    return paths;
}

// Binary search that relies on m_BundlesByName being sorted by strcmp order. The result is the
// first entry not less than the name, so it doubles as the insertion point; callers must compare
// the name themselves before treating it as a match, and must hold m_Lock.
AssetBundleManager::NameTable::iterator AssetBundleManager::LowerBoundName(const std::string& name)
{
    return std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name,
                            [](const std::pair<std::string, AssetBundle*>& entry, const std::string& key) {
                                return std::strcmp(entry.first.c_str(), key.c_str()) < 0;
                            });
}

AssetBundle* AssetBundleManager::FindByNameLocked(const std::string& name)
{
    const auto it = LowerBoundName(name);
    return it != m_BundlesByName.end() && std::strcmp(it->first.c_str(), name.c_str()) == 0 ? it->second : nullptr;
}

AssetBundle* AssetBundleManager::FindBundleByName(const char* name)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return FindByNameLocked(name != nullptr ? name : "");
}

// Streamed scene bundles are entered only in the scene tables, so a lookup by bundle name does not
// find them. The registry stores the pointer without taking ownership; the bundle has to be
// unregistered before it is destroyed.
void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<core::string> scenes;
    bundle->GetScenePaths(scenes);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->m_IsStreamedSceneAssetBundle)
    {
        const std::string name = ToStd(bundle->m_AssetBundleName);
        // Inserting at the lower bound keeps the table sorted, which every later binary search
        // depends on. The iterator is reassigned because insertion can reallocate the vector.
        auto it = LowerBoundName(name);
        if (it == m_BundlesByName.end() || std::strcmp(it->first.c_str(), name.c_str()) != 0)
            it = m_BundlesByName.insert(it, std::make_pair(name, bundle));
        // For a name already in the table the newest bundle takes over the entry, unlike the scene
        // tables, where the first one stays.
        it->second = bundle;
    }
    for (const core::string& scene : scenes)
    {
        const std::string path = ToStd(scene);
        const auto [at, added] = m_BundlesByScenePath.emplace(path, bundle);
        // The name table is touched only for a newly added path, and emplace leaves an existing
        // name alone. With "Assets/A/Boss.orvex" and then "Assets/B/Boss.orvex", both paths
        // resolve, but plain "Boss" leads to the bundle of the first.
        if (added)
            m_BundlesBySceneName.emplace(SceneNameOf(path), bundle);
        else
            WarningString(FormatString("Scene '%s' from AssetBundle '%s' is already registered with another AssetBundle '%s'.", path.c_str(),
                                       bundle->GetName(), at->second->GetName())
                              .c_str());
    }
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<core::string> scenes;
    // Names and scene paths are read from the bundle again to find its entries, so they must still
    // be what they were at registration.
    bundle->GetScenePaths(scenes);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->m_IsStreamedSceneAssetBundle)
    {
        const std::string name = ToStd(bundle->m_AssetBundleName);
        const auto it = LowerBoundName(name);
        if (it != m_BundlesByName.end() && std::strcmp(it->first.c_str(), name.c_str()) == 0)
            m_BundlesByName.erase(it);
    }
    for (const core::string& scene : scenes)
    {
        const std::string path = ToStd(scene);
        // The pointer comparison matters when two bundles contain the same scene: the one refused
        // at registration must not remove the entry of the one that holds it.
        const auto byPath = m_BundlesByScenePath.find(path);
        if (byPath != m_BundlesByScenePath.end() && byPath->second == bundle)
            m_BundlesByScenePath.erase(byPath);
        const auto byName = m_BundlesBySceneName.find(SceneNameOf(path));
        if (byName != m_BundlesBySceneName.end() && byName->second == bundle)
            m_BundlesBySceneName.erase(byName);
    }
}

// An argument without a slash is taken as a scene name, anything else as a path. Null acts as an
// empty name.
AssetBundle* AssetBundleManager::FindSceneBundle(const char* nameOrPath, core::string& registeredPath)
{
    const std::string_view argument(nameOrPath != nullptr ? nameOrPath : "");
    if (argument.find('/') == std::string_view::npos)
    {
        const auto found = m_BundlesBySceneName.find(std::string(argument));
        if (found == m_BundlesBySceneName.end())
            return nullptr;
        // The name table holds no path, so the full one is recovered from the bundle's container.
        // If no entry there matches, the bundle is still returned and registeredPath keeps the
        // value the caller passed in.
        for (const AssetBundleContainerEntry& entry : found->second->GetContainer())
        {
            if (EqualNoCase(SceneNameOf(std::string_view(entry.first.c_str(), entry.first.size())), argument))
            {
                registeredPath = entry.first;
                break;
            }
        }
        return found->second;
    }
    // Completes a partial path to the registered form: "Levels/Boss" becomes
    // "Assets/Levels/Boss.orvex". Case is ignored only when deciding whether to add the prefix or
    // the extension; the map lookup that follows is exact.
    std::string path(argument);
    if (!StartsWithNoCase(path, "Assets/"))
        path.insert(0, "Assets/");
    if (!EndsWithNoCase(path, ".orvex"))
        path += ".orvex";
    const auto found = m_BundlesByScenePath.find(path);
    if (found == m_BundlesByScenePath.end())
        return nullptr;
    registeredPath.assign(found->first.data(), found->first.size());
    return found->second;
}

// Returns false without touching filePath when the scene is unknown or its archive has no usable
// directory; registeredPath may already be set by then.
bool AssetBundleManager::GetSceneFilePath(const char* nameOrPath, core::string& registeredPath, core::string& filePath)
{
    core::string firstNode;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        AssetBundle* bundle = FindSceneBundle(nameOrPath, registeredPath);
        if (bundle == nullptr || bundle->m_ArchiveStorage == nullptr || !bundle->m_ArchiveStorage->IsDirectoryReady() ||
            bundle->m_ArchiveStorage->GetNodes().empty())
            return false;
        // Copied while the lock is held, so the path can be built after release without reading
        // the bundle again.
        firstNode = bundle->m_ArchiveStorage->GetNodes()[0].m_Path;
    }
    const core::string root = GetBundleArchiveRoot(firstNode.c_str());
    std::string file = "BuildPlayer-";
    // The file name comes from the caller's argument, not from registeredPath. For "Levels/Boss"
    // it is "BuildPlayer-Boss", inside the root given by the archive's first node.
    file += SceneNameOf(nameOrPath != nullptr ? nameOrPath : "");
    filePath = JoinPath(std::string_view(root.c_str(), root.size()), file);
    return true;
}

// Tries the preferred bundle first, then the named ones in order, and stops at the first whose
// preload range covers the object. That range is appended to out, so the caller clears it between
// calls. Names that are not registered are skipped.
AssetBundle* AssetBundleManager::FindBundleContainingAsset(int32_t instanceID, AssetBundle* bundle, const std::vector<core::string>& bundleNames,
                                                           dynamic_array<int32_t>& out, bool callerHoldsReadLock)
{
    // A thread already reading must pass true: a second read request could queue behind a waiting
    // writer, which in turn waits for the first read to end.
    if (!callerHoldsReadLock)
        m_Lock.ReadLock();
    AssetBundle* result = nullptr;
    if (bundle != nullptr && bundle->AppendPreloadRange(instanceID, out))
        result = bundle;
    else
    {
        for (const core::string& name : bundleNames)
        {
            AssetBundle* candidate = FindByNameLocked(ToStd(name));
            if (candidate != nullptr && candidate->AppendPreloadRange(instanceID, out))
            {
                result = candidate;
                break;
            }
        }
    }
    if (!callerHoldsReadLock)
        m_Lock.ReadUnlock();
    return result;
}

// Depth-first walk with an explicit stack. On return instanceIDs holds the starting IDs plus
// everything reached, without duplicates and in ascending order. IDs found in no bundle stay in
// the result but lead no further.
void AssetBundleManager::CollectDependencyClosure(AssetBundle* bundle, const std::vector<core::string>& bundleNames,
                                                  dynamic_array<int32_t>& instanceIDs, bool callerHoldsReadLock)
{
    struct Pending
    {
        int32_t instanceID;
        AssetBundle* bundle;
        const std::vector<core::string>* names;
    };
    std::set<int32_t> visited;
    std::vector<Pending> stack;
    // Dependency lists of the bundles met on the way, kept alive while the stack points at them.
    std::map<AssetBundle*, std::vector<core::string>> dependencies;
    // Marks each ID as visited before anything else, which collapses duplicates and ends the walk
    // on circular references. Objects already in memory are recorded but not expanded. Starting
    // from unloaded 5 with range 5, 8, 9 and 8 loaded, only 9 is pushed next, and the result
    // contains 5, 8 and 9.
    auto seed = [&](const dynamic_array<int32_t>& ids, AssetBundle* from, const std::vector<core::string>* names) {
        for (int32_t id : ids)
        {
            if (!visited.insert(id).second)
                continue;
            bool live;
            {
                // The object map lock covers just this one check and is released before any bundle
                // lookup, so it is not held together with m_Lock taken there.
                AutoLockObjectMap lock;
                live = Object::IDToPointer(id) != nullptr;
            }
            if (!live)
                stack.push_back(Pending{ id, from, names });
        }
    };
    seed(instanceIDs, bundle, &bundleNames);
    dynamic_array<int32_t> scratch(kMemTempAlloc);
    while (!stack.empty())
    {
        // Copied, not referenced, because pop_back destroys the element.
        const Pending entry = stack.back();
        stack.pop_back();
        scratch.clear();
        AssetBundle* found = FindBundleContainingAsset(entry.instanceID, entry.bundle, *entry.names, scratch, callerHoldsReadLock);
        if (found == nullptr)
            continue;
        // Each bundle's list is built once. Pointers to it stay valid as more bundles are added,
        // because std::map does not move its elements on insertion.
        auto deps = dependencies.find(found);
        if (deps == dependencies.end())
            deps = dependencies.emplace(found, DependenciesOf(*found)).first;
        // Objects in the range are searched for in the bundle that listed them first, then in that
        // bundle's own dependencies, no longer in the caller's list.
        seed(scratch, found, &deps->second);
    }
    instanceIDs.clear();
    for (int32_t id : visited)
        instanceIDs.push_back(id);
}

// Reorders the list in place and, with scriptsOnly, drops everything that is not a script object.
void AssetBundleManager::SortPreloadObjects(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly)
{
    dynamic_array<const RuntimeTypeInfo*> types(kMemTempAlloc);
    dynamic_array<SerializedObjectIdentifier> identifiers(kMemTempAlloc);
    if (PersistentManager* pm = GetPersistentManagerPtr())
        pm->GetTypesAndIdentifiersOfInstanceIDs(instanceIDs, types, identifiers);
    struct Record
    {
        int32_t instanceID;
        int32_t fileIndex;
        int64_t localIdentifier;
        int32_t key;
    };
    std::vector<Record> records;
    records.reserve(instanceIDs.size());
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        // The bounds checks cover the case without a persistent manager, where both arrays stay
        // empty: each object then counts as a non-script with a default identifier, so scriptsOnly
        // leaves an empty list.
        const RuntimeTypeInfo* type = i < types.size() ? types[i] : nullptr;
        const SerializedObjectIdentifier identifier = i < identifiers.size() ? identifiers[i] : SerializedObjectIdentifier();
        const bool script = type != nullptr && type->persistentTypeID == kMonoScriptClassID;
        if (scriptsOnly && !script)
            continue;
        records.push_back(Record{ instanceIDs[i], identifier.serializedFileIndex, identifier.localIdentifierInFile, script ? -1 : 0 });
    }
    // Scripts have key -1 and others 0, so a script in file 3 still precedes an object in file 1.
    // Within a key, file index decides, then local identifier; full ties keep their incoming
    // order.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.fileIndex != b.fileIndex)
            return a.fileIndex < b.fileIndex;
        return a.localIdentifier < b.localIdentifier;
    });
    instanceIDs.clear();
    for (const Record& record : records)
        instanceIDs.push_back(record.instanceID);
}

void AssetBundleManager::CollectPreloadObjects(AssetBundle* bundle, const std::vector<core::string>& bundleNames,
                                               dynamic_array<int32_t>& instanceIDs, bool scriptsOnly, bool callerHoldsReadLock)
{
    CollectDependencyClosure(bundle, bundleNames, instanceIDs, callerHoldsReadLock);
    SortPreloadObjects(instanceIDs, scriptsOnly);
}

// Requests are held as raw pointers and are not deleted here, so each must be removed before it is
// destroyed. Adding one twice has no further effect, and removing an unknown one does nothing.
void AssetBundleManager::AddPendingRequest(IAssetBundlePendingRequest* request)
{
    if (request == nullptr)
        return;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_PendingRequests.insert(request);
}

void AssetBundleManager::RemovePendingRequest(IAssetBundlePendingRequest* request)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_PendingRequests.erase(request);
}

// Appends to out without clearing it. An ID held by several requests is added once, in ascending
// order, though IDs already in out are not checked.
void AssetBundleManager::CollectPendingRequestObjects(dynamic_array<int32_t>& out)
{
    std::set<int32_t> held;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        if (m_PendingRequests.empty())
            return;
        dynamic_array<int32_t> first(kMemTempAlloc);
        dynamic_array<int32_t> second(kMemTempAlloc);
        for (IAssetBundlePendingRequest* request : m_PendingRequests)
        {
            // Runs under the read lock, as does GetHeldInstanceIDs below, so implementations must
            // not add or remove requests from either call: that needs the write lock and would
            // block on this reader.
            if (!request->IsDone())
                continue;
            first.clear();
            second.clear();
            request->GetHeldInstanceIDs(first, second);
            held.insert(first.begin(), first.end());
            held.insert(second.begin(), second.end());
        }
    }
    for (int32_t id : held)
        out.push_back(id);
}

void InstallAssetBundleSceneLoadingHooks()
{
    // Starts from the hooks already installed, so the ones not assigned here keep their current
    // values.
    SceneLoadingHooks hooks = GetSceneLoadingHooks();
    hooks.getBundleSceneFilePath = &GetBundleSceneFilePathHook;
    hooks.collectBundlePreloadObjects = &CollectBundlePreloadObjectsHook;
    SetSceneLoadingHooks(hooks);
}

void CollectAssetBundleHeldObjects(dynamic_array<int32_t>& ids) { GetAssetBundleManager().CollectPendingRequestObjects(ids); }
