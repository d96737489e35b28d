// The fourth room's controller (a persistent singleton): eight seat places (six on a six-place
// table) with a dealer seat, two-card hands with a point value, bets in pooled chips, three bet
// options, the own hand shown on request and the screen of each finished hand kept in a short
// history. Its reply handler is RoomController4.cpp, its actions, table restore and timed steps
// RoomController4Actions.cpp. docs/game-room-four.md maps the room's names onto the shared seat's.
// Main thread.
#pragma once

#include "Game/Rooms/Shared/RoomFamily.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LegacyUser;

namespace Game
{
struct BetPanel;

// The face name of a card code: the card enumeration's member name (table A's, 28 no card), or
// the code's decimal text when no member has it.
std::string Room4FaceName(int32_t code);

// One bet row of the table: a chip container, an amount text and the seat it holds (-1 unused).
struct Room4BetRowView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> chipContainer;
    ScriptRef<OrvexEngine::UI::Text> amountText;
    int32_t index = -1;
};

// Where the dealer marker stands for a dealer seat index (the origin for any other).
OrvexEngine::Vector3 SeatMarkerPosition(int32_t seatIndex);
// Where a seat's chips go in table mode 3 (the origin for an index outside 0 to 7).
OrvexEngine::Vector3 BetChipSpotB(int32_t seatIndex);

struct RoomController4 : PersistentSingleton<RoomController4>
{
    // The dealer seat index (3 from the start; mode 3's commands set it from the server).
    static inline int32_t BankerSeat = 3;

    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<OrvexEngine::UI::Text> potText;
    ScriptRef<OrvexEngine::UI::Text> roomLabelText;
    ScriptRef<OrvexEngine::UI::Text> rulesText;
    ScriptRef<OrvexEngine::UI::Text> resultText;
    ScriptRef<OrvexEngine::UI::Text> roomInfoText;
    ScriptRef<OrvexEngine::UI::Text> roundText;
    ScriptRef<OrvexEngine::UI::Text> countdownText;
    ScriptRef<OrvexEngine::UI::Text> playerNameText;
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::Animator> menuAnimator;
    ScriptRef<OrvexEngine::Animator> handAnimator;
    ScriptRef<BetPanel> roomCommandButton; // its SendRoomCommand sends the room's command
    ScriptRef<OrvexEngine::UI::Toggle> optionToggle1; // each: a child named kToggleLabelName holds the amount
    ScriptRef<OrvexEngine::UI::Toggle> optionToggle2;
    ScriptRef<OrvexEngine::UI::Toggle> optionToggle3;
    ScriptRef<OrvexEngine::UI::InputField> quickChatInput;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;
    // The show-hand button: the deal effect shows it on the own seat's card.
    ScriptRef<OrvexEngine::GameObject> ownCardBacksObject;
    ScriptRef<OrvexEngine::GameObject> seatedPanel;
    ScriptRef<OrvexEngine::GameObject> deckFaces; // children: the faces, named Room4FaceName(code)
    ScriptRef<OrvexEngine::GameObject> betRowContainer;
    ScriptRef<OrvexEngine::GameObject> winnerPanel; // its named child holds the winner text
    ScriptRef<OrvexEngine::GameObject> dealerMarker;
    ScriptRef<OrvexEngine::GameObject> soundOnIcon;
    ScriptRef<OrvexEngine::GameObject> soundOffIcon;
    ScriptRef<OrvexEngine::GameObject> specialKindObject;
    ScriptRef<OrvexEngine::UI::Image> ownCardImage;
    ScriptRef<Room4DealEffect> handDealView;
    ScriptRef<RoomDialog> roomDialog;
    ScriptRef<OrvexEngine::Sprite> ownCardSprite1;
    ScriptRef<OrvexEngine::Sprite> ownCardSprite2;
    double dealerTotal = 0.0;
    bool effectsOn = false;
    bool musicOn = false;
    ScriptRef<BubbleView> infoBubble;
    bool roundActive = false;
    std::vector<ScriptRef<Room4BetRowView>> betRows;
    int32_t optionChosen = 0;
    int32_t ownSeat = -1;
    std::map<int32_t, ScriptRef<OrvexEngine::Sprite>> cardCache;
    std::vector<ScriptRef<OrvexEngine::Texture2D>> captures; // newest first, at most 5
    bool revealDone = false;
    bool menuOpen = false;
    bool showingFirstCard = true;
    // Mode 2's chip spots (ChipOffset) are in table A's screen units: a scene drawn at another
    // size gives the scale that brings them beside its seats.
    float chipSpotScale = 1.0f;

    // Adds the reply and room-chat handlers (once), places the dealer marker, loads the sound
    // settings, tidies the shared header and prunes a six-place table's seats.
    void Start();
    // Removes the two handlers Start added.
    void OnDestroy();
    // When the screen shows: the bet rows, the rules, the registered players' seats, the texts,
    // and the info-text request.
    void RestoreTable();
    // A six-place table: seats 0 and 4 go (their entries then count as absent).
    void PruneSeats();

    // One extension reply: JSON replies only; the command is matched exactly, in the fixed
    // order, and its payload read. A seat outside 1 to 8, an absent seat view, a list shorter
    // than the index or data that is no JSON object ends that command with one error line; the
    // steps before it stay.
    void OnExtensionResponse(const std::any& data, const std::string& format);
    void HandleCommand(const std::string& command, const std::string& json);
    void OnRoomMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId);

    // ---- Actions (RoomController4Actions.cpp) ----
    void SeatClicked(int32_t seatIndex);
    // The first option toggle on, at its label's amount; an amount above the own seat's switches
    // every toggle off and sends choice 0.
    void SendBetOption();
    void ConfirmBetOption();
    void ShowHand();
    void FlipOwnCard();
    void OpenCaptures();
    void RunSelectedButton();
    void ToggleMenu();
    void ToggleSound();
    void SendQuickChat();
    void SendChatFromInput();
    void SendChatText(const std::string& text);
    void ToggleChatInput();
    // The chat opener: the quick line's holder opens or closes (a tap on its field then types).
    void ToggleQuickChatLine();
    void LeaveSeat();
    void RefreshSeatNames();
    void RequestInfoText();
    // The seat's main stack and amount counted to the new values (stack 0: the chips go back).
    void UpdateSeatBets(int32_t seatIndex, double stack, double amount);

    // ---- Timed steps and callbacks ----
    void StartRoundOver();
    void StartDelayedCapture(float delay);
    ScriptCoroutine RoundOverStep();
    ScriptCoroutine DelayedCapture(float delay);
    // A capture goes to the front of captures; the list keeps the five newest and destroys the
    // one it drops.
    void OnCaptured(OrvexEngine::Texture2D* texture);
    // A downloaded avatar onto the seat's image (nothing for a missing texture or seat).
    void ApplySeatAvatar(int32_t seatIndex, OrvexEngine::Texture* texture);

    // The seat view of the index: the index error outside the list, the null-reference error
    // for an absent view.
    SeatView& SeatAtIndex(int32_t seat);

private:
    void SeatPlayer(int32_t idx, double amount, const std::string& name, const std::string& avatarId);
    void ClearSeat(int32_t idx);
    void ShowCountdown(int32_t value);
    // The face of the code from deckFaces into the seat's card image; false when there is none.
    bool ShowFace(SeatView& seat, int32_t image, int32_t code);
    void ShowPoints(SeatView& seat, int32_t points);
    void SendRoomAction(const char* command, const LegacyTable& parameters);
    roomfamily::RoomListeners m_Listeners;
};

void RegisterRoomController4Classes(ScriptImage* image, ScriptClass* behaviour);
} // namespace Game
