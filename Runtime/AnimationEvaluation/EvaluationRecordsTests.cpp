/*
 * Checks that evaluation, avatar and controller records come out with the parts and defaults their
 * inputs ask for, and that they can be released again. Value constants, skeletons and controllers
 * are built in one allocator, while the records under test come from a separate heap and go back
 * to it through their own destroy functions. Avatar constants are made and destroyed on that heap
 * as well, because their creation is under test too. Most tests end by passing null to the destroy
 * functions.
 */
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"

#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

namespace vudarav::evaluationrecordstests
{
using namespace vudarav::animtest;

// Records made on the engine heap, so that the memory manager sees every block come back.
class EvaluationRecordsTest : public ::testing::Test
{
protected:
    memory::VudaravAllocator m_Heap{kMemAnimation};
    // Holds the inputs of the tests, which no test frees one by one.
    memory::ChainedAllocator m_Constants{1 << 14};
};

// Takes four flag combinations through create, reset and destroy, and compares which optional
// parts exist with the expectation in the table.
TEST_F(EvaluationRecordsTest, EvaluationOutputsHoldWhatTheirFlagsAskFor)
{
    ValueArrayConstant* constant = MakeValueConstant({{1, kFloatType}, {2, kPositionType}}, m_Constants);
    struct Case
    {
        // The flags passed to CreateEvaluationOutput.
        bool rootMotion, humanoid, singlePose;
        // Whether the motion output, the first and the second human pose must exist for those
        // flags.
        bool motion, pose, secondPose;
    };
    // The third row shows that a humanoid gets a motion output even without root motion; the
    // fourth differs from it by singlePose alone, which drops the second pose.
    const Case cases[] = {{false, false, false, false, false, false},
                          {true, false, false, true, false, false},
                          {false, true, false, true, true, true},
                          {false, true, true, true, true, false}};
    for (const Case& c : cases)
    {
        // Spells the three flags as decimal digits, so a failure in the last case, {false, true,
        // true}, is reported with 0 + 10 + 1 = 11.
        SCOPED_TRACE(c.rootMotion * 100 + c.humanoid * 10 + c.singlePose);
        EvaluationOutput* output = CreateEvaluationOutput(*constant, c.rootMotion, c.humanoid, c.singlePose, m_Heap);
        ASSERT_NE(output->m_Values, nullptr);
        // The constant has one float and one position; the position does not count as a float.
        EXPECT_EQ(output->m_Values->m_FloatCount, 1u);
        ASSERT_NE(output->m_ValueMask, nullptr);
        EXPECT_EQ(output->m_MotionOutput != nullptr, c.motion);
        EXPECT_EQ(output->m_HumanPose != nullptr, c.pose);
        EXPECT_EQ(output->m_HumanPoseBase != nullptr, c.secondPose);
        // Raised by hand, since a fresh output has both flags false and the reset would otherwise
        // show no effect.
        output->m_HasRootMotion = true;
        output->m_IsHuman = true;
        ResetEvaluationOutput(*output, c.humanoid);
        // Without a motion output nothing is reset.
        EXPECT_EQ(output->m_HasRootMotion, !c.motion);
        DestroyEvaluationOutput(output, m_Heap);
    }
    DestroyEvaluationOutput(nullptr, m_Heap);
}

// The source has two human poses and the destination one, so this also covers a copy in which the
// second pose has no counterpart and is skipped.
TEST_F(EvaluationRecordsTest, CopyingAnOutputCopiesValuesMaskMotionAndPoses)
{
    ValueArrayConstant* constant = MakeValueConstant({{1, kFloatType}}, m_Constants);
    EvaluationOutput* source = CreateEvaluationOutput(*constant, true, true, false, m_Heap);
    EvaluationOutput* destination = CreateEvaluationOutput(*constant, true, true, true, m_Heap);
    // One value is marked in each of the four parts, so that a part left out of the copy fails its
    // own check below.
    source->m_Values->m_FloatValues[0] = 2.0f;
    source->m_ValueMask->m_FloatValues[0] = 1;
    source->m_MotionOutput->m_Velocity = float4(1, 0, 0, 0);
    source->m_HumanPose->m_DoFArray[3] = 0.5f;
    CopyEvaluationOutput(*source, *destination, true, true, FullHumanPoseMask());
    EXPECT_EQ(destination->m_Values->m_FloatValues[0], 2.0f);
    EXPECT_EQ(destination->m_ValueMask->m_FloatValues[0], 1);
    EXPECT_EQ(destination->m_MotionOutput->m_Velocity.x, 1.0f);
    EXPECT_EQ(destination->m_HumanPose->m_DoFArray[3], 0.5f);
    DestroyEvaluationOutput(source, m_Heap);
    DestroyEvaluationOutput(destination, m_Heap);
}

TEST_F(EvaluationRecordsTest, AnimationSetsOwnTheirClipIndexArrays)
{
    // With no clips the array stays null, and the destroy call must cope with that.
    AnimationSet* empty = CreateAnimationSet(0, m_Heap);
    EXPECT_EQ(empty->m_ClipConstant, nullptr);
    EXPECT_EQ(empty->m_IntegerRemapStride, -1);
    EXPECT_EQ(empty->m_HasRootMotion, 0u);
    DestroyAnimationSet(empty, m_Heap);

    AnimationSet* set = CreateAnimationSet(2, m_Heap);
    ASSERT_EQ(set->m_ClipCount, 2u);
    EXPECT_EQ(set->m_ClipConstant[1].m_Clip, nullptr);
    // Fills one of the seven index arrays of the second clip and none of the first, so the destroy
    // call meets both owned and null arrays. The array comes from m_Heap because
    // DestroyAnimationSet returns it there.
    set->m_ClipConstant[1].m_Bindings.m_FloatIndex = static_cast<int16_t*>(m_Heap.Allocate(8, 2));
    // The set takes over this constant and frees it along with itself.
    set->m_DynamicFullValuesConstant = CreateValueArrayConstant(kFloatType, 3, m_Heap);
    DestroyAnimationSet(set, m_Heap);
    DestroyAnimationSet(nullptr, m_Heap);
}

TEST_F(EvaluationRecordsTest, AvatarRecordsStartFromTheirDefaults)
{
    AvatarMemory* memory = CreateAvatarMemory(m_Heap);
    // The memory's pivot weight starts at 0.5, while the input's field of the same name, checked
    // below, starts at 1.
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);
    // The identity rotation.
    EXPECT_EQ(memory->m_AvatarX.q, float4(0, 0, 0, 1));
    DestroyAvatarMemory(memory, m_Heap);
    AvatarInput* input = CreateAvatarInput(m_Heap);
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetTime, 1.0f);
    EXPECT_EQ(input->m_PivotWeight, 1.0f);
    DestroyAvatarInput(input, m_Heap);
    DestroyAvatarMemory(nullptr, m_Heap);
    DestroyAvatarInput(nullptr, m_Heap);
    DestroyAvatarOutput(nullptr, m_Heap);
    DestroyAvatarWorkspace(nullptr, m_Heap);
}

// Builds one generic and one humanoid avatar over the same skeleton, checks the index maps between
// skeletons, and then which poses the outputs and workspaces get from each.
TEST_F(EvaluationRecordsTest, GenericAndHumanoidAvatarsGetTheirPoses)
{
    // Each pair is a parent index and a node identifier, so this is a chain of four nodes with the
    // identifiers 1 to 4.
    Skeleton* avatarSkeleton = MakeSkeleton({{-1, 1}, {0, 2}, {1, 3}, {2, 4}}, 0, m_Constants);
    SkeletonPose* avatarPose = CreateSkeletonPose(*avatarSkeleton, m_Constants);
    Human* human = New<Human>(m_Constants);
    // Shares the identifiers 2 and 4 with the avatar skeleton; 9 has no match there and tests the
    // -1 entry.
    human->m_Skeleton.Set(MakeSkeleton({{-1, 2}, {0, 4}, {1, 9}}, 0, m_Constants));

    // The generic avatar has a root motion skeleton and no human, the humanoid one a human and no
    // root motion skeleton.
    AvatarConstant* generic = CreateAvatarConstant(avatarSkeleton, avatarPose, avatarPose, nullptr, avatarSkeleton, 1, xform(), m_Heap);
    AvatarConstant* humanoid = CreateAvatarConstant(avatarSkeleton, avatarPose, avatarPose, human, nullptr, -1, xform(), m_Heap);
    ASSERT_EQ(humanoid->m_HumanSkeletonIndexCount, 3u);
    // From human node to avatar node by identifier: 2 is at avatar index 1, 4 is at index 3, and 9
    // is not found.
    const int32_t forward[3] = {1, 3, -1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(humanoid->m_HumanSkeletonIndexArray[i], forward[i]);
    ASSERT_EQ(humanoid->m_HumanSkeletonReverseIndexCount, 4u);
    // The opposite direction: avatar nodes 1 and 3 lead back to human nodes 0 and 1, while
    // identifiers 1 and 3 are not in the human skeleton.
    const int32_t reverse[4] = {-1, 0, -1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(humanoid->m_HumanSkeletonReverseIndexArray[i], reverse[i]);
    ASSERT_EQ(generic->m_RootMotionSkeletonIndexCount, 4u);
    // The root motion skeleton is the avatar skeleton itself, so each node maps to its own index.
    EXPECT_EQ(generic->m_RootMotionSkeletonIndexArray[3], 3);

    AvatarOutput* genericOutput = CreateAvatarOutput(*generic, m_Heap);
    EXPECT_EQ(genericOutput->m_HumanSkeletonPoseOutput[0], nullptr);
    AvatarWorkspace* genericWorkspace = CreateAvatarWorkspace(*generic, false, m_Heap);
    EXPECT_EQ(genericWorkspace->m_HumanPose, nullptr);
    EXPECT_NE(genericWorkspace->m_AvatarSkeletonPose, nullptr);
    EXPECT_NE(genericWorkspace->m_AvatarGlobalAffinePose, nullptr);
    AvatarWorkspace* poseOnly = CreateAvatarWorkspace(*generic, true, m_Heap);
    EXPECT_EQ(poseOnly->m_AvatarSkeletonPose, nullptr); // pose-only workspaces are for humanoids

    AvatarOutput* humanOutput = CreateAvatarOutput(*humanoid, m_Heap);
    for (SkeletonPose* pose : humanOutput->m_HumanSkeletonPoseOutput)
    {
        ASSERT_NE(pose, nullptr);
        // The human skeleton's three nodes, not the avatar's four.
        EXPECT_EQ(pose->m_Count, 3u);
    }
    // The same poseOnly flag that left the generic workspace without poses gives the humanoid a
    // skeleton pose, but still no affine pose.
    AvatarWorkspace* humanWorkspace = CreateAvatarWorkspace(*humanoid, true, m_Heap);
    EXPECT_NE(humanWorkspace->m_AvatarSkeletonPose, nullptr);
    EXPECT_EQ(humanWorkspace->m_AvatarGlobalAffinePose, nullptr);
    EXPECT_NE(humanWorkspace->m_HumanPose, nullptr);
    EXPECT_NE(humanWorkspace->m_HumanPoseBase, nullptr);
    AttachWorkspaceValues(*humanWorkspace, true, *MakeValueConstant({{1, kFloatType}}, m_Constants), m_Heap);
    EXPECT_NE(humanWorkspace->m_MotionOutput, nullptr);
    // Detaches the values early; the later DestroyAvatarWorkspace releases them a second time and
    // relies on the null pointers checked here.
    ReleaseWorkspaceValues(*humanWorkspace, m_Heap);
    EXPECT_EQ(humanWorkspace->m_Values, nullptr);
    EXPECT_EQ(humanWorkspace->m_MotionOutput, nullptr);

    DestroyAvatarWorkspace(genericWorkspace, m_Heap);
    DestroyAvatarWorkspace(poseOnly, m_Heap);
    DestroyAvatarWorkspace(humanWorkspace, m_Heap);
    DestroyAvatarOutput(genericOutput, m_Heap);
    DestroyAvatarOutput(humanOutput, m_Heap);
    DestroyAvatarConstant(generic, m_Heap);
    DestroyAvatarConstant(humanoid, m_Heap);
    DestroyAvatarConstant(nullptr, m_Heap);
}

// Builds a controller with one state machine, whose default state and parameter defaults differ
// from zero, so that values taken from the constant can be told from plain initial ones.
TEST_F(EvaluationRecordsTest, ControllerMemoryStartsInTheDefaultStates)
{
    MachineDesc machine;
    machine.states.resize(4);
    machine.defaultState = 3;
    machine.motionSets = 2;
    // Only state 3 has a tree, and only for the first of the two motion sets. Its three children
    // and their root make the four nodes expected of the workspace below.
    machine.states[3].tree = Make1DTree(1, {0, 1, 2}, {0, 1, 2}, m_Constants);
    ControllerConstant* controller = MakeController(machine, {{1, kFloatType}, {2, kFloatType}, {3, kBoolType}, {4, kTriggerType}}, m_Constants);
    // Index 1 is the second float parameter, as floats have an array of their own.
    controller->m_DefaultValues->m_FloatValues[1] = 7.0f;
    controller->m_LayerArray[0]->m_DefaultWeight = 0.5f;

    ControllerMemory* memory = CreateControllerMemory(*controller, m_Heap);
    const StateMachineMemory& machineMemory = *memory->m_StateMachineMemory[0];
    EXPECT_EQ(machineMemory.m_CurrentStateIndex, 3);
    EXPECT_EQ(machineMemory.m_TransitionIndex, -1);
    // IsInAnyStateTransition tests for this same -1, so it is true for fresh memory as well; the
    // transition index of -1 shows that nothing is running.
    EXPECT_EQ(machineMemory.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(machineMemory.m_TransitionType, 1);
    EXPECT_EQ(machineMemory.m_MotionSetCount, 2u);
    EXPECT_EQ(machineMemory.m_MotionSetAutoWeightArray[1], 0.0f);
    EXPECT_EQ(memory->m_LayerWeights[0], 0.5f);
    EXPECT_EQ(memory->m_Values->m_FloatValues[1], 7.0f);

    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, m_Heap);
    // The bool and the trigger parameter take one flag each; the two floats take none.
    EXPECT_EQ(workspace->m_TriggerResetFlagCount, 2u);
    EXPECT_NE(workspace->m_MotionSetTimingWeights, nullptr);
    const StateMachineWorkspace& machineWorkspace = *workspace->m_StateMachineWorkspace[0];
    EXPECT_EQ(machineWorkspace.m_MaxNodeCount, 4u);
    EXPECT_EQ(machineWorkspace.m_MotionSets->m_MotionSetCount, 2u);
    // The second motion set has no tree, yet its workspace is sized by the largest node count of
    // the machine.
    EXPECT_EQ(machineWorkspace.m_MotionSets->m_BlendTreeWorkspace[1]->m_Count, 4u);
    EXPECT_EQ(workspace->m_StateMachineOutput[0]->m_CurrentStateEvent, kStateEventNone);

    const StateConstant& state = *controller->m_StateMachineArray[0]->m_StateConstantArray[3];
    EXPECT_NE(GetBlendTreeConstant(state, 0), nullptr);
    EXPECT_EQ(GetBlendTreeConstant(state, 1), nullptr);
    // With the fresh memory's transition index of -1 the lookup must give null.
    EXPECT_EQ(GetActiveTransitionConstant(*controller->m_StateMachineArray[0], machineMemory), nullptr);

    ControllerLayerRecord* layers = CreateControllerLayerRecord(*controller, m_Heap);
    EXPECT_EQ(layers->m_Speed, 1.0f);
    // A state identifier of 0 in a fresh record asks for no particular state.
    EXPECT_EQ(layers->m_GotoStateRequests[0].m_StateID, 0u);

    DestroyControllerLayerRecord(layers, m_Heap);
    DestroyControllerWorkspace(workspace, m_Heap);
    DestroyControllerMemory(memory, m_Heap);
    DestroyControllerLayerRecord(nullptr, m_Heap);
    DestroyControllerWorkspace(nullptr, m_Heap);
    DestroyControllerMemory(nullptr, m_Heap);
}

// A default-constructed controller has neither state machines nor parameters. Its memory must
// still hold a value array, with a count of zero, whereas the arrays of the workspace stay null
// and have to be guarded by their counts.
TEST_F(EvaluationRecordsTest, AControllerWithoutStateMachinesHasEmptyRecords)
{
    ControllerConstant* controller = New<ControllerConstant>(m_Constants);
    ControllerMemory* memory = CreateControllerMemory(*controller, m_Heap);
    EXPECT_EQ(memory->m_StateMachineCount, 0u);
    EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
    // Asserted, not just expected, because the next line dereferences it.
    ASSERT_FALSE(memory->m_Values.IsNull());
    EXPECT_EQ(memory->m_Values->m_FloatCount, 0u);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*controller, m_Heap);
    EXPECT_EQ(workspace->m_StateMachineWorkspace, nullptr);
    EXPECT_EQ(workspace->m_MotionSetTimingWeights, nullptr);
    EXPECT_EQ(workspace->m_TriggerResetFlags, nullptr);
    DestroyControllerWorkspace(workspace, m_Heap);
    DestroyControllerMemory(memory, m_Heap);
}
} // namespace vudarav::evaluationrecordstests
