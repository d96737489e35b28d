// Room 3's scene, made in code and laid out from the art kit: the background and the felt, eight
// seats round it (each a SeatView with its plate, free-seat button, card row, main and side bet
// stacks, chips, payout popup and turn marks; the dealer's at the top), the bet panel with its
// chip buttons, piles and area markers, the room's texts (pot, round, count-down, limits,
// history, info line), the player's own line, the turn buttons, the winner panel, the sound
// switch, the chat, and the hidden parts the room copies from (the card atlas, the card);
// then room controller 3, its card dealer and its bet panel wired to them; in the scene, the
// wallet panel over them. Main thread.
#pragma once

#include "Game/UIFramework/Kit/ArtKit.h"
#include <array>
#include "ScriptApi/Core/MonoBehaviour.h"

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
struct RoomController3;
struct WalletScreen;

inline constexpr const char kRoom3CanvasName[] = "CardRoom3 Canvas";
inline constexpr int32_t kRoom3SeatCount = 8;
// The seats' places from the canvas's centre, by seat index; the dealer's (3) at the top.
inline constexpr float kRoom3SeatPlaces[kRoom3SeatCount][2] = { { -246.0f, -40.0f }, { -262.0f, 76.0f }, { 262.0f, 76.0f },  { 0.0f, 150.0f },
                                                                { 246.0f, -40.0f },  { 142.0f, -116.0f }, { 0.0f, -128.0f }, { -142.0f, -116.0f } };
// The seats further than this from the felt's middle sit at its left or right end.
inline constexpr float kRoom3SideSeatX = 200.0f;
// A player's card row stands this high over his plate; a seat at the felt's lower edge, between
// the end seats, lays its row higher, past its bet stacks toward the middle (at the plate's row
// height its first card lay over its main stack).
inline constexpr float kRoom3CardRowY = 40.0f;
inline constexpr float kRoom3LowSeatCardRowY = 70.0f;
// A row's dealt cards lie at the game's fixed places from the row's start, rightward: the first
// (the opening card) this far left of it, the fourth 160 right; each is kSeatCard wide.
// A row's cards keep their middles between the first's place and the row's last place
// (Room3CardRowLastX): a row that holds more than fit there at that spacing, or whose cards lie
// further left (the table's restore lays them from further left, closer together), steps them
// closer or along (CardRowFit). An end seat's last place is a little short of the fourth card's
// (kRoom3EndRowFourthCardX), so four cards fit between the screen's margin and the winner panel: a
// fifth card 60 further on ran off the screen or over the winner panel.
inline constexpr float kRoom3RowFirstCardX = -24.0f;
inline constexpr float kRoom3EndRowFourthCardX = 154.0f;
// A seat at the felt's lower edge lays its cards over its plate, within these reaches of its
// centre: toward the bottom seat (and the bottom seat's both ways), and toward the end seat's
// plate. At the game's spacing the three lower rows lay over one another and the right one's
// over the lower right end seat's plate.
inline constexpr float kRoom3LowRowInward = 69.0f;
inline constexpr float kRoom3LowRowOutward = 44.0f;
// An end seat's cards keep within this distance of the felt's middle, inside the narrower
// window's canvas (640 wide) by a margin: a left end seat's row starts that margin in from the
// screen's edge (against it, its first card touched the edge) and grows toward the middle; a
// right end seat's starts toward the middle and ends the margin short of the edge (from over the
// plate, its third card ran off the screen). Both end short of the winner panel.
inline constexpr float kRoom3EndRowReach = 310.0f;
inline constexpr float kRoom3WinnerPanel[2] = { 200.0f, 44.0f };
// An end seat's main bet stack stands at this place from the seat's centre (x toward the
// middle, y up), a lower one's side stack kRoom3SideStackGap beyond it, an upper one's
// kRoom3LowSideStackDrop under it (beyond it lie the house's cards): at a lower end seat above the
// card row, short of the pot; at an upper one below the row, beside the plate's inner edge
// (above it lie the house's cards). Beside the row, the row's third and fourth cards lay over
// them.
inline constexpr float kRoom3LowEndBetPlace[2] = { 86.0f, 73.0f };
inline constexpr float kRoom3HighEndBetPlace[2] = { 90.0f, 8.0f };
inline constexpr float kRoom3SideStackGap = 66.0f;
// A seat at the felt's lower edge beside the bottom one stacks its bets beside its plate, away
// from the middle (x out from the seat's centre, y up), its side stack under its main one:
// toward the middle they lay under the bottom seat's cards and over its stacks.
inline constexpr float kRoom3LowSideBetPlace[2] = { 94.0f, 14.0f };
inline constexpr float kRoom3LowSideStackDrop = 24.0f;
// The house's card row lies on the felt under its plate (beside the plate it lay above the felt,
// over the rim): its start's x and y from the plate's centre, and its last place, so that four
// cards lie centred under the plate, 50 apart, between the upper end seats' rows, and above the
// round's line.
inline constexpr float kRoom3HouseRowX = -51.0f;
inline constexpr float kRoom3HouseRowY = -48.0f;
inline constexpr float kRoom3HouseRowLastX = 126.0f;
// The house's bust badge and its payout badge stand beside its plate, left and right of it (under
// it lie its cards); x from the plate's centre, y from it.
inline constexpr float kRoom3HouseBustPlace[2] = { -91.0f, -2.0f };
inline constexpr float kRoom3HousePayoutX = 115.0f;
// Where the bet chips a player's seat throws onto the felt land (their first chip's middle, from
// the felt's middle; the pile rises from it), by seat index: under the pot, between the end
// seats' card rows and above the lower seats' cards. The main bet's chips land here, the side
// bet's at the side spot from the same anchor: an end seat's side pile comes to rest beside the
// middle, under the pot, its main pile beside the middle on its own side; the lower seats' main
// piles lie lower, just above their own cards, each clear of the end seats' piles on either side.
// Thrown as the kit's seat places them, the bottom seat's and the lower side seats' piles landed
// on the pot and the round's line; in one row at the pot's foot, the first seat's side chips lay
// over the pot.
inline constexpr float kRoom3ChipsLandingX[8] = { -70.0f, -40.0f, 40.0f, 0.0f, 70.0f, 44.0f, 0.0f, -44.0f };
inline constexpr float kRoom3ChipsLandingY[8] = { -8.0f, 6.0f, 6.0f, 6.0f, -8.0f, -24.0f, -24.0f, -24.0f };
// Where a lower seat's side bet chips land (as above, by seat index; 0, 0 for a seat whose side
// spot serves as it is). The room's side spots lie some 60 above the main ones, which from the
// lower seats' piles put their side chips on the pot, and the felt's middle has no room for a
// second row: they land beside the round's line above the end seats' bet stacks, a lower side
// seat's on its own side, the bottom seat's beyond the lower right one's.
inline constexpr float kRoom3SideChipsLanding[8][2] = { {}, {}, {}, {}, {}, { 110.0f, 55.0f }, { 160.0f, 55.0f }, { -110.0f, 55.0f } };
// A seat's bust badge stands this far above its card row (the cards reach 21 above its middle),
// over the seat's centre, or at an upper end seat over the middle of its row's four places (over
// the seat's centre the right one's lay under the wallet's button). A seat beside the bottom one
// stands it this far under the row's middle instead, between its cards and its plate: above
// those rows lie an end seat's cards.
inline constexpr float kRoom3BustBadgeRise = 33.0f;
inline constexpr float kRoom3BustBadgeDrop = 32.0f;
// A seat's side pile stands this far beside its main pile, toward the table's middle; its figure
// this far under it, of this size.
inline constexpr float kRoom3SidePileGap = 34.0f;
inline constexpr float kRoom3SideFigureDrop = 22.0f;
inline constexpr float kRoom3SideFigureSize[2] = { 96.0f, 14.0f };
// The bet panel's chip buttons (their values) at the bottom right.
inline constexpr int32_t kRoom3ChipValues[2] = { 1000, 5000 };
// The turn's buttons (draw, end the turn, leave the seat): their centres' x from the canvas's
// centre and their height over its bottom.
inline constexpr float kRoom3TurnButtonsX[3] = { -104.0f, 0.0f, 104.0f };
inline constexpr float kRoom3TurnButtonsY = 30.0f;
// The room's info line and its two limit lines (x, y from the canvas's upper left corner, width,
// height): under the chat line and right of the interface's avatar in that corner, the limits
// side by side, short of the house's plate.
inline constexpr float kRoom3InfoLines[3][4] = { { 74.0f, -46.0f, 188.0f, 18.0f }, { 74.0f, -64.0f, 94.0f, 16.0f }, { 168.0f, -64.0f, 94.0f, 16.0f } };
// The width a seat's side stack gives its caption, at its left, before its figure.
inline constexpr float kRoom3SideCaptionWidth = 26.0f;
// The child of a seat's payout popup that holds its badge and captioned figure.
inline constexpr const char kRoom3PayoutBadge[] = "Badge";
// The wallet's open button: its offset from the canvas's upper right corner (x, y) and its size.
inline constexpr float kRoom3WalletOpener[3] = { -6.0f, -64.0f, 40.0f };

// Whether a player can take the seat: the room gives chip spots (and balances) to seats 0 and 4
// to 7 alone, so the dealer's seat and the two upper side seats (1 and 2) are nobody's. Their
// places invite nobody: they have no free-seat button.
bool Room3SeatCanBeTaken(int32_t index);

// Where a seat's card row starts, from the seat's centre (x, y up): the house's beside its
// plate, an end seat's so its four cards stay on the screen (kRoom3EndRowReach), a lower seat's
// higher than the others', its first card at its reach's start.
OrvexEngine::Vector3 Room3CardRowPlace(int32_t index);
// Where the bet panel's piles stand before a seat (x, y up, from the felt's middle): the main
// bet's out from the seat toward the middle, the side bet's beside it, kRoom3SidePileGap further.
std::array<float, 2> Room3MainPilePlace(int32_t index);
std::array<float, 2> Room3SidePilePlace(int32_t index);
// The furthest a card's middle lies from the row's start: an end seat's and the house's fourth
// card's place, a lower seat's short of its reach's end.
float Room3CardRowLastX(int32_t index);

// Builds the objects on the canvas (it may be root itself), the chip pools under root, and adds
// the controller wired to them on root (it starts with the next frame while root is active).
RoomController3* BuildRoom3Screen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// Lays a balance plate's figure (the amount text of the scene kit's amount plate) into the room's
// own line (ownLine, a sibling of the plate) under the player's name: the plate moved to `place`
// on its canvas and drawn over the line, without a plate of its own, its coin and figure side by
// side from its left.
void LayAmountPlateIntoOwnLine(OrvexEngine::UI::Text* amount, OrvexEngine::GameObject* ownLine, const Kit::Place& place);

// The scene's behaviour: builds its screen and the wallet panel (closed) on its content's canvas
// at Start.
struct Room3Scene : OrvexEngine::MonoBehaviour
{
    RoomController3* room;
    WalletScreen* wallet = nullptr;
    void Start();
};

void RegisterRoom3SceneClass();
} // namespace Game
