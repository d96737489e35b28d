// OpenGL ES buffers of one display surface: the screen framebuffer whose colour renderbuffer
// takes its storage from the view's layer, an optional off-screen target (a texture, or one
// backed by a CoreVideo pixel buffer) when the rendering size differs from the screen or a
// cache is asked for, an optional multisampled framebuffer, the depth/stencil renderbuffer,
// and the engine's render surfaces over them; plus the scoped switching of the current
// context. Every GL call is made with the display's context current (EAGLContextScope), and
// framebuffer binding goes through the device so its cached state stays right. Building runs
// on the main thread; PreparePresentGLES / PresentScreenGLES on the thread that presents.
#pragma once

#include "Classes/Orvex/DisplayManager.h"

// Makes a context current for its lifetime and puts the previous one back; the engine's
// device is told of both switches.
class EAGLContextScope
{
public:
    explicit EAGLContextScope(EAGLContext* context);
    // With Metal surfaces nothing changes.
    explicit EAGLContextScope(const OrvexDisplaySurfaceBase* surface);
    ~EAGLContextScope();
    EAGLContextScope(const EAGLContextScope&) = delete;
    EAGLContextScope& operator=(const EAGLContextScope&) = delete;

private:
    void Enter(EAGLContext* context);
    EAGLContext* m_Previous = nullptr;
    EAGLContext* m_Current = nullptr;
};

void InitRenderingGLES();
// A new context of the same API sharing the given one's objects (null when refused).
EAGLContext* MakeSharedEAGLContext(EAGLContext* context);
void SetCurrentEAGLContext(EAGLContext* context);
EAGLContext* CurrentEAGLContext();
// Gives the bound renderbuffer the layer's backing (RGBA8 at its pixel size), or none.
void AttachLayerStorage(EAGLContext* context, DisplayLayer* layer);
void DetachLayerStorage(EAGLContext* context);

void CreateScreenFramebufferGLES(OrvexDisplaySurfaceGLES* surface);
void DestroyScreenFramebufferGLES(OrvexDisplaySurfaceGLES* surface);
void CreateTargetFramebufferGLES(OrvexDisplaySurfaceGLES* surface);
void DestroyTargetFramebufferGLES(OrvexDisplaySurfaceGLES* surface);
void CreateDepthBufferGLES(OrvexDisplaySurfaceGLES* surface);
void DestroyDepthBufferGLES(OrvexDisplaySurfaceGLES* surface);
void BindEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface);
void ReleaseEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface);
void PreparePresentGLES(OrvexDisplaySurfaceGLES* surface);
void PresentScreenGLES(OrvexDisplaySurfaceGLES* surface);
void BeginDisplayFrameGLES(OrvexDisplaySurfaceGLES* surface);
void EndDisplayFrameGLES(OrvexDisplaySurfaceGLES* surface);

// The framebuffer the engine renders a frame into: the multisampled one, else the target,
// else the screen's.
uint32_t FrameFramebufferGLES(const OrvexDisplaySurfaceGLES& surface);
// Makes the surface's engine colour and depth the device's back buffer (rendering into the
// frame framebuffer), with the surface's context current on the device.
void MakeEngineBackBufferGLES(OrvexDisplaySurfaceGLES* surface);

// Counts of the present path's GL work, for tests and statistics.
struct GLESPresentCounters
{
    uint64_t resolves = 0;
    uint64_t blits = 0;
    uint64_t presents = 0;
};
GLESPresentCounters& GetGLESPresentCounters();
