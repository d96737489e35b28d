// The texture and render-target side of GfxDeviceGLES: texture records and binding, uploads,
// render surfaces and back-buffer wrapping, render targets, resolves, texture copies and
// readback.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/VRDevice.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gfxdeviceglessurfaces_detail
{
GLenum TargetOf(const GLInterfaceGLES& gl, int dim)
{
    const GLenum t = gl.TextureTarget(dim);
    return t == kGLInvalidEnum ? GL_TEXTURE_2D : t;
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

// Bytes per pixel of the uncompressed texture formats the upload converts between.
int UploadBytesPerPixel(int format)
{
    switch (format)
    {
    case 1: return 1;
    case 2: case 13: return 2;
    case 3: case 8: return 3;
    case 4: case 5: case 14: return 4;
    case 6: case 20: return 16;
    default: return 0;
    }
}

// The format an uncompressed texture is uploaded in where the GPU takes another layout, or the
// format itself.
int UploadFormatFor(int format, const GraphicsCapabilities& caps)
{
    auto supported = [&caps](int f) { return f >= 0 && f < kTextureFormatCount && caps.textureFormatSupported[f]; };
    switch (format)
    {
    case 2: return 13;
    case 5: return 4;
    case 8: return 3;
    case 6: return supported(6) ? 6 : (supported(20) ? 20 : 4);
    case 14: return supported(14) ? 14 : 4;
    case 1: return caps.gl.textureSwizzleSupport == 2 || caps.gl.isGLES ? 1 : 4;
    default: return format;
    }
}

// A compressed format the GPU lacks and the CPU decoder reads is uploaded decoded: RGBA32, or
// RGBAHalf for BC6H where that is supported (it keeps the range). Warns once per format and
// device (warned: one bit per format).
bool DecompressedUploadFormat(TextureFormat format, const GraphicsCapabilities& caps, uint64_t& warned, TextureFormat* uploadFormat)
{
    if (format < 0 || format >= kTextureFormatCount || !IsCompressedFormatUnsupported(format, caps.textureFormatSupported) ||
        !CanDecompressTextureFormat(format))
        return false;
    if (!(warned & (1ull << format)))
        WarnUnsupportedCompressedFormat(format);
    warned |= 1ull << format;
    *uploadFormat = format == kTexFormatBC6H && caps.textureFormatSupported[kTexFormatRGBAHalf] ? kTexFormatRGBAHalf : kTexFormatRGBA32;
    return true;
}

// A level of a texture decoded on the CPU: its bytes in the source and the decoded pixels to
// upload (null when there is no data, so the level is only allocated).
const uint8_t* DecodeLevel(TextureFormat source, TextureFormat upload, int w, int h, const uint8_t* p, size_t sourceBytes,
                           std::vector<uint8_t>& scratch, size_t* uploadBytes)
{
    scratch.assign(static_cast<size_t>(w) * h * GetBytesFromTextureFormat(upload), 0);
    *uploadBytes = scratch.size();
    if (p == nullptr)
        return nullptr;
    DecompressTextureImage(source, upload, w, h, p, w, h, scratch.data(), sourceBytes);
    return scratch.data();
}

// Converts width x height pixels of one uncompressed format into another.
void ConvertPixels(int from, int to, int width, int height, const uint8_t* in, std::vector<uint8_t>& out)
{
    const size_t n = static_cast<size_t>(width) * height;
    out.assign(n * UploadBytesPerPixel(to), 0);
    for (size_t i = 0; i < n; ++i)
    {
        float rgba[4] = { 1, 1, 1, 1 };
        const uint8_t* p = in + i * UploadBytesPerPixel(from);
        switch (from)
        {
        case 1: rgba[3] = p[0] / 255.0f; break;
        case 2:
        {
            uint16_t v;
            std::memcpy(&v, p, 2);
            rgba[3] = ((v >> 12) & 15) / 15.0f, rgba[0] = ((v >> 8) & 15) / 15.0f, rgba[1] = ((v >> 4) & 15) / 15.0f, rgba[2] = (v & 15) / 15.0f;
            break;
        }
        case 3: for (int k = 0; k < 3; ++k) rgba[k] = p[k] / 255.0f; break;
        case 8: rgba[0] = p[2] / 255.0f, rgba[1] = p[1] / 255.0f, rgba[2] = p[0] / 255.0f; break;
        case 4: for (int k = 0; k < 4; ++k) rgba[k] = p[k] / 255.0f; break;
        case 5: rgba[3] = p[0] / 255.0f, rgba[0] = p[1] / 255.0f, rgba[1] = p[2] / 255.0f, rgba[2] = p[3] / 255.0f; break;
        case 14: rgba[2] = p[0] / 255.0f, rgba[1] = p[1] / 255.0f, rgba[0] = p[2] / 255.0f, rgba[3] = p[3] / 255.0f; break;
        case 6:
        {
            float argb[4];
            std::memcpy(argb, p, 16);
            rgba[0] = argb[1], rgba[1] = argb[2], rgba[2] = argb[3], rgba[3] = argb[0];
            break;
        }
        case 20: std::memcpy(rgba, p, 16); break;
        }
        uint8_t* o = out.data() + i * UploadBytesPerPixel(to);
        auto u8 = [](float v) { return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v * 255.0f + 0.5f))); };
        auto u4 = [](float v) { return static_cast<uint16_t>(std::min(15.0f, std::max(0.0f, v * 15.0f + 0.5f))); };
        switch (to)
        {
        case 13:
        {
            const uint16_t v = static_cast<uint16_t>((u4(rgba[0]) << 12) | (u4(rgba[1]) << 8) | (u4(rgba[2]) << 4) | u4(rgba[3]));
            std::memcpy(o, &v, 2);
            break;
        }
        case 3: for (int k = 0; k < 3; ++k) o[k] = u8(rgba[k]); break;
        case 4: for (int k = 0; k < 4; ++k) o[k] = u8(rgba[k]); break;
        case 20: std::memcpy(o, rgba, 16); break;
        }
    }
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
    m_SparseTextures.erase(texture);
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    if (r == nullptr)
        return;
    ForgetTextureUnitBindings(r->texture);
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
    using namespace gfxdeviceglessurfaces_detail;
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    // Uncompressed layouts the GPU lacks are converted on the way, compressed formats it lacks
    // are decoded on the CPU; the source keeps its format.
    const TextureFormat sourceFormat = format;
    if (UploadBytesPerPixel(format) > 0)
        format = UploadFormatFor(format, caps);
    const bool decompress = DecompressedUploadFormat(format, caps, m_WarnedCompressedFormats, &format);
    const bool convert = !decompress && format != sourceFormat && UploadBytesPerPixel(format) > 0;
    const int index = m_GL.FormatIndexOf(format, colorSpace == kTexColorSpaceSRGB);
    if (index == 0)
        return;
    const GLFormatDescGLES& d = m_GL.Format(index);
    if ((d.flags & 1) && format >= 0 && format < kTextureFormatCount && !caps.textureFormatSupported[format])
        return; // a format no decoder here reads (PVRTC, crunched): the texture stays empty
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
    std::vector<uint8_t> converted;
    for (int mip = 0; mip < levels; ++mip)
    {
        const int w = std::max(1, width >> mip), h = std::max(1, height >> mip);
        const size_t bytes = decompress ? static_cast<size_t>(GetTextureSize(w, h, sourceFormat))
                             : convert  ? static_cast<size_t>(w) * h * UploadBytesPerPixel(sourceFormat)
                                        : static_cast<size_t>(GetTextureSize(w, h, format));
        if (p != nullptr && static_cast<size_t>(p - data) + bytes > size)
            break; // the data ends before this level
        const uint8_t* pixels = p;
        size_t uploadBytes = bytes;
        if (decompress)
            pixels = DecodeLevel(sourceFormat, format, w, h, p, bytes, converted, &uploadBytes);
        else if (convert && p != nullptr)
        {
            ConvertPixels(sourceFormat, format, w, h, p, converted);
            pixels = converted.data();
            uploadBytes = converted.size();
        }
        m_GL.UploadTextureImage(r->texture, r->target, 0, index, mip, w, h, 1, static_cast<int>(uploadBytes), pixels);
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

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, size_t size, int width, TextureFormat format,
                                      int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    // Six faces must be in the data: fewer would have the uploads read past it.
    if (data != nullptr && faceDataSize * 6 > size)
        return;
    TextureRecordGLES* r = FindOrCreateTextureRecord(texture, GL_TEXTURE_CUBE_MAP);
    SetTexture(r->texture, r->target, 0, 4);
    const TextureFormat sourceFormat = format;
    const bool decompress =
        gfxdeviceglessurfaces_detail::DecompressedUploadFormat(format, GetGraphicsCapabilities(), m_WarnedCompressedFormats, &format);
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
    std::vector<uint8_t> decoded;
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* p = data != nullptr ? data + faceDataSize * face : nullptr;
        for (int mip = 0; mip < levels; ++mip)
        {
            const int w = std::max(1, width >> mip);
            const size_t bytes = static_cast<size_t>(GetTextureSize(w, w, sourceFormat));
            if (p != nullptr && static_cast<size_t>(p - (data + faceDataSize * face)) + bytes > faceDataSize)
                break; // the face's data ends before this level
            size_t uploadBytes = bytes;
            const uint8_t* pixels = decompress ? gfxdeviceglessurfaces_detail::DecodeLevel(sourceFormat, format, w, w, p, bytes, decoded, &uploadBytes) : p;
            m_GL.UploadTextureImage(r->texture, r->target, face, index, mip, w, w, 1, static_cast<int>(uploadBytes), pixels);
            if (p != nullptr)
                p += bytes;
        }
    }
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, TextureFormat format,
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
        const size_t bytes = static_cast<size_t>(GetTextureSize(w, h, format)) * z;
        if (p != nullptr && static_cast<size_t>(p - data) + bytes > size)
            break; // the data ends before this level
        m_GL.UploadTextureImage(r->texture, r->target, 0, index, mip, w, h, z, static_cast<int>(bytes), p);
        if (p != nullptr)
            p += bytes;
    }
}

void GfxDeviceGLES::UploadLayers(TextureID texture, GLenum target, const uint8_t* data, size_t layerBytes, int width, int height, int layers,
                                 TextureFormat format, int mipCount, TextureColorSpace colorSpace)
{
    TextureRecordGLES* r = FindOrCreateTextureRecord(texture, target);
    SetTexture(r->texture, r->target, 0, 4);
    const TextureFormat sourceFormat = format;
    const bool decompress =
        gfxdeviceglessurfaces_detail::DecompressedUploadFormat(format, GetGraphicsCapabilities(), m_WarnedCompressedFormats, &format);
    const int index = m_GL.FormatIndexOf(format, colorSpace == kTexColorSpaceSRGB);
    if (index == 0)
        return;
    const GLFormatDescGLES& d = m_GL.Format(index);
    r->format = format;
    r->width = width;
    r->height = height;
    r->depth = layers;
    r->mipCount = std::max(1, mipCount);
    r->internalFormat = d.internalFormat;
    // Array layers are sub-images of one allocation: the storage comes first.
    const int levels = m_GL.AllocateTextureStorage(r->texture, r->target, index, r->mipCount, width, height, layers);
    std::vector<uint8_t> decoded;
    for (int layer = 0; layer < layers; ++layer)
    {
        const uint8_t* p = data != nullptr ? data + layerBytes * layer : nullptr;
        const uint8_t* end = p != nullptr ? p + layerBytes : nullptr;
        for (int mip = 0; mip < levels && p != nullptr; ++mip)
        {
            const int w = std::max(1, width >> mip), h = std::max(1, height >> mip);
            const size_t bytes = static_cast<size_t>(GetTextureSize(w, h, sourceFormat));
            if (p + bytes > end)
                break; // the layer's data ends before this level
            size_t uploadBytes = bytes;
            const uint8_t* pixels = decompress ? gfxdeviceglessurfaces_detail::DecodeLevel(sourceFormat, format, w, h, p, bytes, decoded, &uploadBytes) : p;
            m_GL.UploadTextureImage(r->texture, r->target, layer, index, mip, w, h, 1, static_cast<int>(uploadBytes), pixels);
            p += bytes;
        }
    }
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                                         TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    if (!GetGraphicsCapabilities().gl.has2DArrayTextures || depth <= 0)
        return;
    UploadLayers(texture, GL_TEXTURE_2D_ARRAY, data, elementSize, width, height, depth, format, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount,
                                           TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    if (!GetGraphicsCapabilities().gl.hasCubeArrayTextures || cubeCount <= 0)
        return;
    // Six layer-faces per cube.
    UploadLayers(texture, GL_TEXTURE_CUBE_MAP_ARRAY, data, faceDataSize, width, width, cubeCount * 6, format, mipCount, colorSpace);
}

void GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, int* tileX, int* tileY)
{
    *tileX = 1;
    *tileY = 1;
    if (!GetGraphicsCapabilities().gl.hasSparseTextures || m_GL.gl.glTexPageCommitmentEXT == nullptr)
        return;
    const int index = m_GL.FormatIndexOf(format, false);
    if (index == 0)
        return;
    TextureRecordGLES* r = FindOrCreateTextureRecord(texture, GL_TEXTURE_2D);
    SetTexture(r->texture, r->target, 0, 4);
    int tw = 0, th = 0, levels = 0;
    if (!m_GL.CreateSparseTexture(r->target, index, std::max(1, mipCount), width, height, &tw, &th, &levels))
        return;
    r->format = format;
    r->width = width;
    r->height = height;
    r->mipCount = std::max(1, mipCount);
    r->internalFormat = m_GL.Format(index).internalFormat;
    m_SparseTextures[texture] = SparseTextureGLES{ width, height, format, tw, th, 1, levels, index };
    *tileX = tw;
    *tileY = th;
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size, int rowPitch)
{
    const SparseTextureGLES* sparse = FindSparseTexture(texture);
    const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    if (sparse == nullptr || r == nullptr || r->texture == 0 || mip < 0 || mip >= sparse->sparseLevels || tileX < 0 || tileY < 0)
        return;
    const int x = tileX * sparse->tileWidth, y = tileY * sparse->tileHeight;
    const int mipWidth = std::max(1, sparse->width >> mip), mipHeight = std::max(1, sparse->height >> mip);
    // The tile clamped to the mip: the last row and column of tiles may be partial.
    const int w = std::min(sparse->tileWidth, mipWidth - x), h = std::min(sparse->tileHeight, mipHeight - y);
    if (w <= 0 || h <= 0)
        return;
    SetTexture(r->texture, r->target, 0, 4);
    m_GL.CommitSparsePages(r->target, mip, x, y, 0, w, h, 1, data != nullptr);
    if (data == nullptr)
        return;
    const GLFormatDescGLES& d = m_GL.Format(sparse->formatIndex);
    const bool compressed = (d.flags & 1) != 0;
    const int rowBytes = compressed ? 0 : w * static_cast<int>(d.bytes);
    if (!compressed && static_cast<size_t>(std::max(rowPitch, rowBytes)) * (h - 1) + rowBytes > size)
        return; // the data holds less than the tile
    const bool pitched = !compressed && rowPitch > rowBytes && d.bytes > 0 && m_GL.m_Level >= kGLLevelES30;
    if (pitched)
        m_GL.gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch / static_cast<int>(d.bytes));
    m_GL.UploadTextureSubImage(r->texture, r->target, sparse->formatIndex, mip, x, y, 0, w, h, 1, static_cast<int>(size), data);
    if (pitched)
        m_GL.gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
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
    CreateColorSurfaceStorage(s);
    return true;
}

void GfxDeviceGLES::CreateColorSurfaceStorage(RenderSurfaceGLES* s)
{
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const GLFormatDescGLES& d = m_GL.Format(s->formatIndex);
    if (s->samples > 1 && !caps.gl.hasMSAARenderToTexture)
        s->colorRenderbuffer = m_GL.CreateRenderbuffer(s->samples, s->formatIndex, s->width, s->height);
    if (s->textureID != 0)
    {
        const GLenum target = gfxdeviceglessurfaces_detail::TargetOf(m_GL, s->dim);
        TextureRecordGLES* r = FindOrCreateTextureRecord(s->textureID, target);
        const bool pluginOwned = CreateVRSurfaceTexture(s, r);
        SetTexture(r->texture, r->target, 0, 4);
        const int mips = (s->flags & kSurfaceCreateMipmap) ? 1 + static_cast<int>(std::log2(std::max(1, std::max(s->width, s->height)))) : 1;
        if (pluginOwned)
            r->mipCount = mips;
        else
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
}

RenderSurfaceGLES* GfxDeviceGLES::CreateTemporaryResolveTarget(const RenderSurfaceBase* source, int formatIndex)
{
    RenderSurfaceGLES* t = static_cast<RenderSurfaceGLES*>(AllocSurfaceRecord(true));
    t->textureID = CreateTextureID();
    t->width = source->width;
    t->height = source->height;
    t->depth = 1;
    t->samples = 1;
    t->flags = 0;
    t->dim = kTexDim2D;
    t->colorSurface = 1;
    t->backBuffer = 0;
    t->formatIndex = formatIndex;
    t->refCount = new std::atomic<int32_t>(1);
    t->layer = -1;
    CreateColorSurfaceStorage(t);
    return t;
}

void GfxDeviceGLES::ReleaseTemporaryResolveTarget(RenderSurfaceGLES* t)
{
    GetFramebufferCache().OnRenderSurfaceDestroyed(t);
    ReleaseSurfaceGLObjects(t);
    FreeSurfaceRecord(t);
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

bool GfxDeviceGLES::CreateVRSurfaceTexture(RenderSurfaceGLES* s, TextureRecordGLES* r)
{
    VRDevice* vr = (s->flags & kSurfaceCreateVRTexture) ? GetVRDevice() : nullptr;
    if (vr == nullptr)
        return false;
    const GLuint previous = r->texture;
    const bool created = vr->CreateSurfaceTexture(s, r);
    if (r->texture != previous)
    {
        // The plug-in's texture replaces the one the record was made with.
        ForgetTextureUnitBindings(previous);
        GLuint name = previous;
        m_GL.DeleteTexture(name);
    }
    if (created)
        r->adopted = true; // the plug-in releases it, also when the device goes first
    return created;
}

void GfxDeviceGLES::ForgetTextureUnitBindings(GLuint name)
{
    for (TextureUnitRecord& u : m_Units)
        if (u.name == name)
            u.name = 0xFFFFFFFFu;
}

void GfxDeviceGLES::ReleaseSurfaceGLObjects(RenderSurfaceGLES* s)
{
    if (s->refCount == nullptr || s->refCount->fetch_sub(1) == 1)
    {
        delete s->refCount;
        s->refCount = nullptr;
        VRDevice* vr = (s->flags & kSurfaceCreateVRTexture) ? GetVRDevice() : nullptr;
        if (vr != nullptr && vr->ReleaseSurfaceTexture(s))
        {
            // The plug-in released its texture: only the mapping goes.
            TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(s->textureID);
            if (r != nullptr)
                ForgetTextureUnitBindings(r->texture);
            EraseTextureRecord(s->textureID);
            delete r;
        }
        else if (s->textureID != 0)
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
    if (GetGraphicsCapabilities().gl.srgbWritePerTarget)
    {
        m_AnySRGBTarget = false;
        for (int i = 0; i < binding.colorCount; ++i)
            m_AnySRGBTarget |= binding.color[i] != nullptr && (binding.color[i]->flags & kSurfaceCreateSRGB) != 0;
        ApplySRGBWrite();
    }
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
    GetFramebufferCache().ApplyPending();
    ResolveSurface(source, destination);
}

void GfxDeviceGLES::ResolveSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    FramebufferCacheGLES& fb = GetFramebufferCache();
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
    // The source's attachment in the active setup, by colour renderbuffer or by texture.
    const RenderSurfaceGLES* src = static_cast<const RenderSurfaceGLES*>(source);
    int readIndex = fb.Active().colorCount;
    for (int i = 0; i < fb.Active().colorCount; ++i)
    {
        const RenderSurfaceGLES* a = static_cast<const RenderSurfaceGLES*>(fb.Active().color[i]);
        if (a == nullptr)
            continue;
        if (a == source || (src->colorRenderbuffer != 0 ? a->colorRenderbuffer == src->colorRenderbuffer : a->textureID == src->textureID))
        {
            readIndex = i;
            break;
        }
    }
    m_GL.Blit(current, 3 + readIndex, target, destination->width, destination->height, GL_COLOR_BUFFER_BIT);
}

namespace gfxdeviceglessurfaces_detail
{
// Colour channels and alpha of a GL base format; false for formats without a description.
bool ChannelsOf(GLenum format, int* colours, bool* alpha)
{
    *alpha = false;
    switch (format)
    {
    case GL_DEPTH_COMPONENT: case GL_DEPTH_STENCIL: *colours = 0; return true;
    case GL_RED: case GL_RED_INTEGER: *colours = 1; return true;
    case GL_ALPHA: *colours = 0; *alpha = true; return true;
    case GL_RG: case GL_RG_INTEGER: *colours = 2; return true;
    case GL_RGB: case GL_RGB_INTEGER: *colours = 3; return true;
    case GL_RGBA: case GL_RGBA_INTEGER: *colours = 3; *alpha = true; return true;
    default: return false;
    }
}

uint16_t FloatToHalf(float value)
{
    uint32_t f;
    std::memcpy(&f, &value, 4);
    const uint32_t sign = (f >> 16) & 0x8000u;
    const int32_t exponent = static_cast<int32_t>((f >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = f & 0x7FFFFFu;
    if (((f >> 23) & 0xFF) == 0xFF)
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa != 0 ? 0x200u : 0u));
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00u);
    if (exponent <= 0)
    {
        if (exponent < -10)
            return static_cast<uint16_t>(sign);
        mantissa |= 0x800000u;
        return static_cast<uint16_t>(sign | (mantissa >> (14 - exponent)));
    }
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13));
}

float HalfToFloat(uint16_t h)
{
    const uint32_t sign = (h & 0x8000u) << 16;
    uint32_t exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FFu, f;
    if (exponent == 0)
    {
        if (mantissa == 0)
            f = sign;
        else
        {
            exponent = 127 - 15 + 1;
            while (!(mantissa & 0x400u))
            {
                mantissa <<= 1;
                --exponent;
            }
            f = sign | (exponent << 23) | ((mantissa & 0x3FFu) << 13);
        }
    }
    else if (exponent == 31)
        f = sign | 0x7F800000u | (mantissa << 13);
    else
        f = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    float value;
    std::memcpy(&value, &f, 4);
    return value;
}

// One pixel of RGBA in floats into an image format (1 Alpha8, 3 RGB24, 4 RGBA32, 5 ARGB32,
// 6 ARGBFloat, 7 RGB565, 17 RGBAHalf, 20 RGBAFloat).
void WritePixel(int format, const float rgba[4], uint8_t* out)
{
    auto u8 = [](float v) { return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v * 255.0f + 0.5f))); };
    switch (format)
    {
    case 1: out[0] = u8(rgba[3]); break;
    case 3: out[0] = u8(rgba[0]); out[1] = u8(rgba[1]); out[2] = u8(rgba[2]); break;
    case 4: for (int k = 0; k < 4; ++k) out[k] = u8(rgba[k]); break;
    case 5: out[0] = u8(rgba[3]); out[1] = u8(rgba[0]); out[2] = u8(rgba[1]); out[3] = u8(rgba[2]); break;
    case 6:
    {
        const float argb[4] = { rgba[3], rgba[0], rgba[1], rgba[2] };
        std::memcpy(out, argb, 16);
        break;
    }
    case 7:
    {
        auto q = [](float v, int max) { return static_cast<uint16_t>(std::min(static_cast<float>(max), std::max(0.0f, v * max + 0.5f))); };
        const uint16_t p = static_cast<uint16_t>((q(rgba[0], 31) << 11) | (q(rgba[1], 63) << 5) | q(rgba[2], 31));
        std::memcpy(out, &p, 2);
        break;
    }
    case 17:
        for (int k = 0; k < 4; ++k)
        {
            const uint16_t h = FloatToHalf(rgba[k]);
            std::memcpy(out + 2 * k, &h, 2);
        }
        break;
    case 20: std::memcpy(out, rgba, 16); break;
    }
}

int ImageBytesPerPixel(int format)
{
    switch (format)
    {
    case 1: return 1;
    case 3: return 3;
    case 4: case 5: return 4;
    case 7: return 2;
    case 17: return 8;
    case 6: case 20: return 16;
    default: return 0;
    }
}
} // namespace gfxdeviceglessurfaces_detail

bool GfxDeviceGLES::NeedsResolve(const RenderSurfaceBase* source, const RenderSurfaceBase* destination)
{
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (!c.hasMSAA || c.hasMSAARenderToTexture)
        return false;
    if (c.hasFramebufferBlit && m_GL.IsFloatFormat(SurfaceFormatIndex(source)) != m_GL.IsFloatFormat(SurfaceFormatIndex(destination)))
        return true;
    if (source->backBuffer)
        return m_GL.GetInteger(GL_SAMPLES) > 0;
    return source->samples > 1;
}

int GfxDeviceGLES::SurfaceFormatIndex(const RenderSurfaceBase* surface)
{
    const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(surface);
    if (!surface->backBuffer && s->formatIndex > 0)
        return s->formatIndex;
    return m_GL.RenderFormatIndexOf(GetGraphicsCapabilities().defaultRenderTextureFormat, (surface->flags & kSurfaceCreateSRGB) != 0);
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
    using namespace gfxdeviceglessurfaces_detail;
    const int bpp = ImageBytesPerPixel(image.format);
    if (bpp == 0 || image.pixels == nullptr)
        return false;
    // The rectangle must lie inside the image: anything else would write past its pixels.
    if (width < 0 || height < 0 || destX < 0 || destY < 0 || destX + width > image.width || destY + height > image.height ||
        image.rowBytes < image.width * bpp)
        return false;
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.ApplyPending();
    const GLNameInContext oldDraw = m_GL.m_Cache.framebuffers[0];
    const GLNameInContext oldRead = m_GL.m_Cache.framebuffers[1];
    m_GL.BindFramebuffer(1, oldDraw);
    RenderSurfaceGLES* temporary = nullptr;
    RenderSurfaceBase* active = fb.Active().colorCount > 0 ? fb.Active().color[0] : nullptr;
    if (active != nullptr && !IsPlaceholderSurface(active) && NeedsResolve(active, active))
    {
        temporary = CreateTemporaryResolveTarget(active, SurfaceFormatIndex(active));
        ResolveSurface(active, temporary);
        m_GL.BindFramebuffer(1, fb.FramebufferForColorSurface(temporary));
    }
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    const bool half = image.format == 6 || image.format == 17 || image.format == 20;
    GLenum wantedFormat = GL_RGBA, wantedType = GL_UNSIGNED_BYTE;
    if (c.hasImplementationReadFormat || IsGLESLevel(m_GL.m_Level))
    {
        wantedFormat = static_cast<GLenum>(m_GL.GetInteger(GL_IMPLEMENTATION_COLOR_READ_FORMAT));
        wantedType = static_cast<GLenum>(m_GL.GetInteger(GL_IMPLEMENTATION_COLOR_READ_TYPE));
    }
    else if (half)
        wantedType = m_GL.m_Level == kGLLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const bool wantedHalf = wantedType == GL_HALF_FLOAT || wantedType == GL_HALF_FLOAT_OES;
    uint8_t* destination = image.pixels + static_cast<size_t>(destY) * image.rowBytes + static_cast<size_t>(destX) * bpp;
    const bool contiguous = width == image.width && image.rowBytes == width * bpp;
    GLenum ownFormat = 0, ownType = 0;
    switch (image.format)
    {
    case 1: ownFormat = GL_ALPHA; ownType = GL_UNSIGNED_BYTE; break;
    case 3: ownFormat = GL_RGB; ownType = GL_UNSIGNED_BYTE; break;
    case 4: ownFormat = GL_RGBA; ownType = GL_UNSIGNED_BYTE; break;
    case 17: ownFormat = GL_RGBA; ownType = m_GL.m_Level == kGLLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT; break;
    case 20: ownFormat = GL_RGBA; ownType = GL_FLOAT; break;
    }
    const bool direct = contiguous && ownFormat != 0 &&
                        ((ownFormat == wantedFormat && ownType == wantedType) || (image.format == 20 && (wantedHalf || wantedType == GL_FLOAT)) ||
                         (image.format == 17 && wantedType == GL_FLOAT && IsDesktopGLLevel(m_GL.m_Level)));
    if (direct && image.format == 20)
        m_GL.gl.glReadPixels(left, bottom, width, height, GL_RGBA, GL_FLOAT, destination);
    else if (direct)
        m_GL.gl.glReadPixels(left, bottom, width, height, ownFormat, ownType, destination);
    else
    {
        const bool asFloat = (wantedType == GL_FLOAT || wantedHalf) && half;
        const size_t pixels = static_cast<size_t>(width) * height;
        std::vector<float> floats(asFloat ? pixels * 4 : 0);
        std::vector<uint8_t> bytes(asFloat ? 0 : pixels * 4);
        if (asFloat)
            m_GL.gl.glReadPixels(left, bottom, width, height, GL_RGBA, GL_FLOAT, floats.data());
        else
            m_GL.gl.glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        for (int row = 0; row < height; ++row)
        {
            uint8_t* out = destination + static_cast<size_t>(row) * image.rowBytes;
            for (int col = 0; col < width; ++col, out += bpp)
            {
                const size_t at = (static_cast<size_t>(row) * width + col) * 4;
                float rgba[4];
                for (int k = 0; k < 4; ++k)
                    rgba[k] = asFloat ? floats[at + k] : bytes[at + k] / 255.0f;
                if (!asFloat && image.format == 4)
                    std::memcpy(out, &bytes[at], 4); // bytes stay exact
                else
                    WritePixel(image.format, rgba, out);
            }
        }
    }
    if (temporary != nullptr)
        ReleaseTemporaryResolveTarget(temporary);
    m_GL.BindFramebuffer(0, oldDraw);
    m_GL.BindFramebuffer(1, oldRead);
    return true;
}

void GfxDeviceGLES::CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width, int height)
{
    using namespace gfxdeviceglessurfaces_detail;
    if (color == nullptr || color->backBuffer)
        return;
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.ApplyPending();
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(color->textureID);
    RenderSurfaceBase* source = fb.Active().colorCount > 0 ? fb.Active().color[0] : nullptr;
    if (r == nullptr || r->texture == 0 || source == nullptr)
        return;
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    const GLNameInContext oldDraw = m_GL.m_Cache.framebuffers[0];
    const GLNameInContext oldRead = m_GL.m_Cache.framebuffers[1];
    m_GL.BindFramebuffer(1, oldDraw);
    GLNameInContext sourceFramebuffer = oldDraw;
    RenderSurfaceGLES* temporary = nullptr;
    const int sourceIndex = SurfaceFormatIndex(source), destinationIndex = SurfaceFormatIndex(color);
    int sourceColours = 0, destinationColours = 0;
    bool sourceAlpha = false, destinationAlpha = false;
    const bool sourceChannels = ChannelsOf(m_GL.Format(sourceIndex).format, &sourceColours, &sourceAlpha);
    const bool destinationChannels = ChannelsOf(m_GL.Format(destinationIndex).format, &destinationColours, &destinationAlpha);
    const bool covers = sourceChannels && destinationChannels && sourceColours >= destinationColours && (sourceAlpha || !destinationAlpha);
    if (NeedsResolve(source, color))
    {
        if (x == 0 && y == 0 && width == source->width && height == source->height && (sourceIndex == destinationIndex || covers))
        {
            // The whole target: resolved straight into the destination.
            ResolveSurface(source, color);
            m_GL.BindFramebuffer(0, oldDraw);
            m_GL.BindFramebuffer(1, oldRead);
            return;
        }
        temporary = CreateTemporaryResolveTarget(source, destinationIndex);
        ResolveSurface(source, temporary);
        sourceFramebuffer = fb.FramebufferForColorSurface(temporary);
        m_GL.BindFramebuffer(1, sourceFramebuffer);
        source = temporary;
    }
    SetTexture(r->texture, r->target, 0, 4);
    const int from = SurfaceFormatIndex(source);
    const bool sourceInteger = m_GL.IsIntegerFormat(from), destinationInteger = m_GL.IsIntegerFormat(destinationIndex);
    if (source->textureID == 0 || sourceInteger)
    {
        const bool neitherFloat = !m_GL.IsFloatFormat(from) && !m_GL.IsFloatFormat(destinationIndex);
        if (from == destinationIndex ||
            (sourceInteger == destinationInteger && (IsDesktopGLLevel(m_GL.m_Level) || (neitherFloat && covers && (destinationColours > 0 || destinationAlpha)))))
            m_GL.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        else if (c.hasFramebufferBlit && sourceInteger == destinationInteger)
            m_GL.BlitFramebuffer(sourceFramebuffer, 3, fb.FramebufferForColorSurface(color), GLNameInContext(), RectInt{ x, y, width, height },
                                 RectInt{ 0, 0, width, height }, GL_COLOR_BUFFER_BIT);
        else if (destinationIndex == 3)
        {
            std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
            m_GL.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            m_GL.UploadTextureImage(r->texture, r->target, 0, 3, 0, width, height, 1, static_cast<int>(pixels.size()), pixels.data());
        }
        else
        {
            char text[64];
            std::snprintf(text, sizeof(text), "Unsupported render texture format :%d", destinationIndex);
            ErrorString(text);
        }
    }
    else
    {
        // A texture source: drawn with the blit program into the destination.
        const GLNameInContext target = fb.FramebufferForColorSurface(color);
        m_GL.BindFramebuffer(0, target);
        m_GL.BindFramebuffer(1, target);
        GetBlitProgram().Create(*this, true, false);
        GetBlitProgram().DrawRect(*this, source->width, source->height, source->textureID, RectInt{ x, y, width, height },
                                  RectInt{ 0, 0, width, height });
    }
    m_GL.BindFramebuffer(0, oldDraw);
    if (temporary != nullptr)
        ReleaseTemporaryResolveTarget(temporary);
    m_GL.BindFramebuffer(0, oldDraw);
    m_GL.BindFramebuffer(1, oldRead);
}
