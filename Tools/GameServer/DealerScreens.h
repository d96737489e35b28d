// The table screens' requests in a dealer room, answered by the room's dealer table. The first
// table screen (newer protocol): the state request watches the room and gets the snapshot
// mid-hand too, the balance request the ledger's balance, the sit-down takes the buy-in from
// it, the stand-up leaves (503 while the hand goes on: the seat stands up when it ends), the
// player's actions go to the dealer; the three-card screen's requests likewise, with its rebuys,
// top-ups, automatic rebuy, chat and stickers. The older table A2 (data objects): the sit-down gets the
// balance and the seat at the room's buy-in, the actions, the auto action and the armed top-up
// go to the dealer, the state request restores the hand; table B's alike, in its own words (its
// buy-in value before the seat, the balance after it; the join notice and the snapshot restore). Every dealer event is spoken to each
// room's watchers in their own screen's replies. Runs on the server's event-loop thread only.
#pragma once

#include "Tools/GameServer/Table2ScreenSpeaker.h"
#include "Tools/GameServer/TableA2Speaker.h"
#include "Tools/GameServer/TableHouse.h"
#include "Tools/GameServer/TableScreenScript.h"
#include "Tools/GameServer/TableScreenSpeaker.h"
#include "Tools/GameServer/ThreeCardScreenSpeaker.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TypedObject;

namespace gameserver
{
struct RequestValue;

class DealerScreens
{
public:
    using Push = std::function<void(const std::string& user, const std::string& command, const std::shared_ptr<TypedObject>& params)>;
    using LegacyPush = std::function<void(const std::string& user, const LegacyDataObject& reply)>;
    DealerScreens(TableHouse& house, Ledger& ledger, Push push, LegacyPush legacyPush = {})
        : m_House(house), m_Ledger(ledger), m_Push(std::move(push)), m_LegacyPush(std::move(legacyPush))
    {
    }

    // false when the room has no dealer table or the command is not one of the screen's
    // requests it answers (the scripted answers stay for those).
    bool Request(const std::string& user, const std::string& room, const std::string& command, const std::vector<RequestValue>& values,
                 std::vector<TableScreenReply>* replies, int64_t now);
    // Table A2's requests (the parameters as texts); false as above. The answers go out through
    // the older protocol's push, before what the request made the dealer do.
    bool LegacyRequest(const std::string& user, const std::string& room, const std::string& command,
                       const std::map<std::string, std::string>& fields, int64_t now);
    // The older-protocol table the room's watchers sit at (table A2 unless said).
    void SpeakOlderTable(const std::string& room, OlderTable table);
    void Tick(int64_t now);
    // A user's session ended: his seats fold at their turn and stand up, and he watches no more.
    void Gone(const std::string& user, int64_t now);

private:
    void Speak();
    bool ThreeCardRequest(const std::string& user, const std::string& room, const std::string& command, const std::vector<RequestValue>& values,
                          std::vector<TableScreenReply>* replies, int64_t now);
    ThreeCardScreenSpeaker& ThreeCardSpeaker(const std::string& room);
    // The second table screen's requests (DealerScreensTable2.cpp).
    bool Table2Request(const std::string& user, const std::string& room, const std::string& command, const std::vector<RequestValue>& values,
                       std::vector<TableScreenReply>* replies, int64_t now);
    TableHouse& m_House;
    Ledger& m_Ledger;
    TableA2Speaker& A2Speaker(const std::string& room);
    Push m_Push;
    LegacyPush m_LegacyPush;
    std::map<std::string, std::vector<std::string>> m_Watchers;       // by room
    std::map<std::string, TableScreenSpeaker> m_Speakers;             // by room
    std::map<std::string, std::vector<std::string>> m_LegacyWatchers; // by room
    std::map<std::string, TableA2Speaker> m_A2Speakers;               // by room
    std::map<std::string, OlderTable> m_OlderTables;                  // by room, when not A2
    std::map<std::string, std::vector<std::string>> m_ThreeCardWatchers; // by room
    std::map<std::string, ThreeCardScreenSpeaker> m_ThreeCardSpeakers;    // by room
    std::map<std::string, std::vector<std::string>> m_Table2Watchers; // by room
    std::map<std::string, Table2ScreenSpeaker> m_Table2Speakers;      // by room
};
} // namespace gameserver
