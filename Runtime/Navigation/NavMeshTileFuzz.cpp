// Fuzz target. Byte 0, bits 1-2, picks the input: 0 a tile blob, 1 a stored NavMeshData, 2 a
// stored NavMeshProjectSettings. A tile blob in either byte order (bit 0) goes through the
// byte-order swaps, NavMesh::AddTile, the nearest-polygon query, a path search and the corner
// string pull. A stored object is read by the reader of bits 3-4 (0 streamed, 1 streamed
// byte-swapped, 2 name-checked against the class's own tree, 3 that with the byte order
// swapped) and then used as loading uses it: the data's tiles, height data and links go into a
// mesh and a height query that are asked questions; the settings answer their lookups.
#include "Runtime/Core/Logging.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshTileFormat.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/Testing/NavMeshFuzzSupport.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace navmeshtilefuzz
{
// Built while the first input is handled and kept for the whole process. The object path
// dereferences both trees, so it may run only after that setup.
TypeTree* s_DataTree = nullptr;
TypeTree* s_SettingsTree = nullptr;

// The mesh and the height query work on memory owned by the data object, so both are locals that
// are gone before the caller destroys it.
void UseData(NavMeshData& data)
{
    NavMesh mesh;
    const int32_t surface = mesh.CreateSurface(int32_t(data.m_NavMeshTiles.size()), data.m_NavMeshBuildSettings, data.m_Position, data.m_Rotation);
    for (NavMeshTileData& tile : data.m_NavMeshTiles)
        if (!tile.m_MeshData.empty())
            mesh.AddTile(tile.m_MeshData.data(), int32_t(tile.m_MeshData.size()), 0, surface, nullptr);
    for (const AutoOffMeshLinkData& link : data.m_OffMeshLinks)
    {
        OffMeshConnectionParams p{};
        p.start = link.m_Start;
        p.end = link.m_End;
        p.up = Vector3f(0, 1, 0);
        p.costModifier = -1.0f;
        // Stored values can be anything. The masks reduce the direction to 0 or 1 and the area to
        // 0 through 31 before they reach the mesh.
        p.bidirectional = link.m_LinkDirection & 1;
        p.flags = 1;
        p.area = link.m_Area & 31;
        p.linkType = link.m_LinkType;
        p.agentTypeID = data.m_AgentTypeID;
        mesh.AddOffMeshConnection(p, data.m_NavMeshBuildSettings.agentRadius, data.m_NavMeshBuildSettings.agentClimb);
    }
    HeightMeshQuery heights;
    heights.AddHeightData(surface, &data.m_HeightMeshes, &data.m_Heightmaps, data.m_NavMeshBuildSettings.cellSize, data.m_NavMeshBuildSettings.agentClimb);
    const Vector3f centre = data.m_SourceBounds.m_Center;
    // Grown by one unit on each axis, so that flat or empty stored bounds still give a box with
    // some volume.
    const Vector3f extent = data.m_SourceBounds.m_Extent + Vector3f(1, 1, 1);
    NavMeshQuery query(&mesh, 64);
    QueryFilter filter;
    filter.agentTypeID = data.m_AgentTypeID;
    PolygonRef ref = 0;
    // Starts at the centre, so the height lookup at the end has a defined position even if the
    // search finds nothing.
    Vector3f nearest = centre;
    query.FindNearestPoly(centre, extent, filter, &ref, &nearest);
    for (const HeightMeshData& hm : data.m_HeightMeshes)
    {
        // A copy, because the height query takes the position by reference to change it, and the
        // stored bounds should stay as read.
        Vector3f p = hm.m_Bounds.m_Center;
        heights.SetPositionHeight(p);
    }
    heights.SetPositionHeight(nearest);
}

void UseSettings(NavMeshProjectSettings& settings)
{
    // Runs past area 31 on purpose, so that the lookup also has to answer for indices 32 and 33.
    for (unsigned i = 0; i < 34; ++i)
        settings.GetAreaCost(i);
    // Covers one index below the range and one past its end. A null answer is skipped, and each
    // entry found is looked up again by its agent type.
    for (int i = -1; i <= settings.GetSettingsCount(); ++i)
        if (const NavMeshBuildSettings* s = settings.GetSettingsByIndex(i))
            settings.GetSettingsByAgentTypeID(s->agentTypeID);
}

// Reads the stored object of class T into a fresh one and uses it.
template<class T>
void ReadAndUse(dynamic_array<uint8_t>& bytes, const TypeTree& tree, int reader, void (*use)(T&))
{
    T* object = Object::Produce<T>();
    // Gives the fields defined values before the read, since damaged or short input may not set
    // them all.
    object->ResetToDefaults();
    ReadObjectWithFuzzedReaderOf4(*object, tree, bytes, reader);
    use(*object);
    // Destroyed only after the use function has returned, as that function builds structures over
    // the object's arrays.
    Object::DestroyAndFree(object);
}

int FuzzObject(const uint8_t* data, size_t size, bool projectSettings, int reader)
{
    // The fuzzer's input is const, while the reader takes a mutable array, so it works on a copy.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    if (projectSettings)
        ReadAndUse<NavMeshProjectSettings>(bytes, *s_SettingsTree, reader, &UseSettings);
    else
        ReadAndUse<NavMeshData>(bytes, *s_DataTree, reader, &UseData);
    return 0;
}
} // namespace navmeshtilefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace navmeshtilefuzz;
    // A function-local static, so this setup runs once, on the first input, before any path needs
    // the type trees.
    static bool initialised = [] {
        navtest::InitializeNavigationForFuzzing();
        NavMeshData* navData = Object::Produce<NavMeshData>();
        s_DataTree = new TypeTree();
        GenerateTypeTree(*navData, *s_DataTree, 0);
        Object::DestroyAndFree(navData);
        NavMeshProjectSettings* settings = Object::Produce<NavMeshProjectSettings>();
        settings->ResetToDefaults();
        s_SettingsTree = new TypeTree();
        GenerateTypeTree(*settings, *s_SettingsTree, 0);
        Object::DestroyAndFree(settings);
        return true;
    }();
    (void)initialised;
    // Byte 0 must exist to choose the input, and the cap of 1 MiB bounds the work and memory for
    // one run.
    if (size < 1 || size > (1u << 20))
        return 0;
    // For example 0x0A has 1 in bits 1-2 and 1 in bits 3-4: a stored NavMeshData read
    // byte-swapped. The value 3 is not a separate input and takes the tile path like 0.
    const int input = (data[0] >> 1) & 3;
    if (input == 1 || input == 2)
        return FuzzObject(data + 1, size - 1, input == 2, (data[0] >> 3) & 3);
    const bool foreign = (data[0] & 1) != 0;
    // Words instead of bytes, so that the blob is aligned for the header and sections read in
    // place. The size is rounded up with one word to spare: 73 blob bytes get 20 words, or 80
    // bytes.
    std::vector<uint32_t> storage((size - 1 + 3) / 4 + 1);
    unsigned char* blob = reinterpret_cast<unsigned char*>(storage.data());
    std::memcpy(blob, data + 1, size - 1);
    const size_t blobSize = size - 1;
    // Must precede the header swap, which reads a full header without being told the size.
    if (blobSize < sizeof(NavMeshTileHeader))
        return 0;
    if (foreign)
    {
        // The order matters: the data swap needs the native header that the first call leaves
        // behind.
        if (!NavMeshHeaderSwapEndian(blob) || !NavMeshDataSwapEndian(blob, blobSize))
            return 0;
    }

    // Declared after the storage and so destroyed before it, because an added tile is used in
    // place and not copied.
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
    // The added unit keeps the search box from collapsing when the tile's bounds are flat or a
    // single point.
    const Vector3f centre = (lo + hi) * 0.5f, extent = (hi - lo) * 0.5f + Vector3f(1, 1, 1);

    NavMeshQuery query(&mesh, 128);
    QueryFilter filter;
    PolygonRef a = 0, b = 0;
    Vector3f pa(0, 0, 0), pb(0, 0, 0);
    // The path runs between the polygons nearest to the two opposite corners of the bounds, which
    // tends to cross as much of the tile as possible.
    query.FindNearestPoly(lo, extent, filter, &a, &pa);
    query.FindNearestPoly(hi, extent, filter, &b, &pb);
    mesh.FindNearestPoly(0, centre, extent, nullptr);
    if (a == 0 || b == 0)
        return 0;
    // The step limit of 1000 bounds a run. The finishing call below comes either way, so it also
    // sees searches that are incomplete or did not start.
    if (NavStatusInProgress(query.BeginPathSearch(a, b, pa, pb, &filter)))
        query.ContinuePathSearch(1000, nullptr);
    int nodes = 0;
    query.FinishPathSearch(&nodes);
    PolygonRef path[64];
    // Stays 0 if no path is copied, and then the corner search is skipped for want of a first
    // polygon.
    int count = 0;
    query.CopyPathResult(path, &count, 64);
    // The three corner arrays share the limit of 16 passed to the string pull, so they must be
    // resized together.
    Vector3f corners[16];
    uint8_t flags[16];
    PolygonRef refs[16];
    int cornerCount = 0;
    if (count > 0)
        query.StringPullPath(pa, pb, path, count, corners, flags, refs, &cornerCount, 16);
    NavMeshRaycastResult hit;
    query.Raycast(a, pa, pb, filter, hit, nullptr, nullptr, 0);
    Vector3f segments[64];
    // The limit of 32 counts segments, each with two end points, which is why the array holds 64
    // vectors. The path's count is reused, as the path is no longer needed.
    query.GetPolyWallSegments(a, filter, segments, nullptr, &count, 32);
    // Removing the tile explicitly also runs the unlinking code on whatever links the input
    // produced.
    mesh.RemoveTile(tile, surface, nullptr, nullptr);
    return 0;
}
