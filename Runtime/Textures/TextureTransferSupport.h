// What the texture classes' read transfers share: whether stored bytes can be there, and the read
// of a stored pixel array of which only what the storage holds is kept. Header only; the
// caller's thread.
#pragma once

#include "Runtime/Serialize/TransferUtility.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace texturetransfer
{
// Whether count stored bytes can be there: a streamed reader's count is bounded by the bytes
// left (the name-checked reader bounds its counts itself).
template<class TransferFunction>
bool BytesCanBeRead(TransferFunction& transfer, uint64_t count)
{
    if constexpr (!std::is_same_v<TransferFunction, transfer::SafeRead> && requires { transfer.GetStream().BytesLeft(); })
        return count <= transfer.GetStream().BytesLeft();
    else
        return true;
}

// Reads count stored bytes of which the first capacity go to destination (none without one);
// the rest are skipped and the stream stays in step.
template<class TransferFunction>
void ReadTypelessBytesThatFit(TransferFunction& transfer, uint32_t count, uint8_t* destination, size_t capacity)
{
    if (destination == nullptr)
    {
        transfer.TransferTypelessDataBytes(count, nullptr);
        return;
    }
    if (count <= capacity)
    {
        transfer.TransferTypelessDataBytes(count, destination);
        return;
    }
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        transfer.TransferTypelessDataBytes(static_cast<uint32_t>(capacity), destination);
    else if constexpr (requires { transfer.GetStream().Skip(count); })
    {
        transfer.GetStream().Read(destination, capacity);
        transfer.GetStream().Skip(count - capacity);
        transfer.GetStream().Align();
    }
}
} // namespace texturetransfer
