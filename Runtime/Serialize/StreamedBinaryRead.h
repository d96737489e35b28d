// transfer::StreamedRead and transfer::StreamedReadSwapped (StreamedReadTransfer,
// StreamedReadSwappedTransfer): read a class's fields from a packed byte stream in listing
// order, in little-endian or big-endian (every 2-, 4- and 8-byte value reversed) order.
// Counts read from the data are checked against the bytes left in the object's range before
// anything is allocated: a corrupt count gives the stream's corruption message and an empty
// container. One per transfer.
#pragma once

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BlockStream.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace transfer
{
template<class T>
inline T SwapBytes(T value)
{
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        std::memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        std::memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        std::memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        std::memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        std::memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        std::memcpy(&value, &v, 8);
    }
    return value;
}

// A type whose memory is its streamed form, a run of 32-bit floats without padding, says so with
// `static constexpr bool kStreamedAsPackedFloats = true`: an array of it is read in one copy
// (each float reversed by the swapped read) instead of field by field.
template<class T, class = void>
struct StreamedAsPackedFloats : std::false_type
{
};
template<class T>
struct StreamedAsPackedFloats<T, std::void_t<decltype(T::kStreamedAsPackedFloats)>> : std::bool_constant<T::kStreamedAsPackedFloats>
{
    static_assert(!T::kStreamedAsPackedFloats || sizeof(T) % 4 == 0, "packed floats fill the type");
};

// The fewest streamed bytes an element can take; bounds a count read from the data.
template<class T>
constexpr size_t MinStreamedSize()
{
    if constexpr (kIsBasicValue<T> || StreamedAsPackedFloats<T>::value)
        return sizeof(T);
    else if constexpr (std::is_same_v<T, core::string> || serialize_detail::IsDynamicArray<T>::value)
        return 4;
    else if constexpr (serialize_detail::IsPPtr<T>::value)
        return 12;
    else
        return 1;
}

template<bool kSwap>
class StreamedReadBase
{
public:
    explicit StreamedReadBase(uint32_t flags, MemLabelIdentifier label = kMemSerialization) : m_Flags(flags), m_Label(label) {}

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    BlockStreamReader& GetStream() { return m_Stream; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    void SetVersion(int16_t) {}
    void Align() { m_Stream.Align(); }

    // Through a register: a store of T cannot alias the stream's cursor, so a run of fields
    // keeps the cursor in a register instead of reloading it after every field.
    template<class T>
    [[gnu::always_inline]] inline void TransferBasic(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
            data = m_Stream.ReadValue<uint8_t>() != 0;
        else
        {
            T value = m_Stream.ReadValue<T>();
            if constexpr (kSwap && sizeof(T) > 1)
                value = SwapBytes(value);
            data = value;
        }
    }
    void ReadDirect(void* destination, size_t size) { m_Stream.Read(destination, size); }

    template<class T>
    void Transfer(T& data, const char* /*name*/ = nullptr, uint32_t /*meta*/ = 0)
    {
        using namespace serialize_detail;
        if constexpr (kIsBasicValue<T>)
            TransferBasic(data);
        else if constexpr (std::is_same_v<T, core::string>)
            TransferString(data);
        else if constexpr (IsDynamicArray<T>::value)
            TransferSTLStyleArray(data);
        else if constexpr (IsPPtr<T>::value)
            TransferPPtr(data);
        else if constexpr (std::is_same_v<T, StreamingInfo>)
            TransferStreamingInfo(nullptr, data);
        else
            TransferFields(data, *this);
    }

    // Reads an element count and checks it against the bytes left in the range; *rejected
    // (when given) tells whether the count was refused.
    [[gnu::always_inline]] inline int32_t ReadCount(size_t minElementSize, bool* rejected = nullptr)
    {
        int32_t count = 0;
        TransferBasic(count);
        if (count == 0)
            return 0; // most arrays are empty: nothing to check
        if (__builtin_expect(count < 0 || static_cast<uint64_t>(count) * minElementSize > m_Stream.BytesLeft(), 0))
            return RejectCount(count, minElementSize, rejected);
        return count;
    }

    // Reports a refused count through the stream's guard (it names the source); reads as 0.
    [[gnu::noinline]] int32_t RejectCount(int32_t count, size_t minElementSize, bool* rejected)
    {
        const size_t position = m_Stream.GetPosition();
        m_Stream.CheckBounds(position, count < 0 ? m_Stream.BytesLeft() + 1 : static_cast<size_t>(count) * minElementSize);
        if (!m_Stream.IsOutOfBounds())
            m_Stream.CheckBounds(m_Stream.GetRangeEnd(), 1);
        if (rejected != nullptr)
            *rejected = true;
        return 0;
    }

    template<class Array>
    void TransferSTLStyleArray(Array& data, const char* = nullptr, const char* = nullptr, uint32_t = 0)
    {
        typedef typename serialize_detail::IsDynamicArray<Array>::Element Element;
        const int32_t count = ReadCount(MinStreamedSize<Element>());
        if (data.data() == nullptr && data.capacity() == 0)
            data.set_memory_label(m_Label);
        if constexpr (kIsBasicValue<Element> && !std::is_same_v<Element, bool>)
        {
            data.resize_uninitialized(static_cast<size_t>(count)); // the read fills every byte (zeros past the range)
            m_Stream.Read(data.data(), sizeof(Element) * data.size());
            if constexpr (kSwap && sizeof(Element) > 1)
                for (Element& element : data)
                    element = SwapBytes(element);
        }
        else if constexpr (StreamedAsPackedFloats<Element>::value)
        {
            data.resize_uninitialized(static_cast<size_t>(count));
            m_Stream.Read(data.data(), sizeof(Element) * data.size());
            if constexpr (kSwap)
            {
                uint8_t* bytes = reinterpret_cast<uint8_t*>(data.data());
                for (size_t offset = 0; offset < sizeof(Element) * data.size(); offset += 4)
                {
                    uint32_t word;
                    std::memcpy(&word, bytes + offset, 4);
                    word = SwapBytes(word);
                    std::memcpy(bytes + offset, &word, 4);
                }
            }
        }
        else
        {
            data.resize(static_cast<size_t>(count));
            for (Element& element : data)
                Transfer(element);
        }
    }

    void TransferString(core::string& data, const char* = nullptr, uint32_t = 0)
    {
        const int32_t count = ReadCount(1);
        // A string with no block of its own takes the transfer's label, as an array does.
        if (data.is_inline())
            data.set_memory_label(m_Label);
        data.resize(static_cast<size_t>(count));
        if (count > 0)
            m_Stream.Read(data.begin(), static_cast<size_t>(count));
        m_Stream.Align();
    }

    template<class T>
    void TransferPPtr(PPtr<T>& data)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        TransferBasic(fileID);
        TransferBasic(pathID);
        if (m_Flags & kTransferFileReferences)
            data.SetInstanceID(FileIdentifierToInstanceID(fileID, pathID));
        else
            data.SetInstanceID(fileID);
    }

    void TransferTypelessData(uint32_t* size, const char* = nullptr, uint32_t = 0)
    {
        TransferBasic(*size);
    }
    // Reads the bytes (or skips them without a destination), then aligns. The caller's
    // destination holds size bytes; a size past the range gives zeros and the corruption
    // message.
    void TransferTypelessDataBytes(uint32_t size, void* destination)
    {
        if (size == 0)
            return;
        if (destination != nullptr)
            m_Stream.Read(destination, size);
        else
            m_Stream.Skip(size);
        m_Stream.Align();
    }
    void TransferStreamingInfo(const char*, StreamingInfo& info, uint32_t = 0)
    {
        TransferBasic(info.offset);
        TransferBasic(info.size);
        TransferString(info.path);
        m_Stream.Align();
    }

private:
    uint32_t m_Flags;
    MemLabelIdentifier m_Label;
    BlockStreamReader m_Stream;
};

class StreamedRead : public StreamedReadBase<false>
{
public:
    using StreamedReadBase<false>::StreamedReadBase;
};
class StreamedReadSwapped : public StreamedReadBase<true>
{
public:
    using StreamedReadBase<true>::StreamedReadBase;
};
} // namespace transfer

typedef transfer::StreamedRead StreamedReadTransfer;
typedef transfer::StreamedReadSwapped StreamedReadSwappedTransfer;
