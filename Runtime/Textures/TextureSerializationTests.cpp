// The stored forms of Texture2D, Texture2DArray and Texture3D: round trips, older data, and
// headers or byte counts that do not match (read what fits, drop what cannot be held, never
// read or write past the storage).
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

#include <gtest/gtest.h>

#include <vector>

using namespace texturetest;

namespace textureserializationtests
{
// Reads the bytes through the name-checked path, where the tree tells the reader which fields were
// stored. The version 1 test needs this, because its data holds m_MipMap where newer data holds
// m_MipCount.
void ReadObjectSafeFrom(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    // The reader works on this buffer, so the buffer is declared first and outlives it.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    ReadObjectSafe(object, tree, reader, 0, data.size(), 0);
}

// A stored Texture2D written field by field, so that a test can give it any header, any byte
// count and the older mip flag.
struct StoredTexture2D
{
    // Chooses which mip field Transfer writes: 1 stores the flag, any other value stores the
    // count.
    int version = 2;
    core::string name = "stored";
    // The defaults agree with one another: 2 x 2 pixels of 4 bytes make the 16 bytes of one image.
    // A test that changes one of these fields makes a header that contradicts itself unless it
    // changes the others too.
    int32_t width = 2, height = 2, completeImageSize = 16, format = kTexFormatRGBA32, mipCount = 1;
    bool mipMap = false; // version 1
    bool readable = true;
    int32_t imageCount = 1, dimension = 2;
    GLTextureSettings settings;
    int32_t lightmapFormat = 0, colorSpace = 1;
    // Sixteen bytes, one whole image of the default header. Nothing ties this count to
    // completeImageSize or imageCount, so a test can store more or fewer bytes than the header
    // claims.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16, 0x42);
    StreamingInfo stream;
    static const char* GetTypeString() { return "Texture2D"; }
    template<class T>
    void Transfer(T& t)
    {
        // The order of the calls below is the stored layout. A streamed read finds fields by
        // position alone, so a field moved here would shift everything after it.
        t.SetVersion(version);
        t.Transfer(name, "m_Name");
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(completeImageSize, "m_CompleteImageSize");
        t.Transfer(format, "m_TextureFormat");
        if (version == 1)
            t.Transfer(mipMap, "m_MipMap");
        else
            t.Transfer(mipCount, "m_MipCount");
        t.Transfer(readable, "m_IsReadable");
        // Pads after the one-byte flags so that the 32-bit counts that follow start aligned.
        // Version 1 has two such flags here, version 2 has one.
        t.Align();
        t.Transfer(imageCount, "m_ImageCount");
        t.Transfer(dimension, "m_TextureDimension");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(lightmapFormat, "m_LightmapFormat");
        t.Transfer(colorSpace, "m_ColorSpace");
        // The stored byte count comes from the vector and not from the header, which is what lets
        // the mismatch cases below disagree with it.
        uint32_t size = static_cast<uint32_t>(bytes.size());
        t.TransferTypelessData(&size, "image data");
        t.TransferTypelessDataBytes(size, bytes.data());
        t.Transfer(stream, "m_StreamData");
    }
};

// Both forms of a stored texture: the streamed bytes, and the tree for the name-checked read.
struct StoredForms
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};
// Makes the tree and the bytes from the same Transfer of the same object, so the two describe one
// layout, including the version's choice of mip field. Set the fields before calling: later
// changes to the object reach neither form.
StoredForms Store(StoredTexture2D& stored)
{
    StoredForms forms;
    transfertest::GenerateTree(stored, forms.tree);
    forms.bytes = transfertest::WriteStreamed(stored);
    return forms;
}
} // namespace textureserializationtests

using namespace textureserializationtests;

TEST(TextureSerialization, Texture2DRoundTripsItsPixelsAndSettings)
{
    TextureScope source;
    // Two images, so that the test also covers the step from one image to the next.
    ASSERT_TRUE(source->InitTexture(8, 4, kTexFormatRGB24, Texture2D::kInitMipmaps, 2));
    source->SetName("source");
    // The accessor hands out const bytes, and the test writes through them to give the texture its
    // pattern.
    uint8_t* data = const_cast<uint8_t*>(source->GetRawImageData(0));
    // The images lie one after the other, each GetImageDataSize() bytes long with its mips, so
    // twice that size covers the whole storage. The pattern counts up and starts again after 256
    // bytes, which shows up bytes that arrive shifted.
    for (size_t i = 0; i < source->GetImageDataSize() * 2; ++i)
        data[i] = uint8_t(i);
    // These three values are set so that the copy has to take them from the data: trilinear
    // filtering, anisotropy 4 and usage mode 3 are checked after the read.
    source->GetSettingsForWrite().m_FilterMode = kTexFilterTrilinear;
    source->GetSettingsForWrite().m_Aniso = 4;
    source->SetUsageMode(3);
    const std::vector<uint8_t> bytes = WriteTexture(*source);

    TextureScope copy;
    ReadTexture(*copy, bytes);
    EXPECT_STREQ("source", copy->GetName());
    EXPECT_EQ(8, copy->GetDataWidth());
    EXPECT_EQ(4, copy->GetDataHeight());
    EXPECT_EQ(kTexFormatRGB24, copy->GetTextureFormat());
    EXPECT_EQ(source->GetMipCount(), copy->GetMipCount());
    EXPECT_EQ(2, copy->GetImageCount());
    EXPECT_EQ(kTexFilterTrilinear, copy->GetFilterMode());
    EXPECT_EQ(4, copy->GetAnisoLevel());
    EXPECT_EQ(3, copy->GetUsageMode());
    // Fatal on a mismatch, because the comparison below reads the copy's storage over a range
    // computed from these sizes.
    ASSERT_EQ(source->GetImageDataSize(), copy->GetImageDataSize());
    EXPECT_EQ(std::vector<uint8_t>(data, data + source->GetImageDataSize() * 2),
              std::vector<uint8_t>(copy->GetRawImageData(0), copy->GetRawImageData(0) + copy->GetImageDataSize() * 2));
    EXPECT_EQ(bytes, WriteTexture(*copy)); // written again, the same bytes
}

TEST(TextureSerialization, AVersionOneMipFlagGivesTheChainOfTheGLSize)
{
    // 100 x 60: 7 levels at its own size, 8 at the 128 x 64 a device without NPOT uploads.
    struct Case
    {
        int npot;
        bool mipMap;
        int expectedMips;
    };
    // Halving 100 gives 100, 50, 25, 12, 6, 3, 1, which is 7 levels; from 128 down to 1 there are
    // 8. Restricted support (npot 1) counts like none at all, since a mip chain there takes the
    // rounded-up size. Without the flag there is one level whatever the size.
    const Case cases[] = { { 2, true, 7 }, { 0, true, 8 }, { 1, true, 8 }, { 2, false, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "npot " << c.npot << " mipMap " << c.mipMap);
        // In place before the read, because the level count is derived from the device's NPOT
        // support while reading.
        TextureDeviceScope scope({}, c.npot);
        StoredTexture2D stored;
        stored.version = 1;
        stored.width = 100;
        stored.height = 60;
        stored.mipMap = c.mipMap;
        // The bytes are sized for the expected number of levels at 100 x 60, not at the rounded-up
        // size. For 8 levels the chain of 100 x 60 simply goes on one level past its 1 x 1.
        stored.completeImageSize = int32_t(CalculateImageMipMapSize(100, 60, kTexFormatRGBA32, c.expectedMips));
        stored.bytes.assign(size_t(stored.completeImageSize), 0x11);
        const StoredForms forms = Store(stored);
        TextureScope texture;
        LogCapture log;
        ReadObjectSafeFrom(*texture, forms.tree, forms.bytes);
        // A silent log shows that the derived level count fits the stored image size; an image
        // size below its chain is reported as invalid, as the next test shows.
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(c.expectedMips, texture->GetMipCount());
        // The rounded-up size sets the number of levels only: the texture keeps its stored width.
        EXPECT_EQ(100, texture->GetDataWidth());
        ASSERT_TRUE(texture->HasPixelData());
        EXPECT_EQ(0x11, texture->GetRawImageData(0)[0]);
    }
}

TEST(TextureSerialization, Texture2DBytesThatDoNotMatchTheHeader)
{
    struct Case
    {
        const char* name;
        int32_t width, completeImageSize, imageCount;
        size_t byteCount;
        bool pixels;          // storage with bytes afterwards
        size_t matching;      // leading bytes that arrive
        const char* message;  // nullptr: none
    };
    // Extra bytes are tolerated and missing ones are not. A 2 x 2 RGBA32 image takes 16 bytes and
    // its storage 20, so of 40 stored bytes 20 are read and 20 skipped. Two images need 32 bytes,
    // so with 20 stored nothing is kept, not even the first whole image. The last four rows fail
    // on the header itself, before the byte count matters.
    const Case cases[] = {
        { "exact", 2, 16, 1, 16, true, 16, nullptr },
        { "past the storage", 2, 16, 1, 40, true, 20, "Texture2D 'stored' holds 40 bytes of pixels where its size allows 20: the rest is skipped" },
        { "short of the images", 2, 16, 2, 20, false, 0, "Texture2D 'stored' holds 20 bytes of pixels where its size needs 32: its pixels are dropped" },
        { "an image size below its chain", 2, 8, 1, 8, false, 0, "Texture2D 'stored' has an invalid stored size (2x2, format 4, 1 mips, 1 images of 8 bytes)" },
        { "too wide", 20000, 16, 1, 16, false, 0, "Texture2D 'stored' has an invalid stored size" },
        { "a negative image count", 2, 16, -1, 16, false, 0, "Texture2D 'stored' has an invalid stored size" },
        { "a negative image size", 2, -16842664, 1, 16, false, 0, "Texture2D 'stored' has an invalid stored size" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredTexture2D stored;
        stored.width = c.width;
        stored.completeImageSize = c.completeImageSize;
        stored.imageCount = c.imageCount;
        stored.bytes.resize(c.byteCount);
        // Values start at 1, so a byte that arrived can be told from one that was left at zero.
        for (size_t i = 0; i < c.byteCount; ++i)
            stored.bytes[i] = uint8_t(i + 1);
        stored.stream.path = "after.resS"; // read after the pixels: the reader must land on it
        stored.stream.offset = 7;
        const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
        TextureScope texture;
        LogCapture log;
        ReadTexture(*texture, bytes);
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
            // One problem gives one message: a rejected header must not also be reported as a byte
            // count that does not match.
            EXPECT_EQ(1u, log.Entries().size());
        }
        else
            EXPECT_TRUE(log.Entries().empty());
        // The stream reference has to survive in every row, including those whose pixels are
        // dropped, so the reader must step over exactly the stored byte count, whatever it kept.
        EXPECT_EQ("after.resS", texture->GetStreamData().path);
        EXPECT_EQ(7u, texture->GetStreamData().offset);
        const uint8_t* data = texture->HasPixelData() ? texture->GetRawImageData(0) : nullptr;
        EXPECT_EQ(c.pixels, data != nullptr);
        // Stops at 16, the bytes of the image itself. The row with 20 matching bytes has four more
        // past the image that are not compared.
        for (size_t i = 0; data != nullptr && i < c.matching && i < 16; ++i)
            EXPECT_EQ(uint8_t(i + 1), data[i]) << i;
    }
}

// A process with a smaller memory budget lowers the largest claim a stored texture may make:
// one past it is read as corrupt data (no storage, however readable), one within it as before.
TEST(TextureSerialization, Texture2DClaimPastTheLargestStoredSizeIsDropped)
{
    // Saves the process-wide limit when constructed and puts it back when the test ends, by
    // whichever path, so that later tests read with the usual limit.
    struct Restore
    {
        uint64_t bytes = Texture2D::GetLargestStoredPixelBytes();
        ~Restore() { Texture2D::SetLargestStoredPixelBytes(bytes); }
    } restore;
    // Exactly two images of 16 bytes. Two images claim 32 and are accepted, so the limit itself is
    // still allowed; three claim 48 and are refused.
    Texture2D::SetLargestStoredPixelBytes(32);
    for (const int32_t imageCount : { 2, 3 })
    {
        SCOPED_TRACE(imageCount);
        StoredTexture2D stored;
        stored.width = 2;
        stored.completeImageSize = 16;
        stored.imageCount = imageCount;
        // No inline bytes: the claim is judged from the header's sizes, before a single pixel byte
        // is at hand.
        stored.bytes.clear();
        stored.stream.path = "pixels.resS";
        stored.stream.size = uint32_t(16 * imageCount);
        TextureScope texture;
        LogCapture log;
        ReadTexture(*texture, transfertest::WriteStreamed(stored));
        const bool within = imageCount == 2;
        EXPECT_EQ(within, texture->HasPixelData() && texture->GetTextureData()->HasData());
        // A refused header leaves the texture without a size as well as without storage, so
        // nothing can take the stored 2 x 2 for a shape that has pixels.
        EXPECT_EQ(within ? 2 : 0, texture->GetDataWidth());
        EXPECT_EQ(!within, log.Contains("Texture2D 'stored' has an invalid stored size (2x2, format 4, 1 mips, 3 images of 16 bytes)"));
    }
}

TEST(TextureSerialization, PixelsWithoutInlineBytesGetStorageWhenReadable)
{
    struct Case
    {
        const char* name;
        bool readable;
        const char* path;
        uint32_t streamSize;
        bool storage;
    };
    // Storage follows the readable flag alone. The row whose stream holds 8 bytes for a 16-byte
    // image still gets storage for the whole image, and an unreadable texture gets none even when
    // a stream names its pixels.
    const Case cases[] = {
        { "streamed, readable", true, "pixels.resS", 16, true },
        { "streamed, not readable", false, "pixels.resS", 16, false },
        { "streamed, readable, a file part smaller than the pixels", true, "pixels.resS", 8, true },
        { "no pixels stored, readable", true, "", 0, true },
        { "no pixels stored, not readable", false, "", 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredTexture2D stored;
        stored.readable = c.readable;
        // Clears the default 16 bytes, so the storage expected below cannot come from inline
        // pixels.
        stored.bytes.clear();
        stored.stream.path = c.path;
        stored.stream.size = c.streamSize;
        TextureScope texture;
        ReadTexture(*texture, transfertest::WriteStreamed(stored));
        // Fatal on a mismatch, since the pixel checks below go through the storage.
        ASSERT_EQ(c.storage, texture->HasPixelData() && texture->GetTextureData()->HasData());
        // Checked before the rows without storage leave the loop: a texture without pixels keeps
        // its size, unlike one whose header was refused.
        EXPECT_EQ(2, texture->GetDataWidth());
        if (!c.storage)
            continue;
        // Storage nothing has written yet reads black, never what the memory held before.
        ASSERT_GE(texture->GetTextureData()->GetDataSize(), 16u);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                const ColorRGBA pixel = texture->GetPixel(0, x, y);
                EXPECT_TRUE(pixel.r == 0 && pixel.g == 0 && pixel.b == 0 && pixel.a == 0) << x << "," << y;
            }
    }
}

TEST(TextureSerialization, ArraysAndVolumesRoundTrip)
{
    TextureDeviceScope scope;
    // Array and volume support and the layer limit are set ahead of InitTexture, whose success the
    // test relies on. The limit of 8 leaves room for the 3 slices.
    GetGraphicsCapabilities().gl.has2DArrayTextures = true;
    GetGraphicsCapabilities().gl.has3DTextures = true;
    GetGraphicsCapabilities().maxTextureArrayLayers = 8;
    TextureScopeOf<Texture2DArray> array;
    ASSERT_TRUE(array->InitTexture(4, 2, 3, kTexFormatRGBA32, true));
    // Covers the slices and their mips in one run, since GetDataSize() spans the whole block.
    for (size_t i = 0; i < array->GetDataSize(); ++i)
        array->GetWritablePixelData()[i] = uint8_t(i * 3);
    array->SetName("array");
    TextureScopeOf<Texture2DArray> arrayCopy;
    const std::vector<uint8_t> arrayBytes = WriteTexture(*array);
    ReadTexture(*arrayCopy, arrayBytes);
    EXPECT_EQ(3, arrayCopy->GetImageDepth());
    EXPECT_EQ(array->CountMipmaps(), arrayCopy->CountMipmaps());
    EXPECT_EQ(array->GetSliceSize(), arrayCopy->GetSliceSize());
    // Guards the comparison below, which builds its ranges from both sizes.
    ASSERT_EQ(array->GetDataSize(), arrayCopy->GetDataSize());
    EXPECT_EQ(std::vector<uint8_t>(array->GetPixelData(), array->GetPixelData() + array->GetDataSize()),
              std::vector<uint8_t>(arrayCopy->GetPixelData(), arrayCopy->GetPixelData() + arrayCopy->GetDataSize()));
    // Writing the copy again also compares the stored fields that have no check of their own
    // above.
    EXPECT_EQ(arrayBytes, WriteTexture(*arrayCopy));

    TextureScopeOf<Texture3D> volume;
    ASSERT_TRUE(volume->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    // A different step from the array's, so the two kinds do not carry the same pattern.
    for (size_t i = 0; i < volume->GetDataSize(); ++i)
        volume->GetWritablePixelData()[i] = uint8_t(i * 5);
    TextureScopeOf<Texture3D> volumeCopy;
    const std::vector<uint8_t> volumeBytes = WriteTexture(*volume);
    ReadTexture(*volumeCopy, volumeBytes);
    EXPECT_EQ(2, volumeCopy->GetImageDepth());
    // The longest side sets the chain: 4 x 4 x 2 halves to 2 x 2 x 1 and then 1 x 1 x 1, which
    // makes 3 levels.
    EXPECT_EQ(3, volumeCopy->CountMipmaps());
    ASSERT_EQ(volume->GetDataSize(), volumeCopy->GetDataSize());
    EXPECT_EQ(std::vector<uint8_t>(volume->GetPixelData(), volume->GetPixelData() + volume->GetDataSize()),
              std::vector<uint8_t>(volumeCopy->GetPixelData(), volumeCopy->GetPixelData() + volumeCopy->GetDataSize()));
    EXPECT_EQ(volumeBytes, WriteTexture(*volumeCopy));
}

namespace textureserializationtests
{
// A stored Texture3D without pixels (a stream names them), with any mip count.
struct StoredVolume
{
    core::string name = "volume";
    int32_t width = 8, height = 4, depth = 2, format = kTexFormatRGBA32, mipCount = 1;
    uint32_t dataSize = 0;
    GLTextureSettings settings;
    bool readable = false;
    StreamingInfo stream;
    static const char* GetTypeString() { return "Texture3D"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(name, "m_Name");
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(depth, "m_Depth");
        t.Transfer(format, "m_Format");
        t.Transfer(mipCount, "m_MipCount");
        t.Align();
        t.Transfer(dataSize, "m_DataSize");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(readable, "m_IsReadable");
        t.Align();
        // A count of zero with no pointer still writes the empty pixel field, so the stream
        // reference after it keeps its place in the layout.
        uint32_t size = 0;
        t.TransferTypelessData(&size, "image data");
        t.TransferTypelessDataBytes(size, nullptr);
        t.Transfer(stream, "m_StreamData");
    }
};
// A stored Texture2DArray without pixels: a stream names them.
struct StoredArray
{
    core::string name = "array";
    int32_t width = 4, height = 2, depth = 3, format = kTexFormatRGBA32, mipCount = 1;
    // Width 4, height 2, 4 bytes a pixel and 3 slices: 96 bytes, or 32 a slice.
    uint32_t dataSize = 4 * 2 * 4 * 3;
    GLTextureSettings settings;
    int32_t colorSpace = 0;
    bool readable = false;
    StreamingInfo stream;
    static const char* GetTypeString() { return "Texture2DArray"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(name, "m_Name");
        t.Transfer(width, "m_Width");
        t.Transfer(height, "m_Height");
        t.Transfer(depth, "m_Depth");
        t.Transfer(format, "m_Format");
        t.Transfer(mipCount, "m_MipCount");
        t.Transfer(dataSize, "m_DataSize");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(colorSpace, "m_ColorSpace");
        t.Transfer(readable, "m_IsReadable");
        t.Align();
        uint32_t size = 0;
        t.TransferTypelessData(&size, "image data");
        t.TransferTypelessDataBytes(size, nullptr);
        t.Transfer(stream, "m_StreamData");
    }
};
} // namespace textureserializationtests

TEST(TextureSerialization, AStreamedArraysSlicesTakeTheStoredSizeOverItsDepth)
{
    // The upload reads each slice from the stream at this stride; 0 would read every slice from
    // the first one's bytes.
    StoredArray stored;
    stored.stream.path = "array.resS";
    stored.stream.size = stored.dataSize;
    TextureScopeOf<Texture2DArray> array;
    ReadTexture(*array, transfertest::WriteStreamed(stored));
    // 96 stored bytes over 3 slices.
    EXPECT_EQ(32u, array->GetSliceSize());
    EXPECT_EQ("array.resS", array->GetStreamData().path);
    // A stored size too small for one slice's levels gives no slices to read.
    stored.dataSize = 3 * 16;
    TextureScopeOf<Texture2DArray> small;
    ReadTexture(*small, transfertest::WriteStreamed(stored));
    EXPECT_EQ(0u, small->GetSliceSize());
}

// Without stored pixels an array or volume, readable or not, has no pixel block: a block of the
// padding bytes alone would be read as its whole shape's pixels. Its pixel reads answer nothing.
TEST(TextureSerialization, AnArrayOrVolumeReadWithoutPixelsHasNoPixelBlock)
{
    // Differs from Texture2D, where the readable flag alone is enough to get storage: here neither
    // value of the flag makes a block.
    for (bool readable : { false, true })
    {
        SCOPED_TRACE(readable ? "readable" : "unreadable");
        // The default header claims 96 bytes of data, with no bytes and no stream behind it. The
        // claim alone must not lead to a block.
        StoredArray storedArray;
        storedArray.readable = readable;
        TextureScopeOf<Texture2DArray> array;
        ReadTexture(*array, transfertest::WriteStreamed(storedArray));
        EXPECT_EQ(nullptr, array->GetPixelData());
        EXPECT_EQ(0u, array->GetDataSize());

        StoredVolume storedVolume;
        storedVolume.readable = readable;
        TextureScopeOf<Texture3D> volume;
        ReadTexture(*volume, transfertest::WriteStreamed(storedVolume));
        EXPECT_EQ(nullptr, volume->GetPixelData());
        EXPECT_EQ(0u, volume->GetDataSize());
        // The destination has no memory of its own, so the extraction has to answer false before
        // it copies anything.
        ImageReference image(4, 4, 16, kTexFormatRGBA32, nullptr);
        EXPECT_FALSE(volume->ExtractImage(image, kBlitCopy, 0)) << "nothing to extract";
    }
}

TEST(TextureSerialization, StoredMipCountsStayWithinTheChainWithoutPixels)
{
    struct Case
    {
        int32_t mipCount;
        int32_t expected;
    };
    // The volume is 8 x 4 x 2, so its chain is 8, 4, 2, 1: four levels. A stored 1000 comes down
    // to 4, a stored -5 goes up to 1, and 3 is within the range and stays.
    const Case cases[] = { { 1000, 4 }, { -5, 1 }, { 3, 3 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stored " << c.mipCount);
        StoredVolume stored;
        stored.mipCount = c.mipCount;
        stored.stream.path = "volume.resS";
        TextureScopeOf<Texture3D> volume;
        ReadTexture(*volume, transfertest::WriteStreamed(stored));
        EXPECT_EQ(c.expected, volume->CountMipmaps());
        // A corrected mip count does not cost the volume its stream reference.
        EXPECT_EQ("volume.resS", volume->GetStreamData().path);

        StoredTexture2D empty; // no sides, no images: an empty texture
        empty.width = empty.height = empty.imageCount = 0;
        empty.completeImageSize = 0;
        empty.mipCount = c.mipCount;
        empty.bytes.clear();
        TextureScope texture;
        ReadTexture(*texture, transfertest::WriteStreamed(empty));
        // Even an empty texture counts one level, whichever of the three counts was stored.
        EXPECT_EQ(1, texture->GetMipCount());
    }

    // A 2 x 2 Texture2D whose bytes cover 20 levels still has the two levels of its size.
    StoredTexture2D twenty;
    twenty.mipCount = 20;
    // Sized for all 20 levels, so the header is consistent and is not refused for its image size.
    // What remains to check is the level count itself.
    twenty.completeImageSize = int32_t(CalculateImageMipMapSize(2, 2, kTexFormatRGBA32, 20));
    twenty.bytes.assign(size_t(twenty.completeImageSize), 0x42);
    TextureScope texture;
    ReadTexture(*texture, transfertest::WriteStreamed(twenty));
    // 2 x 2 and 1 x 1. The surplus levels are cut from the count, while the pixels are kept.
    EXPECT_EQ(2, texture->GetMipCount());
    EXPECT_TRUE(texture->HasPixelData());
}
