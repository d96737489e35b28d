// Image file bytes into a Texture2D: JPEG (first byte 0xFF) or PNG (first byte 0x89) decoded
// straight into the texture's pixels after resizing it to the image; anything else, or a failed
// decode, gives the 8 x 8 RGB24 placeholder. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstddef>
#include <cstdint>

class Texture2D;
class ImageReference;

// Decodes into the texture; with compress, on a device that samples DXT5, the decoded pixels (and
// their mip chain when the texture keeps one) become DXT5 blocks. markNonReadable clears the
// readable flag and drops the CPU copy at the next upload. False only when re-initialising fails
// or the texture ends in a DXT format without blocks written.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);
// The same, then the upload with a mip rebuild (a compressed texture keeps the chain it was given).
bool LoadImageAndUpload(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);

// One decoder into the texture: header, resize, decode. False when the decode failed (the
// texture keeps the size it was resized to) or the texture could not be prepared.
bool LoadJpegIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int32_t textureFormat,
                         dynamic_array<uint8_t>& scratch);
bool LoadPngIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int32_t textureFormat,
                        dynamic_array<uint8_t>& scratch);
// Whether a PNG file of size bytes can hold the pixel rows its header states (a filter byte and at
// least a bit a pixel each, inflating to at most 1032 times the file): the PNG load refuses a
// header that cannot, before the texture is resized, leaving the texture as it was.
bool PngSizeFitsItsFile(int32_t width, int32_t height, size_t size);
// Resizes the texture to (width, height, format) when needed and hands out the image to decode
// into: the texture's level 0, or, with compress, RGBA32 scratch bytes for the caller to compress.
bool PrepareTextureForDecode(Texture2D& texture, int32_t textureFormat, int32_t width, int32_t height, bool compress, ImageReference* out,
                             dynamic_array<uint8_t>& scratch);
