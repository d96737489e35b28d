// The stand-in for the platform's OpenGL ES context kit: contexts over EGL and OpenGL ES from
// Mesa (create, share, make current, present), headless through the surfaceless platform when
// no display is wanted. Like the platform kit it gives no default framebuffer: the shell makes
// a system framebuffer with colour and depth renderbuffers and draws into that. GL entry points
// are resolved in the running program first and through EGL where that fails.
// Thread rule: a context is current on one thread at a time; the current context is per thread.
#pragma once

#include <cstdint>
#include <string>

struct EAGLContext;

enum EAGLRenderingAPI : int32_t
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

// True when an EGL display with OpenGL ES could be opened (done once, on first call); else
// false with the reason. Every other call fails quietly while this is false.
bool EAGLIsAvailable(std::string* reason = nullptr);

// A new context of the API, sharing textures and buffers with shareWith when given; null when
// EGL refuses it.
EAGLContext* EAGLCreateContext(EAGLRenderingAPI api, EAGLContext* shareWith = nullptr);
void EAGLDestroyContext(EAGLContext* context);
// Called (on the destroying thread) with every context about to be destroyed; whoever keeps
// per-context state forgets it there.
typedef void (*EAGLContextDestroyedHook)(EAGLContext* context, void* userData);
void EAGLAddContextDestroyedHook(EAGLContextDestroyedHook hook, void* userData);
void EAGLRemoveContextDestroyedHook(EAGLContextDestroyedHook hook, void* userData);
EAGLRenderingAPI EAGLGetContextAPI(const EAGLContext* context);

// Makes the context current on the calling thread (null: none); false when EGL refuses.
bool EAGLSetCurrentContext(EAGLContext* context);
EAGLContext* EAGLGetCurrentContext();

// A GL entry point by name: the running program's symbols first, then eglGetProcAddress.
void* EAGLGetProcAddress(const char* name);

// The display's rendering resources that the platform layer would give the shell: a
// framebuffer with a colour renderbuffer (RGBA8) and, when asked, a depth-stencil one.
// Made in the current context.
struct EAGLSystemFramebuffer
{
    uint32_t framebuffer = 0;
    uint32_t colorRenderbuffer = 0;
    uint32_t depthRenderbuffer = 0;
    int32_t width = 0;
    int32_t height = 0;
};
bool EAGLCreateSystemFramebuffer(int32_t width, int32_t height, bool withDepth, EAGLSystemFramebuffer* out);
void EAGLDestroySystemFramebuffer(EAGLSystemFramebuffer* framebuffer);

// Presents the system framebuffer. Headless it only flushes; a window layer installs a hook
// that copies the framebuffer to its window.
typedef bool (*EAGLPresentHook)(EAGLContext* context, const EAGLSystemFramebuffer* framebuffer, void* userData);
void EAGLSetPresentHook(EAGLPresentHook hook, void* userData);
bool EAGLPresentRenderbuffer(EAGLContext* context, const EAGLSystemFramebuffer* framebuffer);
// Frames presented so far (process-wide).
uint64_t EAGLGetPresentCount();
