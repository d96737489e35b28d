// Texture2DArray and Texture3D: creation within the device's limits and their messages, sizes
// and mips, uploads that lend the pixels to the device, and the release of the CPU copy.
#include "Runtime/Textures/Texture2DArray.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture3D.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace texturetest;

namespace texturearraytests
{
// The recording device with arrays and volumes, restricted NPOT unless asked otherwise.
struct ArrayDeviceScope : TextureDeviceScope
{
    // The base constructor has run before this body, so the values set here are the ones the tests
    // see. The npot argument is the support level that Texture3D::InitTexture compares: 0 for
    // none, 1 for NPOT without mips, 2 for full support. The refusal messages quote the limits 64
    // and 1024.
    explicit ArrayDeviceScope(int npot = 1) : TextureDeviceScope({}, npot)
    {
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.gl.has2DArrayTextures = true;
        caps.gl.has3DTextures = true;
        caps.maxTextureArrayLayers = 64;
        caps.maxTextureSize = 1024;
    }
};
} // namespace texturearraytests

using namespace texturearraytests;

// Each row breaks one limit and keeps the other values valid, so the expected message can only
// come from the check it names. Depth 65 is the first one above the 64 layers.
TEST(Texture2DArray, InitTextureRefusals)
{
    struct Case
    {
        const char* name;
        int width, height, depth, format;
        std::string message;
    };
    const Case cases[] = {
        { "depth 0", 4, 4, 0, kTexFormatRGBA32, "Texture2DArray has out of range depth (got 0 max supported 64)" },
        { "depth above the layers", 4, 4, 65, kTexFormatRGBA32, "Texture2DArray has out of range depth (got 65 max supported 64)" },
        { "too wide", 2048, 4, 2, kTexFormatRGBA32, "Texture2DArray has out of range width (got 2048 max supported 1024)" },
        { "no height", 4, 0, 2, kTexFormatRGBA32, "Texture2DArray has out of range height (got 0 max supported 1024)" },
        { "invalid format", 4, 4, 2, 0, "Invalid texture format (0) for Texture2DArray" },
    };
    ArrayDeviceScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new texture for each case, so the null pixel pointer below shows that the refused call
        // installed no block.
        TextureScopeOf<Texture2DArray> array;
        LogCapture log;
        EXPECT_FALSE(array->InitTexture(c.width, c.height, c.depth, c.format, false));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(nullptr, array->GetPixelData());
    }
    // Clears the capability on the live scope, so it has to follow the loop. The 4x4x2 shape is
    // within the limits, which leaves the missing support as the reason for the refusal.
    GetGraphicsCapabilities().gl.has2DArrayTextures = false;
    TextureScopeOf<Texture2DArray> array;
    LogCapture log;
    EXPECT_FALSE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    EXPECT_TRUE(log.Contains("Texture2DArray is not supported on this platform/GPU"));
}

// Covers the checks in the order a shape meets them. Rows that aim at a later check use
// power-of-two sides or full NPOT support, so that the NPOT refusal does not hide the message they
// expect.
TEST(Texture3D, InitTextureRefusals)
{
    struct Case
    {
        const char* name;
        int npot;
        int width, height, depth, format;
        bool mips;
        const char* message; // nullptr: accepted
    };
    // The last row is the smallest refused size: 2048 * 2048 * 128 * 4 is exactly 2^31 bytes. A
    // depth of 0 counts as a power of two or zero, so it gets as far as the range check.
    const Case cases[] = {
        { "NPOT with mips on restricted support", 1, 64, 48, 16, kTexFormatRGBA32, true, "NPOT Texture3D is not supported (64x48x16)" },
        { "NPOT without mips on restricted support", 1, 64, 48, 16, kTexFormatRGBA32, false, nullptr },
        { "NPOT without any support", 0, 64, 48, 16, kTexFormatRGBA32, false, "NPOT Texture3D is not supported (64x48x16)" },
        { "NPOT with mips on full support", 2, 64, 48, 16, kTexFormatRGBA32, true, nullptr },
        { "compressed", 2, 16, 16, 16, kTexFormatDXT1, false, "Texture3D does not support compressed formats (format 10)" },
        { "invalid format", 2, 16, 16, 16, 0, false, "Invalid texture format (0) for Texture3D" },
        { "deeper than 2048", 2, 16, 16, 4096, kTexFormatAlpha8, false, "Texture3D has out of range width / height / depth (16x16x4096, max allowed 2048)" },
        { "no depth", 2, 16, 16, 0, kTexFormatAlpha8, false, "Texture3D has out of range width / height / depth (16x16x0, max allowed 2048)" },
        { "2 GB or more", 2, 2048, 2048, 128, kTexFormatRGBA32, false, "Texture3D (2048x2048x128) is too large, currently up to 2GB is allowed" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built inside the loop because the NPOT level differs by case, and declared before the
        // volume so that the texture is destroyed while its device still exists.
        ArrayDeviceScope scope(c.npot);
        TextureScopeOf<Texture3D> volume;
        LogCapture log;
        EXPECT_EQ(c.message == nullptr, volume->InitTexture(c.width, c.height, c.depth, c.format, c.mips));
        // An accepted shape must also leave the log empty, so a stray warning fails the case.
        if (c.message != nullptr)
            EXPECT_TRUE(log.Contains(c.message));
        else
            EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(Texture2DArray, SizesAndUploadOfEveryLayer)
{
    ArrayDeviceScope scope;
    TextureScopeOf<Texture2DArray> array;
    ASSERT_TRUE(array->InitTexture(8, 4, 3, kTexFormatRGBA32, true));
    EXPECT_EQ(4, array->CountMipmaps());
    // The levels are 8x4, 4x2, 2x1 and 1x1, that is 43 pixels or 172 bytes for one layer. The
    // layer count does not shrink with the level, so three layers take 516 bytes.
    EXPECT_EQ(uint64_t((32 + 8 + 2 + 1) * 4), array->GetSliceSize());
    EXPECT_EQ(array->GetSliceSize() * 3, array->GetDataSize());
    EXPECT_EQ(0xFF, array->GetPixelData()[0]);
    EXPECT_FLOAT_EQ(1.0f / 8.0f, array->GetTexelSizeX());
    // Marks the first byte of each layer with 10, 11 and 12 at offsets 0, 172 and 344. Finding
    // them in the upload proves that layers follow one another, each with its whole mip chain.
    for (int layer = 0; layer < 3; ++layer)
        array->GetWritablePixelData()[size_t(layer) * array->GetSliceSize()] = uint8_t(10 + layer);
    // Passing true rebuilds the lower levels before the upload. With the marker 10 the first block
    // gives (10 + 255) / 2 = 132, then (132 + 255) / 2 = 193, found at byte 128, just after the 32
    // pixels of level 0.
    array->Apply(true);
    ASSERT_EQ(1u, scope.device.uploads.size());
    const UploadRecordingDevice::Upload& upload = scope.device.uploads[0];
    EXPECT_EQ('a', upload.kind);
    EXPECT_EQ(3, upload.depth);
    EXPECT_EQ(4, upload.mipCount);
    EXPECT_EQ(array->GetSliceSize(), upload.elementSize);
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_EQ(10 + layer, upload.bytes[size_t(layer) * upload.elementSize]);
    // The rebuilt level 1 of layer 0 averages its first 2 x 2 block (pairs, then rows, truncated).
    EXPECT_EQ(((10 + 255) / 2 + 255) / 2, upload.bytes[32 * 4]);
    EXPECT_TRUE(array->IsUploaded());
    EXPECT_EQ(kTexDim2DArray, scope.device.LastSampling(array->GetTextureID())->dim);
    EXPECT_EQ(array.texture, Texture::FindTextureByID(array->GetTextureID()));
}

TEST(Texture3D, SizesAndUpload)
{
    ArrayDeviceScope scope(2);
    TextureScopeOf<Texture3D> volume;
    ASSERT_TRUE(volume->InitTexture(8, 4, 2, kTexFormatRGBA32, true));
    EXPECT_EQ(4, volume->CountMipmaps());
    // Depth halves along with the other sides, unlike the layers of an array: 8x4x2, 4x2x1, 2x1x1
    // and 1x1x1 make 75 pixels, 300 bytes.
    EXPECT_EQ(uint64_t((64 + 8 + 2 + 1) * 4), volume->GetDataSize());
    // A new volume is filled with 0xCD, a new array with 0xFF.
    EXPECT_EQ(0xCD, volume->GetPixelData()[0]);
    volume->Apply(false);
    ASSERT_EQ(1u, scope.device.uploads.size());
    EXPECT_EQ('3', scope.device.uploads[0].kind);
    EXPECT_EQ(2, scope.device.uploads[0].depth);
    // The upload carries the 300 bytes of the chain and leaves out the extra pixel that
    // InitTexture allocates behind it.
    EXPECT_EQ(volume->GetDataSize(), scope.device.uploads[0].bytes.size());
    // Without volume support nothing reaches the device.
    GetGraphicsCapabilities().gl.has3DTextures = false;
    // InitTexture does not ask for device support, so creation succeeds here and it is Apply that
    // sends nothing. The upload count stays at the 1 left by the first volume.
    TextureScopeOf<Texture3D> unsupported;
    ASSERT_TRUE(unsupported->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    unsupported->Apply(false);
    EXPECT_EQ(1u, scope.device.uploads.size());
    EXPECT_FALSE(unsupported->IsUploaded());
}

TEST(Texture2DArray, PixelsLentToTheDeviceOutliveTheTexturesCopy)
{
    // The device reads the pixels later (a render thread): dropping the CPU copy, writing new
    // pixels or destroying the texture leaves what it holds intact.
    struct Case
    {
        const char* name;
        int action; // 0 not readable, 1 write after upload, 2 destroy
    };
    const Case cases[] = { { "not readable", 0 }, { "written after the upload", 1 }, { "destroyed", 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArrayDeviceScope scope(2);
        // The device now keeps what it is lent in its held list, which stands for a render thread
        // that has not read the pixels yet.
        scope.device.holdTextureData = true;
        {
            // Both textures live in this inner block, so they are gone before the held pixels are
            // checked. The "destroyed" case needs no other action than that.
            TextureScopeOf<Texture2DArray> array;
            TextureScopeOf<Texture3D> volume;
            ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
            ASSERT_TRUE(volume->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
            array->GetWritablePixelData()[0] = 0x5A;
            volume->GetWritablePixelData()[0] = 0x6B;
            // Must come before Apply: it is the upload that drops the CPU copy of a texture that
            // is not readable, as the null pointers below show.
            if (c.action == 0)
            {
                array->SetIsReadable(false);
                volume->SetIsReadable(false);
            }
            array->Apply(false);
            volume->Apply(false);
            ASSERT_EQ(2u, scope.device.held.size());
            if (c.action == 0)
            {
                EXPECT_EQ(nullptr, array->GetPixelData());
                EXPECT_EQ(nullptr, volume->GetPixelData());
            }
            // The device still holds the uploaded pixels, so these writes have to land in other
            // memory. The array must read back 0x01 while its held block keeps 0x5A.
            if (c.action == 1)
            {
                array->GetWritablePixelData()[0] = 0x01;
                volume->GetWritablePixelData()[0] = 0x02;
                EXPECT_EQ(0x01, array->GetPixelData()[0]);
            }
        }
        // The held list follows the order of the Apply calls: index 0 is the array, index 1 the
        // volume.
        EXPECT_EQ(0x5A, static_cast<TexturePixelBlock*>(scope.device.held[0])->GetData()[0]);
        EXPECT_EQ(0x6B, static_cast<TexturePixelBlock*>(scope.device.held[1])->GetData()[0]);
        // Comes last because the two checks above read the held blocks.
        scope.device.ReleaseHeldData();
    }
}

TEST(TextureThreads, LentPixelsAreReadAndReleasedOnAnotherThread)
{
    // As a render thread would: the device reads what it was lent and releases it on its own
    // thread while the main thread rewrites the texture's pixels and then destroys it.
    ArrayDeviceScope scope(2);
    scope.device.holdTextureData = true;
    // Written by the render thread alone and read here only after the join, so the sums need no
    // lock.
    uint32_t sums[3] = {};
    {
        TextureScopeOf<Texture2DArray> array;
        TextureScopeOf<Texture3D> volume;
        TextureScope flat;
        ASSERT_TRUE(array->InitTexture(16, 16, 4, kTexFormatRGBA32, true));
        ASSERT_TRUE(volume->InitTexture(16, 16, 4, kTexFormatRGBA32, true));
        ASSERT_TRUE(flat->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kInitMipmaps));
        array->Apply(false);
        volume->Apply(false);
        flat->Apply(false, false);
        ASSERT_EQ(3u, scope.device.held.size());
        // Takes the references over from the device and empties its list, so that each one is
        // released once, by the thread below.
        const std::vector<ThreadSharedObject*> lent = scope.device.held;
        scope.device.held.clear();
        std::thread renderThread([&] {
            sums[0] = 0;
            for (size_t i = 0; i < static_cast<TexturePixelBlock*>(lent[0])->GetSize(); ++i)
                sums[0] += static_cast<TexturePixelBlock*>(lent[0])->GetData()[i];
            for (size_t i = 0; i < static_cast<TexturePixelBlock*>(lent[1])->GetSize(); ++i)
                sums[1] += static_cast<TexturePixelBlock*>(lent[1])->GetData()[i];
            // The 2D texture lends a SharedTextureData, not the TexturePixelBlock of the other
            // two, so it needs its own cast.
            const SharedTextureData* pixels = static_cast<const SharedTextureData*>(lent[2]);
            for (size_t i = 0; i < pixels->GetDataSize(); ++i)
                sums[2] += pixels->GetData()[i];
            // The qualified name calls the GfxDevice version itself, even if the recording device
            // overrides it.
            for (ThreadSharedObject* object : lent)
                scope.device.GfxDevice::ReleaseTextureDataRef(object);
        });
        // Runs while the other thread sums the lent pixels, so the writes must go to separate
        // copies. For the 2D texture, 64 pixels cover the first four rows of 16.
        for (int i = 0; i < 64; ++i)
        {
            array->GetWritablePixelData()[i] = uint8_t(i);
            volume->GetWritablePixelData()[i] = uint8_t(i);
            flat->SetPixel(0, i % 16, i / 16, ColorRGBA(0, 0, 0, 0));
        }
        // The join comes before the textures go out of scope and before the sums are read.
        // Destroying a thread that is still joinable would end the program.
        renderThread.join();
    }
    // Five levels of 16x16 hold 256 + 64 + 16 + 4 + 1 = 341 pixels, 1364 bytes, and four layers
    // 5456 bytes of 0xFF. The loop above writes values below 64, so a single write into the lent
    // block would lower this sum.
    EXPECT_EQ(0xFFu * uint32_t(CalculateImageMipMapSize(16, 16, kTexFormatRGBA32, 5) * 4), sums[0]);
    EXPECT_NE(0u, sums[1]);
    EXPECT_NE(0u, sums[2]);
}

// A texture answers, as the memory it holds outside itself, the pixel data it keeps on the CPU
// side: every image of a 2D texture or a cube map, the whole block of an array or a volume.
TEST(TextureMemory, TexturesAnswerThePixelDataTheyKeep)
{
    ArrayDeviceScope scope(2);
    TextureScope flat;
    ASSERT_TRUE(flat->InitTexture(8, 4, kTexFormatRGBA32, 0, 1, 1));
    TextureScopeOf<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0));
    TextureScopeOf<Texture2DArray> layers;
    ASSERT_TRUE(layers->InitTexture(4, 4, 3, kTexFormatRGBA32, false));
    TextureScopeOf<Texture3D> volume;
    ASSERT_TRUE(volume->InitTexture(8, 4, 2, kTexFormatRGBA32, true));
    struct Case
    {
        const char* name;
        const Texture* texture;
        size_t bytes;
    };
    // The expected sizes are 128, 384, 192 and 300 bytes. The volume answers its chain only,
    // although its block was allocated one pixel larger.
    const Case cases[] = {
        { "2D", flat.texture, 8 * 4 * 4 },
        { "cube map", cube.texture, 6 * 4 * 4 * 4 },
        { "array", layers.texture, 3 * 4 * 4 * 4 },
        { "volume with mips", volume.texture, (64 + 8 + 2 + 1) * 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, c.texture->GetExtraMemorySize());
    }
}
