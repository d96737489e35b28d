// Off-mesh connections: records in the mesh's connection pool, attached at their ends to the
// polygons they land on, so that searches treat them as nodes of the polygon graph.
#include "Runtime/Navigation/NavMesh.h"

#include "Runtime/Navigation/NavMeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace navmesh_offmesh
{
// Vectors of length 1e-5 or less come back as zero, so a connection whose sideways axis has
// collapsed gets a zero offset instead of a division by almost nothing.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float len = Magnitude(v);
    return len > 1e-5f ? v / len : Vector3f(0, 0, 0);
}

// Boxes that merely touch count as overlapping. This matters because a connection without width
// can have a box with no thickness on some axis.
bool BoxesOverlap(const MinMaxAABB& a, const MinMaxAABB& b)
{
    return a.m_Min.x <= b.m_Max.x && a.m_Max.x >= b.m_Min.x && a.m_Min.y <= b.m_Max.y && a.m_Max.y >= b.m_Min.y && a.m_Min.z <= b.m_Max.z
        && a.m_Max.z >= b.m_Min.z;
}
}

using namespace navmesh_offmesh;

// The ref carries the slot's current salt, so a ref built before a salt change no longer matches
// the slot. Code that has to find links stored under a ref must call this before the salt moves
// on.
PolygonRef NavMesh::ConnectionRef(int32_t index) const
{
    return EncodePolyRef(m_Connections[index].salt, kNavMeshConnectionTileBits, kPolyTypeOffMeshConnection, uint32_t(index));
}

// Resolves a ref in steps: kind and tile bits first, then the index against the pool size, and the
// salt last, since reading it needs a valid index. The salt comparison rejects refs to a removed
// connection whose slot has been reused.
OffMeshConnection* NavMesh::GetConnectionMutable(PolygonRef ref)
{
    if (!IsOffMeshConnectionRef(ref) || DecodePolyIdTile(ref) != kNavMeshConnectionTileBits)
        return nullptr;
    const uint32_t index = DecodePolyIdPoly(ref);
    if (index >= m_ConnectionCapacity || m_Connections[index].salt != DecodePolyIdSalt(ref))
        return nullptr;
    return &m_Connections[index];
}

const OffMeshConnection* NavMesh::GetOffMeshConnection(PolygonRef ref) const
{
    return const_cast<NavMesh*>(this)->GetConnectionMutable(ref);
}

const OffMeshConnection* NavMesh::GetFirstOffMeshConnection() const
{
    return m_FirstConnection >= 0 ? &m_Connections[m_FirstConnection] : nullptr;
}

// Yields connections newest first, as additions go to the head of the list.
// RemoveOffMeshConnection reuses `next` for the free list, so a caller that removes while walking
// must fetch the following connection beforehand.
const OffMeshConnection* NavMesh::GetNextOffMeshConnection(const OffMeshConnection* con) const
{
    return con && con->next >= 0 ? &m_Connections[con->next] : nullptr;
}

// Fills a pool slot, attaches it to the mesh at once and returns its ref, or 0 when no slot is
// available. A valid ref does not mean the ends found polygons; unattached ones can be picked up
// later by AttachConnectionsToTile.
PolygonRef NavMesh::AddOffMeshConnection(const OffMeshConnectionParams& params, float agentRadius, float agentClimb)
{
    const int32_t index = AllocConnection();
    if (index < 0)
        return 0;
    OffMeshConnection& con = m_Connections[index];
    // The salt has to survive the memset below, otherwise refs to the slot's earlier occupants
    // could become valid again.
    const uint32_t salt = con.salt;
    // Clearing also sets both `ends[].polygon` to 0, which ConnectOffMeshConnection reads as "not
    // attached yet".
    std::memset(static_cast<void*>(&con), 0, sizeof(con));
    con.salt = salt;
    con.next = m_FirstConnection;
    m_FirstConnection = index;

    con.ends[0].position = params.start;
    con.ends[1].position = params.end;
    con.up = params.up;
    con.width = params.width;
    con.costModifier = params.costModifier < 0.0f ? -1.0f : params.costModifier;
    con.bidirectional = params.bidirectional;
    con.flags = params.flags;
    con.area = params.area;
    con.linkType = params.linkType;
    con.userID = params.userID;
    con.agentTypeID = params.agentTypeID;
    const Vector3f delta = params.end - params.start;
    const float len = Magnitude(delta);
    // Coinciding ends give no direction, so +Z stands in. With up (0,1,0) the axes then become X =
    // (1,0,0) and Z = (0,0,1).
    const Vector3f direction = len < 1e-5f ? Vector3f(0, 0, 1) : delta / len;
    // Not unit length when `up` is slanted against the direction, and zero when they are parallel,
    // so code that needs the width offset normalises it first.
    con.axisX = Cross(params.up, direction);
    con.axisZ = Cross(con.axisX, params.up);

    con.bounds.Init();
    if (params.width <= 0.0f)
    {
        con.bounds.Encapsulate(params.start);
        con.bounds.Encapsulate(params.end);
    }
    else
    {
        // Half the width to each side of both ends. With up = +Y, width 2 and a run from (0,0,0)
        // to (0,0,5), the box spans x -1..1 and z 0..5.
        const Vector3f half = NormalizedOrZero(con.axisX) * (params.width * 0.5f);
        con.bounds.Encapsulate(params.start + half);
        con.bounds.Encapsulate(params.start - half);
        con.bounds.Encapsulate(params.end + half);
        con.bounds.Encapsulate(params.end - half);
    }
    // Zero is a usable link index, so the cleared field must become -1 before connecting; for a
    // wide connection that step starts by walking this list.
    con.firstLink = -1;
    const PolygonRef ref = ConnectionRef(index);
    ConnectOffMeshConnection(index, agentRadius, agentClimb);
    AdvanceChangeCounter();
    return ref;
}

// Drops the links in both directions: each polygon the connection points to loses its link back,
// then the connection's own link is freed. The polygons' links are found by ref, so this has to
// run while the slot still has the salt they were made with.
void NavMesh::UnlinkConnection(int32_t index)
{
    const PolygonRef conRef = ConnectionRef(index);
    int32_t li = m_Connections[index].firstLink;
    while (li >= 0)
    {
        const int32_t next = m_Links[li].next;
        RemoveLinkTo(m_Links[li].target, conRef);
        FreeLink(li);
        li = next;
    }
    m_Connections[index].firstLink = -1;
}

// Can be run again on a live connection. One without width fills in just the ends still
// unattached, while a wide one is rebuilt from nothing, since a new tile may add polygons along
// segments already linked.
void NavMesh::ConnectOffMeshConnection(int32_t index, float agentRadius, float agentClimb)
{
    const PolygonRef conRef = ConnectionRef(index);
    if (m_Connections[index].width <= 0.0f)
    {
        for (int e = 0; e < 2; ++e)
        {
            OffMeshConnection& con = m_Connections[index];
            // Keeps a repeated call from adding second copies of the links of an attached end.
            if (con.ends[e].polygon != 0)
                continue;
            Vector3f nearest;
            const PolygonRef poly = FindNearestPoly(con.agentTypeID, con.ends[e].position, Vector3f(agentRadius, agentClimb, agentRadius), &nearest);
            if (poly == 0 || !IsValidPolyRef(poly))
                continue;
            const Vector3f& p = con.ends[e].position;
            const float dx = nearest.x - p.x, dz = nearest.z - p.z;
            // The horizontal limit is a circle, tighter than the box extents passed to the search.
            // With radius 0.5, a point 0.4 away in both x and z gives 0.32 > 0.25 and is refused.
            if (dx * dx + dz * dz > agentRadius * agentRadius || std::fabs(nearest.y - p.y) > agentClimb)
                continue;
            con.ends[e].segmentStart = nearest;
            con.ends[e].segmentEnd = nearest;
            con.ends[e].polygon = poly;
            const bool bidirectional = (con.bidirectional & 1) != 0;
            // The edge field stores the end number, which the end point queries read back. The
            // link towards the polygon lets a search leave the connection; the reverse one lets it
            // enter, so end 1 gets that just for bidirectional connections.
            AddLinkToOwner(conRef, poly, uint8_t(e), kNavMeshLinkInternalSide, 0, 0);
            if (e == 0 || bidirectional)
                AddLinkToOwner(poly, conRef, uint8_t(e), kNavMeshLinkInternalSide, 0, 0);
        }
        return;
    }

    UnlinkConnection(index);
    for (int e = 0; e < 2; ++e)
    {
        OffMeshConnection& con = m_Connections[index];
        Vector3f axis = NormalizedOrZero(con.axisX);
        // The second segment runs opposite to the first, so fraction t on one end faces 1 - t on
        // the other. GetOffMeshConnectionEndPointsAt depends on this.
        if (e == 1)
            axis = -axis;
        const Vector3f half = axis * (con.width * 0.5f);
        con.ends[e].segmentStart = con.ends[e].position - half;
        con.ends[e].segmentEnd = con.ends[e].position + half;
        const Vector3f segStart = con.ends[e].segmentStart, segEnd = con.ends[e].segmentEnd;
        const int32_t agentType = con.agentTypeID;
        const bool entered = e == 0 || (con.bidirectional & 1) != 0;

        PolygonRef refs[32];
        float intervals[64];
        int count = 0;
        FindPolygonsOverlappingSegment(agentType, segStart, segEnd, agentClimb, refs, intervals, &count, 32);
        for (int i = 0; i < count; ++i)
        {
            if (!IsValidPolyRef(refs[i]))
                continue;
            m_Connections[index].ends[e].polygon = refs[i];
            const int r0 = NavRangeByte(intervals[2 * i]);
            const int r1 = NavRangeByte(intervals[2 * i + 1]);
            // Ranges are kept as bytes; a polygon whose share of the segment collapses to a single
            // byte value gets no link.
            if (r0 >= r1)
                continue;
            AddLinkToOwner(conRef, refs[i], uint8_t(e), kNavMeshLinkInternalSide, uint8_t(r0), uint8_t(r1));
            if (entered)
                AddLinkToOwner(refs[i], conRef, uint8_t(e), kNavMeshLinkInternalSide, uint8_t(r0), uint8_t(r1));
        }
    }
}

void NavMesh::AttachConnectionsToTile(int32_t tileIndex, const MinMaxAABB& worldBounds, float agentRadius, float agentClimb)
{
    const int32_t agentType = m_Tiles[tileIndex].header->agentTypeID;
    for (int32_t ci = m_FirstConnection; ci >= 0; ci = m_Connections[ci].next)
    {
        if (m_Connections[ci].agentTypeID != agentType || !BoxesOverlap(m_Connections[ci].bounds, worldBounds))
            continue;
        ConnectOffMeshConnection(ci, agentRadius, agentClimb);
    }
}

// Links go first, because finding them needs the old salt. The slot then leaves the live list
// before its `next` field is overwritten to chain it into the free list.
QueryStatus NavMesh::RemoveOffMeshConnection(PolygonRef ref)
{
    OffMeshConnection* con = GetConnectionMutable(ref);
    if (con == nullptr)
        return kStatusFailure | kStatusInvalidParam;
    const int32_t index = int32_t(con - m_Connections);
    UnlinkConnection(index);
    // `prev` points at the index field that leads to the slot, so the list head and a middle entry
    // are patched the same way.
    for (int32_t* prev = &m_FirstConnection; *prev >= 0; prev = &m_Connections[*prev].next)
        if (*prev == index)
        {
            *prev = m_Connections[index].next;
            break;
        }
    m_Connections[index].salt = NextSalt(m_Connections[index].salt);
    m_Connections[index].next = m_ConnectionFree;
    m_ConnectionFree = index;
    AdvanceChangeCounter();
    return kStatusSuccess;
}

// The travel direction follows from the end at which entryPoly is attached; if it is attached at
// both, the first link found decides. A live connection with no link to entryPoly fails without
// the invalid-parameter bit, and the outputs stay untouched.
QueryStatus NavMesh::GetOffMeshConnectionEndPoints(PolygonRef entryPoly, PolygonRef connection, Vector3f& start, Vector3f& end) const
{
    const OffMeshConnection* con = GetOffMeshConnection(connection);
    if (con == nullptr)
        return kStatusFailure | kStatusInvalidParam;
    for (int32_t li = con->firstLink; li >= 0; li = m_Links[li].next)
    {
        if (m_Links[li].target != entryPoly)
            continue;
        const int e = m_Links[li].edge & 1;
        start = con->ends[e].position;
        end = con->ends[1 - e].position;
        return kStatusSuccess;
    }
    return kStatusFailure;
}

QueryStatus NavMesh::GetOffMeshConnectionEndPointsAt(PolygonRef entryPoly, PolygonRef connection, PolygonRef exitPoly,
    const Vector3f& agentPosition, Vector3f& start, Vector3f& end) const
{
    const OffMeshConnection* con = GetOffMeshConnection(connection);
    if (con == nullptr)
        return kStatusFailure | kStatusInvalidParam;
    const NavMeshPolyLink* entry = nullptr;
    const NavMeshPolyLink* exit = nullptr;
    for (int32_t li = con->firstLink; li >= 0; li = m_Links[li].next)
    {
        if (entry == nullptr && m_Links[li].target == entryPoly)
            entry = &m_Links[li];
        if (exit == nullptr && m_Links[li].target == exitPoly)
            exit = &m_Links[li];
    }
    if (entry == nullptr || exit == nullptr)
        return kStatusFailure;
    const int e = entry->edge & 1;
    if (con->width <= 0.0f)
    {
        start = con->ends[e].position;
        end = con->ends[1 - e].position;
        return kStatusSuccess;
    }
    const OffMeshConnectionEnd& a = con->ends[e];
    const OffMeshConnectionEnd& b = con->ends[1 - e];
    float t;
    DistancePtSegSqr2D(agentPosition, a.segmentStart, a.segmentEnd, t);
    // Limits the crossing point to the part of the segment that the entry polygon covers. Range
    // 51..204 means 0.2..0.8, so an agent at 0.9 starts at 0.8 and aims for u = 0.2 opposite. The
    // inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    t = std::clamp(t, entry->rangeMin / 255.0f, std::max(entry->rangeMin / 255.0f, std::min(entry->rangeMax / 255.0f, 1.0f)));
    start = a.segmentStart + (a.segmentEnd - a.segmentStart) * t;
    float u = 1.0f - t;
    u = std::clamp(u, exit->rangeMin / 255.0f, std::max(exit->rangeMin / 255.0f, std::min(exit->rangeMax / 255.0f, 1.0f)));
    end = b.segmentStart + (b.segmentEnd - b.segmentStart) * u;
    return kStatusSuccess;
}

QueryStatus NavMesh::SetOffMeshConnectionCostModifier(PolygonRef ref, float cost)
{
    OffMeshConnection* con = GetConnectionMutable(ref);
    if (con == nullptr)
        return kStatusFailure | kStatusInvalidParam;
    // Negative values are folded into -1, as on creation, so -7.5 is stored as -1 while 0 stays 0.
    con->costModifier = cost < 0.0f ? -1.0f : cost;
    AdvanceChangeCounter();
    return kStatusSuccess;
}

QueryStatus NavMesh::SetOffMeshConnectionFlags(PolygonRef ref, uint32_t flags)
{
    OffMeshConnection* con = GetConnectionMutable(ref);
    if (con == nullptr)
        return kStatusFailure | kStatusInvalidParam;
    con->flags = flags;
    AdvanceChangeCounter();
    return kStatusSuccess;
}

QueryStatus NavMesh::GetOffMeshConnectionUserID(PolygonRef ref, int32_t& userID) const
{
    const OffMeshConnection* con = GetOffMeshConnection(ref);
    if (con == nullptr)
        return kStatusFailure | kStatusInvalidParam;
    userID = con->userID;
    return kStatusSuccess;
}
