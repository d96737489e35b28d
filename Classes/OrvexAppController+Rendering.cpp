/*
 * Connects the application controller to the display manager. InstallShellDisplayHooks stores the
 * functions of this code in the hook tables, and the controller and the frame driver reach them
 * through those tables at start-up, around each engine frame and when the main surface is rebuilt.
 * The capability flags, the render delegate and the frame's context scope are single file-level
 * objects, so there is one set for the process.
 */
#include "Classes/OrvexAppController+Rendering.h"

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/MetalHelper.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/UI/OrvexView.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/UIKit/Window.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"

namespace orvexappcontrollerrendering_detail
{
DisplayRenderingCaps s_Caps;
std::shared_ptr<RenderPluginDelegate> s_RenderDelegate;
// The context scope around a frame; frames do not nest.
std::unique_ptr<EAGLContextScope> s_FrameScope;

void Initialize(uikit::Window* window, OrvexView* view)
{
    DisplayManager::Initialize();
    if (DisplayConnection* main = DisplayManager::Instance().MainDisplay())
        main->CreateWithWindow(window, view);
}

void InitRenderingForAPI(int) { InitRenderingForSelectedAPI(); }
void UpdateDisplayList() { DisplayManager::Instance().UpdateDisplayListInOrvex(); }

void RecreateMainSurface(int msaa, int w, int h, bool srgb, bool disableDepthAndStencil)
{
    RecreateMainDisplaySurface(RenderingSurfaceParams{ msaa, w, h, srgb ? 1 : 0, disableDepthAndStencil ? 1 : 0, 0 });
}

// Without a main display or a surface the default-constructed state goes back untouched, so a
// caller has to test exists before it uses the sizes.
MainSurfaceState MainState()
{
    MainSurfaceState state;
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    const OrvexDisplaySurfaceBase* s = main != nullptr ? main->Surface() : nullptr;
    if (s == nullptr)
        return state;
    state.exists = true;
    state.targetWidth = s->targetWidth;
    state.targetHeight = s->targetHeight;
    state.msaaSamples = s->msaaSamples;
    state.srgb = s->srgb != 0;
    state.disableDepthAndStencil = s->disableDepthAndStencil != 0;
    return state;
}

void Present() { DisplayManager::Instance().Present(); }

// The new scope is built before the assignment destroys one still held. A nested enter would
// therefore end the outer scope after the inner one had begun, and the first leave would empty the
// pointer for both.
void EnterFrameScope()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    s_FrameScope = std::make_unique<EAGLContextScope>(main != nullptr ? main->Surface() : nullptr);
}

void LeaveFrameScope() { s_FrameScope.reset(); }
} // namespace orvexappcontrollerrendering_detail

DisplayRenderingCaps& GetDisplayRenderingCaps() { return orvexappcontrollerrendering_detail::s_Caps; }

// Lends a bare pointer while the shared pointer here keeps ownership; don't hold it across
// SetShellRenderDelegate, which may drop the last reference.
RenderPluginDelegate* ShellRenderDelegate() { return orvexappcontrollerrendering_detail::s_RenderDelegate.get(); }

void SetShellRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate)
{
    orvexappcontrollerrendering_detail::s_RenderDelegate = std::move(delegate);
}

void InitRenderingForSelectedAPI()
{
    if (OrvexSelectedRenderingAPI() == apiMetal)
        InitRenderingMTL();
    else
        InitRenderingGLES();
}

// CallbackGfxInited runs this after ShouldAttachRenderDelegate, so a delegate attached there
// already hears of the main display.
void NotifyRenderDelegateMainDisplayInited()
{
    RenderPluginDelegate* delegate = ShellRenderDelegate();
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (delegate != nullptr && main != nullptr)
        delegate->MainDisplayInited(main->Surface());
}

void AllowMainDisplayScreenshots()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main != nullptr && main->Surface() != nullptr)
        main->Surface()->allowScreenshot = 1;
}

// The parameters come by value: the delegate's changes reach the rebuild below but not the
// caller's copy.
void RecreateMainDisplaySurface(RenderingSurfaceParams params)
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr)
        return;
    RenderPluginDelegate* delegate = ShellRenderDelegate();
    if (delegate != nullptr && delegate->Answers(kRenderPluginBeforeMainDisplaySurfaceRecreate))
        delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
    main->RecreateSurface(&params);
    // The engine renders into the new buffers, at their size, from now on.
    if (OrvexDisplaySurfaceBase* surface = main->Surface())
    {
        // A GLES surface needs its engine back buffer made first, because the next call hands the
        // surface's engine colour and depth buffers to the engine. Metal surfaces skip this step.
        if (surface->api != apiMetal)
            MakeEngineBackBufferGLES(main->SurfaceGLES());
        EngineRecreateRenderingSurface(surface->engineColorBuffer, surface->engineDepthBuffer);
    }
    if (delegate != nullptr && delegate->Answers(kRenderPluginAfterMainDisplaySurfaceRecreate))
        delegate->OnAfterMainDisplaySurfaceRecreate();
}

// ResetAppControllerForTests empties the controller's hook table, so this has to run again before
// the next launch; until then the display steps are silently skipped.
void InstallShellDisplayHooks()
{
    using namespace orvexappcontrollerrendering_detail;
    ShellDisplayHooks& hooks = GetShellDisplayHooks();
    hooks.initialize = &Initialize;
    hooks.initRenderingForAPI = &InitRenderingForAPI;
    hooks.mainDisplayInited = &NotifyRenderDelegateMainDisplayInited;
    hooks.updateDisplayList = &UpdateDisplayList;
    hooks.recreateMainSurface = &RecreateMainSurface;
    hooks.mainSurfaceState = &MainState;
    hooks.allowMainScreenshots = &AllowMainDisplayScreenshots;
    hooks.present = &Present;
    hooks.enterFrameScope = &EnterFrameScope;
    hooks.leaveFrameScope = &LeaveFrameScope;
    GLESShellDisplay& gl = GetGLESShellDisplay();
    gl.initDisplayRendering = &InitMainDisplayRendering;
    gl.surfaceContext = &MainDisplayEAGLContext;
    // Metal's frame end presents through the frame driver's present callback (which drops
    // frames run outside the display link).
    InstallMetalDisplayHooks(&NotifyFramePresent);
}

// Only the state kept here is dropped; the hooks installed in the tables stay as they are.
void ResetDisplayRenderingForTests()
{
    orvexappcontrollerrendering_detail::s_FrameScope.reset();
    orvexappcontrollerrendering_detail::s_Caps = DisplayRenderingCaps();
    orvexappcontrollerrendering_detail::s_RenderDelegate.reset();
}

DisplayConnection* OrvexAppController::mainDisplay() const
{
    // Asks Exists first, so a query made before the displays are set up gets null without calling
    // Instance.
    return DisplayManager::Exists() ? DisplayManager::Instance().MainDisplay() : nullptr;
}
RenderPluginDelegate* OrvexAppController::renderDelegate() const { return ShellRenderDelegate(); }
void OrvexAppController::setRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate) { SetShellRenderDelegate(std::move(delegate)); }
