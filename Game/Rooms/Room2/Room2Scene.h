// The second room's scene, laid out from the art kit: the felt, four seats (the banker's at the
// top right) with their name plates, three rows of card slots and row labels, status, bet and
// chips, the room's texts, the hidden arrange panel with its thirteen hand cards and slots, and
// the card faces named as the room names them. The room's controller is wired to it. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>

namespace Game
{
struct RoomController2;

// The felt's centre from the canvas's centre (the table's picture, Kit::kTableFelt, drawn at its
// own size).
inline constexpr float kRoom2FeltY = -28.0f;
// The seats' centres from the canvas's centre, by seat index: two at the bottom, two at the top
// (the banker's on the right). A seat's centre is the middle of its three card rows, which lie on
// the felt, the left and right ones short of its rounded ends; its name plate lies on the rim, past
// the rows' outer side (below a bottom seat, above a top seat), a little out toward the table's
// end (a free seat's button on it: kRoom2PlateAt).
inline constexpr float kRoom2SeatPlaces[4][2] = { { -147.0f, -81.0f }, { 147.0f, -81.0f }, { -147.0f, 33.0f }, { 147.0f, 33.0f } };
// A seat's laid cards (kRoom2CardSize, the deck's shape) overlap as a hand is held: each card
// covers the next one's right side in its row and the row below covers the row above's lower
// part, so every card's corner (its rank over its suit, kRoom2CardCorner of the face) shows. At
// the size the felt leaves for three rows without the overlap (22 x 30) the rank was 6 px high.
inline constexpr float kRoom2CardSize[2] = { 42.0f, 58.0f };
inline constexpr float kRoom2CardStep = 19.0f;
inline constexpr float kRoom2RowStep = 21.0f;
// The part of a face its corner takes (width, height, as shares of the card), and the rank's
// font size as a share of the card's height (Content/Art/Cards/Face.svg: a 19 high rank in a
// 100 high card, its suit under it down to 35).
inline constexpr float kRoom2CardCorner[2] = { 0.28f, 0.35f };
inline constexpr float kRoom2CardRankShare = 0.19f;
static_assert(kRoom2CardStep >= kRoom2CardCorner[0] * kRoom2CardSize[0] && kRoom2RowStep >= kRoom2CardCorner[1] * kRoom2CardSize[1],
              "the next card and the next row leave each card's corner uncovered");
// A row's width: five cards, each kRoom2CardStep past the last.
inline constexpr float kRoom2RowWidth = 4.0f * kRoom2CardStep + kRoom2CardSize[0];
inline constexpr float kRoom2PlateOut[2] = { 13.0f, 75.0f };
// +1 for a seat whose plate lies above its rows (a top seat), -1 below; +1 for a seat whose side
// toward the table's middle is its right (a left seat), -1 for a right seat.
inline constexpr float kRoom2Outward(int32_t seat) { return kRoom2SeatPlaces[seat][1] > kRoom2FeltY ? 1.0f : -1.0f; }
inline constexpr float kRoom2Inward(int32_t seat) { return kRoom2SeatPlaces[seat][0] < 0.0f ? 1.0f : -1.0f; }
inline constexpr float kRoom2PlateAt(int32_t seat, int32_t axis)
{
    return axis == 0 ? -kRoom2Inward(seat) * kRoom2PlateOut[0] : kRoom2Outward(seat) * kRoom2PlateOut[1];
}
// A seat's bet pill stands beside its plate toward the table's end, kRoom2BetAt from the plate's
// centre (past the banker's mark on the plate's end), kRoom2BetSize big.
inline constexpr float kRoom2BetSize[2] = { 60.0f, 18.0f };
inline constexpr float kRoom2BetAt = 62.0f + 7.0f + 2.0f + kRoom2BetSize[0] / 2.0f;
// A bet's chips (kRoom2Chip across) pile in the bet pill's column on the felt's side of it, from
// the seat's centre: a pile rises kRoom2PileRise for each of its chips (five at most), so a top
// seat's pile starts that far below the pill and ends just under it, a bottom seat's starts just
// above the pill. The seat offsets the room's chips used to pile at lay past the screen's edges.
inline constexpr float kRoom2Chip = 20.0f;
inline constexpr float kRoom2PileRise = 6.0f;
inline constexpr float kRoom2PileGap = 4.0f;
inline constexpr float kRoom2ChipPileAt(int32_t seat, int32_t axis)
{
    const float plateY = kRoom2PlateAt(seat, 1);
    const float clear = kRoom2BetSize[1] / 2.0f + kRoom2PileGap + kRoom2Chip / 2.0f;
    if (axis == 0)
        return kRoom2PlateAt(seat, 0) - kRoom2Inward(seat) * kRoom2BetAt;
    return kRoom2Outward(seat) > 0.0f ? plateY - clear - 5.0f * kRoom2PileRise : plateY + clear;
}

// The arrange panel is centred kRoom2PanelY above the canvas's centre, its hand's row of thirteen
// cards kRoom2HandY: drawn at kRoom2HandScale of the panel's own layout, kRoom2HandStep apart.
inline constexpr float kRoom2PanelY = -20.0f;
inline constexpr float kRoom2HandY = -120.0f;
inline constexpr float kRoom2HandStep = 38.0f;
inline constexpr float kRoom2HandScale = kRoom2HandStep / 160.0f;
// Where a seat's side-bet offers and its side bets with other seats (each two lines, 44 high) are
// centred from its seat's centre. The offers (the player's own seat's alone) stand in the table's
// middle between the two seats of its side: level with a bottom seat's plate, inward of a top
// seat's. The side bets show at both seats of a pair and stay up through the results: a bottom
// seat's under its own plate, off the table, clear of the rows, their names and the results; a top
// seat's (the banker's has none) level with its plate in the table's middle, under the room's name.
inline constexpr float kRoom2SideLineGap = 46.0f;
inline constexpr float kRoom2OffersAt(int32_t seat, int32_t axis)
{
    const bool top = kRoom2Outward(seat) > 0.0f;
    return axis == 0 ? -kRoom2SeatPlaces[seat][0] : kRoom2PlateAt(seat, 1) - (top ? kRoom2SideLineGap : 0.0f);
}
inline constexpr float kRoom2SideBetsAt(int32_t seat, int32_t axis)
{
    if (kRoom2Outward(seat) > 0.0f)
        return axis == 0 ? -kRoom2SeatPlaces[seat][0] : kRoom2PlateAt(seat, 1);
    return axis == 0 ? kRoom2PlateAt(seat, 0) : kRoom2PlateAt(seat, 1) - kRoom2SideLineGap;
}

// The deal animation's card backs (kRoom2DealCards of them), which shuffle on the deck and fly one
// to each seat's rows, a little smaller than the cards laid there. The deck lies in the felt's
// middle kRoom2DealAt above the canvas's centre, between the seats' rows and above the countdown
// (which stands on the felt's centre while the hands are arranged, and the deck covered).
inline constexpr int32_t kRoom2DealCards = 4;
inline constexpr float kRoom2DealCardSize[2] = { 30.0f, 42.0f };
inline constexpr float kRoom2DealAt = kRoom2FeltY + 48.0f;
// The countdown's box: its centre above the canvas's centre, its width and height.
inline constexpr float kRoom2BetTimerY = kRoom2FeltY + 4.0f;
inline constexpr float kRoom2BetTimerSize[2] = { 36.0f, 40.0f };

// The chat line under the room's round line at the upper left (left, top from the canvas's upper
// left corner: x, y downwards negative, width, height): above the top seats' card rows, clear of
// the room's lines. Its field, send button and the desktop's chat button sit in it left to right.
inline constexpr float kRoom2ChatLine[4] = { 8.0f, -84.0f, 208.0f, 26.0f };
inline constexpr float kRoom2ChatSend = 38.0f;

struct Room2Scene : OrvexEngine::MonoBehaviour
{
    // Built at Start, not Awake: a loaded scene's behaviours wake while its transforms are still
    // being tied together.
    void Start();
};

// The room on the canvas: the controller on the root, its seats and panel under the canvas.
RoomController2* BuildRoom2(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

void RegisterRoom2SceneClass(ScriptImage* image, ScriptClass* behaviour);
} // namespace Game
