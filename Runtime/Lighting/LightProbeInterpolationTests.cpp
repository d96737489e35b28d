/*
 * Checks the probe walk, the outer-cell solve and the batched sampling, first on tiny hand-made
 * cells and then on generated probe grids. The hand-made cells use matrices whose weights can be
 * worked out in the head, so each test can name the exact cell and weights expected. The grid
 * tests compare results with the geometry, with a serial walk, or with what the render node queue
 * stored. Tests that create objects call EnsureObjectModel first and destroy their objects at the
 * end; those that need a job queue create one only if none exists.
 */
#include "Runtime/Lighting/LightProbeInterpolation.h"

#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>


namespace probewalk_tests
{
// A cell whose weights at P are P's own coordinates (w3 = 1 - x - y - z): C3 at the origin and
// the identity block.
Tetrahedron IdentityCell(int32_t n0, int32_t n1, int32_t n2, int32_t n3)
{
    // Value-initialised, so the matrix starts at zero and only the diagonal has to be set. At
    // (0.25, 0.25, 0.25) each of the four weights is 0.25.
    Tetrahedron cell{};
    for (int i = 0; i < 4; ++i)
        cell.indices[i] = i;
    cell.neighbors[0] = n0;
    cell.neighbors[1] = n1;
    cell.neighbors[2] = n2;
    cell.neighbors[3] = n3;
    for (int i = 0; i < 3; ++i)
        cell.matrix.Get(i, i) = 1.0f;
    return cell;
}

LightProbeData UnitCorners()
{
    // The order matters: the walk measures offsets from corner 3, so the origin comes last. With
    // the other three on the unit axes the identity block is the exact inverse for this
    // tetrahedron.
    LightProbeData data;
    data.m_Positions.push_back(Vector3f(1, 0, 0));
    data.m_Positions.push_back(Vector3f(0, 1, 0));
    data.m_Positions.push_back(Vector3f(0, 0, 1));
    data.m_Positions.push_back(Vector3f(0, 0, 0));
    return data;
}

// An outer cell over hull probes 0-2 with every face leading to `inward`.
Tetrahedron OuterCell(int32_t kind, int32_t inward)
{
    // The matrix stays zero, so a, b and c of the solve are 0 unless a test fills the fourth
    // column. kind lands in indices[3], where -1 selects the cubic and the other negative values
    // used here the quadratic.
    Tetrahedron cell{};
    cell.indices[0] = 0;
    cell.indices[1] = 1;
    cell.indices[2] = 2;
    cell.indices[3] = kind;
    for (int i = 0; i < 4; ++i)
        cell.neighbors[i] = inward;
    return cell;
}
// A renderer that blends probes at the centre of its bounds.
class ProbeLitRenderer : public BaseRenderer
{
public:
    // The bounds are set directly, because the queue test reads their centre back from the node as
    // the position that was sampled.
    explicit ProbeLitRenderer(const Vector3f& centre) : BaseRenderer(kRendererIntermediate)
    {
        m_RendererData.worldMatrix.SetIdentity();
        m_RendererData.previousWorldMatrix.SetIdentity();
        m_RendererData.worldAABB = AABB(centre, Vector3f(0.1f, 0.1f, 0.1f));
        m_RendererData.node.SetLightProbeUsage(kLightProbeUsageBlendProbes);
    }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int32_t) const override { return 0; }
};
} // namespace probewalk_tests

using namespace probewalk_tests;

TEST(LightProbeWalk, AStartIndexOutsideTheCellsStartsAtCellZero)
{
    LightProbeData data = UnitCorners();
    data.m_Tetrahedralization.m_Tetrahedra.push_back(IdentityCell(0, 0, 0, 0));
    data.m_Tetrahedralization.m_Tetrahedra.push_back(IdentityCell(1, 1, 1, 1));
    // One start below the range and one exactly at the cell count, the first value past the end.
    for (int32_t start : { -5, 2 })
    {
        SCOPED_TRACE(start);
        int32_t index = start;
        float w[4] = { 9, 9, 9, 9 };
        float t = 0;
        // Both cells hold this point with equal weights, so a walk ends where it starts and the
        // index alone shows which cell that was.
        FindEnclosingTetrahedron(data, Vector3f(0.25f, 0.25f, 0.25f), index, w, t);
        EXPECT_EQ(index, 0);
        EXPECT_FLOAT_EQ(w[0], 0.25f);
        EXPECT_FLOAT_EQ(w[3], 0.25f);
    }
    // Without cells only the index changes.
    LightProbeData empty = UnitCorners();
    // The weights of 9 and the t of 7 are values a walk would overwrite, so finding them again
    // shows that nothing was written.
    int32_t index = -5;
    float w[4] = { 9, 9, 9, 9 };
    float t = 7;
    FindEnclosingTetrahedron(empty, Vector3f(0, 0, 0), index, w, t);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(w[0], 9);
    EXPECT_EQ(t, 7);
}

TEST(LightProbeWalk, TheWalkLeavesThroughTheFaceOfTheSmallestWeightTheLaterCornerWinningTies)
{
    // P's coordinates are the first three weights and 1 - x - y - z is the fourth. (-1, -1, 2)
    // gives (-1, -1, 2, 1): 0 and 1 tie, and face 1 leads to cell 2. (2, 1, -1) gives (2, 1, -1,
    // -1): 2 and 3 tie, and face 3 leads to cell 4.
    struct Case
    {
        const char* name;
        Vector3f p;
        int32_t expected;
    } cases[] = {
        { "w0 smallest", Vector3f(-2, 1, 1), 1 },
        { "w0 = w1 < w2, w3: face 1", Vector3f(-1, -1, 2), 2 },
        { "w2 smallest", Vector3f(1, 1, -2), 3 },
        { "w3 smallest", Vector3f(1, 1, 1), 4 },
        { "w2 = w3: face 3", Vector3f(2, 1, -1), 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightProbeData data = UnitCorners();
        // Cell 0 sends face i to cell i + 1.
        data.m_Tetrahedralization.m_Tetrahedra.push_back(IdentityCell(1, 2, 3, 4));
        // These cells reject P as cell 0 does and lead back to it, so a walk that left through a
        // wrong face would end at index 0 instead of the expected cell.
        for (int i = 1; i <= 4; ++i)
            data.m_Tetrahedralization.m_Tetrahedra.push_back(IdentityCell(0, 0, 0, 0));
        int32_t index = 0;
        float w[4];
        float t = 0;
        // The target cell holds P (its weights are (0, 0, 0, 1)): the walk stops there.
        data.m_Tetrahedralization.m_Tetrahedra[c.expected].matrix = Matrix3x4f{};
        FindEnclosingTetrahedron(data, c.p, index, w, t);
        EXPECT_EQ(index, c.expected);
        EXPECT_EQ(w[3], 1.0f);
    }
}

TEST(LightProbeWalk, AWalkThatAlternatesStopsAtTheSecondVisitWithItsWeights)
{
    LightProbeData data = UnitCorners();
    // A and B send every face to each other; C is never reached but makes room for the steps.
    Tetrahedron a = IdentityCell(1, 1, 1, 1);
    // Doubling the diagonal doubles the first three weights, so the result shows which cell was
    // evaluated last: w0 is -1 in A and -2 in B.
    Tetrahedron b = IdentityCell(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        b.matrix.Get(i, i) = 2.0f;
    data.m_Tetrahedralization.m_Tetrahedra.push_back(a);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(b);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(IdentityCell(2, 2, 2, 2));
    int32_t index = 0;
    float w[4];
    float t = 0;
    // Weights in A are (-1, 0.5, 0.25, 1.25), so the walk goes A, B, A and stops when the current
    // cell equals the one two steps back. That takes a third pass, which the limit of one pass per
    // cell allows only with at least three cells.
    FindEnclosingTetrahedron(data, Vector3f(-1, 0.5f, 0.25f), index, w, t);
    EXPECT_EQ(index, 0);
    EXPECT_FLOAT_EQ(w[0], -1.0f); // A's weights, not B's (-2)
    EXPECT_FLOAT_EQ(w[1], 0.5f);

    // With two cells the count ends the walk first: the index holds the neighbour chosen last.
    data.m_Tetrahedralization.m_Tetrahedra.pop_back();
    // Now the limit is two passes: A, then B, whose step back to A still sets the index.
    index = 0;
    FindEnclosingTetrahedron(data, Vector3f(-1, 0.5f, 0.25f), index, w, t);
    EXPECT_EQ(index, 0);
    EXPECT_FLOAT_EQ(w[0], -2.0f); // B was evaluated last
}

TEST(LightProbeWalk, InsideAGridTheWeightsRebuildThePointFromAnyStart)
{
    {
        // The inner scope ends the capture right after the set-up, so that it does not cover the
        // test itself.
        LogCapture quiet;
        EnsureObjectModel();
    }
    LightProbes* probes = Object::Produce<LightProbes>();
    lightprobetest::MakeCubeGrid(*probes, 3);
    ASSERT_TRUE(probes->CheckAndRepair());
    const LightProbeData& data = probes->GetData();
    // The points have to lie inside the hull, because the loop below reads four corner positions,
    // and an outer cell has only three probes.
    const Vector3f points[] = { Vector3f(0.5f, 0.5f, 0.5f), Vector3f(2.9f, 0.1f, 1.7f), Vector3f(1.05f, 1.5f, 2.25f), Vector3f(0.2f, 2.6f, 0.3f) };
    for (const Vector3f& p : points)
        for (int32_t start : { 0, 37, 161 })
        {
            SCOPED_TRACE(start);
            LightProbeSample sample;
            ASSERT_TRUE(InterpolateLightProbes(probes, p, start, sample));
            const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[sample.tetrahedronIndex];
            Vector3f rebuilt(0, 0, 0);
            float sum = 0;
            for (int i = 0; i < 4; ++i)
            {
                // A walk cut short by the cycle test or the step limit could return a negative
                // weight; an enclosing cell cannot.
                EXPECT_GE(sample.weights[i], 0.0f);
                rebuilt = rebuilt + data.m_Positions[cell.indices[i]] * sample.weights[i];
                sum += sample.weights[i];
            }
            // The sum and the three coordinates together are four equations for four weights, so
            // in a cell with volume they fix each weight.
            EXPECT_NEAR(sum, 1.0f, 1e-5f);
            EXPECT_NEAR(rebuilt.x, p.x, 1e-4f);
            EXPECT_NEAR(rebuilt.y, p.y, 1e-4f);
            EXPECT_NEAR(rebuilt.z, p.z, 1e-4f);
            // Red k0 is the probe's x: the blend reproduces x.
            SphericalHarmonicsL2 sh;
            BlendLightProbeCoefficients(*probes, sample, 1.0f, sh);
            EXPECT_NEAR(sh.sh[0], p.x, 1e-4f);
        }
    DestroyObjectHighLevel(probes, true);
}

TEST(LightProbeWalk, WithoutProbesOrTetrahedraTheEntryFailsAndLeavesTheWeights)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    LightProbeSample sample;
    // A weight of 3 and an index of 5 are set beforehand, so that the index visibly changes while
    // the weight visibly does not.
    sample.weights[0] = 3;
    sample.tetrahedronIndex = 5;
    EXPECT_FALSE(InterpolateLightProbes(nullptr, Vector3f(0, 0, 0), 0, sample));
    EXPECT_EQ(sample.tetrahedronIndex, -1);
    LightProbes* probes = Object::Produce<LightProbes>();
    // Set again, because the call with null has already left -1 here and the next check would pass
    // without the second call doing anything.
    sample.tetrahedronIndex = 5;
    EXPECT_FALSE(InterpolateLightProbes(probes, Vector3f(0, 0, 0), 0, sample));
    EXPECT_EQ(sample.tetrahedronIndex, -1);
    EXPECT_EQ(sample.weights[0], 3);
    // A stale cell index blends to nothing instead of reading outside the cells.
    sample.tetrahedronIndex = 12;
    SphericalHarmonicsL2 sh;
    // weights[0] is still 3, so a corner that was blended after all would count with a large
    // weight.
    BlendLightProbeCoefficients(*probes, sample, 1.0f, sh);
    EXPECT_EQ(sh.sh[0], 0.0f);
    float occlusion[4];
    BlendLightProbeOcclusion(*probes, sample, occlusion);
    // With no corner found no channel is written, and an unwritten channel reads 1, not 0.
    EXPECT_EQ(occlusion[2], 1.0f);
    DestroyObjectHighLevel(probes, true);
}

TEST(LightProbeOuterCell, BehindTheHullFaceTheWalkStepsThroughFaceThree)
{
    LightProbeData data = UnitCorners();
    data.m_Tetrahedralization.m_Tetrahedra.push_back(OuterCell(-1, 1));
    // Each face leads back to this cell itself, so a walk that arrives stays at index 1. It does
    // not hold p: the weights there are (1.1, 0.1, 0.1, -0.3), and the step limit ends the walk.
    Tetrahedron inner = IdentityCell(1, 1, 1, 1);
    data.m_Tetrahedralization.m_Tetrahedra.push_back(inner);
    // The rays may be zero, since a point on the inner side returns before they are read.
    data.m_Tetrahedralization.m_HullRays.resize_initialized(4, Vector3f(0, 0, 0));
    const Vector3f n = Cross(data.m_Positions[2] - data.m_Positions[0], data.m_Positions[1] - data.m_Positions[0]);
    // A point on the inner side of the face: against n = (C2 - C0) x (C1 - C0).
    const Vector3f p = data.m_Positions[0] - n * 0.1f;
    float w[4];
    float t = 0;
    GetOuterCellWeights(&data.m_Positions[0], data.m_Tetrahedralization.m_HullRays, p, data.m_Tetrahedralization.m_Tetrahedra[0], w, t);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[3], -1.0f);
    EXPECT_LT(t, 0.0f);
    int32_t index = 0;
    FindEnclosingTetrahedron(data, p, index, w, t);
    EXPECT_EQ(index, 1);
}

TEST(LightProbeOuterCell, TheSolveFindsTheParameterOfTheMovedHullTriangle)
{
    // Constant coefficients through the fourth column: a = e03, b = e13, c = e23.
    struct Case
    {
        const char* name;
        int32_t kind;
        float a, b, c;
        float t;
    } cases[] = {
        { "cubic, roots -2, 0.5, 3", -1, -1.5f, -5.5f, 3.0f, 0.5f },
        { "cubic, roots -3, -2, -1", -1, 6.0f, 11.0f, 6.0f, -1.0f },
        { "cubic, one real root 1", -1, 0.0f, 0.0f, -1.0f, 1.0f },
        { "quadratic 2t^2 - 8 = 0", -2, 2.0f, 0.0f, -8.0f, 2.0f },
        { "linear 2t - 1 = 0", -2, 0.0f, 2.0f, -1.0f, 0.5f },
        { "degenerate: t = 0", -2, 0.0f, 0.0f, 5.0f, 0.0f },
        { "no real root: t = 0", -3, 1.0f, 0.0f, 1.0f, 0.0f },
    };
    // A hull face in the plane z = 0 with rays straight up, spreading outwards.
    const Vector3f corners[3] = { Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0) };
    dynamic_array<Vector3f> rays(kMemTempAlloc);
    rays.push_back(Vector3f(-0.1f, -0.1f, 1));
    rays.push_back(Vector3f(-0.1f, 0.1f, 1));
    rays.push_back(Vector3f(0.1f, -0.1f, 1));
    // The coefficients are set by hand, so t need not bring the triangle to p's height. The
    // weights are defined all the same, because the height is dropped when p is projected. At t =
    // 0.5 the moved triangle has legs of 1.1 and the weights are about 0.455, 0.273 and 0.273.
    const Vector3f p(0.25f, 0.25f, 0.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tetrahedron cell = OuterCell(c.kind, 0);
        // The first three columns stay zero, which makes a, b and c independent of p.
        cell.matrix = Matrix3x4f{};
        cell.matrix.Get(0, 3) = c.a;
        cell.matrix.Get(1, 3) = c.b;
        cell.matrix.Get(2, 3) = c.c;
        float w[4];
        // No case expects -99, so a t that was never written would be noticed.
        float t = -99;
        GetOuterCellWeights(corners, rays, p, cell, w, t);
        EXPECT_NEAR(t, c.t, 1e-5f);
        EXPECT_EQ(w[3], 0.0f);
        float moved[9];
        for (int i = 0; i < 3; ++i)
        {
            const Vector3f q = corners[i] + rays[i] * t;
            moved[3 * i] = q.x, moved[3 * i + 1] = q.y, moved[3 * i + 2] = q.z;
        }
        float expected[3];
        // Built from the returned t, which has its own check above; this part tests that each
        // corner moved along its own ray and that the weights keep the corner order.
        TriangleBarycentrics(moved, p, expected);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(w[i], expected[i]);
    }
}

TEST(LightProbeOuterCell, TriangleWeightsUseThePlaneTheNormalPointsAtMost)
{
    // In the first three cases the coordinate along the normal (7, -3 and 4) is far off the plane
    // and must have no effect. In the second the normal is (0, 1, 0) and the x-z area is -1, so
    // both areas and divisor are negative and the weights come out as 0.25. In the last, p lies
    // beyond the edge opposite b, which gives (2, -1, 0).
    struct Case
    {
        const char* name;
        float triangle[9];
        Vector3f p;
        float a, b;
    } cases[] = {
        { "x-y plane", { 0, 0, 0, 1, 0, 0, 0, 1, 0 }, Vector3f(0.25f, 0.5f, 7), 0.25f, 0.25f },
        { "x-z plane (sign of y flipped)", { 0, 0, 0, 0, 0, 1, 1, 0, 0 }, Vector3f(0.5f, -3, 0.25f), 0.25f, 0.25f },
        { "y-z plane", { 0, 0, 0, 0, 1, 0, 0, 0, 1 }, Vector3f(4, 0.25f, 0.25f), 0.5f, 0.25f },
        { "outside: negative weight", { 0, 0, 0, 1, 0, 0, 0, 1, 0 }, Vector3f(-1, 0, 0), 2.0f, -1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float w[3];
        TriangleBarycentrics(c.triangle, c.p, w);
        EXPECT_FLOAT_EQ(w[0], c.a);
        EXPECT_FLOAT_EQ(w[1], c.b);
        EXPECT_FLOAT_EQ(w[0] + w[1] + w[2], 1.0f);
    }
}

TEST(LightProbeWalkJobs, BatchesOnWorkersGiveTheSerialWalksResults)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    LightProbes* probes = Object::Produce<LightProbes>();
    lightprobetest::MakeCubeGrid(*probes, 4);
    std::vector<Vector3f> positions;
    // Different steps per axis spread the points through the range 0 to 4. 1000 is not a multiple
    // of 64, so the last batch is a short one of 40.
    for (int i = 0; i < 1000; ++i)
        positions.push_back(Vector3f(std::fmod(i * 0.37f, 4.0f), std::fmod(i * 0.11f, 4.0f), std::fmod(i * 0.053f, 4.0f)));
    std::vector<LightProbeSample> parallel(positions.size());
    // A queue that already exists is used and left running; only one created here is destroyed
    // again.
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Orvex Job System", "Worker Thread", 4);
    InterpolateLightProbesInJobs(*probes, positions.data(), positions.size(), 7, parallel.data());
    if (ownQueue)
        DestroyJobQueue();
    // Repeats the batching by hand: the hint returns to 7 at each multiple of 64 and is otherwise
    // the cell found last. One serial walk through all the points could end in another cell for a
    // point on a shared face.
    for (size_t first = 0; first < positions.size(); first += kLightProbeSampleBatchSize)
    {
        int32_t hint = 7;
        for (size_t i = first; i < std::min(positions.size(), first + kLightProbeSampleBatchSize); ++i)
        {
            LightProbeSample serial;
            InterpolateLightProbes(probes, positions[i], hint, serial);
            hint = serial.tetrahedronIndex;
            ASSERT_EQ(parallel[i].tetrahedronIndex, serial.tetrahedronIndex) << i;
            // Compared exactly, without a tolerance, because the same start cell leads through the
            // same arithmetic.
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(parallel[i].weights[k], serial.weights[k]) << i;
        }
    }
    DestroyObjectHighLevel(probes, true);
}

TEST(LightProbeWalkJobs, RenderNodesSampleTheCurrentProbesOnPreparationJobsFromTheirLastCell)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    LightProbes* probes = Object::Produce<LightProbes>();
    lightprobetest::MakeCubeGrid(*probes, 3);
    LightmapSettings* settings = Object::Produce<LightmapSettings>();
    settings->SetLightProbesID(probes->GetInstanceID());
    // The slot is shared by the whole process, so its previous occupant is kept and put back at
    // the end.
    Object* saved = GetGameManager(kLightmapSettingsSlot);
    SetGameManager(kLightmapSettingsSlot, settings);
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Orvex Job System", "Worker Thread", 4);

    // This vector owns the renderers; list holds plain pointers to them for the queue, so it must
    // not outlive them.
    std::vector<std::unique_ptr<ProbeLitRenderer>> renderers;
    std::vector<BaseRenderer*> list;
    for (int i = 0; i < 300; ++i)
    {
        // x and z stay between 0.05 and 2.95 with y at 1.5, which keeps each centre off the outer
        // faces of the grid.
        renderers.push_back(std::make_unique<ProbeLitRenderer>(Vector3f(0.05f + std::fmod(i * 0.37f, 2.9f), 1.5f, 0.05f + std::fmod(i * 0.13f, 2.9f))));
        list.push_back(renderers.back().get());
    }
    // The first frame stores a cell for each renderer and the second starts from it; the same
    // checks must hold both times.
    for (int frame = 0; frame < 2; ++frame)
    {
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(list.data(), nullptr, list.size());
        ASSERT_EQ(queue.GetNodeCount(), list.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            const Vector3f centre = node.worldAABB.m_Center;
            const int32_t cell = node.lightProbeSample.tetrahedronIndex;
            ASSERT_GE(cell, 0);
            // The cell holds the centre, and is where the next frame's walk starts.
            LightProbeSample check;
            // Starting in the reported cell and ending there again is the evidence that it holds
            // the centre.
            ASSERT_TRUE(InterpolateLightProbes(probes, centre, cell, check));
            EXPECT_EQ(check.tetrahedronIndex, cell);
            // If the node has no renderer the cell is compared with itself, so the hint is checked
            // only where there is one to read.
            EXPECT_EQ(node.renderer != nullptr ? node.renderer->GetRendererData().node.lightProbeHint : cell, cell);
        }
    }
    if (ownQueue)
        DestroyJobQueue();
    // Restored before the destruction, so the slot never refers to a destroyed object.
    SetGameManager(kLightmapSettingsSlot, saved);
    DestroyObjectHighLevel(settings, true);
    DestroyObjectHighLevel(probes, true);
}
