// Behaviour: a component that can be enabled and disabled and may receive per-frame calls.
// An enabled behaviour whose game object is active joins its update managers; each
// manager calls one virtual operation of every member once per frame from its player-loop
// slot, grouped by execution order (ascending). Members added during a pass wait for the
// next pass; members removed during a pass are skipped at once. Main thread only.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>
#include <map>
#include <vector>

class Behaviour;

// A node of an intrusive list of behaviours (the OnGUI and render-object lists of the modules
// above); a node in no list has null links.
struct BehaviourListNode
{
    BehaviourListNode* previous = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;

    explicit BehaviourListNode(Behaviour* behaviour = nullptr) : owner(behaviour) {}
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;
    ~BehaviourListNode() { Unlink(); }

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

class Behaviour : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Behaviour, Component)
public:
    static constexpr int32_t kClassID = 8;

    explicit Behaviour(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Each concrete behaviour links or unlinks its own nodes; called in alternation.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;
    bool SupportsEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    void UpdateManagerMembership(bool active);
    bool IsAddedToManager() const { return m_IsAddedToManager; }

    // The serialized field after those of Component (flags 0x101, aligned after it).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kIntegerAsBool);
        transfer.Align();
    }

    // Creates and destroys the four managers (the class's initialise and clean-up hooks).
    static void InitializeClass();
    static void CleanupClass();

protected:
    uint8_t m_Enabled = 1;

private:
    bool m_IsAddedToManager = false;
};

struct BehaviourOrderList;

// A behaviour's place in one update manager: the list of its execution order and its slot
// there. A node in no manager has a null list.
struct BehaviourManagerNode
{
    Behaviour* owner = nullptr;
    BehaviourOrderList* list = nullptr;
    uint32_t index = 0;
    bool pending = false;

    explicit BehaviourManagerNode(Behaviour* behaviour = nullptr) : owner(behaviour) {}
    BehaviourManagerNode(const BehaviourManagerNode&) = delete;
    BehaviourManagerNode& operator=(const BehaviourManagerNode&) = delete;
    ~BehaviourManagerNode() { Unlink(); }

    bool IsLinked() const { return list != nullptr; }
    // Leaves the manager at once: a pass in progress skips the member.
    void Unlink();
};

// An ordered map from execution order to two dense arrays: the active members and those added
// since the last pass. A pass walks the active array in place, so it touches each member once
// and can fetch members ahead; a member that leaves clears its slot, and the holes are closed
// (keeping the order) when the next outermost pass takes in the pending members.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();
    virtual void Update() = 0;

    // Adds the node at the end of the order's pending members (leaving any manager it was in).
    void AddBehaviour(BehaviourManagerNode& node, int32_t executionOrder);
    void RemoveBehaviour(BehaviourManagerNode& node);

    size_t GetOrderCount() const { return m_Lists.size(); }
    size_t GetMemberCount() const; // active and pending
    size_t GetSlotCount() const;   // the slots the members take, those left by leavers included

protected:
    typedef void (Behaviour::*MemberCall)();
    // Instantiated for Update, FixedUpdate and LateUpdate, so each is a plain virtual call.
    template<MemberCall Call>
    void CommonUpdate();

private:
    void IntegratePending(bool compact);

    std::map<int32_t, BehaviourOrderList*> m_Lists;
    int32_t m_PassDepth = 0;
};

// Calls Behaviour::Update, FixedUpdate or LateUpdate of every member.
template<void (Behaviour::*Call)()>
class BehaviourManagerOf : public BaseBehaviourManager
{
public:
    void Update() override { CommonUpdate<Call>(); }
};
typedef BehaviourManagerOf<&Behaviour::Update> BehaviourManager;
typedef BehaviourManagerOf<&Behaviour::FixedUpdate> FixedBehaviourManager;
typedef BehaviourManagerOf<&Behaviour::LateUpdate> LateBehaviourManager;

// Null before Behaviour's class initialisation and after its clean-up.
BaseBehaviourManager* GetBehaviourManager();
BaseBehaviourManager* GetFixedBehaviourManager();
BaseBehaviourManager* GetLateBehaviourManager();
BaseBehaviourManager* GetUpdateManager(); // made with the others; nothing joins it
