// Sections: framing; dispatch; session and sign-in; rooms; messages and variables; world
// helpers.
#include "Tools/GameServer/BinaryProtocolService.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/PacketFlags.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/Requests.h"
#include "Runtime/Core/Logging.h"
#include "Tools/GameServer/RequestValues.h"


#include <algorithm>
#include <cstdio>
#include <exception>

namespace gameserver
{
namespace binaryservice_detail
{
namespace Key = ProtocolLiterals::ContentKey;
namespace Packet = ProtocolLiterals::Packet;
namespace Action = ProtocolLiterals::SystemAction;

// Error codes the server answers with (their texts live in the client's error table).
constexpr int16_t kErrorRealmUnknown = 1;
constexpr int16_t kErrorBadCredentials = 2;
constexpr int16_t kErrorAlreadySignedIn = 3;
constexpr int16_t kErrorNotSignedIn = 4;
constexpr int16_t kErrorNameTaken = 5;
constexpr int16_t kErrorRoomUnknown = 20;
constexpr int16_t kErrorRoomFull = 21;
constexpr int16_t kErrorRoomPassword = 22;
constexpr int16_t kErrorAlreadyInRoom = 23;

// The dealer tables' clock: the steady clock in milliseconds.
int64_t NowMs(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now())
{
    // The count is whole milliseconds since the steady clock's own epoch, so a value means
    // something only when compared with another from the same clock, not as a time of day.
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}
} // namespace binaryservice_detail

using namespace binaryservice_detail;

// Creates the fixed set of rooms from the options. The clock is held as a callable, which
// first-room requests and departures read for the current time, while ticks use the time handed to
// them.
BinaryProtocolService::BinaryProtocolService(ServerLoop& loop, const GameServerOptions& options)
    : m_Loop(loop), m_Options(options), m_ClockMs([] { return NowMs(); }), m_FirstRoomTable(options.seed)
{
    // Ids start at 1 and follow the order of the configured rooms, so three rooms become 1, 2 and
    // 3. That leaves -1 free to mean that no room was named.
    int32_t id = 1;
    for (const RoomConfig& config : options.rooms)
    {
        Room room;
        room.id = id;
        room.name = config.name;
        room.group = config.group;
        room.maxUsers = config.maxUsers;
        room.password = config.password;
        m_Rooms[id] = std::move(room);
        ++id;
    }
}

BinaryProtocolService::~BinaryProtocolService() = default;

// ---- Framing ---------------------------------------------------------------------------------

void BinaryProtocolService::OnOpen(ConnectionId id)
{
    // HandlePacket drops packets whose id has no record here, so this must run before the first
    // data of a link. OpenExternal calls it too, which puts both kinds of link in one session
    // table.
    m_Sessions[id] = Session{};
    ++m_Stats.connections;
}

// Reads as many whole frames as the bytes hold and returns how many bytes they took. An incomplete
// frame at the end is not counted, so the caller has to present those bytes again with more behind
// them. A result of -1 means the stream cannot be followed any further.
ptrdiff_t BinaryProtocolService::OnData(ConnectionId id, const uint8_t* data, size_t size)
{
    size_t used = 0;
    while (used < size)
    {
        const uint8_t* at = data + used;
        const size_t left = size - used;
        const PacketFlags flags = PacketFlags::Decode(at[0]);
        // A frame is one flags byte, a length of two or four bytes, and the body. The length can't
        // be read until all its bytes have arrived.
        const size_t lengthBytes = flags.IsBigSized ? 4 : 2;
        if (left < 1 + lengthBytes)
            break;
        // The length comes with its high byte first: the bytes 0x01 0x2C give 1 * 256 + 44 = 300.
        int64_t length = 0;
        for (size_t i = 0; i < lengthBytes; ++i)
            length = (length << 8) | at[1 + i];
        // A four-byte length is read as a signed number, so 0xFFFFFFFF becomes -1 and the range
        // check below refuses it.
        if (flags.IsBigSized)
            length = int32_t(uint32_t(length));
        // A client never sends more than the maximum it was given; compression of a small
        // body adds a few bytes at most. Anything else is a broken or hostile stream.
        if (length < 0 || length > int64_t(m_Options.maxMessageSize) + 1024)
        {
            ++m_Stats.badPackets;
            return -1;
        }
        // The body is still on its way. Nothing has been added to used, so the next call starts
        // again at this frame's flags byte.
        if (left < 1 + lengthBytes + size_t(length))
            break;
        const uint8_t* body = at + 1 + lengthBytes;
        // Counted before the body is decoded or handled, so the early return after a handler
        // closes the link already includes this frame. With a two-byte length of 300 it adds 1 + 2
        // + 300 = 303.
        used += 1 + lengthBytes + size_t(length);
        ObjectPtr packet;
        try
        {
            if (flags.IsEncrypted)
                throw std::runtime_error("encrypted bodies are not offered by this server");
            WireBuffer buffer(std::vector<uint8_t>(body, body + length));
            if (flags.IsCompressed)
            {
                buffer.Uncompress(size_t(m_Options.maxMessageSize)); // bounded: no inflate bombs
            }
            packet = TypedObject::FromBinary(buffer);
        }
        catch (const std::exception& error)
        {
            ++m_Stats.badPackets;
            WarningString(("GameServer: dropped a bad packet: " + std::string(error.what())).c_str());
            return -1;
        }
        ++m_Stats.packetsIn;
        // A handler that throws costs only its own request: the frame was decoded whole and the
        // next one starts at a known place. A body that fails to decode ends the stream instead,
        // through the -1 above.
        try
        {
            HandlePacket(id, packet);
        }
        catch (const std::exception& error)
        {
            ++m_Stats.badPackets;
            WarningString(("GameServer: request failed: " + std::string(error.what())).c_str());
        }
        if (!m_Sessions.count(id))
            return ptrdiff_t(used); // the handler closed the connection
    }
    return ptrdiff_t(used);
}

// Adds a link that exchanges decoded packets through callbacks instead of framed bytes through the
// loop. Sessions of both kinds share one table, so the ids counted here must stay apart from the
// loop's ids. The link is stored before OnOpen so that a send to the new id already finds its
// callbacks.
ConnectionId BinaryProtocolService::OpenExternal(ExternalLink link)
{
    const ConnectionId id = m_NextExternal++;
    m_External[id] = std::move(link);
    OnOpen(id);
    return id;
}

// Joins the path of OnData at the point where a packet has been decoded. From HandlePacket on, the
// two kinds of link are treated alike, including how a failed request is counted and logged.
void BinaryProtocolService::ExternalPacket(ConnectionId id, const ObjectPtr& packet)
{
    if (!m_External.count(id))
        return;
    ++m_Stats.packetsIn;
    try
    {
        HandlePacket(id, packet);
    }
    catch (const std::exception& error)
    {
        ++m_Stats.badPackets;
        WarningString(("GameServer: request failed: " + std::string(error.what())).c_str());
    }
}

// The link is erased before OnClose runs, so nothing sent during the clean-up goes to its
// callbacks, and a second call for the same id does nothing.
void BinaryProtocolService::CloseExternal(ConnectionId id)
{
    if (!m_External.erase(id))
        return;
    OnClose(id);
}

// Asks a link to close. For an external link this only runs its callback; the entry and the
// session stay until CloseExternal is called. For a loop link, flushed lets queued bytes leave
// first, which Kick needs for the notice it has just sent.
void BinaryProtocolService::CloseLink(ConnectionId id, bool flushed)
{
    auto external = m_External.find(id);
    if (external != m_External.end())
    {
        // The WebSocket closing handshake goes out after what was sent before it.
        if (external->second.close)
            external->second.close();
        return;
    }
    if (flushed)
        m_Loop.CloseWhenFlushed(id);
    else
        m_Loop.Close(id);
}

// Wraps the content in the envelope that HandlePacket reads on the way in: controller, action and
// parameters. An external link receives that object as it is; any other link receives it
// serialised, compressed when large, and framed.
void BinaryProtocolService::SendPacket(ConnectionId id, int32_t controller, int32_t action, const ObjectPtr& content)
{
    auto packet = TypedObject::NewInstance();
    packet->PutByte(Packet::kControllerIdKey, uint8_t(controller));
    packet->PutShort(Packet::kActionIdKey, int16_t(action));
    packet->PutObject(Packet::kParametersKey, content);
    auto external = m_External.find(id);
    if (external != m_External.end())
    {
        ++m_Stats.packetsOut;
        if (external->second.send)
            external->second.send(packet);
        return;
    }
    WireBuffer body = packet->ToBinary();
    // The comparison is strict, so a body exactly as long as the threshold goes out uncompressed.
    // The client is told the same threshold in OnSessionOpen.
    const bool compressed = int64_t(body.Bytes().size()) > m_Options.compressionThreshold;
    if (compressed)
        body.Compress();
    const std::vector<uint8_t>& bytes = body.Bytes();
    // 65535 is the largest length two bytes can hold. The size is taken after compression, so a
    // body of 70000 bytes that shrinks to 30000 still gets the short header.
    const bool big = bytes.size() > 65535;
    PacketFlags flags(false, compressed, false, big);
    std::vector<uint8_t> frame;
    // The five extra bytes are the longest header: one for the flags and four for the length.
    frame.reserve(bytes.size() + 5);
    frame.push_back(flags.Encode());
    const uint32_t length = uint32_t(bytes.size());
    // High byte first, as OnData reads it: a length of 70000 goes out as 00 01 11 70.
    if (big)
        for (int shift = 24; shift >= 0; shift -= 8)
            frame.push_back(uint8_t(length >> shift));
    else
    {
        frame.push_back(uint8_t(length >> 8));
        frame.push_back(uint8_t(length));
    }
    frame.insert(frame.end(), bytes.begin(), bytes.end());
    ++m_Stats.packetsOut;
    m_Loop.Send(id, frame.data(), frame.size());
}

void BinaryProtocolService::SendSystem(ConnectionId id, int32_t action, const ObjectPtr& content)
{
    SendPacket(id, Packet::kSystemControllerId, action, content);
}

// A negative room id leaves the key out of the message. This mirrors HandleExtension, which reads
// a missing key as -1, so an answer to a request that named no room names none either.
BinaryProtocolService::ObjectPtr BinaryProtocolService::ExtensionMessage(const std::string& command, const ObjectPtr& params, int32_t roomId)
{
    auto message = TypedObject::NewInstance();
    message->PutText(Key::kExtensionCommandKey, command);
    message->PutObject(Key::kExtensionParametersKey, params);
    if (roomId >= 0)
        message->PutInt(Key::kExtensionRoomIdKey, roomId);
    return message;
}

void BinaryProtocolService::SendExtension(ConnectionId id, const ObjectPtr& content)
{
    SendPacket(id, Packet::kExtensionControllerId, Action::kExtension, content);
}

// The failure goes back under the action of the request it answers, and the error code key in the
// content marks it as a failure. The params are the words belonging to the error, such as the
// room's or the user's name.
void BinaryProtocolService::SendError(ConnectionId id, int32_t action, int16_t code,
                                      const std::vector<std::string>& params)
{
    auto reply = TypedObject::NewInstance();
    reply->PutShort(Key::kErrorCodeKey, code);
    reply->PutTextArray(Key::kErrorParamsKey, params);
    SendSystem(id, action, reply);
}

// Members whose link has dropped but who may still resume have connection 0 and are passed over;
// the message is not kept for them. LeaveRoom passes -1 as exceptUser when nobody is to be left
// out.
void BinaryProtocolService::ToRoom(const Room& room, int32_t action, const ObjectPtr& content, int32_t exceptUser)
{
    for (int32_t userId : room.users)
    {
        if (userId == exceptUser)
            continue;
        auto it = m_Users.find(userId);
        if (it != m_Users.end() && it->second.connection)
            SendSystem(it->second.connection, action, content);
    }
}

// ---- Dispatch --------------------------------------------------------------------------------

void BinaryProtocolService::HandlePacket(ConnectionId id, const ObjectPtr& packet)
{
    // The handlers get a reference to the session stored here, and OnClose erases that entry. A
    // handler must not use the session again once it has closed its own link.
    auto sit = m_Sessions.find(id);
    if (sit == m_Sessions.end())
        return;
    const int32_t controller = packet->GetByte(Packet::kControllerIdKey);
    const int32_t action = packet->GetShort(Packet::kActionIdKey);
    ObjectPtr content = packet->GetObject(Packet::kParametersKey);
    if (!content)
        content = TypedObject::NewInstance();
    // The extension controller carries a single kind of request, so the packet's own action id
    // plays no part and the request is counted under kExtension. Any other controller value is
    // handled as a system request.
    if (controller == Packet::kExtensionControllerId)
    {
        ++m_Stats.requestsByAction[Action::kExtension];
        HandleExtension(id, sit->second, content);
        return;
    }
    // Counted before the action is looked at, so the statistics also include requests that
    // HandleSystem goes on to ignore.
    ++m_Stats.requestsByAction[action];
    HandleSystem(id, sit->second, action, content);
}

void BinaryProtocolService::HandleSystem(ConnectionId id, Session& session, int32_t action, const ObjectPtr& content)
{
    if (action != Action::kSessionOpen && !session.opened)
        return; // nothing but the handshake before the session is open
    switch (action)
    {
    case Action::kSessionOpen:
        OnSessionOpen(id, session, content);
        break;
    case Action::kSignIn:
        OnSignIn(id, session, content);
        break;
    case Action::kSignOut:
        OnSignOut(id, session, content);
        break;
    case Action::kRoomJoin:
        OnRoomJoin(id, session, content);
        break;
    case Action::kRoomLeave:
        OnRoomLeave(id, session, content);
        break;
    case Action::kGenericMessage:
        OnGenericMessage(id, session, content);
        break;
    case Action::kRoomVariables:
        OnRoomVariables(id, session, content);
        break;
    case Action::kUserVariables:
        OnUserVariables(id, session, content);
        break;
    case Action::kManualDisconnect:
        // This does not close the link. It marks the coming close as intended, so OnClose removes
        // the user at once instead of keeping the seat in the room for a reconnect.
        if (User* user = UserOf(session))
            user->manualDisconnect = true;
        break;
    case Action::kPingPong:
        SendSystem(id, Action::kPingPong, TypedObject::NewInstance());
        break;
    default:
        break; // actions this server does not offer are ignored
    }
}

// Offers the command to one handler after another, and the first that takes it ends the search:
// the dealer hook, the table screens, the three-card screens, the second table, the first room,
// and last the broadcast or echo. The order matters where two handlers know the same command. A
// request without a signed-in user is dropped with no reply.
void BinaryProtocolService::HandleExtension(ConnectionId id, Session& session, const ObjectPtr& content)
{
    User* user = UserOf(session);
    if (!user)
        return;
    const std::string command = content->GetText(Key::kExtensionCommandKey).value_or(std::string());
    ObjectPtr params = content->GetObject(Key::kExtensionParametersKey);
    if (!params)
        params = TypedObject::NewInstance();
    const int32_t roomId = content->ContainsKey(Key::kExtensionRoomIdKey) ? content->GetInt(Key::kExtensionRoomIdKey) : -1;
    const std::vector<RequestValue> values = RequestValuesOf(*params);
    const std::map<std::string, std::string> texts = IntAndTextValues(values);
    // This step does not end the handling. The flag goes into params, which the echo at the bottom
    // sends back; values was taken beforehand, so the table handlers do not see the flag among
    // them.
    if (const std::optional<bool> errorFlag = m_Game.HandleNewerCommand(user->name, command, texts, values))
        params->PutBool(GameLiterals::UIFramework::kSwitchErrorFlagKey, *errorFlag);
    // A request that names no room is taken to mean the room joined last: with rooms 2 and then 5
    // joined, it is room 5. An id that matches no room gives null.
    const Room* inRoom = roomId >= 0 ? RoomById(roomId) : (user->rooms.empty() ? nullptr : RoomById(user->rooms.back()));
    // The scripted tables keep each room's seats apart: a seat taken in one is no seat of another's.
    const std::string roomName = inRoom ? inRoom->name : std::string();
    // A dealer room's table answers its screen's requests.
    if (m_DealerHook)
    {
        const Room* room = inRoom;
        std::vector<TableScreenReply> answers;
        // The hook's true result settles the request even when answers is empty; the client then
        // gets neither a reply nor an echo.
        if (room && m_DealerHook(user->name, room->name, command, values, &answers))
        {
            for (const TableScreenReply& answer : answers)
                SendExtension(id, ExtensionMessage(answer.command, answer.params, roomId));
            return;
        }
    }
    // The scripted screens' tables play in the server's table rooms (or, for a client that names
    // no room, in none): a request from another room, the lobby's, made a table there, which the
    // tables file then listed as a room no lobby shows. It is refused, the keep-alive left alone.
    if (inRoom && inRoom->group != kTableRoomGroup && (TableScreenScript::Handles(command) || ThreeCardScreenScript::Handles(command)))
    {
        if (command != GameLiterals::TableScreen::kCmdKeepAlive && command != GameLiterals::ThreeCardTable::kCmdKeepAlive)
        {
            const TableScreenReply refusal = TableScreenScript::NoTableHere(command);
            SendExtension(id, ExtensionMessage(refusal.command, refusal.params, roomId));
        }
        return;
    }
    // The first table screen's requests get its replies and no echo.
    if (TableScreenScript::Handles(command))
    {
        // Indexing by name creates the room's table on its first request. From then on
        // ScriptedSeats reports this table's real seats instead of the starting ones. A request
        // without any room uses the table under the empty name.
        const std::vector<TableScreenReply> answers = m_TableScreens[roomName].Answer(m_Game.SharedLedger(), user->name, command, values);
        for (const TableScreenReply& answer : answers)
            SendExtension(id, ExtensionMessage(answer.command, answer.params, roomId));
        // The scripted hand that a sit-down deals and the user's action ends (on a later tick).
        for (const TableScreenReply& next : m_TableHand.Follow(user->name, command, answers))
            SendExtension(id, ExtensionMessage(next.command, next.params, roomId));
        // The chips are written back after the answers above were built, so those still carry the
        // earlier figure and the table's next answer starts from the settled one.
        if (const std::optional<double> chips = m_TableHand.TakeSettled(user->name))
            m_TableScreens[roomName].SetChips(user->name, *chips);
        return;
    }
    // The three-card table screen's requests get its replies and no echo.
    if (ThreeCardScreenScript::Handles(command))
    {
        for (const TableScreenReply& answer : m_ThreeCardScreens[roomName].Answer(user->name, command, values))
            SendExtension(id, ExtensionMessage(answer.command, answer.params, roomId));
        return;
    }
    // The second table's requests get its replies and no echo.
    if (Table2ScreenScript::Handles(command))
    {
        // A single instance serves every room here, unlike the two screens above, which keep a
        // table for each room name.
        for (const TableScreenReply& answer : m_Table2Screen.Answer(user->name, command, values))
            SendExtension(id, ExtensionMessage(answer.command, answer.params, roomId));
        return;
    }
    // The first room's requests get its messages (to the asker or the whole room) and no echo.
    if (m_Options.scriptedFirstRoom ? FirstRoomNewerScript::Handles(command) : FirstRoomNewerTable::Handles(command))
    {
        // The option chooses between the fixed script and the table that plays with the shared
        // ledger and the clock. Without a room nothing is sent, and the request still ends here
        // without an echo.
        if (const Room* room = roomId >= 0 ? RoomById(roomId) : (user->rooms.empty() ? nullptr : RoomById(user->rooms.back())))
            SendFirstRoom(*room, id,
                          m_Options.scriptedFirstRoom ? m_FirstRoom.Answer(user->name, room->name, command, values)
                                                      : m_FirstRoomTable.Answer(m_Game.SharedLedger(), user->name, room->name, command, values, m_ClockMs()));
        return;
    }
    const ObjectPtr reply = ExtensionMessage(command, params, roomId);
    // "broadcast" goes to everyone in the named room; every other command is echoed back.
    if (command == "broadcast")
    {
        // Room ids start at 1, so a broadcast that names no room looks up -1 and reaches nobody.
        // The sender receives it like any other member.
        if (Room* room = RoomById(roomId))
            for (int32_t member : room->users)
            {
                auto it = m_Users.find(member);
                if (it != m_Users.end() && it->second.connection)
                    SendExtension(it->second.connection, reply);
            }
        return;
    }
    SendExtension(id, reply);
    // These follow the echo, so the client sees its own command answered before the table's
    // further messages. Texts and whole numbers are stored as different wire types, which is why
    // they come in two lists.
    for (const NewerReply& answer : m_Game.TableReplies(user->name, command, texts))
    {
        auto answerParams = TypedObject::NewInstance();
        for (const auto& [key, text] : answer.texts)
            answerParams->PutText(key, text);
        for (const auto& [key, value] : answer.longs)
            answerParams->PutLong(key, value);
        SendExtension(id, ExtensionMessage(answer.command, answerParams, roomId));
    }
}

// Sends a message that no request asked for, marked with the room the user joined last. It returns
// false when the user is unknown or has no link at the moment; nothing is stored here for a later
// attempt.
bool BinaryProtocolService::PushExtension(const std::string& userName, const std::string& command, const ObjectPtr& params)
{
    for (const auto& [userId, user] : m_Users)
        if (user.name == userName && user.connection)
        {
            SendExtension(user.connection, ExtensionMessage(command, params, user.rooms.empty() ? -1 : user.rooms.back()));
            return true;
        }
    return false;
}

// ---- Session and sign-in ---------------------------------------------------------------------

void BinaryProtocolService::OnSessionOpen(ConnectionId id, Session& session, const ObjectPtr& content)
{
    // Answers the handshake that HandleSystem demands before any other action. A token from an
    // earlier session can bring its user over to this link; otherwise the session starts with a
    // new token and no user.
    session.opened = true;
    session.token.clear();
    if (auto previous = content->GetText(Key::kSessionReconnectTokenKey))
    {
        for (auto& [userId, user] : m_Users)
            if (user.token == *previous && user.connection != id)
            {
                // The session comes back on the new link, with its rooms and its token. An old
                // link the server has not seen drop yet is closed without losing the user.
                if (user.connection)
                {
                    const ConnectionId old = user.connection;
                    auto oldSession = m_Sessions.find(old);
                    // The old session must lose its user before its link is closed. OnClose then
                    // finds no user behind that link, so it neither starts the reconnect wait nor
                    // removes the user who is moving to the new one.
                    if (oldSession != m_Sessions.end())
                        oldSession->second.userId = -1;
                    CloseLink(old, false);
                }
                // A link other than 0 is enough to stop the wait: OnTick looks at keptUntil only
                // for users without one.
                user.connection = id;
                session.token = user.token;
                session.userId = userId;
                break;
            }
    }
    // Reached without a token when none was offered or the offered one belongs to no user, for
    // instance after the reconnect time ran out. The reply then carries a different token from the
    // one the client sent.
    if (session.token.empty())
        session.token = NewToken();
    auto reply = TypedObject::NewInstance();
    reply->PutText(Key::kSessionTokenKey, session.token);
    reply->PutInt(Key::kSessionCompressionKey, m_Options.compressionThreshold);
    reply->PutInt(Key::kSessionMaxMessageKey, m_Options.maxMessageSize);
    SendSystem(id, Action::kSessionOpen, reply);
}

// Creates the user behind a session. The checks run from the realm to the password to the name,
// and the first that fails is the one reported. Nothing is stored until all have passed, so a
// refused client can try again on the same link.
void BinaryProtocolService::OnSignIn(ConnectionId id, Session& session, const ObjectPtr& content)
{
    if (session.userId >= 0)
        return SendError(id, Action::kSignIn, kErrorAlreadySignedIn);
    const std::string realm = content->GetText(Key::kSignInRealmKey).value_or(std::string());
    const std::string name = content->GetText(Key::kSignInUserNameKey).value_or(std::string());
    const std::string password = content->GetText(Key::kSignInPasswordKey).value_or(std::string());
    if (realm != m_Options.realm)
        return SendError(id, Action::kSignIn, kErrorRealmUnknown, {realm});
    // A listed name has to send the MD5 of this session's token followed by the password, so the
    // right answer differs from session to session. A name listed with an empty password has to
    // send an empty text.
    auto known = m_Options.passwords.find(name);
    if (name.empty() || (known != m_Options.passwords.end() &&
                         password != (known->second.empty() ? std::string() : Md5Hex(session.token + known->second))))
        return SendError(id, Action::kSignIn, kErrorBadCredentials, {name});
    // Users waiting for a reconnect are still in m_Users, so their names stay taken until they
    // sign out or their time runs out.
    for (auto& [userId, other] : m_Users)
        if (other.name == name)
            return SendError(id, Action::kSignIn, kErrorNameTaken, {name});
    User user;
    user.id = m_NextUserId++;
    user.name = name;
    // The user keeps a copy of the token because the session is erased when the link closes;
    // OnSessionOpen later looks for the user by it.
    user.token = session.token;
    user.connection = id;
    session.userId = user.id;
    // The id is copied because user is moved into the map on the next line and is not to be read
    // afterwards.
    const int32_t userId = user.id;
    m_Users[userId] = std::move(user);
    ++m_Stats.signedIn;

    auto rooms = TypedArray::NewInstance();
    for (auto& [roomId, room] : m_Rooms)
        rooms->AddArray(RoomArray(room));
    auto reply = TypedObject::NewInstance();
    reply->PutText(Key::kSignInRealmKey, realm);
    reply->PutText(Key::kSignInUserNameKey, name);
    reply->PutInt(Key::kSignInUserIdKey, userId);
    reply->PutShort(Key::kSignInLevelKey, 0);
    reply->PutArray(Key::kSignInRoomListKey, rooms);
    reply->PutShort(Key::kSignInReconnectSecondsKey, int16_t(m_Options.reconnectionSeconds));
    reply->PutObject(Key::kParametersKey, TypedObject::NewInstance());
    SendSystem(id, Action::kSignIn, reply);
}

// Ends the user but not the session: the link stays open with its token, so the client can sign in
// again without a new handshake. The reply is addressed by connection id, so it can follow the
// user's removal.
void BinaryProtocolService::OnSignOut(ConnectionId id, Session& session, const ObjectPtr&)
{
    if (session.userId < 0)
        return SendError(id, Action::kSignOut, kErrorNotSignedIn);
    const int32_t userId = session.userId;
    session.userId = -1;
    RemoveUser(userId);
    auto reply = TypedObject::NewInstance();
    reply->PutText(Key::kSignInRealmKey, m_Options.realm);
    SendSystem(id, Action::kSignOut, reply);
}

void BinaryProtocolService::OnClose(ConnectionId id)
{
    auto it = m_Sessions.find(id);
    if (it == m_Sessions.end())
        return;
    // Read before the erase, which destroys the session the iterator points to.
    const int32_t userId = it->second.userId;
    m_Sessions.erase(it);
    --m_Stats.connections;
    auto uit = m_Users.find(userId);
    // A user who has already resumed on another link has a different connection here, and the
    // close of the old link must leave that user alone.
    if (uit == m_Users.end() || uit->second.connection != id)
        return;
    User& user = uit->second;
    // A lost link keeps the user, with rooms and variables, and tells the other members nothing.
    // An announced disconnect, a kick, or a reconnect time of 0 removes the user at once.
    if (!user.manualDisconnect && m_Options.reconnectionSeconds > 0)
    {
        user.connection = 0;
        user.keptUntil = Clock::now() + std::chrono::seconds(m_Options.reconnectionSeconds);
        return;
    }
    RemoveUser(userId);
}

void BinaryProtocolService::OnTick(Clock::time_point now)
{
    // The ids are collected first because RemoveUser erases from m_Users, which must not happen
    // while the loop is walking it.
    std::vector<int32_t> expired;
    for (auto& [userId, user] : m_Users)
        if (user.connection == 0 && now >= user.keptUntil)
            expired.push_back(userId);
    for (int32_t userId : expired)
        RemoveUser(userId);
    for (const TableHandPush& push : m_TableHand.TakeDue(now))
        PushExtension(push.user, push.reply.command, push.reply.params);
    // Without the server's tick hook (which runs the first room with the other dealer tables,
    // on their clock) the first room keeps its own time.
    if (!m_TickHook)
        TickFirstRoom(NowMs(now));
    // The hook runs last, so the users whose time ran out are already gone and the due hand
    // messages are already sent when it starts.
    if (m_TickHook)
        m_TickHook(now);
}

// No request stands behind these messages, so the asker is 0 and SendFirstRoom delivers only those
// meant for the whole room.
void BinaryProtocolService::TickFirstRoom(int64_t now)
{
    // The first room's countdowns and results that ran out.
    for (auto& [roomName, messages] : m_FirstRoomTable.Tick(m_Game.SharedLedger(), now))
        if (const Room* room = RoomByName(roomName))
            SendFirstRoom(*room, 0, messages);
}

void BinaryProtocolService::DropAll()
{
    // Closing a link can lead to OnClose, which erases from m_Sessions, so the loop that closes
    // works on a copy of the ids.
    std::vector<ConnectionId> ids;
    for (auto& [id, session] : m_Sessions)
        ids.push_back(id);
    for (ConnectionId id : ids)
        CloseLink(id, false); // OnClose keeps what may be resumed
}

// Sends the user a notice with the reason and then closes the link. It returns false for an
// unknown name and for a user who has no link at the moment.
bool BinaryProtocolService::Kick(const std::string& userName, uint8_t reasonIndex)
{
    for (auto& [userId, user] : m_Users)
        if (user.name == userName && user.connection)
        {
            auto notice = TypedObject::NewInstance();
            notice->PutByte(Key::kNoticeReasonKey, reasonIndex);
            // Set before the close so that OnClose removes the user instead of waiting for a
            // reconnect. The link is copied for the same reason: the user may be gone once closing
            // has begun.
            user.manualDisconnect = true;
            const ConnectionId link = user.connection;
            SendSystem(link, Action::kClientDisconnection, notice);
            CloseLink(link, true);
            return true;
        }
    return false;
}

GameServerStats BinaryProtocolService::Stats() const
{
    return m_Stats;
}

// The counter keeps two tokens apart when the clock gives the same reading for both, and the time
// keeps them apart from those of an earlier run, where the counter began again.
std::string BinaryProtocolService::NewToken()
{
    return Md5Hex("session:" + std::to_string(++m_TokenCounter) + ":" +
                  std::to_string(Clock::now().time_since_epoch().count()));
}

// ---- Rooms -----------------------------------------------------------------------------------

void BinaryProtocolService::OnRoomJoin(ConnectionId id, Session& session, const ObjectPtr& content)
{
    User* user = UserOf(session);
    if (!user)
        return SendError(id, Action::kRoomJoin, kErrorNotSignedIn);
    // An id wins over a name when both are sent. With neither, the lookup is for a room with an
    // empty name.
    Room* room = content->ContainsKey(Key::kJoinIdKey) ? RoomById(content->GetInt(Key::kJoinIdKey))
                                                      : RoomByName(content->GetText(Key::kJoinNameKey).value_or(""));
    if (!room)
        return SendError(id, Action::kRoomJoin, kErrorRoomUnknown);
    // The order of the checks decides which refusal is reported: a member who joins again hears
    // that he is already inside, even if the room is full or the password is wrong.
    if (std::find(room->users.begin(), room->users.end(), user->id) != room->users.end())
        return SendError(id, Action::kRoomJoin, kErrorAlreadyInRoom, {room->name});
    if (int32_t(room->users.size()) >= room->maxUsers)
        return SendError(id, Action::kRoomJoin, kErrorRoomFull, {room->name});
    if (!room->password.empty() && content->GetText(Key::kJoinPasswordKey).value_or("") != room->password)
        return SendError(id, Action::kRoomJoin, kErrorRoomPassword, {room->name});
    // The old room is left only after all the checks have passed, so a refused join leaves the
    // user where he was.
    if (content->ContainsKey(Key::kJoinRoomToLeaveKey))
        if (Room* old = RoomById(content->GetInt(Key::kJoinRoomToLeaveKey)))
            if (std::find(old->users.begin(), old->users.end(), user->id) != old->users.end())
                LeaveRoom(*user, *old, true);

    // Membership is written in two places, the room's users and the user's rooms, and LeaveRoom
    // and RemoveUser have to undo both. Appending keeps the room joined last at the back, which
    // requests that name no room depend on. It comes before the reply so that the counts and the
    // list include the newcomer.
    room->users.push_back(user->id);
    user->rooms.push_back(room->id);
    auto users = TypedArray::NewInstance();
    // at() throws for an unknown id, so a room must not list a user who has left m_Users.
    // RemoveUser keeps to this by clearing the rooms before it erases the user.
    for (int32_t member : room->users)
        users->AddArray(UserArray(m_Users.at(member), room));
    auto reply = TypedObject::NewInstance();
    reply->PutArray(Key::kJoinRoomKey, RoomArray(*room));
    reply->PutArray(Key::kJoinUserListKey, users);
    SendSystem(id, Action::kRoomJoin, reply);

    // The members already inside get the newcomer's data, while NotifyUserCount tells those
    // outside only the new number. The newcomer is left out because the join reply has the full
    // list.
    auto entered = TypedObject::NewInstance();
    entered->PutInt(Key::kNoticeRoomIdKey, room->id);
    entered->PutArray(Key::kNoticeUserKey, UserArray(*user, room));
    ToRoom(*room, Action::kUserEnteredRoom, entered, user->id);
    NotifyUserCount(*room);
    // The first room's table as it stands, to the one who entered.
    SendFirstRoom(*room, id, FirstRoomJoined(user->name, room->name));
}

// Picks the same first room that HandleExtension picks for requests. All these places must follow
// the one option, or a user would sit at one table and play at the other.
std::vector<FirstRoomMessage> BinaryProtocolService::FirstRoomJoined(const std::string& user, const std::string& room)
{
    if (m_Options.scriptedFirstRoom)
        return m_FirstRoom.Joined(user, room);
    return m_FirstRoomTable.Joined(m_Game.SharedLedger(), user, room);
}

std::vector<FirstRoomMessage> BinaryProtocolService::FirstRoomLeft(const std::string& user, const std::string& room)
{
    if (m_Options.scriptedFirstRoom)
        return m_FirstRoom.Left(user, room);
    return m_FirstRoomTable.Left(m_Game.SharedLedger(), user, room, m_ClockMs());
}

// Delivers the messages in the order given, each either to the asker or to the whole room. An
// asker of 0 means nobody asked, and a message meant for the asker alone is then dropped.
void BinaryProtocolService::SendFirstRoom(const Room& room, ConnectionId asker, const std::vector<FirstRoomMessage>& messages)
{
    for (const FirstRoomMessage& message : messages)
    {
        const ObjectPtr packet = ExtensionMessage(message.command, message.params, room.id);
        if (!message.toRoom)
        {
            if (asker)
                SendExtension(asker, packet);
            continue;
        }
        for (int32_t member : room.users)
            if (auto it = m_Users.find(member); it != m_Users.end() && it->second.connection)
                SendExtension(it->second.connection, packet);
    }
}

// Tells connected users outside the room its new size; members follow it through the notices of
// who entered and left. Call it after the member list has changed, because it counts that list.
void BinaryProtocolService::NotifyUserCount(const Room& room)
{
    auto notice = TypedObject::NewInstance();
    notice->PutInt(Key::kNoticeRoomIdKey, room.id);
    notice->PutShort(Key::kNoticeUserCountKey, int16_t(room.users.size()));
    for (auto& [userId, user] : m_Users)
        if (user.connection && std::find(room.users.begin(), room.users.end(), userId) == room.users.end())
            SendSystem(user.connection, Action::kUserCountChange, notice);
}

void BinaryProtocolService::OnRoomLeave(ConnectionId, Session& session, const ObjectPtr& content)
{
    User* user = UserOf(session);
    if (!user || user->rooms.empty())
        return;
    // Without an id the room joined last is left. An unknown room, or one the user is not in, is
    // ignored without an error.
    Room* room = content->ContainsKey(Key::kRoomIdKey) ? RoomById(content->GetInt(Key::kRoomIdKey))
                                                       : RoomById(user->rooms.back());
    if (room && std::find(user->rooms.begin(), user->rooms.end(), room->id) != user->rooms.end())
        LeaveRoom(*user, *room, true);
}

// The notice goes out while the leaver is still a member, which is how he receives it too. After
// the two erases he counts as an outsider: NotifyUserCount sends him the new number, and the first
// room's messages about his leaving no longer reach him.
void BinaryProtocolService::LeaveRoom(User& user, Room& room, bool notifyLeaver)
{
    auto notice = TypedObject::NewInstance();
    notice->PutInt(Key::kNoticeRoomIdKey, room.id);
    notice->PutInt(Key::kNoticeUserKey, user.id);
    ToRoom(room, Action::kUserLeftRoom, notice, notifyLeaver ? -1 : user.id);
    std::erase(room.users, user.id);
    std::erase(user.rooms, room.id);
    NotifyUserCount(room);
    SendFirstRoom(room, 0, FirstRoomLeft(user.name, room.name));
}

// Takes a user out of the world on sign-out, on a final close or when the reconnect time is over.
// An unknown id does nothing.
void BinaryProtocolService::RemoveUser(int32_t userId)
{
    auto it = m_Users.find(userId);
    if (it == m_Users.end())
        return;
    User& user = it->second;
    // The hook runs while the user is still in his rooms and in m_Users, so what it looks up or
    // sends still finds him.
    if (m_GoneHook)
        m_GoneHook(user.name);
    // Everyone who shared a room hears once that the user is gone.
    std::vector<int32_t> told;
    auto notice = TypedObject::NewInstance();
    notice->PutInt(Key::kNoticeUserKey, userId);
    for (int32_t roomId : user.rooms)
        if (Room* room = RoomById(roomId))
        {
            std::erase(room->users, userId);
            // The told list spans all the rooms: a member who shares two rooms with the user gets
            // the notice in the first and is skipped in the second.
            for (int32_t member : room->users)
            {
                if (std::find(told.begin(), told.end(), member) != told.end())
                    continue;
                told.push_back(member);
                auto mit = m_Users.find(member);
                if (mit != m_Users.end() && mit->second.connection)
                    SendSystem(mit->second.connection, Action::kUserLost, notice);
            }
            SendFirstRoom(*room, 0, FirstRoomLeft(user.name, room->name));
        }
    // The user may go while the link stays, as on a sign-out. The session then must not keep the
    // id of a user who no longer exists.
    if (user.connection)
    {
        auto sit = m_Sessions.find(user.connection);
        if (sit != m_Sessions.end())
            sit->second.userId = -1;
    }
    // Copied because the erase destroys the user together with his room list. The counts go out
    // after it, so the removed user is not among those told.
    const std::vector<int32_t> rooms = user.rooms;
    m_Users.erase(it);
    --m_Stats.signedIn;
    for (int32_t roomId : rooms)
        if (Room* room = RoomById(roomId))
            NotifyUserCount(*room);
}

// ---- Messages and variables ------------------------------------------------------------------

void BinaryProtocolService::OnGenericMessage(ConnectionId id, Session& session, const ObjectPtr& content)
{
    // Type 0 goes to a room, type 1 to one user, and other types are dropped. The message is built
    // anew with the sender's id taken from the session, not from what the client wrote.
    User* user = UserOf(session);
    if (!user)
        return;
    const uint8_t type = content->GetByte(Key::kMessageTypeKey);
    auto message = TypedObject::NewInstance();
    message->PutByte(Key::kMessageTypeKey, type);
    message->PutInt(Key::kMessageSenderIdKey, user->id);
    message->PutText(Key::kMessageTextKey, content->GetText(Key::kMessageTextKey).value_or(std::string()));
    if (ObjectPtr params = content->GetObject(Key::kMessageParametersKey))
        message->PutObject(Key::kMessageParametersKey, params);
    if (type == 0)
    {
        Room* room = RoomById(content->GetInt(Key::kMessageRoomIdKey));
        if (!room || std::find(room->users.begin(), room->users.end(), user->id) == room->users.end())
            return;
        message->PutInt(Key::kMessageRoomIdKey, room->id);
        // Nobody is left out, so the sender gets his own line back along with the rest of the
        // room.
        ToRoom(*room, Action::kGenericMessage, message);
        return;
    }
    if (type == 1)
    {
        auto target = m_Users.find(content->GetInt(Key::kMessageRecipientKey));
        if (target == m_Users.end() || !target->second.connection)
            return;
        // The recipient may share no room with the sender and so may not know the id; the sender's
        // data goes along. With no room given, its player number is -1.
        message->PutArray(Key::kMessageSenderDataKey, UserArray(*user, nullptr));
        SendSystem(target->second.connection, Action::kGenericMessage, message);
        // The sender gets a copy as well, except when he wrote to himself and has just received it
        // as the recipient.
        if (target->second.connection != id)
            SendSystem(id, Action::kGenericMessage, message);
    }
}

// Applies a list of changes to the variables of a room or a user. The names in order must match
// the keys of table exactly, since RoomArray and UserArray look up each name with at(). A missing
// list changes nothing.
void BinaryProtocolService::SetVariables(std::map<std::string, ArrayPtr>& table, std::vector<std::string>& order,
                                         const ArrayPtr& list)
{
    for (int32_t i = 0; list && i < list->Size(); ++i)
    {
        ArrayPtr variable = list->GetArray(i);
        if (!variable)
            continue;
        const std::string name = variable->GetText(0).value_or(std::string());
        if (variable->GetByte(1) == 0) // the null kind removes the variable
        {
            table.erase(name);
            std::erase(order, name);
            continue;
        }
        // A new name goes to the end, and a changed one keeps its place: setting a, b and then a
        // again leaves a, b. Removing a and setting it once more gives b, a.
        if (!table.count(name))
            order.push_back(name);
        table[name] = variable;
    }
}

// Only a member may change a room's variables. The list is passed on as it came, removals
// included, so the members can apply the same changes; the sender gets it too, as the
// confirmation.
void BinaryProtocolService::OnRoomVariables(ConnectionId, Session& session, const ObjectPtr& content)
{
    User* user = UserOf(session);
    Room* room = RoomById(content->GetInt(Key::kRoomIdKey));
    if (!user || !room || std::find(room->users.begin(), room->users.end(), user->id) == room->users.end())
        return;
    ArrayPtr list = content->GetArray(Key::kVariableListKey);
    SetVariables(room->variables, room->variableOrder, list);
    auto update = TypedObject::NewInstance();
    update->PutInt(Key::kRoomIdKey, room->id);
    update->PutArray(Key::kVariableListKey, list ? list : TypedArray::NewInstance());
    ToRoom(*room, Action::kRoomVariables, update);
}

void BinaryProtocolService::OnUserVariables(ConnectionId id, Session& session, const ObjectPtr& content)
{
    User* user = UserOf(session);
    if (!user)
        return;
    ArrayPtr list = content->GetArray(Key::kVariableListKey);
    SetVariables(user->variables, user->variableOrder, list);
    auto update = TypedObject::NewInstance();
    update->PutInt(Key::kVariablesOwnerUserKey, user->id);
    update->PutArray(Key::kVariableListKey, list ? list : TypedArray::NewInstance());
    // The owner and everyone sharing a room with it, each once.
    std::vector<int32_t> told{user->id};
    SendSystem(id, Action::kUserVariables, update);
    for (int32_t roomId : user->rooms)
        if (Room* room = RoomById(roomId))
            for (int32_t member : room->users)
            {
                if (std::find(told.begin(), told.end(), member) != told.end())
                    continue;
                told.push_back(member);
                auto mit = m_Users.find(member);
                if (mit != m_Users.end() && mit->second.connection)
                    SendSystem(mit->second.connection, Action::kUserVariables, update);
            }
}

// ---- World helpers ---------------------------------------------------------------------------

BinaryProtocolService::User* BinaryProtocolService::UserOf(const Session& session)
{
    // A session without a user holds -1, which finds nothing and gives null. The pointer leads
    // into m_Users, so it must not be used after RemoveUser has erased the entry.
    auto it = m_Users.find(session.userId);
    return it == m_Users.end() ? nullptr : &it->second;
}

BinaryProtocolService::Room* BinaryProtocolService::RoomById(int32_t id)
{
    auto it = m_Rooms.find(id);
    return it == m_Rooms.end() ? nullptr : &it->second;
}

BinaryProtocolService::Room* BinaryProtocolService::RoomByName(const std::string& name)
{
    // Names are compared exactly and the first match is returned, so of two rooms with the same
    // name only one can be reached this way.
    for (auto& [id, room] : m_Rooms)
        if (room.name == name)
            return &room;
    return nullptr;
}

// Describes a room as a list without keys. The reader can go only by position, so an entry added
// or moved in the middle would shift the meaning of all that follow.
BinaryProtocolService::ArrayPtr BinaryProtocolService::RoomArray(const Room& room) const
{
    auto array = TypedArray::NewInstance();
    array->AddInt(room.id);
    array->AddText(room.name);
    array->AddText(room.group);
    array->AddBool(false);                  // spectators enabled
    array->AddBool(false);                  // second flag
    array->AddBool(!room.password.empty()); // password-protected
    array->Add(3, int16_t(room.users.size()));
    array->Add(3, int16_t(room.maxUsers));
    auto variables = TypedArray::NewInstance();
    // Walks the order list instead of the map, so the variables go out in the order they were
    // first set.
    for (const std::string& name : room.variableOrder)
        variables->AddArray(room.variables.at(name));
    array->AddArray(variables);
    return array;
}

BinaryProtocolService::ArrayPtr BinaryProtocolService::UserArray(const User& user, const Room* room) const
{
    auto array = TypedArray::NewInstance();
    array->AddInt(user.id);
    array->AddText(user.name);
    array->Add(3, int16_t(0)); // level
    // The player number is the user's place in the room's member list counted from 1, so the third
    // member gets 3. It stays -1 without a room or when the user is not in it.
    int16_t playerId = -1;
    if (room)
    {
        auto at = std::find(room->users.begin(), room->users.end(), user.id);
        if (at != room->users.end())
            playerId = int16_t(at - room->users.begin() + 1);
    }
    array->Add(3, playerId);
    auto variables = TypedArray::NewInstance();
    for (const std::string& name : user.variableOrder)
        variables->AddArray(user.variables.at(name));
    array->AddArray(variables);
    return array;
}

// Reports how many seats are taken at a room's scripted table, how many there are, and its stakes
// where the table has them. A table already in play answers before the starting figures are
// considered, and a room with no such table gives nullopt.
std::optional<TableSeats> BinaryProtocolService::ScriptedSeats(const std::string& room) const
{
    if (const auto table = m_TableScreens.find(room); table != m_TableScreens.end())
        return TableSeats{ table->second.SeatedCount(), TableScreenScript::kSeatCount, TableScreenScript::kRowStakes };
    if (const auto table = m_ThreeCardScreens.find(room); table != m_ThreeCardScreens.end())
        return TableSeats{ table->second.SeatedCount(), ThreeCardScreenScript::kSeatCount, ThreeCardScreenScript::kRowStakes };
    if (FirstRoomNewerTable::PlaysIn(room))
        return TableSeats{ m_Options.scriptedFirstRoom ? m_FirstRoom.SeatedCount(room) : m_FirstRoomTable.SeatedCount(room), FirstRoomNewerTable::kSeats, std::nullopt };
    // Before anyone reached it, a table's scripted players are seated already.
    if (room == TableScreenScript::kTableName)
        return TableSeats{ TableScreenScript().SeatedCount(), TableScreenScript::kSeatCount, TableScreenScript::kRowStakes };
    if (room == ThreeCardScreenScript::kTableName)
        return TableSeats{ ThreeCardScreenScript().SeatedCount(), ThreeCardScreenScript::kSeatCount, ThreeCardScreenScript::kRowStakes };
    return std::nullopt;
}
} // namespace gameserver
