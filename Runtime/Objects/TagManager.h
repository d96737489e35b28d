// TagManager: the global game manager (slot 2) that owns the tag names, the names of the 32
// layers and the sorting layers, and translates between the numbers game objects and
// renderers store and their names and order. Its stored form is installed from above
// serialization (Runtime/Objects/TagManagerTransfer.h). Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"

#include <map>
#include <vector>

struct SortingLayerEntry
{
    core::string name;
    uint32_t uniqueID = 1;
    bool locked = false; // not stored

    SortingLayerEntry() = default;
    SortingLayerEntry(const char* n, uint32_t id) : name(n), uniqueID(id) {}
};

// What the tag manager stores, as the serialized fields hold it. A field that a safe read
// did not find is marked absent.
struct TagManagerStoredData
{
    int32_t version = 2;
    bool hasTags = true;
    std::vector<core::string> tags;
    bool hasLayers = true;
    std::vector<core::string> layers;          // version 2
    std::vector<bool> oldLayerPresent;         // version 1: 32 flags
    std::vector<core::string> oldLayers;       // version 1: 32 names
    bool hasSortingLayers = false;
    std::vector<SortingLayerEntry> sortingLayers;
};

enum : int32_t
{
    kUntaggedTag = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kLayerCount = 32,
};

class TagManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
public:
    explicit TagManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TagManager() override;

    void ResetToDefaults() override;
    bool QueryClassTrait() const override { return true; }
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    void RegisterTag(uint32_t tag, const core::string& name);
    void RegisterLayer(uint32_t layer, const core::string& name);
    int32_t StringToTag(const core::string& name) const;
    core::string TagToString(uint32_t tag) const;
    core::string GetLayerName(uint32_t layer) const;
    int32_t LayerNameToLayer(const core::string& name) const;

    uint32_t GetSortingLayerUniqueIDFromValue(int32_t value) const;
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    // The read and write steps of the serialized form (the transfers call them).
    void ApplyStoredData(const TagManagerStoredData& data);
    // skipEmptyTags: transfer flag bit 0 (references as file identifiers).
    TagManagerStoredData MakeStoredData(bool skipEmptyTags) const;

private:
    std::map<core::string, int32_t> m_StringToTag;
    std::map<int32_t, core::string> m_TagToString;
    std::map<core::string, int32_t> m_LayerToIndex;
    core::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex;
};

TagManager& GetTagManager();
TagManager* GetTagManagerPtr();
