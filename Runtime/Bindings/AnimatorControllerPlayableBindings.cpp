// OrvexEngine.Experimental.Director.AnimatorControllerPlayable: the 41 calls over a controller
// playable: its controller, layers, state, transition and clip queries, jumps to states, and
// parameter access by name or hash. Every call with a handle checks it first. Parameter
// failures never raise: each failure bit is logged once (mode 512, the controller's instance ID)
// with the parameter's name, or "Hash %d" for the by-hash forms, and the call returns its default.
//
// Sections: the controller and layers; states, transitions and clips; jumps; parameters.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace animatorcontrollerplayable_bindings
{
using Handle = const ScriptPlayableHandle*;

// The result is a reference, so the calls below use it without a null test of their own. Those
// that also convert a script string fetch the node in a separate statement first, because
// converting the name before the handle is checked would do work for a handle that may be refused.
AnimatorControllerPlayable& Node(Handle handle) { return RequirePlayableOf<AnimatorControllerPlayable>(handle); }

// ---- The controller and layers ---------------------------------------------------------------------

ScriptObject* INTERNAL_CALL_GetAnimatorControllerInternal(Handle handle) { return ReturnObject(Node(handle).GetController()); }
int32_t INTERNAL_CALL_GetLayerCountInternal(Handle handle) { return Node(handle).GetLayerCount(); }
ScriptString* INTERNAL_CALL_GetLayerNameInternal(Handle handle, int32_t layer) { return ReturnString(Node(handle).GetLayerName(layer)); }
// The name is converted to a core string for the lookup. That temporary lives until the end of the
// return statement, so the pointer given to GetLayerIndex is good just for the length of the call.
int32_t INTERNAL_CALL_GetLayerIndexInternal(Handle handle, ScriptString* name)
{
    AnimatorControllerPlayable& node = Node(handle);
    return node.GetLayerIndex(ScriptingStringToCore(name).c_str());
}
float INTERNAL_CALL_GetLayerWeightInternal(Handle handle, int32_t layer) { return Node(handle).GetLayerWeight(layer); }
void INTERNAL_CALL_SetLayerWeightInternal(Handle handle, int32_t layer, float weight) { Node(handle).SetLayerWeight(layer, weight); }

// ---- States, transitions and clips ------------------------------------------------------------------

void StateInfo(Handle handle, int32_t layer, int32_t which, AnimatorStateInfo* out)
{
    // Shared by the current and next state calls, which differ only in the selector they pass as
    // which.
    AnimatorControllerPlayable& node = Node(handle);
    // The query fills a zeroed local and the caller's struct is written once afterwards, so
    // whatever the query leaves untouched reaches the script as zeros and not as old contents of
    // out.
    AnimatorStateInfo info{};
    node.GetAnimatorStateInfo(layer, which, info);
    *out = info;
}
void INTERNAL_CALL_GetCurrentAnimatorStateInfoInternal(Handle handle, int32_t layer, AnimatorStateInfo* out) { StateInfo(handle, layer, kCurrentState, out); }
void INTERNAL_CALL_GetNextAnimatorStateInfoInternal(Handle handle, int32_t layer, AnimatorStateInfo* out) { StateInfo(handle, layer, kNextState, out); }
void INTERNAL_CALL_GetAnimatorTransitionInfoInternal(Handle handle, int32_t layer, AnimatorTransitionInfo* out)
{
    AnimatorControllerPlayable& node = Node(handle);
    // Zeroed for the same reason as in StateInfo: a field that the query does not write is copied
    // out as zero.
    AnimatorTransitionInfo info{};
    node.GetAnimatorTransitionInfo(layer, info);
    *out = info;
}

// Gathers the native records for both the array and the list forms, so the two agree on which
// clips a layer has. The result is allocated under the temp label, and both callers hold it just
// for their own call.
dynamic_array<NativeAnimatorClipInfo> ClipInfos(const AnimatorControllerPlayable& node, int32_t layer, bool current)
{
    dynamic_array<NativeAnimatorClipInfo> infos(kMemTempAlloc);
    node.GetAnimatorClipInfo(layer, current, infos);
    return infos;
}
// Collects the native records first, because the managed array has to be made with its final
// length. A layer without clips skips the loop and returns the array made for length 0, so a null
// result does not mean "no clips".
ScriptArray* ClipInfoArray(Handle handle, int32_t layer, bool current)
{
    const dynamic_array<NativeAnimatorClipInfo> infos = ClipInfos(Node(handle), layer, current);
    ScriptRef<ScriptArray> array = ScriptArrayNew(GetAnimationScriptClassTable().AnimatorClipInfo, infos.size());
    if (!array) // no AnimatorClipInfo class in this script domain
        return nullptr;
    // The elements are value structs, so each one is written straight into the array's storage.
    // The parameter array further down holds object references instead and goes through
    // SetScriptingArrayElement.
    for (size_t i = 0; i < infos.size(); ++i)
        *GetScriptingArrayElementPtr<ScriptingAnimatorClipInfo>(array.Get(), i) = AnimatorClipInfoToScripting(infos[i]);
    // Detach passes the reference on to the caller. Returning array.Get() would let the ScriptRef
    // drop its reference on the way out.
    return array.Detach();
}
ScriptArray* INTERNAL_CALL_GetCurrentAnimatorClipInfoInternal(Handle handle, int32_t layer) { return ClipInfoArray(handle, layer, true); }
ScriptArray* INTERNAL_CALL_GetNextAnimatorClipInfoInternal(Handle handle, int32_t layer) { return ClipInfoArray(handle, layer, false); }
// Fills a list the script already owns instead of returning a new array. The flag arrives as an
// int32 and goes through ArgBool, so the shared helper sees a real bool.
void INTERNAL_CALL_GetAnimatorClipInfoInternal(ScriptObject* /*self*/, Handle handle, int32_t layer, int32_t current, ScriptList* list)
{
    const dynamic_array<NativeAnimatorClipInfo> infos = ClipInfos(Node(handle), layer, ArgBool(current));
    dynamic_array<ScriptingAnimatorClipInfo> values(kMemTempAlloc);
    // One slot per native record is reserved up front, so the loop appends without regrowing the
    // buffer. FillScriptingList then takes the converted values as one contiguous block with its
    // count.
    values.reserve(infos.size());
    for (const NativeAnimatorClipInfo& info : infos)
        values.push_back(AnimatorClipInfoToScripting(info));
    FillScriptingList(list, GetAnimationScriptClassTable().AnimatorClipInfo, values.data(), values.size());
}
int32_t INTERNAL_CALL_GetAnimatorClipInfoCountInternal(Handle handle, int32_t layer, int32_t current)
{
    return Node(handle).GetAnimatorClipInfoCount(layer, ArgBool(current));
}
// Script code holds hashes as signed ints while the controller uses unsigned ones. The cast keeps
// all 32 bits: -1 from the script is looked up as 4294967295. The same cast appears wherever a
// state or parameter hash comes in.
ScriptString* INTERNAL_CALL_ResolveHashInternal(Handle handle, int32_t hash) { return ReturnString(Node(handle).ResolveHash(uint32_t(hash))); }
int32_t INTERNAL_CALL_IsInTransitionInternal(Handle handle, int32_t layer) { return ReturnBool(Node(handle).IsInTransition(layer)); }
int32_t INTERNAL_CALL_HasStateInternal(Handle handle, int32_t layer, int32_t stateHash) { return ReturnBool(Node(handle).HasState(layer, uint32_t(stateHash))); }

int32_t INTERNAL_CALL_GetParameterCountInternal(Handle handle) { return int32_t(Node(handle).GetParameters().size()); }
// Builds one managed object per parameter, in the controller's order, so index i of the result
// matches record i. Null is returned if the script class or the array cannot be had; a single
// object that cannot be made just leaves its own slot unset.
ScriptArray* INTERNAL_CALL_GetParametersArrayInternal(Handle handle)
{
    // A local array, so the records stay put while the loop below creates script objects.
    const dynamic_array<AnimatorControllerParameterDescription> records = Node(handle).GetParameters();
    // The class is looked up by name on each call, unlike the clip info class, which comes from a
    // class table. It serves both as the array's element type and as the type of each object.
    ScriptClass* klass = FindScriptingClassInAssemblies(kEngineAssemblyName, "OrvexEngine", "AnimatorControllerParameter");
    if (klass == nullptr)
        return nullptr;
    ScriptRef<ScriptArray> array = ScriptArrayNew(klass, records.size());
    if (!array)
        return nullptr;
    for (size_t i = 0; i < records.size(); ++i)
    {
        ScriptRef<ScriptObject> object = NewScriptingObject(klass);
        // Skipping keeps the array's length equal to the number of parameters, and later
        // parameters keep their own index.
        if (!object)
            continue;
        // The description is copied field by field into the struct that the converter accepts. A
        // field added to the description reaches scripts only if it is copied here too.
        AnimatorControllerParameter parameter;
        parameter.m_Name = records[i].name;
        parameter.m_Type = records[i].type;
        parameter.m_DefaultFloat = records[i].defaultFloat;
        parameter.m_DefaultInt = records[i].defaultInt;
        parameter.m_DefaultBool = records[i].defaultBool;
        // The downcast holds because the object was created from this same class a few lines up;
        // the converter writes its fields through the native layout.
        AnimatorControllerParameterToScripting(parameter, *static_cast<ScriptingAnimatorControllerParameter*>(object.Get()));
        // The array takes its element here, before the local reference ends with this pass of the
        // loop.
        SetScriptingArrayElement(array.Get(), i, object.Get());
    }
    return array.Detach();
}

// ---- Jumps ------------------------------------------------------------------------------------------
// Play forms pass no transition; the time is normalized or, in the fixed-time forms, in seconds.

void INTERNAL_CALL_CrossFadeInFixedTimeInternal(Handle handle, int32_t stateHash, float duration, int32_t layer, float fixedTime)
{
    // The script passes hash, duration, layer, time, but GotoState wants layer, hash, the
    // fixed-time flag, time, duration. A cross-fade of 0.25 s on layer 0 starting at 1.5 s becomes
    // GotoState(0, hash, true, 1.5f, 0.25f, 0.0f). Time and duration are both floats, so swapping
    // them would still compile.
    Node(handle).GotoState(layer, uint32_t(stateHash), true, fixedTime, duration, 0.0f);
}
void INTERNAL_CALL_PlayInFixedTimeInternal(Handle handle, int32_t stateHash, int32_t layer, float fixedTime)
{
    // Same jump with a duration of 0, which is all that separates Play from CrossFade here.
    Node(handle).GotoState(layer, uint32_t(stateHash), true, fixedTime, 0.0f, 0.0f);
}
void INTERNAL_CALL_CrossFadeInternal(Handle handle, int32_t stateHash, float duration, int32_t layer, float normalizedTime)
{
    // With the flag false the time is a fraction of the state's length: 0.5f starts halfway
    // through.
    Node(handle).GotoState(layer, uint32_t(stateHash), false, normalizedTime, duration, 0.0f);
}
void INTERNAL_CALL_PlayInternal(Handle handle, int32_t stateHash, int32_t layer, float normalizedTime)
{
    Node(handle).GotoState(layer, uint32_t(stateHash), false, normalizedTime, 0.0f, 0.0f);
}

// ---- Parameters -------------------------------------------------------------------------------------

// The parameter as its name (by-name forms) or as its hash.
struct ParameterName
{
    // Filled only by ByName; empty for the by-hash forms, where the original text is not known.
    core::string name;
    // Set in both forms, and the only part used to reach the parameter itself.
    uint32_t id;
    // Decides how a failure is worded; the lookup does not depend on it.
    bool byName;
};
// Converts the script string once and hashes that copy. The 0 in the initializer is a placeholder
// that the next statement overwrites. The text is kept beside the hash so that a failure can still
// be reported by name.
ParameterName ByName(ScriptString* name)
{
    ParameterName p{ ScriptingStringToCore(name), 0, true };
    p.id = uint32_t(Animator::StringToHash(p.name.c_str()));
    return p;
}
ParameterName ByID(int32_t id) { return ParameterName{ core::string(), uint32_t(id), false }; }

// The common end of the parameter calls: success is silent, and other codes go to the node's own
// reporting. The overload taken depends on the second argument, text or unsigned hash, so the two
// branches cannot be merged into one conditional expression.
void Report(const AnimatorControllerPlayable& node, int32_t code, const ParameterName& parameter)
{
    if (code == kParameterSucceeded)
        return;
    if (parameter.byName)
        node.ReportParameterErrors(code, parameter.name.c_str());
    else
        node.ReportParameterErrors(code, parameter.id);
}

// Runs one typed read and reports its code. The value starts as T{}, that is 0, 0.0f or false, so
// a read that fails without writing it gives the script that default along with the logged
// message.
template<class T, class Operation>
T Get(AnimatorControllerPlayable& node, const ParameterName& parameter, Operation operation)
{
    T value{};
    Report(node, operation(node, parameter.id, value), parameter);
    return value;
}
// Being driven by a curve is the answer sought here and not a failure, so that code is tested
// before Report, which would otherwise log it as an error. A result of 0 covers both a parameter
// without a curve and a failed lookup; only the latter logs.
int32_t ControlledByCurve(AnimatorControllerPlayable& node, const ParameterName& parameter)
{
    const int32_t code = node.IsParameterControlledByCurve(parameter.id);
    if (code == kParameterControlledByCurve)
        return 1;
    Report(node, code, parameter);
    return 0;
}

// The handle is checked before the name is converted.
#define ORVEX_SETTER(Name, Arg, Call)                                                                                        \
    void INTERNAL_CALL_##Name##String(Handle handle, ScriptString* name Arg)                                                \
    {                                                                                                                         \
        AnimatorControllerPlayable& node = Node(handle);                                                                      \
        const ParameterName parameter = ByName(name);                                                                         \
        Report(node, Call, parameter);                                                                                        \
    }                                                                                                                         \
    void INTERNAL_CALL_##Name##ID(Handle handle, int32_t id Arg)                                                             \
    {                                                                                                                         \
        AnimatorControllerPlayable& node = Node(handle);                                                                      \
        const ParameterName parameter = ByID(id);                                                                             \
        Report(node, Call, parameter);                                                                                        \
    }
// A bare comma in a macro argument would split it in two. This name is replaced only after the
// arguments are separated, so "ORVEX_COMMA float value" arrives as one argument and expands to ",
// float value" after the name or id. The trigger calls pass an empty argument and get no extra
// parameter.
#define ORVEX_COMMA ,
// Each use defines two functions, ending in String and ID. The last argument is pasted into both
// bodies, so it must use the names node and parameter as they are declared there. It is evaluated
// as an argument of Report, which means the write has been tried before anything is logged.
ORVEX_SETTER(SetFloat, ORVEX_COMMA float value, node.SetFloat(parameter.id, value))
ORVEX_SETTER(SetBool, ORVEX_COMMA int32_t value, node.SetBool(parameter.id, ArgBool(value)))
ORVEX_SETTER(SetInteger, ORVEX_COMMA int32_t value, node.SetInteger(parameter.id, value))
ORVEX_SETTER(SetTrigger, , node.SetTrigger(parameter.id))
ORVEX_SETTER(ResetTrigger, , node.ResetTrigger(parameter.id))
#undef ORVEX_SETTER
#undef ORVEX_COMMA

float GetFloat(AnimatorControllerPlayable& node, const ParameterName& p)
{
    // The lambda adapts the member function to the shape Get expects: node, hash and output
    // reference in, result code out.
    return Get<float>(node, p, [](AnimatorControllerPlayable& n, uint32_t id, float& v) { return n.GetFloat(id, v); });
}
int32_t GetBool(AnimatorControllerPlayable& node, const ParameterName& p)
{
    // The native read needs a real bool to write to, so the value is read as bool and widened to
    // the int32 that scripts receive only at the end.
    return ReturnBool(Get<bool>(node, p, [](AnimatorControllerPlayable& n, uint32_t id, bool& v) { return n.GetBool(id, v); }));
}
int32_t GetInteger(AnimatorControllerPlayable& node, const ParameterName& p)
{
    return Get<int32_t>(node, p, [](AnimatorControllerPlayable& n, uint32_t id, int32_t& v) { return n.GetInteger(id, v); });
}

// The macro's Name is also the helper it calls, so a getter needs a function of that name above.
// The node is fetched in its own statement because C++ does not fix the order in which function
// arguments are evaluated; written inline, the name could be converted before the handle is
// checked.
#define ORVEX_GETTER(Name, Result)                                                                                           \
    Result INTERNAL_CALL_##Name##String(Handle handle, ScriptString* name)                                                  \
    {                                                                                                                         \
        AnimatorControllerPlayable& node = Node(handle);                                                                      \
        return Name(node, ByName(name));                                                                                      \
    }                                                                                                                         \
    Result INTERNAL_CALL_##Name##ID(Handle handle, int32_t id)                                                               \
    {                                                                                                                         \
        AnimatorControllerPlayable& node = Node(handle);                                                                      \
        return Name(node, ByID(id));                                                                                          \
    }
ORVEX_GETTER(GetFloat, float)
ORVEX_GETTER(GetBool, int32_t)
ORVEX_GETTER(GetInteger, int32_t)
#undef ORVEX_GETTER

int32_t INTERNAL_CALL_IsParameterControlledByCurveString(Handle handle, ScriptString* name)
{
    // Kept as a separate statement for the same ordering reason as in the getters.
    AnimatorControllerPlayable& node = Node(handle);
    return ControlledByCurve(node, ByName(name));
}
int32_t INTERNAL_CALL_IsParameterControlledByCurveID(Handle handle, int32_t id)
{
    AnimatorControllerPlayable& node = Node(handle);
    return ControlledByCurve(node, ByID(id));
}
} // namespace animatorcontrollerplayable_bindings

void RegisterAnimatorControllerPlayableBindings()
{
    using namespace animatorcontrollerplayable_bindings;
// The script-side name is made from the function's own name, so renaming a function here changes
// what scripts must ask for. StringToHash is written out by hand below: it lives in the global
// namespace, and "::StringToHash" turned into text would put a second "::" in the name.
#define ORVEX_CONTROLLER(method) BINDING("OrvexEngine.Experimental.Director.AnimatorControllerPlayable::" #method, method)
    // Static, so the table stays valid after this function returns.
    static const BindingEntry entries[] = {
        ORVEX_CONTROLLER(INTERNAL_CALL_GetAnimatorControllerInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetLayerCountInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetLayerNameInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetLayerIndexInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetLayerWeightInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_SetLayerWeightInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetCurrentAnimatorStateInfoInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetNextAnimatorStateInfoInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetAnimatorTransitionInfoInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetCurrentAnimatorClipInfoInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetNextAnimatorClipInfoInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetAnimatorClipInfoInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetAnimatorClipInfoCountInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_ResolveHashInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_IsInTransitionInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetParameterCountInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetParametersArrayInternal),
        BINDING("OrvexEngine.Experimental.Director.AnimatorControllerPlayable::StringToHash", ::StringToHash),
        ORVEX_CONTROLLER(INTERNAL_CALL_CrossFadeInFixedTimeInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_PlayInFixedTimeInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_CrossFadeInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_PlayInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_HasStateInternal),
        ORVEX_CONTROLLER(INTERNAL_CALL_SetFloatString),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetFloatString),
        ORVEX_CONTROLLER(INTERNAL_CALL_SetBoolString),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetBoolString),
        ORVEX_CONTROLLER(INTERNAL_CALL_SetIntegerString),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetIntegerString),
        ORVEX_CONTROLLER(INTERNAL_CALL_SetTriggerString),
        ORVEX_CONTROLLER(INTERNAL_CALL_ResetTriggerString),
        ORVEX_CONTROLLER(INTERNAL_CALL_SetFloatID),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetFloatID),
        ORVEX_CONTROLLER(INTERNAL_CALL_SetBoolID),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetBoolID),
        ORVEX_CONTROLLER(INTERNAL_CALL_SetIntegerID),
        ORVEX_CONTROLLER(INTERNAL_CALL_GetIntegerID),
        ORVEX_CONTROLLER(INTERNAL_CALL_SetTriggerID),
        ORVEX_CONTROLLER(INTERNAL_CALL_ResetTriggerID),
        ORVEX_CONTROLLER(INTERNAL_CALL_IsParameterControlledByCurveString),
        ORVEX_CONTROLLER(INTERNAL_CALL_IsParameterControlledByCurveID),
    };
#undef ORVEX_CONTROLLER
    // Stops the build if an entry is added or dropped without changing the number. It checks the
    // count alone, so an entry listed twice in place of another would still pass.
    static_assert(sizeof(entries) / sizeof(entries[0]) == 41, "the class's calls");
    RegisterBindingTable(entries);
}
