// The open and close commands of the lobby's covering panels (information tabs, downloaded list,
// account settings). Open: a shown held overlay panel is hidden with its target, the panel shows,
// the caller's open step runs, the header's avatar holder hides and the UI manager's screenFlag
// is set. Close: the panel hides, the player header is refreshed, the caller's close step runs
// and the flag is cleared. Any other command does nothing. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <functional>

namespace Game
{
struct PanelToggleSteps
{
    const char* openCommand;
    const char* closeCommand;
    // The click sound on every call (no command included), else only first on the close command.
    bool clickOnEveryCall = true;
    std::function<void()> afterOpen;  // after the panel shows
    std::function<void()> beforeDone; // on close, before the flag is cleared
};

void RunPanelToggle(OrvexEngine::MonoBehaviour& panel, ScriptString* command, const PanelToggleSteps& steps);
} // namespace Game
