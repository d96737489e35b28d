// AnimationLayerMixerPlayable stacks its inputs as layers: input 0 is the base, each further
// input is laid over the result with its weight, overriding or adding, restricted by the
// layer's value mask and human body mask. An animator controller keeps one as the root of its
// internal graph, with the controller constant as the source of the layers' masks. Binding on
// the main thread; evaluation on the animator's write step.
#pragma once

#include "Runtime/Animation/AnimationPlayable.h"

namespace vudarav
{
struct ControllerConstant;
}

struct LayerInfo
{
    const vudarav::HumanPoseMask* poseMask = nullptr; // null: the evaluation input's
    float weight = 0.0f;
    bool additive = false;
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    AnimationLayerMixerPlayable();

    void SetInputWeight(int32_t port, float weight) override;
    ScriptClass* GetScriptClass() const override;
    bool IsOfScriptClass(const ScriptClass* klass) const override;
    bool SetInputConnection(Playable* source, int32_t port) override;
    void ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot) override;
    void CollectAnimationEvents(AnimationEventList& list, float weight) override;
    void AllocateBindings(const AnimationBindingContext& context) override;
    void DeallocateBindings() override;

    LayerInfo* GetLayerInfo(int32_t layer);
    void SetLayerMaskSource(const vudarav::ControllerConstant* constant) { m_LayerMaskSource = constant; }
    const vudarav::ValueArrayMask* GetLayerValueMask(int32_t layer) const;
    bool GetLayerMovesRoot(int32_t layer) const;
    const vudarav::EvaluationOutput* GetLayerOutput(int32_t layer) const;

private:
    dynamic_array<vudarav::EvaluationOutput*> m_LayerOutputs;
    vudarav::ValueArrayMask** m_LayerMasks = nullptr;
    uint8_t* m_LayerMovesRoot = nullptr;
    dynamic_array<LayerInfo> m_LayerInfos;
    const vudarav::ControllerConstant* m_LayerMaskSource = nullptr;
};

// One layer laid over an output (also how an animator blends several sources): override or
// additive by weight, the root blended when asked, the human pose through the mask (null: the
// input's).
void BlendLayer(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& output,
                AnimationOutputSlot& layer, bool additive, bool blendRoot, const vudarav::HumanPoseMask* poseMask, float weight);
