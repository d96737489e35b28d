// The box, capsule, circle and edge colliders: Collider2D kinds that only supply geometry
// (GenerateShapes in body space through the relative matrix), their fields, defaults and
// consistency rules, and the fitting of their geometry to the renderer's bounds. The box also
// follows a sliced or tiled sprite when auto tiling is on. Main thread.
#pragma once

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ColliderTilingExtension.h"

class BoxCollider2D : public Collider2D, public ColliderTilingExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(BoxCollider2D, Collider2D)
public:
    static constexpr int32_t kClassID = 61;

    explicit BoxCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void ResetFromContext() override;
    void CheckConsistency() override;
    // The Collider2D fields, the tiling fields, version 2, "m_Size", "m_EdgeRadius"; version 1
    // data's "m_Center" is read as the offset.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    static void InitializeClass();

    CompositeUsage2D GetCompositeUsage() const override { return kCompositeUsageShapes; }
    bool GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix) override;
    void OnSetPolygon2D(const PolygonPathSet& polygon) override;
    void OnTilingChanged() override { RecreateFixtures(nullptr); }

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius);
    // The box outline: one path of four corners, or the tiled pieces.
    void BuildOutline(PolygonPathSet& outline) const;

private:
    Vector2f m_Size;
    float m_EdgeRadius;
};

enum CapsuleDirection2D : int32_t
{
    kCapsuleVertical = 0,
    kCapsuleHorizontal = 1,
};

class CapsuleCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS(CapsuleCollider2D, Collider2D)
public:
    static constexpr int32_t kClassID = 70;

    explicit CapsuleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void ResetFromContext() override;
    void CheckConsistency() override;
    // "m_Size", "m_Direction"; no version.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    CompositeUsage2D GetCompositeUsage() const override { return kCompositeUsageNone; }
    bool GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix) override;

    const Vector2f& GetSize() const { return m_Size; }
    void SetSize(const Vector2f& size);
    int32_t GetDirection() const { return m_Direction; }
    void SetDirection(int32_t direction);

private:
    Vector2f m_Size;
    int32_t m_Direction;
};

class CircleCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS(CircleCollider2D, Collider2D)
public:
    static constexpr int32_t kClassID = 58;

    explicit CircleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void ResetFromContext() override;
    void CheckConsistency() override;
    // Version 2, "m_Radius"; version 1 data's "m_Center" is read as the offset.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    CompositeUsage2D GetCompositeUsage() const override { return kCompositeUsageNone; }
    bool GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix) override;

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);

private:
    float m_Radius;
};

class EdgeCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS(EdgeCollider2D, Collider2D)
public:
    static constexpr int32_t kClassID = 68;

    explicit EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void ResetFromContext() override;
    void CheckConsistency() override;
    // "m_EdgeRadius", "m_Points"; no version.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    CompositeUsage2D GetCompositeUsage() const override { return kCompositeUsageNone; }
    bool GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix) override;
    void OnSetPolygon2D(const PolygonPathSet& polygon) override;

    // False and no change below 2 points.
    bool SetPoints(const Vector2f* points, size_t count);
    const dynamic_array<Vector2f>& GetPoints() const { return m_Points; }
    float GetEdgeRadius() const { return m_EdgeRadius; }
    void SetEdgeRadius(float radius);

private:
    float m_EdgeRadius;
    dynamic_array<Vector2f> m_Points;
};
