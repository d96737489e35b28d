// The one image comparison the game-road tests share: a screenshot (or a region of it) against a
// reference image under Content/Reference/, or against the content builder's own rasterisation of
// a kit sprite laid over the colour it is drawn on. Pixels match when every colour channel is
// within the tolerance; a comparison passes when the share of pixels that do not stays within its
// bound. A failed check writes the actual image and a difference image (mismatches red over a dimmed
// copy of the actual) beside the test's output. ORVEX_UPDATE_REFERENCES=1 makes the reference
// checks write their actual images as the new references instead (docs/game-art-kit.md).
// Header only; any thread.
#pragma once

#include "Tools/ContentBuilder/ContentArt.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace imagecheck
{
// Four bytes (RGBA) a pixel, rows from the top.
struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* Pixel(int x, int y) const { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    uint8_t* Pixel(int x, int y) { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

struct Tolerance
{
    int channel = 6;                 // the largest difference of a matching channel (0-255)
    double differingShare = 0.002;   // the share of pixels allowed to differ
};

struct Comparison
{
    bool sameSize = false;
    size_t pixels = 0, differing = 0;
    int largest = 0; // the largest channel difference met
    bool Passed(const Tolerance& tolerance) const { return sameSize && double(differing) <= tolerance.differingShare * double(pixels); }
    std::string Text() const
    {
        if (!sameSize)
            return "the images differ in size";
        char line[160];
        std::snprintf(line, sizeof line, "%zu of %zu pixels differ (%.3f%%), the largest channel difference %d", differing, pixels,
                      pixels ? 100.0 * double(differing) / double(pixels) : 0.0, largest);
        return line;
    }
};

inline bool ReadPng(const std::string& path, Image& out)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
        return false;
    out.width = int(image.width);
    out.height = int(image.height);
    return true;
}

inline bool WritePng(const std::string& path, const Image& in)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(in.width);
    image.height = png_uint_32(in.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, in.rgba.data(), 0, nullptr) != 0;
}

// The region of the image (its upper left corner at x, y), clipped to the image.
inline Image Region(const Image& image, int x, int y, int width, int height)
{
    Image out;
    out.width = std::max(0, std::min(width, image.width - x));
    out.height = std::max(0, std::min(height, image.height - y));
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    for (int row = 0; row < out.height; ++row)
        std::copy(image.Pixel(x, y + row), image.Pixel(x, y + row) + size_t(out.width) * 4, out.Pixel(0, row));
    return out;
}

// A picture with transparency as it shows over an opaque colour.
inline Image Over(const Image& picture, const uint8_t background[3])
{
    Image out = picture;
    for (size_t i = 0; i + 3 < out.rgba.size(); i += 4)
    {
        const int a = picture.rgba[i + 3];
        for (int c = 0; c < 3; ++c)
            out.rgba[i + size_t(c)] = uint8_t((picture.rgba[i + size_t(c)] * a + background[c] * (255 - a) + 127) / 255);
        out.rgba[i + 3] = 255;
    }
    return out;
}

inline Comparison Compare(const Image& actual, const Image& expected, const Tolerance& tolerance)
{
    Comparison result;
    result.sameSize = actual.width == expected.width && actual.height == expected.height;
    if (!result.sameSize)
        return result;
    result.pixels = size_t(actual.width) * size_t(actual.height);
    for (size_t i = 0; i < result.pixels; ++i)
    {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(actual.rgba[i * 4 + c]) - int(expected.rgba[i * 4 + c])));
        result.largest = std::max(result.largest, worst);
        result.differing += worst > tolerance.channel ? 1 : 0;
    }
    return result;
}

// The mismatches in red over the actual image at a third of its brightness.
inline Image Difference(const Image& actual, const Image& expected, const Tolerance& tolerance)
{
    Image out = actual;
    if (actual.width != expected.width || actual.height != expected.height)
        return out;
    for (size_t i = 0; i + 3 < out.rgba.size(); i += 4)
    {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c])));
        for (size_t c = 0; c < 3; ++c)
            out.rgba[i + c] = uint8_t(actual.rgba[i + c] / 3);
        if (worst > tolerance.channel)
        {
            out.rgba[i] = 255;
            out.rgba[i + 1] = 0;
            out.rgba[i + 2] = 0;
        }
        out.rgba[i + 3] = 255;
    }
    return out;
}

// The content's source folder (Content/).
inline std::string ContentFolder()
{
    const std::string description = ORVEX_CONTENT_DESCRIPTION;
    return description.substr(0, description.rfind('/'));
}

struct ReferenceCheck
{
    Comparison comparison;
    bool passed = false;
    bool updated = false;     // ORVEX_UPDATE_REFERENCES wrote the actual image as the reference
    std::string message;      // why it failed, and where the actual and difference images are
    std::string differencePath;
};

// The screenshot against Content/Reference/<name>.png. On a mismatch the actual image and the
// difference image go to outputFolder as <name>-actual.png and <name>-difference.png.
inline ReferenceCheck CheckAgainstReference(const Image& actual, const std::string& name, const std::string& outputFolder, const Tolerance& tolerance,
                                            const std::string& referenceFolder = ContentFolder() + "/Reference")
{
    ReferenceCheck check;
    const std::string referencePath = referenceFolder + "/" + name + ".png";
    const char* update = std::getenv("ORVEX_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1")
    {
        check.updated = check.passed = WritePng(referencePath, actual);
        check.message = check.passed ? "wrote the reference " + referencePath : "cannot write " + referencePath;
        return check;
    }
    Image expected;
    if (!ReadPng(referencePath, expected))
    {
        check.message = "no reference image " + referencePath;
        return check;
    }
    check.comparison = Compare(actual, expected, tolerance);
    check.passed = check.comparison.Passed(tolerance);
    if (check.passed)
        return check;
    const std::string actualPath = outputFolder + "/" + name + "-actual.png";
    check.differencePath = outputFolder + "/" + name + "-difference.png";
    const bool written = WritePng(actualPath, actual) && WritePng(check.differencePath, Difference(actual, expected, tolerance));
    check.message = name + " against " + referencePath + ": " + check.comparison.Text() +
                    (written ? "; the actual image is " + actualPath + ", the difference " + check.differencePath : "; the images could not be written");
    return check;
}

// The project's art kit (Content/Art/Kit.txt).
inline bool ReadProjectKit(ContentArtKit& kit, std::string* error) { return ReadContentArtKit(ContentFolder() + "/Art/Kit.txt", kit, error); }

// The content builder's own rasterisation of a kit sprite, at its size.
inline bool RasteriseKitSprite(const ContentArtKit& kit, const std::string& spritePath, Image& out, std::string* error)
{
    const ContentArtSprite* sprite = kit.Find(spritePath);
    if (sprite == nullptr)
    {
        if (error)
            *error = "no sprite " + spritePath + " in the kit";
        return false;
    }
    ContentArtImage image;
    if (!RasteriseContentArt(kit, *sprite, image, error))
        return false;
    out.width = image.width;
    out.height = image.height;
    out.rgba = std::move(image.rgba);
    return true;
}
} // namespace imagecheck
