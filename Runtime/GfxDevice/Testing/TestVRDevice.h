// A VR device for tests of the stereo branches: every answer is a member the test sets, and the
// calls the cameras make are recorded. Installed with SetVRDevice for the life of a scope.
#pragma once

#include "Runtime/GfxDevice/IVRDevice.h"

#include <functional>
#include <vector>

namespace gfxtest
{
class TestVRDevice : public IVRDevice
{
public:
    bool active = true;
    float renderViewportScale = 1.0f;
    bool singlePassLayout = false;
    int32_t eyeWidth = 0, eyeHeight = 0;
    int32_t eyeTextureKind = kTexDim2D;
    RenderTextureFormat eyeTextureFormat = -1;
    uint32_t eyeTextureFlags = VREyeTextureDesc().flags;
    Texture* eyeTextures[2] = { nullptr, nullptr };
    int32_t eyeTextureDepthFormat = kDepthFormat24;
    bool hasSeparation = false;
    float separation = 0.0f;
    bool hasFieldOfView = true;
    float fieldOfView = 90.0f;
    Matrix4x4f viewMatrices[2] = { Matrix4x4f::identity, Matrix4x4f::identity };
    Matrix4x4f projectionMatrices[2] = { Matrix4x4f::identity, Matrix4x4f::identity };

    std::vector<const Camera*> added, removed, rendered;
    // The eyes begun and ended, and the stereo modes the cameras announced.
    std::vector<int32_t> eyes, endedEyes, stereoModes;
    // What each ended eye's render answered.
    std::vector<bool> endedRendered;
    // The camera viewports the passes handed over.
    std::vector<Rectf> viewports;

    bool GetActive() const override { return active; }
    float GetRenderViewportScale() const override { return renderViewportScale; }
    bool IsSinglePassLayout() const override { return singlePassLayout; }
    VREyeTextureDesc GetEyeTextureDesc() const override
    {
        VREyeTextureDesc desc;
        desc.width = eyeWidth;
        desc.height = eyeHeight;
        desc.dimension = eyeTextureKind;
        desc.colorFormat = eyeTextureFormat;
        desc.flags = eyeTextureFlags;
        return desc;
    }
    Texture* GetEyeTexture(int32_t eye) override { return eyeTextures[eye & 1]; }
    int32_t GetEyeTextureDimension() const override { return eyeTextureKind; }
    int32_t GetEyeTextureDepthFormat() const override { return eyeTextureDepthFormat; }
    bool HasStereoSeparation() const override { return hasSeparation; }
    float GetStereoSeparation() const override { return separation; }
    bool HasFieldOfView() const override { return hasFieldOfView; }
    float GetFieldOfView() const override { return fieldOfView; }
    // The aspect of the camera's share of the eye texture (1 without one).
    float GetAspect(const Rectf& viewport, int32_t, int32_t) const override
    {
        const float w = static_cast<float>(eyeWidth) * viewport.width, h = static_cast<float>(eyeHeight) * viewport.height;
        return w > 0.0f && h > 0.0f ? w / h : 1.0f;
    }
    // The one cull that serves both eyes uses the left eye's matrices.
    void GetCullingParameters(const Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& outSeparation) const override
    {
        view = GetEyeViewMatrix(camera, kVREyeLeft);
        projection = GetEyeProjectionMatrix(camera, kVREyeLeft);
        outSeparation = separation;
    }
    Matrix4x4f GetEyeViewMatrix(const Camera&, int32_t eye) const override { return viewMatrices[eye & 1]; }
    Matrix4x4f GetEyeProjectionMatrix(const Camera&, int32_t eye) const override { return projectionMatrices[eye & 1]; }
    void BeginEye(Camera*, int32_t eye, int32_t) override { eyes.push_back(eye); }
    void EndEye(Camera*, int32_t eye, bool rendered) override
    {
        endedEyes.push_back(eye);
        endedRendered.push_back(rendered);
    }
    void AfterCameraRender(Camera* camera) override { rendered.push_back(camera); }
    void AddTrackedCamera(Camera& camera) override { added.push_back(&camera); }
    void RemoveTrackedCamera(Camera& camera) override { removed.push_back(&camera); }
    void NotifyCameraStereoMode(Camera&, int32_t mode) override { stereoModes.push_back(mode); }
    void SetViewport(const Rectf& cameraViewport) override { viewports.push_back(cameraViewport); }
    // Run where the device would draw an eye's occlusion mesh, so that a test can look at the
    // graphics device's state at that moment.
    std::function<void(const Rectf&)> occlusionMesh;
    void DrawOcclusionMesh(const Rectf& viewport) override
    {
        if (occlusionMesh)
            occlusionMesh(viewport);
    }
};

// Installs the device as the process's VR device until the scope ends.
class ScopedTestVRDevice
{
public:
    ScopedTestVRDevice() { SetVRDevice(&device); }
    ~ScopedTestVRDevice() { SetVRDevice(nullptr); }
    ScopedTestVRDevice(const ScopedTestVRDevice&) = delete;
    ScopedTestVRDevice& operator=(const ScopedTestVRDevice&) = delete;
    TestVRDevice device;
};
} // namespace gfxtest
