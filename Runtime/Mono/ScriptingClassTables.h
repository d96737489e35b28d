// The two directions between native and script code: internal calls (native functions that
// script code reaches by name, registered before the runtime starts) and the class tables
// (managed classes and methods that native code looks up by name once per script domain and
// keeps). Module tables register a build and a clear function; every script domain load runs
// the build list again. Registration and building on the main thread; built tables are read
// from any thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptInternalCallKinds.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/CallbackList.h"

// ---- Internal calls ------------------------------------------------------------------------------
// Enters or replaces the entry of the full name ("OrvexEngine.Transform::GetChild").
void RegisterInternalCall(const char* fullName, const void* function);
// The same, keeping the native's kinds text (ScriptInternalCallKinds.h, ScriptGetInternalCallKinds).
void RegisterInternalCall(const char* fullName, const void* function, const char* kinds);
// A row of a registration table: the name, the native and its kinds, from ORVEX_INTERNAL_CALL.
struct InternalCallEntry
{
    const char* name;
    const void* function;
    const char* kinds;
};
void RegisterInternalCalls(const InternalCallEntry* entries, size_t count);
template<size_t N>
void RegisterInternalCalls(const InternalCallEntry (&entries)[N])
{
    RegisterInternalCalls(entries, N);
}
#define ORVEX_INTERNAL_CALL(Name, Function) \
    InternalCallEntry{ Name, reinterpret_cast<const void*>(&Function), ::ScriptInternalCallKindsOf(&Function) }
// The name as given, then the name before its parameter list; null when neither is registered.
const void* ResolveInternalCall(const char* fullName);
// One thunk per internal call; RegisterAllInternalCalls runs every thunk added so far, and a thunk
// added after it ran (a class initialised once the runtime started) runs at once.
typedef void (*InternalCallRegistrationThunk)();
void AddInternalCallRegistrationThunk(InternalCallRegistrationThunk thunk);
void RegisterAllInternalCalls();
size_t GetInternalCallRegistrationThunkCount();

// ---- Lookups by name -----------------------------------------------------------------------------
// className may name a nested class as "Outer/Inner". No log.
ScriptClass* FindScriptingClass(const char* assembly, const char* nameSpace, const char* className);
// The same; a missing class logs "Unable to find type [%s]%s.%s".
ScriptClass* FindRequiredScriptingClass(const char* assembly, const char* nameSpace, const char* className);
ScriptMethod* FindScriptingMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptMethod* FindRequiredScriptingMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName);

// ---- Class table callbacks -----------------------------------------------------------------------
typedef CallbackList<> ScriptingClassCallbackList;
struct ScriptingClassCallbackLists
{
    ScriptingClassCallbackList build;
    ScriptingClassCallbackList clear;
};
ScriptingClassCallbackLists& GetScriptingClassCallbackLists();
// Appends each function to its list unless it is already there without user data.
void RegisterScriptingClassCallbacks(void (*build)(), void (*clear)());

// ---- The engine's table ----------------------------------------------------------------------------
struct EngineScriptClassTable
{
#define ORVEX_ENGINE_CLASS(Field, NameSpace, Name, Optional) ScriptClass* Field;
#define ORVEX_ENGINE_METHOD(Field, NameSpace, Name, Method, Optional) ScriptMethod* Field;
#include "Runtime/Mono/EngineScriptClassTable.def"
#undef ORVEX_ENGINE_CLASS
#undef ORVEX_ENGINE_METHOD
};
enum { kEngineScriptClassTableRowCount = sizeof(EngineScriptClassTable) / sizeof(void*) };

// Builds the table when none exists (and registers its build and clear functions).
const EngineScriptClassTable& GetEngineScriptClassTable();
void BuildEngineScriptClassTable();
void ClearEngineScriptClassTable();
bool HasEngineScriptClassTable();

struct AudioScriptClassTable
{
    ScriptMethod* AudioClip_InvokePCMReaderCallback_Internal;
    ScriptMethod* AudioClip_InvokePCMSetPositionCallback_Internal;
    ScriptMethod* AudioSettings_InvokeOnAudioConfigurationChanged;
    ScriptClass* WebCamDevice; // optional
};
const AudioScriptClassTable& GetAudioScriptClassTable();
void BuildAudioScriptClassTable();
void ClearAudioScriptClassTable();

// The animation code's managed classes, in the table's order (17 rows), built on first use and
// again with every script domain. The playables live in "OrvexEngine.Experimental.Director".
// A missing class leaves its row null; rows 1-4 are optional, every other missing class logs
// "Unable to find type [%s]%s.%s".
struct AnimationScriptClassTable
{
    ScriptClass* AnimationEvent;
    ScriptClass* AnimationState;
    ScriptClass* Animator;
    ScriptClass* AnimatorClipInfo;
    ScriptClass* AnimatorControllerParameter;
    ScriptClass* AnimatorStateInfo;
    ScriptClass* AnimatorTransitionInfo;
    ScriptClass* AnimationClipPlayable;
    ScriptClass* AnimationLayerMixerPlayable;
    ScriptClass* AnimationMixerPlayable;
    ScriptClass* AnimationOffsetPlayable;
    ScriptClass* AnimationPlayable;
    ScriptClass* AnimatorControllerPlayable;
    ScriptClass* HumanBone;
    ScriptClass* SharedBetweenAnimatorsAttribute;
    ScriptClass* SkeletonBone;
    ScriptClass* StateMachineBehaviour;
};
static_assert(sizeof(AnimationScriptClassTable) == 136, "17 class handles");
const AnimationScriptClassTable& GetAnimationScriptClassTable();
void BuildAnimationScriptClassTable();
void ClearAnimationScriptClassTable();

// A clip the animation evaluation reports (the clip's instance ID and its weight) and the
// managed AnimatorClipInfo record it becomes (the ID, or 0 once the clip no longer resolves to
// an object).
struct NativeAnimatorClipInfo
{
    int32_t clipInstanceID;
    float weight;
};
struct ScriptingAnimatorClipInfo
{
    int32_t clipInstanceID;
    float weight;
};
ScriptingAnimatorClipInfo AnimatorClipInfoToScripting(const NativeAnimatorClipInfo& info);

// The engine assembly's file name.
extern const char* const kEngineAssemblyName;
