/*
 * Links a networked component to the network manager and turns the state of the component it
 * observes into messages. AddToManager and AwakeAfterLoad put the view into the manager's lists,
 * and the view's own list nodes take it out again. WriteStateMessage writes a header, asks
 * GetObservedKind what is observed, and hands a StatePacker to SerializeObservedState, which
 * dispatches to the rigid body, transform, animation or script routine. Those routines also serve
 * the reading direction, so the order of their packer calls is the wire format. View ID, owner
 * address and scope bits are set together in AssignViewID.
 */
#include "Runtime/LegacyNetworking/NetworkView.h"

#include "Platform/NetKit/KitClock.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkScriptClasses.h"
#include "Runtime/LegacyNetworking/StatePacker.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

ORVEX_DEFINE_OBJECT_CLASS(NetworkView)

NetworkView::NetworkView(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_ModeNode(this), m_AllViewsNode(this) {}

void NetworkView::AddToManager()
{
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        manager->AddView(*this);
}

// Leaves only the mode list. The view stays in the list of all views until CleanupBeforeDestroy,
// so a disabled view can still be found there.
void NetworkView::RemoveFromManager() { m_ModeNode.Unlink(); }

void NetworkView::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    NetworkManager* manager = GetNetworkManagerIfExists();
    if (manager == nullptr)
        return;
    manager->AddToAllViews(*this);
    // The level prefix is not stored with the view, so a scene ID has to take it from the manager
    // here. Allocated IDs carry no prefix and are left alone.
    if ((awakeMode & 1) != 0 && m_ViewID.IsSceneID())
        m_ViewID.levelPrefix = uint32_t(manager->GetCurrentLevelPrefix());
}

void NetworkView::CleanupBeforeDestroy()
{
    // Both nodes are unlinked directly, without asking for the manager, so this also works when no
    // manager exists. It comes before the base cleanup so that neither list still holds the view
    // while that runs.
    m_ModeNode.Unlink();
    m_AllViewsNode.Unlink();
    Behaviour::CleanupBeforeDestroy();
}

void NetworkView::ResetToDefaults()
{
    Behaviour::ResetToDefaults();
    // An observed component that still resolves is kept. Only an ID that resolves to nothing is
    // replaced by the transform, or by 0 when there is no game object or transform.
    if (Object::IDToPointer(m_Observed) != nullptr)
        return;
    GameObject* go = GetGameObjectPtr();
    Component* transform = go != nullptr ? go->FindComponentOfType(Transform::GetTypeStatic()) : nullptr;
    m_Observed = transform != nullptr ? transform->GetInstanceID() : 0;
}

// Null when the stored ID resolves to no object or to one that is not a Component; GetObservedKind
// turns that null into kObservedNone.
Component* NetworkView::GetObservedComponent() const { return dynamic_pptr_cast<Component>(Object::IDToPointer(m_Observed)); }

bool NetworkView::WriteStateMessage(NetworkManager& manager, netkit::BitStream& stream, std::vector<uint8_t>* next, const uint8_t* previous,
                                    int32_t previousSize, uint8_t identifier)
{
    // The header goes out before the kind is examined, so a false return still leaves header bytes
    // in the stream. Callers must go by the result, not by the stream's length, to know whether
    // there is a state to send.
    Component* observed = GetObservedComponent();
    const ObservedKind kind = GetObservedKind(observed);
    stream.Reset();
    // A proxied client's state goes to the proxy, which reads the marker.
    if (manager.IsUsingProxy() && manager.GetPeerType() == kClient)
        stream.WriteUInt8(kIdProxyStateMarker);
    stream.WriteUInt8(netkit::kKitTimestamp);
    stream.WriteUInt64(netkit::GetTimeMs());
    stream.WriteUInt8(identifier);
    WriteViewIDCompact(m_ViewID, stream);
    if (kind == kObservedNone)
        return false;
    if (kind == kObservedUnsupported)
    {
        manager.NetworkError(this, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                             observed->GetTypeName());
        return false;
    }
    StatePacker packer(stream, previous, previousSize, next, false);
    // The writing side has no sender or arrival time to report, so a script sees -1 for both,
    // together with this view's own ID.
    NetworkMessageInfo info{ -1.0, -1, m_ViewID };
    return SerializeObservedState(*observed, kind, packer, info);
}

bool NetworkView::IsPlayerInScope(NetworkManager& manager, int32_t scopeIndex)
{
    if (scopeIndex < 0)
        return true;
    // The bit set may be smaller than the manager's range of scope indices. With 4 bits, index 4
    // goes to SetScope and counts as in scope at once, while index 3 is answered by its bit.
    if (size_t(scopeIndex) >= m_ScopeBits.Size())
    {
        manager.SetScope(*this, scopeIndex, true);
        return true;
    }
    return m_ScopeBits.Test(size_t(scopeIndex));
}

// The old ID is turned into text first because the log needs it and the last statement overwrites
// it. The owner is looked up from the new ID passed in, not from m_ViewID.
void NetworkView::AssignViewID(NetworkManager& manager, const NetworkViewID& id)
{
    char oldText[128];
    char newText[128];
    m_ViewID.ToString(oldText);
    id.ToString(newText);
    manager.NetworkLog(this, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", oldText, newText);
    // Three outcomes: this peer's own ID gives its own address; on a server another player's ID
    // gives the recorded address, or the unassigned one if there is no record; on any other peer
    // the address part becomes 0, which marks the view as not owned here.
    const int32_t owner = manager.GetViewIDAllocator().FindOwner(id);
    if (owner == manager.GetPlayerID())
        m_OwnerAddress = manager.GetPeer().GetOwnAddress();
    else if (manager.GetPeerType() == kServer)
    {
        const PlayerRecord* record = manager.FindPlayerByID(owner);
        m_OwnerAddress = record != nullptr ? record->address : netkit::SystemAddress::Unassigned();
    }
    else
        m_OwnerAddress.binaryAddress = 0;
    m_ScopeBits.Resize(manager.GetScopeIndexCount(), true);
    m_ViewID = id;
}

// ---- observed kinds ----------------------------------------------------------------------------

ObservedKind GetObservedKind(const Component* observed)
{
    if (observed == nullptr)
        return kObservedNone;
    const TypeRegistry& registry = GetTypeRegistry();
    // The rigid body and the animation live in modules above this one: found by name.
    const RuntimeTypeInfo* rigidbody = registry.FindTypeByName("Rigidbody");
    // Either lookup can give null when the type is not registered, so both pointers are tested
    // before IsDerivedFrom. Such a component then falls through to the later tests.
    const RuntimeTypeInfo* animation = registry.FindTypeByName("Animation");
    if (rigidbody != nullptr && observed->IsDerivedFrom(rigidbody))
        return kObservedRigidbody;
    if (observed->Is<Transform>())
        return kObservedTransform;
    if (animation != nullptr && observed->IsDerivedFrom(animation))
        return kObservedAnimation;
    if (observed->Is<MonoBehaviour>())
        return kObservedScript;
    return kObservedUnsupported;
}

// The kind must be the one GetObservedKind gave for this same component, because the static_casts
// below are unchecked. kObservedNone and kObservedUnsupported reach the default and leave the
// packer untouched.
bool SerializeObservedState(Component& observed, ObservedKind kind, StatePacker& packer, NetworkMessageInfo& info)
{
    switch (kind)
    {
    case kObservedRigidbody:
        return SerializeRigidbodyState(observed, packer);
    case kObservedTransform:
        if (packer.IsReading())
        {
            // ReadTransformState returns nothing, so the changed flag is fetched from the packer
            // afterwards.
            ReadTransformState(static_cast<Transform&>(observed), packer);
            return packer.HasChanged();
        }
        return WriteTransformState(static_cast<Transform&>(observed), packer);
    case kObservedAnimation:
        return SerializeAnimationStates(observed, packer);
    case kObservedScript:
        return SerializeScriptState(static_cast<MonoBehaviour&>(observed), packer, info);
    default:
        return false;
    }
}

namespace networkview_detail
{
constexpr float kVectorDelta = 0.00001f;
constexpr float kRotationDelta = 0.0001f;
constexpr float kAnimationDelta = 0.01f;
} // namespace networkview_detail

// One sequence of packer calls serves both directions: writing fills the state from physics first,
// reading applies it to physics last. Changing the order or the deltas changes the format for both
// peers. Without a physics module it returns before anything is packed.
bool SerializeRigidbodyState(Component& body, StatePacker& packer)
{
    using namespace networkview_detail;
    PhysicsModule* physics = GetPhysicsModule();
    if (physics == nullptr)
        return false;
    // Rigidbody derives from Component alone, so the component is the body at the same address.
    Rigidbody& rigidbody = reinterpret_cast<Rigidbody&>(body);
    RigidbodyState state{};
    if (packer.IsWriting())
        physics->GetRigidbodyState(rigidbody, state);
    packer.SerializeVector3(state.position, kVectorDelta);
    packer.SerializeQuaternion(state.rotation, kRotationDelta);
    packer.SerializeVector3(state.velocity, kVectorDelta);
    packer.SerializeVector3(state.angularVelocity, kVectorDelta);
    if (packer.IsReading())
        physics->SetRigidbodyState(rigidbody, state);
    return packer.HasChanged();
}

// Packs local, not world, values. Position, rotation, scale and their deltas must stay in step
// with ReadTransformState, since the stream does not label the fields.
bool WriteTransformState(Transform& transform, StatePacker& packer)
{
    using namespace networkview_detail;
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.SerializeVector3(position, kVectorDelta);
    packer.SerializeQuaternion(rotation, kRotationDelta);
    packer.SerializeVector3(scale, kVectorDelta);
    return packer.HasChanged();
}

void ReadTransformState(Transform& transform, StatePacker& packer)
{
    using namespace networkview_detail;
    // The starting values form an identity transform, so the variables are defined before the
    // packer fills them. All three are then applied in a single call.
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    packer.SerializeVector3(position, kVectorDelta);
    packer.SerializeQuaternion(rotation, kRotationDelta);
    packer.SerializeVector3(scale, kVectorDelta);
    transform.SetLocalPositionRotationScale(position, rotation, scale);
}

bool SerializeAnimationStates(Component& animation, StatePacker& packer)
{
    using namespace networkview_detail;
    AnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    // The count itself is never packed. A reader uses its own provider's count, so both peers need
    // the same number of states in the same order: 3 states mean 3 bools and 6 floats on either
    // side.
    const int32_t count = provider->GetNetworkStateCount(animation);
    if (count <= 0)
        return packer.HasChanged();
    std::vector<AnimationStateNetworkRecord> records(size_t(count), AnimationStateNetworkRecord{ false, 0.0f, 0.0f });
    if (packer.IsWriting())
        provider->GetNetworkStates(animation, records.data(), count);
    for (AnimationStateNetworkRecord& record : records)
    {
        packer.SerializeBool(record.enabled);
        packer.SerializeFloat(record.value, kAnimationDelta);
        packer.SerializeFloat(record.time, kAnimationDelta);
    }
    // Applied only after all records have been unpacked, so the provider receives the complete set
    // in one call.
    if (packer.IsReading())
        provider->SetNetworkStates(animation, records.data(), count);
    return packer.HasChanged();
}

bool SerializeScriptState(MonoBehaviour& behaviour, StatePacker& packer, NetworkMessageInfo& info)
{
    GameObject* go = behaviour.GetGameObjectPtr();
    ScriptObject* instance = behaviour.GetInstance();
    MonoScriptCache* cache = behaviour.GetScriptCache();
    ScriptMethod* method = cache != nullptr ? cache->GetMethod(kSlotOnSerializeNetworkView) : nullptr;
    // An inactive object, a missing instance or a script without the callback packs nothing. This
    // is not an error, and the result is simply the packer's current flag.
    if (go == nullptr || !go->IsActive() || instance == nullptr || method == nullptr)
        return packer.HasChanged();
    // The script object refers to the caller's packer by pointer. In WriteStateMessage that packer
    // is a local variable, so the link must not outlive this function.
    ScriptRef<ScriptObject> stream = NewScriptBitStream(&packer);
    if (!stream)
        return packer.HasChanged();
    ScriptMethodCall call(method, instance);
    call.AddObject(stream.Get());
    call.AddStructPointer(&info);
    call.SetInstanceID(behaviour.GetInstanceID());
    call.SetLogException(true);
    call.Invoke();
    // A script can keep a reference to its stream object after the callback. Clearing the pointer
    // stops that object from reaching a packer that no longer exists.
    SetScriptBitStreamPacker(stream.Get(), nullptr);
    return packer.HasChanged();
}
