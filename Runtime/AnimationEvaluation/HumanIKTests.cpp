// The humanoid IK over the test rig: goals pull the limb ends, weighted.
#include "Runtime/AnimationEvaluation/HumanIK.h"

#include "Runtime/AnimationEvaluation/HumanRetarget.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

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

} // namespace vudarav::humaniktests
