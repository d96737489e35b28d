// The first table screen's side of the newer protocol on the local game server: its table
// requests answered, in place of the echo, with the replies the screen
// reads, each in the reply envelope (status, message, data). The table is scripted: nine seats,
// two players already seated (seats 2 and 5), the dealer at seat 2; the state request is
// answered with the snapshot and then three board cards. Each user buys in from his balance in the
// server's ledger and holds at most one seat; a buy-in, a top-up and a stand-up are followed by
// the balance reply with the ledger's new figure (the screen shows only what a balance reply
// brings). Runs on the server's event-loop thread only.
#pragma once

#include "Tools/GameServer/TablesFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TypedObject;

namespace gameserver
{
struct RequestValue;
class Ledger;

// One reply to send: its command and its parameter object (the envelope).
struct TableScreenReply
{
    std::string command;
    std::shared_ptr<TypedObject> params;
};

class TableScreenScript
{
public:
    // Whether the command is one of the screen's requests (answered here, never echoed).
    static bool Handles(const std::string& command);

    // The replies to one request of the user, in send order (none for the keep-alive).
    std::vector<TableScreenReply> Answer(Ledger& ledger, const std::string& user, const std::string& command, const std::vector<RequestValue>& values);
    // The balance reply: the ledger's figure for the user, as the screen's balance request is answered.
    static TableScreenReply BalanceReply(const Ledger& ledger, const std::string& user);
    // The seated user's chips after a hand was paid (a user without a seat is left alone).
    void SetChips(const std::string& user, double chips);

    // The answer to a table's request from a room that holds no such table (the lobby's room):
    // the request's command with the bad-request status and "no table in this room".
    static TableScreenReply NoTableHere(const std::string& command);
    // The envelope: status, then the message and the data object when given.
    static std::shared_ptr<TypedObject> Envelope(int32_t status, const std::string& message = {}, std::shared_ptr<TypedObject> data = nullptr);
    // The card code of the protocol: suit × 100000 + rank.
    static int32_t CardCode(int32_t suit, int32_t rank) { return suit * 100000 + rank; }

    static constexpr int32_t kSeatCount = 9;
    // The scripted players' seats and the three board cards sent after the snapshot.
    static constexpr int32_t kScriptedSeats[2] = { 2, 5 };
    // The table the snapshot names, which the lobby lists on the newer server.
    static constexpr char kTableName[] = "Table 1";
    // The seats taken: the scripted players' and every user's who sat down.
    int32_t SeatedCount() const;
    // The table's stakes, as the lobby's row of it gives them ("Table 1": blinds 10/20, buy-in
    // from 400): the snapshot's title and buy-ins, the sit-down's and top-up's bounds.
    static constexpr double kSmallBlind = 10.0;
    static constexpr double kBigBlind = 20.0;
    static constexpr double kMinBuyIn = 400.0;
    static constexpr double kMaxBuyIn = 4000.0;
    // The lobby row's figures of the table (RowStakes, TablesFile.h): its blinds, its limit (a
    // tenth of its least buy-in) and the buy-ins.
    static constexpr RowStakes kRowStakes{ int64_t(kSmallBlind), int64_t(kBigBlind), LimitOfBuyIns(int64_t(kMinBuyIn)), int64_t(kMinBuyIn), int64_t(kMaxBuyIn) };
    static const std::vector<int32_t>& BoardCodes();

private:
    struct Player
    {
        int32_t seat = 0; // 0: not seated
        double chips = 0.0;
    };
    std::shared_ptr<TypedObject> Snapshot() const;
    bool SeatTaken(int32_t seat) const;
    Player& Of(const std::string& user) { return m_Players[user]; }

    std::map<std::string, Player> m_Players;
};
} // namespace gameserver
