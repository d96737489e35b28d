/*
 * Forwards component and behaviour members to the engine along two routes. Some make an internal
 * call of their own, found by its full signature text, with this as the first argument. The others
 * fetch the game object through RequireGameObject and call the member of the same name there, so a
 * component without one raises before the engine is asked. Booleans cross the boundary as int32_t,
 * and raw object results are wrapped into typed references by AdoptResult.
 * RegisterComponentClasses sets up the matching script classes.
 */
#include "ScriptApi/Core/Component.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Transform.h"

namespace OrvexEngine
{
ScriptRef<Transform> Component::get_transform()
{
    return AdoptResult<Transform>(ORVEX_ICALL("OrvexEngine.Component::get_transform()", ScriptObject*(ScriptObject*))(this));
}

ScriptRef<GameObject> Component::get_gameObject()
{
    return AdoptResult<GameObject>(ORVEX_ICALL("OrvexEngine.Component::get_gameObject()", ScriptObject*(ScriptObject*))(this));
}

// The returned reference is a temporary in the callers' expressions, so it lasts until the
// forwarded call has finished and holds the game object for that long.
ScriptRef<GameObject> Component::RequireGameObject()
{
    ScriptRef<GameObject> go = get_gameObject();
    if (!go)
        ScriptRaiseNullReference();
    return go;
}

ScriptRef<Component> Component::GetComponent(ScriptTypeObject* type)
{
    return RequireGameObject()->GetComponent(type);
}

// The look-up by name has its own internal call and skips RequireGameObject, so a missing game
// object is left to the native side here, unlike in the overload taking a type.
ScriptRef<Component> Component::GetComponent(ScriptString* type)
{
    return AdoptResult<Component>(ORVEX_ICALL("OrvexEngine.Component::GetComponent(System.String)", ScriptObject*(ScriptObject*, ScriptString*))(this, type));
}

ScriptRef<Component> Component::GetComponentInChildren(ScriptTypeObject* type, bool includeInactive)
{
    return RequireGameObject()->GetComponentInChildren(type, includeInactive);
}

ScriptRef<Component> Component::GetComponentInParent(ScriptTypeObject* type)
{
    return RequireGameObject()->GetComponentInParent(type);
}

ScriptRef<ScriptArray> Component::GetComponents(ScriptTypeObject* type)
{
    return RequireGameObject()->GetComponents(type);
}

// Results go into the caller's list and nothing is returned. This route also skips
// RequireGameObject.
void Component::GetComponents(ScriptTypeObject* type, ScriptList* results)
{
    GetComponentsForListInternal(type, results);
}

ScriptRef<ScriptArray> Component::GetComponentsInChildren(ScriptTypeObject* type, bool includeInactive)
{
    return RequireGameObject()->GetComponentsInChildren(type, includeInactive);
}

ScriptRef<ScriptArray> Component::GetComponentsInParent(ScriptTypeObject* type, bool includeInactive)
{
    return RequireGameObject()->GetComponentsInParent(type, includeInactive);
}

ScriptRef<ScriptString> Component::get_tag()
{
    return RequireGameObject()->get_tag();
}

void Component::set_tag(ScriptString* tag)
{
    RequireGameObject()->set_tag(tag);
}

// Goes straight to the engine with the tag to compare, whereas get_tag and set_tag pass through
// the game object.
bool Component::CompareTag(ScriptString* tag)
{
    return ORVEX_ICALL("OrvexEngine.Component::CompareTag(System.String)", int32_t(ScriptObject*, ScriptString*))(this, tag) != 0;
}

// The internal call is declared with an int32_t result, which is dropped here as in the other two
// message calls. The options enum is unscoped and converts to the int32_t parameter implicitly. A
// null value is ordinary input, since the shorter overloads pass it.
void Component::SendMessageUpwards(ScriptString* methodName, ScriptObject* value, SendMessageOptions options)
{
    ORVEX_ICALL("OrvexEngine.Component::SendMessageUpwards(System.String,System.Object,OrvexEngine.SendMessageOptions)",
                int32_t(ScriptObject*, ScriptString*, ScriptObject*, int32_t))(this, methodName, value, options);
}

void Component::SendMessage(ScriptString* methodName, ScriptObject* value, SendMessageOptions options)
{
    ORVEX_ICALL("OrvexEngine.Component::SendMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)",
                int32_t(ScriptObject*, ScriptString*, ScriptObject*, int32_t))(this, methodName, value, options);
}

void Component::BroadcastMessage(ScriptString* methodName, ScriptObject* value, SendMessageOptions options)
{
    ORVEX_ICALL("OrvexEngine.Component::BroadcastMessage(System.String,System.Object,OrvexEngine.SendMessageOptions)",
                int32_t(ScriptObject*, ScriptString*, ScriptObject*, int32_t))(this, methodName, value, options);
}

// The pointer is the address of CastHelper's marker, not of its result. With 8-byte pointers
// result lies at offset 0 and marker at 8, so the handle written one pointer earlier lands in
// result. Passing the address of result would make the write fall before the record.
void Component::GetComponentFastPath(ScriptTypeObject* type, void* oneFurtherThanResultValue)
{
    ORVEX_ICALL("OrvexEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", void(ScriptObject*, ScriptObject*, void*))(
        this, type, oneFurtherThanResultValue);
}

void Component::GetComponentsForListInternal(ScriptTypeObject* searchType, ScriptList* resultList)
{
    ORVEX_ICALL("OrvexEngine.Component::GetComponentsForListInternal(System.Type,System.Object)", void(ScriptObject*, ScriptObject*, ScriptObject*))(
        this, searchType, resultList);
}

// ---- Behaviour --------------------------------------------------------------------------------------

bool Behaviour::get_enabled()
{
    return ORVEX_ICALL("OrvexEngine.Behaviour::get_enabled()", int32_t(ScriptObject*))(this) != 0;
}

void Behaviour::set_enabled(bool value)
{
    ORVEX_ICALL("OrvexEngine.Behaviour::set_enabled(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

bool Behaviour::get_isActiveAndEnabled()
{
    return ORVEX_ICALL("OrvexEngine.Behaviour::get_isActiveAndEnabled()", int32_t(ScriptObject*))(this) != 0;
}

// Parents have to exist before their children: Component's class is handed on as the parent of
// Behaviour. Object is looked up, not registered, so its class must be in place before this runs.
// GameObject derives from Object directly, beside Component.
void RegisterComponentClasses(ScriptImage* image)
{
    ScriptClass* object = ScriptClassOf<Object>();
    ScriptClass* component = RegisterScriptClassOf<Component>(image, "OrvexEngine", "Component", object);
    RegisterScriptClassOf<Behaviour>(image, "OrvexEngine", "Behaviour", component);
    RegisterScriptClassOf<GameObject>(image, "OrvexEngine", "GameObject", object);
}
} // namespace OrvexEngine
