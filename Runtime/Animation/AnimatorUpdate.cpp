// The animator's update: the director hands the animation outputs of a row to the prepare
// step (phase 1: evaluation, clip events, behaviour messages, root motion) and the write step
// (phase 2: humanoid passes, IK callbacks, transforms and properties). The per-animator work of
// each phase runs as a job group the main thread waits for, cut into per-thread ranges
// (ForEachInThreadRanges) so that an animator starts on the same thread in each group where
// the lists line up (phase 2's groups are ordered by hierarchy, and items taken from another
// range move); script calls run on the main thread between the groups, with immediate
// destruction forbidden. Also the skinning callback.
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatedValueWriting.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/AnimationValueConversions.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorTrees.h"
#include "Runtime/Animation/AvatarTransformBindings.h"
#include "Runtime/Animation/Director/ThreadRangeJobs.h"
#include "Runtime/AnimationEvaluation/AvatarEvaluation.h"
#include "Runtime/AnimationEvaluation/Skeleton.h"
#include "Runtime/AnimationEvaluation/ValueArray.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StoreIfChanged.h"
#include "Runtime/Meshes/AnimatorSkinRequest.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Objects/AnimatorMoveData.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>

struct Animator::UpdateEntry
{
    struct Source
    {
        float weight;
        PlayableHandle handle;
    };
    Animator* animator = nullptr;
    const void* key = nullptr;
    dynamic_array<Source> sources{ kMemTempAlloc };
    // Filled on the workers, so from the job-safe temporary allocator rather than a thread's
    // temporary stack; freed with the entry at the end of the phase on the main thread.
    AnimationEventList events{ kMemTempJobAlloc };
};

namespace animatorupdate_detail
{
// One phase's entries, built fresh in temporary memory and freed as the phase ends. Room for
// one entry per output is taken first, so entries never move while the phase holds them.
class UpdateEntries
{
public:
    UpdateEntries() = default;
    UpdateEntries(const UpdateEntries&) = delete;
    UpdateEntries& operator=(const UpdateEntries&) = delete;

    void reserve(size_t count) { m_List.reserve(count); }
    // A new entry at the end.
    Animator::UpdateEntry& Add()
    {
        assert(m_List.size() < m_List.capacity() && "entries are reserved before they are added");
        return m_List.emplace_back();
    }
    size_t size() const { return m_List.size(); }
    Animator::UpdateEntry& operator[](size_t i) { return m_List[i]; }
    Animator::UpdateEntry* begin() { return m_List.begin(); }
    Animator::UpdateEntry* end() { return m_List.end(); }

private:
    dynamic_array<Animator::UpdateEntry> m_List{ kMemTempAlloc };
};

// The write step's groups: the entries sorted by their hierarchy (stable), and where each
// group starts; an entry without a hierarchy is a group of its own. Temporary like the entries.
struct WriteGroups
{
    dynamic_array<Animator::UpdateEntry*> sorted{ kMemTempAlloc };
    dynamic_array<size_t> starts{ kMemTempAlloc }; // one per group, then the end

    size_t Count() const { return starts.empty() ? 0 : starts.size() - 1; }
    template<class F>
    void ForEachIn(size_t group, F f) const
    {
        for (size_t i = starts[group]; i < starts[group + 1]; ++i)
            f(*sorted[i]->animator);
    }
};
} // namespace animatorupdate_detail

namespace animatorupdate_detail
{
const vudarav::HumanPoseMask& FullMask()
{
    static const vudarav::HumanPoseMask mask = vudarav::FullHumanPoseMask();
    return mask;
}

Vector3f Rotate(const vudarav::float4& q, const vudarav::float4& v) { return ToVector3(vudarav::rotate(q, v)); }

// The frame's delta of a batch: its first output's graph's (0 for an empty batch).
float FrameDelta(PlayableOutput* const* outputs, size_t count)
{
    return count > 0 && outputs[0]->GetGraph() != nullptr ? float(outputs[0]->GetGraph()->lastDelta) : 0.0f;
}

vudarav::float4 RotationVector(const vudarav::float4& q)
{
    const vudarav::float4 n = vudarav::NormalizeSafe(q);
    const float s = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (s < 1e-9f)
        return vudarav::float4(0.0f, 0.0f, 0.0f, 0.0f);
    const float angle = 2.0f * std::atan2(s, n.w);
    return vudarav::float4(n.x / s * angle, n.y / s * angle, n.z / s * angle, 0.0f);
}
} // namespace animatorupdate_detail

using namespace animatorupdate_detail;
using namespace animatortrees;

struct AnimatorUpdateAccess
{
    static void Collect(PlayableOutput* const* outputs, size_t count, int phase, bool force, animatorupdate_detail::UpdateEntries& entries)
    {
        entries.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(outputs[i]);
            Animator* a = output->GetTarget();
            Playable* source = ResolveOutputSource(*output);
            if (a == nullptr || source == nullptr || (!force && !a->IsAddedToManager()))
                continue;
            if (!a->EnsureBound())
                continue;
            if (phase == 1 && a->m_CullingMode == Animator::kCullAll && !a->m_Visible && !a->m_EvaluateWhenCulled)
                continue;
            if (phase == 2 && !a->m_Visible)
                continue;
            // An animator several outputs target gets one entry (found through its mark).
            Animator::UpdateEntry* entry = a->m_UpdateEntryIndex >= 0 ? &entries[size_t(a->m_UpdateEntryIndex)] : nullptr;
            if (entry == nullptr)
            {
                a->m_UpdateEntryIndex = int32_t(entries.size());
                entry = &entries.Add();
                entry->animator = a;
                Transform* t = a->GetTransformPtr();
                entry->key = t != nullptr ? static_cast<const void*>(t->GetTransformAccess().hierarchy) : nullptr;
            }
            const Animator::UpdateEntry::Source s{ output->GetWeight(), source->GetHandle() };
            if (source == a->m_ControllerPlayable)
                entry->sources.insert(entry->sources.begin(), s);
            else
                entry->sources.push_back(s);
        }
        for (Animator::UpdateEntry& e : entries)
            e.animator->m_UpdateEntryIndex = -1;
    }

    static void Group(const dynamic_array<Animator::UpdateEntry*>& entries, animatorupdate_detail::WriteGroups& groups)
    {
        groups.sorted.assign(entries.begin(), entries.end());
        std::stable_sort(groups.sorted.begin(), groups.sorted.end(),
                         [](const Animator::UpdateEntry* a, const Animator::UpdateEntry* b) { return uintptr_t(a->key) < uintptr_t(b->key); });
        groups.starts.clear();
        const dynamic_array<Animator::UpdateEntry*>& sorted = groups.sorted;
        for (size_t i = 0; i < sorted.size(); ++i)
            if (i == 0 || sorted[i]->key != sorted[i - 1]->key || sorted[i]->key == nullptr)
                groups.starts.push_back(i);
        groups.starts.push_back(sorted.size());
    }
};

void AnimatorPrepareStep(PlayableOutput* const* outputs, size_t count) { Animator::UpdatePhase1(outputs, count, false); }
void AnimatorWriteStep(PlayableOutput* const* outputs, size_t count) { Animator::UpdatePhase2(outputs, count, false); }

void Animator::UpdatePhase1(PlayableOutput* const* outputs, size_t count, bool force)
{
    const float frameDelta = FrameDelta(outputs, count);
    TimeManager* time = GetTimeManagerIfExists();
    const float unscaled = time != nullptr ? time->GetUnscaledDeltaTime() : 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        AnimationPlayableOutput* output = static_cast<AnimationPlayableOutput*>(outputs[i]);
        if (output->GetTarget() != nullptr && ResolveOutputSource(*output) == nullptr)
            output->GetTarget()->EnsureBound();
    }
    animatorupdate_detail::UpdateEntries entries;
    AnimatorUpdateAccess::Collect(outputs, count, 1, force, entries);
    const uint64_t treeEpoch = PlayableTreeEpoch();
    for (UpdateEntry& entry : entries)
    {
        Animator& a = *entry.animator;
        CompleteJobFence(a.m_JobFence);
        // The animators' fields below are read on the workers next: most frames they keep their
        // values, and are then left unwritten.
        StoreIfChanged(a.m_DeltaTime, a.m_UpdateMode == kUpdateUnscaledTime && IsWorldPlaying() ? unscaled : frameDelta);
        if (a.m_AvatarInput != nullptr)
        {
            StoreIfChanged(a.m_AvatarInput->m_DeltaTime, a.m_DeltaTime);
            // Blended as velocities rather than as this frame's displacements.
            StoreIfChanged(a.m_AvatarInput->m_KeepVelocities, a.m_LinearVelocityBlending);
        }
        StoreIfChanged(a.m_TransformsWritten, false);
        // The nodes of a tree whose own bindings are stale bind again here, those nodes alone,
        // on the main thread. The walk over every node is skipped while no tree anywhere changed since it last found this animator's
        // trees bound (the same sources).
        const Playable* first = entry.sources.empty() ? nullptr : entry.sources[0].handle.GetObject();
        if (a.m_TreesBoundEpoch == treeEpoch && a.m_TreesBoundSource == first && a.m_TreesBoundSourceCount == entry.sources.size())
            continue;
        bool rebound = false;
        for (const UpdateEntry::Source& s : entry.sources)
            if (Playable* node = s.handle.GetObject(); node != nullptr && node->GetDataType() == Playable::kDataTypeAnimation)
                if (TreeNeedsBinding(*static_cast<AnimationPlayable*>(node)))
                    rebound = RebindStaleNodes(*static_cast<AnimationPlayable*>(node), a.m_BindingContext) || rebound;
        // The epoch read before the walks: a change made meanwhile (a rebinding here moves it
        // too) has the next frame walk again.
        a.m_TreesBoundEpoch = rebound ? 0 : treeEpoch;
        a.m_TreesBoundSource = first;
        a.m_TreesBoundSourceCount = entry.sources.size();
    }
    ForEachInThreadRanges(entries.size(), [&](size_t i) {
        UpdateEntry& entry = entries[i];
        Animator& a = *entry.animator;
        if (!a.IsInitialized())
            return;
        a.Evaluate(entry);
        if ((a.m_StateFlags & kFiringEvents) == 0)
            for (const UpdateEntry::Source& s : entry.sources)
                if (Playable* node = s.handle.GetObject(); node != nullptr && node->GetDataType() == Playable::kDataTypeAnimation)
                    static_cast<AnimationPlayable*>(node)->CollectAnimationEvents(entry.events, 1.0f);
    });
    {
        RestoreDisallowDestroyFlags forbid(1); // script callbacks of the animation run
        for (UpdateEntry& entry : entries)
        {
            Animator& a = *entry.animator;
            if (!a.IsInitialized())
                continue;
            a.FireEvents(entry.events);
            if (a.IsInitialized())
                a.DispatchBehaviourMessages(kOnStateEnter | kOnStateExit | kOnStateUpdate);
        }
    }
    for (UpdateEntry& entry : entries)
    {
        Animator& a = *entry.animator;
        if (!a.IsInitialized())
            continue;
        a.RootMotionStep();
        for (AnimatorControllerPlayable* playable : a.m_ControllerPlayables)
            playable->MarkFirstEvaluationDone();
        if (!a.m_Visible && a.m_DeltaTime != 0.0f)
            a.m_EvaluateWhenCulled = false;
        a.RecordOrSeek(a.m_DeltaTime);
    }
}

void Animator::UpdatePhase2(PlayableOutput* const* outputs, size_t count, bool force)
{
    const float frameDelta = FrameDelta(outputs, count);
    animatorupdate_detail::UpdateEntries entries;
    AnimatorUpdateAccess::Collect(outputs, count, 2, force, entries);
    // The lists of the write step, temporary like the entries and freed with them.
    dynamic_array<UpdateEntry*> all{ kMemTempAlloc };
    dynamic_array<UpdateEntry*> humans{ kMemTempAlloc };
    animatorupdate_detail::WriteGroups groups, humanGroups;
    all.reserve(entries.size());
    int32_t layerLimit = 0;
    for (UpdateEntry& entry : entries)
    {
        Animator& a = *entry.animator;
        all.push_back(&entry);
        layerLimit = std::max(layerLimit, a.m_MaxLayerCount);
        a.m_WriteTransformsPending = true;
        if (a.m_IsHuman)
        {
            humans.push_back(&entry);
            // The avatar output's hint byte marks the first pass (no IK callback has run yet) and
            // its IK byte asks for the IK pass and the humanoid write.
            a.m_AvatarOutput->m_Hint = true;
            a.m_AvatarOutput->m_IK = true;
        }
    }
    AnimatorUpdateAccess::Group(all, groups);
    AnimatorUpdateAccess::Group(humans, humanGroups);
    auto humanWrite = [&] {
        ForEachInThreadRanges(humans.size(), [&](size_t i) {
            Animator& a = *humans[i]->animator;
            if (!a.IsInitialized() || a.m_AvatarOutput == nullptr || !a.m_AvatarOutput->m_IK)
                return;
            vudarav::SolveHumanIK(*a.m_AvatarConstant, *a.m_Workspace, *a.m_AvatarMemory, *a.m_AvatarOutput, a.m_AvatarOutput->m_Hint);
            vudarav::WriteHumanPoseToSkeleton(*a.m_AvatarConstant, *a.m_Workspace, *a.m_AvatarMemory, *a.m_AvatarOutput);
        });
        ForEachInThreadRanges(humanGroups.Count(), [&](size_t g) { humanGroups.ForEachIn(g, [](Animator& a) { a.WriteTransforms(); }); });
    };
    if (!humans.empty())
    {
        ForEachInThreadRanges(humans.size(), [&](size_t i) {
            Animator& a = *humans[i]->animator;
            if (a.IsInitialized())
                vudarav::PrepareHumanPose(*a.m_AvatarConstant, *a.m_AvatarInput, *a.m_Workspace, *a.m_AvatarMemory, *a.m_AvatarOutput,
                                          a.RetargetsFromOnePose());
        });
        humanWrite();
        for (int32_t layer = 0; layer < layerLimit; ++layer)
        {
            for (UpdateEntry* entry : humans)
            {
                Animator& a = *entry->animator;
                bool ik = false;
                for (AnimatorControllerPlayable* playable : a.m_ControllerPlayables)
                    if (const vudarav::ControllerConstant* c = playable->GetControllerConstant(); c != nullptr && uint32_t(layer) < c->m_LayerCount)
                        ik = ik || c->m_LayerArray[layer]->m_IKPass;
                const bool run = ik && a.IsInitialized();
                if (run)
                    a.IKStep(layer);
                // The callback may have unbound the animator, and its avatar output with it.
                if (a.m_AvatarOutput != nullptr)
                {
                    a.m_AvatarOutput->m_Hint = false;
                    a.m_AvatarOutput->m_IK = run;
                }
                a.m_WriteTransformsPending = run;
            }
            humanWrite();
        }
    }
    ForEachInThreadRanges(groups.Count(), [&](size_t g) { groups.ForEachIn(g, [](Animator& a) { a.WriteTransforms(); }); });
    RestoreDisallowDestroyFlags forbid(1); // script callbacks of the animation run
    for (UpdateEntry& entry : entries)
        entry.animator->ApplyResults(frameDelta);
}

bool Animator::RetargetsFromOnePose() const
{
    if (m_AvatarInput == nullptr || m_AvatarInput->m_SinglePose || m_Workspace->m_HumanPoseBase == nullptr || m_EvaluationConstant.singlePose)
        return true;
    for (const AnimatorControllerPlayable* playable : m_ControllerPlayables)
        if (playable->GetLayerCount() > 1)
            return false;
    return true;
}

void Animator::EvaluateNow(AnimationPlayableOutput& output, bool phase1)
{
    PlayableOutput* list[] = { &output };
    if (phase1)
        UpdatePhase1(list, 1, true);
    UpdatePhase2(list, 1, true);
}

void Animator::Evaluate(UpdateEntry& entry)
{
    // Zero on most frames already (no root motion): left unwritten then, like the feet goal
    // below, so the main thread's reads of the animator do not wait for this worker's line.
    const Vector3f zero(0, 0, 0);
    StoreIfChanged(m_Velocity, zero);
    StoreIfChanged(m_DeltaPosition, zero);
    StoreIfChanged(m_RotationChange, zero);
    if (!IsInitialized() || m_EvaluationOutput.m_Values == nullptr)
        return;
    AnimationEvaluationInput input;
    input.avatarInput = m_AvatarInput;
    input.poseMask = &FullMask();
    input.defaultValues = m_EvaluationConstant.defaultValues;
    input.currentValues = m_EvaluationConstant.defaultValues;
    // Read on a worker: the time manager moves on only between frames (and fixed steps), after
    // the evaluation jobs completed.
    if (const TimeManager* time = GetTimeManagerIfExists())
        input.frameTimeStamp = time->GetCurTime();
    AnimationOutputSlot slot{ &m_EvaluationOutput, false };
    auto animationNode = [](const UpdateEntry::Source& s) -> AnimationPlayable* {
        Playable* playable = s.handle.GetObject();
        if (playable == nullptr || playable->IsDestroyed() || playable->GetDataType() != Playable::kDataTypeAnimation)
            return nullptr;
        return static_cast<AnimationPlayable*>(playable);
    };
    auto postProcess = [&](AnimationPlayable& node) {
        if (!node.GetPostProcessRequested())
            return;
        node.PostProcessAnimation(m_EvaluationConstant, *slot.output);
        node.SetPostProcessRequested(false);
    };
    size_t valid = 0;
    for (const UpdateEntry::Source& s : entry.sources)
        valid += animationNode(s) != nullptr ? 1 : 0;
    if (valid == 1)
    {
        // One source evaluates straight into the output: its weight plays no part.
        for (const UpdateEntry::Source& s : entry.sources)
            if (AnimationPlayable* node = animationNode(s))
            {
                PrepareOutput(m_EvaluationConstant, input, slot);
                node->ProcessAnimation(m_EvaluationConstant, input, slot);
                FinishOutput(m_EvaluationConstant, input, slot);
                postProcess(*node);
            }
    }
    else if (valid > 1)
    {
        // Several sources: each evaluates into a buffer of its own and is laid over the output
        // with its own weight, the first against the defaults like every later one against what
        // the earlier ones wrote. The mask marks the values no source wrote until the end, where
        // they take the defaults; velocities are turned per second once, after the blend.
        vudarav::memory::VudaravAllocator scratch(kMemTempAlloc);
        vudarav::EvaluationOutput* buffer = vudarav::CreateEvaluationOutput(*m_EvaluationConstant.valueConstant, m_EvaluationConstant.hasRootMotion,
                                                                           m_EvaluationConstant.isHuman, m_EvaluationConstant.singlePose, scratch);
        PrepareOutput(m_EvaluationConstant, input, slot);
        vudarav::SetValueArrayMask(*slot.output->m_ValueMask, true);
        for (const UpdateEntry::Source& s : entry.sources)
            if (AnimationPlayable* node = animationNode(s))
            {
                AnimationOutputSlot bufferSlot{ buffer, false };
                PrepareOutput(m_EvaluationConstant, input, bufferSlot);
                // The source's current values are what the output holds so far, as a single
                // source reads them from the output itself (a mixer keeps them where it writes
                // nothing).
                vudarav::ValueArrayCopy(*slot.output->m_Values, *buffer->m_Values);
                node->ProcessAnimation(m_EvaluationConstant, input, bufferSlot);
                BlendLayer(m_EvaluationConstant, input, slot, bufferSlot, false, true, nullptr, s.weight);
                slot.applyFootIK = slot.applyFootIK || bufferSlot.applyFootIK;
                slot.output->m_HasRootMotion = slot.output->m_HasRootMotion || buffer->m_HasRootMotion;
                slot.output->m_IsHuman = slot.output->m_IsHuman || buffer->m_IsHuman;
            }
        vudarav::DestroyEvaluationOutput(buffer, scratch);
        vudarav::InvertValueArrayMask(*slot.output->m_ValueMask);
        FinishOutput(m_EvaluationConstant, input, slot);
        for (const UpdateEntry::Source& s : entry.sources)
            if (AnimationPlayable* node = animationNode(s))
                postProcess(*node);
    }
    StoreIfChanged(m_AvatarInput->m_FeetGoal, slot.applyFootIK);
    const vudarav::AvatarConstant& avatar = *m_AvatarConstant;
    vudarav::MotionOutput* motion = m_Workspace->m_MotionOutput;
    if (m_IsHuman)
    {
        vudarav::ApplyHumanRootMotion(avatar, *m_AvatarInput, *m_AvatarMemory, *m_AvatarOutput, *m_Workspace);
        if (motion != nullptr)
            motion->m_TargetX.t = motion->m_TargetX.t * avatar.m_Human->m_Scale;
    }
    if (motion != nullptr && (m_IsHuman || m_EvaluationOutput.m_HasRootMotion || avatar.m_RootMotionBoneIndex != -1))
        vudarav::ApplyRootMotion(avatar, *m_Workspace, *m_AvatarMemory);
    vudarav::UpdateFirstEval(*m_AvatarMemory, m_DeltaTime);
    // The animator's kind decides (a human, or a generic rig whose output has a root-motion
    // part), not what this frame's nodes reported.
    if (motion != nullptr && (m_IsHuman || m_BindingContext.genericRootMotion))
    {
        const vudarav::xform& root = m_AvatarMemory->m_AvatarX;
        const vudarav::float4 q = vudarav::NormalizeSafe(root.q);
        const float h = m_IsHuman ? avatar.m_Human->m_Scale : 1.0f;
        const vudarav::xform delta = vudarav::GetMotionDeltaX(*motion);
        m_Velocity = Rotate(q, vudarav::xyz0(motion->m_Velocity) * root.s * h);
        m_DeltaPosition = Rotate(q, delta.t * root.s * h);
        m_RotationChange = Rotate(q, RotationVector(delta.q));
    }
}

void Animator::FireEvents(AnimationEventList& events)
{
    if ((m_StateFlags & kFiringEvents) != 0)
        return;
    m_StateFlags |= kFiringEvents;
    const AnimationEventList fired(events);
    events.clear();
    for (const AnimatorClipEventWindow& window : fired)
    {
        if (!IsInitialized())
            break;
        if (window.m_Clip != nullptr && Object::IDToPointer(window.m_ClipInfo.clipInstanceID) != nullptr)
            FireAnimatorClipEvents(*window.m_Clip, window, *this);
    }
    m_StateFlags &= ~kFiringEvents;
}

bool Animator::DispatchBehaviourMessages(uint32_t mask)
{
    if (!m_HasBehaviours)
        return false;
    bool ran = false;
    const dynamic_array<AnimatorControllerPlayable*> playables(m_ControllerPlayables);
    for (AnimatorControllerPlayable* playable : playables)
    {
        const vudarav::ControllerConstant* constant = playable->GetControllerConstant();
        const vudarav::ControllerMemory* memory = playable->GetControllerMemory();
        if (constant == nullptr || memory == nullptr || !playable->IsValid() || memory->m_FirstEval == 0 || !m_AvatarBound)
            continue;
        BehaviourMessageDispatcher& dispatcher = playable->GetDispatcher();
        dispatcher.animator = this;
        // A message that disables the animator or releases the playable's controller ends this
        // playable's sends at once: its layers and message masks are no longer there to read.
        bool stopped = false;
        for (uint32_t s = 0; !stopped && s < playable->GetStateMachineCount(); ++s)
            for (uint32_t l = 0; !stopped && l < constant->m_LayerCount; ++l)
            {
                if (constant->m_LayerArray[l]->m_StateMachineIndex != s)
                    continue;
                const AnimatorControllerPlayable::StateMessages& messages = playable->GetStateMessages(s);
                const struct
                {
                    uint32_t bits;
                    int32_t kind;
                } sends[] = { { messages.maskA, messages.KindA() },
                              { messages.maskB, messages.KindB() },
                              { messages.maskC, messages.KindC() } };
                for (const auto& send : sends)
                {
                    if (!IsInitialized() || !playable->IsValid())
                    {
                        stopped = true;
                        break;
                    }
                    const uint32_t bits = send.bits & mask;
                    AnimatorStateInfo info;
                    if (bits == 0 || !playable->GetAnimatorStateInfo(int32_t(l), send.kind, info))
                        continue;
                    for (uint32_t bit = 1; bit <= 64; bit <<= 1)
                        if ((bits & bit) != 0)
                            ran = SendStateMessage(dispatcher, info, int32_t(l), bit) || ran;
                }
            }
    }
    return ran;
}

void Animator::RootMotionStep()
{
    m_StateFlags |= kInRootMotionStep;
    GameObject* go = GetGameObjectPtr();
    const bool receiver = go != nullptr && go->WillHandleMessage(Messages::kAnimatorMove);
    if (receiver)
        go->SendMessage(Messages::kAnimatorMove);
    bool behaviourRan = false;
    {
        RestoreDisallowDestroyFlags forbid(1); // script callbacks of the animation run
        behaviourRan = IsInitialized() && DispatchBehaviourMessages(kOnStateMove);
    }
    if (!IsInitialized())
    {
        m_StateFlags &= ~kInRootMotionStep;
        return;
    }
    if (!receiver && !behaviourRan && m_ApplyRootMotion)
        ApplyBuiltinRootMotion();
    if (m_GenericBindings != nullptr && m_ApplyRootMotion && HasRootCurves(*m_GenericBindings, false) && m_Workspace->m_Values != nullptr)
        if (Transform* own = GetTransformPtr())
            WriteRootTransform(*m_GenericBindings, *m_Workspace->m_Values, *own, true, m_UpdateMode == kUpdateAnimatePhysics);
    if (Transform* own = GetTransformPtr(); own != nullptr && m_AvatarMemory != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        own->GetPositionAndRotation(position, rotation);
        m_AvatarMemory->m_AvatarX.t = ToFloat4(position);
        m_AvatarMemory->m_AvatarX.q = ToFloat4(rotation);
    }
    m_StateFlags &= ~kInRootMotionStep;
}

void Animator::ApplyBuiltinRootMotion()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    AnimatorMoveData move;
    move.deltaPosition = m_DeltaPosition;
    move.rotation = ToQuaternion(vudarav::NormalizeSafe(m_AvatarMemory->m_AvatarX.q));
    move.gravityWeight = m_Workspace->m_MotionOutput != nullptr ? m_Workspace->m_MotionOutput->m_GravityWeight : 0.0f;
    MessageData data(&BuiltinTypes::RootMotionData, reinterpret_cast<intptr_t>(&move));
    go->SendMessage(Messages::kAnimatorMoveBuiltin, data);
    const bool moved = m_DeltaPosition != Vector3f(0, 0, 0) || m_RotationChange != Vector3f(0, 0, 0);
    if (!move.handled && IsInitialized() && moved)
        if (Transform* own = GetTransformPtr())
            own->SetPositionAndRotation(ToVector3(m_AvatarMemory->m_AvatarX.t), ToQuaternion(vudarav::NormalizeSafe(m_AvatarMemory->m_AvatarX.q)));
}

void Animator::IKStep(int32_t layer)
{
    m_StateFlags |= kInIKStep;
    if (GameObject* go = GetGameObjectPtr(); go != nullptr && go->WillHandleMessage(Messages::kAnimatorIK))
    {
        MessageData data(&BuiltinTypes::Int, layer);
        go->SendMessage(Messages::kAnimatorIK, data);
    }
    {
        RestoreDisallowDestroyFlags forbid(1); // script callbacks of the animation run
        if (IsInitialized())
            DispatchBehaviourMessages(kOnStateIK);
    }
    m_StateFlags &= ~kInIKStep;
}

void Animator::WriteTransforms()
{
    if (!m_WriteTransformsPending || !IsInitialized() || m_Workspace->m_Values == nullptr)
        return;
    m_WriteTransformsPending = false;
    const vudarav::ValueArray& values = *m_Workspace->m_Values;
    Transform* own = GetTransformPtr();
    if (m_HasTransformHierarchy)
    {
        if (m_IsHuman && m_SkeletonBindings != nullptr && m_Workspace->m_AvatarSkeletonPose != nullptr)
            WriteSkeletonPose(*m_SkeletonBindings, *m_Workspace->m_AvatarSkeletonPose, 1);
        WriteTransformCurves(*m_GenericBindings, values, own);
        return;
    }
    const vudarav::AvatarConstant& avatar = *m_AvatarConstant;
    if (avatar.m_AvatarSkeleton.IsNull() || avatar.m_AvatarSkeleton->m_Count == 0 || m_Workspace->m_AvatarSkeletonPose == nullptr ||
        avatar.m_AvatarSkeletonPose.IsNull() || m_GenericBindings->values->nodeTable == nullptr)
        return;
    const vudarav::Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    vudarav::SkeletonPose& local = *m_Workspace->m_AvatarSkeletonPose;
    if (!m_IsHuman)
        vudarav::SkeletonPoseFromValues(skeleton.m_Count, *avatar.m_AvatarSkeletonPose, values, m_GenericBindings->values->nodeTable, local, nullptr, 0);
    if (!m_IsHuman)
        local.m_X[0] = m_AvatarMemory->m_AvatarX;
    // The global pose stays in the output: skinning this frame reads it as it is.
    vudarav::memory::VudaravAllocator scratch(kMemTempAlloc);
    vudarav::SkeletonPose* kept = m_AvatarOutput != nullptr ? m_AvatarOutput->m_SkeletonPoseOutput : nullptr;
    vudarav::SkeletonPose* global = kept != nullptr && kept->m_Count == skeleton.m_Count ? kept : vudarav::CreateSkeletonPose(skeleton, scratch);
    vudarav::SkeletonPoseComputeGlobal(skeleton, local, *global);
    const vudarav::xform root = global->m_X[0];
    for (uint32_t i = 0; i < m_SkeletonBindings->exposedCount; ++i)
    {
        const ExposedNode& exposed = m_SkeletonBindings->exposed[i];
        if (exposed.transform == nullptr || exposed.sourceIndex < 0 || uint32_t(exposed.sourceIndex) >= global->m_Count)
            continue;
        const vudarav::xform relative = vudarav::invmul(root, global->m_X[exposed.sourceIndex]);
        exposed.transform->SetLocalPositionDeferred(ToVector3(relative.t));
        exposed.transform->SetLocalRotationDeferred(ToQuaternion(relative.q));
        if (m_GenericBindings->exposedScaleFlags != nullptr && m_GenericBindings->exposedScaleFlags[i] != 0)
            exposed.transform->SetLocalScaleDeferred(ToVector3(relative.s));
    }
    if (global != kept)
        vudarav::DestroySkeletonPose(global, scratch);
    m_TransformsWritten = true;
}

void Animator::ApplyResults(float frameDelta)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObjectPtr()->IsActive() || m_GenericBindings == nullptr || m_Workspace == nullptr ||
        m_Workspace->m_Values == nullptr)
        return;
    m_StateFlags |= kWritingResults;
    const vudarav::ValueArray& values = *m_Workspace->m_Values;
    WriteGenericFloats(*m_GenericBindings, values);
    if (IsInitialized())
    {
        WriteGenericReferences(*m_GenericBindings, values);
        if (Transform* own = GetTransformPtr())
        {
            const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
            if (m_HasTransformHierarchy)
                WriteRootTransform(*m_GenericBindings, values, *own, m_ApplyRootMotion, physics);
            else
                WriteSkeletonRootTransform(*m_GenericBindings, *m_AvatarConstant, values, *own, m_ApplyRootMotion, physics);
        }
    }
    if (frameDelta != 0.0f)
        m_EvaluateWhenCulled = false;
    m_StateFlags &= ~kWritingResults;
}

void Animator::RecordOrSeek(float deltaTime)
{
    if (m_RecorderMode != 2 || m_AvatarMemory == nullptr)
        return;
    vudarav::ControllerMemory* controller = m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetControllerMemory() : nullptr;
    if (m_RecorderSpeed >= 0.0f)
    {
        // Recording again after playing back: the state machines run on from the frame sought.
        if (controller != nullptr)
            controller->m_InPlayback = false;
        m_Playback.CaptureFrame(*m_AvatarMemory, controller, deltaTime);
    }
    else if (const PlaybackFrame* frame = m_Playback.FindFrame(m_Playback.GetCursorTime() + m_RecorderSpeed * deltaTime))
    {
        // Playing back: the animator takes the recorded frame's state; the restored controller
        // memory is marked in playback, so its state machines hold that state.
        if (frame->evaluation != nullptr)
            *m_AvatarMemory = *frame->evaluation;
        if (frame->controller != nullptr && m_ControllerPlayable != nullptr)
            m_ControllerPlayable->RestoreControllerMemory(*frame->controller, frame->controllerSize);
    }
}

// ---- Skinning ----------------------------------------------------------------------------------------

const vudarav::SkeletonPose* Animator::GetGlobalSkeletonPose(uint32_t node, vudarav::xform& nodeX, bool& release) const
{
    release = false;
    // Without a global pose in the avatar output (no avatar bound, or one without a skeleton)
    // there is no pose to answer.
    if (m_AvatarOutput == nullptr || m_AvatarOutput->m_SkeletonPoseOutput == nullptr)
        return nullptr;
    if (!m_AvatarBound || m_AvatarConstant == nullptr || m_AvatarConstant->m_AvatarSkeleton.IsNull() || m_AvatarConstant->m_AvatarSkeletonPose.IsNull())
        return nullptr;
    const vudarav::Skeleton& skeleton = *m_AvatarConstant->m_AvatarSkeleton;
    if (node >= skeleton.m_Count || skeleton.m_Count != m_AvatarConstant->m_AvatarSkeletonPose->m_Count)
        return nullptr;
    // Transforms written this frame: the output holds their global pose, nothing to build or free.
    if (m_TransformsWritten && m_AvatarOutput != nullptr && m_AvatarOutput->m_SkeletonPoseOutput != nullptr &&
        m_AvatarOutput->m_SkeletonPoseOutput->m_Count == skeleton.m_Count)
    {
        nodeX = m_AvatarOutput->m_SkeletonPoseOutput->m_X[node];
        // The node's rotation accumulated from the written local pose, mirrored below every
        // ancestor of negative scale as the skinned bones are.
        if (const vudarav::SkeletonPose* written = m_Workspace != nullptr ? m_Workspace->m_AvatarSkeletonPose : nullptr;
            written != nullptr && written->m_Count == skeleton.m_Count)
            nodeX.q = vudarav::SkeletonGetGlobalRotation(skeleton, *written, int32_t(node));
        return m_AvatarOutput->m_SkeletonPoseOutput;
    }
    vudarav::memory::VudaravAllocator temporary(kMemTempJobAlloc);
    // Nothing written this frame: the skeleton's default pose, its root where the written pose
    // puts it (the avatar transform), so a pose asked for between evaluation and writing is
    // never half this frame's values.
    vudarav::SkeletonPose* local = vudarav::CreateSkeletonPose(skeleton, temporary);
    vudarav::SkeletonPoseCopy(*m_AvatarConstant->m_AvatarSkeletonPose, *local);
    if (m_AvatarMemory != nullptr)
        local->m_X[0] = m_AvatarMemory->m_AvatarX;
    vudarav::SkeletonPose* global = vudarav::CreateSkeletonPose(skeleton, temporary);
    vudarav::SkeletonPoseComputeGlobal(skeleton, *local, *global);
    nodeX = global->m_X[node];
    nodeX.q = vudarav::SkeletonGetGlobalRotation(skeleton, *local, int32_t(node));
    vudarav::DestroySkeletonPose(local, temporary);
    release = true;
    return global;
}

void Animator::ReleaseSkeletonPose(const vudarav::SkeletonPose* pose) const
{
    vudarav::memory::VudaravAllocator temporary(kMemTempJobAlloc);
    vudarav::DestroySkeletonPose(const_cast<vudarav::SkeletonPose*>(pose), temporary);
}

void ComputeSkinningMatrices(const AnimatorSkinRequest& request)
{
    const Animator* animator = static_cast<const Animator*>(request.animator);
    vudarav::xform anchor;
    bool release = false;
    const vudarav::SkeletonPose* pose = animator != nullptr ? animator->GetGlobalSkeletonPose(request.rootIndex, anchor, release) : nullptr;
    if (pose == nullptr)
    {
        ErrorString("no animated pose. thread failure.");
        for (uint32_t b = 0; b < request.boneCount; ++b)
            request.output[b] = Matrix4x4f::identity;
        return;
    }
    auto matrixOf = [](const vudarav::xform& x) {
        Matrix4x4f m;
        m.SetTranslationRotationScale(ToVector3(x.t), ToQuaternion(vudarav::NormalizeSafe(x.q)), ToVector3(x.s));
        return m;
    };
    // The anchor frame: the reference node's rotation and position, without scale.
    const vudarav::float4 inverseQ = vudarav::conj(vudarav::NormalizeSafe(anchor.q));
    const vudarav::xform inverse(vudarav::rotate(inverseQ, -anchor.t), inverseQ, vudarav::float4(1.0f, 1.0f, 1.0f, 1.0f));
    const Matrix4x4f inverseAnchor = matrixOf(inverse);
    const dynamic_array<Matrix4x4f>* bindPoses = request.sharedMeshData != nullptr ? &request.sharedMeshData->m_BindPose : nullptr;
    for (uint32_t b = 0; b < request.boneCount; ++b)
    {
        const uint16_t node = request.boneIndices[b];
        Matrix4x4f bone = node < pose->m_Count ? matrixOf(pose->m_X[node]) : Matrix4x4f::identity;
        if (request.plainBoneMatrices)
        {
            bone.Get(3, 0) = 0.0f;
            bone.Get(3, 1) = 0.0f;
            bone.Get(3, 2) = 0.0f;
            bone.Get(3, 3) = 1.0f;
            request.output[b] = bone;
            continue;
        }
        Matrix4x4f skin = inverseAnchor * bone;
        if (bindPoses != nullptr && b < bindPoses->size())
            skin = skin * (*bindPoses)[b];
        request.output[b] = skin;
    }
    if (release)
        animator->ReleaseSkeletonPose(pose);
}
