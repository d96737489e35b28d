// The animator from the script side: the state-machine animation component (parameters by name,
// play and cross-fade by state name, the current state of a layer) and the records it returns.
// State names become their 32-bit hashes (StringToHash: CRC-32 of the UTF-8 bytes, 0 for null and
// for the empty name) before they reach the engine. Main thread.
#pragma once

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MarshalRefusal.h"
#include "ScriptApi/Math/Vector.h"

#include <cstdint>

namespace OrvexEngine
{
struct AnimatorStateInfo
{
    int32_t m_Name;         // the state's name hash
    int32_t m_Path;         // its path hash
    int32_t m_FullPath;     // its full-path hash
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;

    // The hash of the name equals the full-path, the short-name or the path hash.
    bool IsName(ScriptString* name) const;
    bool IsTag(ScriptString* tag) const;
    int32_t get_shortNameHash() const { return m_Name; }
    [[deprecated("Use AnimatorStateInfo.fullPathHash instead.")]] int32_t get_nameHash() const { return m_Path; }
    int32_t get_fullPathHash() const { return m_FullPath; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    float get_speed() const { return m_Speed; }
    float get_speedMultiplier() const { return m_SpeedMultiplier; }
    int32_t get_tagHash() const { return m_Tag; }
    bool get_loop() const { return m_Loop != 0; }
};
static_assert(sizeof(AnimatorStateInfo) == 36, "nine 32-bit fields");

struct AnimatorTransitionInfo
{
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    float m_NormalizedTime;
    bool m_AnyState;
    int32_t m_TransitionType;

    // The hash of the name equals the name hash or the full-path hash (not the user name's).
    bool IsName(ScriptString* name) const;
    bool IsUserName(ScriptString* name) const;
    int32_t get_fullPathHash() const { return m_FullPath; }
    int32_t get_userNameHash() const { return m_UserName; }
    int32_t get_nameHash() const { return m_Name; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    bool get_anyState() const { return m_AnyState; }
    // Bits 1 and 2 of the word (counting from bit 0, the flag every taken transition carries):
    // the entry and the exit flags.
    bool get_typeFlag1() const { return (m_TransitionType & 2) != 0; }
    bool get_typeFlag2() const { return (m_TransitionType & 4) != 0; }

    // The record's marshalled form: anyState a 32-bit 0 or 1 (any value but 0 reads back as
    // true). The engine's calls write the record itself in place; this form is for a caller that
    // marshals it field by field.
    struct Marshaled
    {
        int32_t m_FullPath;
        int32_t m_UserName;
        int32_t m_Name;
        float m_NormalizedTime;
        int32_t m_AnyState;
        int32_t m_TransitionType;
    };
};

inline void MarshalRecordToNative(const AnimatorTransitionInfo& info, AnimatorTransitionInfo::Marshaled* native)
{
    *native = { info.m_FullPath, info.m_UserName, info.m_Name, info.m_NormalizedTime, info.m_AnyState ? 1 : 0, info.m_TransitionType };
}
inline void MarshalRecordFromNative(const AnimatorTransitionInfo::Marshaled* native, AnimatorTransitionInfo& info)
{
    info = { native->m_FullPath, native->m_UserName, native->m_Name, native->m_NormalizedTime, native->m_AnyState != 0, native->m_TransitionType };
}

struct AnimatorControllerParameter : ScriptObject
{
    ScriptRef<ScriptString> m_Name;
    int32_t m_Type;
    float m_DefaultFloat;
    int32_t m_DefaultInt;
    bool m_DefaultBool;

    ScriptString* get_name() const { return m_Name.Get(); }
    // Only an object of exactly this class with equal fields (a NaN default float never is).
    bool Equals(const ScriptObject* other) const;
    // The hash of the name; a null name raises NullReferenceException.
    int32_t GetHashCode() const;
};

// A clip the animator evaluated: the clip's instance ID (0 once the clip is gone) and a second
// value the engine copies from its clip entry.
struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;
};

struct AnimationState;

// The record a clip hands to the method it calls at a given time, laid out as the engine fills
// it. The state sender is set for events the legacy animation fired (source 1), the state and
// clip records for events an animator fired (source 2).
struct AnimationEvent : ScriptObject
{
    static constexpr MarshalRefusal kMarshalRefusal{ "m_StateSender", "AnimationEvent" };

    float m_Time;
    ScriptRef<ScriptString> m_FunctionName;
    ScriptRef<ScriptString> m_StringParameter;
    ScriptRef<Object> m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source; // 0 none, 1 the legacy animation, 2 an animator
    ScriptRef<ScriptObject> m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    // Time 0, empty function name and string parameter, everything else zero.
    static ScriptRef<AnimationEvent> New();

    float get_time() const { return m_Time; }
    void set_time(float value) { m_Time = value; }
    ScriptString* get_functionName() const { return m_FunctionName.Get(); }
    void set_functionName(ScriptString* value) { m_FunctionName = ScriptRef<ScriptString>(value); }
    ScriptString* get_stringParameter() const { return m_StringParameter.Get(); }
    void set_stringParameter(ScriptString* value) { m_StringParameter = ScriptRef<ScriptString>(value); }
    [[deprecated("Use stringParameter instead")]] ScriptString* get_data() const { return m_StringParameter.Get(); }
    [[deprecated("Use stringParameter instead")]] void set_data(ScriptString* value) { m_StringParameter = ScriptRef<ScriptString>(value); }
    Object* get_objectReferenceParameter() const { return m_ObjectReferenceParameter.Get(); }
    void set_objectReferenceParameter(Object* value) { m_ObjectReferenceParameter = ScriptRef<Object>(value); }
    float get_floatParameter() const { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() const { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    int32_t get_messageOptions() const { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_firedByLegacyAnimation() const { return m_Source == 1; }
    bool get_firedByAnimator() const { return m_Source == 2; }
    // Each logs an error first when the event came from the other source, then returns the
    // stored value anyway.
    ScriptObject* get_animationState() const;
    AnimatorStateInfo get_animatorStateInfo() const;
    AnimatorClipInfo get_animatorClipInfo() const;
    // 33 x the hash of the function name + the bit pattern of the time, wrapping; a null
    // function name raises NullReferenceException.
    int32_t GetHashCode() const;
};

// The controller asset an animator runs (an engine object).
struct RuntimeAnimatorController : Object
{
};

struct Animator : Behaviour
{
    void SetBool(ScriptString* name, bool value);
    void SetTrigger(ScriptString* name);
    void ResetTrigger(ScriptString* name);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    void CrossFade(ScriptString* stateName, float transitionDuration, int32_t layer, float normalizedTime);
    // Layer -1 and normalized time negative infinity: the engine's defaults.
    void Play(ScriptString* stateName);
    void Play(ScriptString* stateName, int32_t layer, float normalizedTime);
    void set_runtimeAnimatorController(RuntimeAnimatorController* controller);
    bool get_hasBoundPlayables();
    static int32_t StringToHash(ScriptString* name);
};

// A bone of an avatar's skeleton description (56 bytes): its name and its parent's, its rest
// position, rotation and scale.
struct SkeletonBone
{
    ScriptString* name;
    ScriptString* parentName;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;

    // Obsolete: always 0, writes ignored.
    int32_t get_transformModified() const { return 0; }
    void set_transformModified(int32_t) {}
};

struct AnimatorControllerPlayable;

// The base of the scripts a controller's states carry; the engine calls the state messages
// ("OnStateEnter", "OnStateUpdate", "OnStateExit", "OnStateMove", "OnStateIK",
// "OnStateMachineEnter", "OnStateMachineExit") a subclass defines. The base declares each in
// both forms with an empty body, for a subclass to override; the engine never calls these.
struct StateMachineBehaviour : ScriptableObject
{
    void OnStateEnter(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateExit(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateMove(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateIK(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateMachineEnter(Animator*, int32_t) {}
    void OnStateMachineExit(Animator*, int32_t) {}
    void OnStateEnter(Animator*, AnimatorStateInfo, int32_t, AnimatorControllerPlayable*) {}
    void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t, AnimatorControllerPlayable*) {}
    void OnStateExit(Animator*, AnimatorStateInfo, int32_t, AnimatorControllerPlayable*) {}
    void OnStateMove(Animator*, AnimatorStateInfo, int32_t, AnimatorControllerPlayable*) {}
    void OnStateIK(Animator*, AnimatorStateInfo, int32_t, AnimatorControllerPlayable*) {}
    void OnStateMachineEnter(Animator*, int32_t, AnimatorControllerPlayable*) {}
    void OnStateMachineExit(Animator*, int32_t, AnimatorControllerPlayable*) {}
};

// Marks a StateMachineBehaviour whose one instance all animators of a controller share.
struct SharedBetweenAnimatorsAttribute : ScriptObject
{
};

void RegisterAnimatorClasses(ScriptImage* engineImage);
// The callbacks of StateMachineBehaviour name the playable classes: registered once those are.
void RegisterStateMachineBehaviourCallbacks();
} // namespace OrvexEngine
