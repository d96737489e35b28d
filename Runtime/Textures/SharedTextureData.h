// SharedTextureData: the pixels of a 2D texture (one or more images, each with its packed mip
// chain, plus one padding pixel for uncompressed formats), shared by reference count with the
// graphics device while uploads are in flight (possibly on the render thread); never written
// while shared. Describes its levels as ImageReferences and extracts them scaled or padded for
// an upload. Written by the holder of its single reference; read anywhere through a reference.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstddef>
#include <cstdint>

class SharedTextureData : public ThreadSharedObject
{
public:
    // The option word: the high byte asks for memory, the low byte for the 0xCD fill.
    enum : uint16_t
    {
        kNoMemory = 0x0000,
        kAllocate = 0x0100,
        kAllocateAndFill = 0x0101,
    };

    SharedTextureData(MemLabelIdentifier label, int32_t width, int32_t height, TextureFormat format, size_t imageSize, int32_t imageCount,
                      int32_t mipCount, uint16_t options);
    // A private copy (fields and bytes) with a count of one.
    SharedTextureData(const SharedTextureData& other);

    void Release() { ThreadSharedObject::Release(m_Label); }

    // Frees the owned bytes and refers to [begin, end) without owning them: texture data read in
    // place from a loaded file, which outlives this record. A copy owns its bytes again.
    void AdoptExternalData(uint8_t* begin, uint8_t* end);
    bool OwnsData() const { return m_Data.owns_data(); }

    // (image, mip) as a view; false (out untouched) for compressed formats, a level outside the
    // chain or no data.
    bool GetImageReference(ImageReference& out, int32_t image, int32_t mip) const;
    // The same, an all-zero reference when it fails.
    ImageReference GetImageReferenceOrEmpty(int32_t image, int32_t mip) const;
    // The level that best fits the destination (pickMip) or level 0 of the image, into the
    // destination: blit mode 0 copies and repeats the last column and row outwards, the others
    // scale. Compressed levels are decoded first; false when they cannot be.
    bool ExtractImage(ImageReference& destination, BlitMode mode, bool pickMip, int32_t image) const;
    // The best-fitting level's blocks into a compressed image of destinationWidth x
    // destinationHeight (the rest of its blocks cleared).
    bool CopyBlocksPadded(uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, int32_t image) const;
    // The level whose size best fits a destination size.
    int32_t PickMipLevel(int32_t destinationWidth, int32_t destinationHeight) const;

    bool HasData() const { return !m_Data.empty(); }
    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    // Image i's bytes, null without memory or outside the images.
    uint8_t* GetImageData(int32_t image);
    const uint8_t* GetImageData(int32_t image) const;
    size_t GetImageSize() const { return m_ImageSize; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetMipCount() const { return m_MipCount; }
    MemLabelIdentifier GetLabel() const { return m_Label; }

private:
    dynamic_array<uint8_t, 32> m_Data;
    int32_t m_Width;
    int32_t m_Height;
    TextureFormat m_Format;
    size_t m_ImageSize;
    int32_t m_ImageCount;
    int32_t m_MipCount;
    MemLabelIdentifier m_Label;
};

// Bytes of padding after the images: one pixel of an uncompressed format, none for block formats.
size_t GetTexturePaddingBytes(TextureFormat format);
// A side of mip level n: the side shifted right by n, never below 1.
inline int32_t GetMipLevelSide(int32_t side, int32_t level)
{
    return (side >> level) > 1 ? (side >> level) : 1;
}
// Both sides powers of two (0 counting as one).
inline bool IsPowerOfTwoOrZero(int32_t v)
{
    return v >= 0 && (v & (v - 1)) == 0;
}
