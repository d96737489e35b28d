// The humanoid IK over the test rig: goals pull the limb ends, weighted.
#include "Runtime/AnimationEvaluation/HumanIK.h"

#include "Runtime/AnimationEvaluation/HumanRetarget.h"
#include "Runtime/AnimationEvaluation/MuscleSpace.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vudarav::humaniktests
{
using namespace animtest;

struct Posed
{
    explicit Posed(memory::Allocator& allocator) : rig(MakeHumanRig(allocator, false))
    {
        local = CreateSkeletonPose(*rig.humanSkeleton, allocator);
        global = CreateSkeletonPose(*rig.humanSkeleton, allocator);
        SkeletonPoseCopy(*rig.humanPose, *local);
        SkeletonPoseComputeGlobal(*rig.humanSkeleton, *local, *global);
    }
    float4 Position(int32_t bone) const { return xyz0(global->m_X[HumanBoneNode(*rig.human, bone)].t); }
    HumanRig rig;
    SkeletonPose* local;
    SkeletonPose* global;
};

TEST(HumanIK, TheTestRigIsAUsableHuman)
{
    memory::ChainedAllocator allocator(1 << 16);
    const animtest::HumanRig rig = animtest::MakeHumanRig(allocator);
    EXPECT_TRUE(IsUsableHuman(*rig.human));
    ASSERT_NE(rig.avatar, nullptr);
    EXPECT_TRUE(rig.avatar->IsHuman());
    EXPECT_EQ(rig.avatar->m_HumanSkeletonIndexArray[3], 3) << "the human's nodes are the avatar's";
    EXPECT_EQ(rig.avatar->m_HumanSkeletonReverseIndexArray[16], -1) << "the prop is no human node";
}

// A goal of translation weight 1 within the limb's reach puts the limb's end on it; weight 0
// leaves the limb alone.
TEST(HumanIK, AFullWeightGoalWithinReachPutsTheLimbEndOnIt)
{
    const struct
    {
        const char* name;
        int goal;
        int32_t end;
        float4 target;
    } cases[] = {
        { "left hand", human::kLeftHandGoal, human::kLeftHand, float4(-0.55f, 1.35f, 0.15f, 0.0f) },
        { "right hand", human::kRightHandGoal, human::kRightHand, float4(0.45f, 1.8f, 0.2f, 0.0f) },
        { "left foot", human::kLeftFootGoal, human::kLeftFoot, float4(-0.2f, 0.3f, 0.25f, 0.0f) },
        { "right foot", human::kRightFootGoal, human::kRightFoot, float4(0.2f, 0.25f, 0.2f, 0.0f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        memory::ChainedAllocator allocator(1 << 16);
        Posed posed(allocator);
        const float4 before = posed.Position(c.end);
        HumanPose pose;
        pose.m_GoalArray[c.goal].m_X.t = c.target;
        pose.m_GoalArray[c.goal].m_WeightT = 1.0f;
        SolveLookAtAndGoals(*posed.rig.human, pose, *posed.local, *posed.global);
        SkeletonPoseComputeGlobal(*posed.rig.humanSkeleton, *posed.local, *posed.global);
        EXPECT_LT(length3(posed.Position(c.end) - c.target), 1e-3f);
        EXPECT_GT(length3(before - c.target), 0.1f) << "the goal lies away from the rest pose";
    }
    memory::ChainedAllocator allocator(1 << 16);
    Posed posed(allocator);
    const float4 before = posed.Position(human::kLeftHand);
    HumanPose pose;
    pose.m_GoalArray[human::kLeftHandGoal].m_X.t = cases[0].target;
    SolveLookAtAndGoals(*posed.rig.human, pose, *posed.local, *posed.global);
    SkeletonPoseComputeGlobal(*posed.rig.humanSkeleton, *posed.local, *posed.global);
    EXPECT_LT(length3(posed.Position(human::kLeftHand) - before), 1e-6f);
}

// Gives every bone of the rig's human skeleton bone axes as an imported avatar has them: the x
// axis along the bone towards its child (forward for the limb ends), zero muscles at rest.
void GiveBoneAxes(HumanRig& rig, memory::Allocator& allocator)
{
    Skeleton& skeleton = *rig.humanSkeleton;
    const std::vector<RigBone>& bones = HumanRigBones();
    std::vector<Axes> axes;
    for (uint32_t n = 1; n < skeleton.m_Count; ++n)
    {
        float4 direction(0.0f, 0.0f, 1.0f, 0.0f);
        for (uint32_t c = 1; c < skeleton.m_Count; ++c)
            if (bones[c].parent == int32_t(n))
                direction = normalize(xyz0(rig.humanPose->m_X[c].t));
        Axes a;
        a.m_PostQ = QuaternionFromTo(float4(1.0f, 0.0f, 0.0f, 0.0f), direction);
        a.m_PreQ = a.m_PostQ;
        a.m_Type = 1;
        skeleton.m_Node[n].m_AxesId = int32_t(axes.size());
        axes.push_back(a);
    }
    SetArray(skeleton.m_AxesCount, skeleton.m_AxesArray, axes, allocator);
}

// A foot goal of full position and rotation weight puts the foot on the goal's position and
// turns it to the goal's rotation, whether or not the skeleton carries bone axes: without axes
// there is no bone axis along which the twist could move to the lower leg, so the leg keeps the
// bend the position goal gave it.
TEST(HumanIK, AFullWeightFootGoalPlacesAndTurnsTheFoot)
{
    const float4 turns[] = { QuaternionIdentity(), normalize(float4(0.0f, 0.258819f, 0.0f, 0.9659258f)),
                             normalize(float4(0.258819f, 0.0f, 0.0f, 0.9659258f)), normalize(float4(0.0f, 0.0f, 0.258819f, 0.9659258f)) };
    const float4 targets[] = { float4(-0.2f, 0.3f, 0.25f, 0.0f), float4(-0.1f, 0.4f, -0.3f, 0.0f), float4(0.1f, 0.3f, 0.1f, 0.0f) };
    for (const bool withAxes : { false, true })
        for (const float4& turn : turns)
            for (const float4& target : targets)
            {
                SCOPED_TRACE(::testing::Message() << (withAxes ? "with" : "without") << " axes, turn " << turn.x << " " << turn.y << " "
                                                  << turn.z << ", target " << target.x << " " << target.y << " " << target.z);
                memory::ChainedAllocator allocator(1 << 16);
                Posed posed(allocator);
                if (withAxes)
                    GiveBoneAxes(posed.rig, allocator);
                HumanPose pose;
                HumanGoal& goal = pose.m_GoalArray[human::kLeftFootGoal];
                goal.m_X.t = target;
                goal.m_X.q = turn;
                goal.m_WeightT = 1.0f;
                goal.m_WeightR = 1.0f;
                SolveLookAtAndGoals(*posed.rig.human, pose, *posed.local, *posed.global);
                SkeletonPoseComputeGlobal(*posed.rig.humanSkeleton, *posed.local, *posed.global);
                const int32_t foot = HumanBoneNode(*posed.rig.human, human::kLeftFoot);
                const Skeleton& skeleton = *posed.rig.humanSkeleton;
                const int32_t axesId = skeleton.m_Node[foot].m_AxesId;
                const float4 post = axesId >= 0 ? skeleton.m_AxesArray[axesId].m_PostQ : QuaternionIdentity();
                EXPECT_LT(length3(posed.Position(human::kLeftFoot) - target), 1e-3f);
                EXPECT_GT(std::fabs(dot(normalize(qmul(posed.global->m_X[foot].q, post)), turn)), 0.9999f);
            }
}

// The head turns its look direction (the negative y axis of its frame) onto the look-at target;
// the clamp weight first pulls targets far from the look direction towards it.
TEST(HumanIK, TheHeadTurnsToTheLookAtTargetWithinTheClamp)
{
    const struct
    {
        float clamp;
        float targetDegrees; // the target's angle from the head's look direction
        float turnedDegrees;
    } cases[] = { { 0.0f, 90.0f, 90.0f }, { 0.5f, 60.0f, 60.0f }, { 1.0f, 90.0f, 63.435f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "clamp " << c.clamp << ", target at " << c.targetDegrees);
        memory::ChainedAllocator allocator(1 << 16);
        Posed posed(allocator);
        const int32_t head = HumanBoneNode(*posed.rig.human, human::kHead);
        const float4 eye = posed.Position(human::kHead);
        const float4 look = -rotate(posed.global->m_X[head].q, float4(0.0f, 1.0f, 0.0f, 0.0f));
        const float angle = c.targetDegrees * 0.017453292f;
        HumanPose pose;
        pose.m_LookAtPosition = eye + (look * std::cos(angle) + float4(std::sin(angle), 0.0f, 0.0f, 0.0f)) * 2.0f;
        pose.m_LookAtWeight = float4(c.clamp, 0.0f, 1.0f, 0.0f);
        SolveLookAtAndGoals(*posed.rig.human, pose, *posed.local, *posed.global);
        SkeletonPoseComputeGlobal(*posed.rig.humanSkeleton, *posed.local, *posed.global);
        const float4 after = -rotate(posed.global->m_X[head].q, float4(0.0f, 1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(std::acos(std::clamp(dot3(after, look), -1.0f, 1.0f)) * 57.29578f, c.turnedDegrees, 0.05f);
    }
}

// A forearm (with axes) and its hand under a turned root: the forearm keeps the given share of
// its twist about its own axis, its bone axis stays put, and the hand keeps its rotation
// relative to the forearm's parent, so the twist taken from the forearm lands on the hand.
TEST(HumanIK, TwistMovesFromTheForearmToTheHandByTheFraction)
{
    const float twist = 0.8f;
    const float4 swing(0.0f, 0.0f, std::sin(0.2f), std::cos(0.2f));
    const float4 twisted = qmul(swing, float4(std::sin(twist * 0.5f), 0.0f, 0.0f, std::cos(twist * 0.5f)));
    for (float fraction : { 1.0f, 0.5f, 0.0f })
    {
        SCOPED_TRACE(::testing::Message() << "fraction " << fraction);
        memory::ChainedAllocator allocator(1 << 14);
        Skeleton* skeleton = MakeSkeleton({ { -1, 1, -1 }, { 0, 2, 0 }, { 1, 3, -1 } }, 1, allocator);
        SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
        SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
        local->m_X[0].q = normalize(float4(0.3f, 0.1f, -0.2f, 0.9f));
        local->m_X[1].q = twisted;
        local->m_X[2].t = float4(0.3f, 0.0f, 0.0f, 0.0f);
        local->m_X[2].q = normalize(float4(0.0f, 0.2f, 0.1f, 0.97f));
        Human* human = New<Human>(allocator);
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(local);
        for (int32_t& node : human->m_HumanBoneIndex)
            node = -1;
        human->m_HumanBoneIndex[human::kLeftLowerArm] = 1;
        human->m_HumanBoneIndex[human::kLeftHand] = 2;
        human->m_ForeArmTwist = fraction;

        const float twistBefore = GetMuscleValues(*skeleton, *local, 1).x;
        const float4 axisBefore = rotate(local->m_X[1].q, float4(1.0f, 0.0f, 0.0f, 0.0f));
        const float4 handBefore = qmul(local->m_X[1].q, local->m_X[2].q);
        DistributeTwist(*human, *local, *global);

        EXPECT_NEAR(GetMuscleValues(*skeleton, *local, 1).x, fraction * twistBefore, 1e-3f);
        const float4 axisAfter = rotate(local->m_X[1].q, float4(1.0f, 0.0f, 0.0f, 0.0f));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(axisAfter[i], axisBefore[i], 1e-4f) << "bone axis lane " << i;
        const float4 handAfter = qmul(local->m_X[1].q, local->m_X[2].q);
        EXPECT_NEAR(std::fabs(dot(handAfter, handBefore)), 1.0f, 1e-5f) << "the hand keeps its rotation";
        if (fraction < 1.0f)
        {
            EXPECT_LT(std::fabs(dot(local->m_X[2].q, normalize(float4(0.0f, 0.2f, 0.1f, 0.97f)))), 0.9999f) << "the hand took the twist";
        }
    }
}

} // namespace vudarav::humaniktests
