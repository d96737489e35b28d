// transfer::StreamedWrite (StreamedWriteTransfer): writes a class's fields as a packed
// little-endian byte stream in listing order, without names or sizes. One per transfer.
#pragma once

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/BlockStream.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace transfer
{
// A value enters through Transfer, which picks the writer by type at compile time; a type with no
// case of its own goes to TransferFields along with this object, so its fields land in the same
// stream. The constructor does not open the stream: a caller runs GetStream().Init before the
// first value and GetStream().End after the last.
class StreamedWrite
{
public:
    explicit StreamedWrite(uint32_t flags, int32_t /*unused*/ = -2) : m_Flags(flags) {}

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    BlockStreamWriter& GetStream() { return m_Stream; }

    // The version is dropped, so nothing in the bytes tells a reader which one wrote them.
    void SetVersion(int16_t) {}
    void Align() { m_Stream.Align(); }

    template<class T>
    void TransferBasic(const T& data)
    {
        if constexpr (sizeof(T) == 1)
            m_Stream.WriteByte(static_cast<uint8_t>(data));
        else
            m_Stream.Write(&data, sizeof(T));
    }
    void TransferByte(uint8_t value) { m_Stream.WriteByte(value); }
    void WriteDirect(const void* data, size_t size) { m_Stream.Write(data, size); }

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

    template<class Array>
    void TransferSTLStyleArray(Array& data, const char* = nullptr, const char* = nullptr, uint32_t = 0)
    {
        typedef typename serialize_detail::IsDynamicArray<Array>::Element Element;
        const int32_t count = static_cast<int32_t>(data.size());
        TransferBasic(count);
        // Basic elements wider than one byte go out as one block; bytes, strings and structs go
        // one by one. No padding follows, so a class calls Align itself after a byte array.
        if constexpr (kIsBasicValue<Element> && sizeof(Element) > 1)
            m_Stream.Write(data.data(), sizeof(Element) * data.size());
        else
            for (Element& element : data)
                Transfer(element);
    }

    void TransferString(const core::string& data, const char* = nullptr, uint32_t = 0)
    {
        const int32_t count = static_cast<int32_t>(data.size());
        TransferBasic(count);
        m_Stream.Write(data.data(), data.size());
        // The count leaves out the padding: "abc" takes 4 + 3 + 1 bytes, "abcd" 4 + 4 and an empty
        // string 4.
        m_Stream.Align();
    }

    template<class T>
    void TransferPPtr(PPtr<T>& data)
    {
        int32_t fileID = data.GetInstanceID();
        int64_t pathID = 0;
        // Without the flag the first number stays the instance ID and the second 0; either way a
        // reference takes 4 + 8 bytes.
        if (m_Flags & kTransferFileReferences)
            InstanceIDToFileIdentifier(data.GetInstanceID(), fileID, pathID);
        TransferBasic(fileID);
        TransferBasic(pathID);
    }

    // Writes the length only; TransferTypelessDataBytes must follow with the same size.
    void TransferTypelessData(uint32_t* size, const char* = nullptr, uint32_t = 0) { TransferBasic(*size); }
    void TransferTypelessDataBytes(uint32_t size, const void* data)
    {
        m_Stream.Write(data, size);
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
    BlockStreamWriter m_Stream;
};
} // namespace transfer

typedef transfer::StreamedWrite StreamedWriteTransfer;
