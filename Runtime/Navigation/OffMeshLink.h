// OffMeshLink: the component that joins two points of the navigation mesh the bake did not
// join (a jump, a ladder, a door). While active it keeps one off-mesh connection between its
// two transforms' positions, with its area, cost override, direction and activation, and makes
// it again when the ends move far enough. Main thread.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/PlayerLoop/Behaviour.h"

class Transform;

class OffMeshLink : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(OffMeshLink, Behaviour)
public:
    static constexpr int32_t kClassID = 191;

    explicit OffMeshLink(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Version 3 after the behaviour's fields: "m_AreaIndex", "m_AgentTypeID", "m_Start", "m_End",
    // "m_CostOverride", aligned, "m_BiDirectional", "m_Activated", "m_AutoUpdatePositions";
    // version 2 data names the area "m_NavMeshLayer".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_DECLARE_INSTALLED_TRANSFERS()

    void UpdateLink();
    void AddIfMissing();
    void RemoveLink();
    void UpdateIfMoved();
    bool HasMoved() const;

    PolygonRef GetConnection() const { return m_Connection; }
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int32_t index) { m_ManagerIndex = index; }

    PPtr<Transform> m_Start;
    PPtr<Transform> m_End;
    float m_CostOverride;
    uint32_t m_AreaIndex;
    int32_t m_AgentTypeID;
    bool m_AutoUpdatePositions;
    bool m_BiDirectional;
    bool m_Activated;

private:
    PolygonRef m_Connection = 0;
    Vector3f m_LastEnd;
    Vector3f m_LastStart;
    float m_MoveThreshold = 0.5f;
    int32_t m_ManagerIndex = -1;
    bool m_NeedsUpdate = false;
};
