// Table B's requests as a local game server on 127.0.0.1 records them: the entry's snapshot
// request only with more than two players and its join notice, the fold and call with their
// keys, the armed top-up (nothing above the stack), and the own turn's pre-selected check.
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Shared/HandRankView.h"

#include "Game/Tables/OlderClient/Testing/ServedTableSession.h"
#include "ScriptApi/Core/Transform.h"

#include <gtest/gtest.h>

namespace tablecontrollerbrequeststests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;

// "alice" signed in on a local server, with a three-seat table B and a room of stakes 10/20.
struct RequestFixture : ServedTableSession
{
    TableControllerB* table = nullptr;

    // Makes a named scene object and hangs it under the parent. With a null parent it stays a root
    // object, which is how the fixture builds nearly all its nodes, since the table reaches them
    // through its fields.
    ScriptRef<api::GameObject> Child(const std::string& name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name.c_str());
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    // Builds a toggle whose amount is text on a child named by TCL::ChildLabel, and starts it off
    // so that each test arms just the choices it needs. The label is what a top-up sends: the
    // second choice's "400" comes back as the request's amount.
    ScriptRef<ui::Toggle> ToggleWithLabel(const std::string& name, const char* amount)
    {
        ScriptRef<api::GameObject> object = Child(name, nullptr);
        Child(TCL::ChildLabel, object.Get())->AddComponent<ui::Text>()->set_text(ScriptStringNew(amount).Get());
        ScriptRef<ui::Toggle> toggle = object->AddComponent<ui::Toggle>();
        toggle->set_isOn(false);
        return toggle;
    }

    // Wires by hand the fields of the table and its seats that the tests use. The room settings go
    // in before the table is made, and they are what the entry writes to the stakes label.
    RequestFixture()
    {
        auto room = std::make_shared<RoomSettings>();
        room->Name = "Room";
        room->FirstLow = 10;
        room->FirstHigh = 20;
        NetworkEvents::GetInstance()->Settings = room;
        // The false leaves the table inactive, so its start does not run and no join notice is
        // recorded until a test activates the object. Tests that call the send methods directly
        // can therefore count their requests from zero.
        table = scope.AddScript<TableControllerB>(GameClass("TableControllerB"), false);
        // Seats get the indexes 0 to 2, and a player's Number is such an index: a player added
        // with 0 shows up on seats[0].
        for (int i = 0; i < 3; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            for (auto* object : { &seat->occupiedMarker, &seat->sitButton, &seat->timerNode, &seat->foldMarker })
                *object = Child("Node", nullptr);
            seat->nameLabel = Child("Name", nullptr)->AddComponent<ui::Text>();
            seat->amountLabel = Child("Stack", nullptr)->AddComponent<ui::Text>();
            table->seats.emplace_back(seat);
        }
        table->potViewsParent = Child("Pots", nullptr);
        table->soundOnIcon = Child("SoundOn", nullptr);
        table->soundOffIcon = Child("SoundOff", nullptr);
        for (auto* text : { &table->tableNameText, &table->tableInfoText, &table->balanceText, &table->stakesText })
            *text = Child("Text", nullptr)->AddComponent<ui::Text>();
        table->autoCheckFoldToggle = ToggleWithLabel("CheckFold", "");
        table->autoCheckToggle = ToggleWithLabel("Check", "");
        table->autoCallToggle = ToggleWithLabel("Call", "");
        // The amounts fall from the first choice to the third. Against the stack of 500 used
        // below, 1,000 is too much while 400 and 200 both fit, so the cases can tell order from
        // size.
        table->topUpToggle1 = ToggleWithLabel("TopUp1", "1,000");
        table->topUpToggle2 = ToggleWithLabel("TopUp2", "400");
        table->topUpToggle3 = ToggleWithLabel("TopUp3", "200");
        table->awayToggle = ToggleWithLabel("Away", "");
        table->turnPromptText = Child("Prompt", nullptr)->AddComponent<ui::Text>();
        table->actionPanel = Child("Actions", nullptr);
        table->preActionPanel = Child("PreActions", nullptr);
        table->raisePanel = ScriptRef<BetPanel>(scope.AddScript<BetPanel>(GameClass("BetPanel"), false));
    }
    // Registers a player under the given seat number. The entry reads the registry, so this must
    // come before EnterTable.
    void AddPlayer(const char* name, int32_t seat)
    {
        auto player = std::make_shared<PlayerInfo>(name);
        player->Number = seat;
        player->Amount2 = 300;
        PlayerRegistry::GetInstance()->AddPlayer(player);
    }
    // Reduces the recorded requests to their details, in the order they came, so one comparison
    // checks both which requests were sent and their sequence.
    std::vector<std::string> Names(size_t count)
    {
        std::vector<std::string> names;
        for (const auto& record : Commands(count))
            names.push_back(record.detail);
        return names;
    }
};

TEST(TableControllerBRequests, EntryAsksForTheSnapshotOnlyWithMoreThanTwoPlayers)
{
    for (const int players : { 2, 3 })
    {
        SCOPED_TRACE(players);
        // Each round gets its own fixture, so the players and requests of the first round do not
        // count in the second.
        RequestFixture f;
        f.AddPlayer("bob", 0);
        if (players == 3)
            f.AddPlayer("carol", 2);
        // The local player counts too: bob and alice make two, and carol makes three, the first
        // number above the limit.
        PlayerRegistry::GetInstance()->AddPlayer(PlayerRegistry::GetInstance()->localPlayer);
        f.table->EnterTable();
        // The snapshot request comes before the join notice. With two players just one request is
        // read, so a snapshot sent by mistake would stand in the join notice's place and fail the
        // comparison.
        const std::vector<std::string> expected = players == 3 ? std::vector<std::string>{ TCL::CmdTableSnapshot, TCL::CmdJoinNotice }
                                                               : std::vector<std::string>{ TCL::CmdJoinNotice };
        EXPECT_EQ(f.Names(expected.size()), expected);
        EXPECT_EQ(Utf8(f.table->seats[0]->nameLabel->get_text().Get()), "bob");
        // Entering takes the local player off any seat; -1 means no seat.
        EXPECT_EQ(f.local->Number, -1);
        EXPECT_EQ(Utf8(f.table->stakesText->get_text().Get()), std::string("Room") + TCL::TextLineSep + "10" + TCL::TextStakeSep + "20");
    }
}

// The info line names the best hands by the keys every hand name on the tables reads, so a
// translated hand name reads the same on the info line as under a winner.
TEST(TableControllerBRequests, TheInfoLinesHandsAreTheKeysOfTheTablesHandNames)
{
    const char* const keys[] = { TCL::LocHand6, TCL::LocHand7, TCL::LocHand8, TCL::LocHand9 };
    // Rank 6 reads keys[0] and rank 9 reads keys[3]. The loop's bounds and the array must change
    // together, or the index runs past the end.
    for (int32_t rank = 6; rank <= 9; ++rank)
        EXPECT_EQ(std::string(keys[rank - 6]), HandRankView::NameKey(rank)) << rank;
}

TEST(TableControllerBRequests, FoldAndCallCarryTheirCodesAndThePlayersKey)
{
    RequestFixture f;
    f.local->seated = true;
    f.local->Number = 1;
    f.table->callAmount = 40;
    // The call goes first because the checks below rely on the order: commands[0] is the call with
    // 40, commands[1] the fold with 0. Both send methods are called directly, not through the
    // buttons and their lock.
    f.table->SendCall();
    f.table->SendFold();
    const auto commands = f.Commands(2);
    // An assert, not an expect: the indexing below needs both records.
    ASSERT_EQ(commands.size(), 2u);
    for (const auto& record : commands)
    {
        EXPECT_EQ(record.detail, TCL::KeyAction);
        EXPECT_EQ(record.params.at(TCL::KeyPlayerId), "alice-key");
        EXPECT_EQ(record.params.at(TCL::KeyTableRef), f.session->GetServerToken());
    }
    EXPECT_EQ(commands[0].params.at(TCL::KeyActionCode), TCL::ActionCall);
    EXPECT_EQ(commands[0].params.at(TCL::KeyBetAmount), "40");
    EXPECT_EQ(commands[1].params.at(TCL::KeyActionCode), TCL::ActionFold);
    EXPECT_EQ(commands[1].params.at(TCL::KeyBetAmount), "0");
    EXPECT_TRUE(f.local->Option1);
    // The marker is the one on seats[1] because the local player's Number is 1.
    EXPECT_TRUE(f.table->seats[1]->foldMarker->get_activeSelf());
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
}

TEST(TableControllerBRequests, TheArmedTopUpSendsTheFirstChoiceThatFitsTheStack)
{
    struct Case
    {
        const char* name;
        bool on[3];
        const char* stack;
        const char* amount; // null: nothing sent
    };
    // With no choice on, a request still goes out, with amount 0 and the flag off. With the second
    // and third on, 400 is sent although 200 would fit as well. With 1,000 against 500, nothing is
    // sent and the toggle is cleared.
    const Case cases[] = {
        { "no choice: amount 0", { false, false, false }, "500", "0" },
        { "the first choice on wins", { false, true, true }, "500", "400" },
        { "above the stack: nothing, the toggles off", { true, false, false }, "500", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RequestFixture f;
        f.table->mySeat = 0;
        // The stack is read from the label of the seat that mySeat names, so both are set before
        // the call.
        f.table->seats[0]->amountLabel->set_text(ScriptStringNew(c.stack).Get());
        ui::Toggle* toggles[] = { f.table->topUpToggle1.Get(), f.table->topUpToggle2.Get(), f.table->topUpToggle3.Get() };
        for (int i = 0; i < 3; ++i)
            toggles[i]->set_isOn(c.on[i]);
        f.table->SendAutoTopUp();
        // A marker request after it shows that nothing came before it.
        TableControllerB::SendJoinNotice();
        // A sent top-up and the marker make two records; a top-up held back leaves the marker
        // alone, as the first one.
        const auto commands = f.Commands(c.amount != nullptr ? 2 : 1);
        if (c.amount == nullptr)
        {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].detail, TCL::CmdJoinNotice);
            for (ui::Toggle* toggle : toggles)
                EXPECT_FALSE(toggle->get_isOn());
            // The checks below compare with c.amount, which is null in this case.
            continue;
        }
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].detail, TCL::CmdAutoTopUp);
        EXPECT_EQ(commands[0].params.at(TCL::KeyTopUpAmount), c.amount);
        EXPECT_EQ(commands[0].params.at(TCL::KeyTopUpOn), c.on[0] || c.on[1] || c.on[2] ? "1" : "0");
    }
}

TEST(TableControllerBRequests, ThePreSelectedCheckAnswersTheOwnTurnOnceTheStreetsStateCame)
{
    RequestFixture f;
    f.local->seated = true;
    f.local->Number = 2;
    GlobalSettings::inputFlag = true; // no event system in this scene
    f.table->get_gameObject()->SetActive(true); // its start sends the join notice
    f.table->autoCheckToggle->set_isOn(true);
    f.table->actedThisStreet = false;
    f.table->turnFlagReset = true;
    // Starts the countdown for seat 2, the local player's own, while actedThisStreet is still
    // false. The frames that follow give the armed check the chance to go out too early.
    f.table->OwnTurnCountdown(2, 15.0f);
    for (int i = 0; i < 5; ++i)
        f.scope.Frame(0.02);
    f.local->Number = 2; // the entry took the registered local player off any seat
    EXPECT_EQ(f.Names(1), std::vector<std::string>{ TCL::CmdJoinNotice }) << "waits for the street's state";
    // This flag is what held the answer back; once it is true, the armed check is sent.
    f.table->actedThisStreet = true;
    // Records stay readable and are counted from the session's start, so index 0 is still the join
    // notice and index 1 the answer.
    const auto commands = f.Commands(2);
    ASSERT_EQ(commands.size(), 2u);
    // A check travels under the same action code as a call. Sending it also uses up the toggle, so
    // the next turn is not answered by it.
    EXPECT_EQ(commands[1].params.at(TCL::KeyActionCode), TCL::ActionCall);
    EXPECT_FALSE(f.table->autoCheckToggle->get_isOn());
    EXPECT_FALSE(f.table->firstBetPending);
}

TEST(TableControllerBRequests, TheAwayToggleAnswersTheOwnTurnWithoutAPrompt)
{
    RequestFixture f;
    f.local->seated = true;
    f.local->Number = 1;
    f.table->mySeat = 1;
    f.table->awayToggle->set_isOn(true);
    // Hidden beforehand, so that finding it hidden afterwards shows that the turn did not open it.
    f.table->actionPanel->SetActive(false);
    // The fixture gives seats no timer ring, so this test adds one. Its fill starts at 0 so that a
    // running countdown would show as a change.
    f.table->seats[1]->timerRing = f.Child("Ring", nullptr)->AddComponent<ui::Image>();
    f.table->seats[1]->timerRing->set_fillAmount(0.0f);
    f.table->OnTurn(1, 15.0f);
    const auto commands = f.Commands(1);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].detail, TCL::CmdAwayAction);
    EXPECT_EQ(commands[0].params.at(TCL::KeyPlayerId), "alice-key");
    EXPECT_FALSE(f.table->awayToggle->get_isOn());
    EXPECT_EQ(Utf8(f.table->turnPromptText->get_text().Get()), "") << "no prompt";
    EXPECT_FALSE(f.table->actionPanel->get_activeSelf());
    f.scope.Frames(2, 0.02);
    EXPECT_EQ(f.table->seats[1]->timerRing->get_fillAmount(), 0.0f) << "no countdown";
}

TEST(TableControllerBRequests, TwoFoldPressesSendOneFoldAndNoneWhileTheRaisePanelIsOpen)
{
    RequestFixture f;
    GlobalSettings::inputFlag = true; // no event system in this scene
    f.table->get_gameObject()->SetActive(true); // its start sends the join notice
    f.local->seated = true;
    f.local->Number = 1;
    // While this panel is open a fold press sends nothing. The frames run before it closes, so a
    // delayed send would show up in the list below.
    f.table->raisePanel->get_gameObject()->SetActive(true);
    f.table->OnFoldButton();
    f.scope.Frames(2, 0.02);
    f.table->raisePanel->get_gameObject()->SetActive(false);
    // The first press sends the fold and takes the lock; the second fold and the call find it
    // taken. Of the four presses in this test, one becomes a request.
    f.table->OnFoldButton();
    f.table->OnFoldButton();
    f.table->OnCallButton();
    f.scope.Frames(2, 0.02);
    TableControllerB::SendJoinNotice(); // a marker: nothing else came before it
    const auto names = f.Names(3);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(names, (std::vector<std::string>{ TCL::CmdJoinNotice, TCL::KeyAction, TCL::CmdJoinNotice }));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(f.Commands(3)[1].params.at(TCL::KeyActionCode), TCL::ActionFold);
}

TEST(TableControllerBRequests, AQuickPressWhileActionsArePendingSendsNothingAndCapsTheLockAtOne)
{
    RequestFixture f;
    GlobalSettings::inputFlag = true; // no event system in this scene
    f.table->get_gameObject()->SetActive(true); // its start sends the join notice
    f.local->seated = true;
    f.local->Number = 1;
    f.table->raisePanel->get_gameObject()->SetActive(false);
    // This frame must run before the counter is set, or the start would clear the 3 and the
    // presses would find the lock free.
    f.scope.Frames(1, 0.02); // the start frees the lock
    UIManager::GetInstance()->screenCounter = 3; // three quick actions still unanswered
    f.table->OnFoldButton();
    f.table->OnCallButton();
    EXPECT_EQ(UIManager::GetInstance()->screenCounter, 1) << "a pending lock is held at one";
    f.scope.Frames(2, 0.02);
    TableControllerB::SendJoinNotice(); // a marker: nothing else came before it
    EXPECT_EQ(f.Names(2), (std::vector<std::string>{ TCL::CmdJoinNotice, TCL::CmdJoinNotice }));
}

TEST(TableControllerBRequests, TappingAFreeSeatTwiceSendsTwoSitRequestsAndKeepsTheLastSeat)
{
    RequestFixture f;
    // The two taps go to different free seats, 0 and then 2, with no answer from the server
    // handled in between.
    for (int32_t seat : { 0, 2 })
    {
        // A seat counts as free here when its sit button shows and its occupied marker is hidden;
        // both are set before the tap.
        f.table->seats[size_t(seat)]->sitButton->SetActive(true);
        f.table->seats[size_t(seat)]->occupiedMarker->SetActive(false);
        f.table->OnSeatTapped(seat);
    }
    const auto commands = f.Commands(2);
    ASSERT_EQ(commands.size(), 2u);
    for (const auto& record : commands)
    {
        EXPECT_EQ(record.detail, TCL::CmdSitDown2);
        EXPECT_EQ(record.params.at(TCL::KeyTableRef), f.session->GetServerToken());
    }
    // The later tap replaces the earlier choice, so seat 2 stands, and the sitting is still
    // pending because no answer has confirmed it.
    EXPECT_EQ(f.table->mySeat, 2);
    EXPECT_TRUE(f.table->sitPending);
}
} // namespace tablecontrollerbrequeststests
