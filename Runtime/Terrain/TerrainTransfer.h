// What the terrain classes' field lists share over the serialization back ends: the back-end
// tests, the Vector2f node flag and the explicit instantiation of a record's Transfer for the six
// back ends (records keep their field lists in their .cpp files). Included by the terrain
// .cpp files only.
#pragma once

#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <type_traits>

namespace terrain_transfer
{
template<class TF> inline constexpr bool kIsSafeRead = std::is_same_v<TF, transfer::SafeRead>;
template<class TF> inline constexpr bool kIsStreamedRead =
    std::is_same_v<TF, transfer::StreamedRead> || std::is_same_v<TF, transfer::StreamedReadSwapped>;
template<class TF> inline constexpr bool kIsRead = kIsSafeRead<TF> || kIsStreamedRead<TF>;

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

// Whether the record being read was stored with a version of at most the given one (only the
// safe reader knows: the streamed readers read the current layout).
template<class TF>
bool StoredVersionAtMost(TF& transfer, int16_t version)
{
    if constexpr (kIsSafeRead<TF>)
        return transfer.StoredVersionAtMost(version);
    else
        return false;
}

// Every stored Vector2f node of the terrain records carries the value-type flag.
template<class TF>
void TransferVector2(TF& transfer, Vector2f& value, const char* name)
{
    transfer.Transfer(value, name, kTransferAsArrayEntryNameInMetaFiles);
}
} // namespace terrain_transfer

#define TERRAIN_INSTANTIATE_TRANSFER(Type)                                  \
    template void Type::Transfer(transfer::StreamedWrite& transfer);        \
    template void Type::Transfer(transfer::StreamedRead& transfer);         \
    template void Type::Transfer(transfer::StreamedReadSwapped& transfer);  \
    template void Type::Transfer(transfer::RemapPPtr& transfer);            \
    template void Type::Transfer(transfer::TypeTree& transfer);             \
    template void Type::Transfer(transfer::SafeRead& transfer);
