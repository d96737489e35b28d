#include "Runtime/Renderers/RendererSceneUpdate.h"

#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Renderers/Renderer.h"

void UpdateRendererSceneTransforms()
{
    const CullingScene& scene = GetRendererScene();
    for (size_t i = 0; i < scene.GetCount(); ++i)
        if (Renderer* renderer = dynamic_cast<Renderer*>(scene.GetRenderer(i)))
            renderer->UpdateTransformInfo();
}
