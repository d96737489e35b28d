/*
 * Saves and restores device state around drawing, and sets up the matrices and viewports for it.
 * The scopes read the state in their constructors and write it back in their destructors, so they
 * must end before the device does. The matrix routines save nothing themselves: a caller that
 * needs the old matrices opens a matrix scope first. Since a new view matrix resets the world
 * matrix, the world is set after the view wherever both are set.
 */
#include "Runtime/Camera/RenderStateRoutines.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cmath>

namespace
{
// The first of the six consecutive clip-plane vectors, or -1.
int ClipPlanesIndex()
{
    // The name is looked up once, on the first call, and a failed lookup is kept as -1 too.
    static const int index = [] {
        int found = -1;
        return FindBuiltinVectorParam("orvex_CameraWorldClipPlanes0", &found) ? found : -1;
    }();
    return index;
}
} // namespace

GfxDeviceMatrixScope::GfxDeviceMatrixScope(GfxDevice& device, Matrices matrices)
    : m_Device(device), m_Matrices(matrices), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
    const int first = ClipPlanesIndex();
    for (int i = 0; i < 6; ++i)
    {
        // Without the parameter the saved planes are zeros, which the destructor does not write
        // back because it tests the same index.
        const float* plane = first >= 0 ? device.GetBuiltinParamValues().GetVector(first + i) : nullptr;
        for (int k = 0; k < 4; ++k)
            m_ClipPlanes[i][k] = plane != nullptr ? plane[k] : 0.0f;
    }
}

GfxDeviceMatrixScope::~GfxDeviceMatrixScope()
{
    // The device resets its world matrix with each view matrix: the world goes back last.
    m_Device.SetViewMatrix(m_View);
    m_Device.SetProjectionMatrix(m_Projection);
    if (m_Matrices == kWorldViewProjection)
        m_Device.SetWorldMatrix(m_World);
    if (const int first = ClipPlanesIndex(); first >= 0)
        for (int i = 0; i < 6; ++i)
        {
            float* plane = m_Device.GetBuiltinParamValues().GetVector(first + i);
            for (int k = 0; k < 4; ++k)
                plane[k] = m_ClipPlanes[i][k];
        }
}

// The old setting is read in the initialiser list, before the body turns the write off.
SRGBWriteScope::SRGBWriteScope(GfxDevice& device) : m_Device(device), m_SRGBWrite(device.GetSRGBWrite()) { device.SetSRGBWrite(false); }

SRGBWriteScope::~SRGBWriteScope() { m_Device.SetSRGBWrite(m_SRGBWrite); }

bool DeviceNeedsColorClears()
{
    const GraphicsCapabilities::GL& gl = GetGraphicsCapabilities().gl;
    return gl.needsAdrenoTargetWorkaround || gl.needsTiledGPUClearWorkaround;
}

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
    // When not asked, the view and world matrices stay as the caller left them.
    if (setIdentityView)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
    }
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    // The edges are rounded, not the size, so rectangles that share an edge neither overlap nor
    // leave a gap. For x 10.4 and width 10.4 the edges 10.4 and 20.8 become 10 and 21, a width of
    // 11, and a neighbour starting at 20.8 starts at pixel 21.
    const int32_t x = static_cast<int32_t>(std::lround(rect.x)), y = static_cast<int32_t>(std::lround(rect.y));
    device.SetViewport(RectInt{ x, y, static_cast<int32_t>(std::lround(rect.x + rect.width)) - x, static_cast<int32_t>(std::lround(rect.y + rect.height)) - y });
}

void SetScreenViewport(GfxDevice& device, int32_t width, int32_t height)
{
    const Rectf screen(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    SetViewportFromRect(device, screen);
    LoadPixelMatrix(device, screen, true);
}
