/*
 * Checks clip sampling and the writing of sampled values into typed value arrays, on small clips
 * whose results can be worked out by hand. The sampling tests build a clip, run it through
 * EvaluateClip and compare either with literal numbers or with a second run on a fresh memory,
 * which shows whether seek state leaks into the result. Refused and damaged streams are made by
 * changing single words of a valid one. The value tests share one constant with a slot of each
 * type and defaults that stand out from sampled numbers. Objects come from the fixture's allocator
 * and are not released one by one.
 */
#include "Runtime/AnimationEvaluation/ClipSampling.h"

#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

namespace vudarav::clipsamplingtests
{
using namespace vudarav::animtest;

class ClipSamplingTest : public ::testing::Test
{
protected:
    // The caller's memory carries over between calls while the output is new each time, so two
    // calls at one time can differ only through the seek state.
    std::vector<float> Sample(const Clip& clip, ClipMemory& memory, float time)
    {
        ClipOutput* output = CreateClipOutput(clip, m_Allocator);
        EvaluateClip(clip, time, memory, *output);
        return std::vector<float>(output->m_Values, output->m_Values + output->m_Count);
    }
    std::vector<float> SampleFresh(const Clip& clip, float time)
    {
        // The total is the clip's full curve count, so the constant curves get their share of the
        // memory and are sampled as well.
        return Sample(clip, *CreateClipMemory(clip, GetClipCurveCount(clip), m_Allocator), time);
    }
    // Three streamed curves whose keys change at 0, 0.25, 0.5 and 0.75.
    Clip* MakeStreamedClip()
    {
        // Every curve has a key at 0, so a replay from the start overwrites every cache entry and
        // can be compared exactly with a fresh memory.
        ClipBuilder builder(m_Allocator);
        for (uint32_t curve = 0; curve < 3; ++curve)
            for (int k = 0; k < 4; ++k)
                builder.Key(0.25f * k, curve, 0.1f * curve, -0.5f, 1.0f + k, static_cast<float>(curve * 10 + k));
        return builder.Build();
    }

    memory::ChainedAllocator m_Allocator{1 << 16};
};

TEST_F(ClipSamplingTest, StreamedCurvesEvaluateTheCubicOfTheirActiveKey)
{
    ClipBuilder builder(m_Allocator);
    // The last key is added out of time order. ValidateClip accepts only strictly rising frame
    // times, so the assertion below also requires the builder to gather both keys at 0 into one
    // frame.
    builder.Key(0.0f, 0, 1.0f, 2.0f, 3.0f, 4.0f).Key(1.0f, 0, 0.0f, 0.0f, 0.0f, -1.0f).Key(0.0f, 1, 0.0f, 0.0f, 1.0f, 0.0f);
    Clip* clip = builder.Build();
    ASSERT_TRUE(ValidateClip(*clip));
    const std::vector<float> atHalf = SampleFresh(*clip, 0.5f);
    // The cubic runs from the key at 0, so x is 0.5: 1 * 0.5 + 2 = 2.5, then 2.5 * 0.5 + 3 = 4.25,
    // then 4.25 * 0.5 + 4 = 6.125.
    EXPECT_FLOAT_EQ(atHalf[0], ((1.0f * 0.5f + 2.0f) * 0.5f + 3.0f) * 0.5f + 4.0f);
    EXPECT_FLOAT_EQ(atHalf[1], 0.5f);
    // Had the first cubic stayed active, x = 2 would give ((1 * 2 + 2) * 2 + 3) * 2 + 4 = 26.
    EXPECT_FLOAT_EQ(SampleFresh(*clip, 2.0f)[0], -1.0f); // the later key replaced the cubic
    // The frame at 1 has no key for this curve, so its cubic still counts from 0 and c * x is 1 *
    // 2.
    EXPECT_FLOAT_EQ(SampleFresh(*clip, 2.0f)[1], 2.0f);
}

TEST_F(ClipSamplingTest, SeekingBackwardsReplaysTheStreamFromTheStart)
{
    Clip* clip = MakeStreamedClip();
    ClipMemory* memory = CreateClipMemory(*clip, GetClipCurveCount(*clip), m_Allocator);
    EXPECT_EQ(memory->m_CachedTime, -std::numeric_limits<float>::infinity());
    Sample(*clip, *memory, 1.0f);
    const int32_t offsetAtEnd = memory->m_ReadOffset;
    // Time 1 lies past the last key at 0.75, so the whole stream is consumed; the offset is in
    // bytes, the count in 4-byte words.
    EXPECT_EQ(static_cast<uint32_t>(offsetAtEnd), clip->m_StreamedClip.m_DataCount * 4);
    const std::vector<float> again = Sample(*clip, *memory, 1.0f);
    EXPECT_EQ(memory->m_ReadOffset, offsetAtEnd); // the same time reads no frame
    EXPECT_EQ(again, SampleFresh(*clip, 1.0f));
    const std::vector<float> back = Sample(*clip, *memory, 0.5f);
    EXPECT_EQ(back, SampleFresh(*clip, 0.5f));
    // The replay stops before the frame at 0.75. With one frame of three keys per key time, that
    // is 3 * 17 words or 204 bytes, against 272 at the end.
    EXPECT_LT(memory->m_ReadOffset, offsetAtEnd);
    EXPECT_EQ(memory->m_CachedTime, 0.5f);
}

TEST_F(ClipSamplingTest, DenseCurvesInterpolateBetweenNeighbouringFrames)
{
    // Two curves at 10 frames per second from 1 s: frames k hold (k, 10 k).
    std::vector<float> samples;
    // Samples are stored frame by frame, not curve by curve: 0, 0, 1, 10, 2, 20, 3, 30.
    for (int k = 0; k < 4; ++k)
    {
        samples.push_back(static_cast<float>(k));
        samples.push_back(10.0f * k);
    }
    Clip* clip = ClipBuilder(m_Allocator).Dense(1.0f, 10.0f, 2, samples).Build();
    ASSERT_TRUE(ValidateClip(*clip));
    struct Case
    {
        float time;
        float first;
    };
    // The frame position is (time - 1) * 10. At 1.25 it is 2.5, halfway from frame 2 to frame 3;
    // at 0.95 it is -0.5, which gives 0 - 0.5 * (1 - 0); at 0.5 it is -5 and is bounded to -1.5,
    // where both neighbours are frame 0.
    const Case cases[] = {
        {0.5f, 0.0f},   // more than a frame before the begin time: frame 0
        {0.95f, -0.5f}, // within one frame before: the first segment extended backwards
        {1.0f, 0.0f},
        {1.2f, 2.0f},   // exactly frame 2
        {1.25f, 2.5f},
        {1.3f, 3.0f},
        {5.0f, 3.0f},   // after the last frame
        {std::nanf(""), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        const std::vector<float> values = SampleFresh(*clip, c.time);
        ASSERT_EQ(values.size(), 2u);
        // Times such as 1.2 have no exact float, so the frame position is slightly off. The second
        // curve is ten times steeper and gets ten times the tolerance.
        EXPECT_NEAR(values[0], c.first, 1e-5f);
        EXPECT_NEAR(values[1], 10.0f * c.first, 1e-4f);
    }
}

TEST_F(ClipSamplingTest, TheOutputHoldsStreamedThenDenseThenConstantCurves)
{
    // The three dense samples form a single frame of three curves, so both neighbours are that
    // frame and the values come back unblended.
    Clip* clip = ClipBuilder(m_Allocator)
                     .Key(0.0f, 0, 0, 0, 0, 1.0f)
                     .Key(0.0f, 1, 0, 0, 0, 2.0f)
                     .Dense(0.0f, 1.0f, 3, {3.0f, 4.0f, 5.0f})
                     .Constants({6.0f})
                     .Build();
    EXPECT_EQ(GetClipCurveCount(*clip), 6u);
    EXPECT_EQ(SampleFresh(*clip, 0.0f), (std::vector<float>{1, 2, 3, 4, 5, 6}));

    Clip empty;
    ClipOutput* output = CreateClipOutput(empty, m_Allocator);
    EXPECT_EQ(output->m_Values, nullptr);
    EXPECT_EQ(output->m_Count, 0u);
    // With all counts 0, every part of EvaluateClip is skipped and the null value array is not
    // touched.
    EvaluateClip(empty, 0.5f, *CreateClipMemory(empty, 0, m_Allocator), *output);
    DestroyClipMemory(nullptr, m_Allocator);
    DestroyClipOutput(nullptr, m_Allocator);
}

TEST_F(ClipSamplingTest, ComputeClipTimeMapsNormalisedTimeIntoTheClip)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool reverse;
        float time;
        float speed;
        float expected;
        int32_t cycles;
    };
    // Start 2, stop 6 (length 4).
    const Case cases[] = {
        {"loop off past the end", false, false, 1.7f, 1.0f, 6.0f, 0},
        {"loop on, second cycle", true, false, 1.25f, 1.0f, 3.0f, 1},
        {"loop on, negative time", true, true, -0.25f, 1.0f, 5.0f, 0},
        {"negative speed mirrors the position", true, false, 0.25f, -1.0f, 5.0f, 0},
        {"negative zero speed mirrors too", false, false, 0.25f, -0.0f, 5.0f, 0},
        {"loop off before the start", false, false, -3.0f, 1.0f, 2.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float position = -1.0f;
        // No case expects -1, so a count that was not written would show up.
        int32_t cycles = -1;
        // For the negative time, the fraction -0.25 is raised to 0.75, and 2 + 4 * 0.75 = 5. The
        // two negative speed cases reach the same 5 by turning 0.25 into 1 - 0.25.
        EXPECT_NEAR(ComputeClipTime(c.loop, c.reverse, c.time, 2.0f, 6.0f, 0.0f, c.speed, position, cycles), c.expected, 1e-5f);
        EXPECT_EQ(cycles, c.cycles);
    }
    float position = 0.0f;
    int32_t cycles = 0;
    // 0.5 + 0.75 = 1.25 splits into one whole cycle and a position of 0.25.
    ComputeClipTime(true, false, 0.5f, 0.0f, 1.0f, 0.75f, 1.0f, position, cycles); // the offset applies to looping clips
    EXPECT_NEAR(position, 0.25f, 1e-6f);
    EXPECT_EQ(cycles, 1);
}

TEST_F(ClipSamplingTest, ValidateClipRefusesDataThatWouldLeaveTheClip)
{
    ClipBuilder valid(m_Allocator);
    // Three frames of one key each take 7 words apiece: time, key count, curve, then four
    // coefficients. Words 0, 7 and 14 are the frame times, which the edits below rely on.
    valid.Key(0.0f, 0, 0, 0, 1, 0).Key(0.5f, 1, 0, 0, 1, 0).Key(1.0f, 0, 0, 0, 0, 1);
    const std::vector<uint32_t> words = valid.StreamWords();
    auto withWords = [&](std::vector<uint32_t> changed) { return valid.BuildWithStream(changed); };

    std::vector<uint32_t> badCurve = words;
    badCurve[2] = 2; // the first key's curve index equals the curve count
    std::vector<uint32_t> negativeCurve = words;
    // Read as int32 this is -1, so it fails the test for a negative curve.
    negativeCurve[2] = 0xFFFFFFFFu;
    std::vector<uint32_t> noKeys = words;
    noKeys[1] = 0;
    std::vector<uint32_t> tooManyKeys = words;
    // After the first header 19 words are left, room for 19 / 5 = 3 keys, far fewer than 1000.
    tooManyKeys[1] = 1000;
    // The last frame keeps its header and 3 of its 5 key words, so 3 / 5 = 0 keys fit where it
    // states one.
    std::vector<uint32_t> truncated(words.begin(), words.end() - 2);
    std::vector<uint32_t> headerOnly(words.begin(), words.begin() + 1);
    std::vector<uint32_t> descending = words;
    descending[7] = ClipBuilder::Bits(-1.0f); // the second frame before the first

    Clip* denseWithoutFrames = ClipBuilder(m_Allocator).Dense(0.0f, 30.0f, 2, {}).Build();
    Clip* denseTooShort = ClipBuilder(m_Allocator).Dense(0.0f, 30.0f, 2, {1, 2, 3, 4}).Build();
    // Three frames of two curves need 6 samples and the array holds 4. The count is changed after
    // building, since the builder is given only the samples.
    denseTooShort->m_DenseClip.m_FrameCount = 3;
    Clip* negativeFrames = ClipBuilder(m_Allocator).Build();
    // This clip has no dense curves, so the case shows that a negative frame count is refused
    // before the curve count is looked at.
    negativeFrames->m_DenseClip.m_FrameCount = -1;

    struct Case
    {
        const char* name;
        const Clip* clip;
        bool valid;
    };
    const Case cases[] = {
        {"valid", withWords(words), true},
        {"empty", ClipBuilder(m_Allocator).Build(), true},
        {"key curve at the curve count", withWords(badCurve), false},
        {"negative key curve", withWords(negativeCurve), false},
        {"frame without keys", withWords(noKeys), false},
        {"frame with more keys than the stream holds", withWords(tooManyKeys), false},
        {"truncated frame", withWords(truncated), false},
        {"frame header cut short", withWords(headerOnly), false},
        {"frame times not ascending", withWords(descending), false},
        {"dense curves without frames", denseWithoutFrames, false},
        {"dense samples fewer than frames times curves", denseTooShort, false},
        {"negative frame count", negativeFrames, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValidateClip(*c.clip), c.valid);
    }
}

TEST_F(ClipSamplingTest, SamplingInvalidDataStaysInsideTheClip)
{
    ClipBuilder builder(m_Allocator);
    builder.Key(0.0f, 0, 0, 0, 0, 1.0f).Key(0.5f, 0, 0, 0, 0, 2.0f);
    std::vector<uint32_t> words = builder.StreamWords();
    // The walk breaks before applying a key or moving its offset, so the cache entry keeps its
    // initial zeros and the cubic gives 0.
    words[1] = 0x7FFFFFFF;                       // a key count far past the stream
    Clip* runaway = builder.BuildWithStream(words);
    EXPECT_EQ(SampleFresh(*runaway, 1.0f)[0], 0.0f); // the walk stops at the frame that does not fit

    words = builder.StreamWords();
    words[2] = 40;                               // a key for a curve the clip does not have
    Clip* stray = builder.BuildWithStream(words);
    // The stray key is stepped over by its full five words, so the frame at 0.5 is still found and
    // its constant 2 is sampled.
    EXPECT_EQ(SampleFresh(*stray, 1.0f)[0], 2.0f);

    // A memory made for more curves than the clip has writes only what the output holds.
    Clip* constants = ClipBuilder(m_Allocator).Constants({1.0f, 2.0f}).Build();
    // No streamed or dense curves means that all 50 count as constant, and EvaluateClip cuts them
    // to the 2 that the clip and the output hold.
    ClipMemory* wide = CreateClipMemory(*constants, 50, m_Allocator);
    EXPECT_EQ(Sample(*constants, *wide, 0.0f), (std::vector<float>{1.0f, 2.0f}));

    Clip* denseWithoutFrames = ClipBuilder(m_Allocator).Dense(0.0f, 30.0f, 2, {}).Build();
    // The dense part is skipped for lack of frames, so the zeros are those the output was created
    // with.
    EXPECT_EQ(SampleFresh(*denseWithoutFrames, 0.5f), (std::vector<float>{0.0f, 0.0f}));
}

// --- Clip values ------------------------------------------------------------------------

class ClipValuesTest : public ::testing::Test
{
protected:
    ClipValuesTest()
    {
        m_Constant = MakeValueConstant({{1, kPositionType}, {2, kQuaternionType}, {3, kScaleType}, {4, kFloatType}, {5, kIntType}}, m_Allocator);
        m_Defaults = CreateValueArray(*m_Constant, m_Allocator);
        // The 9s and 99 differ from the values the tests sample, so a slot that fell back to its
        // default can be told from a written one. Quaternion and scale keep the values they were
        // created with.
        m_Defaults->m_PositionValues[0] = float4(9, 9, 9, 0);
        m_Defaults->m_FloatValues[0] = 9.0f;
        m_Defaults->m_IntValues[0] = 99;
        m_Values = CreateValueArray(*m_Constant, m_Allocator);
        m_Mask = CreateValueArrayMask(*m_Constant, m_Allocator);
    }
    // Arguments are curve indices, with -1 for unbound, except order, which is the rotation order
    // itself. The result points into m_Indices, so a second call changes what earlier bindings
    // read; use one set before asking for the next.
    ClipBindingIndices Bindings(int16_t position, int16_t quaternion, int16_t euler, int16_t order, int16_t scale, int16_t value, int16_t integer)
    {
        m_Indices = {position, quaternion, euler, order, scale, value, integer};
        ClipBindingIndices bindings;
        bindings.m_PositionIndex = &m_Indices[0];
        bindings.m_QuaternionIndex = &m_Indices[1];
        bindings.m_EulerIndex = &m_Indices[2];
        bindings.m_RotationOrder = &m_Indices[3];
        bindings.m_ScaleIndex = &m_Indices[4];
        bindings.m_FloatIndex = &m_Indices[5];
        bindings.m_IntIndex = &m_Indices[6];
        return bindings;
    }

    memory::ChainedAllocator m_Allocator{4096};
    ValueArrayConstant* m_Constant;
    ValueArray* m_Defaults;
    ValueArray* m_Values;
    ValueArrayMask* m_Mask;
    std::vector<int16_t> m_Indices;
};

TEST_F(ClipValuesTest, BoundQuaternionsAreNormalisedAndZeroOnesBecomeTheIdentity)
{
    struct Case
    {
        float4 outputs;
        float4 expected;
    };
    const Case cases[] = {{float4(0, 0, 0, 0), float4(0, 0, 0, 1)}, {float4(0, 0, 0, 2), float4(0, 0, 0, 1)}, {float4(0, 0, 2, 0), float4(0, 0, 1, 0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.outputs.z);
        // The quaternion starts at curve 3. The zeros in front are what the Euler index 0 would
        // read, so the case (0, 0, 2, 0) would fail if Euler angles were used.
        const float outputs[7] = {0, 0, 0, c.outputs.x, c.outputs.y, c.outputs.z, c.outputs.w};
        WriteClipValues(*m_Defaults, outputs, Bindings(-1, 3, 0, 0, -1, -1, -1), 4, *m_Values, *m_Mask, 0);
        EXPECT_EQ(m_Values->m_QuaternionValues[0], c.expected); // the quaternion index wins over the Euler one
        EXPECT_EQ(m_Mask->m_QuaternionValues[0], 1);
    }
}

TEST_F(ClipValuesTest, EulerAnglesFollowTheRotationOrderSigns)
{
    // Angles are in degrees and the quaternion holds half of them: 90 about y gives sin 45 = cos
    // 45 = 0.7071.
    const float4 q = EulerToQuaternion(float4(0, 90, 0, 0), 0);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.70710678f, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.70710678f, 1e-5f);
    // Single-axis rotations are the same in every order.
    for (int order = 0; order < 6; ++order)
    {
        SCOPED_TRACE(order);
        // Half of 60 degrees is 30, with sine 0.5 and cosine 0.8660.
        const float4 x = EulerToQuaternion(float4(60, 0, 0, 0), order);
        EXPECT_NEAR(x.x, 0.5f, 1e-5f);
        EXPECT_NEAR(x.w, 0.8660254f, 1e-5f);
    }
    const float outputs[3] = {0, 90, 0};
    WriteClipValues(*m_Defaults, outputs, Bindings(-1, -1, 0, 0, -1, -1, -1), 4, *m_Values, *m_Mask, 0);
    EXPECT_NEAR(m_Values->m_QuaternionValues[0].y, 0.70710678f, 1e-5f);
}

TEST_F(ClipValuesTest, UnboundSlotsTakeTheDefaultsAndTheDefaultMark)
{
    const int32_t table[4] = {10, 20, 30, 40};
    // Run with both marks, so an unbound slot has to take the mark passed in, while a bound slot
    // is marked 1 even when the mark is 0.
    for (uint8_t mark : {uint8_t(0), uint8_t(1)})
    {
        SCOPED_TRACE(mark);
        const float outputs[5] = {1, 2, 3, 0.5f, 2.7f};
        // Position takes curves 0 to 2, the float curve 3 and the integer curve 4; rotation and
        // scale stay unbound.
        ClipBindingIndices bindings = Bindings(0, -1, -1, 0, -1, 3, 4);
        bindings.m_IntValueTable = reinterpret_cast<const uint8_t*>(table);
        bindings.m_IntValueCount = 4;
        WriteClipValues(*m_Defaults, outputs, bindings, 4, *m_Values, *m_Mask, mark);
        EXPECT_EQ(m_Values->m_PositionValues[0], float4(1, 2, 3, 0));
        EXPECT_EQ(m_Mask->m_PositionValues[0], 1);
        EXPECT_EQ(m_Values->m_QuaternionValues[0], float4(0, 0, 0, 1));
        EXPECT_EQ(m_Mask->m_QuaternionValues[0], mark);
        EXPECT_EQ(m_Values->m_ScaleValues[0], float4(1, 1, 1, 0));
        EXPECT_EQ(m_Values->m_FloatValues[0], 0.5f);
        // 2.7 is cut to entry 2, not rounded to 3, which would give 40.
        EXPECT_EQ(m_Values->m_IntValues[0], 30); // 2.7 with stride 4: the entry at byte offset 8
    }
    // An integer curve value past the table reads the default instead of outside it.
    const float outputs[5] = {0, 0, 0, 0, 1e9f};
    ClipBindingIndices bindings = Bindings(-1, -1, -1, 0, -1, -1, 4);
    bindings.m_IntValueTable = reinterpret_cast<const uint8_t*>(table);
    bindings.m_IntValueCount = 4;
    WriteClipValues(*m_Defaults, outputs, bindings, 4, *m_Values, *m_Mask, 0);
    EXPECT_EQ(m_Values->m_IntValues[0], 99);
}

// Only the first curves sampled: a binding whose curves lie (partly) past them takes the
// default and the default mark, one inside them the sampled value.
TEST_F(ClipValuesTest, BindingsPastTheSampledCurvesTakeTheDefaults)
{
    const struct
    {
        uint32_t sampled;
        bool positionFromClip;
        bool floatFromClip;
    } cases[] = {{5, true, true}, {4, true, true}, {3, true, false}, {2, false, false}, {0, false, false}};
    // Position needs curves 0 to 2 and the float needs curve 3. With 3 sampled, position just
    // fits; with 2, it is replaced as a whole and does not keep its two sampled components. Curve
    // 4 is unbound, so 5 and 4 give the same result.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sampled);
        const float outputs[5] = {1, 2, 3, 0.5f, 0};
        const ClipBindingIndices bindings = Bindings(0, -1, -1, 0, -1, 3, -1);
        WriteClipValues(*m_Defaults, outputs, c.sampled, bindings, 4, *m_Values, *m_Mask, 0);
        EXPECT_EQ(m_Values->m_PositionValues[0], c.positionFromClip ? float4(1, 2, 3, 0) : m_Defaults->m_PositionValues[0]);
        EXPECT_EQ(m_Mask->m_PositionValues[0], c.positionFromClip ? 1 : 0);
        EXPECT_EQ(m_Values->m_FloatValues[0], c.floatFromClip ? 0.5f : m_Defaults->m_FloatValues[0]);
        EXPECT_EQ(m_Mask->m_FloatValues[0], c.floatFromClip ? 1 : 0);
    }
}

TEST_F(ClipValuesTest, StartStopAndReferenceValuesComeFromTheClipDeltas)
{
    ClipMuscleConstant* constant = New<ClipMuscleConstant>(m_Allocator);
    std::vector<ValueDelta> deltas;
    for (int i = 0; i < 8; ++i)
        deltas.push_back(ValueDelta{static_cast<float>(i), 10.0f + i});
    SetArray(constant->m_ValueArrayDeltaCount, constant->m_ValueArrayDelta, deltas, m_Allocator);
    // Position uses deltas 0 to 2, the quaternion 3 to 6 and the float 7, which accounts for all
    // eight.
    ClipBindingIndices bindings = Bindings(0, 3, -1, 0, -1, 7, -1);
    ValueArrayMask* selection = CreateValueArrayMask(*m_Constant, m_Allocator);
    SetValueArrayMask(*selection, true);
    ValueArray* start = CreateValueArray(*m_Constant, m_Allocator);
    ValueArray* stop = CreateValueArray(*m_Constant, m_Allocator);
    ValueArray* reference = CreateValueArray(*m_Constant, m_Allocator);
    ReadClipValueDeltas(*constant, bindings, *selection, *start, *stop, *reference);
    EXPECT_EQ(xyz0(start->m_PositionValues[0]), float4(0, 1, 2, 0));
    EXPECT_EQ(xyz0(stop->m_PositionValues[0]), float4(10, 11, 12, 0));
    EXPECT_EQ(xyz0(reference->m_PositionValues[0]), xyz0(start->m_PositionValues[0])); // no reference pose: the start values
    // The stop rotation comes back as stored, not normalised as it is when WriteClipValues writes
    // sampled curves.
    EXPECT_EQ(stop->m_QuaternionValues[0], float4(13, 14, 15, 16));
    EXPECT_EQ(reference->m_FloatValues[0], 7.0f);
    EXPECT_EQ(stop->m_FloatValues[0], 17.0f);
    EXPECT_EQ(start->m_ScaleValues[0], float4(1, 1, 1, 0)); // unbound: untouched

    SetArray(constant->m_ValueArrayReferencePoseCount, constant->m_ValueArrayReferencePose, std::vector<float>(8, -1.0f), m_Allocator);
    // The reference array still holds 7 from the first call, so a write to the deselected slot
    // would show as -1.
    selection->m_FloatValues[0] = 0;
    ReadClipValueDeltas(*constant, bindings, *selection, *start, *stop, *reference);
    EXPECT_EQ(reference->m_PositionValues[0].x, -1.0f);
    EXPECT_EQ(reference->m_FloatValues[0], 7.0f); // not selected: left as it was
}
} // namespace vudarav::clipsamplingtests
