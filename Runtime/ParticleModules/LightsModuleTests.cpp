// The lights module's nodes: one per chosen live particle, following it with its colour and
// size, reused between updates unless a render holds one, and handed to light culling up to
// maxLights of the visible ones of the type asked for.
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <vector>

// Exercises the lights module on a real particle system: particles are written straight into
// storage, one update is run, and the resulting light nodes are read back or sent through a
// culling pass. The fixture holds the system, a template point light of range 2 and intensity 3,
// and one update job that the steps share. Step must run before nodes are read or culled, since
// nodes are copies that only an update refreshes. Nodes carry over from one Step to the next,
// which is what the reuse test measures.
ORVEX_TEST_CLASS_REGISTRATION(RegisterLightClasses);

namespace lightsmodule_tests
{
// A system whose particles all carry lights, and a template point light.
class ParticleLights : public testing::Test
{
protected:
    ParticleLights() : m_System(m_Scope.Make("lit"))
    {
        GameObject* go = CreateGameObject("template light", "Transform", nullptr);
        // Kept as an id, not a pointer, so the destructor can look the object up and skip one that
        // is already gone.
        m_Made.push_back(go->GetInstanceID());
        m_Light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
        SharedLightData& data = m_Light->GetLightDataForWrite();
        data.m_Type = kLightPoint;
        data.m_Range = 2.0f;
        data.m_Color = ColorRGBA(1, 1, 1, 1);
        m_Light->SetIntensity(3.0f);
        LightsModule& lights = Lights();
        lights.enabled = true;
        lights.ratio = 1.0f;
        lights.light = PPtr<Object>(m_Light);
        // AddLit sets these bits by hand, so which particles are lit doesn't depend on a ratio
        // draw.
        Storage().SetLightBits(true);
        m_Job.Init(*m_System, m_System->GetSettings(), m_System->GetState());
    }
    ~ParticleLights() override
    {
        // Runs before the template light is destroyed below and before m_Scope goes, because
        // members are destroyed only after this body.
        Lights().ReleaseNodes();
        for (int32_t id : m_Made)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
    }
    LightsModule& Lights() { return m_System->GetModules().lights; }
    ParticleStorage& Storage() { return m_System->GetStorage(); }
    // count lit particles along x at spacing apart.
    void AddLit(size_t count, float spacing)
    {
        const size_t first = Storage().GetCount();
        particletest::AddParticles(Storage(), count, Vector3f(0, 0, 5), Vector3f(0, 0, 0), 10.0f);
        for (size_t i = first; i < first + count; ++i)
        {
            // i is the index in the whole storage, so a second call carries on the same row.
            // AddLit(2, 1.0f) on an empty system puts particles at x = -9 and -8.
            Storage().position[0][i] = -9.0f + spacing * float(i);
            Storage().lightBits.Set(i, true);
        }
    }
    void Step()
    {
        // PrepareUpdate comes first because Update copies from the template data it holds. The
        // time step is 0, so nodes show exactly what the test wrote into storage.
        Lights().PrepareUpdate();
        Lights().Update(m_Job, Storage(), 0, 0.0f);
    }
    // The records one culling pass of the type gets from the module.
    size_t Cull(int32_t type, ActiveLights& out)
    {
        LightCullingData data(0);
        data.camera = lighttest::MakeBoxCamera();
        // Derived from the camera, so the camera has to be set first.
        FillLightCullingCameraParams(data.camera, data.params);
        int32_t counter = 0;
        Lights().AddLightsForCulling(data, out, counter, type);
        EXPECT_EQ(size_t(counter), out.size());
        return out.size();
    }

    // Declared before m_System, whose initialiser calls Make on it.
    particletest::Systems m_Scope;
    ParticleSystem* m_System;
    Light* m_Light = nullptr;
    std::vector<int32_t> m_Made;
    ParticleUpdateJob m_Job;
};
} // namespace lightsmodule_tests

using namespace lightsmodule_tests;

TEST_F(ParticleLights, NodesFollowTheParticlesColourAndSize)
{
    AddLit(2, 1.0f);
    Storage().color[1] = Color32(255, 0, 0, 128);
    Storage().size[0][1] = 0.5f;
    // Active nodes are packed in particle order, so with particle 0 unlit, node 0 belongs to
    // particle 1 at x = -8.
    Storage().lightBits.Set(0, false);
    Step();
    ASSERT_EQ(Lights().GetActiveNodeCount(), 1u) << "only the chosen particle";
    const SharedLightData& node = Lights().GetActiveNode(0);
    EXPECT_NEAR(node.GetWorldPosition().x, -8.0f, 1e-5f);
    EXPECT_NEAR(node.GetWorldPosition().z, 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(node.m_Color.r, 1.0f);
    EXPECT_FLOAT_EQ(node.m_Color.g, 0.0f);
    EXPECT_NEAR(node.m_Intensity, 3.0f * 128.0f / 255.0f, 1e-5f) << "alpha scales the intensity";
    EXPECT_FLOAT_EQ(node.m_Range, 1.0f) << "size 0.5 of range 2";
    EXPECT_EQ(node.m_Type, kLightPoint);

    struct Case
    {
        bool useColor, alphaIntensity, sizeRange;
        float red, intensity, range;
    };
    // With all three switches off the node shows the template's own 3 and 2. With the last two on,
    // alpha 128 gives 3 * 128 / 255, about 1.506, and size 0.5 gives range 1.
    for (const Case& c : { Case{ false, false, false, 1.0f, 3.0f, 2.0f }, Case{ false, true, true, 1.0f, 3.0f * 128.0f / 255.0f, 1.0f },
                           Case{ true, false, false, 1.0f, 3.0f, 2.0f } })
    {
        SCOPED_TRACE(testing::Message() << c.useColor << c.alphaIntensity << c.sizeRange);
        Lights().useParticleColor = c.useColor;
        Lights().alphaAffectsIntensity = c.alphaIntensity;
        Lights().sizeAffectsRange = c.sizeRange;
        Step();
        const SharedLightData& n = Lights().GetActiveNode(0);
        EXPECT_FLOAT_EQ(n.m_Color.r, c.red);
        // Red is 1 for both the white template and the red particle, so green is what tells the
        // two apart.
        EXPECT_FLOAT_EQ(n.m_Color.g, c.useColor ? 0.0f : 1.0f);
        EXPECT_NEAR(n.m_Intensity, c.intensity, 1e-5f);
        EXPECT_FLOAT_EQ(n.m_Range, c.range);
    }
}

TEST_F(ParticleLights, AHundredLitParticlesCullInTheFirstTwentyVisible)
{
    // 100 particles from x = -9 on, 0.25 apart; culling is by the light's sphere against the box.
    AddLit(100, 0.25f);
    Storage().position[1][3] = 50.0f; // far outside: skipped, the next one takes its place
    Step();
    EXPECT_EQ(Lights().GetActiveNodeCount(), 100u);
    {
        ActiveLights out;
        // The limit here is the module's default. Particles 0 to 20 without number 3 make 20, so
        // the last one taken is at x = -4.
        EXPECT_EQ(Cull(kLightPoint, out), 20u);
        std::vector<float> xs;
        for (size_t i = 0; i < out.size(); ++i)
            xs.push_back(out[i].lightData->GetWorldPosition().x);
        EXPECT_FLOAT_EQ(xs.front(), -9.0f);
        EXPECT_FLOAT_EQ(xs[3], -9.0f + 0.25f * 4) << "the particle outside is left out";
        EXPECT_FLOAT_EQ(xs.back(), -9.0f + 0.25f * 20);
    }
    {
        ActiveLights out;
        EXPECT_EQ(Cull(kLightSpot, out), 0u) << "the template is a point light";
    }
    // Needs no new Step: the limit is applied while culling, not when nodes are built.
    Lights().maxLights = 0;
    {
        ActiveLights out;
        // Particles 0 to 83 without number 3; the last of them stands at x = 11.75.
        EXPECT_EQ(Cull(kLightPoint, out), 83u) << "no limit: every sphere reaching the box but the one far above";
    }
    // Intensity 0 culls nothing in.
    Lights().intensityCurve.SetScalar(0.0f);
    // The curve reaches the nodes only through an update, so without this step culling would still
    // see intensity 3.
    Step();
    {
        ActiveLights out;
        EXPECT_EQ(Cull(kLightPoint, out), 0u);
    }
}

TEST_F(ParticleLights, NodesAreReusedUnlessARenderHoldsOneAndNoTemplateMeansNoLight)
{
    AddLit(3, 1.0f);
    Step();
    ASSERT_EQ(Lights().GetActiveNodeCount(), 3u);
    std::vector<const SharedLightData*> first;
    for (size_t i = 0; i < 3; ++i)
        first.push_back(&Lights().GetActiveNode(i));
    // A render holds the second node: the next update makes a new one in its place.
    SharedLightData* held = const_cast<SharedLightData*>(first[1]);
    // Stands in for a render's reference; the module must not overwrite this node while it is
    // held.
    held->Retain();
    Step();
    ASSERT_EQ(Lights().GetActiveNodeCount(), 3u);
    EXPECT_EQ(&Lights().GetActiveNode(0), first[0]);
    EXPECT_NE(&Lights().GetActiveNode(1), first[1]);
    EXPECT_EQ(Lights().freeNodes.size(), 1u) << "the held node waits in the free list";
    held->Release();
    Step();
    EXPECT_EQ(Lights().GetActiveNodeCount(), 3u);
    // Three active and one free are the same four nodes as before, so this step had no need to
    // make another.
    EXPECT_EQ(Lights().freeNodes.size(), 1u);

    // Without a template light nothing lights.
    Lights().light = PPtr<Object>();
    // The step is needed for the cleared reference to take effect, as the old nodes stay active
    // until an update.
    Step();
    EXPECT_EQ(Lights().GetActiveNodeCount(), 0u);
    ActiveLights out;
    EXPECT_EQ(Cull(kLightPoint, out), 0u);
}

TEST_F(ParticleLights, ASpotLightLooksAlongTheVelocityOrPlusX)
{
    m_Light->GetLightDataForWrite().m_Type = kLightSpot;
    AddLit(2, 1.0f);
    // The first index is the axis and the second the particle: y of particle 1. Particle 0 keeps
    // zero velocity, which has no direction, so it shows the +x fallback.
    Storage().velocity[1][1] = 3.0f; // moving up
    Step();
    ASSERT_EQ(Lights().GetActiveNodeCount(), 2u);
    const Vector3f still = Lights().GetActiveNode(0).GetForward();
    const Vector3f up = Lights().GetActiveNode(1).GetForward();
    EXPECT_NEAR(still.x, 1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
}
