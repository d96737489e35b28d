// Which reflection probes light a renderer, and how strongly: at most two probes are chosen from
// the frame's probe data by overlap with the renderer's probe bounds, importance and distance,
// and blended by a factor; a renderer anchored to a game object with a cube probe uses that probe
// alone, and renderers that use no probe get the scene's default reflection. The result is a
// ReflectionProbeBlendData record that the render loops turn into the two probe slots' shader
// values. Pure functions over the arrays they are given (the camera's copies of the manager's),
// so the per-node blend runs on job workers; the anchor resolution reads components and runs
// where node preparation runs.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstddef>
#include <cstdint>

class ReflectionProbe;
class Transform;
struct RenderNode;

// One cube probe's entry in the manager's arrays, beside its bounds (box centre and extents).
struct ReflectionProbeData
{
    TextureID textureID = 0;
    float hdr[4] = { 1, 1, 0, 0 };
    Vector3f boxOffset{ 0, 0, 0 };
    float blendDistance = 0.0f;
    Matrix4x4f localMatrix = Matrix4x4f::identity; // the probe transform's own translation, rotation and scale
    int32_t importance = 0;
    int32_t textureInstanceID = 0;
    uint8_t boxProjection = 0;
    int32_t probeInstanceID = 0;
};

// One of the two probes a draw samples.
struct ReflectionProbeBlendSlot
{
    Vector3f boxCentre;
    Vector3f boxExtents;
    TextureID textureID;
    float hdr[4];
    Vector3f position;
    float boxProjection; // 1 or 0
};
static_assert(sizeof(ReflectionProbeBlendSlot) == 15 * 4, "a slot is fifteen 4-byte values");

// Value-initialised ({}) it is all zero; the render loops compare records bit for bit.
struct ReflectionProbeBlendData
{
    ReflectionProbeBlendSlot slots[2];
    float blendFactor; // 1: slot 0 only
};
static_assert(sizeof(ReflectionProbeBlendData) == 31 * 4, "no padding: records are compared as bytes");

// The renderer's reflection-probe usage (2 bits of its flag word).
enum ReflectionProbeUsage : uint32_t
{
    kReflectionProbesOff = 0,
    kReflectionProbesBlend = 1,
    kReflectionProbesBlendWithSkybox = 2,
    kReflectionProbesSimple = 3,
};

// The bounds probes are chosen by and the probe a renderer is bound to.
struct ReflectionProbeAnchorResult
{
    AABB bounds;
    int32_t forcedIndex = -1;
    int32_t forcedImportance = -1;
    ReflectionProbe* probe = nullptr;
};
// Without an anchor the renderer's bounds; an anchor with a cube probe that has a data index
// binds to it; a terrain anchor gives the terrain's probe bounds (through the terrain manager);
// any other anchor moves the bounds to its position.
ReflectionProbeAnchorResult ComputeReflectionProbeAnchor(const Transform* anchor, const AABB& rendererBounds);

// The product of the overlap's sides (at least 0.00001), or -1 when the boxes do not overlap.
float ProbeOverlapVolume(const AABB& a, const AABB& b);
float ComputeProbeBlendFactor(int32_t importance0, const AABB& box0, int32_t importance1, const AABB& box1, const AABB& rendererBox, uint32_t usage,
                              float weight0, float weight1);

struct ReflectionProbeCandidate
{
    int64_t index;
    float weight;
    int32_t importance;
};
// a before b: higher importance, then (weights apart by more than 0.00001 squared) the larger
// weight, then the box centre nearer the renderer's centre.
bool CompareProbeCandidates(const Vector3f& rendererCentre, const AABB* bounds, const ReflectionProbeCandidate& a, const ReflectionProbeCandidate& b);

ReflectionProbeBlendData SelectAndBlendReflectionProbes(const AABB* bounds, const ReflectionProbeData* data, size_t count,
                                                        const ReflectionProbeBlendData& defaultData, const AABB& rendererBounds, int32_t forcedIndex,
                                                        int32_t forcedImportance, uint32_t usage);
// The node's record: the default for usage 0, else the selection over its probe bounds.
ReflectionProbeBlendData GetReflectionProbeBlendData(const AABB* bounds, const ReflectionProbeData* data, size_t count,
                                                     const ReflectionProbeBlendData& defaultData, const RenderNode& node);

// The record of every node, on the job system in ranges (inline without a job queue); waits.
void BlendReflectionProbesForNodes(const RenderNode* nodes, size_t nodeCount, const AABB* bounds, const ReflectionProbeData* data, size_t count,
                                   const ReflectionProbeBlendData& defaultData, ReflectionProbeBlendData* out);
