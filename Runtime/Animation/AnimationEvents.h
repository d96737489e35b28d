// Clip events on their way to scripts: DispatchAnimationEvent calls the event's method on every
// script behaviour of the target's game object that has it (with none or one parameter of the
// accepted kinds), and FireAnimatorClipEvents fires the events of a clip that an animator's
// time window passed, loop by loop. Main thread, with immediate destruction forbidden while a
// handler runs.
#pragma once

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Mono/ScriptingBridge.h"

class AnimationClip;
class Component;

// The script side's AnimationEvent object: its 100-byte body follows the object header.
struct ScriptingAnimationEventBody
{
    float m_Time;
    ScriptRef<ScriptString> m_FunctionName;
    ScriptRef<ScriptString> m_StringParameter;
    ScriptRef<ScriptObject> m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source; // 0 none, 1 a legacy state, 2 an animator
    ScriptRef<ScriptObject> m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    ScriptingAnimatorClipInfo m_AnimatorClipInfo;
};
static_assert(offsetof(ScriptingAnimationEventBody, m_AnimatorClipInfo) + sizeof(ScriptingAnimatorClipInfo) == 100,
              "the event's body is 100 bytes");

struct ScriptingAnimationEvent : ScriptObject
{
    ScriptingAnimationEventBody body;
};

// What an animator passed of one clip in one evaluation. Times are clip seconds and may reach
// past the clip's duration.
struct AnimatorClipEventWindow
{
    AnimationClip* m_Clip = nullptr;
    float m_To = 0.0f;
    float m_From = 0.0f;
    AnimatorStateInfo m_StateInfo;
    NativeAnimatorClipInfo m_ClipInfo{ 0, 0.0f };
    float m_Speed = 1.0f;
    bool m_TimeZero = false; // an event at time 0 fires on the last loop of the window
};

// False when the target's game object is inactive (nothing delivered); true otherwise.
bool DispatchAnimationEvent(AnimationEvent& event, Component& target, AnimationState* state, const AnimatorStateInfo* stateInfo,
                            const NativeAnimatorClipInfo* clipInfo);

// The most loops of a clip one window visits: a window covering more fires the events of the
// last ones (a window that long is no animation anyone watches; its loop count is not bounded
// by anything else).
constexpr int32_t kMaxEventLoopsPerWindow = 1024;

void FireAnimatorClipEvents(AnimationClip& clip, const AnimatorClipEventWindow& window, Component& animator);
