// Framebuffers of the GLES back end: per native context a record with its framebuffer cache
// (render-surface setups to framebuffer objects) and default vertex array, the requested and
// active render-target setups, pending state applied before draws, load and store actions, and
// surfaces destroyed while in use. Used only on the thread that owns the GL context.
#pragma once

#include "Runtime/GfxDevice/opengles/GLESRecords.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <map>
#include <vector>

class GfxDeviceGLES;

struct FramebufferSetupGLES
{
    struct Surface
    {
        TextureID texture = 0;
        GLuint renderbuffer = 0;
    };
    int32_t colorCount = 0;
    Surface color[kMaxSupportedRenderTargets];
    bool hasDepth = false;
    TextureID depthTexture = 0;
    GLuint depthRenderbuffer = 0;
    GLuint stencilRenderbuffer = 0;
    int32_t mipLevel = 0;
    int32_t layer = -1;
    int32_t face = 0;
    bool operator<(const FramebufferSetupGLES& o) const;
    bool References(const RenderSurfaceGLES* surface) const;
};

class FramebufferCacheGLES
{
public:
    explicit FramebufferCacheGLES(GfxDeviceGLES& device) : m_Device(device) {}
    GLNameInContext GetOrCreateFramebuffer(const RenderTargetBinding& setup);
    void SetupDefault(GLNameInContext handle, const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    void RegisterFramebuffer(const RenderTargetBinding& setup, GLNameInContext handle);
    GLNameInContext FramebufferForColorSurface(RenderSurfaceBase* surface);
    GLNameInContext FramebufferForDepthSurface(RenderSurfaceBase* surface);
    void SelectSetup(int which, bool clear);
    void RequestSetup(const RenderTargetBinding& setup);
    void BindSetup(int which);
    // Binds the active setup's framebuffer again, with its viewport and scissor.
    void BindActive();
    void ApplyPending();
    void Clear(uint32_t flags, const float color[4], float depth, int stencil);
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    void Invalidate();
    void ResetToDefault();
    void RestoreValidSetups();
    void DiscardContents(RenderSurfaceBase* surface);
    void InvalidateAttachments(uint32_t colorMask, bool depth);
    // The active setup's attachments whose store action says their contents are not needed
    // (store action 1) are invalidated and their store actions reset; depthOnly leaves the
    // colour attachments for later (a resolve still reads them).
    void InvalidateDiscardedAttachments(bool depthOnly);
    void InvalidateDepthStencil(bool onlyOnSystemFramebuffer);
    void OnRenderSurfaceDestroyed(RenderSurfaceGLES* surface);
    // The destroyed surface, seen from a context that is not current: dropped from the setups,
    // its framebuffers deleted when this context is current again (ProcessDeferredDeletes).
    void OnSurfaceDestroyed(RenderSurfaceGLES* surface);
    void ProcessDeferredDeletes();
    size_t DeferredDeleteCount() const { return m_DeferredTextures.size() + m_DeferredRenderbuffers.size(); }
    // Empties the map without GL calls: its framebuffers died with their context.
    void ForgetFramebuffers();
    void DestroyAll();

    const RenderTargetBinding& Active() const { return m_Active; }
    const RenderTargetBinding& Requested() const { return m_Requested; }
    const RenderTargetBinding& Default() const { return m_Default; }
    RenderTargetBinding& DefaultMutable() { return m_Default; }
    GLNameInContext Bound() const { return m_Bound; }
    GLNameInContext DefaultFramebuffer() const { return m_DefaultFramebuffer; }
    bool IsPending() const { return m_Pending; }
    // False until a setup is requested and again once the framebuffers are forgotten.
    bool HasRequestedSetup() const { return m_RequestedValid; }
    const RectInt& RequestedViewport() const { return m_RequestedViewport; }
    size_t FramebufferCount() const { return m_Map.size(); }

private:
    void LabelFromAttachments(GLNameInContext framebuffer, const RenderTargetBinding& setup);
    static FramebufferSetupGLES KeyOf(const RenderTargetBinding& setup);
    // The layer is the setup's depth slice (-1: every layer or face); the face picks a cube face.
    void AttachTexture(GLenum target, GLenum attachment, const TextureRecordGLES& record, const RenderSurfaceGLES* surface, int mip, int layer, int face);
    void ApplyViewportAndScissor();
    // Detaches and deletes every cached framebuffer but the default one whose key the test picks;
    // true when the draw framebuffer bound before was one of them.
    template <typename KeyTest> bool DeleteFramebuffersWhere(KeyTest test);

    GfxDeviceGLES& m_Device;
    std::map<FramebufferSetupGLES, GLNameInContext> m_Map;
    RenderTargetBinding m_Default, m_Requested, m_Active;
    RenderSurfaceGLES* m_DefaultColor = nullptr;
    RenderSurfaceGLES* m_DefaultDepth = nullptr;
    GLNameInContext m_Bound{ 0, kGLNoContext };
    GLNameInContext m_DefaultFramebuffer{ 0, kGLNoContext };
    GLNameInContext m_RequestedFramebuffer{ 0, kGLNoContext };
    RectInt m_Viewport{ -1, -1, -1, -1 }, m_RequestedViewport;
    RectInt m_Scissor{ -1, -1, -1, -1 }, m_RequestedScissor;
    bool m_ActiveValid = false;
    bool m_RequestedValid = false;
    bool m_Pending = true;
    bool m_MultiviewAttach = false;
    std::vector<TextureID> m_DeferredTextures;
    std::vector<GLuint> m_DeferredRenderbuffers;
};

struct ContextStateGLES
{
    GLContextHandle context = kGLNoContext;
    FramebufferCacheGLES* framebuffers = nullptr;
    GLNameInContext defaultVertexArray{ 0, kGLNoContext };
};

class ContextRegistryGLES
{
public:
    explicit ContextRegistryGLES(GfxDeviceGLES& device) : m_Device(device) {}
    ~ContextRegistryGLES();
    ContextStateGLES* MakeCurrent(GLInterfaceGLES& gl, GLContextHandle context);
    FramebufferCacheGLES& CurrentFramebufferCache() { return *m_Current->framebuffers; }
    bool HasCurrent() const { return m_Current != nullptr; }
    GLNameInContext DefaultVertexArray() const { return m_Current != nullptr ? m_Current->defaultVertexArray : GLNameInContext{ 0, kGLNoContext }; }
    GLNameInContext DefaultFramebuffer() const;
    // The current record's default vertex array object, made anew when GL says the name no longer
    // names one (deleted behind the device's back, or lost with its context's objects).
    GLNameInContext ValidDefaultVertexArray(GLInterfaceGLES& gl);
    void NotifySurfaceDestroyed(RenderSurfaceGLES* surface);
    // A native context that no longer exists: its record goes, so a new context made at the same
    // address starts clean instead of inheriting framebuffer names of the old one.
    void ForgetContext(GLContextHandle context);
    // After a lost context: every map emptied without GL calls; no record is current.
    void ForgetAllFramebuffers(GLInterfaceGLES& gl);
    size_t ContextCount() const { return m_Records.size(); }
    FramebufferCacheGLES* FramebufferCacheOf(GLContextHandle context);

private:
    GfxDeviceGLES& m_Device;
    std::map<GLContextHandle, ContextStateGLES> m_Records;
    ContextStateGLES* m_Current = nullptr;
    ContextStateGLES* m_Master = nullptr;
};
