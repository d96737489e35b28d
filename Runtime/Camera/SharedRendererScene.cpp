#include "Runtime/Camera/SharedRendererScene.h"

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/SortingGroup.h"

#include <new>

SharedRendererScene* SharedRendererScene::Create(BaseRenderer* const* visible, const float* lodFades, size_t count)
{
    void* block = AllocateLabelled(sizeof(SharedRendererScene), kMemTempJobAlloc, alignof(SharedRendererScene), __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    SharedRendererScene* scene = new (block) SharedRendererScene();
    scene->m_Queue.PrepareRenderNodes(visible, lodFades, count, kPrepareForProjectorNodes);
    if (const ReflectionProbeManager* probes = GetReflectionProbeManager())
    {
        scene->m_ProbeBounds.assign(probes->GetProbeBounds().begin(), probes->GetProbeBounds().end());
        scene->m_ProbeData.assign(probes->GetProbeData().begin(), probes->GetProbeData().end());
        scene->m_DefaultProbeBlend = probes->GetDefaultBlendData();
    }
    if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        CopyProxyVolumeTable(scene->m_ProxyVolumes, volumes->GetRenderData());
    LightmapSettings* lightmaps = GetLightmapSettings();
    CaptureLightingEnvironment(scene->m_LightingEnvironment, lightmaps, GetRenderSettings(), GetCurrentLightProbes());
    if (lightmaps != nullptr)
        scene->m_LightmapData = lightmaps->AcquireSharedData();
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

SharedRendererScene::~SharedRendererScene()
{
    m_LightLists.Complete();
    if (m_LightmapData != nullptr)
        m_LightmapData->Release();
}

void SharedRendererScene::BlendReflectionProbes()
{
    const size_t count = m_Queue.GetNodeCount();
    m_ReflectionProbeBlends.resize_uninitialized(count);
    // Without a probe manager at creation the default record is all zero.
    BlendReflectionProbesForNodes(m_Queue.GetNodes(), count, m_ProbeBounds.data(), m_ProbeData.data(), m_ProbeData.size(), m_DefaultProbeBlend,
                                  m_ReflectionProbeBlends.data());
}
