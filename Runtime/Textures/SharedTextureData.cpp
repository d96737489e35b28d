/*
 * Stores one byte block holding several images back to back and turns an image index and mip level
 * into addresses inside it. The constructor allocates the block, or AdoptExternalData points it at
 * bytes owned elsewhere. GetImageData is the bounds check that the level views, the scaled
 * extraction and the block copy all pass through. A level's offset is the total size of the levels
 * before it. Requests that cannot be met come back as null, false or an empty reference, and the
 * two extracting methods return false before touching their destination.
 */
#include "Runtime/Textures/SharedTextureData.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/TextureDecompression.h"

#include <algorithm>
#include <cstring>

namespace sharedtexturedata_detail
{
int32_t FloorLog2(int32_t v)
{
    // Starting at -1 makes 0 and negative sides give -1, while 1 gives 0 and 5 gives 2 (5, 2, 1,
    // then 0).
    int32_t r = -1;
    while (v > 0)
    {
        v >>= 1;
        ++r;
    }
    return r;
}

} // namespace sharedtexturedata_detail

using namespace sharedtexturedata_detail;

size_t GetTexturePaddingBytes(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : size_t(GetBytesFromTextureFormat(format));
}

SharedTextureData::SharedTextureData(MemLabelIdentifier label, int32_t width, int32_t height, TextureFormat format, size_t imageSize,
                                     int32_t imageCount, int32_t mipCount, uint16_t options)
    : ThreadSharedObject(label), m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize), m_ImageCount(imageCount), m_MipCount(mipCount),
      m_Label(label)
{
    // The high byte alone decides on memory, so a fill request without it leaves the record with
    // its shape but no bytes.
    if ((options & 0xFF00) == 0)
        return;
    // A negative count is clamped before the cast, which would otherwise turn it into a huge size.
    // The padding is added once after the last image, not per image.
    const size_t bytes = imageSize * size_t(std::max(imageCount, 0)) + GetTexturePaddingBytes(format);
    if ((options & 0x00FF) != 0)
        m_Data.resize_initialized(bytes, 0xCD);
    else
        m_Data.resize_initialized(bytes, 0);
}

SharedTextureData::SharedTextureData(const SharedTextureData& other)
    : ThreadSharedObject(other.m_Label), m_Data(other.m_Data), m_Width(other.m_Width), m_Height(other.m_Height), m_Format(other.m_Format), m_ImageSize(other.m_ImageSize),
      m_ImageCount(other.m_ImageCount), m_MipCount(other.m_MipCount), m_Label(other.m_Label)
{
}

uint8_t* SharedTextureData::GetImageData(int32_t image)
{
    // The size test is separate from the count test because the block may be missing or, once
    // adopted, shorter than the shape claims.
    if (m_Data.empty() || image < 0 || image >= m_ImageCount || m_ImageSize * size_t(image + 1) > m_Data.size())
        return nullptr;
    return m_Data.data() + m_ImageSize * size_t(image);
}

const uint8_t* SharedTextureData::GetImageData(int32_t image) const
{
    return const_cast<SharedTextureData*>(this)->GetImageData(image);
}

bool SharedTextureData::GetImageReference(ImageReference& out, int32_t image, int32_t mip) const
{
    const uint8_t* data = GetImageData(image);
    if (data == nullptr || IsCompressedTextureFormat(m_Format) || !IsPlainImageFormat(m_Format) || mip < 0 || mip >= m_MipCount)
        return false;
    const int32_t w = GetMipLevelSide(m_Width, mip), h = GetMipLevelSide(m_Height, mip);
    // For a 4x4 RGBA32 image, level 1 starts at 64, the size of level 0, and its 2x2 pixels end at
    // 80, which must lie within the image.
    const uint64_t offset = CalculateImageMipMapSize(m_Width, m_Height, m_Format, mip);
    if (offset + CalculateImageSize(w, h, m_Format) > m_ImageSize)
        return false;
    out = ImageReference(w, h, w * GetBytesFromTextureFormat(m_Format), m_Format, const_cast<uint8_t*>(data + offset));
    return out.IsValidImage();
}

void SharedTextureData::AdoptExternalData(uint8_t* begin, uint8_t* end)
{
    // A null or reversed range becomes an empty one, so later lookups find no data instead of
    // computing a bad size.
    if (begin == nullptr || end < begin)
        begin = end = nullptr;
    m_Data.assign_external(begin, end);
}

ImageReference SharedTextureData::GetImageReferenceOrEmpty(int32_t image, int32_t mip) const
{
    ImageReference out;
    // The validity check in GetImageReference comes after its assignment, so the reset makes the
    // result empty on every failing path.
    if (!GetImageReference(out, image, mip))
        out = ImageReference();
    return out;
}

int32_t SharedTextureData::PickMipLevel(int32_t destinationWidth, int32_t destinationHeight) const
{
    // The side needing the larger reduction wins: 256x128 into 64x64 gives max(8 - 6, 7 - 6) = 2,
    // a 64x32 level. The clamp keeps level 0 for larger destinations and the last level for tiny
    // ones.
    const int32_t level =
        std::max(FloorLog2(m_Width) - FloorLog2(destinationWidth), FloorLog2(m_Height) - FloorLog2(destinationHeight));
    return std::min(std::max(level, 0), std::max(m_MipCount - 1, 0));
}

bool SharedTextureData::ExtractImage(ImageReference& destination, BlitMode mode, bool pickMip, int32_t image) const
{
    if (!destination.IsValidImage())
        return false;
    const int32_t level = pickMip ? PickMipLevel(destination.width, destination.height) : 0;
    ImageReference source;
    // Declared outside the branch because source may view its pixels until the blit at the end.
    Image decoded;
    if (IsCompressedTextureFormat(m_Format))
    {
        const uint8_t* data = GetImageData(image);
        if (data == nullptr)
            return false;
        const int32_t w = GetMipLevelSide(m_Width, level), h = GetMipLevelSide(m_Height, level);
        // Blocks cover 4x4 pixels, so the decode target is rounded up (5 becomes 8, 2 becomes 4)
        // and the extra columns and rows are clipped off afterwards.
        const int32_t pw = (w + 3) & ~3, ph = (h + 3) & ~3;
        // BC6H holds half-float colours, which an 8-bit target would clamp, so half floats are
        // used where the device supports them.
        const bool half = m_Format == kTexFormatBC6H && GetGraphicsCapabilities().textureFormatSupported[kTexFormatRGBAHalf];
        decoded.SetImage(pw, ph, half ? kTexFormatRGBAHalf : kTexFormatRGBA32, false);
        const uint64_t offset = CalculateImageMipMapSize(m_Width, m_Height, m_Format, level);
        // Checking the offset first keeps the unsigned subtraction from wrapping when it passes
        // the remaining byte count to the decoder.
        if (offset >= m_ImageSize ||
            !DecompressTextureImage(m_Format, decoded.format, w, h, data + offset, pw, ph, decoded.pixels, m_ImageSize - offset))
            return false;
        source = decoded.ClipImage(0, 0, w, h);
    }
    else if (!GetImageReference(source, image, level))
        return false;
    if (mode == kBlitCopy)
    {
        destination.BlitImage(source, kBlitCopy);
        PadImageBorder(destination, std::min(source.width, destination.width), std::min(source.height, destination.height));
    }
    else
        destination.BlitImage(source, mode);
    return true;
}

bool SharedTextureData::CopyBlocksPadded(uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, int32_t image) const
{
    const uint8_t* data = GetImageData(image);
    if (data == nullptr || destination == nullptr || !IsCompressedTextureFormat(m_Format))
        return false;
    const int32_t level = PickMipLevel(destinationWidth, destinationHeight);
    const int32_t w = GetMipLevelSide(m_Width, level), h = GetMipLevelSide(m_Height, level);
    // Levels are picked by rounded-down logarithms, so the choice can still be too large: 255 into
    // 128 compares 7 with 7 and stays at level 0.
    if (w > destinationWidth || h > destinationHeight)
        return false;
    const uint64_t offset = CalculateImageMipMapSize(m_Width, m_Height, m_Format, level);
    if (offset + CalculateImageSize(w, h, m_Format) > m_ImageSize)
        return false;
    CopyBlockImagePadded(m_Format, data + offset, w, h, destination, destinationWidth, destinationHeight, true);
    return true;
}
