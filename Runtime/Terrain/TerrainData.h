// TerrainData: the terrain asset (class 156): its texture layers (SplatDatabase), its trees
// (TreeCollection), its detail objects (DetailDatabase) and its heights (Heightmap), and the
// sorted set of game objects whose registered Terrain uses it, which UpdateUsers tells of every
// change (flags of TerrainChangedFlags, also sent to the game objects as "OnTerrainChanged").
// Main thread, except AwakeOnLoadingThread.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/TreeCollection.h"

#include <cstdint>

// What changed in a terrain data, as its users hear it.
enum TerrainChangedFlags : int32_t
{
    kHeightmapChanged = 1,
    kTreeInstancesChanged = 2,
    kHeightmapChangedDeferred = 4, // patches refresh their level-of-detail error
    kFlushAllRenderers = 8,        // every derived renderer goes at once
    kRemoveDirtyDetails = 16,      // the detail patches marked dirty go at once
    kTerrainDataDestroying = 256,
};

class TerrainData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(TerrainData, NamedObject)
public:
    static constexpr int32_t kClassID = 156;
    // The limits the terrain tools and scripts are told (fixed numbers of the data format).
    static constexpr int32_t kMaximumResolution = 34816;
    static constexpr int32_t kMinimumDetailResolutionPerPatch = 8;
    static constexpr int32_t kMaximumDetailResolutionPerPatch = 1000;
    static constexpr int32_t kMaximumDetailPatchCount = 10000;
    static constexpr int32_t kMinimumAlphamapResolution = 16;
    static constexpr int32_t kMaximumAlphamapResolution = 2048;
    static constexpr int32_t kMinimumBaseMapResolution = 16;
    static constexpr int32_t kMaximumBaseMapResolution = 2048;

    explicit TerrainData(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TerrainData() override;

    // Registers the shutdown hook that deletes every terrain data before the other objects.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeOnLoadingThread() override;
    // The heightmap's consistency, the trees' validation, the detail layers' removal.
    void CheckConsistency() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    const SplatDatabase& GetSplatDatabase() const { return m_SplatDatabase; }
    TreeCollection& GetTreeDatabase() { return m_TreeDatabase; }
    const TreeCollection& GetTreeDatabase() const { return m_TreeDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    const DetailDatabase& GetDetailDatabase() const { return m_DetailDatabase; }
    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }

    int32_t GetAlphamapResolution() const { return m_SplatDatabase.GetAlphamapResolution(); }
    void SetAlphamapResolution(int32_t resolution) { m_SplatDatabase.SetAlphamapResolution(resolution); }

    // The users: instance IDs of game objects, ascending, without duplicates.
    void AddUser(int32_t gameObjectInstanceID);
    void RemoveUser(int32_t gameObjectInstanceID);
    const dynamic_array<int32_t>& GetUsers() const { return m_Users; }
    // Tells every user's Terrain (directly) and game object (the message) of the change.
    void UpdateUsers(int32_t flags);

private:
    SplatDatabase m_SplatDatabase;
    TreeCollection m_TreeDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    dynamic_array<int32_t> m_Users;
};
