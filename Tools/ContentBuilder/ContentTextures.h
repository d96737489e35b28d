// The textures the content ships and their writer: a Texture2D asset made from a description
// (size, two colours in squares, mips, filter), its pixels stored inline. Main thread.
#pragma once

#include "Runtime/Math/Color.h"

#include <cstdint>
#include <string>
#include <vector>

class Texture2D;

struct ContentTextureSource
{
    std::string name;
    int width = 8, height = 8;
    int square = 2; // side of each square of one colour
    Color32 first{ 255, 255, 255, 255 }, second{ 0, 0, 0, 255 };
    bool mips = true;
    int filter = 0; // 0 point, 1 bilinear, 2 trilinear
};

// The textures of the content's shared assets, in the order they are stored.
const std::vector<ContentTextureSource>& GetContentTextureSources();

// A new RGBA32 Texture2D asset with the source's pixels (square (0, 0) in the first colour) and
// its mip chain built; readable, so its pixels travel inline.
Texture2D* MakeContentTexture(const ContentTextureSource& source);
