/*
 * Holds and reshapes uncompressed pixel images. ImageReference describes pixels it does not own,
 * so clips and flipped views share the memory of their source, while Image allocates and frees its
 * own buffer. Both SetImage and ReformatImage change size and format; they differ in whether the
 * old buffer may be reused and in whether pixels are converted from a source. The free functions
 * at the end flip, pad borders and pick a format for resampling.
 */
#include "Runtime/Images/Image.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>


// --- ImageReference ------------------------------------------------------------------------------

ImageReference::ImageReference(int32_t inWidth, int32_t inHeight, int32_t inRowBytes, TextureFormat inFormat, void* inPixels)
    : format(inFormat), width(inWidth), height(inHeight), rowBytes(inRowBytes), pixels(static_cast<uint8_t*>(inPixels))
{
    // An unusable description gets null pixels here, so ClipImage can test the pointer alone.
    if (!IsPlainImageFormat(format) || width <= 0 || height <= 0)
        pixels = nullptr;
}

bool ImageReference::IsValidImage() const
{
    return pixels != nullptr && width > 0 && height > 0 && IsPlainImageFormat(format);
}

ImageReference ImageReference::ClipImage(int32_t x, int32_t y, int32_t clipWidth, int32_t clipHeight) const
{
    if (pixels == nullptr)
        return ImageReference(0, 0, 0, format, nullptr);
    // With width 100, x 90 and clipWidth 20, x0 is 90, the sum 110 is cut to 100 and w becomes 10.
    // A clip that ends up empty has size 0, for which the constructor drops the pixels.
    const int32_t x0 = std::clamp(x, 0, width), y0 = std::clamp(y, 0, height);
    // 64-bit sums: a huge requested size must not wrap around.
    int64_t w = std::min<int64_t>(static_cast<int64_t>(x0) + clipWidth, width) - x0;
    int64_t h = std::min<int64_t>(static_cast<int64_t>(y0) + clipHeight, height) - y0;
    if (w < 1)
        w = 0;
    if (h < 1)
        h = 0;
    // The clip points into the same memory and keeps the full row stride, so it must not outlive
    // the source's buffer.
    uint8_t* p = pixels + static_cast<int64_t>(x0) * GetBytesFromTextureFormat(format) + static_cast<int64_t>(y0) * rowBytes;
    return ImageReference(static_cast<int32_t>(w), static_cast<int32_t>(h), rowBytes, format, p);
}

void ImageReference::FlipImageY()
{
    if (!IsValidImage())
        return;
    // Only the visible pixels of a row are swapped, not padding behind them. With height 5, rows 0
    // and 4 and rows 1 and 3 change places, and row 2 stays.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(GetBytesFromTextureFormat(format));
    std::vector<uint8_t> row(bytes);
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        std::memcpy(row.data(), GetRowPtr(top), bytes);
        std::memcpy(GetRowPtr(top), GetRowPtr(bottom), bytes);
        std::memcpy(GetRowPtr(bottom), row.data(), bytes);
    }
}

// Flips without moving pixels: the view starts at the last row and steps backwards. Three rows of
// 16 bytes give a start at offset 32 and a stride of -16.
ImageReference FlippedView(const ImageReference& image)
{
    if (!image.IsValidImage())
        return image;
    ImageReference view = image;
    view.pixels = image.GetRowPtr(image.height - 1);
    view.rowBytes = -image.rowBytes;
    return view;
}

// --- Image ---------------------------------------------------------------------------------------

int32_t Image::RowBytesOf(int32_t w, TextureFormat f)
{
    // Computed in 64 bits; a row size that does not fit 32 bits comes back as 0, and
    // AllocateBuffer refuses such wide rows as well.
    const int64_t bytes = static_cast<int64_t>(w) * GetBytesFromTextureFormat(f);
    return bytes > INT32_MAX || bytes < INT32_MIN ? 0 : static_cast<int32_t>(bytes);
}

// Returns null for a format, size or row it cannot hold. The buffer belongs to the caller and has
// to be released under kMemDefault, as FreeBuffer does.
uint8_t* Image::AllocateBuffer(int32_t w, int32_t h, TextureFormat f)
{
    if (!IsPlainImageFormat(f) || w < 1 || h < 1)
        return nullptr;
    // Row bytes are 32-bit: a row that does not fit gets no buffer rather than a wrapped size.
    if (static_cast<int64_t>(w) * GetBytesFromTextureFormat(f) > INT32_MAX)
        return nullptr;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(GetBytesFromTextureFormat(f)) * static_cast<size_t>(h);
    uint8_t* buffer = static_cast<uint8_t*>(AllocateMemory(bytes + 16, 16, kMemDefault, 0, __FILE__, __LINE__));
    // The 16 bytes past the pixels are zero so that vector kernels may read a little beyond the end.
    std::memset(buffer + bytes, 0, 16);
    return buffer;
}

void Image::FreeBuffer()
{
    if (pixels != nullptr)
        FreeMemory(pixels, kMemDefault);
    pixels = nullptr;
}

Image::Image(int32_t inWidth, int32_t inHeight, TextureFormat inFormat)
{
    // The description is kept even if no buffer could be made, so a width and height alone do not
    // prove there are pixels; IsValidImage does.
    format = inFormat;
    width = inWidth;
    height = inHeight;
    rowBytes = RowBytesOf(inWidth, inFormat);
    pixels = AllocateBuffer(inWidth, inHeight, inFormat);
}

Image::~Image() { FreeBuffer(); }

// Changes the description without converting pixels: a kept buffer still holds its old bytes. At 4
// bytes a pixel, going from 64x64 to 32x32 keeps the 16384-byte buffer when shrinkAllowed is false
// and reallocates when it is true.
void Image::SetImage(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, bool shrinkAllowed)
{
    const int64_t oldSize = static_cast<int64_t>(height) * rowBytes + GetBytesFromTextureFormat(format);
    format = newFormat;
    width = newWidth;
    height = newHeight;
    rowBytes = RowBytesOf(newWidth, newFormat);
    const int64_t newSize = static_cast<int64_t>(height) * rowBytes + GetBytesFromTextureFormat(format);
    const bool describable = IsPlainImageFormat(newFormat) && newWidth > 0 && newHeight > 0;
    // The old buffer is kept only when there is one and the new description may carry pixels:
    // keeping "nothing" for a plain image would leave it without the pixels it reports.
    const bool keep = pixels != nullptr && describable && ((!shrinkAllowed && oldSize >= newSize) || (shrinkAllowed && oldSize == newSize));
    if (keep)
        return;
    FreeBuffer();
    pixels = AllocateBuffer(newWidth, newHeight, newFormat);
}

void Image::SetImage(const ImageReference& source, bool shrinkAllowed)
{
    if (&source == static_cast<const ImageReference*>(this))
        return;
    // A view into this image's own pixels (a clip of it, say) would be read after a
    // reallocation freed them: build the new buffer first instead.
    if (pixels != nullptr && source.pixels != nullptr && source.pixels >= pixels &&
        source.pixels < pixels + static_cast<size_t>(height) * static_cast<size_t>(rowBytes) + 16)
    {
        // Size and format are passed by value, and the old buffer is freed only after the copy.
        ReformatImage(source, source.width, source.height, source.format, kBlitCopy);
        return;
    }
    SetImage(source.width, source.height, source.format, shrinkAllowed);
    // With an empty source there is nothing to copy, and the image is left with its new
    // description only.
    if (IsValidImage() && source.IsValidImage())
        BlitImage(source, kBlitCopy);
}

// Converts into a new buffer before letting go of the old one. If no buffer can be made, the old
// pixels are still freed and the image ends up with the new description and null pixels.
void Image::ReformatImage(const ImageReference& source, int32_t newWidth, int32_t newHeight, TextureFormat newFormat, BlitMode mode)
{
    uint8_t* buffer = AllocateBuffer(newWidth, newHeight, newFormat);
    const int32_t newRowBytes = RowBytesOf(newWidth, newFormat);
    if (buffer != nullptr)
    {
        ImageReference target(newWidth, newHeight, newRowBytes, newFormat, buffer);
        target.BlitImage(source, mode);
    }
    // Freed last, so the source may be this image.
    FreeBuffer();
    format = newFormat;
    width = newWidth;
    height = newHeight;
    rowBytes = newRowBytes;
    pixels = buffer;
}

void Image::ReformatImage(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, BlitMode mode)
{
    // Nothing would change, so the copy is saved and pointers to the pixels stay valid.
    if (newWidth == width && newHeight == height && newFormat == format)
        return;
    ReformatImage(*this, newWidth, newHeight, newFormat, mode);
}

// --- Free functions ------------------------------------------------------------------------------

void FlipImageVertically(ImageReference& image) { image.FlipImageY(); }

// Repeats the last used column to the right and then the last used row downwards. In a 4x4 image
// with 3x2 used, column 3 of rows 0 and 1 copies column 2, then rows 2 and 3 copy row 1. Columns
// must go first, so that the copied row already has its right border and the corner is filled.
void PadImageBorder(ImageReference& image, int32_t usedWidth, int32_t usedHeight)
{
    if (!image.IsValidImage() || usedWidth < 1 || usedHeight < 1)
        return;
    usedWidth = std::min(usedWidth, image.width);
    usedHeight = std::min(usedHeight, image.height);
    const int32_t bpp = GetBytesFromTextureFormat(image.format);
    for (int32_t y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + static_cast<int64_t>(usedWidth - 1) * bpp;
        for (int32_t x = usedWidth; x < image.width; ++x)
            std::memcpy(row + static_cast<int64_t>(x) * bpp, edge, static_cast<size_t>(bpp));
    }
    const uint8_t* last = image.GetRowPtr(usedHeight - 1);
    const size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(bpp);
    for (int32_t y = usedHeight; y < image.height; ++y)
        std::memcpy(image.GetRowPtr(y), last, rowBytes);
}

TextureFormat ChooseResampleWorkingFormat(TextureFormat source, TextureFormat destination)
{
    // The order is the preference: the first entry equal to the source or to a permitted
    // destination wins. Source 5 with a permitted destination 4 gives 4, which stands earlier.
    static const TextureFormat kCandidates[] = { 1, 3, 8, 4, 14, 5, 23, 6, 20 };
    // A destination without alpha is ruled out when the source has alpha, which would otherwise be
    // lost before resampling.
    const bool destinationAllowed = !HasAlphaTextureFormat(source) || HasAlphaTextureFormat(destination);
    for (TextureFormat f : kCandidates)
        if (f == source || (f == destination && destinationAllowed))
            return f;
    // When no candidate matched, packed formats are widened. The 4444 formats are tested before
    // RGB565, so a pair of both gets a working format with alpha.
    if (source == kTexFormatARGB4444 || destination == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (source == kTexFormatRGBA4444 || destination == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (source == kTexFormatRGB565 || destination == kTexFormatRGB565)
        return kTexFormatRGB24;
    // Tells the caller that no working format was found for this pair.
    return kTexFormatNone;
}
