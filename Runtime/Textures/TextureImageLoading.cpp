/*
 * Decodes image file bytes into a Texture2D and, where asked and supported, encodes the pixels as
 * DXT5. LoadImageIntoTexture picks a decoder by the first byte, and LoadWithDecoder reads the
 * header, has PrepareTextureForDecode size the texture and choose the target, then decodes.
 * Uncompressed pixels go straight into the texture's level 0. With compression the texture is
 * already DXT5 while its RGBA32 pixels wait in the scratch buffer, so scratch has to survive until
 * CompressDecodedPixels has filled the blocks.
 */
#include "Runtime/Textures/TextureImageLoading.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/ImageDecoder.h"
#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Images/TextureCompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>

namespace textureimageloading_detail
{
using SizeCheck = bool (*)(int32_t width, int32_t height, size_t size);

// The order of the steps decides what a failure leaves behind: until PrepareTextureForDecode is
// called the texture is untouched, afterwards it may have a new size and format. With compress
// set, textureFormat is ignored in favour of DXT5.
bool LoadWithDecoder(ImageDecoder& decoder, Texture2D& texture, const uint8_t* data, size_t size, bool compress, int32_t textureFormat,
                     dynamic_array<uint8_t>& scratch, SizeCheck sizeFitsFile = nullptr)
{
    // The decoder is given a pointer to this local, so it must not read any more once this
    // function has returned.
    ImageMemorySource source{ data, data != nullptr ? size : 0 };
    if (data == nullptr || size == 0)
        decoder.MarkFailed();
    else
        decoder.Open(&source, &MemorySourceRead);
    // A header that did not parse leaves the texture as it was.
    if (decoder.HasFailed())
        return false;
    // Has to run before the texture is prepared, since that step allocates for whatever size the
    // header claims. The JPEG load passes no check.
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

// The decoded RGBA32 level 0 in scratch (room for its whole chain when the texture has one) into
// the texture's DXT5 blocks, level by level; levels below 1 x 1 of the decoded chain (a chain
// counted on block-rounded sizes) repeat its last level.
bool CompressDecodedPixels(Texture2D& texture, dynamic_array<uint8_t>& scratch)
{
    const int32_t width = texture.GetDataWidth(), height = texture.GetDataHeight();
    uint8_t* blocks = texture.GetRawImageData(0);
    if (texture.GetTextureFormat() != kTexFormatDXT5 || blocks == nullptr || scratch.empty())
        return false;
    // The two counts can differ. If the texture has 4 levels and a 5 x 5 picture decodes to 3 (5,
    // 2, 1), level 3 is encoded from source level 2.
    const int32_t levels = texture.GetMipCount();
    const int32_t decodedLevels = levels > 1 ? CalculateMipMapCount3D(width, height, 1) : 1;
    // CreateMipMap writes its levels into scratch behind level 0, so the room is checked first.
    // For 5 x 5 with 3 levels that is (25 + 4 + 1) * 4 = 120 bytes.
    if (scratch.size() < CalculateImageMipMapSize(width, height, kTexFormatRGBA32, decodedLevels))
        return false;
    if (decodedLevels > 1)
        CreateMipMap(scratch.data(), width, height, 1, kTexFormatRGBA32, decodedLevels);
    for (int32_t level = 0; level < levels; ++level)
    {
        const int32_t source = std::min(level, decodedLevels - 1);
        const int32_t w = std::max(1, width >> source), h = std::max(1, height >> source);
        const uint8_t* pixels = scratch.data() + CalculateImageMipMapSize(width, height, kTexFormatRGBA32, source);
        // The offset follows level, not source, so a repeated level still fills its own blocks.
        uint8_t* destination = blocks + CalculateImageMipMapSize(width, height, kTexFormatDXT5, level);
        if (!CompressImageDXT(kTexFormatDXT5, pixels, w, h, w * 4, destination))
            return false;
    }
    return true;
}
} // namespace textureimageloading_detail

bool PrepareTextureForDecode(Texture2D& texture, int32_t textureFormat, int32_t width, int32_t height, bool compress, ImageReference* out,
                             dynamic_array<uint8_t>& scratch)
{
    using namespace textureimageloading_detail;
    // Read before InitTexture, which is given new flags; this is how a texture that had a mip
    // chain keeps one after a resize.
    const bool wantMips = (texture.GetInitFlags() & Texture2D::kInitMipmaps) != 0 || texture.GetMipCount() > 1;
    const bool sameSize = texture.HasPixelData() && texture.GetDataWidth() == width && texture.GetDataHeight() == height;
    if (!sameSize || texture.GetTextureFormat() != textureFormat)
    {
        // The fill is skipped because the decoder or the DXT5 encoder writes the pixels
        // afterwards.
        if (!texture.InitTexture(width, height, textureFormat, (wantMips ? Texture2D::kInitMipmaps : 0u) | Texture2D::kInitDontFill, 1, -1, 0))
            return false;
    }
    if (compress)
    {
        if (width < 0 || height < 0 || uint32_t(width) >= 0xFFFFFFFDu || uint32_t(height) >= 0xFFFFFFFDu)
            return false;
        const size_t pixels = size_t(width) * size_t(height);
        // Dividing back detects a product that wrapped. With a 32-bit size_t, 65536 x 65536
        // becomes 0, and 0 / 65536 is not 65536.
        if (height != 0 && pixels / size_t(height) != size_t(width))
            return false;
        // Must agree with the level count CompressDecodedPixels computes, or its size check
        // refuses the buffer.
        const int32_t mips = wantMips ? CalculateMipMapCount3D(width, height, 1) : 1;
        // The image handed out points into this buffer, so scratch must not be resized again
        // before decoding and compression are done.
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
    // One filter byte, then the row at one bit a pixel, rounded up to bytes. A 100-byte file may
    // inflate to 103200 bytes: 1024 x 1024 needs 1024 * 129 = 132096 and is refused, 800 x 1000
    // needs 101000 and passes. The 64-bit products cannot overflow for 32-bit sides.
    const uint64_t rowBytes = 1 + (uint64_t(width) + 7) / 8;
    return uint64_t(height) * rowBytes <= kMaxDeflateRatio * uint64_t(size);
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compressRequested, bool markNonReadable)
{
    using namespace textureimageloading_detail;
    texture.UnshareTextureData();
    // Without DXT5 support the request is dropped quietly and the image loads uncompressed.
    const bool compress = compressRequested && GetGraphicsCapabilities().textureFormatSupported[kTexFormatDXT5];
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    bool decoded = false;
    bool compressed = false;
    if (data != nullptr && size > 0)
    {
        if (data[0] == 0xFF)
            decoded = LoadJpegIntoTexture(texture, data, size, compress, kTexFormatRGB24, scratch);
        else if (data[0] == 0x89)
            decoded = LoadPngIntoTexture(texture, data, size, compress, kTexFormatARGB32, scratch);
        if (decoded && compress)
            compressed = CompressDecodedPixels(texture, scratch);
    }
    if (!decoded)
    {
        // Flags of 0 leave out kInitMipmaps, so the placeholder has a single level even if the
        // texture had a chain.
        if (!texture.InitTexture(kPlaceholderImageSize, kPlaceholderImageSize, kTexFormatRGB24, 0, 1, -1, 0))
            return false;
        texture.UnshareTextureData();
        std::memcpy(texture.GetRawImageData(0), kPlaceholderImageRGB24, sizeof(kPlaceholderImageRGB24));
    }
    // A DXT texture whose blocks were never written holds no picture.
    const int32_t format = texture.GetTextureFormat();
    // Reached with a DXT format when decoding worked but CompressDecodedPixels did not; the
    // placeholder is RGB24 and passes.
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5 && !compressed)
        return false;
    scratch.clear_dealloc();
    // Comes last because the compression and the placeholder copy both write through the raw image
    // data.
    if (markNonReadable)
        texture.MakeNoLongerReadable();
    return true;
}

// When the load returns false, nothing is uploaded.
bool LoadImageAndUpload(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    if (!LoadImageIntoTexture(texture, data, size, compress, markNonReadable))
        return false;
    // A compressed texture got its mip chain from the decoded pixels; blocks cannot be rebuilt.
    if (IsCompressedTextureFormat(texture.GetTextureFormat()))
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
    return true;
}
