// The image file encoders: PNG through libpng and JPEG through libjpeg-turbo, writing into a
// growable byte array through an append function. Input rows are stored bottom-up (row 0 is the
// bottom of the picture), so both write the last stored row first. Any thread; no shared state.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstddef>
#include <cstdint>

typedef dynamic_array<uint8_t> ImageByteBuffer;
// (output, bytes, count): appends to the output.
typedef void (*ImageAppendFunction)(ImageByteBuffer& output, const void* bytes, size_t count);

// Grows the capacity to the larger of the needed size and 1.5 times the current one, then appends.
void AppendBytes(ImageByteBuffer& output, const void* bytes, size_t count);

// Pixels of format 3 (RGB24) or 4 (RGBA32); false on a library error (nothing appended after it).
bool EncodePNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, ImageByteBuffer& output,
               ImageAppendFunction append);

// Pixels of format 3 (RGB24), quality 0-100; true when the output is not empty.
bool EncodeJPG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, ImageByteBuffer& output, int32_t quality);
