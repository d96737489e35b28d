// The older protocol side of the game server: zero-terminated XML, JSON and plain-string
// messages on one TCP listener, and the same messages carried over HTTP requests (one request
// per message, answers holding the session's queued messages) on a second listener. Version
// check, sign-in and sign-out, the room list, joining and leaving rooms, room and private chat,
// tokens, round trips and echoing extension commands, against its own world of users and rooms.
// Runs on the event loop's thread only.
#pragma once

#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/ServerLoop.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pugi
{
class xml_node;
}

namespace gameserver
{
class LegacyProtocolService : public ConnectionHandler
{
public:
    LegacyProtocolService(ServerLoop& loop, const GameServerOptions& options);
    ~LegacyProtocolService() override;

    // The plain TCP side.
    void OnOpen(ConnectionId id) override;
    ptrdiff_t OnData(ConnectionId id, const uint8_t* data, size_t size) override;
    void OnClose(ConnectionId id) override;
    // The HTTP tunnel side, to be given to its own listener.
    ConnectionHandler& TunnelHandler();

    LegacyServerRecord Record() const { return m_Record; }
    // The port the plain TCP side listens on (the server list names it); before the loop runs.
    void SetListenPort(uint16_t port) { m_ListenPort = port; }
    // The game's extension, asked before the echo; its record of each user's steps.
    const GameExtension& Extension() const { return m_Game; }
    GameExtension& Extension() { return m_Game; }
    // The dealer rooms' table requests, asked before the game's extension with the user, his
    // room's name, the command and the parameters as texts: true when it took the request (it
    // answers through PushObject; no echo).
    using DealerHook = std::function<bool(const std::string& user, const std::string& room, const std::string& command,
                                          const std::map<std::string, std::string>& fields)>;
    void SetDealerHook(DealerHook hook) { m_DealerHook = std::move(hook); }
    // The same for the JSON requests (the banker rooms'): true when it took the request (it
    // answers through PushJson; no echo).
    void SetJsonDealerHook(DealerHook hook) { m_JsonDealerHook = std::move(hook); }
    // Called with a signed-in user's name when his link closes.
    void SetGoneHook(std::function<void(const std::string& user)> hook) { m_GoneHook = std::move(hook); }
    // A data-object reply the user did not ask for, to each of his links in its room; false when
    // he has none.
    bool PushObject(const std::string& user, const LegacyDataObject& reply);
    // A JSON reply (an object's text) the user did not ask for, to each of his links.
    bool PushJson(const std::string& user, const std::string& reply);
    // Answers the room-list requests the holdRoomLists option kept, and every later one at once.
    void ReleaseRoomLists();

private:
    class TunnelSide;
    using PeerId = uint64_t;
    struct Peer
    {
        ConnectionId connection = 0; // 0 for a tunnel session
        std::string session;         // tunnel session id
        std::deque<std::string> outbox; // tunnel: messages waiting for the next request
        int32_t userId = -1;
        std::string name;
        int32_t room = -1;
        int32_t playerId = -1;
        bool spectator = false;
        bool sessionFlagDue = false; // signed in, the lobby's session flag follows the room list
    };
    struct Room
    {
        int32_t id = 0;
        std::string name;
        int32_t maxUsers = 0;
        std::string password;
        bool game = false;
        std::vector<PeerId> peers; // in join order
    };

    void HandleText(PeerId peer, const std::string& text);
    void HandleSystem(PeerId peer, const std::string& action, int32_t roomId, const pugi::xml_node& body);
    void HandleExtensionXml(PeerId peer, int32_t roomId, const pugi::xml_node& body);
    void HandleExtensionJson(PeerId peer, const std::string& text);
    void HandleExtensionString(PeerId peer, const std::string& text);
    void OnJoin(PeerId peer, const pugi::xml_node& body);
    void SendRoomList(PeerId peer);
    void LeaveRoom(PeerId peer, bool tellLeaver);
    // The kind-0 join by id puts the player in this server's room of the joined lobby room's name.
    void EnterJoinedTableRoom(PeerId peer, const std::map<std::string, std::string>& fields);
    void Remove(PeerId peer);

    void SendTo(PeerId peer, const std::string& text);
    void SendSystem(PeerId peer, const std::string& action, int32_t room, const std::string& body,
                    const std::string& attributes = std::string());
    void ToRoom(const Room& room, const std::string& action, const std::string& body, const std::string& attributes,
                PeerId except = 0);
    std::string UserEntry(const Peer& peer) const;
    std::string NewSessionId();
    void Note(std::vector<std::string>& list, const std::string& text);

    // HTTP side.
    ptrdiff_t OnHttpData(ConnectionId id, const uint8_t* data, size_t size);
    std::string TunnelAnswer(const std::string& body);

    ServerLoop& m_Loop;
    GameServerOptions m_Options;
    std::unique_ptr<TunnelSide> m_Tunnel;
    std::map<PeerId, Peer> m_Peers;
    std::vector<PeerId> m_HeldRoomLists;
    std::unordered_map<ConnectionId, PeerId> m_ByConnection;
    std::unordered_map<std::string, PeerId> m_BySession;
    std::map<int32_t, Room> m_Rooms;
    PeerId m_NextPeer = 1;
    int32_t m_NextUserId = 1;
    uint64_t m_SessionCounter = 0;
    LegacyServerRecord m_Record;
    GameExtension m_Game;
    uint16_t m_ListenPort = 0;
    DealerHook m_DealerHook;
    DealerHook m_JsonDealerHook;
    std::function<void(const std::string& user)> m_GoneHook;
    void SendGameReply(PeerId peer, const std::map<std::string, std::string>& fields);
    // An extension response in the data-object format; one in the JSON format whose result is
    // the given JSON object text.
    void SendGameObject(PeerId peer, int32_t roomId, const LegacyDataObject& answer);
    void SendGameResultJson(PeerId peer, const std::string& resultJson);
    // The home screen's replies after a successful sign-in.
    void SendHomeReplies(PeerId peer, const std::string& user);
};
} // namespace gameserver
