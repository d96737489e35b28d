// The field lists of GameObject and Component over the serialization back ends, and the
// installer that routes both classes' six transfer operations to them. The object model
// stands below serialization, so only code above it includes this header; start-up (and any
// test that reads or writes game objects) calls InstallGameObjectTransfers once. Main thread
// installs; the read functions also run on the loading thread.
#pragma once

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PersistentManagerInterface.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace gameobjecttransfer_detail
{
// One entry of the stored component list.
struct StoredComponentPair
{
    PPtr<Component> component;

    static const char* GetTypeString() { return "ComponentPair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(component, "component");
    }
};

// One entry of the component list as versions up to 4 stored it: the component's old class
// number (not used: the type index comes from the component itself) and the reference.
struct OldStoredComponentPair
{
    int32_t first = 0;
    PPtr<Component> second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

constexpr int16_t kGameObjectVersion = 5;

// Whether the record being read was stored with a version of at most the given one. Only the
// name-checked reader knows the stored layout; the streamed readers read the current one.
template<class TF>
bool StoredVersionAtMost(TF& transfer, int16_t version)
{
    if constexpr (std::is_same_v<TF, transfer::SafeRead>)
        return transfer.StoredVersionAtMost(version);
    else
        return false;
}

// A reference read from a file names an object that may still be waiting in the loading
// queue: a read from a serialized file (transfer flag kSerializedFileReadMode) asks the
// persistent manager, which hands out (and if need be preallocates) that object, so the pointer
// is right before anything wakes up. Any other read (a clone, a copy of one object onto
// another, a remapping pass) names live objects and dereferences the ID.
inline Object* ResolveStoredReference(int32_t instanceID, uint32_t transferFlags = kSerializedFileReadMode)
{
    return InstanceIDToObjectForRead(instanceID, (transferFlags & kSerializedFileReadMode) != 0);
}

template<class TransferFunction>
void TransferComponentFields(Component& component, TransferFunction& transfer)
{
    if ((transfer.GetFlags() & kSkipOwnerReference) != 0)
        return;
    PPtr<GameObject> owner(component.GetGameObjectPtr());
    if (transfer.IsReading() && component.GetGameObjectPtr() == nullptr)
        owner.SetInstanceID(0);
    const int32_t before = owner.GetInstanceID();
    transfer.Transfer(owner, "m_GameObject", kHideInEditorMask | kStrongReference);
    // A read resolves the stored reference; a remapping pass only when it changed it (the
    // type-tree pass changes nothing).
    if (transfer.IsReading() || (!transfer.IsWriting() && owner.GetInstanceID() != before))
    {
        GameObject* resolved = dynamic_pptr_cast<GameObject>(ResolveStoredReference(owner.GetInstanceID(), transfer.GetFlags()));
        if (resolved != nullptr || owner.GetInstanceID() == 0)
            component.SetGameObjectInternal(resolved);
    }
}

template<class Back>
void ComponentFields(Object& object, Back& transfer)
{
    TransferComponentFields(static_cast<Component&>(object), transfer);
}

template<class Back>
void GameObjectFields(Object& object, Back& transfer)
{
    static_cast<GameObject&>(object).TransferFields(transfer);
}
} // namespace gameobjecttransfer_detail

template<class TransferFunction>
void GameObject::TransferFields(TransferFunction& transfer)
{
    using namespace gameobjecttransfer_detail;
    const bool reading = transfer.IsReading();
    const bool pairsOfClassAndReference = reading && gameobjecttransfer_detail::StoredVersionAtMost(transfer, 4);
    const bool activeFlagUnreliable = reading && gameobjecttransfer_detail::StoredVersionAtMost(transfer, 3);
    transfer.SetVersion(kGameObjectVersion);
    // A transfer that skips references leaves the component list out, and the list as it is.
    const bool references = (transfer.GetFlags() & kSkipOwnerReference) == 0;
    dynamic_array<StoredComponentPair> components(kMemTempAlloc);
    if (!reading)
        for (const ComponentPair& pair : m_Component)
            components.push_back(StoredComponentPair{ PPtr<Component>(pair.component) });
    if (references && pairsOfClassAndReference)
    {
        dynamic_array<OldStoredComponentPair> old(kMemTempAlloc);
        transfer.Transfer(old, "m_Component", kHideInEditorMask | kStrongReference);
        for (const OldStoredComponentPair& pair : old)
            components.push_back(StoredComponentPair{ pair.second });
    }
    else if (references)
        transfer.Transfer(components, "m_Component", kHideInEditorMask | kStrongReference);

    transfer.Transfer(m_Layer, "m_Layer");
    core::string name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // A game object of a file stored at version 3 or older loads active, whatever its flag says.
    if (activeFlagUnreliable && IsPersistent())
        m_IsActive = true;
    if (transfer.IsWriting())
        return;

    if (reading)
        m_Name.Assign(name.c_str(), GetMemoryLabel());
    if (!references)
    {
        m_IsActiveCached = 255;
        return;
    }
    if (!reading)
    {
        // A remapping pass rebuilds the pairs only when it changed a reference (the
        // type-tree pass changes nothing).
        bool changed = components.size() != m_Component.size();
        for (size_t i = 0; !changed && i < components.size(); ++i)
            changed = components[i].component.GetInstanceID() !=
                      (m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0);
        if (!changed)
            return;
    }
    // Drops what does not resolve to a component (a stripped or missing class) with the message
    // the consistency check gives a missing component: a null pair kept until that check would
    // be walked by everything that runs over the components in between.
    m_Component.clear();
    for (const StoredComponentPair& stored : components)
    {
        Component* component = dynamic_pptr_cast<Component>(ResolveStoredReference(stored.component.GetInstanceID(), transfer.GetFlags()));
        if (component == nullptr)
        {
            if (reading)
                LogMessage("Component could not be loaded when loading game object. Cleaning up!", 0, "", __LINE__, kLogModeError, GetInstanceID());
            continue;
        }
        // A component another game object owns stays that one's. Read from a file, the pair is
        // kept for the consistency check, which removes it with its message; any other read
        // has no such check after it and drops the pair here, so that no two game objects
        // ever list one component.
        GameObject* owner = component->GetGameObjectPtr();
        if (owner != nullptr && owner != this)
        {
            if ((transfer.GetFlags() & kSerializedFileReadMode) != 0)
                m_Component.push_back(MakeComponentPair(component));
            else
            {
                core::string text = FormatString("Failed to load component (%s)! Removing it!", component->GetTypeName());
                LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, GetInstanceID());
            }
            continue;
        }
        m_Component.push_back(MakeComponentPair(component));
        component->SetGameObjectInternal(this);
    }
    m_IsActiveCached = 255;
}

// The component classes whose own fields follow the component's; each installs its own
// list with SetInstalledTransferFunctions. Component itself stores the owner reference.
inline void InstallGameObjectTransfers()
{
    using namespace gameobjecttransfer_detail;
    InstalledTransferFunctions gameObject;
    gameObject.streamedWrite = &GameObjectFields<transfer::StreamedWrite>;
    gameObject.streamedRead = &GameObjectFields<transfer::StreamedRead>;
    gameObject.remapPPtr = &GameObjectFields<transfer::RemapPPtr>;
    gameObject.typeTree = &GameObjectFields<transfer::TypeTree>;
    gameObject.streamedReadSwapped = &GameObjectFields<transfer::StreamedReadSwapped>;
    gameObject.safeRead = &GameObjectFields<transfer::SafeRead>;
    SetInstalledTransferFunctions(GameObject::GetTypeStatic(), gameObject);

    InstalledTransferFunctions component;
    component.streamedWrite = &ComponentFields<transfer::StreamedWrite>;
    component.streamedRead = &ComponentFields<transfer::StreamedRead>;
    component.remapPPtr = &ComponentFields<transfer::RemapPPtr>;
    component.typeTree = &ComponentFields<transfer::TypeTree>;
    component.streamedReadSwapped = &ComponentFields<transfer::StreamedReadSwapped>;
    component.safeRead = &ComponentFields<transfer::SafeRead>;
    SetInstalledTransferFunctions(Component::GetTypeStatic(), component);
}
