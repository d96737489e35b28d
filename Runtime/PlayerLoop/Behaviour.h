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

// A node of an intrusive circular list of behaviours (the update managers' lists, and the
// OnGUI and render-object lists of the modules above); a node in no list has null links, a
// list's sentinel has no owner.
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

// A behaviour's place in one update manager: a node of its execution order's active or
// pending list. A node in no manager has null links.
typedef BehaviourListNode BehaviourManagerNode;

// An ordered map from execution order to two circular lists, each with its own sentinel node
// on the heap: the active members and those added since the last pass. A pass moves an order's
// active list into a list of its own and puts each member back on the active list just before
// calling it, so a member that leaves during the pass is unlinked wherever it stands and is
// skipped at once, and a member added during the pass waits on the pending list.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();
    virtual void Update() = 0;

    // Adds the node at the end of the order's pending list (leaving whatever list it was in).
    void AddBehaviour(BehaviourManagerNode& node, int32_t executionOrder);
    void RemoveBehaviour(BehaviourManagerNode& node);

    size_t GetOrderCount() const { return m_Lists.size(); }
    size_t GetMemberCount() const; // active and pending

protected:
    typedef void (Behaviour::*MemberCall)();
    // Instantiated for Update, FixedUpdate and LateUpdate, so each is a plain virtual call.
    template<MemberCall Call>
    void CommonUpdate();

private:
    struct OrderLists
    {
        BehaviourListNode* active;  // sentinel
        BehaviourListNode* pending; // sentinel
    };
    void IntegratePending();

    std::map<int32_t, OrderLists> m_Lists;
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
