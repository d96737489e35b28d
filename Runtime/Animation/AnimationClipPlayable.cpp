/*
 * Samples one animation clip for the playable graph and turns the sample into value, root motion,
 * human pose and event output. AllocateBindings looks up the clip's entry in the animation set and
 * creates the sampling memory; ProcessAnimation needs both and otherwise passes through defaults
 * or current values. SetTime and PrepareTime keep the previous time beside the current one,
 * because root motion and events are computed over the span between the two. PrepareTime also sets
 * the advance state and event codes that CollectAnimationEvents reads afterwards. Changing the
 * clip marks the bindings dirty; DeallocateBindings has to run before AllocateBindings will build
 * new ones.
 */
#include "Runtime/Animation/AnimationClipPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Assets/AssetReferenceStorage.h"
#include "Runtime/AnimationEvaluation/AnimatorMemory.h"
#include "Runtime/AnimationEvaluation/ClipHumanPose.h"
#include "Runtime/AnimationEvaluation/ClipRootMotion.h"
#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Runtime/AnimationEvaluation/ValueArrayBlend.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <cmath>

namespace animationclipplayable_detail
{
// The temporaries of one evaluation come from the thread's scratch memory.
struct Scratch
{
    vudarav::memory::VudaravAllocator allocator{ kMemTempAlloc };
};

// The callers divide by this and check it for zero first: a clip without a muscle constant has a
// duration of 0. A muscle clip running from 0.5 to 2.0 has a length of 1.5.
float ClipLength(const AnimationClip& clip) { return clip.GetAverageDuration(); }

// The root transforms of the motion (and with loop blend its start and stop) written into the
// values through the avatar skeleton: the root-motion node takes the transform as its global
// one, the node above it the identity.
void WriteRootMotionToValues(const AnimationEvaluationConstant& constant, const vudarav::MotionOutput& motion, vudarav::ValueArray& values,
                             vudarav::ValueArray* start, vudarav::ValueArray* stop, bool loopBlend, vudarav::memory::Allocator& scratch)
{
    const vudarav::AvatarConstant& avatar = *constant.avatar;
    // Every early return here leaves the values as the clip wrote them.
    if (avatar.m_AvatarSkeleton.IsNull() || avatar.m_AvatarSkeletonPose.IsNull() || constant.nodeTable == nullptr)
        return;
    const vudarav::Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    const int32_t node = avatar.m_RootMotionBoneIndex;
    // The pose and the node table are walked with the skeleton's count below, so both must have
    // exactly as many entries as the skeleton has nodes, and the root-motion node must be one of
    // them.
    if (node < 0 || uint32_t(node) >= skeleton.m_Count || avatar.m_AvatarSkeletonPose->m_Count != skeleton.m_Count ||
        constant.nodeCount != skeleton.m_Count)
        return;
    vudarav::SkeletonPose* local = vudarav::CreateSkeletonPose(skeleton, scratch);
    vudarav::SkeletonPose* global = vudarav::CreateSkeletonPose(skeleton, scratch);
    // Runs for the values and, with loop blend, for the start and stop arrays, reusing the two
    // scratch poses. It rebuilds the whole local pose from the target on each call, so nothing
    // carries over from the call before.
    auto place = [&](vudarav::ValueArray& target, const vudarav::xform& x) {
        vudarav::SkeletonPoseFromValues(skeleton.m_Count, *avatar.m_AvatarSkeletonPose, target, constant.nodeTable, *local, nullptr, 0);
        vudarav::SkeletonPoseComputeGlobal(skeleton, *local, *global);
        global->m_X[node] = x;
        // The node range is node to node, so the replaced global transform is converted back for
        // this one node and the other nodes keep their local transforms.
        vudarav::SkeletonPoseComputeLocal(skeleton, *global, *local, node, node);
        // A negative parent ID means the node is the top of the skeleton, with nothing above it to
        // reset.
        if (const int32_t parent = skeleton.m_Node[node].m_ParentId; parent >= 0)
            local->m_X[parent] = vudarav::xform();
        vudarav::ValuesFromSkeletonPose(skeleton.m_Count, *local, constant.nodeTable, target);
    };
    place(values, motion.m_MotionX);
    // Start and stop get the same treatment as the values, so the loop blend later takes its
    // difference between arrays in the same form.
    if (loopBlend && start != nullptr && stop != nullptr)
    {
        place(*start, motion.m_MotionStartX);
        place(*stop, motion.m_MotionStopX);
    }
    vudarav::DestroySkeletonPose(global, scratch);
    vudarav::DestroySkeletonPose(local, scratch);
}
} // namespace animationclipplayable_detail

using namespace animationclipplayable_detail;

AnimationClipPlayable::AnimationClipPlayable() : AnimationPlayable(nullptr) {}

// Releases by the stored ID and does not touch m_Clip, which may already have been destroyed.
AnimationClipPlayable::~AnimationClipPlayable() { ReleaseAssetReference(m_HeldClipID); }

// Records the time being left before the base class replaces it, so the next evaluation and event
// window span the jump. Going from 1.0 to 1.5 leaves a previous time of 1.0.
void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousTimeF = float(m_Time);
    AnimationPlayable::SetTime(time);
}

ScriptClass* AnimationClipPlayable::GetScriptClass() const { return GetAnimationScriptClassTable().AnimationClipPlayable; }
bool AnimationClipPlayable::IsOfScriptClass(const ScriptClass* klass) const
{
    return klass == GetAnimationScriptClassTable().AnimationClipPlayable || AnimationPlayable::IsOfScriptClass(klass);
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    // Setting the same clip again must change nothing: the reference is counted once per held
    // clip, and the bindings stay valid.
    if (clip == m_Clip)
        return;
    // Held by ID: the previous clip may already be gone.
    ReleaseAssetReference(m_HeldClipID);
    m_Clip = clip;
    // The ID is kept beside the pointer, with 0 for no clip, so that the release matches this
    // retain whatever happens to the object.
    m_HeldClipID = clip != nullptr ? clip->GetInstanceID() : 0;
    RetainAssetReference(m_HeldClipID);
    // m_ClipConstant, m_ClipBindings and m_ClipMemory still belong to the former clip at this
    // point; the dirty mark asks for them to be rebuilt.
    m_BindingsDirty = true;
    AdvancePlayableTreeEpoch();
}

void AnimationClipPlayable::PrepareTime(double delta)
{
    // With an explicitly set time, the previous time, event codes and advance state stay as they
    // were set; overwriting the previous time here would lose the start of the span.
    if (!HasFlag(kFlagTimeSetExplicitly))
    {
        m_PreviousTimeF = float(m_Time);
        SetEventFlags(kEventsNone);
        // The state goes from 0 to 1 on the first nonzero delta and from 1 to 2 on the next call,
        // whatever its delta. Deltas of 0, 0.1 and 0 give states 0, 1 and 2, and the started code
        // is set after the second call only, since each call first resets the codes.
        if (m_AdvanceState == 1)
            m_AdvanceState = 2;
        else if (delta != 0.0 && m_AdvanceState == 0)
        {
            SetEventFlags(kEventsStarted);
            m_AdvanceState = 1;
        }
    }
    AnimationPlayable::PrepareTime(delta);
}

void AnimationClipPlayable::AllocateBindings(const AnimationBindingContext& context)
{
    // A second call does nothing until DeallocateBindings has run, so the clip memory is not
    // created twice.
    if (m_BindingsAllocated)
        return;
    if (m_Clip != nullptr && context.bindings != nullptr && context.bindings->m_AnimationSet != nullptr)
    {
        const vudarav::ClipMuscleConstant* muscle = m_Clip->GetMuscleClip();
        const vudarav::AnimationSet& set = *context.bindings->m_AnimationSet;
        // The entry is found by the address of the muscle constant, not by name or ID. The first
        // match with baked data wins, and a clip without a muscle constant ends the loop before
        // its first step.
        for (uint32_t j = 0; j < set.m_ClipCount && muscle != nullptr; ++j)
        {
            const vudarav::AnimationSetClip& entry = set.m_ClipConstant[j];
            if (entry.m_Clip != muscle || muscle->m_Clip.IsNull())
                continue;
            m_ClipConstant = muscle;
            m_HasRootMotionCurves = m_HasRootMotionCurves || vudarav::HasMotionCurves(*muscle) || vudarav::HasRootCurves(*muscle);
            m_AnimatesHumanoidMuscles = m_AnimatesHumanoidMuscles || m_Clip->IsHumanMotion();
            m_ClipBindings = &entry.m_Bindings;
            // The count has to suit the way the context samples: the set's used count for
            // optimized curves, else the clip's full count. The same number sizes the memory here
            // and limits the value write in ProcessAnimation.
            const uint32_t curves = context.optimizedCurveCounts ? entry.m_TotalUsedOptimizedCurveCount : vudarav::GetClipCurveCount(*muscle);
            m_ClipMemory = vudarav::CreateClipMemory(*muscle->m_Clip, curves, m_BindingAllocator);
            m_SampledCurveCount = curves;
            break;
        }
    }
    // Set even when no entry matched, so the search is not repeated; ProcessAnimation then finds
    // the three binding pointers null and takes its fallback path.
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
}

void AnimationClipPlayable::DeallocateBindings()
{
    if (!m_BindingsAllocated)
        return;
    // The memory goes back to the allocator that made it, before the pointer to it is cleared.
    vudarav::DestroyClipMemory(m_ClipMemory, m_BindingAllocator);
    m_ClipConstant = nullptr;
    m_ClipBindings = nullptr;
    m_ClipMemory = nullptr;
    m_BindingsAllocated = false;
    // Reached only when bindings were really dropped, so repeated calls do not advance the epoch.
    AdvancePlayableTreeEpoch();
}

void AnimationClipPlayable::ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                             AnimationOutputSlot& slot)
{
    vudarav::EvaluationOutput& out = *slot.output;
    const bool H = constant.isHuman;
    const bool R = constant.hasRootMotion;
    // These flags are merged with OR so that what another playable already reported in the same
    // output is kept.
    out.m_IsHuman = out.m_IsHuman || m_AnimatesHumanoidMuscles;
    out.m_HasRootMotion = out.m_HasRootMotion || m_HasRootMotionCurves;
    slot.applyFootIK = slot.applyFootIK || m_ApplyFootIK;
    const vudarav::ValueArray* defaults = input.defaultValues != nullptr ? input.defaultValues : constant.defaultValues;
    // Without bindings the leaf has nothing to sample. With default values in use, or no current
    // values, it masks everything out; otherwise it passes the current values on under a full
    // mask.
    if (m_ClipConstant == nullptr || m_ClipMemory == nullptr || m_ClipBindings == nullptr || m_Clip == nullptr)
    {
        if (m_UseDefaultValues || input.currentValues == nullptr)
            vudarav::SetValueArrayMask(*out.m_ValueMask, false);
        else
        {
            vudarav::SetValueArrayMask(*out.m_ValueMask, true);
            vudarav::ValueArrayMaskedCopy(*input.currentValues, *out.m_Values, *out.m_ValueMask);
        }
        if (H || R)
            vudarav::ResetEvaluationOutput(out, H);
        return;
    }
    const vudarav::ClipMuscleConstant& c = *m_ClipConstant;
    const vudarav::Clip& clip = *c.m_Clip;
    // Declared ahead of all temporaries made from it, so the allocator outlives them.
    Scratch scratch;
    const float length = ClipLength(*m_Clip);
    vudarav::ClipInput clipInput;
    // Times are passed on as fractions of the length: 3 seconds into a clip of length 1.5 gives
    // 2.0. A clip of length 0 stays at 0 to avoid dividing by zero.
    clipInput.m_Time = length != 0.0f ? float(m_Time) / length : 0.0f;
    clipInput.m_PreviousTime = length != 0.0f ? m_PreviousTimeF / length : 0.0f;
    clipInput.m_Speed = m_StateSpeed;
    clipInput.m_Mirror = m_Mirror;
    clipInput.m_CycleOffset = m_StateCycleOffset;
    clipInput.m_AccumulateCycles = input.accumulateCycles;
    clipInput.m_RelativeToStart = m_RemoveStartOffset;
    const bool reverse = m_Time < 0.0;
    float cyclePosition = 0.0f;
    int32_t cycles = 0;
    const float cycleOffset = c.m_CycleOffset + m_StateCycleOffset;
    // Besides the sampling time this yields cyclePosition, which weights the loop blend at the end
    // of the method.
    const float time = vudarav::ComputeClipTime(c.m_LoopTime, reverse, clipInput.m_Time, c.m_StartTime, c.m_StopTime, cycleOffset, m_StateSpeed,
                                                cyclePosition, cycles);
    vudarav::ClipOutput* current = vudarav::CreateClipOutput(clip, scratch.allocator);
    vudarav::EvaluateClip(clip, time, *m_ClipMemory, *current);
    vudarav::MotionOutput* motion = out.m_MotionOutput;
    if ((H || R) && motion != nullptr)
    {
        float previousPosition = 0.0f;
        int32_t previousCycles = 0;
        const float previousTime = vudarav::ComputeClipTime(c.m_LoopTime, reverse, clipInput.m_PreviousTime, c.m_StartTime, c.m_StopTime,
                                                            cycleOffset, m_StateSpeed, previousPosition, previousCycles);
        // Root motion is the change between two samples, so the clip is evaluated again at the
        // previous time. Both evaluations share m_ClipMemory but have separate outputs, which
        // keeps the current sample intact for the value write below.
        vudarav::ClipOutput* previous = vudarav::CreateClipOutput(clip, scratch.allocator);
        vudarav::EvaluateClip(clip, previousTime, *m_ClipMemory, *previous);
        vudarav::ComputeClipRootMotion(c, clipInput, previous->m_Values, current->m_Values, *motion, H);
        vudarav::DestroyClipOutput(previous, scratch.allocator);
    }
    // An additive evaluation takes the defaults as its base even if current values exist.
    // Otherwise current values are used when default values are turned off, with the defaults as
    // the last resort; if neither array exists, no values are written.
    const vudarav::ValueArray* chosen = (m_UseDefaultValues || input.additive) ? defaults : (input.currentValues != nullptr ? input.currentValues : defaults);
    // A missing set and a negative stride both end up as 4, so the unsigned cast below cannot wrap
    // to a huge stride.
    const int32_t stride = constant.bindings != nullptr && constant.bindings->m_AnimationSet != nullptr ? constant.bindings->m_AnimationSet->m_IntegerRemapStride : 4;
    if (chosen != nullptr)
        vudarav::WriteClipValues(*chosen, current->m_Values, m_SampledCurveCount, *m_ClipBindings, uint32_t(stride < 0 ? 4 : stride), *out.m_Values,
                                 *out.m_ValueMask, m_UseDefaultValues ? 0 : 1);
    const bool loopBlend = c.m_LoopTime && c.m_LoopBlend;
    vudarav::ValueArray* start = nullptr;
    vudarav::ValueArray* stop = nullptr;
    vudarav::ValueArray* reference = nullptr;
    // The three arrays are made together, so one non-null pointer stands for all. Without a value
    // constant to size them they stay null and both corrections at the end are skipped.
    if ((input.additive || loopBlend) && constant.valueConstant != nullptr)
    {
        start = vudarav::CreateValueArray(*constant.valueConstant, scratch.allocator);
        stop = vudarav::CreateValueArray(*constant.valueConstant, scratch.allocator);
        reference = vudarav::CreateValueArray(*constant.valueConstant, scratch.allocator);
        // Takes the output's mask, so it has to follow WriteClipValues.
        vudarav::ReadClipValueDeltas(c, *m_ClipBindings, *out.m_ValueMask, *start, *stop, *reference);
    }
    if ((H || R) && motion != nullptr)
    {
        const bool rootNode = constant.avatar != nullptr && constant.avatar->m_RootMotionBoneIndex != -1;
        if (H && out.m_HumanPose != nullptr)
        {
            vudarav::HumanPose& pose = *out.m_HumanPose;
            vudarav::EvaluateHumanPoseFromClip(c, clipInput, current->m_Values, *motion, pose);
            // An additive pose is the difference from a reference: the clip's stored reference
            // pose if it has one, else the pose at its start.
            if (input.additive)
            {
                vudarav::HumanPose referencePose;
                if (c.m_ValueArrayReferencePoseCount > 0)
                    vudarav::GetHumanPoseFromValues(c, c.m_ValueArrayReferencePose.Get(), referencePose);
                else
                    vudarav::GetHumanPoseFromStartValues(c, c.m_ValueArrayDelta.Get(), referencePose);
                if (c.m_Mirror)
                    vudarav::HumanPoseMirror(referencePose);
                // The motion is folded into the pose's root before the subtraction and before the
                // motion is reset below; in another order the additive root would lose it.
                pose.m_RootX = vudarav::mul(motion->m_MotionX, pose.m_RootX);
                vudarav::HumanPoseSub(pose, pose, referencePose);
                for (vudarav::HumanGoal& goal : pose.m_GoalArray)
                    goal.m_X = vudarav::xform();
                vudarav::ResetMotionOutput(*motion);
            }
            // Copied after the additive step, so the base pose holds the difference too, not the
            // full pose.
            if (out.m_HumanPoseBase != nullptr)
                vudarav::HumanPoseCopy(*out.m_HumanPoseBase, pose, false);
        }
        else if (!H && rootNode)
        {
            // The root node test guarantees an avatar, which WriteRootMotionToValues dereferences.
            // An additive clip has its motion cleared and leaves the root's values alone.
            if (input.additive)
                vudarav::ResetMotionOutput(*motion);
            else
                WriteRootMotionToValues(constant, *motion, *out.m_Values, start, stop, loopBlend, scratch.allocator);
        }
        // An animated gravity weight wins, but only if its mask entry is set, as the value would
        // otherwise not come from this evaluation. After that, a human or a rig with a root node
        // follows the clip's vertical loop blend setting, and the rest get 1.
        const int32_t gravity = constant.bindings != nullptr && constant.bindings->m_AnimationSet != nullptr ? constant.bindings->m_AnimationSet->m_GravityWeightIndex : -1;
        if (gravity >= 0 && uint32_t(gravity) < out.m_Values->m_FloatCount && out.m_ValueMask->m_FloatValues[gravity] != 0)
            motion->m_GravityWeight = out.m_Values->m_FloatValues[gravity];
        else if (H || rootNode)
            motion->m_GravityWeight = c.m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
            motion->m_GravityWeight = 1.0f;
        const vudarav::AvatarInput* avatarInput = input.avatarInput;
        // Velocities become displacements for this step: 2 units per second with a delta of 0.5
        // gives 1. Without avatar input the delta is 0 and both velocities become zero.
        const float dt = avatarInput != nullptr ? avatarInput->m_DeltaTime : 0.0f;
        if (avatarInput == nullptr || !avatarInput->m_KeepVelocities)
        {
            motion->m_Velocity = motion->m_Velocity * dt;
            motion->m_AngularVelocity = motion->m_AngularVelocity * dt;
        }
        if (avatarInput != nullptr && avatarInput->m_TargetIndex != -1)
        {
            float targetPosition = 0.0f;
            int32_t targetCycles = 0;
            const float targetTime = vudarav::ComputeClipTime(c.m_LoopTime, reverse, avatarInput->m_TargetTime, c.m_StartTime, c.m_StopTime,
                                                              cycleOffset, m_StateSpeed, targetPosition, targetCycles);
            // Overwrites the current sample, which is possible only because the values, pose and
            // motion have been taken from it already. Keep this block after them.
            vudarav::EvaluateClip(clip, targetTime, *m_ClipMemory, *current);
            vudarav::ClipInput targetInput = clipInput;
            // The target time is already a fraction of the length, like m_Time in the clip input.
            // Previous and current time are equal, so the result describes the target moment
            // alone.
            targetInput.m_Time = targetInput.m_PreviousTime = avatarInput->m_TargetTime;
            targetInput.m_AccumulateCycles = true;
            vudarav::MotionOutput local;
            vudarav::ComputeClipRootMotion(c, targetInput, current->m_Values, current->m_Values, local, H);
            vudarav::xform t = local.m_MotionX;
            const int32_t target = avatarInput->m_TargetIndex;
            // Target 1 is the pose's root and 2 to 5 are goals 0 to 3, so target 3 reads goal 1.
            // Other indices keep the plain motion transform.
            if (H && target >= 1 && target <= 5)
            {
                vudarav::HumanPose targetPose;
                vudarav::EvaluateHumanPoseFromClip(c, targetInput, current->m_Values, local, targetPose);
                t = vudarav::mul(t, target == 1 ? targetPose.m_RootX : targetPose.m_GoalArray[target - 2].m_X);
            }
            // Stored relative to the current motion transform, not to the clip's origin.
            motion->m_TargetX = vudarav::invmul(motion->m_MotionX, t);
        }
    }
    // The reference array may exist for loop blending alone, so the additive flag is tested again.
    // In the same way, start may exist for an additive clip that does not loop blend.
    if (input.additive && reference != nullptr)
        vudarav::ValueArraySubtractReference(*reference, *out.m_Values, *out.m_ValueMask);
    if (loopBlend && start != nullptr)
        vudarav::ValueArrayAddWeightedDifference(*start, *stop, *out.m_Values, *out.m_ValueMask, cyclePosition);
    // Released in reverse order of creation, before the scratch allocator ends with the method.
    vudarav::DestroyValueArray(reference, scratch.allocator);
    vudarav::DestroyValueArray(stop, scratch.allocator);
    vudarav::DestroyValueArray(start, scratch.allocator);
    vudarav::DestroyClipOutput(current, scratch.allocator);
}

void AnimationClipPlayable::CollectAnimationClips(AnimationClipPointerList& list)
{
    // The list may receive a clip several times when several playables share it; nothing is
    // filtered here.
    if (m_Clip != nullptr)
        list.push_back(m_Clip);
    AnimationPlayable::CollectAnimationClips(list);
}

void AnimationClipPlayable::CollectClipPlayables(ClipPlayableList& list)
{
    // Added even without a clip, so users of the list must check GetClip.
    list.push_back(this);
    AnimationPlayable::CollectClipPlayables(list);
}

void AnimationClipPlayable::CollectAnimationEvents(AnimationEventList& list, float weight)
{
    if (m_Clip == nullptr || m_ClipConstant == nullptr || m_Clip->GetEvents().empty())
        return;
    // Nothing is reported until time has first advanced. A leaf of zero weight still reports while
    // it is starting or leaving; kEventsNone is 128 and shares no bit with either code.
    if (m_AdvanceState != 0 && (weight > 0.0f || (m_EventFlags & (kEventsStarted | kEventsLeaving)) != 0))
    {
        const vudarav::ClipMuscleConstant& c = *m_ClipConstant;
        float length = ClipLength(*m_Clip);
        // A length of 1 keeps the divisions below finite.
        if (length == 0.0f)
            length = 1.0f;
        AnimatorClipEventWindow window;
        window.m_Clip = m_Clip;
        window.m_StateInfo = m_EventStateInfo;
        window.m_ClipInfo = NativeAnimatorClipInfo{ m_Clip->GetInstanceID(), weight };
        window.m_Speed = m_StateSpeed * (m_EventMemory != nullptr ? m_EventStateInfo.m_SpeedMultiplier : 1.0f);
        window.m_TimeZero = true;
        const bool reverse = m_Time < 0.0;
        const float cycleOffset = c.m_CycleOffset + m_StateCycleOffset;
        float position = 0.0f;
        int32_t currentCycles = 0, previousCycles = 0;
        float to = vudarav::ComputeClipTime(c.m_LoopTime, reverse, float(m_Time) / length, c.m_StartTime, c.m_StopTime, cycleOffset, m_StateSpeed,
                                            position, currentCycles);
        float from = vudarav::ComputeClipTime(c.m_LoopTime, reverse, m_PreviousTimeF / length, c.m_StartTime, c.m_StopTime, cycleOffset,
                                              m_StateSpeed, position, previousCycles);
        // Both times lie within one loop, so crossed loops are added back to keep the window
        // running in the direction of play. With length 2, a step from 1.5 to 0.5 in the next loop
        // ends at 0.5 + 2 = 2.5; played backwards, 0.5 to 1.5 ends at 1.5 - 2 = -0.5.
        if (currentCycles > previousCycles && window.m_Speed > 0.0f)
            to += length * float(currentCycles - previousCycles);
        else if (currentCycles < previousCycles && window.m_Speed < 0.0f)
            to -= length * float(previousCycles - currentCycles);
        // Moves the start slightly against the direction of play, so an event exactly at the
        // starting time falls inside the window: 0 becomes -0.000001 when playing forwards.
        if ((m_EventFlags & kEventsStarted) != 0 && m_EventFlags != kEventsNone)
            from += window.m_Speed > 0.0f ? -1e-6f : 1e-6f;
        else if ((m_EventFlags & kEventsLeaving) != 0 && m_EventFlags != kEventsNone && c.m_LoopTime && m_EventMemory != nullptr)
        {
            int32_t transitionCycles = 0;
            const float t = vudarav::ComputeClipTime(true, reverse, m_EventMemory->m_TransitionStartTime, c.m_StartTime, c.m_StopTime, cycleOffset,
                                                     m_StateSpeed, position, transitionCycles);
            // A transition that starts exactly on a loop boundary comes back as time 0 of the next
            // loop; one length is added to put it at the end of the loop being left.
            const float h = transitionCycles != 0 && t == 0.0f ? 1.0f : 0.0f;
            // A fixed duration is used as it is, any other is a fraction of the length. For length
            // 2, a duration of 0.25 gives 0.5, so a transition from time 1 ends the window at 1.5.
            const float d = m_EventMemory->m_FixedTransition ? m_EventMemory->m_TransitionDuration : length * m_EventMemory->m_TransitionDuration;
            const float end = t + length * h + d;
            if (to >= end)
            {
                to = end;
                // If the cut falls on a whole number of lengths, such as 2 or 4 for length 2,
                // m_TimeZero is cleared for the window; an end of 1.5 gives 0.75 and leaves it
                // set.
                const float ratio = end / length;
                if (ratio == std::floor(ratio))
                    window.m_TimeZero = false;
                // Keeps the window from running backwards after the cut; it becomes empty.
                if (from > to)
                    from = to;
            }
        }
        window.m_To = to;
        window.m_From = from;
        list.push_back(window);
    }
    AnimationPlayable::CollectAnimationEvents(list, weight);
}
