// MonoBehaviour, the base of every script behaviour: delayed and repeated calls by name, and
// coroutines with their handle, the yield instructions the engine's runner knows, the polled
// CustomYieldInstruction with WaitForSecondsRealtime, and SetupCoroutine, the two entry points
// the runner calls to step an enumerator and to call a method by name. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/Component.h"

namespace OrvexEngine
{
struct YieldInstruction : ScriptObject
{
};

// The handle MonoBehaviour.StartCoroutine returns: the runner's record at +16.
struct Coroutine : YieldInstruction
{
    void* m_Ptr; // nativeCoroutine
};

struct WaitForEndOfFrame : YieldInstruction
{
    static ScriptRef<WaitForEndOfFrame> New();
};

struct WaitForFixedUpdate : YieldInstruction
{
    static ScriptRef<WaitForFixedUpdate> New();
};

struct WaitForSeconds : YieldInstruction
{
    float m_Seconds; // seconds of game time
    static ScriptRef<WaitForSeconds> New(float seconds);
};

// An enumerator whose MoveNext is keepWaiting (found on the object's class) and whose Current is
// null: the runner polls it once a frame as a nested coroutine.
struct CustomYieldInstruction : ScriptObject
{
    bool get_keepWaiting();
    ScriptObject* get_Current() { return nullptr; }
    bool MoveNext() { return get_keepWaiting(); }
    void Reset() {}
    static ScriptMethod* KeepWaitingMethod();
};

struct WaitForSecondsRealtime : CustomYieldInstruction
{
    float waitTime; // the real time since start-up to wait for
    static ScriptRef<WaitForSecondsRealtime> New(float time);
    bool get_keepWaiting();
};

struct MonoBehaviour : Behaviour
{
    void Invoke(ScriptString* methodName, float time);
    void InvokeRepeating(ScriptString* methodName, float time, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(ScriptString* methodName);
    bool IsInvoking();
    bool IsInvoking(ScriptString* methodName);

    ScriptRef<Coroutine> StartCoroutine(ScriptObject* routine);
    ScriptRef<Coroutine> StartCoroutine(ScriptCoroutine routine);
    // The older name of StartCoroutine with an enumerator.
    [[deprecated("StartCoroutine_Auto has been deprecated. Use StartCoroutine instead (OrvexUpgradable) -> "
                 "StartCoroutine([mscorlib] System.Collections.IEnumerator)")]]
    ScriptRef<Coroutine> StartCoroutine_Auto(ScriptObject* routine) { return StartCoroutine(routine); }
    ScriptRef<Coroutine> StartCoroutine(ScriptString* methodName) { return StartCoroutine(methodName, nullptr); }
    ScriptRef<Coroutine> StartCoroutine(ScriptString* methodName, ScriptObject* value);
    void StopCoroutine(ScriptString* methodName);
    void StopCoroutine(ScriptObject* routine);
    void StopCoroutine(Coroutine* routine);
    void StopAllCoroutines();
    bool get_useGUILayout();
    void set_useGUILayout(bool value);
    static void print(ScriptObject* message);
};

struct SetupCoroutine
{
    // Raises ArgumentException for a zero address, NullReferenceException for a null enumerator;
    // stores MoveNext's result as one byte at the address.
    static void InvokeMoveNext(ScriptObject* enumerator, void* returnValueAddress);
    // The instance method of that name on the object's class (public or not, bases included) that
    // the runtime's binder picks for the value (none when null), called with it.
    static ScriptRef<ScriptObject> InvokeMember(ScriptObject* behaviour, ScriptString* name, ScriptObject* variable);
};

void RegisterMonoBehaviourClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
