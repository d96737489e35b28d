// The game's fuzz targets that run its script classes start the script runtime as the player
// does, with every game class registered, the log silent (bad input is the point) and scene
// loads going nowhere. A fuzz target has no test program's registrations, so it calls this once.
#pragma once

#include "Game/GameScripts.h"
#include "Game/Services/SceneLoading.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ScriptApi/ScriptApi.h"
#include "UI/Core/UICore.h"

#include <string>

namespace gametest
{
inline bool SilentLog(const LogEntry&, void*) { return true; }

inline bool StartGameScriptsForFuzzing()
{
    AddLogListener(&SilentLog, nullptr);
    RegisterScriptApiClasses();
    RegisterEngineBindings();
    InstallScriptingObjectInterface();
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    OrvexEngine::UI::RegisterUILibraryClasses();
    RegisterGameScriptClasses();
    Game::SetSceneLoadCall(+[](const std::string&) {});
    return true;
}
} // namespace gametest
