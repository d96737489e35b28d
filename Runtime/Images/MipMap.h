// CPU mip chains: CreateMipMap rebuilds levels 1 and up of a packed chain from its level 0, in
// place, for 2D and 3D images (each level's depth slices one after another) of the formats the
// bilinear blit reads and writes. Stands on the blits of Image.h and the size rules of
// TextureFormat.h. Any thread; the chain is the caller's for the duration of the call.
#pragma once

#include "Runtime/Images/TextureFormat.h"

#include <cstdint>

// Levels 1 .. n-1 of a chain of n = CalculateMipMapCount3D(width, height, depth) levels, each
// level the bilinear 2:1 reduction of the one above (3D levels also average slice pairs). A
// buffer that holds fewer levels passes their count as levelCount (0: the full chain); levels
// past it are never written. Zero width or height warns and writes nothing; formats the blit
// does not convert (9, 21, 22, 62, 63, compressed) are left unchanged.
void CreateMipMap(uint8_t* pixels, int32_t width, int32_t height, int32_t depth, TextureFormat format, int32_t levelCount = 0);
