// The game server's banker rooms: one banker table per room over the server's one ledger. The
// house's banker ("Banker") and the bots ("bot1" ...) sit under plain names, their money in the
// room's accounts of them (HouseSeatAccount: "Banker@room", "bot1@room"); a
// seat's buy-in (the top buy-in, or what the balance covers) leaves the balance and its stack
// comes back when it stands up; a broke bot and a short bank buy back in between rounds. The
// banker table's JSON requests in such a room are answered here, and every event is spoken to
// the room's watchers (whoever sent a request there and has not left it). A room of the
// three-card variant (TableKind::BankerThree) is table C's and speaks table C's replies
// (TableCSpeaker) to its requests: the seat, the seat request (a seated player's stand-up), the
// bet and the show-my-cards. Runs on the server's event-loop thread only.
#pragma once

#include "Tools/GameServer/BankerTableSpeaker.h"
#include "Tools/GameServer/Dealer/BankerTable.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/TableCSpeaker.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gameserver
{
class BankerRooms
{
public:
    using Push = std::function<void(const std::string& user, const std::string& json)>;
    BankerRooms(std::shared_ptr<Ledger> ledger, Push push) : m_Ledger(std::move(ledger)), m_Push(std::move(push)) {}

    // A banker room, its bank and its bots seated at once; false when the room has one.
    bool AddRoom(const std::string& room, const TableRules& rules, int64_t now);
    bool HasRoom(const std::string& room) const { return m_Rooms.count(room) != 0; }
    const BankerTable* Table(const std::string& room) const;
    // The ledger account of a name seated in the room: the bank's and a bot's are the room's
    // accounts of them, anyone else's is the name itself.
    std::string Account(const std::string& room, const std::string& name) const;
    // The table's requests (parameters as texts): the seat, the stand-up, the bet, the automatic
    // bet and the reveal. false when the room is not a banker room (the request is not ours).
    bool Request(const std::string& user, const std::string& room, const std::string& command, const std::map<std::string, std::string>& fields,
                 int64_t now);
    void Tick(int64_t now);
    // The room's table, whose rules deal no rounds, opens the next count rounds
    // (BankerTable::DealRounds); false when it is no banker room.
    bool DealRounds(const std::string& room, int count);
    // The betting of the room's round under way ends now (BankerTable::CloseBetting), its events
    // spoken; false when it is no banker room or no round is betting.
    bool CloseBetting(const std::string& room, int64_t now);
    // A user's session ended, or he went to another room: his seats stand up (after the round
    // when his bet is in play) and he watches no more.
    void Gone(const std::string& user);
    // The room's finished rounds, in order (the latest 10,000).
    const std::vector<BankerRound>& Rounds(const std::string& room) const;
    // The balances of everyone who sat at the room's table plus its chips: unchanged by play.
    int64_t ChipsInPlay(const std::string& room) const;

    static constexpr int64_t kBankroll = 1000000; // the house's balance for each bank
    // How much longer than the banker table's winner banner the pause after a won round lasts.
    static constexpr int64_t kWinnerPauseMarginMs = 1000;

private:
    struct Room
    {
        std::string name;
        std::unique_ptr<BankerTable> table;
        BankerTableSpeaker speaker;
        TableCSpeaker tableC;
        bool three = false; // table C's room
        std::string banker;
        std::vector<std::string> bots;
        std::vector<std::string> watchers;
        std::map<std::string, bool> users; // every account seated here
        std::vector<BankerRound> rounds;
    };
    void Speak(Room& room);
    void Watch(Room& room, const std::string& user);
    bool TableCRequest(Room& room, const std::string& user, const std::string& command, const std::map<std::string, std::string>& fields);
    int Sit(Room& room, const std::string& user, int seat, bool bot);
    static bool IsHouseSeat(const Room& room, const std::string& name);
    static std::string AccountOf(const Room& room, const std::string& name);
    void TopUps(Room& room);

    std::shared_ptr<Ledger> m_Ledger;
    Push m_Push;
    std::map<std::string, Room> m_Rooms;
};

// A request field as a whole number, or nothing ("12abc", "", "1.5" are not numbers).
std::optional<int64_t> BankerField(const std::map<std::string, std::string>& fields, const char* key);
} // namespace gameserver
