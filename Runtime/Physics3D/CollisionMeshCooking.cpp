/*
 * Turns a mesh's vertices and triangles into kit collision meshes or into cooked bytes, and turns
 * such bytes back into kit meshes. Both cooking entry points take a CookingParamsScope, change the
 * shared cooker's parameters and call CookInto, which extracts, transforms and cooks into a memory
 * stream; CreateCollisionMesh then builds a kit mesh from that stream, while CookCollisionMesh
 * copies the bytes out. CreateMeshFromBakedData uses neither the cooker nor its lock. Failures
 * come back as null or false.
 */
#include "Runtime/Physics3D/CollisionMeshCooking.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/WeldVertices.h"
#include "Runtime/Physics3D/PhysicsKitGlue.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Threads/Mutex.h"

#include <cmath>
#include <limits>

using namespace physx;

namespace collisionmeshcooking_detail
{
// Called just for topologies the extraction refuses, so the two supported names are not reached
// from there; the default keeps an unexpected value printable.
const char* TopologyName(int32_t topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return "Triangles";
    case kPrimitiveTriangleStrip: return "TriangleStrip";
    case kPrimitiveQuads: return "Quads";
    case kPrimitiveLines: return "Lines";
    case kPrimitiveLineStrip: return "LineStrip";
    case kPrimitivePoints: return "Points";
    default: return "Unknown type";
    }
}

void LogMeshError(const Mesh& mesh, const core::string& message)
{
    // The description is appended here so callers pass just the reason. The file and line logged
    // are this helper's own, so the text has to tell the failures apart.
    const core::string text = message + " " + GetMeshDescription(mesh);
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
}

// The one cooker is shared by the main thread and the loading thread's pre-bakes.
Mutex& CookingMutex()
{
    // A function-local static is constructed on first use, and the language makes that safe when
    // two threads arrive together.
    static Mutex s_Mutex;
    return s_Mutex;
}

// Holds the cooker for one cook: saves its parameters and restores them when the cook is done.
// Two cooks at once would save each other's parameters and leave the wrong ones behind.
class CookingParamsScope
{
public:
    // Members initialise in declaration order, so the lock is already held when getParams reads
    // the cooker. Copying the parameters before locking could capture another cook's temporary
    // values.
    explicit CookingParamsScope(PxCooking& cooking) : m_Lock(CookingMutex()), m_Cooking(cooking), m_Saved(cooking.getParams()) {}
    // The destructor body runs before the members are destroyed, so the parameters are restored
    // while the lock is still held.
    ~CookingParamsScope() { m_Cooking.setParams(m_Saved); }
    CookingParamsScope(const CookingParamsScope&) = delete;
    CookingParamsScope& operator=(const CookingParamsScope&) = delete;
    PxCookingParams Copy() const { return m_Saved; }

private:
    // Has to stay the first member: it is taken before m_Saved is read and released after
    // everything else is gone.
    Mutex::AutoLock m_Lock;
    PxCooking& m_Cooking;
    PxCookingParams m_Saved;
};

// Extracts and cooks into the stream; false when either fails.
bool CookInto(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* transform, int32_t transformType, PxCooking& cooking,
              MemoryStream& stream)
{
    // The caller must hold a CookingParamsScope and have set its parameters, because the cooker is
    // used here without locking. The extraction runs under that lock too.
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    if (!ExtractCollisionMesh(mesh, vertices, indices, remap))
        return false;
    // Both a non-zero type and a matrix are needed; otherwise the vertices stay in mesh space. The
    // array is a local copy, so the mesh itself is not altered. Welding has already happened, so
    // it compared the untransformed positions.
    if (transformType != 0 && transform != nullptr)
        for (Vector3f& v : vertices)
            v = transform->MultiplyPoint3(v);
    if (convex)
    {
        PxConvexMeshDesc desc;
        desc.points.data = vertices.data();
        desc.points.stride = sizeof(Vector3f);
        desc.points.count = PxU32(vertices.size());
        // The hull is computed from the points alone, which is why no triangles are passed.
        // Inflation takes its distance from the skinWidth in the cooker's current parameters, so
        // that has to be set before this call.
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX | (inflate ? PxConvexFlag::eINFLATE_CONVEX : 0u);
        desc.vertexLimit = 256;
        if (cooking.cookConvexMesh(desc, stream))
            return true;
        const core::string message = FormatString(
            "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth surface regions. Please reduce "
            "the surface smoothness of the source mesh. Alternatively turn on Inflate Mesh and increase the Skin Width sufficiently for this "
            "mesh.",
            mesh.GetName());
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, mesh.GetInstanceID());
        return false;
    }
    PxTriangleMeshDesc desc;
    desc.points.data = vertices.data();
    desc.points.stride = sizeof(Vector3f);
    desc.points.count = PxU32(vertices.size());
    desc.triangles.data = indices.data();
    desc.triangles.stride = 3 * sizeof(uint16_t);
    // Three indices make one triangle: 36 indices give 12 triangles, each 6 bytes apart by the
    // stride above.
    desc.triangles.count = PxU32(indices.size() / 3);
    // Mirroring reverses the winding: under a scale of (-1, 1, 1) a counter-clockwise triangle
    // becomes clockwise and would face inwards, so bit 2 of the type asks the cooker to flip it
    // back. With two negative axes the winding is unchanged and no flip is needed.
    desc.flags = PxMeshFlag::e16_BIT_INDICES | ((transformType & 4) != 0 ? PxMeshFlag::eFLIPNORMALS : 0u);
    desc.convexEdgeThreshold = 0.001f;
    // Unlike the convex branch, a refused triangle mesh adds no message here; the caller just sees
    // false.
    return cooking.cookTriangleMesh(desc, stream);
}
} // namespace collisionmeshcooking_detail

core::string GetMeshAssetDescription(const Mesh& mesh) { return core::string("Mesh asset path \"\" Mesh name \"") + mesh.GetName() + "\""; }

core::string GetMeshDescription(const Mesh& mesh) { return GetHierarchyPathMessage(&mesh) + ", " + GetMeshAssetDescription(mesh); }

bool ExtractCollisionMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    using namespace collisionmeshcooking_detail;
    // The outputs are emptied first, so nothing from an earlier call survives an early return.
    vertices.clear();
    indices.clear();
    remap.clear();
    if (mesh.GetVertexCount() == 0)
        return false;
    if (!mesh.GetIsReadable())
    {
        LogMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    mesh.GetVertices(vertices);
    // Checked before any index is read, so on this failure indices and remap are still empty. The
    // first bad vertex ends the extraction and is the one reported.
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const Vector3f& v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        {
            LogMeshError(mesh, FormatString("Failed extracting collision mesh because vertex at index %i contains a non-finite value (%f, %f, %f).",
                                            int(i), double(v.x), double(v.y), double(v.z)));
            vertices.clear();
            return false;
        }
    }
    dynamic_array<uint16_t> strip(kMemTempAlloc);
    for (uint32_t subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
    {
        const SubMesh& sub = mesh.GetSubMesh(subMesh);
        const uint16_t* source = mesh.GetSubMeshIndexPointer(subMesh);
        // One unusable submesh rejects the whole mesh: triangles gathered from earlier submeshes
        // are thrown away, so a caller never gets a partial surface.
        if (source == nullptr)
        {
            LogMeshError(mesh, FormatString("Failed getting triangles. Submesh %u has no indices.", subMesh));
            vertices.clear();
            indices.clear();
            return false;
        }
        // Lists are appended as they are and strips are expanded first, so indices ends up as one
        // triangle list across the submeshes, all referring to the one vertex array.
        if (sub.topology == kPrimitiveTriangles)
            indices.insert(indices.end(), source, source + sub.indexCount);
        else if (sub.topology == kPrimitiveTriangleStrip)
        {
            Destripify(source, sub.indexCount, strip);
            indices.insert(indices.end(), strip.begin(), strip.end());
        }
        else
        {
            core::string message = FormatString("Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use "
                                                "either \"%s\" or \"%s\".",
                                                subMesh, TopologyName(sub.topology), "TriangleStrip", "Triangles");
            if (sub.topology == kPrimitiveQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            LogMeshError(mesh, message);
            vertices.clear();
            indices.clear();
            return false;
        }
    }
    // Taken before welding, because remap needs an entry per original mesh vertex while welding
    // may shrink the array.
    const size_t count = vertices.size();
    if (!WeldVertices(vertices, indices, remap))
    {
        // Nothing merged: every vertex keeps its index.
        remap.resize_uninitialized(count);
        // For example, four distinct vertices give the remap 0, 1, 2, 3, so callers can use remap
        // without asking whether anything merged.
        for (size_t i = 0; i < count; ++i)
            remap[i] = uint16_t(i);
    }
    return true;
}

void* CreateCollisionMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f* transform, int32_t transformType, float skinWidth)
{
    using namespace collisionmeshcooking_detail;
    const PhysicsKitState& kit = GetPhysicsKitState();
    if (kit.physics == nullptr || kit.cooking == nullptr)
        return nullptr;
    // Held until the function returns, so the kit mesh is also created under the lock. On each
    // path out, the previous parameters come back.
    CookingParamsScope saved(*kit.cooking);
    PxCookingParams params = saved.Copy();
    // Set whether or not inflate is requested; the scope keeps this value from leaking into the
    // next cook.
    params.skinWidth = skinWidth;
    kit.cooking->setParams(params);
    MemoryStream stream(kMemPhysics, 0);
    if (!CookInto(mesh, convex, inflate, transform, transformType, *kit.cooking, stream))
        return nullptr;
    // The typed pointer converts to PxBase before it becomes a void pointer. KitObjectFromHandle
    // casts back to exactly PxBase, so a handle made straight from the derived pointer would break
    // that round trip.
    if (convex)
        return HandleFromKitObject(kit.physics->createConvexMesh(stream));
    return HandleFromKitObject(kit.physics->createTriangleMesh(stream));
}

bool CookCollisionMesh(Mesh& mesh, bool convex, bool inflate, bool target, dynamic_array<uint8_t>& out)
{
    using namespace collisionmeshcooking_detail;
    out.clear();
    const PhysicsKitState& kit = GetPhysicsKitState();
    if (kit.physics == nullptr || kit.cooking == nullptr)
        return false;
    CookingParamsScope saved(*kit.cooking);
    // Starts from the saved parameters, so everything but the target platform, skinWidth included,
    // keeps the cooker's current setting.
    PxCookingParams params = saved.Copy();
    params.targetPlatform = target ? 2u : 0u;
    kit.cooking->setParams(params);
    MemoryStream stream(kMemPhysics, 0);
    // No matrix is passed, so the baked bytes describe the mesh at its own scale.
    if (!CookInto(mesh, convex, inflate, nullptr, 0, *kit.cooking, stream))
        return false;
    // The stream is local and dies with this call, so the bytes are copied up to the write
    // position.
    out.assign(stream.GetData(), stream.GetData() + stream.GetWritePosition());
    // A cook that reports success but writes nothing still counts as a failure.
    return !out.empty();
}

void* CreateMeshFromBakedData(bool convex, const uint8_t* bytes, size_t size, const char* meshName)
{
    // Without a kit or without bytes the result is null and nothing is logged; the error below is
    // kept for data that is present but unusable.
    PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr || bytes == nullptr || size == 0)
        return nullptr;
    PxBase* made = nullptr;
    // The stream takes a 32-bit size, and a larger one would be cut short by the cast. Such data
    // leaves made null and is reported like refused bytes.
    if (size <= std::numeric_limits<uint32_t>::max())
    {
        MemoryStream stream(bytes, uint32_t(size));
        // The two branches have unrelated pointer types, so both are cast to PxBase, which is also
        // the type a handle must be made from.
        made = convex ? static_cast<PxBase*>(physics->createConvexMesh(stream)) : static_cast<PxBase*>(physics->createTriangleMesh(stream));
    }
    if (made == nullptr)
    {
        const core::string message = FormatString("The baked %s collision mesh of mesh \"%s\" is not valid; the mesh has no baked collision mesh.",
                                                  convex ? "convex" : "triangle", meshName != nullptr ? meshName : "");
        ErrorString(message.c_str());
    }
    return HandleFromKitObject(made);
}
