/*
 * Tests atlas building and the packing tree against an in-memory texture that needs no graphics
 * device. FakeTexture plays both roles: as an input it supplies size, format and bytes, and as the
 * atlas it stores what InitTexture requested, counts finishing calls and records blits instead of
 * drawing them. The tests therefore check layout, format choice and call counts, while block
 * copies are checked in the actual bytes. LogCapture shows which failures are reported and which
 * are silent.
 */
#include "Runtime/Geometry/TextureAtlas.h"

#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textureatlastests_detail
{
// Stands in for a real texture. Its fields are public so that tests can set pixels or failInit
// beforehand and read the counters and blits afterwards.
class FakeTexture : public AtlasTexture
{
public:
    FakeTexture(int32_t w, int32_t h, int32_t format = kAtlasFormatRGBA32, bool mips = false, std::string name = "tex")
        : width(w), height(h), format(format), mips(mips), name(std::move(name))
    {
    }
    int32_t GetDataWidth() const override { return width; }
    int32_t GetDataHeight() const override { return height; }
    int32_t GetTextureFormat() const override { return format; }
    bool HasMipMap() const override { return mips; }
    int32_t GetMipCount() const override
    {
        if (!mips)
            return 1;
        // Full chain down to 1 along the longer side: 8 goes 8, 4, 2, 1 and gives 4 levels.
        int32_t n = 1;
        for (int32_t s = std::max(width, height); s > 1; s /= 2)
            ++n;
        return n;
    }
    const char* GetName() const override { return name.c_str(); }
    // An input whose pixels were never assigned counts as unreadable, which the block copy path
    // reports as an error.
    uint8_t* GetRawImageData() override { return pixels.empty() ? nullptr : pixels.data(); }
    size_t GetRawImageDataSize() const override { return pixels.size(); }
    bool InitTexture(int32_t w, int32_t h, int32_t f, bool m) override
    {
        if (failInit)
            return false;
        width = w;
        height = h;
        format = f;
        mips = m;
        // Reserves twice the bytes of level 0, with block formats counted in whole blocks. A 16x8
        // DXT5 atlas has 4 x 2 blocks of 16 bytes, so 256 bytes in all.
        const size_t bytes = (f == kAtlasFormatDXT1 || f == kAtlasFormatDXT5) ? size_t((w + 3) / 4) * ((h + 3) / 4) * (f == kAtlasFormatDXT1 ? 8 : 16) * 2
                                                                               : size_t(w) * h * 4 * 2;
        // Starts as non-zero bytes, so the atlas is not already clear before FillTextureAtlas
        // zeroes it.
        pixels.assign(bytes, 0xAB);
        return true;
    }
    void UnshareTextureData() override { ++unshared; }
    void RebuildMipMap() override { ++rebuilt; }
    void AwakeAfterLoad() override { ++uploaded; }
    // Records the request and moves no pixels, so atlases built through blits can be judged by
    // position and size but not by content.
    bool BlitLevel(int32_t level, int32_t x, int32_t y, int32_t w, int32_t h, AtlasTexture& source, int32_t sourceLevel) override
    {
        blits.push_back({ level, x, y, w, h, sourceLevel, &source });
        return true;
    }

    struct Blit
    {
        int32_t level, x, y, w, h, sourceLevel;
        AtlasTexture* source;
    };
    int32_t width, height, format;
    bool mips;
    std::string name;
    std::vector<uint8_t> pixels;
    std::vector<Blit> blits;
    bool failInit = false;
    int unshared = 0, rebuilt = 0, uploaded = 0;
};
} // namespace textureatlastests_detail

using textureatlastests_detail::FakeTexture;

TEST(TextureAtlas, SizesAndRectangles)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> sizes;
        int32_t maxSize;
        int32_t expectedWidth, expectedHeight;
    };
    // Single 100x30: the root of its area is 54, so the widest side decides and 100 rounds up to
    // 128, while 30 rounds up to 32. Twenty 16x16: area 5120, root 71, width 128, then 5120 / 128
    // = 40 gives height 64.
    const Case cases[] = {
        { "two 64x64 side by side", { { 64, 64 }, { 64, 64 } }, 2048, 128, 64 },
        { "one texture", { { 100, 30 } }, 2048, 128, 32 },
        { "wider than the maximum is halved", { { 512, 128 } }, 256, 256, 128 },
        { "many small", std::vector<std::pair<int32_t, int32_t>>(20, { 16, 16 }), 2048, 128, 64 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<FakeTexture> textures;
        for (auto [w, h] : c.sizes)
            textures.emplace_back(w, h);
        // Pointers are collected only after all textures are in the vector, because growing it
        // would move them and leave earlier pointers dangling.
        std::vector<AtlasTexture*> list;
        for (FakeTexture& t : textures)
            list.push_back(&t);
        FakeTexture atlas(0, 0);
        std::vector<AtlasRect> rects(list.size());
        ASSERT_TRUE(BuildTextureAtlas(atlas, c.maxSize, int32_t(list.size()), list.data(), rects.data(), 0, true, AtlasDeviceCaps()));
        EXPECT_EQ(atlas.width, c.expectedWidth);
        EXPECT_EQ(atlas.height, c.expectedHeight);
        EXPECT_EQ(atlas.format, kAtlasFormatRGBA32);
        EXPECT_EQ(atlas.rebuilt, 1);
        EXPECT_EQ(atlas.uploaded, 1);
        // Rectangles lie inside the atlas and do not overlap.
        for (size_t i = 0; i < rects.size(); ++i)
        {
            EXPECT_GE(rects[i].x, 0.0f);
            EXPECT_LE(rects[i].x + rects[i].width, 1.0f + 1e-6f);
            EXPECT_LE(rects[i].y + rects[i].height, 1.0f + 1e-6f);
            for (size_t j = 0; j < i; ++j)
            {
                // Two rectangles are apart when they are separated on at least one axis; the
                // tolerance covers rounding in the normalised coordinates.
                const bool apart = rects[i].x + rects[i].width <= rects[j].x + 1e-6f || rects[j].x + rects[j].width <= rects[i].x + 1e-6f
                    || rects[i].y + rects[i].height <= rects[j].y + 1e-6f || rects[j].y + rects[j].height <= rects[i].y + 1e-6f;
                EXPECT_TRUE(apart) << i << " overlaps " << j;
            }
        }
        // None of the inputs has mip maps, so each texture causes exactly one blit, at level 0.
        EXPECT_EQ(atlas.blits.size(), list.size());
        if (c.sizes[0].first > c.maxSize)
        {
            // The 512 wide input is halved to the 256 limit and fills the full atlas width, hence
            // a normalised width of 1.
            EXPECT_EQ(atlas.blits[0].w, c.maxSize) << "blitted at the halved size";
            EXPECT_FLOAT_EQ(rects[0].width, 1.0f);
        }
    }
}

TEST(TextureAtlas, DuplicatesShareAndNullsAreEmpty)
{
    FakeTexture a(64, 64), b(32, 32);
    // The entries map to slots 0, -1, 1 and 0: the repeated texture reuses the first rectangle,
    // and the null gets an empty one.
    AtlasTexture* list[] = { &a, nullptr, &b, &a };
    FakeTexture atlas(0, 0);
    AtlasRect rects[4];
    ASSERT_TRUE(BuildTextureAtlas(atlas, 2048, 4, list, rects, 0, false, AtlasDeviceCaps()));
    EXPECT_EQ(rects[0], rects[3]);
    EXPECT_EQ(rects[1], (AtlasRect{ 0, 0, 0, 0 }));
    EXPECT_EQ(atlas.blits.size(), 2u) << "a texture listed twice is packed once";
    EXPECT_EQ(atlas.uploaded, 0) << "not finished";

    AtlasTexture* none[] = { nullptr, nullptr };
    // Filled with ones beforehand, so the zeros checked below prove that the rectangles were
    // written even though nothing was packed.
    AtlasRect empty[2] = { { 1, 1, 1, 1 }, { 1, 1, 1, 1 } };
    FakeTexture untouched(0, 0);
    EXPECT_TRUE(BuildTextureAtlas(untouched, 2048, 2, none, empty, 0, true, AtlasDeviceCaps()));
    EXPECT_EQ(empty[0], (AtlasRect{ 0, 0, 0, 0 }));
    EXPECT_EQ(untouched.width, 0) << "nothing packed";
}

// Covers the format decision: blocks are kept only if all inputs are DXT1 or DXT5, the 16-bit
// formats depend on the device, and everything else becomes RGBA32.
TEST(TextureAtlas, FormatsFollowTheInputs)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> formats;
        AtlasDeviceCaps caps;
        int32_t expected;
    };
    AtlasDeviceCaps no2;
    no2.supportsFormat2 = false;
    AtlasDeviceCaps none16;
    none16.supportsFormat2 = none16.supportsFormat13 = false;
    const Case cases[] = {
        { "all DXT1", { 10, 10 }, AtlasDeviceCaps(), 10 },
        { "DXT1 and DXT5", { 10, 12 }, AtlasDeviceCaps(), 12 },
        { "16-bit", { 2, 13 }, AtlasDeviceCaps(), 2 },
        { "16-bit without format 2", { 2, 13 }, no2, 13 },
        { "16-bit without either", { 13 }, none16, 5 },
        { "mixed", { 10, 5 }, AtlasDeviceCaps(), 5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<FakeTexture> textures;
        for (int32_t f : c.formats)
        {
            textures.emplace_back(64, 64, f);
            // 4096 bytes are exactly one 64x64 DXT5 level (16 x 16 blocks of 16 bytes) and more
            // than DXT1 needs, so the block copy stays within the buffer.
            textures.back().pixels.assign(64 * 64, 0x11);
        }
        std::vector<AtlasTexture*> list;
        for (FakeTexture& t : textures)
            list.push_back(&t);
        FakeTexture atlas(0, 0);
        std::vector<AtlasRect> rects(list.size());
        ASSERT_TRUE(BuildTextureAtlas(atlas, 2048, int32_t(list.size()), list.data(), rects.data(), 0, true, c.caps));
        EXPECT_EQ(atlas.format, c.expected);
        // With finish set, the mip rebuild runs for uncompressed atlases and is skipped for block
        // formats.
        EXPECT_EQ(atlas.rebuilt, (c.expected == 10 || c.expected == 12) ? 0 : 1) << "compressed atlases keep their mips";
    }
}

// Two 8x8 inputs have area 128, root 11, which gives a 16x8 atlas of 4 x 2 blocks with each
// texture two blocks wide.
TEST(TextureAtlas, CompressedBlocksAreCopiedAndConverted)
{
    FakeTexture dxt1(8, 8, kAtlasFormatDXT1), dxt5(8, 8, kAtlasFormatDXT5);
    dxt1.pixels.assign(4 * 8, 0x11); // four 8-byte blocks
    dxt5.pixels.assign(4 * 16, 0x55);
    AtlasTexture* list[] = { &dxt1, &dxt5 };
    FakeTexture atlas(0, 0);
    AtlasRect rects[2];
    ASSERT_TRUE(BuildTextureAtlas(atlas, 2048, 2, list, rects, 0, false, AtlasDeviceCaps()));
    ASSERT_EQ(atlas.format, kAtlasFormatDXT5);
    ASSERT_EQ(atlas.width, 16);
    ASSERT_EQ(atlas.height, 8);
    // Every block of the DXT1 texture became 8 opaque alpha bytes then the block.
    const int dxt1Column = rects[0].x == 0.0f ? 0 : 2;
    // Both inputs have the same area, so the sort may put either one first. The column is
    // therefore taken from the rectangle: block 0 or block 2, at 16 bytes per block.
    const uint8_t* block = atlas.pixels.data() + dxt1Column * 16;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block[i], 0xFF);
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(block[i], 0x11);
    const uint8_t* other = atlas.pixels.data() + (2 - dxt1Column) * 16;
    EXPECT_EQ(other[0], 0x55);

    LogCapture log;
    // Has no pixels, so its source pointer is null. The build logs the texture's name, skips the
    // copy and still returns true.
    FakeTexture unreadable(8, 8, kAtlasFormatDXT1, false, "Grass");
    AtlasTexture* one[] = { &unreadable };
    FakeTexture atlas2(0, 0);
    EXPECT_TRUE(BuildTextureAtlas(atlas2, 2048, 1, one, rects, 0, false, AtlasDeviceCaps()));
    EXPECT_TRUE(log.Contains("Could not read texture data for texture 'Grass'"));
}

TEST(TextureAtlas, ShrinksWhenNothingFitsAndReportsInitFailure)
{
    // Four 128x128 textures cannot fit a 128 maximum: they shrink by 3/4 until they do.
    std::vector<FakeTexture> textures(4, FakeTexture(128, 128));
    std::vector<AtlasTexture*> list;
    for (FakeTexture& t : textures)
        list.push_back(&t);
    FakeTexture atlas(0, 0);
    std::vector<AtlasRect> rects(4);
    // The atlas starts at its maximum, so every failure shrinks the images. Two across need 192 at
    // size 96 and 144 at size 72, both over 128; at 54 they need 108 and fit.
    ASSERT_TRUE(BuildTextureAtlas(atlas, 128, 4, list.data(), rects.data(), 0, false, AtlasDeviceCaps()));
    EXPECT_EQ(atlas.width, 128);
    for (const auto& blit : atlas.blits)
    {
        EXPECT_LE(blit.w, 64);
        EXPECT_EQ(blit.w, 54) << "128 -> 96 -> 72 -> 54";
    }

    // Tiny textures never shrink: too many of them fail without a message.
    std::vector<FakeTexture> tiny(5, FakeTexture(4, 4));
    std::vector<AtlasTexture*> tinyList;
    for (FakeTexture& t : tiny)
        tinyList.push_back(&t);
    // Recognisable values show that a failed build leaves the caller's rectangles as they were.
    std::vector<AtlasRect> tinyRects(5, AtlasRect{ 7, 7, 7, 7 });
    LogCapture log;
    FakeTexture small(0, 0);
    // An 8x8 atlas holds four 4x4 images. The fifth never fits, since sides of 4 are exempt from
    // shrinking, so packing gives up after 100 retries.
    EXPECT_FALSE(BuildTextureAtlas(small, 8, 5, tinyList.data(), tinyRects.data(), 0, false, AtlasDeviceCaps()));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(tinyRects[0], (AtlasRect{ 7, 7, 7, 7 }));

    FakeTexture failing(0, 0);
    // Packing succeeds here and the failure comes from creating the storage, which, unlike a
    // failed layout, is logged.
    failing.failInit = true;
    FakeTexture t(32, 32);
    AtlasTexture* one[] = { &t };
    EXPECT_FALSE(BuildTextureAtlas(failing, 2048, 1, one, rects.data(), 0, false, AtlasDeviceCaps()));
    EXPECT_TRUE(log.Contains("Unable to init atlas texture"));
}

TEST(AtlasPackNode, PaddingAndEdges)
{
    struct Case
    {
        const char* name;
        int32_t w, h;
        float padding;
        bool fits;
    };
    // With padding 2, the 64x64 image exceeds the 62.5 allowed inside the node, but the root
    // touches the far edges, so the padding drops to 0. At 65 the image is larger than the node
    // itself and is refused.
    const Case cases[] = {
        { "exact fit without padding", 64, 64, 0, true },
        { "padding is not needed at the far edges", 64, 64, 2, true },
        { "too wide", 65, 10, 0, false },
        { "too tall", 10, 65, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AtlasPackNode root(0, 0, 64, 64, 15);
        AtlasPackNode* leaf = root.Insert(c.w, c.h, false, c.padding, c.padding);
        EXPECT_EQ(leaf != nullptr, c.fits);
    }
    AtlasPackNode root(0, 0, 64, 64, 15);
    // The height fits exactly and the width leaves 34, so the root is split at 30 + 2 = 32. The
    // image takes the left half whole, because the 2 left over are within two paddings.
    AtlasPackNode* a = root.Insert(30, 64, false, 2, 2);
    AtlasPackNode* b = root.Insert(30, 64, false, 2, 2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->x, 0);
    EXPECT_EQ(b->x, 32) << "the padding of the first image separates them";
    // Both halves are marked used as a whole, so the narrow strips beside the images are not
    // offered to later ones.
    EXPECT_EQ(root.Insert(4, 4, false, 2, 2), nullptr);
}
