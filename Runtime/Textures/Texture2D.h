// Texture2D: a 2D texture made from code or from downloaded image bytes. Keeps its pixels (one or
// more images, each with its packed mip chain) in reference-counted shared data that is copied
// before a write when shared, rebuilds mips on the CPU for the 8-bit formats, uploads through the
// main graphics device, and offers pixel access and PNG encoding of its readable data.
// Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Textures/Texture.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The pixels of a texture: imageCount images of imageSize bytes each (level 0 first, then the
// smaller levels), shared by reference count.
class SharedTextureData
{
public:
    SharedTextureData(int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageCount, size_t imageSize);
    SharedTextureData(const SharedTextureData& other);
    SharedTextureData& operator=(const SharedTextureData&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    bool IsShared() const { return m_RefCount.load(std::memory_order_acquire) > 1; }

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetImageSize() const { return m_ImageSize; }
    size_t GetDataSize() const { return m_Data.size(); }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    int32_t GetMipCount() const { return m_MipCount; }
    int32_t GetImageCount() const { return m_ImageCount; }

private:
    ~SharedTextureData() = default;
    dynamic_array<uint8_t, 32> m_Data;
    size_t m_ImageSize;
    int32_t m_Width, m_Height, m_Format, m_MipCount, m_ImageCount;
    std::atomic<int32_t> m_RefCount{ 1 };
};

// One mip level of one image, as the pixel routines take it.
struct TextureImageView
{
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t format = 0;
};

class Texture2D : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture2D, Texture)
public:
    static constexpr int32_t kClassID = 28;
    enum { kMaxTextureSize = 16384 };
    // InitTexture flags: bit 0 asks for a mip chain.
    enum : uint32_t { kInitMipmaps = 1u };

    explicit Texture2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture2D() override;

    // Allocates imageCount images (mipCount -1: the whole chain) of the format; binds nativeTexture
    // to this texture's ID when given. Refuses, with an error logged, sizes outside 1..16384
    // ("Texture has out of range width / height"), unknown formats ("TextureFormat is invalid!"),
    // formats the device lacks ("TextureFormat %d is not supported on this platform") and sizes
    // that overflow.
    virtual bool InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags = kInitMipmaps, int32_t imageCount = 1,
                             int32_t mipCount = -1, intptr_t nativeTexture = 0);
    bool Initialize(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount, int32_t mipCount, intptr_t nativeTexture)
    {
        return InitTexture(width, height, format, flags, imageCount, mipCount, nativeTexture);
    }

    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool HasMipMap() const override { return m_MipCount > 1; }
    // The mip-map flag: a chain was asked for, so loads keep rebuilding one.
    bool GetMipMapFlag() const { return m_MipMap; }
    int32_t GetMipCount() const { return m_MipCount; }
    int32_t GetImageCount() const { return m_TexData ? m_TexData->GetImageCount() : 0; }
    // The data's format, else the stored one (5 when never set).
    int32_t GetTextureFormat() const;

    // Pixel data of an image (null when the texture holds none) and its size with mips.
    uint8_t* GetRawImageData(int32_t frame = 0);
    const uint8_t* GetRawImageData(int32_t frame = 0) const;
    size_t GetImageDataSize() const { return m_TexData ? m_TexData->GetImageSize() : 0; }
    bool HasPixelData() const { return m_TexData != nullptr; }
    // Copies shared data before a write.
    void UnshareTextureData();
    // The writable level of an image (shared data copied first); false for block formats or no data.
    bool GetWriteImageReference(TextureImageView* out, int32_t frame = 0, int32_t mip = 0);

    // Pixel operations on frame 0's level 0 unless a mip is given; colours as floats or Color32.
    void SetPixel(int32_t frame, int32_t x, int32_t y, const ColorRGBA& color);
    ColorRGBA GetPixel(int32_t frame, int32_t x, int32_t y) const;
    ColorRGBA GetPixelBilinear(int32_t frame, float u, float v) const;
    bool SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, size_t count, const ColorRGBA* colors, int32_t mip = 0, int32_t frame = 0);
    bool SetPixels32(int32_t mip, const Color32* colors, size_t count, int32_t frame = 0);
    bool GetPixels32(int32_t mip, Color32* colors, size_t count, int32_t frame = 0) const;

    // Rebuilds the mips of every image from level 0 (8-bit formats; others keep their levels).
    void RebuildMipMap();
    // Uploads every level to the device; afterwards drops the CPU copy when the texture was
    // marked to (the data is gone and the texture no longer readable).
    void UploadTexture(bool rebuildMips);
    // (update mipmaps, make no longer readable).
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // After the next upload the CPU copy is freed.
    void SetDropCPUCopyAfterUpload(bool drop) { m_DropCPUCopy = drop; }
    bool GetDropCPUCopyAfterUpload() const { return m_DropCPUCopy; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }

    // PNG of frame 0's level 0 (format 3 or 4 depending on alpha) into the buffer; false, with the
    // reason logged, for compressed formats, no data or an empty encoding.
    bool EncodeImagePNG(dynamic_array<uint8_t>& buffer) const;

private:
    void FreeTextureData();
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Format = -1;
    int32_t m_MipCount = 1;
    bool m_MipMap = false;
    bool m_DropCPUCopy = false;
    SharedTextureData* m_TexData = nullptr;
};

// A new empty Texture2D with an instance ID: constructed, reset to defaults and awoken with the mode.
Texture2D* CreateTexture2DObject(int32_t awakeMode, MemLabelIdentifier label);
