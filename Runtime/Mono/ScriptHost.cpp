#include "Runtime/Mono/ScriptHost.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Objects/Object.h"

namespace scripthost_detail
{
void ClearMethodCache()
{
    ClearScriptMethodCache();
}

void InitializeMonoBehaviourClass()
{
    MonoBehaviour::RegisterMonoBehaviourMessages();
    // Method handles must not outlive their classes: the cache is emptied with the domain.
    GetGlobalCallbacks().spareModuleHook1.Register(&ClearMethodCache);
}

void CleanupMonoBehaviourClass()
{
    GetGlobalCallbacks().spareModuleHook1.Unregister(&ClearMethodCache);
    ClearScriptMethodCache();
    MonoBehaviour::CleanupMonoBehaviourMessages();
}
} // namespace scripthost_detail

void RegisterMonoTypes()
{
    RegisterObjectClass<TextAsset>("TextAsset", TextAsset::kClassID);
    RegisterObjectClass<MonoScript>("MonoScript", MonoScript::kClassID);
    ObjectClassOptions behaviour;
    behaviour.initializeClass = &scripthost_detail::InitializeMonoBehaviourClass;
    behaviour.cleanupClass = &scripthost_detail::CleanupMonoBehaviourClass;
    RegisterObjectClass<MonoBehaviour>("MonoBehaviour", MonoBehaviour::kClassID, behaviour);
    RegisterObjectClass<MonoManager>("MonoManager", MonoManager::kClassID);
}
