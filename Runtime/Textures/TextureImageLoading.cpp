#include "Runtime/Textures/TextureImageLoading.h"

#include "Runtime/Images/ImageDecoder.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace textureimageloading_detail
{
using SizeCheck = bool (*)(int32_t width, int32_t height, size_t size);

bool LoadWithDecoder(ImageDecoder& decoder, Texture2D& texture, const uint8_t* data, size_t size, bool compress, int32_t textureFormat,
                     dynamic_array<uint8_t>& scratch, SizeCheck sizeFitsFile = nullptr)
{
    ImageMemorySource source{ data, data != nullptr ? size : 0 };
    if (data == nullptr || size == 0)
        decoder.MarkFailed();
    else
        decoder.Open(&source, &MemorySourceRead);
    // A header that did not parse leaves the texture as it was.
    if (decoder.HasFailed())
        return false;
    if (sizeFitsFile != nullptr && !sizeFitsFile(decoder.GetWidth(), decoder.GetHeight(), size))
        return false;
    ImageReference image;
    if (!PrepareTextureForDecode(texture, compress ? kTexFormatDXT5 : textureFormat, decoder.GetWidth(), decoder.GetHeight(), compress, &image,
                                 scratch))
        return false;
    // Texture rows run bottom-up, file rows top-down.
    decoder.Decode(image.pixels, image.rowBytes, true, image.format);
    if (decoder.HasFailed())
    {
        scratch.clear_dealloc();
        return false;
    }
    return true;
}
} // namespace textureimageloading_detail

bool PrepareTextureForDecode(Texture2D& texture, int32_t textureFormat, int32_t width, int32_t height, bool compress, ImageReference* out,
                             dynamic_array<uint8_t>& scratch)
{
    using namespace textureimageloading_detail;
    const bool wantMips = (texture.GetInitFlags() & Texture2D::kInitMipmaps) != 0 || texture.GetMipCount() > 1;
    const bool sameSize = texture.HasPixelData() && texture.GetDataWidth() == width && texture.GetDataHeight() == height;
    if (!sameSize || texture.GetTextureFormat() != textureFormat)
    {
        if (!texture.InitTexture(width, height, textureFormat, (wantMips ? Texture2D::kInitMipmaps : 0u) | Texture2D::kInitDontFill, 1, -1, 0))
            return false;
    }
    if (compress)
    {
        if (width < 0 || height < 0 || uint32_t(width) >= 0xFFFFFFFDu || uint32_t(height) >= 0xFFFFFFFDu)
            return false;
        const size_t pixels = size_t(width) * size_t(height);
        if (height != 0 && pixels / size_t(height) != size_t(width))
            return false;
        const int32_t mips = wantMips ? CalculateMipMapCount3D(width, height, 1) : 1;
        scratch.resize_uninitialized(CalculateImageMipMapSize(width, height, kTexFormatRGBA32, mips));
        *out = ImageReference(width, height, width * 4, kTexFormatRGBA32, width > 0 && height > 0 ? scratch.data() : nullptr);
        return true;
    }
    return texture.GetWriteImageReference(*out, 0, 0);
}

bool LoadJpegIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int32_t textureFormat,
                         dynamic_array<uint8_t>& scratch)
{
    JpegDecoder decoder;
    return textureimageloading_detail::LoadWithDecoder(decoder, texture, data, size, compress, textureFormat, scratch);
}

bool LoadPngIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, int32_t textureFormat,
                        dynamic_array<uint8_t>& scratch)
{
    PngDecoder decoder;
    return textureimageloading_detail::LoadWithDecoder(decoder, texture, data, size, compress, textureFormat, scratch,
                                                       &PngSizeFitsItsFile);
}

// Deflate codes at most 258 bytes in a 2-bit code, so a stream inflates to at most 1032 times its
// size. The size a header states is the sender's word; the file's length is not.
bool PngSizeFitsItsFile(int32_t width, int32_t height, size_t size)
{
    constexpr uint64_t kMaxDeflateRatio = 1032;
    if (width <= 0 || height <= 0)
        return true; // refused by the texture's own checks
    const uint64_t rowBytes = 1 + (uint64_t(width) + 7) / 8;
    return uint64_t(height) * rowBytes <= kMaxDeflateRatio * uint64_t(size);
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool /*compress*/, bool markNonReadable)
{
    texture.UnshareTextureData();
    // No compressor is built into this program, so the compress request is never honoured and
    // the decoded pixels stay in their uncompressed format.
    const bool compress = false;
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    bool decoded = false;
    if (data != nullptr && size > 0)
    {
        if (data[0] == 0xFF)
            decoded = LoadJpegIntoTexture(texture, data, size, compress, kTexFormatRGB24, scratch);
        else if (data[0] == 0x89)
            decoded = LoadPngIntoTexture(texture, data, size, compress, kTexFormatARGB32, scratch);
    }
    if (!decoded)
    {
        if (!texture.InitTexture(kPlaceholderImageSize, kPlaceholderImageSize, kTexFormatRGB24, 0, 1, -1, 0))
            return false;
        texture.UnshareTextureData();
        std::memcpy(texture.GetRawImageData(0), kPlaceholderImageRGB24, sizeof(kPlaceholderImageRGB24));
    }
    const int32_t format = texture.GetTextureFormat();
    if (format >= 10 && format <= 12)
        return false;
    scratch.clear_dealloc();
    if (markNonReadable)
        texture.MakeNoLongerReadable();
    return true;
}

bool LoadImageAndUpload(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    if (!LoadImageIntoTexture(texture, data, size, compress, markNonReadable))
        return false;
    texture.UpdateImageData();
    return true;
}
