// AssetBundle (class 142): the object inside a bundle's first serialized file that lists the
// bundle's assets by path, the objects each asset needs loaded with it (slices of the preload
// table), the main asset, the compatibility stamp, the bundle's name and dependencies and
// whether it carries scenes. Every transfer rebuilds the name, preload-range and stored-class
// lookups. While loaded it owns the archive reader it came from (released only by unloading).
// Transfers run on the loading thread; everything else on the main thread or under the
// registry's lock.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class ArchiveStorageReader;
class IBundleCache;

struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

// One entry of the container: a path and its asset.
struct AssetBundleContainerEntry
{
    core::string first;
    AssetInfo second;

    static const char* GetTypeString() { return "pair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

class AssetBundle : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
public:
    static constexpr int32_t kClassID = 142;
    static constexpr int16_t kSerializeVersion = 3;

    explicit AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AssetBundle() override;

    void ResetToDefaults() override;
    // Bundles hold their assets by design: the unused-asset scan passes them by.
    bool QueryClassTrait() const override { return true; }

    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void TransferSafeRead(transfer::SafeRead& t) override;

    void RebuildLookups();
    // Appends the preload slice of the asset; false (list untouched) for an asset not listed.
    bool AppendPreloadRange(int32_t instanceID, dynamic_array<int32_t>& out) const;
    void GetScenePaths(std::vector<core::string>& out) const;

    // Inserts at the key's sorted place, after any equal keys (container order is key order).
    void AddContainerEntry(const core::string& path, const AssetInfo& info);
    const dynamic_array<AssetBundleContainerEntry>& GetContainer() const { return m_Container; }

    typedef std::multimap<std::string, AssetInfo> NameLookup;
    const NameLookup& GetShortNameLookup() const { return m_ShortNameLookup; }
    const NameLookup& GetFileNameLookup() const { return m_FileNameLookup; }
    const std::unordered_map<int32_t, std::pair<int32_t, int32_t>>& GetPreloadRangeLookup() const { return m_PreloadRangeLookup; }
    const std::unordered_map<int32_t, const RuntimeTypeInfo*>& GetStoredTypeLookup() const { return m_StoredTypeLookup; }

    dynamic_array<PPtr<Object>> m_PreloadTable;
    AssetInfo m_MainAsset;
    uint32_t m_RuntimeCompatibility;
    core::string m_AssetBundleName;
    dynamic_array<core::string> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;

    ArchiveStorageReader* m_ArchiveStorage;
    core::string m_ArchivePath;
    bool m_ArchiveInCache;
    // The cache a cache folder goes back to when the bundle is unloaded.
    IBundleCache* m_ArchiveCache = nullptr;

private:
    template<class T>
    void TransferFieldsInOrder(T& transfer);
    template<class T>
    void TransferName(T& transfer);
    void SortContainer();

    dynamic_array<AssetBundleContainerEntry> m_Container;
    NameLookup m_ShortNameLookup;
    NameLookup m_FileNameLookup;
    std::unordered_map<int32_t, std::pair<int32_t, int32_t>> m_PreloadRangeLookup;
    std::unordered_map<int32_t, const RuntimeTypeInfo*> m_StoredTypeLookup;
};

// A bundle build's manifest (class 290): bundle names by index, the indices with variants,
// and each bundle's hash and dependencies. Only stored and transferred.
struct AssetBundleInfo
{
    Hash128 AssetBundleHash;
    // Parenthesised: braces around a label would make it the array's one element.
    dynamic_array<int32_t> AssetBundleDependencies = dynamic_array<int32_t>(kMemDynamicArray);

    static const char* GetTypeString() { return "AssetBundleInfo"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(AssetBundleHash, "AssetBundleHash");
        transfer.TransferSTLStyleArray(AssetBundleDependencies, "AssetBundleDependencies", "set");
    }
};

struct AssetBundleNamePair
{
    int32_t first = 0;
    core::string second;

    static const char* GetTypeString() { return "pair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

struct AssetBundleInfoPair
{
    int32_t first = 0;
    AssetBundleInfo second;

    static const char* GetTypeString() { return "pair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

class AssetBundleManifest : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AssetBundleManifest, NamedObject)
public:
    static constexpr int32_t kClassID = 290;

    explicit AssetBundleManifest(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;

    template<class T>
    void Transfer(T& transfer);
    // No object references: the remap transfer is the named object's (nothing to visit).
    void TransferSafeRead(transfer::SafeRead& t) override { Transfer(t); }
    void TransferStreamedWrite(transfer::StreamedWrite& t) override { Transfer(t); }
    void TransferStreamedRead(transfer::StreamedRead& t) override { Transfer(t); }
    void TransferTypeTree(transfer::TypeTree& t) override { Transfer(t); }
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override { Transfer(t); }

    dynamic_array<AssetBundleNamePair> AssetBundleNames{ kMemDynamicArray };
    dynamic_array<int32_t> AssetBundlesWithVariant = dynamic_array<int32_t>(kMemDynamicArray);
    dynamic_array<AssetBundleInfoPair> AssetBundleInfos{ kMemDynamicArray };
};

template<class T>
void AssetBundleManifest::Transfer(T& transfer)
{
    core::string name(GetName());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
    transfer.TransferSTLStyleArray(AssetBundleNames, "AssetBundleNames", "map");
    transfer.TransferSTLStyleArray(AssetBundlesWithVariant, "AssetBundlesWithVariant", "set");
    transfer.TransferSTLStyleArray(AssetBundleInfos, "AssetBundleInfos", "map");
}

// Registers AssetBundle and AssetBundleManifest with the type registry (done at the object
// model's start-up through the class registration list).
void RegisterAssetBundleClasses();
