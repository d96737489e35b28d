// OrvexEngine.GameObject: creation, search by path, components, tag, layer, activation, messages.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Mono/ScriptComponentHelpers.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"

namespace gameobject_bindings
{
ScriptObject* GetComponent(ScriptObject* self, ScriptObject* type)
{
    ComponentQuery query;
    query.gameObject = RequireNative<GameObject>(self);
    query.systemType = type;
    query.singleResult = true;
    query.includeInactive = true;
    query.typedArray = true;
    return FindComponents(query);
}

// The result goes into the 8 bytes before the given address (a slot the script side owns).
void GetComponentFastPathCall(ScriptObject* self, ScriptObject* type, void* pastSlot)
{
    ScriptObject** slot = reinterpret_cast<ScriptObject**>(static_cast<char*>(pastSlot) - sizeof(ScriptObject*));
    GameObject* go = OptionalNative<GameObject>(self);
    if (go == nullptr)
    {
        *slot = nullptr;
        RaiseNullExceptionObject();
    }
    *slot = GetComponentFastPath(*go, type);
}

ScriptObject* GetComponentInChildren(ScriptObject* self, ScriptObject* type, int32_t includeInactive)
{
    ComponentQuery query;
    query.gameObject = RequireNative<GameObject>(self);
    query.systemType = type;
    query.recursive = true;
    query.singleResult = true;
    query.includeInactive = ArgBool(includeInactive);
    query.typedArray = true;
    return FindComponents(query);
}

ScriptObject* GetComponentInParent(ScriptObject* self, ScriptObject* type)
{
    ComponentQuery query;
    query.gameObject = RequireNative<GameObject>(self);
    query.systemType = type;
    query.recursive = true;
    query.singleResult = true;
    query.searchParents = 1;
    query.typedArray = true;
    return FindComponents(query);
}

ScriptObject* GetComponentsInternal(ScriptObject* self, ScriptObject* type, int32_t typedArray, int32_t recursive,
                                    int32_t includeInactive, int32_t searchParents, ScriptObject* resultList)
{
    ComponentQuery query;
    query.gameObject = RequireNative<GameObject>(self);
    query.systemType = type;
    query.typedArray = ArgBool(typedArray);
    query.recursive = ArgBool(recursive);
    query.includeInactive = ArgBool(includeInactive);
    query.searchParents = ArgBool(searchParents) ? 1 : 0;
    query.list = static_cast<ScriptList*>(resultList);
    return FindComponents(query);
}

ScriptObject* get_transform(ScriptObject* self)
{
    GameObject* go = RequireNative<GameObject>(self);
    return ReturnObject(go->GetComponentCount() != 0 ? go->GetComponentPtrAtIndex(0) : nullptr);
}

int32_t get_layer(ScriptObject* self)
{
    return int32_t(RequireNative<GameObject>(self)->GetLayer());
}

void set_layer(ScriptObject* self, int32_t layer)
{
    RequireNative<GameObject>(self)->SetLayer(uint32_t(layer));
}

void SetActive(ScriptObject* self, int32_t active)
{
    RequireNative<GameObject>(self)->SetActive(ArgBool(active));
}

int32_t get_activeSelf(ScriptObject* self)
{
    return ReturnBool(RequireNative<GameObject>(self)->IsSelfActive());
}

int32_t get_activeInHierarchy(ScriptObject* self)
{
    return ReturnBool(RequireNative<GameObject>(self)->IsActive());
}

ScriptString* get_tag(ScriptObject* self)
{
    GameObject* go = RequireNative<GameObject>(self);
    const core::string name = GetTagManager().TagToString(go->GetTag());
    if (name.empty())
        RaiseOrvexException("GameObject has undefined tag!");
    return ReturnString(name);
}

void set_tag(ScriptObject* self, ScriptString* name)
{
    if (name == nullptr)
    {
        BINDING_ERROR("Tag: tag name is null.", GetInstanceIDOfWrapper(self));
        return;
    }
    const core::string text = ScriptingStringToCore(name);
    const int32_t tag = GetTagManager().StringToTag(text);
    if (tag == -1)
    {
        BINDING_ERROR(FormatString("Tag: %s is not defined.", text.c_str()).c_str(), GetInstanceIDOfWrapper(self));
        return;
    }
    RequireNative<GameObject>(self)->SetTag(uint32_t(tag));
}

int32_t SendMessage(ScriptObject* self, ScriptString* method, ScriptObject* value, int32_t /*options*/)
{
    GameObject* go = RequireNative<GameObject>(self);
    return ReturnBool(SendMessageToGameObject(*go, ScriptingStringToCore(method).c_str(), value));
}

int32_t BroadcastMessage(ScriptObject* self, ScriptString* method, ScriptObject* value, int32_t /*options*/)
{
    GameObject* go = RequireNative<GameObject>(self);
    return ReturnBool(BroadcastMessageToChildren(*go, ScriptingStringToCore(method).c_str(), value));
}

ScriptObject* Internal_AddComponentWithType(ScriptObject* self, ScriptObject* type)
{
    GameObject* go = RequireNative<GameObject>(self);
    return ReturnObject(AddComponentFromScript(*go, type));
}

void Internal_CreateGameObject(ScriptObject* managed, ScriptString* name)
{
    const core::string text = ScriptingStringToCore(name);
    GameObject* go = CreateGameObjectFromCode(name != nullptr ? text.c_str() : nullptr);
    if (managed != nullptr)
        BindScriptingWrapper(managed, go);
}

ScriptObject* Find(ScriptString* path)
{
    Transform* found = FindGameObjectByPath(ScriptingStringToCore(path).c_str());
    return ReturnObject(found ? found->GetGameObjectPtr() : nullptr);
}
} // namespace gameobject_bindings

void RegisterGameObjectBindings()
{
    using namespace gameobject_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GameObject::GetComponent", GetComponent),
        BINDING("OrvexEngine.GameObject::GetComponentFastPath", GetComponentFastPathCall),
        BINDING("OrvexEngine.GameObject::GetComponentInChildren", GetComponentInChildren),
        BINDING("OrvexEngine.GameObject::GetComponentInParent", GetComponentInParent),
        BINDING("OrvexEngine.GameObject::GetComponentsInternal", GetComponentsInternal),
        BINDING("OrvexEngine.GameObject::get_transform", get_transform),
        BINDING("OrvexEngine.GameObject::get_layer", get_layer),
        BINDING("OrvexEngine.GameObject::set_layer", set_layer),
        BINDING("OrvexEngine.GameObject::SetActive", SetActive),
        BINDING("OrvexEngine.GameObject::get_activeSelf", get_activeSelf),
        BINDING("OrvexEngine.GameObject::get_activeInHierarchy", get_activeInHierarchy),
        BINDING("OrvexEngine.GameObject::get_tag", get_tag),
        BINDING("OrvexEngine.GameObject::set_tag", set_tag),
        BINDING("OrvexEngine.GameObject::SendMessage", SendMessage),
        BINDING("OrvexEngine.GameObject::BroadcastMessage", BroadcastMessage),
        BINDING("OrvexEngine.GameObject::Internal_AddComponentWithType", Internal_AddComponentWithType),
        BINDING("OrvexEngine.GameObject::Internal_CreateGameObject", Internal_CreateGameObject),
        BINDING("OrvexEngine.GameObject::Find", Find),
    };
    RegisterBindingTable(entries);
}
