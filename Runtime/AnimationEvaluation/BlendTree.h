// Blend tree weights: for one tree and the current parameter values, the clips with a weight
// above 0 (with each leaf's speed factor, mirror flag and cycle offset) and the tree's
// weighted average duration, over the five blend types (1D, simple directional, freeform
// directional, freeform cartesian, direct). The output and workspace belong to one blend tree
// state of one controller instance; constants are shared read-only.
#pragma once

#include "Runtime/AnimationEvaluation/BlendTreeConstant.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"

namespace vudarav
{
struct BlendTreeInput
{
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    const ValueArray* m_Values = nullptr;
};

struct BlendTreeOutputEntry
{
    float m_BlendValue = 0.0f;
    uint32_t m_ID = 0; // clip number, kNoClip for an empty entry
    float m_Reverse = 1.0f; // speed factor
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    int32_t m_LeafIndex = 0; // the leaf's position among all leaves of the tree
};

struct BlendTreeOutput
{
    BlendTreeOutputEntry* m_OutputBlendArray = nullptr;
    uint32_t m_MaxBlendedClip = 0; // capacity
    float m_Duration = 0.0f;       // weighted average
};

struct BlendTreeWorkspace
{
    uint32_t m_Count = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_Neighbours = nullptr;
    Vector2f* m_Polar = nullptr; // per child: angle to the input, input magnitude minus the child's
};

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output, BlendTreeWorkspace& workspace,
                       const AnimationSet* animationSet);
// Child weights of one inner node of type 0-3 for the parameter values x (and y).
void ComputeBlendChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y);

uint32_t GetBlendTreeLeafCount(const BlendTreeConstant& tree);

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& allocator);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);
// Frees a tree built at run time, part by part, through the allocator it was built with.
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator);
} // namespace vudarav
