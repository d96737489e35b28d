// The texture and render-target side of GfxDeviceGLES: texture records and binding, uploads,
// render surfaces and back-buffer wrapping, render targets, resolves, texture copies and
// readback.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gfxdeviceglessurfaces_detail
{
GLenum TargetOf(const GLInterfaceGLES& gl, int dim)
{
    const GLenum t = gl.TextureTarget(dim);
    return t == kGLInvalidEnum ? GL_TEXTURE_2D : t;
}

size_t ImageBytes(const GLFormatDescGLES& d, int width, int height)
{
    if (!(d.flags & 1))
        return static_cast<size_t>(width) * height * d.bytes;
    const size_t bx = std::max(1, (width + 3) / 4), by = std::max(1, (height + 3) / 4);
    return bx * by * (d.bytes == 32 ? 8 : d.bytes);
}

bool SameBinding(const RenderTargetBinding& a, const RenderTargetBinding& b)
{
    if (a.colorCount != b.colorCount || a.depth != b.depth || a.mipLevel != b.mipLevel || a.cubemapFace != b.cubemapFace ||
        a.depthSlice != b.depthSlice || a.depthLoadAction != b.depthLoadAction)
        return false;
    for (int i = 0; i < a.colorCount; ++i)
        if (a.color[i] != b.color[i] || a.colorLoadAction[i] != b.colorLoadAction[i])
            return false;
    return true;
}
} // namespace gfxdeviceglessurfaces_detail

// ---- Texture records and binding

TextureRecordGLES* GfxDeviceGLES::FindOrCreateTextureRecord(TextureID id, GLenum target)
{
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(id);
    if (r == nullptr)
    {
        r = new TextureRecordGLES();
        r->target = target;
        SetTextureRecord(id, r);
    }
    if (r->texture == 0)
    {
        m_GL.gl.glGenTextures(1, &r->texture);
        r->target = target;
    }
    return r;
}

void GfxDeviceGLES::SetTexture(GLuint name, GLenum target, int unit, int samplerKind)
{
    if (unit != m_LastUnit)
    {
        m_GL.ActiveTexture(unit);
        m_LastUnit = unit;
    }
    TextureUnitRecord& u = m_Units[unit];
    if (u.samplerKind != samplerKind && GetGraphicsCapabilities().gl.hasComputeShaders && m_GL.gl.glGenSamplers != nullptr)
    {
        GLuint sampler = 0;
        if (samplerKind >= 0 && samplerKind < 4)
        {
            if (m_BuiltinSamplers[samplerKind] == 0)
            {
                m_GL.gl.glGenSamplers(1, &m_BuiltinSamplers[samplerKind]);
                const GLuint s = m_BuiltinSamplers[samplerKind];
                const GLint filter = samplerKind == 1 || samplerKind == 3 ? GL_LINEAR : GL_NEAREST;
                const GLint wrap = samplerKind < 2 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
                m_GL.gl.glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, filter);
                m_GL.gl.glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter);
                m_GL.gl.glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
                m_GL.gl.glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
            }
            sampler = m_BuiltinSamplers[samplerKind];
        }
        m_GL.BindSampler(unit, sampler);
    }
    u.samplerKind = samplerKind;
    const bool force = unit >= m_HighestUnit;
    m_HighestUnit = std::max(m_HighestUnit, unit);
    if (u.name != name || u.target != target || force)
    {
        u.name = name;
        u.target = target;
        m_GL.BindTexture(name, target);
    }
}

void GfxDeviceGLES::SetTextures(ShaderType, int count, const GfxTextureBinding* bindings)
{
    for (int i = 0; i < count; ++i)
    {
        const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(bindings[i].textureID);
        const int unit = static_cast<int>(std::min<uint32_t>(bindings[i].unit, 31));
        if (r != nullptr)
            SetTexture(r->texture, r->target, unit, 4);
        else
            SetTexture(0, GL_TEXTURE_2D, unit, 4);
    }
}

void GfxDeviceGLES::SetTextureSampling(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrapU,
                                       TextureWrapMode, TextureWrapMode, int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace)
{
    if (dim < kTexDim2D || dim > kTexDimCubeArray)
        return;
    const GLenum target = gfxdeviceglessurfaces_detail::TargetOf(m_GL, dim);
    TextureRecordGLES* r = FindOrCreateTextureRecord(texture, target);
    SetTexture(r->texture, r->target, 0, 4);
    const int f = filter == kTexFilterTrilinear && !hasMipMap ? kTexFilterBilinear : filter;
    m_GL.SetTextureSamplerParams(r->target, f, wrapU, anisoLevel, hasMipMap, -1, mipBias);
}

void GfxDeviceGLES::AdoptNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dim)
{
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    if (r == nullptr)
    {
        r = new TextureRecordGLES();
        SetTextureRecord(texture, r);
    }
    r->texture = static_cast<GLuint>(reinterpret_cast<uintptr_t>(nativeTexture));
    // A texture made outside the engine may have a target of its own (an external image).
    const GLenum target = r->texture != 0 && dim >= kTexDim2D && dim <= 7 ? m_GL.QueryTextureTarget(dim, r->texture) : kGLInvalidEnum;
    r->target = target != kGLInvalidEnum ? target : gfxdeviceglessurfaces_detail::TargetOf(m_GL, dim);
    r->adopted = true;
}

void GfxDeviceGLES::ReleaseNativeTexture(TextureID texture)
{
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    EraseTextureRecord(texture);
    delete r;
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    if (r == nullptr)
        return;
    for (TextureUnitRecord& u : m_Units)
        if (u.name == r->texture)
            u.name = 0xFFFFFFFFu;
    EraseTextureRecord(texture);
    m_GL.DeleteTexture(r->texture);
    delete r;
}

// ---- Uploads

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t size, int width, int height,
                                    TextureFormat format, int mipCount, uint32_t, int, TextureColorSpace colorSpace)
{
    const GLenum target = gfxdeviceglessurfaces_detail::TargetOf(m_GL, dim == kTexDimUnknown || dim == kTexDimNone ? kTexDim2D : dim);
    TextureRecordGLES* r = FindOrCreateTextureRecord(texture, target);
    SetTexture(r->texture, r->target, 0, 4);
    const int index = m_GL.FormatIndexOf(format, colorSpace == kTexColorSpaceSRGB);
    if (index == 0)
        return;
    const GLFormatDescGLES& d = m_GL.Format(index);
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    if ((d.flags & 1) && format >= 0 && format < kTextureFormatCount && !caps.textureFormatSupported[format])
        return; // no CPU decoder here: the texture stays empty
    if (caps.gl.textureSwizzleSupport == 2)
        m_GL.SetTextureSwizzle(r->target, static_cast<int>(d.layout));
    r->format = format;
    r->width = width;
    r->height = height;
    r->depth = 1;
    r->mipCount = std::max(1, mipCount);
    r->internalFormat = d.internalFormat;
    int levels = r->mipCount;
    if (d.flags & 4)
        levels = m_GL.AllocateTextureStorage(r->texture, r->target, index, r->mipCount, width, height, 1);
    const uint8_t* p = data;
    for (int mip = 0; mip < levels; ++mip)
    {
        const int w = std::max(1, width >> mip), h = std::max(1, height >> mip);
        const size_t bytes = gfxdeviceglessurfaces_detail::ImageBytes(d, w, h);
        if (p != nullptr && static_cast<size_t>(p - data) + bytes > size)
            break; // the data ends before this level
        m_GL.UploadTextureImage(r->texture, r->target, 0, index, mip, w, h, 1, static_cast<int>(bytes), p);
        if (p != nullptr)
            p += bytes;
    }
}

void GfxDeviceGLES::UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height,
                                          TextureFormat format, TextureColorSpace colorSpace)
{
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    if (r == nullptr || r->texture == 0)
        return;
    const int index = m_GL.FormatIndexOf(format, colorSpace == kTexColorSpaceSRGB);
    SetTexture(r->texture, r->target, 0, 4);
    m_GL.UploadTextureSubImage(r->texture, r->target, index, mip, x, y, 0, width, height, 1, static_cast<int>(size), data);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, size_t, int width, TextureFormat format,
                                      int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    TextureRecordGLES* r = FindOrCreateTextureRecord(texture, GL_TEXTURE_CUBE_MAP);
    SetTexture(r->texture, r->target, 0, 4);
    const int index = m_GL.FormatIndexOf(format, colorSpace == kTexColorSpaceSRGB);
    if (index == 0)
        return;
    const GLFormatDescGLES& d = m_GL.Format(index);
    r->format = format;
    r->width = r->height = width;
    r->depth = 6;
    r->mipCount = std::max(1, mipCount);
    r->internalFormat = d.internalFormat;
    int levels = r->mipCount;
    if (d.flags & 4)
        levels = m_GL.AllocateTextureStorage(r->texture, r->target, index, r->mipCount, width, width, 1);
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* p = data != nullptr ? data + faceDataSize * face : nullptr;
        for (int mip = 0; mip < levels; ++mip)
        {
            const int w = std::max(1, width >> mip);
            const size_t bytes = gfxdeviceglessurfaces_detail::ImageBytes(d, w, w);
            m_GL.UploadTextureImage(r->texture, r->target, face, index, mip, w, w, 1, static_cast<int>(bytes), p);
            if (p != nullptr)
                p += bytes;
        }
    }
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t, int width, int height, int depth, TextureFormat format,
                                    int mipCount, uint32_t)
{
    if (!GetGraphicsCapabilities().gl.has3DTextures)
        return;
    TextureRecordGLES* r = FindOrCreateTextureRecord(texture, GL_TEXTURE_3D);
    SetTexture(r->texture, r->target, 0, 4);
    const int index = m_GL.FormatIndexOf(format, false);
    if (index == 0)
        return;
    const GLFormatDescGLES& d = m_GL.Format(index);
    r->format = format;
    r->width = width;
    r->height = height;
    r->depth = depth;
    r->mipCount = std::max(1, mipCount);
    r->internalFormat = d.internalFormat;
    int levels = r->mipCount;
    if (d.flags & 4)
        levels = m_GL.AllocateTextureStorage(r->texture, r->target, index, r->mipCount, width, height, depth);
    const uint8_t* p = data;
    for (int mip = 0; mip < levels; ++mip)
    {
        const int w = std::max(1, width >> mip), h = std::max(1, height >> mip), z = std::max(1, depth >> mip);
        const size_t bytes = gfxdeviceglessurfaces_detail::ImageBytes(d, w, h) * z;
        m_GL.UploadTextureImage(r->texture, r->target, 0, index, mip, w, h, z, static_cast<int>(bytes), p);
        if (p != nullptr)
            p += bytes;
    }
}

void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    const TextureRecordGLES* r = surface != nullptr ? QueryTextureRecordAs<TextureRecordGLES>(surface->textureID) : nullptr;
    if (r != nullptr && r->texture != 0)
        m_GL.GenerateMipmaps(r->texture, r->target);
}

void GfxDeviceGLES::GenerateQueuedMipmaps()
{
    for (RenderSurfaceBase* s : m_MipmapQueue)
        GenerateMips(s);
    m_MipmapQueue.clear();
}

// ---- Render surfaces and targets

bool GfxDeviceGLES::CreateColorSurfaceOnDevice(RenderSurfaceBase* base, RenderTextureFormat format)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(base);
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    s->formatIndex = std::max(0, m_GL.RenderFormatIndexOf(format, (s->flags & kSurfaceCreateSRGB) != 0));
    s->refCount = new std::atomic<int32_t>(1);
    s->samples = std::max(1, std::min(s->samples, caps.gl.maxSamples));
    s->layer = -1;
    if (IsPlaceholderSurface(s))
        return true;
    if (s->formatIndex == 0)
        return false;
    const GLFormatDescGLES& d = m_GL.Format(s->formatIndex);
    if (s->samples > 1 && !caps.gl.hasMSAARenderToTexture)
        s->colorRenderbuffer = m_GL.CreateRenderbuffer(s->samples, s->formatIndex, s->width, s->height);
    if (s->textureID != 0)
    {
        const GLenum target = gfxdeviceglessurfaces_detail::TargetOf(m_GL, s->dim);
        TextureRecordGLES* r = FindOrCreateTextureRecord(s->textureID, target);
        SetTexture(r->texture, r->target, 0, 4);
        const int mips = (s->flags & kSurfaceCreateMipmap) ? 1 + static_cast<int>(std::log2(std::max(1, std::max(s->width, s->height)))) : 1;
        r->mipCount = m_GL.AllocateTextureStorage(r->texture, r->target, s->formatIndex, mips, s->width, s->height,
                                                  s->dim == kTexDimCube ? 6 : std::max(1, s->depth));
        r->width = s->width;
        r->height = s->height;
        r->depth = s->dim == kTexDimCube ? 6 : std::max(1, s->depth);
        r->internalFormat = d.internalFormat;
        if (s->dim == kTexDim2D)
            m_GL.SetTextureSamplerParams(r->target, kTexFilterBilinear, kTexWrapClamp, 0, mips > 1, -1, 0.0f);
    }
    else if (s->colorRenderbuffer == 0)
        s->colorRenderbuffer = m_GL.CreateRenderbuffer(s->samples, s->formatIndex, s->width, s->height);
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfaceOnDevice(RenderSurfaceBase* base, DepthBufferFormat format)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(base);
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    s->formatIndex = format == kDepthFormat16 ? 35 : (format == kDepthFormat24 ? 36 : 0);
    s->refCount = new std::atomic<int32_t>(1);
    s->samples = std::max(1, std::min(s->samples, caps.gl.maxSamples));
    s->layer = -1;
    if (s->formatIndex == 0)
        s->flags |= kSurfaceCreateNeverUsed; // no depth buffer wanted: a placeholder
    if (IsPlaceholderSurface(s))
        return true;
    if (s->textureID != 0 && caps.gl.hasDepthTextures && s->samples <= 1)
    {
        const GLenum target = gfxdeviceglessurfaces_detail::TargetOf(m_GL, s->dim);
        TextureRecordGLES* r = FindOrCreateTextureRecord(s->textureID, target);
        SetTexture(r->texture, r->target, 0, 4);
        r->mipCount = m_GL.AllocateTextureStorage(r->texture, r->target, s->formatIndex, 1, s->width, s->height, 1);
        r->width = s->width;
        r->height = s->height;
        r->internalFormat = m_GL.Format(s->formatIndex).internalFormat;
        if ((s->flags & kSurfaceCreateShadowMap) && m_GL.m_Level >= kGLLevelES30)
        {
            m_GL.gl.glTexParameteri(r->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            m_GL.gl.glTexParameteri(r->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        return true;
    }
    s->colorRenderbuffer = m_GL.CreateRenderbuffer(s->samples, s->formatIndex, s->width, s->height);
    if (m_GL.IsDepthStencilFormat(s->formatIndex) && !caps.gl.noDepthCubemap && !caps.gl.hasPackedDepthStencil)
        s->stencilRenderbuffer = m_GL.CreateRenderbuffer(s->samples, 37, s->width, s->height);
    return true;
}

void GfxDeviceGLES::ReleaseSurfaceGLObjects(RenderSurfaceGLES* s)
{
    if (s->refCount == nullptr || s->refCount->fetch_sub(1) == 1)
    {
        delete s->refCount;
        s->refCount = nullptr;
        if (s->textureID != 0)
            DeleteTexture(s->textureID);
        m_GL.DeleteRenderbuffer(s->colorRenderbuffer);
        m_GL.DeleteRenderbuffer(s->stencilRenderbuffer);
        return;
    }
    // Clones still share the GL objects: only this surface's mapping goes.
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(s->textureID);
    EraseTextureRecord(s->textureID);
    delete r;
}

void GfxDeviceGLES::DestroySurfaceOnDevice(RenderSurfaceBase* base)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(base);
    m_Registry->NotifySurfaceDestroyed(s);
    GetFramebufferCache().OnRenderSurfaceDestroyed(s);
    m_MipmapQueue.erase(std::remove(m_MipmapQueue.begin(), m_MipmapQueue.end(), base), m_MipmapQueue.end());
    ReleaseSurfaceGLObjects(s);
}

void GfxDeviceGLES::AliasSurfaceOnDevice(RenderSurfaceBase* base, TextureID previous)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(base);
    if (s->refCount != nullptr)
        s->refCount->fetch_add(1);
    const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(previous);
    if (r != nullptr)
        SetTextureRecord(s->textureID, new TextureRecordGLES(*r));
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveColorTarget(int index)
{
    const RenderTargetBinding& b = GetFramebufferCache().Requested();
    return index >= 0 && index < b.colorCount ? b.color[index] : nullptr;
}
RenderSurfaceBase* GfxDeviceGLES::GetActiveDepthTarget() { return GetFramebufferCache().Requested().depth; }
int GfxDeviceGLES::GetActiveTargetCount() { return GetFramebufferCache().Requested().colorCount; }

void GfxDeviceGLES::SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice::SetBackBufferSurfaces(color, depth);
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.SetupDefault(fb.DefaultFramebuffer(), m_BackBufferColor, m_BackBufferDepth);
}

void GfxDeviceGLES::ApplyRenderTargets(const RenderTargetBinding& binding)
{
    FramebufferCacheGLES& fb = GetFramebufferCache();
    if (gfxdeviceglessurfaces_detail::SameBinding(binding, fb.Requested()) && !(binding.flags & 0x10) && !fb.IsPending())
        return;
    m_Stats.m_Counters.renderTargetChanges++;
    for (int i = 0; i < binding.colorCount; ++i)
        if (binding.color[i] != nullptr)
        {
            binding.color[i]->loadAction = binding.colorLoadAction[i];
            binding.color[i]->storeAction = binding.colorStoreAction[i];
        }
    if (binding.depth != nullptr)
    {
        binding.depth->loadAction = binding.depthLoadAction;
        binding.depth->storeAction = binding.depthStoreAction;
    }
    fb.RequestSetup(binding);
    if (binding.flags & 0x10)
        fb.ApplyPending();
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface != nullptr)
        GetFramebufferCache().DiscardContents(surface);
}

RenderSurfaceBase* GfxDeviceGLES::CreatePlaceholderSurface(bool color, int width, int height)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(AllocSurfaceRecord(color));
    s->width = width;
    s->height = height;
    s->samples = 1;
    s->dim = kTexDim2D;
    s->flags = kSurfaceCreateNeverUsed;
    s->refCount = new std::atomic<int32_t>(1);
    return s;
}

RenderSurfaceBase* GfxDeviceGLES::CreateBackBufferSurface(RenderSurfaceBase* base, bool color, GLuint textureName, GLuint renderbuffer,
                                                          int formatIndex, int width, int height, int samples)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(base);
    if (s == nullptr)
    {
        s = static_cast<RenderSurfaceGLES*>(AllocSurfaceRecord(color));
        s->refCount = new std::atomic<int32_t>(1);
    }
    s->width = width;
    s->height = height;
    s->depth = 1;
    s->dim = kTexDim2D;
    s->flags = 0;
    s->colorSurface = color ? 1 : 0;
    s->backBuffer = 1;
    s->samples = std::max(1, std::min(samples, GetGraphicsCapabilities().gl.maxSamples));
    s->colorRenderbuffer = renderbuffer;
    s->formatIndex = formatIndex;
    s->systemSurface = true;
    if (textureName != 0)
    {
        if (s->textureID == 0)
            s->textureID = CreateTextureID();
        TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(s->textureID);
        if (r == nullptr)
        {
            r = new TextureRecordGLES();
            SetTextureRecord(s->textureID, r);
        }
        r->texture = textureName;
        r->target = GL_TEXTURE_2D;
        r->width = std::max(1, width);
        r->height = std::max(1, height);
        r->internalFormat = m_GL.Format(formatIndex).internalFormat;
    }
    return s;
}

// ---- Copies, resolves and readback

bool GfxDeviceGLES::CopyTextureChecked(TextureID source, TextureID destination, TextureRecordGLES*& src, TextureRecordGLES*& dst)
{
    src = QueryTextureRecordAs<TextureRecordGLES>(source);
    dst = QueryTextureRecordAs<TextureRecordGLES>(destination);
    if (src == nullptr || src->texture == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    if (dst == nullptr || dst->texture == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    const GLFormatDescGLES& s = m_GL.Format(m_GL.FormatIndexOfGLFormat(src->internalFormat));
    const GLFormatDescGLES& d = m_GL.Format(m_GL.FormatIndexOfGLFormat(dst->internalFormat));
    if (s.bytes != d.bytes)
    {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, blockSize=%i ; "
                      "dst=%i, blockSize=%i)",
                      static_cast<int>(src->internalFormat), static_cast<int>(s.bytes), static_cast<int>(dst->internalFormat),
                      static_cast<int>(d.bytes));
        ErrorString(text);
        return false;
    }
    return m_GL.gl.glCopyImageSubData != nullptr;
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    TextureRecordGLES *src, *dst;
    if (!CopyTextureChecked(source, destination, src, dst))
        return;
    m_GL.gl.glCopyImageSubData(src->texture, src->target, 0, 0, 0, 0, dst->texture, dst->target, 0, 0, 0, 0, src->width, src->height,
                               std::max(1, src->depth));
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                       int destinationMip)
{
    TextureRecordGLES *src, *dst;
    if (!CopyTextureChecked(source, destination, src, dst))
        return;
    const int w = std::max(1, src->width >> sourceMip), h = std::max(1, src->height >> sourceMip);
    m_GL.gl.glCopyImageSubData(src->texture, src->target, sourceMip, 0, 0, sourceElement, dst->texture, dst->target, destinationMip, 0, 0,
                               destinationElement, w, h, 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                                      TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    TextureRecordGLES *src, *dst;
    if (!CopyTextureChecked(source, destination, src, dst))
        return;
    m_GL.gl.glCopyImageSubData(src->texture, src->target, sourceMip, sourceX, sourceY, sourceElement, dst->texture, dst->target,
                               destinationMip, destinationX, destinationY, destinationElement, width, height, 1);
}

void GfxDeviceGLES::ResolveColorTarget(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    RenderSurfaceGLES* src = static_cast<RenderSurfaceGLES*>(source);
    const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(destination->textureID);
    if (r == nullptr || r->texture == 0 || src->colorRenderbuffer == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.ApplyPending();
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (!c.hasMSAA || c.hasMSAARenderToTexture)
        return;
    const GLNameInContext current = m_GL.m_Cache.framebuffers[0];
    const GLNameInContext target = fb.FramebufferForColorSurface(destination);
    if (m_GL.m_Level == kGLLevelES20 && source->samples > 1)
    {
        const GLNameInContext oldRead = m_GL.m_Cache.framebuffers[1];
        m_GL.BindFramebuffer(1, current);
        m_GL.BindFramebuffer(0, target);
        if (m_GL.gl.glResolveMultisampleFramebufferAPPLE != nullptr)
            m_GL.gl.glResolveMultisampleFramebufferAPPLE();
        m_GL.BindFramebuffer(1, oldRead);
        m_GL.BindFramebuffer(0, current);
        return;
    }
    int readIndex = fb.Active().colorCount;
    for (int i = 0; i < fb.Active().colorCount; ++i)
        if (fb.Active().color[i] == source)
            readIndex = i;
    m_GL.Blit(current, 3 + readIndex, target, destination->width, destination->height, GL_COLOR_BUFFER_BIT);
}

bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.ApplyPending();
    m_GL.BindFramebuffer(1, m_GL.m_Cache.framebuffers[0]);
    m_GL.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

bool GfxDeviceGLES::ReadPixelsToImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    struct Accepted
    {
        int format;
        int bytes;
    };
    static const Accepted kAccepted[] = { { 1, 1 }, { 3, 3 }, { 4, 4 }, { 5, 4 } };
    int bytes = 0;
    for (const Accepted& a : kAccepted)
        if (a.format == image.format)
            bytes = a.bytes;
    if (bytes == 0 || image.pixels == nullptr)
        return false;
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.ApplyPending();
    const GLNameInContext oldRead = m_GL.m_Cache.framebuffers[1];
    m_GL.BindFramebuffer(1, m_GL.m_Cache.framebuffers[0]);
    uint8_t* destination = image.pixels + static_cast<size_t>(destY) * image.rowBytes + static_cast<size_t>(destX) * bytes;
    if (image.format == 4 && width == image.width)
        m_GL.gl.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    else
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        m_GL.gl.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int row = 0; row < height; ++row)
        {
            uint8_t* out = destination + static_cast<size_t>(row) * image.rowBytes;
            const uint8_t* in = rgba.data() + static_cast<size_t>(row) * width * 4;
            for (int col = 0; col < width; ++col, in += 4)
            {
                switch (image.format)
                {
                case 1: *out++ = in[3]; break;
                case 3: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; out += 3; break;
                case 4: std::memcpy(out, in, 4); out += 4; break;
                case 5: out[0] = in[3]; out[1] = in[0]; out[2] = in[1]; out[3] = in[2]; out += 4; break;
                }
            }
        }
    }
    m_GL.BindFramebuffer(1, oldRead);
    return true;
}

void GfxDeviceGLES::CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width, int height)
{
    if (color == nullptr || color->backBuffer)
        return;
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.ApplyPending();
    const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(color->textureID);
    if (r == nullptr || r->texture == 0)
        return;
    const GLNameInContext oldRead = m_GL.m_Cache.framebuffers[1];
    m_GL.BindFramebuffer(1, m_GL.m_Cache.framebuffers[0]);
    SetTexture(r->texture, r->target, 0, 4);
    m_GL.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    m_GL.BindFramebuffer(1, oldRead);
}
