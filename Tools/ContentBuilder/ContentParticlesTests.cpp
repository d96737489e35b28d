// The Player's particle system, run in-process: its line in the content gives a system that
// plays on awake and runs with the frames.
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace contentparticlestests
{
double s_ParticleClock = 1.0;
double ParticleClock() { return s_ParticleClock; }
} // namespace contentparticlestests

using namespace contentparticlestests;

TEST(HeadlessPlayerParticles, TheContentsSystemPlaysOnAwakeAndFollowsTheFrames)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(&error)) << error;
    }
    LogCapture log;
    SetElapsedSecondsFunction(&ParticleClock);
    headlessplayer::Launch(bundle.Path());
    ParticleSystem* sparks = nullptr;
    dynamic_array<Object*> systems(kMemTempAlloc);
    Object::FindObjectsOfType(ParticleSystem::GetTypeStatic(), systems);
    for (Object* object : systems)
        if (std::string(static_cast<ParticleSystem*>(object)->GetGameObject().GetName()) == "Sparks")
            sparks = static_cast<ParticleSystem*>(object);
    ASSERT_NE(sparks, nullptr);
    EXPECT_NE(sparks->GetRenderer(), nullptr);
    const double start = GetTimeManager().GetCurTime();
    for (int frame = 0; frame < 60; ++frame)
    {
        s_ParticleClock += 1.0 / 60.0;
        headlessplayer::Frame();
    }
    const double played = GetTimeManager().GetCurTime() - start;
    sparks->SyncJob(true);
    EXPECT_EQ(sparks->GetState().playState, kParticlePlaying);
    EXPECT_TRUE(sparks->IsAlive());
    EXPECT_NEAR(played, 1.0, 0.03);
    // The cycle of 5 s advanced with the frames' time (and the launch's first frames before them).
    EXPECT_NEAR(sparks->GetState().playbackTime, std::fmod(1.0, 5.0), 0.05);
    EXPECT_GE(sparks->GetState().playbackTime, played);
    SetElapsedSecondsFunction(nullptr);
}
