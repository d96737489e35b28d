// What camera rendering asks of the optional modules that are not built here (video, particles,
// terrain): each reaches its module through the module's getter and does nothing while the
// module is absent, as now. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

class BaseRenderer;
class Camera;

// The stages video players hook their camera callbacks into (Camera::AddCameraCallback).
enum CameraCallbackStage : int32_t
{
    kCameraCallbackPreCull = 0,
    kCameraCallbackPreRender = 1,
    kCameraCallbackPostRender = 2,
};

// Completes the particle systems' update work before the cameras render (nothing without the
// particle module).
void PrepareParticleSystemsForCamera();
// The terrains' renderers for the camera's cull (the cull's terrain list), culled by the terrain
// module when any joined; false when none did.
bool CollectAndCullTerrainRenderers(Camera& camera, dynamic_array<BaseRenderer*>& renderers);

// The legacy GUI's draw at the end of a camera's render (the camera's own GUI layer), installed
// by the GUI elements library while its layer class is initialised; nothing without it.
typedef void (*CameraGUILayerRenderer)(Camera& camera);
void SetCameraGUILayerRenderer(CameraGUILayerRenderer renderer);
void RenderCameraGUILayerIfInstalled(Camera& camera);
