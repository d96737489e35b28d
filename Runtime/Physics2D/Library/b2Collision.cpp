/*
 * Builds contact manifolds for pairs of shapes and turns a finished manifold into world-space
 * contact data. Each collider first sets pointCount to 0 and raises it only once a contact is
 * certain, so the other manifold fields mean something only when the count is above 0. The two
 * polygon colliders share one path: ClipPolygons picks a reference face and clips the opposing
 * edge against its ends, then KeepClippedPoints stores what lies close enough. The edge and
 * polygon pair runs its own version of that path, because neighbouring edges limit its normals.
 * b2WorldManifold::Initialize reads the result with the same transforms and radii.
 */
#include "Runtime/Physics2D/Library/b2Collision.h"

namespace
{
// Points closer than this count as the same point for the circles normal.
constexpr float kCoincidentSquared = b2::kEpsilon * b2::kEpsilon;
// A polygon B separated by more than this beyond A becomes the reference polygon.
constexpr float kReferenceTolerance = 0.1f * b2::kLinearSlop;

// Sets all four bytes, so the key that overlays them is fully defined. Callers narrow their
// indices to uint8_t, so vertex and edge indices must stay below 256 for ids to remain distinct.
b2ContactID MakeId(uint8_t indexA, uint8_t indexB, uint8_t typeA, uint8_t typeB)
{
    b2ContactID id;
    id.cf.indexA = indexA;
    id.cf.indexB = indexB;
    id.cf.typeA = typeA;
    id.cf.typeB = typeB;
    return id;
}

// Works on its by-value copy, so the caller's id is unchanged. Index and type are swapped
// together, because an index has meaning only alongside the type that says whether it counts
// vertices or faces.
b2ContactID Flipped(b2ContactID id)
{
    b2Swap(id.cf.indexA, id.cf.indexB);
    b2Swap(id.cf.typeA, id.cf.typeB);
    return id;
}

// The largest over poly1's edges of the smallest separation of poly2's vertices from that
// edge; the first of equal values wins.
float FindMaxSeparation(int32_t* edgeIndex, const b2PolygonShape* poly1, const b2Transform& xf1, const b2PolygonShape* poly2, const b2Transform& xf2)
{
    // Maps poly1's frame into poly2's, so only one edge normal and one vertex are transformed per
    // outer pass while poly2's vertices are used as stored. A positive result is a gap along that
    // normal and a negative one is the overlap depth.
    const b2Transform xf = b2MulT(xf2, xf1);
    int32_t bestIndex = 0;
    float maxSeparation = -b2::kMaxFloat;
    for (int32_t i = 0; i < poly1->m_count; ++i)
    {
        const b2Vec2 n = b2Mul(xf.q, poly1->m_normals[i]);
        const b2Vec2 v1 = b2Mul(xf, poly1->m_vertices[i]);
        float si = b2::kMaxFloat;
        for (int32_t j = 0; j < poly2->m_count; ++j)
        {
            // For a fixed edge the minimum over poly2 is its deepest vertex. If even that vertex
            // lies in front of the edge, the edge normal is a separating axis. With vertices at
            // 0.3 and -0.2 the edge scores -0.2.
            const float sij = b2Dot(n, poly2->m_vertices[j] - v1);
            if (sij < si)
                si = sij;
        }
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

// The edge of poly2 most anti-parallel to the reference normal (the later of equal values).
void FindIncidentEdge(b2ClipVertex c[2], const b2PolygonShape* poly1, const b2Transform& xf1, int32_t edge1, const b2PolygonShape* poly2, const b2Transform& xf2)
{
    // The reference normal goes through world space into poly2's frame, so it can be compared with
    // the stored normals directly. The two output points, in contrast, are in world space, as the
    // clipping in ClipPolygons expects.
    const b2Vec2 normal1 = b2MulT(xf2.q, b2Mul(xf1.q, poly1->m_normals[edge1]));
    int32_t index = 0;
    float minDot = b2::kMaxFloat;
    for (int32_t i = 0; i < poly2->m_count; ++i)
    {
        const float dot = b2Dot(normal1, poly2->m_normals[i]);
        if (dot <= minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    const int32_t i1 = index;
    // Edge i runs from vertex i to vertex i + 1, and the last edge wraps to vertex 0. A two-vertex
    // polygon therefore has edge 0 from 0 to 1 and edge 1 from 1 back to 0.
    const int32_t i2 = i1 + 1 < poly2->m_count ? i1 + 1 : 0;
    c[0].v = b2Mul(xf2, poly2->m_vertices[i1]);
    c[0].id = MakeId(uint8_t(edge1), uint8_t(i1), b2ContactID::e_face, b2ContactID::e_vertex);
    c[1].v = b2Mul(xf2, poly2->m_vertices[i2]);
    c[1].id = MakeId(uint8_t(edge1), uint8_t(i2), b2ContactID::e_face, b2ContactID::e_vertex);
}

// The shared front half of the polygon colliders: reference choice, incident edge, clipping.
struct PolygonClip
{
    // poly1 is the polygon that owns the reference face and poly2 the one that owns the incident
    // edge, whichever of them is A or B. xf1 and xf2 follow the same order, and flip is true when
    // poly1 is B.
    const b2PolygonShape* poly1;
    const b2PolygonShape* poly2;
    b2Transform xf1, xf2;
    bool flip;
    // Unclipped and in world space. It is filled whenever ClipPolygons returns true, even if
    // clipping then fails, and b2CollideRoundedPolygons relies on that for its vertex fallback.
    b2ClipVertex incidentEdge[2];
    // Valid only while clipped is true, since a failed first clip leaves these points unwritten.
    b2ClipVertex clipPoints[2];
    b2Vec2 localNormal, planePoint;
    b2Vec2 normal;
    b2Vec2 v11, v12; // reference face in world space
    float frontOffset;
    bool clipped; // both clips kept two points
};

// False when a separating axis beyond totalRadius exists.
bool ClipPolygons(PolygonClip* out, b2Manifold* manifold, const b2PolygonShape* polyA, const b2Transform& xfA, const b2PolygonShape* polyB,
    const b2Transform& xfB, float totalRadius, float sideGrow)
{
    // Both separation tests come before any write to out, so after a false return nothing in out
    // may be read. A true return means only that no face normal separates the pair; the caller
    // must still look at clipped.
    int32_t edgeA = 0;
    const float separationA = FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    if (separationA > totalRadius)
        return false;
    int32_t edgeB = 0;
    const float separationB = FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > totalRadius)
        return false;

    int32_t edge1;
    // A wins ties and near ties. Without this margin, two almost equal separations could swap the
    // reference polygon from one step to the next, which changes the feature ids and loses the
    // match used for warm starting.
    if (separationB > separationA + kReferenceTolerance)
    {
        out->poly1 = polyB;
        out->poly2 = polyA;
        out->xf1 = xfB;
        out->xf2 = xfA;
        edge1 = edgeB;
        manifold->type = b2Manifold::e_faceB;
        out->flip = true;
    }
    else
    {
        out->poly1 = polyA;
        out->poly2 = polyB;
        out->xf1 = xfA;
        out->xf2 = xfB;
        edge1 = edgeA;
        manifold->type = b2Manifold::e_faceA;
        out->flip = false;
    }

    FindIncidentEdge(out->incidentEdge, out->poly1, out->xf1, edge1, out->poly2, out->xf2);

    const int32_t count1 = out->poly1->m_count;
    const int32_t iv1 = edge1;
    const int32_t iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;
    b2Vec2 v11 = out->poly1->m_vertices[iv1];
    b2Vec2 v12 = out->poly1->m_vertices[iv2];
    const b2Vec2 localTangent = b2Normalized(v12 - v11);
    // Crossing a vector with a scalar of 1 turns it a quarter turn clockwise, which points outward
    // for counter-clockwise vertices. A tangent of (1, 0) gives the normal (0, -1).
    out->localNormal = b2Cross(localTangent, 1.0f);
    out->planePoint = 0.5f * (v11 + v12);
    const b2Vec2 tangent = b2Mul(out->xf1.q, localTangent);
    out->normal = b2Cross(tangent, 1.0f);
    v11 = b2Mul(out->xf1, v11);
    v12 = b2Mul(out->xf1, v12);
    out->v11 = v11;
    out->v12 = v12;
    out->frontOffset = b2Dot(out->normal, v11);
    // The side planes face away from the reference face at both ends, and sideGrow moves each
    // outward. For a face spanning 0 to 2 along the tangent and a sideGrow of 0.1, points from
    // -0.1 to 2.1 survive.
    const float sideOffset1 = -b2Dot(tangent, v11) + sideGrow;
    const float sideOffset2 = b2Dot(tangent, v12) + sideGrow;

    b2ClipVertex clipPoints1[2];
    out->clipped = false;
    // Fewer than two points means the incident edge lies beyond one end of the reference face.
    // That is still a true return with clipped false, so the caller chooses between no contact and
    // another test.
    if (b2ClipSegmentToLine(clipPoints1, out->incidentEdge, -tangent, sideOffset1, iv1) < 2)
        return true;
    if (b2ClipSegmentToLine(out->clipPoints, clipPoints1, tangent, sideOffset2, iv2) < 2)
        return true;
    out->clipped = true;
    return true;
}

// Writes the clipped points within totalRadius of the reference face.
void KeepClippedPoints(b2Manifold* manifold, const PolygonClip& clip, float totalRadius)
{
    // Call only when clip.clipped is true, because both clip points are read. Normal and plane
    // point are in the reference polygon's frame, while each stored point is in the frame of the
    // incident one.
    manifold->localNormal = clip.localNormal;
    manifold->localPoint = clip.planePoint;
    int32_t pointCount = 0;
    for (int32_t i = 0; i < b2::kMaxManifoldPoints; ++i)
    {
        // This is the distance between the bare polygons, without their radii. Comparing it with
        // the summed radius keeps points whose rounded skins touch even though the cores are still
        // apart.
        const float separation = b2Dot(clip.normal, clip.clipPoints[i].v) - clip.frontOffset;
        if (separation <= totalRadius)
        {
            // Kept points are packed from slot 0, so if the first is dropped the second takes its
            // place. The id, not the slot, identifies a point between steps. The impulses are not
            // written here.
            b2ManifoldPoint* cp = manifold->points + pointCount;
            cp->localPoint = b2MulT(clip.xf2, clip.clipPoints[i].v);
            // The clipping ids put the reference polygon's feature first. When B is the reference,
            // swapping the halves restores the order A then B.
            cp->id = clip.flip ? Flipped(clip.clipPoints[i].id) : clip.clipPoints[i].id;
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
}
}

// vOut must not be the same array as vIn: when only the second point is inside it is written to
// vOut[0], and vIn[0] is still needed afterwards for the crossing point. In that case the output
// order is also reversed relative to the input.
int32_t b2ClipSegmentToLine(b2ClipVertex vOut[2], const b2ClipVertex vIn[2], const b2Vec2& normal, float offset, int32_t vertexIndexA)
{
    int32_t count = 0;
    const float distance0 = b2Dot(normal, vIn[0].v) - offset;
    const float distance1 = b2Dot(normal, vIn[1].v) - offset;
    if (distance0 <= 0.0f)
        vOut[count++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[count++] = vIn[1];
    // Strictly opposite signs mean exactly one point was kept above, so the crossing fills the
    // second slot and the count cannot pass 2. A point on the line gives a product of 0: distances
    // 0 and 3 return just one point.
    if (distance0 * distance1 < 0.0f)
    {
        // The fraction of the way from vIn[0] to the line. Distances -1 and 3 give -1 / (-1 - 3) =
        // 0.25, so the crossing lies a quarter of the way along.
        const float interp = distance0 / (distance0 - distance1);
        vOut[count].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        vOut[count].id = MakeId(uint8_t(vertexIndexA), vIn[0].id.cf.indexB, b2ContactID::e_vertex, b2ContactID::e_face);
        ++count;
    }
    return count;
}

void b2CollideCircles(b2Manifold* manifold, const b2CircleShape* circleA, const b2Transform& xfA, const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const b2Vec2 pA = b2Mul(xfA, circleA->m_p);
    const b2Vec2 pB = b2Mul(xfB, circleB->m_p);
    const float radius = circleA->m_radius + circleB->m_radius;
    // Squared lengths avoid a square root. Circles that exactly touch still make a contact.
    if (b2DistanceSquared(pA, pB) > radius * radius)
        return;
    manifold->type = b2Manifold::e_circles;
    manifold->localPoint = circleA->m_p;
    // The normal is left at zero because it depends on both bodies' positions; Initialize derives
    // it from the two centres. With a single possible point, a constant key is enough to match it
    // between steps.
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}

void b2CollidePolygonAndCircle(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA, const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    // The circle's centre is brought into the polygon's frame, so the stored vertices and normals
    // serve unchanged and the results are already local to A.
    const b2Vec2 c = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    const float radius = polygonA->m_radius + circleB->m_radius;
    const int32_t count = polygonA->m_count;
    const b2Vec2* vertices = polygonA->m_vertices;
    const b2Vec2* normals = polygonA->m_normals;

    int32_t normalIndex = 0;
    float separation = -b2::kMaxFloat;
    for (int32_t i = 0; i < count; ++i)
    {
        const float s = b2Dot(normals[i], c - vertices[i]);
        // One face with the centre farther out than the summed radius proves there is no contact.
        // Otherwise the face with the largest separation is the one nearest to facing the centre.
        if (s > radius)
            return;
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }

    const b2Vec2 v1 = vertices[normalIndex];
    const b2Vec2 v2 = vertices[normalIndex + 1 < count ? normalIndex + 1 : 0];
    manifold->type = b2Manifold::e_faceA;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;

    // This has to come before the corner tests, which normalize the vector from a vertex to the
    // centre. That vector could be almost zero if the centre sat on a corner.
    if (separation < b2::kEpsilon)
    {
        // The centre is inside: push out through the face of largest separation.
        manifold->pointCount = 1;
        manifold->localNormal = normals[normalIndex];
        manifold->localPoint = 0.5f * (v1 + v2);
        return;
    }

    const float u1 = b2Dot(c - v1, v2 - v1);
    const float u2 = b2Dot(c - v2, v1 - v2);
    // The centre projects before v1, so the corner is the nearest feature. Passing every face test
    // is not enough here: for a box corner at (1, 1), a centre at (1.4, 1.4) and a summed radius
    // of 0.5, each face separation is 0.4, yet the squared corner distance 0.32 exceeds 0.25.
    if (u1 <= 0.0f)
    {
        if (b2DistanceSquared(c, v1) > radius * radius)
            return;
        manifold->pointCount = 1;
        manifold->localNormal = b2Normalized(c - v1);
        manifold->localPoint = v1;
    }
    else if (u2 <= 0.0f)
    {
        if (b2DistanceSquared(c, v2) > radius * radius)
            return;
        manifold->pointCount = 1;
        manifold->localNormal = b2Normalized(c - v2);
        manifold->localPoint = v2;
    }
    else
    {
        const b2Vec2 faceCenter = 0.5f * (v1 + v2);
        if (b2Dot(c - faceCenter, normals[normalIndex]) > radius)
            return;
        manifold->pointCount = 1;
        manifold->localNormal = normals[normalIndex];
        manifold->localPoint = faceCenter;
    }
}

void b2CollideEdgeAndCircle(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2CircleShape* circleB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const b2Vec2 Q = b2MulT(xfA, b2Mul(xfB, circleB->m_p));
    const b2Vec2 A = edgeA->m_vertex1;
    const b2Vec2 B = edgeA->m_vertex2;
    const b2Vec2 e = B - A;
    // u and v are unnormalized weights of the centre's projection on the edge. v at or below 0
    // puts it before A, u at or below 0 puts it past B, and their sum is the squared edge length.
    const float u = b2Dot(e, B - Q);
    const float v = b2Dot(e, Q - A);
    const float radius = edgeA->m_radius + circleB->m_radius;

    manifold->points[0].localPoint = circleB->m_p;

    if (v <= 0.0f)
    {
        if (b2DistanceSquared(Q, A) > radius * radius)
            return;
        if (edgeA->m_hasVertex0)
        {
            // Beyond A the previous edge owns the circle.
            const b2Vec2 e1 = A - edgeA->m_vertex0;
            if (b2Dot(e1, A - Q) > 0.0f)
                return;
        }
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = A;
        // indexA tells the two ends apart, 0 for A and 1 for B, so a circle that rolls from one
        // end to the other gets a new key.
        manifold->points[0].id = MakeId(0, 0, b2ContactID::e_vertex, b2ContactID::e_vertex);
        return;
    }

    if (u <= 0.0f)
    {
        if (b2DistanceSquared(Q, B) > radius * radius)
            return;
        if (edgeA->m_hasVertex3)
        {
            // The mirror of the test at A: if the centre projects onto the next edge past B, this
            // edge leaves the contact to it, which avoids a spurious vertex contact at the joint.
            const b2Vec2 e2 = edgeA->m_vertex3 - B;
            if (b2Dot(e2, Q - B) > 0.0f)
                return;
        }
        manifold->pointCount = 1;
        manifold->type = b2Manifold::e_circles;
        manifold->localNormal.SetZero();
        manifold->localPoint = B;
        manifold->points[0].id = MakeId(1, 0, b2ContactID::e_vertex, b2ContactID::e_vertex);
        return;
    }

    const float den = e.LengthSquared();
    // Nearest point on the edge. With A = (0, 0), B = (4, 0) and Q = (1, 2), u is 12, v is 4 and
    // den is 16, giving P = (1, 0). An edge of zero length has v = 0 and has already returned.
    const b2Vec2 P = (1.0f / den) * (u * A + v * B);
    if (b2DistanceSquared(Q, P) > radius * radius)
        return;
    b2Vec2 n(-e.y, e.x);
    // The normal is turned towards the circle, so an edge collides with circles from both sides.
    if (b2Dot(n, Q - A) < 0.0f)
        n = -n;
    n.Normalize();
    manifold->pointCount = 1;
    manifold->type = b2Manifold::e_faceA;
    manifold->localNormal = n;
    manifold->localPoint = A;
    manifold->points[0].id = MakeId(0, 0, b2ContactID::e_face, b2ContactID::e_vertex);
}

void b2CollideEdgeAndPolygon(b2Manifold* manifold, const b2EdgeShape* edgeA, const b2Transform& xfA, const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    // Everything up to the stored points is computed in the edge's frame. Points for B are
    // converted back through this same transform at the end.
    const b2Transform xf = b2MulT(xfA, xfB);
    const b2Vec2 centroid = b2Mul(xf, polygonB->m_centroid);

    const b2Vec2 v0 = edgeA->m_vertex0;
    const b2Vec2 v1 = edgeA->m_vertex1;
    const b2Vec2 v2 = edgeA->m_vertex2;
    const b2Vec2 v3 = edgeA->m_vertex3;
    const bool hasVertex0 = edgeA->m_hasVertex0;
    const bool hasVertex3 = edgeA->m_hasVertex3;

    const b2Vec2 edge1 = b2Normalized(v2 - v1);
    // The front is the right-hand side when looking from v1 to v2. An edge from (0, 0) to (1, 0)
    // has normal (0, -1), so a centroid below it gives a positive offset1.
    const b2Vec2 normal1(edge1.y, -edge1.x);
    const float offset1 = b2Dot(normal1, centroid - v1);
    b2Vec2 normal0(0.0f, 0.0f), normal2(0.0f, 0.0f);
    float offset0 = 0.0f, offset2 = 0.0f;
    bool convex1 = false, convex2 = false;
    if (hasVertex0)
    {
        const b2Vec2 edge0 = b2Normalized(v1 - v0);
        normal0.Set(edge0.y, -edge0.x);
        // A left turn at the joint makes the corner convex as seen from the front. The neighbour's
        // normal then widens the allowed range instead of being ignored.
        convex1 = b2Cross(edge0, edge1) >= 0.0f;
        offset0 = b2Dot(normal0, centroid - v0);
    }
    if (hasVertex3)
    {
        const b2Vec2 edge2 = b2Normalized(v3 - v2);
        normal2.Set(edge2.y, -edge2.x);
        convex2 = b2Cross(edge1, edge2) > 0.0f;
        offset2 = b2Dot(normal2, centroid - v2);
    }

    // Which side of the edge the polygon is on, and the range of normals the ghost
    // neighbours admit, so that a polygon sliding across a chain joint does not catch on it.
    bool front;
    b2Vec2 lowerLimit, upperLimit;
    if (hasVertex0 && hasVertex3)
    {
        if (convex1 && convex2)
        {
            // In front of a convex joint it is enough to be ahead of one of the edges, hence the
            // "or"; at a concave joint the polygon must be ahead of both, hence the "and" in the
            // later cases. Behind two convex joints both limits collapse to -normal1, leaving only
            // the edge's own direction.
            front = offset0 >= 0.0f || offset1 >= 0.0f || offset2 >= 0.0f;
            if (front) { lowerLimit = normal0; upperLimit = normal2; }
            else { lowerLimit = -normal1; upperLimit = -normal1; }
        }
        else if (convex1)
        {
            front = offset0 >= 0.0f || (offset1 >= 0.0f && offset2 >= 0.0f);
            if (front) { lowerLimit = normal0; upperLimit = normal1; }
            else { lowerLimit = -normal2; upperLimit = -normal1; }
        }
        else if (convex2)
        {
            front = offset2 >= 0.0f || (offset0 >= 0.0f && offset1 >= 0.0f);
            if (front) { lowerLimit = normal1; upperLimit = normal2; }
            else { lowerLimit = -normal1; upperLimit = -normal0; }
        }
        else
        {
            front = offset0 >= 0.0f && offset1 >= 0.0f && offset2 >= 0.0f;
            if (front) { lowerLimit = normal1; upperLimit = normal1; }
            else { lowerLimit = -normal2; upperLimit = -normal0; }
        }
    }
    else if (hasVertex0)
    {
        if (convex1)
        {
            front = offset0 >= 0.0f || offset1 >= 0.0f;
            // The end without a neighbour gets the limit opposite to the chosen normal, which
            // excludes nothing in the range test further down. The free end therefore accepts any
            // direction.
            if (front) { lowerLimit = normal0; upperLimit = -normal1; }
            else { lowerLimit = normal1; upperLimit = -normal1; }
        }
        else
        {
            front = offset0 >= 0.0f && offset1 >= 0.0f;
            if (front) { lowerLimit = normal1; upperLimit = -normal1; }
            else { lowerLimit = normal1; upperLimit = -normal0; }
        }
    }
    else if (hasVertex3)
    {
        if (convex2)
        {
            front = offset1 >= 0.0f || offset2 >= 0.0f;
            if (front) { lowerLimit = -normal1; upperLimit = normal2; }
            else { lowerLimit = -normal1; upperLimit = normal1; }
        }
        else
        {
            front = offset1 >= 0.0f && offset2 >= 0.0f;
            if (front) { lowerLimit = -normal1; upperLimit = normal1; }
            else { lowerLimit = -normal2; upperLimit = normal1; }
        }
    }
    else
    {
        front = offset1 >= 0.0f;
        if (front) { lowerLimit = -normal1; upperLimit = -normal1; }
        else { lowerLimit = normal1; upperLimit = normal1; }
    }
    const b2Vec2 normal = front ? normal1 : -normal1;

    // The polygon in the edge's frame.
    const int32_t count = polygonB->m_count;
    // The fixed arrays require m_count to be at most kMaxPolygonVertices.
    b2Vec2 vertices[b2::kMaxPolygonVertices];
    b2Vec2 normals[b2::kMaxPolygonVertices];
    for (int32_t i = 0; i < count; ++i)
    {
        vertices[i] = b2Mul(xf, polygonB->m_vertices[i]);
        normals[i] = b2Mul(xf.q, polygonB->m_normals[i]);
    }
    const float radius = polygonB->m_radius + edgeA->m_radius;

    // Edge axis.
    float edgeSeparation = b2::kMaxFloat;
    for (int32_t i = 0; i < count; ++i)
    {
        const float s = b2Dot(normal, vertices[i] - v1);
        if (s < edgeSeparation)
            edgeSeparation = s;
    }
    if (edgeSeparation > radius)
        return;

    // Polygon axis, restricted to the admissible normal range.
    int32_t polygonAxisIndex = -1;
    float polygonSeparation = -b2::kMaxFloat;
    const b2Vec2 perp(-normal.y, normal.x);
    for (int32_t i = 0; i < count; ++i)
    {
        const b2Vec2 n = -normals[i];
        // The smaller of the two end distances is how far the whole edge lies outside polygon face
        // i. n is the face normal reversed, so it points from the edge towards the polygon like
        // the edge normal does.
        const float s = b2Min(b2Dot(n, vertices[i] - v1), b2Dot(n, vertices[i] - v2));
        // This exit comes before the range test on purpose: a separating axis proves there is no
        // contact even when its direction would not be allowed as a contact normal.
        if (s > radius)
            return;
        // perp tells which way n leans from the normal and so which limit applies. n is skipped
        // when it leans farther from the normal than that limit, beyond a small angular slack.
        if (b2Dot(n, perp) >= 0.0f)
        {
            if (b2Dot(n - upperLimit, normal) < -b2::kAngularSlop)
                continue;
        }
        else
        {
            if (b2Dot(n - lowerLimit, normal) < -b2::kAngularSlop)
                continue;
        }
        if (s > polygonSeparation)
        {
            polygonSeparation = s;
            polygonAxisIndex = i;
        }
    }

    const float kRelativeTolerance = 0.98f;
    const float kAbsoluteTolerance = 0.001f;
    // The edge is preferred unless the polygon axis is clearly better, which keeps the choice
    // steady between steps. For an edgeSeparation of -0.05 the bar is -0.049 + 0.001 = -0.048, so
    // -0.049 loses and -0.04 wins. An index of -1 means no polygon axis was admitted.
    const bool polygonPrimary = polygonAxisIndex >= 0 && polygonSeparation > kRelativeTolerance * edgeSeparation + kAbsoluteTolerance;

    b2ClipVertex incidentEdge[2];
    int32_t refI1, refI2;
    b2Vec2 refV1, refV2, refNormal;
    if (!polygonPrimary)
    {
        manifold->type = b2Manifold::e_faceA;
        int32_t bestIndex = 0;
        float bestValue = b2Dot(normal, normals[0]);
        for (int32_t i = 1; i < count; ++i)
        {
            const float value = b2Dot(normal, normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }
        const int32_t i1 = bestIndex;
        const int32_t i2 = i1 + 1 < count ? i1 + 1 : 0;
        incidentEdge[0].v = vertices[i1];
        incidentEdge[0].id = MakeId(0, uint8_t(i1), b2ContactID::e_face, b2ContactID::e_vertex);
        incidentEdge[1].v = vertices[i2];
        incidentEdge[1].id = MakeId(0, uint8_t(i2), b2ContactID::e_face, b2ContactID::e_vertex);
        if (front)
        {
            refI1 = 0;
            refI2 = 1;
            refV1 = v1;
            refV2 = v2;
            refNormal = normal1;
        }
        else
        {
            // Behind the edge the ends are exchanged together with the normal. The side normals
            // below are derived from refNormal and point outward only if refV1 and refV2 are in
            // this order.
            refI1 = 1;
            refI2 = 0;
            refV1 = v2;
            refV2 = v1;
            refNormal = -normal1;
        }
    }
    else
    {
        manifold->type = b2Manifold::e_faceB;
        incidentEdge[0].v = v1;
        incidentEdge[0].id = MakeId(0, uint8_t(polygonAxisIndex), b2ContactID::e_vertex, b2ContactID::e_face);
        incidentEdge[1].v = v2;
        incidentEdge[1].id = MakeId(0, uint8_t(polygonAxisIndex), b2ContactID::e_vertex, b2ContactID::e_face);
        refI1 = polygonAxisIndex;
        refI2 = refI1 + 1 < count ? refI1 + 1 : 0;
        refV1 = vertices[refI1];
        refV2 = vertices[refI2];
        refNormal = normals[refI1];
    }

    // A quarter turn of refNormal, pointing away from the face at refV1. For the front of an edge
    // from (0, 0) to (1, 0), refNormal (0, -1) gives (-1, 0), so the first clip keeps x at or
    // above 0.
    const b2Vec2 sideNormal1(refNormal.y, -refNormal.x);
    const b2Vec2 sideNormal2 = -sideNormal1;
    const float sideOffset1 = b2Dot(sideNormal1, refV1);
    const float sideOffset2 = b2Dot(sideNormal2, refV2);

    b2ClipVertex clipPoints1[2];
    b2ClipVertex clipPoints2[2];
    if (b2ClipSegmentToLine(clipPoints1, incidentEdge, sideNormal1, sideOffset1, refI1) < b2::kMaxManifoldPoints)
        return;
    if (b2ClipSegmentToLine(clipPoints2, clipPoints1, sideNormal2, sideOffset2, refI2) < b2::kMaxManifoldPoints)
        return;

    if (!polygonPrimary)
    {
        manifold->localNormal = refNormal;
        manifold->localPoint = refV1;
    }
    else
    {
        // Taken from the polygon's own arrays, because a faceB manifold stores its plane in B's
        // frame while refNormal and refV1 are in the edge's.
        manifold->localNormal = polygonB->m_normals[refI1];
        manifold->localPoint = polygonB->m_vertices[refI1];
    }

    int32_t pointCount = 0;
    for (int32_t i = 0; i < b2::kMaxManifoldPoints; ++i)
    {
        const float separation = b2Dot(refNormal, clipPoints2[i].v - refV1);
        if (separation <= radius)
        {
            b2ManifoldPoint* cp = manifold->points + pointCount;
            if (!polygonPrimary)
            {
                cp->localPoint = b2MulT(xf, clipPoints2[i].v);
                cp->id = clipPoints2[i].id;
            }
            else
            {
                // Here the clipped points come from the edge, the incident shape, and are already
                // in A's frame, so no transform is applied.
                cp->localPoint = clipPoints2[i].v;
                cp->id = Flipped(clipPoints2[i].id);
            }
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
}

void b2CollidePolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA, const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const float totalRadius = polygonA->m_radius + polygonB->m_radius;
    PolygonClip clip;
    // The side planes are widened by the full radius here, so an incident edge just past the end
    // of the reference face can still yield points.
    if (!ClipPolygons(&clip, manifold, polygonA, xfA, polygonB, xfB, totalRadius, totalRadius))
        return;
    if (!clip.clipped)
        return;
    KeepClippedPoints(manifold, clip, totalRadius);
}

void b2CollideRoundedPolygons(b2Manifold* manifold, const b2PolygonShape* polygonA, const b2Transform& xfA, const b2PolygonShape* polygonB, const b2Transform& xfB)
{
    manifold->pointCount = 0;
    const float totalRadius = polygonA->m_radius + polygonB->m_radius;
    PolygonClip clip;
    // The rounding lives in the radii, so the side planes stand at the reference face's ends.
    if (!ClipPolygons(&clip, manifold, polygonA, xfA, polygonB, xfB, totalRadius, 0.0f))
        return;
    if (clip.clipped)
    {
        KeepClippedPoints(manifold, clip, totalRadius);
        if (manifold->pointCount > 0)
            return;
    }

    // No face overlap: the nearest pair of vertices, when within reach, is a circles contact.
    const b2Vec2 i0 = clip.incidentEdge[0].v;
    const b2Vec2 i1 = clip.incidentEdge[1].v;
    const float d01 = b2DistanceSquared(i0, clip.v11);
    const float d11 = b2DistanceSquared(i1, clip.v11);
    const float d02 = b2DistanceSquared(i0, clip.v12);
    const float d12 = b2DistanceSquared(i1, clip.v12);
    const float m1 = b2Min(d01, d11);
    const float m2 = b2Min(d02, d12);
    b2Vec2 referencePoint, incidentPoint;
    float distanceSquared;
    // Picks the end of the reference face with the closer incident vertex; a tie goes to v12. Each
    // comparison between incident vertices likewise gives a tie to i1.
    if (m1 < m2)
    {
        referencePoint = clip.v11;
        incidentPoint = d01 < d11 ? i0 : i1;
        distanceSquared = m1;
    }
    else
    {
        referencePoint = clip.v12;
        incidentPoint = d02 < d12 ? i0 : i1;
        distanceSquared = m2;
    }
    manifold->pointCount = 0;
    if (distanceSquared > totalRadius * totalRadius)
        return;
    // The reference point belongs to B when flip is set, so the pair is reordered before each
    // point goes into its own body's frame. The face type set by ClipPolygons is then overwritten.
    const b2Vec2 pointOnA = clip.flip ? incidentPoint : referencePoint;
    const b2Vec2 pointOnB = clip.flip ? referencePoint : incidentPoint;
    manifold->type = b2Manifold::e_circles;
    manifold->localNormal.SetZero();
    manifold->localPoint = b2MulT(xfA, pointOnA);
    manifold->pointCount = 1;
    manifold->points[0].localPoint = b2MulT(xfB, pointOnB);
    manifold->points[0].id.key = 0;
}

void b2WorldManifold::Initialize(const b2Manifold* manifold, const b2Transform& xfA, float radiusA, const b2Transform& xfB, float radiusB)
{
    if (manifold->pointCount == 0)
        return;
    switch (manifold->type)
    {
    case b2Manifold::e_circles:
    {
        // A fallback direction for centres that practically coincide, where normalizing their
        // difference would give no usable normal.
        normal.Set(1.0f, 0.0f);
        const b2Vec2 pointA = b2Mul(xfA, manifold->localPoint);
        const b2Vec2 pointB = b2Mul(xfB, manifold->points[0].localPoint);
        if (b2DistanceSquared(pointA, pointB) > kCoincidentSquared)
            normal = b2Normalized(pointB - pointA);
        const b2Vec2 cA = pointA + radiusA * normal;
        const b2Vec2 cB = pointB - radiusB * normal;
        points[0] = 0.5f * (cA + cB);
        // Negative when the circles overlap. With centres 2 apart on the x axis and radii 1 and
        // 1.5, the surface points are at 1 and 0.5, the contact point at 0.75 and the separation
        // is -0.5.
        separations[0] = b2Dot(cB - cA, normal);
        break;
    }
    case b2Manifold::e_faceA:
        InitializeFaces(manifold, xfA, radiusA, xfB, radiusB);
        break;
    case b2Manifold::e_faceB:
        // Reference and incident arguments trade places, so points and separations are computed
        // along B's normal. Only then is the normal negated; doing it earlier would place the
        // points on the wrong sides.
        InitializeFaces(manifold, xfB, radiusB, xfA, radiusA);
        // The reference face was B's: the normal must point from A to B.
        normal = -normal;
        break;
    }
}

void b2WorldManifold::InitializeFaces(const b2Manifold* manifold, const b2Transform& xfReference, float radiusReference,
    const b2Transform& xfIncident, float radiusIncident)
{
    normal = b2Mul(xfReference.q, manifold->localNormal);
    const b2Vec2 planePoint = b2Mul(xfReference, manifold->localPoint);
    for (int32_t i = 0; i < manifold->pointCount; ++i)
    {
        // Each point lies midway between the reference surface and the incident one.
        const b2Vec2 clipPoint = b2Mul(xfIncident, manifold->points[i].localPoint);
        // Slides the clip point along the normal onto the reference shape's rounded surface. With
        // the plane at height 0, both radii 0.1 and a clip point at 0.15, the surfaces are at 0.1
        // and 0.05, so the contact lies at 0.075 with separation -0.05.
        const b2Vec2 onReference = clipPoint + (radiusReference - b2Dot(clipPoint - planePoint, normal)) * normal;
        const b2Vec2 onIncident = clipPoint - radiusIncident * normal;
        points[i] = 0.5f * (onReference + onIncident);
        separations[i] = b2Dot(onIncident - onReference, normal);
    }
}
