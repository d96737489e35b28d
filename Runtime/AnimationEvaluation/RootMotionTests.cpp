#include "Runtime/AnimationEvaluation/ClipRootMotion.h"
#include "Runtime/AnimationEvaluation/HumanPose.h"

#include "Runtime/AnimationEvaluation/AvatarEvaluation.h"
#include "Runtime/AnimationEvaluation/ClipHumanPose.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

namespace vudarav::rootmotiontests
{
using namespace vudarav::animtest;

void ExpectNear(const float4& a, const float4& b, int lanes = 3, float tolerance = 1e-4f)
{
    for (int i = 0; i < lanes; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "lane " << i;
}

MotionOutput Sample(float weight, float gravity, const float4& q, const float4& t)
{
    MotionOutput output;
    output.m_Velocity = t;
    output.m_GravityWeight = gravity;
    output.m_RootX = xform(t, q, float4(1, 1, 1, 1));
    output.m_LeftFootSpeedT = weight;
    return output;
}

TEST(MotionOutput, AccumulationWeighsAndNormalisationFillsTheIdentity)
{
    const float4 q1 = normalize(float4(0, 0.3f, 0, 0.95f));
    const float4 q2 = normalize(float4(0.2f, 0, 0, 0.98f));
    MotionOutput sum;
    ClearMotionOutputForAccumulation(sum);
    EXPECT_EQ(sum.m_RootX.q, float4(0, 0, 0, 0));
    const HumanPoseMask full = FullHumanPoseMask();
    AccumulateMotionOutput(sum, Sample(1.5f, 2.0f, q1, float4(1, 0, 0, 0)), true, true, full, 0.25f);
    AccumulateMotionOutput(sum, Sample(0.5f, 4.0f, q2, float4(0, 3, 0, 0)), true, true, full, 0.25f);
    NormalizeMotionOutput(sum, true, true, full, 0.5f);
    ExpectNear(sum.m_RootX.q, normalize(q1 * 0.25f + q2 * 0.25f + float4(0, 0, 0, 0.5f)), 4, 1e-6f);
    ExpectNear(sum.m_RootX.t, float4(0.25f, 0.75f, 0, 0));
    ExpectNear(sum.m_Velocity, float4(0.25f, 0.75f, 0, 0));
    EXPECT_FLOAT_EQ(sum.m_GravityWeight, (0.25f * 2.0f + 0.25f * 4.0f) / 0.5f);
    EXPECT_EQ(sum.m_LeftFootSpeedT, 1.5f); // the larger, whatever the weights
}

TEST(MotionOutput, OppositeRotationsAccumulateIntoOneHemisphere)
{
    const float4 q = normalize(float4(0.1f, 0.2f, 0.3f, 0.9f));
    MotionOutput sum;
    ClearMotionOutputForAccumulation(sum);
    AccumulateMotionOutput(sum, Sample(0, 0, q, float4()), true, false, HumanPoseMask(), 0.5f);
    AccumulateMotionOutput(sum, Sample(0, 0, -q, float4()), true, false, HumanPoseMask(), 0.5f);
    ExpectNear(sum.m_RootX.q, q, 4, 1e-6f); // 2 · 0.5 · q
}

TEST(MotionOutput, TheHumanoidMaskGatesTheMainPartAndTheFeet)
{
    MotionOutput source = Sample(1.0f, 1.0f, QuaternionIdentity(), float4(1, 2, 3, 0));
    source.m_LeftFootDeltaX.t = float4(5, 0, 0, 0);
    source.m_RightFootDeltaX.t = float4(6, 0, 0, 0);
    source.m_PivotWeight = 1.0f;
    struct Case
    {
        bool generic;
        bool humanoid;
        std::vector<int> bits;
        bool main;
        bool left;
        bool right;
        bool pivot;
    };
    const Case cases[] = {
        {false, false, {0, 56, 57}, false, false, false, false},
        {true, false, {}, true, false, false, false},
        {false, true, {56}, false, true, false, true},
        {false, true, {0, 57}, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits.size());
        HumanPoseMask mask;
        for (int bit : c.bits)
            mask.Set(bit, true);
        MotionOutput destination;
        CopyMotionOutput(destination, source, c.generic, c.humanoid, mask);
        EXPECT_EQ(destination.m_Velocity.y, c.main ? 2.0f : 0.0f);
        EXPECT_EQ(destination.m_RootX.t.z, c.main ? 3.0f : 0.0f);
        EXPECT_EQ(destination.m_LeftFootDeltaX.t.x, c.left ? 5.0f : 0.0f);
        EXPECT_EQ(destination.m_RightFootDeltaX.t.x, c.right ? 6.0f : 0.0f);
        EXPECT_EQ(destination.m_PivotWeight, c.pivot ? 1.0f : 0.0f);
        EXPECT_EQ(destination.m_DeltaTime, 0.0f); // the delta time is never copied
    }
    MotionOutput lerped;
    LerpMotionOutput(lerped, source, true, false, HumanPoseMask(), 1.5f);
    EXPECT_EQ(lerped.m_Velocity, source.m_Velocity);
    LerpMotionOutput(lerped, Sample(0, 0, QuaternionIdentity(), float4(3, 2, 1, 0)), true, false, HumanPoseMask(), 0.5f);
    ExpectNear(lerped.m_Velocity, float4(2, 2, 2, 0));
}

TEST(MotionOutput, DeltasAndVelocitiesConvertBothWays)
{
    MotionOutput output;
    EXPECT_EQ(GetMotionDeltaRotation(output), float4(0, 0, 0, 1));
    output.m_DeltaTime = 0.5f;
    const xform delta(float4(1, 0, 2, 0), normalize(float4(0, 0.2588190f, 0, 0.9659258f)), float4(1, 1, 1, 1));
    SetMotionVelocitiesFromDelta(output, delta);
    ExpectNear(output.m_Velocity, float4(2, 0, 4, 0));
    ExpectNear(output.m_AngularVelocity, float4(0, 0.5235988f / 0.5f, 0, 0));
    const xform back = GetMotionDeltaX(output);
    ExpectNear(back.t, delta.t);
    ExpectNear(back.q, delta.q, 4);
    output.m_DeltaTime = 0.0f;
    SetMotionVelocitiesFromDelta(output, delta);
    EXPECT_EQ(output.m_Velocity, float4(0, 0, 0, 0));
    EXPECT_EQ(output.m_AngularVelocity, float4(0, 0, 0, 0));
}

// A clip whose root moves along one axis from 0 at clip time 0 to 1 at clip time 1.
class ClipRootMotionTest : public ::testing::Test
{
protected:
    ClipMuscleConstant* MakeRootClip(bool loop, const std::vector<int>& channels, const std::vector<float>& stop)
    {
        ClipBuilder builder(m_Allocator);
        for (size_t i = 0; i < channels.size(); ++i)
            builder.Linear(static_cast<uint32_t>(i), 0.0f, channels[i] == kRootChannel + 6 ? 1.0f : 0.0f, 1.0f, stop[i]);
        ClipMuscleConstant* constant = MakeMuscleConstant(builder.Build(), 0.0f, 1.0f, m_Allocator);
        for (size_t i = 0; i < channels.size(); ++i)
            constant->m_IndexArray[channels[i]] = static_cast<int32_t>(i);
        constant->m_LoopTime = loop;
        return constant;
    }

    MotionOutput Step(const ClipMuscleConstant& constant, float from, float to, float speed, bool humanoid, bool mirror = false)
    {
        ClipInput input;
        input.m_PreviousTime = from;
        input.m_Time = to;
        input.m_Speed = speed;
        input.m_Mirror = mirror;
        const Clip& clip = *constant.m_Clip;
        const std::vector<float> previous = SampleAt(constant, clip, input, from);
        const std::vector<float> current = SampleAt(constant, clip, input, to);
        MotionOutput output;
        ComputeClipRootMotion(constant, input, previous.data(), current.data(), output, humanoid);
        return output;
    }

    std::vector<float> SampleAt(const ClipMuscleConstant& constant, const Clip& clip, const ClipInput& input, float normalizedTime)
    {
        float position = 0.0f;
        int32_t cycles = 0;
        const float time = ComputeClipTime(constant.m_LoopTime, input.m_Time < 0.0f, normalizedTime, constant.m_StartTime, constant.m_StopTime,
                                           constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed, position, cycles);
        ClipOutput* output = CreateClipOutput(clip, m_Allocator);
        EvaluateClip(clip, time, *CreateClipMemory(clip, GetClipCurveCount(clip), m_Allocator), *output);
        return std::vector<float>(output->m_Values, output->m_Values + output->m_Count);
    }

    memory::ChainedAllocator m_Allocator{1 << 16};
};

TEST_F(ClipRootMotionTest, ALoopingStepCarriesOverTheCycleBoundary)
{
    const ClipMuscleConstant& clip = *MakeRootClip(true, {kRootChannel + 2}, {1.0f});
    struct Case
    {
        float speed;
        float deltaZ;
        float deltaTime;
    };
    const Case cases[] = {{1.0f, 0.2f, 0.2f}, {-1.0f, -0.2f, 0.2f}, {0.0f, 0.0f, 0.0f}, {2.0f, 0.2f, 0.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        const MotionOutput output = Step(clip, 0.9f, 1.1f, c.speed, false);
        EXPECT_NEAR(output.m_DeltaTime, c.deltaTime, 1e-5f);
        EXPECT_NEAR(GetMotionDeltaPosition(output).z, c.deltaZ, 1e-4f);
        if (c.speed == 0.0f)
        {
            EXPECT_EQ(output.m_Velocity, float4(0, 0, 0, 0));
        }
        EXPECT_EQ(output.m_PivotWeight, 1.0f); // root-curve motion keeps its horizontal motion
    }
}

TEST_F(ClipRootMotionTest, AClipWithoutMotionOrRootCurvesLeavesTheResetOutput)
{
    const ClipMuscleConstant& clip = *MakeRootClip(false, {kMuscleChannel}, {1.0f});
    MotionOutput output = Step(clip, 0.0f, 0.5f, 1.0f, false);
    const MotionOutput reset;
    // Field by field: the struct's padding holds whatever its copies left there.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    EXPECT_TRUE(same(output.m_DeltaTime, reset.m_DeltaTime));
    EXPECT_TRUE(same(output.m_Velocity, reset.m_Velocity));
    EXPECT_TRUE(same(output.m_AngularVelocity, reset.m_AngularVelocity));
    EXPECT_TRUE(same(output.m_RootX, reset.m_RootX));
    EXPECT_TRUE(same(output.m_MotionX, reset.m_MotionX));
    EXPECT_TRUE(same(output.m_MotionStartX, reset.m_MotionStartX));
    EXPECT_TRUE(same(output.m_MotionStopX, reset.m_MotionStopX));
    EXPECT_TRUE(same(output.m_LeftFootDeltaX, reset.m_LeftFootDeltaX));
    EXPECT_TRUE(same(output.m_RightFootDeltaX, reset.m_RightFootDeltaX));
    EXPECT_TRUE(same(output.m_LeftFootSpeedT, reset.m_LeftFootSpeedT));
    EXPECT_TRUE(same(output.m_LeftFootSpeedQ, reset.m_LeftFootSpeedQ));
    EXPECT_TRUE(same(output.m_RightFootSpeedT, reset.m_RightFootSpeedT));
    EXPECT_TRUE(same(output.m_RightFootSpeedQ, reset.m_RightFootSpeedQ));
    EXPECT_TRUE(same(output.m_GravityWeight, reset.m_GravityWeight));
    EXPECT_TRUE(same(output.m_PivotWeight, reset.m_PivotWeight));
    EXPECT_TRUE(same(output.m_TargetX, reset.m_TargetX));
}

TEST_F(ClipRootMotionTest, MirroringAHumanoidStepNegatesSidewaysMotionAndYaw)
{
    const float yaw = 0.52359878f; // 30 degrees
    const std::vector<int> channels = {kRootChannel, kRootChannel + 2, kRootChannel + 4, kRootChannel + 6};
    const std::vector<float> stop = {1.0f, 1.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f)};
    ClipMuscleConstant& clip = *MakeRootClip(false, channels, stop);
    for (bool mirror : {false, true})
    {
        SCOPED_TRACE(mirror);
        clip.m_Mirror = mirror;
        const MotionOutput output = Step(clip, 0.0f, 1.0f, 1.0f, true);
        const xform delta = GetMotionDeltaX(output);
        // The translation is measured in the previous frame (identity here).
        ExpectNear(delta.t, float4(mirror ? -1.0f : 1.0f, 0, 1, 0));
        EXPECT_NEAR(output.m_AngularVelocity.y, mirror ? -yaw : yaw, 1e-4f);
        // Mirrored by the clip and again by the state: not mirrored.
        const MotionOutput twice = Step(clip, 0.0f, 1.0f, 1.0f, true, true);
        EXPECT_NEAR(twice.m_AngularVelocity.y, mirror ? yaw : -yaw, 1e-4f);
    }
}

// The avatar step carries the mirrored pose's foot goals by the mirrored feet's deltas: the
// delta must take the mirrored pose's goal at the previous time onto its goal at the current
// time. The mirrored pose turns its feet goals half about y, so the feet of the step do too;
// without that turn the goal of a foot stepping forward would be carried backwards.
TEST_F(ClipRootMotionTest, AMirroredFootDeltaCarriesTheMirroredPosesGoalBetweenItsTwoPlaces)
{
    const int right = kGoalChannel + 7 * human::kRightFootGoal;
    ClipBuilder builder(m_Allocator);
    builder.Linear(0, 0.0f, 0.2f, 1.0f, 0.2f); // the right foot stands 0.2 to the side
    builder.Linear(1, 0.0f, 0.0f, 1.0f, 1.0f); // and steps 1 forward
    builder.Linear(2, 0.0f, 1.0f, 1.0f, 1.0f);
    builder.Linear(3, 0.0f, 1.0f, 1.0f, 1.0f);
    ClipMuscleConstant* constant = MakeMuscleConstant(builder.Build(), 0.0f, 1.0f, m_Allocator);
    constant->m_IndexArray[right + 0] = 0;
    constant->m_IndexArray[right + 2] = 1;
    constant->m_IndexArray[right + 6] = 2;
    constant->m_IndexArray[kRootChannel + 6] = 3;
    constant->m_Mirror = true;
    const MotionOutput output = Step(*constant, 0.0f, 1.0f, 1.0f, true);

    HumanPose previous, current;
    previous.m_GoalArray[human::kRightFootGoal].m_X = xform(float4(0.2f, 0, 0, 0), QuaternionIdentity(), float4(1, 1, 1, 1));
    current.m_GoalArray[human::kRightFootGoal].m_X = xform(float4(0.2f, 0, 1, 0), QuaternionIdentity(), float4(1, 1, 1, 1));
    HumanPoseMirror(previous);
    HumanPoseMirror(current);
    const xform& goalBefore = previous.m_GoalArray[human::kLeftFootGoal].m_X;
    const xform& goalNow = current.m_GoalArray[human::kLeftFootGoal].m_X;
    ExpectNear(goalNow.t, float4(-0.2f, 0, 1, 0));
    const xform carried = mul(goalNow, invmul(output.m_LeftFootDeltaX, xform()));
    ExpectNear(carried.t, goalBefore.t);
    ExpectNear(carried.q, goalBefore.q, 4);
    // The mirrored foot moved one unit, as the clip's foot did.
    EXPECT_NEAR(output.m_LeftFootSpeedT, 1.0f, 1e-4f);
}

TEST_F(ClipRootMotionTest, BakeOptionsShapeTheRootMotion)
{
    const std::vector<int> channels = {kRootChannel, kRootChannel + 1, kRootChannel + 4, kRootChannel + 6};
    const std::vector<float> stop = {1.0f, 2.0f, std::sin(0.25f), std::cos(0.25f)};
    ClipMuscleConstant& clip = *MakeRootClip(false, channels, stop);
    clip.m_KeepOriginalPositionY = false;
    {
        const MotionOutput output = Step(clip, 0.0f, 1.0f, 1.0f, false);
        EXPECT_NEAR(GetMotionDeltaPosition(output).y, 2.0f, 1e-4f);
        EXPECT_NEAR(output.m_AngularVelocity.y, 0.5f, 1e-4f);
    }
    clip.m_LoopBlendPositionY = true;
    clip.m_LoopBlendOrientation = true;
    {
        const MotionOutput output = Step(clip, 0.0f, 1.0f, 1.0f, false);
        EXPECT_NEAR(GetMotionDeltaPosition(output).y, 0.0f, 1e-6f);
        EXPECT_NEAR(GetMotionDeltaPosition(output).x, 1.0f, 1e-4f);
        EXPECT_EQ(output.m_AngularVelocity, float4(0, 0, 0, 0));
        // What the motion no longer carries stays in the pose.
        EXPECT_NEAR(output.m_RootX.t.y, 2.0f, 1e-4f);
    }
    clip.m_LoopBlendPositionXZ = true;
    EXPECT_EQ(Step(clip, 0.0f, 1.0f, 1.0f, false).m_PivotWeight, 0.0f);

    ClipInput relative;
    relative.m_Time = 0.5f;
    relative.m_RelativeToStart = true;
    const std::vector<float> values = SampleAt(clip, *clip.m_Clip, relative, 0.5f);
    MotionOutput output;
    ComputeClipRootMotion(clip, relative, values.data(), values.data(), output, false);
    EXPECT_EQ(output.m_MotionStartX.t, float4(0, 0, 0, 0));
    EXPECT_EQ(output.m_MotionStartX.q, float4(0, 0, 0, 1));
}

TEST_F(ClipRootMotionTest, HumanPosesFillFromTheChannelsAndPlaceGoalsInMotionSpace)
{
    // Curves: the left foot goal's T.z and muscle 5.
    ClipBuilder builder(m_Allocator);
    builder.Linear(0, 0.0f, 1.0f, 1.0f, 1.0f).Linear(1, 0.0f, 0.5f, 1.0f, 0.5f);
    ClipMuscleConstant& clip = *MakeMuscleConstant(builder.Build(), 0.0f, 1.0f, m_Allocator);
    clip.m_IndexArray[kGoalChannel + 2] = 0;
    clip.m_IndexArray[kMuscleChannel + 5] = 1;
    const float values[2] = {1.0f, 0.5f};
    HumanPose pose;
    GetHumanPoseFromValues(clip, values, pose);
    EXPECT_EQ(pose.m_RootX.q, float4(0, 0, 0, 1)); // no root rotation curves
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(pose.m_DoFArray[5], 0.5f);
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t, float4(0, 0, 1, 0));

    MotionOutput motion;
    motion.m_RootX.t = float4(0, 1, 0, 0);
    ClipInput input;
    input.m_Time = 0.5f;
    EvaluateHumanPoseFromClip(clip, input, values, motion, pose);
    ExpectNear(pose.m_GoalArray[0].m_X.t, float4(0, 1, 1, 0));
    EXPECT_EQ(pose.m_DoFArray[5], 0.5f);

    // Mirrored by the clip and by the state: not mirrored; by one of them: mirrored.
    clip.m_Mirror = true;
    input.m_Mirror = true;
    EvaluateHumanPoseFromClip(clip, input, values, motion, pose);
    EXPECT_EQ(pose.m_DoFArray[5], 0.5f);
    input.m_Mirror = false;
    EvaluateHumanPoseFromClip(clip, input, values, motion, pose);
    EXPECT_EQ(pose.m_DoFArray[5], -0.5f); // a chest left-right muscle changes sign
    ExpectNear(pose.m_GoalArray[1].m_X.t, float4(0, 1, 1, 0)); // the left foot became the right one

    HumanPose start;
    GetHumanPoseFromStartValues(clip, clip.m_ValueArrayDelta.Get(), start);
    EXPECT_EQ(start.m_DoFArray[5], 0.5f);
}
} // namespace vudarav::rootmotiontests

namespace vudarav::rootmotiontests
{
// The records of one humanoid (or generic) avatar's evaluation, made as the animator makes them.
struct AvatarStep
{
    explicit AvatarStep(bool humanoid)
        : rig(MakeHumanRig(allocator)), avatar(humanoid ? rig.avatar : MakeGenericAvatar({ "A" }, allocator)),
          workspace(CreateAvatarWorkspace(*avatar, true, allocator)), input(CreateAvatarInput(allocator)), memory(CreateAvatarMemory(allocator)),
          output(CreateAvatarOutput(*avatar, allocator))
    {
        workspace->m_MotionOutput = allocator.Construct<MotionOutput>();
    }
    memory::ChainedAllocator allocator{ 1 << 16 };
    HumanRig rig;
    AvatarConstant* avatar;
    AvatarWorkspace* workspace;
    AvatarInput* input;
    AvatarMemory* memory;
    AvatarOutput* output;
};

// Root motion moves the avatar in its own frame: 1 unit a second along z for 0.5 s, the avatar
// turned 90 degrees about +Y, goes 0.5 along x; the first evaluation stays marked while the time
// step is 0 and is cleared by the first step that moves.
TEST(AvatarSteps, RootMotionMovesTheAvatarInItsOwnFrame)
{
    AvatarStep step(false);
    MotionOutput& motion = *step.workspace->m_MotionOutput;
    motion.m_Velocity = float4(0.0f, 0.0f, 1.0f, 0.0f);
    motion.m_DeltaTime = 0.5f;
    step.memory->m_AvatarX.q = float4(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    ApplyRootMotion(*step.avatar, *step.workspace, *step.memory);
    ExpectNear(step.memory->m_AvatarX.t, float4(0.5f, 0.0f, 0.0f, 0.0f));
    UpdateFirstEval(*step.memory, 0.0f);
    EXPECT_TRUE(step.memory->m_FirstEval);
    UpdateFirstEval(*step.memory, 0.02f);
    EXPECT_FALSE(step.memory->m_FirstEval);
}

// Root motion composes the avatar's rotation with the step's turn as a plain product: a rotation
// that has drifted off unit length stays off it (both the generic and the humanoid step), so the
// turn is exactly the clip's and nothing here rescales what the caller stored.
TEST(AvatarSteps, RootMotionTurnsTheAvatarByAPlainProduct)
{
    const float h = std::sqrt(0.5f);
    for (const bool humanoid : { false, true })
    {
        SCOPED_TRACE(humanoid);
        AvatarStep step(humanoid);
        MotionOutput& motion = *step.workspace->m_MotionOutput;
        motion.m_DeltaTime = 0.5f;
        motion.m_AngularVelocity = float4(0.0f, 3.14159265f, 0.0f, 0.0f); // a quarter turn about +Y in the step
        step.memory->m_AvatarX.q = float4(0.0f, 0.0f, 0.0f, 2.0f);
        const float4 expected(0.0f, 2.0f * h, 0.0f, 2.0f * h);
        if (humanoid)
        {
            ApplyHumanRootMotion(*step.avatar, *step.input, *step.memory, *step.output, *step.workspace);
            ExpectNear(step.output->m_AvatarX.q, expected, 4);
        }
        ApplyRootMotion(*step.avatar, *step.workspace, *step.memory);
        ExpectNear(step.memory->m_AvatarX.q, expected, 4);
    }
}

// The chain copies move one chain of a skeleton between a pose and the value array: from node a
// up to, not including, node b; a node mapped to -1 is left alone; the binding and the default
// pose are taken at the node's mapped index, a component without a value from the default.
TEST(AvatarSteps, TheChainCopiesStopBelowTheStopNodeAndSkipUnmappedNodes)
{
    memory::ChainedAllocator allocator{ 1 << 14 };
    const Skeleton* skeleton = MakeChain(5, allocator); // 0 <- 1 <- 2 <- 3 <- 4
    const auto marker = [](float v) { return xform(float4(v, 0, 0, 0), float4(0, 0, 0, 1), float4(v, v, v, 0)); };
    SkeletonPose* defaults = CreateSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 0; i < 5; ++i)
        defaults->m_X[i] = marker(10.0f + float(i));
    ValueArray values;
    SetArray(values.m_PositionCount, values.m_PositionValues, std::vector<float4>{ float4(1, 0, 0, 0), float4(2, 0, 0, 0), float4(3, 0, 0, 0) },
             allocator);
    SetArray(values.m_QuaternionCount, values.m_QuaternionValues, std::vector<float4>(3, float4(0, 0, 0, 1)), allocator);
    SetArray(values.m_ScaleCount, values.m_ScaleValues, std::vector<float4>(3, float4(1, 1, 1, 0)), allocator);
    // Bindings 0..2: binding 1 animates no scale.
    const SkeletonTQSMap map[3] = { { 0, 0, 0 }, { 1, 1, -1 }, { 2, 2, 2 } };
    // Node 4 -> binding 0, node 3 unmapped, node 2 -> binding 1, node 1 -> binding 2.
    const int32_t nodeToMap[5] = { -1, 2, 1, -1, 0 };

    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 0; i < 5; ++i)
        pose->m_X[i] = marker(-1.0f);
    SkeletonChainFromValues(*skeleton, *defaults, values, map, nodeToMap, *pose, 4, 1);
    ExpectNear(pose->m_X[4].t, float4(1, 0, 0, 0));
    ExpectNear(pose->m_X[3].t, float4(-1, 0, 0, 0)); // unmapped: untouched
    ExpectNear(pose->m_X[2].t, float4(2, 0, 0, 0));
    ExpectNear(pose->m_X[2].s, float4(11, 11, 11, 0)); // no scale value: the default at mapped index 1
    ExpectNear(pose->m_X[1].t, float4(-1, 0, 0, 0)); // the stop node
    ExpectNear(pose->m_X[0].t, float4(-1, 0, 0, 0));

    for (uint32_t i = 0; i < 5; ++i)
        pose->m_X[i] = marker(20.0f + float(i));
    ValuesFromSkeletonChain(*skeleton, *pose, map, nodeToMap, values, 3, 1);
    ExpectNear(values.m_PositionValues[0], float4(1, 0, 0, 0)); // node 4 lies below the chain's start
    ExpectNear(values.m_PositionValues[1], float4(22, 0, 0, 0));
    ExpectNear(values.m_PositionValues[2], float4(3, 0, 0, 0)); // node 1 is the stop node
    ExpectNear(values.m_ScaleValues[1], float4(1, 1, 1, 0));    // binding 1 has no scale slot

    // With no stop node inside the chain the copy runs up to the root.
    ValuesFromSkeletonChain(*skeleton, *pose, map, nodeToMap, values, 4, -1);
    ExpectNear(values.m_PositionValues[0], float4(24, 0, 0, 0));
    ExpectNear(values.m_PositionValues[2], float4(21, 0, 0, 0));
}

// The foot pivot: with both feet still the pivot weight is 0.5 and the pivot the feet's midpoint;
// a moving left foot takes the weight towards the right (standing) foot. The first evaluation
// corrects nothing; later ones carry the step by the pivot's slip.
TEST(AvatarSteps, ThePivotWeighsTheStandingFoot)
{
    AvatarStep step(true);
    MotionOutput& motion = *step.workspace->m_MotionOutput;
    HumanPose& pose = *step.workspace->m_HumanPose;
    pose.m_GoalArray[human::kLeftFootGoal].m_X.t = float4(-0.1f, 0.0f, 0.0f, 0.0f);
    pose.m_GoalArray[human::kRightFootGoal].m_X.t = float4(0.3f, 0.0f, 0.0f, 0.0f);
    motion.m_DeltaTime = 0.1f;
    motion.m_PivotWeight = 1.0f;
    ApplyHumanRootMotion(*step.avatar, *step.input, *step.memory, *step.output, *step.workspace);
    EXPECT_FLOAT_EQ(step.memory->m_PivotWeight, 0.5f);
    ExpectNear(step.memory->m_Pivot, float4(0.1f, 0.0f, 0.0f, 0.0f));
    ExpectNear(motion.m_Velocity, float4(0.0f, 0.0f, 0.0f, 0.0f));

    // The left foot slides 0.1 (speed 1), the right stands: the weight moves to the right foot.
    motion.m_LeftFootDeltaX.t = float4(0.1f, 0.0f, 0.0f, 0.0f);
    ApplyHumanRootMotion(*step.avatar, *step.input, *step.memory, *step.output, *step.workspace);
    EXPECT_FLOAT_EQ(step.memory->m_PivotWeight, 1.0f);
    ExpectNear(step.memory->m_Pivot, float4(0.3f, 0.0f, 0.0f, 0.0f));

    // Past the first evaluation, with the feet's midpoint stored (weight 0.5 at 0.1): the feet
    // carried back by their slide meet at 0.05, so the step moves 0.05 to keep the pivot planted
    // (0.5 a second); the pivot activity weight scales the correction.
    for (const float activity : { 1.0f, 0.5f })
    {
        SCOPED_TRACE(activity);
        step.memory->m_FirstEval = false;
        step.memory->m_PivotWeight = 0.5f;
        step.memory->m_Pivot = float4(0.1f, 0.0f, 0.0f, 0.0f);
        step.input->m_PivotWeight = activity;
        motion.m_Velocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
        ApplyHumanRootMotion(*step.avatar, *step.input, *step.memory, *step.output, *step.workspace);
        ExpectNear(motion.m_Velocity, float4(0.5f * activity, 0.0f, 0.0f, 0.0f));
        ExpectNear(step.output->m_AvatarX.t, float4(0.05f * activity, 0.0f, 0.0f, 0.0f));
    }
}

// A stabilised foot moves towards its goal at a limited speed: still below 0.1 (the avatar
// still), at its own speed between, at twice it above 1; never further than the goal.
TEST(AvatarSteps, AStabilisedFootFollowsItsGoalAtItsSpeed)
{
    const struct
    {
        float speed;
        float moved;
    } cases[] = { { 0.05f, 0.0f }, { 0.5f, 0.05f }, { 2.0f, 0.4f }, { 50.0f, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed);
        AvatarStep step(true);
        MotionOutput& motion = *step.workspace->m_MotionOutput;
        step.input->m_StabilizeFeet = true;
        step.input->m_DeltaTime = 0.1f;
        step.memory->m_FirstEval = false;
        step.output->m_AvatarX = step.memory->m_AvatarX;
        motion.m_LeftFootSpeedT = c.speed;
        step.workspace->m_HumanPose->m_GoalArray[human::kLeftFootGoal].m_X.t = float4(1.0f, 0.0f, 0.0f, 0.0f);
        StabilizeFootGoal(human::kLeftFootGoal, *step.avatar, *step.input, *step.memory, *step.output, *step.workspace);
        const HumanGoal& goal = step.workspace->m_HumanPose->m_GoalArray[human::kLeftFootGoal];
        EXPECT_NEAR(goal.m_X.t.x, c.moved, 1e-5f);
        EXPECT_NEAR(step.memory->m_LeftFootX.t.x, c.moved, 1e-5f);
        EXPECT_EQ(goal.m_WeightT, 1.0f);
        EXPECT_EQ(goal.m_WeightR, 1.0f);
    }
}

// With no time passing the stored foot cannot move towards its goal, but the goal still takes
// the stored foot (no division by the zero time step turns it into NaN or leaves the goal alone).
TEST(AvatarSteps, AZeroTimeStepHoldsTheStabilisedFootAndGivesItToTheGoal)
{
    AvatarStep step(true);
    step.input->m_StabilizeFeet = true;
    step.input->m_DeltaTime = 0.0f;
    step.memory->m_FirstEval = false;
    step.memory->m_LeftFootX.t = float4(0.25f, 0.0f, 0.0f, 0.0f);
    step.output->m_AvatarX = step.memory->m_AvatarX;
    step.workspace->m_MotionOutput->m_LeftFootSpeedT = 2.0f;
    HumanGoal& goal = step.workspace->m_HumanPose->m_GoalArray[human::kLeftFootGoal];
    goal.m_X.t = float4(1.0f, 0.0f, 0.0f, 0.0f);
    goal.m_X.q = float4(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    StabilizeFootGoal(human::kLeftFootGoal, *step.avatar, *step.input, *step.memory, *step.output, *step.workspace);
    ExpectNear(step.memory->m_LeftFootX.t, float4(0.25f, 0.0f, 0.0f, 0.0f));
    ExpectNear(step.memory->m_LeftFootX.q, float4(0.0f, 0.0f, 0.0f, 1.0f), 4);
    // The goal is the stored foot, moved sideways by the feet spacing alone (along z here).
    EXPECT_NEAR(goal.m_X.t.x, 0.25f, 1e-5f);
    EXPECT_NEAR(goal.m_X.t.y, 0.0f, 1e-5f);
    ExpectNear(goal.m_X.q, float4(0.0f, 0.0f, 0.0f, 1.0f), 4);
}

// A stabilised foot turns towards its goal's rotation; with time enough it reaches it. A goal a
// half turn away (|w| below 1e-6 on either side of 0) reads with w = +1e-6, so the foot's axis
// component takes the sign of the goal's own; an ordinary negative w keeps its direction.
TEST(AvatarSteps, AStabilisedFootTurnsToItsGoalAndAHalfTurnReadsWithAPositiveW)
{
    const struct
    {
        float4 goal;
        float4 foot;
    } cases[] = {
        { float4(0.0f, 1.0f, 0.0f, -1e-7f), float4(0.0f, 1.0f, 0.0f, 0.0f) },
        { float4(0.0f, 1.0f, 0.0f, 0.0f), float4(0.0f, 1.0f, 0.0f, 0.0f) },
        { float4(0.0f, 1.0f, 0.0f, 1e-7f), float4(0.0f, 1.0f, 0.0f, 0.0f) },
        { float4(0.0f, -1.0f, 0.0f, -1e-7f), float4(0.0f, -1.0f, 0.0f, 0.0f) },
        { float4(0.0f, 0.6f, 0.0f, -0.8f), float4(0.0f, -0.6f, 0.0f, 0.8f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.goal.y << " " << c.goal.w);
        AvatarStep step(true);
        step.input->m_StabilizeFeet = true;
        step.input->m_DeltaTime = 0.1f;
        step.memory->m_FirstEval = false;
        step.output->m_AvatarX = step.memory->m_AvatarX;
        step.workspace->m_MotionOutput->m_LeftFootSpeedQ = 100.0f;
        HumanGoal& goal = step.workspace->m_HumanPose->m_GoalArray[human::kLeftFootGoal];
        goal.m_X.t = step.memory->m_LeftFootX.t;
        goal.m_X.q = c.goal;
        StabilizeFootGoal(human::kLeftFootGoal, *step.avatar, *step.input, *step.memory, *step.output, *step.workspace);
        const float4 q = step.memory->m_LeftFootX.q;
        EXPECT_NEAR(q.x, c.foot.x, 1e-5f);
        EXPECT_NEAR(q.y, c.foot.y, 1e-5f);
        EXPECT_NEAR(q.z, c.foot.z, 1e-5f);
        EXPECT_NEAR(q.w, c.foot.w, 1e-5f);
    }
}

// The stabilised foot's rotation vector takes its arc tangents from the evaluation library's
// polynomial (`AtanPolynomial`): with the speed limit not biting, the foot's rotation is exactly
// the limited rotation of 2·AtanPolynomial(v / w), whatever the standard arc tangent would round to.
TEST(AvatarSteps, TheStabilisedFootsArcTangentIsTheLibrarysPolynomial)
{
    for (const float angle : { 0.3f, 0.7f, 1.1f, 1.9f, 2.3f, 2.9f, -0.5f, -1.3f, -2.6f })
    {
        SCOPED_TRACE(angle);
        AvatarStep step(true);
        step.input->m_StabilizeFeet = true;
        step.input->m_DeltaTime = 0.1f;
        step.memory->m_FirstEval = false;
        step.output->m_AvatarX = step.memory->m_AvatarX;
        step.workspace->m_MotionOutput->m_LeftFootSpeedQ = 1000.0f;
        HumanGoal& goal = step.workspace->m_HumanPose->m_GoalArray[human::kLeftFootGoal];
        goal.m_X.t = step.memory->m_LeftFootX.t;
        const float4 target(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
        goal.m_X.q = target;
        StabilizeFootGoal(human::kLeftFootGoal, *step.avatar, *step.input, *step.memory, *step.output, *step.workspace);
        const float j = 2.0f * AtanPolynomial(target.y / target.w);
        // The limited rotation (normalised) turns the unturned foot, normalised again.
        const float4 expected = normalize(normalize(float4(0.0f, HalfAngleTangent(j), 0.0f, 1.0f)));
        const float4 q = step.memory->m_LeftFootX.q;
        EXPECT_EQ(q.y, expected.y);
        EXPECT_EQ(q.w, expected.w);
    }
}

// The test rig's human root is the avatar root: the animator's own transform, which only root
// motion moves and the transform writers leave alone. The avatar pose keeps the avatar
// transform there and the root's children carry the body frame, so each human node stands where
// the human pose puts it; with the pose's root on node 0 its children would stand relative to
// the avatar transform instead, off by the body's offset from it.
TEST(AvatarSteps, AHumanRootOnTheAvatarRootPutsTheBodyFrameOnItsChildren)
{
    AvatarStep step(true);
    ASSERT_EQ(step.avatar->m_HumanSkeletonIndexArray[0], 0);
    step.memory->m_AvatarX.t = float4(5.0f, 0.0f, 0.0f, 0.0f);
    SkeletonPose& humanPose = *step.output->m_HumanSkeletonPoseOutput[0];
    SkeletonPoseCopy(*step.rig.humanPose, humanPose);
    humanPose.m_X[0] = xform(float4(5.5f, 1.0f, 0.0f, 0.0f), float4(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)), float4(1.0f, 1.0f, 1.0f, 1.0f));
    WriteHumanPoseToSkeleton(*step.avatar, *step.workspace, *step.memory, *step.output);
    const SkeletonPose& pose = *step.workspace->m_AvatarSkeletonPose;
    const SkeletonPose& twisted = *step.output->m_HumanSkeletonPoseOutput[1];
    ExpectNear(pose.m_X[0].t, step.memory->m_AvatarX.t);
    ExpectNear(pose.m_X[0].q, step.memory->m_AvatarX.q, 4);
    int children = 0;
    for (uint32_t i = 1; i < step.avatar->m_HumanSkeletonIndexCount; ++i)
    {
        if (step.rig.humanSkeleton->m_Node[i].m_ParentId != 0)
            continue;
        SCOPED_TRACE(i);
        ++children;
        const int32_t node = step.avatar->m_HumanSkeletonIndexArray[i];
        const xform scene = mul(pose.m_X[0], pose.m_X[node]);
        const xform body = mul(twisted.m_X[0], twisted.m_X[i]);
        ExpectNear(scene.t, body.t);
        ExpectNear(scene.q, body.q, 4);
    }
    EXPECT_GT(children, 0);
}
// A human root below the avatar root ("Top" above the rig's root): the chain from the avatar root
// down to the human root is made consistent after the human nodes are copied in, so the human
// root stands where the human pose puts it (the pose's root, under the avatar transform's
// chain); copying the human nodes after that pass would put the pose's root back as the node's
// local transform and stand the body off by the avatar transform. The other human nodes are
// copied as they are.
TEST(AvatarSteps, AHumanRootBelowTheAvatarRootStandsWhereTheHumanPosePutsIt)
{
    memory::ChainedAllocator allocator{ 1 << 16 };
    HumanRig rig = MakeHumanRig(allocator, false);
    const std::vector<RigBone>& bones = HumanRigBones();
    std::vector<NodeDesc> nodes{ NodeDesc{ -1, ComputeCRC32("Top") } };
    for (size_t i = 0; i < bones.size(); ++i)
        nodes.push_back(NodeDesc{ bones[i].parent + 1, ComputeCRC32(RigPath(i).c_str()) });
    Skeleton* skeleton = MakeSkeleton(nodes, 0, allocator);
    SkeletonPose* rest = CreateSkeletonPose(*skeleton, allocator);
    rest->m_X[0] = xform();
    rest->m_X[0].t = float4(0.0f, 2.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < bones.size(); ++i)
        rest->m_X[i + 1] = rig.pose->m_X[i];
    SkeletonPose* defaultPose = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseCopy(*rest, *defaultPose);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, rest, defaultPose, rig.human, nullptr, -1, xform(), allocator);
    ASSERT_EQ(avatar->m_HumanSkeletonIndexArray[0], 1);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, true, allocator);
    AvatarMemory* memory = CreateAvatarMemory(allocator);
    AvatarOutput* output = CreateAvatarOutput(*avatar, allocator);
    ASSERT_NE(workspace->m_AvatarSkeletonPose, nullptr);
    memory->m_AvatarX.t = float4(5.0f, 0.0f, 0.0f, 0.0f);
    SkeletonPose& humanPose = *output->m_HumanSkeletonPoseOutput[0];
    SkeletonPoseCopy(*rig.humanPose, humanPose);
    humanPose.m_X[0] = xform(float4(5.5f, 1.0f, 0.0f, 0.0f), float4(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)), float4(1.0f, 1.0f, 1.0f, 1.0f));
    WriteHumanPoseToSkeleton(*avatar, *workspace, *memory, *output);
    const SkeletonPose& pose = *workspace->m_AvatarSkeletonPose;
    const SkeletonPose& twisted = *output->m_HumanSkeletonPoseOutput[1];
    ExpectNear(pose.m_X[0].t, memory->m_AvatarX.t);
    const xform root = mul(pose.m_X[0], pose.m_X[1]);
    ExpectNear(root.t, twisted.m_X[0].t);
    ExpectNear(root.q, twisted.m_X[0].q, 4);
    for (uint32_t i = 1; i < avatar->m_HumanSkeletonIndexCount; ++i)
    {
        SCOPED_TRACE(i);
        const int32_t node = avatar->m_HumanSkeletonIndexArray[i];
        ExpectNear(pose.m_X[node].t, twisted.m_X[i].t);
        ExpectNear(pose.m_X[node].q, twisted.m_X[i].q, 4);
    }
}
} // namespace vudarav::rootmotiontests
