/*
 * Checks blend tree evaluation against weights and durations worked out by hand. The fixture holds
 * four float parameters; a test builds a small tree, sets the parameters and runs
 * EvaluateBlendTree, either through Evaluate, which folds the output entries into one weight per
 * clip, or directly when it needs the entries themselves. Freeform trees also go through SetPairs
 * before they are evaluated, since it fills their pair arrays and neighbour lists. The last test
 * uses a heap in place of the fixture's allocator, because it is about freeing.
 */
#include "Runtime/AnimationEvaluation/BlendTree.h"

#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

namespace vudarav::blendtreetests
{
using namespace vudarav::animtest;

// Parameter ids, not value slots: id 11 lives in slot 0, so an id used as an index would miss.
constexpr uint32_t kX = 11;
constexpr uint32_t kY = 12;
constexpr uint32_t kA = 13;
constexpr uint32_t kB = 14;

class BlendTreeTest : public ::testing::Test
{
protected:
    BlendTreeTest()
    {
        m_Constant = MakeValueConstant({{kX, kFloatType}, {kY, kFloatType}, {kA, kFloatType}, {kB, kFloatType}}, m_Allocator);
        m_Values = CreateValueArray(*m_Constant, m_Allocator);
    }
    void SetParameters(float x, float y, float a = 0.0f, float b = 0.0f)
    {
        // Slots follow the order of the ids given to MakeValueConstant in the constructor; both
        // lists must change together.
        m_Values->m_FloatValues[0] = x;
        m_Values->m_FloatValues[1] = y;
        m_Values->m_FloatValues[2] = a;
        m_Values->m_FloatValues[3] = b;
    }
    // Weights per clip number (clips 0 .. n−1), and the average duration.
    std::vector<float> Evaluate(const BlendTreeConstant& tree, uint32_t clips, float* duration = nullptr, const AnimationSet* set = nullptr)
    {
        BlendTreeOutput* output = CreateBlendTreeOutput(tree.m_NodeCount, m_Allocator);
        BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(tree.m_NodeCount, m_Allocator);
        EvaluateBlendTree(tree, BlendTreeInput{m_Constant, m_Values}, *output, *workspace, set);
        std::vector<float> weights(clips, 0.0f);
        // Entries are packed from the front, so the first kNoClip ends the list. A full array has
        // no such marker, hence the capacity check, which must come first. Clip numbers must be
        // below clips; leaves that share a clip add up.
        for (uint32_t e = 0; e < output->m_MaxBlendedClip && output->m_OutputBlendArray[e].m_ID != kNoClip; ++e)
            weights[output->m_OutputBlendArray[e].m_ID] += output->m_OutputBlendArray[e].m_BlendValue;
        if (duration != nullptr)
            *duration = output->m_Duration;
        return weights;
    }
    // Pair entries (k against neighbour j at j·n + k) and neighbour lists from a function.
    template<class Pair>
    void SetPairs(BlendTreeConstant& tree, Pair pair)
    {
        Blend2dDataConstant& data = *tree.m_NodeArray[0]->m_Blend2dData;
        const uint32_t n = data.m_ChildCount;
        // Entries for a child against itself stay zero. With n = 2 the loop writes index 2 (child
        // 0 against 1) and index 1 (child 1 against 0), leaving 0 and 3 untouched.
        std::vector<Vector2f> vectors(n * n, Vector2f(0, 0));
        std::vector<float> factors(n * n, 0.0f);
        std::vector<float> magnitudes;
        std::vector<MotionNeighborList> lists(n);
        for (uint32_t k = 0; k < n; ++k)
        {
            const Vector2f& p = data.m_ChildPositionArray[k];
            magnitudes.push_back(std::sqrt(p.x * p.x + p.y * p.y));
            std::vector<uint32_t> neighbours;
            for (uint32_t j = 0; j < n; ++j)
                if (j != k)
                {
                    pair(k, j, vectors[j * n + k], factors[j * n + k]);
                    neighbours.push_back(j);
                }
            SetArray(lists[k].m_Count, lists[k].m_NeighborArray, neighbours, m_Allocator);
        }
        SetArray(data.m_ChildPairVectorCount, data.m_ChildPairVectorArray, vectors, m_Allocator);
        SetArray(data.m_ChildPairAvgMagInvCount, data.m_ChildPairAvgMagInvArray, factors, m_Allocator);
        SetArray(data.m_ChildMagnitudeCount, data.m_ChildMagnitudeArray, magnitudes, m_Allocator);
        SetArray(data.m_ChildNeighborListCount, data.m_ChildNeighborListArray, lists, m_Allocator);
    }

    memory::ChainedAllocator m_Allocator{1 << 14};
    ValueArrayConstant* m_Constant;
    ValueArray* m_Values;
};

TEST_F(BlendTreeTest, ChildWeightsFollowEachBlendType)
{
    BlendTreeConstant* linear = Make1DTree(kX, {0.0f, 1.0f}, {0, 1}, m_Allocator);
    // With no gap between the thresholds there is nothing to interpolate over; the expected result
    // is weight 1 for both children, a sum of 2.
    BlendTreeConstant* equal = Make1DTree(kX, {1.0f, 1.0f}, {0, 1}, m_Allocator);
    // The children are centre, up, right, down and left. Input (0.5, 0.5) is half of up plus half
    // of right, which leaves nothing to the centre; (0.25, 0) is a quarter of right, and the
    // centre takes the other 0.75.
    BlendTreeConstant* directional = Make2DTree(kDirectional2DSimple, kX, kY,
                                                {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 0), Vector2f(0, -1), Vector2f(-1, 0)}, {0, 1, 2, 3, 4},
                                                m_Allocator);
    BlendTreeConstant* twoCentres = Make2DTree(kDirectional2DSimple, kX, kY, {Vector2f(0, 0), Vector2f(0, 0), Vector2f(1, 0)}, {0, 1, 2}, m_Allocator);
    BlendTreeConstant* normalised = MakeDirectTree({kA, kB}, true, {0, 1}, m_Allocator);
    BlendTreeConstant* direct = MakeDirectTree({kA, kB}, false, {0, 1}, m_Allocator);
    BlendTreeConstant* cartesian = Make2DTree(kCartesian2DFreeform, kX, kY, {Vector2f(0, 0), Vector2f(1, 0)}, {0, 1}, m_Allocator);
    // At x = 0.25 the input is a quarter of the way from child 0 to child 1, so child 0 weighs 1 −
    // 0.25 = 0.75. Seen from child 1 it is 0.75 of the way to child 0, which leaves 0.25.
    SetPairs(*cartesian, [&](uint32_t k, uint32_t j, Vector2f& vector, float& factor) {
        const Blend2dDataConstant& data = *cartesian->m_NodeArray[0]->m_Blend2dData;
        vector = data.m_ChildPositionArray[j] - data.m_ChildPositionArray[k];
        factor = 1.0f / (vector.x * vector.x + vector.y * vector.y);
    });
    // Both children have magnitude 1 and lie a quarter turn apart. An input at 45 degrees covers
    // π/4 of π/2 from either side, giving 0.5 each; (2, 0) keeps full weight on child 0 although
    // it is twice as far out.
    BlendTreeConstant* freeform = Make2DTree(kDirectional2DFreeform, kX, kY, {Vector2f(1, 0), Vector2f(0, 1)}, {0, 1}, m_Allocator);
    SetPairs(*freeform, [](uint32_t k, uint32_t, Vector2f& vector, float& factor) {
        vector = Vector2f(k == 0 ? 1.5707964f : -1.5707964f, 0.0f); // the signed angle from child k to its neighbour
        factor = 1.0f;
    });

    struct Case
    {
        const char* name;
        const BlendTreeConstant* tree;
        float x, y, a, b;
        std::vector<float> weights;
    };
    // In the rows with a negative value, that child gets 0 but still counts in the total: −0.5 +
    // 1.2 = 0.7 is not above 1, so 1.2 stays undivided, while −0.5 + 2.0 = 1.5 brings 2.0 down to
    // 1.333.
    const Case cases[] = {
        {"1D between thresholds", linear, 0.25f, 0, 0, 0, {0.75f, 0.25f}},
        {"1D clamped below", linear, -5.0f, 0, 0, 0, {1.0f, 0.0f}},
        {"1D clamped above", linear, 7.0f, 0, 0, 0, {0.0f, 1.0f}},
        {"1D equal thresholds", equal, 1.0f, 0, 0, 0, {1.0f, 1.0f}},
        {"directional between two axes", directional, 0.5f, 0.5f, 0, 0, {0.0f, 0.5f, 0.5f, 0.0f, 0.0f}},
        {"directional near the centre", directional, 0.25f, 0.0f, 0, 0, {0.75f, 0.0f, 0.25f, 0.0f, 0.0f}},
        {"directional at the centre", directional, 0.0f, 0.0f, 0, 0, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"two centre children", twoCentres, 0.5f, 0.0f, 0, 0, {0.0f, 0.0f, 0.0f}},
        {"direct, normalised", normalised, 0, 0, 0.6f, 0.8f, {0.6f / 1.4f, 0.8f / 1.4f}},
        {"direct", direct, 0, 0, 0.6f, 0.8f, {0.6f, 0.8f}},
        {"direct, a negative value lowers the total", normalised, 0, 0, -0.5f, 1.2f, {0.0f, 1.2f}},
        {"direct, a total above 1 after a negative value", normalised, 0, 0, -0.5f, 2.0f, {0.0f, 2.0f / 1.5f}},
        {"cartesian between two children", cartesian, 0.25f, 0.0f, 0, 0, {0.75f, 0.25f}},
        {"freeform directional halfway", freeform, 0.7071068f, 0.7071068f, 0, 0, {0.5f, 0.5f}},
        {"freeform directional on a child", freeform, 2.0f, 0.0f, 0, 0, {1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetParameters(c.x, c.y, c.a, c.b);
        // The length of the expected list doubles as the clip count, so a row must list every clip
        // of its tree.
        const std::vector<float> weights = Evaluate(*c.tree, static_cast<uint32_t>(c.weights.size()));
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.weights[i], 1e-4f) << "clip " << i;
    }
}

TEST_F(BlendTreeTest, TheAverageDurationWeighsTheLeafLengths)
{
    AnimationSet* set = CreateAnimationSet(2, m_Allocator);
    ClipMuscleConstant* two = New<ClipMuscleConstant>(m_Allocator);
    two->m_StopTime = 2.0f;
    ClipMuscleConstant* four = New<ClipMuscleConstant>(m_Allocator);
    // A start other than 0 makes the length, 5 − 1 = 4, differ from the stop time.
    four->m_StartTime = 1.0f;
    four->m_StopTime = 5.0f;
    set->m_ClipConstant[0].m_Clip = two;
    set->m_ClipConstant[1].m_Clip = four;

    BlendTreeConstant* tree = MakeDirectTree({kA, kB}, false, {0, 1}, m_Allocator);
    tree->m_NodeArray[2]->m_Duration = 0.5f; // plays clip 1 at twice its speed
    struct Case
    {
        float a, b;
        float duration;
    };
    // The first two rows both come to 2. Without the leaf's factor the first would be 0.25 · 2 +
    // 0.75 · 4 = 3.5; without the division the second would be 1.
    const Case cases[] = {
        {0.25f, 0.75f, 0.25f * 2.0f + 0.75f * 2.0f}, // |4 × 0.5| × 0.75
        {0.5f, 0.0f, 0.5f * 2.0f / 0.5f},             // a weight sum of 0.5 divides by it
        {0.0f, 0.0f, 1.0f},                           // no weight at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a);
        SetParameters(0, 0, c.a, c.b);
        float duration = 0.0f;
        Evaluate(*tree, 2, &duration, set);
        EXPECT_NEAR(duration, c.duration, 1e-5f);
    }
}

TEST_F(BlendTreeTest, OutputEntriesCarryEachLeafsSettingsAndPosition)
{
    // Clip numbers 7 to 9 differ from leaf positions 0 to 2, so a mix-up of the two shows. Node 0
    // is the root, which makes node 3 the leaf at position 2.
    BlendTreeConstant* tree = Make1DTree(kX, {0.0f, 1.0f, 2.0f}, {7, 8, 9}, m_Allocator);
    tree->m_NodeArray[3]->m_Duration = 0.25f;
    tree->m_NodeArray[3]->m_Mirror = true;
    tree->m_NodeArray[3]->m_CycleOffset = 0.5f;
    // Between thresholds 1 and 2 the first leaf has no weight and gets no entry, so the output
    // starts with the leaf at position 1.
    SetParameters(1.5f, 0);
    BlendTreeOutput* output = CreateBlendTreeOutput(4, m_Allocator);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(4, m_Allocator);
    EvaluateBlendTree(*tree, BlendTreeInput{m_Constant, m_Values}, *output, *workspace, nullptr);
    const BlendTreeOutputEntry& first = output->m_OutputBlendArray[0];
    const BlendTreeOutputEntry& second = output->m_OutputBlendArray[1];
    EXPECT_EQ(first.m_ID, 8u);
    EXPECT_EQ(first.m_LeafIndex, 1);
    EXPECT_EQ(first.m_Reverse, 1.0f); // a duration of 0 plays at speed 1
    EXPECT_EQ(second.m_ID, 9u);
    EXPECT_EQ(second.m_LeafIndex, 2);
    EXPECT_EQ(second.m_Reverse, 4.0f);
    EXPECT_TRUE(second.m_Mirror);
    EXPECT_EQ(second.m_CycleOffset, 0.5f);
    EXPECT_EQ(output->m_OutputBlendArray[2].m_ID, kNoClip);
    EXPECT_EQ(GetBlendTreeLeafCount(*tree), 3u);

    // A parameter the controller does not have gives no weight to the node's children.
    tree->m_NodeArray[0]->m_BlendEventID = 999;
    // The output still holds clips 8 and 9 from the first run, so this also checks that old
    // entries do not survive an evaluation.
    EvaluateBlendTree(*tree, BlendTreeInput{m_Constant, m_Values}, *output, *workspace, nullptr);
    EXPECT_EQ(output->m_OutputBlendArray[0].m_ID, kNoClip);
    EXPECT_EQ(output->m_Duration, 1.0f);
}

TEST_F(BlendTreeTest, TreesBuiltAtRunTimeAreFreedPartByPart)
{
    memory::VudaravAllocator heap(kMemAnimation);
    BlendTreeConstant* tree = Make2DTree(kCartesian2DFreeform, kX, kY, {Vector2f(0, 0), Vector2f(1, 0)}, {0, 1}, heap);
    Blend2dDataConstant& data = *tree->m_NodeArray[0]->m_Blend2dData;
    // List 0 stays empty while list 1 owns an array, so the release meets both cases within one
    // node.
    std::vector<MotionNeighborList> lists(2);
    SetArray(lists[1].m_Count, lists[1].m_NeighborArray, std::vector<uint32_t>{0}, heap);
    SetArray(data.m_ChildNeighborListCount, data.m_ChildNeighborListArray, lists, heap);
    DestroyBlendTreeConstant(tree, heap); // leaks would show in the memory manager's checks
    DestroyBlendTreeConstant(nullptr, heap);
    DestroyBlendTreeInput(CreateBlendTreeInput(heap), heap);
    DestroyBlendTreeOutput(CreateBlendTreeOutput(3, heap), heap);
    // A workspace with a count of 0 must go through creation and release as well.
    DestroyBlendTreeWorkspace(CreateBlendTreeWorkspace(0, heap), heap);
    DestroyBlendTreeWorkspace(nullptr, heap);
}
} // namespace vudarav::blendtreetests
