/*
 * Pushes and turns the Rigidbody on the same game object by four stored vectors on each fixed
 * update. AddToManager and RemoveFromManager put its node into the fixed behaviour manager and
 * take it out, which starts and stops the updates.
 */
#include "Runtime/Physics3D/ConstantForce.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/Rigidbody.h"

ORVEX_DEFINE_OBJECT_CLASS(ConstantForce)

ConstantForce::ConstantForce(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_FixedNode(this) {}

void ConstantForce::ResetToDefaults()
{
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0, 0, 0);
}

void ConstantForce::FixedUpdate()
{
    // The body is looked up on every step and not cached, so one added or removed later is
    // noticed. Without one, the error is logged on each step.
    Rigidbody* body = GetGameObject().QueryComponent<Rigidbody>();
    if (body == nullptr)
    {
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    body->AddForce(m_Force);
    body->AddRelativeForce(m_RelativeForce);
    body->AddTorque(m_Torque);
    body->AddRelativeTorque(m_RelativeTorque);
}

void ConstantForce::AddToManager()
{
    // Without a manager, adding and removing do nothing.
    if (BaseBehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddBehaviour(m_FixedNode, -1);
}

void ConstantForce::RemoveFromManager()
{
    if (BaseBehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(m_FixedNode);
}

template<class TransferFunction>
void ConstantForce::Transfer(TransferFunction& transfer)
{
    // The component fields come before the Behaviour's own, and the alignment must precede the
    // vectors; this order is the stored layout.
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Force, "m_Force");
    transfer.Transfer(m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
    transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
}
ORVEX_DEFINE_BINARY_TRANSFERS(ConstantForce)
