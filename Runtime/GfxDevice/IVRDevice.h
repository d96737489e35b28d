// IVRDevice: what the engine asks of the VR device layer's one loaded device. The layer
// (Runtime/VR) publishes its device with SetVRDevice (Runtime/PlayerLoop/ModuleInterfaces.h);
// until it does, GetVRDevice answers null, which every caller reads as "no VR device" and takes
// its ordinary single-view path. The operations are listed in their slot order (1 and 2 are the
// destructors), then the few the engine's own passes ask beside them; each default is the
// neutral answer of a device that is not active. Main thread, except HandleRenderThreadEvent
// and the eye-texture surface calls, which run on the thread that executes graphics commands.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cstdint>

class Camera;
class RenderTexture;
class Texture;
struct RenderSurfaceBase;

// Eye indices of the stereo queries: 2 is the centre eye of culling and single-view passes.
enum VREye : int32_t
{
    kVREyeLeft = 0,
    kVREyeRight = 1,
    kVREyeCenter = 2,
};

// The eye render textures' description, the ten fields of a render-texture description
// (Runtime/Renderers/TempRenderTextureManager.h), which this library cannot see. A colour format
// of -1 means there are no eye textures.
struct VREyeTextureDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = -1;
    int32_t depthFormat = 0;
    int32_t dimension = kTexDim2D;
    int32_t depthSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = 0x82;
};

class IVRDevice
{
public:
    virtual ~IVRDevice() = default; // slots 1 and 2

    virtual void Shutdown() {}                                    // 3
    virtual bool GetActive() const { return false; }              // 4
    // The definition's own window context (0: the engine keeps its own).
    virtual int32_t CreateWindowContext(void* /*window*/) { return 0; } // 5
    virtual bool GetOptionC() const { return false; }             // 6
    virtual bool GetOptionA() const { return false; }             // 7
    // The engine depth format of the eye textures: 0 none, 1 16-bit, 2 24-bit.
    virtual int32_t GetEyeTextureDepthFormat() const { return 2; } // 8
    virtual bool HasStereoBackBuffer() const { return false; }    // 9
    virtual void Deactivate() {}                                  // 10
    // A colour surface flagged as VR-owned (kSurfaceCreateVRTexture), asked by the graphics back
    // end as it creates the surface: true when the device made the native texture (its GL name in
    // nativeTexture), and the back end then makes no storage of its own and leaves that texture
    // to the device; usedDirectly (may be null) says cameras render into it as it is.
    virtual bool CreateEyeTextureSurface(void* /*data*/, RenderSurfaceBase* /*surface*/, bool* /*usedDirectly*/, intptr_t* /*nativeTexture*/) // 11
    {
        return false;
    }
    // True when the device released the surface's texture itself.
    virtual bool ReleaseEyeTextureSurface(RenderSurfaceBase* /*surface*/) { return false; } // 12
    virtual void RequestEyeTextureRecreate() {}                   // 13
    virtual void BeginFrame() {}                                  // 14
    virtual void Update() {}                                      // 15
    virtual void FixedUpdate() {}                                 // 16
    virtual void DrawOcclusionMesh(const Rectf& /*viewport*/) {}  // 17
    virtual void EndRendering() {}                                // 18
    virtual void EndFrame() {}                                    // 19
    virtual void RecreateWindow(bool /*keepContext*/) {}          // 20
    // A camera's stereo render begins; combinedCulling 1 when one cull serves both its eyes.
    virtual void NotifyCameraStereoMode(Camera& /*camera*/, int32_t /*combinedCulling*/) {} // 21
    // Around one eye's render of a camera (null: no camera); stereoMode 1 renders both eyes in
    // one pass over the whole viewport.
    virtual void BeginEye(Camera* /*camera*/, int32_t /*eye*/, int32_t /*stereoMode*/) {} // 22
    // rendered: what the eye's render answered (false: the eye was not drawn).
    virtual void EndEye(Camera* /*camera*/, int32_t /*eye*/, bool /*rendered*/) {} // 23
    virtual void AfterCameraRender(Camera* /*camera*/) {}         // 24
    // Eye textures exist and frames go to the headset.
    virtual bool GetRenderingEnabled() const { return true; }     // 25
    virtual Matrix4x4f GetEyeViewMatrix(const Camera& /*camera*/, int32_t /*eye*/) const { return Matrix4x4f::identity; } // 26
    virtual Matrix4x4f GetEyeProjectionMatrix(const Camera& /*camera*/, int32_t /*eye*/) const { return Matrix4x4f::identity; } // 27
    // One view and projection whose frustum holds both eyes, and the eye separation.
    virtual void GetCullingParameters(const Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation) const // 28
    {
        view = GetEyeViewMatrix(camera, kVREyeCenter);
        projection = GetEyeProjectionMatrix(camera, kVREyeCenter);
        separation = 0.0f;
    }
    virtual bool SkipsFrameThrottle() const { return false; }     // 29
    virtual bool PresentsFrames() const { return false; }         // 30
    virtual bool AdjustSinglePassViewport(int32_t /*eye*/, const Rectf& /*in*/, Rectf& /*out*/) const { return false; } // 31
    virtual bool UsesDefaultSkybox() const { return false; }      // 32
    virtual bool HasFieldOfView() const { return false; }         // 33
    virtual float GetFieldOfView() const { return 0.0f; }         // 34
    // The aspect an eye renders with for a normalized camera rectangle.
    virtual float GetAspect(const Rectf& /*cameraRect*/, int32_t /*eye*/, int32_t /*stereoMode*/) const { return 1.0f; } // 35
    virtual bool HasStereoSeparation() const { return false; }    // 36
    virtual float GetStereoSeparation() const { return 0.064f; }  // 37
    // The share of the eye texture the cameras render into.
    virtual float GetRenderViewportScale() const { return 1.0f; } // 38
    virtual int32_t GetEyeTextureWidth() const { return 0; }      // 39
    virtual int32_t GetEyeTextureHeight() const { return 0; }     // 40
    // Both eyes share one texture (side by side, or the slices of an array).
    virtual bool IsSinglePassLayout() const { return false; }     // 41
    virtual void AddTrackedCamera(Camera& /*camera*/) {}          // 42
    virtual void RemoveTrackedCamera(Camera& /*camera*/) {}       // 43
    virtual void HandleRenderThreadEvent(int32_t /*code*/, intptr_t /*data*/) {} // 44
    virtual bool ShouldShowSplashScreen() const { return false; } // 45
    virtual void CreateSplashScreen() {}                          // 46
    virtual bool CanRequestPause() const { return false; }        // 47
    // Whether the player may change to the state (0 running); false keeps it where it is.
    virtual bool AllowPauseChange(int32_t /*newState*/) { return true; } // 48
    virtual bool ShowSplashQuad(Texture* /*texture*/, const Vector3f& /*position*/, const Vector3f& /*scale*/) { return false; } // 49
    virtual void HideSplashQuad() {}                              // 50
    virtual core::string GetDeviceName() const { return core::string(); } // 51
    virtual core::string GetModelName() const { return core::string(); }  // 52
    virtual float GetRefreshRate() const { return 0.0f; }         // 53
    virtual VREyeTextureDesc GetEyeTextureDesc() const { return VREyeTextureDesc(); } // 54
    // The texture an eye renders into this frame (null: none).
    virtual Texture* GetEyeTexture(int32_t /*eye*/) { return nullptr; } // 55
    // The mirror: the eyes onto the target (null: the back buffer) after the cameras rendered.
    virtual void BlitEyeTexturesToScreen(RenderTexture* /*target*/) {} // 56
    // 2 (a 2D texture per eye or side by side) or 5 (a two-slice 2D array).
    virtual int32_t GetEyeTextureDimension() const { return kTexDim2D; } // 57

    // ---- What the engine's passes ask beside the slots
    // The skybox's state query: false while the device does not render (a stereo camera then
    // keeps its sky cube inside the far plane).
    virtual bool IsRenderStateValid() const { return true; }
    // The eye textures' resolution scale: the viewport share of render textures that are not eye
    // textures while a camera renders in stereo.
    virtual float GetEyeTextureResolutionScale() const { return 1.0f; }
    // A pass about to draw into the current eye hands over the camera's normalized viewport
    // again, so that the eye's viewport values are the ones this camera draws with.
    virtual void SetViewport(const Rectf& /*cameraViewport*/) {}
};

// The installed device renders stereo now: it is active and renders to the headset.
inline bool VRDeviceRendersStereo()
{
    const IVRDevice* vr = GetVRDevice();
    return vr != nullptr && vr->GetActive() && vr->GetRenderingEnabled();
}

// The installed device's eye textures; a 0 by 0 2D texture without a device.
inline VREyeTextureDesc GetVREyeTextureDesc()
{
    const IVRDevice* vr = GetVRDevice();
    return vr != nullptr ? vr->GetEyeTextureDesc() : VREyeTextureDesc();
}

// The installed device's eye-texture scale; 1 without a device.
inline float GetVREyeTextureScale()
{
    const IVRDevice* vr = GetVRDevice();
    return vr != nullptr ? vr->GetEyeTextureResolutionScale() : 1.0f;
}
