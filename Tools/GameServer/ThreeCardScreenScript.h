// The three-card table screen's side of the newer protocol on the local game server: its
// requests answered, in place of the echo, with the replies the screen reads, each in the first
// table's reply envelope (status, message, data). The table is scripted: six seats, two players
// already seated ("cleo" at seat 2 and "ben" at seat 5), the dealer at seat 2. A sit-down seats the user and deals a
// hand at once: the hand's start, the user's two hidden cards and the user's turn; the user's
// first action is followed by the third card (the user's three cards). Each user has a balance to buy in from and at most one seat. Runs
// on the server's event-loop thread only.
#pragma once

#include "Tools/GameServer/TableScreenScript.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
class ThreeCardScreenScript
{
public:
    // Whether the command is one of the screen's requests (answered here, never echoed).
    static bool Handles(const std::string& command);

    // The replies to one request of the user, in send order (none for the keep-alive).
    std::vector<TableScreenReply> Answer(const std::string& user, const std::string& command, const std::vector<RequestValue>& values);

    static constexpr double kStartBalance = 10000.0;
    // The table's stakes: its ante (the buy-ins' step), the least and most buy-in.
    static constexpr double kAnte = 10.0;
    static constexpr double kMinBuyIn = 200.0;
    static constexpr double kMaxBuyIn = 2000.0;
    // The lobby row's figures of the table (RowStakes, TablesFile.h): its ante twice, as a dealer
    // room of the game gives them, its limit (a tenth of its least buy-in) and the buy-ins.
    static constexpr RowStakes kRowStakes{ int64_t(kAnte), int64_t(kAnte), LimitOfBuyIns(int64_t(kMinBuyIn)), int64_t(kMinBuyIn), int64_t(kMaxBuyIn) };
    static constexpr int32_t kSeatCount = 6;
    static constexpr int32_t kScriptedSeats[2] = { 2, 5 };
    // The room the lobby lists this table as on the newer server.
    static constexpr char kTableName[] = "Three card 2";
    // The seats taken: the scripted players' and every user's who sat down.
    int32_t SeatedCount() const;
    // The number of the hand a sit-down deals.
    static constexpr int32_t kHandNumber = 1;
    // The user's three cards: the king of suit 4, the queen of suit 3 and the jack of suit 2.
    static const std::vector<int32_t>& HandCodes();

private:
    struct Player
    {
        double balance = kStartBalance;
        int32_t seat = 0; // 0: not seated
        double chips = 0.0;
        bool thirdCardDealt = false; // this hand's third card went out (after the first action)
    };
    bool SeatTaken(int32_t seat) const;
    std::shared_ptr<TypedObject> Snapshot() const;

    std::map<std::string, Player> m_Players;
};
} // namespace gameserver
