// ConnectedBehaviour: the base of the scene components that talk to the game server through a
// ConnectionManager. Its subscriptions follow its enabled state (Subscribe when enabled,
// Unsubscribe when disabled or destroyed, each only while the manager is alive), and it sends only
// while the manager is on the connection kind it was made for. Main thread.
#pragma once

#include "Game/Network/ClientInterface.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <memory>

namespace Game
{
struct ConnectionManager;

struct ConnectedBehaviour : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order (initial values in Construct, the registered .ctor) ----
    ScriptRef<ConnectionManager> Manager;
    int32_t ExpectedKind; // ConnectionKind

    void Construct();

    ConnectionManager* GetManager() const { return Manager.Get(); }
    void SetManager(ConnectionManager* value); // no subscription change
    int32_t GetExpectedKind() const { return ExpectedKind; }
    void SetExpectedKind(int32_t value) { ExpectedKind = value; }

    // The manager is alive and on the expected kind.
    bool IsCurrentConnection() const;
    // Sends through the manager when IsCurrentConnection holds; otherwise nothing.
    void SendIfCurrent(const std::shared_ptr<ClientRequest>& request);

    // The overridable hooks: derived components add their handlers in the first and remove the
    // same ones in the second. Both do nothing here; a derived class's own (AddConnectedBehaviour-
    // Members) are found through the object's class, nearest class first.
    void Subscribe(ConnectionManager& manager);
    void Unsubscribe(ConnectionManager& manager);

    // Engine messages.
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    bool ManagerAlive() const;
};

// The ConnectedBehaviour class of the content image (registered on first use).
ScriptClass* ConnectedBehaviourClass();
// A derived class's hooks (script classes carry no C++ virtual functions: the hooks are kept per
// class). Null hooks do nothing.
struct ConnectedHooks
{
    void (*subscribe)(ConnectedBehaviour& self, ConnectionManager& manager) = nullptr;
    void (*unsubscribe)(ConnectedBehaviour& self, ConnectionManager& manager) = nullptr;
};
// Registers the hooks and the engine messages on a class derived from ConnectedBehaviour (its
// parent class carries the fields; the derived class's own .ctor calls Construct).
void AddConnectedBehaviourMembers(ScriptClass* klass, ConnectedHooks hooks);
void RegisterConnectedBehaviourClass();
} // namespace Game
