// NavMeshAgent: the component that puts its game object into the crowd. While active in a
// playing world it owns one crowd agent made at the object's position, maps its settings onto
// the agent's parameters and filter, follows outside moves of its transform, and after each
// crowd update writes the agent's position (and heading and up axis) back into the transform.
// Main thread, except UpdateTransformFromCrowd, which the manager's jobs run for disjoint agents.
#pragma once

#include "Runtime/Navigation/CrowdAgent.h"
#include "Runtime/PlayerLoop/Behaviour.h"

class Transform;

class NavMeshAgent : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NavMeshAgent, Behaviour)
public:
    static constexpr int32_t kClassID = 195;
    enum UpdateFlags : uint8_t
    {
        kUpdatePosition = 1,
        kUpdateRotation = 2,
        kUpdateUpAxis = 4,
    };

    explicit NavMeshAgent(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Fits the base offset to the renderer's bounds and picks the nearest agent type.
    void ResetFromContext() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // After the behaviour's fields: "m_AgentTypeID", "m_Radius", "m_Speed", "m_Acceleration",
    // "avoidancePriority", "m_AngularSpeed", "m_StoppingDistance", the three bools, aligned,
    // "m_Height", "m_BaseOffset", "m_WalkableMask", "m_ObstacleAvoidanceType".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    void AddToCrowd();
    void AddToCrowdIfMissing();
    void RemoveFromCrowd();
    void UpdateCrowdParams();
    CrowdAgentParams MakeCrowdParams() const;
    void SetBaseOffset(float value);
    // The off-mesh connection the agent traverses (0 when none or not in the crowd), and the
    // manager's re-pointing of it when the link component made its connection again.
    PolygonRef GetCurrentOffMeshLinkHandle() const;
    void SetCurrentOffMeshLinkHandle(PolygonRef reference);
    // Change bits (kTransformPositionChanged, kTransformRotationChanged) and the transform
    // written, without notifying anyone: the manager dispatches afterwards on the main thread.
    uint32_t UpdateTransformFromCrowd(float deltaTime, Transform*& written);
    void OnTransformChanged(int32_t mask);

    CrowdHandle GetCrowdHandle() const { return m_CrowdHandle; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }

    static void InitializeClass();

    int32_t m_AgentTypeID;
    float m_Radius;
    float m_Height;
    float m_BaseOffset;
    float m_Speed;
    float m_AngularSpeed;
    float m_Acceleration;
    float m_StoppingDistance;
    int32_t m_ObstacleAvoidanceType;
    uint32_t m_WalkableMask;
    int32_t m_AvoidancePriority;
    bool m_AutoTraverseOffMeshLink;
    bool m_AutoBraking;
    bool m_AutoRepath;
    uint8_t m_UpdateFlags = kUpdatePosition | kUpdateRotation | kUpdateUpAxis;

private:
    CrowdHandle m_CrowdHandle = 0;
    int32_t m_ManagerIndex = -1;
};
