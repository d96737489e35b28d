/*
 * Links motions and their users to each other, passes messages along those links and cuts them
 * before the motion goes.
 */
#include "Runtime/Animation/Motion.h"

#include "Runtime/Animation/AnimationTransferHelpers.h"

ORVEX_DEFINE_OBJECT_CLASS(Motion)

Motion::Motion(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this, label)
{
}

Motion::~Motion()
{
    // Covers a motion that is destructed without CleanupBeforeDestroy having run.
    m_Users.Clear();
}

void Motion::CleanupBeforeDestroy()
{
    m_Users.Clear();
    NamedObject::CleanupBeforeDestroy();
}

void Motion::AddUser(ObjectUserList& user)
{
    user.LinkMutual(m_Users);
}

template<class TransferFunction>
void Motion::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
}

void NotifyMotionUsers(Motion& motion, const MessageIdentifier& message)
{
    motion.GetUserList().SendMessageToUsers(message);
}
