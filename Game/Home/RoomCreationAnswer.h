// The web service's answer to a room creation: a text of '#'-separated fields (after the
// surrounding white space is removed) that tells where the new room lives. Field 0 is not read;
// 1 the room name; 2 the room number; 3 "host:port"; 4 and 5 two "low/high" pairs of the
// room's settings; later fields are not read. Plain C++, no engine state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
struct RoomSettings;

struct RoomCreationAnswer
{
    std::string name;
    std::string numberText; // field 2 as it came (the table-join of the same server sends it)
    int32_t number = 0;
    std::string host;
    std::string portText;
    int32_t port = 0;
    double firstLow = 0.0;
    double firstHigh = 0.0;
    double secondLow = 0.0;
    double secondHigh = 0.0;
};

// The answer's room, or nothing when a field is missing or a number does not convert (the empty
// text of a failed request included). Numbers: decimal, surrounding white space allowed, a
// leading sign; integers must fit 32 bits. The port is the part of field 3 after its first ':'
// (up to a second ':'); a pair's parts after the second '/' are ignored.
std::optional<RoomCreationAnswer> ParseRoomCreationAnswer(const std::string& text);

// A 32-bit decimal integer with surrounding white space and an optional sign, as the room
// entry reads room numbers and ports; nothing for any other text.
std::optional<int32_t> ParseDecimalInt32(const std::string& text);
// A decimal floating-point number (fraction and exponent allowed) with surrounding white space;
// nothing for any other text, infinities and NaN included.
std::optional<double> ParseDecimalDouble(const std::string& text);

// The answer's values in the record, in the order number, name, host, port, first pair, second
// pair; the count keeps its value.
void FillRoomSettings(RoomSettings& settings, const RoomCreationAnswer& answer);
} // namespace Game
