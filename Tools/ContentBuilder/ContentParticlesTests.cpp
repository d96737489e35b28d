// The Player's particle system, run in-process: its line in the content gives a system that
// plays on awake and runs with the frames, and emits its burst.
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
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
    // Its one burst of 12 at the cycle's start, each particle of the content's size and colour,
    // resting (speed 0) at the system's position.
    const ParticleStorage& storage = sparks->GetStorage();
    ASSERT_EQ(storage.GetCount(), 12u);
    for (size_t i = 0; i < storage.GetCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(storage.size[0][i], 0.25f);
        EXPECT_EQ(storage.color[i], Color32(255, 128, 0, 255));
        const Vector3f world = sparks->GetState().emitterMatrix.MultiplyPoint3(
            Vector3f(storage.position[0][i], storage.position[1][i], storage.position[2][i]));
        EXPECT_NEAR(world.x, 0.043f, 1e-5f);
        EXPECT_NEAR(world.y, 1.126f, 1e-5f);
        EXPECT_NEAR(world.z, 0.0f, 1e-5f);
        EXPECT_NEAR(storage.age[i], 100.0f * float(sparks->GetState().playbackTime) / 3.0f, 2.0f) << "a life of 3 s from the cycle's start";
    }
    SetElapsedSecondsFunction(nullptr);
}

// The content's trail line: one particle moving at its velocity, drawn only as its trail (render
// mode none, the trail's colour and width, the second material the particles' material).
TEST(HeadlessPlayerParticles, TheContentsTrailSystemMovesItsParticleAndLaysItsTrail)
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
    ParticleSystem* spark = nullptr;
    dynamic_array<Object*> systems(kMemTempAlloc);
    Object::FindObjectsOfType(ParticleSystem::GetTypeStatic(), systems);
    for (Object* object : systems)
        if (std::string(static_cast<ParticleSystem*>(object)->GetGameObject().GetName()) == "Trail Spark")
            spark = static_cast<ParticleSystem*>(object);
    ASSERT_NE(spark, nullptr);
    ParticleSystemRenderer* renderer = spark->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->m_Settings.renderMode, ParticleRenderMode::None);
    ASSERT_EQ(renderer->GetMaterialCount(), 2);
    EXPECT_NE(renderer->GetMaterial(1), 0);
    EXPECT_EQ(renderer->GetMaterial(1), renderer->GetMaterial(0));
    const TrailModule& trail = spark->GetModules().trail;
    EXPECT_TRUE(trail.enabled);
    EXPECT_FALSE(trail.inheritParticleColor);
    EXPECT_FALSE(trail.sizeAffectsWidth);
    EXPECT_FLOAT_EQ(trail.widthOverTrail.GetScalar(), 0.1f);
    EXPECT_EQ(ToColor32(trail.colorOverLifetime.maxColor), Color32(255, 0, 128, 255));
    for (int frame = 0; frame < 60; ++frame)
    {
        s_ParticleClock += 1.0 / 60.0;
        headlessplayer::Frame();
    }
    spark->SyncJob(true);
    const ParticleStorage& storage = spark->GetStorage();
    ASSERT_EQ(storage.GetCount(), 1u);
    const float moved = storage.position[0][0];
    EXPECT_NEAR(moved, 0.3f * float(spark->GetState().playbackTime), 0.02f) << "0.3 a second along +x from the system";
    EXPECT_EQ(storage.position[1][0], 0.0f);
    EXPECT_GT(trail.trailVertexCount, 0u) << "points laid behind it";
    SetElapsedSecondsFunction(nullptr);
}
