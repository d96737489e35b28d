// Two of the table's game messages on the network layer's message records: Kind2Request, an
// outgoing request of kind 2 that writes its text, seat number and value to a data object, and
// PlayerNumberReply, an incoming reply that reads a player's name, a value, a list and the value
// under the first of the numbered keys "1" to "9". No screen sends or receives them yet. Main
// thread.
#pragma once

#include "Game/Network/PendingCalls.h"
#include "ServerClient/Data/TypedObject.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
class Kind2Request : public ObjectIntRecord
{
public:
    Kind2Request(std::optional<std::string> text, int32_t seatNumber, int32_t value);
    // The text, the seat number and the value, in that order; a null object raises the
    // null-reference error.
    void WriteTo(TypedObject* data) const;

    std::optional<std::string> text;
    int32_t seatNumber;
    int32_t value;
};

class PlayerNumberReply : public IntRecord
{
public:
    explicit PlayerNumberReply(int32_t kind) : IntRecord(kind) {}
    // Logs the object's printable form, then reads the fields (integers keep their low 32 bits);
    // a null object raises the null-reference error. Without any numbered key numberedValue
    // keeps its value.
    void ReadFrom(const TypedObject* data);

    std::optional<std::string> playerName;
    int32_t numberedValue = 0;
    int32_t value = 0;
    TypedArrayRef items;
};
} // namespace Game
