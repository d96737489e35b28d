// The parts the older-client tables' scenes share, laid out from the art kit: the text styles,
// hidden nodes, text plates, the answer panels' switches, the chip looks, a seat (its SeatView with
// the player plate, free-seat button, cards, bet, chips and marks), the felt, the pot views, the
// room's lines, the jackpot plate, the sound switch and the raise panel. Tables A, A2, B and C
// build their scenes from them (TableControllerAScenes, TableControllerBScene,
// TableControllerCScene). Main thread.
#pragma once

#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <vector>

namespace OrvexEngine::UI
{
struct Button;
struct Image;
struct Text;
struct Toggle;
} // namespace OrvexEngine::UI

namespace Game
{
struct BetPanel;
struct ChipPile;
struct BubbleView;
struct GalleryView;
struct RoomDialog;
struct TableBuyInPanel;
struct SeatBuyInView;
struct UIPanel;
struct ViewBehaviour;
struct SeatView;
struct TableViewB;

// A caption that folds a list out and in: each Flip shows target when hidden, hides it when shown.
struct TableFoldOut : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> target;
    void Flip();
};

// A picture switch's two pictures, the one of the toggle's state shown (Show, at each change).
struct TableSwitchPictures : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Toggle> toggle;
    ScriptRef<OrvexEngine::GameObject> offPicture;
    ScriptRef<OrvexEngine::GameObject> onPicture;
    void Show();
};

namespace tablescenekit
{
// A click on the button folds target out, the next folds it in again (target starts hidden).
void FoldOutOnClick(OrvexEngine::UI::Button* button, OrvexEngine::GameObject* target);
// A seat's plate (canvas pixels) and its card slots' size.
inline constexpr float kSeatWidth = 112.0f;
inline constexpr float kSeatHeight = 52.0f;
inline constexpr float kSeatCard[2] = { 30.0f, 42.0f };
// Where the plate's chip figure starts (right of the avatar) and its type size: the figure and
// its caption end inside the plate up to six digits.
inline constexpr float kSeatFigureLeft = 46.0f;
inline constexpr int32_t kSeatFigureSize = 11;
// The height over the table's centre of a banker table's round count-down: under the top
// seat's plate and over the window of the bet panel (340 x 170, centred), which opens while it counts.
inline constexpr float kBetCountdownY = 105.0f;
// That count-down on felt: its digits (28-point gold) with a clock before them on the child
// "Clock", shown and hidden with them: a bare number on the felt said nothing of what it counted.
ScriptRef<OrvexEngine::UI::Text> BetCountdown(OrvexEngine::GameObject* felt);

using Kit::Style;
// The node, hidden.
ScriptRef<OrvexEngine::GameObject> Hidden(ScriptRef<OrvexEngine::GameObject> node);
// A plate with a text on its first child (the seats' bet, the hand value, the panels' lines).
ScriptRef<OrvexEngine::GameObject> TextPlate(const char* name, OrvexEngine::GameObject* parent, const Kit::Place& place, const Kit::TextStyle& style);
// A hand value's badge: a text plate (place: its figure's part, kValueWordHeight added below it)
// whose figure stands over its caption word (the key's text, on the child "Caption"), both within
// the badge: a bare digit beside the plate read as nothing the player could name.
// The word is drawn at wordSize (at most; its box is two pixels taller than the word).
inline constexpr float kValueWordHeight = 9.0f;
inline constexpr int32_t kValueWordSize = 7;
ScriptRef<OrvexEngine::GameObject> CaptionedValue(const char* name, OrvexEngine::GameObject* parent, Kit::Place place, const Kit::TextStyle& style,
                                                  const char* captionKey, int32_t wordSize = kValueWordSize);
// Writes a hand value badge made by CaptionedValue with kPointsCaptionKey: its figure the decimal
// text of value, and the word under it in agreement with the figure ("1 point", "7 points"), kept
// as its key so that a change of language says it again.
void ShowValueFigure(OrvexEngine::GameObject* badge, int32_t value);
// The avatar's ring (the seat's count-down) on the plate, kAvatarRingSize across, centred on the
// plate's height: its top edge lies kAvatarRingTop below the plate's.
inline constexpr float kAvatarRingSize = 44.0f;
inline constexpr float kAvatarRingTop = (kSeatHeight - kAvatarRingSize) / 2.0f;
// How far above the plate's top a hand value's badge (its word at wordSize) stands so that its
// word ends at the ring's top: at the kit's place the word lay over the avatar's corner, which
// drew over the word's last letters.
inline constexpr float ValueBadgeTopClearOfTheAvatar(int32_t wordSize)
{
    const float word = kValueWordHeight > float(wordSize) + 2.0f ? kValueWordHeight : float(wordSize) + 2.0f;
    return 22.0f + word - kAvatarRingTop;
}
// A switch of the answer panels: the box with its check mark and the caption on the child
// "Label" the controllers read: a key's text, or (key null) the given text.
ScriptRef<OrvexEngine::UI::Toggle> Switch(OrvexEngine::GameObject* parent, const char* name, const Kit::Place& place, const char* key, const char* text = "");
// A switch that is its picture: a disc at the place's left showing the kit's icon offIcon while
// off (the child "Off") and onIcon while on ("On"), no box: a box beside an icon stood blank,
// unlabelled, while the switch was off.
ScriptRef<OrvexEngine::UI::Toggle> PictureSwitch(OrvexEngine::GameObject* parent, const char* name, const Kit::Place& place, const std::string& offIcon,
                                                 const std::string& onIcon);
// The same switch on a chip of the kit (the chip of that value), its tick drawn over the chip:
// a choice of an amount.
ScriptRef<OrvexEngine::UI::Toggle> ChipSwitch(OrvexEngine::GameObject* parent, const char* name, const Kit::Place& place, int32_t chipValue);

// The looks of the pooled chips (three children's images) and the hidden chip the pools clone.
struct ChipParts
{
    ScriptRef<OrvexEngine::GameObject> prefab;
    ScriptRef<OrvexEngine::GameObject> looks;
};
ChipParts AddChipParts(OrvexEngine::GameObject* parts);
// A pile of the table's chips on node: it stacks a few chips as it shows and gathers them to a
// point (ChipPile). Its chips come from the active scene's chip pool, made under poolParent
// when the scene has none. The chips stack 100 points left of node's place (the pile's layout).
// node is left hidden: the pile stacks its chips as it shows.
ChipPile* AddChipPile(OrvexEngine::GameObject* node, const ChipParts& chips, OrvexEngine::GameObject* poolParent);

// What a table's seats carry beyond the common parts.
struct SeatLook
{
    int32_t cards = 2;               // card slots behind the plate
    int32_t nameSize = 12;           // the size the table writes names at (drawn scaled to 12)
    bool valueBadge = false;         // the hand value's plate (the first labelled marker)
    bool timerNode = false;          // the ring's node as the seat's timer node
    bool dealerAnchor = false;       // the dealer button's place beside the seat
    bool fitName = false;            // a name written whole shrinks (and wraps) to stay in its box
    // With fitName, the smallest size a name shrinks to (0: seven twelfths of nameSize, where a
    // long name wraps onto a second line): at a size whose two lines overrun the box the name
    // stays on one line, and what does not fit on it at that size is cut at the line's end.
    int32_t nameFloor = 0;
    float valueWidth = 26.0f;            // the hand value's badge across
    int32_t valueWordSize = kValueWordSize; // its caption word's size
    bool gainLine = true;            // the line under the win (the hand's gain) is drawn
    float chipLanding = 0.0f;        // how far left of their stack's place the seat's landed bet chips lie
    float betReach = 52.0f;          // how far up or down toward the centre the bet lies from the seat
    float betLabelDrop = 16.0f;      // how far under the bet's chips its figure lies
    // A table whose seats leave no room for the bet on the line toward the centre gives each
    // seat's bet its own places from the seat's centre: where its landed chips lie (the chip
    // anchor stands chipLanding right of it) and where its figure's centre lies.
    bool betPlaced = false;
    float betAt[2] = { 0.0f, 0.0f };
    float betLabelAt[2] = { 0.0f, 0.0f };
    float betLabelWidth = 70.0f;
    const char* winBadgeName = "Payout";
    // How far right of and over the plate's top right corner the winner's trophy ends: a name
    // (its end, or a name written whole wrapped up to the plate's top) reaches the corner, which
    // the trophy's covered (kClearTrophyCorner keeps it off).
    float winBadgeOut[2] = { 6.0f, 6.0f };
    // The plate's corner the trophy stands at (x: 1 right, 0 left; y: 1 top, 0 bottom), out from
    // it by winBadgeOut: a seat whose top right corner lies under a panel or a badge, or at the
    // screen's edge, takes a corner toward the table's middle.
    float winBadgeCorner[2] = { 1.0f, 1.0f };
};
// The trophy's corner clear over the plate's: off the name's end and the cards' right edge.
inline constexpr float kClearTrophyCorner[2] = { 8.0f, 16.0f };
// The plate corners a seat's trophy may stand at.
inline constexpr float kTrophyTopRight[2] = { 1.0f, 1.0f };
inline constexpr float kTrophyTopLeft[2] = { 0.0f, 1.0f };
inline constexpr float kTrophyBottomRight[2] = { 1.0f, 0.0f };
// One seat: the SeatView on a node named "Seat<index>" at the seat's place, its bet and chips
// toward the table's centre (toward: a unit step from the seat to the centre).
SeatView* Seat(OrvexEngine::GameObject* parent, int32_t index, OrvexEngine::Vector3 at, OrvexEngine::Vector3 toward, const ChipParts& chips, const SeatLook& look);
// The unit steps from each seat place toward the table's centre.
std::vector<OrvexEngine::Vector3> TowardCentre(const std::vector<OrvexEngine::Vector3>& places);
// A click on the button calls target's method with the seat's number.
void OnClickWithSeat(OrvexEngine::GameObject* button, ScriptObject* target, const char* method, int32_t seat);

// A text written whole (up to size: a seat's name, a window's caption) that shrinks, down to
// seven twelfths of it, and wraps to stay in its box rather than run past its plate or window.
void FitNameInBox(OrvexEngine::UI::Text* name, int32_t size);
// Writes the name into its box (a text that FitNameInBox set up): whole when it fits the box's
// width on one line at the smallest size the box may shrink it to, otherwise cut at its end and
// closed with the game's shortening suffix, as the other tables cut a long name ("bot1@Deal.."),
// so that what shows reads at that size rather than shrink below it. Without a font to measure
// with, the name is written whole.
void SetNameInBox(OrvexEngine::UI::Text* name, const std::string& text);
// Keeps a text FitNameInBox set up (at size) on one line within its box's width: its largest
// size becomes the one at which the whole text fits across the box, when that is under size, so
// that a long text is drawn smaller rather than wrapped onto a second line or cut. Without a font
// to measure with, the box keeps its sizes.
void FitOnOneLine(OrvexEngine::UI::Text* text, int32_t size);
// The line spacing of a seat's two-line win badge (the win over the stack) on the table screens.
inline constexpr float kWinLineSpacing = 0.85f;
// The background, the felt and a holder over the felt for the seats and the table's parts.
ScriptRef<OrvexEngine::GameObject> Table(OrvexEngine::GameObject* canvas);
// The pot views: one per pot, each with its amount ("Amount", showing emptyText) over its chips'
// holder ("Chips").
ScriptRef<OrvexEngine::GameObject> Pots(OrvexEngine::GameObject* table, int32_t count, float y, const char* emptyText);
// The room's line at the upper left.
ScriptRef<OrvexEngine::UI::Text> Line(OrvexEngine::GameObject* canvas, const char* name, float y, float height, int32_t size, Kit::Colour colour, bool bold);
// A room's line at the upper left that wraps onto further lines within the width (a line longer
// than the strip it has would run under what stands right of it).
ScriptRef<OrvexEngine::UI::Text> WrappedLine(OrvexEngine::GameObject* canvas, const char* name, float y, float width, float height, const Kit::TextStyle& style);
// An amount's plate at the top right with its icon; its amount text returned.
ScriptRef<OrvexEngine::UI::Text> AmountPlate(OrvexEngine::GameObject* canvas, const char* name, const char* icon);
// The account's balance (what is not at the table) at the top right of a table's screen, under
// the header (its top edge at `top`), captioned: a bare figure there reads as nothing the player
// knows. Its amount text ("Balance") returned; the caption is "BalanceCaption", hidden until
// tableparts::SetBalanceFigure writes a figure.
inline constexpr const char kBalanceCaptionKey[] = "table_balance_caption";
// The same plate's caption where a seat takes the player's chips from that balance and nothing
// else on the screen tells the two apart (table C): its "Balance" read as the account's whole,
// and a top buy-in that took all of it showed "Balance 0" beside the seat's chips.
inline constexpr const char kOffTableCaptionKey[] = "table_off_table_caption";
// The word after a seat's payout figure under its plate ("900 won"): bare, the figure read as
// nothing. The tables whose seats show a payout caption it through tableparts::CaptionFigure,
// with this width. The bank's figure is its take of the round ("800 taken"): read as "won" it
// claimed more than its stack gained, since the bank pays the winners out of it.
inline constexpr const char kPayoutCaptionKey[] = "table_payout_caption";
inline constexpr const char kBankTakeCaptionKey[] = "banker_take_caption";
inline constexpr float kPayoutCaptionWidth = 110.0f;
// The word over a seat's hand value badge ("points"), and its singular ("point") for a value of
// one: "1 points" read as a slip.
inline constexpr const char kPointsCaptionKey[] = "table_points_caption";
inline constexpr const char kPointCaptionKey[] = "table_point_caption";
ScriptRef<OrvexEngine::UI::Text> CaptionedBalance(OrvexEngine::GameObject* canvas, float top);
// The same captioned balance anywhere on parent (a dialog's window): the caption's and the
// figure's places and type sizes.
ScriptRef<OrvexEngine::UI::Text> CaptionedBalanceAt(OrvexEngine::GameObject* parent, const Kit::Place& caption, const Kit::Place& figure, int32_t captionSize,
                                                    int32_t figureSize);
// The amount plate of the account's balance, captioned inside it left of the figure
// ("BalanceCaption"): shown always, or (captionWithFigure) once tableparts::SetBalanceFigure
// writes a figure. Its amount text returned.
ScriptRef<OrvexEngine::UI::Text> CaptionedAmountPlate(OrvexEngine::GameObject* canvas, const char* name, const char* icon, bool captionWithFigure);
// A sound switch's face at place on parent ("Sound"): a round frame as the icon buttons beside it
// (its image takes the taps) with the speaker (child onName) and the speaker struck through
// (child offName, hidden), both at those buttons' icon size. The tables' sound buttons and the
// three-card table's sound switch are this face with their button or toggle on it.
struct SoundFace
{
    ScriptRef<OrvexEngine::GameObject> node;
    ScriptRef<OrvexEngine::UI::Image> frame;
    ScriptRef<OrvexEngine::GameObject> on;
    ScriptRef<OrvexEngine::GameObject> off;
};
SoundFace SoundSwitchFace(OrvexEngine::GameObject* parent, const Kit::Place& place, const char* onName, const char* offName);
// The sound switch's two icons on one round button at the top right (method null: no click).
void SoundButton(OrvexEngine::GameObject* canvas, ScriptObject* table, const char* method, ScriptRef<OrvexEngine::GameObject>& on,
                 ScriptRef<OrvexEngine::GameObject>& off);
// Where the raise panel and its controls lie (each place in the panel's own space). By default
// the panel over the turn's buttons at the bottom right; a table whose lower seats leave no room
// of that size lays it out as a low strip in place of the buttons, on a window that hides them.
struct RaisePanelLayout
{
    Kit::Place panel{ 1.0f, 0.0f, -10.0f, 60.0f, 330.0f, 110.0f };
    Kit::Place firstPreset{ 0.0f, 1.0f, 8.0f, -8.0f, 74.0f, 28.0f };
    float presetStep = 80.0f;
    Kit::Place amount{ 0.0f, 0.0f, 8.0f, 8.0f, 150.0f, 32.0f };
    Kit::Place slider{ 1.0f, 0.0f, -8.0f, 14.0f, 150.0f, 20.0f };
    Kit::Place confirm{ 1.0f, 0.0f, -8.0f, 44.0f, 100.0f, 28.0f };
    Kit::Place close{ 1.0f, 0.0f, -116.0f, 44.0f, 80.0f, 28.0f };
    bool window = false; // the frame and controls on a "Window" child, covering what lies under it
};
// Table B's strip: 436 x 54 along the bottom edge from the right, over the turn's buttons (330 x
// 44, 10 from the right and the bottom), under their prompt and the lower seats' plates and right
// of the seated controls; the presets and the amount in its upper row, the slider, close and
// confirm in its lower.
RaisePanelLayout RaiseStripLayout();
// The raise panel: the shared bet panel with its four presets, the amount field and the slider
// kept in step, the confirm that sends the amount and the close; hidden.
ScriptRef<BetPanel> RaisePanel(OrvexEngine::GameObject* canvas, const RaisePanelLayout& layout = {});
// The rooms' notice bubble at the top under the room's lines: the frame with its text in a
// masked viewport it scrolls through; hidden until a notice shows. By default the field with a
// dark text (rooms 1 and 2); rooms that show their info text on a plate give their own place,
// frame and colour.
struct BubbleLook
{
    const char* name = "Notice";
    Kit::Place place{ 0.5f, 1.0f, 0.0f, -20.0f, 300.0f, 22.0f };
    const char* frame = Kit::kField;
    Kit::Colour text = Kit::kTextDark;
    // The text's rectangle follows its text and the passes run within the field
    // (BubbleView::scrollsInView), so the field never stands empty between them.
    bool scrollsInView = false;
};
ScriptRef<BubbleView> NoticeBubble(OrvexEngine::GameObject* canvas, const BubbleLook& look = {});
// A dialog panel laid out in the scene (not loaded from a prefab resource): its node, which stays
// active (the panel's opening runs there) and carries the UIPanel; the root the panel shows and
// hides, with the dimmed screen over the canvas; the centred window of the size on it.
struct DialogParts
{
    ScriptRef<OrvexEngine::GameObject> node;
    ScriptRef<UIPanel> panel;
    ScriptRef<OrvexEngine::GameObject> root;
    ScriptRef<OrvexEngine::GameObject> window;
};
DialogParts DialogPanel(OrvexEngine::GameObject* canvas, const char* name, float width, float height);
// The root hidden, the panel given its id, its view (the root) and the view's behaviour, and
// registered with the UI manager as loaded.
void RegisterDialogPanel(const DialogParts& parts, int32_t panelId, ViewBehaviour* view);
// The picture panel (panel 12) the tables and rooms open on their capture history: the gallery's
// view with its two layout frames, the large preview, the row of thumbnails (made from the hidden
// thumbnail under the panel, each a toggle of the row's group whose change shows it large) and
// the close, registered with the UI manager as loaded.
ScriptRef<GalleryView> GalleryPanel(OrvexEngine::GameObject* canvas);
// The buy-in panel (panel 13) the card tables open to choose the chips they bring: the shared
// buy-in view with the balance, the maximum, the lower limit, the amount field (its end of edit
// caps the amount), the slider, confirm and close, registered with the UI manager as loaded.
TableBuyInPanel* BuyInDialog(OrvexEngine::GameObject* canvas);
// The older tables' seat buy-in (panel 1), which their balance reply to a seat request opens: the
// balance, the room's minimum and maximum buy-in under their captions, and the close, whose click
// calls the table's method that hides the panel; registered with the UI manager as loaded.
SeatBuyInView* SeatBuyInPanel(OrvexEngine::GameObject* canvas, ScriptObject* table, const char* closeMethod);
// The round button "Captures" beside the sound switch at the top right; a click calls the table's
// method that opens its capture history in the picture panel.
void CapturesButton(OrvexEngine::GameObject* canvas, ScriptObject* table, const char* method);
// The rooms' exit dialog: its node on the canvas holds the open button at the place (an exit
// icon named as the rooms' key navigation routes it), the hint beside it (folded until the
// dialog's hint shows it) and the window, hidden and scaled to nothing until the dialog opens:
// the way back to the lobby, the stand-up (shown only to a seated player; both send the tables'
// command) and the close, each named as routed, and the two focus places the dialog selects in
// key navigation. Its buttons call the RoomDialog on the node.
// The hint stands to the right of the open button at its height, unless the room gives its own
// place (where a bar beside the button would lie under it).
ScriptRef<RoomDialog> RoomExitDialog(OrvexEngine::GameObject* canvas, const Kit::Place& openPlace, const Kit::Place* hintPlace = nullptr);
// Moves each seat's chip stack onto a start node of its own on the felt ("ChipAnchor<i>"). The
// table throws a seat's bet the seat's chip offset (`offsetOf`, the older tables' `ChipOffset`
// unless the table has its own) from where its chips start, and a landed chip then moves
// `landingShift` left (0 where the scene's landing does not shift): so the start lies the offset
// and the shift short of the seat's chip spot (`places[i]`, the seat's place in `felt`, plus the
// stack's place in the seat, whose space and parts draw at one unit a pixel together), among the
// seats rather than inside one, which the bank's throws also start from.
void PlaceChipStarts(OrvexEngine::GameObject* felt, const std::vector<ScriptRef<SeatView>>& seats, const std::vector<OrvexEngine::Vector3>& places,
                     float landingShift, OrvexEngine::Vector3 (*offsetOf)(int32_t seat) = nullptr);
// The popup a tap on a taken seat opens: the player's name, amount and avatar, closed by its
// button; hidden.
ScriptRef<TableViewB> SeatInfoPopup(OrvexEngine::GameObject* canvas);
} // namespace tablescenekit
} // namespace Game
