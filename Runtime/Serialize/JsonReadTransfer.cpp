/*
 * Reads fields out of a parsed JSON document, converting each node to the kind the field wants
 * instead of refusing a mismatch. Create parses the text and returns a reader only if the root is
 * an object; Destroy takes it down again. BeginField steps into a member and EndField steps back
 * out, with the caller's Saved keeping the node and type name to return to and the meta stack
 * growing and shrinking in step. m_DidReadLastField tells the caller whether the latest field was
 * found.
 */
#include "Runtime/Serialize/JsonReadTransfer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/OutsideJsonParse.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Serialize/SafeReadTransfer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace jsonread_detail
{
// A number that is not an integer of the field's 32-bit view: truncated toward zero and
// saturated to the unsigned 32-bit range (so negative values give 0).
static uint32_t TruncateSaturating(double value)
{
    // Written as a negation because every comparison with NaN is false; a plain test for value <=
    // 0 would let NaN through to the cast.
    if (!(value > 0.0)) // negative, zero and NaN
        return 0;
    // Must come before the cast: converting a double outside the target's range is undefined.
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(value);
}

// Numbers that fit the chosen view are taken exactly, the rest go through the unsigned truncation:
// 7.9 gives 7, -2.5 gives 0 and 1e10 gives 4294967295. So -5 stays -5 in the signed view but
// becomes 0 in the unsigned one. Strings are read as decimal up to the first character that does
// not fit, "12abc" giving 12. Booleans, null, arrays and objects give 0.
int64_t ReadInteger(const JsonValue& node, bool signedView)
{
    if (signedView ? node.IsInt() : node.IsUint())
        return signedView ? static_cast<int64_t>(node.GetInt()) : static_cast<int64_t>(node.GetUint());
    if (node.IsNumber())
        return TruncateSaturating(node.GetDouble());
    if (node.IsString())
        return static_cast<int64_t>(std::strtol(node.GetString(), nullptr, 10));
    return 0;
}

// Only the word true, in either case, makes a string true, so "1" is false. Any number other than
// zero is true, 0.5 and NaN included.
bool ReadBool(const JsonValue& node)
{
    if (node.IsBool())
        return node.GetBool();
    if (node.IsString())
        return CompareStringsNoCase(node.GetString(), "true") == 0;
    if (node.IsNumber())
        return node.GetDouble() != 0.0;
    return false;
}

// Integers convert to double as well, so those beyond 2^53 may lose their low digits. Booleans,
// null and containers give 0.
double ReadFloating(const JsonValue& node)
{
    if (node.IsNumber())
        return node.GetDouble();
    if (node.IsString())
        return StringToFloat(node.GetString());
    return 0.0;
}

static bool IsHexDigits(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The hex form applies only to strings of exactly 16 hex digits. "0100000000000000" holds the
// bytes 1, 0, 0 and so on, lowest first, and gives 1. Any other string falls through to the
// decimal conversion at the end.
uint64_t Read64(const JsonValue& node, bool hex)
{
    if (hex && node.IsString() && node.GetStringLength() == 16 && IsHexDigits(node.GetString(), 16))
    {
        // The bytes of the value in memory order, least significant first.
        uint8_t bytes[8];
        HexStringToBytes(node.GetString(), 8, bytes);
        uint64_t value = 0;
        // Starting from the highest byte and shifting gives the same value whatever the byte order
        // of the machine.
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | bytes[i];
        return value;
    }
    // Negative values keep their two's complement bits, so -1 becomes the largest unsigned value.
    if (node.IsInt64())
        return static_cast<uint64_t>(node.GetInt64());
    // Only integers of 2^63 and above get this far, as smaller ones passed the signed test.
    if (node.IsUint64())
        return node.GetUint64();
    // Anything else converts as a 32-bit field would.
    return static_cast<uint64_t>(ReadInteger(node, true));
}

void ReadString(const JsonValue& node, core::string& out)
{
    char text[64];
    if (node.IsString())
        out.assign(node.GetString(), strnlen(node.GetString(), node.GetStringLength())); // an escaped NUL ends it
    else if (node.IsBool())
        out.assign(node.GetBool() ? "true" : "false");
    else if (node.IsInt())
        out.assign(text, static_cast<size_t>(std::snprintf(text, sizeof(text), "%i", node.GetInt())));
    else if (node.IsUint())
        out.assign(text, static_cast<size_t>(std::snprintf(text, sizeof(text), "%u", node.GetUint())));
    else if (node.IsInt64())
        out.assign(text, static_cast<size_t>(std::snprintf(text, sizeof(text), "%lli", static_cast<long long>(node.GetInt64()))));
    else if (node.IsUint64())
        out.assign(text, static_cast<size_t>(std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(node.GetUint64()))));
    else if (node.IsNumber())
    {
        // "%f" of a huge double is long: size the buffer from the text itself.
        const int length = std::snprintf(nullptr, 0, "%f", node.GetDouble());
        out.resize(static_cast<size_t>(length));
        // The size counts the terminator: 1.5 prints 8 characters and needs 9, otherwise the last
        // digit would be cut off.
        std::snprintf(out.begin(), static_cast<size_t>(length) + 1, "%f", node.GetDouble());
    }
    else
        out.clear();
}
} // namespace jsonread_detail

// On success the caller owns the reader and must hand it to Destroy, and error is left untouched.
// On failure the result is null and error holds the reason.
JsonReadTransfer* JsonReadTransfer::Create(std::string_view text, core::string& error, uint32_t flags, const char* source)
{
    void* memory = AllocateMemory(sizeof(JsonReadTransfer), alignof(JsonReadTransfer), kMemTempAlloc, 0, __FILE__, __LINE__);
    JsonReadTransfer* reader = new (memory) JsonReadTransfer(text, flags | kSkipOwnerReference, kMemSerialization, source);
    if (reader->GetParseErrorCode() != 0)
    {
        // The library's own refusals keep its message; a broken bound says which and where.
        error = "JSON parse error: ";
        if (reader->GetParseErrorCode() < kOutsideJsonTooLarge)
            error += GetJsonParseErrorMessage(reader->GetParseErrorCode());
        else
            error += reader->GetParseErrorText();
        // Only after the message has been copied, since the error text belongs to the reader.
        Destroy(reader);
        return nullptr;
    }
    // A root such as [1] parses without error but has no named fields to read.
    if (!reader->RootIsObject())
    {
        error = "JSON must represent an object type.";
        Destroy(reader);
        return nullptr;
    }
    return reader;
}

// Counterpart of the placement new in Create: the memory came from the temporary label, so plain
// delete would not do. Null is accepted.
void JsonReadTransfer::Destroy(JsonReadTransfer* reader)
{
    if (reader == nullptr)
        return;
    reader->~JsonReadTransfer();
    FreeMemory(reader, kMemTempAlloc);
}

// The document takes its values from m_PoolAllocator and its parse stack from m_BaseAllocator, so
// both must outlive it. After a failed parse m_Current stays null and lookups find nothing.
JsonReadTransfer::JsonReadTransfer(std::string_view text, uint32_t flags, MemLabelIdentifier containerLabel, const char* source)
    : m_Flags(flags), m_Label(containerLabel), m_CurrentTypeName(nullptr), m_DidReadLastField(false), m_Current(nullptr),
      m_MetaStack(kMemTempAlloc), m_PoolAllocator(kJsonPoolChunkSize, &m_BaseAllocator),
      m_Document(&m_PoolAllocator, kJsonStackCapacity, &m_BaseAllocator), m_ElementCounter(kMemTempAlloc), m_ParseError(0)
{
    m_MetaStack.reserve(64);
    // A base entry on each stack keeps back() valid outside any field. A stored version of -1
    // means not looked up yet.
    m_MetaStack.push_back(MetaEntry{-1, 0});
    m_ElementCounter.push_back(0);
    const OutsideJsonStatus status = ParseOutsideJson<rapidjson::kParseNanAndInfFlag>(m_Document, text, source);
    if (!status)
    {
        m_ParseError = status.code;
        m_ParseErrorText.assign(status.message.data(), status.message.size());
    }
    else
        m_Current = &m_Document;
}

JsonReadTransfer::~JsonReadTransfer() = default;

void JsonReadTransfer::ReportUnexpectedNode()
{
    ReportUnexpectedJsonNodeType();
}

// The result points into the document and lives no longer than it does. A null node, or one that
// is neither object nor array, has no members.
const JsonValue* JsonReadTransfer::FindMemberExact(const JsonValue* node, const char* name)
{
    if (node == nullptr)
        return nullptr;
    if (node->IsObject())
    {
        if (name == nullptr)
            return nullptr;
        const JsonValue::ConstMemberIterator found = node->FindMember(rapidjson::StringRef(name));
        return found != node->MemberEnd() ? &found->value : nullptr;
    }
    if (node->IsArray())
    {
        // Reads without a name walk an array with the one counter of the read.
        uint32_t& counter = m_ElementCounter.back();
        // The name plays no part for an array: each successful call uses up one element. [7, 8]
        // yields 7, then 8, then null, and the counter stays at the end.
        if (counter >= node->Size())
            return nullptr;
        return &(*node)[counter++];
    }
    return nullptr;
}

// The current name wins over former ones. Renames are looked up under the type whose fields are
// being read, so without a type name there is no second try.
const JsonValue* JsonReadTransfer::FindMember(const JsonValue* node, const char* name)
{
    const JsonValue* found = FindMemberExact(node, name);
    if (found != nullptr || m_CurrentTypeName == nullptr || name == nullptr)
        return found;
    const FieldNameSet* formerNames = GetFieldRenames(GetFieldRenameRegistry(), m_CurrentTypeName, name);
    if (formerNames == nullptr)
        return nullptr;
    for (const char* former : *formerNames)
        if ((found = FindMemberExact(node, former)) != nullptr)
            return found;
    return nullptr;
}

// Looks up the exact name only; former names are not tried.
const JsonValue* JsonReadTransfer::GetValueForKey(const char* name)
{
    return FindMemberExact(m_Current, name);
}

// False leaves the position, type name and meta stack as they were, so EndField may follow only a
// true result.
bool JsonReadTransfer::BeginField(const char* name, uint32_t meta, const char* typeName, Saved& saved)
{
    // Cleared before the first early return, so that a skipped or missing field counts as not
    // read.
    m_DidReadLastField = false;
    if ((meta & kDebugPropertyMask) != 0 && (m_Flags & kIgnoreDebugPropertiesForJson) != 0)
        return false;
    // Also keeps a named lookup from using up an element when the current node is an array.
    if (name != nullptr && (m_Current == nullptr || !m_Current->IsObject()))
        return false;
    const JsonValue* member = FindMember(m_Current, name);
    if (member == nullptr)
        return false;
    saved.node = m_Current;
    saved.typeName = m_CurrentTypeName;
    m_Current = member;
    m_CurrentTypeName = typeName;
    // The parent's flags are merged in, so a flag on an outer field holds for everything nested in
    // it.
    m_MetaStack.push_back(MetaEntry{-1, meta | TopMeta()});
    return true;
}

// The flag is set here, at the end, because fields read inside this one have changed it in the
// meantime.
void JsonReadTransfer::EndField(const Saved& saved)
{
    m_MetaStack.pop_back();
    m_DidReadLastField = true;
    m_Current = saved.node;
    m_CurrentTypeName = saved.typeName;
}

// Looked up once per meta entry and then kept there. A node without the member has version 1.
int JsonReadTransfer::StoredVersion()
{
    MetaEntry& top = m_MetaStack.back();
    if (top.storedVersion != -1)
        return top.storedVersion;
    const JsonValue* node = FindMemberExact(m_Current, "serializedVersion");
    int version = 1;
    if (node != nullptr)
        version = static_cast<int>(jsonread_detail::ReadInteger(*node, true));
    m_MetaStack.back().storedVersion = version;
    return version;
}

// Without kTransferFileReferences, m_FileID is itself the instance ID. With it, the file and path
// pair is translated, a missing path counting as 0. In both cases a missing m_FileID leaves the
// current ID in place.
int32_t JsonReadTransfer::ReadPPtrInstanceID(int32_t current)
{
    int32_t fileID = current;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID", kHideInEditorMask);
    // Saved now because reading m_PathID overwrites the flag.
    const bool foundFileID = m_DidReadLastField;
    Transfer(pathID, "m_PathID", kHideInEditorMask);
    if ((m_Flags & kTransferFileReferences) != 0)
        return foundFileID ? FileIdentifierToInstanceID(fileID, pathID) : current;
    return fileID;
}

// If the field is missing, the caller's ID stays as it was.
void JsonReadTransfer::TransferInstanceID(int32_t& instanceID, const char* name, uint32_t meta)
{
    Saved saved;
    if (!BeginField(name, meta, "PPtr<$>", saved))
        return;
    instanceID = ReadPPtrInstanceID(instanceID);
    EndField(saved);
}

// Reads the ID from a nested member without any file translation: a field holding {"instanceID":
// 42} gives 42.
void JsonReadTransfer::TransferInstanceIDMember(int32_t& instanceID, const char* name, uint32_t meta)
{
    Saved saved;
    if (!BeginField(name, meta, "PPtr<$>", saved))
        return;
    Transfer(instanceID, "instanceID");
    EndField(saved);
}
