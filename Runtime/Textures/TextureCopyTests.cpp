// Graphics.CopyTexture: the order of the checks and their messages, what each copy writes into
// the CPU pixels, and which device copy it issues.
#include "Runtime/Textures/TextureCopy.h"

#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

using namespace texturetest;

namespace texturecopytests
{
// The texture device that also records the copies it is asked for, as "whole", "element" and
// "region" with their arguments.
class CopyRecordingDevice : public UploadRecordingDevice
{
public:
    // In order of issue, and never cleared by the device itself, so a test either compares the
    // whole list, clears it between cases or counts from a size taken before the call.
    std::vector<std::string> copies;
    // The copy is only noted and not passed on to the base class. IDs become plain ints so that a
    // test can build the same text from GetTextureID().
    void CopyTexture(TextureID source, TextureID destination) override { copies.push_back(Describe("whole", { int(source), int(destination) })); }
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement, int destinationMip) override
    {
        copies.push_back(Describe("element", { int(source), sourceElement, sourceMip, int(destination), destinationElement, destinationMip }));
    }
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int w, int h, TextureID destination, int destinationElement,
                           int destinationMip, int dx, int dy) override
    {
        // One w and h serve both sides, so a region copy never scales. The order is source, its
        // rectangle, then destination and its corner.
        copies.push_back(Describe("region", { int(source), sourceElement, sourceMip, x, y, w, h, int(destination), destinationElement, destinationMip, dx, dy }));
    }
    // Joins the kind and the values with single spaces: "element" with { 5, 0, 1, 5, 1, 1 } gives
    // "element 5 0 1 5 1 1". Tests build their expected text through it too, so a change of format
    // cannot make the two sides differ.
    static std::string Describe(const char* kind, std::initializer_list<int> values)
    {
        std::string text = kind;
        for (int v : values)
            text += " " + std::to_string(v);
        return text;
    }
};

// Makes the recording device the main one for the length of a test and puts the old device and
// caps back after it. Declare it before the textures: locals are destroyed in reverse order, so
// the textures then go while this device is still installed.
struct TextureCopyScope
{
    // The old device is read in the initializer list, before the body replaces it. The caps are
    // saved by their member initializer, also before the body, so the copy holds none of the edits
    // below.
    TextureCopyScope() : m_Previous(GetMainGfxDevice())
    {
        SetMainGfxDevice(&device);
        // These caps do not depend on the real device: the compressed region test makes a DXT5
        // texture and the array test a 2D array.
        GetGraphicsCapabilities().textureFormatSupported[kTexFormatDXT5] = true;
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.gl.has2DArrayTextures = true;
        caps.maxTextureArrayLayers = 16;
        caps.maxTextureSize = 1024;
    }
    ~TextureCopyScope()
    {
        // Runs while the device member is still alive, since members are destroyed only after this
        // body.
        gfxtest::GiveBackMainDevice(&device, m_Previous);
        // Puts back the whole struct, so caps a test changes for itself, such as
        // hasCubeArrayTextures, are undone as well.
        GetGraphicsCapabilities() = m_SavedCaps;
    }
    CopyRecordingDevice device;

private:
    GraphicsCaps m_SavedCaps = GetGraphicsCapabilities();
    GfxDevice* m_Previous;
};

// A readable 2D texture whose bytes count up from the seed.
void FillCountingUp(Texture2D& texture, uint8_t seed)
{
    uint8_t* data = texture.GetRawImageData(0);
    // Covers every image through the pointer to image 0, which relies on the images lying one
    // after another in memory.
    const size_t size = texture.GetImageDataSize() * size_t(texture.GetImageCount());
    // The value wraps at 256, so seed 1 writes 1 to 255, then 0, 1 and so on. Two textures filled
    // from different seeds below 256 differ in every byte.
    for (size_t i = 0; i < size; ++i)
        data[i] = uint8_t(seed + i);
}

bool InitForCopy(Texture2D& texture, int width, int height, int format, int mipCount = -1)
{
    // A mip count of 1 drops the mipmap flag; any other count sets it, and -1 gives the full
    // chain, which for 256 x 256 is 9 mips (256 down to 1). The texture has a single image.
    return texture.InitTexture(width, height, format, mipCount == 1 ? 0 : int(Texture2D::kInitMipmaps), 1, mipCount);
}
} // namespace texturecopytests

using namespace texturecopytests;

TEST(TextureCopy, WholeTextureRefusals)
{
    TextureCopyScope scope;
    // Measured against a256: c128 differs in size, d8mips in mip count only, and e24 in format
    // only, so its bytes per texel differ while size and mips agree.
    TextureScope a256, b256, c128, d8mips, e24;
    ASSERT_TRUE(InitForCopy(*a256, 256, 256, kTexFormatRGBA32));
    ASSERT_TRUE(InitForCopy(*b256, 256, 256, kTexFormatRGBA32));
    ASSERT_TRUE(InitForCopy(*c128, 128, 128, kTexFormatRGBA32));
    // Eight mips end at 2 x 2, one short of the full chain of nine.
    ASSERT_TRUE(InitForCopy(*d8mips, 256, 256, kTexFormatRGBA32, 8));
    ASSERT_TRUE(InitForCopy(*e24, 256, 256, kTexFormatRGB24));
    TextureScopeOf<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(256, 256, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    struct Case
    {
        const char* name;
        Texture* source;
        Texture* destination;
        std::string message;
    };
    // The size case also pins the order of checks: a full chain from 128 has 8 mips against 9, yet
    // the sizes are what gets reported. The cube map has the same size and format as a256, so its
    // type is what stops that copy.
    const Case cases[] = {
        { "null source", nullptr, b256.texture, "Graphics.CopyTexture called with null source texture" },
        { "null destination", a256.texture, nullptr, "Graphics.CopyTexture called with null destination texture" },
        { "2D onto cube", a256.texture, cube.texture, "Graphics.CopyTexture called with mismatching texture types (src=2 dst=4)" },
        { "sizes", a256.texture, c128.texture, "Graphics.CopyTexture called with mismatching texture sizes (src 256x256x1 dst 128x128x1)" },
        { "9 against 8 mips", a256.texture, d8mips.texture, "Graphics.CopyTexture called with mismatching mip counts (src 9 dst 8)" },
        { "onto itself", a256.texture, a256.texture, "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture." },
        { "data sizes", a256.texture, e24.texture, "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count below holds this call's messages alone.
        LogCapture log;
        EXPECT_FALSE(CopyTexture(c.source, c.destination));
        // Exactly one message: the first failed check ends the call. The assert also leaves the
        // test before Entries()[0] could be read from an empty list.
        ASSERT_EQ(1u, log.Entries().size());
        // Found at position 0 means the message starts with the expected text. The data size case
        // needs this, as its text stops before the numbers.
        EXPECT_EQ(0u, log.Entries()[0].message.find(c.message)) << log.Entries()[0].message;
        // The message is tied to the source texture only when both textures are given. With a null
        // destination the ID is 0 even though the source is valid.
        EXPECT_EQ(c.source != nullptr && c.destination != nullptr ? c.source->GetInstanceID() : 0, log.Entries()[0].instanceID);
    }
    EXPECT_TRUE(scope.device.copies.empty());
}

TEST(TextureCopy, WholeTextureCopiesEveryImageAndTheDeviceTexture)
{
    TextureCopyScope scope;
    TextureScopeOf<Cubemap> from, to;
    ASSERT_TRUE(from->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    ASSERT_TRUE(to->InitTexture(8, 8, kTexFormatARGB32, Texture2D::kInitMipmaps)); // another format of the same size copies
    // Seeds 1 and 0 make every byte differ beforehand, so one byte left uncopied fails the
    // comparison below.
    FillCountingUp(*from, 1);
    FillCountingUp(*to, 0);
    LogCapture log;
    EXPECT_TRUE(CopyTexture(from.texture, to.texture));
    EXPECT_TRUE(log.Entries().empty());
    const size_t size = from->GetImageDataSize() * 6;
    ASSERT_EQ(6, to->GetImageCount());
    // One comparison from face 0 spans all six faces, which lie one after another.
    EXPECT_EQ(0, std::memcmp(from->GetRawImageData(0), to->GetRawImageData(0), size));
    // The device gets a single whole-texture call, not one for each face or mip.
    EXPECT_EQ(std::vector<std::string>{ CopyRecordingDevice::Describe("whole", { int(from->GetTextureID()), int(to->GetTextureID()) }) },
              scope.device.copies);
}

TEST(TextureCopy, ElementAndMipChecksInOrder)
{
    TextureCopyScope scope;
    TextureScope a256, b8mips, small;
    ASSERT_TRUE(InitForCopy(*a256, 256, 256, kTexFormatRGBA32));
    ASSERT_TRUE(InitForCopy(*b8mips, 256, 256, kTexFormatRGBA32, 8));
    ASSERT_TRUE(InitForCopy(*small, 2, 2, kTexFormatRGBA32, 1));
    struct Case
    {
        const char* name;
        Texture* source;
        int sourceElement, sourceMip;
        Texture* destination;
        int destinationElement, destinationMip;
        std::string message;
    };
    // Several cases break more than one rule, and the expected message shows which check comes
    // first. In the last one both mips exist, but mip 0 is 256 x 256 and mip 1 is 128 x 128.
    const Case cases[] = {
        // Mip 9 of 0-8, onto a texture of another size: the mip is reported, not the sizes.
        { "source mip 9", a256.texture, 0, 9, small.texture, 0, 0, "Graphics.CopyTexture called with invalid source mip level (got 9, have 9 mips)" },
        { "negative destination mip", a256.texture, 0, 0, b8mips.texture, 0, -1,
          "Graphics.CopyTexture called with invalid destination mip level (got -1, have 8 mips)" },
        { "source element", a256.texture, 1, 0, b8mips.texture, 0, 0,
          "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)" },
        { "destination element", a256.texture, 0, 0, b8mips.texture, 6, 0,
          "Graphics.CopyTexture called with invalid destination element index (got 6, have 1 elements/layers)" },
        { "same element and mip", a256.texture, 0, 3, a256.texture, 0, 3,
          "Graphics.CopyTexture called with identical source and destination element (srcElement 0, srcMip 3, dstElement 0, dstMip 3)." },
        { "mip sizes", a256.texture, 0, 0, b8mips.texture, 0, 1, "Graphics.CopyTexture called with mismatching sizes (src 256x256 dst 128x128)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(CopyTexture(c.source, c.sourceElement, c.sourceMip, c.destination, c.destinationElement, c.destinationMip));
        ASSERT_EQ(1u, log.Entries().size());
        // Compared in full, so the numbers in the message count as well: the index asked for and
        // how many there are.
        EXPECT_EQ(c.message, log.Entries()[0].message);
    }
    EXPECT_TRUE(scope.device.copies.empty());

    // All mips of an element need equal mip counts; one mip of equal size copies.
    LogCapture log;
    // Without mip arguments the copy takes every mip of the element, so 9 against 8 is refused
    // even though the eight shared levels match in size.
    EXPECT_FALSE(CopyTexture(a256.texture, 0, b8mips.texture, 0));
    EXPECT_TRUE(log.Contains("Graphics.CopyTexture called with mismatching mip counts (src 9 dst 8)"));
    // Mip 1 is 128 x 128 in both textures; the differing mip counts do not matter when one mip is
    // named.
    EXPECT_TRUE(CopyTexture(a256.texture, 0, 1, b8mips.texture, 0, 1));
    EXPECT_TRUE(CopyTexture(a256.texture, 0, 3, a256.texture, 0, 2) == false); // 32x32 onto 64x64
}

TEST(TextureCopy, ElementCopiesWithinOneArrayAndEveryMip)
{
    TextureCopyScope scope;
    TextureScopeOf<Texture2DArray> array;
    // Two layers of 4 x 4 with mips, which makes three levels: 4, 2 and 1.
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    uint8_t* pixels = array->GetWritablePixelData();
    std::iota(pixels, pixels + array->GetDataSize(), uint8_t(0));
    const size_t slice = size_t(array->GetSliceSize());
    // A snapshot taken before the call, because source and destination share one buffer here.
    std::vector<uint8_t> layer0(pixels, pixels + slice);

    LogCapture log;
    EXPECT_TRUE(CopyTexture(array.texture, 0, array.texture, 1)); // element 0 onto element 1 of the same texture
    EXPECT_TRUE(log.Entries().empty());
    // Asked for again rather than reusing the earlier pointer, since a copy unshares the pixels
    // before writing and they may then live elsewhere.
    const uint8_t* after = array->GetPixelData();
    // Layer 1 starts one slice size after layer 0, so this range is the whole destination layer.
    EXPECT_EQ(layer0, std::vector<uint8_t>(after + slice, after + 2 * slice));
    const int id = int(array->GetTextureID());
    // The device has no call for an element with all its mips, so one is issued for each level, in
    // rising order and with the same mip on both sides.
    EXPECT_EQ((std::vector<std::string>{ CopyRecordingDevice::Describe("element", { id, 0, 0, id, 1, 0 }),
                                         CopyRecordingDevice::Describe("element", { id, 0, 1, id, 1, 1 }),
                                         CopyRecordingDevice::Describe("element", { id, 0, 2, id, 1, 2 }) }),
              scope.device.copies);
}

TEST(TextureCopy, RegionChecks)
{
    TextureCopyScope scope;
    TextureScope a, b;
    // Mip 1 of this texture is 8 x 8, the size of the destination's mip 0, so the cases with
    // source mip 1 have limits of 8 on both sides.
    ASSERT_TRUE(InitForCopy(*a, 16, 16, kTexFormatRGBA32));
    ASSERT_TRUE(InitForCopy(*b, 8, 8, kTexFormatRGBA32));
    struct Case
    {
        const char* name;
        int sourceMip, x, y, w, h, destinationX, destinationY;
        std::string message; // empty: the copy is issued
    };
    // An edge may touch the limit: x 8 with width 0 fits a mip 8 wide, while x 9 does not even
    // when empty. 4 + 5 = 9 is past 8, and 6 + 4 = 10 is past the destination's 8. In the wrapping
    // case 1 + 2147483647 does not fit in int32_t, so a plain sum of x and width cannot serve as
    // the check.
    const Case cases[] = {
        { "width 0 at x = mip width", 1, 8, 0, 0, 4, 8, 0, "" },
        { "whole mip 1 onto mip 0", 1, 0, 0, 8, 8, 0, 0, "" },
        { "negative", 0, -1, 0, 2, 2, 0, 0,
          "Graphics.CopyTexture called with negative region coordinate or size (srcX -1, srcY 0, srcWidth 2, srcHeight 2, dstX 0, dstY 0)" },
        { "past the source mip", 1, 4, 0, 5, 1, 0, 0,
          "Graphics.CopyTexture called with region not fitting in source element (srcX 4, srcY 0, srcWidth 5, srcHeight 1, srcMip 1)" },
        { "x past the source", 1, 9, 0, 0, 0, 0, 0,
          "Graphics.CopyTexture called with region not fitting in source element (srcX 9, srcY 0, srcWidth 0, srcHeight 0, srcMip 1)" },
        { "wrapping width", 0, 1, 0, 2147483647, 1, 0, 0,
          "Graphics.CopyTexture called with region not fitting in source element (srcX 1, srcY 0, srcWidth 2147483647, srcHeight 1, srcMip 0)" },
        { "past the destination", 0, 0, 0, 4, 4, 6, 0,
          "Graphics.CopyTexture called with region not fitting in destination element (dstX 6, dstY 0, srcWidth 4, srcHeight 4, dstMip 0)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The device outlives the loop, so the list is emptied for the count at the end to be this
        // case's own.
        scope.device.copies.clear();
        LogCapture log;
        const bool issued = CopyTexture(a.texture, 0, c.sourceMip, c.x, c.y, c.w, c.h, b.texture, 0, 0, c.destinationX, c.destinationY);
        EXPECT_EQ(c.message.empty(), issued);
        // Expectations rather than asserts here, so one failing case does not hide the rest; the
        // next condition then has to guard the read of Entries()[0].
        EXPECT_EQ(c.message.empty() ? 0u : 1u, log.Entries().size());
        if (!c.message.empty() && !log.Entries().empty())
        {
            EXPECT_EQ(c.message, log.Entries()[0].message);
        }
        // An empty region counts as a copy too: it still reaches the device and returns true.
        EXPECT_EQ(issued ? 1u : 0u, scope.device.copies.size());
    }
}

TEST(TextureCopy, RegionBlitsIntoTheRectangleOnly)
{
    TextureCopyScope scope;
    TextureScope from, to;
    ASSERT_TRUE(InitForCopy(*from, 4, 4, kTexFormatRGBA32, 1));
    ASSERT_TRUE(InitForCopy(*to, 4, 4, kTexFormatRGBA32, 1));
    // Uniform 0xAA over a zeroed destination, so a texel written outside the rectangle shows at
    // once.
    std::fill_n(from->GetRawImageData(0), from->GetImageDataSize(), uint8_t(0xAA));
    std::fill_n(to->GetRawImageData(0), to->GetImageDataSize(), uint8_t(0));
    // Texel (1, 0) onto (2, 3): a 1 x 1 rectangle.
    EXPECT_TRUE(CopyTexture(from.texture, 0, 0, 1, 0, 1, 1, to.texture, 0, 0, 2, 3));
    const uint8_t* pixels = to->GetRawImageData(0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // Looks at the first byte of each 4-byte texel in rows of 4. Texel (2, 3) is at (3 * 4
            // + 2) * 4 = 56, the one place where 0xAA is expected.
            EXPECT_EQ(x == 2 && y == 3 ? 0xAA : 0, pixels[(y * 4 + x) * 4]);
        }
}

TEST(TextureCopy, RegionOfCompressedPixelsCopiesOnlyOnTheDevice)
{
    TextureCopyScope scope;
    TextureScope dxt, plain;
    ASSERT_TRUE(InitForCopy(*dxt, 8, 8, kTexFormatDXT5, 1));
    ASSERT_TRUE(InitForCopy(*plain, 8, 8, kTexFormatRGBA32, 1));
    std::fill_n(plain->GetRawImageData(0), plain->GetImageDataSize(), uint8_t(7));
    LogCapture log;
    // Still true: the return value speaks for the GPU copy, and skipping the CPU pixels only logs
    // a warning.
    EXPECT_TRUE(CopyTexture(dxt.texture, 0, 0, 0, 0, 4, 4, plain.texture, 0, 0, 0, 0));
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture format 12)",
              log.Entries()[0].message);
    // The mode is a set of flags, so it is masked to test the warning flag whatever else is set.
    EXPECT_EQ(uint32_t(kLogModeScriptingWarning), log.Entries()[0].mode & kLogModeScriptingWarning);
    // The destination keeps its fill of 7, as the CPU half was skipped before writing.
    EXPECT_EQ(7, plain->GetRawImageData(0)[0]);
    EXPECT_EQ(1u, scope.device.copies.size());
}

TEST(TextureCopy, AFaceACubeMapHoldsNoPixelsForCopiesOnlyOnTheDevice)
{
    TextureCopyScope scope;
    TextureScopeOf<Cubemap> partial, whole;
    // Two images where a cube has six (as a file may hold): faces 2-5 have no CPU pixels.
    ASSERT_TRUE(partial->Texture2D::InitTexture(8, 8, kTexFormatRGBA32, 0, 2)); // the cube map's own always makes six
    ASSERT_TRUE(whole->InitTexture(8, 8, kTexFormatRGBA32, 0));
    std::fill_n(whole->GetRawImageData(0), whole->GetImageDataSize() * 6, uint8_t(3));
    // Starts at 0 so that the -1 below must have been written by the call.
    TextureFormat format = 0;
    EXPECT_EQ(nullptr, GetTextureElementData(*partial, 5, format));
    EXPECT_EQ(-1, format);
    LogCapture log;
    // First the destination face lacks pixels, then the source face. In both cases the CPU half is
    // skipped without a message, unlike the warning for compressed formats, and the device copy
    // goes ahead.
    EXPECT_TRUE(CopyTexture(whole.texture, 5, 0, partial.texture, 5, 0));
    EXPECT_TRUE(CopyTexture(partial.texture, 4, 0, 2, 2, 2, 2, whole.texture, 1, 0, 0, 0));
    EXPECT_TRUE(log.Entries().empty());
    // Face 1 was the target of the second copy and still holds its fill of 3.
    EXPECT_EQ(3, whole->GetRawImageData(1)[0]);
    EXPECT_EQ(2u, scope.device.copies.size());
}

TEST(TextureCopy, ACubeMapArrayHasSixElementsPerCube)
{
    TextureCopyScope scope;
    // Needed only by this test, so it is set here and not in the scope, whose destructor restores
    // it.
    GetGraphicsCapabilities().gl.hasCubeArrayTextures = true;
    TextureScopeOf<CubemapArray> from, to;
    // Two cubes of six faces give elements 0 to 11, numbered cube * 6 + face.
    ASSERT_TRUE(from->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    ASSERT_TRUE(to->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    {
        // Face 5 of cube 1 is the last of twelve; element 12 is past them.
        LogCapture log;
        EXPECT_FALSE(CopyTexture(from.texture, 12, 0, to.texture, 0, 0));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("Graphics.CopyTexture called with invalid source element index (got 12, have 12 elements/layers)", log.Entries()[0].message);
        EXPECT_FALSE(CopyTexture(from.texture, 0, 0, to.texture, 12, 0));
        // The same capture spans both calls, so the second message is entry 1.
        ASSERT_EQ(2u, log.Entries().size());
        EXPECT_EQ("Graphics.CopyTexture called with invalid destination element index (got 12, have 12 elements/layers)", log.Entries()[1].message);
    }
    EXPECT_TRUE(scope.device.copies.empty());
    LogCapture log;
    // The last valid element on both sides: 1 * 6 + 5 = 11.
    EXPECT_TRUE(CopyTexture(from.texture, 11, 0, to.texture, 11, 0));
    EXPECT_TRUE(CopyTexture(from.texture, to.texture));
    EXPECT_TRUE(log.Entries().empty());
    const int f = int(from->GetTextureID()), t = int(to->GetTextureID());
    EXPECT_EQ((std::vector<std::string>{ CopyRecordingDevice::Describe("element", { f, 11, 0, t, 11, 0 }), CopyRecordingDevice::Describe("whole", { f, t }) }),
              scope.device.copies);
}

TEST(TextureCopy, AVolumeHasOneElementPerDepthSlice)
{
    TextureCopyScope scope;
    TextureScopeOf<Texture3D> deep, deepToo, shallow;
    // The third number is the depth. Without mips each volume is just its slices at mip 0.
    ASSERT_TRUE(deep->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    ASSERT_TRUE(deepToo->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    ASSERT_TRUE(shallow->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    struct Case
    {
        const char* name;
        bool whole;
        Texture* source;
        int sourceElement;
        Texture* destination;
        int destinationElement;
        std::string message; // empty: the copy is issued
    };
    // Depth is the third part of the size, so a whole copy of 4 slices onto 2 is refused, while
    // single slices need only exist on their own side: 0 to 3 in the deep volumes and 0 to 1 in
    // the shallow one.
    const Case cases[] = {
        { "different depths", true, deep.texture, 0, shallow.texture, 0, "Graphics.CopyTexture called with mismatching texture sizes (src 4x4x4 dst 4x4x2)" },
        { "same depths", true, deep.texture, 0, deepToo.texture, 0, "" },
        { "last slice", false, deep.texture, 3, deepToo.texture, 3, "" },
        { "slice past the source", false, deep.texture, 4, deepToo.texture, 0, "Graphics.CopyTexture called with invalid source element index (got 4, have 4 elements/layers)" },
        { "slice past the destination", false, deep.texture, 0, shallow.texture, 2,
          "Graphics.CopyTexture called with invalid destination element index (got 2, have 2 elements/layers)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The list grows from case to case here, so each one is judged by whether it adds a call.
        const size_t before = scope.device.copies.size();
        // For a whole copy the element numbers in the table are not used.
        const bool issued = c.whole ? CopyTexture(c.source, c.destination) : CopyTexture(c.source, c.sourceElement, 0, c.destination, c.destinationElement, 0);
        EXPECT_EQ(c.message.empty(), issued);
        EXPECT_EQ(c.message.empty() ? before + 1 : before, scope.device.copies.size());
        if (c.message.empty())
            EXPECT_TRUE(log.Entries().empty());
        else
        {
            ASSERT_EQ(1u, log.Entries().size());
            EXPECT_EQ(c.message, log.Entries()[0].message);
        }
    }
    // The CPU copy of slice 2 takes the source's slice 2 into the destination's slice 1, and no
    // other slice changes.
    const size_t slice = 4 * 4 * 4;
    uint8_t* from = deep->GetWritablePixelData();
    uint8_t* to = deepToo->GetWritablePixelData();
    for (size_t k = 0; k < 4; ++k)
    {
        // The high digit tells the volume and the low digit the slice, so a wrong byte shows where
        // it came from: 0x12 is slice 2 of the source.
        std::memset(from + k * slice, int(0x10 + k), slice);
        std::memset(to + k * slice, int(0xA0 + k), slice);
    }
    // Different slice numbers on the two sides, so mixing up source and destination index would
    // give another result.
    ASSERT_TRUE(CopyTexture(deep.texture, 2, 0, deepToo.texture, 1, 0));
    // Only slice 1 changes, from 0xA1 to 0x12.
    const uint8_t expected[4] = { 0xA0, 0x12, 0xA2, 0xA3 };
    for (size_t k = 0; k < 4; ++k)
        for (size_t b = 0; b < slice; ++b)
            ASSERT_EQ(expected[k], to[k * slice + b]) << "slice " << k << " byte " << b;
}
