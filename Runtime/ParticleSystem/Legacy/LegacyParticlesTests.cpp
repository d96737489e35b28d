// The legacy particles: emission counts and caps, the stored form's conversions, the animator's
// clamps, colours and growth, the ellipsoid shell, and the renderer's frame table and quads.
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"

#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace legacyparticles_tests
{
// Legacy effects made for a test, destroyed with it.
class LegacyEffects
{
public:
    LegacyEffects()
    {
        EnsureObjectModel();
        ReseedLegacyRandom();
    }
    ~LegacyEffects()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
    }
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
    std::vector<int32_t> m_Made;
};

TypeTreeNode* FindLegacyField(TypeTree& tree, const char* name)
{
    for (TypeTreeNode& node : tree.Nodes())
        if (node.m_Level == 1 && std::strcmp(tree.GetString(node.m_NameStrOffset), name) == 0)
            return &node;
    return nullptr;
}
} // namespace legacyparticles_tests

using namespace legacyparticles_tests;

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
        LegacyEffects scope;
        EllipsoidParticleEmitter* e = scope.Emitter();
        e->m_OneShot = c.oneShot;
        e->m_MinEmission = e->m_MaxEmission = c.emission;
        e->m_MinEnergy = e->m_MaxEnergy = c.energy;
        for (int f = 0; f < c.frames; ++f)
            e->UpdateEmitter(c.dt);
        EXPECT_LE(e->GetParticleCount(), c.expected);
        EXPECT_GE(e->GetParticleCount() + c.slack, c.expected);
        EXPECT_LE(e->GetParticleCount(), kLegacyMaxParticles);
    }
}

TEST(LegacyParticleEmitter, TheEllipsoidPlacesParticlesInItsShell)
{
    struct Case
    {
        Vector3f radius;
        float minRange;
        float lo, hi; // of |offset / radius|
    };
    for (const Case& c : { Case{ Vector3f(2, 1, 3), 1.0f, 0.999f, 1.001f }, Case{ Vector3f(2, 1, 3), 0.0f, 0.0f, 1.001f },
                           Case{ Vector3f(0, 0, 0), 0.0f, 0.0f, 0.0f } })
    {
        SCOPED_TRACE(testing::Message() << "range " << c.minRange << " radius " << c.radius.x);
        LegacyEffects scope;
        EllipsoidParticleEmitter* e = scope.Emitter();
        e->m_Ellipsoid = c.radius;
        e->m_MinEmitterRange = c.minRange;
        e->m_TangentVelocity = Vector3f(1, 1, 1);
        e->m_OneShot = true;
        e->m_MinEmission = e->m_MaxEmission = 200;
        e->UpdateEmitter(0.02f);
        ASSERT_EQ(e->GetParticleCount(), 200u);
        float smallest = 10.0f, largest = 0.0f;
        for (const LegacyParticle& p : e->GetParticles())
        {
            const Vector3f q = c.radius.x > 0 ? Vector3f(p.position.x / c.radius.x, p.position.y / c.radius.y, p.position.z / c.radius.z) : p.position;
            smallest = std::min(smallest, Magnitude(q));
            largest = std::max(largest, Magnitude(q));
            EXPECT_TRUE(std::isfinite(p.velocity.x)) << "tangent terms of a zero offset are skipped";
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
    source->m_EmitterVelocityScale = 2.0f;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
    TypeTree tree;
    GenerateTypeTree(*source, tree, kSkipOwnerReference);
    ASSERT_NE(FindLegacyField(tree, "Simulate in Worldspace?"), nullptr);
    for (int16_t version : { int16_t(1), int16_t(2) })
    {
        SCOPED_TRACE(version);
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
        ASSERT_TRUE(ReadObjectFromVector(*animator, bytes, kSkipOwnerReference));
        EXPECT_FLOAT_EQ(animator->m_Damping, loaded);
    }
}

TEST(LegacyParticleAnimator, AgesColoursGrowsAndRemovesParticles)
{
    LegacyEffects scope;
    EllipsoidParticleEmitter* e = scope.Emitter(true);
    ParticleAnimator* animator = e->GetGameObject().QueryComponent<ParticleAnimator>();
    for (int k = 0; k < 5; ++k)
        animator->m_ColorAnimation[k] = Color32(static_cast<uint8_t>(50 * k), 0, 0, 255);
    animator->m_SizeGrow = -0.5f;
    LegacyParticleArray& particles = e->GetParticles();
    LegacyParticle p{};
    p.size = 1.0f;
    p.energy = p.startEnergy = 3.0f;
    particles.push_back(p);
    p.energy = 0.01f; // dies in the first step
    particles.push_back(p);
    LegacyParticleInfo& info = e->GetInfo();
    info.emitterMaxSize = 1.0f;
    animator->UpdateAnimator(particles, info, 0.0f);
    EXPECT_EQ(particles[0].color, Color32(0, 0, 0, 255)) << "colorAnimation[0] at birth";
    animator->UpdateAnimator(particles, info, 1.5f);
    ASSERT_EQ(particles.size(), 1u) << "the dead one left";
    EXPECT_EQ(particles[0].color.r, 100) << "colorAnimation[2] half way";
    EXPECT_NEAR(particles[0].size, std::pow(0.5f, 1.5f), 1e-5f);
    EXPECT_FLOAT_EQ(info.maxParticleSize, 1.0f) << "shrinking keeps the emitter's max size";

    // Stopped, nothing ages.
    animator->m_StopSimulation = true;
    animator->UpdateAnimator(particles, info, 10.0f);
    EXPECT_EQ(particles.size(), 1u);
}

TEST(LegacyParticleRenderer, FramesRunLeftToRightThenDown)
{
    LegacyEffects scope;
    ParticleRenderer* r = static_cast<ParticleRenderer*>(AddComponent(scope.Emitter()->GetGameObject(), ParticleRenderer::GetTypeStatic()));
    r->m_UVAnimation.xTile = 4;
    r->m_UVAnimation.yTile = 2;
    r->RebuildUVFrameTable();
    ASSERT_EQ(r->GetUVFrames().size(), 32u);
    const float* frame5 = r->GetUVFrames().data() + 20;
    EXPECT_FLOAT_EQ(frame5[0], 0.25f);
    EXPECT_FLOAT_EQ(frame5[1], 0.0f);
    EXPECT_FLOAT_EQ(frame5[2], 0.25f);
    EXPECT_FLOAT_EQ(frame5[3], 0.5f);
    r->m_UVAnimation.xTile = r->m_UVAnimation.yTile = 1;
    r->RebuildUVFrameTable();
    EXPECT_TRUE(r->GetUVFrames().empty());
}

TEST(LegacyParticleRenderer, QuadsFaceTheCameraAndSortedOnesComeFarthestFirst)
{
    std::vector<LegacyParticle> particles(2);
    for (int i = 0; i < 2; ++i)
    {
        particles[i] = LegacyParticle{};
        particles[i].size = 1.0f;
        particles[i].energy = particles[i].startEnergy = 1.0f;
        particles[i].color = Color32(static_cast<uint8_t>(10 + i), 0, 0, 255);
    }
    particles[0].position = Vector3f(0, 0, -1);
    particles[1].position = Vector3f(0, 0, -5);
    struct Case
    {
        int mode;
        uint8_t firstColour;
    };
    for (const Case& c : { Case{ kLegacyBillboard, 10 }, Case{ kLegacySortedBillboard, 11 } })
    {
        SCOPED_TRACE(c.mode);
        LegacyParticleDrawData d;
        d.particleToWorld.SetIdentity();
        d.worldToCamera.SetIdentity();
        d.cameraRotation = Quaternionf(0, 0, 0, 1);
        d.cameraVelocity = Vector3f(0, 0, 0);
        d.maxSizeOffset = 100.0f;
        d.renderMode = c.mode;
        d.particleCount = 2;
        d.particles = particles.data();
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
    LegacyParticleDrawData d;
    d.particleToWorld.SetIdentity();
    d.worldToCamera.SetIdentity();
    d.cameraRotation = Quaternionf(0, 0, 0, 1);
    d.cameraVelocity = Vector3f(0, 0, 0);
    d.maxSizeOffset = 0.2f;
    d.particleCount = 1;
    d.particles = particles.data();
    std::vector<uint8_t> vertices(36 * 4);
    GenerateLegacyParticleQuads(vertices.data(), d);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(vertices.data())[0], -0.1f);
}
