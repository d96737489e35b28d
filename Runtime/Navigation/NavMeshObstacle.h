// NavMeshObstacle: a box or capsule on its game object that navigation avoids. Standing still
// with m_Carve it is carved out of the mesh; otherwise the crowd steers around it. It tracks
// its own changes: a version bumped whenever its carve shape must be recomputed, and a
// moving/stationary state. Main thread; carving reads copies of its shape.
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/PlayerLoop/Behaviour.h"

class NavMeshObstacle : public Behaviour, public NavMeshCarvingObstacle
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshObstacle, Behaviour)
public:
    static constexpr int32_t kClassID = 208;
    enum Shape : int32_t
    {
        kShapeCapsule = 0,
        kShapeBox = 1,
    };
    enum ChangeFlags : int32_t
    {
        kMoved = 1,
        kRotated = 2,
        kScaled = 4,
        kRefresh = 8,
    };

    explicit NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void ResetFromContext() override;
    uint32_t ComputeMessageMask() const override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Version 3 after the behaviour's fields: "m_Shape", "m_Extents", "m_MoveThreshold",
    // "m_Carve", "m_CarveOnlyStationary", aligned, "m_Center", "m_TimeToStationary". Versions
    // 1 ("m_Radius", "m_Height") and 2 ("m_Size") convert when read.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    Vector3f GetWorldExtents() const;
    void GetWorldCenterAndAxes(Vector3f& centre, Vector3f& xAxis, Vector3f& yAxis, Vector3f& zAxis) const;
    void GetCarveShape(NavMeshCarveShape& shape) const override;
    int32_t GetCarvingVersion() const override { return m_Version; }

    bool HasMoved(float threshold) const;
    void SnapshotTransform();
    // Once per frame for every registered obstacle, before carving is prepared.
    void UpdateState();
    void OnNavMeshChanged() {}
    void OnNavMeshCleanup() {}

    void OnTransformChanged(int32_t mask);
    void OnDidVelocityChange(const Vector3f& velocity) { m_Velocity = velocity; }

    bool IsMoving() const { return m_Moving != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int32_t GetManagerHandle() const { return m_ManagerHandle; }
    // The manager moves obstacles within its registry.
    void SetManagerHandle(int32_t handle) { m_ManagerHandle = handle; }

    static void InitializeClass();

    int32_t m_Shape;
    Vector3f m_Center;
    Vector3f m_Extents;
    float m_MoveThreshold;
    float m_TimeToStationary;
    bool m_Carve;
    bool m_CarveOnlyStationary;

private:
    int32_t m_ManagerHandle = -1;
    Vector3f m_Velocity{ 0, 0, 0 };
    Vector3f m_LastPosition{ 0, 0, 0 };
    Quaternionf m_LastRotation{ 0, 0, 0, 1 };
    Vector3f m_LastScale{ 1, 1, 1 };
    float m_LastSizeSq = 0.0f;
    int32_t m_ChangeFlags = kRefresh;
    int32_t m_Moving = 0;
    float m_StationaryTime = 0.0f;
    int32_t m_Version = 0;
};
