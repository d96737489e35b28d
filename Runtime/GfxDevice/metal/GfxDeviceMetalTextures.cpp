// Texture uploads of every kind (2D, 3D, cube, 2D array, cube array) on the Metal device.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureUploadFormat.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gfxdevicemetaltextures_detail
{
mtl::TextureType TextureTypeForKind(int kind)
{
    switch (kind)
    {
    case kTexDim3D: return mtl::TextureType3D;
    case kTexDimCube: return mtl::TextureTypeCube;
    case kTexDim2DArray: return mtl::TextureType2DArray;
    case kTexDimCubeArray: return mtl::TextureTypeCubeArray;
    // Plain 2D uploads land here, as does any kind without a case of its own.
    default: return mtl::TextureType2D;
    }
}

} // namespace gfxdevicemetaltextures_detail

using namespace gfxdevicemetaltextures_detail;

// Shared body of the upload entry points below. It picks the stored format, works out the shape,
// reuses or recreates the record's texture, then walks the data. The data is packed image by image
// (face or slice), each image holding its mip levels from largest to smallest. Depth means planes
// for a 3D texture, slices for a 2D array, cubes for a cube array, and is ignored otherwise. Null
// data still creates the texture but writes nothing.
void GfxDeviceMetal::UploadTexture(TextureID id, int kind, TextureFormat format, const uint8_t* data, size_t size, int width, int height, int depth,
                                   int mipCount, TextureColorSpace colorSpace)
{
    if (width <= 0 || height <= 0)
        return;
    const bool sRGB = colorSpace == kTexColorSpaceSRGB;
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    // What the texels are stored as: compressed families the device cannot sample are decoded
    // on the CPU.
    const bool decode = IsCompressedTextureFormat(format) && IsCompressedFormatUnsupported(format, caps.textureFormatSupported);
    TextureFormat stored;
    mtl::PixelFormat pf;
    if (decode)
    {
        WarnUnsupportedCompressedFormat(format);
        stored = DecodedUploadFormat(format, caps);
        // Half-float storage is chosen before the sRGB flag is looked at, since Metal has sRGB
        // variants only for normalized formats. The flag therefore matters only for 8-bit results.
        pf = stored == kTexFormatRGBAHalf ? mtl::PixelFormatRGBA16Float : sRGB ? mtl::PixelFormatRGBA8Unorm_sRGB : mtl::PixelFormatRGBA8Unorm;
    }
    else
    {
        stored = MetalUploadDataFormat(format);
        pf = MetalTextureFormat(format, sRGB);
    }
    // Leaving here, before the record is touched, keeps a texture already stored under this ID as
    // it was.
    if (pf == mtl::PixelFormatInvalid)
        return;
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    const uint32_t d = kind == kTexDim3D ? static_cast<uint32_t>(std::max(1, depth)) : 1;
    const uint32_t slices = (kind == kTexDim2DArray || kind == kTexDimCubeArray) ? static_cast<uint32_t>(std::max(1, depth)) : 1;
    // The levels made: the requested count, at most the full chain, less the levels a texture of
    // one block (16 texels for PVRTC 4 bpp cubes) has below its first, and at least one.
    const int32_t chain = CalculateMipMapCount3D(width, height, static_cast<int32_t>(d));
    const int32_t requested = std::max(1, mipCount);
    const bool pvrtcCube = (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4) && (kind == kTexDimCube || kind == kTexDimCubeArray);
    const int32_t block = pvrtcCube ? 16 : std::max(1, GetTextureBlockSize(format));
    const int32_t blockLevels = CalculateMipMapCount3D(block, block, 1);
    // Example: a 64x64 texture in a format with block size 4 and 7 requested levels. The block's
    // own chain has 3 levels (4, 2, 1), so min(7, 7, 7 - 2) gives 5, and the last level made is
    // 4x4. With block size 1 nothing is subtracted. A request for 2 levels would give 0 and is
    // raised to 1.
    const uint32_t levels = static_cast<uint32_t>(std::max(1, std::min({ requested, chain, requested - (blockLevels - 1) })));
    const mtl::TextureType type = TextureTypeForKind(kind);

    TextureMetal* record = EnsureTextureRecord(id);
    if (record == nullptr)
        return;
    mtl::Texture* t = record->texture;
    // An existing texture is written again only when it has the same shape; else it is replaced.
    if (t != nullptr && (t->GetTextureType() != type || t->GetPixelFormat() != pf || t->Width() != w || t->Height() != h || t->Depth() != d ||
                         t->ArrayLength() != slices || t->MipmapLevelCount() != levels))
    {
        // Gives up the record's reference. Clearing both pointers leads into the creation branch
        // and keeps the record from naming a released texture if creation fails.
        mtl::SafeRelease(t);
        record->texture = t = nullptr;
    }
    if (t == nullptr)
    {
        mtl::TextureDescriptor* desc = static_cast<mtl::TextureDescriptor*>(mtl::ClassNamed("MTLTextureDescriptor")->New());
        desc->textureType = type;
        desc->pixelFormat = pf;
        desc->width = w;
        desc->height = h;
        desc->depth = d;
        // Metal counts whole cubes here for cube arrays, not faces, so the slice count fits both
        // array kinds.
        desc->arrayLength = slices;
        desc->mipmapLevelCount = levels;
        // The usage property is set only where the caps report it. The format-view flag is what
        // lets a view read the texture through a different pixel format.
        if (GetMetalCaps().hasTextureUsage)
            desc->usage = mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget | mtl::TextureUsagePixelFormatView;
        t = m_Device->NewTextureWithDescriptor(*desc);
        desc->Release();
        if (t == nullptr)
        {
            DeleteTexture(id);
            return;
        }
        // The record takes over the reference that creation returned, so there is no release on
        // this path.
        record->texture = t;
    }
    if (data == nullptr)
        return;
    // Images are numbered as ReplaceRegion numbers its slices, with cube faces counted singly: an
    // array of 3 cubes has 18 images, and cube 1 starts at image 6.
    const uint32_t images = kind == kTexDimCube ? 6 : kind == kTexDim2DArray ? slices : kind == kTexDimCubeArray ? slices * 6 : 1;
    const mtl::PixelFormatInfo info = mtl::GetPixelFormatInfo(pf);
    const bool pvrtc = mtl::IsPVRTCFormat(pf);
    // Sizes are measured in the source format, even when the texels are stored in another, because
    // they step through the caller's data. For 3D textures the depth halves per level along with
    // width and height.
    auto sourceLevelBytes = [&](uint32_t level) {
        const uint32_t lw = std::max(1u, w >> level), lh = std::max(1u, h >> level), ld = std::max(1u, d >> level);
        return static_cast<size_t>(CalculateImageSize(static_cast<int32_t>(lw), static_cast<int32_t>(lh), format)) * ld;
    };
    // Each image's data is its whole requested chain (at most the full one), also where fewer
    // levels are made.
    size_t imageStride = 0;
    // Levels that are present in the data but not created count too, otherwise the second image
    // would be read from the tail of the first. With levels of 64, 16 and 4 bytes the stride is
    // 84, so image 1 starts at byte 84.
    for (uint32_t level = 0; level < static_cast<uint32_t>(std::min(requested, chain)); ++level)
        imageStride += sourceLevelBytes(level);
    std::vector<uint8_t> converted;
    for (uint32_t image = 0; image < images; ++image)
    {
        size_t offset = static_cast<size_t>(image) * imageStride;
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint32_t lw = std::max(1u, w >> level), lh = std::max(1u, h >> level), ld = std::max(1u, d >> level);
            const size_t levelBytes = sourceLevelBytes(level);
            // Only what the data really holds is uploaded.
            if (levelBytes == 0 || offset > size || levelBytes > size - offset)
                return;
            const uint8_t* source = data + offset;
            const size_t planeBytes = levelBytes / ld;
            if (decode)
            {
                const uint32_t footprint = static_cast<uint32_t>(std::max(1, GetCompressedBlockWidth(format)));
                // Rounds up to whole blocks, because small levels still occupy a full one: with a
                // footprint of 4, a width of 6 becomes 8 and a width of 1 becomes 4.
                const uint32_t pw = (lw + footprint - 1) / footprint * footprint, ph = (lh + footprint - 1) / footprint * footprint;
                const size_t row = static_cast<size_t>(pw) * static_cast<size_t>(GetBytesFromTextureFormat(stored));
                converted.assign(row * ph, 0);
                // One plane-sized buffer serves all planes, which relies on ReplaceRegion having
                // copied the bytes by the time it returns.
                for (uint32_t z = 0; z < ld; ++z)
                {
                    DecompressTextureImage(format, stored, static_cast<int32_t>(lw), static_cast<int32_t>(lh), source + z * planeBytes,
                                           static_cast<int32_t>(pw), static_cast<int32_t>(ph), converted.data(), planeBytes);
                    mtl::Region region;
                    region.origin = { 0, 0, z };
                    region.size = { lw, lh, 1 };
                    // The region covers the true level size while the strides describe the padded
                    // buffer, so the padding texels are skipped.
                    t->ReplaceRegion(region, level, image, converted.data(), row, row * ph);
                }
            }
            else if (stored != format)
            {
                // The image blitter converts (ARGB4444 into RGBA4444; RGB24, ARGB32 and BGR24 into
                // RGBA32); the planes of a 3D level are rows that follow each other.
                const int32_t rows = static_cast<int32_t>(lh * ld);
                const size_t row = static_cast<size_t>(lw) * static_cast<size_t>(GetBytesFromTextureFormat(stored));
                converted.assign(row * lh * ld, 0);
                // The cast only satisfies the constructor's pointer type; this image is the source
                // of the blit.
                const ImageReference from(static_cast<int32_t>(lw), rows, static_cast<int32_t>(GetTextureRowSize(static_cast<int32_t>(lw), format)),
                                          format, const_cast<uint8_t*>(source));
                ImageReference to(static_cast<int32_t>(lw), rows, static_cast<int32_t>(row), stored, converted.data());
                to.BlitImage(from);
                mtl::Region region;
                region.size = { lw, lh, ld };
                t->ReplaceRegion(region, level, image, converted.data(), row, row * lh);
            }
            else
            {
                const size_t row = mtl::BytesPerRow(pf, lw);
                // Strides count rows of blocks, not of texels: a height of 6 with 4-high blocks
                // gives 2 rows.
                const size_t blockRows = (lh + info.blockHeight - 1) / std::max(1u, info.blockHeight);
                mtl::Region region;
                region.size = { lw, lh, ld };
                // PVRTC data is handed over without strides.
                t->ReplaceRegion(region, level, image, source, pvrtc ? 0 : row, pvrtc ? 0 : row * blockRows);
            }
            // Advances by the source size in all three branches, never by the size of the
            // converted texels.
            offset += levelBytes;
        }
    }
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, size_t size, int width, int height, TextureFormat format,
                                     int mipCount, uint32_t, int, TextureColorSpace colorSpace)
{
    UploadTexture(texture, kTexDim2D, format, data, size, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, size_t size, int width, TextureFormat format,
                                       int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    // The data given may hold fewer than six faces: only what it holds is read.
    const size_t faces = faceDataSize > size / 6 ? size : faceDataSize * 6;
    UploadTexture(texture, kTexDimCube, format, data, faces, width, width, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, TextureFormat format,
                                     int mipCount, uint32_t)
{
    // There is no color space parameter, so volumes are treated as linear.
    UploadTexture(texture, kTexDim3D, format, data, size, width, height, depth, mipCount, kTexColorSpaceLinear);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                                          TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    // No total size is passed in, so the caller must supply elementSize * depth bytes. A depth of
    // zero or less gives a size of 0: one slice is created and nothing is written.
    UploadTexture(texture, kTexDim2DArray, format, data, elementSize * static_cast<size_t>(std::max(0, depth)), width, height, depth, mipCount,
                  colorSpace);
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount,
                                            TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    // The face size must cover a face's whole mip chain, as each face is one image in the walk.
    // The same rules for counts and data length hold as for 2D arrays.
    UploadTexture(texture, kTexDimCubeArray, format, data, faceDataSize * 6 * static_cast<size_t>(std::max(0, cubeCount)), width, width, cubeCount,
                  mipCount, colorSpace);
}

void GfxDeviceMetal::CreatePlaceholderTexture(TextureID id)
{
    // Made once for the process and kept: every ID that stands in for a texture not made yet
    // shares it, each registration holding its own reference.
    static mtl::Texture* const placeholder = [this] {
        mtl::TextureDescriptor* desc = static_cast<mtl::TextureDescriptor*>(mtl::ClassNamed("MTLTextureDescriptor")->New());
        desc->textureType = mtl::TextureType2D;
        desc->pixelFormat = mtl::PixelFormatRGBA8Unorm;
        desc->width = 4;
        desc->height = 4;
        mtl::Texture* texture = m_Device->NewTextureWithDescriptor(*desc);
        desc->Release();
        return texture;
    }();
    if (placeholder == nullptr)
        return;
    RegisterTexture(id, placeholder);
    if (TextureMetal* record = TextureRecord(id))
    {
        record->samplerKey[4] = 1; // filter
        record->samplerKey[5] = 1; // wrap
        record->samplerKey[6] = 1; // anisotropy
        record->samplerKey[7] = 0;
    }
}
