// Components and behaviours as script code sees them: the game object and transform of a
// component, component look-ups by type or name (the object itself, children, parents, arrays,
// reusable lists) with the typed result slot of GetComponent<T>, tags, messages, and the enabled
// flag of behaviours. Every member forwards to the game object's or its own internal calls. Main
// thread.
#pragma once

#include "ScriptApi/Core/Object.h"

namespace OrvexEngine
{
struct GameObject;
struct Transform;

enum SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

// The two-word record the fast look-up fills: the native side writes the found handle one pointer
// before the marker's address, into result.
template<class T>
struct CastHelper
{
    T* result;
    void* marker;
};
static_assert(sizeof(CastHelper<ScriptObject>) == 2 * sizeof(void*), "result, then the marker");

struct Component : Object
{
    ScriptRef<Transform> get_transform();
    ScriptRef<GameObject> get_gameObject();

    ScriptRef<Component> GetComponent(ScriptTypeObject* type);
    ScriptRef<Component> GetComponent(ScriptString* type);
    template<class T>
    ScriptRef<T> GetComponent();

    ScriptRef<Component> GetComponentInChildren(ScriptTypeObject* type) { return GetComponentInChildren(type, false); }
    ScriptRef<Component> GetComponentInChildren(ScriptTypeObject* type, bool includeInactive);
    template<class T>
    ScriptRef<T> GetComponentInChildren() { return GetComponentInChildren<T>(false); }
    template<class T>
    ScriptRef<T> GetComponentInChildren(bool includeInactive)
    {
        return CastResult<T>(GetComponentInChildren(ScriptClassGetTypeObject(ScriptClassOf<T>()), includeInactive));
    }
    ScriptRef<Component> GetComponentInParent(ScriptTypeObject* type);
    template<class T>
    ScriptRef<T> GetComponentInParent()
    {
        return CastResult<T>(GetComponentInParent(ScriptClassGetTypeObject(ScriptClassOf<T>())));
    }

    // An array of Component.
    ScriptRef<ScriptArray> GetComponents(ScriptTypeObject* type);
    void GetComponents(ScriptTypeObject* type, ScriptList* results);
    // An array of T.
    template<class T>
    ScriptRef<ScriptArray> GetComponents();
    template<class T>
    void GetComponents(ScriptList* results) { GetComponentsForListInternal(ScriptClassGetTypeObject(ScriptClassOf<T>()), results); }
    ScriptRef<ScriptArray> GetComponentsInChildren(ScriptTypeObject* type) { return GetComponentsInChildren(type, false); }
    ScriptRef<ScriptArray> GetComponentsInChildren(ScriptTypeObject* type, bool includeInactive);
    template<class T>
    ScriptRef<ScriptArray> GetComponentsInChildren() { return GetComponentsInChildren<T>(false); }
    template<class T>
    ScriptRef<ScriptArray> GetComponentsInChildren(bool includeInactive);
    template<class T>
    void GetComponentsInChildren(ScriptList* results) { GetComponentsInChildren<T>(false, results); }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, ScriptList* results);
    ScriptRef<ScriptArray> GetComponentsInParent(ScriptTypeObject* type) { return GetComponentsInParent(type, false); }
    ScriptRef<ScriptArray> GetComponentsInParent(ScriptTypeObject* type, bool includeInactive);
    template<class T>
    ScriptRef<ScriptArray> GetComponentsInParent() { return GetComponentsInParent<T>(false); }
    template<class T>
    ScriptRef<ScriptArray> GetComponentsInParent(bool includeInactive);
    template<class T>
    void GetComponentsInParent(bool includeInactive, ScriptList* results);

    ScriptRef<ScriptString> get_tag();
    void set_tag(ScriptString* tag);
    bool CompareTag(ScriptString* tag);

    void SendMessageUpwards(ScriptString* methodName, ScriptObject* value, SendMessageOptions options);
    void SendMessageUpwards(ScriptString* methodName, ScriptObject* value) { SendMessageUpwards(methodName, value, RequireReceiver); }
    void SendMessageUpwards(ScriptString* methodName) { SendMessageUpwards(methodName, nullptr, RequireReceiver); }
    void SendMessageUpwards(ScriptString* methodName, SendMessageOptions options) { SendMessageUpwards(methodName, nullptr, options); }
    void SendMessage(ScriptString* methodName, ScriptObject* value, SendMessageOptions options);
    void SendMessage(ScriptString* methodName, ScriptObject* value) { SendMessage(methodName, value, RequireReceiver); }
    void SendMessage(ScriptString* methodName) { SendMessage(methodName, nullptr, RequireReceiver); }
    void SendMessage(ScriptString* methodName, SendMessageOptions options) { SendMessage(methodName, nullptr, options); }
    void BroadcastMessage(ScriptString* methodName, ScriptObject* value, SendMessageOptions options);
    void BroadcastMessage(ScriptString* methodName, ScriptObject* value) { BroadcastMessage(methodName, value, RequireReceiver); }
    void BroadcastMessage(ScriptString* methodName) { BroadcastMessage(methodName, nullptr, RequireReceiver); }
    void BroadcastMessage(ScriptString* methodName, SendMessageOptions options) { BroadcastMessage(methodName, nullptr, options); }

    void GetComponentFastPath(ScriptTypeObject* type, void* oneFurtherThanResultValue);
    void GetComponentsForListInternal(ScriptTypeObject* searchType, ScriptList* resultList);

private:
    // The game object, or NullReferenceException when the component has none.
    ScriptRef<GameObject> RequireGameObject();
};

struct Behaviour : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    bool get_isActiveAndEnabled();
};

void RegisterComponentClasses(ScriptImage* engineImage);
} // namespace OrvexEngine

// GameObject.h completes the generic members, which need the game object.
#include "ScriptApi/Core/GameObject.h"
