#include "Runtime/Camera/CameraModuleSeams.h"

#include "Runtime/PlayerLoop/ModuleInterfaces.h"

void PrepareParticleSystemsForCamera()
{
    if (ParticlesModule* particles = GetParticlesModule())
        particles->SyncAllParticleSystems();
}

bool CollectAndCullTerrainRenderers(Camera& camera, dynamic_array<BaseRenderer*>& renderers)
{
    TerrainManager* terrains = GetTerrainManager();
    if (terrains == nullptr)
        return false;
    terrains->CollectRenderersForCamera(camera, renderers);
    if (renderers.empty())
        return false;
    terrains->CullRenderersForCamera(camera, renderers);
    return true;
}

namespace cameramoduleseams_detail
{
CameraGUILayerRenderer s_GUILayerRenderer = nullptr;
} // namespace cameramoduleseams_detail

void SetCameraGUILayerRenderer(CameraGUILayerRenderer renderer) { cameramoduleseams_detail::s_GUILayerRenderer = renderer; }

void RenderCameraGUILayerIfInstalled(Camera& camera)
{
    if (cameramoduleseams_detail::s_GUILayerRenderer != nullptr)
        cameramoduleseams_detail::s_GUILayerRenderer(camera);
}
