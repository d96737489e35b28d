// The binary protocol side of the game server: cuts each connection's bytes into packets with
// the client's header code, decodes them with the client's codec and runs the system actions
// (session open, sign-in and sign-out, rooms, variables, messages) and the extension commands
// against one world of users and rooms. Runs on the event loop's thread only.
#pragma once

#include "Tools/GameServer/FirstRoomNewerScript.h"
#include "Tools/GameServer/FirstRoomNewerTable.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/ServerLoop.h"
#include "Tools/GameServer/TableHandScript.h"
#include "Tools/GameServer/TableScreenScript.h"
#include "Tools/GameServer/TablesFile.h"
#include "Tools/GameServer/Table2ScreenScript.h"
#include "Tools/GameServer/ThreeCardScreenScript.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TypedArray;
class TypedObject;

namespace gameserver
{
class BinaryProtocolService : public ConnectionHandler
{
public:
    BinaryProtocolService(ServerLoop& loop, const GameServerOptions& options);
    ~BinaryProtocolService() override;

    void OnOpen(ConnectionId id) override;
    ptrdiff_t OnData(ConnectionId id, const uint8_t* data, size_t size) override;
    void OnClose(ConnectionId id) override;
    void OnTick(std::chrono::steady_clock::time_point now) override;

    // Links that do not come through the loop's sockets (the WebSocket endpoint's): packets
    // go in and out as packet objects. send and close are called on the loop thread.
    struct ExternalLink
    {
        std::function<void(const std::shared_ptr<TypedObject>& packet)> send;
        std::function<void()> close; // asks the link to close; CloseExternal follows
    };
    ConnectionId OpenExternal(ExternalLink link);
    // One received packet object; a failing request is logged and dropped.
    void ExternalPacket(ConnectionId id, const std::shared_ptr<TypedObject>& packet);
    // The link is gone.
    void CloseExternal(ConnectionId id);

    bool Kick(const std::string& userName, uint8_t reasonIndex);
    // Sends the named user an extension message the user did not ask for (a scripted push), in
    // the user's last joined room; false when the user is not connected.
    bool PushExtension(const std::string& userName, const std::string& command, const std::shared_ptr<TypedObject>& params);
    // Closes every connection while keeping sessions that may be resumed.
    void DropAll();
    GameServerStats Stats() const;
    // The game's extension, asked before the echo; its record of each user's steps.
    const GameExtension& Extension() const { return m_Game; }
    GameExtension& Extension() { return m_Game; }
    // The first card room's dealer tables (their settled rounds, the chips they hold).
    const FirstRoomNewerTable& FirstRoomDealer() const { return m_FirstRoomTable; }
    // The seats of the room's scripted table as the lobby counts them (its scripted players and
    // the users seated there), for a room that has reached one or is named after one; nothing
    // for a room no scripted table plays. Loop thread only.
    std::optional<TableSeats> ScriptedSeats(const std::string& room) const;
    // Run at every tick after the service's own work (the server's dealer clocks).
    void SetTickHook(std::function<void(std::chrono::steady_clock::time_point)> hook) { m_TickHook = std::move(hook); }
    // The dealer tables' clock the first card room's table plays by (milliseconds): the steady
    // clock's until one is given, the server's own (real or driven) once it is.
    void SetClock(std::function<int64_t()> clock) { m_ClockMs = std::move(clock); }
    // Runs the first card room's countdowns and results that came due by now (the dealer
    // clock's milliseconds); loop thread. The tick runs it without a clock given.
    void TickFirstRoom(int64_t now);
    // Asked first for each extension request with the name of its room (the one it names, else
    // the user's last joined): true when it answered (its replies go back, no echo, no script).
    using DealerHook = std::function<bool(const std::string& user, const std::string& room, const std::string& command,
                                          const std::vector<RequestValue>& values, std::vector<TableScreenReply>* replies)>;
    void SetDealerHook(DealerHook hook) { m_DealerHook = std::move(hook); }
    // Told the name of each user whose session ends (a dropped link not kept for reconnection,
    // a sign-out, an expired kept session), before the rooms hear of it.
    void SetGoneHook(std::function<void(const std::string& user)> hook) { m_GoneHook = std::move(hook); }

private:
    using ObjectPtr = std::shared_ptr<TypedObject>;
    using ArrayPtr = std::shared_ptr<TypedArray>;
    using Clock = std::chrono::steady_clock;

    struct User
    {
        int32_t id = -1;
        std::string name;
        std::string token;
        ConnectionId connection = 0;          // 0 while the link is down and the session kept
        std::vector<int32_t> rooms;           // joined rooms, in join order
        std::map<std::string, ArrayPtr> variables;
        std::vector<std::string> variableOrder;
        bool manualDisconnect = false;
        Clock::time_point keptUntil{};
    };
    struct Room
    {
        int32_t id = 0;
        std::string name;
        std::string group;
        int32_t maxUsers = 0;
        std::string password;
        std::vector<int32_t> users; // in join order
        std::map<std::string, ArrayPtr> variables;
        std::vector<std::string> variableOrder;
    };
    struct Session
    {
        std::string token;
        int32_t userId = -1;
        bool opened = false;
    };

    void HandlePacket(ConnectionId id, const ObjectPtr& packet);
    void HandleSystem(ConnectionId id, Session& session, int32_t action, const ObjectPtr& content);
    void HandleExtension(ConnectionId id, Session& session, const ObjectPtr& content);

    void OnSessionOpen(ConnectionId id, Session& session, const ObjectPtr& content);
    void OnSignIn(ConnectionId id, Session& session, const ObjectPtr& content);
    void OnSignOut(ConnectionId id, Session& session, const ObjectPtr& content);
    void OnRoomJoin(ConnectionId id, Session& session, const ObjectPtr& content);
    void OnRoomLeave(ConnectionId id, Session& session, const ObjectPtr& content);
    void OnGenericMessage(ConnectionId id, Session& session, const ObjectPtr& content);
    void OnRoomVariables(ConnectionId id, Session& session, const ObjectPtr& content);
    void OnUserVariables(ConnectionId id, Session& session, const ObjectPtr& content);

    void SendSystem(ConnectionId id, int32_t action, const ObjectPtr& content);
    void SendExtension(ConnectionId id, const ObjectPtr& content);
    // An extension message: its command, its parameters and, when not negative, its room.
    static ObjectPtr ExtensionMessage(const std::string& command, const ObjectPtr& params, int32_t roomId);
    void SendPacket(ConnectionId id, int32_t controller, int32_t action, const ObjectPtr& content);
    // Closes a socket or an external link; flushed: after the output already queued.
    void CloseLink(ConnectionId id, bool flushed);
    void SendError(ConnectionId id, int32_t action, int16_t code, const std::vector<std::string>& params = {});
    void ToRoom(const Room& room, int32_t action, const ObjectPtr& content, int32_t exceptUser = -1);
    // The first room's messages in the room: to the asker (none: 0) or to everyone in it.
    void SendFirstRoom(const Room& room, ConnectionId asker, const std::vector<FirstRoomMessage>& messages);
    // The first room's answers: the dealer's table's, or the scripted deal's where the options ask.
    std::vector<FirstRoomMessage> FirstRoomJoined(const std::string& user, const std::string& room);
    std::vector<FirstRoomMessage> FirstRoomLeft(const std::string& user, const std::string& room);

    User* UserOf(const Session& session);
    Room* RoomById(int32_t id);
    Room* RoomByName(const std::string& name);
    ArrayPtr RoomArray(const Room& room) const;
    ArrayPtr UserArray(const User& user, const Room* room) const;
    void LeaveRoom(User& user, Room& room, bool notifyLeaver);
    // Tells every signed-in user outside the room its new user count.
    void NotifyUserCount(const Room& room);
    void RemoveUser(int32_t userId);        // gone for good: every room is told
    void SetVariables(std::map<std::string, ArrayPtr>& table, std::vector<std::string>& order,
                      const ArrayPtr& list);
    std::string NewToken();

    ServerLoop& m_Loop;
    GameServerOptions m_Options;
    std::unordered_map<ConnectionId, Session> m_Sessions;
    std::map<int32_t, User> m_Users;
    std::map<int32_t, Room> m_Rooms;
    int32_t m_NextUserId = 1;
    uint64_t m_TokenCounter = 0;
    GameServerStats m_Stats;
    GameExtension m_Game;
    std::function<void(std::chrono::steady_clock::time_point)> m_TickHook;
    std::function<int64_t()> m_ClockMs;
    DealerHook m_DealerHook;
    std::function<void(const std::string& user)> m_GoneHook;
    // The scripted tables by room: each room its own seats.
    std::map<std::string, TableScreenScript> m_TableScreens;
    TableHandScript m_TableHand;
    std::map<std::string, ThreeCardScreenScript> m_ThreeCardScreens;
    Table2ScreenScript m_Table2Screen;
    FirstRoomNewerScript m_FirstRoom;
    FirstRoomNewerTable m_FirstRoomTable;
    std::unordered_map<ConnectionId, ExternalLink> m_External;
    // Far above the loop's own ids, which count up from 1.
    ConnectionId m_NextExternal = ConnectionId(1) << 48;
};
} // namespace gameserver
