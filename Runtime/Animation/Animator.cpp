#include "Runtime/Animation/Animator.h"

#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/JobSystem.h"

ORVEX_DEFINE_OBJECT_CLASS(Animator)

Animator::Animator(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Animator::~Animator()
{
    // Nothing may still write into or read from the animator's data once it is freed.
    CompleteJobFence(m_JobFence);
}

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(Animator)

void Animator::Deactivate(int32_t operation)
{
    Behaviour::Deactivate(operation);
    ClearBindings();
}

void Animator::CleanupBeforeDestroy()
{
    ClearBindings();
    Behaviour::CleanupBeforeDestroy();
}

void Animator::ClearBindings()
{
    InvokeEvent(this, kAnimatorNotificationClearBindings);
    CompleteJobFence(m_JobFence);
}

void Animator::Bind() { ClearBindings(); }
