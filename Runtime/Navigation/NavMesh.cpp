/*
 * Keeps navigation tiles, polygon links and off-mesh connections in three growable pools with free
 * lists, and a sorted table of surfaces that maps grid cells to tile slots. AddTile validates a
 * data block, takes a slot and links the polygons inside the tile, then to neighbouring cells and
 * to connections. RemoveTile undoes the links and changes the slot's salt, so that old references
 * fail. Links form singly linked lists of pool indices ending in -1. Growing a pool can move it,
 * so pointers into it must not be kept across an allocation.
 */
#include "Runtime/Navigation/NavMesh.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshTileFormat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace navmesh_detail
{
// Shared by all NavMesh objects, so CreateSurface does not repeat an id in another mesh until the
// counter wraps.
std::atomic<int32_t> s_NextSurfaceID{ 1 };

// Grows a pool array to 4 or twice its capacity; null when it cannot.
template<class T>
T* GrowPool(T* array, uint32_t& capacity, uint32_t limit)
{
    // Capacities run 4, 8, 16 and so on; the second test catches a doubling that wraps. On failure
    // capacity is unchanged and the caller keeps its old pointer.
    const uint32_t newCapacity = capacity == 0 ? 4 : capacity * 2;
    if (newCapacity > limit || newCapacity <= capacity)
        return nullptr;
    void* block = ReallocateMemory(array, size_t(newCapacity) * sizeof(T), 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    T* grown = static_cast<T*>(block);
    // Zeroing matters for tiles: a null header is how the destructor and the reference checks
    // recognise an unused slot.
    std::memset(static_cast<void*>(grown + capacity), 0, size_t(newCapacity - capacity) * sizeof(T));
    capacity = newCapacity;
    return grown;
}

// Orders by x, then y, and leaves tileIndex out, so a search key can carry any index and still
// find its cell.
bool LookupLess(const NavMesh::TileLookup& a, const NavMesh::TileLookup& b)
{
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

// A box moved by a rotation and translation: the extent becomes the sum of the absolute
// rotated axes times the extent.
void TransformBox(const Quaternionf& rotation, const Vector3f& position, const Vector3f& center, const Vector3f& extent, bool inverse,
    Vector3f& outCenter, Vector3f& outExtent)
{
    // The images of the unit axes are the columns of the rotation matrix. A quarter turn about y
    // turns the extent (1, 2, 3) into (3, 2, 1); in general the result is the axis-aligned box
    // that just encloses the turned one.
    const Vector3f ax = inverse ? NavInverseRotate(rotation, Vector3f(1, 0, 0)) : NavRotate(rotation, Vector3f(1, 0, 0));
    const Vector3f ay = inverse ? NavInverseRotate(rotation, Vector3f(0, 1, 0)) : NavRotate(rotation, Vector3f(0, 1, 0));
    const Vector3f az = inverse ? NavInverseRotate(rotation, Vector3f(0, 0, 1)) : NavRotate(rotation, Vector3f(0, 0, 1));
    outCenter = inverse ? NavInverseRotate(rotation, center - position) : NavRotate(rotation, center) + position;
    outExtent = Vector3f(std::fabs(ax.x) * extent.x + std::fabs(ay.x) * extent.y + std::fabs(az.x) * extent.z,
        std::fabs(ax.y) * extent.x + std::fabs(ay.y) * extent.y + std::fabs(az.y) * extent.z,
        std::fabs(ax.z) * extent.x + std::fabs(ay.z) * extent.y + std::fabs(az.z) * extent.z);
}
}

using namespace navmesh_detail;

NavMesh::NavMesh()
    : m_TileFree(-1), m_TileCapacity(0), m_Tiles(nullptr), m_LinkFree(-1), m_LinkCapacity(0), m_Links(nullptr), m_ConnectionFree(-1),
      m_ConnectionCapacity(0), m_Connections(nullptr), m_FirstConnection(-1), m_ChangeCounter(1)
{
}

NavMesh::~NavMesh()
{
    for (uint32_t i = 0; i < m_TileCapacity; ++i)
    {
        NavMeshTile& tile = m_Tiles[i];
        // Such a slot was never filled or was emptied by RemoveTile, which has already dealt with
        // its memory.
        if (tile.header == nullptr)
            continue;
        if (tile.flags & kTileFreeData)
            FreeMemory(tile.data, kMemAI);
        FreeMemory(tile.firstLinks, kMemAI);
    }
    FreeMemory(m_Tiles, kMemAI);
    FreeMemory(m_Links, kMemAI);
    FreeMemory(m_Connections, kMemAI);
}

// Counts in unsigned arithmetic, where overflow is defined: 0x7FFFFFFF is followed by a negative
// value and 0xFFFFFFFF by 1, so the counter never becomes 0.
void NavMesh::AdvanceChangeCounter()
{
    uint32_t next = uint32_t(m_ChangeCounter) + 1;
    if (next == 0)
        next = 1;
    m_ChangeCounter = int32_t(next);
}

// ---- surfaces -------------------------------------------------------------------------------

NavMesh::SurfaceData* NavMesh::FindSurface(int32_t surfaceID)
{
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceID, [](const SurfaceEntry& e, int32_t id) { return e.first < id; });
    return it != m_Surfaces.end() && it->first == surfaceID ? &it->second : nullptr;
}

const NavMesh::SurfaceData* NavMesh::GetSurface(int32_t surfaceID) const
{
    return const_cast<NavMesh*>(this)->FindSurface(surfaceID);
}

NavMesh::SurfaceData& NavMesh::FindOrCreateSurface(int32_t surfaceID)
{
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceID, [](const SurfaceEntry& e, int32_t id) { return e.first < id; });
    if (it != m_Surfaces.end() && it->first == surfaceID)
        return it->second;
    // Inserting at the position the search returned keeps the ids sorted, which the binary
    // searches rely on. Init prepares the bounds so that AddTile can grow them box by box.
    SurfaceEntry entry;
    entry.first = surfaceID;
    entry.second.bounds.Init();
    entry.second.position = Vector3f(0, 0, 0);
    entry.second.rotation = Quaternionf(0, 0, 0, 0);
    it = m_Surfaces.insert(it, std::move(entry));
    return it->second;
}

int32_t NavMesh::CreateSurface(int32_t tileCountHint, const NavMeshBuildSettings& settings, const Vector3f& position, const Quaternionf& rotation)
{
    int32_t id;
    do
    {
        // The loop also asks FindSurface because AddTile and SetSurfaceSettings create entries
        // under ids chosen by their callers.
        id = s_NextSurfaceID.fetch_add(1);
        if (id <= 0)
        {
            // The counter wrapped: start again at 1 (0 is never a surface).
            int32_t expected = id + 1;
            // fetch_add left the counter at id + 1. The exchange resets it only if no other thread
            // has moved it since; either way the loop condition sees id <= 0 and draws again.
            s_NextSurfaceID.compare_exchange_strong(expected, 1);
            continue;
        }
    } while (id <= 0 || FindSurface(id) != nullptr);
    SurfaceData& surface = FindOrCreateSurface(id);
    surface.settings = settings;
    surface.position = position;
    surface.rotation = rotation;
    if (tileCountHint > 0)
        surface.tiles.reserve(size_t(tileCountHint));
    return id;
}

// Drops the surface with its cell table. Its tiles stay in the pool and can still be reached by
// reference until RemoveTile takes them out.
bool NavMesh::RemoveSurface(int32_t surfaceID)
{
    auto it = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surfaceID, [](const SurfaceEntry& e, int32_t id) { return e.first < id; });
    if (it == m_Surfaces.end() || it->first != surfaceID)
        return false;
    m_Surfaces.erase(it);
    return true;
}

void NavMesh::SetSurfaceSettings(int32_t surfaceID, const NavMeshBuildSettings& settings)
{
    FindOrCreateSurface(surfaceID).settings = settings;
}

QueryStatus NavMesh::GetSurfaceTransform(int32_t surfaceID, Vector3f& position, Quaternionf& rotation) const
{
    const SurfaceData* surface = GetSurface(surfaceID);
    if (surface == nullptr)
        return kStatusFailure;
    position = surface->position;
    rotation = surface->rotation;
    return kStatusSuccess;
}

// ---- pools ----------------------------------------------------------------------------------

int32_t NavMesh::AllocTile()
{
    // Takes the head of the free list and grows the pool when the list is empty. -1 means that the
    // limit or the memory is exhausted.
    if (m_TileFree < 0)
    {
        const uint32_t old = m_TileCapacity;
        NavMeshTile* grown = GrowPool(m_Tiles, m_TileCapacity, kNavMeshConnectionTileBits);
        if (grown == nullptr)
            return -1;
        m_Tiles = grown;
        // Pushed from the highest new index down, so the lowest comes out first: the first four
        // slots are handed out as 0, 1, 2, 3.
        for (uint32_t i = m_TileCapacity; i-- > old;)
        {
            m_Tiles[i].salt = 1;
            m_Tiles[i].nextFree = m_TileFree;
            m_TileFree = int32_t(i);
        }
    }
    const int32_t index = m_TileFree;
    m_TileFree = m_Tiles[index].nextFree;
    return index;
}

int32_t NavMesh::AllocLink()
{
    if (m_LinkFree < 0)
    {
        const uint32_t old = m_LinkCapacity;
        // The limit keeps indices within int32_t: doubling from 4, the pool reaches at most 2^30
        // links.
        NavMeshPolyLink* grown = GrowPool(m_Links, m_LinkCapacity, 0x7FFFFFFFu);
        if (grown == nullptr)
            return -1;
        m_Links = grown;
        for (uint32_t i = m_LinkCapacity; i-- > old;)
        {
            m_Links[i].next = m_LinkFree;
            m_LinkFree = int32_t(i);
        }
    }
    const int32_t index = m_LinkFree;
    m_LinkFree = m_Links[index].next;
    return index;
}

void NavMesh::FreeLink(int32_t index)
{
    // The link becomes the head of the free list. This overwrites next, so code walking a list
    // must read next before it frees a link.
    m_Links[index].target = 0;
    m_Links[index].next = m_LinkFree;
    m_LinkFree = index;
}

int32_t NavMesh::AllocConnection()
{
    if (m_ConnectionFree < 0)
    {
        const uint32_t old = m_ConnectionCapacity;
        OffMeshConnection* grown = GrowPool(m_Connections, m_ConnectionCapacity, 65536u);
        if (grown == nullptr)
            return -1;
        m_Connections = grown;
        for (uint32_t i = m_ConnectionCapacity; i-- > old;)
        {
            m_Connections[i].salt = 1;
            m_Connections[i].next = m_ConnectionFree;
            m_ConnectionFree = int32_t(i);
        }
    }
    const int32_t index = m_ConnectionFree;
    m_ConnectionFree = m_Connections[index].next;
    return index;
}

// ---- references -----------------------------------------------------------------------------

const NavMeshTile* NavMesh::GetTileByRef(PolygonRef ref) const
{
    // A reference holds when its slot exists, its salt is the slot's present one and the slot is
    // filled. Removing a tile changes the salt, so a reference to the old tile does not match the
    // next tile in that slot.
    if (ref == 0)
        return nullptr;
    const uint32_t index = DecodePolyIdTile(ref);
    if (index >= m_TileCapacity)
        return nullptr;
    const NavMeshTile* tile = &m_Tiles[index];
    if (tile->salt != DecodePolyIdSalt(ref) || tile->header == nullptr)
        return nullptr;
    return tile;
}

PolygonRef NavMesh::GetTileRef(const NavMeshTile* tile) const
{
    if (tile == nullptr)
        return 0;
    return EncodePolyRef(tile->salt, uint32_t(tile - m_Tiles), kPolyTypeGround, 0);
}

const NavMeshTile* NavMesh::GetTileAt(int32_t surfaceID, int32_t x, int32_t y) const
{
    const SurfaceData* surface = GetSurface(surfaceID);
    if (surface == nullptr)
        return nullptr;
    const TileLookup key{ x, y, 0 };
    auto it = std::lower_bound(surface->tiles.begin(), surface->tiles.end(), key, LookupLess);
    if (it == surface->tiles.end() || it->x != x || it->y != y)
        return nullptr;
    return &m_Tiles[it->tileIndex];
}

uint32_t NavMesh::GetPolyFlags(PolygonRef ref) const
{
    uint32_t flags;
    GetPolyFlagsAndArea(ref, &flags, nullptr);
    return flags;
}

uint8_t NavMesh::GetPolyArea(PolygonRef ref) const
{
    uint8_t area;
    GetPolyFlagsAndArea(ref, nullptr, &area);
    return area;
}

void NavMesh::GetPolyFlagsAndArea(PolygonRef ref, uint32_t* flags, uint8_t* area) const
{
    // Zeros come first because GetPolyFlags and GetPolyArea pass uninitialised variables and
    // return them whatever happens here.
    if (flags)
        *flags = 0;
    if (area)
        *area = 0;
    if (IsOffMeshConnectionRef(ref))
    {
        if (const OffMeshConnection* con = GetOffMeshConnection(ref))
        {
            if (flags)
                *flags = con->flags;
            if (area)
                *area = con->area;
        }
        return;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(GetTileAndPolyByRef(ref, &tile, &poly)))
        return;
    if (flags)
        *flags = poly->flags;
    if (area)
        *area = poly->area;
}

// Returns the address of an owner's list head, so that the same list code serves polygons and
// connections. Null when the reference does not resolve. For a connection the address lies inside
// the pool and is stale once that pool grows.
int32_t* NavMesh::FirstLinkSlot(PolygonRef owner)
{
    if (IsOffMeshConnectionRef(owner))
    {
        OffMeshConnection* con = GetConnectionMutable(owner);
        return con ? &con->firstLink : nullptr;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (NavStatusFailed(GetTileAndPolyByRef(owner, &tile, &poly)))
        return nullptr;
    return &const_cast<NavMeshTile*>(tile)->firstLinks[poly - tile->polygons];
}

const NavMeshPolyLink* NavMesh::GetFirstLink(PolygonRef ref) const
{
    const int32_t* slot = const_cast<NavMesh*>(this)->FirstLinkSlot(ref);
    return slot && *slot >= 0 ? &m_Links[*slot] : nullptr;
}

// Writes the polygon's vertices and, per edge, a row of slotsPerEdge neighbour references, 0 where
// unused; the arrays must have room for vertexCount entries and rows. Connections and references
// that do not resolve return 0 and leave both arrays untouched.
int NavMesh::GetPolyGeometry(PolygonRef ref, Vector3f* vertices, PolygonRef* neighbours, int slotsPerEdge) const
{
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    if (IsOffMeshConnectionRef(ref) || NavStatusFailed(GetTileAndPolyByRef(ref, &tile, &poly)))
        return 0;
    const int n = poly->vertexCount;
    if (vertices)
        for (int i = 0; i < n; ++i)
            vertices[i] = tile->vertices[poly->vertices[i]];
    if (neighbours)
    {
        std::fill(neighbours, neighbours + n * slotsPerEdge, PolygonRef(0));
        for (int32_t li = tile->firstLinks[poly - tile->polygons]; li >= 0; li = m_Links[li].next)
        {
            const NavMeshPolyLink& link = m_Links[li];
            if (IsOffMeshConnectionRef(link.target) || link.edge >= n)
                continue;
            // With three slots per edge, links of edge 2 go to slots 6 to 8. The first free slot
            // is taken; links that no longer fit into the row are left out.
            PolygonRef* row = neighbours + link.edge * slotsPerEdge;
            for (int k = 0; k < slotsPerEdge; ++k)
                if (row[k] == 0)
                {
                    row[k] = link.target;
                    break;
                }
        }
    }
    return n;
}

// ---- frames ---------------------------------------------------------------------------------

// ---- tiles ----------------------------------------------------------------------------------

QueryStatus NavMesh::AddTile(unsigned char* data, int32_t dataSize, int32_t flags, int32_t surfaceID, PolygonRef* result)
{
    // A failure from here to AllocTile returns before any surface or tile is changed, and data is
    // not freed.
    const QueryStatus valid = ValidateNavMeshTile(data, dataSize);
    if (NavStatusFailed(valid))
        return valid;
    const NavMeshTileHeader* header = reinterpret_cast<const NavMeshTileHeader*>(data);

    int32_t* firstLinks = nullptr;
    if (header->polygonCount > 0)
    {
        firstLinks = static_cast<int32_t*>(
            AllocateMemory(sizeof(int32_t) * size_t(header->polygonCount), 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (firstLinks == nullptr)
            return kStatusFailure | kStatusOutOfMemory;
    }
    const int32_t tileIndex = AllocTile();
    if (tileIndex < 0)
    {
        FreeMemory(firstLinks, kMemAI);
        return kStatusFailure | kStatusOutOfMemory;
    }

    SurfaceData& surface = FindOrCreateSurface(surfaceID);
    const TileLookup entry{ header->x, header->y, tileIndex };
    auto it = std::lower_bound(surface.tiles.begin(), surface.tiles.end(), entry, LookupLess);
    // A second tile for the same cell takes over the entry. The older one stays in the pool,
    // reachable by its reference but no longer by GetTileAt.
    if (it != surface.tiles.end() && it->x == entry.x && it->y == entry.y)
        it->tileIndex = tileIndex;
    else
        surface.tiles.insert(it, entry);

    const Vector3f bmin(header->boundsMin[0], header->boundsMin[1], header->boundsMin[2]);
    const Vector3f bmax(header->boundsMax[0], header->boundsMax[1], header->boundsMax[2]);
    Vector3f worldCenter, worldExtent;
    // The header's box is in the surface's frame, while the surface bounds are in world space.
    // They only grow here, and RemoveTile leaves them as they are.
    TransformBox(surface.rotation, surface.position, (bmin + bmax) * 0.5f, (bmax - bmin) * 0.5f, false, worldCenter, worldExtent);
    const MinMaxAABB worldBounds(worldCenter - worldExtent, worldCenter + worldExtent);
    surface.bounds.Encapsulate(worldBounds.m_Min);
    surface.bounds.Encapsulate(worldBounds.m_Max);

    NavMeshTile& tile = m_Tiles[tileIndex];
    NavMeshTileSections sections;
    GetNavMeshTileSections(data, sections);
    tile.surfaceID = surfaceID;
    tile.header = header;
    tile.firstLinks = firstLinks;
    // -1 is the empty list. This has to precede ConnectIntLinks, which pushes links in front of
    // these heads.
    for (int32_t i = 0; i < header->polygonCount; ++i)
        firstLinks[i] = -1;
    tile.polygons = sections.polygons;
    tile.vertices = sections.vertices;
    tile.detailMeshes = sections.detailMeshes;
    tile.detailVertices = sections.detailVertices;
    tile.detailTriangles = sections.detailTriangles;
    tile.bvNodes = sections.bvNodes;
    tile.data = data;
    tile.dataSize = dataSize;
    tile.flags = flags;
    tile.nextFree = -1;

    // q and -q are the same rotation, so w near 1 and w near -1 both count as identity. Within
    // 1e-5 of it, and with the position equally close to the origin, the tile gets exact identity
    // values and hasTransform = 0.
    const Quaternionf& r = surface.rotation;
    const float dIdentity = r.x * r.x + r.y * r.y + r.z * r.z + (r.w - 1) * (r.w - 1);
    const float dNegIdentity = r.x * r.x + r.y * r.y + r.z * r.z + (r.w + 1) * (r.w + 1);
    const float eps2 = 1e-5f * 1e-5f;
    if (SqrMagnitude(surface.position) <= eps2 && (dIdentity <= eps2 || dNegIdentity <= eps2))
    {
        tile.rotation = Quaternionf(0, 0, 0, 1);
        tile.position = Vector3f(0, 0, 0);
        tile.hasTransform = 0;
    }
    else
    {
        tile.rotation = surface.rotation;
        tile.position = surface.position;
        tile.hasTransform = 1;
    }

    ConnectIntLinks(tileIndex);

    static const int kDX[4] = { 1, 0, -1, 0 };
    static const int kDY[4] = { 0, 1, 0, -1 };
    const float tolerance = surface.settings.cellSize;
    for (int s = 0; s < 4; ++s)
    {
        // Computed in 64 bits, so that a tile at x = INT32_MAX skips the cell at x + 1 instead of
        // overflowing.
        const int64_t nx = int64_t(header->x) + kDX[s], ny = int64_t(header->y) + kDY[s];
        if (nx < INT32_MIN || nx > INT32_MAX || ny < INT32_MIN || ny > INT32_MAX)
            continue;
        const NavMeshTile* neighbour = GetTileAt(surfaceID, int32_t(nx), int32_t(ny));
        if (neighbour == nullptr)
            continue;
        const int32_t neighbourIndex = int32_t(neighbour - m_Tiles);
        // Sides are the even numbers 0 to 6 and the opposite one is (side + 4) & 6, which pairs 0
        // with 4 and 2 with 6. A link belongs to one owner, so each direction gets its own call.
        ConnectExternalLinks(tileIndex, neighbourIndex, 2 * s, tolerance);
        ConnectExternalLinks(neighbourIndex, tileIndex, (2 * s + 4) & 6, tolerance);
    }

    AttachConnectionsToTile(tileIndex, worldBounds, surface.settings.agentRadius, surface.settings.agentClimb);
    AdvanceChangeCounter();

    if (result)
        *result = EncodePolyRef(m_Tiles[tileIndex].salt, uint32_t(tileIndex), kPolyTypeGround, 0);
    return kStatusSuccess;
}

void NavMesh::ConnectIntLinks(int32_t tileIndex)
{
    for (int32_t i = 0; i < m_Tiles[tileIndex].header->polygonCount; ++i)
    {
        const NavMeshTile& tile = m_Tiles[tileIndex];
        const NavMeshPolygon& poly = tile.polygons[i];
        const PolygonRef base = EncodePolyRef(tile.salt, uint32_t(tileIndex), kPolyTypeGround, 0);
        // Links are pushed at the head, so going from the last edge down leaves the list in
        // ascending edge order.
        for (int e = poly.vertexCount - 1; e >= 0; --e)
        {
            // The code is a polygon index + 1: 3 means polygon 2 of this tile. Edges with 0 or
            // with kNavMeshExternalLink set get no link here.
            const uint16_t code = poly.neighbours[e];
            if (code == 0 || (code & kNavMeshExternalLink))
                continue;
            const int32_t li = AllocLink();
            if (li < 0)
                continue;
            NavMeshPolyLink& link = m_Links[li];
            link.target = base | PolygonRef(code - 1);
            link.edge = uint8_t(e);
            link.side = kNavMeshLinkInternalSide;
            link.rangeMin = 0;
            link.rangeMax = 0;
            link.next = m_Tiles[tileIndex].firstLinks[i];
            m_Tiles[tileIndex].firstLinks[i] = li;
        }
    }
}

// Removes the first link from owner to target; a link the other way needs its own call. For a
// connection the link's edge is the index of its end, and that end's polygon is cleared as well.
void NavMesh::RemoveLinkTo(PolygonRef owner, PolygonRef target)
{
    int32_t* slot = FirstLinkSlot(owner);
    if (slot == nullptr)
        return;
    // prev points at the field holding the current index, either the list head or a link's next,
    // so both are unlinked in the same way.
    for (int32_t* prev = slot; *prev >= 0; prev = &m_Links[*prev].next)
    {
        const int32_t li = *prev;
        if (m_Links[li].target != target)
            continue;
        const uint8_t end = m_Links[li].edge;
        *prev = m_Links[li].next;
        // The list must be closed around the link before this call, because FreeLink overwrites
        // its next.
        FreeLink(li);
        if (IsOffMeshConnectionRef(owner))
            if (OffMeshConnection* con = GetConnectionMutable(owner))
                if (end < 2)
                    con->ends[end].polygon = 0;
        return;
    }
}

bool NavMesh::AddLinkToOwner(PolygonRef owner, PolygonRef target, uint8_t edge, uint8_t side, uint8_t rangeMin, uint8_t rangeMax)
{
    const int32_t li = AllocLink();
    if (li < 0)
        return false;
    int32_t* slot = FirstLinkSlot(owner);
    if (slot == nullptr)
    {
        // Without an owner no list would hold the link, so it goes back to the pool.
        FreeLink(li);
        return false;
    }
    NavMeshPolyLink& link = m_Links[li];
    link.target = target;
    link.edge = edge;
    link.side = side;
    link.rangeMin = rangeMin;
    link.rangeMax = rangeMax;
    link.next = *slot;
    *slot = li;
    return true;
}

QueryStatus NavMesh::RemoveTile(PolygonRef ref, int32_t surfaceID, unsigned char** data, int32_t* dataSize)
{
    if (ref == 0)
        return kStatusFailure | kStatusInvalidParam;
    const uint32_t tileIndex = DecodePolyIdTile(ref);
    if (tileIndex >= m_TileCapacity || m_Tiles[tileIndex].salt != DecodePolyIdSalt(ref) || m_Tiles[tileIndex].header == nullptr)
        return kStatusFailure | kStatusInvalidParam;

    // The lookup entry goes only when it still maps this slot: a newer tile in the same cell
    // keeps its entry (and stays reachable) when the older one is removed.
    SurfaceData& surface = FindOrCreateSurface(surfaceID);
    {
        const NavMeshTileHeader* header = m_Tiles[tileIndex].header;
        const TileLookup key{ header->x, header->y, 0 };
        auto it = std::lower_bound(surface.tiles.begin(), surface.tiles.end(), key, LookupLess);
        if (it != surface.tiles.end() && it->x == key.x && it->y == key.y && it->tileIndex == int32_t(tileIndex))
            surface.tiles.erase(it);
    }

    const PolygonRef base = EncodePolyRef(m_Tiles[tileIndex].salt, tileIndex, kPolyTypeGround, 0);
    const int32_t polygonCount = m_Tiles[tileIndex].header->polygonCount;
    for (int32_t i = 0; i < polygonCount; ++i)
    {
        const PolygonRef self = base | PolygonRef(i);
        int32_t li = m_Tiles[tileIndex].firstLinks[i];
        while (li >= 0)
        {
            // Read now, since FreeLink reuses the field for the free list.
            const int32_t next = m_Links[li].next;
            const PolygonRef target = m_Links[li].target;
            // Links between polygons of this tile need no counterpart removed, as the loop frees
            // the lists of all its polygons. Other owners lose their link back to this polygon.
            if (TileRefOf(target) != base || IsOffMeshConnectionRef(target))
                RemoveLinkTo(target, self);
            FreeLink(li);
            li = next;
        }
        // A later RemoveLinkTo for this polygon must find an empty list, not links that are
        // already in the free list.
        m_Tiles[tileIndex].firstLinks[i] = -1;
    }

    // The loop above reached connections through the tile's own links. This one finds connections
    // that link into the tile without a link back and would otherwise keep a target in the removed
    // tile.
    for (int32_t ci = m_FirstConnection; ci >= 0; ci = m_Connections[ci].next)
    {
        const PolygonRef conRef = ConnectionRef(ci);
        int32_t li = m_Connections[ci].firstLink;
        while (li >= 0)
        {
            const int32_t next = m_Links[li].next;
            const PolygonRef target = m_Links[li].target;
            if (!IsOffMeshConnectionRef(target) && TileRefOf(target) == base)
            {
                RemoveLinkTo(conRef, target);
                RemoveLinkTo(target, conRef);
            }
            li = next;
        }
    }

    NavMeshTile& tile = m_Tiles[tileIndex];
    // The block is either freed here or handed back through data and dataSize. header points into
    // it, so it must not be read after this.
    if (tile.flags & kTileFreeData)
    {
        FreeMemory(tile.data, kMemAI);
        if (data)
            *data = nullptr;
        if (dataSize)
            *dataSize = 0;
    }
    else
    {
        if (data)
            *data = tile.data;
        if (dataSize)
            *dataSize = tile.dataSize;
    }
    FreeMemory(tile.firstLinks, kMemAI);
    tile.firstLinks = nullptr;
    tile.flags = 0;
    tile.header = nullptr;
    tile.polygons = nullptr;
    tile.vertices = nullptr;
    tile.detailMeshes = nullptr;
    tile.detailVertices = nullptr;
    tile.detailTriangles = nullptr;
    tile.bvNodes = nullptr;
    tile.data = nullptr;
    tile.dataSize = 0;
    // From here on references to the old tile fail the salt check. The slot becomes the head of
    // the free list and is the next one AllocTile returns.
    tile.salt = NextSalt(tile.salt);
    tile.nextFree = m_TileFree;
    m_TileFree = int32_t(tileIndex);
    AdvanceChangeCounter();
    return kStatusSuccess;
}

// ---- detail meshes --------------------------------------------------------------------------

void GetDetailTriangle(const NavMeshTile* tile, const NavMeshPolygon* poly, int t, Vector3f out[3])
{
    // Corner numbers below vertexCount name the polygon's own vertices, higher ones the extra
    // detail vertices: in a polygon of 4, corner 5 is detailVertices[firstVertex + 1]. poly must
    // belong to tile, as its index comes from the pointer difference, and t must lie below
    // triangleCount; neither is checked.
    const NavMeshDetailMesh& dm = tile->detailMeshes[poly - tile->polygons];
    const NavMeshDetailTriangle& tri = tile->detailTriangles[dm.firstTriangle + uint32_t(t)];
    for (int k = 0; k < 3; ++k)
    {
        const uint16_t v = tri.v[k];
        out[k] = v < poly->vertexCount ? tile->vertices[poly->vertices[v]] : tile->detailVertices[dm.firstVertex + (v - poly->vertexCount)];
    }
}

namespace navmesh_detail
{
// Closest point of triangle abc to p by the vertex, edge and interior regions.
Vector3f ClosestPointOnTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // d1 to d6 project p, seen from a, b and c in turn, onto the edges ab and ac. Their signs tell
    // in which region p falls.
    const Vector3f ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    const Vector3f bp = p - b;
    const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    // vc is the unscaled weight of corner c; when it is not positive, p lies on or beyond edge ab.
    // d1 - d3 is the squared length of ab: with a at x = 0, b at x = 4 and p at x = 1, d1 = 4, d3
    // = -12 and the factor is 4 / 16 = 0.25.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    const Vector3f cp = p - c;
    const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // No vertex or edge claimed p. Dividing the weights va, vb and vc by their sum gives the
    // projection of p onto the triangle's plane.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}
}

// Tries the polygon's detail triangles in turn and keeps the point with the smallest squared
// distance; on a tie the earlier one stays. Without triangles the result is false and closest is
// not written. No transform is applied, so point must be in the frame of the tile's vertices.
bool ClosestPointOnDetailMesh(const NavMeshTile* tile, const NavMeshPolygon* poly, const Vector3f& point, Vector3f& closest)
{
    const NavMeshDetailMesh& dm = tile->detailMeshes[poly - tile->polygons];
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (int t = 0; t < dm.triangleCount; ++t)
    {
        Vector3f v[3];
        GetDetailTriangle(tile, poly, t, v);
        const Vector3f c = ClosestPointOnTriangle(point, v[0], v[1], v[2]);
        const float d = SqrMagnitude(c - point);
        if (!found || d < best)
        {
            best = d;
            closest = c;
            found = true;
        }
    }
    return found;
}
