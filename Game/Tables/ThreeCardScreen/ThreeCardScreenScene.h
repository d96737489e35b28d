// The three-card table screen's scene, made in code and laid out from the art kit (the built
// player's content names one behaviour a line): the background and the felt, the table's number,
// info and balance lines, six seats round the felt (a seat view with its plate, avatar, name and
// chips, three card slots behind the plate, the timer ring, the status, action and win texts, the
// received sticker, the bet chips and the dealer anchor, with an empty-seat button over it), the
// pot stacks, the dealer button, the turn's action bar, the pre-action toggles, the seated bar
// (stand up, auto-rebuy toggles, the call amount), the win banner, the hand strength meter, the
// sticker button and the sticker panel, the chat line, the leave button and the buy-in dialog;
// then the screen's context (the hub with its model, view and controller, the chip flyer) and
// the network view wired to them. The parts both table screens make alike come from the first
// screen's scene and the tables' scene kit. Main thread.
#pragma once

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>

namespace Game
{
struct AltTableView;

// The scene's canvas, as its content names it; without it the screen is built under the
// behaviour's own object.
inline constexpr const char kThreeCardCanvasName[] = "ThreeCard Canvas";
inline constexpr int32_t kThreeCardSeats = 6;
// Where seat n (1-based) sits on the 640 x 480 canvas, from its centre: the local player's
// usual seat at the bottom, the others round the felt. The upper middle seat (4) sits under the
// table's number and information lines, its plate's top clear of them grown at its turn too.
inline constexpr float kThreeCardSeatPositions[kThreeCardSeats][2] = {
    { 0.0f, -136.0f }, { -234.0f, -84.0f }, { -234.0f, 70.0f }, { 0.0f, 110.0f }, { 234.0f, 70.0f }, { 234.0f, -84.0f },
};
// A seat's plate, and its three card slots' centres from the seat's centre (their upper parts
// showing above the plate) and size.
inline constexpr float kThreeCardSeatPlate[2] = { 128.0f, 50.0f };
inline constexpr float kThreeCardSlotX[3] = { -24.0f, 0.0f, 24.0f };
inline constexpr float kThreeCardSlotY = 36.0f;
inline constexpr float kThreeCardSlot[2] = { 30.0f, 42.0f };
// The upper middle seat has no room above its plate (the top bar's lines) nor under its hand
// name (the middle's message): its cards stand left of the plate, level with it and a little
// up (the step between their centres, their rise from the plate's centre), and its win badge
// right of it.
inline constexpr float kThreeCardUpperSlotStep = 16.0f;
inline constexpr float kThreeCardUpperSlotRise = 4.0f;
// A seat's win badge (width, height), beside its cards: two lines, the win over the stack.
inline constexpr float kThreeCardWin[2] = { 90.0f, 32.0f };
// The hand strength meter (lower left corner anchor: x, y, width, height); its bar is the lower
// 12 pixels.
inline constexpr float kThreeCardMeterPlace[4] = { 14.0f, 64.0f, 150.0f, 34.0f };
// The turn's first action button: its lower right corner from the screen's (x, y), width, height.
// The bar stands low, just over the ticker along the foot, and no taller than its word needs: the
// lower seat's last action word, under its plate, stood on the buttons' tops at rest and lay over
// them grown at its turn (the player's own, when he holds that seat).
inline constexpr float kThreeCardFirstAction[4] = { -186.0f, 20.0f, 110.0f, 28.0f };
// The amount to call over the turn's buttons (its lower right corner from the screen's, width,
// height): its left end clear of the bottom seat's plate and chips figure, grown at its turn too
// (the box at 220 wide reached over the plate, avatar and chips), its width the largest amount's.
inline constexpr float kThreeCardCallAmountPlace[4] = { -44.0f, 76.0f, 140.0f, 18.0f };
// The raise panel, over the turn's buttons at the lower right (its lower right corner from the
// screen's, width, height): above the ticker along the foot, which the first table's lower place
// would cover, and above the amount to call (kThreeCardCallAmountPlace), which stays shown while
// the panel is open: the panel stood from the amount's foot and covered its box. Its height is
// its controls' (the amount field and the confirm over the slider, the pot presets under it)
// with a few pixels round them.
inline constexpr float kThreeCardRaisePanelPlace[4] = { -10.0f, 98.0f, 250.0f, 72.0f };
static_assert(kThreeCardRaisePanelPlace[1] >= kThreeCardCallAmountPlace[1] + kThreeCardCallAmountPlace[3], "the open raise panel lies over the amount to call");
// The ticker along the foot (its lower middle from the screen's, width, height): right of the
// seated note.
inline constexpr float kThreeCardTickerPlace[4] = { 124.0f, 6.0f, 260.0f, 14.0f };
// The seated note ("You hold a seat") along the foot (its lower left corner from the screen's,
// width, height): right of the top-up offer's window in the lower left corner
// (kTableScreenTopUpOpenWindow, which ends 218 in) and left of the ticker.
inline constexpr float kThreeCardSeatedNotePlace[4] = { 226.0f, 4.0f, 84.0f, 14.0f };
// The stand-up button (its upper left corner from the screen's top left, under the header): its
// left edge, in the top row right of the leave and help buttons, its width and height.
inline constexpr float kThreeCardStandUpPlace[3] = { 82.0f, 96.0f, 28.0f };
// The auto-rebuy row on the right rail, level with the chat line on the left one: the last
// toggle's right edge from the screen's, the row's centre height from the screen's middle, a
// toggle's width, the step between toggles and the caption's width (the caption ends just before
// the first toggle). It lies between the right seats' bets and under the pot's figure, clear of
// the upper right seat's word under its plate and of the lower right seat's cards, at their
// turns too.
inline constexpr float kThreeCardAutoRebuyRow[5] = { 24.0f, 5.0f, 54.0f, 58.0f, 62.0f };

// The chat line (field and send button): its left edge from the screen's left, its centre's
// height from the screen's middle, width, height. It lies on the left rail between seat 3's
// results and seat 2's cards, clear of every seat's plate, cards, bet and badges and of the
// panels along the foot; at the foot it lay over the lower seat's plate and chips. It is 24 high,
// between the upper left seat's word grown at its turn and the lower left seat's cards grown at
// theirs: 30 high the grown word lay over the field's top.
inline constexpr float kThreeCardChatPlace[4] = { 24.0f, 3.0f, 200.0f, 24.0f };

// Builds the screen on the canvas (it may be root itself); the context, with the table view,
// goes on root, which is left inactive while it is wired and then as it was.
AltTableView* BuildThreeCardScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// The screen resets as its scene finishes loading: the behaviour listens for the engine's
// scene-loaded event from Awake (which runs before the event), builds the screen when the event
// comes (the scene's objects are all awake and tied together by then) and has the screen's hub
// send the framework's scene-loaded message, which the controller answers with its table reset.
// A later scene loaded beside it resets the table again. Start builds a screen whose object was
// made outside a scene load (no event comes for it).
struct ThreeCardScreenScene : OrvexEngine::MonoBehaviour
{
    AltTableView* view; // on the same object, made as the scene loads or at Start

    void Awake();
    void Start();
    void OnDestroy();
    void OnSceneLoaded(OrvexEngine::Scene scene, OrvexEngine::LoadSceneMode mode);

private:
    void Build();
};

void RegisterThreeCardScreenSceneClass();
} // namespace Game
