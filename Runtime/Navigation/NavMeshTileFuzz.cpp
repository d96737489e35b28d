// Fuzz target: tile blobs in either byte order (first input byte chooses) through the byte-order
// swaps, NavMesh::AddTile, the nearest-polygon query, a path search and the corner string pull.
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshTileFormat.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = [] {
        SetCurrentThreadAsMainThread();
        InitializeMemoryManager();
        return true;
    }();
    (void)initialised;
    if (size < 1 || size > (1u << 20))
        return 0;
    const bool foreign = (data[0] & 1) != 0;
    std::vector<uint32_t> storage((size - 1 + 3) / 4 + 1);
    unsigned char* blob = reinterpret_cast<unsigned char*>(storage.data());
    std::memcpy(blob, data + 1, size - 1);
    const size_t blobSize = size - 1;
    if (blobSize < sizeof(NavMeshTileHeader))
        return 0;
    if (foreign)
    {
        if (!NavMeshHeaderSwapEndian(blob) || !NavMeshDataSwapEndian(blob, blobSize))
            return 0;
    }

    NavMesh mesh;
    NavMeshBuildSettings settings;
    settings.cellSize = 0.2f;
    settings.tileSize = 50;
    const int32_t surface = mesh.CreateSurface(1, settings, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1));
    PolygonRef tile = 0;
    if (NavStatusFailed(mesh.AddTile(blob, int32_t(blobSize), 0, surface, &tile)))
        return 0;
    const NavMeshTileHeader* h = reinterpret_cast<const NavMeshTileHeader*>(blob);
    const Vector3f lo(h->boundsMin[0], h->boundsMin[1], h->boundsMin[2]);
    const Vector3f hi(h->boundsMax[0], h->boundsMax[1], h->boundsMax[2]);
    const Vector3f centre = (lo + hi) * 0.5f, extent = (hi - lo) * 0.5f + Vector3f(1, 1, 1);

    NavMeshQuery query(&mesh, 128);
    QueryFilter filter;
    PolygonRef a = 0, b = 0;
    Vector3f pa(0, 0, 0), pb(0, 0, 0);
    query.FindNearestPoly(lo, extent, filter, &a, &pa);
    query.FindNearestPoly(hi, extent, filter, &b, &pb);
    mesh.FindNearestPoly(0, centre, extent, nullptr);
    if (a == 0 || b == 0)
        return 0;
    if (NavStatusInProgress(query.BeginPathSearch(a, b, pa, pb, &filter)))
        query.ContinuePathSearch(1000, nullptr);
    int nodes = 0;
    query.FinishPathSearch(&nodes);
    PolygonRef path[64];
    int count = 0;
    query.CopyPathResult(path, &count, 64);
    Vector3f corners[16];
    uint8_t flags[16];
    PolygonRef refs[16];
    int cornerCount = 0;
    if (count > 0)
        query.StringPullPath(pa, pb, path, count, corners, flags, refs, &cornerCount, 16);
    NavMeshRaycastResult hit;
    query.Raycast(a, pa, pb, filter, hit, nullptr, nullptr, 0);
    Vector3f segments[64];
    query.GetPolyWallSegments(a, filter, segments, nullptr, &count, 32);
    mesh.RemoveTile(tile, surface, nullptr, nullptr);
    return 0;
}
