/*
 * Turns block-compressed images into plain pixels on the CPU. The two checked entry points
 * validate sizes and pointers, then meet in DecodeToRGBA32, which picks the 4 x 4 block loop, the
 * PVRTC decoder or the ASTC one. The block decoders take no source length, so the size check has
 * to come before them. Targets other than RGBA32 are decoded into a temporary and packed pixel by
 * pixel. The only state kept between calls is the support query pointer, which is atomic.
 */
#include "Runtime/Images/TextureDecompression.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Images/TextureDecompressionBlocks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace texturedecompression_detail
{
// Null until a query is registered; release on store and acquire on load make whatever the
// registering thread set up beforehand visible to the thread that calls the query.
std::atomic<TextureFormatSupportQuery> g_SupportQuery{ nullptr };

// One 4 x 4 block decoder writing 16 RGBA32 pixels (row-major) from one block.
typedef void (*BlockDecoder)(const uint8_t* block, uint8_t* rgba);

// Pairs a decoder with its block size. The two must agree, because DecodeBlocks steps through the
// source by blockBytes and has no other way to find the next block.
struct BlockFamily
{
    BlockDecoder decode;
    uint32_t blockBytes;
};

// Doubles as the test for formats made of 4 x 4 blocks with a decoder here. On false, out is left
// unset and must not be read.
bool FamilyOf(TextureFormat format, BlockFamily& out)
{
    switch (format)
    {
    case kTexFormatDXT1: out = { DecodeBC1Block, 8 }; return true;
    case kTexFormatDXT3: out = { DecodeBC2Block, 16 }; return true;
    case kTexFormatDXT5: out = { DecodeBC3Block, 16 }; return true;
    case kTexFormatBC4: out = { DecodeBC4Block, 8 }; return true;
    case kTexFormatBC5: out = { DecodeBC5Block, 16 }; return true;
    // ETC1 data goes through the ETC2 decoder, since ETC2 RGB is a superset that reads valid ETC1
    // blocks unchanged.
    case kTexFormatETC_RGB4: case kTexFormatETC2_RGB: out = { DecodeETC2RGBBlock, 8 }; return true;
    case kTexFormatETC2_RGBA1: out = { DecodeETC2RGBA1Block, 8 }; return true;
    case kTexFormatETC2_RGBA8: out = { DecodeETC2RGBA8Block, 16 }; return true;
    case kTexFormatEAC_R: out = { DecodeEACR11Block, 8 }; return true;
    case kTexFormatEAC_R_SIGNED: out = { DecodeEACR11SignedBlock, 8 }; return true;
    case kTexFormatEAC_RG: out = { DecodeEACRG11Block, 16 }; return true;
    case kTexFormatEAC_RG_SIGNED: out = { DecodeEACRG11SignedBlock, 16 }; return true;
    default: return false;
    }
}

// Decodes every 4 x 4 block of a width x height image into an RGBA32 image of dw x dh pixels,
// clipping each block to the destination.
void DecodeBlocks(const BlockFamily& family, const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t dw, int32_t dh)
{
    // Partial blocks count as whole ones: width 10 gives 3 columns. The source grid comes from the
    // image size, not from dw, so a smaller destination clips pixels without shifting which block
    // is read.
    const int32_t blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    // A decoder writes all 16 pixels at 4 bytes each, so blocks land here first and only the part
    // inside the destination is copied out.
    uint8_t tile[64];
    for (int32_t by = 0; by < blocksY; ++by)
        for (int32_t bx = 0; bx < blocksX; ++bx)
        {
            // The cast comes before the multiplication so that large images do not overflow 32
            // bits. With 3 blocks per row of 16 bytes, block (1, 1) starts at (3 + 1) * 16 = 64.
            const uint8_t* block = source + (static_cast<size_t>(by) * blocksX + bx) * family.blockBytes;
            // With dw = 10, block column 2 keeps 10 - 8 = 2 pixels. The result drops to zero or
            // below when the destination is smaller than the image, and such blocks are skipped.
            // When dw is larger than width, the edge block's extra pixels are written too.
            const int32_t columns = std::min(4, dw - 4 * bx), rows = std::min(4, dh - 4 * by);
            if (columns <= 0 || rows <= 0)
                continue;
            family.decode(block, tile);
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(destination + ((static_cast<size_t>(4 * by + r) * dw) + 4 * bx) * 4, tile + r * 16, static_cast<size_t>(columns) * 4);
        }
}

void ClearDestination(TextureFormat targetFormat, int32_t dw, int32_t dh, uint8_t* destination)
{
    // The sign tests matter because a negative side cast to size_t would become an enormous byte
    // count.
    if (destination != nullptr && dw > 0 && dh > 0)
        std::memset(destination, 0, static_cast<size_t>(dw) * dh * static_cast<size_t>(GetBytesFromTextureFormat(targetFormat)));
}

// Relies on the PVRTC formats having consecutive enum values.
bool IsPVRTCFormat(TextureFormat format) { return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4; }

// Every decoder behind one call: RGBA32 rows of dw pixels, at most dh rows. The source holds
// sourceBytes (PVRTC checks its grid against them; the others' sizes were checked before).
bool DecodeToRGBA32(TextureFormat format, int32_t width, int32_t height, const uint8_t* source, uint64_t sourceBytes, uint8_t* rgba, int32_t dw,
                    int32_t dh)
{
    BlockFamily family;
    if (FamilyOf(format, family))
    {
        DecodeBlocks(family, source, width, height, rgba, dw, dh);
        return true;
    }
    // The 2 bpp formats come first in the enum, so comparing with kTexFormatPVRTC_RGBA2 selects
    // the bit rate.
    if (IsPVRTCFormat(format))
        return DecodePVRTCImage(source, sourceBytes, width, height, format <= kTexFormatPVRTC_RGBA2, rgba, dw, dh);
    // Whatever is left goes to the ASTC decoder, which returns false itself for a format that is
    // not ASTC.
    return DecodeASTCImage(format, source, width, height, rgba, dw, dh);
}

// The bytes a decoder reads for a width x height image; PVRTC's are its grid's (checked by the
// decoder itself, which also refuses a grid that is not a power of two).
uint64_t NeededSourceBytes(TextureFormat format, int32_t width, int32_t height)
{
    // Zero lets any sourceBytes pass the callers' check, leaving the decision to the PVRTC
    // decoder.
    return IsPVRTCFormat(format) ? 0 : CalculateImageSize(width, height, format);
}
} // namespace texturedecompression_detail

bool CanDecompressTextureFormat(TextureFormat format)
{
    using namespace texturedecompression_detail;
    BlockFamily family;
    return FamilyOf(format, family) || IsASTCTextureFormat(format) || IsPVRTCFormat(format);
}

bool DecompressNativeTextureFormat(TextureFormat format, int32_t width, int32_t height, const uint8_t* source, int32_t destinationPitch,
                                   int32_t destinationHeight, uint8_t* destination, uint64_t sourceBytes)
{
    using namespace texturedecompression_detail;
    // Two runs of consecutive enum values: PVRTC up to ETC, then ETC2 up to ASTC. The EAC formats
    // sit between them and are refused here, although DecompressTextureImage accepts them.
    const bool native = (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatETC_RGB4) || (format >= kTexFormatETC2_RGB && format <= kTexFormatASTC_RGBA_12x12);
    if (!native || source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destinationPitch <= 0 || destinationHeight <= 0 ||
        sourceBytes < NeededSourceBytes(format, width, height))
        return false;
    // The destination is not cleared first, so pixels that no block reaches keep their old
    // contents.
    return DecodeToRGBA32(format, width, height, source, sourceBytes, destination, destinationPitch, destinationHeight);
}

bool DecompressTextureImage(TextureFormat format, TextureFormat targetFormat, int32_t width, int32_t height, const uint8_t* source,
                            int32_t paddedWidth, int32_t paddedHeight, uint8_t* destination, uint64_t sourceBytes)
{
    using namespace texturedecompression_detail;
    // These cases return without touching the destination: with no buffer, no positive size or no
    // pixel size, there is no byte count to clear.
    if (destination == nullptr || paddedWidth <= 0 || paddedHeight <= 0 || !IsPlainImageFormat(targetFormat) ||
        GetBytesFromTextureFormat(targetFormat) == 0)
        return false;
    const bool targetPackable = targetFormat == kTexFormatRGBA32 || CanPackPixelFromRGBA32(targetFormat);
    if (source == nullptr || width <= 0 || height <= 0 || !CanDecompressTextureFormat(format) || !targetPackable ||
        sourceBytes < NeededSourceBytes(format, width, height))
    {
        // From here on the target's size is known, so a refused image leaves zeros rather than
        // stale pixels.
        ClearDestination(targetFormat, paddedWidth, paddedHeight, destination);
        return false;
    }

    const size_t pixelCount = static_cast<size_t>(paddedWidth) * static_cast<size_t>(paddedHeight);
    // Decoded as RGBA32: straight into the destination, or through a temporary to convert.
    std::vector<uint8_t> temporary;
    uint8_t* rgba = destination;
    if (targetFormat != kTexFormatRGBA32)
    {
        // Zeroed so that padding outside the image is packed as transparent black; the branch for
        // RGBA32 clears the destination for the same reason.
        temporary.assign(pixelCount * 4, 0);
        rgba = temporary.data();
    }
    else
        std::memset(destination, 0, pixelCount * 4);

    // A false result does not skip the conversion below: the PVRTC and ASTC decoders write nothing
    // when they fail, so zeroed pixels are packed and the caller still gets defined contents.
    const bool decoded = DecodeToRGBA32(format, width, height, source, sourceBytes, rgba, paddedWidth, paddedHeight);

    if (targetFormat != kTexFormatRGBA32)
    {
        // Counts bytes, not bits: for a 2-byte target, pixel i is read at 4 i and written at 2 i.
        const int32_t bpp = GetBytesFromTextureFormat(targetFormat);
        for (size_t i = 0; i < pixelCount; ++i)
        {
            const uint8_t* p = rgba + i * 4;
            PackPixelFromRGBA32(destination + i * static_cast<size_t>(bpp), ColorRGBA32(p[0], p[1], p[2], p[3]), targetFormat);
        }
    }
    return decoded;
}

// Destination comes before source here, the reverse of the calls above. Null pointers make it do
// nothing, and no source length is taken, so the caller must supply every block of the grid.
void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                   int32_t destinationHeight)
{
    if (destination != nullptr && source != nullptr)
        texturedecompression_detail::DecodeBlocks({ DecodeETC2RGBBlock, 8 }, source, width, height, destination, destinationWidth,
                                                  destinationHeight);
}

void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                     int32_t destinationHeight)
{
    if (destination != nullptr && source != nullptr)
        texturedecompression_detail::DecodeBlocks({ DecodeETC2RGBA1Block, 8 }, source, width, height, destination, destinationWidth,
                                                  destinationHeight);
}

void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                     int32_t destinationHeight)
{
    if (destination != nullptr && source != nullptr)
        texturedecompression_detail::DecodeBlocks({ DecodeETC2RGBA8Block, 16 }, source, width, height, destination, destinationWidth,
                                                  destinationHeight);
}

bool IsCompressedFormatUnsupported(TextureFormat format, const bool* formatSupport)
{
    // The compressed test comes first so that the table is indexed only by compressed formats.
    // Without a table the answer is false, meaning supported.
    if (!IsCompressedTextureFormat(format) || formatSupport == nullptr)
        return false;
    return !formatSupport[format];
}

bool IsCompressedFormatUnsupported(TextureFormat format)
{
    // Loaded once into a local so the null test and the call use the same pointer, even if another
    // thread replaces it in between.
    const TextureFormatSupportQuery query = texturedecompression_detail::g_SupportQuery.load(std::memory_order_acquire);
    if (!IsCompressedTextureFormat(format) || query == nullptr)
        return false;
    return !query(format);
}

void SetTextureFormatSupportQuery(TextureFormatSupportQuery query)
{
    texturedecompression_detail::g_SupportQuery.store(query, std::memory_order_release);
}

// Matches on the numeric enum values, so renumbering the formats would mislabel them. It also
// names families that are not decoded here, such as ATC and Crunch. The strings are literals and
// must not be freed.
const char* CompressedFormatFamilyName(TextureFormat format)
{
    if (format >= 10 && format <= 12)
        return "DXT";
    if (format == 24 || format == 25)
        return "BC6H/BC7";
    if (format == 26 || format == 27)
        return "BC4/BC5";
    if (format == 28 || format == 29)
        return "Crunch";
    if (format >= 30 && format <= 33)
        return "PVRTC";
    if (format == 34)
        return "ETC";
    if (format == 35 || format == 36)
        return "ATC";
    if (format >= 41 && format <= 44)
        return "EAC";
    if (format >= 45 && format <= 47)
        return "ETC2";
    if (format >= 48 && format <= 59)
        return "ASTC";
    return nullptr;
}

void WarnUnsupportedCompressedFormat(TextureFormat format)
{
    // Null means no family; the second message then prints the number, so null never reaches %s.
    const char* family = CompressedFormatFamilyName(format);
    if (family != nullptr)
        PrintToConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintToConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}
