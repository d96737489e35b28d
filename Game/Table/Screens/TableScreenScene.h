// The first table screen's scene, made in code and laid out from the art kit (the built player's
// content names one behaviour a line): the background and the felt table, the title, hand number
// and balance labels, nine seats round the table (a seat view with its avatar, name and chips
// plates, two card slots, chip and dealer anchors, and an empty-seat button over it), the five
// board slots, the pot stacks, the dealer marker, the action bar (two buttons over the raise
// panel), the pre-action toggles, the win banner, the ticker, the hand-strength meter, the sticker
// button and its sticker panel, and the card dealer with its deal point; then the screen's
// context (the hub with its model, view and controller) and the network view wired to them.
// Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <string>

namespace Game
{
struct CardSet;
struct CardView;
struct NamedToggleItem;
struct SitInDialog;
struct TableView;
struct WinBanner;

// The scene's canvas, as its content names it; without it the screen is built under the
// behaviour's own object.
inline constexpr const char kTableScreenCanvasName[] = "Table Canvas";
inline constexpr int32_t kTableScreenSeats = 9;
inline constexpr int32_t kTableScreenBoardSlots = 5;
// The board's faces are the deck's at this scale, in a row centred this high above the canvas's
// centre, 6 pixels apart.
inline constexpr float kTableScreenBoardScale = 0.6f;
inline constexpr float kTableScreenBoardY = 6.0f;
// Where seat n (1-based) sits on the 640 x 480 canvas, from its centre.
inline constexpr float kTableScreenSeatPositions[kTableScreenSeats][2] = {
    { 0.0f, -148.0f }, { -178.0f, -132.0f }, { -272.0f, -32.0f }, { -236.0f, 84.0f }, { -92.0f, 126.0f },
    { 92.0f, 126.0f },  { 236.0f, 84.0f },    { 272.0f, -32.0f },  { 178.0f, -132.0f },
};

// The pots' places (from the canvas's centre), the chips' size and the pool every chip pile of
// the screen (the pots, the seats' bets) takes its chips from.
inline constexpr float kTableScreenPotPositions[2][2] = { { -40.0f, -50.0f }, { 40.0f, -50.0f } };
inline constexpr float kTableScreenChipSize = 18.0f;
inline constexpr const char kTableScreenChipPool[] = "TableScreenChips";
// The first action button (check or call): its lower right corner's offset from the canvas's lower
// right corner, then its size.
inline constexpr float kTableScreenFirstActionPlace[4] = { -186.0f, 28.0f, 110.0f, 38.0f };

// Builds the screen on the canvas (it may be root itself); the context, with the table view,
// goes on root, which is left inactive while it is wired and then as it was.
TableView* BuildTableScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// Where the meter, the sticker button and the sticker panel sit (lower left corner anchors, the
// panel from the canvas's centre), and the kit icons the panel offers as stickers, by name.
inline constexpr float kTableScreenMeterPlace[4] = { 14.0f, 60.0f, 150.0f, 34.0f };
// The buy-in dialog's window (centre x, y, width, height from the canvas's centre) and its confirm
// button's place in the window (the cancel button mirrors it).
inline constexpr float kTableScreenSitInWindow[4] = { 0.0f, 0.0f, 300.0f, 180.0f };
inline constexpr float kTableScreenSitInConfirm[4] = { 50.0f, -64.0f, 40.0f, 40.0f };
inline constexpr float kTableScreenStickerButtonPlace[4] = { 176.0f, 60.0f, 34.0f, 34.0f };
inline constexpr float kTableScreenStickerPanelPlace[4] = { 0.0f, -20.0f, 300.0f, 64.0f };
inline constexpr const char* kTableScreenStickers[][2] = {
    { "Star", "Art/Stickers/Star" }, { "Trophy", "Art/Stickers/Trophy" }, { "Coin", "Art/Stickers/Coin" }, { "Chat", "Art/Stickers/Chat" }, { "Bell", "Art/Stickers/Bell" },
};

// The parts both table screens' scenes make alike.
namespace tablescreenscene
{
// A card slot showing the deck's faces, face down; hidden until the table deals into it.
ScriptRef<CardView> CardSlot(OrvexEngine::GameObject* parent, const std::string& name, const Kit::Place& place, CardSet* deck);
// A pre-action toggle at x along its row: the box, its check mark and its caption (the key's
// text); the item is named as its object.
ScriptRef<NamedToggleItem> PreAction(OrvexEngine::GameObject* parent, const char* name, const char* key, float x);
// The button's click raises the named event through the hub.
void RaiseOnClick(OrvexEngine::UI::Button* button, MessageHub* hub, const char* eventName);
// The buy-in dialog at kTableScreenSitInWindow, closed.
ScriptRef<SitInDialog> MakeSitInDialog(OrvexEngine::GameObject* canvas);
// The hand's winner: a plate with the text over the amount, centred at y; its panel hidden.
ScriptRef<WinBanner> MakeWinBanner(OrvexEngine::GameObject* canvas, float y);
} // namespace tablescreenscene

// A button's click as a named event through the screen's hub (no arguments).
struct TableEventButton : MessagingBehaviour
{
    void Raise(ScriptString* eventName);
};

struct TableScreenScene : OrvexEngine::MonoBehaviour
{
    TableView* view; // on the same object, made by Start

    void Start();
};

void RegisterTableScreenSceneClass();
} // namespace Game
