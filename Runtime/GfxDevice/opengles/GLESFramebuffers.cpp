/*
 * Wraps OpenGL ES framebuffer calls behind a binding cache, builds framebuffer objects on demand
 * for sets of render surfaces, and keeps one such set of state per GL context. A requested setup
 * is looked up or built at once but is bound only by ApplyPending, which also consumes the load
 * actions of its surfaces. Bindings go through GLInterfaceGLES, whose two cached slots (0 for
 * drawing, 1 for reading) the other classes read back to save and restore state. Names are paired
 * with their context because framebuffers and vertex arrays are not shared between contexts.
 * Destroyed surfaces therefore act at once on one cache but are queued in the others, until
 * ResetToDefault runs there.
 */
#include "Runtime/GfxDevice/opengles/GLESFramebuffers.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

// ---- Framebuffer wrappers of the GL interface

GLNameInContext GLInterfaceGLES::GenFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    return GLNameInContext{ name, m_Context };
}

// Slot 0 is the draw binding and slot 1 the read binding. The cache is written before the GL call
// and is what callers use to restore the previous framebuffer, so a bind made directly through gl
// would leave it wrong.
void GLInterfaceGLES::BindFramebuffer(int which, GLNameInContext handle)
{
    // Compared even while the cache is disabled: the bindings are tracked across resets.
    GLNameInContext& cached = m_Cache.framebuffers[which];
    // Two zero names count as equal whatever contexts they carry, so going from no framebuffer to
    // no framebuffer costs no GL call.
    if ((handle.name == 0 && cached.name == 0) || handle == cached)
    {
        m_SkippedCalls++;
        return;
    }
    const GLenum target = FramebufferTarget(which);
    // A bind to GL_FRAMEBUFFER sets both the draw and the read binding in GL, so the other slot
    // (which ^ 1 turns 0 into 1 and 1 into 0) has to follow, or a later bind of that slot could be
    // skipped wrongly.
    cached = handle;
    if (target == GL_FRAMEBUFFER)
        m_Cache.framebuffers[which ^ 1] = handle;
    // The same number can name a different framebuffer in another context. A handle from elsewhere
    // is therefore sent as 0xFFFFFFFF and not under its own number, which might hit a live object
    // of this context.
    const GLuint name = handle.name != 0 && handle.context != m_Context ? 0xFFFFFFFFu : handle.name;
    gl.glBindFramebuffer(target, name);
}

// Takes the handle by reference and resets it, so the caller's copy cannot be used again. A handle
// without a name or context is ignored.
void GLInterfaceGLES::DeleteFramebuffer(GLNameInContext& handle, GLNameInContext fallback)
{
    if (handle.name == 0 || handle.context == kGLNoContext)
        return;
    // The fallback must outlive the deletion; if it is the framebuffer being deleted, name 0 of
    // the current context takes its place.
    if (fallback == handle)
        fallback = GLNameInContext{ 0, m_Context };
    // GL silently returns to framebuffer 0 when a bound framebuffer is deleted. Moving each
    // affected slot to the fallback first keeps the cache equal to the real binding.
    for (int which = 0; which < 2; ++which)
        if (m_Cache.framebuffers[which] == handle)
            BindFramebuffer(which, fallback);
    GLuint name = handle.context != m_Context ? 0xFFFFFFFFu : handle.name;
    gl.glDeleteFramebuffers(1, &name);
    handle = GLNameInContext();
}

// Queries through the draw binding and puts the previous one back. An empty attachment point comes
// back with type GL_NONE and name 0.
GLInterfaceGLES::Attachment GLInterfaceGLES::GetAttachment(GLNameInContext handle, GLenum attachment)
{
    const GLNameInContext previous = m_Cache.framebuffers[0];
    BindFramebuffer(0, handle);
    Attachment a{ GL_FRAMEBUFFER, GL_NONE, 0 };
    gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &a.type);
    // The object name is asked for only when something is attached, as an empty point has no
    // object to name.
    if (a.type != GL_NONE)
        gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &a.name);
    BindFramebuffer(0, previous);
    return a;
}

// Reads the bits of whichever framebuffer is bound at the time, so the caller binds the one of
// interest first. The sample counts are queried only on request; otherwise they stay as
// FramebufferBits constructs them.
GLInterfaceGLES::FramebufferBits GLInterfaceGLES::GetFramebufferBits(bool multisampling, bool coverageSampling) const
{
    FramebufferBits bits;
    bits.red = GetInteger(GL_RED_BITS);
    bits.green = GetInteger(GL_GREEN_BITS);
    bits.blue = GetInteger(GL_BLUE_BITS);
    bits.alpha = GetInteger(GL_ALPHA_BITS);
    bits.depth = GetInteger(GL_DEPTH_BITS);
    bits.stencil = GetInteger(GL_STENCIL_BITS);
    if (multisampling)
    {
        bits.samples = GetInteger(GL_SAMPLES);
        bits.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (coverageSampling)
    {
        bits.coverageSamples = GetInteger(GL_COVERAGE_SAMPLES_NV);
        bits.coverageBuffers = GetInteger(GL_COVERAGE_BUFFERS_NV);
    }
    return bits;
}

// Returns true only for a complete framebuffer. With report set, a failure also logs the status
// and what hangs on each attachment point; the caller's draw binding is restored in either case.
bool GLInterfaceGLES::CheckFramebuffer(GLNameInContext handle, bool report)
{
    const GLNameInContext previous = m_Cache.framebuffers[0];
    BindFramebuffer(0, handle);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The status is already held in a local, so the binding can be restored before reporting;
    // GetAttachment does its own bind and restore for each query below.
    BindFramebuffer(0, previous);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return true;
    if (report)
    {
        const char* name = "unknown error";
        switch (status)
        {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: name = "INCOMPLETE_ATTACHMENT"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: name = "INCOMPLETE_MISSING_ATTACHMENT"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: name = "INCOMPLETE_DIMENSIONS"; break;
        case 0x8CDA: name = "INCOMPLETE_FORMATS"; break;
        case 0x8CDB: name = "INCOMPLETE_DRAW_BUFFER"; break;
        case 0x8CDC: name = "INCOMPLETE_READ_BUFFER"; break;
        case GL_FRAMEBUFFER_UNSUPPORTED: name = "UNSUPPORTED"; break;
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: name = "INCOMPLETE_MULTISAMPLE"; break;
        case 0x9633: name = "INCOMPLETE_VIEW_TARGETS_OVR"; break;
        }
        std::string text = std::string("Framebuffer fail: ") + name + "\nDetailed description:\n";
        auto line = [&](const char* label, const Attachment& a) {
            const char* type = a.type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : (a.type == GL_TEXTURE ? "GL_TEXTURE" : "GL_NONE");
            // The longest line made here is about 60 characters: a 20 character label, a 15
            // character type, an integer of at most 11 and the fixed text. snprintf would cut a
            // longer one instead of overrunning.
            char buffer[128];
            std::snprintf(buffer, sizeof(buffer), "%s Type:%s Value:%d\n", label, type, a.name);
            text += buffer;
        };
        // Limits the scan to attachment points that the device has: without MRT only point 0,
        // otherwise 1 to 8. A maxMRTs of 16 gives 8 and a maxMRTs of 0 gives 1.
        const int colours = m_Caps != nullptr && m_Caps->gl.hasMRT ? std::min(8, std::max(1, m_Caps->maxMRTs)) : 1;
        for (int i = 0; i < colours; ++i)
        {
            const Attachment a = GetAttachment(handle, GL_COLOR_ATTACHMENT0 + i);
            if (a.type == GL_NONE)
                continue;
            char label[32];
            std::snprintf(label, sizeof(label), "GL_COLOR_ATTACHMENT%d", i);
            line(label, a);
        }
        const Attachment depth = GetAttachment(handle, GL_DEPTH_ATTACHMENT);
        if (depth.type != GL_NONE)
            line("GL_DEPTH_ATTACHMENT", depth);
        const Attachment stencil = GetAttachment(handle, GL_STENCIL_ATTACHMENT);
        if (stencil.type != GL_NONE)
            line("GL_STENCIL_ATTACHMENT", stencil);
        ErrorString(text.c_str());
    }
    return false;
}

// Returns a new renderbuffer with its storage allocated, which the caller owns. The renderbuffer
// binding is left at 0 and not restored to what it was.
GLuint GLInterfaceGLES::CreateRenderbuffer(int samples, int formatIndex, int width, int height)
{
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internal = Format(formatIndex).internalFormat;
    // Multisampled storage needs more than one sample, the capability and the entry point. When
    // one of them is missing, the samples argument is dropped and plain storage is allocated.
    if (samples > 1 && m_Caps->gl.hasMSAA && gl.glRenderbufferStorageMultisample != nullptr)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLInterfaceGLES::DeleteRenderbuffer(GLuint& name)
{
    // 0xFFFFFFFF marks a name that was already deleted, so a second call with the same variable
    // does nothing.
    if (name == 0 || name == 0xFFFFFFFFu)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &name);
    name = 0xFFFFFFFFu;
}

// Draw buffers are state of the framebuffer bound for drawing, so the target framebuffer must be
// bound before this call.
void GLInterfaceGLES::SetDrawBuffers(int count, const GLenum* buffers)
{
    // On the ES levels even a single buffer goes through glDrawBuffers. Elsewhere one buffer uses
    // glDrawBuffer, which reads buffers[0], so the array needs at least one entry.
    if ((count > 1 || IsGLESLevel(m_Level)) && gl.glDrawBuffers != nullptr)
        gl.glDrawBuffers(count, buffers);
    else if (gl.glDrawBuffer != nullptr)
        gl.glDrawBuffer(buffers[0]);
}

// Copies rectangle s of the source to rectangle d of the destination, resolving and scaling as
// needed, and leaves both bindings and the source's read buffer as they were. The intermediate
// framebuffer is used only for a scaled multisample copy that the device cannot do in one step.
// Unequal sizes use a filter other than GL_NEAREST, which GL accepts for colour only, so a mask
// with depth or stencil bits needs rectangles of equal size.
void GLInterfaceGLES::BlitFramebuffer(GLNameInContext source, int readBuffer, GLNameInContext destination, GLNameInContext intermediate,
                                      const RectInt& s, const RectInt& d, GLbitfield mask)
{
    const GLNameInContext oldDraw = m_Cache.framebuffers[0];
    const GLNameInContext oldRead = m_Cache.framebuffers[1];
    // GL_SAMPLES describes the framebuffer bound for drawing, so the source is bound there briefly
    // just to learn its sample count.
    BindFramebuffer(0, source);
    const GLint samples = GetInteger(GL_SAMPLES);
    const bool sameSize = s.width == d.width && s.height == d.height;
    // Equal sizes need no filtering. A scaled copy filters linearly from a single-sampled source
    // and uses the scaled resolve filter from a multisampled one.
    const GLenum filter = sameSize ? GL_NEAREST : (samples <= 0 ? GL_LINEAR : GL_SCALED_RESOLVE_FASTEST_EXT);
    BindFramebuffer(1, source);
    // Read while the source is on the read slot, because GL_READ_BUFFER reports the state of the
    // framebuffer bound there.
    const GLint oldReadBuffer = GetInteger(GL_READ_BUFFER);
    // Maps the readBuffer argument, valid from 0 to 10: 0 is none, 1 means leave the read buffer
    // alone, 2 is the back buffer and 3 + i is colour attachment i. For example, 5 selects
    // GL_COLOR_ATTACHMENT2.
    static const GLenum kReadBuffers[11] = { GL_NONE, kGLInvalidEnum, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                             GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6,
                                             GL_COLOR_ATTACHMENT7 };
    // Framebuffer 0 has no colour attachments, so whatever index was passed, the back buffer is
    // chosen for it.
    const GLenum chosenReadBuffer = kReadBuffers[source.name == 0 ? 2 : readBuffer];
    if (readBuffer != 1 && gl.glReadBuffer != nullptr)
        gl.glReadBuffer(chosenReadBuffer);
    // One blit is enough unless the copy both scales and resolves samples on a device without
    // scaled resolves.
    if (sameSize || samples <= 0 || m_Caps->gl.hasScaledMSAABlit)
    {
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask,
                             sameSize ? GL_NEAREST : (samples <= 0 ? GL_LINEAR : filter));
    }
    else
    {
        // Resolve first, scale second. A multisampled 200x100 source going to 100x50 is first
        // resolved at 200x100 into the intermediate, then filtered down from there. The first blit
        // keeps the source coordinates, so the intermediate has to cover rectangle s at its own
        // offset, not just its size.
        BindFramebuffer(0, intermediate);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, s.x, s.y, s.x + s.width, s.y + s.height, mask, GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask, GL_LINEAR);
    }
    // The read buffer belongs to the framebuffer it was set on: the source's is given back while the
    // source is still bound for reading. Set on the framebuffer read before (the default one, say,
    // which takes no colour attachment) it would be a different framebuffer's state, or an error.
    if (readBuffer != 1 && gl.glReadBuffer != nullptr && oldReadBuffer != 0 && static_cast<GLenum>(oldReadBuffer) != chosenReadBuffer)
    {
        BindFramebuffer(1, source);
        gl.glReadBuffer(static_cast<GLenum>(oldReadBuffer));
    }
    BindFramebuffer(1, oldRead);
    BindFramebuffer(0, oldDraw);
}

// Copies the area from the origin to width x height at the same size, and does nothing when the
// device has no framebuffer blit.
void GLInterfaceGLES::Blit(GLNameInContext source, int readBuffer, GLNameInContext destination, int width, int height, GLbitfield mask)
{
    if (!m_Caps->gl.hasFramebufferBlit || gl.glBlitFramebuffer == nullptr)
        return;
    const RectInt r{ 0, 0, width, height };
    // Source and destination rectangles are the same object, so BlitFramebuffer takes its
    // single-step path and the intermediate, given here as name 0, is never bound.
    BlitFramebuffer(source, readBuffer, destination, GLNameInContext{ 0, m_Context }, r, r, mask);
}

// ---- Framebuffer cache

bool FramebufferSetupGLES::operator<(const FramebufferSetupGLES& o) const
{
    // This order makes the setup usable as a map key: two setups share a framebuffer exactly when
    // neither sorts before the other. A new field that changes what gets attached has to be
    // compared here and filled in KeyOf, or different setups would receive the same framebuffer.
    if (colorCount != o.colorCount)
        return static_cast<uint32_t>(colorCount) < static_cast<uint32_t>(o.colorCount);
    // Only the first colorCount entries take part, so leftovers in unused slots cannot split equal
    // setups. The counts are equal at this point, which makes one loop bound right for both sides.
    for (int i = 0; i < colorCount; ++i)
    {
        if (color[i].texture != o.color[i].texture)
            return static_cast<uint32_t>(color[i].texture) < static_cast<uint32_t>(o.color[i].texture);
        if (color[i].renderbuffer != o.color[i].renderbuffer)
            return color[i].renderbuffer < o.color[i].renderbuffer;
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    // Depth names are compared only when both sides have depth; without it they carry no meaning.
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (depthTexture != o.depthTexture)
            return static_cast<uint32_t>(depthTexture) < static_cast<uint32_t>(o.depthTexture);
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    // The unsigned casts only fix an order: layer -1 (all layers) becomes 4294967295 and sorts
    // after layers 0, 1 and so on, while staying distinct from them.
    return std::make_tuple(static_cast<uint32_t>(mipLevel), static_cast<uint32_t>(layer), static_cast<uint32_t>(face)) <
           std::make_tuple(static_cast<uint32_t>(o.mipLevel), static_cast<uint32_t>(o.layer), static_cast<uint32_t>(o.face));
}

bool FramebufferSetupGLES::References(const RenderSurfaceGLES* s) const
{
    // Zero means no object, so it must not match; otherwise a surface without a texture would
    // appear to be used by each setup that has an empty texture field.
    auto matchTexture = [s](TextureID t) { return t != 0 && t == s->textureID; };
    // A depth surface keeps its depth buffer in colorRenderbuffer, which KeyOf copies to
    // depthRenderbuffer, so the same two fields serve for colour, depth and stencil matches.
    auto matchRenderbuffer = [s](GLuint r) { return r != 0 && (r == s->colorRenderbuffer || r == s->stencilRenderbuffer); };
    for (int i = 0; i < colorCount; ++i)
        if (matchTexture(color[i].texture) || matchRenderbuffer(color[i].renderbuffer))
            return true;
    return hasDepth && (matchTexture(depthTexture) || matchRenderbuffer(depthRenderbuffer) || matchRenderbuffer(stencilRenderbuffer));
}

// Reduces a setup to the GL names and the subresource that decide its attachments. Surface
// pointers are left out, so two surface records with the same names lead to the same framebuffer.
FramebufferSetupGLES FramebufferCacheGLES::KeyOf(const RenderTargetBinding& setup)
{
    FramebufferSetupGLES key;
    // A lone placeholder colour is keyed as no colour at all, so that setup shares its framebuffer
    // with a depth-only request for the same depth surface. A placeholder among several targets
    // keeps its slot, as the positions of the others matter.
    const bool onlyPlaceholder = setup.colorCount == 1 && IsPlaceholderSurface(setup.color[0]);
    key.colorCount = onlyPlaceholder ? 0 : setup.colorCount;
    for (int i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(setup.color[i]);
        // A null entry keeps the default values of its slot but still counts towards colorCount.
        if (s == nullptr)
            continue;
        key.color[i].texture = s->textureID;
        key.color[i].renderbuffer = s->colorRenderbuffer;
    }
    const RenderSurfaceGLES* d = static_cast<const RenderSurfaceGLES*>(setup.depth);
    key.hasDepth = d != nullptr && !IsPlaceholderSurface(d);
    if (key.hasDepth)
    {
        key.depthTexture = d->textureID;
        key.depthRenderbuffer = d->colorRenderbuffer;
        key.stencilRenderbuffer = d->stencilRenderbuffer;
    }
    // Each mip, layer and face gets a framebuffer of its own; for example, rendering to the six
    // faces of a cubemap creates six entries.
    key.mipLevel = setup.mipLevel;
    key.layer = setup.depthSlice;
    key.face = setup.cubemapFace;
    return key;
}

// Attaches one texture to the framebuffer that is already bound, choosing the GL call by texture
// dimension and device support. The order of the branches matters: multiview arrays must be caught
// before the general array case, which would attach a single layer. If all layers are requested
// but glFramebufferTexture is missing, layer -1 is raised to 0. Multisampled render to texture is
// considered only after the cube and layered cases.
void FramebufferCacheGLES::AttachTexture(GLenum target, GLenum attachment, const TextureRecordGLES& record, const RenderSurfaceGLES* surface,
                                         int mip, int layer, int face)
{
    GLInterfaceGLES& gl = m_Device.GetGL();
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (mip != 0 && !c.hasFboRenderMipmap)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        mip = 0;
    }
    const int dim = surface->dim;
    // Layer -1 asks for every layer (or cube face) at once, for layered rendering.
    const bool wholeTexture = layer == -1 && gl.gl.glFramebufferTexture != nullptr;
    if (dim == kTexDimCube)
    {
        // An out-of-range face is clamped: -1 becomes 0 and 7 becomes 5. The six face enums are
        // consecutive, so face 3 gives GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
        const int f = std::max(0, std::min(face, 5));
        if (wholeTexture)
            gl.gl.glFramebufferTexture(target, attachment, record.texture, mip);
        else
            gl.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, record.texture, mip);
    }
    else if (dim == kTexDim2DArray && surface->layer == -1 && m_MultiviewAttach && gl.gl.glFramebufferTextureMultiviewOVR != nullptr)
    {
        // Every layer a view: base view 0, as many views as the surface has layers.
        const int views = std::max(1, surface->depth);
        // Colour and depth stop after the first pass of this loop. Only a stencil attachment takes
        // the second, which attaches the same texture to the combined depth-stencil point as well.
        for (GLenum point : { attachment, static_cast<GLenum>(GL_DEPTH_STENCIL_ATTACHMENT) })
        {
            if (surface->samples > 1 && c.hasMultiviewMSAA && gl.gl.glFramebufferTextureMultisampleMultiviewOVR != nullptr)
                gl.gl.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, record.texture, mip, surface->samples, 0, views);
            else
                gl.gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, record.texture, mip, 0, views);
            if (attachment != GL_STENCIL_ATTACHMENT)
                break;
        }
    }
    else if (dim >= kTexDim3D && dim <= kTexDimCubeArray && wholeTexture)
        gl.gl.glFramebufferTexture(target, attachment, record.texture, mip);
    else if (dim >= kTexDim3D && dim <= kTexDimCubeArray && gl.gl.glFramebufferTextureLayer != nullptr)
        gl.gl.glFramebufferTextureLayer(target, attachment, record.texture, mip, std::max(0, layer));
    else if (surface->samples > 1 && c.hasMSAARenderToTexture && gl.gl.glFramebufferTexture2DMultisampleEXT != nullptr)
        gl.gl.glFramebufferTexture2DMultisampleEXT(target, attachment, GL_TEXTURE_2D, record.texture, mip, surface->samples);
    else
        gl.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, record.texture, mip);
}

// A framebuffer whose attachments all carry the same label (the render texture's name) is shown
// under that label in GPU debuggers too.
void FramebufferCacheGLES::LabelFromAttachments(GLNameInContext framebuffer, const RenderTargetBinding& setup)
{
    GLInterfaceGLES& gl = m_Device.GetGL();
    if (!GetGraphicsCapabilities().gl.hasDebugLabel)
        return;
    // These select the kind of object in GetObjectLabel and SetObjectLabel.
    constexpr int kTextureLabel = 7, kRenderbufferLabel = 8, kFramebufferLabel = 9;
    std::string common;
    bool first = true;
    // Returns false as soon as a label differs from the first one seen, which ends the whole
    // search without setting a label. Null and placeholder surfaces have no say.
    auto visit = [&](const RenderSurfaceGLES* s, bool color) {
        if (s == nullptr || IsPlaceholderSurface(s))
            return true;
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(s->textureID);
        // Repeats the choice GetOrCreateFramebuffer makes between texture and renderbuffer, so
        // that the label is read from the object actually attached. If one changes, the other has
        // to follow.
        const bool texture = record != nullptr && record->texture != 0 && (!color || s->formatIndex != 0);
        char text[129] = {};
        GLsizei length = 0;
        gl.GetObjectLabel(texture ? kTextureLabel : kRenderbufferLabel, texture ? record->texture : s->colorRenderbuffer, sizeof(text), &length, text);
        // The buffer holds 128 characters and a terminator. The reported length is forced into
        // that range, so 200 gives 128 and a negative value gives an empty label.
        const std::string label(text, static_cast<size_t>(std::clamp<GLsizei>(length, 0, 128)));
        // The first surface sets the label to match, even when it is empty: an unlabelled colour
        // target followed by a labelled depth buffer counts as a mismatch.
        if (first)
            common = label;
        first = false;
        return label == common;
    };
    for (int i = 0; i < setup.colorCount; ++i)
        if (!visit(static_cast<const RenderSurfaceGLES*>(setup.color[i]), true))
            return;
    if (!visit(static_cast<const RenderSurfaceGLES*>(setup.depth), false))
        return;
    if (!common.empty())
        gl.SetObjectLabel(kFramebufferLabel, framebuffer.name, common.c_str());
}

// Returns the cached framebuffer for the setup, or builds one, fills in its attachments and draw
// buffers, and stores it. The cache owns the result. The draw binding is the same after the call
// as before, so this can run in the middle of a pass.
GLNameInContext FramebufferCacheGLES::GetOrCreateFramebuffer(const RenderTargetBinding& setup)
{
    const FramebufferSetupGLES key = KeyOf(setup);
    auto it = m_Map.find(key);
    if (it != m_Map.end())
        return it->second;
    GLInterfaceGLES& gl = m_Device.GetGL();
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const GLNameInContext oldDraw = gl.m_Cache.framebuffers[0];
    const GLNameInContext handle = gl.GenFramebuffer();
    // The attachment and draw buffer calls below act on the bound framebuffer, and a generated
    // name becomes an object only with its first bind, which labelling also relies on.
    gl.BindFramebuffer(0, handle);
    const GLenum target = caps.gl.isVivante && caps.gl.hasMSAAResolve ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    GLenum drawBuffers[kMaxSupportedRenderTargets];
    // A multiview colour surface makes every 2D-array attachment of the setup a multiview one.
    m_MultiviewAttach = false;
    for (int i = 0; i < setup.colorCount; ++i)
        m_MultiviewAttach |= setup.color[i] != nullptr && (setup.color[i]->flags & 0x200u) != 0 && caps.gl.hasMultiview;
    for (int i = 0; i < setup.colorCount; ++i)
    {
        const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(setup.color[i]);
        // A placeholder leaves a gap and does not shift the targets after it, so shader output i
        // still reaches attachment i. Surfaces A, placeholder, C give attachment 0, GL_NONE,
        // attachment 2.
        drawBuffers[i] = IsPlaceholderSurface(s) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        if (IsPlaceholderSurface(s))
            continue;
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(s->textureID);
        // A colour surface uses its texture only if the record holds a live GL name and the
        // surface has a format index; otherwise its renderbuffer is attached.
        if (record != nullptr && record->texture != 0 && s->formatIndex != 0)
            AttachTexture(target, GL_COLOR_ATTACHMENT0 + i, *record, s, setup.mipLevel, setup.depthSlice, setup.cubemapFace);
        else
            gl.gl.glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, s->colorRenderbuffer);
    }
    const RenderSurfaceGLES* d = static_cast<const RenderSurfaceGLES*>(setup.depth);
    if (d != nullptr && !IsPlaceholderSurface(d))
    {
        const bool hasStencil = gl.IsDepthStencilFormat(d->formatIndex);
        const TextureRecordGLES* record = QueryTextureRecordAs<TextureRecordGLES>(d->textureID);
        if (record != nullptr && record->texture != 0)
        {
            AttachTexture(target, GL_DEPTH_ATTACHMENT, *record, d, setup.mipLevel, setup.depthSlice, setup.cubemapFace);
            if (hasStencil && !caps.gl.noDepthCubemap)
            {
                // A stencil renderbuffer of its own takes precedence. Without one, the depth
                // texture holds both parts and is attached a second time at the stencil point.
                if (d->stencilRenderbuffer != 0)
                    gl.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d->stencilRenderbuffer);
                else
                    AttachTexture(target, GL_STENCIL_ATTACHMENT, *record, d, setup.mipLevel, setup.depthSlice, setup.cubemapFace);
            }
        }
        else
        {
            gl.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->colorRenderbuffer);
            // With depth renderbuffer 5, a format that has stencil and no separate buffer, 5 goes
            // to both points; with a separate stencil buffer 7, stencil gets 7; with a depth-only
            // format it gets 0, which leaves the point empty.
            const GLuint stencil = hasStencil ? (d->stencilRenderbuffer != 0 ? d->stencilRenderbuffer : d->colorRenderbuffer) : 0;
            gl.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }
    LabelFromAttachments(handle, setup);
    // Draw buffers are stored in the framebuffer object, so setting them once here, while it is
    // still bound, lasts for its lifetime.
    if (caps.gl.hasMRT && setup.colorCount > 0)
        gl.SetDrawBuffers(setup.colorCount, drawBuffers);
    else if (setup.colorCount == 0 && caps.gl.needsDrawBufferNone)
    {
        // Some GL versions treat a framebuffer as incomplete when its draw buffer names a colour
        // attachment that does not exist, so a depth-only one is told to draw to none.
        const GLenum none = GL_NONE;
        gl.SetDrawBuffers(1, &none);
    }
    gl.BindFramebuffer(0, oldDraw);
    m_Map.emplace(key, handle);
    return handle;
}

// Describes the context's own framebuffer with two surface records that belong to this cache, and
// registers the handle under their key. It can be called again: the records are allocated once and
// then refilled from the current back buffer surfaces.
void FramebufferCacheGLES::SetupDefault(GLNameInContext handle, const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    GfxDevice& device = m_Device;
    if (m_DefaultColor == nullptr)
        m_DefaultColor = static_cast<RenderSurfaceGLES*>(device.AllocSurfaceRecord(true));
    if (m_DefaultDepth == nullptr)
        m_DefaultDepth = static_cast<RenderSurfaceGLES*>(device.AllocSurfaceRecord(false));
    if (color != nullptr)
        device.CopySurfaceRecord(m_DefaultColor, color);
    else
    {
        // Without a back buffer surface to copy, the record is set up as a plain single-sampled 2D
        // back buffer.
        m_DefaultColor->samples = 1;
        m_DefaultColor->dim = kTexDim2D;
        m_DefaultColor->colorSurface = 1;
        m_DefaultColor->backBuffer = 1;
    }
    if (depth != nullptr)
        device.CopySurfaceRecord(m_DefaultDepth, depth);
    else
    {
        m_DefaultDepth->samples = 1;
        m_DefaultDepth->dim = kTexDim2D;
        m_DefaultDepth->colorSurface = 0;
        m_DefaultDepth->backBuffer = 1;
    }
    // Set after the copies, so both records are marked as system surfaces whatever the copied ones
    // said.
    m_DefaultColor->systemSurface = true;
    m_DefaultDepth->systemSurface = true;
    m_Default = RenderTargetBinding();
    m_Default.colorCount = 1;
    m_Default.color[0] = m_DefaultColor;
    m_Default.depth = m_DefaultDepth;
    m_DefaultFramebuffer = handle;
    // Assignment replaces an entry that already exists under this key, where emplace would keep
    // the old handle.
    m_Map[KeyOf(m_Default)] = handle;
}

// Hands a framebuffer made elsewhere to the cache, which from then on deletes it like its own. An
// entry already under the same key is replaced without its framebuffer being deleted.
void FramebufferCacheGLES::RegisterFramebuffer(const RenderTargetBinding& setup, GLNameInContext handle)
{
    m_Map[KeyOf(setup)] = handle;
}

GLNameInContext FramebufferCacheGLES::FramebufferForColorSurface(RenderSurfaceBase* surface)
{
    RenderTargetBinding setup;
    setup.colorCount = 1;
    setup.color[0] = surface;
    return GetOrCreateFramebuffer(setup);
}

// With no colours, the key equals that of a setup whose only colour is a placeholder, so both use
// the same framebuffer.
GLNameInContext FramebufferCacheGLES::FramebufferForDepthSurface(RenderSurfaceBase* surface)
{
    RenderTargetBinding setup;
    setup.colorCount = 0;
    setup.depth = surface;
    return GetOrCreateFramebuffer(setup);
}

// Records the setup and finds its framebuffer, but leaves binding it to ApplyPending; several
// requests in a row therefore cost no binds of the skipped ones. The discard comes first because
// it works on the setup that is still active and bound.
void FramebufferCacheGLES::RequestSetup(const RenderTargetBinding& setup)
{
    // Attachments whose contents are not needed after rendering are dropped before we leave them.
    InvalidateDiscardedAttachments(false);
    m_Requested = setup;
    m_RequestedValid = true;
    m_Pending = true;
    // Viewport and scissor restart at the full size of the first colour surface, or of the depth
    // surface if there is no colour. SetViewport and SetScissor must therefore come after the
    // request, or their values are lost.
    const RenderSurfaceBase* first = setup.colorCount > 0 ? setup.color[0] : setup.depth;
    const int w = first != nullptr ? first->width : 0, h = first != nullptr ? first->height : 0;
    m_RequestedViewport = RectInt{ 0, 0, w, h };
    m_RequestedScissor = RectInt{ 0, 0, w, h };
    m_RequestedFramebuffer = GetOrCreateFramebuffer(m_Requested);
}

void FramebufferCacheGLES::SelectSetup(int which, bool clear)
{
    // 0 selects the default setup, 1 the requested one and other values the active one. It is
    // copied because RequestSetup overwrites m_Requested, but the copy still points at the same
    // surfaces.
    RenderTargetBinding setup = which == 0 ? m_Default : (which == 1 ? m_Requested : m_Active);
    if (clear)
    {
        // A load action of 2 means that old contents are not needed. It is written to the surface
        // itself and stays there until ApplyPending reads and resets it.
        if (setup.colorCount > 0 && setup.color[0] != nullptr)
            setup.color[0]->loadAction = 2;
        if (setup.depth != nullptr)
            setup.depth->loadAction = 2;
    }
    RequestSetup(setup);
}

// Sends only rectangles that differ from the last ones sent. Invalidate resets the remembered
// values so that both go out again.
void FramebufferCacheGLES::ApplyViewportAndScissor()
{
    GLInterfaceGLES& gl = m_Device.GetGL();
    if (m_Viewport != m_RequestedViewport)
    {
        m_Viewport = m_RequestedViewport;
        gl.gl.glViewport(m_Viewport.x, m_Viewport.y, m_Viewport.width, m_Viewport.height);
    }
    if (m_Scissor != m_RequestedScissor)
    {
        m_Scissor = m_RequestedScissor;
        gl.gl.glScissor(m_Scissor.x, m_Scissor.y, m_Scissor.width, m_Scissor.height);
    }
}

// Makes the default (0) or the requested setup active and binds it at once. Load actions and the
// pending flag are left alone; those are the business of ApplyPending.
void FramebufferCacheGLES::BindSetup(int which)
{
    m_Active = which == 0 ? m_Default : m_Requested;
    m_Bound = which == 0 ? m_DefaultFramebuffer : m_RequestedFramebuffer;
    m_ActiveValid = true;
    BindActive();
}

void FramebufferCacheGLES::BindActive()
{
    m_Device.GetGL().BindFramebuffer(0, m_Bound);
    ApplyViewportAndScissor();
}

// Carries out the last request: binds it, turns the load actions into an invalidate or a clear
// where the device calls for one, and ends the pending state. Without a pending request it returns
// at once, so it can be called before each draw.
void FramebufferCacheGLES::ApplyPending()
{
    if (!m_Pending)
        return;
    BindSetup(1);
    // This comes before the loop that queues the new targets, so it covers what earlier passes
    // queued and not textures that are about to be drawn to.
    m_Device.GenerateQueuedMipmaps();
    // The colour attachments whose contents are not loaded; only those may be invalidated (one
    // of several targets discarded leaves the others' pixels alone).
    uint32_t notLoaded = 0;
    for (int i = 0; i < m_Active.colorCount; ++i)
    {
        RenderSurfaceBase* s = m_Active.color[i];
        if (s == nullptr)
            continue;
        // Bit i stands for colour target i: if targets 0 and 2 are not loaded, the mask is 101 in
        // binary, or 5.
        if (s->loadAction == 2 && !IsPlaceholderSurface(s))
            notLoaded |= 1u << i;
        // Load actions apply once. Left at 2, the next ApplyPending with this surface would throw
        // away what this pass draws.
        s->loadAction = 0;
        // Both flags are needed: the surface must have a mip chain and ask for it to be generated.
        if ((s->flags & (kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips)) == (kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips))
            m_Device.QueueMipmaps(s);
    }
    // Evaluated before the reset below, which would otherwise hide the request.
    const bool clearDepth = m_Active.depth != nullptr && m_Active.depth->loadAction == 2 && !IsPlaceholderSurface(m_Active.depth);
    if (m_Active.depth != nullptr)
        m_Active.depth->loadAction = 0;
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    const bool clearColor = notLoaded != 0;
    if (c.needsAdrenoTargetWorkaround && (clearColor || clearDepth))
        InvalidateAttachments(notLoaded, clearDepth);
    // Cleared before the clears are issued, so that an ApplyPending reached from them returns at
    // once and does not start over.
    m_Pending = false;
    if (c.needsTiledGPUClearWorkaround && (clearColor || clearDepth))
    {
        const float black[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
        // Only the targets that are not loaded are cleared: a whole clear would also blacken
        // the targets of the pass whose pixels it keeps.
        uint32_t everyColor = 0;
        for (int i = 0; i < m_Active.colorCount; ++i)
            if (m_Active.color[i] != nullptr && !IsPlaceholderSurface(m_Active.color[i]))
                everyColor |= 1u << i;
        GLInterfaceGLES& gl = m_Device.GetGL();
        // With three targets and only the first not loaded, notLoaded is 001 and everyColor is
        // 111, so depth is cleared through the state and target 0 alone by its index. When the two
        // masks are equal, one ordinary clear covers them all.
        if (clearColor && notLoaded != everyColor && gl.m_Level >= kGLLevelES30 && gl.gl.glClearBufferfv != nullptr)
        {
            m_Device.ClearThroughState(false, clearDepth, clearDepth, black, 1.0f, 0);
            m_Device.ClearColorTargets(notLoaded, black);
        }
        else
            m_Device.ClearThroughState(clearColor, clearDepth, clearDepth, black, 1.0f, 0);
    }
}

// Bit 1 of flags asks for colour, 2 for depth and 4 for stencil. Parts the active setup does not
// have are masked out, so flags 7 on a depth-only surface without stencil clears just depth.
void FramebufferCacheGLES::Clear(uint32_t flags, const float color[4], float depth, int stencil)
{
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (c.needsTiledGPUClearWorkaround && m_Pending && m_Requested.colorCount > 0 && m_Requested.color[0] != nullptr)
    {
        const RenderSurfaceBase* first = m_Requested.color[0];
        // If the pending viewport covers the whole first target, the load actions of that target
        // and of depth are reset first; ApplyPending then does not clear them just before this
        // clear does.
        if (m_RequestedViewport == RectInt{ 0, 0, first->width, first->height })
        {
            m_Requested.color[0]->loadAction = 0;
            if (m_Requested.depth != nullptr)
                m_Requested.depth->loadAction = 0;
        }
    }
    ApplyPending();
    // Tested after ApplyPending, because only then does m_Active describe the framebuffer that
    // will be cleared.
    const bool colorOK = m_Active.colorCount > 0 && !IsPlaceholderSurface(m_Active.color[0]);
    const RenderSurfaceGLES* d = static_cast<const RenderSurfaceGLES*>(m_Active.depth);
    const bool depthOK = d != nullptr && !IsPlaceholderSurface(d);
    // A system surface counts as having stencil whatever its format index says; other depth
    // surfaces need a depth-stencil format.
    const bool stencilOK = depthOK && (d->systemSurface || m_Device.GetGL().IsDepthStencilFormat(d->formatIndex));
    m_Device.ClearThroughState((flags & 1) && colorOK, (flags & 2) && depthOK, (flags & 4) && stencilOK, color, depth, stencil);
}

// While a setup is pending, the rectangle is only stored, since the framebuffer it is meant for is
// not bound yet; ApplyPending sends it together with the bind.
void FramebufferCacheGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_Pending)
        ApplyViewportAndScissor();
}

void FramebufferCacheGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_Pending)
        ApplyViewportAndScissor();
}

// For use when the GL state may have changed behind the cache. The pending flag forces a new bind,
// and the -1 rectangles equal no ordinary viewport or scissor, so both are sent again.
void FramebufferCacheGLES::Invalidate()
{
    m_Pending = true;
    m_Bound = m_Device.GetGL().m_Cache.framebuffers[0];
    m_Viewport = RectInt{ -1, -1, -1, -1 };
    m_Scissor = RectInt{ -1, -1, -1, -1 };
}

// Refreshes the default setup first, because RestoreValidSetups may fall back to it. Deferred
// deletes come last, once neither the active nor the requested setup is marked invalid.
void FramebufferCacheGLES::ResetToDefault()
{
    SetupDefault(m_DefaultFramebuffer, m_Device.GetBackBufferColor(), m_Device.GetBackBufferDepth());
    Invalidate();
    RestoreValidSetups();
    ProcessDeferredDeletes();
}

// Replaces setups that lost a surface. A bad active setup gives way to the requested one if that
// is valid, otherwise to the default for both; a bad request alone becomes the default, to be
// bound later. If both are valid, nothing happens.
void FramebufferCacheGLES::RestoreValidSetups()
{
    if (!m_ActiveValid)
    {
        if (m_RequestedValid)
            BindSetup(1);
        else
        {
            // The default is bound before it is requested, because RequestSetup starts by
            // discarding attachments of m_Active, which must no longer be the invalid setup.
            BindSetup(0);
            SelectSetup(0, false);
        }
    }
    else if (!m_RequestedValid)
        SelectSetup(0, false);
}

// Tells that the pixels are no longer needed: the next pass will not load them. If the surface is
// part of the requested setup and the device can invalidate, they are also dropped when that setup
// is left.
void FramebufferCacheGLES::DiscardContents(RenderSurfaceBase* surface)
{
    surface->loadAction = 2;
    bool inRequested = m_Requested.depth == surface;
    for (int i = 0; i < m_Requested.colorCount; ++i)
        inRequested |= m_Requested.color[i] == surface;
    surface->storeAction = GetGraphicsCapabilities().gl.hasInvalidateFramebuffer && inRequested ? 1 : 0;
}

// Gathers the active attachments whose store action is 1 and invalidates them together. The
// actions are reset as they are read, so each discard request is honoured once. With depthOnly,
// colours keep their request for a later call.
void FramebufferCacheGLES::InvalidateDiscardedAttachments(bool depthOnly)
{
    uint32_t discardMask = 0;
    for (int i = 0; i < m_Active.colorCount && !depthOnly; ++i)
        if (m_Active.color[i] != nullptr && m_Active.color[i]->storeAction == 1)
        {
            discardMask |= 1u << i;
            m_Active.color[i]->storeAction = 0;
        }
    const bool discardDepth = m_Active.depth != nullptr && m_Active.depth->storeAction == 1;
    if (discardDepth)
        m_Active.depth->storeAction = 0;
    if (discardMask != 0 || discardDepth)
        InvalidateAttachments(discardMask, discardDepth);
}

// Acts on the framebuffer bound in GL, which has to be the one in m_Bound with m_Active describing
// it. For an ordinary framebuffer, mask 101 with depth yields attachments 0 and 2, depth and
// stencil, four entries in all. Without device support it does nothing.
void FramebufferCacheGLES::InvalidateAttachments(uint32_t colorMask, bool depth)
{
    GLInterfaceGLES& gl = m_Device.GetGL();
    if (!GetGraphicsCapabilities().gl.hasInvalidateFramebuffer || gl.gl.glInvalidateFramebuffer == nullptr)
        return;
    // Framebuffer 0 has no attachment points; GL names its buffers by the separate enums for
    // colour, depth and stencil.
    const bool system = m_Bound.name == 0;
    GLenum list[kMaxSupportedRenderTargets + 2];
    int count = 0;
    for (int i = 0; i < m_Active.colorCount; ++i)
        if (colorMask & (1u << i))
            list[count++] = system ? GL_COLOR_EXT : GL_COLOR_ATTACHMENT0 + i;
    // The system framebuffer may have been made without a depth buffer: its depth surface then
    // has no depth format, and naming depth in the discard would be an error.
    const RenderSurfaceGLES* activeDepth = static_cast<const RenderSurfaceGLES*>(m_Active.depth);
    if (depth && (!system || (activeDepth != nullptr && gl.IsDepthFormat(activeDepth->formatIndex))))
    {
        list[count++] = system ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
        list[count++] = system ? GL_STENCIL_EXT : GL_STENCIL_ATTACHMENT;
    }
    if (count > 0)
        gl.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
}

// With the flag set, the call does nothing unless the context's default framebuffer is bound.
void FramebufferCacheGLES::InvalidateDepthStencil(bool onlyOnSystemFramebuffer)
{
    if (onlyOnSystemFramebuffer && !(m_Bound == m_DefaultFramebuffer))
        return;
    InvalidateAttachments(0, true);
}

static bool SetupHolds(const RenderTargetBinding& setup, const RenderSurfaceBase* surface)
{
    // The comparison is by pointer, so surface must not be null: null would match a setup that has
    // no depth.
    if (setup.depth == surface)
        return true;
    for (int i = 0; i < setup.colorCount; ++i)
        if (setup.color[i] == surface)
            return true;
    return false;
}

// Deletes each framebuffer whose key passes the test, apart from the default one, and returns
// whether the one bound for drawing on entry was among them. After a deletion the default
// framebuffer is bound for drawing, so a caller that needs the earlier binding uses the result to
// decide whether it can be restored.
template <typename KeyTest> bool FramebufferCacheGLES::DeleteFramebuffersWhere(KeyTest test)
{
    GLInterfaceGLES& gl = m_Device.GetGL();
    const GLNameInContext oldDraw = gl.m_Cache.framebuffers[0];
    bool deletedOldDraw = false;
    const GLenum target = GL_FRAMEBUFFER;
    for (auto it = m_Map.begin(); it != m_Map.end();)
    {
        if (!test(it->first) || it->second == m_DefaultFramebuffer)
        {
            ++it;
            continue;
        }
        GLNameInContext handle = it->second;
        gl.BindFramebuffer(0, handle);
        // Attaching texture 0 empties the point whether it held a texture or a renderbuffer, so
        // one call serves both kinds.
        for (int i = 0; i < it->first.colorCount; ++i)
            gl.gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (it->first.hasDepth)
        {
            gl.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            gl.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        // Compared before the deletion, which resets handle.
        deletedOldDraw |= handle == oldDraw;
        gl.DeleteFramebuffer(handle, m_DefaultFramebuffer);
        // erase returns the next entry; advancing the erased iterator would be invalid.
        it = m_Map.erase(it);
    }
    return deletedOldDraw;
}

// Handles a destroyed surface in the cache of the current context: deletes its framebuffers, then
// moves away from setups that used it. The surface must still hold its GL names, since References
// matches on them.
void FramebufferCacheGLES::OnRenderSurfaceDestroyed(RenderSurfaceGLES* surface)
{
    GLInterfaceGLES& gl = m_Device.GetGL();
    const GLNameInContext oldDraw = gl.m_Cache.framebuffers[0];
    const bool deletedOldDraw = DeleteFramebuffersWhere([surface](const FramebufferSetupGLES& key) { return key.References(surface); });
    // The deletions moved the draw binding. The old one is restored only if it still exists;
    // otherwise the default framebuffer stays bound, and m_Bound is read back to match either
    // outcome.
    if (!deletedOldDraw)
        gl.BindFramebuffer(0, oldDraw);
    m_Bound = gl.m_Cache.framebuffers[0];
    const bool inRequested = SetupHolds(m_Requested, surface);
    // Both flags must be updated before RestoreValidSetups, which chooses the replacement from
    // them alone.
    m_RequestedValid = m_RequestedValid && !inRequested;
    m_ActiveValid = m_ActiveValid && !SetupHolds(m_Active, surface);
    if (inRequested)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    RestoreValidSetups();
}

// The counterpart for a context that is not current: it makes no GL calls, only takes the surface
// out of both setups and notes its names. ProcessDeferredDeletes finishes the work later.
void FramebufferCacheGLES::OnSurfaceDestroyed(RenderSurfaceGLES* surface)
{
    auto remove = [surface](RenderTargetBinding& setup, bool& valid) {
        // Looked up before the loop removes the surface, after which it could no longer be found.
        const bool held = SetupHolds(setup, surface);
        int kept = 0;
        // Closes the gap in place: removing S from A, S, B leaves A, B with a count of 2, and the
        // freed slot is set to null.
        for (int i = 0; i < setup.colorCount; ++i)
            if (setup.color[i] != surface)
                setup.color[kept++] = setup.color[i];
        for (int i = kept; i < setup.colorCount; ++i)
            setup.color[i] = nullptr;
        setup.colorCount = kept;
        if (setup.depth == surface)
            setup.depth = nullptr;
        valid = !held;
    };
    remove(m_Requested, m_RequestedValid);
    remove(m_Active, m_ActiveValid);
    // The names are copied because the surface record may be gone by the time they are used. Zero
    // means no object and is skipped.
    if (surface->textureID != 0)
        m_DeferredTextures.push_back(surface->textureID);
    if (surface->colorRenderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface->colorRenderbuffer);
    if (surface->stencilRenderbuffer != 0)
        m_DeferredRenderbuffers.push_back(surface->stencilRenderbuffer);
}

// Deletes the framebuffers that refer to the noted names; the textures and renderbuffers
// themselves are not touched. The context that owns this cache must be current.
void FramebufferCacheGLES::ProcessDeferredDeletes()
{
    if (m_DeferredTextures.empty() && m_DeferredRenderbuffers.empty())
        return;
    auto holdsTexture = [this](const FramebufferSetupGLES& key) {
        for (TextureID id : m_DeferredTextures)
        {
            if (key.hasDepth && key.depthTexture == id)
                return true;
            for (int i = 0; i < key.colorCount; ++i)
                if (key.color[i].texture == id)
                    return true;
        }
        return false;
    };
    auto holdsRenderbuffer = [this](const FramebufferSetupGLES& key) {
        for (GLuint rb : m_DeferredRenderbuffers)
        {
            if (key.hasDepth && (key.depthRenderbuffer == rb || key.stencilRenderbuffer == rb))
                return true;
            for (int i = 0; i < key.colorCount; ++i)
                if (key.color[i].renderbuffer == rb)
                    return true;
        }
        return false;
    };
    DeleteFramebuffersWhere([&](const FramebufferSetupGLES& key) { return holdsTexture(key) || holdsRenderbuffer(key); });
    // Emptied after use, because GL may hand out the same names again, and an old entry would then
    // remove framebuffers of a new surface.
    m_DeferredTextures.clear();
    m_DeferredRenderbuffers.clear();
}

// Drops all names without a GL call, for a context whose objects are gone or must not be touched.
// The default surface records stay allocated, so SetupDefault can refill them.
void FramebufferCacheGLES::ForgetFramebuffers()
{
    m_Map.clear();
    m_DeferredTextures.clear();
    m_DeferredRenderbuffers.clear();
    m_ActiveValid = m_RequestedValid = false;
    m_Pending = true;
    m_Bound = GLNameInContext{ 0, kGLNoContext };
}

// Deletes the cached framebuffers and frees the default surface records. The pointers are set to
// null, which makes a second call harmless.
void FramebufferCacheGLES::DestroyAll()
{
    GLInterfaceGLES& gl = m_Device.GetGL();
    for (auto& entry : m_Map)
    {
        GLNameInContext handle = entry.second;
        // Spares the default framebuffer and handles of other contexts: their names mean nothing
        // in the current one.
        if (!(handle == m_DefaultFramebuffer) && handle.name != 0 && handle.context == gl.m_Context)
            gl.DeleteFramebuffer(handle, m_DefaultFramebuffer);
    }
    m_Map.clear();
    if (m_DefaultColor != nullptr)
        m_Device.FreeSurfaceRecord(m_DefaultColor);
    if (m_DefaultDepth != nullptr)
        m_Device.FreeSurfaceRecord(m_DefaultDepth);
    m_DefaultColor = m_DefaultDepth = nullptr;
}

// ---- Context registry

ContextRegistryGLES::~ContextRegistryGLES()
{
    // The registry owns the caches through plain pointers. DestroyAll must run before delete, as
    // it gives the surface records back to the device.
    for (auto& entry : m_Records)
    {
        if (entry.second.framebuffers != nullptr)
        {
            entry.second.framebuffers->DestroyAll();
            delete entry.second.framebuffers;
        }
    }
}

namespace framebuffers_detail
{
// Bound once at once: a generated name names no object until its first bind, and the validity
// check of every reset asks GL whether the object exists.
GLNameInContext MakeDefaultVertexArray(GLInterfaceGLES& gl, GLContextHandle context)
{
    // Without vertex array support the result has name 0 and no context, which
    // ValidDefaultVertexArray accepts as long as the capability is off.
    if (!GetGraphicsCapabilities().gl.useVertexArrayObjects || gl.gl.glGenVertexArrays == nullptr || gl.gl.glBindVertexArray == nullptr)
        return GLNameInContext{ 0, kGLNoContext };
    GLuint vao = 0;
    gl.gl.glGenVertexArrays(1, &vao);
    gl.gl.glBindVertexArray(vao);
    // The bind above went straight to GL, so the cached value is dropped; otherwise a later bind
    // through the interface might be skipped by mistake.
    gl.m_Cache.vertexArray = GLNameInContext();
    return GLNameInContext{ vao, context };
}
} // namespace framebuffers_detail

GLNameInContext ContextRegistryGLES::ValidDefaultVertexArray(GLInterfaceGLES& gl)
{
    if (m_Current == nullptr)
        return GLNameInContext{ 0, kGLNoContext };
    // A reference, so that a replacement is stored in the record and not just returned.
    GLNameInContext& vao = m_Current->defaultVertexArray;
    // Name 0 is stale only if vertex arrays are in use and the record has a real context. Another
    // name is stale when GL no longer knows it as a vertex array.
    const bool stale = vao.name == 0 ? GetGraphicsCapabilities().gl.useVertexArrayObjects && m_Current->context != kGLNoContext
                                     : gl.gl.glIsVertexArray != nullptr && !gl.gl.glIsVertexArray(vao.name);
    if (stale)
        vao = framebuffers_detail::MakeDefaultVertexArray(gl, m_Current->context);
    return vao;
}

GLNameInContext ContextRegistryGLES::DefaultFramebuffer() const
{
    if (m_Current == nullptr || m_Current->framebuffers == nullptr)
        return GLNameInContext{ 0, kGLNoContext };
    return m_Current->framebuffers->DefaultFramebuffer();
}

// Selects the record for a context, creating it on first use, and then resets the GL state. It
// only updates the bookkeeping: the caller must already have made the context current in EAGL.
// With no context given and none resolved, the current record is returned unchanged.
ContextStateGLES* ContextRegistryGLES::MakeCurrent(GLInterfaceGLES& gl, GLContextHandle context)
{
    // The handle value 1 is no real context but stands for the master, the first context
    // registered.
    const GLContextHandle master = reinterpret_cast<GLContextHandle>(static_cast<uintptr_t>(1));
    if (context == master && m_Master != nullptr)
    {
        EAGLContext* current = EAGLGetCurrentContext();
        // The master record is used with whichever EAGL context is current, so the interface takes
        // its context from there and not from the record.
        gl.m_Context = current != nullptr ? current : kGLNoContext;
        m_Current = m_Master;
        gl.ResetState(this);
        return m_Current;
    }
    if (context == master)
    {
        EAGLContext* current = EAGLGetCurrentContext();
        context = current != nullptr ? current : context;
    }
    if (context == kGLNoContext)
        return m_Current;
    // Set before a record is created, since new GL names and cached bindings are checked against
    // this context.
    gl.m_Context = context;
    if (m_Current == nullptr || m_Current->context != context)
    {
        auto it = m_Records.find(context);
        if (it == m_Records.end())
        {
            ContextStateGLES record;
            record.context = context;
            record.framebuffers = new FramebufferCacheGLES(m_Device);
            record.framebuffers->SetupDefault(GLNameInContext{ 0, context }, m_Device.GetBackBufferColor(), m_Device.GetBackBufferDepth());
            record.defaultVertexArray = framebuffers_detail::MakeDefaultVertexArray(gl, context);
            // The record is copied into the map, and the copy takes over the cache pointer.
            // m_Master and m_Current point at map entries, so they have to be changed whenever
            // their entry is erased.
            it = m_Records.emplace(context, record).first;
            if (m_Master == nullptr)
                m_Master = &it->second;
        }
        m_Current = &it->second;
    }
    // Runs even if the context is the same as before, so making a context current again also
    // refreshes its state.
    gl.ResetState(this);
    return m_Current;
}

// Skips the current record, so a surface used there also needs OnRenderSurfaceDestroyed on that
// cache.
void ContextRegistryGLES::NotifySurfaceDestroyed(RenderSurfaceGLES* surface)
{
    // Framebuffers are per context: the other contexts delete theirs when next current.
    for (auto& entry : m_Records)
        if (&entry.second != m_Current && entry.second.framebuffers != nullptr)
            entry.second.framebuffers->OnSurfaceDestroyed(surface);
}

// Uses find, so asking about an unknown context returns null and adds no record.
FramebufferCacheGLES* ContextRegistryGLES::FramebufferCacheOf(GLContextHandle context)
{
    auto it = m_Records.find(context);
    return it != m_Records.end() ? it->second.framebuffers : nullptr;
}

// Removes what is known about a context without deleting its GL objects. An unknown context is
// ignored.
void ContextRegistryGLES::ForgetContext(GLContextHandle context)
{
    auto it = m_Records.find(context);
    if (it == m_Records.end())
        return;
    ContextStateGLES* record = &it->second;
    if (record == m_Current && (m_Master == nullptr || m_Master == record))
    {
        // The only context the device has: keep the record (the device still draws through it)
        // but none of its framebuffer names.
        record->framebuffers->ForgetFramebuffers();
        // The default setup was dropped with the rest, so it is registered again at once under
        // framebuffer 0.
        record->framebuffers->SetupDefault(GLNameInContext{ 0, context }, m_Device.GetBackBufferColor(), m_Device.GetBackBufferDepth());
        // With name 0, the next ValidDefaultVertexArray makes a new vertex array if the device
        // uses them.
        record->defaultVertexArray = GLNameInContext{ 0, kGLNoContext };
        return;
    }
    if (record->framebuffers != nullptr)
    {
        // Forgetting first empties the map, so DestroyAll finds no framebuffer to delete in GL and
        // only frees the default surface records.
        record->framebuffers->ForgetFramebuffers();
        record->framebuffers->DestroyAll();
        delete record->framebuffers;
    }
    // Worked out before the erase, after which record no longer points at anything valid.
    const bool wasCurrent = record == m_Current;
    const bool wasMaster = record == m_Master;
    m_Records.erase(it);
    // Any remaining record can take over as master, and it becomes the current one too if the
    // removed record was current. With none left, both end up null.
    if (wasMaster)
        m_Master = m_Records.empty() ? nullptr : &m_Records.begin()->second;
    if (wasCurrent)
        m_Current = m_Master;
}

// Drops the framebuffer names of all contexts while keeping their records and surface records.
void ContextRegistryGLES::ForgetAllFramebuffers(GLInterfaceGLES& gl)
{
    for (auto& entry : m_Records)
        if (entry.second.framebuffers != nullptr)
            entry.second.framebuffers->ForgetFramebuffers();
    if (m_Current != nullptr && m_Current->defaultVertexArray.name != 0)
    {
        // The cached value is cleared first, so the bind of the default vertex array really
        // reaches GL.
        gl.m_Cache.vertexArray = GLNameInContext();
        gl.BindVertexArray(m_Current->defaultVertexArray);
    }
    // Without a current record, the next MakeCurrent for a real context has to look its record up
    // again; until then DefaultFramebuffer reports no context.
    m_Current = nullptr;
}
