// The texture and render-target side of GfxDeviceGLES: texture records and binding, uploads,
// render surfaces and back-buffer wrapping, render targets, resolves, texture copies and
// readback.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/TextureUploadFormat.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/MemoryBarrierGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace gfxdeviceglessurfaces_detail
{
// The sparse textures by texture ID: made as this unit is initialised and emptied at exit. Its
// entries name one device's textures, so a device going empties it too: a device made again in
// the same process would otherwise take a reused texture ID for a sparse texture.
struct SparseTextureTable
{
    ~SparseTextureTable() { entries.clear(); }
    std::map<TextureID, GfxDeviceGLES::SparseTextureGLES> entries;
};
SparseTextureTable s_SparseTextures;

// Gives callers a usable target for every dimension: one the GL interface does not map falls back
// to GL_TEXTURE_2D.
GLenum TargetOf(const GLInterfaceGLES& gl, int dim)
{
    const GLenum t = gl.TextureTarget(dim);
    return t == kGLInvalidEnum ? GL_TEXTURE_2D : t;
}

// Used by ApplyRenderTargets to drop a repeated request. Load actions count as a difference,
// because the same surfaces bound with another load action need a new setup.
bool SameBinding(const RenderTargetBinding& a, const RenderTargetBinding& b)
{
    if (a.colorCount != b.colorCount || a.depth != b.depth || a.mipLevel != b.mipLevel || a.cubemapFace != b.cubemapFace ||
        a.depthSlice != b.depthSlice || a.depthLoadAction != b.depthLoadAction)
        return false;
    // The colour counts are known to be equal by now, so i stays inside the used part of both
    // arrays.
    for (int i = 0; i < a.colorCount; ++i)
        if (a.color[i] != b.color[i] || a.colorLoadAction[i] != b.colorLoadAction[i])
            return false;
    return true;
}

// The format an uncompressed texture is uploaded in where the GPU takes another layout, or the
// format itself.
int UploadFormatFor(int format, const GraphicsCapabilities& caps)
{
    // The range test comes first, so a number outside the table counts as unsupported instead of
    // indexing past it.
    auto supported = [&caps](int f) { return f >= 0 && f < kTextureFormatCount && caps.textureFormatSupported[f]; };
    switch (format)
    {
    case 2: return 13;
    case 5: return 4;
    case 8: return 3;
    // Tries the nearest choices in order: with 6 missing and 20 present the result is 20, with
    // both missing it is 4.
    case 6: return supported(6) ? 6 : (supported(20) ? 20 : 4);
    case 14: return supported(14) ? 14 : 4;
    // The conditional applies to the whole "or": format 1 is kept when the swizzle support is 2 or
    // the device is ES, and becomes 4 otherwise.
    case 1: return caps.gl.textureSwizzleSupport == 2 || caps.gl.isGLES ? 1 : 4;
    default: return format;
    }
}

// How the data of an upload becomes what the GPU stores.
struct UploadFormats
{
    enum Step { kAsIs, kConvert, kDecode };
    TextureFormat source; // the data's format
    TextureFormat upload; // the stored format (the record's)
    Step step;
};

// Uncompressed layouts the GPU lacks are converted on the way; every compressed format the GPU
// lacks is decoded into DecodedUploadFormat. One no decoder here reads (crunched) still gets its
// storage, in transparent black (what the decoder leaves when it cannot read the data), so the
// texture is complete and samples as nothing rather than as an unset texture. The decoding
// warning is printed once per format and device (warned: one bit per format).
UploadFormats ChooseUploadFormat(TextureFormat format, const GraphicsCapabilities& caps, uint64_t& warned)
{
    // The range test protects both the support table lookup and the shift below. The mask has 64
    // bits, so a compressed format's number must stay under 64 to have a bit of its own.
    if (format >= 0 && format < kTextureFormatCount && IsCompressedFormatUnsupported(format, caps.textureFormatSupported))
    {
        if (!(warned & (1ull << format)))
            WarnUnsupportedCompressedFormat(format);
        warned |= 1ull << format;
        return { format, DecodedUploadFormat(format, caps), UploadFormats::kDecode };
    }
    // A format with no size per texel that gets here is a compressed one the GPU supports, or a
    // number out of range, and passes through unchanged. Only uncompressed formats are looked up
    // for a replacement.
    const TextureFormat upload = GetBytesFromTextureFormat(format) > 0 ? UploadFormatFor(format, caps) : format;
    return { format, upload, upload != format ? UploadFormats::kConvert : UploadFormats::kAsIs };
}

// One mip level (depth planes of width x height texels; sourceBytes of them in the data at p, or
// no data) in the stored format: the pixels to upload (null without data, so the level is only
// allocated) and their size.
const uint8_t* PrepareUploadLevel(const UploadFormats& f, int width, int height, int depth, const uint8_t* p, size_t sourceBytes,
                                  std::vector<uint8_t>& scratch, size_t* uploadBytes)
{
    *uploadBytes = sourceBytes;
    if (f.step == UploadFormats::kAsIs)
        return p;
    // Sized in the stored format. An 8 x 4 level of depth 2 stored at 4 bytes per texel has planes
    // of 128 bytes and uploads 256, however many bytes the source took. The size is set before the
    // null test, so an allocation without data still reports it.
    const size_t plane = static_cast<size_t>(width) * height * GetBytesFromTextureFormat(f.upload);
    *uploadBytes = plane * depth;
    if (p == nullptr)
        return nullptr;
    // Cleared for every level, so bytes the decoder or blitter leaves unwritten are zero and not
    // the previous level's pixels.
    scratch.assign(*uploadBytes, 0);
    if (f.step == UploadFormats::kDecode)
    {
        // The planes of a compressed level are equally large and follow each other, so the source
        // advances by sourcePlane while the result advances by plane. With 64 source bytes and a
        // depth of 2, the second plane is read from byte 32.
        const size_t sourcePlane = sourceBytes / depth;
        for (int z = 0; z < depth; ++z)
            DecompressTextureImage(f.source, f.upload, width, height, p + sourcePlane * z, width, height, scratch.data() + plane * z, sourcePlane);
        return scratch.data();
    }
    // The image blitter converts; the planes of a 3D level are rows that follow each other.
    const ImageReference from(width, height * depth, static_cast<int32_t>(GetTextureRowSize(width, f.source)), f.source, const_cast<uint8_t*>(p));
    ImageReference to(width, height * depth, static_cast<int32_t>(GetTextureRowSize(width, f.upload)), f.upload, scratch.data());
    to.BlitImage(from);
    return scratch.data();
}
// A surface with the mipmap flag holds the whole chain down to 1x1; any other surface one level.
int SurfaceMipCount(const RenderSurfaceBase* s)
{
    // The larger side decides: 1024 x 512 gives 1 + 10 = 11 levels, and 300 x 200 gives 1 + 8 = 9
    // because the logarithm is cut to a whole number. The inner maximum keeps a size of 0 from
    // reaching the logarithm.
    return (s->flags & kSurfaceCreateMipmap) ? 1 + static_cast<int>(std::log2(std::max(1, std::max(s->width, s->height)))) : 1;
}
} // namespace gfxdeviceglessurfaces_detail

// ---- Texture records and binding

TextureRecordGLES* GfxDeviceGLES::FindOrCreateTextureRecord(TextureID id, GLenum target)
{
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(id);
    if (r == nullptr)
    {
        r = ORVEX_NEW(TextureRecordGLES, kMemGfxDevice)();
        r->target = target;
        SetTextureRecord(id, r);
    }
    // A record can exist without a name, for example after a null native texture was adopted, so
    // this is tested apart from the missing record.
    if (r->texture == 0)
    {
        m_GL.gl.glGenTextures(1, &r->texture);
        r->target = target;
    }
    return r;
}

// Binds through a per-unit cache of name, target and sampler kind, skipping GL calls that would
// change nothing. Code that changes or deletes a texture name behind this cache must call
// ForgetTextureUnitBindings. unit indexes m_Units directly, so the caller keeps it in range.
void GfxDeviceGLES::SetTexture(GLuint name, GLenum target, int unit, int samplerKind)
{
    // BindTexture takes no unit and works on the active one, so the unit is selected before
    // anything is bound.
    if (unit != m_LastUnit)
    {
        m_GL.ActiveTexture(unit);
        m_LastUnit = unit;
    }
    TextureUnitRecord& u = m_Units[unit];
    // Kinds 0 to 3 pick a shared sampler object made on first use; any other kind binds sampler 0,
    // which lets the texture's own parameters apply. Kind 4 is what the callers here pass for
    // that.
    if (u.samplerKind != samplerKind && GetGraphicsCapabilities().gl.hasComputeShaders && m_GL.gl.glGenSamplers != nullptr)
    {
        GLuint sampler = 0;
        if (samplerKind >= 0 && samplerKind < 4)
        {
            if (m_BuiltinSamplers[samplerKind] == 0)
            {
                m_GL.gl.glGenSamplers(1, &m_BuiltinSamplers[samplerKind]);
                const GLuint s = m_BuiltinSamplers[samplerKind];
                // Odd kinds filter linearly and kinds below 2 clamp: 0 is nearest and clamp, 1
                // linear and clamp, 2 nearest and repeat, 3 linear and repeat.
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
    // Read before the maximum is updated. With m_HighestUnit at 3, a call for unit 3 or above
    // binds even if the cached record matches, while unit 2 is skipped when nothing changed.
    const bool force = unit >= m_HighestUnit;
    m_HighestUnit = std::max(m_HighestUnit, unit);
    if (u.name != name || u.target != target || force)
    {
        u.name = name;
        u.target = target;
        m_GL.BindTexture(name, target);
    }
}

// Sets each binding on its unit with the texture's own sampling parameters. An ID without a record
// binds texture 0, so the unit does not go on showing what was bound there before.
void GfxDeviceGLES::SetTextures(ShaderType, int count, const GfxTextureBinding* bindings)
{
    for (int i = 0; i < count; ++i)
    {
        const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(bindings[i].textureID);
        // Clamped as unsigned, so a huge value ends at 31 rather than turning negative. Units
        // above 31 all share the last one, and the latest binding wins there.
        const int unit = static_cast<int>(std::min<uint32_t>(bindings[i].unit, 31));
        if (r != nullptr)
        {
            // Noted before the bind, so the tracker knows of the fetch for a texture that a shader
            // has written.
            NoteTextureRead(*r, kBarrierTextureFetch);
            SetTexture(r->texture, r->target, unit, 4);
        }
        else
            SetTexture(0, GL_TEXTURE_2D, unit, 4);
    }
}

// Stores the sampling state in the texture object itself. It is what the texture uses whenever
// sampler 0 is bound to its unit, which is what kind 4 selects.
void GfxDeviceGLES::SetTextureSampling(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrapU,
                                       TextureWrapMode, TextureWrapMode, int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace,
                                       int compareMode)
{
    if (dim < kTexDim2D || dim > kTexDimCubeArray)
        return;
    const GLenum target = gfxdeviceglessurfaces_detail::TargetOf(m_GL, dim);
    TextureRecordGLES* r = FindOrCreateTextureRecord(texture, target);
    // GL sets texture parameters on whatever is bound to the active unit, so the texture is first
    // brought to unit 0.
    SetTexture(r->texture, r->target, 0, 4);
    // Trilinear filtering blends between mip levels. A texture without them is set to bilinear, so
    // its filter does not depend on levels that do not exist.
    const int f = filter == kTexFilterTrilinear && !hasMipMap ? kTexFilterBilinear : filter;
    m_GL.SetTextureSamplerParams(r->target, f, wrapU, anisoLevel, hasMipMap, compareMode, mipBias);
}

// Points an engine texture ID at a GL name made elsewhere. The pointer carries the name as a
// number. Adopting again under the same ID reuses the record and replaces its name and target.
void GfxDeviceGLES::AdoptNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dim)
{
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    if (r == nullptr)
    {
        r = ORVEX_NEW(TextureRecordGLES, kMemGfxDevice)();
        SetTextureRecord(texture, r);
    }
    r->texture = static_cast<GLuint>(reinterpret_cast<uintptr_t>(nativeTexture));
    // A texture made outside the engine may have a target of its own (an external image).
    const GLenum target = r->texture != 0 && dim >= kTexDim2D && dim <= 7 ? m_GL.QueryTextureTarget(dim, r->texture) : kGLInvalidEnum;
    r->target = target != kGLInvalidEnum ? target : gfxdeviceglessurfaces_detail::TargetOf(m_GL, dim);
    r->adopted = true;
}

// Counterpart of AdoptNativeTexture: the ID's record goes, but the GL texture is not deleted, as
// it belongs to whoever made it. DeleteTexture is the call that deletes the GL object too.
void GfxDeviceGLES::ReleaseNativeTexture(TextureID texture)
{
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    EraseTextureRecord(texture);
    ORVEX_DELETE(r, kMemGfxDevice);
}

// The sparse entry goes first, even when the ID has no record, so a reused ID is not taken for a
// sparse texture.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    gfxdeviceglessurfaces_detail::s_SparseTextures.entries.erase(texture);
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    if (r == nullptr)
        return;
    // GL may hand a deleted name out again. If a unit's cache still held it, SetTexture could take
    // the new texture for the one already bound and skip the bind.
    ForgetTextureUnitBindings(r->texture);
    // Unmapped before the record is freed, so no lookup by this ID can reach freed memory.
    EraseTextureRecord(texture);
    m_GL.DeleteTexture(r->texture);
    ORVEX_DELETE(r, kMemGfxDevice);
}

// ---- Uploads

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t size, int width, int height,
                                    TextureFormat format, int mipCount, uint32_t, int, TextureColorSpace colorSpace)
{
    // Data without a stated dimension is treated as 2D; any other dimension picks the target that
    // is used if the texture is new.
    const GLenum target = gfxdeviceglessurfaces_detail::TargetOf(m_GL, dim == kTexDimUnknown || dim == kTexDimNone ? kTexDim2D : dim);
    UploadTextureImages(texture, target, data, size, 1, width, height, 1, format, mipCount, colorSpace);
}

// Replaces a rectangle of one mip level in a texture that already has a GL name. It creates
// nothing: a missing texture, missing data, an empty rectangle or too little data leaves the
// texture as it was.
void GfxDeviceGLES::UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height,
                                          TextureFormat format, TextureColorSpace colorSpace)
{
    using namespace gfxdeviceglessurfaces_detail;
    TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    if (r == nullptr || r->texture == 0 || data == nullptr || width <= 0 || height <= 0)
        return;
    // The rectangle's bytes must all be in the data: GL reads them whatever size it is told.
    const size_t bytes = static_cast<size_t>(GetTextureSize(width, height, format));
    if (bytes == 0 || size < bytes)
        return;
    // Stored in the format the whole upload chose: converted or decoded the same way.
    const UploadFormats f = ChooseUploadFormat(format, GetGraphicsCapabilities(), m_WarnedCompressedFormats);
    const int index = m_GL.FormatIndexOf(f.upload, colorSpace == kTexColorSpaceSRGB);
    if (index == 0)
        return;
    SetTexture(r->texture, r->target, 0, 4);
    // pixels may point into scratch, so the vector has to live until the upload call has returned.
    std::vector<uint8_t> scratch;
    size_t uploadBytes = 0;
    const uint8_t* pixels = PrepareUploadLevel(f, width, height, 1, data, bytes, scratch, &uploadBytes);
    m_GL.UploadTextureSubImage(r->texture, r->target, index, mip, x, y, 0, width, height, 1, static_cast<int>(uploadBytes), pixels);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, size_t size, int width, TextureFormat format,
                                      int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    // Six faces must be in the data: fewer would have the uploads read past it (compared without
    // multiplying, which could wrap).
    if (data != nullptr && faceDataSize > size / 6)
        return;
    UploadTextureImages(texture, GL_TEXTURE_CUBE_MAP, data, faceDataSize, 6, width, width, 1, format, mipCount, colorSpace);
}

// Volumes are stored as linear data, whatever the colour space of the project. Without 3D texture
// support the call leaves no record behind.
void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, TextureFormat format,
                                    int mipCount, uint32_t)
{
    if (!GetGraphicsCapabilities().gl.has3DTextures)
        return;
    UploadTextureImages(texture, GL_TEXTURE_3D, data, size, 1, width, height, depth, format, mipCount, kTexColorSpaceLinear);
}

// Common path of the whole-texture uploads. The data holds images one after another, each
// imageBytes long and each with its own mip chain from the largest level down. It chooses the
// stored format, fills in the record, allocates storage where needed, then uploads image by image.
// The result counts bytes in the stored format, so it can differ from the size of the data, and 0
// means that no pixels went up.
size_t GfxDeviceGLES::UploadTextureImages(TextureID texture, GLenum target, const uint8_t* data, size_t imageBytes, int images, int width,
                                          int height, int depth, TextureFormat format, int mipCount, TextureColorSpace colorSpace)
{
    using namespace gfxdeviceglessurfaces_detail;
    TextureRecordGLES* r = FindOrCreateTextureRecord(texture, target);
    // Reset at the start, so every early return leaves 0 and not the count of an earlier upload.
    r->uploadedBytes = 0;
    NoteTextureRead(*r, kBarrierTextureUpdate);
    SetTexture(r->texture, r->target, 0, 4);
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const UploadFormats f = ChooseUploadFormat(format, caps, m_WarnedCompressedFormats);
    const int index = m_GL.FormatIndexOf(f.upload, colorSpace == kTexColorSpaceSRGB);
    // Index 0 stands for no usable format. The size and format fields of the record are still
    // untouched at this point.
    if (index == 0)
        return 0;
    const GLFormatDescGLES& d = m_GL.Format(index);
    // Works on the bound texture, so it has to follow SetTexture.
    if (caps.gl.textureSwizzleSupport == 2)
        m_GL.SetTextureSwizzle(r->target, static_cast<int>(d.layout));
    const bool cube = target == GL_TEXTURE_CUBE_MAP, volume = target == GL_TEXTURE_3D;
    const bool layered = target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
    r->format = f.upload;
    r->width = width;
    r->height = height;
    // The record keeps 6 for a cube, which lets CopyTexture cover its faces as slices in one call.
    r->depth = cube ? 6 : depth;
    r->mipCount = std::max(1, mipCount);
    r->internalFormat = d.internalFormat;
    // Array layers are sub-images of one allocation: the storage comes first.
    const bool storageFirst = layered || (d.flags & 4);
    const int levels = storageFirst ? m_GL.AllocateTextureStorage(r->texture, r->target, index, r->mipCount, width, height, depth) : r->mipCount;
    r->mipCount = levels; // the storage may hold fewer levels than asked for
    if (data == nullptr && storageFirst)
        return 0; // the storage holds every level already
    std::vector<uint8_t> scratch;
    size_t uploaded = 0;
    for (int image = 0; image < images; ++image)
    {
        // Each image starts at a fixed stride, whether or not its chain fills it: with 340 bytes
        // per image the third one starts at byte 680.
        const uint8_t* p = data != nullptr ? data + imageBytes * image : nullptr;
        size_t used = 0;
        for (int mip = 0; mip < levels; ++mip)
        {
            // Only a volume gets thinner with each level. Layers and faces are separate images
            // here, so their depth is 1 at every level.
            const int w = std::max(1, width >> mip), h = std::max(1, height >> mip), z = volume ? std::max(1, depth >> mip) : 1;
            const size_t bytes = static_cast<size_t>(GetTextureSize(w, h, f.source)) * z;
            // An 8 x 8 chain at 4 bytes per texel needs 256, 64, 16 and 4 bytes. With 320 bytes,
            // two levels fit and the third stops the loop. As used never passes imageBytes, the
            // subtraction cannot wrap.
            if (p != nullptr && bytes > imageBytes - used)
                break; // the image's data ends before this level
            size_t uploadBytes = 0;
            // Without data the pixels are null and the call below only defines the level's
            // storage. Such levels do not count as uploaded.
            const uint8_t* pixels = PrepareUploadLevel(f, w, h, z, p != nullptr ? p + used : nullptr, bytes, scratch, &uploadBytes);
            m_GL.UploadTextureImage(r->texture, r->target, image, index, mip, w, h, z, static_cast<int>(uploadBytes), pixels);
            // Advances by the size in the source format, not by the size after conversion, since p
            // points into the caller's data.
            used += bytes;
            if (pixels != nullptr)
                uploaded += uploadBytes;
        }
    }
    r->uploadedBytes = uploaded;
    return uploaded;
}

// Each layer is one image with its own mip chain, elementSize bytes long. No total size comes in,
// so the caller has to supply depth times elementSize bytes.
void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                                         TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    if (!GetGraphicsCapabilities().gl.has2DArrayTextures || depth <= 0)
        return;
    UploadTextureImages(texture, GL_TEXTURE_2D_ARRAY, data, elementSize, depth, width, height, depth, format, mipCount, colorSpace);
}

// The layer count is in faces, so 2 cubes upload 12 images, and face f of cube c starts at
// faceDataSize * (c * 6 + f). The caller has to supply that many faces.
void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount,
                                           TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    if (!GetGraphicsCapabilities().gl.hasCubeArrayTextures || cubeCount <= 0)
        return;
    // Six layer-faces per cube.
    UploadTextureImages(texture, GL_TEXTURE_CUBE_MAP_ARRAY, data, faceDataSize, cubeCount * 6, width, width, cubeCount * 6, format, mipCount,
                        colorSpace);
}

// Reserves a texture whose tiles get memory only when UploadSparseTextureTile commits them. The
// reported tile size stays 1 x 1 on every failure, so callers can recognise one by it.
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
    // Entered only once the storage exists, so an entry in the table is proof that tiles of this
    // texture can be committed.
    gfxdeviceglessurfaces_detail::s_SparseTextures.entries[texture] = SparseTextureGLES{ width, height, format, tw, th, 1, levels, index };
    *tileX = tw;
    *tileY = th;
}

// Null for a texture that is not sparse. The pointer goes into the shared table and is valid until
// that entry is erased, by DeleteTexture or by ForgetSparseTextures.
const GfxDeviceGLES::SparseTextureGLES* GfxDeviceGLES::FindSparseTexture(TextureID texture) const
{
    const auto& entries = gfxdeviceglessurfaces_detail::s_SparseTextures.entries;
    auto it = entries.find(texture);
    return it != entries.end() ? &it->second : nullptr;
}

void GfxDeviceGLES::ForgetSparseTextures()
{
    gfxdeviceglessurfaces_detail::s_SparseTextures.entries.clear();
}

// Commits one tile and fills it, or gives its memory back when data is null. Tile numbers count
// whole tiles within the mip, and only mips below sparseLevels can be addressed this way.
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
    // Has to come before the upload, because texels written to pages without memory are lost.
    m_GL.CommitSparsePages(r->target, mip, x, y, 0, w, h, 1, data != nullptr);
    if (data == nullptr)
        return;
    const GLFormatDescGLES& d = m_GL.Format(sparse->formatIndex);
    const bool compressed = (d.flags & 1) != 0;
    const int rowBytes = compressed ? 0 : w * static_cast<int>(d.bytes);
    // The last row needs only its own bytes, not a full pitch: 4 rows of 176 bytes at a pitch of
    // 512 need 3 * 512 + 176 = 1712. A pitch smaller than a row is raised to the row size for this
    // sum.
    if (!compressed && static_cast<size_t>(std::max(rowPitch, rowBytes)) * (h - 1) + rowBytes > size)
        return; // the data holds less than the tile
    const bool pitched = !compressed && rowPitch > rowBytes && d.bytes > 0 && m_GL.m_Level >= kGLLevelES30;
    // GL wants the row length in texels: a pitch of 512 bytes at 4 bytes per texel becomes 128.
    if (pitched)
        m_GL.gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPitch / static_cast<int>(d.bytes));
    m_GL.UploadTextureSubImage(r->texture, r->target, sparse->formatIndex, mip, x, y, 0, w, h, 1, static_cast<int>(size), data);
    // The row length is context state. Left set, it would skew the rows of every later upload.
    if (pitched)
        m_GL.gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    const TextureRecordGLES* r = surface != nullptr ? QueryTextureRecordAs<TextureRecordGLES>(surface->textureID) : nullptr;
    if (r != nullptr && r->texture != 0)
        m_GL.GenerateMipmaps(r->texture, r->target);
}

// The queue holds plain pointers. DestroySurfaceOnDevice takes a surface out of it before the
// surface goes, so each entry is still alive here.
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
    // A format the interface does not know becomes index 0, which the check further down turns
    // into a failure, though not for placeholders.
    s->formatIndex = std::max(0, m_GL.RenderFormatIndexOf(format, (s->flags & kSurfaceCreateSRGB) != 0));
    if (s->refCount == nullptr)
        s->refCount = ORVEX_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    // Keeps the count between 1 and what the device can do: 8 asked for on a device with a maximum
    // of 4 gives 4, and 0 gives 1.
    s->samples = std::max(1, std::min(s->samples, caps.gl.maxSamples));
    s->layer = -1;
    if (IsPlaceholderSurface(s))
    {
        // No storage, but the texture ID still names a texture of the surface's kind.
        if (s->textureID != 0)
            FindOrCreateTextureRecord(s->textureID, gfxdeviceglessurfaces_detail::TargetOf(m_GL, s->dim));
        return true;
    }
    if (s->formatIndex == 0)
        return false;
    CreateColorSurfaceStorage(s);
    return true;
}

// Two kinds of storage can come out of this: a texture when the surface has a texture ID, and a
// renderbuffer when it is multisampled without direct support or has no texture. A surface with
// both draws into the renderbuffer and needs ResolveSurface before its texture shows the result.
// The caller must have set format index, size, samples and flags.
void GfxDeviceGLES::CreateColorSurfaceStorage(RenderSurfaceGLES* s)
{
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const GLFormatDescGLES& d = m_GL.Format(s->formatIndex);
    // A multisampled surface on a device that cannot render multisampled into a texture draws
    // into a multisampled renderbuffer and resolves into its texture; made once per surface.
    if (s->samples > 1 && !caps.gl.hasMSAARenderToTexture && s->colorRenderbuffer == 0)
        s->colorRenderbuffer = m_GL.CreateRenderbuffer(s->samples, s->formatIndex, s->width, s->height);
    if (s->textureID != 0)
    {
        const GLenum target = gfxdeviceglessurfaces_detail::TargetOf(m_GL, s->dim);
        TextureRecordGLES* r = FindOrCreateTextureRecord(s->textureID, target);
        // Must precede the bind, as the VR device may put another GL name into the record. In that
        // case the storage is the plug-in's and is not allocated again.
        const bool pluginOwned = CreateVRSurfaceTexture(s, r);
        SetTexture(r->texture, r->target, 0, 4);
        const int mips = gfxdeviceglessurfaces_detail::SurfaceMipCount(s);
        // For storage made here the record takes the level count that was really allocated, which
        // may be lower than the one asked for.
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

// Makes a single-sample 2D copy target of the source's size, in the format the caller picks. With
// one sample and a texture ID its storage is a plain texture, which can be both read back and
// sampled. It must be handed to ReleaseTemporaryResolveTarget afterwards.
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
    t->refCount = ORVEX_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    t->layer = -1;
    // Reads the fields set above, so it has to come after all of them.
    CreateColorSurfaceStorage(t);
    return t;
}

void GfxDeviceGLES::ReleaseTemporaryResolveTarget(RenderSurfaceGLES* t)
{
    // The cache gets the surface while its GL objects still exist, so framebuffers that use it can
    // be dropped first. The record is freed last, as both steps before it read from it.
    GetFramebufferCache().OnRenderSurfaceDestroyed(t);
    ReleaseSurfaceGLObjects(t);
    FreeSurfaceRecord(t);
}

// Depth goes into a texture when the surface has a texture ID, the device has depth textures and
// there is only one sample. In every other case it goes into a renderbuffer, which cannot be
// sampled. A format that is neither 16 nor 24 bit gives a placeholder, and that counts as success.
bool GfxDeviceGLES::CreateDepthSurfaceOnDevice(RenderSurfaceBase* base, DepthBufferFormat format)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(base);
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    s->formatIndex = format == kDepthFormat16 ? 35 : (format == kDepthFormat24 ? 36 : 0);
    if (s->refCount == nullptr)
        s->refCount = ORVEX_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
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
        const bool pluginOwned = CreateVRSurfaceTexture(s, r);
        SetTexture(r->texture, r->target, 0, 4);
        // ES 2's depth textures take no level above 0: a mipmapped depth surface holds one level there.
        const int mips = m_GL.m_Level == kGLLevelES20 ? 1 : gfxdeviceglessurfaces_detail::SurfaceMipCount(s);
        const int depth = s->dim == kTexDimCube ? 6 : std::max(1, s->depth);
        r->mipCount = pluginOwned ? mips : m_GL.AllocateTextureStorage(r->texture, r->target, s->formatIndex, mips, s->width, s->height, depth);
        r->width = s->width;
        r->height = s->height;
        r->depth = depth;
        r->internalFormat = m_GL.Format(s->formatIndex).internalFormat;
        if (s->dim == kTexDim2D)
            m_GL.SetTextureSamplerParams(r->target, kTexFilterBilinear, kTexWrapClamp, 0, mips > 1, -1, 0.0f);
        // ES 2 takes the compare mode from the shadow-sampler extension (same enums); without it the
        // parameter is an error there.
        if ((s->flags & kSurfaceCreateShadowMap) && caps.gl.hasShadowSamplers)
        {
            m_GL.gl.glTexParameteri(r->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            m_GL.gl.glTexParameteri(r->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        return true;
    }
    // A surface created again keeps the renderbuffers it already has.
    if (s->colorRenderbuffer == 0)
        s->colorRenderbuffer = m_GL.CreateRenderbuffer(s->samples, s->formatIndex, s->width, s->height);
    // Without a packed format the stencil gets a renderbuffer of its own, with the same size and
    // sample count as the depth it is attached beside.
    if (s->stencilRenderbuffer == 0 && m_GL.IsDepthStencilFormat(s->formatIndex) && !caps.gl.noDepthCubemap && !caps.gl.hasPackedDepthStencil)
        s->stencilRenderbuffer = m_GL.CreateRenderbuffer(s->samples, 37, s->width, s->height);
    return true;
}

// Lets the VR plug-in supply the texture of an eye surface. False means that the caller allocates
// storage as usual: the surface is not flagged for VR, there is no VR device, or the plug-in
// declined. After true the caller must not allocate.
bool GfxDeviceGLES::CreateVRSurfaceTexture(RenderSurfaceGLES* s, TextureRecordGLES* r)
{
    IVRDevice* vr = (s->flags & kSurfaceCreateVRTexture) ? GetVRDevice() : nullptr;
    if (vr == nullptr)
        return false;
    intptr_t native = 0;
    if (!vr->CreateEyeTextureSurface(nullptr, s, nullptr, &native))
        return false;
    const GLuint previous = r->texture;
    const GLuint made = static_cast<GLuint>(native);
    // If the plug-in returns 0 or the name already in the record, that name is kept and nothing is
    // deleted.
    if (made != 0 && made != previous)
    {
        // The plug-in's texture replaces the one the record was made with.
        ForgetTextureUnitBindings(previous);
        GLuint name = previous;
        m_GL.DeleteTexture(name);
        r->texture = made;
    }
    r->adopted = true; // the plug-in releases it, also when the device goes first
    return true;
}

// Returns 0 in every case without a texture to name: another kind of device, framebuffer 0, or a
// renderbuffer as the first colour attachment.
uint32_t GLESGetFramebufferColorTexture(GfxDevice& device, uint32_t framebuffer)
{
    auto* gles = dynamic_cast<GfxDeviceGLES*>(&device);
    if (gles == nullptr || framebuffer == 0)
        return 0;
    GLInterfaceGLES& gl = gles->GetGL();
    const GLInterfaceGLES::Attachment a = gl.GetAttachment(GLNameInContext{ framebuffer, gl.m_Context }, GL_COLOR_ATTACHMENT0);
    return a.type == GL_TEXTURE ? static_cast<uint32_t>(a.name) : 0u;
}

void GfxDeviceGLES::ForgetTextureUnitBindings(GLuint name)
{
    for (TextureUnitRecord& u : m_Units)
        if (u.name == name)
            u.name = 0xFFFFFFFFu;
}

// Drops one reference and deletes the GL objects with the last one. The count is shared by a
// surface and its clones, and a surface without a count is treated as the only owner.
void GfxDeviceGLES::ReleaseSurfaceGLObjects(RenderSurfaceGLES* s)
{
    // fetch_sub returns the value before the subtraction: with three sharers the calls see 3, 2
    // and 1, and only the one that sees 1 releases the objects.
    if (s->refCount == nullptr || s->refCount->fetch_sub(1) == 1)
    {
        ORVEX_DELETE(s->refCount, kMemGfxDevice);
        s->refCount = nullptr;
        IVRDevice* vr = (s->flags & kSurfaceCreateVRTexture) ? GetVRDevice() : nullptr;
        if (vr != nullptr && vr->ReleaseEyeTextureSurface(s))
        {
            // The plug-in released its texture: only the mapping goes.
            TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(s->textureID);
            if (r != nullptr)
                ForgetTextureUnitBindings(r->texture);
            EraseTextureRecord(s->textureID);
            ORVEX_DELETE(r, kMemGfxDevice);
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
    ORVEX_DELETE(r, kMemGfxDevice);
}

// Everything that may hold the surface lets go of it before its GL objects are released: the
// registry, the framebuffer cache and the mipmap queue. A pointer left in the queue would be used
// by GenerateQueuedMipmaps after the surface is gone.
void GfxDeviceGLES::DestroySurfaceOnDevice(RenderSurfaceBase* base)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(base);
    m_Registry->NotifySurfaceDestroyed(s);
    GetFramebufferCache().OnRenderSurfaceDestroyed(s);
    m_MipmapQueue.erase(std::remove(m_MipmapQueue.begin(), m_MipmapQueue.end(), base), m_MipmapQueue.end());
    ReleaseSurfaceGLObjects(s);
}

// Ties a cloned surface to the GL objects of its original. It adds a reference and gives the
// clone's texture ID a copy of the record found under the previous ID. Both records name one GL
// texture, but later changes to a field of one, such as its size, do not reach the other.
void GfxDeviceGLES::AliasSurfaceOnDevice(RenderSurfaceBase* base, TextureID previous)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(base);
    if (s->refCount != nullptr)
        s->refCount->fetch_add(1);
    const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(previous);
    if (r != nullptr)
        SetTextureRecord(s->textureID, ORVEX_NEW(TextureRecordGLES, kMemGfxDevice)(*r));
}

// Answers from the requested setup, which may not have been applied to GL yet. An index outside
// the bound colours gives null.
RenderSurfaceBase* GfxDeviceGLES::GetActiveColorTarget(int index)
{
    const RenderTargetBinding& b = GetFramebufferCache().Requested();
    return index >= 0 && index < b.colorCount ? b.color[index] : nullptr;
}
RenderSurfaceBase* GfxDeviceGLES::GetActiveDepthTarget() { return GetFramebufferCache().Requested().depth; }
int GfxDeviceGLES::GetActiveTargetCount() { return GetFramebufferCache().Requested().colorCount; }

void GfxDeviceGLES::SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The device's records first: a surface not given keeps its earlier record, and the cache's
    // default setup is copied from those records so both describe the same back buffer.
    GfxDevice::SetBackBufferSurfaces(color, depth);
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.SetupDefault(fb.DefaultFramebuffer(), m_BackBufferColor, m_BackBufferDepth);
}

// Records the request and normally leaves the GL work to a later ApplyPending, so several changes
// in a row cost only one switch. Bit 0x10 in the flags gets past the equality test and applies the
// setup at once.
void GfxDeviceGLES::ApplyRenderTargets(const RenderTargetBinding& binding)
{
    FramebufferCacheGLES& fb = GetFramebufferCache();
    // An equal setup changes nothing, pending or not: a request still pending is applied as it
    // stands (with the viewport and scissor set since) before the next draw, clear or read.
    if (fb.HasRequestedSetup() && gfxdeviceglessurfaces_detail::SameBinding(binding, fb.Requested()) && !(binding.flags & 0x10))
        return;
    m_Stats.m_Counters.renderTargetChanges++;
    for (int i = 0; i < binding.colorCount; ++i)
        if (binding.color[i] != nullptr)
        {
            // The actions are copied onto the surfaces before the request is made, so whoever
            // applies it later finds them there.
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
        // One sRGB target is enough: an sRGB and a linear target bound together give true. It is
        // recomputed from nothing each time, so a former sRGB target does not linger.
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

// Makes a surface with a size but no GL storage. The kSurfaceCreateNeverUsed flag is what marks
// it, and ReadPixelsToImage for one skips the resolve for such a surface.
RenderSurfaceBase* GfxDeviceGLES::CreatePlaceholderSurface(bool color, int width, int height)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(AllocSurfaceRecord(color));
    s->width = width;
    s->height = height;
    s->samples = 1;
    s->dim = kTexDim2D;
    s->flags = kSurfaceCreateNeverUsed;
    s->refCount = ORVEX_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    return s;
}

// Wraps GL objects the window system or a plug-in made; no storage is allocated here. Passing the
// earlier surface as base updates it in place, so pointers to it stay valid when the back buffer
// changes size.
RenderSurfaceBase* GfxDeviceGLES::CreateBackBufferSurface(RenderSurfaceBase* base, bool color, GLuint textureName, GLuint renderbuffer,
                                                          int formatIndex, int width, int height, int samples)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(base);
    if (s == nullptr)
    {
        s = static_cast<RenderSurfaceGLES*>(AllocSurfaceRecord(color));
        s->refCount = ORVEX_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    }
    s->width = width;
    s->height = height;
    s->depth = 1;
    s->dim = kTexDim2D;
    s->flags = 0;
    s->colorSurface = color ? 1 : 0;
    s->backBuffer = 1;
    // Held between 1 and the device's maximum, like the sample counts of ordinary surfaces.
    s->samples = std::max(1, std::min(samples, GetGraphicsCapabilities().gl.maxSamples));
    s->colorRenderbuffer = renderbuffer;
    s->formatIndex = formatIndex;
    s->systemSurface = true;
    // A back buffer that is a texture gets an engine ID once and keeps it. Later calls only
    // refresh the name and size in its record, so users of the ID follow the change.
    if (textureName != 0)
    {
        if (s->textureID == 0)
            s->textureID = CreateTextureID();
        TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(s->textureID);
        if (r == nullptr)
        {
            r = ORVEX_NEW(TextureRecordGLES, kMemGfxDevice)();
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
    // The GL copy moves raw blocks without conversion, so only the block sizes must agree: two
    // different formats of 4 bytes pass, while 4 against 8 is refused.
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
    // Without the GL entry point the answer is false and no message is written.
    return m_GL.gl.glCopyImageSubData != nullptr;
}

// Copies level 0 only, with all its slices. The area is the source's, so the destination has to be
// at least as large.
void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    TextureRecordGLES *src, *dst;
    if (!CopyTextureChecked(source, destination, src, dst))
        return;
    m_GL.gl.glCopyImageSubData(src->texture, src->target, 0, 0, 0, 0, dst->texture, dst->target, 0, 0, 0, 0, src->width, src->height,
                               std::max(1, src->depth));
}

// The element is passed as the z offset, which for GL is the layer of an array or the face of a
// cube. One slice of one level is copied.
void GfxDeviceGLES::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                       int destinationMip)
{
    TextureRecordGLES *src, *dst;
    if (!CopyTextureChecked(source, destination, src, dst))
        return;
    // Sizes come from the source level: a source 256 wide copied from mip 3 moves 32 texels per
    // row.
    const int w = std::max(1, src->width >> sourceMip), h = std::max(1, src->height >> sourceMip);
    m_GL.gl.glCopyImageSubData(src->texture, src->target, sourceMip, 0, 0, sourceElement, dst->texture, dst->target, destinationMip, 0, 0,
                               destinationElement, w, h, 1);
}

// The rectangle goes to GL as given. It must lie inside both mip levels, as nothing is clamped
// here.
void GfxDeviceGLES::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                                      TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    TextureRecordGLES *src, *dst;
    if (!CopyTextureChecked(source, destination, src, dst))
        return;
    m_GL.gl.glCopyImageSubData(src->texture, src->target, sourceMip, sourceX, sourceY, sourceElement, dst->texture, dst->target,
                               destinationMip, destinationX, destinationY, destinationElement, width, height, 1);
}

// Resolves on explicit request. The source must have a multisampled renderbuffer and the
// destination a texture, otherwise a warning is logged and nothing is drawn.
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
    IssueSurfaceBarrierNow(destination, kBarrierFramebuffer);
    // ResolveSurface looks for the source among the active targets, so a waiting setup has to
    // become the active one first.
    GetFramebufferCache().ApplyPending();
    ResolveSurface(source, destination);
}

// The source parameter is ignored: depth is read from the active setup, which is why the pending
// one is applied first. A setup without depth, or one whose depth is the destination itself,
// copies nothing.
void GfxDeviceGLES::CopyDepthToTexture(RenderSurfaceBase*, RenderSurfaceBase* destination)
{
    if (destination == nullptr || destination->colorSurface)
        return;
    FramebufferCacheGLES& fb = GetFramebufferCache();
    IssueSurfaceBarrierNow(destination, kBarrierFramebuffer);
    fb.ApplyPending();
    const RenderSurfaceBase* source = fb.Active().depth;
    if (source == nullptr || source == destination)
        return;
    // The deferred lights read depth while the same depth buffer holds their stencil marks:
    // sampling a copy keeps the attachment out of the feedback loop.
    const GLNameInContext current = m_GL.m_Cache.framebuffers[0];
    const GLNameInContext target = fb.FramebufferForDepthSurface(destination);
    // The common area of both surfaces, so neither side of the copy reaches past its edge.
    const int width = std::min(source->width, destination->width), height = std::min(source->height, destination->height);
    m_GL.Blit(current, 1, target, width, height, GL_DEPTH_BUFFER_BIT);
    // Drawing goes on into the active setup, whatever framebuffer the copy read from.
    fb.BindActive();
}

// Copies a multisampled colour target into the destination's texture. Where the device has no
// multisampling, or renders multisampled straight into textures, there is nothing to do and it
// returns at once.
void GfxDeviceGLES::ResolveSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    FramebufferCacheGLES& fb = GetFramebufferCache();
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (!c.hasMSAA || c.hasMSAARenderToTexture)
        return;
    // Depth the active setup does not keep goes now; its discarded colours go after the resolve
    // has read them.
    fb.InvalidateDiscardedAttachments(true);
    const GLNameInContext current = m_GL.m_Cache.framebuffers[0];
    const GLNameInContext target = fb.FramebufferForColorSurface(destination);
    // The source's attachment in the active setup, by colour renderbuffer or by texture.
    const RenderSurfaceGLES* src = static_cast<const RenderSurfaceGLES*>(source);
    int readIndex = -1;
    for (int i = 0; i < fb.Active().colorCount; ++i)
    {
        const RenderSurfaceGLES* a = static_cast<const RenderSurfaceGLES*>(fb.Active().color[i]);
        if (a == nullptr)
            continue;
        // Clones are different surface objects with the same renderbuffer, so comparing pointers
        // alone would miss them. Texture IDs are compared only when the source has no
        // renderbuffer.
        if (a == source || (src->colorRenderbuffer != 0 ? a->colorRenderbuffer == src->colorRenderbuffer : a->textureID == src->textureID))
        {
            readIndex = i;
            break;
        }
    }
    // A source the active setup does not hold (a texture whose depth alone is bound, say) is read
    // through a framebuffer of its own: the bound one holds other surfaces' pixels.
    const GLNameInContext from = readIndex >= 0 ? current : fb.FramebufferForColorSurface(source);
    // With a framebuffer of its own the source is read as the first colour attachment.
    readIndex = std::max(readIndex, 0);
    if (m_GL.m_Level == kGLLevelES20 && source->samples > 1)
    {
        const GLNameInContext oldRead = m_GL.m_Cache.framebuffers[1];
        // The Apple resolve takes no arguments and works from the read binding (1) to the draw
        // binding (0). Both are set for it and put back afterwards.
        m_GL.BindFramebuffer(1, from);
        m_GL.BindFramebuffer(0, target);
        if (m_GL.gl.glResolveMultisampleFramebufferAPPLE != nullptr)
            m_GL.gl.glResolveMultisampleFramebufferAPPLE();
        m_GL.BindFramebuffer(1, oldRead);
        m_GL.BindFramebuffer(0, current);
    }
    else
        m_GL.Blit(from, 3 + readIndex, target, destination->width, destination->height, GL_COLOR_BUFFER_BIT);
    // Only now may the discarded colours go: invalidated before the resolve, the source would have
    // had no defined pixels to read.
    fb.InvalidateDiscardedAttachments(false);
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

// Bytes per pixel of the image formats readback writes (1, 3, 4, 5, 6, 7, 17, 20), else 0.
int ReadbackBytesPerPixel(int format)
{
    switch (format)
    {
    case 1: case 3: case 4: case 5: case 6: case 7: case 17: case 20: return GetBytesFromTextureFormat(format);
    default: return 0;
    }
}
} // namespace gfxdeviceglessurfaces_detail

// Tells whether the source must go through ResolveSurface before it can be read or copied. When a
// surface is compared with itself, as ReadPixelsToImage does, the float test is always equal and
// the sample count decides.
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

// A back buffer, or a surface without an index, is described by the device's default render
// texture format, with the surface's own sRGB flag.
int GfxDeviceGLES::SurfaceFormatIndex(const RenderSurfaceBase* surface)
{
    const RenderSurfaceGLES* s = static_cast<const RenderSurfaceGLES*>(surface);
    if (!surface->backBuffer && s->formatIndex > 0)
        return s->formatIndex;
    return m_GL.RenderFormatIndexOf(GetGraphicsCapabilities().defaultRenderTextureFormat, (surface->flags & kSurfaceCreateSRGB) != 0);
}

// Reads from the framebuffer that is current for drawing, after the pending setup was applied. The
// buffer must hold width * height * 4 bytes: 640 x 480 needs 1,228,800.
bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.ApplyPending();
    m_GL.BindFramebuffer(1, m_GL.m_Cache.framebuffers[0]);
    m_GL.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

// Reads a rectangle of the first active colour target into the image at destX, destY. A
// multisampled target is resolved into a temporary first. The pixels then go straight into the
// image where layout and format allow it, or through a buffer and the image blitter. False means
// that the image was not touched.
bool GfxDeviceGLES::ReadPixelsToImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    using namespace gfxdeviceglessurfaces_detail;
    // The pending target state is applied first, whether or not the read can be made.
    FramebufferCacheGLES& fb = GetFramebufferCache();
    fb.ApplyPending();
    const int bpp = ReadbackBytesPerPixel(image.format);
    if (bpp == 0 || image.pixels == nullptr)
        return false;
    // The rectangle must lie inside the image: anything else would write past its pixels (summed in
    // 64 bits, so that no sum wraps).
    if (width < 0 || height < 0 || destX < 0 || destY < 0 || static_cast<int64_t>(destX) + width > image.width ||
        static_cast<int64_t>(destY) + height > image.height || image.rowBytes < static_cast<int64_t>(image.width) * bpp)
        return false;
    const GLNameInContext oldDraw = m_GL.m_Cache.framebuffers[0];
    const GLNameInContext oldRead = m_GL.m_Cache.framebuffers[1];
    m_GL.BindFramebuffer(1, oldDraw);
    RenderSurfaceGLES* temporary = nullptr;
    RenderSurfaceBase* active = fb.Active().colorCount > 0 ? fb.Active().color[0] : nullptr;
    // GL refuses to read pixels from a multisampled framebuffer, so the read binding is moved to a
    // resolved copy.
    if (active != nullptr && !IsPlaceholderSurface(active) && NeedsResolve(active, active))
    {
        temporary = CreateTemporaryResolveTarget(active, SurfaceFormatIndex(active));
        ResolveSurface(active, temporary);
        m_GL.BindFramebuffer(1, fb.FramebufferForColorSurface(temporary));
    }
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    const bool half = image.format == 6 || image.format == 17 || image.format == 20;
    GLenum wantedFormat = GL_RGBA, wantedType = GL_UNSIGNED_BYTE;
    // ES promises only RGBA with bytes and one more pair that the driver names, so the driver is
    // asked for that pair and it decides below which direct reads are possible.
    if (c.hasImplementationReadFormat || IsGLESLevel(m_GL.m_Level))
    {
        wantedFormat = static_cast<GLenum>(m_GL.GetInteger(GL_IMPLEMENTATION_COLOR_READ_FORMAT));
        wantedType = static_cast<GLenum>(m_GL.GetInteger(GL_IMPLEMENTATION_COLOR_READ_TYPE));
    }
    else if (half)
        wantedType = m_GL.m_Level == kGLLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const bool wantedHalf = wantedType == GL_HALF_FLOAT || wantedType == GL_HALF_FLOAT_OES;
    // With destY 2, 1024 bytes per row, destX 3 and 4 bytes per pixel, writing starts at byte 2 *
    // 1024 + 3 * 4 = 2060.
    uint8_t* destination = image.pixels + static_cast<size_t>(destY) * image.rowBytes + static_cast<size_t>(destX) * bpp;
    // GL writes the rows one after another, so a direct read needs full rows without padding.
    // Together with the range check above, an equal width also means that destX is 0.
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
        // Read as RGBAFloat or RGBA32 and converted into the image by the image blitter.
        const bool asFloat = (wantedType == GL_FLOAT || wantedHalf) && half;
        const TextureFormat readFormat = asFloat ? kTexFormatRGBAFloat : kTexFormatRGBA32;
        const int readRowBytes = width * GetBytesFromTextureFormat(readFormat);
        // Tightly packed, unlike the image. The blitter takes both row sizes and writes only the
        // wanted rectangle.
        std::vector<uint8_t> read(static_cast<size_t>(readRowBytes) * height);
        m_GL.gl.glReadPixels(left, bottom, width, height, GL_RGBA, asFloat ? GL_FLOAT : GL_UNSIGNED_BYTE, read.data());
        const ImageReference from(width, height, readRowBytes, readFormat, read.data());
        ImageReference to(width, height, image.rowBytes, image.format, destination);
        to.BlitImage(from);
    }
    if (temporary != nullptr)
        ReleaseTemporaryResolveTarget(temporary);
    // Both bindings are restored after the temporary is gone, since resolving and releasing it can
    // change them.
    m_GL.BindFramebuffer(0, oldDraw);
    m_GL.BindFramebuffer(1, oldRead);
    return true;
}

// Copies a rectangle of the first active colour target to the origin of the destination's level 0.
// It tries the cheapest way the formats allow: a direct resolve, a GL copy, a framebuffer blit, a
// trip through memory, or a draw with the blit program when the source is a texture.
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
    // The source covers the destination when it has every channel the destination stores: RGBA
    // covers RG, but RG does not cover RGB, and RGB does not cover RGBA.
    const bool covers = sourceChannels && destinationChannels && sourceColours >= destinationColours && (sourceAlpha || !destinationAlpha);
    if (NeedsResolve(source, color))
    {
        IssueSurfaceBarrierNow(color, kBarrierFramebuffer);
        if (x == 0 && y == 0 && width == source->width && height == source->height && (sourceIndex == destinationIndex || covers))
        {
            // The whole target: resolved straight into the destination.
            ResolveSurface(source, color);
            m_GL.BindFramebuffer(0, oldDraw);
            m_GL.BindFramebuffer(1, oldRead);
            return;
        }
        // For a partial or unlike copy the whole source is resolved first, already in the
        // destination's format. The temporary has the source's size, so x and y still point at the
        // same pixels.
        temporary = CreateTemporaryResolveTarget(source, destinationIndex);
        ResolveSurface(source, temporary);
        sourceFramebuffer = fb.FramebufferForColorSurface(temporary);
        m_GL.BindFramebuffer(1, sourceFramebuffer);
        source = temporary;
    }
    // Bound as any texture is, so a later fetch of the destination still waits for its writes.
    GfxTextureBinding binding = {};
    binding.textureID = color->textureID;
    binding.unit = 0;
    // glCopyTexSubImage2D writes to the texture bound on the active unit. Creating a temporary
    // binds that one to unit 0, so the destination is bound only after it.
    SetTextures(kShaderFragment, 1, &binding);
    IssueSurfaceBarrierNow(color, kBarrierTextureUpdate);
    const int from = SurfaceFormatIndex(source);
    const bool sourceInteger = m_GL.IsIntegerFormat(from), destinationInteger = m_GL.IsIntegerFormat(destinationIndex);
    // A source without a texture cannot be sampled, and integer sources are kept away from the
    // blit program as well. Everything else is drawn in the last branch.
    if (source->textureID == 0 || sourceInteger)
    {
        const bool neitherFloat = !m_GL.IsFloatFormat(from) && !m_GL.IsFloatFormat(destinationIndex);
        // Equal formats can always take the GL copy. For unlike ones both must be integer or both
        // not, and outside desktop GL neither may be float and the source must cover the
        // destination.
        if (from == destinationIndex ||
            (sourceInteger == destinationInteger && (IsDesktopGLLevel(m_GL.m_Level) || (neitherFloat && covers && (destinationColours > 0 || destinationAlpha)))))
            m_GL.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        else if (c.hasFramebufferBlit && sourceInteger == destinationInteger)
            m_GL.BlitFramebuffer(sourceFramebuffer, 3, fb.FramebufferForColorSurface(color), GLNameInContext(), RectInt{ x, y, width, height },
                                 RectInt{ 0, 0, width, height }, GL_COLOR_BUFFER_BIT);
        else
        {
            IssueSurfaceBarrierNow(color, kBarrierPixelBuffer);
            // Last resort through memory, made only for destination format index 3: the pixels are
            // read as RGBA bytes and uploaded as level 0 again. Any other format logs an error and
            // leaves the destination unchanged.
            if (destinationIndex == 3)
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
    // Drawing is moved back before the temporary is released, so its framebuffer is not the draw
    // target when it goes. GL resets a binding whose framebuffer is deleted, so both are set once
    // more after the release.
    m_GL.BindFramebuffer(0, oldDraw);
    if (temporary != nullptr)
        ReleaseTemporaryResolveTarget(temporary);
    m_GL.BindFramebuffer(0, oldDraw);
    m_GL.BindFramebuffer(1, oldRead);
}
