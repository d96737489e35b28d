// The motion and light behaviours: the default start rotation turns about y only, the default
// drift runs along the object's own z at its speed, a delayed fade keeps the light off for the
// delay and then fades, again on every enabling, and the flicker stays within base and
// base + amplitude; the flag resets; the orbit follows the shared switch, the heading mover runs
// along its axis and the particle restart plays its systems a frame after silencing them.
#include "Game/Helpers/MotionBehaviours.h"

#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/ParticleSystem.h"
#include "ScriptApi/Rendering/Texture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace motionbehaviourstests
{
namespace api = OrvexEngine;

// The lights the fades and flickers drive are native components of the rendering library.
ORVEX_TEST_CLASS_REGISTRATION(RegisterLightClasses);

// A behaviour of the class on an object that wakes once the test has set it up.
template<class T>
T* Asleep(gametest::GameScope& scope, const char* className)
{
    return scope.AddScript<T>(gametest::GameClass(className), false);
}

TEST(MotionBehaviours, TheDefaultStartRotationTurnsAboutYOnly)
{
    gametest::GameScope scope;
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        auto* rotation = Asleep<Game::RandomStartRotation>(scope, "RandomStartRotation");
        rotation->get_gameObject()->SetActive(true);
        scope.Frame(0.02);
        const api::Quaternion q = rotation->get_transform()->get_rotation();
        EXPECT_NEAR(q.x, 0.0f, 1e-5f);
        EXPECT_NEAR(q.z, 0.0f, 1e-5f);
    }
}

TEST(MotionBehaviours, TheDefaultDriftRunsAlongItsOwnZAtItsSpeed)
{
    gametest::GameScope scope;
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        auto* drift = Asleep<Game::RandomDirectionDrift>(scope, "RandomDirectionDrift");
        drift->get_gameObject()->SetActive(true);
        scope.Frame(0.0);
        const float z = drift->Direction.z;
        EXPECT_EQ(drift->Direction.x, 0.0f);
        EXPECT_EQ(drift->Direction.y, 0.0f);
        EXPECT_GT(std::fabs(z), 0.0f);
        const api::Vector3 before = drift->get_transform()->get_localPosition();
        for (int frame = 0; frame < 5; ++frame)
            scope.Frame(0.1);
        const api::Vector3 after = drift->get_transform()->get_localPosition();
        EXPECT_NEAR(after.x - before.x, 0.0f, 1e-4f);
        EXPECT_NEAR(after.z - before.z, z * 30.0f * 0.5f, 1e-3f);
    }
}

TEST(MotionBehaviours, ADelayedFadeKeepsTheLightOffForTheDelayThenFadesOnEveryEnabling)
{
    gametest::GameScope scope;
    auto* fade = Asleep<Game::LightFade>(scope, "LightFade");
    ScriptRef<api::Light> light = fade->get_gameObject()->AddComponent<api::Light>();
    light->set_intensity(2.0f);
    fade->Delay = 0.5f;
    fade->Duration = 1.0f;
    fade->TargetIntensity = 0.0f;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        fade->get_gameObject()->SetActive(true);
        EXPECT_FLOAT_EQ(fade->StartIntensity, 2.0f);
        EXPECT_FALSE(light->get_enabled());
        // Steps of 1/8 s add up exactly: the delay ends on the fourth frame.
        for (int i = 0; i < 3; ++i)
            scope.Frame(0.125);
        EXPECT_FALSE(light->get_enabled()) << "0.375 s into the delay";
        scope.Frame(0.125);
        EXPECT_TRUE(light->get_enabled()) << "the delay over";
        EXPECT_FLOAT_EQ(light->get_intensity(), round == 0 ? 2.0f : 0.25f) << "no fade in the frame the light comes on";
        scope.Frame(0.125);
        EXPECT_FLOAT_EQ(light->get_intensity(), 2.0f);
        for (int i = 0; i < 4; ++i)
            scope.Frame(0.125);
        EXPECT_FLOAT_EQ(light->get_intensity(), 1.0f) << "half way";
        for (int i = 0; i < 5; ++i)
            scope.Frame(0.125);
        EXPECT_FLOAT_EQ(light->get_intensity(), 0.25f) << "the last step is below the end, and then it stops";
        fade->get_gameObject()->SetActive(false);
    }
}

TEST(MotionBehaviours, AFinishedFadeDestroysItsObjectWhenAsked)
{
    gametest::GameScope scope;
    auto* fade = Asleep<Game::LightFade>(scope, "LightFade");
    ScriptRef<api::GameObject> object = fade->get_gameObject();
    object->AddComponent<api::Light>();
    fade->DestroyWhenDone = true;
    fade->Duration = 0.2f;
    object->SetActive(true);
    for (int i = 0; i < 6; ++i)
        scope.Frame(0.1);
    EXPECT_FALSE(Game::IsAlive(object.Get()));
}

TEST(MotionBehaviours, ALightBehaviourWithoutALightIsTheNullReferenceError)
{
    gametest::GameScope scope;
    auto* fade = Asleep<Game::LightFade>(scope, "LightFade");
    const auto raised = bindingstest::Catch([&] { fade->Awake(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}

TEST(MotionBehaviours, TheFlickerStaysWithinBaseAndBasePlusAmplitude)
{
    gametest::GameScope scope;
    auto* flicker = Asleep<Game::LightFlicker>(scope, "LightFlicker");
    ScriptRef<api::Light> light = flicker->get_gameObject()->AddComponent<api::Light>();
    light->set_intensity(1.5f);
    flicker->Speed = 3.0f;
    flicker->get_gameObject()->SetActive(true);
    for (int i = 0; i < 100; ++i)
    {
        scope.Frame(0.037);
        EXPECT_GE(light->get_intensity(), 1.5f);
        EXPECT_LE(light->get_intensity(), 2.5f);
    }
    EXPECT_FLOAT_EQ(flicker->BaseIntensity, 1.5f);
    EXPECT_FLOAT_EQ(flicker->MaxIntensity, 2.5f);
}
// The orbit turns about the target's world up axis at its speed while the class-wide switch is
// on and stands while it is off; the heading mover runs along its own move axis.
TEST(MotionBehaviours, TheOrbitFollowsTheSharedSwitchAndTheHeadingMoverRunsAlongItsAxis)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> centre = scope.MakeObject("Centre");
    centre->get_transform()->set_position(api::Vector3(1.0f, 0.0f, 0.0f));
    auto* orbit = Asleep<Game::OrbitAroundTarget>(scope, "OrbitAroundTarget");
    orbit->Target = centre->get_transform();
    orbit->Speed = 90.0f;
    orbit->get_transform()->set_position(api::Vector3(2.0f, 3.0f, 0.0f));
    orbit->get_gameObject()->SetActive(true);
    const bool saved = Game::OrbitAroundTarget::OrbitEnabled;
    Game::OrbitAroundTarget::OrbitEnabled = true;
    scope.Frame(0.0);
    for (int i = 0; i < 4; ++i)
        scope.Frame(0.25);
    api::Vector3 at = orbit->get_transform()->get_position();
    EXPECT_NEAR(at.x, 1.0f, 1e-4f) << "a quarter turn about (1, y, 0)";
    EXPECT_NEAR(at.y, 3.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(at.z), 1.0f, 1e-4f);
    Game::OrbitAroundTarget::OrbitEnabled = false;
    scope.Frame(0.25);
    const api::Vector3 still = orbit->get_transform()->get_position();
    EXPECT_NEAR(still.x, at.x, 1e-5f);
    EXPECT_NEAR(still.z, at.z, 1e-5f);
    Game::OrbitAroundTarget::OrbitEnabled = saved;

    auto* mover = Asleep<Game::RandomHeadingMover2>(scope, "RandomHeadingMover2");
    mover->get_gameObject()->SetActive(true);
    scope.Frame(0.0);
    EXPECT_EQ(mover->StartEuler.x, 0.0f) << "the mask keeps z alone";
    EXPECT_EQ(mover->StartEuler.y, 0.0f);
    const api::Vector3 before = mover->get_transform()->get_localPosition();
    scope.Frame(0.25);
    scope.Frame(0.25);
    const api::Vector3 after = mover->get_transform()->get_localPosition();
    EXPECT_NEAR(after.z - before.z, 15.0f, 1e-3f) << "a turn about z leaves the own z axis the world's";
    EXPECT_NEAR(after.x - before.x, 0.0f, 1e-3f);
}

// The restart switches the emission of the object's and its active children's systems off at
// start, and a frame later on again, each playing; a system on an inactive child is not one.
TEST(MotionBehaviours, TheParticleRestartSilencesItsSystemsThenPlaysThemAFrameLater)
{
    gametest::GameScope scope;
    auto* restart = Asleep<Game::ParticleRestart>(scope, "ParticleRestart");
    ScriptRef<api::GameObject> root = restart->get_gameObject();
    ScriptRef<api::ParticleSystem> own = root->AddComponent<api::ParticleSystem>();
    ScriptRef<api::GameObject> child = scope.MakeObject("Sparks");
    child->get_transform()->SetParent(root->get_transform().Get(), false);
    ScriptRef<api::ParticleSystem> childSystem = child->AddComponent<api::ParticleSystem>();
    ScriptRef<api::GameObject> hidden = scope.MakeObject("Hidden");
    hidden->get_transform()->SetParent(root->get_transform().Get(), false);
    ScriptRef<api::ParticleSystem> hiddenSystem = hidden->AddComponent<api::ParticleSystem>();
    hidden->SetActive(false);
    auto native = [](api::ParticleSystem* system) { return static_cast<::ParticleSystem*>(static_cast<::Object*>(system->get_nativeObject())); };
    own->Stop(true);
    root->SetActive(true);
    scope.Frame(0.02);
    ASSERT_EQ(ScriptArrayLength(restart->Systems.Get()), 2u);
    EXPECT_FALSE(native(own.Get())->GetEmissionEnabled());
    EXPECT_FALSE(native(childSystem.Get())->GetEmissionEnabled());
    EXPECT_TRUE(native(hiddenSystem.Get())->GetEmissionEnabled()) << "not among the systems";
    scope.Frame(0.02);
    for (api::ParticleSystem* system : { own.Get(), childSystem.Get() })
    {
        EXPECT_TRUE(native(system)->GetEmissionEnabled());
        EXPECT_TRUE(native(system)->IsPlayingNow());
    }
}
} // namespace motionbehaviourstests
