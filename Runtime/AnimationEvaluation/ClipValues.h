// Moving a sampled clip output into a ValueArray through the clip's binding indices (the
// per-frame copy with defaults and a written mask), Euler angles to quaternions by rotation
// order, and each bound value's value at clip start, stop and in the reference pose. Runs on
// evaluation threads; allocation-free.
#pragma once

#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"

namespace vudarav
{
// Per value-array slot, the clip output position that feeds it (-1 none). Built by the
// animator's binder for every clip of an animation set; the index arrays are owned by the
// animation set's clip record, the integer value table is not.
struct ClipBindingIndices
{
    int16_t* m_PositionIndex = nullptr;
    int16_t* m_QuaternionIndex = nullptr;
    int16_t* m_EulerIndex = nullptr; // used when the quaternion index is -1
    int16_t* m_RotationOrder = nullptr; // 0-5 per quaternion slot
    int16_t* m_ScaleIndex = nullptr;
    int16_t* m_FloatIndex = nullptr;
    int16_t* m_IntIndex = nullptr; // the output holds a table index
    const uint8_t* m_IntValueTable = nullptr; // 32-bit values at index × stride bytes
    uint32_t m_IntValueCount = 0; // table entries; an index at or past it reads the default
};

// Euler angles in degrees to a quaternion for a rotation order (0-5); not renormalised.
float4 EulerToQuaternion(const float4& degrees, int order);

// Writes every position, quaternion, scale, float and integer of the destination: from the
// clip where a binding index is set (mask 1), else from the defaults (mask = defaultMark).
void WriteClipValues(const ValueArray& defaults, const float* values, const ClipBindingIndices& bindings, uint32_t intStride,
                     ValueArray& destination, ValueArrayMask& destinationMask, uint8_t defaultMark);
// The same over the first sampledCount curve values only: a binding whose curves lie past them
// (the constant curves a clip playable left unsampled) takes the default as well.
void WriteClipValues(const ValueArray& defaults, const float* values, uint32_t sampledCount, const ClipBindingIndices& bindings,
                     uint32_t intStride, ValueArray& destination, ValueArrayMask& destinationMask, uint8_t defaultMark);

// For every selected, bound position, quaternion, scale and float: its start, stop and
// reference value (the start value when the clip has no reference pose).
void ReadClipValueDeltas(const ClipMuscleConstant& constant, const ClipBindingIndices& bindings, const ValueArrayMask& selection,
                         ValueArray& start, ValueArray& stop, ValueArray& reference);
} // namespace vudarav
