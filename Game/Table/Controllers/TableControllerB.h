// TableControllerB, the older-client hold'em table (two own cards, five board cards, several
// pots, up to nine seats): a persistent singleton behaviour that receives the older client's
// extension replies (data objects) while the table is shown and turns each into changes of its
// seats, cards, chips, pots, buttons and texts. Server seat numbers are the seats' indices.
// Main thread.
//
// Done here: the data model and the reply dispatch (the message kind, the event kind, the
// command table of 21 commands), the two listeners on the session's older client and the room
// chat at the sender's seat. Not done here yet: the buy-in values of a pending sit (they read the
// session's current room), the commands' handlers, the rest of start-up, the requests, the turn
// prompt and the timed sequences.
#pragma once

#include "Game/Components/OrientationSwitcher.h"
#include "Game/Tables/BetPanel.h"
#include "Game/Tables/SeatView.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <memory>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class LegacyDataObject;
class LegacyUser;

namespace Game
{
// A pot display of table B: its pot index (-1 free) and its view.
struct TablePotView
{
    int32_t potIndex = -1;
    ScriptRef<OrvexEngine::GameObject> object;
};

struct TableControllerB : PersistentSingleton<TableControllerB>
{
    std::vector<ScriptRef<SeatView>> seats;
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::UI::Text> titleText;
    ScriptRef<OrvexEngine::UI::Text> turnPromptText;
    ScriptRef<OrvexEngine::UI::Text> tableNameText;
    ScriptRef<OrvexEngine::UI::Text> tableInfoText;
    ScriptRef<OrvexEngine::UI::Text> chargeText;
    ScriptRef<OrvexEngine::UI::Text> stakesText;
    ScriptRef<OrvexEngine::UI::Text> handNumberText;
    ScriptRef<OrvexEngine::UI::Toggle> autoCheckFoldToggle;
    ScriptRef<OrvexEngine::UI::Toggle> autoCheckToggle;
    ScriptRef<OrvexEngine::UI::Toggle> autoCallToggle;
    ScriptRef<OrvexEngine::UI::Toggle> topUpToggle1;
    ScriptRef<OrvexEngine::UI::Toggle> topUpToggle2;
    ScriptRef<OrvexEngine::UI::Toggle> topUpToggle3;
    ScriptRef<OrvexEngine::UI::Toggle> awayToggle;
    ScriptRef<OrvexEngine::UI::InputField> chatInput;
    ScriptRef<OrvexEngine::Component> betOptionsObject;
    ScriptRef<OrvexEngine::Component> waitNextHandObject;
    ScriptRef<OrvexEngine::GameObject> actionPanel;
    ScriptRef<OrvexEngine::GameObject> preActionPanel;
    ScriptRef<OrvexEngine::GameObject> topUpPanel;
    ScriptRef<OrvexEngine::GameObject> seatedControls;
    ScriptRef<OrvexEngine::GameObject> cardLibrary;
    ScriptRef<OrvexEngine::GameObject> boardCards;
    ScriptRef<OrvexEngine::GameObject> potViewsParent;
    ScriptRef<OrvexEngine::GameObject> handNameObject;
    ScriptRef<OrvexEngine::GameObject> bonusObject;
    ScriptRef<OrvexEngine::GameObject> potChipsObject;
    ScriptRef<OrvexEngine::GameObject> dealerButton;
    ScriptRef<OrvexEngine::GameObject> ownCardsPanel;
    ScriptRef<OrvexEngine::GameObject> soundOnIcon;
    ScriptRef<OrvexEngine::GameObject> soundOffIcon;
    ScriptRef<OrvexEngine::GameObject> variantObject;
    ScriptRef<OrvexEngine::Component> menuRoot;
    ScriptRef<BetPanel> raisePanel;
    ScriptRef<OrvexEngine::GameObject> chatPanel;
    double callAmount = 0.0;
    double minRaise = 0.0;
    double maxRaise = 0.0;
    double potTotal = 0.0;
    double betLevel = 0.0;
    bool ownAllIn = false;
    bool betLevelSet = false;
    bool firstBetPending = true;
    bool actedThisStreet = false;
    bool turnFlagReset = false;
    bool snapshotMode = false;
    bool effectsOn = false;
    bool musicOn = false;
    bool promptOption = false;
    bool handLive = false;
    bool handOver = false;
    ScriptRef<BubbleView> bubbleView;
    bool ownCardsShown = false;
    std::vector<TablePotView> potViews;
    float handOverTime = 0.0f;
    int32_t autoTopUpOn = 0;
    int32_t shownSeat = 0;
    std::map<int32_t, double> potAmounts;
    std::vector<ScriptRef<OrvexEngine::Texture2D>> handHistory; // newest first, at most five
    bool historyStarted = false;
    ScriptRef<OrientationSwitcher> orientationSwitcher;
    int32_t mySeat = -1;
    bool sitPending = false;
    bool chatPanelOpen = false;

private:
    int32_t m_ReplyToken = 0;
    int32_t m_MessageToken = 0;
    bool m_Listening = false;

public:

    // The command texts and their case numbers, built on first use and kept for the process.
    static const std::unordered_map<std::string, int32_t>& CommandTable();
    // How many times the command table was built (once per process).
    static int32_t CommandTableBuilds();

    // One extension reply: only the data-object format is the table's; data of another kind
    // is the invalid-cast error. The message kind, the event kind and the command each run
    // their handler when present, in that order.
    void OnExtensionResponse(const std::any& data, const std::string& format);

    // The extension-reply and room-message listeners on the session's older client (added once).
    // A reply or message that fails ends there with one logged error line; what it changed stays.
    void AddServerListeners();
    void RemoveServerListeners();
    void OnDestroy() { RemoveServerListeners(); }
    // Room chat: at the local seat when the seated local player sent it, then at the seat of
    // the registered player of the sender's name.
    void OnRoomMessage(const std::string& message, const std::shared_ptr<LegacyUser>& sender, int32_t roomId);

    // ---- The handlers, each with the reply's data object ----
    void OnTableSnapshot(const LegacyDataObject& data);
    void OnTopUpResult(const LegacyDataObject& data);
    void OnSeatEvent(const LegacyDataObject& data);
    void OnPlayerLeft(const LegacyDataObject& data);
    void OnBalance(const LegacyDataObject& data);
    void OnNewHand(const LegacyDataObject& data);
    void OnOwnCards(const LegacyDataObject& data);
    void OnPots(const LegacyDataObject& data);
    void OnFlop(const LegacyDataObject& data);
    void OnTurnCard(const LegacyDataObject& data);
    void OnRiverCard(const LegacyDataObject& data);
    void OnTopUpReady(const LegacyDataObject& data);
    void OnBetLevel(const LegacyDataObject& data);
    void OnSeatTurn(const LegacyDataObject& data);
    void OnPlayerBet(const LegacyDataObject& data);
    void OnSeatCharge(const LegacyDataObject& data);
    void OnActionLimits(const LegacyDataObject& data);
    void OnRaise(const LegacyDataObject& data);
    void OnFold(const LegacyDataObject& data);
    void OnCall(const LegacyDataObject& data);
    void OnAllIn(const LegacyDataObject& data);
    void OnHandWon(const LegacyDataObject& data);
    void OnShowdown(const LegacyDataObject& data);
    void OnRevealHands(const LegacyDataObject& data);
    void OnNotice(const LegacyDataObject& data);
};

// Reading a reply's values: a text (empty when absent), a flexible number (a text is converted,
// an empty one is 0) and an integer (a text parsed as int32, a number rounded half to even).
// A missing number is the null-value failure, a text that is no number the format error.
std::string ReplyText(const LegacyDataObject& data, const std::string& key);
double ReplyFlexibleNumber(const LegacyDataObject& data, const std::string& key);
int32_t ReplyInteger(const LegacyDataObject& data, const std::string& key);

// The seat of the list at a server's seat number; a number outside the list is the runtime's
// index error (the reply stops there).
SeatView* SeatAt(const std::vector<ScriptRef<SeatView>>& seats, int32_t number);

void RegisterTableControllerBClass();
} // namespace Game
