// What camera rendering asks of the optional modules that are not built here (video, particles,
// terrain): each reaches its module through the module's getter and does nothing while the
// module is absent, as now. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
// Whole, not declared: the bounds array's default alignment is the element's own.
#include "Runtime/Geometry/AABB.h"

#include <cstdint>

class BaseRenderer;
class Camera;
class LODGroupManager;
struct CameraCullingParameters;
struct SceneNode;

// The stages video players hook their camera callbacks into (Camera::AddCameraCallback).
enum CameraCallbackStage : int32_t
{
    kCameraCallbackPreCull = 0,
    kCameraCallbackPreRender = 1,
    kCameraCallbackPostRender = 2,
};

// Completes the particle systems' update work before the cameras render, and before a camera
// rendered on its own culls (nothing without the particle module).
void PrepareParticleSystemsForCamera();
// The terrains' part of a camera's cull, through the terrain manager: every terrain the camera
// sees queues its patches (and details and trees) into the camera's intermediate renderers; a
// cull whose culling mask is 0 asks nothing.
void CullTerrainsForCamera(Camera& camera, const CameraCullingParameters& parameters);
// The cull's set-up: the terrains' tree culling nodes and their bounds join the arrays.
void CollectTerrainTreeSceneNodes(Camera& camera, dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds);
// LOD selection: the terrains' tree LOD group managers take their places in the array (indexed
// by LOD data source).
void CollectTerrainTreeLODGroups(Camera& camera, LODGroupManager** managers, int32_t length);

// The legacy GUI's draw at the end of a camera's render (the camera's own GUI layer), installed
// by the GUI elements library while its layer class is initialised; nothing without it.
typedef void (*CameraGUILayerRenderer)(Camera& camera);
void SetCameraGUILayerRenderer(CameraGUILayerRenderer renderer);
CameraGUILayerRenderer GetCameraGUILayerRenderer();
void RenderCameraGUILayerIfInstalled(Camera& camera);
// The realtime GI module's inspection overlay, drawn after the camera's post-render handlers (before
// its halos, flares and image effects); installed by
// that module while it runs; nothing without it.
typedef void (*CameraGIOverlayRenderer)();
void SetCameraGIOverlayRenderer(CameraGIOverlayRenderer renderer);
CameraGIOverlayRenderer GetCameraGIOverlayRenderer();
void RenderCameraGIOverlayIfInstalled();
