/*
 * Keeps the navigation mesh's tiles in step with carving obstacles that appear, move and vanish.
 * Prepare compares obstacle versions and turns the changes into a list of tiles to rebuild,
 * Schedule starts one job per listed tile, and ApplyResults waits for the jobs and swaps the tiles
 * in the manager. They must run in that order. m_Tiles and m_Results run in parallel: a job reads
 * and writes only its own index, so neither array may be resized while jobs are running.
 */
#include "Runtime/Navigation/NavMeshCarving.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshCarveTile.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>

namespace
{
// Touching boxes count as overlapping, since the comparisons include equality.
bool Overlaps(const MinMaxAABB& a, const MinMaxAABB& b)
{
    return a.m_Min.x <= b.m_Max.x && a.m_Max.x >= b.m_Min.x && a.m_Min.y <= b.m_Max.y && a.m_Max.y >= b.m_Min.y && a.m_Min.z <= b.m_Max.z &&
        a.m_Max.z >= b.m_Min.z;
}

bool OverlapsAny(const MinMaxAABB& box, const dynamic_array<MinMaxAABB>& list)
{
    for (const MinMaxAABB& b : list)
        if (Overlaps(box, b))
            return true;
    return false;
}
}

NavMeshCarving::NavMeshCarving(NavMeshManager& manager)
    : m_Manager(manager), m_NewSurfaces(kMemAI), m_Tiles(kMemAI), m_Obstacles(kMemAI), m_FreeSlots(kMemAI), m_DirtyBounds(kMemAI), m_Results(kMemAI)
{
}

NavMeshCarving::~NavMeshCarving()
{
    // Jobs hold a pointer to this object and write into m_Results, so they must end before
    // anything is freed. Blobs that were never applied still belong to this object.
    CompleteJobFence(m_JobFence);
    for (TileCarveResult& r : m_Results)
        if (r.data != nullptr)
            FreeMemory(r.data, kMemAI);
}

void NavMeshCarving::AddObstacle(const NavMeshCarvingObstacle& obstacle, int32_t& handle)
{
    int32_t slot;
    if (!m_FreeSlots.empty())
    {
        slot = m_FreeSlots.back();
        m_FreeSlots.pop_back();
    }
    else
    {
        // The handle is the slot's index. Slots are reused but never erased, so other handles stay
        // valid.
        slot = int32_t(m_Obstacles.size());
        m_Obstacles.push_back();
    }
    CarvingObstacle& o = m_Obstacles[slot];
    // Only the address is kept, so the obstacle must stay alive until RemoveObstacle.
    o.obstacle = &obstacle;
    // Version -1 means that no shape has been computed. Prepare then takes the obstacle as changed
    // without marking old bounds as vacated.
    o.version = -1;
    o.shape = NavMeshCarveShape();
    o.shape.shape = -1;
    o.bounds = MinMaxAABB();
    handle = slot;
}

void NavMeshCarving::RemoveObstacle(int32_t& handle)
{
    if (handle < 0 || size_t(handle) >= m_Obstacles.size() || m_Obstacles[handle].obstacle == nullptr)
    {
        handle = -1;
        return;
    }
    CarvingObstacle& o = m_Obstacles[handle];
    o.obstacle = nullptr;
    // A slot whose shape was never computed left nothing to restore.
    if (o.version != -1)
        m_DirtyBounds.push_back(o.bounds);
    // The old bounds are already saved in m_DirtyBounds, so a new obstacle may reset this slot
    // before the next Prepare.
    m_FreeSlots.push_back(handle);
    handle = -1;
}

void NavMeshCarving::AddSurface(int32_t surfaceID)
{
    // Keeps the list sorted and free of duplicates, which the binary search in Prepare relies on.
    int32_t* at = std::lower_bound(m_NewSurfaces.begin(), m_NewSurfaces.end(), surfaceID);
    if (at == m_NewSurfaces.end() || *at != surfaceID)
        m_NewSurfaces.insert(at, surfaceID);
}

void NavMeshCarving::CollectShapes(const MinMaxAABB& box, TileCarveData& tile) const
{
    // Shapes come out in slot order, which depends on the history of adds and removes. The job
    // sorts them before carving.
    for (const CarvingObstacle& o : m_Obstacles)
        if (o.obstacle != nullptr && Overlaps(box, o.bounds))
            tile.shapes.push_back(o.shape);
}

void NavMeshCarving::Prepare()
{
    // Surfaces added so far stay listed after this return and are handled by a later pass.
    if (m_Obstacles.empty() && m_DirtyBounds.empty())
        return;
    dynamic_array<MinMaxAABB> changed(kMemTempAlloc);
    for (CarvingObstacle& o : m_Obstacles)
    {
        if (o.obstacle == nullptr)
            continue;
        const int32_t version = o.obstacle->GetCarvingVersion();
        if (version == o.version)
            continue;
        // A move touches two places, so the old bounds must be saved before the shape is
        // overwritten. The tiles left behind are found through m_DirtyBounds, those at the new
        // place through changed.
        if (o.version != -1)
            m_DirtyBounds.push_back(o.bounds);
        o.version = version;
        o.obstacle->GetCarveShape(o.shape);
        o.bounds = o.shape.bounds;
        changed.push_back(o.bounds);
    }
    if (changed.empty() && m_DirtyBounds.empty() && m_NewSurfaces.empty())
        return;

    const NavMesh* mesh = m_Manager.GetNavMesh();
    dynamic_array<TileBounds> tiles(kMemTempAlloc);
    m_Manager.GetTileBounds(tiles);
    int32_t surfaceID = 0;
    bool isNewSurface = false;
    Vector3f position(0, 0, 0);
    Quaternionf rotation(0, 0, 0, 1);
    for (const TileBounds& tb : tiles)
    {
        const NavMeshBuildSettings* settings = m_Manager.GetSurfaceBuildSettings(tb.surfaceID);
        if (settings == nullptr || mesh == nullptr)
            continue;
        // Obstacles reach tiles within an agent's reach beyond the tile, and up to one agent
        // height above it.
        const float widen = settings->agentRadius * 1.415f;
        const Vector3f lo = tb.boundsMin - Vector3f(widen, 0.0f, widen);
        const Vector3f hi = tb.boundsMax + Vector3f(widen, settings->agentHeight, widen);
        // The transform and the new-surface test are looked up again only when the surface differs
        // from the previous tile's.
        if (tb.surfaceID != surfaceID)
        {
            surfaceID = tb.surfaceID;
            mesh->GetSurfaceTransform(surfaceID, position, rotation);
            isNewSurface = std::binary_search(m_NewSurfaces.begin(), m_NewSurfaces.end(), surfaceID);
        }
        MinMaxAABB world;
        // The bits of i choose the corner, so i = 5 takes hi.x, lo.y and hi.z. For a rotated
        // surface the world box is larger than the tile, so it may pick up shapes that cut
        // nothing; the carver then reports the tile as unchanged.
        for (int i = 0; i < 8; ++i)
            world.Encapsulate(position + NavRotate(rotation, Vector3f((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z)));

        TileCarveData tile;
        tile.surfaceID = tb.surfaceID;
        tile.tileIndex = tb.tileIndex;
        tile.surfacePosition = position;
        tile.surfaceRotation = rotation;
        bool schedule = false;
        // The order of the branches matters. A tile in both vacated and changed bounds must take
        // the vacated branch, which schedules it even with no shapes left.
        if (isNewSurface)
        {
            CollectShapes(world, tile);
            schedule = !tile.shapes.empty();
        }
        else if (OverlapsAny(world, m_DirtyBounds))
        {
            // Vacated: rebuilt even without shapes, which brings the baked tile back.
            CollectShapes(world, tile);
            schedule = true;
        }
        else if (OverlapsAny(world, changed))
        {
            // Gathers the unchanged obstacles too, because the job starts from the baked tile and
            // would otherwise lose their holes.
            CollectShapes(world, tile);
            schedule = !tile.shapes.empty();
        }
        if (schedule)
            m_Tiles.push_back(std::move(tile));
    }
    m_Results.resize_initialized(m_Tiles.size(), TileCarveResult{ nullptr, 0, 0 });
    m_NewSurfaces.clear();
    m_DirtyBounds.clear();
}

void NavMeshCarving::CarveTileJob(void* userData, unsigned index)
{
    NavMeshCarving& self = *static_cast<NavMeshCarving*>(userData);
    TileCarveData& tile = self.m_Tiles[index];
    TileCarveResult& result = self.m_Results[index];
    // If the job returns early this status stays, and ApplyResults then removes the tile without
    // putting another in its place.
    result = TileCarveResult{ nullptr, 0, kCarveTileBadData };
    // Carving starts from the baked data, not from the last carved tile, so holes don't pile up as
    // an obstacle moves.
    const NavMeshTileData* baked = self.m_Manager.GetTileData(tile.surfaceID, tile.tileIndex);
    const NavMeshBuildSettings* settings = self.m_Manager.GetSurfaceBuildSettings(tile.surfaceID);
    if (baked == nullptr || settings == nullptr)
        return;
    SortCarveShapes(tile.shapes.data(), int(tile.shapes.size()));
    result.status = CarveTile(&result.data, &result.size, baked->m_MeshData.data(), int32_t(baked->m_MeshData.size()), tile.shapes.data(),
        int32_t(tile.shapes.size()), tile.surfacePosition, tile.surfaceRotation, settings->agentHeight, settings->agentRadius,
        settings->cellSize / 64.0f);
}

void NavMeshCarving::Schedule()
{
    if (m_Tiles.empty())
        return;
    // From here until the fence completes, jobs read the manager's tile data and settings as well
    // as the two arrays.
    ScheduleJobForEach(m_JobFence, &NavMeshCarving::CarveTileJob, this, int(m_Tiles.size()), nullptr);
}

void NavMeshCarving::ApplyResults()
{
    CompleteJobFence(m_JobFence);
    m_JobFence.Clear();
    for (size_t i = 0; i < m_Tiles.size(); ++i)
    {
        const TileCarveData& tile = m_Tiles[i];
        TileCarveResult& result = m_Results[i];
        // Unchanged brings back the baked tile, which is also how a tile with no shapes left loses
        // its old holes. A carved result without data leaves the tile removed, as nothing walkable
        // survived.
        if (result.status == kCarveTileUnchanged)
            m_Manager.RestoreTile(tile.surfaceID, tile.tileIndex);
        else
        {
            m_Manager.RemoveTile(tile.surfaceID, tile.tileIndex);
            if (result.status == kCarveTileCarved && result.data != nullptr && result.size > 0)
            {
                m_Manager.ReplaceTile(tile.surfaceID, tile.tileIndex, result.data, result.size);
                // The manager now has the blob; clearing the pointer keeps the free below from
                // releasing it.
                result.data = nullptr;
            }
        }
        if (result.data != nullptr)
            FreeMemory(result.data, kMemAI);
    }
    // Prepare appends to m_Tiles, so leftovers would be carved again and shift the indices of the
    // next pass.
    m_Tiles.clear();
    m_Results.clear_dealloc();
}
