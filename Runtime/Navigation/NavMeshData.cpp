/*
 * Stores and loads the baked navigation asset, and edits its tile list. One Transfer template
 * serves writing, reading, type trees and reference remapping, and branches at compile time where
 * these differ. Tile blobs pass through the stream as plain bytes, so a byte-swapped read converts
 * them separately, tile by tile. UpdateTiles renumbers the tiles, and destruction first makes the
 * navigation manager let go of the data.
 */
#include "Runtime/Navigation/NavMeshData.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshTileFormat.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(NavMeshData)

namespace navmeshdata_detail
{
template<class TF> inline constexpr bool kIsSafeRead = std::is_same_v<TF, transfer::SafeRead>;
template<class TF> inline constexpr bool kIsRemap = std::is_same_v<TF, transfer::RemapPPtr>;
// Nested fields see the streamed readers as their base class.
template<class TF> inline constexpr bool kIsStreamedRead =
    std::is_base_of_v<transfer::StreamedReadBase<false>, TF> || std::is_base_of_v<transfer::StreamedReadBase<true>, TF>;

// The older agent settings record of version 1 data.
struct NavMeshParams
{
    float walkableHeight = 0.0f;
    float walkableRadius = 0.0f;
    float walkableClimb = 0.0f;
    float cellSize = 0.0f;

    static const char* GetTypeString() { return "NavMeshParams"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(walkableHeight, "walkableHeight");
        transfer.Transfer(walkableRadius, "walkableRadius");
        transfer.Transfer(walkableClimb, "walkableClimb");
        transfer.Transfer(cellSize, "cellSize");
    }
};

// Blobs are raw bytes: data of the other byte order is converted here, header first, and each
// step that fails says so. A blob that fails stays as it is and is refused when a surface adds
// it. One too short for its header is never read: both steps count as failed.
void ConvertBlob(dynamic_array<uint8_t>& data)
{
    // An empty blob is a valid tile index without a tile, so it is not reported as an error.
    if (data.empty())
        return;
    const bool holdsHeader = data.size() >= sizeof(NavMeshTileHeader);
    if (!holdsHeader || !NavMeshHeaderSwapEndian(&data[0]))
        ErrorString("!NavMeshHeaderSwapEndian(&data[0])");
    if (!holdsHeader || !NavMeshDataSwapEndian(&data[0], data.size()))
        ErrorString("!NavMeshDataSwapEndian(&data[0], data.size())");
}
}

using namespace navmeshdata_detail;

template<class TransferFunction>
void NavMeshTileData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_MeshData, "m_MeshData");
    // A blob can have any length, so the stream is realigned before the hash; without this step
    // the fields after it could be read from the wrong offset.
    transfer.Align();
    // Decided at compile time, so the remapping pass never needs an IsSwappedRead of its own.
    if constexpr (!kIsRemap<TransferFunction>)
        if (IsSwappedRead(transfer))
            ConvertBlob(m_MeshData);
    transfer.Transfer(m_Hash, "m_Hash");
}

NavMeshData::NavMeshData(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_NavMeshTiles(label), m_HeightMeshes(label), m_OffMeshLinks(label)
{
}

template<class TransferFunction>
void NavMeshData::Transfer(TransferFunction& transfer)
{
    // Remapping visits references and nothing else. A new PPtr field in this class has to be added
    // to this branch as well as to the stored fields below.
    if constexpr (kIsRemap<TransferFunction>)
    {
        // The terrains are the only references.
        for (HeightmapData& heightmap : m_Heightmaps)
            transfer.Transfer(heightmap.terrainData, "terrainData");
        return;
    }
    else
    {
        transfer.SetVersion(2);
        // The name travels through a local copy. Only the reading passes store it back, so writing
        // or building a type tree leaves the object's name alone.
        core::string name(GetName());
        transfer.Transfer(name, "m_Name");
        if constexpr (kIsSafeRead<TransferFunction> || kIsStreamedRead<TransferFunction>)
            NamedObject::SetName(name.c_str());
        // The order of these calls is the stored order, so moving one changes the format for
        // streamed data.
        transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
        transfer.Transfer(m_NavMeshBuildSettings, "m_NavMeshBuildSettings");
        transfer.Transfer(m_Heightmaps, "m_Heightmaps");
        transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
        transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
        transfer.Transfer(m_SourceBounds, "m_SourceBounds");
        transfer.Transfer(m_Rotation, "m_Rotation");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_AgentTypeID, "m_AgentTypeID");
        if constexpr (kIsSafeRead<TransferFunction>)
        {
            // Comes after m_NavMeshBuildSettings has been transferred, so that the values of the
            // old record win over whatever that step left there.
            if (transfer.StoredVersionIs(1))
            {
                NavMeshParams params;
                transfer.Transfer(params, "m_NavMeshParams");
                // Without this check, version 1 data that lacks the record would overwrite the
                // four settings with the zeros params starts with.
                if (transfer.DidReadLastProperty())
                {
                    m_NavMeshBuildSettings.agentHeight = params.walkableHeight;
                    m_NavMeshBuildSettings.agentRadius = params.walkableRadius;
                    m_NavMeshBuildSettings.agentClimb = params.walkableClimb;
                    m_NavMeshBuildSettings.cellSize = params.cellSize;
                }
            }
        }
    }
}

// These wrappers instantiate the template for each transfer type; its body is visible only here,
// so another type needs its own line.
void NavMeshData::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void NavMeshData::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void NavMeshData::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void NavMeshData::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void NavMeshData::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void NavMeshData::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }

// With tiles A, B, C, removedIndices {1} and new tiles D, E, the list becomes A, C, D, E and
// addedIndices {2, 3}. C moves from index 2 to 1, so indices a caller held before the call may be
// stale. addedIndices must not be the same array as removedIndices, because it is cleared first.
void NavMeshData::UpdateTiles(const dynamic_array<int32_t>& removedIndices, dynamic_array<NavMeshTileData>& newTiles, dynamic_array<int32_t>& addedIndices)
{
    addedIndices.clear();
    dynamic_array<NavMeshTileData> previous(std::move(m_NavMeshTiles));
    m_NavMeshTiles = dynamic_array<NavMeshTileData>(previous.get_memory_label());
    // Removal only empties the entry, and compaction follows in the next loop. The indices
    // therefore keep their old meaning throughout, and a repeated or out-of-range index does no
    // harm.
    for (int32_t index : removedIndices)
        if (index >= 0 && size_t(index) < previous.size())
        {
            previous[size_t(index)].m_MeshData = dynamic_array<uint8_t>();
            previous[size_t(index)].m_Hash = Hash128{};
        }
    for (NavMeshTileData& tile : previous)
        if (!tile.m_MeshData.empty())
            m_NavMeshTiles.push_back(std::move(tile));
    // New tiles are not filtered: one with an empty blob still gets an index, and the next update
    // drops it.
    for (NavMeshTileData& tile : newTiles)
    {
        addedIndices.push_back(int32_t(m_NavMeshTiles.size()));
        m_NavMeshTiles.push_back(std::move(tile));
    }
    newTiles.clear();
}

void NavMeshData::CleanupBeforeDestroy()
{
    // Has to run before the base class cleanup, while the arrays that loaded surfaces point into
    // still exist.
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->PurgeData(this);
    Super::CleanupBeforeDestroy();
}
