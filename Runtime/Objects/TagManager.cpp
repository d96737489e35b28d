/*
 * Keeps tag and layer names in lookup tables that run both ways, and the sorting layers as an
 * ordered list with the position of the default one. Loading goes through ApplyStoredData, which
 * returns to the built-in names and then registers the stored ones on top. Registration lets the
 * first entry win, so a stored name can't take over a built-in number. MakeStoredData produces the
 * reverse form, where user tags are a plain list and their position stands for their number.
 */
#include "Runtime/Objects/TagManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(TagManager)
ORVEX_DEFINE_INSTALLED_TRANSFERS(TagManager)

TagManager::TagManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DefaultSortingLayerIndex(0)
{
    // A virtual call from a constructor runs this class's own version, so the built-in names are
    // in place before anyone can look one up.
    ResetToDefaults();
}

TagManager::~TagManager()
{
    for (core::string& name : m_LayerNames)
        name = core::string();
}

TagManager* GetTagManagerPtr() { return dynamic_pptr_cast<TagManager>(GetGameManager(kTagManagerSlot)); }
TagManager& GetTagManager() { return *GetTagManagerPtr(); }

void TagManager::RegisterTag(uint32_t tag, const core::string& name)
{
    // emplace leaves an existing entry alone, so a repeated name keeps its first number. The two
    // maps fill independently: registering "Player" as 20001 after the built-in 6 logs a message,
    // StringToTag still gives 6, yet TagToString(20001) gives "Player". Repeated blank names pass
    // silently here.
    if (!m_StringToTag.emplace(name, static_cast<int32_t>(tag)).second && !name.empty())
        LogMessage(("Default GameObject Tag: " + name + " already registered").c_str(), 0, "", __LINE__, kLogModeLog, GetInstanceID());
    if (!m_TagToString.emplace(static_cast<int32_t>(tag), name).second)
        LogMessage(("Default GameObject Tag for name: " + name + " already registered").c_str(), 0, "", __LINE__, kLogModeLog, GetInstanceID());
}

void TagManager::RegisterLayer(uint32_t layer, const core::string& name)
{
    if (layer >= kLayerCount)
        return;
    if (!m_LayerToIndex.emplace(name, static_cast<int32_t>(layer)).second && !name.empty())
        LogMessage(("Default GameObject BitMask: " + name + " already registered").c_str(), 0, "", __LINE__, kLogModeLog, GetInstanceID());
    if (!m_LayerNames[layer].empty())
        LogMessage(("Default GameObject BitMask for name: " + name + " already registered").c_str(), 0, "", __LINE__, kLogModeLog, GetInstanceID());
    else
        m_LayerNames[layer] = name;
}

int32_t TagManager::StringToTag(const core::string& name) const
{
    auto it = m_StringToTag.find(name);
    return it == m_StringToTag.end() ? -1 : it->second;
}

core::string TagManager::TagToString(uint32_t tag) const
{
    auto it = m_TagToString.find(static_cast<int32_t>(tag));
    return it == m_TagToString.end() ? core::string() : it->second;
}

core::string TagManager::GetLayerName(uint32_t layer) const
{
    if (layer >= kLayerCount)
    {
        LogMessage("Layer index out of bounds", 0, "", __LINE__, kLogModeError, GetInstanceID());
        return core::string();
    }
    return m_LayerNames[layer];
}

int32_t TagManager::LayerNameToLayer(const core::string& name) const
{
    auto it = m_LayerToIndex.find(name);
    return it == m_LayerToIndex.end() ? -1 : it->second;
}

uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int32_t value) const
{
    // Values count from the default layer, so they can be negative. With IDs 7, 0, 9 the default
    // sits at index 1: value -1 reaches index 0 and ID 7, while 2 reaches index 3 and falls back
    // to 0. The 64-bit sum keeps a value near the 32-bit limits from overflowing.
    const int64_t index = static_cast<int64_t>(value) + m_DefaultSortingLayerIndex;
    if (index < 0 || index >= static_cast<int64_t>(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<size_t>(index)].uniqueID;
}

int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerIndex;
    // An unknown ID gets the default layer's value; IsSortingLayerUniqueIDValid is what tells the
    // two apart.
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& e : m_SortingLayers)
        if (e.uniqueID == uniqueID)
            return true;
    return false;
}

void TagManager::ResetToDefaults()
{
    // Clearing comes first because registration never overwrites: names left from an earlier load
    // would otherwise block the new ones.
    m_StringToTag.clear();
    m_TagToString.clear();
    m_LayerToIndex.clear();
    for (core::string& name : m_LayerNames)
        name = core::string();
    m_SortingLayers.clear();
    m_SortingLayers.emplace_back("Default", 0);
    m_DefaultSortingLayerIndex = 0;

    struct Default
    {
        uint32_t number;
        const char* name;
    };
    static const Default kTags[] = { { 0, "Untagged" }, { 1, "Respawn" }, { 2, "Finish" }, { 3, "EditorOnly" },
                                     { 5, "MainCamera" }, { 7, "GameController" }, { 6, "Player" } };
    static const Default kLayers[] = { { 0, "Default" }, { 1, "TransparentFX" }, { 2, "Ignore Raycast" }, { 4, "Water" }, { 5, "UI" } };
    for (const Default& t : kTags)
        RegisterTag(t.number, t.name);
    for (const Default& l : kLayers)
        RegisterLayer(l.number, l.name);
}

void TagManager::ApplyStoredData(const TagManagerStoredData& data)
{
    ResetToDefaults();
    if (data.hasTags)
        for (size_t i = 0; i < data.tags.size(); ++i)
            RegisterTag(kFirstUserTag + static_cast<uint32_t>(i), data.tags[i]);
    // Layers 0-7 are the engine's own and keep their default names.
    if (data.version >= 2)
    {
        // A short list names fewer layers, and entries from index 32 on are ignored.
        if (data.hasLayers)
            for (size_t layer = 8; layer < std::min<size_t>(data.layers.size(), kLayerCount); ++layer)
                RegisterLayer(static_cast<uint32_t>(layer), data.layers[layer]);
    }
    else
    {
        for (size_t layer = 8; layer < kLayerCount && layer < data.oldLayers.size(); ++layer)
            if (layer < data.oldLayerPresent.size() && data.oldLayerPresent[layer])
                RegisterLayer(static_cast<uint32_t>(layer), data.oldLayers[layer]);
    }
    if (data.hasSortingLayers)
        m_SortingLayers = data.sortingLayers;
    auto isDefault = [](const SortingLayerEntry& e) { return e.uniqueID == 0; };
    // The stored list replaced the entry made by the reset, so a default is put back in front if
    // none has ID 0: 4, 5 becomes 0, 4, 5. The search below then always finds one and the index
    // stays in range.
    if (std::none_of(m_SortingLayers.begin(), m_SortingLayers.end(), isDefault))
        m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry("Default", 0));
    m_DefaultSortingLayerIndex = static_cast<int32_t>(std::find_if(m_SortingLayers.begin(), m_SortingLayers.end(), isDefault) - m_SortingLayers.begin());
}

TagManagerStoredData TagManager::MakeStoredData(bool skipEmptyTags) const
{
    TagManagerStoredData data;
    // The map is ordered by number, so user tags come out ascending, and the built-ins, below
    // 20000, stay out.
    for (const auto& entry : m_TagToString)
        if (entry.first >= kFirstUserTag && entry.first <= kLastUserTag && !(skipEmptyTags && entry.second.empty()))
            data.tags.push_back(entry.second);
    for (const core::string& name : m_LayerNames)
        data.layers.push_back(name);
    data.hasSortingLayers = true;
    data.sortingLayers = m_SortingLayers;
    return data;
}
