/*
 * Implements the box, capsule, circle and edge colliders, each of which turns a few stored
 * dimensions and an offset into physics shapes. GenerateShapes moves the outline through the given
 * matrix, drops or refuses what is too small, and appends shapes allocated from the physics world
 * to the caller's list. The setters limit their value and then have the fixtures recreated, while
 * CheckConsistency applies limits to the stored fields. ResetFromContext fits the collider to the
 * bounds of a renderer on the same game object.
 */
#include "Runtime/Physics2D/BoxCollider2D.h"

#include "Runtime/Geometry/PolygonPathSet.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/Physics2D/Library/b2Shape.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DTransfer.h"
#include "Runtime/Physics2D/SpriteTilingShape2D.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

ORVEX_DEFINE_OBJECT_CLASS(BoxCollider2D)
ORVEX_DEFINE_OBJECT_CLASS(CapsuleCollider2D)
ORVEX_DEFINE_OBJECT_CLASS(CircleCollider2D)
ORVEX_DEFINE_OBJECT_CLASS(EdgeCollider2D)

namespace boxcollider2d_detail
{
constexpr float kFloatEpsilon = 1.1920929e-7f;
constexpr float kMinimumSize = 0.0001f;
constexpr float kMaximumValue = 1000000.0f;
constexpr float kEdgeWeldSquared = 5.025e-5f;
// The number of points that fit in 2000 bytes; longer edges use the heap.
constexpr size_t kStackPoints = 2000 / sizeof(b2Vec2);

// Null when there is no physics world, so callers have to test the result. The memory comes from
// the world's block allocator, so a shape must go back there and never to plain delete.
template<class Shape>
Shape* NewShape()
{
    b2World* world = GetPhysics2DWorld();
    return world != nullptr ? new (world->GetBlockAllocator().Allocate(sizeof(Shape))) Shape() : nullptr;
}

// Places the point at z = 0 and drops the resulting z, so a matrix that tilts out of the plane
// foreshortens the shape.
Vector2f Apply(const Matrix4x4f& m, const Vector2f& p)
{
    const Vector3f v = m.MultiplyPoint3(Vector3f(p.x, p.y, 0.0f));
    return Vector2f(v.x, v.y);
}

// NaN, infinity and negative values all become 0, meaning no rounding; larger finite values are
// capped.
float ClampEdgeRadius(float radius)
{
    if (!std::isfinite(radius) || radius < 0.0f)
        return 0.0f;
    return std::min(radius, kMaximumValue);
}

// One component that is not finite resets both to 1, rather than keeping half of a broken size.
// Zero and negative sizes rise to the minimum, so the collider keeps an area.
void ClampSize(Vector2f& size)
{
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
        size = Vector2f(1.0f, 1.0f);
    size.x = size.x <= kMinimumSize ? kMinimumSize : size.x;
    size.y = size.y <= kMinimumSize ? kMinimumSize : size.y;
}

// The renderer's local bounds (the sprite's as drawn when the renderer is a sprite renderer);
// false when there are none.
bool FitBounds(const GameObject& go, bool useSprite, Vector3f& centre, Vector3f& extents)
{
    if (useSprite)
        if (Component* sprite = FindSpriteRenderer(go))
        {
            const SpriteRendererPhysicsServices& services = GetSpriteRendererPhysicsServices();
            // Zeroed first because the sprite service may not be registered; the function then
            // still returns true, with empty bounds.
            centre = Vector3f(0, 0, 0);
            extents = Vector3f(0, 0, 0);
            if (services.getSpriteBounds)
                services.getSpriteBounds(*sprite, centre, extents);
            return true;
        }
    return GetLocalRendererBounds(go, centre, extents);
}

float Length(const Vector2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
} // namespace boxcollider2d_detail

// ---- BoxCollider2D -------------------------------------------------------------------------------

BoxCollider2D::BoxCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Collider2D(label, mode), m_Size(1.0f, 1.0f), m_EdgeRadius(0.0f)
{
}

namespace boxcollider2d_detail
{
// The cast relies on the callback being registered for this class's type. A message without a
// property is ignored.
void OnTilingChangeHandler(void* receiver, int32_t, MessageData& data)
{
    if (const SpriteTilingProperty* property = data.GetPointer<SpriteTilingProperty>())
        static_cast<BoxCollider2D*>(receiver)->SetSpriteTilingProperty(*property);
}
} // namespace boxcollider2d_detail

void BoxCollider2D::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kSpriteTilingPropertyChange, &boxcollider2d_detail::OnTilingChangeHandler,
                                                Messages::kSpriteTilingPropertyChange.parameterType);
}

void BoxCollider2D::ResetToDefaults()
{
    Collider2D::ResetToDefaults();
    m_AutoTiling = false;
    m_Size = Vector2f(1.0f, 1.0f);
    m_EdgeRadius = 0.0f;
}

void BoxCollider2D::CheckConsistency()
{
    using namespace boxcollider2d_detail;
    Collider2D::CheckConsistency();
    ClampSize(m_Size);
    m_EdgeRadius = ClampEdgeRadius(m_EdgeRadius);
}

template<class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    Collider2D::Transfer(transfer);
    TransferTiling(transfer);
    transfer.SetVersion(2);
    TransferVector2(transfer, m_Size, "m_Size");
    transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
    // Compiled only for the reader that can look up fields by name. Data of version 1 or older
    // kept the offset under another name; if that field is absent the offset already read stays,
    // and a value that is not finite becomes zero.
    if constexpr (kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionAtMost(1))
        {
            Vector2f centre = m_Offset;
            if (ReadLegacyField(transfer, centre, "m_Center"))
                m_Offset = std::isfinite(centre.x) && std::isfinite(centre.y) ? centre : Vector2f(0.0f, 0.0f);
        }
}

ORVEX_DEFINE_BINARY_TRANSFERS(BoxCollider2D)

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const float dx = size.x - m_Size.x, dy = size.y - m_Size.y;
    // Changes of up to about 0.00001 are ignored to spare a fixture rebuild: going from 1 to
    // 1.000005 gives 2.5e-11 and returns. The negated comparison also turns away NaN, for which
    // every comparison is false.
    if (!(dx * dx + dy * dy > 1e-10f))
        return;
    m_Size.x = size.x <= 0.0001f ? 0.0001f : size.x;
    m_Size.y = size.y <= 0.0001f ? 0.0001f : size.y;
    RecreateFixtures(nullptr);
}

void BoxCollider2D::SetEdgeRadius(float radius)
{
    m_EdgeRadius = boxcollider2d_detail::ClampEdgeRadius(radius);
    RecreateFixtures(nullptr);
}

void BoxCollider2D::BuildOutline(PolygonPathSet& outline) const
{
    // The offset is the centre: offset (1, 0) with size (2, 4) spans (0, -2) to (2, 2).
    const Vector2f minimum(m_Offset.x - 0.5f * m_Size.x, m_Offset.y - 0.5f * m_Size.y);
    const Vector2f maximum(m_Offset.x + 0.5f * m_Size.x, m_Offset.y + 0.5f * m_Size.y);
    if (IsTilingActive())
    {
        outline.Clear();
        JobFence fence;
        ScheduleSpriteTilingBox(fence, m_SpriteTilingProperty, minimum, maximum, outline, 0.0025f);
        // The job writes into outline, which the caller reads as soon as this returns, so the wait
        // cannot be left out.
        CompleteJobFence(fence);
        return;
    }
    outline.ResetToUnitSquare();
    // Corners run counter-clockwise from the minimum, before any transform.
    Polygon2D corners(kMemTempAlloc);
    corners.push_back(minimum);
    corners.push_back(Vector2f(maximum.x, minimum.y));
    corners.push_back(maximum);
    corners.push_back(Vector2f(minimum.x, maximum.y));
    outline.SetPath(0, corners);
}

bool BoxCollider2D::GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix)
{
    using namespace boxcollider2d_detail;
    if (!IsBuildable())
        return false;
    // A tiled outline is written by a job thread: not from this thread's temporary stack.
    PolygonPathSet outline(kMemTempJobAlloc);
    BuildOutline(outline);
    // An untiled box gives one path, a tiled one may give several, and each usable path becomes
    // its own shape. A path that is too short or fails the convexity test is skipped without
    // discarding the others.
    for (size_t p = 0; p < outline.GetPathCount(); ++p)
    {
        const Polygon2D& path = outline.GetPath(p);
        if (path.size() < 4)
            continue;
        // Only the first four points of a path are used, as a box shape has four corners.
        Vector2f points[4];
        for (int i = 0; i < 4; ++i)
            points[i] = Apply(relativeMatrix, path[size_t(i)]);
        if (!IsValidConvexPolygon(points, 4, 6.25e-6f))
            continue;
        b2PolygonShape* shape = NewShape<b2PolygonShape>();
        if (shape == nullptr)
            break;
        b2Vec2 hull[4];
        for (int i = 0; i < 4; ++i)
            hull[i].Set(points[i].x, points[i].y);
        shape->SetHull(hull, 4);
        // The rounding grows the box outwards; the corners stay where the size puts them.
        shape->m_radius = m_EdgeRadius + b2PolygonRadius();
        shapes.push_back(shape);
    }
    // Reached when every path was skipped or there was no world to allocate from. The status
    // records why the collider has no shapes.
    if (shapes.empty())
    {
        SetShapeStatus(kShapeStatusNothingUsable);
        return false;
    }
    return true;
}

void BoxCollider2D::ResetFromContext()
{
    using namespace boxcollider2d_detail;
    if (GetGameObjectPtr() == nullptr)
        return;
    // The tiling state is refreshed even if no bounds are found below.
    UpdateTilingFromRenderer(GetGameObjectPtr());
    Vector3f centre, extents;
    if (!FitBounds(GetGameObject(), true, centre, extents))
        return;
    // Extents are half sizes, hence the doubling. The fields are set directly, so no fixtures are
    // recreated here.
    m_Size = Vector2f(2.0f * extents.x, 2.0f * extents.y);
    m_Offset = Vector2f(centre.x, centre.y);
}

void BoxCollider2D::OnSetPolygon2D(const PolygonPathSet& polygon)
{
    // Starting from infinities lets the first point set both corners. Points (0, 0), (2, 1) and
    // (1, 3) give an offset of (1, 1.5) and a size of (2, 3); the polygon's own outline is not
    // kept.
    Vector2f minimum(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    Vector2f maximum(-minimum.x, -minimum.y);
    for (size_t p = 0; p < polygon.GetPathCount(); ++p)
        for (const Vector2f& point : polygon.GetPath(p))
        {
            minimum = Vector2f(std::min(minimum.x, point.x), std::min(minimum.y, point.y));
            maximum = Vector2f(std::max(maximum.x, point.x), std::max(maximum.y, point.y));
        }
    SetOffset(Vector2f(0.5f * (minimum.x + maximum.x), 0.5f * (minimum.y + maximum.y)));
    SetSize(Vector2f(maximum.x - minimum.x, maximum.y - minimum.y));
}

// ---- CapsuleCollider2D ---------------------------------------------------------------------------

CapsuleCollider2D::CapsuleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Size(0.5f, 1.0f), m_Direction(kCapsuleVertical)
{
}

void CapsuleCollider2D::ResetToDefaults()
{
    Collider2D::ResetToDefaults();
    m_Size = Vector2f(0.5f, 1.0f);
    m_Direction = kCapsuleVertical;
}

void CapsuleCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    boxcollider2d_detail::ClampSize(m_Size);
    // A stored direction outside the two known values falls back to vertical, so GenerateShapes
    // only has two cases to handle.
    if (m_Direction != kCapsuleVertical && m_Direction != kCapsuleHorizontal)
        m_Direction = kCapsuleVertical;
}

template<class TransferFunction>
void CapsuleCollider2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    Collider2D::Transfer(transfer);
    TransferVector2(transfer, m_Size, "m_Size");
    transfer.Transfer(m_Direction, "m_Direction");
}

ORVEX_DEFINE_BINARY_TRANSFERS(CapsuleCollider2D)

void CapsuleCollider2D::SetSize(const Vector2f& size)
{
    // Unlike the box's setter, this one recreates the fixtures even when the size has not changed.
    m_Size = size;
    boxcollider2d_detail::ClampSize(m_Size);
    RecreateFixtures(nullptr);
}

void CapsuleCollider2D::SetDirection(int32_t direction)
{
    m_Direction = direction == kCapsuleHorizontal ? kCapsuleHorizontal : kCapsuleVertical;
    RecreateFixtures(nullptr);
}

bool CapsuleCollider2D::GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix)
{
    using namespace boxcollider2d_detail;
    if (!IsBuildable())
        return false;
    // The midpoints of the four sides are transformed first and the lengths measured afterwards,
    // so scale and rotation in the matrix are already included in the radius and axis below.
    const float hx = 0.5f * m_Size.x, hy = 0.5f * m_Size.y;
    const Vector2f L = Apply(relativeMatrix, Vector2f(m_Offset.x - hx, m_Offset.y));
    const Vector2f R = Apply(relativeMatrix, Vector2f(m_Offset.x + hx, m_Offset.y));
    const Vector2f B = Apply(relativeMatrix, Vector2f(m_Offset.x, m_Offset.y - hy));
    const Vector2f T = Apply(relativeMatrix, Vector2f(m_Offset.x, m_Offset.y + hy));
    Vector2f uh(R.x - L.x, R.y - L.y), uv(T.x - B.x, T.y - B.y);
    float lenH = Length(uh), lenV = Length(uv);
    // Avoids dividing by a length of almost zero. A zero length across the capsule then gives
    // radius 0, which the radius test refuses.
    if (lenH < kFloatEpsilon)
        lenH = 0.0f;
    else
        uh = Vector2f(uh.x / lenH, uh.y / lenH);
    if (lenV < kFloatEpsilon)
        lenV = 0.0f;
    else
        uv = Vector2f(uv.x / lenV, uv.y / lenV);
    float r, s;
    Vector2f c1, c2;
    if (m_Direction == kCapsuleVertical)
    {
        r = 0.5f * lenH;
        // Refuses radii under 0.0025, the square root of this limit, so a capsule less than 0.005
        // wide yields no shape.
        if (r * r < 6.25e-6f)
        {
            SetShapeStatus(kShapeStatusNothingUsable);
            return false;
        }
        // s is how far each cap centre lies inside its end. Width 1 and height 3 give r = 0.5 and
        // s = 0.5, with centres at -1 and 1. If the height does not exceed the width there is no
        // room for that, so the centres are put 0.0001 apart around the middle and the axis keeps
        // a length.
        s = lenV > lenH ? 0.5f * lenH : 0.5f * (lenV - 0.0001f);
        c1 = Vector2f(B.x + s * uv.x, B.y + s * uv.y);
        c2 = Vector2f(T.x - s * uv.x, T.y - s * uv.y);
    }
    else
    {
        // The same steps with the axes swapped: the height sets the radius and the caps lie along
        // the width.
        r = 0.5f * lenV;
        if (r * r < 6.25e-6f)
        {
            SetShapeStatus(kShapeStatusNothingUsable);
            return false;
        }
        s = lenH > lenV ? 0.5f * lenV : 0.5f * (lenH - 0.0001f);
        c1 = Vector2f(L.x + s * uh.x, L.y + s * uh.y);
        c2 = Vector2f(R.x - s * uh.x, R.y - s * uh.y);
    }
    b2CapsuleShape* shape = NewShape<b2CapsuleShape>();
    if (shape == nullptr)
        return false;
    shape->Set(b2Vec2(c1.x, c1.y), b2Vec2(c2.x, c2.y), r);
    shapes.push_back(shape);
    return true;
}

void CapsuleCollider2D::ResetFromContext()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    // Takes the general renderer bounds, not the sprite's drawn bounds that the box prefers.
    Vector3f centre, extents;
    if (!GetLocalRendererBounds(GetGameObject(), centre, extents))
        return;
    m_Size = Vector2f(2.0f * extents.x, 2.0f * extents.y);
    m_Offset = Vector2f(centre.x, centre.y);
}

// ---- CircleCollider2D ----------------------------------------------------------------------------

CircleCollider2D::CircleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Collider2D(label, mode), m_Radius(0.5f) {}

void CircleCollider2D::ResetToDefaults()
{
    Collider2D::ResetToDefaults();
    m_Radius = 0.5f;
}

void CircleCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    m_Radius = std::clamp(m_Radius, 0.0001f, 1000000.0f);
}

template<class TransferFunction>
void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    Collider2D::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    if constexpr (kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionAtMost(1))
        {
            // As for the box: older data holds the offset under this name, and the current offset
            // stays if the field is absent.
            Vector2f centre = m_Offset;
            if (ReadLegacyField(transfer, centre, "m_Center"))
                m_Offset = std::isfinite(centre.x) && std::isfinite(centre.y) ? centre : Vector2f(0.0f, 0.0f);
        }
}

ORVEX_DEFINE_BINARY_TRANSFERS(CircleCollider2D)

void CircleCollider2D::SetRadius(float radius)
{
    m_Radius = std::clamp(radius, 0.0001f, 1000000.0f);
    RecreateFixtures(nullptr);
}

bool CircleCollider2D::GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix)
{
    using namespace boxcollider2d_detail;
    if (!IsBuildable())
        return false;
    const Vector2f centre = Apply(relativeMatrix, m_Offset);
    // A circle cannot become an ellipse, so the larger absolute scale is used: radius 0.5 under
    // scale (2, -3) becomes 1.5. The absolute value keeps a mirrored object's radius positive.
    // Only the centre goes through the matrix.
    const Vector3f scale = GetTransformPtr()->GetLossyScale();
    const float radius = std::clamp(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y)), 0.0001f, 1000000.0f);
    b2CircleShape* shape = NewShape<b2CircleShape>();
    if (shape == nullptr)
        return false;
    shape->m_p.Set(centre.x, centre.y);
    shape->m_radius = radius;
    shapes.push_back(shape);
    return true;
}

void CircleCollider2D::ResetFromContext()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    Vector3f centre, extents;
    if (!GetLocalRendererBounds(GetGameObject(), centre, extents))
        return;
    // The larger extent is used, so extents of (1, 2) give radius 2 and the circle reaches the
    // bounds along their longer axis.
    m_Radius = std::clamp(std::max(extents.x, extents.y), 0.0001f, 1000000.0f);
    m_Offset = Vector2f(centre.x, centre.y);
}

// ---- EdgeCollider2D ------------------------------------------------------------------------------

EdgeCollider2D::EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Collider2D(label, mode), m_EdgeRadius(0.0f), m_Points(label) {}

void EdgeCollider2D::ResetToDefaults()
{
    Collider2D::ResetToDefaults();
    m_EdgeRadius = 0.0f;
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0.0f));
    m_Points.push_back(Vector2f(0.5f, 0.0f));
}

void EdgeCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    m_EdgeRadius = boxcollider2d_detail::ClampEdgeRadius(m_EdgeRadius);
    // A broken point moves to the origin instead of being removed, so the number of points and
    // their indices stay the same.
    for (Vector2f& p : m_Points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            p = Vector2f(0.0f, 0.0f);
}

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
    physics2d_transfer::TransferHoldingVector2(transfer, m_Points, "m_Points");
}

ORVEX_DEFINE_BINARY_TRANSFERS(EdgeCollider2D)

bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    // An edge needs two points. With fewer, the old points and fixtures are left alone and the
    // caller is told by the false result.
    if (count < 2)
        return false;
    m_Points.assign(points, points + count);
    for (Vector2f& p : m_Points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            p = Vector2f(0.0f, 0.0f);
    RecreateFixtures(nullptr);
    return true;
}

void EdgeCollider2D::SetEdgeRadius(float radius)
{
    m_EdgeRadius = boxcollider2d_detail::ClampEdgeRadius(radius);
    RecreateFixtures(nullptr);
}

bool EdgeCollider2D::GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix)
{
    using namespace boxcollider2d_detail;
    if (!IsBuildable())
        return false;
    if (m_Points.size() < 2)
    {
        SetShapeStatus(kShapeStatusNothingUsable);
        return false;
    }
    b2Vec2 stack[kStackPoints];
    // Declared outside the branch because kept may point into it until the chain has been created.
    dynamic_array<b2Vec2> heap(kMemTempAlloc);
    b2Vec2* kept = stack;
    if (m_Points.size() + 1 > kStackPoints)
    {
        heap.resize_uninitialized(m_Points.size() + 1);
        kept = heap.data();
    }
    size_t count = 0;
    for (const Vector2f& p : m_Points)
    {
        const Vector2f v = Apply(relativeMatrix, Vector2f(p.x + m_Offset.x, p.y + m_Offset.y));
        const b2Vec2 point(v.x, v.y);
        // Each point is compared with the last one kept, not with its neighbour in the input, so a
        // run of tiny steps still advances. With x at 0, 0.005 and 0.01, the second is dropped
        // (2.5e-5) and the third is kept (1e-4).
        if (count == 0 || b2DistanceSquared(point, kept[count - 1]) > kEdgeWeldSquared)
            kept[count++] = point;
    }
    // If all the points weld into one, count is 1 and no chain can be made.
    bool valid = count >= 2;
    for (size_t i = 1; valid && i < count; ++i)
        if (b2DistanceSquared(kept[i], kept[i - 1]) < kEdgeWeldSquared)
            valid = false;
    if (!valid)
    {
        SetShapeStatus(kShapeStatusNothingUsable);
        return false;
    }
    b2ChainShape* shape = NewShape<b2ChainShape>();
    if (shape == nullptr)
        return false;
    shape->m_radius = m_EdgeRadius + b2PolygonRadius();
    shape->CreateChain(kept, int32_t(count));
    shapes.push_back(shape);
    return true;
}

void EdgeCollider2D::ResetFromContext()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    Vector3f centre, extents;
    if (!GetLocalRendererBounds(GetGameObject(), centre, extents))
        return;
    // Bounds with almost no width would weld into a single point in GenerateShapes, so the default
    // unit line is used instead.
    if (extents.x < 5.025e-5f)
    {
        const Vector2f defaults[2] = { Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f) };
        SetPoints(defaults, 2);
        return;
    }
    // A horizontal line through the middle of the bounds, as wide as they are. SetPoints also
    // recreates the fixtures, which the other colliders' ResetFromContext does not do.
    const Vector2f line[2] = { Vector2f(centre.x - extents.x, centre.y), Vector2f(centre.x + extents.x, centre.y) };
    SetPoints(line, 2);
}

void EdgeCollider2D::OnSetPolygon2D(const PolygonPathSet& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    // An edge is one chain, so only the first path is used. If it has fewer than two points,
    // SetPoints refuses it and the current points stay.
    const Polygon2D& path = polygon.GetPath(0);
    SetPoints(path.data(), path.size());
}
