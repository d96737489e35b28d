// Playables (namespace OrvexEngine.Experimental.Director): script objects standing for nodes of
// the engine's playable graphs. An object holds only its PlayableHandle (node and version); every
// operation hands the handle by address to the engine, which checks it first: a handle no
// creation filled (version 0) raises ArgumentException, a deleted node InvalidOperationException.
// Main thread.
#pragma once

#include "ScriptApi/Math/Vector.h"

#include <cstdint>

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
struct AnimatorControllerPlayable : AnimationPlayable
{
};

void RegisterPlayableClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
