#include "Runtime/RenderGlue/RenderGlueImage.h"

#include <cstring>

namespace renderglue
{
int32_t BytesPerPixel(int32_t format)
{
    return format == kImageFormatRGB24 ? 3 : 4;
}

Image::Image(int32_t width, int32_t height, int32_t format, MemLabelIdentifier label)
    : m_Label(label)
{
    Reformat(width, height, format);
}

Image::~Image()
{
    if (m_Data)
        FreeMemory(m_Data, m_Label);
}

void Image::Reformat(int32_t width, int32_t height, int32_t format)
{
    if (m_Data && width == m_Width && height == m_Height && format == m_Format)
        return;
    if (m_Data)
        FreeMemory(m_Data, m_Label);
    m_Data = nullptr;
    m_Width = width > 0 ? width : 0;
    m_Height = height > 0 ? height : 0;
    m_Format = format;
    const size_t bytes = GetRowBytes() * static_cast<size_t>(m_Height);
    if (bytes == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateMemory(bytes, 16, m_Label, 0, __FILE__, __LINE__));
    if (m_Data)
        std::memset(m_Data, 0, bytes);
    else
        m_Width = m_Height = 0;
}

bool Image::ConvertToRGB24()
{
    if (m_Format == kImageFormatRGB24)
        return true;
    if (m_Format != kImageFormatRGBA32)
        return false;
    const size_t count = static_cast<size_t>(m_Width) * m_Height;
    for (size_t i = 0; i < count; ++i)
    {
        // Writing forward never overtakes reading: pixel i moves from 4i to 3i.
        m_Data[i * 3 + 0] = m_Data[i * 4 + 0];
        m_Data[i * 3 + 1] = m_Data[i * 4 + 1];
        m_Data[i * 3 + 2] = m_Data[i * 4 + 2];
    }
    m_Format = kImageFormatRGB24;
    return true;
}

void RotatePixelBytes(uint8_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* p = pixels + i * 4;
        const uint8_t first = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        p[3] = first;
    }
}
} // namespace renderglue
