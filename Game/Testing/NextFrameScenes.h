// Real scene loads for the game's tests that read which scene is active once the next frame's
// loading step has run: the named scenes are the build's scenes (with no level files: each loads
// empty), the engine's loads run (a recording hook a fixture set is taken away: the fixtures end
// theirs anyway), the active scene is cleared so that the loaded one becomes the active one, and
// at the end, however the test ended, the active scene, the build's scenes and the loading thread are
// as they were. Main thread.
#pragma once

#include "Game/Services/SceneLoading.h"
#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <functional>
#include <string>
#include <vector>

namespace gametest
{
// While it lives, the unused-asset pass that follows every single-mode load keeps every loaded
// object: what it would free is the earlier tests' (the script heap they left), not the loads'.
class UnusedAssetsKept
{
public:
    UnusedAssetsKept() : m_Saved(GetUnusedAssetScriptHooks())
    {
        UnusedAssetScriptHooks hooks = m_Saved;
        hooks.beginHeapScan = [](GenericSlowGarbageCollector& collector) {
            for (CollectedObjectRecord& record : collector.records)
                record.bits |= CollectedObjectRecord::kMarkBit;
        };
        hooks.waitForHeapScan = nullptr;
        hooks.endHeapScan = nullptr;
        hooks.scanBehaviour = nullptr;
        SetUnusedAssetScriptHooks(hooks);
    }
    ~UnusedAssetsKept() { SetUnusedAssetScriptHooks(m_Saved); }
    UnusedAssetsKept(const UnusedAssetsKept&) = delete;
    UnusedAssetsKept& operator=(const UnusedAssetsKept&) = delete;

private:
    UnusedAssetScriptHooks m_Saved;
};

class NextFrameScenes
{
public:
    // Scene names as the game loads them ("Lobby" is "Assets/Lobby.scene" of the build).
    explicit NextFrameScenes(const std::vector<std::string>& sceneNames)
    {
        std::vector<core::string> paths;
        for (const std::string& name : sceneNames)
            paths.emplace_back(("Assets/" + name + ".scene").c_str());
        SetBuildSettingsScenes(paths);
        Game::SetSceneLoadCall(nullptr);
        {
            // What earlier tests left queued (loads, unused-asset passes) completes first: left
            // queued, it would complete in this test's loading step in place of its load.
            LogCapture quiet;
            GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        }
        m_Previous = GetRuntimeSceneManager().GetActiveScene();
        GetRuntimeSceneManager().ClearActiveScene();
    }
    ~NextFrameScenes()
    {
        {
            // A load still under way (one the test did not wait for) completes here: dropped by
            // the loading thread's stop, its scene would stay a loading one for every later test.
            LogCapture quiet;
            GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        }
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        if (m_Previous != nullptr)
            scenes.SetActiveScene(m_Previous);
        else
            scenes.ClearActiveScene();
        SetBuildSettingsScenes({});
        StopPreloadManager();
    }
    NextFrameScenes(const NextFrameScenes&) = delete;
    NextFrameScenes& operator=(const NextFrameScenes&) = delete;

    // A scene load has been asked for and not completed yet (the loading step of a frame
    // completes it, and the tests' frames run none).
    static bool LoadAsked() { return GetRuntimeSceneManager().GetLoadingSceneCount() > 0; }

    // The next frame's loading step, then the active scene's name ("" when none is): a load the
    // game asked for that completes on the next frame is the active scene by then, an
    // asynchronous one not yet.
    std::string AfterNextFrame()
    {
        // The scenes load empty here, which the engine reports.
        LogCapture quiet;
        GetPreloadManager().UpdatePreloading();
        return Game::ActiveSceneText();
    }

    // The load run with no scene active, then the same.
    std::string AfterNextFrame(const std::function<void()>& load)
    {
        GetRuntimeSceneManager().ClearActiveScene();
        {
            LogCapture quiet;
            load();
        }
        return AfterNextFrame();
    }

private:
    PersistentTestScope m_Persistent; // the loads read their level files through it
    UnusedAssetsKept m_Kept;
    OrvexScene* m_Previous = nullptr;
};
} // namespace gametest
