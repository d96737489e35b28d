/*
 * Checks how the bindings of several clips merge into shared slots, which transform properties
 * count as constant, and how each clip's maps point from slots back to its curves. The tests
 * describe clips as lists of bindings plus animated and constant curves, build a set through the
 * fixture, and read the counts, lists and per-clip indices of the result. Curves are handed out in
 * binding order, so the order inside a clip's list decides the curve indices expected, while the
 * slot order comes from sorting.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include "Runtime/Animation/Testing/AnimationAssetTestSupport.h"
#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace animationtest;

namespace animationsetbindingstests
{
// The custom type matters for Euler curves, where it carries the rotation order: 14 is expected to
// come out as order 4 below.
GenericBinding Transform(uint32_t path, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding b;
    b.path = path;
    b.attribute = attribute;
    b.typeID = kTransformClassID;
    b.customType = customType;
    return b;
}

// Two such bindings share a slot when path, attribute, type and script agree, which the script
// field bound by two clips relies on.
GenericBinding Property(uint32_t path, uint32_t attribute, int32_t typeID, int32_t script = 0)
{
    GenericBinding b;
    b.path = path;
    b.attribute = attribute;
    b.typeID = typeID;
    b.script = script;
    return b;
}

// The clips and the allocator are members, so they outlive the set, which TearDown frees before
// the members are destroyed.
class AnimationSetBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModel(); }

    // A clip whose bindings take `animated` streamed curves first, then constant curves with
    // the given values.
    AnimationClip* Clip(const std::vector<GenericBinding>& bindings, uint32_t animated, const std::vector<float>& constants)
    {
        AnimationClip* clip = m_Objects.Make<AnimationClip>();
        // The baked curves are allocated from the clip's own blob allocator, separate from the one
        // that holds the set.
        vudarav::memory::ChainedAllocator& blob = clip->GetBlobAllocator();
        vudarav::ClipMuscleConstant& muscle = clip->GetOrCreateMuscleClipConstant();
        vudarav::Clip* baked = vudarav::animtest::ClipBuilder(blob).StreamedCurveCount(animated).Constants(constants).Build();
        muscle.m_Clip.Set(baked);
        clip->SetMuscleClipSize(1);
        // Order counts here: a binding's first curve is the sum of the value counts before it, so
        // an Euler rotation after a position starts at curve 3.
        for (const GenericBinding& b : bindings)
            clip->GetBindingConstant().genericBindings.push_back(b);
        return clip;
    }

    // Frees the former set first, so pointers and references into an earlier result must not be
    // used after another call. On the first call the pointer is null, which the destroy function
    // accepts.
    AnimationSetBindings* Build(std::vector<AnimationClip*> clips)
    {
        DestroyAnimationSetBindings(m_Bindings, m_Allocator);
        m_Bindings = CreateAnimationSetBindings(clips.data(), clips.size(), m_Allocator);
        return m_Bindings;
    }

    void TearDown() override { DestroyAnimationSetBindings(m_Bindings, m_Allocator); }

    ObjectScope m_Objects;
    vudarav::memory::VudaravAllocator m_Allocator{ kMemAnimation };
    AnimationSetBindings* m_Bindings = nullptr;
};

TEST_F(AnimationSetBindingsTest, QuaternionAndEulerCurvesOfOneBoneShareItsRotationSlot)
{
    // A quaternion takes 4 curves, while the other clip needs 3 for its position and 3 for its
    // Euler rotation, 6 in all.
    AnimationClip* quaternion = Clip({ Transform(7, kBindTransformRotation) }, 4, {});
    AnimationClip* euler = Clip({ Transform(9, kBindTransformPosition), Transform(7, kBindTransformEuler, 14) }, 6, {});
    AnimationSetBindings* bindings = Build({ quaternion, euler });
    ASSERT_NE(bindings, nullptr);
    ASSERT_EQ(bindings->m_TransformBindingCount, 2u);
    EXPECT_EQ(bindings->m_TransformBindings[0].attribute, kBindTransformPosition); // ordered by attribute
    EXPECT_EQ(bindings->m_TransformBindings[1].path, 7u);
    const vudarav::AnimationSet& set = *bindings->m_AnimationSet;
    ASSERT_EQ(set.m_ClipCount, 2u);
    const vudarav::ClipBindingIndices& first = set.m_ClipConstant[0].m_Bindings;
    const vudarav::ClipBindingIndices& second = set.m_ClipConstant[1].m_Bindings;
    // Indices are per kind, so entry 0 is the first rotation slot even though that rotation is the
    // second transform binding. The value is the clip's first curve, or -1 where the clip doesn't
    // drive the slot in that form.
    EXPECT_EQ(first.m_QuaternionIndex[0], 0);
    EXPECT_EQ(first.m_EulerIndex[0], -1);
    EXPECT_EQ(first.m_PositionIndex[0], -1);
    EXPECT_EQ(second.m_QuaternionIndex[0], -1);
    EXPECT_EQ(second.m_EulerIndex[0], 3); // after the 3 position curves
    EXPECT_EQ(second.m_RotationOrder[0], 4);
    EXPECT_EQ(second.m_PositionIndex[0], 0);
    EXPECT_EQ(set.m_ClipConstant[1].m_TotalUsedOptimizedCurveCount, 6u);
    EXPECT_EQ(set.m_IntegerRemapStride, 4);
    // The value constant: transforms by path under their kind's type.
    ASSERT_EQ(set.m_DynamicFullValuesConstant->m_Count, 2u);
    EXPECT_EQ(set.m_DynamicFullValuesConstant->m_ValueArray[1].m_ID, 7u);
    EXPECT_EQ(set.m_DynamicFullValuesConstant->m_ValueArray[1].m_Type, uint32_t(vudarav::kQuaternionType));
}

TEST_F(AnimationSetBindingsTest, ATransformPropertyConstantInEveryClipIsListedAfterTheAnimatedOnes)
{
    // The first clip stays the same in all cases; the second decides whether the scale remains
    // constant. One differing component, 4 instead of 3, is enough to make it animated.
    struct Case
    {
        const char* name;
        std::vector<float> secondConstants;
        uint32_t secondAnimated;
        size_t animatedTransforms;
        std::vector<float> constantValues;
    };
    const Case cases[] = {
        { "equal constants", { 1.0f, 2.0f, 3.0f }, 0, 1, { 1.0f, 2.0f, 3.0f } },
        { "one clip holds another constant", { 1.0f, 2.0f, 4.0f }, 0, 2, {} },
        { "one clip animates it", {}, 3, 2, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Position of path 5 is animated; scale of path 6 is constant in the first clip.
        AnimationClip* first = Clip({ Transform(5, kBindTransformPosition), Transform(6, kBindTransformScale) }, 3, { 1.0f, 2.0f, 3.0f });
        AnimationClip* second = Clip({ Transform(6, kBindTransformScale) }, c.secondAnimated, c.secondConstants);
        AnimationSetBindings* bindings = Build({ first, second });
        ASSERT_EQ(bindings->m_TransformBindingCount, 2u);
        EXPECT_EQ(bindings->m_TransformBindings[1].attribute, kBindTransformScale);
        // With equal constants just the position is animated, so the count is 1 and the scale
        // trails it; otherwise the count covers both bindings and no constant values are left.
        EXPECT_EQ(bindings->m_AnimatedTransformCount, c.animatedTransforms);
        EXPECT_EQ(std::vector<float>(bindings->m_ConstantValues, bindings->m_ConstantValues + bindings->m_ConstantValueCount),
                  c.constantValues);
    }
}

// A constant property that sorts before the last animated one lies inside the animated run: it
// is evaluated like the animated ones, and its values still lead the constant values, ahead of
// those of the bindings from the animated count on.
TEST_F(AnimationSetBindingsTest, AConstantPropertyInsideTheAnimatedRunKeepsItsConstantValuesFirst)
{
    // The position of path 5 is constant, the scale of path 6 animated, the rotation of path 7
    // constant; positions sort first, then rotations, then scales... by attribute.
    AnimationClip* clip = Clip({ Transform(6, kBindTransformScale), Transform(5, kBindTransformPosition), Transform(7, kBindTransformRotation) }, 3,
                               { 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f });
    // The scale takes the 3 animated curves, then the 7 constants split into 3 for the position
    // and 4 for the rotation. Sorted, the animated scale comes last, so the animated count takes
    // in both constants before it.
    AnimationSetBindings* bindings = Build({ clip });
    ASSERT_EQ(bindings->m_TransformBindingCount, 3u);
    EXPECT_EQ(bindings->m_TransformBindings[0].attribute, kBindTransformPosition);
    EXPECT_EQ(bindings->m_TransformBindings[1].attribute, kBindTransformRotation);
    EXPECT_EQ(bindings->m_TransformBindings[2].attribute, kBindTransformScale);
    EXPECT_EQ(bindings->m_AnimatedTransformCount, 3u);
    EXPECT_EQ(std::vector<float>(bindings->m_ConstantValues, bindings->m_ConstantValues + bindings->m_ConstantValueCount),
              (std::vector<float>{ 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f }));
    // The 3 position and 4 rotation values all belong to the animated run, so the trailing part
    // starts at 7, the end of the array.
    EXPECT_EQ(FirstTrailingConstantValue(*bindings), 7u) << "no binding follows the animated run";
}

TEST_F(AnimationSetBindingsTest, OnlyGenericPropertiesGetSlots)
{
    // The humanoid curve gets no slot but still uses up curve 0, which pushes the script field to
    // curve 1 and the reference to curve 2.
    GenericBinding muscle = Property(0, 44, kAnimatorClassID);
    muscle.customType = kBindHumanoidCurve;
    GenericBinding reference = Property(3, 0xBEEF, 212);
    reference.isPPtrCurve = 1;
    const int32_t kScript = 4242;
    AnimationClip* first = Clip({ muscle, Property(1, 0xA1, 114, kScript), reference }, 3, {});
    AnimationClip* second = Clip({ Property(1, 0xA1, 114, kScript), Transform(2, 77) }, 2, {});
    first->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(first));
    // The null clip in the middle keeps its entry, so clip indices in the set match those of the
    // input list.
    AnimationSetBindings* bindings = Build({ first, nullptr, second });
    EXPECT_EQ(bindings->m_FloatBindingCount, 1u); // the script field, once for both clips
    EXPECT_EQ(bindings->m_ReferenceBindingCount, 1u);
    EXPECT_EQ(bindings->m_TransformBindingCount, 0u); // transform attribute 77 names no kind
    const vudarav::AnimationSet& set = *bindings->m_AnimationSet;
    ASSERT_EQ(set.m_ClipCount, 3u);
    EXPECT_EQ(set.m_ClipConstant[1].m_Clip, nullptr);
    EXPECT_EQ(set.m_ClipConstant[0].m_Bindings.m_FloatIndex[0], 1);
    // The same slot maps to curve 0 here because the script field is the second clip's first
    // binding.
    EXPECT_EQ(set.m_ClipConstant[2].m_Bindings.m_FloatIndex[0], 0);
    EXPECT_EQ(set.m_ClipConstant[0].m_Bindings.m_IntIndex[0], 2);
    EXPECT_EQ(set.m_ClipConstant[0].m_Bindings.m_IntValueCount, 1u);
    EXPECT_EQ(set.m_ClipConstant[2].m_Bindings.m_IntIndex[0], -1);

    // Only null clips: empty lists and entries without clips.
    AnimationSetBindings* none = Build({ nullptr, nullptr });
    EXPECT_EQ(none->m_FloatBindingCount + none->m_ReferenceBindingCount + none->m_TransformBindingCount, 0u);
    ASSERT_EQ(none->m_AnimationSet->m_ClipCount, 2u);
    EXPECT_EQ(none->m_AnimationSet->m_ClipConstant[0].m_Clip, nullptr);
    EXPECT_EQ(none->m_AnimationSet->m_GravityWeightIndex, -1);
}

TEST_F(AnimationSetBindingsTest, BindingsPastTheClipsCurvesMapNothing)
{
    // Three position bindings (9 curves) over a clip of 4 curves: only the first maps.
    AnimationClip* clip = Clip({ Transform(1, kBindTransformPosition), Transform(2, kBindTransformPosition), Transform(3, kBindTransformPosition) },
                               4, {});
    AnimationSetBindings* bindings = Build({ clip });
    const vudarav::ClipBindingIndices& maps = bindings->m_AnimationSet->m_ClipConstant[0].m_Bindings;
    ASSERT_EQ(bindings->m_TransformBindingCount, 3u);
    // The first binding takes curves 0 to 2. The second would need 3 to 5, but the clip ends after
    // curve 3, so a binding that fits partly gets -1 just like one wholly outside. The slots
    // themselves still exist, as the count of 3 shows.
    EXPECT_EQ(maps.m_PositionIndex[0], 0);
    EXPECT_EQ(maps.m_PositionIndex[1], -1);
    EXPECT_EQ(maps.m_PositionIndex[2], -1);
    EXPECT_LE(bindings->m_AnimationSet->m_ClipConstant[0].m_TotalUsedOptimizedCurveCount, 4u);
}
} // namespace animationsetbindingstests
