// The fifth room's table scene of the Player's content: a behaviour that builds the table on the
// overlay canvas named below (six seats, the action bar with its three buttons, the pre-action
// toggles, each seat's card images and a library of card faces), wires the table controller to
// it, signs in at the older game server on 127.0.0.1 at its port field, and takes its seat field's
// seat; the server answers with the seat, the bets opened with the player's turn (which shows the
// action bar) and the player's first cards, which the seat shows in the faces' colour. While it waits for the server it paces each frame by a few milliseconds, so a
// headless Player that runs its frames flat out still sees the answers. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <cstdint>
#include <string>

namespace Game
{
inline constexpr const char kFifthRoomStageClass[] = "FifthRoomTableStage";
inline constexpr const char kFifthRoomStageCanvas[] = "Table Canvas";
// The action bar's rect on the canvas, in pixels from the canvas centre (centre x, centre y up,
// width, height), and its buttons' colours (fold, check/call, raise) over the bar's colour.
inline constexpr float kFifthRoomBarRect[4] = { 0.0f, -150.0f, 420.0f, 90.0f };
inline constexpr float kFifthRoomBarColour[4] = { 0.1f, 0.1f, 0.1f, 1.0f };
inline constexpr float kFifthRoomButtonColours[3][4] = { { 0.2f, 0.3f, 0.9f, 1.0f }, { 0.9f, 0.25f, 0.55f, 1.0f }, { 0.2f, 0.8f, 0.3f, 1.0f } };
inline constexpr float kFifthRoomButtonSize[2] = { 120.0f, 60.0f };
inline constexpr float kFifthRoomButtonSpacing = 135.0f;
// The seats' centres (x of seat 0, the step between seats, y), a seat's first card's centre
// offset from its seat and the cards' size and step, and the card faces' colour.
inline constexpr float kFifthRoomSeatRow[3] = { -250.0f, 100.0f, 120.0f };
inline constexpr float kFifthRoomFirstCard[2] = { -30.0f, -60.0f };
inline constexpr float kFifthRoomCardSize[3] = { 18.0f, 26.0f, 20.0f };
inline constexpr float kFifthRoomCardFaceColour[4] = { 0.95f, 0.8f, 0.1f, 1.0f };

struct FifthRoomTableStage : OrvexEngine::MonoBehaviour
{
    float port = 0.0f; // the older game server's port on 127.0.0.1
    int32_t seat = 2;
    bool pacing = false;
    bool signedIn = false;

    void Start();
    void Update();
    ScriptCoroutine SitDown();
};

// The scenes that stage a table on their own: signs in as name at the older game server on
// 127.0.0.1 at the port and enters its lobby room, registers the local player of that name, then
// sets done (which must outlive the routine: the starting behaviour's field).
ScriptCoroutine SignInToLocalLobby(int32_t port, std::string name, bool* done);

void RegisterFifthRoomTableStageClass();
} // namespace Game
