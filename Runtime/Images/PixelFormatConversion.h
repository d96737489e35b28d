// Per-pixel converters of the plain texture formats: pack from an 8-bit or a float colour, unpack
// to either, and the addressed single-pixel read and write of an ImageReference. Unsupported
// formats log their converter's error and write nothing. Any thread.
#pragma once

#include "Runtime/Images/Image.h"

#include <cstdint>

void PackPixelFromRGBA32(uint8_t* destination, const ColorRGBA32& color, TextureFormat format);
void PackPixelFromColor(uint8_t* destination, const ColorRGBA& color, TextureFormat format);
// For an unsupported format the result is left as the caller initialised it.
void UnpackPixelToRGBA32(const uint8_t* source, TextureFormat format, ColorRGBA32& result);
void UnpackPixelToColor(const uint8_t* source, TextureFormat format, ColorRGBA& result);
ColorRGBA32 UnpackPixelToRGBA32(const uint8_t* source, TextureFormat format);
ColorRGBA UnpackPixelToColor(const uint8_t* source, TextureFormat format);
// count packed pixels of one row, each as the single-pixel unpacker gives it; the format is
// dispatched once per row. An unsupported format logs once and leaves out as it was.
void UnpackPixelRowToColor(const uint8_t* source, TextureFormat format, int32_t count, ColorRGBA* out);
void UnpackPixelRowToRGBA32(const uint8_t* source, TextureFormat format, int32_t count, ColorRGBA32* out);

// The source's pixels into the destination (the overlapping top-left region) through the
// single-pixel converters above: through float colours when either side is an HDR format, else
// through 8-bit colours. The file encoders convert by these rules (Alpha8 reads as white), not
// the blit's. False, writing nothing, when the source has no unpacker or the destination no
// packer.
bool ConvertImagePixels(const ImageReference& source, ImageReference& destination);

// Clamp, x 255, + 0.5, truncate.
ColorRGBA32 ConvertColorToRGBA32(const ColorRGBA& color);

// Which converters a format has (no message).
bool CanPackPixelFromRGBA32(TextureFormat format);
bool CanPackPixelFromColor(TextureFormat format);
bool CanUnpackPixel(TextureFormat format);

// Coordinate c addressed against size when outside 0..size-1: clamped to 0..size-1, or repeated
// (a negative c raised by whole multiples first); 0 when the size is below 1.
int32_t AddressImageCoordinate(int32_t c, int32_t size, bool clamp);

// Writes one pixel, addressing x and y first when outside (clamped, or wrapped when clamp is
// off). The image must have pixels.
void SetImagePixel(ImageReference& image, int32_t x, int32_t y, bool clamp, const ColorRGBA& color);
// Reads one pixel; no range check (callers check or address first).
ColorRGBA GetImagePixel(const ImageReference& image, int32_t x, int32_t y);

// Shared-exponent packing (EXT_texture_shared_exponent rules) and its inverse.
uint32_t PackRGB9e5(float r, float g, float b);
void UnpackRGB9e5(uint32_t packed, float& r, float& g, float& b);
