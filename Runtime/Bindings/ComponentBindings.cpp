// OrvexEngine.Component: its transform and game object, component queries, tag test, messages.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/Mono/ScriptComponentHelpers.h"
#include "Runtime/Objects/GameObject.h"

namespace component_bindings
{
// Calls from a script component are answered mostly by its game object: the receiver is resolved
// to the native component, then to its owner, and the query or message goes to a shared helper.
// RequireGameObject does both steps for the name lookup, list query, tag test and messages. The
// two property getters and the fast path handle a missing owner in their own way.
ScriptObject* get_transform(ScriptObject* self)
{
    Component* component = RequireNative<Component>(self);
    GameObject* go = component->GetGameObjectPtr();
    if (go == nullptr)
        RaiseOrvexException("The component is not attached to any game object!");
    // The transform is taken to be the component at index 0, so whatever reorders a game object's
    // components must keep it first. The count is tested first because an empty object has no
    // index 0.
    return ReturnObject(go->GetComponentCount() != 0 ? go->GetComponentPtrAtIndex(0) : nullptr);
}

ScriptObject* get_gameObject(ScriptObject* self)
{
    return ReturnObject(RequireNative<Component>(self)->GetGameObjectPtr());
}

void GetComponentFastPathCall(ScriptObject* self, ScriptObject* type, void* pastSlot)
{
    // The caller passes the address just after its result slot, so the slot lies one pointer
    // lower: with 8-byte pointers, 0x1008 gives 0x1000.
    ScriptObject** slot = reinterpret_cast<ScriptObject**>(static_cast<char*>(pastSlot) - sizeof(ScriptObject*));
    Component* component = OptionalNative<Component>(self);
    if (component == nullptr || component->GetGameObjectPtr() == nullptr)
    {
        *slot = nullptr;
        // The slot is set to null before raising, so the caller's variable never keeps an old
        // value.
        RaiseNullExceptionObject();
    }
    *slot = GetComponentFastPath(component->GetGameObject(), type);
}

GameObject& RequireGameObject(ScriptObject* self)
{
    Component* component = RequireNative<Component>(self);
    if (component->GetGameObjectPtr() == nullptr)
        RaiseNullExceptionObject();
    return component->GetGameObject();
}

ScriptObject* GetComponent(ScriptObject* self, ScriptString* name)
{
    return GetComponentByName(RequireGameObject(self), ScriptingStringToCore(name));
}

void GetComponentsForListInternal(ScriptObject* self, ScriptObject* type, ScriptObject* resultList)
{
    ComponentQuery query;
    query.gameObject = &RequireGameObject(self);
    query.systemType = type;
    query.includeInactive = true;
    query.list = static_cast<ScriptList*>(resultList);
    // The matches reach the script through query.list; the object FindComponents returns is
    // adopted by a temporary, which gives up its reference at the end of this statement.
    ScriptRef<ScriptObject>::Adopt(FindComponents(query));
}

int32_t CompareTag(ScriptObject* self, ScriptString* name)
{
    GameObject& go = RequireGameObject(self);
    return ReturnBool(ScriptStringToTag(name) == int32_t(go.GetTag()));
}

int32_t SendMessageUpwardsCall(ScriptObject* self, ScriptString* method, ScriptObject* value, int32_t /*options*/)
{
    // The converted string is a temporary that lives until the call returns, so its c_str()
    // pointer is good only for that long.
    return ReturnBool(SendMessageUpwards(RequireGameObject(self), ScriptingStringToCore(method).c_str(), value));
}

int32_t SendMessage(ScriptObject* self, ScriptString* method, ScriptObject* value, int32_t /*options*/)
{
    return ReturnBool(SendMessageToGameObject(RequireGameObject(self), ScriptingStringToCore(method).c_str(), value));
}

int32_t BroadcastMessage(ScriptObject* self, ScriptString* method, ScriptObject* value, int32_t /*options*/)
{
    return ReturnBool(BroadcastMessageToChildren(RequireGameObject(self), ScriptingStringToCore(method).c_str(), value));
}
} // namespace component_bindings

void RegisterComponentBindings()
{
    using namespace component_bindings;
    // Two entries point to functions ending in Call, because the plain script name is also that of
    // the helper each one calls.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Component::get_transform", get_transform),
        BINDING("OrvexEngine.Component::get_gameObject", get_gameObject),
        BINDING("OrvexEngine.Component::GetComponentFastPath", GetComponentFastPathCall),
        BINDING("OrvexEngine.Component::GetComponent", GetComponent),
        BINDING("OrvexEngine.Component::GetComponentsForListInternal", GetComponentsForListInternal),
        BINDING("OrvexEngine.Component::CompareTag", CompareTag),
        BINDING("OrvexEngine.Component::SendMessageUpwards", SendMessageUpwardsCall),
        BINDING("OrvexEngine.Component::SendMessage", SendMessage),
        BINDING("OrvexEngine.Component::BroadcastMessage", BroadcastMessage),
    };
    RegisterBindingTable(entries);
}
