// Animation playables: AnimationPlayable, the base of every node that produces animation
// (binding state, evaluation into an output slot, collection of clips, events and controller
// nodes through its animation inputs), the records an animator evaluates a tree with, and
// AnimationPlayableOutput, the output that connects a tree to one Animator and registers the
// animator's prepare and write steps with the director. Binding and output changes run on the
// main thread; ProcessAnimation runs in the animator's write step, one tree per thread.
#pragma once

#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Director/PlayableGraph.h"
#include "Runtime/AnimationEvaluation/Allocator.h"
#include "Runtime/AnimationEvaluation/AvatarEvaluation.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"

class Animator;
class AnimationClip;
class AnimationClipPlayable;
class AnimatorControllerPlayable;
class ObjectUserList;
class RuntimeAnimatorController;
struct AnimationSetBindings;
namespace vudarav
{
struct ControllerConstant;
}

// What a tree's nodes bind against: the animator's animation set, its values and flags.
struct AnimationBindingContext
{
    const vudarav::ControllerConstant* controllerConstant = nullptr; // the animator's controller's
    const AnimationSetBindings* bindings = nullptr;
    const vudarav::ValueArrayConstant* valueConstant = nullptr;
    const vudarav::ValueArray* defaultValues = nullptr;
    const vudarav::ValueArray* currentValues = nullptr;
    const vudarav::AvatarConstant* avatar = nullptr;
    bool hasRootMotion = false;     // the evaluation outputs carry a root-motion part
    bool genericRootMotion = false; // no human avatar, and the avatar output has a root-motion part
    bool isHuman = false;
    bool singlePose = false;
    bool optimizedCurveCounts = false; // sample only the curves the set binds
    bool everySourceReports = false;   // every bound output's source answers AnyInputReports
    Animator* owner = nullptr;
};

// What every node of a tree reads while it processes.
struct AnimationEvaluationConstant
{
    const vudarav::ControllerConstant* controllerConstant = nullptr;
    const AnimationSetBindings* bindings = nullptr;
    const vudarav::ValueArray* defaultValues = nullptr;
    const vudarav::AvatarConstant* avatar = nullptr;
    const vudarav::ValueArrayConstant* valueConstant = nullptr;
    int32_t rootMotionIndex = -1;
    bool hasRootMotion = false;
    bool isHuman = false;
    bool singlePose = false;
    bool alwaysBlendRoot = false;
    // The avatar skeleton's node slots in the value array (the generic root motion's way back
    // into the values), null without a skeleton.
    const vudarav::SkeletonTQSMap* nodeTable = nullptr;
    uint32_t nodeCount = 0;
};

struct AnimationEvaluationInput
{
    const vudarav::AvatarInput* avatarInput = nullptr;
    bool additive = false;
    bool accumulateCycles = false;
    const vudarav::HumanPoseMask* poseMask = nullptr;
    const vudarav::ValueArray* defaultValues = nullptr; // null: the constant's
    const vudarav::ValueArray* currentValues = nullptr;
    // The game time of the frame being evaluated (the fixed step's inside the fixed-step loop);
    // written by the animator for each evaluation, read by no node of the engine's own.
    double frameTimeStamp = 0.0;
};

struct AnimationOutputSlot
{
    vudarav::EvaluationOutput* output = nullptr;
    bool applyFootIK = false;
};

typedef dynamic_array<AnimatorClipEventWindow> AnimationEventList;
typedef dynamic_array<AnimationClip*> AnimationClipPointerList;
typedef dynamic_array<AnimatorControllerPlayable*> ControllerPlayableList;
typedef dynamic_array<AnimationClipPlayable*> ClipPlayableList;

class AnimationPlayable : public Playable
{
public:
    explicit AnimationPlayable(ScriptClass* scriptClass = nullptr);

    ScriptClass* GetScriptClass() const override;
    bool IsOfScriptClass(const ScriptClass* klass) const override;
    void Cleanup() override;
    bool SetInputConnection(Playable* source, int32_t port) override;

    virtual void AllocateBindingsFor(const AnimationBindingContext& context) { AllocateBindings(context); }
    virtual void ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot);
    virtual void CollectAnimationClips(AnimationClipPointerList& list);
    virtual void PostProcessAnimation(const AnimationEvaluationConstant& constant, vudarav::EvaluationOutput& output);
    virtual void CollectAnimationEvents(AnimationEventList& list, float weight);
    virtual void CollectControllerPlayables(ControllerPlayableList& list);
    virtual void CollectClipPlayables(ClipPlayableList& list);
    virtual void AddControllerUser(ObjectUserList& users);
    virtual void AllocateBindings(const AnimationBindingContext& context);
    virtual void DeallocateBindings()
    {
        m_BindingsAllocated = false;
        AdvancePlayableTreeEpoch();
    }
    virtual bool HasInputsChanged();
    virtual bool AnyInputReports();
    virtual RuntimeAnimatorController* GetController() const { return nullptr; }
    // The clip a leaf plays; null for every node that plays no clip of its own.
    virtual AnimationClip* GetClip() const { return nullptr; }
    virtual void SetEventFlags(int32_t /*flags*/) {}

    // The first node of data type 0 reached from input port, following port 0 through nodes of
    // other types; null when a port on the way is empty.
    AnimationPlayable* GetAnimationInput(int32_t port) const;

    bool GetInputsChanged() const { return m_InputsChanged; }
    void SetInputsChanged(bool changed) { m_InputsChanged = changed; }
    bool GetPostProcessRequested() const { return m_PostProcessRequested; }
    void SetPostProcessRequested(bool requested) { m_PostProcessRequested = requested; }
    bool GetBindingsDirty() const { return m_BindingsDirty; }
    // The flag first, then the epoch: an update that reads the new epoch sees the flag.
    void SetBindingsDirty(bool dirty)
    {
        m_BindingsDirty = dirty;
        if (dirty)
            AdvancePlayableTreeEpoch();
    }
    bool GetRebindRequested() const { return m_RebindRequested; }
    void SetRebindRequested(bool requested)
    {
        m_RebindRequested = requested;
        if (requested)
            AdvancePlayableTreeEpoch();
    }
    bool GetBindingsAllocated() const { return m_BindingsAllocated; }
    vudarav::memory::Allocator& GetBindingAllocator() { return m_BindingAllocator; }

protected:
    vudarav::memory::VudaravAllocator m_BindingAllocator;
    bool m_InputsChanged = false;
    bool m_PostProcessRequested = false;
    bool m_BindingsDirty = false;
    bool m_RebindRequested = false;
    bool m_BindingsAllocated = false;
};

// The output that connects a tree to an animator. Its animator's update mode and whether the
// world plays choose the rows of its two steps.
class AnimationPlayableOutput : public PlayableOutput
{
public:
    explicit AnimationPlayableOutput(PlayableGraphRecord* graph) : PlayableOutput(graph) {}

    void Cleanup() override;
    int32_t GetDataType() const override { return Playable::kDataTypeAnimation; }
    int CollectProcessCallbacks(ProcessCallbackPair* pairs) override;
    bool SetSourcePlayable(Playable* node) override;
    void ReleaseTarget(void* object) override;
    void OnSourceChanged() override;

    void SetTarget(Animator* animator);
    Animator* GetTarget() const { return m_Target; }

private:
    void Bind();
    void Unbind();

    Animator* m_Target = nullptr;
};

// The animator's two batch steps, the director's process callbacks for animation outputs.
void AnimatorPrepareStep(PlayableOutput* const* outputs, size_t count);
void AnimatorWriteStep(PlayableOutput* const* outputs, size_t count);
