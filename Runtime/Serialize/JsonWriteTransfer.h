// JsonWriteTransfer: the transfer back end that turns an object's fields into a JSON document.
// A class's field list (or a script class's command list) calls one typed write per field;
// the writer builds the document tree as it goes and prints it as compact or pretty text at
// the end. Storage comes from the temporary label; one writer per conversion, one thread.
//   done here: scalars, strings, sequences, object references, versioned value types, and
//              any value type with a field list;
//   not here:  maps and sets (no JSON form for them).
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/JsonDocument.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstring>
#include <type_traits>

class JsonWriteTransfer
{
public:
    static constexpr bool kIsJsonTransfer = true;

    explicit JsonWriteTransfer(uint32_t flags, const core::string* extra = nullptr);
    ~JsonWriteTransfer();
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    void Align() {}
    // Class code declaring its version: written once, first, when above 1.
    void SetVersion(int16_t version);

    // Adds "serializedVersion" (the decimal text of version) to the current node.
    void WriteVersion(int version);
    // Appends node to parent: the next element of an array, a new member of an object (no
    // check for an existing member of that name); any other parent drops it with an error.
    void AttachToParent(JsonValue& parent, const char* name, JsonValue& node);

    template<class T>
    void Transfer(T& data, const char* name, uint32_t meta = 0)
    {
        if (!BeginField(meta))
            return;
        JsonValue* saved = m_Current;
        JsonValue node(rapidjson::kObjectType);
        m_Current = &node;
        WriteValue(data);
        EndField(saved, name, node);
    }

    // A sequence seen as count elements at data (a native container or a script array's
    // storage); written without copying.
    template<class Element>
    void TransferSequence(const Element* data, size_t count, const char* name, uint32_t meta = 0)
    {
        if (!BeginField(meta))
            return;
        JsonValue* saved = m_Current;
        JsonValue node(rapidjson::kObjectType);
        m_Current = &node;
        WriteElements(data, count);
        EndField(saved, name, node);
    }

    template<class Array>
    void TransferSTLStyleArray(Array& data, const char* name, uint32_t meta = 0)
    {
        TransferSequence(data.data(), data.size(), name, meta);
    }

    // An object reference given by its instance ID ({"m_FileID", "m_PathID"}).
    void TransferInstanceID(int32_t instanceID, const char* name, uint32_t meta = 0);
    // The style types' reference form: {"instanceID": id}.
    void TransferInstanceIDMember(int32_t instanceID, const char* name, uint32_t meta = 0);

    JsonDocument& GetDocument() { return m_Document; }
    const JsonDocument& GetDocument() const { return m_Document; }
    JsonPoolAllocator& GetAllocator() { return m_Document.GetAllocator(); }
    const core::string& GetExtraString() const { return m_Extra; }

    // Prints the document: compact (no white space) or pretty (four spaces per level).
    void Print(core::string& out, bool pretty) const;
    static void PrintValue(const JsonValue& value, core::string& out, bool pretty);

private:
    bool BeginField(uint32_t meta)
    {
        // Debug-only fields stay out of the text when the caller asks for it.
        if ((meta & kDebugPropertyMask) != 0 && (m_Flags & kIgnoreDebugPropertiesForJson) != 0)
            return false;
        m_MetaStack.push_back(meta | m_MetaStack.back());
        return true;
    }
    void EndField(JsonValue* saved, const char* name, JsonValue& node)
    {
        if (saved != nullptr)
            AttachToParent(*saved, name, node);
        m_MetaStack.pop_back();
        m_Current = saved;
    }
    uint32_t TopMeta() const { return m_MetaStack.back(); }

    template<class Element>
    void WriteElements(const Element* data, size_t count)
    {
        m_Current->SetArray();
        for (size_t i = 0; i < count; ++i)
            Transfer(const_cast<Element&>(data[i]), "data");
    }
    void WriteHex64(const void* value);
    void WritePPtr(int32_t instanceID);
    void WriteString(const char* text, size_t length);

    template<class T>
    void WriteValue(T& data)
    {
        using namespace serialize_detail;
        if constexpr (std::is_same_v<T, bool>)
            m_Current->SetBool(data);
        else if constexpr (std::is_same_v<T, uint8_t>)
        {
            if (TopMeta() & kIntegerAsBool)
                m_Current->SetBool(data != 0);
            else
                m_Current->SetUint(data);
        }
        else if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> ||
                           std::is_same_v<T, char>)
            m_Current->SetInt(data);
        else if constexpr (std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t>)
            m_Current->SetUint(data);
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
        {
            if (TopMeta() & kTransferHex64)
                WriteHex64(&data);
            else if constexpr (std::is_same_v<T, int64_t>)
                m_Current->SetInt64(data);
            else
                m_Current->SetUint64(data);
        }
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
            m_Current->SetDouble(static_cast<double>(data));
        else if constexpr (std::is_same_v<T, core::string>)
            WriteString(data.c_str(), strnlen(data.c_str(), data.size()));
        else if constexpr (IsDynamicArray<T>::value)
            WriteElements(data.data(), data.size());
        else if constexpr (IsPPtr<T>::value)
            WritePPtr(data.GetInstanceID());
        else if constexpr (std::is_same_v<T, StreamingInfo>)
        {
            Transfer(data.offset, "offset");
            Transfer(data.size, "size");
            Transfer(data.path, "path");
        }
        else
        {
            m_MetaStack.back() |= SerializeTraits<T>::GetNodeMetaFlags();
            int version;
            if constexpr (requires { SerializeTraits<T>::GetJsonVersion(); })
                version = SerializeTraits<T>::GetJsonVersion(); // a JSON form of its own
            else
                version = SerializeTraits<T>::GetVersion();
            if (version > 1)
                WriteVersion(version);
            TransferFields(data, *this);
        }
    }

    uint32_t m_Flags;
    dynamic_array<uint32_t> m_MetaStack;
    JsonValue* m_Current;
    core::string m_Extra;
    JsonTempAllocator m_BaseAllocator;
    JsonPoolAllocator m_PoolAllocator;
    JsonDocument m_Document;
};
