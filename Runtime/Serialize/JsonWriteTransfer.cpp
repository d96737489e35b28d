#include "Runtime/Serialize/JsonWriteTransfer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cstdio>

// The texts scripts see for each parse error code; fixed here rather than taken from the
// library, whose wording changes between releases.
const char* GetJsonParseErrorMessage(int code)
{
    static const char* const kMessages[] = {
        "No error.",
        "The document is empty.",
        "The document root must not follow by other values.",
        "Invalid value.",
        "Missing a name for object member.",
        "Missing a colon after a name of object member.",
        "Missing a comma or '}' after an object member.",
        "Missing a comma or ']' after an array element.",
        "Incorrect hex digit after \\u escape in string.",
        "The surrogate pair in string is invalid.",
        "Invalid escape character in string.",
        "Missing a closing quotation mark in string.",
        "Invalid encoding in string.",
        "Number too big to be stored in double.",
        "Miss fraction part in number.",
        "Miss exponent in number.",
        "Terminate parsing due to Handler error.",
        "Unspecific syntax error.",
    };
    static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == rapidjson::kParseErrorUnspecificSyntaxError + 1);
    if (code < 0 || code > rapidjson::kParseErrorUnspecificSyntaxError)
        return "Unknown error.";
    return kMessages[code];
}

JsonWriteTransfer::JsonWriteTransfer(uint32_t flags, const core::string* extra)
    : m_Flags(flags), m_MetaStack(kMemTempAlloc), m_Current(nullptr), m_Extra(kMemTempAlloc),
      m_PoolAllocator(kJsonPoolChunkSize, &m_BaseAllocator),
      m_Document(rapidjson::kObjectType, &m_PoolAllocator, kJsonStackCapacity, &m_BaseAllocator)
{
    m_MetaStack.reserve(64);
    m_MetaStack.push_back(0);
    if (extra != nullptr)
        m_Extra = *extra;
    m_Current = &m_Document;
}

JsonWriteTransfer::~JsonWriteTransfer() = default;

void JsonWriteTransfer::SetVersion(int16_t version)
{
    if (version <= 1 || m_Current == nullptr || !m_Current->IsObject() || m_Current->HasMember("serializedVersion"))
        return;
    WriteVersion(version);
}

void JsonWriteTransfer::WriteVersion(int version)
{
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%d", version);
    JsonValue node(text, static_cast<rapidjson::SizeType>(length), GetAllocator());
    AttachToParent(*m_Current, "serializedVersion", node);
}

void JsonWriteTransfer::AttachToParent(JsonValue& parent, const char* name, JsonValue& node)
{
    if (parent.IsArray())
        parent.PushBack(node, GetAllocator());
    else if (parent.IsObject())
    {
        JsonValue key(name != nullptr ? name : "", GetAllocator());
        parent.AddMember(key, node, GetAllocator());
    }
    else
        ErrorString("Unexpected node type.");
}

void JsonWriteTransfer::WriteHex64(const void* value)
{
    char text[16];
    BytesToHexString(value, 8, text);
    m_Current->SetString(text, 16, GetAllocator());
}

void JsonWriteTransfer::WritePPtr(int32_t instanceID)
{
    int32_t fileID = instanceID;
    int64_t pathID = 0;
    if (m_Flags & kTransferFileReferences)
        InstanceIDToFileIdentifier(instanceID, fileID, pathID);
    Transfer(fileID, "m_FileID", kHideInEditorMask);
    Transfer(pathID, "m_PathID", kHideInEditorMask);
}

void JsonWriteTransfer::WriteString(const char* text, size_t length)
{
    m_Current->SetString(text, static_cast<rapidjson::SizeType>(length), GetAllocator());
}

void JsonWriteTransfer::TransferInstanceID(int32_t instanceID, const char* name, uint32_t meta)
{
    if (!BeginField(meta))
        return;
    JsonValue* saved = m_Current;
    JsonValue node(rapidjson::kObjectType);
    m_Current = &node;
    WritePPtr(instanceID);
    EndField(saved, name, node);
}

void JsonWriteTransfer::TransferInstanceIDMember(int32_t instanceID, const char* name, uint32_t meta)
{
    if (!BeginField(meta))
        return;
    JsonValue* saved = m_Current;
    JsonValue node(rapidjson::kObjectType);
    m_Current = &node;
    Transfer(instanceID, "instanceID");
    EndField(saved, name, node);
}

void JsonWriteTransfer::PrintValue(const JsonValue& value, core::string& out, bool pretty)
{
    JsonTempAllocator allocator;
    JsonTextBuffer buffer(&allocator);
    if (pretty)
    {
        rapidjson::PrettyWriter<JsonTextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator>
            writer(buffer, &allocator);
        writer.SetIndent(' ', 4);
        value.Accept(writer);
    }
    else
    {
        rapidjson::Writer<JsonTextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator>
            writer(buffer, &allocator);
        value.Accept(writer);
    }
    out.assign(buffer.GetString(), buffer.GetSize());
}

void JsonWriteTransfer::Print(core::string& out, bool pretty) const
{
    PrintValue(m_Document, out, pretty);
}
