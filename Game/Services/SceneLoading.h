// LoadSceneAsync: starts loading a scene by name asynchronously, replacing the current one (the
// engine's asynchronous single-mode load). SceneLoader::LoadScene: the engine's single-mode load
// that completes on the next frame. Both go through one replaceable hook so that a test can
// record which scene the game asked for without loading one. Main thread.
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
    // The scene replaces every loaded scene, the load completing on the next frame (the
    // engine's SceneManager::LoadScene in single mode).
    static void LoadScene(const std::string& sceneName);
    // UIManager::CloseAllPanels on the UI manager's instance.
    static void ClosePanels();
    // Closes the UI manager's panels, hides its loading overlay and loads the scene on the next
    // frame (the flag is the caller's, kept for the screens that pass it).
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

// The load LoadSceneAsync and SceneLoader::LoadScene run: the engine's unless replaced (null
// restores the engine's).
using SceneLoadCall = void (*)(const std::string& sceneName);
void SetSceneLoadCall(SceneLoadCall call);
} // namespace Game
