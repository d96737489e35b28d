// Private to the images library: the per-block decoders behind DecompressTextureImage. Each
// writes the 16 pixels of one 4 x 4 block as RGBA32, row-major (pixel (x, y) at 4 (4 y + x)).
#pragma once

#include "Runtime/Images/TextureFormat.h"

#include <cstdint>

// S3TC / RGTC (little-endian blocks).
// The palettes their decoders build, which the DXT encoder fits against: a 565 code as 8-bit RGB
// (bit replication); a colour half's four RGBA entries (threeColor: the midpoint and transparent
// black in entries 2 and 3); an interpolated channel's eight values.
void ExpandRGB565(uint32_t c, uint32_t rgb[3]);
void BuildDXTColorPalette(uint32_t c0, uint32_t c1, bool threeColor, uint8_t palette[4][4]);
void BuildDXTAlphaPalette(uint32_t e0, uint32_t e1, uint32_t values[8]);
void DecodeBC1Block(const uint8_t* block, uint8_t* rgba);
void DecodeBC2Block(const uint8_t* block, uint8_t* rgba);
void DecodeBC3Block(const uint8_t* block, uint8_t* rgba);
void DecodeBC4Block(const uint8_t* block, uint8_t* rgba); // (r, 0, 0, 255)
void DecodeBC5Block(const uint8_t* block, uint8_t* rgba); // (r, g, 0, 255)

// ETC family (big-endian 64-bit blocks).
void DecodeETC2RGBBlock(const uint8_t* block, uint8_t* rgba);
void DecodeETC2RGBA1Block(const uint8_t* block, uint8_t* rgba);
void DecodeETC2RGBA8Block(const uint8_t* block, uint8_t* rgba); // EAC alpha block first
void DecodeEACR11Block(const uint8_t* block, uint8_t* rgba);         // (r, 0, 0, 255)
void DecodeEACR11SignedBlock(const uint8_t* block, uint8_t* rgba);   // -1..1 mapped onto 0..255
void DecodeEACRG11Block(const uint8_t* block, uint8_t* rgba);        // (r, g, 0, 255)
void DecodeEACRG11SignedBlock(const uint8_t* block, uint8_t* rgba);

// The 11-bit EAC value of pixel i (column-major index) of one 8-byte block: 0..2047, or
// -1023..1023 when signed.
int32_t DecodeEAC11Value(const uint8_t* block, int32_t pixelIndex, bool isSigned);

// ASTC through the platform's software decoder: LDR, RGBA32 rows of dw pixels, clipped to
// dw x dh. source holds CalculateImageSize(width, height, format) bytes.
bool DecodeASTCImage(TextureFormat format, const uint8_t* source, int32_t width, int32_t height, uint8_t* rgba, int32_t dw, int32_t dh);

// PVRTC 1 (2 bpp: twoBitsPerPixel) into RGBA32 rows of dw pixels, clipped to dw x dh. The block
// grid covers width x height with at least 2 x 2 blocks and must be a power of two on each side;
// false, with nothing written, when it is not or when sourceBytes is short of it.
bool DecodePVRTCImage(const uint8_t* source, uint64_t sourceBytes, int32_t width, int32_t height, bool twoBitsPerPixel, uint8_t* rgba,
                      int32_t dw, int32_t dh);
