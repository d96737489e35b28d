// Gradients as the particle system evaluates and loads them, and min/max gradients.
#include "Runtime/ParticleSystem/MinMaxGradient.h"

#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace minmaxgradient_tests
{
// The mode is set straight on the field, so a test can store values other than 0 and 1. Alpha keys
// stay at their defaults.
Gradient RedToBlue(int32_t mode)
{
    Gradient g;
    const GradientColorKey colors[] = { { ColorRGBA(1, 0, 0, 1), 0.0f }, { ColorRGBA(0, 0, 1, 1), 1.0f } };
    g.SetColorKeys(colors, 2);
    g.m_Mode = mode;
    return g;
}

// The holders share the type string "Holder" and the field name "g", so a tree generated from an
// old-format holder can be matched by name against the current one.
struct GradientHolder
{
    Gradient g;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(g, "g");
    }
};

// A gradient as data of version 1 stored it: 8-bit keys.
struct OldGradient
{
    // No initializer here: the loading test fills all eight keys before it writes the record.
    Color32 keys[8];
    // Times run from 0 to 65535, the latter standing for time 1.
    uint16_t colorTimes[8] = {};
    uint16_t alphaTimes[8] = {};
    int32_t mode = 0;
    uint8_t colorCount = 2, alphaCount = 2;
    static const char* GetTypeString() { return "Gradient"; }
    // Together with the matching type string, this makes the data look like an earlier version of
    // the same type to the reader.
    static constexpr int kSerializeVersion = 1;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kKeys[8] = { "key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7" };
        static const char* const kColorTimes[8] = { "ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7" };
        static const char* const kAlphaTimes[8] = { "atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7" };
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(keys[i], kKeys[i]);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(colorTimes[i], kColorTimes[i]);
        for (int i = 0; i < 8; ++i)
            transfer.Transfer(alphaTimes[i], kAlphaTimes[i]);
        transfer.Transfer(mode, "m_Mode");
        transfer.Transfer(colorCount, "m_NumColorKeys");
        transfer.Transfer(alphaCount, "m_NumAlphaKeys");
        // The fields add up to 32 + 16 + 16 + 4 + 2 = 70 bytes; alignment pads them to 72 so the
        // next field starts on a four-byte boundary.
        transfer.Align();
    }
};
struct OldGradientHolder
{
    OldGradient g;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(g, "g");
    }
};

struct MinMaxHolder
{
    MinMaxGradient g;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(g, "g");
    }
};

// A min/max gradient of version 1: 8-bit colours.
struct OldMinMaxGradient
{
    uint16_t state = kMinMaxGradientTwoColors;
    // 51 and 102 convert to 0.2 and 0.4, distinct from each other and from the white a missing
    // colour would read as.
    Color32 minColor = Color32(0, 51, 102, 255);
    Color32 maxColor = Color32(255, 255, 255, 255);
    // These use the current gradient type, so only the two colours are in the old form.
    Gradient maxGradient, minGradient;
    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr int kSerializeVersion = 1;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(state, "minMaxState");
        transfer.Align();
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
    }
};
struct OldMinMaxHolder
{
    OldMinMaxGradient g;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(g, "g");
    }
};
} // namespace minmaxgradient_tests

using namespace minmaxgradient_tests;

// Mode 0 blends; every other stored mode steps to the first key at or after the time.
TEST(Gradient, EveryModeButZeroStepsAndModeZeroBlends)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        float time;
        float r, b;
        uint8_t r8, b8;
    };
    // The float and byte columns describe the same colour: halfway, 0.5 * 255 = 127.5 rounds to
    // 128. For the stepping cases, time 0.01 already gives blue, because the first key at or after
    // it is the one at 1; only time 0 gives red.
    const Case cases[] = {
        { "blend halfway", 0, 0.5f, 0.5f, 0.5f, 128, 128 },
        { "blend before the first key", 0, -1.0f, 1.0f, 0.0f, 255, 0 },
        { "blend after the last key", 0, 2.0f, 0.0f, 1.0f, 0, 255 },
        { "mode 1 just after 0", 1, 0.01f, 0.0f, 1.0f, 0, 255 },
        { "mode 1 at 0", 1, 0.0f, 1.0f, 0.0f, 255, 0 },
        { "mode 2 steps as mode 1 does", 2, 0.5f, 0.0f, 1.0f, 0, 255 },
        { "mode 2 at 0", 2, 0.0f, 1.0f, 0.0f, 255, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Gradient g = RedToBlue(c.mode);
        // All lanes get the same time, so the checks can look at lane 3 of the float result and
        // lane 0 of the bytes.
        const float times[4] = { c.time, c.time, c.time, c.time };
        GradientColors4 colors;
        // The float evaluators leave the choice between blend and step to the caller, while
        // Evaluate4ByMode below makes it itself; both must agree.
        if (g.Steps())
            g.Evaluate4Step(times, colors);
        else
            g.Evaluate4(times, colors);
        EXPECT_NEAR(colors.r[3], c.r, 1e-5f);
        EXPECT_NEAR(colors.g[3], 0.0f, 1e-5f);
        EXPECT_NEAR(colors.b[3], c.b, 1e-5f);
        EXPECT_EQ(colors.a[3], 1.0f);
        Color32 bytes[4];
        g.Evaluate4ByMode(times, bytes);
        EXPECT_EQ(bytes[0].r, c.r8);
        EXPECT_EQ(bytes[0].b, c.b8);
        EXPECT_EQ(bytes[0].a, 255);
    }
    // Four lanes at once, each on its own span.
    Gradient three;
    const GradientColorKey colors[] = { { ColorRGBA(0, 0, 0, 1), 0.0f }, { ColorRGBA(1, 0, 0, 1), 0.5f }, { ColorRGBA(1, 1, 0, 1), 1.0f } };
    three.SetColorKeys(colors, 3);
    // Deliberately unsorted: lane 0 lies halfway between red and yellow (green 0.5), lane 1
    // halfway between black and red (red 0.5), and lanes 2 and 3 sit on the end keys.
    const float times[4] = { 0.75f, 0.25f, 1.0f, 0.0f };
    GradientColors4 out;
    three.Evaluate4(times, out);
    EXPECT_NEAR(out.r[0], 1.0f, 1e-5f);
    EXPECT_NEAR(out.g[0], 0.5f, 1e-4f);
    EXPECT_NEAR(out.r[1], 0.5f, 1e-4f);
    EXPECT_NEAR(out.g[2], 1.0f, 1e-5f);
    EXPECT_NEAR(out.r[3], 0.0f, 1e-5f);
}

TEST(Gradient, LoadingReadsVersionOneKeysAndCutsCountsToEight)
{
    OldGradientHolder old;
    for (Color32& key : old.g.keys)
        key = Color32(128, 128, 128, 255);
    // Puts the second key at the end of the range; with both counts at two, the remaining times
    // stay zero and unused.
    old.g.colorTimes[1] = old.g.alphaTimes[1] = 65535;
    TypeTree oldTree;
    // The tree describes the old layout, and ReadSafe uses it to match the stored fields to the
    // current ones.
    transfertest::GenerateTree(old, oldTree);
    GradientHolder read;
    transfertest::ReadSafe(oldTree, transfertest::WriteStreamed(old), read);
    EXPECT_FLOAT_EQ(read.g.GetKey(0).r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(read.g.GetKey(0).b, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(read.g.GetKey(0).a, 1.0f);
    EXPECT_EQ(read.g.GetNumColorKeys(), 2);

    // Stored counts above eight: every reader cuts them to eight.
    GradientHolder written;
    // Set directly on the fields to get counts beyond the eight key slots into the written bytes.
    written.g.m_NumColorKeys = 12;
    written.g.m_NumAlphaKeys = 200;
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(written);
    TypeTree tree;
    transfertest::GenerateTree(written, tree);
    GradientHolder streamed, named;
    transfertest::ReadStreamed<StreamedReadTransfer>(bytes, streamed);
    transfertest::ReadSafe(tree, bytes, named);
    for (const GradientHolder* h : { &streamed, &named })
    {
        EXPECT_EQ(h->g.GetNumColorKeys(), 8);
        EXPECT_EQ(h->g.GetNumAlphaKeys(), 8);
        // The colours are not checked; the call exercises evaluation with the counts as loaded.
        const float times[4] = { 0.1f, 0.5f, 0.9f, 1.0f };
        Color32 out[4];
        h->g.Evaluate4ByMode(times, out); // reads only the eight keys
    }
    // One colour key becomes two equal keys at 0 and 65535.
    written.g.m_NumColorKeys = 1;
    GradientHolder single;
    // The repair happens on loading, as the written gradient still has a count of one.
    transfertest::ReadStreamed<StreamedReadTransfer>(transfertest::WriteStreamed(written), single);
    EXPECT_EQ(single.g.GetNumColorKeys(), 2);
    EXPECT_EQ(single.g.GetColorTime(1), 65535);
}

TEST(MinMaxGradient, ModesMakeTheirRecordsAndBlendTwoColoursInIntegers)
{
    struct Case
    {
        MinMaxGradientMode mode;
        bool max, min;
    };
    const Case cases[] = {
        { kMinMaxGradientSingleColor, false, false },
        { kMinMaxGradientSingleGradient, true, false },
        { kMinMaxGradientTwoColors, false, false },
        { kMinMaxGradientTwoGradients, true, true },
        { kMinMaxGradientRandomFromGradient, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        // A new value for each case: records outlive a mode change, so a shared one would still
        // hold gradients from earlier modes.
        MinMaxGradient g;
        g.SetMode(c.mode);
        EXPECT_EQ(g.GetMaxGradient() != nullptr, c.max);
        EXPECT_EQ(g.GetMinGradient() != nullptr, c.min);
    }
    MinMaxGradient two;
    two.Reset(kMinMaxGradientTwoColors);
    // Set after Reset, which turns both colours white.
    two.minColor = ColorRGBA(0, 0, 0, 0);
    two.maxColor = ColorRGBA(1, 1, 1, 1);
    const float times[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    // As weights out of 256 these become 255, 0, 127 and 255.
    const float randoms[4] = { 1.0f, 0.0f, 0.5f, 1.0f };
    Color32 out[4];
    two.Evaluate4(times, randoms, out);
    // (255 * 255 + 128) >> 8 is 254, so full random does not quite reach white. The 0.5 lane gives
    // (255 * 127 + 128) >> 8 = 127.
    EXPECT_EQ(out[0].r, 254);
    EXPECT_EQ(out[0].a, 254);
    EXPECT_EQ(out[1].g, 0);
    EXPECT_EQ(out[2].b, 127);
    // From a gradient, by the random factor.
    MinMaxGradient random;
    random.Reset(kMinMaxGradientRandomFromGradient);
    random.GetOrCreateMaxGradient() = RedToBlue(0);
    random.Evaluate4(times, randoms, out);
    // Every time in the batch is 0, which would give red in all lanes; blue here shows that the
    // random factor is used as the position.
    EXPECT_EQ(out[0].b, 255);
    EXPECT_EQ(out[1].r, 255);
    // A single colour ignores time and random.
    MinMaxGradient single;
    // The default mode is SingleColor, which reads maxColor; minColor stays white, so a red of 0
    // below shows it is not mixed in.
    single.maxColor = ColorRGBA(0, 1, 0, 1);
    single.Evaluate4(times, randoms, out);
    EXPECT_EQ(out[3].g, 255);
    EXPECT_EQ(out[3].r, 0);
}

TEST(MinMaxGradient, StoredFormRoundTripsAndReadsVersionOneColours)
{
    MinMaxHolder written;
    written.g.Reset(kMinMaxGradientTwoGradients);
    // Step mode on the max gradient tells it apart from a default gradient after the round trip.
    written.g.GetOrCreateMaxGradient() = RedToBlue(1);
    written.g.minColor = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    MinMaxHolder read;
    transfertest::ReadStreamed<StreamedReadTransfer>(transfertest::WriteStreamed(written), read);
    EXPECT_EQ(read.g.GetMode(), kMinMaxGradientTwoGradients);
    // Fatal on failure, since the next line dereferences the pointer.
    ASSERT_NE(read.g.GetMaxGradient(), nullptr);
    EXPECT_EQ(read.g.GetMaxGradient()->m_Mode, 1);
    EXPECT_FLOAT_EQ(read.g.minColor.g, 0.5f);
    // A single colour reads no gradient record.
    MinMaxHolder single;
    MinMaxHolder readSingle;
    transfertest::ReadStreamed<StreamedReadTransfer>(transfertest::WriteStreamed(single), readSingle);
    EXPECT_EQ(readSingle.g.GetMaxGradient(), nullptr);
    // The unused gradients are written as default gradients: two white keys, then zeros.
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(single);
    // Two bytes of state and two of padding, then two colours of four floats each: the first key
    // starts at byte 36.
    constexpr size_t kMaxGradientKeys = 4 + 16 + 16; // state and alignment, the two colours
    // Eight keys of 16 bytes need 128 more, so at least 164 bytes must exist before the copy below
    // reads them.
    ASSERT_GE(bytes.size(), kMaxGradientKeys + 8 * 16);
    float keys[8][4];
    std::memcpy(keys, bytes.data() + kMaxGradientKeys, sizeof(keys));
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(keys[k][c], k < 2 ? 1.0f : 0.0f) << "key " << k << " channel " << c;

    OldMinMaxHolder old;
    TypeTree tree;
    transfertest::GenerateTree(old, tree);
    MinMaxHolder upgraded;
    // Goes through the version 1 branch of Transfer, which reads the colours as bytes and divides
    // by 255; the mode and gradients take the usual path.
    transfertest::ReadSafe(tree, transfertest::WriteStreamed(old), upgraded);
    EXPECT_EQ(upgraded.g.GetMode(), kMinMaxGradientTwoColors);
    EXPECT_FLOAT_EQ(upgraded.g.minColor.g, 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(upgraded.g.minColor.b, 102.0f / 255.0f);
    EXPECT_FLOAT_EQ(upgraded.g.maxColor.r, 1.0f);
}
