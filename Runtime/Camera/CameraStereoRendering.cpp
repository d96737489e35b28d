// A camera's stereo render through the VR device (Camera.h declares it): the camera's own matrices
// are put aside, each cull and each eye's render use the device's view and projection, and
// everything the render changed on the camera comes back at the end. Main thread.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Shadows/CameraShadowMapCache.h"
#include "Runtime/Shading/GlobalShaderContext.h"

namespace camerastereo_detail
{
class DefaultPerformEye : public Camera::PerformEyeRenderFunction
{
public:
    bool Perform(Camera& camera, CullResults& results, uint32_t renderFlags) override
    {
        // The eye's view and projection are on the camera now.
        const CameraRenderMatrices matrices = camera.GetRenderMatrices();
        camera.Render(results, GetGlobalShaderContext(), &matrices, renderFlags, &Camera::DefaultPerformRenderFunction());
        return true;
    }
};
} // namespace camerastereo_detail

Camera::PerformEyeRenderFunction& Camera::DefaultPerformEyeRenderFunction()
{
    static camerastereo_detail::DefaultPerformEye s_Default;
    return s_Default;
}

void Camera::RenderStereo(uint32_t renderFlags, uint32_t extraCullingFlags, PerformEyeRenderFunction* perform)
{
    IVRDevice* vr = GetVRDevice();
    if (perform == nullptr || vr == nullptr)
        return;
    m_IsRenderingStereo = true;
    // The camera's own matrices and their implicit flags: the eyes overwrite them.
    const uint8_t kSavedImplicit = kImplicitWorldToCamera | kImplicitProjection | kImplicitNonJittered;
    const Matrix4x4f savedWorldToCamera = m_WorldToCameraMatrix;
    const Matrix4x4f savedProjection = m_ProjectionMatrix;
    const Matrix4x4f savedNonJittered = m_NonJitteredProjectionMatrix;
    const uint8_t savedImplicit = m_ImplicitFlags & kSavedImplicit;
    const Rectf savedViewport = m_NormalizedViewPortRect;
    m_StereoBaseView = GetWorldToCameraMatrix();
    m_HasStereoBaseView = true;

    // Eye 0 is the left eye; bit 0 of the target eye asks for it, bit 1 for the right one.
    const int32_t firstEye = m_StereoMirrorMode || (m_TargetEye & 1) != 0 ? kVREyeLeft : kVREyeRight;
    const int32_t lastEye = !m_StereoMirrorMode && (m_TargetEye & 2) != 0 ? kVREyeRight : kVREyeLeft;

    // Single-pass stereo renders both eyes over the whole viewport (stereo mode 1).
    const int32_t stereoMode = GetStereoSinglePass() ? 1 : 0;
    m_Aspect = vr->GetAspect(m_NormalizedViewPortRect, firstEye, stereoMode);
    m_ImplicitFlags &= ~kImplicitAspect;
    m_DirtyFlags |= kDirtyProjection | kDirtyWorldToClip | kDirtyNonJittered;

    const bool combined = GetStereoCombinedCulling();
    // The device hears whether one cull serves both eyes.
    vr->NotifyCameraStereoMode(*this, combined ? 1 : 0);
    CullResults results[2];
    auto useEyeMatrices = [this](int32_t eye) {
        SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
        SetProjectionMatrix(GetStereoProjectionMatrix(eye));
    };
    if (combined)
    {
        Matrix4x4f view, projection;
        float separation = 0.0f;
        vr->GetCullingParameters(*this, view, projection, separation);
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
        Cull(results[0], extraCullingFlags | kCullStereo);
    }
    else
    {
        m_IsRenderingStereo = false;
        for (int32_t eye = firstEye; eye <= lastEye; ++eye)
        {
            useEyeMatrices(eye);
            Cull(results[eye], extraCullingFlags);
        }
    }
    UpdateVelocity();

    CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
    for (int32_t eye = firstEye; eye <= lastEye; ++eye)
    {
        vr->BeginEye(this, eye, stereoMode);
        if (stack != nullptr)
            stack->currentEye = eye; // the stack's eye textures are the eye's
        useEyeMatrices(eye);
        UpdateStereoWorldToClip(eye);
        const bool rendered = perform->Perform(*this, results[combined ? 0 : eye], renderFlags);
        vr->EndEye(this, eye, rendered);
        SetNormalizedViewportRect(savedViewport); // with the implicit aspect reset
    }

    m_IsRenderingStereo = false;
    m_HasStereoBaseView = false;
    CleanupCameraIntermediateRenderers(*this);
    // A stereo camera renders to the screen afterwards, whatever target its eyes were given:
    // a target texture or bare buffers alike.
    SetTargetTexture(nullptr);
    SetCurrentTargetTexture(GetTargetTexture());
    if (IsGfxDeviceCreated())
        ActivateCameraTarget(*this);
    // The eyes' renders kept the shadow maps for one another; they go now.
    m_ShadowMapCache->Clear();
    SetNormalizedViewportRect(savedViewport);
    m_WorldToCameraMatrix = savedWorldToCamera;
    m_ProjectionMatrix = savedProjection;
    m_NonJitteredProjectionMatrix = savedNonJittered;
    m_ImplicitFlags = static_cast<uint8_t>((m_ImplicitFlags & ~kSavedImplicit) | savedImplicit);
    m_DirtyFlags |= kDirtyAll;
    ResetAspect();
}
