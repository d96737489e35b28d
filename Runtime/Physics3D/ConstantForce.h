// ConstantForce: pushes and turns the Rigidbody of its game object by the same force and torque
// (world and body-relative) at every fixed step while it is enabled. Main thread.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/Behaviour.h"

#include <cstdint>

class ConstantForce : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
public:
    static constexpr int32_t kClassID = 75;

    explicit ConstantForce(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void ResetToDefaults() override;
    // Logs "ConstantForce requires a Rigidbody component, but non is present." without a body.
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // "m_Force", "m_RelativeForce", "m_Torque", "m_RelativeTorque".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector3f m_Force = Vector3f(0, 0, 0);
    Vector3f m_RelativeForce = Vector3f(0, 0, 0);
    Vector3f m_Torque = Vector3f(0, 0, 0);
    Vector3f m_RelativeTorque = Vector3f(0, 0, 0);

private:
    BehaviourManagerNode m_FixedNode;
};
