// NavMeshManager: the process-wide owner of run-time navigation. It creates the navigation mesh
// with its shared query, the height query, the crowd and the carving schedule when first
// needed, turns every NavMeshData a loaded scene names into one surface of the mesh (once per
// asset, removed with the last scene that uses it) and serves the tile operations of carving
// and background builds. Reached through GetNavMeshManager. Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Navigation/NavMeshBuildSettings.h"
#include "Runtime/Navigation/NavMeshTypes.h"

#include <cstdint>

class CrowdManager;
class HeightMeshQuery;
class NavMesh;
class NavMeshBuildManager;
class NavMeshAgent;
class OffMeshLink;
class NavMeshCarving;
class NavMeshData;
class NavMeshObstacle;
class NavMeshQuery;
struct NavMeshTileData;

struct TileBounds
{
    Vector3f boundsMin;
    Vector3f boundsMax;
    int32_t surfaceID;
    int32_t tileIndex;
};

class NavMeshManager
{
public:
    struct LoadedSurface
    {
        LoadedSurface() : tileRefs(kMemDynamicArray), offMeshRefs(kMemDynamicArray) {}
        int32_t surfaceID = 0;
        NavMeshData* data = nullptr;
        dynamic_array<PolygonRef> tileRefs; // by the data's tile index; 0: not loaded
        dynamic_array<PolygonRef> offMeshRefs;
    };
    struct RegisteredObstacle
    {
        NavMeshObstacle* obstacle;
        int32_t carvingHandle; // -1: no carving slot
        uint64_t crowdHandle;  // 0: no crowd obstacle
    };
    struct SceneNavMeshData
    {
        NavMeshData* data;
        SceneHandle scene;
        int32_t surfaceID; // 0: loading failed
    };

    NavMeshManager();
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // The mesh.
    bool CreateMesh();
    void Cleanup();
    void CleanupIfUnused();
    NavMesh* GetNavMesh() const { return m_Mesh; }
    NavMeshQuery* GetQuery() const { return m_Query; }
    HeightMeshQuery* GetHeightQuery() const { return m_HeightQuery; }
    CrowdManager* GetCrowd() const { return m_Crowd; }
    NavMeshCarving* GetCarving() const { return m_Carving; }
    NavMeshBuildManager* GetBuildManager() const { return m_BuildManager; }

    // Surfaces and loading.
    void AddSceneData(SceneHandle scene, NavMeshData* data);
    int32_t LoadData(NavMeshData* data);
    void RemoveSurface(int32_t surfaceID);
    void PurgeData(const NavMeshData* data);
    void GetSurfacesOfData(dynamic_array<int32_t>& out, const NavMeshData* data) const;
    const dynamic_array<LoadedSurface>& GetSurfaces() const { return m_Surfaces; }
    const dynamic_array<SceneNavMeshData>& GetSceneData() const { return m_SceneData; }

    // Scene events (the hooks forward here).
    void OnSceneUnloaded(SceneHandle scene);
    void OnScenesMerged(SceneHandle from, SceneHandle to);
    // Instance IDs of the data of every loaded surface: never unloaded as unused.
    void GetUsedDataInstanceIDs(dynamic_array<int32_t>& out) const;

    // The navigation update (player-loop slot 52): the script-side pre-update, carving results
    // installed, then finished background builds completed.
    void Update();

    // Agent components, from activation to deactivation (registering makes no mesh).
    void RegisterAgent(NavMeshAgent& agent, int32_t& index);
    void UnregisterAgent(int32_t& index);
    const dynamic_array<NavMeshAgent*>& GetAgents() const { return m_Agents; }
    // The crowd step: the crowd updated by the frame's delta time, then every agent's transform
    // written back in parallel jobs and the changes dispatched on this thread.
    void UpdateCrowd(float deltaTime);
    void SyncAgentTransforms(float deltaTime);
    // The runs the write-back cuts n agents into: at most 16, longer ones last. Returns the count.
    static int SplitAgentRuns(int agentCount, int runs[16]);
    // Agents not yet in the crowd try again (a surface or tile arrived).
    void ReattachComponents();

    // Off-mesh link components (registering makes an empty mesh when there is none; registered
    // links keep it alive) and the connection operations they use; without a mesh each does
    // nothing and gives 0 or false.
    void RegisterOffMeshLink(OffMeshLink& link, int32_t& index);
    void UnregisterOffMeshLink(int32_t& index);
    const dynamic_array<OffMeshLink*>& GetOffMeshLinks() const { return m_OffMeshLinks; }
    PolygonRef AddOffMeshConnection(const Vector3f& start, const Vector3f& end, int32_t userID, int32_t bidirectional, uint32_t area,
        int32_t agentTypeID);
    void RemoveOffMeshConnection(PolygonRef ref);
    void SetOffMeshConnectionCostModifier(PolygonRef ref, float cost);
    void SetOffMeshConnectionActivated(PolygonRef ref, bool activated);
    bool GetOffMeshConnectionEndPoints(PolygonRef ref, Vector3f& start, Vector3f& end) const;

    // Obstacle components, from activation to deactivation; index is the obstacle's place in
    // the registry (-1 when out).
    void RegisterObstacle(NavMeshObstacle& obstacle, int32_t& index);
    void UnregisterObstacle(int32_t& index);
    const dynamic_array<RegisteredObstacle>& GetObstacles() const { return m_Obstacles; }
    // Obstacle states into the crowd and into carving.
    void SyncObstacles();
    // The obstacle step (player-loop slot 59): sync, then carving prepared and started (and
    // applied at once while the world is not playing).
    void UpdateObstacles();

    // Tile operations of carving and builds; an unknown surface ID does nothing (or gives null).
    // GetTileData and GetSurfaceBuildSettings are also read by the carve jobs.
    void GetTileBounds(dynamic_array<TileBounds>& out) const;
    const NavMeshTileData* GetTileData(int32_t surfaceID, int32_t tileIndex) const;
    const NavMeshBuildSettings* GetSurfaceBuildSettings(int32_t surfaceID) const;
    void RemoveTile(int32_t surfaceID, int32_t tileIndex);
    void RemoveTiles(int32_t surfaceID, const dynamic_array<int32_t>& tileIndices);
    void RestoreTile(int32_t surfaceID, int32_t tileIndex);
    void ReplaceTile(int32_t surfaceID, int32_t tileIndex, unsigned char* blob, int32_t size);
    void UpdateSurfaceTiles(int32_t surfaceID, const NavMeshBuildSettings& settings, const dynamic_array<int32_t>& addedTileIndices);
    Vector3f GetQueryExtents(int32_t agentTypeID) const;

    float GetPredictionTime() const { return m_PredictionTime; }
    int32_t GetPathIterations() const { return m_PathIterations; }

private:
    LoadedSurface* FindSurface(int32_t surfaceID);
    const LoadedSurface* FindSurface(int32_t surfaceID) const;
    int32_t AddSurface(NavMeshData& data);
    void RefreshCarving(int32_t surfaceID);
    bool TileHoldsBlob(PolygonRef ref, const NavMeshTileData& tile) const;

    float m_PredictionTime = 2.0f;
    int32_t m_PathIterations = 100;
    Vector3f m_FallbackExtents{ 0.5f, 0.4f, 0.5f };
    CrowdManager* m_Crowd = nullptr;
    NavMeshCarving* m_Carving = nullptr;
    NavMeshBuildManager* m_BuildManager = nullptr;
    NavMesh* m_Mesh = nullptr;
    NavMeshQuery* m_Query = nullptr;
    HeightMeshQuery* m_HeightQuery = nullptr;
    dynamic_array<LoadedSurface> m_Surfaces;
    dynamic_array<SceneNavMeshData> m_SceneData;
    dynamic_array<RegisteredObstacle> m_Obstacles;
    dynamic_array<NavMeshAgent*> m_Agents;
    dynamic_array<OffMeshLink*> m_OffMeshLinks;
};

// Null before CreateNavMeshManager and after DestroyNavMeshManager.
NavMeshManager* GetNavMeshManager();
// Where the manager takes the memory of its mesh, query and height query (size, alignment;
// null when there is none). A null function puts back the memory manager's, which answers null
// without its report; tests hand in one that fails to see the refusals.
typedef void* (*NavMeshObjectAllocator)(size_t size, size_t alignment);
void SetNavMeshObjectAllocator(NavMeshObjectAllocator allocate);
void CreateNavMeshManager();
void DestroyNavMeshManager();
