// Software decoding of block-compressed textures the GPU cannot sample: the upload paths of the
// device back ends, the texture readers and the pixel readers call it. Decodes DXT1/3/5 (BC1-3),
// BC4, BC5, ETC1, ETC2, EAC, ASTC (LDR) and PVRTC 1; BC6H, BC7, ATC and the crunched formats are
// not decoded (see CanDecompressTextureFormat). Pure functions over caller buffers; any thread.
#pragma once

#include "Runtime/Images/TextureFormat.h"

#include <cstdint>

// Decodes one width x height image of a compressed format into destination, an image of
// paddedWidth x paddedHeight pixels in targetFormat (4 RGBA32 normally; 17 RGBAHalf keeps BC6H's
// range; any other packable plain format is converted from RGBA32). Block (bx, by) lands at
// pixel (4 bx, 4 by) (the block footprint for ASTC); nothing outside the destination is written.
// source must hold CalculateImageSize(width, height, format) bytes; sourceBytes, when given,
// is checked against that. Returns false, with the destination cleared to zero, for a format
// that is not decoded here, a short source or a bad target.
bool DecompressTextureImage(TextureFormat format, TextureFormat targetFormat, int32_t width, int32_t height, const uint8_t* source,
                            int32_t paddedWidth, int32_t paddedHeight, uint8_t* destination, uint64_t sourceBytes = ~0ull);

// Whether DecompressTextureImage decodes a format.
bool CanDecompressTextureFormat(TextureFormat format);

// The native decoders of the texture readers: PVRTC (30-33), ETC (34), ETC2 (45-47) and ASTC
// (48-59) into RGBA32 rows of destinationPitch pixels, at most destinationHeight of them, from
// the top-left corner: width x height pixels (the block formats also fill the rest of their
// edge blocks, within the pitch). Sides need no raising (PVRTC decodes its whole grid and writes
// the pixels asked for); a PVRTC 2 bpp level under 16 rows raised to 16 is short of its bytes.
// False, with nothing written, for every other format, for bad arguments and for a source
// (sourceBytes, when given) short of what the blocks need.
bool DecompressNativeTextureFormat(TextureFormat format, int32_t width, int32_t height, const uint8_t* source, int32_t destinationPitch,
                                   int32_t destinationHeight, uint8_t* destination, uint64_t sourceBytes = ~0ull);

// True for a compressed format whose support entry is false. formatSupport holds
// kTexFormatTableCount entries (the capability record's texture format support).
bool IsCompressedFormatUnsupported(TextureFormat format, const bool* formatSupport);
// The same through the support query the graphics device registers at start-up; with none
// registered every format counts as supported.
bool IsCompressedFormatUnsupported(TextureFormat format);
typedef bool (*TextureFormatSupportQuery)(TextureFormat format);
void SetTextureFormatSupportQuery(TextureFormatSupportQuery query);

// The family name a warning uses ("DXT", "PVRTC", "ETC", "ATC", "EAC", "ETC2", "BC6H/BC7",
// "BC4/BC5", "Crunch", "ASTC"), or null for any other format.
const char* CompressedFormatFamilyName(TextureFormat format);
// Prints "WARNING: <family> texture format is not supported, decompressing texture\n" on the
// console, or "WARNING: Compressed texture format (<format>) is not supported, decompressing
// texture\n" for a format of no family.
void WarnUnsupportedCompressedFormat(TextureFormat format);

// The ETC decoders: source blocks of a width x height image (its block grid), destination RGBA32
// of destinationWidth x destinationHeight pixels bounding what is written.
void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                   int32_t destinationHeight);
void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                     int32_t destinationHeight);
void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                     int32_t destinationHeight);
