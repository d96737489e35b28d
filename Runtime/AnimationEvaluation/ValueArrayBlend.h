// Element-wise blending of value arrays made from one constant: weighted accumulation of
// mixer inputs and its completion, override and additive layers, and the additive
// difference against a reference pose. Booleans and triggers are never blended; integers
// are never interpolated. Allocation-free; the caller's records only.
#pragma once

#include "Runtime/AnimationEvaluation/ValueArray.h"

namespace vudarav
{
void ValueArrayAccumulate(ValueArray& accumulated, ValueArrayWeight& weights, ValueArrayMask& accumulatedMask, const ValueArray& source,
                          const ValueArrayMask& sourceMask, float weight);
// defaults may be null.
void ValueArrayComplete(ValueArray& accumulated, const ValueArrayMask& accumulatedMask, const ValueArrayWeight& weights,
                        const ValueArray* defaults);
void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive,
                          ValueArray& output, ValueArrayMask& untouchedMask, float weight);
void ValueArraySubtractReference(const ValueArray& reference, ValueArray& values, const ValueArrayMask& mask);
void ValueArrayAddWeightedDifference(const ValueArray& a, const ValueArray& b, ValueArray& output, const ValueArrayMask& mask, float weight);
} // namespace vudarav
