// Three small behaviours the room screens put on their objects: SiblingOrderToggle puts one of
// two layers on top, ParticleAutoDestroy removes (or only switches off) a particle effect once it
// and its child systems have no live particles, checking every half second, and DestroyWhenEmpty
// removes a container once its last child is gone. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct SiblingOrderToggle : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Transform> firstLayer, secondLayer;

    // First drawn over second: first at sibling index 0, then second at 1 (and the reverse).
    void FirstOnTop();
    void SecondOnTop();
};

struct ParticleAutoDestroy : OrvexEngine::MonoBehaviour
{
    bool onlyDeactivate = false;

    // Starts the check by its name (kAutoDestroyRoutine); it stops with the object.
    void Start();
    ScriptCoroutine CheckIfAlive();
};

struct DestroyWhenEmpty : OrvexEngine::MonoBehaviour
{
    // Run late in every frame, after the frame's own removals of children.
    void LateUpdate();
};

void RegisterRoomSceneComponentClasses();
} // namespace Game
