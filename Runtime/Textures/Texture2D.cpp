#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/TexturePixelAccess.h"

#include <cstring>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(Texture2D)

// ---- Shared data -----------------------------------------------------------------------------------

SharedTextureData::SharedTextureData(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageCount, size_t imageSize)
    : m_Data(kMemTexture), m_ImageSize(imageSize), m_Width(width), m_Height(height), m_Format(format), m_MipCount(mipCount),
      m_ImageCount(imageCount)
{
    m_Data.resize_initialized(imageSize * size_t(imageCount));
}

SharedTextureData::SharedTextureData(const SharedTextureData& other)
    : m_Data(other.m_Data), m_ImageSize(other.m_ImageSize), m_Width(other.m_Width), m_Height(other.m_Height), m_Format(other.m_Format),
      m_MipCount(other.m_MipCount), m_ImageCount(other.m_ImageCount)
{
}

void SharedTextureData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// ---- Mip building -----------------------------------------------------------------------------------

namespace texture2d_detail
{
// Formats whose every byte is one 8-bit channel: their mips are 2 x 2 box averages per byte.
bool HasByteChannels(int32_t format)
{
    switch (format)
    {
    case 1: case 3: case 4: case 5: case 8: case 14: case 63: return true;
    default: return false;
    }
}

void BuildMipChain(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t mipCount)
{
    const int32_t bpp = GetBytesFromTextureFormat(format);
    uint8_t* level = pixels;
    int32_t w = width, h = height;
    for (int32_t mip = 1; mip < mipCount; ++mip)
    {
        const int32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        uint8_t* next = level + size_t(w) * size_t(h) * size_t(bpp);
        for (int32_t y = 0; y < nh; ++y)
        {
            const int32_t y0 = 2 * y < h ? 2 * y : h - 1, y1 = 2 * y + 1 < h ? 2 * y + 1 : h - 1;
            for (int32_t x = 0; x < nw; ++x)
            {
                const int32_t x0 = 2 * x < w ? 2 * x : w - 1, x1 = 2 * x + 1 < w ? 2 * x + 1 : w - 1;
                const uint8_t* a = level + (size_t(y0) * size_t(w) + size_t(x0)) * size_t(bpp);
                const uint8_t* b = level + (size_t(y0) * size_t(w) + size_t(x1)) * size_t(bpp);
                const uint8_t* c = level + (size_t(y1) * size_t(w) + size_t(x0)) * size_t(bpp);
                const uint8_t* d = level + (size_t(y1) * size_t(w) + size_t(x1)) * size_t(bpp);
                uint8_t* out = next + (size_t(y) * size_t(nw) + size_t(x)) * size_t(bpp);
                for (int32_t i = 0; i < bpp; ++i)
                    out[i] = uint8_t((uint32_t(a[i]) + b[i] + c[i] + d[i] + 2) >> 2);
            }
        }
        level = next;
        w = nw;
        h = nh;
    }
}
} // namespace texture2d_detail

// ---- Texture2D ---------------------------------------------------------------------------------------

Texture2D::Texture2D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture2D::~Texture2D()
{
    FreeTextureData();
}

void Texture2D::FreeTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

int32_t Texture2D::GetTextureFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    return m_Format == -1 ? kTexFormatARGB32 : m_Format;
}

bool Texture2D::InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount, int32_t mipCount,
                            intptr_t nativeTexture)
{
    if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    // Uncompressed formats are converted at upload where the device lacks them; compressed ones
    // need the device (a missing size rule counts as missing support).
    const bool compressed = IsCompressedTextureFormat(format);
    const bool deviceLacks = compressed && Device() != nullptr && !GetGraphicsCapabilities().textureFormatSupported[format];
    if (CalculateImageSize(1, 1, format) == 0 || deviceLacks)
    {
        ErrorStringObject(FormatString("TextureFormat %d is not supported on this platform", format).c_str(), GetInstanceID());
        return false;
    }
    if (imageCount < 1)
        imageCount = 1;
    const int32_t fullChain = CalculateMipMapCount3D(width, height, 1);
    int32_t mips = 1;
    if (flags & kInitMipmaps)
        mips = mipCount < 1 || mipCount > fullChain ? fullChain : mipCount;
    const size_t imageSize = CalculateImageMipMapSize(width, height, format, mips);
    if (imageSize == 0 || size_t(imageCount) > std::numeric_limits<size_t>::max() / 2 / imageSize)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }

    FreeTextureData();
    m_TexData = new SharedTextureData(width, height, format, mips, imageCount, imageSize);
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_MipCount = mips;
    m_MipMap = (flags & kInitMipmaps) != 0;
    m_IsReadable = true;
    SetTexelSize(width, height);
    if (nativeTexture != 0)
    {
        if (GfxDevice* device = Device())
        {
            device->AdoptNativeTexture(m_TexID, reinterpret_cast<void*>(nativeTexture), kTexDim2D);
            m_Uploaded = true;
        }
    }
    return true;
}

uint8_t* Texture2D::GetRawImageData(int32_t frame)
{
    if (m_TexData == nullptr || frame < 0 || frame >= m_TexData->GetImageCount())
        return nullptr;
    return m_TexData->GetData() + m_TexData->GetImageSize() * size_t(frame);
}

const uint8_t* Texture2D::GetRawImageData(int32_t frame) const
{
    return const_cast<Texture2D*>(this)->GetRawImageData(frame);
}

void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || !m_TexData->IsShared())
        return;
    SharedTextureData* copy = new SharedTextureData(*m_TexData);
    m_TexData->Release();
    m_TexData = copy;
}

bool Texture2D::GetWriteImageReference(TextureImageView* out, int32_t frame, int32_t mip)
{
    const int32_t format = GetTextureFormat();
    if (m_TexData == nullptr || GetBytesFromTextureFormat(format) == 0 || mip < 0 || mip >= m_MipCount)
        return false;
    UnshareTextureData();
    uint8_t* image = GetRawImageData(frame);
    if (image == nullptr)
        return false;
    const int32_t w = m_Width >> mip, h = m_Height >> mip;
    out->width = w > 0 ? w : 1;
    out->height = h > 0 ? h : 1;
    out->format = format;
    out->rowBytes = out->width * GetBytesFromTextureFormat(format);
    out->pixels = image + CalculateImageMipMapSize(m_Width, m_Height, format, mip);
    return true;
}

void Texture2D::SetPixel(int32_t frame, int32_t x, int32_t y, const ColorRGBA& color)
{
    TextureImageView view;
    if (!GetWriteImageReference(&view, frame, 0))
        return;
    SetTexturePixel(view.pixels, view.width, view.height, view.format, GetWrapMode() == kTexWrapClamp, x, y, color);
}

ColorRGBA Texture2D::GetPixel(int32_t frame, int32_t x, int32_t y) const
{
    return GetTexturePixel(GetRawImageData(frame), m_Width, m_Height, GetTextureFormat(), GetWrapMode() == kTexWrapClamp, x, y);
}

ColorRGBA Texture2D::GetPixelBilinear(int32_t frame, float u, float v) const
{
    return GetTexturePixelBilinear(GetRawImageData(frame), m_Width, m_Height, GetTextureFormat(), GetWrapMode() == kTexWrapClamp, u, v);
}

bool Texture2D::SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, size_t count, const ColorRGBA* colors, int32_t mip, int32_t frame)
{
    TextureImageView view;
    if (!GetWriteImageReference(&view, frame, mip))
    {
        // The pixel routine gives the reason (compressed format, no data).
        return SetTexturePixels(nullptr, 0, 0, GetTextureFormat(), x, y, width, height, count, colors);
    }
    return SetTexturePixels(view.pixels, view.width, view.height, view.format, x, y, width, height, count, colors);
}

bool Texture2D::SetPixels32(int32_t mip, const Color32* colors, size_t count, int32_t frame)
{
    TextureImageView view;
    if (!GetWriteImageReference(&view, frame, mip))
    {
        ErrorStringObject("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats", GetInstanceID());
        return false;
    }
    const size_t pixels = size_t(view.width) * size_t(view.height);
    if (count < pixels)
    {
        ErrorStringObject("Array size must be at least width*height", GetInstanceID());
        return false;
    }
    if (!CanPackPixelFromColor(view.format))
    {
        ErrorStringObject("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats", GetInstanceID());
        return false;
    }
    const int32_t bpp = GetBytesFromTextureFormat(view.format);
    for (size_t i = 0; i < pixels; ++i)
    {
        // Through the float colour, so the 4-bit and float formats round as SetPixels does.
        const Color32& c = colors[i];
        PackPixelFromColor(view.pixels + i * size_t(bpp), ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f), view.format);
    }
    return true;
}

bool Texture2D::GetPixels32(int32_t mip, Color32* colors, size_t count, int32_t frame) const
{
    if (mip < 0 || mip >= m_MipCount)
        return false;
    const int32_t format = GetTextureFormat();
    const uint8_t* image = GetRawImageData(frame);
    const int32_t w = m_Width >> mip > 0 ? m_Width >> mip : 1, h = m_Height >> mip > 0 ? m_Height >> mip : 1;
    if (count < size_t(w) * size_t(h))
        return false;
    const uint8_t* level = image ? image + CalculateImageMipMapSize(m_Width, m_Height, format, mip) : nullptr;
    return GetTexturePixels32(level, w, h, format, 0, 0, w, h, colors);
}

void Texture2D::RebuildMipMap()
{
    const int32_t format = GetTextureFormat();
    if (m_TexData == nullptr || m_MipCount < 2 || !texture2d_detail::HasByteChannels(format))
        return;
    UnshareTextureData();
    for (int32_t frame = 0; frame < m_TexData->GetImageCount(); ++frame)
        texture2d_detail::BuildMipChain(GetRawImageData(frame), m_Width, m_Height, format, m_MipCount);
}

void Texture2D::UploadTexture(bool rebuildMips)
{
    if (m_TexData == nullptr)
        return;
    if (rebuildMips)
        RebuildMipMap();
    if (GfxDevice* device = Device())
    {
        device->UploadTexture2D(m_TexID, kTexDim2D, GetRawImageData(0), m_TexData->GetImageSize(), m_Width, m_Height, GetTextureFormat(), m_MipCount,
                                0, m_LightmapFormat, TextureColorSpace(m_ColorSpace));
        m_Uploaded = true;
        ApplySettings();
    }
    if (m_DropCPUCopy)
    {
        m_Format = GetTextureFormat();
        FreeTextureData();
        m_IsReadable = false;
    }
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
        m_DropCPUCopy = true;
    UploadTexture(updateMipmaps);
}

bool Texture2D::EncodeImagePNG(dynamic_array<uint8_t>& buffer) const
{
    const int32_t format = GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.", GetInstanceID());
        return false;
    }
    const uint8_t* pixels = GetRawImageData(0);
    if (pixels == nullptr)
        return false;
    if (!EncodeImageToPNG(pixels, m_Width, m_Height, m_Width * GetBytesFromTextureFormat(format), format, buffer))
    {
        ErrorStringObject("Failed to encode to PNG", GetInstanceID());
        return false;
    }
    return true;
}

Texture2D* CreateTexture2DObject(int32_t awakeMode, MemLabelIdentifier label)
{
    Texture2D* texture = Object::Produce<Texture2D>(0, label);
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(awakeMode);
    return texture;
}
