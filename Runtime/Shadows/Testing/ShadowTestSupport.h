// Helpers of the shadow tests: a component-less renderer with chosen bounds, layer and lightmap,
// and a small node array of them in the culling scene's flat form (nodes beside world boxes).
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"

#include <cmath>
#include <memory>
#include <vector>

namespace shadowtest
{
class BoxRenderer : public BaseRenderer
{
public:
    BoxRenderer(const Vector3f& center, const Vector3f& extent, int32_t layer = 0) : BaseRenderer(kRendererIntermediate), m_Layer(layer)
    {
        m_RendererData.worldMatrix.SetTranslate(center);
        m_RendererData.previousWorldMatrix = m_RendererData.worldMatrix;
        m_RendererData.localAABB = AABB(Vector3f(0, 0, 0), extent);
        m_RendererData.worldAABB = AABB(center, extent);
    }
    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int32_t) const override { return 0; }
    void SetLightmapIndex(uint16_t index) { m_RendererData.node.lightmapIndex = index; }

private:
    int32_t m_Layer;
};

// Nodes in the scene's flat form; every node casts (mode 1) unless told otherwise.
class NodeArray
{
public:
    SceneNode& Add(const Vector3f& center, const Vector3f& extent, int32_t layer = 0)
    {
        m_Renderers.push_back(std::make_unique<BoxRenderer>(center, extent, layer));
        SceneNode node;
        node.renderer = m_Renderers.back().get();
        node.layer = layer;
        node.SetCastShadows(1);
        nodes.push_back(node);
        bounds.push_back(AABB(center, extent));
        return nodes.back();
    }
    BoxRenderer& Renderer(size_t i) { return *m_Renderers[i]; }
    // One dynamic list over all nodes.
    SceneNodeLists Lists() const
    {
        SceneNodeLists lists;
        lists.nodes = nodes.data();
        lists.bounds = bounds.data();
        lists.lists[1] = SceneNodeList{ 0, static_cast<int32_t>(nodes.size()) };
        for (int l = 2; l < kSceneNodeListCount; ++l)
            lists.lists[l] = SceneNodeList{ lists.lists[1].end, lists.lists[1].end };
        return lists;
    }

    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;

private:
    std::vector<std::unique_ptr<BoxRenderer>> m_Renderers;
};

// A shadowed light's render data with its transform (forward = the matrix's z axis), and its
// record in a camera's light list.
class ShadowLight
{
public:
    ShadowLight(int32_t type, const Vector3f& position, const Vector3f& forward, float range = 10.0f) : data(kMemRenderer)
    {
        data.Reset();
        data.m_Type = type;
        data.m_Range = range;
        data.m_Shadows.m_Type = 1;
        const Vector3f z = Normalize(forward);
        const Vector3f up = std::fabs(z.y) > 0.9f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        const Vector3f x = Normalize(Cross(up, z));
        const Vector3f y = Cross(z, x);
        data.m_LightToWorld.SetPositionAndOrthoNormalBasis(position, x, y, z);
        Matrix4x4f::InvertAffine(data.m_LightToWorld, data.m_WorldToLight);
        data.Precalc();
    }
    ActiveLight& AddTo(ActiveLights& lights)
    {
        data.Retain();
        ActiveLight& record = AddActiveLight(lights);
        record.lightData = &data;
        record.type = data.m_Type;
        record.castsShadows = true;
        record.visible = true;
        return record;
    }
    SharedLightData data;
};

// The capabilities a test forces, put back with the scope.
class CapsScope
{
public:
    CapsScope() : m_Saved(GetGraphicsCapabilities()) {}
    ~CapsScope() { GetGraphicsCapabilities() = m_Saved; }
    CapsScope(const CapsScope&) = delete;
    CapsScope& operator=(const CapsScope&) = delete;
    GraphicsCaps& caps = GetGraphicsCapabilities();

private:
    GraphicsCaps m_Saved;
};

// The unit box camera frustum planes as the culls see them: |x| <= 10, |y| <= 10, 0 <= z <= 100.
inline void BoxPlanes(Plane planes[6])
{
    planes[0] = Plane(Vector3f(1, 0, 0), 10);
    planes[1] = Plane(Vector3f(-1, 0, 0), 10);
    planes[2] = Plane(Vector3f(0, 1, 0), 10);
    planes[3] = Plane(Vector3f(0, -1, 0), 10);
    planes[4] = Plane(Vector3f(0, 0, 1), 0);
    planes[5] = Plane(Vector3f(0, 0, -1), 100);
}
} // namespace shadowtest
