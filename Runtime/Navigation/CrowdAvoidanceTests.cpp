/*
 * Checks the grid and the solver through their public calls. The grid tests pin down the bucket
 * count, the order and uniqueness of query results and what happens when the pool is full. The
 * solver tests cover the early returns, the first centre, the sample budget and which obstacles
 * end up in which list. They use an identity rotation, so the solver's local axes are the world's.
 */
#include "Runtime/Navigation/CrowdAvoidance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace crowdavoidance_tests
{
// Equal indexes give equal handles, which lets the tests search results for a given agent.
CrowdHandle Agent(uint32_t index) { return MakeCrowdHandle(kCrowdKindAgent, index, 1); }
}

using namespace crowdavoidance_tests;

TEST(CrowdNeighbourGrid, BucketsAreAPowerOfTwoOfAtLeastFour)
{
    struct Case
    {
        int capacity;
        int buckets;
    };
    // 17 rounds up to 32 and halves to 16, while 16 is already a power of two and halves to 8.
    // Capacities 0 and 8 end at the floor of 4.
    const Case cases[] = { { 0, 4 }, { 8, 4 }, { 16, 8 }, { 17, 16 }, { 64, 32 }, { 100, 64 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        NeighbourGrid grid;
        grid.Init(c.capacity);
        EXPECT_EQ(c.buckets, grid.GetBucketCount());
        EXPECT_EQ(1.0f, grid.GetInvCellSizeX());
    }
}

TEST(CrowdNeighbourGrid, OneCellQueryReturnsThatCellOnly)
{
    NeighbourGrid grid;
    grid.Init(64);
    grid.AddItem(Agent(0), 0.2f, 0.2f, 0.4f, 0.4f);  // cell (0, 0)
    grid.AddItem(Agent(1), 1.2f, 0.2f, 1.4f, 0.4f);  // cell (1, 0)
    grid.AddItem(Agent(2), 0.5f, 0.5f, 1.5f, 0.5f);  // cells (0, 0) and (1, 0)
    CrowdHandle out[8];
    // Both corners fall in cell (0, 0), so this takes the single-cell path without the check for
    // repeats.
    const int n = grid.Query(0.1f, 0.1f, 0.9f, 0.9f, out, 8);
    ASSERT_EQ(2, n);
    EXPECT_TRUE(std::find(out, out + n, Agent(0)) != out + n);
    EXPECT_TRUE(std::find(out, out + n, Agent(2)) != out + n);
}

TEST(CrowdNeighbourGrid, SeveralCellsComeNearestFirstWithoutRepeats)
{
    NeighbourGrid grid;
    grid.Init(64);
    // One item per cell of a 3 x 3 block around (0, 0), and one spanning two cells.
    uint32_t id = 0;
    // Ids run row by row, id = (z + 1) * 3 + (x + 1), so cell (0, 0) holds agent 4 and cell (1, 1)
    // agent 8.
    for (int z = -1; z <= 1; ++z)
        for (int x = -1; x <= 1; ++x)
            grid.AddItem(Agent(id++), x + 0.5f, z + 0.5f, x + 0.5f, z + 0.5f);
    grid.AddItem(Agent(100), 0.5f, 0.5f, 1.5f, 0.5f);
    CrowdHandle out[16];
    // -1.0 falls in cell -1 and 1.9 in cell 1, so the query covers exactly the 3 x 3 block.
    const int n = grid.Query(-1.0f, -1.0f, 1.9f, 1.9f, out, 16);
    ASSERT_EQ(10, n);
    // Spiral order: (0,0), (1,0), (1,1), (0,1), (-1,1), (-1,0), (-1,-1), (0,-1), (1,-1).
    const uint32_t cellOrder[] = { 4, 5, 8, 7, 6, 3, 0, 1, 2 };
    std::vector<CrowdHandle> singles;
    // The spanning item is set aside first: its place depends on the order within a bucket, and
    // the check below is about the order of cells.
    for (int i = 0; i < n; ++i)
        if (out[i] != Agent(100))
            singles.push_back(out[i]);
    ASSERT_EQ(9u, singles.size());
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(Agent(cellOrder[i]), singles[i]) << i;
    EXPECT_EQ(1, std::count(out, out + n, Agent(100)));
    // The limit stops the walk.
    EXPECT_EQ(3, grid.Query(-1.0f, -1.0f, 1.9f, 1.9f, out, 3));
}

TEST(CrowdNeighbourGrid, AFullGridDropsTheRestOfAnItem)
{
    NeighbourGrid grid;
    grid.Init(3);
    grid.AddItem(Agent(0), 0.0f, 0.0f, 4.5f, 0.5f); // five cells, room for three
    EXPECT_EQ(3, grid.GetCount());
    // With the pool full, an object that needs a single cell is dropped whole.
    grid.AddItem(Agent(1), 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(3, grid.GetCount());
    CrowdHandle out[4];
    // Cell (3, 0) lies within the recorded bounds but has no entry, so the lookup itself must come
    // back empty.
    EXPECT_EQ(0, grid.Query(3.1f, 0.1f, 3.9f, 0.9f, out, 4));
}

TEST(CrowdAvoidanceSolver, EmptyOrStillAgentsKeepOrZeroTheirVelocity)
{
    AvoidanceSolver solver;
    AvoidanceParams params;
    solver.Reset(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.5f, 2.0f);
    // Starting at -1 shows that the call writes the 0 even when it returns early.
    int samples = -1;
    const Vector3f desired(1, 0, 2);
    EXPECT_EQ(desired, solver.SampleVelocity(Vector3f(0, 0, 0), desired, params, 3.0f, 2.0f, &samples));
    EXPECT_EQ(0, samples);
    // Needed for the next check: with empty lists the solver would return the desired velocity
    // before looking at the speed.
    solver.AddCircle(Vector3f(3, 0, 0), Vector3f(0, 0, 0), 0.5f, 1.0f);
    EXPECT_EQ(Vector3f(0, 0, 0), solver.SampleVelocity(Vector3f(0, 0, 0), desired, params, 0.0f, 2.0f));
    // A horizon of 0 returns the desired velocity even with something around.
    EXPECT_EQ(desired, solver.SampleVelocity(Vector3f(0, 0, 0), desired, params, 3.0f, 0.0f));
}

TEST(CrowdAvoidanceSolver, DepthZeroPlansTheBiasedDesiredVelocityWithItsSideTerm)
{
    AvoidanceSolver solver;
    AvoidanceParams params;
    params.depth = 0;
    solver.Reset(Vector3f(5, 0, 5), Quaternionf(0, 0, 0, 1), 0.5f, 2.0f);
    // Any obstacle will do; without one the call returns before the centre is computed.
    solver.AddCircle(Vector3f(5, 0, 8), Vector3f(0, 0, 0), 0.5f, 1.0f);
    int samples = -1;
    const Vector3f planned = solver.SampleVelocity(Vector3f(0, 0, 0), Vector3f(0, 0, 2), params, 2.0f, 2.0f, &samples);
    EXPECT_EQ(0, samples);
    // For a desired (0, 2) the side term is (2, 0) * 0.04 and the biased part 0.7 * 2 = 1.4 along
    // z.
    EXPECT_FLOAT_EQ(0.04f * 2.0f, planned.x);
    EXPECT_FLOAT_EQ(0.0f, planned.y);
    EXPECT_FLOAT_EQ(0.7f * 2.0f, planned.z);
}

TEST(CrowdAvoidanceSolver, TheDesiredVelocityIsACandidateEvenAboveTheDesiredSpeed)
{
    AvoidanceSolver solver;
    AvoidanceParams params;
    params.depth = 1;
    solver.Reset(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.5f, 2.0f);
    // Too far off to be hit within the horizon, so the impact term is equal for all samples. The
    // desired velocity costs 0.1 * 3 / 2 = 0.15, while a sample of speed 2 costs at least 0.2 * 1
    // / 2 + 0.1 * 2 / 2 = 0.2.
    solver.AddCircle(Vector3f(20, 0, -20), Vector3f(0, 0, 0), 0.5f, 1.0f);
    // Nothing in the way: no other sample comes closer to the desired velocity.
    EXPECT_EQ(Vector3f(0, 0, 3), solver.SampleVelocity(Vector3f(0, 0, 0), Vector3f(0, 0, 3), params, 2.0f, 2.0f));
}

TEST(CrowdAvoidanceSolver, SamplesAtMostDepthTimesThePatternAndSteersAroundABlocker)
{
    struct Case
    {
        uint8_t divisions, rings, depth;
        int maxSamples;
    };
    // The limit is depth * (1 + rings * divisions): 2 * (1 + 2 * 5) = 22. The last case is clamped
    // to 7 divisions and 3 rings, so 1 + 21 = 22 as well.
    const Case cases[] = { { 5, 2, 1, 11 }, { 5, 2, 2, 22 }, { 7, 2, 3, 45 }, { 7, 3, 3, 66 }, { 9, 5, 1, 22 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxSamples);
        AvoidanceSolver solver;
        AvoidanceParams params;
        params.divisions = c.divisions;
        params.rings = c.rings;
        params.depth = c.depth;
        solver.Reset(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.5f, 2.0f);
        // A still agent straight ahead.
        solver.AddCircle(Vector3f(0, 0, 1.5f), Vector3f(0, 0, 0), 0.5f, 1.0f);
        int samples = 0;
        // The combined radius is 1 and the centre 1.5 away, so straight on at speed 1 makes
        // contact after 0.5 of the 2 second horizon.
        const Vector3f planned = solver.SampleVelocity(Vector3f(0, 0, 1), Vector3f(0, 0, 1), params, 1.0f, 2.0f, &samples);
        EXPECT_GT(samples, 0);
        // An upper limit, not an exact count, because candidates above the desired speed are
        // skipped before they are scored.
        EXPECT_LE(samples, c.maxSamples);
        // Straight on would hit within the horizon: the plan turns aside or slows down.
        EXPECT_FALSE(std::fabs(planned.x) < 0.05f && planned.z > 0.9f) << planned.x << " " << planned.z;
        // The desired velocity has exactly the desired speed here, so the speed limit holds for it
        // too; the last term allows for rounding.
        EXPECT_LE(SqrMagnitude(planned), (1.0f + 0.001f) * (1.0f + 0.001f) + 1e-5f);
    }
}

TEST(CrowdAvoidanceSolver, WallsBehindTheAgentAndFullListsAreRefused)
{
    AvoidanceSolver solver;
    solver.Reset(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.5f, 2.0f);
    // (-dir.z, dir.x) . p < 0: the agent stands behind the wall.
    solver.AddBoundarySegment(Vector3f(1, 0, -1), Vector3f(1, 0, 1));
    // The direction is (0, 2), so the normal is (-2, 0) and its product with (1, -1) is -2.
    // Swapping the ends, as below, gives 2 and the wall is kept.
    EXPECT_EQ(0, solver.GetSegmentCount());
    solver.AddBoundarySegment(Vector3f(1, 0, 1), Vector3f(1, 0, -1));
    EXPECT_EQ(1, solver.GetSegmentCount());
    // Touching walls are kept whichever way they face.
    solver.AddBoundarySegment(Vector3f(0.01f, 0, -1), Vector3f(0.01f, 0, 1));
    // Only 0.01 away, under the touching distance of 0.05, so the side test is not reached.
    EXPECT_EQ(2, solver.GetSegmentCount());
    for (int i = 0; i < 200; ++i)
        solver.AddCircle(Vector3f(float(i), 0, 3), Vector3f(0, 0, 0), 0.1f, 1.0f);
    // The 96 circles beyond the limit are dropped without an error.
    EXPECT_EQ(AvoidanceSolver::kMaxCircles, solver.GetCircleCount());
}

TEST(CrowdAvoidanceSolver, ObstaclesBecomeCirclesAndSegmentsOfTheirCrossSection)
{
    AvoidanceSolver solver;
    solver.Reset(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0.5f, 2.0f);
    // An upright capsule reaching into the band: one centre, no segment.
    solver.AddCapsule(Vector3f(3, 2.2f, 0), Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0, 1, 0), Vector3f(0, 0, 0));
    EXPECT_EQ(1, solver.GetCircleCount());
    EXPECT_EQ(0, solver.GetCapsuleCount());
    // A lying capsule: two centres joined by a segment.
    solver.AddCapsule(Vector3f(-3, 1, 0), Vector3f(0.3f, 1.0f, 0.3f), Vector3f(1, 0, 0), Vector3f(0, 0, 0));
    EXPECT_EQ(3, solver.GetCircleCount());
    EXPECT_EQ(1, solver.GetCapsuleCount());
    // A box straight ahead: only its near edge faces the agent: one segment and its two corners.
    solver.AddBox(Vector3f(0, 1, 3), Vector3f(1, 1.5f, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0));
    // Counts add up over the test, as nothing resets the solver: 1 segment before plus 1, and
    // below 3 circles plus 2.
    EXPECT_EQ(2, solver.GetCapsuleCount());
    EXPECT_EQ(5, solver.GetCircleCount());
}
