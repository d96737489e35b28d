// The hold'em table B's scene, made in code and laid out from the art kit (the built player's
// content names one behaviour a line): the background and the felt, nine seats round it (each a
// SeatView with its player plate, free-seat button, cards, bet, chips, dealer anchor and marks),
// the room's texts, the board's five slots and the pots, the turn's buttons and the choices
// before it, the top-up choices, the raise panel, and the hidden parts the controller copies from
// (the card library, the chip looks, the flying card); then table B's controller wired to them.
// The scene is "Table1", the table of game kind 1. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct TableControllerB;

// The scene's canvas, as its content names it; without one the screen is built under the
// behaviour's own object.
inline constexpr const char kTableBCanvasName[] = "Table1 Canvas";
inline constexpr int32_t kTableBSeatCount = 9;
// The board's five slots: centred at (kTableBBoardX[i], kTableBBoardY) from the canvas's centre,
// each kTableBBoardCard in size; the own seat (index 0, at the bottom) shows its two cards at
// kTableBOwnCardX from the seat's centre, kTableBOwnCardY above it, each kTableBSeatCard in size.
inline constexpr float kTableBBoardX[5] = { -104.0f, -52.0f, 0.0f, 52.0f, 104.0f };
inline constexpr float kTableBBoardY = 18.0f;
inline constexpr float kTableBBoardCard[2] = { 46.0f, 64.0f };
inline constexpr float kTableBSeatPlaces[kTableBSeatCount][2] = { { 0.0f, -150.0f },  { -170.0f, -138.0f }, { -260.0f, -40.0f },
                                                                  { -240.0f, 100.0f }, { -90.0f, 152.0f },   { 90.0f, 152.0f },
                                                                  { 240.0f, 100.0f },  { 260.0f, -40.0f },   { 170.0f, -138.0f } };
inline constexpr float kTableBOwnCardX[2] = { -17.0f, 17.0f };
inline constexpr float kTableBOwnCardY = 36.0f;
inline constexpr float kTableBSeatCard[2] = { 30.0f, 42.0f };
// The hand's name plate over the board: its centre's height from the felt's centre and its height.
inline constexpr float kTableBHandNameY = 114.0f;
inline constexpr float kTableBHandNameHeight = 24.0f;

// The top-up panel at the upper right, folded (its caption beside its top-up button): its top
// under the canvas's top and its height; and the height of its three amounts' list that its
// caption opens over it.
inline constexpr float kTableBTopUpsTop = 61.0f;
inline constexpr float kTableBTopUpsHeight = 21.0f;
inline constexpr float kTableBTopUpLevelsHeight = 59.0f;
// The dealer's button's centre from its seat's: beside the plate toward the table's middle, a
// little over the plate's middle; a side seat's (its bet beside it, not under it) past its
// landed chips.
inline constexpr float kTableBDealerBeside[2] = { 71.0f, 4.0f };
inline constexpr float kTableBDealerPastBet = 95.0f;

// Each seat's bet from its centre: where its landed chips lie (x, y), where its figure's centre
// lies (x, y) and the figure's width. A seat's chip anchor, where its chips fly to and a posted
// blind's chip lies, stands the landing shift (110) right of its landed chips: the right seats'
// anchors lie by their own seats and their chips land toward the middle; the left seats' anchors
// lie toward the middle. Where there is room a seat's figure lies between its two chip places.
// The side seats' chips lie over their cards, their figures beside their plates' tops; the upper
// seats' bets in two rows over the board, the lower seats' in one row under the pots (the bottom
// seat's chips either side of its cards, its figure over them). Every bet, a blind's chip and a
// raise's two landed on it, lies on the felt, off every seat's plate, cards and dealer's button
// place, off the board and the pots and off every other seat's bet.
inline constexpr float kTableBBetPlaces[kTableBSeatCount][5] = {
    { -45.0f, 45.0f, 10.0f, 79.0f, 60.0f },    { -20.0f, 70.0f, 35.0f, 70.0f, 70.0f },  { 12.0f, 69.0f, 90.0f, 36.0f, 60.0f },
    { 68.0f, -38.0f, 123.0f, -34.0f, 60.0f },  { -49.0f, -56.0f, 6.0f, -56.0f, 70.0f }, { -95.0f, -56.0f, -40.0f, -56.0f, 70.0f },
    { -178.0f, -38.0f, -123.0f, -34.0f, 60.0f }, { -122.0f, 69.0f, -90.0f, 36.0f, 60.0f }, { -66.0f, 60.0f, -4.0f, 69.0f, 60.0f }
};

// How high over each seat's centre a showdown's winner's two shown cards stand (grown half as large
// again): over the plate where there is room, clear of the neighbours' plates, the board, the pots
// and the top bar. By the seats' rows alone (60, 116 from the seventh seat on) the right seat's
// stood over the upper right seat's plate, that seat's off the screen over the balance, the lower
// right seat's over the board and the right seat's plate, and the top right seat's under the
// header's buttons; the top right and upper right seats' stand low, mostly behind their plates,
// where nothing is over them.
inline constexpr float kTableBWinnerCardRise[kTableBSeatCount] = { 60.0f, 44.0f, 36.0f, 36.0f, 60.0f, 18.0f, 30.0f, 60.0f, 44.0f };

// Builds the objects on the canvas (it may be root itself), makes the table's pools under root,
// and adds the controller wired to them on root (it starts with the next frame while root is
// active).
TableControllerB* BuildTableBScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// The scene's cue of the hole-card deal: as its object appears (the own cards' panel, which each
// hand's own cards show and the table's reset hides) it starts the deal effect on target by the
// effect's message.
struct TableBDealCue : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> target;
    void OnEnable();
};

// The scene's behaviour: builds its screen on its content's canvas at Start.
struct TableBScene : OrvexEngine::MonoBehaviour
{
    TableControllerB* table;
    void Start();
};

void RegisterTableBSceneClass();
} // namespace Game
