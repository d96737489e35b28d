#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shading/Shader.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(Camera)
ORVEX_DEFINE_OBJECT_CLASS(QualitySettings)

namespace camera_detail
{
std::vector<Camera*> s_EnabledCameras;

void InsertByDepth(Camera* camera)
{
    // After every camera of the same or a lower depth: equal depths keep their enabling order.
    auto at = std::upper_bound(s_EnabledCameras.begin(), s_EnabledCameras.end(), camera->GetDepth(),
                               [](float depth, const Camera* other) { return depth < other->GetDepth(); });
    s_EnabledCameras.insert(at, camera);
}

void Remove(Camera* camera)
{
    s_EnabledCameras.erase(std::remove(s_EnabledCameras.begin(), s_EnabledCameras.end(), camera), s_EnabledCameras.end());
}
} // namespace camera_detail

Camera::Camera(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ClearFlags(kCameraClearSkybox), m_BackGroundColor(0.19f, 0.30f, 0.47f, 0.0f), m_Depth(0.0f)
{
}

Camera::~Camera() { camera_detail::Remove(this); }

void Camera::ResetToDefaults()
{
    Behaviour::ResetToDefaults();
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBA(0.19f, 0.30f, 0.47f, 0.0f);
    m_Depth = 0.0f;
}

void Camera::AddToManager() { camera_detail::InsertByDepth(this); }
void Camera::RemoveFromManager() { camera_detail::Remove(this); }

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsAddedToManager())
    {
        camera_detail::Remove(this);
        camera_detail::InsertByDepth(this);
    }
}

uint32_t Camera::GetDeviceClearFlags() const
{
    switch (m_ClearFlags)
    {
        case kCameraClearSkybox:
        case kCameraClearSolidColor: return 1u | 2u | 4u;
        case kCameraClearDepth: return 2u | 4u;
        default: return 0u;
    }
}

void Camera::Render(GfxDevice& device) const
{
    const uint32_t flags = GetDeviceClearFlags();
    if (flags == 0)
        return;
    const float color[4] = { m_BackGroundColor.r, m_BackGroundColor.g, m_BackGroundColor.b, m_BackGroundColor.a };
    device.Clear(flags, color, 1.0f, 0);
}

const std::vector<Camera*>& GetEnabledCameras() { return camera_detail::s_EnabledCameras; }

void RenderCameras(GfxDevice& device)
{
    // A camera's render cannot change the list today; the copy keeps the walk safe once
    // rendering calls out to scripts.
    const std::vector<Camera*> cameras = camera_detail::s_EnabledCameras;
    for (const Camera* camera : cameras)
    {
        camera->Render(device);
        // Shaders found unsupported while this camera drew are repaired before the next one.
        Shader::ProcessPendingShaders();
    }
}

void RegisterCameraClasses()
{
    RegisterObjectClass<Camera>("Camera", Camera::kClassID);
    RegisterObjectClass<GraphicsSettings>("GraphicsSettings", GraphicsSettings::kClassID);
    RegisterObjectClass<QualitySettings>("QualitySettings", QualitySettings::kClassID);
}
