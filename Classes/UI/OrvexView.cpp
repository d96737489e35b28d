/*
 * Keeps the game view's size, orientation and rendering surface in step with the window and passes
 * touches to the engine. Layout records the new size and marks the surface as stale; the rebuild
 * waits for DidRotate or RecreateGLESSurfaceIfNeeded. The scale and the layer kind must be set
 * before a size update, because both decide the pixel sizes it stores.
 */
#include "Classes/UI/OrvexView.h"

#include "Classes/OrvexAppController.h"
#include "Classes/UI/OrientationSupport.h"

#include <cmath>

namespace orvexview_detail
{
// Shared by all rendering views. InitializeForAPI has to run before a view is built, or the
// constructor's size update skips the Metal drawable size.
OrvexRenderingView::LayerKind s_LayerKind = OrvexRenderingView::LayerKind::None;

// A scale of NaN or 0 is replaced by 1, since sizes are multiplied by it.
double MainScreenScale()
{
    const double scale = uikit::Screen::Main().NativeScale();
    return std::isnan(scale) || scale == 0 ? 1.0 : scale;
}

// Skips hooks that are not installed. The argument types are deduced from the hook and from the
// call, so they must match exactly; an int passed for a bool parameter does not compile.
template<class... Args>
void ViewCallHook(void (*function)(Args...), Args... arguments)
{
    if (function != nullptr)
        function(arguments...);
}

// The engine receives a pointer into the caller's vector together with its length, not a copy.
// Without an installed handler the touches are dropped.
void SendTouches(int phase, uikit::View* view, const std::vector<uikit::Touch>& touches)
{
    const ShellEngine& engine = GetShellEngine();
    if (engine.sendTouches != nullptr)
        engine.sendTouches(phase, view, touches.data(), static_cast<int>(touches.size()));
}
} // namespace orvexview_detail

using namespace orvexview_detail;

void OrvexRenderingView::InitializeForAPI(int api)
{
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        s_LayerKind = LayerKind::EAGL;
    else if (api == apiMetal)
        s_LayerKind = LayerKind::Metal;
    else
        s_LayerKind = LayerKind::None;
}

OrvexRenderingView::LayerKind OrvexRenderingView::LayerClass() { return s_LayerKind; }

OrvexView::OrvexView(const uikit::Rect& frame, double scaleFactor) : OrvexRenderingView(frame)
{
    SetMultipleTouchEnabled(true);
    SetExclusiveTouch(true);
    // Must come before OnUpdateSurfaceSize, which reads the scale back to compute pixels.
    SetContentScaleFactor(scaleFactor);
    // With assistive technologies on, the game still gets its touches as they are.
    SetIsAccessibilityElement(true);
    SetAccessibilityTraits(uikit::kAccessibilityTraitAllowsDirectInteraction);
    OnUpdateSurfaceSize(frame.width, frame.height);
}

OrvexView* OrvexView::InitFromMainScreen() { return new OrvexView(uikit::Screen::Main().Bounds(), MainScreenScale()); }

// Takes the size in points and reports it in pixels, cutting off fractions: 320 x 480 at scale 2
// becomes 640 x 960. The orientation that comes back replaces the stored one.
void OrvexView::OnUpdateSurfaceSize(double width, double height)
{
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    const double scale = ContentScaleFactor();
    m_CurOrientation = shell::UpdateSurfaceSizeAndOrientation(static_cast<uint32_t>(width * scale), static_cast<uint32_t>(height * scale),
                                                              ContentOrientation());
    if (LayerClass() == LayerKind::Metal)
    {
        m_DrawableWidth = width * scale;
        m_DrawableHeight = height * scale;
    }
}

void OrvexView::LayoutSubviews()
{
    const uikit::Rect bounds = Bounds();
    // Compared before OnUpdateSurfaceSize overwrites the recorded size; afterwards the two would
    // be equal and no change would be seen.
    if (bounds.width != m_SurfaceWidth || bounds.height != m_SurfaceHeight)
        m_RecreateView = true;
    OnUpdateSurfaceSize(bounds.width, bounds.height);
    for (uikit::View* child : Subviews())
        if (auto* listener = dynamic_cast<OrvexViewLayoutListener*>(child))
            listener->OnOrvexUpdateViewLayout();
}

// With a known previous orientation the turn is applied on top of the content orientation: content
// at 3 with a change from 1 to 3 turns one quarter and ends at 2.
void OrvexView::WillRotateToOrientation(int32_t to, int32_t from)
{
    if (from == kOrientationUnknown)
        m_CurOrientation = to;
    else
        m_CurOrientation = OrientationTurnedBy(ContentOrientation(), QuarterTurnsBetweenOrientations(from, to));
}

void OrvexView::DidRotate()
{
    // A turn that left the view's size alone needs no new surface, so no extra frame is run
    // either.
    if (!m_RecreateView)
        return;
    RecreateGLESSurface();
    if (GetShellStateFlags().appReady && !shell::IsPaused())
        ShellRunFrame();
}

void OrvexView::RecreateGLESSurfaceIfNeeded()
{
    int w = 0, h = 0;
    shell::RequestedResolution(&w, &h);
    const int msaa = shell::DesiredMSAASamples(0);
    const bool srgb = shell::UsesLinearColorSpace();
    const ShellDisplayHooks& display = GetShellDisplayHooks();
    if (display.mainSurfaceState == nullptr)
    {
        // No surface to compare with: only a new view size asks for a rebuild.
        if (m_RecreateView)
            RecreateGLESSurface();
        return;
    }
    const MainSurfaceState s = display.mainSurfaceState();
    // The surface is kept only if it exists, the view size is unchanged and its resolution, depth
    // setting, sample count and colour space match the request. Samples are compared only where
    // MSAA is supported, so a count that cannot be met does not force a rebuild on each call.
    const bool same = s.exists && !m_RecreateView && s.targetWidth == static_cast<uint32_t>(w) && s.targetHeight == static_cast<uint32_t>(h) &&
                      s.disableDepthAndStencil == shell::DisableDepthAndStencil() &&
                      (!GetShellStateFlags().msaaSupported || s.msaaSamples == msaa) && s.srgb == srgb;
    if (!same)
        RecreateGLESSurface();
}

// Before graphics are initialised this only clears the stale mark.
void OrvexView::RecreateGLESSurface()
{
    ShellStateFlags& flags = GetShellStateFlags();
    if (flags.graphicsInitialized)
    {
        int w = 0, h = 0;
        shell::RequestedResolution(&w, &h);
        // The display owner hands the parameters to the render delegate, rebuilds the surface
        // and gives the engine its new buffers.
        ViewCallHook(GetShellDisplayHooks().recreateMainSurface, shell::DesiredMSAASamples(0), w, h, shell::UsesLinearColorSpace(),
                 shell::DisableDepthAndStencil());
        if (flags.appReady)
        {
            // One frame is run into the new surface with skipPresent set, and the flag is lowered
            // again at once so that later frames are presented.
            flags.skipPresent = true;
            if (!shell::IsPaused())
                ShellRunFrame();
            flags.skipPresent = false;
        }
    }
    m_RecreateView = false;
}

// The four handlers differ only in the phase number, 0 to 3 in the order below, which must match
// what the engine's sendTouches expects.
void OrvexView::TouchesBegan(const std::vector<uikit::Touch>& touches) { SendTouches(0, this, touches); }
void OrvexView::TouchesMoved(const std::vector<uikit::Touch>& touches) { SendTouches(1, this, touches); }
void OrvexView::TouchesEnded(const std::vector<uikit::Touch>& touches) { SendTouches(2, this, touches); }
void OrvexView::TouchesCancelled(const std::vector<uikit::Touch>& touches) { SendTouches(3, this, touches); }
