// NavMeshSettings: the per-scene navigation settings (level game manager, slot 28), holding
// the scene's baked NavMeshData. Its class hooks anchor the navigation manager's life: the
// initialise hook creates it and registers the four scene hooks, the clean-up hook undoes
// both. Main thread.
#pragma once

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"

class AwakeFromLoadQueue;

class NavMeshSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager)
public:
    static constexpr int32_t kClassID = 196;

    explicit NavMeshSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void AwakeAfterLoad(int32_t) override {}
    void ResetToDefaults() override {}
    // Whether m_NavMeshData resolves to an existing or loadable object.
    bool HasContent() const override;

    // Version 2: "m_NavMeshData".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    static void InitializeClass();
    static void CleanupClass();

    PPtr<NavMeshData> m_NavMeshData;
};

// The scene hooks the class registers (exposed for the scene loader's tests).
namespace navmeshsettings_hooks
{
void OnSceneUnloaded(SceneHandle scene);
void OnSceneLoaded(SceneHandle scene, AwakeFromLoadQueue& objects, int32_t loadMode);
void MarkUsedNavMeshData(GenericSlowGarbageCollector& collector);
void OnScenesMerged(SceneHandle from, SceneHandle to);
}
