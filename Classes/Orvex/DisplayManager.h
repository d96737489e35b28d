// Displays of the shell: one DisplayConnection per screen (its window, view and rendering
// surface record), the DisplayManager that follows screens being connected and disconnected,
// tells the engine the display list and fans the frame's begin, end and present out to every
// display with a surface, and the rule that decides which buffers a new set of surface
// parameters rebuilds. The buffers themselves are built in GlesHelper (OpenGL ES) and
// MetalSurfaces (Metal). Registration and re-creation run on the main thread; begin, end and
// present on the thread that executes the graphics device. The connection map is not locked.
#pragma once

#include "Platform/UIKit/DisplayScreen.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct EAGLContext;
struct CVTextureCache;
struct CVTexture;
struct CVPixelBuffer;
namespace mtl
{
class Device;
class CommandQueue;
class Drawable;
class MetalLayer;
class Texture;
} // namespace mtl

// ---- layers and the views that carry them ----------------------------------------------------

// The layer behind a connection's view as the surfaces see it: the view's bounds (points) and
// content scale, and the properties the surfaces set on it. For Metal it carries the drawable
// layer; for OpenGL ES the screen renderbuffer takes its storage at bounds x scale.
class DisplayLayer
{
public:
    DisplayLayer() = default;
    ~DisplayLayer();
    DisplayLayer(const DisplayLayer&) = delete;
    DisplayLayer& operator=(const DisplayLayer&) = delete;

    uikit::Rect bounds;
    double contentsScale = 1.0;
    bool opaque = false;
    // OpenGL ES drawable properties.
    bool retainedBacking = false;
    int32_t drawableColorFormat = 0; // 0: RGBA8
    // Metal layer properties.
    bool presentsWithTransaction = false;
    bool drawsAsynchronously = false;
    float backgroundColor[4] = { 0, 0, 0, 0 };

    // The backing size in pixels.
    uint32_t PixelWidth() const;
    uint32_t PixelHeight() const;
    // The Metal drawable layer, made on first use and kept with this layer.
    mtl::MetalLayer* MetalLayer();

private:
    mtl::MetalLayer* m_Metal = nullptr;
};

// The window of a secondary screen.
class DisplayWindow : public uikit::View
{
public:
    explicit DisplayWindow(const uikit::Rect& frame) : uikit::View(frame) {}
    uikit::DisplayScreen* screen = nullptr;
    bool keyAndVisible = false;
};

// ---- surface records -------------------------------------------------------------------------

// Zero-filled when made; owned by its DisplayConnection.
struct OrvexDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer;
    RenderSurfaceBase* engineDepthBuffer;
    RenderSurfaceBase* systemColorBuffer; // only when the frame is rendered off-screen
    RenderSurfaceBase* systemDepthBuffer;
    CVTextureCache* textureCache;
    CVTexture* textureCacheTexture;
    CVPixelBuffer* pixelBuffer;
    uint32_t targetWidth, targetHeight;
    uint32_t systemWidth, systemHeight;
    int32_t msaaSamples; // 0 or 1: none
    int32_t useTextureCache;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t allowScreenshot;
    int32_t api;
};

struct OrvexDisplaySurfaceGLES : OrvexDisplaySurfaceBase
{
    DisplayLayer* layer;
    EAGLContext* context; // owned
    uint32_t systemFramebuffer;
    uint32_t systemColorRenderbuffer;
    uint32_t targetFramebuffer;
    uint32_t targetColorTexture;
    uint32_t msaaFramebuffer;
    uint32_t msaaColorRenderbuffer;
    RenderSurfaceBase* resolvedColorBuffer;
    uint32_t depthRenderbuffer;
    uint32_t colorFormat;
    uint32_t depthFormat;
};

// Every Metal object here is held with a reference of its own.
struct OrvexDisplaySurfaceMTL : OrvexDisplaySurfaceBase
{
    mtl::MetalLayer* layer;
    mtl::Device* device;
    mtl::CommandQueue* commandQueue;
    mtl::Drawable* drawable;
    mtl::Texture* systemColorTexture;
    mtl::Texture* targetColorTexture;
    mtl::Texture* targetAAColorTexture;
    mtl::Texture* depthTexture;
    mtl::Texture* stencilTexture;
    uint32_t colorFormat;
    uint32_t depthFormat;
};

// The parameters a surface is rebuilt with.
struct RenderingSurfaceParams
{
    int32_t msaaSampleCount;
    int32_t renderW; // 0 or less: the screen width
    int32_t renderH; // 0 or less: the screen height
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t useCVTextureCache;
};

// Engine surface size descriptions handed with each engine surface.
RenderSurfaceDesc TargetSurfaceDesc(const OrvexDisplaySurfaceBase& surface);
RenderSurfaceDesc ScreenSurfaceDesc(const OrvexDisplaySurfaceBase& surface);

// What a rebuild must redo, decided from the surface before the parameters are stored.
struct SurfaceRebuildPlan
{
    bool systemChanged = false;
    bool msaaChanged = false;
    bool targetChanged = false;
    bool cacheChanged = false;
    bool depthChanged = false;
};
SurfaceRebuildPlan PlanSurfaceRebuild(const OrvexDisplaySurfaceBase& surface, uint32_t screenWidth, uint32_t screenHeight,
                                      const RenderingSurfaceParams& params, bool msaaSupported);

// ---- connections and the manager -------------------------------------------------------------

class DisplayConnection
{
public:
    explicit DisplayConnection(uikit::DisplayScreen& screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The main screen's connection takes the application's window and view (the view's
    // content scale is the layer's scale).
    void CreateWithWindow(uikit::View* window, uikit::View* view);
    // Secondary screens only: a window of the screen's bounds and a rendering (or plain) view.
    void CreateView(bool useForRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);

    // Makes the surface record of the selected API once.
    void InitRendering();
    void RecreateSurface(RenderingSurfaceParams* params);
    // Takes effect at the next present of this display.
    void RequestRenderingResolution(double width, double height);
    void Present();

    OrvexDisplaySurfaceBase* Surface() const { return m_Surface; }
    OrvexDisplaySurfaceGLES* SurfaceGLES() const;
    OrvexDisplaySurfaceMTL* SurfaceMTL() const;
    uikit::DisplayScreen* Screen() const { return m_Screen; }
    // The view's layer, its bounds and scale brought up to date with the view.
    DisplayLayer& Layer();
    uikit::View* Window() const { return m_Window; }
    uikit::View* View() const { return m_View; }
    uikit::ScreenMode ScreenSize() const { return m_ScreenSize; }
    uikit::ScreenMode RequestedRenderingSize() const { return m_RequestedRenderingSize; }
    bool NeedsRecreateSurface() const { return m_NeedRecreateSurface; }

private:
    void ReleaseSurface();

    bool m_NeedRecreateSurface = false;
    uikit::ScreenMode m_RequestedRenderingSize{ -1, -1 };
    uikit::DisplayScreen* m_Screen;
    uikit::View* m_Window = nullptr;
    uikit::View* m_View = nullptr;
    uikit::ScreenMode m_ScreenSize;
    OrvexDisplaySurfaceBase* m_Surface = nullptr;
    // Typed slots of the record that stay empty: SurfaceGLES and SurfaceMTL hand out m_Surface.
    [[maybe_unused]] void* m_SurfaceGLES = nullptr;
    [[maybe_unused]] void* m_SurfaceMTL = nullptr;
    DisplayLayer m_Layer;
    // The window and view a secondary connection made itself.
    std::unique_ptr<DisplayWindow> m_OwnedWindow;
    std::unique_ptr<uikit::View> m_OwnedView;
};

// What an untyped key handed to the display subscript is.
enum class DisplayKeyKind
{
    Screen, // a uikit::DisplayScreen
    Other,
};

class DisplayManager : public uikit::ScreenObserver
{
public:
    // Initialize after the manager exists is an assertion failure.
    static void Initialize();
    static DisplayManager& Instance();
    static bool Exists(); // whether Instance has made the manager
    // For tests: drops the manager and every connection.
    static void DestroyForTests();

    DisplayConnection* MainDisplay() const { return m_MainDisplay; }
    uint64_t DisplayCount() const { return m_Connections.size(); }
    bool DisplayAvailable(const uikit::DisplayScreen* screen) const { return Display(screen) != nullptr; }
    DisplayConnection* Display(const uikit::DisplayScreen* screen) const;
    // The checked subscript: a key of any other kind is an assertion failure.
    DisplayConnection* DisplayForKey(const void* key, DisplayKeyKind kind) const;
    void RegisterScreen(uikit::DisplayScreen& screen);
    void UpdateDisplayListInOrvex();
    // Connections that have a surface, in registration order.
    void EnumerateDisplays(const std::function<void(DisplayConnection&)>& block);
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();

    void ScreenDidConnect(uikit::DisplayScreen& screen) override;
    void ScreenDidDisconnect(uikit::DisplayScreen& screen) override;

private:
    DisplayManager();
    ~DisplayManager() override;

    std::vector<std::pair<uikit::DisplayScreen*, std::unique_ptr<DisplayConnection>>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
    // The count's slot stays unused: DisplayCount answers from the connection list.
    [[maybe_unused]] uint64_t m_DisplayCount = 0;
};

// ---- entry points for the engine -------------------------------------------------------------

void InitMainDisplayRendering();
uint64_t DisplayCount();
void DisplaySystemSize(uikit::DisplayScreen* screen, int* width, int* height);
void DisplayRenderingSize(uikit::DisplayScreen* screen, int* width, int* height);
void EnsureDisplaySurface(DisplayConnection* connection);
EAGLContext* MainDisplayEAGLContext();
EAGLContext* GetMainDisplayEAGLContext(); // the same context, for the video player
mtl::CommandQueue* MainDisplayCommandQueue();
RenderSurfaceBase* MainDisplayEngineColorBuffer();
RenderSurfaceBase* MainDisplayEngineDepthBuffer();
void BindMainDisplayRenderTarget();
void BeginDisplaysFrame();
void EndDisplaysFrame();
void ReleaseDisplaysEngineSurfaces();
float ScreenScaleFactor(const uikit::DisplayScreen& screen);
