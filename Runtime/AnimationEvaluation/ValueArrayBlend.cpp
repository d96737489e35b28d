/*
 * Blends value arrays slot by slot, passing over each slot whose mask flag is 0. Mixing takes two
 * steps: ValueArrayAccumulate runs once per input, summing weighted values and the weight each
 * slot received, then ValueArrayComplete runs once to fill missing weight from defaults and
 * normalize rotations. Layers go onto one output in turn, and the untouched mask tells each layer
 * whether to build on the base or on an earlier layer's result. The last two functions work with
 * differences; rotation deltas are multiplied on the right throughout, so subtraction and additive
 * blending must keep the same order.
 */
#include "Runtime/AnimationEvaluation/ValueArrayBlend.h"

#include <type_traits>

namespace vudarav
{
namespace valueblend_detail
{
// Positions, rotations, scales and floats: the first contribution resets the element.
template<class T>
void AccumulateLinear(OffsetPtr<T>& accumulated, OffsetPtr<float>& weights, OffsetPtr<uint8_t>& accumulatedMask, const OffsetPtr<T>& source,
                      const OffsetPtr<uint8_t>& sourceMask, uint32_t count, float weight, bool rotation)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!sourceMask[i])
            continue;
        // Clearing the accumulated mask is enough to start a new mix, because the first input to
        // reach a slot wipes its stale sum and weight here.
        if (!accumulatedMask[i])
        {
            weights[i] = 0.0f;
            accumulated[i] = T();
            accumulatedMask[i] = 1;
        }
        // Weights are summed per slot because inputs may mask different slots, so two slots of one
        // mix can end with different totals.
        weights[i] += weight;
        // A quaternion and its negation are the same rotation, yet 0.5 * q + 0.5 * -q would cancel
        // to zero, so each rotation is aligned with the running sum first. The compile-time branch
        // keeps the float4 helper out of the float instantiation.
        if constexpr (std::is_same_v<T, float4>)
            accumulated[i] += (rotation ? AlignedToHemisphere(source[i], accumulated[i]) : source[i]) * weight;
        else
            accumulated[i] += source[i] * weight;
    }
}

// Slots that received no input keep whatever they held, since the mask skips them.
template<class T>
void CompleteLinear(OffsetPtr<T>& accumulated, const OffsetPtr<uint8_t>& mask, const OffsetPtr<float>& weights, const OffsetPtr<T>* defaults,
                    uint32_t count, bool rotation)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!mask[i])
            continue;
        // The default supplies the weight that is missing: a float of 8 at weight 0.25 with
        // default 10 gives 2 + 7.5 = 9.5. A total of 1 or more is left alone; the sum is never
        // divided by it.
        if (defaults != nullptr && weights[i] < 1.0f)
        {
            const T value = (*defaults)[i];
            if constexpr (std::is_same_v<T, float4>)
                accumulated[i] += (rotation ? AlignedToHemisphere(value, accumulated[i]) : value) * (1.0f - weights[i]);
            else
                accumulated[i] += value * (1.0f - weights[i]);
        }
        // Normalizing is needed even at a total weight of 1, as a weighted sum of differing unit
        // quaternions is shorter than one.
        if constexpr (std::is_same_v<T, float4>)
            if (rotation)
                accumulated[i] = normalize(accumulated[i]);
    }
}

} // namespace valueblend_detail

using namespace valueblend_detail;

// The loops run to the counts of the accumulated array, so the source, weights and both masks must
// hold at least as many slots.
void ValueArrayAccumulate(ValueArray& accumulated, ValueArrayWeight& weights, ValueArrayMask& accumulatedMask, const ValueArray& source,
                          const ValueArrayMask& sourceMask, float weight)
{
    AccumulateLinear(accumulated.m_PositionValues, weights.m_PositionValues, accumulatedMask.m_PositionValues, source.m_PositionValues,
                     sourceMask.m_PositionValues, accumulated.m_PositionCount, weight, false);
    AccumulateLinear(accumulated.m_QuaternionValues, weights.m_QuaternionValues, accumulatedMask.m_QuaternionValues, source.m_QuaternionValues,
                     sourceMask.m_QuaternionValues, accumulated.m_QuaternionCount, weight, true);
    AccumulateLinear(accumulated.m_ScaleValues, weights.m_ScaleValues, accumulatedMask.m_ScaleValues, source.m_ScaleValues,
                     sourceMask.m_ScaleValues, accumulated.m_ScaleCount, weight, false);
    AccumulateLinear(accumulated.m_FloatValues, weights.m_FloatValues, accumulatedMask.m_FloatValues, source.m_FloatValues,
                     sourceMask.m_FloatValues, accumulated.m_FloatCount, weight, false);
    // Integers come from the input with the largest weight; on equal weights the earlier keeps it.
    for (uint32_t i = 0; i < accumulated.m_IntCount; ++i)
    {
        if (!sourceMask.m_IntValues[i])
            continue;
        if (!accumulatedMask.m_IntValues[i])
        {
            // Starting at -1 rather than 0 lets a first input of weight 0 still deliver its
            // integer.
            weights.m_IntValues[i] = -1.0f;
            accumulated.m_IntValues[i] = 0;
            accumulatedMask.m_IntValues[i] = 1;
        }
        if (weight > weights.m_IntValues[i])
        {
            accumulated.m_IntValues[i] = source.m_IntValues[i];
            weights.m_IntValues[i] = weight;
        }
    }
}

// Call it once per mix: the weights stay unchanged, so a second call would add the default share
// again. Integers are left as accumulated, and with null defaults an underweighted sum stays
// scaled down.
void ValueArrayComplete(ValueArray& accumulated, const ValueArrayMask& accumulatedMask, const ValueArrayWeight& weights, const ValueArray* defaults)
{
    CompleteLinear(accumulated.m_PositionValues, accumulatedMask.m_PositionValues, weights.m_PositionValues,
                   defaults != nullptr ? &defaults->m_PositionValues : nullptr, accumulated.m_PositionCount, false);
    CompleteLinear(accumulated.m_QuaternionValues, accumulatedMask.m_QuaternionValues, weights.m_QuaternionValues,
                   defaults != nullptr ? &defaults->m_QuaternionValues : nullptr, accumulated.m_QuaternionCount, true);
    CompleteLinear(accumulated.m_ScaleValues, accumulatedMask.m_ScaleValues, weights.m_ScaleValues,
                   defaults != nullptr ? &defaults->m_ScaleValues : nullptr, accumulated.m_ScaleCount, false);
    CompleteLinear(accumulated.m_FloatValues, accumulatedMask.m_FloatValues, weights.m_FloatValues,
                   defaults != nullptr ? &defaults->m_FloatValues : nullptr, accumulated.m_FloatCount, false);
}

// Applies one layer. Before the first layer the caller sets the untouched flags; each slot a layer
// writes has its flag cleared. Slots still flagged after the last layer hold their earlier output
// contents, not the base. The loops run to the layer's counts, and a weight above 1 overrides like
// 1 but scales an additive layer further.
void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& untouchedMask, float weight)
{
    // A weight that is not a number fails this test and takes the full-weight path.
    const bool partial = weight < 1.0f;
    // Positions and scales share this path, so an additive scale is a plain difference whose
    // neutral value is 0, not 1.
    auto blendVectors = [&](const OffsetPtr<float4>& baseValues, const OffsetPtr<float4>& layerValues, const OffsetPtr<float4>& outputValues,
                            const OffsetPtr<uint8_t>& mask, OffsetPtr<uint8_t>& untouched, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!mask[i])
                continue;
            // This must be read before the flag is cleared below, or the first layer would blend
            // against stale output instead of the base.
            const float4 previous = untouched[i] ? baseValues[i] : outputValues[i];
            if (additive)
                outputValues[i] = previous + layerValues[i] * weight;
            else if (partial)
                outputValues[i] = previous + (layerValues[i] - previous) * weight;
            else
                outputValues[i] = layerValues[i];
            untouched[i] = 0;
        }
    };
    blendVectors(base.m_PositionValues, layer.m_PositionValues, output.m_PositionValues, layerMask.m_PositionValues, untouchedMask.m_PositionValues,
                 layer.m_PositionCount);
    blendVectors(base.m_ScaleValues, layer.m_ScaleValues, output.m_ScaleValues, layerMask.m_ScaleValues, untouchedMask.m_ScaleValues,
                 layer.m_ScaleCount);

    for (uint32_t i = 0; i < layer.m_QuaternionCount; ++i)
    {
        if (!layerMask.m_QuaternionValues[i])
            continue;
        const float4 previous = untouchedMask.m_QuaternionValues[i] ? base.m_QuaternionValues[i] : output.m_QuaternionValues[i];
        const float4 value = layer.m_QuaternionValues[i];
        // The delta goes on the right, which undoes ValueArraySubtractReference: reference *
        // (conj(reference) * value) gives value back.
        if (additive)
            output.m_QuaternionValues[i] = qmul(previous, WeightedRotation(value, weight));
        else if (partial)
            output.m_QuaternionValues[i] = normalize(previous + (AlignedToHemisphere(value, previous) - previous) * weight);
        else
            output.m_QuaternionValues[i] = value;
        untouchedMask.m_QuaternionValues[i] = 0;
    }

    for (uint32_t i = 0; i < layer.m_FloatCount; ++i)
    {
        if (!layerMask.m_FloatValues[i])
            continue;
        const float previous = untouchedMask.m_FloatValues[i] ? base.m_FloatValues[i] : output.m_FloatValues[i];
        const float value = layer.m_FloatValues[i];
        // With previous 1, layer 3 and weight 0.5, additive gives 2.5 and override gives 1.5 + 0.5
        // = 2.
        if (additive)
            output.m_FloatValues[i] = value * weight + previous;
        else if (partial)
            output.m_FloatValues[i] = value * weight + (1.0f - weight) * previous;
        else
            output.m_FloatValues[i] = value;
        untouchedMask.m_FloatValues[i] = 0;
    }

    for (uint32_t i = 0; i < layer.m_IntCount; ++i)
    {
        if (!layerMask.m_IntValues[i])
            continue;
        const int32_t previous = untouchedMask.m_IntValues[i] ? base.m_IntValues[i] : output.m_IntValues[i];
        // Additive mode makes no difference here: the integer is replaced or kept, never summed.
        // Exactly 0.5, or a weight that is not a number, keeps the previous one, which is still
        // written so that the output holds the base value once the flag is cleared.
        output.m_IntValues[i] = weight > 0.5f ? layer.m_IntValues[i] : previous;
        untouchedMask.m_IntValues[i] = 0;
    }
}

// Turns values into differences in place, so running it twice would subtract the reference twice.
// Integers stay absolute.
void ValueArraySubtractReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask)
{
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            values.m_PositionValues[i] = values.m_PositionValues[i] - reference.m_PositionValues[i];
    // For unit quaternions the conjugate is the inverse, so a rotation equal to its reference
    // becomes the identity.
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        if (mask.m_QuaternionValues[i])
            values.m_QuaternionValues[i] = normalize(qmul(conj(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
            values.m_ScaleValues[i] = values.m_ScaleValues[i] - reference.m_ScaleValues[i];
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            values.m_FloatValues[i] = values.m_FloatValues[i] - reference.m_FloatValues[i];
}

// Adds weight * (a - b) to the output: 1 + (4 - 0) * 0.5 = 3. Integers are not touched, and a, b
// and the mask need at least the output's slot counts.
void ValueArrayAddWeightedDifference(const ValueArray& a, const ValueArray& b, ValueArray& output, const ValueArrayMask& mask, float weight)
{
    for (uint32_t i = 0; i < output.m_PositionCount; ++i)
        if (mask.m_PositionValues[i])
            output.m_PositionValues[i] = output.m_PositionValues[i] + (a.m_PositionValues[i] - b.m_PositionValues[i]) * weight;
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        // This is the rotation that leads from b to a when multiplied on the right of b, scaled by
        // the weight before it is applied.
        const float4 difference = normalize(qmul(conj(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]));
        output.m_QuaternionValues[i] = normalize(qmul(output.m_QuaternionValues[i], WeightedRotation(difference, weight)));
    }
    for (uint32_t i = 0; i < output.m_ScaleCount; ++i)
        if (mask.m_ScaleValues[i])
            output.m_ScaleValues[i] = output.m_ScaleValues[i] + (a.m_ScaleValues[i] - b.m_ScaleValues[i]) * weight;
    for (uint32_t i = 0; i < output.m_FloatCount; ++i)
        if (mask.m_FloatValues[i])
            output.m_FloatValues[i] = output.m_FloatValues[i] + (a.m_FloatValues[i] - b.m_FloatValues[i]) * weight;
}
} // namespace vudarav
