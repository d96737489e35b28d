/*
 * Runs script events: an event holds saved listeners and listeners added by code, and invoking it
 * calls both with the event's arguments. OrvexEventBase::Invoke first turns the saved listeners
 * into calls if they are marked dirty, then hands the argument array to its ListenerCallList,
 * which runs a snapshot of saved and added calls. A CallbackCall checks and unpacks the array for
 * its delegate, while a BoundArgumentCall uses its own stored argument. The class tables filled by
 * RegisterEventClasses are shared by all of this, so registration must come before the first event
 * is made.
 */
#include "ScriptApi/Core/Events.h"

#include "Runtime/Serialize/SafeReadTransfer.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Core/ScriptText.h"

#include <atomic>
#include <string>

namespace OrvexEngine
{
namespace events_detail
{
constexpr const char* kNamespace = "OrvexEngine.Events";
constexpr int kMaxArguments = 4;

// The three tables are indexed by argument count, 0 to 4, hence one entry more than kMaxArguments.
ScriptClass* s_Callback[kMaxArguments + 1];      // EventCallback, EventCallback`1 ... `4
ScriptClass* s_CallbackCall[kMaxArguments + 1];  // CallbackCall, CallbackCall`1 ... `4
ScriptClass* s_Event[kMaxArguments + 1];         // OrvexEvent, OrvexEvent`1 ... `4
ScriptClass* s_BoundArgumentCall = nullptr;      // BoundArgumentCall`1
ScriptClass* s_ListenerCall = nullptr;
ScriptClass* s_CallList = nullptr;
ScriptClass* s_EventBase = nullptr;

// The number of arguments picks the definition: int32 and string select entry 2, the `2 form,
// which is then inflated with both. Entry 0 is not generic and is returned as it is. More than
// four arguments give null.
ScriptClass* Instantiate(ScriptClass* const (&definitions)[kMaxArguments + 1], const std::vector<ScriptClass*>& arguments,
                         bool isDelegate)
{
    if (arguments.size() > size_t(kMaxArguments))
        return nullptr;
    ScriptClass* definition = definitions[arguments.size()];
    if (arguments.empty())
        return definition;
    return isDelegate ? ScriptInflateDelegateType(definition, arguments) : ScriptClassInflate(definition, arguments);
}

ScriptClass* CallbackTypeFor(const std::vector<ScriptClass*>& arguments) { return Instantiate(s_Callback, arguments, true); }
ScriptClass* CallbackCallClassFor(const std::vector<ScriptClass*>& arguments) { return Instantiate(s_CallbackCall, arguments, false); }

// The rename is keyed by class name, and an inflated class is looked up under its own, so each
// instantiation is registered here besides the definitions.
ScriptClass* EventClassFor(const std::vector<ScriptClass*>& arguments)
{
    ScriptClass* k = Instantiate(s_Event, arguments, false);
    if (k != nullptr)
        RegisterEventFieldRenames(k);
    return k;
}

// Lets data stored under m_PersistentListeners be read into the field m_SavedListeners.
void RegisterEventFieldRenames(const ScriptClass* eventClass)
{
    if (eventClass == nullptr)
        return;
    RegisterFieldRename(eventClass->name.c_str(), "m_PersistentListeners", "m_SavedListeners");
}

// The generic arguments of the first instantiated class up the chain whose definition is one of
// the family's.
std::vector<ScriptClass*> FamilyArguments(const ScriptClass* klass, ScriptClass* const (&definitions)[kMaxArguments + 1],
                                          ScriptClass* extra = nullptr)
{
    // A user class derived from OrvexEvent`1 of int32 has no definition of its own, so the walk
    // goes on to its parent, matches entry 1 and returns int32. Entry 0 is compared directly
    // because it has no generic definition. An empty result means either no arguments or a class
    // outside the family.
    for (const ScriptClass* k = klass; k != nullptr; k = k->parent)
    {
        if (k == definitions[0])
            return {};
        const ScriptClass* definition = k->genericDefinition;
        if (definition == nullptr)
            continue;
        // For calls this is BoundArgumentCall`1, whose argument is taken from the bound class
        // itself before the walk reaches its parent.
        if (definition == extra)
            return k->genericArguments;
        for (int i = 1; i <= kMaxArguments; ++i)
            if (definition == definitions[i])
                return k->genericArguments;
    }
    return {};
}

// Accepts the definition itself, an instantiation of it and classes derived from either.
bool IsBoundCall(const ScriptClass* klass)
{
    for (const ScriptClass* k = klass; k != nullptr; k = k->parent)
        if (k == s_BoundArgumentCall || k->genericDefinition == s_BoundArgumentCall)
            return true;
    return false;
}


} // namespace events_detail

using namespace events_detail;

// ---- ListenerCall -----------------------------------------------------------------------------------

std::vector<ScriptClass*> ListenerCall::ArgumentClasses() const
{
    return FamilyArguments(m_Class, s_CallbackCall, s_BoundArgumentCall);
}

// A callback without a target, or with one that is not an engine Object, may run. For an engine
// Object its own conversion to bool decides, so a listener is skipped once that gives false.
bool ListenerCall::CanInvoke(ScriptDelegate* callback)
{
    if (callback == nullptr)
        ScriptRaiseNullReference();
    ScriptObject* target = callback->m_Target.Get();
    if (target == nullptr || !ScriptClassIsSubclassOf(target->m_Class, ScriptClassOf<Object>(), false))
        return true;
    return Object::op_Implicit(static_cast<Object*>(target));
}

// Null passes here whatever the type; InvokeWith raises later if the argument is a value type.
// Otherwise the value's class must be the type, derive from it or, as the last flag asks,
// implement it.
void ListenerCall::CheckArgument(ScriptClass* type, ScriptObject* value)
{
    if (value == nullptr || value->m_Class == type || ScriptClassIsSubclassOf(value->m_Class, type, true))
        return;
    ScriptRef<ScriptString> valueType = ScriptStringNew(ScriptClassGetFullName(value->m_Class).c_str());
    ScriptRef<ScriptString> expected = ScriptStringNew(ScriptClassGetFullName(type).c_str());
    ScriptRef<ScriptString> message =
        ScriptText::Format("Passed argument 'args[0]' is of the wrong type. Type:{0} Expected:{1}", { valueType.Get(), expected.Get() });
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentException, ScriptStringToUtf8(message.Get()).c_str(), nullptr));
}

// The cast relies on the concrete call classes registered here deriving from CallbackCall. A bound
// call ignores the caller's array: a listener bound to 7 on a float event receives 7, not the
// float.
void ListenerCall::Invoke(ScriptArray* args)
{
    auto* call = static_cast<CallbackCall*>(this);
    if (IsBoundCall(m_Class))
        call->InvokeWith(static_cast<BoundArgumentCall*>(this)->m_BoundArgs.Get());
    else
        call->InvokeWith(args);
}

// Targets are compared by identity. A call whose callback is null matches nothing.
bool ListenerCall::Matches(ScriptObject* target, ScriptMethod* method)
{
    const ScriptDelegate* callback = static_cast<CallbackCall*>(this)->m_Callback.Get();
    return callback != nullptr && callback->m_Target.Get() == target && callback->m_Method == method;
}

// ---- CallbackCall -----------------------------------------------------------------------------------

ScriptRef<CallbackCall> CallbackCall::New(ScriptClass* callClass, ScriptObject* target, ScriptMethod* method)
{
    if (target == nullptr)
        ScriptRaise(ScriptArgumentNullException("target"));
    if (method == nullptr)
        ScriptRaise(ScriptArgumentNullException("function"));
    // The call is made before its delegate because the delegate's type follows from the arguments
    // of the call's class.
    ScriptRef<CallbackCall> call = NewScriptObject<CallbackCall>(callClass);
    call->m_Callback = ScriptDelegateCreate(CallbackTypeFor(call->ArgumentClasses()), target, method);
    return call;
}

ScriptRef<CallbackCall> CallbackCall::New(ScriptClass* callClass, ScriptDelegate* callback)
{
    ScriptRef<CallbackCall> call = NewScriptObject<CallbackCall>(callClass);
    call->AddCallback(callback);
    return call;
}

// Works without a lock: it combines with the callback it read and stores the result if the slot
// has not changed meanwhile. Otherwise it drops that result and starts again from the newer one.
void CallbackCall::AddCallback(ScriptDelegate* callback)
{
    // The reference is treated as a bare pointer, which requires ScriptRef to hold a single
    // pointer and nothing else. Reference counts are therefore adjusted by hand after the
    // exchange.
    std::atomic_ref<ScriptDelegate*> slot(*reinterpret_cast<ScriptDelegate**>(&m_Callback));
    for (;;)
    {
        ScriptDelegate* current = slot.load();
        ScriptRef<ScriptDelegate> combined = ScriptDelegateCombine(current, callback);
        if (slot.compare_exchange_strong(current, combined.Get()))
        {
            // The slot now owns the combination's reference and gives up the old one.
            combined.Detach();
            if (current != nullptr)
                current->Release();
            return;
        }
    }
}

// The same exchange loop as in AddCallback, with the same handover of ownership. The slot may end
// up null, which Matches allows for.
void CallbackCall::RemoveCallback(ScriptDelegate* callback)
{
    std::atomic_ref<ScriptDelegate*> slot(*reinterpret_cast<ScriptDelegate**>(&m_Callback));
    for (;;)
    {
        ScriptDelegate* current = slot.load();
        ScriptRef<ScriptDelegate> reduced = ScriptDelegateRemove(current, callback);
        if (slot.compare_exchange_strong(current, reduced.Get()))
        {
            reduced.Detach();
            if (current != nullptr)
                current->Release();
            return;
        }
    }
}

// The argument types come from the call's class, not from the array. The checks on null, length
// and type come before the target is asked, so a wrong argument raises an error even when the
// listener would have been skipped.
void CallbackCall::InvokeWith(ScriptArray* args)
{
    const std::vector<ScriptClass*> types = ArgumentClasses();
    if (types.empty())
    {
        // Without arguments the array is not looked at, so null is accepted here.
        if (CanInvoke(m_Callback.Get()))
            ScriptDelegateInvoke(m_Callback.Get(), nullptr);
        return;
    }
    if (args == nullptr)
        ScriptRaiseNullReference();
    if (ScriptArrayLength(args) != types.size())
    {
        const std::string message = "Passed argument 'args' is invalid size. Expected size is " + std::to_string(types.size());
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, message.c_str());
    }
    for (size_t i = 0; i < types.size(); ++i)
        CheckArgument(types[i], args->At<ScriptObject*>(i));
    if (!CanInvoke(m_Callback.Get()))
        return;
    // The values are held for the whole call: a callback member that invokes the same event again
    // refills the event's shared argument array, which releases these boxes before the later
    // members of the combination read them.
    void* pointers[kMaxArguments];
    ScriptRef<ScriptObject> held[kMaxArguments];
    for (size_t i = 0; i < types.size(); ++i)
    {
        ScriptObject* value = args->At<ScriptObject*>(i);
        held[i] = ScriptRef<ScriptObject>(value);
        // A value argument is passed as the address inside its box, an object argument as the
        // object pointer itself. For int32 and string given 7 and "a", the first pointer leads to
        // the 7 and the second is the string object.
        if (types[i]->isValueType)
        {
            // A missing value cannot become a value argument.
            if (value == nullptr)
                ScriptRaiseNullReference();
            pointers[i] = ScriptObjectUnbox(value);
        }
        else
            pointers[i] = value;
    }
    ScriptDelegateInvoke(m_Callback.Get(), pointers);
}

// The delegate takes one argument of the bound class, and its value is fixed here in a one-element
// array that each invocation reuses.
ScriptRef<BoundArgumentCall> BoundArgumentCall::New(ScriptClass* argumentClass, ScriptObject* target, ScriptMethod* method,
                                                    ScriptObject* argument)
{
    if (target == nullptr)
        ScriptRaise(ScriptArgumentNullException("target"));
    if (method == nullptr)
        ScriptRaise(ScriptArgumentNullException("function"));
    ScriptRef<BoundArgumentCall> call = NewScriptObject<BoundArgumentCall>(ScriptClassInflate(s_BoundArgumentCall, { argumentClass }));
    call->m_Callback = ScriptDelegateCreate(CallbackTypeFor({ argumentClass }), target, method);
    call->m_BoundArgs = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    // The array element is a bare pointer, so the reference it owns has to be counted by hand.
    // Without it the argument could be freed while the call still points to it.
    if (argument != nullptr)
        argument->Retain();
    call->m_BoundArgs->At<ScriptObject*>(0) = argument;
    return call;
}

// ---- ListenerCallList -------------------------------------------------------------------------------

ScriptRef<ListenerCallList> ListenerCallList::New()
{
    ScriptRef<ListenerCallList> list = NewScriptObject<ListenerCallList>(s_CallList);
    list->Construct();
    return list;
}

void ListenerCallList::Construct()
{
    m_SavedCalls = NewScriptList(s_ListenerCall);
    m_AddedCalls = NewScriptList(s_ListenerCall);
    m_RunningCalls = NewScriptList(s_ListenerCall);
    // Set from the start so that the first Invoke fills the snapshot.
    m_NeedsRebuild = true;
}

void ListenerCallList::AddSavedCall(ListenerCall* call)
{
    ListAdd(m_SavedCalls.Get(), call);
    m_NeedsRebuild = true;
}

void ListenerCallList::AddListener(ListenerCall* call)
{
    ListAdd(m_AddedCalls.Get(), call);
    m_NeedsRebuild = true;
}

// Searches the calls added by code; saved calls stay even when they have the same target and
// method.
void ListenerCallList::RemoveListener(ScriptObject* target, ScriptMethod* method)
{
    // Matches are gathered first because removing during the walk would shift the indexes and skip
    // entries. The references matter too: a call added twice is gathered twice, and the first
    // removal takes both entries out, so the second pass must still hold a live pointer.
    std::vector<ScriptRef<ScriptObject>> matching;
    for (size_t i = 0; i < ListCount(m_AddedCalls.Get()); ++i)
    {
        auto* call = static_cast<ListenerCall*>(ListAt(m_AddedCalls.Get(), i));
        if (call->Matches(target, method))
            matching.emplace_back(call);
    }
    for (const ScriptRef<ScriptObject>& call : matching)
        ListRemoveAll(m_AddedCalls.Get(), call.Get());
    m_NeedsRebuild = true;
}

// Drops the calls added by code and keeps the saved ones, which ClearSaved handles.
void ListenerCallList::Clear()
{
    ListClear(m_AddedCalls.Get());
    m_NeedsRebuild = true;
}

void ListenerCallList::ClearSaved()
{
    ListClear(m_SavedCalls.Get());
    m_NeedsRebuild = true;
}

// Saved calls run before added ones, each group in list order. Listeners added or removed while
// this runs change the source lists and set the flag, so they take effect when an Invoke next
// rebuilds the snapshot.
void ListenerCallList::Invoke(ScriptArray* args)
{
    if (m_NeedsRebuild)
    {
        ListClear(m_RunningCalls.Get());
        for (size_t i = 0; i < ListCount(m_SavedCalls.Get()); ++i)
            ListAdd(m_RunningCalls.Get(), ListAt(m_SavedCalls.Get(), i));
        for (size_t i = 0; i < ListCount(m_AddedCalls.Get()); ++i)
            ListAdd(m_RunningCalls.Get(), ListAt(m_AddedCalls.Get(), i));
        m_NeedsRebuild = false;
    }
    // The count is read before every step: a nested invocation may rebuild the snapshot.
    for (size_t i = 0; i < ListCount(m_RunningCalls.Get()); ++i)
    {
        // Holds the call while it runs, since a nested invocation may clear the snapshot and with
        // it the list's reference.
        ScriptRef<ListenerCall> call(static_cast<ListenerCall*>(ListAt(m_RunningCalls.Get(), i)));
        call->Invoke(args);
    }
}

// ---- OrvexEventBase ---------------------------------------------------------------------------------

void OrvexEventBase::Construct()
{
    // A typed event's argument array, one slot per argument, made here and reused by every
    // invocation (every arity shares one layout, so its place is the same in all of them).
    if (IsTypedEvent(m_Class))
    {
        ScriptRef<ScriptArray>& invokeArgs = static_cast<OrvexEvent<>*>(this)->m_InvokeArgs;
        if (!invokeArgs)
            invokeArgs = ScriptArrayNew(ScriptGetCorlibClasses().object, ArgumentClasses().size());
    }
    // The saved listeners are turned into calls on the first Invoke, not here.
    m_SavedCallsDirty = true;
    // A list or group that is already there is kept, so listeners in it survive construction.
    if (!m_Calls)
        m_Calls = ListenerCallList::New();
    if (!m_SavedListeners)
        m_SavedListeners = SavedListenerGroup::New();
    m_EventTypeName = ScriptStringNew(ScriptClassGetAssemblyQualifiedName(m_Class).c_str());
}

ListenerCallList* OrvexEventBase::GetCalls()
{
    // An event the serializer made without its constructor gets its list on first use.
    if (!m_Calls)
    {
        m_Calls = ListenerCallList::New();
        // The new list is empty, so the saved calls have to be put into it again.
        m_SavedCallsDirty = true;
    }
    return m_Calls.Get();
}

// The rebuild has to come first, or saved listeners changed since the last call would be missing
// from this one.
void OrvexEventBase::Invoke(ScriptArray* args)
{
    RebuildSavedCalls();
    GetCalls()->Invoke(args);
}

// The old saved calls are cleared because a rebuild appends. With two saved listeners, a second
// rebuild without clearing would leave four calls.
void OrvexEventBase::MarkSavedCallsDirty()
{
    GetCalls()->ClearSaved();
    m_SavedCallsDirty = true;
}

void OrvexEventBase::RebuildSavedCalls()
{
    if (!m_SavedCallsDirty)
        return;
    if (!m_SavedListeners)
        m_SavedListeners = SavedListenerGroup::New();
    m_SavedListeners->AddCallsTo(GetCalls(), this);
    // Cleared last, because GetCalls sets the flag again when it has to make the list.
    m_SavedCallsDirty = false;
}

// Reading data may have replaced the saved listeners, so calls made from the earlier ones are
// dropped. The type name is written again from the actual class, whatever the data held.
void OrvexEventBase::OnAfterDeserialize()
{
    MarkSavedCallsDirty();
    m_EventTypeName = ScriptStringNew(ScriptClassGetAssemblyQualifiedName(m_Class).c_str());
}

// Unpacks a saved listener for the overload below. A missing listener or argument record raises a
// null reference error.
ScriptMethod* OrvexEventBase::FindListenerMethod(SavedListener* listener)
{
    if (listener == nullptr)
        ScriptRaiseNullReference();
    ListenerArguments* arguments = listener->m_Args.Get();
    if (arguments == nullptr)
        ScriptRaiseNullReference();
    return FindListenerMethod(listener->m_HandlerName.Get(), listener->m_TargetObject.Get(), int32_t(listener->m_ArgMode),
                              arguments->ResolveObjectArgumentType());
}

// The mode fixes the signature to look for: IntArg wants a method taking one int32, NoArgs one
// taking nothing, and EventArgs one taking the event's own arguments. ObjectArg falls back to
// Object when no type is given. An unknown mode gives null.
ScriptMethod* OrvexEventBase::FindListenerMethod(ScriptString* name, Object* target, int32_t mode, ScriptClass* argumentType)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    switch (ListenerMode(mode))
    {
    case ListenerMode::EventArgs: return FindEventMethod(name, target);
    case ListenerMode::NoArgs: return FindInstanceMethod(target, name, {});
    case ListenerMode::ObjectArg: return FindInstanceMethod(target, name, { argumentType ? argumentType : ScriptClassOf<Object>() });
    case ListenerMode::IntArg: return FindInstanceMethod(target, name, { c.int32 });
    case ListenerMode::FloatArg: return FindInstanceMethod(target, name, { c.single });
    case ListenerMode::StringArg: return FindInstanceMethod(target, name, { c.string });
    case ListenerMode::BoolArg: return FindInstanceMethod(target, name, { c.boolean });
    default: return nullptr;
    }
}

// Walks from the object's class up its parents and returns the first method that fits, so a
// derived class's method wins. The walk stops before the root object class, whose methods are not
// offered. A null name is searched as an empty one, and null means nothing fitted.
ScriptMethod* OrvexEventBase::FindInstanceMethod(ScriptObject* object, ScriptString* name, const std::vector<ScriptClass*>& argumentTypes)
{
    if (object == nullptr)
        ScriptRaiseNullReference();
    const std::string methodName = name ? ScriptStringToUtf8(name) : std::string();
    const ScriptClass* root = ScriptGetCorlibClasses().object;
    for (ScriptClass* type = object->m_Class; type != nullptr && type != root; type = type->parent)
    {
        ScriptMethod* method = ScriptClassBindInstanceMethod(type, methodName.c_str(), argumentTypes);
        if (method == nullptr)
            continue;
        bool valid = true;
        // A primitive has to meet a primitive: if int32 was asked for and the bound method takes
        // object, it is rejected and the search moves to the parent class.
        for (size_t i = 0; valid && i < argumentTypes.size(); ++i)
            valid = ScriptClassIsPrimitive(argumentTypes[i]) == ScriptClassIsPrimitive(method->params[i].klass);
        if (valid)
            return method;
    }
    return nullptr;
}

std::vector<ScriptClass*> OrvexEventBase::ArgumentClasses() const { return FamilyArguments(m_Class, s_Event); }

// Separate from ArgumentClasses because an empty list there does not tell an event without
// arguments from a class outside the family. OrvexEvent itself counts here, so Construct gives it
// an array of length 0.
bool OrvexEventBase::IsTypedEvent(const ScriptClass* klass)
{
    for (const ScriptClass* k = klass; k != nullptr; k = k->parent)
    {
        if (k == s_Event[0])
            return true;
        // The null test keeps a class without a definition from matching a table entry that is
        // still null before registration.
        for (int i = 1; i <= kMaxArguments; ++i)
            if (k->genericDefinition != nullptr && k->genericDefinition == s_Event[i])
                return true;
    }
    return false;
}

ScriptMethod* OrvexEventBase::FindEventMethod(ScriptString* name, ScriptObject* target)
{
    return FindInstanceMethod(target, name, ArgumentClasses());
}

// Wraps the method in the call class of the event's arity, so that InvokeWith expects just as many
// values as the event passes. An event of int32 gets a CallbackCall`1 of int32.
ScriptRef<ListenerCall> OrvexEventBase::MakeCall(ScriptObject* target, ScriptMethod* method)
{
    ScriptRef<CallbackCall> call = CallbackCall::New(CallbackCallClassFor(ArgumentClasses()), target, method);
    return ScriptRef<ListenerCall>(call.Get());
}

ScriptRef<ScriptString> OrvexEventBase::ToString()
{
    const std::string text = ScriptClassGetFullName(m_Class) + " " + ScriptClassGetFullName(m_Class);
    return ScriptStringNew(text.c_str());
}

// ---- Registration -----------------------------------------------------------------------------------

ScriptClass* SerializationCallbackReceiverClass(ScriptImage* image)
{
    ScriptClass* receiver = ScriptClassFromName(image, "OrvexEngine", "ISerializationCallbackReceiver");
    if (receiver == nullptr)
        receiver = ScriptRegisterClass(image, "OrvexEngine", "ISerializationCallbackReceiver", nullptr, 16);
    receiver->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    // Methods are added where they are absent, so an interface that already has them is left
    // without duplicates.
    for (const char* name : { "OnBeforeSerialize", "OnAfterDeserialize" })
        if (ScriptClassGetMethod(receiver, name, 0) == nullptr)
            ScriptAddMethod(receiver, name, {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodVirtual | kScriptMethodAbstract,
                            nullptr);
    return receiver;
}

// The order matters: each step stores classes that later ones use as parents or field types.
// Callbacks come before calls, calls before the call list, and the saved listener classes before
// the event base that has a field of their type.
void RegisterEventClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType voidType = ScriptTypeOf(c.voidClass);
    const ScriptType objectType = ScriptTypeOf(c.object);
    const ScriptType objectArray = ScriptTypeOf(ScriptArrayClassOf(c.object));
    static const char* const kSuffix[] = { "", "`1", "`2", "`3", "`4" };

    for (int n = 0; n <= kMaxArguments; ++n)
    {
        const std::string name = std::string("EventCallback") + kSuffix[n];
        // In the generic forms object stands in each parameter's place until the type is inflated;
        // n = 2 gives EventCallback`2 with two object parameters.
        s_Callback[n] = ScriptRegisterDelegateType(image, kNamespace, name.c_str(), std::vector<ScriptType>(size_t(n), objectType), voidType);
        if (n > 0)
            s_Callback[n]->isGenericDefinition = true;
    }

    s_ListenerCall = RegisterScriptClassOf<ListenerCall>(image, kNamespace, "ListenerCall", nullptr);
    s_ListenerCall->typeFlags |= kScriptTypeAttrAbstract;
    for (int n = 0; n <= kMaxArguments; ++n)
    {
        const std::string name = std::string("CallbackCall") + kSuffix[n];
        // Calls of each arity use the one native layout, so InvokeWith works on them without
        // knowing the types at compile time.
        s_CallbackCall[n] = ScriptRegisterClass(image, kNamespace, name.c_str(), s_ListenerCall, int32_t(sizeof(CallbackCall)));
        ScriptBindNativeClass<CallbackCall>(s_CallbackCall[n]);
        s_CallbackCall[n]->isGenericDefinition = n > 0;
        EnsureScriptField(s_CallbackCall[n], "m_Callback", ScriptTypeOf(s_Callback[n]), kScriptFieldPrivate, 16);
    }
    // The parent is the one-argument call, which puts the inherited m_Callback at 16 and the bound
    // array after it at 24.
    s_BoundArgumentCall = ScriptRegisterClass(image, kNamespace, "BoundArgumentCall`1", s_CallbackCall[1], int32_t(sizeof(BoundArgumentCall)));
    ScriptBindNativeClass<BoundArgumentCall>(s_BoundArgumentCall);
    s_BoundArgumentCall->isGenericDefinition = true;
    EnsureScriptField(s_BoundArgumentCall, "m_BoundArgs", objectArray, kScriptFieldPrivate, 24);

    s_CallList = RegisterScriptClassOf<ListenerCallList>(image, kNamespace, "ListenerCallList", nullptr);
    const ScriptType callListType = ScriptTypeOf(ScriptClassInflate(c.list, { s_ListenerCall }));
    EnsureScriptField(s_CallList, "m_SavedCalls", callListType, kScriptFieldPrivate, 16);
    EnsureScriptField(s_CallList, "m_AddedCalls", callListType, kScriptFieldPrivate, 24);
    EnsureScriptField(s_CallList, "m_RunningCalls", callListType, kScriptFieldPrivate, 32);
    EnsureScriptField(s_CallList, "m_NeedsRebuild", ScriptTypeOf(c.boolean), kScriptFieldPrivate, 40);
    EnsureScriptMethod<&ListenerCallList::Construct>(s_CallList, ".ctor", 0);

    ScriptClass* receiver = SerializationCallbackReceiverClass(image);
    RegisterSavedListenerClasses(image);

    s_EventBase = RegisterScriptClassOf<OrvexEventBase>(image, kNamespace, "OrvexEventBase", nullptr);
    s_EventBase->typeFlags |= kScriptTypeAttrAbstract | kScriptTypeAttrSerializable;
    // The check for an empty list keeps the interface from being added twice.
    if (receiver != nullptr && s_EventBase->interfaces.empty())
        s_EventBase->interfaces.push_back(receiver);
    ScriptClass* serializeField = SerializeFieldAttributeClass(image);
    // The call list and the dirty flag are run-time state that is rebuilt from the saved
    // listeners, so both are kept out of the data. The listeners and the type name are private and
    // get the serialize mark below.
    EnsureScriptField(s_EventBase, "m_Calls", ScriptTypeOf(s_CallList), kScriptFieldPrivate | kScriptFieldNotSerialized, 16);
    ScriptField* saved = EnsureScriptField(s_EventBase, "m_SavedListeners", ScriptTypeOf(ScriptClassOf<SavedListenerGroup>()), kScriptFieldPrivate, 24);
    ScriptField* typeName = EnsureScriptField(s_EventBase, "m_EventTypeName", ScriptTypeOf(c.string), kScriptFieldPrivate, 32);
    EnsureScriptField(s_EventBase, "m_SavedCallsDirty", ScriptTypeOf(c.boolean), kScriptFieldPrivate | kScriptFieldNotSerialized, 40);
    for (ScriptField* f : { saved, typeName })
        if (f->attributes.empty())
            f->attributes.push_back(serializeField);
    EnsureScriptMethod<&OrvexEventBase::Construct>(s_EventBase, ".ctor", 0);
    EnsureScriptMethod<&OrvexEventBase::OnBeforeSerialize>(s_EventBase, "OnBeforeSerialize", 0)->flags |= kScriptMethodVirtual;
    EnsureScriptMethod<&OrvexEventBase::OnAfterDeserialize>(s_EventBase, "OnAfterDeserialize", 0)->flags |= kScriptMethodVirtual;
    EnsureScriptMethod<&OrvexEventBase::ToString>(s_EventBase, "ToString", 0);
    RegisterEventFieldRenames(s_EventBase);

    for (int n = 0; n <= kMaxArguments; ++n)
    {
        const std::string name = std::string("OrvexEvent") + kSuffix[n];
        s_Event[n] = ScriptRegisterClass(image, kNamespace, name.c_str(), s_EventBase, int32_t(sizeof(OrvexEvent<>)));
        ScriptBindNativeClass<OrvexEvent<>>(s_Event[n]);
        s_Event[n]->typeFlags |= kScriptTypeAttrSerializable;
        s_Event[n]->isGenericDefinition = n > 0;
        // The array follows the base fields, the last of which is the flag at 40; pointer
        // alignment puts it at 48 in each arity, which the cast in Construct depends on.
        EnsureScriptField(s_Event[n], "m_InvokeArgs", objectArray, kScriptFieldPrivate | kScriptFieldNotSerialized, 48);
        RegisterEventFieldRenames(s_Event[n]);
    }
    // The five definitions share one native type, so after the loop the slot is set to the form
    // without arguments.
    ScriptClassSlot<OrvexEvent<>>::klass = s_Event[0];
}
} // namespace OrvexEngine
