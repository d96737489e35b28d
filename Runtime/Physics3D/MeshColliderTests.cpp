#include "Runtime/Physics3D/Physics3D.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics3D/CollisionMeshCooking.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/Testing/LogCapture.h"

#include <cmath>
#include <limits>
#include <thread>

namespace meshcollidertests
{
using namespace physicstestscene;
using namespace physx;

// A unit cube around the origin: 8 corners, 12 triangles facing out in the engine's winding (the
// corners are shared, so the weld has nothing to merge).
Mesh* MakeCube()
{
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f p[8] = { { -0.5f, -0.5f, -0.5f }, { 0.5f, -0.5f, -0.5f }, { 0.5f, 0.5f, -0.5f }, { -0.5f, 0.5f, -0.5f },
                            { -0.5f, -0.5f, 0.5f },  { 0.5f, -0.5f, 0.5f },  { 0.5f, 0.5f, 0.5f },  { -0.5f, 0.5f, 0.5f } };
    mesh->SetVertices(p, 8);
    const uint16_t indices[36] = { 0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5 };
    mesh->SetIndices(indices, 36, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    return mesh;
}

// Destroys the meshes a test made after its scene.
struct MeshOwner
{
    std::vector<Mesh*> meshes;
    Mesh* Add(Mesh* mesh)
    {
        meshes.push_back(mesh);
        return mesh;
    }
    ~MeshOwner()
    {
        for (Mesh* mesh : meshes)
            Object::DestroyAndFree(mesh);
    }
};

MeshCollider* AddMeshCollider(PhysicsTestScene& scene, GameObject* go, Mesh* mesh, bool convex)
{
    MeshCollider* collider = scene.Add<MeshCollider>(go);
    collider->SetConvex(convex);
    collider->SetSharedMesh(mesh->GetInstanceID());
    return collider;
}

PxTriangleMesh* TriangleMeshOf(const Collider& collider)
{
    PxTriangleMeshGeometry geometry;
    return collider.GetShape() != nullptr && collider.GetShape()->getTriangleMeshGeometry(geometry) ? geometry.triangleMesh : nullptr;
}

TEST(MeshCollider, CollidersOfOneMeshShareItsKitMeshUntilSkewOrMirrorBakesAPrivateOne)
{
    MeshOwner meshes;
    PhysicsTestScene scene;
    Mesh* cube = meshes.Add(MakeCube());
    MeshCollider* a = AddMeshCollider(scene, scene.Make("A"), cube, false);
    GameObject* scaled = scene.Make("B", Vector3f(5, 0, 0));
    scaled->GetTransform().SetLocalScale(Vector3f(1, 2, 3));
    MeshCollider* b = AddMeshCollider(scene, scaled, cube, false);
    ASSERT_NE(nullptr, TriangleMeshOf(*a));
    EXPECT_EQ(TriangleMeshOf(*a), TriangleMeshOf(*b));
    EXPECT_TRUE(b->UsesSharedMesh());
    PxTriangleMeshGeometry geometry;
    ASSERT_TRUE(b->GetShape()->getTriangleMeshGeometry(geometry));
    EXPECT_FLOAT_EQ(3.0f, geometry.scale.scale.z);
    EXPECT_EQ(cube->GetTriangleCollisionMesh(), HandleFromKitObject(geometry.triangleMesh));
    // The module describes it as a mesh at its transform, scaled.
    ColliderShapeData data{};
    ASSERT_TRUE(GetPhysics3DModule().GetColliderShapeData(*b, data));
    EXPECT_EQ(0, data.kind);
    EXPECT_EQ(cube, data.mesh);
    EXPECT_EQ(Vector3f(1, 2, 3), data.size);
    EXPECT_EQ(cube->GetInstanceID(), GetPhysics3DModule().GetMeshColliderMeshID(*b));

    // Mirrored: cooked for this collider with the scale in the vertices.
    GameObject* mirrored = scene.Make("C", Vector3f(-5, 0, 0));
    mirrored->GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    MeshCollider* c = AddMeshCollider(scene, mirrored, cube, false);
    EXPECT_FALSE(c->UsesSharedMesh());
    EXPECT_NE(TriangleMeshOf(*a), TriangleMeshOf(*c));
    // A ray still finds the mirrored cube's outside.
    RaycastHit hit{};
    ASSERT_TRUE(c->Raycast(Vector3f(-5, 5, 0), Vector3f(0, -1, 0), hit, 100.0f));
    EXPECT_NEAR(0.5f, hit.point.y, 1e-4f);
    // Turned under a stretched parent, the scale skews: cooked privately too.
    GameObject* parent = scene.Make("Stretched", Vector3f(0, 0, 10));
    parent->GetTransform().SetLocalScale(Vector3f(1, 2, 1));
    GameObject* turned = scene.Make("Turned", Vector3f(0, 0, 10), parent);
    const float halfAngle = 0.3926991f; // 45 degrees about Z
    turned->GetTransform().SetLocalRotation(Quaternionf(0, 0, std::sin(halfAngle), std::cos(halfAngle)));
    MeshCollider* skewed = AddMeshCollider(scene, turned, cube, false);
    ASSERT_NE(nullptr, skewed->GetShape());
    EXPECT_FALSE(skewed->UsesSharedMesh());
    // Back to a plain scale: shared again.
    mirrored->GetTransform().SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(c->UsesSharedMesh());
    EXPECT_EQ(TriangleMeshOf(*a), TriangleMeshOf(*c));
}

// A mesh that asks for per-collider cooking gets a collision mesh of each collider's own, at a
// plain transform too, and then has to be readable.
TEST(MeshCollider, AMeshAskingForPerColliderCookingGetsAPrivateMeshPerCollider)
{
    MeshOwner meshes;
    PhysicsTestScene scene;
    Mesh* cube = meshes.Add(MakeCube());
    cube->SetCookPerCollider(true);
    MeshCollider* a = AddMeshCollider(scene, scene.Make("A"), cube, false);
    MeshCollider* b = AddMeshCollider(scene, scene.Make("B", Vector3f(5, 0, 0)), cube, false);
    ASSERT_NE(nullptr, TriangleMeshOf(*a));
    ASSERT_NE(nullptr, TriangleMeshOf(*b));
    EXPECT_FALSE(a->UsesSharedMesh());
    EXPECT_FALSE(b->UsesSharedMesh());
    EXPECT_NE(TriangleMeshOf(*a), TriangleMeshOf(*b));
    EXPECT_NE(cube->GetTriangleCollisionMesh(), HandleFromKitObject(TriangleMeshOf(*a)));
    RaycastHit hit{};
    ASSERT_TRUE(b->Raycast(Vector3f(5, 5, 0), Vector3f(0, -1, 0), hit, 100.0f));
    EXPECT_NEAR(0.5f, hit.point.y, 1e-4f);

    Mesh* hidden = meshes.Add(MakeCube());
    hidden->SetCookPerCollider(true);
    hidden->SetIsReadable(false);
    LogCapture log;
    MeshCollider* c = AddMeshCollider(scene, scene.Make("C", Vector3f(-5, 0, 0)), hidden, false);
    EXPECT_EQ(nullptr, c->GetShape());
    EXPECT_EQ(1u, log.Count("This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform."));
}

TEST(MeshCollider, ATriangleMeshIsRefusedOnAMovingBodyAndComesBackWhenItIsKinematic)
{
    MeshOwner meshes;
    PhysicsTestScene scene;
    Mesh* cube = meshes.Add(MakeCube());
    cube->SetName("Cube");
    GameObject* go = scene.Make("Body");
    Rigidbody* body = scene.Add<Rigidbody>(go);
    MeshCollider* collider = AddMeshCollider(scene, go, cube, false);
    EXPECT_EQ(nullptr, collider->GetShape());
    EXPECT_TRUE(collider->GetErrorMessage().linked);
    {
        LogCapture log;
        scene.Step();
        EXPECT_EQ(1u, log.Count("Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Orvex 5."));
        // The message names the collider's game object and its mesh.
        EXPECT_EQ(1u, log.Count("Scene hierarchy path \"Body\", Mesh asset path \"\" Mesh name \"Cube\""));
    }
    body->SetIsKinematic(true);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_EQ(body, collider->GetAttachedRigidbody());
    EXPECT_EQ(body, collider->GetRegisteredBody());
    body->SetIsKinematic(false);
    EXPECT_EQ(nullptr, collider->GetShape());
    EXPECT_TRUE(collider->GetErrorMessage().linked);
    // Convex is fine on a moving body.
    collider->SetConvex(true);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_EQ(PxGeometryType::eCONVEXMESH, collider->GetShape()->getGeometryType());
    EXPECT_FALSE(collider->GetErrorMessage().linked);
    // A concave trigger is refused outright.
    collider->SetIsTrigger(true);
    LogCapture log;
    collider->SetConvex(false);
    EXPECT_EQ(1u, log.Count("Triggers on concave MeshColliders are not supported"));
    EXPECT_TRUE(collider->GetConvex());
}

TEST(MeshCollider, AMeshHitReportsTheMeshsOwnTriangle)
{
    MeshOwner meshes;
    PhysicsTestScene scene;
    Mesh* cube = meshes.Add(MakeCube());
    AddMeshCollider(scene, scene.Make("Cube"), cube, false);
    RaycastHit hit{};
    // Straight down onto the top face (y = 0.5): triangles 6 and 7 of the source.
    ASSERT_TRUE(GetPhysics3DRaycast().Raycast(Vector3f(0.2f, 5, 0.1f), Vector3f(0, -1, 0), 100.0f, 0xFFFFFFFFu, 0, hit));
    EXPECT_NEAR(0.5f, hit.point.y, 1e-4f);
    EXPECT_TRUE(hit.faceID == 6u || hit.faceID == 7u) << hit.faceID;
}

TEST(MeshCollider, ExtractionRefusesWhatItCannotUseWithTheMeshDescription)
{
    MeshOwner meshes;
    PhysicsTestScene scene;
    struct Case
    {
        const char* name;
        std::function<void(Mesh&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        { "unreadable", [](Mesh& m) { m.SetIsReadable(false); },
          "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible." },
        { "quads",
          [](Mesh& m) {
              const uint16_t quad[4] = { 0, 1, 2, 3 };
              m.SetIndices(quad, 4, 0, kPrimitiveQuads, Mesh::kIndices16Bit);
          },
          "Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings." },
        { "lines",
          [](Mesh& m) {
              const uint16_t line[2] = { 0, 1 };
              m.SetIndices(line, 2, 0, kPrimitiveLines, Mesh::kIndices16Bit);
          },
          "uses unsupported primitive type \"Lines\"" },
        { "non-finite vertex",
          [](Mesh& m) {
              dynamic_array<Vector3f> v(kMemTempAlloc);
              m.GetVertices(v);
              v[3].y = std::numeric_limits<float>::quiet_NaN();
              m.SetVertices(v.data(), uint32_t(v.size()));
          },
          "Failed extracting collision mesh because vertex at index 3 contains a non-finite value" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = meshes.Add(MakeCube());
        mesh->SetName("Spoilt");
        c.spoil(*mesh);
        LogCapture log;
        dynamic_array<Vector3f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
        EXPECT_FALSE(ExtractCollisionMesh(*mesh, vertices, indices, remap));
        EXPECT_EQ(1u, log.Count(c.message));
        EXPECT_EQ(1u, log.Count("Mesh name \"Spoilt\""));
        EXPECT_EQ(nullptr, GetPhysics3DModule().CreateCollisionMesh(*mesh, true, false, nullptr, 0, 0.0f));
    }
    // Strips and lists together extract, and the weld's remap covers every source vertex.
    Mesh* mixed = meshes.Add(MakeCube());
    const uint16_t strip[4] = { 0, 1, 3, 2 };
    mixed->SetSubMeshCount(2);
    mixed->SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, Mesh::kIndices16Bit);
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractCollisionMesh(*mixed, vertices, indices, remap));
    EXPECT_EQ(36u + 6u, indices.size());
    EXPECT_EQ(8u, remap.size());
}

TEST(MeshCollider, BakedBytesRoundTripAndBadBytesMakeNoKitMesh)
{
    MeshOwner meshes;
    PhysicsTestScene scene;
    Mesh* cube = meshes.Add(MakeCube());
    PhysicsModule& module = GetPhysics3DModule();
    for (int kind : { 0, 1 })
    {
        SCOPED_TRACE(kind);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(module.CookCollisionMesh(*cube, kind == 1, false, false, bytes));
        void* made = module.CreateMeshFromBakedData(kind == 1, bytes.data(), bytes.size(), "Cube");
        ASSERT_NE(nullptr, made);
        module.ReleaseKitObject(made);
        // Cut short, and with an index past the vertices.
        LogCapture log;
        EXPECT_EQ(nullptr, module.CreateMeshFromBakedData(kind == 1, bytes.data(), bytes.size() / 2, "Cube"));
        EXPECT_EQ(1u, log.Count("mesh \"Cube\" is not valid"));
        EXPECT_EQ(nullptr, module.CreateMeshFromBakedData(kind == 1, nullptr, 0, "Cube"));
    }
    module.FreeBakedData(nullptr);
}

TEST(MeshCollider, MeshChangesMarkTheCacheAndRebuildOnlyWhenTheMeshIsAssignedAgain)
{
    MeshOwner meshes;
    PhysicsTestScene scene;
    Mesh* cube = meshes.Add(MakeCube());
    dynamic_array<Vector3f> v(kMemTempAlloc);
    cube->GetVertices(v);
    cube->SetVertices(v.data(), uint32_t(v.size()));
    EXPECT_FALSE(cube->IsCollisionDataOutOfDate());
    MeshCollider* collider = AddMeshCollider(scene, scene.Make("Cube"), cube, true);
    const PxShape* before = collider->GetShape();
    ASSERT_NE(nullptr, before);
    cube->SetVertices(v.data(), uint32_t(v.size()));
    EXPECT_TRUE(cube->IsCollisionDataOutOfDate());
    EXPECT_EQ(before, collider->GetShape());
    collider->SetSharedMesh(cube->GetInstanceID());
    EXPECT_NE(nullptr, collider->GetShape());
    // The skin width rebuilds nothing without inflation.
    const PxShape* now = collider->GetShape();
    collider->SetSkinWidth(0.5f);
    EXPECT_EQ(now, collider->GetShape());
    EXPECT_TRUE(collider->UsesSharedMesh());
    // Inflated, a new skin width cooks a private hull.
    collider->SetInflateMesh(true);
    collider->SetSkinWidth(0.25f);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_FALSE(collider->UsesSharedMesh());
    collider->SetSkinWidth(-1.0f);
    EXPECT_EQ(1e-20f, collider->GetSkinWidth());
    // A destroyed mesh takes the shape with it.
    meshes.meshes.clear();
    DestroyObjectHighLevel(cube, true);
    EXPECT_EQ(nullptr, collider->GetShape());
}

// A mesh grown to twice its size after its colliders were built: once a collider takes the mesh
// again (and any collider that takes it later) rays meet the new top face, for a triangle mesh
// and for a convex hull alike.
TEST(MeshCollider, AChangedMeshIsCookedAgainForTheCollidersThatTakeItAfterTheChange)
{
    for (bool convex : { false, true })
    {
        SCOPED_TRACE(convex ? "convex" : "triangle mesh");
        MeshOwner meshes;
        PhysicsTestScene scene;
        Mesh* cube = meshes.Add(MakeCube());
        MeshCollider* first = AddMeshCollider(scene, scene.Make("First"), cube, convex);
        auto topAt = [](float x) {
            RaycastHit hit{};
            const bool hits = GetPhysics3DRaycast().Raycast(Vector3f(x, 5, 0.1f), Vector3f(0, -1, 0), 100.0f, 0xFFFFFFFFu, 0, hit);
            return hits ? hit.point.y : -100.0f;
        };
        EXPECT_NEAR(0.5f, topAt(0.2f), 1e-3f);

        dynamic_array<Vector3f> v(kMemTempAlloc);
        cube->GetVertices(v);
        for (Vector3f& p : v)
            p = p * 2.0f;
        cube->SetVertices(v.data(), uint32_t(v.size()));
        EXPECT_TRUE(cube->IsCollisionDataOutOfDate());
        EXPECT_NEAR(0.5f, topAt(0.2f), 1e-3f) << "a change alone rebuilds no collider";

        first->SetSharedMesh(cube->GetInstanceID());
        EXPECT_NEAR(1.0f, topAt(0.2f), 1e-3f);
        EXPECT_FALSE(cube->IsCollisionDataOutOfDate());
        // Another collider of the mesh, placed away from the first, gets the new shape as well.
        AddMeshCollider(scene, scene.Make("Second", Vector3f(10, 0, 0)), cube, convex);
        EXPECT_NEAR(1.0f, topAt(10.2f), 1e-3f);
    }
}

// The loading thread pre-bakes while the main thread cooks: each cook sets the cooker's
// parameters for itself and puts the previous ones back, so interleaved cooks must not leave
// another cook's parameters behind.
TEST(MeshCollider, CollisionMeshCookingOnTwoThreadsLeavesTheCookersParameters)
{
    MeshOwner meshes;
    PhysicsTestScene scene;
    Mesh* cube = meshes.Add(MakeCube());
    PxCooking& cooking = *GetPhysicsKitState().cooking;
    const float original = cooking.getParams().skinWidth;
    auto cook = [&](float skinWidth) {
        for (int i = 0; i < 400; ++i)
            if (void* made = CreateCollisionMesh(*cube, true, true, nullptr, 0, skinWidth))
                KitObjectFromHandle(made)->release();
    };
    std::thread other(cook, 0.5f);
    cook(0.25f);
    other.join();
    EXPECT_EQ(original, cooking.getParams().skinWidth);
}
// Scene colliders keep what they refer to through an unused-asset collection: a mesh collider
// its physic material and its mesh, a box collider its physic material; a mesh and a physic
// material nothing names go.
TEST(MeshCollider, ACollidersMeshAndPhysicMaterialSurviveAnUnusedAssetCollection)
{
    MeshOwner meshes; // after the scene: its collider names the mesh
    PhysicsTestScene scene;
    Mesh* mesh = meshes.Add(MakeCube());
    Mesh* looseMesh = Object::Produce<Mesh>();
    PhysicMaterial* meshMaterial = Object::Produce<PhysicMaterial>();
    PhysicMaterial* boxMaterial = Object::Produce<PhysicMaterial>();
    PhysicMaterial* looseMaterial = Object::Produce<PhysicMaterial>();
    MeshCollider* meshCollider = AddMeshCollider(scene, scene.Make("MeshCollider"), mesh, true);
    meshCollider->SetMaterial(meshMaterial->GetInstanceID());
    BoxCollider* box = scene.StaticBox("Box", Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    box->SetMaterial(boxMaterial->GetInstanceID());
    const struct
    {
        const char* name;
        int32_t id;
        bool survives;
    } cases[] = {
        { "the mesh collider's mesh", mesh->GetInstanceID(), true },
        { "the mesh collider's material", meshMaterial->GetInstanceID(), true },
        { "the box collider's material", boxMaterial->GetInstanceID(), true },
        { "a mesh nothing names", looseMesh->GetInstanceID(), false },
        { "a physic material nothing names", looseMaterial->GetInstanceID(), false },
        { "the physics manager", scene.manager->GetInstanceID(), true },
    };
    {
        ConsoleCapture console;
        CollectUnusedAssets(false);
        WaitForBatchDeletesToComplete();
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Object::IDToPointer(c.id) != nullptr, c.survives);
    }
    meshCollider->SetMaterial(0);
    box->SetMaterial(0);
    Object::DestroyAndFree(meshMaterial);
    Object::DestroyAndFree(boxMaterial);
}
} // namespace meshcollidertests
