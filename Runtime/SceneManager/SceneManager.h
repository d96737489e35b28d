// Scenes and the scene manager: a scene is a set of root transforms with its four level
// managers; the scene manager keeps every scene that is loading, loaded or unloading, the
// active one, and the permanent "DontDestroyOnLoad" scene. Scene loading (SceneLoading.h)
// builds on it. Main thread; scene reference counts are atomic because the preload thread's
// load operation holds one.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Transform/TransformRootLink.h"

#include <cstdint>
#include <map>
#include <vector>

class AwakeFromLoadQueue;
class Object;
class Transform;
class LoadSceneOperation;

// A scene asset's 128-bit identity, as the loader is given it; all zero when the caller has none.
struct SceneGUID
{
    uint32_t data[4] = { 0, 0, 0, 0 };
    bool operator==(const SceneGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }
};

class OrvexScene : public ThreadSharedObject
{
public:
    enum LoadingState : int32_t { kUnloaded = 0, kLoading = 1, kLoaded = 2, kUnloading = 3 };
    enum { kLevelManagerCount = 4 };

    OrvexScene(MemLabelIdentifier objectLabel, const char* path, const char* sharedAssetsPath, int32_t buildIndex);
    ~OrvexScene() override;
    // The scene's third virtual operation, after its two destructors: drops one reference and,
    // with the last, destroys the scene and frees it under the scene manager's label.
    virtual void Release();

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    const SceneGUID& GetGUID() const { return m_Guid; }
    int32_t GetLoadingState() const { return m_LoadingState; }
    void SetLoadingState(int32_t state) { m_LoadingState = state; }
    MemLabelIdentifier GetObjectMemoryLabel() const { return m_ObjectMemoryLabel; }
    int32_t GetLevelManagerID(int index) const { return m_LevelManagers[index]; }
    void SetLevelManagerID(int index, int32_t id) { m_LevelManagers[index] = id; }

    // Root transforms, most recently added first. A root is in one scene's list at most:
    // adding one that is in a list already does nothing.
    void AddRootTransform(Transform& transform);
    void RemoveRootTransform(Transform& transform);
    // replacement takes old's place in the list; old leaves it. Nothing when old is not a root here.
    void ReplaceRootTransform(Transform& old, Transform& replacement);
    bool HasRootTransform(const Transform& transform) const;
    // The live roots, in list order.
    void GetRoots(dynamic_array<Transform*>& out) const;
    size_t GetRootCount() const;
    void ClearRoots();

private:
    friend class RuntimeSceneManager;
    int32_t m_Handle;
    MemLabelIdentifier m_ObjectMemoryLabel;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    SceneGUID m_Guid;
    int32_t m_BuildIndex;
    int32_t m_LoadingState;
    int32_t m_LevelManagers[kLevelManagerCount] = { 0, 0, 0, 0 };
    // The head of the list of root transforms, linked through each root's own link; each root
    // points back at its scene (Transform::GetSceneInternal). A root that is destroyed leaves
    // the list as it goes (Transform::CleanupBeforeDestroy, or its destructor).
    TransformRootLink m_Roots;
};

// The managed notifications of the script scene manager; the script host installs them.
struct SceneScriptCallbacks
{
    void (*sceneLoaded)(int32_t handle, int32_t mode) = nullptr;
    void (*sceneUnloaded)(int32_t handle) = nullptr;
    void (*activeSceneChanged)(int32_t previousHandle, int32_t newHandle) = nullptr;
};
void SetSceneScriptCallbacks(const SceneScriptCallbacks& callbacks);
const SceneScriptCallbacks& GetSceneScriptCallbacks();

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual OrvexScene* GetSceneByHandle(int32_t handle);
    virtual void MergeScenes(OrvexScene* source, OrvexScene* destination);

    OrvexScene* CreateScene();
    OrvexScene* CreateAndActivateEmptyScene();
    // Appends a scene in state 0 (scene loading); the manager holds one reference.
    OrvexScene* CreateSceneForLoading(const char* path, const char* sharedAssetsPath, const SceneGUID& guid, int32_t buildIndex);
    bool SetActiveScene(OrvexScene* scene);
    OrvexScene* GetActiveScene();
    void GetLoadedScenes(dynamic_array<OrvexScene*>& out) const;
    Object* GetLevelManager(OrvexScene* scene, int index);
    bool UnloadScene(OrvexScene* scene);
    void UnloadAllLoadedScenes();
    void UnloadAllLoadingScenes();
    bool DontDestroyOnLoad(Object* object);
    // The scene whose root list holds the transform, or null.
    OrvexScene* FindSceneOfRoot(const Transform& transform);

    void FindOrCreateLevelManagers(OrvexScene* scene, AwakeFromLoadQueue& queue);
    void InstallLevelManagers(OrvexScene* scene);

    // Scene loading's bookkeeping.
    void AddLoadingScene(OrvexScene* scene, LoadSceneOperation* operation);
    void RemoveLoadingScene(OrvexScene* scene);
    void RemoveScene(OrvexScene* scene);
    void PushIntegratingScene(OrvexScene* scene) { m_IntegratingScenes.push_back(scene); }
    void PopIntegratingScene() { m_IntegratingScenes.pop_back(); }
    OrvexScene* GetIntegratingScene() const { return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back(); }
    void ClearActiveScene() { m_ActiveScene = nullptr; }

    OrvexScene& GetDontDestroyOnLoadScene() { return m_DontDestroyOnLoadScene; }
    const dynamic_array<OrvexScene*>& GetScenes() const { return m_Scenes; }
    size_t GetLoadingSceneCount() const { return m_LoadingScenes.size(); }

private:
    void UnloadSceneInternal(OrvexScene* scene);
    void DestroyLevelManagers(OrvexScene* scene);
    void DestroyRoots(OrvexScene* scene);

    dynamic_array<OrvexScene*> m_Scenes{ kMemSceneManager };
    dynamic_array<OrvexScene*> m_LoadingScenes{ kMemSceneManager };
    std::map<OrvexScene*, LoadSceneOperation*> m_LoadingOperations;
    OrvexScene* m_ActiveScene = nullptr;
    std::vector<OrvexScene*> m_IntegratingScenes;
    OrvexScene m_DontDestroyOnLoadScene;
};

RuntimeSceneManager& GetRuntimeSceneManager();
// Destroys the process-wide scene manager (shutdown and tests).
void CleanupRuntimeSceneManager();
