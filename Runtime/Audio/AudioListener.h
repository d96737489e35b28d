// The audio listener: the ears of the scene. Every frame (or fixed step, when its object or an
// ancestor carries a rigid body) it gives the kit its position, velocity and orientation, and it
// puts the filter units of its game object into the global "FX_IgnoreVol" group, so that they
// process every sound that takes listener effects. Of several enabled listeners the last enabled
// is the one sources hear with. Main thread.
#pragma once

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioCommon.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Serialize/TransferUtility.h"

class AudioListener : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
public:
    static constexpr int32_t kClassID = 81;
    static constexpr const char* kSourcePath = "Runtime/Audio/AudioListener";

    enum VelocityUpdateMode : int32_t
    {
        kVelocityUpdateUndecided = 0,
        kVelocityUpdateFixed = 1,
        kVelocityUpdateDynamic = 2,
    };

    explicit AudioListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
        Behaviour::Transfer(transfer);
        transfer.Align();
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    void ApplyFilters();
    void ReleaseFilters();
    void UpdateAttributes();

    const Vector3f& GetPosition() const { return m_LastPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    // Registers the "OnDidAddComponent" handler (the class's set-up).
    static void InitializeClass();

private:
    void DecideVelocityUpdateMode();

    Vector3f m_LastPosition;
    Vector3f m_Velocity;
    int32_t m_VelocityUpdateMode = kVelocityUpdateUndecided;
    Matrix4x4f m_WorldMatrix;
    AudioListNode<AudioListener> m_Node;
};

// Whether the object or any ancestor carries a rigid body (there is none without a physics module).
bool HasRigidbodyInHierarchy(const GameObject& gameObject);
