// Small behaviours of effect prefabs and scene objects: random start rotations, drifting and
// heading movers, an orbit around a target, a flickering and a fading light, a particle restart
// and a one-flag marker. Each is a few fields set on the object and one or two per-frame rules;
// delta time is the scaled frame time. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"

namespace OrvexEngine
{
struct Light;
}

namespace Game
{
struct RandomStartRotation : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Vector3 MinEuler{ 0.0f, 0.0f, 0.0f };
    OrvexEngine::Vector3 MaxEuler{ 0.0f, 360.0f, 0.0f };

    // The Euler angles drawn between the two, x, then y, then z.
    void Start();
};

struct RandomDirectionDrift : OrvexEngine::MonoBehaviour
{
    float Speed = 30.0f;
    OrvexEngine::Vector3 Offset{ 0.0f, 0.0f, 0.0f };
    OrvexEngine::Vector3 AxisMask{ 0.0f, 0.0f, 1.0f };
    bool UseGravity = false;
    OrvexEngine::Vector3 Direction{ 0.0f, 0.0f, 0.0f }; // computed at start

    void Start();
    void Update();
};

struct OrbitAroundTarget : OrvexEngine::MonoBehaviour
{
    float Speed = 30.0f; // degrees a second about the world up axis
    ScriptRef<OrvexEngine::Transform> Target;
    // Shared by every orbit for the whole run; the effect browsers flip it.
    static bool OrbitEnabled;

    void Update();
};

struct RandomHeadingMover : OrvexEngine::MonoBehaviour
{
    float Speed = 30.0f;
    OrvexEngine::Vector3 RotationMask{ 0.0f, 0.0f, 1.0f };
    OrvexEngine::Vector3 MoveAxis{ 0.0f, 0.0f, 1.0f };
    OrvexEngine::Vector3 StartEuler{ 0.0f, 0.0f, 0.0f }; // computed at start

    void Start();
    void Update();
};

// The same behaviour under a second class name.
struct RandomHeadingMover2 : RandomHeadingMover
{
};

struct ResettableFlag : OrvexEngine::MonoBehaviour
{
    bool Flag = false;

    void ResetFlag() { Flag = false; }
};

struct LightFlicker : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptObject> Unused; // a first field the flicker does not read
    float Speed = 1.0f;
    float Amplitude = 1.0f;
    float MinIntensity = 0.0f;
    float MaxIntensity = 0.0f;
    float BaseIntensity = 0.0f;

    // The base is the light's intensity; the flicker goes from it to base + amplitude.
    void Start();
    void Update();
};

struct LightFade : OrvexEngine::MonoBehaviour
{
    float Duration = 1.0f;
    float Delay = 0.0f;
    float TargetIntensity = 0.0f;
    float StartIntensity = 0.0f; // read at start
    bool DestroyWhenDone = false;
    float Elapsed = 0.0f;
    float DelayRemaining = 0.0f;

    void Awake();
    // Every enabling starts the delay (the light off) and the fade again.
    void OnEnable();
    void Update();
};

struct ParticleRestart : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptArray> Systems; // ParticleSystem[]: the object's and its active children's

    // Emission off on each, then, a frame later, on again and each played with its children.
    void Start();
    // Started by its name (kRestartCoroutineName).
    ScriptCoroutine Restart();
};

void RegisterMotionBehaviourClasses();
} // namespace Game
