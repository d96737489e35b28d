// The compressed form of a clip's rotation curves, as the clip relies on it: times in
// hundredths, rotations in 32 bits, slopes in 6 bits, and what data whose arrays disagree
// decompresses to.
#include "Runtime/Meshes/MeshCompression.h"

#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace compressedrotationcurvetests
{
QuaternionAnimationCurve Curve(const std::vector<QuaternionKeyframe>& keys)
{
    QuaternionAnimationCurve curve;
    for (const QuaternionKeyframe& k : keys)
        curve.AddKey(k);
    return curve;
}

QuaternionKeyframe Key(float time, const Quaternionf& value, const Quaternionf& in, const Quaternionf& out)
{
    return QuaternionKeyframe(time, value, in, out);
}

const Quaternionf kIdentity(0, 0, 0, 1);
// Four different components give the slopes a non-zero range, so they need 6 bits each. The flat
// curve further down, with 0.5 in every component, needs none.
const Quaternionf kSlope(0.1f, 0.2f, 0.3f, 0.4f);

// Reads count bits from bit position first, lowest bit first both within a byte and in the result.
// Bits(data, 7, 7) takes the top bit of byte 0 and then the low six bits of byte 1. The count may
// not exceed 32, and the data must reach the last bit asked for.
uint32_t Bits(const dynamic_array<uint8_t>& data, int first, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint32_t((data[size_t(first + i) / 8] >> ((first + i) % 8)) & 1) << i;
    return value;
}

TEST(CompressedRotationCurve, KeyTimesValuesAndSlopesPackAsTheClipStoresThem)
{
    struct Case
    {
        const char* name;
        std::vector<QuaternionKeyframe> keys;
        // Four items per key while in and out slopes agree, eight per key for the whole curve as
        // soon as one key differs. Two keys thus give 8 or 16.
        uint32_t slopeItems;
        // Compared only in the case without keys.
        uint8_t slopeBits;
        std::vector<float> times; // after decompression
    };
    const Case cases[] = {
        { "no keys", {}, 0, 6, {} },
        { "equal slopes everywhere", { Key(0.0f, kIdentity, kSlope, kSlope), Key(1.0f, kIdentity, kSlope, kSlope) }, 8, 6, { 0.0f, 1.0f } },
        { "one key with different in and out slopes",
          { Key(0.0f, kIdentity, kSlope, kSlope), Key(1.0f, kIdentity, kSlope, Quaternionf(0, 0, 0, 0)) }, 16, 6, { 0.0f, 1.0f } },
        { "times in hundredths, truncated", { Key(0.004f, kIdentity, kSlope, kSlope) }, 4, 6, { 0.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompressedAnimationCurve packed;
        packed.CompressQuatCurve(Curve(c.keys), core::string("Root/Hips"));
        EXPECT_EQ(packed.m_Times.m_NumItems, c.keys.size());
        EXPECT_EQ(packed.m_Values.m_NumItems, c.keys.size());
        EXPECT_EQ(packed.m_Slopes.m_NumItems, c.slopeItems);
        if (c.keys.empty())
        {
            EXPECT_TRUE(packed.m_Times.m_Data.empty() && packed.m_Values.m_Data.empty() && packed.m_Slopes.m_Data.empty());
            // Infinities show that no slope was seen: a minimum of plus infinity and a maximum of
            // minus infinity leave a range of minus infinity.
            EXPECT_EQ(packed.m_Slopes.m_Start, std::numeric_limits<float>::infinity());
            EXPECT_EQ(packed.m_Slopes.m_Range, -std::numeric_limits<float>::infinity());
            EXPECT_EQ(packed.m_Slopes.m_BitSize, c.slopeBits);
        }
        QuaternionAnimationCurve back;
        back.SetRotationOrder(kOrderXYZ);
        packed.DecompressQuatCurve(back);
        // Asserted rather than expected, since the loop below reads keys by index.
        ASSERT_EQ(back.GetKeyCount(), int(c.times.size()));
        for (size_t k = 0; k < c.times.size(); ++k)
            EXPECT_EQ(back.GetKey(int(k)).time, c.times[k]);
        EXPECT_EQ(back.GetRotationOrder(), kOrderXYZ); // not stored, kept
        if (c.slopeItems == 16)
        {
            // The second key's in slope has x = 0.1, so 0 proves that the out slope was read from
            // its own items. It also returns exactly, because 0 is the lowest slope of this curve
            // and so the start of the packed range.
            EXPECT_EQ(back.GetKey(1).outSlope.x, 0.0f);
        }
    }

    // All slopes equal: no slope bits, every slope decompresses to the value.
    CompressedAnimationCurve flat;
    const Quaternionf same(0.5f, 0.5f, 0.5f, 0.5f);
    flat.CompressQuatCurve(Curve({ Key(0.0f, kIdentity, same, same), Key(1.0f, kIdentity, same, same) }), core::string());
    EXPECT_EQ(flat.m_Slopes.m_BitSize, 0);
    EXPECT_TRUE(flat.m_Slopes.m_Data.empty());
    QuaternionAnimationCurve flatBack;
    flat.DecompressQuatCurve(flatBack);
    EXPECT_EQ(flatBack.GetKey(1).outSlope.w, 0.5f);

    // Keys at 0, 0.5 and 1.25 s: items 0, 50 and 75 in 7 bits each, times back exactly.
    CompressedAnimationCurve times;
    times.CompressQuatCurve(Curve({ Key(0.0f, kIdentity, kSlope, kSlope), Key(0.5f, kIdentity, kSlope, kSlope),
                                    Key(1.25f, kIdentity, kSlope, kSlope) }),
                            core::string());
    // Times after the first are stored as differences: 125 - 50 = 75. The largest item, 75, lies
    // between 64 and 127 and so needs 7 bits.
    EXPECT_EQ(times.m_Times.m_BitSize, 7);
    // Item i starts at bit 7 * i, hence the offsets 7 and 14.
    EXPECT_EQ(Bits(times.m_Times.m_Data, 7, 7), 50u);
    EXPECT_EQ(Bits(times.m_Times.m_Data, 14, 7), 75u);
    QuaternionAnimationCurve timesBack;
    times.DecompressQuatCurve(timesBack);
    // The items add up again to 0 + 50 + 75 = 125 hundredths. The product is formed in double and
    // then narrowed, because the comparison is exact.
    EXPECT_EQ(timesBack.GetKey(2).time, static_cast<float>(0.01 * 125));
}

TEST(CompressedRotationCurve, RotationsKeepThreeComponentsAndDropTheLargest)
{
    // (0, 0, 0, -1): header 7 (w, negative), then 9, 10 and 10 bits of the midpoint code.
    PackedQuatVector packed;
    const Quaternionf negative(0, 0, 0, -1);
    packed.PackQuats(&negative, 1);
    // 3 + 9 + 10 + 10 = 32 bits, which is 4 bytes for one rotation.
    ASSERT_EQ(packed.m_Data.size(), 4u);
    // The low two bits give the index of the component left out, 3 for w, and the third bit its
    // sign: 3 + 4 = 7.
    EXPECT_EQ(Bits(packed.m_Data, 0, 3), 7u);
    // Zero lies halfway between -1 and 1, and half of 511 is 255.5, cut to 255. The 10-bit fields
    // likewise hold 511, from 1023 / 2.
    EXPECT_EQ(Bits(packed.m_Data, 3, 9), 255u);
    EXPECT_EQ(Bits(packed.m_Data, 12, 10), 511u);
    EXPECT_EQ(Bits(packed.m_Data, 22, 10), 511u);
    Quaternionf back;
    packed.UnpackQuats(&back);
    // Zero does not come back exactly: 255 / 511 * 2 - 1 is about -0.00196, and 511 / 1023 * 2 - 1
    // about -0.00098. The coarser 9-bit x is therefore off by twice as much as y and z.
    EXPECT_NEAR(back.x, -0.002f, 0.0005f);
    EXPECT_NEAR(back.y, -0.001f, 0.0005f);
    EXPECT_NEAR(back.z, -0.001f, 0.0005f);
    // Not stored, but rebuilt from the unit length and the sign bit, so the small errors of x, y
    // and z barely reach it.
    EXPECT_NEAR(back.w, -1.0f, 1e-5f);

    // Two components of equal largest magnitude: the lower index is the one left out.
    const float h = std::sqrt(0.5f);
    const Quaternionf tie(0, h, 0, h);
    packed.PackQuats(&tie, 1);
    // Index 1 is y. Packing again replaces the previous rotation, whose index bits read 3.
    EXPECT_EQ(Bits(packed.m_Data, 0, 2), 1u);
}

TEST(CompressedRotationCurve, ArraysThatDisagreeGiveTheKeysAllOfThemDescribe)
{
    CompressedAnimationCurve packed;
    // The keys at 0 and 0.001 both fall on hundredth 0, so the data has a time difference of zero.
    // Three keys with equal in and out slopes give 12 slope items.
    packed.CompressQuatCurve(Curve({ Key(0.0f, kIdentity, kSlope, kSlope), Key(0.001f, kIdentity, kSlope, kSlope),
                                     Key(1.0f, kIdentity, kSlope, kSlope) }),
                             core::string());
    struct Case
    {
        const char* name;
        uint32_t times, values, slopes;
        int keys;
    };
    // The key count is the smallest that times, values and slopes / 4 support, so 4 slope items
    // leave one key. A value count beyond the packed data leaves none.
    const Case cases[] = {
        { "agreeing (two keys on one hundredth are both kept)", 3, 3, 12, 3 },
        { "fewer values", 3, 2, 12, 2 },
        { "fewer slopes", 3, 3, 4, 1 },
        { "more times than the data holds", 1000000000, 3, 12, 3 },
        { "more values than the data holds", 3, 1000000000, 12, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, so that one case's edits do not reach the next.
        CompressedAnimationCurve edited = packed;
        edited.m_Times.m_NumItems = c.times;
        edited.m_Values.m_NumItems = c.values;
        edited.m_Slopes.m_NumItems = c.slopes;
        if (c.times > 3)
        {
            // Zero-width times: the data holds any number of them.
            edited.m_Times.m_BitSize = 0;
            edited.m_Times.m_Data.clear();
        }
        QuaternionAnimationCurve back;
        edited.DecompressQuatCurve(back);
        EXPECT_EQ(back.GetKeyCount(), c.keys);
    }
}

TEST(CompressedRotationCurve, TheStoredRecordNamesItsPathFirst)
{
    CompressedAnimationCurve curve;
    TypeTree tree;
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    // Transferring into a tree generator records the field layout, which is what the test
    // examines, not a curve's contents.
    generator.Transfer(curve, "Base");
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "CompressedAnimationCurve");
    std::vector<std::string> children;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.NextSibling())
        children.push_back(std::string(child.Name()) + ":" + child.Type());
    // The comparison covers order as well as names and types, so moving a field fails the test.
    EXPECT_EQ(children, (std::vector<std::string>{ "m_Path:string", "m_Times:PackedBitVector", "m_Values:PackedBitVector",
                                                    "m_Slopes:PackedBitVector", "m_PreInfinity:int", "m_PostInfinity:int" }));
}
} // namespace compressedrotationcurvetests
