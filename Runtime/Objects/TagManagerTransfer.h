// The tag manager's stored form over the serialization back ends (version 2: "tags",
// "layers", "m_SortingLayers"; version 1 kept the layers as 32 separate fields), and the
// installer that routes the class's transfer operations to it. The object model stands below
// serialization, so only code above it includes this header; start-up (and any test that
// reads or writes the tag manager) calls InstallTagManagerTransfers once. Main thread.
#pragma once

#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdio>

namespace tagmanagertransfer_detail
{
constexpr int16_t kTagManagerVersion = 2;

struct StoredSortingLayer
{
    core::string name;
    uint32_t uniqueID = 1;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

// Whether the field just handed to the back end was there; only a name-checked read can
// miss one.
template<class Back>
bool FieldWasPresent(Back& transfer)
{
    if constexpr (requires { transfer.DidReadLastProperty(); })
        return transfer.DidReadLastProperty();
    else
        return true;
}

template<class Back>
bool StoredVersionIsOne(Back& transfer)
{
    if constexpr (requires { transfer.StoredVersionAtMost(int16_t(1)); })
        return transfer.StoredVersionAtMost(1);
    else
        return false;
}

template<class Back>
void TagManagerFields(Object& object, Back& transfer)
{
    TagManager& tags = static_cast<TagManager&>(object);
    const bool reading = transfer.IsReading();
    const bool versionOne = reading && StoredVersionIsOne(transfer);
    transfer.SetVersion(kTagManagerVersion);
    TagManagerStoredData data;
    if (!reading)
        data = tags.MakeStoredData((transfer.GetFlags() & kTransferFileReferences) != 0);

    dynamic_array<core::string> tagNames(kMemTempAlloc);
    tagNames.assign(data.tags.begin(), data.tags.end());
    transfer.Transfer(tagNames, "tags");
    data.hasTags = FieldWasPresent(transfer);

    if (versionOne)
    {
        data.version = 1;
        data.oldLayers.assign(kLayerCount, core::string());
        data.oldLayerPresent.assign(kLayerCount, false);
        for (int32_t layer = 0; layer < kLayerCount; ++layer)
        {
            char name[32];
            std::snprintf(name, sizeof(name), layer < 8 ? "Builtin Layer %d" : "User Layer %d", layer);
            transfer.Transfer(data.oldLayers[static_cast<size_t>(layer)], name);
            data.oldLayerPresent[static_cast<size_t>(layer)] = FieldWasPresent(transfer);
        }
    }
    else
    {
        dynamic_array<core::string> layerNames(kMemTempAlloc);
        if (reading)
            for (int32_t layer = 0; layer < kLayerCount; ++layer)
                layerNames.push_back(tags.GetLayerName(static_cast<uint32_t>(layer)));
        else
            layerNames.assign(data.layers.begin(), data.layers.end());
        transfer.Transfer(layerNames, "layers");
        data.hasLayers = FieldWasPresent(transfer);
        data.layers.assign(layerNames.begin(), layerNames.end());
    }

    dynamic_array<StoredSortingLayer> sortingLayers(kMemTempAlloc);
    for (const SortingLayerEntry& entry : data.sortingLayers)
        sortingLayers.push_back(StoredSortingLayer{ entry.name, entry.uniqueID });
    transfer.Transfer(sortingLayers, "m_SortingLayers");
    if (!reading)
        return;
    data.hasSortingLayers = FieldWasPresent(transfer);
    data.tags.assign(tagNames.begin(), tagNames.end());
    data.sortingLayers.clear();
    for (const StoredSortingLayer& stored : sortingLayers)
        data.sortingLayers.push_back(SortingLayerEntry(stored.name.c_str(), stored.uniqueID));
    tags.ApplyStoredData(data);
}
} // namespace tagmanagertransfer_detail

inline void InstallTagManagerTransfers()
{
    using namespace tagmanagertransfer_detail;
    InstalledTransferFunctions functions;
    functions.streamedWrite = &TagManagerFields<transfer::StreamedWrite>;
    functions.streamedRead = &TagManagerFields<transfer::StreamedRead>;
    functions.typeTree = &TagManagerFields<transfer::TypeTree>;
    functions.streamedReadSwapped = &TagManagerFields<transfer::StreamedReadSwapped>;
    functions.safeRead = &TagManagerFields<transfer::SafeRead>;
    SetInstalledTransferFunctions(TagManager::GetTypeStatic(), functions);
}
