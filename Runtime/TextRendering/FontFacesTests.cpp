// Font faces over FreeType: faces from font data, names folded into styles, system fonts asked
// once per family and style through the platform, aliases and the default families, synthetic
// bold and italic, the rendering modes, rasterisation scale, FreeType's memory and the default
// family list.
#include "Runtime/TextRendering/FontFaces.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/FreeTypeSupport.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace fonttest;
using namespace TextRendering;

namespace fontfacestests
{
// The platform look-up of these tests: families named in a table, the calls counted.
struct FakeFamily
{
    const char* asked;
    const char* path;
    const char* family;
    bool bold;
};
std::vector<FakeFamily> s_Families;
std::map<std::string, int> s_Calls;

SystemFontAnswer FakeFind(const char* family, bool bold, bool italic)
{
    ++s_Calls[std::string(family) + (bold ? "+b" : "") + (italic ? "+i" : "")];
    SystemFontAnswer answer;
    for (const FakeFamily& f : s_Families)
        if (std::string(f.asked) == family && f.bold == bold)
        {
            answer.path = f.path;
            answer.family = f.family;
            answer.bold = f.bold;
            return answer;
        }
    return answer;
}

PlatformFontServices FakeServices(std::vector<FakeFamily> families)
{
    s_Families = std::move(families);
    s_Calls.clear();
    PlatformFontServices services;
    services.findFont = &FakeFind;
    return services;
}

class FontFaces : public DynamicFontFixture
{
};

TEST(FontFaceKey, OrdersByBytesThenLengthThenStyle)
{
    const struct Case
    {
        const char* a;
        uint32_t aStyle;
        const char* b;
        uint32_t bStyle;
    } cases[] = { { "ab", 3, "abc", 0 }, { "abc", 0, "abc", 1 }, { "B", 0, "a", 0 }, { "", 2, "a", 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        const FontFaceKey a{ core::string(c.a), c.aStyle }, b{ core::string(c.b), c.bStyle };
        EXPECT_TRUE(a < b);
        EXPECT_FALSE(b < a);
    }
}

TEST_F(FontFaces, FontDataOpensItsFaceAndGivesMetrics)
{
    Load(32);
    FontCore& core = font->GetCore();
    ASSERT_EQ(2u, core.m_FontNames.size());
    EXPECT_EQ(core::string("DejaVu Sans"), core.m_FontNames[0]);
    auto& faces = core.m_FaceMap->Faces();
    ASSERT_EQ(1u, faces.size());
    FT_Face face = faces.begin()->second;
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(0u, faces.begin()->first.style);
    // Ascender and line height of the face at 32 pixels per em.
    EXPECT_NEAR(32.0f * float(face->ascender) / float(face->units_per_EM), core.m_Ascent, 0.01f);
    EXPECT_NEAR(32.0f * float(face->height) / float(face->units_per_EM), font->GetLineSpacing(), 0.01f);
}

TEST_F(FontFaces, BoldDataAnswersForTheRegularStyleToo)
{
    Load(16, ReadFile(kDejaVuSansBold));
    auto& faces = font->GetCore().m_FaceMap->Faces();
    ASSERT_EQ(2u, faces.size());
    const FontFaceKey bold{ core::string("DejaVu Sans"), kStyleBold }, regular{ core::string("DejaVu Sans"), 0 };
    EXPECT_NE(nullptr, faces[bold]);
    EXPECT_NE(nullptr, faces[regular]);
}

TEST_F(FontFaces, DataFreeTypeCannotOpenKeepsTheNames)
{
    LogCapture log;
    Load(16, std::vector<char>(64, 'x'));
    EXPECT_EQ(1u, log.Count("Failed to load font from memory"));
    ASSERT_EQ(1u, font->GetCore().m_FontNames.size());
    EXPECT_TRUE(font->GetCore().m_FaceMap->empty());
    EXPECT_EQ(nullptr, font->GetCore().RenderGlyphBitmap('A', 16, 0, 1.0f).pixels);
}

TEST_F(FontFaces, FontDataReadAgainGetsNewFaces)
{
    // Faces opened from memory read the font data in place: a second read of the data must not
    // leave them on the bytes it replaced.
    Load(24);
    FontCore& core = font->GetCore();
    ASSERT_EQ(1u, core.m_FaceMap->Faces().size());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*font, bytes, 0));
    ASSERT_TRUE(ReadObjectFromVector(*font, bytes, 0));
    EXPECT_TRUE(core.m_FaceMap->empty()) << "the faces over the replaced bytes are closed";
    font->AwakeAfterLoad(1);
    ASSERT_EQ(1u, core.m_FaceMap->Faces().size());
    const GlyphBitmap glyph = core.RenderGlyphBitmap('A', 24, 0, 1.0f);
    EXPECT_NE(nullptr, glyph.pixels);
    EXPECT_GT(glyph.width, 10u);
}

TEST_F(FontFaces, StylesTheFaceLacksAreSynthesised)
{
    Load(32);
    FontCore& core = font->GetCore();
    const GlyphBitmap regular = core.RenderGlyphBitmap('l', 0, 0, 1.0f);
    const uint32_t regularWidth = regular.width;
    const GlyphBitmap bold = core.RenderGlyphBitmap('l', 0, kStyleBold, 1.0f);
    const uint32_t boldWidth = bold.width, boldRows = bold.rows;
    const GlyphBitmap italic = core.RenderGlyphBitmap('l', 0, kStyleItalic, 1.0f);
    ASSERT_GT(regularWidth, 0u);
    EXPECT_GT(boldWidth, regularWidth);           // 1.25 times wider
    EXPECT_GT(italic.width, regularWidth + 3u);   // a 0.25 shear over 32 pixels
    EXPECT_EQ(regular.rows, boldRows);
}

TEST_F(FontFaces, RenderingModes)
{
    Load(24);
    FontCore& core = font->GetCore();
    const struct Case
    {
        int32_t mode;
        bool onlyBlackAndWhite;
        const char* message;
    } cases[] = { { 0, false, nullptr }, { 1, false, nullptr }, { 2, true, nullptr }, { 3, false, nullptr }, { 9, false, "Unknown font rendering mode." } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        core.m_FontRenderingMode = c.mode;
        LogCapture log;
        const GlyphBitmap glyph = core.RenderGlyphBitmap('S', 0, 0, 1.0f);
        ASSERT_NE(nullptr, glyph.pixels);
        bool grey = false, full = false;
        for (uint32_t y = 0; y < glyph.rows; ++y)
            for (uint32_t x = 0; x < glyph.width; ++x)
            {
                const uint8_t v = glyph.pixels[size_t(y) * glyph.pitch + x];
                grey |= v != 0 && v != 255;
                full |= v == 255;
            }
        EXPECT_TRUE(full);
        EXPECT_EQ(!c.onlyBlackAndWhite, grey);
        EXPECT_EQ(c.message != nullptr, c.message != nullptr && log.Contains(c.message));
    }
}

TEST_F(FontFaces, ScaledRequestsAnswerInRequestedPixels)
{
    Load(20);
    FontCore& core = font->GetCore();
    const GlyphBitmap one = core.RenderGlyphBitmap('H', 20, 0, 1.0f);
    const Rectf vertOne = one.vert;
    const uint32_t rowsOne = one.rows;
    const float advanceOne = one.advance;
    const GlyphBitmap two = core.RenderGlyphBitmap('H', 20, 0, 2.0f);
    EXPECT_NEAR(2.0f * float(rowsOne), float(two.rows), 2.0f);
    EXPECT_NEAR(vertOne.height, two.vert.height, 1.0f);
    EXPECT_NEAR(vertOne.y, two.vert.y, 1.0f);
    EXPECT_NEAR(advanceOne, two.advance, 1.0f);
    EXPECT_EQ(std::floor(two.advance), two.advance);
}

TEST_F(FontFaces, NamesWithStyleWordsFoldIntoTheFamilyAndSystemFontsAreAskedOnce)
{
    PlatformFontsScope scope(FakeServices({ { "DejaVu Sans", kDejaVuSansBold, "DejaVu Sans", true }, { "DejaVu Sans", kDejaVuSans, "DejaVu Sans", false } }));
    FontCore& core = font->GetCore();
    core.m_ConvertCase = kDynamicFont;
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string("DejaVu Sans Bold"));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        FT_Face face = FontFaceMap::FindFaceForCharacter(*core.m_FaceMap, names, core.m_FallbackFonts, 0, 'A');
        ASSERT_NE(nullptr, face);
        EXPECT_NE(0, face->style_flags & FT_STYLE_FLAG_BOLD);
    }
    EXPECT_EQ(1, s_Calls["DejaVu Sans Bold"]);
    EXPECT_EQ(1, s_Calls["DejaVu Sans+b"]);
    EXPECT_EQ(2u, s_Calls.size());
}

TEST_F(FontFaces, MissingFamiliesFallToTheFirstDefaultFamilyThatAnswers)
{
    // "Gulim" (in the default list) is answered by a file of another family: an alias.
    PlatformFontsScope scope(FakeServices({ { "Gulim", kDejaVuSans, "DejaVu Sans", false } }));
    FontCore& core = font->GetCore();
    core.m_ConvertCase = kDynamicFont;
    core.m_FontNames.push_back(core::string("Nothing Here"));
    font->SetFontSize(16);
    const GlyphBitmap glyph = core.RenderGlyphBitmap('A', 0, 0, 1.0f);
    EXPECT_NE(nullptr, glyph.pixels);
    EXPECT_EQ(1, s_Calls["Nothing Here"]);
    EXPECT_EQ(1, s_Calls["Arial"]);
    EXPECT_EQ(1, s_Calls["Gulim"]);
    EXPECT_EQ(0, s_Calls["Malgun Gothic"]);
    const SystemFontLocation* alias = SystemFontIndex::Get().Find(FontFaceKey{ core::string("Gulim"), 0 });
    ASSERT_NE(nullptr, alias);
    EXPECT_EQ(core::string(kDejaVuSans), alias->path);
    // A character no face has: every family is asked once, then never again.
    const size_t asked = s_Calls.size();
    EXPECT_EQ(nullptr, core.RenderGlyphBitmap(0x10FFFD, 0, 0, 1.0f).pixels);
    EXPECT_EQ(nullptr, core.RenderGlyphBitmap(0x10FFFD, 0, 0, 1.0f).pixels);
    for (const auto& call : s_Calls)
        EXPECT_EQ(1, call.second) << call.first;
    EXPECT_GE(s_Calls.size(), asked);
}

TEST(FontFreeType, AllocationsGoThroughTheGivenMemoryRecord)
{
    static int s_Allocations = 0, s_Frees = 0;
    FT_MemoryRec_ record = GetEngineFreeTypeMemoryTemplate();
    static FT_Alloc_Func s_Allocate = record.alloc;
    static FT_Free_Func s_Free = record.free;
    s_Allocations = s_Frees = 0;
    record.alloc = [](FT_Memory memory, long size) {
        ++s_Allocations;
        return s_Allocate(memory, size);
    };
    record.free = [](FT_Memory memory, void* block) {
        ++s_Frees;
        s_Free(memory, block);
    };
    FT_Library library = nullptr;
    ASSERT_EQ(0, TextRendering::FT_Init_FreeType(&library, record));
    ASSERT_NE(nullptr, library);
    EXPECT_GT(s_Allocations, 0);
    EXPECT_EQ(0, ShutdownFreeType(library));
    EXPECT_EQ(s_Allocations, s_Frees);
    EXPECT_EQ(0, ShutdownFreeType(nullptr));
}

TEST(FontFreeType, DefaultFamilyListWrapsThePlatformList)
{
    static const char* const kPlatform[] = { "Platform One", "Platform Two" };
    PlatformFontServices services;
    services.fallbackFamilies = [](dynamic_array<core::string>& out) {
        for (const char* name : kPlatform)
            out.push_back(core::string(name));
    };
    DestroyDefaultFamilyNames();
    {
        PlatformFontsScope scope(services);
        const dynamic_array<core::string>& names = GetDefaultFamilyNames();
        ASSERT_EQ(12u, names.size());
        EXPECT_EQ(core::string("Arial"), names[0]);
        EXPECT_EQ(core::string("Nirmala UI"), names[8]);
        EXPECT_EQ(core::string("Platform One"), names[9]);
        EXPECT_EQ(core::string("Platform Two"), names[10]);
        EXPECT_EQ(core::string("LastResort"), names[11]);
        EXPECT_EQ(&names, &GetDefaultFamilyNames());
        EXPECT_EQ(12u, GetDefaultFamilyNames().size());
    }
    // Later users build it from the platform they find.
    DestroyDefaultFamilyNames();
    CreateDefaultFamilyNames();
}

} // namespace fontfacestests
