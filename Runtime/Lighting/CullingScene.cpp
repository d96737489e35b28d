#include "Runtime/Lighting/CullingScene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/OcclusionCullingData.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Renderers/Renderer.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

CullingScene::CullingScene()
    : m_Nodes(kMemRenderer), m_Bounds(kMemRenderer), m_Visibility(kMemRenderer), m_PendingAdds(kMemRenderer), m_PendingRemovals(kMemRenderer)
{
}

CullingScene::~CullingScene() { FreeMemory(m_PortalStates, kMemCulling); }

SceneHandle CullingScene::AppendNode(BaseRenderer* renderer, int32_t layer)
{
    const SceneHandle handle = static_cast<SceneHandle>(m_Nodes.size());
    if (renderer != nullptr)
        renderer->SetSceneRemovalPending(false);
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    m_Visibility.push_back(0);
    return handle;
}

SceneHandle CullingScene::AddRenderer(BaseRenderer& renderer)
{
    if (!IsLocked())
        return AppendNode(&renderer, renderer.GetLayer());
    PendingAdd* entry = nullptr;
    for (PendingAdd& add : m_PendingAdds)
        if (add.renderer == &renderer)
            entry = &add;
    if (entry == nullptr)
    {
        m_PendingAdds.push_back(PendingAdd{ &renderer, 1 });
        entry = &m_PendingAdds.back();
    }
    entry->flag = 1;
    // Re-added after a removal in the same pass: it must wait until that node is gone.
    for (SceneHandle removed : m_PendingRemovals)
        if (m_Nodes[removed].renderer == &renderer)
            entry->flag = 0;
    return -1;
}

void CullingScene::ForgetPendingAdd(BaseRenderer& renderer)
{
    for (PendingAdd& add : m_PendingAdds)
        if (add.renderer == &renderer)
            add.renderer = nullptr;
}

BaseRenderer* CullingScene::RemoveRenderer(SceneHandle handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Nodes.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[handle].renderer;
    if (IsLocked())
    {
        if (renderer != nullptr)
        {
            ForgetPendingAdd(*renderer);
            renderer->SetSceneRemovalPending(true);
        }
        m_Nodes[handle].flags |= kSceneNodePendingRemoval;
        if (std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) == m_PendingRemovals.end())
            m_PendingRemovals.push_back(handle);
        return renderer;
    }
    RemoveUnlocked(handle);
    return renderer;
}

void CullingScene::RemoveUnlocked(SceneHandle handle)
{
    if (handle < m_StaticNodeCount)
    {
        // Static nodes keep their index: it is the occlusion object's.
        m_Nodes[handle].renderer = nullptr;
        m_Nodes[handle].flags &= ~kSceneNodePendingRemoval;
        m_Visibility[handle] = 0;
        return;
    }
    const SceneHandle last = static_cast<SceneHandle>(m_Nodes.size()) - 1;
    if (handle != last)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        m_Visibility[handle] = m_Visibility[last];
        // A node waiting for removal belongs to no renderer any more.
        if (m_Nodes[handle].renderer != nullptr && (m_Nodes[handle].flags & kSceneNodePendingRemoval) == 0)
            m_Nodes[handle].renderer->SetSceneIndex(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

void CullingScene::RefreshPendingAdd(BaseRenderer* renderer)
{
    if (Renderer* component = dynamic_cast<Renderer*>(renderer))
        component->RefreshRenderState();
}

void CullingScene::ProcessPending()
{
    if (IsLocked())
        return;
    // The refreshes below may queue nothing (the scene is unlocked), but they run renderer code:
    // walk copies so that the lists may change underneath.
    dynamic_array<PendingAdd> adds(kMemTempAlloc);
    adds.swap(m_PendingAdds);
    for (const PendingAdd& add : adds)
        if (add.flag == 1 && add.renderer != nullptr)
            RefreshPendingAdd(add.renderer);
    // Highest handle first, so that moving the last node into a gap never moves a node that is
    // still to be removed.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    dynamic_array<SceneHandle> removals(kMemTempAlloc);
    removals.swap(m_PendingRemovals);
    for (size_t i = removals.size(); i-- > 0;)
        if (removals[i] < static_cast<SceneHandle>(m_Nodes.size()))
            RemoveUnlocked(removals[i]);
    for (const PendingAdd& add : adds)
        if (add.flag == 0 && add.renderer != nullptr)
            RefreshPendingAdd(add.renderer);
    if (m_RefreshRequested)
        RefreshAllRenderers();
}

void CullingScene::RefreshAllRenderers()
{
    if (IsLocked())
    {
        m_RefreshRequested = true;
        return;
    }
    m_RefreshRequested = false;
    // A refresh may take a renderer out of the scene (the last node then moves into its place),
    // and what hears of its becoming invisible may destroy other renderers: walk the renderers'
    // instance IDs and look each one up again when its turn comes, skipping those that are gone.
    dynamic_array<int32_t> renderers(kMemTempAlloc);
    renderers.reserve(m_Nodes.size());
    for (const SceneNode& node : m_Nodes)
        if (node.renderer != nullptr && (node.flags & kSceneNodePendingRemoval) == 0)
            if (const Renderer* component = dynamic_cast<const Renderer*>(node.renderer))
                renderers.push_back(component->GetInstanceID());
    for (int32_t id : renderers)
        if (Renderer* renderer = dynamic_pptr_cast<Renderer>(Object::IDToPointer(id)))
            renderer->RefreshRenderState();
}

void CullingScene::MarkVisible(const int32_t* staticIndices, size_t staticCount, const int32_t* dynamicIndices, size_t dynamicCount)
{
    const size_t count = m_Nodes.size();
    for (size_t i = 0; i < staticCount; ++i)
        if (staticIndices[i] >= 0 && static_cast<size_t>(staticIndices[i]) < count)
            m_Visibility[staticIndices[i]] |= kSceneVisibleThisFrame;
    for (size_t i = 0; i < dynamicCount; ++i)
    {
        const size_t node = static_cast<size_t>(m_StaticNodeCount) + static_cast<size_t>(dynamicIndices[i]);
        if (dynamicIndices[i] >= 0 && node < count)
            m_Visibility[node] |= kSceneVisibleThisFrame;
    }
    // Handlers may enable, disable or destroy renderers: the scene stays as it is meanwhile.
    SetLocked(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (m_Visibility[i] != kSceneVisibleThisFrame)
            continue;
        m_Visibility[i] |= kSceneNotifiedThisFrame;
        // A node waiting for removal may hold a renderer that is gone.
        if (m_Nodes[i].renderer != nullptr && (m_Nodes[i].flags & kSceneNodePendingRemoval) == 0)
            m_Nodes[i].renderer->NotifyVisible();
    }
    SetLocked(false);
}

void CullingScene::MarkVisibleRenderers(BaseRenderer* const* renderers, size_t count, const int32_t* nodes, size_t nodeCount)
{
    // The baked static nodes go by their own index, the others counted after the static part.
    dynamic_array<int32_t> staticIndices(kMemTempAlloc), dynamicIndices(kMemTempAlloc);
    dynamicIndices.reserve(count + nodeCount);
    auto add = [&](int32_t node) {
        if (node < m_StaticNodeCount)
            staticIndices.push_back(node);
        else
            dynamicIndices.push_back(node - m_StaticNodeCount);
    };
    for (size_t i = 0; i < count; ++i)
    {
        const SceneHandle handle = renderers[i]->GetSceneIndex();
        if (handle >= 0 && static_cast<size_t>(handle) < m_Nodes.size() && m_Nodes[handle].renderer == renderers[i])
            add(handle);
    }
    for (size_t i = 0; i < nodeCount; ++i)
        if (nodes[i] >= 0 && static_cast<size_t>(nodes[i]) < m_Nodes.size())
            add(nodes[i]);
    MarkVisible(staticIndices.data(), staticIndices.size(), dynamicIndices.data(), dynamicIndices.size());
}

void CullingScene::EndFrameVisibility()
{
    SetLocked(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (m_Visibility[i] == kSceneVisibleLastFrame && m_Nodes[i].renderer != nullptr && (m_Nodes[i].flags & kSceneNodePendingRemoval) == 0)
            m_Nodes[i].renderer->NotifyInvisible();
        m_Visibility[i] = static_cast<uint8_t>((m_Visibility[i] & kSceneVisibleThisFrame) << 1);
    }
    SetLocked(false);
    ProcessPending();
}

void CullingScene::RequestOcclusionRebuild()
{
    ResetOcclusionData();
    m_RebuildRequested = true;
}

void CullingScene::ResetOcclusionData()
{
    m_OcclusionTome = nullptr;
    FreeMemory(m_PortalStates, kMemCulling);
    m_PortalStates = nullptr;
    m_StaticNodeCount = 0;
    for (SceneNode& node : m_Nodes)
        node.occlusionIndex = -1;
    const OcclusionPortalNode& portals = GetOcclusionPortals();
    for (const OcclusionPortalNode* n = portals.next; n != &portals; n = n->next)
        n->owner->SetPortalIndex(-1);
    // The empty nodes that held the static part go. Unlocked, the last node fills each gap, so
    // the same index is looked at again; locked, the removals wait in the pending list.
    for (size_t i = 0; i < m_Nodes.size();)
    {
        const bool empty = m_Nodes[i].renderer == nullptr && (m_Nodes[i].flags & kSceneNodePendingRemoval) == 0;
        if (empty)
            RemoveRenderer(static_cast<SceneHandle>(i));
        if (!empty || IsLocked())
            ++i;
    }
}

void CullingScene::SwapNodes(size_t a, size_t b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    if (m_Nodes[a].renderer != nullptr)
        m_Nodes[a].renderer->SetSceneIndex(static_cast<SceneHandle>(a));
    if (m_Nodes[b].renderer != nullptr)
        m_Nodes[b].renderer->SetSceneIndex(static_cast<SceneHandle>(b));
}

void CullingScene::RebuildOcclusionData()
{
    // Nodes cannot move while a pass runs: the request waits for the next render.
    if (IsLocked())
        return;
    m_RebuildRequested = false;
    ResetOcclusionData();
    UmbraModule* module = GetUmbraModule();
    OcclusionCullingSettings* settings = GetOcclusionCullingSettings();
    OcclusionCullingData* data = settings != nullptr ? settings->GetOcclusionCullingData() : nullptr;
    const OcclusionKit::Tome* tome = data != nullptr ? data->GetTome() : nullptr;
    if (module == nullptr || tome == nullptr)
        return;

    // Each object's renderer: the one at its user ID in the combined renderer list, when it is
    // live, in this scene and not already another object's.
    dynamic_array<OcclusionSceneBinding> scenes(kMemTempAlloc);
    CollectOcclusionSceneBindings(*data, scenes);
    const int32_t objects = std::max(module->GetStaticObjectCount(tome), 0);
    const int32_t total = data->GetTotalRendererCount();
    for (int32_t i = 0; i < objects; ++i)
    {
        const int32_t user = module->GetStaticObjectUserId(tome, i);
        const int32_t id = user >= 0 && user < total ? GetCombinedRendererID(scenes, user) : 0;
        BaseRenderer* renderer = id != 0 ? dynamic_pptr_cast<Renderer>(Object::IDToPointer(id)) : nullptr;
        const SceneHandle handle = renderer != nullptr ? renderer->GetSceneIndex() : -1;
        if (handle >= 0 && static_cast<size_t>(handle) < m_Nodes.size() && m_Nodes[handle].renderer == renderer && m_Nodes[handle].occlusionIndex == -1)
            m_Nodes[handle].occlusionIndex = i;
        else
            m_Nodes[AppendNode(nullptr, 0)].occlusionIndex = i;
    }
    // Every node with an object moves to that object's index, following the cycles: each swap
    // puts one node where it belongs.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        while (m_Nodes[i].occlusionIndex >= 0 && static_cast<size_t>(m_Nodes[i].occlusionIndex) != i)
            SwapNodes(i, static_cast<size_t>(m_Nodes[i].occlusionIndex));
    m_StaticNodeCount = objects;
    m_OcclusionTome = tome;
    m_PortalStates = module->CreatePortalStates(tome);
}

void CullingScene::SetPortalState(int32_t portalIndex, bool open)
{
    if (UmbraModule* module = GetUmbraModule(); module != nullptr && m_OcclusionTome != nullptr)
        module->SetPortalOpen(m_OcclusionTome, m_PortalStates, portalIndex, open);
}

void CullingScene::SnapshotPreviousMatrices(int32_t frame)
{
    for (const SceneNode& node : m_Nodes)
        if (node.renderer != nullptr && (node.flags & kSceneNodePendingRemoval) == 0 && node.renderer->GetTransformUpdateFrame() == frame)
            node.renderer->SnapshotPreviousMatrix();
}

bool CullingScene::Contains(const BaseRenderer& renderer) const
{
    const SceneHandle handle = renderer.GetSceneIndex();
    return handle >= 0 && static_cast<size_t>(handle) < m_Nodes.size() && m_Nodes[handle].renderer == &renderer &&
           (m_Nodes[handle].flags & kSceneNodePendingRemoval) == 0;
}

size_t CullingScene::CullRange(const Plane* planes, int planeCount, uint32_t layerMask, size_t begin, size_t end, int32_t* visible) const
{
    end = std::min(end, m_Nodes.size());
    size_t count = 0;
    // Empty nodes, nodes waiting for removal and layers outside the mask are never visible.
    auto candidate = [&](size_t i) {
        const SceneNode& node = m_Nodes[i];
        return node.renderer != nullptr && (node.flags & kSceneNodePendingRemoval) == 0 && (layerMask & (1u << (node.layer & 31))) != 0;
    };
#if defined(__SSE2__)
    // Four planes a step. Each lane makes the one-plane test's operations in the same order
    // (the dot product, then the distance and the three extent terms added in turn), so that a
    // box on a plane falls on the same side as in AABBInsidePlanes; a short last group repeats
    // the last plane.
    constexpr int kMaxGroups = 2;
    if (planeCount > 0 && planeCount <= 4 * kMaxGroups)
    {
        struct Group
        {
            __m128 nx, ny, nz, d, ax, ay, az;
        };
        Group groups[kMaxGroups];
        const int groupCount = (planeCount + 3) / 4;
        for (int g = 0; g < groupCount; ++g)
        {
            float lanes[7][4];
            for (int l = 0; l < 4; ++l)
            {
                const Plane& p = planes[std::min(4 * g + l, planeCount - 1)];
                lanes[0][l] = p.normal.x;
                lanes[1][l] = p.normal.y;
                lanes[2][l] = p.normal.z;
                lanes[3][l] = p.distance;
                lanes[4][l] = std::fabs(p.normal.x);
                lanes[5][l] = std::fabs(p.normal.y);
                lanes[6][l] = std::fabs(p.normal.z);
            }
            groups[g] = Group{ _mm_loadu_ps(lanes[0]), _mm_loadu_ps(lanes[1]), _mm_loadu_ps(lanes[2]), _mm_loadu_ps(lanes[3]),
                               _mm_loadu_ps(lanes[4]), _mm_loadu_ps(lanes[5]), _mm_loadu_ps(lanes[6]) };
        }
        const __m128 zero = _mm_setzero_ps();
        for (size_t i = begin; i < end; ++i)
        {
            if (!candidate(i))
                continue;
            const AABB& box = m_Bounds[i];
            const __m128 cx = _mm_set1_ps(box.m_Center.x), cy = _mm_set1_ps(box.m_Center.y), cz = _mm_set1_ps(box.m_Center.z);
            const __m128 ex = _mm_set1_ps(box.m_Extent.x), ey = _mm_set1_ps(box.m_Extent.y), ez = _mm_set1_ps(box.m_Extent.z);
            __m128 outside = zero;
            for (int g = 0; g < groupCount; ++g)
            {
                const Group& p = groups[g];
                const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.nx, cx), _mm_mul_ps(p.ny, cy)), _mm_mul_ps(p.nz, cz));
                __m128 distance = _mm_add_ps(p.d, dot);
                distance = _mm_add_ps(distance, _mm_mul_ps(p.ax, ex));
                distance = _mm_add_ps(distance, _mm_mul_ps(p.ay, ey));
                distance = _mm_add_ps(distance, _mm_mul_ps(p.az, ez));
                outside = _mm_or_ps(outside, _mm_cmplt_ps(distance, zero));
            }
            if (_mm_movemask_ps(outside) == 0)
                visible[count++] = static_cast<int32_t>(i);
        }
        return count;
    }
#endif
    for (size_t i = begin; i < end; ++i)
        if (candidate(i) && AABBInsidePlanes(m_Bounds[i], planes, planeCount))
            visible[count++] = static_cast<int32_t>(i);
    return count;
}

void CullingScene::Cull(const Plane* planes, int planeCount, std::vector<BaseRenderer*>& visible) const
{
    dynamic_array<int32_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(m_Nodes.size());
    const size_t count = CullRange(planes, planeCount, 0xFFFFFFFFu, 0, m_Nodes.size(), indices.data());
    for (size_t i = 0; i < count; ++i)
        visible.push_back(m_Nodes[indices[i]].renderer);
}

CullingScene& GetRendererScene()
{
    static CullingScene s_Scene;
    return s_Scene;
}

void RefreshRendererScene() { GetRendererScene().RefreshAllRenderers(); }
