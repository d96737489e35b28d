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
    : m_Flags(flags), m_MetaStack(kMemTempAlloc), m_Levels(kMemTempAlloc), m_Extra(kMemTempAlloc),
      m_PoolAllocator(kJsonPoolChunkSize, &m_BaseAllocator),
      m_Document(rapidjson::kObjectType, &m_PoolAllocator, kJsonStackCapacity, &m_BaseAllocator), m_TextEstimate(2),
      m_Finished(false)
{
    m_MetaStack.reserve(64);
    m_MetaStack.push_back(0);
    m_Levels.reserve(16);
    if (extra != nullptr)
        m_Extra = *extra;
    // The root object stays open on the document's building stack until the document is
    // asked for.
    m_Document.StartObject();
    m_Levels.push_back(Level{0, false, false});
}

JsonWriteTransfer::~JsonWriteTransfer() = default;

void JsonWriteTransfer::ReportFinished()
{
    ErrorString("The JSON document is finished: no field can be added to it.");
}

JsonDocument& JsonWriteTransfer::GetDocument()
{
    if (!m_Finished)
    {
        m_Finished = true;
        const uint32_t rootCount = m_Levels.front().count;
        // Close whatever a caller left open, then the root, and move the root into the document.
        while (m_Levels.size() > 1)
        {
            if (m_Levels.back().isArray)
                EndArray();
            else
                EndObject();
        }
        auto closeRoot = [rootCount](JsonDocument& handler) { return handler.EndObject(rootCount); };
        m_Document.Populate(closeRoot);
        m_Levels.clear();
    }
    return m_Document;
}

void JsonWriteTransfer::SetVersion(int16_t version)
{
    if (version <= 1 || m_Finished || m_Levels.back().isArray || m_Levels.back().hasVersion)
        return;
    WriteVersion(version);
}

void JsonWriteTransfer::WriteVersion(int version)
{
    if (m_Finished)
    {
        ReportFinished();
        return;
    }
    Level& level = m_Levels.back();
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%d", version);
    AttachToParent(level, "serializedVersion");
    m_Document.String(text, static_cast<rapidjson::SizeType>(length), true);
    level.hasVersion = true;
    m_TextEstimate += 4;
}

void JsonWriteTransfer::AttachToParent(Level& parent, const char* name)
{
    // The node follows on the document's building stack: an object takes the name just before
    // it, so the two become one member when the object is closed.
    if (!parent.isArray)
        WriteKey(name != nullptr ? name : "");
    ++parent.count;
}

void JsonWriteTransfer::WriteHex64(const void* value)
{
    char text[16];
    BytesToHexString(value, 8, text);
    m_Document.String(text, 16, true);
}

void JsonWriteTransfer::WritePPtr(int32_t instanceID)
{
    int32_t fileID = instanceID;
    int64_t pathID = 0;
    if (m_Flags & kTransferFileReferences)
        InstanceIDToFileIdentifier(instanceID, fileID, pathID);
    StartObject();
    Transfer(fileID, "m_FileID", kHideInEditorMask);
    Transfer(pathID, "m_PathID", kHideInEditorMask);
    EndObject();
}

void JsonWriteTransfer::WriteString(const char* text, size_t length)
{
    m_TextEstimate += length + 3;
    m_Document.String(text, static_cast<rapidjson::SizeType>(length), true);
}

void JsonWriteTransfer::TransferInstanceID(int32_t instanceID, const char* name, uint32_t meta)
{
    if (!BeginField(name, meta))
        return;
    WritePPtr(instanceID);
    m_MetaStack.pop_back();
}

void JsonWriteTransfer::TransferInstanceIDMember(int32_t instanceID, const char* name, uint32_t meta)
{
    if (!BeginField(name, meta))
        return;
    StartObject();
    Transfer(instanceID, "instanceID");
    EndObject();
    m_MetaStack.pop_back();
}

bool JsonWriteTransfer::BeginObjectField(const char* name, uint32_t meta)
{
    if (!BeginField(name, meta))
        return false;
    StartObject();
    return true;
}

void JsonWriteTransfer::EndObjectField()
{
    EndObject();
    m_MetaStack.pop_back();
}

bool JsonWriteTransfer::BeginArrayField(const char* name, uint32_t meta)
{
    if (!BeginField(name, meta))
        return false;
    StartArray();
    return true;
}

void JsonWriteTransfer::EndArrayField()
{
    EndArray();
    m_MetaStack.pop_back();
}

void JsonWriteTransfer::PrintValue(const JsonValue& value, core::string& out, bool pretty, size_t sizeHint)
{
    JsonTempAllocator allocator;
    JsonTextBuffer buffer(&allocator, sizeHint != 0 ? sizeHint : JsonTextBuffer::kDefaultCapacity);
    if (pretty)
    {
        rapidjson::PrettyWriter<JsonTextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator> writer(buffer, &allocator);
        writer.SetIndent(' ', 4);
        value.Accept(writer);
    }
    else
    {
        rapidjson::Writer<JsonTextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator> writer(buffer, &allocator);
        value.Accept(writer);
    }
    out.assign(buffer.GetString(), buffer.GetSize());
}

void JsonWriteTransfer::Print(core::string& out, bool pretty)
{
    const size_t estimate = m_TextEstimate;
    PrintValue(GetDocument(), out, pretty, pretty ? estimate * 2 : estimate + estimate / 8);
}
