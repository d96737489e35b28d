// A VR device for tests of the stereo branches: every answer is a member the test sets, and the
// calls the cameras make are recorded. Installed with SetVRDevice for the life of a scope.
#pragma once

#include "Runtime/GfxDevice/VRDevice.h"

#include <utility>
#include <vector>

namespace gfxtest
{
class TestVRDevice : public VRDevice
{
public:
    bool active = true;
    float renderViewportScale = 1.0f;
    int32_t stereoRenderingMode = 0;
    int32_t eyeWidth = 0, eyeHeight = 0;
    int32_t eyeTextureKind = 2;
    RenderTextureFormat eyeTextureFormat = -1;
    bool eyeTextureSupportsMSAA = true;
    bool hasSeparation = false;
    float separation = 0.0f;
    float fieldOfView = 90.0f;
    Matrix4x4f viewMatrices[2] = { Matrix4x4f::identity, Matrix4x4f::identity };
    Matrix4x4f projectionMatrices[2] = { Matrix4x4f::identity, Matrix4x4f::identity };

    std::vector<const Camera*> added, removed, submitted;
    std::vector<int32_t> eyes;
    // The stereo renders begun (their combined flags) and the eyes ended (whether drawn).
    std::vector<bool> stereoRenders;
    std::vector<std::pair<int32_t, bool>> endedEyes;

    bool IsPresent() const override { return true; }
    bool IsActiveForRendering() const override { return active; }
    float GetRenderViewportScale() const override { return renderViewportScale; }
    int32_t GetStereoRenderingMode() const override { return stereoRenderingMode; }
    void GetEyeTextureSize(int32_t& width, int32_t& height) const override
    {
        width = eyeWidth;
        height = eyeHeight;
    }
    int32_t GetEyeTextureKind() const override { return eyeTextureKind; }
    RenderTextureFormat GetEyeTextureFormat() const override { return eyeTextureFormat; }
    bool EyeTextureSupportsMSAA() const override { return eyeTextureSupportsMSAA; }
    bool GetStereoSeparation(float& out) const override
    {
        if (hasSeparation)
            out = separation;
        return hasSeparation;
    }
    float GetFieldOfView() const override { return fieldOfView; }
    Matrix4x4f GetStereoViewMatrix(const Camera&, int32_t eye) const override { return viewMatrices[eye & 1]; }
    Matrix4x4f GetStereoProjectionMatrix(const Camera&, int32_t eye) const override { return projectionMatrices[eye & 1]; }
    void SetCurrentEye(int32_t eye) override { eyes.push_back(eye); }
    void SubmitFrame(Camera& camera) override { submitted.push_back(&camera); }
    void AddCamera(Camera& camera, int32_t) override { added.push_back(&camera); }
    void RemoveCamera(Camera& camera) override { removed.push_back(&camera); }
    void BeginStereoRendering(Camera&, bool combined) override { stereoRenders.push_back(combined); }
    void EndEye(Camera&, int32_t eye, bool rendered) override { endedEyes.emplace_back(eye, rendered); }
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
