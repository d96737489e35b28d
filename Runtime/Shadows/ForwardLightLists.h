// Per-object forward light lists: for every render node of a camera's frame, the camera's active
// lights that touch it as (light index, importance) pairs, most important first, merged into one
// entry list with a per-node offset table. The forward loop reads them when it splits a node's
// lights into main, pixel, vertex and harmonics lights.
//
// Threads: scheduled on the main thread; the list building runs as job-system jobs (each writes
// only its own entry list and its slice of the offsets), the merge after them, all before the
// output's fence completes. The nodes and the lights are read, never written, by the jobs: they
// must not change until the fence has completed.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstddef>
#include <cstdint>

struct ActiveLight;
class ActiveLights;
struct RenderNode;

struct LightEntry
{
    int32_t lightIndex; // into the camera's active lights
    float importance;
};

// The top bit of a node's offset: at least one of its lights lies outside the view (the active
// lights' last two runs).
constexpr uint32_t kForwardLightListOffScreen = 0x80000000u;
constexpr uint32_t kForwardLightListIndexMask = 0x7FFFFFFFu;

class ForwardLightLists
{
public:
    ForwardLightLists();
    ~ForwardLightLists(); // completes the fence first
    ForwardLightLists(const ForwardLightLists&) = delete;
    ForwardLightLists& operator=(const ForwardLightLists&) = delete;

    // Waits for the jobs; the arrays may be read afterwards.
    void Complete();
    // Empties the lists (after completing the fence).
    void Clear();

    // With the fence complete: node i's entries and whether one of them is off-screen. A node
    // past the lists (or lists never scheduled) has none.
    size_t GetNodeCount() const { return offsets.empty() ? 0 : offsets.size() - 1; }
    const LightEntry* GetEntries(size_t node, int32_t& count, bool& offScreen) const;

    JobFence fence;
    dynamic_array<LightEntry> entries;
    // Node count + 1 values: bits 0-30 the node's first entry, bit 31 the off-screen flag; the
    // last holds the total entry count.
    dynamic_array<uint32_t> offsets;
};

// Schedules the lists of count nodes against the lights; returns at once. With no node or no
// light nothing is scheduled and the output stays empty. renderingPath 2 and 3 are the deferred
// paths: there only nodes the deferred pass cannot light get lights (the rest an empty range).
void ScheduleForwardLightLists(int32_t renderingPath, const RenderNode* nodes, size_t count, const ActiveLights& lights, ForwardLightLists& output);

// The importance a light gets for a renderer whose bounds centre is at the position.
float ComputeForwardLightImportance(const ActiveLight& light, const Vector3f& rendererCenter);

// Whether a spot light's cone reaches a renderer: the boxes overlap and the renderer's local box
// is not outside the light's projection.
bool SpotLightTouchesRenderer(const ActiveLight& light, uint32_t layerMask, bool lightmapped, const AABB& worldBounds, const AABB& localBounds,
                              const Matrix4x4f& localToWorld);
