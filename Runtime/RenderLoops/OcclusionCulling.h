// The camera cull's occlusion set-up: when the camera uses occlusion culling and the culling
// scene has baked data bound, the camera's visibility is made and queried (one job, or six on a
// job system of three or more workers when no portal states are in use) and merged; the scene
// culling jobs then cull with it (the baked static nodes as the query found them, the others by
// the planes and then the occlusion buffer; both pass the same node filters as a cull without
// occlusion). A failed query culls the camera without occlusion for the frame. Main thread; the
// query jobs run on the job system, the static list's whole-list cull in a culling job.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

class CullResults;
class CullingScene;
struct NodeCullingParameters;
struct SceneNodeLists;
namespace OcclusionKit
{
struct Tome;
struct Visibility;
}

// The occlusion output of one cull, destroyed with the culling results: the visible-cell buffer
// (one int per cell of the data), the camera's own object index array and its visibility, and
// whether the cull used them.
struct CullingOcclusionOutput
{
    CullingOcclusionOutput();
    ~CullingOcclusionOutput();
    CullingOcclusionOutput(const CullingOcclusionOutput&) = delete;
    CullingOcclusionOutput& operator=(const CullingOcclusionOutput&) = delete;

    dynamic_array<int32_t> visibleCells;
    dynamic_array<int32_t> objectIndices;
    OcclusionKit::Visibility* visibility = nullptr;
    bool used = false;
};

// Binds the scene's data first when a rebuild waits, makes the camera's visibility in results
// and runs its query; true when the scene cull can use occlusion (the culling parameters then
// hold the data, the visibility and the visible-object count), false when it culls by the
// planes alone.
bool PrepareSceneOcclusion(CullingScene& scene, CullResults& results);

// Whether the filters carry an occlusion set-up the module can cull with (the data and the
// camera's visibility; its query may still be running behind a job dependency).
bool HasOcclusionQuery(const NodeCullingParameters& filters);
// The module's whole-list cull of the static list (list 0 of lists): out (room for the larger of
// the list's size and the data's object count) = the baked objects the camera's visibility
// holds whose nodes lie in the list, touch the planes and pass the filters, in the query's
// order. Returns their count; 0 without an occlusion set-up. Any thread.
int32_t OcclusionCullStaticNodeList(const NodeCullingParameters& filters, const SceneNodeLists& lists, int32_t* out);
