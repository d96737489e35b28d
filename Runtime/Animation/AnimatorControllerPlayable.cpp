/*
 * Runs an animator controller inside a playable graph. SetController binds the controller's
 * constant to new memory, workspace and layer record, builds a private tree of mixers and clip
 * leaves, and clones the state behaviours. On each frame InvokePrepareFrame steps the state
 * machines, which drive that tree through the MotionSet adapters, and passes rebind and
 * post-process requests up to the topmost animation playable. ProcessAnimation then swaps
 * curve-driven parameters with the evaluated values. The parameter, layer and state queries read
 * the same controller memory that the update writes, so they need a bound constant first.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Object.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace animatorcontrollerplayable_detail
{
constexpr uint32_t kNoMessages = 0;
constexpr uint32_t kBehaviourCloneHideFlags = 61;

// The messages a state's event code asks for: entering, staying, leaving.
uint32_t MessagesOfEvent(int32_t code)
{
    // A state that has just been entered gets no update message in that step, and a state that is
    // leaving gets its exit alone, without move or IK.
    switch (code)
    {
        case vudarav::kStateEventEntered:
            return kOnStateEnter | kOnStateMove | kOnStateIK;
        case vudarav::kStateEventContinued:
            return kOnStateUpdate | kOnStateMove | kOnStateIK;
        case vudarav::kStateEventLeft:
            return kOnStateExit;
        default:
            return kNoMessages;
    }
}

// The logged position is this helper's own for every caller, so the message text has to say where
// the trouble arose. Without a context the instance ID is 0.
void Warn(const char* message, const Object* context)
{
    LogMessage(message, 0, "", __LINE__, kLogModeScriptingWarning, context != nullptr ? context->GetInstanceID() : 0);
}
} // namespace animatorcontrollerplayable_detail

using namespace animatorcontrollerplayable_detail;

// ---- The motion-set adapter ------------------------------------------------------------------------

class AnimatorControllerPlayable::MotionSet : public vudarav::MotionSetPlayables
{
public:
    // The adapter only refers to the nodes, which belong to the graph. It must not outlive them,
    // so DestroyInternalGraph deletes the adapters whenever it drops the tree.
    MotionSet(AnimatorControllerPlayable& owner, AnimationStateMachineMixerPlayable& mixer, AnimationPosePlayable& pose)
        : m_Owner(owner), m_Mixer(mixer), m_Pose(pose)
    {
    }

    void SetMixerInputWeight(int port, float weight) override { m_Mixer.SetInputWeight(port, weight); }
    // The pose sits at port 2 at rest. At port 0 it has taken the place of the current state's
    // sub-mixer, whose clips then take no part in the blend.
    bool CurrentParticipates() override { return m_Mixer.GetPosePort() != 0; }
    void EndTransition() override { m_Mixer.EndTransition(); }
    void InterruptTransition(bool applyFootIK) override { m_Mixer.InterruptTransition(applyFootIK); }
    void RequestInterruptionPoseCapture() override
    {
        if (AnimationPosePlayable* pose = m_Mixer.GetInterruptionPose())
            pose->SetCaptureRequested(true);
    }
    int GetInputCount(bool next) override
    {
        // The count includes the hold pose at the end: a sub-mixer built with 4 clip leaves
        // answers 5. Without a sub-mixer the answer is 0, so a loop over the inputs does nothing.
        Playable* sub = Sub(next);
        return sub != nullptr ? sub->GetInputCount() : 0;
    }
    float GetInputWeight(bool next, int input) override
    {
        Playable* sub = Sub(next);
        return sub != nullptr ? sub->GetInputWeight(input) : 0.0f;
    }
    void SetInputWeight(bool next, int input, float weight) override
    {
        // While the interruption pose holds port 0 there is no current sub-mixer, and a weight
        // written for it is dropped.
        if (Playable* sub = Sub(next))
            sub->SetInputWeight(input, weight);
    }
    bool IsInputConnected(bool next, int input) override
    {
        Playable* sub = Sub(next);
        // This asks whether a node is wired to the port, not whether it has anything to play;
        // InputPlaysClip answers the latter.
        return sub != nullptr && sub->GetInput(input) != nullptr;
    }
    void ConnectClip(bool next, int input, uint32_t clipID) override
    {
        // Connecting does not touch the wiring. The leaf made by BuildInternalGraph stays in place
        // and is given another clip, and a request for the hold pose's port is ignored.
        if (AnimationClipPlayable* leaf = Leaf(next, input))
        {
            leaf->SetClip(ControllerClip(m_Owner.GetController(), clipID));
            // The index is kept beside the clip so that RebindClips can look the same entry up
            // again after the controller has been swapped.
            leaf->SetClipIndex(clipID);
        }
    }
    void DisconnectInput(bool next, int input) override
    {
        // The leaf stays wired with no clip, so IsInputConnected still answers true for it while
        // InputPlaysClip answers false.
        if (AnimationClipPlayable* leaf = Leaf(next, input))
            leaf->SetClip(nullptr);
    }
    bool InputPlaysClip(bool next, int input) override
    {
        AnimationClipPlayable* leaf = Leaf(next, input);
        return leaf != nullptr && leaf->GetClip() != nullptr;
    }
    float GetClipLength(bool next, int input) override
    {
        AnimationClipPlayable* leaf = Leaf(next, input);
        // Without a clip the length is 1, not 0, so an empty input never reports a zero length.
        return leaf != nullptr && leaf->GetClip() != nullptr ? leaf->GetClip()->GetAverageDuration() : 1.0f;
    }
    void SetClipStateSettings(bool next, int input, const vudarav::ClipStateSettings& settings) override
    {
        AnimationClipPlayable* leaf = Leaf(next, input);
        if (leaf == nullptr)
            return;
        leaf->SetStateSpeed(settings.m_Speed);
        leaf->SetMirror(settings.m_Mirror);
        leaf->SetStateCycleOffset(settings.m_CycleOffset);
        // The part of the state info that stays fixed while the state plays is kept per side.
        // SetClipTimes adds the timing part, so these settings must arrive first for the leaf's
        // event context to name the right state.
        AnimatorStateInfo& info = m_States[next ? 1 : 0];
        info.m_Name = settings.m_NameID;
        info.m_Path = settings.m_PathID;
        info.m_FullPath = settings.m_FullPathID;
        info.m_Tag = settings.m_TagID;
        info.m_Loop = settings.m_Loop ? 1 : 0;
    }
    void SetClipTimes(bool next, int input, const vudarav::ClipTimeSettings& settings) override
    {
        AnimationClipPlayable* leaf = Leaf(next, input);
        if (leaf == nullptr)
            return;
        leaf->SetTime(settings.m_LocalTime);
        leaf->SetPreviousTime(settings.m_PreviousTime);
        leaf->SetUseDefaultValues(settings.m_WriteDefaultValues);
        leaf->SetAdvanceState(settings.m_FirstEval);
        leaf->SetApplyFootIK(settings.m_IKOnFeet);
        // A copy on purpose: the times below go into this leaf's event context alone and leave the
        // stored identity fields as they are.
        AnimatorStateInfo info = m_States[next ? 1 : 0];
        info.m_NormalizedTime = settings.m_NormalizedTime;
        info.m_Length = settings.m_StateDuration;
        info.m_Speed = settings.m_StateSpeed;
        info.m_SpeedMultiplier = settings.m_SpeedModifier;
        leaf->SetEventContext(settings.m_Memory, info);
    }
    int32_t GetClipEventCode(bool next, int input) override
    {
        AnimationClipPlayable* leaf = Leaf(next, input);
        // A missing leaf reads as having no event, the same as a leaf with nothing to report.
        return leaf != nullptr ? leaf->GetEventFlags() : int32_t(vudarav::kStateEventNone);
    }
    void SetClipEventCode(bool next, int input, int32_t code) override
    {
        if (AnimationClipPlayable* leaf = Leaf(next, input))
            leaf->SetEventFlags(code);
    }
    void RequestHoldPoseCapture(bool next) override
    {
        Playable* sub = Sub(next);
        // The hold pose is the last input by construction, which is what makes the cast below
        // valid. The count check keeps the index from becoming -1.
        if (sub != nullptr && sub->GetInputCount() > 0)
            if (Playable* hold = sub->GetInput(sub->GetInputCount() - 1))
                static_cast<AnimationPosePlayable*>(hold)->SetCaptureRequested(true);
    }

    AnimationStateMachineMixerPlayable& GetMixer() const { return m_Mixer; }

private:
    // The sub-mixer at port 0 (current) or 1 (next); none while the interruption pose holds it.
    Playable* Sub(bool next) const
    {
        Playable* sub = m_Mixer.GetInput(next ? 1 : 0);
        return sub == &m_Pose ? nullptr : sub;
    }
    // A clip leaf: every input of a sub-mixer but its last (the hold pose).
    AnimationClipPlayable* Leaf(bool next, int input) const
    {
        Playable* sub = Sub(next);
        // With 5 inputs, 0 to 3 are clip leaves and 4 is the hold pose. Letting 4 through would
        // cast a pose playable to a clip playable.
        if (sub == nullptr || input < 0 || input + 1 >= sub->GetInputCount())
            return nullptr;
        return static_cast<AnimationClipPlayable*>(sub->GetInput(input));
    }

    AnimatorControllerPlayable& m_Owner;
    AnimationStateMachineMixerPlayable& m_Mixer;
    AnimationPosePlayable& m_Pose;
    // Index 0 belongs to the current side and 1 to the next. The entries belong to the side, not
    // to a leaf, so the leaves of one side share the identity written last.
    AnimatorStateInfo m_States[2];
};

// Looks a clip up by its position in the controller's list. An index past the end, such as 3 in a
// list of three, gives null, and so does a missing controller.
AnimationClip* ControllerClip(RuntimeAnimatorController* controller, uint32_t clipID)
{
    if (controller == nullptr)
        return nullptr;
    const AnimationClipList& clips = controller->GetClipList();
    return clipID < clips.size() ? static_cast<AnimationClip*>(clips[clipID]) : nullptr;
}

// ---- Binding and the internal graph ---------------------------------------------------------------

AnimatorControllerPlayable::AnimatorControllerPlayable() : m_Behaviours(kMemAnimation)
{
    // The dispatcher carries the state behaviours' messages. Its animator is not known yet;
    // AllocateBindings fills it in.
    InitBehaviourMessageDispatcher(m_Dispatcher, this);
    m_Dispatcher.controllerPlayable = this;
    // The prepare traversal does not enter the internal graph: the state machines drive it.
    SetFlag(kFlagTraverseInputs, false);
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // The tree goes before the records, because tearing it down still writes through the workspace
    // that the next call frees.
    DestroyInternalGraph();
    DestroyControllerRecords();
    // This frees only the list of ids. The cloned behaviour objects themselves are destroyed by
    // DestroyStateMachineBehaviours, which Cleanup calls.
    m_Behaviours.clear_dealloc();
}

ScriptClass* AnimatorControllerPlayable::GetScriptClass() const { return GetAnimationScriptClassTable().AnimatorControllerPlayable; }
bool AnimatorControllerPlayable::IsOfScriptClass(const ScriptClass* klass) const
{
    return klass == GetAnimationScriptClassTable().AnimatorControllerPlayable || AnimationPlayable::IsOfScriptClass(klass);
}

void AnimatorControllerPlayable::SetSpeed(float speed) { Playable::SetSpeed(speed); }

const StateMachineBehaviourVectorDescription& AnimatorControllerPlayable::GetStateMachineBehaviourVectorDescription()
{
    // The result is a reference, so without a controller callers get this lasting empty
    // description and not a reference to a temporary.
    static const StateMachineBehaviourVectorDescription none;
    return m_Controller != nullptr ? m_Controller->GetStateMachineBehaviourVectorDescription() : none;
}

void AnimatorControllerPlayable::SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t messageID)
{
    // The state machine update is still walking this animator's memory when the behaviours run:
    // an object destroyed at once here would be freed under it, so only a deferred destroy works.
    RestoreDisallowDestroyFlags forbid(IsImmediateDestroyForbidden() | 1u);
    ::SendStateMachineMessage(m_Dispatcher, fullPathID, layerIndex, messageID);
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    // Setting the controller already in use changes nothing: state, parameters and behaviour
    // clones all carry on.
    if (controller == m_Controller)
        return;
    // Everything built from the old controller is let go while m_Controller and the old workspace
    // are still in place. The old records themselves are freed inside BindControllerConstant, so
    // the tree must be gone before that call.
    DestroyStateMachineBehaviours();
    DestroyInternalGraph();
    DeallocateBindings();
    m_Controller = controller;
    BindControllerConstant();
    // The tree is sized from the constant and the workspace, so it can only be built after they
    // are bound.
    BuildInternalGraph();
    CreateStateMachineBehaviours();
    // Bindings are not made here. The dirty mark makes the next InvokePrepareFrame ask the top of
    // the tree for a rebind.
    m_BindingsDirty = true;
    AdvancePlayableTreeEpoch();
    m_Multithreaded = controller != nullptr && controller->IsMultiThreadedStateMachine();
}

void AnimatorControllerPlayable::AssignController(RuntimeAnimatorController* controller)
{
    // Unlike SetController this swaps the pointer and keeps the bound constant, the memory, the
    // tree and the behaviours, so the state machines do not start over. RebindClips can then move
    // the leaves to the new controller's clips.
    m_Controller = controller;
    m_BindingsDirty = true;
    AdvancePlayableTreeEpoch();
}

void AnimatorControllerPlayable::DestroyControllerRecords()
{
    // The memory has two forms. A nonzero block size means one contiguous block, left by a save or
    // a restore and freed in a single call; zero means the separate allocations of
    // CreateControllerMemory. The wrong choice here would free it with the wrong routine.
    if (m_MemoryBlockSize != 0)
        m_BindingAllocator.Deallocate(m_ControllerMemory);
    else
        vudarav::DestroyControllerMemory(m_ControllerMemory, m_BindingAllocator);
    vudarav::DestroyControllerWorkspace(m_Workspace, m_BindingAllocator);
    vudarav::DestroyControllerLayerRecord(m_LayerRecord, m_BindingAllocator);
    // Cleared so that this can run again, as it does when the destructor follows Cleanup or
    // another controller is bound, without freeing anything twice. The constant is not owned here
    // and is only forgotten.
    m_ControllerMemory = nullptr;
    m_Workspace = nullptr;
    m_LayerRecord = nullptr;
    m_MemoryBlockSize = 0;
    m_Constant = nullptr;
    m_StateMachineCount = 0;
    m_Messages.clear();
}

void AnimatorControllerPlayable::BindControllerConstant()
{
    // Done before any check, so with no controller or an invalid one the playable is left with no
    // constant and a state machine count of 0 and not with stale records.
    DestroyControllerRecords();
    if (m_Controller == nullptr)
        return;
    m_Constant = m_Controller->GetControllerConstant();
    // The controller stays assigned, but without a constant BuildInternalGraph makes no tree and
    // the parameter functions report that nothing is initialized.
    if (m_Constant == nullptr)
    {
        Warn(FormatString("The Animator Controller (%s) you have used is not valid. Animations will not play", m_Controller->GetName()).c_str(),
             m_Controller);
        return;
    }
    m_LayerRecord = vudarav::CreateControllerLayerRecord(*m_Constant, m_BindingAllocator);
    m_ControllerMemory = vudarav::CreateControllerMemory(*m_Constant, m_BindingAllocator);
    m_Workspace = vudarav::CreateControllerWorkspace(*m_Constant, m_BindingAllocator);
    m_StateMachineCount = m_Constant->m_StateMachineCount;
    // There is one entry per state machine, not per layer: layers that share a machine share its
    // messages.
    m_Messages.assign(m_StateMachineCount, StateMessages());
    // Zero marks the new memory as separate allocations, which decides how it is freed later.
    m_MemoryBlockSize = 0;
}

AnimationStateMachineMixerPlayable* AnimatorControllerPlayable::GetMotionSetMixer(uint32_t stateMachine, uint32_t motionSet) const
{
    // Null has two causes: an index out of range, or a motion set that no layer claimed while the
    // tree was being built.
    if (stateMachine >= m_MotionSetMixers.size() || motionSet >= m_MotionSetMixers[stateMachine].size())
        return nullptr;
    return m_MotionSetMixers[stateMachine][motionSet];
}

void AnimatorControllerPlayable::DestroyInternalGraph()
{
    // A graph destroyed whole deletes its nodes in any order: the root may be gone already.
    Playable* root = m_RootMixer != nullptr ? m_RootMixerHandle.GetObject() : nullptr;
    // The check goes through the handle because the raw pointer may no longer point at a live
    // node. Destroying the root's subgraph takes the layer mixers, sub-mixers, leaves and poses
    // with it.
    if (root != nullptr && m_Graph != nullptr && !root->IsDestroyed())
        DestroySubgraph(*m_Graph, m_RootMixerHandle);
    m_RootMixer = nullptr;
    m_RootMixerHandle = PlayableHandle();
    // The adapters are not playables, so destroying the subgraph does not free them.
    for (std::vector<MotionSet*>& sets : m_MotionSets)
        for (MotionSet* set : sets)
            ORVEX_DELETE(set, kMemAnimation);
    m_MotionSets.clear();
    m_MotionSetMixers.clear();
    m_MotionSetPointers.clear();
    // The state machine outputs point into the vectors just cleared. Resetting them keeps a later
    // update from following a dangling array.
    if (m_Workspace != nullptr)
        for (uint32_t s = 0; s < m_Workspace->m_StateMachineCount; ++s)
            m_Workspace->m_StateMachineOutput[s]->m_MotionSetPlayables = nullptr;
}

const vudarav::LayerConstant* AnimatorControllerPlayable::Layer(int32_t layer) const
{
    // The negative test has to come before the unsigned comparison. Many queries below use a null
    // result as their whole validity check: with 2 layers only 0 and 1 pass.
    if (m_Constant == nullptr || layer < 0 || uint32_t(layer) >= m_Constant->m_LayerCount)
        return nullptr;
    return m_Constant->m_LayerArray[layer].Get();
}

void AnimatorControllerPlayable::BuildInternalGraph()
{
    // Rebuilding is allowed, and any earlier tree goes first. If something needed below is
    // missing, the playable is then left with no tree at all.
    DestroyInternalGraph();
    if (m_Controller == nullptr || m_Constant == nullptr || m_Graph == nullptr || m_Workspace == nullptr)
        return;
    PlayableGraphRecord& graph = *m_Graph;
    // The tree has four levels: this layer mixer, one state machine mixer per layer, then a
    // current sub-mixer, a next sub-mixer and an interruption pose, and under each sub-mixer its
    // clip leaves and a hold pose.
    m_RootMixer = CreatePlayable<AnimationLayerMixerPlayable>(graph);
    m_RootMixerHandle = m_RootMixer != nullptr ? m_RootMixer->GetHandle() : PlayableHandle();
    // After an earlier build this playable already has an input, and port 0 is used again; the
    // first time there is none and -1 asks for a new one. InvokePrepareFrame looks for the root at
    // port 0.
    ConnectInternal(m_RootMixer, this, GetInputCount() == 0 ? -1 : 0);
    m_RootMixer->SetLayerMaskSource(m_Constant);
    m_MotionSetMixers.assign(m_StateMachineCount, {});
    m_MotionSets.assign(m_StateMachineCount, {});
    m_MotionSetPointers.assign(m_StateMachineCount, {});
    for (uint32_t s = 0; s < m_StateMachineCount; ++s)
    {
        const uint32_t sets = m_Constant->m_StateMachineArray[s]->m_MotionSetCount;
        // Cells start out null and are filled by the layer that names them. The loops over these
        // tables must therefore expect gaps.
        m_MotionSetMixers[s].assign(sets, nullptr);
        m_MotionSets[s].assign(sets, nullptr);
        m_MotionSetPointers[s].assign(sets, nullptr);
    }
    for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
    {
        const vudarav::LayerConstant& layer = *m_Constant->m_LayerArray[l];
        // Several layers can name the same machine with different motion sets. Set 0 belongs to
        // the layer that leads the machine, the others to layers synchronized with it.
        const uint32_t s = layer.m_StateMachineIndex;
        const uint32_t m = layer.m_StateMachineMotionSetIndex;
        AnimationStateMachineMixerPlayable* f = CreatePlayable<AnimationStateMachineMixerPlayable>(graph);
        // The mixer is connected before the layer's indices are checked. Even a layer without a
        // usable machine takes its port, so input l of the root always belongs to layer l.
        ConnectInternal(f, m_RootMixer, -1);
        m_RootMixer->SetInputWeight(int32_t(l), l == 0 ? 1.0f : m_ControllerMemory->m_LayerWeights[l]);
        if (s >= m_StateMachineCount || m >= m_MotionSetMixers[s].size())
            continue;
        // The new mixer starts with its pose at rest, so memory carried over from an earlier tree
        // must not claim that an interruption is under way.
        m_ControllerMemory->m_StateMachineMemory[s]->m_InInterruptedTransition = false;
        AnimationMixerPlayable* current = CreatePlayable<AnimationMixerPlayable>(graph);
        AnimationMixerPlayable* next = CreatePlayable<AnimationMixerPlayable>(graph);
        AnimationPosePlayable* pose = CreatePlayable<AnimationPosePlayable>(graph);
        // The order of these three fixes the ports: current 0, next 1, pose 2. The adapter and the
        // queries address them by those numbers.
        ConnectInternal(current, f, -1);
        ConnectInternal(next, f, -1);
        ConnectInternal(pose, f, -1);
        f->SetPosePort(2);
        // At the start the current side has the full weight, and the next side and the pose have
        // none.
        f->SetInputWeight(0, 1.0f);
        f->SetInputWeight(1, 0.0f);
        f->SetInputWeight(2, 0.0f);
        // Enough leaves are made at once for the machine's largest node count, so a change of
        // state only has to swap clips and never to add nodes.
        const uint32_t leaves = m_Workspace->m_StateMachineWorkspace[s]->m_MaxNodeCount;
        for (uint32_t k = 0; k < leaves; ++k)
            for (AnimationMixerPlayable* sub : { current, next })
            {
                // Both sub-mixers get a leaf in each round, so leaf k is at port k in both of
                // them.
                ConnectInternal(CreatePlayable<AnimationClipPlayable>(graph), sub, -1);
                sub->SetInputWeight(int32_t(k), 0.0f);
            }
        for (AnimationMixerPlayable* sub : { current, next })
        {
            // The hold pose must be connected after all the leaves. Every loop written as k + 1 <
            // count relies on it being last: with 3 leaves the pose is input 3 and the loop stops
            // after 2.
            ConnectInternal(CreatePlayable<AnimationPosePlayable>(graph), sub, -1);
            sub->SetInputWeight(sub->GetInputCount() - 1, 0.0f);
        }
        m_MotionSetMixers[s][m] = f;
        // If an earlier layer named the same machine and set, its adapter is replaced here and
        // would leak without this.
        ORVEX_DELETE(m_MotionSets[s][m], kMemAnimation);
        m_MotionSets[s][m] = ORVEX_NEW(MotionSet, kMemAnimation)(*this, *f, *pose);
        m_MotionSetPointers[s][m] = m_MotionSets[s][m];
    }
    for (uint32_t s = 0; s < m_StateMachineCount; ++s)
    {
        // The output keeps a raw pointer into this vector. It stays valid because the vector is
        // not resized until DestroyInternalGraph, which also resets the pointer.
        m_Workspace->m_StateMachineOutput[s]->m_MotionSetPlayables = m_MotionSetPointers[s].data();
        vudarav::StateMachineWorkspace& smw = *m_Workspace->m_StateMachineWorkspace[s];
        smw.m_ValuesConstant = m_Constant->m_Values.Get();
        smw.m_TriggerResetFlags = m_Workspace->m_TriggerResetFlags;
        smw.m_TriggerResetFlagCount = m_Workspace->m_TriggerResetFlagCount;
        vudarav::StateMachineInput input;
        // With no time step the pass below sets up the new tree without moving any state forward.
        input.m_DeltaTime = 0.0f;
        input.m_Speed = 1.0f;
        input.m_Values = m_ControllerMemory->m_Values.Get();
        input.m_MotionSetTimingWeightArray = m_Workspace->m_MotionSetTimingWeights;
        input.m_FirstEval = m_ControllerMemory->m_FirstEval;
        input.m_BehaviourSender = this;
        const AnimationSetBindings* bindings = m_Controller->GetControllerCurveBindings();
        input.m_AnimationSet = bindings != nullptr ? bindings->m_AnimationSet : nullptr;
        // Only the layer with set 0 hands its jump requests to the machine; GotoState refuses the
        // other layers for the same reason.
        for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
            if (m_Constant->m_LayerArray[l]->m_StateMachineIndex == s && m_Constant->m_LayerArray[l]->m_StateMachineMotionSetIndex == 0)
            {
                input.m_GotoStateInfo = &m_LayerRecord->m_GotoStateRequests[l];
                input.m_LayerIndex = int32_t(l);
                break;
            }
        std::fill(m_Workspace->m_TriggerResetFlags, m_Workspace->m_TriggerResetFlags + m_Workspace->m_TriggerResetFlagCount, 0);
        // All the machines share this one array, so it is filled again for each of them. In this
        // first pass only the leading set counts towards timing.
        for (uint32_t m = 0; m < m_MotionSetPointers[s].size(); ++m)
            if (m_Workspace->m_MotionSetTimingWeights != nullptr)
                m_Workspace->m_MotionSetTimingWeights[m] = m == 0 ? 1.0f : 0.0f;
        vudarav::EvaluateWithoutTransitions(*m_Constant->m_StateMachineArray[s], input, *m_Workspace->m_StateMachineOutput[s],
                                            *m_ControllerMemory->m_StateMachineMemory[s], smw);
    }
    // Replaces the raw layer weights set while connecting with ones that also include the
    // automatic weight from the state machine memory.
    ApplyLayerWeights();
}

void AnimatorControllerPlayable::ApplyLayerWeights()
{
    if (m_Constant == nullptr || m_ControllerMemory == nullptr || m_RootMixer == nullptr)
        return;
    // Both limits are needed, since the constant gives the number of layers and the mixer the
    // number of ports that exist.
    for (uint32_t l = 0; l < m_Constant->m_LayerCount && int32_t(l) < m_RootMixer->GetInputCount(); ++l)
    {
        const vudarav::LayerConstant& layer = *m_Constant->m_LayerArray[l];
        const float w = m_ControllerMemory->m_LayerWeights[l];
        // A layer without a valid machine or motion set has no automatic weight, and 1 leaves its
        // own weight unchanged.
        float a = 1.0f;
        if (layer.m_StateMachineIndex < m_StateMachineCount)
        {
            const vudarav::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[layer.m_StateMachineIndex];
            if (layer.m_StateMachineMotionSetIndex < memory.m_MotionSetCount)
                a = memory.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex];
        }
        // A layer weight of 0.5 with an automatic weight of 0.8 blends at 0.4. The base layer is
        // held at 1 whatever weight was stored for it.
        m_RootMixer->SetInputWeight(int32_t(l), l == 0 ? 1.0f : w * a);
        if (LayerInfo* info = m_RootMixer->GetLayerInfo(int32_t(l)))
        {
            // The layer info keeps the weight as it was set, 0.5 in that case, without the
            // automatic part. CollectAnimationEvents scales by this value and not by the mixer's.
            info->weight = l == 0 ? 1.0f : w;
            info->additive = layer.m_LayerBlendingMode == 1;
        }
    }
}

void AnimatorControllerPlayable::RebindClips()
{
    for (const std::vector<MotionSet*>& sets : m_MotionSets)
        for (MotionSet* set : sets)
        {
            if (set == nullptr)
                continue;
            AnimationStateMachineMixerPlayable& mixer = set->GetMixer();
            for (int32_t port : { 1, 0 })
            {
                // With the pose at port 0 the input there is not a sub-mixer with clip leaves, so
                // only the next side can be rebound.
                if (port == 0 && mixer.GetPosePort() == 0)
                    continue;
                Playable* sub = mixer.GetInput(port);
                if (sub == nullptr)
                    continue;
                // Each leaf that plays takes the clip its state's leaf names in the new list.
                for (int32_t k = 0; k + 1 < sub->GetInputCount(); ++k)
                    if (AnimationClipPlayable* leaf = static_cast<AnimationClipPlayable*>(sub->GetInput(k)); leaf != nullptr && leaf->GetClip() != nullptr)
                        leaf->SetClip(ControllerClip(m_Controller, leaf->GetClipIndex()));
            }
        }
}

void AnimatorControllerPlayable::MarkFirstEvaluationDone()
{
    // The value stays 0 until the first update with a nonzero step sets it to 1, and this moves it
    // on to 2. Calling this earlier or again has no effect.
    if (m_ControllerMemory != nullptr && m_ControllerMemory->m_FirstEval == 1)
        m_ControllerMemory->m_FirstEval = 2;
}

void AnimatorControllerPlayable::SaveControllerMemory()
{
    // A nonzero size means the memory is already one block, so a second save has nothing left to
    // do.
    if (m_ControllerMemory == nullptr || m_MemoryBlockSize != 0)
        return;
    size_t size = 0;
    vudarav::ControllerMemory* block = SnapshotControllerMemory(*m_ControllerMemory, m_BindingAllocator, size);
    if (block == nullptr)
        return;
    // The old memory is freed only once the snapshot exists, so a failed snapshot leaves the
    // controller running on what it had.
    vudarav::DestroyControllerMemory(m_ControllerMemory, m_BindingAllocator);
    m_ControllerMemory = block;
    m_MemoryBlockSize = size;
}

void AnimatorControllerPlayable::RestoreControllerMemory(const vudarav::ControllerMemory& saved, size_t size)
{
    if (m_ControllerMemory == nullptr || size == 0)
        return;
    // An existing block is reused when it is large enough. With a block of 512 bytes, a save of
    // 400 is copied into it and the recorded size stays 512, while a save of 600 gets a new block.
    if (m_MemoryBlockSize == 0 || size > m_MemoryBlockSize)
    {
        void* block = m_BindingAllocator.Allocate(size, 16);
        // The memory being replaced may have either form, so the same choice as in
        // DestroyControllerRecords is made here.
        if (m_MemoryBlockSize != 0)
            m_BindingAllocator.Deallocate(m_ControllerMemory);
        else
            vudarav::DestroyControllerMemory(m_ControllerMemory, m_BindingAllocator);
        m_ControllerMemory = static_cast<vudarav::ControllerMemory*>(block);
        m_MemoryBlockSize = size;
    }
    // Offsets are relative: a byte copy of the whole block stays valid.
    std::memcpy(static_cast<void*>(m_ControllerMemory), &saved, size);
    // Set after the copy, which would overwrite it. While it is set InvokePrepareFrame leaves the
    // state machines alone, so the restored state is not stepped forward.
    m_ControllerMemory->m_InPlayback = true;
    // The copy changed only the memory. Each mixer is told whether its machine was in an
    // interrupted transition at that moment, otherwise its pose could sit at the wrong port.
    for (uint32_t s = 0; s < m_MotionSetMixers.size(); ++s)
        for (AnimationStateMachineMixerPlayable* mixer : m_MotionSetMixers[s])
            if (mixer != nullptr && s < m_ControllerMemory->m_StateMachineCount)
                mixer->SyncInterruption(m_ControllerMemory->m_StateMachineMemory[s]->m_InInterruptedTransition,
                                        m_Workspace != nullptr && m_Workspace->m_StateMachineOutput[s]->m_IKOnFeet);
}

// ---- The per-frame update ---------------------------------------------------------------------------

void AnimatorControllerPlayable::InvokePrepareFrame(const DirectorVisitContext& visit)
{
    // Without the internal root at port 0 there is nothing to drive, and in playback the state
    // comes from restored memory and not from stepping.
    if (!IsValid() || GetInput(0) == nullptr || m_ControllerMemory->m_InPlayback)
        return;
    // The product is taken in double and narrowed once: a frame of 0.02 at half speed gives 0.01.
    const float delta = float(visit.frame->deltaTime * double(visit.frame->effectiveSpeed));
    // A frame with no time step does not count as the first evaluation, so the mark waits for a
    // step that moves time.
    if (delta != 0.0f && m_ControllerMemory->m_FirstEval == 0)
        m_ControllerMemory->m_FirstEval = 1;
    UpdateStateMachines(delta);
    AnimationPlayable* top = this;
    // Climbs to the topmost animation playable this one feeds. A parent is accepted only if it has
    // exactly one output itself; the climb stops at the reserved marker, at another data type or
    // where the tree branches.
    for (Playable* parent = top->GetOutput(0); parent != nullptr && parent != kReservedOutputMarker &&
                                               parent->GetDataType() == kDataTypeAnimation && parent->GetOutputCount() == 1;
         parent = parent->GetOutput(0))
        top = static_cast<AnimationPlayable*>(parent);
    // There are three separate reasons: a changed controller, bindings that were never made, and
    // clips reconnected by a state machine. The request goes to the top and not to this node.
    if (m_BindingsDirty || !m_BindingsAllocated || m_RebindRequested)
        top->SetRebindRequested(true);
    if (m_PostProcessRequested)
        top->SetPostProcessRequested(true);
}

void AnimatorControllerPlayable::UpdateStateMachines(float delta)
{
    // Cleared before the validity check, so a request from an earlier frame does not survive an
    // update that returns at once.
    m_PostProcessRequested = false;
    if (!IsValid() || m_Workspace == nullptr)
        return;
    // The machines share these flags, so they are cleared once per update and not once per
    // machine. What is marked is acted on only after the last machine has run.
    std::fill(m_Workspace->m_TriggerResetFlags, m_Workspace->m_TriggerResetFlags + m_Workspace->m_TriggerResetFlagCount, 0);
    const AnimationSetBindings* bindings = m_Controller != nullptr ? m_Controller->GetControllerCurveBindings() : nullptr;
    for (uint32_t s = 0; s < m_StateMachineCount; ++s)
    {
        vudarav::StateMachineInput input;
        input.m_DeltaTime = delta;
        input.m_Speed = m_LayerRecord->m_Speed;
        float* timing = m_Workspace->m_MotionSetTimingWeights;
        for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
        {
            const vudarav::LayerConstant& layer = *m_Constant->m_LayerArray[l];
            if (layer.m_StateMachineIndex != s)
                continue;
            const uint32_t m = layer.m_StateMachineMotionSetIndex;
            // The leading set always counts fully. A synchronized layer with weight 0.5 adds 0.5
            // if it affects timing and 0 if it does not, in which case its clips follow the
            // leading layer's pace.
            if (timing != nullptr && m < m_Constant->m_StateMachineArray[s]->m_MotionSetCount)
                timing[m] = m == 0 ? 1.0f : (layer.m_SyncedLayerAffectsTiming ? m_ControllerMemory->m_LayerWeights[l] : 0.0f);
            if (m == 0)
            {
                // The machine gets the address of the request and not a copy, so whatever
                // GotoState stored since the last update is read here.
                input.m_GotoStateInfo = &m_LayerRecord->m_GotoStateRequests[l];
                input.m_LayerIndex = int32_t(l);
            }
        }
        input.m_MotionSetTimingWeightArray = timing;
        input.m_FirstEval = m_ControllerMemory->m_FirstEval;
        input.m_BehaviourSender = this;
        input.m_AnimationSet = bindings != nullptr ? bindings->m_AnimationSet : nullptr;
        // Fetched again for every machine, because a save, a restore or a new controller replaces
        // the memory and an older pointer would be stale.
        input.m_Values = m_ControllerMemory->m_Values.Get();
        vudarav::StateMachineWorkspace& smw = *m_Workspace->m_StateMachineWorkspace[s];
        smw.m_ValuesConstant = m_Constant->m_Values.Get();
        smw.m_TriggerResetFlags = m_Workspace->m_TriggerResetFlags;
        smw.m_TriggerResetFlagCount = m_Workspace->m_TriggerResetFlagCount;
        vudarav::StateMachineOutput& output = *m_Workspace->m_StateMachineOutput[s];
        output.m_MotionSetPlayables = s < m_MotionSetPointers.size() ? m_MotionSetPointers[s].data() : nullptr;
        vudarav::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[s];
        vudarav::Update(*m_Constant->m_StateMachineArray[s], input, output, memory, smw);
        if (!IsValid())
            return; // a behaviour changed the controller under the update
        // Collected over all the machines: a single one in an interrupted transition, or one that
        // used a hold pose, is enough to need the post-process pass.
        m_PostProcessRequested = m_PostProcessRequested || memory.m_InInterruptedTransition || output.m_HoldInputUsed;
        if (output.m_ClipsReconnected)
        {
            // Leaves may now play clips the current bindings do not cover. The flag makes
            // InvokePrepareFrame ask for a rebind in this same frame.
            m_RebindRequested = true;
            AdvancePlayableTreeEpoch();
        }
        memory.m_ResetPlayableGraph = false;
        // Must follow the update, as it reads the event codes which that update left in the
        // output.
        ComputeStateMessages(s);
    }
    const vudarav::ValueArray& values = *m_ControllerMemory->m_Values;
    // The flags are indexed like the boolean values, where triggers are stored. Resetting them
    // after the loop lets a trigger used by machine 0 still be seen by machine 1 in the same
    // frame.
    for (uint32_t i = 0; i < m_Workspace->m_TriggerResetFlagCount && i < values.m_BoolCount; ++i)
        if (m_Workspace->m_TriggerResetFlags[i] != 0)
            m_ControllerMemory->m_Values->m_BoolValues[i] = false;
    // The weights are pushed to the mixer only once the machines have run, so they come from this
    // frame's memory.
    ApplyLayerWeights();
}

void AnimatorControllerPlayable::ComputeStateMessages(uint32_t s)
{
    const vudarav::StateMachineOutput& output = *m_Workspace->m_StateMachineOutput[s];
    const vudarav::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[s];
    StateMessages& messages = m_Messages[s];
    // Starts from an empty entry so that no mask from the previous frame remains when a branch
    // below is skipped.
    messages = StateMessages();
    messages.maskB = MessagesOfEvent(output.m_InterruptedStateEvent);
    // A transition that ended in this update: the state left is the exit record, the one
    // entered is current now.
    messages.inTransition = output.m_TransitionCompleted;
    messages.maskA = MessagesOfEvent(output.m_CurrentStateEvent);
    // The next state's event counts only while a transition runs or in the update that ended one.
    // At other times the third mask stays empty.
    if (messages.inTransition || memory.m_InTransition)
        messages.maskC = MessagesOfEvent(output.m_NextStateEvent);
}

// ---- Evaluation and events ----------------------------------------------------------------------------

void AnimatorControllerPlayable::AllocateBindings(const AnimationBindingContext& context)
{
    // Runs once until DeallocateBindings clears the flag, so a second call does not leak the
    // arrays made by the first.
    if (m_BindingsAllocated || m_Controller == nullptr || !IsValid() || m_Constant == nullptr)
        return;
    const vudarav::ValueArrayConstant* parameters = m_Constant->m_Values.Get();
    m_CurveRemapCount = parameters != nullptr ? parameters->m_Count : 0;
    m_CurveRemap = m_CurveRemapCount > 0 ? m_BindingAllocator.ConstructArray<int32_t>(m_CurveRemapCount) : nullptr;
    // -1 marks a parameter that no curve drives. Zero cannot serve for that, because it is the
    // index of the first float binding.
    for (uint32_t p = 0; p < m_CurveRemapCount; ++p)
        m_CurveRemap[p] = -1;
    if (context.bindings != nullptr)
        for (size_t i = 0; i < context.bindings->m_FloatBindingCount; ++i)
        {
            const GenericBinding& binding = context.bindings->m_FloatBindings[i];
            // Only plain float curves on the animator itself can drive a parameter; curves on
            // other types or with a custom type are passed over.
            if (binding.typeID != Animator::kClassID || binding.customType != 0)
                continue;
            const int32_t p = vudarav::FindValueIndex(parameters, binding.attribute);
            // If two bindings name the same parameter, the first one keeps it.
            if (p >= 0 && m_CurveRemap[p] == -1)
                m_CurveRemap[p] = int32_t(i);
        }
    m_Dispatcher.animator = context.owner;
    if (m_RootMixer != nullptr)
        m_RootMixer->SetLayerMaskSource(m_Constant);
    m_CurveValuesConstant = context.valueConstant;
    if (context.valueConstant != nullptr)
    {
        // A private set of values laid out like the bound curves. It starts from the current
        // values, and the mapped parameters are copied over them last so that they win.
        m_CurveValues = vudarav::CreateValueArray(*context.valueConstant, m_BindingAllocator);
        if (context.currentValues != nullptr)
            vudarav::ValueArrayCopy(*context.currentValues, *m_CurveValues);
        if (parameters != nullptr && m_CurveRemap != nullptr)
            vudarav::ValueArrayCopyFromMapped(*parameters, *m_ControllerMemory->m_Values, *context.valueConstant, *m_CurveValues, m_CurveRemap);
    }
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
}

void AnimatorControllerPlayable::DeallocateBindings()
{
    // Safe to repeat, since nothing is freed unless AllocateBindings completed before.
    if (!m_BindingsAllocated)
        return;
    m_BindingAllocator.Deallocate(m_CurveRemap);
    m_CurveRemap = nullptr;
    m_CurveRemapCount = 0;
    vudarav::DestroyValueArray(m_CurveValues, m_BindingAllocator);
    m_CurveValues = nullptr;
    m_CurveValuesConstant = nullptr;
    m_BindingsAllocated = false;
    AdvancePlayableTreeEpoch();
}

void AnimatorControllerPlayable::ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                  AnimationOutputSlot& slot)
{
    const vudarav::ValueArrayConstant* parameters = m_Constant != nullptr ? m_Constant->m_Values.Get() : nullptr;
    // All four are needed before curves and parameters can be exchanged. The same condition guards
    // the copy back after evaluation, so the two copies run as a pair.
    const bool remap = m_CurveRemap != nullptr && parameters != nullptr && m_CurveValuesConstant != nullptr && !m_Constant->m_DefaultValues.IsNull();
    // The output is seeded with the parameters' default values before the inputs run, so a mapped
    // curve that no clip writes starts from its default.
    if (remap)
        vudarav::ValueArrayCopyFromMapped(*parameters, *m_Constant->m_DefaultValues, *m_CurveValuesConstant, *slot.output->m_Values, m_CurveRemap);
    // The input is constant and shared with the caller, so the changed pointer goes into a copy.
    // The nodes below then see this controller's own values as the current ones.
    AnimationEvaluationInput copy = input;
    if (m_CurveValues != nullptr)
        copy.currentValues = m_CurveValues;
    AnimationPlayable::ProcessAnimation(constant, copy, slot);
    if (!IsValid())
        return;
    // Only the first state machine decides this. The avatar input is reached through a constant
    // reference, hence the cast.
    if (m_StateMachineCount > 0 && m_ControllerMemory->m_StateMachineMemory[0]->m_CleanAfterTransition && input.avatarInput != nullptr)
        const_cast<vudarav::AvatarInput*>(input.avatarInput)->m_TargetIndex = -1;
    // The reverse copy stores the evaluated curves as parameter values, where the next state
    // machine update reads them. It would overwrite anything a script had set, which is why
    // WriteParameter refuses such parameters.
    if (remap)
        vudarav::ValueArrayCopyToMapped(*m_CurveValuesConstant, *slot.output->m_Values, *parameters, *m_ControllerMemory->m_Values, m_CurveRemap);
}

void AnimatorControllerPlayable::PostProcessAnimation(const AnimationEvaluationConstant& constant, vudarav::EvaluationOutput& output)
{
    if (IsValid() && m_RootMixer != nullptr)
        for (int32_t l = 0; l < m_RootMixer->GetInputCount(); ++l)
        {
            AnimationPlayable* layer = m_RootMixer->GetAnimationInput(l);
            const vudarav::EvaluationOutput* layerOutput = m_RootMixer->GetLayerOutput(l);
            // A layer is given its own output if the mixer holds one for it and otherwise works on
            // the output passed in.
            if (layer != nullptr)
                layer->PostProcessAnimation(constant, layerOutput != nullptr ? const_cast<vudarav::EvaluationOutput&>(*layerOutput) : output);
        }
    m_InputsChanged = false;
    m_PostProcessRequested = false;
}

void AnimatorControllerPlayable::CollectAnimationEvents(AnimationEventList& list, float weight)
{
    if (!IsValid() || m_RootMixer == nullptr)
        return;
    for (uint32_t l = 0; l < m_Constant->m_LayerCount && int32_t(l) < m_RootMixer->GetInputCount(); ++l)
    {
        const LayerInfo* info = m_RootMixer->GetLayerInfo(int32_t(l));
        // A layer set to weight 0 raises no events at all, not even for a state that is being
        // entered or left.
        if (info == nullptr || info->weight == 0.0f)
            continue;
        const vudarav::LayerConstant& layer = *m_Constant->m_LayerArray[l];
        AnimationStateMachineMixerPlayable* f = static_cast<AnimationStateMachineMixerPlayable*>(m_RootMixer->GetInput(int32_t(l)));
        if (f == nullptr || layer.m_StateMachineIndex >= m_StateMachineCount)
            continue;
        const vudarav::StateMachineOutput& output = *m_Workspace->m_StateMachineOutput[layer.m_StateMachineIndex];
        for (int32_t j = 0; j < 2; ++j)
        {
            // With the pose standing in for the current state there are no current clips to ask,
            // so only the next side is visited.
            if (j == 0 && f->GetPosePort() == 0)
                continue;
            Playable* sub = f->GetInput(j);
            // A single input would be the hold pose alone, which has no clip events.
            if (sub == nullptr || sub->GetInputCount() <= 1)
                continue;
            const float d = f->GetInputWeight(j);
            const int32_t e = j == 0 ? output.m_CurrentStateEvent : output.m_NextStateEvent;
            for (int32_t k = 0; k + 1 < sub->GetInputCount(); ++k)
            {
                const float wk = sub->GetInputWeight(k);
                if (wk == 0.0f)
                    continue;
                // The weights multiply down the tree: a full layer under a full parent, half way
                // through a transition, with a clip at 0.5, gives 1 * 1 * 0.5 * 0.5 = 0.25.
                const float t = info->weight * weight * d * wk;
                // If either of the two lowest bits of the side's event code is set, the leaf is
                // asked even at a total of 0, so its events are not lost while its side has no
                // weight.
                if ((e & 3) != 0 || t != 0.0f)
                    if (Playable* leaf = sub->GetInput(k))
                        static_cast<AnimationClipPlayable*>(leaf)->CollectAnimationEvents(list, t);
            }
        }
    }
}

void AnimatorControllerPlayable::CollectAnimationClips(AnimationClipPointerList& list)
{
    if (!IsValid() || m_Controller == nullptr)
        return;
    for (const PPtr<AnimationClip>& clip : m_Controller->GetClipList())
        if (AnimationClip* resolved = clip)
            list.push_back(resolved);
}

void AnimatorControllerPlayable::CollectControllerPlayables(ControllerPlayableList& list) { list.push_back(this); }

void AnimatorControllerPlayable::AddControllerUser(ObjectUserList& users)
{
    if (m_Controller != nullptr)
        users.LinkMutual(m_Controller->GetUserList());
    AnimationPlayable::AddControllerUser(users);
}

void AnimatorControllerPlayable::Cleanup()
{
    // The tree is dropped first, while the workspace it points into still exists, and the records
    // last. Each step leaves its members empty, so the destructor can go through the same calls
    // again.
    DestroyInternalGraph();
    DestroyStateMachineBehaviours();
    DestroyControllerRecords();
    AnimationPlayable::Cleanup();
}

// ---- Behaviours ----------------------------------------------------------------------------------

void AnimatorControllerPlayable::CreateStateMachineBehaviours()
{
    // A list that is not empty means the clones already exist, and making them again would run
    // their Awake a second time.
    if (!IsValid() || !m_Behaviours.empty() || m_Controller == nullptr)
        return;
    const StateMachineBehaviourList& list = m_Controller->GetStateMachineBehaviours();
    const AnimationScriptClassTable& table = GetAnimationScriptClassTable();
    for (size_t i = 0; i < list.size(); ++i)
    {
        // The id is read before the reference is resolved, so an entry that does not load can
        // still be recorded under it.
        const int32_t id = list[i].GetInstanceID();
        MonoBehaviour* behaviour = list[i];
        if (behaviour == nullptr)
        {
            // The id is kept even without an object, so entry i of this list goes on matching
            // entry i of the controller's list.
            m_Behaviours.push_back(id);
            continue;
        }
        ScriptClass* klass = behaviour->GetClass();
        if (klass == nullptr)
        {
            m_Behaviours.push_back(id);
            continue;
        }
        // A behaviour counts as shared if its script cache says so or if its class or one of its
        // base classes carries the attribute; the walk up the parents is needed only when the
        // cache does not settle it.
        bool shared = behaviour->GetScriptCache() != nullptr && behaviour->GetScriptCache()->sharedBetweenAnimators;
        if (!shared && table.SharedBetweenAnimatorsAttribute != nullptr)
            for (const ScriptClass* k = klass; k != nullptr && !shared; k = k->parent)
                for (const ScriptClass* attribute : k->attributes)
                    shared = shared || attribute == table.SharedBetweenAnimatorsAttribute;
        if (shared)
        {
            // A shared behaviour is used as it is, so every animator with this controller works
            // with the same object. The others are cloned below so that each animator has its own
            // state.
            m_Behaviours.push_back(id);
            continue;
        }
        // Copied before cloning, because Awake runs script code that may change the controller and
        // the message below still needs the name.
        const core::string className = klass->name.c_str();
        Object* clone = CloneObject(*behaviour);
        if ((m_Controller == nullptr || m_Controller->GetStateMachineBehaviours().empty()) && !m_Behaviours.empty())
        {
            // The clone's Awake reset the animator: what was taken is undefined now.
            m_Behaviours.clear();
            DestroyControllerRecords();
            ErrorString(FormatString("An animator Reset was caused during %s::Awake. This will lead to undefined behaviour", className.c_str()).c_str());
            return;
        }
        // A clone that failed or has no runtime type is recorded as 0, which still fills its place
        // in the list.
        const int32_t cloneID = clone != nullptr && clone->GetRuntimeType() != nullptr ? clone->GetInstanceID() : 0;
        if (clone != nullptr)
            clone->SetHideFlags(kBehaviourCloneHideFlags);
        m_Behaviours.push_back(cloneID);
    }
}

void AnimatorControllerPlayable::DestroyStateMachineBehaviours()
{
    for (int32_t id : m_Behaviours)
    {
        // Ids and not pointers are stored, so a behaviour that has been destroyed elsewhere
        // resolves to null and is skipped.
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(id));
        if (behaviour == nullptr)
            continue;
        const bool shared = behaviour->GetScriptCache() != nullptr && behaviour->GetScriptCache()->sharedBetweenAnimators;
        // The list also holds the ids of originals that were not cloned. Shared and persistent
        // objects are left alone, so the controller's own behaviours survive and the clones go.
        if (!shared && !behaviour->IsPersistent())
            DestroyObjectHighLevel(behaviour);
    }
    m_Behaviours.clear();
}

// ---- Parameters ------------------------------------------------------------------------------------

int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, const vudarav::ValueConstant*& value) const
{
    // Callers may use the value only when the result is a success; on the other paths it stays
    // null.
    value = nullptr;
    if (!Valid() || m_Constant == nullptr)
        return kParameterNotInitialized;
    const int32_t index = vudarav::FindValueIndex(m_Constant->m_Values.Get(), id);
    if (index < 0)
        return kParameterDoesNotExist;
    // Points into the constant's own array and not at a copy. IsParameterControlledByCurve relies
    // on that to work out the position.
    value = &m_Constant->m_Values->m_ValueArray[index];
    return kParameterSucceeded;
}

int32_t AnimatorControllerPlayable::IsParameterControlledByCurve(uint32_t id) const
{
    const vudarav::ValueConstant* value = nullptr;
    const int32_t found = FindParameter(id, value);
    if (found != kParameterSucceeded)
        return found;
    // The distance from the start of the array is the parameter's position, so the entry at start
    // + 3 gives 3. The curve map is indexed by this position and not by the index into the typed
    // values.
    const int32_t index = int32_t(value - m_Constant->m_Values->m_ValueArray.Get());
    // Until bindings exist there is no map, and no parameter counts as driven by a curve.
    return m_CurveRemap != nullptr && uint32_t(index) < m_CurveRemapCount && m_CurveRemap[index] != -1 ? kParameterControlledByCurve
                                                                                                       : kParameterSucceeded;
}

namespace animatorcontrollerplayable_detail
{
// The common path of the setters: check that the parameter can be written, check its type, then
// let the caller's function store the value. Nothing is stored unless the checks before it pass.
template<class Store>
int32_t WriteParameter(const AnimatorControllerPlayable& playable, uint32_t id, bool (*typeOK)(uint32_t), Store store)
{
    // This also covers a missing constant and an unknown id, since it passes the failures of
    // FindParameter on. The lookup below can therefore index the array without testing for a
    // negative result.
    const int32_t curve = playable.IsParameterControlledByCurve(id);
    if (curve != kParameterSucceeded)
        return curve;
    const vudarav::ValueConstant* value = nullptr;
    const vudarav::ValueArrayConstant& constant = *playable.GetControllerConstant()->m_Values;
    value = &constant.m_ValueArray[vudarav::FindValueIndex(&constant, id)];
    if (!typeOK(value->m_Type))
        return kParameterTypeMismatch;
    // The store function answers false when the value's index lies outside its typed array, and
    // the caller sees that as a parameter that does not exist.
    return store(*value) ? kParameterSucceeded : kParameterDoesNotExist;
}
bool IsFloat(uint32_t type) { return type == vudarav::kFloatType; }
bool IsInteger(uint32_t type) { return type == vudarav::kIntType; }
bool IsBoolOrTrigger(uint32_t type) { return type == vudarav::kBoolType || type == vudarav::kTriggerType; }
} // namespace animatorcontrollerplayable_detail

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float v)
{
    return WriteParameter(*this, id, &IsFloat, [&](const vudarav::ValueConstant& value) {
        vudarav::ValueArray& values = *m_ControllerMemory->m_Values;
        // The index counts within the floats only. The fourth parameter of a controller can be
        // float 1 if just one float comes before it.
        if (value.m_Index >= values.m_FloatCount)
            return false;
        values.m_FloatValues[value.m_Index] = v;
        return true;
    });
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t v)
{
    return WriteParameter(*this, id, &IsInteger, [&](const vudarav::ValueConstant& value) {
        vudarav::ValueArray& values = *m_ControllerMemory->m_Values;
        if (value.m_Index >= values.m_IntCount)
            return false;
        values.m_IntValues[value.m_Index] = v;
        return true;
    });
}

// Booleans and triggers share storage and type check, so this also accepts a trigger and sets it
// like any boolean.
int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool v) { return SetBoolOrTrigger(id, v); }

int32_t AnimatorControllerPlayable::SetBoolOrTrigger(uint32_t id, bool v)
{
    return WriteParameter(*this, id, &IsBoolOrTrigger, [&](const vudarav::ValueConstant& value) {
        vudarav::ValueArray& values = *m_ControllerMemory->m_Values;
        if (value.m_Index >= values.m_BoolCount)
            return false;
        // For a trigger the value stays true until a state machine marks it as used, and
        // UpdateStateMachines then sets it back to false.
        values.m_BoolValues[value.m_Index] = v;
        return true;
    });
}

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& out) const
{
    // Written first, so the caller reads 0 and not an old value whenever the status is a failure.
    out = 0.0f;
    const vudarav::ValueConstant* value = nullptr;
    // Unlike the setters this does not ask about curves, so a parameter that a curve drives can
    // still be read.
    const int32_t found = FindParameter(id, value);
    if (found != kParameterSucceeded)
        return found;
    if (!IsFloat(value->m_Type))
        return kParameterTypeMismatch;
    const vudarav::ValueArray& values = *m_ControllerMemory->m_Values;
    out = value->m_Index < values.m_FloatCount ? values.m_FloatValues[value->m_Index] : 0.0f;
    return kParameterSucceeded;
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& out) const
{
    out = 0;
    const vudarav::ValueConstant* value = nullptr;
    const int32_t found = FindParameter(id, value);
    if (found != kParameterSucceeded)
        return found;
    if (!IsInteger(value->m_Type))
        return kParameterTypeMismatch;
    const vudarav::ValueArray& values = *m_ControllerMemory->m_Values;
    out = value->m_Index < values.m_IntCount ? values.m_IntValues[value->m_Index] : 0;
    return kParameterSucceeded;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& out) const
{
    out = false;
    const vudarav::ValueConstant* value = nullptr;
    const int32_t found = FindParameter(id, value);
    if (found != kParameterSucceeded)
        return found;
    if (!IsBoolOrTrigger(value->m_Type))
        return kParameterTypeMismatch;
    const vudarav::ValueArray& values = *m_ControllerMemory->m_Values;
    // An index outside the boolean array reads as false and still counts as a success.
    out = value->m_Index < values.m_BoolCount && values.m_BoolValues[value->m_Index];
    return kParameterSucceeded;
}

void ReportParameterStatus(int32_t status, const char* name, int32_t contextInstanceID)
{
    const char* text = name != nullptr ? name : "";
    auto warn = [&](const core::string& message) { LogMessage(message.c_str(), 0, "", __LINE__, kLogModeScriptingWarning, contextInstanceID); };
    // The status is tested as a set of bits and not as one value, so a combined status logs one
    // warning for each bit set. A success logs nothing.
    if (status & kParameterTypeMismatch)
        warn(FormatString("Parameter type '%s' does not match.", text));
    if (status & kParameterDoesNotExist)
        warn(FormatString("Parameter '%s' does not exist.", text));
    if (status & kParameterNotInitialized)
        warn(core::string("Animator has not been initialized."));
    if (status & kParameterControlledByCurve)
        warn(FormatString("Parameter '%s' is controlled by a curve.", text));
}

void AnimatorControllerPlayable::ReportParameterErrors(int32_t code, const char* name) const
{
    const Object* context = m_Controller;
    ReportParameterStatus(code, name, context != nullptr ? context->GetInstanceID() : 0);
}

void AnimatorControllerPlayable::ReportParameterErrors(int32_t code, uint32_t id) const
{
    // The caller has only the hash, so that takes the place of the name. It is printed as a signed
    // number: 0xFFFFFFFF shows as -1.
    ReportParameterErrors(code, FormatString("Hash %d", int32_t(id)).c_str());
}

dynamic_array<AnimatorControllerParameterDescription> AnimatorControllerPlayable::GetParameters() const
{
    dynamic_array<AnimatorControllerParameterDescription> out(kMemTempAlloc);
    if (!Valid() || m_Constant->m_Values.IsNull())
        return out;
    const vudarav::ValueArrayConstant& constant = *m_Constant->m_Values;
    // The constant may come without default values, in which case the descriptions keep their own
    // initial ones.
    const vudarav::ValueArray* defaults = m_Constant->m_DefaultValues.IsNull() ? nullptr : m_Constant->m_DefaultValues.Get();
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        const vudarav::ValueConstant& value = constant.m_ValueArray[i];
        AnimatorControllerParameterDescription d;
        d.name = m_Controller != nullptr ? m_Controller->StringFromHash(value.m_ID) : core::string();
        d.type = int32_t(value.m_Type);
        if (defaults != nullptr)
        {
            // The index is read within the array of the parameter's own type. A trigger matches
            // none of these cases, so no default is reported for it.
            if (value.m_Type == vudarav::kFloatType && value.m_Index < defaults->m_FloatCount)
                d.defaultFloat = defaults->m_FloatValues[value.m_Index];
            else if (value.m_Type == vudarav::kIntType && value.m_Index < defaults->m_IntCount)
                d.defaultInt = defaults->m_IntValues[value.m_Index];
            else if (value.m_Type == vudarav::kBoolType && value.m_Index < defaults->m_BoolCount)
                d.defaultBool = defaults->m_BoolValues[value.m_Index];
        }
        out.push_back(d);
    }
    return out;
}

core::string AnimatorControllerPlayable::ResolveHash(uint32_t hash) const
{
    return m_Controller != nullptr ? m_Controller->StringFromHash(hash) : core::string();
}

// ---- Layers, states and jumps ------------------------------------------------------------------------

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return Valid() && m_Constant != nullptr ? int32_t(m_Constant->m_LayerCount) : 0;
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    // A controller that is not ready fails quietly. Only an index out of range on a bound
    // controller logs a warning.
    if (!Valid() || m_Constant == nullptr)
        return false;
    if (layer >= 0 && uint32_t(layer) < m_Constant->m_LayerCount)
        return true;
    Warn(FormatString("Invalid Layer Index '%d'", layer).c_str(), m_Controller);
    return false;
}

core::string AnimatorControllerPlayable::GetLayerName(int32_t layer) const
{
    const vudarav::LayerConstant* l = Layer(layer);
    return l != nullptr && m_Controller != nullptr ? m_Controller->StringFromHash(l->m_Binding) : core::string();
}

int32_t AnimatorControllerPlayable::GetLayerIndex(const char* name) const
{
    if (!Valid() || m_Constant == nullptr)
        return -1;
    // Layers store the hash of their name and not its text, so the name asked for is hashed and
    // compared. If several layers match, the first is returned.
    const uint32_t hash = vudarav::ComputeCRC32(name != nullptr ? name : "");
    for (uint32_t l = 0; l < m_Constant->m_LayerCount; ++l)
        if (m_Constant->m_LayerArray[l]->m_Binding == hash)
            return int32_t(l);
    return -1;
}

float AnimatorControllerPlayable::GetLayerWeight(int32_t layer) const
{
    // Without a constant or memory the base layer still reports its fixed weight of 1, and other
    // layers report 0.
    if (Layer(layer) == nullptr || m_ControllerMemory == nullptr)
        return layer == 0 ? 1.0f : 0.0f;
    return m_ControllerMemory->m_LayerWeights[layer];
}

bool AnimatorControllerPlayable::SetLayerWeight(int32_t layer, float weight)
{
    if (Layer(layer) == nullptr || m_ControllerMemory == nullptr)
        return false;
    // The weight is only stored, as given. It reaches the mixer at the next ApplyLayerWeights, and
    // for layer 0 the mixer keeps using 1.
    m_ControllerMemory->m_LayerWeights[layer] = weight;
    return true;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    const vudarav::LayerConstant* l = Layer(layer);
    if (l == nullptr || m_ControllerMemory == nullptr || l->m_StateMachineIndex >= m_StateMachineCount)
        return false;
    // The flag belongs to the state machine, so a synchronized layer gives the same answer as the
    // layer it follows.
    return m_ControllerMemory->m_StateMachineMemory[l->m_StateMachineIndex]->m_InTransition;
}

bool AnimatorControllerPlayable::FillStateInfo(uint32_t s, int32_t stateIndex, float normalizedTime, float duration, float speedModifier,
                                               AnimatorStateInfo& out) const
{
    const vudarav::StateMachineConstant& machine = *m_Constant->m_StateMachineArray[s];
    // A negative index means that the record names no state. The output is left untouched when
    // this answers false.
    if (stateIndex < 0 || uint32_t(stateIndex) >= machine.m_StateCount)
        return false;
    const vudarav::StateConstant& state = *machine.m_StateConstantArray[stateIndex];
    out.m_Name = state.m_NameID;
    out.m_Path = state.m_PathID;
    out.m_FullPath = state.m_FullPathID;
    out.m_NormalizedTime = normalizedTime;
    // The duration, the time and the speed modifier come from the running memory through the
    // caller; the ids, base speed, tag and loop flag come from the constant.
    out.m_Length = duration;
    out.m_Speed = state.m_Speed;
    out.m_SpeedMultiplier = speedModifier;
    out.m_Tag = state.m_TagID;
    out.m_Loop = state.m_Loop ? 1 : 0;
    return true;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& out) const
{
    // An invalid layer answers false quietly, as the other state queries do.
    const vudarav::LayerConstant* constant = Valid() ? Layer(layer) : nullptr;
    if (constant == nullptr)
        return false;
    const uint32_t s = constant->m_StateMachineIndex;
    if (s >= m_StateMachineCount)
        return false;
    const vudarav::StateMachineMemory& m = *m_ControllerMemory->m_StateMachineMemory[s];
    switch (which)
    {
        case kCurrentState:
            // The normalized time is the one the memory holds as the state's previous time, the
            // point the last update reached.
            return FillStateInfo(s, m.m_CurrentStateIndex, m.m_CurrentStatePreviousTime, m.m_CurrentStateDuration, m.m_CurrentStateSpeedModifier, out);
        case kNextState:
            // The next state's fields may hold values from an older transition, so they count only
            // while one is running. The exit and interrupted records depend on their state index
            // alone.
            return m.m_InTransition && FillStateInfo(s, m.m_NextStateIndex, m.m_NextStatePreviousTime, m.m_NextStateDuration, m.m_NextStateSpeedModifier, out);
        case kExitState:
            return FillStateInfo(s, m.m_ExitStateIndex, m.m_ExitStatePreviousTime, m.m_ExitStateDuration, m.m_ExitStateSpeedModifier, out);
        case kInterruptedState:
            return FillStateInfo(s, m.m_InterruptedStateIndex, m.m_InterruptedStatePreviousTime, m.m_InterruptedStateDuration,
                                 m.m_InterruptedStateSpeedModifier, out);
        default:
            return false;
    }
}

bool AnimatorControllerPlayable::GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& out) const
{
    const vudarav::LayerConstant* l = Layer(layer);
    if (l == nullptr || m_ControllerMemory == nullptr || l->m_StateMachineIndex >= m_StateMachineCount)
        return false;
    const vudarav::StateMachineMemory& m = *m_ControllerMemory->m_StateMachineMemory[l->m_StateMachineIndex];
    if (!m.m_InTransition)
        return false;
    if (const vudarav::TransitionConstant* active = vudarav::GetActiveTransitionConstant(*m_Constant->m_StateMachineArray[l->m_StateMachineIndex], m))
    {
        out.m_FullPath = active->m_FullPathID;
        out.m_UserName = active->m_UserID;
        out.m_Name = active->m_ID;
        out.m_AnyState = vudarav::IsInAnyStateTransition(m);
    }
    else
    {
        // A running transition without a constant has no ids to report. It answers with zeros and
        // counts as coming from any state.
        out.m_FullPath = out.m_UserName = out.m_Name = 0;
        out.m_AnyState = true;
    }
    out.m_NormalizedTime = m.m_TransitionTime;
    out.m_TransitionType = m.m_TransitionType;
    return true;
}

bool AnimatorControllerPlayable::HasState(int32_t layer, uint32_t hash) const
{
    const vudarav::LayerConstant* l = Layer(layer);
    if (l == nullptr || l->m_StateMachineIndex >= m_StateMachineCount)
        return false;
    return vudarav::FindStateIndex(*m_Constant->m_StateMachineArray[l->m_StateMachineIndex], hash) != -1;
}

int32_t AnimatorControllerPlayable::GetAnimatorClipInfoCount(int32_t layer, bool current) const
{
    const vudarav::LayerConstant* l = Layer(layer);
    if (l == nullptr || m_RootMixer == nullptr)
        return 0;
    const AnimationStateMachineMixerPlayable* f = static_cast<const AnimationStateMachineMixerPlayable*>(m_RootMixer->GetInput(layer));
    // While the pose replaces the current sub-mixer the answer is 0 for the next state as well as
    // for the current one.
    if (f == nullptr || f->GetPosePort() == 0 || l->m_StateMachineIndex >= m_StateMachineCount)
        return 0;
    // In the update that ends a transition, the state that is now current still plays at port 1,
    // so a question about the current state has to look there.
    const bool completed = m_Workspace->m_StateMachineOutput[l->m_StateMachineIndex]->m_TransitionCompleted;
    const Playable* sub = f->GetInput(current && !completed ? 0 : 1);
    int32_t count = 0;
    // The hold pose is left out of the count, as are the leaves with no weight in the present
    // state.
    for (int32_t k = 0; sub != nullptr && k + 1 < sub->GetInputCount(); ++k)
        if (sub->GetInputWeight(k) != 0.0f)
            ++count;
    return count;
}

bool AnimatorControllerPlayable::GetAnimatorClipInfo(int32_t layer, bool current, dynamic_array<NativeAnimatorClipInfo>& list) const
{
    const vudarav::LayerConstant* l = Layer(layer);
    if (l == nullptr || m_RootMixer == nullptr || l->m_StateMachineIndex >= m_StateMachineCount)
        return false;
    // The current state's clips have been replaced by a captured pose, so there is nothing to
    // list. The next state can still be asked for.
    if (current && m_ControllerMemory->m_StateMachineMemory[l->m_StateMachineIndex]->m_InInterruptedTransition)
        return false;
    const AnimationStateMachineMixerPlayable* f = static_cast<const AnimationStateMachineMixerPlayable*>(m_RootMixer->GetInput(layer));
    if (f == nullptr)
        return false;
    const bool currentState = current && !m_Workspace->m_StateMachineOutput[l->m_StateMachineIndex]->m_TransitionCompleted;
    const Playable* sub = f->GetInput(currentState ? 0 : 1);
    const float g = f->GetInputWeight(0);
    // The weight of port 0 splits the blend: at 0.25 the current side gets 0.25 and the next side
    // 0.75, and a clip at 0.5 on the next side is reported as 0.375.
    const float m = currentState ? g : 1.0f - g;
    for (int32_t k = 0; sub != nullptr && k + 1 < sub->GetInputCount(); ++k)
    {
        const float w = sub->GetInputWeight(k);
        const AnimationClipPlayable* leaf = static_cast<const AnimationClipPlayable*>(sub->GetInput(k));
        if (w == 0.0f || leaf == nullptr || leaf->GetClip() == nullptr)
            continue;
        // Entries are added after what the list already holds. The clip is given by its instance
        // ID and not by a pointer.
        list.push_back(NativeAnimatorClipInfo{ leaf->GetClip()->GetInstanceID(), m * w });
    }
    return true;
}

void AnimatorControllerPlayable::GotoState(int32_t layer, uint32_t stateHash, bool fixedTime, float time, float transitionDuration,
                                           float transitionTime)
{
    if (!IsValid() || m_Constant == nullptr)
        return;
    // Layer -1 means any layer. The first layer that leads a machine containing the state is
    // taken, and a state hash of 0 goes straight to layer 0.
    if (layer == -1)
    {
        if (stateHash == 0)
            layer = 0;
        else
        {
            for (uint32_t l = 0; l < m_Constant->m_LayerCount && layer == -1; ++l)
            {
                const vudarav::LayerConstant& c = *m_Constant->m_LayerArray[l];
                if (c.m_StateMachineMotionSetIndex == 0 && c.m_StateMachineIndex < m_StateMachineCount &&
                    vudarav::FindStateIndex(*m_Constant->m_StateMachineArray[c.m_StateMachineIndex], stateHash) != -1)
                    layer = int32_t(l);
            }
            // The layer is still -1 after this warning, so the check below logs its own and ends
            // the call.
            if (layer == -1)
                Warn("Animator.GotoState: State could not be found", m_Controller);
        }
    }
    if (!ValidateLayerIndex(layer))
        return;
    const vudarav::LayerConstant& l = *Layer(layer);
    // An index of -1 marks a layer with no state machine. That is an ordinary setup, so the call
    // ends without a warning, unlike other indices out of range.
    if (int32_t(l.m_StateMachineIndex) == -1)
        return;
    if (l.m_StateMachineIndex >= m_StateMachineCount)
    {
        Warn("Animator.GotoState: Cannot find statemachine", m_Controller);
        return;
    }
    // A synchronized layer has no state of its own to move and follows the layer with set 0. The
    // jump has to be requested on that layer.
    if (l.m_StateMachineMotionSetIndex != 0)
    {
        Warn("Calling Animator.GotoState on Synchronize layer", m_Controller);
        return;
    }
    vudarav::StateMachineMemory& memory = *m_ControllerMemory->m_StateMachineMemory[l.m_StateMachineIndex];
    // Negative infinity stands for no time given. If the machine already rests in the requested
    // state the call does nothing; otherwise the state starts at 0.
    if (time == -std::numeric_limits<float>::infinity())
    {
        const vudarav::StateMachineConstant& machine = *m_Constant->m_StateMachineArray[l.m_StateMachineIndex];
        if (!memory.m_InTransition && memory.m_CurrentStateIndex >= 0 && uint32_t(memory.m_CurrentStateIndex) < machine.m_StateCount)
        {
            const vudarav::StateConstant& state = *machine.m_StateConstantArray[memory.m_CurrentStateIndex];
            // The hash may be that of the full path, the path or the bare name, so all three are
            // compared.
            if (state.m_FullPathID == stateHash || state.m_PathID == stateHash || state.m_NameID == stateHash)
                return;
        }
        time = 0.0f;
    }
    // The jump is only requested here. The flag in the memory and the details in the layer record
    // belong together, and the next update hands both to the state machine.
    memory.m_ActiveGotoState = true;
    vudarav::GotoStateRequest& request = m_LayerRecord->m_GotoStateRequests[layer];
    request.m_StateID = stateHash;
    request.m_FixedDuration = fixedTime;
    // The time goes into one of two fields and the other is zeroed. A fixed time of 0.5 gives
    // offset 0.5 and normalized time 0; a normalized 0.5 gives the reverse.
    request.m_NormalizedTime = fixedTime ? 0.0f : time;
    request.m_TimeOffset = fixedTime ? time : 0.0f;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
}
