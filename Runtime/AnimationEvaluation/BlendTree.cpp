/*
 * Turns a blend tree and its current parameters into a list of weighted clips and one blended
 * duration. EvaluateBlendTree starts the root at weight 1 and walks the nodes once in index order,
 * giving a child its parent's weight times its own share; leaves with weight become output
 * entries. The shares come from BlendDirect or, through ComputeBlendChildWeights, from a one- or
 * two-dimensional method chosen by node type. The workspace holds the node weights and a scratch
 * array of child weights reused by successive nodes, so one workspace serves one evaluation at a
 * time. Missing parameters or data lead to zero weights.
 */
#include "Runtime/AnimationEvaluation/BlendTree.h"

#include <algorithm>
#include <cmath>

namespace vudarav
{
namespace blendtree_detail
{
constexpr float kInversePi = 0.31830987f;

bool FindParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    // Looks up in two steps: the identifier finds an entry, and the entry's index finds the float.
    // On failure value is left untouched, so callers must test the result or set it beforehand.
    const int32_t entry = FindValueIndex(input.m_ValuesConstant, id);
    if (entry < 0 || input.m_Values == nullptr)
        return false;
    const uint32_t index = input.m_ValuesConstant->m_ValueArray[entry].m_Index;
    if (index >= input.m_Values->m_FloatCount)
        return false;
    value = input.m_Values->m_FloatValues[index];
    return true;
}

// An exact test: a position a hair away from the origin still counts as a direction.
bool IsZero(const Vector2f& v) { return v.x == 0.0f && v.y == 0.0f; }
float Length(const Vector2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

void Blend1D(const Blend1dDataConstant& data, uint32_t n, float* weights, float x)
{
    // With fewer thresholds than children the array cannot be read for each child, so the whole
    // node gets no weight.
    if (data.m_ChildCount < n || n == 0)
    {
        std::fill(weights, weights + n, 0.0f);
        return;
    }
    const float* t = data.m_ChildThresholdArray.Get();
    // Clamping gives an input beyond the ends the full weight of the end child. The inner max
    // keeps the upper bound from falling below the lower one, for which std::clamp is undefined.
    x = std::clamp(x, t[0], std::max(t[0], t[n - 1]));
    for (uint32_t k = 0; k < n; ++k)
    {
        float w;
        // Child k peaks at its threshold and falls linearly to 0 at its neighbours' thresholds,
        // which presumes ascending order. Thresholds 0, 1, 3 with x = 2 give 0, (2 - 3) / (1 - 3)
        // = 0.5 and (2 - 1) / (3 - 1) = 0.5.
        if (x >= t[k])
        {
            if (k + 1 == n)
                w = 1.0f;
            else if (x > t[k + 1])
                w = 0.0f;
            else
                w = t[k] == t[k + 1] ? 1.0f : (x - t[k + 1]) / (t[k] - t[k + 1]);
        }
        else
        {
            if (k == 0)
                w = 1.0f;
            else if (x < t[k - 1])
                w = 0.0f;
            else
                w = t[k] == t[k - 1] ? 1.0f : (x - t[k - 1]) / (t[k] - t[k - 1]);
        }
        weights[k] = w;
    }
}

void SimpleDirectional(const Vector2f* p, uint32_t n, float* weights, float x, float y)
{
    std::fill(weights, weights + n, 0.0f);
    if (n <= 1)
    {
        if (n == 1)
            weights[0] = 1.0f;
        return;
    }
    // A zero input has no direction to compare. The first child at the origin takes everything;
    // without one the children share evenly.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t k = 0; k < n; ++k)
            if (IsZero(p[k]))
            {
                weights[k] = 1.0f;
                return;
            }
        std::fill(weights, weights + n, 1.0f / static_cast<float>(n));
        return;
    }
    // Finds the child closest in direction to the input on each side of it, plus the child at the
    // origin. These three are the corners between which the input is blended.
    int32_t centre = -1, left = -1, right = -1;
    float bestLeft = -100000.0f, bestRight = -100000.0f;
    for (uint32_t k = 0; k < n; ++k)
    {
        if (IsZero(p[k]))
        {
            // A second child at the origin would make the centre ambiguous, so the node yields no
            // weight at all.
            if (centre != -1)
            {
                std::fill(weights, weights + n, 0.0f);
                return;
            }
            centre = static_cast<int32_t>(k);
            continue;
        }
        const float length = Length(p[k]);
        const Vector2f u(p[k].x / length, p[k].y / length);
        // Since u has unit length, d is the input's length times the cosine of the angle between
        // them, and the largest d marks the nearest direction however far out the child lies.
        const float d = u.x * x + u.y * y;
        // The sign of the cross product tells the side. A child exactly in line with the input
        // gives 0 and falls into the right group.
        const float side = u.x * y - u.y * x;
        if (side > 0.0f)
        {
            if (d > bestLeft)
            {
                bestLeft = d;
                left = static_cast<int32_t>(k);
            }
        }
        else if (d > bestRight)
        {
            bestRight = d;
            right = static_cast<int32_t>(k);
        }
    }
    // Stays 1 when children lie on one side only, so that the whole weight goes to the centre or
    // is spread evenly.
    float h = 1.0f;
    if (left != -1 && right != -1)
    {
        const Vector2f& pl = p[left];
        const Vector2f& pr = p[right];
        // Solves input = v·pl + w·pr by Cramer's rule and leaves the rest to the centre. For pl =
        // (1, 0), pr = (0, 1) and input (0.25, 0.5) this gives v = 0.25, w = 0.5 and h = 0.25.
        const float det = pl.x * pr.y - pl.y * pr.x;
        float v = (pr.y * x - pr.x * y) / det;
        float w = (pl.x * y - pl.y * x) / det;
        h = 1.0f - v - w;
        // The input lies beyond the line joining the two children: the centre drops out and the
        // two are scaled to sum 1. Input (1, 1) in the example above gives v = w = 1 and ends as
        // 0.5 each.
        if (h < 0.0f)
        {
            h = 0.0f;
            const float sum = v + w;
            v /= sum;
            w /= sum;
        }
        else if (h > 1.0f)
        {
            h = 1.0f;
            v = 0.0f;
            w = 0.0f;
        }
        weights[left] = v;
        weights[right] = w;
    }
    if (centre != -1)
        weights[centre] = h;
    else
        for (uint32_t k = 0; k < n; ++k)
            weights[k] += h / static_cast<float>(n);
}

// Scales the weights to sum 1. When nothing is positive the caller chooses: the directional blend
// asks for even shares, the Cartesian one for none.
void NormaliseOrEven(float* weights, uint32_t n, bool evenWhenZero)
{
    float sum = 0.0f;
    for (uint32_t k = 0; k < n; ++k)
        sum += weights[k];
    if (sum > 0.0f)
    {
        const float inverse = 1.0f / sum;
        for (uint32_t k = 0; k < n; ++k)
            weights[k] *= inverse;
    }
    else if (evenWhenZero)
        std::fill(weights, weights + n, 1.0f / static_cast<float>(n));
    else
        std::fill(weights, weights + n, 0.0f);
}

bool HasPairData(const Blend2dDataConstant& data, uint32_t n, bool magnitudes)
{
    // Pair tables hold n·n entries. The product is formed in 64 bits because 65536 squared would
    // wrap to 0 in 32 bits and pass the size check.
    const uint64_t pairs = static_cast<uint64_t>(n) * n;
    return data.m_ChildCount >= n && data.m_ChildPairVectorCount >= pairs && data.m_ChildPairAvgMagInvCount >= pairs &&
           data.m_ChildNeighborListCount >= n && (!magnitudes || data.m_ChildMagnitudeCount >= n);
}

void FreeformDirectional(const Blend2dDataConstant& data, uint32_t n, BlendTreeWorkspace& workspace, float* weights, float x, float y)
{
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const float* magnitude = data.m_ChildMagnitudeArray.Get();
    const Vector2f* pairVector = data.m_ChildPairVectorArray.Get();
    const float* pairFactor = data.m_ChildPairAvgMagInvArray.Get();
    Vector2f* polar = workspace.m_Polar;
    const float g = std::sqrt(x * x + y * y);
    const bool inputZero = x == 0.0f && y == 0.0f;
    for (uint32_t k = 0; k < n; ++k)
    {
        // The angle stays 0 when the input or the child is at the origin, where no direction
        // exists and the division by the lengths would fail.
        float angle = 0.0f;
        if (!inputZero && !IsZero(p[k]))
        {
            // Rounding can push the cosine slightly past 1, for which acos returns NaN; the clamp
            // prevents that.
            angle = std::acos(std::clamp((p[k].x * x + p[k].y * y) / (g * Length(p[k])), -1.0f, 1.0f));
            if (p[k].x * y - p[k].y * x < 0.0f)
                angle = -angle;
        }
        // Holds the input as seen from child k: the signed angle to it and the difference in
        // length. Child (1, 0) with magnitude 1 and input (0, 2) give (1.571, 1). The table is
        // filled completely first, since the next loop also reads the neighbours' entries.
        polar[k] = Vector2f(angle, g - magnitude[k]);
    }
    for (uint32_t k = 0; k < n; ++k)
    {
        // The angle alone sets a first limit: 1 in the child's own direction, 0.5 at a right
        // angle, 0 when opposite.
        float weight = 1.0f - std::fabs(polar[k].x) * kInversePi;
        const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[k];
        for (uint32_t m = 0; m < neighbours.m_Count; ++m)
        {
            const uint32_t j = neighbours.m_NeighborArray[m];
            if (j >= n)
                continue;
            // The row is the neighbour and the column the child being weighted; swapping them
            // would read the pair in the opposite sense.
            const size_t pair = static_cast<size_t>(j) * n + k;
            float ax = pairVector[pair].x;
            const float ay = pairVector[pair].y;
            float a = polar[k].x;
            // The stored angle between two children is replaced by one measured to the input when
            // either child sits at the origin. With a zero input or a pair angle of 0, the child's
            // own angle gives way to the pair's.
            if (IsZero(p[k]))
                ax = polar[j].x;
            else if (IsZero(p[j]))
                ax = polar[k].x;
            else if (ax == 0.0f || inputZero)
                a = ax;
            // Projects the input on the way from this child to the neighbour: 1 at the child,
            // falling towards the neighbour. The smallest result over the neighbours wins.
            const float h = 1.0f - (ay * (polar[k].y * pairFactor[pair]) + ax * a) / (ay * ay + ax * ax);
            // Taking minimums can never raise a weight again, so the remaining neighbours need not
            // be looked at.
            if (h <= 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = std::min(weight, h);
        }
        weights[k] = weight;
    }
    NormaliseOrEven(weights, n, true);
}

void FreeformCartesian(const Blend2dDataConstant& data, uint32_t n, float* weights, float x, float y)
{
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const Vector2f* pairVector = data.m_ChildPairVectorArray.Get();
    const float* pairFactor = data.m_ChildPairAvgMagInvArray.Get();
    for (uint32_t k = 0; k < n; ++k)
    {
        const Vector2f d(x - p[k].x, y - p[k].y);
        float weight = 1.0f;
        const MotionNeighborList& neighbours = data.m_ChildNeighborListArray[k];
        for (uint32_t m = 0; m < neighbours.m_Count; ++m)
        {
            const uint32_t j = neighbours.m_NeighborArray[m];
            if (j == k || j >= n)
                continue;
            const size_t pair = static_cast<size_t>(j) * n + k;
            // Works like the directional test, but with plain offsets instead of angle and length.
            // An offset (0.5, 0), a pair vector (2, 0) and a factor of 0.25 give 1 - 1 · 0.25 =
            // 0.75.
            const float t = 1.0f - (d.x * pairVector[pair].x + d.y * pairVector[pair].y) * pairFactor[pair];
            if (t < 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = std::min(weight, t);
        }
        weights[k] = weight;
    }
    // With every weight 0 nothing contributes.
    NormaliseOrEven(weights, n, false);
}

void BlendDirect(const BlendTreeNodeConstant& node, const BlendTreeInput& input, uint32_t n, float* weights)
{
    const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
    if (data == nullptr || data->m_ChildCount < n)
    {
        std::fill(weights, weights + n, 0.0f);
        return;
    }
    float total = 0.0f;
    for (uint32_t k = 0; k < n; ++k)
    {
        const uint32_t id = data->m_ChildBlendEventIDArray[k];
        float value = 0.0f;
        // A child without a parameter, or whose parameter is not found, gets weight 0 while its
        // siblings keep theirs.
        if (id == kNoParameter || !FindParameter(input, id, value))
            value = 0.0f;
        weights[k] = std::max(value, 0.0f);
        total += value;
    }
    // Direct weights may sum to less than 1 and are then left alone. With the flag set, values 0.5
    // and 1.5 total 2 and become 0.25 and 0.75; without it they stay as given.
    if (total > 1.0f && data->m_NormalizedBlendValues)
        for (uint32_t k = 0; k < n; ++k)
            weights[k] /= total;
}

float ClipLength(const AnimationSet* set, uint32_t clip)
{
    // A clip missing from the set has length 0: it can still be listed with its weight but adds
    // nothing to the duration.
    if (set == nullptr || clip >= set->m_ClipCount || set->m_ClipConstant[clip].m_Clip == nullptr)
        return 0.0f;
    const ClipMuscleConstant& constant = *set->m_ClipConstant[clip].m_Clip;
    return constant.m_StopTime - constant.m_StartTime;
}
} // namespace blendtree_detail

using namespace blendtree_detail;

void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y)
{
    // Bounded by the workspace, because the scratch arrays hold m_Count elements. Exactly n
    // weights are written in each case, zeros when the node's data is absent or too short.
    const uint32_t n = std::min(node.m_ChildCount, workspace.m_Count);
    switch (node.m_BlendType)
    {
        case kBlend1D:
            if (node.m_Blend1dData.IsNull())
                std::fill(childWeights, childWeights + n, 0.0f);
            else
                Blend1D(*node.m_Blend1dData, n, childWeights, x);
            return;
        case kDirectional2DSimple:
            if (node.m_Blend2dData.IsNull() || node.m_Blend2dData->m_ChildCount < n)
                std::fill(childWeights, childWeights + n, 0.0f);
            else
                SimpleDirectional(node.m_Blend2dData->m_ChildPositionArray.Get(), n, childWeights, x, y);
            return;
        case kDirectional2DFreeform:
            if (node.m_Blend2dData.IsNull() || !HasPairData(*node.m_Blend2dData, n, true))
                std::fill(childWeights, childWeights + n, 0.0f);
            else
                FreeformDirectional(*node.m_Blend2dData, n, workspace, childWeights, x, y);
            return;
        case kCartesian2DFreeform:
            if (node.m_Blend2dData.IsNull() || !HasPairData(*node.m_Blend2dData, n, false))
                std::fill(childWeights, childWeights + n, 0.0f);
            else
                FreeformCartesian(*node.m_Blend2dData, n, childWeights, x, y);
            return;
        // Direct nodes land here as well: their weights need named parameters rather than x and y,
        // so EvaluateBlendTree sends them to BlendDirect instead.
        default:
            std::fill(childWeights, childWeights + n, 0.0f);
            return;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                       const AnimationSet* animationSet)
{
    // Entries are filled from the front, so resetting the identifiers marks the unused tail and
    // removes clips of the previous evaluation.
    for (uint32_t e = 0; e < output.m_MaxBlendedClip; ++e)
        output.m_OutputBlendArray[e].m_ID = kNoClip;
    output.m_Duration = 0.0f;
    const uint32_t nodeCount = std::min(tree.m_NodeCount, workspace.m_Count);
    if (nodeCount == 0)
    {
        output.m_Duration = 1.0f;
        return;
    }
    std::fill(workspace.m_NodeWeights, workspace.m_NodeWeights + nodeCount, 0.0f);
    workspace.m_NodeWeights[0] = 1.0f;
    float weightSum = 0.0f;
    int32_t leaf = 0;
    uint32_t entries = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const float nodeWeight = workspace.m_NodeWeights[i];
        if (node.IsLeaf())
        {
            // Leaves without weight are left out of the list, yet the leaf counter below still
            // advances, so a leaf's number depends on the tree and not on the current weights.
            if (nodeWeight > 0.0f && entries < output.m_MaxBlendedClip)
            {
                const float length = ClipLength(animationSet, node.m_ClipID);
                output.m_OutputBlendArray[entries++] = BlendTreeOutputEntry{
                    nodeWeight, node.m_ClipID, node.m_Duration == 0.0f ? 1.0f : 1.0f / node.m_Duration, node.m_Mirror, node.m_CycleOffset, leaf};
                // Sums the played lengths by weight; the absolute value lets a negative node
                // duration count by its size. Lengths 2 and 1 at weights 0.25 and 0.75, with node
                // duration 1, give 1.25.
                output.m_Duration += std::fabs(length * node.m_Duration) * nodeWeight;
                weightSum += nodeWeight;
            }
            ++leaf;
            continue;
        }
        const uint32_t children = std::min(node.m_ChildCount, workspace.m_Count);
        if (children == 0)
            continue;
        float* childWeights = workspace.m_ChildWeights;
        if (node.m_BlendType == kBlendDirect)
            BlendDirect(node, input, children, childWeights);
        else
        {
            float x = 0.0f, y = 0.0f;
            const bool twoParameters = node.m_BlendType != kBlend1D;
            // Two-dimensional nodes need both parameters. If one is missing the children get 0,
            // which carries down and silences the whole branch.
            if (FindParameter(input, node.m_BlendEventID, x) && (!twoParameters || FindParameter(input, node.m_BlendEventYID, y)))
                ComputeBlendChildWeights(node, workspace, childWeights, x, y);
            else
                std::fill(childWeights, childWeights + children, 0.0f);
        }
        for (uint32_t k = 0; k < children; ++k)
        {
            // Children come after their parent; anything else is not a tree and is skipped.
            const uint32_t child = node.m_ChildIndices[k];
            // Because a child's index is larger than its parent's, its weight is final when the
            // loop reaches it, and one pass is enough. The bound also keeps a bad index out of the
            // weight array.
            if (child > i && child < nodeCount)
                workspace.m_NodeWeights[child] = childWeights[k] * nodeWeight;
        }
    }
    // Without an active leaf the duration is 1 rather than 0. A sum below 1 is divided out to give
    // a true average: one leaf of length 2 at weight 0.5 adds 1, and 1 / 0.5 gives 2 again.
    if (weightSum == 0.0f)
        output.m_Duration = 1.0f;
    else if (weightSum < 1.0f)
        output.m_Duration /= weightSum;
}

// Each leaf yields at most one entry in an evaluation, so this count is large enough as the
// leafCount of CreateBlendTreeOutput.
uint32_t GetBlendTreeLeafCount(const BlendTreeConstant& tree)
{
    uint32_t leaves = 0;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
        if (tree.m_NodeArray[i]->IsLeaf())
            ++leaves;
    return leaves;
}

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator)
{
    return allocator.Construct<BlendTreeInput>();
}

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator)
{
    // Frees the record alone; the values and the value table it points at stay with their owner.
    allocator.Deallocate(input);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& allocator)
{
    BlendTreeOutput* output = allocator.Construct<BlendTreeOutput>();
    if (output == nullptr)
        return nullptr;
    output->m_OutputBlendArray = allocator.ConstructArray<BlendTreeOutputEntry>(leafCount);
    // If the array could not be allocated the capacity is 0, and EvaluateBlendTree then writes no
    // entries.
    output->m_MaxBlendedClip = output->m_OutputBlendArray != nullptr ? leafCount : 0;
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    allocator.Deallocate(output->m_OutputBlendArray);
    allocator.Deallocate(output);
}

// The count must cover the tree's nodes as well as the children of its widest node, since
// evaluation cuts both off at this number.
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = allocator.Construct<BlendTreeWorkspace>();
    if (workspace == nullptr)
        return nullptr;
    workspace->m_NodeWeights = allocator.ConstructArray<float>(count);
    workspace->m_ChildWeights = allocator.ConstructArray<float>(count);
    workspace->m_Neighbours = allocator.ConstructArray<int32_t>(count);
    workspace->m_Polar = allocator.ConstructArray<Vector2f>(count);
    if (workspace->m_Polar != nullptr)
        std::fill(workspace->m_Polar, workspace->m_Polar + count, Vector2f(0.0f, 0.0f));
    workspace->m_Count = count;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // The arrays go before the record that holds their pointers.
    allocator.Deallocate(workspace->m_NodeWeights);
    allocator.Deallocate(workspace->m_ChildWeights);
    allocator.Deallocate(workspace->m_Neighbours);
    allocator.Deallocate(workspace->m_Polar);
    allocator.Deallocate(workspace);
}

// Frees a tree whose parts were allocated one by one, from the inside out, because the owners hold
// the pointers still needed. Null nodes and absent data blocks are skipped.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
    {
        BlendTreeNodeConstant* node = tree->m_NodeArray[i].Get();
        if (node == nullptr)
            continue;
        DeallocateBlob(node->m_ChildIndices, allocator);
        if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
        {
            DeallocateBlob(data->m_ChildThresholdArray, allocator);
            allocator.Deallocate(data);
        }
        if (Blend2dDataConstant* data = node->m_Blend2dData.Get())
        {
            DeallocateBlob(data->m_ChildPositionArray, allocator);
            DeallocateBlob(data->m_ChildMagnitudeArray, allocator);
            DeallocateBlob(data->m_ChildPairVectorArray, allocator);
            DeallocateBlob(data->m_ChildPairAvgMagInvArray, allocator);
            // The neighbour lists own an array each, so these are released before the array of
            // lists.
            for (uint32_t k = 0; k < data->m_ChildNeighborListCount; ++k)
                DeallocateBlob(data->m_ChildNeighborListArray[k].m_NeighborArray, allocator);
            DeallocateBlob(data->m_ChildNeighborListArray, allocator);
            allocator.Deallocate(data);
        }
        if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
        {
            DeallocateBlob(data->m_ChildBlendEventIDArray, allocator);
            allocator.Deallocate(data);
        }
        allocator.Deallocate(node);
    }
    DeallocateBlob(tree->m_NodeArray, allocator);
    allocator.Deallocate(tree);
}
} // namespace vudarav
