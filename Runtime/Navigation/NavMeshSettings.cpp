/*
 * Ties each scene's baked navigation data to the shared navigation manager. The class serialises
 * one reference to that data, and four free functions, registered as global callbacks, carry scene
 * events to the manager. On load, the scene's settings object is found and its reference handed
 * over under the scene's handle; unload and merge events are passed straight on. Each hook fetches
 * the manager afresh and does nothing if there is none.
 */
#include "Runtime/Navigation/NavMeshSettings.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/TransferUtility.h"

ORVEX_DEFINE_OBJECT_CLASS(NavMeshSettings)

NavMeshSettings::NavMeshSettings(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

bool NavMeshSettings::HasContent() const
{
    return m_NavMeshData.IsValid();
}

// The six wrappers below all instantiate this one body, so reading, writing, reference remapping
// and type tree generation share the same field order and names. A new serialised field belongs
// here, not in a wrapper.
template<class TransferFunction>
void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_NavMeshData, "m_NavMeshData");
}

void NavMeshSettings::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void NavMeshSettings::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void NavMeshSettings::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void NavMeshSettings::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void NavMeshSettings::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void NavMeshSettings::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }

namespace navmeshsettings_hooks
{
void OnSceneUnloaded(SceneHandle scene)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->OnSceneUnloaded(scene);
}

void OnSceneLoaded(SceneHandle scene, AwakeFromLoadQueue& objects, int32_t loadMode)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    NavMeshSettings* settings = nullptr;
    // Modes 1 and 5 leave the scene's level managers out of the manager table: its settings
    // are among the objects it loaded.
    if (loadMode == 1 || loadMode == 5)
    {
        // The break leaves only the inner loop; the settings test in this condition stops the
        // remaining buckets, so the first match in bucket order wins.
        for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount && settings == nullptr; ++bucket)
            for (const AwakeFromLoadQueue::Item& item : objects.GetBucket(bucket))
            {
                // An item may carry only an instance ID, so the pointer is looked up then. The
                // lookup can give null, hence the check before the type test.
                Object* object = item.object != nullptr ? item.object : Object::IDToPointer(item.instanceID);
                if (object != nullptr && object->Is<NavMeshSettings>())
                {
                    settings = static_cast<NavMeshSettings*>(object);
                    break;
                }
            }
    }
    else
        settings = dynamic_pptr_cast<NavMeshSettings>(FindGameManager(kNavMeshSettingsSlot));
    // A scene without settings adds nothing to the manager.
    if (settings != nullptr)
        manager->AddSceneData(scene, settings->m_NavMeshData);
}

void MarkUsedNavMeshData(GenericSlowGarbageCollector& collector)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    dynamic_array<int32_t> used(kMemTempAlloc);
    manager->GetUsedDataInstanceIDs(used);
    // Marking goes by instance ID, so data the manager uses counts as referenced for the
    // collector.
    for (int32_t instanceID : used)
        MarkInstanceID(instanceID, collector);
}

void OnScenesMerged(SceneHandle from, SceneHandle to)
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->OnScenesMerged(from, to);
}
}

void NavMeshSettings::InitializeClass()
{
    CreateNavMeshManager();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.willUnloadScene.Register(&navmeshsettings_hooks::OnSceneUnloaded);
    callbacks.beforeLoadedObjectsAwake.Register(&navmeshsettings_hooks::OnSceneLoaded);
    callbacks.didUnloadUnusedAssets.Register(&navmeshsettings_hooks::MarkUsedNavMeshData);
    callbacks.scenesMerged.Register(&navmeshsettings_hooks::OnScenesMerged);
}

void NavMeshSettings::CleanupClass()
{
    // Reverses InitializeClass: the hooks come off before the manager is destroyed, and each must
    // name the same function that was registered.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.willUnloadScene.Unregister(&navmeshsettings_hooks::OnSceneUnloaded);
    callbacks.beforeLoadedObjectsAwake.Unregister(&navmeshsettings_hooks::OnSceneLoaded);
    callbacks.didUnloadUnusedAssets.Unregister(&navmeshsettings_hooks::MarkUsedNavMeshData);
    callbacks.scenesMerged.Unregister(&navmeshsettings_hooks::OnScenesMerged);
    DestroyNavMeshManager();
}
