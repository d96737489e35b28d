// The second table's scene, made in code and laid out from the art kit (the built player's
// content names one behaviour a line): the background and the felt, the caption, number, info
// and counter texts, six seats round the table (a seat view with its plate, name and stack, two
// card slots, a card target, the dealer anchor, the action bubble and the chat balloon, and the
// free seat's anchor), each seat's bet place with its chip pile and the chips' pool, the dealer
// button, the card dealer with its point and pool; then the table's context (the hub with its
// model and seat records, the screen and the view) and the table's link, which finds the scene's
// connection as it wakes. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>

namespace Game::TableViews
{
struct PokerTableScreen;

inline constexpr int32_t kSecondTableSeats = 6;
// Where seat n (1-based) sits on the 640 x 480 canvas: its plate's centre. A seat's cards lie
// above its plate, the plate's name and chips figure in view under them. A seat grows to 1.3
// times its size at its turn: the side seats stay that far inside the screen's edges (at 250 the
// grown plate ran off them), the upper seats' grown cards under the limits line, the lower middle
// seat's grown cards clear of the pot's badge and its plate above the action buttons.
inline constexpr float kSecondTableSeatPositions[kSecondTableSeats][2] = {
    { 0.0f, -151.0f }, { -240.0f, -70.0f }, { -200.0f, 76.0f }, { 0.0f, 76.0f }, { 200.0f, 76.0f }, { 240.0f, -70.0f },
};

// Where seat n's bet lies (the centre of its pile's first chip, from the canvas's centre): on
// the felt toward the middle, clear of every plate, name and card of the seats (grown at their
// turn too), of the board, the pot's badge and the dealer button's places. The middle seats'
// lie left of their plates: above the lower one lie its cards, and under the upper one there is
// no room above the table's information. The piles grow upward by kSecondTableBetStep a chip.
inline constexpr float kSecondTableBetPlaces[kSecondTableSeats][2] = {
    { -80.0f, -86.0f }, { -110.0f, -82.0f }, { -116.0f, 34.0f }, { -86.0f, 70.0f }, { 116.0f, 34.0f }, { 110.0f, -82.0f },
};
inline constexpr float kSecondTableChipSize = 16.0f;
inline constexpr float kSecondTableBetStep = 2.0f;

// Builds the table on the canvas (it may be root itself); the context goes on root, which is
// left inactive while it is wired and then as it was.
PokerTableScreen* BuildSecondTable(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

struct SecondTableScene : OrvexEngine::MonoBehaviour
{
    PokerTableScreen* screen = nullptr; // made by Start

    void Start();
};

void RegisterSecondTableSceneClass();
} // namespace Game::TableViews
