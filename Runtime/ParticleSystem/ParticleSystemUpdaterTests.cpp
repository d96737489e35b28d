// The frame update of every playing system: what a frame schedules, sub-emitter trees (two
// parents, cycles, a system reached twice), the collision ray budget, culling and the
// fast-forward of a system that becomes visible again.
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"

#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/QualitySettings.h"

#include <gtest/gtest.h>

#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleSystemClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterCameraClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterLightClasses);

using namespace particletest;

namespace particleupdater_tests
{
// The clock moves first because BeginUpdate captures the frame's delta time. EndUpdate completes
// the jobs, so storage and state can be read as soon as this returns.
void RunFrame(ParticleClock& clock, double seconds)
{
    clock.Frame(seconds);
    GetParticleSystemUpdater()->BeginUpdate();
    GetParticleSystemUpdater()->EndUpdate();
}

// Each call appends one entry, so a parent can list several children and a child can have several
// parents. Nothing here rejects a loop, which the cycle test relies on.
void AddSubEmitter(ParticleSystem& parent, ParticleSystem& child, int32_t kind = kSubEmitterDeath)
{
    SubModule& sub = parent.GetModules().sub;
    sub.enabled = true;
    sub.subEmitters.push_back(SubEmitterData{ PPtr<ParticleSystem>(&child), kind, 0 });
}

// Particles that live long, so that their age shows how often their system was simulated.
void Seed(ParticleSystem& system) { AddParticles(system.GetStorage(), 4, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f); }
} // namespace particleupdater_tests

using namespace particleupdater_tests;

// The second frame is the control: with the time scale back at 1 the same system does age, 0.1 s
// of a 10 s life being 1, so the zero before it comes from the missing time and not from a system
// that could not run.
TEST(ParticleSystemUpdater, AFrameWithoutTimeSchedulesNothing)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("idle", true);
    Seed(*system);
    clock.Time().SetTimeScale(0.0f);
    RunFrame(clock, 0.1);
    EXPECT_EQ(system->GetStorage().age[0], 0.0f);
    EXPECT_FALSE(system->IsUpdateJobScheduled());
    clock.Time().SetTimeScale(1.0f);
    RunFrame(clock, 0.1);
    EXPECT_NEAR(system->GetStorage().age[0], 1.0f, 1e-4f);
}

// Three systems and who lists whom as sub-emitter: the third's particles age once for each
// tree that simulates it.
TEST(ParticleSystemUpdater, ASubEmitterRunsOnceATreeAfterItsParentsAndASecondRootIsReported)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> lists; // parent, sub-emitter
        size_t errors;
        // Two trees step the system twice, 0.2 s of a 10 s life, hence 2. A single tree steps it
        // once however many paths lead to it, hence 1.
        float age; // of the third system's particles after a frame of 0.1 s
    };
    const Case cases[] = {
        { "listed by two roots: reported, and simulated in both trees", { { 0, 2 }, { 1, 2 } }, 1, 2.0f },
        { "reached twice in one tree: once, after both parents", { { 0, 1 }, { 0, 2 }, { 1, 2 } }, 0, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleClock clock;
        Systems scope;
        ParticleSystem* systems[3] = { scope.Make("a", true), scope.Make("b", true), scope.Make("c", true) };
        for (const auto& [parent, child] : c.lists)
            AddSubEmitter(*systems[parent], *systems[child]);
        Seed(*systems[2]);
        // Captured from just before the frame, so the count covers the reports of this case's
        // update alone.
        LogCapture log;
        RunFrame(clock, 0.1);
        EXPECT_EQ(log.Count("Sub-emitters must be children of the system that spawns them"), c.errors);
        EXPECT_NEAR(systems[2]->GetStorage().age[0], c.age, 1e-4f);
        // Being listed by a parent is enough for both flags, whether one root or two lead to the
        // system.
        EXPECT_TRUE(systems[2]->GetState().isSubEmitter);
        EXPECT_TRUE(systems[2]->GetState().stopEmitting);
    }
}

// The loop a, b, a hangs below a root, so the walks do enter it and must stop at a system they
// have already visited. Both members are still stepped exactly once, which the ages of 1 show.
TEST(ParticleSystemUpdater, SubEmitterCyclesEndTheWalksAndTheFrameCompletes)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* root = scope.Make("root", true);
    ParticleSystem* a = scope.Make("a", true);
    ParticleSystem* b = scope.Make("b", true);
    AddSubEmitter(*root, *a);
    AddSubEmitter(*a, *b);
    AddSubEmitter(*b, *a);
    Seed(*a);
    Seed(*b);
    // Dying particles of a feed b and the other way round, through their death bursts.
    for (ParticleSystem* system : { a, b })
        system->GetModules().emission.burstCount = 1;
    // The frame adds 1, taking this particle from 99.9 to 100.9, past the 100 at which it dies.
    // The ages below are therefore read at index 1, a particle that survives the frame.
    a->GetStorage().age[0] = 99.9f;
    LogCapture log;
    RunFrame(clock, 0.1);
    EXPECT_NEAR(a->GetStorage().age[1], 1.0f, 1e-4f);
    EXPECT_NEAR(b->GetStorage().age[1], 1.0f, 1e-4f);
    EXPECT_EQ(b->GetParticleCount(), 4u + 30u) << "a's dead particle fired b's burst";
    EXPECT_FALSE(a->IsUpdateJobScheduled());
    // The result is the 1 passed in plus 5 for b. Following the link back to a would make the sum
    // larger, or never end.
    EXPECT_FLOAT_EQ(a->MaxSubEmitterChainLifetime(1.0f), 6.0f) << "b once: the path back to a ends there";
}

TEST(ParticleSystemUpdater, WorldCollisionsShareTheRayBudget)
{
    ParticleClock clock;
    Systems scope;
    QualitySettings& quality = *Object::Produce<QualitySettings>();
    quality.ResetToDefaults();
    ASSERT_FALSE(quality.m_QualitySettings.empty());
    // The manager slot is shared by the whole process, so the previous occupant is kept and put
    // back at the end.
    Object* previous = FindGameManager(kQualitySettingsSlot);
    SetGameManager(kQualitySettingsSlot, &quality);
    // Every level gets the same budget, so the result does not depend on which one is current.
    for (QualitySetting& level : quality.m_QualitySettings)
        level.particleRaycastBudget = 300;

    // Medium quality: a share each, then what is left in turn.
    ParticleSystem* medium[3];
    // An equal share of 300 is 100: the first system wants less, the second exactly that, the
    // third far more, so the unused part of the first share has to reach the third.
    const size_t counts[3] = { 10, 100, 1000 };
    for (int i = 0; i < 3; ++i)
    {
        medium[i] = scope.Make("medium", true);
        CollisionModule& collision = medium[i]->GetModules().collision;
        collision.enabled = true;
        collision.type = CollisionModule::kTypeWorld;
        collision.quality = 1;
        medium[i]->GetModules().initial.maxNumParticles = 2000;
        // A life of 100 s keeps all particles alive through these short frames, so the ray demand
        // stays at the seeded counts.
        AddParticles(medium[i]->GetStorage(), counts[i], Vector3f(0, 0, 0), Vector3f(0, 0, 0), 100.0f);
    }
    RunFrame(clock, 0.02);
    EXPECT_EQ(medium[0]->GetState().rayBudget, 12) << "10 rays, rounded up to 4";
    EXPECT_EQ(medium[1]->GetState().rayBudget, 100);
    // 300 less the 10 and 100 wanted leaves 190, rounded up to 192. The rounding is not charged to
    // the budget, so the three grants add up to 304.
    EXPECT_EQ(medium[2]->GetState().rayBudget, 192);
    // The three systems stay listed; with collision off they no longer compete for rays with the
    // low quality one.
    for (ParticleSystem* system : medium)
        system->GetModules().collision.enabled = false;

    // Low quality collides on one frame out of five.
    ParticleSystem* low = scope.Make("low", true);
    CollisionModule& collision = low->GetModules().collision;
    collision.enabled = true;
    collision.type = CollisionModule::kTypeWorld;
    collision.quality = 2;
    AddParticles(low->GetStorage(), 8, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 100.0f);
    int granted = 0;
    // Ten consecutive frames hold exactly two turns of a one-in-five cycle wherever the cycle
    // starts, so the test need not know its phase. On the other frames the budget has to be back
    // at 0.
    for (int frame = 0; frame < 10; ++frame)
    {
        RunFrame(clock, 0.02);
        if (low->GetState().rayBudget != 0)
        {
            EXPECT_EQ(low->GetState().rayBudget, 8);
            ++granted;
        }
    }
    EXPECT_EQ(granted, 2);
    SetGameManager(kQualitySettingsSlot, previous);
    Object::DestroyAndFree(&quality);
}

// Time passes while the system is off the list, so nothing simulates it; the catch-up happens
// inside OnBecameVisible, without any updater frame.
TEST(ParticleSystemUpdater, ACulledLoopingSystemIsFastForwardedWhenSeenAgain)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("culled", true);
    ASSERT_TRUE(system->GetState().supportsProcedural);
    // Invisible: off the list until seen.
    ParticleSystemRenderer* renderer = system->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    // A renderer in the scene is culled through its visibility notification; one outside it gets
    // no such call, so the system is culled directly. Both ways must end in the same state.
    if (renderer->IsInScene())
        renderer->NotifyInvisible();
    else
        system->Cull();
    EXPECT_TRUE(system->GetState().culled);
    EXPECT_EQ(system->GetActiveListIndex(), -1);
    EXPECT_TRUE(system->IsAlive()) << "a looping system lives on while culled";
    clock.Frame(12.3);
    system->OnBecameVisible();
    EXPECT_FALSE(system->GetState().culled);
    EXPECT_NEAR(system->GetState().playbackTime, 2.3f, 0.021f) << "12.3 s modulo the cycle of 5 s";
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
    EXPECT_NE(system->GetActiveListIndex(), -1);

    // A culled single cycle past its last particle's life is cleared instead.
    system->SetLooping(false);
    // The single cycle ends at 5 s and its last particle at 6 s. Culled at about 2.3 s and left
    // for 10 s, the system is well past that, so it counts as dead even before it is seen again.
    system->GetModules().initial.startLifetime.Reset(kMinMaxCurveScalar, 1.0f);
    system->Cull();
    clock.Frame(10.0);
    EXPECT_FALSE(system->IsAlive());
    system->OnBecameVisible();
    EXPECT_TRUE(system->GetState().stopEmitting);
    EXPECT_EQ(system->GetParticleCount(), 0u);
}

// BeginUpdate is called without EndUpdate to leave the job scheduled; going through RunFrame would
// have completed it already. EndUpdate still follows the sync, so a job that is already complete
// must be accepted there.
TEST(ParticleSystemUpdater, TheParticleInterfaceCompletesEveryJob)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("synced", true);
    clock.Frame(0.1);
    GetParticleSystemUpdater()->BeginUpdate();
    EXPECT_TRUE(system->IsUpdateJobScheduled());
    GetParticleSystemUpdater()->SyncAllParticleSystems();
    EXPECT_FALSE(system->IsUpdateJobScheduled());
    GetParticleSystemUpdater()->EndUpdate();
}

// Two cameras, a lit system on a layer only one of them renders: only that camera's light
// culling gets the particles' lights.
TEST(ParticleSystemUpdater, ParticleLightsReachOnlyTheCamerasThatRenderTheirSystem)
{
    ParticleClock clock;
    Systems scope;
    GameObject* lamp = CreateGameObject("particle lamp", "Transform", nullptr);
    Light* light = static_cast<Light*>(AddComponent(*lamp, Light::GetTypeStatic()));
    light->GetLightDataForWrite().m_Type = kLightPoint;
    light->GetLightDataForWrite().m_Range = 1.0f;
    ParticleSystem* system = scope.Make("lit", true);
    system->GetGameObject().SetLayer(8);
    LightsModule& lights = system->GetModules().lights;
    lights.enabled = true;
    lights.ratio = 1.0f;
    lights.light = PPtr<Object>(light);
    lights.maxLights = 4;
    system->GetGameObject().GetTransform().SetPosition(Vector3f(0, 0, 5));
    system->GetModules().emission.enabled = true;
    system->GetModules().emission.rateOverTime.SetScalar(100.0f);
    // Emits particles for the lights to sit on, at 100 a second for 0.1 s. The frame also has to
    // come before the culling below, because the light callback is registered only once a system
    // with lights has updated.
    RunFrame(clock, 0.1);
    ASSERT_NE(system->GetRenderer(), nullptr);
    // No camera renders in this test, so the visibility is set by hand.
    system->GetRenderer()->NotifyVisible();

    GameObject* seeing = CreateGameObject("seeing", "Transform", "Camera", nullptr);
    GameObject* blind = CreateGameObject("blind", "Transform", "Camera", nullptr);
    seeing->QueryComponent<Camera>()->SetCullingMask(1u << 8);
    blind->QueryComponent<Camera>()->SetCullingMask(~(1u << 8));
    struct Case
    {
        GameObject* camera;
        bool lit;
    };
    const Case cases[] = { { seeing, true }, { blind, false } };
    for (const Case& c : cases)
    {
        // Fresh data for each camera, with the same box view both times: only the culling mask can
        // make the two results differ.
        LightCullingData data(0);
        data.camera = lighttest::MakeBoxCamera();
        FillLightCullingCameraParams(data.camera, data.params);
        InvokeLightCullingCallbacks(data, c.camera->QueryComponent<Camera>());
        EXPECT_EQ(data.extraPointCount > 0, c.lit) << c.camera->GetName();
    }
    // These objects were created outside the scope of systems, so the test destroys them itself.
    DestroyObjectHighLevel(seeing, true);
    DestroyObjectHighLevel(blind, true);
    DestroyObjectHighLevel(lamp, true);
}
