// The card rooms of the older game server that the kind-4 lobby lists: each row's room name (as
// the lobby's join writes it: the first letter capital, the rest lower case), the scene the room
// plays in and its seats, by the room's number (1, 5, 2). The lobby's scene choice, the local web
// service's rows and the local game server's announce read them.
#pragma once

#include <cstdint>

namespace GameLiterals::CardRooms
{
struct CardRoom
{
    const char* name;
    const char* scene;
    int32_t seats;
};
inline constexpr CardRoom kRooms[3] = { { "Card room 1", "Room1", 8 }, { "Card room 5", "Room5", 6 }, { "Card room 2", "Room2", 4 } };
// Room 5's turn seconds when the lobby enters it (the table's own default).
inline constexpr float kRoom5TurnSeconds = 14.0f;
} // namespace GameLiterals::CardRooms
