// LoadSceneAsync: starts loading a scene by name asynchronously, replacing the current one (the
// engine's asynchronous single-mode load). The call goes through a replaceable hook so that a
// test can record which scene the game asked for without loading one. Main thread.
#pragma once

#include <string>

namespace Game
{
void LoadSceneAsync(const std::string& sceneName);

// The load LoadSceneAsync runs: the engine's unless replaced (null restores the engine's).
using SceneLoadCall = void (*)(const std::string& sceneName);
void SetSceneLoadCall(SceneLoadCall call);
} // namespace Game
