// The legacy particles: emission counts and caps, the stored form's conversions, the animator's
// clamps, colours and growth, the ellipsoid shell, and the renderer's frame table and quads.
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace legacyparticles_tests
{
// A floor at y = 0 for the collider's rays; records how many rays it answered.
class FloorRaycast : public PhysicsRaycast
{
public:
    // Construction swaps this object in as the installed raycast and remembers the one before, so
    // a scope-bound instance covers just the test body. Two nested instances must end in reverse
    // order, or the older one's pointer would stay installed after its death.
    FloorRaycast() : m_Previous(GetPhysXRaycast()) { SetPhysXRaycast(this); }
    ~FloorRaycast() override { SetPhysXRaycast(m_Previous); }
    // A copy would carry the same m_Previous, and its destructor would put the earlier raycast
    // back while the original is still meant to answer.
    FloorRaycast(const FloorRaycast&) = delete;
    FloorRaycast& operator=(const FloorRaycast&) = delete;
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t, int32_t, RaycastHit& hit) override
    {
        // Counted before the rejections below, so a ray that misses still counts and a test can
        // tell "no hit" from "no ray cast".
        ++rays;
        // The negated comparison also turns away a direction whose y is not a number, and it keeps
        // 0 out of the division below. An origin exactly on the floor passes and hits at distance
        // 0, which the collider tests rely on.
        if (!(direction.y < 0.0f) || origin.y < 0.0f)
            return false;
        // Solves origin.y + t * direction.y = 0. From y 5 straight down with direction (0, -1, 0),
        // t is 5. It is a true distance, comparable with maxDistance, only when the direction has
        // unit length.
        const float t = origin.y / -direction.y;
        if (t > maxDistance)
            return false;
        hit.point = origin + direction * t;
        hit.normal = Vector3f(0, 1, 0);
        hit.distance = t;
        return true;
    }
    // Stays null unless a test sets the floor field, which only the test that sends collision
    // messages does.
    GameObject* GetHitGameObject(const RaycastHit&) override { return floor; }
    int rays = 0;
    GameObject* floor = nullptr;

private:
    // Borrowed, not owned: it is only handed back in the destructor.
    PhysicsRaycast* m_Previous;
};

// Receives "OnParticleCollision" and runs what the test asks.
class LegacyCollisionProbe : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(LegacyCollisionProbe, Component)
public:
    explicit LegacyCollisionProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    // The receiver arrives as an untyped pointer. The cast holds because InitializeClass registers
    // this callback for the probe's own type.
    static void OnCollision(void* receiver, int32_t, MessageData&)
    {
        LegacyCollisionProbe& probe = *static_cast<LegacyCollisionProbe*>(receiver);
        ++probe.received;
        // Calling an empty std::function throws, so a probe without an action only counts.
        if (probe.onCollision)
            probe.onCollision();
    }
    static void InitializeClass()
    {
        // Registration happens per class, not per object: a probe added to a game object later
        // receives the message without any set-up of its own.
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kParticleCollision, &OnCollision, GameObject::GetTypeStatic());
    }
    int received = 0;
    std::function<void()> onCollision;
};
ORVEX_DEFINE_OBJECT_CLASS(LegacyCollisionProbe)

void RegisterLegacyParticlesTestsClasses()
{
    // InitializeClass is passed as the class hook. Without it the probe could still be added to
    // objects, but no callback would be registered and received would stay 0.
    RegisterObjectClass<LegacyCollisionProbe>("LegacyCollisionProbe", 94801,
                                              ObjectClassOptions{ .initializeClass = &LegacyCollisionProbe::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterLegacyParticlesTestsClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshRendererClasses);

// Legacy effects made for a test, destroyed with it.
class LegacyEffects
{
public:
    // The object model comes first because the steps after it, and the objects the tests make,
    // need it. Re-seeding keeps random draws made by an earlier scope from carrying over into this
    // one.
    LegacyEffects()
    {
        EnsureObjectModel();
        InitializeLegacyParticlesModule();
        ReseedLegacyRandom();
    }
    ~LegacyEffects()
    {
        // Objects are held by instance ID and looked up again here, because a test may already
        // have destroyed one; the lookup then gives null and the entry is skipped. Game objects go
        // newest first, and meshes go after them, so that no emitter is left naming a mesh that is
        // already gone.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
        for (int32_t id : m_Assets)
            if (Object* o = Object::IDToPointer(id))
                DestroyObjectHighLevel(o, true);
    }
    // Sets the mesh directly, without a mesh filter. Null is allowed and leaves the emitter with
    // nothing to emit from until something assigns a mesh.
    MeshParticleEmitter* MeshEmitter(Mesh* mesh)
    {
        GameObject* go = CreateGameObject("legacy mesh", "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        MeshParticleEmitter* e = static_cast<MeshParticleEmitter*>(AddComponent(*go, MeshParticleEmitter::GetTypeStatic()));
        e->m_Mesh = mesh;
        return e;
    }
    // The mesh belongs to the scope. Vertices are set before the indices that refer to them, and
    // the topology is passed on unchecked, so the mesh may refuse the indices; a caller for whom
    // that matters has to look at the submesh afterwards.
    Mesh* MakeMesh(std::vector<Vector3f> vertices, std::vector<uint16_t> indices, int32_t topology, bool normals)
    {
        Mesh* mesh = Object::Produce<Mesh>();
        m_Assets.push_back(mesh->GetInstanceID());
        mesh->SetVertices(vertices.data(), static_cast<uint32_t>(vertices.size()));
        if (normals)
        {
            // Every normal is +y, whatever the shape. The test quads lie in the x-y plane, so a
            // push along the stored normal shows up in velocity.y and cannot be mistaken for one
            // along the face's own direction.
            std::vector<Vector3f> up(vertices.size(), Vector3f(0, 1, 0));
            mesh->SetNormals(up.data(), static_cast<uint32_t>(up.size()));
        }
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, topology, Mesh::kIndices16Bit);
        return mesh;
    }
    // The emitter keeps the class defaults unless a test changes them: 50 particles a second, size
    // 0.1 and 3 seconds of energy. Without the animator nothing ages or removes particles, so
    // counts only grow from step to step.
    EllipsoidParticleEmitter* Emitter(bool animator = false, bool renderer = false)
    {
        GameObject* go = CreateGameObject("legacy", "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        EllipsoidParticleEmitter* e = static_cast<EllipsoidParticleEmitter*>(AddComponent(*go, EllipsoidParticleEmitter::GetTypeStatic()));
        if (animator)
            AddComponent(*go, ParticleAnimator::GetTypeStatic());
        if (renderer)
            AddComponent(*go, ParticleRenderer::GetTypeStatic());
        return e;
    }

private:
    // Instance IDs, not pointers, so an entry outlives its object harmlessly.
    std::vector<int32_t> m_Made;
    std::vector<int32_t> m_Assets;
};

LegacyParticle MovingParticle(const Vector3f& position, const Vector3f& velocity)
{
    // Value-initialised, so rotation, spin and colour are zero. The size and energy set below are
    // the numbers the collider tests count on: 0.51 * 0.1 = 0.051 above the floor, and an energy
    // loss of 3 that uses up the whole life.
    LegacyParticle p{};
    p.position = position;
    p.velocity = velocity;
    p.size = 0.1f;
    p.energy = p.startEnergy = 3.0f;
    return p;
}

TypeTreeNode* FindLegacyField(TypeTree& tree, const char* name)
{
    // Level 1 holds the object's own fields; the root is level 0 and nested members lie deeper, so
    // a nested field of the same name is not matched. The returned pointer reaches into the tree's
    // node array and lasts only as long as that array is left alone.
    for (TypeTreeNode& node : tree.Nodes())
        if (node.m_Level == 1 && std::strcmp(tree.GetString(node.m_NameStrOffset), name) == 0)
            return &node;
    return nullptr;
}
// Draw data for particles seen by a camera at the origin looking down -z, with no motion.
LegacyParticleDrawData FacingCamera(LegacyParticle* particles, int32_t count, int32_t mode, float maxSizeOffset)
{
    // With both matrices the identity, particle positions are world and camera positions at once,
    // and a more negative z is farther away. The particle array is borrowed, so it has to outlive
    // the returned draw data. A maxSizeOffset of 100 is far above the sizes used here and leaves
    // the quads unlimited.
    LegacyParticleDrawData d;
    d.particleToWorld.SetIdentity();
    d.worldToCamera.SetIdentity();
    d.cameraRotation = Quaternionf(0, 0, 0, 1);
    d.cameraVelocity = Vector3f(0, 0, 0);
    d.maxSizeOffset = maxSizeOffset;
    d.renderMode = mode;
    d.particleCount = count;
    d.particles = particles;
    return d;
}
} // namespace legacyparticles_tests

using namespace legacyparticles_tests;

// Each case runs a fresh emitter with no animator, so particles pile up without dying and the
// count after the last frame is everything emitted.
TEST(LegacyParticleEmitter, EmitsByRateOrBurstAndNeverHoldsMoreThanItsCap)
{
    struct Case
    {
        const char* name;
        bool oneShot;
        float emission, energy, dt;
        int frames;
        size_t expected;
        size_t slack; // a rate's count is a sum of rounded products
    };
    // Traced: 50 * 0.02 is 1 a frame, so 50 frames give 50, or 49 if the rounded sum falls just
    // short. 50 * 0.016 is 0.8, below one whole particle, so nothing appears and the fraction
    // waits for the next frame. In a burst the emission value is a count rather than a rate, and
    // the four later frames add nothing because the array is no longer empty.
    const Case cases[] = {
        { "50 a second in frames of 0.02 s", false, 50, 3, 0.02f, 50, 50, 1 },
        { "50 a second, first frame of 0.016 s carries 0.8", false, 50, 3, 0.016f, 1, 0, 0 },
        { "a rate whose lifetime's worth exceeds the cap", false, 100000, 1, 1.0f, 2, 16250, 0 },
        { "a burst fills an empty array once", true, 30, 3, 0.02f, 5, 30, 0 },
        { "a burst larger than the cap", true, 20000, 3, 0.02f, 1, 16250, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so each case starts with an empty array and no fraction carried
        // over from the one before.
        LegacyEffects scope;
        EllipsoidParticleEmitter* e = scope.Emitter();
        e->m_OneShot = c.oneShot;
        // Equal minimum and maximum take the random range out of the count.
        e->m_MinEmission = e->m_MaxEmission = c.emission;
        e->m_MinEnergy = e->m_MaxEnergy = c.energy;
        for (int f = 0; f < c.frames; ++f)
            e->UpdateEmitter(c.dt);
        // The slack is added to the count instead of being taken from the expected number, which
        // keeps the unsigned arithmetic from wrapping below 0.
        EXPECT_LE(e->GetParticleCount(), c.expected);
        EXPECT_GE(e->GetParticleCount() + c.slack, c.expected);
        EXPECT_LE(e->GetParticleCount(), kLegacyMaxParticles);
    }
}

// When a scene's integration ends the emitters take one frame step at once, before the next
// frame's step: 40 a second over a frame of 0.25 s. The end of the load only re-seeds them.
TEST(LegacyParticleEmitter, AFinishedSceneIntegrationStepsTheEmitters)
{
    // Declared before the effects, so the clock outlives the emitters that are stepped by it.
    particletest::ParticleClock clock;
    clock.Frame(0.25);
    LegacyEffects scope;
    EllipsoidParticleEmitter* e = scope.Emitter();
    // 40 a second over 0.25 s is 10 particles; 9 is accepted when rounding leaves the sum just
    // short of the tenth.
    e->m_MinEmission = e->m_MaxEmission = 40.0f;
    e->m_MinEnergy = e->m_MaxEnergy = 3.0f;
    // Adding the component links the emitter for the frame step but emits nothing by itself, so
    // what is counted later comes from the callbacks.
    ASSERT_EQ(e->GetParticleCount(), 0u);
    // The two callbacks are checked one after the other, so a step wrongly tied to the end of the
    // load would already show in the next line.
    GetGlobalCallbacks().didLoadScene.Invoke();
    EXPECT_EQ(e->GetParticleCount(), 0u);
    GetGlobalCallbacks().didIntegrateScene.Invoke();
    EXPECT_GE(e->GetParticleCount(), 9u);
    EXPECT_LE(e->GetParticleCount(), 10u);
}

TEST(LegacyParticleEmitter, TheEllipsoidPlacesParticlesInItsShell)
{
    struct Case
    {
        Vector3f radius;
        float minRange;
        float lo, hi; // of |offset / radius|
    };
    // A minimum range of 1 leaves only the surface, so the scaled length is 1 within rounding. A
    // range of 0 opens the whole volume. The zero radius puts each particle at the centre, where
    // an offset has no direction.
    for (const Case& c : { Case{ Vector3f(2, 1, 3), 1.0f, 0.999f, 1.001f }, Case{ Vector3f(2, 1, 3), 0.0f, 0.0f, 1.001f },
                           Case{ Vector3f(0, 0, 0), 0.0f, 0.0f, 0.0f } })
    {
        SCOPED_TRACE(testing::Message() << "range " << c.minRange << " radius " << c.radius.x);
        LegacyEffects scope;
        EllipsoidParticleEmitter* e = scope.Emitter();
        e->m_Ellipsoid = c.radius;
        e->m_MinEmitterRange = c.minRange;
        // A tangent velocity is needed for the test to mean anything at radius 0: its direction
        // derives from the offset, and normalising a zero offset would give values that are not
        // numbers.
        e->m_TangentVelocity = Vector3f(1, 1, 1);
        // A burst makes the count exact after one step: 200, with no rate or fraction involved.
        e->m_OneShot = true;
        e->m_MinEmission = e->m_MaxEmission = 200;
        e->UpdateEmitter(0.02f);
        ASSERT_EQ(e->GetParticleCount(), 200u);
        float smallest = 10.0f, largest = 0.0f;
        for (const LegacyParticle& p : e->GetParticles())
        {
            // The object sits at the origin, so position is the offset itself, and dividing by the
            // radii maps the ellipsoid onto the unit sphere. Testing x alone is enough, since the
            // radii in the cases are either all positive or all zero; the zero case skips the
            // division.
            const Vector3f q = c.radius.x > 0 ? Vector3f(p.position.x / c.radius.x, p.position.y / c.radius.y, p.position.z / c.radius.z) : p.position;
            smallest = std::min(smallest, Magnitude(q));
            largest = std::max(largest, Magnitude(q));
            EXPECT_TRUE(std::isfinite(p.velocity.x)) << "tangent terms of a zero offset are skipped";
            // White and the default size 0.1 come from the emitter alone, as no animator is
            // present to recolour or grow the particles.
            EXPECT_EQ(p.color, Color32(255, 255, 255, 255));
            EXPECT_FLOAT_EQ(p.size, 0.1f);
        }
        EXPECT_GE(smallest, c.lo);
        EXPECT_LE(largest, c.hi);
    }
}

TEST(LegacyParticleEmitter, StoredFormsConvertOlderScalesAndClampDamping)
{
    LegacyEffects scope;
    EllipsoidParticleEmitter* source = scope.Emitter();
    // Differs from the default 0.05, so a value that was read can be told from one that was never
    // touched.
    source->m_EmitterVelocityScale = 2.0f;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
    TypeTree tree;
    // The tree has to be made with the same flags as the data. It describes the bytes field by
    // field, and a field left out of only one of them would shift everything after it.
    GenerateTypeTree(*source, tree, kSkipOwnerReference);
    // The stored field name, with its spaces and question mark, is part of the format: existing
    // data is matched by it, so renaming it would lose the setting.
    ASSERT_NE(FindLegacyField(tree, "Simulate in Worldspace?"), nullptr);
    for (int16_t version : { int16_t(1), int16_t(2) })
    {
        SCOPED_TRACE(version);
        // Only the version on the root node changes; the bytes stay the same. Any difference in
        // the result therefore comes from the conversion: the stored 2.0 comes back as 0.05 under
        // version 1 and unchanged under version 2, the emitter's current one.
        tree.Nodes()[0].m_Version = version;
        EllipsoidParticleEmitter* target = scope.Emitter();
        MemoryCacheReader cache(data);
        ReadObjectSafe(*target, tree, cache, 0, data.size(), kSkipOwnerReference);
        EXPECT_FLOAT_EQ(target->m_EmitterVelocityScale, version == 1 ? 0.05f : 2.0f);
    }

    // Damping is kept to [0, 1] by every read.
    for (auto [stored, loaded] : { std::pair<float, float>{ 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.5f, 0.5f } })
    {
        SCOPED_TRACE(stored);
        EllipsoidParticleEmitter* e = scope.Emitter(true);
        ParticleAnimator* animator = e->GetGameObject().QueryComponent<ParticleAnimator>();
        animator->m_Damping = stored;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*animator, bytes, kSkipOwnerReference));
        // Reads back into the same animator, which still holds the out-of-range value, so 1.5
        // turns into 1 only if the read itself limits it.
        ASSERT_TRUE(ReadObjectFromVector(*animator, bytes, kSkipOwnerReference));
        EXPECT_FLOAT_EQ(animator->m_Damping, loaded);
    }
}

TEST(LegacyParticleAnimator, AgesColoursGrowsAndRemovesParticles)
{
    LegacyEffects scope;
    EllipsoidParticleEmitter* e = scope.Emitter(true);
    ParticleAnimator* animator = e->GetGameObject().QueryComponent<ParticleAnimator>();
    // Red steps of 50 (0, 50, 100, 150, 200) make the colour tell directly which ramp entry was
    // used.
    for (int k = 0; k < 5; ++k)
        animator->m_ColorAnimation[k] = Color32(static_cast<uint8_t>(50 * k), 0, 0, 255);
    animator->m_SizeGrow = -0.5f;
    LegacyParticleArray& particles = e->GetParticles();
    // The array stores copies, so p is changed and pushed a second time. The second particle keeps
    // startEnergy 3 with only 0.01 s left.
    LegacyParticle p{};
    p.size = 1.0f;
    p.energy = p.startEnergy = 3.0f;
    particles.push_back(p);
    p.energy = 0.01f; // dies in the first step
    particles.push_back(p);
    LegacyParticleInfo& info = e->GetInfo();
    // Normally the emitter's step refreshes this. The animator is called directly here, so the
    // value has to be set by hand.
    info.emitterMaxSize = 1.0f;
    // A step of 0 seconds colours the particles without ageing them: 3 of 3 seconds are left, the
    // start of the ramp, and the nearly spent particle is still in the array.
    animator->UpdateAnimator(particles, info, 0.0f);
    EXPECT_EQ(particles[0].color, Color32(0, 0, 0, 255)) << "colorAnimation[0] at birth";
    // The first particle goes from 3 to 1.5 seconds, halfway along the five colours and so at
    // index 2. The second goes from 0.01 to below 0 and is removed. Growth compounds by time: (1 -
    // 0.5) to the power 1.5 is about 0.354.
    animator->UpdateAnimator(particles, info, 1.5f);
    // Fatal, because the lines below read particles[0].
    ASSERT_EQ(particles.size(), 1u) << "the dead one left";
    EXPECT_EQ(particles[0].color.r, 100) << "colorAnimation[2] half way";
    EXPECT_NEAR(particles[0].size, std::pow(0.5f, 1.5f), 1e-5f);
    EXPECT_FLOAT_EQ(info.maxParticleSize, 1.0f) << "shrinking keeps the emitter's max size";

    // Stopped, nothing ages.
    animator->m_StopSimulation = true;
    // Ten seconds would use up the remaining 1.5 many times over, so the particle can only survive
    // if the step is skipped.
    animator->UpdateAnimator(particles, info, 10.0f);
    EXPECT_EQ(particles.size(), 1u);
}

// Energies a stored or scripted emitter can give that are off the colour ramp: the particle takes
// the ramp's last colour, and one whose energy is not a number goes like a spent one.
TEST(LegacyParticleAnimator, EnergiesOffTheRampTakeTheLastColourAndNotANumberEnds)
{
    LegacyEffects scope;
    EllipsoidParticleEmitter* e = scope.Emitter(true);
    ParticleAnimator* animator = e->GetGameObject().QueryComponent<ParticleAnimator>();
    for (int k = 0; k < 5; ++k)
        animator->m_ColorAnimation[k] = Color32(static_cast<uint8_t>(50 * k), 0, 0, 255);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float energy, startEnergy;
        bool lives;
    };
    // With 1 of -1 the elapsed share, 1 - energy / startEnergy, is 2, past the end of the ramp. A
    // start energy that is not a number gives a share that is not one either. Both must be caught
    // before they turn into an index into five colours. A start energy of 0 is expected to show
    // the first colour instead, red 0 and not 200.
    const Case cases[] = { { 1.0f, -1.0f, true }, { 1.0f, nan, true }, { 1.0f, 0.0f, true }, { nan, 1.0f, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.energy << " of " << c.startEnergy);
        LegacyParticleArray& particles = e->GetParticles();
        // The cases share one emitter, so the particle that survived the last case has to go
        // first.
        particles.clear();
        LegacyParticle p{};
        p.size = 1.0f;
        p.energy = c.energy;
        p.startEnergy = c.startEnergy;
        particles.push_back(p);
        // Zero seconds leave the energy as given, so what is tested is the value itself and not
        // the ageing. Comparisons with a value that is not a number are false, so a plain "energy
        // <= 0" would keep the last case alive.
        animator->UpdateAnimator(particles, e->GetInfo(), 0.0f);
        ASSERT_EQ(particles.size(), c.lives ? 1u : 0u);
        if (c.lives)
        {
            EXPECT_EQ(particles[0].color, c.startEnergy == 0.0f ? Color32(0, 0, 0, 255) : Color32(200, 0, 0, 255));
        }
    }
}

TEST(LegacyParticleRenderer, FramesRunLeftToRightThenDown)
{
    LegacyEffects scope;
    ParticleRenderer* r = static_cast<ParticleRenderer*>(AddComponent(scope.Emitter()->GetGameObject(), ParticleRenderer::GetTypeStatic()));
    r->m_UVAnimation.xTile = 4;
    r->m_UVAnimation.yTile = 2;
    r->RebuildUVFrameTable();
    // 4 * 2 frames with four floats each: u offset, v offset, width and height.
    ASSERT_EQ(r->GetUVFrames().size(), 32u);
    // Float 20 is where frame 5 starts. Column 5 % 4 = 1 gives u 0.25, and row 5 / 4 = 1 is the
    // lower of two rows. Its v is 0 because v runs upwards while the frames run down.
    const float* frame5 = r->GetUVFrames().data() + 20;
    EXPECT_FLOAT_EQ(frame5[0], 0.25f);
    EXPECT_FLOAT_EQ(frame5[1], 0.0f);
    EXPECT_FLOAT_EQ(frame5[2], 0.25f);
    EXPECT_FLOAT_EQ(frame5[3], 0.5f);
    // A single frame covers the whole texture, so no table is kept and an empty one stands for it.
    r->m_UVAnimation.xTile = r->m_UVAnimation.yTile = 1;
    r->RebuildUVFrameTable();
    EXPECT_TRUE(r->GetUVFrames().empty());
    // 65536 frames are the most a table holds; one more builds none (and a huge product never
    // overflows into a small table).
    struct Case
    {
        int32_t x, y;
        size_t floats;
    };
    // 65537 * 1 is one frame over the limit. 2^20 * 2^20 is 2^40, which wraps to 0 in 32 bits, so
    // the product has to be formed in a wider type before it is compared with the limit.
    for (const Case& c : { Case{ 256, 256, 65536u * 4u }, Case{ 65537, 1, 0u }, Case{ 1 << 20, 1 << 20, 0u } })
    {
        SCOPED_TRACE(testing::Message() << c.x << " x " << c.y);
        r->m_UVAnimation.xTile = c.x;
        r->m_UVAnimation.yTile = c.y;
        r->RebuildUVFrameTable();
        EXPECT_EQ(r->GetUVFrames().size(), c.floats);
    }
}

TEST(LegacyParticleRenderer, WorldSpaceLocalBoundsUndoOnlyThePositionAndRotation)
{
    // The transform sits at x 10, scaled by 2 and turned a quarter about y; the info block's box
    // spans one unit about its centre.
    struct Case
    {
        bool worldSpace;
        Vector3f localCentre, localExtent, worldCentre, worldExtent;
    };
    // Traced for the first case: centre 14 less the position 10 is x 4, and undoing the quarter
    // turn takes x to z, giving (0, 0, 4) with the x and z extents swapped. For the second, 14 * 2
    // = 28 turns to z -28 and the position adds x 10; the extents (3, 2, 1) double and swap to (2,
    // 4, 6).
    const Case cases[] = {
        // World-space particles: the world box is the info block's; the local box keeps the scale.
        { true, Vector3f(0, 0, 4), Vector3f(1, 2, 3), Vector3f(14, 0, 0), Vector3f(3, 2, 1) },
        // Local-space particles: the world box is the local one through the whole matrix.
        { false, Vector3f(14, 0, 0), Vector3f(3, 2, 1), Vector3f(10, 0, -28), Vector3f(2, 4, 6) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.worldSpace ? "world space" : "local space");
        LegacyEffects scope;
        EllipsoidParticleEmitter* emitter = scope.Emitter(false, true);
        Transform* transform = emitter->GetGameObject().FindTransform();
        transform->SetPosition(Vector3f(10, 0, 0));
        transform->SetLocalScale(Vector3f(2, 2, 2));
        transform->SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f));
        // The particle only makes the emitter non-empty. The box is written by hand below and is
        // not worked out from it.
        emitter->GetParticles().push_back(MovingParticle(Vector3f(14, 0, 0), Vector3f(0, 0, 0)));
        LegacyParticleInfo& info = emitter->GetInfo();
        info.useWorldSpace = c.worldSpace;
        // With no particle size to allow for, the expected extents are those of the box alone.
        info.maxParticleSize = 0.0f;
        // These corners give centre (14, 0, 0) and extent (3, 2, 1), three different extents so
        // that a swapped axis shows.
        info.boundsMin = Vector3f(11, -2, -1);
        info.boundsMax = Vector3f(17, 2, 1);
        ParticleRenderer* r = emitter->GetGameObject().QueryComponent<ParticleRenderer>();
        // The info block was changed behind the renderer's back, so the bounds have to be marked
        // for it to work them out afresh.
        r->MarkBoundsDirty();
        const AABB local = r->GetLocalBounds();
        const AABB world = r->GetWorldBounds();
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(local.m_Center[a], c.localCentre[a], 1e-4f) << "axis " << a;
            EXPECT_NEAR(local.m_Extent[a], c.localExtent[a], 1e-4f) << "axis " << a;
            EXPECT_NEAR(world.m_Center[a], c.worldCentre[a], 1e-4f) << "axis " << a;
            EXPECT_NEAR(world.m_Extent[a], c.worldExtent[a], 1e-4f) << "axis " << a;
        }
    }
}

TEST(LegacyParticleRenderer, QuadsFaceTheCameraAndSortedOnesComeFarthestFirst)
{
    std::vector<LegacyParticle> particles(2);
    for (int i = 0; i < 2; ++i)
    {
        particles[i] = LegacyParticle{};
        particles[i].size = 1.0f;
        particles[i].energy = particles[i].startEnergy = 1.0f;
        // The colour names the particle: 10 is the near one at depth 1, 11 the far one at depth 5.
        particles[i].color = Color32(static_cast<uint8_t>(10 + i), 0, 0, 255);
    }
    particles[0].position = Vector3f(0, 0, -1);
    particles[1].position = Vector3f(0, 0, -5);
    struct Case
    {
        int mode;
        uint8_t firstColour;
    };
    // The plain mode keeps the order of the array, so colour 10 leads; the sorted one draws the
    // far particle first, so 11 does.
    for (const Case& c : { Case{ LegacyParticleRenderMode::Billboard, 10 }, Case{ LegacyParticleRenderMode::SortedBillboard, 11 } })
    {
        SCOPED_TRACE(c.mode);
        const LegacyParticleDrawData d = FacingCamera(particles.data(), 2, c.mode, 100.0f);
        // Two quads of four vertices, 36 bytes each: position at byte 0, normal at 12, colour at
        // 24 and texture coordinates at 28. Byte 24 is thus the red of the first vertex, float 5
        // the normal's z and float 8 the v coordinate.
        std::vector<uint8_t> vertices(36 * 8);
        GenerateLegacyParticleQuads(vertices.data(), d);
        EXPECT_EQ(vertices[24], c.firstColour) << "the first quad's colour";
        const float* v0 = reinterpret_cast<const float*>(vertices.data());
        EXPECT_FLOAT_EQ(v0[0], -0.5f) << "top left";
        EXPECT_FLOAT_EQ(v0[1], 0.5f);
        EXPECT_FLOAT_EQ(v0[5], 1.0f) << "the normal points at the camera";
        EXPECT_FLOAT_EQ(v0[8], 1.0f) << "v of the top left corner";
    }
    // The size limit at the particle's depth: offset 0.2.
    const LegacyParticleDrawData d = FacingCamera(particles.data(), 1, LegacyParticleDrawData{}.renderMode, 0.2f);
    std::vector<uint8_t> vertices(36 * 4);
    GenerateLegacyParticleQuads(vertices.data(), d);
    // Size 1 is cut to the limit 0.2, so the left edge lies at half of that, -0.1, instead of
    // -0.5.
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(vertices.data())[0], -0.1f);
}

// Sorted billboards come farthest first whether their sort keys fit the stack (below 2000 bytes,
// 249 particles) or not (250 and more), and every particle is drawn once.
TEST(LegacyParticleRenderer, SortedBillboardsComeFarthestFirstOnBothSidesOfTheStackBound)
{
    // A sort key takes 8 bytes: 249 of them are 1992, below 2000, while 250 are exactly 2000 and
    // no longer fit. The counts cover both sides of that edge, one lone particle and a large
    // array.
    for (int32_t count : { 1, 249, 250, 1000 })
    {
        SCOPED_TRACE(count);
        std::vector<LegacyParticle> particles(static_cast<size_t>(count));
        uint32_t seed = 99;
        for (int32_t i = 0; i < count; ++i)
        {
            // A fixed start value and wrapping unsigned arithmetic give the same scrambled depths
            // on each run.
            seed = seed * 1664525u + 1013904223u;
            particles[i] = LegacyParticle{};
            particles[i].size = 0.5f;
            particles[i].energy = particles[i].startEnergy = 1.0f;
            // x carries the particle's index, so a quad can be traced back after sorting. The
            // depth offset has at most 20 bits, which a float holds exactly, so no two depths
            // merge through rounding.
            particles[i].position = Vector3f(static_cast<float>(i), 0.0f, -1.0f - static_cast<float>(seed >> 12));
        }
        const LegacyParticleDrawData d = FacingCamera(particles.data(), count, LegacyParticleRenderMode::SortedBillboard, 100.0f);
        std::vector<uint8_t> vertices(static_cast<size_t>(count) * 4 * 36);
        GenerateLegacyParticleQuads(vertices.data(), d);
        std::vector<bool> seen(static_cast<size_t>(count), false);
        float previousDepth = -1e30f;
        for (int32_t q = 0; q < count; ++q)
        {
            const float* corner = reinterpret_cast<const float*>(vertices.data() + static_cast<size_t>(q) * 4 * 36);
            // Depths are negative, so farthest first means z rises from quad to quad. Equal depths
            // may follow in either order.
            EXPECT_GE(corner[2], previousDepth) << "quad " << q << " is nearer than the one before";
            previousDepth = corner[2];
            // The first corner lies half of the size 0.5 to the left: particle 7 has its corner at
            // 6.75, and adding 0.25 gives 7 again. Rounding takes up what the float arithmetic
            // loses.
            const int32_t index = static_cast<int32_t>(std::lround(corner[0] + 0.25f));
            // The range checks are fatal because index is used on seen next. With as many quads as
            // particles, indices in range and none twice, each particle is drawn exactly once.
            ASSERT_GE(index, 0);
            ASSERT_LT(index, count);
            EXPECT_FALSE(seen[static_cast<size_t>(index)]) << "particle " << index << " twice";
            seen[static_cast<size_t>(index)] = true;
        }
    }
}

TEST(LegacyParticleRenderer, StretchedAndFlatQuadsFollowTheirAxes)
{
    // The camera sits at the origin looking down -z; the particle, of size 1, at depth 5.
    const Quaternionf facing(0, 0, 0, 1), turnedToX(0, 0.70710677f, 0, 0.70710677f);
    struct Case
    {
        const char* name;
        int32_t mode;
        Vector3f velocity;
        float rotation;
        Quaternionf cameraRotation;
        float slope; // when set, the size limit at depth z is slope * z; else 100
        Vector3f corners[4];
    };
    // In the limited cases the size is -0.1 times the depth used. Turned, the depth is -5, so the
    // size is 0.5 and the half size 0.25. Unturned, it is -5 - 0.70710677, so the size is
    // 0.5707107 and the half size 0.2853553, which puts the z edges at -4.7146447 and -5.2853553.
    const Case cases[] = {
        { "stretched ahead along its velocity", LegacyParticleRenderMode::StretchedAhead, Vector3f(1, 0, 0), 0.0f, facing, 0.0f,
          { Vector3f(0, 0.5f, -5), Vector3f(2, 0.5f, -5), Vector3f(2, -0.5f, -5), Vector3f(0, -0.5f, -5) } },
        { "stretched back from it", LegacyParticleRenderMode::Stretched, Vector3f(1, 0, 0), 0.0f, facing, 0.0f,
          { Vector3f(0, -0.5f, -5), Vector3f(-2, -0.5f, -5), Vector3f(-2, 0.5f, -5), Vector3f(0, 0.5f, -5) } },
        { "horizontal in the x-z plane", LegacyParticleRenderMode::HorizontalBillboard, Vector3f(0, 0, 0), 0.0f, facing, 0.0f,
          { Vector3f(-0.5f, 0, -4.5f), Vector3f(0.5f, 0, -4.5f), Vector3f(0.5f, 0, -5.5f), Vector3f(-0.5f, 0, -5.5f) } },
        // The flat modes' unturned size limit is taken 0.70710677 of the size nearer.
        { "horizontal, limited", LegacyParticleRenderMode::HorizontalBillboard, Vector3f(0, 0, 0), 0.0f, facing, -0.1f,
          { Vector3f(-0.2853553f, 0, -4.7146447f), Vector3f(0.2853553f, 0, -4.7146447f), Vector3f(0.2853553f, 0, -5.2853553f),
            Vector3f(-0.2853553f, 0, -5.2853553f) } },
        { "horizontal, turned and limited at its depth", LegacyParticleRenderMode::HorizontalBillboard, Vector3f(0, 0, 0), 1.5707964f, facing, -0.1f,
          { Vector3f(0.25f, 0, -4.75f), Vector3f(0.25f, 0, -5.25f), Vector3f(-0.25f, 0, -5.25f), Vector3f(-0.25f, 0, -4.75f) } },
        { "vertical, turned towards a camera facing x", LegacyParticleRenderMode::VerticalBillboard, Vector3f(0, 0, 0), 0.0f, turnedToX, 0.0f,
          { Vector3f(0, 0.5f, -4.5f), Vector3f(0, 0.5f, -5.5f), Vector3f(0, -0.5f, -5.5f), Vector3f(0, -0.5f, -4.5f) } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LegacyParticle particle{};
        particle.position = Vector3f(0, 0, -5);
        particle.velocity = c.velocity;
        particle.rotation = c.rotation;
        particle.size = 1.0f;
        particle.energy = particle.startEnergy = 1.0f;
        // Filled in by hand instead of through FacingCamera, since the camera rotation and the
        // slope vary. worldToCamera stays the identity even in the turned case, so the vertical
        // quad's turn can come only from cameraRotation.
        LegacyParticleDrawData d;
        d.particleToWorld.SetIdentity();
        d.worldToCamera.SetIdentity();
        d.cameraRotation = c.cameraRotation;
        d.cameraVelocity = Vector3f(0, 0, 0);
        // A slope of 0 means "no limit wanted" here. When a slope is set the offset becomes 0, so
        // the limit is the slope's product alone and the corners can be worked out by hand.
        d.maxSizeOffset = c.slope != 0.0f ? 0.0f : 100.0f;
        d.maxSizeSlope = c.slope;
        d.renderMode = c.mode;
        d.particleCount = 1;
        d.particles = &particle;
        std::vector<uint8_t> vertices(36 * 4);
        GenerateLegacyParticleQuads(vertices.data(), d);
        for (int k = 0; k < 4; ++k)
        {
            // Corners are compared in the order they are written, so a quad with the right shape
            // but another starting corner or winding fails as well.
            const float* v = reinterpret_cast<const float*>(vertices.data() + 36 * k);
            EXPECT_NEAR(v[0], c.corners[k].x, 1e-5f) << "corner " << k;
            EXPECT_NEAR(v[1], c.corners[k].y, 1e-5f) << "corner " << k;
            EXPECT_NEAR(v[2], c.corners[k].z, 1e-5f) << "corner " << k;
        }
    }
}

TEST(LegacyWorldParticleCollider, BouncesMirroredAndKillsSlowParticles)
{
    struct Case
    {
        float bounce, minKill, energyLoss;
        bool survives;
    };
    // The kill speed spares a particle that matches it: 0.9 is below 1 and dies, while 1.0
    // survives. In the last case 3 seconds less a loss of 3 leaves 0, which already counts as
    // dead.
    const Case cases[] = {
        { 0.5f, 0.0f, 0.0f, true },
        { 0.9f, 1.0f, 0.0f, false }, // bounced to 0.9 with a kill speed of 1
        { 1.0f, 1.0f, 0.0f, true },
        { 1.0f, 0.0f, 3.0f, false }, // the bounce took all its energy
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bounce);
        LegacyEffects scope;
        // Declared after the effects, so the earlier raycast is back in place before the effects
        // are destroyed.
        FloorRaycast floor;
        EllipsoidParticleEmitter* e = scope.Emitter();
        // The collider has to sit on the emitter's game object, since without a game object it
        // does nothing.
        WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(AddComponent(e->GetGameObject(), WorldParticleCollider::GetTypeStatic()));
        collider->m_BounceFactor = c.bounce;
        collider->m_MinKillVelocity = c.minKill;
        collider->m_CollisionEnergyLoss = c.energyLoss;
        LegacyParticleArray& particles = e->GetParticles();
        // Starts on the floor and heads down, so the ray hits at distance 0 and the expected
        // height comes only from the push off the surface.
        particles.push_back(MovingParticle(Vector3f(0, 0, 0), Vector3f(0, -1, 0)));
        collider->UpdateParticleCollider(particles, e->GetInfo(), 0.1f);
        ASSERT_EQ(particles.size(), c.survives ? 1u : 0u);
        if (!c.survives)
            continue;
        EXPECT_NEAR(particles[0].velocity.y, c.bounce, 1e-5f) << "mirrored at the bounce factor's speed";
        EXPECT_NEAR(particles[0].position.y, 0.051f, 1e-5f) << "0.51 of the size above the hit";
    }

    // A floor hit at an angle leaves mirrored; a particle that barely moves casts no ray.
    LegacyEffects scope;
    FloorRaycast floor;
    EllipsoidParticleEmitter* e = scope.Emitter();
    WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(AddComponent(e->GetGameObject(), WorldParticleCollider::GetTypeStatic()));
    LegacyParticleArray& particles = e->GetParticles();
    // Mirrored about the floor, (1, -1, 0) becomes (1, 1, 0), and the default bounce factor 0.5
    // scales the whole vector, so the speed along the floor is halved too.
    particles.push_back(MovingParticle(Vector3f(0, 0, 0), Vector3f(1, -1, 0)));
    // Moves only 0.000005 in the step of 0.1 s. The ray count of 1 below shows that this particle
    // was left out.
    particles.push_back(MovingParticle(Vector3f(0, 5, 0), Vector3f(0, -0.00005f, 0)));
    collider->UpdateParticleCollider(particles, e->GetInfo(), 0.1f);
    EXPECT_EQ(floor.rays, 1);
    EXPECT_NEAR(particles[0].velocity.x, 0.5f, 1e-5f);
    EXPECT_NEAR(particles[0].velocity.y, 0.5f, 1e-5f);
}

TEST(LegacyWorldParticleCollider, ReceiversRunWithImmediateDestructionForbidden)
{
    LegacyEffects scope;
    FloorRaycast floor;
    EllipsoidParticleEmitter* e = scope.Emitter();
    GameObject& go = e->GetGameObject();
    WorldParticleCollider* collider = static_cast<WorldParticleCollider*>(AddComponent(go, WorldParticleCollider::GetTypeStatic()));
    // Off by default; without it neither probe would be called.
    collider->m_SendCollisionMessage = true;
    // Not made through the scope, so the test has to destroy it itself at the end.
    GameObject* other = CreateGameObject("floor", "Transform", nullptr);
    floor.floor = other;
    LegacyCollisionProbe* self = static_cast<LegacyCollisionProbe*>(AddComponent(go, LegacyCollisionProbe::GetTypeStatic()));
    LegacyCollisionProbe* hit = static_cast<LegacyCollisionProbe*>(AddComponent(*other, LegacyCollisionProbe::GetTypeStatic()));
    // Taken before the walk: if the object were destroyed after all, go would dangle, while a
    // lookup by ID just gives null.
    const int32_t emitterObject = go.GetInstanceID();
    // The emitter's own receiver destroys the emitter's game object, the other one clears the
    // particles under the walk.
    self->onCollision = [&] { DestroyObjectHighLevel(&go, false); };
    hit->onCollision = [&] { e->GetParticles().clear(); };
    // Three particles would mean three messages to each probe. Since one receiver empties the
    // array during the first, a count of 1 each shows that the hit was still delivered to both and
    // that the walk then noticed the array had shrunk.
    for (int k = 0; k < 3; ++k)
        e->GetParticles().push_back(MovingParticle(Vector3f(0, 0, 0), Vector3f(0, -1, 0)));
    // Has to exist before the walk, because the refused destruction is reported while the
    // receivers run.
    LogCapture log;
    collider->UpdateParticleCollider(e->GetParticles(), e->GetInfo(), 0.1f);
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted"));
    EXPECT_EQ(self->received, 1);
    EXPECT_EQ(hit->received, 1);
    EXPECT_TRUE(e->GetParticles().empty()) << "the walk stopped at the cleared array";
    ASSERT_NE(Object::IDToPointer(emitterObject), nullptr) << "still there while the walk runs";
    // The guard is process-wide, so if it stayed set, the clean-up of this and later tests would
    // be refused as well.
    EXPECT_EQ(IsImmediateDestroyForbidden() & 1u, 0u) << "the guard is lifted after the walk";
    DestroyObjectHighLevel(other, true);
}

// The emitter takes its mesh filter's mesh when the filter changes; the class clean-up takes
// that handler away again (a changed filter then leaves the emitter's mesh), and the class set
// up again follows the filter once more.
TEST(LegacyMeshParticleEmitter, TheClassCleanupUnregistersTheMeshFilterHandler)
{
    LegacyEffects scope;
    const std::vector<Vector3f> corners = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    // The three meshes share their corners and differ in index order; the test tells them apart by
    // instance ID only.
    Mesh* first = scope.MakeMesh(corners, { 0, 1, 2 }, kPrimitiveTriangles, false);
    Mesh* second = scope.MakeMesh(corners, { 0, 2, 1 }, kPrimitiveTriangles, false);
    Mesh* third = scope.MakeMesh(corners, { 1, 2, 0 }, kPrimitiveTriangles, false);
    // Starts without a mesh, so the first one can only arrive through the filter's message.
    MeshParticleEmitter* e = scope.MeshEmitter(nullptr);
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(e->GetGameObject(), MeshFilter::GetTypeStatic()));
    ASSERT_NE(nullptr, filter);
    filter->SetSharedMesh(first);
    EXPECT_EQ(first->GetInstanceID(), e->m_Mesh.GetInstanceID());
    // Puts the handler back from a destructor, so it returns even if the block is left early.
    // Otherwise the tests that run later would miss it. Callbacks are resolved after registering
    // so that the new entry takes effect.
    struct SetUpAgain
    {
        ~SetUpAgain()
        {
            MeshParticleEmitter::InitializeClass();
            GetMessageHandler().ResolveCallbacks();
        }
    };
    {
        // Declared before the clean-up and in a block of its own, so the handler is back before
        // the third mesh is set.
        SetUpAgain again;
        MeshParticleEmitter::CleanupClass();
        filter->SetSharedMesh(second);
        EXPECT_EQ(first->GetInstanceID(), e->m_Mesh.GetInstanceID()) << "no handler after the clean-up";
    }
    filter->SetSharedMesh(third);
    EXPECT_EQ(third->GetInstanceID(), e->m_Mesh.GetInstanceID());
}

TEST(LegacyMeshParticleEmitter, EmitsFromVerticesInOrderOrAtRandom)
{
    LegacyEffects scope;
    Mesh* quad = scope.MakeMesh({ Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) }, { 0, 1, 2, 0, 2, 3 }, kPrimitiveTriangles, true);
    MeshParticleEmitter* e = scope.MeshEmitter(quad);
    // The systematic walk takes the vertices in order and makes the expected positions exact;
    // otherwise they are drawn at random.
    e->m_Systematic = true;
    e->m_MinNormalVelocity = e->m_MaxNormalVelocity = 2.0f;
    LegacyParticleArray particles(kMemParticles);
    // SetupParticles fills the slots from its first index to the end and adds none, so the array
    // needs its full size beforehand.
    particles.resize_initialized(6, LegacyParticle{});
    Matrix3x3f identity;
    identity.SetIdentity();
    e->SetupParticles(particles, 0, Vector3f(0, 0, 0), identity);
    // The x of vertices 0, 1, 2, 3 and then 0, 1 again: six particles go once round the four
    // vertices and two further.
    const float xs[6] = { 0, 1, 1, 0, 0, 1 };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(particles[i].position.x, xs[i], 1e-5f) << i;
        EXPECT_NEAR(particles[i].velocity.y, 2.0f, 1e-5f) << "pushed along the normal";
    }
    // 6 % 4 = 2. The index is kept in the emitter between calls, so small emissions still reach
    // all vertices in turn.
    EXPECT_EQ(e->m_VertexIndex, 2) << "the next frame goes on at vertex 2";

    // Without a normal channel, no normal speed; triangles place particles inside the quad.
    Mesh* bare = scope.MakeMesh({ Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) }, { 0, 1, 2, 0, 2, 3 }, kPrimitiveTriangles, false);
    MeshParticleEmitter* t = scope.MeshEmitter(bare);
    t->m_InterpolateTriangles = true;
    t->m_MinNormalVelocity = t->m_MaxNormalVelocity = 2.0f;
    // Reuses the array from above, whose velocities had y 2. The exact 0 below therefore also
    // shows that old values are overwritten rather than added to.
    t->SetupParticles(particles, 0, Vector3f(0, 0, 0), identity);
    for (const LegacyParticle& p : particles)
    {
        EXPECT_EQ(p.velocity.y, 0.0f);
        EXPECT_TRUE(p.position.x >= -1e-5f && p.position.x <= 1.0001f && p.position.y >= -1e-5f && p.position.y <= 1.0001f);
        EXPECT_GT(p.energy, 0.0f);
    }
}

TEST(LegacyMeshParticleEmitter, AStripWithoutATriangleLeavesTheParticlesZero)
{
    struct Case
    {
        std::vector<uint16_t> indices;
        int32_t topology;
        bool emits;
    };
    // A strip has one triangle for each run of three neighbouring indices. The first strip gives 0
    // 0 1, 0 1 1, 1 1 2 and 1 2 2, each with a repeated index; two indices give no run at all; the
    // last one ends in 1 2 3, its only real triangle. A search for a random triangle has to end
    // even when there is none.
    const Case cases[] = {
        { { 0, 0, 1, 1, 2, 2 }, kPrimitiveTriangleStrip, false }, // every window degenerate
        { { 0, 1 }, kPrimitiveTriangleStrip, false },
        { { 0, 0, 1, 1, 1, 2, 3 }, kPrimitiveTriangleStrip, true }, // one good window at the end
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.indices.size());
        LegacyEffects scope;
        Mesh* mesh = scope.MakeMesh({ Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) }, c.indices, c.topology, true);
        if (mesh->GetSubMeshCount() == 0 || mesh->GetSubMesh(0).indexCount != c.indices.size())
            continue; // the mesh refused the indices: nothing to emit from either way
        MeshParticleEmitter* e = scope.MeshEmitter(mesh);
        e->m_InterpolateTriangles = true;
        LegacyParticleArray particles(kMemParticles);
        // Zeroed, so an energy of 0 afterwards means the emitter never wrote to the slot.
        particles.resize_initialized(8, LegacyParticle{});
        Matrix3x3f identity;
        identity.SetIdentity();
        e->SetupParticles(particles, 0, Vector3f(0, 0, 0), identity);
        for (const LegacyParticle& p : particles)
            EXPECT_EQ(p.energy > 0.0f, c.emits);
    }
}

TEST(LegacyParticleBindings, TheCallsSwitchEmissionCountParticlesAndArmAutodestruct)
{
    using namespace bindingstest;
    BindingsScope host;
    // The bindings scope stands in for LegacyEffects here, so the generators are restarted by
    // hand.
    ReseedLegacyRandom();
    // Calls are found by their full managed signature, and a managed bool crosses as a 32-bit
    // integer. A renamed binding resolves to null and stops the test at the assertion below.
    auto setEmit = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.ParticleEmitter::set_emit(System.Boolean)");
    auto count = Resolve<int32_t(ScriptObject*)>("OrvexEngine.ParticleEmitter::get_particleCount()");
    auto autodestruct = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.ParticleAnimator::set_autodestruct(System.Boolean)");
    ASSERT_TRUE(setEmit && count && autodestruct);
    GameObject* go = host.Make("legacy calls");
    EllipsoidParticleEmitter* e = static_cast<EllipsoidParticleEmitter*>(AddComponent(*go, EllipsoidParticleEmitter::GetTypeStatic()));
    ParticleAnimator* animator = static_cast<ParticleAnimator*>(AddComponent(*go, ParticleAnimator::GetTypeStatic()));
    // With no spread from the shape, a particle's position comes only from where the emitter is or
    // has been.
    e->m_Ellipsoid = Vector3f(0, 0, 0);
    ScriptRef<ScriptObject> emitter(Managed(e));
    ScriptRef<ScriptObject> managedAnimator(Managed(animator));
    ASSERT_TRUE(emitter && managedAnimator);

    // The first emission at the origin, then the emitter jumps to x = 5.
    e->UpdateEmitter(0.1f);
    ASSERT_GT(count(emitter.Get()), 0);
    EXPECT_EQ(static_cast<size_t>(count(emitter.Get())), e->GetParticles().size());
    // An empty array gives 1e9, so the "less than" check below also fails if nothing was emitted.
    auto smallestX = [&] {
        float x = 1e9f;
        for (const LegacyParticle& p : e->GetParticles())
            x = std::min(x, p.position.x);
        return x;
    };
    go->FindTransform()->SetPosition(Vector3f(5, 0, 0));
    setEmit(emitter.Get(), 1); // the current value: nothing changes
    // Clears the particles born at the origin; otherwise they, and not the new ones, would give
    // the smallest x.
    e->GetParticles().clear();
    e->UpdateEmitter(0.1f);
    EXPECT_LT(smallestX(), 4.9f) << "new particles spread along the path the emitter moved";
    // Switching emission back on starts again where the emitter is.
    setEmit(emitter.Get(), 0);
    EXPECT_FALSE(e->GetEmit());
    go->FindTransform()->SetPosition(Vector3f(10, 0, 0));
    setEmit(emitter.Get(), 1);
    EXPECT_TRUE(e->GetEmit());
    e->GetParticles().clear();
    // About 50 * 0.1 = 5 particles. Without the restart they would be strewn between x 5 and x 10;
    // with it they all start at 10.
    e->UpdateEmitter(0.1f);
    ASSERT_FALSE(e->GetParticles().empty());
    EXPECT_NEAR(smallestX(), 10.0f, 1e-4f);

    // The raw 7 has to become true. State 1 is armed; 2 would mean that particles have existed
    // since.
    autodestruct(managedAnimator.Get(), 7);
    EXPECT_EQ(animator->GetAutodestructState(), 1) << "any non-zero value is true";
    autodestruct(managedAnimator.Get(), 0);
    EXPECT_EQ(animator->GetAutodestructState(), 0);

    // Destroys the native components while their managed objects are still held, the situation the
    // calls below have to survive.
    DestroyObjectHighLevel(e, true);
    DestroyObjectHighLevel(animator, true);
    // Three calls on managed objects whose component is gone and one on a null reference; both
    // kinds must raise the same exception.
    for (const auto& call : { std::function<void()>([&] { setEmit(emitter.Get(), 0); }), std::function<void()>([&] { count(emitter.Get()); }),
                              std::function<void()>([&] { autodestruct(managedAnimator.Get(), 1); }), std::function<void()>([&] { count(nullptr); }) })
    {
        const Raised caught = Catch(call);
        EXPECT_EQ(caught.className, "System.NullReferenceException");
        EXPECT_EQ(caught.message, "");
    }
}

TEST(LegacyParticleAnimator, WithoutItsGameObjectItActsOnNothing)
{
    // As a damaged file leaves an animator or collider whose game object does not resolve.
    LegacyEffects scope;
    FloorRaycast floor;
    // Produced directly and not through AddComponent, so neither object belongs to a game object.
    ParticleAnimator* animator = Object::Produce<ParticleAnimator>();
    WorldParticleCollider* collider = Object::Produce<WorldParticleCollider>();
    LegacyParticleArray particles(kMemParticles);
    particles.push_back(MovingParticle(Vector3f(0, 0, 0), Vector3f(0, -1, 0)));
    LegacyParticleInfo info;
    // Armed so that the self-destruction, which would act on the missing game object, is not ruled
    // out beforehand.
    animator->SetAutodestruct(true);
    animator->UpdateAnimator(particles, info, 0.1f);
    collider->UpdateParticleCollider(particles, info, 0.1f);
    ASSERT_EQ(particles.size(), 1u);
    // An ageing step would have left 2.9, so the exact 3 shows that the animator returned before
    // touching the particle. Likewise the downward particle on the floor would have cost a ray.
    EXPECT_EQ(particles[0].energy, 3.0f);
    EXPECT_EQ(floor.rays, 0);
    // The scope does not know these two, so they are freed by hand.
    Object::DestroyAndFree(animator);
    Object::DestroyAndFree(collider);
}
