#include "Runtime/Camera/SharedRendererScene.h"

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/SortingGroup.h"

#include <new>

SharedRendererScene* SharedRendererScene::Create(BaseRenderer* const* visible, const float* lodFades, size_t count, const ActiveLights* lights,
                                                 int32_t renderingPath)
{
    void* block = AllocateLabelled(sizeof(SharedRendererScene), kMemTempJobAlloc, alignof(SharedRendererScene), __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    SharedRendererScene* scene = new (block) SharedRendererScene();
    scene->m_Queue.PrepareRenderNodes(visible, lodFades, count, kPrepareForProjectorNodes);
    if (lights != nullptr)
        scene->CopyLights(*lights);
    // Started before the snapshots so the lists build on the workers while they are copied. The
    // queue's node array keeps its place while they run: it completes them before it grows.
    ScheduleForwardLightLists(renderingPath, scene->m_Queue.GetNodes(), scene->m_Queue.GetNodeCount(), scene->m_Lights, scene->m_LightLists);
    scene->m_Queue.SetPendingReaders(scene->m_LightLists.fence);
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

void SharedRendererScene::CopyLights(const ActiveLights& lights)
{
    m_Lights.records.set_memory_label(kMemTempJobAlloc); // empty until now
    m_Lights.records.assign(lights.records.begin(), lights.records.end());
    // The copy holds references of its own: the cull results may release theirs first.
    for (ActiveLight& record : m_Lights.records)
        if (record.lightData != nullptr)
            record.lightData->Retain();
    m_Lights.hasMainLight = lights.hasMainLight;
    m_Lights.directionalCount = lights.directionalCount;
    m_Lights.visibleSpotCount = lights.visibleSpotCount;
    m_Lights.visiblePointCount = lights.visiblePointCount;
    m_Lights.offScreenSpotCount = lights.offScreenSpotCount;
    m_Lights.offScreenPointCount = lights.offScreenPointCount;
    m_Lights.directionalShadows = lights.directionalShadows;
    m_Lights.directionalShadowMask = lights.directionalShadowMask;
    m_Lights.localShadowMask = lights.localShadowMask;
}

SharedRendererScene::~SharedRendererScene()
{
    m_LightLists.Complete();
    if (m_LightmapData != nullptr)
        m_LightmapData->Release();
}

void SharedRendererScene::BlendReflectionProbes()
{
    // Without probes every node's record is the default one, which nodes past the array read
    // already: one record stays hot in the cache instead of one written and read per node.
    if (m_ProbeData.empty())
    {
        m_ReflectionProbeBlends.clear();
        return;
    }
    const size_t count = m_Queue.GetNodeCount();
    m_ReflectionProbeBlends.resize_uninitialized(count);
    BlendReflectionProbesForNodes(m_Queue.GetNodes(), count, m_ProbeBounds.data(), m_ProbeData.data(), m_ProbeData.size(), m_DefaultProbeBlend,
                                  m_ReflectionProbeBlends.data());
}
