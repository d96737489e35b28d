/*
 * Keeps a loaded controller constant together with data derived from it: a hash-sorted name table
 * and the binding set built from the clip list. Reading drops the binding set, and waking or the
 * first request for it builds it again, provided a constant is present. Clip messages reach each
 * controller through one static callback, which drops the set and then notifies the users. The
 * constant lives in the blob allocator and the binding set in its own, so the set can be rebuilt
 * while the constant stays in place.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimationTransferHelpers.h"
#include "Runtime/AnimationEvaluation/ControllerConstant.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/MessageHandler.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(AnimatorController)

using namespace animation_transfer;

namespace animatorcontroller_detail
{
// Compares hashes only, so a lookup key can carry an empty string. Sorting and both binary
// searches must share this order.
bool HashLess(const NameHashEntry& a, const NameHashEntry& b)
{
    return a.first < b.first;
}

// The unchecked cast relies on InitializeClass registering this callback for this class's type.
void ForwardClipChange(void* receiver, int32_t, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->OnClipChanged();
}
} // namespace animatorcontroller_detail

using namespace animatorcontroller_detail;

AnimatorController::AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_AnimationClips(kMemAnimation), m_Allocator(4096, label), m_BindingsAllocator(kMemAnimation),
      m_TOS(kMemAnimation), m_StateMachineBehaviours(kMemAnimation)
{
}

AnimatorController::~AnimatorController()
{
    DestroyBindings();
}

void AnimatorController::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMotion, &ForwardClipChange, nullptr);
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kDidDeleteMotion, &ForwardClipChange, nullptr);
}

void AnimatorController::DestroyBindings()
{
    // Clearing the pointer afterwards keeps a later call, such as the destructor's after
    // CleanupBeforeDestroy, from passing a freed set, and marks the set as due for rebuilding.
    DestroyAnimationSetBindings(m_AnimationSet, m_BindingsAllocator);
    m_AnimationSet = nullptr;
}

void AnimatorController::CleanupBeforeDestroy()
{
    DestroyBindings();
    // The constant lies in m_Allocator's memory, so the pointer is cleared before the Reset below.
    // With it null, GetControllerCurveBindings cannot build a new set during the base cleanup.
    m_Controller = nullptr;
    m_TOS.clear_dealloc();
    m_Allocator.Reset();
    m_AnimationClips.clear_dealloc();
    m_StateMachineBehaviours.clear_dealloc();
    m_StateMachineBehaviourVectorDescription.Clear();
    m_MultiThreadedStateMachine = true;
    RuntimeAnimatorController::CleanupBeforeDestroy();
}

void AnimatorController::AwakeAfterLoad(int32_t awakeMode)
{
    RuntimeAnimatorController::AwakeAfterLoad(awakeMode);
    if (m_AnimationSet == nullptr && m_Controller != nullptr)
    {
        RelinkClipDependencies();
        m_AnimationSet = CreateAnimationSetBindingsFromReferences(GetClipList(), m_BindingsAllocator);
    }
}

const vudarav::ControllerConstant* AnimatorController::GetControllerConstant(bool)
{
    return m_Controller;
}

AnimationSetBindings* AnimatorController::GetControllerCurveBindings()
{
    // Without a constant this returns null. A returned set lasts only until the next
    // DestroyBindings, so callers must not hold it across a clip change or a reload.
    if (m_AnimationSet == nullptr && m_Controller != nullptr)
        m_AnimationSet = CreateAnimationSetBindingsFromReferences(GetClipList(), m_BindingsAllocator);
    return m_AnimationSet;
}

void AnimatorController::OnClipChanged()
{
    // The bindings point into the clips: a changed or dying clip must not stay in them.
    DestroyBindings();
    // Sent after the set is dropped: a user that asks for bindings while handling the message gets
    // a new set, not one about to be freed.
    NotifyControllerUsers(*this, Messages::kDidModifyAnimatorController);
}

core::string AnimatorController::StringFromHash(uint32_t hash) const
{
    const NameHashEntry key{ hash, core::string() };
    // With hashes 10, 20 and 30, asking for 25 lands on 30, which fails the equality test and
    // gives an empty string; asking for 40 lands on end, which is tested before it is read.
    const NameHashEntry* at = std::lower_bound(m_TOS.begin(), m_TOS.end(), key, &HashLess);
    return at != m_TOS.end() && at->first == hash ? at->second : core::string();
}

void AnimatorController::SetNameOfHash(uint32_t hash, const char* name)
{
    const NameHashEntry key{ hash, core::string() };
    NameHashEntry* at = std::lower_bound(m_TOS.begin(), m_TOS.end(), key, &HashLess);
    if (at != m_TOS.end() && at->first == hash)
        return;
    // Inserting at the lower bound keeps the table sorted: adding 20 to 10 and 30 gives position
    // 1.
    const size_t position = static_cast<size_t>(at - m_TOS.begin());
    m_TOS.insert(m_TOS.begin() + position, NameHashEntry{ hash, core::string(name) });
}

vudarav::ControllerConstant& AnimatorController::GetOrCreateControllerConstant()
{
    // The allocator owns the constant, so it is never deleted singly; the reference dies when
    // CleanupBeforeDestroy resets the allocator.
    if (m_Controller == nullptr)
        m_Controller = m_Allocator.Construct<vudarav::ControllerConstant>();
    return *m_Controller;
}

template<class TransferFunction>
void AnimatorController::TransferNameTable(TransferFunction& transfer)
{
    if constexpr (kIsReading<TransferFunction>)
    {
        // Read into a temporary first, so a name-checked read that lacks the property returns with
        // the current table untouched.
        dynamic_array<NameHashEntry> stored(kMemTempAlloc);
        transfer.TransferSTLStyleArray(stored, "m_TOS", "map");
        if constexpr (kIsSafeRead<TransferFunction>)
            if (!transfer.DidReadLastProperty())
                return;
        // Ascending keys; of entries with one key the first stored wins.
        std::stable_sort(stored.begin(), stored.end(), &HashLess);
        // Stored hashes 7 "a", 3 "b", 7 "c" sort to 3 "b", 7 "a", 7 "c"; the last is skipped
        // because its hash equals the one just kept. The stable sort is what keeps "a" ahead of
        // "c".
        m_TOS.clear();
        m_TOS.reserve(stored.size());
        for (NameHashEntry& entry : stored)
            if (m_TOS.empty() || m_TOS.back().first != entry.first)
                m_TOS.push_back(std::move(entry));
    }
    else
        transfer.TransferSTLStyleArray(m_TOS, "m_TOS", "map");
}

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    TransferNamedObjectName(transfer, *this);
    // Remapping visits only the object references, so the constant, the names and the binding set
    // stay as they are.
    if constexpr (kIsRemap<TransferFunction>)
    {
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    }
    else
    {
        if constexpr (kIsReading<TransferFunction>)
            DestroyBindings(); // built again from what is read
        transfer.Align();
        // The order of these calls is the stored layout for streamed data; moving one makes
        // existing data unreadable.
        TransferSizedBlob(transfer, m_ControllerSize, m_Controller, "m_ControllerSize", "m_Controller", m_Allocator, GetName());
        TransferNameTable(transfer);
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
        transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kHideInEditorMask);
        transfer.Align();
    }
}

// The Transfer template is defined in this source file, so these overrides instantiate it for each
// backend and give other code a way to reach it.
void AnimatorController::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
}
void AnimatorController::TransferRemapPPtr(transfer::RemapPPtr& t)
{
    Transfer(t);
}
void AnimatorController::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Transfer(t);
}
void AnimatorController::TransferStreamedRead(transfer::StreamedRead& t)
{
    Transfer(t);
}
void AnimatorController::TransferTypeTree(transfer::TypeTree& t)
{
    Transfer(t);
}
void AnimatorController::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Transfer(t);
}
