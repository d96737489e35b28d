// Cameras, as far as the player needs them before the render loops exist: a camera component
// with its clear flags, background colour and depth, the list of enabled cameras ordered by
// depth, and the render step that clears the current target of the graphics device for each
// camera in that order. Also the project's graphics and quality settings managers (least
// fields). Stands on the graphics device, the player loop's behaviours and serialization.
// Main thread only.
//
// Done here: clear flags (skybox clears like a solid colour: there is no skybox yet), depth
// order, the stored form of the fields below. Not done here: culling, render loops, viewport
// rectangles, target textures, projection.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/SerializedValueTypes.h"

#include <vector>

class GfxDevice;

enum CameraClearFlags : uint32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

class Camera : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Camera, Behaviour)
public:
    static constexpr int32_t kClassID = 20;

    explicit Camera(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Camera() override;

    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The stored fields after Behaviour's: "m_ClearFlags", "m_BackGroundColor", "m_Depth".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);

    // The device clear flags (1 colour, 2 depth, 4 stencil) this camera's clear flags ask for.
    uint32_t GetDeviceClearFlags() const;
    // Clears the device's current target as the clear flags say.
    void Render(GfxDevice& device) const;

private:
    uint32_t m_ClearFlags;
    ColorRGBA m_BackGroundColor;
    float m_Depth;
};

// The enabled cameras on active game objects, by ascending depth (equal depths keep the order
// in which they were enabled).
const std::vector<Camera*>& GetEnabledCameras();
// Renders every enabled camera into the device's current target, in depth order.
void RenderCameras(GfxDevice& device);

// Registers Camera, GraphicsSettings and QualitySettings; hand it to
// AddClassRegistrationFunction at start-up.
void RegisterCameraClasses();

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_Depth, "m_Depth");
}
