// Software DXT1 and DXT5 block encoding of RGBA32 images: the image loading glue compresses
// decoded pictures with it when asked to and the device samples DXT5. Endpoints are fitted along
// each block's principal colour axis, then indices chosen against the exact palette the decoders
// and GPUs rebuild. Pure functions over caller buffers; any thread.
#pragma once

#include "Runtime/Images/TextureFormat.h"

#include <cstdint>

// Encodes one 4 x 4 block of RGBA32 pixels (row-major, pixel (x, y) at 4 (4 y + x)).
// DXT1: 8 bytes; a block holding a pixel with alpha below 128 uses the three-colour mode with
// transparent black for those pixels. DXT5: 16 bytes, the alpha half first.
void EncodeDXT1Block(const uint8_t* rgba, uint8_t* block);
void EncodeDXT5Block(const uint8_t* rgba, uint8_t* block);

// Encodes a width x height RGBA32 image (rows rowBytes apart) into format 10 (DXT1) or 12 (DXT5)
// blocks, ceil(width / 4) x ceil(height / 4) of them in row order, the destination holding
// CalculateImageSize(width, height, format) bytes. Edge blocks repeat the last column and row.
// False, with nothing written, for another format or an empty image.
bool CompressImageDXT(TextureFormat format, const uint8_t* rgba, int32_t width, int32_t height, int32_t rowBytes, uint8_t* destination);
