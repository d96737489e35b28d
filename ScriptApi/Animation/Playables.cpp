/*
 * Carries playable operations from script-facing objects to the engine through internal calls
 * looked up by full signature text. An operation passes the address of the object's
 * PlayableHandle, then its plain arguments; the result returns directly, through an out pointer,
 * or wrapped in a ScriptRef when it is a script object. The controller's instance methods mostly
 * forward to static forms that take the handle explicitly, and macros generate the families that
 * differ only in name and value type. RegisterPlayableClasses describes the same types to the
 * script runtime, so its field offsets and parent classes have to agree with the C++ structs.
 */
#include "ScriptApi/Animation/Playables.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptBinding.h"

// The argument must be a string literal, because adjacent literals are joined at compile time. For
// the speed getter the whole text becomes
// OrvexEngine.Experimental.Director.AnimationClipPlayable::INTERNAL_CALL_GetSpeed(OrvexEngine.Experimental.Director.PlayableHandle&).
#define ORVEX_CLIP_CALL(method) "OrvexEngine.Experimental.Director.AnimationClipPlayable::" method
#define ORVEX_OFFSET_CALL(method) "OrvexEngine.Experimental.Director.AnimationOffsetPlayable::" method
// The trailing & marks a by-reference parameter, which is why the function types beside this text
// take a PlayableHandle pointer and not the struct.
#define ORVEX_HANDLE_TYPE "OrvexEngine.Experimental.Director.PlayableHandle&"
#define ORVEX_CONTROLLER_CALL(method) "OrvexEngine.Experimental.Director.AnimatorControllerPlayable::" method

namespace OrvexEngine
{
// The native result is a 32-bit integer, so it is compared with zero here to give a bool. The
// function type is written by hand next to the signature text and the compiler cannot compare the
// two, so a change to one needs the same change to the other.
bool PlayableHandle::IsValidInternal(const PlayableHandle& handle)
{
    return ORVEX_ICALL("OrvexEngine.Experimental.Director.PlayableHandle::INTERNAL_CALL_IsValidInternal(" ORVEX_HANDLE_TYPE ")",
                       int32_t(const PlayableHandle*))(&handle) != 0;
}

bool PlayableHandle::IsValid() const { return IsValidInternal(*this); }

// A null result from the unboxing counts as unequal, and it has to be tested before the
// dereference. Two handles match on node pointer and version together, so the same node address
// with another version is a different handle; m_Padding takes no part.
bool PlayableHandle::Equals(const ScriptObject* other) const
{
    const PlayableHandle* boxed = UnboxedExactly<PlayableHandle>(other);
    return boxed != nullptr && *this == *boxed;
}

PlayableHandle Playable::ToHandle(const Playable* playable)
{
    // The read below has no other guard, so it relies on the raise not returning.
    if (playable == nullptr)
        ScriptRaiseNullReference();
    // Returns a copy of the 16-byte handle, so the caller's value does not follow later changes to
    // the playable's field.
    return playable->handle;
}

// The result is typed as a plain ScriptObject and not as a clip class, so a caller that needs clip
// members has to convert it.
ScriptRef<ScriptObject> AnimationClipPlayable::get_clip()
{
    return ScriptRef<ScriptObject>::Adopt(
        ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_GetAnimationClip(" ORVEX_HANDLE_TYPE ")"), ScriptObject*(const PlayableHandle*))(&handle));
}

float AnimationClipPlayable::get_speed()
{
    return ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_GetSpeed(" ORVEX_HANDLE_TYPE ")"), float(const PlayableHandle*))(&handle);
}

// The value is handed over as given: zero, negative and non-finite speeds are not filtered on this
// side.
void AnimationClipPlayable::set_speed(float value)
{
    ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_SetSpeed(" ORVEX_HANDLE_TYPE ",System.Single)"), void(const PlayableHandle*, float))(&handle, value);
}

bool AnimationClipPlayable::get_applyFootIK()
{
    return ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_GetApplyFootIK(" ORVEX_HANDLE_TYPE ")"), int32_t(const PlayableHandle*))(&handle) != 0;
}

// The signature text says System.Boolean, but the argument crosses as a 32-bit integer, 1 for true
// and 0 for false. The getter undoes this with its comparison against zero.
void AnimationClipPlayable::set_applyFootIK(bool value)
{
    ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_SetApplyFootIK(" ORVEX_HANDLE_TYPE ",System.Boolean)"), void(const PlayableHandle*, int32_t))(&handle,
                                                                                                                                  value ? 1 : 0);
}

bool AnimationClipPlayable::get_removeStartOffset()
{
    return ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_GetRemoveStartOffset(" ORVEX_HANDLE_TYPE ")"), int32_t(const PlayableHandle*))(&handle) != 0;
}

// Same boolean convention as the foot IK setter: a 32-bit 1 or 0 is passed although the text names
// System.Boolean.
void AnimationClipPlayable::set_removeStartOffset(bool value)
{
    ORVEX_ICALL(ORVEX_CLIP_CALL("INTERNAL_CALL_SetRemoveStartOffset(" ORVEX_HANDLE_TYPE ",System.Boolean)"), void(const PlayableHandle*, int32_t))(
        &handle, value ? 1 : 0);
}

// A vector does not come back as a return value: the engine writes it through the second pointer,
// matching the Vector3& in the signature text. The local must therefore exist before the call and
// is read only after it.
Vector3 AnimationOffsetPlayable::get_position()
{
    Vector3 value{};
    ORVEX_ICALL(ORVEX_OFFSET_CALL("INTERNAL_CALL_GetPosition(" ORVEX_HANDLE_TYPE ",OrvexEngine.Vector3&)"), void(const PlayableHandle*, Vector3*))(
        &handle, &value);
    return value;
}

// The parameter is taken by value, so the address passed is that of this function's own copy. It
// is valid only for the duration of the call.
void AnimationOffsetPlayable::set_position(Vector3 value)
{
    ORVEX_ICALL(ORVEX_OFFSET_CALL("INTERNAL_CALL_SetPosition(" ORVEX_HANDLE_TYPE ",OrvexEngine.Vector3&)"), void(const PlayableHandle*, const Vector3*))(
        &handle, &value);
}

// Works like get_position, with the rotation written through an out pointer into a local.
Quaternion AnimationOffsetPlayable::get_rotation()
{
    Quaternion value{};
    ORVEX_ICALL(ORVEX_OFFSET_CALL("INTERNAL_CALL_GetRotation(" ORVEX_HANDLE_TYPE ",OrvexEngine.Quaternion&)"), void(const PlayableHandle*, Quaternion*))(
        &handle, &value);
    return value;
}

// The quaternion goes by address to match the by-reference type in the text. It is passed on
// unchanged, with no normalisation here.
void AnimationOffsetPlayable::set_rotation(Quaternion value)
{
    ORVEX_ICALL(ORVEX_OFFSET_CALL("INTERNAL_CALL_SetRotation(" ORVEX_HANDLE_TYPE ",OrvexEngine.Quaternion&)"),
                void(const PlayableHandle*, const Quaternion*))(&handle, &value);
}

// ---- AnimatorControllerPlayable ------------------------------------------------------------------

using Controller = AnimatorControllerPlayable;

// Handle is a reference type, so &handle is the address of the caller's own handle and not of a
// temporary copy. The name needs no qualification in the parameter list because it follows
// Controller::, whereas a return type written before that would need it.
ScriptRef<RuntimeAnimatorController> Controller::GetAnimatorControllerInternal(Handle handle)
{
    return AdoptResult<RuntimeAnimatorController>(
        ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetAnimatorControllerInternal(" ORVEX_HANDLE_TYPE ")"), ScriptObject*(const PlayableHandle*))(&handle));
}

// One parameter operation by name and by ID: the internal calls INTERNAL_CALL_<Name>String and
// INTERNAL_CALL_<Name>ID.
#define ORVEX_PARAMETER_GETTER(Name, Result, Native, FromNative)                                                                   \
    Result Controller::Name##String(Handle handle, ScriptString* name)                                                            \
    {                                                                                                                             \
        return FromNative(ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_" #Name "String(" ORVEX_HANDLE_TYPE ",System.String)"),   \
                                      Native(const PlayableHandle*, ScriptString*))(&handle, name));                             \
    }                                                                                                                             \
    Result Controller::Name##ID(Handle handle, int32_t id)                                                                         \
    {                                                                                                                             \
        return FromNative(ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_" #Name "ID(" ORVEX_HANDLE_TYPE ",System.Int32)"),        \
                                      Native(const PlayableHandle*, int32_t))(&handle, id));                                     \
    }
// Pass-through conversion for values whose script and native types agree. It can be defined after
// the getter macro because macro bodies are expanded at the point of use, and it must stay defined
// until the setters below have been generated.
#define ORVEX_SAME(value) (value)
// Turns a native 32-bit result into a bool, for the getters whose Native type is int32_t and whose
// Result is bool.
#define ORVEX_TO_BOOL(value) ((value) != 0)
// This line defines GetFloatString and GetFloatID, calling INTERNAL_CALL_GetFloatString and
// INTERNAL_CALL_GetFloatID. The first macro argument supplies both the C++ method name and the
// text looked up, so renaming a method here also changes which internal call is requested.
ORVEX_PARAMETER_GETTER(GetFloat, float, float, ORVEX_SAME)
ORVEX_PARAMETER_GETTER(GetBool, bool, int32_t, ORVEX_TO_BOOL)
ORVEX_PARAMETER_GETTER(GetInteger, int32_t, int32_t, ORVEX_SAME)
ORVEX_PARAMETER_GETTER(IsParameterControlledByCurve, bool, int32_t, ORVEX_TO_BOOL)
#undef ORVEX_PARAMETER_GETTER

#define ORVEX_PARAMETER_SETTER(Name, Value, ValueText, Native, ToNative)                                                           \
    void Controller::Name##String(Handle handle, ScriptString* name, Value value)                                                 \
    {                                                                                                                             \
        ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_" #Name "String(" ORVEX_HANDLE_TYPE ",System.String," ValueText ")"),        \
                    void(const PlayableHandle*, ScriptString*, Native))(&handle, name, ToNative(value));                          \
    }                                                                                                                             \
    void Controller::Name##ID(Handle handle, int32_t id, Value value)                                                             \
    {                                                                                                                             \
        ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_" #Name "ID(" ORVEX_HANDLE_TYPE ",System.Int32," ValueText ")"),             \
                    void(const PlayableHandle*, int32_t, Native))(&handle, id, ToNative(value));                                  \
    }
#define ORVEX_FROM_BOOL(value) ((value) ? 1 : 0)
ORVEX_PARAMETER_SETTER(SetFloat, float, "System.Single", float, ORVEX_SAME)
ORVEX_PARAMETER_SETTER(SetBool, bool, "System.Boolean", int32_t, ORVEX_FROM_BOOL)
ORVEX_PARAMETER_SETTER(SetInteger, int32_t, "System.Int32", int32_t, ORVEX_SAME)
#undef ORVEX_PARAMETER_SETTER
#undef ORVEX_FROM_BOOL
#undef ORVEX_TO_BOOL
#undef ORVEX_SAME

#define ORVEX_TRIGGER(Name)                                                                                                        \
    void Controller::Name##String(Handle handle, ScriptString* name)                                                              \
    {                                                                                                                             \
        ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_" #Name "String(" ORVEX_HANDLE_TYPE ",System.String)"),                    \
                    void(const PlayableHandle*, ScriptString*))(&handle, name);                                                   \
    }                                                                                                                             \
    void Controller::Name##ID(Handle handle, int32_t id)                                                                          \
    {                                                                                                                             \
        ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_" #Name "ID(" ORVEX_HANDLE_TYPE ",System.Int32)"), void(const PlayableHandle*, int32_t))( \
            &handle, id);                                                                                                         \
    }
ORVEX_TRIGGER(SetTrigger)
ORVEX_TRIGGER(ResetTrigger)
#undef ORVEX_TRIGGER

int32_t Controller::GetLayerCountInternal(Handle handle)
{
    // The count needs no conversion, as both sides use a 32-bit integer.
    return ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetLayerCountInternal(" ORVEX_HANDLE_TYPE ")"), int32_t(const PlayableHandle*))(&handle);
}

// The layer index is not range-checked here; the string that comes back is wrapped in a ScriptRef
// before it reaches the caller.
ScriptRef<ScriptString> Controller::GetLayerNameInternal(Handle handle, int32_t layerIndex)
{
    return AdoptResult<ScriptString>(ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetLayerNameInternal(" ORVEX_HANDLE_TYPE ",System.Int32)"),
                                                 ScriptString*(const PlayableHandle*, int32_t))(&handle, layerIndex));
}

// The engine's number is returned untouched, so a caller looking up a name that may not exist has
// to interpret the result itself.
int32_t Controller::GetLayerIndexInternal(Handle handle, ScriptString* layerName)
{
    return ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetLayerIndexInternal(" ORVEX_HANDLE_TYPE ",System.String)"),
                       int32_t(const PlayableHandle*, ScriptString*))(&handle, layerName);
}

float Controller::GetLayerWeightInternal(Handle handle, int32_t layerIndex)
{
    return ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetLayerWeightInternal(" ORVEX_HANDLE_TYPE ",System.Int32)"),
                       float(const PlayableHandle*, int32_t))(&handle, layerIndex);
}

// Neither the index nor the weight is checked or clamped before the call; a weight of 1.5, for
// example, is passed on as 1.5.
void Controller::SetLayerWeightInternal(Handle handle, int32_t layerIndex, float weight)
{
    ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_SetLayerWeightInternal(" ORVEX_HANDLE_TYPE ",System.Int32,System.Single)"),
                void(const PlayableHandle*, int32_t, float))(&handle, layerIndex, weight);
}

// The state and transition records come back through an out argument, filled into a zeroed local.
#define ORVEX_RECORD(Name, Record, RecordText)                                                                                    \
    Record Controller::Name(Handle handle, int32_t layerIndex)                                                                    \
    {                                                                                                                             \
        Record record{};                                                                                                          \
        ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_" #Name "(" ORVEX_HANDLE_TYPE ",System.Int32,OrvexEngine." RecordText "&)"), \
                    void(const PlayableHandle*, int32_t, Record*))(&handle, layerIndex, &record);                                 \
        return record;                                                                                                            \
    }
// The record type is given twice, as a C++ type and as text, and both must name the same struct
// because the engine writes through a pointer of that type. The Name argument already ends in
// Internal, so the text becomes INTERNAL_CALL_GetCurrentAnimatorStateInfoInternal.
ORVEX_RECORD(GetCurrentAnimatorStateInfoInternal, AnimatorStateInfo, "AnimatorStateInfo")
ORVEX_RECORD(GetNextAnimatorStateInfoInternal, AnimatorStateInfo, "AnimatorStateInfo")
ORVEX_RECORD(GetAnimatorTransitionInfoInternal, AnimatorTransitionInfo, "AnimatorTransitionInfo")
#undef ORVEX_RECORD

ScriptRef<ScriptArray> Controller::GetCurrentAnimatorClipInfoInternal(Handle handle, int32_t layerIndex)
{
    // This form returns an array object, unlike the overload that fills a list supplied by the
    // caller.
    return AdoptResult<ScriptArray>(ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetCurrentAnimatorClipInfoInternal(" ORVEX_HANDLE_TYPE ",System.Int32)"),
                                                ScriptArray*(const PlayableHandle*, int32_t))(&handle, layerIndex));
}

// Counterpart for the next clips. Current and next are two separate internal calls here, while the
// list and count forms use one call with a flag.
ScriptRef<ScriptArray> Controller::GetNextAnimatorClipInfoInternal(Handle handle, int32_t layerIndex)
{
    return AdoptResult<ScriptArray>(ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetNextAnimatorClipInfoInternal(" ORVEX_HANDLE_TYPE ",System.Int32)"),
                                                ScriptArray*(const PlayableHandle*, int32_t))(&handle, layerIndex));
}

namespace playables_detail
{
// Shared body of the two list overloads; current selects which set of clips is requested. Unlike
// the static forms, this call takes the playable object itself as well as the address of its
// handle, so it needs an instance. The list travels as a plain ScriptObject because the signature
// declares System.Object.
void FillClipInfos(Controller& playable, int32_t layerIndex, bool current, ScriptList* clips)
{
    if (clips == nullptr)
        ScriptRaise(ScriptArgumentNullException("clips"));
    ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetAnimatorClipInfoInternal(OrvexEngine.Experimental.Director.AnimatorControllerPlayable," ORVEX_HANDLE_TYPE
                                      ",System.Int32,System.Boolean,System.Object)"),
                void(ScriptObject*, const PlayableHandle*, int32_t, int32_t, ScriptObject*))(&playable, &playable.handle, layerIndex, current ? 1 : 0, clips);
}
} // namespace playables_detail

// Passes true, which reaches the engine as 1; the next-clip overload passes false, which becomes
// 0.
void Controller::GetCurrentAnimatorClipInfo(int32_t layerIndex, ScriptList* clips) { playables_detail::FillClipInfos(*this, layerIndex, true, clips); }
void Controller::GetNextAnimatorClipInfo(int32_t layerIndex, ScriptList* clips) { playables_detail::FillClipInfos(*this, layerIndex, false, clips); }

// Uses the same flag as FillClipInfos: true asks for the current clips, false for the next ones.
// The internal call's name ends in Internal although the method's does not, so the text cannot be
// derived from the method name.
int32_t Controller::GetAnimatorClipInfoCount(Handle handle, int32_t layerIndex, bool current)
{
    return ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetAnimatorClipInfoCountInternal(" ORVEX_HANDLE_TYPE ",System.Int32,System.Boolean)"),
                       int32_t(const PlayableHandle*, int32_t, int32_t))(&handle, layerIndex, current ? 1 : 0);
}

// The integer answer is reduced to a bool, so nonzero values other than 1 also mean true.
bool Controller::IsInTransitionInternal(Handle handle, int32_t layerIndex)
{
    return ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_IsInTransitionInternal(" ORVEX_HANDLE_TYPE ",System.Int32)"),
                       int32_t(const PlayableHandle*, int32_t))(&handle, layerIndex) != 0;
}

ScriptRef<ScriptString> Controller::ResolveHashInternal(Handle handle, int32_t hash)
{
    return AdoptResult<ScriptString>(ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_ResolveHashInternal(" ORVEX_HANDLE_TYPE ",System.Int32)"),
                                                 ScriptString*(const PlayableHandle*, int32_t))(&handle, hash));
}

// layerIndex and stateID are both 32-bit integers, so swapping them compiles without complaint.
// The order here has to stay layer first, then state.
bool Controller::HasStateInternal(Handle handle, int32_t layerIndex, int32_t stateID)
{
    return ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_HasStateInternal(" ORVEX_HANDLE_TYPE ",System.Int32,System.Int32)"),
                       int32_t(const PlayableHandle*, int32_t, int32_t))(&handle, layerIndex, stateID) != 0;
}

int32_t Controller::GetParameterCountInternal(Handle handle)
{
    return ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetParameterCountInternal(" ORVEX_HANDLE_TYPE ")"), int32_t(const PlayableHandle*))(&handle);
}

// Hands back the whole parameter array in one call. GetParameter builds on it, so reading the
// parameters one at a time repeats this call for every element; a loop over them does better to
// fetch the array once.
ScriptRef<ScriptArray> Controller::GetParametersArray(Handle handle)
{
    return AdoptResult<ScriptArray>(
        ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_GetParametersArrayInternal(" ORVEX_HANDLE_TYPE ")"), ScriptArray*(const PlayableHandle*))(&handle));
}

// Fetches the full array and then picks one element, so the bounds come from the same array that
// is read and not from a separate parameter count.
ScriptRef<AnimatorControllerParameter> Controller::GetParameter(int32_t index)
{
    ScriptRef<ScriptArray> parameters = GetParametersArray(handle);
    // The negative test must come first, since the cast to size_t would turn -1 into a huge
    // number. With 3 parameters, indices 0 to 2 pass, while 3 fails because 3 >= 3; with an empty
    // array every index raises.
    if (index < 0 || size_t(index) >= ScriptArrayLength(parameters.Get()))
        RaiseScriptException(ScriptGetCorlibClasses().indexOutOfRangeException, "Index was outside the bounds of the array.");
    return ArrayElement<AnimatorControllerParameter>(parameters.Get(), size_t(index));
}

// Takes no handle, so the hash does not depend on a node and can be computed once and reused. Its
// text also lacks the INTERNAL_CALL_ prefix that the handle-taking calls carry.
int32_t Controller::StringToHash(ScriptString* name)
{
    return ORVEX_ICALL(ORVEX_CONTROLLER_CALL("StringToHash(System.String)"), int32_t(ScriptString*))(name);
}

// The argument order is hash, duration, layer, time. Defaults are already filled in by the
// caller's side, so a layer of -1 arrives here as an ordinary value and is passed on as is.
void Controller::CrossFadeInFixedTime(Handle handle, int32_t stateNameHash, float transitionDuration, int32_t layer, float fixedTime)
{
    ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_CrossFadeInFixedTimeInternal(" ORVEX_HANDLE_TYPE ",System.Int32,System.Single,System.Int32,System.Single)"),
                void(const PlayableHandle*, int32_t, float, int32_t, float))(&handle, stateNameHash, transitionDuration, layer, fixedTime);
}

// CrossFade(name, 0.25f) on an instance hashes the name, then arrives here with duration 0.25,
// layer -1 and normalizedTime negative infinity. That infinity is passed on deliberately as the
// default, so a finite-value check here would break the short form.
void Controller::CrossFade(Handle handle, int32_t stateNameHash, float transitionDuration, int32_t layer, float normalizedTime)
{
    ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_CrossFadeInternal(" ORVEX_HANDLE_TYPE ",System.Int32,System.Single,System.Int32,System.Single)"),
                void(const PlayableHandle*, int32_t, float, int32_t, float))(&handle, stateNameHash, transitionDuration, layer, normalizedTime);
}

// There is no duration, so the layer directly follows the hash. Both are 32-bit integers, and
// exchanging them would not be caught by the compiler.
void Controller::PlayInFixedTime(Handle handle, int32_t stateNameHash, int32_t layer, float fixedTime)
{
    ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_PlayInFixedTimeInternal(" ORVEX_HANDLE_TYPE ",System.Int32,System.Int32,System.Single)"),
                void(const PlayableHandle*, int32_t, int32_t, float))(&handle, stateNameHash, layer, fixedTime);
}

// Differs from PlayInFixedTime in the internal call used and in the unit of the last argument. The
// instance overloads of the same name are told apart by their first parameter, which is a name or
// a hash and not a handle.
void Controller::Play(Handle handle, int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    ORVEX_ICALL(ORVEX_CONTROLLER_CALL("INTERNAL_CALL_PlayInternal(" ORVEX_HANDLE_TYPE ",System.Int32,System.Int32,System.Single)"),
                void(const PlayableHandle*, int32_t, int32_t, float))(&handle, stateNameHash, layer, normalizedTime);
}

// Order matters: a class pointer must be obtained before it is used as a field type or as a
// parent. PlayableHandle therefore precedes Playable, Playable precedes AnimationPlayable, and the
// concrete animation classes come last.
void RegisterPlayableClasses(ScriptImage* image)
{
    const char* ns = "OrvexEngine.Experimental.Director";
    ScriptClass* handle = RegisterScriptValueTypeOf<PlayableHandle>(image, ns, "PlayableHandle");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Offsets given to EnsureScriptField are 16 more than those within the C++ struct, leaving
    // room for the object header in front. The pointer at struct offset 0 is therefore registered
    // at 16.
    EnsureScriptField(handle, "m_Handle", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    // Struct offset 8, after the 8-byte pointer, plus 16 gives 24. m_Padding is not registered; it
    // only fills the struct up to 16 bytes.
    EnsureScriptField(handle, "m_Version", ScriptTypeOf(c.int32), kScriptFieldPrivate, 24);
    ScriptClass* playable = RegisterScriptClassOf<Playable>(image, ns, "Playable", nullptr);
    // The handle is the first member after the ScriptObject base, hence 16. Adding a member before
    // it in Playable would make this number wrong.
    EnsureScriptField(playable, "handle", ScriptTypeOf(handle), kScriptFieldPrivate, 16);
    // The parent argument mirrors the C++ inheritance, and the five classes below take this one as
    // their parent in turn.
    ScriptClass* animation = RegisterScriptClassOf<AnimationPlayable>(image, ns, "AnimationPlayable", playable);
    RegisterScriptClassOf<AnimationClipPlayable>(image, ns, "AnimationClipPlayable", animation);
    RegisterScriptClassOf<AnimationOffsetPlayable>(image, ns, "AnimationOffsetPlayable", animation);
    RegisterScriptClassOf<AnimationMixerPlayable>(image, ns, "AnimationMixerPlayable", animation);
    RegisterScriptClassOf<AnimationLayerMixerPlayable>(image, ns, "AnimationLayerMixerPlayable", animation);
    RegisterScriptClassOf<AnimatorControllerPlayable>(image, ns, "AnimatorControllerPlayable", animation);

    // FrameData goes through EnsureScriptValueField, whose offsets are those within the bare
    // struct and start at 0. Mixing up the two helpers would shift the fields by 16 bytes.
    ScriptClass* frame = RegisterScriptValueTypeOf<FrameData>(image, ns, "FrameData");
    EnsureScriptValueField(frame, "m_FrameID", ScriptTypeOf(c.uint64), kScriptFieldPrivate, 0);
    // Stored as a double, so it takes bytes 8 to 15 and the next field starts at 16. The C++
    // accessor narrows it to float only when read.
    EnsureScriptValueField(frame, "m_DeltaTime", ScriptTypeOf(c.doubleClass), kScriptFieldPrivate, 8);
    EnsureScriptValueField(frame, "m_Weight", ScriptTypeOf(c.single), kScriptFieldPrivate, 16);
    EnsureScriptValueField(frame, "m_EffectiveWeight", ScriptTypeOf(c.single), kScriptFieldPrivate, 20);
    EnsureScriptValueField(frame, "m_EffectiveSpeed", ScriptTypeOf(c.single), kScriptFieldPrivate, 24);
    // The last field occupies bytes 28 to 31, which completes the 32 bytes asserted for the
    // struct. Inserting or resizing a field means updating the offsets after it.
    EnsureScriptValueField(frame, "m_Flags", ScriptTypeOf(c.int32), kScriptFieldPrivate, 28);
    // The parent is playable and not animation, as in C++, so a script playable is not an
    // AnimationPlayable.
    ScriptClass* script = RegisterScriptClassOf<ScriptPlayable>(image, ns, "ScriptPlayable", playable);
    // The final number is the count of script parameters and must match the C++ callback:
    // PrepareFrame takes only the FrameData, hence 1.
    EnsureScriptMethod<&ScriptPlayable::PrepareFrame>(script, "PrepareFrame", 1);
    // Two parameters: the frame record and the player data object.
    EnsureScriptMethod<&ScriptPlayable::ProcessFrame>(script, "ProcessFrame", 2);
    EnsureScriptMethod<&ScriptPlayable::OnDestroy>(script, "OnDestroy", 0);
    // Two parameters again, the frame record and the new state as a 32-bit integer; the graph
    // callbacks below take none.
    EnsureScriptMethod<&ScriptPlayable::OnPlayStateChanged>(script, "OnPlayStateChanged", 2);
    EnsureScriptMethod<&ScriptPlayable::OnGraphStart>(script, "OnGraphStart", 0);
    EnsureScriptMethod<&ScriptPlayable::OnGraphStop>(script, "OnGraphStop", 0);
}
} // namespace OrvexEngine
