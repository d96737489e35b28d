/*
 * Ties each portal's open or closed state to one gate in the culling scene. Waking on an active
 * game object links the portal's embedded node into a circular list, and deactivation or
 * destruction takes it out again. Any change of state goes through the culling scene only while
 * the portal holds a gate index. The area class has just its defaults and stored fields here.
 */
#include "Runtime/Lighting/OcclusionPortal.h"

#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"

ORVEX_DEFINE_OBJECT_CLASS(OcclusionPortal)
ORVEX_DEFINE_OBJECT_CLASS(OcclusionArea)

namespace occlusionportal_detail
{
// The list's sentinel: linked to itself when first used and again at process exit, so a portal
// destroyed during shutdown finds a sound list.
struct PortalListHead
{
    OcclusionPortalNode node;
    PortalListHead() { node.next = node.previous = &node; }
    ~PortalListHead() { node.next = node.previous = &node; }
};

OcclusionPortalNode& Head()
{
    // Local to the function, so the head is constructed before the first portal links to it,
    // whatever the order of static initialization.
    static PortalListHead s_Head;
    return s_Head.node;
}
} // namespace occlusionportal_detail

const OcclusionPortalNode& GetOcclusionPortals() { return occlusionportal_detail::Head(); }

OcclusionPortal::OcclusionPortal(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) { m_ListNode.owner = this; }

// A portal freed while listed leaves the list, so no walk meets it afterwards.
OcclusionPortal::~OcclusionPortal() { Unlink(); }

void OcclusionPortal::Unlink()
{
    if (!m_ListNode.IsLinked())
        return;
    // The ring has no null ends: for a lone portal both neighbours are the head, which ends up
    // linked to itself.
    m_ListNode.previous->next = m_ListNode.next;
    m_ListNode.next->previous = m_ListNode.previous;
    // IsLinked() tests next, so the destructor's Unlink() after a Deactivate returns early.
    m_ListNode.next = nullptr;
    m_ListNode.previous = nullptr;
}

void OcclusionPortal::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    const GameObject* go = GetGameObjectPtr();
    // A portal can awake more than once; inserting a linked node again would break the ring.
    if (!m_ListNode.IsLinked() && go != nullptr && go->IsActive())
    {
        OcclusionPortalNode& head = occlusionportal_detail::Head();
        // Inserts just before the head, so a forward walk meets portals in the order they joined.
        // head.previous must be read before it is overwritten.
        m_ListNode.next = &head;
        m_ListNode.previous = head.previous;
        head.previous->next = &m_ListNode;
        head.previous = &m_ListNode;
    }
    if (m_PortalIndex != -1)
        GetRendererScene().SetPortalState(m_PortalIndex, IsOpen());
}

void OcclusionPortal::Deactivate(int32_t /*operation*/)
{
    // Nothing blocks the view through a door that is not there.
    if (m_PortalIndex != -1)
        GetRendererScene().SetPortalState(m_PortalIndex, true);
    // The gate index is kept, so a later awake can drive the same gate again.
    Unlink();
}

bool OcclusionPortal::IsOpen() const
{
    const GameObject* go = GetGameObjectPtr();
    return go == nullptr || !go->IsActive() || m_Open;
}

void OcclusionPortal::SetOpen(bool open)
{
    m_Open = open;
    // Sends IsOpen() and not the argument: closing a door on an inactive object is remembered, but
    // its gate stays open until the object is active and the portal awakes.
    if (m_PortalIndex != -1)
        GetRendererScene().SetPortalState(m_PortalIndex, IsOpen());
}

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Open, "m_Open", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}
ORVEX_DEFINE_BINARY_TRANSFERS(OcclusionPortal)

void OcclusionArea::ResetToDefaults()
{
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
}

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    transfer.SetVersion(2);
    // Size precedes centre here, the reverse of the portal's order. Streamed data is read by
    // position, so swapping these lines would exchange the two vectors.
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume", kHideInEditorMask);
    transfer.Align();
}
void OcclusionArea::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void OcclusionArea::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void OcclusionArea::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void OcclusionArea::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void OcclusionArea::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
