// Texture uploads of every kind (2D, 3D, cube, 2D array, cube array) on the Metal device.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <algorithm>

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
    default: return mtl::TextureType2D;
    }
}

uint32_t FullChain(uint32_t w, uint32_t h, uint32_t d)
{
    uint32_t m = std::max(w, std::max(h, d)), levels = 1;
    while (m > 1)
    {
        m >>= 1;
        ++levels;
    }
    return levels;
}
} // namespace gfxdevicemetaltextures_detail

using namespace gfxdevicemetaltextures_detail;

void GfxDeviceMetal::UploadTexture(TextureID id, int kind, TextureFormat format, const uint8_t* data, size_t size, int width, int height, int depth,
                                   int mipCount, TextureColorSpace colorSpace)
{
    const mtl::PixelFormat pf = MetalTextureFormat(format, colorSpace == kTexColorSpaceSRGB);
    if (pf == mtl::PixelFormatInvalid || width <= 0 || height <= 0)
        return;
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    const uint32_t d = kind == kTexDim3D ? static_cast<uint32_t>(std::max(1, depth)) : 1;
    const uint32_t slices = (kind == kTexDim2DArray || kind == kTexDimCubeArray) ? static_cast<uint32_t>(std::max(1, depth)) : 1;
    const uint32_t levels = std::clamp<uint32_t>(static_cast<uint32_t>(std::max(1, mipCount)), 1, FullChain(w, h, d));
    const mtl::TextureType type = TextureTypeForKind(kind);

    TextureMetal* record = EnsureTextureRecord(id);
    if (record == nullptr)
        return;
    mtl::Texture* t = record->texture;
    // An existing texture is written again only when it has the same shape; else it is replaced.
    if (t != nullptr && (t->GetTextureType() != type || t->GetPixelFormat() != pf || t->Width() != w || t->Height() != h || t->Depth() != d ||
                         t->ArrayLength() != slices || t->MipmapLevelCount() != levels))
    {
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
        desc->arrayLength = slices;
        desc->mipmapLevelCount = levels;
        if (GetMetalCaps().hasTextureUsage)
            desc->usage = mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget | mtl::TextureUsagePixelFormatView;
        t = m_Device->NewTextureWithDescriptor(*desc);
        desc->Release();
        if (t == nullptr)
        {
            DeleteTexture(id);
            return;
        }
        record->texture = t;
    }
    if (data == nullptr)
        return;
    const uint32_t images = kind == kTexDimCube ? 6 : kind == kTexDim2DArray ? slices : kind == kTexDimCubeArray ? slices * 6 : 1;
    const mtl::PixelFormatInfo info = mtl::GetPixelFormatInfo(pf);
    size_t offset = 0;
    for (uint32_t image = 0; image < images; ++image)
        for (uint32_t level = 0; level < levels; ++level)
        {
            const uint32_t lw = std::max(1u, w >> level), lh = std::max(1u, h >> level), ld = std::max(1u, d >> level);
            const size_t row = mtl::BytesPerRow(pf, lw);
            const size_t blockRows = (lh + info.blockHeight - 1) / std::max(1u, info.blockHeight);
            const size_t imageBytes = row * blockRows;
            const size_t levelBytes = imageBytes * ld;
            // Only what the data really holds is uploaded.
            if (offset > size || levelBytes > size - offset)
                return;
            mtl::Region region;
            region.size = { lw, lh, ld };
            t->ReplaceRegion(region, level, image, data + offset, row, imageBytes);
            offset += levelBytes;
        }
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, size_t size, int width, int height, TextureFormat format,
                                     int mipCount, uint32_t, int, TextureColorSpace colorSpace)
{
    UploadTexture(texture, kTexDim2D, format, data, size, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, size_t, int width, TextureFormat format,
                                       int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    UploadTexture(texture, kTexDimCube, format, data, faceDataSize * 6, width, width, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, TextureFormat format,
                                     int mipCount, uint32_t)
{
    UploadTexture(texture, kTexDim3D, format, data, size, width, height, depth, mipCount, kTexColorSpaceLinear);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                                          TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    UploadTexture(texture, kTexDim2DArray, format, data, elementSize * static_cast<size_t>(std::max(0, depth)), width, height, depth, mipCount,
                  colorSpace);
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount,
                                            TextureFormat format, int mipCount, uint32_t, TextureColorSpace colorSpace)
{
    UploadTexture(texture, kTexDimCubeArray, format, data, faceDataSize * 6 * static_cast<size_t>(std::max(0, cubeCount)), width, width, cubeCount,
                  mipCount, colorSpace);
}
