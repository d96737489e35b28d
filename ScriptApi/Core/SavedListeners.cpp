/*
 * Turns the listeners saved with an event into calls it can run, and describes their classes to
 * the script runtime. A group walks its entries in order, passes over those without a live target
 * or a handler name, and asks each of the others for a call. The listener lets the event find the
 * method, then picks the kind of call by its argument mode, taking a saved value from its
 * ListenerArguments where the mode needs one. Registration ties field names to byte offsets and
 * maps former names to present ones, so a changed field must be changed there too.
 */
#include "ScriptApi/Core/SavedListeners.h"

#include "Runtime/Serialize/SafeReadTransfer.h"
#include "ScriptApi/Core/Attributes.h"

#include <string>

namespace OrvexEngine
{
namespace savedlisteners_detail
{
// The markers that begin the version, culture and public-key parts of a qualified type name.
const char* const kTypeNameMarkers[] = { ", Version=", ", Culture=", ", PublicKeyToken=" };
const char* const kEngineModule = "OrvexEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";


// A null string reads as empty, so callers need only one test for a missing name.
std::string Text(const ScriptString* text) { return text ? ScriptStringToUtf8(text) : std::string(); }
} // namespace savedlisteners_detail

using namespace savedlisteners_detail;

// ---- ListenerArguments ------------------------------------------------------------------------------

void ListenerArguments::TrimTypeName()
{
    const std::string name = Text(m_ObjectArgTypeName.Get());
    if (name.empty())
        return;
    size_t cut = std::string::npos;
    for (const char* marker : kTypeNameMarkers)
    {
        const size_t at = name.find(marker);
        if (at != std::string::npos && (cut == std::string::npos || at < cut))
            cut = at;
    }
    // A name without a marker keeps its string object, and nothing is allocated.
    if (cut != std::string::npos)
        m_ObjectArgTypeName = ScriptStringNew(name.substr(0, cut).c_str());
}

// Gives the class the saved object argument must fit. An empty name, or one that no look-up
// resolves, falls back to Object, which accepts every engine object.
ScriptClass* ListenerArguments::ResolveObjectArgumentType() const
{
    ScriptClass* type = ScriptClassOf<Object>();
    const std::string name = Text(m_ObjectArgTypeName.Get());
    if (name.empty())
        return type;
    ScriptClass* found = nullptr;
    if (name.find(',') == std::string::npos)
        found = ScriptClassFromQualifiedName((name + ", " + kEngineModule).c_str());
    // The name as stored is the only attempt for one that has an assembly, and the second attempt
    // for a bare one the engine does not know.
    if (found == nullptr)
        found = ScriptClassFromQualifiedName(name.c_str());
    return found != nullptr ? found : type;
}

// ---- SavedListener ----------------------------------------------------------------------------------

ScriptRef<SavedListener> SavedListener::New()
{
    ScriptRef<SavedListener> listener = NewScriptObject<SavedListener>();
    listener->Construct();
    return listener;
}

void SavedListener::Construct()
{
    // A new listener passes on the event's own arguments until another mode is chosen. The
    // arguments object is made here because the modes with a saved value read it from there.
    m_ArgMode = ListenerMode::EventArgs;
    m_Args = NewScriptObject<ListenerArguments>();
    m_State = ListenerState::RuntimeOnly;
}

// The implicit test fails for a null target and a destroyed one alike. The state and the existence
// of the method are not looked at here; ToCall decides on those.
bool SavedListener::IsUsable()
{
    return Object::op_Implicit(m_TargetObject.Get()) && m_HandlerName && m_HandlerName->m_Length > 0;
}

// Null means there is nothing to run: no event, listener switched off, method not found, or a mode
// outside the known ones. AddCallsTo leaves such a listener out without raising.
ScriptRef<ListenerCall> SavedListener::ToCall(OrvexEventBase* event)
{
    if (event == nullptr || m_State == ListenerState::Off)
        return nullptr;
    ScriptMethod* method = event->FindListenerMethod(this);
    if (method == nullptr)
        return nullptr;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    Object* target = m_TargetObject.Get();
    ListenerArguments* args = m_Args.Get();
    // Builds a call that carries one saved argument, with type as the class of the method's
    // parameter. The new ScriptRef takes a reference of its own, so the call survives the
    // temporary that New returned.
    auto bound = [&](ScriptClass* type, ScriptObject* argument) {
        return ScriptRef<ListenerCall>(BoundArgumentCall::New(type, target, method, argument).Get());
    };
    switch (m_ArgMode)
    {
    case ListenerMode::EventArgs:
        // The event makes the call itself here; the saved arguments play no part.
        return event->MakeCall(target, method);
    case ListenerMode::NoArgs:
        return ScriptRef<ListenerCall>(CallbackCall::New(events_detail::CallbackCallClassFor({}), target, method).Get());
    case ListenerMode::ObjectArg:
        return MakeObjectArgumentCall(target, method, args);
    case ListenerMode::IntArg:
        // The call takes its argument as an object, so numbers and booleans are boxed with the
        // class that matches their field. A string is an object already and goes in as it is.
        return bound(c.int32, ScriptValueBox(c.int32, &args->m_IntArg).Get());
    case ListenerMode::FloatArg:
        return bound(c.single, ScriptValueBox(c.single, &args->m_FloatArg).Get());
    case ListenerMode::StringArg:
        return bound(c.string, args->m_StringArg.Get());
    case ListenerMode::BoolArg:
        return bound(c.boolean, ScriptValueBox(c.boolean, &args->m_BoolArg).Get());
    default:
        return nullptr;
    }
}

ScriptRef<ListenerCall> SavedListener::MakeObjectArgumentCall(Object* target, ScriptMethod* method, ListenerArguments* arguments)
{
    // Missing arguments raise here instead of yielding null, so the failure reaches the caller of
    // AddCallsTo.
    if (arguments == nullptr)
        ScriptRaiseNullReference();
    ScriptClass* type = arguments->ResolveObjectArgumentType();
    // The implicit test must come before the class test, since it keeps a null argument's class
    // from being read. If the type is Transform, a saved GameObject is replaced by null and the
    // call is still made.
    Object* argument = arguments->m_ObjectArg.Get();
    // A saved object of a type the method cannot take is passed as none; a destroyed one as it is.
    if (Object::op_Implicit(argument) && !ScriptClassIsSubclassOf(argument->m_Class, type, true))
        argument = nullptr;
    return ScriptRef<ListenerCall>(BoundArgumentCall::New(type, target, method, argument).Get());
}

// ---- SavedListenerGroup -----------------------------------------------------------------------------

ScriptRef<SavedListenerGroup> SavedListenerGroup::New()
{
    ScriptRef<SavedListenerGroup> group = NewScriptObject<SavedListenerGroup>();
    group->Construct();
    return group;
}

void SavedListenerGroup::Construct() { m_Entries = NewScriptList(ScriptClassOf<SavedListener>()); }

void SavedListenerGroup::AddCallsTo(ListenerCallList* calls, OrvexEventBase* event)
{
    if (!m_Entries)
        return;
    // The count is read again on each round, and the ScriptRef holds the entry while its call is
    // built, so the loop tolerates a list that changes meanwhile.
    for (size_t i = 0; i < ListCount(m_Entries.Get()); ++i)
    {
        ScriptRef<SavedListener> listener(static_cast<SavedListener*>(ListAt(m_Entries.Get(), i)));
        // An empty slot in the list is an error and raises; only an entry that exists but is not
        // usable is passed over.
        if (!listener)
            ScriptRaiseNullReference();
        if (!listener->IsUsable())
            continue;
        if (ScriptRef<ListenerCall> call = listener->ToCall(event))
            calls->AddSavedCall(call.Get());
    }
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterSavedListenerClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const char* ns = "OrvexEngine.Events";
    ScriptClass* serializeField = SerializeFieldAttributeClass(image);
    ScriptClass* receiver = SerializationCallbackReceiverClass(image);
    // Declares a private field and marks it with the serialize attribute. The attribute is added
    // only while the field has none, so registering again does not repeat it.
    auto stored = [serializeField](ScriptClass* klass, const char* name, ScriptType type, int32_t offset) {
        ScriptField* field = EnsureScriptField(klass, name, type, kScriptFieldPrivate, offset);
        if (field->attributes.empty())
            field->attributes.push_back(serializeField);
    };
    const ScriptType objectType = ScriptTypeOf(ScriptClassOf<Object>());
    const ScriptType stringType = ScriptTypeOf(c.string);

    // The enums come first, then the arguments, the listener and the group, because each later
    // class uses the types of earlier ones in its fields.
    ScriptClass* mode = RegisterScriptValueTypeOf<ListenerMode>(image, ns, "ListenerMode");
    mode->isEnum = true;
    EnsureScriptField(mode, "value__", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    ScriptClass* state = RegisterScriptValueTypeOf<ListenerState>(image, ns, "ListenerState");
    state->isEnum = true;
    EnsureScriptField(state, "value__", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);

    ScriptClass* arguments = RegisterScriptClassOf<ListenerArguments>(image, ns, "ListenerArguments", nullptr);
    arguments->typeFlags |= kScriptTypeAttrSerializable;
    if (receiver != nullptr && arguments->interfaces.empty())
        arguments->interfaces.push_back(receiver);
    // The offsets must match the C++ layout: two 8-byte references at 16 and 24, the int at 32,
    // the float at 36, a reference at 40 and the bool at 48.
    stored(arguments, "m_ObjectArg", objectType, 16);
    stored(arguments, "m_ObjectArgTypeName", stringType, 24);
    stored(arguments, "m_IntArg", ScriptTypeOf(c.int32), 32);
    stored(arguments, "m_FloatArg", ScriptTypeOf(c.single), 36);
    stored(arguments, "m_StringArg", stringType, 40);
    stored(arguments, "m_BoolArg", ScriptTypeOf(c.boolean), 48);
    EnsureScriptMethod<&ListenerArguments::OnBeforeSerialize>(arguments, "OnBeforeSerialize", 0)->flags |= kScriptMethodVirtual;
    EnsureScriptMethod<&ListenerArguments::OnAfterDeserialize>(arguments, "OnAfterDeserialize", 0)->flags |= kScriptMethodVirtual;

    ScriptClass* listener = RegisterScriptClassOf<SavedListener>(image, ns, "SavedListener", nullptr);
    listener->typeFlags |= kScriptTypeAttrSerializable;
    stored(listener, "m_TargetObject", objectType, 16);
    stored(listener, "m_HandlerName", stringType, 24);
    // The mode takes 4 bytes at 32; the reference after it needs 8-byte alignment and so lies at
    // 40, not 36.
    stored(listener, "m_ArgMode", ScriptTypeOf(mode), 32);
    stored(listener, "m_Args", ScriptTypeOf(arguments), 40);
    stored(listener, "m_State", ScriptTypeOf(state), 48);
    EnsureScriptMethod<&SavedListener::Construct>(listener, ".ctor", 0);

    ScriptClass* group = RegisterScriptClassOf<SavedListenerGroup>(image, ns, "SavedListenerGroup", nullptr);
    group->typeFlags |= kScriptTypeAttrSerializable;
    // The field's type is the generic list closed over SavedListener, the same element class that
    // Construct passes when it makes the list.
    stored(group, "m_Entries", ScriptTypeOf(ScriptClassInflate(c.list, { listener })), 16);
    EnsureScriptMethod<&SavedListenerGroup::Construct>(group, ".ctor", 0);

    // Data stored under the fields' former names still loads into them.
    struct Rename
    {
        const char* className;
        const char* oldName;
        const char* newName;
    };
    // One field may have several former names: "enabled" and "m_Enabled" both lead to m_State. The
    // new names must equal those given to the fields above.
    static const Rename kRenames[] = {
        { "ListenerArguments", "objectArgument", "m_ObjectArg" },
        { "ListenerArguments", "objectArgumentAssemblyTypeName", "m_ObjectArgTypeName" },
        { "ListenerArguments", "intArgument", "m_IntArg" },
        { "ListenerArguments", "floatArgument", "m_FloatArg" },
        { "ListenerArguments", "stringArgument", "m_StringArg" },
        { "SavedListener", "instance", "m_TargetObject" },
        { "SavedListener", "methodName", "m_HandlerName" },
        { "SavedListener", "mode", "m_ArgMode" },
        { "SavedListener", "arguments", "m_Args" },
        { "SavedListener", "enabled", "m_State" },
        { "SavedListener", "m_Enabled", "m_State" },
        { "SavedListenerGroup", "m_Listeners", "m_Entries" },
    };
    for (const Rename& r : kRenames)
        RegisterFieldRename(r.className, r.oldName, r.newName);
}
} // namespace OrvexEngine
