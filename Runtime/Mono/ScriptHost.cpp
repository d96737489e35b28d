/*
 * Registers the script host's object classes with the object model and ties the engine message
 * setup to the MonoBehaviour class.
 */
#include "Runtime/Mono/ScriptHost.h"

#include "Runtime/Objects/Object.h"

namespace scripthost_detail
{
void InitializeMonoBehaviourClass()
{
    MonoBehaviour::RegisterMonoBehaviourMessages();
}

// Drops the script method cache as well, which the initializer has no matching step for.
void CleanupMonoBehaviourClass()
{
    ClearScriptMethodCache();
    MonoBehaviour::CleanupMonoBehaviourMessages();
}
} // namespace scripthost_detail

void RegisterMonoTypes()
{
    RegisterObjectClass<TextAsset>("TextAsset", TextAsset::kClassID);
    RegisterObjectClass<MonoScript>("MonoScript", MonoScript::kClassID);
    // Only MonoBehaviour needs hooks; the other classes are registered without options.
    ObjectClassOptions behaviour;
    behaviour.initializeClass = &scripthost_detail::InitializeMonoBehaviourClass;
    behaviour.cleanupClass = &scripthost_detail::CleanupMonoBehaviourClass;
    RegisterObjectClass<MonoBehaviour>("MonoBehaviour", MonoBehaviour::kClassID, behaviour);
    RegisterObjectClass<MonoManager>("MonoManager", MonoManager::kClassID);
}
