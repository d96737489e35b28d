// LoadSceneAsync: starts loading a scene by name asynchronously, replacing the current one (the
// engine's asynchronous single-mode load). The call goes through a replaceable hook so that a
// test can record which scene the game asked for without loading one. Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace Game
{
void LoadSceneAsync(const std::string& sceneName);

// The scene loader's scene switch: closes the UI manager's panels, hides its loading overlay and
// loads the scene (the flag is the caller's, kept for the screens that pass it).
void SwitchScene(const std::string& sceneName, int32_t flag);
// The scene loader's game-kind scene: the scene of the session's game kind (the default scene
// until the application flow's table of kinds lands).
void LoadGameKindScene();
// The scene loader's entry scene of the session's game kind (the default entry scene for a kind
// without its own). Neither closes panels nor hides the overlay.
void LoadEntryScene();
const char* EntrySceneOf(int32_t gameKind);
// The default entry scene through SwitchScene, unless it is active already and force is false.
void GoToDefaultScene(bool force);

// The load LoadSceneAsync runs: the engine's unless replaced (null restores the engine's).
using SceneLoadCall = void (*)(const std::string& sceneName);
void SetSceneLoadCall(SceneLoadCall call);
} // namespace Game
