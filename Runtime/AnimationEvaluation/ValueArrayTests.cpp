/*
 * Checks value arrays, their masks and the blending functions with small hand-computed cases. The
 * fixture makes one constant with a single value of each blended type, so most tests work on slot
 * 0 of each array; tests about sizes, duplicates or mapping build their own constants. Records
 * come from the fixture's allocator and are not destroyed one by one. Many tests first put marker
 * values such as -1, 77 or 99 into a record, so that a wrong write, or a missing one, shows up.
 */
#include "Runtime/AnimationEvaluation/ValueArray.h"

#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"
#include "Runtime/AnimationEvaluation/ValueArrayBlend.h"

#include <gtest/gtest.h>

namespace vudarav::valuearraytests
{
using namespace vudarav::animtest;

// One value of each blended type plus a boolean, made from one constant.
class ValueArrayTest : public ::testing::Test
{
protected:
    // The allocator must exist before the constant is made, and identifiers run from 1 so that
    // they differ from the slot index, which is 0 for each type here.
    ValueArrayTest()
    {
        m_Constant = MakeValueConstant(
            {{1, kPositionType}, {2, kQuaternionType}, {3, kScaleType}, {4, kFloatType}, {5, kIntType}, {6, kBoolType}}, m_Allocator);
    }
    ValueArray* Values() { return CreateValueArray(*m_Constant, m_Allocator); }
    // Sets every flag of a fresh mask to the given value; tests then change single flags by hand.
    ValueArrayMask* Mask(bool value)
    {
        ValueArrayMask* mask = CreateValueArrayMask(*m_Constant, m_Allocator);
        SetValueArrayMask(*mask, value);
        return mask;
    }

    memory::ChainedAllocator m_Allocator{4096};
    ValueArrayConstant* m_Constant = nullptr;
};

// Rotations and scales must not start at zero: a zero quaternion is no rotation, and a zero scale
// would collapse what it is applied to.
TEST_F(ValueArrayTest, ANewArrayHoldsIdentityRotationsAndUnitScalesInOneBlock)
{
    ValueArray* values = Values();
    EXPECT_EQ(values->m_PositionValues[0], float4(0, 0, 0, 0));
    EXPECT_EQ(values->m_QuaternionValues[0], float4(0, 0, 0, 1));
    EXPECT_EQ(values->m_ScaleValues[0], float4(1, 1, 1, 0));
    EXPECT_EQ(values->m_FloatValues[0], 0.0f);
    EXPECT_EQ(values->m_IntValues[0], 0);
    EXPECT_FALSE(values->m_BoolValues[0]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values) % 64, 0u);
    // Everything lies in the block after the header.
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(values);
    // The bound is tight: 96 bytes of header, 48 for three vectors, 4 for the float, 4 for the
    // integer and 1 for the boolean make 153, so the boolean can start at byte 152 at the latest.
    const uint8_t* end = begin + sizeof(ValueArray) + 3 * 16 + 4 + 4 + 1;
    for (const void* p : {static_cast<const void*>(values->m_PositionValues.Get()), static_cast<const void*>(values->m_BoolValues.Get())})
        EXPECT_TRUE(p > begin && p < end);

    // Types without storage give no slots at all.
    ValueArrayConstant* unstored = MakeValueConstant({{1, kInt2Type}, {2, kUnusedType}, {3, kNoValueType}}, m_Allocator);
    // Creation must cope with a constant that has entries but no stored values: all counts are 0
    // and the float pointer is null.
    ValueArray* empty = CreateValueArray(*unstored, m_Allocator);
    EXPECT_EQ(empty->m_PositionCount + empty->m_QuaternionCount + empty->m_ScaleCount + empty->m_FloatCount + empty->m_IntCount + empty->m_BoolCount, 0u);
    EXPECT_TRUE(empty->m_FloatValues.IsNull());
    ValueArrayMask* mask = CreateValueArrayMask(*unstored, m_Allocator);
    EXPECT_EQ(mask->m_PositionCount + mask->m_FloatCount + mask->m_IntCount, 0u);
}

// The copy runs to the smaller count in both directions, so neither array is read or written past
// its end.
TEST_F(ValueArrayTest, CopyBetweenSizesCopiesTheCommonPrefix)
{
    ValueArrayConstant* small = MakeValueConstant({{1, kFloatType}, {2, kFloatType}}, m_Allocator);
    ValueArrayConstant* large = MakeValueConstant({{1, kFloatType}, {2, kFloatType}, {3, kFloatType}}, m_Allocator);
    ValueArray* a = CreateValueArray(*small, m_Allocator);
    ValueArray* b = CreateValueArray(*large, m_Allocator);
    b->m_FloatValues[0] = 5;
    b->m_FloatValues[1] = 6;
    b->m_FloatValues[2] = 7;
    ValueArrayCopy(*b, *a);
    EXPECT_EQ(a->m_FloatValues[1], 6.0f);
    a->m_FloatValues[0] = 1;
    a->m_FloatValues[1] = 2;
    ValueArrayCopy(*a, *b);
    EXPECT_EQ(b->m_FloatValues[0], 1.0f);
    EXPECT_EQ(b->m_FloatValues[1], 2.0f);
    // The third float has no counterpart in the smaller array and keeps its 7 instead of being
    // reset.
    EXPECT_EQ(b->m_FloatValues[2], 7.0f);
}

TEST_F(ValueArrayTest, FindValueIndexGivesTheFirstEntryWithTheIdentifier)
{
    // Identifier 9 occurs twice. The expected result is 1, the position of the first of these
    // entries in the constant, not its slot, which is 0 as it is the first integer.
    ValueArrayConstant* duplicates = MakeValueConstant({{7, kFloatType}, {9, kIntType}, {9, kFloatType}}, m_Allocator);
    ValueArrayConstant empty;
    struct Case
    {
        const ValueArrayConstant* constant;
        uint32_t id;
        int32_t expected;
    };
    const Case cases[] = {{duplicates, 9, 1}, {duplicates, 7, 0}, {duplicates, 8, -1}, {&empty, 7, -1}, {nullptr, 7, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(FindValueIndex(c.constant, c.id), c.expected);
    }
}

// The table's identifiers must match the checksum of their text, and the spot checks at 0, 67 and
// 102 catch a shifted entry. With 103 names, 102 is the last index.
TEST_F(ValueArrayTest, ValueNamesAreTheCRC32OfTheirText)
{
    EXPECT_EQ(GetValueNameID(kGravityWeightName), 0x7D7FBE84u);
    EXPECT_EQ(GetValueNameID(kGravityWeightName), ComputeCRC32("GravityWeight"));
    const ValueName* table = GetValueNameTable();
    EXPECT_STREQ(table[0].name, "T");
    EXPECT_STREQ(table[102].name, "DynamicCurve");
    EXPECT_EQ(table[67].id, ComputeCRC32("LeftFoot.WeightT"));
    // A second call must return the same pointer, so callers may hold on to the table.
    EXPECT_EQ(GetValueNameTable(), table);
}

// Triggers and booleans draw slots from one array in entry order: in the source, trigger 1 has
// slot 0 and boolean 3 slot 1, while in the destination boolean 3 comes first and the two slots
// are swapped.
TEST_F(ValueArrayTest, MappedCopiesMoveSameTypedValuesAndShareTheBooleanArrayWithTriggers)
{
    ValueArrayConstant* source = MakeValueConstant({{1, kTriggerType}, {2, kFloatType}, {3, kBoolType}, {4, kIntType}}, m_Allocator);
    ValueArrayConstant* destination = MakeValueConstant({{3, kBoolType}, {1, kTriggerType}, {4, kFloatType}, {2, kFloatType}}, m_Allocator);
    ValueArray* from = CreateValueArray(*source, m_Allocator);
    ValueArray* to = CreateValueArray(*destination, m_Allocator);
    from->m_BoolValues[0] = true;  // trigger 1
    from->m_BoolValues[1] = false; // bool 3
    from->m_FloatValues[0] = 2.5f;
    from->m_IntValues[0] = 9;
    // Starts as true so that the false copied from boolean 3 is a visible change; the -1 below
    // likewise shows that the mismatched float entry is left alone.
    to->m_BoolValues[0] = true;
    to->m_FloatValues[0] = -1.0f;

    // Per destination entry the source entry: 2, 0, 3 (an integer into a float: skipped), 1.
    const int32_t toMap[4] = {2, 0, 3, 1};
    // Destination entry 0 takes source entry 2, so its boolean slot 0 receives slot 1 of the
    // source. Entry 3 takes source entry 1, which puts 2.5 into float slot 1.
    ValueArrayCopyToMapped(*source, *from, *destination, *to, toMap);
    EXPECT_FALSE(to->m_BoolValues[0]);
    EXPECT_TRUE(to->m_BoolValues[1]);
    EXPECT_EQ(to->m_FloatValues[0], -1.0f);
    EXPECT_EQ(to->m_FloatValues[1], 2.5f);

    // Per source entry the destination entry.
    ValueArray* back = CreateValueArray(*destination, m_Allocator);
    // Here the index is the source entry: trigger 1 goes to destination entry 1, float 2 goes
    // nowhere, boolean 3 goes to entry 0, and integer 4 is aimed at float entry 2.
    const int32_t fromMap[4] = {1, -1, 0, 2};
    ValueArrayCopyFromMapped(*source, *from, *destination, *back, fromMap);
    EXPECT_TRUE(back->m_BoolValues[1]);
    EXPECT_EQ(back->m_FloatValues[1], 0.0f); // -1: not copied
    EXPECT_EQ(back->m_FloatValues[0], 0.0f); // integer into float: skipped

    // A constant read from data may name slots its own type counts do not hold: such an
    // entry is skipped instead of writing past its array into the next one of the block.
    ValueArrayConstant* stray = MakeValueConstant({{2, kFloatType}, {4, kIntType}}, m_Allocator);
    stray->m_ValueArray[0].m_Index = 1; // the one float array holds slot 0 only
    ValueArray* guarded = CreateValueArray(*stray, m_Allocator);
    // The integer follows the single float in the block, so an unchecked write to float slot 1
    // would replace this 77 with the bits of 2.5.
    guarded->m_IntValues[0] = 77;
    const int32_t strayMap[2] = {1, -1};
    ValueArrayCopyToMapped(*source, *from, *stray, *guarded, strayMap);
    EXPECT_EQ(guarded->m_IntValues[0], 77);
    EXPECT_EQ(guarded->m_FloatValues[0], 0.0f);
    // Source entry 1, the float 2.5, is aimed at the stray entry, so the slot check is exercised
    // in this direction too.
    const int32_t strayFromMap[4] = {-1, 0, -1, -1};
    ValueArrayCopyFromMapped(*source, *from, *stray, *guarded, strayFromMap);
    EXPECT_EQ(guarded->m_IntValues[0], 77);
}

// The steps build on each other, so their order matters: each one starts from the flags that the
// previous one left in a.
TEST_F(ValueArrayTest, MasksCombineFlagByFlag)
{
    ValueArrayMask* a = Mask(false);
    ValueArrayMask* b = Mask(true);
    a->m_FloatValues[0] = 1;
    a->m_IntValues[0] = 1;
    b->m_IntValues[0] = 0;
    // The float flag is 1 in both masks and survives; the integer flag is 1 only in a and drops to
    // 0. The position flag was 0 in a, so the inversion that follows turns it into 1.
    AndValueArrayMask(*a, *b);
    EXPECT_EQ(a->m_FloatValues[0], 1);
    EXPECT_EQ(a->m_IntValues[0], 0);
    InvertValueArrayMask(*a);
    EXPECT_EQ(a->m_FloatValues[0], 0);
    EXPECT_EQ(a->m_PositionValues[0], 1);
    CopyValueArrayMask(*b, *a);
    // The inversion had left this flag at 0, so the 1 shows that the copy replaced it.
    EXPECT_EQ(a->m_FloatValues[0], 1);

    ValueArray* source = Values();
    ValueArray* destination = Values();
    source->m_FloatValues[0] = 3.0f;
    source->m_PositionValues[0] = float4(1, 1, 1, 0);
    source->m_BoolValues[0] = true;
    ClearValueArrayMask(*a);
    // Only the float is selected, so the changed position and boolean in the source must not reach
    // the destination.
    a->m_FloatValues[0] = 1;
    ValueArrayMaskedCopy(*source, *destination, *a);
    EXPECT_EQ(destination->m_FloatValues[0], 3.0f);
    EXPECT_EQ(destination->m_PositionValues[0], float4(0, 0, 0, 0));
    EXPECT_FALSE(destination->m_BoolValues[0]); // booleans are never copied by mask
}

// Each case feeds its inputs in order through ValueArrayAccumulate, then calls ValueArrayComplete
// once, with or without defaults.
TEST_F(ValueArrayTest, AccumulationWeighsInputsAndCompletesWithDefaults)
{
    // All components are positive, so -q has only negative ones, which the last case relies on.
    const float4 q = normalize(float4(0.1f, 0.2f, 0.3f, 0.9f));
    struct Input
    {
        float weight;
        float4 position;
        float4 rotation;
        float value;
        int32_t integer;
    };
    struct Case
    {
        const char* name;
        std::vector<Input> inputs;
        bool defaults;
        float4 position;
        float4 rotation;
        float value;
        int32_t integer;
    };
    const float4 d(4, 4, 4, 0);
    // In the first case the position x is 2 + 3 = 5 and the float 2 + 7.5 = 9.5. Without
    // hemisphere alignment, q and -q at 0.5 each would sum to zero. In the fourth case the weights
    // total only 0.9 and there are no defaults, so the position stays at 0.9 * d = 3.6 per axis,
    // while the rotation is still normalized back to q.
    const Case cases[] = {
        {"one input at 0.25", {{0.25f, float4(8, 0, 0, 0), q, 8.0f, 1}}, true, float4(0.25f * 8 + 0.75f * 4, 3, 3, 0),
         normalize(q * 0.25f + QuaternionIdentity() * 0.75f), 0.25f * 8 + 0.75f * 10, 1},
        {"q and -q", {{0.5f, float4(0, 0, 0, 0), q, 0, 1}, {0.5f, float4(0, 0, 0, 0), -q, 0, 2}}, false, float4(0, 0, 0, 0), q, 0, 1},
        {"a later equal weight loses the integer", {{0.5f, d, q, 0, 3}, {0.5f, d, q, 0, 4}}, false, d, q, 0, 3},
        {"a later larger weight wins the integer", {{0.4f, d, q, 0, 3}, {0.5f, d, q, 0, 4}}, false, d * 0.9f, q, 0, 4},
        {"a first input with all components negative enters negated", {{1.0f, d, -q, 0, 1}}, false, d, q, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh array holds an identity rotation, which would tilt the result if the first input
        // did not wipe it; the cleared mask below triggers that reset.
        ValueArray* sum = Values();
        ValueArrayMask* sumMask = Mask(false);
        ValueArrayWeight* weights = CreateValueArrayWeight(*m_Constant, m_Allocator);
        ValueArrayMask* inputMask = Mask(true);
        for (const Input& in : c.inputs)
        {
            ValueArray* input = Values();
            input->m_PositionValues[0] = in.position;
            input->m_QuaternionValues[0] = in.rotation;
            input->m_FloatValues[0] = in.value;
            input->m_IntValues[0] = in.integer;
            ValueArrayAccumulate(*sum, *weights, *sumMask, *input, *inputMask, in.weight);
        }
        ValueArray* defaults = Values();
        defaults->m_PositionValues[0] = d;
        defaults->m_FloatValues[0] = 10.0f;
        // An integer of 99 in the result would mean that completion had written integers.
        defaults->m_IntValues[0] = 99;
        ValueArrayComplete(*sum, *sumMask, *weights, c.defaults ? defaults : nullptr);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(sum->m_PositionValues[0][i], c.position[i], 1e-5f);
        }
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(sum->m_QuaternionValues[0][i], c.rotation[i], 1e-5f);
        }
        EXPECT_NEAR(sum->m_FloatValues[0], c.value, 1e-5f);
        EXPECT_EQ(sum->m_IntValues[0], c.integer); // integers are never completed
    }
}

TEST_F(ValueArrayTest, LayersBlendOverrideAndAdditiveAgainstTheUntouchedBase)
{
    // A turn of 45 degrees about the y axis, as the components are the sine and cosine of 22.5
    // degrees.
    const float4 half = normalize(float4(0, 0.3826834f, 0, 0.9238795f));
    // The flag masked is true when the layer mask selects the values; false means that the layer
    // must change nothing.
    struct Case
    {
        const char* name;
        bool additive;
        float weight;
        bool masked;
        float4 position;
        float value;
        int32_t integer;
        float4 rotation;
    };
    // Base: position (2, 0, 0), float 1, integer 5, rotation identity; layer: (4, 0, 0), 3, 7, half.
    const Case cases[] = {
        {"override at 0.5 keeps integers", false, 0.5f, true, float4(3, 0, 0, 0), 2.0f, 5, normalize(QuaternionIdentity() + (half - QuaternionIdentity()) * 0.5f)},
        {"override at 0.51 replaces integers", false, 0.51f, true, float4(2 + 2 * 0.51f, 0, 0, 0), 3 * 0.51f + 0.49f, 7,
         normalize(QuaternionIdentity() + (half - QuaternionIdentity()) * 0.51f)},
        {"override at full weight", false, 1.0f, true, float4(4, 0, 0, 0), 3.0f, 7, half},
        {"a weight that is not a number is full, but not above 0.5", false, std::nanf(""), true, float4(4, 0, 0, 0), 3.0f, 5, half},
        {"additive at 0 leaves the base", true, 0.0f, true, float4(2, 0, 0, 0), 1.0f, 5, QuaternionIdentity()},
        {"additive at 1", true, 1.0f, true, float4(6, 0, 0, 0), 4.0f, 7, half},
        {"an unmasked layer leaves the output", false, 1.0f, false, float4(-1, 0, 0, 0), -1.0f, -1, float4(0, 0, 0, 0)},
    };
    // At 0.51 the position x is 2 + 2 * 0.51 = 3.02 and the float 1.53 + 0.49 = 2.02, and the
    // integer switches to 7. Additive at 1 gives 2 + 4 = 6 and 1 + 3 = 4, but the integer becomes
    // 7, not 12.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueArray* base = Values();
        base->m_PositionValues[0] = float4(2, 0, 0, 0);
        base->m_FloatValues[0] = 1.0f;
        base->m_IntValues[0] = 5;
        ValueArray* layer = Values();
        layer->m_PositionValues[0] = float4(4, 0, 0, 0);
        layer->m_FloatValues[0] = 3.0f;
        layer->m_IntValues[0] = 7;
        layer->m_QuaternionValues[0] = half;
        ValueArray* output = Values();
        // The output starts with values unlike the base, so blending against it instead of the
        // base would give wrong numbers. They also show that an unselected layer writes nothing.
        output->m_PositionValues[0] = float4(-1, 0, 0, 0);
        output->m_FloatValues[0] = -1.0f;
        output->m_IntValues[0] = -1;
        output->m_QuaternionValues[0] = float4(0, 0, 0, 0);
        // All flags start at 1, as before the first layer, which makes the base the previous
        // value.
        ValueArrayMask* untouched = Mask(true);
        ValueArrayBlendLayer(*base, *layer, *Mask(c.masked), c.additive, *output, *untouched, c.weight);
        EXPECT_NEAR(output->m_PositionValues[0].x, c.position.x, 1e-5f);
        EXPECT_NEAR(output->m_FloatValues[0], c.value, 1e-5f);
        EXPECT_EQ(output->m_IntValues[0], c.integer);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(output->m_QuaternionValues[0][i], c.rotation[i], 1e-5f);
        }
        EXPECT_EQ(untouched->m_FloatValues[0], c.masked ? 0 : 1); // a later layer still blends against the base
    }
}

// The first half turns values into differences against a reference; the second half adds a
// weighted difference to an output.
TEST_F(ValueArrayTest, ReferenceDifferencesSubtractAndAddBack)
{
    const float4 q = normalize(float4(0.2f, 0, 0, 0.98f));
    ValueArray* reference = Values();
    reference->m_PositionValues[0] = float4(1, 1, 1, 0);
    reference->m_QuaternionValues[0] = q;
    reference->m_FloatValues[0] = 2.0f;
    reference->m_IntValues[0] = 3;
    ValueArray* values = Values();
    values->m_PositionValues[0] = float4(3, 1, 1, 0);
    values->m_QuaternionValues[0] = q;
    values->m_FloatValues[0] = 5.0f;
    values->m_IntValues[0] = 8;
    ValueArraySubtractReference(*reference, *values, *Mask(true));
    EXPECT_EQ(values->m_PositionValues[0], float4(2, 0, 0, 0));
    // Value and reference hold the same rotation, so conj(q) * q is the identity with w = 1.
    EXPECT_NEAR(values->m_QuaternionValues[0].w, 1.0f, 1e-6f);
    EXPECT_EQ(values->m_FloatValues[0], 3.0f);
    // Subtracting the reference would give 5; the integer must stay at 8.
    EXPECT_EQ(values->m_IntValues[0], 8);

    // output + 0.5 (a - b)
    ValueArray* a = Values();
    a->m_FloatValues[0] = 4.0f;
    a->m_QuaternionValues[0] = normalize(float4(0, 0, 0.5f, 0.866f));
    ValueArray* output = Values();
    output->m_FloatValues[0] = 1.0f;
    // The fresh array passed as b has zero floats and an identity rotation, so the difference is a
    // itself, and the float becomes 1 + 0.5 * 4 = 3.
    ValueArrayAddWeightedDifference(*a, *Values(), *output, *Mask(true), 0.5f);
    EXPECT_EQ(output->m_FloatValues[0], 3.0f);
    // The output rotation starts as the identity, so the result is just the weighted rotation of
    // a.
    EXPECT_NEAR(output->m_QuaternionValues[0].z, WeightedRotation(a->m_QuaternionValues[0], 0.5f).z, 1e-6f);
}
} // namespace vudarav::valuearraytests
