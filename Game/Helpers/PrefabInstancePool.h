// PrefabInstancePool: inactive copies of prefabs made ahead of time and handed out in turn
// (round robin, whether or not the last user is done), by the prefab's instance ID. One pool
// behaviour at a time through the class-wide operations. Main thread.
#pragma once

#include "Game/Tables/Shared/SceneArray.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <map>
#include <vector>

namespace Game
{
struct PrefabInstancePool : OrvexEngine::MonoBehaviour
{
    // The scene's three settings ("Prefabs", "PreloadCounts", "HideInstances"): the prefabs the
    // start preloads, how many copies of each (parallel; a missing count is none), and whether
    // the copies are hidden from the hierarchy view.
    SceneArray<OrvexEngine::GameObject> prefabs;
    ScriptRef<ScriptArray> preloadCounts; // int32[]
    bool hideInstances = false;
    bool ready = false;
    std::map<int32_t, std::vector<ScriptRef<OrvexEngine::GameObject>>> pools;
    std::map<int32_t, int32_t> nextIndex;

    static PrefabInstancePool* Instance();
    void Awake();
    void Start();
    void OnDestroy();

    static bool IsReady();
    static void Preload(OrvexEngine::GameObject* prefab, int32_t count);
    // The next copy of the prefab, activated when asked; null (an error line) when never preloaded.
    static OrvexEngine::GameObject* Take(OrvexEngine::GameObject* prefab, bool activate);
    static void Unload(OrvexEngine::GameObject* prefab);
};

void RegisterPrefabInstancePoolClass();
} // namespace Game
