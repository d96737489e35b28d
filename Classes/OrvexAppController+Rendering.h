// The rendering half of the application controller: the rendering API codes and the
// process-wide selection state (the selected code, the Metal system device, the probe context
// the engine takes as its main context), the surface capability flags, the render plugin
// delegate, and the steps of graphics start-up and main-surface re-creation that touch the
// display surfaces. The launch sequence stores its API choice here and calls these steps; the
// present path is DisplayManager's. Main thread.
#pragma once

#include <cstdint>
#include <memory>

struct EAGLContext;
struct RenderingSurfaceParams;
class RenderPluginDelegate;
namespace mtl
{
class Device;
}

enum : int32_t
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// The selection made at launch. The device and the context are kept with a reference of their
// own (the context is owned).
int32_t OrvexSelectedRenderingAPI();
mtl::Device* MetalSystemDevice();
EAGLContext* ProbeEAGLContext();
void SetRenderingAPISelection(int32_t api, mtl::Device* metalDevice, EAGLContext* probeContext);
// For tests: back to nothing selected (releases the device, destroys the context).
void ResetRenderingAPISelection();

// Capabilities the surfaces read, set once by InitRenderingGLES / InitRenderingMTL after the
// graphics device exists.
struct DisplayRenderingCaps
{
    bool msaaSupported = false;
    bool discardSupported = false;
    bool packedDepthStencil = false;
    bool textureUsageSupported = false;
};
DisplayRenderingCaps& GetDisplayRenderingCaps();

// The application controller's render delegate (none by default: every call is a no-op).
RenderPluginDelegate* ShellRenderDelegate();
void SetShellRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate);

// Graphics start-up's display steps, in the order the graphics callback runs them:
// the capability flags of the selected API, then the delegate's first look at the main surface.
void InitRenderingForSelectedAPI();
void NotifyRenderDelegateMainDisplayInited();
// The main display's surface may be screenshotted (set once its first surfaces exist).
void AllowMainDisplayScreenshots();

// Rebuilds the main display's surface from the parameters: the delegate may change them
// first, then the display rebuilds, the engine renders into the new buffers, and the delegate
// hears that it is done.
void RecreateMainDisplaySurface(RenderingSurfaceParams params);
