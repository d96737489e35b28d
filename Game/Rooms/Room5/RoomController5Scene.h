// The fifth room's scene, made in code and laid out from the art kit (the built player's content
// names one behaviour a line): the background and the felt, six seats round it (each a SeatView
// with its player plate, free-seat button, four card slots, the two hand values, bet, chips and
// marks, and its five action badges), the pots, the room's legend and captions, the round and the
// balance, the action bar with its three buttons, the pre-selected actions, the raise panel with
// its all-in, the winner banner, the sound switch, the captures and menu buttons, the chat line and
// the stand-up, a taken seat's info popup, and the hidden parts the table copies from (the card
// faces, the flying card and chip); all wired to the room's controller, a persistent singleton that
// starts with the next frame. The scene is "Room5". Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <string>

namespace Game
{
struct RoomController5;

inline constexpr const char kRoom5CanvasName[] = "Room5 Canvas";
inline constexpr int32_t kRoom5SeatCount = 6;
// The seats' centres from the canvas's centre, by seat index; a seat's four cards lie in a row on
// the felt toward the table's middle from its plate, kRoom5CardStep apart (kRoom5CardAt), each
// kRoom5Card in size.
// The side seats' plates and win frames end 16 and 11 points inside the screen's edges (at 262 out
// they touched both edges, and the right seat's win frame ran past its edge).
inline constexpr float kRoom5SeatPlaces[kRoom5SeatCount][2] = { { -200.0f, -150.0f }, { -250.0f, 10.0f }, { -120.0f, 130.0f },
                                                               { 120.0f, 130.0f },    { 250.0f, 10.0f }, { 200.0f, -150.0f } };
// The winner's banner over the felt (centre y, width, height): under the pots, clear of the paths
// a fold's cards fly to the dealer's point above the middle (over the middle they crossed it and
// were drawn over its line), and between the lower seats' cards.
inline constexpr float kRoom5Banner[3] = { -88.0f, 160.0f, 30.0f };
inline constexpr float kRoom5CardStep = 22.0f;
inline constexpr float kRoom5Card[2] = { 30.0f, 42.0f };
// The middle of a seat's row of cards from its seat's centre, by seat index. Behind the plates the
// cards lay over the rim or past the table's edge: a top seat's lie under its plate and its win's
// pill, clear of its bet and of the end seat's hand values; an end seat's level with its plate
// beside its inner edge, its bet past them; a lower seat's above its plate toward the middle,
// where the felt's rounded end leaves room, short of the winner's banner.
inline constexpr float kRoom5CardRows[kRoom5SeatCount][2] = { { 68.0f, 71.0f }, { 108.0f, 0.0f }, { -22.0f, -72.0f },
                                                             { 22.0f, -72.0f }, { -108.0f, 0.0f }, { -68.0f, 71.0f } };
// Card c's centre (axis 0: x, 1: y) from its seat's centre.
inline constexpr float kRoom5CardAt(int32_t seat, int32_t c, int32_t axis)
{
    return axis == 0 ? kRoom5CardRows[seat][0] + kRoom5CardStep * (float(c) - 1.5f) : kRoom5CardRows[seat][1];
}
// The action bar at the bottom right: its place (right anchor, x from the right, y from the bottom,
// width, height).
inline constexpr float kRoom5BarPlace[4] = { -10.0f, 10.0f, 330.0f, 44.0f };
// The menu button's x from the right edge (left of the captures button).
inline constexpr float kRoom5MenuButtonX = -268.0f;
// The winner's figure's node on the seat's result pill ("Result"), its caption on its child
// "Caption".
inline constexpr const char kRoom5WinFigure[] = "Win";
// The buy-in panel's confirm button, from the canvas's centre (the panel's window is centred).
inline constexpr float kRoom5BuyInConfirm[2] = { 50.0f, -72.0f };

// Builds the objects on the canvas and wires the table to them (the table's own object keeps its
// pools).
void BuildRoom5Screen(RoomController5* table, OrvexEngine::GameObject* canvas);

// The scene's behaviour: builds its screen on its content's canvas at Start. With a port (the
// scene opened on its own, as the screen checks open it) it also signs in at the older game server
// on 127.0.0.1 at that port as "player", enters its lobby room and takes the seat of its seat
// field's index; while it waits for the turn it paces each frame by a few milliseconds, so
// a headless Player that runs its frames flat out still sees the server's answers.
struct Room5Scene : OrvexEngine::MonoBehaviour
{
    float port = 0.0f;
    int32_t seat = 2;
    bool pacing = false;
    bool signedIn = false;

    void Start();
    void Update();
    ScriptCoroutine SitDown();
};

// The scenes that stage a table on their own: signs in as name at the older game server on
// 127.0.0.1 at the port and enters its lobby room with the network events hearing the join,
// registers the local player of that name, then sets done (which must outlive the routine: the
// starting behaviour's field).
ScriptCoroutine SignInToLocalLobby(int32_t port, std::string name, bool* done);

void RegisterRoom5SceneClass();
} // namespace Game
