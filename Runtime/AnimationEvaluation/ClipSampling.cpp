/*
 * Turns a baked clip and a time into one flat array of floats, and checks or empties the clip data
 * behind it. ComputeClipTime maps play time to clip time, EvaluateClip fills a ClipOutput at that
 * time, and SeekStream keeps the ClipMemory in step with the streamed part. The memory carries its
 * read position from call to call, so it has to stay with the clip it was created for. Dense and
 * constant arrays are read by their stated sizes, so sampling relies on data that passes
 * ValidateClip.
 */
#include "Runtime/AnimationEvaluation/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vudarav
{
namespace clipsampling_detail
{
// A frame is its time and its key count, then its keys; a key is a curve index and four cubic
// coefficients. A frame with three keys therefore takes 2 + 3 * 5 = 17 words.
constexpr size_t kFrameHeaderWords = 2;
constexpr size_t kKeyWords = 5;

inline float WordAsFloat(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

// The integer part of a float toward zero as an int32, saturating (NaN gives 0).
inline int32_t TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    const float t = std::trunc(value);
    // Converting a float outside the int32 range is undefined, so both ends are caught before the
    // cast. 2147483520 is the largest float below 2^31.
    if (t >= 2147483520.0f)
        return 2147483647;
    if (t <= -2147483520.0f)
        return -2147483647;
    return static_cast<int32_t>(t);
}

// Brings the cache to its state at time by applying the frames up to and including it. A key
// overwrites its curve's entry, so the latest key wins, and a curve without a key in a frame keeps
// its older cubic.
void SeekStream(const StreamedClip& streamed, float time, ClipMemory& memory)
{
    if (memory.m_CachedTime == time)
        return;
    // Applied frames do not keep the cubics they replaced, so an earlier time restarts at offset 0
    // and reapplies the stream.
    if (memory.m_CachedTime > time)
    {
        memory.m_CachedTime = -std::numeric_limits<float>::infinity();
        memory.m_ReadOffset = 0;
    }
    const uint32_t* words = streamed.data.Get();
    const size_t wordCount = streamed.m_DataCount;
    size_t at = static_cast<size_t>(memory.m_ReadOffset) / 4;
    while (at + kFrameHeaderWords <= wordCount && WordAsFloat(words[at]) <= time)
    {
        const float frameTime = WordAsFloat(words[at]);
        // Dividing the words left, rather than multiplying the key count, keeps a huge count from
        // overflowing the test.
        const uint32_t keys = words[at + 1];
        // A frame that does not fit in the stream ends the walk at its start.
        if (keys > (wordCount - at - kFrameHeaderWords) / kKeyWords)
            break;
        const uint32_t* key = words + at + kFrameHeaderWords;
        for (uint32_t k = 0; k < keys; ++k, key += kKeyWords)
        {
            const uint32_t curve = key[0];
            if (curve < memory.m_CachedCurveCount)
                memory.m_Cache[curve] = StreamedCacheEntry{frameTime, WordAsFloat(key[1]), WordAsFloat(key[2]), WordAsFloat(key[3]), WordAsFloat(key[4])};
        }
        at += kFrameHeaderWords + kKeyWords * keys;
    }
    memory.m_CachedTime = time;
    memory.m_ReadOffset = static_cast<int32_t>(at * 4);
}
} // namespace clipsampling_detail

using namespace clipsampling_detail;

bool ValidateClip(const Clip& clip)
{
    const StreamedClip& streamed = clip.m_StreamedClip;
    if (streamed.m_DataCount != 0 && streamed.data.IsNull())
        return false;
    size_t at = 0;
    bool first = true;
    float previousTime = 0.0f;
    while (at < streamed.m_DataCount)
    {
        if (streamed.m_DataCount - at < kFrameHeaderWords)
            return false;
        const float time = WordAsFloat(streamed.data[at]);
        const int32_t keys = static_cast<int32_t>(streamed.data[at + 1]);
        // Times must rise strictly, since SeekStream stops at the first frame later than its
        // target. NaN is refused for the first frame too.
        if (!(time == time) || (!first && !(time > previousTime)))
            return false;
        if (keys < 1 || static_cast<size_t>(keys) > (streamed.m_DataCount - at - kFrameHeaderWords) / kKeyWords)
            return false;
        for (int32_t k = 0; k < keys; ++k)
        {
            const int32_t curve = static_cast<int32_t>(streamed.data[at + kFrameHeaderWords + kKeyWords * k]);
            if (curve < 0 || static_cast<uint32_t>(curve) >= streamed.curveCount)
                return false;
        }
        at += kFrameHeaderWords + kKeyWords * static_cast<size_t>(keys);
        previousTime = time;
        first = false;
    }

    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_FrameCount < 0)
        return false;
    if (dense.m_CurveCount != 0)
    {
        if (dense.m_FrameCount == 0)
            return false;
        const uint64_t samples = static_cast<uint64_t>(dense.m_FrameCount) * dense.m_CurveCount;
        if (samples > dense.m_SampleArrayCount || dense.m_SampleArray.IsNull())
            return false;
    }
    if (clip.m_ConstantClip.m_DataCount != 0 && clip.m_ConstantClip.data.IsNull())
        return false;
    return true;
}

bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant)
{
    uint64_t values = 0;
    if (const Clip* clip = constant.m_Clip.Get())
    {
        if (!ValidateClip(*clip))
            return false;
        values = uint64_t(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.m_DataCount;
    }
    if (values > constant.m_ValueArrayDeltaCount || (values != 0 && constant.m_ValueArrayDelta.IsNull()))
        return false;
    if (constant.m_ValueArrayReferencePoseCount != 0 &&
        (constant.m_ValueArrayReferencePoseCount < values || constant.m_ValueArrayReferencePose.IsNull()))
        return false;
    for (int32_t index : constant.m_IndexArray)
        if (index < -1 || (index >= 0 && uint64_t(index) >= values))
            return false;
    return true;
}

void ClearClipMuscleConstantCurves(ClipMuscleConstant& constant)
{
    if (Clip* clip = constant.m_Clip.Get())
    {
        clip->m_StreamedClip = StreamedClip();
        clip->m_DenseClip = DenseClip();
        clip->m_ConstantClip = ConstantClip();
    }
    for (int32_t& index : constant.m_IndexArray)
        index = -1;
    // Each count is zeroed along with its pointer, so no loop over the count reaches a null array.
    constant.m_ValueArrayDeltaCount = 0;
    constant.m_ValueArrayDelta.Set(nullptr);
    constant.m_ValueArrayReferencePoseCount = 0;
    constant.m_ValueArrayReferencePose.Set(nullptr);
}

uint32_t GetClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.m_DataCount;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    return constant.m_Clip.IsNull() ? 0 : GetClipCurveCount(*constant.m_Clip);
}

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    ClipMemory* memory = allocator.Construct<ClipMemory>();
    if (memory == nullptr)
        return nullptr;
    const uint32_t streamed = clip.m_StreamedClip.curveCount;
    memory->m_Cache = allocator.ConstructArray<StreamedCacheEntry>(streamed);
    // If the cache could not be allocated the count stays 0, and sampling then leaves the streamed
    // values as they were.
    memory->m_CachedCurveCount = memory->m_Cache != nullptr ? streamed : 0;
    // Earlier than any finite time, so the first seek neither returns early nor rewinds.
    memory->m_CachedTime = -std::numeric_limits<float>::infinity();
    memory->m_ReadOffset = 0;
    // What the caller's total leaves after the streamed and dense curves is the constant share:
    // with 2 streamed and 3 dense, a total of 6 gives 1 and a total of 4 gives 0.
    const uint64_t fixed = static_cast<uint64_t>(streamed) + clip.m_DenseClip.m_CurveCount;
    memory->m_ConstantCount = totalCurveCount > fixed ? static_cast<uint32_t>(totalCurveCount - fixed) : 0;
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    allocator.Deallocate(memory->m_Cache);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator)
{
    ClipOutput* output = allocator.Construct<ClipOutput>();
    if (output == nullptr)
        return nullptr;
    const uint32_t count = GetClipCurveCount(clip);
    output->m_Values = allocator.ConstructArray<float>(count);
    output->m_Count = output->m_Values != nullptr ? count : 0;
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    float* values = output.m_Values;
    const uint32_t capacity = output.m_Count;
    const uint32_t streamedCount = std::min(memory.m_CachedCurveCount, capacity);
    if (clip.m_StreamedClip.curveCount > 0)
    {
        SeekStream(clip.m_StreamedClip, time, memory);
        const StreamedCacheEntry* cache = memory.m_Cache;
        for (uint32_t i = 0; i < streamedCount; ++i)
        {
            const StreamedCacheEntry& e = cache[i];
            const float x = time - e.time;
            values[i] = ((e.a * x + e.b) * x + e.c) * x + e.d;
        }
    }

    // Taken from the clip, not from the cache size, so that dense values keep their place even
    // when the memory caches fewer curves.
    const uint32_t denseStart = clip.m_StreamedClip.curveCount;
    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount > 0 && dense.m_FrameCount > 0 && denseStart < capacity)
    {
        const uint32_t curves = std::min(dense.m_CurveCount, capacity - denseStart);
        const int32_t last = dense.m_FrameCount - 1;
        // Past either end both frames coincide, so the frame position may be bounded first;
        // this also keeps the conversion to an integer defined.
        float f = (time - dense.m_BeginTime) * dense.m_SampleRate;
        if (!(f == f))
            f = 0.0f;
        // With 4 frames the bounds are -1.5 and 4.5. At -1.5, n is -1 and both indices become 0;
        // at 4.5, n is 4 and both become 3.
        f = std::clamp(f, -1.5f, static_cast<float>(dense.m_FrameCount) + 0.5f);
        const int32_t n = static_cast<int32_t>(f);
        // Truncation gives n = 0 between -1 and 0 as well, so r is negative there and the first
        // segment is extended backwards.
        const float r = f - static_cast<float>(n);
        const int32_t i0 = std::clamp(n, 0, last);
        const int32_t i1 = std::clamp(n + 1, 0, last);
        const float* s0 = dense.m_SampleArray.Get() + static_cast<size_t>(i0) * dense.m_CurveCount;
        const float* s1 = dense.m_SampleArray.Get() + static_cast<size_t>(i1) * dense.m_CurveCount;
        for (uint32_t j = 0; j < curves; ++j)
            values[denseStart + j] = s0[j] + r * (s1[j] - s0[j]);
    }

    const uint64_t constantStart = static_cast<uint64_t>(denseStart) + dense.m_CurveCount;
    if (memory.m_ConstantCount != 0 && constantStart < capacity)
    {
        // Limited by the share in the memory, the clip's own constants and the room left in the
        // output. A result of 0 skips the copy, as memcpy needs valid pointers even for no bytes.
        const uint32_t n = std::min({memory.m_ConstantCount, clip.m_ConstantClip.m_DataCount, static_cast<uint32_t>(capacity - constantStart)});
        if (n != 0)
            std::memcpy(values + constantStart, clip.m_ConstantClip.data.Get(), sizeof(float) * n);
    }
}

float ComputeClipTime(bool loop, bool reverse, float normalizedTime, float startTime, float stopTime, float cycleOffset, float speed,
                      float& cyclePosition, int32_t& wholeCycles)
{
    const float clamped = std::clamp(normalizedTime, 0.0f, 1.0f);
    const float sum = normalizedTime + cycleOffset;
    // Truncation toward zero leaves a negative time with a negative fraction: -0.25 gives whole 0
    // and fraction -0.25.
    const float whole = std::trunc(sum);
    const float fraction = sum - whole;
    wholeCycles = loop ? TruncateToInt(whole) : 0;
    float p = loop ? fraction : clamped;
    // Lifts the fraction of a negative time into the clip, so -0.25 becomes 0.75.
    if (loop && reverse)
        p += 1.0f;
    // signbit also sees negative zero, which a comparison with 0 would miss.
    if (std::signbit(speed))
        p = 1.0f - p;
    cyclePosition = p;
    return startTime + (stopTime - startTime) * p;
}
} // namespace vudarav
