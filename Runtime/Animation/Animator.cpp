/*
 * Ties an avatar, a controller and a set of clips to the transforms and components under a game
 * object, and rebuilds that tie when they change. Binding runs in a fixed order: avatar data and
 * skeleton, playable graph, controller playable, curve bindings, then per-node memory. Unbinding
 * waits for the job fence before it frees what jobs may read. The bound outputs are the shared
 * centre: playables, clips and the evaluation context are gathered from their sources. A state
 * flag raised while values are written blocks binding and unbinding from callbacks. Renderer
 * visibility, parameter forwarding and the search for the avatar's root transform make up the
 * rest.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatedValueWriting.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/AnimationValueConversions.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/AnimatorTrees.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarTransformBindings.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/AnimationEvaluation/AvatarEvaluation.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/AnimationEvaluation/HumanRetarget.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AnimatorMoveData.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(Animator)

namespace animator_detail
{
// Bools the animation system may not drive.
constexpr uint32_t kNotAnimatable = 0x800000u;

// RefreshCulling registers this function with the animator as user data, and ClearCulling removes
// it by the same pair, so both must keep passing the same pointer.
void OnRendererEvent(void* userData, Object* object, int32_t kind) { static_cast<Animator*>(userData)->OnRendererVisibility(object, kind); }

// Messages.
void OnTransformChangedHandler(void* receiver, int32_t, MessageData& data) { static_cast<Animator*>(receiver)->OnTransformChanged(uint32_t(data.data)); }
// Leaves the animator unbound and without its controller playable; a later EnsureBound builds both
// again from the modified controller.
void OnControllerChanged(void* receiver, int32_t, MessageData&) { static_cast<Animator*>(receiver)->OnControllerModified(); }
// The avatar side stays bound: only the clips and the curve bindings made from them are replaced.
void OnOverrideClipChanged(void* receiver, int32_t, MessageData&) { static_cast<Animator*>(receiver)->RebindOverrides(); }
// Shared by the motion and avatar messages. It only unbinds, so several changes in a row cost one
// new binding, made by a later EnsureBound.
void OnAssetChanged(void* receiver, int32_t, MessageData&) { static_cast<Animator*>(receiver)->Unbind(); }
void OnComponentAdded(void* receiver, int32_t, MessageData& data)
{
    // Components of other kinds are ignored, because refreshing the culling state walks the whole
    // hierarchy below the animator.
    if (dynamic_pptr_cast<Renderer>(data.GetPointer<Object>()) != nullptr)
        static_cast<Animator*>(receiver)->RefreshCulling();
}
} // namespace animator_detail

using namespace animator_detail;
using namespace animatortrees;

// ---- Construction and stored fields -----------------------------------------------------------------

Animator::Animator(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BoundOutputs(label), m_Allocator(label), m_ControllerPlayables(label), m_CullingRenderers(label),
      m_AnimatedRenderers(label), m_AvatarLink(this), m_ClipUsers(this, label), m_ControllerUsers(this, label), m_Clips(label), m_Events(label),
      m_Playback(label)
{
}

Animator::~Animator()
{
    // Nothing may still write into or read from the animator's data once it is freed.
    CompleteJobFence(m_JobFence);
    // The renderers hold this animator as raw user data for their events, so the registrations
    // have to go before the memory does.
    ClearCulling();
}

// One body serves every transfer type, so the order of the fields and of the Align calls is the
// stored layout. Moving a line changes how existing data is read in the streamed forms.
template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kNotAnimatable);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kNotAnimatable);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kNotAnimatable);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kNotAnimatable);
    transfer.Align();
    // Data up to version 2 is converted in the safe reader only; the other transfer types compile
    // this block away.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        if (transfer.StoredVersionAtMost(2))
        {
            // Starts as false, so the old data selects normal updating unless it supplies true.
            // The result replaces whatever m_UpdateMode got from its own field above.
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
        }
}
ORVEX_DEFINE_BINARY_TRANSFERS(Animator)

void Animator::InitializeClass()
{
    // The names' hash table, before any parameter or state is named.
    vudarav::BuildCRC32Table();
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnTransformChangedHandler, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyAnimatorController, &OnControllerChanged, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyOverrideClip, &OnOverrideClipChanged, nullptr);
    // A changed clip, a deleted clip and a changed avatar all invalidate data the bindings were
    // built from, so the three messages share the handler that unbinds.
    for (const MessageIdentifier* message : { &Messages::kDidModifyMotion, &Messages::kDidDeleteMotion, &Messages::kDidModifyAvatar })
        handler.RegisterMessageCallback(GetTypeStatic(), *message, &OnAssetChanged, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDidAddComponent, &OnComponentAdded, Component::GetTypeStatic());
}

void Animator::CleanupClass() {}

void Animator::ResetToDefaults()
{
    Behaviour::ResetToDefaults();
    m_CullingMode = kCullAlwaysEvaluate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Passing false keeps an existing controller playable and skips writing values back.
    Rebind(false);
}

void Animator::CleanupBeforeDestroy()
{
    // Goes first, while the graph and the bound outputs still exist, since releasing the
    // controller binding walks the outputs' sources to free their memory. If it already dropped
    // the controller playable, the next call finds a null pointer and returns.
    Unbind();
    ReleaseControllerPlayable();
    DestroyGraph();
    // Outputs of other graphs that still target this animator forget it.
    const dynamic_array<BoundOutput> outputs(m_BoundOutputs);
    // The loop runs over a copy, so a ReleaseTarget that leads back into RemoveBoundOutput cannot
    // shift the entries being walked. The handle is checked before the raw output pointer is used.
    for (const BoundOutput& bound : outputs)
        if (bound.handle.IsValid())
            bound.output->ReleaseTarget(this);
    m_BoundOutputs.clear();
    ClearCulling();
    Behaviour::CleanupBeforeDestroy();
}

void Animator::Deactivate(int32_t operation)
{
    Behaviour::Deactivate(operation);
    // Works from the stored renderer ids alone and so does not depend on the bindings that the
    // next line frees.
    ReleaseAnimatedRenderers();
    Unbind();
    ClearCulling();
}

void Animator::AddToManager()
{
    // A loaded animator wakes before its game object is active (its bind then waits): it binds
    // when it starts to run.
    if (!m_AvatarBound)
        Rebind(false);
    // CreateControllerPlayable starts the graph only when the animator is already added to the
    // manager. An animator bound earlier, while it was disabled, gets its graph started here.
    if (GraphRecord() && m_ControllerPlayable != nullptr)
        PlayGraph(*GraphRecord());
}

void Animator::RemoveFromManager()
{
    // A disabled animator only stops its graph: the material properties it wrote stay in its
    // renderers' sheets until its object is deactivated.
    if (GraphRecord())
        StopGraph(*GraphRecord());
}

// Listeners hear of the change first, then the fence is completed. After this returns, the work
// behind m_JobFence is done, which is what lets Unbind free the workspace and bindings.
void Animator::ClearBindings()
{
    InvokeEvent(this, kAnimatorNotificationClearBindings);
    CompleteJobFence(m_JobFence);
}

// With no graph yet, only the field is stored: CreateGraph reads it later for both the time mode
// and the stage.
void Animator::SetUpdateMode(int32_t mode)
{
    m_UpdateMode = mode;
    if (PlayableGraphRecord* graph = GraphRecord())
        ::SetTimeUpdateMode(*graph, mode == kUpdateUnscaledTime ? kTimeUpdateRealTime : kTimeUpdateScaledTime);
    ApplyGraphStage();
}

void Animator::SetCullingMode(int32_t mode)
{
    m_CullingMode = mode;
    RefreshCulling();
}

Avatar* Animator::GetAvatar() const { return m_Avatar; }

// Goes through a clearing rebind, so the old avatar's transforms are put back and the controller
// playable is made anew, losing its current state.
void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar = PPtr<Avatar>(avatar);
    Rebind(true);
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const { return m_Controller; }

// ---- Binding --------------------------------------------------------------------------------------

PlayableGraphRecord* Animator::GraphRecord() const { return GetGraphRecord(m_Graph); }

AnimationPlayableOutput* Animator::OutputRecord() const { return static_cast<AnimationPlayableOutput*>(m_Output.GetTarget()); }

// With clear set, the old bindings are used one last time to write values and the controller
// playable is dropped. Without it, the playable survives and keeps its state, unless the unbinding
// inside Bind drops it because the animator is off the manager.
void Animator::Rebind(bool clear)
{
    if (clear && IsInitialized())
    {
        // Must come before Bind, whose first act is to free the bindings and workspace this call
        // reads from.
        WriteValuesBeforeClearing();
        ReleaseControllerPlayable();
    }
    // While results are being written, a callback may land here. Binding would replace the arrays
    // under the writer, so both the bind and the culling refresh are skipped.
    if ((m_StateFlags & kWritingResults) == 0)
    {
        Bind();
        RefreshCulling();
    }
}

// Null means no controller is set or no playable exists for it. Otherwise the pointer leads into
// the playable, so it must not be kept past the playable's release.
const dynamic_array<int32_t>* Animator::GetBehaviourInstances() const
{
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr)
        return nullptr;
    return &m_ControllerPlayable->GetStateMachineBehaviourInstances();
}

void Animator::RebindAfterScriptReload()
{
    // The flag is up just for the length of the rebind, so code reached from it can tell a script
    // reload from an ordinary bind.
    m_StateFlags |= kRebindingAfterReload;
    Rebind(false);
    m_StateFlags &= ~kRebindingAfterReload;
}

// Builds the whole binding from scratch. It does nothing while results are being written or while
// the game object is missing or inactive, so callers check the bound state afterwards instead of
// assuming success.
void Animator::Bind()
{
    if ((m_StateFlags & kWritingResults) != 0 || GetGameObjectPtr() == nullptr || !GetGameObjectPtr()->IsActive())
        return;
    // Makes repeated calls possible: what an earlier bind made, even one that stopped halfway, is
    // freed before new data is allocated.
    Unbind();
    BindAvatar();
    if (!m_AvatarBound)
        return;
    // The graph outlives unbinding, so it is created on the first bind and reused by later ones.
    if (!m_Graph.IsValid())
        CreateGraph();
    // Has to come before BindController, which gathers playables and clips from the sources of the
    // bound outputs.
    if (m_Controller.GetInstanceID() != 0 && GetRuntimeAnimatorController() != nullptr)
        CreateControllerPlayable();
    BindController();
    PrepareBehaviours();
    // The renderers whose materials the controller animates (kind 22) join the list, skipping a
    // repeat of the entry just before. The list keeps the renderers earlier bindings animated, so
    // that deactivation clears every sheet this animator wrote, not only the latest binding's.
    if (m_GenericBindings != nullptr)
        for (uint32_t i = 0; i < m_GenericBindings->floatCurveCount; ++i)
        {
            // With an empty list, curves on renderers A, A, B, A add A, B, A: only the direct
            // repeat is dropped, so the release loop may meet a renderer twice.
            const BoundCurve& curve = m_GenericBindings->floatCurves[i];
            if (curve.targetType == 22 && curve.targetObject != nullptr &&
                (m_AnimatedRenderers.empty() || m_AnimatedRenderers.back() != curve.targetObject->GetInstanceID()))
                m_AnimatedRenderers.push_back(curve.targetObject->GetInstanceID());
        }
}

void Animator::ReleaseAnimatedRenderers()
{
    // Ids are stored rather than pointers, so a renderer that no longer resolves is skipped
    // instead of being touched.
    for (int32_t id : m_AnimatedRenderers)
        if (Renderer* renderer = dynamic_pptr_cast<Renderer>(Object::IDToPointer(id)))
            ClearAnimatedMaterialProperties(*renderer);
    m_AnimatedRenderers.clear();
}

// Finds the transform that the avatar's skeleton hangs from. Falls back to the animator's own
// transform when there is no avatar, the skeleton is empty or nothing below matches, so null means
// the animator has no transform itself.
Transform* Animator::FindRoot()
{
    Transform* own = GetTransformPtr();
    if (own == nullptr || m_AvatarConstant == nullptr || m_AvatarConstant->m_AvatarSkeleton.IsNull() || m_AvatarConstant->m_AvatarSkeleton->m_Count == 0)
        return own;
    Transform* found = FindAvatarRoot(*m_AvatarConstant->m_AvatarSkeleton, m_AvatarConstant->m_SkeletonNameIDArray.Get(),
                                      m_AvatarConstant->m_SkeletonNameIDCount, *own, m_HasTransformHierarchy);
    return found != nullptr ? found : own;
}

// Fills the avatar half of the binding. On an early return m_AvatarBound stays false and the
// objects made so far remain in their members, where the next UnbindAvatar frees them.
void Animator::BindAvatar()
{
    Avatar* avatar = m_Avatar;
    m_AvatarConstant = nullptr;
    if (avatar != nullptr)
    {
        // Linked before the data is checked, so the animator is registered as a user even of an
        // avatar it then cannot use. UnbindAvatar undoes the link.
        avatar->GetUserList().AddUser(m_AvatarLink);
        m_AvatarConstant = avatar->GetAvatarConstant();
        // An avatar whose skeleton data cannot be used binds as no avatar.
        if (m_AvatarConstant != nullptr && !vudarav::IsUsableAvatar(*m_AvatarConstant))
            m_AvatarConstant = nullptr;
    }
    if (m_AvatarConstant == nullptr)
    {
        // The exposed-transform bindings are built from the avatar's own data. With neither
        // hierarchy nor usable avatar there is nothing to bind to, and the animator stays unbound.
        if (!m_HasTransformHierarchy)
            return;
        // A rig without an avatar: no skeleton, identity pose, scale 1.
        m_DefaultAvatarConstant = vudarav::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, vudarav::xform(), m_Allocator);
        // From here both cases read m_AvatarConstant, but ownership differs: an avatar asset's
        // constant is borrowed, while this one also sits in m_DefaultAvatarConstant, the pointer
        // that UnbindAvatar destroys.
        m_AvatarConstant = m_DefaultAvatarConstant;
    }
    m_IsHuman = vudarav::CanEvaluateHuman(*m_AvatarConstant);
    m_Workspace = vudarav::CreateAvatarWorkspace(*m_AvatarConstant, m_HasTransformHierarchy, m_Allocator);
    m_AvatarInput = vudarav::CreateAvatarInput(m_Allocator);
    m_AvatarMemory = vudarav::CreateAvatarMemory(m_Allocator);
    m_AvatarOutput = vudarav::CreateAvatarOutput(*m_AvatarConstant, m_Allocator);
    Transform* root = FindRoot();
    if (root == nullptr)
        return;
    m_SkeletonBindings = m_HasTransformHierarchy ? CreateAvatarTransformBindings(*root, *m_AvatarConstant, m_Allocator)
                                                 : CreateExposedTransformBindings(*root, *m_AvatarConstant, m_Allocator);
    if (Transform* own = GetTransformPtr())
    {
        Vector3f position;
        Quaternionf rotation;
        own->GetPositionAndRotation(position, rotation);
        // Seeds the avatar's world transform with the current one; OnTransformChanged then updates
        // just the parts that move.
        m_AvatarMemory->m_AvatarX = vudarav::xform(ToFloat4(position), ToFloat4(rotation), ToFloat4(own->GetLossyScale()));
        // ToFloat4 leaves zero in the fourth lane of a vector, and the scale is kept with 1 there.
        // OnTransformChanged restores the same value.
        m_AvatarMemory->m_AvatarX.s.w = 1.0f;
    }
    // Set last, so that a bind which found no root transform still counts as unbound.
    m_AvatarBound = true;
}

void Animator::UnbindAvatar()
{
    DestroyAvatarTransformBindings(m_SkeletonBindings, m_Allocator);
    m_SkeletonBindings = nullptr;
    // The value arrays hang off the workspace, so they are released before the workspace that
    // points at them.
    if (m_Workspace != nullptr)
        vudarav::ReleaseWorkspaceValues(*m_Workspace, m_Allocator);
    vudarav::DestroyAvatarWorkspace(m_Workspace, m_Allocator);
    vudarav::DestroyAvatarOutput(m_AvatarOutput, m_Allocator);
    vudarav::DestroyAvatarMemory(m_AvatarMemory, m_Allocator);
    vudarav::DestroyAvatarInput(m_AvatarInput, m_Allocator);
    m_Workspace = nullptr;
    m_AvatarOutput = nullptr;
    m_AvatarMemory = nullptr;
    m_AvatarInput = nullptr;
    vudarav::DestroyAvatarConstant(m_DefaultAvatarConstant, m_Allocator);
    m_DefaultAvatarConstant = nullptr;
    m_AvatarConstant = nullptr;
    m_AvatarBound = false;
    m_IsHuman = false;
    m_AvatarLink.Unlink();
}

void Animator::CreateGraph()
{
    // The leading :: picks the free function; inside the class the plain name would find this
    // member instead.
    PlayableGraphRecord* graph = ::CreateGraph();
    m_Graph = GetGraphHandle(*graph);
    AnimationPlayableOutput* output = CreateOutput<AnimationPlayableOutput>(*graph, "AnimatorOuput");
    m_Output = output->GetHandle();
    output->SetTarget(this);
    if (m_ControllerPlayable != nullptr)
        output->SetSourcePlayable(m_ControllerPlayable);
    ::SetTimeUpdateMode(*graph, m_UpdateMode == kUpdateUnscaledTime ? kTimeUpdateRealTime : kTimeUpdateScaledTime);
    ApplyGraphStage();
}

void Animator::DestroyGraph()
{
    if (!m_Graph.IsValid())
        return;
    // The output record is looked up and detached while the graph is still alive; afterwards its
    // handle would lead nowhere.
    if (AnimationPlayableOutput* output = OutputRecord())
        output->SetTarget(nullptr);
    ::DestroyGraph(m_Graph);
    m_Graph = PlayableGraph();
    m_Output = PlayableOutputHandle();
    // The controller playable was created in this graph and goes with it, so the raw pointer must
    // not outlive the call above.
    m_ControllerPlayable = nullptr;
}

// Physics updating puts the graph in row 0 and each other mode in row 3, so normal and unscaled
// time differ in their time mode but not in their row.
void Animator::ApplyGraphStage()
{
    if (PlayableGraphRecord* graph = GraphRecord())
        SetRow(*graph, m_UpdateMode == kUpdateAnimatePhysics ? 0 : 3);
}

void Animator::CreateControllerPlayable()
{
    PlayableGraphRecord* graph = GraphRecord();
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (graph == nullptr || controller == nullptr)
        return;
    // An existing playable is kept with its state; its controller is then exchanged in
    // SetRuntimeAnimatorController, not here.
    if (m_ControllerPlayable == nullptr)
    {
        m_ControllerPlayable = CreatePlayable<AnimatorControllerPlayable>(*graph);
        m_ControllerPlayable->SetController(controller);
        if (AnimationPlayableOutput* output = OutputRecord())
            output->SetSourcePlayable(m_ControllerPlayable);
        m_ControllerUsers.LinkMutual(controller->GetUserList());
    }
    // A disabled animator gets its playable but no running graph. AddToManager starts it later.
    if (IsAddedToManager())
        PlayGraph(*graph);
}

void Animator::ReleaseControllerPlayable()
{
    if (m_ControllerPlayable == nullptr)
        return;
    AnimatorControllerPlayable* playable = m_ControllerPlayable;
    // Cleared before the output and graph are touched, so code they call back into sees no
    // controller playable rather than one about to be destroyed.
    m_ControllerPlayable = nullptr;
    // Detached only if the output still plays this node. Another source put there in the meantime
    // is left in place.
    if (AnimationPlayableOutput* output = OutputRecord(); output != nullptr && output->GetSourcePlayableRaw() == playable)
        output->SetSourcePlayable(nullptr);
    if (PlayableGraphRecord* graph = GraphRecord())
        DestroySubgraph(*graph, playable->GetHandle());
    m_ControllerUsers.Clear();
    // The collected list holds raw pointers, so it is rebuilt once the node is gone.
    CollectControllerPlayables();
}

void Animator::CollectControllerPlayables()
{
    m_ControllerPlayables.clear();
    // Only live animation nodes are asked, and each adds the controller playables it knows of to
    // the list.
    for (const BoundOutput& bound : m_BoundOutputs)
        if (bound.source.IsValid())
            if (Playable* node = bound.source.GetObject(); node != nullptr && !node->IsDestroyed() && node->GetDataType() == Playable::kDataTypeAnimation)
                static_cast<AnimationPlayable*>(node)->CollectControllerPlayables(m_ControllerPlayables);
    // The layer count only rises in this loop: with 3 held, a playable of 2 layers leaves 3, and
    // one of 5 raises it to 5.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        m_MaxLayerCount = std::max(m_MaxLayerCount, playable->GetLayerCount());
}

void Animator::BindController()
{
    CollectControllerPlayables();
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // With one output and a controller, the controller's own curve set is borrowed. With several
    // outputs, or no controller, the curves must cover the clips of all sources, so a set is built
    // and owned here.
    if (controller != nullptr && m_BoundOutputs.size() == 1)
    {
        m_AnimationSet = controller->GetControllerCurveBindings();
        m_OwnsAnimationSet = false;
    }
    else
    {
        // The clip list is reused if it is already filled. ReleaseControllerBinding empties it,
        // which is what forces a new collection after a change.
        if (m_Clips.empty())
        {
            AnimationClipPointerList clips(kMemTempAlloc);
            for (const BoundOutput& bound : m_BoundOutputs)
                if (Playable* node = bound.source.GetObject(); node != nullptr && node->GetDataType() == Playable::kDataTypeAnimation)
                    static_cast<AnimationPlayable*>(node)->CollectAnimationClips(clips);
            m_Clips.assign(clips.begin(), clips.end());
        }
        // No clip still makes a set (an empty one): the animator binds once and stays bound,
        // rather than binding again every frame and telling its listeners so.
        m_AnimationSet = CreateAnimationSetBindings(m_Clips.data(), m_Clips.size(), m_Allocator);
        m_OwnsAnimationSet = m_AnimationSet != nullptr;
        // Registers the animator with the sources and the clips used for the owned set, so that
        // their change messages reach it.
        for (const BoundOutput& bound : m_BoundOutputs)
            if (Playable* node = bound.source.GetObject(); node != nullptr && node->GetDataType() == Playable::kDataTypeAnimation)
                static_cast<AnimationPlayable*>(node)->AddControllerUser(m_ClipUsers);
        for (AnimationClip* clip : m_Clips)
            clip->AddUser(m_ClipUsers);
    }
    if (m_AnimationSet == nullptr || m_AnimationSet->m_AnimationSet == nullptr)
        return;
    Transform* root = FindRoot();
    if (root == nullptr || m_Workspace == nullptr)
        return;
    // Bindings and workspace values are made for one curve set, so the previous pair is dropped
    // together before the new set is bound.
    DestroyAnimatorGenericBindings(m_GenericBindings, m_Allocator);
    vudarav::ReleaseWorkspaceValues(*m_Workspace, m_Allocator);
    m_GenericBindings = m_HasTransformHierarchy
                            ? CreateAnimatorGenericBindings(*m_AnimationSet, *root, *m_AvatarConstant, m_AllowConstantClipSamplingOptimization, m_Allocator)
                            : CreateOptimizedGenericBindings(*m_AnimationSet, *root, *m_AvatarConstant, *m_SkeletonBindings,
                                                             m_AllowConstantClipSamplingOptimization, m_Allocator);
    // One reason is enough to carry root motion: the setting, a human avatar, a root motion bone
    // (index other than -1), clips that hold root motion, or bound root curves. A generic rig with
    // the setting off still gets it if its clips have it.
    const bool rootMotion = m_ApplyRootMotion || m_AvatarConstant->IsHuman() || m_AvatarConstant->m_RootMotionBoneIndex != -1 ||
                            m_AnimationSet->m_AnimationSet->m_HasRootMotion != 0 || HasRootCurves(*m_GenericBindings, false);
    // The workspace arrays take their layout from the constant of the bindings just made, so this
    // cannot move above their creation.
    vudarav::AttachWorkspaceValues(*m_Workspace, rootMotion, *m_GenericBindings->values->constant, m_Allocator);
    RefreshEvaluationContext();
}

void Animator::ReleaseControllerBinding()
{
    // Jobs may still read the bindings, tree memory and workspace values freed below.
    CompleteJobFence(m_JobFence);
    // Node memory was allocated against the current binding context, so it is freed before the
    // bindings that context points to.
    for (const BoundOutput& bound : m_BoundOutputs)
        if (Playable* node = bound.source.GetObject(); node != nullptr && node->GetDataType() == Playable::kDataTypeAnimation)
            DeallocateTree(*static_cast<AnimationPlayable*>(node));
    DestroyAnimatorGenericBindings(m_GenericBindings, m_Allocator);
    m_GenericBindings = nullptr;
    // A borrowed set belongs to the controller and is only forgotten. The flag is the sole record
    // of which case applies.
    if (m_OwnsAnimationSet)
        DestroyAnimationSetBindings(m_AnimationSet, m_Allocator);
    m_AnimationSet = nullptr;
    m_OwnsAnimationSet = false;
    m_Clips.clear();
    m_ClipUsers.Clear();
    if (m_Workspace != nullptr)
        vudarav::ReleaseWorkspaceValues(*m_Workspace, m_Allocator);
    // With the bindings gone this leaves the context, constant and output empty, so no pointer to
    // freed memory stays in them.
    RefreshEvaluationContext();
}

// Gathers the pointers and flags that evaluation needs into three plain structures. They own
// nothing, so this has to run again whenever bindings, workspace or sources change.
void Animator::RefreshEvaluationContext()
{
    const bool bound = m_GenericBindings != nullptr && m_Workspace != nullptr && m_Workspace->m_Values != nullptr;
    // All three are reset before the bound check, so an unbound animator ends with empty
    // structures, not with old ones.
    m_BindingContext = AnimationBindingContext();
    m_EvaluationConstant = AnimationEvaluationConstant();
    m_EvaluationOutput = vudarav::EvaluationOutput();
    if (!bound)
        return;
    const AnimatorBoundValues& values = *m_GenericBindings->values;
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    m_BindingContext.controllerConstant = controller != nullptr ? controller->GetControllerConstant() : nullptr;
    m_BindingContext.bindings = m_AnimationSet;
    m_BindingContext.valueConstant = values.constant;
    m_BindingContext.defaultValues = values.values;
    m_BindingContext.currentValues = values.values;
    m_BindingContext.avatar = m_AvatarConstant;
    // Read from the workspace, not decided again: the motion output exists only if BindController
    // asked for root motion.
    m_BindingContext.hasRootMotion = m_Workspace->m_MotionOutput != nullptr;
    m_BindingContext.genericRootMotion = !m_IsHuman && m_BindingContext.hasRootMotion;
    m_BindingContext.isHuman = m_IsHuman;
    // Starts true and falls to false at the first source that does not report; sources answering
    // true, false, true give false. With no outputs it stays true.
    m_BindingContext.everySourceReports = true;
    for (const BoundOutput& bound : m_BoundOutputs)
        if (Playable* node = bound.source.GetObject(); node != nullptr && node->GetDataType() == Playable::kDataTypeAnimation)
            m_BindingContext.everySourceReports = static_cast<AnimationPlayable*>(node)->AnyInputReports() && m_BindingContext.everySourceReports;
    // Without the avatar input's single-pose byte a humanoid graph also carries the second pose
    // (what the layers that move the root make), which retargeting places the hips by.
    m_BindingContext.singlePose = m_AvatarInput == nullptr || m_AvatarInput->m_SinglePose;
    m_BindingContext.optimizedCurveCounts = m_AllowConstantClipSamplingOptimization;
    m_BindingContext.owner = this;
    m_EvaluationConstant.controllerConstant = m_BindingContext.controllerConstant;
    m_EvaluationConstant.bindings = m_AnimationSet;
    m_EvaluationConstant.defaultValues = values.values;
    m_EvaluationConstant.avatar = m_AvatarConstant;
    m_EvaluationConstant.valueConstant = values.constant;
    m_EvaluationConstant.rootMotionIndex = m_AvatarConstant->m_RootMotionBoneIndex;
    m_EvaluationConstant.hasRootMotion = m_BindingContext.hasRootMotion;
    m_EvaluationConstant.isHuman = m_IsHuman;
    m_EvaluationConstant.singlePose = m_BindingContext.singlePose;
    m_EvaluationConstant.nodeTable = values.nodeTable;
    m_EvaluationConstant.nodeCount = values.nodeCount;
    m_EvaluationOutput.m_Values = m_Workspace->m_Values;
    m_EvaluationOutput.m_ValueMask = m_Workspace->m_ValueMask;
    m_EvaluationOutput.m_MotionOutput = m_Workspace->m_MotionOutput;
    m_EvaluationOutput.m_HumanPose = m_IsHuman ? m_Workspace->m_HumanPose : nullptr;
    // A human in single-pose mode gets only the main pose, a human outside it gets both, and a
    // generic rig gets neither.
    m_EvaluationOutput.m_HumanPoseBase = m_IsHuman && !m_EvaluationConstant.singlePose ? m_Workspace->m_HumanPoseBase : nullptr;
}

// Gives each source's nodes memory that fits the current bindings, so it must follow
// BindController. Without a curve set it stops early, with m_HasBehaviours already false.
void Animator::PrepareBehaviours()
{
    RefreshEvaluationContext();
    m_HasBehaviours = false;
    if (m_BindingContext.bindings == nullptr)
        return;
    for (const BoundOutput& bound : m_BoundOutputs)
        if (Playable* node = bound.source.GetObject(); node != nullptr && node->GetDataType() == Playable::kDataTypeAnimation)
            ReallocateTree(*static_cast<AnimationPlayable*>(node), m_BindingContext);
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
    {
        // State machine behaviours are dispatched through the playable, which needs to know the
        // animator they act for.
        playable->GetDispatcher().animator = this;
        m_HasBehaviours = m_HasBehaviours || playable->HasStateMachineBehaviours();
    }
}

void Animator::Unbind()
{
    // A callback raised while values are written must not free the arrays the writer is still
    // walking.
    if ((m_StateFlags & kWritingResults) != 0)
        return;
    ClearBindings();
    ReleaseControllerBinding();
    UnbindAvatar();
    // While the animator is on the manager, the controller playable keeps its state across a
    // rebind. Off the manager it is released, but the stopped graph is kept for the next bind.
    if (!IsAddedToManager() && m_Graph.IsValid())
    {
        StopGraph(*GraphRecord());
        ReleaseControllerPlayable();
    }
}

void Animator::WriteDefaultValues()
{
    if (m_GenericBindings == nullptr || m_GenericBindings->values == nullptr)
        return;
    const vudarav::ValueArray& defaults = *m_GenericBindings->values->values;
    // Writing can run callbacks. Until the flag drops, Bind and Unbind return at once, which keeps
    // the bindings in use here alive.
    m_StateFlags |= kWritingResults;
    WriteGenericFloats(*m_GenericBindings, defaults);
    WriteGenericReferences(*m_GenericBindings, defaults);
    WriteTransformCurves(*m_GenericBindings, defaults, nullptr);
    // Sent with the flag still up, because listeners to the transform changes could otherwise
    // rebind in the middle of the write.
    if (Transform* own = GetTransformPtr())
        DispatchAnimatedTransformChanges(*own, m_UpdateMode == kUpdateAnimatePhysics);
    m_StateFlags &= ~kWritingResults;
}

void Animator::WriteValuesBeforeClearing()
{
    if (m_GenericBindings == nullptr || m_GenericBindings->values == nullptr || m_Workspace == nullptr || m_Workspace->m_Values == nullptr)
        return;
    // The properties keep what the animator last gave them; the transforms go back to their
    // defaults, and a human's skeleton to its default pose.
    m_StateFlags |= kWritingResults;
    WriteGenericFloats(*m_GenericBindings, *m_Workspace->m_Values);
    WriteGenericReferences(*m_GenericBindings, *m_Workspace->m_Values);
    WriteTransformCurves(*m_GenericBindings, *m_GenericBindings->values->values, nullptr);
    if (m_IsHuman && m_SkeletonBindings != nullptr && m_AvatarConstant != nullptr)
    {
        const vudarav::AvatarConstant& avatar = *m_AvatarConstant;
        // The default pose wins and the skeleton's own pose stands in for it; with neither, the
        // skeleton bones are left as they are.
        if (!avatar.m_DefaultPose.IsNull())
            WriteSkeletonPose(*m_SkeletonBindings, *avatar.m_DefaultPose, 1);
        else if (!avatar.m_AvatarSkeletonPose.IsNull())
            WriteSkeletonPose(*m_SkeletonBindings, *avatar.m_AvatarSkeletonPose, 1);
    }
    if (Transform* own = GetTransformPtr())
        DispatchAnimatedTransformChanges(*own, m_UpdateMode == kUpdateAnimatePhysics);
    m_StateFlags &= ~kWritingResults;
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    // Compared by instance id, with 0 for none, so setting the same controller again keeps its
    // running state.
    const int32_t id = controller != nullptr ? controller->GetInstanceID() : 0;
    if (id == m_Controller.GetInstanceID())
        return;
    // An override controller with nothing to override has no states to play. It is refused with an
    // error, and the current controller stays in place.
    if (AnimatorOverrideController* override = dynamic_pptr_cast<AnimatorOverrideController>(controller);
        override != nullptr && override->GetControllerConstant() == nullptr)
    {
        ErrorStringObject(FormatString("Could not set Runtime Animator Controller. The controller %s is an AnimatorOverrideController with no "
                                       "AnimatorController to override.",
                                       override->GetName())
                              .c_str(),
                          GetInstanceID());
        return;
    }
    RuntimeAnimatorController* current = GetRuntimeAnimatorController();
    const RuntimeAnimatorController* effectiveNew = controller != nullptr ? GetEffectiveController(controller) : nullptr;
    const RuntimeAnimatorController* effectiveOld = current != nullptr ? GetEffectiveController(current) : nullptr;
    // Switching between two overrides of the same base leaves the state machine alike and changes
    // only the clips. The playable then keeps its current state and just its clips are bound
    // again. A null controller never gets in here, since its effective controller is null.
    if (effectiveNew != nullptr && effectiveNew == effectiveOld && IsInitialized())
    {
        m_Controller = PPtr<RuntimeAnimatorController>(controller);
        if (m_ControllerPlayable != nullptr)
        {
            // The user link moves from the old controller to the new one, so that change messages
            // come from the one in use.
            m_ControllerUsers.Clear();
            m_ControllerUsers.LinkMutual(controller->GetUserList());
            m_ControllerPlayable->AssignController(controller);
            RebindOverrides();
        }
        else
            Rebind(true);
        return;
    }
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    Rebind(true);
}

void Animator::OnControllerModified()
{
    Unbind();
    ReleaseControllerPlayable();
}

// Rebuilds what depends on clips and leaves the avatar binding and the playables alone. The
// playables take their new clips first, because the curve set and node memory made afterwards
// depend on them.
void Animator::RebindOverrides()
{
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->RebindClips();
    ReleaseControllerBinding();
    BindController();
    PrepareBehaviours();
}

bool Animator::EnsureBound()
{
    if (!IsInitialized())
        Bind();
    // The speed is handed over on every call, so a changed m_Speed takes effect at the next one,
    // without a rebind.
    if (m_ControllerPlayable != nullptr && m_Controller.GetInstanceID() != 0)
        m_ControllerPlayable->SetSpeed(m_Speed);
    // Asked again because Bind may have refused, for example on an inactive game object.
    return IsInitialized();
}

// ---- Culling ---------------------------------------------------------------------------------------

void Animator::ClearCulling()
{
    // Unregistering needs the live object, so ids that no longer resolve are passed over.
    for (int32_t id : m_CullingRenderers)
        if (Object* renderer = Object::IDToPointer(id))
            Object::RemoveEvent(renderer, &OnRendererEvent, this);
    m_CullingRenderers.clear();
}

void Animator::RefreshCulling()
{
    if (GetGameObjectPtr() == nullptr || !GetGameObjectPtr()->IsActive())
        return;
    // Drops the old registrations first; otherwise a second refresh would register the same
    // renderer twice.
    ClearCulling();
    // An animator that is never culled counts as visible and listens to no renderer.
    if (m_CullingMode == kCullAlwaysEvaluate)
    {
        m_Visible = true;
        return;
    }
    bool any = false;
    // A lambda cannot name itself, so it receives itself as an argument to recurse through the
    // children.
    auto collect = [&](auto& self, Transform& t) -> void {
        if (GameObject* go = t.GetGameObjectPtr())
            for (size_t i = 0; i < go->GetComponentCount(); ++i)
                if (Renderer* renderer = dynamic_pptr_cast<Renderer>(go->GetComponentPtrAtIndex(i)))
                {
                    m_CullingRenderers.push_back(renderer->GetInstanceID());
                    Object::AddEvent(renderer, &OnRendererEvent, this);
                    any = any || renderer->IsVisibleInScene();
                }
        for (size_t c = 0; c < t.GetChildrenCount(); ++c)
            self(self, t.GetChild(c));
    };
    if (Transform* own = GetTransformPtr())
        collect(collect, *own);
    // Without a single renderer below it, an animator in a culling mode counts as hidden. The
    // field is set directly, so no evaluation starts from here.
    m_Visible = any;
}

void Animator::OnRendererVisibility(Object* renderer, int32_t event)
{
    auto anyVisible = [&] {
        for (int32_t id : m_CullingRenderers)
            if (Renderer* r = dynamic_pptr_cast<Renderer>(Object::IDToPointer(id)); r != nullptr && r->IsVisibleInScene())
                return true;
        return false;
    };
    switch (event)
    {
        // One renderer coming into view settles the answer, so the others need not be asked.
        case 0:
            SetVisible(true);
            break;
        // This renderer's event does not decide for the rest: the animator stays visible while
        // another one on the list is.
        case 1:
            SetVisible(anyVisible());
            break;
        // The renderer leaves the list before the others are asked, so the one being destroyed
        // cannot count as visible. Swapping in the last entry changes the order, which nothing
        // here relies on.
        case kObjectEventDestroy:
            for (size_t i = 0; i < m_CullingRenderers.size(); ++i)
                if (m_CullingRenderers[i] == renderer->GetInstanceID())
                {
                    m_CullingRenderers.erase_swap_back(m_CullingRenderers.begin() + i);
                    break;
                }
            SetVisible(anyVisible());
            break;
        default:
            break;
    }
}

void Animator::TellOutputsRunState()
{
    // Only kCullAll pauses the sources, and only while hidden; in the other modes they keep
    // playing out of view.
    const bool run = !(m_CullingMode == kCullAll && !m_Visible);
    for (const BoundOutput& bound : m_BoundOutputs)
        if (Playable* source = bound.source.GetObject())
            source->SetPlayState(run ? Playable::kPlaying : Playable::kPaused);
}

void Animator::SetVisible(bool visible)
{
    const bool becameVisible = !m_Visible && visible;
    m_Visible = visible;
    // Outside play, or with the animator disabled, the new visibility is just recorded.
    if (!IsWorldPlaying() || !IsAddedToManager())
        return;
    if (becameVisible)
    {
        TimeManager* time = GetTimeManagerIfExists();
        // With no time passing or no graph there is nothing to evaluate.
        if (time == nullptr || time->GetDeltaTime() == 0.0f || !m_Graph.IsValid())
            return;
        // Evaluates at once on coming into view, so the renderers need not show the pose from
        // before the animator was hidden.
        if (EnsureBound())
        {
            // Reads m_EvaluateWhenCulled before the next line raises it. Outside kCullAll, a call
            // that finds the flag down passes false, and later calls pass true while it stays up.
            const bool phase1 = m_CullingMode == kCullAll || m_EvaluateWhenCulled;
            m_EvaluateWhenCulled = true;
            if (m_ControllerPlayable != nullptr)
                if (AnimationPlayableOutput* output = OutputRecord())
                    EvaluateNow(*output, phase1);
        }
    }
    TellOutputsRunState();
}

void Animator::OnTransformChanged(uint32_t mask)
{
    if (!m_AvatarBound || m_AvatarMemory == nullptr || GetTransformPtr() == nullptr)
        return;
    Transform& t = *GetTransformPtr();
    vudarav::xform& x = m_AvatarMemory->m_AvatarX;
    // Bit 1 stands for position, 2 for rotation and 8 for scale. A mask of 11 (8+2+1) refreshes
    // all three, 9 refreshes position and scale, and 4 alone changes nothing. Position and
    // rotation are fetched in one call when both moved.
    if ((mask & 3u) == 3u)
    {
        Vector3f position;
        Quaternionf rotation;
        t.GetPositionAndRotation(position, rotation);
        x.t = ToFloat4(position);
        x.q = ToFloat4(rotation);
    }
    else if ((mask & 1u) != 0)
        x.t = ToFloat4(t.GetPosition());
    else if ((mask & 2u) != 0)
        x.q = ToFloat4(t.GetRotation());
    if ((mask & 8u) != 0)
    {
        x.s = ToFloat4(t.GetLossyScale());
        x.s.w = 1.0f;
    }
}

// ---- Bound outputs -----------------------------------------------------------------------------------

void Animator::AddBoundOutput(AnimationPlayableOutput* output)
{
    if (output == nullptr)
        return;
    // Adding the same output twice would collect its clips and playables twice, so a known output
    // is left as it is.
    for (const BoundOutput& bound : m_BoundOutputs)
        if (bound.output == output)
            return;
    BoundOutput entry;
    entry.output = output;
    entry.handle = output->GetHandle();
    entry.port = output->GetSourceInputPort();
    if (Playable* source = ResolveOutputSource(*output))
        entry.source = source->GetHandle();
    m_BoundOutputs.push_back(entry);
    // The curve bindings cover a fixed set of outputs. A new one makes them out of date, so they
    // are released here and built again by a later bind.
    ReleaseControllerBinding();
    TellOutputsRunState();
    CollectControllerPlayables();
}

void Animator::RemoveBoundOutput(AnimationPlayableOutput* output)
{
    for (size_t i = 0; i < m_BoundOutputs.size(); ++i)
        if (m_BoundOutputs[i].output == output)
        {
            // Unlike the renderer list, this one keeps its order, on which the order of the
            // collected playables depends.
            m_BoundOutputs.erase(m_BoundOutputs.begin() + i);
            break;
        }
    // When the output that plays the animator's own controller goes, the raw pointer and the user
    // link to the controller are dropped with it.
    if (m_ControllerPlayable != nullptr && output->GetSourcePlayableRaw() == m_ControllerPlayable)
    {
        m_ControllerPlayable = nullptr;
        m_ControllerUsers.Clear();
    }
    CollectControllerPlayables();
}

void Animator::OnPlayableChanged(Playable* source, int32_t port)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObjectPtr()->IsActive())
        return;
    Playable* node = source;
    // Walks down through nodes of other kinds to the first animation node. The given port applies
    // to the first step only: with port 2 it takes input 2 of the source, then input 0 from there
    // on. The reserved marker is not a real node and is tested before it is used.
    while (node != nullptr && node != kReservedOutputMarker && node->GetDataType() != Playable::kDataTypeAnimation)
    {
        node = node->GetInput(port);
        port = 0;
    }
    // Sources are resolved again for all outputs, as the change may have altered what feeds them.
    for (BoundOutput& bound : m_BoundOutputs)
        if (Playable* resolved = ResolveOutputSource(*bound.output))
            bound.source = resolved->GetHandle();
    if (node != nullptr && node != kReservedOutputMarker && static_cast<AnimationPlayable*>(node)->HasInputsChanged() && IsInitialized())
    {
        // Needs the old bindings, so it comes first. Properties the new inputs no longer drive go
        // back to their defaults instead of keeping the last animated value.
        WriteDefaultValues();
        ReleaseControllerBinding();
        BindController();
        PrepareBehaviours();
    }
    // Even if the inputs did not change, the source handles may have, and the context holds a flag
    // computed from them.
    if (IsInitialized())
        RefreshEvaluationContext();
    CollectControllerPlayables();
}

// ---- Parameters and queries --------------------------------------------------------------------------

int32_t Animator::StringToHash(const char* text) { return text != nullptr ? int32_t(vudarav::ComputeCRC32(text)) : 0; }

namespace animator_detail
{
// Runs f on each collected controller playable and joins the results with OR, so one failure shows
// even if the others succeed. Bound outputs without a controller playable give 0.
template<class F>
int32_t ForEachControllerPlayable(const Animator& animator, F f)
{
    if (!animator.HasBoundPlayables())
        return kParameterNoBoundOutput;
    int32_t status = 0;
    // Iterates a copy, so that f may cause the animator to collect its playables again without
    // upsetting the loop.
    const dynamic_array<AnimatorControllerPlayable*> playables(animator.GetControllerPlayables());
    for (AnimatorControllerPlayable* playable : playables)
        status |= f(*playable);
    return status;
}
} // namespace animator_detail

// Ids are the signed form of a name's CRC, as StringToHash returns it. The cast restores the same
// 32 bits, so -1 becomes 0xFFFFFFFF. The other setters do the same.
int32_t Animator::SetFloat(int32_t id, float v)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.SetFloat(uint32_t(id), v); });
}
int32_t Animator::SetInteger(int32_t id, int32_t v)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.SetInteger(uint32_t(id), v); });
}
int32_t Animator::SetBool(int32_t id, bool v)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.SetBool(uint32_t(id), v); });
}
int32_t Animator::SetTrigger(int32_t id)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.SetTrigger(uint32_t(id)); });
}
int32_t Animator::ResetTrigger(int32_t id)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.ResetTrigger(uint32_t(id)); });
}
// Setters reach all controller playables, but a read is answered by the first alone. The value is
// 0 beforehand, so it is defined even when no playable exists, which counts as success.
int32_t Animator::GetFloat(int32_t id, float& value) const
{
    value = 0.0f;
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    return m_ControllerPlayables.empty() ? 0 : m_ControllerPlayables[0]->GetFloat(uint32_t(id), value);
}
// Follows GetFloat: false is stored first, then the first playable may replace it.
int32_t Animator::GetBool(int32_t id, bool& value) const
{
    value = false;
    if (!HasBoundPlayables())
        return kParameterNoBoundOutput;
    return m_ControllerPlayables.empty() ? 0 : m_ControllerPlayables[0]->GetBool(uint32_t(id), value);
}

void Animator::ReportParameterError(int32_t status, const char* name) const
{
    // Only a single failure has a text here; any other status (a combination among them) is
    // left unreported, where the controller playable's own report words each bit.
    if (status != kParameterTypeMismatch && status != kParameterDoesNotExist && status != kParameterControlledByCurve)
        return;
    ReportParameterStatus(status, name, GetInstanceID());
}

// Answers for the first controller playable only. When it returns false at the check below, out
// has not been written.
bool Animator::GetCurrentStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& out) const
{
    if (!HasBoundPlayables() || m_ControllerPlayables.empty())
        return false;
    return m_ControllerPlayables[0]->GetAnimatorStateInfo(layer, which, out);
}

void Animator::CrossFade(int32_t layer, int32_t stateHash, float normalizedTime, float duration, float offset)
{
    // Needs the animator's own controller and playable, yet the loop below then moves every
    // collected playable to the state.
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr || m_ControllerPlayables.empty())
        return;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->GotoState(layer, uint32_t(stateHash), false, normalizedTime, duration, offset);
}

// Counts the layers of the animator's own controller playable, not those of other collected ones.
int32_t Animator::GetLayerCount() const { return m_ControllerPlayable != nullptr ? m_ControllerPlayable->GetLayerCount() : 0; }

// ---- The avatar root search --------------------------------------------------------------------------

namespace animator_detail
{
// Counts how many skeleton nodes below parent have a transform with the same name path below t.
// With nodes Hips (child of 0) and Spine (child of Hips), a candidate holding Hips/Spine scores 1
// + (1 + 0) = 2. The node at parent itself is never compared, so the candidate's own name does not
// matter.
uint32_t MatchSkeleton(const vudarav::Skeleton& skeleton, Transform& t, int32_t parent, uint32_t state)
{
    uint32_t matched = 0;
    uint32_t found = 0;
    const size_t children = t.GetChildrenCount();
    // Starting behind the parent relies on the skeleton storing children after their parents.
    for (uint32_t j = uint32_t(parent) + 1; j < skeleton.m_Count && children > 0; ++j)
    {
        if (skeleton.m_Node[j].m_ParentId != parent)
            continue;
        // Starts at the child after those already matched and wraps round. With 3 children and 1
        // found it tries 1, 2, 0, so a hierarchy in skeleton order matches at the first try.
        for (size_t tries = 0; tries < children; ++tries)
        {
            Transform& child = t.GetChild((size_t(found) + tries) % children);
            const GameObject* go = child.GetGameObjectPtr();
            // The running state carries the path so far, so only the child's name is added. It is
            // finished just for the comparison, and the unfinished state goes down to the next
            // level.
            const uint32_t childState = vudarav::AppendPathCRC32(state, go != nullptr ? go->GetName() : "");
            if (vudarav::FinishCRC32(childState) == skeleton.m_ID[j])
            {
                ++found;
                matched += 1 + MatchSkeleton(skeleton, child, int32_t(j), childState);
                break;
            }
        }
    }
    return matched;
}

// Lists a transform before its descendants. The root search depends on this order for ties and for
// its early stop.
void CollectPreOrder(Transform& t, dynamic_array<Transform*>& out)
{
    out.push_back(&t);
    for (size_t c = 0; c < t.GetChildrenCount(); ++c)
        CollectPreOrder(t.GetChild(c), out);
}
} // namespace animator_detail

// Scores the animator's transform and everything below it, and returns the best, or null if
// nothing scores. By structure the score is the number of matched paths; otherwise it is the
// number of direct children whose name ids the avatar lists.
Transform* FindAvatarRoot(const vudarav::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount, Transform& animator,
                          bool matchByStructure)
{
    dynamic_array<Transform*> candidates(kMemTempAlloc);
    CollectPreOrder(animator, candidates);
    Transform* best = nullptr;
    uint32_t bestScore = 0;
    const size_t n = candidates.size();
    for (size_t i = 0; i < n; ++i)
    {
        Transform& candidate = *candidates[i];
        uint32_t score = 0;
        if (matchByStructure)
            score = MatchSkeleton(skeleton, candidate, 0, vudarav::kCRC32InitialState);
        else
            for (size_t c = 0; c < candidate.GetChildrenCount(); ++c)
            {
                const GameObject* go = candidate.GetChild(c).GetGameObjectPtr();
                const uint32_t id = vudarav::ComputeCRC32(go != nullptr ? go->GetName() : "");
                for (uint32_t k = 0; k < nameIDCount; ++k)
                    if (nameIDs[k] == id)
                        ++score;
            }
        // Strictly greater, so among equal scores the earliest in pre-order wins, and a transform
        // is preferred to its descendants.
        if (score > bestScore)
        {
            bestScore = score;
            best = &candidate;
        }
        // A later candidate has fewer transforms below it than remain in the list. With 10
        // candidates and a score of 7 at index 2, 10 - 2 - 1 = 7 remain, and the next has at most
        // 6 below it, so the search can stop.
        if (bestScore > 0 && bestScore >= n - i - 1)
            break;
    }
    return best;
}
