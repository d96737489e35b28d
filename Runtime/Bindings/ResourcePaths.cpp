#include "Runtime/Bindings/ResourcePaths.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Mono/MonoBehaviour.h"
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

// Held by something besides its engine object's own handle: a script field, a static, a
// handle script code took, a local of running code. The engine object's strong handle is
// the one reference of a wrapper nobody else holds (a weak one holds none).
bool IsHeldByScripts(const Object& object)
{
    const ManagedObjectHandle& handle = object.GetCachedScriptObjectHandle();
    const ScriptObject* wrapper = ManagedHandle::Resolve(handle);
    if (wrapper == nullptr)
        return false;
    const uint32_t own = handle.kind == ManagedHandle::kStrong ? 1u : 0u;
    return wrapper->GetRefCount() > own;
}

// The script heap's roots: every candidate whose script object script code still holds.
void MarkScriptHeldObjects(GenericSlowGarbageCollector& collector)
{
    for (size_t i = 0; i < collector.records.size(); ++i)
    {
        const CollectedObjectRecord& record = collector.records[i];
        if (!record.IsMarked() && IsHeldByScripts(*record.object))
            MarkObjectEntry(static_cast<int32_t>(i), collector);
    }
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
    hooks.beginHeapScan = &resourcepaths_detail::MarkScriptHeldObjects;
    hooks.collectAssetBundleRoots = &CollectAssetBundleHeldObjects;
    hooks.unloadBehaviour = &resourcepaths_detail::UnloadCollectedBehaviour;
    SetUnusedAssetScriptHooks(hooks);
}

void SetProceduralGenerationWait(ProceduralGenerationWait wait) { resourcepaths_detail::s_Wait = wait; }
ProceduralGenerationWait GetProceduralGenerationWait() { return resourcepaths_detail::s_Wait; }
