/*
 * Ties a scene component's event subscriptions to its enabled state and lets it send only over a
 * matching connection. Enabling, disabling and destroying lead to Subscribe or Unsubscribe, which
 * look up the component's script class, then its parents, in one static hook table. A derived
 * class must therefore have its hooks in that table before its objects are enabled. The manager is
 * tested with ManagerAlive before it is used, so a missing or destroyed one turns these steps into
 * no-ops.
 */
#include "Game/Network/ConnectedBehaviour.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/ConnectionManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <unordered_map>

namespace Game
{
namespace
{
std::unordered_map<const ScriptClass*, ConnectedHooks>& HookTable()
{
    static std::unordered_map<const ScriptClass*, ConnectedHooks> table;
    return table;
}

// The hooks of the nearest class (the object's own first) that registered any.
const ConnectedHooks* FindHooks(const ScriptClass* klass)
{
    // The walk stops at the first class with an entry, even one whose hooks are both null. Such an
    // entry hides the hooks of the classes above it.
    for (; klass != nullptr; klass = klass->parent)
        if (auto found = HookTable().find(klass); found != HookTable().end())
            return &found->second;
    return nullptr;
}
} // namespace

void ConnectedBehaviour::Subscribe(ConnectionManager& manager)
{
    const ConnectedHooks* hooks = FindHooks(GetClass());
    if (hooks != nullptr && hooks->subscribe != nullptr)
        hooks->subscribe(*this, manager);
}

void ConnectedBehaviour::Unsubscribe(ConnectionManager& manager)
{
    const ConnectedHooks* hooks = FindHooks(GetClass());
    if (hooks != nullptr && hooks->unsubscribe != nullptr)
        hooks->unsubscribe(*this, manager);
}

void ConnectedBehaviour::Construct()
{
    ExpectedKind = kConnectionKindServerClient;
}

void ConnectedBehaviour::SetManager(ConnectionManager* value)
{
    Manager = ScriptRef<ConnectionManager>(value);
}

bool ConnectedBehaviour::ManagerAlive() const
{
    // Two tests are needed: the reference can be null, or it can still point to a script object
    // whose native side is already destroyed.
    return Manager.Get() != nullptr && Manager->IsNativeObjectAlive();
}

bool ConnectedBehaviour::IsCurrentConnection() const
{
    return ManagerAlive() && Manager->GetConnectionKind() == ExpectedKind;
}

void ConnectedBehaviour::SendIfCurrent(const std::shared_ptr<ClientRequest>& request)
{
    if (IsCurrentConnection())
        Manager->Send(request);
}

void ConnectedBehaviour::OnEnable()
{
    if (ManagerAlive())
        Subscribe(*Manager.Get());
}

void ConnectedBehaviour::OnDisable()
{
    if (ManagerAlive())
        Unsubscribe(*Manager.Get());
}

void ConnectedBehaviour::OnDestroy()
{
    // This may run after OnDisable has already unsubscribed, so an unsubscribe hook must tolerate
    // a second call.
    if (ManagerAlive())
        Unsubscribe(*Manager.Get());
}

namespace
{
void AddMessages(ScriptClass* klass)
{
    ScriptAddVoidMethod<ConnectedBehaviour, &ConnectedBehaviour::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<ConnectedBehaviour, &ConnectedBehaviour::OnDisable>(klass, "OnDisable");
    ScriptAddVoidMethod<ConnectedBehaviour, &ConnectedBehaviour::OnDestroy>(klass, "OnDestroy");
}
} // namespace

void AddConnectedBehaviourMembers(ScriptClass* klass, ConnectedHooks hooks)
{
    // Registering the same class again replaces its earlier hooks.
    HookTable()[klass] = hooks;
    AddMessages(klass);
}

ScriptClass* ConnectedBehaviourClass()
{
    RegisterConnectedBehaviourClass();
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConnectedBehaviour");
}

void RegisterConnectedBehaviourClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "ConnectedBehaviour") != nullptr)
        return;
    ScriptClass* klass =
        OrvexEngine::RegisterScriptClassOf<ConnectedBehaviour>(image, "", "ConnectedBehaviour", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The manager's class must exist before the lookup below, because the Manager field takes its
    // type from it.
    RegisterConnectionManagerClass();
    ScriptClass* manager = ScriptClassFromName(image, "", "ConnectionManager");
    ScriptAddField(klass, "Manager", ScriptTypeOf(manager), kScriptFieldPublic, ScriptFieldOffset(&ConnectedBehaviour::Manager));
    ScriptAddField(klass, "ExpectedKind", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&ConnectedBehaviour::ExpectedKind));
    ScriptAddVoidMethod<ConnectedBehaviour, &ConnectedBehaviour::Construct>(klass, ".ctor");
    AddMessages(klass);
}
} // namespace Game
