#include "Runtime/Camera/SharedRendererScene.h"

#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Renderers/SortingGroup.h"

#include <new>

SharedRendererScene* SharedRendererScene::Create(BaseRenderer* const* visible, const float* lodFades, size_t count)
{
    void* block = AllocateLabelled(sizeof(SharedRendererScene), kMemTempJobAlloc, alignof(SharedRendererScene), __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    SharedRendererScene* scene = new (block) SharedRendererScene();
    scene->m_Queue.AddVisibleRenderers(visible, lodFades, count);
    if (const SortingGroupManager* groups = GetSortingGroupManager())
        groups->CopySortData(scene->m_SortingGroups);
    return scene;
}

void SharedRendererScene::ScheduleForwardLights(int32_t renderingPath, const ActiveLights& lights)
{
    if (m_LightListsScheduled)
        return;
    m_LightListsScheduled = true;
    ScheduleForwardLightLists(renderingPath, m_Queue.GetNodes(), m_Queue.GetNodeCount(), lights, m_LightLists);
    m_Queue.SetPendingReaders(m_LightLists.fence);
}

void SharedRendererScene::BlendReflectionProbes()
{
    const size_t count = m_Queue.GetNodeCount();
    m_ReflectionProbeBlends.resize_uninitialized(count);
    const ReflectionProbeManager* manager = GetReflectionProbeManager();
    if (manager == nullptr)
    {
        for (ReflectionProbeBlendData& blend : m_ReflectionProbeBlends)
            blend = ReflectionProbeBlendData{};
        return;
    }
    BlendReflectionProbesForNodes(m_Queue.GetNodes(), count, manager->GetProbeBounds().data(), manager->GetProbeData().data(), manager->GetProbeData().size(),
                                  manager->GetDefaultBlendData(), m_ReflectionProbeBlends.data());
}
