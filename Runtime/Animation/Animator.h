// Animator: the component that plays a state-machine controller on its game object, optionally
// through an Avatar. It owns a playable graph with one animation output ("AnimatorOuput")
// whose source is an AnimatorControllerPlayable for its controller; the director runs its two
// per-frame phases through that output (AnimatorUpdatePhase1 / 2). It binds the controller's
// animated properties to the objects below it, culls itself by its renderers' visibility,
// forwards parameter changes and jumps to its controller playables, answers state queries,
// fires clip events and state machine behaviour messages on the main thread, and offers the
// skinning callback its skeleton pose. Main thread, except the evaluation jobs of its update
// and the skinning jobs chained after its job fence.
//
// Sections of Animator.cpp: construction and stored fields; binding (avatar, graph, controller,
// culling); parameters and queries; the update (phases, evaluation, writing); skinning.
#pragma once

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

class Avatar;
class AnimationClip;
class AnimatorControllerPlayable;
class RuntimeAnimatorController;
class Transform;
struct AnimatorGenericBindings;
struct AnimationSetBindings;
struct AvatarTransformBindings;
struct AnimatorSkinRequest;
namespace vudarav
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct Skeleton;
}

class Animator : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Animator, Behaviour)
public:
    static constexpr int32_t kClassID = 95;
    static constexpr int kSerializeVersion = 3;

    enum CullingMode : int32_t
    {
        kCullAlwaysEvaluate = 0,
        kCullOutput = 1,
        kCullAll = 2,
    };
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };
    // State flags.
    enum : uint32_t
    {
        kInRootMotionStep = 2,
        kInIKStep = 4,
        kFiringEvents = 8,
        kWritingResults = 16,
        kRebindingAfterReload = 64,
    };

    explicit Animator(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Animator() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    void Deactivate(int32_t operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The animator's own virtual operations, after the behaviour's, in this order.
    // The transform moved (mask: 1 position, 2 rotation, 8 scale): the workspace's root values.
    virtual void OnTransformChanged(uint32_t mask);

private:
    // The graph's player-loop row by the update mode (fixed step for AnimatePhysics).
    virtual void ApplyGraphStage();

public:
    // The controller playable's state-machine behaviour instances (instance IDs); none without a
    // controller or before its playable is made.
    virtual const dynamic_array<int32_t>* GetBehaviourInstances() const;
    // The last of them, which answers 0 for every animator.
    virtual int32_t GetReservedValue() const { return 0; }

    // Tells the object's event list (kAnimatorNotificationClearBindings) that the bindings go,
    // then waits for the work pending on the animator's data. Unbind runs it.
    void ClearBindings();
    void Bind();
    void Unbind();
    void Rebind(bool clear = true);
    // A script reload's rebind (without clearing), with kRebindingAfterReload set around it.
    void RebindAfterScriptReload();
    // Binds when not bound and hands the speed to the controller playable; whether initialised.
    bool EnsureBound();
    bool IsInitialized() const { return m_AvatarBound && m_GenericBindings != nullptr; }
    bool IsAvatarBound() const { return m_AvatarBound; }

    // The fence of the work pending on the animator's data: its evaluation, and the skinning
    // jobs chained after it.
    JobFence& GetJobFence() { return m_JobFence; }

    // Settings.
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode);
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool blend) { m_LinearVelocityBlending = blend; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool has) { m_HasTransformHierarchy = has; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    PPtr<Avatar> GetAvatarReference() const { return m_Avatar; }
    void SetAvatar(Avatar* avatar);
    PPtr<RuntimeAnimatorController> GetRuntimeAnimatorControllerReference() const { return m_Controller; }
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    bool IsVisible() const { return m_Visible; }
    uint32_t GetStateFlags() const { return m_StateFlags; }

    // Parameters and queries (statuses of AnimatorParameterResult, ORed over the controller
    // playables; 64 without a bound output, nothing logged).
    static int32_t StringToHash(const char* text);
    int32_t SetFloat(int32_t id, float value);
    int32_t SetInteger(int32_t id, int32_t value);
    int32_t SetBool(int32_t id, bool value);
    int32_t SetTrigger(int32_t id);
    int32_t ResetTrigger(int32_t id);
    int32_t GetFloat(int32_t id, float& value) const;
    int32_t GetBool(int32_t id, bool& value) const;
    // Logs the warnings of a status other than 1 (as the controller playable words them).
    void ReportParameterError(int32_t status, const char* name) const;
    bool GetCurrentStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& out) const;
    void CrossFade(int32_t layer, int32_t stateHash, float normalizedTime, float duration, float offset);
    void Play(int32_t layer, int32_t stateHash, float normalizedTime) { CrossFade(layer, stateHash, normalizedTime, 0.0f, 0.0f); }
    bool HasBoundPlayables() const { return !m_BoundOutputs.empty(); }
    int32_t GetLayerCount() const;
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    const dynamic_array<AnimatorControllerPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    PlayableGraph GetGraph() const { return m_Graph; }
    PlayableOutputHandle GetOutput() const { return m_Output; }
    Vector3f GetVelocity() const { return m_Velocity; }
    Vector3f GetDeltaPosition() const { return m_DeltaPosition; }
    Vector3f GetRotationChange() const { return m_RotationChange; }

    // What animation outputs tell their target.
    void AddBoundOutput(AnimationPlayableOutput* output);
    void RemoveBoundOutput(AnimationPlayableOutput* output);
    void OnPlayableChanged(Playable* source, int32_t port);

    // Bindings the skinning and the renderers ask about.
    const vudarav::AvatarConstant* GetAvatarConstant() const { return m_AvatarConstant; }
    Avatar* GetAvatar() const;
    // The global skeleton pose for the skinning jobs (null without an evaluated pose) and the
    // global rotation and position of a node; release is true when the caller frees the pose
    // with ReleaseSkeletonPose.
    const vudarav::SkeletonPose* GetGlobalSkeletonPose(uint32_t node, vudarav::xform& nodeX, bool& release) const;
    void ReleaseSkeletonPose(const vudarav::SkeletonPose* pose) const;
    vudarav::AvatarWorkspace* GetAvatarWorkspace() const { return m_Workspace; }
    vudarav::AvatarMemory* GetAvatarMemory() const { return m_AvatarMemory; }
    AnimatorGenericBindings* GetGenericBindings() const { return m_GenericBindings; }
    AvatarTransformBindings* GetSkeletonBindings() const { return m_SkeletonBindings; }
    // What the bound outputs' trees evaluate against (all zero while unbound).
    const AnimationBindingContext& GetBindingContext() const { return m_BindingContext; }
    AvatarPlayback& GetPlayback() { return m_Playback; }
    // Recorder mode 2 records a frame after each update while the recorder speed is not
    // negative and seeks back through the frames by it otherwise; 0 leaves the recorder alone.
    int32_t GetRecorderMode() const { return m_RecorderMode; }
    void SetRecorderMode(int32_t mode) { m_RecorderMode = mode; }
    float GetRecorderSpeed() const { return m_RecorderSpeed; }
    void SetRecorderSpeed(float speed) { m_RecorderSpeed = speed; }

    // Messages: transform changes (OnTransformChanged, above), controller and asset changes,
    // added renderers.
    void OnRendererVisibility(Object* renderer, int32_t event);
    void SetVisible(bool visible);
    void RefreshCulling();
    // The controller changed: unbound, and its playable released (made again on the next bind).
    void OnControllerModified();
    // An override's clips changed: the controller playables take the new clips.
    void RebindOverrides();
    static void InitializeClass();
    static void CleanupClass();

    // The update's per-animator steps (Animator.cpp, the update section).
    struct UpdateEntry;
    static void UpdatePhase1(PlayableOutput* const* outputs, size_t count, bool force);
    static void UpdatePhase2(PlayableOutput* const* outputs, size_t count, bool force);
    void EvaluateNow(AnimationPlayableOutput& output, bool phase1);
    // Whether retargeting takes the hips and the muscles from one evaluated pose: with the
    // avatar input's single-pose byte, or while no controller playable has more than one layer;
    // otherwise the hips follow the second pose, which only the layers that move the root make.
    bool RetargetsFromOnePose() const;

private:
    friend struct AnimatorUpdateAccess;
    struct BoundOutput
    {
        AnimationPlayableOutput* output;
        PlayableOutputHandle handle;
        PlayableHandle source;
        int32_t port;
    };

    PlayableGraphRecord* GraphRecord() const;
    AnimationPlayableOutput* OutputRecord() const;
    void BindAvatar();
    void UnbindAvatar();
    void CreateGraph();
    void DestroyGraph();
    void CreateControllerPlayable();
    void ReleaseControllerPlayable();
    void BindController();
    void ReleaseControllerBinding();
    void CollectControllerPlayables();
    void PrepareBehaviours();
    void RefreshEvaluationContext();
    void WriteDefaultValues();
    // Rebind with clearing: the animated properties keep their last values, transforms and a
    // human skeleton go back to their defaults.
    void WriteValuesBeforeClearing();
    void ClearCulling();
    void TellOutputsRunState();
    Transform* FindRoot();

    // The update's steps.
    void Evaluate(UpdateEntry& entry);
    void RootMotionStep();
    void ApplyBuiltinRootMotion();
    void WriteTransforms();
    void ApplyResults(float frameDelta);
    void IKStep(int32_t layer);
    bool DispatchBehaviourMessages(uint32_t mask);
    void FireEvents(AnimationEventList& events);
    void RecordOrSeek(float deltaTime);

    // Stored.
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kCullAlwaysEvaluate;
    int32_t m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;

    // Run-time.
    AnimationBindingContext m_BindingContext;
    AnimationEvaluationConstant m_EvaluationConstant;
    dynamic_array<BoundOutput> m_BoundOutputs;
    bool m_Visible = true;
    uint32_t m_StateFlags = 0;
    vudarav::memory::VudaravAllocator m_Allocator;
    // Avatar data.
    const vudarav::AvatarConstant* m_AvatarConstant = nullptr;
    vudarav::AvatarConstant* m_DefaultAvatarConstant = nullptr; // owned, for rigs without an avatar
    vudarav::AvatarInput* m_AvatarInput = nullptr;
    vudarav::AvatarOutput* m_AvatarOutput = nullptr;
    vudarav::AvatarWorkspace* m_Workspace = nullptr;
    vudarav::AvatarMemory* m_AvatarMemory = nullptr;
    AvatarTransformBindings* m_SkeletonBindings = nullptr;
    bool m_AvatarBound = false;
    bool m_IsHuman = false;
    // Controller binding.
    AnimatorGenericBindings* m_GenericBindings = nullptr;
    AnimationSetBindings* m_AnimationSet = nullptr;
    bool m_OwnsAnimationSet = false;
    vudarav::EvaluationOutput m_EvaluationOutput;
    JobFence m_JobFence;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_DeltaPosition = Vector3f(0, 0, 0);
    Vector3f m_RotationChange = Vector3f(0, 0, 0);
    float m_Speed = 1.0f;
    bool m_HasBehaviours = false;
    bool m_EvaluateWhenCulled = false;
    bool m_TransformsWritten = false;
    bool m_WriteTransformsPending = false;
    float m_DeltaTime = 0.0f;
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables;
    int32_t m_MaxLayerCount = 0;
    dynamic_array<int32_t> m_CullingRenderers;
    dynamic_array<int32_t> m_AnimatedRenderers; // whose material properties the bindings wrote since deactivation
    // Clears the animated material properties of every listed renderer and empties the list: the
    // animator's object was deactivated.
    void ReleaseAnimatedRenderers();
    ObjectUserLink m_AvatarLink;
    ObjectUserList m_ClipUsers;
    ObjectUserList m_ControllerUsers;
    dynamic_array<AnimationClip*> m_Clips;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    PlayableGraph m_Graph;
    PlayableOutputHandle m_Output;
    AnimationEventList m_Events;
    AvatarPlayback m_Playback;
    int32_t m_RecorderMode = 0;
    float m_RecorderSpeed = 1.0f;
    int32_t m_UpdateEntryIndex = -1; // its entry's index while the update collects them, else -1
    // The tree epoch (PlayableTreeEpoch) at which the update last found every node of its
    // sources' trees bound, with the first source and the number of sources then (0: never).
    uint64_t m_TreesBoundEpoch = 0;
    const Playable* m_TreesBoundSource = nullptr;
    size_t m_TreesBoundSourceCount = 0;
};

// Writes the matrices of a skin request from the animator's skeleton pose (the module's
// skinning callback; job threads).
void ComputeSkinningMatrices(const AnimatorSkinRequest& request);
// The candidate below the animator that best matches the avatar skeleton, null when none does.
Transform* FindAvatarRoot(const vudarav::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount, Transform& animator,
                          bool matchByStructure);
