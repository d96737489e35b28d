// The rendering half of the application controller: the surface capability flags, the render
// plugin delegate, and the steps of graphics start-up and main-surface re-creation that touch
// the display surfaces, installed as the controller's ShellDisplayHooks. The API choice and
// msaaSupported are the controller's (OrvexAppController.h); the present path is
// DisplayManager's. Main thread, except the present hook.
#pragma once

#include "Classes/OrvexAppController.h"

#include <cstdint>
#include <memory>

struct RenderingSurfaceParams;
class RenderPluginDelegate;

// Capabilities the surfaces read besides msaaSupported, set once by InitRenderingGLES /
// InitRenderingMTL after the graphics device exists.
struct DisplayRenderingCaps
{
    bool discardSupported = false;
    bool packedDepthStencil = false;
    bool textureUsageSupported = false;
};
DisplayRenderingCaps& GetDisplayRenderingCaps();

// The application controller's render delegate (none by default: every call is a no-op).
RenderPluginDelegate* ShellRenderDelegate();
void SetShellRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate);

// Graphics start-up's display steps, in the order the graphics callback runs them: the
// capability flags of the selected API, then the delegate's first look at the main surface.
void InitRenderingForSelectedAPI();
void NotifyRenderDelegateMainDisplayInited();
// The main display's surface may be screenshotted (set once its first surfaces exist).
void AllowMainDisplayScreenshots();

// Rebuilds the main display's surface from the parameters: the delegate may change them
// first, then the display rebuilds, the engine renders into the new buffers, and the delegate
// hears that it is done.
void RecreateMainDisplaySurface(RenderingSurfaceParams params);

// Fills the controller's ShellDisplayHooks with the display manager's steps, and the engine's
// GL glue (display rendering set-up and surface context) and Metal hooks with the displays'.
void InstallShellDisplayHooks();
// For tests: forgets the capability flags and the render delegate.
void ResetDisplayRenderingForTests();
