// LightProbeGroup (class 220): marks where light probes were placed when the scene was baked;
// the baked probes live in the lightmap settings' LightProbes. An enabled, active group is a
// member of one process-wide list, newest first, that nothing else reads. Main thread.
#pragma once

#include "Runtime/PlayerLoop/Behaviour.h"

class LightProbeGroup;

struct LightProbeGroupNode
{
    LightProbeGroupNode* next = nullptr;
    LightProbeGroupNode* previous = nullptr;
    LightProbeGroup* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

class LightProbeGroup : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbeGroup, Behaviour)
public:
    static constexpr int32_t kClassID = 220;

    explicit LightProbeGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LightProbeGroup() override;

    // Links at the front of the list (unlinking first); unlinks.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Only the Behaviour fields.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    const LightProbeGroupNode& GetListNode() const { return m_ListNode; }

private:
    void Unlink();
    LightProbeGroupNode m_ListNode;
};

// The head of the list of enabled groups: head.next is the newest.
const LightProbeGroupNode& GetLightProbeGroupList();

void RegisterLightProbeGroupClass();
