// The kit's block encoders: one mip level of RGBA8 pixels (rows top to bottom) into the block
// formats a result may take. DXT1 and DXT5 go through libsquish; ETC1 and PVRTC 4 bpp are small
// encoders of our own (ETC1: both sub-block layouts, individual and differential colours, every
// modifier table; PVRTC: bounding colours per block, modulation chosen against the bilinear
// colours the decoder rebuilds). Each writes exactly the bytes the level takes in that format.
// Plain functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace substancekit
{
// Bytes of one level.
uint64_t LevelSize(uint32_t pixelFormat, uint32_t width, uint32_t height);
void EncodeDXT(const uint8_t* rgba, uint32_t width, uint32_t height, bool withAlpha, uint8_t* out);
void EncodeETC1(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out);
// Sides must be powers of two (a side under 8 repeats the image up to 8, as the format's grid
// of at least 2 x 2 blocks wraps).
void EncodePVRTC4(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out);
} // namespace substancekit
