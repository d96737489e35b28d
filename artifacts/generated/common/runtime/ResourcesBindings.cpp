// OrvexEngine.Resources: loading by path (any letter case) and the built-in resources.
#include "artifacts/generated/common/runtime/EngineBindings.h"

#include "artifacts/generated/common/runtime/BindingsCommon.h"
#include "artifacts/generated/common/runtime/ResourcePaths.h"
#include "artifacts/generated/common/runtime/ScriptObjectLookup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Settings/BuiltinResources.h"

namespace resources_bindings
{
// Tries the objects under the path in the order they were added and returns the first that fits
// the type, or null when none does. A null type raises before the path is looked up.
ScriptObject* Load(ScriptString* path, ScriptObject* systemType)
{
    CheckNullReference(systemType);
    ScriptClass* klass = ScriptTypeObjectGetClass(systemType);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindResourcePath(ScriptingStringToCore(path), ids);
    ScriptObject* result = nullptr;
    for (int32_t id : ids)
    {
        Object* object = DereferenceInstanceID(id); // loads it when needed
        if (object == nullptr)
            continue;
        ScriptObject* managed = GetOrCreateScriptingWrapper(object);
        // The stored object itself is tried first; its components are searched only when it does
        // not fit.
        if (managed != nullptr && klass != nullptr && ScriptClassIsSubclassOf(managed->m_Class, klass, true))
        {
            // The caller receives its own reference and has to release it.
            managed->Retain();
            result = managed;
            break;
        }
        // Asking for a Transform at the path of a prefab ends here: the game object is no
        // Transform, so its component is returned instead.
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
    // Runs after the lookup, even when nothing was found, and blocks until the pending generation
    // is done. The pointer is null unless a wait was installed.
    if (ProceduralGenerationWait wait = GetProceduralGenerationWait())
        wait();
    return result;
}

// A null type and an empty path raise, in that order, while a type without a native counterpart
// quietly gives null.
ScriptObject* GetBuiltinResource(ScriptObject* systemType, ScriptString* path)
{
    CheckNullReference(systemType);
    const core::string name = ScriptingStringToCore(path);
    if (name.empty())
        RaiseArgumentException("Invalid path");
    ScriptClass* klass = ScriptTypeObjectGetClass(systemType);
    const RuntimeTypeInfo* type = NativeTypeForManagedObjectClass(klass);
    if (type == nullptr)
        return nullptr;
    Object* object = FindBuiltinResource(GetBuiltinResources(), type, name);
    ScriptObject* managed = GetOrCreateScriptingWrapper(object);
    // The search went by native type, so the wrapper's own class still has to be tested against
    // the requested one.
    if (managed == nullptr || !ScriptClassIsSubclassOf(managed->m_Class, klass, true))
        return nullptr;
    managed->Retain();
    return managed;
}
} // namespace resources_bindings

void RegisterResourcesBindings()
{
    using namespace resources_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Resources::Load", Load),
        BINDING("OrvexEngine.Resources::GetBuiltinResource", GetBuiltinResource),
    };
    RegisterBindingTable(entries);
}
