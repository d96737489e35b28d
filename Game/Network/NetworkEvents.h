// NetworkEvents, the game's shared store of what the older game-server client reports about
// rooms (joined room, join errors, room lists) and of the lobby's current selections, which
// resolve to the lobby's table records. A lazily created plain singleton; its handlers run when
// the session manager drains the older client's events, on the main thread.
#pragma once

#include "Game/Network/TableDirectories.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "ServerClient/Legacy/LegacyRoom.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LegacyServerClient;

namespace Game
{
struct Room1Snapshot;

// The handlers of the newer client's room join, each under the object it belongs to (one
// handler per owner: adding again replaces it). Invoking calls every handler listed at that
// moment, in the order they were added; a handler may remove itself or others while it runs.
class RoomJoinedCallbacks
{
public:
    using Handler = std::function<void(const std::any&)>;
    void Add(const void* owner, Handler handler);
    void Remove(const void* owner);
    bool Contains(const void* owner) const;
    size_t Count() const { return m_Entries.size(); }
    void Clear() { m_Entries.clear(); }
    void Invoke(const std::any& room);

private:
    std::vector<std::pair<const void*, std::shared_ptr<Handler>>> m_Entries;
};

// The record of the table to play: the lobby fills it from its answer (and sets the lobby flag),
// the room creation and the command handlers from theirs (and clear it).
struct RoomSettings
{
    std::string Name;
    int32_t Number = 0;
    double FirstLow = 0.0;
    double FirstHigh = 0.0;
    double SecondLow = 0.0;
    double SecondHigh = 0.0;
    int32_t Count = 0;
    std::string Host;
    int32_t Port = 0;
    // The first room's table on entry: the dealer's hand is complete, the seven card lists (card 1
    // to card 7, each by seat index; 52 = none; an empty list counts as missing), the hand-value
    // and result texts by seat index.
    bool Finished = false;
    std::vector<std::vector<int32_t>> SeatCards;
    std::vector<std::string> HandValueTexts;
    std::vector<std::string> ResultTexts;
};

// The current table room's values as the room state gives them: the turn's seconds, the three
// pots already on the table, the buy-in limits and the minimum bet, and the table's seat count as
// its text (a six-place table of the fourth room loses two seats).
struct RoomInfo
{
    float turnSeconds = 0.0f;
    double pots[3] = { 0.0, 0.0, 0.0 };
    double minBuyIn = 0.0;
    double maxBuyIn = 0.0;
    double minBet = 0.0;
    std::string seatCountText;
};

// One selection group of text-keyed tables: its catalogue, selected entry and key text.
template<class Directory>
struct SelectionGroup
{
    std::shared_ptr<Directory> Catalogue;
    std::shared_ptr<typename Directory::RecordType> Selection;
    std::string Key;
};

struct NetworkEvents : LazySingleton<NetworkEvents>
{
    bool Subscribed = false;
    std::map<int32_t, LegacyRoomPtr> Rooms;
    std::function<void(const LegacyRoomPtr&)> RoomJoinedCallback;
    std::shared_ptr<TableDirectory0> IdCatalogueA;
    std::shared_ptr<TableDirectory0> IdCatalogueB;
    std::shared_ptr<TableRecord0> IdSelection;
    int32_t Reserved1 = 0; // the table screens' seat count (docs/game-network-names.md)
    int32_t SelectedId = -1;
    int32_t JoinedRoomId = -1;
    std::shared_ptr<TableDirectory1> NameCatalogueA;
    std::shared_ptr<TableDirectory1> NameCatalogueB;
    std::shared_ptr<TableRecord1> NameSelection;
    int32_t Reserved2 = -1; // the table screens' last seat
    std::string SelectedName;
    SelectionGroup<TableDirectory2> GroupE;
    SelectionGroup<TableDirectory4> GroupF;
    std::any GroupFExtra; // group F's further object, the table screens'
    SelectionGroup<TableDirectory5> GroupG;
    SelectionGroup<TableDirectory6> GroupH;
    SelectionGroup<TableDirectory7> GroupI;
    LegacyRoomPtr JoinedRoom;
    bool Reserved3 = false; // set by a table screen when it has seated the player
    bool TableListReceived = false;
    // Set by the lobby's reply handling when the server has answered table-ready; cleared by
    // whoever asks next.
    bool ReplyFlag = false;
    // Set when the player leaves a table over the older client; the table screens read it.
    bool Leaving = false;
    // Set when a table is entered from the lobby's custom-rooms view; cleared by the lobby's start.
    bool customRoomEntry = false;
    // The lobby's entry flag: cleared by its start, set by the table entry.
    bool entryFlag = false;
    // Set when the hold'em table's buy-in choices are not to be offered after the player sits.
    bool skipBuyInPanel = false;
    std::shared_ptr<RoomSettings> Settings; // none until a room is chosen
    bool SettingsFromLobby = false;
    // Set when the table screens trim their seat lists to the room's seat count.
    bool fitSeats = false;
    // Set when the table screens offer no top-up panel.
    bool topUpOff = false;
    // The room of the table being entered, as the hold'em table reads it: its title (Label),
    // name (RoomName), small and big stakes (amountA, amountB) and panel amount (amountC). The
    // lobby's table entry points it at the chosen room's record; none before a room was chosen.
    std::shared_ptr<TableRecord> currentRoom;
    // The first room's snapshot over the newer client, kept until the room has built itself
    // from it or is destroyed.
    std::shared_ptr<Room1Snapshot> PendingSnapshot;
    // The current table room's state; none when there is no room state.
    std::shared_ptr<Game::RoomInfo> RoomInfo;
    // The room's title, written by the room-list entry that joins the room; the card rooms show
    // it when they open.
    std::string RoomCaption;
    // Invoked by Notify (the login flow passes the newer client's joined room).
    RoomJoinedCallbacks Callback;

    // The lobby room's name, joined room names are compared with it.
    static std::string LobbyRoomName;

    // First call after construction or Reset: attaches the four handlers to the session
    // manager's older client. Every call clears JoinedRoom.
    NetworkEvents* Attach();
    // As Attach, on the given client (tests, and the session manager itself).
    NetworkEvents* Attach(LegacyServerClient& client);
    void Reset();
    std::map<int32_t, LegacyRoomPtr>& GetRooms() { return Rooms; }
    // The name of the room being played, as the tables title it: the chosen room's settings'
    // name; without settings (a kind's table entered from its lobby row) the table room last
    // joined; empty before either.
    std::string RoomName() const;
    // The current room: the one last joined over the older client; empty when none.
    const LegacyRoomPtr& Room() const { return JoinedRoom; }
    void Notify(const std::any& room);

    // True with the label written when a selection exists and the label is not empty. An id
    // absent from both catalogues changes nothing and answers false.
    bool SelectById(const std::string& label);
    bool SelectByName(const std::string& label);
    bool SelectE(const std::string& label);
    std::shared_ptr<TableRecord4> SelectF();
    std::shared_ptr<TableRecord5> SelectG();
    std::shared_ptr<TableRecord6> SelectH();
    std::shared_ptr<TableRecord7> SelectI();

    // The handlers.
    void OnRoomJoined(const LegacyRoomPtr& room);
    void OnRoomJoinError(const std::string& error);
    void OnRoomList(const LegacyRoomTablePtr& table);
    void OnRoomNumber(int32_t number);

private:
    LegacyServerClient* m_Client = nullptr;
    int32_t m_Tokens[4] = {};
};
} // namespace Game
