// The VR device's stereo camera parameters: per-eye viewports, view and projection matrices,
// the combined culling frustum, the aspect, and the brackets around each eye's rendering.
#include "Runtime/VR/VRDevice.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Runtime/VR/VRMirror.h"
#include "Runtime/VR/VRTrackingManager.h"

#include <algorithm>
#include <cmath>

namespace vrstereo_detail
{
// Eye 0 sits half the separation to the left, eye 1 to the right; the centre eye (2) never moves.
float EyeSide(int32_t eye, bool swapped)
{
    const float side = eye == 0 ? -0.5f : 0.5f;
    return swapped ? -side : side;
}

GfxDevice* EyeDevice() { return IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr; }

// The eye's viewport as the graphics device keeps it for the shaders: scale, then offset.
void HandStereoViewport(GfxDevice& device, const Rectf& rect)
{
    const float scale[2] = { rect.width, rect.height }, offset[2] = { rect.x, rect.y };
    device.SetStereoScaleOffset(scale, offset);
}

constexpr double kPi = 3.14159265358979323846;
} // namespace vrstereo_detail

using namespace vrstereo_detail;

Rectf VRDevice::EyeViewport(const Rectf& rect, int32_t eye, int32_t stereoMode, int32_t layout) const
{
    Rectf r;
    if (m_Runtime.providesEyeViewport != 0)
    {
        r.x = m_Runtime.eyeViewport[0];
        r.y = m_Runtime.eyeViewport[1];
        r.width = m_Runtime.eyeViewport[2];
        r.height = m_Runtime.eyeViewport[3];
    }
    else
    {
        r.x = rect.x * m_RenderViewportScale;
        r.y = rect.y * m_RenderViewportScale;
        r.width = rect.width * m_RenderViewportScale;
        r.height = rect.height * m_RenderViewportScale;
    }
    const bool sideBySide = layout == kVRLayoutDoubleWide || (m_Definition.stereoBackBuffer == 0 && m_Runtime.eyeTextureSetCount == 0);
    if (sideBySide && stereoMode != 1)
    {
        r.x = static_cast<float>(eye) * 0.5f + 0.5f * r.x;
        r.width *= 0.5f;
    }
    return r;
}

void VRDevice::BeginEye(Camera* camera, int32_t eye, int32_t stereoMode)
{
    if (!m_Active)
        return;
    GfxDevice* device = EyeDevice();
    if (m_NotRenderingCameras)
    {
        SendEvent(kVREventRenderViewportScale, VRFloatEventData(m_RenderViewportScale));
        SendEvent(kVREventFirstEyeOfFrame, m_Runtime.frameIndex);
        IssueRenderEvent(kVRRenderEventViewportScale, static_cast<intptr_t>(VRFloatEventData(m_RenderViewportScale)));
        IssueRenderEvent(kVRRenderEventFirstEyeFrameIndex, m_Runtime.frameIndex);
        m_NotRenderingCameras = false;
    }
    m_CurrentEye = eye;
    if (device != nullptr)
        device->SetStereoActiveEye(eye);
    // The camera manager's stack already follows the eye (the camera renders it); a device with
    // a stereo back buffer and no eye textures has that eye's back buffer selected instead.
    if ((camera == nullptr || m_Runtime.eyeTextureSetCount < 1) && m_Definition.stereoBackBuffer != 0 && device != nullptr)
        device->SetStereoEye(eye);
    if (camera == nullptr)
        return;
    const int32_t layout = m_EyeTextures != nullptr ? m_EyeTextures->GetCurrentLayout() : kVRLayoutNone;
    const Rectf rect = EyeViewport(camera->GetNormalizedViewportRect(), eye, stereoMode, layout);
    if (device != nullptr)
        HandStereoViewport(*device, rect);
    camera->SetNormalizedViewportRect(rect);
}

void VRDevice::SetViewport(const Rectf& cameraViewport)
{
    if (!m_Active || m_CurrentEye < 0)
        return;
    if (GfxDevice* device = EyeDevice())
        HandStereoViewport(*device, cameraViewport);
}

void VRDevice::EndEye(Camera*, int32_t eye, bool)
{
    if (!m_Active)
        return;
    m_CurrentEye = -1;
    if (GfxDevice* device = EyeDevice())
    {
        device->EndStereoEye(eye);
        device->SetStereoActiveEye(0);
    }
    IssueRenderEvent(kVRRenderEventEndEye, eye);
}

void VRDevice::AfterCameraRender(Camera* camera)
{
    if (!m_Active || camera == nullptr)
        return;
    // A camera mirroring the headset on its own target rendered the left eye alone (from the one
    // cull of both); both eyes are shown side by side there, and the right eye ends here.
    if (camera->GetStereoMirrorMode())
    {
        if (m_EyeTextures != nullptr)
            BlitEyesToTarget(*m_EyeTextures, dynamic_pptr_cast<RenderTexture>(camera->GetTargetTexture()));
        EndEye(camera, 1, true);
    }
    // Eye textures made for another anti-aliasing level than the current one are made again, when
    // the cameras render straight into them. The level is compared as the device would take it:
    // one that cannot resolve makes single-sampled textures whatever the level, and comparing the
    // raw level would make them again every frame.
    if (!camera->GetStereoEnabled() || m_EyeTextures == nullptr || !m_EyeTextures->HasCurrentTexture())
        return;
    const CameraStackRenderingState* context = GetCameraManager().GetCurrentStack();
    if (context == nullptr || context->targetMode != kCameraTargetStereoEyeTextures)
        return;
    if (EyeTextureSampleCount() != m_EyeTextures->GetSampleCount())
        m_RecreateEyeTextures = true;
}

float VRDevice::GetStereoSeparation() const { return m_Tracking != nullptr ? m_Tracking->EyeDistance() : 0.064f; }

Matrix4x4f VRDevice::GetEyeViewMatrix(const Camera& camera, int32_t eye) const
{
    if (m_Tracking != nullptr)
    {
        const Transform* transform = camera.GetTransformPtr();
        return m_Tracking->NodeViewMatrix(VRTrackingManager::EyeNodeName(eye), transform != nullptr ? transform->GetInstanceID() : 0);
    }
    Matrix4x4f view = camera.GetStereoBaseViewMatrix();
    if (eye != kVREyeCenter)
    {
        const float f = EyeSide(eye, m_Runtime.swapEyeOffsets != 0);
        Matrix4x4f shift;
        shift.SetTranslate(Vector3f(-f * camera.GetStereoSeparation(), 0.0f, 0.0f));
        view = shift.MultiplyInPlace(view);
    }
    return view;
}

Matrix4x4f VRDevice::EyeProjection(const Camera& camera, int32_t eye, float nearOffset, float farOffset) const
{
    const float nearPlane = camera.GetNear() + nearOffset, farPlane = camera.GetFar() + farOffset;
    Matrix4x4f matrix;
    if (m_Runtime.eyeProjection != nullptr && m_Runtime.eyeProjection(eye, matrix.GetPtr(), nearPlane, farPlane))
        return matrix;
    const float fov = HasFieldOfView() ? GetFieldOfView() : camera.GetFieldOfView();
    const float aspect = GetAspect(camera.GetNormalizedViewportRect(), eye, 0);
    const double t = static_cast<double>(nearPlane) * std::tan(static_cast<double>(fov) * 0.5 * kPi / 180.0);
    const float top = static_cast<float>(t), bottom = -top;
    float right = aspect * top, left = -aspect * top;
    if (eye != kVREyeCenter)
    {
        const float e = eye == 0 ? -0.5f : 0.5f;
        const float shift = nearPlane * (e * camera.GetStereoSeparation()) / camera.GetStereoConvergence();
        left -= shift;
        right -= shift;
    }
    matrix.SetFrustum(left, right, bottom, top, nearPlane, farPlane);
    return matrix;
}

Matrix4x4f VRDevice::GetEyeProjectionMatrix(const Camera& camera, int32_t eye) const { return EyeProjection(camera, eye, 0.0f, 0.0f); }

void VRDevice::GetCullingParameters(const Camera& camera, Matrix4x4f& view, Matrix4x4f& projection, float& separation) const
{
    view = GetEyeViewMatrix(camera, kVREyeCenter);
    const float s = m_Tracking != nullptr ? m_Tracking->EyeDistance() : camera.GetStereoSeparation();
    const float d = s * 0.5f / std::tan(camera.GetFieldOfView() * 0.5f * static_cast<float>(kPi) / 180.0f);
    const Transform* transform = camera.GetTransformPtr();
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f offset(d * scale.x, d * scale.y, d * scale.z);
    // The culling eye moves back along the viewing direction: the view's third row is the
    // camera's backward axis in world space, so the move is a world translation (applied before
    // the view), whatever way the camera is turned.
    view.Translate(Vector3f(-view.Get(2, 0) * offset.x, -view.Get(2, 1) * offset.y, -view.Get(2, 2) * offset.z));
    const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    projection = EyeProjection(camera, kVREyeCenter, length, length);
    separation = s;
}

float VRDevice::GetAspect(const Rectf& cameraRect, int32_t eye, int32_t stereoMode) const
{
    if (m_Active && m_Runtime.providesAspect != 0)
        return m_Runtime.aspect;
    const int32_t layout = m_EyeTextures != nullptr ? m_EyeTextures->GetCurrentLayout() : kVRLayoutNone;
    const Rectf r = EyeViewport(cameraRect, eye, stereoMode, layout);
    const float height = r.height * static_cast<float>(GetEyeTextureHeight());
    return height > 0.0f ? r.width * static_cast<float>(GetEyeTextureWidth()) / height : 1.0f;
}

bool VRDevice::AdjustSinglePassViewport(int32_t eye, const Rectf& in, Rectf& out) const
{
    if (GetEffectiveStereoPath() != 1)
        return false;
    out = in;
    out.x = (static_cast<float>(eye) + in.x) * 0.5f;
    out.width = in.width * 0.5f;
    return true;
}

bool VRDevice::OcclusionRectMatches(const Rectf& rect) const
{
    if (!m_Active || m_CurrentEye == -1)
        return false;
    const float s = m_RenderViewportScale;
    const float expected[4] = { m_Runtime.providesEyeViewport != 0 ? m_Runtime.eyeViewport[0] : 0.0f,
                                m_Runtime.providesEyeViewport != 0 ? m_Runtime.eyeViewport[1] : 0.0f,
                                m_Runtime.providesEyeViewport != 0 ? m_Runtime.eyeViewport[2] : s,
                                m_Runtime.providesEyeViewport != 0 ? m_Runtime.eyeViewport[3] : s };
    const float actual[4] = { rect.x, rect.y, rect.width, rect.height };
    for (int i = 0; i < 4; ++i)
        if (std::fabs(actual[i] - expected[i]) > 1e-6f)
            return false;
    return true;
}

// The parts of the eye the lenses hide are drawn first (into depth and stencil by the clear
// shader's last pass), so nothing renders there.
void VRDevice::DrawOcclusionMesh(const Rectf& viewport)
{
    if (!OcclusionRectMatches(viewport))
        return;
    if (m_Runtime.beforeOcclusionMesh != nullptr)
        m_Runtime.beforeOcclusionMesh(m_CurrentEye);
    GfxDevice* device = EyeDevice();
    if (m_Runtime.occlusionMesh == nullptr || device == nullptr)
        return;
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    const float* vertices = nullptr;
    const uint16_t* indices = nullptr;
    int32_t count = 0;
    m_Runtime.occlusionMesh(m_CurrentEye, &vertices, &indices, &count);
    GfxDeviceMatrixScope matrices(*device);
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(Matrix4x4f::identity);
    if (count <= 0 || vertices == nullptr || indices == nullptr)
        return;
    Shader* shader = Shader::GetClearShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? (shader->ParseIfNeeded(), shader->GetRuntimeShader()) : nullptr;
    const ShaderLab::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (sub == nullptr || sub->GetPassCount() <= 7)
        return;
    ShaderLab::SubProgram* chosen[ShaderLab::kStageCount];
    const int32_t channels = sub->GetPass(7)->ApplyPass(0, nullptr, GetGlobalShaderContext(), shader, nullptr, chosen);
    device->ImmBegin(kPrimitiveTriangles, channels < 0 ? 0u : static_cast<uint32_t>(channels));
    for (int32_t i = 0; i < count; ++i)
        device->ImmVertex(vertices[indices[i] * 2], vertices[indices[i] * 2 + 1], 0.1f);
    device->ImmEnd();
}

void VRDevice::BlitEyeTexturesToScreen(RenderTexture* target)
{
    // Called inside a stack, the mirror waits for the stack's last camera: the eyes are not
    // complete before it.
    const CameraStackRenderingState* context = GetCameraManager().GetCurrentStack();
    if (context != nullptr && context->currentCamera != context->lastCamera)
        return;
    if (m_Runtime.mirrorMode == 0 || m_EyeTextures == nullptr)
        return;
    const int32_t layout = m_EyeTextures->GetCurrentLayout();
    const Rectf whole{ 0.0f, 0.0f, 1.0f, 1.0f };
    Rectf left = EyeViewport(whole, 0, 0, layout);
    const Rectf right = EyeViewport(whole, 1, 0, layout);
    if (m_Runtime.providesMirrorSource != 0)
    {
        const float sy = m_RenderViewportScale, sx = layout == kVRLayoutDoubleWide ? sy * 0.5f : sy;
        left = Rectf{ m_Runtime.mirrorSource[0] * sx, m_Runtime.mirrorSource[1] * sy, m_Runtime.mirrorSource[2] * sx, m_Runtime.mirrorSource[3] * sy };
    }
    Mirror(*m_EyeTextures, m_Runtime, m_Runtime.mirrorMode, m_Runtime.mirrorOption, left, right, target);
}
