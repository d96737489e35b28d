// StaticInstancePanel: a panel of the animated screens with one class-wide instance, registered
// when it wakes, that other screens ask whether the behaviour it holds is running and tell to
// hide itself with the one more object it holds. Done here: the instance, the question and the
// hiding. Not done here: the panel's own screen (the rooms' work). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct StaticInstancePanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Behaviour> heldBehaviour; // a scene value
    ScriptRef<OrvexEngine::GameObject> heldTarget;   // a scene value: hidden with the panel

    // The panel that woke last; null when none has, or once it is destroyed.
    static StaticInstancePanel* Instance();
    void Awake();
    void OnDestroy();
    // The held behaviour exists, is enabled and its object is active in the hierarchy.
    bool IsHeldBehaviourActive();
    // Deactivates the panel's own object and the held target (when it exists).
    void HideSelfAndTarget();
};

void RegisterStaticInstancePanelClass();
} // namespace Game
