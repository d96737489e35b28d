// The game's art kit, from its SVG sources: the kit's manifest (Content/Art/Kit.txt: atlases,
// sprites with their sizes and 9-slice borders, textures of their own, the deck made from one
// face template and the four suit files), the rasteriser (librsvg drawing into a cairo image, the
// Player never links either) and the shelf packer that places the sprites in their atlases.
// ContentResources writes what comes out as the engine's textures and sprites. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One rasterised picture: straight (not premultiplied) RGBA, four bytes a pixel, rows from the top.
struct ContentArtImage
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* Pixel(int x, int y) const { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

struct ContentArtAtlas
{
    std::string path; // the texture's resource path ("Art/Cards")
    int width = 0, height = 0;
};

struct ContentArtSprite
{
    std::string path;   // the sprite's resource path ("Art/Cards/Card_4_13")
    std::string source; // the SVG, relative to the kit's folder; the deck's faces have none
    std::string svg;    // the deck's faces: the template filled in for this card
    int width = 0, height = 0;
    float border[4] = { 0, 0, 0, 0 }; // 9-slice border in pixels: left, bottom, right, top
    int atlas = -1;                   // index into the kit's atlases; -1: a texture of its own
    int x = 0, y = 0;                 // placed in the atlas: its left and its top row
};

// A picture the Player reads as a file, not as a resource: drawn to a PNG under the data folder
// (the streaming-assets folder "Raw/..." for pictures the game loads by address).
struct ContentArtFile
{
    std::string path;   // relative to the data folder ("Raw/Avatars/Avatar1.png")
    std::string source; // the SVG, relative to the kit's folder
    std::string svg;
    int width = 0, height = 0;
};

struct ContentArtKit
{
    std::string folder; // where the SVG files are
    std::vector<ContentArtAtlas> atlases;
    std::vector<ContentArtSprite> sprites;
    std::vector<ContentArtFile> files;

    const ContentArtSprite* Find(const std::string& path) const;
};

// The deck's names: a face is "<folder>/Card_<suit>_<rank>" with the card records' numbers (suits
// 1 Clubs to 4 Spades, ranks 1 Two to 13 Ace), the back "<folder>/Back".
std::string ContentArtCardPath(const std::string& folder, int suit, int rank);

// Reads the manifest and the SVG files it names (the deck's faces filled in); false with
// "<file> line <n>: <why>" on the first fault.
bool ReadContentArtKit(const std::string& manifestPath, ContentArtKit& kit, std::string* error);
// Places every atlas sprite in its atlas (tallest first along shelves, two pixels apart); false
// when one does not fit.
bool PackContentArtKit(ContentArtKit& kit, std::string* error);
// The SVG drawn at the sprite's size (its document fitted into that box); false with librsvg's
// reason.
bool RasteriseContentArt(const ContentArtKit& kit, const ContentArtSprite& sprite, ContentArtImage& out, std::string* error);
// An SVG text drawn into a box of that size; relative references resolve from baseFolder.
bool RasteriseSvgText(const std::string& svg, const std::string& baseFolder, int width, int height, ContentArtImage& out, std::string* error);
// The file's SVG drawn at its size and written as a PNG to dataFolder/path (its folders made);
// false with the reason.
bool WriteContentArtFile(const ContentArtKit& kit, const ContentArtFile& file, const std::string& dataFolder, std::string* error);
// Every atlas drawn (its sprites at their places, the transparent pixels around each taking the
// colour of their nearest drawn neighbour, so that filtering at an edge blends no black in), and
// every sprite of its own texture drawn, in the kit's order.
bool RenderContentArtKit(const ContentArtKit& kit, std::vector<ContentArtImage>& atlases, std::vector<ContentArtImage>& ownTextures, std::string* error);
