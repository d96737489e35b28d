// Puts the main-thread device back as it was: the device's own state block (built-in values,
// matrices, culling flip, depth bias, frame flag), the viewport and the active render target.
// Code that renders on the side of the frame (an environment capture, a meta-pass image) holds
// one around its draws. Main thread.
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Rect.h"

class RenderTexture;

class RenderStateScope
{
public:
    explicit RenderStateScope(GfxDevice& device);
    ~RenderStateScope();
    RenderStateScope(const RenderStateScope&) = delete;
    RenderStateScope& operator=(const RenderStateScope&) = delete;

private:
    GfxDevice& m_Device;
    DeviceStateSnapshot m_State;
    RectInt m_Viewport;
    RenderTexture* m_Target;
};

// What a camera rendered on the side (a script's render, a cubemap's faces) gives back to
// whatever was drawing: the device's state block (built-ins and matrices), the viewport, the
// scissor, the active render texture, sRGB writes, the current camera and stack, and the depth
// textures the outer camera published ("_CameraDepthTexture", "_CameraDepthNormalsTexture").
class Camera;
struct CameraStackRenderingState;
struct GlobalShaderContext;

class CameraDeviceState
{
public:
    void Save(GfxDevice& device, GlobalShaderContext& context);
    void Restore(GfxDevice& device, GlobalShaderContext& context);

private:
    DeviceStateSnapshot m_Device;
    RectInt m_Viewport, m_Scissor;
    bool m_ScissorEnabled = false, m_SRGBWrite = false;
    int32_t m_ActiveTarget = 0;
    Camera* m_Camera = nullptr;
    int32_t m_CameraID = 0;
    CameraStackRenderingState* m_Stack = nullptr;
    bool m_HasDepth[2] = {};
    TextureBinding m_Depth[2] = {};
};
