// VRDevice: what the player and the graphics device ask of the VR device layer. The layer
// installs its device with SetVRDevice (Runtime/PlayerLoop/ModuleInterfaces.h); until it does,
// GetVRDevice answers null, which every caller reads as "no VR device". The defaults below are
// the answers of a device that does nothing special: no stereo, no eye textures, the camera's
// own field of view and matrices. Called on the thread of the caller's subsystem (the player and
// the cameras on the main thread, the device on the device's thread).
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

class Camera;
class Texture;
struct RenderSurfaceBase;
struct TextureRecordGLES;

// Eye indices of the stereo queries.
enum VREye : int32_t
{
    kVREyeLeft = 0,
    kVREyeRight = 1,
};

// The eye render textures as the passes that match them (the screen-space shadow mask) read them:
// the size and the texture dimension code (kTexDim2DArray: one slice per eye).
struct VREyeTextureDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t dimension = kTexDim2D;
};

class VRDevice
{
public:
    virtual ~VRDevice() = default;

    virtual bool IsPresent() const { return false; }
    // Whether the device refuses a change of the player state to state.
    virtual bool RefusesPauseChange(int /*state*/) { return false; }
    virtual void OnPauseChanged(bool /*paused*/) {}
    virtual bool TakesOverFirstSceneLoad() { return false; }
    virtual void LoadFirstScene() {}
    virtual bool PresentsFrame() { return false; }
    virtual bool IsInactive() const { return false; }
    virtual float GetRefreshRate() const { return 60.0f; }

    // A surface flagged as VR-owned (kSurfaceCreateVRTexture): the plug-in may make its native
    // texture, writing its GL name into the record; true when it did, and the device then makes
    // no storage of its own and leaves that texture to the plug-in.
    virtual bool CreateSurfaceTexture(RenderSurfaceBase* /*surface*/, TextureRecordGLES* /*record*/) { return false; }
    // True when the plug-in released the surface's texture itself.
    virtual bool ReleaseSurfaceTexture(RenderSurfaceBase* /*surface*/) { return false; }

    // ---- What cameras ask (main thread)
    // Whether the device renders now: only then do cameras with a target eye render stereo.
    virtual bool IsActiveForRendering() const { return false; }
    // Whether the device's state check passes and it is not suspended; while it does not, stereo
    // cameras draw their sky as a cube inside the far plane instead of at infinity.
    virtual bool IsRenderStateValid() const { return true; }
    // The share of the eye texture the cameras render into.
    virtual float GetRenderViewportScale() const { return 1.0f; }
    // The device's own state check and its suspended flag: it renders (the skybox asks) only
    // when the check passes and it is not suspended.
    virtual bool PassesStateCheck() const { return false; }
    virtual bool IsSuspended() const { return false; }
    bool IsReadyForRendering() const { return PassesStateCheck() && !IsSuspended(); }
    // The scale of the eye textures' resolution: the viewport share of render textures that are
    // not eye textures while a camera renders in stereo.
    virtual float GetEyeTextureResolutionScale() const { return 1.0f; }
    // 0 multi-pass, 2 single-pass (both eyes in one pass).
    virtual int32_t GetStereoRenderingMode() const { return 0; }
    // The texture of an eye (null: none); its size, kind (2 a 2D texture, 5 a 2D array) and
    // colour format (-1: none).
    virtual Texture* GetEyeTexture(int32_t /*eye*/) { return nullptr; }
    virtual void GetEyeTextureSize(int32_t& width, int32_t& height) const
    {
        width = 0;
        height = 0;
    }
    virtual int32_t GetEyeTextureKind() const { return 2; }
    virtual RenderTextureFormat GetEyeTextureFormat() const { return -1; }
    // True when the eye texture may be multisampled as it is.
    virtual bool EyeTextureSupportsMSAA() const { return true; }
    // True with the device's own eye separation.
    virtual bool GetStereoSeparation(float& /*separation*/) const { return false; }
    // The vertical field of view the device renders with, in degrees.
    virtual float GetFieldOfView() const { return 60.0f; }
    virtual Matrix4x4f GetStereoViewMatrix(const Camera& /*camera*/, int32_t /*eye*/) const { return Matrix4x4f::identity; }
    virtual Matrix4x4f GetStereoProjectionMatrix(const Camera& /*camera*/, int32_t /*eye*/) const { return Matrix4x4f::identity; }
    // The eye the next draws are for.
    virtual void SetCurrentEye(int32_t /*eye*/) {}
    // The stack's last camera is done: the device takes its eye textures.
    virtual void SubmitFrame(Camera& /*lastCamera*/) {}
    // A camera with a non-zero target eye (bit 0 left, bit 1 right) joins (again when it loads);
    // a camera whose target eye becomes 0 leaves.
    virtual void AddCamera(Camera& /*camera*/, int32_t /*targetEye*/) {}
    virtual void RemoveCamera(Camera& /*camera*/) {}
    // The camera's normalized viewport the next passes draw into.
    virtual void SetViewport(const Rectf& /*viewport*/) {}

    // ---- A camera's stereo render (Camera::RenderStereo, main thread)
    // The aspect an eye renders with for the camera's normalized viewport: that share of the eye
    // texture (1 without one).
    virtual float GetStereoAspect(const Rectf& viewport, int32_t /*eye*/) const
    {
        int32_t width = 0, height = 0;
        GetEyeTextureSize(width, height);
        const float w = static_cast<float>(width) * viewport.width, h = static_cast<float>(height) * viewport.height;
        return w > 0.0f && h > 0.0f ? w / h : 1.0f;
    }
    // The camera's stereo render begins; combined: one cull serves both eyes.
    virtual void BeginStereoRendering(Camera& /*camera*/, bool /*combined*/) {}
    // The view and projection of the one cull that serves both eyes (the left eye's by default).
    virtual Matrix4x4f GetCombinedCullingViewMatrix(const Camera& camera) const { return GetStereoViewMatrix(camera, kVREyeLeft); }
    virtual Matrix4x4f GetCombinedCullingProjectionMatrix(const Camera& camera) const { return GetStereoProjectionMatrix(camera, kVREyeLeft); }
    // Around one eye's render; rendered says whether the camera drew the eye.
    virtual void BeginEye(Camera& /*camera*/, int32_t eye) { SetCurrentEye(eye); }
    virtual void EndEye(Camera& /*camera*/, int32_t /*eye*/, bool /*rendered*/) {}

    // ---- What the device reports name (main thread)
    // Whether a headset is in use; the name and model of the device, empty without one.
    virtual bool IsActive() const { return false; }
    virtual const char* GetDeviceName() const { return ""; }
    virtual const char* GetDeviceModel() const { return ""; }
};

// The installed device's state query; false without a device.
inline bool IsVRDeviceReadyForRendering()
{
    const VRDevice* vr = GetVRDevice();
    return vr != nullptr && vr->IsReadyForRendering();
}

// The installed device's eye textures; a 0 by 0 2D texture without a device.
inline VREyeTextureDesc GetVREyeTextureDesc()
{
    VREyeTextureDesc desc;
    if (const VRDevice* vr = GetVRDevice())
    {
        vr->GetEyeTextureSize(desc.width, desc.height);
        desc.dimension = vr->GetEyeTextureKind();
    }
    return desc;
}

// The installed device's eye-texture scale; 1 without a device.
inline float GetVREyeTextureScale()
{
    const VRDevice* vr = GetVRDevice();
    return vr != nullptr ? vr->GetEyeTextureResolutionScale() : 1.0f;
}
