/*
 * Drives the Metal graphics device through gtest cases and checks what it leaves in the mtl test
 * types: texture bytes, buffer contents, encoded commands, commit counts and retain counts. A test
 * that needs the device opens an autorelease pool, builds a MetalDeviceScope, calls the device,
 * and then reads the native objects back through its getters or searches the recorded encoder
 * commands. Work that needs an open frame stands between BeginFrame and PresentFrame. Hooks that
 * outlive a test, such as the shell services, the clock and the time manager slot, are set by the
 * test that needs them and put back to null at its end. Many tests run a table of cases in a loop,
 * with SCOPED_TRACE naming the row that failed.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/SceneManager/InterfaceRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace gfxdevicemetalresourcetests_detail
{
using namespace metaltesting;

// Walks the encoders in order and returns the commands with exactly this selector, oldest encoder
// first. The result points into the encoders' own command lists, so use it before more commands
// are encoded and while the buffer still lives.
std::vector<const mtl::EncodedCommand*> FindAll(mtl::CommandBuffer* buffer, const char* selector)
{
    std::vector<const mtl::EncodedCommand*> found;
    for (const mtl::CommandEncoder* e : buffer->Encoders())
        for (const mtl::EncodedCommand& c : e->Commands())
            if (c.selector == selector)
                found.push_back(&c);
    return found;
}

// Holds the statistics of the latest OnPresent call. The present hook is a plain function with
// nowhere to keep a result, so a function-local static carries it back to the test.
MetalFrameStatistics& LastStats()
{
    static MetalFrameStatistics stats;
    return stats;
}
// Counts OnPresent calls for the whole process. Nothing here resets it, so a test must set it to 0
// before it counts.
int& PresentCount()
{
    static int count = 0;
    return count;
}
// Installed as the shell's present hook. It copies the statistics, so the test can read them after
// PresentFrame has returned.
void OnPresent(const MetalFrameStatistics& stats)
{
    LastStats() = stats;
    ++PresentCount();
}
// Installed as the shell's frame timing hook. Each word gets its own value, 100 to 107, so a word
// that lands in the wrong place shows up.
void FrameTiming(uint32_t words[8])
{
    for (uint32_t i = 0; i < 8; ++i)
        words[i] = 100 + i;
}
// The time in seconds that the fake clock reports. It has static storage because the lambda
// installed as the clock captures nothing.
double s_FakeClock = 0.0;
} // namespace gfxdevicemetalresourcetests_detail

using namespace gfxdevicemetalresourcetests_detail;

// Uploads one image set per texture kind, then compares each level of each image with its part of
// the source data. The second half covers cube uploads whose data is too short for six faces.
TEST(GfxDeviceMetalTextures, EveryUploadKindWritesEachImageAndLevel)
{
    // The pool is declared before the device and so is destroyed after it: whatever the device
    // autoreleases during its own teardown still has a pool to go to.
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    struct Case
    {
        const char* name;
        int kind;
        int width, height, depth, mips;
        mtl::TextureType type;
        uint32_t slices; // images written
    };
    // What depth means varies by kind: real depth for 3D, the number of slices for the 2D array,
    // and the number of cubes for the cube array, where 2 cubes give 12 images.
    const Case cases[] = {
        { "2D with mips", kTexDim2D, 4, 4, 1, 3, mtl::TextureType2D, 1 },
        { "cube", kTexDimCube, 2, 2, 1, 2, mtl::TextureTypeCube, 6 },
        { "3D", kTexDim3D, 2, 2, 2, 1, mtl::TextureType3D, 1 },
        { "2D array", kTexDim2DArray, 2, 2, 3, 1, mtl::TextureType2DArray, 3 },
        { "cube array", kTexDimCubeArray, 2, 2, 2, 1, mtl::TextureTypeCubeArray, 12 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every byte of the data is distinct, so each image and level must land where it belongs.
        size_t total = 0;
        // Only a 3D texture has depth inside a level. For the array kinds depth is already counted
        // in slices, and using it here too would count the 2D array's 3 layers nine times.
        const uint32_t d = c.kind == kTexDim3D ? c.depth : 1;
        // The data holds the whole mip chain of one image before the next image begins. The 2D
        // case gives (16 + 4 + 1) texels * 4 = 84 bytes, the cube 6 * (4 + 1) * 4 = 120.
        for (uint32_t image = 0; image < c.slices; ++image)
            for (int l = 0; l < c.mips; ++l)
                total += size_t(std::max(1, c.width >> l)) * std::max(1, c.height >> l) * std::max(1u, d >> l) * 4;
        std::vector<uint8_t> data(total);
        // Values start at 1, so no expected byte equals the zero of untouched memory. The largest
        // case is the cube array with 192 bytes; a case above 255 bytes would wrap and repeat
        // values.
        std::iota(data.begin(), data.end(), uint8_t(1));
        const TextureID id = CreateTextureIDGlobal();
        switch (c.kind)
        {
        case kTexDim2D: device->UploadTexture2D(id, kTexDim2D, data.data(), data.size(), c.width, c.height, 4, c.mips, 0, 0, kTexColorSpaceLinear); break;
        // The third argument is the distance from one face to the next, covering the face's whole
        // chain: 120 / 6 = 20 bytes, which is a 2 x 2 level of 16 and a 1 x 1 level of 4.
        case kTexDimCube: device->UploadTextureCube(id, data.data(), data.size() / 6, data.size(), c.width, 4, c.mips, 0, kTexColorSpaceLinear); break;
        case kTexDim3D: device->UploadTexture3D(id, data.data(), data.size(), c.width, c.height, c.depth, 4, c.mips, 0); break;
        case kTexDim2DArray:
            device->UploadTexture2DArray(id, data.data(), data.size() / c.depth, c.width, c.height, c.depth, 4, c.mips, 0, kTexColorSpaceLinear);
            break;
        default: device->UploadTextureCubeArray(id, data.data(), data.size() / 12, c.width, c.depth, 4, c.mips, 0, kTexColorSpaceLinear); break;
        }
        mtl::Texture* t = static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(id)));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetTextureType(), c.type);
        EXPECT_EQ(t->MipmapLevelCount(), static_cast<uint32_t>(c.mips));
        EXPECT_EQ(t->SliceCount(), c.slices);
        // Runs through the source in the order in which it was laid out, image first and then
        // level.
        size_t offset = 0;
        for (uint32_t image = 0; image < c.slices; ++image)
            for (int l = 0; l < c.mips; ++l)
            {
                // The size comes from the texture's own level dimensions, so a level of the wrong
                // size also shifts the offset and fails the comparisons after it.
                const size_t bytes = size_t(t->LevelWidth(l)) * t->LevelHeight(l) * t->LevelDepth(l) * 4;
                EXPECT_EQ(std::memcmp(t->LevelBytes(l, image), data.data() + offset, bytes), 0) << "image " << image << " level " << l;
                offset += bytes;
            }
        device->DeleteTexture(id);
    }
    // A cube whose data holds fewer faces than six: only the faces in the data are written, also
    // where six face sizes wrap round to a small size.
    const size_t wrapsToTwo = std::numeric_limits<size_t>::max() / 6 + 1;
    // A 1 x 1 cube upload described by the size claimed for a face, the bytes given in total, and
    // how many faces must come out written.
    struct Short
    {
        size_t faceBytes, size;
        uint32_t facesWritten;
    };
    // The third row's face size times six overflows size_t and wraps to 2, so a plain test of 6 *
    // faceBytes against the 4 given bytes would take the data as complete. Face 0 starts at offset
    // 0 and its 4 bytes are there, so one face is expected.
    for (const Short& c : { Short{ 4, 8, 2 }, Short{ 4, 4, 1 }, Short{ wrapsToTwo, 4, 1 } })
    {
        SCOPED_TRACE(testing::Message() << c.faceBytes << " bytes a face, " << c.size << " given");
        // The vector holds all six faces even though fewer are announced. An upload that goes too
        // far therefore reads valid non-zero bytes and fails the comparison below, rather than
        // reading outside the vector.
        std::vector<uint8_t> faces(24);
        std::iota(faces.begin(), faces.end(), uint8_t(1));
        const TextureID id = CreateTextureIDGlobal();
        device->UploadTextureCube(id, faces.data(), c.faceBytes, c.size, 1, 4, 1, 0, kTexColorSpaceLinear);
        mtl::Texture* t = static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(id)));
        ASSERT_NE(t, nullptr);
        for (uint32_t face = 0; face < 6; ++face)
        {
            const uint8_t* texel = t->LevelBytes(0, face);
            const uint8_t none[4] = {};
            // Faces present in the data must hold their own 4 bytes, face 1 for example 5, 6, 7,
            // 8. The others must still read as zeros.
            EXPECT_EQ(std::memcmp(texel, face < c.facesWritten ? faces.data() + 4 * face : none, 4), 0) << "face " << face;
        }
        device->DeleteTexture(id);
    }
}

// A second upload under an ID keeps its texture when the shape is the same and otherwise
// replaces it with one of the new shape holding the new bytes.
TEST(GfxDeviceMetalTextures, AnUploadOfAnotherShapeReplacesTheTexture)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    struct Case
    {
        const char* name;
        int width, height;
        TextureFormat format;
        int mips;
        mtl::PixelFormat expectedFormat;
        size_t texelBytes;
        bool expectKept;
    };
    // Each row after the first changes one property of the 4 x 4 RGBA8 texture uploaded first. The
    // 2 x 8 row has the same 16 texels and 64 bytes, so comparing byte counts alone would not
    // notice the change.
    const Case cases[] = {
        { "same shape: written again", 4, 4, 4, 1, mtl::PixelFormatRGBA8Unorm, 4, true },
        { "another size", 2, 8, 4, 1, mtl::PixelFormatRGBA8Unorm, 4, false },
        { "another format", 4, 4, 1, 1, mtl::PixelFormatA8Unorm, 1, false },
        { "another mip count", 4, 4, 4, 2, mtl::PixelFormatRGBA8Unorm, 4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureID id = CreateTextureIDGlobal();
        // 0xAB is 171, while the second upload counts up from 1 to 80 at most. Bytes left over
        // from the first upload can therefore not pass for new ones.
        const std::vector<uint8_t> first(4 * 4 * 4, 0xAB);
        device->UploadTexture2D(id, kTexDim2D, first.data(), first.size(), 4, 4, 4, 1, 0, 0, kTexColorSpaceLinear);
        // The extra reference keeps the first texture alive past its replacement. Without it a new
        // texture could be allocated at the freed address, and the pointer comparison below would
        // wrongly call it kept.
        mtl::Texture* before = mtl::Retained(static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(id))));
        ASSERT_NE(before, nullptr);
        // Sums the tightly packed chain of the second upload. With 2 mips that is 4 * 4 * 4 + 2 *
        // 2 * 4 = 80 bytes.
        size_t total = 0;
        for (int l = 0; l < c.mips; ++l)
            total += size_t(std::max(1, c.width >> l)) * std::max(1, c.height >> l) * c.texelBytes;
        std::vector<uint8_t> second(total);
        std::iota(second.begin(), second.end(), uint8_t(1));
        device->UploadTexture2D(id, kTexDim2D, second.data(), second.size(), c.width, c.height, c.format, c.mips, 0, 0, kTexColorSpaceLinear);
        mtl::Texture* t = static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(id)));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t == before, c.expectKept);
        EXPECT_EQ(t->Width(), static_cast<uint32_t>(c.width));
        EXPECT_EQ(t->Height(), static_cast<uint32_t>(c.height));
        EXPECT_EQ(t->GetPixelFormat(), c.expectedFormat);
        EXPECT_EQ(t->MipmapLevelCount(), static_cast<uint32_t>(c.mips));
        const size_t level0 = size_t(c.width) * c.height * c.texelBytes;
        // Compares level 0 only; the level count is checked separately above.
        EXPECT_EQ(std::vector<uint8_t>(t->LevelBytes(0, 0), t->LevelBytes(0, 0) + level0), std::vector<uint8_t>(second.begin(), second.begin() + level0));
        mtl::SafeRelease(before);
        device->DeleteTexture(id);
    }
}

// Uploads one small image per format and compares the stored pixel format, the stored bytes and
// the console output with the row's expectation.
TEST(GfxDeviceMetalTextures, UploadsStoreDecodeOrConvertByFormat)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    // One DXT1 block whose two colours are pure red (RGB565 0xF800) and whose indices all pick
    // the first: every texel decodes to opaque red.
    const std::vector<uint8_t> redBlock = { 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0 };
    // The bytes need not decode to a meaningful picture: the row that uses them expects them back
    // unchanged.
    const std::vector<uint8_t> etc2Block = { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0 };
    struct Case
    {
        const char* name;
        TextureFormat format;
        int width, height;
        std::vector<uint8_t> data;
        mtl::PixelFormat expectedFormat;
        // Its length also sets how many bytes of level 0 are compared.
        std::vector<uint8_t> expectedLevel0; // the texture's bytes
        // Matched as a substring of the console text, so a row may give the whole line or just a
        // part. With null, the text must not contain "WARNING" at all.
        const char* warning;                 // null: none
    };
    // The decoded form of the red block: 16 texels of 4 bytes, 64 bytes in all.
    const std::vector<uint8_t> red4x4 = [] {
        std::vector<uint8_t> v;
        for (int i = 0; i < 16; ++i)
            v.insert(v.end(), { 255, 0, 0, 255 });
        return v;
    }();
    // The ARGB4444 row reads as follows: bytes 0x23, 0xA1 form the little-endian word 0xA123, with
    // alpha A and colour 1, 2, 3. Moving alpha to the low nibble gives 0x123A, stored as 0x3A,
    // 0x12. The 2 x 2 DXT1 row still needs a full 8-byte block, of which only 4 texels are kept.
    const Case cases[] = {
        { "DXT1 is decoded into RGBA8", 10, 4, 4, redBlock, mtl::PixelFormatRGBA8Unorm, red4x4, "WARNING: DXT texture format is not supported, decompressing texture\n" },
        { "a 2 x 2 DXT1 image decodes from its one block", 10, 2, 2, redBlock, mtl::PixelFormatRGBA8Unorm,
          { 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 }, "DXT" },
        { "ETC2 is stored as it comes", 45, 4, 4, etc2Block, mtl::PixelFormatETC2_RGB8, etc2Block, nullptr },
        { "RGB24 gains opaque alpha", 3, 2, 1, { 1, 2, 3, 4, 5, 6 }, mtl::PixelFormatRGBA8Unorm, { 1, 2, 3, 255, 4, 5, 6, 255 }, nullptr },
        { "ARGB32 puts alpha last", 5, 1, 1, { 9, 1, 2, 3 }, mtl::PixelFormatRGBA8Unorm, { 1, 2, 3, 9 }, nullptr },
        { "BGR24 is reordered", 8, 1, 1, { 3, 2, 1 }, mtl::PixelFormatRGBA8Unorm, { 1, 2, 3, 255 }, nullptr },
        { "ARGB4444 becomes RGBA4444", 2, 1, 1, { 0x23, 0xA1 }, mtl::PixelFormatABGR4Unorm, { 0x3A, 0x12 }, nullptr },
        { "RGBA32 is stored as it comes", 4, 1, 1, { 7, 8, 9, 10 }, mtl::PixelFormatRGBA8Unorm, { 7, 8, 9, 10 }, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TextureID id = CreateTextureIDGlobal();
        // Created before the upload, since the warning is printed during the call.
        ConsoleCapture console;
        device->UploadTexture2D(id, kTexDim2D, c.data.data(), c.data.size(), c.width, c.height, c.format, 1, 0, 0, kTexColorSpaceLinear);
        if (c.warning != nullptr)
        {
            EXPECT_NE(console.Text().find(c.warning), std::string::npos) << console.Text();
        }
        else
        {
            EXPECT_EQ(console.Text().find("WARNING"), std::string::npos) << console.Text();
        }
        mtl::Texture* t = static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(id)));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetPixelFormat(), c.expectedFormat);
        EXPECT_EQ(std::vector<uint8_t>(t->LevelBytes(0, 0), t->LevelBytes(0, 0) + c.expectedLevel0.size()), c.expectedLevel0);
        device->DeleteTexture(id);
    }
}

TEST(GfxDeviceMetalTextures, BlockFormatsMakeNoLevelsBelowABlockAndFacesKeepTheirWholeChain)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    // An 8 x 8 ETC2 cube with 4 levels of data per face (32 + 8 + 8 + 8 bytes): the 2 x 2 and
    // 1 x 1 levels are smaller than a block and are not made, but each face's data still
    // holds them.
    const size_t faceBytes = 32 + 8 + 8 + 8;
    std::vector<uint8_t> data(faceBytes * 6);
    // Each face is filled with one value of its own. If the upload stepped by the 40 stored bytes
    // instead of 56, face 1 would begin inside face 0's data and show 0x10 where 0x11 is expected.
    for (size_t face = 0; face < 6; ++face)
        std::fill(data.begin() + face * faceBytes, data.begin() + (face + 1) * faceBytes, static_cast<uint8_t>(0x10 + face));
    const TextureID id = CreateTextureIDGlobal();
    device->UploadTextureCube(id, data.data(), faceBytes, data.size(), 8, 45, 4, 0, kTexColorSpaceLinear);
    mtl::Texture* t = static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(id)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->MipmapLevelCount(), 2u);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 2; ++level)
        {
            // An ETC2 RGB block covers 4 x 4 texels in 8 bytes, so the 8 x 8 level takes four
            // blocks and the 4 x 4 level one.
            const size_t bytes = level == 0 ? 32 : 8;
            EXPECT_EQ(std::vector<uint8_t>(t->LevelBytes(level, face), t->LevelBytes(level, face) + bytes), std::vector<uint8_t>(bytes, uint8_t(0x10 + face)))
                << "face " << face << " level " << level;
        }
    device->DeleteTexture(id);

    // The level count is the least of the request, the full chain and the request less the
    // levels below a block: a request beyond the chain of an 8 x 8 ETC2 texture gets the chain.
    struct LevelCase
    {
        int requested;
        uint32_t made;
    };
    // Two levels of an 8 x 8 chain are below a block, so a request of 3 makes 3 - 2 = 1 level and
    // 4 makes 2. A request of 1 would come to -1 and still makes one level. Requests of 6 and 9
    // come to 4 and 7, both held to the chain's 4.
    for (const LevelCase& c : { LevelCase{ 1, 1u }, LevelCase{ 3, 1u }, LevelCase{ 4, 2u }, LevelCase{ 6, 4u }, LevelCase{ 9, 4u } })
    {
        SCOPED_TRACE(c.requested);
        const TextureID levelsID = CreateTextureIDGlobal();
        // Face 0's 56 bytes serve as the data. They hold exactly the full chain of four levels,
        // the most that any of these requests makes.
        device->UploadTexture2D(levelsID, kTexDim2D, data.data(), faceBytes, 8, 8, 45, c.requested, 0, 0, kTexColorSpaceLinear);
        mtl::Texture* levelsTexture = static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(levelsID)));
        ASSERT_NE(levelsTexture, nullptr);
        EXPECT_EQ(levelsTexture->MipmapLevelCount(), c.made);
        device->DeleteTexture(levelsID);
    }

    // PVRTC data comes without strides and is stored block for block.
    std::vector<uint8_t> pvrtc(32);
    std::iota(pvrtc.begin(), pvrtc.end(), uint8_t(1));
    // At 4 bits a texel, 8 x 8 texels take 32 bytes. The ID is the cube's from above; its texture
    // was deleted, so the ID can name a texture of another kind and format.
    device->UploadTexture2D(id, kTexDim2D, pvrtc.data(), pvrtc.size(), 8, 8, 33, 1, 0, 0, kTexColorSpaceLinear);
    t = static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(id)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetPixelFormat(), mtl::PixelFormatPVRTC_RGBA_4BPP);
    EXPECT_EQ(std::vector<uint8_t>(t->LevelBytes(0, 0), t->LevelBytes(0, 0) + 32), pvrtc);
    device->DeleteTexture(id);
}

// Follows one chunk from reservation through commit and drawing to the end of its frame, then
// checks that a reservation of impossible size fails without leaving old pointers behind.
TEST(GfxDeviceMetalDynamicVBO, ChunksDrawFromTheScratchAllocator)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    DynamicVBO* vbo = device->TryGetDynamicVBO();
    ASSERT_NE(dynamic_cast<MetalDynamicVBO*>(vbo), nullptr);
    DynamicVBOChunkHandle handle;
    // Reserves 4 vertices of 20 bytes and 6 indices. The returned pointers are for writing until
    // ReleaseChunk commits the chunk with the counts that were really used.
    ASSERT_TRUE(vbo->GetChunk(20, 4, 6, kPrimitiveTriangles, &handle));
    ASSERT_NE(handle.vertexData, nullptr);
    ASSERT_NE(handle.indexData, nullptr);
    vbo->ReleaseChunk(&handle, 4, 6);
    // GetChunkRecord returns the general chunk type; the cast reaches the Metal part, which holds
    // the buffers and offsets.
    const auto* record = static_cast<const MetalDynamicVBO::ChunkRecord*>(vbo->GetChunkRecord(handle, false));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->vertex.offset % 20, 0u); // whole vertices into its chunk
    EXPECT_EQ(record->vertex.buffer, device->GetScratch().Current()->buffer);
    // Without programs no pipeline exists and nothing is drawn; the chunk's record goes when
    // its frame ends.
    DynamicVBODrawRange range;
    range.stride = 20;
    range.vertexCount = 4;
    range.indexCount = 6;
    vbo->DrawChunk(handle, 1, 1, nullptr, &range, 1);
    // The argument names the frame that has ended. Records of other frames must survive the call,
    // since a replaying thread can still need them.
    vbo->NewFrame(vbo->CurrentFrame() + 1);
    EXPECT_NE(vbo->GetChunkRecord(handle, false), nullptr) << "another frame's end keeps it";
    vbo->NewFrame(vbo->CurrentFrame());
    EXPECT_EQ(vbo->GetChunkRecord(handle, false), nullptr);
    // Copied from a handle whose pointers are set, so the null checks below prove that a refusal
    // clears them. The product 2^20 * 2^20 is 2^40, which in 32 bits would wrap to 0 and look like
    // a tiny request.
    DynamicVBOChunkHandle refused = handle;
    EXPECT_FALSE(vbo->GetChunk(1u << 20, 1u << 20, 0, 0, &refused)); // 1 TiB: refused, not wrapped
    EXPECT_EQ(refused.vertexData, nullptr) << "no pointer into the earlier chunk's memory";
    EXPECT_EQ(refused.indexData, nullptr);
    device->PresentFrame();
}

// Writes quads into chunks and reads the committed index data back. A quad of corners a, b, c, d
// becomes the triangles a, b, c and a, c, d, whether its corners come from the vertex order or
// from given indices.
TEST(GfxDeviceMetalDynamicVBO, QuadChunksBecomeTrianglesAtCommit)
{
    struct Case
    {
        const char* name;
        uint32_t vertices;
        std::vector<uint16_t> indices; // reserved with indices when not empty
        std::vector<uint16_t> expected; // empty: the chunk draws nothing
    };
    // Eight vertices make two quads and so 12 indices. Three vertices hold no complete quad and
    // give 0 indices. In the indexed row the 4 indices decide, not the 8 vertices, so there is one
    // quad.
    const Case cases[] = {
        { "8 quad vertices", 8, {}, { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 } },
        { "3 quad vertices", 3, {}, {} },
        { "indexed quad (4, 5, 6, 7)", 8, { 4, 5, 6, 7 }, { 4, 5, 6, 4, 6, 7 } },
    };
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    auto* vbo = static_cast<MetalDynamicVBO*>(device->TryGetDynamicVBO());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo->GetChunk(12, c.vertices, static_cast<uint32_t>(c.indices.size()), kPrimitiveQuads, &handle));
        // The indices must be in place before ReleaseChunk, because the conversion reads them when
        // the chunk is committed.
        if (!c.indices.empty())
            std::memcpy(handle.indexData, c.indices.data(), c.indices.size() * 2);
        vbo->ReleaseChunk(&handle, c.vertices, static_cast<uint32_t>(c.indices.size()));
        const auto* record = static_cast<const MetalDynamicVBO::ChunkRecord*>(vbo->GetChunkRecord(handle, false));
        ASSERT_NE(record, nullptr);
        // The record already describes triangles with indices, also for chunks reserved without
        // any and for the chunk that draws nothing. Drawing therefore never has to deal with
        // quads.
        EXPECT_EQ(record->primitiveType, static_cast<int32_t>(kPrimitiveTriangles));
        EXPECT_TRUE(record->hasIndices);
        // Fatal on a mismatch, because the code below reads that many indices from the buffer.
        ASSERT_EQ(record->indexCount, c.expected.size());
        if (!c.expected.empty())
        {
            // The offset is in bytes and the indices are 16 bits wide, hence the division by 2.
            const auto* triangles = static_cast<const uint16_t*>(record->index.buffer->Contents()) + record->index.offset / 2;
            EXPECT_EQ(std::vector<uint16_t>(triangles, triangles + c.expected.size()), c.expected);
        }
    }
    device->PresentFrame();
}

// Fetches the plugin table by its GUID, as a plugin would, and compares each answer with what the
// device itself reports at that moment.
TEST(GfxDeviceMetalPlugins, TheInterfaceTableReachesTheExecutingDevice)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    MetalPluginInterface* table =
        static_cast<MetalPluginInterface*>(GetInterfaceRegistry()->GetInterfaceSplit(kMetalPluginInterfaceGUIDHigh, kMetalPluginInterfaceGUIDLow));
    ASSERT_EQ(table, &GetMetalPluginInterface());
    EXPECT_EQ(table->MetalDevice(), static_cast<mtl::Object*>(device.Native()));
    EXPECT_EQ(table->CurrentCommandBuffer(), static_cast<mtl::Object*>(device->GetCurrentCommandBuffer()));
    // Opens a render pass so that there is a current encoder to compare.
    device->EnsureRenderPass();
    EXPECT_EQ(table->CurrentCommandEncoder(), static_cast<mtl::Object*>(device->GetCurrentRenderEncoder()));
    // Ending the encoder through the table must also close the pass in the device's own state;
    // otherwise the device would go on encoding into an ended encoder.
    table->EndCurrentCommandEncoder();
    EXPECT_FALSE(device->IsPassOpen());
    // One colour and one depth surface, because the getters answer differently by kind: a colour
    // surface has no stencil texture, a depth surface with this format has one, and this depth
    // surface has no resolve texture.
    RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);
    RenderSurfaceBase* depth = device->CreateDepthSurface(CreateTextureIDGlobal(), 2, 2, 1, kTexDim2D, kDepthFormat24, 0);
    EXPECT_EQ(table->TextureFromSurface(color), static_cast<mtl::Object*>(static_cast<RenderSurfaceMetal*>(color)->texture));
    EXPECT_EQ(table->StencilTextureFromSurface(color), nullptr);
    EXPECT_EQ(table->ResolveTextureFromSurface(depth), nullptr);
    EXPECT_NE(table->StencilTextureFromSurface(depth), nullptr);
    device->DestroySurface(color);
    device->DestroySurface(depth);
    device->PresentFrame();

    // What the pool runner's call autoreleases is gone when it returns.
    struct Holder
    {
        mtl::Buffer* buffer = nullptr;
        // The new buffer starts with one reference. Retain adds a second and Autorelease hands one
        // of the two to the current pool, so exactly one is left to the holder once that pool
        // drains.
        void Run(void* native) { buffer = static_cast<mtl::Buffer*>(static_cast<mtl::Device*>(native)->NewBufferWithLength(4, 0)->Retain()->Autorelease()); }
    } holder;
    RunInAutoreleasePool(&holder, &Holder::Run, device.Native());
    ASSERT_NE(holder.buffer, nullptr);
    // A count of 1 shows that the runner had a pool of its own and drained it on return. Had the
    // reference gone to the test's outer pool, the count would still be 2.
    EXPECT_EQ(holder.buffer->RetainCount(), 1);
    // Gives back the reference kept for the holder; the pool's was already dropped.
    holder.buffer->Release();
}

// Installs both shell hooks, uploads twice in one frame and checks the figures passed to the
// present hook, then presents an empty frame to see the counters start again.
TEST(GfxDeviceMetalFrames, PresentHandsTheFrameStatisticsToTheShell)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    GetMetalShellServices().present = &OnPresent;
    GetMetalShellServices().frameTiming = &FrameTiming;
    PresentCount() = 0;
    device->BeginFrame();
    BufferDesc desc;
    desc.size = 64;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device->CreateBuffer(desc, nullptr, 0);
    const std::vector<uint8_t> bytes(64, 7);
    // Two updates of the whole 64-byte buffer count as 2 uploads and 128 bytes. Creating the
    // buffer without data adds nothing, and as a vertex buffer it leaves the index counter at 0.
    device->UpdateBuffer(buffer, bytes.data(), 0);
    device->UpdateBuffer(buffer, bytes.data(), 0);
    device->PresentFrame();
    EXPECT_EQ(PresentCount(), 1);
    EXPECT_EQ(LastStats().timing[0], 100u);
    EXPECT_EQ(LastStats().timing[7], 107u);
    EXPECT_EQ(LastStats().vertexUploads, 2);
    EXPECT_EQ(LastStats().vertexUploadBytes, 128);
    EXPECT_EQ(LastStats().indexUploads, 0);
    device->BeginFrame();
    device->PresentFrame(); // counts start afresh every frame
    EXPECT_EQ(LastStats().vertexUploads, 0);
    // The services outlive this test, so hooks left in place would also be called for the devices
    // of later tests.
    GetMetalShellServices().present = nullptr;
    GetMetalShellServices().frameTiming = nullptr;
    device->DeleteBuffer(buffer);
}

// Checks the eight timing words first without a time manager and then with one driven by a fake
// clock, so the expected values do not depend on real time.
TEST(GfxDeviceMetalFrames, ThePlayersFrameTimingComesFromTheTimeManager)
{
    uint32_t words[8];
    // Filled with a non-zero pattern, so the zeros expected below can only have been written by
    // the call.
    std::memset(words, 0xEE, sizeof(words));
    GetPlayerFrameTiming(words);
    EXPECT_EQ(std::vector<uint32_t>(words, words + 8), std::vector<uint32_t>(8, 0u)) << "no time manager: zeros";

    SetElapsedSecondsFunction([] { return s_FakeClock; });
    // Set before the manager is built and reset, so its time starts at 1.0.
    s_FakeClock = 1.0;
    {
        TimeManager time(kMemDefault);
        time.ResetToDefaults();
        time.ResetTime(true);
        time.SetTimeScale(0.5f);
        // The slot points to an object on the stack, so it must be cleared before this scope ends,
        // or the global would be left dangling.
        SetGameManager(kTimeManagerSlot, &time);
        // Three updates, with steps of 0.1, 0.15 and 0.25 seconds. They explain the two counts of
        // 3 and, as the last step, the unscaled 0.25 below.
        for (double at : { 1.1, 1.25, 1.5 })
        {
            s_FakeClock = at;
            time.Update();
        }
        GetPlayerFrameTiming(words);
        SetGameManager(kTimeManagerSlot, nullptr);
        EXPECT_EQ(words[0], 3u);
        EXPECT_EQ(words[1], 3u);
        // Words 2 to 5 hold four floats as raw bits and words 6 and 7 one double. Copying the
        // bytes avoids reading integers through a pointer of another type.
        float floats[4];
        std::memcpy(floats, words + 2, sizeof(floats));
        EXPECT_EQ(floats[0], time.GetDeltaTime());
        // The last step before the time scale of 0.5 is applied; the scale itself is the fourth
        // float.
        EXPECT_FLOAT_EQ(floats[1], 0.25f);
        EXPECT_EQ(floats[2], time.GetSmoothDeltaTime());
        EXPECT_EQ(floats[3], 0.5f);
        double realtime = 0;
        std::memcpy(&realtime, words + 6, sizeof(realtime));
        // Real time since the reset, 1.5 - 1.0, not slowed by the time scale.
        EXPECT_DOUBLE_EQ(realtime, 0.5);
    }
    // Takes the fake clock out again, so later tests do not see a time that stands still.
    SetElapsedSecondsFunction(nullptr);
}

// Clears depth through a bound target, copies it with the device call and reads the result from
// the destination's bytes after the GPU work has finished.
TEST(GfxDeviceMetalSurfaces, DepthIsCopiedIntoTheGivenTexture)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 14, 0); // R32Float
    RenderSurfaceBase* depth = device->CreateDepthSurface(CreateTextureIDGlobal(), 2, 2, 1, kTexDim2D, kDepthFormat16, 0);
    RenderSurfaceBase* copy = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 14, 0);
    RenderTargetBinding binding;
    binding.color[0] = color;
    binding.depth = depth;
    binding.colorCount = 1;
    // Binding the surfaces gives the following clear a depth target to act on.
    device->SetRenderTargets(binding);
    const float black[4] = {};
    device->Clear(2, black, 0.25f, 0); // reversed depth: stored as 0.75
    device->CopyDepthToTexture(color, copy);
    // The copy is a blit, and a command buffer can have only one encoder open at a time, so the
    // render pass must have been ended first.
    EXPECT_FALSE(device->IsPassOpen());
    // The commands are searched before PresentFrame, while this buffer is still the current one.
    mtl::CommandBuffer* buffer = device->GetCurrentCommandBuffer();
    ASSERT_EQ(FindAll(buffer, "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:destinationLevel:destinationOrigin:").size(),
              1u);
    device->PresentFrame();
    // Encoding only records the copy. The frame must be submitted and finished before the
    // destination's bytes mean anything.
    device.Native()->WaitUntilIdle();
    float value = 0;
    std::memcpy(&value, static_cast<RenderSurfaceMetal*>(copy)->texture->LevelBytes(0, 0), 4);
    EXPECT_FLOAT_EQ(value, 0.75f);
    device->DestroySurface(color);
    device->DestroySurface(depth);
    device->DestroySurface(copy);
}

// Runs the same indirect dispatch on two feature sets and looks for the command each must produce:
// a true indirect dispatch, or a direct one whose counts the CPU read from the argument buffer.
TEST(GfxDeviceMetalCompute, IndirectDispatchAndConstants)
{
    mtl::AutoreleasePool pool;
    const char* source = "kernel void computeMain(uint i [[thread_position_in_grid]]) {}";
    // A program blob is the kernel source without its terminating zero, followed directly by three
    // 32-bit thread group dimensions, here 8 x 1 x 1.
    std::vector<uint8_t> blob(source, source + std::strlen(source));
    const uint32_t groups[3] = { 8, 1, 1 };
    blob.insert(blob.end(), reinterpret_cast<const uint8_t*>(groups), reinterpret_cast<const uint8_t*>(groups) + 12);
    struct Case
    {
        const char* name;
        std::vector<uint32_t> featureSets;
        const char* expected;
    };
    const Case cases[] = {
        { "indirect arguments", { 1, 4, 5, 7 }, "dispatchThreadgroupsWithIndirectBuffer:indirectBufferOffset:threadsPerThreadgroup:" },
        { "CPU copy of the arguments", { 1 }, "dispatchThreadgroups:threadsPerThreadgroup:" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The feature sets are passed to the constructor, so each case needs a device of its own.
        MetalDeviceScope device(c.featureSets);
        device->BeginFrame();
        ComputeProgramHandle program = device->CreateComputeProgram(blob.data(), blob.size());
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(device->ComputePipelineCacheSize(), 1u);
        const ComputeBufferID args = CreateComputeBufferIDGlobal();
        device->CreateComputeBuffer(args, 3, 4, 0);
        const uint32_t counts[3] = { 3, 2, 1 };
        device->SetComputeBufferData(args, counts, sizeof(counts));
        device->SetComputeProgram(program);
        const uint8_t constants[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        // Describes one constant buffer: 8 bytes starting at offset 0 of the data, bound at index
        // 3.
        const uint32_t sizes[1] = { 8 }, offsets[1] = { 0 };
        const int binds[1] = { 3 };
        device->WriteComputeConstants(1, nullptr, 1, constants, sizes, offsets, binds);
        device->DispatchComputeProgramIndirect(program, args, 0);
        mtl::CommandBuffer* buffer = device->GetCurrentCommandBuffer();
        auto dispatches = FindAll(buffer, c.expected);
        ASSERT_EQ(dispatches.size(), 1u);
        // Only the direct form carries the group counts in the command itself. In the indirect
        // form they stay in the argument buffer.
        if (std::strstr(c.expected, "Indirect") == nullptr)
        {
            EXPECT_EQ(std::vector<int64_t>(dispatches[0]->ints.begin(), dispatches[0]->ints.begin() + 3), (std::vector<int64_t>{ 3, 2, 1 }));
        }
        auto constantBinds = FindAll(buffer, "setBuffer:offset:atIndex:");
        ASSERT_FALSE(constantBinds.empty());
        // For this selector the first integer is the byte offset and the second the index. The
        // constants are compared at that offset, as they need not start at the beginning of the
        // buffer they are bound from.
        const mtl::EncodedCommand* bind = constantBinds.front();
        EXPECT_EQ(bind->ints[1], 3);
        EXPECT_EQ(std::memcmp(static_cast<const unsigned char*>(static_cast<mtl::Buffer*>(bind->objects[0])->Contents()) + bind->ints[0], constants, 8), 0);
        device->DestroyComputeProgram(program);
        // The call takes the handle by reference and sets it to null, and the pipeline made for
        // the program leaves the cache with it.
        EXPECT_EQ(program, nullptr);
        EXPECT_EQ(device->ComputePipelineCacheSize(), 0u);
        device->DestroyComputeBuffer(args);
        device->PresentFrame();
    }
}

// Creates a buffer of size 0 and expects a usable one-byte native buffer together with a console
// message, so callers need not handle a missing buffer.
TEST(GfxDeviceMetalBuffers, AZeroSizeBufferBecomesOneByte)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    ConsoleCapture console;
    BufferDesc desc;
    desc.size = 0;
    const uint8_t byte = 9;
    GfxBuffer* buffer = device->CreateBuffer(desc, &byte, 0);
    ASSERT_NE(device->GetNativeVertexBuffer(buffer), nullptr);
    EXPECT_EQ(static_cast<mtl::Buffer*>(static_cast<mtl::Object*>(device->GetNativeVertexBuffer(buffer)))->Length(), 1u);
    EXPECT_NE(console.Text().find("Metal: buffer with 0 size was requested"), std::string::npos);
    device->DeleteBuffer(buffer);
}

// Passes an index that is too high and one that is negative, one to each setter. Each must log the
// same message and leave no target active.
TEST(GfxDeviceMetalCompute, RandomWriteTargetsOutOfRangeAreReportedAndIgnored)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    LogCapture log;
    device->SetRandomWriteTargetTexture(8, 5);
    device->SetRandomWriteTargetBuffer(-1, 5);
    EXPECT_EQ(log.Count("Random write target index out of bounds"), 2u);
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
    // A valid index makes the target active although this test creates no buffer under ID 5: the
    // setter takes the ID as given.
    device->SetRandomWriteTargetBuffer(1, 5);
    EXPECT_TRUE(device->HasActiveRandomWriteTarget());
    device->ClearRandomWriteTargets();
    EXPECT_FALSE(device->HasActiveRandomWriteTarget());
}

// Prepares two draws without changing any state between them and counts the binds of the random
// write buffer, to show that it is not skipped as already bound.
TEST(GfxDeviceMetalCompute, ARandomWriteBufferIsBoundForEveryDraw)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    const ComputeBufferID id = CreateComputeBufferIDGlobal();
    device->CreateComputeBuffer(id, 4, 4, 0);
    device->SetRandomWriteTargetBuffer(1, id);
    device->PrepareStateForDraw();
    device->PrepareStateForDraw();
    int binds = 0;
    // Both draws went to the same render encoder, so its command list holds both binds. The second
    // integer of the command is the buffer index, here 1 like the target's.
    for (const mtl::EncodedCommand& c : device->GetCurrentRenderEncoder()->Commands())
        if (c.selector == "setFragmentBuffer:offset:atIndex:" && c.ints[1] == 1)
        {
            EXPECT_EQ(c.objects[0], device->GetNativeComputeBuffer(id));
            ++binds;
        }
    EXPECT_EQ(binds, 2); // rebinding is forced: each draw sends it again
    device->ClearRandomWriteTargets();
    device->DestroyComputeBuffer(id);
    device->PresentFrame();
}

// Asks the device for a depth-stencil state with different front and back functions and looks at
// which one ends up in front.
TEST(GfxDeviceMetalStates, OlderSystemsSwapStencilFacesWhileTheProjectionIsInverted)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        // A plain function pointer, because the shell service it is assigned to is one; the
        // lambdas in the table convert to it as they capture nothing.
        const char* (*version)();
        bool inverted;
        mtl::CompareFunction expectedFront;
    };
    // Only system 8.0 together with an inverted projection puts the back function, equal, in
    // front. The other two rows each miss one of the two conditions and keep less.
    const Case cases[] = {
        { "current system, inverted", [] { return "10.0"; }, true, mtl::CompareFunctionLess },
        { "system 8.0, not inverted", [] { return "8.0"; }, false, mtl::CompareFunctionLess },
        { "system 8.0, inverted", [] { return "8.0"; }, true, mtl::CompareFunctionEqual },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the device is built and cleared only after it is destroyed, so the device
        // sees one version throughout its life.
        GetMetalShellServices().systemVersion = c.version;
        {
            MetalDeviceScope device;
            StencilStateDesc desc;
            desc.stencilEnable = 1;
            desc.stencilFuncFront = 2; // less
            desc.stencilFuncBack = 3;  // equal
            device->SetStencilState(device->CreateStencilState(desc), 1);
            device->SetInvertProjectionMatrix(c.inverted);
            mtl::DepthStencilState* state = device->GetDepthStencilState(true, true);
            ASSERT_NE(state, nullptr);
            ASSERT_TRUE(state->hasFrontStencil);
            EXPECT_EQ(state->front.stencilCompareFunction, c.expectedFront);
            device->SetInvertProjectionMatrix(false);
        }
        GetMetalShellServices().systemVersion = nullptr;
    }
}

// Reads buffers back in the middle of a frame and counts the commits this causes. Only a buffer
// with GPU writes still pending may force one, since each early commit makes the CPU wait.
TEST(GfxDeviceMetalCompute, ReadsWaitForTheGpuWritersOfABuffer)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool written; // bound as a random-write target before the read
        uint64_t expectedCommits;
        uint32_t expectedCounter;
    };
    const Case cases[] = {
        { "untouched buffer: no early commit", 0, false, 0, 0 },
        { "written by the frame: committed early and waited for", 0, true, 1, 0 },
        { "counter buffer takes its counter", 2, false, 0, 9 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ComputeBufferID id = CreateComputeBufferIDGlobal();
        device->CreateComputeBuffer(id, 4, 4, c.flags);
        const uint32_t values[4] = { 1, 2, 3, 4 };
        device->SetComputeBufferData(id, values, sizeof(values));
        // Called for every case on purpose: a buffer without the counter flag must ignore it.
        device->SetComputeBufferCounter(id, 9);
        mtl::Buffer* native = static_cast<mtl::Buffer*>(static_cast<mtl::Object*>(device->GetNativeComputeBuffer(id)));
        EXPECT_EQ(native->GetLabel(), "Compute_" + std::to_string(id));
        uint32_t counter = 0;
        // A counter sits in the first four bytes of the native buffer. The rows without one expect
        // 0 there although their element 0 is 1, so the elements start further on.
        std::memcpy(&counter, native->Contents(), 4);
        EXPECT_EQ(counter, c.expectedCounter); // only counter buffers take one
        if (c.written)
        {
            // Preparing a draw while the buffer is bound is what marks it as written by the frame.
            // Unbinding it afterwards must not lose that mark, because the write is still waiting
            // in the command buffer.
            device->SetRandomWriteTargetBuffer(0, id);
            device->PrepareStateForDraw();
            device->ClearRandomWriteTargets();
        }
        // Frame data written since the last commit: a commit records how much of the current
        // scratch chunk it carries.
        device->GetScratch().Allocate(40, nullptr, 1);
        const metal::ScratchChunk* scratch = device->GetScratch().Current();
        ASSERT_NE(scratch, nullptr);
        // The device and its frame are shared by all rows, so both values are taken just before
        // the read and compared as differences.
        const size_t committedBefore = scratch->committed;
        const uint64_t before = device.Native()->CommittedCount();
        uint32_t read[4] = {};
        device->GetComputeBufferData(id, read, sizeof(read));
        EXPECT_EQ(device.Native()->CommittedCount() - before, c.expectedCommits);
        // With an early commit the chunk's committed mark must move up to the write position,
        // which takes in the 40 bytes allocated above. Without a commit it must stay where it was.
        EXPECT_EQ(scratch->committed, c.expectedCommits != 0 ? scratch->writeOffset : committedBefore);
        EXPECT_EQ(std::vector<uint32_t>(read, read + 4), (std::vector<uint32_t>{ 1, 2, 3, 4 }));
        // An early commit uses up the frame's command buffer, so the device must have started
        // another for the rest of the frame.
        EXPECT_NE(device->GetCurrentCommandBuffer(), nullptr);
        device->DestroyComputeBuffer(id);
    }
    // The counter of one buffer copied into another's elements, on the GPU.
    const ComputeBufferID counted = CreateComputeBufferIDGlobal(), args = CreateComputeBufferIDGlobal();
    device->CreateComputeBuffer(counted, 4, 4, 2);
    device->CreateComputeBuffer(args, 4, 4, 0);
    device->SetComputeBufferCounter(counted, 5);
    // The last argument is a byte offset: 4 is the second 32-bit element, which is why read[1] is
    // checked. The copy runs on the GPU, so the read below has to wait for it.
    device->CopyComputeBufferCount(counted, args, 4);
    uint32_t read[4] = {};
    device->GetComputeBufferData(args, read, sizeof(read));
    EXPECT_EQ(read[1], 5u);
    device->DestroyComputeBuffer(counted);
    device->DestroyComputeBuffer(args);
    device->PresentFrame();
}

// Checks the smallest copy edge, in texels, for uncompressed and block formats.
TEST(GfxDeviceMetalCopies, TheMinimumCopySizeIsTheFormatsFootprint)
{
    struct Case
    {
        mtl::PixelFormat format;
        uint32_t size;
    };
    // PVRTC needs two blocks along an edge: 2 * 8 = 16 texels at 2 bits and 2 * 4 = 8 at 4 bits.
    // The ASTC, ETC2 and EAC rows give the edge of one block, and the remaining formats give 1.
    const Case cases[] = {
        { mtl::PixelFormatRGBA8Unorm, 1 },       { mtl::PixelFormatPVRTC_RGB_2BPP, 16 }, { mtl::PixelFormatPVRTC_RGBA_2BPP_sRGB, 16 },
        { mtl::PixelFormatPVRTC_RGB_4BPP, 8 },   { mtl::PixelFormatPVRTC_RGBA_4BPP, 8 }, { mtl::PixelFormatETC2_RGB8, 4 },
        { mtl::PixelFormatASTC_6x6_LDR, 6 },     { mtl::PixelFormatASTC_12x12_LDR, 12 }, { mtl::PixelFormatEAC_RGBA8, 4 },
        { mtl::PixelFormatASTC_4x4_sRGB, 4 },    { mtl::PixelFormatGBGR422, 1 },          { mtl::PixelFormatRGBA32Float, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(GetMetalMinimumCopySize(c.format), c.size);
    }
}

// Reserves twice under one handle within a frame and then once under a handle of another frame,
// comparing the chunk index and the number of records.
TEST(GfxDeviceMetalDynamicVBO, AChunkKeepsItsIdentityWithinItsFrame)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    auto* vbo = static_cast<MetalDynamicVBO*>(device->TryGetDynamicVBO());
    ASSERT_NE(vbo, nullptr);
    // Records are kept in two sets chosen by the lowest bit of the frame number, and RecordCount
    // needs to know which one to count.
    const int parity = static_cast<int>(vbo->CurrentFrame() & 1);
    // The recording thread's handle names the chunk the render thread later draws: reserving
    // again in the same frame keeps the identity and the one record, with the new counts.
    DynamicVBOChunkHandle handle = vbo->AllocateChunkHandle();
    const uint32_t identity = handle.chunkIndex;
    ASSERT_TRUE(vbo->GetChunk(16, 3, 0, kPrimitiveTriangles, &handle));
    EXPECT_EQ(handle.chunkIndex, identity);
    // Taken after the first reservation, which may itself have added the record. The second one
    // must not add another.
    const size_t records = vbo->RecordCount(parity);
    ASSERT_TRUE(vbo->GetChunk(16, 6, 3, kPrimitiveTriangles, &handle));
    EXPECT_EQ(handle.chunkIndex, identity);
    EXPECT_NE(handle.indexData, nullptr);
    EXPECT_EQ(vbo->RecordCount(parity), records);
    const DynamicVBOChunk* record = vbo->GetChunkRecord(handle, false);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->vertexCount, 6u);
    EXPECT_EQ(record->indexCount, 3u);
    // A handle of another frame gets a fresh identity.
    DynamicVBOChunkHandle stale = handle;
    // Any frame number other than the current one makes the handle stale; the index it carries
    // must then not be used again.
    stale.chunkFrame = handle.chunkFrame + 1;
    ASSERT_TRUE(vbo->GetChunk(16, 3, 0, kPrimitiveTriangles, &stale));
    EXPECT_NE(stale.chunkIndex, identity);
    EXPECT_EQ(stale.chunkFrame, vbo->CurrentFrame());
    device->PresentFrame();
}

// The worker's buffer of a threaded device replays the main thread's chunks under their handles
// and makes chunks of its own in the same frame. Both kinds number their chunks from 0 each
// frame: a chunk of one kind never takes the record (and the memory) of the other's.
TEST(GfxDeviceMetalDynamicVBO, AReplayedChunkAndTheRenderThreadsOwnKeepTheirOwnMemory)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    // The main thread's handles carry this frame number, so the worker must have reached the same
    // one before it can replay them.
    const uint32_t mainFrame = device->TryGetDynamicVBO()->CurrentFrame();
    std::unique_ptr<MetalDynamicVBO> worker;
    // The constructor notes which thread it runs on, so building the object on a second thread
    // makes it count as the render thread's. The join comes before any use, so nothing here runs
    // at the same time.
    std::thread([&] { worker = std::make_unique<MetalDynamicVBO>(*device.Get(), device->GetScratch()); }).join();
    ASSERT_TRUE(worker->LivesOnRenderThread());
    // The worker has replayed the end of the frame before: the main thread's handles are current.
    worker->NewFrame(mainFrame - 1);
    // Built by hand to stand for a handle the main thread recorded: chunk 0 of the current frame.
    DynamicVBOChunkHandle replayed;
    replayed.chunkIndex = 0;
    replayed.chunkFrame = mainFrame;
    ASSERT_TRUE(worker->IsChunkHandleValid(replayed));
    ASSERT_TRUE(worker->GetChunk(12, 4, 0, kPrimitiveTriangles, &replayed));
    EXPECT_EQ(replayed.chunkIndex, 0u) << "the replayed chunk keeps the main thread's handle";
    std::memset(replayed.vertexData, 0xAA, 48);
    worker->ReleaseChunk(&replayed, 4, 0);
    // Left at its defaults, so it names no chunk of the current frame and gets one of the worker's
    // own.
    DynamicVBOChunkHandle own;
    ASSERT_TRUE(worker->GetChunk(12, 2, 0, kPrimitiveTriangles, &own));
    EXPECT_EQ(own.chunkIndex, 0u) << "the render thread's own numbers start at 0 too";
    // Two vertices of 12 bytes. If both chunks shared memory, this would overwrite the first 24 of
    // the 48 bytes set to 0xAA, and the comparison below would fail.
    std::memset(own.vertexData, 0xBB, 24);
    worker->ReleaseChunk(&own, 2, 0);

    const auto* first = static_cast<const MetalDynamicVBO::ChunkRecord*>(worker->GetChunkRecord(replayed, false));
    const auto* second = static_cast<const MetalDynamicVBO::ChunkRecord*>(worker->GetChunkRecord(own, false));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->vertexCount, 4u);
    EXPECT_EQ(second->vertexCount, 2u);
    ASSERT_NE(first->vertex.buffer, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(first->vertex.buffer->Contents()) + first->vertex.offset;
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 48), std::vector<uint8_t>(48, 0xAA)) << "the replayed chunk's vertices are its own";
    // The worker refers to the device and its scratch allocator, so it is destroyed while both are
    // still in use.
    worker.reset();
    device->PresentFrame();
}

// The native getters hand out their objects retained and autoreleased: each call holds one more
// reference until the caller's pool drains, so an object fetched and then let go by its owner
// (the buffer deleted, the texture deleted) is still there, label and all, inside that pool.
TEST(GfxDeviceMetalResources, NativeObjectsOutliveTheirOwnerUntilThePoolDrains)
{
    mtl::AutoreleasePool outer;
    MetalDeviceScope device;
    BufferDesc desc;
    desc.size = 64;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* buffer = device->CreateBuffer(desc, nullptr, 0);
    device->SetBufferName(buffer, "Kept");
    const ComputeBufferID compute = CreateComputeBufferIDGlobal();
    device->CreateComputeBuffer(compute, 4, 4, 0);
    const TextureID texture = CreateTextureIDGlobal();
    const uint8_t pixel[4] = { 1, 2, 3, 4 };
    device->UploadTexture2D(texture, kTexDim2D, pixel, sizeof(pixel), 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
    {
        // The getters' references go to this inner pool, the innermost one at the time of the
        // calls, and are dropped at the end of this block.
        mtl::AutoreleasePool pool;
        struct Got
        {
            const char* name;
            mtl::Object* object;
            int countBefore, countAfter;
        };
        // Calls a getter twice and reads the count straight after each call. The first reading
        // already includes that call's own reference, so the second must be exactly one higher.
        auto fetch = [](const char* name, auto getter) {
            Got g{ name, nullptr, 0, 0 };
            mtl::Object* first = static_cast<mtl::Object*>(getter());
            g.countBefore = first != nullptr ? first->RetainCount() : 0;
            g.object = static_cast<mtl::Object*>(getter());
            g.countAfter = g.object != nullptr ? g.object->RetainCount() : 0;
            return g;
        };
        // The vertex and index getters return the same native buffer here, whatever target it was
        // made for, so their four calls add up on one object.
        const Got got[] = {
            fetch("vertex buffer", [&] { return device->GetNativeVertexBuffer(buffer); }),
            fetch("index getter", [&] { return device->GetNativeIndexBuffer(buffer); }),
            fetch("compute buffer", [&] { return device->GetNativeComputeBuffer(compute); }),
            fetch("texture", [&] { return device->GetNativeTextureHandle(texture); }),
        };
        for (const Got& g : got)
        {
            SCOPED_TRACE(g.name);
            ASSERT_NE(g.object, nullptr);
            EXPECT_EQ(g.countAfter, g.countBefore + 1) << "the second call holds one more reference";
        }
        mtl::Object* vertexNative = got[0].object;
        const int heldByPool = 4; // the two vertex-buffer getter calls and the two index ones
        device->DeleteBuffer(buffer);
        // At least, not exactly, four: the device may still hold a reference of its own for a
        // while after the buffer is deleted.
        EXPECT_GE(vertexNative->RetainCount(), heldByPool);
        EXPECT_EQ(vertexNative->GetLabel(), "Kept");
    }
    EXPECT_EQ(device->GetNativeComputeBuffer(CreateComputeBufferIDGlobal()), nullptr) << "no record: null";
    device->DestroyComputeBuffer(compute);
    device->DeleteTexture(texture);
}
