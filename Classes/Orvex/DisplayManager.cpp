/*
 * Keeps a connection for each registered screen and, through it, the window, the view and the GLES
 * or Metal surface record the engine draws into. InitRendering creates a record, RecreateSurface
 * sizes it, builds its buffers and hands them to the engine, and the manager then begins, ends and
 * presents frames over the connections that have a record. The api value in a record selects the
 * branch and the cast, so it must match the record's real type. Screens that come and go reach the
 * manager as observer calls, and the free functions at the end are the engine's way in.
 */
#include "Classes/Orvex/DisplayManager.h"

#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/MetalHelper.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController.h"
#include "Classes/UI/OrvexView.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace displaymanager_detail
{
// A broken invariant of the shell ends the process, as the platform's assertion handler does.
[[noreturn]] void AssertionFailure(const char* method, int line, const char* message)
{
    std::fprintf(stderr, "*** Assertion failure in %s, Classes/Orvex/DisplayManager:%d\n%s\n", method, line, message);
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

// Made by Initialize or by the first Instance call, and deleted only by DestroyForTests.
DisplayManager* s_Instance = nullptr;

// Null counts as not Metal, so code that takes the other branch must have ruled out a missing
// record itself.
bool IsMetal(const OrvexDisplaySurfaceBase* s) { return s != nullptr && s->api == apiMetal; }

} // namespace displaymanager_detail

// ---- layers --------------------------------------------------------------------------------------

DisplayLayer::~DisplayLayer() { mtl::SafeRelease(m_Metal); }

// Clamped before the cast, because converting a negative double to an unsigned type is undefined.
// Fractions are dropped: 333.5 points at scale 3 are 1000 pixels.
uint32_t DisplayLayer::PixelWidth() const { return static_cast<uint32_t>(std::max(0.0, bounds.width * contentsScale)); }
uint32_t DisplayLayer::PixelHeight() const { return static_cast<uint32_t>(std::max(0.0, bounds.height * contentsScale)); }

mtl::MetalLayer* DisplayLayer::MetalLayer()
{
    // Created on first request and released by the destructor. InitRendering passes it through
    // Retained before storing it, since the surface record releases its own reference.
    if (m_Metal == nullptr)
        m_Metal = new mtl::MetalLayer();
    return m_Metal;
}

DisplayLayer& DisplayConnection::Layer()
{
    // The view's geometry is copied again on each call, so a caller sees its present size. The
    // result refers to a member, which lets a GLES record keep a pointer to it; that record sees
    // new bounds only after another call.
    if (m_View != nullptr)
    {
        m_Layer.bounds = m_View->Bounds();
        m_Layer.contentsScale = m_View->ContentScaleFactor();
    }
    return m_Layer;
}

// ---- surface records -------------------------------------------------------------------------------

RenderSurfaceDesc TargetSurfaceDesc(const OrvexDisplaySurfaceBase& s)
{
    RenderSurfaceDesc d;
    d.width = static_cast<int32_t>(s.targetWidth);
    d.height = static_cast<int32_t>(s.targetHeight);
    d.reserved = 1;
    // The target carries the multisample count, while ScreenSurfaceDesc always states one sample.
    d.samples = s.msaaSamples;
    d.backBuffer = true;
    return d;
}

RenderSurfaceDesc ScreenSurfaceDesc(const OrvexDisplaySurfaceBase& s)
{
    RenderSurfaceDesc d;
    d.width = static_cast<int32_t>(s.systemWidth);
    d.height = static_cast<int32_t>(s.systemHeight);
    d.reserved = 1;
    d.samples = 1;
    d.backBuffer = true;
    return d;
}

SurfaceRebuildPlan PlanSurfaceRebuild(const OrvexDisplaySurfaceBase& s, uint32_t screenWidth, uint32_t screenHeight, const RenderingSurfaceParams& p,
                                      bool msaaSupported)
{
    SurfaceRebuildPlan plan;
    // Compares the record as it stands with the new request and changes nothing, so it has to run
    // before the record is overwritten.
    plan.systemChanged = screenWidth != s.systemWidth || screenHeight != s.systemHeight;
    // Without support RecreateSurface stores 0 samples, so comparing that with the request could
    // report a change on every call.
    plan.msaaChanged = msaaSupported && s.msaaSamples != p.msaaSampleCount;
    // A requested size of 0 or less means follow the screen. A target of 1280 on a screen of 1920
    // therefore counts as changed when the request is -1, and as unchanged when it is 1280.
    plan.targetChanged = (p.renderW > 0 && static_cast<uint32_t>(p.renderW) != s.targetWidth) ||
                         (p.renderH > 0 && static_cast<uint32_t>(p.renderH) != s.targetHeight) || (p.renderW <= 0 && s.targetWidth != s.systemWidth) ||
                         (p.renderH <= 0 && s.targetHeight != s.systemHeight);
    // Compared as true or false, so two different nonzero values are no change.
    plan.cacheChanged = (s.useTextureCache != 0) != (p.useCVTextureCache != 0);
    plan.depthChanged = (s.disableDepthAndStencil != 0) != (p.disableDepthAndStencil != 0);
    return plan;
}

// ---- connections -------------------------------------------------------------------------------------

DisplayConnection::DisplayConnection(uikit::DisplayScreen& screen) : m_Screen(&screen)
{
    // The mode is set before it is read back, so the first size is that of the preferred mode. It
    // stands until a view supplies its own.
    screen.SetCurrentMode(screen.PreferredMode());
    screen.SetOverscanCompensation(2);
    m_ScreenSize = screen.CurrentMode();
}

DisplayConnection::~DisplayConnection()
{
    // Teardown runs in the reverse order of creation: surface, then view, then window.
    ReleaseSurface();
    m_OwnedView.reset();
    m_OwnedWindow.reset();
}

void DisplayConnection::ReleaseSurface()
{
    if (m_Surface == nullptr)
        return;
    // The engine's handles go first: they point at the buffers released below.
    if (displaymanager_detail::IsMetal(m_Surface))
    {
        OrvexDisplaySurfaceMTL* s = static_cast<OrvexDisplaySurfaceMTL*>(m_Surface);
        ReleaseEngineSurfacesMTL(s);
        EndDisplayFrameMTL(s);
        DestroyTargetTexturesMTL(s);
        DestroyDepthTexturesMTL(s);
        // Gives back the references InitRendering took; the queue goes before the device that made
        // it.
        mtl::SafeRelease(s->commandQueue);
        mtl::SafeRelease(s->device);
        mtl::SafeRelease(s->layer);
        delete s;
    }
    else
    {
        OrvexDisplaySurfaceGLES* s = static_cast<OrvexDisplaySurfaceGLES*>(m_Surface);
        // With no context RecreateSurface builds no GL buffers, so only the record itself is left
        // to delete.
        if (s->context != nullptr)
        {
            {
                // The GL objects belong to this context, so it is made current for their release.
                // The inner block ends the scope before the context is destroyed.
                EAGLContextScope scope(s->context);
                ReleaseEngineSurfacesGLES(s);
                DestroyScreenFramebufferGLES(s);
                DestroyTargetFramebufferGLES(s);
                DestroyDepthBufferGLES(s);
            }
            EAGLDestroyContext(s->context);
        }
        delete s;
    }
    // Null makes a second release do nothing and lets InitRendering start over.
    m_Surface = nullptr;
}

void DisplayConnection::CreateWithWindow(uikit::View* window, uikit::View* view)
{
    // Both pointers are borrowed. Ownership lies with the caller, or with m_OwnedWindow and
    // m_OwnedView when CreateView made them.
    m_Window = window;
    m_View = view;
    if (view != nullptr)
    {
        const DisplayLayer& layer = Layer();
        // The size is in pixels, with the bounds rounded to whole points first: 375.4 points at
        // scale 2 give 750.
        m_ScreenSize = uikit::ScreenMode{ layer.contentsScale * std::round(layer.bounds.width), layer.contentsScale * std::round(layer.bounds.height) };
    }
}

void DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    // The main screen's window and view must come in through CreateWithWindow, so asking for them
    // here ends the process.
    if (m_Screen->IsMain())
        displaymanager_detail::AssertionFailure("-[DisplayConnection createView:showRightAway:]", __LINE__,
                                                "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    // A connection that already has a view keeps it, and both arguments are then ignored.
    if (m_View != nullptr)
        return;
    const uikit::Rect bounds = m_Screen->Bounds();
    m_OwnedWindow = std::make_unique<DisplayWindow>(bounds);
    m_OwnedWindow->screen = m_Screen;
    if (useForRendering)
        m_OwnedView = std::make_unique<OrvexRenderingView>(bounds);
    else
        m_OwnedView = std::make_unique<uikit::View>(bounds);
    // Must precede CreateWithWindow, which reads the scale back through Layer to work out the
    // pixel size.
    m_OwnedView->SetContentScaleFactor(ScreenScaleFactor(*m_Screen));
    CreateWithWindow(m_OwnedWindow.get(), m_OwnedView.get());
    if (showRightAway)
    {
        m_OwnedWindow->AddSubview(m_OwnedView.get());
        m_OwnedWindow->keyAndVisible = true;
    }
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window != nullptr)
        m_Window->SetHidden(!show);
    // A window passed in by the shell may be a plain view, in which case only its hidden state
    // changes. Hiding a DisplayWindow also detaches it from its screen.
    if (DisplayWindow* w = dynamic_cast<DisplayWindow*>(m_Window))
        w->screen = show ? m_Screen : nullptr;
}

void DisplayConnection::InitRendering()
{
    // The rendering API is read once per record; another selection takes effect only after
    // ReleaseSurface.
    if (m_Surface != nullptr)
        return;
    const int32_t api = OrvexSelectedRenderingAPI();
    if (api == apiMetal)
    {
        OrvexDisplaySurfaceMTL* s = new OrvexDisplaySurfaceMTL();
        // A connection without a view still gets a record, but with no layer.
        s->layer = m_View != nullptr ? mtl::Retained(Layer().MetalLayer()) : nullptr;
        s->device = mtl::Retained(MetalSystemDevice());
        // No device means no queue, and the record is still made.
        s->commandQueue = s->device != nullptr ? s->device->NewCommandQueue() : nullptr;
        s->api = api;
        m_Surface = s;
        return;
    }
    OrvexDisplaySurfaceGLES* s = new OrvexDisplaySurfaceGLES();
    s->layer = m_View != nullptr ? &Layer() : nullptr;
    // The new context is made from the shared one, or from the probe context while no shared one
    // exists. RecreateSurface copes with a null result.
    EAGLContext* main = GLESGetSharedContext();
    if (main == nullptr)
        main = ProbeEAGLContext();
    s->context = MakeSharedEAGLContext(main);
    s->api = api;
    m_Surface = s;
}

OrvexDisplaySurfaceGLES* DisplayConnection::SurfaceGLES() const
{
    // Every caller asks only once it knows a record exists (Present, the frame walk and the
    // main-display queries all check first), so the record is read unguarded.
    if (m_Surface->api == apiMetal)
        displaymanager_detail::AssertionFailure("-[DisplayConnection surfaceGLES]", __LINE__, "_surface->api != apiMetal");
    return static_cast<OrvexDisplaySurfaceGLES*>(m_Surface);
}

OrvexDisplaySurfaceMTL* DisplayConnection::SurfaceMTL() const
{
    // As with the GLES accessor, the record must exist. A mismatch ends the process, because the
    // cast below would read the fields of the wrong type.
    if (m_Surface->api != apiMetal)
        displaymanager_detail::AssertionFailure("-[DisplayConnection surfaceMTL]", __LINE__, "_surface->api == apiMetal");
    return static_cast<OrvexDisplaySurfaceMTL*>(m_Surface);
}

void DisplayConnection::RecreateSurface(RenderingSurfaceParams* p)
{
    // Creates the record on the first call and does nothing later, so this method serves both the
    // first build and rebuilds.
    InitRendering();
    OrvexDisplaySurfaceBase* s = m_Surface;
    const float scale = ScreenScaleFactor(*m_Screen);
    if (m_View != nullptr)
    {
        // This call also refreshes the layer a GLES record points to, before buffers are built
        // from it. Without a view, the size already kept is used.
        const DisplayLayer& layer = Layer();
        m_ScreenSize = uikit::ScreenMode{ layer.bounds.width * scale, layer.bounds.height * scale };
    }
    const uint32_t screenW = static_cast<uint32_t>(std::max(0.0, m_ScreenSize.width));
    const uint32_t screenH = static_cast<uint32_t>(std::max(0.0, m_ScreenSize.height));
    const bool msaaSupported = GetShellStateFlags().msaaSupported;
    // The plan needs the old values; once the assignments below have run, the differences are
    // gone.
    const SurfaceRebuildPlan plan = PlanSurfaceRebuild(*s, screenW, screenH, *p, msaaSupported);

    s->disableDepthAndStencil = p->disableDepthAndStencil;
    s->useTextureCache = p->useCVTextureCache;
    s->srgb = p->srgb;
    s->systemWidth = screenW;
    s->systemHeight = screenH;
    // Each axis is settled alone: a request of 1280 by -1 on a 1920 by 1080 screen gives a target
    // of 1280 by 1080. The screen size must be stored first, as it is the fallback.
    s->targetWidth = p->renderW > 0 ? static_cast<uint32_t>(p->renderW) : s->systemWidth;
    s->targetHeight = p->renderH > 0 ? static_cast<uint32_t>(p->renderH) : s->systemHeight;
    s->msaaSamples = msaaSupported ? p->msaaSampleCount : 0;

    const bool metal = displaymanager_detail::IsMetal(s);
    OrvexDisplaySurfaceGLES* gles = metal ? nullptr : static_cast<OrvexDisplaySurfaceGLES*>(s);
    OrvexDisplaySurfaceMTL* mtls = metal ? static_cast<OrvexDisplaySurfaceMTL*>(s) : nullptr;
    // Without a context no GL buffer can be built, but the engine still hears the new sizes.
    const bool canBuild = gles == nullptr || gles->context != nullptr;
    bool screenRebuilt = false;
    // An absent screen buffer is a reason of its own, so a build is tried again even when the size
    // has not changed.
    if (canBuild && (plan.systemChanged || (gles != nullptr && gles->systemFramebuffer == 0) || (mtls != nullptr && mtls->systemColorTexture == nullptr)))
    {
        if (gles != nullptr)
            CreateScreenFramebufferGLES(gles);
        else
            CreateScreenLayerMTL(mtls);
        screenRebuilt = true;
    }
    // A new screen size rebuilds the target too, even one with a fixed size of its own.
    const bool targetRebuilt = canBuild && (plan.msaaChanged || plan.cacheChanged || plan.systemChanged || plan.targetChanged);
    if (targetRebuilt)
    {
        if (gles != nullptr)
            CreateTargetFramebufferGLES(gles);
        else
            CreateTargetTexturesMTL(mtls);
    }
    // A rebuilt GL target framebuffer has no depth attachment until the depth buffer is attached
    // again, so a change of the cache setting alone rebuilds the depth buffer too.
    const bool depthRebuilt =
        canBuild && (plan.msaaChanged || plan.depthChanged || plan.systemChanged || plan.targetChanged || (gles != nullptr && targetRebuilt));
    if (depthRebuilt)
    {
        if (gles != nullptr)
            CreateDepthBufferGLES(gles);
        else
            CreateDepthTexturesMTL(mtls);
    }
    // A new depth buffer alone must reach the engine too, or its depth handle keeps the old one.
    if (targetRebuilt || screenRebuilt || depthRebuilt)
    {
        if (gles != nullptr)
            BindEngineSurfacesGLES(gles);
        else
            BindEngineSurfacesMTL(mtls);
    }
    // The engine is told on every call, whether or not anything was rebuilt.
    EngineDisplaySurfaceRecreated(m_Screen);
}

void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    // Only noted here. Present applies it after the frame has been shown, so buffers are not
    // replaced while that frame still uses them. A later request before then replaces this one.
    m_RequestedRenderingSize = uikit::ScreenMode{ width, height };
    m_NeedRecreateSurface = true;
}

void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    if (displaymanager_detail::IsMetal(m_Surface))
    {
        PreparePresentMTL(SurfaceMTL());
        PresentScreenMTL(SurfaceMTL());
    }
    else
    {
        PreparePresentGLES(SurfaceGLES());
        PresentScreenGLES(SurfaceGLES());
    }
    if (m_NeedRecreateSurface)
    {
        // Everything but the size is carried over from the record, so that a resolution change
        // does not reset the other settings.
        RenderingSurfaceParams p;
        p.msaaSampleCount = m_Surface->msaaSamples;
        p.renderW = static_cast<int32_t>(m_RequestedRenderingSize.width);
        p.renderH = static_cast<int32_t>(m_RequestedRenderingSize.height);
        p.srgb = m_Surface->srgb;
        p.disableDepthAndStencil = m_Surface->disableDepthAndStencil;
        // Taken from whether a cache object exists, not from the stored setting.
        p.useCVTextureCache = m_Surface->textureCache != nullptr ? 1 : 0;
        RecreateSurface(&p);
        // The main display's frames go to the rebuilt buffers from the next one on.
        if (m_Surface->api != apiMetal && this == DisplayManager::Instance().MainDisplay())
            MakeEngineBackBufferGLES(SurfaceGLES());
        m_NeedRecreateSurface = false;
        // Keeps the size really in use: a request of 0 by 0 on a 1920 by 1080 screen is stored
        // back as 1920 by 1080.
        m_RequestedRenderingSize = uikit::ScreenMode{ static_cast<double>(m_Surface->targetWidth), static_cast<double>(m_Surface->targetHeight) };
    }
}

// ---- the manager -----------------------------------------------------------------------------------------

void DisplayManager::Initialize()
{
    // Has to run before the first Instance call, which would create the manager itself and make
    // this one fail.
    if (displaymanager_detail::s_Instance != nullptr)
        displaymanager_detail::AssertionFailure("+[DisplayManager Initialize]", __LINE__, "[DisplayManager Initialize] called after creating handler");
    displaymanager_detail::s_Instance = new DisplayManager();
}

bool DisplayManager::Exists() { return displaymanager_detail::s_Instance != nullptr; }

DisplayManager& DisplayManager::Instance()
{
    if (displaymanager_detail::s_Instance == nullptr)
        displaymanager_detail::s_Instance = new DisplayManager();
    return *displaymanager_detail::s_Instance;
}

void DisplayManager::DestroyForTests()
{
    // The pointer is cleared only after the destructor is done, so a call to Instance during
    // teardown finds the old manager and does not create a second.
    delete displaymanager_detail::s_Instance;
    displaymanager_detail::s_Instance = nullptr;
}

DisplayManager::DisplayManager()
{
    uikit::AddScreenObserver(this);
    for (uikit::DisplayScreen* screen : uikit::DisplayScreen::Screens())
        RegisterScreen(*screen);
    // Looked up after registration, as it is a plain pointer into the list; it is null if the main
    // screen was not listed.
    m_MainDisplay = Display(&uikit::DisplayScreen::Main());
}

DisplayManager::~DisplayManager()
{
    // Deregistered first, so that no screen notice arrives while the connections are being taken
    // apart.
    uikit::RemoveScreenObserver(this);
    // Secondary connections first: the main display's context is the one they return to.
    while (!m_Connections.empty())
        m_Connections.pop_back();
}

DisplayConnection* DisplayManager::Display(const uikit::DisplayScreen* screen) const
{
    // Screens are matched by address, and an unregistered one gives null.
    for (const auto& entry : m_Connections)
        if (entry.first == screen)
            return entry.second.get();
    return nullptr;
}

DisplayConnection* DisplayManager::DisplayForKey(const void* key, DisplayKeyKind kind) const
{
    // The kind is the only evidence of what the untyped key points to, so it is checked before the
    // cast.
    if (kind != DisplayKeyKind::Screen)
        displaymanager_detail::AssertionFailure("-[DisplayManager objectForKeyedSubscript:]", __LINE__, "DisplayManager allows only UIScreen as subscript");
    return Display(static_cast<const uikit::DisplayScreen*>(key));
}

void DisplayManager::RegisterScreen(uikit::DisplayScreen& screen)
{
    auto connection = std::make_unique<DisplayConnection>(screen);
    for (auto& entry : m_Connections)
        if (entry.first == &screen)
        {
            // The main pointer moves to the new connection before the assignment below destroys
            // the old one. Moving the unique_ptr leaves the object's address unchanged.
            if (m_MainDisplay == entry.second.get())
                m_MainDisplay = connection.get();
            entry.second = std::move(connection);
            return;
        }
    m_Connections.emplace_back(&screen, std::move(connection));
}

void DisplayManager::UpdateDisplayListInOrvex()
{
    // The engine's table has eight entries: the main screen and the first seven others.
    void* list[kEngineMaxDisplays];
    int count = 0;
    // The main screen takes the first place wherever it stands in the list, and the loop skips it
    // so that it is not entered twice.
    list[count++] = &uikit::DisplayScreen::Main();
    for (const auto& entry : m_Connections)
        if (entry.first != &uikit::DisplayScreen::Main() && count < kEngineMaxDisplays)
            list[count++] = entry.first;
    EngineUpdateDisplayList(list, count);
}

void DisplayManager::EnumerateDisplays(const std::function<void(DisplayConnection&)>& block)
{
    // Skipping connections without a record is what lets the blocks call SurfaceGLES and
    // SurfaceMTL directly. A block must not add or remove connections, since that would invalidate
    // this loop.
    for (const auto& entry : m_Connections)
        if (entry.second->Surface() != nullptr)
            block(*entry.second);
}

void DisplayManager::StartFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& c) {
        if (displaymanager_detail::IsMetal(c.Surface()))
            BeginDisplayFrameMTL(c.SurfaceMTL());
        else
            BeginDisplayFrameGLES(c.SurfaceGLES());
    });
}

void DisplayManager::EndFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& c) {
        if (displaymanager_detail::IsMetal(c.Surface()))
            EndDisplayFrameMTL(c.SurfaceMTL());
        else
            EndDisplayFrameGLES(c.SurfaceGLES());
    });
}

void DisplayManager::Present()
{
    EnumerateDisplays([](DisplayConnection& c) { c.Present(); });
}

void DisplayManager::ScreenDidConnect(uikit::DisplayScreen& screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInOrvex();
}

void DisplayManager::ScreenDidDisconnect(uikit::DisplayScreen& screen)
{
    DisplayConnection* c = Display(&screen);
    // The engine's cameras have to let go of the buffers first, because the erase below destroys
    // the connection and its surface with them.
    if (c != nullptr && c->Surface() != nullptr)
        EngineReleaseSurfaceFromCameras(c->Surface()->engineColorBuffer, c->Surface()->engineDepthBuffer);
    m_Connections.erase(std::remove_if(m_Connections.begin(), m_Connections.end(), [&](const auto& e) { return e.first == &screen; }),
                        m_Connections.end());
    // Sent after the erase, so the departed screen is no longer in the list.
    UpdateDisplayListInOrvex();
}

// ---- entry points for the engine -------------------------------------------------------------------------

void InitMainDisplayRendering()
{
    // Makes only the surface record; buffers and sizes follow with RecreateSurface.
    if (DisplayConnection* main = DisplayManager::Instance().MainDisplay())
        main->InitRendering();
}

uint64_t DisplayCount() { return DisplayManager::Instance().DisplayCount(); }

void DisplaySystemSize(uikit::DisplayScreen* screen, int* width, int* height)
{
    *width = *height = 0;
    DisplayConnection* c = DisplayManager::Instance().Display(screen);
    if (c == nullptr)
        return;
    // Asking for a size can create the view and the buffers. An unknown screen has already
    // returned with zeros.
    EnsureDisplaySurface(c);
    if (c->Surface() != nullptr)
    {
        *width = static_cast<int>(c->Surface()->systemWidth);
        *height = static_cast<int>(c->Surface()->systemHeight);
    }
}

void DisplayRenderingSize(uikit::DisplayScreen* screen, int* width, int* height)
{
    *width = *height = 0;
    DisplayConnection* c = DisplayManager::Instance().Display(screen);
    if (c == nullptr)
        return;
    EnsureDisplaySurface(c);
    // The target size, which differs from the system size when a resolution was requested: 1280 by
    // 720, say, on a 1920 by 1080 screen.
    if (c->Surface() != nullptr)
    {
        *width = static_cast<int>(c->Surface()->targetWidth);
        *height = static_cast<int>(c->Surface()->targetHeight);
    }
}

void EnsureDisplaySurface(DisplayConnection* c)
{
    if (c == nullptr)
        return;
    // CreateView refuses the main screen, so the main display must have been given its view before
    // this is reached.
    if (c->View() == nullptr)
        c->CreateView(true);
    const OrvexDisplaySurfaceBase* s = c->Surface();
    const bool metal = displaymanager_detail::IsMetal(s);
    // A null record ends the test before the casts. GLES is judged by its screen framebuffer and
    // Metal by its layer.
    const bool missing = s == nullptr || (!metal && static_cast<const OrvexDisplaySurfaceGLES*>(s)->systemFramebuffer == 0) ||
                         (metal && static_cast<const OrvexDisplaySurfaceMTL*>(s)->layer == nullptr);
    if (!missing)
        return;
    // The two sizes of -1 ask for a target as large as the screen.
    RenderingSurfaceParams p{ 0, -1, -1, 0, EngineDisableDepthAndStencilBuffers() ? 1 : 0, 0 };
    c->RecreateSurface(&p);
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    // There is nothing to go back to when the main display has no record or is the one just built.
    if (main == nullptr || main->Surface() == nullptr || main == c)
        return;
    // Work on another display's surface must not leave it as the current one, so drawing is handed
    // back to the main display.
    if (displaymanager_detail::IsMetal(main->Surface()))
        BeginDisplayFrameMTL(main->SurfaceMTL());
    else
        SetCurrentEAGLContext(MainDisplayEAGLContext());
}

EAGLContext* MainDisplayEAGLContext()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr || main->Surface() == nullptr || displaymanager_detail::IsMetal(main->Surface()))
        return nullptr;
    return main->SurfaceGLES()->context;
}

EAGLContext* GetMainDisplayEAGLContext() { return MainDisplayEAGLContext(); }

mtl::CommandQueue* MainDisplayCommandQueue()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    // IsMetal is false for null, so this covers a missing record as well as a GLES one.
    if (main == nullptr || !displaymanager_detail::IsMetal(main->Surface()))
        return nullptr;
    return main->SurfaceMTL()->commandQueue;
}

RenderSurfaceBase* MainDisplayEngineColorBuffer()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    return main != nullptr && main->Surface() != nullptr ? main->Surface()->engineColorBuffer : nullptr;
}

RenderSurfaceBase* MainDisplayEngineDepthBuffer()
{
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    return main != nullptr && main->Surface() != nullptr ? main->Surface()->engineDepthBuffer : nullptr;
}

// Without a main record both handles are null, and they are passed on as such.
void BindMainDisplayRenderTarget() { EngineSetBackBuffer(MainDisplayEngineColorBuffer(), MainDisplayEngineDepthBuffer()); }

void BeginDisplaysFrame() { DisplayManager::Instance().StartFrameRendering(); }
void EndDisplaysFrame() { DisplayManager::Instance().EndFrameRendering(); }

void ReleaseDisplaysEngineSurfaces()
{
    // Lets go of the engine's handles only; the records, contexts and native buffers stay.
    DisplayManager::Instance().EnumerateDisplays([](DisplayConnection& c) {
        if (displaymanager_detail::IsMetal(c.Surface()))
            ReleaseEngineSurfacesMTL(c.SurfaceMTL());
        else
            ReleaseEngineSurfacesGLES(c.SurfaceGLES());
    });
}

float ScreenScaleFactor(const uikit::DisplayScreen& screen)
{
    // The native scale is preferred over the general one. A value of 0 or NaN counts as 1, which
    // keeps the pixel sizes computed from it usable.
    if (const std::optional<double> native = screen.NativeScale())
    {
        if (std::isnan(*native) || *native == 0.0)
            return 1.0f;
        return static_cast<float>(*native);
    }
    return static_cast<float>(screen.Scale());
}
