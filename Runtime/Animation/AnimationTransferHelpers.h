// Transfer helpers the animation assets share: the named-object base every animation asset
// transfers first, and a compiled blob read or written behind its 32-bit size (the size is
// reserved in the owner's chained allocator when the owner has no blob yet). Header only; the
// thread that transfers the asset.
#pragma once

#include "Runtime/AnimationEvaluation/BlobTransfer.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <type_traits>

namespace animation_transfer
{
template<class TF> inline constexpr bool kIsTypeTree = std::is_same_v<TF, transfer::TypeTree>;
template<class TF> inline constexpr bool kIsSafeRead = std::is_same_v<TF, transfer::SafeRead>;
template<class TF> inline constexpr bool kIsStreamedRead =
    std::is_same_v<TF, transfer::StreamedRead> || std::is_same_v<TF, transfer::StreamedReadSwapped>;
template<class TF> inline constexpr bool kIsStreamedWrite = std::is_same_v<TF, transfer::StreamedWrite>;
template<class TF> inline constexpr bool kIsRemap = std::is_same_v<TF, transfer::RemapPPtr>;
template<class TF> inline constexpr bool kIsReading = kIsSafeRead<TF> || kIsStreamedRead<TF>;

// A reservation read from data is honoured only up to a few times the bytes the data has
// left (a blob's memory image is larger than its stored form, never by this much): the
// reservation is only a hint, and an allocation the memory manager cannot serve is fatal.
template<class TF>
size_t BoundReservation(TF& transfer, uint32_t size)
{
    constexpr size_t kImagePerStoredByte = 4;
    constexpr size_t kSlack = 4096;
    if constexpr (kIsStreamedRead<TF>)
        return std::min<size_t>(size, transfer.GetStream().BytesLeft() * kImagePerStoredByte + kSlack);
    else if constexpr (kIsSafeRead<TF>)
    {
        // The safe reader bounds by the object's range: probe halving sizes against it.
        size_t bound = size;
        while (bound > kSlack && transfer.BoundCount(static_cast<int32_t>(std::min<size_t>(bound / kImagePerStoredByte, 0x7FFFFFFF))) == 0)
            bound /= 2;
        return std::min<size_t>(size, bound);
    }
    else
        return size;
}

// The size field, then the blob. A reader or writer that meets no blob reserves the held size
// (bounded, see above) and creates the root there, so that a right size builds the blob in
// one block; an existing blob is read into. The type tree describes a default root. Answers
// false when a count in the data claimed more than the data holds (reported, read as empty).
template<class TF, class T>
bool TransferSizedBlob(TF& transfer, uint32_t& size, T*& root, const char* sizeName, const char* name,
                       vudarav::memory::ChainedAllocator& allocator, const char* ownerName)
{
    if constexpr (kIsRemap<TF>)
        return true; // blobs hold no object references
    else
    {
        transfer.Transfer(size, sizeName);
        if constexpr (kIsTypeTree<TF>)
        {
            T description;
            vudarav::TransferBlob(transfer, description, name, allocator);
            return true;
        }
        else
        {
            if (root == nullptr)
            {
                allocator.Reserve(kIsReading<TF> ? BoundReservation(transfer, size) : size);
                root = allocator.Construct<T>();
                if (root == nullptr)
                    return false;
            }
            return vudarav::TransferBlob(transfer, *root, name, allocator, ownerName);
        }
    }
}
} // namespace animation_transfer
