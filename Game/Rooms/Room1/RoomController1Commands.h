// The first room's messages over the newer game-server client: one command object per message
// kind, made, filled and run by the login flow from its reply table (RoomController1 registers
// them while its room is shown), and the room snapshot they keep for the room. Main thread.
#pragma once

#include "Game/Network/PendingCalls.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
struct ReplyType;

// The room's state as the newer client sends it on entry; lists by server seat position.
struct Room1Snapshot
{
    std::vector<int32_t> handValues;
    std::vector<int32_t> listB;
    std::vector<int32_t> splitValues;
    std::vector<int32_t> listA;
    std::vector<std::string> names; // empty: a free seat
    std::vector<int32_t> chips;     // chips at the table, and bets
    std::vector<int32_t> bets;      // further chip amounts
    int32_t turnSeat = 0;
    int32_t thirdLimit = 0;
    int32_t buyIn = 0;
    int32_t minBet = 0;
    int32_t maxBet = 0;
    int32_t round = 0;
    std::vector<std::vector<int32_t>> cards; // the numbered lists, in key order
};

namespace Room1Messages
{
inline constexpr int32_t kKindCount = Room1Literals::kMessageKindCount;
// The message kinds' names (the login flow's reply-table keys), by kind.
inline constexpr const auto& kKindNames = Room1Literals::kMessageKinds;
// The room's snapshot, sent as the room is entered: a join that leads into the room takes it
// before the room's scene is there to register its kinds.
inline constexpr int32_t kSnapshotKind = 9;
// The kinds in the order the room registers them.
extern const int32_t kRegisterOrder[kKindCount];
// The reply-table entry of a kind (the command object type that handles it).
ReplyType TypeOf(int32_t kind);
// The arrays under the numbered keys 1 to 9, in key order (an absent key leaves no gap).
std::vector<TypedArrayRef> NumberedLists(const TypedObject& data);
std::vector<int32_t> Ints(const TypedArrayRef& array);

// The initial deal as the room takes it: eight seats' first and second cards (52 = none) and
// hand values, the turn and the dealer's card, from the numbered lists (entry i is server seat
// i + 1) and the hand values by server seat. A server seat outside the room's table is the
// index error.
struct InitialCards
{
    std::vector<int32_t> first = std::vector<int32_t>(8, 52);
    std::vector<int32_t> second = std::vector<int32_t>(8, 52);
    std::vector<int32_t> values = std::vector<int32_t>(8, 0);
    int32_t turn = -1;
    int32_t dealerCard = 52;
};
InitialCards ReadInitialCards(const TypedArrayRef& lists, const TypedArrayRef& values, int32_t turnSeat);
} // namespace Room1Messages

// The command objects' shared shape: the seat-number conversion and the room lookup.
class Room1Command : public ResponseMessage
{
public:
    using ResponseMessage::ResponseMessage;
    void ReadFields(const TypedObjectRef& data) override
    {
        if (data)
            Parse(*data);
    }
    void Handle() override { Execute(); }
    virtual void Parse(const TypedObject& data) = 0;
    virtual void Execute() = 0;
};
} // namespace Game
