#include "Runtime/Camera/RenderStateRoutines.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>

GfxDeviceMatrixScope::GfxDeviceMatrixScope(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

GfxDeviceMatrixScope::~GfxDeviceMatrixScope()
{
    m_Device.SetWorldMatrix(m_World);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetProjectionMatrix(m_Projection);
}

SRGBWriteScope::SRGBWriteScope(GfxDevice& device) : m_Device(device), m_SRGBWrite(device.GetSRGBWrite()) { device.SetSRGBWrite(false); }

SRGBWriteScope::~SRGBWriteScope() { m_Device.SetSRGBWrite(m_SRGBWrite); }

void LoadOrthoMatrices(GfxDevice& device, float zNear, float zFar)
{
    Matrix4x4f projection, identity;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    identity.SetIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

void LoadPixelMatrix(GfxDevice& device, const Rectf& rect, bool setIdentityView)
{
    Matrix4x4f projection;
    projection.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    if (setIdentityView)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
    }
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    const int32_t x = static_cast<int32_t>(std::lround(rect.x)), y = static_cast<int32_t>(std::lround(rect.y));
    device.SetViewport(RectInt{ x, y, static_cast<int32_t>(std::lround(rect.x + rect.width)) - x, static_cast<int32_t>(std::lround(rect.y + rect.height)) - y });
}

void SetScreenViewport(GfxDevice& device, int32_t width, int32_t height)
{
    const Rectf screen(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    SetViewportFromRect(device, screen);
    LoadPixelMatrix(device, screen, true);
}
