// The class-wide settings of the room controllers that the network layer and the UI framework
// use. Done here: room controller 1's newer-client flag and chat display, room controller 2's table size and its
// click-sound flag of the amount dialog's confirmation. Not done here: the
// room controllers themselves (the game rooms' work).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Game
{
struct RoomController1
{
    static inline bool UseNewerClient = false;
    // The loaded room screen's chat display (message, sender: shown on the sender's seat); empty
    // while no room screen is loaded.
    static inline std::function<void(const std::string&, const std::string&)> ShowChat;
};

struct RoomController2
{
    static inline int32_t TableSize = 0;
    // Set once the controller has confirmed an open amount dialog by itself: from then on a
    // confirmation plays the click sound.
    static inline bool ConfirmClickSound = false;
    static void SetTableSize(int32_t size) { TableSize = size; }
    // Set when the player leaves from the exit dialog: the controller goes back to its lobby
    // once the server confirms.
    static inline bool ReturnToLobby = false;
};

// Room controller 4's class-wide banker seat (3 from the start; its handlers set it).
struct RoomController4
{
    static inline int32_t BankerSeat = 3;
};

// The card tables' shared return flag (set by the tables' dialog before its table command).
struct CardTables
{
    static inline bool ReturnToLobby = false;
};
} // namespace Game
