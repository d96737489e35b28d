// Sampling a clip's curves at one clip time into its clip output (streamed curves, then
// dense, then constant ones), with a per-playable ClipMemory that caches the active cubic of
// every streamed curve so that playing forward reads only the new frames; mapping a
// normalised play time to the clip time to sample; and ValidateClip, which refuses baked
// data that would make sampling read or write outside the clip. Clips are shared read-only;
// a memory and an output belong to one evaluation at a time.
#pragma once

#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"

namespace vudarav
{
struct StreamedCacheEntry
{
    float time = 0.0f;
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};
static_assert(sizeof(StreamedCacheEntry) == 20, "five floats per streamed curve");

struct ClipMemory
{
    StreamedCacheEntry* m_Cache = nullptr;
    uint32_t m_CachedCurveCount = 0;
    float m_CachedTime;
    int32_t m_ReadOffset = 0; // byte offset of the first frame not yet applied
    uint32_t m_ConstantCount = 0;
};

struct ClipOutput
{
    float* m_Values = nullptr;
    uint32_t m_Count = 0;
};

// What the clip playable hands the sampling, the root motion and the humanoid pose.
struct ClipInput
{
    float m_Time = 0.0f;         // normalised time now
    float m_PreviousTime = 0.0f; // normalised time at the previous evaluation
    float m_Speed = 1.0f;        // only its sign and magnitude are used
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    bool m_AccumulateCycles = false;
    bool m_RelativeToStart = false;
};

// Whether sampling the clip stays inside its data: every streamed frame complete with at
// least one key, every key's curve below the streamed curve count, a dense part with curves
// has frames and holds all of their samples.
bool ValidateClip(const Clip& clip);
// ValidateClip for the constant's clip, and every value the rest of the constant names lies
// among the clip's values: humanoid channels -1 or below the value count, one value delta per
// value (which also bounds the value count by the data), reference values none or all.
bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant);
// Leaves the constant without curves: empty streamed, dense and constant parts, every
// humanoid channel unbound, no value deltas or reference values.
void ClearClipMuscleConstantCurves(ClipMuscleConstant& constant);

uint32_t GetClipCurveCount(const Clip& clip);
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

// Fills the output's values; never reads past the stream or writes past the output.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);

// The clip time at which to sample a normalised play time; the cycle position and the whole
// loop cycles come back through the last two arguments.
float ComputeClipTime(bool loop, bool reverse, float normalizedTime, float startTime, float stopTime, float cycleOffset, float speed,
                      float& cyclePosition, int32_t& wholeCycles);
} // namespace vudarav
