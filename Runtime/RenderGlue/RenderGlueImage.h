// The image the render glue reads back into: width x height pixels of a byte format (4 = 32-bit
// RGBA, 3 = 24-bit RGB), rows stored one after another without padding, under a memory label.
// This is the part of the texture subsystem's image that readback and screenshots use.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>

namespace renderglue
{
enum ImageFormat : int32_t
{
    kImageFormatRGB24 = 3,
    kImageFormatRGBA32 = 4,
};

int32_t BytesPerPixel(int32_t format);

class Image
{
public:
    explicit Image(MemLabelIdentifier label = kMemTexture) : m_Label(label) {}
    Image(int32_t width, int32_t height, int32_t format, MemLabelIdentifier label = kMemTexture);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Reallocates only when the size or the format changes; new pixels are zero.
    void Reformat(int32_t width, int32_t height, int32_t format);
    // RGBA32 to RGB24 in place (alpha dropped); other conversions are not needed here.
    bool ConvertToRGB24();

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    size_t GetRowBytes() const { return static_cast<size_t>(m_Width) * BytesPerPixel(m_Format); }
    uint8_t* GetData() { return m_Data; }
    const uint8_t* GetData() const { return m_Data; }
    uint8_t* GetPixel(int32_t x, int32_t y) { return m_Data + static_cast<size_t>(y) * GetRowBytes() + static_cast<size_t>(x) * BytesPerPixel(m_Format); }

private:
    MemLabelIdentifier m_Label;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Format = kImageFormatRGBA32;
    uint8_t* m_Data = nullptr;
};

// For each 4-byte pixel, bytes (b0, b1, b2, b3) become (b1, b2, b3, b0).
void RotatePixelBytes(uint8_t* pixels, int32_t width, int32_t height);
} // namespace renderglue
