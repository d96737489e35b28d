// Fuzz target: arbitrary bytes read as a cooked triangle mesh and as a cooked convex mesh (the
// first byte picks which); a mesh that is accepted is put in a scene and hit by a ray and a box.
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace physx;

namespace
{
class FuzzAllocator final : public PxAllocatorCallback
{
public:
    // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes become (20 + 15)
    // & ~15 = 32.
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) & ~size_t(15)); }
    void deallocate(void* ptr) override { std::free(ptr); }
};
class QuietErrors final : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};
class BytesStream final : public PxInputStream
{
public:
    BytesStream(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    PxU32 read(void* dest, PxU32 count) override
    {
        // A short stream is normal input: with 3 bytes left and 8 asked for, 3 are copied and 3
        // returned, so the reader has to check the count.
        const size_t n = count < m_Size - m_At ? count : m_Size - m_At;
        std::memcpy(dest, m_Data + m_At, n);
        m_At += n;
        return PxU32(n);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};
PxU32 PassAll(PxU32, PxFilterData, PxU32, PxFilterData, PxU32& flags)
{
    flags = PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}
// Members are built in the order they are declared, and foundation, physics and scene each use the
// ones before them, so this order must stay.
struct Kit
{
    FuzzAllocator allocator;
    QuietErrors errors;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    PxScene* scene = [this] {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.filterShader = PassAll;
        return physics->createScene(desc);
    }();
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call and kept for the whole run, as PhysX allows one foundation per
    // process.
    static Kit kit;
    if (size < 1)
        return 0;
    // The choosing byte is left out, so an input of one byte gives an empty stream.
    BytesStream stream(data + 1, size - 1);
    PxMaterial* material = nullptr;
    // No material is created here, so this fetches the kit's own default one.
    kit.physics->getMaterials(&material, 1);
    PxRigidStatic* actor = kit.physics->createRigidStatic(PxTransform(PxVec3()));
    if (data[0] & 1)
    {
        if (PxConvexMesh* mesh = kit.physics->createConvexMesh(stream))
        {
            actor->createShape(PxConvexMeshGeometry(mesh, PxMeshScale()), &material, 1, PxShapeFlag::eSCENE_QUERY_SHAPE);
            // Drops the creator's reference; the shape has to keep the mesh alive for the queries
            // below.
            mesh->release();
        }
    }
    else if (PxTriangleMesh* mesh = kit.physics->createTriangleMesh(stream))
    {
        actor->createShape(PxTriangleMeshGeometry(mesh, PxMeshScale()), &material, 1, PxShapeFlag::eSCENE_QUERY_SHAPE);
        mesh->release();
    }
    kit.scene->addActor(*actor);
    PxRaycastBuffer ray;
    kit.scene->raycast(PxVec3(0.1f, 10.0f, 0.2f), PxVec3(0, -1, 0), 100.0f, ray, PxHitFlag::eDEFAULT | PxHitFlag::eMESH_BOTH_SIDES, PxQueryFilterData());
    PxOverlapBuffer overlap;
    kit.scene->overlap(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), PxTransform(PxVec3()), overlap, PxQueryFilterData());
    // The scene outlives the call, so the actor has to leave it or the next input would meet this
    // one's mesh.
    actor->release();
    return 0;
}
