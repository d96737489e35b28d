// The full-screen view the engine draws into: it reports its pixel size and content orientation
// to the engine, forwards touches, and rebuilds the main display's surface when its size or the
// engine's surface settings change. Main thread only.
#pragma once

#include "Platform/UIKit/Window.h"

#include <cstdint>

// The rendering view's layer kind, chosen once for the selected API.
class OrvexRenderingView : public uikit::ResponderView
{
public:
    using uikit::ResponderView::ResponderView;
    enum class LayerKind
    {
        None,
        EAGL,  // OpenGL ES 2 and 3
        Metal,
    };
    static void InitializeForAPI(int api);
    static LayerKind LayerClass();
};

class OrvexView : public OrvexRenderingView
{
public:
    explicit OrvexView(const uikit::Rect& frame, double scaleFactor = 1);
    static OrvexView* InitFromMainScreen();

    void OnUpdateSurfaceSize(double width, double height);
    void LayoutSubviews() override;
    void WillRotateToOrientation(int32_t to, int32_t from);
    void DidRotate();
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();

    void TouchesBegan(const std::vector<uikit::Touch>& touches) override;
    void TouchesMoved(const std::vector<uikit::Touch>& touches) override;
    void TouchesEnded(const std::vector<uikit::Touch>& touches) override;
    void TouchesCancelled(const std::vector<uikit::Touch>& touches) override;

    int32_t ContentOrientation() const { return m_CurOrientation; }
    bool NeedsRecreate() const { return m_RecreateView; }
    double SurfaceWidth() const { return m_SurfaceWidth; }
    double SurfaceHeight() const { return m_SurfaceHeight; }
    // The Metal layer's drawable size in pixels (Metal only).
    double DrawableWidth() const { return m_DrawableWidth; }
    double DrawableHeight() const { return m_DrawableHeight; }

private:
    double m_SurfaceWidth = 0, m_SurfaceHeight = 0; // points
    int32_t m_CurOrientation = 0;
    bool m_RecreateView = false;
    double m_DrawableWidth = 0, m_DrawableHeight = 0;
};

// A subview that wants to hear about the game view's layout.
class OrvexViewLayoutListener
{
public:
    virtual ~OrvexViewLayoutListener() = default;
    virtual void OnOrvexUpdateViewLayout() = 0;
};
