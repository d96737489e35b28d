// Saved listeners: the records a scene or prefab stores for an event's listeners (target object,
// method name, argument mode, saved arguments, state), read also under their former field names,
// and how each becomes a call of the event's call list at its first invocation. Main thread.
#pragma once

#include "ScriptApi/Core/Events.h"

namespace OrvexEngine
{
enum class ListenerMode : int32_t
{
    EventArgs = 0,
    NoArgs = 1,
    ObjectArg = 2,
    IntArg = 3,
    FloatArg = 4,
    StringArg = 5,
    BoolArg = 6,
};

enum class ListenerState : int32_t
{
    Off = 0,
    EditorAndRuntime = 1,
    RuntimeOnly = 2,
};

struct ListenerArguments : ScriptObject
{
    ScriptRef<Object> m_ObjectArg;
    ScriptRef<ScriptString> m_ObjectArgTypeName; // module-qualified type the object argument must have
    int32_t m_IntArg;
    float m_FloatArg;
    ScriptRef<ScriptString> m_StringArg;
    bool m_BoolArg;

    Object* get_objectArgument() const { return m_ObjectArg.Get(); }
    ScriptString* get_objectArgumentTypeName() const { return m_ObjectArgTypeName.Get(); }
    int32_t get_intArgument() const { return m_IntArg; }
    float get_floatArgument() const { return m_FloatArg; }
    ScriptString* get_stringArgument() const { return m_StringArg.Get(); }
    bool get_boolArgument() const { return m_BoolArg; }
    void OnBeforeSerialize() { TrimTypeName(); }
    void OnAfterDeserialize() { TrimTypeName(); }
    // Keeps the type and module parts of a fully qualified name.
    void TrimTypeName();
    // The type the object argument must have: the stored name looked up (with the engine's
    // module appended when it names none), else the engine object base type.
    ScriptClass* ResolveObjectArgumentType() const;
};

struct SavedListener : ScriptObject
{
    ScriptRef<Object> m_TargetObject;
    ScriptRef<ScriptString> m_HandlerName;
    ListenerMode m_ArgMode;
    ScriptRef<ListenerArguments> m_Args;
    ListenerState m_State;

    static ScriptRef<SavedListener> New();
    void Construct();
    Object* get_target() const { return m_TargetObject.Get(); }
    ScriptString* get_methodName() const { return m_HandlerName.Get(); }
    ListenerMode get_mode() const { return m_ArgMode; }
    ListenerArguments* get_arguments() const { return m_Args.Get(); }
    // The target still exists and a method name is given.
    bool IsUsable();
    ScriptRef<ListenerCall> ToCall(OrvexEventBase* event);
    static ScriptRef<ListenerCall> MakeObjectArgumentCall(Object* target, ScriptMethod* method, ListenerArguments* arguments);
};

struct SavedListenerGroup : ScriptObject
{
    ScriptRef<ScriptList> m_Entries; // List of SavedListener

    static ScriptRef<SavedListenerGroup> New();
    void Construct();
    void AddCallsTo(ListenerCallList* calls, OrvexEventBase* event);
};

void RegisterSavedListenerClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
