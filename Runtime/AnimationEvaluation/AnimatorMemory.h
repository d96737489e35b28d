// The per-instance memories an animator keeps between frames: AvatarMemory (avatar and feet
// transforms, pivot), ControllerMemory (one StateMachineMemory per state machine, layer
// weights, parameter values) and StateMachineMemory (current, next, exit and interrupted
// state and the running transition). They follow the blob conventions, so an instance's
// state is cloned by writing it with the blob writer and copying the bytes. One evaluation
// job at a time per memory.
#pragma once

#include "Runtime/AnimationEvaluation/ValueArray.h"
#include "Runtime/AnimationEvaluation/Xform.h"

namespace vudarav
{
struct AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;

    static const char* GetTypeString() { return "AvatarMemory"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_AvatarX, "m_AvatarX");
        t.Transfer(m_LeftFootX, "m_LeftFootX");
        t.Transfer(m_RightFootX, "m_RightFootX");
        t.Transfer(m_Pivot, "m_Pivot");
        t.Transfer(m_PivotWeight, "m_PivotWeight");
        t.Transfer(m_FirstEval, "m_FirstEval");
        t.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
    }
};

// How the running transition was started (bits): 1 by the transition search, 2 into a
// state machine entry, 4 out through a state machine exit.
enum TransitionTypeBits : int32_t
{
    kTransitionTypeNormal = 1,
    kTransitionTypeEntry = 2,
    kTransitionTypeExit = 4,
};

struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    int32_t m_CurrentStateIndex = 0;
    int32_t m_NextStateIndex = 0;
    int32_t m_ExitStateIndex = 0;
    int32_t m_InterruptedStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    int32_t m_TransitionType = kTransitionTypeNormal;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_InterruptedStatePreviousTime = 0.0f;
    float m_ExitStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_NextStateBaseDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_InterruptedStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_InterruptedStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    static const char* GetTypeString() { return "StateMachineMemory"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_MotionSetCount, m_MotionSetAutoWeightArray, "m_MotionSetAutoWeightArray");
        t.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
        t.Transfer(m_NextStateIndex, "m_NextStateIndex");
        t.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
        t.Transfer(m_InterruptedStateIndex, "m_InterruptedStateIndex");
        t.Transfer(m_TransitionIndex, "m_TransitionIndex");
        t.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        t.Transfer(m_TransitionType, "m_TransitionType");
        t.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        t.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
        t.Transfer(m_InterruptedStatePreviousTime, "m_InterruptedStatePreviousTime");
        t.Transfer(m_ExitStatePreviousTime, "m_ExitStatePreviousTime");
        t.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
        t.Transfer(m_NextStateDuration, "m_NextStateDuration");
        t.Transfer(m_NextStateBaseDuration, "m_NextStateBaseDuration");
        t.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
        t.Transfer(m_InterruptedStateDuration, "m_InterruptedStateDuration");
        t.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        t.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        t.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        t.Transfer(m_InterruptedStateSpeedModifier, "m_InterruptedStateSpeedModifier");
        t.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
        t.Transfer(m_TransitionTime, "m_TransitionTime");
        t.Transfer(m_TransitionDuration, "m_TransitionDuration");
        t.Transfer(m_TransitionOffset, "m_TransitionOffset");
        t.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
        t.Transfer(m_InTransition, "m_InTransition");
        t.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
        t.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
        t.Transfer(m_FixedTransition, "m_FixedTransition");
        t.Transfer(m_CleanAfterTransition, "m_CleanAfterTransition");
        t.Transfer(m_ResetPlayableGraph, "m_ResetPlayableGraph");
        t.Align();
    }
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;

    static const char* GetTypeString() { return "ControllerMemory"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_StateMachineCount, m_StateMachineMemory, "m_StateMachineMemory");
        t.TransferArray(m_LayerCount, m_LayerWeights, "m_LayerWeights");
        t.Transfer(m_Values, "m_Values");
        t.Transfer(m_FirstEval, "m_FirstEval");
        t.Transfer(m_InPlayback, "m_InPlayback");
        t.Align();
    }
};

// Each writes the memory with the blob writer (no merging of identical arrays), copies the
// bytes into a new 16-byte-aligned block of the allocator and reports its length.
AvatarMemory* CloneAvatarMemory(AvatarMemory& memory, memory::Allocator& allocator, size_t& length);
ControllerMemory* CloneControllerMemory(ControllerMemory& memory, memory::Allocator& allocator, size_t& length);

// Data stored under "m_HumanLayerCount" and "m_HumanLayerArray" of a "ControllerConstant" is
// read into "m_LayerCount" and "m_LayerArray", "m_ID" of a "StateConstant" into "m_PathID".
void RegisterControllerConstantRenames();
} // namespace vudarav
