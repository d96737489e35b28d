// State machine behaviour messages: the dispatcher that finds the script behaviours attached to
// a (state or state machine hash, layer) key of a controller and calls the message's method on
// each enabled one, in the order of the controller's index list, with the animator, the state
// information and the layer (or the state machine's path hash), and the controller playable
// for methods that take it. The method finders that fill script method cache slots 22-28.
// Main thread only: script code runs.
#pragma once

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/AnimationEvaluation/StateMachine.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

class Animator;
class AnimatorControllerPlayable;
class StateMachineBehaviourVectorDescription;

enum StateMachineBehaviourMessage : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
};

// What a dispatcher asks its owner: validity, the behaviours in use (instance IDs) and the
// controller's ranges and index list.
class StateMachineBehaviourSender : public vudarav::IStateMachineBehaviourSender
{
public:
    virtual const dynamic_array<int32_t>& GetStateMachineBehaviourInstances() = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() = 0;
};

struct BehaviourMessageDispatcher
{
    Animator* animator = nullptr;
    AnimatorControllerPlayable* controllerPlayable = nullptr;
    StateMachineBehaviourSender* sender = nullptr;
};

void InitBehaviourMessageDispatcher(BehaviourMessageDispatcher& dispatcher, StateMachineBehaviourSender* sender);
// True when at least one invocation finished without a script exception.
bool SendStateMessage(BehaviourMessageDispatcher& dispatcher, const AnimatorStateInfo& info, int32_t layerIndex, uint32_t messageID);
bool SendStateMachineMessage(BehaviourMessageDispatcher& dispatcher, uint32_t pathHash, int32_t layerIndex, uint32_t messageID);
bool DispatcherIsValid(BehaviourMessageDispatcher& dispatcher);

// Registers the seven methods in script method cache slots 22-28 with their signature checks.
void RegisterStateMachineBehaviourMethods();
