// The second table's side of the newer protocol on the local game server: its requests answered,
// in place of the echo, with the replies its screen reads, each in the tables' reply envelope
// (status, message, data). The table is scripted: six seats, one other player already seated
// (seat 3), the dealer at seat 2. The state request seats the user at seat 1 and is followed by
// the user's two hole cards; a seat request answers with the balance, a sit-down seats the user,
// an action, chat line or sticker comes back as the table's push for the user's seat. Each user
// has a balance to buy in from and at most one seat. Runs on the server's event-loop thread only.
#pragma once

#include "Tools/GameServer/TableScreenScript.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
class Table2ScreenScript
{
public:
    // Whether the command is one of the table's requests (answered here, never echoed).
    static bool Handles(const std::string& command);

    // The replies to one request of the user, in send order (none for the keep-alive).
    std::vector<TableScreenReply> Answer(const std::string& user, const std::string& command, const std::vector<RequestValue>& values);

    static constexpr double kStartBalance = 10000.0;
    static constexpr double kStartChips = 1500.0;
    static constexpr int32_t kSeatCount = 6;
    static constexpr int32_t kUserSeat = 1;
    static constexpr int32_t kScriptedSeat = 3;
    static constexpr int32_t kDealerSeat = 2;
    // The user's hole cards: the ace of suit 1 and the king of suit 2.
    static const std::vector<int32_t>& HoleCodes();

private:
    struct Player
    {
        double balance = kStartBalance;
        int32_t seat = 0; // 0: not seated
        double chips = 0.0;
    };
    std::shared_ptr<TypedObject> Snapshot(const std::string& user) const;
    bool SeatTaken(const std::string& user, int32_t seat) const;

    std::map<std::string, Player> m_Players;
};
} // namespace gameserver
