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

// The seats' centres from the canvas's centre, by seat index: two at the bottom, two at the top
// (the banker's on the right); a free seat's button sits kRoom2FreeSeat from its seat's centre.
// The arrange panel is centred kRoom2PanelY above the canvas's centre, its hand's row of thirteen
// cards kRoom2HandY: drawn at kRoom2HandScale of the panel's own layout, kRoom2HandStep apart.
inline constexpr float kRoom2SeatPlaces[4][2] = { { -170.0f, -150.0f }, { 170.0f, -150.0f }, { -170.0f, 40.0f }, { 170.0f, 40.0f } };
inline constexpr float kRoom2FreeSeat[2] = { -14.0f, -42.0f };
inline constexpr float kRoom2PanelY = -20.0f;
inline constexpr float kRoom2HandY = -120.0f;
inline constexpr float kRoom2HandStep = 38.0f;
inline constexpr float kRoom2HandScale = kRoom2HandStep / 160.0f;
// Where a seat's side-bet offers are centred from its seat's centre: below a top seat; a bottom
// seat's space below lies past the screen's lower edge, so its offers sit level with its name
// plate, in the gap between the two bottom seats at the table's middle.
inline constexpr float kRoom2OffersBelow[2] = { 0.0f, -96.0f };
inline constexpr float kRoom2OffersLevelY = -42.0f;
inline constexpr float kRoom2OffersAt(int32_t seat, int32_t axis)
{
    const bool bottom = kRoom2SeatPlaces[seat][1] < 0.0f;
    return axis == 0 ? (bottom ? -kRoom2SeatPlaces[seat][0] : kRoom2OffersBelow[0]) : (bottom ? kRoom2OffersLevelY : kRoom2OffersBelow[1]);
}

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
