// NavMeshData assets over written tiles and a manager to load them, for the manager, carving
// and component tests (with a safe read of stored records): a data asset of tiles in a row along x, 10 units each, 2 x 2 quads.
#pragma once

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/Testing/NavMeshTileWriter.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <vector>

namespace navtest
{
struct DataFixture
{
    NavMeshData* data;

    explicit DataFixture(int tiles = 2, int32_t version = kNavMeshVersion)
    {
        EnsureObjectModel();
        data = Object::Produce<NavMeshData>();
        data->ResetToDefaults();
        NavMeshBuildSettings& s = data->m_NavMeshBuildSettings;
        s.agentRadius = 0.5f;
        s.agentHeight = 2.0f;
        s.agentClimb = 0.4f;
        s.cellSize = 0.2f;
        s.tileSize = 50;
        for (int i = 0; i < tiles; ++i)
        {
            std::vector<unsigned char> blob = WriteTile(MakeGridTile(i, 0, 10.0f, 2, 0.0f, false));
            reinterpret_cast<NavMeshTileHeader*>(blob.data())->version = version;
            NavMeshTileData& tile = data->m_NavMeshTiles.push_back();
            tile.m_MeshData.assign(blob.begin(), blob.end());
        }
    }
    ~DataFixture()
    {
        if (data != nullptr)
            Object::DestroyAndFree(data);
    }
    DataFixture(const DataFixture&) = delete;
    DataFixture& operator=(const DataFixture&) = delete;
};

// Reads an object from a stored record's bytes and type tree through the safe reader (older
// versions and other layouts).
template<class Stored>
void ReadStoredSafe(Object& object, Stored& stored)
{
    TypeTree tree;
    transfertest::GenerateTree(stored, tree);
    const auto bytes = transfertest::WriteStreamed(stored);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    ReadObjectSafe(object, tree, reader, 0, data.size(), 0);
}

// The process's navigation manager, made on first use and shared by the tests after.
inline NavMeshManager& ProcessNavMeshManager()
{
    EnsureObjectModel();
    if (GetNavMeshManager() == nullptr)
        CreateNavMeshManager();
    return *GetNavMeshManager();
}

// Whether the loaded tile of a surface is the data's own baked blob (not a carved one).
inline bool HoldsBakedTile(const NavMeshManager& manager, int32_t surfaceID, int32_t tileIndex)
{
    for (const NavMeshManager::LoadedSurface& s : manager.GetSurfaces())
        if (s.surfaceID == surfaceID)
        {
            const NavMeshTile* tile = manager.GetNavMesh()->GetTileByRef(s.tileRefs[tileIndex]);
            return tile != nullptr && tile->data == s.data->m_NavMeshTiles[tileIndex].m_MeshData.data();
        }
    return false;
}
}
