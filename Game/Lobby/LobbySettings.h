// The lobby's class-wide settings that other subsystems read. Done here: SelectedGameKind, the
// game kind chosen in the lobby (the start-up code sets 4), and RoomMode (LobbyRoomMode), the
// room mode the lobby's screens read (its values are the lobby's). Not done here: the lobby
// itself.
#pragma once

#include <cstdint>

namespace Game
{
struct LobbySettings
{
    static inline int32_t SelectedGameKind = 4;
    static inline int32_t RoomMode = 0;
};
} // namespace Game
