// Scene loading: finding a scene by name or build index, queuing its LoadSceneOperation on
// the preload thread (preload assets, shared assets, then the level file with one block of
// instance IDs) and activating it on the main thread: in single mode after destroying the
// previous scenes (sparing what "DontDestroyOnLoad" reaches), in additive mode beside them.
// Queuing and activation on the main thread; Perform on the preload thread.
#pragma once

#include "Runtime/Core/CallbackList.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/SceneManager/AsyncOperation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <cstdint>
#include <vector>

class OrvexScene;
struct SceneGUID;

enum SceneLoadMode : int32_t
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1,
    kSceneLoadFirstScene = 2,
};

struct SceneLoadTimings
{
    int32_t sceneHandle;
    float performMs;
    float mainThreadMs;
    float timeSlicedMs;
    float totalMs;
};
// Told about every finished scene load: the timings and the scene's name.
CallbackList<const SceneLoadTimings*, const core::string*>& GetSceneLoadTimingCallbacks();

// The scenes of the build settings, by path ("Assets/Scenes/Lobby.scene" ...), index order.
void SetBuildSettingsScenes(const std::vector<core::string>& scenePaths);
// -1 when no scene matches; the build settings' rule (FindSceneBuildIndexIn).
int32_t GetBuildSettingsSceneIndex(const char* name);

// What scene loading asks of the asset-bundle registry and of the player; all optional.
struct SceneLoadingHooks
{
    // The scene's path and the path of its level file inside a loaded bundle.
    bool (*getBundleSceneFilePath)(const char* name, core::string& scenePath, core::string& levelPath) = nullptr;
    // Adds the preload assets of the named bundles to the list (no duplicates, read order).
    void (*collectBundlePreloadObjects)(const std::vector<core::string>& bundleNames, dynamic_array<int32_t>& instanceIDs) = nullptr;
    void (*hideOnScreenKeyboard)() = nullptr;
    void (*playerAfterSceneLoad)() = nullptr;
    void (*levelChangedForAudio)() = nullptr;
    void (*timeManagerLevelLoaded)() = nullptr;
    // The game's initialize-on-load methods of the "after scene load" moment, run once the
    // player's first scene is loaded and active, whether it was loaded at once or in the
    // background.
    void (*runAfterSceneLoadMethods)() = nullptr;
    // Gives the behaviours read with the scene their scripts, before the loaded objects wake
    // (and before the modules' entries in beforeLoadedObjectsAwake, which may reach them).
    void (*bindLoadedBehaviourScripts)() = nullptr;
    // The program's own note of a single-mode load's end, right after didLoadScene and before
    // the time manager's level-load reset: the scene is loaded, awake and active.
    void (*sceneLoadFinished)() = nullptr;
};
void SetSceneLoadingHooks(const SceneLoadingHooks& hooks);
// The hooks in place, so that one installer can fill its own fields and keep the others.
const SceneLoadingHooks& GetSceneLoadingHooks();

// Fills the scene manager's entry of the unload step's hooks: UnloadAllSceneObjects drops the
// loaded scenes once their objects are gone. Other entries are kept.
void InstallSceneUnloadHooks();

struct SceneToLoad
{
    core::string path;
    core::string levelPath;
    core::string sharedAssetsPath;
    int32_t buildIndex = -1;
};
bool FindSceneToLoad(const char* name, int32_t buildIndex, SceneToLoad& out);

class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(OrvexScene* scene, const char* levelPath, int32_t mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow, std::memory_order_release); }
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }
    void ReportTimings(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs) override;
    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;

    OrvexScene* GetScene() const { return m_Scene; }
    const core::string& GetLevelPath() const { return m_LevelPath; }
    int32_t GetLoadMode() const { return m_LoadMode; }

private:
    void SingleModeActivation();
    void AwakeScene();

    OrvexScene* m_Scene;
    core::string m_LevelPath;
    AwakeFromLoadQueue m_AwakeQueue;
    int32_t m_LoadMode;
    std::atomic<bool> m_AllowSceneActivation{ true };
    bool m_IntegrationDeferred = false;
    bool m_MustCompleteNextFrame;
};

// The queued operation or null (after logging why); the caller owns one reference.
LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const char* name, int32_t buildIndex, int32_t mode, bool mustCompleteNextFrame);
LoadSceneOperation* LoadScene(const char* path, const char* levelPath, const char* sharedAssetsPath, const SceneGUID& guid, int32_t buildIndex,
                              int32_t mode, bool mustCompleteNextFrame, OrvexScene** outScene = nullptr);
// Loads and waits; returns the scene, loaded (empty when its level file could not be opened).
OrvexScene* LoadSceneSynchronous(const char* path, const char* levelPath, const char* sharedAssetsPath, const SceneGUID& guid, int32_t buildIndex,
                                 int32_t mode);
