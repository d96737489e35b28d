// The dynamic font texture: packing areas sized from the font size, glyphs packed without
// overlap with their pixels inside their rectangles, rotated wide glyphs, empty and missing
// glyphs, control codes, the size cap, growth and rebuild with its notifications, and the
// maximum texture size.
#include "Runtime/TextRendering/Font.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace fonttest;
using namespace TextRendering;

namespace fonttexturetests
{
// A glyph's place in the atlas in whole texels, as its record's uv gives it: the padding on each
// side is included, the spacing between slots is not.
struct TexelRect
{
    int x0, y0, x1, y1; // [x0, x1) x [y0, y1)
};

class FontTexture : public DynamicFontFixture
{
protected:
    // The two hooks are set through free functions, not on the font, so one left installed would
    // still run at rebuilds in later tests and disturb their counts.
    void TearDown() override
    {
        SetFontTexturesRebuiltListener(nullptr);
        SetFontTextureRebuiltScriptCallback(nullptr);
    }
    // Undoes the division by the atlas size in AddGlyphToTexture. The stored uv height is
    // negative, so uv.y is the far edge (y1) and uv.y + uv.height the near one (y0). With padding
    // 1, a 5 texel wide bitmap placed at tx 10 in a 256 wide atlas has uv.x 10/256 and uv.width
    // 7/256, giving x0 = 10 and x1 = 17. The result holds only while the core's size is the one
    // the record was made with.
    TexelRect Texels(const CharacterInfo& glyph) const
    {
        const FontCore& core = font->GetCore();
        const float w = float(core.m_TextureWidth), h = float(core.m_TextureHeight);
        const int x0 = int(std::lround(glyph.uv.x * w)), x1 = int(std::lround((glyph.uv.x + glyph.uv.width) * w));
        const int y1 = int(std::lround(glyph.uv.y * h)), y0 = int(std::lround((glyph.uv.y + glyph.uv.height) * h));
        return TexelRect{ x0, y0, x1, y1 };
    }
    // Reads the CPU image, one byte per texel with the data width as row stride, so it sees glyphs
    // only when they are packed through the image path.
    uint8_t Texel(int x, int y) { return texture->GetRawImageData(0)[size_t(y) * size_t(texture->GetDataWidth()) + size_t(x)]; }
};

// Letters, digits, punctuation, Latin-1, Greek and Cyrillic: several hundred distinct glyphs.
std::u16string ManyCharacters()
{
    std::u16string text;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        text += c;
    for (char16_t c = 0xC0; c < 0x180; ++c)
        text += c;
    for (char16_t c = 0x391; c < 0x3CA; ++c)
        text += c;
    for (char16_t c = 0x410; c < 0x450; ++c)
        text += c;
    return text;
}

// Font instance IDs in the order the script callback received them. The hooks are lambdas without
// captures and can report only through statics; a test that counts resets both of these first.
std::vector<int32_t> s_Rebuilt;
int s_Listened = 0;
} // namespace fonttexturetests

using namespace fonttexturetests;

TEST_F(FontTexture, FirstResetSizesTheAreasFromTheFontSize)
{
    Load(16);
    FontCore& core = font->GetCore();
    // 8 x 16 = 128 is already a power of two and below the atlas width of 256, so it becomes the
    // area size unchanged.
    EXPECT_EQ(128u, core.m_AreaSize);
    EXPECT_EQ(256, texture->GetDataWidth());
    EXPECT_EQ(kTexFormatAlpha8, texture->GetTextureFormat());
    EXPECT_EQ(1, texture->GetMipCount());
    ASSERT_FALSE(device.device.uploads.empty());
    // One byte per texel: the whole cleared atlas went up in a single upload.
    EXPECT_EQ(256 * 256, int(device.device.uploads.back().bytes.size()));
    // Equal sides double the height first. The area becomes the power of two from 4 x 40 = 160,
    // which is 256, and just fits the unchanged width. GrowTexture changes only these numbers; the
    // texture itself is re-made by the next ResetGlyphTexture.
    core.GrowTexture(40);
    EXPECT_EQ(256u, core.m_TextureWidth);
    EXPECT_EQ(512u, core.m_TextureHeight);
    EXPECT_EQ(256u, core.m_AreaSize);
    // Now the width is the smaller side and doubles. 4 x 10 = 40 would give areas of 64, but the
    // larger existing size wins.
    core.GrowTexture(10);
    EXPECT_EQ(512u, core.m_TextureWidth);
    EXPECT_EQ(256u, core.m_AreaSize) << "areas never shrink";
}

TEST_F(FontTexture, GlyphsArePackedApartWithTheirPixelsInsideTheirRectangles)
{
    Load(24);
    const std::u16string text = u"The quick brown fox jumps over the lazy dog 0123456789";
    ASSERT_TRUE(Prepare(text));
    const FontCore& core = font->GetCore();
    std::vector<TexelRect> rects;
    for (const CharacterInfo& glyph : core.m_CharacterRects)
        rects.push_back(Texels(glyph));
    // Keeps the pairwise and per-texel checks below from passing on an almost empty table; the
    // text has 38 distinct characters, the space included.
    ASSERT_GT(rects.size(), 30u);
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j)
        {
            const TexelRect &a = rects[i], &b = rects[j];
            // The ranges are half-open, so rectangles that merely share an edge, such as x1 = 17
            // next to x0 = 17, do not overlap.
            const bool overlap = a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(overlap) << "glyphs " << core.m_CharacterRects[i].index << " and " << core.m_CharacterRects[j].index;
        }
    // Every covered texel belongs to a glyph, inside its padding; every visible glyph has some.
    std::vector<int> covered(rects.size(), 0);
    for (int y = 0; y < texture->GetDataHeight(); ++y)
        for (int x = 0; x < texture->GetDataWidth(); ++x)
        {
            if (Texel(x, y) == 0)
                continue;
            bool inside = false;
            // The inset of 1 is the padding: a rectangle from 10 to 17 may have coverage only in
            // columns 11 to 15. Coverage in the border would bleed into a neighbour when the quad
            // is sampled with filtering.
            for (size_t i = 0; i < rects.size(); ++i)
                if (x >= rects[i].x0 + 1 && x < rects[i].x1 - 1 && y >= rects[i].y0 + 1 && y < rects[i].y1 - 1)
                {
                    inside = true;
                    ++covered[i];
                }
            ASSERT_TRUE(inside) << "stray texel at " << x << ", " << y;
        }
    for (size_t i = 0; i < rects.size(); ++i)
    {
        // The space has a record and a slot but no pixels.
        const bool visible = core.m_CharacterRects[i].index != ' ';
        EXPECT_TRUE(!visible || covered[i] > 0) << "glyph " << core.m_CharacterRects[i].index;
    }
    // The glyphs were applied to the device after packing.
    const std::vector<uint8_t>& uploaded = device.device.uploads.back().bytes;
    // The upload made at the reset is all zeros, so a non-zero byte in the last one can only come
    // from the apply that ends PrepareGlyphs.
    EXPECT_LT(size_t(std::count(uploaded.begin(), uploaded.end(), 0)), uploaded.size());
}

TEST_F(FontTexture, WideGlyphsAreStoredRotated)
{
    Load(32);
    ASSERT_TRUE(Prepare(u"-l"));
    const struct Case
    {
        char16_t code;
        bool flipped;
    } cases[] = { { u'-', true }, { u'l', false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(char(c.code));
        // Rasterised again only for its unrotated dimensions, with which the stored rectangle is
        // compared.
        const GlyphBitmap bitmap = font->GetCore().RenderGlyphBitmap(c.code, 32, 0, 1.0f);
        const uint32_t width = bitmap.width, rows = bitmap.rows;
        const CharacterInfo* glyph = Glyph(c.code, 32);
        ASSERT_NE(nullptr, glyph);
        EXPECT_EQ(c.flipped, glyph->flipped);
        const TexelRect texels = Texels(*glyph);
        // A rotated bitmap of 10 x 3 is stored 3 wide and 10 tall, so with the padding its
        // rectangle measures 5 x 12; an upright one keeps its sides.
        EXPECT_EQ(int(c.flipped ? rows : width) + 2, texels.x1 - texels.x0);
        EXPECT_EQ(int(c.flipped ? width : rows) + 2, texels.y1 - texels.y0);
        // The quad keeps the glyph's own orientation, grown by the padding.
        EXPECT_FLOAT_EQ(float(width) + 2.0f, glyph->vert.width);
    }
}

TEST_F(FontTexture, EmptyMissingAndControlCharacters)
{
    Load(20);
    FontCore& core = font->GetCore();
    // Spacing is read at each placement, so setting it after the load still affects the glyphs
    // prepared below.
    core.m_CharacterSpacing = 2;
    ASSERT_TRUE(Prepare(u" \t\n\x1F"));
    ASSERT_EQ(1u, core.m_CharacterRects.size()) << "codes up to 31 are never recorded";
    const CharacterInfo* space = Glyph(u' ', 20);
    ASSERT_NE(nullptr, space);
    EXPECT_GT(space->advance, 0.0f);
    // An empty bitmap still takes a slot of 0 + 2 + 2 x 1 = 4 texels a side.
    ASSERT_EQ(1u, core.m_PlacedRects.size());
    EXPECT_EQ(4, core.m_PlacedRects[0].width); // spacing + 2 x padding
    EXPECT_EQ(4, core.m_PlacedRects[0].height);

    // A character no face has: a record of advance 0 and an empty padded quad, made once.
    ASSERT_TRUE(Prepare(u"\uFFFE"));
    const CharacterInfo* missing = font->GetCore().FindGlyph(core.MakeKey(0xFFFE, 20, 0, nullptr, 1.0f));
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(0.0f, missing->advance);
    // The padding alone shapes this quad: x is 0 - 1 and the width 0 + 2 x 1 at scale 1.
    EXPECT_FLOAT_EQ(-1.0f, missing->vert.x);
    EXPECT_FLOAT_EQ(2.0f, missing->vert.width);
    const size_t records = core.m_CharacterRects.size();
    // The empty record answers the second request through TouchCharacter; without it, a missing
    // character would be rasterised and given a new slot at every call.
    ASSERT_TRUE(Prepare(u"\uFFFE"));
    EXPECT_EQ(records, core.m_CharacterRects.size());
}

TEST_F(FontTexture, RequestsAboveTheCapAreMadeAtIt)
{
    Load(16);
    ASSERT_TRUE(Prepare(u"W", 600));
    ASSERT_EQ(1u, font->GetCore().m_CharacterRects.size());
    EXPECT_EQ(kMaxGlyphSize, font->GetCore().m_CharacterRects[0].size);
    // The lookup has to apply the same cap as PrepareGlyphs, or a caller asking for 600 would not
    // find the record stored at kMaxGlyphSize.
    EXPECT_NE(nullptr, Glyph(u'W', 600));
}

TEST_F(FontTexture, MarkupSizesAndStylesAreRasterisedAndItsTagsAreNot)
{
    Load(16);
    const std::u16string text = u"a<b>b<size=30>c</size></b><i>d</i>";
    dynamic_array<TextFormatChange> changes(kMemTempAlloc);
    ParseRichText(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), changes);
    // Three opening and three closing tags, one change for each.
    ASSERT_EQ(6u, changes.size());
    // The format stack starts at (20, plain). The bold tag pushes (20, bold) and the size tag (30,
    // bold); the two closing tags pop back to (20, plain) before the italic tag pushes (20,
    // italic). The three tags between c and d stand side by side, so they must all be consumed
    // before the next character is read.
    ASSERT_TRUE(Prepare(text, 20, 0, 1.0f, &changes));
    const FontCore& core = font->GetCore();
    EXPECT_EQ(4u, core.m_CharacterRects.size()) << "a, b, c and d; no tag character";
    EXPECT_NE(nullptr, Glyph(u'a', 20, 0));
    EXPECT_NE(nullptr, Glyph(u'b', 20, kStyleBold));
    EXPECT_NE(nullptr, Glyph(u'c', 30, kStyleBold));
    EXPECT_NE(nullptr, Glyph(u'd', 20, kStyleItalic));
}

TEST_F(FontTexture, OverflowGrowsOnceForEveryNeededGlyphAndNotifies)
{
    Load(16);
    SetFontTexturesRebuiltListener([] { ++s_Listened; });
    SetFontTextureRebuiltScriptCallback([](Font& rebuilt) { s_Rebuilt.push_back(rebuilt.GetInstanceID()); });
    s_Rebuilt.clear();
    s_Listened = 0;
    const std::u16string text = ManyCharacters();
    // At the first failure the new size is estimated from how densely the old atlas was filled. If
    // 25 glyphs of size 48 had filled 256 x 256, the density would be 57600 / 65536 = 0.88, and
    // 407 glyphs would need about 1.17 million texels with the 1.1 margin: more than 1024 x 1024,
    // so the atlas would grow to 1024 x 2048.
    ASSERT_TRUE(Prepare(text, 48));
    const FontCore& core = font->GetCore();
    EXPECT_GT(core.m_TextureWidth * core.m_TextureHeight, 256u * 256u);
    EXPECT_EQ(texture->GetDataWidth(), int(core.m_TextureWidth));
    // A reset drops the records, so glyphs packed before the overflow are found here only because
    // PrepareGlyphs starts again from the first needed glyph.
    for (char16_t c : text)
        EXPECT_NE(nullptr, Glyph(c, 48)) << int(c);
    // The notification follows the packing loop, so it comes once per call however many resets the
    // loop made.
    EXPECT_EQ(1, s_Listened);
    ASSERT_EQ(1u, s_Rebuilt.size());
    EXPECT_EQ(font->GetInstanceID(), s_Rebuilt[0]);
    // All of them fit now: no further rebuild.
    ASSERT_TRUE(Prepare(text, 48));
    EXPECT_EQ(1, s_Listened);
}

TEST_F(FontTexture, GrowthAfterAnOverflowSizesTheAreasForTheGlyphsPutBack)
{
    Load(16);
    FontCore& core = font->GetCore();
    // Large glyphs used this frame come back after the rebuild: the areas are sized for them,
    // not only for the small text that overflowed.
    ASSERT_TRUE(Prepare(u"WM", 60));
    // Two glyphs of size 60 fit the areas chosen at load, so nothing has grown yet.
    ASSERT_EQ(128u, core.m_AreaSize);
    // Both calls must fall in the same frame: only glyphs whose lastUsedFrame is the current one
    // are put back.
    ASSERT_TRUE(Prepare(ManyCharacters(), 14));
    EXPECT_GT(core.m_TextureWidth * core.m_TextureHeight, 256u * 256u) << "the atlas grew";
    // The growth uses the largest needed size, now 60: 4 x 60 = 240 rounds up to 256. From the
    // text's own size, 4 x 14 = 56 would give 64 and leave the areas at 128.
    EXPECT_EQ(256u, core.m_AreaSize);
    EXPECT_NE(nullptr, Glyph(u'W', 60));
    EXPECT_NE(nullptr, Glyph(u'a', 14));
}

TEST_F(FontTexture, NestedRebuildsCallTheScriptOnlyForTheOutermostFont)
{
    texturetest::TextureScope otherTexture;
    FontScope other;
    other->GetCore().m_ConvertCase = kDynamicFont;
    other->GetCore().m_FontData.assign(fontData.begin(), fontData.end());
    other->GetCore().m_FontNames.push_back(core::string("Other"));
    other->SetFontSize(16);
    other->SetTexture(PPtr<Texture>(otherTexture.texture));
    other->AwakeAfterLoad(1);
    Load(16);
    // Static, so that the listener below can reach the font without a capture.
    static Font* s_Other = nullptr;
    s_Other = other.object;
    SetFontTexturesRebuiltListener([] {
        // A text refreshed by the first rebuild overflows the other font.
        if (s_Listened++ == 0)
        {
            const std::u16string text = ManyCharacters();
            s_Other->PrepareGlyphs(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 40, 0, nullptr, 1.0f);
        }
    });
    SetFontTextureRebuiltScriptCallback([](Font& rebuilt) { s_Rebuilt.push_back(rebuilt.GetInstanceID()); });
    s_Rebuilt.clear();
    s_Listened = 0;
    ASSERT_TRUE(Prepare(ManyCharacters(), 40));
    // The first font's rebuild raises the depth to 1 and calls the listener; the other font's
    // rebuild inside it raises the depth to 2 and calls it again. On the way back the inner one
    // leaves the depth at 1 and skips the script callback, and the outer one reaches 0 and makes
    // it.
    EXPECT_EQ(2, s_Listened);
    ASSERT_EQ(1u, s_Rebuilt.size());
    EXPECT_EQ(font->GetInstanceID(), s_Rebuilt[0]);
    // Height is the side that doubles first in a square atlas, so it shows any growth from 256 x
    // 256.
    EXPECT_GT(other->GetCore().m_TextureHeight, 256u) << "the other font did rebuild";
}

TEST_F(FontTexture, AtlasBeyondTheMaximumFailsAndIsClampedBack)
{
    Load(16);
    FontCore& core = font->GetCore();
    font->SetName("Clamped");
    core.m_TextureWidth = 4096;
    core.m_TextureHeight = 8192;
    LogCapture log;
    // One side above the limit is enough. The check comes before the records and the texture are
    // touched, and it sets both sides to the maximum.
    EXPECT_FALSE(core.ResetGlyphTexture());
    EXPECT_TRUE(log.Contains("Failed to update dynamic font (Clamped) texture; all the needed characters do not fit onto a single texture (max size 4096). "
                             "Try using less text or a smaller font size."));
    EXPECT_EQ(4096u, core.m_TextureWidth);
    EXPECT_EQ(4096u, core.m_TextureHeight);

    // A device of 256 texels: the text cannot fit, the call fails and the table stays empty.
    GetGraphicsCapabilities().maxTextureSize = 256;
    core.m_TextureWidth = core.m_TextureHeight = 256;
    ASSERT_TRUE(core.ResetGlyphTexture());
    log.Clear();
    // Growth stops once a side passes the maximum, here at 256 x 512; the reset then refuses that
    // size, sets 256 x 256 again and makes PrepareGlyphs fail.
    EXPECT_FALSE(Prepare(ManyCharacters(), 100));
    EXPECT_TRUE(log.Contains("(max size 256)"));
    EXPECT_EQ(256u, core.m_TextureWidth);
    EXPECT_EQ(256u, core.m_TextureHeight);
}

// The device way: the cleared atlas and every glyph go to the device texture as sub-image
// uploads (each glyph's texels inside its record's rectangle, inside the padding), the CPU image
// is never written, nothing is applied after the glyphs, and the texture is kept on the device.
TEST_F(FontTexture, TheDeviceWayUploadsTheClearedAtlasAndEachGlyphIntoItsRectangle)
{
    // Must precede the load, whose reset already chooses between the image and the device.
    GetGraphicsCapabilities().updateFontTexturesThroughImage = false;
    Load(24);
    ASSERT_EQ(1u, device.device.regions.size());
    const auto& clear = device.device.regions[0];
    EXPECT_EQ(texture->GetTextureID(), clear.id);
    EXPECT_EQ(0, clear.x);
    EXPECT_EQ(0, clear.y);
    EXPECT_EQ(texture->GetDataWidth(), clear.width);
    EXPECT_EQ(texture->GetDataHeight(), clear.height);
    EXPECT_EQ(size_t(clear.width) * size_t(clear.height), size_t(std::count(clear.bytes.begin(), clear.bytes.end(), 0)));
    EXPECT_TRUE(texture->IsUnreloadable());
    // Counted after the load because the reset itself may apply the whole texture on this path.
    const size_t fullUploads = device.device.uploads.size();

    ASSERT_TRUE(Prepare(u"Hi!"));
    const FontCore& core = font->GetCore();
    ASSERT_EQ(3u, core.m_CharacterRects.size());
    ASSERT_EQ(4u, device.device.regions.size());
    for (size_t i = 0; i < 3; ++i)
    {
        // Region 0 is the clear. Each glyph is uploaded just before its record is added, so region
        // i + 1 belongs to record i; that order is the key order, not the order of the text.
        const auto& region = device.device.regions[i + 1];
        const TexelRect rect = Texels(core.m_CharacterRects[i]);
        SCOPED_TRACE(testing::Message() << "glyph " << core.m_CharacterRects[i].index);
        EXPECT_EQ(kTexFormatAlpha8, region.format);
        EXPECT_EQ(0, region.mip);
        EXPECT_GE(region.x, rect.x0 + 1);
        EXPECT_GE(region.y, rect.y0 + 1);
        EXPECT_LE(region.x + region.width, rect.x1 - 1);
        EXPECT_LE(region.y + region.height, rect.y1 - 1);
        // Rows are sent without pitch padding: a 9 x 14 bitmap with a pitch of 12 goes up as 126
        // bytes, not 168.
        EXPECT_EQ(size_t(region.width) * size_t(region.height), region.bytes.size());
        EXPECT_LT(size_t(std::count(region.bytes.begin(), region.bytes.end(), 0)), region.bytes.size());
    }
    EXPECT_EQ(fullUploads, device.device.uploads.size()) << "no apply after the glyphs";
    // The storage is re-made but never written on this way: no glyph shows in the CPU image.
    const auto first = Texel(0, 0);
    for (int y = 0; y < texture->GetDataHeight(); ++y)
        for (int x = 0; x < texture->GetDataWidth(); ++x)
            ASSERT_EQ(first, Texel(x, y)) << "the CPU image at " << x << ", " << y;
}
