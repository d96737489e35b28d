/*
 * Exercises the broad-phase through its public calls and the tree through its nodes. The pair
 * tests attach integers as user data and compare what AddPair receives with an ordered list, so
 * order and duplicates matter as well as content. The tree tests check node counts and capacity,
 * then let CheckSubtree walk the whole structure, where the leaf count shows that no proxy was
 * lost. The query and ray tests record visited leaves and steer the walk through the callback's
 * return value.
 */
#include "Runtime/Physics2D/Library/b2BroadPhase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace broadphasetests
{
b2AABB Box(float x0, float y0, float x1, float y1)
{
    b2AABB box;
    box.lowerBound.Set(x0, y0);
    box.upperBound.Set(x1, y1);
    return box;
}

// Proxies' user data point at these integers.
struct PairRecorder
{
    // Dereferences both pointers, so proxies used with this recorder need non-null user data that
    // outlives the search.
    void AddPair(void* a, void* b) { pairs.emplace_back(*static_cast<int*>(a), *static_cast<int*>(b)); }
    std::vector<std::pair<int, int>> pairs;
};

struct QueryRecorder
{
    bool QueryCallback(int32_t id)
    {
        found.push_back(id);
        // The id is recorded before the limit is tested, so stopAfter = 3 answers true, true,
        // false and leaves exactly three ids.
        return found.size() < stopAfter;
    }
    std::vector<int32_t> found;
    size_t stopAfter = 1000;
};

// Checks parent links, heights and boxes of every node below root; returns the leaf count.
int CheckSubtree(const b2DynamicTree& tree, int32_t id, int32_t parent)
{
    // Needs a valid id: an empty tree's root is b2_nullNode, which is no index into the node
    // array. EXPECT rather than ASSERT lets the walk continue past a bad node and still return a
    // count.
    const b2TreeNode& node = tree.GetNode(id);
    EXPECT_EQ(parent, node.parent);
    if (node.IsLeaf())
    {
        EXPECT_EQ(0, node.height);
        return 1;
    }
    const b2TreeNode& c1 = tree.GetNode(node.child1);
    const b2TreeNode& c2 = tree.GetNode(node.child2);
    EXPECT_EQ(1 + b2Max(c1.height, c2.height), node.height);
    EXPECT_LE(b2Abs(c1.height - c2.height), 1) << "unbalanced at " << id;
    EXPECT_TRUE(node.aabb.Contains(c1.aabb));
    EXPECT_TRUE(node.aabb.Contains(c2.aabb));
    return CheckSubtree(tree, node.child1, id) + CheckSubtree(tree, node.child2, id);
}

TEST(Physics2DBroadPhase, FatBoxesAbsorbSmallMovesAndStretchAheadOfLargeOnes)
{
    b2BroadPhase broadPhase;
    int data = 0;
    const int32_t id = broadPhase.CreateProxy(Box(0, 0, 1, 1), &data);
    PairRecorder recorder;
    // Flushes the entry that CreateProxy buffered, so the move counts below reflect MoveProxy
    // alone.
    broadPhase.UpdatePairs(&recorder);
    EXPECT_EQ(0, broadPhase.GetMoveCount());

    // Within the 0.1 margin: the fat box stays, no move is buffered.
    broadPhase.MoveProxy(id, Box(0.05f, 0, 1.05f, 1), b2Vec2(0.05f, 0));
    EXPECT_EQ(0, broadPhase.GetMoveCount());
    // Still the original 0 - 0.1; a rebuilt box would start at -0.05.
    EXPECT_NEAR(-0.1f, broadPhase.GetFatAABB(id).lowerBound.x, 1e-6f);

    // One unit to the right: 0.1 behind, 0.1 + 2 ahead.
    broadPhase.MoveProxy(id, Box(1, 0, 2, 1), b2Vec2(1, 0));
    EXPECT_EQ(1, broadPhase.GetMoveCount());
    const b2AABB& fat = broadPhase.GetFatAABB(id);
    EXPECT_NEAR(0.9f, fat.lowerBound.x, 1e-6f);
    EXPECT_NEAR(4.1f, fat.upperBound.x, 1e-6f);
    EXPECT_NEAR(-0.1f, fat.lowerBound.y, 1e-6f);
    EXPECT_NEAR(1.1f, fat.upperBound.y, 1e-6f);

    // Moving down-left stretches the lower bounds.
    broadPhase.MoveProxy(id, Box(-2, -2, -1, -1), b2Vec2(-3, -2));
    // Displacement (-3, -2) doubled gives 6 and 4 of stretch beyond the margin. Adjacent floats
    // near -8.1 are about 1e-6 apart, hence the wider tolerance here.
    EXPECT_NEAR(-2.1f - 6.0f, broadPhase.GetFatAABB(id).lowerBound.x, 1e-5f);
    EXPECT_NEAR(-2.1f - 4.0f, broadPhase.GetFatAABB(id).lowerBound.y, 1e-5f);
}

TEST(Physics2DBroadPhase, PairsComeOnceInAscendingOrder)
{
    b2BroadPhase broadPhase;
    int data[5] = { 0, 1, 2, 3, 4 };
    // 0, 1 and 2 overlap one another; 3 overlaps 2; 4 is alone.
    // Tree nodes are shared by leaves and inner nodes, so proxy ids are not 0..4; the pairs
    // come sorted by id and the user data numbers follow the creation order.
    int32_t ids[5];
    // Each proxy after the first takes one node for its leaf and the next for a new parent, so the
    // ids come out as 0, 1, 3, 5 and 7.
    ids[0] = broadPhase.CreateProxy(Box(0, 0, 1, 1), &data[0]);
    ids[1] = broadPhase.CreateProxy(Box(0.5f, 0, 1.5f, 1), &data[1]);
    ids[2] = broadPhase.CreateProxy(Box(0.8f, 0.5f, 2, 2), &data[2]);
    // The real boxes of 2 and 3 are 0.1 apart; they pair only because the margins carry 2 up to
    // 2.1 and 3 down to 2.0.
    ids[3] = broadPhase.CreateProxy(Box(2.1f, 2.1f, 3, 3), &data[3]);
    ids[4] = broadPhase.CreateProxy(Box(10, 10, 11, 11), &data[4]);
    // The expected lists hold creation numbers while the search sorts by id, so they match only if
    // ids ascend. A fresh free list hands them out that way; after a DestroyProxy, reused ids
    // could break it.
    for (int i = 1; i < 5; ++i)
        ASSERT_LT(ids[i - 1], ids[i]);
    PairRecorder recorder;
    broadPhase.UpdatePairs(&recorder);
    const std::vector<std::pair<int, int>> expected = { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 2, 3 } };
    EXPECT_EQ(expected, recorder.pairs);

    // Only moved proxies are searched; both ends moving still give one report.
    recorder.pairs.clear();
    // Proxy 1 finds 0 and 2, and proxy 2 finds 0, 1 and 3: five raw pairs, with (1, 2) in there
    // twice, reported as four.
    broadPhase.TouchProxy(ids[1]);
    broadPhase.TouchProxy(ids[2]);
    broadPhase.UpdatePairs(&recorder);
    const std::vector<std::pair<int, int>> touched = { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 2, 3 } };
    EXPECT_EQ(touched, recorder.pairs);

    recorder.pairs.clear();
    broadPhase.TouchProxy(ids[3]);
    broadPhase.UpdatePairs(&recorder);
    const std::vector<std::pair<int, int>> onlyThree = { { 2, 3 } };
    EXPECT_EQ(onlyThree, recorder.pairs);
}

// Destroys the middle one of three freshly buffered proxies. The buffer keeps its length of 3 with
// b2_nullNode in the second slot, while the proxy count drops at once. Only the destroyed box
// overlapped another, so no pair may remain.
TEST(Physics2DBroadPhase, DestroyedProxyLeavesAHoleInTheMoveBuffer)
{
    b2BroadPhase broadPhase;
    int data[3] = { 0, 1, 2 };
    broadPhase.CreateProxy(Box(0, 0, 1, 1), &data[0]);
    const int32_t doomed = broadPhase.CreateProxy(Box(0.5f, 0, 1.5f, 1), &data[1]);
    broadPhase.CreateProxy(Box(5, 5, 6, 6), &data[2]);
    EXPECT_EQ(3, broadPhase.GetMoveCount());
    broadPhase.DestroyProxy(doomed);
    EXPECT_EQ(3, broadPhase.GetMoveCount());
    EXPECT_EQ(2, broadPhase.GetProxyCount());
    PairRecorder recorder;
    broadPhase.UpdatePairs(&recorder);
    EXPECT_TRUE(recorder.pairs.empty());
    EXPECT_EQ(0, broadPhase.GetMoveCount());
}

TEST(Physics2DDynamicTree, NodeArrayDoublesWhenFull)
{
    b2DynamicTree tree;
    EXPECT_EQ(16, tree.GetNodeCapacity());
    std::vector<int32_t> ids;
    // n leaves take 2n - 1 nodes: 8 proxies fill 15, the 9th needs 17.
    for (int i = 0; i < 8; ++i)
        ids.push_back(tree.CreateProxy(Box(float(i), 0, i + 0.5f, 1), nullptr));
    EXPECT_EQ(15, tree.GetNodeCount());
    EXPECT_EQ(16, tree.GetNodeCapacity());
    // The leaf takes the 16th and last node, so the array grows when InsertLeaf asks for the
    // parent, in the middle of an insertion. The checks below would reveal links or boxes damaged
    // by that move.
    ids.push_back(tree.CreateProxy(Box(8, 0, 8.5f, 1), nullptr));
    EXPECT_EQ(17, tree.GetNodeCount());
    EXPECT_EQ(32, tree.GetNodeCapacity());
    for (int i = 9; i < 16; ++i)
        ids.push_back(tree.CreateProxy(Box(float(i), 0, i + 0.5f, 1), nullptr));
    EXPECT_EQ(31, tree.GetNodeCount());
    EXPECT_EQ(32, tree.GetNodeCapacity());
    // The 17th proxy: 33 nodes.
    ids.push_back(tree.CreateProxy(Box(16, 0, 16.5f, 1), nullptr));
    EXPECT_EQ(33, tree.GetNodeCount());
    EXPECT_EQ(64, tree.GetNodeCapacity());
    EXPECT_EQ(17, tree.GetInsertionCount());
    EXPECT_EQ(17, CheckSubtree(tree, tree.GetRoot(), b2_nullNode));

    // Freed nodes are reused before the array grows again.
    tree.DestroyProxy(ids[3]);
    // Destroying a proxy releases two nodes, its leaf and the leaf's parent: 33 - 2 = 31. The next
    // CreateProxy takes both back, and its leaf gets the id just freed.
    EXPECT_EQ(31, tree.GetNodeCount());
    tree.CreateProxy(Box(3, 0, 3.5f, 1), nullptr);
    EXPECT_EQ(64, tree.GetNodeCapacity());
    EXPECT_EQ(17, CheckSubtree(tree, tree.GetRoot(), b2_nullNode));
}

// Boxes arriving in ascending x keep extending the same side of the tree, which is where rotations
// matter most. Removing the even ones and then the odd ones puts RemoveLeaf's climb to the same
// balance check.
TEST(Physics2DDynamicTree, StaysBalancedUnderSortedInsertionsAndRemovals)
{
    b2DynamicTree tree;
    std::vector<int32_t> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back(tree.CreateProxy(Box(float(i), 0, i + 0.9f, 0.9f), nullptr));
    EXPECT_EQ(1000, CheckSubtree(tree, tree.GetRoot(), b2_nullNode));
    // A loose bound: if sibling heights differ by at most one, a tree of height 15 needs at least
    // 1597 leaves, so 1000 leaves cannot exceed height 14.
    EXPECT_LE(tree.GetHeight(), 20);
    for (int i = 0; i < 1000; i += 2)
        tree.DestroyProxy(ids[size_t(i)]);
    EXPECT_EQ(500, CheckSubtree(tree, tree.GetRoot(), b2_nullNode));
    for (int i = 1; i < 1000; i += 2)
        tree.DestroyProxy(ids[size_t(i)]);
    EXPECT_EQ(b2_nullNode, tree.GetRoot());
    EXPECT_EQ(0, tree.GetNodeCount());
}

TEST(Physics2DDynamicTree, QueriesStopWhenTheCallbackSaysSo)
{
    b2DynamicTree tree;
    // A grid of 20 columns and 15 rows; the integer division i / 20 gives the row.
    for (int i = 0; i < 300; ++i)
        tree.CreateProxy(Box(float(i % 20), float(i / 20), i % 20 + 0.5f, i / 20 + 0.5f), nullptr);
    QueryRecorder all;
    tree.Query(&all, Box(-1, -1, 100, 100));
    EXPECT_EQ(300u, all.found.size());
    // Touching boxes count: a query box ending exactly at the fat box's lower bound.
    QueryRecorder touching;
    // Only the box at the origin has its fat lower corner at (-0.1, -0.1); its nearest neighbours
    // start at 0.9 along x or y.
    tree.Query(&touching, Box(-5, -5, -0.1f, -0.1f));
    EXPECT_EQ(1u, touching.found.size());
    QueryRecorder stopped;
    stopped.stopAfter = 3;
    tree.Query(&stopped, Box(-1, -1, 100, 100));
    EXPECT_EQ(3u, stopped.found.size());
}

TEST(Physics2DDynamicTree, RayCastClipsToTheCallbacksFraction)
{
    b2DynamicTree tree;
    // Boxes along the x axis at 1, 3, 5, 7, 9 (fat boxes 0.1 larger).
    for (int i = 0; i < 5; ++i)
        tree.CreateProxy(Box(1.0f + 2 * i - 0.25f, -0.25f, 1.0f + 2 * i + 0.25f, 0.25f), nullptr);
    struct Caster
    {
        // Gives the same answer at each leaf and records the fraction it was passed, which shows
        // whether an earlier answer clipped the ray. The answer field has no default, so each
        // caster sets it before the cast.
        float RayCastCallback(const b2RayCastInput& input, int32_t id)
        {
            visited.push_back(id);
            fractions.push_back(input.maxFraction);
            return answer;
        }
        std::vector<int32_t> visited;
        std::vector<float> fractions;
        float answer;
    };
    b2RayCastInput input;
    input.p1.Set(0, 0);
    input.p2.Set(10, 0);
    input.maxFraction = 1.0f;

    Caster seeAll;
    seeAll.answer = -1.0f;
    tree.RayCast(&seeAll, input);
    EXPECT_EQ(5u, seeAll.visited.size());

    // Clipping to half the ray: leaves beyond x = 5.1 (fat) are not visited after the first.
    Caster half;
    half.answer = 0.5f;
    tree.RayCast(&half, input);
    ASSERT_GE(half.visited.size(), 1u);
    EXPECT_EQ(1.0f, half.fractions[0]);
    for (size_t i = 1; i < half.fractions.size(); ++i)
        EXPECT_EQ(0.5f, half.fractions[i]);
    // Leaves are visited in tree order, not by distance, so the first one may lie anywhere along
    // the ray and is exempt. After it the ray ends at x = 5: the fat box around 5 starts at 4.65
    // and may still be visited, the one around 7 starts at 6.65 and may not.
    for (int32_t id : half.visited)
    {
        if (id == half.visited[0])
            continue;
        EXPECT_LE(tree.GetFatAABB(id).lowerBound.x, 5.0f) << "a leaf beyond half the ray was visited";
    }

    Caster stop;
    stop.answer = 0.0f;
    tree.RayCast(&stop, input);
    EXPECT_EQ(1u, stop.visited.size());

    // A ray passing beside the boxes visits none.
    b2RayCastInput beside = input;
    // The ray stays at y = 1 or above while the fat boxes reach only 0.35, so the segment's
    // bounding box already misses the root and the callback is not called.
    beside.p1.Set(0, 1);
    beside.p2.Set(10, 1.5f);
    Caster none;
    none.answer = -1.0f;
    tree.RayCast(&none, beside);
    EXPECT_TRUE(none.visited.empty());
}
}
