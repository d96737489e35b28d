/*
 * Small scene behaviours that turn, move or light their object, or restart the particle systems
 * beneath it. Most of them prepare values in Start, Awake or OnEnable and apply them in Update,
 * scaled by the frame time so that the pace doesn't depend on the frame rate. The light behaviours
 * look their light up on each use and raise the null-reference error without one. The engine
 * reaches fields and methods by name, through the registration at the end, so a new member has no
 * effect in scenes until it is added there.
 */
#include "Game/Helpers/MotionBehaviours.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/ParticleSystem.h"
#include "ScriptApi/Rendering/Texture.h"

namespace Game
{
namespace motionbehaviours
{
namespace api = OrvexEngine;

float Between(float low, float high)
{
    return api::Random::Range(low, high);
}

api::Vector3 ThreeAngles()
{
    // Three locals fix the draw order as x, y, z. C++ leaves the order of constructor arguments
    // open, so drawing them in the call could swap the axes for the same random sequence.
    const float x = Between(0.0f, 360.0f);
    const float y = Between(0.0f, 360.0f);
    const float z = Between(0.0f, 360.0f);
    return api::Vector3(x, y, z);
}

// The object's light; an object without one is the null-reference error.
ScriptRef<api::Light> LightOf(api::Component& behaviour)
{
    ScriptRef<api::Light> light = behaviour.GetComponent<api::Light>();
    if (!light)
        RaiseNullReferenceError();
    return light;
}

// The offset must fit the C++ type that klass stands for, since the field is found by its position
// in the object.
void AddField(ScriptClass* klass, const char* name, ScriptClass* type, size_t offset)
{
    ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, offset);
}
} // namespace motionbehaviours

// One switch for all orbiting objects: while it is false each stays where it is, and turning it on
// resumes from there.
bool OrbitAroundTarget::OrbitEnabled = true;

void RandomStartRotation::Start()
{
    namespace mb = motionbehaviours;
    // Each axis has its own range, and equal ends pin it: a minimum of (0, 0, 0) with a maximum of
    // (0, 360, 0) turns the object about y only.
    const float x = mb::Between(MinEuler.x, MaxEuler.x);
    const float y = mb::Between(MinEuler.y, MaxEuler.y);
    const float z = mb::Between(MinEuler.z, MaxEuler.z);
    get_transform()->set_eulerAngles(OrvexEngine::Vector3(x, y, z));
}

void RandomDirectionDrift::Start()
{
    // The angles serve only as vector components here. (0, 90, 120) has length 150 and normalizes
    // to (0, 0.6, 0.8); a mask of (1, 1, 0) leaves (0, 0.6, 0). Offset is added last, unmasked, so
    // Direction need not have length 1, and its length multiplies Speed. The drawn components are
    // not negative, so a reversed axis has to come from AxisMask or Offset.
    Direction = OrvexEngine::Vector3::Scale(motionbehaviours::ThreeAngles().get_normalized(), AxisMask) + Offset;
}

void RandomDirectionDrift::Update()
{
    const float dt = OrvexEngine::Time::get_deltaTime();
    get_transform()->Translate(Direction * (Speed * dt));
    // Gravity acts as a constant velocity: no speed is built up between frames, and Speed does not
    // scale it.
    if (UseGravity)
        get_transform()->Translate(OrvexEngine::Physics::get_gravity() * dt);
}

void OrbitAroundTarget::Update()
{
    if (!OrbitEnabled || !IsAlive(Target.Get()))
        return;
    // Circles the target's current position about the y axis, so a moving target is followed.
    // Speed is in degrees a second: 90 over a frame of 0.02 s turns 1.8 degrees.
    get_transform()->RotateAround(Target->get_position(), OrvexEngine::Vector3(0.0f, 1.0f, 0.0f), Speed * OrvexEngine::Time::get_deltaTime());
}

void RandomHeadingMover::Start()
{
    // Here the values are true angles, and the mask scales their range: 0 keeps an axis at 0, 0.5
    // limits it to 180 degrees, 1 allows the full turn.
    StartEuler = OrvexEngine::Vector3::Scale(motionbehaviours::ThreeAngles(), RotationMask);
    get_transform()->set_localEulerAngles(StartEuler);
}

void RandomHeadingMover::Update()
{
    // MoveAxis is not normalized, so its length counts: (0, 0, 2) at Speed 3 covers 6 units a
    // second.
    get_transform()->Translate(MoveAxis * (Speed * OrvexEngine::Time::get_deltaTime()));
}

void LightFlicker::Start()
{
    ScriptRef<OrvexEngine::Light> light = motionbehaviours::LightOf(*this);
    // Read once, before Update first overwrites the intensity. The range lies above the base:
    // intensity 1 with Amplitude 0.5 flickers between 1 and 1.5.
    BaseIntensity = light->get_intensity();
    MinIntensity = BaseIntensity;
    MaxIntensity = BaseIntensity + Amplitude;
}

void LightFlicker::Update()
{
    // Perlin noise changes smoothly along its input, so the light wavers instead of jumping. Time
    // is the only other input, so lights with equal Speed flicker in step.
    const float noise = OrvexEngine::Mathf::PerlinNoise(OrvexEngine::Time::get_time() * Speed, 0.0f);
    motionbehaviours::LightOf(*this)->set_intensity(OrvexEngine::Mathf::Lerp(MinIntensity, MaxIntensity, noise));
}

// The starting value is kept from here on, so a later enabling fades from the original intensity
// and not from where the last fade stopped.
void LightFade::Awake()
{
    // Read before the first enabling switches the light off.
    StartIntensity = motionbehaviours::LightOf(*this)->get_intensity();
}

// Each enabling starts the delay and the fade over. With no delay the light's enabled state is
// left alone.
void LightFade::OnEnable()
{
    Elapsed = 0.0f;
    DelayRemaining = Delay;
    if (Delay > 0.0f)
        motionbehaviours::LightOf(*this)->set_enabled(false);
}

void LightFade::Update()
{
    const float dt = OrvexEngine::Time::get_deltaTime();
    if (DelayRemaining > 0.0f)
    {
        DelayRemaining -= dt;
        // The frame that ends the delay only switches the light on; fading begins on the next one.
        // With a Delay of 0.05 and frames of 0.02 s, the rest goes 0.03, 0.01, -0.01, so the light
        // comes on in the third frame.
        if (DelayRemaining <= 0.0f)
            motionbehaviours::LightOf(*this)->set_enabled(true);
        return;
    }
    // A Duration of 0 gives 0/0, which is NaN and compares false, so the fade counts as done at
    // once.
    if (Elapsed / Duration < 1.0f)
    {
        // Elapsed grows after its use, so the first step sets exactly StartIntensity. Fading from
        // 4 to 0 over 2 s, an Elapsed of 0.5 gives 3.
        motionbehaviours::LightOf(*this)->set_intensity(OrvexEngine::Mathf::Lerp(StartIntensity, TargetIntensity, Elapsed / Duration));
        Elapsed += dt;
        return;
    }
    if (DestroyWhenDone)
        OrvexEngine::Object::Destroy(get_gameObject().Get());
}

void ParticleRestart::Start()
{
    namespace api = OrvexEngine;
    Systems = GetComponentsInChildren<api::ParticleSystem>();
    // Emission is off until Restart turns it back on.
    for (size_t i = 0; i < ScriptArrayLength(Systems.Get()); ++i)
        static_cast<api::ParticleSystem*>(Systems->At<ScriptObject*>(i))->get_emission().set_enabled(false);
    // Started by name, so the constant must be the one the coroutine is registered under below.
    StartCoroutine(ScriptStringNew(GameLiterals::MotionBehaviours::kRestartCoroutineName).Get());
}

ScriptCoroutine ParticleRestart::Restart()
{
    namespace api = OrvexEngine;
    // Kept in the coroutine's frame, so that there is still a reference to test after the wait.
    ScriptRef<ParticleRestart> self(this);
    // Waits until the next frame; the behaviour may be destroyed meanwhile, hence the check that
    // follows.
    co_yield nullptr;
    if (!IsAlive(self.Get()) || !Systems)
        co_return;
    for (size_t i = 0; i < ScriptArrayLength(Systems.Get()); ++i)
    {
        ScriptRef<api::ParticleSystem> system(static_cast<api::ParticleSystem*>(Systems->At<ScriptObject*>(i)));
        // A single system may have gone during the wait; the others are still restarted.
        if (!IsAlive(system.Get()))
            continue;
        // Emission comes back before Play, so the system starts with it on.
        system->get_emission().set_enabled(true);
        system->Play(true);
    }
}

void RegisterMotionBehaviourClasses()
{
    namespace api = OrvexEngine;
    namespace mb = motionbehaviours;
    using GameKits::ScriptFieldOffset;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // LightFade stands for the whole set, since all classes below are registered in one pass.
    if (ScriptClassFromName(image, "", "LightFade") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* vector = api::ScriptClassOf<api::Vector3>();

    ScriptClass* rotation = api::RegisterScriptClassOf<RandomStartRotation>(image, "", "RandomStartRotation", behaviour);
    mb::AddField(rotation, "MinEuler", vector, ScriptFieldOffset(&RandomStartRotation::MinEuler));
    mb::AddField(rotation, "MaxEuler", vector, ScriptFieldOffset(&RandomStartRotation::MaxEuler));
    ScriptAddVoidMethod<RandomStartRotation, &RandomStartRotation::Start>(rotation, "Start");

    ScriptClass* drift = api::RegisterScriptClassOf<RandomDirectionDrift>(image, "", "RandomDirectionDrift", behaviour);
    mb::AddField(drift, "Speed", c.single, ScriptFieldOffset(&RandomDirectionDrift::Speed));
    mb::AddField(drift, "Offset", vector, ScriptFieldOffset(&RandomDirectionDrift::Offset));
    mb::AddField(drift, "AxisMask", vector, ScriptFieldOffset(&RandomDirectionDrift::AxisMask));
    mb::AddField(drift, "UseGravity", c.boolean, ScriptFieldOffset(&RandomDirectionDrift::UseGravity));
    // Computed by Start, so a value set on it before then is overwritten; Speed, Offset, AxisMask
    // and UseGravity are the inputs.
    mb::AddField(drift, "Direction", vector, ScriptFieldOffset(&RandomDirectionDrift::Direction));
    ScriptAddVoidMethod<RandomDirectionDrift, &RandomDirectionDrift::Start>(drift, "Start");
    ScriptAddVoidMethod<RandomDirectionDrift, &RandomDirectionDrift::Update>(drift, "Update");

    ScriptClass* orbit = api::RegisterScriptClassOf<OrbitAroundTarget>(image, "", "OrbitAroundTarget", behaviour);
    mb::AddField(orbit, "Speed", c.single, ScriptFieldOffset(&OrbitAroundTarget::Speed));
    mb::AddField(orbit, "Target", api::ScriptClassOf<api::Transform>(), ScriptFieldOffset(&OrbitAroundTarget::Target));
    ScriptAddVoidMethod<OrbitAroundTarget, &OrbitAroundTarget::Update>(orbit, "Update");

    ScriptClass* heading = api::RegisterScriptClassOf<RandomHeadingMover>(image, "", "RandomHeadingMover", behaviour);
    ScriptClass* heading2 = api::RegisterScriptClassOf<RandomHeadingMover2>(image, "", "RandomHeadingMover2", behaviour);
    // Both classes share the offsets and methods of RandomHeadingMover, so RandomHeadingMover2
    // must keep those fields at the same places.
    for (ScriptClass* klass : { heading, heading2 })
    {
        mb::AddField(klass, "Speed", c.single, ScriptFieldOffset(&RandomHeadingMover::Speed));
        mb::AddField(klass, "RotationMask", vector, ScriptFieldOffset(&RandomHeadingMover::RotationMask));
        mb::AddField(klass, "MoveAxis", vector, ScriptFieldOffset(&RandomHeadingMover::MoveAxis));
        mb::AddField(klass, "StartEuler", vector, ScriptFieldOffset(&RandomHeadingMover::StartEuler));
        ScriptAddVoidMethod<RandomHeadingMover, &RandomHeadingMover::Start>(klass, "Start");
        ScriptAddVoidMethod<RandomHeadingMover, &RandomHeadingMover::Update>(klass, "Update");
    }

    ScriptClass* flag = api::RegisterScriptClassOf<ResettableFlag>(image, "", "ResettableFlag", behaviour);
    mb::AddField(flag, "Flag", c.boolean, ScriptFieldOffset(&ResettableFlag::Flag));
    ScriptAddVoidMethod<ResettableFlag, &ResettableFlag::ResetFlag>(flag, "ResetFlag");

    ScriptClass* flicker = api::RegisterScriptClassOf<LightFlicker>(image, "", "LightFlicker", behaviour);
    mb::AddField(flicker, "Unused", c.object, ScriptFieldOffset(&LightFlicker::Unused));
    mb::AddField(flicker, "Speed", c.single, ScriptFieldOffset(&LightFlicker::Speed));
    mb::AddField(flicker, "Amplitude", c.single, ScriptFieldOffset(&LightFlicker::Amplitude));
    // Start overwrites this field and the next two; Speed and Amplitude are what shape the
    // flicker.
    mb::AddField(flicker, "MinIntensity", c.single, ScriptFieldOffset(&LightFlicker::MinIntensity));
    mb::AddField(flicker, "MaxIntensity", c.single, ScriptFieldOffset(&LightFlicker::MaxIntensity));
    mb::AddField(flicker, "BaseIntensity", c.single, ScriptFieldOffset(&LightFlicker::BaseIntensity));
    ScriptAddVoidMethod<LightFlicker, &LightFlicker::Start>(flicker, "Start");
    ScriptAddVoidMethod<LightFlicker, &LightFlicker::Update>(flicker, "Update");

    ScriptClass* fade = api::RegisterScriptClassOf<LightFade>(image, "", "LightFade", behaviour);
    mb::AddField(fade, "Duration", c.single, ScriptFieldOffset(&LightFade::Duration));
    mb::AddField(fade, "Delay", c.single, ScriptFieldOffset(&LightFade::Delay));
    mb::AddField(fade, "TargetIntensity", c.single, ScriptFieldOffset(&LightFade::TargetIntensity));
    // Filled by Awake from the light itself, while Elapsed and DelayRemaining are reset by
    // OnEnable.
    mb::AddField(fade, "StartIntensity", c.single, ScriptFieldOffset(&LightFade::StartIntensity));
    mb::AddField(fade, "DestroyWhenDone", c.boolean, ScriptFieldOffset(&LightFade::DestroyWhenDone));
    mb::AddField(fade, "Elapsed", c.single, ScriptFieldOffset(&LightFade::Elapsed));
    mb::AddField(fade, "DelayRemaining", c.single, ScriptFieldOffset(&LightFade::DelayRemaining));
    ScriptAddVoidMethod<LightFade, &LightFade::Awake>(fade, "Awake");
    ScriptAddVoidMethod<LightFade, &LightFade::OnEnable>(fade, "OnEnable");
    ScriptAddVoidMethod<LightFade, &LightFade::Update>(fade, "Update");

    ScriptClass* restart = api::RegisterScriptClassOf<ParticleRestart>(image, "", "ParticleRestart", behaviour);
    // The field's type is an array class built from the element class, matching what Start stores.
    mb::AddField(restart, "Systems", ScriptArrayClassOf(api::ScriptClassOf<api::ParticleSystem>()),
                                  ScriptFieldOffset(&ParticleRestart::Systems));
    ScriptAddVoidMethod<ParticleRestart, &ParticleRestart::Start>(restart, "Start");
    // Restart yields, so it is added as a coroutine, under the same constant that Start passes to
    // StartCoroutine.
    ScriptAddCoroutineMethod<ParticleRestart, &ParticleRestart::Restart>(restart, GameLiterals::MotionBehaviours::kRestartCoroutineName);
}
} // namespace Game
