// Occlusion portals and areas. An OcclusionPortal (class 41) opens or closes one gate of the
// baked occlusion data (a door); while the culling scene has the data bound the portal knows its
// gate and sets the gate's state whenever it changes. Portals loaded on an active game object
// are members of one process-wide list, which the culling scene walks to forget gate indices
// and the occlusion module to hand them out. An OcclusionArea (class 192) marks a baking volume
// and does nothing at run time. Main thread.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

class OcclusionPortal;

struct OcclusionPortalNode
{
    OcclusionPortalNode* previous = nullptr;
    OcclusionPortalNode* next = nullptr;
    OcclusionPortal* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

class OcclusionPortal : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(OcclusionPortal, Component)
public:
    static constexpr int32_t kClassID = 41;

    explicit OcclusionPortal(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~OcclusionPortal() override;

    // Joins the portal list on an active game object, then drives its gate from its state.
    void AwakeAfterLoad(int32_t awakeMode) override;
    // The gate opens while the game object is inactive; the portal leaves the list.
    void Deactivate(int32_t operation) override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Open without a game object or on an inactive one, else as set.
    bool IsOpen() const;
    bool GetOpen() const { return m_Open; }
    void SetOpen(bool open);
    // The tome gate this portal drives, -1 for none (set by the occlusion module, cleared by
    // the culling scene).
    int32_t GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int32_t index) { m_PortalIndex = index; }
    const OcclusionPortalNode& GetListNode() const { return m_ListNode; }

    Vector3f m_Center{ 0.0f, 0.0f, 0.0f };
    Vector3f m_Size{ 1.0f, 1.0f, 1.0f };

private:
    void Unlink();

    OcclusionPortalNode m_ListNode;
    int32_t m_PortalIndex = -1;
    bool m_Open = true;
};

// The portal list's sentinel head: head.next is the first portal, the list ends at the head.
const OcclusionPortalNode& GetOcclusionPortals();

class OcclusionArea : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(OcclusionArea, Component)
public:
    static constexpr int32_t kClassID = 192;

    explicit OcclusionArea(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    ~OcclusionArea() override = default;

    void ResetToDefaults() override;
    // Its reference pass stays the component's.
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void TransferSafeRead(transfer::SafeRead& t) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector3f m_Size{ 1.0f, 1.0f, 1.0f };
    Vector3f m_Center{ 0.0f, 0.0f, 0.0f };
    bool m_IsViewVolume = true;
};
