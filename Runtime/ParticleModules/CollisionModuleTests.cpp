// Collisions of particles: the plane test at its edges, the settings' validation and older
// stored forms, the response (lost life, kill speeds, events), the bounded plane cache, and the
// sub-emitter module's stored form and birth window.
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleModules/ParticlePaths.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace collisionmodule_tests
{
// Holds a whole update job with its own settings, state, modules and storage, so a test can call
// the collision steps one by one. The constructor points the job at its sibling members, which is
// why copying is deleted: a copied job would still point into the source object.
struct CollisionJob
{
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ParticleModuleSet modules;
    ParticleUpdateJob job{};
    ParticleStorage storage{ nullptr };

    // After construction each particle rests at the origin with size 1, age 10 and inverse
    // lifetime 1. Tests place the particles they need with Set.
    explicit CollisionJob(size_t count)
    {
        // World simulation keeps the particles in the same space as the planes PrepareUpdate
        // collects, so the positions in the tests can be compared with the transforms' world
        // positions directly.
        settings.moveWithTransform = kParticleSimulationWorld;
        job.settings = &settings;
        job.state = &state;
        job.modules = &modules;
        job.storage = &storage;
        storage.Reserve(count);
        storage.Resize(count);
        // Runs to the padded count, not to count, so the spare lanes that block-wise code may load
        // behind the last particle also hold defined values.
        for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
        {
            for (int a = 0; a < 3; ++a)
                storage.position[a][i] = storage.velocity[a][i] = storage.animatedVelocity[a][i] = 0.0f;
            storage.size[0][i] = 1.0f;
            // Age is a percentage of the lifetime, with 100 as its end. Starting at 10 shows that
            // lost life is added to the age: a loss of 0.25 gives 10 + 25 = 35.
            storage.age[i] = 10.0f;
            storage.invStartLifetime[i] = 1.0f;
            // Seeds start at 1, so they differ between particles and none is zero.
            storage.randomSeed[i] = uint32_t(i + 1);
        }
    }
    // The body runs before the members are destroyed, so Free still finds the settings, modules
    // and storage the job points to.
    ~CollisionJob() { job.Free(); }
    CollisionJob(const CollisionJob&) = delete;
    CollisionJob& operator=(const CollisionJob&) = delete;
    // Leaves animatedVelocity at zero, so the velocity given here is the particle's whole motion.
    void Set(size_t i, const Vector3f& p, const Vector3f& v)
    {
        for (int a = 0; a < 3; ++a)
        {
            storage.position[a][i] = p[a];
            storage.velocity[a][i] = v[a];
        }
    }
};

// The older collision data: the fields that decide the conversions.
struct OldCollision
{
    // The same type string as the current module, so the generated tree describes this data under
    // the name CollisionModule.
    static const char* GetTypeString() { return "CollisionModule"; }
    bool enabled = true;
    int32_t type = 1;
    int32_t collisionMode = 0;
    float radiusScale = 0.5f;
    // Bounce is a plain float here, while the module holds a MinMaxCurve; the version 1 read has
    // to turn one into the other.
    float bounce = 0.5f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        transfer.Transfer(radiusScale, "radiusScale");
        transfer.Transfer(bounce, "bounce");
    }
};

// The older sub-emitter data with only its death reference.
struct OldSub
{
    static const char* GetTypeString() { return "SubModule"; }
    bool enabled = true;
    PPtr<ParticleSystem> death;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(death, "subEmitterDeath");
    }
};

// Stores the old struct, then reads it into a current module through the tree. The version lives
// in the tree's root node and not in the bytes, so the same data can be read as different
// versions; it has to be set before ReadSafe, which picks the conversions by it.
CollisionModule ReadOld(OldCollision& old, int16_t version)
{
    TypeTree tree;
    transfertest::GenerateTree(old, tree);
    tree.Nodes()[0].m_Version = version;
    CollisionModule loaded;
    transfertest::ReadSafe(tree, transfertest::WriteStreamed(old), loaded);
    return loaded;
}
} // namespace collisionmodule_tests

using namespace collisionmodule_tests;

TEST(CollisionModule, PlaneContactEdgesAndTheFirstPlaneWins)
{
    // Comes before the objects are created, so it is destroyed after everything else in the test.
    particletest::Systems scope;
    GameObject* floor = CreateGameObject("Floor", "Transform", nullptr);
    GameObject* wall = CreateGameObject("Wall", "Transform", nullptr);
    wall->FindTransform()->SetLocalPosition(Vector3f(0.0f, 5.0f, 0.0f));

    struct Case
    {
        const char* name;
        Vector3f position;
        Vector3f velocity;
        bool collides;
    };
    // With size 1 the contact distance is 0.5, and the limit itself counts as touching. Only the
    // current position is tested, so 0.5001 misses although the particle is falling. Without
    // motion along the normal there is no contact, even at 0.2, and -0.0 has to count as zero too.
    // The sign of that motion does not matter: at -2 and rising the particle still collides.
    const Case cases[] = {
        { "exactly at the radius", Vector3f(0, 0.5f, 0), Vector3f(0, -1, 0), true },
        { "just beyond it", Vector3f(0, 0.5001f, 0), Vector3f(0, -1, 0), false },
        { "moving parallel", Vector3f(0, 0.2f, 0), Vector3f(1, 0, 0), false },
        { "moving parallel, negative zero", Vector3f(0, 0.2f, 0), Vector3f(1, -0.0f, 0), false },
        { "behind it, moving away", Vector3f(0, -2, 0), Vector3f(0, 1, 0), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CollisionJob f(1);
        CollisionModule& collision = f.modules.collision;
        collision.enabled = true;
        // Only slot 3 is filled, so the job's plane list must be packed: the plane ends up at
        // index 0 with a count of 1.
        collision.plane[3] = PPtr<Object>(floor->FindTransform()->GetInstanceID());
        // Order matters: PrepareUpdate gathers the planes in world space, TransformPlanes then
        // brings them into the simulation space, and only after that can CollidePlanes compare
        // them with particle positions.
        collision.PrepareUpdate(f.job);
        collision.TransformPlanes(f.job);
        ASSERT_EQ(f.job.planeCount, 1) << "slots without a transform are left out";
        f.Set(0, c.position, c.velocity);
        dynamic_array<ParticleCollisionRecord> records(kMemTempAlloc);
        collision.CollidePlanes(records, f.job, f.storage, 0);
        ASSERT_EQ(records.size(), c.collides ? 1u : 0u);
        if (c.collides)
        {
            EXPECT_EQ(records[0].colliderInstanceID, floor->FindTransform()->GetInstanceID());
            // The hit point is the centre at contact, one radius above the floor, wherever the
            // particle was. From y = -2 it is still 0.5.
            EXPECT_NEAR(records[0].hitPoint.y, 0.5f, 1e-5f);
        }
    }

    // Two planes: the earlier slot is tested first.
    CollisionJob f(1);
    CollisionModule& collision = f.modules.collision;
    collision.plane[0] = PPtr<Object>(wall->FindTransform()->GetInstanceID());
    collision.plane[1] = PPtr<Object>(floor->FindTransform()->GetInstanceID());
    collision.PrepareUpdate(f.job);
    ASSERT_EQ(f.job.planeCount, 2);
    // A point on the plane gives normal . p + distance = 0, so a plane through y = 5 facing up has
    // distance -5.
    EXPECT_NEAR(f.job.planes[0].distance, -5.0f, 1e-5f);
    // At the origin the particle is 5 behind the wall and exactly on the floor, so both planes
    // touch it. The single record shows that the search stops at the first slot.
    f.Set(0, Vector3f(0, 0, 0), Vector3f(0, -1, 0));
    dynamic_array<ParticleCollisionRecord> records(kMemTempAlloc);
    collision.CollidePlanes(records, f.job, f.storage, 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].colliderInstanceID, wall->FindTransform()->GetInstanceID());
    DestroyObjectHighLevel(floor, true);
    DestroyObjectHighLevel(wall, true);
}

TEST(CollisionModule, ValidationAndOlderData)
{
    particletest::Systems scope; // the object model, for the reference type names
    CollisionModule v;
    v.m_Bounce.SetScalar(3.0f);
    v.minKillSpeed = 50.0f;
    v.maxKillSpeed = 20.0f;
    v.radiusScale = 0.0f;
    v.maxCollisionShapes = -4;
    v.Validate();
    EXPECT_EQ(v.m_Bounce.GetScalar(), 2.0f);
    // The minimum gives way when the two speeds cross: 50 is lowered to the maximum of 20, and the
    // maximum stays.
    EXPECT_EQ(v.minKillSpeed, 20.0f);
    EXPECT_EQ(v.radiusScale, 0.01f);
    EXPECT_EQ(v.maxCollisionShapes, 0);
    v.maxKillSpeed = -1.0f;
    // The minimum is still 20 from the first pass. A maximum of -1 becomes 0, and the minimum has
    // to follow it down to 0.
    v.Validate();
    EXPECT_EQ(v.maxKillSpeed, 0.0f);
    EXPECT_EQ(v.minKillSpeed, 0.0f);

    struct Case
    {
        int32_t type;
        int32_t mode;
        int16_t version;
        float expectedRadiusScale;
    };
    // The conversion to 0.01 needs all three conditions: world type, 3D mode and a version before
    // 3. Each of the other cases changes one of them and keeps the stored 0.5.
    for (const Case& c : { Case{ 1, 0, 2, 0.01f }, Case{ 1, 1, 2, 0.5f }, Case{ 0, 0, 2, 0.5f }, Case{ 1, 0, 3, 0.5f } })
    {
        // Packs the case into one number for failure output: version 2, type 1, mode 0 reads 210.
        SCOPED_TRACE(c.version * 100 + c.type * 10 + c.mode);
        OldCollision old;
        old.type = c.type;
        old.collisionMode = c.mode;
        EXPECT_EQ(ReadOld(old, c.version).radiusScale, c.expectedRadiusScale);
    }
    OldCollision first;
    // The planes type keeps the radius conversion out of this read, which is about the bounce.
    first.type = 0;
    const CollisionModule one = ReadOld(first, 1);
    EXPECT_EQ(one.m_Bounce.GetScalar(), 0.5f);
    EXPECT_EQ(one.m_Bounce.GetMode(), kMinMaxCurveScalar);

    // The whole form, with the plane references' type.
    CollisionModule source;
    source.type = 1;
    source.quality = 2;
    source.voxelSize = 0.25f;
    source.collidesWith.m_Bits = 5u;
    source.collisionMessages = true;
    source.interiorCollisions = false;
    TypeTree tree;
    transfertest::GenerateTree(source, tree);
    tree.Nodes()[0].m_Version = CollisionModule::kSerializeVersion;
    // The member is declared as PPtr<Object>, but the stored type name must be that of a transform
    // reference. The last of the six slots is looked up.
    EXPECT_STREQ(tree.Root().FindByPath("plane5").Type(), "PPtr<Transform>");
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(source);
    CollisionModule loaded;
    // The count of bytes read must equal the count written; a field read with another size or left
    // out would show here even if the values checked below came out right.
    EXPECT_EQ(transfertest::ReadStreamed<StreamedReadTransfer>(bytes, loaded), bytes.size());
    EXPECT_EQ(loaded.type, 1);
    EXPECT_EQ(loaded.quality, 2);
    EXPECT_EQ(loaded.voxelSize, 0.25f);
    EXPECT_EQ(loaded.collidesWith.m_Bits, 5u);
    EXPECT_TRUE(loaded.collisionMessages);
    EXPECT_FALSE(loaded.interiorCollisions);
}

TEST(CollisionModule, ResponseLifeKillsAndEvents)
{
    struct Case
    {
        const char* name;
        float energyLoss;
        float minKillSpeed;
        int32_t collider;
        float expectedAge;
        size_t expectedEvents;
    };
    // A kill sets the age just past 100 instead of removing the particle, and its event is still
    // recorded. With a minimum of 2, the speed of 1 after the bounce kills. A full loss would give
    // 10 + 100 = 110 but is held at the same end value.
    const Case cases[] = {
        { "a quarter of the life", 0.25f, 0.0f, 7, 35.0f, 1 },
        { "slower than the kill speed", 0.0f, 2.0f, 7, 100.00001f, 1 },
        { "past the whole life", 1.0f, 0.0f, 7, 100.00001f, 1 },
        { "no collider, no event", 0.0f, 0.0f, 0, 10.0f, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CollisionJob f(1);
        CollisionModule& collision = f.modules.collision;
        collision.enabled = true;
        collision.collisionMessages = true;
        collision.m_EnergyLossOnCollision.SetScalar(c.energyLoss);
        collision.minKillSpeed = c.minKillSpeed;
        // Falling at speed 1 onto the floor, 0.1 below the contact.
        f.Set(0, Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0));
        dynamic_array<ParticleCollisionRecord> records(kMemTempAlloc);
        // The record is written by hand, so the response runs without planes or a physics world.
        // Collider and receiver share one id, and 0 stands for none in both.
        records.push_back(ParticleCollisionRecord{ 0u, Vector3f(0, 0.4f, 0), Vector3f(0, -1, 0), Vector3f(0, 1, 0), Vector3f(0, 0.5f, 0), c.collider, c.collider });
        collision.Respond(records, f.job, f.storage, 0.1f);
        EXPECT_FLOAT_EQ(f.storage.age[0], c.expectedAge);
        // Bounce 1, no damping: mirrored in front of the surface, moving up.
        EXPECT_NEAR(f.storage.position[1][0], 0.6f, 1e-5f);
        EXPECT_NEAR(f.storage.velocity[1][0], 1.0f, 1e-5f);
        EXPECT_EQ(f.storage.collisionEvents.size(), c.expectedEvents);
    }
}

TEST(CollisionModule, PathsEndAtThePositionOrAFixedLookAheadFromTheStart)
{
    // Moving at 2 along +x: the step of 0.5 started at x = 0 and ends at x = 1.
    CollisionJob f(1);
    f.Set(0, Vector3f(1, 0, 0), Vector3f(2, 0, 0));
    struct Case
    {
        const char* name;
        bool withLookAhead;
        float lookAhead;
        float expectedEndX;
    };
    // The look-ahead is a distance along the direction of motion, not a time: at speed 2 a value
    // of 2 ends at x = 2, not 4. A null pointer and a pointer to 0 differ, as the first ends the
    // path at the position, x = 1, and the second at its start, x = 0.
    const Case cases[] = {
        { "no look-ahead: the position", false, 0.0f, 1.0f },
        { "four cells of 0.5 ahead of the start", true, 2.0f, 2.0f },
        { "a cell size of 0 keeps the path at its start", true, 0.0f, 0.0f },
        { "a negative cell size looks behind the start", true, -0.5f, -0.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSweepBlock block{};
        // The particle's size is 1, so the factor 0.25 comes out unchanged as the radius checked
        // below.
        FillParticlePaths(f.storage, 0, 1, 0.5f, 0.25f, c.withLookAhead ? &c.lookAhead : nullptr, nullptr, &block);
        EXPECT_FLOAT_EQ(block.startX[0], 0.0f);
        EXPECT_FLOAT_EQ(block.endX[0], c.expectedEndX);
        EXPECT_FLOAT_EQ(block.radius[0], 0.25f);
        EXPECT_EQ(block.index[1], 1) << "lanes past the range carry its end";
    }
}

TEST(CollisionModule, TheCacheFindsLearntPlanesAndStaysBounded)
{
    ParticleCollisionCache cache;
    const ParticleCollisionCache::Plane plane{ Vector3f(0, 1, 0), Vector3f(0, 0, 0), 3, 4 };
    // Lands in cell 0 on each axis, with -y as the dominant direction.
    cache.AddPlane(Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, -1, 0), 0.5f, plane);
    ParticleCollisionCache::Plane found;
    struct Case
    {
        Vector3f point;
        Vector3f vector;
        bool found;
    };
    // Cells are 0.5 wide and 2 tall; the key also holds the dominant axis and its sign.
    for (const Case& c : { Case{ Vector3f(0.4f, 1.9f, 0.2f), Vector3f(0.1f, -1, 0), true }, Case{ Vector3f(0.6f, 0.1f, 0.1f), Vector3f(0, -1, 0), false },
                           Case{ Vector3f(0.1f, 0.1f, 0.1f), Vector3f(0, 1, 0), false }, Case{ Vector3f(0.1f, 0.1f, 0.1f), Vector3f(2, -1, 0), false } })
    {
        SCOPED_TRACE(c.point.x * 100 + c.vector.x);
        EXPECT_EQ(cache.FindPlane(c.point, c.vector, 0.5f, found), c.found);
    }
    // Steps of 1 across cells 0.5 wide give each plane a key of its own, so 10000 insertions pass
    // the limit of 4096 more than once and make the cache start over.
    for (int i = 0; i < 10000; ++i)
        cache.AddPlane(Vector3f(float(i), 0.0f, 0.0f), Vector3f(1, 0, 0), 0.5f, plane);
    EXPECT_LE(cache.GetPlaneCount(), ParticleCollisionCache::kMaxPlanes);
    EXPECT_TRUE(cache.FindPlane(Vector3f(9999.0f, 0.0f, 0.0f), Vector3f(1, 0, 0), 0.5f, found)) << "the newest plane is kept";
}

TEST(SubModule, StoredFormAndOlderFixedReferences)
{
    // Version 1 with only a death sub-emitter: one death entry.
    for (int32_t id : { 0, 1234 })
    {
        SCOPED_TRACE(id);
        OldSub old;
        old.death = PPtr<ParticleSystem>(id);
        TypeTree tree;
        transfertest::GenerateTree(old, tree);
        tree.Nodes()[0].m_Version = 1;
        SubModule loaded;
        transfertest::ReadSafe(tree, transfertest::WriteStreamed(old), loaded);
        ASSERT_EQ(loaded.subEmitters.size(), 1u);
        EXPECT_EQ(loaded.subEmitters[0].type, id != 0 ? kSubEmitterDeath : kSubEmitterBirth) << "with none set, one empty birth entry";
        EXPECT_EQ(loaded.subEmitters[0].emitter.GetInstanceID(), id);
    }

    SubModule source;
    source.enabled = true;
    // The ids are only stored and compared, so no particle systems have to exist for them. The two
    // entries differ in type and properties, which shows that order and fields survive.
    source.subEmitters.push_back(SubEmitterData{ PPtr<ParticleSystem>(77), kSubEmitterCollision, kSubEmitterInheritSize });
    source.subEmitters.push_back(SubEmitterData{ PPtr<ParticleSystem>(78), kSubEmitterDeath, 0 });
    TypeTree tree;
    transfertest::GenerateTree(source, tree);
    // Marks the tree as current, so the safe read in the second pass does not apply the conversion
    // of the older fixed references.
    tree.Nodes()[0].m_Version = SubModule::kSerializeVersion;
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(source);
    // Reads the same bytes twice: first straight in the current layout, then guided by the tree.
    // Both must give the same list.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        SubModule loaded;
        if (pass == 0)
            transfertest::ReadStreamed<StreamedReadTransfer>(bytes, loaded);
        else
            transfertest::ReadSafe(tree, bytes, loaded);
        ASSERT_EQ(loaded.subEmitters.size(), 2u);
        EXPECT_EQ(loaded.subEmitters[0].emitter.GetInstanceID(), 77);
        EXPECT_EQ(loaded.subEmitters[0].type, kSubEmitterCollision);
        EXPECT_EQ(loaded.subEmitters[0].properties, kSubEmitterInheritSize);
        EXPECT_EQ(loaded.subEmitters[1].type, kSubEmitterDeath);
    }
}
