// The first table screen's scene, made in code and laid out from the art kit (the built player's
// content names one behaviour a line): the background and the felt table, the title, hand number
// and balance labels, nine seats round the table (a seat view with its avatar, name and chips
// plates, two card slots, chip and dealer anchors, and an empty-seat button over it), the five
// board slots, the pot stacks and their totals, the dealer marker, the action bar (fold, check
// or call, raise or bet, and the raise panel in their place), the pre-action toggles, the win banner,
// the hand-strength meter, the sticker and chat buttons with the sticker panel and the chat line,
// leave and the menu (stand up, sit back), the top-up offer, the buy-in dialog, and the card
// dealer with its deal point; each seat has its turn timer, bet label, chat bubble, action text
// and win badge. Then the screen's
// context (the hub with its model, view and controller) and the network view wired to them.
// Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <string>

namespace OrvexEngine::UI
{
struct Toggle;
}

namespace Game
{
struct CardSet;
struct CardView;
struct NamedToggleItem;
struct SitInDialog;
struct TableView;
struct WinBanner;
struct TickerText;
struct RaiseSliderPanel;
struct AmountChoicePanel;
struct FadePanel;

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
    { 0.0f, -148.0f }, { -178.0f, -132.0f }, { -232.0f, -32.0f }, { -216.0f, 84.0f }, { -92.0f, 94.0f },
    { 92.0f, 94.0f },  { 216.0f, 84.0f },    { 232.0f, -32.0f },  { 178.0f, -132.0f },
};
// A seat's plate (width, height); its cards show above it, its bet and bet label towards the
// table's middle. Every seat lies inside the 640 x 480 canvas, its bubble too, also while it is
// highlighted (scaled up) on its turn, and its cards stay under the top bar.
inline constexpr float kTableScreenSeatPlate[2] = { 104.0f, 46.0f };
// A seat's chat bubble above its cards, the seat's widest part (width, height).
inline constexpr float kTableScreenSeatBubble[2] = { 130.0f, 24.0f };
// A seat's win badge (width, height): its two lines, the win over the stack, under the plate.
inline constexpr float kTableScreenWinBadge[2] = { 84.0f, 32.0f };
// How far the win line's text stands above the badge's middle (its lines sit low in their box).
inline constexpr float kTableScreenWinTextLift = 2.0f;

// The pots' places (from the canvas's centre), the chips' size and the pool every chip pile of
// the screen (the pots, the seats' bets) takes its chips from.
inline constexpr float kTableScreenPotPositions[2][2] = { { -40.0f, -50.0f }, { 40.0f, -50.0f } };
inline constexpr float kTableScreenChipSize = 18.0f;
inline constexpr const char kTableScreenChipPool[] = "TableScreenChips";
// The pool the dealer's flying cards come from.
inline constexpr const char kTableScreenCardPool[] = "TableScreenCards";
// The first action button (check or call): its lower right corner's offset from the canvas's lower
// right corner, then its size.
inline constexpr float kTableScreenFirstActionPlace[4] = { -186.0f, 28.0f, 110.0f, 38.0f };
// The same for the raise (second) button and the fold button beside them.
inline constexpr float kTableScreenSecondActionPlace[4] = { -66.0f, 28.0f, 110.0f, 38.0f };
inline constexpr float kTableScreenFoldPlace[4] = { -306.0f, 28.0f, 110.0f, 38.0f };
// The raise panel (its lower right corner's offset from the canvas's lower right corner, its
// size): a strip along the foot right of the lower seat and under the lower right one, in the
// place of the check-or-call and raise buttons, which make way while it is open (fold stays
// beside it). Laid over the bar's middle it covered the lower right seats' places; here it
// stays clear of every seat's plate, name, chips, cards and free-seat button, the own seat grown
// on its turn too. In it, from its centre: the amount field between cancel and confirm (confirm
// right of the field, cancel mirroring it), the slider under them and the three pot presets'
// row at the foot (each this high).
inline constexpr float kTableScreenRaisePanelPlace[4] = { -6.0f, 4.0f, 244.0f, 66.0f };
inline constexpr float kTableScreenRaiseField[4] = { 0.0f, 20.0f, 164.0f, 22.0f };
inline constexpr float kTableScreenRaiseSlider[4] = { 0.0f, -2.0f, 214.0f, 14.0f };
inline constexpr float kTableScreenRaiseHandle = 18.0f;
// The winning hand's name under the pots (centre from the canvas's centre, size): tall enough
// for its glyphs whole on the plate (at 14 they stood past its top and foot), its foot where it was.
inline constexpr float kTableScreenMessagePlace[4] = { 0.0f, -89.0f, 220.0f, 20.0f };
// Each pot's total on its badge under its pile (the badge's centre below the pile's, its size):
// the badge's foot clears the winning hand's name under it and its top the pile's lowest chip.
// 26 below, the name's plate lay over the badge's foot.
inline constexpr float kTableScreenPotBadge[3] = { 20.0f, 76.0f, 18.0f };
// The width of the amount's caption inside the field, at its left.
inline constexpr float kTableScreenRaiseCaptionWidth = 44.0f;
inline constexpr float kTableScreenRaisePresetsY = -22.0f;
inline constexpr float kTableScreenRaisePresetHeight = 18.0f;
inline constexpr float kTableScreenRaiseConfirm[4] = { 101.0f, 20.0f, 22.0f, 22.0f };
// The top left controls (upper left corner offsets below the header): leave, the menu's button;
// the menu's items (stand up, sit back) drop below them.
inline constexpr float kTableScreenLeavePlace[4] = { 10.0f, -62.0f, 30.0f, 30.0f };
inline constexpr float kTableScreenMenuPlace[4] = { 46.0f, -62.0f, 30.0f, 30.0f };
// A menu item (stand up, or sit back in its place) while the menu is open: its upper left corner
// and size on the canvas from the canvas's upper left corner.
inline constexpr float kTableScreenMenuItemPlace[4] = { 10.0f, kTableScreenLeavePlace[1] - 36.0f, 104.0f, 28.0f };
// The chat button (lower left corner anchors, beside the sticker button) and the chat line it
// opens (its lower right corner's offset from the canvas's lower right corner, its size): a strip
// along the foot under the action bar and the pre-actions, right of the auto-rebuy line, clear of
// every seat (the lower ones' results too), of the pots and of the winning hand's name. Over the
// felt's middle it lay over the pots' badges and the winning hand's name. The raise panel, which
// opens over the same corner on the turn, lies over it (the chat line is made before the bar).
// Both buttons stand low enough to clear the lower left seat's plate, grown on its turn too: level
// with the meter their tops lay under the plate's foot.
inline constexpr float kTableScreenButtonRowBottom = 44.0f;
inline constexpr float kTableScreenChatButtonPlace[4] = { 180.0f, kTableScreenButtonRowBottom, 34.0f, 34.0f };
inline constexpr float kTableScreenChatLine[4] = { -4.0f, 1.0f, 244.0f, 25.0f };
// In the chat line: the field's height, and the send and close buttons' size (close at the
// line's right end, send left of it, this far apart from their right edges).
inline constexpr float kTableScreenChatField = 24.0f;
inline constexpr float kTableScreenChatButton = 22.0f;
inline constexpr float kTableScreenChatButtonStep = 26.0f;

// The lower right corner's column, right of the seat there, from the canvas's lower right corner
// (the offset of each part's lower right corner, then its size): the sound switch just over the
// action bar (the raise panel opens over it on the turn), and over it the notice that the next
// hand comes, shown for a moment between hands while the player holds a seat.
inline constexpr float kTableScreenSoundPlace[4] = { -10.0f, 72.0f, 70.0f, 20.0f };
inline constexpr float kTableScreenNextHandPlace[4] = { -10.0f, 98.0f, 70.0f, 20.0f };
// The auto-rebuy amount the server confirmed, along the foot of the screen under the fold button
// and the pre-actions (its lower left corner from the canvas's lower left corner, its size).
inline constexpr float kTableScreenAutoRebuyPlace[4] = { 226.0f, 4.0f, 160.0f, 16.0f };

// The room the hand number's caption ("Hand") takes before the number, at the upper left.
inline constexpr float kTableScreenHandCaptionWidth = 34.0f;

// The texts of the screen's own controls (localisation keys).
inline constexpr const char kTableScreenLocHalfPot[] = "table_half_pot";
inline constexpr const char kTableScreenLocThreeQuarterPot[] = "table_three_quarter_pot";
inline constexpr const char kTableScreenLocPot[] = "table_pot";
inline constexpr const char kTableScreenLocAmount[] = "table_amount";
inline constexpr const char kTableScreenLocStandUp[] = "table_stand_up";
inline constexpr const char kTableScreenLocSitBack[] = "table_sit_back";
inline constexpr const char kTableScreenLocChat[] = "table_chat";
inline constexpr const char kTableScreenLocTopUp[] = "table_top_up_offer";
inline constexpr const char kTableScreenLocNextHand[] = "table_next_hand";

// Builds the screen on the canvas (it may be root itself); the context, with the table view,
// goes on root, which is left inactive while it is wired and then as it was.
TableView* BuildTableScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// Where the meter, the sticker button and the sticker panel sit (lower left corner anchors, the
// panel from the canvas's centre), and the kit icons the panel offers as stickers, by name.
// The row stays left of the action bar's fold button (its left edge 224 points in): the chat
// button stood 26 points past it, its foot over the button's top.
inline constexpr float kTableScreenMeterPlace[4] = { 14.0f, 60.0f, 120.0f, 34.0f };
// The buy-in dialog's window (centre x, y, width, height from the canvas's centre) and its confirm
// button's place in the window (the cancel button mirrors it).
inline constexpr float kTableScreenSitInWindow[4] = { 0.0f, 0.0f, 300.0f, 180.0f };
// The top-up offer's window, its caption's line (centre x, y, width, height from the canvas's
// centre): the lower left corner under the meter and the sticker button, left of the action bar
// and below the lower seats' results (the own seat's grown on its turn too), where it covers none
// of the board, the pots, the seats or the buy-in dialog while the hand goes on without the
// player (its caption's two lines fit it); the caption folds the amounts' strip, of this
// height, out above it.
// Tall enough for the caption's two lines whole on its button (at 30 the second line's foot
// stood past the button's).
inline constexpr float kTableScreenTopUpWindow[4] = { -208.0f, -220.0f, 212.0f, 36.0f };
inline constexpr float kTableScreenTopUpAmountsHeight = 24.0f;
// The offer's window with its amounts always shown, its caption over them, in the same corner.
inline constexpr float kTableScreenTopUpOpenWindow[4] = { -208.0f, -215.0f, 212.0f, 46.0f };
inline constexpr float kTableScreenSitInConfirm[4] = { 50.0f, -64.0f, 40.0f, 40.0f };
inline constexpr float kTableScreenSitInAmount[4] = { 0.0f, 2.0f, 200.0f, 30.0f };
inline constexpr float kTableScreenStickerButtonPlace[4] = { 140.0f, kTableScreenButtonRowBottom, 34.0f, 34.0f };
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
// A change of the switch raises the named event through the hub (either way: the controller
// reads the switch's state itself).
void RaiseOnToggle(OrvexEngine::UI::Toggle* toggle, MessageHub* hub, const char* eventName);
// The buy-in dialog at kTableScreenSitInWindow, closed.
ScriptRef<SitInDialog> MakeSitInDialog(OrvexEngine::GameObject* canvas);
// The notice that the next hand comes, at the place: a plate with its text that fades in and
// out, hidden until the table shows it between hands.
ScriptRef<FadePanel> MakeNextHandNotice(OrvexEngine::GameObject* canvas, const Kit::Place& place);
// The hand's winner: a plate with the text over the amount, centred at y; its panel hidden.
ScriptRef<WinBanner> MakeWinBanner(OrvexEngine::GameObject* canvas, float y);
// The news line at the place: a strip that clips the text scrolling across it right to left;
// hidden until a text comes.
ScriptRef<TickerText> MakeTicker(OrvexEngine::GameObject* canvas, const Kit::Place& place);
// The raise panel in the action bar (the parent): amount field, slider, pot presets, confirm
// and cancel; confirm notifies the prefix's submit event with the amount. It opens in the place
// of the bar's first and second buttons, which make way while it shows. Closed.
// The raise panel at `place` (its lower right corner from the screen's, width, height).
ScriptRef<RaiseSliderPanel> MakeRaisePanel(OrvexEngine::GameObject* parent, const char* eventPrefix, OrvexEngine::Component* first, OrvexEngine::Component* second,
                                           const float (&place)[4] = kTableScreenRaisePanelPlace);
// The top-up offer's window in the lower left corner: three amounts and close; a chosen amount
// notifies the prefix's submit event with it. Closed. Folded (the first table screen's), the
// window is its caption's line and the caption folds the amounts out above it; else the window
// (kTableScreenTopUpOpenWindow) shows its caption over the amounts.
ScriptRef<AmountChoicePanel> MakeTopUpOffer(OrvexEngine::GameObject* canvas, const char* eventPrefix, bool folded = false);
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
