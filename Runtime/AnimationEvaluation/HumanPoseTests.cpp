/*
 * Checks the pose operations mainly through round trips and known slots: mirror twice, subtract
 * then add, accumulate then complete. MakeTestPose supplies the input and ExpectSamePose compares
 * the results, while single expectations pin down slots that a round trip alone could not prove.
 * The remaining tests cover default humanoid records, the lookup of animation channels by name
 * hash, and the hash itself. The channel names live in shared state that has to be built before a
 * lookup and can be released and rebuilt.
 */
#include "Runtime/AnimationEvaluation/HumanPose.h"

#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vudarav::humanposetests
{
// A pose with distinct values in every part the arithmetic touches.
HumanPose MakeTestPose()
{
    // Look-at values, goal weights and hints keep their defaults, as the pose arithmetic does not
    // touch them.
    HumanPose pose;
    // Rotations are normalised here because the operations under test normalise their results; an
    // input of another length would not come back unchanged.
    pose.m_RootX = xform(float4(1, 2, 3, 0), normalize(float4(0.1f, 0.2f, 0.3f, 0.9f)), float4(1, 1, 1, 1));
    for (int g = 0; g < human::kLastGoal; ++g)
        pose.m_GoalArray[g].m_X = xform(float4(0.5f * g, 1, -1, 0), normalize(float4(0.2f, -0.1f * g, 0.05f, 0.95f)), float4(1, 1, 1, 1));
    // Values run from 0.01 to 0.55 and none is zero, so a muscle that was skipped, cleared or
    // moved shows up.
    for (int i = 0; i < human::kLastDoF; ++i)
        pose.m_DoFArray[i] = 0.01f * static_cast<float>(i + 1);
    for (int i = 0; i < human::kLastHandDoF; ++i)
    {
        // The left hand is positive and the right negative, so an exchange of hands cannot go
        // unnoticed.
        pose.m_LeftHandPose.m_DoFArray[i] = 0.1f + 0.01f * i;
        pose.m_RightHandPose.m_DoFArray[i] = -0.1f - 0.01f * i;
    }
    for (int i = 0; i < human::kLastTDoF; ++i)
        pose.m_TDoFArray[i] = float4(0.1f * i, 0.2f, 0.3f, 0);
    return pose;
}

// Compares root translation and rotation, muscles, fingers, translation degrees of freedom and
// goal rotations. The root rotation has to match in sign too; goalsUpToSign relaxes this for goals
// alone.
void ExpectSamePose(const HumanPose& a, const HumanPose& b, bool goalsUpToSign)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(a.m_RootX.t[i], b.m_RootX.t[i], 1e-6f);
        EXPECT_NEAR(a.m_RootX.q[i], b.m_RootX.q[i], 1e-6f);
    }
    for (int i = 0; i < human::kLastDoF; ++i)
        EXPECT_FLOAT_EQ(a.m_DoFArray[i], b.m_DoFArray[i]) << "muscle " << i;
    for (int i = 0; i < human::kLastHandDoF; ++i)
    {
        EXPECT_FLOAT_EQ(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
        EXPECT_FLOAT_EQ(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
    }
    for (int i = 0; i < human::kLastTDoF; ++i)
        for (int l = 0; l < 3; ++l)
            EXPECT_FLOAT_EQ(a.m_TDoFArray[i][l], b.m_TDoFArray[i][l]);
    for (int g = 0; g < human::kLastGoal; ++g)
    {
        // A negative dot product means the two quaternions lie on opposite sides, where q and -q
        // are still the same rotation, so b is flipped before comparing components.
        const float sign = goalsUpToSign && dot(a.m_GoalArray[g].m_X.q, b.m_GoalArray[g].m_X.q) < 0.0f ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(a.m_GoalArray[g].m_X.q[i], sign * b.m_GoalArray[g].m_X.q[i], 1e-5f) << "goal " << g;
    }
}

TEST(Human, ADefaultHumanHasNormalisedMassesAndNoBones)
{
    Human human;
    // Mass fractions: each default raw mass over their sum, 82.5 for the table's values.
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[human::kHips], 12.0f / 82.5f);
    float sum = 0.0f;
    for (float mass : human.m_HumanBoneMass)
        sum += mass;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // The eyes and jaw carry no mass, so they add nothing to the sum checked above.
    for (int bone : {human::kLeftEye, human::kRightEye, human::kJaw})
        EXPECT_EQ(human.m_HumanBoneMass[bone], 0.0f);
    EXPECT_EQ(human.m_HumanBoneIndex[0], -1);
    EXPECT_EQ(human.m_ColliderIndex[24], -1);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_EQ(human.m_RootX.s, float4(1, 1, 1, 1));
    Handle handle;
    // These fields are compared as unsigned, where 0xFFFFFFFF has the same bits as the -1 used by
    // the indices above.
    EXPECT_EQ(handle.m_ParentHumanIndex, 0xFFFFFFFFu);
    EXPECT_EQ(handle.m_ID, 0xFFFFFFFFu);
    Collider collider;
    EXPECT_EQ(collider.m_Type, 1u);
    EXPECT_EQ(collider.m_MaxLimitZ, 0.0f);
}

TEST(HumanPose, TablesAndTraitNames)
{
    EXPECT_EQ(GetTDoFBone(0), human::kSpine);
    // Index 7 is the last valid entry, and 8 is the first to give -1.
    EXPECT_EQ(GetTDoFBone(7), human::kRightShoulder);
    EXPECT_EQ(GetTDoFBone(8), -1);
    EXPECT_EQ(GetGoalRotationOffset(human::kLeftHandGoal), float4(0.70710701f, 0, 0.70710701f, 0));
    EXPECT_EQ(human::GetGoalBones(human::kRightFootGoal).middle, human::kRightLowerLeg);
    EXPECT_STREQ(GetFingerName(4), "Little");
    EXPECT_STREQ(GetPhalanxName(2), "Distal");
    EXPECT_STREQ(GetFingerMuscleName(1), "Spread");
    EXPECT_STREQ(GetBoneName(human::kUpperChest), "UpperChest");
    EXPECT_STREQ(GetMuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(GetMuscleName(54), "Right Hand In-Out");
    const HumanPoseMask full = FullHumanPoseMask();
    // Bits 69 and 70 share the third word, at positions 5 and 6. Its value of 63 sets positions 0
    // to 5, so 70 is the first clear bit.
    EXPECT_TRUE(full.Test(69));
    EXPECT_FALSE(full.Test(70));
    EXPECT_TRUE(HumanPoseMaskHasLeftFootGoal(full));
    HumanPoseMask none;
    EXPECT_FALSE(HumanPoseMaskHasRightFootGoal(none));
}

// A round trip alone would also pass if mirroring did nothing, so single slots are checked after
// the first pass.
TEST(HumanPose, MirroringTwiceRestoresThePose)
{
    const HumanPose original = MakeTestPose();
    HumanPose pose = original;
    HumanPoseMirror(pose);
    // Left and right limbs and hands trade places; the spine's left-right value changes sign.
    EXPECT_FLOAT_EQ(pose.m_DoFArray[21], original.m_DoFArray[29]);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[1], -original.m_DoFArray[1]);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[0], original.m_DoFArray[0]);
    EXPECT_FLOAT_EQ(pose.m_LeftHandPose.m_DoFArray[3], original.m_RightHandPose.m_DoFArray[3]);
    EXPECT_FLOAT_EQ(pose.m_RootX.t.x, -1.0f);
    // Slots 4 and 5 are the left and right upper legs: the right one's x of 0.5 arrives on the
    // left as -0.5.
    EXPECT_FLOAT_EQ(pose.m_TDoFArray[4].x, -original.m_TDoFArray[5].x);
    HumanPoseMirror(pose);
    ExpectSamePose(pose, original, true);
}

TEST(HumanPose, MaskedCopyResetsWhatTheMaskLeavesOut)
{
    const HumanPose source = MakeTestPose();
    HumanPose full = MakeTestPose();
    // The source holds 0.04 here, so the comparison passes only if the copy really overwrites this
    // muscle.
    full.m_DoFArray[3] = 9.0f;
    full.m_GoalArray[1].m_WeightT = 0.5f; // weights and hints are never copied
    HumanPoseMaskedCopy(full, source, FullHumanPoseMask());
    ExpectSamePose(full, source, false);
    EXPECT_EQ(full.m_GoalArray[1].m_WeightT, 0.5f);

    HumanPoseMask mask = FullHumanPoseMask();
    mask.word2 = 62; // bit 64, translation DoF 2, left out
    // The cleared bits are 4 for the muscle, 58 for the left hand goal and 60 for the left
    // fingers.
    mask.Set(human::kMaskDoFStartIndex + 3, false);
    mask.Set(human::kMaskGoalStartIndex + 2, false);
    mask.Set(human::kMaskLeftHand, false);
    // The destination starts with the same values as the source, so a zero afterwards proves that
    // the part was reset and not merely skipped.
    HumanPose partial = MakeTestPose();
    HumanPoseMaskedCopy(partial, source, mask);
    EXPECT_EQ(partial.m_TDoFArray[2], float4(0, 0, 0, 0));
    EXPECT_EQ(partial.m_TDoFArray[0].y, 0.2f);
    EXPECT_EQ(partial.m_TDoFArray[3].x, source.m_TDoFArray[3].x);
    EXPECT_EQ(partial.m_DoFArray[3], 0.0f);
    EXPECT_EQ(partial.m_DoFArray[4], source.m_DoFArray[4]);
    // A goal left out becomes the identity rotation, with w equal to 1, rather than all zeros.
    EXPECT_EQ(partial.m_GoalArray[2].m_X.q, float4(0, 0, 0, 1));
    EXPECT_EQ(partial.m_LeftHandPose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(partial.m_RightHandPose.m_DoFArray[0], source.m_RightHandPose.m_DoFArray[0]);
}

TEST(HumanPose, LayersBlendOnlyAboveZeroWeight)
{
    const HumanPose layer = MakeTestPose();
    struct Case
    {
        float weight;
        bool additive;
        float muscle; // muscle 10 of a cleared pose afterwards
    };
    // Muscle 10 of the layer is 0.11, and the cleared pose holds 0, so blending and adding at
    // weight 0.5 both give 0.055. The additive case at -1 must leave 0, where an unguarded sum
    // would give -0.11.
    const Case cases[] = {{0.0f, false, 0.0f}, {1.0f, false, layer.m_DoFArray[10]}, {0.5f, false, 0.5f * layer.m_DoFArray[10]},
                          {-1.0f, true, 0.0f}, {0.5f, true, 0.5f * layer.m_DoFArray[10]}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.weight);
        HumanPose pose;
        HumanPoseClear(pose);
        if (c.additive)
            HumanPoseAddLayer(pose, layer, FullHumanPoseMask(), c.weight);
        else
            HumanPoseBlendLayer(pose, layer, FullHumanPoseMask(), c.weight);
        EXPECT_FLOAT_EQ(pose.m_DoFArray[10], c.muscle);
        // At full weight blending copies the layer, so the whole pose can be compared, quaternion
        // signs included.
        if (c.weight == 1.0f)
            ExpectSamePose(pose, layer, false);
    }
    // Adding an identity layer with zero muscles at full weight changes nothing.
    HumanPose pose = MakeTestPose();
    HumanPose identity;
    HumanPoseAddLayer(pose, identity, FullHumanPoseMask(), 1.0f);
    ExpectSamePose(pose, layer, false);
}

TEST(HumanPose, AccumulatingOneHalfWeightInputCompletesHalfwayToTheIdentity)
{
    const HumanPose input = MakeTestPose();
    HumanPose sum;
    // A default pose starts with identity rotations, which would count as an extra input, so the
    // sum has to be zeroed first.
    HumanPoseZero(sum);
    EXPECT_EQ(sum.m_RootX.q, float4(0, 0, 0, 0));
    HumanPoseAccumulate(sum, input, 0.5f);
    HumanPoseCompleteAccumulation(sum, 0.5f);
    // The input supplies half the weight and the identity the other half, so the expected rotation
    // is their normalised mean.
    const float4 halfway = normalize(input.m_RootX.q * 0.5f + float4(0, 0, 0, 0.5f));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(sum.m_RootX.q[i], halfway[i], 1e-6f);
    // Muscles are not rescaled for the missing weight: 0.03 at weight 0.5 stays 0.015.
    EXPECT_FLOAT_EQ(sum.m_DoFArray[2], 0.5f * input.m_DoFArray[2]);
    EXPECT_EQ(sum.m_RootX.s, float4(1, 1, 1, 1));
}

TEST(HumanPose, AddingTheDifferenceOfTwoPosesRestoresTheFirst)
{
    const HumanPose a = MakeTestPose();
    HumanPose b = MakeTestPose();
    // Mirroring gives a second pose that differs in the root, limbs and hands, so the difference
    // is not trivial.
    HumanPoseMirror(b);
    HumanPose difference;
    HumanPoseSub(difference, a, b);
    HumanPose restored;
    // The base goes first and the difference second; swapping them would compose the transforms in
    // the wrong order.
    HumanPoseAdd(restored, b, difference);
    ExpectSamePose(restored, a, false);
    HumanPose weighted;
    HumanPoseWeight(weighted, a, 0.0f);
    EXPECT_EQ(weighted.m_RootX.t, float4(0, 0, 0, 0));
    EXPECT_NEAR(weighted.m_RootX.q.w, 1.0f, 1e-6f);
}

TEST(HumanoidCurveNames, ChannelsAreFoundByTheCRC32OfTheirNames)
{
    BuildHumanoidCurveNames();
    struct Case
    {
        const char* name;
        int32_t channel;
    };
    // The channels form consecutive blocks: four goals of 7 values from 14 to 41, 55 muscles from
    // 42 to 96, 40 finger values from 97 to 136, and 8 translations of 3 values from 137 to 160.
    // "Hips" names a bone, not a channel, so it is not found.
    const Case cases[] = {{"MotionT.x", 0},
                          {"RootQ.w", 13},
                          {"LeftFootT.x", 14},
                          {"RightHandQ.w", 41},
                          {"Spine Front-Back", 42},
                          {"Right Hand In-Out", 96},
                          {"LeftHand.Thumb.1 Stretched", 97},
                          {"RightHand.Little.3 Stretched", 136},
                          {"SpineTDOF.x", 137},
                          {"RightShoulderTDOF.z", 160},
                          {"", -1},
                          {"Hips", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindHumanoidCurveIndex(ComputeCRC32(c.name)), c.channel);
        if (c.channel >= 0)
        {
            EXPECT_STREQ(GetHumanoidCurveName(c.channel).c_str(), c.name);
        }
    }
    // After release a known name must miss, and after a rebuild it must return to the same
    // channel. The test ends with the names built.
    ReleaseHumanoidCurveNames();
    EXPECT_EQ(FindHumanoidCurveIndex(ComputeCRC32("RootQ.w")), -1);
    BuildHumanoidCurveNames();
    EXPECT_EQ(FindHumanoidCurveIndex(ComputeCRC32("RootQ.w")), 13);
}

TEST(Crc32, PathHashesJoinNamesWithASlash)
{
    uint32_t state = kCRC32InitialState;
    // The first name gets no leading slash; the second call adds one because the state already
    // holds a name. Finishing leaves the running state usable, so the path can go on growing.
    state = AppendPathCRC32(state, "Hips");
    EXPECT_EQ(FinishCRC32(state), ComputeCRC32("Hips"));
    state = AppendPathCRC32(state, "Spine");
    EXPECT_EQ(FinishCRC32(state), ComputeCRC32("Hips/Spine"));
    // This is the well-known check value of the standard CRC-32 for these nine digits, which ties
    // the hash to that variant.
    EXPECT_EQ(ComputeCRC32("123456789"), 0xCBF43926u);
}
} // namespace vudarav::humanposetests
