/*
 * Ties a controller to its users on one side and to its clips on the other, passes messages to the
 * users, and takes both sets of links down when the controller goes.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationTransferHelpers.h"

ORVEX_DEFINE_OBJECT_CLASS(RuntimeAnimatorController)

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(this, label), m_Clips(this, label)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    m_Clips.Clear();
    m_Users.Clear();
}

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    // The users drop what they built on this controller while it is still whole.
    NotifyControllerUsers(*this, Messages::kDidModifyAnimatorController);
    m_Clips.Clear();
    m_Users.Clear();
    NamedObject::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::RelinkClipDependencies()
{
    // Taken by value, so clearing and relinking below cannot disturb the list being walked.
    const AnimationClipList clips = GetUsedClips();
    m_Clips.Clear();
    // An upper bound: entries A, A and one missing clip reserve three places but make two links.
    m_Clips.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
        if (AnimationClip* clip = reference)
            m_Clips.LinkMutual(clip->GetUserList());
}

template<class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
}

void NotifyControllerUsers(RuntimeAnimatorController& controller, const MessageIdentifier& message)
{
    controller.GetUserList().SendMessageToUsers(message);
}
