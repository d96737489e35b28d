/*
 * Keeps the enabled light probe groups in a circular doubly linked list whose nodes sit inside the
 * groups, so linking allocates nothing. Behaviour's manager hooks link and unlink a group, and the
 * destructor unlinks it too. The list head is process-wide and takes no lock.
 */
#include "Runtime/Renderers/LightProbeGroup.h"

#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"

ORVEX_DEFINE_OBJECT_CLASS(LightProbeGroup)

namespace lightprobegroup_detail
{
// An empty list's head points at itself.
struct GroupList
{
    LightProbeGroupNode head;
    GroupList()
    {
        head.next = &head;
        head.previous = &head;
    }
    ~GroupList() { head.next = head.previous = nullptr; }
};

GroupList& List()
{
    // Built on first use, so it does not depend on the order of static initialisation.
    static GroupList s_List;
    return s_List;
}
} // namespace lightprobegroup_detail

using namespace lightprobegroup_detail;

LightProbeGroup::LightProbeGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) { m_ListNode.owner = this; }

LightProbeGroup::~LightProbeGroup() { Unlink(); }

void LightProbeGroup::Unlink()
{
    // Makes a repeated removal harmless, such as RemoveFromManager followed by the destructor.
    if (!m_ListNode.IsLinked())
        return;
    m_ListNode.previous->next = m_ListNode.next;
    m_ListNode.next->previous = m_ListNode.previous;
    m_ListNode.next = nullptr;
    m_ListNode.previous = nullptr;
}

void LightProbeGroup::AddToManager()
{
    Unlink();
    LightProbeGroupNode& head = List().head;
    m_ListNode.previous = &head;
    m_ListNode.next = head.next;
    // Must run before head.next is overwritten, which is still the old first node here.
    head.next->previous = &m_ListNode;
    head.next = &m_ListNode;
}

void LightProbeGroup::RemoveFromManager() { Unlink(); }

template<class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(LightProbeGroup)

const LightProbeGroupNode& GetLightProbeGroupList() { return List().head; }

void RegisterLightProbeGroupClass() { RegisterObjectClass<LightProbeGroup>("LightProbeGroup", LightProbeGroup::kClassID); }
