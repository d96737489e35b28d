/*
 * Builds and tears down the GL objects behind one display surface, wraps them in engine render
 * surfaces, and carries a finished frame to the screen. A frame is drawn into the multisampled,
 * off-screen or screen framebuffer, then PreparePresentGLES resolves and blits it towards the
 * screen's colour renderbuffer, which PresentScreenGLES shows. The surface struct holds the shared
 * state: a zero GL name or a null engine handle means the object does not exist, and later steps
 * choose their path from that. Creation runs screen, target, depth, then BindEngineSurfacesGLES
 * and MakeEngineBackBufferGLES, because each step reads names or formats left by the earlier ones.
 * Raw GL calls bypass the device's cached bindings, so paths that delete objects or rebind for
 * presenting end by invalidating that cache.
 */
#include "Classes/Orvex/GlesHelper.h"

#include "Classes/Orvex/CVTextureCache.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"

#include <GLES2/gl2ext.h>

#include <cassert>

namespace gleshelper_detail
{
// The API constants grow with the version, so the comparison is true for ES 3 (3 > 2) and false
// for ES 2. A null context counts as not ES 3.
bool IsES3(const EAGLContext* context) { return context != nullptr && EAGLGetContextAPI(context) > kEAGLRenderingAPIOpenGLES2; }

// The device keeps one set of cached bindings; it must know which context is current.
void TellEngineCurrentContext(EAGLContext* context)
{
    // A null context is not reported: when a scope restores "no context", the device keeps the
    // last one it was told about.
    if (GfxDeviceGLES* d = GetExecutingGfxDeviceGLES())
        if (context != nullptr)
            d->SetActiveContext(context);
}

// target 0 = draw, 1 = read, through the device's cached binding state.
void BindFramebuffer(int target, uint32_t name)
{
    // With a device the bind goes through its cache, and the name is paired with the current
    // context because framebuffer names are not shared between contexts. The raw call below is
    // reached only when no device is executing.
    if (GfxDeviceGLES* d = GetExecutingGfxDeviceGLES())
    {
        d->GetGL().BindFramebuffer(target, GLNameInContext{ name, EAGLGetCurrentContext() });
        return;
    }
    const bool es3 = IsES3(EAGLGetCurrentContext());
    glBindFramebuffer(!es3 ? GL_FRAMEBUFFER : target == 0 ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, name);
}

// Gives the enum for raw GL calls that follow BindFramebuffer with the same target number. ES 2
// core has a single binding point, so both numbers give GL_FRAMEBUFFER there.
GLenum FramebufferTarget(int target)
{
    if (!IsES3(EAGLGetCurrentContext()))
        return GL_FRAMEBUFFER;
    return target == 0 ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER;
}

bool HasExtension(const char* name)
{
    // Without an executing device the answer is false, which a caller cannot tell from a missing
    // extension.
    GfxDeviceGLES* d = GetExecutingGfxDeviceGLES();
    return d != nullptr && d->GetGL().HasExtension(name);
}

int FormatIndex(uint32_t glFormat)
{
    GfxDeviceGLES* d = GetExecutingGfxDeviceGLES();
    return d != nullptr ? d->GetGL().FormatIndexOfGLFormat(glFormat) : 0;
}

RenderSurfaceBase* CreateSurface(RenderSurfaceBase* existing, bool color, uint32_t texture, uint32_t renderbuffer, uint32_t glFormat,
                                 const RenderSurfaceDesc& desc)
{
    return EngineCreateRenderSurfaceGLES(existing, color, texture, renderbuffer, FormatIndex(glFormat), desc);
}

// Records which GL framebuffer already holds this colour and depth pair. The name is stored with
// the current context, so the caller must have the surface's context current. Without a device or
// a colour surface nothing is recorded.
void RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* d = GetExecutingGfxDeviceGLES();
    if (d == nullptr || color == nullptr)
        return;
    RenderTargetBinding binding;
    binding.color[0] = color;
    binding.colorCount = 1;
    binding.depth = depth;
    binding.cubemapFace = -1;
    d->GetFramebufferCache().RegisterFramebuffer(binding, GLNameInContext{ framebuffer, EAGLGetCurrentContext() });
}

// Names deleted here may come back from the next glGen*: the device must not trust its
// cached bindings of them.
void ForgetDeviceBindings()
{
    if (GfxDeviceGLES* d = GetExecutingGfxDeviceGLES())
        d->InvalidateState();
}

// Signatures of the ES 2 extension entry points, which are looked up by name at run time; ES 3 has
// the first and last as core functions.
typedef void (*RenderbufferStorageMultisampleAPPLE)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
typedef void (*ResolveMultisampleFramebufferAPPLE)();
typedef void (*DiscardFramebufferEXT)(GLenum, GLsizei, const GLenum*);

// Allocates storage for the renderbuffer bound to GL_RENDERBUFFER, so the caller binds it first.
// On ES 2 without the entry point the call does nothing and the renderbuffer stays without
// storage.
void RenderbufferStorageMultisample(const EAGLContext* context, int samples, uint32_t format, uint32_t width, uint32_t height)
{
    if (IsES3(context))
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    else if (auto f = reinterpret_cast<RenderbufferStorageMultisampleAPPLE>(EAGLGetProcAddress("glRenderbufferStorageMultisampleAPPLE")))
        f(GL_RENDERBUFFER, samples, format, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

// Drops attachments whose contents are not needed any more (tile-based GPUs skip writing them).
void Invalidate(const EAGLContext* context, GLenum target, GLsizei count, const GLenum* attachments)
{
    // Discarding only saves memory traffic, so doing nothing when ES 2 lacks the extension leaves
    // the picture the same. The framebuffer must already be bound to the given target.
    if (IsES3(context))
        glInvalidateFramebuffer(target, count, attachments);
    else if (GetDisplayRenderingCaps().discardSupported)
        if (auto f = reinterpret_cast<DiscardFramebufferEXT>(EAGLGetProcAddress("glDiscardFramebufferEXT")))
            f(target, count, attachments);
}

// The GL texture behind an engine surface made over a shell texture is the shell's: the engine
// forgets it before destroying the surface, so a name the shell already reused is not deleted.
void DropShellTexture(RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->textureID == 0)
        return;
    // The record's GL name is zeroed before DeleteTexture, so the engine finds no name to delete.
    // Clearing textureID afterwards turns a second call on the same surface into a no-op.
    if (TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(surface->textureID))
        r->texture = 0;
    if (GfxDevice* d = GetExecutingGfxDevice())
        d->DeleteTexture(surface->textureID);
    surface->textureID = 0;
}

// Takes the handle by reference and leaves it null, so repeated calls are harmless and later null
// tests see that the surface is gone. The texture is dropped first because the surface must still
// exist to give its textureID.
void DestroyShellSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    DropShellTexture(surface);
    EngineDestroyRenderSurface(surface);
    surface = nullptr;
}

// The device's requested and active setups may still name surfaces about to be destroyed (the
// screen's, after the last blit): they move to the context's default setup first.
void ReleaseDeviceSetups()
{
    GfxDeviceGLES* d = GetExecutingGfxDeviceGLES();
    if (d == nullptr || !d->GetContextRegistry().HasCurrent())
        return;
    // Selecting the default setup changes what is requested; ApplyPending then makes it active at
    // once, so neither setup refers to the old surfaces when the caller destroys them.
    FramebufferCacheGLES& fb = d->GetFramebufferCache();
    fb.SelectSetup(0, false);
    fb.ApplyPending();
}

// Running totals over all displays. Nothing here resets them, so the work of one frame is the
// difference between two readings.
GLESPresentCounters s_Counters;
} // namespace gleshelper_detail

GLESPresentCounters& GetGLESPresentCounters() { return gleshelper_detail::s_Counters; }

// ---- contexts --------------------------------------------------------------------------------

EAGLContextScope::EAGLContextScope(EAGLContext* context) { Enter(context); }

// For a null or Metal surface both members stay null, so the destructor sees them equal and leaves
// the current context alone. The api test also has to come before the cast, which is valid only
// for a GLES surface.
EAGLContextScope::EAGLContextScope(const OrvexDisplaySurfaceBase* surface)
{
    if (surface == nullptr || surface->api == apiMetal)
        return;
    Enter(static_cast<const OrvexDisplaySurfaceGLES*>(surface)->context);
}

// Remembers the context that was current and switches only when the new one differs. Nested scopes
// on one context, as when a Create function calls its Destroy counterpart, therefore cost no
// switch, and the inner one does not undo the outer.
void EAGLContextScope::Enter(EAGLContext* context)
{
    m_Previous = EAGLGetCurrentContext();
    m_Current = context;
    if (m_Current != m_Previous)
    {
        EAGLSetCurrentContext(m_Current);
        gleshelper_detail::TellEngineCurrentContext(m_Current);
    }
}

EAGLContextScope::~EAGLContextScope()
{
    // Scopes must end in the reverse order of their creation, which local variables guarantee;
    // otherwise a stale context would be put back.
    if (m_Current != m_Previous)
    {
        EAGLSetCurrentContext(m_Previous);
        gleshelper_detail::TellEngineCurrentContext(m_Previous);
    }
}

// Fills in the capabilities that the create and present functions branch on, so it has to run
// before them. On ES 2 they come from the device's extension list, and with no executing device
// all three end up false; on ES 3 the features are core and are simply set.
void InitRenderingGLES()
{
    const int32_t api = OrvexSelectedRenderingAPI();
    assert((api == apiOpenGLES2 || api == apiOpenGLES3) && "api == apiOpenGLES2 || api == apiOpenGLES3");
    DisplayRenderingCaps& caps = GetDisplayRenderingCaps();
    if (api == apiOpenGLES2)
    {
        caps.discardSupported = gleshelper_detail::HasExtension("GL_EXT_discard_framebuffer");
        GetShellStateFlags().msaaSupported = gleshelper_detail::HasExtension("GL_APPLE_framebuffer_multisample");
        caps.packedDepthStencil = gleshelper_detail::HasExtension("GL_OES_packed_depth_stencil");
    }
    else
    {
        caps.discardSupported = true;
        GetShellStateFlags().msaaSupported = true;
        caps.packedDepthStencil = true;
    }
}

// The same API version is used because contexts in one share group must match. Textures and
// renderbuffers are visible in both contexts, while framebuffer objects stay private to the
// context that made them.
EAGLContext* MakeSharedEAGLContext(EAGLContext* context)
{
    if (context == nullptr)
        return nullptr;
    return EAGLCreateContext(EAGLGetContextAPI(context), context);
}

// Switches GL only and does not inform the engine's device, unlike EAGLContextScope.
void SetCurrentEAGLContext(EAGLContext* context) { EAGLSetCurrentContext(context); }
EAGLContext* CurrentEAGLContext() { return EAGLGetCurrentContext(); }

// Works on whatever renderbuffer is bound in the current context, so it returns early when the
// given context is not the current one. A missing layer or one with a zero side also leaves the
// renderbuffer without storage.
void AttachLayerStorage(EAGLContext* context, DisplayLayer* layer)
{
    if (context == nullptr || EAGLGetCurrentContext() != context)
        return;
    if (layer == nullptr || layer->PixelWidth() == 0 || layer->PixelHeight() == 0)
        return;
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(layer->PixelWidth()), static_cast<GLsizei>(layer->PixelHeight()));
    if (glGetError() != GL_NO_ERROR) // an ES 2 context without RGBA8 renderbuffers
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, static_cast<GLsizei>(layer->PixelWidth()), static_cast<GLsizei>(layer->PixelHeight()));
}

// The storage goes with the renderbuffer, which is deleted right after.
void DetachLayerStorage(EAGLContext*) {}

// ---- screen framebuffer ------------------------------------------------------------------------

void CreateScreenFramebufferGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace gleshelper_detail;
    EAGLContextScope scope(surface);
    // Destroying first lets this function be called again, for instance after a resize, without
    // leaking the earlier names.
    DestroyScreenFramebufferGLES(surface);
    if (surface->layer != nullptr)
    {
        surface->layer->opaque = true;
        surface->layer->retainedBacking = false;
        surface->layer->drawableColorFormat = 0;
    }
    // CreateTargetFramebufferGLES reuses this format for the multisampled colour, and
    // BindEngineSurfacesGLES passes it to the engine, so the screen framebuffer has to be built
    // before either runs.
    surface->colorFormat = GL_RGBA8;
    glGenRenderbuffers(1, &surface->systemColorRenderbuffer);
    // The bind must precede AttachLayerStorage, which allocates for the bound renderbuffer and
    // takes no name.
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    AttachLayerStorage(surface->context, surface->layer);
    glGenFramebuffers(1, &surface->systemFramebuffer);
    BindFramebuffer(0, surface->systemFramebuffer);
    glFramebufferRenderbuffer(FramebufferTarget(0), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRenderbuffer);
}

void DestroyScreenFramebufferGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace gleshelper_detail;
    EAGLContextScope scope(surface);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Both binding points are released before the framebuffer is deleted, so neither the device
    // nor GL goes on using a name that is about to disappear.
    BindFramebuffer(0, 0);
    BindFramebuffer(1, 0);
    if (surface->systemColorRenderbuffer != 0)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        DetachLayerStorage(surface->context);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &surface->systemColorRenderbuffer);
        surface->systemColorRenderbuffer = 0;
    }
    // Without an off-screen framebuffer the depth renderbuffer belongs to the screen's.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0 && surface->depthRenderbuffer != 0)
    {
        glDeleteRenderbuffers(1, &surface->depthRenderbuffer);
        surface->depthRenderbuffer = 0;
    }
    if (surface->systemFramebuffer != 0)
    {
        glDeleteFramebuffers(1, &surface->systemFramebuffer);
        surface->systemFramebuffer = 0;
    }
    ForgetDeviceBindings();
}

// ---- target and multisampled framebuffers ------------------------------------------------------

void CreateTargetFramebufferGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace gleshelper_detail;
    EAGLContextScope scope(surface);
    DestroyTargetFramebufferGLES(surface);
    // An off-screen target is made only when needed. A 1280x720 rendering size on a 1920x1080
    // screen gets one; equal sizes without the texture cache get none, and targetColorTexture
    // stays 0, which later makes PreparePresentGLES skip the blit.
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight || surface->useTextureCache)
    {
        // Stays true when no cache is asked for and also when CreateSurfaceCacheTarget fails, so a
        // failed cache falls back to an ordinary texture.
        bool plain = true;
        if (surface->useTextureCache && CreateSurfaceCacheTarget(surface))
        {
            surface->targetColorTexture = GetGLTextureFromCVTextureCache(surface->textureCacheTexture);
            plain = false;
        }
        if (plain)
            glGenTextures(1, &surface->targetColorTexture);
        // The texture binds here go straight to GL, behind the device's cache. Putting the old
        // binding back at the end keeps that cache correct.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, surface->targetColorTexture);
        // The texture has only level 0, and GL's default minifying filter expects mipmaps, which
        // would make it incomplete. Linear filtering also suits the scaling blit to the screen.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A cache-backed texture already has its storage from the pixel buffer; only the plain one
        // is allocated here, with undefined contents.
        if (plain)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(surface->targetWidth), static_cast<GLsizei>(surface->targetHeight), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &surface->targetFramebuffer);
        BindFramebuffer(0, surface->targetFramebuffer);
        glFramebufferTexture2D(FramebufferTarget(0), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorTexture, 0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    // A sample count of 0 or 1 means no multisampling. This block stands apart from the one above,
    // so a surface can have either framebuffer, both or none.
    if (GetShellStateFlags().msaaSupported && surface->msaaSamples > 1)
    {
        glGenRenderbuffers(1, &surface->msaaColorRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        glGenFramebuffers(1, &surface->msaaFramebuffer);
        BindFramebuffer(0, surface->msaaFramebuffer);
        RenderbufferStorageMultisample(surface->context, surface->msaaSamples, surface->colorFormat, surface->targetWidth, surface->targetHeight);
        glFramebufferRenderbuffer(FramebufferTarget(0), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
    }
}

void DestroyTargetFramebufferGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace gleshelper_detail;
    EAGLContextScope scope(surface);
    // A cache-backed texture belongs to its CoreVideo texture.
    if (surface->targetColorTexture != 0 && surface->textureCacheTexture == nullptr)
        glDeleteTextures(1, &surface->targetColorTexture);
    // The name is cleared in both cases, but deleted above only when no CoreVideo texture owns it.
    // That ownership test reads textureCacheTexture, so it has to stay ahead of
    // ReleaseSurfaceCacheTarget.
    surface->targetColorTexture = 0;
    BindFramebuffer(0, 0);
    BindFramebuffer(1, 0);
    ReleaseSurfaceCacheTarget(surface);
    if (surface->targetFramebuffer != 0)
        glDeleteFramebuffers(1, &surface->targetFramebuffer);
    if (surface->msaaColorRenderbuffer != 0)
        glDeleteRenderbuffers(1, &surface->msaaColorRenderbuffer);
    if (surface->msaaFramebuffer != 0)
        glDeleteFramebuffers(1, &surface->msaaFramebuffer);
    // Zeroing matters as much as deleting: FrameFramebufferGLES, the depth code and the present
    // path all take a non-zero name to mean that the framebuffer exists.
    surface->targetFramebuffer = 0;
    surface->msaaColorRenderbuffer = 0;
    surface->msaaFramebuffer = 0;
    ForgetDeviceBindings();
}

// ---- depth ---------------------------------------------------------------------------------------

void CreateDepthBufferGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace gleshelper_detail;
    EAGLContextScope scope(surface);
    DestroyDepthBufferGLES(surface);
    // The test follows the destroy, so turning depth off on an existing surface also removes the
    // buffer it had. depthRenderbuffer then stays 0 and BindEngineSurfacesGLES uses a dummy depth
    // surface.
    if (surface->disableDepthAndStencil)
        return;
    const bool packed = GetDisplayRenderingCaps().packedDepthStencil;
    // Without packed depth-stencil support the surface gets depth alone and no stencil attachment.
    surface->depthFormat = packed ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24_OES;
    glGenRenderbuffers(1, &surface->depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer);
    // The condition matches the one for the multisampled colour in CreateTargetFramebufferGLES.
    // The two must agree, since a framebuffer whose attachments differ in sample count is
    // incomplete.
    if (GetShellStateFlags().msaaSupported && surface->msaaSamples > 1)
        RenderbufferStorageMultisample(surface->context, surface->msaaSamples, surface->depthFormat, surface->targetWidth, surface->targetHeight);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, static_cast<GLsizei>(surface->targetWidth), static_cast<GLsizei>(surface->targetHeight));
    // Same order of preference as FrameFramebufferGLES: depth goes to the framebuffer the frame is
    // drawn into. The screen and target framebuffers must therefore be created first.
    const uint32_t framebuffer = surface->msaaFramebuffer != 0 ? surface->msaaFramebuffer
                                 : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                   : surface->systemFramebuffer;
    BindFramebuffer(0, framebuffer);
    glFramebufferRenderbuffer(FramebufferTarget(0), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
    // A packed format holds both parts, so the same renderbuffer is attached a second time as
    // stencil.
    if (packed)
        glFramebufferRenderbuffer(FramebufferTarget(0), GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
}

void DestroyDepthBufferGLES(OrvexDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    if (surface->depthRenderbuffer != 0)
        glDeleteRenderbuffers(1, &surface->depthRenderbuffer);
    surface->depthRenderbuffer = 0;
}

// ---- engine surfaces -------------------------------------------------------------------------------

uint32_t FrameFramebufferGLES(const OrvexDisplaySurfaceGLES& surface)
{
    // The order follows the path of a frame backwards from the drawing end. With names msaa 5,
    // target 3 and system 1 the result is 5; with msaa 0 it is 3; with both 0 it is 1.
    if (surface.msaaFramebuffer != 0)
        return surface.msaaFramebuffer;
    if (surface.targetFramebuffer != 0)
        return surface.targetFramebuffer;
    return surface.systemFramebuffer;
}

// Wraps the current GL objects in engine surfaces, so it must run again whenever a framebuffer,
// texture or renderbuffer of the surface is recreated. The old names would otherwise stay in the
// engine's surfaces and its framebuffer cache.
void BindEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace gleshelper_detail;
    EAGLContextScope scope(surface);
    // Exactly one of the two is filled in, by the same order as FrameFramebufferGLES, so the
    // colour surface describes the real attachment of the framebuffer registered below.
    uint32_t texture = 0, renderbuffer = 0;
    if (surface->msaaFramebuffer != 0)
        renderbuffer = surface->msaaColorRenderbuffer;
    else if (surface->targetFramebuffer != 0)
        texture = surface->targetColorTexture;
    else
        renderbuffer = surface->systemColorRenderbuffer;
    const uint32_t framebuffer = FrameFramebufferGLES(*surface);
    const RenderSurfaceDesc target = TargetSurfaceDesc(*surface);
    const RenderSurfaceDesc screen = ScreenSurfaceDesc(*surface);
    // A colour that moves from a texture to a renderbuffer must not keep the old texture's record.
    DropShellTexture(surface->engineColorBuffer);
    // The existing handle is passed in here, whereas the screen and resolved surfaces below are
    // destroyed and created from null.
    surface->engineColorBuffer = CreateSurface(surface->engineColorBuffer, true, texture, renderbuffer, surface->colorFormat, target);
    if (surface->depthRenderbuffer != 0)
        surface->engineDepthBuffer = CreateSurface(surface->engineDepthBuffer, false, 0, surface->depthRenderbuffer, surface->depthFormat, target);
    else
        surface->engineDepthBuffer = EngineCreateDummySurface(surface->engineDepthBuffer, false, target);
    RegisterFramebuffer(surface->engineColorBuffer, surface->engineDepthBuffer, framebuffer);

    // The surfaces of the screen exist only while the frame is drawn elsewhere.
    ReleaseDeviceSetups();
    DestroyShellSurface(surface->systemColorBuffer);
    DestroyShellSurface(surface->systemDepthBuffer);
    // When the frame is drawn straight into the screen's framebuffer, engineColorBuffer already
    // stands for the screen and these two stay null.
    if (surface->msaaFramebuffer != 0 || surface->targetFramebuffer != 0)
    {
        surface->systemColorBuffer = CreateSurface(nullptr, true, 0, surface->systemColorRenderbuffer, surface->colorFormat, screen);
        surface->systemDepthBuffer = EngineCreateDummySurface(nullptr, false, screen);
        RegisterFramebuffer(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFramebuffer);
    }
    // Needed only with both multisampling and a target: engineColorBuffer is then the multisampled
    // renderbuffer, and the blit has to read the texture it was resolved into. With a target
    // alone, engineColorBuffer is that texture.
    DestroyShellSurface(surface->resolvedColorBuffer);
    if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
        surface->resolvedColorBuffer = CreateSurface(nullptr, true, surface->targetColorTexture, 0, surface->colorFormat, target);
}

void ReleaseEngineSurfacesGLES(OrvexDisplaySurfaceGLES* surface)
{
    EAGLContextScope scope(surface);
    // Must come before the loop, since the device's setups could otherwise still point at surfaces
    // being destroyed.
    gleshelper_detail::ReleaseDeviceSetups();
    // Addresses of the fields, not copies of the handles, so that DestroyShellSurface nulls the
    // members of the surface itself.
    RenderSurfaceBase** handles[] = { &surface->engineColorBuffer, &surface->systemColorBuffer, &surface->engineDepthBuffer,
                                      &surface->systemDepthBuffer, &surface->resolvedColorBuffer };
    for (RenderSurfaceBase** h : handles)
        gleshelper_detail::DestroyShellSurface(*h);
}

void MakeEngineBackBufferGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace gleshelper_detail;
    EAGLContextScope scope(surface);
    GfxDeviceGLES* d = GetExecutingGfxDeviceGLES();
    // Nothing happens until BindEngineSurfacesGLES has created the colour surface, so that call
    // comes first.
    if (d == nullptr || surface->engineColorBuffer == nullptr)
        return;
    // The context's default setup, the device and the engine are each given the same pair.
    // Updating only some of them would leave the others with an earlier surface.
    d->GetFramebufferCache().SetupDefault(GLNameInContext{ FrameFramebufferGLES(*surface), surface->context }, surface->engineColorBuffer,
                                          surface->engineDepthBuffer);
    d->SetBackBufferSurfaces(surface->engineColorBuffer, surface->engineDepthBuffer);
    EngineSetBackBuffer(surface->engineColorBuffer, surface->engineDepthBuffer);
}

// ---- frame and present -----------------------------------------------------------------------------

void BeginDisplayFrameGLES(OrvexDisplaySurfaceGLES*) {}
void EndDisplayFrameGLES(OrvexDisplaySurfaceGLES*) {}

// The steps depend on their order: the resolve makes a single-sampled picture, the screenshot and
// the plugin see it, the blit copies it to the screen, and only then are the sources discarded.
// Call it before PresentScreenGLES.
void PreparePresentGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace gleshelper_detail;
    EAGLContextScope scope(surface);
    const bool es3 = IsES3(surface->context);
    const GLenum depthStencil[2] = { GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT };
    if (GetShellStateFlags().msaaSupported && surface->msaaSamples > 1)
    {
        // Read is the multisampled source. Draw is the target if there is one, so the picture can
        // still be scaled, or else the screen directly.
        BindFramebuffer(1, surface->msaaFramebuffer);
        BindFramebuffer(0, surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer);
        // Only colour is resolved, so depth and stencil of the multisampled framebuffer can be
        // dropped now. It is bound for reading, hence the read target; ES 2 takes that enum from
        // the Apple extension.
        Invalidate(surface->context, es3 ? GL_READ_FRAMEBUFFER : GL_READ_FRAMEBUFFER_APPLE, 2, depthStencil);
        if (es3)
        {
            const GLint w = static_cast<GLint>(surface->targetWidth), h = static_cast<GLint>(surface->targetHeight);
            // Source and destination rectangles are equal because a multisampled blit cannot
            // scale. At 1280x720 both are (0, 0, 1280, 720), and any stretching to the screen is
            // left to EngineBlitToBackBuffer. Without a target the rendering size was found equal
            // to the screen's, so the rectangle covers it.
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        else if (auto f = reinterpret_cast<ResolveMultisampleFramebufferAPPLE>(EAGLGetProcAddress("glResolveMultisampleFramebufferAPPLE")))
            f();
        ++s_Counters.resolves;
    }
    if (surface->allowScreenshot && EngineIsScreenshotRequested())
    {
        // Reads the resolved framebuffer, since pixels cannot be read back from a multisampled
        // one; this is why the capture follows the resolve.
        BindFramebuffer(1, surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer);
        EngineCaptureScreenshot();
    }
    if (RenderPluginDelegate* delegate = ShellRenderDelegate())
        if (delegate->Answers(kRenderPluginFrameResolved))
            delegate->OnFrameResolved();
    if (surface->targetColorTexture != 0)
    {
        // The blit runs in the main display's context. The scope closes with this block, so the
        // discards below are again made in the surface's own context, where its framebuffers
        // exist.
        EAGLContextScope mainScope(MainDisplayEAGLContext());
        // The resolve, the screenshot and the frame's own binds may have left state the device's
        // caches do not describe; the blit starts from a clean slate.
        ForgetDeviceBindings();
        assert(surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0 && "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        // Falls back to engineColorBuffer when there is no resolved surface, that is, when the
        // frame was drawn directly into the target texture.
        EngineBlitToBackBuffer(surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer : surface->engineColorBuffer,
                               surface->systemColorBuffer, surface->systemDepthBuffer);
        ++s_Counters.blits;
    }
    // Comes after the blit, which still reads the target's colour; discarding earlier could lose
    // the picture.
    if (GetDisplayRenderingCaps().discardSupported)
    {
        const GLenum all[3] = { GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT };
        if (surface->msaaFramebuffer != 0)
        {
            BindFramebuffer(1, surface->msaaFramebuffer);
            Invalidate(surface->context, es3 ? GL_READ_FRAMEBUFFER : GL_READ_FRAMEBUFFER_APPLE, 3, all);
        }
        if (surface->targetFramebuffer != 0)
        {
            BindFramebuffer(0, surface->targetFramebuffer);
            Invalidate(surface->context, FramebufferTarget(0), 3, all);
        }
        // Only depth and stencil are dropped here. The colour of the screen's framebuffer is the
        // picture about to be presented and must survive.
        BindFramebuffer(0, surface->systemFramebuffer);
        Invalidate(surface->context, FramebufferTarget(0), 2, depthStencil);
    }
    // The resolve and the discards bound framebuffers behind the device's caches: without this
    // the next frame draws into the system framebuffer and the resolve covers it with the
    // multisampled picture of the frame before.
    ForgetDeviceBindings();
}

void PresentScreenGLES(OrvexDisplaySurfaceGLES* surface)
{
    // Presenting needs a context and a screen renderbuffer, so a surface whose screen framebuffer
    // has been destroyed is skipped and not counted.
    if (surface->context == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    EAGLContextScope scope(surface);
    // EAGL presents the renderbuffer bound to GL_RENDERBUFFER, and earlier steps may have left
    // another one bound.
    glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    EAGLSystemFramebuffer screen;
    screen.framebuffer = surface->systemFramebuffer;
    screen.colorRenderbuffer = surface->systemColorRenderbuffer;
    // The depth renderbuffer is passed on only when it is attached to the screen's framebuffer;
    // with a target or multisampled framebuffer it belongs there, and 0 is given.
    screen.depthRenderbuffer = surface->msaaFramebuffer == 0 && surface->targetFramebuffer == 0 ? surface->depthRenderbuffer : 0;
    screen.width = static_cast<int32_t>(surface->systemWidth);
    screen.height = static_cast<int32_t>(surface->systemHeight);
    EAGLPresentRenderbuffer(surface->context, &screen);
    ++gleshelper_detail::s_Counters.presents;
}
