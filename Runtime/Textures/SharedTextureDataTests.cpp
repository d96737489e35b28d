/*
 * Checks how the pixel record allocates, addresses and adopts its bytes, using small RGBA32 shapes
 * whose sizes can be worked out by hand. Each test builds a record directly and compares sizes,
 * addresses or byte values. No graphics device is involved.
 */
#include "Runtime/Textures/SharedTextureData.h"

#include "Runtime/Images/TextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
TEST(SharedTextureData, TheOptionWordDecidesAllocationAndFill)
{
    struct Case
    {
        uint16_t options;
        bool allocated;
        bool filled;
    };
    // The last case sets only the fill byte, showing that it does not allocate by itself.
    for (const Case& c : { Case{ 0x0100, true, false }, Case{ 0x0101, true, true }, Case{ 0x0001, false, false } })
    {
        SCOPED_TRACE(c.options);
        SharedTextureData data(kMemTexture, 4, 4, kTexFormatRGBA32, 64, 2, 1, c.options);
        EXPECT_EQ(data.HasData(), c.allocated);
        if (c.allocated)
        {
            EXPECT_EQ(data.GetDataSize(), 2u * 64u + 4u) << "two images and one padding pixel";
            // The scan runs to the end of the block, so the padding pixel must carry the fill too.
            const bool allCD = std::all_of(data.GetData(), data.GetData() + data.GetDataSize(), [](uint8_t b) { return b == 0xCD; });
            EXPECT_EQ(allCD, c.filled);
        }
        data.Release();
    }
}

TEST(SharedTextureData, AMipLevelPastTheSidesDescribesOnePixel)
{
    // Nine levels take 256 down to 1. The height reaches 1 at level 7, so at level 8 its shift
    // gives 0 and must be raised to 1.
    const size_t size = CalculateImageMipMapSize(256, 128, kTexFormatRGBA32, 9);
    SharedTextureData data(kMemTexture, 256, 128, kTexFormatRGBA32, size, 1, 9, SharedTextureData::kAllocate);
    ImageReference level;
    ASSERT_TRUE(data.GetImageReference(level, 0, 8));
    EXPECT_EQ(level.width, 1);
    EXPECT_EQ(level.height, 1);
    EXPECT_EQ(level.pixels, data.GetData() + CalculateImageMipMapSize(256, 128, kTexFormatRGBA32, 8));
    const ImageReference empty = data.GetImageReferenceOrEmpty(1, 0);
    EXPECT_EQ(empty.pixels, nullptr) << "no second image";
    EXPECT_EQ(empty.width, 0);
    data.Release();
}

TEST(SharedTextureData, AdoptedBytesAreReferredToAndACopyOwnsItsOwn)
{
    // Sixteen bytes for the 2x2 pixels plus one padding pixel of four; the vector is declared
    // first so that it outlives the record.
    std::vector<uint8_t> file(16 + 4, 7);
    SharedTextureData data(kMemTexture, 2, 2, kTexFormatRGBA32, 16, 1, 1, SharedTextureData::kAllocate);
    data.AdoptExternalData(file.data(), file.data() + file.size());
    EXPECT_FALSE(data.OwnsData());
    EXPECT_EQ(data.GetData(), file.data());
    ImageReference level;
    ASSERT_TRUE(data.GetImageReference(level, 0, 0));
    EXPECT_EQ(level.pixels, file.data());
    SharedTextureData* copy = new SharedTextureData(data);
    EXPECT_TRUE(copy->OwnsData());
    EXPECT_NE(copy->GetData(), file.data());
    // A byte value is compared as well, since a different address alone would not show that the
    // contents were copied.
    EXPECT_EQ(copy->GetData()[3], 7);
    copy->Release();
    data.Release();
}
} // namespace
