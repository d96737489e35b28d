/*
 * Plays legacy animation clips. The player-loop hook runs the manager, which calls UpdateAnimation
 * on each component linked into its frame or physics list; that advances the states, starts queued
 * plays and samples if needed. States are built on demand from the clip list, and play calls
 * change only states and queue, leaving the sampling to an update. While the world plays,
 * AddToManager links a component only if it is enabled, active, has states and is visible or
 * always animated, so changes to these conditions have to go through it again.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cstring>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(Animation)

namespace animation_detail
{
StaticLazyGlobal<dynamic_array<const void*>> s_SharedCurves(kMemAnimation, 16, "LegacyAnimationSharedCurves", "Animation", kStaticLazyGlobalDeferred);
// Exists between InitializeClass and CleanupClass; outside that span it is null, and its users
// test for that.
AnimationManager* s_Manager = nullptr;

const char* const kNotAttached = "The animation state %s could not be played because it is not attached to the animation component!\n"
                                 "You have to provide an animation state that is attached to the same animation component.";

// Events are added and removed by this function together with the component pointer, so both calls
// must pass the same pair.
void OnRendererEvent(void* userData, Object* object, int32_t kind) { static_cast<Animation*>(userData)->OnRendererVisibility(object, kind); }

// Clips that load pass themselves, clips that go pass null.
void OnClipChanged(AnimationClip* clip, AnimationClipStateNode& states)
{
    AnimationClipStateNode* node = states.next;
    while (node != &states)
    {
        // Read before the call, so that the walk can go on if the handler unlinks this node.
        AnimationClipStateNode* next = node->next;
        static_cast<AnimationStateClipLink*>(node)->owner->OnClipChanged(clip);
        node = next;
    }
}

// The legacy networking's view of a component's states: enabled, weight and time in list order.
class NetworkProvider : public AnimationStateNetworkProvider
{
public:
    int32_t GetNetworkStateCount(Component& component) override
    {
        Animation* animation = dynamic_pptr_cast<Animation>(&component);
        if (animation == nullptr)
            return 0;
        // States are built on demand, so without this a component that has not played yet would
        // report none.
        animation->BuildAnimationStates();
        return int32_t(animation->GetStateCount());
    }
    void GetNetworkStates(Component& component, AnimationStateNetworkRecord* records, int32_t count) override
    {
        Animation* animation = dynamic_pptr_cast<Animation>(&component);
        if (animation == nullptr)
            return;
        animation->BuildAnimationStates();
        // Stops at the shorter side; records beyond the last state stay untouched.
        for (int32_t i = 0; i < count && size_t(i) < animation->GetStateCount(); ++i)
        {
            const AnimationState& state = animation->GetStateAt(size_t(i));
            records[i].enabled = state.IsEnabled();
            records[i].value = state.GetWeight();
            records[i].time = float(state.GetTime());
        }
    }
    void SetNetworkStates(Component& component, const AnimationStateNetworkRecord* records, int32_t count) override
    {
        Animation* animation = dynamic_pptr_cast<Animation>(&component);
        if (animation == nullptr)
            return;
        animation->BuildAnimationStates();
        TimeManager* time = GetTimeManagerIfExists();
        const double now = time != nullptr ? time->GetCurTime() : 0.0;
        // Records carry no names: record i goes to state i, so sender and receiver need their
        // states in the same order.
        for (int32_t i = 0; i < count && size_t(i) < animation->GetStateCount(); ++i)
        {
            AnimationState& state = animation->GetStateAt(size_t(i));
            state.SetEnabled(records[i].enabled, now);
            state.SetWeight(records[i].value);
            state.SetTime(records[i].time);
        }
    }
};
NetworkProvider* s_NetworkProvider = nullptr;

// Higher layers come first, and within a layer names run backwards: "b" on layer 1, then "walk"
// and "idle" on layer 0.
bool StateOrder(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
}
} // namespace animation_detail

// ---- The manager ------------------------------------------------------------------------------------

void AnimationManagerNode::Unlink()
{
    // A node outside any list has null links, so unlinking twice does nothing.
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

// Unlinking first makes this a move as well: a node is in one list at most. The head's previous
// link is the tail, so order of joining is kept.
void AnimationManagerNode::Append(AnimationManagerNode& head)
{
    Unlink();
    previous = head.previous;
    next = &head;
    head.previous->next = this;
    head.previous = this;
}

AnimationManager::AnimationManager()
{
    // An empty list is a head linked to itself, which spares the list code any null tests.
    m_Frame.previous = m_Frame.next = &m_Frame;
    m_Physics.previous = m_Physics.next = &m_Physics;
}

AnimationManager::~AnimationManager() { Clear(); }

void AnimationManager::Clear()
{
    // Nodes belong to their components and are only unlinked, not deleted. Afterwards no component
    // points at the heads, so a later Unlink on its side touches nothing here.
    for (AnimationManagerNode* head : { &m_Frame, &m_Physics })
        while (head->next != head)
            head->next->Unlink();
}

void AnimationManager::Update(double gameTime, bool inFixedStep)
{
    AnimationManagerNode& list = inFixedStep ? m_Physics : m_Frame;
    if (list.next == &list)
        return;
    // The whole list moves to a local head; each node goes back before its update, so that
    // components joining, leaving or going meanwhile are handled.
    AnimationManagerNode local;
    local.next = list.next;
    local.previous = list.previous;
    // The outer nodes still point at the old head, so both ends are tied to the local one before
    // the real list is emptied.
    local.next->previous = &local;
    local.previous->next = &local;
    list.next = list.previous = &list;
    while (local.next != &local)
    {
        AnimationManagerNode* node = local.next;
        // Append takes the node off the local list, so each turn shortens it by one and the walk
        // ends. Components that join meanwhile land in the real list, which this walk does not
        // visit.
        node->Append(list);
        node->owner->UpdateAnimation(gameTime);
    }
}

AnimationManager* GetAnimationManager() { return animation_detail::s_Manager; }

void AnimationManagerPlayerLoopHook()
{
    AnimationManager* manager = animation_detail::s_Manager;
    if (manager == nullptr || !IsWorldPlayingThisFrame())
        return;
    TimeManager* time = GetTimeManagerIfExists();
    // Without a time manager the frame list runs at time 0.
    manager->Update(time != nullptr ? time->GetCurTime() : 0.0, time != nullptr && time->IsInFixedStep());
}

// ---- Construction and stored fields -----------------------------------------------------------------

using namespace animation_detail;

// Asking does not create the list; until something else has, the answer is null.
const dynamic_array<const void*>* GetLegacyAnimationSharedCurves() { return s_SharedCurves.IsCreated() ? &s_SharedCurves.Get() : nullptr; }

Animation::Animation(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_AffectedTransforms(label), m_CullingRenderers(label), m_BoundCurves(label), m_States(label),
      m_SyncedLayers(label), m_Animations(kMemAnimation), m_Queue(label)
{
    m_ManagerNode.owner = this;
}

Animation::~Animation()
{
    // CleanupBeforeDestroy has already removed the renderer events if it ran. Otherwise they must
    // go now, since they carry a pointer to this component.
    if (!HasRunCleanupBeforeDestroy())
        ClearCullingRenderers();
    m_BoundCurves.clear();
    DestroyAllStates();
    // The manager would otherwise call into a destroyed component.
    m_ManagerNode.Unlink();
}

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Animation, "m_Animation");
    transfer.Transfer(m_Animations, "m_Animations");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    // Version 2 kept a bool in place of the culling type: true becomes kBasedOnRenderers, false
    // kAlwaysAnimate. Only the safe reader takes this branch.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        if (transfer.StoredVersionIs(2))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = onlyIfVisible ? kBasedOnRenderers : kAlwaysAnimate;
        }
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    transfer.Transfer(m_CullingType, "m_CullingType");
    // Stored types 2 and 3 are folded into the renderer-based one, so the rest of the code meets
    // just two kinds.
    if (transfer.IsReading() && (m_CullingType == 2 || m_CullingType == 3))
        m_CullingType = kBasedOnRenderers;
}
ORVEX_DEFINE_BINARY_TRANSFERS(Animation)

void Animation::InitializeClass()
{
    SetAnimationClipChangedHook(&OnClipChanged);
    // The test keeps a repeated call from replacing a manager that components are already linked
    // to.
    if (s_Manager == nullptr)
        s_Manager = ORVEX_NEW(AnimationManager, kMemAnimation)();
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // One hook serves both slots; it asks the time manager whether a fixed step is running and
    // picks the list by that.
    callbacks[kPlayerLoopAnimatorUpdate] = &AnimationManagerPlayerLoopHook;
    callbacks[kPlayerLoopAnimatorFixedUpdate] = &AnimationManagerPlayerLoopHook;
    if (s_NetworkProvider == nullptr)
        s_NetworkProvider = ORVEX_NEW(NetworkProvider, kMemAnimation)();
    SetAnimationStateNetworkProvider(s_NetworkProvider);
    // The last name of each pair is the one Transfer reads; data stored under the other name is
    // matched to it.
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void Animation::CleanupClass()
{
    // Removes the hook only if it is still this one, so that a hook installed by others since then
    // stays. The network provider below is treated the same way.
    if (GetAnimationClipChangedHook() == &OnClipChanged)
        SetAnimationClipChangedHook(nullptr);
    // The player-loop hooks stay in their slots: without a manager they do nothing.
    ORVEX_DELETE(s_Manager, kMemAnimation);
    s_Manager = nullptr;
    if (GetAnimationStateNetworkProvider() == s_NetworkProvider)
        SetAnimationStateNetworkProvider(nullptr);
    ORVEX_DELETE(s_NetworkProvider, kMemAnimation);
    s_NetworkProvider = nullptr;
}

AnimationClip* Animation::GetClip() const { return m_Animation; }

void Animation::SetAnimatePhysics(bool on)
{
    m_AnimatePhysics = on;
    // AddToManager unlinks and links again, which moves the component to the list the flag now
    // selects. A component that is in neither list stays out.
    if (IsAddedToManager())
        AddToManager();
}

void Animation::SetCullingType(int32_t type)
{
    // Any type other than kAlwaysAnimate counts as renderer-based.
    m_CullingType = type == kAlwaysAnimate ? kAlwaysAnimate : kBasedOnRenderers;
    ClearCullingRenderers();
    // Without states there is nothing to cull yet; BuildAnimationStates collects the renderers
    // when it makes them.
    if (m_CullingType == kBasedOnRenderers && !m_States.empty())
        CollectCullingRenderers();
    if (IsAddedToManager())
        AddToManager();
}

// A node does not record which list it is in, so the physics list is searched; the cost grows with
// its length.
bool Animation::IsInPhysicsList() const
{
    if (!m_ManagerNode.IsLinked() || s_Manager == nullptr)
        return false;
    for (const AnimationManagerNode* node = s_Manager->GetPhysicsList().next; node != &s_Manager->GetPhysicsList(); node = node->next)
        if (node == &m_ManagerNode)
            return true;
    return false;
}

double Animation::CurrentGameTime() const
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// ---- Lifecycle --------------------------------------------------------------------------------------

void Animation::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    ClearCullingRenderers();
    if (m_CullingType == kBasedOnRenderers && !m_States.empty())
        CollectCullingRenderers();
    // Automatic play needs one of the awake bits 1, 4 or 8. The notice that animated writes send,
    // 16, has none of them and so does not restart the default clip.
    if ((awakeMode & (0x1 | 0x4 | 0x8)) != 0 && m_PlayAutomatically && GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActive() &&
        IsWorldPlaying())
        PlayDefault(kStopAll);
}

void Animation::Deactivate(int32_t operation)
{
    Behaviour::Deactivate(operation);
    for (AnimationState* state : m_States)
        state->Stop();
    // Queue entries only point at states; the states themselves stay in m_States.
    m_Queue.clear();
    // Dropped bindings are marked dirty at the same time, so that the empty list is not taken for
    // an up-to-date one.
    if (!m_BoundCurves.empty())
    {
        m_BoundCurves.clear();
        m_DirtyFlags |= kDirtyBindings;
    }
}

void Animation::CleanupBeforeDestroy()
{
    // The destructor repeats part of this. That is harmless, because the states and the queue are
    // then empty and the node is unlinked.
    ClearCullingRenderers();
    DestroyAllStates();
    m_ManagerNode.Unlink();
    Behaviour::CleanupBeforeDestroy();
}

void Animation::DestroyAllStates()
{
    for (AnimationState* state : m_States)
    {
        state->Destroy();
        delete state;
    }
    m_States.clear();
    // The queue points at the states just deleted, so it must be emptied along with them.
    m_Queue.clear();
    m_ActiveStateCount = 0;
}

void Animation::AddToManager()
{
    // Taking the node out first lets one call serve for joining, leaving and changing lists: if a
    // condition below fails, the component simply stays out.
    m_ManagerNode.Unlink();
    if (s_Manager == nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    if (IsWorldPlaying())
    {
        // Visibility matters only for renderer-based culling; an always animated component passes
        // whatever m_Visible says.
        if (!GetEnabled() || !(m_Visible || m_CullingType == kAlwaysAnimate) || go == nullptr || !go->IsActive() || m_States.empty())
            return;
        m_ManagerNode.Append(m_AnimatePhysics ? s_Manager->GetPhysicsList() : s_Manager->GetFrameList());
    }
    else if (go != nullptr && go->IsActive())
        m_ManagerNode.Append(s_Manager->GetFrameList());
}

void Animation::RemoveFromManager() { m_ManagerNode.Unlink(); }

// ---- States -----------------------------------------------------------------------------------------

void Animation::BuildAnimationStates()
{
    // Callers may ask as often as they like: once states exist, this returns at once and later
    // changes to the clip list are not picked up here.
    if (!m_States.empty() || m_Animations.empty())
        return;
    m_States.reserve(m_Animations.size());
    // Read once, so that all states start from the same time.
    const double now = CurrentGameTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            WarningStringObject(
                FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.", clip->GetName(), GetName()).c_str(),
                clip->GetInstanceID());
            continue;
        }
        AnimationState* state = new AnimationState();
        // The clip's own wrap mode wins; 0 falls back to the component's. A clip with 0 in a
        // component with 2 gives a state with 2.
        state->Init(core::string(clip->GetName()), clip, clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode, false, now);
        m_States.push_back(state);
    }
    // Comes before AddToManager, whose test reads the visibility that collecting sets.
    if (m_CullingType == kBasedOnRenderers)
        CollectCullingRenderers();
    m_DirtyFlags |= kDirtyBindings;
    AddToManager();
}

AnimationState* Animation::FindStateByClip(const AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

AnimationState* Animation::FindStateByName(const char* name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

// Looks for the address in the list and reads nothing from the state.
bool Animation::OwnsState(const AnimationState& state) const
{
    return std::find(m_States.begin(), m_States.end(), &state) != m_States.end();
}

bool Animation::PlayDefault(int32_t mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    // The default clip needs a state like any other, so it must also be in the attached list; if
    // it is not, that is logged and nothing plays.
    if (AnimationState* state = FindStateByClip(clip))
    {
        Play(*state, mode);
        return true;
    }
    LogMessage("Default clip could not be found in attached animations list.", 0, "", __LINE__, kLogModeLog, GetInstanceID());
    return false;
}

void Animation::Play(AnimationState& state, int32_t mode)
{
    // Both ways use a fade length of 0, which CrossFade treats as an immediate switch. The queued
    // mode waits until the states on the same layer have ended.
    if (mode == kPlayQueued)
        QueueCrossFade(state, 0.0f, kCompleteOthers, kStopSameLayer);
    else
        CrossFade(state, 0.0f, mode, true);
}

void Animation::CrossFade(AnimationState& target, float fadeLength, int32_t mode, bool clearQueue)
{
    BuildAnimationStates();
    // Lengths up to 0.001 switch at once; the negated form sends NaN the same way.
    const bool immediate = !(fadeLength > 0.001f);
    const bool all = (mode & kStopAll) != 0;
    const double now = CurrentGameTime();
    bool found = false;
    for (AnimationState* state : m_States)
    {
        // Without kStopAll only the target's layer is touched: playing on layer 0 leaves a state
        // on layer 1 running.
        if (!all && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            found = true;
            state->SetEnabled(true, now);
            if (immediate)
            {
                state->SetWeight(1.0f);
                // Flags left from an earlier fade have to go, or that fade could still change the
                // weight or stop the state that was just started.
                state->SetFlag(AnimationState::kFading | AnimationState::kStopWhenFaded | AnimationState::kEndFadeStarted, false);
            }
            else
                state->Fade(1.0f, fadeLength, false);
            state->SetEndFadeLength(fadeLength);
        }
        else if (immediate)
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
        else
            state->Fade(0.0f, fadeLength, true);
    }
    // UpdateQueuedAnimations passes false here, because it is walking the queue itself and the
    // remaining entries must survive.
    if (clearQueue)
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (all || queued->GetLayer() == target.GetLayer())
            {
                queued->Stop();
                // The clone is only marked; UpdateAnimation deletes it when it next reaches it, so
                // m_States does not change during a play call.
                queued->SetFlag(AnimationState::kQueued | AnimationState::kDestroyOnUpdate, true);
                m_Queue.erase(m_Queue.begin() + i);
            }
            else
                ++i;
        }
    // The walk covers only this component's states, so a state of another component is never
    // found.
    if (!found)
        ErrorStringObject(FormatString(kNotAttached, target.GetName().c_str()).c_str(), GetInstanceID());
}

AnimationState* Animation::CloneForQueue(AnimationState& source)
{
    BuildAnimationStates();
    // Only a state of this component can be cloned; for any other the caller gets null and reports
    // the error.
    if (!OwnsState(source))
        return nullptr;
    AnimationState* clone = new AnimationState();
    // A state "walk" gives a clone named "walk - Queued Clone" that keeps "walk" as its parent
    // name.
    clone->Init(source.GetName() + " - Queued Clone", source.GetClip(), source.GetWrapMode(), true, CurrentGameTime());
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    // The curves are still those of the source, so the clone must not count as their owner.
    clone->SetFlag(AnimationState::kOwnsCurves, false);
    // The clone plays the same curves as its source; a copy keeps it safe when the source
    // rebinds first.
    clone->GetCurves() = source.GetCurves();
    // With the curves copied, the clone asks for no rebinding of its own; the list just has to be
    // sorted again.
    clone->SetPendingDirtyFlags(0);
    m_States.push_back(clone);
    m_DirtyFlags |= kDirtySort;
    return clone;
}

// Works on a clone so that the source can go on playing while its next run waits. The returned
// state belongs to the component, which deletes it once it is marked for destruction.
AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, int32_t queueMode, int32_t playMode)
{
    AnimationState* clone = CloneForQueue(state);
    if (clone == nullptr)
    {
        ErrorStringObject(FormatString(kNotAttached, state.GetName().c_str()).c_str(), GetInstanceID());
        return nullptr;
    }
    clone->SetFlag(AnimationState::kQueued, true);
    // Any other queue mode starts the clone now; with kCompleteOthers it waits until
    // UpdateQueuedAnimations finds the others near their end.
    if (queueMode != kCompleteOthers)
        CrossFade(*clone, fadeLength, playMode, true);
    else
        m_Queue.push_back(QueuedPlay{ playMode, fadeLength, clone });
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

void Animation::UpdateQueuedAnimations(bool& needsSample)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Gives the longest time left among the enabled states, on one layer or on all. Looping modes
    // never end and count as infinite; with nothing enabled the answer is 0, which lets a waiting
    // entry start at once.
    auto remaining = [this](bool everywhere, int32_t layer) {
        float most = 0.0f;
        for (const AnimationState* state : m_States)
        {
            if (!state->IsEnabled() || (!everywhere && state->GetLayer() != layer))
                continue;
            const float left = (state->GetWrapMode() == kWrapDefault || state->GetWrapMode() == kWrapOnce)
                                   ? float(state->GetStopTime() - state->GetTime())
                                   : kInfinity;
            most = std::max(most, left);
        }
        return most;
    };
    // Negative means not computed yet; a real result is never below 0.
    float onLayer = -1.0f;
    float everywhere = -1.0f;
    int32_t computedLayer = 0;
    for (size_t i = 0; i < m_Queue.size();)
    {
        // A copy, because the entry is erased before its values are used.
        const QueuedPlay entry = m_Queue[i];
        float left;
        if ((entry.playMode & kStopAll) != 0)
        {
            if (everywhere < 0.0f)
                everywhere = remaining(true, 0);
            left = everywhere;
        }
        else
        {
            // The cached value holds for one layer only, so an entry on another layer computes it
            // again.
            if (onLayer < 0.0f || computedLayer != entry.state->GetLayer())
            {
                computedLayer = entry.state->GetLayer();
                onLayer = remaining(false, computedLayer);
            }
            left = onLayer;
        }
        // The fade starts early enough to overlap the end: a state at 1.7 of 2.0 has about 0.3
        // left, so an entry with a fade of 0.5 starts and one with 0.1 waits.
        if (entry.fadeLength >= left)
        {
            m_Queue.erase(m_Queue.begin() + i);
            CrossFade(*entry.state, entry.fadeLength, entry.playMode, false);
            needsSample = true;
            // The state just started now counts as playing, so both cached values are stale. A
            // second entry on the same layer then waits for it instead of starting in the same
            // pass.
            onLayer = everywhere = -1.0f;
        }
        else
            ++i;
    }
}

// Brings the enabled states of a layer to one shared phase, the weighted mean of their time
// divided by length. Two states of weight 1 and speed 1, at 0.5 of length 1 and 0.5 of length 2,
// have phases 0.5 and 0.25. The mean 0.375 sets their times to 0.375 and 0.75, and the speeds
// become 0.75 and 1.5, so both end together.
void Animation::SyncLayer(int32_t layer)
{
    float speedSum = 0.0f, timeSum = 0.0f, weightSum = 0.0f;
    for (const AnimationState* state : m_States)
    {
        // A length of 0 is left out because it is divided by below.
        if (!state->IsEnabled() || state->GetLayer() != layer || state->GetStopTime() == 0.0f)
            continue;
        const float w = std::max(state->GetWeight(), 0.0f);
        speedSum += w * (state->GetSpeed() / state->GetStopTime());
        timeSum += w * float(state->GetTime() / state->GetStopTime());
        weightSum += w;
    }
    // Without weight there is no mean, and the division below would be by about 0.
    if (weightSum <= kAnimationWeightEpsilon)
        return;
    for (AnimationState* state : m_States)
        if (state->IsEnabled() && state->GetLayer() == layer)
        {
            state->SetEffectiveSpeed(speedSum / weightSum * state->GetStopTime());
            state->SetTime(double(timeSum / weightSum * state->GetStopTime()));
        }
}

// A stable sort keeps the present order of states that share layer and name.
void Animation::SortStates() { std::stable_sort(m_States.begin(), m_States.end(), &StateOrder); }

void Animation::UpdateAnimation(double gameTime)
{
    // Layers are brought into step before the states advance below.
    for (int32_t layer : m_SyncedLayers)
        SyncLayer(layer);
    bool needsSample = false;
    dynamic_array<AnimationState*> stopped(kMemTempAlloc);
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->IsEnabled() && state->UpdateTime(gameTime, *this) && !state->HasFlag(AnimationState::kDestroyOnUpdate))
            stopped.push_back(state);
        // An event handler may have destroyed the component's states.
        if (i >= m_States.size() || m_States[i] != state)
            break;
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > kAnimationWeightEpsilon)
            needsSample = true;
        // Taken before the state may be deleted, so its requests reach the component either way.
        m_DirtyFlags |= state->TakePendingDirtyFlags();
        if (state->HasFlag(AnimationState::kDestroyOnUpdate))
        {
            // The pointer has to leave the stopped list and the queue before the delete, as both
            // are used again further down.
            stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
            for (size_t q = 0; q < m_Queue.size(); ++q)
                if (m_Queue[q].state == state)
                {
                    m_Queue.erase(m_Queue.begin() + q);
                    break;
                }
            state->Destroy();
            delete state;
            m_States.erase(m_States.begin() + i);
            m_DirtyFlags |= kDirtySort;
            m_ActiveStateCount = 0;
            // The erase moved the next state into slot i, so the index stays.
            continue;
        }
        ++i;
    }
    // Runs after the states have advanced, so the time left is current; a play started here asks
    // for a sample in this same update.
    UpdateQueuedAnimations(needsSample);
    if (stopped.empty() && !needsSample)
        return;
    // A state that ended is sampled once more at its end, just above the activity threshold.
    dynamic_array<float> wrappedBefore(kMemTempAlloc);
    for (AnimationState* state : stopped)
    {
        state->SetSavedWeight(state->GetWeight());
        // Kept in step with the stopped list: entry i belongs to stopped state i.
        wrappedBefore.push_back(state->GetWrappedTime());
        state->SetWeight(0.0001001f);
        state->SetWrappedTime(state->GetTimeAtStop());
        state->SetFlag(AnimationState::kEnabled, true);
    }
    Sample();
    for (size_t i = 0; i < stopped.size(); ++i)
    {
        AnimationState* state = stopped[i];
        // Sampling may leave a state out of the list; such a state is not written to. The index
        // still fits, since the stopped list itself is unchanged.
        if (!OwnsState(*state))
            continue;
        state->SetWeight(state->GetSavedWeight());
        state->SetWrappedTime(wrappedBefore[i]);
        // The flag was raised only for the extra sample; clearing it makes the state count as
        // ended again.
        state->SetFlag(AnimationState::kEnabled, false);
    }
}

// ---- Culling ----------------------------------------------------------------------------------------

void Animation::ClearCullingRenderers()
{
    // IDs are kept rather than pointers, so a renderer that no longer exists resolves to null and
    // is passed over.
    for (int32_t id : m_CullingRenderers)
        if (Object* renderer = Object::IDToPointer(id))
            Object::RemoveEvent(renderer, &OnRendererEvent, this);
    m_CullingRenderers.clear();
}

// False with no renderers at all: a renderer-based component without any below it stays out of the
// lists while the world plays.
bool Animation::AnyRendererVisible() const
{
    for (int32_t id : m_CullingRenderers)
        if (Renderer* r = dynamic_pptr_cast<Renderer>(Object::IDToPointer(id)); r != nullptr && r->IsVisibleInScene())
            return true;
    return false;
}

void Animation::CollectCullingRenderers()
{
    // Clearing first keeps one renderer from being registered twice.
    ClearCullingRenderers();
    // Goes through the component's own object, then its children depth first, and takes at most
    // one renderer per object. The lambda receives itself as a parameter because it cannot name
    // itself to recurse.
    auto collect = [&](auto& self, Transform& t) -> void {
        if (GameObject* go = t.GetGameObjectPtr())
            for (size_t i = 0; i < go->GetComponentCount(); ++i)
                if (Renderer* renderer = dynamic_pptr_cast<Renderer>(go->GetComponentPtrAtIndex(i)))
                {
                    m_CullingRenderers.push_back(renderer->GetInstanceID());
                    Object::AddEvent(renderer, &OnRendererEvent, this);
                    break;
                }
        for (size_t c = 0; c < t.GetChildrenCount(); ++c)
            self(self, t.GetChild(c));
    };
    if (Transform* own = GetTransformPtr())
        collect(collect, *own);
    SetVisible(AnyRendererVisible());
}

void Animation::OnRendererVisibility(Object* renderer, int32_t event)
{
    switch (event)
    {
        case 0:
            // One visible renderer is enough, so nothing needs to be searched.
            SetVisible(true);
            break;
        case 1:
            // Another renderer may still be in view, so all are asked.
            SetVisible(AnyRendererVisible());
            break;
        case kObjectEventDestroy:
            // The ID goes first, so that the renderer being destroyed no longer counts in the
            // visibility test. Order in the list does not matter, which allows the swap.
            for (size_t i = 0; i < m_CullingRenderers.size(); ++i)
                if (m_CullingRenderers[i] == renderer->GetInstanceID())
                {
                    m_CullingRenderers.erase_swap_back(m_CullingRenderers.begin() + i);
                    break;
                }
            SetVisible(AnyRendererVisible());
            break;
        default:
            break;
    }
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasIn = m_ManagerNode.IsLinked();
    AddToManager();
    // A component that comes back into the lists is updated now, so it does not appear with an old
    // pose until the manager's next pass.
    if (!wasIn && m_ManagerNode.IsLinked())
        UpdateAnimation(CurrentGameTime());
}
