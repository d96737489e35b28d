#include "Runtime/AssetBundles/AssetBundle.h"

#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <string_view>

ORVEX_DEFINE_OBJECT_CLASS(AssetBundle)
ORVEX_DEFINE_OBJECT_CLASS(AssetBundleManifest)

namespace assetbundle_detail
{
std::string_view View(const core::string& s) { return std::string_view(s.c_str(), s.size()); }

// Byte-wise key order (a shorter key first on a common prefix).
bool KeyLess(const AssetBundleContainerEntry& a, const AssetBundleContainerEntry& b) { return View(a.first) < View(b.first); }

// The container of a version 1 bundle: path to asset, no preload ranges.
struct LegacyContainerPair
{
    core::string first;
    PPtr<Object> second;

    static const char* GetTypeString() { return "pair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

const bool s_Registered = (AddClassRegistrationFunction(&RegisterAssetBundleClasses), true);
} // namespace assetbundle_detail

using namespace assetbundle_detail;

void RegisterAssetBundleClasses()
{
    if (GetTypeRegistry().FindTypeByClassID(AssetBundle::kClassID) != nullptr)
        return;
    RegisterObjectClass<AssetBundle>("AssetBundle", AssetBundle::kClassID);
    RegisterObjectClass<AssetBundleManifest>("AssetBundleManifest", AssetBundleManifest::kClassID);
}

AssetBundle::AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PreloadTable(kMemDynamicArray), m_RuntimeCompatibility(1), m_Dependencies(kMemDynamicArray),
      m_IsStreamedSceneAssetBundle(false), m_ArchiveStorage(nullptr), m_ArchiveInCache(false), m_Container(kMemDynamicArray)
{
    SetHideFlags(kHideAndDontSave);
}

// The archive reader is not released here: only unloading gives it back.
AssetBundle::~AssetBundle() = default;

void AssetBundle::ResetToDefaults()
{
    m_PreloadTable.clear();
    m_Container.clear();
    m_MainAsset = AssetInfo();
    m_RuntimeCompatibility = 1;
    m_AssetBundleName.clear();
    m_Dependencies.clear();
    m_IsStreamedSceneAssetBundle = false;
    RebuildLookups();
}

template<class T>
void AssetBundle::TransferName(T& transfer)
{
    core::string name(GetName());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
}

template<class T>
void AssetBundle::TransferFieldsInOrder(T& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    TransferName(transfer);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    if constexpr (std::is_same_v<T, transfer::RemapPPtr>)
        transfer.Transfer(m_Container, "m_Container");
    else
        transfer.TransferSTLStyleArray(m_Container, "m_Container", "map");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    if (transfer.IsReading())
        m_RuntimeCompatibility = 0;
    transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    transfer.Transfer(m_AssetBundleName, "m_AssetBundleName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
    if (transfer.IsReading())
        SortContainer();
    RebuildLookups();
}

void AssetBundle::TransferStreamedWrite(transfer::StreamedWrite& t) { TransferFieldsInOrder(t); }
void AssetBundle::TransferStreamedRead(transfer::StreamedRead& t) { TransferFieldsInOrder(t); }
void AssetBundle::TransferRemapPPtr(transfer::RemapPPtr& t) { TransferFieldsInOrder(t); }
void AssetBundle::TransferTypeTree(transfer::TypeTree& t) { TransferFieldsInOrder(t); }
void AssetBundle::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { TransferFieldsInOrder(t); }

void AssetBundle::TransferSafeRead(transfer::SafeRead& t)
{
    TransferName(t);
    t.SetVersion(kSerializeVersion);
    m_RuntimeCompatibility = 0;
    if (t.StoredVersionIs(1))
    {
        // Version 1 stored a plain ordered map from path to asset and a main asset reference.
        dynamic_array<LegacyContainerPair> legacy(kMemTempAlloc);
        t.TransferSTLStyleArray(legacy, "m_Container", "map");
        PPtr<Object> mainAsset;
        t.Transfer(mainAsset, "m_MainAsset");
        std::map<std::string, PPtr<Object>> ordered;
        for (const LegacyContainerPair& pair : legacy)
            ordered.emplace(std::string(View(pair.first)), pair.second);
        m_Container.clear();
        for (const auto& [key, asset] : ordered)
        {
            AssetBundleContainerEntry& entry = m_Container.emplace_back();
            entry.first.assign(key.data(), key.size());
            entry.second.asset = asset;
        }
        m_MainAsset = AssetInfo();
        m_MainAsset.asset = mainAsset;
    }
    else
    {
        t.Transfer(m_PreloadTable, "m_PreloadTable");
        m_Container.clear();
        t.TransferSTLStyleArray(m_Container, "m_Container", "map");
        SortContainer();
        t.Transfer(m_MainAsset, "m_MainAsset");
        if (!t.StoredVersionIs(2))
            t.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
        t.Transfer(m_AssetBundleName, "m_AssetBundleName");
        t.Transfer(m_Dependencies, "m_Dependencies");
        t.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    }
    RebuildLookups();
}

void AssetBundle::SortContainer() { std::stable_sort(m_Container.begin(), m_Container.end(), &KeyLess); }

void AssetBundle::AddContainerEntry(const core::string& path, const AssetInfo& info)
{
    AssetBundleContainerEntry entry;
    entry.first = path;
    entry.second = info;
    const auto at = std::upper_bound(m_Container.begin(), m_Container.end(), entry, &KeyLess);
    m_Container.insert(at, entry);
}

void AssetBundle::RebuildLookups()
{
    m_ShortNameLookup.clear();
    m_FileNameLookup.clear();
    m_PreloadRangeLookup.clear();
    m_StoredTypeLookup.clear();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(m_Container.size());
    for (const AssetBundleContainerEntry& entry : m_Container)
    {
        const int32_t id = entry.second.asset.GetInstanceID();
        ids.push_back(id);
        const core::string last = GetLastPathComponent(View(entry.first));
        const core::string shortName = StripPathExtension(View(last));
        m_ShortNameLookup.emplace(std::string(View(shortName)), entry.second);
        m_FileNameLookup.emplace(std::string(View(last)), entry.second);
        m_PreloadRangeLookup.emplace(id, std::make_pair(entry.second.preloadIndex, entry.second.preloadSize));
    }
    PersistentManager* pm = GetPersistentManagerPtr();
    if (pm == nullptr || ids.empty())
        return;
    dynamic_array<const RuntimeTypeInfo*> types(kMemTempAlloc);
    pm->GetTypesOfInstanceIDs(ids, types);
    for (size_t i = 0; i < ids.size() && i < types.size(); ++i)
        m_StoredTypeLookup.emplace(ids[i], types[i]);
}

bool AssetBundle::AppendPreloadRange(int32_t instanceID, dynamic_array<int32_t>& out) const
{
    const auto found = m_PreloadRangeLookup.find(instanceID);
    if (found == m_PreloadRangeLookup.end())
        return false;
    // A range from the data may reach outside the table: only its part inside is used.
    const int64_t tableSize = static_cast<int64_t>(m_PreloadTable.size());
    const int64_t first = std::clamp<int64_t>(found->second.first, 0, tableSize);
    const int64_t last = std::clamp<int64_t>(static_cast<int64_t>(found->second.first) + found->second.second, first, tableSize);
    for (int64_t i = first; i < last; ++i)
        out.push_back(m_PreloadTable[static_cast<size_t>(i)].GetInstanceID());
    return true;
}

void AssetBundle::GetScenePaths(std::vector<core::string>& out) const
{
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const AssetBundleContainerEntry& entry : m_Container)
        out.push_back(entry.first);
}

AssetBundleManifest::AssetBundleManifest(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(kHideAndDontSave);
}

void AssetBundleManifest::ResetToDefaults()
{
    AssetBundleNames.clear();
    AssetBundlesWithVariant.clear();
    AssetBundleInfos.clear();
}
