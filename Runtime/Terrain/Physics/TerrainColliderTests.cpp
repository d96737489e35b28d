// The terrain collider over the physics kit: the height-field shape where the heightmap says,
// the tree colliders on their grid of static actors, the trigger refusal, the destruction
// notice, the old field name and the module that adds the collider.
#include "Runtime/Terrain/Physics/TerrainCollider.h"

#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/PhysicsQueries.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace terraincollidertests
{
using namespace terraintest;
using namespace physx;

void RegisterTerrainColliderTestClasses()
{
    RegisterTerrainTestClasses();
    AddClassRegistrationFunction(&RegisterPhysics3DClasses);
    AddClassRegistrationFunction(&RegisterTerrainPhysicsClasses);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainColliderTestClasses);

// The physics scene under the terrain scope: the terrain's objects go first, so the scene
// then finds no actor left.
struct ColliderScope
{
    physicstestscene::PhysicsTestScene physics;
    TerrainScope terrains;

    TerrainCollider* MakeCollider(TerrainData* data, const Vector3f& position)
    {
        GameObject* go = terrains.MakeObject("Terrain Collider", position);
        TerrainCollider* collider = static_cast<TerrainCollider*>(AddComponent(*go, TerrainCollider::GetTypeStatic()));
        collider->SetTerrainData(data);
        collider->Create(nullptr);
        return collider;
    }
};

// Heights rising along x and z at different rates, so that each cell's two triangles differ.
int16_t Slope(int32_t x, int32_t z) { return int16_t(x * 700 + z * 150 + (x * z) % 3 * 400); }
} // namespace terraincollidertests

using namespace terraincollidertests;

TEST(TerrainCollider, RaysDownThroughTheHeightFieldHitAtTheInterpolatedHeight)
{
    ColliderScope scope;
    TerrainData* data = scope.terrains.MakeData(1, Vector3f(2, 40, 3), &Slope);
    const Vector3f position(10, 2, 5);
    TerrainCollider* collider = scope.MakeCollider(data, position);
    ASSERT_NE(nullptr, collider->GetShape());
    EXPECT_TRUE(collider->IsLinkedToHeightmap());
    const Heightmap& h = data->GetHeightmap();
    struct Case
    {
        const char* name;
        float x, z; // in samples
    };
    const Case cases[] = {
        { "below a cell's diagonal", 3.7f, 4.2f },
        { "above it", 3.2f, 4.7f },
        { "another cell, below", 20.6f, 9.1f },
        { "another cell, above", 20.1f, 9.6f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector3f origin(position.x + c.x * 2.0f, 500.0f, position.z + c.z * 3.0f);
        RaycastHit hit;
        ASSERT_TRUE(GetPhysics3DRaycast().Raycast(origin, Vector3f(0, -1, 0), 1000.0f, 0xFFFFFFFFu, 0, hit));
        EXPECT_NEAR(position.y + h.GetInterpolatedHeight(c.x / 32.0f, c.z / 32.0f), hit.point.y, 1e-4f);
    }
}

TEST(TerrainCollider, OnlyTheDatasDestructionDropsTheShape)
{
    ColliderScope scope;
    TerrainData* data = scope.terrains.MakeData(0);
    Terrain* terrain = scope.terrains.MakeTerrain(data);
    TerrainCollider* collider = static_cast<TerrainCollider*>(AddComponent(terrain->GetGameObject(), TerrainCollider::GetTypeStatic()));
    collider->SetTerrainData(data);
    collider->Create(nullptr);
    ASSERT_NE(nullptr, collider->GetShape());
    data->UpdateUsers(kTerrainDataDestroying | kHeightmapChanged);
    EXPECT_NE(nullptr, collider->GetShape()) << "257 is not the destruction notice";
    EXPECT_TRUE(collider->IsLinkedToHeightmap());
    data->UpdateUsers(kTerrainDataDestroying);
    EXPECT_EQ(nullptr, collider->GetShape());
    EXPECT_FALSE(collider->IsLinkedToHeightmap());
    // A height field built again rebuilds the colliders linked to it.
    collider->Create(nullptr);
    PxShape* before = collider->GetShape();
    ASSERT_NE(nullptr, before);
    data->AwakeAfterLoad(0);
    EXPECT_NE(nullptr, collider->GetShape());
    EXPECT_TRUE(collider->IsLinkedToHeightmap());
}

TEST(TerrainCollider, TerrainCollidersAreNeverTriggers)
{
    ColliderScope scope;
    TerrainCollider* collider = scope.MakeCollider(scope.terrains.MakeData(0), Vector3f(0, 0, 0));
    EXPECT_FALSE(collider->SupportsIsTrigger());
    LogCapture log;
    collider->SetIsTrigger(false);
    EXPECT_TRUE(log.Entries().empty());
    collider->SetIsTrigger(true);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("TerrainColliders can no longer act as triggers since Orvex 5.0", log.Entries()[0].message);
    EXPECT_EQ(collider->GetInstanceID(), log.Entries()[0].instanceID);
    EXPECT_FALSE(collider->GetIsTrigger());
    EXPECT_EQ(0u, collider->GetShape()->getFlags() & PxShapeFlag::eTRIGGER_SHAPE);
}

// About 64 trees to a static actor on a t x t grid: 65 trees give t = 2; a tree at x = z = 1
// falls in cell 3. Each tree gets its prototype's sphere, scaled by the tree, with the layer of
// the sphere's game object; a prototype whose only collider is a mesh collider gets none.
TEST(TerrainCollider, TreesGetTheirPrototypesCollidersOnAGridOfActors)
{
    ColliderScope scope;
    GameObject* pine = scope.terrains.MakeObject("Pine", Vector3f(1000, -1000, 1000));
    pine->SetLayer(9);
    SphereCollider* sphere = static_cast<SphereCollider*>(AddComponent(*pine, SphereCollider::GetTypeStatic()));
    sphere->SetRadius(0.5f);
    sphere->SetCenter(Vector3f(0, 2, 0));
    GameObject* rock = scope.terrains.MakeObject("Rock", Vector3f(-1000, -1000, 1000));
    AddComponent(*rock, MeshCollider::GetTypeStatic());
    TerrainData* data = scope.terrains.MakeData(0, Vector3f(4, 10, 4));
    TreeCollection& trees = data->GetTreeDatabase();
    trees.GetTreePrototypes().resize(2);
    trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(pine);
    trees.GetTreePrototypes()[1].prefab = PPtr<GameObject>(rock);
    for (int i = 0; i < 65; ++i)
    {
        TreeInstance tree;
        tree.position = i == 64 ? Vector3f(1, 0.5f, 1) : Vector3f(0.1f, 0.0f, 0.1f);
        tree.widthScale = 2.0f;
        tree.heightScale = 3.0f;
        tree.index = i % 5 == 4 && i != 64 ? 1 : 0;
        trees.GetTreeInstances().push_back(tree);
    }
    // A tree of the shapeless prototype alone in its cell: the cell still gets its actor.
    TreeInstance lone;
    lone.position = Vector3f(0.9f, 0.0f, 0.1f);
    lone.widthScale = lone.heightScale = 1.0f;
    lone.index = 1;
    trees.GetTreeInstances().push_back(lone);
    LogCapture log;
    TerrainCollider* collider = scope.MakeCollider(data, Vector3f(7, 0, 0));
    ASSERT_EQ(1u, log.Count("TerrainCollider: MeshCollider is not supported on terrain at the moment."));
    for (const CapturedLog& entry : log.Entries())
        EXPECT_EQ(rock->GetInstanceID(), entry.instanceID);
    const dynamic_array<PxRigidStatic*>& actors = collider->GetTreeActors();
    ASSERT_EQ(4u, actors.size());
    ASSERT_NE(nullptr, actors[0]);
    ASSERT_NE(nullptr, actors[1]);
    EXPECT_EQ(0u, actors[1]->getNbShapes());
    EXPECT_EQ(nullptr, actors[2]);
    ASSERT_NE(nullptr, actors[3]);
    EXPECT_EQ(1u, actors[3]->getNbShapes());
    EXPECT_EQ(64u - 12u, actors[0]->getNbShapes()) << "the rock's trees get no shapes";
    PxShape* shape = nullptr;
    actors[3]->getShapes(&shape, 1, 0);
    PxSphereGeometry geometry;
    ASSERT_TRUE(shape->getSphereGeometry(geometry));
    EXPECT_FLOAT_EQ(1.5f, geometry.radius) << "the radius under the tree's largest scale";
    const PxTransform local = shape->getLocalPose();
    EXPECT_FLOAT_EQ(64.0f, local.p.x);
    EXPECT_FLOAT_EQ(5.0f + 2.0f * 3.0f, local.p.y);
    EXPECT_FLOAT_EQ(64.0f, local.p.z);
    EXPECT_EQ(9u, shape->getSimulationFilterData().word0 & 0xFFu);
    EXPECT_EQ(9u, shape->getQueryFilterData().word0 & 0xFFu);
    EXPECT_EQ(collider->GetShape()->getSimulationFilterData().word1, shape->getSimulationFilterData().word1);
    EXPECT_EQ(collider->GetShape()->userData, shape->userData);
    EXPECT_EQ(Vector3f(7, 0, 0), FromKit(actors[3]->getGlobalPose().p));

    // Moving the collider's game object moves the height field and every tree actor; rotating
    // it turns nothing.
    collider->GetGameObject().GetTransform().SetPosition(Vector3f(9, 1, 2));
    collider->GetGameObject().GetTransform().SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    collider->TransformChanged(kColliderPositionChanged | kColliderRotationChanged);
    EXPECT_EQ(Vector3f(9, 1, 2), FromKit(actors[3]->getGlobalPose().p));
    EXPECT_EQ(Vector3f(9, 1, 2), FromKit(collider->GetShape()->getActor()->getGlobalPose().p));
    EXPECT_EQ(1.0f, collider->GetShape()->getActor()->getGlobalPose().q.w);

    // Without the switch there are no tree actors.
    collider->SetEnableTreeColliders(false);
    collider->Create(nullptr);
    EXPECT_TRUE(collider->GetTreeActors().empty());
    collider->ResetFiltering();
}

// A collider's pose update places its own static actor; on a body's actor the shape keeps its
// place on the body, and the collider does not move the body.
TEST(TerrainCollider, AMovedColliderPlacesOnlyItsOwnStaticActor)
{
    for (const bool onBody : { false, true })
    {
        SCOPED_TRACE(onBody ? "on a kinematic body" : "static");
        ColliderScope scope;
        TerrainData* data = scope.terrains.MakeData(0, Vector3f(4, 10, 4));
        GameObject* go = scope.terrains.MakeObject("Terrain Collider", Vector3f(7, 0, 0));
        Rigidbody* body = nullptr;
        if (onBody)
        {
            body = static_cast<Rigidbody*>(AddComponent(*go, Rigidbody::GetTypeStatic()));
            body->SetIsKinematic(true);
        }
        TerrainCollider* collider = static_cast<TerrainCollider*>(AddComponent(*go, TerrainCollider::GetTypeStatic()));
        collider->SetTerrainData(data);
        collider->Create(nullptr);
        ASSERT_NE(nullptr, collider->GetShape());
        PxRigidActor* actor = collider->GetShape()->getActor();
        ASSERT_NE(nullptr, actor);
        EXPECT_EQ(onBody, body != nullptr && actor == body->GetActor());
        // The actor put elsewhere (as the body's simulation would): the collider's pose update
        // puts back only its own static actor.
        actor->setGlobalPose(PxTransform(PxVec3(3, 3, 3), PxQuat(0, 0, 0, 1)), false);
        collider->TransformChanged(kColliderPositionChanged);
        EXPECT_EQ(onBody ? Vector3f(3, 3, 3) : Vector3f(7, 0, 0), FromKit(actor->getGlobalPose().p));
    }
}

TEST(TerrainCollider, StoredDataReadsTheOldTreeSwitchName)
{
    ColliderScope scope;
    for (bool stored : { false, true })
    {
        SCOPED_TRACE(stored);
        physicstestscene::StoredFields fields = physicstestscene::Stored(1, [stored](auto& t) {
            bool value = stored;
            t.Transfer(value, "m_CreateTreeColliders");
        });
        Object* object = physicstestscene::ReadStored("TerrainCollider", fields);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(stored, static_cast<TerrainCollider*>(object)->GetEnableTreeColliders());
        Object::DestroyAndFree(object);
    }
}

TEST(TerrainCollider, TheModuleGivesATerrainGameObjectItsCollider)
{
    ColliderScope scope;
    InstallTerrainPhysicsModule();
    ASSERT_NE(nullptr, GetTerrainPhysicsModule());
    TerrainData* data = scope.terrains.MakeData(0);
    GameObject* go = scope.terrains.Keep(scope.terrains.manager.CreateTerrainGameObject(data));
    UninstallTerrainPhysicsModule();
    EXPECT_EQ(nullptr, GetTerrainPhysicsModule());
    TerrainCollider* collider = go->QueryComponent<TerrainCollider>();
    ASSERT_NE(nullptr, collider);
    EXPECT_EQ(data, collider->GetTerrainData());
    EXPECT_NE(nullptr, collider->GetShape());
}

// The fuzz target's seeds (Runtime/Terrain/Physics/TerrainColliderFuzz.cpp): the collider at its
// defaults and without tree colliders, under the streamed and the name-checked reader. Written
// when ORVEX_TERRAIN_COLLIDER_CORPUS_DIR names the source tree's Runtime/Terrain/Physics/Testing.
TEST(TerrainColliderFuzzSeeds, WriteTheFuzzCorpus)
{
    const char* dir = std::getenv("ORVEX_TERRAIN_COLLIDER_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_TERRAIN_COLLIDER_CORPUS_DIR not set";
    ColliderScope scope;
    for (bool trees : { true, false })
    {
        TerrainCollider* collider = scope.MakeCollider(scope.terrains.MakeData(0), Vector3f(0, 0, 0));
        collider->SetEnableTreeColliders(trees);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*collider, data, 0));
        for (uint8_t reader : { uint8_t(0), uint8_t(2) })
        {
            const std::string path = std::string(dir) + "/TerrainColliderCorpus/TerrainCollider" + (trees ? "" : "-no-trees") +
                                     (reader == 0 ? "-streamed" : "-safe");
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(nullptr, f) << path;
            std::fwrite(&reader, 1, 1, f);
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
    }
}
