/*
 * The MonoBehaviour calls for delayed invokes and coroutines forward to engine functions named by
 * their full script signature, with bools crossing as 32-bit integers and returned objects adopted
 * into a ScriptRef. A C++ routine is first turned into an enumerator object, so it then takes the
 * same path as a script one. SetupCoroutine works in the other direction: it steps an enumerator
 * or calls a method by name through the script runtime, and raises again whatever that call
 * raised. Registration has to run before a custom yield is polled, because it fills s_KeepWaiting,
 * on which the override look-up rests.
 */
#include "ScriptApi/Core/MonoBehaviour.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Time.h"

namespace OrvexEngine
{
namespace monobehaviour_detail
{

// The base class's abstract getter, null until registration sets it. It serves both as the key for
// finding an override and as the mark that none was found.
ScriptMethod* s_KeepWaiting = nullptr;
} // namespace monobehaviour_detail

using namespace monobehaviour_detail;

// ---- Yield instructions -----------------------------------------------------------------------------

ScriptRef<WaitForEndOfFrame> WaitForEndOfFrame::New() { return NewScriptObject<WaitForEndOfFrame>(); }
ScriptRef<WaitForFixedUpdate> WaitForFixedUpdate::New() { return NewScriptObject<WaitForFixedUpdate>(); }

// The delay is stored as given; zero and negative values are not refused or clamped here.
ScriptRef<WaitForSeconds> WaitForSeconds::New(float seconds)
{
    ScriptRef<WaitForSeconds> wait = NewScriptObject<WaitForSeconds>();
    wait->m_Seconds = seconds;
    return wait;
}

ScriptMethod* CustomYieldInstruction::KeepWaitingMethod() { return s_KeepWaiting; }

// The C++ getter is not virtual, so the base MoveNext lands here even for a derived object. The
// object's script class then leads to the derived getter, which is why a subclass must register
// its own get_keepWaiting and not just declare it in C++.
bool CustomYieldInstruction::get_keepWaiting()
{
    // Abstract here: the derived class's registered override answers.
    ScriptMethod* own = FindOverride(this, s_KeepWaiting);
    // Getting the declaration itself back means no derived class supplied a getter, and the
    // declaration has no body to call.
    if (own == s_KeepWaiting)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "keepWaiting is not implemented.", nullptr));
    return CallScriptMethod<bool>(own, this);
}

ScriptRef<WaitForSecondsRealtime> WaitForSecondsRealtime::New(float time)
{
    ScriptRef<WaitForSecondsRealtime> wait = NewScriptObject<WaitForSecondsRealtime>();
    // The deadline is fixed at creation, not at the yield: an object made at 10 s with a time of 3
    // and yielded at 12 s waits about one second more. Yielded again after 13 s, it does not wait.
    wait->waitTime = Time::get_realtimeSinceStartup() + time;
    return wait;
}

// The comparison is strict, so reaching the deadline exactly ends the wait: 13 < 13 is false.
bool WaitForSecondsRealtime::get_keepWaiting() { return Time::get_realtimeSinceStartup() < waitTime; }

// ---- MonoBehaviour ----------------------------------------------------------------------------------

void MonoBehaviour::Invoke(ScriptString* methodName, float time)
{
    // The text names the engine function and the type beside it says how it is called, with this
    // as the first argument, so the two must be changed together.
    ORVEX_ICALL("OrvexEngine.MonoBehaviour::Invoke(System.String,System.Single)", void(ScriptObject*, ScriptString*, float))(this, methodName, time);
}

// The repeatRate is a gap in seconds, not a frequency: time 0 with repeatRate 0.04 calls at 0,
// 0.04 and 0.08. The engine refuses a gap as small as 0.000001 with an exception.
void MonoBehaviour::InvokeRepeating(ScriptString* methodName, float time, float repeatRate)
{
    ORVEX_ICALL("OrvexEngine.MonoBehaviour::InvokeRepeating(System.String,System.Single,System.Single)",
                void(ScriptObject*, ScriptString*, float, float))(this, methodName, time, repeatRate);
}

// Cancelling everything has its own engine function; it is not asked for by passing a null name.
void MonoBehaviour::CancelInvoke()
{
    ORVEX_ICALL("OrvexEngine.MonoBehaviour::Internal_CancelInvokeAll()", void(ScriptObject*))(this);
}

void MonoBehaviour::CancelInvoke(ScriptString* methodName)
{
    ORVEX_ICALL("OrvexEngine.MonoBehaviour::CancelInvoke(System.String)", void(ScriptObject*, ScriptString*))(this, methodName);
}

bool MonoBehaviour::IsInvoking()
{
    // The engine answers with a 32-bit integer, so the call type says int32_t and non-zero becomes
    // true.
    return ORVEX_ICALL("OrvexEngine.MonoBehaviour::Internal_IsInvokingAll()", int32_t(ScriptObject*))(this) != 0;
}

bool MonoBehaviour::IsInvoking(ScriptString* methodName)
{
    return ORVEX_ICALL("OrvexEngine.MonoBehaviour::IsInvoking(System.String)", int32_t(ScriptObject*, ScriptString*))(this, methodName) != 0;
}

// The routine runs up to its first yield inside this call. One that finishes in that first step
// gives back an empty handle, so callers must test the handle before using it.
ScriptRef<Coroutine> MonoBehaviour::StartCoroutine(ScriptObject* routine)
{
    return AdoptResult<Coroutine>(ORVEX_ICALL("OrvexEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",
                                              ScriptObject*(ScriptObject*, ScriptObject*))(this, routine));
}

ScriptRef<Coroutine> MonoBehaviour::StartCoroutine(ScriptCoroutine routine)
{
    // Moving uses the routine up, so it can be started only once. The local reference holds the
    // enumerator until the engine call has returned.
    ScriptRef<ScriptEnumerator> enumerator = std::move(routine).ToEnumerator();
    return StartCoroutine(enumerator.Get());
}

// The form without a value passes null here, so a null value and no value look the same to the
// engine.
ScriptRef<Coroutine> MonoBehaviour::StartCoroutine(ScriptString* methodName, ScriptObject* value)
{
    return AdoptResult<Coroutine>(ORVEX_ICALL("OrvexEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)",
                                              ScriptObject*(ScriptObject*, ScriptString*, ScriptObject*))(this, methodName, value));
}

// This ends routines that were started by name; one started from an enumerator of the same method
// runs on.
void MonoBehaviour::StopCoroutine(ScriptString* methodName)
{
    // No name is a null reference, as no enumerator or no handle is; the engine's stop by name
    // itself takes any text.
    if (methodName == nullptr)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().nullReferenceException, "(null)", nullptr));
    ORVEX_ICALL("OrvexEngine.MonoBehaviour::StopCoroutine(System.String)", void(ScriptObject*, ScriptString*))(this, methodName);
}

// The static type of the argument picks the overload. A handle held as a plain ScriptObject* would
// come here and be treated as an enumerator, so keep handles typed as Coroutine*.
void MonoBehaviour::StopCoroutine(ScriptObject* routine)
{
    ORVEX_ICALL("OrvexEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)", void(ScriptObject*, ScriptObject*))(
        this, routine);
}

void MonoBehaviour::StopCoroutine(Coroutine* routine)
{
    ORVEX_ICALL("OrvexEngine.MonoBehaviour::StopCoroutine_Auto(OrvexEngine.Coroutine)", void(ScriptObject*, ScriptObject*))(this, routine);
}

void MonoBehaviour::StopAllCoroutines()
{
    ORVEX_ICALL("OrvexEngine.MonoBehaviour::StopAllCoroutines()", void(ScriptObject*))(this);
}

bool MonoBehaviour::get_useGUILayout()
{
    return ORVEX_ICALL("OrvexEngine.MonoBehaviour::get_useGUILayout()", int32_t(ScriptObject*))(this) != 0;
}

void MonoBehaviour::set_useGUILayout(bool value)
{
    ORVEX_ICALL("OrvexEngine.MonoBehaviour::set_useGUILayout(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}

void MonoBehaviour::print(ScriptObject* message) { Debug::Log(message); }

// ---- SetupCoroutine ---------------------------------------------------------------------------------

void SetupCoroutine::InvokeMoveNext(ScriptObject* enumerator, void* returnValueAddress)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Both checks come before the step, so a refused call does not advance the enumerator. With
    // both arguments null, the address is reported first.
    if (returnValueAddress == nullptr)
        ScriptRaise(ScriptExceptionNew(c.argumentException, "IntPtr.Zero is not a valid result address.\nParameter name: returnValueAddress", nullptr));
    if (enumerator == nullptr)
        ScriptRaiseNullReference();
    // The interface method as the script host resolved it at start-up: no look-up by name a step.
    ScriptMethod* declared = GetCommonScriptingClasses().ienumeratorMoveNext;
    // Without a method resolved at start-up, the look-up by name is done on each step and its
    // result is not kept.
    if (declared == nullptr)
        declared = ScriptClassGetMethod(c.ienumerator, "MoveNext", 0);
    // The declared method belongs to the interface; this finds the enumerator's own implementation
    // of it.
    ScriptMethod* moveNext = FindOverride(enumerator, declared);
    // The step's own call: no box for the result when the enumerator has a plain entry.
    ScriptRef<ScriptException> exception;
    const bool more = ScriptRuntimeInvokeBool(moveNext, enumerator, &exception);
    // Raising before the store leaves the caller's byte untouched when the step failed.
    if (exception)
        ScriptRaise(std::move(exception));
    *static_cast<uint8_t*>(returnValueAddress) = more ? 1 : 0;
}

ScriptRef<ScriptObject> SetupCoroutine::InvokeMember(ScriptObject* behaviour, ScriptString* name, ScriptObject* variable)
{
    if (behaviour == nullptr)
        ScriptRaiseNullReference();
    const std::string methodName = name ? ScriptStringToUtf8(name) : std::string();
    std::vector<ScriptClass*> argumentClasses;
    // The binder is given the value's run-time class. A null value leaves the list empty, which
    // asks for a method without parameters.
    if (variable != nullptr)
        argumentClasses.push_back(variable->m_Class);
    ScriptMethod* method = nullptr;
    // The search goes from the object's own class up through its parents and stops at the first
    // match, so a derived Tick is chosen over a base one.
    for (ScriptClass* k = behaviour->m_Class; k != nullptr && method == nullptr; k = k->parent)
        method = ScriptClassBindInstanceMethod(k, methodName.c_str(), argumentClasses);
    if (method == nullptr)
    {
        // The loop has run off the top of the hierarchy by now, so the message takes the class
        // from the behaviour itself.
        const std::string message = "Method '" + ScriptClassGetFullName(behaviour->m_Class) + "." + methodName + "' not found.";
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().missingMethodException, message.c_str(), nullptr));
    }
    // The array has one slot even for a null value, but the count passed below is then 0, in step
    // with the empty class list used for binding.
    ScriptObject* arguments[] = { variable };
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> result = ScriptRuntimeInvokeConvertArgs(method, behaviour, arguments, variable ? 1 : 0, &exception);
    if (exception)
        ScriptRaise(std::move(exception));
    return result;
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterMonoBehaviourClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    RegisterScriptClassOf<MonoBehaviour>(image, "OrvexEngine", "MonoBehaviour", ScriptClassOf<Behaviour>());

    ScriptClass* yield = RegisterScriptClassOf<YieldInstruction>(image, "OrvexEngine", "YieldInstruction", nullptr);
    ScriptClass* coroutine = RegisterScriptClassOf<Coroutine>(image, "OrvexEngine", "Coroutine", yield);
    // Offset 16 must match where the C++ struct keeps the member. It is the first field after the
    // object header, as m_Seconds and waitTime are in their own types.
    EnsureScriptField(coroutine, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    coroutine->typeFlags |= kScriptTypeAttrSealed;
    // The host's finaliser releases the runner's record with the handle.
    InstallCoroutineHandleFinalizer(coroutine);
    RegisterScriptClassOf<WaitForEndOfFrame>(image, "OrvexEngine", "WaitForEndOfFrame", yield)->typeFlags |= kScriptTypeAttrSealed;
    RegisterScriptClassOf<WaitForFixedUpdate>(image, "OrvexEngine", "WaitForFixedUpdate", yield)->typeFlags |= kScriptTypeAttrSealed;
    ScriptClass* seconds = RegisterScriptClassOf<WaitForSeconds>(image, "OrvexEngine", "WaitForSeconds", yield);
    seconds->typeFlags |= kScriptTypeAttrSealed;
    EnsureScriptField(seconds, "m_Seconds", ScriptTypeOf(c.single), kScriptFieldPrivate, 16);

    ScriptClass* custom = RegisterScriptClassOf<CustomYieldInstruction>(image, "OrvexEngine", "CustomYieldInstruction", nullptr);
    custom->typeFlags |= kScriptTypeAttrAbstract;
    // The interface makes the class an enumerator for the runtime. Testing for an empty list keeps
    // a repeated registration from adding it twice.
    if (custom->interfaces.empty())
        custom->interfaces.push_back(c.ienumerator);
    // A getter the class already has is reused; otherwise an abstract one is added. Overrides are
    // compared with exactly this method.
    s_KeepWaiting = FindOwnMethod(custom, "get_keepWaiting", 0);
    if (s_KeepWaiting == nullptr)
        s_KeepWaiting = ScriptAddMethod(custom, "get_keepWaiting", {}, ScriptTypeOf(c.boolean), kScriptMethodVirtual | kScriptMethodAbstract, nullptr);
    // One MoveNext on the base serves the derived yields too, since it asks get_keepWaiting.
    EnsureScriptMethod<&CustomYieldInstruction::MoveNext>(custom, "MoveNext", 0);
    EnsureScriptMethod<&CustomYieldInstruction::get_Current>(custom, "get_Current", 0);
    EnsureScriptMethod<&CustomYieldInstruction::Reset>(custom, "Reset", 0);
    ScriptClass* realtime = RegisterScriptClassOf<WaitForSecondsRealtime>(image, "OrvexEngine", "WaitForSecondsRealtime", custom);
    EnsureScriptField(realtime, "waitTime", ScriptTypeOf(c.single), kScriptFieldPrivate, 16);
    // The flag is added to those already set, because this getter stands in for the abstract one
    // on the base.
    EnsureScriptMethod<&WaitForSecondsRealtime::get_keepWaiting>(realtime, "get_keepWaiting", 0)->flags |= kScriptMethodVirtual;

    ScriptClass* setup = RegisterStaticScriptClassOf<SetupCoroutine>(image, "OrvexEngine", "SetupCoroutine");
    // The parameter types are spelt out because ScriptObject* and void* alone do not say
    // IEnumerator and IntPtr.
    if (FindOwnMethod(setup, "InvokeMoveNext", 2) == nullptr)
        ScriptAddMethod(setup, "InvokeMoveNext", { ScriptTypeOf(c.ienumerator), ScriptType{ kScriptTypeI, c.intPtr } }, ScriptTypeOf(c.voidClass),
                        kScriptMethodStatic, [](void*, void** args) {
                            // The address arrives by value: args[1] points at it.
                            SetupCoroutine::InvokeMoveNext(static_cast<ScriptObject*>(args[0]), *static_cast<void**>(args[1]));
                            return ScriptRef<ScriptObject>();
                        });
    EnsureScriptMethod<&SetupCoroutine::InvokeMember>(setup, "InvokeMember", 3);
}
} // namespace OrvexEngine
