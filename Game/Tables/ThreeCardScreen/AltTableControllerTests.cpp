// The three-card table controller: its notifications and the requests they send, the seats,
// turn timers and controls, the deals, player actions and pots, and the avatar address's
// encoding.
#include "Game/Tables/ThreeCardScreen/AltTableController.h"

#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"

#include "Game/Tables/ThreeCardScreen/Testing/AltTableScreenTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace alttablecontrollertests
{
using altscreentest::AltScreen;
using altscreentest::Card;
namespace lit = GameLiterals::ThreeCardTable;

// Parameters is dereferenced without a check, so callers first assert that a request was sent.
int32_t IntOf(const std::shared_ptr<Game::GameRequest>& request, const char* key)
{
    return request->Parameters->GetInt(key);
}

// A seat choice sets sitPending and asks for the balance. While that flag stands, a further choice
// returns before it reads its sender, so neither the request count nor chosenSeat moves.
TEST(AltTableController, ChoosingASeatTwiceBeforeTheAnswerAsksForTheBalanceOnce)
{
    AltScreen s;
    // Seats are numbered from one and the view's arrays from zero, so button 1 belongs to seat 2,
    // the number expected in chosenSeat below.
    ScriptObject* button = s.view->emptySeatButtons[1].Get();
    s.Notify(lit::kEvtSeatChosen, nullptr, button);
    s.Notify(lit::kEvtSeatChosen, nullptr, s.view->emptySeatButtons[2].Get());
    EXPECT_EQ(s.client->Of(lit::kCmdGetBalance).size(), 1u);
    EXPECT_EQ(s.controller->chosenSeat, 2);
    // The dialog's cancel ends the choice: the next one asks again.
    s.controller->CancelSitIn();
    s.Notify(lit::kEvtSeatChosen, nullptr, button);
    // The client keeps all it was sent, so two is the first request plus the one after the cancel.
    // If the cancel left the choice pending, the count would stay at one.
    EXPECT_EQ(s.client->Of(lit::kCmdGetBalance).size(), 2u);
}

TEST(AltTableController, LeavingUnseatedLoadsTheLobbyAndLeavesTheRoomOnce)
{
    struct Case
    {
        const char* name;
        bool seated;
        // Standing up is asked for only when the local player holds a seat. The room and the scene
        // are left either way.
        size_t standUps;
    };
    const Case cases[] = { { "not seated", false, 0u }, { "seated", true, 1u } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s;
        if (c.seated)
            s.Sit(2, "dana");
        s.Notify(lit::kEvtLeaveTable);
        // The second notice must add nothing to the counts below: no second stand-up, room exit or
        // scene load.
        s.Notify(lit::kEvtLeaveTable);
        EXPECT_EQ(s.client->Of(lit::kCmdStandUp).size(), c.standUps);
        EXPECT_EQ(s.client->leftRooms.size(), 1u);
        // The whole list is compared, so a second load of the lobby fails the test as surely as a
        // load of another scene.
        EXPECT_EQ(tablescreentest::LoadedScenes(), std::vector<std::string>{ lit::kSceneLobby });
        EXPECT_TRUE(s.controller->Leaving());
    }
}

TEST(AltTableController, TheAutoRebuyChoiceSendsTheAmountOfTheCheckedToggle)
{
    struct Case
    {
        const char* name;
        // The toggle's number counted from one. It also picks the amount, so 2 reads the second
        // entry of autoRebuyAmounts.
        int32_t checked; // 0 none
        std::vector<double> amounts;
        bool enabled;
        int32_t amount;
    };
    // Halves round to the even neighbour: 250.5 becomes 250 while 99.5 becomes 100. A checked
    // toggle with no amount at its position still sends enabled, with the amount zero.
    const Case cases[] = {
        { "none checked", 0, { 100.0 }, false, 0 },
        { "second checked, one amount", 2, { 100.0 }, true, 0 },
        { "second checked, two amounts", 2, { 100.0, 250.5 }, true, 250 },
        { "first checked", 1, { 99.5, 250.0 }, true, 100 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s;
        s.model->autoRebuyAmounts = c.amounts;
        if (c.checked > 0)
            s.view->autoRebuyToggles[size_t(c.checked) - 1]->set_isOn(true);
        s.Notify(lit::kEvtAutoRebuyChanged);
        const auto sent = s.client->Of(lit::kCmdAutoRebuy);
        // One request goes out even with no toggle checked, since switching the rebuy off must
        // reach the server too.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->Parameters->GetBool(lit::kKeyEnabled), c.enabled);
        EXPECT_EQ(IntOf(sent[0], lit::kKeyAmount), c.amount);
    }
}

// Two conversions are in play. A raise rounds to the nearest whole number with halves going to the
// even one, while the chips of a sit-down or a rebuy lose their fraction.
TEST(AltTableController, AmountsReachTheirRequestsRoundedAsEachOperationSays)
{
    struct Case
    {
        const char* name;
        double amount;
        int32_t sent;
    };
    // Pairs of halves show the rule: 4.5 goes down to 4 and 5.5 up to 6. Plain truncation would
    // give 5 for the second, and rounding halves up would give 5 for the first.
    const Case raises[] = { { "4.5", 4.5, 4 }, { "5.5", 5.5, 6 }, { "2.5", 2.5, 2 }, { "3.5", 3.5, 4 } };
    for (const Case& c : raises)
    {
        SCOPED_TRACE(std::string("raise ") + c.name);
        AltScreen s;
        s.Notify(lit::kEvtRaise, AltScreen::Args({ c.amount }).Get());
        const auto sent = s.client->Of(lit::kCmdPlayerAction);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->Parameters->GetText(lit::kKeyAction).value_or(""), lit::kActionRaise);
        EXPECT_EQ(IntOf(sent[0], lit::kKeyActionAmount), c.sent);
    }
    AltScreen s;
    Game::SitInRequest request;
    request.seat = 3;
    request.amount = 100.5;
    // No seat was chosen in this test, so the pending flag is set by hand to let the checks at the
    // end see it cleared.
    s.controller->sitPending = true;
    s.controller->ConfirmSitDown(request);
    // 100.9 is the telling amount: rounding to the nearest would send 101, and only dropping the
    // fraction sends 100. The 100.5 above gives 100 under either half-to-even rounding or
    // truncation.
    request.amount = 100.9;
    s.controller->ConfirmRebuy(request);
    ASSERT_EQ(s.client->Of(lit::kCmdSitDown).size(), 1u);
    EXPECT_EQ(IntOf(s.client->Of(lit::kCmdSitDown)[0], lit::kKeyChips), 100);
    EXPECT_EQ(IntOf(s.client->Of(lit::kCmdSitDown)[0], lit::kKeySeat), 3);
    ASSERT_EQ(s.client->Of(lit::kCmdRebuy).size(), 1u);
    EXPECT_EQ(IntOf(s.client->Of(lit::kCmdRebuy)[0], lit::kKeyChips), 100);
    EXPECT_FALSE(s.controller->sitPending);
    // Minus one means that no seat is chosen. Together with the cleared flag it lets the next seat
    // choice start afresh.
    EXPECT_EQ(s.controller->chosenSeat, -1);
}

// Each failure is compared by how its text begins: rfind with position 0 can match only at the
// start, so a result of 0 means the message opens with that exception's name.
TEST(AltTableController, BadNotificationArgumentsRaiseTheRuntimesErrors)
{
    AltScreen s;
    // An array without elements and a missing array fail differently: reading element 0 of the
    // first is out of range, while the second is a null reference.
    ScriptRef<ScriptArray> empty = ScriptArrayNew(ScriptGetCorlibClasses().object, 0);
    EXPECT_EQ(altscreentest::FailureOf([&] { s.Notify(lit::kEvtRaise, empty.Get()); }).rfind("IndexOutOfRangeException", 0), 0u);
    EXPECT_EQ(altscreentest::FailureOf([&] { s.Notify(lit::kEvtSendChat, nullptr); }).rfind("NullReferenceException", 0), 0u);
    // A boxed value is taken out only as its exact type, so the text "5" is not parsed into a
    // number. The message must name both the type found and the type wanted.
    const std::string cast = altscreentest::FailureOf([&] { s.Notify(lit::kEvtRaise, AltScreen::TextArgs("5").Get()); });
    EXPECT_EQ(cast.rfind("InvalidCastException", 0), 0u) << cast;
    EXPECT_NE(cast.find("System.String"), std::string::npos) << cast;
    EXPECT_NE(cast.find("System.Double"), std::string::npos) << cast;
    // The sender here is a seat view rather than a seat button, so the cast of the sender fails.
    // The choice is already marked as pending by then.
    const std::string sender = altscreentest::FailureOf([&] { s.Notify(lit::kEvtSeatChosen, nullptr, s.view->seatViews[0].Get()); });
    EXPECT_EQ(sender.rfind("InvalidCastException", 0), 0u) << sender;
    // The failed cast above left sitPending set, and with it set the next choice would return
    // early without touching its null sender. Clearing it first is what lets the null reference
    // show.
    EXPECT_EQ(altscreentest::FailureOf([&] { s.controller->sitPending = false; s.Notify(lit::kEvtSeatChosen); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_TRUE(s.controller->sitPending) << "set before the sender is read";
    s.Notify("threecard.noSuchEvent", AltScreen::Args({ 1.0 }).Get());
    // This covers the whole run so far: neither the failed notifications nor the unknown event
    // name, which is ignored without an error, sent a request.
    EXPECT_TRUE(s.client->sent.empty());
    // A valid notification after all the failures shows that the controller still handles events.
    s.Notify(lit::kEvtSendChat, AltScreen::TextArgs("hello").Get());
    ASSERT_EQ(s.client->Of(lit::kCmdChat).size(), 1u);
    EXPECT_EQ(s.client->Of(lit::kCmdChat)[0]->Parameters->GetText(lit::kKeyChatText).value_or(""), "hello");
}

TEST(AltTableController, ANullChatOrStickerTextGoesOutAsANullText)
{
    struct Case
    {
        const char* event;
        const char* command;
        const char* key;
    };
    for (const Case& c : { Case{ lit::kEvtSendChat, lit::kCmdChat, lit::kKeyChatText }, Case{ lit::kEvtSendSticker, lit::kCmdSticker, lit::kKeySticker } })
    {
        SCOPED_TRACE(c.event);
        AltScreen s;
        // One element that is null, unlike a null array: the argument exists, so reading it
        // succeeds and the null text is passed on.
        ScriptRef<ScriptArray> nullText = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
        s.Notify(c.event, nullText.Get());
        ASSERT_EQ(s.client->Of(c.command).size(), 1u);
        const auto& parameters = s.client->Of(c.command)[0]->Parameters;
        // Both checks are needed: the key must be in the request and its value must be null. A
        // request that left the key out would fail the first one.
        EXPECT_TRUE(parameters->ContainsKey(c.key));
        EXPECT_TRUE(parameters->IsNull(c.key));
        ScriptRef<ScriptArray> empty = ScriptArrayNew(ScriptGetCorlibClasses().object, 0);
        EXPECT_EQ(altscreentest::FailureOf([&] { s.Notify(c.event, empty.Get()); }).rfind("IndexOutOfRangeException", 0), 0u);
        EXPECT_EQ(altscreentest::FailureOf([&] { s.Notify(c.event, AltScreen::Args({ 1.0 }).Get()); }).rfind("InvalidCastException", 0), 0u);
        // Still the one request from the null text. The empty array and the boxed number fail
        // before anything is sent.
        EXPECT_EQ(s.client->Of(c.command).size(), 1u);
    }
}

TEST(AltTableController, AThirdCardWithoutASeatViewLogsTheWarning)
{
    AltScreen s;
    // The elements are left null at every length, and the warning must come once for each. An
    // array too short to hold the arguments therefore must not raise an index error.
    for (size_t length : { size_t(0), size_t(1), size_t(2), size_t(3) })
    {
        SCOPED_TRACE(length);
        LogCapture log;
        ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, length);
        Game::AltTableController::ShowThirdCard(args.Get());
        EXPECT_EQ(log.Count(lit::kLogNoThirdCardSeat), 1u);
    }
    // A capture of its own keeps the warnings of the loop out of this count.
    LogCapture log;
    Game::AltTableController::ShowThirdCard(nullptr);
    EXPECT_EQ(log.Count(lit::kLogNoThirdCardSeat), 1u);
}

TEST(AltTableController, TurnTimersStartOnOccupiedSeatsAndStopOneAtATime)
{
    AltScreen s;
    s.Sit(1, "erin");
    s.Sit(2, "finn");
    s.model->turnSeconds = 0.5f;
    // Zero seconds stands for the table's own turnSeconds, 0.5 here. After 0.3 s the ring still
    // has some fill, and after 0.6 s it is empty.
    s.controller->StartTurnTimer(1, 0.0f);
    ASSERT_TRUE(s.model->seats[0]->timerRunning);
    s.Frames(0.3);
    EXPECT_GT(s.Seat(1)->timerRing->GetFill(), 0.0f);
    s.Frames(0.3);
    EXPECT_EQ(s.Seat(1)->timerRing->GetFill(), 0.0f) << "the table's turn seconds";
    // An empty seat starts nothing.
    s.controller->StartTurnTimer(3, 4.0f);
    EXPECT_FALSE(s.model->seats[2]->timerRunning);
    s.controller->StartTurnTimer(2, 4.0f);
    // Seat 1's ring ran out above, but its timerRunning flag is still set, since running out does
    // not clear it. This call therefore stops seat 1, and seat 2 needs a second one.
    s.controller->StopTurnTimer();
    EXPECT_FALSE(s.model->seats[0]->timerRunning);
    EXPECT_TRUE(s.model->seats[1]->timerRunning) << "only the first running timer stops";
    s.controller->StopTurnTimer();
    EXPECT_FALSE(s.model->seats[1]->timerRunning);
}

TEST(AltTableController, UnseatingIgnoresLetterCaseWhileTheLocalPlayerTestDoesNot)
{
    struct Case
    {
        const char* name;
        const char* seated;
        const char* leaving;
        bool removed;
        bool isMe;
    };
    // The local player is "dana". Whether a seat is the local one is an exact comparison, so
    // "DANA" is not, while the name given on leaving may differ in case: "ERIN" removes "Erin".
    const Case cases[] = {
        { "other case", "Erin", "ERIN", true, false }, { "same", "erin", "erin", true, false }, { "another name", "erin", "finn", false, false },
        { "local other case", "DANA", "dana", true, false }, { "local", "dana", "Dana", true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s;
        s.Sit(2, c.seated);
        EXPECT_EQ(s.model->seats[1]->IsMe(), c.isMe);
        // The name must match as well as the seat: asking for "finn" to leave the seat where
        // "erin" sits changes nothing, and the seat's view stays shown.
        s.controller->UnseatPlayer(2, c.leaving);
        EXPECT_EQ(s.model->seats[1]->IsEmpty(), c.removed);
        EXPECT_EQ(s.model->seats[1]->state, c.removed ? 1 : 0);
        EXPECT_EQ(s.Seat(2)->get_gameObject()->get_activeSelf(), !c.removed);
    }
}

TEST(AltTableController, TheSelectedPreActionRunsWhenTheTurnStartsAndEachTurnSendsOneAction)
{
    struct Case
    {
        const char* item;
        double toCall;
        double outstanding;
        std::vector<std::string> actions; // action and amount
    };
    // With 0.5 to call, "check" counts it as nothing and sends a call of 0; with 40 it sends
    // nothing. "callAny" drops the fraction of 40.7. "callFixed" calls 40 against an outstanding
    // 40 but not against 60.
    const Case cases[] = {
        { "check", 0.5, 0.0, { "call 0" } },         { "check", 40.0, 0.0, {} },
        { "checkFold", 40.0, 0.0, { "fold" } },      { "checkFold", 0.0, 0.0, { "call 0" } },
        { "callAny", 40.7, 0.0, { "call 40" } },     { "callFixed", 40.0, 40.0, { "call 40" } },
        { "callFixed", 40.0, 60.0, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.item) + " to call " + std::to_string(c.toCall));
        AltScreen s;
        s.Sit(1, "dana");
        s.model->outstandingBet = c.outstanding;
        // The item has to be on before the turn starts, because StartMyTurn is what reads the
        // selection and answers with it.
        for (const auto& item : s.view->preActionItems)
            if (item->GetName() == c.item)
                item->SetOn(true);
        s.controller->StartMyTurn(9, 1000.0, c.toCall, 20.0, 1000.0);
        std::vector<std::string> actions;
        for (const auto& request : s.client->Of(lit::kCmdPlayerAction))
        {
            std::string text = request->Parameters->GetText(lit::kKeyAction).value_or("");
            // A fold is compared without an amount; the other actions carry theirs as a whole
            // number.
            if (text != lit::kActionFold)
                text += " " + std::to_string(IntOf(request, lit::kKeyActionAmount));
            actions.push_back(text);
        }
        EXPECT_EQ(actions, c.actions);
        // The selection is cleared in every case, also where it sent nothing, so that it cannot
        // answer a later turn.
        EXPECT_FALSE(s.view->HasSelectedPreAction());
        EXPECT_EQ(s.model->toCall, c.toCall);
        // The player's press of the turn's check/call, and a second press: one action in all
        // reaches the server (a pre-action's answer was the turn's one).
        s.controller->SendCheckCall();
        // Where the pre-action answered, both presses are dropped. Where it did not, the first
        // press sends and the second is dropped. The count is one in both.
        s.controller->SendCheckCall();
        EXPECT_EQ(s.client->Of(lit::kCmdPlayerAction).size(), 1u) << "actions sent in the turn";
        // The next turn takes its own action.
        s.controller->StartMyTurn(9, 1000.0, 0.0, 20.0, 1000.0);
        // StartMyTurn allows one more action, so the total goes from one to two. Without that
        // reset the fold would be swallowed.
        s.controller->SendFold();
        EXPECT_EQ(s.client->Of(lit::kCmdPlayerAction).size(), 2u) << "actions sent by the next turn";
    }
}

TEST(AltTableController, TheTopUpIsOfferedOnceAHandAndOnlyBelowTheMaximum)
{
    AltScreen s;
    ScriptRef<Game::AmountChoicePanel> panel = s.Object("TopUp")->AddComponent<Game::AmountChoicePanel>();
    s.view->amountChoicePanel = panel;
    s.Sit(1, "dana", 500.0);
    s.model->minBuyIn = 100.0;
    s.model->maxBuyIn = 500.0;
    // The offer counts as made even though no panel is shown: 500 chips are already at the maximum
    // of 500.
    s.controller->OfferTopUp();
    EXPECT_TRUE(s.controller->TopUpOffered());
    EXPECT_FALSE(panel->GetChoice().has_value()) << "chips at the maximum";
    s.model->seats[0]->chips = 200.0;
    s.controller->OfferTopUp();
    EXPECT_FALSE(panel->GetChoice().has_value()) << "no second offer before the reset";
    // The once-a-hand mark is cleared here, so the same 200 chips that got no offer a moment ago
    // now get one.
    s.controller->ResetHand();
    EXPECT_FALSE(s.controller->TopUpOffered());
    s.controller->OfferTopUp();
    ASSERT_TRUE(panel->GetChoice().has_value());
    EXPECT_EQ(panel->GetChoice()->middle, 300.0);
    EXPECT_EQ(panel->GetChoice()->chips, 200.0);
}

TEST(AltTableController, ThePreActionPanelFollowsTheLocalSeatsState)
{
    struct Case
    {
        const char* name;
        bool seated;
        bool myTurn;
        int32_t state;
        bool shown;
    };
    // The panel needs a seated local player, a seat whose timer is not running, and a state that
    // still awaits a turn. State 3 passes; 2, 11 and 12 do not.
    const Case cases[] = {
        { "waiting", true, false, 3, true },    { "folded", true, false, 12, false }, { "all in", true, false, 11, false },
        { "new hand", true, false, 2, false },  { "my turn", true, true, 3, false },  { "not seated", false, false, 3, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s;
        // In the unseated case another player takes seat 1, so an occupied seat with a fitting
        // state is not enough; it has to be the local player's.
        s.Sit(1, c.seated ? "dana" : "erin");
        s.model->seats[0]->state = c.state;
        // The running timer on the local seat is what marks the player's own turn, and it swaps
        // the pre-action panel for the turn's controls.
        s.model->seats[0]->timerRunning = c.myTurn;
        s.controller->RefreshControls();
        EXPECT_EQ(s.view->IsPreActionPanelShown(), c.shown);
        EXPECT_EQ(s.view->myTurnNode->get_gameObject()->get_activeSelf(), c.seated && c.myTurn);
    }
}

TEST(AltTableController, PlayerActionsSetTheOutstandingBetOnlyWhenTheyRaiseIt)
{
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t seat;
        double amount;
        double outstandingAfter;
        bool callKept; // the local player's chosen call item stays on (raised is false)
    };
    // An all-in counts as a raise only above the 800 outstanding, so 500 leaves it and 900
    // replaces it. A raise writes its amount without comparing, even 300 over 800. The local
    // player's own raise leaves nothing to call, hence 0.
    const Case cases[] = {
        { "a short all-in", 11, 2, 500.0, 800.0, true },
        { "an all-in above", 11, 2, 900.0, 900.0, false },
        { "a raise", 9, 2, 300.0, 300.0, false },
        { "a call", 8, 2, 800.0, 800.0, true },
        { "the local raise", 9, 1, 300.0, 0.0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s;
        s.Sit(1, "dana", 5000.0);
        s.Sit(2, "erin", 5000.0);
        s.model->outstandingBet = 800.0;
        s.view->callItem->SetOn(true);
        s.controller->ApplyPlayerAction(c.type, c.seat, c.amount);
        EXPECT_EQ(s.model->outstandingBet, c.outstandingAfter);
        // The action's type number is stored as the seat's state, and its amount comes off the
        // chips.
        EXPECT_EQ(s.model->seats[size_t(c.seat) - 1]->state, c.type);
        EXPECT_EQ(s.model->seats[size_t(c.seat) - 1]->chips, 5000.0 - c.amount);
        if (c.seat != 1)
        {
            EXPECT_EQ(s.view->callItem->IsOn(), c.callKept);
        }
    }
    // More than the chips leaves none.
    AltScreen s;
    s.Sit(2, "erin", 100.0);
    s.controller->ApplyPlayerAction(11, 2, 400.0);
    EXPECT_EQ(s.model->seats[1]->chips, 0.0);
    // The chips stop at zero, but the bet keeps the full 400 that was reported.
    EXPECT_EQ(s.model->seats[1]->bet, 400.0);
}

TEST(AltTableController, MyCardsShowOnlyAfterTheDealAndThenAfterAPause)
{
    AltScreen s;
    s.Sit(1, "dana");
    s.Sit(2, "erin");
    s.controller->ResetHand();
    // The cards arrive before the deal has run, so the controller has to hold them until dealDone
    // is set and the pause has passed.
    s.controller->ShowMyCardsAfterDeal(1, { Card(1, 5), Card(2, 9) });
    s.Frames(0.5);
    // A slot that is hidden and one that shows its back both pass. Only a card lying face up would
    // fail.
    EXPECT_FALSE(s.Seat(1)->cardSlots[0]->get_gameObject()->get_activeSelf() && !s.Seat(1)->cardSlots[0]->IsFaceDown()) << "before the deal";
    s.controller->DealHoleCards();
    // The loop ends on the frame in which the deal finishes, so the pause can be timed from there.
    // The limit of 200 frames of 0.02 s keeps a deal that never ends from hanging the test.
    for (int i = 0; i < 200 && !s.controller->dealDone; ++i)
        s.scope.Frame(0.02);
    ASSERT_TRUE(s.controller->dealDone);
    EXPECT_TRUE(s.Seat(2)->cardSlots[1]->get_gameObject()->get_activeSelf()) << "the deal shows the backs";
    s.scope.Frame(0.02);
    s.Frames(0.2);
    EXPECT_TRUE(s.Seat(1)->cardSlots[0]->IsFaceDown()) << "0.3 s after the deal";
    // The two checks bracket the pause: still face down a little over 0.2 s after the deal, and
    // face up after about 0.4 s.
    s.Frames(0.2);
    EXPECT_FALSE(s.Seat(1)->cardSlots[0]->IsFaceDown());
    EXPECT_EQ(s.Seat(1)->cardSlots[1]->GetRank(), 9);
    EXPECT_EQ(s.model->seats[0]->Cards().size(), 2u);
}

// A dealt card shows in its seat as it lands, and what shows it is the round's per-card step:
// read at each landing, the seats dealt so far show their backs and the ones still to come none.
// A round whose step lands nothing shows no card; the hole cards' deal and the third card's
// round each land theirs.
TEST(AltTableController, EachDealtCardShowsInItsSeatAsItLandsThroughTheRoundsPerCardStep)
{
    struct Case
    {
        const char* name;
        bool lands;                       // the per-card step is the flyer's landing
        std::vector<int32_t> shownAtEach; // seats showing their slot 2 at each landing
    };
    const Case cases[] = {
        { "the flyer's landing step", true, { 1, 2, 3 } },
        { "a step that lands nothing", false, { 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s;
        // Counts the seats, from 1 to 3, whose slot 2 is visible. No player was seated, so the
        // flyer works from the seats it is handed and not from the table's occupants.
        auto shown = [&s] {
            int32_t n = 0;
            for (int32_t seat = 1; seat <= 3; ++seat)
                n += s.Seat(seat)->cardSlots[2]->get_gameObject()->get_activeSelf() ? 1 : 0;
            return n;
        };
        std::vector<int32_t> shownAtEach;
        bool over = false;
        const Game::AltPlayingSeats seats{ { 1, 1 }, { 2, 2 }, { 3, 3 } };
        s.flyer->StartDealRound(
            seats,
            [&] {
                // The card lands before the count is taken, so the first landing already reads 1
                // and the third reads 3.
                if (c.lands)
                    s.flyer->LandCard();
                shownAtEach.push_back(shown());
            },
            [&] { over = true; });
        for (int i = 0; i < 200 && !over; ++i)
            s.scope.Frame(0.02);
        ASSERT_TRUE(over);
        EXPECT_EQ(shownAtEach, c.shownAtEach);
        // With the round over there is no card in flight, so a further landing must leave the
        // count where it was.
        s.flyer->LandCard();
        EXPECT_EQ(shown(), c.lands ? 3 : 0) << "no card lands between rounds";
    }
    // The controller's deals: the hole cards' two backs, then the third card's back.
    AltScreen s;
    s.Sit(1, "dana");
    s.Sit(2, "erin");
    s.controller->ResetHand();
    s.controller->DealHoleCards();
    for (int i = 0; i < 200 && !s.controller->dealDone; ++i)
        s.scope.Frame(0.02);
    ASSERT_TRUE(s.controller->dealDone);
    for (int32_t seat : { 1, 2 })
        for (int32_t slot : { 0, 1 })
            EXPECT_TRUE(s.Seat(seat)->cardSlots[size_t(slot)]->IsFaceDown() && s.Seat(seat)->cardSlots[size_t(slot)]->get_gameObject()->get_activeSelf())
                << "seat " << seat << " slot " << slot;
    EXPECT_FALSE(s.Seat(3)->cardSlots[0]->get_gameObject()->get_activeSelf()) << "an empty seat is dealt nothing";
    // With an empty second argument the third card still lands in slot 2, showing its back.
    s.controller->DealThirdCard(2, {});
    s.Frames(0.5);
    EXPECT_TRUE(s.Seat(1)->cardSlots[2]->get_gameObject()->get_activeSelf() && s.Seat(1)->cardSlots[2]->IsFaceDown()) << "the third card's back";
}

TEST(AltTableController, TheMainPotGoesToTheWinnerAndTheSidePotsShowNothing)
{
    AltScreen s;
    s.Sit(1, "erin", 100.0);
    s.controller->SetPot(1, 300.0);
    s.controller->SetPot(2, 200.0);
    s.controller->SetPot(3, 100.0);
    // The chips of 700 are the 100 held plus the 600 won, which is the sum of the three pots.
    // FailureOf gives an empty text when nothing was raised.
    const std::string failure = altscreentest::FailureOf([&] { s.controller->AwardMainPot(1, 600.0, 700.0); });
    ASSERT_EQ(failure, "");
    EXPECT_EQ(s.model->pots.size(), 3u);
    // The nodes of pots 2 and 3 are emptied although the model still lists three pots.
    EXPECT_EQ(s.view->GetPotNode(2)->amount, 0.0);
    EXPECT_EQ(s.view->GetPotNode(3)->amount, 0.0);
    EXPECT_EQ(s.model->seats[0]->chips, 700.0);
    EXPECT_EQ(s.model->seats[0]->won, 600.0);
    EXPECT_TRUE(s.Seat(1)->winNode->get_gameObject()->get_activeSelf());
    // Pots outside the table fail at once.
    EXPECT_EQ(altscreentest::FailureOf([&] { s.controller->SetPot(4, 10.0); }).rfind("NullReferenceException", 0), 0u);
}

// A seat's pill reads all the seat won of the hand, each pot it took added (the side pot's share
// alone stood beside a stack grown by both pots); the next hand's start begins from nothing.
TEST(AltTableController, AWinPillCountsEveryPotItsSeatTookInTheHand)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<double, 3>> awards; // pot, won, chips after
        bool newHandBetween;                        // the hand start falls before the last award
        std::string shown;
    };
    // The amounts won add up within a hand, 1260 + 3638 = 4898, while the chips are taken from the
    // last award, 5898. With a new hand between the awards the pill starts over at 30.
    const std::vector<Case> cases = {
        { "one pot", { { 1.0, 1260.0, 2260.0 } }, false, "1,260 won\n2,260 chips" },
        { "the main and a side pot", { { 1.0, 1260.0, 2260.0 }, { 2.0, 3638.0, 5898.0 } }, false, "4,898 won\n5,898 chips" },
        { "one pot a hand", { { 1.0, 1260.0, 2260.0 }, { 1.0, 30.0, 2290.0 } }, true, "30 won\n2,290 chips" },
    };
    for (const Case& c : cases)
    {
        AltScreen s;
        s.Sit(1, "erin", 1000.0);
        for (size_t i = 0; i < c.awards.size(); ++i)
        {
            // The reset falls just before the last award, so that award is the first one of its
            // hand.
            if (c.newHandBetween && i + 1 == c.awards.size())
                s.controller->ResetHand();
            const int32_t pot = int32_t(c.awards[i][0]);
            s.controller->SetPot(pot, c.awards[i][1]);
            const AltCardList cards;
            ASSERT_EQ(altscreentest::FailureOf([&] { s.controller->AwardPot(pot, 1, &cards, c.awards[i][1], c.awards[i][1], c.awards[i][2]); }), "") << c.name;
        }
        EXPECT_EQ(gametest::Utf8(s.Seat(1)->winLabel->get_text().Get()), c.shown) << c.name;
    }
}

TEST(AltTableController, AnEmptyRevealPlaysNothingAndALocalRevealShowsTheHand)
{
    AltScreen s;
    s.Sit(1, "dana");
    Game::SoundController* sound = Game::SoundController::GetInstance();
    // The sound controller is one shared instance that other tests may have used, so the test
    // compares with this count and not with zero.
    const int32_t before = sound->played;
    const Game::AltCardsBySeat none;
    s.controller->RevealCards(&none);
    s.controller->RevealCards(nullptr);
    EXPECT_EQ(sound->played, before);
    const Game::AltCardsBySeat hand{ { 1, { Card(1, 12), Card(2, 12), Card(3, 12) } } };
    s.controller->RevealCards(&hand);
    EXPECT_EQ(sound->played, before + 1);
    EXPECT_EQ(s.model->seats[0]->Cards().size(), 3u);
    EXPECT_FALSE(gametest::Utf8(s.view->handStrength->nameLabel->get_text().Get()).empty());
}

// The replies give a seat its hand so far each time: the two hidden cards, then all three with
// the third, then all three again at the showdown. The meter and the seat record keep the three
// cards dealt, whose points the name shows from the third card through the showdown.
TEST(AltTableController, TheMeterKeepsTheDealtHandsValueThroughTheShowdown)
{
    struct Case
    {
        const char* name;
        // A number's rank is its face value less one. The points are the last digit of the sum,
        // with pictures worth nothing: 10, 3 and 8 give 11, so 1. A sum of exactly ten, as with 4,
        // 6 and K, is ranked 10.
        int32_t ranks[3]; // two 1 ... ace 13
        int32_t rank;     // of 13: the points, or 10 for ten points
    };
    const Case cases[] = {
        { "10 3 8", { 9, 2, 7 }, 1 }, { "Q 7 5", { 11, 6, 4 }, 2 }, { "5 7 2", { 4, 6, 1 }, 4 },
        { "2 5 8", { 1, 4, 7 }, 5 },  { "10 10 6", { 9, 9, 5 }, 6 }, { "4 6 K", { 3, 5, 12 }, 10 },
    };
    const auto nameOf = [](int32_t rank) {
        return rank == 10 ? Game::Localization::Get(lit::kLocHandTenPoints)
                          : Game::Localization::Get(lit::kLocHandPoints) + lit::kTextSeparator + std::to_string(rank);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AltScreen s;
        s.Sit(1, "dana");
        s.Sit(2, "erin");
        s.controller->ResetHand();
        const Game::AltCardList two{ Card(1, c.ranks[0]), Card(2, c.ranks[1]) };
        const Game::AltCardList three{ Card(1, c.ranks[0]), Card(2, c.ranks[1]), Card(3, c.ranks[2]) };
        s.controller->ShowSeatCards(1, two);
        s.controller->ShowSeatThirdCard(1, three);
        s.view->ShowHandStrength(&three);
        s.Frames(1.5);
        EXPECT_EQ(gametest::Utf8(s.view->handStrength->nameLabel->get_text().Get()), nameOf(c.rank)) << "at the third card";
        // Seat 2 shows a hand as well, and the meter must go on following the local seat's cards.
        const Game::AltCardsBySeat shown{ { 1, three }, { 2, { Card(4, 12), Card(4, 11), Card(4, 10) } } };
        s.controller->RevealCards(&shown);
        s.Frames(1.5);
        EXPECT_EQ(gametest::Utf8(s.view->handStrength->nameLabel->get_text().Get()), nameOf(c.rank)) << "at the showdown";
        EXPECT_NEAR(s.view->handStrength->fillImage->get_fillAmount(), float(c.rank) / 13.0f, 1e-4f);
        // Three and not more: each reply replaces the seat's cards. Appending them would leave
        // eight here, from two, three and three.
        EXPECT_EQ(s.model->seats[0]->Cards().size(), 3u);
        EXPECT_EQ(s.model->seats[1]->Cards().size(), 3u);
    }
}

TEST(AltTableController, AnAvatarNameIsFetchedPercentEncodedAndOnlyFromAWebAddress)
{
    struct Case
    {
        const char* base;
        const char* name;
        std::string address;
    };
    // The folder is the name's first character, encoded like the name itself: "/x" goes into the
    // folder "%2F". A raw '/' or '?' would change the path or begin a query. An empty name or a
    // base that is not a web address gives no address.
    const Case cases[] = {
        { "http://127.0.0.1:8080/avatars", "ann", "http://127.0.0.1:8080/avatars/a/ann.png" },
        { "http://127.0.0.1:8080/avatars", "a@b/c?d", "http://127.0.0.1:8080/avatars/a/a%40b%2Fc%3Fd.png" },
        { "http://127.0.0.1:8080/avatars", "/x", "http://127.0.0.1:8080/avatars/%2F/%2Fx.png" },
        { "http://127.0.0.1:8080/avatars", "", "" },
        { "file:///etc", "passwd", "" },
        { "", "ann", "" },
    };
    // The base is static and outlives the screen, so it is put back at the end. The loop uses only
    // EXPECT checks, since a failed ASSERT would return before that.
    const std::string previous = Game::AltTableController::avatarBase;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.base) + " " + c.name);
        AltScreen s;
        Game::AltTableController::avatarBase = c.base;
        s.controller->SeatPlayer(2, "erin", "", c.name, 2, 100.0, 0.0, 0.0);
        EXPECT_EQ(s.Seat(2)->avatarAddress, c.address);
        // The player is seated under the display name also when there is no picture to fetch.
        EXPECT_EQ(s.model->seats[1]->displayName.value_or(""), "erin");
    }
    Game::AltTableController::avatarBase = previous;
}

// The session's settings give the screen its two bases: the help pages under the web server the
// session chose, the pictures under the tables' avatar base, each without a doubled '/' where the
// screen's formats put their own; no web server gives no help base (the page is never asked for).
TEST(AltTableController, TheSessionsSettingsGiveTheHelpPageAndThePicturesTheirBases)
{
    struct Case
    {
        const char* server;
        const char* imageBase;
        const char* help;
        const char* pictures;
    };
    // The help base always ends in one '/', whether or not the server came with one, while the
    // picture base loses its own because the avatar address adds it. An empty server stays empty
    // and does not become "/help/".
    const Case cases[] = {
        { "http://127.0.0.1:8090", "http://127.0.0.1:8090/avatars/", "http://127.0.0.1:8090/help/", "http://127.0.0.1:8090/avatars" },
        { "http://127.0.0.1:8090/", "http://127.0.0.1/avatars", "http://127.0.0.1:8090/help/", "http://127.0.0.1/avatars" },
        { "", "", "", "" },
    };
    // Both bases are static, so they are saved here and restored after the loop for the tests that
    // follow.
    const std::string help = Game::AltTableController::helpPageBase, pictures = Game::AltTableController::avatarBase;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.server) + " " + c.imageBase);
        Game::AltTableController::ApplySessionSettings(c.server, c.imageBase);
        EXPECT_EQ(Game::AltTableController::helpPageBase, c.help);
        EXPECT_EQ(Game::AltTableController::avatarBase, c.pictures);
    }
    Game::AltTableController::helpPageBase = help;
    Game::AltTableController::avatarBase = pictures;
}
} // namespace alttablecontrollertests
