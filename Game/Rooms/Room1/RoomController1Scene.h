// The first room's scene, made in code and laid out from the art kit (the built player's content
// names one behaviour a line): the background and the felt, eight seats round it with the dealer's
// at the top (each a SeatView with its player plate, free-seat button, both hands' card rows, hand
// values, bet and chips, result and turn marks), the room's lines and limits, the bet countdown,
// the round and balance, the action bar with its five buttons, the winner banner, the notice
// bubble, the sound switch, and the hidden parts the room copies from (the card faces with the
// face-down one, the pooled card); then the room's controller and its card dealer wired to them.
// The scene is "Room1". Main thread.
#pragma once

#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>

namespace Game
{
struct RoomController1;

inline constexpr const char kRoom1CanvasName[] = "Room1 Canvas";
inline constexpr int32_t kRoom1SeatCount = 8;
// The seats' centres from the canvas's centre, by seat index (index 3 is the dealer's, at the
// top); a seat's first hand's row sits kRoom1RowY above its centre, its second hand's row
// kRoom1SecondRowY, both kRoom1RowSize in size; the laid cards are kRoom1Card in size. The
// bottom seat stands high enough that its result badge, below its plate, clears the action bar
// along the screen's bottom (lower, the payout's figure lay over the stand button's word).
inline constexpr float kRoom1SeatPlaces[kRoom1SeatCount][2] = { { -120.0f, -150.0f }, { -236.0f, -76.0f }, { -262.0f, 44.0f }, { 0.0f, 148.0f },
                                                               { 262.0f, 44.0f },    { 236.0f, -76.0f },  { 120.0f, -150.0f }, { 0.0f, -140.0f } };
inline constexpr float kRoom1RowY = 40.0f;
inline constexpr float kRoom1SecondRowY = 66.0f;
inline constexpr float kRoom1RowSize[2] = { 140.0f, 42.0f };
inline constexpr float kRoom1Card[2] = { 30.0f, 42.0f };
// A seat's rows lay their cards at the game's fixed places from the row's middle (the opening
// two at -50 and 0, the hits 40 apart from 40): five cards reach from kRoom1RowReach[0] to
// kRoom1RowReach[1]. A seat at the screen's edge moves its rows so five cards keep within
// kRoom1RowBound of the felt's middle, inside the narrower window's canvas (640 wide): the
// upper left seat's first card was cut at the edge, the right seats' fourth ran off it.
inline constexpr float kRoom1RowReach[2] = { -65.0f, 135.0f };
inline constexpr float kRoom1RowBound = 316.0f;
// The rows' x from the seat's centre (0 where five cards fit there).
float Room1RowX(int32_t index);
// How far along its rows (from their place) a seat's cards' middles reach, from the opening card's
// place: no further than the narrower window's screen, and the bottom seats, which stand closer
// than five cards reach, short of the first card of a neighbour whose rows lie level to the right
// (a hit there landed over the neighbour's first card). Cards that would reach further step
// closer as they come (CardRowFit).
inline constexpr float kRoom1OpeningCardX = -50.0f;
inline constexpr float kRoom1RowGap = 2.0f;
float Room1RowLastX(int32_t index);

// Where each seat's bet lies (its chips, its amount's plate just below), from the canvas's centre:
// on the open felt beside the seat, clear of every seat's card rows and plate and of the bet
// countdown, so no bet covers a dealt card. The dealer's is where its chips start their flights.
// The right seat's stands lower than its mirror's: its rows start toward the middle, over where
// a stack rose from the mirror's place.
inline constexpr float kRoom1BetSpots[kRoom1SeatCount][2] = { { -110.0f, -30.0f }, { -115.0f, 24.0f }, { -170.0f, 40.0f }, { 0.0f, 96.0f },
                                                             { 190.0f, 20.0f },   { 115.0f, 24.0f },  { 110.0f, -30.0f }, { 0.0f, -24.0f } };

// Where a seat's bust and 21 badges stand (the centre's x, the bust's left of the seat's centre and
// the 21's right of it, for a split's two hands; y from the seat's centre; width, height): below
// the plate, where the seat's result figure shows once the round is settled (the figure takes the
// place from them). On the plate in the name's place the badge hid who went bust; above it lie
// the cards it speaks of.
inline constexpr float kRoom1SeatBadge[4] = { 28.0f, -34.0f, 52.0f, 16.0f };

// A seat's two hand values (the first hand's, the second's): their plates' size and their
// centres' heights from the seat's centre, at the plate's left end, clear of both rows' cards.
inline constexpr float kRoom1HandValueSize[2] = { 24.0f, 20.0f };
inline constexpr float kRoom1HandValueY[2] = { -11.0f, 9.0f };

// The seated player's stand-up button (left, bottom from the canvas's lower left corner, width,
// height): clear of the lower left seat's result badge under its plate.
inline constexpr float kRoom1SeatedButton[4] = { 12.0f, 30.0f, 100.0f, 36.0f };

// The child of a seat's result popup that holds its badge and captioned figure.
inline constexpr const char kRoom1ResultBadge[] = "Badge";

// The chat line under the room's lines at the upper left (left, top from the canvas's upper left
// corner: x, y downwards negative, width, height), and the exit dialog's and the menu's buttons
// below it (their upper left corners), clear of the seats' buttons and of the lines.
inline constexpr float kRoom1ChatLine[4] = { 12.0f, -110.0f, 158.0f, 26.0f };
inline constexpr float kRoom1CornerButton = 34.0f;
inline constexpr float kRoom1ExitPlace[2] = { 12.0f, -140.0f };
inline constexpr float kRoom1MenuPlace[2] = { 52.0f, -140.0f };

// Builds the objects on the canvas (it may be root itself), makes the dealt cards' pool under
// root, and adds the room's controller wired to them on root (it starts with the next frame while
// root is active).
RoomController1* BuildRoom1Screen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// The rooms' bet panel (the shared bet view) as the scene's panel of the id, registered with the UI
// manager: the amount under its caption, four chips that add their value, and the clear, repeat and confirm buttons;
// hidden until the room's bet timer opens it for a seated player.
void BuildRoomBetPanel(OrvexEngine::GameObject* canvas, int32_t panelId);

// The rooms' menu button's animator controller: a resource of the content (its clips turn the
// button's icon a quarter while the menu is open, and back).
inline constexpr const char kRoomMenuController[] = "Animation/Room4Menu";

// The rooms' menu button at the place on the canvas: a tap runs the room's ToggleMenu, whose open
// and close triggers its animator takes (playing the content's menu controller when the content
// has it, nothing otherwise). Returns the animator, the room's menuAnimator.
ScriptRef<OrvexEngine::Animator> BuildRoomMenuButton(OrvexEngine::GameObject* canvas, ScriptObject* room, const Kit::Place& place);

// The scene's behaviour: builds its screen on its content's canvas at Start. With a port (the
// scene opened on its own, as the screen checks open it) it also signs in at the older game server
// on 127.0.0.1 at that port as "player" and enters its lobby room, and paces each frame by a few
// milliseconds, so a headless Player that runs its frames flat out still sees the server's answers.
// Entered over the newer client (the lobby's join), the scene's login flow takes the connection
// the join handed over, with its session and the room it entered.
struct Room1Scene : OrvexEngine::MonoBehaviour
{
    RoomController1* room;
    float port = 0.0f;
    bool signedIn = false;
    void Start();
    void Update();
    void TakeOverNewerConnection();
};

void RegisterRoom1SceneClass();
} // namespace Game
