// GameObject as script code sees it: creation with a name and components, component look-ups and
// the component search (type, typed array, recursion, inactive objects, upwards, result list),
// activity, layer, tag, messages and Find. Every member forwards to internal calls. Main thread.
#pragma once

#include "ScriptApi/Core/Component.h"

namespace OrvexEngine
{
// Declares no data members, so a handle made as a plain script object can be viewed as a
// GameObject by a cast. Overloads that take a type object return Component or arrays of it; the
// templates build the type object from T and return T or arrays of T.
struct GameObject : Object
{
    // The constructors: a native game object named so (null: the native default name) with a
    // Transform, bound to the new handle; then each type added in order (a null array raises
    // NullReferenceException after the object exists).
    static ScriptRef<GameObject> New();
    static ScriptRef<GameObject> New(ScriptString* name);
    static ScriptRef<GameObject> New(ScriptString* name, ScriptArray* components);

    ScriptRef<Component> GetComponent(ScriptTypeObject* type);
    // Uses the fast path, which writes into the helper instead of returning an object, so no cast
    // check follows. The native is given the address of marker and the answer is read from result,
    // which makes the layout of CastHelper part of the contract.
    template<class T>
    ScriptRef<T> GetComponent()
    {
        CastHelper<T> helper{};
        GetComponentFastPath(ScriptClassGetTypeObject(ScriptClassOf<T>()), &helper.marker);
        // Adopt takes over the reference the native wrote; the helper starts zeroed, so a result
        // left unwritten becomes a null reference.
        return ScriptRef<T>::Adopt(helper.result);
    }
    ScriptRef<Component> GetComponentInChildren(ScriptTypeObject* type) { return GetComponentInChildren(type, false); }
    ScriptRef<Component> GetComponentInChildren(ScriptTypeObject* type, bool includeInactive);
    template<class T>
    ScriptRef<T> GetComponentInChildren() { return GetComponentInChildren<T>(false); }
    // Goes through the type overload and narrows its Component with CastResult, unlike
    // GetComponent<T>, which has a fast path.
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

    // Arrays of Component.
    ScriptRef<ScriptArray> GetComponents(ScriptTypeObject* type);
    // The short forms of the child and parent searches leave inactive objects out.
    ScriptRef<ScriptArray> GetComponentsInChildren(ScriptTypeObject* type) { return GetComponentsInChildren(type, false); }
    ScriptRef<ScriptArray> GetComponentsInChildren(ScriptTypeObject* type, bool includeInactive);
    ScriptRef<ScriptArray> GetComponentsInParent(ScriptTypeObject* type) { return GetComponentsInParent(type, false); }
    ScriptRef<ScriptArray> GetComponentsInParent(ScriptTypeObject* type, bool includeInactive);
    // Arrays of T, or the list filled.
    template<class T>
    ScriptRef<ScriptArray> GetComponents() { return TypedArray<T>(Search<T>(true, false, true, false, nullptr)); }
    // The list is the only output, as the object returned by the search is discarded. This form
    // passes false for the typed array, while the child and parent list forms pass true.
    template<class T>
    void GetComponents(ScriptList* results) { Search<T>(false, false, true, false, results); }
    template<class T>
    ScriptRef<ScriptArray> GetComponentsInChildren() { return GetComponentsInChildren<T>(false); }
    template<class T>
    ScriptRef<ScriptArray> GetComponentsInChildren(bool includeInactive)
    {
        return TypedArray<T>(Search<T>(true, true, includeInactive, false, nullptr));
    }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, ScriptList* results) { Search<T>(true, true, includeInactive, false, results); }
    template<class T>
    ScriptRef<ScriptArray> GetComponentsInParent() { return GetComponentsInParent<T>(false); }
    // For includeInactive false the search gets (true, true, false, true, null): typed array,
    // recursive, active only, upwards, no list.
    template<class T>
    ScriptRef<ScriptArray> GetComponentsInParent(bool includeInactive)
    {
        return TypedArray<T>(Search<T>(true, true, includeInactive, true, nullptr));
    }
    template<class T>
    void GetComponentsInParent(bool includeInactive, ScriptList* results) { Search<T>(true, true, includeInactive, true, results); }

    // Every array and list search ends here. The reverse argument is what Search calls upwards,
    // and it matters together with recursive; resultList is null when the caller wants an array.
    ScriptRef<ScriptObject> GetComponentsInternal(ScriptTypeObject* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                                  bool includeInactive, bool reverse, ScriptList* resultList);
    void GetComponentFastPath(ScriptTypeObject* type, void* oneFurtherThanResultValue);

    ScriptRef<Component> AddComponent(ScriptTypeObject* componentType);
    // The new component when it is a T, else null (no cast error).
    template<class T>
    ScriptRef<T> AddComponent()
    {
        ScriptRef<Component> added = AddComponent(ScriptClassGetTypeObject(ScriptClassOf<T>()));
        // The component has been added by this point, so a null return does not prove that the
        // game object is unchanged.
        if (!added || !ScriptClassIsSubclassOf(added->m_Class, ScriptClassOf<T>(), true))
            return nullptr;
        // Adds a reference for the caller, since added gives up its own on return.
        return ScriptRef<T>(static_cast<T*>(added.Get()));
    }

    ScriptRef<Transform> get_transform();
    int32_t get_layer();
    void set_layer(int32_t value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    void SetActive(bool value);
    ScriptRef<ScriptString> get_tag();
    void set_tag(ScriptString* value);
    // Lets code written for a component's gameObject work on a game object too; the result is this
    // same handle with one more reference.
    ScriptRef<GameObject> get_gameObject() { return ScriptRef<GameObject>(this); }

    void SendMessage(ScriptString* methodName, ScriptObject* value, SendMessageOptions options);
    // The shorter forms send with RequireReceiver, so a caller that accepts having no receiver
    // must pass the options itself. BroadcastMessage has only the full form.
    void SendMessage(ScriptString* methodName, ScriptObject* value) { SendMessage(methodName, value, RequireReceiver); }
    void SendMessage(ScriptString* methodName) { SendMessage(methodName, nullptr, RequireReceiver); }
    void BroadcastMessage(ScriptString* methodName, ScriptObject* value, SendMessageOptions options);

    static ScriptRef<GameObject> Find(ScriptString* name);

private:
    // Turns T into its type object and otherwise only reorders nothing: the flags go on in the
    // same positions. It does not check the result, so array callers wrap it in TypedArray.
    template<class T>
    ScriptRef<ScriptObject> Search(bool typedArray, bool recursive, bool includeInactive, bool upwards, ScriptList* list)
    {
        return GetComponentsInternal(ScriptClassGetTypeObject(ScriptClassOf<T>()), typedArray, recursive, includeInactive, upwards, list);
    }
    // The search's array as an array of T (the cast rule on the array).
    template<class T>
    static ScriptRef<ScriptArray> TypedArray(ScriptRef<ScriptObject> found)
    {
        if (!found)
            return nullptr;
        // An exact match on the array class. With T as Transform, an array of Component raises
        // even if each element is a Transform, so callers must have searched with typedArray true.
        if (found->m_Class != ScriptArrayClassOf(ScriptClassOf<T>()))
            RaiseInvalidCast(found->m_Class, ScriptArrayClassOf(ScriptClassOf<T>()));
        return ScriptRef<ScriptArray>(static_cast<ScriptArray*>(found.Get()));
    }
    static ScriptRef<ScriptArray> ComponentArray(ScriptRef<ScriptObject> found);
    void Internal_AddComponents(ScriptArray* components);
};
} // namespace OrvexEngine

// The generic members of Component, which forward to the game object.
namespace OrvexEngine
{
// Defined here and not beside Component because the templates below need the complete GameObject;
// code that uses them has to include this header. This one calls the component's own fast path and
// does not go through RequireGameObject.
template<class T>
ScriptRef<T> Component::GetComponent()
{
    CastHelper<T> helper{};
    GetComponentFastPath(ScriptClassGetTypeObject(ScriptClassOf<T>()), &helper.marker);
    return ScriptRef<T>::Adopt(helper.result);
}

// The search runs on the owning game object, so the array can contain this component itself and
// its siblings.
template<class T>
ScriptRef<ScriptArray> Component::GetComponents()
{
    return RequireGameObject()->template GetComponents<T>();
}

template<class T>
ScriptRef<ScriptArray> Component::GetComponentsInChildren(bool includeInactive)
{
    return RequireGameObject()->template GetComponentsInChildren<T>(includeInactive);
}

// Fills the caller's list and returns nothing; the flag and list go on unchanged to the game
// object's search.
template<class T>
void Component::GetComponentsInChildren(bool includeInactive, ScriptList* results)
{
    RequireGameObject()->template GetComponentsInChildren<T>(includeInactive, results);
}

template<class T>
ScriptRef<ScriptArray> Component::GetComponentsInParent(bool includeInactive)
{
    return RequireGameObject()->template GetComponentsInParent<T>(includeInactive);
}

// Same path as the child form, but the game object's search is sent upwards.
template<class T>
void Component::GetComponentsInParent(bool includeInactive, ScriptList* results)
{
    RequireGameObject()->template GetComponentsInParent<T>(includeInactive, results);
}
} // namespace OrvexEngine
