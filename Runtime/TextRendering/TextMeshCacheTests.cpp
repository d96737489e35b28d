// The text mesh cache: which settings share an entry, expiry by frame, the overrides a static
// font refuses, the mesh an entry holds, and caret positions and indices inside a rectangle.
#include "Runtime/TextRendering/TextMeshCache.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

using namespace fonttest;

namespace textmeshcachetests
{
const uint16_t* Units(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.data()); }

// A frame clock for the cache's last-use stamps, and an empty cache around each test.
class CacheClock
{
public:
    CacheClock() : time(kMemDefault)
    {
        time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &time);
        TextMeshCache::Clear();
    }
    ~CacheClock()
    {
        TextMeshCache::Clear();
        SetGameManager(kTimeManagerSlot, nullptr);
    }
    void AdvanceTo(int32_t frame)
    {
        while (time.GetFrameCount() < frame)
            time.Update();
    }
    TimeManager time;
};

class DynamicTextCache : public DynamicFontFixture
{
protected:
    void SetUp() override
    {
        DynamicFontFixture::SetUp();
        Load(16);
    }
    TextMeshCacheEntry* Get(const std::u16string& text, const TextMeshCacheSettings& settings = TextMeshCacheSettings())
    {
        return TextMeshCache::GetTextMesh(Units(text), int32_t(text.size()), font.object, settings);
    }
    CacheClock clock;
};

// Font size 10, line spacing 12; "a" "b" "c" advance 5, space 3.
class StaticTextCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font->SetFontSize(10);
        font->SetLineSpacing(12.0f);
        FontCore& core = font->GetCore();
        core.m_Ascent = 8.0f;
        core.m_Descent = -2.0f;
        for (char c : { 'a', 'b', 'c', ' ' })
        {
            CharacterInfo glyph;
            glyph.index = c;
            glyph.advance = c == ' ' ? 3.0f : 5.0f;
            glyph.vert = c == ' ' ? Rectf() : Rectf(0.5f, 7.0f, 4.0f, -7.0f);
            glyph.uv = Rectf(0.1f, 0.2f, 0.3f, 0.4f);
            core.m_CharacterRects.push_back(glyph);
        }
        core.BuildGlyphLookup();
    }
    TextMeshCacheEntry* Get(const std::u16string& text, const TextMeshCacheSettings& settings = TextMeshCacheSettings())
    {
        return TextMeshCache::GetTextMesh(Units(text), int32_t(text.size()), font.object, settings);
    }
    FontScope font;
    CacheClock clock;
};
} // namespace textmeshcachetests

using namespace textmeshcachetests;

TEST_F(DynamicTextCache, SettingsThatChangeTheLayoutGetTheirOwnEntry)
{
    TextMeshCacheSettings base;
    base.anchor = 2;
    base.alignment = 2;
    base.fontSize = 20;
    const struct Case
    {
        const char* name;
        std::u16string text;
        void (*change)(TextMeshCacheSettings&);
        bool shared;
    } cases[] = {
        { "identical", u"Hello", [](TextMeshCacheSettings&) {}, true },
        { "another text of the same length", u"Hellp", [](TextMeshCacheSettings&) {}, false },
        { "a longer text", u"Hello!", [](TextMeshCacheSettings&) {}, false },
        { "colour alpha only", u"Hello", [](TextMeshCacheSettings& s) { s.color.a = 254; }, false },
        { "alignment following the anchor's column", u"Hello", [](TextMeshCacheSettings& s) { s.alignment = 3; }, true },
        { "anchor 9 matches any anchor", u"Hello", [](TextMeshCacheSettings& s) { s.anchor = 9; s.alignment = 0; }, true },
        { "another anchor", u"Hello", [](TextMeshCacheSettings& s) { s.anchor = 5; }, false },
        { "wrap width", u"Hello", [](TextMeshCacheSettings& s) { s.wrapWidth = 100.0f; }, false },
        { "line spacing", u"Hello", [](TextMeshCacheSettings& s) { s.lineSpacing = 2.0f; }, false },
        { "rich text", u"Hello", [](TextMeshCacheSettings& s) { s.richText = true; }, false },
        { "pixel correct", u"Hello", [](TextMeshCacheSettings& s) { s.pixelCorrect = true; }, false },
        { "style", u"Hello", [](TextMeshCacheSettings& s) { s.fontStyle = 1; }, false },
        { "size", u"Hello", [](TextMeshCacheSettings& s) { s.fontSize = 21; }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextMeshCache::Clear();
        TextMeshCacheEntry* first = Get(u"Hello", base);
        TextMeshCacheSettings other = base;
        c.change(other);
        TextMeshCacheEntry* second = Get(c.text, other);
        EXPECT_EQ(c.shared, first == second);
        EXPECT_EQ(c.shared ? 1 : 2, TextMeshCache::GetEntryCount());
    }
}

TEST_F(DynamicTextCache, SizesAboveTheGlyphCapShareTheCappedEntry)
{
    TextMeshCacheSettings settings;
    settings.fontSize = 600;
    TextMeshCacheEntry* capped = Get(u"A", settings);
    EXPECT_EQ(500, capped->GetSizeKey());
    settings.fontSize = 500;
    EXPECT_EQ(capped, Get(u"A", settings));
}

TEST_F(DynamicTextCache, AGlyphTextureRebuiltWhileAnEntryIsMadeClearsTheOthersAndKeepsIt)
{
    SetFontTexturesRebuiltListener(&TextMeshCache::Clear); // as the module installs it
    TextMeshCacheEntry* small = Get(u"small");
    ASSERT_EQ(1, TextMeshCache::GetEntryCount());
    TextMeshCacheSettings large;
    large.fontSize = 300; // outgrows the 256 x 256 texture: it is reset and the cache cleared
    TextMeshCacheEntry* made = Get(u"WWWW", large);
    EXPECT_EQ(1, TextMeshCache::GetEntryCount());
    EXPECT_EQ(made, Get(u"WWWW", large));
    EXPECT_NE(nullptr, made->GetMesh());
    EXPECT_NE(nullptr, small);
}

TEST_F(DynamicTextCache, AnEntryDiesInTheFirstExpiryMoreThanFiveFramesAfterItsLastUse)
{
    clock.AdvanceTo(10);
    TextMeshCacheEntry* entry = Get(u"kept");
    const int32_t meshID = entry->GetMesh()->GetInstanceID();
    clock.AdvanceTo(15);
    TextMeshCache::ExpireUnused();
    ASSERT_EQ(1, TextMeshCache::GetEntryCount());
    clock.AdvanceTo(16);
    TextMeshCache::ExpireUnused();
    EXPECT_EQ(0, TextMeshCache::GetEntryCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(meshID)) << "the entry's mesh goes with it";
}

TEST_F(DynamicTextCache, TheListLivesFromTheStaticInitialisationToTheStaticCleanup)
{
    bool registered = false;
    const StaticInitRegistry& registry = GetStaticInitRegistry();
    for (int32_t i = 0; i < registry.GetCount(); ++i)
        registered |= registry.GetEntry(i).initialize == &TextMeshCache::InitializeStatics &&
                      registry.GetEntry(i).cleanup == &TextMeshCache::CleanupStatics;
    EXPECT_TRUE(registered);

    TextMeshCache::InitializeStatics(nullptr);
    EXPECT_TRUE(TextMeshCache::HasEntryList());
    Get(u"cleared");
    TextMeshCache::Clear();
    EXPECT_EQ(0, TextMeshCache::GetEntryCount());
    EXPECT_TRUE(TextMeshCache::HasEntryList()) << "a clear empties the list and keeps it";

    // Whatever is left at the clean-up goes with the list.
    const int32_t meshID = Get(u"left")->GetMesh()->GetInstanceID();
    TextMeshCache::CleanupStatics(nullptr);
    EXPECT_FALSE(TextMeshCache::HasEntryList());
    EXPECT_EQ(0, TextMeshCache::GetEntryCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(meshID));
    TextMeshCache::InitializeStatics(nullptr); // as the process started it, for the other tests
    EXPECT_TRUE(TextMeshCache::HasEntryList());
}

TEST_F(DynamicTextCache, AHitRenewsTheEntryAndExpiryKeepsTheOthersInOrder)
{
    clock.AdvanceTo(1);
    TextMeshCacheEntry* old = Get(u"old");
    TextMeshCacheEntry* renewed = Get(u"renewed");
    clock.AdvanceTo(5);
    TextMeshCacheEntry* young = Get(u"young");
    EXPECT_EQ(renewed, Get(u"renewed"));
    clock.AdvanceTo(7);
    TextMeshCache::ExpireUnused();
    EXPECT_EQ(2, TextMeshCache::GetEntryCount());
    EXPECT_EQ(renewed, Get(u"renewed"));
    EXPECT_EQ(young, Get(u"young"));
    EXPECT_EQ(2, TextMeshCache::GetEntryCount());
    EXPECT_NE(nullptr, old);
}

TEST_F(DynamicTextCache, TheEntryHoldsAHiddenTextMeshOfTheLaidOutQuads)
{
    TextMeshCacheEntry* entry = Get(u"Hi there");
    Mesh* mesh = entry->GetMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(uint32_t(kHideAndDontSave), mesh->GetHideFlags());
    EXPECT_NE(0, mesh->GetMeshFlags() & Mesh::kTextMesh);
    EXPECT_EQ(4u * 9u, mesh->GetVertexCount()) << "one quad per character and the end of the text";
    ASSERT_EQ(1u, mesh->GetSubMeshCount());
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    mesh->GetTriangles(triangles, 0);
    EXPECT_EQ(6u * 7u, triangles.size()) << "the space draws nothing";
    const Rectf& r = entry->GetRect();
    EXPECT_GT(r.width, 0.0f);
    EXPECT_NEAR(r.x + r.width / 2.0f, mesh->GetBounds().m_Center.x, 1e-4f);
    EXPECT_NEAR(r.height / 2.0f, mesh->GetBounds().m_Extent.y, 1e-4f);
    EXPECT_EQ(9u, entry->GetCaretPositions().size());
    const uint32_t available = mesh->GetAvailableChannels();
    EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0), available);
}

TEST_F(StaticTextCache, SizeAndStyleOverridesAreDroppedWithAWarningPerNewEntry)
{
    LogCapture log;
    TextMeshCacheSettings settings;
    settings.fontSize = 20;
    TextMeshCacheEntry* entry = Get(u"abc", settings);
    EXPECT_EQ(0, entry->GetSizeKey());
    EXPECT_EQ(15.0f, entry->GetRect().width) << "laid out at the font's own size";
    EXPECT_EQ(entry, Get(u"abc", settings));
    EXPECT_EQ(entry, Get(u"abc")) << "the dropped override keys like none";
    settings.fontStyle = 2;
    Get(u"ab", settings);
    EXPECT_EQ(2u, log.Count("Font size and style overrides are only supported for dynamic fonts."));
}

TEST_F(StaticTextCache, OffsetsInARectangleFollowTheAnchor)
{
    const Rectf rect(10.0f, 20.0f, 101.0f, 51.0f);
    const struct Case
    {
        int32_t anchor;
        bool pixelCorrect;
        Vector2f expected;
    } cases[] = {
        { 0, false, Vector2f(10.0f, 20.0f) },
        { 4, false, Vector2f(60.5f, 40.5f) }, // entry height 10
        { 4, true, Vector2f(61.0f, 41.0f) },
        { 8, false, Vector2f(111.0f, 61.0f) },
        { 11, false, Vector2f(0.0f, 0.0f) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        TextMeshCacheSettings settings;
        settings.anchor = c.anchor;
        settings.pixelCorrect = c.pixelCorrect;
        const Vector2f offset = Get(u"ab", settings)->GetOffsetInRect(rect);
        EXPECT_EQ(c.expected.x, offset.x);
        EXPECT_EQ(c.expected.y, offset.y);
    }
}

TEST_F(StaticTextCache, CaretsAreFoundByIndexAndByPoint)
{
    const Rectf rect(100.0f, 200.0f, 300.0f, 300.0f);
    TextMeshCacheEntry* entry = Get(u"ab\nabc");
    const dynamic_array<Vector2f>& carets = entry->GetCaretPositions();
    ASSERT_EQ(7u, carets.size());
    ASSERT_EQ(carets[0].y, carets[2].y);
    ASSERT_LT(carets[0].y, carets[3].y);

    const Vector2f before = entry->GetCaretPosition(rect, -1);
    EXPECT_EQ(carets[0].x + 100.0f, before.x);
    EXPECT_EQ(carets[0].y + 200.0f, before.y);
    const Vector2f after = entry->GetCaretPosition(rect, 50);
    EXPECT_EQ(carets[6].x + 100.0f, after.x);
    EXPECT_EQ(carets[6].y + 200.0f, after.y);

    const struct Case
    {
        const char* name;
        Vector2f point; // relative to the rectangle's corner
        int32_t expected;
    } cases[] = {
        { "left of the first line", Vector2f(-50.0f, carets[0].y + 1.0f), 0 },
        { "right of the first line", Vector2f(500.0f, carets[0].y + 1.0f), 2 },
        { "left of the second line", Vector2f(-50.0f, carets[3].y + 1.0f), 3 },
        { "right of the second line", Vector2f(500.0f, carets[3].y + 1.0f), 6 },
        { "nearer the second caret", Vector2f(carets[1].x + 1.0f, carets[3].y + 1.0f), 4 },
        { "above everything", Vector2f(5.0f, carets[0].y - 100.0f), 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, entry->GetCaretIndex(rect, Vector2f(c.point.x + 100.0f, c.point.y + 200.0f)));
    }
}

TEST_F(StaticTextCache, LongAndShortTextsKeepEveryIndexOfTheirMesh)
{
    // Material 0's indices are laid out into scratch storage: the stack for short texts, the
    // temporary allocator from 2000 bytes on (167 characters). Both give the whole list.
    for (const size_t letters : { size_t(1), size_t(166), size_t(167), size_t(400), size_t(2000) })
    {
        SCOPED_TRACE(letters);
        std::u16string text(letters, u'a');
        TextMeshCacheEntry* entry = Get(text);
        Mesh* mesh = entry->GetMesh();
        ASSERT_NE(nullptr, mesh);
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        mesh->GetTriangles(triangles, 0);
        ASSERT_EQ(6u * letters, triangles.size());
        for (size_t c = 0; c < letters; ++c)
        {
            const int32_t base = int32_t(4 * c);
            const int32_t expected[6] = { base + 1, base + 2, base, base + 2, base + 3, base };
            for (int k = 0; k < 6; ++k)
                ASSERT_EQ(expected[k], triangles[6 * c + size_t(k)]) << c;
        }
    }
}

namespace textmeshcachetests
{
// Two ways a layout stops before the end of its text, each beside the text whose whole layout
// is the part kept: the character limit (16,382 characters, the rest cut off with an error),
// and a second line pushed past every height by a line spacing no float holds.
struct CutLayout
{
    const char* name;
    std::u16string text;
    std::u16string kept;
    float lineSpacing;
    size_t carets;
};
const CutLayout kCutLayouts[] = {
    { "cut at the character limit", std::u16string(16400, u'a'), std::u16string(16382, u'a'), 1.0f, 16383 },
    { "cut below the first line", u"ab\nabc", u"ab", FLT_MAX, 3 },
};
} // namespace textmeshcachetests

TEST_F(StaticTextCache, ALayoutCutShortGivesTheMeshOnlyTheVerticesItWrote)
{
    for (const CutLayout& c : kCutLayouts)
    {
        SCOPED_TRACE(c.name);
        TextMeshCache::Clear();
        LogCapture log;
        TextMeshCacheSettings settings;
        settings.lineSpacing = c.lineSpacing;
        Mesh* cut = Get(c.text, settings)->GetMesh();
        Mesh* kept = Get(c.kept, settings)->GetMesh();
        ASSERT_NE(nullptr, cut);
        ASSERT_NE(nullptr, kept);
        ASSERT_LT(cut->GetVertexCount(), 4u * c.text.size() + 4u) << "fewer than the scratch holds";
        ASSERT_EQ(4u * c.kept.size() + 4u, kept->GetVertexCount());
        ASSERT_EQ(kept->GetVertexCount(), cut->GetVertexCount());

        dynamic_array<Vector3f> cutPositions(kMemTempAlloc), keptPositions(kMemTempAlloc);
        cut->GetVertices(cutPositions);
        kept->GetVertices(keptPositions);
        dynamic_array<Color32> cutColors(kMemTempAlloc);
        cut->GetColors32(cutColors);
        dynamic_array<float> cutUVs(kMemTempAlloc), keptUVs(kMemTempAlloc);
        cut->GetUVs(0, 2, cutUVs);
        kept->GetUVs(0, 2, keptUVs);
        ASSERT_EQ(keptPositions.size(), cutPositions.size());
        ASSERT_EQ(cutPositions.size(), cutColors.size());
        ASSERT_EQ(keptUVs.size(), cutUVs.size());
        for (size_t i = 0; i < cutPositions.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(cutPositions[i].x) && std::isfinite(cutPositions[i].y)) << i;
            ASSERT_EQ(keptPositions[i].x, cutPositions[i].x) << i;
            ASSERT_EQ(keptPositions[i].y, cutPositions[i].y) << i;
            ASSERT_EQ(255, cutColors[i].a) << i;
        }
        for (size_t i = 0; i < cutUVs.size(); ++i)
            ASSERT_EQ(keptUVs[i], cutUVs[i]) << i;
    }
}

TEST_F(StaticTextCache, ACaretPastTheRecordedOnesIsTheLastRecordedCaret)
{
    const Rectf rect(100.0f, 200.0f, 300.0f, 300.0f);
    for (const CutLayout& c : kCutLayouts)
    {
        SCOPED_TRACE(c.name);
        TextMeshCache::Clear();
        LogCapture log;
        TextMeshCacheSettings settings;
        settings.lineSpacing = c.lineSpacing;
        TextMeshCacheEntry* entry = Get(c.text, settings);
        const dynamic_array<Vector2f>& carets = entry->GetCaretPositions();
        ASSERT_EQ(c.carets, carets.size()) << "fewer carets than characters and the end";
        ASSERT_LT(carets.size(), c.text.size() + 1);
        const Vector2f& last = carets[carets.size() - 1];
        for (const int32_t index : { int32_t(carets.size()), int32_t(c.text.size()) - 1, int32_t(c.text.size()) })
        {
            SCOPED_TRACE(index);
            const Vector2f position = entry->GetCaretPosition(rect, index);
            EXPECT_EQ(last.x + 100.0f, position.x);
            EXPECT_EQ(last.y + 200.0f, position.y);
        }
        const Vector2f recorded = entry->GetCaretPosition(rect, int32_t(carets.size()) - 2);
        EXPECT_EQ(carets[carets.size() - 2].x + 100.0f, recorded.x) << "a recorded caret is its own";
    }
}

TEST(TextMeshCacheFormat, TheCachedMeshesVertexFormatIsMadeBeforeTheyDraw)
{
    EnsureObjectModel();
    const VertexFormat* format = TextMeshCache::GetVertexFormat();
    ASSERT_NE(nullptr, format);
    EXPECT_EQ(13u, format->GetChannelMask());
    EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0), format->GetChannelMask());
}
