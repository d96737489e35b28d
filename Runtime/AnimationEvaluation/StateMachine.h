// The controller state machines, once per frame and per state machine: advance the current
// state (and the next one while a transition runs), turn the states' blend trees into input
// weights of the playable graph, take goto requests, test transitions (conditions, exit
// times, triggers, selector states, interruptions) and blend and complete them. The
// playables and the behaviour messages are reached through the two interfaces below, which
// the animator controller playable implements. One job at a time per state machine memory.
#pragma once

#include "Runtime/AnimationEvaluation/ControllerMemory.h"

namespace vudarav
{
// What the state machine sends state machine behaviours through.
class IStateMachineBehaviourSender
{
public:
    enum : uint32_t
    {
        kOnStateMachineEnter = 32,
        kOnStateMachineExit = 64,
    };
    virtual ~IStateMachineBehaviourSender() {}
    // False once the controller changed under the update (a behaviour reset the animator).
    virtual bool IsValid() = 0;
    virtual bool HasStateMachineBehaviours() = 0;
    virtual void SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t messageID) = 0;
};

// What a state sets on the clip playable of one of its blend tree leaves.
struct ClipStateSettings
{
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    bool m_Loop = false;
};

// What a contributing leaf's clip playable receives before it evaluates.
struct ClipTimeSettings
{
    bool m_IKOnFeet = false;
    double m_LocalTime = 0.0;
    float m_PreviousTime = 0.0f;
    StateMachineMemory* m_Memory = nullptr;
    int32_t m_FirstEval = 0;
    bool m_WriteDefaultValues = true;
    float m_NormalizedTime = 0.0f;
    float m_StateDuration = 0.0f;
    float m_StateSpeed = 1.0f;
    float m_SpeedModifier = 1.0f;
};

// The playables of one motion set: a motion-set mixer whose input 0 is the current state's
// sub-mixer and input 1 the next state's (the interruption pose on the third), each sub-mixer
// holding one clip playable per blend tree leaf and, as its last input, a hold pose.
// `next` selects the sub-mixer: false the current state's, true the next state's.
class MotionSetPlayables
{
public:
    virtual ~MotionSetPlayables() {}
    virtual void SetMixerInputWeight(int port, float weight) = 0;
    // Whether the current sub-mixer takes part (false while the interruption pose holds its port).
    virtual bool CurrentParticipates() = 0;
    virtual void EndTransition() = 0;
    virtual void InterruptTransition(bool applyFootIK) = 0;
    virtual void RequestInterruptionPoseCapture() = 0;

    virtual int GetInputCount(bool next) = 0; // including the hold pose
    virtual float GetInputWeight(bool next, int input) = 0;
    virtual void SetInputWeight(bool next, int input, float weight) = 0;
    virtual bool IsInputConnected(bool next, int input) = 0;
    virtual void ConnectClip(bool next, int input, uint32_t clipID) = 0;
    virtual void DisconnectInput(bool next, int input) = 0;
    virtual bool InputPlaysClip(bool next, int input) = 0;
    virtual float GetClipLength(bool next, int input) = 0;
    virtual void SetClipStateSettings(bool next, int input, const ClipStateSettings& settings) = 0;
    virtual void SetClipTimes(bool next, int input, const ClipTimeSettings& settings) = 0;
    virtual int32_t GetClipEventCode(bool next, int input) = 0;
    virtual void SetClipEventCode(bool next, int input, int32_t code) = 0;
    virtual void RequestHoldPoseCapture(bool next) = 0;
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    float m_Speed = 1.0f; // the controller speed
    ValueArray* m_Values = nullptr;
    const float* m_MotionSetTimingWeightArray = nullptr;
    GotoStateRequest* m_GotoStateInfo = nullptr;
    int32_t m_FirstEval = 0; // the controller memory's
    IStateMachineBehaviourSender* m_BehaviourSender = nullptr;
    int32_t m_LayerIndex = 0;
    const AnimationSet* m_AnimationSet = nullptr; // clip lengths of the blend tree leaves
};

// --- Transitions ------------------------------------------------------------------------

struct TransitionTestResult
{
    bool m_Passed = false;
    float m_ExitOffset = 0.0f;
};

bool TestCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters, const ValueArray& values);
// current and previous are the source state's normalized times after and before this frame's advance.
TransitionTestResult TestTransition(const TransitionConstant& transition, const ValueArrayConstant* parameters, const ValueArray& values,
                                    float current, float previous);
// Marks for reset the trigger of every "if" condition; a trigger whose slot lies outside the
// resetFlagCount flags (a constant that does not match its controller) is left alone.
void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* parameters, uint8_t* resetFlags,
                     uint32_t resetFlagCount);
int32_t ResolveDestination(const StateMachineConstant& constant, const StateMachineInput& input, const StateMachineWorkspace& workspace,
                           StateMachineMemory& memory, uint32_t destination);
// The first state whose full path, path or name identifier equals the identifier; -1 when none.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id);

// --- Update -----------------------------------------------------------------------------

void Update(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
            StateMachineWorkspace& workspace);
void EvaluateWithoutTransitions(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                                StateMachineMemory& memory, StateMachineWorkspace& workspace);
} // namespace vudarav
