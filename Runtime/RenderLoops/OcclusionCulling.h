// The camera cull's occlusion step: when the camera uses occlusion culling and the culling
// scene has baked data bound, the camera's visibility is queried (one job, or six on a job
// system of three or more workers when no portal states are in use), merged, and the scene
// culled with it: the baked static nodes as the query found them, the dynamic nodes by the
// planes and then the occlusion buffer; both pass the same node filters as a cull without
// occlusion (layer mask, LOD selection, per-layer distances, no shadows-only renderers). A failed query culls the camera without occlusion for
// the frame. Main thread; the query jobs run on the job system.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>
#include <vector>

class BaseRenderer;
class CullResults;
class CullingScene;
struct NodeCullingParameters;
namespace OcclusionKit
{
struct Tome;
struct Visibility;
}

// The occlusion output of one cull, destroyed with the culling results: the visible-cell buffer
// (one int per cell of the data), the camera's own object index array and its visibility, and
// the visible nodes beyond the baked list (the receivers the lights' caster culls ask about).
struct CullingOcclusionOutput
{
    CullingOcclusionOutput();
    ~CullingOcclusionOutput();
    CullingOcclusionOutput(const CullingOcclusionOutput&) = delete;
    CullingOcclusionOutput& operator=(const CullingOcclusionOutput&) = delete;

    dynamic_array<int32_t> visibleCells;
    dynamic_array<int32_t> objectIndices;
    OcclusionKit::Visibility* visibility = nullptr;
    dynamic_array<int32_t> visibleNodes;
    bool used = false;
};

// Binds the scene's data first when a rebuild waits. Appends the visible renderers of the scene
// that pass the filters to visible and answers true; false (nothing appended) when occlusion is
// not used for this cull, and the caller culls by the planes alone.
bool CullSceneWithOcclusion(CullingScene& scene, CullResults& results, const NodeCullingParameters& filters, std::vector<BaseRenderer*>& visible);
