// Fixtures of the forward light list tests and benchmark: active light lists built from light
// data made in code (no light components), in the runs the camera's light culling produces, and
// render nodes of unit boxes.
#pragma once

#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstdint>
#include <vector>

namespace forwardlighttest
{
struct LightDesc
{
    int32_t type = kLightPoint;
    Vector3f position{ 0, 0, 0 };
    float range = 10.0f;
    float spotAngle = 30.0f;
    float intensity = 1.0f;
    int32_t shadows = 0;
    int32_t renderMode = kLightRenderModeAuto;
    int32_t lightmappingMask = 0; // 0 realtime; 4 mixed; 2 baked
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool offScreen = false; // local lights: in the runs of lights outside the view
};

// A camera at the origin looking along +z over the box |x|, |y| < 10, z in (0.3, 100).
inline LightCullingCameraData BoxCamera()
{
    LightCullingCameraData camera;
    camera.frustumPlanes[0] = Plane(Vector3f(1, 0, 0), 10);
    camera.frustumPlanes[1] = Plane(Vector3f(-1, 0, 0), 10);
    camera.frustumPlanes[2] = Plane(Vector3f(0, 1, 0), 10);
    camera.frustumPlanes[3] = Plane(Vector3f(0, -1, 0), 10);
    camera.frustumPlanes[4] = Plane(Vector3f(0, 0, 1), -0.3f);
    camera.frustumPlanes[5] = Plane(Vector3f(0, 0, -1), 100);
    camera.planeCount = 6;
    camera.farClip = 100.0f;
    return camera;
}

// Light data facing +z from the LightDesc's position, with its derived values.
inline SharedLightData* MakeLightData(const LightDesc& desc)
{
    SharedLightData* data = ORVEX_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
    data->m_Type = desc.type;
    data->m_Range = desc.range;
    data->m_SpotAngle = desc.spotAngle;
    data->m_Intensity = desc.intensity;
    data->m_Shadows.m_Type = desc.shadows;
    data->m_RenderMode = desc.renderMode;
    data->m_BakingOutput.lightmappingMask = desc.lightmappingMask;
    data->m_CullingMask = desc.cullingMask;
    data->m_LightToWorld.SetTranslate(desc.position);
    data->m_WorldToLight.SetTranslate(-desc.position);
    data->Precalc();
    return data;
}

// Fills the list in the culling's run order (directional, visible spots, visible points,
// off-screen spots, off-screen points), whatever order the descs come in; answers, per desc,
// its index in the list.
inline std::vector<int32_t> BuildActiveLights(const std::vector<LightDesc>& descs, ActiveLights& out)
{
    out.Clear();
    std::vector<int32_t> indexOf(descs.size(), -1);
    const LightCullingCameraData camera = BoxCamera();
    LightCullingCameraParams params;
    FillLightCullingCameraParams(camera, params);
    int32_t* counts[5] = { &out.directionalCount, &out.visibleSpotCount, &out.visiblePointCount, &out.offScreenSpotCount, &out.offScreenPointCount };
    auto runOf = [](const LightDesc& s) {
        if (s.type == kLightDirectional)
            return 0;
        const int local = s.type == kLightSpot ? 1 : 2;
        return s.offScreen ? local + 2 : local;
    };
    for (int run = 0; run < 5; ++run)
    {
        for (size_t i = 0; i < descs.size(); ++i)
        {
            const LightDesc& desc = descs[i];
            if (runOf(desc) != run)
                continue;
            SharedLightData* data = MakeLightData(desc);
            ActiveLight& record = AddActiveLight(out);
            if (run == 0)
                SetupDirectionalActiveLight(*data, record);
            else
            {
                const float radius = desc.type == kLightSpot ? desc.range * data->m_SpotSecant : desc.range;
                const Vector4f sphere(desc.position.x, desc.position.y, desc.position.z, radius);
                const Rectf rects[2] = { Rectf{ 0, 0, 1, 1 }, Rectf{ 0, 0, 1, 1 } };
                SetupLocalActiveLight(params, camera, *data, sphere, rects, false, !desc.offScreen, record, 1.0f);
            }
            data->Release(); // the record holds its own reference
            indexOf[i] = static_cast<int32_t>(out.size()) - 1;
            ++*counts[run];
        }
    }
    out.hasMainLight = out.directionalCount > 0;
    return indexOf;
}

// A node of a box of half size 0.5 at the position, on the layer.
inline RenderNode BoxNode(const Vector3f& position, uint32_t layer = 0, uint16_t lightmapIndex = 0xFFFF)
{
    RenderNode node{};
    node.worldMatrix.SetTranslate(position);
    node.previousWorldMatrix = node.worldMatrix;
    node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    node.worldAABB = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
    node.transformType = 0;
    node.layer = layer;
    node.data.lightmapIndex = lightmapIndex;
    return node;
}
} // namespace forwardlighttest
