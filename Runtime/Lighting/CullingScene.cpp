#include "Runtime/Lighting/CullingScene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Geometry/Intersection.h"

#include <cassert>

void CullingScene::Add(BaseRenderer& renderer)
{
    assert(renderer.GetSceneIndex() == -1 && "a renderer joins the scene once");
    renderer.SetSceneIndex(static_cast<int32_t>(m_Renderers.size()));
    m_Renderers.push_back(&renderer);
}

void CullingScene::Remove(BaseRenderer& renderer)
{
    const int32_t index = renderer.GetSceneIndex();
    if (index < 0 || static_cast<size_t>(index) >= m_Renderers.size() || m_Renderers[index] != &renderer)
        return;
    BaseRenderer* last = m_Renderers.back();
    m_Renderers[index] = last;
    last->SetSceneIndex(index);
    m_Renderers.pop_back();
    renderer.SetSceneIndex(-1);
}

bool CullingScene::Contains(const BaseRenderer& renderer) const
{
    const int32_t index = renderer.GetSceneIndex();
    return index >= 0 && static_cast<size_t>(index) < m_Renderers.size() && m_Renderers[index] == &renderer;
}

void CullingScene::Cull(const Plane* planes, int planeCount, std::vector<BaseRenderer*>& visible) const
{
    for (BaseRenderer* renderer : m_Renderers)
        if (AABBInsidePlanes(renderer->GetRendererData().worldAABB, planes, planeCount))
            visible.push_back(renderer);
}

CullingScene& GetRendererScene()
{
    static CullingScene s_Scene;
    return s_Scene;
}
