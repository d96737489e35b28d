// PolygonCollider2D: the collider kind for arbitrary outlines (closed paths, possibly concave,
// with holes given by further paths), decomposed on every build into convex library polygons
// of at most 8 vertices; with auto tiling on a sliced or tiled sprite the outline is first laid
// out for the tiled sprite and merged. It can also feed a composite with its transformed
// paths. Main thread.
#pragma once

#include "Runtime/Geometry/PolygonPathSet.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ColliderTilingExtension.h"

class PolygonCollider2D : public Collider2D, public ColliderTilingExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(PolygonCollider2D, Collider2D)
public:
    static constexpr int32_t kClassID = 60;

    explicit PolygonCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void ResetFromContext() override;
    void CheckConsistency() override;
    // The Collider2D fields, the tiling fields, "m_Points" (a Polygon2D: "m_Paths"); no
    // version; "m_Poly" is read as "m_Points".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    static void InitializeClass();

    CompositeUsage2D GetCompositeUsage() const override { return kCompositeUsagePaths; }
    bool GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix) override;
    bool GenerateCompositePaths(IntegerPathList2D& paths, const Matrix4x4f& relativeMatrix) override;
    void OnSetPolygon2D(const PolygonPathSet& polygon) override;
    void OnTilingChanged() override { RecreateFixtures(nullptr); }

    const PolygonPathSet& GetPoints() const { return m_Points; }
    // Replaces the paths and rebuilds.
    void SetPoints(const PolygonPathSet& points);

private:
    // The outline a build uses: the paths, or their tiled layout merged (false: nothing).
    bool GetBuildPaths(PolygonPathSet& paths, bool& tiled);

    PolygonPathSet m_Points;
};
