// Small records of the script API: the curve key Keyframe, the 32-layer bit set LayerMask,
// TrackedReference (a handle compared by the native object it tracks) and the AnimationState
// that derives from it, HumanBone (a bone's two
// names and its limits, with the form it takes on its way to the engine) and RemoteSettings (the
// listeners the engine calls through CallOnUpdate when new remote settings arrived). Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>

namespace OrvexEngine
{
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    Keyframe() : m_Time(0.0f), m_Value(0.0f), m_InTangent(0.0f), m_OutTangent(0.0f) {}
    Keyframe(float time, float value) : m_Time(time), m_Value(value), m_InTangent(0.0f), m_OutTangent(0.0f) {}
    Keyframe(float time, float value, float inSlope, float outSlope) : m_Time(time), m_Value(value), m_InTangent(inSlope), m_OutTangent(outSlope) {}

    float get_time() const { return m_Time; }
    void set_time(float value) { m_Time = value; }
    float get_value() const { return m_Value; }
    void set_value(float value) { m_Value = value; }
    float get_inSlope() const { return m_InTangent; }
    void set_inSlope(float value) { m_InTangent = value; }
    float get_outSlope() const { return m_OutTangent; }
    void set_outSlope(float value) { m_OutTangent = value; }
    // The record has no tangent mode: always 0, and setting it does nothing.
    int32_t get_tangentMode() const { return 0; }
    void set_tangentMode(int32_t) {}
};
static_assert(sizeof(Keyframe) == 16, "time, value, in slope, out slope as the engine lays them out");

struct LayerMask
{
    int32_t m_Mask; // bit n = layer n

    // Both conversions copy the bits unchanged.
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_Implicit(int32_t value) { return LayerMask{ value }; }
};
static_assert(sizeof(LayerMask) == 4, "one 32-bit mask");

struct TrackedReference : ScriptObject
{
    void* m_Ptr; // the tracked native object; null when it tracks nothing

    // Both null: true; one null: true when the other tracks nothing; else the same native object.
    static bool op_Equality(const TrackedReference* x, const TrackedReference* y);
    static bool op_Inequality(const TrackedReference* x, const TrackedReference* y) { return !op_Equality(x, y); }
    // An object of another class compares as null.
    bool Equals(const ScriptObject* other) const;
    int32_t GetHashCode() const { return int32_t(uint32_t(reinterpret_cast<uintptr_t>(m_Ptr))); }
};

// A legacy animation state as scripts see it: the engine makes one when an event fired by the
// state goes to a handler, and clears its pointer when the state goes.
struct AnimationState : TrackedReference
{
};

// A bone of a humanoid description: the model's bone name, the human bone it stands for, and a
// limit block this layer copies unread.
struct HumanBone
{
    ScriptRef<ScriptString> m_BoneName;
    ScriptRef<ScriptString> m_HumanName;
    uint8_t limit[48];

    ScriptString* get_boneName() const { return m_BoneName.Get(); }
    void set_boneName(ScriptString* value) { m_BoneName = ScriptRef<ScriptString>(value); }
    ScriptString* get_humanName() const { return m_HumanName.Get(); }
    void set_humanName(ScriptString* value) { m_HumanName = ScriptRef<ScriptString>(value); }
};

// The record as the engine takes it: the names as UTF-8 strings the marshalling owns.
struct HumanBoneNative
{
    char* boneName;  // null for a null text
    char* humanName;
    uint8_t limit[48];

    static HumanBoneNative FromScript(const HumanBone& bone);
    HumanBone ToScript() const;
    // Frees the two strings; the record may be cleaned up again.
    void Cleanup();
};

struct RemoteSettings
{
    // No arguments, no result; listeners run in the order they were added.
    struct UpdatedEventHandler : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke() { ScriptDelegateInvoke(this, nullptr); }
    };

    static void add_Updated(UpdatedEventHandler* handler);
    static void remove_Updated(UpdatedEventHandler* handler);
    // The engine's call when new remote settings arrived: runs the listeners, if any. An error a
    // listener raises stops the rest and reaches the caller.
    static void CallOnUpdate();
};

void RegisterEngineRecordClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
