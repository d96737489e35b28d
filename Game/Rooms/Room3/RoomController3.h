// The third room's controller (a persistent singleton): eight seat places, the dealer at seat 3,
// hands dealt to the seats, bets placed in chips, a pot, a betting countdown and a winner panel.
// It follows the older client's JSON replies of its room (RoomController3.cpp), runs the timed
// effects its commands start and holds its bet panel and chip spots (RoomController3Effects.cpp).
// docs/game-room-three.md maps the room's names onto the shared seat's. Main thread.
#pragma once

#include "Game/Rooms/Shared/RoomFamily.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Animation/Animator.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LegacyUser;

namespace Game
{
struct Room3CardDealer;

// The room's bet panel: the seated player stacks chips of fixed values on his own seat's main
// or side pile during the betting countdown and sends the bet, or repeats the last one.
struct RoomBetPanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> totalText;
    ScriptRef<OrvexEngine::GameObject> panelRoot;
    ScriptRef<OrvexEngine::GameObject> mainAreaMarker;
    ScriptRef<OrvexEngine::GameObject> sideAreaMarker;
    // Children: one chip template per value, named prefix, value in thousands, suffix.
    ScriptRef<OrvexEngine::GameObject> mainChipTemplates;
    ScriptRef<OrvexEngine::GameObject> sideChipTemplates;
    std::vector<ScriptRef<OrvexEngine::GameObject>> mainPiles; // by seat index
    std::vector<ScriptRef<OrvexEngine::GameObject>> sidePiles;
    // Optional, by seat index: the side pile's figure, the side amount stacked on it captioned
    // (shown with the own side pile: a pile alone told nothing of what it held or was for).
    std::vector<ScriptRef<OrvexEngine::UI::Text>> sideFigures;
    double mainAmount = 0.0;
    double sideAmount = 0.0;
    double lastBet = 0.0; // the main amount of the last bet sent or confirmed

    void Open();
    void Close();
    // Whether the panel's object is shown.
    bool IsShown() const;
    void Hide();
    void AddChip(int32_t value);
    void ClearBet();
    void SelectMainArea(int32_t seatIndex);
    void SelectSideArea(int32_t seatIndex);
    void SendBet();
    void RepeatBet();

private:
    // The limit check and the request; false when nothing was sent.
    bool SendMainAmount();
    // The own side pile's figure shows the side amount; every other seat's is hidden.
    void ShowSideFigure(int32_t own);
};

// Where a seat's chips go for its main and its second bet (seats 0, 4, 5, 6 and 7; any other
// index gives the origin).
OrvexEngine::Vector3 MainBetChipSpot(int32_t seatIndex);
OrvexEngine::Vector3 SideBetChipSpot(int32_t seatIndex);

struct RoomController3 : PersistentSingleton<RoomController3>
{
    // The dealer's seat index; the card dealer names its hidden card by it.
    static inline int32_t DealerSeat = 3;

    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<OrvexEngine::UI::Text> potText;
    ScriptRef<OrvexEngine::GameObject> potPlate; // optional: the pot's plate, drawn only with a figure
    ScriptRef<OrvexEngine::UI::Text> historySecondText;
    ScriptRef<OrvexEngine::UI::Text> historyFirstText;
    ScriptRef<OrvexEngine::UI::Text> roomInfoText;
    ScriptRef<OrvexEngine::UI::Text> roundText;
    ScriptRef<OrvexEngine::UI::Text> countdownText; // its first child holds the label
    ScriptRef<OrvexEngine::UI::Text> minBetText;
    ScriptRef<OrvexEngine::UI::Text> maxBetText;
    ScriptRef<OrvexEngine::UI::Text> playerNameText;
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::Animator> menuAnimator;
    ScriptRef<OrvexEngine::UI::InputField> quickChatInput;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;
    ScriptRef<OrvexEngine::GameObject> turnMarker;
    // Children: the card faces, named as the card dealer names them.
    ScriptRef<OrvexEngine::GameObject> cardFaces;
    ScriptRef<OrvexEngine::GameObject> winnerPanel; // its named child holds the winner text
    ScriptRef<OrvexEngine::GameObject> soundOnIcon;
    ScriptRef<OrvexEngine::GameObject> soundOffIcon;
    ScriptRef<OrvexEngine::GameObject> cardPrefab;
    ScriptRef<OrvexEngine::GameObject> specialKindObject;
    ScriptRef<OrvexEngine::UI::Selectable> actionButton;
    // The stand and leave buttons (optional): like the draw button, they read as usable only
    // while the local player is seated, as they do nothing for a player without a seat.
    ScriptRef<OrvexEngine::UI::Selectable> endTurnButton;
    ScriptRef<OrvexEngine::UI::Selectable> leaveButton;
    // By seat index, what the screen adds to the room's side chip spot so that the side bet's
    // chips land where its layout keeps room for them (empty or zero: the spot as it is).
    std::vector<OrvexEngine::Vector3> sideSpotShifts;
    ScriptRef<Room3CardDealer> cardDealView;
    ScriptRef<RoomDialog> roomDialog;
    ScriptRef<RoomBetPanel> betPanel;
    double dealerTotal = 0.0; // collected this round, not yet added to the dealer's amount
    double dealerRoundNet = 0.0; // what the house gained this round: the bets it took less the wins it paid
    // What each seat staked this round (by seat index), as the bet replies give it: its main bet
    // (the bet, the committed bets, the stakes refresh of a double) and its side bet. A payout is
    // the stake back with the win; the stacks' texts cannot tell the stake (a restored round
    // never wrote them, a double's count is still running when the payout comes).
    std::vector<double> mainStakes;
    std::vector<double> sideStakes;
    bool effectsOn = false;
    bool musicOn = false;
    ScriptRef<BubbleView> infoBubble;
    int32_t ownSeat = -1;
    bool menuOpen = false;

    // Adds the reply and room-chat handlers (once), loads the sound settings, tidies the shared
    // header and hides the bet panel.
    void Start();
    // Removes the two handlers Start added.
    void OnDestroy();

    // One extension reply: JSON replies only; the command is matched exactly, in the fixed
    // order, and its payload read. A seat outside 1 to 8, an absent seat view, a list shorter
    // than the index or data that is no JSON object ends that command with one error line; the
    // steps before it stay.
    void OnExtensionResponse(const std::any& data, const std::string& format);
    void HandleCommand(const std::string& command, const std::string& json);
    // The older client's room chat: shown over the sender's seat.
    void OnRoomMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId);
    // The turn display to the seat (and the local marker on the local player's own seat).
    void HighlightTurn(int32_t seatIndex);

    // ---- The table restore and the player's actions (RoomController3Actions.cpp) ----
    // Rebuilds the table the player joins from the room's settings and the registry (limits,
    // history, every other seated player with his amount and cards, the bust markers and won
    // hands, the local texts), then asks for the room's info text. Start runs it once.
    void RestoreTable();
    // One card face (52 at the dealer's seat: the hidden card) into the seat's card row, shown or
    // hidden; false when the face is the hidden card or the atlas has none of that name.
    bool PlaceCard(int32_t cardCode, int32_t seatIndex, bool show);
    void RequestInfoText();
    static bool HasPairRank(const std::vector<int32_t>& cardCodes);
    // The requests: each only when the local player may send it (a free seat, seated).
    void SitDown(int32_t seatIndex);
    void LeaveSeat();
    void SendTurnAction();
    void SendEndTurn();
    void SendChatFromInput();
    void SendQuickChat();
    static void SendChatText(const std::string& text);
    void ToggleChatInput();
    void ToggleMenu();
    void ToggleSound();
    // Runs the event system's selected button by its name (a seat button sits down there).
    void RunSelectedButton();
    // The keys: Return in the chat field sends it; with key navigation any key but the arrows,
    // Menu, Return and Escape runs the selected button.
    void Update();
    void UpdateSeatBets(int32_t seatIndex, double mainAmount, double seatAmount);
    void RefreshSeatNames();

    // ---- Timed effects (RoomController3Effects.cpp) ----
    // After 3 s the popup hides; with add-to-dealer the dealer's amount counts up by the
    // collected total, which goes back to 0.
    void StartPopupTimer(ScriptRef<OrvexEngine::GameObject> popup, bool addToDealer);
    // Shows the seat's payout popup with the figure (empty: the popup alone, its badge and
    // caption hidden, as they read as nothing without a figure).
    static void ShowPayout(SeatView& seat, const std::string& figure);
    void StartAnimatorHide(ScriptRef<OrvexEngine::Animator> animator, float delay);
    void StartRoundOver();
    // The winner panel's fade step: the panel's and the text's alpha; at 0.05 or below the
    // panel's tweens stop and it hides.
    void OnWinnerFade(OrvexEngine::UI::Text* text, float value);
    ScriptCoroutine PopupTimer(ScriptRef<OrvexEngine::GameObject> popup, bool addToDealer);
    static ScriptCoroutine AnimatorHideTimer(ScriptRef<OrvexEngine::Animator> animator, float delay);
    ScriptCoroutine RoundOverStep();

    // The seat view of the index: the index error outside the list, the null-reference error
    // for an absent view.
    SeatView& SeatAtIndex(int32_t seat);

private:
    void SeatPlayer(int32_t number, double amount, const std::string& name);
    void ClearSeat(int32_t number);
    void ShowCountdown(int32_t value, bool withLabel);
    void MoveStakes(int32_t seat, const std::vector<double>& mainBets, const std::vector<double>* sideBets);
    void ShowSeatAnimation(ScriptRef<OrvexEngine::Animator> SeatView::*animator, int32_t number, bool hideLoading);
    roomfamily::RoomListeners m_Listeners;
};

void RegisterRoomController3Classes(ScriptImage* image, ScriptClass* behaviour);
} // namespace Game
