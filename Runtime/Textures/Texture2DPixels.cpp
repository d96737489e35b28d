// Texture2D's pixel access: the access gate, single pixels and bilinear samples, blocks of float
// and 8-bit colours, whole levels as 8-bit colours (compressed levels decoded), read-back of the
// current render target, encoding to image files and resizing. The per-pixel conversion is the
// images library's; the checks, their order and their messages are here.
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/ImageEncoder.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Textures/TexturePixelAccess.h"

#include <algorithm>
#include <cstring>

namespace texture2dpixels_detail
{
const char* const kUnsupportedPixelWrite = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kNoPixelImageReference = "Unable to retrieve image reference";


// The two range tests depend on the order of the enum values: a format added between the ends of
// either range counts as decodable here. The ranges are kept apart because values between ETC_RGB4
// and ETC2_RGB are not accepted.
bool IsNativeDecodable(TextureFormat format)
{
    return (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatETC_RGB4) || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8) ||
           IsASTCTextureFormat(format);
}
} // namespace texture2dpixels_detail

using namespace texture2dpixels_detail;

// The answer for Alpha8 depends on the running renderer, so it can't be cached across devices.
// Without a device the renderer counts as kRendererNone and Alpha8 is refused.
bool IsValidReadPixelsFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatARGBFloat: case kTexFormatRGBAHalf: case kTexFormatRGBAFloat:
        return true;
    case kTexFormatAlpha8:
    {
        GfxDevice* device = Texture::Device();
        const RendererKind r = device != nullptr ? device->GetRenderer() : kRendererNone;
        return r == kRendererOpenGLES20 || r == kRendererOpenGLES3x || r == kRendererMetal;
    }
    default: return false;
    }
}

// The gate for single pixels and float or 8-bit blocks. Passing it guarantees that m_TexData is
// non-null with non-zero sides, which callers rely on when they dereference it afterwards.
bool Texture2D::CheckPixelAccess() const
{
    if (m_TexData != nullptr && m_TexData->GetWidth() != 0 && m_TexData->GetHeight() != 0)
        return true;
    // Three causes are told apart: data with a zero side, a readable texture without data, and a
    // texture whose data is absent because it isn't readable.
    core::string text;
    if (m_TexData != nullptr)
        text = FormatString("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_TexData->GetWidth(), m_TexData->GetHeight());
    else if (m_IsReadable)
        text = FormatString("Texture '%s' has no data", GetName());
    else
        text = FormatString("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the "
                            "Texture Import Settings.",
                            GetName());
    // Logged once, since callers often touch pixels in a loop and would otherwise repeat the same
    // error for every pixel.
    LogMessageOnce(text, kLogModeError, GetInstanceID());
    return false;
}

bool Texture2D::IsPixelImageIndexValid(int32_t imageIndex, const char* operation) const
{
    // Absent data counts as zero images, so every index is refused. With 6 images, 0 to 5 pass.
    const int32_t count = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
    if (imageIndex >= 0 && imageIndex < count)
        return true;
    ErrorStringObject(FormatString("%s called on an undefined image (valid values are 0 - %d", operation, count - 1).c_str(), GetInstanceID());
    return false;
}

// Writes to level 0 only. Coordinates outside the image are left to SetImagePixel, which is told
// to clamp for every wrap mode except repeat.
void Texture2D::SetPixel(int32_t imageIndex, int32_t x, int32_t y, const ColorRGBA& color)
{
    if (!CheckPixelAccess() || !IsPixelImageIndexValid(imageIndex, "SetPixel"))
        return;
    ImageReference image;
    // A compressed texture gets the message listing the writable formats; any other failure gets
    // the plain image reference message.
    if (GetWriteImageReference(image, imageIndex, 0))
        SetImagePixel(image, x, y, m_TextureSettings.m_WrapMode != kTexWrapRepeat, color);
    else
        ErrorStringObject(IsCompressedTextureFormat(GetTextureFormat()) ? kUnsupportedPixelWrite : kNoPixelImageReference, GetInstanceID());
}

// Returns opaque white when access or the index is refused, so a caller can't tell a failure from
// a white pixel by the result alone. Unlike SetPixel, it hands over the raw data and format
// instead of needing a write reference.
ColorRGBA Texture2D::GetPixel(int32_t imageIndex, int32_t x, int32_t y) const
{
    if (!CheckPixelAccess() || !IsPixelImageIndexValid(imageIndex, "GetPixel"))
        return ColorRGBA(1, 1, 1, 1);
    return GetTexturePixel(m_TexData->GetImageData(imageIndex), m_Width, m_Height, GetTextureFormat(), m_TextureSettings.m_WrapMode != kTexWrapRepeat,
                           x, y);
}

ColorRGBA Texture2D::GetPixelBilinear(int32_t imageIndex, float u, float v) const
{
    if (!CheckPixelAccess() || !IsPixelImageIndexValid(imageIndex, "GetPixelBilinear"))
        return ColorRGBA(1, 1, 1, 1);
    return GetTexturePixelBilinear(m_TexData->GetImageData(imageIndex), m_Width, m_Height, GetTextureFormat(),
                                   m_TextureSettings.m_WrapMode != kTexWrapRepeat, u, v);
}

// The tests run from cheapest to most specific, and an empty rectangle returns before the access
// gate, so it logs nothing even on an unreadable texture. The mip level is checked before the
// image index, which decides the message when both are wrong.
void Texture2D::SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, size_t count, const ColorRGBA* colors, int32_t mipLevel,
                          int32_t imageIndex)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckPixelAccess())
        return;
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    if (!IsPixelImageIndexValid(imageIndex, "SetPixels"))
        return;
    // Must come before the image pointer is fetched, so that the pointer belongs to the data this
    // texture holds after unsharing.
    UnshareTextureData();
    uint8_t* image = m_TexData->GetImageData(imageIndex);
    const TextureFormat format = GetTextureFormat();
    // The size of the first mipLevel levels is also the offset of level mipLevel. For 8 x 8
    // RGBA32, level 2 starts at 256 + 64 = 320 bytes, and level 0 at 0. A null image stays null
    // instead of becoming a small bogus address.
    uint8_t* level = image != nullptr ? image + CalculateImageMipMapSize(m_Width, m_Height, format, mipLevel) : nullptr;
    SetTexturePixels(level, GetMipLevelSide(m_Width, mipLevel), GetMipLevelSide(m_Height, mipLevel), format, x, y, width, height, count, colors);
}

// The checks the two block reads share, then the read of that level.
template<class Colour, class Reader>
bool Texture2D::ReadPixelBlock(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel, int32_t imageIndex, Colour* out,
                               Reader read) const
{
    // An empty rectangle counts as success and leaves the output untouched, even when the texture
    // can't be read.
    if (width == 0 || height == 0)
        return true;
    if (!CheckPixelAccess())
        return false;
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (!IsPixelImageIndexValid(imageIndex, "GetPixels"))
        return false;
    const TextureFormat format = GetTextureFormat();
    const uint8_t* image = m_TexData->GetImageData(imageIndex);
    const uint8_t* level = image != nullptr ? image + CalculateImageMipMapSize(m_Width, m_Height, format, mipLevel) : nullptr;
    // The level pointer may be null here, so the reader passed in has to cope with that. Its
    // result becomes the caller's result.
    return read(level, GetMipLevelSide(m_Width, mipLevel), GetMipLevelSide(m_Height, mipLevel), format, x, y, width, height, out);
}

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel, ColorRGBA* out, int32_t imageIndex) const
{
    // The type of the output pointer selects Colour, and the function passed in must take that
    // same type; the 8-bit variant below differs in nothing else.
    return ReadPixelBlock(x, y, width, height, mipLevel, imageIndex, out, &GetTexturePixels);
}

bool Texture2D::GetPixels32Block(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel, Color32* out, int32_t imageIndex) const
{
    return ReadPixelBlock(x, y, width, height, mipLevel, imageIndex, out, &GetTexturePixels32);
}

// Reads a whole level of image 0 in two ways: a level that can be described as an image is
// converted by a blit, and a compressed one is decoded. It doesn't use the shared access gate, so
// absent data returns false without a message. The count is in pixels, not bytes, and a larger
// buffer than needed is accepted.
bool Texture2D::GetPixels32(int32_t mipLevel, Color32* buffer, size_t count) const
{
    if (m_TexData == nullptr)
        return false;
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0)
    {
        ErrorStringObject(FormatString("GetPixels32 called on a degenerate image (dimensions %dx%d)", m_TexData->GetWidth(), m_TexData->GetHeight()).c_str(),
                          GetInstanceID());
        return false;
    }
    const auto bufferFits = [&](int32_t w, int32_t h) {
        // Widened before multiplying, so large sides can't overflow 32 bits.
        if (count >= size_t(w) * size_t(h))
            return true;
        ErrorStringObject(
            FormatString("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", int(count), w, h).c_str(), GetInstanceID());
        return false;
    };
    ImageReference level;
    if (m_TexData->GetImageReference(level, 0, mipLevel))
    {
        if (!bufferFits(level.width, level.height))
            return false;
        // Wraps the caller's buffer as a tightly packed RGBA32 image, so the blit converts the
        // format and writes straight into it.
        ImageReference target(level.width, level.height, level.width * 4, kTexFormatRGBA32, buffer);
        target.BlitImage(level);
        return true;
    }
    const TextureFormat format = m_TexData->GetFormat();
    const uint8_t* image = m_TexData->GetImageData(0);
    // An uncompressed level that gave no reference stops here, as does a level outside the chain.
    if (!IsCompressedTextureFormat(format) || image == nullptr || mipLevel < 0 || mipLevel >= m_TexData->GetMipCount())
        return false;
    const int32_t minimum = GetMinimumDecompressionBlockSize(format);
    // Small levels are widened to the least size the decoder works on, and the caller's buffer
    // must match that: with a minimum of 4, a 2 x 1 level needs 16 entries, not 2.
    const int32_t w = std::max(GetMipLevelSide(m_Width, mipLevel), minimum), h = std::max(GetMipLevelSide(m_Height, mipLevel), minimum);
    if (!bufferFits(w, h))
        return false;
    // Tested after the buffer size, so a short buffer is reported even for a format that can't be
    // decoded.
    if (!IsNativeDecodable(format))
        return false;
    const uint64_t offset = CalculateImageMipMapSize(m_Width, m_Height, format, mipLevel);
    // Keeps the subtraction below from wrapping around, as both values are unsigned, and leaves
    // the decoder at least one byte.
    if (offset >= m_TexData->GetImageSize())
        return false;
    const uint8_t* source = image + offset;
    // Counts everything to the end of the image, smaller levels included, and not just this
    // level's bytes.
    const uint64_t sourceBytes = m_TexData->GetImageSize() - offset;
    const int32_t block = GetCompressedBlockWidth(format);
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
    {
        // PVRTC 2 bpp data covers at least 16 x 8 pixels, its minimum decompression block is 16
        // on each side: a level under 16 rows decodes the rows its data holds, and the buffer's
        // rows below repeat them, as the format's wrapped sampling does.
        const int32_t covered = std::min(h, std::max(GetMipLevelSide(m_Height, mipLevel), 8));
        uint8_t* rows = reinterpret_cast<uint8_t*>(buffer);
        if (!DecompressNativeTextureFormat(format, w, covered, source, w, covered, rows, sourceBytes))
            return false;
        const size_t rowBytes = size_t(w) * 4;
        for (int32_t y = covered; y < h; ++y)
            std::memcpy(rows + size_t(y) * rowBytes, rows + size_t(y - covered) * rowBytes, rowBytes);
        return true;
    }
    // When both sides are whole blocks the decoder can write directly into the caller's buffer,
    // with no temporary image.
    if (w % block == 0 && h % block == 0)
        return DecompressNativeTextureFormat(format, w, h, source, w, h, reinterpret_cast<uint8_t*>(buffer), sourceBytes);
    // Rounds each side up to whole blocks: with blocks of 6, a side of 16 becomes 18. Decoding
    // straight into the caller's buffer would then need rows longer than it has.
    const int32_t pw = (w + block - 1) / block * block, ph = (h + block - 1) / block * block;
    Image decoded(pw, ph, kTexFormatRGBA32);
    if (!DecompressNativeTextureFormat(format, w, h, source, pw, ph, decoded.pixels, sourceBytes))
        return false;
    ImageReference target(w, h, w * 4, kTexFormatRGBA32, buffer);
    // Cuts the padding off, so the caller gets w pixels per row with no gaps.
    target.BlitImage(decoded.ClipImage(0, 0, w, h));
    return true;
}

// Every refusal is silent. The count must equal the level's size exactly, whereas GetPixels32
// accepts a larger buffer.
void Texture2D::SetPixels32(int32_t mipLevel, const Color32* colors, size_t count)
{
    ImageReference level;
    if (colors == nullptr || !GetWriteImageReference(level, 0, mipLevel))
        return;
    if (count != size_t(level.width) * size_t(level.height))
        return;
    // The cast is there because the image reference takes a mutable pointer; this image serves
    // only as the source of the blit.
    const ImageReference source(level.width, level.height, level.width * 4, kTexFormatRGBA32, const_cast<Color32*>(colors));
    level.BlitImage(source);
}

// Copies a rectangle of the current render target into level 0 of one image. The destination
// corner must lie inside the texture, but a rectangle that reaches past the edges is trimmed, not
// refused.
void Texture2D::ReadPixels(int32_t imageIndex, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destinationX, int32_t destinationY,
                           bool flip, bool rebuildMipMaps)
{
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    GfxDevice* device = Device();
    // Only logs: the call carries on and still attempts the read.
    if (device != nullptr && !device->IsInsideFrame() && device->IsTargetBackBuffer())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", GetInstanceID());
    // Absent data gives zero images, so a texture without data is turned away by the index test.
    const int32_t images = m_TexData != nullptr ? m_TexData->GetImageCount() : 0;
    if (imageIndex < 0 || imageIndex >= images)
    {
        ErrorStringObject(FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex, images - 1).c_str(), GetInstanceID());
        return;
    }
    if (!IsValidReadPixelsFormat(GetTextureFormat()))
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf", GetInstanceID());
        return;
    }
    ImageReference image;
    if (!GetWriteImageReference(image, imageIndex, 0))
    {
        ErrorStringObject(kNoPixelImageReference, GetInstanceID());
        return;
    }
    // Trims the part left of the source: x = -3 with width 10 reads 7 columns from column 0. The
    // destination corner doesn't move to make up for it.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Trims at the texture's far edge: in a texture 64 wide, destination 60 with width 10 leaves 4
    // columns.
    width = std::min(width, m_Width - destinationX);
    height = std::min(height, m_Height - destinationY);
    // Trimming can leave nothing, as for x = -10 with width 10. That ends quietly, and so does
    // running without a device, after the arguments were checked.
    if (width <= 0 || height <= 0 || device == nullptr)
        return;
    device->ReadPixelsToImage(image, x, y, width, height, destinationX, destinationY);
    if (flip)
    {
        // Only the rectangle just written is turned over; the pixels around it keep their rows.
        ImageReference written = image.ClipImage(destinationX, destinationY, width, height);
        written.FlipImageY();
    }
    // Needs the caller's request and a texture that was created with mipmaps or has them now. It
    // comes last so that the smaller levels are built from the flipped pixels.
    if (rebuildMipMaps && ((m_InitFlags & kInitMipmaps) || HasMipMap()))
        RebuildMipMap();
}

// Encodes level 0 of image 0. The option goes to the JPG and EXR encoders and is ignored for PNG.
bool Texture2D::EncodeTo(dynamic_array<uint8_t>& output, int32_t encoder, int32_t option)
{
    const TextureFormat format = GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.", GetInstanceID());
        return false;
    }
    ImageReference image;
    if (!GetWriteImageReference(image, 0, 0))
    {
        ErrorStringObject(kNoPixelImageReference, GetInstanceID());
        return false;
    }
    bool encoded = false;
    // Used only in the failure message, and preset for the PNG case, which doesn't assign it.
    const char* name = "PNG";
    switch (encoder)
    {
    case kEncodePNG: encoded = EncodeImageToPNG(image.pixels, image.width, image.height, image.rowBytes, image.format, output); break;
    case kEncodeJPG:
        name = "JPG";
        encoded = EncodeJPG(image, output, option);
        break;
    case kEncodeEXR:
        name = "EXR";
        // Refused with its own message and an early return, so the general failure message isn't
        // logged as well.
        if (!IsHDRTextureFormat(format))
        {
            ErrorStringObject("Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format.", GetInstanceID());
            return false;
        }
        encoded = EncodeEXR(image, output, static_cast<uint32_t>(option));
        break;
    // Leaves encoded false, so an unrecognised encoder value is reported through the common
    // failure path.
    default: name = "an unknown format"; break;
    }
    if (!encoded)
    {
        ErrorStringObject(FormatString("Failed to encode to %s", name).c_str(), GetInstanceID());
        return false;
    }
    return true;
}

// Sets the texture up again with the new shape; nothing here rescales or copies the old pixels.
// Only the requested format is tested for compression, so a texture that is compressed now can
// still be resized to an uncompressed format.
bool Texture2D::Resize(int32_t width, int32_t height, int32_t format, bool hasMipMap)
{
    if (!m_IsReadable)
    {
        ErrorStringObject("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, hasMipMap ? kInitMipmaps : 0u, 1, -1, 0);
}
