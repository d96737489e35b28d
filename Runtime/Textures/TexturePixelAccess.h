// Pixel access of readable textures: one pixel, one bilinear sample, a rectangle read as float or
// 8-bit colours and a rectangle written from float colours, over the raw pixels of one mip level
// (rows packed, width x bytes per pixel). The per-pixel conversion and addressing are the images
// library's; this layer adds the argument checks and their messages. Every refusal is one logged
// error and a false result (or white for single-pixel reads); nothing is written then. ETC, ETC2
// and ASTC levels are read through a decoded window of the blocks a read touches, PVRTC levels
// only as a whole; other compressed formats are refused. Any thread; no shared state.
#pragma once

#include "Runtime/Math/Color.h"

#include <cstddef>
#include <cstdint>

ColorRGBA GetTexturePixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, int32_t x, int32_t y);
ColorRGBA GetTexturePixelBilinear(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, float u, float v);
bool GetTexturePixels(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                      ColorRGBA* destination);
bool GetTexturePixels32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                        Color32* destination);
bool SetTexturePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                      size_t arrayLength, const ColorRGBA* source);

// One pixel written at (x, y), addressed (clamped or wrapped) when outside; false for a format
// with no converter (logged).
bool SetTexturePixel(uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, int32_t x, int32_t y, const ColorRGBA& color);
