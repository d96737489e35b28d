// Cooking: triangle and convex meshes into the kit's stream format, and reading them back.
//
// Triangle mesh stream (little-endian): "OXTM", u32 version 1, u32 vertex count, u32 triangle
// count, u32 flags (bit 0: 16-bit indices), vertices (3 floats each), indices (3 per triangle,
// u16 or u32), the remap table (one u32 per triangle: the source triangle it was cooked from).
// Convex mesh stream: "OXCM", u32 version 1, u32 vertex count (at most 256), vertices. A hull
// is always computed from the points given, whether or not they were a hull already.
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace physx
{
namespace kit
{
namespace
{
// Turns caller-supplied point and index arrays into streams and turns those streams back into mesh
// objects. The cook methods copy the strided input into packed vectors, check and reduce it, and
// call a stream writer only at the end, so rejected input leaves the stream untouched. The readers
// trust nothing in the header or arrays: counts, flags, finiteness and index ranges are tested
// again before a mesh is returned. Writer and reader share the constants below and must keep the
// same field order. A triangle mesh also needs Build() once its arrays are final, because the
// Bullet shape points into them.
const char kTriangleMagic[4] = { 'O', 'X', 'T', 'M' };
const char kConvexMagic[4] = { 'O', 'X', 'C', 'M' };
// Readers accept exactly this value, so any change to the stream layout needs a new number here,
// which also makes streams cooked earlier unreadable.
const PxU32 kStreamVersion = 1;
const PxU32 kMaxHullVertices = 256;
// Far beyond any mesh the engine makes; a stream claiming more is refused before reading.
const PxU32 kMaxStreamVertices = 1u << 24;
const PxU32 kMaxStreamTriangles = 1u << 24;

// A short write counts as failure. Size 0 succeeds without touching the stream, so the null data()
// of an empty vector is fine. The cast to 32 bits holds because the vertex and triangle caps keep
// the largest array at 2^24 * 12 bytes, about 201 million.
bool WriteAll(PxOutputStream& stream, const void* data, size_t size) { return size == 0 || stream.write(data, PxU32(size)) == PxU32(size); }
bool ReadAll(PxInputStream& stream, void* data, size_t size) { return size == 0 || stream.read(data, PxU32(size)) == PxU32(size); }

// Reads count items in blocks, so a stream that lies about its count fails before the kit
// allocates what it claims.
template<class T>
bool ReadArray(PxInputStream& stream, std::vector<T>& out, size_t count)
{
    out.clear();
    const size_t block = 4096;
    for (size_t done = 0; done < count;)
    {
        // With count 10000 the blocks are 4096, 4096 and 1808 items. On a failed read the vector
        // keeps the blocks already read, so callers must discard it.
        const size_t n = std::min(block, count - done);
        out.resize(done + n);
        // The address is taken again for each block, since the resize may have moved the storage.
        if (!ReadAll(stream, out.data() + done, n * sizeof(T)))
            return false;
        done += n;
    }
    return true;
}

bool ReadHeader(PxInputStream& stream, const char (&magic)[4])
{
    char got[4];
    PxU32 version = 0;
    // The chain stops at the first failure, so the version is read only after the magic matched.
    return ReadAll(stream, got, 4) && std::memcmp(got, magic, 4) == 0 && ReadAll(stream, &version, 4) && version == kStreamVersion;
}

bool AllFinite(const std::vector<PxVec3>& points)
{
    return std::all_of(points.begin(), points.end(), [](const PxVec3& p) { return p.isFinite(); });
}

const unsigned char* PointAt(const PxBoundedData& data, PxU32 i, PxU32 defaultStride)
{
    // Stride 0 means tightly packed: item 2 with a default of 12 starts at byte 24, and with an
    // explicit stride of 32 at byte 64. Widening i first keeps the product from wrapping at 32
    // bits. The result may be unaligned, which is why callers memcpy from it instead of casting.
    return static_cast<const unsigned char*>(data.data) + size_t(i) * (data.stride != 0 ? data.stride : defaultStride);
}

// Must live on the heap, since release() deletes it; the pointer is dead after that call. The cook
// methods are const and carry nothing over from one mesh to the next.
class KitCooking final : public PxCooking
{
public:
    explicit KitCooking(const PxCookingParams& params) : m_Params(params) {}
    void release() override { delete this; }
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const override;
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const override;
    const PxCookingParams& getParams() const override { return m_Params; }
    void setParams(const PxCookingParams& params) override { m_Params = params; }

private:
    PxCookingParams m_Params;
};

bool KitCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const
{
    if (desc.points.data == nullptr || desc.points.count == 0 || desc.triangles.data == nullptr || desc.triangles.count == 0 ||
        desc.points.count > kMaxStreamVertices || desc.triangles.count > kMaxStreamTriangles)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: the mesh has no vertices or no triangles");
        return false;
    }
    KitTriangleMesh mesh;
    // Vertices are copied one for one, duplicates and unreferenced ones included, so the source
    // indices stay valid without renumbering.
    mesh.vertices.resize(desc.points.count);
    for (PxU32 i = 0; i < desc.points.count; ++i)
        std::memcpy(&mesh.vertices[i], PointAt(desc.points, i, sizeof(PxVec3)), sizeof(PxVec3));
    if (!AllFinite(mesh.vertices))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: a vertex is not finite");
        return false;
    }
    // This flag describes only the caller's index array. The width in the stream is chosen
    // separately by WriteTriangleMeshStream from the vertex count.
    const bool small = (desc.flags & PxMeshFlag::e16_BIT_INDICES) != 0;
    const bool flip = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0;
    for (PxU32 t = 0; t < desc.triangles.count; ++t)
    {
        const unsigned char* at = PointAt(desc.triangles, t, small ? 6 : 12);
        PxU32 v[3];
        for (int k = 0; k < 3; ++k)
        {
            if (small)
            {
                uint16_t s;
                std::memcpy(&s, at + 2 * k, 2);
                v[k] = s;
            }
            else
                std::memcpy(&v[k], at + 4 * k, 4);
        }
        // Has to come before the edges are computed, as they index the vertex array with these
        // values. One bad index fails the whole mesh, even if its triangle would have been dropped
        // as degenerate.
        if (v[0] >= desc.points.count || v[1] >= desc.points.count || v[2] >= desc.points.count)
        {
            PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: triangle %u names a vertex past the end", t);
            return false;
        }
        // Degenerate triangles are dropped; the remap table keeps the others' source index.
        const PxVec3 e1 = mesh.vertices[v[1]] - mesh.vertices[v[0]], e2 = mesh.vertices[v[2]] - mesh.vertices[v[0]];
        // The cross product's length is twice the triangle's area. Legs of 0.001 at a right angle
        // give 1e-6 and are kept; legs of 1e-7 give 1e-14 and are dropped.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2] || e1.cross(e2).magnitude() <= 1e-12f)
            continue;
        // Exchanging two corners reverses the winding, and with it the normal: (0, 1, 2) becomes
        // (0, 2, 1).
        if (flip)
            std::swap(v[1], v[2]);
        mesh.indices.insert(mesh.indices.end(), { int(v[0]), int(v[1]), int(v[2]) });
        // Grows in step with the indices, one entry per three, so its size doubles as the triangle
        // count. If source triangle 1 of 0, 1, 2 is degenerate, the table is {0, 2}.
        mesh.remap.push_back(t);
    }
    if (mesh.remap.empty())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookTriangleMesh: every triangle is degenerate");
        return false;
    }
    return WriteTriangleMeshStream(mesh, stream);
}

// Points that do not all lie in one plane (nor on one line).
bool SpansVolume(const std::vector<PxVec3>& points)
{
    PxVec3 lo = points[0], hi = points[0];
    for (const PxVec3& p : points)
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    // The tolerance scales with the bounding box diagonal but never falls below 1e-5: a diagonal
    // of 100 gives 1e-3, one of 0.1 gives 1e-5. The list must not be empty, as points[0] is read
    // unchecked.
    const float eps = 1e-5f * std::max(1.0f, (hi - lo).magnitude());
    const PxVec3& a = points[0];
    // Index 0 is the reference point itself, so 0 can stand for "no distinct second point found".
    size_t bi = 0;
    for (size_t i = 1; i < points.size() && bi == 0; ++i)
        if ((points[i] - a).magnitude() > eps)
            bi = i;
    if (bi == 0)
        return false;
    PxVec3 normal;
    for (size_t i = 1; i < points.size(); ++i)
    {
        // The length is the base edge times the point's distance from the line through it, so
        // points on that line give about zero and are passed over.
        const PxVec3 n = (points[bi] - a).cross(points[i] - a);
        if (n.magnitude() > eps * eps)
        {
            // Scaled to unit length so that the dot product below is a distance that can be
            // compared with eps.
            normal = n * (1.0f / n.magnitude());
            break;
        }
    }
    // Still zero when no point left the line, so there is no plane to measure against.
    if (normal.magnitude() == 0.0f)
        return false;
    for (const PxVec3& p : points)
        if (std::fabs(normal.dot(p - a)) > eps)
            return true;
    return false;
}

// A hull of at most limit vertices: the support points along evenly spread directions.
std::vector<PxVec3> LimitHull(const std::vector<PxVec3>& hull, PxU32 limit)
{
    std::vector<PxVec3> kept;
    // The golden angle, about 2.4 radians. Turning by it at each step while y descends lays the
    // directions in a spiral that covers the sphere evenly.
    const float golden = SIMD_PI * (3.0f - std::sqrt(5.0f));
    for (PxU32 i = 0; i < limit; ++i)
    {
        // The half-step offset keeps directions off the poles: a limit of 4 gives y = 0.75, 0.25,
        // -0.25, -0.75.
        const float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(limit);
        // Radius of the unit sphere's circle at height y, for example 0.66 at y = 0.75. The max
        // guards the root against a slightly negative value from rounding.
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const PxVec3 dir(std::cos(golden * float(i)) * r, y, std::sin(golden * float(i)) * r);
        const PxVec3* best = &hull[0];
        for (const PxVec3& p : hull)
            if (p.dot(dir) > best->dot(dir))
                best = &p;
        // Neighbouring directions often pick the same vertex. It is kept once, so the result can
        // be shorter than the limit. Since each kept point is a hull vertex, the reduced hull
        // never reaches outside the full one.
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const PxVec3& k) { return &k != best && k.x == best->x && k.y == best->y && k.z == best->z; });
        if (!seen)
            kept.push_back(*best);
    }
    return kept;
}

bool KitCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const
{
    if (desc.points.data == nullptr || desc.points.count < 4 || desc.points.count > kMaxStreamVertices)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookConvexMesh: a hull needs at least 4 points");
        return false;
    }
    std::vector<PxVec3> points(desc.points.count);
    for (PxU32 i = 0; i < desc.points.count; ++i)
        std::memcpy(&points[i], PointAt(desc.points, i, sizeof(PxVec3)), sizeof(PxVec3));
    if (!AllFinite(points))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookConvexMesh: a point is not finite");
        return false;
    }
    // A vertexLimit of 0 becomes 4 and one of 1000 becomes 256, the range ReadConvexMeshStream
    // accepts.
    const PxU32 limit = std::clamp<PxU32>(desc.vertexLimit, 4, kMaxHullVertices);
    std::vector<PxVec3> hull;
    btConvexHullComputer computer;
    // The two zeros ask Bullet for no shrinking, so the hull runs through the given points. A
    // negative return is its failure signal.
    if (computer.compute(&points[0].x, int(sizeof(PxVec3)), int(points.size()), 0.0f, 0.0f) < 0.0f || computer.vertices.size() < 4)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookConvexMesh: the points span no volume");
        return false;
    }
    for (int i = 0; i < computer.vertices.size(); ++i)
        hull.push_back(ToPx(computer.vertices[i]));
    // The vertex count alone proves nothing about volume: a square's four corners pass the test
    // above yet lie in one plane.
    if (!SpansVolume(hull))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "cookConvexMesh: the points span no volume");
        return false;
    }
    if (hull.size() > limit)
        hull = LimitHull(hull, limit);
    return WriteConvexMeshStream(hull, stream);
}
} // namespace

// ---- Streams ------------------------------------------------------------------------------------
bool WriteTriangleMeshStream(const KitTriangleMesh& mesh, PxOutputStream& stream)
{
    const PxU32 vertexCount = PxU32(mesh.vertices.size()), triangleCount = PxU32(mesh.remap.size());
    // With 65536 vertices the highest index is 65535, which still fits 16 bits; one vertex more
    // switches to 32. The reader refuses a 16-bit stream with a larger count.
    const PxU32 flags = vertexCount <= 0x10000u ? 1u : 0u;
    bool ok = WriteAll(stream, kTriangleMagic, 4) && WriteAll(stream, &kStreamVersion, 4) && WriteAll(stream, &vertexCount, 4) &&
              WriteAll(stream, &triangleCount, 4) && WriteAll(stream, &flags, 4) && WriteAll(stream, mesh.vertices.data(), vertexCount * sizeof(PxVec3));
    if (flags & 1u)
    {
        std::vector<uint16_t> small(mesh.indices.begin(), mesh.indices.end());
        ok = ok && WriteAll(stream, small.data(), small.size() * 2);
    }
    else
    {
        std::vector<PxU32> wide(mesh.indices.begin(), mesh.indices.end());
        ok = ok && WriteAll(stream, wide.data(), wide.size() * 4);
    }
    return ok && WriteAll(stream, mesh.remap.data(), triangleCount * 4);
}

// Returns a mesh the caller owns, or null on any failure; the unique_ptr frees a partly read mesh
// on the early returns.
KitTriangleMesh* ReadTriangleMeshStream(PxInputStream& stream)
{
    PxU32 vertexCount = 0, triangleCount = 0, flags = 0;
    if (!ReadHeader(stream, kTriangleMagic) || !ReadAll(stream, &vertexCount, 4) || !ReadAll(stream, &triangleCount, 4) || !ReadAll(stream, &flags, 4))
        return nullptr;
    // Unknown flag bits are refused, not ignored.
    if (vertexCount == 0 || triangleCount == 0 || vertexCount > kMaxStreamVertices || triangleCount > kMaxStreamTriangles || (flags & ~1u) != 0 ||
        ((flags & 1u) && vertexCount > 0x10000u))
        return nullptr;
    std::unique_ptr<KitTriangleMesh> mesh(new KitTriangleMesh());
    if (!ReadArray(stream, mesh->vertices, vertexCount) || !AllFinite(mesh->vertices))
        return nullptr;
    const size_t indexCount = size_t(triangleCount) * 3;
    if (flags & 1u)
    {
        std::vector<uint16_t> small;
        if (!ReadArray(stream, small, indexCount))
            return nullptr;
        mesh->indices.assign(small.begin(), small.end());
    }
    else
    {
        std::vector<PxU32> wide;
        if (!ReadArray(stream, wide, indexCount))
            return nullptr;
        // Tested while still unsigned, because values above the int range would not survive the
        // conversion below.
        if (std::any_of(wide.begin(), wide.end(), [&](PxU32 i) { return i >= vertexCount; }))
            return nullptr;
        mesh->indices.assign(wide.begin(), wide.end());
    }
    // Needed for 16-bit streams too: an index can reach 65535 when the mesh has only 100 vertices.
    if (std::any_of(mesh->indices.begin(), mesh->indices.end(), [&](int i) { return i < 0 || PxU32(i) >= vertexCount; }))
        return nullptr;
    if (!ReadArray(stream, mesh->remap, triangleCount))
        return nullptr;
    // Must follow the last change to the arrays, as Build() hands out their addresses.
    mesh->Build();
    return mesh.release();
}

bool WriteConvexMeshStream(const std::vector<PxVec3>& vertices, PxOutputStream& stream)
{
    const PxU32 count = PxU32(vertices.size());
    return WriteAll(stream, kConvexMagic, 4) && WriteAll(stream, &kStreamVersion, 4) && WriteAll(stream, &count, 4) &&
           WriteAll(stream, vertices.data(), count * sizeof(PxVec3));
}

KitConvexMesh* ReadConvexMeshStream(PxInputStream& stream)
{
    PxU32 count = 0;
    if (!ReadHeader(stream, kConvexMagic) || !ReadAll(stream, &count, 4) || count < 4 || count > kMaxHullVertices)
        return nullptr;
    std::unique_ptr<KitConvexMesh> mesh(new KitConvexMesh());
    if (!ReadArray(stream, mesh->vertices, count) || !AllFinite(mesh->vertices))
        return nullptr;
    return mesh.release();
}

// ---- Meshes -------------------------------------------------------------------------------------
KitTriangleMesh::~KitTriangleMesh()
{
    // The shape refers to the array, so it goes first. The array in turn points into the vertex
    // and index vectors, which outlive this body as members.
    shape.reset();
    array.reset();
}

void KitTriangleMesh::Build()
{
    // Bullet stores these pointers without copying the data, so the vectors must not be resized or
    // freed while the shape lives.
    btIndexedMesh part;
    part.m_numTriangles = int(remap.size());
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = int(vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
    part.m_vertexStride = sizeof(PxVec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    array = std::make_unique<btTriangleIndexVertexArray>();
    array->addIndexedMesh(part, PHY_INTEGER);
    // The two flags request quantized bounds and an immediate build of the bounding volume tree,
    // which reads the vertices and indices here.
    shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
}

PxTriangleMesh* KitPhysics::createTriangleMesh(PxInputStream& stream)
{
    KitTriangleMesh* mesh = ReadTriangleMeshStream(stream);
    if (mesh == nullptr)
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createTriangleMesh: the stream is not a valid cooked triangle mesh");
    return mesh;
}

PxConvexMesh* KitPhysics::createConvexMesh(PxInputStream& stream)
{
    KitConvexMesh* mesh = ReadConvexMeshStream(stream);
    if (mesh == nullptr)
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createConvexMesh: the stream is not a valid cooked convex mesh");
    return mesh;
}

} // namespace kit

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    // The foundation must be the very object PxGetFoundation() returns. A mismatch gives null with
    // no error report, so callers have to test the result.
    if (version != PX_PHYSICS_VERSION || &foundation != PxGetFoundation())
        return nullptr;
    return new kit::KitCooking(params);
}

} // namespace physx
