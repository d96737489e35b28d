// Puts the main-thread device back as it was: the device's own state block (built-in values,
// matrices, culling flip, depth bias, frame flag), the viewport and the active render target.
// Code that renders on the side of the frame (an environment capture, a meta-pass image) holds
// one around its draws. Main thread.
#pragma once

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
