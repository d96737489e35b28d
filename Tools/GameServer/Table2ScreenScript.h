// The second table's side of the newer protocol on the local game server, for rooms without a
// dealer: its requests answered, in place of the echo, with the replies its screen reads, each in
// the tables' reply envelope (status, message, data). The table is scripted (a fixed hand for
// the screen's tests and reference): six seats, one other player already seated (seat 3), the
// dealer at seat 2. The state request seats the user at seat 1 and is followed by the user's two
// hole cards and his turn, a call of kScriptedCall; a seat request answers with the balance, a
// sit-down seats the user; the user's action comes back as the table's push for his seat, then
// the pot and the showdown: the user's ace and king make two pair with the board over the other
// player's queens, who takes the pot without showing when the user folds. A chat line or sticker
// comes back as the table's push. Each user has a balance to buy in from and at most one seat.
// Runs on the server's event-loop thread only.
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
    // The user's hole cards: the ace of suit 1 and the king of suit 2; the scripted player's the
    // queens of suits 3 and 4; the board the hand's shown cards end with.
    static const std::vector<int32_t>& HoleCodes();
    static const std::vector<int32_t>& ScriptedHoleCodes();
    static const std::vector<int32_t>& BoardCodes();
    static constexpr double kScriptedCall = 50.0; // the scripted player's bet the user faces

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
