// The game's requests on the older client: each checks the session state, builds one message
// and sends it; answers arrive later as events.
#include "ServerClient/Legacy/LegacyServerClient.h"

#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyXml.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace legacyops_detail
{
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Declared ahead because the table writer and the value writer call each other.
void WriteJsonValue(JsonWriter& writer, const LegacyValue& value, int depth);

// Integer keys become decimal text, since JSON names are strings. Values go one level deeper than
// the table itself, which is what lets the depth limit in WriteJsonValue work.
void WriteJsonTable(JsonWriter& writer, const LegacyTable& table, int depth)
{
    writer.StartObject();
    for (const auto& [key, value] : table)
    {
        const std::string name = LegacyKeyText(key);
        // The length is passed explicitly, so a name containing a zero byte is not cut short.
        writer.Key(name.c_str(), rapidjson::SizeType(name.size()));
        WriteJsonValue(writer, value, depth + 1);
    }
    writer.EndObject();
}

void WriteJsonValue(JsonWriter& writer, const LegacyValue& value, int depth)
{
    // Bounds the recursion. Objects, lists and tables are held by shared pointers and could
    // contain themselves; without this the writer would not return. Anything below the limit is
    // written as null, so the JSON stays well formed.
    if (depth > LegacyObjectSerializer::kMaxDepth)
    {
        writer.Null();
        return;
    }
    // A float is widened to double before writing, so 0.1f appears as 0.10000000149011612 and not
    // as 0.1.
    if (value.Is<bool>())
        writer.Bool(value.As<bool>());
    else if (value.Is<int32_t>())
        writer.Int(value.As<int32_t>());
    else if (value.Is<float>())
        writer.Double(double(value.As<float>()));
    else if (value.Is<double>())
        writer.Double(value.As<double>());
    else if (value.Is<std::string>())
    {
        const std::string& text = value.As<std::string>();
        writer.String(text.c_str(), rapidjson::SizeType(text.size()));
    }
    else if (value.Is<LegacyDataObjectPtr>() && value.As<LegacyDataObjectPtr>())
    {
        // An empty object, list or table pointer fails its condition and reaches the last branch,
        // which writes null. The entries come from an unordered map, so the order of the names is
        // not fixed.
        writer.StartObject();
        for (const auto& [key, inner] : value.As<LegacyDataObjectPtr>()->GetKeys())
        {
            writer.Key(key.c_str(), rapidjson::SizeType(key.size()));
            WriteJsonValue(writer, inner, depth + 1);
        }
        writer.EndObject();
    }
    else if (value.Is<LegacyListPtr>() && value.As<LegacyListPtr>())
    {
        // Elements keep their order, since a list's meaning lies in its positions.
        writer.StartArray();
        for (const LegacyValue& element : *value.As<LegacyListPtr>())
            WriteJsonValue(writer, element, depth + 1);
        writer.EndArray();
    }
    else if (value.Is<LegacyTablePtr>() && value.As<LegacyTablePtr>())
        WriteJsonTable(writer, *value.As<LegacyTablePtr>(), depth);
    else
        writer.Null();
}

// Text of one parameter in the string format. Null and nested kinds give an empty text, which
// still takes up its place between two markers, so later parameters do not shift.
std::string TextForm(const LegacyValue& value)
{
    if (value.Is<std::string>())
        return value.As<std::string>();
    if (value.Is<bool>())
        return value.As<bool>() ? "True" : "False";
    if (value.Is<int32_t>())
        return std::to_string(value.As<int32_t>());
    if (value.Is<double>())
        return LegacyFormatNumber(value.As<double>());
    if (value.Is<float>())
        return LegacyFormatNumber(value.As<float>());
    return std::string();
}
} // namespace legacyops_detail

// Shows a refusal on the console and also passes it to DebugMessage. It does not throw, so callers
// have to return by themselves.
void LegacyServerClient::ErrorTrace(const std::string& text)
{
    LegacyConsole::WriteLine(false, "**********************************************");
    LegacyConsole::WriteLine(false, "[legacy client] request refused:");
    LegacyConsole::WriteLine(false, text);
    LegacyConsole::WriteLine(false, "**********************************************");
    DebugMessage(text);
}

// An empty room table is taken to mean that the list has not arrived yet. Requests that depend on
// it call this first and give up when it returns false.
bool LegacyServerClient::CheckRoomList()
{
    if (!GetRoomTable()->empty())
        return true;
    ErrorTrace("The room list is empty: ask for it (sign in) before this request.");
    return false;
}

// Room ids start at 0, and a negative active id means no room. The id is loaded atomically because
// it can be changed from another thread.
bool LegacyServerClient::CheckJoin()
{
    if (m_ActiveRoomId.load() >= 0)
        return true;
    ErrorTrace("No room has been joined yet.");
    return false;
}

void LegacyServerClient::SendLogin(const std::string& realm, const std::string& userName, const std::string& password)
{
    using namespace LegacyLiterals;
    // Escaped, so that a quote or a less-than in a name cannot add attributes or elements.
    const std::string body = std::string(Body::kLoginRealm) + LegacyEntities::Escape(realm) + Body::kLoginName +
                             LegacyEntities::Escape(userName) + Body::kLoginPassword +
                             LegacyEntities::Escape(password) + Body::kLoginEnd;
    // No state check comes first, because signing in is what has to happen before the room list
    // exists.
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kLogin, 0, body);
}

void LegacyServerClient::SendLogout()
{
    using namespace LegacyLiterals;
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kLogout, -1, std::string());
}

void LegacyServerClient::SendTokenRequest()
{
    using namespace LegacyLiterals;
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kToken, -1, std::string());
}

void LegacyServerClient::SendRoomListRequest()
{
    using namespace LegacyLiterals;
    // CheckRoomList is not called here: it would refuse the very request for the list while the
    // table is still empty.
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kRoomList, m_ActiveRoomId.load(), std::string());
}

void LegacyServerClient::SendRoundTripRequest()
{
    using namespace LegacyLiterals;
    {
        // The start time is stored before sending, because the answer may come back before the
        // send returns. The inner scope releases the lock first, so it is not held during the
        // send. A steady clock keeps changes of the system time out of the measurement.
        std::lock_guard<std::mutex> lock(m_StateLock);
        m_RoundTripStart = std::chrono::steady_clock::now();
    }
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kRoundTrip, m_ActiveRoomId.load(), std::string());
}

void LegacyServerClient::JoinRoom(const LegacyKey& room, const std::string& password, int32_t spectator,
                                  bool doNotLeave, int32_t roomToLeave)
{
    using namespace LegacyLiterals;
    // While one join awaits its answer, a further one is dropped without a message.
    if (!CheckRoomList() || m_Joining)
        return;
    int32_t id = -1;
    // A numeric id is used as given and is not looked up in the table. A text is compared with the
    // room names, and the first match wins.
    if (const int32_t* number = std::get_if<int32_t>(&room))
        id = *number;
    else
    {
        const std::string& name = std::get<std::string>(room);
        for (const auto& [roomId, entry] : *GetRoomTable())
            if (entry && entry->GetName() == name)
            {
                id = roomId;
                break;
            }
    }
    // Reached when no name matched, and also when the caller passed -1 itself.
    if (id == -1)
    {
        DebugMessage("Join: no such room");
        return;
    }
    // Read once, so that the leave flag, the room to leave and the message header agree even if
    // the active room changes meanwhile.
    const int32_t active = m_ActiveRoomId.load();
    const char* leave = (doNotLeave || active == -1) ? kFalse : kTrue;
    // With room 5 active, a roomToLeave of 3 sends 3 and a roomToLeave of -1 sends 5. With no
    // active room it is -1 and the flag is false. When doNotLeave is set, the id is still sent but
    // the flag is false.
    const int32_t leaving = active == -1 ? -1 : (roomToLeave >= 0 ? roomToLeave : active);
    const std::string body = std::string(Body::kJoinRoom) + std::to_string(id) + Body::kJoinPassword +
                             LegacyEntities::Escape(password) + Body::kJoinSpectator + std::to_string(spectator) +
                             Body::kJoinLeave + leave + Body::kJoinOld + std::to_string(leaving) + Body::kEnd;
    // Set before sending: the answer can arrive (and clear it on the reader thread) before the
    // send returns.
    m_Joining = true;
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kJoin, active, body);
}

// The room id is used exactly as given, both in the body and in the header; -1 does not stand for
// the active room here. The active id is not changed by sending.
void LegacyServerClient::LeaveRoom(int32_t roomId)
{
    using namespace LegacyLiterals;
    if (!CheckRoomList() || !CheckJoin())
        return;
    const std::string body = std::string(Body::kLeaveRoom) + std::to_string(roomId) + Body::kEnd;
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kLeave, roomId, body);
}

void LegacyServerClient::SendRoomMessage(const std::string& message, int32_t roomId)
{
    using namespace LegacyLiterals;
    if (!CheckRoomList() || !CheckJoin())
        return;
    // -1 selects the active room. CheckJoin has just seen a valid one, so this normally yields a
    // real id.
    if (roomId == -1)
        roomId = m_ActiveRoomId.load();
    const std::string body = std::string(Body::kTextOpen) + LegacyEntities::Escape(message) + Body::kTextClose;
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kRoomMessage, roomId, body);
}

void LegacyServerClient::SendPrivateMessage(const std::string& message, int32_t recipientId, int32_t roomId)
{
    using namespace LegacyLiterals;
    if (!CheckRoomList() || !CheckJoin())
        return;
    if (roomId == -1)
        roomId = m_ActiveRoomId.load();
    // The recipient goes into the body and the room into the header. Only the message is escaped,
    // as the id is a number.
    const std::string body = std::string(Body::kPrivateOpen) + std::to_string(recipientId) + Body::kPrivateText +
                             LegacyEntities::Escape(message) + Body::kTextClose;
    SendXmlMessage({{kTypeAttribute, kSystemType}}, Request::kPrivateMessage, roomId, body);
}

void LegacyServerClient::SendExtensionMessage(const std::string& extension, const std::string& command,
                                              const LegacyExtensionParams& params, const std::string& format,
                                              int32_t roomId)
{
    using namespace LegacyLiterals;
    // Joining is not required here, unlike for room messages. Without a joined room, a roomId of
    // -1 therefore stays negative in the message.
    if (!CheckRoomList())
        return;
    if (roomId == -1)
        roomId = m_ActiveRoomId.load();
    // XML and JSON carry parameters by name and need a table, while the string format carries them
    // by position and needs a list. A mismatch is reported and nothing is sent.
    const bool mapForm = format == kXmlFormat || format == kJsonFormat;
    if (mapForm && std::holds_alternative<LegacyList>(params))
    {
        DebugMessage("Extension parameters must be a map for this format");
        return;
    }
    if (format == kStringFormat && std::holds_alternative<LegacyTable>(params))
    {
        DebugMessage("Extension parameters must be a list for the string format");
        return;
    }
    if (format == kXmlFormat)
    {
        // The name, command and parameters are wrapped in one object and serialized whole. Put
        // raises an error on a repeated key, so a table holding both 1 and the text 1 fails here,
        // before sending.
        LegacyDataObject object;
        object.Put(std::string(Body::kExtensionNameKey), extension);
        object.Put(std::string(Body::kExtensionCommandKey), command);
        // Parameters that are not a table, having passed the checks above, are sent as an empty
        // table, so the key is present either way.
        const LegacyTable* table = std::get_if<LegacyTable>(&params);
        object.PutTable(std::string(Body::kExtensionParamsKey), table ? *table : LegacyTable());
        const std::string body = std::string(Body::kExtensionOpen) + LegacyObjectSerializer::Instance().Serialize(object) +
                                 Body::kExtensionClose;
        SendXmlMessage({{kTypeAttribute, kExtensionType}}, Request::kExtension, roomId, body);
    }
    else if (format == kStringFormat)
    {
        // The message starts and ends with the marker: marker, type, marker, extension, marker,
        // command, marker, room, marker, then each parameter followed by its own marker. With no
        // parameters it ends after the room.
        std::string text;
        text += kStringMarker;
        text += std::string(kExtensionType) + kStringMarker + extension + kStringMarker + command + kStringMarker +
                std::to_string(roomId) + kStringMarker;
        if (const LegacyList* list = std::get_if<LegacyList>(&params))
            for (const LegacyValue& element : *list)
                text += legacyops_detail::TextForm(element) + kStringMarker;
        SendStringMessage(text);
    }
    else if (format == kJsonFormat)
    {
        rapidjson::StringBuffer buffer;
        legacyops_detail::JsonWriter writer(buffer);
        writer.StartObject();
        writer.Key(Json::kTypeKey);
        writer.String(kExtensionType);
        writer.Key(Json::kBodyKey);
        writer.StartObject();
        writer.Key(Json::kNameKey);
        writer.String(extension.c_str(), rapidjson::SizeType(extension.size()));
        writer.Key(Json::kCommandKey);
        writer.String(command.c_str(), rapidjson::SizeType(command.size()));
        writer.Key(Json::kRoomKey);
        writer.Int(roomId);
        writer.Key(Json::kParamsKey);
        const LegacyTable* table = std::get_if<LegacyTable>(&params);
        // Depth starts at 0 for the parameter table, so its direct values are at depth 1. The two
        // enclosing objects are not counted.
        legacyops_detail::WriteJsonTable(writer, table ? *table : LegacyTable(), 0);
        writer.EndObject();
        writer.EndObject();
        SendJsonMessage(std::string(buffer.GetString(), buffer.GetSize()));
    }
}

LegacyRoomPtr LegacyServerClient::GetActiveRoom()
{
    if (!CheckRoomList() || !CheckJoin())
        return nullptr;
    // Holding the table pointer keeps find and end on the same table for the whole lookup.
    const LegacyRoomTablePtr rooms = GetRoomTable();
    auto it = rooms->find(m_ActiveRoomId.load());
    // Null can mean a refused state, which has been traced, or an active id missing from the
    // table, which has not.
    return it == rooms->end() ? nullptr : it->second;
}

std::string LegacyServerClient::GetVersionText() const
{
    using namespace LegacyLiterals::Body;
    return std::to_string(kMajorVersion) + kVersionSeparator + std::to_string(kMinorVersion) + kVersionSeparator +
           std::to_string(kSubVersion);
}
