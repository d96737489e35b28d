#include "Runtime/Lighting/CullingScene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Geometry/Intersection.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        for (BaseRenderer* renderer : m_Renderers)
        {
            const AABB& box = renderer->GetRendererData().worldAABB;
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
                visible.push_back(renderer);
        }
        return;
    }
#endif
    for (BaseRenderer* renderer : m_Renderers)
        if (AABBInsidePlanes(renderer->GetRendererData().worldAABB, planes, planeCount))
            visible.push_back(renderer);
}

CullingScene& GetRendererScene()
{
    static CullingScene s_Scene;
    return s_Scene;
}
