// What an animator controller playable makes from a controller constant: the per-layer
// record (controller speed and one goto request per layer), the controller memory initialised
// from the constant, and the controller workspace (per state machine a workspace with its
// blend tree records and an output record, the trigger reset flags, the motion-set timing
// weights); and the small lookups into the constant the state machine update shares. Records
// belong to one controller playable and one job at a time; the constant is shared read-only.
#pragma once

#include "Runtime/AnimationEvaluation/AnimatorMemory.h"
#include "Runtime/AnimationEvaluation/BlendTree.h"
#include "Runtime/AnimationEvaluation/ControllerConstant.h"

namespace vudarav
{
class MotionSetPlayables;

// A goto request of one layer. State identifier 0 continues the running transition.
struct GotoStateRequest
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f; // progress
    float m_TimeOffset = 0.0f;     // seconds
    bool m_FixedDuration = false;
};
static_assert(sizeof(GotoStateRequest) == 24, "goto request");

struct ControllerLayerRecord
{
    float m_Speed = 1.0f;
    uint64_t m_Reserved[2] = {0, 0};
    GotoStateRequest* m_GotoStateRequests = nullptr; // one per layer
};
static_assert(sizeof(ControllerLayerRecord) == 32, "per-layer record");

// State event codes written to the output record and to clip playables.
enum StateEventCode : int32_t
{
    kStateEventEntered = 25,
    kStateEventLeft = 26,
    kStateEventContinued = 28,
    kStateEventNone = 128,
};

struct StateMachineOutput
{
    int32_t m_CurrentStateEvent = kStateEventNone;
    int32_t m_NextStateEvent = kStateEventNone;
    int32_t m_InterruptedStateEvent = kStateEventNone;
    MotionSetPlayables* const* m_MotionSetPlayables = nullptr; // one per motion set, filled by the playable
    bool m_IKOnFeet = false;
    bool m_HoldInputUsed = false;
    bool m_TransitionInterrupted = false;
    bool m_ClipsReconnected = false;
    bool m_TransitionCompleted = false;
};
static_assert(sizeof(StateMachineOutput) == 32, "state machine output record");

// Per motion set: the blend tree workspace and the outputs of the current and the next state.
struct MotionSetBlock
{
    BlendTreeWorkspace** m_BlendTreeWorkspace = nullptr;
    BlendTreeOutput** m_BlendTreeOutput = nullptr;
    BlendTreeOutput** m_NextBlendTreeOutput = nullptr;
    uint32_t m_MotionSetCount = 0;
};

struct StateMachineWorkspace
{
    MotionSetBlock* m_MotionSets = nullptr;
    uint32_t m_MaxNodeCount = 0;
    uint32_t m_TriggerResetFlagCount = 0;                 // the controller workspace's
    const ValueArrayConstant* m_ValuesConstant = nullptr; // the controller's parameters
    uint8_t* m_TriggerResetFlags = nullptr;               // one per boolean slot
};
static_assert(sizeof(StateMachineWorkspace) == 32, "state machine workspace");

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    uint8_t* m_TriggerResetFlags = nullptr; // one per boolean or trigger parameter slot
    uint32_t m_StateMachineCount = 0;
    uint32_t m_TriggerResetFlagCount = 0;
    float* m_MotionSetTimingWeights = nullptr; // sized by the largest motion set count
};
static_assert(sizeof(ControllerWorkspace) == 40, "controller workspace");

ControllerLayerRecord* CreateControllerLayerRecord(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerLayerRecord(ControllerLayerRecord* record, memory::Allocator& allocator);
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);

// The blend tree a state plays in a motion set, null for none.
const BlendTreeConstant* GetBlendTreeConstant(const StateConstant& state, uint32_t motionSet);
// The running transition: null when none, an any-state transition when the source is -1.
const TransitionConstant* GetActiveTransitionConstant(const StateMachineConstant& constant, const StateMachineMemory& memory);
inline bool IsInAnyStateTransition(const StateMachineMemory& memory) { return memory.m_TransitionSourceStateIndex == -1; }
// The largest node count over every blend tree of every state.
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant);
} // namespace vudarav
