// ExecuteEvents: delivery of UI events to the handler components of game objects. For each of the
// seventeen kinds it holds the call that checks the event record's type and runs the handler's
// operation; the generic dispatch finds the handlers of a kind on an object (active objects,
// enabled behaviours, component order), or the first object up the parent chain that has one,
// and runs them, logging a failing handler and going on with the next. Handler lists and the
// parent chain come from process-wide pools and lists reused by every dispatch. Main thread.
#pragma once

#include "ScriptApi/Core/Transform.h"
#include "UI/EventSystem/EventInterfaces.h"
#include "UI/EventSystem/ObjectPool.h"

#include <exception>

namespace OrvexEngine::EventSystems
{
// The call of a kind: runs the handler's operation with the event record.
template<class I>
using EventFunction = void (*)(EventHandler<I> handler, BaseEventData* eventData);

namespace executeevents_detail
{
// The record when it is a T; otherwise System.ArgumentException naming both types; null raises
// System.NullReferenceException.
BaseEventData* ValidateEventData(BaseEventData* data, ScriptClass* wanted);
// Logs a failure that left a handler's call through the debug log's exception output.
void LogHandlerFailure(std::exception_ptr failure, ScriptObject* handler);
// Logs a handler whose class does not implement the interface it was collected for.
void LogHandlerTypeMismatch(ScriptClass* expected, ScriptObject* handler);
// Every component of go, in component order, into the list.
void GetAllComponents(GameObject* go, ScriptList* components);
bool IsBehaviour(ScriptObject* component);
bool IsActiveAndEnabled(ScriptObject* behaviour);
bool IsActiveInHierarchy(GameObject* go);
} // namespace executeevents_detail

struct ExecuteEvents
{
#define ORVEX_UI_EVENT_HANDLER(kind, Interface, Operation, Record, property) static EventFunction<Interface> get_##property();
#include "UI/EventSystem/EventHandlers.def"
#undef ORVEX_UI_EVENT_HANDLER

    // The record when it is a T; a record of another type raises an argument error naming its type
    // and T; null raises a null-reference error.
    template<class T>
    static T* ValidateEventData(BaseEventData* data)
    {
        return static_cast<T*>(executeevents_detail::ValidateEventData(data, ScriptClassOf<T>()));
    }

    // The handler lists of every dispatch (a List`1 of IEventSystemHandler each, emptied on return).
    static ObjectPool<ScriptRef<ScriptList>>& s_HandlerListPool();
    // The transforms of the hierarchy being dispatched to, reused by every hierarchy dispatch.
    static ScriptList* s_InternalTransformList();

    // Clears the list; then the root's transform and its parents up to the top, root first.
    static void GetEventChain(GameObject* root, ScriptList* eventChain);

    // Runs the call on every handler of I on target; true when there was at least one.
    template<class I>
    static bool Execute(GameObject* target, BaseEventData* eventData, EventFunction<I> functor);
    // Execute on root, then its parents, up to the first object that had handlers (returned).
    template<class I>
    static ScriptRef<GameObject> ExecuteHierarchy(GameObject* root, BaseEventData* eventData, EventFunction<I> functor);
    template<class I>
    static bool CanHandleEvent(GameObject* go);
    // The first object from root upwards (root included) with a handler of I.
    template<class I>
    static ScriptRef<GameObject> GetEventHandler(GameObject* root);
    // Appends the handlers of I on go; a null list raises an argument error.
    template<class I>
    static void GetEventList(GameObject* go, ScriptList* results);
    template<class I>
    static bool ShouldSendToComponent(ScriptObject* component);
};

template<class I>
bool ExecuteEvents::ShouldSendToComponent(ScriptObject* component)
{
    if (component == nullptr || !ScriptClassIsSubclassOf(component->m_Class, ScriptClassOf<I>(), true))
        return false;
    if (executeevents_detail::IsBehaviour(component))
        return executeevents_detail::IsActiveAndEnabled(component);
    return true;
}

template<class I>
void ExecuteEvents::GetEventList(GameObject* go, ScriptList* results)
{
    if (results == nullptr)
        ScriptRaise(ScriptArgumentNullException("results"));
    if (go == nullptr || !executeevents_detail::IsActiveInHierarchy(go))
        return;
    PooledList components(ListPool<Component>::s_ListPool());
    executeevents_detail::GetAllComponents(go, components.Get());
    const size_t count = components.Count();
    for (size_t i = 0; i < count; ++i)
    {
        ScriptObject* component = components.At(i);
        if (ShouldSendToComponent<I>(component))
            ListAdd(results, component);
    }
}

template<class I>
bool ExecuteEvents::Execute(GameObject* target, BaseEventData* eventData, EventFunction<I> functor)
{
    PooledList handlers(s_HandlerListPool());
    GetEventList<I>(target, handlers.Get());
    const size_t count = handlers.Count();
    for (size_t i = 0; i < count; ++i)
    {
        ScriptRef<ScriptObject> handler(handlers.At(i));
        const typename I::Ops* ops = InterfaceOpsFor<I>(handler.Get());
        if (ops == nullptr)
        {
            executeevents_detail::LogHandlerTypeMismatch(ScriptClassOf<I>(), handler.Get());
            continue;
        }
        try
        {
            functor(EventHandler<I>{ handler.Get(), ops }, eventData);
        }
        catch (...)
        {
            executeevents_detail::LogHandlerFailure(std::current_exception(), handler.Get());
        }
    }
    return count > 0;
}

template<class I>
ScriptRef<GameObject> ExecuteEvents::ExecuteHierarchy(GameObject* root, BaseEventData* eventData, EventFunction<I> functor)
{
    ScriptList* chain = s_InternalTransformList();
    GetEventChain(root, chain);
    // The count is read again at every step: a handler may dispatch again and refill the list.
    for (size_t i = 0; i < ListCount(chain); ++i)
    {
        ScriptRef<Transform> transform(static_cast<Transform*>(ListAt(chain, i)));
        ScriptRef<GameObject> go = transform->get_gameObject();
        if (Execute<I>(go.Get(), eventData, functor))
            return go;
    }
    return nullptr;
}

template<class I>
bool ExecuteEvents::CanHandleEvent(GameObject* go)
{
    PooledList handlers(s_HandlerListPool());
    GetEventList<I>(go, handlers.Get());
    return handlers.Count() != 0;
}

template<class I>
ScriptRef<GameObject> ExecuteEvents::GetEventHandler(GameObject* root)
{
    if (Object::CompareObjects(root, nullptr))
        return nullptr;
    for (ScriptRef<Transform> t = root->get_transform(); !Object::CompareObjects(t.Get(), nullptr); t = t->get_parent())
    {
        ScriptRef<GameObject> go = t->get_gameObject();
        if (CanHandleEvent<I>(go.Get()))
            return go;
    }
    return nullptr;
}

void RegisterExecuteEventsClass();
} // namespace OrvexEngine::EventSystems
