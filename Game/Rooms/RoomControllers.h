// The class-wide settings of the room controllers that the network layer and the UI framework
// use, and the members of rooms 1, 3 and 4 that their card dealers and deal effects read. Done
// here: room controller 1's newer-client flag and chat display, its seats, card faces, dealer
// seat and the animator's closing sequence; room controller 2's table size and its click-sound
// flag of the amount dialog's confirmation; rooms 3 and 4's seats, card faces, own card backs,
// dealer and banker seats. Not done here: the rooms' command handlers (the game rooms' work).
// Main thread.
#pragma once

#include "Game/Tables/SeatView.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Animation/Animator.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Game
{
// The first room's controller (a behaviour of its scene): hands that count up to 21.
struct RoomController1 : SceneSingleton<RoomController1>
{
    static inline bool UseNewerClient = false;
    // The loaded room screen's chat display (message, sender: shown on the sender's seat); empty
    // while no room screen is loaded.
    static inline std::function<void(const std::string&, const std::string&)> ShowChat;
    // The dealer's seat (its hidden opening card).
    static inline int32_t DealerSeat = 3;

    std::vector<ScriptRef<SeatView>> seats;
    // Children: the card faces, named rank name, separator, suit name.
    ScriptRef<OrvexEngine::GameObject> cardFaces;

    void Awake() { RegisterInstance(); }
    void OnDestroy() { ClearInstance(); }
    // Waits the seconds, then sets the animator's closing trigger and hides its object.
    static ScriptCoroutine HideAnimatorAfter(ScriptRef<OrvexEngine::Animator> animator, float seconds);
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

// The third room's controller: its seats and card faces (named as room 1's), its dealer seat.
struct RoomController3 : PersistentSingleton<RoomController3>
{
    static inline int32_t DealerSeat = 3;

    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<OrvexEngine::GameObject> cardFaces;
};

// The fourth room's controller: its seats, the face-down display of the local player's cards,
// and the class-wide banker seat (3 from the start; its handlers set it).
struct RoomController4 : PersistentSingleton<RoomController4>
{
    static inline int32_t BankerSeat = 3;

    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<OrvexEngine::GameObject> ownCardBacksObject;
};

// The card tables' shared return flag (set by the tables' dialog before its table command).
struct CardTables
{
    static inline bool ReturnToLobby = false;
};

void RegisterRoomControllerClasses();
} // namespace Game
