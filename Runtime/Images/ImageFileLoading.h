// The image side of image file loading: the 8 x 8 RGB24 placeholder picture a texture receives
// when downloaded bytes do not decode, and PNG encoding of an image (converted to RGBA32 when its
// format has alpha, else to RGB24) into a memory buffer or a file. The texture side (bytes into a
// Texture2D) lives with the texture classes. Any thread; no shared state.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Images/ImageEncoder.h"

#include <cstdint>

// Rows in memory order (row 0, the bottom of a texture, first): a red question mark on white.
enum { kPlaceholderImageSize = 8 };
extern const uint8_t kPlaceholderImageRGB24[kPlaceholderImageSize * kPlaceholderImageSize * 3];

// Whether a texture format holds an alpha channel (the format table's HasAlphaTextureFormat).
bool TextureFormatHasAlpha(int32_t textureFormat);

// Pixels (rows bottom-up, rowStride bytes apart) of any format the pixel converters read (1-8,
// 13-20, 22, 23), converted by a copy blit when not already the target; the buffer gets 4096
// bytes reserved and the PNG appended. True when the buffer is not empty; false for other formats.
bool EncodeImageToPNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, ImageByteBuffer& buffer);
// The same into a file: the result of the write, or false.
bool EncodeImageToPNGFile(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, const core::string& path);
