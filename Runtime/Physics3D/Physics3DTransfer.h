// What the 3D physics classes' field lists share over the serialization back ends: the base
// fields of components and named objects, the safe reader's field-found test and the six
// transfer operations routed to a class's Transfer template. Included by .cpp files only.
#pragma once

#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <type_traits>

namespace physics3d_transfer
{
template<class TF> inline constexpr bool kIsSafeRead = std::is_same_v<TF, transfer::SafeRead>;
template<class TF> inline constexpr bool kIsStreamedRead =
    std::is_same_v<TF, transfer::StreamedRead> || std::is_same_v<TF, transfer::StreamedReadSwapped>;

// True when the last field was read from stored data: always for the streamed readers, for the
// safe reader only when the stored data held it.
template<class TF>
bool ReadLastField(TF& transfer)
{
    if constexpr (kIsSafeRead<TF>)
        return transfer.DidReadLastProperty();
    else
        return kIsStreamedRead<TF>;
}

// "m_Name" of a named object.
template<class TF>
void TransferName(TF& transfer, NamedObject& object)
{
    if constexpr (!std::is_same_v<TF, transfer::RemapPPtr>)
    {
        core::string name(object.GetName());
        transfer.Transfer(name, "m_Name");
        if constexpr (kIsSafeRead<TF> || kIsStreamedRead<TF>)
            object.NamedObject::SetName(name.c_str());
    }
}
} // namespace physics3d_transfer

// The six transfer operations of Class, each running Class::Transfer.
#define ORVEX_PHYSICS3D_TRANSFERS(Class)                                                      \
    void Class::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }             \
    void Class::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }               \
    void Class::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }                     \
    void Class::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }                       \
    void Class::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); } \
    void Class::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }
