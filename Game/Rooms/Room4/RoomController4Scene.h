// Room 4's scene, made in code and laid out from the art kit: the background and the felt, eight
// seats round it (each a SeatView with its plate, free-seat button, two card places over their
// backs, the points badge, main and side bet stacks, chips, payout popup and round marker), the
// dealer marker in the marker space, the bet rows, the room's texts (label, rules, info line,
// round, count-down, pot, result), the player's own line and balance, the seated bar (the three
// bet option toggles, the bet and the leave), the own card with its flip and the show-hand
// button, the menu, the captures and sound buttons, the winner panel, the seat information popup,
// the chat, the exit dialog, the room's three panels (the bet entry, the buy-in and the capture
// list, registered with the UI manager), and the hidden parts the room copies from (the deck's
// faces, the dealt card); then room controller 4 and its deal wired to them. Main thread.
#pragma once

#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <string>

namespace Game
{
struct RoomController4;
struct TableRecord4;

// Room 4's scene: the name the bet amount view knows it by.
inline constexpr const char* kRoom4SceneName = BetViewLiterals::kBetSceneB;
inline constexpr const char kRoom4CanvasName[] = "CardRoom4 Canvas";
inline constexpr int32_t kRoom4SeatCount = 8;
// The seats' places from the canvas's centre, by seat index: two at the top, two on each side,
// two at the bottom (the dealer's, 3, at the bottom left), as the dealer marker's places go. The
// side seats sit 250 out: at 258 the left seats' points badges (over their plates' upper left
// corners) touched the screen's left edge.
inline constexpr float kRoom4SeatPlaces[kRoom4SeatCount][2] = { { -150.0f, 128.0f }, { -250.0f, 46.0f },  { -250.0f, -40.0f }, { -150.0f, -112.0f },
                                                                { 150.0f, -112.0f },  { 250.0f, -40.0f }, { 250.0f, 46.0f },   { 150.0f, 128.0f } };
// The dealer marker's places (SeatMarkerPosition) are drawn in a space of this scale at the
// felt's centre.
inline constexpr float kRoom4MarkerScale = 0.3f;
// Mode 2's chip spots (table A's seat table) are drawn at this scale, so a committed bet's chips
// land within about 40 pixels of the seat's bet.
inline constexpr float kRoom4ChipSpotScale = 0.15f;
// The exit dialog's open button beside the menu button at the lower left: its lower left corner
// from the screen's.
inline constexpr float kRoom4ExitPlace[2] = { 50.0f, 40.0f };
// Its hint (150 x 24, lower left corner): over the seated bar and right of the own line, as the
// bar beside the button would lie under a hint at the button's height.
inline constexpr float kRoom4ExitHintPlace[2] = { 114.0f, 72.0f };
// The seated bar's three option toggles, from the bar's centre; their labels hold the amounts.
inline constexpr float kRoom4OptionX[3] = { -150.0f, -80.0f, -10.0f };
inline constexpr const char* kRoom4OptionAmounts[3] = { "100", "500", "1,000" };
// The own line's width at the lower left, above the menu button.
inline constexpr float kRoom4OwnLineWidth = 100.0f;
// The seats further than kRoom4EndSeatX from the felt's middle sit at its left or right end; their
// bet and payout marks stand kRoom4EndSeatMarkX from the seat's centre toward the middle, level
// with the plate (half the plate, a gap and half the payout's width kRoom4EndSeatPopupWidth).
inline constexpr float kRoom4EndSeatX = 200.0f;
inline constexpr float kRoom4EndSeatPopupWidth = 74.0f;
inline constexpr float kRoom4EndSeatMarkX = 112.0f / 2.0f + 4.0f + kRoom4EndSeatPopupWidth / 2.0f;
// The payout's caption: this high, over the figure within the popup.
inline constexpr float kRoom4PayoutCaptionHeight = 10.0f;
// The rules' top below the screen's: under the top bar's buttons (their bottom 40 down) and 40
// high, so that the block ends above the upper seats' "Sit here" (96 down) and plates (86 down).
inline constexpr float kRoom4RulesTop = 44.0f;
// The show-hand button and the own card at the bottom right: their lower right corners from the
// screen's lower right corner.
inline constexpr float kRoom4ShowHandPlace[2] = { -10.0f, 140.0f };
inline constexpr float kRoom4OwnCardPlace[2] = { -10.0f, 50.0f };
// The words of the pot's figure ("Pot") and of the own card shown large ("Your card").
inline constexpr const char kRoom4PotCaptionKey[] = "table_pot";
inline constexpr const char kRoom4OwnCardCaptionKey[] = "room4_own_card_caption";

// A kind-4 room whose name, as the kind-4 join sends it (NormaliseName: the first letter capital,
// the rest lower case), begins with the room's label is room 4's: its entry leaves the table
// mode (2: a free seat is asked for at once), the room's state (the record's three amounts as the
// buy-in's lower and upper ends and the minimum bet, its seat count), its caption (the name) and
// its settings (the details' first two settings as the bet entry's lower and upper limit) in the
// network store, and answers true. Any other room changes nothing and answers false.
bool EnterRoom4(const std::string& roomName, const TableRecord4& room);

// Builds the objects on the canvas (it may be root itself), the chip and card pools under root,
// and adds the controller wired to them on root (it starts with the next frame while root is
// active).
RoomController4* BuildRoom4Screen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// The scene's behaviour: builds its screen on its content's canvas at Start, then shows the
// table (the controller's RestoreTable, as the room screen's opening).
struct Room4Scene : OrvexEngine::MonoBehaviour
{
    RoomController4* room;
    void Start();
};

void RegisterRoom4SceneClass();
} // namespace Game
