#include "Runtime/Camera/CameraModuleSeams.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

void PrepareParticleSystemsForCamera()
{
    if (ParticlesModule* particles = GetParticlesModule())
        particles->SyncAllParticleSystems();
}

void CullTerrainsForCamera(Camera& camera, const CameraCullingParameters& parameters)
{
    if (parameters.cullingMask == 0)
        return;
    if (ITerrainManager* terrains = GetTerrainManager())
        terrains->CullAllTerrains(camera, parameters);
}

void CollectTerrainTreeSceneNodes(Camera& camera, dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds)
{
    if (ITerrainManager* terrains = GetTerrainManager())
        terrains->CollectTreeSceneNodes(camera, nodes, bounds);
}

void CollectTerrainTreeLODGroups(Camera& camera, LODGroupManager** managers, int32_t length)
{
    if (ITerrainManager* terrains = GetTerrainManager())
        terrains->CollectTreeLODGroups(camera, managers, length);
}

namespace cameramoduleseams_detail
{
CameraGUILayerRenderer s_GUILayerRenderer = nullptr;
CameraGIOverlayRenderer s_GIOverlayRenderer = nullptr;
} // namespace cameramoduleseams_detail

void SetCameraGUILayerRenderer(CameraGUILayerRenderer renderer) { cameramoduleseams_detail::s_GUILayerRenderer = renderer; }

void RenderCameraGUILayerIfInstalled(Camera& camera)
{
    if (cameramoduleseams_detail::s_GUILayerRenderer != nullptr)
        cameramoduleseams_detail::s_GUILayerRenderer(camera);
}

void SetCameraGIOverlayRenderer(CameraGIOverlayRenderer renderer) { cameramoduleseams_detail::s_GIOverlayRenderer = renderer; }
CameraGIOverlayRenderer GetCameraGIOverlayRenderer() { return cameramoduleseams_detail::s_GIOverlayRenderer; }
CameraGUILayerRenderer GetCameraGUILayerRenderer() { return cameramoduleseams_detail::s_GUILayerRenderer; }

void RenderCameraGIOverlayIfInstalled()
{
    if (cameramoduleseams_detail::s_GIOverlayRenderer != nullptr)
        cameramoduleseams_detail::s_GIOverlayRenderer();
}
