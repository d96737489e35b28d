// JsonReadTransfer: the transfer back end that fills an object's fields from a JSON document.
// A class's field list runs over it as over the binary readers: every typed read looks its
// field name up in the JSON object that stands for the class (former names through the field
// rename registry inside named nested objects) and converts the member it finds; absent
// members leave fields as they are. The text is parsed at construction (in place when asked,
// which changes the caller's buffer). One reader per text and thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/OutsideJson.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/JsonDocument.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <string_view>
#include <type_traits>

struct RectOffsetValue;

namespace jsonread_detail
{
// Part of a field's width that a number node gives (the conversions of the JSON form).
int64_t ReadInteger(const JsonValue& node, bool signedView);
bool ReadBool(const JsonValue& node);
double ReadFloating(const JsonValue& node);
uint64_t Read64(const JsonValue& node, bool hex);
void ReadString(const JsonValue& node, core::string& out);
} // namespace jsonread_detail

class JsonReadTransfer
{
public:
    static constexpr bool kIsJsonTransfer = true;

    // Parses text with the flags plus kSkipOwnerReference. On a parse error or a root that is
    // not an object: null, and error holds the message. source names the text in a refusal.
    static JsonReadTransfer* Create(std::string_view text, core::string& error, uint32_t flags, const char* source = "Script JSON");
    static void Destroy(JsonReadTransfer* reader);

    // Parses at once, under the bounds of outside JSON (Runtime/Core/OutsideJson.h): every byte
    // of text is read, so a NUL byte is not an end; the text is not changed.
    JsonReadTransfer(std::string_view text, uint32_t flags, MemLabelIdentifier containerLabel, const char* source);
    ~JsonReadTransfer();
    JsonReadTransfer(const JsonReadTransfer&) = delete;
    JsonReadTransfer& operator=(const JsonReadTransfer&) = delete;

    // 0 when the text parsed; else the parse error code (the library's, or an OutsideJsonError).
    int GetParseErrorCode() const { return m_ParseError; }
    // The refusal with the source, the bound and the offset; empty when the text parsed.
    const core::string& GetParseErrorText() const { return m_ParseErrorText; }
    bool RootIsObject() const { return m_Document.IsObject(); }

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }
    void Align() {}
    void SetVersion(int16_t) {}
    bool DidReadLastField() const { return m_DidReadLastField; }
    bool DidReadLastProperty() const { return m_DidReadLastField; }

    // The version stored for the node being read: its "serializedVersion" member, 1 without.
    int StoredVersion();
    bool StoredVersionIs(int16_t version) { return StoredVersion() == version; }

    // The member of the current node named name, without renames; null when absent.
    const JsonValue* GetValueForKey(const char* name);
    // The lookup of a typed read: exact name, then the former names of the current type.
    const JsonValue* FindMember(const JsonValue* node, const char* name);

    const JsonValue* GetCurrentNode() const { return m_Current; }
    const char* GetCurrentTypeName() const { return m_CurrentTypeName; }
    JsonDocument& GetDocument() { return m_Document; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t meta = 0)
    {
        Saved saved;
        if (!BeginField(name, meta, TypeNameOf<T>(), saved))
            return;
        ReadValue(data);
        EndField(saved);
    }

    template<class Array>
    void TransferSTLStyleArray(Array& data, const char* name, uint32_t meta = 0)
    {
        Saved saved;
        if (!BeginField(name, meta, "vector", saved))
            return;
        ReadSequence(data);
        EndField(saved);
    }

    // An object reference read as its instance ID ("m_FileID", converted back from the
    // persistent pair under kTransferFileReferences); the ID is left when the member is absent.
    void TransferInstanceID(int32_t& instanceID, const char* name, uint32_t meta = 0);
    // The style types' reference form: {"instanceID": id}.
    void TransferInstanceIDMember(int32_t& instanceID, const char* name, uint32_t meta = 0);

    // A nested object read by a caller's own code (the script conversion): the member becomes
    // the current node under typeName until EndNestedField. False (and nothing to end) when
    // the member is absent.
    struct Saved
    {
        const JsonValue* node = nullptr;
        const char* typeName = nullptr;
    };
    bool BeginNestedField(const char* name, uint32_t meta, const char* typeName, Saved& saved)
    {
        return BeginField(name, meta, typeName, saved);
    }
    void EndNestedField(const Saved& saved) { EndField(saved); }
    // Makes node (an element of the current array) the current node under typeName until
    // LeaveNode.
    Saved EnterNode(const JsonValue* node, const char* typeName)
    {
        Saved saved{m_Current, m_CurrentTypeName};
        m_Current = node;
        m_CurrentTypeName = typeName;
        m_MetaStack.push_back(MetaEntry{-1, TopMeta()});
        return saved;
    }
    void LeaveNode(const Saved& saved)
    {
        m_MetaStack.pop_back();
        m_Current = saved.node;
        m_CurrentTypeName = saved.typeName;
    }
    static void ReportUnexpectedNodeType() { ReportUnexpectedNode(); }

private:
    struct MetaEntry
    {
        int32_t storedVersion;
        uint32_t flags;
    };

    template<class T>
    static const char* TypeNameOf()
    {
        using namespace serialize_detail;
        if constexpr (kIsBasicValue<T>)
            return BasicTypeName<T>();
        else if constexpr (std::is_same_v<T, core::string>)
            return "string";
        else if constexpr (IsDynamicArray<T>::value)
            return "vector";
        else if constexpr (IsPPtr<T>::value)
            return "PPtr<$>";
        else if constexpr (std::is_same_v<T, StreamingInfo>)
            return "StreamingInfo";
        else
            return SerializeTraits<T>::GetTypeString();
    }

    bool BeginField(const char* name, uint32_t meta, const char* typeName, Saved& saved);
    void EndField(const Saved& saved);
    const JsonValue* FindMemberExact(const JsonValue* node, const char* name);
    uint32_t TopMeta() const { return m_MetaStack.back().flags; }
    int32_t ReadPPtrInstanceID(int32_t current);

    template<class T>
    void ReadValue(T& data)
    {
        using namespace serialize_detail;
        const JsonValue& node = *m_Current;
        if constexpr (std::is_same_v<T, bool>)
            data = jsonread_detail::ReadBool(node);
        else if constexpr (std::is_same_v<T, uint8_t>)
        {
            if ((TopMeta() & kIntegerAsBool) != 0 && node.IsBool())
                data = node.GetBool() ? 1 : 0;
            else
                data = static_cast<uint8_t>(jsonread_detail::ReadInteger(node, false));
        }
        else if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> ||
                           std::is_same_v<T, char>)
            data = static_cast<T>(jsonread_detail::ReadInteger(node, true));
        else if constexpr (std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t>)
            data = static_cast<T>(jsonread_detail::ReadInteger(node, false));
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
            data = static_cast<T>(jsonread_detail::Read64(node, (TopMeta() & kTransferHex64) != 0));
        else if constexpr (std::is_same_v<T, float>)
            data = static_cast<float>(jsonread_detail::ReadFloating(node));
        else if constexpr (std::is_same_v<T, double>)
            data = jsonread_detail::ReadFloating(node);
        else if constexpr (std::is_same_v<T, core::string>)
            jsonread_detail::ReadString(node, data);
        else if constexpr (IsDynamicArray<T>::value)
            ReadSequence(data);
        else if constexpr (IsPPtr<T>::value)
            data.SetInstanceID(ReadPPtrInstanceID(data.GetInstanceID()));
        else if constexpr (std::is_same_v<T, StreamingInfo>)
        {
            Transfer(data.offset, "offset");
            Transfer(data.size, "size");
            Transfer(data.path, "path");
        }
        else
            TransferFields(data, *this);
    }

    // Texts, curves, gradients, styles (storage of their own), object references and rect offsets.
    template<class Element>
    static constexpr bool kRebuiltWhenShrunk =
        !std::is_trivially_copyable_v<Element> || serialize_detail::IsPPtr<Element>::value || std::is_same_v<Element, RectOffsetValue>;

    template<class Array>
    void ReadSequence(Array& data)
    {
        typedef typename serialize_detail::IsDynamicArray<Array>::Element Element;
        const JsonValue& node = *m_Current;
        if (node.IsNull())
        {
            data.clear();
            return;
        }
        if (!node.IsArray())
        {
            ReportUnexpectedNode();
            return;
        }
        const size_t count = node.Size();
        if (data.data() == nullptr && data.capacity() == 0)
            data.set_memory_label(m_Label);
        if (count > data.capacity())
            data.reserve(count);
        else if (count < data.size() && kRebuiltWhenShrunk<Element>)
        {
            // Elements that own storage (texts, keys) or name objects: the container is
            // rebuilt at exactly the new size, so what the dropped ones held is given back.
            Array rebuilt(data.get_memory_label());
            rebuilt.reserve(count);
            for (size_t i = 0; i < count; ++i)
                rebuilt.push_back(std::move(data[i]));
            data.swap(rebuilt);
        }
        data.resize(count);
        const JsonValue* saved = m_Current;
        const char* savedType = m_CurrentTypeName;
        const char* elementType = TypeNameOf<Element>();
        for (size_t i = 0; i < count; ++i)
        {
            m_Current = &node[static_cast<rapidjson::SizeType>(i)];
            m_CurrentTypeName = elementType;
            m_MetaStack.push_back(MetaEntry{-1, TopMeta()});
            ReadValue(data[i]);
            m_MetaStack.pop_back();
        }
        m_Current = saved;
        m_CurrentTypeName = savedType;
    }

    static void ReportUnexpectedNode();

    uint32_t m_Flags;
    MemLabelIdentifier m_Label;
    const char* m_CurrentTypeName;
    bool m_DidReadLastField;
    const JsonValue* m_Current;
    dynamic_array<MetaEntry> m_MetaStack;
    JsonTempAllocator m_BaseAllocator;
    JsonPoolAllocator m_PoolAllocator;
    JsonDocument m_Document;
    dynamic_array<uint32_t> m_ElementCounter;
    int m_ParseError;
    core::string m_ParseErrorText;
};
