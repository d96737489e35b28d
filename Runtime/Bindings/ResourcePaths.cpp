#include "Runtime/Bindings/ResourcePaths.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingRuntimeForwards.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/SceneManager/AsyncOperation.h"
#include "Runtime/Settings/ResourceManager.h"

namespace resourcepaths_detail
{
ProceduralGenerationWait s_Wait = nullptr;

// In memory, or stored where the persistent manager can load it from.
bool Resolves(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    {
        AutoLockObjectMap lock;
        if (Object::IDToPointer(instanceID) != nullptr)
            return true;
    }
    PersistentManagerInterface* persistent = GetPersistentManagerInterface();
    return persistent != nullptr && persistent->IsObjectLoadable(instanceID);
}
} // namespace resourcepaths_detail

core::string NormalizeResourcePath(const core::string& path)
{
    core::string result(path);
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] == '\\')
            result[i] = '/';
    return ToLowerResourcePath(result.view());
}

void FindResourcePath(const core::string& path, dynamic_array<int32_t>& instanceIDs)
{
    const ResourceManager* manager = FindResourceManager();
    if (manager == nullptr)
        return;
    const ResourceManager::PathRange range = manager->GetPathRange(NormalizeResourcePath(path).view());
    for (const ResourcePathEntry* it = range.first; it != range.second; ++it)
        instanceIDs.push_back(it->second.GetInstanceID());
}

ScriptObject* LoadResourceForScript(const core::string& path, ScriptObject* systemType)
{
    CheckNullReference(systemType);
    ScriptClass* klass = ScriptTypeObjectGetClass(systemType);
    // The IDs are copied out: loading may run code that touches the manager.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindResourcePath(path, ids);
    ScriptObject* result = nullptr;
    for (int32_t id : ids)
    {
        if (!resourcepaths_detail::Resolves(id))
            continue;
        if (ResourceManager* manager = FindResourceManager())
            manager->PreloadDependencies(id);
        Object* object = DereferenceInstanceID(id); // loads it when needed
        if (object == nullptr)
            continue;
        ScriptObject* managed = GetOrCreateScriptingWrapper(object);
        if (managed != nullptr && klass != nullptr && ScriptClassIsSubclassOf(managed->m_Class, klass, true))
        {
            managed->Retain();
            result = managed;
            break;
        }
        if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
        {
            ComponentQuery query;
            query.gameObject = go;
            query.systemType = systemType;
            query.singleResult = true;
            query.includeInactive = true;
            query.typedArray = true;
            if ((result = FindComponents(query)) != nullptr)
                break;
        }
    }
    if (ProceduralGenerationWait wait = GetProceduralGenerationWait())
        wait();
    return result;
}

ScriptObject* GetBuiltinResourceForScript(ScriptObject* systemType, const core::string& path)
{
    CheckNullReference(systemType);
    if (path.empty())
        RaiseArgumentException("Invalid path");
    ScriptClass* klass = ScriptTypeObjectGetClass(systemType);
    const RuntimeTypeInfo* type = NativeTypeForManagedObjectClass(klass);
    if (type == nullptr)
        return nullptr;
    Object* object = FindBuiltinResource(GetBuiltinResources(), type, path);
    if (object == nullptr)
        return nullptr;
    ScriptObject* managed = GetOrCreateScriptingWrapper(object);
    if (managed == nullptr || !ScriptClassIsSubclassOf(managed->m_Class, klass, true))
        return nullptr;
    managed->Retain();
    return managed;
}

namespace resourcepaths_detail
{
void CollectUnusedAssetsWithFlag(int32_t flag)
{
    CollectUnusedAssets(flag != 0);
}

// The managed-heap scan of one collection. The script runtime's reachability pass reports each
// live script object that wraps an engine object, and the engine object is marked. Live means
// reached through registered fields from a static or from an object something outside the heap
// holds (a handle, a ScriptRef in native code, a running method's local); a candidate's own
// handle on its wrapper is not such a holder, or every asset that ever had a wrapper would stay.
struct HeapScan
{
    GenericSlowGarbageCollector* collector = nullptr;
};

HeapScan& CurrentHeapScan()
{
    static HeapScan scan;
    return scan;
}

void MarkWrappedObject(ScriptObject* wrapper, void* userData)
{
    HeapScan& scan = *static_cast<HeapScan*>(userData);
    if (scan.collector != nullptr)
        MarkInstanceID(GetInstanceIDOfWrapper(wrapper), *scan.collector);
}

void BeginHeapScan(GenericSlowGarbageCollector& collector)
{
    ScriptClass* objectClass = GetEngineScriptClassTable().Object;
    if (objectClass == nullptr)
        return;
    HeapScan& scan = CurrentHeapScan();
    scan.collector = &collector;
    dynamic_array<ScriptReachabilityHold> ownHolds(kMemTempAlloc);
    for (const CollectedObjectRecord& record : collector.records)
    {
        if (record.IsMarked())
            continue; // a root's wrapper lives with it, and what it holds with it
        const ManagedObjectHandle& handle = record.object->GetCachedScriptObjectHandle();
        if (handle.kind == ManagedHandle::kStrong)
            if (ScriptObject* wrapper = ManagedHandle::Resolve(handle))
                ownHolds.push_back(ScriptReachabilityHold{ wrapper, 1u });
    }
    LivenessBegin(objectClass, &MarkWrappedObject, &scan);
    LivenessFromStatics();
    LivenessFromHeldObjects(ownHolds.data(), ownHolds.size());
}

void EndHeapScan()
{
    HeapScan& scan = CurrentHeapScan();
    if (scan.collector == nullptr)
        return;
    LivenessEnd();
    scan.collector = nullptr;
}

// A script behaviour found reachable: its script, then what its managed object holds. Its
// serialized references follow in the collection's generic walk.
void ScanBehaviour(Object& object, GenericSlowGarbageCollector& collector)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&object);
    if (behaviour == nullptr)
        return;
    MarkInstanceID(behaviour->GetScriptReference(), collector);
    if (CurrentHeapScan().collector == &collector)
        LivenessFromObject(behaviour->GetInstance());
}

// A scriptable object about to be deleted gets its OnDisable first, as a destroyed one does.
void UnloadCollectedBehaviour(Object& object)
{
    if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(&object))
        behaviour->WillUnloadScriptObject();
}
} // namespace resourcepaths_detail

void InstallUnusedAssetCollection()
{
    SetUnusedAssetCollector(&resourcepaths_detail::CollectUnusedAssetsWithFlag);
    UnusedAssetScriptHooks hooks = GetUnusedAssetScriptHooks();
    hooks.beginHeapScan = &resourcepaths_detail::BeginHeapScan;
    hooks.endHeapScan = &resourcepaths_detail::EndHeapScan;
    hooks.scanBehaviour = &resourcepaths_detail::ScanBehaviour;
    hooks.collectAssetBundleRoots = &CollectAssetBundleHeldObjects;
    hooks.unloadBehaviour = &resourcepaths_detail::UnloadCollectedBehaviour;
    SetUnusedAssetScriptHooks(hooks);
}

void SetProceduralGenerationWait(ProceduralGenerationWait wait) { resourcepaths_detail::s_Wait = wait; }
ProceduralGenerationWait GetProceduralGenerationWait() { return resourcepaths_detail::s_Wait; }
