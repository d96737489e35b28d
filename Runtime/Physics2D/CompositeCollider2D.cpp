/*
 * Merges the outlines of several colliders into one set of paths and turns those into physics
 * shapes, either closed chains or convex polygons. Sub-colliders hand in geometry that is kept as
 * integer paths, one entry per collider. When shapes are asked for and m_Regenerate is set, the
 * paths of every entry are united into m_CompositePaths, from which the shapes are cut. Changes to
 * the entries or the offset set that flag before asking for a rebuild, while the other geometry
 * settings reuse the merged paths. In manual mode the rebuild requests do nothing until
 * GenerateGeometry is called. m_Suppress holds back the rebuild per entry while a broadcast runs.
 */
#include "Runtime/Physics2D/CompositeCollider2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Library/b2Shape.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DTransfer.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <new>

ORVEX_DEFINE_OBJECT_CLASS(CompositeCollider2D)

namespace compositecollider2d_detail
{
// A b2Vec2 is two floats, so this is 2000 / 8 = 250 points; longer paths go to the heap.
constexpr size_t kStackPoints = 2000 / sizeof(b2Vec2);

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}
} // namespace compositecollider2d_detail

// The collider is held as an instance ID but stored as an object reference, so it passes through a
// PPtr both ways and the ID is taken back afterwards.
template<class TransferFunction>
void SubCollider2D::Transfer(TransferFunction& transfer)
{
    PPtr<Collider2D> reference(collider);
    transfer.Transfer(reference, "m_Collider");
    collider = reference.GetInstanceID();
    transfer.Transfer(paths, "m_ColliderPaths");
}

CompositeCollider2D::CompositeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_GeometryType(kCompositeOutlines), m_GenerationType(kCompositeSynchronous), m_EdgeRadius(0.0f),
      m_ColliderPaths(label), m_CompositePaths(label), m_VertexDistance(0.0005f)
{
}

// The entries of the sub-colliders stay; the merged outlines and the settings go back to their
// starting values.
void CompositeCollider2D::ResetToDefaults()
{
    Collider2D::ResetToDefaults();
    m_CompositePaths.Clear();
    m_GeometryType = kCompositeOutlines;
    m_GenerationType = kCompositeSynchronous;
    m_EdgeRadius = 0.0f;
    m_VertexDistance = 0.0005f;
}

void CompositeCollider2D::CheckConsistency()
{
    Collider2D::CheckConsistency();
    if (m_GeometryType != kCompositeOutlines && m_GeometryType != kCompositePolygons)
        m_GeometryType = kCompositeOutlines;
    if (m_GenerationType != kCompositeSynchronous && m_GenerationType != kCompositeManual)
        m_GenerationType = kCompositeSynchronous;
    // NaN, infinite and negative radii become 0, and large ones are capped at 1000000.
    m_EdgeRadius = !std::isfinite(m_EdgeRadius) || m_EdgeRadius < 0.0f ? 0.0f : std::min(m_EdgeRadius, 1000000.0f);
    m_CompositePaths.RemoveNonFinitePoints();
    m_VertexDistance = std::clamp(m_VertexDistance, 0.0005f, 1000000.0f);
}

template<class TransferFunction>
void CompositeCollider2D::Transfer(TransferFunction& transfer)
{
    Collider2D::Transfer(transfer);
    transfer.Transfer(m_GeometryType, "m_GeometryType", 0x800000);
    transfer.Transfer(m_GenerationType, "m_GenerationType", 0x800000);
    transfer.Transfer(m_EdgeRadius, "m_EdgeRadius", 0x800000);
    physics2d_transfer::TransferHoldingVector2(transfer, m_ColliderPaths, "m_ColliderPaths", 0x800000);
    physics2d_transfer::TransferHoldingVector2(transfer, m_CompositePaths, "m_CompositePaths", 0x800000);
    transfer.Transfer(m_VertexDistance, "m_VertexDistance", 0x800000);
}

ORVEX_DEFINE_BINARY_TRANSFERS(CompositeCollider2D)

// ---- Sub-colliders -------------------------------------------------------------------------------

SubCollider2D* CompositeCollider2D::FindEntry(const Collider2D* collider)
{
    const int32_t id = collider != nullptr ? collider->GetInstanceID() : 0;
    for (SubCollider2D& entry : m_ColliderPaths)
        if (entry.collider == id)
            return &entry;
    return nullptr;
}

// The cast is needed because FindEntry hands out a writable entry; nothing is changed here.
bool CompositeCollider2D::HasSubCollider(const Collider2D* collider) const
{
    return const_cast<CompositeCollider2D*>(this)->FindEntry(collider) != nullptr;
}

// An existing entry keeps its place and loses its old paths, so the caller starts from an empty
// list in both cases. The reference points into m_ColliderPaths and is valid until that array
// grows or shrinks.
SubCollider2D& CompositeCollider2D::FindOrAppendEntry(Collider2D* collider)
{
    if (SubCollider2D* entry = FindEntry(collider))
    {
        entry->paths.clear();
        return *entry;
    }
    SubCollider2D& entry = m_ColliderPaths.push_back();
    entry = SubCollider2D();
    entry.collider = collider != nullptr ? collider->GetInstanceID() : 0;
    return entry;
}

// The flag is set even when the rebuild is held back by m_Suppress or by manual mode, so the next
// generation still picks the change up.
void CompositeCollider2D::EntryChanged()
{
    m_Regenerate = true;
    if (!m_Suppress)
        RecreateFixtures(nullptr);
}

// Replaces the collider's geometry with the union of its polygon shapes. Other shape types are
// skipped, and with no polygon at all the entry stays, without paths.
void CompositeCollider2D::SetSubColliderShapes(Collider2D* collider, const ShapeList2D& shapes)
{
    SubCollider2D& entry = FindOrAppendEntry(collider);
    IntegerPathList2D outlines(kMemTempAlloc);
    for (const b2Shape* shape : shapes)
    {
        if (shape->GetType() != b2Shape::e_polygon)
            continue;
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        IntegerPath2D& path = outlines.emplace_back(IntegerPath2D(kMemTempAlloc));
        // Vertices are rounded to the integer grid here, before the union; GenerateShapes scales
        // them back with kIntegerPathInverseScale.
        for (int32_t i = 0; i < polygon->m_count; ++i)
            path.push_back(IntPoint2D{ ToIntegerCoordinate(polygon->m_vertices[i].x), ToIntegerCoordinate(polygon->m_vertices[i].y) });
    }
    UnionIntegerPaths(outlines, entry.paths, false, false);
    EntryChanged();
}

// Two or more paths are united first, a single one is taken as it is, and an empty list leaves the
// collider with an entry that adds nothing.
void CompositeCollider2D::SetSubColliderPaths(Collider2D* collider, const IntegerPathList2D& paths)
{
    SubCollider2D& entry = FindOrAppendEntry(collider);
    if (paths.size() >= 2)
        UnionIntegerPaths(paths, entry.paths, true, false);
    else if (paths.size() == 1)
        entry.paths.push_back(paths[0]);
    EntryChanged();
}

void CompositeCollider2D::RemoveSubCollider(Collider2D* collider)
{
    SubCollider2D* entry = FindEntry(collider);
    if (entry == nullptr)
        return;
    m_ColliderPaths.erase(m_ColliderPaths.begin() + (entry - m_ColliderPaths.data()));
    EntryChanged();
}

// Walks the hierarchy below the transform and adds an entry without paths for each collider that
// qualifies. An inactive object, or one that holds another composite, ends the walk for its whole
// subtree, so nested composites keep their own children.
void CompositeCollider2D::GatherSubColliders(Transform& transform)
{
    GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    CompositeCollider2D* other = go->QueryComponent<CompositeCollider2D>();
    if (other != nullptr && other != this)
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        Collider2D* collider = dynamic_pptr_cast<Collider2D>(go->GetComponentPtrAtIndex(i));
        if (collider == nullptr || collider->Is<CompositeCollider2D>() || !collider->GetEnabled() ||
            collider->GetCompositeUsage() == kCompositeUsageNone || !collider->GetUsedByComposite())
            continue;
        // One entry a collider: a second would keep its geometry after its removal took the first.
        if (FindEntry(collider) != nullptr)
            continue;
        SubCollider2D& entry = m_ColliderPaths.push_back();
        entry = SubCollider2D();
        entry.collider = collider->GetInstanceID();
    }
    for (size_t c = 0; c < transform.GetChildrenCount(); ++c)
        GatherSubColliders(transform.GetChild(c));
}

void CompositeCollider2D::BroadcastCompositeAdded()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    // The old value is put back at the end rather than false, so a broadcast started inside
    // another does not lift the outer one's suppression.
    const bool suppressed = m_Suppress;
    m_Suppress = true;
    MessageData data(GetTypeStatic(), reinterpret_cast<intptr_t>(this));
    transform->BroadcastToSubtree(Messages::kCompositeColliderAdded, data);
    m_Suppress = suppressed;
}

void CompositeCollider2D::BroadcastCompositeRemoved()
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const bool suppressed = m_Suppress;
    m_Suppress = true;
    MessageData data(GetTypeStatic(), reinterpret_cast<intptr_t>(this));
    transform->BroadcastToSubtree(Messages::kCompositeColliderRemoved, data);
    m_Suppress = suppressed;
}

void CompositeCollider2D::ClearSubColliders() { m_ColliderPaths.clear_dealloc(); }

// ---- Object hooks --------------------------------------------------------------------------------

void CompositeCollider2D::AwakeAfterLoad(int32_t awakeMode)
{
    if (IsBuildable())
    {
        // Entries are gathered before the broadcast, so handlers that hand in geometry find their
        // entry and fill it instead of appending one.
        if ((awakeMode & 4) != 0)
            if (Transform* transform = GetTransformPtr())
                GatherSubColliders(*transform);
        if (awakeMode == 0 || (awakeMode & 4) != 0)
            BroadcastCompositeAdded();
    }
    // This must come before the base call, so that shapes built during it come from freshly merged
    // paths.
    if (awakeMode == 0 || (awakeMode & 16) != 0)
        m_Regenerate = true;
    Collider2D::AwakeAfterLoad(awakeMode);
}

// The broadcast runs while the entries still exist; clearing afterwards also drops those that no
// handler removed.
void CompositeCollider2D::Deactivate(int32_t operation)
{
    if (operation != kDestroyHierarchyDeactivate)
        BroadcastCompositeRemoved();
    ClearSubColliders();
    Collider2D::Deactivate(operation);
}

void CompositeCollider2D::RecreateFixtures(Rigidbody2D* ignoredBody)
{
    if (m_GenerationType == kCompositeManual)
        return;
    Collider2D::RecreateFixtures(ignoredBody);
}

// Calls the base class directly, because this class's RecreateFixtures returns early in manual
// mode.
void CompositeCollider2D::GenerateGeometry()
{
    m_Regenerate = true;
    Collider2D::RecreateFixtures(nullptr);
}

void CompositeCollider2D::SetOffset(const Vector2f& offset)
{
    // The offset is baked into the merged points, so a real move needs a new merge. The limit is a
    // squared length: a shift of 0.001 gives 1e-6 and counts, one of 0.000001 gives 1e-12 and does
    // not. The comparison has to precede the base call, which receives the new offset.
    const float dx = offset.x - m_Offset.x, dy = offset.y - m_Offset.y;
    if (dx * dx + dy * dy > 1e-10f)
        m_Regenerate = true;
    Collider2D::SetOffset(offset);
}

void CompositeCollider2D::SetGeometryType(int32_t type)
{
    m_GeometryType = type == kCompositePolygons ? kCompositePolygons : kCompositeOutlines;
    RecreateFixtures(nullptr);
}

void CompositeCollider2D::SetGenerationType(int32_t type)
{
    m_GenerationType = type == kCompositeManual ? kCompositeManual : kCompositeSynchronous;
    m_Regenerate = true;
    RecreateFixtures(nullptr);
}

void CompositeCollider2D::SetEdgeRadius(float radius)
{
    m_EdgeRadius = !std::isfinite(radius) || radius < 0.0f ? 0.0f : std::min(radius, 1000000.0f);
    RecreateFixtures(nullptr);
}

// The distance is applied while shapes are cut, not to the stored outlines, so no new merge is
// needed.
void CompositeCollider2D::SetVertexDistance(float distance)
{
    m_VertexDistance = std::clamp(distance, 0.0005f, 1000000.0f);
    RecreateFixtures(nullptr);
}

// ---- Geometry ------------------------------------------------------------------------------------

bool CompositeCollider2D::GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix)
{
    if (!IsBuildable())
        return false;
    // Without the flag the stored points are used again and relativeMatrix is not read. With no
    // entries the paths are emptied and the flag stays set.
    if (m_Regenerate)
    {
        m_CompositePaths.Clear();
        if (!m_ColliderPaths.empty())
        {
            IntegerPathList2D all(kMemTempAlloc), merged(kMemTempAlloc);
            for (const SubCollider2D& entry : m_ColliderPaths)
                for (const IntegerPath2D& path : entry.paths)
                    all.push_back(path);
            UnionIntegerPaths(all, merged, false, false);
            m_Regenerate = false;
            if (merged.empty())
                return false;
            // The matrix is applied to the offset alone; the path points are just scaled and
            // shifted by the result.
            const Vector3f base = relativeMatrix.MultiplyPoint3(Vector3f(m_Offset.x, m_Offset.y, 0.0f));
            m_CompositePaths.SetPathCount(merged.size());
            Polygon2D points(kMemTempAlloc);
            for (size_t p = 0; p < merged.size(); ++p)
            {
                points.clear();
                for (const IntPoint2D& q : merged[p])
                    points.push_back(Vector2f(base.x + float(q.X) * kIntegerPathInverseScale, base.y + float(q.Y) * kIntegerPathInverseScale));
                m_CompositePaths.SetPath(int32_t(p), points);
            }
        }
    }
    if (m_GeometryType == kCompositePolygons)
    {
        // Dropped pieces leave the composite's own status alone.
        int32_t status = 0;
        // The points already contain the offset, hence the identity matrix and the zero offset;
        // passing them again would shift the shapes twice.
        return DecomposePolygon(shapes, m_CompositePaths, compositecollider2d_detail::Identity(), Vector2f(0, 0), status,
                                std::max(m_VertexDistance, 0.005f));
    }
    return GenerateOutlineShapes(shapes);
}

bool CompositeCollider2D::GenerateOutlineShapes(ShapeList2D& shapes)
{
    using namespace compositecollider2d_detail;
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return false;
    // The squared weld distance has a floor of 0.005 squared: the default 0.0005 would give 2.5e-7
    // and is raised to 2.5e-5.
    const float d2 = std::max(m_VertexDistance * m_VertexDistance, 2.5e-5f);
    const size_t first = shapes.size();
    for (size_t p = 0; p < m_CompositePaths.GetPathCount(); ++p)
    {
        const Polygon2D& path = m_CompositePaths.GetPath(p);
        if (path.size() < 3)
            continue;
        b2Vec2 stack[kStackPoints];
        dynamic_array<b2Vec2> heap(kMemTempAlloc);
        b2Vec2* kept = stack;
        if (path.size() > kStackPoints)
        {
            heap.resize_uninitialized(path.size());
            kept = heap.data();
        }
        size_t count = 0;
        for (const Vector2f& v : path)
        {
            const b2Vec2 point(v.x, v.y);
            // Each point is measured against the last one kept, not its neighbour. With the floor
            // distance and x at 0, 0.003 and 0.006, the second is dropped and the third, 0.006
            // from the first, is kept.
            if (count == 0 || b2DistanceSquared(point, kept[count - 1]) > d2)
                kept[count++] = point;
        }
        // Close the ring: trailing points back within the weld distance of the first go.
        while (count >= 3 && b2DistanceSquared(kept[count - 1], kept[0]) <= d2)
            --count;
        if (count < 3)
            continue;
        // The chain's memory comes from the world's block allocator and has to go back there,
        // which is why a world is required above. The list takes over the pointer.
        b2ChainShape* chain = new (world->GetBlockAllocator().Allocate(sizeof(b2ChainShape))) b2ChainShape();
        chain->m_radius = m_EdgeRadius + b2PolygonRadius();
        chain->CreateLoop(kept, int32_t(count));
        shapes.push_back(chain);
    }
    // The list may hold shapes on entry, so success means that this call added at least one.
    return shapes.size() > first;
}
