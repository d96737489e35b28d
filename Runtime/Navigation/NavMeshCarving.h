// NavMeshCarving: the carving obstacles of the navigation manager, which of them changed, which
// loaded tiles must be rebuilt, the rebuilds on the job system (one CarveTile per tile) and
// their installation through the manager. Main thread, except the carve jobs: between Schedule
// and ApplyResults nothing may touch the tiles, the results or the surfaces' baked data.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Navigation/NavMeshCarveHulls.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

class NavMeshManager;

// What carving asks of an obstacle: its shape, and a version that changes whenever the shape
// does (the obstacle component implements it).
class NavMeshCarvingObstacle
{
public:
    virtual int32_t GetCarvingVersion() const = 0;
    virtual void GetCarveShape(NavMeshCarveShape& shape) const = 0;

protected:
    ~NavMeshCarvingObstacle() = default;
};

class NavMeshCarving
{
public:
    struct CarvingObstacle
    {
        NavMeshCarveShape shape;
        MinMaxAABB bounds;
        const NavMeshCarvingObstacle* obstacle; // null: a free slot
        int32_t version;                        // -1: new slot
    };
    struct TileCarveData
    {
        TileCarveData() : shapes(kMemAI) {}
        int32_t surfaceID;
        int32_t tileIndex;
        Vector3f surfacePosition;
        Quaternionf surfaceRotation;
        dynamic_array<NavMeshCarveShape> shapes;
    };
    struct TileCarveResult
    {
        unsigned char* data;
        int32_t size;
        int32_t status;
    };

    explicit NavMeshCarving(NavMeshManager& manager);
    ~NavMeshCarving();
    NavMeshCarving(const NavMeshCarving&) = delete;
    NavMeshCarving& operator=(const NavMeshCarving&) = delete;

    void AddObstacle(const NavMeshCarvingObstacle& obstacle, int32_t& handle);
    void RemoveObstacle(int32_t& handle);
    void AddSurface(int32_t surfaceID);

    // Each time carving runs: ApplyResults (finishing any earlier job), Prepare, Schedule, and
    // later ApplyResults again.
    void Prepare();
    void Schedule();
    void ApplyResults();

    const dynamic_array<int32_t>& GetNewSurfaces() const { return m_NewSurfaces; }
    const dynamic_array<TileCarveData>& GetScheduledTiles() const { return m_Tiles; }

private:
    static void CarveTileJob(void* userData, unsigned index);
    void CollectShapes(const MinMaxAABB& box, TileCarveData& tile) const;

    NavMeshManager& m_Manager;
    JobFence m_JobFence;
    dynamic_array<int32_t> m_NewSurfaces;
    dynamic_array<TileCarveData> m_Tiles;
    dynamic_array<CarvingObstacle> m_Obstacles;
    dynamic_array<int32_t> m_FreeSlots;
    dynamic_array<MinMaxAABB> m_DirtyBounds;
    dynamic_array<TileCarveResult> m_Results;
};
