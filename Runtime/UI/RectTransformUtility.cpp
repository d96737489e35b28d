/*
 * Hit-tests screen points against UI rects and rounds points and rects to whole canvas pixels. The
 * hit test takes the rect's corners to world space, then either intersects a camera ray with two
 * triangles or measures the point's distance to the quad. The adjust functions first look for a
 * canvas to snap in and return unrounded values when there is none. Otherwise a Snapper maps each
 * point into that canvas, rounds it there and maps it back.
 */
#include "Runtime/UI/RectTransformUtility.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"

#include <algorithm>
#include <cmath>

namespace UI
{
namespace recttransformutility_detail
{
// Projects p onto the line and clamps to the ends. For a (0, 0), b (2, 0) and p (5, 4), t is 10 /
// 4 = 2.5, so b is nearest and the distance is 5. A zero-length segment keeps a, which avoids
// dividing by zero.
float DistanceToSegment(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    Vector2f nearest = a;
    if (lengthSquared > 0)
    {
        const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
        if (t >= 1)
            nearest = b;
        else if (t > 0)
            nearest = Vector2f(a.x + t * dx, a.y + t * dy);
    }
    return std::sqrt((p.x - nearest.x) * (p.x - nearest.x) + (p.y - nearest.y) * (p.y - nearest.y));
}

// A nested canvas without an override takes the setting of its nearest overriding ancestor, or of
// the root if none overrides.
bool IsPixelPerfectSource(const Canvas& canvas)
{
    const Canvas* c = &canvas;
    while (c->GetParentCanvas() != nullptr && !c->m_OverridePixelPerfect)
        c = c->GetParentCanvas();
    return c->m_PixelPerfect;
}

// The canvas whose rect the snapping is done in, or null when nothing snaps.
Canvas* FindSnappingCanvas(const Transform* element, Canvas* canvas)
{
    // A scale factor of zero has to be turned away here because Snap divides by it.
    if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == kRenderModeWorldSpace || canvas->GetScaleFactor() == 0 ||
        !IsPixelPerfectSource(*canvas))
        return nullptr;
    // Snapping uses the outermost canvas of the unbroken pixel-perfect chain, so nested canvases
    // share one pixel grid.
    Canvas* snapping = canvas;
    while (snapping->GetParentCanvas() != nullptr && IsPixelPerfectSource(*snapping->GetParentCanvas()))
        snapping = snapping->GetParentCanvas();
    return snapping;
}

Vector3f ProjectDivide(const Matrix4x4f& m, const Vector3f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 0.0000001f)
        return Vector3f(0, 0, 0);
    const Vector3f q = m.MultiplyPoint3(p);
    return Vector3f(q.x / w, q.y / w, q.z / w);
}

struct Snapper
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    Vector2f origin;
    float scale;

    Snapper(Canvas& snapping, const Transform& element)
    {
        const Transform* canvasTransform = snapping.GetTransformPtr();
        const Matrix4x4f worldToCanvas = canvasTransform->GetWorldToLocalMatrix();
        const Matrix4x4f elementToWorld = element.GetLocalToWorldMatrix();
        MultiplyMatrices4x4(&worldToCanvas, &elementToWorld, &toCanvas);
        if (!Matrix4x4f::InvertFull(toCanvas, fromCanvas))
            fromCanvas.SetIdentity();
        origin = Vector2f(0, 0);
        if (canvasTransform->Is<RectTransform>())
        {
            // The rect's x and y corner anchors the pixel grid; without a RectTransform the grid
            // starts at the canvas's local origin.
            const RectTransformRect r = const_cast<RectTransform*>(static_cast<const RectTransform*>(canvasTransform))->GetRect();
            origin = Vector2f(r.x, r.y);
        }
        scale = snapping.GetScaleFactor();
    }

    Vector2f Snap(const Vector2f& p) const
    {
        Vector3f q = ProjectDivide(toCanvas, Vector3f(p.x, p.y, 0));
        // Rounds to the nearest multiple of 1 / scale from the origin. With origin 0 and scale 2,
        // 10.3 becomes floor(20.6 + 0.5) / 2 = 10.5.
        q.x = origin.x + std::floor(scale * (q.x - origin.x) + 0.5f) / scale;
        q.y = origin.y + std::floor(scale * (q.y - origin.y) + 0.5f) / scale;
        const Vector3f back = ProjectDivide(fromCanvas, q);
        return Vector2f(back.x, back.y);
    }
};
} // namespace recttransformutility_detail

using namespace recttransformutility_detail;

float PointInQuadDistance(const Vector2f corners[4], const Vector2f& point)
{
    bool inside = false;
    for (int k = 0; k < 4; ++k)
    {
        const Vector2f& a = corners[k];
        const Vector2f& b = corners[(k + 1) % 4];
        // Testing one end as strictly above and the other as not counts a shared corner once, and
        // it skips horizontal edges, for which the division below would be by zero.
        if ((a.y > point.y) != (b.y > point.y))
        {
            const float x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (point.x < x)
                inside = !inside;
        }
    }
    if (inside)
        return 0;
    float best = DistanceToSegment(point, corners[0], corners[1]);
    for (int k = 1; k < 4; ++k)
        best = std::min(best, DistanceToSegment(point, corners[k], corners[(k + 1) % 4]));
    return best;
}

bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera)
{
    if (rect == nullptr)
        return false;
    const RectTransformRect r = rect->GetRect();
    const Vector3f local[4] = { Vector3f(r.x, r.y, 0), Vector3f(r.x, r.y + r.height, 0), Vector3f(r.x + r.width, r.y + r.height, 0),
                                Vector3f(r.x + r.width, r.y, 0) };
    Vector3f world[4];
    for (int i = 0; i < 4; ++i)
        world[i] = rect->TransformPoint(local[i]);
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        // The corners run around the perimeter, so these two triangles share the diagonal from 0
        // to 2 and cover the whole rect.
        return IntersectRayTriangle(ray, world[0], world[1], world[2]) || IntersectRayTriangle(ray, world[0], world[2], world[3]);
    }
    const Vector2f corners[4] = { Vector2f(world[0].x, world[0].y), Vector2f(world[1].x, world[1].y), Vector2f(world[2].x, world[2].y),
                                  Vector2f(world[3].x, world[3].y) };
    // The distance is also zero on an edge, so the border counts as a hit.
    return PointInQuadDistance(corners, screenPoint) == 0;
}

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas)
{
    Canvas* snapping = FindSnappingCanvas(element, canvas);
    if (snapping == nullptr || snapping->GetTransformPtr() == nullptr)
        return point;
    return Snapper(*snapping, *element).Snap(point);
}

Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas)
{
    if (rect == nullptr)
        return Rectf{};
    const RectTransformRect r = rect->GetRect();
    Rectf result;
    result.x = r.x;
    result.y = r.y;
    result.width = r.width;
    result.height = r.height;
    Canvas* snapping = FindSnappingCanvas(rect, canvas);
    if (snapping == nullptr || snapping->GetTransformPtr() == nullptr)
        return result;
    const Snapper snapper(*snapping, *rect);
    // Edge midpoints are snapped and the size is taken from the results, so opposite edges both
    // land on pixels. If element and canvas space coincide, with scale 1 and origin 0, x 0.4 and
    // width 10.3 give edges 0 and 11, hence width 11.
    const Vector2f left = snapper.Snap(Vector2f(r.x, r.y + r.height / 2));
    const Vector2f bottom = snapper.Snap(Vector2f(r.x + r.width / 2, r.y));
    const Vector2f right = snapper.Snap(Vector2f(r.x + r.width, r.y + r.height / 2));
    const Vector2f top = snapper.Snap(Vector2f(r.x + r.width / 2, r.y + r.height));
    result.x = left.x;
    result.y = bottom.y;
    result.width = right.x - left.x;
    result.height = top.y - bottom.y;
    return result;
}
} // namespace UI
