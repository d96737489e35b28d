// The particle system's playback control, on systems whose particle
// counts the tests set (nothing emits yet), and the script calls over them.
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"

#include <gtest/gtest.h>

ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleSystemClasses);

using namespace bindingstest;

namespace
{
ParticleSystem* AddSystem(BindingsScope& host, const char* name)
{
    return static_cast<ParticleSystem*>(AddComponent(*host.Make(name), ParticleSystem::GetTypeStatic()));
}
} // namespace

TEST(ParticleSystemPlayback, PlayStopAndClearFollowThePlayStatesAndTheAliveTest)
{
    BindingsScope host;
    ParticleSystem* system = AddSystem(host, "sparks");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetState().playState, kParticleStopped);
    EXPECT_FALSE(system->IsAlive());

    // A restart draws the start delay once, from the system's seed: random between 1 and 3.
    ParticleStartDelay delay;
    delay.mode = ParticleStartDelay::kTwoScalars;
    delay.minScalar = 1.0f;
    delay.scalar = 3.0f;
    system->SetStartDelay(delay);
    system->SetAutoRandomSeed(false);
    system->SetRandomSeed(42);
    system->Play(true);
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
    Xorshift128 seeded;
    seeded.Seed(42);
    EXPECT_FLOAT_EQ(system->GetState().startDelayLeft, 1.0f + 2.0f * seeded.NextFloat());
    EXPECT_FALSE(system->GetState().needsRestart);
    EXPECT_TRUE(system->IsAlive());
    EXPECT_FLOAT_EQ(system->GetStartDelayScalar(), 3.0f) << "the scalar, not an evaluation";

    // Stop emitting leaves the live particles; the system stays alive until they are gone.
    system->SetParticleCount(10);
    system->Stop(kParticleStopEmitting);
    EXPECT_TRUE(system->GetState().stopEmitting);
    EXPECT_TRUE(system->GetState().needsRestart);
    EXPECT_EQ(system->GetParticleCount(), 10u);
    EXPECT_TRUE(system->IsAlive());
    // Clearing a stopping system ends it.
    system->Clear();
    EXPECT_EQ(system->GetState().playState, kParticleStopped);
    EXPECT_FALSE(system->IsAlive());

    // Stop and clear removes the particles at once; so does a stop with none left.
    system->Play(true);
    system->SetParticleCount(5);
    system->Stop(kParticleStopAndClear);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    EXPECT_FALSE(system->IsAlive());
    system->Play(true);
    system->Stop(kParticleStopEmitting);
    EXPECT_FALSE(system->IsAlive());

    // A plain clear of a playing system keeps it playing.
    system->Play(true);
    system->SetParticleCount(3);
    system->Clear();
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
    EXPECT_TRUE(system->IsAlive());

    // Turning emission off keeps a looping system playing, and the next update reads the modules.
    system->SetEmissionEnabled(false);
    EXPECT_FALSE(system->GetEmissionEnabled());
    EXPECT_TRUE(system->GetState().needsFullSimulation);
    EXPECT_TRUE(system->IsAlive());
}

TEST(ParticleSystemPlayback, PlayOnAnInactiveObjectDoesNothingAndAutomaticSeedsChangeEachRestart)
{
    BindingsScope host;
    ParticleSystem* system = AddSystem(host, "smoke");
    system->GetGameObject().Deactivate();
    system->Play(true);
    EXPECT_EQ(system->GetState().playState, kParticleStopped);
    system->GetGameObject().Activate();
    const uint32_t before = system->GetRandomSeed();
    system->Play(true);
    const uint32_t first = system->GetRandomSeed();
    system->Stop(kParticleStopAndClear);
    system->Play(true);
    EXPECT_NE(first, before);
    EXPECT_NE(system->GetRandomSeed(), first);
    // Playing again without a stop keeps the cycle and its seed.
    const uint32_t kept = system->GetRandomSeed();
    system->Play(true);
    EXPECT_EQ(system->GetRandomSeed(), kept);
}

TEST(ParticleSystemBindings, TheScriptCallsDriveTheSystemAndRefuseMissingOnes)
{
    BindingsScope host;
    auto play = Resolve<int32_t(ScriptObject*)>("OrvexEngine.ParticleSystem::Internal_Play(OrvexEngine.ParticleSystem)");
    auto stop = Resolve<int32_t(ScriptObject*, int32_t)>("OrvexEngine.ParticleSystem::Internal_Stop(OrvexEngine.ParticleSystem,OrvexEngine.ParticleSystemStopBehavior)");
    auto clear = Resolve<int32_t(ScriptObject*)>("OrvexEngine.ParticleSystem::Internal_Clear(OrvexEngine.ParticleSystem)");
    auto alive = Resolve<int32_t(ScriptObject*)>("OrvexEngine.ParticleSystem::Internal_IsAlive(OrvexEngine.ParticleSystem)");
    auto loop = Resolve<int32_t(ScriptObject*)>("OrvexEngine.ParticleSystem::get_loop()");
    auto startDelay = Resolve<float(ScriptObject*)>("OrvexEngine.ParticleSystem::get_startDelay()");
    auto setEmission = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.ParticleSystem/EmissionModule::SetEnabled(OrvexEngine.ParticleSystem,System.Boolean)");
    ASSERT_TRUE(play && stop && clear && alive && loop && startDelay && setEmission);

    ParticleSystem* system = AddSystem(host, "chips");
    // Held by a reference: destroying the system below must not let the wrapper itself go.
    ScriptRef<ScriptObject> wrapper(Managed(system));
    ScriptObject* self = wrapper.Get();
    ASSERT_NE(self, nullptr);
    ParticleStartDelay delay;
    delay.mode = ParticleStartDelay::kTwoScalars;
    delay.minScalar = 1.0f;
    delay.scalar = 3.0f;
    system->SetStartDelay(delay);
    EXPECT_FLOAT_EQ(startDelay(self), 3.0f);
    EXPECT_EQ(loop(self), 1);
    EXPECT_EQ(play(self), 0);
    EXPECT_EQ(alive(self), 1);
    system->SetParticleCount(4);
    // A behaviour other than 0 and 1 stops emitting.
    EXPECT_EQ(stop(self, 7), 0);
    EXPECT_EQ(system->GetParticleCount(), 4u);
    EXPECT_EQ(alive(self), 1);
    EXPECT_EQ(stop(self, 0), 0);
    EXPECT_EQ(alive(self), 0);
    setEmission(self, 0);
    EXPECT_FALSE(system->GetEmissionEnabled());
    EXPECT_EQ(clear(self), 0);

    const auto moduleWithoutSystem = Catch([&] { setEmission(nullptr, 1); });
    EXPECT_EQ(moduleWithoutSystem.className, "System.NullReferenceException");
    EXPECT_EQ(moduleWithoutSystem.message, "Do not create your own module instances, get them from a ParticleSystem instance");
    DestroyObjectHighLevel(system, true);
    for (const auto& call : { std::function<void()>([&] { play(self); }), std::function<void()>([&] { alive(self); }),
                              std::function<void()>([&] { startDelay(self); }) })
    {
        const auto caught = Catch(call);
        EXPECT_EQ(caught.className, "System.NullReferenceException");
        EXPECT_EQ(caught.message, "");
    }
}
