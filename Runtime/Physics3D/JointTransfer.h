// The joints' shared serialized head and tail; included by the joint .cpp files only.
#pragma once

#include "Runtime/Physics3D/Joint.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace Orvex
{
// Without anchors the head ends after the connected body, and the axis argument has no effect.
template<class TransferFunction>
void Joint::TransferHead(TransferFunction& transfer, bool anchors, bool axis)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    // The member holds a plain instance id. It is wrapped in a PPtr for the transfer and copied
    // back afterwards, because a reading transfer changes only the wrapper.
    PPtr<Rigidbody> connected(m_ConnectedBody);
    transfer.Transfer(connected, "m_ConnectedBody");
    m_ConnectedBody = connected.GetInstanceID();
    if (!anchors)
        return;
    transfer.Transfer(m_Anchor, "m_Anchor");
    if (axis)
        transfer.Transfer(m_Axis, "m_Axis");
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    // Pads after the flag so that the vector behind it starts aligned; reading and writing share
    // this order.
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
}

template<class TransferFunction>
void Joint::TransferTail(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
    transfer.Align();
}
} // namespace Orvex
