// The first room's request and reply records of the newer client: six requests that write a
// player text and a server seat number under a fixed command, six replies that read a few
// integers. Nothing in the game sends or reads them yet: the room's requests and messages go
// through its request objects and command objects. Main thread.
#pragma once

#include "Game/Network/PendingCalls.h"

#include <cstdint>
#include <string>

namespace Game
{
// A request record: the player text under the player key, then the seat under the seat key.
class RoomSeatRequest : public ObjectIntRecord
{
public:
    RoomSeatRequest(const char* command, int32_t kind, std::string player, int32_t seat)
        : ObjectIntRecord(std::string(command), kind), Player(std::move(player)), Seat(seat)
    {
    }
    void Write(TypedObject& data) { WriteParameters(data); }

    std::string Player;
    int32_t Seat;

protected:
    void WriteParameters(TypedObject& data) override;
};

// The six request records: their command texts and the integers their base keeps.
namespace Room1Records
{
inline constexpr const char* kCommands[6] = { "R1SeatA", "R1SeatB", "R1SeatC", "R1SeatD", "R1SeatE", "R1SeatF" };
inline constexpr int32_t kKinds[6] = { 7, 2, 6, 4, 2, 5 };
} // namespace Room1Records

template<int32_t N>
class RoomSeatRequestOf : public RoomSeatRequest
{
public:
    RoomSeatRequestOf(std::string player, int32_t seat) : RoomSeatRequest(Room1Records::kCommands[N], Room1Records::kKinds[N], std::move(player), seat) {}
};
using RoomSeatRequestA = RoomSeatRequestOf<0>;
using RoomSeatRequestB = RoomSeatRequestOf<1>;
using RoomSeatRequestC = RoomSeatRequestOf<2>;
using RoomSeatRequestD = RoomSeatRequestOf<3>;
using RoomSeatRequestE = RoomSeatRequestOf<4>;
using RoomSeatRequestF = RoomSeatRequestOf<5>;

// A reply record: up to three integers read in order.
class RoomReply : public IntRecord
{
public:
    enum class Shape
    {
        HandTurnNumbered, // hand index, turn seat, first numbered value
        TurnNumbered,     // turn seat, first numbered value
        HandTurnFurther,  // hand index, turn seat, the value under the further key
    };
    RoomReply(int32_t value, Shape shape, bool logsData) : IntRecord(value), m_Shape(shape), m_LogsData(logsData) {}
    void Read(const TypedObject& data);

    int32_t HandIndex = 0;
    int32_t TurnSeat = 0;
    int32_t Third = 0; // the first numbered value, or the further key's

private:
    Shape m_Shape;
    bool m_LogsData;
};

struct RoomReplyA : RoomReply
{
    explicit RoomReplyA(int32_t value) : RoomReply(value, Shape::HandTurnNumbered, true) {}
};
struct RoomReplyB : RoomReply
{
    explicit RoomReplyB(int32_t value) : RoomReply(value, Shape::HandTurnNumbered, false) {}
};
struct RoomReplyC : RoomReply
{
    explicit RoomReplyC(int32_t value) : RoomReply(value, Shape::TurnNumbered, true) {}
};
struct RoomReplyD : RoomReply
{
    explicit RoomReplyD(int32_t value) : RoomReply(value, Shape::HandTurnFurther, false) {}
};
struct RoomReplyE : RoomReply
{
    explicit RoomReplyE(int32_t value) : RoomReply(value, Shape::HandTurnNumbered, true) {}
};
struct RoomReplyF : RoomReply
{
    explicit RoomReplyF(int32_t value) : RoomReply(value, Shape::TurnNumbered, true) {}
};

// The integer under the first of the numbered keys 1 to 9 the data has; 0 when it has none.
int32_t FirstNumberedValue(const TypedObject& data);
} // namespace Game
