/*
 * Supplies the platform half of the OpenGL ES device: InstallGLESContextHooks puts these functions
 * into the device's hook table, and they in turn reach the shell through the optional function
 * pointers of GLESShellDisplay. A pointer the shell left null is skipped or answered with a
 * neutral value. The state kept here is that display and one back-buffer blit program, which is
 * built on demand, dropped when a context is initialised and destroyed on the device's request.
 */
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

namespace glescontexthooks_detail
{
// Owned here. Null until GLESGetBackBufferBlitProgram first runs with an OpenGL ES device, and
// null again after GLESInitContext or GLESDestroyBlitProgram.
BlitProgramGLES* s_BackBufferBlit = nullptr;

EAGLContext* SurfaceContext()
{
    const GLESShellDisplay& d = GetGLESShellDisplay();
    EAGLContext* c = d.surfaceContext != nullptr ? d.surfaceContext() : nullptr;
    // The fallback is asked both when the first accessor is missing and when it returns null.
    if (c == nullptr && d.surfaceContextFallback != nullptr)
        c = d.surfaceContextFallback();
    return c;
}

} // namespace glescontexthooks_detail

GfxDeviceGLES* GetExecutingGfxDeviceGLES()
{
    GfxDevice* device = GetExecutingGfxDevice();
    if (device == nullptr)
        return nullptr;
    const RendererKind r = device->GetRenderer();
    // The downcast is made only after the renderer kind has matched; a device of another kind
    // gives null.
    return r == kRendererOpenGLES20 || r == kRendererOpenGLES3x || r == kRendererOpenGLCore ? static_cast<GfxDeviceGLES*>(device) : nullptr;
}

GLESShellDisplay& GetGLESShellDisplay()
{
    static GLESShellDisplay display;
    return display;
}

void InstallGLESContextHooks()
{
    GLESShellHooks& hooks = GetGLESShellHooks();
    hooks.initContext = &GLESInitContext;
    hooks.acquireContext = &GLESAcquireContext;
    hooks.releaseContext = &GLESReleaseContext;
    hooks.presentFrame = &GLESPresentFrame;
    hooks.destroyBlitProgram = &GLESDestroyBlitProgram;
    hooks.checkContextLost = &GLESCheckContextLost;
    hooks.isValidState = &GLESIsValidState;
}

bool GLESInitContext()
{
    using namespace glescontexthooks_detail;
    const GLESShellDisplay& d = GetGLESShellDisplay();
    // Read before the display's set-up runs. The result of the whole call depends on this context
    // alone, not on the surface context bound below.
    EAGLContext* shared = GLESGetSharedContext();
    if (d.initDisplayRendering != nullptr)
        d.initDisplayRendering();
    EAGLContext* surface = SurfaceContext();
    if (surface != nullptr)
        EAGLSetCurrentContext(surface);
    // A camera that cached its aspect at the old surface size takes the new one.
    GetCameraManager().ResetOnscreenAspects();
    delete s_BackBufferBlit;
    s_BackBufferBlit = nullptr;
    return shared != nullptr;
}

bool GLESIsValidState() { return true; }

bool GLESCheckContextLost(bool* lost)
{
    *lost = false;
    return true;
}

bool GLESAcquireContext()
{
    EAGLContext* surface = glescontexthooks_detail::SurfaceContext();
    if (surface != nullptr)
        EAGLSetCurrentContext(surface);
    return true;
}

void GLESReleaseContext() { EAGLSetCurrentContext(nullptr); }

void GLESDestroyBlitProgram()
{
    using namespace glescontexthooks_detail;
    if (s_BackBufferBlit == nullptr)
        return;
    // Destroy needs an executing OpenGL ES device. Without one, just the C++ object is deleted.
    if (GfxDeviceGLES* device = GetExecutingGfxDeviceGLES())
        s_BackBufferBlit->Destroy(*device);
    delete s_BackBufferBlit;
    s_BackBufferBlit = nullptr;
}

void GLESPresentFrame(const GfxDeviceStats& stats)
{
    const GLESShellDisplay& d = GetGLESShellDisplay();
    if (d.present == nullptr)
        return;
    // Zero-initialised, so the timing words are 0 when the shell gives no frameTiming.
    GLESFrameStatistics record{};
    record.counters = stats.m_Counters;
    if (d.frameTiming != nullptr)
        d.frameTiming(record.timing);
    d.present(record);
}

EAGLContext* GLESGetCurrentContext() { return EAGLGetCurrentContext(); }

EAGLContext* GLESGetSharedContext()
{
    const GLESShellDisplay& d = GetGLESShellDisplay();
    return d.sharedContext != nullptr ? d.sharedContext() : nullptr;
}

BlitProgramGLES* GLESGetBackBufferBlitProgram()
{
    using namespace glescontexthooks_detail;
    GfxDeviceGLES* device = GetExecutingGfxDeviceGLES();
    if (device == nullptr)
        return nullptr;
    if (s_BackBufferBlit == nullptr)
        s_BackBufferBlit = new BlitProgramGLES();
    const GLESShellDisplay& d = GetGLESShellDisplay();
    const bool linear = d.linearColorSpace != nullptr && d.linearColorSpace();
    // Create runs on each request, so the sRGB choice follows the present colour space: it is true
    // only with linear colour and hasSRGB together.
    s_BackBufferBlit->Create(*device, false, linear && GetGraphicsCapabilities().gl.hasSRGB);
    return s_BackBufferBlit;
}
