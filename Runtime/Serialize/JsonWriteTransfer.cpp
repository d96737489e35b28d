/*
 * Builds a JSON document from field writes and prints it as text. Each write fills a node of its
 * own and hands it to AttachToParent, which moves it into the object or array that was current
 * when the field began. Fields opened by a Begin call wait in m_OpenFields until the matching End
 * call. GetDocument attaches whatever is still open and refuses later fields; Print goes through
 * it, so printing also ends the building.
 */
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
    // Indexed directly by the code, so the order must follow the library's enumeration: 0 gives
    // "No error." and 3 gives "Invalid value.". The assertion below checks the number of entries,
    // not their order.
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

void ReportUnexpectedJsonNodeType()
{
    ErrorString("Unexpected node type.");
}

JsonWriteTransfer::JsonWriteTransfer(uint32_t flags, const core::string* extra)
    : m_Flags(flags), m_MetaStack(kMemTempAlloc), m_Current(&m_Document), m_Extra(kMemTempAlloc),
      m_PoolAllocator(kJsonWritePoolChunkSize, &m_BaseAllocator),
      m_Document(rapidjson::kObjectType, &m_PoolAllocator, kJsonStackCapacity, &m_BaseAllocator),
      m_OpenFields(kMemTempAlloc), m_OpenDepth(0), m_TextEstimate(2), m_Finished(false)
{
    m_MetaStack.reserve(64);
    // BeginField ORs a field's flags with the top entry, so this zero must stay at the bottom for
    // the outermost fields to read.
    m_MetaStack.push_back(0);
    if (extra != nullptr)
        m_Extra = *extra;
}

JsonWriteTransfer::~JsonWriteTransfer()
{
    // Slots stay in the array after their field ends, so the whole array is deleted here, not just
    // the first m_OpenDepth entries.
    for (OpenField* field : m_OpenFields)
        ORVEX_DELETE(field, kMemTempAlloc);
}

void JsonWriteTransfer::ReportFinished()
{
    ErrorString("The JSON document is finished: no field can be added to it.");
}

JsonDocument& JsonWriteTransfer::GetDocument()
{
    if (!m_Finished)
    {
        m_Finished = true;
        // Fields a caller left open are attached where they were begun, innermost first, so
        // that nothing written into them is lost; then the writer lets go of the document.
        while (m_OpenDepth > 0)
        {
            // With "a" open inside "o", "a" moves into "o" and then "o" into the root. The other
            // way round, "o" would already be null when "a" came to be attached.
            OpenField& field = *m_OpenFields[--m_OpenDepth];
            AttachToParent(*field.remembered, field.name, field.node);
        }
        m_Current = nullptr;
    }
    return m_Document;
}

void JsonWriteTransfer::SetVersion(int16_t version)
{
    // m_Finished is tested before m_Current is followed, because GetDocument leaves that pointer
    // null.
    if (version <= 1 || m_Finished || !m_Current->IsObject())
        return;
    // A value type's version was written before its fields; its class code declaring the
    // same version adds no second one.
    if (m_Current->HasMember("serializedVersion"))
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
    // The longest 32-bit value, -2147483648, needs 11 characters and a terminator.
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%d", version);
    JsonValue node(text, static_cast<rapidjson::SizeType>(length), m_PoolAllocator);
    m_TextEstimate += 4;
    AttachToParent(*m_Current, "serializedVersion", node);
}

// Attaching moves the node, so it is null afterwards on every path, including the refused one.
// m_Finished is not tested here; the callers do that.
void JsonWriteTransfer::AttachToParent(JsonValue& parent, const char* name, JsonValue& node)
{
    // The member and element storage of a node is the document's own: 16 entries first,
    // growing by half (capacity + (capacity + 1) / 2) each time it is full.
    if (parent.IsArray())
    {
        m_TextEstimate += 1;
        parent.PushBack(node, m_PoolAllocator);
    }
    else if (parent.IsObject())
    {
        const char* key = name != nullptr ? name : "";
        const size_t length = std::strlen(key);
        // Two quotes, a colon and a comma: the name "x" adds 5.
        m_TextEstimate += length + 4;
        JsonValue copy(key, static_cast<rapidjson::SizeType>(length), m_PoolAllocator);
        parent.AddMember(copy, node, m_PoolAllocator);
    }
    else
    {
        ReportUnexpectedJsonNodeType();
        node.SetNull();
    }
}

void JsonWriteTransfer::WriteHex64(JsonValue& node, const void* value)
{
    // There is no room for a terminator, so the length is passed explicitly. Digits follow the
    // bytes in memory: on a little-endian machine 1 becomes 0100000000000000.
    char text[16];
    BytesToHexString(value, 8, text);
    node.SetString(text, 16, m_PoolAllocator);
}

void JsonWriteTransfer::WritePPtr(int32_t instanceID)
{
    int32_t fileID = instanceID;
    int64_t pathID = 0;
    // Without this flag the instance ID itself goes out as m_FileID with a path of 0, so -42 gives
    // {"m_FileID":-42,"m_PathID":0}.
    if (m_Flags & kTransferFileReferences)
        InstanceIDToFileIdentifier(instanceID, fileID, pathID);
    m_TextEstimate += 2;
    Transfer(fileID, "m_FileID", kHideInEditorMask);
    Transfer(pathID, "m_PathID", kHideInEditorMask);
}

void JsonWriteTransfer::WriteString(JsonValue& node, const char* text, size_t length)
{
    m_TextEstimate += length + 3;
    node.SetString(text, static_cast<rapidjson::SizeType>(length), m_PoolAllocator);
}

void JsonWriteTransfer::TransferInstanceID(int32_t instanceID, const char* name, uint32_t meta)
{
    WriteField(name, meta, [&](JsonValue&) { WritePPtr(instanceID); });
}

void JsonWriteTransfer::TransferInstanceIDMember(int32_t instanceID, const char* name, uint32_t meta)
{
    WriteField(name, meta, [&](JsonValue&) {
        m_TextEstimate += 2;
        Transfer(instanceID, "instanceID");
    });
}

bool JsonWriteTransfer::BeginObjectField(const char* name, uint32_t meta)
{
    // After false the caller must not call the End method: nothing was opened, so it would close
    // the enclosing open field instead.
    if (!BeginField(meta))
        return false;
    // A slot is created only when nesting goes deeper than before. The array holds pointers, so
    // its growth does not move nodes that m_Current or a remembered parent points to.
    if (m_OpenDepth == m_OpenFields.size())
        m_OpenFields.push_back(ORVEX_NEW(OpenField, kMemTempAlloc)());
    OpenField& field = *m_OpenFields[m_OpenDepth++];
    field.node.SetObject();
    // Only the pointer is kept, so the name must stay valid until the field is attached.
    field.name = name;
    field.remembered = EnterNode(field.node);
    m_TextEstimate += 2;
    return true;
}

bool JsonWriteTransfer::BeginArrayField(const char* name, uint32_t meta)
{
    if (!BeginObjectField(name, meta))
        return false;
    // Made an empty object first, like every node, then an array.
    m_OpenFields[m_OpenDepth - 1]->node.SetArray();
    return true;
}

void JsonWriteTransfer::EndOpenField()
{
    // Taking the document attached every open field already; only the flag entry is left.
    if (m_OpenDepth == 0)
    {
        // Keeps the bottom entry even if End is called more often than Begin.
        if (m_MetaStack.size() > 1)
            m_MetaStack.pop_back();
        return;
    }
    OpenField& field = *m_OpenFields[--m_OpenDepth];
    LeaveNode(field.remembered, field.name, field.node);
}

void JsonWriteTransfer::PrintValue(const JsonValue& value, core::string& out, bool pretty, size_t sizeHint)
{
    // Declared first so that it outlives the buffer and writer that draw on it.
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
    // Read before GetDocument, which may attach open fields and raise the count. It is only a
    // starting capacity: 40 asks for 80 pretty or 45 compact.
    const size_t estimate = m_TextEstimate;
    PrintValue(GetDocument(), out, pretty, pretty ? estimate * 2 : estimate + estimate / 8);
}
