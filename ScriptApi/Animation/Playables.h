// Playables (namespace OrvexEngine.Experimental.Director): script objects standing for nodes of
// the engine's playable graphs. An object holds only its PlayableHandle (node and version); every
// operation hands the handle by address to the engine, which checks it first: a handle no
// creation filled (version 0) raises ArgumentException, a deleted node InvalidOperationException.
// Main thread.
#pragma once

#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Math/Vector.h"

#include <cstdint>
#include <limits>

namespace OrvexEngine
{
struct PlayableHandle
{
    void* m_Handle; // the engine's node
    int32_t m_Version;
    int32_t m_Padding;

    // The node is there and its version is the handle's.
    bool IsValid() const;
    static bool IsValidInternal(const PlayableHandle& handle);
    bool Equals(const ScriptObject* other) const;
    friend bool operator==(const PlayableHandle& a, const PlayableHandle& b) { return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version; }
    friend bool operator!=(const PlayableHandle& a, const PlayableHandle& b) { return !(a == b); }
    int32_t GetHashCode() const { return int32_t(uint32_t(reinterpret_cast<uintptr_t>(m_Handle)) ^ uint32_t(m_Version)); }
};
static_assert(sizeof(PlayableHandle) == 16, "pointer and 32-bit version, as the engine lays them out");

struct Playable : ScriptObject
{
    PlayableHandle handle;

    // Null raises NullReferenceException.
    static PlayableHandle ToHandle(const Playable* playable);
    bool IsValid() const { return handle.IsValid(); }
};

struct AnimationPlayable : Playable
{
};

struct AnimationClipPlayable : AnimationPlayable
{
    ScriptRef<ScriptObject> get_clip();
    float get_speed();
    void set_speed(float value);
    bool get_applyFootIK();
    void set_applyFootIK(bool value);
    bool get_removeStartOffset();
    void set_removeStartOffset(bool value);
};

struct AnimationOffsetPlayable : AnimationPlayable
{
    Vector3 get_position();
    void set_position(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
};

struct AnimationMixerPlayable : AnimationPlayable
{
};
struct AnimationLayerMixerPlayable : AnimationPlayable
{
};
// The node that runs an animator controller. Every instance operation hands the node's handle
// to the static form of the same shape; parameters go by name or by ID, states by name (hashed
// with StringToHash first) or by hash. The state changes' defaults are filled from the right:
// layer -1, normalized times negative infinity, the cross-fade's fixed time 0 and the play's
// fixed time negative infinity.
struct AnimatorControllerPlayable : AnimationPlayable
{
    static constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();
    using Handle = const PlayableHandle&;

    static ScriptRef<RuntimeAnimatorController> GetAnimatorControllerInternal(Handle handle);
    ScriptRef<RuntimeAnimatorController> get_animatorController() { return GetAnimatorControllerInternal(handle); }

    // Parameters.
    static float GetFloatString(Handle handle, ScriptString* name);
    static float GetFloatID(Handle handle, int32_t id);
    static void SetFloatString(Handle handle, ScriptString* name, float value);
    static void SetFloatID(Handle handle, int32_t id, float value);
    static bool GetBoolString(Handle handle, ScriptString* name);
    static bool GetBoolID(Handle handle, int32_t id);
    static void SetBoolString(Handle handle, ScriptString* name, bool value);
    static void SetBoolID(Handle handle, int32_t id, bool value);
    static int32_t GetIntegerString(Handle handle, ScriptString* name);
    static int32_t GetIntegerID(Handle handle, int32_t id);
    static void SetIntegerString(Handle handle, ScriptString* name, int32_t value);
    static void SetIntegerID(Handle handle, int32_t id, int32_t value);
    static void SetTriggerString(Handle handle, ScriptString* name);
    static void SetTriggerID(Handle handle, int32_t id);
    static void ResetTriggerString(Handle handle, ScriptString* name);
    static void ResetTriggerID(Handle handle, int32_t id);
    static bool IsParameterControlledByCurveString(Handle handle, ScriptString* name);
    static bool IsParameterControlledByCurveID(Handle handle, int32_t id);
    float GetFloat(ScriptString* name) { return GetFloatString(handle, name); }
    float GetFloat(int32_t id) { return GetFloatID(handle, id); }
    void SetFloat(ScriptString* name, float value) { SetFloatString(handle, name, value); }
    void SetFloat(int32_t id, float value) { SetFloatID(handle, id, value); }
    bool GetBool(ScriptString* name) { return GetBoolString(handle, name); }
    bool GetBool(int32_t id) { return GetBoolID(handle, id); }
    void SetBool(ScriptString* name, bool value) { SetBoolString(handle, name, value); }
    void SetBool(int32_t id, bool value) { SetBoolID(handle, id, value); }
    int32_t GetInteger(ScriptString* name) { return GetIntegerString(handle, name); }
    int32_t GetInteger(int32_t id) { return GetIntegerID(handle, id); }
    void SetInteger(ScriptString* name, int32_t value) { SetIntegerString(handle, name, value); }
    void SetInteger(int32_t id, int32_t value) { SetIntegerID(handle, id, value); }
    void SetTrigger(ScriptString* name) { SetTriggerString(handle, name); }
    void SetTrigger(int32_t id) { SetTriggerID(handle, id); }
    void ResetTrigger(ScriptString* name) { ResetTriggerString(handle, name); }
    void ResetTrigger(int32_t id) { ResetTriggerID(handle, id); }
    bool IsParameterControlledByCurve(ScriptString* name) { return IsParameterControlledByCurveString(handle, name); }
    bool IsParameterControlledByCurve(int32_t id) { return IsParameterControlledByCurveID(handle, id); }

    // Layers.
    static int32_t GetLayerCountInternal(Handle handle);
    static ScriptRef<ScriptString> GetLayerNameInternal(Handle handle, int32_t layerIndex);
    static int32_t GetLayerIndexInternal(Handle handle, ScriptString* layerName);
    static float GetLayerWeightInternal(Handle handle, int32_t layerIndex);
    static void SetLayerWeightInternal(Handle handle, int32_t layerIndex, float weight);
    int32_t GetLayerCount() { return GetLayerCountInternal(handle); }
    ScriptRef<ScriptString> GetLayerName(int32_t layerIndex) { return GetLayerNameInternal(handle, layerIndex); }
    int32_t GetLayerIndex(ScriptString* layerName) { return GetLayerIndexInternal(handle, layerName); }
    float GetLayerWeight(int32_t layerIndex) { return GetLayerWeightInternal(handle, layerIndex); }
    void SetLayerWeight(int32_t layerIndex, float weight) { SetLayerWeightInternal(handle, layerIndex, weight); }

    // State and clip records.
    static AnimatorStateInfo GetCurrentAnimatorStateInfoInternal(Handle handle, int32_t layerIndex);
    static AnimatorStateInfo GetNextAnimatorStateInfoInternal(Handle handle, int32_t layerIndex);
    static AnimatorTransitionInfo GetAnimatorTransitionInfoInternal(Handle handle, int32_t layerIndex);
    static ScriptRef<ScriptArray> GetCurrentAnimatorClipInfoInternal(Handle handle, int32_t layerIndex);
    static ScriptRef<ScriptArray> GetNextAnimatorClipInfoInternal(Handle handle, int32_t layerIndex);
    static int32_t GetAnimatorClipInfoCount(Handle handle, int32_t layerIndex, bool current);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex) { return GetCurrentAnimatorStateInfoInternal(handle, layerIndex); }
    AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layerIndex) { return GetNextAnimatorStateInfoInternal(handle, layerIndex); }
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int32_t layerIndex) { return GetAnimatorTransitionInfoInternal(handle, layerIndex); }
    ScriptRef<ScriptArray> GetCurrentAnimatorClipInfo(int32_t layerIndex) { return GetCurrentAnimatorClipInfoInternal(handle, layerIndex); }
    ScriptRef<ScriptArray> GetNextAnimatorClipInfo(int32_t layerIndex) { return GetNextAnimatorClipInfoInternal(handle, layerIndex); }
    // Fill the caller's list of AnimatorClipInfo; a null list raises ArgumentNullException
    // ("clips") and nothing is called.
    void GetCurrentAnimatorClipInfo(int32_t layerIndex, ScriptList* clips);
    void GetNextAnimatorClipInfo(int32_t layerIndex, ScriptList* clips);
    int32_t GetCurrentAnimatorClipInfoCount(int32_t layerIndex) { return GetAnimatorClipInfoCount(handle, layerIndex, true); }
    int32_t GetNextAnimatorClipInfoCount(int32_t layerIndex) { return GetAnimatorClipInfoCount(handle, layerIndex, false); }

    static bool IsInTransitionInternal(Handle handle, int32_t layerIndex);
    static ScriptRef<ScriptString> ResolveHashInternal(Handle handle, int32_t hash);
    static bool HasStateInternal(Handle handle, int32_t layerIndex, int32_t stateID);
    bool IsInTransition(int32_t layerIndex) { return IsInTransitionInternal(handle, layerIndex); }
    ScriptRef<ScriptString> ResolveHash(int32_t hash) { return ResolveHashInternal(handle, hash); }
    bool HasState(int32_t layerIndex, int32_t stateID) { return HasStateInternal(handle, layerIndex, stateID); }

    // Parameters as records.
    static int32_t GetParameterCountInternal(Handle handle);
    static ScriptRef<ScriptArray> GetParametersArray(Handle handle);
    int32_t get_parameterCount() { return GetParameterCountInternal(handle); }
    // Element index of the whole array; outside it raises IndexOutOfRangeException.
    ScriptRef<AnimatorControllerParameter> GetParameter(int32_t index);

    static int32_t StringToHash(ScriptString* name);

    // State changes.
    static void CrossFadeInFixedTime(Handle handle, int32_t stateNameHash, float transitionDuration, int32_t layer = -1, float fixedTime = 0.0f);
    static void CrossFade(Handle handle, int32_t stateNameHash, float transitionDuration, int32_t layer = -1, float normalizedTime = kNegativeInfinity);
    static void PlayInFixedTime(Handle handle, int32_t stateNameHash, int32_t layer = -1, float fixedTime = kNegativeInfinity);
    static void Play(Handle handle, int32_t stateNameHash, int32_t layer = -1, float normalizedTime = kNegativeInfinity);
    void CrossFadeInFixedTime(ScriptString* stateName, float transitionDuration, int32_t layer = -1, float fixedTime = 0.0f)
    {
        CrossFadeInFixedTime(handle, StringToHash(stateName), transitionDuration, layer, fixedTime);
    }
    void CrossFadeInFixedTime(int32_t stateNameHash, float transitionDuration, int32_t layer = -1, float fixedTime = 0.0f)
    {
        CrossFadeInFixedTime(handle, stateNameHash, transitionDuration, layer, fixedTime);
    }
    void CrossFade(ScriptString* stateName, float transitionDuration, int32_t layer = -1, float normalizedTime = kNegativeInfinity)
    {
        CrossFade(handle, StringToHash(stateName), transitionDuration, layer, normalizedTime);
    }
    void CrossFade(int32_t stateNameHash, float transitionDuration, int32_t layer = -1, float normalizedTime = kNegativeInfinity)
    {
        CrossFade(handle, stateNameHash, transitionDuration, layer, normalizedTime);
    }
    void PlayInFixedTime(ScriptString* stateName, int32_t layer = -1, float fixedTime = kNegativeInfinity)
    {
        PlayInFixedTime(handle, StringToHash(stateName), layer, fixedTime);
    }
    void PlayInFixedTime(int32_t stateNameHash, int32_t layer = -1, float fixedTime = kNegativeInfinity)
    {
        PlayInFixedTime(handle, stateNameHash, layer, fixedTime);
    }
    void Play(ScriptString* stateName, int32_t layer = -1, float normalizedTime = kNegativeInfinity) { Play(handle, StringToHash(stateName), layer, normalizedTime); }
    void Play(int32_t stateNameHash, int32_t layer = -1, float normalizedTime = kNegativeInfinity) { Play(handle, stateNameHash, layer, normalizedTime); }
};

// The frame record the engine hands a script playable's frame callbacks (32 bytes).
struct FrameData
{
    uint64_t m_FrameID;
    double m_DeltaTime;
    float m_Weight;
    float m_EffectiveWeight;
    float m_EffectiveSpeed;
    int32_t m_Flags; // 1 manual evaluation, 2 the node's time jumped

    uint64_t get_frameId() const { return m_FrameID; }
    float get_deltaTime() const { return float(m_DeltaTime); }
    float get_weight() const { return m_Weight; }
    float get_effectiveWeight() const { return m_EffectiveWeight; }
    float get_effectiveSpeed() const { return m_EffectiveSpeed; }
};
static_assert(sizeof(FrameData) == 32, "the engine's frame record");

// The base of game-defined playables. The six callbacks have empty bodies for a game's class to
// override; the engine looks them up by name from the game's class up to (not including) this
// one, so a class that overrides none is never called back.
struct ScriptPlayable : Playable
{
    void PrepareFrame(FrameData) {}
    void ProcessFrame(FrameData, ScriptObject* /*playerData*/) {}
    void OnDestroy() {}
    void OnPlayStateChanged(FrameData, int32_t /*newState*/) {}
    void OnGraphStart() {}
    void OnGraphStop() {}
};

void RegisterPlayableClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
