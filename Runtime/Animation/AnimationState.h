// AnimationState: one playback cursor of the legacy Animation component over one legacy clip:
// its weight, speed, time (unwrapped, double seconds of game time) and wrapped time, wrap and
// blend modes, layer, fade, the clip's event cursor and the curves of its clip that drive each
// of the component's bound properties. Owned by its Animation; linked into its clip's list of
// states so that a clip that changes or goes reaches it. Main thread.
#pragma once

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/ScriptObjectInterface.h"

#include <cstdint>
#include <map>

class Animation;
class Transform;

// Wrap-mode codes as stored in data.
enum AnimationWrapMode : int32_t
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

enum AnimationBlendMode : int32_t
{
    kAnimationBlend = 0,
    kAnimationAdditive = 1,
};

// Weights at or below this count as inactive.
constexpr float kAnimationWeightEpsilon = 1e-4f;

// Time t inside [start, stop) after the wrap mode; invalid modes leave t as it is.
float WrapAnimationTime(float start, float stop, int32_t mode, float t);

class AnimationState;
// The clip's state-list node that leads back to its state.
struct AnimationStateClipLink : AnimationClipStateNode
{
    AnimationState* owner = nullptr;
};

class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kQueued = 0x8,
        kOwnsCurves = 0x10,
        kEndFadeStarted = 0x20,
        kDestroyOnUpdate = 0x40,
        kHasEvents = 0x80,
        kClone = 0x100,
        kCursorSearch = 0x200,
        kCursorNotFound = 0x400,
        kCursorBits = kCursorSearch | kCursorNotFound,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double gameTime);
    void Stop();
    void SetEnabled(bool enabled, double gameTime);
    void SetWrapMode(int32_t mode);
    void SetTime(double seconds);
    void Fade(float target, float length, bool stopWhenFaded);
    // Advances to the game time (time, fade, end-of-clip fade); true when the state stopped.
    // Fires the clip's events on the component on the way.
    bool UpdateTime(double gameTime, Animation& owner);
    void Destroy();
    // The "AnimationState" script object standing for this state, made on first use (the event
    // dispatch hands it to handlers as the event's sender) and held strongly until Destroy,
    // which clears its pointer back to the state. Null when the class is not registered.
    ScriptObject* GetOrCreateScriptWrapper();
    const ManagedObjectHandle& GetScriptWrapperHandle() const { return m_ScriptWrapper; }
    // The clip changed (its range and events) or went (null).
    void OnClipChanged(AnimationClip* clip);

    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    uint16_t GetFlags() const { return m_Flags; }

    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTime(float time) { m_WrappedTime = time; }
    double GetTime() const { return m_Time; }
    int32_t GetLayer() const { return m_Layer; }
    // The component sorts its states again on its next update.
    void SetLayer(int32_t layer)
    {
        m_Layer = layer;
        m_PendingDirty |= 2;
    }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    float GetStartTime() const { return m_Start; }
    float GetStopTime() const { return m_Stop; }
    float GetTimeAtStop() const { return m_TimeAtStop; }
    float GetEndFadeLength() const { return m_EndFadeLength; }
    void SetEndFadeLength(float length) { m_EndFadeLength = length; }
    double GetLastUpdateTime() const { return m_LastUpdateTime; }
    void SetLastUpdateTime(double time) { m_LastUpdateTime = time; }
    uint32_t TakePendingDirtyFlags()
    {
        const uint32_t flags = m_PendingDirty;
        m_PendingDirty = 0;
        return flags;
    }
    void SetPendingDirtyFlags(uint32_t flags) { m_PendingDirty = flags; }
    AnimationClip* GetClip() const { return m_Clip; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const core::string& name) { m_ParentName = name; }
    void SetCursorBits(uint16_t bits) { m_Flags = uint16_t((m_Flags & ~kCursorBits) | bits); }

    // One curve per bound property of the component: the clip's curve that drives it, or null.
    dynamic_array<const void*>& GetCurves() { return m_Curves; }
    const dynamic_array<const void*>& GetCurves() const { return m_Curves; }
    // Transform instance ID → recursive; empty: every transform curve applies.
    std::map<int32_t, bool>& GetMixingTransforms() { return m_MixingTransforms; }
    bool AppliesToTransform(const Transform& transform) const;

    float GetSavedWeight() const { return m_SavedWeight; }
    void SetSavedWeight(float weight) { m_SavedWeight = weight; }

private:
    bool FadeStep(bool force, float dt);
    bool UpdateFading(float dt);
    bool FireEvents(Animation& owner, bool forward, bool reversedMapping, float to, float mapStart, double mapOffset);

    // First, so that the state's address is its handle's: the script object's pointer back to
    // the state (its first field) is the holder address the shared counterpart helper stores.
    ManagedObjectHandle m_ScriptWrapper;
    dynamic_array<const void*> m_Curves;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastUpdateTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopMarker = 0.0f;
    float m_EndFadeLength = 0.0f;
    float m_TargetWeight = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventCursor = -1;
    uint32_t m_PendingDirty = 0;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = kAnimationBlend;
    float m_FadeSpeed = 0.0f;
    float m_TimeAtStop = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_Start = 0.0f;
    float m_Stop = 0.0f;
    AnimationClip* m_Clip = nullptr;
    AnimationStateClipLink m_ClipLink;

    void DetachScriptWrapper();
    core::string m_Name;
    core::string m_ParentName;
    std::map<int32_t, bool> m_MixingTransforms;
};
