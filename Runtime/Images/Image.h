// Image buffers: ImageReference, a view of uncompressed pixels someone else owns, and Image, the
// same with owned pixels; clipping, flipping, clearing and the blit (ImageBlit.cpp: row functions
// chosen by format for conversion, point and bilinear scaling, ARGB32 as the pivot; the
// high-quality resampler is ImageResample.cpp). Stands on the format table of this library. An
// image is used by one thread at a time.
#pragma once

#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

typedef Color32 ColorRGBA32;

enum BlitMode : int32_t
{
    kBlitCopy = 0,     // overlapping top-left region, format converted, no scaling
    kBlitNearest = 1,  // nearest-sample scaling
    kBlitBilinear = 2, // bilinear scaling
    kBlitHighQuality = 3,
};

// ClearImage's mask: the colour channels (luminance included), the alpha channel.
enum : uint32_t
{
    kClearColor = 1,
    kClearAlpha = 2,
};

// The fields are public because the device back ends fill views of their own buffers; the
// constructors apply the rule that only a plain format with both sides positive carries pixels,
// and every operation checks IsValidImage before it touches pixels.
class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int32_t inWidth, int32_t inHeight, int32_t inRowBytes, TextureFormat inFormat, void* inPixels);

    bool IsValidImage() const;
    uint8_t* GetRowPtr(int32_t y) const { return pixels + static_cast<int64_t>(y) * rowBytes; }

    // Sub-rectangle view, clamped to the image; an empty result carries no pixels.
    ImageReference ClipImage(int32_t x, int32_t y, int32_t clipWidth, int32_t clipHeight) const;
    void FlipImageY();
    // Each pixel's masked channels become the colour's (fitted into the format's channels by
    // their top bits); float and half images are refused with an error.
    void ClearImage(const ColorRGBA32& color, uint32_t channelMask = kClearColor | kClearAlpha);

    // The source into this image: mode 0 copies and converts the overlapping top-left region;
    // modes 1 and 2 scale when the sizes differ; mode 3 resamples (ImageResample.cpp). Pairs of
    // formats without a converter copy nothing.
    void BlitImage(const ImageReference& source, BlitMode mode = kBlitCopy);
    // The source's top-left pixel at (x, y), both images clipped to their intersection, mode 0.
    void BlitImageAt(const ImageReference& source, int32_t x, int32_t y);
    // The same with the source read bottom-up.
    void BlitImageFlipped(const ImageReference& source, BlitMode mode = kBlitCopy);
    void BlitImageAtFlipped(const ImageReference& source, int32_t x, int32_t y);

    TextureFormat format = kTexFormatRGBA32;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0; // negative in bottom-up views
    uint8_t* pixels = nullptr;
};

// Owns a buffer of rowBytes x height bytes followed by 16 zero bytes, 16-byte aligned, from the
// general label; rowBytes is always width x bytes per pixel.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int32_t inWidth, int32_t inHeight, TextureFormat inFormat);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Re-describes the image; the old buffer stays (contents untouched) when it is big enough
    // and shrinking is not allowed, or when the sizes compare equal.
    void SetImage(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, bool shrinkAllowed);
    // Becomes a copy of the source.
    void SetImage(const ImageReference& source, bool shrinkAllowed);
    // Replaces the pixels by the source blitted into a new buffer (the source may be this image).
    void ReformatImage(const ImageReference& source, int32_t newWidth, int32_t newHeight, TextureFormat newFormat, BlitMode mode = kBlitCopy);
    void ReformatImage(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, BlitMode mode = kBlitCopy);

private:
    static uint8_t* AllocateBuffer(int32_t w, int32_t h, TextureFormat f);
    static int32_t RowBytesOf(int32_t w, TextureFormat f);
    void FreeBuffer();
};

// Reverses the row order in place when the image has pixels.
void FlipImageVertically(ImageReference& image);
// Fills the part of the image outside its used top-left rectangle by edge replication.
void PadImageBorder(ImageReference& image, int32_t usedWidth, int32_t usedHeight);
// The bottom-up view of an image: pointer on the last row, row bytes negated.
ImageReference FlippedView(const ImageReference& image);

// The formats whose pixels the blit converts and scales: the integer formats 1001, 1, 7, 3, 1002,
// 2, 5, 8, 1000, 13, 14, 4 and the float formats 18, 19, 23, 20, 6, 15, 16, 17. Between two
// images of one other format the blit only copies.
bool IsBlitImageFormat(TextureFormat format);
// Mode 3 between two images with pixels.
void BlitImageHighQuality(const ImageReference& source, ImageReference& destination);
// Mode 3's working format for a pair of formats, or 0 when there is none.
TextureFormat ChooseResampleWorkingFormat(TextureFormat source, TextureFormat destination);
// Resamples between two images of the same working format (one of 1, 3, 8, 4, 14, 5, 23, 6, 20);
// false for any other format.
bool ResampleImage(const ImageReference& source, ImageReference& destination);
// How many times ResampleImage ran the resampler (tests check that equal sizes never do).
uint64_t GetResampleCallCount();
