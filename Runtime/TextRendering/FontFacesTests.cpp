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
#include <cstdio>
#include <fstream>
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
// Keyed by the requested name plus its style marks, such as "DejaVu Sans+b" for a bold request.
// Reading a missing key with operator[] adds it with a count of 0, which matters where a test
// walks the map.
std::map<std::string, int> s_Calls;

SystemFontAnswer FakeFind(const char* family, bool bold, bool italic)
{
    ++s_Calls[std::string(family) + (bold ? "+b" : "") + (italic ? "+i" : "")];
    SystemFontAnswer answer;
    // The first row with the same name and boldness wins. Italic is not compared, so an italic
    // request can get an upright row; with no match the answer goes back as constructed.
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
    // Each pair is in ascending order. "ab" sorts before "abc" although its style is higher, so
    // the name decides first; "B" (0x42) precedes "a" (0x61), so case is not folded; the style
    // counts when the names are equal.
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
    // Design units become pixels by size / units_per_EM: in a face of 2048 units, 1024 units are
    // 16 pixels at size 32. The line spacing goes by the face's height, not by its ascender.
    EXPECT_NEAR(32.0f * float(face->height) / float(face->units_per_EM), font->GetLineSpacing(), 0.01f);
}

TEST_F(FontFaces, BoldDataAnswersForTheRegularStyleToo)
{
    Load(16, ReadFile(kDejaVuSansBold));
    auto& faces = font->GetCore().m_FaceMap->Faces();
    // One bold face, two keys: without the second, a request for style 0 would find nothing in a
    // font whose data is bold.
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
    // The content read back equals what was there; what changes is the storage the faces point
    // into. The read empties the map and AwakeAfterLoad opens the faces again, so rendering has to
    // wait for that call.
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
    // The shear moves the top of a stem sideways by a quarter of its height: a stem 24 pixels tall
    // gains 6 pixels of width, above the margin of 3.
    EXPECT_GT(italic.width, regularWidth + 3u);   // a 0.25 shear over 32 pixels
    EXPECT_EQ(regular.rows, boldRows);
}

TEST_F(FontFaces, RenderingModes)
{
    Load(24);
    FontCore& core = font->GetCore();
    const struct Case
    {
        // Mode 2 must give just 0 and 255, the other modes listed must also give levels in
        // between. The unknown mode 9 logs its message and still draws in grey.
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
                // Rows start pitch bytes apart, and pitch can exceed the width, so stepping by
                // width could drift into padding.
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
    // The scale raises the raster, not the layout: at scale 2 the bitmap has about twice the rows,
    // while vert and advance stay in the pixels of size 20. The tolerances leave room for
    // rounding.
    const GlyphBitmap two = core.RenderGlyphBitmap('H', 20, 0, 2.0f);
    EXPECT_NEAR(2.0f * float(rowsOne), float(two.rows), 2.0f);
    EXPECT_NEAR(vertOne.height, two.vert.height, 1.0f);
    EXPECT_NEAR(vertOne.y, two.vert.y, 1.0f);
    EXPECT_NEAR(advanceOne, two.advance, 1.0f);
    // The advance must be a whole number after scaling back: 31 raster pixels at scale 2 would be
    // 15.5, which this check does not accept.
    EXPECT_EQ(std::floor(two.advance), two.advance);
}

TEST_F(FontFaces, SizesAndScalesFreeTypeCannotTakeGiveNoGlyph)
{
    Load(20);
    FontCore& core = font->GetCore();
    const struct Case
    {
        // The refused pairs cover a zero, a negative and a NaN scale, a product far below one
        // pixel (1 * 0.01), a negative size, and a product of 5e10, more than 32 bits hold. An
        // ordered comparison with NaN is false whichever way it is put.
        int32_t size;
        float scale;
    } cases[] = { { 20, 0.0f }, { 20, -1.0f }, { 20, std::nanf("") }, { 1, 0.01f }, { -20, 1.0f }, { 500, 1.0e8f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.scale);
        const GlyphBitmap glyph = core.RenderGlyphBitmap('H', c.size, 0, c.scale);
        EXPECT_EQ(nullptr, glyph.pixels);
        EXPECT_EQ(0u, glyph.width);
        EXPECT_EQ(0u, glyph.rows);
        EXPECT_EQ(0.0f, glyph.advance);
        EXPECT_EQ(0.0f, glyph.vert.width);
    }
    EXPECT_NE(nullptr, core.RenderGlyphBitmap('H', 20, 0, 1.0f).pixels) << "the font itself renders";
}

TEST(FontGreyLevels, ConvertedLevelsSpreadOverTheByteRange)
{
    const struct Case
    {
        // The highest level, levels - 1, has to land on 255: with 4 levels the step is 255 / 3 =
        // 85, so 2 becomes 170. With 256 levels the step is 1.
        int levels;
        std::vector<uint8_t> in, out;
    } cases[] = {
        { 2, { 0, 1 }, { 0, 255 } },
        { 4, { 0, 1, 2, 3 }, { 0, 85, 170, 255 } },
        { 256, { 7, 200 }, { 7, 200 } },
        { 1, { 0, 1 }, { 0, 1 } },   // one level has no scale: left as it is
        { 0, { 3, 9 }, { 3, 9 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levels);
        std::vector<uint8_t> bytes = c.in;
        SpreadGreyLevels(bytes.data(), bytes.size(), c.levels);
        EXPECT_EQ(c.out, bytes);
    }
}

TEST_F(FontFaces, NamesWithStyleWordsFoldIntoTheFamilyAndSystemFontsAreAskedOnce)
{
    // The regular file is on offer as well, so a look-up that dropped the word "Bold" would still
    // find a face, and the style flag check would then fail.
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
    // The full name is asked first and has no row; "DejaVu Sans" with the bold style then answers.
    // Two keys in the map mean that nothing else was asked, in either round.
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
    // The search stops at "Gulim", so this family is not asked yet. The read itself adds the name
    // with a count of 0, and the loop at the end wants 1, so the character without a face has to
    // reach it.
    EXPECT_EQ(0, s_Calls["Malgun Gothic"]);
    // The location is filed under the requested name, not the family found in the file, so "Gulim"
    // itself can be looked up.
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

uint32_t ReadBig(const std::vector<char>& bytes, size_t at, int width)
{
    // The caller keeps at + width within the vector. The uint8_t cast matters: a signed char 0xFF
    // would widen to -1 and set the upper bits.
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

void WriteBig(std::vector<char>& bytes, size_t at, int width, uint32_t value)
{
    // Runs from the last byte back, taking the low byte each time: 0x0102 in two bytes stores 0x02
    // first, then 0x01 before it.
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        bytes[at + i] = char(value & 0xFF);
}

// Table offsets of a font file moved by base bytes, as they are inside a collection.
void MoveTables(std::vector<char>& font, uint32_t base)
{
    // An sfnt file keeps its table count at byte 4 and its 16-byte table records from byte 12,
    // each with the table's offset at +8. Offsets count from the start of the whole file, hence
    // the shift.
    const uint32_t tables = ReadBig(font, 4, 2);
    for (uint32_t t = 0; t < tables; ++t)
        WriteBig(font, 12 + 16 * t + 8, 4, ReadBig(font, 12 + 16 * t + 8, 4) + base);
}

// The family names of a font file renamed to a name id nobody reads: the face opens without one.
void DropFamilyNames(std::vector<char>& font)
{
    const uint32_t tables = ReadBig(font, 4, 2);
    for (uint32_t t = 0; t < tables; ++t)
    {
        if (std::string(&font[12 + 16 * t], 4) != "name")
            continue;
        const size_t table = ReadBig(font, 12 + 16 * t + 8, 4);
        const uint32_t records = ReadBig(font, table + 2, 2);
        for (uint32_t r = 0; r < records; ++r)
        {
            // Name records begin at +6 in the table and take 12 bytes, with the id at +6 in each:
            // record 1 has its id at +24.
            const size_t id = table + 6 + 12 * r + 6;
            const uint32_t nameID = ReadBig(font, id, 2);
            if (nameID == 1 || nameID == 16 || nameID == 21)
                WriteBig(font, id, 2, 0x7FFF);
        }
    }
}

TEST_F(FontFaces, CollectionWhoseFirstFaceHasNoFamilyStillRegistersItsLaterFaces)
{
    // A two-face collection: DejaVu Sans without its family names, then DejaVu Sans Bold.
    std::vector<char> unnamed = ReadFile(kDejaVuSans), bold = ReadFile(kDejaVuSansBold);
    ASSERT_FALSE(bold.empty());
    // Must come before MoveTables, since it finds the name table by offsets that still count from
    // the start of this vector.
    DropFamilyNames(unnamed);
    // Pads to a multiple of 4, 5 bytes becoming 8, so that the second font begins on a 4-byte
    // boundary.
    unnamed.resize((unnamed.size() + 3) & ~size_t(3), 0);
    // The header takes 20 bytes: tag, version and font count, then two offsets, 4 bytes each.
    const uint32_t first = 20, second = first + uint32_t(unnamed.size());
    MoveTables(unnamed, first);
    MoveTables(bold, second);
    std::vector<char> collection(first, 0);
    collection[0] = 't', collection[1] = 't', collection[2] = 'c', collection[3] = 'f';
    WriteBig(collection, 4, 4, 0x00010000);
    WriteBig(collection, 8, 4, 2);
    WriteBig(collection, 12, 4, first);
    WriteBig(collection, 16, 4, second);
    collection.insert(collection.end(), unnamed.begin(), unnamed.end());
    collection.insert(collection.end(), bold.begin(), bold.end());
    const std::string path = ::testing::TempDir() + "FontFacesUnnamedFirst.ttc";
    {
        // The inner block closes the stream, so the bytes are written out before the file is
        // opened by path.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(collection.data(), std::streamsize(collection.size()));
    }

    FaceInfo info;
    EXPECT_FALSE(ReadFaceInfo(path.c_str(), 0, info)) << "the first face has no family name";
    // The count is filled in although the read fails; without it a caller could not know that
    // there is a second face to try.
    EXPECT_EQ(2, info.faceCount);

    SystemFontIndex::Get().RegisterFontFile(core::string(path.c_str()));
    const SystemFontLocation* location = SystemFontIndex::Get().Find(FontFaceKey{ core::string("DejaVu Sans"), kStyleBold });
    ASSERT_NE(nullptr, location);
    EXPECT_EQ(core::string(path.c_str()), location->path);
    EXPECT_EQ(1, location->faceIndex);
    EXPECT_EQ(nullptr, SystemFontIndex::Get().Find(FontFaceKey{ core::string("DejaVu Sans"), 0 }));
    std::remove(path.c_str());
}

TEST(FontFreeType, AllocationsGoThroughTheGivenMemoryRecord)
{
    static int s_Allocations = 0, s_Frees = 0;
    FT_MemoryRec_ record = GetEngineFreeTypeMemoryTemplate();
    // FreeType takes plain function pointers, so the lambdas cannot capture, and the original
    // functions and counters have to be statics.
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
    // Equal counts mean that the blocks were given back. The realloc entry is left alone, as
    // moving a block does not change how many are held.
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
    // A list built earlier would be returned as it is, so it is dropped before the platform
    // services change.
    DestroyDefaultFamilyNames();
    {
        PlatformFontsScope scope(services);
        const dynamic_array<core::string>& names = GetDefaultFamilyNames();
        // Nine built-in families (0 to 8), the platform's two, then "LastResort" at the end: 9 + 2
        // + 1 = 12.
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
