/*
 * Exercises a property sheet that stores named shader values of several kinds, along with the
 * deferred, flat and parameter-lookup forms built on it. A typical test fills a sheet through its
 * setters, finds an entry by name and kind, and compares the raw stored bytes with what the
 * getters return. Properties are indexed by kind, while value bytes stay where they were appended,
 * so many checks look at an index and an offset separately. The colour space query, the texture
 * describer and the default texture IDs are shared by the whole process, so a test that replaces
 * one puts it back before it ends.
 */
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace shaderpropertysheettests_detail
{
FastPropertyName SheetName(const char* text) { return FastPropertyName::IndexOf(text); }

// Runs a test with the project's colour space set (1 linear, 0 gamma), restored afterwards.
class ColorSpaceScope
{
public:
    // The value goes into a static because the query is a lambda without captures and can't reach
    // the object. Two scopes alive at once would therefore share one value, and the first to end
    // would remove the query for both, so each must end before the next begins.
    explicit ColorSpaceScope(int space)
    {
        s_Space = space;
        SetColorSpaceQuery([] { return s_Space; });
    }
    ~ColorSpaceScope() { SetColorSpaceQuery(nullptr); }

private:
    static inline int s_Space = -1;
};

// Returns the four floats exactly as stored, without the conversion GetVector applies to
// gamma-flagged values. A missing vector gives an empty result, so comparing it with four expected
// numbers fails cleanly instead of reading from index -1.
std::vector<float> Vector(const ShaderPropertySheet& sheet, const char* name)
{
    const int index = sheet.FindPropertyIndex(SheetName(name), kShaderPropVector);
    if (index < 0)
        return {};
    const float* v = sheet.GetValues<float>(index);
    return std::vector<float>(v, v + 4);
}
} // namespace shaderpropertysheettests_detail

using namespace shaderpropertysheettests_detail;

// Index and offset follow different rules. The floats _A and _C take indexes 0 and 1 and the
// vector _B takes 2, although _B was added second. The bytes stay in call order: _A at 0, the 16
// bytes of _B at 4, and _C at 4 + 16 = 20.
TEST(ShaderPropertySheet, PropertiesAreOrderedByKindWhileValuesKeepTheOrderOfAddition)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(SheetName("_A"), 1.0f);
    const float b[4] = { 2, 3, 4, 5 };
    sheet.SetVector(SheetName("_B"), b);
    sheet.SetFloat(SheetName("_C"), 6.0f);
    ASSERT_EQ(sheet.GetPropertyCount(), 3);
    EXPECT_EQ(sheet.GetName(0), SheetName("_A"));
    EXPECT_EQ(sheet.GetName(1), SheetName("_C"));
    EXPECT_EQ(sheet.GetName(2), SheetName("_B"));
    EXPECT_EQ(sheet.FindFloatOffset(SheetName("_A")), 0);
    EXPECT_EQ(sheet.FindVectorOffset(SheetName("_B")), 4);
    EXPECT_EQ(sheet.FindFloatOffset(SheetName("_C")), 20);
    EXPECT_EQ(sheet.FindFloatOffset(SheetName("_B")), -1) << "a lookup searches its kind only";
    EXPECT_TRUE(sheet.HasProperty(SheetName("_B")));
    EXPECT_FALSE(sheet.HasProperty(SheetName("_D")));
    EXPECT_EQ(sheet.GetKind(2), kShaderPropVector);
}

// Lookups skip the scan for names whose filter bit no name of the kind set; names sharing a bit
// are all found, in every way a sheet gets its names.
TEST(ShaderPropertySheet, LookupsFindEveryNameWhateverBitsTheyShare)
{
    // The indexes 5, 69 and 133 all leave remainder 5 when divided by 64, so they collide on one
    // filter bit, while 6 falls on another. Building the names from raw indexes makes the
    // collision certain, which names made from text would not.
    const FastPropertyName a(5), b(5 + 64), c(5 + 128), other(6);
    DynamicPropertySheet sheet;
    sheet.SetFloat(a, 1.0f);
    sheet.SetFloat(b, 2.0f);
    const float v[4] = { 3, 3, 3, 3 };
    sheet.SetVectorDeferred(c, v);
    EXPECT_EQ(sheet.FindPropertyIndex(c, kShaderPropVector), -1) << "pending";
    sheet.CommitPendingProperties();
    ShaderPropertySheet copy(sheet, kMemTempJobAlloc);
    // The flat form is written to a 4-byte boundary. A byte vector doesn't promise one, so four
    // spare bytes leave room to skip ahead: an address with remainder 3 moves on by 1, and one
    // with remainder 0 moves by (4 - 0) % 4 = 0.
    std::vector<uint8_t> flat(sheet.GetFlatSize() + 4);
    uint8_t* aligned = flat.data() + ((4 - reinterpret_cast<uintptr_t>(flat.data()) % 4) % 4);
    sheet.WriteFlat(aligned);
    // The view reads straight from the buffer it is given, so flat has to outlive it and must not
    // be resized while it is in use.
    ShaderPropertySheet view;
    ASSERT_TRUE(view.ReadFlat(aligned, sheet.GetFlatSize()));
    const ShaderPropertySheet* const sheets[] = { &sheet, &copy, &view };
    for (const ShaderPropertySheet* s : sheets)
    {
        EXPECT_EQ(s->GetFloat(s->FindPropertyIndex(a, kShaderPropFloat)), 1.0f);
        EXPECT_EQ(s->GetFloat(s->FindPropertyIndex(b, kShaderPropFloat)), 2.0f);
        EXPECT_GE(s->FindPropertyIndex(c, kShaderPropVector), 0);
        // The floats a and b have already set this bit in the float filter, so the filter lets c
        // through and the comparison of names has to reject it.
        EXPECT_EQ(s->FindPropertyIndex(c, kShaderPropFloat), -1) << "a name of the same bit, not a float";
        EXPECT_EQ(s->FindPropertyIndex(other, kShaderPropFloat), -1);
    }
    // Clearing has to make the names unfindable too, not just drop the values.
    sheet.Clear(true);
    EXPECT_EQ(sheet.FindPropertyIndex(a, kShaderPropFloat), -1);
}

TEST(ShaderPropertySheet, GammaFlaggedValuesAreStoredLinearInALinearProjectAndReadBack)
{
    struct Case
    {
        int colorSpace;
        float value;
        float stored;
    };
    // In a linear project 0.5 goes through the sRGB curve, ((0.5 + 0.055) / 1.055)^2.4 = 0.214.
    // The value 0.04045 sits at the end of the curve's straight part and is divided by 12.92,
    // while 2.0 lies above the curve's range and uses a plain power of 2.2. With space 0 or -1 the
    // value is stored unchanged.
    const Case cases[] = {
        { 1, 0.5f, 0.21404114f },
        { 1, 1.0f, 1.0f },
        { 1, 2.0f, std::pow(2.0f, 2.2f) },
        { 1, 0.04045f, 0.04045f / 12.92f },
        { 0, 0.5f, 0.5f },
        { -1, 0.5f, 0.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.colorSpace << " " << c.value);
        ColorSpaceScope scope(c.colorSpace);
        ShaderPropertySheet sheet;
        sheet.SetFloat(SheetName("_Gamma"), c.value, kSheetGammaColor);
        const int index = sheet.FindPropertyIndex(SheetName("_Gamma"), kShaderPropFloat);
        // GetValues exposes the stored number, while GetFloat undoes the conversion. Checking both
        // catches a conversion that is missing on one side, which a round trip alone would not
        // show.
        EXPECT_NEAR(*sheet.GetValues<float>(index), c.stored, 1e-5f);
        EXPECT_NEAR(sheet.GetFloat(index), c.value, 1e-5f);
        // The flag stays: a later store without it is still converted.
        sheet.SetFloat(SheetName("_Gamma"), c.value);
        EXPECT_NEAR(*sheet.GetValues<float>(index), c.stored, 1e-5f);
    }
    ColorSpaceScope linear(1);
    ShaderPropertySheet sheet;
    const float colour[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    sheet.SetVector(SheetName("_Colour"), colour, kSheetGammaColor);
    const std::vector<float> stored = Vector(sheet, "_Colour");
    EXPECT_NEAR(stored[0], 0.21404114f, 1e-5f);
    EXPECT_EQ(stored[3], 0.5f) << "alpha is never converted";
    float read[4];
    sheet.GetVector(sheet.FindPropertyIndex(SheetName("_Colour"), kShaderPropVector), read);
    EXPECT_NEAR(read[0], 0.5f, 1e-5f);
    EXPECT_EQ(read[3], 0.5f);
}

TEST(ShaderPropertySheet, ArraysAreCappedAtTheirLimitAndAtTheirFirstSize)
{
    ShaderPropertySheet sheet;
    std::vector<float> values(2000, 1.0f);
    const char* const kLimit = "Property (_X) exceeds maximum allowed array size (2000). Cap to (1023).";
    {
        LogCapture log;
        // The size is cut to 1023 and the property is still created, so the caller gets a valid
        // index and a shortened array.
        const int index = sheet.SetArray(SheetName("_X"), kShaderPropFloat, values.data(), 2000);
        EXPECT_EQ(sheet.GetArraySize(index), 1023);
        EXPECT_EQ(log.Count(kLimit), 1u);
    }
    {
        LogCapture log;
        // The limit is applied before the comparison with the existing size. 1500 becomes 1023,
        // which equals what _X already holds, so the second warning has no cause to appear.
        sheet.SetArray(SheetName("_X"), kShaderPropFloat, values.data(), 1500);
        EXPECT_EQ(log.Count("Property (_X) exceeds maximum allowed array size (1500). Cap to (1023)."), 1u);
        EXPECT_EQ(log.Count("previous array size"), 0u);
    }
    {
        LogCapture log;
        sheet.SetArray(SheetName("_Short"), kShaderPropFloat, values.data(), 100);
        // The first store fixes the capacity of an array. The 500 values offered here are cut to
        // the 100 reserved earlier, since growing in place would run into the bytes of whatever
        // was appended after it.
        const int index = sheet.SetArray(SheetName("_Short"), kShaderPropFloat, values.data(), 500);
        EXPECT_EQ(sheet.GetArraySize(index), 100);
        EXPECT_EQ(log.Count("Property (_Short) exceeds previous array size (500 vs 100). Cap to previous size."), 1u);
    }
    // An array of zero elements is refused with -1 and leaves no entry behind, so the name still
    // counts as absent.
    EXPECT_EQ(sheet.SetArray(SheetName("_None"), kShaderPropFloat, values.data(), 0), -1);
    EXPECT_FALSE(sheet.HasProperty(SheetName("_None")));
    {
        // Added directly, an array is capped the same way instead of overflowing its 10 bits.
        LogCapture log;
        const int index = sheet.AddProperty(SheetName("_Direct"), kShaderPropVector, 1024);
        EXPECT_EQ(sheet.GetArraySize(index), 1023);
        EXPECT_EQ(log.Count("Property (_Direct) exceeds maximum allowed array size (1024). Cap to (1023)."), 1u);
    }
}

// The descriptor has 20 bits of offset: a property whose value would start beyond them is refused
// and the sheet is left as it was, instead of aliasing the values at the start.
TEST(ShaderPropertySheet, APropertyBeyondTheOffsetRangeIsRefusedWithoutWritingAnything)
{
    ShaderPropertySheet sheet;
    int added = 0;
    // Each step appends 1023 matrices of 64 bytes, 65472 in total. Sixteen of them end at 1047552,
    // still within the 20-bit maximum of 1048575, so a seventeenth may start there and run past
    // it. The loop then stops, because the next value would start at 1113024.
    while (sheet.GetValueByteCount() <= kPropertyOffsetMask)
    {
        const core::string name = core::string("_Big") + core::string(std::to_string(added++).c_str());
        ASSERT_GE(sheet.AddProperty(SheetName(name.c_str()), kShaderPropMatrix, 1023), 0);
    }
    const int count = sheet.GetPropertyCount();
    const size_t bytes = sheet.GetValueByteCount();
    LogCapture log;
    EXPECT_EQ(sheet.AddProperty(SheetName("_OneTooMany"), kShaderPropFloat, 1), -1);
    // The setter adds a missing property itself, so it has to cope with the refusal and write
    // nothing. The count and byte size taken before both attempts prove that neither left a trace.
    sheet.SetFloat(SheetName("_OneTooMany"), 1.0f);
    EXPECT_EQ(sheet.GetPropertyCount(), count);
    EXPECT_EQ(sheet.GetValueByteCount(), bytes);
    EXPECT_TRUE(log.Contains("Shader property sheet is full"));
}

TEST(ShaderPropertySheet, AComponentOfANewColourStartsFromItsFallbackConvertedUnlessItIsTheAlpha)
{
    struct Case
    {
        int component;
        float expected[4];
    };
    // Fallback (0.5, 0.5, 0.5, 0.5) and value 0.5 in a linear project: 0.5 converts to 0.21404114.
    const float g = 0.21404114f;
    // Writing red or green first converts the colour channels of the fallback as well, so the blue
    // that was not set also ends up at 0.21404114. Writing alpha first stores the fallback as
    // given, which leaves red, green and blue at 0.5.
    const Case cases[] = {
        { 0, { g, g, g, 0.5f } },
        { 1, { g, g, g, 0.5f } },
        { 3, { 0.5f, 0.5f, 0.5f, 0.5f } },
    };
    ColorSpaceScope linear(1);
    const float fallback[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.component);
        ShaderPropertySheet sheet;
        sheet.SetVectorComponent(SheetName("_Tint"), c.component, 0.5f, fallback, kSheetGammaColor);
        const std::vector<float> stored = Vector(sheet, "_Tint");
        ASSERT_EQ(stored.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(stored[static_cast<size_t>(i)], c.expected[i], 1e-5f) << i;
    }
}

TEST(ShaderPropertySheet, ATextureObjectBindsItsDimensionAndSizeEvenBeforeItHasADeviceID)
{
    struct Case
    {
        TextureID id;
        bool sampled;
    };
    // The describer is a lambda without captures, and a static is something it can still reach.
    // Each case fills it before calling a setter, because the setter asks the describer during the
    // call.
    static ShaderTextureDescription s_Described;
    const SheetTextureDescriber saved = SetSheetTextureDescriber([](const Texture&, bool, ShaderTextureDescription& out) {
        out = s_Described;
        return true;
    });
    const int stand = 0;
    const Texture* texture = reinterpret_cast<const Texture*>(&stand); // the describer above never reads it
    const Case cases[] = { { 0, false }, { 0, true }, { 41, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.sampled);
        // The brace order is ID, dimension, a zero, the texel size and the HDR decode values. The
        // last two are expected back unchanged in the _TexelSize and _HDR companion vectors.
        s_Described = ShaderTextureDescription{ c.id, kTexDimCube, 0, { 0.25f, 0.5f, 4, 2 }, { 2, 1, 0, 0 } };
        ShaderPropertySheet sheet;
        const float scale[2] = { 1, 1 }, offset[2] = { 0, 0 };
        if (c.sampled)
            sheet.SetTextureAsSampledWithScaleOffset(SheetName("_Sky"), texture, scale, offset);
        else
            sheet.SetTexture(SheetName("_Sky"), texture);
        // This reference is read again after the second store below. By then the texture and its
        // companions exist, so that store updates the entry in place and the reference shows the
        // new binding.
        const SheetTextureValue& value = sheet.GetTextureValue(sheet.FindPropertyIndex(SheetName("_Sky"), kShaderPropTexture));
        EXPECT_EQ(value.binding.textureID, c.id);
        EXPECT_EQ(value.binding.dimension, kTexDimCube);
        EXPECT_EQ(Vector(sheet, "_Sky_TexelSize"), (std::vector<float>{ 0.25f, 0.5f, 4, 2 }));
        EXPECT_EQ(Vector(sheet, "_Sky_HDR"), (std::vector<float>{ 2, 1, 0, 0 }));
        // A bare description of ID 0 still binds nothing.
        sheet.SetTextureFromDescription(SheetName("_Sky"), &s_Described);
        if (c.id == 0)
        {
            EXPECT_EQ(value.binding.dimension, 0);
            EXPECT_EQ(Vector(sheet, "_Sky_TexelSize"), (std::vector<float>{ 1, 1, 1, 1 }));
        }
    }
    SetSheetTextureDescriber(saved);
}

TEST(ShaderPropertySheet, ANewTextureGetsItsThreeCompanionsInOrder)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(SheetName("_Before"), 1.0f);
    sheet.SetTexture(SheetName("_MainTex"), nullptr);
    // Five entries come from two calls: the float, the texture, and the three vectors that the
    // texture brings with it.
    ASSERT_EQ(sheet.GetPropertyCount(), 5);
    struct Case
    {
        const char* name;
        float expected[4];
    };
    const Case cases[] = {
        { "_MainTex_ST", { 1, 1, 0, 0 } },
        { "_MainTex_TexelSize", { 1, 1, 1, 1 } },
        { "_MainTex_HDR", { 1, 1, 0, 0 } },
    };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const int index = sheet.FindPropertyIndex(SheetName(cases[i].name), kShaderPropVector);
        EXPECT_EQ(index, sheet.GetRangeBegin(kShaderPropVector) + i);
        EXPECT_NE(sheet.GetDescriptor(index) & kPropertyCompanionFlag, 0u);
        EXPECT_EQ(Vector(sheet, cases[i].name), std::vector<float>(cases[i].expected, cases[i].expected + 4));
    }
    const int texture = sheet.FindPropertyIndex(SheetName("_MainTex"), kShaderPropTexture);
    const SheetTextureValue& value = sheet.GetTextureValue(texture);
    EXPECT_EQ(value.binding.textureID, 0);
    EXPECT_EQ(value.binding.declaredDimension, 1);
    EXPECT_EQ(value.GetDefaultName().index, -1);
    // Companion indexes count from the start of the vector range, not from the start of the sheet.
    // The scale and offset vector is 0 and the HDR vector is 2, which matches the order checked in
    // the loop above.
    EXPECT_EQ(value.scaleOffsetIndex, 0);
    EXPECT_EQ(value.hdrIndex, 2);
    // A float added before the vectors moves them; the relative companion indexes still hold.
    sheet.SetFloat(SheetName("_After"), 2.0f);
    // The second float moves the start of the vectors from index 1 to 2. Companion 1 is the texel
    // size, and its last component tells it apart: it is 1 there, but 0 in both the _ST and the
    // _HDR vector.
    EXPECT_EQ(sheet.GetTextureCompanion(sheet.FindPropertyIndex(SheetName("_MainTex"), kShaderPropTexture), 1)[3], 1.0f);
}

TEST(ShaderPropertySheet, ScaleAndOffsetSnapToTheirNeutralValues)
{
    struct Case
    {
        float scale[2], offset[2];
        float stored[4];
    };
    // Snapping works on a pair, not on single numbers. 1.0000005 becomes 1 when its partner is
    // neutral too, but is kept bit for bit beside a 2. In the same way an offset of 5e-7 becomes 0
    // beside -5e-7 and survives beside 0.5.
    const Case cases[] = {
        { { 1.0000005f, 1.0f }, { 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f, 0.0f } },
        { { 1.0000005f, 2.0f }, { 0.0f, 0.0f }, { 1.0000005f, 2.0f, 0.0f, 0.0f } },
        { { 1.0f, 1.0f }, { 5e-7f, -5e-7f }, { 1.0f, 1.0f, 0.0f, 0.0f } },
        { { 1.0f, 1.0f }, { 5e-7f, 0.5f }, { 1.0f, 1.0f, 5e-7f, 0.5f } },
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet;
        sheet.SetTextureScaleOffset(SheetName("_Snap"), c.scale, c.offset);
        EXPECT_EQ(Vector(sheet, "_Snap_ST"), std::vector<float>(c.stored, c.stored + 4));
    }
    ShaderPropertySheet sheet;
    // Setting one component of a missing vector starts from the neutral 1, 1, 0, 0, so index 2
    // changes the x offset and the scale stays at 1.
    sheet.SetTextureScaleOffsetComponent(SheetName("_Part"), 2, 0.25f);
    EXPECT_EQ(Vector(sheet, "_Part_ST"), (std::vector<float>{ 1, 1, 0.25f, 0 }));
}

TEST(ShaderPropertySheet, ATextureBindingOfTheWrongDimensionIsReportedAndKept)
{
    ShaderPropertySheet sheet;
    sheet.AddTextureFromDefault(SheetName("blackCube"), kTexDimCube, SheetName("black"));
    LogCapture log;
    // A mismatch is logged but does not block the store: the binding takes ID 77 and the 2D
    // dimension although the property was declared as a cube.
    sheet.SetTextureID(SheetName("blackCube"), 77, kTexDim2D, 0);
    EXPECT_EQ(log.Count("Error assigning 2D texture to cubemap texture property 'blackCube': Dimensions must match"), 1u);
    const SheetTextureValue& value = sheet.GetTextureValue(sheet.FindPropertyIndex(SheetName("blackCube"), kShaderPropTexture));
    EXPECT_EQ(value.binding.textureID, 77);
    EXPECT_EQ(value.binding.dimension, kTexDim2D);
    // The earlier error has to be dropped first, or the check for an empty log would fail because
    // of it.
    log.Clear();
    sheet.SetTextureID(SheetName("blackCube"), 0, 0, 0);
    EXPECT_TRUE(log.Entries().empty()) << "binding no texture is never a mismatch";
}

TEST(ShaderPropertySheet, ADeclaredTextureTakesOnlyItsDimensionAndDefaultName)
{
    ShaderPropertySheet sheet;
    sheet.AddTextureFromDefault(SheetName("_Volume"), 3, SheetName("black"));
    const SheetTextureValue& value = sheet.GetTextureValue(sheet.FindPropertyIndex(SheetName("_Volume"), kShaderPropTexture));
    EXPECT_EQ(value.binding.declaredDimension, 3);
    // The declared dimension and the bound one are separate fields. Declaring fills the first, and
    // the second stays 0 until a texture is bound.
    EXPECT_EQ(value.binding.dimension, 0);
    EXPECT_EQ(value.binding.textureID, 0);
    EXPECT_EQ(value.GetDefaultName(), SheetName("black"));
    EXPECT_TRUE(value.GetDefaultName().IsBuiltinTexture());
}

TEST(ShaderPropertySheet, TextureReferencesAndCopiesFollowTheirTexture)
{
    ShaderPropertySheet source;
    source.SetTextureID(SheetName("_Copied"), 12, kTexDim2D, 3);
    const float st[2] = { 2, 2 }, offset[2] = { 0.5f, 0 };
    source.SetTextureScaleOffset(SheetName("_Copied"), st, offset);
    ShaderPropertySheet copy;
    // One call brings over the binding, its sampler word and the scale and offset companion, so
    // the target doesn't need the property beforehand.
    copy.CopyTextureProperty(source, SheetName("_Copied"));
    const int index = copy.FindPropertyIndex(SheetName("_Copied"), kShaderPropTexture);
    EXPECT_EQ(copy.GetTextureValue(index).binding.textureID, 12);
    EXPECT_EQ(copy.GetTextureValue(index).binding.samplerWord, 3u);
    EXPECT_EQ(Vector(copy, "_Copied_ST"), (std::vector<float>{ 2, 2, 0.5f, 0 }));
    // Removing references clears the ID in place. The entry keeps its index, which is why the same
    // index can be used for the check.
    copy.RemoveTextureReferences(12);
    EXPECT_EQ(copy.GetTextureValue(index).binding.textureID, 0);

    DeviceTextureSlot slot;
    // The default texture table is global, so the cube entry is saved here and put back right
    // after the check that depends on 99.
    const TextureID savedCube = GetDefaultTextureID(kTexDimCube);
    SetDefaultTextureID(kTexDimCube, 99);
    TextureBinding empty{ 0, kTexDimCube, 1, 0, -1 };
    // A binding without a texture falls back to the default of its dimension, here 99 for a cube.
    // The unit and the sampler flags come from the arguments, not from the binding.
    EXPECT_EQ(MakeDeviceTextureSlot(empty, 3, 4, slot), 99);
    EXPECT_EQ(slot.unit, 3u);
    EXPECT_EQ(slot.samplerFlags, 4u);
    SetDefaultTextureID(kTexDimCube, savedCube);
    TextureBinding bound{ 5, kTexDim2D, 1, 0, -1 };
    EXPECT_EQ(MakeDeviceTextureSlot(bound, 0, 0, slot), 5);
}

TEST(ShaderPropertySheet, TheHashFollowsTheContentAndTheOrderOfAddition)
{
    ShaderPropertySheet empty;
    EXPECT_EQ(empty.ComputeHash(), 0u);
    ShaderPropertySheet a, b, reordered;
    a.SetFloat(SheetName("_H1"), 1.0f);
    EXPECT_NE(a.ComputeHash(), 0u);
    a.SetFloat(SheetName("_H2"), 2.0f);
    b.SetFloat(SheetName("_H1"), 1.0f);
    b.SetFloat(SheetName("_H2"), 2.0f);
    // Same names and values as the first two sheets, added the other way round. The hash must
    // differ, so equal hashes can't be expected from sheets that were filled in different orders.
    reordered.SetFloat(SheetName("_H2"), 2.0f);
    reordered.SetFloat(SheetName("_H1"), 1.0f);
    EXPECT_EQ(a.ComputeHash(), b.ComputeHash());
    EXPECT_NE(a.ComputeHash(), reordered.ComputeHash());
    // ComputeHash stores its result and GetHash returns the stored one. After this change the hash
    // of b is therefore stale and still equals that of a, until the ComputeHash call below
    // refreshes it.
    b.SetFloat(SheetName("_H2"), 3.0f);
    EXPECT_EQ(b.GetHash(), a.GetHash()) << "setters leave the stored hash alone";
    EXPECT_NE(b.ComputeHash(), a.GetHash());
    EXPECT_EQ(b.CalculateHash(), b.GetHash());
}

TEST(ShaderPropertySheet, TheFlatFormRoundTripsAndRefusesBrokenBytes)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(SheetName("_F1"), 1.0f);
    sheet.SetFloat(SheetName("_F2"), 2.0f);
    const float v[4] = { 3, 4, 5, 6 };
    sheet.SetVector(SheetName("_V"), v);
    sheet.ComputeHash();
    // This has to be an ASSERT: the buffer below is exactly 20 words, and a larger flat form would
    // be written past its end.
    ASSERT_EQ(sheet.GetFlatSize(), 80u);
    std::vector<uint32_t> words(20);
    sheet.WriteFlat(words.data());
    ShaderPropertySheet view;
    ASSERT_TRUE(view.ReadFlat(words.data(), 80));
    ASSERT_EQ(view.GetPropertyCount(), 3);
    for (int k = 0; k <= kShaderPropKindCount - 1; ++k)
        EXPECT_EQ(view.GetRangeEnd(static_cast<PropertyValueKind>(k)), sheet.GetRangeEnd(static_cast<PropertyValueKind>(k)));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(view.GetName(i), sheet.GetName(i));
        EXPECT_EQ(view.GetDescriptor(i), sheet.GetDescriptor(i));
    }
    EXPECT_EQ(std::memcmp(view.GetValueBytes(), sheet.GetValueBytes(), sheet.GetValueByteCount()), 0);
    EXPECT_EQ(view.GetHash(), sheet.GetHash());
    // The values start at byte 48 and take 4 + 4 + 16 = 24 bytes, ending at 72. The remaining 8 of
    // the 80 bytes lie behind them.
    EXPECT_EQ(view.GetValueBytes(), reinterpret_cast<const uint8_t*>(words.data()) + 48) << "a view, not a copy";

    struct Case
    {
        const char* what;
        size_t size;
        int word;
        uint32_t value;
    };
    // Each row damages one thing in a valid block. Offset 40 lies beyond the 24 value bytes, an
    // end of 1 comes before the 2 at which the floats end, and 100 properties can't fit in 80
    // bytes. A word of -1 leaves the bytes intact, so the first row tests the size alone.
    const Case cases[] = {
        { "shorter than the fixed part", 28, -1, 0 },
        { "a descriptor pointing past the values", 80, 9, 40 },
        { "a range end below its start", 80, 2, 1 },
        { "more properties than bytes", 80, 5, 100 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> broken = words;
        if (c.word >= 0)
            broken[static_cast<size_t>(c.word)] = c.value;
        // A refused block must leave the sheet empty, so a caller that ignores the result doesn't
        // go on with a half-read view.
        ShaderPropertySheet refused;
        EXPECT_FALSE(refused.ReadFlat(broken.data(), c.size));
        EXPECT_TRUE(refused.IsEmpty());
    }
}

TEST(DynamicPropertySheet, PendingVectorsJoinTheirRangeAtTheCommitWithTheirOffsetsKept)
{
    DynamicPropertySheet sheet;
    sheet.SetFloat(SheetName("_A"), 1.0f);
    const float b[4] = { 2, 2, 2, 2 };
    sheet.SetVector(SheetName("_B"), b);
    Matrix4x4f m;
    m.SetIdentity();
    sheet.SetMatrix(SheetName("_M"), m);
    const float c[4] = { 3, 3, 3, 3 }, d[4] = { 4, 4, 4, 4 };
    // A deferred vector that is new to the sheet can't be found until the commit, which lets
    // several be added before the entries behind the vector range are moved once.
    sheet.SetVectorDeferred(SheetName("_C"), c);
    sheet.SetVectorDeferred(SheetName("_D"), d);
    EXPECT_EQ(sheet.FindVectorOffset(SheetName("_C")), -1);
    EXPECT_TRUE(sheet.HasPendingProperties());
    // Taken before the commit to compare afterwards. The matrix moves from index 2 to 4 when _C
    // and _D are placed before it, but its bytes must stay at the same offset for anyone who kept
    // it.
    const int offsets[3] = { sheet.FindFloatOffset(SheetName("_A")), sheet.FindVectorOffset(SheetName("_B")), sheet.FindMatrixOffset(SheetName("_M")) };
    sheet.CommitPendingProperties();
    EXPECT_FALSE(sheet.HasPendingProperties());
    const char* const order[5] = { "_A", "_B", "_C", "_D", "_M" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sheet.GetName(i), SheetName(order[i])) << i;
    // One float and three vectors put the vector end at 4, and the matrix brings the next end to
    // 5. The buffer range is empty, so it ends at 5 as well; later ranges have to shift along with
    // the vectors.
    EXPECT_EQ(sheet.GetRangeEnd(kShaderPropVector), 4);
    EXPECT_EQ(sheet.GetRangeEnd(kShaderPropMatrix), 5);
    EXPECT_EQ(sheet.GetRangeEnd(kShaderPropBuffer), 5);
    EXPECT_EQ(sheet.FindFloatOffset(SheetName("_A")), offsets[0]);
    EXPECT_EQ(sheet.FindVectorOffset(SheetName("_B")), offsets[1]);
    EXPECT_EQ(sheet.FindMatrixOffset(SheetName("_M")), offsets[2]);
    EXPECT_EQ(Vector(sheet, "_D"), std::vector<float>(d, d + 4));
    // A commit with nothing pending changes nothing; a known vector is set in place.
    sheet.SetVectorDeferred(SheetName("_C"), d);
    EXPECT_FALSE(sheet.HasPendingProperties());
    std::vector<int32_t> names;
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        names.push_back(sheet.GetName(i).index);
    sheet.CommitPendingProperties();
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        EXPECT_EQ(sheet.GetName(i).index, names[static_cast<size_t>(i)]);
    EXPECT_EQ(Vector(sheet, "_C"), std::vector<float>(d, d + 4));
    sheet.Clear(true);
    EXPECT_TRUE(sheet.IsEmpty());
}

TEST(ShaderPropertySheetValueSource, AParameterTakesTheSheetValueOfItsNameAndKindUpToItsArraySize)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempJobAlloc);
    const FastPropertyName scale = SheetName("_SheetScale"), tint = SheetName("_SheetTint"), colours = SheetName("_SheetColours");
    const FastPropertyName mvp = SheetName("_SheetMatrix"), tex = SheetName("_SheetTex");
    sheet->SetFloat(scale, 2.5f);
    const float v[4] = { 1, 2, 3, 4 };
    sheet->SetVector(tint, v);
    // Holds 10 to 21, so the first element of the array begins with 10 and can't be mistaken for
    // the tint, which begins with 1.
    float three[12];
    for (int i = 0; i < 12; ++i)
        three[i] = static_cast<float>(10 + i);
    sheet->SetArray(colours, kShaderPropVector, three, 3);
    Matrix4x4f m;
    m.SetIdentity();
    sheet->SetMatrix(mvp, m);
    sheet->SetTextureID(tex, 42, kTexDim2D, 0);

    struct Case
    {
        const char* what;
        FastPropertyName name;
        uint8_t columns, flags;
        int arraySize;
        int expectedCount;
        float firstValue;
    };
    // One column selects the float section, two to four select the vectors, and flag 1 selects the
    // matrices. A parameter array size of 0 means a single value. For arrays the smaller size
    // wins: 2 wanted of 3 held gives 2, and 5 wanted gives the 3 that exist. A count of 0 means
    // nothing was found.
    const Case cases[] = {
        { "scalar", scale, 1, 0, 0, 1, 2.5f },
        { "vector", tint, 4, 0, 0, 1, 1.0f },
        { "a float2 parameter reads the vector section", tint, 2, 0, 0, 1, 1.0f },
        { "a scalar parameter does not read a vector of its name", tint, 1, 0, 0, 0, 0.0f },
        { "array longer than the parameter is cut", colours, 4, 0, 2, 2, 10.0f },
        { "array shorter than the parameter gives what it holds", colours, 4, 0, 5, 3, 10.0f },
        { "matrix", mvp, 4, 1, 0, 1, 1.0f },
        { "a vector parameter does not read a matrix of its name", mvp, 4, 0, 0, 0, 0.0f },
        { "a name the sheet lacks", SheetName("_SheetMissing"), 4, 0, 0, 0, 0.0f },
    };
    ShaderPropertySheetValueSource source(*sheet);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ValueParameter p{ c.name.index, 0, c.arraySize, kShaderParamFloat, static_cast<uint8_t>((c.flags & 1) ? 4 : 1), c.columns, c.flags };
        const uint8_t* data = nullptr;
        EXPECT_EQ(source.GetValue(c.name.index, p, &data), c.expectedCount);
        if (c.expectedCount > 0)
        {
            ASSERT_NE(data, nullptr);
            float first = 0;
            // The source hands out bytes, so the float is copied out rather than read through a
            // cast pointer, which would depend on alignment and type rules.
            std::memcpy(&first, data, 4);
            EXPECT_EQ(first, c.firstValue);
        }
    }
    DeviceTextureSlot slot;
    EXPECT_TRUE(source.GetTextureSlot(TextureParameter{ tex.index, 2, 3, kTexDim2D }, slot));
    EXPECT_EQ(slot.textureID, 42);
    EXPECT_EQ(slot.unit, 2u);
    EXPECT_FALSE(source.GetTextureSlot(TextureParameter{ scale.index, 0, 0, kTexDim2D }, slot)) << "a float is not a texture";
    // This entry is added after the source was built and is still found below, so the source looks
    // into the sheet at each call and doesn't work from a list taken at the start.
    sheet->SetTextureID(SheetName("_SheetEmptyTex"), 0, kTexDim2D, 0);
    const TextureID saved2D = GetDefaultTextureID(kTexDim2D);
    // 77 differs from the 42 already in the slot, so the check can't pass on a value left over
    // from the earlier lookup.
    SetDefaultTextureID(kTexDim2D, 77);
    EXPECT_TRUE(source.GetTextureSlot(TextureParameter{ SheetName("_SheetEmptyTex").index, 0, 0, kTexDim2D }, slot));
    EXPECT_EQ(slot.textureID, 77) << "a texture property holding none gives the default of its dimension";
    SetDefaultTextureID(kTexDim2D, saved2D);
    // The sheet came from Create, so it is given back through Release with the same allocator
    // label. This stands last because the source above was built on the sheet and needs it for its
    // lookups.
    sheet->Release(kMemTempJobAlloc);
}
