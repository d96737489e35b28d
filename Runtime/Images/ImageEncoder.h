// The image file encoders: PNG through libpng, JPEG through libjpeg-turbo and OpenEXR through
// tinyexr, writing into a growable byte array; and the unpacking of two-channel normal maps.
// Input rows are stored bottom-up (row 0 is the bottom of the picture), so every encoder writes
// the last stored row first. Any thread; no shared state.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Images/Image.h"

#include <cstddef>
#include <cstdint>

typedef dynamic_array<uint8_t> ImageByteBuffer;
// (output, bytes, count): appends to the output.
typedef void (*ImageAppendFunction)(ImageByteBuffer& output, const void* bytes, size_t count);

// Grows the capacity to the larger of the needed size and 1.5 times the current one, then appends.
void AppendBytes(ImageByteBuffer& output, const void* bytes, size_t count);

// The library version the PNG encoder asks libpng for. libpng takes any release of the same
// major and minor version (1.6.x) without a warning.
constexpr const char kPngEncoderLibraryVersion[] = "1.6.10";

// Pixels of format 3 (RGB24) or 4 (RGBA32); false on a library error (nothing appended after it).
bool EncodePNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, ImageByteBuffer& output,
               ImageAppendFunction append);

// An image of any format the converters read, converted to RGB24 first (alpha is lost), at
// quality 0-100. The output goes out in whole 65535-byte buffers and a last partial one. True
// when bytes were appended.
bool EncodeJPG(const ImageReference& image, ImageByteBuffer& output, int32_t quality, ImageAppendFunction append = &AppendBytes);

// EncodeEXR flags.
enum : uint32_t
{
    kEXRFlagOutputAsFloat = 1, // 32-bit float channels; otherwise 16-bit halves
    kEXRFlagCompressZIP = 2,   // the first of these three that is set wins
    kEXRFlagCompressRLE = 4,
    kEXRFlagCompressPIZ = 8,
};
// An image of any format the converters read, as channels "A", "B", "G", "R" when its format
// has alpha, else "B", "G", "R" (converted to RGBAFloat or RGBFloat first), top row first. True
// when bytes were appended.
bool EncodeEXR(const ImageReference& image, ImageByteBuffer& output, uint32_t flags);

// Rewrites a 4-byte-per-pixel image in place: the normal's x from alpha into R, y kept in G, z
// reconstructed into B, A opaque. Other images are left alone.
void UnpackNormalMapAG(ImageReference& image);
