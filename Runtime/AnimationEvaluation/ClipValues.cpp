/*
 * Scatters a flat array of sampled curve values into typed slots, where a slot's binding index
 * names its first curve value and -1 means no curve feeds it. The shorter WriteClipValues forwards
 * to the longer one, which fills every destination slot from the samples or the defaults and
 * records which in the mask. ReadClipValueDeltas walks the same indices over the clip's stored
 * start, stop and reference values, but leaves unselected and unbound slots as they were. Both
 * turn Euler curves into quaternions through EulerToQuaternion. No state is kept between calls;
 * results go to the arrays passed in.
 */
#include "Runtime/AnimationEvaluation/ClipValues.h"

#include <cstring>
#include <limits>

namespace vudarav
{
namespace clipvalues_detail
{
// Per rotation order, the sign rows applied to the two halves of the Euler product.
struct EulerSigns
{
    // Multiplies the product terms that hold c.x·c.y·c.z in w; the second row multiplies the terms
    // that hold s.x·s.y·s.z there.
    float4 first;
    float4 second;
};
const EulerSigns kEulerSigns[6] = {
    {float4(1, 1, 1, 1), float4(-1, 1, -1, 1)}, {float4(1, 1, 1, 1), float4(1, 1, -1, -1)}, {float4(1, -1, 1, 1), float4(-1, 1, 1, 1)},
    {float4(1, 1, 1, 1), float4(-1, 1, 1, -1)}, {float4(1, -1, 1, 1), float4(1, 1, -1, 1)}, {float4(1, -1, 1, 1), float4(1, 1, 1, -1)}};

float4 Vector3At(const float* values, int16_t k) { return float4(values[k], values[k + 1], values[k + 2], 0.0f); }

// The table position of a sampled integer curve value: the value as an unsigned number,
// saturating instead of an undefined conversion.
uint32_t TableIndex(float value)
{
    // Written as a negated test so that NaN, which fails every comparison, gives 0 along with the
    // negative values.
    if (!(value >= 0.0f))
        return 0;
    // The largest float below 2^32; from here up the result saturates, which puts it past the end
    // of any real table and so leads to the default.
    if (value >= 4294967040.0f)
        return 0xFFFFFFFFu;
    // The fraction is cut off, not rounded: 2.9 gives entry 2.
    return static_cast<uint32_t>(value);
}
} // namespace clipvalues_detail

using namespace clipvalues_detail;

float4 EulerToQuaternion(const float4& degrees, int order)
{
    // Degrees to radians and halved in one step. For 90 degrees about x in order 0, h.x is about
    // 0.785, a becomes (0.707, 0, 0, 0.707), b is zero and the result is a.
    const float4 h = degrees * (0.017453292f * 0.5f);
    float4 s, c;
    SinCos(h, s, c);
    const float4 a(s.x * c.y * c.z, s.x * c.y * s.z, c.x * c.y * s.z, c.x * c.y * c.z);
    const float4 b(c.x * s.y * s.z, c.x * s.y * c.z, s.x * s.y * c.z, s.x * s.y * s.z);
    // An order outside 0-5 uses row 0 instead of reading past the table.
    const EulerSigns& signs = kEulerSigns[order >= 0 && order < 6 ? order : 0];
    return signs.first * a + signs.second * b;
}

void WriteClipValues(const ValueArray& defaults, const float* values, const ClipBindingIndices& bindings, uint32_t intStride,
                     ValueArray& destination, ValueArrayMask& destinationMask, uint8_t defaultMark)
{
    // With the largest count no index is cut off, since an int16_t plus four lanes stays far below
    // it.
    WriteClipValues(defaults, values, std::numeric_limits<uint32_t>::max(), bindings, intStride, destination, destinationMask, defaultMark);
}

void WriteClipValues(const ValueArray& defaults, const float* values, uint32_t sampledCount, const ClipBindingIndices& bindings,
                     uint32_t intStride, ValueArray& destination, ValueArrayMask& destinationMask, uint8_t defaultMark)
{
    // A binding whose curves lie past the sampled ones counts as not animated by the clip.
    auto sampled = [sampledCount](int16_t k, uint32_t lanes) -> int16_t {
        // The whole value must fit: with 6 samples a vector at 3 is kept (3 + 3 = 6), while one at
        // 4 becomes -1. The sum is made in 64 bits, after the sign test, so it can't wrap.
        return k >= 0 && uint64_t(k) + lanes <= sampledCount ? k : int16_t(-1);
    };
    auto vectors = [&](uint32_t count, const int16_t* index, const OffsetPtr<float4>& fallback, OffsetPtr<float4>& out, OffsetPtr<uint8_t>& mask) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const int16_t k = sampled(index[i], 3);
            out[i] = k == -1 ? fallback[i] : Vector3At(values, k);
            mask[i] = k == -1 ? defaultMark : 1;
        }
    };
    vectors(destination.m_PositionCount, bindings.m_PositionIndex, defaults.m_PositionValues, destination.m_PositionValues,
            destinationMask.m_PositionValues);
    vectors(destination.m_ScaleCount, bindings.m_ScaleIndex, defaults.m_ScaleValues, destination.m_ScaleValues, destinationMask.m_ScaleValues);
    for (uint32_t i = 0; i < destination.m_QuaternionCount; ++i)
    {
        const int16_t k = sampled(bindings.m_QuaternionIndex[i], 4);
        const int16_t e = sampled(bindings.m_EulerIndex[i], 3);
        // Both indices are tested after the sample limit is applied, so a slot whose quaternion
        // curves lie past it can still be fed by its Euler curves.
        if (k == -1 && e == -1)
        {
            destination.m_QuaternionValues[i] = defaults.m_QuaternionValues[i];
            destinationMask.m_QuaternionValues[i] = defaultMark;
            continue;
        }
        // Quaternion curves win over Euler curves. Their four lanes are sampled as separate values
        // and need not have unit length together, hence the normalisation.
        if (k != -1)
            destination.m_QuaternionValues[i] = NormalizeSafe(float4(values[k], values[k + 1], values[k + 2], values[k + 3]));
        else
            destination.m_QuaternionValues[i] = EulerToQuaternion(Vector3At(values, e), bindings.m_RotationOrder[i]);
        destinationMask.m_QuaternionValues[i] = 1;
    }
    for (uint32_t i = 0; i < destination.m_FloatCount; ++i)
    {
        const int16_t k = sampled(bindings.m_FloatIndex[i], 1);
        destination.m_FloatValues[i] = k == -1 ? defaults.m_FloatValues[i] : values[k];
        destinationMask.m_FloatValues[i] = k == -1 ? defaultMark : 1;
    }
    for (uint32_t i = 0; i < destination.m_IntCount; ++i)
    {
        const int16_t k = sampled(bindings.m_IntIndex[i], 1);
        const uint32_t entry = k == -1 ? 0 : TableIndex(values[k]);
        // The first test must stay first, as entry is just a placeholder 0 when nothing was
        // sampled. A missing table or an entry past its end also gives the default value, but the
        // mask is still 1 because the clip does drive the slot.
        if (k == -1 || bindings.m_IntValueTable == nullptr || entry >= bindings.m_IntValueCount)
        {
            destination.m_IntValues[i] = defaults.m_IntValues[i];
            destinationMask.m_IntValues[i] = k == -1 ? defaultMark : 1;
            continue;
        }
        int32_t value;
        // Entries are bytes with no promised alignment, so the value is copied out. The cast
        // widens the product before it is made; with a stride of 4, entry 3 starts at byte 12.
        std::memcpy(&value, bindings.m_IntValueTable + static_cast<size_t>(entry) * intStride, sizeof(value));
        destination.m_IntValues[i] = value;
        destinationMask.m_IntValues[i] = 1;
    }
}

// Slot counts come from start, so stop, reference, selection and the index arrays must cover at
// least as many slots. An index other than -1 is used without a range check and has to lie inside
// the delta array. Integer slots are not touched.
void ReadClipValueDeltas(const ClipMuscleConstant& constant, const ClipBindingIndices& bindings, const ValueArrayMask& selection,
                         ValueArray& start, ValueArray& stop, ValueArray& reference)
{
    const ValueDelta* d = constant.m_ValueArrayDelta.Get();
    const float* r = constant.m_ValueArrayReferencePoseCount != 0 ? constant.m_ValueArrayReferencePose.Get() : nullptr;
    auto startOf = [d](int16_t k, int lanes) {
        float4 v;
        for (int i = 0; i < lanes; ++i)
            v[i] = d[k + i].m_Start;
        return v;
    };
    auto stopOf = [d](int16_t k, int lanes) {
        float4 v;
        for (int i = 0; i < lanes; ++i)
            v[i] = d[k + i].m_Stop;
        return v;
    };
    auto referenceOf = [&](int16_t k, int lanes) {
        // Without a reference pose the start value stands in, so a curve going from 2 to 5 reports
        // a reference of 2.
        if (r == nullptr)
            return startOf(k, lanes);
        float4 v;
        for (int i = 0; i < lanes; ++i)
            v[i] = r[k + i];
        return v;
    };
    auto vectors = [&](uint32_t count, const int16_t* index, const OffsetPtr<uint8_t>& mask, OffsetPtr<float4>& s, OffsetPtr<float4>& e,
                       OffsetPtr<float4>& f) {
        for (uint32_t i = 0; i < count; ++i)
        {
            const int16_t k = index[i];
            if (!mask[i] || k == -1)
                continue;
            s[i] = startOf(k, 3);
            e[i] = stopOf(k, 3);
            f[i] = referenceOf(k, 3);
        }
    };
    vectors(start.m_PositionCount, bindings.m_PositionIndex, selection.m_PositionValues, start.m_PositionValues, stop.m_PositionValues,
            reference.m_PositionValues);
    vectors(start.m_ScaleCount, bindings.m_ScaleIndex, selection.m_ScaleValues, start.m_ScaleValues, stop.m_ScaleValues,
            reference.m_ScaleValues);
    for (uint32_t i = 0; i < start.m_QuaternionCount; ++i)
    {
        if (!selection.m_QuaternionValues[i])
            continue;
        const int16_t k = bindings.m_QuaternionIndex[i];
        const int16_t e = bindings.m_EulerIndex[i];
        // As in WriteClipValues, quaternion curves come first; here their stored lanes pass
        // through without normalisation.
        if (k != -1)
        {
            start.m_QuaternionValues[i] = startOf(k, 4);
            stop.m_QuaternionValues[i] = stopOf(k, 4);
            reference.m_QuaternionValues[i] = referenceOf(k, 4);
        }
        else if (e != -1)
        {
            const int order = bindings.m_RotationOrder[i];
            start.m_QuaternionValues[i] = EulerToQuaternion(startOf(e, 3), order);
            stop.m_QuaternionValues[i] = EulerToQuaternion(stopOf(e, 3), order);
            reference.m_QuaternionValues[i] = EulerToQuaternion(referenceOf(e, 3), order);
        }
    }
    for (uint32_t i = 0; i < start.m_FloatCount; ++i)
    {
        const int16_t k = bindings.m_FloatIndex[i];
        if (!selection.m_FloatValues[i] || k == -1)
            continue;
        start.m_FloatValues[i] = d[k].m_Start;
        stop.m_FloatValues[i] = d[k].m_Stop;
        reference.m_FloatValues[i] = r != nullptr ? r[k] : d[k].m_Start;
    }
}
} // namespace vudarav
