// Table A2: turns, the local player's answer controls (the own-turn countdown with its
// pre-selected answers, the call button's label, the auto action), his call and fold requests,
// the quick buttons and the raise panel's modes.
#include "Game/Tables/OlderClient/TableControllerA2.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Tables/OlderClient/TableControllerA2Parts.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "ScriptApi/Input/Input.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/Selectable.h"

#include <cmath>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A2L = GameLiterals::TableA2;

namespace tablecontrollera2turns
{
// Reads a toggle that has to exist: a destroyed or unassigned one is reported at once through
// RaiseNullReferenceError instead of counting as off, which would quietly drop the player's chosen
// answer.
bool IsOn(ui::Toggle* toggle)
{
    if (!IsAlive(toggle))
        RaiseNullReferenceError();
    return toggle->get_isOn();
}

void SwitchOff(ui::Toggle* toggle)
{
    if (!IsAlive(toggle))
        RaiseNullReferenceError();
    toggle->set_isOn(false);
}

// Sends one request over the session's client under the session's extension name. The table is
// taken by value so that callers can build it locally and move it in.
void SendTableRequest(const char* command, LegacyTable params)
{
    SessionManager* session = SessionManager::GetInstance();
    session->GetClient().SendExtensionMessage(session->ExtensionName, command, params, A2L::LitFormatDataObject);
}

// Appends the pair without looking for an existing key, so putting the same key twice leaves two
// entries in the table.
void Put(LegacyTable& params, const char* key, LegacyValue value) { params.emplace_back(LegacyKey(std::string(key)), std::move(value)); }

// Looks the text up first and uppercases the result, so it is the translated word that gets the
// capitals and not the key.
std::string Word(const char* key) { return UpperCaseRoot(Localization::Get(key)); }

// Callers use the result without a check of their own, which holds because a dead panel is
// reported here.
BetPanel* Panel(const TableControllerA2& table)
{
    if (!IsAlive(table.betPanel.Get()))
        RaiseNullReferenceError();
    return table.betPanel.Get();
}

void SetPanelMode(const TableControllerA2& table, const char* mode) { Panel(table)->SetMode(ScriptStringNew(mode).Get()); }

// The own seat's action image takes the action mark's look once the player has answered (or
// opened the raise panel to answer). A watcher has no seat to mark.
void MarkOwnAction(const TableControllerA2& table)
{
    const int32_t number = PlayerRegistry::GetInstance()->GetLocalPlayer()->GetNumber();
    if (number < 0)
        return;
    SeatView* seat = tablea2::Seat(table, number);
    if (!IsAlive(seat->actionImage.Get()) || !IsAlive(table.actionMarker.Get()))
        RaiseNullReferenceError();
    ScriptRef<ui::Image> image = seat->actionImage->GetComponent<ui::Image>();
    if (!image)
        RaiseNullReferenceError();
    image->set_sprite(table.actionMarker->get_sprite().Get());
}
// A missing raise control or one without a Selectable is skipped silently, unlike in the toggle
// helpers above, so a turn can still begin without it. Only the button's response to presses
// changes here; its visibility is set separately by ShowComponent.
void EnableRaise(TableControllerA2& table, bool usable)
{
    if (!IsAlive(table.raiseControl.Get()))
        return;
    if (ScriptRef<ui::Selectable> button = table.raiseControl->GetComponent<ui::Selectable>(); IsAlive(button.Get()))
        button->set_interactable(usable);
}
} // namespace tablecontrollera2turns

void TableControllerA2::OnTurn(const LegacyDataObject& data)
{
    const int32_t seat = ReplyInteger(data, A2L::Key2);
    // The seconds are converted as a missing text gives 0; an empty or bad text is the parser's
    // format failure, raised before anything changes.
    const std::string* secondsText = data.GetString(A2L::Key4);
    const float seconds = secondsText == nullptr ? 0.0f : float(GameUtility::ParseNumber(*secondsText));
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // Both tests are needed: the seat number alone does not make it the local player's turn unless
    // he is seated.
    const bool ownTurn = local->seated && seat == local->GetNumber();
    if (ownTurn)
    {
        // The answer waits for this turn's own bet limits, which follow the turn: the bet
        // figures of an earlier reply (another seat's call of the big blind, the last street's
        // bet) labelled a free check "CALL 100".
        betInfoChanged = false;
        // The flag has to be cleared before this start, because the coroutine loops on it; a true
        // left from an earlier reply would let it answer with the old figures.
        StartCoroutine(OwnTurnCountdown(seat, seconds));
    }
    else
    {
        // Another seat is to act, so the raise panel and the answer buttons go away. What remains
        // depends on whether the local player sits at the table: a watcher also loses the seated
        // and pre-selection panels.
        tablea2::ShowComponent(tablecontrollera2turns::Panel(*this), false);
        tablea2::ShowObject(actionPanel.Get(), false);
        if (!local->seated)
        {
            tablea2::ShowObject(preActionPanel.Get(), false);
            tablea2::ShowObject(seatedPanel.Get(), false);
        }
        else
        {
            tablea2::ShowObject(seatedPanel.Get(), true);
            // Pre-selected answers are offered only to a player who has cards and is not all in.
            // Otherwise the panel is left in whatever state it had.
            if (cardsShown && !ownAllIn)
                tablea2::ShowObject(preActionPanel.Get(), true);
        }
    }
    // A seat the table does not have ends the reply here, the panels already changed.
    if (seat < 0 || size_t(seat) >= seatViews.size())
        tablea2::RaiseIndexFailure();
    // Leaves one countdown running: with seat 2 of six to act, seats 0, 1, 3, 4 and 5 are reset
    // and seat 2 starts. On the own turn this runs without waiting for the bet limits;
    // BeginOwnTurn later starts the same seat's countdown again with the same seconds.
    for (size_t i = 0; i < seatViews.size(); ++i)
    {
        SeatView* view = tablea2::Seat(*this, int32_t(i));
        if (int32_t(i) == seat)
            view->StartCountdown(seconds);
        else
            view->ResetTimer();
    }
    ShowTurnFrames(seat);
    turnReset = false;
}

// Waits frame by frame until the turn's bet information has arrived, then either sends the
// pre-selected answer or hands over to BeginOwnTurn for the player to choose.
ScriptCoroutine TableControllerA2::OwnTurnCountdown(int32_t seat, float seconds)
{
    // The coroutine outlives the call that started it and the table may be destroyed while it
    // waits, so it goes through this reference and tests it again after the loop before touching
    // any member.
    ScriptRef<TableControllerA2> self(this);
    while (IsAlive(self.Get()) && !self->betInfoChanged)
        co_yield ScriptRef<ScriptObject>();
    if (!IsAlive(self.Get()))
        co_return;
    // A free answer: nothing to call and nothing that forbids a check.
    const bool free = self->currentBet <= 0.0 && !self->allInSeen && !self->requiredAmountSet;
    // The order of the tests decides if more than one toggle is on: option 1, then 3, then 2.
    // Option 1 checks when that is free and folds otherwise, so with currentBet 0 it goes through
    // SendCall and with currentBet 50 through SendFold.
    if (tablecontrollera2turns::IsOn(self->autoOption1Toggle.Get()))
    {
        if (free)
            self->SendCall();
        else
            self->SendFold();
    }
    else if (tablecontrollera2turns::IsOn(self->autoOption3Toggle.Get()))
    {
        // Option 3 is the reverse of option 2 below: it calls any bet unasked but lets the player
        // decide when the answer is free, while option 2 checks for free and asks when there is
        // something to pay.
        if (free)
            self->BeginOwnTurn(seat, seconds);
        else
            self->SendCall();
    }
    else if (tablecontrollera2turns::IsOn(self->autoOption2Toggle.Get()))
    {
        if (free)
            self->SendCall();
        else
            self->BeginOwnTurn(seat, seconds);
    }
    else
        self->BeginOwnTurn(seat, seconds);
    // A pre-selection serves one turn. The toggles are cleared after the tests above have read
    // them; left on, they would answer the next turn as well.
    tablecontrollera2turns::SwitchOff(self->autoOption2Toggle.Get());
    tablecontrollera2turns::SwitchOff(self->autoOption3Toggle.Get());
    tablecontrollera2turns::SwitchOff(self->autoOption1Toggle.Get());
    // Cleared last because BeginOwnTurn, called above, still reads it to choose its first-action
    // rules.
    self->firstActionPending = false;
}

// The whole amount with its thousands grouped: cut to whole thousands ("1K" for 1,350) the
// button told the player a call cost less than it did.
std::string TableControllerA2::CallAmountText(double amount) { return GameUtility::FormatNumber(std::trunc(amount)); }

void TableControllerA2::BeginOwnTurn(int32_t seat, float seconds)
{
    // The auto action comes before everything else: it is sent and the method returns before any
    // answer control is shown. Switching the toggle off limits it to this turn.
    if (tablecontrollera2turns::IsOn(autoActionToggle.Get()))
    {
        SendAutoAction();
        tablecontrollera2turns::SwitchOff(autoActionToggle.Get());
        return;
    }
    tablea2::Seat(*this, seat)->StartCountdown(seconds);
    tablea2::ShowObject(actionPanel.Get(), true);
    // The raise control shows at every turn's start; a raise needs an opponent who can answer
    // it and limits from the table, so without them it shows as not usable (its button takes no
    // press): usable, it opened a panel with nothing to choose.
    tablea2::ShowComponent(raiseControl.Get(), true);
    tablecontrollera2turns::EnableRaise(*this, CanRaise());
    tablea2::ShowObject(preActionPanel.Get(), false);
    // Opens the gate in QuickAnswerLocked for this turn. Without this reset the press counted on
    // an earlier turn would keep the call and fold buttons locked.
    UIManager::GetInstance()->screenCounter = 0;

    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    TableRecord* room = NetworkEvents::GetInstance()->currentRoom.get();
    enum class Answer { Check, AllIn, Call };
    Answer answer = Answer::Check;
    bool clearsAllIn = false;
    // The required amount is compared with the amount written on the own seat's label. The index
    // test comes first so that no seat is looked up when localSeatIndex is negative.
    const bool requiredIsChips = requiredAmountSet && localSeatIndex >= 0 &&
                                 requiredAmount == tablea2::ShownAmount(tablea2::Seat(*this, localSeatIndex)->amountLabel.Get());
    bool plainCheck;
    if (firstActionPending)
    {
        tablecontrollera2turns::SetPanelMode(*this, A2L::LitBetPanelTurnState);
        if (room == nullptr)
            RaiseNullReferenceError();
        // The first action has one more condition than later ones: the player's own bet must have
        // reached the room's amountB. With amountB 100 and 50 already bet, this is not a plain
        // check even if currentBet is 0.
        plainCheck = !(local->currentBetAmount < room->amountB || allInSeen || requiredAmountSet || currentBet > 0.0);
    }
    else
        plainCheck = !(currentBet > 0.0) && !allInSeen && !requiredAmountSet;
    if (plainCheck)
        answer = Answer::Check;
    else if (requiredIsChips)
        answer = Answer::AllIn;
    else if (currentBet >= local->GetAmount2())
    {
        answer = Answer::AllIn;
        clearsAllIn = true;
    }
    else
    {
        // Check is still possible here, when only a required amount or the first-action rule ruled
        // out the plain check and there is neither a bet nor an all-in to answer.
        answer = currentBet > 0.0 || allInSeen ? Answer::Call : Answer::Check;
        clearsAllIn = true;
    }
    // Done only after the answer is chosen, since the choice above reads allInSeen. The branch
    // where the required amount equals the shown chips leaves the flag as it was.
    if (clearsAllIn)
        allInSeen = false;

    switch (answer)
    {
    case Answer::Check:
        tablea2::WriteText(callButtonLabel.Get(), tablecontrollera2turns::Word(A2L::TextCheck));
        break;
    case Answer::AllIn:
        tablea2::WriteText(callButtonLabel.Get(), tablecontrollera2turns::Word(A2L::TextAllIn));
        tablea2::ShowComponent(raiseControl.Get(), false);
        break;
    case Answer::Call:
        tablea2::WriteText(callButtonLabel.Get(), tablecontrollera2turns::Word(A2L::CmdCall));
        tablea2::ShowComponent(raiseControl.Get(), false);
        // The word is already on the label, so it is read back and the separator and amount are
        // added. A currentBet of 1350.75 is shown as 1350 with its thousands grouped.
        tablea2::WriteText(callButtonLabel.Get(), tablea2::ReadText(callButtonLabel.Get()) + A2L::LitResultSeparator + CallAmountText(currentBet));
        break;
    }
    if (vibrationOn)
        api::Handheld::Vibrate();
    SoundController::GetInstance()->PlaySound(A2L::kSoundTurn, false, 0.0f);
}

// Carries just the table and player references: there is no bet amount or action code as in
// SendCall and SendFold, and the own seat is not marked.
void TableControllerA2::SendAutoAction()
{
    UIManager::GetInstance()->ShowLoading(false, true);
    LegacyTable params;
    tablecontrollera2turns::Put(params, A2L::KeyTableRef, LegacyValue(SessionManager::GetInstance()->GetSetting(1)));
    tablecontrollera2turns::Put(params, A2L::KeyPlayerRef, LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->SessionKey));
    tablecontrollera2turns::SendTableRequest(A2L::CmdAutoAction, std::move(params));
}

// Serves both call and check. The amount sent is currentBet, so the same request is a check when
// that is 0 and a call of 200 when it is 200.
void TableControllerA2::SendCall()
{
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    LegacyTable params;
    tablecontrollera2turns::Put(params, A2L::KeyCommand, LegacyValue(A2L::KeyAction));
    tablecontrollera2turns::Put(params, A2L::KeyBetAmount, LegacyValue(currentBet));
    tablecontrollera2turns::Put(params, A2L::KeyActionCode, LegacyValue(A2L::ActionCall));
    tablecontrollera2turns::Put(params, A2L::KeyPlayerId, LegacyValue(local->SessionKey));
    tablecontrollera2turns::Put(params, A2L::KeyTableRef, LegacyValue(SessionManager::GetInstance()->GetSetting(1)));
    tablecontrollera2turns::SendTableRequest(A2L::KeyAction, std::move(params));
    // Comes after the request has been sent, so a missing image reported by this step does not
    // hold back the answer.
    tablecontrollera2turns::MarkOwnAction(*this);
    UIManager::GetInstance()->ShowLoading(false, true);
}

void TableControllerA2::OnSeatTapped(int32_t seatIndex)
{
    SoundController::GetInstance()->PlaySound(A2L::kSoundClick, false, 0.0f);
    SeatView* seat = tablea2::Seat(*this, seatIndex);
    if (!IsAlive(seat->sitButton.Get()) || !IsAlive(seat->occupiedMarker.Get()))
        RaiseNullReferenceError();
    // The two objects together decide what the tap does: free and not taken asks to sit down,
    // taken and not free shows that player's details, and any other combination ends without
    // action.
    const bool free = seat->sitButton->get_activeSelf();
    const bool taken = seat->occupiedMarker->get_activeSelf();
    if (free && !taken)
    {
        // The chosen seat is remembered here because the request below names only the command and
        // the table. BeginOwnTurn later uses this index to find the own seat's amount label.
        localSeatIndex = seatIndex;
        LegacyTable params;
        tablecontrollera2turns::Put(params, A2L::KeyCommand, LegacyValue(A2L::TC::CmdSitDown2));
        tablecontrollera2turns::Put(params, A2L::KeyTableRef, LegacyValue(SessionManager::GetInstance()->GetSetting(1)));
        tablecontrollera2turns::SendTableRequest(A2L::TC::CmdSitDown2, std::move(params));
        balancePromptPending = true;
        return;
    }
    if (!taken || free)
        return;
    // Seat indices and player numbers share one numbering, so the tapped index finds the player
    // directly. If the registry has nobody there, the tap shows nothing.
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex);
    if (player == nullptr)
        return;
    TableViewB* info = seat->infoView.Get();
    if (!IsAlive(info) || !IsAlive(seat->avatar.Get()))
        RaiseNullReferenceError();
    // The view is filled before it is activated, so it does not open with the previously tapped
    // player's details.
    info->SetSeatInfo(player->GetName(), GameUtility::FormatNumber(player->GetAmount()), seat->avatar->get_texture().Get());
    info->get_gameObject()->SetActive(true);
    // Moves the selection to a control looked up by name. Each step is conditional, so a missing
    // object or component merely leaves the selection where it was.
    if (GlobalSettings::inputFlag)
        if (ScriptRef<api::GameObject> close = api::GameObject::Find(ScriptStringNew(A2L::TC::ChildFocusTargetA).Get()))
            if (ScriptRef<ui::Selectable> control = close->GetComponent<ui::Selectable>())
                control->Select();
}

void TableControllerA2::SendFold()
{
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    LegacyTable params;
    tablecontrollera2turns::Put(params, A2L::KeyCommand, LegacyValue(A2L::KeyAction));
    // A fold sends a zero amount whatever currentBet holds; the action code is what tells it apart
    // from a check.
    tablecontrollera2turns::Put(params, A2L::KeyBetAmount, LegacyValue(int32_t(0)));
    tablecontrollera2turns::Put(params, A2L::KeyActionCode, LegacyValue(A2L::ActionFold));
    tablecontrollera2turns::Put(params, A2L::KeyPlayerId, LegacyValue(local->SessionKey));
    tablecontrollera2turns::Put(params, A2L::KeyTableRef, LegacyValue(SessionManager::GetInstance()->GetSetting(1)));
    tablecontrollera2turns::SendTableRequest(A2L::KeyAction, std::move(params));
    // A number of -1 means the local player has no seat. The request has still gone out, but there
    // is no seat view to update.
    if (local->GetNumber() != -1)
    {
        SeatView* seat = tablea2::Seat(*this, local->GetNumber());
        // The fold word replaces the text on the seat's name label, set between the opening and
        // closing marks.
        tablea2::WriteText(seat->nameLabel.Get(), std::string(A2L::LitFoldMarkOpen) + tablecontrollera2turns::Word(A2L::CmdFold) + A2L::LitMarkClose);
        tablecontrollera2turns::MarkOwnAction(*this);
        tablea2::ShowObject(seat->foldMarker.Get(), true);
        local->SetOption1(true);
        SoundController::GetInstance()->PlaySound(A2L::kSoundFold, false, 0.0f);
    }
    UIManager::GetInstance()->ShowLoading(false, true);
}

// The quick buttons: one answer at a time; the answer goes out a frame later.
bool TableControllerA2::QuickAnswerLocked()
{
    // The click sounds for every press, even one that is refused below.
    SoundController::GetInstance()->PlaySound(A2L::kSoundClick, false, 0.0f);
    // While the raise panel is open the quick buttons give no answer. This return and the next
    // leave the counter alone, so a refused press does not use up the turn's one answer.
    if (IsAlive(betPanel.Get()) && betPanel->get_gameObject()->get_activeSelf())
        return true;
    // A hand that ended takes no more answers (the buttons may still show for a moment).
    if (handEnded)
        return true;
    UIManager* manager = UIManager::GetInstance();
    // This is not a plain query: returning false also takes the lock. The first press finds 0,
    // raises it to 1 and may answer; a second press finds 1 and is refused until BeginOwnTurn sets
    // the counter back to 0. Call it once per press.
    if (manager->screenCounter >= 1)
    {
        manager->screenCounter = 1;
        return true;
    }
    ++manager->screenCounter;
    return false;
}

void TableControllerA2::OnCallButton()
{
    if (!QuickAnswerLocked())
        StartCoroutine(NextFrameAnswer(false));
}

void TableControllerA2::OnFoldButton()
{
    if (!QuickAnswerLocked())
        StartCoroutine(NextFrameAnswer(true));
}

ScriptCoroutine TableControllerA2::NextFrameAnswer(bool fold)
{
    // The answer goes out after a yield, during which the table can be destroyed; the reference is
    // tested again before anything is sent.
    ScriptRef<TableControllerA2> self(this);
    co_yield ScriptRef<ScriptObject>();
    if (!IsAlive(self.Get()))
        co_return;
    if (fold)
        self->SendFold();
    else
        self->SendCall();
}

void TableControllerA2::OpenRaisePanel()
{
    SoundController::GetInstance()->PlaySound(A2L::kSoundClick, false, 0.0f);
    const double chips = PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount2();
    // This first mode looks only at the bet against the pot. The chip tests below may replace it,
    // so they have to come afterwards.
    tablecontrollera2turns::SetPanelMode(*this, currentBet >= potTotal ? A2L::LitBetPanelTurnState : GameLiterals::TableControllers::PanelModeAllPot);
    const double threeQuarters = potTotal * 3.0 * 0.25;
    // Picks the pot shares the player's chips can cover. With a pot of 1000, 1500 chips keep the
    // mode set above, 800 chips exceed the 750 of three quarters, 600 chips exceed only the 500 of
    // a half, and 400 chips fall short of that too and get the turn mode.
    if (potTotal > chips && threeQuarters < chips)
        tablecontrollera2turns::SetPanelMode(*this, GameLiterals::TableControllers::PanelModeUpToThreeQuarter);
    else if (threeQuarters > chips && 0.5 * potTotal < chips)
        tablecontrollera2turns::SetPanelMode(*this, GameLiterals::TableControllers::PanelModeHalfOnly);
    else if (0.5 * potTotal > chips)
        tablecontrollera2turns::SetPanelMode(*this, GameLiterals::TableControllers::PanelModeTurn);
    // The limits are set before the panel is shown, so it opens with this turn's range.
    tablecontrollera2turns::Panel(*this)->SetRange(minRaise, maxRaise);
    tablea2::ShowComponent(tablecontrollera2turns::Panel(*this), true);
    tablecontrollera2turns::MarkOwnAction(*this);
}
} // namespace Game
