/*
 * Answers bounds queries for a game object through function pointers held in one shared services
 * struct, so no concrete renderer class is named here. Each query finds the renderer by the
 * installed type, calls the entries it needs and turns down a box without extent. Until services
 * are installed, or while a needed entry is null, a query returns false with zeroed outputs. The
 * two world queries depend on different entries, so one can succeed where the other fails.
 */
#include "Runtime/Objects/RendererBounds.h"

#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace rendererbounds_detail
{
RendererBoundsServices s_Services;

Component* FindRenderer(const GameObject& gameObject)
{
    return s_Services.rendererType ? gameObject.FindComponentOfType(s_Services.rendererType) : nullptr;
}

bool HasExtent(const AABB& box)
{
    // One non-zero axis is enough: (0, 0.5, 0) has extent, only (0, 0, 0) has none.
    return box.m_Extent.x != 0.0f || box.m_Extent.y != 0.0f || box.m_Extent.z != 0.0f;
}
} // namespace rendererbounds_detail

void SetRendererBoundsServices(const RendererBoundsServices& services)
{
    rendererbounds_detail::s_Services = services;
}
const RendererBoundsServices& GetRendererBoundsServices() { return rendererbounds_detail::s_Services; }

bool GetRendererWorldAABB(const GameObject& gameObject, AABB& out)
{
    using namespace rendererbounds_detail;
    Component* renderer = FindRenderer(gameObject);
    if (renderer != nullptr && s_Services.getWorldAABB)
    {
        const AABB bounds = s_Services.getWorldAABB(*renderer);
        if (HasExtent(bounds))
        {
            out = bounds;
            return true;
        }
    }
    out = AABBZero;
    return false;
}

bool ComputeRendererWorldAABB(const GameObject& gameObject, AABB& out)
{
    using namespace rendererbounds_detail;
    Component* renderer = FindRenderer(gameObject);
    if (renderer != nullptr && s_Services.getTransformInfo && s_Services.getTransform)
    {
        Matrix4x4f own;
        AABB local;
        s_Services.getTransformInfo(*renderer, own, local);
        if (Transform* transform = s_Services.getTransform(*renderer))
        {
            // The right-hand matrix applies first: own takes the local box into the transform's
            // space, then local-to-world places it in the world.
            const AABB bounds = TransformAABB(local, transform->GetLocalToWorldMatrix() * own);
            if (HasExtent(bounds))
            {
                out = bounds;
                return true;
            }
        }
    }
    out = AABBZero;
    return false;
}

bool GetLocalRendererBounds(const GameObject& gameObject, Vector3f& centre, Vector3f& extents)
{
    using namespace rendererbounds_detail;
    // Cleared before anything can fail, so the early returns below leave zeros behind.
    centre = Vector3f(0, 0, 0);
    extents = Vector3f(0, 0, 0);
    Component* renderer = FindRenderer(gameObject);
    if (renderer == nullptr)
        return false;
    AABB bounds = AABBZero;
    if (s_Services.getTransformInfo)
    {
        // The renderer's local bounds through its own matrix, which is relative to its transform.
        Matrix4x4f own;
        AABB local;
        s_Services.getTransformInfo(*renderer, own, local);
        bounds = TransformAABB(local, own);
    }
    else if (s_Services.getWorldAABB)
    {
        // With only world bounds to go on, the inverse of the object's placement brings the box
        // back into its local space.
        const Transform* transform = gameObject.FindTransform();
        if (transform == nullptr)
            return false;
        bounds = TransformAABB(s_Services.getWorldAABB(*renderer), transform->GetWorldToLocalMatrix());
    }
    if (!HasExtent(bounds))
        return false;
    centre = bounds.m_Center;
    extents = bounds.m_Extent;
    return true;
}
