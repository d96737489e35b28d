/*
 * Answers questions about script objects by joining the installed hooks with the type registry and
 * the game object's state. A hook that is not installed yields -1 or null, so callers need no
 * check of their own.
 */
#include "Runtime/Serialize/ScriptObjectHelpers.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"

namespace scriptobjecthelpers_detail
{
const RuntimeTypeInfo* BehaviourType()
{
    static const RuntimeTypeInfo* type = nullptr;
    // Only a successful lookup is kept; a call made before the type is registered tries again next
    // time.
    if (type == nullptr)
        type = GetTypeRegistry().FindTypeByName("MonoBehaviour");
    return type;
}
constexpr int32_t kScriptableObjectScriptType = 1;
} // namespace scriptobjecthelpers_detail

using namespace scriptobjecthelpers_detail;

int32_t GetBehaviourScriptType(Object& behaviour)
{
    auto get = GetScriptLoadingHooks().getBehaviourScriptType;
    return get != nullptr ? get(&behaviour) : -1;
}

void* GetRequiredComponentsOfScriptClass(void* scriptClass)
{
    auto get = GetScriptLoadingHooks().getRequiredComponents;
    return get != nullptr && scriptClass != nullptr ? get(scriptClass) : nullptr;
}

void ResetAndAwakeNewScriptObject(Object& object, bool awake)
{
    object.ResetToDefaults();
    object.ResetFromContext();
    if (awake)
        object.AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

bool IsListedInSceneObjectSearch(Object& object)
{
    if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(&object))
        return gameObject->IsActive();
    // Anything that is neither a game object nor a component is not listed.
    Component* component = dynamic_pptr_cast<Component>(&object);
    if (component == nullptr)
        return false;
    // Must come before the owner test, which would reject these instances for having no game
    // object. Without the hook the script type is -1, and the owner decides.
    const RuntimeTypeInfo* behaviour = BehaviourType();
    if (behaviour != nullptr && object.IsDerivedFrom(behaviour) && GetBehaviourScriptType(object) == kScriptableObjectScriptType)
        return true;
    GameObject* owner = component->GetGameObjectPtr();
    return owner != nullptr && owner->IsActive();
}
