// CountdownLabel: counts down once a second from 10, showing the remaining seconds, and at 0
// reveals its target and stops. Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
struct CountdownLabel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> target; // stored
    ScriptRef<OrvexEngine::UI::Text> label;    // stored
    int32_t remaining;                         // 10 at construction

    void Construct();
    // The first tick one second after the start, then one a second.
    void Start();
    void Tick();
};

void RegisterCountdownLabelClass();
} // namespace Game
