/*
 * Answers questions about states, names and behaviours by asking the controller below, and
 * questions about clips from lists rebuilt with the override pairs applied. The forwarding methods
 * go through GetBaseController, which gives null for an unresolved or looping chain, so a call
 * passed down a stack cannot circle. Clip lists and curve bindings are caches filled on first use:
 * an empty list or a null pointer means not built, and ClearCaches resets them together. Changes
 * arrive as messages, drop the caches and travel on to this controller's users. A newly set or
 * read reference joins the base's user list only in AwakeAfterLoad.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimationTransferHelpers.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/MessageHandler.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(AnimatorOverrideController)

using namespace animation_transfer;

namespace animatoroverridecontroller_detail
{
// Serves the three messages registered in InitializeClass alike, so the remaining arguments go
// unread. The cast relies on that registration being made for this class's type.
void ForwardChange(void* receiver, int32_t, MessageData&)
{
    static_cast<AnimatorOverrideController*>(receiver)->OnControllerOrClipChanged();
}

// The override the given one overrides, null when its reference does not name an override.
const AnimatorOverrideController* NextOverride(const AnimatorOverrideController* controller)
{
    if (controller == nullptr)
        return nullptr;
    return dynamic_pptr_cast<AnimatorOverrideController>(static_cast<RuntimeAnimatorController*>(controller->GetController()));
}

// Whether following the overridden controllers from here ever meets an override twice. Two
// walkers, one twice as fast: they meet exactly when the chain loops, without remembering
// where they have been.
bool ChainLoops(const AnimatorOverrideController& start)
{
    const AnimatorOverrideController* slow = &start;
    const AnimatorOverrideController* fast = &start;
    for (;;)
    {
        // For two overrides of each other, A and B, starting at A: the first round puts fast back
        // on A and slow on B, the second puts both on A, and the loop is found.
        fast = NextOverride(NextOverride(fast));
        slow = NextOverride(slow);
        // Must come before the comparison: an override directly on a plain controller leaves both
        // walkers null after one round, which would otherwise pass for a meeting.
        if (fast == nullptr)
            return false;
        if (fast == slow)
            return true;
    }
}

const StateMachineBehaviourList& NoBehaviours()
{
    static const StateMachineBehaviourList none(kMemAnimation);
    return none;
}

const StateMachineBehaviourVectorDescription& NoBehaviourDescription()
{
    static const StateMachineBehaviourVectorDescription none;
    return none;
}
} // namespace animatoroverridecontroller_detail

using namespace animatoroverridecontroller_detail;

AnimatorOverrideController::AnimatorOverrideController(MemLabelIdentifier label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Clips(label), m_BindingsAllocator(label), m_BaseLink(this), m_UniqueClips(label),
      m_OverriddenClips(label)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // Runs in the destructor body, while m_BindingsAllocator, which the bindings were built with,
    // still exists.
    DestroyCurveBindings();
}

void AnimatorOverrideController::InitializeClass()
{
    for (const MessageIdentifier* message : { &Messages::kDidModifyAnimatorController, &Messages::kDidModifyMotion, &Messages::kDidDeleteMotion })
        GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), *message, &ForwardChange, nullptr);
}

void AnimatorOverrideController::DestroyCurveBindings()
{
    DestroyAnimationSetBindings(m_CurveBindings, m_BindingsAllocator);
    // GetControllerCurveBindings takes null as not built, so a pointer left standing here would be
    // handed out after the free.
    m_CurveBindings = nullptr;
}

void AnimatorOverrideController::ClearCaches()
{
    m_UniqueClips.clear_dealloc();
    m_OverriddenClips.clear_dealloc();
    DestroyCurveBindings();
}

void AnimatorOverrideController::CleanupBeforeDestroy()
{
    // Left first, so the base no longer has this controller among its users while the inherited
    // cleanup runs.
    m_BaseLink.Unlink();
    RuntimeAnimatorController::CleanupBeforeDestroy();
}

void AnimatorOverrideController::AwakeAfterLoad(int32_t awakeMode)
{
    RuntimeAnimatorController::AwakeAfterLoad(awakeMode);
    if (RuntimeAnimatorController* base = GetBaseController())
        base->GetUserList().AddUser(m_BaseLink); // leaves any earlier base's list
    else
        m_BaseLink.Unlink();
    // The flag is held across the call: a user that this controller is itself a user of can send
    // the message back into OnControllerOrClipChanged, which then clears the caches and stops.
    if (!m_Notifying)
    {
        m_Notifying = true;
        NotifyControllerUsers(*this, Messages::kDidModifyAnimatorController);
        m_Notifying = false;
    }
    // Asked only after the notification, because a user may already have fetched the bindings
    // while being told, or a returning message may have dropped them.
    if (m_CurveBindings == nullptr)
        BuildControllerCurveBindings();
}

void AnimatorOverrideController::OnControllerOrClipChanged()
{
    // Comes before the guard, so even a message that has circled back still drops the clip lists
    // and bindings.
    ClearCaches();
    if (m_Notifying)
        return;
    m_Notifying = true;
    NotifyControllerUsers(*this, Messages::kDidModifyAnimatorController);
    m_Notifying = false;
}

RuntimeAnimatorController* AnimatorOverrideController::GetBaseController() const
{
    RuntimeAnimatorController* base = m_Controller;
    // The chain is walked afresh on each call, since a link further down can change at any time.
    // Refusing loops here keeps the forwarded calls finite, as each override in a stack asks the
    // next one through this method.
    if (base == nullptr || ChainLoops(*this))
        return nullptr;
    return base;
}

void AnimatorOverrideController::SetController(PPtr<RuntimeAnimatorController> controller)
{
    m_Controller = controller;
    ClearCaches();
}

const vudarav::ControllerConstant* AnimatorOverrideController::GetControllerConstant(bool flag)
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetControllerConstant(flag) : nullptr;
}

AnimationSetBindings* AnimatorOverrideController::GetControllerCurveBindings()
{
    if (m_CurveBindings == nullptr)
        BuildControllerCurveBindings();
    return m_CurveBindings;
}

const AnimationClipList& AnimatorOverrideController::GetUniqueClips()
{
    RuntimeAnimatorController* base = GetBaseController();
    // Emptiness doubles as the not-built mark, so a base without clips is asked again on every
    // call. The contents behind the returned reference last until the next ClearCaches.
    if (!m_UniqueClips.empty() || base == nullptr)
        return m_UniqueClips;
    const AnimationClipList& clips = base->GetClipList();
    m_UniqueClips.assign(clips.begin(), clips.end());
    std::sort(m_UniqueClips.begin(), m_UniqueClips.end());
    m_UniqueClips.erase(std::unique(m_UniqueClips.begin(), m_UniqueClips.end()), m_UniqueClips.end());
    return m_UniqueClips;
}

const AnimationClipList& AnimatorOverrideController::GetClipList()
{
    RuntimeAnimatorController* base = GetBaseController();
    if (!m_OverriddenClips.empty() || base == nullptr)
        return m_OverriddenClips;
    const AnimationClipList& clips = base->GetClipList();
    m_OverriddenClips.reserve(clips.size());
    // The base may be an override with its own pairs applied already, so a pair here is compared
    // with the clips the base plays. With slide replaced by spin below, a pair must name spin to
    // take effect; one naming slide matches nothing.
    for (const PPtr<AnimationClip>& original : clips)
    {
        PPtr<AnimationClip> played = original;
        for (const AnimationClipOverride& pair : m_Clips)
            if (pair.m_OriginalClip == original)
            {
                if (pair.m_OverrideClip.IsValid())
                    played = pair.m_OverrideClip;
                break; // the first pair naming a clip is the one that counts
            }
        m_OverriddenClips.push_back(played);
    }
    return m_OverriddenClips;
}

AnimationClipList AnimatorOverrideController::GetUsedClips()
{
    const AnimationClipList& unique = GetUniqueClips();
    AnimationClipList used(kMemTempAlloc);
    used.reserve(unique.size());
    for (const PPtr<AnimationClip>& clip : unique)
    {
        // Stays at ID 0 when no pair names the clip. Unlike GetClipList, the replacement is taken
        // without a validity check, so the list still reports the ID of a deleted clip.
        PPtr<AnimationClip> replacement;
        for (const AnimationClipOverride& pair : m_Clips)
            if (pair.m_OriginalClip == clip)
            {
                replacement = pair.m_OverrideClip;
                break;
            }
        used.push_back(replacement);
    }
    return used;
}

void AnimatorOverrideController::BuildControllerCurveBindings()
{
    ClearCaches();
    RuntimeAnimatorController* base = GetBaseController();
    if (base != nullptr && base->GetControllerConstant(true) != nullptr)
    {
        RelinkClipDependencies();
        m_CurveBindings = CreateAnimationSetBindingsFromReferences(GetClipList(), m_BindingsAllocator);
    }
    // Without a base (not loaded yet, or none) the pairs stay as stored and no bindings are
    // built: they are built on first use once the base resolves.
}

core::string AnimatorOverrideController::StringFromHash(uint32_t hash) const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->StringFromHash(hash) : core::string();
}

const StateMachineBehaviourList& AnimatorOverrideController::GetStateMachineBehaviours()
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetStateMachineBehaviours() : NoBehaviours();
}

const StateMachineBehaviourVectorDescription& AnimatorOverrideController::GetStateMachineBehaviourVectorDescription()
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetStateMachineBehaviourVectorDescription() : NoBehaviourDescription();
}

bool AnimatorOverrideController::IsMultiThreadedStateMachine() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr && base->IsMultiThreadedStateMachine();
}

// One body serves reading, writing, remapping and the type tree, so the order of the fields here
// is the stored layout, and changing it changes all of these at once.
template<class TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    if constexpr (kIsReading<TransferFunction>)
        ClearCaches(); // built again from what is read
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
    if constexpr (kIsRemap<TransferFunction>)
        if (transfer.WritesBack())
            ClearCaches(); // they name the clips as they were before the remapping
}

void AnimatorOverrideController::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
}
void AnimatorOverrideController::TransferRemapPPtr(transfer::RemapPPtr& t)
{
    Transfer(t);
}
void AnimatorOverrideController::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Transfer(t);
}
void AnimatorOverrideController::TransferStreamedRead(transfer::StreamedRead& t)
{
    Transfer(t);
}
void AnimatorOverrideController::TransferTypeTree(transfer::TypeTree& t)
{
    Transfer(t);
}
void AnimatorOverrideController::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Transfer(t);
}

RuntimeAnimatorController* GetEffectiveController(RuntimeAnimatorController* controller)
{
    AnimatorOverrideController* override = dynamic_pptr_cast<AnimatorOverrideController>(controller);
    if (override == nullptr)
        return controller;
    // Checked first, because the loop below follows the references directly, without
    // GetBaseController's protection.
    if (ChainLoops(*override))
    {
        // Followed blindly, such a chain never ends.
        ErrorStringObject(FormatString("The animator override controller '%s' leads through the controllers it overrides back to one of "
                                       "them; it has no controller to play.",
                                       override->GetName())
                              .c_str(),
                          override->GetInstanceID());
        return nullptr;
    }
    RuntimeAnimatorController* next = override->GetController();
    // An unresolved reference makes the cast give null, which ends the walk with next null.
    while (AnimatorOverrideController* inner = dynamic_pptr_cast<AnimatorOverrideController>(next))
        next = inner->GetController();
    return next;
}
