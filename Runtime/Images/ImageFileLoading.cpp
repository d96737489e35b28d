/*
 * Turns pixel rows into PNG bytes by first settling on RGBA32 or RGB24, so the encoder is handed
 * no other layout. Pixels already in the chosen layout are encoded straight from the caller's
 * memory with the caller's stride. The file variant encodes into a temporary buffer first, so a
 * failed encode leaves the path untouched.
 */
#include "Runtime/Images/ImageFileLoading.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/PixelFormatConversion.h"

// Each name stands for three bytes, so eight of them make one 24-byte row. Both are undefined
// right after the table to keep such short names out of the code below.
#define W 255, 255, 255
#define R 255, 0, 0
const uint8_t kPlaceholderImageRGB24[kPlaceholderImageSize * kPlaceholderImageSize * 3] = {
    W, W, W, R, R, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, W, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, R, R, W, W, //
    W, R, R, W, W, R, R, W, //
    W, R, R, W, W, R, R, W, //
    W, W, R, R, R, R, W, W, //
};
#undef W
#undef R

bool TextureFormatHasAlpha(int32_t f) { return HasAlphaTextureFormat(f); }

bool EncodeImageToPNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, ImageByteBuffer& buffer)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    const TextureFormat target = HasAlphaTextureFormat(textureFormat) ? kTexFormatRGBA32 : kTexFormatRGB24;
    const uint8_t* source = pixels;
    int32_t stride = rowStride;
    // Declared outside the branch because source may point into its pixels until EncodePNG
    // returns.
    Image converted;
    if (textureFormat != target)
    {
        // A format without an unpacker would leave the converted image unwritten.
        const ImageReference from(width, height, rowStride, textureFormat, const_cast<uint8_t*>(pixels));
        converted.SetImage(width, height, target, true);
        if (!ConvertImagePixels(from, converted))
            return false;
        source = converted.pixels;
        stride = converted.rowBytes;
    }
    buffer.reserve(4096);
    const bool encoded = EncodePNG(source, width, height, stride, target, buffer, &AppendBytes);
    return encoded && !buffer.empty();
}

bool EncodeImageToPNGFile(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, const core::string& path)
{
    ImageByteBuffer buffer(kMemTempAlloc);
    if (!EncodeImageToPNG(pixels, width, height, rowStride, textureFormat, buffer))
        return false;
    return WriteBytesToFile(buffer.data(), buffer.size(), path);
}
