// JsonWriteTransfer: the transfer back end that turns an object's fields into a JSON document.
// A class's field list (or a script class's command list) calls one typed write per field;
// each write makes its own node (a document value), fills it and attaches it to the node it
// was written in (the current node: the root, an object or an array), and the document is
// printed as compact or pretty text at the end. Storage comes from the temporary label; one
// writer per conversion, one thread.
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

    // Adds "serializedVersion" (the decimal text of version, as a string) to the current node.
    void WriteVersion(int version);
    // Places node in parent: the next element of an array (the name is not used), or a new
    // member of an object named a copy of name (no check for an existing member of that name,
    // so a name written twice appears twice). Any other parent logs "Unexpected node type." and
    // the node is dropped. Every field write and every version ends here.
    void AttachToParent(JsonValue& parent, const char* name, JsonValue& node);

    template<class T>
    void Transfer(T& data, const char* name, uint32_t meta = 0)
    {
        WriteField(name, meta, [&](JsonValue& node) { WriteValue(node, data); });
    }

    // A sequence seen as count elements at data (a native container or a script array's
    // storage); written without copying.
    template<class Element>
    void TransferSequence(const Element* data, size_t count, const char* name, uint32_t meta = 0)
    {
        WriteField(name, meta, [&](JsonValue& node) { WriteElements(node, data, count); });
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
    // are the fields transferred until EndObjectField, which attaches it.
    bool BeginObjectField(const char* name, uint32_t meta);
    void EndObjectField() { EndOpenField(); }
    // The same for an array whose elements the caller transfers one by one.
    bool BeginArrayField(const char* name, uint32_t meta);
    void EndArrayField() { EndOpenField(); }

    // The finished document: fields a caller left open are attached first, and no field can
    // be added once it has been asked for.
    JsonDocument& GetDocument();
    JsonPoolAllocator& GetAllocator() { return m_PoolAllocator; }
    const core::string& GetExtraString() const { return m_Extra; }

    // Prints the document: compact (no white space) or pretty (four spaces per level).
    void Print(core::string& out, bool pretty);
    static void PrintValue(const JsonValue& value, core::string& out, bool pretty, size_t sizeHint = 0);

private:
    // A field begun by BeginObjectField or BeginArrayField and not yet ended: its node lives
    // here (at a fixed address: nodes written inside it remember it as their parent) until it
    // is attached.
    struct OpenField
    {
        JsonValue node;
        JsonValue* remembered;
        const char* name;
    };

    // Every field write: the skip rule and its meta-flag stack entry, a new node (an empty
    // object first) made current, filled by fill, attached to the node it was written in, and
    // that node current again with the entry popped.
    template<class Fill>
    void WriteField(const char* name, uint32_t meta, Fill&& fill)
    {
        if (!BeginField(meta))
            return;
        JsonValue node(rapidjson::kObjectType);
        JsonValue* remembered = EnterNode(node);
        fill(node);
        LeaveNode(remembered, name, node);
    }
    // The skip rule and the meta-flag stack entry of a field write (refused once the
    // document is taken).
    bool BeginField(uint32_t meta)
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
        return true;
    }
    // Makes node the current node; answers the node it was written in.
    JsonValue* EnterNode(JsonValue& node)
    {
        JsonValue* remembered = m_Current;
        m_Current = &node;
        return remembered;
    }
    // Attaches the filled node to the node it was written in, unless the document was taken
    // meanwhile (no current node), and makes that node current again.
    void LeaveNode(JsonValue* remembered, const char* name, JsonValue& node)
    {
        if (m_Current != nullptr)
            AttachToParent(*remembered, name, node);
        m_MetaStack.pop_back();
        if (m_Current != nullptr)
            m_Current = remembered;
    }
    void EndOpenField();
    uint32_t TopMeta() const { return m_MetaStack.back(); }

    template<class Element>
    void WriteElements(JsonValue& node, const Element* data, size_t count)
    {
        node.SetArray();
        m_TextEstimate += 2;
        const uint32_t meta = TopMeta();
        for (size_t i = 0; i < count; ++i)
            Transfer(const_cast<Element&>(data[i]), "data", meta);
    }
    void WriteHex64(JsonValue& node, const void* value);
    // An object reference's members, in the current node.
    void WritePPtr(int32_t instanceID);
    void WriteString(JsonValue& node, const char* text, size_t length);
    static void ReportFinished();

    template<class T>
    void WriteValue(JsonValue& node, T& data)
    {
        using namespace serialize_detail;
        if constexpr (std::is_same_v<T, bool>)
        {
            m_TextEstimate += 5;
            node.SetBool(data);
        }
        else if constexpr (std::is_same_v<T, uint8_t>)
        {
            m_TextEstimate += 12;
            if (TopMeta() & kIntegerAsBool)
                node.SetBool(data != 0);
            else
                node.SetUint(data);
        }
        else if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> ||
                           std::is_same_v<T, char>)
        {
            m_TextEstimate += 12;
            node.SetInt(data);
        }
        else if constexpr (std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t>)
        {
            m_TextEstimate += 12;
            node.SetUint(data);
        }
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
        {
            m_TextEstimate += 21;
            if (TopMeta() & kTransferHex64)
                WriteHex64(node, &data);
            else if constexpr (std::is_same_v<T, int64_t>)
                node.SetInt64(data);
            else
                node.SetUint64(data);
        }
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        {
            m_TextEstimate += 20;
            node.SetDouble(static_cast<double>(data));
        }
        else if constexpr (std::is_same_v<T, core::string>)
            WriteString(node, data.c_str(), strnlen(data.c_str(), data.size()));
        else if constexpr (IsDynamicArray<T>::value)
            WriteElements(node, data.data(), data.size());
        else if constexpr (IsPPtr<T>::value)
            WritePPtr(data.GetInstanceID());
        else if constexpr (std::is_same_v<T, StreamingInfo>)
        {
            m_TextEstimate += 2;
            Transfer(data.offset, "offset");
            Transfer(data.size, "size");
            Transfer(data.path, "path");
        }
        else
        {
            // A value type: its members in the node made for it, its version first.
            m_MetaStack.back() |= ValueTypeMetaFlags<T>();
            int version;
            if constexpr (requires { SerializeTraits<T>::GetJsonVersion(); })
                version = SerializeTraits<T>::GetJsonVersion(); // a JSON form of its own
            else
                version = SerializeTraits<T>::GetVersion();
            m_TextEstimate += 2;
            if (version > 1)
                WriteVersion(version);
            TransferFields(data, *this);
        }
    }

    uint32_t m_Flags;
    dynamic_array<uint32_t> m_MetaStack;
    // The node the next write is attached to: the root, or a node being filled. None once the
    // document has been taken.
    JsonValue* m_Current;
    core::string m_Extra;
    JsonTempAllocator m_BaseAllocator;
    JsonPoolAllocator m_PoolAllocator;
    JsonDocument m_Document;
    // The open fields' nodes, innermost last; each entry is made once per depth and reused.
    dynamic_array<OpenField*> m_OpenFields;
    size_t m_OpenDepth;
    size_t m_TextEstimate;
    bool m_Finished;
};
