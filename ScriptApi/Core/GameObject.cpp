/*
 * Carries script calls on a game object into the engine's natives and brings their results back as
 * owned references. Creation runs in a fixed order: allocate the managed handle, let the native
 * call bind an engine object to it, then add components one by one. Look-ups adopt the reference
 * the native returns, while the array searches all meet in GetComponentsInternal and have their
 * array class checked by ComponentArray. No state is kept here apart from the bound slot behind
 * each ORVEX_ICALL.
 */
#include "ScriptApi/Core/GameObject.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Transform.h"

namespace OrvexEngine
{
namespace gameobject_detail
{
// The handle must already be allocated: the native returns nothing and can only attach the engine
// object to the receiver it is given.
void CreateGameObject(ScriptObject* self, ScriptString* name)
{
    ORVEX_ICALL("OrvexEngine.GameObject::Internal_CreateGameObject(OrvexEngine.GameObject,System.String)", void(ScriptObject*, ScriptString*))(self, name);
}

// Allocates the managed half alone. Until CreateGameObject has run on it, the handle has no engine
// object behind it, so it must not be handed to script code.
ScriptRef<GameObject> NewHandle()
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<GameObject>());
    if (!object)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "GameObject could not be allocated.", nullptr));
    // Takes a reference of its own, because the local one is released when this function returns.
    return ScriptRef<GameObject>(static_cast<GameObject*>(object.Get()));
}
} // namespace gameobject_detail

ScriptRef<GameObject> GameObject::New() { return New(nullptr); }

ScriptRef<GameObject> GameObject::New(ScriptString* name)
{
    ScriptRef<GameObject> go = gameobject_detail::NewHandle();
    gameobject_detail::CreateGameObject(go.Get(), name);
    return go;
}

ScriptRef<GameObject> GameObject::New(ScriptString* name, ScriptArray* components)
{
    ScriptRef<GameObject> go = New(name);
    // Runs last, since AddComponent needs a handle that is already bound. A raise in here leaves
    // the engine object created and the components added so far in place.
    go->Internal_AddComponents(components);
    return go;
}

void GameObject::Internal_AddComponents(ScriptArray* components)
{
    if (components == nullptr)
        ScriptRaiseNullReference();
    // Array order is the order of adding. Elements must be type objects, as the static cast checks
    // nothing, and a null element is passed on to the native as it is.
    for (size_t i = 0; i < ScriptArrayLength(components); ++i)
        AddComponent(static_cast<ScriptTypeObject*>(components->At<ScriptObject*>(i)));
}

ScriptRef<Component> GameObject::GetComponent(ScriptTypeObject* type)
{
    // The native hands over one reference, which AdoptResult takes as it stands; wrapping the
    // pointer in a plain ScriptRef would add a second one that nobody releases.
    return AdoptResult<Component>(ORVEX_ICALL("OrvexEngine.GameObject::GetComponent(System.Type)", ScriptObject*(ScriptObject*, ScriptObject*))(this, type));
}

ScriptRef<Component> GameObject::GetComponentInChildren(ScriptTypeObject* type, bool includeInactive)
{
    return AdoptResult<Component>(ORVEX_ICALL("OrvexEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
                                              ScriptObject*(ScriptObject*, ScriptObject*, int32_t))(this, type, includeInactive ? 1 : 0));
}

ScriptRef<Component> GameObject::GetComponentInParent(ScriptTypeObject* type)
{
    return AdoptResult<Component>(
        ORVEX_ICALL("OrvexEngine.GameObject::GetComponentInParent(System.Type)", ScriptObject*(ScriptObject*, ScriptObject*))(this, type));
}

// The return type is a plain object because the array's class depends on
// useSearchTypeAsArrayReturnType: ComponentArray expects an array of Component, TypedArray an
// array of the searched type. Callers must pair the flag with the matching check.
ScriptRef<ScriptObject> GameObject::GetComponentsInternal(ScriptTypeObject* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                                          bool includeInactive, bool reverse, ScriptList* resultList)
{
    return AdoptResult<ScriptObject>(
        ORVEX_ICALL("OrvexEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)",
                    ScriptObject*(ScriptObject*, ScriptObject*, int32_t, int32_t, int32_t, int32_t, ScriptObject*))(
            this, type, useSearchTypeAsArrayReturnType ? 1 : 0, recursive ? 1 : 0, includeInactive ? 1 : 0, reverse ? 1 : 0, resultList));
}

ScriptRef<ScriptArray> GameObject::ComponentArray(ScriptRef<ScriptObject> found)
{
    if (!found)
        return nullptr;
    ScriptClass* wanted = ScriptArrayClassOf(ScriptClassOf<Component>());
    // Compares for the exact class, so an array of Transform raises an invalid cast here even
    // though its elements are components. A null result passes through as null instead of raising.
    if (found->m_Class != wanted)
        RaiseInvalidCast(found->m_Class, wanted);
    return ScriptRef<ScriptArray>(static_cast<ScriptArray*>(found.Get()));
}

ScriptRef<ScriptArray> GameObject::GetComponents(ScriptTypeObject* type)
{
    // Not recursive, and inactive objects are included, so an inactive game object still finds its
    // own components.
    return ComponentArray(GetComponentsInternal(type, false, false, true, false, nullptr));
}

ScriptRef<ScriptArray> GameObject::GetComponentsInChildren(ScriptTypeObject* type, bool includeInactive)
{
    return ComponentArray(GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

ScriptRef<ScriptArray> GameObject::GetComponentsInParent(ScriptTypeObject* type, bool includeInactive)
{
    // The same flags as the child search except for reverse, which turns the recursion towards the
    // parents: includeInactive false gives (type, false, true, false, true, null).
    return ComponentArray(GetComponentsInternal(type, false, true, includeInactive, true, nullptr));
}

void GameObject::GetComponentFastPath(ScriptTypeObject* type, void* oneFurtherThanResultValue)
{
    // Nothing comes back as a return value; the native writes the component through the pointer,
    // so the caller's memory must stay valid for the whole call.
    ORVEX_ICALL("OrvexEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)", void(ScriptObject*, ScriptObject*, void*))(
        this, type, oneFurtherThanResultValue);
}

ScriptRef<Component> GameObject::AddComponent(ScriptTypeObject* componentType)
{
    return AdoptResult<Component>(ORVEX_ICALL("OrvexEngine.GameObject::Internal_AddComponentWithType(System.Type)",
                                              ScriptObject*(ScriptObject*, ScriptObject*))(this, componentType));
}

ScriptRef<Transform> GameObject::get_transform()
{
    return AdoptResult<Transform>(ORVEX_ICALL("OrvexEngine.GameObject::get_transform()", ScriptObject*(ScriptObject*))(this));
}

int32_t GameObject::get_layer()
{
    return ORVEX_ICALL("OrvexEngine.GameObject::get_layer()", int32_t(ScriptObject*))(this);
}

void GameObject::set_layer(int32_t value)
{
    ORVEX_ICALL("OrvexEngine.GameObject::set_layer(System.Int32)", void(ScriptObject*, int32_t))(this, value);
}

bool GameObject::get_activeSelf()
{
    return ORVEX_ICALL("OrvexEngine.GameObject::get_activeSelf()", int32_t(ScriptObject*))(this) != 0;
}

bool GameObject::get_activeInHierarchy()
{
    return ORVEX_ICALL("OrvexEngine.GameObject::get_activeInHierarchy()", int32_t(ScriptObject*))(this) != 0;
}

void GameObject::SetActive(bool value)
{
    ORVEX_ICALL("OrvexEngine.GameObject::SetActive(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

ScriptRef<ScriptString> GameObject::get_tag()
{
    return AdoptResult<ScriptString>(ORVEX_ICALL("OrvexEngine.GameObject::get_tag()", ScriptString*(ScriptObject*))(this));
}

void GameObject::set_tag(ScriptString* value)
{
    ORVEX_ICALL("OrvexEngine.GameObject::set_tag(System.String)", void(ScriptObject*, ScriptString*))(this, value);
}

void GameObject::SendMessage(ScriptString* methodName, ScriptObject* value, SendMessageOptions options)
{
    // The native's int32_t result is dropped but stays in the signature, which has to agree with
    // the kinds of the registered native.
    ORVEX_ICALL("OrvexEngine.GameObject::SendMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)",
                int32_t(ScriptObject*, ScriptString*, ScriptObject*, int32_t))(this, methodName, value, options);
}

void GameObject::BroadcastMessage(ScriptString* methodName, ScriptObject* value, SendMessageOptions options)
{
    ORVEX_ICALL("OrvexEngine.GameObject::BroadcastMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)",
                int32_t(ScriptObject*, ScriptString*, ScriptObject*, int32_t))(this, methodName, value, options);
}

ScriptRef<GameObject> GameObject::Find(ScriptString* name)
{
    // A static call: the signature has no receiver, and the name is the first argument.
    return AdoptResult<GameObject>(ORVEX_ICALL("OrvexEngine.GameObject::Find(System.String)", ScriptObject*(ScriptString*))(name));
}
} // namespace OrvexEngine
