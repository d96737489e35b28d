/*
 * Turns a set of point paths into convex physics shapes or into integer paths for a composite.
 * Both routes first ask for a usable first path, then take either the stored points or, while
 * tiling is active, an outline laid out by a job and merged by a union. Changes made through
 * SetPoints, OnSetPolygon2D or a tiling change end in RecreateFixtures. Points with non-finite
 * coordinates are removed before that rebuild, so the geometry code starts from finite input.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/Physics2D/Physics2DTransfer.h"
#include "Runtime/Physics2D/SpriteTilingShape2D.h"
#include "Runtime/Threads/JobSystem.h"

#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(PolygonCollider2D)

namespace polygoncollider2d_detail
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// The paths laid out for the sprite's tiling, at least 3 points each; waited for at once. The
// outline is written on a job thread, so it must not come from this thread's temporary stack.
void TileOutline(const SpriteTilingProperty& property, const PolygonPathSet& points, PolygonPathSet& outline)
{
    JobFence fence;
    ScheduleSpriteTilingShape(fence, property, 3, points, outline, 0.0025f);
    CompleteJobFence(fence);
}

void OnTilingChangeHandler(void* receiver, int32_t, MessageData& data)
{
    // A message without a property changes nothing. The cast relies on the registration in
    // InitializeClass, which ties this handler to the PolygonCollider2D type.
    if (const SpriteTilingProperty* property = data.GetPointer<SpriteTilingProperty>())
        static_cast<PolygonCollider2D*>(receiver)->SetSpriteTilingProperty(*property);
}
} // namespace polygoncollider2d_detail

PolygonCollider2D::PolygonCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Collider2D(label, mode), m_Points(label) {}

void PolygonCollider2D::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kSpriteTilingPropertyChange,
                                                &polygoncollider2d_detail::OnTilingChangeHandler, Messages::kSpriteTilingPropertyChange.parameterType);
}

void PolygonCollider2D::ResetToDefaults()
{
    Collider2D::ResetToDefaults();
    m_AutoTiling = false;
    m_Points.Clear();
}

void PolygonCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    // Runs on values that may come from stored data, where a coordinate can be NaN or infinite.
    m_Points.RemoveNonFinitePoints();
}

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    TransferTiling(transfer);
    physics2d_transfer::TransferHoldingVector2(transfer, m_Points, "m_Points");
}

ORVEX_DEFINE_BINARY_TRANSFERS(PolygonCollider2D)

void PolygonCollider2D::SetPoints(const PolygonPathSet& points)
{
    m_Points.Clear();
    // The count is set first so that each SetPath below has a slot to fill.
    m_Points.SetPathCount(points.GetPathCount());
    for (size_t p = 0; p < points.GetPathCount(); ++p)
        m_Points.SetPath(static_cast<int32_t>(p), points.GetPath(p));
    m_Points.RemoveNonFinitePoints();
    RecreateFixtures(nullptr);
}

// Without tiling, paths stays untouched and tiled is false, which tells the caller to use m_Points
// directly and saves a copy. A false return means the tiled layout merged to nothing.
bool PolygonCollider2D::GetBuildPaths(PolygonPathSet& paths, bool& tiled)
{
    tiled = IsTilingActive();
    if (!tiled)
        return true;
    PolygonPathSet outline(kMemTempJobAlloc);
    polygoncollider2d_detail::TileOutline(m_SpriteTilingProperty, m_Points, outline);
    IntegerPathList2D integer(kMemTempAlloc), merged(kMemTempAlloc);
    // Identity and no offset on purpose: DecomposePolygon applies the matrix and m_Offset later,
    // and doing it here as well would move the shape twice.
    ToIntegerPaths(outline, integer, polygoncollider2d_detail::Identity(), Vector2f(0, 0));
    // Neighbouring copies of the outline touch or overlap; the union makes them one outline before
    // it is cut into convex pieces.
    UnionIntegerPaths(integer, merged);
    if (merged.empty())
        return false;
    ToFloatPaths(merged, paths, kIntegerPathInverseScale);
    return true;
}

bool PolygonCollider2D::GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix)
{
    if (!IsBuildable())
        return false;
    // The first path decides: with fewer than 3 points in it nothing is built, whatever the
    // further paths hold.
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).size() <= 2)
    {
        SetShapeStatus(kShapeStatusNothingUsable);
        return false;
    }
    PolygonPathSet tiledPaths(kMemTempAlloc);
    bool tiled = false;
    if (!GetBuildPaths(tiledPaths, tiled))
    {
        SetShapeStatus(kShapeStatusNothingUsable);
        return false;
    }
    // DecomposePolygon writes the status only when it drops a piece, so it is given the current
    // one and a clean run hands that back unchanged.
    int32_t status = GetShapeStatus();
    const bool made = DecomposePolygon(shapes, tiled ? tiledPaths : m_Points, relativeMatrix, m_Offset, status, 0.0025f);
    SetShapeStatus(status);
    return made;
}

bool PolygonCollider2D::GenerateCompositePaths(IntegerPathList2D& paths, const Matrix4x4f& relativeMatrix)
{
    if (!IsBuildable())
        return false;
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).size() <= 2)
    {
        SetShapeStatus(kShapeStatusNothingUsable);
        return false;
    }
    // Unlike GetBuildPaths, this route has no later transform, so the matrix and m_Offset go in
    // with the integer conversion.
    if (IsTilingActive())
    {
        PolygonPathSet outline(kMemTempJobAlloc);
        polygoncollider2d_detail::TileOutline(m_SpriteTilingProperty, m_Points, outline);
        IntegerPathList2D integer(kMemTempAlloc);
        ToIntegerPaths(outline, integer, relativeMatrix, m_Offset);
        // The union replaces what paths held, while the plain conversion below appends to it. The
        // returned answer speaks for this collider alone only if the list came in empty.
        UnionIntegerPaths(integer, paths);
    }
    else
        ToIntegerPaths(m_Points, paths, relativeMatrix, m_Offset);
    return !paths.empty();
}

// Picks a starting outline: the sprite's own shape if it yields a path, otherwise a pentagon sized
// by the renderer's bounds, otherwise a pentagon of radius 1 around the origin.
void PolygonCollider2D::ResetFromContext()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    GameObject& go = GetGameObject();
    if (Component* renderer = FindSpriteRenderer(go))
    {
        const SpriteRendererPhysicsServices& services = GetSpriteRendererPhysicsServices();
        // The service entry may be unset; that counts as having no sprite.
        if (const SpritePhysicsShapeSource* sprite = services.getSprite != nullptr ? services.getSprite(*renderer) : nullptr)
        {
            m_Points.GenerateFromSprite(*sprite, Vector2f(0, 0), 200, true, 0.25f);
            if (m_Points.GetPathCount() > 0)
            {
                UpdateTilingFromRenderer(&go);
                return;
            }
        }
    }
    Vector3f centre(0, 0, 0), extents(0, 0, 0);
    float radius = 1.0f;
    if (GetLocalRendererBounds(go, centre, extents))
    {
        // The larger half size is used for both axes: extents of 0.5 and 1.5 give a radius of 1.5.
        // The negated test below also turns a NaN radius into 1.
        radius = std::max(extents.x, extents.y);
        if (!(radius > 0.0f))
            radius = 1.0f;
    }
    else
        centre = Vector3f(0, 0, 0);
    // A regular pentagon: the first point straight above the centre, counter-clockwise.
    m_Points.CreateRegularPolygon(5, Vector2f(radius, radius), Vector2f(centre.x, centre.y));
    UpdateTilingFromRenderer(&go);
}

void PolygonCollider2D::OnSetPolygon2D(const PolygonPathSet& polygon)
{
    // Only a first path is ever taken; a polygon without one changes nothing.
    if (polygon.GetPathCount() == 0)
        return;
    m_Points.SetPath(0, polygon.GetPath(0));
    m_Points.RemoveNonFinitePoints();
    RecreateFixtures(nullptr);
}
