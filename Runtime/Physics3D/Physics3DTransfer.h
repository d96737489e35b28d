// What the 3D physics classes' field lists share over the serialization back ends: the safe
// reader's field-found test. Included by .cpp files only.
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
} // namespace physics3d_transfer

