/*
 * Stores a friction and a bounciness, with defaults of 0.4 and 0, and brings them into range in
 * CheckConsistency.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include "Runtime/Physics2D/Physics2DTransfer.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(PhysicsMaterial2D)

PhysicsMaterial2D::PhysicsMaterial2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Friction(0.4f), m_Bounciness(0.0f), m_RuntimeWord(0)
{
}

void PhysicsMaterial2D::ResetToDefaults()
{
    m_Friction = 0.4f;
    m_Bounciness = 0.0f;
}

void PhysicsMaterial2D::CheckConsistency()
{
    // The setters store what they are given; the range is enforced only here, so a friction of -1
    // becomes 0.
    m_Friction = std::clamp(m_Friction, 0.0f, 100000.0f);
    m_Bounciness = std::clamp(m_Bounciness, 0.0f, 100000.0f);
}

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_Friction, "friction", 4);
    transfer.Transfer(m_Bounciness, "bounciness", 4);
}

ORVEX_DEFINE_BINARY_TRANSFERS(PhysicsMaterial2D)
