// CompositeCollider2D: merges the geometry of the box and polygon colliders attached to its
// Rigidbody2D that are marked as used by the composite (one sub-collider entry of integer
// paths each) into one outline with a polygon union, and builds one set of fixtures from it:
// closed outline chains, or convex polygons. The merge runs on every change (synchronous) or
// only when the composite itself is built (manual). Main thread.
#pragma once

#include "Runtime/Geometry/PolygonPathSet.h"
#include "Runtime/Physics2D/Collider2D.h"

class Transform;

// One contributing collider: "m_Collider", "m_ColliderPaths".
struct SubCollider2D
{
    int32_t collider = 0; // instance ID
    IntegerPathList2D paths{ kMemPhysics2D };

    static const char* GetTypeString() { return "SubCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

enum CompositeGeometryType2D : int32_t
{
    kCompositeOutlines = 0,
    kCompositePolygons = 1,
};

enum CompositeGenerationType2D : int32_t
{
    kCompositeSynchronous = 0,
    kCompositeManual = 1,
};

class CompositeCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS(CompositeCollider2D, Collider2D)
public:
    static constexpr int32_t kClassID = 66;

    explicit CompositeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;
    bool SupportsEnabledFlag() const override { return false; }
    bool GetEnabled() const override { return true; }
    // The Collider2D fields, then "m_GeometryType", "m_GenerationType", "m_EdgeRadius",
    // "m_ColliderPaths", "m_CompositePaths", "m_VertexDistance"; no version.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    void RecreateFixtures(Rigidbody2D* ignoredBody) override;
    void SetOffset(const Vector2f& offset) override;
    CompositeUsage2D GetCompositeUsage() const override { return kCompositeUsageNone; }
    bool GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix) override;

    // The contributing colliders' hand-over.
    void SetSubColliderShapes(Collider2D* collider, const ShapeList2D& shapes);
    void SetSubColliderPaths(Collider2D* collider, const IntegerPathList2D& paths);
    void RemoveSubCollider(Collider2D* collider);
    bool HasSubCollider(const Collider2D* collider) const;

    void GatherSubColliders(Transform& transform);
    void BroadcastCompositeAdded();
    void BroadcastCompositeRemoved();
    void ClearSubColliders();

    int32_t GetGeometryType() const { return m_GeometryType; }
    void SetGeometryType(int32_t type);
    int32_t GetGenerationType() const { return m_GenerationType; }
    void SetGenerationType(int32_t type);
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius);
    float GetVertexDistance() const { return m_VertexDistance; }
    void SetVertexDistance(float distance);
    // Merges again and rebuilds (manual generation's trigger).
    void GenerateGeometry();
    const PolygonPathSet& GetCompositePaths() const { return m_CompositePaths; }
    const dynamic_array<SubCollider2D>& GetSubColliders() const { return m_ColliderPaths; }
    bool IsRegenerating() const { return m_Regenerate; }
    bool IsSuppressingRebuilds() const { return m_Suppress; }
    void SetSuppressRebuilds(bool suppress) { m_Suppress = suppress; }

private:
    SubCollider2D* FindEntry(const Collider2D* collider);
    SubCollider2D& FindOrAppendEntry(Collider2D* collider);
    void EntryChanged();
    bool GenerateOutlineShapes(ShapeList2D& shapes);

    int32_t m_GeometryType;
    int32_t m_GenerationType;
    float m_EdgeRadius;
    dynamic_array<SubCollider2D> m_ColliderPaths;
    PolygonPathSet m_CompositePaths;
    float m_VertexDistance;
    bool m_Regenerate = false;
    bool m_Suppress = false;
};
