// The tree-wind record: its stored form (size, order, flags kept as stored, byte-swapped and
// name-checked reads), the simulation (transitions, curves, outputs) and the two sheet layouts.
#include "Runtime/Terrain/SpeedTreeWind.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace speedtreewindtests
{
using namespace terraintest;
using namespace transfertest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// Stored data of an asset whose record lacks "m_sParams": anchors, length and the flags.
struct StoredWithoutParams
{
    struct Record
    {
        float anchor[3] = { 1, 2, 3 };
        float length = 4;
        uint8_t flags[kWindOptionCount] = {};
        static const char* GetTypeString() { return "SpeedTreeWind"; }
        // The transferred names have to match those of the real record, because the read in
        // DataWithoutParametersKeepsTheDefaults pairs fields by name. Just two of the flags are
        // stored.
        template<class TF>
        void Transfer(TF& transfer)
        {
            transfer.Transfer(anchor[0], "BranchWindAnchor0");
            transfer.Transfer(anchor[1], "BranchWindAnchor1");
            transfer.Transfer(anchor[2], "BranchWindAnchor2");
            transfer.Transfer(length, "m_fMaxBranchLevel1Length");
            const char* names[2] = { "GLOBAL_WIND", "BRANCH_DIRECTIONAL_1" };
            for (int n = 0; n < 2; ++n)
            {
                // The flag lives in a uint8_t here, so the tree node is described by hand as a
                // one-byte "bool". The other transfers move the raw byte, which lets a value such
                // as 2 get into the data.
                if constexpr (std::is_same_v<TF, transfer::TypeTree>)
                {
                    transfer.BeginTransfer(names[n], "bool", &flags[n], 0);
                    transfer.SetByteSize(1);
                    transfer.EndTransfer();
                }
                else
                    transfer.Transfer(flags[n], names[n]);
            }
        }
    };
    core::string name = "Stored";
    Record wind;
    // The name comes before the record, and both use the member names of the asset, so the whole
    // struct can stand in for a stored SpeedTreeWindAsset.
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(wind, "m_Wind");
    }
};

// Gives the float with exactly this bit pattern, for values that are awkward to write in decimal.
// Copying the bytes avoids reading an integer through a float pointer.
float Bits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A record with a given oscillator speed on every point of every oscillator.
SpeedTreeWind WindWithSpeed(float speed)
{
    // With a flat curve the sampled speed is the same at every strength, so a clock's advance is
    // simply speed times elapsed seconds.
    SpeedTreeWind wind;
    for (auto& curve : wind.m_sParams.m_afOscillation)
        for (float& point : curve)
            point = speed;
    return wind;
}

struct SheetFixture
{
    // The sheet member is constructed before this body runs. The hashes for zero wind are computed
    // here, ahead of the writes with a null wind that SheetLayouts makes at its end.
    SheetFixture() { ComputeZeroWindSheetHashes(); }
    ShaderPropertySheet sheet{ kMemShader };
};
} // namespace speedtreewindtests

using namespace speedtreewindtests;

// Pins the binary layout by offset as well as by size. Moving, inserting or widening a field
// changes what already stored data means, and this test is meant to fail when that happens.
TEST(SpeedTreeWind, StoredFormIsTheFixedBlockInOrder)
{
    SpeedTreeWind wind;
    const std::vector<uint8_t> bytes = WriteStreamed(wind);
    ASSERT_EQ(SpeedTreeWind::kStoredSize, bytes.size()) << "1332 parameter bytes, 16 of anchor and length, 28 flag bytes";
    // Memory and the stream agree byte for byte: the record is one plain block.
    EXPECT_EQ(0, std::memcmp(bytes.data(), &wind, SpeedTreeWind::kStoredSize));
    // The offsets are absolute positions in the stream. The length sits at 1344 because the 1332
    // parameter bytes are followed by three anchor floats: 1332 + 3 * 4 = 1344.
    float first, globalHeight, turbulence2, length;
    std::memcpy(&first, bytes.data(), 4);
    std::memcpy(&globalHeight, bytes.data() + 416, 4);
    std::memcpy(&turbulence2, bytes.data() + 636 + 120, 4);
    std::memcpy(&length, bytes.data() + 1344, 4);
    EXPECT_EQ(5.0f, first);
    EXPECT_EQ(50.0f, globalHeight);
    EXPECT_EQ(0.3f, turbulence2);
    EXPECT_EQ(0.0f, length);

    // The type tree has to describe the same layout as the bytes, since reads by name walk the
    // data with the sizes it gives.
    TypeTree tree;
    GenerateTree(wind, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(int32_t(SpeedTreeWind::kStoredSize), root.GetNode().m_ByteSize);
    // Both counters cover direct children only, so the fields inside the parameter block add
    // nothing to them.
    int children = 0, flags = 0;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.NextSibling(), ++children)
        if (std::strcmp(child.Type(), "bool") == 0)
        {
            ++flags;
            EXPECT_EQ(1, child.GetNode().m_ByteSize);
            EXPECT_EQ(0u, child.GetNode().m_MetaFlag) << "never aligned";
        }
    // One parameter block, then three anchor floats and the length, then the flags: 1 + 4 + 28 =
    // 33 children.
    EXPECT_EQ(1 + 4 + kWindOptionCount, children);
    EXPECT_EQ(kWindOptionCount, flags);
    EXPECT_STREQ("SParams", root.FirstChild().Type());
    EXPECT_EQ(1332, root.FirstChild().GetNode().m_ByteSize);
}

// Takes one record through four reads: plain, byte-swapped, by name, and by name with swapping.
// Each result is compared as raw memory, so a field that is skipped, swapped twice or normalised
// is noticed wherever it lies.
TEST(SpeedTreeWind, ReadsKeepFlagBytesAndSwapEachFloat)
{
    SpeedTreeWind stored;
    // The changed values sit at different depths: inside a nested curve, in a nested group, and in
    // the record itself. A swap that misses one level cannot pass.
    stored.m_sParams.m_afOscillation[3][7] = 1.25f;
    stored.m_sParams.LeafGroup2.m_fLeewardScalar = -7.5f;
    stored.BranchWindAnchor[1] = 3.0f;
    // A 2 is used because a conversion through bool would turn it into 1. The plain 1 in the other
    // flag could not show that.
    stored.m_Options[kWindBranchDirectional1] = 2;
    stored.m_Options[kWindRolling] = 1;

    SpeedTreeWind plain;
    EXPECT_EQ(SpeedTreeWind::kStoredSize, ReadStreamed<StreamedReadTransfer>(WriteStreamed(stored), plain));
    EXPECT_EQ(0, std::memcmp(&plain, &stored, SpeedTreeWind::kStoredSize));
    EXPECT_EQ(2, plain.m_Options[kWindBranchDirectional1]) << "a 2 stays 2";
    EXPECT_TRUE(plain.HasOption(kWindBranchDirectional1));

    const std::vector<uint8_t> swapped = WriteStreamedSwapped(stored);
    ASSERT_EQ(SpeedTreeWind::kStoredSize, swapped.size());
    // The flags start at 1332 + 16 = 1348. A swap done in words of four bytes would move this 2 to
    // a neighbouring flag.
    EXPECT_EQ(2, swapped[1348 + kWindBranchDirectional1]) << "flag bytes are not swapped";
    SpeedTreeWind fromSwapped;
    EXPECT_EQ(SpeedTreeWind::kStoredSize, ReadStreamed<StreamedReadSwappedTransfer>(swapped, fromSwapped));
    EXPECT_EQ(0, std::memcmp(&fromSwapped, &stored, SpeedTreeWind::kStoredSize));

    // By name, in both byte orders.
    TypeTree tree;
    // The tree describes types and sizes, not byte order, so the same tree serves both reads by
    // name. The order of the data is passed separately.
    GenerateTree(stored, tree);
    SpeedTreeWind safe;
    ReadSafe(tree, WriteStreamed(stored), safe);
    EXPECT_EQ(0, std::memcmp(&safe, &stored, SpeedTreeWind::kStoredSize));
    SpeedTreeWind safeSwapped;
    ReadSafe(tree, swapped, safeSwapped, kByteSwapped);
    EXPECT_EQ(0, std::memcmp(&safeSwapped, &stored, SpeedTreeWind::kStoredSize));
    EXPECT_EQ(2, safeSwapped.m_Options[kWindBranchDirectional1]);
}

// A field missing from the stored data has to keep the value its constructor gave it, while the
// fields around it are still read.
TEST(SpeedTreeWind, DataWithoutParametersKeepsTheDefaults)
{
    // Declared first so that it outlives the asset, which is destroyed by hand on the last line of
    // the test.
    TerrainScope scope;
    StoredWithoutParams stored;
    // Index 1 is the entry that the stored struct names "BRANCH_DIRECTIONAL_1"; index 0 stays zero
    // as the counterpart.
    stored.wind.flags[1] = 2;
    SpeedTreeWindAsset* asset = static_cast<SpeedTreeWindAsset*>(ReadStored("SpeedTreeWindAsset", stored));
    ASSERT_NE(nullptr, asset);
    const SpeedTreeWind defaults;
    const SpeedTreeWind& read = asset->GetWind();
    // Compared with a freshly constructed record instead of written-out numbers, so the check
    // holds when the defaults change.
    EXPECT_EQ(0, std::memcmp(&read.m_sParams, &defaults.m_sParams, sizeof(SParams)));
    EXPECT_EQ(2.0f, read.BranchWindAnchor[1]);
    EXPECT_EQ(4.0f, read.m_fMaxBranchLevel1Length);
    EXPECT_EQ(0, read.m_Options[kWindGlobalWind]);
    EXPECT_EQ(2, read.m_Options[kWindBranchDirectional1]);
    EXPECT_STREQ("Stored", asset->GetName());
    DestroyObjectHighLevel(asset, true);
}

// The expected times fit a duration of response * (1 + change) / 2, where the change runs from 0
// to 1. With a response of 5, a strength change of 0.5 lasts 5 * 0.75 = 3.75 seconds. With a
// response of 2.5, a half turn lasts 2.5 and a quarter turn 2.5 * 0.75 = 1.875.
TEST(SpeedTreeWind, TransitionsLastTheirResponseTimes)
{
    struct Case
    {
        const char* name;
        float startStrength;
        float strength;
        Vector3f direction;
        double strengthSeconds;  // 0: no strength transition
        double directionSeconds; // 0: no direction transition
    };
    const Case cases[] = {
        { "strength 0 to 1", 0.0f, 1.0f, Vector3f(1, 0, 0), 5.0, 0.0 },
        { "strength change of 0.5", 0.0f, 0.5f, Vector3f(1, 0, 0), 3.75, 0.0 },
        { "reversal", 0.0f, 0.0f, Vector3f(-1, 0, 0), 0.0, 2.5 },
        { "quarter turn", 0.0f, 0.0f, Vector3f(0, 0, 1), 0.0, 1.875 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpeedTreeWind wind;
        // Sets the record's clock to 10, so the end times below are absolute and a duration
        // counted from zero would be noticed.
        wind.Simulate(true, 10.0);
        // The first call sets the direction going and states the start strength; the second
        // changes the strength alone. The direction's end time must therefore survive the second
        // call.
        wind.SetWindTarget(c.direction, c.startStrength);
        wind.SetWindTarget(c.direction, c.strength);
        // Without a strength transition both sides are 10.0, so the end time is checked just for
        // the cases that have one.
        EXPECT_DOUBLE_EQ(10.0 + c.strengthSeconds, c.strengthSeconds != 0.0 ? wind.m_StrengthEndTime : 10.0);
        if (c.directionSeconds != 0.0)
        {
            EXPECT_DOUBLE_EQ(10.0 + c.directionSeconds, wind.m_DirectionEndTime);
        }
        // The record stays in transition until the later of the two ends.
        const double end = 10.0 + std::max(c.strengthSeconds, c.directionSeconds);
        wind.Simulate(true, end - 0.01);
        // An exact reversal reaches its target direction before its end: past the middle the
        // half-way vector is zero and the direction is the target's.
        if (c.direction.x >= 0.0f)
        {
            EXPECT_TRUE(wind.IsInTransition());
        }
        // Exactly at the end time the targets must be reached, not one step later.
        wind.Simulate(true, end);
        EXPECT_FALSE(wind.IsInTransition());
        EXPECT_NEAR(c.strength, wind.m_Strength, 1e-6f);
        EXPECT_NEAR(c.direction.x, wind.m_Direction.x, 1e-6f);
        EXPECT_NEAR(c.direction.z, wind.m_Direction.z, 1e-6f);
    }
}

// Covers what depends on the order of calls: the first Simulate has no earlier time to measure
// from, and repeating a target must not push its end time back.
TEST(SpeedTreeWind, TargetsAndClocks)
{
    SpeedTreeWind wind = WindWithSpeed(2.0f);
    wind.Simulate(true, 5.0);
    EXPECT_EQ(5.0, wind.m_LastTime);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(0.0f, wind.m_OscillatorTime[i]) << "the first Simulate advances no clock";

    wind.SetWindTarget(Vector3f(0, 0, 1), 1.0f);
    // With the default responses these are 5 + 1.875 = 6.875 and 5 + 5 = 10. Both lie after the
    // next step at 6.0, so the repeated call arrives while both transitions still run.
    const double directionEnd = wind.m_DirectionEndTime, strengthEnd = wind.m_StrengthEndTime;
    wind.Simulate(true, 6.0);
    wind.SetWindTarget(Vector3f(0, 0, 1), 1.0f);
    EXPECT_EQ(directionEnd, wind.m_DirectionEndTime) << "the same targets restart nothing";
    EXPECT_EQ(strengthEnd, wind.m_StrengthEndTime);
    EXPECT_EQ(2.0f, wind.m_OscillatorTime[0]) << "one second at speed 2";
    // The delta holds the advance of the last step, and after a single advancing step it equals
    // the clock.
    EXPECT_EQ(2.0f, wind.m_OscillatorDelta[9]);

    // An exact reversal has no half-way direction: the start, zero at the middle, the target.
    SpeedTreeWind turning;
    // The turn lasts 2.5 seconds, so 1.0, 1.25 and 1.5 fall before, exactly on and after its
    // middle. Mixing a unit vector with zero leaves its direction alone, which is why each half
    // shows one constant direction.
    turning.Simulate(true, 0.0);
    turning.SetWindTarget(Vector3f(-1, 0, 0), 0.0f);
    EXPECT_EQ(Vector3f(0, 0, 0), turning.m_MidDirection);
    turning.Simulate(true, 1.0);
    EXPECT_EQ(Vector3f(1, 0, 0), turning.m_Direction);
    turning.Simulate(true, 1.25);
    EXPECT_EQ(Vector3f(0, 0, 0), turning.m_Direction);
    turning.Simulate(true, 1.5);
    EXPECT_EQ(Vector3f(-1, 0, 0), turning.m_Direction);
}

// The curves are set to ramps so that an output tells where its curve was sampled. Ten points span
// strengths 0 to 1, so strength s reads position 9 * s.
TEST(SpeedTreeWind, OutputsFollowTheCurvesAtTheStrength)
{
    SpeedTreeWind wind;
    for (int k = 0; k < 10; ++k)
    {
        wind.m_sParams.m_afGlobalDistance[k] = float(k);
        wind.m_sParams.BranchLevel2.m_afWhip[k] = float(10 * k);
    }
    // A zero response removes the strength transition, and a zero height tests the division that
    // the global output would otherwise need.
    wind.m_sParams.m_fStrengthResponse = 0.0f;
    wind.m_sParams.m_fGlobalHeight = 0.0f;
    // Only the last point is set, so this adherence shows up at full strength and stays out of the
    // half-strength checks.
    wind.m_sParams.BranchLevel1.m_afDirectionAdherence[9] = 2.0f;
    wind.m_fMaxBranchLevel1Length = 3.0f;
    wind.m_Options[kWindBranchDirectional1] = 1;
    wind.m_Strength = 0.5f; // a zero response keeps the start strength
    // Direction and strength both equal the current ones, so Simulate samples at exactly 0.5,
    // which is position 4.5.
    wind.SetWindTarget(Vector3f(1, 0, 0), 0.5f);
    wind.Simulate(true, 0.0);
    const Vector4f* o = wind.m_Output;
    EXPECT_EQ(0.5f, o[kWindOutVector].w);
    EXPECT_FLOAT_EQ(4.5f, o[kWindOutGlobal].y) << "the mean of points 4 and 5";
    EXPECT_FLOAT_EQ(45.0f, o[kWindOutBranchWhip].y);
    EXPECT_EQ(1.0f, o[kWindOutGlobal].z) << "a global height of 0 gives 1";
    EXPECT_EQ(2.0f, o[kWindOutGlobal].w);
    EXPECT_EQ(0.0f, o[kWindOutLeaf1Twitch].y) << "no twitch speed, no division";
    EXPECT_EQ(0.0f, o[kWindOutLeaf2Twitch].y);

    // Full strength takes point 9; the directional flag scales the adherence by the length.
    SpeedTreeWind full = wind;
    // Start, current and target are set together; otherwise the next Simulate would bring back the
    // old strength.
    full.m_StartStrength = full.m_Strength = full.m_TargetStrength = 1.0f;
    for (auto& curve : full.m_sParams.m_afOscillation)
        curve[9] = Bits(0x33FFFFFF); // just below 2^-23
    // Oscillator 5 alone gets a usable speed. It feeds the twitch of leaf group 1, while group 2
    // keeps the tiny one, so one step covers both sides of the threshold.
    full.m_sParams.m_afOscillation[5][9] = 0.5f;
    full.Simulate(true, 1.0);
    EXPECT_EQ(9.0f, full.m_Output[kWindOutGlobal].y);
    // The adherence at point 9 is 2 and the branch length is 3, so the directional flag gives 2 *
    // 3 = 6.
    EXPECT_EQ(6.0f, full.m_Output[kWindOutBranchAdherences].y);
    EXPECT_EQ(400.0f, full.m_Output[kWindOutLeaf1Twitch].y) << "20 / 0.5 * 10";
    EXPECT_EQ(0.0f, full.m_Output[kWindOutLeaf2Twitch].y) << "a speed below 2^-23 gives sharpness 0";

    // Wind off writes the fixed values and touches no state.
    const float strength = full.m_Strength;
    // A disabled step still has to fill the outputs, because a sheet may be written from them. The
    // neutral values are a unit direction and scales of 1, not all zeros.
    full.Simulate(false, 2.0);
    EXPECT_EQ(Vector4f(1, 0, 0, 0), full.m_Output[kWindOutVector]);
    EXPECT_EQ(Vector4f(0, 0, 1, 1), full.m_Output[kWindOutGlobal]);
    EXPECT_EQ(Vector4f(0, 0, 0, 1), full.m_Output[kWindOutFrondRipple]);
    EXPECT_EQ(1.0f, full.m_Output[kWindOutLeaf1Ripple].z);
    EXPECT_EQ(strength, full.m_Strength);
}

// Stored response times are outside data: a NaN one makes the strength NaN, which the curves
// read as no wind instead of converting it to an integer position.
TEST(SpeedTreeWind, NonFiniteResponseTimesGiveNoStrength)
{
    SpeedTreeWind wind = WindWithSpeed(1.0f);
    // The NaN goes in before the target is set, so it reaches the transition's end time as well as
    // the strength.
    wind.m_sParams.m_fStrengthResponse = std::nanf("");
    wind.Simulate(true, 0.0);
    wind.SetWindTarget(Vector3f(1, 0, 0), 1.0f);
    wind.Simulate(true, 1.0);
    EXPECT_EQ(0.0f, wind.m_Output[kWindOutVector].w);
    // Sampling at no wind still reads speed 1 from the flat curve, so one second advances the
    // clock by exactly 1 and the NaN does not spread into it.
    EXPECT_EQ(1.0f, wind.m_OscillatorDelta[0]);
}

// The anchor is worked out from the wind direction, here still the default (1, 0, 0), together
// with the branch anchor, the scaled length and the upward offset.
TEST(SpeedTreeWind, BranchAnchorFollowsTheDirection)
{
    SpeedTreeWind wind;
    wind.BranchWindAnchor[0] = 1.0f;
    // Length 2 times scale 0.5 is 1, which keeps the expected sum free of any further factor.
    wind.m_fMaxBranchLevel1Length = 2.0f;
    wind.m_sParams.m_fAnchorDistanceScale = 0.5f;
    wind.m_sParams.m_fAnchorOffset = 1.0f;
    const Vector3f anchor = wind.ComputeBranchAnchor(); // (1, 0, 0) + normalise(1, 1, 0)
    EXPECT_NEAR(1.0f + std::sqrt(0.5f), anchor.x, 1e-6f);
    EXPECT_NEAR(std::sqrt(0.5f), anchor.y, 1e-6f);
    wind.Simulate(true, 0.0);
    // The w component carries the distance of the anchor from the origin: sqrt(1.7071 * 1.7071 +
    // 0.7071 * 0.7071), about 1.848.
    EXPECT_NEAR(Magnitude(anchor), wind.m_Output[kWindOutBranchAnchor].w, 1e-6f);
}

// Both sheets begin with one float that says whether there is wind, followed by four-float
// vectors. Output k of the full sheet therefore starts at float 1 + 4 * k; the simple sheet packs
// just the vectors it needs.
TEST(SpeedTreeWind, SheetLayouts)
{
    SheetFixture f;
    SpeedTreeWind wind = WindWithSpeed(1.0f);
    wind.Simulate(true, 0.0);
    wind.SetWindTarget(Vector3f(0, 0, 1), 1.0f);
    wind.Simulate(true, 1.0);
    RendererWindState state;
    // After one second at speed 1 the wind's own clocks are near 1, so values from 100 up can come
    // only from the renderer's state. Each differs, which also identifies the oscillator.
    for (int i = 0; i < 10; ++i)
        state.times[i] = float(100 + i);

    SetupSpeedTreeWindProperties(f.sheet, false);
    EXPECT_EQ(16, f.sheet.GetPropertyCount());
    ASSERT_EQ(kSpeedTreeWindFullSheetBytes, f.sheet.GetValueByteCount());
    WriteSpeedTreeWindProperties(f.sheet, false, &wind, state);
    const float* values = reinterpret_cast<const float*>(f.sheet.GetValueBytes());
    EXPECT_EQ(1.0f, values[0]);
    EXPECT_EQ(100.0f, values[1 + 4 * kWindOutGlobal]) << "the user's own clock";
    EXPECT_EQ(102.0f, values[1 + 4 * kWindOutBranch + 2]);
    EXPECT_EQ(109.0f, values[1 + 4 * kWindOutFrondRipple]);
    // Everything but the clocks comes from the shared wind record.
    EXPECT_EQ(wind.m_Output[kWindOutVector].z, values[1 + 2]);
    // The stored hash must be brought up to date by the write itself, without a separate call.
    EXPECT_EQ(f.sheet.CalculateHash(), f.sheet.GetHash());

    ShaderPropertySheet simple(kMemShader);
    // First way to fill a simple sheet: copying from a finished full one. The global vector moves
    // to float 1 + 4 and the adherences to 1 + 8.
    CopySpeedTreeWindToSimpleSheet(simple, f.sheet);
    ASSERT_EQ(kSpeedTreeWindSimpleSheetBytes, simple.GetValueByteCount());
    const float* s = reinterpret_cast<const float*>(simple.GetValueBytes());
    EXPECT_EQ(1.0f, s[0]);
    EXPECT_EQ(0.0f, s[1 + 4]) << "billboards keep no global clock";
    EXPECT_EQ(values[1 + 4 * kWindOutGlobal + 1], s[1 + 4 + 1]);
    EXPECT_EQ(values[1 + 4 * kWindOutBranchAdherences + 2], s[1 + 8 + 2]);
    SetupSpeedTreeWindProperties(simple, true);
    // Second way: writing straight from the wind. It must leave out the global clock just as the
    // copy does.
    WriteSpeedTreeWindProperties(simple, true, &wind, state);
    EXPECT_EQ(0.0f, reinterpret_cast<const float*>(simple.GetValueBytes())[1 + 4]);

    // No wind: zeroed once; a sheet already all zero is left alone, hash included.
    WriteSpeedTreeWindProperties(f.sheet, false, nullptr, state);
    // The pointer taken earlier is still used, so the check also relies on the values being
    // rewritten in place.
    EXPECT_EQ(0.0f, values[0]);
    const uint32_t zeroHash = f.sheet.GetHash();
    EXPECT_EQ(f.sheet.CalculateHash(), zeroHash);
    ShaderPropertySheet fresh(kMemShader);
    SetupSpeedTreeWindProperties(fresh, false);
    // A sheet that was just laid out holds zeros, so hashing it by hand gives the reference for
    // the zeroed one.
    fresh.ComputeHash();
    EXPECT_EQ(zeroHash, fresh.GetHash());
    const uint32_t before = fresh.GetHash();
    WriteSpeedTreeWindProperties(fresh, false, nullptr, state);
    EXPECT_EQ(before, fresh.GetHash());
}
