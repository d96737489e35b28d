// The first room's one scripted deal over the newer protocol, from a fixed shoe: what the local
// game server answers with instead of the dealer's table (FirstRoomNewerTable.h) when its options
// ask for it (GameServerOptions::scriptedFirstRoom), for the tests that look for these cards. The
// room's requests (sit, the five actions, double down, chat) are answered with the message kinds
// the room's client reads, and each table keeps its state so that a user joining the room gets it
// as the room's snapshot. One table per room of that name; six server seats, the house dealing at
// server seat 4 (the room's dealer seat). A sit takes a free seat with its buy-in, places the
// opening bet and deals every seated hand two cards and the dealer an up card and a face-down one;
// the actions play the seat holding the turn. A request the table cannot take (no seat, not the
// turn, a taken seat, a bad buy-in) gets the server error with the general code. Runs on the
// server's event-loop thread only.
#pragma once

#include "Tools/GameServer/GameExtension.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TypedObject;

namespace gameserver
{
// One message of the room: to the user who asked (toRoom false) or to everyone in the room.
struct FirstRoomMessage
{
    bool toRoom = false;
    std::string command;
    std::shared_ptr<TypedObject> params;
};

class FirstRoomNewerScript
{
public:
    // Whether the command is one of the room's requests (answered here, never echoed).
    static bool Handles(const std::string& command);
    // Whether the room of that name is the first room's.
    static bool PlaysIn(const std::string& room);

    // The user entered the room: the table's state, to the user.
    std::vector<FirstRoomMessage> Joined(const std::string& user, const std::string& room);
    // One request of the user in the room, in send order.
    std::vector<FirstRoomMessage> Answer(const std::string& user, const std::string& room, const std::string& command,
                                         const std::vector<RequestValue>& values);
    // The user left the room (or is gone): a seat the user held is freed, told to the room.
    std::vector<FirstRoomMessage> Left(const std::string& user, const std::string& room);
    // The seats taken at the room's table (none before anyone sat).
    int32_t SeatedCount(const std::string& room) const;

    static constexpr int32_t kSeats = 6;
    static constexpr int32_t kDealerSeat = 4; // server seat number (the room's dealer seat)
    static constexpr int32_t kMinBet = 100000; // shown by the room divided by 1000
    static constexpr int32_t kMaxBet = 1000000;
    static constexpr int32_t kThirdLimit = 5000000;
    static constexpr int32_t kBuyIn = 2000;
    static constexpr int32_t kOpeningBet = kMinBet / 1000;
    static constexpr int32_t kDealerUpCard = 12;  // a king
    static constexpr int32_t kDealerHidden = 19;  // a seven
    static constexpr int32_t kFaceDown = 52;
    static constexpr int32_t kGeneralError = 304;
    // The turn a snapshot names while no seat is to play: no server seat (the room reads a turn of
    // 0 as server seat 1's, whose ring then lit before any card was dealt).
    static constexpr int32_t kNoTurn = -1;
    // The cards the table deals to players, in order, again from the start when used up.
    static const std::vector<int32_t>& Shoe();
    // The hand's value: aces 1, or 11 while the hand stays at 21 or under.
    static int32_t HandValue(const std::vector<int32_t>& cards);

private:
    struct Seat
    {
        std::string name; // empty: free
        int32_t chips = 0;
        int32_t bet = 0;
        std::vector<int32_t> cards;
        std::vector<int32_t> splitCards;
    };
    struct Table
    {
        std::array<Seat, kSeats> seats{};
        int32_t turn = 0; // server seat number; 0 before the first deal
        int32_t round = 1;
        size_t nextCard = 0;
    };
    using Messages = std::vector<FirstRoomMessage>;

    Table& TableOf(const std::string& room);
    static int32_t SeatOf(const Table& table, const std::string& user);
    int32_t Draw(Table& table);
    // The next seat after the number holding cards, in server order; the dealer's when none.
    static int32_t NextTurn(const Table& table, int32_t after);
    // The turn passes from the seat: the acknowledgement kind's turn, and the dealer's reveal when
    // the turn reaches the dealer.
    void PassTurn(Table& table, int32_t seat, Messages& out);
    // At the dealer's turn the face-down card is turned over (once).
    static void RevealAtDealersTurn(Table& table, Messages& out);
    std::shared_ptr<TypedObject> Snapshot(const Table& table) const;

    Messages Sit(Table& table, const std::string& user, const std::vector<RequestValue>& values);
    Messages Act(Table& table, const std::string& user, const std::string& command, const std::vector<RequestValue>& values);

    std::map<std::string, Table> m_Tables;
};
} // namespace gameserver
