// Font: defaults, the serialized form through every reader with its version conversions (old
// line spacing and descent, version-1 glyph advances, grid fonts), dynamic fonts storing no
// glyphs, and the glyph lookup by character, size, style and scale.
#include "Runtime/TextRendering/Font.h"

#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Testing/SerializeTestSupport.h"
#include "Runtime/Testing/HostileInput.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "Runtime/Textures/Textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

ORVEX_TEST_CLASS_REGISTRATION(RegisterTextureClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterTextRenderingClasses);

using namespace fonttest;

namespace fonttests
{
CharacterInfo Record(int32_t index, float advance, int32_t size = 0, int32_t style = 0, float width = 0.0f)
{
    // The uv numbers are distinct powers of two, exact as floats, so tests can compare them with
    // EXPECT_EQ and tell the four apart. The quad's width can be chosen; its height is a fixed -1.
    CharacterInfo record;
    record.index = index;
    record.advance = advance;
    record.size = size;
    record.style = style;
    record.vert = Rectf(0.0f, 0.0f, width, -1.0f);
    record.uv = Rectf(0.25f, 0.5f, 0.125f, 0.0625f);
    return record;
}

dynamic_array<uint8_t> WriteFont(Font& font)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // An ASSERT would not compile in a function that returns a value, so a failed write is
    // reported and the bytes are returned anyway.
    EXPECT_TRUE(WriteObjectToVector(font, bytes, 0));
    return bytes;
}

// Positions in the streamed form of a font named "" (name: 4 bytes).
constexpr size_t kFontSizeAt = 4 + 4 + 12;
// The sums come to 20 and 52. They hold while the name is empty and the fields ahead keep their
// sizes. Tests below overwrite raw bytes at these places, so a change of layout must be followed
// here.
constexpr size_t kConvertCaseAt = kFontSizeAt + 4 + 12 + 16;

// A font's stored fields as an older writer laid them out: the grid of version 3 and below,
// and a glyph table of the chosen CharacterInfo layout.
struct OldCharacterInfo
{
    // Takes the real class's name so that the tree generated from this struct describes the record
    // as that class in its version 1.
    static const char* GetTypeString() { return "CharacterInfo"; }
    static constexpr int kSerializeVersion = 1;
    uint32_t index = 0;
    Rectf uv, vert;
    float width = 0.0f;
    bool flipped = false;
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        // A record is 4 + 32 + 4 + 1 = 41 bytes, padded here to 44 so that the next one starts on
        // a 4-byte boundary.
        transfer.Align();
    }
};
struct GridPair
{
    static const char* GetTypeString() { return "pair"; }
    int32_t first = 0;
    float second = 0.0f;
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
struct OldFontData
{
    static const char* GetTypeString() { return "Font"; }
    core::string name;
    float lineSpacing = 20.0f;
    float fontSize = 16.0f;
    PPtr<Texture> texture;
    int32_t asciiStart = 0;
    float ascent = 15.0f;
    // An unlikely value that tells two paths apart: 99 after a read means the stored descent was
    // taken, while one worked out from these defaults is 15 - 20 = -5.
    float descent = 99.0f;
    dynamic_array<OldCharacterInfo> rects = dynamic_array<OldCharacterInfo>(kMemTempAlloc);
    // The struct carries the glyph table and the grid fields at once, so it serves the tests of
    // versions 1 to 5; the version that ReadOld puts on the root decides which conversions run.
    bool gridFont = false;
    int32_t countX = 0, countY = 0;
    dynamic_array<GridPair> kerning = dynamic_array<GridPair>(kMemTempAlloc);
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(asciiStart, "m_AsciiStartOffset");
        transfer.Transfer(rects, "m_CharacterRects");
        transfer.Transfer(ascent, "m_Ascent");
        transfer.Transfer(descent, "m_Descent");
        transfer.Transfer(gridFont, "m_GridFont");
        transfer.Align();
        transfer.Transfer(countX, "m_FontCountX");
        transfer.Transfer(countY, "m_FontCountY");
        transfer.Transfer(kerning, "m_PerCharacterKerning");
    }
};

// Reads the old data into the font under its tree with the root at the stored version.
void ReadOld(OldFontData& data, int16_t version, Font& font)
{
    TypeTree tree;
    transfertest::GenerateTree(data, tree);
    // Changes the root node alone. The glyph nodes keep version 1 from OldCharacterInfo, so their
    // advance is converted whatever version the font has.
    tree.NodeAt(0).m_Version = version;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    const std::vector<uint8_t> streamed = transfertest::WriteStreamed(data);
    bytes.assign(streamed.begin(), streamed.end());
    MemoryCacheReader cache(bytes);
    ReadObjectSafe(font, tree, cache, 0, bytes.size(), 0);
}
} // namespace fonttests

using namespace fonttests;

TEST(Font, DefaultsAndClassRecord)
{
    FontScope font;
    const FontCore& core = font->GetCore();
    EXPECT_STREQ("Font", font->GetTypeName());
    EXPECT_STREQ("TextRendering", Font::GetTypeStatic()->classNamespace);
    EXPECT_EQ(128, Font::GetTypeStatic()->persistentTypeID);
    EXPECT_FLOAT_EQ(0.1f, font->GetLineSpacing());
    EXPECT_EQ(1, core.m_CharacterPadding);
    EXPECT_FLOAT_EQ(1.0f, core.m_Tracking);
    EXPECT_FLOAT_EQ(0.1f, core.m_PixelScale);
    EXPECT_EQ(256u, core.m_TextureWidth);
    EXPECT_EQ(1u, core.m_AreaSize);
    ASSERT_EQ(1u, core.m_FreePositions.size());
    EXPECT_EQ(core.m_FreePositions.begin(), core.m_NextPosition);
}

TEST(Font, StreamedRoundTripKeepsEveryStoredField)
{
    FontScope font;
    FontCore& core = font->GetCore();
    // A field left at its default would pass even if the transfer dropped it, so a newly stored
    // field needs a distinct value here.
    font->SetLineSpacing(18.5f);
    font->SetFontSize(14);
    core.m_AsciiStartOffset = 32;
    core.m_CharacterSpacing = 3;
    core.m_CharacterRects.push_back(Record(1, 7.0f, 14));
    core.m_CharacterRects.back().flipped = true;
    core.m_KerningValues.push_back(KerningEntry{ KerningCodes{ 65, 86 }, -1.5f });
    const char data[] = { 'a', 'b', 'c' };
    core.m_FontData.assign(data, data + 3);
    core.m_FontNames.push_back(core::string("Family"));
    core.m_Ascent = 12.0f;
    core.m_Descent = -3.0f;
    core.m_DefaultStyle = 2;
    core.m_FontRenderingMode = 2;
    core.m_UseLegacyBoundsCalculation = true;
    dynamic_array<uint8_t> first = WriteFont(*font);

    for (bool swapped : { false, true })
    {
        SCOPED_TRACE(swapped ? "byte-swapped reader over swapped bytes" : "streamed reader");
        FontScope copy;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (swapped)
        {
            // The big-endian form of the same font, made from its tree.
            TypeTree tree;
            GenerateTypeTree(*font, tree, 0);
            std::vector<uint8_t> swappedBytes(first.begin(), first.end());
            size_t at = 0;
            // The swap follows the tree, since it needs the width of each value: a 4-byte integer
            // is reversed, the single bytes of the font data are not.
            ASSERT_TRUE(transfertest::SwapStreamedBytes(tree.Root(), swappedBytes, at));
            bytes.assign(swappedBytes.begin(), swappedBytes.end());
        }
        else
            bytes.assign(first.begin(), first.end());
        ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0, swapped));
        const FontCore& read = copy->GetCore();
        EXPECT_EQ(14, copy->GetFontSize());
        ASSERT_EQ(1u, read.m_CharacterRects.size());
        EXPECT_TRUE(read.m_CharacterRects[0].flipped);
        EXPECT_FLOAT_EQ(0.0625f, read.m_CharacterRects[0].uv.height);
        ASSERT_EQ(1u, read.m_KerningValues.size());
        EXPECT_EQ(86, read.m_KerningValues[0].codes.right);
        EXPECT_EQ(3u, read.m_FontData.size());
        dynamic_array<uint8_t> second = WriteFont(*copy);
        // Writing the copy again compares the stored fields that the lines above do not name one
        // by one.
        EXPECT_EQ(ToVector(first), ToVector(second));
    }
}

// A downloaded font whose stored data claims 2^31 bytes, or is cut short, is refused by the
// streamed and the tree-checked readers alike, on a worker-sized stack, without allocating by
// the claim; the same font whole reads back.
TEST(Font, HostileFontDataLengthsAreRefused)
{
    FontScope font;
    const char data[] = { 'a', 'b', 'c', 'd', 'e' };
    font->GetCore().m_FontData.assign(data, data + 5);
    const dynamic_array<uint8_t> whole = WriteFont(*font);
    // The length is a little-endian 4-byte count ahead of the data, so searching for both together
    // finds the field without a fixed offset.
    const uint8_t marker[] = { 5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e' };
    const auto found = std::search(whole.begin(), whole.end(), marker, marker + sizeof(marker));
    ASSERT_NE(found, whole.end());
    const size_t lengthAt = size_t(found - whole.begin());
    TypeTree tree;
    GenerateTypeTree(*font, tree, 0);
    struct Case
    {
        const char* name;
        uint32_t length; // written over the stored one; 0: the bytes cut after the data's first byte
        bool refused;
    };
    const Case cases[] = {
        { "the data whole", 5, false },
        { "a length of 2^31", 0x80000000u, true },
        { "a length of 2^31 - 1", 0x7FFFFFFFu, true },
        { "a length one past the bytes", uint32_t(whole.size() - lengthAt), true },
        { "a truncated font", 0, true },
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(whole.begin(), whole.end());
        // Zero stands for the cut: four length bytes and one data byte remain, while the length
        // still claims 5.
        if (c.length == 0)
            bytes.resize(lengthAt + 5);
        else
            std::memcpy(bytes.data() + lengthAt, &c.length, 4);
        for (bool checked : { false, true })
        {
            SCOPED_TRACE(checked ? "tree-checked reader" : "streamed reader");
            FontScope copy;
            bool read = false;
            // The copy lives outside, so its data can still be checked after a refusal. A reader
            // that placed a buffer of the claimed size on the stack would overflow here.
            RunOnSmallStack([&] {
                dynamic_array<uint8_t> input(kMemTempAlloc);
                input.assign(bytes.begin(), bytes.end());
                if (checked)
                {
                    MemoryCacheReader cache(input);
                    // The tree-checked read counts as a success when it has reached the end of the
                    // input and the five data bytes have arrived.
                    read = ReadObjectSafe(*copy, tree, cache, 0, input.size(), 0) == input.size() &&
                           copy->GetCore().m_FontData.size() == 5;
                }
                else
                    read = ReadObjectFromVector(*copy, input, 0);
            });
            EXPECT_EQ(!c.refused, read);
            // Holds for refused reads too: a bad length must not leave the container sized by the
            // claim.
            EXPECT_LE(copy->GetCore().m_FontData.size(), 5u);
        }
    }
}

TEST(Font, StoredFontSizeIsTruncatedTowardZero)
{
    const struct Case
    {
        // -3.9 becomes -3, where rounding down would give -4. The huge values clamp to the ends of
        // int32_t, as converting an out-of-range float to an integer is undefined in C++.
        float stored;
        int32_t expected;
    } cases[] = { { 12.7f, 12 }, { -3.9f, -3 }, { 1e20f, INT32_MAX }, { -1e20f, INT32_MIN } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        FontScope font;
        dynamic_array<uint8_t> bytes = WriteFont(*font);
        std::memcpy(bytes.data() + kFontSizeAt, &c.stored, 4);
        FontScope copy;
        ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
        EXPECT_EQ(c.expected, copy->GetFontSize());
    }
}

TEST(Font, DynamicFontsNeitherWriteNorReadGlyphTables)
{
    FontScope font;
    font->GetCore().m_CharacterRects.push_back(Record(0, 5.0f));
    dynamic_array<uint8_t> staticBytes = WriteFont(*font);

    font->GetCore().m_ConvertCase = TextRendering::kDynamicFont;
    dynamic_array<uint8_t> dynamicBytes = WriteFont(*font);
    FontScope written;
    ASSERT_TRUE(ReadObjectFromVector(*written, dynamicBytes, 0));
    EXPECT_EQ(0u, written->GetCore().m_CharacterRects.size());
    // Both forms still hold a table count; the 44 bytes are the one record, 41 plus 3 of padding.
    EXPECT_EQ(staticBytes.size() - 44, dynamicBytes.size()) << "one record (41 bytes, aligned) less";

    // Stored data with a table that says it is dynamic: the table is read past and dropped.
    const int32_t dynamicCase = TextRendering::kDynamicFont;
    // The patched bytes hold one record and claim to be dynamic. The reader has to step over that
    // record, or the fields stored after the table would be read from the wrong place.
    std::memcpy(staticBytes.data() + kConvertCaseAt, &dynamicCase, 4);
    FontScope read;
    ASSERT_TRUE(ReadObjectFromVector(*read, staticBytes, 0));
    EXPECT_EQ(0u, read->GetCore().m_CharacterRects.size());
    EXPECT_TRUE(read->GetCore().IsDynamic());
}

TEST(Font, SafeReadConvertsOlderVersions)
{
    const struct Case
    {
        int16_t version;
        // Version 1 first raises the spacing, 20 + 1 = 21, and then takes the descent from the
        // raised value, 15 - 21 = -6. Version 4 keeps the spacing but still works out the descent,
        // 15 - 20 = -5; version 5 keeps the stored 99.
        float lineSpacing, descent, advance;
    } cases[] = {
        { 1, 21.0f, 15.0f - 21.0f, 4.0f }, // version 1: spacing one higher; no stored descent
        { 4, 20.0f, 15.0f - 20.0f, 4.0f },
        { 5, 20.0f, 99.0f, 4.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        OldFontData data;
        OldCharacterInfo glyph;
        glyph.vert = Rectf(0, 0, 4.0f, -8.0f);
        glyph.width = 11.0f; // the old name of the advance: version 1 records take the quad's width
        data.rects.push_back(glyph);
        FontScope font;
        ReadOld(data, c.version, *font);
        EXPECT_FLOAT_EQ(c.lineSpacing, font->GetLineSpacing());
        EXPECT_FLOAT_EQ(c.descent, font->GetCore().m_Descent);
        EXPECT_EQ(16, font->GetFontSize());
        ASSERT_EQ(1u, font->GetCore().m_CharacterRects.size());
        EXPECT_FLOAT_EQ(c.advance, font->GetCore().m_CharacterRects[0].advance);
    }
}

TEST(Font, GridFontBecomesGlyphRecordsSizedByItsTexture)
{
    // Declared before the texture so that it is destroyed after it.
    texturetest::TextureDeviceScope device;
    texturetest::TextureScope texture;
    // With 16 columns and 8 rows over 256 by 128 pixels a cell is 16 by 16 pixels, which the
    // checks below build on.
    ASSERT_TRUE(texture->InitTexture(256, 128, kTexFormatAlpha8, 0));
    OldFontData data;
    data.asciiStart = 32;
    data.texture = PPtr<Texture>(texture.texture);
    data.lineSpacing = 1.0f;
    data.gridFont = true;
    data.countX = 16;
    data.countY = 8;
    // Keyed by character code, not by cell: the start offset 32 is taken off to find cell 17.
    data.kerning.push_back(GridPair{ 32 + 17, 0.5f });
    data.kerning.push_back(GridPair{ 32 + 17, 0.75f }); // the last pair wins
    FontScope font;
    ReadOld(data, 3, *font);
    // The read alone leaves the scale negative. After AwakeAfterLoad it is 16 columns / 256
    // texture pixels = 0.0625, so a grid font is not ready for use between the two calls.
    EXPECT_FLOAT_EQ(-16.0f, font->GetCore().m_PixelScale);
    font->AwakeAfterLoad(1);

    const FontCore& core = font->GetCore();
    ASSERT_EQ(128u, core.m_CharacterRects.size());
    EXPECT_FLOAT_EQ(0.0625f, core.m_PixelScale);
    EXPECT_FLOAT_EQ(16.0f, font->GetLineSpacing());
    const CharacterInfo& glyph = core.m_CharacterRects[17];
    EXPECT_EQ(17, glyph.index);
    EXPECT_FLOAT_EQ(1.0f / 16.0f, glyph.uv.x);
    // Cell 17 is column 1 of row 1. Rows are counted from the top while v runs upwards, so the
    // lower edge of row 1 lies at 1 - 2/8 = 0.75.
    EXPECT_FLOAT_EQ(1.0f - 2.0f / 8.0f, glyph.uv.y);
    EXPECT_FLOAT_EQ(1.0f / 16.0f, glyph.uv.width);
    EXPECT_FLOAT_EQ(1.0f / 8.0f, glyph.uv.height);
    EXPECT_FLOAT_EQ(16.0f, glyph.vert.width);
    EXPECT_FLOAT_EQ(-16.0f, glyph.vert.height);
    // The pair's value scales the cell width: 0.75 * 16 = 12, where the first pair would have
    // given 8. Cell 18 has no pair and advances by the full 16.
    EXPECT_FLOAT_EQ(12.0f, glyph.advance);
    EXPECT_FLOAT_EQ(16.0f, core.m_CharacterRects[18].advance);
}

TEST(Font, GridFontWithoutTextureOrCellsOrWithTooManyCells)
{
    const struct Case
    {
        const char* name;
        // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits and pass for an empty grid, so
        // the product must be taken in a wider type. The limit is inclusive: 256 * 256 is
        // accepted, 257 * 256 = 65792 is refused.
        int32_t x, y;
        size_t records;
        const char* message;
    } cases[] = {
        { "no texture: cells of one font pixel", 2, 3, 6, nullptr },
        { "no cells", 0, 5, 0, nullptr },
        { "product beyond 32 bits", 65536, 65536, 0, "describes a grid of 4294967296 cells" },
        { "more than 65536 cells", 257, 256, 0, "describes a grid of 65792 cells" },
        { "exactly 65536 cells", 256, 256, 65536, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldFontData data;
        data.name = "Grid";
        data.gridFont = true;
        data.countX = c.x;
        data.countY = c.y;
        LogCapture log;
        FontScope font;
        ReadOld(data, 2, *font);
        font->AwakeAfterLoad(1);
        EXPECT_EQ(c.records, font->GetCore().m_CharacterRects.size());
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
            EXPECT_TRUE(log.Contains("Font 'Grid'"));
        }
        else
            EXPECT_FALSE(log.Contains("describes a grid"));
        if (c.records == 6)
        {
            EXPECT_FLOAT_EQ(1.0f, font->GetCore().m_PixelScale);
            EXPECT_FLOAT_EQ(1.0f, font->GetCore().m_CharacterRects[5].vert.width);
        }
    }
}

TEST(Font, DynamicFontWithoutNamesGetsArial)
{
    FontScope font;
    font->GetCore().m_ConvertCase = TextRendering::kDynamicFont;
    LogCapture log;
    // AwakeAfterLoad fills the empty list itself, so text drawn afterwards has a family to ask
    // for.
    font->AwakeAfterLoad(1);
    EXPECT_EQ(1u, log.Count("Font does not contain font names!"));
    ASSERT_EQ(1u, font->GetCore().m_FontNames.size());
    EXPECT_EQ(core::string("Arial"), font->GetCore().m_FontNames[0]);
}

// ---- Glyph lookup --------------------------------------------------------------------------------

TEST(FontGlyphLookup, MapCharacter)
{
    const struct Case
    {
        // The case mapping comes before the offset: with mode 1 and offset 32, 97 becomes 65 and
        // then 33. In the other order 97 - 32 = 65 would stay 65. The result is signed and can be
        // negative, as the last case shows.
        int32_t convertCase, offset;
        uint32_t code;
        int32_t expected;
    } cases[] = {
        { 1, 32, 97, 33 },          // 'a' upper-cased
        { 1, 32, 65, 33 },          // 'A'
        { 2, 32, 65, 65 },          // 'A' lower-cased to 'a'
        { 1, 0, 0x161, 0x41 },      // above 255: the low byte, upper-cased
        { 0, 0, 0x161, 0x161 },     // not reduced without case mapping
        { -2, 10, 0x4E2D, 0x4E23 }, // dynamic: unchanged, then the offset
        { 1, 0, 0xE9, -23 },        // the low byte read as a signed byte
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        FontScope font;
        font->GetCore().m_ConvertCase = c.convertCase;
        font->GetCore().m_AsciiStartOffset = c.offset;
        EXPECT_EQ(c.expected, font->GetCore().MapCharacter(c.code));
    }
}

TEST(FontGlyphLookup, StaticFontsRefuseOtherSizesAndStyles)
{
    FontScope font;
    FontCore& core = font->GetCore();
    font->SetFontSize(16);
    core.m_CharacterRects.push_back(Record(65, 9.0f)); // size 0: made at the font size
    core.BuildGlyphLookup();
    const struct Case
    {
        int32_t size;
        // The two refusals differ: a wrong size finds no glyph, while a wrong style reports its
        // bit and still gives the regular glyph. Both bits can be set at once.
        uint32_t style, status;
        bool found;
    } cases[] = {
        { 16, 0, 0, true },
        { 0, 0, 0, true },
        { 20, 0, TextRendering::kStatusSizeRefused, false },
        { 16, TextRendering::kStyleBold, TextRendering::kStatusStyleRefused, true },
        { 600, TextRendering::kStyleItalic, TextRendering::kStatusSizeRefused | TextRendering::kStatusStyleRefused, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        uint32_t status = 0;
        Rectf vert, uv;
        // Starts as true so that the check below shows the call writes it, glyph found or not.
        bool flipped = true;
        font->GetCharacterQuad(65, c.size, c.style, vert, uv, flipped, &status, 1.0f);
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.found ? 0.25f : 0.0f, uv.x);
        EXPECT_FALSE(flipped);
        // The status pointer may be null for callers that do not ask for it.
        EXPECT_EQ(c.found ? 9.0f : 0.0f, font->GetCharacterAdvance(65, c.size, c.style, nullptr, 1.0f));
    }
}

TEST(FontGlyphLookup, FirstRecordOfAKeyServesAndIndicesComeFromPositions)
{
    FontScope font;
    FontCore& core = font->GetCore();
    font->SetFontSize(12);
    core.m_Tracking = 2.0f;
    core.m_CharacterRects.push_back(Record(-1, 3.0f));
    core.m_CharacterRects.push_back(Record(5, 4.0f));
    core.m_CharacterRects.push_back(Record(5, 6.0f, 12)); // the same key as the one before
    core.BuildGlyphLookup();
    // BuildGlyphLookup writes the missing values into the records: index -1 becomes the position
    // 0, and size 0 becomes the font size 12. That gives records 1 and 2 the same key, so three
    // records make two entries.
    EXPECT_EQ(0, core.m_CharacterRects[0].index);
    EXPECT_EQ(12, core.m_CharacterRects[1].size);
    EXPECT_EQ(2u, core.m_GlyphLookup.size());
    // Tracking multiplies the advance: 4 * 2 = 8 from the first of the two records, where the
    // second would give 12.
    EXPECT_FLOAT_EQ(8.0f, font->GetCharacterAdvance(5, 0, 0, nullptr, 1.0f));
    EXPECT_FLOAT_EQ(6.0f, font->GetCharacterAdvance(0, 0, 0, nullptr, 1.0f));
}

TEST(FontGlyphLookup, KeysOrderStyleDescendingAndScaleAscending)
{
    FontScope font;
    FontCore& core = font->GetCore();
    core.m_ConvertCase = TextRendering::kDynamicFont;
    CharacterInfo a = Record(70, 1.0f, 20, 0), b = Record(70, 2.0f, 20, 1), c = Record(70, 3.0f, 20, 1);
    c.scale = 2.0f;
    core.AddCharacterInfo(c);
    core.AddCharacterInfo(a);
    core.AddCharacterInfo(b);
    ASSERT_EQ(3u, core.m_GlyphLookup.size());
    // Added as c, a, b and kept sorted as b, c, a: style 1 comes before 0, and within it the
    // default scale before 2.
    EXPECT_FLOAT_EQ(2.0f, core.m_GlyphLookup[0].advance);
    EXPECT_FLOAT_EQ(3.0f, core.m_GlyphLookup[1].advance);
    EXPECT_FLOAT_EQ(1.0f, core.m_GlyphLookup[2].advance);
    EXPECT_EQ(3u, core.m_CharacterRects.size());
    EXPECT_FLOAT_EQ(3.0f, font->GetCharacterAdvance(70, 20, 1, nullptr, 2.0f));
}

TEST(FontGlyphLookup, HasCharacter)
{
    FontScope dynamicFont;
    dynamicFont->GetCore().m_ConvertCase = TextRendering::kDynamicFont;
    EXPECT_TRUE(dynamicFont->HasCharacter(0x10FF, 0, 0)); // no face needed
    EXPECT_TRUE(dynamicFont->HasCharacter(32, 0, 0));
    // A line feed is refused, although the dynamic font accepts the codes above without a face.
    EXPECT_FALSE(dynamicFont->HasCharacter(10, 0, 0));

    FontScope staticFont;
    staticFont->GetCore().m_CharacterRects.push_back(Record(66, 1.0f));
    staticFont->GetCore().BuildGlyphLookup();
    EXPECT_TRUE(staticFont->HasCharacter(66, 0, 0));
    EXPECT_FALSE(staticFont->HasCharacter(67, 0, 0));
}

TEST(FontGlyphLookup, CharacterIndexAtWidth)
{
    FontScope font;
    for (int32_t code : { 'a', 'b', 'c' })
        font->GetCore().m_CharacterRects.push_back(Record(code, 10.0f));
    font->GetCore().BuildGlyphLookup();
    const std::u16string abc = u"abc", abx = u"abx";
    const struct Case
    {
        const std::u16string* text;
        float width;
        // The answer is how many characters fit: at 10 each, a width of 25 holds 2 and exactly 30
        // holds 3. A character without a glyph gives -1, even with width to spare.
        int32_t expected;
    } cases[] = { { &abc, 25.0f, 2 }, { &abc, 30.0f, 3 }, { &abc, 5.0f, 0 }, { &abx, 100.0f, -1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(c.expected, font->GetCharacterIndexAtWidth(reinterpret_cast<const uint16_t*>(c.text->data()), 3, 0, 0, c.width));
    }
}
