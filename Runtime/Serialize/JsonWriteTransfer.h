// JsonWriteTransfer: the transfer back end that turns an object's fields into a JSON document.
// A class's field list (or a script class's command list) calls one typed write per field;
// the writer builds the document tree as it goes (through the document's own building
// interface, so every object and array is made once at its final size) and prints it as
// compact or pretty text at the end. Storage comes from the temporary label; one writer per
// conversion, one thread.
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
    // The meta flags a value type ORs into its own stack entry: its node flags, and 0x200000
    // for Vector2f too, whose type-tree node carries none of its own (callers add it there).
    template<class T>
    static uint32_t ValueTypeMetaFlags()
    {
        return SerializeTraits<T>::GetNodeMetaFlags() |
               (std::is_same_v<T, Vector2f> ? uint32_t(kTransferAsArrayEntryNameInMetaFiles) : 0u);
    }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    void Align() {}
    // Class code declaring its version: written once, first, when above 1.
    void SetVersion(int16_t version);

    // One open object or array of the document being built (the root object first): the
    // parent the next field's node is attached to. Its members and elements are counted as they
    // come and the node is made, at its final size, when it is closed.
    struct Level
    {
        uint32_t count;
        bool isArray;
        bool hasVersion;
    };

    // Adds "serializedVersion" (the decimal text of version) to the node being written.
    void WriteVersion(int version);
    // Places the node written next in parent: the next element of an array (the name is not
    // used), or a new member of an object named name (no check for an existing member of that
    // name, so a name written twice appears twice). Every field write and every version goes
    // through here before its value is written.
    void AttachToParent(Level& parent, const char* name);

    template<class T>
    void Transfer(T& data, const char* name, uint32_t meta = 0)
    {
        if (!BeginField(name, meta))
            return;
        WriteValue(data);
        m_MetaStack.pop_back();
    }

    // A sequence seen as count elements at data (a native container or a script array's
    // storage); written without copying.
    template<class Element>
    void TransferSequence(const Element* data, size_t count, const char* name, uint32_t meta = 0)
    {
        if (!BeginField(name, meta))
            return;
        WriteElements(data, count);
        m_MetaStack.pop_back();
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

    // A nested object written by a caller's own code (the script conversion): its members
    // are the fields transferred until EndObjectField.
    bool BeginObjectField(const char* name, uint32_t meta);
    void EndObjectField();
    // The same for an array whose elements the caller transfers one by one.
    bool BeginArrayField(const char* name, uint32_t meta);
    void EndArrayField();

    // The finished document (no field can be added once it has been asked for).
    JsonDocument& GetDocument();
    JsonPoolAllocator& GetAllocator() { return m_Document.GetAllocator(); }
    const core::string& GetExtraString() const { return m_Extra; }

    // Prints the document: compact (no white space) or pretty (four spaces per level).
    void Print(core::string& out, bool pretty);
    static void PrintValue(const JsonValue& value, core::string& out, bool pretty, size_t sizeHint = 0);

private:
    bool BeginField(const char* name, uint32_t meta)
    {
        // Debug-only fields stay out of the text when the caller asks for it.
        if ((meta & kDebugPropertyMask) != 0 && (m_Flags & kIgnoreDebugPropertiesForJson) != 0)
            return false;
        if (m_Finished)
        {
            ReportFinished();
            return false;
        }
        m_MetaStack.push_back(meta | m_MetaStack.back());
        AttachToParent(m_Levels.back(), name);
        return true;
    }
    uint32_t TopMeta() const { return m_MetaStack.back(); }
    void WriteKey(const char* name)
    {
        const size_t length = std::strlen(name);
        m_TextEstimate += length + 4;
        m_Document.Key(name, static_cast<rapidjson::SizeType>(length), true);
    }
    void StartObject()
    {
        m_Document.StartObject();
        m_Levels.push_back(Level{0, false, false});
        m_TextEstimate += 2;
    }
    void EndObject()
    {
        m_Document.EndObject(m_Levels.back().count);
        m_Levels.pop_back();
    }
    void StartArray()
    {
        m_Document.StartArray();
        m_Levels.push_back(Level{0, true, false});
        m_TextEstimate += 2;
    }
    void EndArray()
    {
        m_Document.EndArray(m_Levels.back().count);
        m_Levels.pop_back();
    }

    template<class Element>
    void WriteElements(const Element* data, size_t count)
    {
        StartArray();
        for (size_t i = 0; i < count; ++i)
            Transfer(const_cast<Element&>(data[i]), "data");
        EndArray();
    }
    void WriteHex64(const void* value);
    void WritePPtr(int32_t instanceID);
    void WriteString(const char* text, size_t length);
    void WriteNumber() { m_TextEstimate += 12; }
    static void ReportFinished();

    template<class T>
    void WriteValue(T& data)
    {
        using namespace serialize_detail;
        if constexpr (std::is_same_v<T, bool>)
        {
            m_TextEstimate += 5;
            m_Document.Bool(data);
        }
        else if constexpr (std::is_same_v<T, uint8_t>)
        {
            WriteNumber();
            if (TopMeta() & kIntegerAsBool)
                m_Document.Bool(data != 0);
            else
                m_Document.Uint(data);
        }
        else if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> ||
                           std::is_same_v<T, char>)
        {
            WriteNumber();
            m_Document.Int(data);
        }
        else if constexpr (std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t>)
        {
            WriteNumber();
            m_Document.Uint(data);
        }
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
        {
            WriteNumber();
            if (TopMeta() & kTransferHex64)
                WriteHex64(&data);
            else if constexpr (std::is_same_v<T, int64_t>)
                m_Document.Int64(data);
            else
                m_Document.Uint64(data);
        }
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        {
            m_TextEstimate += 20;
            m_Document.Double(static_cast<double>(data));
        }
        else if constexpr (std::is_same_v<T, core::string>)
            WriteString(data.c_str(), strnlen(data.c_str(), data.size()));
        else if constexpr (IsDynamicArray<T>::value)
            WriteElements(data.data(), data.size());
        else if constexpr (IsPPtr<T>::value)
            WritePPtr(data.GetInstanceID());
        else if constexpr (std::is_same_v<T, StreamingInfo>)
        {
            StartObject();
            Transfer(data.offset, "offset");
            Transfer(data.size, "size");
            Transfer(data.path, "path");
            EndObject();
        }
        else
        {
            m_MetaStack.back() |= ValueTypeMetaFlags<T>();
            int version;
            if constexpr (requires { SerializeTraits<T>::GetJsonVersion(); })
                version = SerializeTraits<T>::GetJsonVersion(); // a JSON form of its own
            else
                version = SerializeTraits<T>::GetVersion();
            StartObject();
            if (version > 1)
                WriteVersion(version);
            TransferFields(data, *this);
            EndObject();
        }
    }

    uint32_t m_Flags;
    dynamic_array<uint32_t> m_MetaStack;
    dynamic_array<Level> m_Levels;
    core::string m_Extra;
    JsonTempAllocator m_BaseAllocator;
    JsonPoolAllocator m_PoolAllocator;
    JsonDocument m_Document;
    size_t m_TextEstimate;
    bool m_Finished;
};
