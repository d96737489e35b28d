/*
 * Checks skeleton creation, pose copies, space conversions, node lookups and validation on small
 * hand-built skeletons. Each test allocates from its own local ChainedAllocator and compares
 * against values that can be worked out by hand. The conversion test builds one global pose first
 * and then uses it as the reference for the chain, rotation-only and affine variants, so its steps
 * depend on their order.
 */
#include "Runtime/AnimationEvaluation/Skeleton.h"

#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

namespace vudarav::skeletontests
{
using namespace vudarav::animtest;

// Three lanes suit translations and scales, whose fourth lane is not compared; quaternion callers
// pass 4. A quaternion and its negation count as different here although they rotate alike.
void ExpectNear(const float4& a, const float4& b, int lanes = 3, float tolerance = 1e-5f)
{
    for (int i = 0; i < lanes; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "lane " << i;
}

TEST(Skeleton, CreationGivesUnlinkedNodesDefaultAxesAndIdentityPoses)
{
    memory::ChainedAllocator allocator(4096);
    Skeleton* empty = CreateSkeleton(0, 0, allocator);
    EXPECT_TRUE(empty->m_Node.IsNull() && empty->m_ID.IsNull() && empty->m_AxesArray.IsNull());
    Skeleton* other = CreateSkeleton(0, 0, allocator);
    // Copying between skeletons whose arrays are all null exercises the zero-count paths.
    CopySkeleton(*empty, *other);
    EXPECT_EQ(other->m_Count, 0u);

    Skeleton* skeleton = CreateSkeleton(3, 2, allocator);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(skeleton->m_Node[i].m_ParentId, -1);
        EXPECT_EQ(skeleton->m_Node[i].m_AxesId, -1);
        EXPECT_EQ(skeleton->m_ID[i], 0u);
    }
    // Looking at element 1 shows that defaults reach beyond the first element; 3 is kEulerAxes.
    EXPECT_EQ(skeleton->m_AxesArray[1].m_Type, 3u);
    EXPECT_EQ(skeleton->m_AxesArray[1].m_Limit.m_Max, float4(-1, -1, -1, -1));
    // The Axes type requires 16-byte alignment, which the allocator has to honour.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(skeleton->m_AxesArray.Get()) % 16, 0u);

    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    ASSERT_EQ(pose->m_Count, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pose->m_X[i].q, float4(0, 0, 0, 1));
        EXPECT_EQ(pose->m_X[i].s, float4(1, 1, 1, 1));
    }
    AffinePose* affine = CreateAffinePose(*skeleton, allocator);
    // Column 2 of an identity transform is the z axis.
    EXPECT_EQ(affine->m_X[2].m_Col[2], float4(0, 0, 1, 0));
    DestroySkeletonPose(nullptr, allocator);
    DestroyAffinePose(nullptr, allocator);
}

TEST(Skeleton, PoseCopiesTakeTheCommonCount)
{
    memory::ChainedAllocator allocator(4096);
    SkeletonPose* five = CreateSkeletonPose(*MakeChain(5, allocator), allocator);
    SkeletonPose* three = CreateSkeletonPose(*MakeChain(3, allocator), allocator);
    // Each node carries its own index as x, so a value shows which node it came from.
    for (uint32_t i = 0; i < 5; ++i)
        five->m_X[i].t = float4(static_cast<float>(i), 0, 0, 0);
    SkeletonPoseCopy(*five, *three);
    EXPECT_EQ(three->m_X[2].t.x, 2.0f);
    for (uint32_t i = 0; i < 3; ++i)
        three->m_X[i].t = float4(10, 0, 0, 0);
    SkeletonPoseCopy(*three, *five);
    EXPECT_EQ(five->m_X[2].t.x, 10.0f);
    EXPECT_EQ(five->m_X[3].t.x, 3.0f); // the last two stay as they were
    EXPECT_EQ(five->m_X[4].t.x, 4.0f);

    const int32_t index[3] = {4, 0, 2};
    SkeletonPoseCopyMapped(*three, *five, 3, index);
    // Node 4 held 4 until now, while nodes 0 and 2 already held 10, so only this entry can reveal
    // the mapped copy.
    EXPECT_EQ(five->m_X[4].t.x, 10.0f);
}

TEST(Skeleton, LocalAndGlobalPosesConvertBothWays)
{
    memory::ChainedAllocator allocator(4096);
    // Nodes 1 and 3 hang from the root and node 2 from node 1, which gives a chain and a side
    // branch.
    Skeleton* skeleton = MakeSkeleton({{-1, 1}, {0, 2}, {1, 3}, {0, 4}}, 0, allocator);
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(global->m_X[i].t, float4(0, 0, 0, 0));

    // The lanes are the sine and cosine of 45 degrees, half the angle of a quarter turn about y.
    const float4 quarterY(0, 0.70710678f, 0, 0.70710678f);
    local->m_X[0] = xform(float4(1, 0, 0, 0), quarterY, float4(2, 2, 2, 1));
    local->m_X[1] = xform(float4(0, 0, 1, 0), QuaternionIdentity(), float4(1, 1, 1, 1));
    local->m_X[2] = xform(float4(0, 1, 0, 0), quarterY, float4(1, 1, 1, 1));
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    // Node 1: root t + rotate(90° about y, (0, 0, 1) * 2) = (1 + 2, 0, 0).
    ExpectNear(global->m_X[1].t, float4(3, 0, 0, 0));
    // The offset (0, 1, 0) is doubled by the root's scale and unchanged by the turn about y: (3,
    // 0, 0) + (0, 2, 0).
    ExpectNear(global->m_X[2].t, float4(3, 2, 0, 0));
    ExpectNear(global->m_X[2].q, qmul(quarterY, quarterY), 4);

    // Back along the chain from node 2 to the root.
    SkeletonPose* back = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseComputeLocal(*skeleton, *global, *back, 2, 0);
    for (int n = 0; n < 3; ++n)
    {
        SCOPED_TRACE(n);
        ExpectNear(back->m_X[n].t, local->m_X[n].t);
        ExpectNear(back->m_X[n].q, local->m_X[n].q, 4);
    }
    // A chain update rebuilds only the nodes between a and b.
    SkeletonPose* partial = CreateSkeletonPose(*skeleton, allocator);
    // The chain stops at node 1, which still reads its parent's global, so the root has to be
    // filled in first.
    partial->m_X[0] = global->m_X[0];
    SkeletonPoseComputeGlobal(*skeleton, *local, *partial, 2, 1);
    ExpectNear(partial->m_X[2].t, global->m_X[2].t);
    // Had node 3 been computed, it would sit at the root's translation, x = 1.
    EXPECT_EQ(partial->m_X[3].t, float4(0, 0, 0, 0));

    // Rotation-only chains.
    SkeletonPose* rotations = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseComputeGlobalQ(*skeleton, *local, *rotations, 2, 0);
    ExpectNear(rotations->m_X[2].q, global->m_X[2].q, 4);
    SkeletonPose* localRotations = CreateSkeletonPose(*skeleton, allocator);
    // Stopping at node 1 takes the root's rotation from the input pose.
    SkeletonPoseComputeLocalQ(*skeleton, *rotations, *localRotations, 2, 1);
    ExpectNear(localRotations->m_X[2].q, quarterY, 4);

    // Affine poses compose the same way.
    AffinePose* localAffine = CreateAffinePose(*skeleton, allocator);
    AffinePose* globalAffine = CreateAffinePose(*skeleton, allocator);
    SkeletonPoseToAffine(*local, *localAffine);
    SkeletonPoseComputeGlobal(*skeleton, *localAffine, *globalAffine);
    // Column 3 holds the translation. The only scale is uniform, so there is no shear and both
    // forms agree.
    ExpectNear(globalAffine->m_X[2].m_Col[3], global->m_X[2].t);
}

TEST(Skeleton, AZeroParentScaleLeavesThatComponentUndivided)
{
    memory::ChainedAllocator allocator(4096);
    Skeleton* skeleton = MakeChain(2, allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    struct Case
    {
        float4 parentScale;
        float4 expectedT;
        float4 expectedS;
    };
    // In the first case only y is divided: 4 / 2 = 2 for the translation and 3 / 2 = 1.5 for the
    // scale. The zero in x and the tiny 1e-10 in z leave 3, 5 and 2, 4 as they are.
    const Case cases[] = {
        {float4(0, 2, 1e-10f, 1), float4(3, 2, 5, 0), float4(2, 1.5f, 4, 0)},
        {float4(1, 1, 1, 1), float4(3, 4, 5, 0), float4(2, 3, 4, 0)},
    };
    for (const Case& c : cases)
    {
        global->m_X[0] = xform(float4(0, 0, 0, 0), QuaternionIdentity(), c.parentScale);
        global->m_X[1] = xform(float4(3, 4, 5, 0), QuaternionIdentity(), float4(2, 3, 4, 1));
        // With both ends at node 1 only that node's local is written.
        SkeletonPoseComputeLocal(*skeleton, *global, *local, 1, 1);
        ExpectNear(local->m_X[1].t, c.expectedT);
        ExpectNear(local->m_X[1].s, c.expectedS);
    }
}

TEST(Skeleton, NodeLookupsTakeTheLowestIndexAndMapBetweenSkeletons)
{
    memory::ChainedAllocator allocator(4096);
    // Identifier 7 occurs at nodes 1 and 2, so the lookup has to return 1.
    Skeleton* a = MakeSkeleton({{-1, 5}, {0, 7}, {1, 7}, {0, 9}}, 0, allocator);
    struct Case
    {
        uint32_t id;
        int32_t expected;
    };
    for (const Case& c : {Case{7, 1}, Case{5, 0}, Case{9, 3}, Case{8, -1}})
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SkeletonFindNode(*a, c.id), c.expected);
    }
    Skeleton* b = MakeSkeleton({{-1, 9}, {0, 5}, {1, 6}}, 0, allocator);
    int32_t map[4];
    SkeletonBuildIndexArray(map, *a, *b);
    // Identifiers 5 and 9 of a sit at nodes 1 and 0 of b; neither node with 7 has a counterpart.
    const int32_t expected[4] = {1, -1, -1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(map[i], expected[i]);
    int32_t reverse[3];
    SkeletonBuildReverseIndexArray(reverse, map, *a, *b);
    // One entry per node of b: node 0 came from a's node 3, node 1 from a's node 0, and identifier
    // 6 from nowhere.
    const int32_t expectedReverse[3] = {3, 0, -1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reverse[i], expectedReverse[i]);
}

TEST(Skeleton, AMirroredAncestorMirrorsTheRotationsBelowIt)
{
    memory::ChainedAllocator allocator(4096);
    Skeleton* skeleton = MakeChain(2, allocator);
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    // Four different lanes make a swapped component or a wrong sign visible.
    const float4 q = normalize(float4(0.1f, 0.2f, 0.3f, 0.9f));
    local->m_X[1].q = q;
    local->m_X[0].s = float4(-1, 1, 1, 1);
    // Signs (-1, 1, 1): x · sy · sz kept, y · sx · sz and z · sx · sy negated.
    EXPECT_EQ(SkeletonGetGlobalRotation(*skeleton, *local, 1), float4(q.x, -q.y, -q.z, q.w));
    local->m_X[0].s = float4(1, 1, 1, 1);
    EXPECT_EQ(SkeletonGetGlobalRotation(*skeleton, *local, 1), q);
}

TEST(Skeleton, ValidationRefusesParentsAfterTheirChildrenAndAxesOutsideTheArray)
{
    memory::ChainedAllocator allocator(4096);
    struct Case
    {
        std::vector<NodeDesc> nodes;
        uint32_t axes;
        bool valid;
    };
    // The third node value is the axes index. The case with parent 2 for node 1 has a parent that
    // exists but comes later, and -2 is refused because only the root may be negative, with
    // exactly -1.
    const Case cases[] = {
        {{{-1, 1}, {0, 2}, {1, 3, 0}}, 1, true},
        {{}, 0, true},
        {{{0, 1}}, 0, false},           // the root has a parent
        {{{-1, 1}, {1, 2}}, 0, false},  // its own parent
        {{{-1, 1}, {2, 2}, {0, 3}}, 0, false},
        {{{-1, 1}, {0, 2, 1}}, 1, false}, // axes index past the array
        {{{-1, 1}, {-2, 2}}, 0, false},
        {{{-1, 1}, {-1, 2}}, 0, false},   // a second root
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nodes.size());
        EXPECT_EQ(IsValidSkeleton(*MakeSkeleton(c.nodes, c.axes, allocator)), c.valid);
    }
}
} // namespace vudarav::skeletontests
