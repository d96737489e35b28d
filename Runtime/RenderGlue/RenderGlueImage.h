// The image the render glue reads back into is the images library's Image (width x height pixels,
// rows packed); readback and screenshots use its byte formats 4 (32-bit RGBA) and 3 (24-bit RGB).
// Also the one pixel shuffle the meta-pass readback needs. Any thread, one image per thread.
#pragma once

#include "Runtime/Images/Image.h"

#include <cstdint>

namespace renderglue
{
using ::Image;

inline constexpr TextureFormat kImageFormatRGB24 = kTexFormatRGB24;
inline constexpr TextureFormat kImageFormatRGBA32 = kTexFormatRGBA32;

// Describes the image as width x height of the format with every byte zero.
void ResetImage(Image& image, int32_t width, int32_t height, TextureFormat format);

// For each 4-byte pixel, bytes (b0, b1, b2, b3) become (b1, b2, b3, b0).
void RotatePixelBytes(uint8_t* pixels, int32_t width, int32_t height);
} // namespace renderglue
