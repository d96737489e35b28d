// What the 2D classes' field lists share over the serialization back ends: the back-end tests,
// the base fields of components, behaviours and named objects, the Vector2f node flag, the
// legacy-field read and the six transfer operations routed to a class's Transfer template.
// Included by the 2D physics .cpp files only.
#pragma once

#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <type_traits>

namespace physics2d_transfer
{
template<class TF> inline constexpr bool kIsTypeTree = std::is_same_v<TF, transfer::TypeTree>;
template<class TF> inline constexpr bool kIsSafeRead = std::is_same_v<TF, transfer::SafeRead>;
template<class TF> inline constexpr bool kIsRemap = std::is_same_v<TF, transfer::RemapPPtr>;

// Every stored Vector2f node of the 2D classes carries this flag.
constexpr uint32_t kVector2Meta = kTransferAsArrayEntryNameInMetaFiles;

template<class TF>
void TransferVector2(TF& transfer, Vector2f& value, const char* name, uint32_t meta = 0)
{
    transfer.Transfer(value, name, meta | kVector2Meta);
}

// "m_GameObject", "m_Enabled", aligned.
template<class TF>
void TransferBehaviourFields(TF& transfer, Behaviour& behaviour)
{
    gameobjecttransfer_detail::TransferComponentFields(behaviour, transfer);
    behaviour.Behaviour::Transfer(transfer);
    transfer.Align();
}

template<class TF>
void TransferComponentBase(TF& transfer, Component& component)
{
    gameobjecttransfer_detail::TransferComponentFields(component, transfer);
}

// "m_Name".
template<class TF>
void TransferNamedObjectFields(TF& transfer, NamedObject& object)
{
    if constexpr (!kIsRemap<TF>)
    {
        core::string name(object.GetName());
        transfer.Transfer(name, "m_Name");
        if constexpr (kIsSafeRead<TF> || std::is_same_v<TF, transfer::StreamedRead> || std::is_same_v<TF, transfer::StreamedReadSwapped>)
            object.NamedObject::SetName(name.c_str());
    }
}

// A stored field that only older data holds: read when the safe reader finds it; true when it
// was there.
template<class TF, class T>
bool ReadLegacyField(TF& transfer, T& value, const char* name)
{
    if constexpr (kIsSafeRead<TF>)
    {
        transfer.Transfer(value, name);
        return transfer.DidReadLastProperty();
    }
    else
    {
        (void)transfer;
        (void)value;
        (void)name;
        return false;
    }
}
} // namespace physics2d_transfer

// The six transfer operations of Class, each running Class::Transfer.
#define ORVEX_PHYSICS2D_TRANSFERS(Class)                                                             \
    void Class::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }                    \
    void Class::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }                      \
    void Class::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }                            \
    void Class::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }                              \
    void Class::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }        \
    void Class::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
