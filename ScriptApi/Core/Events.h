// Serializable events: callbacks (delegates of zero to four arguments), the callable entries of an
// event (ListenerCall: a call of a callback, or of a callback with a saved argument bound), the
// three-list call list with its running snapshot, the event base that builds its saved listeners
// lazily at the first invocation, and the typed events OrvexEvent<A...>. Saved listeners run
// before added ones; a listener added during an invocation runs from the next one; a call whose
// target engine object was destroyed is skipped. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptCollections.h"

#include <vector>

namespace OrvexEngine
{
struct SavedListener;
struct SavedListenerGroup;

namespace events_detail
{
// The delegate type, call class and event class of the argument classes (zero to four).
ScriptClass* CallbackTypeFor(const std::vector<ScriptClass*>& arguments);
ScriptClass* CallbackCallClassFor(const std::vector<ScriptClass*>& arguments);
ScriptClass* EventClassFor(const std::vector<ScriptClass*>& arguments);
// Reading saved data under the event fields' former names, for an event class's name.
void RegisterEventFieldRenames(const ScriptClass* eventClass);

template<class T>
void* ArgumentPointer(T& value)
{
    if constexpr (std::is_pointer_v<T>)
        return value;
    else if constexpr (IsScriptRef<T>::value)
        return value.Get();
    else
        return &value;
}

// A managed value of an argument: the object itself or a box.
template<class T>
ScriptRef<ScriptObject> Boxed(const T& value)
{
    if constexpr (std::is_pointer_v<T>)
        return ScriptRef<ScriptObject>(value);
    else if constexpr (IsScriptRef<T>::value)
        return ScriptRef<ScriptObject>(value.Get());
    else
        return ScriptValueBox(ScriptClassOf<T>(), &value);
}
} // namespace events_detail

// EventCallback<A...>: a delegate of the arguments, without result.
template<class... A>
struct EventCallback : ScriptDelegate
{
    static ScriptClass* GetScriptClass()
    {
        static ScriptClass* const klass = [] {
            ScriptClass* k = events_detail::CallbackTypeFor({ ScriptClassOf<A>()... });
            ScriptClassSlot<EventCallback>::klass = k;
            return k;
        }();
        return klass;
    }
    // Raises the runtime's delegate-creation error when the method does not fit.
    static ScriptRef<EventCallback> Create(ScriptObject* target, ScriptMethod* method)
    {
        ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(GetScriptClass(), target, method);
        return ScriptRef<EventCallback>(static_cast<EventCallback*>(d.Get()));
    }
    void Invoke(A... args)
    {
        void* pointers[sizeof...(A) + 1] = { events_detail::ArgumentPointer(args)..., nullptr };
        ScriptDelegateInvoke(this, pointers);
    }
};

// One callable entry of an event.
struct ListenerCall : ScriptObject
{
    // Runs the entry with the event's arguments (a bound call passes its saved one instead).
    void Invoke(ScriptArray* args);
    // The entry stands for that target (identity) and method.
    bool Matches(ScriptObject* target, ScriptMethod* method);
    // No target, a target that is not an engine object, or an engine object that still exists.
    static bool CanInvoke(ScriptDelegate* callback);
    // No value, or a value of the type (or derived); otherwise ArgumentException naming both types.
    static void CheckArgument(ScriptClass* type, ScriptObject* value);
    // The argument classes of the entry's class.
    std::vector<ScriptClass*> ArgumentClasses() const;
};

// A call of a callback of the entry class's arity and argument types.
struct CallbackCall : ListenerCall
{
    ScriptRef<ScriptDelegate> m_Callback;

    // Both must be given (ArgumentNullException naming the missing one).
    static ScriptRef<CallbackCall> New(ScriptClass* callClass, ScriptObject* target, ScriptMethod* method);
    static ScriptRef<CallbackCall> New(ScriptClass* callClass, ScriptDelegate* callback);
    // Combine into / remove from the callback: read, compute, compare-and-swap, again on a race.
    void AddCallback(ScriptDelegate* callback);
    void RemoveCallback(ScriptDelegate* callback);
    void InvokeWith(ScriptArray* args);
};

// A call of a one-argument callback with the argument saved with the listener.
struct BoundArgumentCall : CallbackCall
{
    ScriptRef<ScriptArray> m_BoundArgs;

    static ScriptRef<BoundArgumentCall> New(ScriptClass* argumentClass, ScriptObject* target, ScriptMethod* method, ScriptObject* argument);
};

struct ListenerCallList : ScriptObject
{
    ScriptRef<ScriptList> m_SavedCalls;
    ScriptRef<ScriptList> m_AddedCalls;
    ScriptRef<ScriptList> m_RunningCalls;
    bool m_NeedsRebuild;

    static ScriptRef<ListenerCallList> New();
    void Construct();
    void AddSavedCall(ListenerCall* call);
    void AddListener(ListenerCall* call);
    void RemoveListener(ScriptObject* target, ScriptMethod* method);
    void Clear();
    void ClearSaved();
    void Invoke(ScriptArray* args);
};

struct OrvexEventBase : ScriptObject
{
    ScriptRef<ListenerCallList> m_Calls;
    ScriptRef<SavedListenerGroup> m_SavedListeners;
    ScriptRef<ScriptString> m_EventTypeName;
    bool m_SavedCallsDirty;

    void Construct();
    void AddCall(ListenerCall* call) { GetCalls()->AddListener(call); }
    void RemoveListener(ScriptObject* target, ScriptMethod* method) { GetCalls()->RemoveListener(target, method); }
    void ClearListeners() { GetCalls()->Clear(); }
    void Invoke(ScriptArray* args);
    void MarkSavedCallsDirty();
    void RebuildSavedCalls();
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    ScriptMethod* FindListenerMethod(SavedListener* listener);
    ScriptMethod* FindListenerMethod(ScriptString* name, Object* target, int32_t mode, ScriptClass* argumentType);
    // Instance methods of the object's class or its bases (most derived first), public or not,
    // as the runtime's binder picks them; a parameter must be primitive exactly when its argument
    // type is. Null object: NullReferenceException.
    static ScriptMethod* FindInstanceMethod(ScriptObject* object, ScriptString* name, const std::vector<ScriptClass*>& argumentTypes);
    ScriptMethod* FindEventMethod(ScriptString* name, ScriptObject* target);
    ScriptRef<ListenerCall> MakeCall(ScriptObject* target, ScriptMethod* method);
    ScriptRef<ScriptString> ToString();
    // The event's argument classes, from its class.
    std::vector<ScriptClass*> ArgumentClasses() const;
    // The class is an OrvexEvent of some arity (or derives from one).
    static bool IsTypedEvent(const ScriptClass* klass);
    ListenerCallList* GetCalls();
};

// OrvexEvent<A...>: an event of zero to four arguments.
template<class... A>
struct OrvexEvent : OrvexEventBase
{
    ScriptRef<ScriptArray> m_InvokeArgs;

    static ScriptClass* GetScriptClass()
    {
        static ScriptClass* const klass = [] {
            ScriptClass* k = events_detail::EventClassFor({ ScriptClassOf<A>()... });
            ScriptClassSlot<OrvexEvent>::klass = k;
            return k;
        }();
        return klass;
    }
    static ScriptRef<OrvexEvent> New()
    {
        ScriptRef<ScriptObject> object = ScriptObjectNew(GetScriptClass());
        ScriptRef<OrvexEvent> event(static_cast<OrvexEvent*>(object.Get()));
        event->Construct();
        return event;
    }
    void AddListener(EventCallback<A...>* callback)
    {
        AddCall(CallbackCall::New(events_detail::CallbackCallClassFor({ ScriptClassOf<A>()... }), callback).Get());
    }
    void RemoveListener(EventCallback<A...>* callback)
    {
        if (callback == nullptr)
            ScriptRaiseNullReference();
        OrvexEventBase::RemoveListener(callback->m_Target.Get(), callback->m_Method);
    }
    void Invoke(A... args)
    {
        if (!m_InvokeArgs)
            m_InvokeArgs = ScriptArrayNew(ScriptGetCorlibClasses().object, sizeof...(A));
        size_t index = 0;
        (SetArgument(index++, events_detail::Boxed(args)), ...);
        (void)index;
        OrvexEventBase::Invoke(m_InvokeArgs.Get());
    }

private:
    void SetArgument(size_t index, ScriptRef<ScriptObject> value)
    {
        ScriptObject*& slot = m_InvokeArgs->At<ScriptObject*>(index);
        ScriptObject* previous = slot;
        slot = value.Detach();
        if (previous != nullptr)
            previous->Release();
    }
};

// Registers a game's event class (derived from an OrvexEvent) and the former names of its
// stored fields.
template<class T>
ScriptClass* RegisterEventClassOf(ScriptImage* image, const char* nameSpace, const char* name, ScriptClass* parent,
                                  ScriptClass* declaringClass = nullptr)
{
    ScriptClass* klass = RegisterScriptClassOf<T>(image, nameSpace, name, parent, declaringClass);
    klass->typeFlags |= kScriptTypeAttrSerializable;
    events_detail::RegisterEventFieldRenames(klass);
    return klass;
}

// The interface whose two methods the serializer calls around a transfer.
ScriptClass* SerializationCallbackReceiverClass(ScriptImage* engineImage);
void RegisterEventClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
