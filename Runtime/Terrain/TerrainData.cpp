#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainTransfer.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(TerrainData)

namespace terraindata_detail
{
// At shutdown, once the other objects are gone, the terrain data made at run time goes before
// the hidden objects (its own textures among them) are deleted.
void DeleteAllTerrainData()
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(TerrainData::GetTypeStatic(), all);
    for (Object* data : all)
        Object::DestroyAndFree(data);
}
} // namespace terraindata_detail

TerrainData::TerrainData(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, &m_TreeDatabase), m_Heightmap(this),
      m_Users(kMemTerrain)
{
}

// The members go in reverse: the users, then the heightmap (which unlinks its colliders and
// releases its height field), the detail and tree stores and the texture layers.
TerrainData::~TerrainData() = default;

void TerrainData::InitializeClass() { GetGlobalCallbacks().cleanupAfterObjectsDestroyed.Register(&terraindata_detail::DeleteAllTerrainData); }

void TerrainData::CleanupClass() { GetGlobalCallbacks().cleanupAfterObjectsDestroyed.Unregister(&terraindata_detail::DeleteAllTerrainData); }

template<class TransferFunction>
void TerrainData::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", kHideInEditorMask);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", kHideInEditorMask);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kHideInEditorMask);
}
ORVEX_DEFINE_BINARY_TRANSFERS(TerrainData)

void TerrainData::CheckConsistency()
{
    m_Heightmap.CheckConsistency();
    m_TreeDatabase.ValidateInstances();
    m_DetailDatabase.RemoveInvalidLayers();
}

void TerrainData::AwakeOnLoadingThread()
{
    m_SplatDatabase.GenerateBaseMap(true);
    m_DetailDatabase.SetPrototypesDirty();
    m_DetailDatabase.PackPreloadedAtlas();
}

void TerrainData::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    m_SplatDatabase.AwakeAfterLoad();
    m_DetailDatabase.PreparePrototypes();
    m_TreeDatabase.PreparePrototypes();
    UpdateUsers(kFlushAllRenderers);
    m_Heightmap.CreatePhysicsHeightField();
    m_Heightmap.RebuildColliders();
}

void TerrainData::CleanupBeforeDestroy()
{
    // The users hear of it while everything is still there.
    UpdateUsers(kTerrainDataDestroying);
    m_SplatDatabase.DestroyBaseTextures();
    m_TreeDatabase.ReleasePreparedMaterials();
    m_DetailDatabase.DestroyAtlasTexture();
    NamedObject::CleanupBeforeDestroy();
}

void TerrainData::AddUser(int32_t gameObjectInstanceID)
{
    const auto at = std::lower_bound(m_Users.begin(), m_Users.end(), gameObjectInstanceID);
    if (at == m_Users.end() || *at != gameObjectInstanceID)
        m_Users.insert(at, gameObjectInstanceID);
}

void TerrainData::RemoveUser(int32_t gameObjectInstanceID)
{
    const auto at = std::lower_bound(m_Users.begin(), m_Users.end(), gameObjectInstanceID);
    if (at != m_Users.end() && *at == gameObjectInstanceID)
        m_Users.erase(at);
}

void TerrainData::UpdateUsers(int32_t flags)
{
    // The handlers (scripts receive the message) may add or remove users while the walk runs:
    // it walks a copy.
    dynamic_array<int32_t> users(kMemTempAlloc);
    users.assign(m_Users.begin(), m_Users.end());
    for (int32_t id : users)
    {
        GameObject* go = PPtr<GameObject>::Dereference(id);
        if (go == nullptr)
            continue;
        if (Terrain* terrain = go->QueryComponent<Terrain>())
            terrain->OnTerrainChanged(flags);
        // A handler above may have destroyed the game object.
        go = PPtr<GameObject>::Dereference(id);
        if (go == nullptr)
            continue;
        MessageData data(&BuiltinTypes::Int, flags);
        go->SendMessage(Messages::kTerrainChanged, data);
    }
}
