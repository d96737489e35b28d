/*
 * Blends the outputs of several input playables, one per layer, into a single evaluation output,
 * stacking them in port order with a weight, an optional additive mode and masks. AllocateBindings
 * must run first: it builds one output, one value mask and one root-motion flag per input, all
 * from m_BindingAllocator, and DeallocateBindings releases them. ProcessAnimation evaluates each
 * weighted input into its own output, narrows that output's mask and hands it to BlendLayer, which
 * merges it over the layers below. While the number of outputs differs from the number of inputs,
 * evaluation falls back to the base class.
 */
#include "Runtime/Animation/AnimationLayerMixerPlayable.h"

#include "Runtime/AnimationEvaluation/ControllerConstant.h"
#include "Runtime/AnimationEvaluation/ValueArrayBlend.h"
#include "Runtime/Mono/ScriptingClassTables.h"

namespace animationlayermixer_detail
{
// m_Index counts within the array of the value's own type, not within the whole value list, so
// each case checks it against that type's count. An index past the end, or a type without a case,
// leaves the mask as it was.
void IncludeValue(vudarav::ValueArrayMask& mask, const vudarav::ValueConstant& value, bool include)
{
    const uint8_t flag = include ? 1 : 0;
    switch (value.m_Type)
    {
        case vudarav::kPositionType:
            if (value.m_Index < mask.m_PositionCount)
                mask.m_PositionValues[value.m_Index] = flag;
            break;
        case vudarav::kQuaternionType:
            if (value.m_Index < mask.m_QuaternionCount)
                mask.m_QuaternionValues[value.m_Index] = flag;
            break;
        case vudarav::kScaleType:
            if (value.m_Index < mask.m_ScaleCount)
                mask.m_ScaleValues[value.m_Index] = flag;
            break;
        case vudarav::kFloatType:
            if (value.m_Index < mask.m_FloatCount)
                mask.m_FloatValues[value.m_Index] = flag;
            break;
        case vudarav::kIntType:
            if (value.m_Index < mask.m_IntCount)
                mask.m_IntValues[value.m_Index] = flag;
            break;
        default:
            break;
    }
}

bool HasSkeletonMask(const vudarav::LayerConstant& layer) { return !layer.m_SkeletonMask.IsNull() && layer.m_SkeletonMask->m_Count > 0; }

// An entry counts only with a positive weight. An id of 0 matches no particular node, so it is
// accepted as soon as one entry has weight. With entries A at 1 and B at 0, the ids A and 0 give
// true, while B and an unlisted C give false.
bool MaskLists(const vudarav::SkeletonMask& mask, uint32_t id)
{
    for (uint32_t e = 0; e < mask.m_Count; ++e)
        if (mask.m_Data[e].m_Weight > 0.0f && (id == 0 || mask.m_Data[e].m_PathHash == id))
            return true;
    return false;
}

// Returns 0 when there is no avatar, no skeleton, or the bone index is negative or past the
// skeleton's count. The sign is tested before the cast, because -1 as unsigned would become a huge
// index.
uint32_t RootMotionNodeID(const vudarav::AvatarConstant* avatar)
{
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return 0;
    const int32_t node = avatar->m_RootMotionBoneIndex;
    return node >= 0 && uint32_t(node) < avatar->m_AvatarSkeleton->m_Count ? avatar->m_AvatarSkeleton->m_ID[node] : 0;
}
} // namespace animationlayermixer_detail

using namespace animationlayermixer_detail;

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable() : AnimationPlayable(nullptr), m_LayerOutputs(kMemAnimation), m_LayerInfos(kMemAnimation) {}

// The base class receives the weight in each case; the copy in m_LayerInfos, which
// CollectAnimationEvents tests, takes only ports that have an entry and weights of zero or more. A
// negative weight or a NaN leaves the earlier copy standing.
void AnimationLayerMixerPlayable::SetInputWeight(int32_t port, float weight)
{
    AnimationPlayable::SetInputWeight(port, weight);
    if (port >= 0 && size_t(port) < m_LayerInfos.size() && weight >= 0.0f)
        m_LayerInfos[size_t(port)].weight = weight;
}

ScriptClass* AnimationLayerMixerPlayable::GetScriptClass() const { return GetAnimationScriptClassTable().AnimationLayerMixerPlayable; }
bool AnimationLayerMixerPlayable::IsOfScriptClass(const ScriptClass* klass) const
{
    return klass == GetAnimationScriptClassTable().AnimationLayerMixerPlayable || AnimationPlayable::IsOfScriptClass(klass);
}

// m_LayerInfos is indexed directly by port, so its size has to follow the input count after a
// successful connection. m_InputsChanged is raised even when the base class refuses the
// connection.
bool AnimationLayerMixerPlayable::SetInputConnection(Playable* source, int32_t port)
{
    const bool result = AnimationPlayable::SetInputConnection(source, port);
    m_InputsChanged = true;
    if (result)
        m_LayerInfos.resize_initialized(size_t(GetInputCount()), LayerInfo());
    return result;
}

// The pointer refers into m_LayerInfos and can go stale once SetInputConnection resizes that
// array, so callers should not keep it across connections.
LayerInfo* AnimationLayerMixerPlayable::GetLayerInfo(int32_t layer)
{
    return layer >= 0 && size_t(layer) < m_LayerInfos.size() ? &m_LayerInfos[size_t(layer)] : nullptr;
}

// m_LayerMasks is a bare array with no length of its own; the size of m_LayerOutputs stands in for
// it, as AllocateBindings makes both with the same count. Null means unbound or out of range.
const vudarav::ValueArrayMask* AnimationLayerMixerPlayable::GetLayerValueMask(int32_t layer) const
{
    return m_LayerMasks != nullptr && layer >= 0 && size_t(layer) < m_LayerOutputs.size() ? m_LayerMasks[layer] : nullptr;
}

bool AnimationLayerMixerPlayable::GetLayerMovesRoot(int32_t layer) const
{
    return m_LayerMovesRoot != nullptr && layer >= 0 && size_t(layer) < m_LayerOutputs.size() && m_LayerMovesRoot[layer] != 0;
}

const vudarav::EvaluationOutput* AnimationLayerMixerPlayable::GetLayerOutput(int32_t layer) const
{
    return layer >= 0 && size_t(layer) < m_LayerOutputs.size() ? m_LayerOutputs[size_t(layer)] : nullptr;
}

void AnimationLayerMixerPlayable::AllocateBindings(const AnimationBindingContext& context)
{
    if (m_BindingsAllocated)
        return;
    const size_t n = size_t(GetInputCount());
    if (n > 0 && context.valueConstant != nullptr)
    {
        // Outputs left from an earlier binding are kept if their count still fits; otherwise they
        // are destroyed one by one, since the array holds plain pointers.
        if (m_LayerOutputs.size() != n)
        {
            for (vudarav::EvaluationOutput* output : m_LayerOutputs)
                vudarav::DestroyEvaluationOutput(output, m_BindingAllocator);
            m_LayerOutputs.clear();
            for (size_t i = 0; i < n; ++i)
                m_LayerOutputs.push_back(vudarav::CreateEvaluationOutput(*context.valueConstant, context.hasRootMotion, context.isHuman,
                                                                         context.singlePose, m_BindingAllocator));
        }
        m_LayerMasks = m_BindingAllocator.ConstructArray<vudarav::ValueArrayMask*>(n);
        m_LayerMovesRoot = m_BindingAllocator.ConstructArray<uint8_t>(n);
        const vudarav::ValueArrayConstant& values = *context.valueConstant;
        const uint32_t rootID = RootMotionNodeID(context.avatar);
        for (size_t i = 0; i < n; ++i)
        {
            // Starting from the defaults gives the single-layer path in ProcessAnimation
            // meaningful current values on its first evaluation.
            if (context.defaultValues != nullptr)
                vudarav::ValueArrayCopy(*context.defaultValues, *m_LayerOutputs[i]->m_Values);
            vudarav::ValueArrayMask* mask = vudarav::CreateValueArrayMask(values, m_BindingAllocator);
            m_LayerMasks[i] = mask;
            const vudarav::LayerConstant* layer =
                m_LayerMaskSource != nullptr && i < m_LayerMaskSource->m_LayerCount ? m_LayerMaskSource->m_LayerArray[i].Get() : nullptr;
            // A layer with no mask constant, including one beyond m_LayerCount, drives all values
            // and may move the root.
            if (layer == nullptr)
            {
                vudarav::SetValueArrayMask(*mask, true);
                m_LayerMovesRoot[i] = 1;
                continue;
            }
            // The pose mask is borrowed from the layer constant, not copied, so m_LayerMaskSource
            // has to outlive its use here.
            if (i < m_LayerInfos.size())
                m_LayerInfos[i].poseMask = &layer->m_BodyMask;
            const bool skeletonMask = HasSkeletonMask(*layer);
            vudarav::SetValueArrayMask(*mask, false);
            for (uint32_t v = 0; v < values.m_Count; ++v)
            {
                const vudarav::ValueConstant& value = values.m_ValueArray[v];
                const uint32_t type = value.m_Type;
                const bool animatable = type == vudarav::kFloatType || type == vudarav::kIntType || type == vudarav::kPositionType ||
                                        type == vudarav::kQuaternionType || type == vudarav::kScaleType;
                if (!animatable)
                    continue;
                // The skeleton mask filters by node, but float values bypass it and are included
                // whatever it lists. Position, rotation, scale and int values need an entry with
                // positive weight, unless the layer has no skeleton mask at all.
                const bool include = !skeletonMask || type == vudarav::kFloatType || MaskLists(*layer->m_SkeletonMask, value.m_ID);
                IncludeValue(*mask, value, include);
            }
            if (!skeletonMask)
                m_LayerMovesRoot[i] = 1;
            else
            {
                const vudarav::SkeletonMask& sm = *layer->m_SkeletonMask;
                int32_t listed = -1;
                for (uint32_t e = 0; e < sm.m_Count && listed < 0; ++e)
                    if (sm.m_Data[e].m_PathHash == rootID)
                        listed = int32_t(e);
                // The first entry for the root node decides by its weight. If the root is not
                // listed, only the bottom layer moves it: with two layers whose masks omit the
                // root, layer 0 gets 1 and layer 1 gets 0.
                m_LayerMovesRoot[i] = listed >= 0 ? (sm.m_Data[listed].m_Weight > 0.0f ? 1 : 0) : (i == 0 ? 1 : 0);
            }
        }
    }
    // Set even when there were no inputs or no value layout, so later calls return early until
    // DeallocateBindings clears the flag. ProcessAnimation copes by comparing counts instead of
    // reading this flag.
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
}

void AnimationLayerMixerPlayable::DeallocateBindings()
{
    if (!m_BindingsAllocated)
        return;
    // The masks go first because the loop takes its length from m_LayerOutputs, which is emptied
    // further down.
    if (m_LayerMasks != nullptr)
        for (size_t i = 0; i < m_LayerOutputs.size(); ++i)
            vudarav::DestroyValueArrayMask(m_LayerMasks[i], m_BindingAllocator);
    m_BindingAllocator.Deallocate(m_LayerMasks);
    m_BindingAllocator.Deallocate(m_LayerMovesRoot);
    m_LayerMasks = nullptr;
    m_LayerMovesRoot = nullptr;
    for (vudarav::EvaluationOutput* output : m_LayerOutputs)
        vudarav::DestroyEvaluationOutput(output, m_BindingAllocator);
    m_LayerOutputs.clear_dealloc();
    m_BindingsAllocated = false;
    AdvancePlayableTreeEpoch();
}

// Merges one evaluated layer into the accumulated output in three parts: generic values, root and
// human motion, then the human pose. Each part is skipped when the data it needs is absent on
// either side.
void BlendLayer(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& output,
                AnimationOutputSlot& layer, bool additive, bool blendRoot, const vudarav::HumanPoseMask* poseMask, float weight)
{
    const bool H = constant.isHuman;
    const bool R = constant.hasRootMotion;
    vudarav::EvaluationOutput& out = *output.output;
    const vudarav::EvaluationOutput& in = *layer.output;
    output.applyFootIK = output.applyFootIK || layer.applyFootIK;
    // Defaults supplied with the input win over those in the constant. With neither, the generic
    // values are not blended at all.
    const vudarav::ValueArray* defaults = input.defaultValues != nullptr ? input.defaultValues : constant.defaultValues;
    if (defaults != nullptr)
        vudarav::ValueArrayBlendLayer(*defaults, *in.m_Values, *in.m_ValueMask, additive, *out.m_Values, *out.m_ValueMask, weight);
    // Taken by value because the hand bits are cleared below, and the caller's mask must stay
    // unchanged. The layer's mask comes first, then the input's, then a full one.
    vudarav::HumanPoseMask mask = poseMask != nullptr ? *poseMask : (input.poseMask != nullptr ? *input.poseMask : vudarav::FullHumanPoseMask());
    // Additive layers leave the accumulated motion alone. This runs before the hand bits are
    // cleared, so the motion blend sees the mask as it was chosen.
    if (!additive && (H || R) && out.m_MotionOutput != nullptr && in.m_MotionOutput != nullptr)
        vudarav::LerpMotionOutput(*out.m_MotionOutput, *in.m_MotionOutput, R && blendRoot, H, mask, weight);
    if (H && out.m_HumanPose != nullptr && in.m_HumanPose != nullptr)
    {
        const vudarav::Human* human = constant.avatar != nullptr && constant.avatar->IsHuman() ? constant.avatar->m_Human.Get() : nullptr;
        // A hand missing from the avatar must not be blended; without a human avatar both hands
        // are dropped.
        if (human == nullptr || !human->m_HasLeftHand)
            mask.Set(vudarav::human::kMaskLeftHand, false);
        if (human == nullptr || !human->m_HasRightHand)
            mask.Set(vudarav::human::kMaskRightHand, false);
        auto blend = [&](vudarav::HumanPose& destination, const vudarav::HumanPose& source) {
            if (additive)
                vudarav::HumanPoseAddLayer(destination, source, mask, weight);
            else
                vudarav::HumanPoseBlendLayer(destination, source, mask, weight);
        };
        blend(*out.m_HumanPose, *in.m_HumanPose);
        // The base pose is blended only if the mask includes the root.
        if (out.m_HumanPoseBase != nullptr && in.m_HumanPoseBase != nullptr && mask.Test(vudarav::human::kMaskRootIndex))
            blend(*out.m_HumanPoseBase, *in.m_HumanPoseBase);
    }
}

void AnimationLayerMixerPlayable::ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                   AnimationOutputSlot& slot)
{
    const bool H = constant.isHuman;
    const bool R = constant.hasRootMotion;
    const int32_t layers = GetInputCount();
    vudarav::EvaluationOutput& out = *slot.output;
    const bool bound = m_LayerOutputs.size() == size_t(layers) && layers > 0;
    if (!bound)
    {
        AnimationPlayable::ProcessAnimation(constant, input, slot);
        return;
    }
    // Builds the input for one layer: a copy of the caller's input with the layer's additive flag,
    // its pose mask if it has one, and the values it should treat as current.
    auto layerInput = [&](int32_t i, const vudarav::ValueArray* current) {
        AnimationEvaluationInput copy = input;
        const LayerInfo* info = size_t(i) < m_LayerInfos.size() ? &m_LayerInfos[size_t(i)] : nullptr;
        copy.additive = info != nullptr && info->additive;
        copy.poseMask = info != nullptr && info->poseMask != nullptr ? info->poseMask : input.poseMask;
        copy.currentValues = current;
        return copy;
    };
    // A lone layer that is not additive writes straight into the slot, with no blending and
    // without reading its input weight. An additive one takes the general path.
    if (layers == 1 && !(m_LayerInfos.size() > 0 && m_LayerInfos[0].additive))
    {
        if (AnimationPlayable* node = GetAnimationInput(0))
        {
            // The current values are this layer's own stored output, refreshed by the copy at the
            // end of this branch, so the node sees the result of the previous evaluation.
            const AnimationEvaluationInput copy = layerInput(0, m_LayerOutputs[0]->m_Values);
            node->ProcessAnimation(constant, copy, slot);
            if (m_LayerMasks != nullptr && m_LayerMasks[0] != nullptr)
                vudarav::AndValueArrayMask(*out.m_ValueMask, *m_LayerMasks[0]);
            const vudarav::HumanPoseMask mask = copy.poseMask != nullptr ? *copy.poseMask : vudarav::FullHumanPoseMask();
            if (H && out.m_HumanPose != nullptr)
                vudarav::HumanPoseApplyMask(*out.m_HumanPose, mask);
            vudarav::CopyEvaluationOutput(out, *m_LayerOutputs[0], R, H, mask);
        }
        return;
    }
    // From here to the final inversion a set flag means that no layer has written the value yet,
    // so everything starts as set.
    vudarav::SetValueArrayMask(*out.m_ValueMask, true);
    if (H || R)
        vudarav::ResetEvaluationOutput(out, H);
    vudarav::memory::VudaravAllocator scratch(kMemTempAlloc);
    // Scratch values last for this call only and must be destroyed before the allocator goes out
    // of scope. They are seeded with what the output held on entry.
    vudarav::ValueArray* temporary = vudarav::CreateValueArray(*constant.valueConstant, scratch);
    vudarav::ValueArrayCopy(*out.m_Values, *temporary);
    for (int32_t i = 0; i < layers; ++i)
    {
        const float w = GetInputWeight(i);
        AnimationPlayable* node = GetAnimationInput(i);
        // Written as a negated comparison so that a NaN weight is skipped as well. A skipped layer
        // keeps its stored output from the last time it ran.
        if (!(w > 0.0f) || node == nullptr)
            continue;
        // The layer's current values are the result of the layers below where they wrote, and
        // what the output held before the mixer elsewhere: a clip that keeps the current values
        // of channels it does not animate then leaves the lower layers' result in place. The
        // mask marks the unwritten values, so it is turned round for the copy and back after it.
        vudarav::InvertValueArrayMask(*out.m_ValueMask);
        vudarav::ValueArrayMaskedCopy(*out.m_Values, *temporary, *out.m_ValueMask);
        vudarav::InvertValueArrayMask(*out.m_ValueMask);
        const AnimationEvaluationInput copy = layerInput(i, temporary);
        vudarav::EvaluationOutput& layerOutput = *m_LayerOutputs[size_t(i)];
        AnimationOutputSlot layerSlot{ &layerOutput, false };
        // Layer outputs persist between evaluations, so both flags are cleared first; otherwise a
        // node that does not set them would appear to deliver root motion or a human pose from an
        // earlier run.
        layerOutput.m_HasRootMotion = false;
        layerOutput.m_IsHuman = false;
        node->ProcessAnimation(constant, copy, layerSlot);
        slot.applyFootIK = slot.applyFootIK || layerSlot.applyFootIK;
        // Values outside the layer's mask lose their written mark, so BlendLayer treats them as
        // not animated by this layer.
        if (m_LayerMasks != nullptr && m_LayerMasks[i] != nullptr)
            vudarav::AndValueArrayMask(*layerOutput.m_ValueMask, *m_LayerMasks[i]);
        vudarav::HumanPoseMask empty;
        // Passing null would make BlendLayer fall back to the input's mask or a full one, so a
        // layer without a human pose gets an explicit default-constructed mask.
        const vudarav::HumanPoseMask* poseMask = layerOutput.m_HumanPose == nullptr ? &empty : copy.poseMask;
        // Root motion needs a layer that produced some, plus permission from either its mask or
        // the constant's override.
        const bool blendRoot = layerOutput.m_HasRootMotion && (GetLayerMovesRoot(i) || constant.alwaysBlendRoot);
        BlendLayer(constant, input, slot, layerSlot, copy.additive, blendRoot, poseMask, w);
        out.m_HasRootMotion = out.m_HasRootMotion || layerOutput.m_HasRootMotion;
        out.m_IsHuman = out.m_IsHuman || layerOutput.m_IsHuman;
    }
    vudarav::DestroyValueArray(temporary, scratch);
    // Returns the mask to the meaning callers expect, where set means written. If only the first
    // of two values was written, 0,1 becomes 1,0; if no layer ran, all flags end up clear.
    vudarav::InvertValueArrayMask(*out.m_ValueMask);
}

// Weights multiply down the tree: an incoming 0.5 and an input weight of 0.4 pass 0.2 to the
// child. Layers whose stored weight is not positive are left out with their whole subtree, so they
// add no events.
void AnimationLayerMixerPlayable::CollectAnimationEvents(AnimationEventList& list, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        if (size_t(i) < m_LayerInfos.size() && !(m_LayerInfos[size_t(i)].weight > 0.0f))
            continue;
        if (AnimationPlayable* node = GetAnimationInput(i))
            node->CollectAnimationEvents(list, weight * GetInputWeight(i));
    }
}
