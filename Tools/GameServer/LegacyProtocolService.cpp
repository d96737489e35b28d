// Sections: framing (TCP and HTTP); dispatch; system actions; extensions; world helpers.
#include "Tools/GameServer/LegacyProtocolService.h"
#include "Tools/GameServer/LobbyServerReplies.h"

#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyMessageReader.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyXml.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <pugixml.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>

namespace gameserver
{
namespace legacyservice_detail
{
using namespace LegacyLiterals;
// Caps two things: the unfinished tail that OnData leaves waiting on a TCP connection, and the
// body length that a tunnel request may declare. 1 << 20 is 1,048,576 bytes.
constexpr size_t kMaxMessage = size_t(1) << 20;
// How many bytes a tunnel connection may gather without the end of its head showing up before
// OnHttpData gives up on it.
constexpr size_t kMaxHttpHead = 8192;
constexpr size_t kRecordLimit = 256;

// Replies are written with the names the client's read paths hold, so the two cannot drift.
std::string Attr(const std::string& name, const std::string& value)
{
    // The leading space lets calls be chained straight after an element name. The value is escaped
    // because names and texts sent by clients pass through here; the attribute name is written as
    // it is, so it has to come from the literals.
    return " " + name + "='" + LegacyEntities::Escape(value) + "'";
}
std::string Attr(const std::string& name, int32_t value)
{
    return Attr(name, std::to_string(value));
}
// "user/@id" gives "id"; "@room" gives "room".
std::string AttributeOf(const char* path)
{
    // A path without '@' comes back whole, so a plain attribute name can be passed too.
    const char* at = std::strchr(path, '@');
    return at ? std::string(at + 1) : std::string(path);
}
// "user/@id" gives "user"; "rooms/room" gives "rooms".
std::string ElementOf(const char* path)
{
    // Only the first slash counts: "a/b/@c" gives "a".
    const char* slash = std::strchr(path, '/');
    return slash ? std::string(path, size_t(slash - path)) : std::string(path);
}
std::string Open(const std::string& element)
{
    return "<" + element + ">";
}
std::string Close(const std::string& element)
{
    return "</" + element + ">";
}
// The element and the attribute both come from the one path, so a refusal is always a single empty
// element that carries its text in an attribute.
std::string ErrorEntry(const std::string& text)
{
    return "<" + ElementOf(Path::kErrorText) + Attr(AttributeOf(Path::kErrorText), text) + "/>";
}
} // namespace legacyservice_detail

using namespace legacyservice_detail;

// Takes the HTTP connections, while the service itself handles the direct TCP ones. A tunnel
// connection is not a peer: the session id inside each request body finds the peer, which lives on
// between requests. That is why opening and closing such a connection changes nothing here. The
// service owns this object through m_Tunnel, so the reference stays valid.
class LegacyProtocolService::TunnelSide : public ConnectionHandler
{
public:
    explicit TunnelSide(LegacyProtocolService& service) : m_Service(service) {}
    void OnOpen(ConnectionId) override {}
    ptrdiff_t OnData(ConnectionId id, const uint8_t* data, size_t size) override
    {
        return m_Service.OnHttpData(id, data, size);
    }
    void OnClose(ConnectionId) override {}

private:
    LegacyProtocolService& m_Service;
};

// Numbers the rooms 1, 2, 3 in the order of the options, so reordering the configuration changes
// the ids clients see. TunnelSide only stores the reference it is given, so passing *this during
// construction does not touch members that are not set up yet.
LegacyProtocolService::LegacyProtocolService(ServerLoop& loop, const GameServerOptions& options)
    : m_Loop(loop), m_Options(options), m_Tunnel(std::make_unique<TunnelSide>(*this))
{
    int32_t id = 1;
    for (const RoomConfig& config : options.rooms)
    {
        Room room;
        room.id = id;
        room.name = config.name;
        room.maxUsers = config.maxUsers;
        room.password = config.password;
        // Any group other than "default" makes a game room. Game rooms hand out player numbers and
        // count spectators apart; the others get the lobby's list reply on a join.
        room.game = config.group != "default";
        m_Rooms[id++] = std::move(room);
    }
}

// Defined here rather than in the header because deleting m_Tunnel needs the complete TunnelSide
// type, which only this source file has.
LegacyProtocolService::~LegacyProtocolService() = default;

ConnectionHandler& LegacyProtocolService::TunnelHandler()
{
    return *m_Tunnel;
}

void LegacyProtocolService::Note(std::vector<std::string>& list, const std::string& text)
{
    // Dropping the oldest entry before adding keeps a list at 256 entries or fewer, so a long run
    // does not grow the record without end.
    if (list.size() >= kRecordLimit)
        list.erase(list.begin());
    list.push_back(text);
}

// ---- Framing -----------------------------------------------------------------------------------

void LegacyProtocolService::OnOpen(ConnectionId id)
{
    // Peers have their own numbering, apart from connection ids, because a tunnel client is a peer
    // without a lasting connection. Both maps must be filled: OnData finds the peer through
    // m_ByConnection, and SendTo finds the way back through the peer's connection field.
    const PeerId peer = m_NextPeer++;
    m_Peers[peer].connection = id;
    m_ByConnection[id] = peer;
}

// Cuts the stream into messages at NUL bytes and returns how many bytes were used up, or -1 on
// failure. For the five bytes "ab", NUL, "cd" it handles "ab" and returns 3, so the unfinished
// "cd" does not count as used.
ptrdiff_t LegacyProtocolService::OnData(ConnectionId id, const uint8_t* data, size_t size)
{
    auto found = m_ByConnection.find(id);
    if (found == m_ByConnection.end())
        return -1;
    const PeerId peer = found->second;
    size_t consumed = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != 0)
            continue;
        // Two NULs in a row enclose an empty message, which is skipped but still counted as used.
        if (i > consumed)
            HandleText(peer, LegacyDecodeUtf8(reinterpret_cast<const char*>(data + consumed), i - consumed));
        consumed = i + 1;
        // Without this check the loop would go on handing messages to a peer that Remove has
        // erased, and handlers that look peers up with m_Peers[...] would create an empty one in
        // its place.
        if (!m_ByConnection.count(id))
            return -1; // closed while handling
    }
    // Only the tail after the last NUL is measured, so several complete messages in one call may
    // add up to more than the limit.
    if (size - consumed > kMaxMessage)
        return -1;
    return ptrdiff_t(consumed);
}

void LegacyProtocolService::OnClose(ConnectionId id)
{
    auto found = m_ByConnection.find(id);
    if (found == m_ByConnection.end())
        return;
    const PeerId peer = found->second;
    // The peer id is copied out first, because erasing the entry ends the iterator that Remove's
    // argument would otherwise be read from.
    m_ByConnection.erase(found);
    Remove(peer);
}

// Serves one request per connection: waits for the head and the whole declared body, answers, then
// closes once the answer is flushed. While anything is missing it returns 0, meaning nothing was
// used, and parsing starts over from the first byte on the next call. With bodyStart 120 and
// length 30, fewer than 150 bytes give 0.
ptrdiff_t LegacyProtocolService::OnHttpData(ConnectionId id, const uint8_t* data, size_t size)
{
    using namespace LegacyLiterals::Tunnel;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t headEnd = text.find(LegacyLiterals::Tunnel::kHeaderSeparator);
    if (headEnd == std::string::npos)
        return size > kMaxHttpHead ? -1 : 0;
    // HTTP header names ignore case, so the head is lowered to let one search match any spelling.
    // Only this copy is changed; the body is later read from the untouched text. kLengthHeaderName
    // must itself be lower case to be found.
    std::string head = text.substr(0, headEnd);
    for (char& c : head)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t length = 0;
    // Without this header the length stays 0 and the body is read as empty. strtoul skips blanks
    // before the digits, so a space after the name does no harm.
    const size_t lengthAt = head.find(kLengthHeaderName);
    if (lengthAt != std::string::npos)
        length = size_t(std::strtoul(head.c_str() + lengthAt + std::strlen(kLengthHeaderName), nullptr, 10));
    // Tested before the length is added to bodyStart, so a huge declared value cannot wrap the sum
    // below.
    if (length > kMaxMessage)
        return -1;
    const size_t bodyStart = headEnd + std::strlen(LegacyLiterals::Tunnel::kHeaderSeparator);
    if (size < bodyStart + length)
        return 0;
    std::string body = LegacyDecodeUtf8(text.data() + bodyStart, length);
    size_t used = bodyStart + length;
    if (used < size && data[used] == 0)
        ++used; // the client's closing NUL
    // The answer has to be complete before the head is written, since the length header states its
    // size in bytes.
    const std::string answerBody = TunnelAnswer(body);
    char lengthHeader[64];
    std::snprintf(lengthHeader, sizeof lengthHeader, kLengthHeader, int(answerBody.size()));
    const std::string answer = std::string(kAnswerHead) + lengthHeader + kLineBreak + answerBody;
    m_Loop.Send(id, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());
    m_Loop.CloseWhenFlushed(id);
    return ptrdiff_t(used);
}

// The body is the prefix followed by either the connect command or a session id with a command or
// message behind it. A missing prefix, an unknown session and a disconnect all get the close
// marker. Any other request is answered with whatever waits in the peer's outbox, so a reply
// produced while handling a message travels back in the same answer.
std::string LegacyProtocolService::TunnelAnswer(const std::string& body)
{
    using namespace LegacyLiterals::Tunnel;
    Note(m_Record.tunnelBodies, body);
    if (body.rfind(kBodyPrefix, 0) != 0)
        return std::string(kCloseMarker) + kLineBreak;
    const std::string rest = body.substr(std::strlen(kBodyPrefix));
    if (rest == kConnectCommand)
    {
        // The new peer gets a session but no connection. SendTo takes a connection of 0 as the
        // sign to queue in the outbox instead of sending.
        const PeerId peer = m_NextPeer++;
        const std::string session = NewSessionId();
        m_Peers[peer].session = session;
        m_BySession[session] = peer;
        return std::string(1, kConnectionMarker) + session;
    }
    // The id has a fixed length and no separator after it: everything beyond kSessionIdLength
    // characters is the command or message. A shorter rest is looked up whole.
    const std::string session = rest.substr(0, std::min<size_t>(rest.size(), kSessionIdLength));
    auto found = m_BySession.find(session);
    if (found == m_BySession.end())
        return std::string(kCloseMarker) + kLineBreak;
    const PeerId peer = found->second;
    const std::string message = rest.substr(session.size());
    if (message == kDisconnectCommand)
    {
        // Remove erases the session by its key as well and then finds nothing left to erase.
        m_BySession.erase(found);
        Remove(peer);
        return std::string(kCloseMarker) + kLineBreak;
    }
    // A poll, or a session id with nothing behind it, only collects what is queued.
    if (message != kPollCommand && !message.empty())
        HandleText(peer, message);
    // Looked up afresh, because handling the message may have led to the peer's removal.
    auto it = m_Peers.find(peer);
    if (it == m_Peers.end())
        return std::string(kCloseMarker) + kLineBreak;
    std::string answer;
    while (!it->second.outbox.empty())
    {
        // Messages go out in the order they were queued, each with its own ending: A and B become
        // A, newline, line break, B, newline, line break. An empty outbox gives an empty answer,
        // not the close marker.
        answer += it->second.outbox.front() + "\n" + kLineBreak;
        it->second.outbox.pop_front();
    }
    return answer;
}

std::string LegacyProtocolService::NewSessionId()
{
    // Unique within the run; 32 hexadecimal characters.
    char text[33];
    // The second half is the counter itself, which makes the id unique; the first half is the
    // counter times an odd constant, wrapped to 64 bits. Counter 1 gives
    // 9e3779b97f4a7c150000000000000001. TunnelAnswer cuts ids out by kSessionIdLength, so that
    // constant has to match the 32 characters written here.
    ++m_SessionCounter;
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(m_SessionCounter * 0x9E3779B97F4A7C15ull),
                  static_cast<unsigned long long>(m_SessionCounter));
    return text;
}

// ---- Dispatch ----------------------------------------------------------------------------------

void LegacyProtocolService::HandleText(PeerId peer, const std::string& text)
{
    // Recorded before any parsing, so messages that turn out malformed appear in the record too.
    Note(m_Record.messages, text);
    if (text.empty())
        return;
    try
    {
        // The first character alone picks the form: XML, JSON or marker-separated string. A
        // message that starts with anything else is dropped without a reply.
        if (text[0] == kXmlMarker)
        {
            // The body node handed to the handlers is only a handle into this document, so none of
            // them may keep it after returning.
            pugi::xml_document document;
            if (!document.load_buffer(text.data(), text.size()))
                return;
            const std::string type = LegacyXmlPath::ReadText(document, kTypePath);
            const pugi::xml_node body = LegacyXmlPath::SelectNode(document, kBodyPath);
            if (!body)
                return;
            const std::string action = LegacyXmlPath::ReadText(body, kActionPath);
            const int32_t roomId = LegacyXmlPath::ReadInt(body, kRoomPath);
            if (type == kSystemType)
                HandleSystem(peer, action, roomId, body);
            else if (type == kExtensionType && action == Request::kExtension)
                HandleExtensionXml(peer, roomId, body);
        }
        else if (text[0] == kJsonMarker)
            HandleExtensionJson(peer, text);
        else if (text[0] == kStringMarker)
            HandleExtensionString(peer, text);
    }
    catch (const std::exception& failure)
    {
        // A bad request is dropped; the connection stays.
        Note(m_Record.errors, failure.what());
    }
}

// ---- System actions ----------------------------------------------------------------------------

void LegacyProtocolService::ReleaseRoomLists()
{
    // From here on HandleSystem answers list requests at once; nothing in this source sets the
    // hold again. Swapping the waiting list into a local empties the member before anything is
    // sent.
    m_Options.holdRoomLists = false;
    std::vector<PeerId> held;
    held.swap(m_HeldRoomLists);
    // A client may have gone while it waited. SendRoomList looks its peer up with m_Peers[...],
    // which would create an empty peer for a stale id.
    for (PeerId peer : held)
        if (m_Peers.count(peer) != 0)
            SendRoomList(peer);
}

void LegacyProtocolService::SendRoomList(PeerId peerId)
{
    Peer& peer = m_Peers[peerId];
    std::string rooms = Open(ElementOf(Path::kRoomEntry));
    for (const auto& [id, room] : m_Rooms)
    {
        // Spectators are counted apart only in game rooms: a game room with three members, one of
        // them watching, reports 2 users and 1 spectator. The conditional below picks which of the
        // two counters is raised.
        int32_t users = 0, spectators = 0;
        for (PeerId member : room.peers)
            (m_Peers[member].spectator && room.game ? spectators : users) += 1;
        rooms += "<" + std::string(Path::kRoomElement) + Attr(AttributeOf(Path::kRoomEntryId), id) +
                 Attr(AttributeOf(Path::kRoomName), room.name) + Attr(AttributeOf(Path::kRoomMaxUsers), room.maxUsers) +
                 Attr(AttributeOf(Path::kRoomMaxSpectators), room.game ? room.maxUsers : 0) +
                 Attr(AttributeOf(Path::kRoomFirstFlag), 0) + Attr(AttributeOf(Path::kRoomGameFlag), room.game ? 1 : 0) +
                 Attr(AttributeOf(Path::kRoomThirdFlag), room.password.empty() ? 0 : 1) +
                 Attr(AttributeOf(Path::kRoomFourthFlag), 0) + Attr(AttributeOf(Path::kRoomUserCount), users) +
                 Attr(AttributeOf(Path::kRoomSpectatorCount), spectators) + "/>";
    }
    rooms += Close(ElementOf(Path::kRoomEntry));
    SendSystem(peerId, LegacyLiterals::Action::kNames[5], -1, rooms);
    // The client joins no room before its list is in: the lobby's session flag comes after it.
    if (peer.sessionFlagDue)
        SendGameObject(peerId, -1, LobbySessionFlagReply());
    // Cleared after the first list, so later list requests do not repeat the session flag; the
    // next sign-in sets it again.
    peer.sessionFlagDue = false;
}

// The order of the branches is a rule: version check, sign-in, sign-out and token work for anyone,
// while everything below the userId test needs a signed-in peer. A new action goes above or below
// that test accordingly. The names are taken from kNames by position, so reordering that table
// changes what is sent. An unknown action from a signed-in peer gets no reply.
void LegacyProtocolService::HandleSystem(PeerId peerId, const std::string& action, int32_t roomId,
                                         const pugi::xml_node& body)
{
    auto found = m_Peers.find(peerId);
    if (found == m_Peers.end())
        return;
    Peer& peer = found->second;
    const char* const* names = LegacyLiterals::Action::kNames;
    if (action == Request::kVersionCheck)
    {
        const std::string version = LegacyXmlPath::ReadText(body, RequestPath::kVersion);
        SendSystem(peerId, version == RequestPath::kExpectedVersion ? names[0] : names[1], 0, std::string());
    }
    else if (action == Request::kLogin)
    {
        const std::string realm = LegacyXmlPath::ReadText(body, RequestPath::kLoginRealm);
        const std::string name = LegacyXmlPath::ReadText(body, RequestPath::kLoginName);
        const std::string password = LegacyXmlPath::ReadText(body, RequestPath::kLoginPassword);
        // Only names listed in the options have a password to match; for any other name the
        // password sent is not looked at.
        auto known = m_Options.passwords.find(name);
        // Stays empty when the sign-in is accepted. Realm, empty name and password are tested in
        // that order, and the search for a double sign-in runs only if they pass. It leaves out
        // the peer itself, so a client may sign in again under its own name.
        std::string refusal;
        if (realm != m_Options.realm)
            refusal = "Unknown realm";
        else if (name.empty())
            refusal = "A name is needed";
        else if (known != m_Options.passwords.end() && known->second != password)
            refusal = "Wrong password";
        else
            for (const auto& [id, other] : m_Peers)
                if (id != peerId && other.userId >= 0 && other.name == name)
                    refusal = "Name already signed in";
        if (!refusal.empty())
        {
            // A refusal also goes out in two forms, as a system error and as a game reply. The
            // peer's own state has not been touched at this point.
            SendSystem(peerId, names[3], 0, ErrorEntry(refusal));
            SendGameReply(peerId, m_Game.SignInReply(name, false, refusal));
            return;
        }
        // Each sign-in takes a fresh user id, even when the same name returns, so a user id names
        // one sign-in and not one person.
        peer.userId = m_NextUserId++;
        peer.name = name;
        Note(m_Record.signedInNames, name);
        SendSystem(peerId, names[2], 0,
                   "<" + ElementOf(Path::kSignInUserId) + Attr(AttributeOf(Path::kSignInUserId), peer.userId) +
                       Attr(AttributeOf(Path::kSignInUserName), name) + Attr(AttributeOf(Path::kUserStatus), 1) + "/>");
        m_Game.NoteSignIn(name);
        // The confirmation goes in both forms: the lobby's and the rooms' readers take it in
        // JSON, the viewer's and the fixed account's in the data-object form.
        const std::map<std::string, std::string> confirmation = m_Game.SignInReply(name, true, std::string());
        SendGameReply(peerId, confirmation);
        LegacyDataObject confirmationObject;
        for (const auto& [key, value] : confirmation)
            confirmationObject.Put(key, value);
        // Only the data-object form carries the configured error. The JSON confirmation is already
        // sent and the peer stays signed in.
        if (!m_Options.signInConfirmationError.empty())
        {
            confirmationObject.Put(std::string(GameLiterals::FixedAccount::kStatusKey), std::string(GameLiterals::FixedAccount::kStatusError));
            confirmationObject.Put(std::string(GameLiterals::FixedAccount::kMessageKey), m_Options.signInConfirmationError);
        }
        SendGameObject(peerId, -1, confirmationObject);
        SendHomeReplies(peerId, name);
        // The flag reply itself waits for SendRoomList, which sends it straight after the first
        // list.
        peer.sessionFlagDue = true;
    }
    else if (action == Request::kLogout)
    {
        // Has to run before userId is reset: LeaveRoom tells the room who left by that id, and the
        // members would otherwise be told -1.
        LeaveRoom(peerId, false);
        const std::string name = peer.userId >= 0 ? peer.name : std::string();
        peer.userId = -1;
        peer.name.clear();
        peer.sessionFlagDue = false;
        SendSystem(peerId, names[4], -1, std::string());
        // Called last, when the peer is already signed out, and only if somebody was signed in on
        // it.
        if (!name.empty() && m_GoneHook)
            m_GoneHook(name);
    }
    else if (action == Request::kToken)
    {
        // Answered before the sign-in too: a client asks for its token as soon as it connects.
        const std::string token = peer.userId >= 0 ? std::to_string(peer.userId) : "c" + std::to_string(peerId);
        // A signed-in client gets its user id and any other one "c" with its peer id, so user 7
        // and unsigned peer 7 get different tokens, "7" and "c7".
        SendSystem(peerId, names[19], -1, Open(ElementOf(Path::kTokenText)) + kTokenPrefix + token + Close(ElementOf(Path::kTokenText)));
    }
    else if (peer.userId < 0)
    {
        SendSystem(peerId, names[22], -1, ErrorEntry("Not signed in"));
    }
    else if (action == Request::kRoomList)
    {
        // Held requests are answered by ReleaseRoomLists. A client that asks twice while held is
        // in the list twice and gets two answers.
        if (m_Options.holdRoomLists)
            m_HeldRoomLists.push_back(peerId);
        else
            SendRoomList(peerId);
    }
    else if (action == Request::kJoin)
        OnJoin(peerId, body);
    else if (action == Request::kLeave)
    {
        if (peer.room >= 0)
            LeaveRoom(peerId, true);
    }
    else if (action == Request::kRoomMessage || action == Request::kPrivateMessage)
    {
        const std::string text = LegacyXmlPath::ReadText(body, RequestPath::kText);
        // A negative room id in the request means the sender's current room.
        const int32_t room = roomId >= 0 ? roomId : peer.room;
        const std::string payload =
            Open(ElementOf(Path::kText)) + LegacyEntities::Escape(text) + Close(ElementOf(Path::kText));
        const std::string sender = Attr(AttributeOf(Path::kSenderId), peer.userId);
        auto target = m_Rooms.find(room);
        if (action == Request::kRoomMessage)
        {
            // No peer is left out, so a sender who is a member gets its own message back from the
            // server.
            if (target != m_Rooms.end())
                ToRoom(target->second, names[11], payload, sender);
            return;
        }
        const int32_t recipient = LegacyXmlPath::ReadInt(body, RequestPath::kPrivateTo);
        // The recipient is matched by user id and the sender by peer id. The sender gets a copy
        // even when nobody has that user id, and a message to oneself still arrives once, because
        // each peer is visited once.
        for (auto& [id, other] : m_Peers)
            if (other.userId == recipient || id == peerId)
                SendSystem(id, names[12], room, payload, sender);
    }
    else if (action == Request::kRoundTrip)
        SendSystem(peerId, names[20], -1, std::string());
}

// All refusals are decided before anything changes, so a client whose join is refused stays in the
// room it was in.
void LegacyProtocolService::OnJoin(PeerId peerId, const pugi::xml_node& body)
{
    Peer& peer = m_Peers[peerId];
    const char* const* names = LegacyLiterals::Action::kNames;
    const int32_t roomId = LegacyXmlPath::ReadInt(body, RequestPath::kJoinRoom);
    const std::string password = LegacyXmlPath::ReadText(body, RequestPath::kJoinPassword);
    const bool spectator = LegacyXmlPath::ReadInt(body, RequestPath::kJoinSpectator) == 1;
    const bool leave = LegacyXmlPath::ReadText(body, RequestPath::kJoinLeave) == kTrue;
    auto target = m_Rooms.find(roomId);
    std::string refusal;
    if (target == m_Rooms.end())
        refusal = "No such room";
    else if (!target->second.password.empty() && target->second.password != password)
        refusal = "Wrong room password";
    else if (int32_t(target->second.peers.size()) >= target->second.maxUsers)
        refusal = "The room is full";
    else if (peer.room == roomId)
        refusal = "Already in the room";
    if (!refusal.empty())
    {
        SendSystem(peerId, names[8], -1, ErrorEntry(refusal));
        return;
    }
    // Must come before the new room is written into the peer: LeaveRoom reads peer.room to find
    // the old room and then resets the seat fields.
    if (peer.room >= 0 && leave)
        LeaveRoom(peerId, false);
    Room& room = target->second;
    peer.room = roomId;
    // The wish to watch counts only in a game room; elsewhere the flag stays false.
    peer.spectator = spectator && room.game;
    peer.playerId = -1;
    if (room.game && !peer.spectator)
    {
        // Gives out the lowest free number from 1: with 1 and 3 taken, the newcomer gets 2.
        // Spectators add -1 to the set, which the search never reaches.
        std::set<int32_t> taken;
        for (PeerId member : room.peers)
            taken.insert(m_Peers[member].playerId);
        int32_t next = 1;
        while (taken.count(next))
            ++next;
        peer.playerId = next;
    }
    // Added before the list is built, so the joiner finds itself in its own user list.
    room.peers.push_back(peerId);
    std::string users = Open(Path::kUserList);
    for (PeerId member : room.peers)
        users += UserEntry(m_Peers[member]);
    users += Close(Path::kUserList);
    SendSystem(peerId, names[7], roomId, users, Attr(AttributeOf(Path::kBodyPlayerId), peer.playerId));
    m_Game.NoteRoomJoin(peer.name, room.name, room.game);
    if (!room.game)
        SendGameObject(peerId, roomId, LobbyListReply()); // the lobby asks for its room list then
    // The joiner is left out because the list it was just sent already holds its entry.
    ToRoom(room, names[9], UserEntry(peer), std::string(), peerId);
}

void LegacyProtocolService::EnterJoinedTableRoom(PeerId peerId, const std::map<std::string, std::string>& fields)
{
    // The kind-0 join by id (the lobby's quick join and its rows) names a lobby room; when this
    // server holds a room of that name (a dealer room among them), the player is in it from now
    // on, so the table's requests reach that room. The table enters without a room join of its
    // own, so nothing is sent for it.
    const std::string name = LobbyRoomNameOfJoin(fields);
    if (name.empty())
        return;
    auto target = std::find_if(m_Rooms.begin(), m_Rooms.end(), [&](const auto& entry) { return entry.second.name == name; });
    Peer& peer = m_Peers[peerId];
    // Nothing is reported when the move does not happen. A room with a password is passed over,
    // since this path has none to compare; such rooms can be entered through OnJoin.
    if (target == m_Rooms.end() || peer.room == target->first || int32_t(target->second.peers.size()) >= target->second.maxUsers ||
        !target->second.password.empty())
        return;
    // The members of the old room are told about the departure, while those of the new room get no
    // entry notice. No player number is handed out on this path either.
    if (peer.room >= 0)
        LeaveRoom(peerId, false);
    peer.room = target->first;
    target->second.peers.push_back(peerId);
    m_Game.NoteRoomJoin(peer.name, target->second.name, target->second.game);
}

// Works only on a peer that is in a room, so callers may call it without checking. tellLeaver is
// true only for an explicit leave request; sign-out, removal and moving to another room send the
// leaver no leave reply.
void LegacyProtocolService::LeaveRoom(PeerId peerId, bool tellLeaver)
{
    auto found = m_Peers.find(peerId);
    if (found == m_Peers.end() || found->second.room < 0)
        return;
    Peer& peer = found->second;
    auto target = m_Rooms.find(peer.room);
    // Kept aside because the peer's field is reset before the leaver's reply, which has to name
    // the room.
    const int32_t roomId = peer.room;
    peer.room = -1;
    peer.playerId = -1;
    peer.spectator = false;
    if (target == m_Rooms.end())
        return;
    auto& members = target->second.peers;
    // The leaver is taken out first, so the notice below reaches only those who remain.
    members.erase(std::remove(members.begin(), members.end(), peerId), members.end());
    ToRoom(target->second, LegacyLiterals::Action::kNames[10], std::string(), Attr(AttributeOf(Path::kSenderId), peer.userId));
    if (tellLeaver)
        SendSystem(peerId, LegacyLiterals::Action::kNames[27], roomId, std::string());
}

// Takes a peer out of everything that refers to it. LeaveRoom comes first because it needs the
// peer's record, and the name is copied before that record is erased. The hook runs last, so
// anything it pushes to that name no longer finds this peer.
void LegacyProtocolService::Remove(PeerId peer)
{
    LeaveRoom(peer, false);
    auto found = m_Peers.find(peer);
    if (found == m_Peers.end())
        return;
    if (!found->second.session.empty())
        m_BySession.erase(found->second.session);
    const std::string name = found->second.userId >= 0 ? found->second.name : std::string();
    m_Peers.erase(found);
    if (!name.empty() && m_GoneHook)
        m_GoneHook(name);
}

// Returns true if at least one signed-in peer has the name. That means the reply was handed on,
// not that it arrived: for a tunnel client it waits in the outbox until the next request. A peer
// outside any room gets it with room -1.
bool LegacyProtocolService::PushObject(const std::string& user, const LegacyDataObject& reply)
{
    bool sent = false;
    for (const auto& [id, peer] : m_Peers)
        if (peer.userId >= 0 && peer.name == user)
        {
            SendGameObject(id, peer.room, reply);
            sent = true;
        }
    return sent;
}

// The JSON counterpart of PushObject; this form carries no room id. The reply must be the text of
// a complete JSON object, because it is inserted unparsed.
bool LegacyProtocolService::PushJson(const std::string& user, const std::string& reply)
{
    bool sent = false;
    for (const auto& [id, peer] : m_Peers)
        if (peer.userId >= 0 && peer.name == user)
        {
            SendGameResultJson(id, reply);
            sent = true;
        }
    return sent;
}

// ---- Extensions --------------------------------------------------------------------------------

namespace
{
// A received parameter as the game extension's record keeps it.
std::string GameValueText(const LegacyValue& value)
{
    // A value of a kind not covered below becomes an empty text, so its key still shows up among
    // the fields.
    if (const auto* text = std::get_if<std::string>(&value.value))
        return *text;
    if (const auto* number = std::get_if<double>(&value.value))
    {
        // Whole numbers lose their decimals, so 5.0 becomes "5" and compares equal to the integer
        // form; 2.5 becomes "2.500000".
        const double whole = double(int64_t(*number));
        return whole == *number ? std::to_string(int64_t(*number)) : std::to_string(*number);
    }
    if (const auto* integer = std::get_if<int32_t>(&value.value))
        return std::to_string(*integer);
    if (const auto* flag = std::get_if<bool>(&value.value))
        return *flag ? "true" : "false";
    return std::string();
}
} // namespace

// Every value is written as a JSON string, numbers included.
void LegacyProtocolService::SendGameReply(PeerId peer, const std::map<std::string, std::string>& fields)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : fields)
    {
        writer.Key(key.c_str());
        writer.String(value.c_str());
    }
    writer.EndObject();
    SendGameResultJson(peer, std::string(buffer.GetString(), buffer.GetSize()));
}

// Answers a data-object request in a fixed order: the echo with the game's fields added, then
// further data objects, then JSON replies, and last the banker hook for the dialog command. A
// request without a command is treated as one with an empty command.
void LegacyProtocolService::HandleExtensionXml(PeerId peer, int32_t roomId, const pugi::xml_node& body)
{
    LegacyDataObjectPtr request = LegacyObjectSerializer::Instance().Deserialize(LegacyXmlPath::ReadText(body, RequestPath::kExtensionText));
    const std::string* command = request->GetString(std::string(Body::kExtensionCommandKey));
    LegacyDataObject answer;
    answer.Put(std::string(EchoKey::kCommand), command ? *command : std::string());
    if (LegacyDataObjectPtr params = request->GetObject(std::string(Body::kExtensionParamsKey)))
        answer.Put(std::string(EchoKey::kParams), params);
    answer.Put(std::string(EchoKey::kFrom), m_Peers[peer].name);
    std::map<std::string, std::string> fields;
    if (LegacyDataObjectPtr params = request->GetObject(std::string(Body::kExtensionParamsKey)))
        for (const auto& [key, value] : params->GetKeys())
            fields[key] = GameValueText(value);
    // Has to come before the dealer hook, which is given the peer's current room: the request that
    // moves a player must already count for the new table.
    if (command != nullptr && *command == GameLiterals::Lobby::kJoinReply)
        EnterJoinedTableRoom(peer, fields);
    if (m_DealerHook && m_Peers[peer].userId >= 0)
    {
        auto room = m_Rooms.find(m_Peers[peer].room);
        // A true result means the hook has dealt with the request, so neither the echo nor the
        // game's own replies are sent.
        if (room != m_Rooms.end() && m_DealerHook(m_Peers[peer].name, room->second.name, command ? *command : std::string(), fields))
            return;
    }
    for (const auto& [key, value] : m_Game.HandleLegacyCommand(m_Peers[peer].name, command ? *command : std::string(), fields))
        answer.Put(key, value);
    SendGameObject(peer, roomId, answer);
    for (const LegacyDataObject& reply : m_Game.ObjectReplies(m_Peers[peer].name, command ? *command : std::string(), fields))
        SendGameObject(peer, roomId, reply);
    // A data-object request of a room that reads JSON replies (the fifth room's raise).
    for (const std::string& reply : m_Game.ObjectCommandJsonReplies(m_Peers[peer].name, command ? *command : std::string(), fields))
        SendGameResultJson(peer, reply);
    // The tables' dialog command comes as a data object from tables whose dealer speaks JSON:
    // the banker rooms answer it in their own replies.
    if (m_JsonDealerHook && m_Peers[peer].userId >= 0 && command != nullptr && *command == GameLiterals::TableExits::kTableCommand)
    {
        auto room = m_Rooms.find(m_Peers[peer].room);
        // The result is not looked at, because the general replies have already gone out. In
        // HandleExtensionJson the same hook runs first and can take their place.
        if (room != m_Rooms.end())
            m_JsonDealerHook(m_Peers[peer].name, room->second.name, *command, fields);
    }
}

void LegacyProtocolService::SendGameObject(PeerId peer, int32_t roomId, const LegacyDataObject& answer)
{
    // The type, action and room attributes use the same literals that HandleText reads requests
    // with, so both directions share one envelope.
    const std::string text = std::string(kEnvelopeOpen) + Attr(kTypeAttribute, kExtensionType) + "><body" +
                             Attr(AttributeOf(kActionPath), LegacyLiterals::Action::kExtensionResponse) +
                             Attr(AttributeOf(kRoomPath), roomId) + ">" +
                             Body::kExtensionOpen + LegacyObjectSerializer::Instance().Serialize(answer) +
                             Body::kExtensionClose + kBodyClose + kEnvelopeClose;
    SendTo(peer, text);
}

void LegacyProtocolService::SendGameResultJson(PeerId peer, const std::string& resultJson)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key(Json::kTypeKey);
    writer.String(kExtensionType);
    writer.Key(Json::kBodyKey);
    writer.StartObject();
    writer.Key(Json::kResultKey);
    // RawValue copies the text without checking it, so a caller that passes anything but one
    // complete JSON object spoils the whole message.
    writer.RawValue(resultJson.data(), resultJson.size(), rapidjson::kObjectType);
    writer.EndObject();
    writer.EndObject();
    SendTo(peer, std::string(buffer.GetString(), buffer.GetSize()));
}

void LegacyProtocolService::SendHomeReplies(PeerId peer, const std::string& user)
{
    // The address is put together from the configured host and m_ListenPort, so the port has to be
    // set before anyone signs in.
    for (const LegacyDataObject& reply : m_Game.HomeReplies(user, m_Options.host + ":" + std::to_string(m_ListenPort)))
        SendGameObject(peer, -1, reply);
    SendGameResultJson(peer, m_Game.AmountLevelsJson(user));
}

void LegacyProtocolService::HandleExtensionJson(PeerId peer, const std::string& text)
{
    rapidjson::Document request;
    // The order matters: rapidjson's operator[] requires an existing member, so each HasMember
    // test stands before the access it protects.
    if (!ReadOutsideJson(request, text, "Extension request") || !request.IsObject() || !request.HasMember(Json::kBodyKey) ||
        !request[Json::kBodyKey].IsObject())
        return;
    const rapidjson::Value& body = request[Json::kBodyKey];
    std::map<std::string, std::string> fields;
    if (body.HasMember(Json::kParamsKey) && body[Json::kParamsKey].IsObject())
        for (auto it = body[Json::kParamsKey].MemberBegin(); it != body[Json::kParamsKey].MemberEnd(); ++it)
        {
            const rapidjson::Value& v = it->value;
            // Strings and numbers keep their text, and lists are joined below: [3, true, 12]
            // becomes "3,?,12". Booleans, nulls and nested objects become empty texts, unlike the
            // data-object path, where a boolean arrives as "true" or "false".
            std::string text = v.IsString() ? std::string(v.GetString()) : v.IsNumber() ? JsonNumberText(v) : std::string();
            // A list of numbers (an arrangement's card indexes) as its numbers' texts, comma-joined.
            if (v.IsArray())
                for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
                    text += (i > 0 ? "," : "") + (v[i].IsNumber() ? JsonNumberText(v[i]) : std::string("?"));
            fields[it->name.GetString()] = text;
        }
    const std::string jsonCommand = body.HasMember(Json::kCommandKey) && body[Json::kCommandKey].IsString() ? body[Json::kCommandKey].GetString() : "";
    if (m_JsonDealerHook && m_Peers[peer].userId >= 0)
    {
        auto room = m_Rooms.find(m_Peers[peer].room);
        // As on the data-object path, true ends the request here and no echo is sent.
        if (room != m_Rooms.end() && m_JsonDealerHook(m_Peers[peer].name, room->second.name, jsonCommand, fields))
            return;
    }
    const std::map<std::string, std::string> extra = m_Game.HandleLegacyCommand(m_Peers[peer].name, jsonCommand, fields);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key(EchoKey::kCommand);
    // A missing command is echoed as null, although the game code is given an empty string for it.
    if (body.HasMember(Json::kCommandKey) && body[Json::kCommandKey].IsString())
        writer.String(body[Json::kCommandKey].GetString());
    else
        writer.Null();
    writer.Key(EchoKey::kParams);
    // Echoes the parameters with their original JSON types and nesting, not the flattened texts
    // that the game code works with.
    if (body.HasMember(Json::kParamsKey))
        body[Json::kParamsKey].Accept(writer);
    else
        writer.Null();
    for (const auto& [key, value] : extra)
    {
        writer.Key(key.c_str());
        writer.String(value.c_str());
    }
    writer.EndObject();
    SendGameResultJson(peer, std::string(buffer.GetString(), buffer.GetSize()));
    // These follow the echo as separate messages, each in its own envelope.
    for (const std::string& reply : m_Game.JsonReplies(m_Peers[peer].name, jsonCommand, fields))
        SendGameResultJson(peer, reply);
}

void LegacyProtocolService::HandleExtensionString(PeerId peer, const std::string& text)
{
    // ~xt~extension~command~room~p1~p2~ is answered with ~xt~command~p1~p2~
    if (text.size() < 2)
        return;
    std::vector<std::string> fields;
    // Drops the first and last character, the last being taken for the closing marker without a
    // check. The form above then splits into six fields: the command is field 2, the room field 3,
    // and the parameters start at field 4.
    const std::string inner = text.substr(1, text.size() - 2);
    size_t start = 0;
    while (true)
    {
        const size_t found = inner.find(kStringMarker, start);
        // Empty pieces are kept, so later fields do not shift: "a~~b" gives "a", "" and "b".
        fields.push_back(inner.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos)
            break;
        start = found + 1;
    }
    // Four fields are enough, since a command may have no parameters; the answer then ends right
    // after the command. Anything else is dropped without a reply.
    if (fields.size() < 4 || fields[0] != kExtensionType)
        return;
    std::string answer(1, kStringMarker);
    answer += std::string(kExtensionType) + kStringMarker + fields[2] + kStringMarker;
    for (size_t i = 4; i < fields.size(); ++i)
        answer += fields[i] + kStringMarker;
    SendTo(peer, answer);
}

// ---- World helpers -----------------------------------------------------------------------------

std::string LegacyProtocolService::UserEntry(const Peer& peer) const
{
    // The player id is -1 for spectators and in rooms that are not game rooms, so a reader can
    // tell a seated player by it.
    return "<" + std::string(Path::kUserEntry) + Attr(AttributeOf(Path::kEntryId), peer.userId) +
           Attr(AttributeOf(Path::kEntryName), peer.name) + Attr(AttributeOf(Path::kEntryExtra), 0) +
           Attr(AttributeOf(Path::kEntrySpectator), peer.spectator ? 1 : 0) +
           Attr(AttributeOf(Path::kEntryPlayerId), peer.playerId) + "/>";
}

// The single way out for all messages to a peer. An unknown id is ignored, so a reply to a peer
// that has just been removed goes nowhere.
void LegacyProtocolService::SendTo(PeerId peerId, const std::string& text)
{
    auto found = m_Peers.find(peerId);
    if (found == m_Peers.end())
        return;
    Peer& peer = found->second;
    // 0 stands for no connection, which marks a tunnel client; its text waits until TunnelAnswer
    // collects it.
    if (peer.connection == 0)
    {
        peer.outbox.push_back(text);
        return;
    }
    std::string bytes = text;
    // The NUL ends a message on TCP, as it does in OnData for the other direction. Queued tunnel
    // texts go without it because TunnelAnswer adds its own line endings.
    bytes.push_back('\0');
    m_Loop.Send(peer.connection, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void LegacyProtocolService::SendSystem(PeerId peer, const std::string& action, int32_t room, const std::string& body,
                                       const std::string& attributes)
{
    // The body and attributes are inserted as finished markup, so callers must have escaped any
    // text in them, as Attr and the message branch of HandleSystem do.
    SendTo(peer, std::string(kEnvelopeOpen) + Attr(kTypeAttribute, kSystemType) + "><body" + Attr(AttributeOf(kActionPath), action) +
                     Attr(AttributeOf(kRoomPath), room) + attributes + ">" + body + kBodyClose + kEnvelopeClose);
}

void LegacyProtocolService::ToRoom(const Room& room, const std::string& action, const std::string& body,
                                   const std::string& attributes, PeerId except)
{
    // Walks a copy, so a change to the room's member list during a send cannot disturb the loop.
    const std::vector<PeerId> members = room.peers;
    for (PeerId member : members)
        if (member != except)
            SendSystem(member, action, room.id, body, attributes);
}
} // namespace gameserver
