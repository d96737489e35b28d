// The scenes of tables A and A2, made in code and laid out from the art kit for scenes that have
// nothing else (the built player's content names one behaviour a line): the background and the
// felt, the seats round it (each a SeatView with its player plate, free-seat button, cards, bet,
// chips and marks), the room texts, the board and the pots, the answer panels, and the hidden
// parts the controllers copy from (the card library, the chip looks); then the table's
// controller wired to them. A2's scene is "Table" (six seats), A's "Table2" (eight seats, the
// banker at seat 4). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
struct TableControllerA;
struct TableControllerA2;

// The scenes' canvases, as their content names them; without one the screen is built under the
// behaviour's own object.
inline constexpr const char kTableA2CanvasName[] = "Table Canvas";
inline constexpr const char kTableACanvasName[] = "Table2 Canvas";
// The parts of the built screens tests and the road look for.
inline constexpr const char kTableSeatPrefix[] = "Seat"; // "Seat0" ...
// An A2 seat's parts lie under its child of this name ("Seat0/Body/Player"): the seat's own space
// is drawn at half scale for the dealer button's places, its body at twice that.
inline constexpr const char kTableA2SeatBodyName[] = "Body";
inline constexpr const char kTableBoardName[] = "Board";  // A2's five board cards
inline constexpr const char kTablePotsName[] = "Pots";
// A2's board cards: centred at (kTableBoardX[i], kTableBoardY) from the canvas's centre.
// The exit button's hint, its upper right corner from the screen's (each table's header keeps
// its other buttons and lines on both sides of the exit button, the top seat under it).
inline constexpr float kTableA2ExitHintPlace[2] = { -108.0f, -60.0f };
// Table A's hint lies in the header's row, left of its exit button, between the button and the
// room's title: under the header the upper seats' plates, cards and badges leave no room for it
// (it lay over the upper right seat's plate), and the title's box ends short of it.
inline constexpr float kTableAExitHintPlace[2] = { -382.0f, -13.0f };
inline constexpr float kTableAExitHintSize[2] = { 116.0f, 24.0f };
inline constexpr float kTableBoardX[5] = { -104.0f, -52.0f, 0.0f, 52.0f, 104.0f };
inline constexpr float kTableBoardY = 18.0f;
inline constexpr float kTableBoardCard[2] = { 46.0f, 64.0f };
// A2's bottom seat's centre from the canvas's: its plate over the felt's lower edge, its cards and
// its dealer button's rest (above the plate's left end) on the cloth under the pots.
inline constexpr float kTableA2BottomSeatY = -112.0f;
// The word after A2's gain figure under a winner's win line (the hand's net for the seat): the
// second figure under "+200" read as nothing without it.
inline constexpr const char kTableA2GainCaptionKey[] = "table_gain_caption";
// The word before A2's round line (the table's hand number, "#8"): alone at the upper right the
// number said nothing of what it counts.
inline constexpr const char kTableA2HandCaptionKey[] = "table_hand_caption";
// The heading of A2's top-up choices: the stack is brought up to the amount chosen.
inline constexpr const char kTableA2TopUpCaptionKey[] = "table_top_up_caption";
// The word on A2's jackpot plate, the lobby's own.
inline constexpr const char kTableA2JackpotCaptionKey[] = "lobby_jackpot";

// Builds the objects on the canvas (it may be root itself), makes the table's chip pools under
// root, and adds the controller wired to them on root (it starts with the next frame while root
// is active).
TableControllerA2* BuildTableA2Screen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);
TableControllerA* BuildTableAScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// Table A's card library under holder: a child per card number (0 to 27) named CardFaceName with
// its kit face, and the no-card face (28) showing the back. Room 4 deals the same cards.
namespace tablecontrollerascenes
{
void AddACardLibrary(OrvexEngine::GameObject* holder);
// The word before a table's hand number at the upper right (kTableA2HandCaptionKey, "Hand" before
// "#8"), its number's line sized to its text from its right edge; the word shows while the line
// shows a number (TableA2RoundCaption). Tables A2 and B caption their hand numbers so.
void CaptionRound(OrvexEngine::UI::Text* round);
// part (a caption, an icon beside a figure) shown while figure shows a number, hidden while it is
// empty (TableA2RoundCaption): alone it would stand for nothing.
void ShowWhileNumbered(OrvexEngine::UI::Text* figure, ScriptRef<OrvexEngine::GameObject> part);
}

// The scenes' behaviours: each builds its screen on its content's canvas at Start.
struct TableA2Scene : OrvexEngine::MonoBehaviour
{
    TableControllerA2* table;
    void Start();
};

struct TableAScene : OrvexEngine::MonoBehaviour
{
    TableControllerA* table;
    void Start();
};

// The round line's caption (or another figure's caption or icon) shows while the line shows a
// number: before the first hand the line is empty and a word alone would caption nothing.
// Checked late in each frame, after the frame's replies wrote the line.
struct TableA2RoundCaption : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> figure;
    ScriptRef<OrvexEngine::GameObject> caption;
    void LateUpdate();
};

void RegisterTableSceneClasses();
} // namespace Game
