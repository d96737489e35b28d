// LoadSceneAsync: starts loading a scene by name asynchronously, replacing the current one (the
// engine's asynchronous single-mode load). The call goes through a replaceable hook so that a
// test can record which scene the game asked for without loading one. Main thread.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"

#include <cstdint>
#include <string>

namespace Game
{
void LoadSceneAsync(const std::string& sceneName);

// SceneLoader: the game's one place that changes scenes, a persistent behaviour (one instance kept
// across every scene change) with no fields of its own. Callers reach it through GetInstance.
struct SceneLoader : PersistentSingleton<SceneLoader>
{
    // Closes the UI manager's panels, hides its loading overlay and loads the scene (the flag is
    // the caller's, kept for the screens that pass it).
    void SwitchScene(const std::string& sceneName, int32_t flag);
    // The scene of the session's game kind (the default scene until the application flow's table
    // of kinds lands).
    void LoadGameKindScene();
    // The entry scene of the session's game kind (the default entry scene for a kind without its
    // own). Neither closes panels nor hides the overlay.
    void LoadEntryScene();
    // The default entry scene through SwitchScene, unless it is active already and force is false.
    void GoToDefaultScene(bool force);
};

void RegisterSceneLoaderClass();

const char* EntrySceneOf(int32_t gameKind);
// The active scene's name ("" when there is none).
std::string ActiveSceneText();

// The load LoadSceneAsync runs: the engine's unless replaced (null restores the engine's).
using SceneLoadCall = void (*)(const std::string& sceneName);
void SetSceneLoadCall(SceneLoadCall call);
} // namespace Game
