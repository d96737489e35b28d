// VRDevice: the one loaded head-mounted display. It wraps a registered device definition and
// the runtime record the definition's Initialize fills, and turns the engine's frame, camera,
// pause and audio events into calls and event codes for the implementation. The device manager
// (VRDeviceManager.h) creates, initialises and destroys it and publishes it with SetVRDevice;
// the engine reaches it only through IVRDevice. Main thread, except HandleRenderThreadEvent.
#pragma once

#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/VR/VRDeviceContract.h"

#include <cstdint>
#include <memory>

class VREyeTextureManager;
class VRTrackingManager;
class VRSplashScreen;

class VRDevice : public IVRDevice
{
public:
    // The device keeps its own copy: the registry may replace its entry while the device exists.
    explicit VRDevice(const VRDeviceDefinition& definition);
    ~VRDevice() override;
    VRDevice(const VRDevice&) = delete;
    VRDevice& operator=(const VRDevice&) = delete;

    // ---- IVRDevice, in slot order
    void Shutdown() override;
    bool GetActive() const override { return m_Active; }
    int32_t CreateWindowContext(void* window) override;
    bool GetOptionC() const override { return m_Definition.optionC != 0; }
    bool GetOptionA() const override { return m_Definition.optionA != 0; }
    int32_t GetEyeTextureDepthFormat() const override;
    bool HasStereoBackBuffer() const override { return m_Definition.stereoBackBuffer != 0; }
    void Deactivate() override;
    bool CreateEyeTextureSurface(void* data, RenderSurfaceBase* surface, bool* usedDirectly, intptr_t* nativeTexture) override;
    bool ReleaseEyeTextureSurface(RenderSurfaceBase* surface) override;
    void RequestEyeTextureRecreate() override { m_RecreateEyeTextures = true; }
    void BeginFrame() override;
    void Update() override;
    void FixedUpdate() override;
    void DrawOcclusionMesh(const Rectf& viewport) override;
    void SetViewport(const Rectf& cameraViewport) override;
    void EndRendering() override;
    void EndFrame() override;
    void RecreateWindow(bool keepContext) override;
    void NotifyCameraStereoMode(Camera& camera, int32_t mode) override;
    void BeginEye(Camera* camera, int32_t eye, int32_t stereoMode) override;
    void EndEye(Camera* camera, int32_t eye, bool rendered) override;
    void AfterCameraRender(Camera* camera) override;
    bool GetRenderingEnabled() const override { return m_RenderingEnabled; }
    Matrix4x4f GetEyeViewMatrix(const Camera& camera, int32_t eye) const override;
    Matrix4x4f GetEyeProjectionMatrix(const Camera& camera, int32_t eye) const override;
    void GetCullingParameters(const Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation) const override;
    bool SkipsFrameThrottle() const override { return m_Active && m_Runtime.ownsFramePacing != 0; }
    bool PresentsFrames() const override { return m_Active && m_Runtime.presentsFrames != 0; }
    bool AdjustSinglePassViewport(int32_t eye, const Rectf& in, Rectf& out) const override;
    bool UsesDefaultSkybox() const override { return m_Active && m_Runtime.skyboxNoStereoCorrection == 0; }
    bool HasFieldOfView() const override { return m_Active && m_Runtime.providesFieldOfView != 0; }
    float GetFieldOfView() const override { return m_Runtime.fieldOfView; }
    float GetAspect(const Rectf& cameraRect, int32_t eye, int32_t stereoMode) const override;
    bool HasStereoSeparation() const override { return m_Active && m_Runtime.providesSeparation != 0; }
    float GetStereoSeparation() const override;
    float GetRenderViewportScale() const override { return m_RenderViewportScale; }
    int32_t GetEyeTextureWidth() const override;
    int32_t GetEyeTextureHeight() const override;
    bool IsSinglePassLayout() const override;
    void AddTrackedCamera(Camera& camera) override;
    void RemoveTrackedCamera(Camera& camera) override;
    void HandleRenderThreadEvent(int32_t code, intptr_t data) override;
    bool ShouldShowSplashScreen() const override;
    void CreateSplashScreen() override;
    bool CanRequestPause() const override { return m_Active && m_Runtime.pauseRequested != nullptr; }
    bool AllowPauseChange(int32_t newState) override;
    bool ShowSplashQuad(Texture* texture, const Vector3f& position, const Vector3f& scale) override;
    void HideSplashQuad() override;
    core::string GetDeviceName() const override { return VRNameText(m_Definition.deviceName); }
    core::string GetModelName() const override { return VRNameText(m_Runtime.modelName); }
    float GetRefreshRate() const override { return m_Active ? m_Runtime.refreshRate : 0.0f; }
    VREyeTextureDesc GetEyeTextureDesc() const override;
    Texture* GetEyeTexture(int32_t eye) override;
    void BlitEyeTexturesToScreen(RenderTexture* target) override;
    int32_t GetEyeTextureDimension() const override;
    bool IsRenderStateValid() const override { return m_Active && m_RenderingEnabled; }
    float GetEyeTextureResolutionScale() const override { return m_RenderScale; }

    // ---- What the device manager and the hooks call
    // The definition's Initialize; on success the render scale, tracking, hooks, audio and the
    // landscape orientation are set up. False leaves the device created but not initialised.
    bool Initialize(bool enable);
    // Activates stereo rendering when enabled and the headset is present.
    void Activate();
    void SetRenderScale(float scale);
    void SetRenderViewportScale(float scale);
    float GetRenderScale() const { return m_RenderScale; }
    void UpdateSplash();
    void ResetTracking();
    // Presence, pause and audio.
    void PollStatus();
    void UpdatePauseState();
    void ApplyAudioDevices();

    const VRDeviceDefinition& GetDefinition() const { return m_Definition; }
    VRDeviceRuntime& GetRuntime() { return m_Runtime; }
    const VRDeviceRuntime& GetRuntime() const { return m_Runtime; }
    // An eye's normalized viewport: the camera's (or the device's own) rectangle scaled by the
    // render viewport scale, split side by side when the eyes share one target.
    Rectf EyeViewport(const Rectf& rect, int32_t eye, int32_t stereoMode, int32_t layout) const;
    // Whether the viewport is the one an eye renders into: the occlusion mesh covers only that.
    bool OcclusionRectMatches(const Rectf& rect) const;
    // The eye's projection with the camera's clip planes moved out by the offsets.
    Matrix4x4f EyeProjection(const Camera& camera, int32_t eye, float nearOffset, float farOffset) const;
    int32_t GetCurrentEye() const { return m_CurrentEye; }
    // The stereo rendering path the player settings ask for, as far as the graphics device
    // supports it: 0 multi-pass, 1 single-pass double-wide, 2 instanced (array), 3 the array
    // layout where the device allows it.
    static int32_t GetEffectiveStereoPath();
    bool GetEnableRequested() const { return m_EnableRequested; }
    bool GetPresent() const { return m_Present; }
    bool GetPausedByDevice() const { return m_PausedByDevice; }
    bool GetRecreatePending() const { return m_RecreateEyeTextures; }
    VREyeTextureManager* GetEyeTextureManager() const { return m_EyeTextures.get(); }
    VRTrackingManager* GetTrackingManager() const { return m_Tracking.get(); }
    VRSplashScreen* GetSplashScreen() const { return m_Splash.get(); }
    // A device implementation's own splash screen, built in place of the default one.
    typedef VRSplashScreen* (*SplashFactory)();
    void SetSplashFactory(SplashFactory factory) { m_SplashFactory = factory; }

    // The event codes to the implementation: on the main thread, and queued for the thread that
    // executes graphics commands (through the graphics device).
    void SendEvent(int32_t code, uint32_t data) const;
    void IssueRenderEvent(int32_t code, intptr_t data) const;

private:
    void SyncWithRenderThread();
    bool CreateEyeTextures();
    void DestroyEyeTextures();
    void InstallHooks();
    void ClearHooks();

    const VRDeviceDefinition m_Definition;
    VRDeviceRuntime m_Runtime{};
    std::unique_ptr<VRTrackingManager> m_Tracking;
    std::unique_ptr<VRSplashScreen> m_Splash;
    std::unique_ptr<VREyeTextureManager> m_EyeTextures;
    int32_t m_SavedOrientation = 0;
    bool m_EnableRequested = false;
    bool m_Present = false;
    bool m_ReloadPending = false;
    bool m_Active = false;
    bool m_RenderingEnabled = true;
    bool m_RecreateEyeTextures = false;
    float m_RenderScale = 1.0f;
    float m_RenderViewportScale = 1.0f;
    int32_t m_CurrentEye = -1;
    uint32_t m_PendingFence = 0;
    bool m_PausedByDevice = false;
    bool m_WindowContextFromEngine = false;
    bool m_NotRenderingCameras = true;
    uint8_t m_AudioOutputId[16] = {};
    uint8_t m_AudioInputId[16] = {};
    bool m_HooksInstalled = false;
    SplashFactory m_SplashFactory = nullptr;
};

// The sample count eye textures are made with now: the current quality level's anti-aliasing
// (at least 1), or 1 on a device that cannot resolve multisampled textures itself.
int32_t EyeTextureSampleCount();
