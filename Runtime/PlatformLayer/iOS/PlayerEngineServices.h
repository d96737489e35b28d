// The engine's own answers to what start-up, the player, the player loop and the shell
// interface ask of the subsystems above them: the class registrations and field lists that
// must be in place before anything loads, the global managers and the first scene read from
// the data folder, the pause and focus messages, the frame's render and present over the main
// graphics device, and the deferred shell notices. The program calls
// InstallPlayerEngineServices once, before EngineInitRuntime; the shell then installs its own
// services (EngineShellServices), and every entry it leaves empty is answered by the engine.
// Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"

#include <cstdint>
#include <vector>

// Registers the engine's classes and field lists and installs the player, player-loop,
// scene-loading and shell-default services. Idempotent.
void InstallPlayerEngineServices();

// The screen and display sizes cameras take their pixel rectangles from: the screen manager's
// size, and for a camera on another display that display's rendering size from the engine's
// display table. Part of InstallPlayerEngineServices.
void InstallCameraScreenServices();

// The quality settings' services (the stored preference, the textures' state) and the display
// surfaces' settings (player settings, the level's anti-aliasing, colour space, screenshot
// request, cameras on a surface going away), as the Player installs them. Part of
// InstallPlayerEngineServices.
void InstallRenderingSettingsServices();

// The player's quit steps: the quit request in the input manager's flags, and the stop that
// follows a confirmed quit (audio, the legacy network session and master server client, the
// cursor). Part of InstallPlayerEngineServices.
void InstallQuitServices();

// The player loop's main-thread-jobs entry: what background jobs (web request redirects and
// completions) hand back to the main thread, run from that slot. Part of
// InstallPlayerEngineServices; alone it changes nothing else in the process.
void InstallMainThreadJobsLoopService();

// Script classes the program's own code (the game) registers with the script runtime once it
// has started and before the managers' assemblies are looked up. At most 16.
void AddScriptClassRegistration(void (*registerClasses)());

// The object model, the file system and the persistent manager, as start-up makes them
// (idempotent; InitializeEngine runs it).
bool InitializePlayerEngineModules();
// Starts the script runtime with the engine's and the registered game script classes; a
// second call only answers whether the first succeeded.
bool StartPlayerScriptRuntime(const char* managedFolder);

// The data folder start-up read from (empty before PlayerInitEngineNoGraphics).
const core::string& GetPlayerDataFolder();

// Sends the message with an optional bool argument to every game object.
void SendMessageToEveryGameObject(const char* message, bool hasArgument, bool argument);

// The shutdown's tear-down of the script behaviours still alive once the game objects went:
// sorted by the script host's execution order, each (once, if still alive) gets its unload
// call and then loses its script instance. The instance IDs torn down, in order.
std::vector<int32_t> TearDownScriptBehavioursForShutdown();
