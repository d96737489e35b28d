/*
 * Provides OpenGL ES contexts without a window, over a surfaceless EGL display, along with
 * offscreen framebuffers to draw into. The display is set up once, on first use, and creating or
 * switching contexts depends on its outcome. EAGLSetCurrentContext records the calling thread's
 * context, and the framebuffer functions check that record before they make GL calls. Destroying a
 * context first tells the registered listeners, then releases it. Presenting counts the call and
 * passes it to a hook if one is set, or else just flushes.
 */
#include "Platform/EAGL/EAGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <vector>

// Callers hold this by pointer, and the address serves as the context's identity for destroy hooks
// and for the current-context record.
struct EAGLContext
{
    EGLContext context;
    EAGLRenderingAPI api;
};

namespace eagl_detail
{
struct DisplayState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    bool available = false;
    std::string reason;
};

// The setup runs once per process, and other threads calling meanwhile wait for it. A failure is
// lasting: available stays false, reason says which step failed, and there is no second try.
DisplayState& Display()
{
    static DisplayState state;
    static std::once_flag once;
    std::call_once(once, [] {
        DisplayState& s = state;
        // Platform displays come from an EGL extension, so the function is looked up at run time
        // and may be absent; display then stays EGL_NO_DISPLAY.
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay != nullptr)
            s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (s.display == EGL_NO_DISPLAY)
        {
            s.reason = "no surfaceless EGL display";
            return;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(s.display, &major, &minor))
        {
            s.reason = "eglInitialize failed";
            s.display = EGL_NO_DISPLAY;
            return;
        }
        if (!eglBindAPI(EGL_OPENGL_ES_API))
        {
            s.reason = "EGL has no OpenGL ES";
            return;
        }
        // Surfaceless: the context draws only into framebuffer objects.
        const EGLint attributes[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE };
        EGLint count = 0;
        // A surface type of 0 asks for no kind of surface, where leaving it out would demand
        // window support. eglChooseConfig can succeed with no match, so count is tested too. If
        // nothing fits, a second request with EGL's default criteria follows.
        if (!eglChooseConfig(s.display, attributes, &s.config, 1, &count) || count == 0)
        {
            const EGLint any[] = { EGL_NONE };
            if (!eglChooseConfig(s.display, any, &s.config, 1, &count) || count == 0)
            {
                s.reason = "no EGL config for OpenGL ES";
                return;
            }
        }
        s.available = true;
    });
    return state;
}

// Follows EGL's own per-thread current context, and changes only in EAGLSetCurrentContext. A
// direct eglMakeCurrent call would leave it out of step.
thread_local EAGLContext* t_Current = nullptr;
std::atomic<uint64_t> s_PresentCount{ 0 };
EAGLPresentHook s_PresentHook = nullptr;
void* s_PresentHookData = nullptr;

void* ProgramSymbol(const char* name)
{
    static void* self = nullptr;
    static std::once_flag once;
    // A null path opens the program itself, so dlsym searches it and the libraries loaded with it.
    // The handle is kept for the life of the process.
    std::call_once(once, [] { self = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL); });
    return self != nullptr ? dlsym(self, name) : nullptr;
}
} // namespace eagl_detail

bool EAGLIsAvailable(std::string* reason)
{
    const eagl_detail::DisplayState& s = eagl_detail::Display();
    // The reason is written only on failure and may be null; on success the caller's string is
    // left as it was.
    if (!s.available && reason != nullptr)
        *reason = s.reason;
    return s.available;
}

// The new context is not made current. Returns null when the display is unavailable or EGL
// refuses, and otherwise the caller owns the result and ends it with EAGLDestroyContext.
EAGLContext* EAGLCreateContext(EAGLRenderingAPI api, EAGLContext* shareWith)
{
    eagl_detail::DisplayState& s = eagl_detail::Display();
    if (!s.available)
        return nullptr;
    const EGLint attributes[] = { EGL_CONTEXT_MAJOR_VERSION, api == kEAGLRenderingAPIOpenGLES3 ? 3 : 2, EGL_NONE };
    EGLContext context = eglCreateContext(s.display, s.config, shareWith != nullptr ? shareWith->context : EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return new EAGLContext{ context, api };
}

namespace eagl_detail
{
struct DestroyListener
{
    EAGLContextDestroyedHook hook;
    void* userData;
};
std::mutex s_ListenerMutex;
std::vector<DestroyListener> s_Listeners;
} // namespace eagl_detail

void EAGLAddContextDestroyedHook(EAGLContextDestroyedHook hook, void* userData)
{
    std::lock_guard<std::mutex> lock(eagl_detail::s_ListenerMutex);
    // Duplicates are kept: a pair added twice is called twice and needs two removals.
    eagl_detail::s_Listeners.push_back({ hook, userData });
}

void EAGLRemoveContextDestroyedHook(EAGLContextDestroyedHook hook, void* userData)
{
    std::lock_guard<std::mutex> lock(eagl_detail::s_ListenerMutex);
    auto& l = eagl_detail::s_Listeners;
    // Removes the first entry matching both hook and data, then returns at once because erase
    // invalidates the iterator. An unknown pair is ignored.
    for (auto it = l.begin(); it != l.end(); ++it)
        if (it->hook == hook && it->userData == userData)
        {
            l.erase(it);
            return;
        }
}

void EAGLDestroyContext(EAGLContext* context)
{
    if (context == nullptr)
        return;
    std::vector<eagl_detail::DestroyListener> listeners;
    {
        std::lock_guard<std::mutex> lock(eagl_detail::s_ListenerMutex);
        // Hooks run from a copy with the mutex released, so a hook may add or remove listeners
        // without deadlocking. Such changes take effect from the next destruction.
        listeners = eagl_detail::s_Listeners;
    }
    // Told before the context goes, while its address still names it.
    for (const auto& l : listeners)
        l.hook(context, l.userData);
    // Released from this thread first, since EGL puts off destroying a context that is still
    // current and t_Current would keep a freed address.
    if (eagl_detail::t_Current == context)
        EAGLSetCurrentContext(nullptr);
    eglDestroyContext(eagl_detail::Display().display, context->context);
    delete context;
}

// The context must not be null.
EAGLRenderingAPI EAGLGetContextAPI(const EAGLContext* context)
{
    return context->api;
}

bool EAGLSetCurrentContext(EAGLContext* context)
{
    eagl_detail::DisplayState& s = eagl_detail::Display();
    // With no display nothing can be current, so clearing counts as success and setting a context
    // fails.
    if (!s.available)
        return context == nullptr;
    const EGLBoolean ok = eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, context != nullptr ? context->context : EGL_NO_CONTEXT);
    // On failure t_Current keeps its former value.
    if (!ok)
        return false;
    eagl_detail::t_Current = context;
    return true;
}

EAGLContext* EAGLGetCurrentContext()
{
    return eagl_detail::t_Current;
}

void* EAGLGetProcAddress(const char* name)
{
    // Symbols linked into the program win over EGL's lookup. For an unknown name eglGetProcAddress
    // may still return a non-null pointer, so a result does not prove that the function is
    // supported.
    if (void* p = eagl_detail::ProgramSymbol(name))
        return p;
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Needs a current context and a positive size. On failure out is left at its defaults, so there is
// nothing for the caller to release.
bool EAGLCreateSystemFramebuffer(int32_t width, int32_t height, bool withDepth, EAGLSystemFramebuffer* out)
{
    *out = EAGLSystemFramebuffer();
    if (eagl_detail::t_Current == nullptr || width <= 0 || height <= 0)
        return false;
    // The caller's framebuffer binding is saved here and restored below; the renderbuffer binding
    // is not, and ends as 0.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &out->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, out->framebuffer);
    glGenRenderbuffers(1, &out->colorRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, out->colorRenderbuffer);
    // An ES 2 context without the RGBA8 renderbuffer extension still takes RGBA4.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    // Setting the storage again replaces the failed request on the same renderbuffer, so no new
    // name is needed.
    if (glGetError() != GL_NO_ERROR)
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, out->colorRenderbuffer);
    if (withDepth)
    {
        glGenRenderbuffers(1, &out->depthRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, out->depthRenderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        const bool packed = glGetError() == GL_NO_ERROR;
        // Falls back to 16-bit depth, which has no stencil, so the stencil attachment below is
        // then left out.
        if (!packed)
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, out->depthRenderbuffer);
        // The packed renderbuffer's stencil half counts only once it is attached as the stencil
        // too: without it the framebuffer has no stencil and every stencil test passes.
        if (packed)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, out->depthRenderbuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The status concerns the bound framebuffer, so it has to be read before the previous one is
    // bound again.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    out->width = width;
    out->height = height;
    if (!complete)
    {
        EAGLDestroySystemFramebuffer(out);
        return false;
    }
    return true;
}

// The context that owns the objects should be current. With none current, no GL call is made and
// the names are simply forgotten. The struct is reset either way, so a second call finds nothing
// to delete.
void EAGLDestroySystemFramebuffer(EAGLSystemFramebuffer* framebuffer)
{
    if (eagl_detail::t_Current != nullptr)
    {
        if (framebuffer->framebuffer != 0)
            glDeleteFramebuffers(1, &framebuffer->framebuffer);
        if (framebuffer->colorRenderbuffer != 0)
            glDeleteRenderbuffers(1, &framebuffer->colorRenderbuffer);
        if (framebuffer->depthRenderbuffer != 0)
            glDeleteRenderbuffers(1, &framebuffer->depthRenderbuffer);
    }
    *framebuffer = EAGLSystemFramebuffer();
}

void EAGLSetPresentHook(EAGLPresentHook hook, void* userData)
{
    eagl_detail::s_PresentHook = hook;
    eagl_detail::s_PresentHookData = userData;
}

bool EAGLPresentRenderbuffer(EAGLContext* context, const EAGLSystemFramebuffer* framebuffer)
{
    if (context == nullptr)
        return false;
    // Counted before the hook runs, so a present that the hook answers with false is included; one
    // with a null context is not.
    eagl_detail::s_PresentCount.fetch_add(1);
    // The hook takes the place of the flush, and its answer becomes the result. Without a hook,
    // framebuffer is not looked at and glFlush acts on the calling thread's current context.
    if (eagl_detail::s_PresentHook != nullptr)
        return eagl_detail::s_PresentHook(context, framebuffer, eagl_detail::s_PresentHookData);
    glFlush();
    return true;
}

uint64_t EAGLGetPresentCount()
{
    return eagl_detail::s_PresentCount.load();
}
