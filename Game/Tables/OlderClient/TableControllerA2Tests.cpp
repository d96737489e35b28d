// Table A2 on a table built in code: the reply dispatch and its families, the balance prompt,
// players taking and leaving seats, the board restore of the table-state reply, new hands and the
// bet limits.
#include "Game/Tables/OlderClient/TableControllerA2.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Services/CredentialStore.h"
#include "Platform/MediaPlayer/MediaPlayer.h"
#include "ScriptApi/Animation/Animator.h"
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/OlderClient/TableControllerA2Parts.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Tables/Shared/Testing/HeaderBalanceProbe.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyErrors.h"
#include "UI/Core/Button.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"

#include "Game/Helpers/ChipStackFlight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace tablecontrollera2tests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A2L = GameLiterals::TableA2;

std::string TextOf(ui::Text* text) { return Utf8(text->get_text().Get()); }
void WriteAmount(ui::Text* text, const char* value) { text->set_text(ScriptStringNew(value).Get()); }

// Six seats and the table's objects; "me" is the local player, not seated.
struct A2Fixture
{
    // Declared first and so destroyed last: the handles below let go of their objects while the
    // scope still stands. The table pointer is a plain one into an object the scope made.
    GameScope scope;
    TableControllerA2* table = nullptr;
    // Keeps the 52 card faces in the order they are built, four suits to a rank from 2 up, so a
    // card's face is at (rank - 2) * 4 + suit. The ace of suit 0 is number 48.
    std::vector<ScriptRef<api::Sprite>> sprites;

    // The tables look some parts up by child index or by name, so those parts have to be real
    // children and not loose objects.
    ScriptRef<api::GameObject> Child(api::GameObject* parent, const std::string& name)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name.c_str());
        child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    ScriptRef<ui::Text> NewText(const char* name) { return scope.MakeObject(name)->AddComponent<ui::Text>(); }
    // The label child bears the name that SetToggleLabel searches for. The toggle starts on, so
    // that a test can see ResetHand turn it off; a test that needs it off has to say so.
    ScriptRef<ui::Toggle> NewToggle(const char* name)
    {
        ScriptRef<api::GameObject> object = scope.MakeObject(name);
        Child(object.Get(), A2L::ObjToggleLabel)->AddComponent<ui::Text>();
        ScriptRef<ui::Toggle> toggle = object->AddComponent<ui::Toggle>();
        toggle->set_isOn(true);
        return toggle;
    }

    ScriptRef<api::GameObject> chipPrefab;
    GameKits::SpawnPool* chipPool = nullptr;

    // Builds by hand what a scene would have wired. The order matters in two places: the chip pool
    // is there before anything asks for it by name, and the pot objects are complete before the
    // pot views are collected from them.
    A2Fixture()
    {
        chipPrefab = scope.MakeObject("ChipPrefab");
        chipPrefab->AddComponent<ui::Image>();
        // The prefab is a template; switched off, it does not count as a chip on show.
        chipPrefab->SetActive(false);
        chipPool = GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), A2L::LitChipPool);
        table = scope.AddScript<TableControllerA2>(GameClass("TableControllerA2"));
        // Seat numbers 0 to 5 are valid on this table. The tests use 6, 9 and -1 for seats it does
        // not have.
        for (int i = 0; i < 6; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->nameLabel = NewText("Name");
            seat->amountLabel = NewText("Amount");
            seat->occupiedMarker = scope.MakeObject("Occupied");
            // With the marker off and the sit button left on, every seat starts as a free one.
            // Occupied() reads this marker.
            seat->occupiedMarker->SetActive(false);
            seat->sitButton = scope.MakeObject("Sit");
            for (auto& card : seat->cards)
            {
                card = scope.MakeObject("Card");
                card->AddComponent<ui::Image>();
                card->SetActive(false);
            }
            seat->cardBacks = scope.MakeObject("Backs");
            seat->betLabel = scope.MakeObject("Bet");
            // The bet figure is the first text under the bet label, which is how ResetHand and
            // BetShown both reach it.
            Child(seat->betLabel.Get(), "BetText")->AddComponent<ui::Text>();
            seat->betLabel->SetActive(false);
            // As on the table, each stack sits under its seat's spot.
            seat->chipStack = Child(scope.MakeObject("ChipSpot").Get(), "Chips");
            seat->winnerNode = scope.MakeObject("Winner");
            seat->winnerBadge = scope.MakeObject("Payout");
            seat->foldMarker = scope.MakeObject("Fold");
            seat->avatar = scope.MakeObject("Avatar")->AddComponent<ui::RawImage>();
            seat->chipPrefab = chipPrefab;
            seat->timerRing = scope.MakeObject("Timer")->AddComponent<ui::Image>();
            seat->actionImage = scope.MakeObject("Acted");
            seat->actionImage->AddComponent<ui::Image>();
            seat->winText = NewText("Win");
            seat->thirdText = NewText("Gain");
            seat->chipSprites = scope.MakeObject("Looks");
            for (int look = 0; look < 3; ++look)
                Child(seat->chipSprites.Get(), "Look")->AddComponent<ui::Image>();
            table->seatViews.emplace_back(seat);
        }
        table->boardCards = scope.MakeObject("Board");
        // The five places start hidden, so a visible one was put there by the reply under test.
        for (int j = 0; j < 5; ++j)
        {
            ScriptRef<api::GameObject> slot = Child(table->boardCards.Get(), "Board" + std::to_string(j));
            slot->AddComponent<ui::Image>();
            slot->SetActive(false);
        }
        table->cardSprites = scope.MakeObject("CardSprites");
        // Each face is a child named after its card, since cards are found by name. Ranks run from
        // 2 to 14; a rank of 15 has no face, which the river test uses to make a card fail.
        for (int rank = 2; rank <= 14; ++rank)
            for (int suit = 0; suit < 4; ++suit)
            {
                ScriptRef<ui::Image> face = Child(table->cardSprites.Get(), CardNames::Build(rank, suit))->AddComponent<ui::Image>();
                sprites.push_back(api::NewScriptObject<api::Sprite>());
                face->set_sprite(sprites.back().Get());
            }
        table->potArea = scope.MakeObject("Pots");
        // Three pots, each with an amount text and a chip holder, hidden at first. No view holds a
        // pot until a reply or a test gives it a potIndex.
        for (int p = 0; p < 3; ++p)
        {
            ScriptRef<api::GameObject> pot = Child(table->potArea.Get(), "Pot");
            Child(pot.Get(), "Amount")->AddComponent<ui::Text>();
            Child(pot.Get(), "Chips");
            pot->SetActive(false);
        }
        table->collectEffect = Child(scope.MakeObject("Felt").Get(), "Collect");
        ChipStackFlightClass();
        ScriptRef<ChipStackFlight> flight = table->collectEffect->AddComponent<ChipStackFlight>();
        flight->chipTemplate = ScriptRef<api::Component>(chipPrefab->get_transform().Get());
        flight->chipVariants = scope.MakeObject("ChipLooks");
        for (int look = 0; look < 3; ++look)
            Child(flight->chipVariants.Get(), "Look")->AddComponent<ui::Image>();
        table->collectEffect->SetActive(false);
        table->resultText = NewText("Result");
        table->roundText = NewText("Round");
        table->jackpotText = NewText("Jackpot");
        table->dealerButton = scope.MakeObject("Dealer")->get_transform();
        table->buyInPanel = scope.MakeObject("BuyIn");
        table->seatedPanel = scope.MakeObject("Seated");
        table->actionPanel = scope.MakeObject("Actions");
        table->soundOnIcon = scope.MakeObject("SoundOn");
        table->handNamePanel = scope.MakeObject("HandName");
        Child(table->handNamePanel.Get(), "Text")->AddComponent<ui::Text>();
        table->jackpotWinPanel = scope.MakeObject("JackpotWin");
        Child(table->jackpotWinPanel.Get(), A2L::ObjWinnerText)->AddComponent<ui::Text>();
        table->soundOffIcon = scope.MakeObject("SoundOff");
        table->infoText = NewText("Info");
        table->stakesText = NewText("Stakes");
        table->roomTitleText = NewText("Title");
        table->preActionPanel = scope.MakeObject("PreActions");
        table->callButtonLabel = NewText("CallLabel");
        table->raiseControl = scope.MakeObject("Raise")->AddComponent<ui::Button>()->get_transform();
        table->autoActionToggle = NewToggle("AutoAction");
        // Off, unlike the other toggles: when it is on, BeginOwnTurn answers at once and shows no
        // controls, and the tests of an ordinary turn would see nothing.
        table->autoActionToggle->set_isOn(false);
        table->betPanel = ScriptRef<BetPanel>(scope.AddScript<BetPanel>(GameClass("BetPanel")));
        for (auto* option : { &table->betPanel->potOption, &table->betPanel->halfPotOption, &table->betPanel->threeQuarterOption,
                              &table->betPanel->threeStakeOption })
            *option = scope.MakeObject("Option");
        table->betPanel->amountInput = scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        table->betPanel->slider = scope.MakeObject("Slider")->AddComponent<ui::Slider>();
        table->autoOption1Toggle = NewToggle("Auto1");
        table->autoOption2Toggle = NewToggle("Auto2");
        table->autoOption3Toggle = NewToggle("Auto3");
        table->buyInOption1Toggle = NewToggle("BuyIn1");
        table->buyInOption2Toggle = NewToggle("BuyIn2");
        table->buyInOption3Toggle = NewToggle("BuyIn3");
        table->actionMarker = scope.MakeObject("ActionMarker")->AddComponent<ui::Image>();
        table->actionMarker->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        tablea2::CollectTablePotViews(table->potArea.Get(), A2L::LitChipPool, table->potViews);
        PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
        // No seat. Any number from 0 to 5 would make ResetHand treat that seat as held by the
        // local player.
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
        // The current room belongs to the shared network object and not to the table, so the
        // destructor has to take it away again.
        NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
        NetworkEvents::GetInstance()->currentRoom->amountB = 50.0;
        NetworkEvents::GetInstance()->currentRoom->amountC = 700.0;
    }
    // Undoes what would outlive the fixture. Running tweens end before the objects they move are
    // gone; the pool leaves the registry it is named in; the player registry, the current room and
    // the table's two static fields go back to their starting values, so the next fixture does not
    // inherit them.
    ~A2Fixture()
    {
        GameKits::KillAllTweens();
        GameKits::PoolRegistry::Remove(chipPool);
        PlayerRegistry::GetInstance()->GetLocalPlayer()->seated = false;
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        NetworkEvents::GetInstance()->currentRoom.reset();
        TableControllerA2::BoardStage = 0;
        TableControllerA2::LeavePending = false;
    }

    // Sends a reply through the table's real entry point. The data travels in a std::any that must
    // hold exactly a LegacyDataObjectPtr; another kind of content is an error, as
    // DataOfAnotherKindAndTheCommandTable shows.
    void Reply(const LegacyDataObjectPtr& data, const std::string& format = A2L::LitFormatDataObject)
    {
        table->OnExtensionResponse(std::any(data), format);
    }
    SeatView* Seat(size_t i) { return table->seatViews[i].Get(); }
    bool Occupied(size_t i) { return Seat(i)->occupiedMarker->get_activeSelf(); }
    // Adds the registry record alone. The seat's marker, labels and storedName stay as they were,
    // so a test that needs the name on the plate sets storedName itself.
    void AddRemote(const std::string& name, int32_t seat)
    {
        auto player = std::make_shared<PlayerInfo>(name);
        player->SetNumber(seat);
        PlayerRegistry::GetInstance()->AddPlayer(player);
    }
};

// The command stands under the key LitEmptyAmount, the same literal the table writes as an empty
// amount. A reply family, where there is one, is put beside it under a key of its own.
LegacyDataObjectPtr Command(const char* command)
{
    auto data = std::make_shared<LegacyDataObject>();
    data->Put(std::string(A2L::LitEmptyAmount), std::string(command));
    return data;
}

// The seat goes out as text and the chips as a number, the forms OnSitDownReply reads. Key8
// carries the account balance, which is kept for a remote player only. Without options their key
// is left out altogether, which is how a reply that offers no buy-in looks.
LegacyDataObjectPtr Seated(const std::string& name, int32_t seat, double chips, const std::string& buyIns = "")
{
    auto data = Command(A2L::CmdSeated);
    data->Put(std::string(A2L::KeySeatEvent), std::string(A2L::CmdSitDownReply));
    data->Put(std::string(A2L::Key2), name);
    data->Put(std::string(A2L::Key4), chips);
    data->Put(std::string(A2L::Key5), std::to_string(seat));
    data->Put(std::string(A2L::Key6), std::string("ftp://avatars/") + name);
    data->Put(std::string(A2L::Key8), 5000.0);
    if (!buyIns.empty())
        data->Put(std::string(A2L::KeyBuyInOptions), buyIns);
    return data;
}

// A stand-up has no command: the seat event alone leads it to OnStandUp, which finds the player by
// the name under Key4.
LegacyDataObjectPtr StoodUp(const std::string& name)
{
    auto data = std::make_shared<LegacyDataObject>();
    data->Put(std::string(A2L::KeySeatEvent), std::string(A2L::CmdStandUp));
    data->Put(std::string(A2L::Key4), name);
    return data;
}

TEST(TableControllerA2, DispatchFamiliesAndTheBalancePrompt)
{
    // Each row is one reply on a table of its own. The first rows use bet limits, whose 40 in
    // currentBet proves that the command ran; the rest arm the balance prompt first and see
    // whether it is still waiting afterwards.
    struct Case
    {
        const char* name;
        std::function<LegacyDataObjectPtr()> reply;
        const char* format;
        bool promptPending;      // before the reply
        double currentBet;       // after
        bool handRunning;        // the table-state reply ran
        bool promptPendingAfter;
        bool panelOpened;
    };
    // The second figure is text and the first a number on purpose: both forms have to be read.
    auto limits = [] {
        auto data = Command(A2L::CmdBetLimits);
        data->Put(std::string(A2L::Key2), 40.0);
        data->Put(std::string(A2L::Key3), std::string("80"));
        return data;
    };
    auto balance = [](double amount) {
        auto data = Command(A2L::CmdBalance);
        data->Put(std::string(A2L::Key2), amount);
        return data;
    };
    const Case cases[] = {
        { "a reply in another format has no effect", limits, "json", false, 0.0, false, false, false },
        { "an ignored reply family with a command runs only the command",
          [&] {
              auto data = limits();
              data->Put(std::string(A2L::KeyReplyTo), std::string(A2L::CmdReplyIgnoredA));
              return data;
          },
          A2L::LitFormatDataObject, false, 40.0, false, false, false },
        { "the table-state family and a command both run",
          [&] {
              auto data = limits();
              data->Put(std::string(A2L::KeyReplyTo), std::string(A2L::CmdTableState));
              return data;
          },
          A2L::LitFormatDataObject, false, 40.0, true, false, false },
        { "a balance of 0 keeps the prompt pending and opens nothing", [&] { return balance(0.0); }, A2L::LitFormatDataObject, true, 0.0,
          false, true, false },
        { "a balance opens the buy-in panel", [&] { return balance(900.0); }, A2L::LitFormatDataObject, true, 0.0, false, false, true },
        { "an unknown command still examines the prompt (no balance command)", [] { return Command("noSuchCommand"); },
          A2L::LitFormatDataObject, true, 0.0, false, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A2Fixture f;
        // Made before the reply, so that it can tell the figure shown at sign-in from one the
        // reply brought.
        tabletest::HeaderBalanceProbe header(f.scope);
        f.table->balancePromptPending = c.promptPending;
        // No panels are registered here: an opening is the manager's one line for panel 1.
        LogCapture log;
        f.Reply(c.reply(), c.format);
        // The prompt's balance is the server's figure for the account: the header follows it.
        EXPECT_EQ(header.Shown(), header.LineFor(c.panelOpened ? 900.0 : header.kSignInFigure));
        EXPECT_EQ(f.table->currentBet, c.currentBet);
        EXPECT_EQ(f.table->handRunning, c.handRunning);
        EXPECT_EQ(f.table->balancePromptPending, c.promptPendingAfter);
        // The prompt and the panel go together: 900 opens the panel and ends the wait, while 0
        // opens nothing and leaves the prompt waiting for a later balance.
        EXPECT_EQ(log.Contains(std::string(GameLiterals::UIFramework::kManagerNoPanel) + "1"), c.panelOpened);
        if (c.panelOpened)
        {
            EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), 900.0);
        }
    }
}

TEST(TableControllerA2, DataOfAnotherKindAndTheCommandTable)
{
    A2Fixture f;
    EXPECT_THROW(f.table->OnExtensionResponse(std::any(std::string("text")), A2L::LitFormatDataObject), ScriptExceptionError);
    // A winner reply names the winner's seat before its handler; without the nested object it stops first.
    auto winner = Command(A2L::CmdWinner);
    auto result = std::make_shared<LegacyDataObject>();
    result->Put(std::string(A2L::Key4), 3.0);
    winner->Put(std::string(A2L::Key2), result);
    EXPECT_THROW(f.Reply(winner), LegacyError) << "the handler's jackpot is missing";
    EXPECT_EQ(f.table->winnerSeat, 3) << "set before the handler ran";
    EXPECT_THROW(f.Reply(Command(A2L::CmdWinner)), ScriptExceptionError);
    const auto& table = TableControllerA2::CommandTable();
    // The count and the numbers pin the mapping from command to handler: an added, dropped or
    // renumbered command shows here. The single build is checked after several replies, so it also
    // proves that the table is kept between them.
    EXPECT_EQ(table.size(), 21u);
    EXPECT_EQ(TableControllerA2::CommandTableBuilds(), 1);
    EXPECT_EQ(table.at(A2L::CmdJackpot), 0);
    EXPECT_EQ(table.at(A2L::CmdBetLimits), 8);
    EXPECT_EQ(table.at(A2L::CmdWinner), 18);
    EXPECT_EQ(table.at(A2L::CmdShowdown), 20);
}

// Every scene has a block of its own, so its fixture is torn down, and the shared registry
// emptied, before the next one starts.
TEST(TableControllerA2, PlayersTakeAndLeaveSeats)
{
    {
        SCOPED_TRACE("a remote player moving from seat 2 to seat 4 leaves seat 2 reset");
        A2Fixture f;
        f.Reply(Seated("bob", 2, 300.0));
        EXPECT_TRUE(f.Occupied(2));
        EXPECT_EQ(TextOf(f.Seat(2)->amountLabel.Get()), "300");
        ASSERT_NE(PlayerRegistry::GetInstance()->FindPlayerByName("bob"), nullptr);
        // The second reply names the same player at another seat. The table must find the old seat
        // by his stored name, reset it, and then hide its sit button again, as a reset alone would
        // show it.
        f.Reply(Seated("bob", 4, 300.0));
        EXPECT_TRUE(f.Occupied(4));
        EXPECT_EQ(f.Seat(4)->storedName, "bob");
        EXPECT_FALSE(f.Occupied(2));
        EXPECT_EQ(f.Seat(2)->storedName, "");
        EXPECT_FALSE(f.Seat(2)->sitButton->get_activeSelf());
        // His one record moved with him: the next hand keeps him at seat 4 and clears seat 2.
        EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("bob")->GetNumber(), 4);
        // ResetHand clears each seat that no record holds. Had bob's record stayed at 2, this hand
        // would reset seat 4 under him.
        auto hand = Command(A2L::CmdNewHand);
        hand->Put(std::string(A2L::Key2), 4.0);
        hand->Put(std::string(A2L::Key4), 1.0);
        f.Reply(hand);
        EXPECT_TRUE(f.Occupied(4));
        EXPECT_EQ(f.Seat(4)->storedName, "bob");
    }
    {
        SCOPED_TRACE("the local player sits: seated, chips from the balance, the buy-in choices");
        A2Fixture f;
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->SetAmount(1000.0);
        // 1,000 less the 400 he sits down with leaves 600. The third option has a group separator,
        // so this list also shows that "1,500" is read as a number.
        f.Reply(Seated("me", 1, 400.0, "100*200*1,500"));
        EXPECT_TRUE(local->seated);
        EXPECT_EQ(local->GetNumber(), 1);
        EXPECT_EQ(local->GetAmount(), 600.0);
        EXPECT_TRUE(f.table->buyInPanel->get_activeSelf());
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FALSE(f.Seat(i)->sitButton->get_activeSelf());
        // Two options hide the panel, the player still seated.
        f.Reply(Seated("me", 1, 400.0, "100*200"));
        EXPECT_FALSE(f.table->buyInPanel->get_activeSelf());
        EXPECT_TRUE(local->seated);
        // He stands up with 400 shown: his balance grows by it, the seat is free again.
        f.table->localSeatIndex = 1;
        f.Reply(StoodUp("me"));
        EXPECT_FALSE(local->seated);
        EXPECT_EQ(local->GetNumber(), -1);
        EXPECT_EQ(f.table->localSeatIndex, -1);
        EXPECT_EQ(local->GetAmount(), 200.0 + 400.0);
        EXPECT_FALSE(f.Occupied(1));
        // Every seat is free to take again (the server stands a broke seat up so): each shows its
        // sit button, and a tap on one asks for the balance that opens the buy-in.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_TRUE(f.Seat(i)->sitButton->get_activeSelf()) << "seat " << i;
        EXPECT_FALSE(f.table->buyInPanel->get_activeSelf());
    }
    {
        SCOPED_TRACE("the local player stood up at 0 chips: balance unchanged, the seats free, a remote one kept");
        A2Fixture f;
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->SetAmount(500.0);
        f.Reply(Seated("bob", 3, 300.0));
        f.Reply(Seated("me", 1, 400.0, "100*200*400"));
        // The label is the source of what he gets back. 500 less 400 is 100, and a shown 0 adds
        // nothing, so 100 it stays.
        WriteAmount(f.Seat(1)->amountLabel.Get(), "0");
        f.Reply(StoodUp("me"));
        EXPECT_FALSE(local->seated);
        EXPECT_EQ(local->GetAmount(), 100.0);
        EXPECT_TRUE(f.Occupied(3));
        EXPECT_FALSE(f.Seat(3)->sitButton->get_activeSelf());
        // Seat 3 is left out because bob's record still holds it: the own stand-up frees only
        // seats without a remote player.
        for (size_t i : { 0u, 1u, 2u, 4u, 5u })
            EXPECT_TRUE(f.Seat(i)->sitButton->get_activeSelf()) << "seat " << i;
    }
    {
        SCOPED_TRACE("a leave asked through the room dialog ends at the own stand-up in the loading scene");
        A2Fixture f;
        ScriptRef<RoomDialog> dialog = tablescenekit::RoomExitDialog(f.scope.MakeObject("Canvas").Get(), Kit::Place{ 1.0f, 1.0f, -40.0f, -8.0f, 34.0f, 34.0f });
        f.Reply(Seated("me", 1, 400.0));
        f.table->localSeatIndex = 1;
        // Put to false so that a true afterwards can only come from ReturnToLobby. It is set back
        // at the end of the block, because the fixture's destructor does not touch this flag.
        NetworkEvents::GetInstance()->Leaving = false;
        // The dialog has to leave LeavePending set, for the stand-up below goes on to the loading
        // scene only then.
        dialog->SendAndReturn();
        f.Reply(StoodUp("me"));
        EXPECT_TRUE(NetworkEvents::GetInstance()->Leaving);
        EXPECT_EQ(NetworkEvents::GetInstance()->Reserved2, -1);
        EXPECT_FALSE(TableControllerA2::LeavePending);
        NetworkEvents::GetInstance()->Leaving = false;
    }
    {
        SCOPED_TRACE("with three registered and the local player unseated, a remote leave schedules the delayed call");
        A2Fixture f;
        f.Reply(Seated("bob", 0, 100.0));
        f.Reply(Seated("eve", 3, 100.0));
        // The three are bob, eve and the unseated local player. After eve leaves two records
        // remain, but only bob is at the table, so no hand can go on and the reset is scheduled.
        ASSERT_EQ(PlayerRegistry::GetInstance()->GetPlayers().size(), 3u);
        EXPECT_FALSE(f.table->IsInvoking(ScriptStringNew(A2L::LitDelayedCall).Get()));
        f.Reply(StoodUp("eve"));
        EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("eve"), nullptr);
        EXPECT_FALSE(f.Occupied(3));
        EXPECT_TRUE(f.table->IsInvoking(ScriptStringNew(A2L::LitDelayedCall).Get()));
    }
    {
        SCOPED_TRACE("a server seat outside the table is the index failure, the registry unchanged");
        A2Fixture f;
        // With six seats the last valid number is 5. The seat is looked up before a record is
        // made, which is why bob is still unknown after both failures.
        EXPECT_THROW(f.Reply(Seated("bob", 6, 100.0)), ScriptExceptionError);
        EXPECT_THROW(f.Reply(Seated("bob", -1, 100.0)), ScriptExceptionError);
        EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("bob"), nullptr);
    }
}

// The local player's own seat closes the manager's panel 1 (the buy-in the balance prompt opens)
// whether or not it is open, and the close takes the manager's backdrop down with it; another
// player's seat leaves both.
TEST(TableControllerA2, TheOwnSeatClosesTheBalancePromptsBuyIn)
{
    A2Fixture f;
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<UIPanel> panel = f.scope.MakeObject("PromptBuyIn")->AddComponent<UIPanel>();
    panel->panelId = A2L::kBuyInPanel;
    // Loaded but not open: the close must take the backdrop down even when there is no open panel
    // to close.
    panel->state = int32_t(PanelState::Loaded);
    manager->RegisterPanel(panel.Get());
    // The manager's own backdrop comes back however the test ends.
    struct BackdropBack
    {
        Game::UIManager* manager;
        ScriptRef<OrvexEngine::GameObject> kept;
        ~BackdropBack() { manager->backdrop = kept; }
    } backdropBack{ manager, manager->backdrop };
    manager->backdrop = f.scope.MakeObject("Backdrop");
    ASSERT_FALSE(manager->IsPanelOpen(A2L::kBuyInPanel));
    // The control case: another player's arrival must not touch the panel or the backdrop of the
    // local player.
    f.Reply(Seated("bob", 2, 300.0));
    EXPECT_TRUE(manager->backdrop->get_activeSelf()) << "another player's seat";
    f.Reply(Seated("me", 1, 400.0, "100*200*1,500"));
    EXPECT_FALSE(manager->backdrop->get_activeSelf()) << "the own seat";
    EXPECT_FALSE(manager->IsPanelOpen(A2L::kBuyInPanel));
}

TEST(TableControllerA2, BoardRestoreNewHandAndBetLimits)
{
    A2Fixture f;
    auto state = Command(A2L::CmdStateBoard);
    state->Put(std::string(A2L::KeyReplyTo), std::string(A2L::CmdTableState));
    auto board = std::make_shared<LegacyDataObject>();
    const double cards[6] = { 14, 0, 10, 1, 2, 3 }; // ace of suit 0, ten of suit 1, two of suit 3
    // Rank and suit lie in pairs under the keys 2 to 7. Keys 8 to 11 are left out, so the restore
    // has to stop at three cards and leave the last two places hidden.
    for (int k = 0; k < 6; ++k)
        board->Put(std::to_string(k + 2), cards[k]);
    state->Put(std::string(A2L::Key2), board);
    // The reply carries both the table-state family and the board command, as the board is
    // restored by the family's handler.
    f.Reply(state);
    EXPECT_EQ(TableControllerA2::BoardStage, 3);
    ScriptRef<api::Transform> shown = f.table->boardCards->get_transform();
    for (int j = 0; j < 5; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_EQ(shown->GetChild(j)->get_gameObject()->get_activeSelf(), j < 3);
    }
    EXPECT_EQ(Utf8(shown->GetChild(1)->get_gameObject()->get_name().Get()), CardNames::Build(10, 1));
    EXPECT_NE(shown->GetChild(0)->GetComponent<ui::Image>()->get_sprite().Get(), nullptr);

    // A new hand hides the board again, names its cards and shows the round.
    f.AddRemote("bob", 2);
    auto hand = Command(A2L::CmdNewHand);
    // The dealer is text here and a number in the other tests; both have to lead to the same seat.
    hand->Put(std::string(A2L::Key2), std::string("2"));
    hand->Put(std::string(A2L::Key4), 17.0);
    f.Reply(hand);
    // The round was sent as 17.0 and must read "17", without a decimal part.
    EXPECT_EQ(TextOf(f.table->roundText.Get()), std::string(A2L::LitRoundPrefix) + "17");
    for (int j = 0; j < 5; ++j)
        EXPECT_FALSE(shown->GetChild(j)->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Utf8(shown->GetChild(4)->get_gameObject()->get_name().Get()), std::string(A2L::LitBoardCardNamePrefix) + "4");
    // The parent changes at once, with no frame run in between; only the slide to its place under
    // the seat takes time.
    EXPECT_EQ(f.table->dealerButton->get_transform()->get_parent().Get(), f.Seat(2)->get_transform().Get());
    EXPECT_FALSE(f.table->autoOption1Toggle->get_isOn());
    EXPECT_TRUE(f.table->handIdle);

    // Bet limits without the third figure: the raise limits meet.
    auto limits = Command(A2L::CmdBetLimits);
    // With Key4 missing the upper limit falls back to the lower one, so both are 60. The next
    // reply has all three figures and gets 500 as its upper limit.
    limits->Put(std::string(A2L::Key2), 20.0);
    limits->Put(std::string(A2L::Key3), std::string("60"));
    f.Reply(limits);
    EXPECT_EQ(f.table->currentBet, 20.0);
    EXPECT_EQ(f.table->minRaise, 60.0);
    EXPECT_EQ(f.table->maxRaise, 60.0);
    auto withMaximum = Command(A2L::CmdBetLimits);
    withMaximum->Put(std::string(A2L::Key2), 20.0);
    withMaximum->Put(std::string(A2L::Key3), 60.0);
    withMaximum->Put(std::string(A2L::Key4), 500.0);
    f.Reply(withMaximum);
    EXPECT_EQ(f.table->maxRaise, 500.0);
}
} // namespace tablecontrollera2tests

namespace tablecontrollera2tests
{
// The parameter names fit a call or an all in. Other commands read the same three keys in their
// own way: for a deduction Key3 is the marker and Key4 the amount, and for a round end Key3 is the
// new stack that the seat shows.
LegacyDataObjectPtr SeatReply(const char* command, int32_t seat, double bet, double stack)
{
    auto data = Command(command);
    data->Put(std::string(A2L::Key2), double(seat));
    data->Put(std::string(A2L::Key3), bet);
    data->Put(std::string(A2L::Key4), stack);
    return data;
}

std::string BetShown(SeatView* seat) { return Utf8(FirstChildText(seat->betLabel.Get())->get_text().Get()); }

// A tap on a seat: a free one is asked for (the seat kept for the answer, the balance prompt
// waiting); a taken one with its player registered opens his details; anything else only clicks.
TEST(TableControllerA2, SeatTaps)
{
    // free and taken set the seat's sit button and occupied marker apart from each other, so the
    // last row can show both at once, a state where neither action is allowed to win.
    struct Case
    {
        const char* name;
        bool free, taken, registered;
        bool asked, details;
    };
    const Case cases[] = {
        { "a free seat is asked for", true, false, false, true, false },
        { "a taken seat shows its player", false, true, true, false, true },
        { "a taken seat without a registered player shows nothing", false, true, false, false, false },
        { "a seat showing both its button and a player only clicks", true, true, true, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A2Fixture f;
        SeatView* seat = f.Seat(2);
        seat->sitButton->SetActive(c.free);
        seat->occupiedMarker->SetActive(c.taken);
        if (c.registered)
            f.AddRemote("bob", 2);
        // The details view has to be hidden before the tap, or the rows that expect no details
        // would prove nothing.
        seat->infoView = ScriptRef<TableViewB>(f.scope.AddScript<TableViewB>(GameClass("TableViewB"), false));
        seat->infoView->infoNameText = f.NewText("InfoName");
        seat->infoView->infoBalanceText = f.NewText("InfoBalance");
        SoundController* sound = SoundController::GetInstance();
        // The sound controller is shared by all tests, so its count is compared with the one just
        // before the tap and not with 0.
        const int32_t played = sound->played;
        f.table->OnSeatTapped(2);
        EXPECT_EQ(sound->played, played + 1);
        EXPECT_EQ(sound->lastSound, A2L::kSoundClick);
        EXPECT_EQ(f.table->localSeatIndex, c.asked ? 2 : -1);
        EXPECT_EQ(f.table->balancePromptPending, c.asked);
        EXPECT_EQ(seat->infoView->get_gameObject()->get_activeSelf(), c.details);
        if (c.details)
        {
            EXPECT_EQ(TextOf(seat->infoView->infoNameText.Get()), "bob");
        }
    }
}

TEST(TableControllerA2, SeatActions)
{
    {
        SCOPED_TRACE("a call of the shown bet is a check: no sound, no chips");
        A2Fixture f;
        SoundController* sound = SoundController::GetInstance();
        const int32_t played = sound->played;
        // The bet equals what the seat already shows, an empty label being 0, so nothing is put in
        // and the word on the plate is the check. The 40 that follows is more than the shown bet:
        // it sounds, shows the bet and becomes the bet to call.
        f.Reply(SeatReply(A2L::CmdCall, 2, 0.0, 500.0));
        EXPECT_EQ(sound->played, played) << "the empty bet label counts as 0";
        EXPECT_NE(TextOf(f.Seat(2)->nameLabel.Get()).find(UpperCaseRoot(Localization::Get(A2L::TextCheck))), std::string::npos);
        EXPECT_FALSE(f.Seat(2)->betLabel->get_activeSelf());
        f.Reply(SeatReply(A2L::CmdCall, 2, 40.0, 460.0));
        EXPECT_EQ(sound->played, played + 1);
        EXPECT_TRUE(f.Seat(2)->betLabel->get_activeSelf());
        EXPECT_EQ(f.table->currentBet, 40.0);
    }
    {
        SCOPED_TRACE("a bet of 0 hides the bet; the registered player keeps the stack");
        A2Fixture f;
        f.AddRemote("bob", 1);
        // Shown beforehand, so that the update to 0 has something to hide.
        f.Seat(1)->betLabel->SetActive(true);
        f.table->UpdateSeatAmounts(1, 0.0, 250.0);
        EXPECT_FALSE(f.Seat(1)->betLabel->get_activeSelf());
        EXPECT_EQ(BetShown(f.Seat(1)), A2L::LitEmptyAmount);
        EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("bob")->GetAmount2(), 250.0);
    }
    {
        SCOPED_TRACE("a deduction of another marker changes nothing; marker 1 takes it from the seat");
        A2Fixture f;
        WriteAmount(f.Seat(3)->amountLabel.Get(), GameUtility::FormatNumber(1000.0).c_str());
        // Key3 is 2.0 here, a marker the deduction passes over, so the seat keeps its 1,000. With
        // 1.0 the same reply takes 100 and leaves 900.
        auto deduct = SeatReply(A2L::CmdDeduct, 3, 2.0, 100.0);
        f.Reply(deduct);
        EXPECT_EQ(TextOf(f.Seat(3)->amountLabel.Get()), GameUtility::FormatNumber(1000.0));
        f.Reply(SeatReply(A2L::CmdDeduct, 3, 1.0, 100.0));
        EXPECT_EQ(TextOf(f.Seat(3)->amountLabel.Get()), GameUtility::FormatNumber(900.0));
    }
    {
        SCOPED_TRACE("another seat's all in while the local player sits: the bet to call, not his own all in");
        A2Fixture f;
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        // The local player sits at 0 and the first all in comes from seat 4. It raises currentBet
        // to 800 and marks that seat, but ownAllIn waits for an all in at his own seat, which the
        // second reply brings.
        local->seated = true;
        local->SetNumber(0);
        f.table->localSeatIndex = 0;
        f.Reply(SeatReply(A2L::CmdAllIn, 4, 800.0, 0.0));
        EXPECT_EQ(f.table->currentBet, 800.0);
        EXPECT_TRUE(f.table->allInSeen);
        EXPECT_FALSE(f.table->ownAllIn);
        EXPECT_TRUE(f.Seat(4)->allInMark);
        f.Reply(SeatReply(A2L::CmdAllIn, 0, 900.0, 0.0));
        EXPECT_TRUE(f.table->ownAllIn);
    }
    {
        SCOPED_TRACE("a fold marks the player folded for the hand; a later board keeps the fold word");
        A2Fixture f;
        f.AddRemote("bob", 1);
        f.AddRemote("eve", 2);
        f.Seat(1)->storedName = "bob";
        f.Seat(2)->storedName = "eve";
        f.Reply(SeatReply(A2L::CmdFold, 1, 0.0, 0.0));
        EXPECT_TRUE(PlayerRegistry::GetInstance()->FindPlayerByName("bob")->GetOption1());
        EXPECT_TRUE(f.Seat(1)->foldMarker->get_activeSelf());
        // Gives seat 2 an action word over its name. The turn card must put "eve" back there,
        // while the folded seat 1 keeps its word: the folded mark on the record decides between
        // the two.
        f.Reply(SeatReply(A2L::CmdCall, 2, 40.0, 100.0));
        auto turn = Command(A2L::CmdTurnCard);
        turn->Put(std::string(A2L::Key2), 12.0);
        turn->Put(std::string(A2L::Key3), 2.0);
        f.Reply(turn);
        EXPECT_EQ(TextOf(f.Seat(2)->nameLabel.Get()), "eve");
        EXPECT_NE(TextOf(f.Seat(1)->nameLabel.Get()), "bob");
        EXPECT_EQ(TableControllerA2::BoardStage, 1);
        EXPECT_TRUE(f.table->boardCards->get_transform()->GetChild(3)->get_gameObject()->get_activeSelf());
    }
}

TEST(TableControllerA2, CardsFlopAndShowdown)
{
    {
        A2Fixture f;
        auto flop = Command(A2L::CmdFlop);
        // Every spelling a card may come in: "1" is the ace and stands for rank 14, "K" is 13 and
        // "h" is suit 1, and plain figures are taken as they are. The expected names are built
        // from these numbers.
        const char* const texts[6] = { "1", "0", "K", "h", "2", "3" }; // the ace by its alias, a name pair, numbers
        for (int k = 0; k < 6; ++k)
            flop->Put(std::to_string(k + 2), std::string(texts[k]));
        f.Reply(flop);
        ScriptRef<api::Transform> board = f.table->boardCards->get_transform();
        const std::string names[3] = { CardNames::Build(14, 0), CardNames::Build(13, 1), CardNames::Build(2, 3) };
        for (int j = 0; j < 3; ++j)
        {
            SCOPED_TRACE(j);
            EXPECT_EQ(Utf8(board->GetChild(j)->get_gameObject()->get_name().Get()), names[j]);
            EXPECT_TRUE(board->GetChild(j)->get_gameObject()->get_activeSelf());
        }
        EXPECT_FALSE(board->GetChild(3)->get_gameObject()->get_activeSelf());
        // The flop leaves the stage at 0. The turn card sets 1, and a restored board sets 3.
        EXPECT_EQ(TableControllerA2::BoardStage, 0);
        // The deal sound is one of several, so the test can only hold it to the range 2 to 5.
        const int32_t dealt = SoundController::GetInstance()->lastSound;
        EXPECT_GE(dealt, 2);
        EXPECT_LE(dealt, 5);

        // A card the library has no sprite for ends the reply.
        auto river = Command(A2L::CmdRiver);
        // Rank 15 has no face among the 52. The place has to stay hidden, so the face must be
        // found before the card is switched on.
        river->Put(std::string(A2L::Key2), std::string("15"));
        river->Put(std::string(A2L::Key3), std::string("0"));
        EXPECT_THROW(f.Reply(river), ScriptExceptionError);
        EXPECT_FALSE(board->GetChild(4)->get_gameObject()->get_activeSelf());
    }

    struct Case
    {
        const char* name;
        // A record is five entries: a seat, then rank and suit of two cards. Nine entries hold one
        // whole record and a part of a second, which must not be read; twelve hold two whole ones
        // and two left over.
        int32_t entries; // of the showdown object
        int32_t winner;
        bool newHand; // the winner's hand is over: this is the next hand's showdown
        bool seat1Shown, seat4Shown;
    };
    const Case cases[] = {
        { "nine entries are one record", 9, -1, false, true, false },
        { "twelve entries are two records", 12, -1, false, true, true },
        { "the winner's record changes nothing at his seat", 12, 4, false, true, false },
        // Hands all in turn up before the board runs out, before this hand has a winner.
        { "the last hand's winner shows his cards in the next", 12, 4, true, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A2Fixture g;
        g.table->winnerSeat = c.winner;
        // The reset is what forgets the winner. With winnerSeat still 4 the showdown would pass
        // over seat 4's record; after it seat 4 shows its cards like any other.
        if (c.newHand)
            g.table->ResetHand();
        auto records = std::make_shared<LegacyDataObject>();
        // The first record is seat 1 with the ace and king of suit 0. The second is seat 4 with a
        // two and a three of suit 1, and it needs all ten values.
        const double values[10] = { 1, 14, 0, 13, 0, 4, 2, 1, 3, 1 };
        // The entries past the tenth get keys from 110 up, away from the run of keys 2 to 11. They
        // add to the number of entries without adding a card.
        for (int k = 0; k < c.entries; ++k)
            records->Put(std::to_string(k + 2 < 12 ? k + 2 : k + 100), k < 10 ? values[k] : 0.0);
        auto showdown = Command(A2L::CmdShowdown);
        showdown->Put(std::string(A2L::Key2), records);
        g.Reply(showdown);
        EXPECT_TRUE(g.table->cardsShown);
        // Places 2 and 3 of a seat hold the cards turned up at a showdown; places 0 and 1 hold the
        // dealt hole cards.
        EXPECT_EQ(g.Seat(1)->cards[2]->get_activeSelf(), c.seat1Shown);
        EXPECT_EQ(g.Seat(4)->cards[2]->get_activeSelf(), c.seat4Shown);
        if (c.seat1Shown)
        {
            EXPECT_EQ(Utf8(g.Seat(1)->cards[2]->get_name().Get()), CardNames::Build(14, 0));
            EXPECT_FLOAT_EQ(g.Seat(1)->cards[3]->get_transform()->get_localPosition().y, 36.0f);
        }
    }
}
} // namespace tablecontrollera2tests

namespace tablecontrollera2tests
{
TEST(TableControllerA2, TheLocalPlayersTurn)
{
    {
        // The call's whole amount: cut to thousands, 1,350 read "1K".
        const std::pair<double, const char*> amounts[] = { { 2500.0, "2,500" }, { 999.0, "999" },  { 1000.5, "1,000" },
                                                           { 1350.0, "1,350" }, { 7739.0, "7,739" }, { 2000.0, "2,000" } };
        for (const auto& [amount, text] : amounts)
            EXPECT_EQ(TableControllerA2::CallAmountText(amount), text) << amount;
    }
    {
        SCOPED_TRACE("a bet to call of all his chips is all in, the raise control hidden");
        A2Fixture f;
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = true;
        local->SetNumber(1);
        local->SetAmount2(300.0);
        f.table->localSeatIndex = 1;
        f.table->firstActionPending = false;
        // The bet of 300 equals his 300 chips, so calling would take them all and there is nothing
        // left to raise with. Further down a bet of 250 against the same 300 is an ordinary call.
        f.table->currentBet = 300.0;
        // Set before the turn so that the test can see BeginOwnTurn clear it.
        f.table->allInSeen = true;
        f.table->BeginOwnTurn(1, 10.0f);
        EXPECT_EQ(TextOf(f.table->callButtonLabel.Get()), UpperCaseRoot(Localization::Get(A2L::TextAllIn)));
        EXPECT_FALSE(f.table->raiseControl->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(f.table->actionPanel->get_activeSelf());
        EXPECT_FALSE(f.table->allInSeen);
        // Less than his chips: the call word and the amount.
        f.table->currentBet = 250.0;
        f.table->BeginOwnTurn(1, 10.0f);
        EXPECT_EQ(TextOf(f.table->callButtonLabel.Get()), UpperCaseRoot(Localization::Get(A2L::CmdCall)) + A2L::LitResultSeparator + "250");
    }
    {
        SCOPED_TRACE("the auto action answers at once: the toggle off, no countdown, panel, vibration or sound");
        A2Fixture f;
        f.table->autoActionToggle->set_isOn(true);
        f.table->actionPanel->SetActive(false);
        f.table->vibrationOn = true;
        SoundController* sound = SoundController::GetInstance();
        const int32_t played = sound->played;
        UIManager* manager = UIManager::GetInstance();
        // No request is looked at directly. Each one sent shows the loading overlay, so one more
        // show than before is the sign that one answer went out. The manager is shared, hence the
        // count from before.
        const int32_t shows = manager->loadingShows;
        f.table->BeginOwnTurn(1, 10.0f);
        EXPECT_FALSE(f.table->autoActionToggle->get_isOn());
        EXPECT_FALSE(f.table->actionPanel->get_activeSelf());
        EXPECT_EQ(sound->played, played);
        EXPECT_EQ(manager->loadingShows, shows + 1) << "the request's wait";
        // The seat's timer was never started, so no countdown runs for a turn that is already
        // answered.
        EXPECT_EQ(f.Seat(1)->timerSeconds, 0.0f);
        manager->HideLoading(true);
    }
    {
        SCOPED_TRACE("two fold presses before the answer send one fold");
        A2Fixture f;
        UIManager* manager = UIManager::GetInstance();
        manager->screenCounter = 0;
        f.table->betPanel->get_gameObject()->SetActive(false);
        const int32_t shows = manager->loadingShows;
        // Both presses come before any frame has run or any answer has arrived. The second has to
        // be dropped, which the single loading show proves.
        f.table->OnFoldButton();
        f.table->OnFoldButton();
        f.scope.Frames(2, 0.02);
        EXPECT_EQ(manager->loadingShows, shows + 1);
        manager->HideLoading(true);
        manager->screenCounter = 0;
    }
    struct Case
    {
        double chips;
        bool pot, threeQuarter, half, threeStake;
    };
    // The pot is 100, so half is 50 and three quarters is 75. With 60 chips only the half fits,
    // with 80 the three quarters too, and with 120 the whole pot as well. With 40 none of them
    // fits, and the option of three stakes is offered instead.
    const Case cases[] = {
        { 80.0, false, true, true, false },  // all pot, then up to three quarters
        { 60.0, false, false, true, false }, // half only
        { 40.0, false, false, false, true }, // the turn's mode
        { 120.0, true, true, true, false },  // all pot only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chips);
        A2Fixture f;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount2(c.chips);
        f.table->potTotal = 100.0;
        f.table->currentBet = 20.0;
        f.table->minRaise = 40.0;
        f.table->maxRaise = c.chips;
        f.table->OpenRaisePanel();
        BetPanel* panel = f.table->betPanel.Get();
        EXPECT_EQ(panel->potOption->get_activeSelf(), c.pot);
        EXPECT_EQ(panel->threeQuarterOption->get_activeSelf(), c.threeQuarter);
        EXPECT_EQ(panel->halfPotOption->get_activeSelf(), c.half);
        EXPECT_EQ(panel->threeStakeOption->get_activeSelf(), c.threeStake);
    }
}
} // namespace tablecontrollera2tests

namespace tablecontrollera2tests
{
// Builds a win of one pot. The seat, the chips, the cards and the amount are in a nested object
// under Key2, while Key4 outside it is the jackpot. The pot is written as pot + 3, as in the keys
// of the pots reply, and the hand text starts with its category, here 8. The cards are the ace and
// king of suit 0.
LegacyDataObjectPtr Winner(int32_t seat, int32_t pot, double chipsAfter, double won)
{
    auto data = Command(A2L::CmdWinner);
    data->Put(std::string(A2L::Key4), 5000.0);
    auto result = std::make_shared<LegacyDataObject>();
    result->Put(std::string(A2L::Key2), double(pot + 3));
    result->Put(std::string(A2L::Key3), std::string("8 straight flush"));
    result->Put(std::string(A2L::Key4), double(seat));
    result->Put(std::string(A2L::Key5), chipsAfter);
    result->Put(std::string(A2L::Key6), 14.0);
    result->Put(std::string(A2L::Key7), 0.0);
    result->Put(std::string(A2L::Key8), 13.0);
    result->Put(std::string(A2L::Key9), 0.0);
    result->Put(std::string(A2L::KeyWinAmount), won);
    result->Put(std::string(A2L::KeyJackpotWin), 0.0);
    data->Put(std::string(A2L::Key2), result);
    return data;
}

// Which shown cards are lit at a showdown: the winner's two are dimmed but for those of his best
// five (the board's likewise); every other shown hand draws whole, whatever the seat's cards
// looked like when it won an earlier hand.
TEST(TableControllerA2, OnlyTheWinnersCardsOutsideHisBestFiveAreDimmed)
{
    // Dimming is seen in the alpha of a card's image: 1 is lit and 0.1 is dimmed. Cards 2 and 3 of
    // the seat are the ones asked for.
    auto alpha = [](SeatView* seat, int32_t card) { return seat->cards[card]->GetComponent<ui::Image>()->get_color().a; };
    auto newHand = [] {
        auto hand = Command(A2L::CmdNewHand);
        hand->Put(std::string(A2L::Key2), 1.0);
        hand->Put(std::string(A2L::Key4), 9.0);
        return hand;
    };
    auto shownAtSeat2 = [] {
        auto records = std::make_shared<LegacyDataObject>();
        // Five values make the record; the four zeros after it are too few for a second one.
        const double values[9] = { 2, 14, 0, 13, 0, 0, 0, 0, 0 }; // seat 2: As Ks
        for (int k = 0; k < 9; ++k)
            records->Put(std::to_string(k + 2), values[k]);
        auto showdown = Command(A2L::CmdShowdown);
        showdown->Put(std::string(A2L::Key2), records);
        return showdown;
    };
    struct Case
    {
        const char* what;
        bool wonBefore;     // seat 2 won the hand before (its cards dimmed then)
        const char* best;   // the winner's best five this hand, at seat 2 ("" when seat 4 wins)
        float first, second;
    };
    // Seat 2 holds the ace and the king of suit 0. "As" is in the named best five and the king is
    // not, so the first card stays at 1 and the second drops to 0.1.
    const Case cases[] = {
        { "the winner's card in his best five lit, the other dimmed", false, "best As Qd Jd 10d 9d", 1.0f, 0.1f },
        { "a loser's shown hand draws whole", false, "", 1.0f, 1.0f },
        { "a loser who won the hand before draws whole", true, "", 1.0f, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        A2Fixture f;
        if (c.wonBefore)
        {
            // The win dims cards at seat 2, and the new hand must light them again. Seat 2 then
            // loses the next hand, and any dimness left over would show on its cards.
            f.Reply(Winner(2, 0, 500.0, 200.0));
            f.Reply(newHand());
        }
        if (*c.best != '\0')
        {
            auto won = Winner(2, 0, 500.0, 200.0);
            // The nested object is reached through a shared pointer, so what is put into it here
            // is part of the reply sent next.
            won->GetObject(std::string(A2L::Key2))->Put(std::string(A2L::KeyBestCards), std::string(c.best));
            f.Reply(won);
        }
        else
        {
            f.table->winnerSeat = 4;
            f.Reply(shownAtSeat2());
        }
        EXPECT_FLOAT_EQ(alpha(f.Seat(2), 2), c.first);
        EXPECT_FLOAT_EQ(alpha(f.Seat(2), 3), c.second);
    }
}

TEST(TableControllerA2, PotsWinnerAndNotices)
{
    {
        SCOPED_TRACE("two pots read the keys 4 and 3; a view held by another pot skips the pot");
        A2Fixture f;
        auto pots = Command(A2L::CmdPots);
        // Pot 0 is 100 under Key3 and pot 1 is 40 under Key4, together 140. The views are taken in
        // order: view 0 for pot 0 and view 1 for pot 1.
        pots->Put(std::string(A2L::Key2), 2.0);
        pots->Put(std::string(A2L::Key3), 100.0);
        pots->Put(std::string(A2L::Key4), 40.0);
        f.Reply(pots);
        EXPECT_EQ(f.table->potTotal, 140.0);
        EXPECT_EQ(f.table->potViews[0]->potIndex, 0);
        EXPECT_EQ(f.table->potViews[1]->potIndex, 1);
        // Now view 1 belongs to pot 0 and view 0 to no pot. Pot 1 is looked up first and is left
        // out, as its view is held; pot 0 then finds the view that holds it. The total starts
        // again with each reply, so it is 100 and not 240.
        f.table->potViews[1]->potIndex = 0;
        f.table->potViews[0]->potIndex = -1;
        f.Reply(pots);
        EXPECT_EQ(f.table->potTotal, 100.0) << "pot 1 finds view 1 holding pot 0";
        f.scope.Frames(20, 0.1);
        EXPECT_TRUE(f.table->potViews[1]->get_gameObject()->get_activeSelf());
        EXPECT_EQ(TextOf(f.table->potViews[1]->amountText.Get()), GameUtility::FormatNumber(100.0));
    }
    struct Case
    {
        int32_t seat;
        float height;
    };
    // The shown cards stand at a height that depends on the seat: 36 for seat 2 and 60 for seat 4.
    for (const Case& c : { Case{ 2, 36.0f }, Case{ 4, 60.0f } })
    {
        SCOPED_TRACE(c.seat);
        A2Fixture f;
        f.table->potViews[0]->potIndex = 0;
        f.table->potViews[0]->get_gameObject()->SetActive(true);
        WriteAmount(f.Seat(c.seat)->amountLabel.Get(), "300");
        LogCapture log;
        f.Reply(Winner(c.seat, 0, 500.0, 200.0));
        EXPECT_FLOAT_EQ(f.Seat(c.seat)->cards[2]->get_transform()->get_localPosition().y, c.height);
        EXPECT_TRUE(f.Seat(c.seat)->cards[2]->get_activeSelf());
        EXPECT_EQ(Utf8(f.Seat(c.seat)->cards[2]->get_name().Get()), CardNames::Build(14, 0));
        EXPECT_EQ(TextOf(f.Seat(c.seat)->thirdText.Get()), GameUtility::FormatNumber(200.0));
        EXPECT_EQ(GlobalSettings::jackpot, 5000.0);
        // The payout is kept as the chips after the win plus the amount won: 500 + 200 = 700. The
        // second reply for the same pot gives 600 + 300 - 700 = 200.
        EXPECT_EQ(f.table->potPayouts[0], 700.0);
        // A second winner of the same pot is paid less what the first one was.
        f.Reply(Winner(c.seat, 0, 600.0, 300.0));
        EXPECT_EQ(f.table->potPayouts[0], 600.0 + 300.0 - 700.0);
        EXPECT_EQ(log.Count(A2L::LitPotMissingLog), 0u);
        // No view holds pot 2, so the win is logged with the pot's number, once. The count of 0
        // just before shows that the pots that were found logged nothing.
        f.Reply(Winner(c.seat, 2, 600.0, 300.0));
        EXPECT_EQ(log.Count(std::string(A2L::LitPotMissingLog) + "2"), 1u);
        // The jackpot is global and the fixture's destructor leaves it alone, so it is put back by
        // hand.
        GlobalSettings::jackpot = 0.0;
    }
    {
        SCOPED_TRACE("an unknown notice shows its text localised and hides the overlay; the round end keeps the fold word");
        A2Fixture f;
        UIManager* manager = UIManager::GetInstance();
        // The overlay is raised first, so that the check further down can see the notice take it
        // down.
        manager->ShowLoading(false, false);
        const size_t shown = manager->messages.size();
        auto notice = Command(A2L::CmdNotice);
        notice->Put(std::string(A2L::Key2), std::string("table_closing"));
        f.Reply(notice);
        ASSERT_EQ(manager->messages.size(), shown + 1);
        EXPECT_EQ(manager->messages.back(), Localization::Get("table_closing"));
        EXPECT_FALSE(manager->IsLoadingShown());
        f.AddRemote("bob", 1);
        f.Seat(1)->storedName = "bob";
        f.Seat(2)->storedName = "eve";
        f.Reply(SeatReply(A2L::CmdFold, 1, 0.0, 0.0));
        const std::string folded = TextOf(f.Seat(1)->nameLabel.Get());
        // For a round end the 900 is the seat's new stack, shown on its amount label. The gain of
        // 40 comes under Key5, which SeatReply does not fill, so it is added here.
        auto roundEnd = SeatReply(A2L::CmdRoundEnd, 2, 900.0, 100.0);
        roundEnd->Put(std::string(A2L::Key5), 40.0);
        f.Reply(roundEnd);
        EXPECT_EQ(TextOf(f.Seat(1)->nameLabel.Get()), folded);
        EXPECT_EQ(TextOf(f.Seat(2)->nameLabel.Get()), "eve");
        EXPECT_EQ(TextOf(f.Seat(2)->amountLabel.Get()), GameUtility::FormatNumber(900.0));
        EXPECT_TRUE(f.Seat(2)->winnerNode->get_activeSelf());
        EXPECT_EQ(TextOf(f.Seat(2)->thirdText.Get()), GameUtility::FormatNumber(40.0)) << "the gain under the win is the bare figure";
        // A name longer than the streets' cut comes back in full (the scene keeps it on its plate).
        f.Seat(2)->storedName = "bot2@Royal Flush";
        f.Reply(roundEnd);
        EXPECT_EQ(TextOf(f.Seat(2)->nameLabel.Get()), "bot2@Royal Flush");
    }
}
// The winner's hand name shows over the hand it names only: the next hand takes it down, though
// its fade (four seconds, then one) is still running, and it stays down as the fade ends.
// A seat that takes two pots of a hand shows what the hand paid it (both pots), and under it
// its gain over the hand, the bare figure, against the stack it began the hand with: the second
// pot's reply once showed that pot alone over a 0 (the stack the first reply had written).
TEST(TableControllerA2, AWinnerOfTwoPotsShowsTheHandsWinAndItsGain)
{
    A2Fixture f;
    f.AddRemote("bob", 2);
    // This must be on the plate before the new hand, which keeps it as the stack bob starts with.
    // Lowering the label to 700 afterwards does not change the kept 1,000.
    WriteAmount(f.Seat(2)->amountLabel.Get(), "1,000");
    auto hand = Command(A2L::CmdNewHand);
    hand->Put(std::string(A2L::Key2), 2.0);
    hand->Put(std::string(A2L::Key4), 9.0);
    f.Reply(hand);
    // His bets of the hand leave 700 on his plate; the main pot and a side pot are his.
    WriteAmount(f.Seat(2)->amountLabel.Get(), "700");
    // The new hand cleared the pot views, so each pot is given its view again by hand before the
    // wins come.
    for (int32_t pot = 0; pot < 2; ++pot)
    {
        f.table->potViews[size_t(pot)]->potIndex = pot;
        f.table->potViews[size_t(pot)]->get_gameObject()->SetActive(true);
    }
    // The wins add up over the hand: 500 + 300 = 800. The gain is the final stack less the
    // starting one, 1,500 - 1,000 = 500, and not the sum of the pots, as 300 of the 800 were bob's
    // own bets.
    f.Reply(Winner(2, 0, 1500.0, 500.0));
    f.Reply(Winner(2, 1, 1500.0, 300.0));
    EXPECT_EQ(TextOf(f.Seat(2)->winText.Get()), std::string(A2L::LitWinMarkOpen) + GameUtility::FormatNumber(800.0));
    EXPECT_EQ(TextOf(f.Seat(2)->thirdText.Get()), GameUtility::FormatNumber(500.0));
    EXPECT_EQ(TextOf(f.Seat(2)->amountLabel.Get()), GameUtility::FormatNumber(1500.0));
    // The next hand starts its winnings afresh.
    f.Reply(hand);
    WriteAmount(f.Seat(2)->amountLabel.Get(), "1,400");
    f.table->potViews[0]->potIndex = 0;
    f.table->potViews[0]->get_gameObject()->SetActive(true);
    f.Reply(Winner(2, 0, 1600.0, 200.0));
    EXPECT_EQ(TextOf(f.Seat(2)->winText.Get()), std::string(A2L::LitWinMarkOpen) + GameUtility::FormatNumber(200.0));
    EXPECT_EQ(TextOf(f.Seat(2)->thirdText.Get()), GameUtility::FormatNumber(100.0));
    // A stack label that shows no number as the hand starts fails nothing: the net is then
    // against the stack shown when the win comes.
    WriteAmount(f.Seat(2)->amountLabel.Get(), "chips");
    f.Reply(hand);
    WriteAmount(f.Seat(2)->amountLabel.Get(), "1,500");
    f.Reply(Winner(2, 0, 1800.0, 300.0));
    EXPECT_EQ(TextOf(f.Seat(2)->thirdText.Get()), GameUtility::FormatNumber(300.0));
}

// A pot split between two seats comes as one reply per winner: both seats keep their winner's
// frame and badge with what each took (the second reply once took the first seat's marks down,
// its stack grown with no mark of a win); the next hand's first winner is marked alone.
TEST(TableControllerA2, EverySeatASplitPotPaysKeepsItsWinnersMarks)
{
    A2Fixture f;
    f.AddRemote("bob", 2);
    f.AddRemote("carol", 3);
    auto hand = Command(A2L::CmdNewHand);
    hand->Put(std::string(A2L::Key2), 2.0);
    hand->Put(std::string(A2L::Key4), 9.0);
    f.Reply(hand);
    f.table->potViews[0]->potIndex = 0;
    f.table->potViews[0]->get_gameObject()->SetActive(true);
    // Two replies name pot 0, one for each winner. The marks of the first must still stand after
    // the second.
    f.Reply(Winner(2, 0, 1150.0, 150.0));
    f.Reply(Winner(3, 0, 1150.0, 150.0));
    for (int32_t seat : { 2, 3 })
    {
        SCOPED_TRACE("seat " + std::to_string(seat));
        EXPECT_TRUE(f.Seat(seat)->winnerNode->get_activeSelf());
        EXPECT_TRUE(f.Seat(seat)->winnerBadge->get_activeSelf());
        EXPECT_EQ(TextOf(f.Seat(seat)->winText.Get()), std::string(A2L::LitWinMarkOpen) + GameUtility::FormatNumber(150.0));
    }
    f.Reply(hand);
    // Only seat 3 wins this hand. Seat 2's marks have to be gone by then, and it is the new hand
    // that takes them down, not the next winner.
    f.Reply(Winner(3, 0, 1300.0, 150.0));
    EXPECT_FALSE(f.Seat(2)->winnerNode->get_activeSelf()) << "the last hand's winner still marked";
    EXPECT_TRUE(f.Seat(3)->winnerNode->get_activeSelf());
}

TEST(TableControllerA2, TheWinnersHandNameGoesWithItsHand)
{
    A2Fixture f;
    f.AddRemote("bob", 2);
    f.table->potViews[0]->potIndex = 0;
    f.table->potViews[0]->get_gameObject()->SetActive(true);
    f.Reply(Winner(2, 0, 500.0, 200.0));
    ASSERT_TRUE(f.table->handNamePanel->get_activeSelf());
    // The label comes from the 8 at the start of the hand text, not from the words after it.
    EXPECT_EQ(TextOf(f.table->handNamePanel->get_transform()->GetChild(0)->GetComponent<ui::Text>().Get()), HandCategoryText::LabelFor(8));
    // Two seconds in, well within the four the name stands before it fades.
    f.scope.Frames(20, 0.1);
    EXPECT_TRUE(f.table->handNamePanel->get_activeSelf()) << "shown through the pause between hands";
    auto hand = Command(A2L::CmdNewHand);
    hand->Put(std::string(A2L::Key2), std::string("2"));
    hand->Put(std::string(A2L::Key4), 18.0);
    f.Reply(hand);
    EXPECT_FALSE(f.table->handNamePanel->get_activeSelf()) << "over the next hand's cards";
    // Four more seconds take the time past the five of the whole fade. The old fade ending then
    // must not bring the panel back or change it.
    f.scope.Frames(40, 0.1);
    EXPECT_FALSE(f.table->handNamePanel->get_activeSelf());
}

// The winner's banner fades whole, its image with its text, and a table tween still running on
// it ends with the fade.
TEST(TableControllerA2, TheHandNameBannerFadesWholeAndEndsItsTweens)
{
    A2Fixture f;
    api::GameObject* banner = f.table->handNamePanel.Get();
    // The fixture's banner has a text only. The image is added here, before the win, so that the
    // fade finds both.
    ScriptRef<ui::Image> image = banner->AddComponent<ui::Image>();
    f.AddRemote("bob", 2);
    f.table->potViews[0]->potIndex = 0;
    f.table->potViews[0]->get_gameObject()->SetActive(true);
    f.Reply(Winner(2, 0, 500.0, 200.0));
    ScriptRef<ui::Text> text = banner->get_transform()->GetChild(0)->GetComponent<ui::Text>();
    ASSERT_TRUE(banner->get_activeSelf());
    EXPECT_FLOAT_EQ(image->get_color().a, 1.0f);
    f.scope.Frames(45, 0.1); // shown 4 s, then half way through the fade
    // At 4.5 seconds the one-second fade is half done. The margin of 0.15 allows for the frame the
    // fade begins in; the text is held much closer to the image, as both must fade as one.
    EXPECT_NEAR(image->get_color().a, 0.5f, 0.15f);
    EXPECT_NEAR(text->get_color().a, image->get_color().a, 1e-4f);
    namespace args = GameKits::TableTweenArgs;
    // A growth of 100 seconds cannot end by itself within this test. If the scale stands still
    // after the fade, the fade ended it.
    GameKits::TweenArgs grow;
    grow.Set(args::kScale, GameKits::BoxVector3(api::Vector3(3.0f, 3.0f, 3.0f)).Get());
    grow.Set(args::kDuration, GameKits::BoxFloat(100.0f).Get());
    GameKits::TableTweenScaleTo(banner, grow);
    f.scope.Frames(10, 0.1);
    EXPECT_FALSE(banner->get_activeSelf());
    EXPECT_LE(image->get_color().a, 0.05f);
    const float scale = banner->get_transform()->get_localScale().x;
    f.scope.Frames(10, 0.1);
    EXPECT_EQ(banner->get_transform()->get_localScale().x, scale) << "the growth ended with the fade";
}

// The bets collected into the pot: each seat's chips move to the pot and then leave the felt
// (back to the pool), and the pot counts up to its amount; a seat without chips is left alone.
TEST(TableControllerA2, TheCollectedBetsLeaveTheFeltForThePot)
{
    A2Fixture f;
    std::vector<ScriptRef<api::Transform>> chips;
    // Two chips each at seats 1 and 3, while the seats between and around them have none. The
    // chips come from the pool and lie under the seat's stack, which is how the collection finds
    // them.
    for (size_t seat : { size_t(1), size_t(3) })
        for (int chip = 0; chip < 2; ++chip)
            chips.push_back(f.chipPool->Spawn(f.chipPrefab->get_transform().Get(), f.Seat(seat)->chipStack->get_transform().Get()));
    auto pots = Command(A2L::CmdPots);
    pots->Put(std::string(A2L::Key2), 1.0);
    pots->Put(std::string(A2L::Key3), 400.0);
    f.Reply(pots);
    // Three seconds are enough for the flight, the return of the chips and the count-up.
    f.scope.Frames(30, 0.1);
    for (const ScriptRef<api::Transform>& chip : chips)
    {
        EXPECT_TRUE(f.chipPool->IsDespawned(chip.Get())) << "the chip went back to the pool";
        EXPECT_FALSE(chip->get_gameObject()->get_activeInHierarchy()) << "the chip is off the felt";
    }
    // The stack itself has travelled: its local position is the way from seat 3's spot to the pot,
    // minus the spot's offset and 100 further down. It stays there until the next ResetHand puts
    // it back to zero.
    const api::Vector3 stack = f.Seat(3)->chipStack->get_transform()->get_localPosition();
    const api::Vector3 spot = ChipSpotOffset(3);
    EXPECT_FLOAT_EQ(stack.x, -spot.x) << "seat 3's stack went to the pot";
    EXPECT_FLOAT_EQ(stack.y, -spot.y - 100.0f);
    EXPECT_FLOAT_EQ(f.Seat(0)->chipStack->get_transform()->get_localPosition().x, 0.0f) << "a seat without chips stays";
    EXPECT_TRUE(f.table->potViews[0]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(TextOf(f.table->potViews[0]->amountText.Get()), GameUtility::FormatNumber(400.0));
}

// The pot's figure comes up in the frame its collected chips land, whatever the frames' length:
// in no frame are the chips gone from the felt while the pot still hides (they landed, and the
// pot's amount came a frame or more later).
TEST(TableControllerA2, ThePotsFigureShowsInTheFrameItsChipsLand)
{
    // From 60 frames a second to fewer than 4, so that the landing and the count-up fall at
    // different points within a frame each time.
    for (const double frame : { 1.0 / 60.0, 1.0 / 30.0, 0.1, 0.3 })
    {
        SCOPED_TRACE("frames of " + std::to_string(frame) + " s");
        A2Fixture f;
        std::vector<ScriptRef<api::Transform>> chips;
        for (int chip = 0; chip < 2; ++chip)
            chips.push_back(f.chipPool->Spawn(f.chipPrefab->get_transform().Get(), f.Seat(3)->chipStack->get_transform().Get()));
        auto pots = Command(A2L::CmdPots);
        pots->Put(std::string(A2L::Key2), 1.0);
        pots->Put(std::string(A2L::Key3), 400.0);
        f.Reply(pots);
        bool landed = false;
        // One frame at a time for about three seconds, up to the first frame in which no chip can
        // be seen. The pot is checked in that very frame, as running even one more would hide a
        // late figure.
        for (int i = 0; i < int(3.0 / frame) && !landed; ++i)
        {
            f.scope.Frames(1, frame);
            landed = std::none_of(chips.begin(), chips.end(), [](const ScriptRef<api::Transform>& chip) { return chip->get_gameObject()->get_activeInHierarchy(); });
            if (landed)
            {
                EXPECT_TRUE(f.table->potViews[0]->get_gameObject()->get_activeSelf()) << "frame " << i << ": the chips landed, the pot hides";
            }
        }
        // Without this the test would pass with no check made, if the chips stayed up for the
        // whole time.
        EXPECT_TRUE(landed) << "the chips never landed";
    }
}

// A seat whose chip stack is gone, or a pot without its amount text, is a broken table: the
// collection ends at that seat with the null-reference error, so later seats' chips stay and the
// pot is not counted up.
TEST(TableControllerA2, ABrokenSeatOrPotEndsTheCollection)
{
    for (bool brokenPot : { false, true })
    {
        SCOPED_TRACE(brokenPot ? "no amount text" : "no chip stack on seat 0");
        A2Fixture f;
        // The chip is at seat 3, behind the seat that is broken, so it tells whether the
        // collection got past seat 0.
        ScriptRef<api::Transform> chip = f.chipPool->Spawn(f.chipPrefab->get_transform().Get(), f.Seat(3)->chipStack->get_transform().Get());
        if (brokenPot)
            api::Object::DestroyImmediate(f.table->potViews[0]->amountText->get_gameObject().Get());
        else
            api::Object::DestroyImmediate(f.Seat(0)->chipStack->get_gameObject().Get());
        LogCapture log;
        auto pots = Command(A2L::CmdPots);
        pots->Put(std::string(A2L::Key2), 1.0);
        pots->Put(std::string(A2L::Key3), 400.0);
        // The reply itself does not throw: the collection runs on over later frames, and its error
        // reaches the log. That is why the log is caught and the frames are run before anything is
        // checked.
        f.Reply(pots);
        f.scope.Frames(30, 0.1);
        EXPECT_TRUE(log.Contains("NullReferenceException"));
        // With a pot that lacks its text the bets still fly and the chips return; only the
        // count-up fails. With seat 0's stack gone it ends before seat 3 is reached.
        EXPECT_EQ(f.chipPool->IsDespawned(chip.Get()), brokenPot) << "seat 3's chips fly only when every seat before it has its stack";
        EXPECT_FALSE(f.table->potViews[0]->get_gameObject()->get_activeSelf()) << "the pot is not counted up";
    }
}

// The chip pool is looked up by name: a table whose pool is gone fails a seat's arrival with the
// registry's key-not-found error instead of leaving its chips on the felt unnoticed.
TEST(TableControllerA2, ASeatWithoutTheChipPoolFailsWithKeyNotFound)
{
    for (bool pooled : { true, false })
    {
        SCOPED_TRACE(pooled ? "the pool is there" : "the pool is gone");
        A2Fixture f;
        // A chip lying at the seat before bob arrives; the sit-down clears the seat's stack and so
        // needs the pool.
        ScriptRef<api::Transform> chip = f.chipPool->Spawn(f.chipPrefab->get_transform().Get(), f.Seat(2)->chipStack->get_transform().Get());
        if (!pooled)
            GameKits::PoolRegistry::Remove(f.chipPool);
        // The error is caught by its class name, as it is raised as a runtime exception. The row
        // with a pool goes through the same call, to show that nothing else in it raises.
        const bindingstest::Raised raised = bindingstest::Catch([&] { f.Reply(Seated("bob", 2, 300.0)); });
        if (pooled)
        {
            EXPECT_FALSE(raised.raised) << raised.message;
            EXPECT_TRUE(f.chipPool->IsDespawned(chip.Get()));
        }
        else
        {
            EXPECT_EQ(raised.className, "System.Collections.Generic.KeyNotFoundException");
        }
    }
}

// The pots fly to the seat that takes them: a round end sends every pot on show whole (or, with
// none on show, the collect effect); a winner's pot goes whole when he is paid all it shows, and
// a share (its chips come back for the other winners) when less.
TEST(TableControllerA2, PotsMoveToTheirWinner)
{
    struct Case
    {
        const char* name;
        bool roundEnd;     // a round end, else a winner reply for pot 0
        bool potShown;     // pot 0 on show with two chips
        const char* shown; // pot 0's amount text
        // False has two meanings in the rows: with the collect effect the pot's chips are never
        // picked up, and with a share they return to the pot.
        bool chipsBack;    // pot 0's chips back in the pool after the move
    };
    const Case cases[] = {
        { "a round end takes the pot on show whole", true, true, "700", true },
        { "a round end without a pot on show flies the collect effect", true, false, "0", false },
        { "a winner paid all the pot shows takes it whole", false, true, "700", true },
        { "a winner paid less takes a share: the chips come back", false, true, "900", false },
    };
    // Far from the pot in both x and y, so a move towards the seat can be told apart from no move.
    const api::Vector3 seatAt{ 200.0f, -100.0f, 0.0f };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A2Fixture f;
        f.Seat(3)->get_transform()->set_localPosition(seatAt);
        PotView* pot = f.table->potViews[0].Get();
        pot->potIndex = 0;
        WriteAmount(pot->amountText.Get(), c.shown);
        pot->get_gameObject()->SetActive(c.potShown);
        ScriptRef<api::Transform> holder = pot->chipHolder->get_transform();
        std::vector<ScriptRef<api::Transform>> chips;
        for (int chip = 0; chip < 2; ++chip)
            chips.push_back(f.chipPool->Spawn(f.chipPrefab->get_transform().Get(), holder.Get()));
        if (c.roundEnd)
        {
            auto roundEnd = SeatReply(A2L::CmdRoundEnd, 3, 900.0, 100.0);
            roundEnd->Put(std::string(A2L::Key5), 40.0);
            f.Reply(roundEnd);
        }
        else
            f.Reply(Winner(3, 0, 500.0, 200.0)); // paid 700
        // The move has to have begun as soon as the reply returns, before any frame. With no pot
        // on show the collect effect must be up instead, so exactly one of the two runs. For the
        // winner rows 500 + 200 = 700 is paid: all of a pot that shows 700, and a share of one
        // that shows 900.
        EXPECT_EQ(bool(pot->moveRoutine), c.potShown) << "the pot view's move runs";
        EXPECT_EQ(f.table->collectEffect->get_activeSelf(), !c.potShown);
        ScriptRef<api::Transform> effect = f.table->collectEffect->get_transform();
        if (!c.potShown)
        {
            // The effect's stack of five chips takes off for the seat (a chip lands within 20 of it).
            f.scope.Frames(1, 0.0);
            ASSERT_EQ(effect->get_childCount(), ChipStackFlight::kChipCount);
            f.scope.Frames(4, 0.1);
            ScriptRef<api::Transform> first = effect->GetChild(0);
            EXPECT_NEAR(first->get_localPosition().x, seatAt.x, 20.0f);
            EXPECT_NEAR(first->get_localPosition().y, seatAt.y, 20.0f);
        }
        else
            f.scope.Frames(5, 0.1);
        if (c.potShown)
        {
            // After half a second the holder has to be more than a quarter of the way to (200,
            // -100), the other seats' directions being ruled out by the signs.
            EXPECT_GT(holder->get_position().x, 50.0f) << "the chips are on their way to the seat";
            EXPECT_LT(holder->get_position().y, -25.0f);
        }
        f.scope.Frames(10, 0.1);
        EXPECT_FALSE(pot->moveRoutine) << "the move has ended";
        // Whatever the kind of move, the holder must end at zero, or the chips of the next pot
        // would lie away from their place.
        EXPECT_FLOAT_EQ(holder->get_localPosition().x, 0.0f) << "the holder is back at rest";
        for (const ScriptRef<api::Transform>& chip : chips)
            EXPECT_EQ(f.chipPool->IsDespawned(chip.Get()), c.chipsBack) << "the whole pot's chips went back to the pool";
        if (!c.potShown)
        {
            f.scope.Frames(5, 0.1);
            EXPECT_FALSE(f.table->collectEffect->get_activeSelf()) << "the collect effect hides once its chips have flown";
        }
    }
}

// A pot's count-up waits for the bets' flight into it; a hand won meanwhile by the last seat in
// (the collect effect flies the chips to him) or a next hand begun leaves that pot off the felt:
// it showed the paid chips again, as if still to be won. Untouched, the pot shows.
TEST(TableControllerA2, APotPaidOrResetBeforeItsCountUpStaysOffTheFelt)
{
    struct Case
    {
        const char* name;
        // The second event comes 0.2 seconds after the pots reply, while the pot is still waiting
        // for its count-up. The untouched row proves that three seconds are long enough for the
        // pot to appear, and so gives the two hidden rows their meaning.
        int then; // 0 nothing, 1 a round end, 2 a next hand
        bool shown;
    };
    for (const Case& c : { Case{ "untouched", 0, true }, Case{ "a round end", 1, false }, Case{ "a next hand", 2, false } })
    {
        SCOPED_TRACE(c.name);
        A2Fixture f;
        auto pots = Command(A2L::CmdPots);
        pots->Put(std::string(A2L::Key2), 1.0);
        pots->Put(std::string(A2L::Key3), 150.0);
        f.Reply(pots);
        f.scope.Frames(2, 0.1);
        if (c.then == 1)
        {
            auto roundEnd = SeatReply(A2L::CmdRoundEnd, 3, 1050.0, 150.0);
            roundEnd->Put(std::string(A2L::Key5), 50.0);
            f.Reply(roundEnd);
            EXPECT_TRUE(f.table->collectEffect->get_activeSelf()) << "no pot on show: the collect effect flies";
        }
        else if (c.then == 2)
            f.table->ResetHand();
        f.scope.Frames(30, 0.1);
        EXPECT_EQ(f.table->potViews[0]->get_gameObject()->get_activeSelf(), c.shown);
        if (c.shown)
        {
            EXPECT_EQ(TextOf(f.table->potViews[0]->amountText.Get()), GameUtility::FormatNumber(150.0));
        }
    }
}

// Random data objects on the table: every command with random values (numbers, texts, nested
// objects) under the short keys. The runtime's failures end a reply with its error line; nothing
// else may happen (the sanitizer build runs this too).
TEST(TableControllerA2, RandomRepliesEndCleanly)
{
    A2Fixture f;
    // A fixed seed gives the same replies in every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::vector<std::string> commands;
    for (const auto& [command, number] : TableControllerA2::CommandTable())
        commands.push_back(command);
    // Sorted so that the seed picks the same commands whatever order the command table is walked
    // in.
    std::sort(commands.begin(), commands.end());
    // Added by hand, so that the balance prompt and two branches of the table-state reply are
    // reached as well.
    for (const char* extra : { A2L::CmdBalance, A2L::CmdStateBoard, A2L::CmdStatePots })
        commands.push_back(extra);
    const std::vector<std::string> keys = { A2L::Key2, A2L::Key3, A2L::Key4, A2L::Key5, A2L::Key6, A2L::Key7, A2L::Key8, A2L::Key9 };
    // Makes one random value. An object can hold further values, but at depth 2 the choice of an
    // object is no longer offered, so the nesting ends. The numbers go from -5 and the texts from
    // -2, which gives seats, ranks and counts on both sides of their valid range.
    std::function<LegacyValue(int)> value = [&](int depth) -> LegacyValue {
        switch (random() % (depth < 2 ? 5 : 4))
        {
        case 0: return LegacyValue(int32_t(random() % 20) - 5);
        case 1: return LegacyValue(double(random() % 100000) / 10.0);
        case 2: return LegacyValue(std::to_string(int(random() % 16) - 2));
        case 3: return LegacyValue(std::string(size_t(random() % 4), char('A' + random() % 26)));
        default:
        {
            auto nested = std::make_shared<LegacyDataObject>();
            for (int i = int(random() % 4); i > 0; --i)
                if (const std::string key = random() % 2 ? keys[random() % keys.size()] : std::to_string(random() % 6); nested->Get(key).IsNull())
                    nested->Put(key, value(depth + 1));
            return LegacyValue(nested);
        }
        }
    };
    LogCapture quiet;
    // All 300 replies go to one table, so each meets the state the earlier ones left behind,
    // including that of replies that failed half way.
    for (int round = 0; round < 300; ++round)
    {
        auto data = std::make_shared<LegacyDataObject>();
        data->Put(std::string(A2L::LitEmptyAmount), commands[random() % commands.size()]);
        // About one reply in eight also gets a reply family or a seat event, which sends it
        // through those handlers besides its command.
        if (random() % 8 == 0)
            data->Put(std::string(random() % 2 ? A2L::KeyReplyTo : A2L::KeySeatEvent),
                      std::string(random() % 2 ? A2L::CmdTableState : A2L::CmdSitDownReply));
        for (int i = int(random() % 6); i > 0; --i)
            if (const std::string& key = keys[random() % keys.size()]; data->Get(key).IsNull())
                data->Put(key, value(0));
        // A runtime failure is turned into a log line and the loop goes on. Any other kind of
        // failure gets through and ends the test.
        tablebsteps::RunLoggingFailure([&] { f.Reply(data); });
    }
    SUCCEED();
}
} // namespace tablecontrollera2tests

namespace tablecontrollera2tests
{
// Two cards as pairs of rank and suit, in text: the ace of suit 0 under Key3 and Key4, and the ten
// of suit 1 under Key5 and Key6. Key2 is the seat they belong to.
LegacyDataObjectPtr HoleCards(int32_t seat)
{
    auto data = Command(A2L::CmdHoleCards);
    data->Put(std::string(A2L::Key2), double(seat));
    data->Put(std::string(A2L::Key3), std::string("14"));
    data->Put(std::string(A2L::Key4), std::string("0"));
    data->Put(std::string(A2L::Key5), std::string("10"));
    data->Put(std::string(A2L::Key6), std::string("1"));
    return data;
}

// The hole cards face up at the local player's own seat from the deal; the others still in hold
// theirs face down.
TEST(TableControllerA2, TheOwnHoleCardsShowFaceUpFromTheDeal)
{
    struct Case
    {
        const char* name;
        bool seated;
        int32_t cardsSeat;
        bool faceUp;
    };
    const Case cases[] = {
        { "his own seat's cards", true, 2, true },
        { "a watcher's reply for that seat", false, 2, false },
        { "another seat's cards", true, 4, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A2Fixture f;
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = c.seated;
        // His number is 2 in all three rows, also where he is not seated. The second row thus
        // shows that a matching number alone must not turn the cards up.
        local->SetNumber(2);
        f.AddRemote("bob", 4);
        f.Seat(4)->cardBacks->SetActive(false);
        f.Reply(HoleCards(c.cardsSeat));
        SeatView* seat = f.Seat(size_t(c.cardsSeat));
        EXPECT_EQ(seat->cards[0]->get_activeSelf(), c.faceUp);
        EXPECT_EQ(seat->cards[1]->get_activeSelf(), c.faceUp);
        // The face is set in every row, also where the card stays hidden: showing a card and
        // giving it its face are separate steps. The index is (14 - 2) * 4 + 0 = 48.
        EXPECT_EQ(seat->cards[0]->GetComponent<ui::Image>()->get_sprite().Get(), f.sprites[size_t((14 - 2) * 4 + 0)].Get()) << "the ace's face";
        EXPECT_EQ(f.Seat(4)->cardBacks->get_activeSelf(), c.faceUp) << "the other player's backs";
        // A new hand takes them away again.
        f.table->ResetHand();
        EXPECT_FALSE(seat->cards[0]->get_activeSelf());
    }
}

// Adds the seat frames and the looks they switch between, which the plain fixture leaves out. Each
// look has a sprite of its own, so comparing pointers tells which one a frame has.
struct FramedFixture : A2Fixture
{
    FramedFixture()
    {
        table->idleFrame = scope.MakeObject("Idle")->AddComponent<ui::Image>();
        table->idleFrame->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        table->ownTurnFrame = scope.MakeObject("Own")->AddComponent<ui::Image>();
        table->ownTurnFrame->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        table->otherTurnFrame = api::NewScriptObject<api::Sprite>();
        for (int i = 0; i < 6; ++i)
            table->seatFrames.push_back(scope.MakeObject("Frame")->AddComponent<ui::Image>());
    }
    api::Sprite* Look(int i) { return table->seatFrames[size_t(i)]->get_sprite().Get(); }
};

// A seat's frame is drawn round a taken seat or a free seat's sit button only: once the local
// player sits the free seats lose their buttons and draw nothing (their bare frames read as blank
// plates), and a seat its player leaves goes the same way, through every reply that frames seats.
TEST(TableControllerA2, OnlyTakenSeatsAndSitButtonsDrawTheirFrames)
{
    FramedFixture f;
    PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(5000.0);
    f.Reply(Seated("bob", 2, 300.0));
    f.Reply(Seated("eve", 4, 300.0));
    // Draws the six frames as a row of characters, seat 0 first, so one comparison covers every
    // seat and a failure shows the whole table.
    auto drawn = [&f] {
        std::string frames;
        for (size_t i = 0; i < 6; ++i)
            frames += f.table->seatFrames[i]->get_enabled() ? 'x' : '.';
        return frames;
    };
    EXPECT_EQ(drawn(), "xxxxxx") << "free seats show their sit buttons";
    // Taken now are 1, 2 and 4. The free seats 0, 3 and 5 lose their buttons when he sits down,
    // and their frames with them.
    f.Reply(Seated("me", 1, 400.0));
    EXPECT_EQ(drawn(), ".xx.x.");
    auto turn = Command(A2L::CmdTurn);
    turn->Put(std::string(A2L::Key2), 2.0);
    turn->Put(std::string(A2L::Key4), std::string("15"));
    f.Reply(turn);
    EXPECT_EQ(drawn(), ".xx.x.") << "a turn frames the taken seats alone";
    // Seat 4 is free but gets no sit button, as the local player is seated, so its frame goes. The
    // reset that follows must not bring it back.
    f.Reply(StoodUp("eve"));
    EXPECT_EQ(drawn(), ".xx...");
    f.table->ResetHand();
    EXPECT_EQ(drawn(), ".xx...");
}

TEST(TableControllerA2, TheActingSeatsFrameShowsWhoseTurnItIs)
{
    FramedFixture f;
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // He has a number but is not seated yet. The first turn goes to another seat, so it takes the
    // look for others.
    local->SetNumber(0);
    auto turn = [](int32_t seat) {
        auto data = Command(A2L::CmdTurn);
        data->Put(std::string(A2L::Key2), double(seat));
        data->Put(std::string(A2L::Key4), std::string("15"));
        return data;
    };
    f.Reply(turn(3));
    EXPECT_EQ(f.Look(3), f.table->otherTurnFrame.Get());
    EXPECT_TRUE(f.table->seatFrames[3]->get_enabled());
    // The seats that do not act keep their normal frame on show.
    for (int i : { 0, 1, 2, 4, 5 })
    {
        EXPECT_EQ(f.Look(i), f.table->idleFrame->get_sprite().Get()) << i;
        EXPECT_TRUE(f.table->seatFrames[size_t(i)]->get_enabled()) << i;
    }
    // The local player's own turn takes the own look; the last actor's frame goes idle.
    local->seated = true;
    f.table->betInfoChanged = false;
    f.Reply(turn(0));
    EXPECT_EQ(f.Look(0), f.table->ownTurnFrame->get_sprite().Get());
    EXPECT_EQ(f.Look(3), f.table->idleFrame->get_sprite().Get());
    // The acting seat is back in its normal frame once it answers (the turn is over: the pause
    // before the showdown and an all-in hand's board follow the last call), the round ends or the
    // hand is won.
    auto roundEnd = SeatReply(A2L::CmdRoundEnd, 1, 900.0, 100.0);
    roundEnd->Put(std::string(A2L::Key5), 40.0);
    // Each entry must bring seat 3 back to idle. The last two name seat 1, so the frame cannot
    // depend on the reply being about the seat that was acting.
    const std::pair<const char*, LegacyDataObjectPtr> ends[] = {
        { "a check", SeatReply(A2L::CmdCall, 3, 0.0, 500.0) },
        { "an all in", SeatReply(A2L::CmdAllIn, 3, 500.0, 0.0) },
        { "a fold", SeatReply(A2L::CmdFold, 3, 0.0, 0.0) },
        { "the round's end", roundEnd },
        { "the winner", Winner(1, 0, 900.0, 100.0) },
    };
    for (const auto& [name, reply] : ends)
    {
        SCOPED_TRACE(name);
        // The turn is given again before each entry, or after the first one the frame would
        // already be idle and the rest would prove nothing.
        f.Reply(turn(3));
        ASSERT_EQ(f.Look(3), f.table->otherTurnFrame.Get());
        f.Reply(reply);
        EXPECT_EQ(f.Look(3), f.table->idleFrame->get_sprite().Get());
    }
    // A new hand leaves every seat in its normal frame (drawn or not as its seat is taken).
    f.table->ResetHand();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.Look(i), f.table->idleFrame->get_sprite().Get()) << i;
}

// The answers chosen ahead of a turn show while another seat acts and stay up until the round's
// end or the winner takes them down: the showdown's reply and every street's pots leave them.
TEST(TableControllerA2, ThePreSelectedAnswersGoWithTheRoundsEndAndTheWinner)
{
    auto pots = [] {
        auto data = Command(A2L::CmdPots);
        data->Put(std::string(A2L::Key2), 1.0);
        data->Put(std::string("3"), 200.0);
        return data;
    };
    auto showdown = [] {
        auto records = std::make_shared<LegacyDataObject>();
        const double values[5] = { 3, 14, 0, 13, 0 };
        for (int k = 0; k < 5; ++k)
            records->Put(std::to_string(k + 2), values[k]);
        auto data = Command(A2L::CmdShowdown);
        data->Put(std::string(A2L::Key2), records);
        return data;
    };
    auto roundEnd = SeatReply(A2L::CmdRoundEnd, 3, 900.0, 100.0);
    roundEnd->Put(std::string(A2L::Key5), 40.0);
    struct Case
    {
        const char* name;
        LegacyDataObjectPtr reply;
        // How many board places are switched on before the reply: the same pots reply is tried
        // with four and with five cards out, as it closes every street.
        int boardCards;
        bool shown;
    };
    const Case cases[] = {
        { "the showdown", showdown(), 3, true },
        { "the river's pots", pots(), 5, true },
        { "the turn's pots", pots(), 4, true },
        { "the round's end", roundEnd, 0, false },
        { "the winner", Winner(3, 0, 900.0, 100.0), 5, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A2Fixture f;
        for (int j = 0; j < c.boardCards; ++j)
            f.table->boardCards->get_transform()->GetChild(j)->get_gameObject()->SetActive(true);
        f.AddRemote("bob", 3);
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = true;
        local->SetNumber(1);
        f.table->localSeatIndex = 1;
        f.table->cardsShown = true;
        auto turn = Command(A2L::CmdTurn);
        turn->Put(std::string(A2L::Key2), 3.0);
        turn->Put(std::string(A2L::Key4), std::string("15"));
        // The turn belongs to seat 3 while he sits at 1, which is what brings the panel up. The
        // ASSERT makes sure of it, or a row that expects it hidden would pass without cause.
        f.Reply(turn);
        ASSERT_TRUE(f.table->preActionPanel->get_activeSelf());
        f.Reply(c.reply);
        EXPECT_EQ(f.table->preActionPanel->get_activeSelf(), c.shown);
    }
}

// The local player's answer marks his seat at once (before the server's reply comes): its frame,
// which is the seat's action image, takes the action mark's look in place of the own turn's.
// The local player's turn as the server gives it: the turn, then his own limits (what a call
// puts in). The call button is labelled from those limits, never from an earlier reply's bet.
TEST(TableControllerA2, TheCallButtonSaysWhatThisTurnCosts)
{
    struct Case
    {
        const char* name;
        // This call is what currentBet holds when the turn begins. The first two rows have a bet
        // there and nothing to call, so a label made from it would name an amount where a check is
        // due.
        double earlierBet; // another seat's call just before the turn
        double toCall;     // this turn's limits
        std::string label;
    };
    const std::string check = UpperCaseRoot(Localization::Get(A2L::TextCheck));
    const std::string call = UpperCaseRoot(Localization::Get(A2L::CmdCall)) + A2L::LitResultSeparator;
    const Case cases[] = {
        { "the big blind after a call of his blind checks", 100.0, 0.0, check },
        { "an unbet street after a called one checks", 400.0, 0.0, check },
        { "a raise to call shows its whole amount", 100.0, 1350.0, call + "1,350" },
        { "a call of the big blind", 100.0, 100.0, call + "100" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A2Fixture f;
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = true;
        local->SetNumber(1);
        // More than any amount to call in the rows, so that none of them turns into an all in.
        local->SetAmount2(9000.0);
        local->currentBetAmount = 100.0;
        f.table->localSeatIndex = 1;
        f.table->firstActionPending = false;
        // The fixture starts these toggles on; here they are off, as ResetHand leaves them at the
        // start of a hand.
        for (ui::Toggle* toggle : { f.table->autoOption1Toggle.Get(), f.table->autoOption2Toggle.Get(), f.table->autoOption3Toggle.Get() })
            toggle->set_isOn(false);
        f.table->actionPanel->SetActive(false);
        f.Reply(SeatReply(A2L::CmdCall, 2, c.earlierBet, 5000.0));
        auto turn = Command(A2L::CmdTurn);
        turn->Put(std::string(A2L::Key2), 1.0);
        turn->Put(std::string(A2L::Key4), std::string("15"));
        // The turn comes before its limits, as two replies with frames in between. The label is
        // read after the second, when the cost of this turn is known.
        f.Reply(turn);
        f.scope.Frames(2, 0.02);
        auto limits = Command(A2L::CmdBetLimits);
        limits->Put(std::string(A2L::Key2), c.toCall);
        limits->Put(std::string(A2L::Key3), 200.0);
        limits->Put(std::string(A2L::Key4), 9000.0);
        f.Reply(limits);
        f.scope.Frames(2, 0.02);
        EXPECT_TRUE(f.table->actionPanel->get_activeSelf());
        EXPECT_EQ(TextOf(f.table->callButtonLabel.Get()), c.label);
    }
}

// Once the local player's answer is on the table the answer controls go; another seat's answer
// leaves them to him.
TEST(TableControllerA2, TheOwnAnswerTakesTheAnswerControlsDown)
{
    struct Case
    {
        const char* name;
        const char* command;
        int32_t seat;
        // True for another seat's answer: the command is the same, and only the seat in it tells
        // whether the controls have done their work.
        bool controlsStay;
    };
    const Case cases[] = {
        { "his call", A2L::CmdCall, 1, false },
        { "his raise", A2L::CmdBetPlaced, 1, false },
        { "his fold", A2L::CmdFold, 1, false },
        { "his all in", A2L::CmdAllIn, 1, false },
        { "another seat's call", A2L::CmdCall, 2, true },
        { "another seat's raise", A2L::CmdBetPlaced, 2, true },
        { "another seat's fold", A2L::CmdFold, 2, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A2Fixture f;
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = true;
        local->SetNumber(1);
        local->SetAmount2(9000.0);
        f.table->localSeatIndex = 1;
        f.table->firstActionPending = false;
        f.table->currentBet = 1350.0;
        f.table->BeginOwnTurn(1, 10.0f);
        // The raise panel is opened by hand, so that both the panel and the action controls are up
        // when the answer arrives.
        f.table->betPanel->get_gameObject()->SetActive(true);
        ASSERT_TRUE(f.table->actionPanel->get_activeSelf());
        // The figures are those of a call of 1,350 out of his 9,000 chips, which leaves 7,650.
        f.Reply(SeatReply(c.command, c.seat, 1350.0, 7650.0));
        EXPECT_EQ(f.table->actionPanel->get_activeSelf(), c.controlsStay);
        EXPECT_EQ(f.table->betPanel->get_gameObject()->get_activeSelf(), c.controlsStay);
        UIManager::GetInstance()->HideLoading(true);
    }
}

TEST(TableControllerA2, TheOwnAnswerMarksTheOwnSeat)
{
    struct Case
    {
        const char* name;
        void (*answer)(TableControllerA2&);
        int32_t number;  // the local player's seat number
        bool marked;
    };
    const Case cases[] = {
        { "a call", [](TableControllerA2& t) { t.SendCall(); }, 2, true },
        { "a fold", [](TableControllerA2& t) { t.SendFold(); }, 2, true },
        { "the raise panel opened", [](TableControllerA2& t) { t.OpenRaisePanel(); }, 2, true },
        { "a watcher's fold marks no seat", [](TableControllerA2& t) { t.SendFold(); }, -1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FramedFixture f;
        // Makes the frame and the action image one object. The mark then replaces the sprite of
        // the frame, and that is what the test looks at.
        for (int i = 0; i < 6; ++i)
            f.Seat(size_t(i))->actionImage = f.table->seatFrames[size_t(i)]->get_gameObject();
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->SetNumber(2);
        local->seated = true;
        f.table->ShowTurnFrames(2);
        ASSERT_EQ(f.Look(2), f.table->ownTurnFrame->get_sprite().Get());
        // Changed only after seat 2 has its own-turn look, so the watcher's row starts from the
        // same frames as the others and must leave them alone.
        local->SetNumber(c.number);
        c.answer(*f.table);
        EXPECT_EQ(f.Look(2), c.marked ? f.table->actionMarker->get_sprite().Get() : f.table->ownTurnFrame->get_sprite().Get());
        for (int i : { 0, 1, 3, 4, 5 })
            EXPECT_EQ(f.Look(i), f.table->idleFrame->get_sprite().Get()) << i;
    }
}

TEST(TableControllerA2, RaisingNeedsSomeoneToRaiseAndLimits)
{
    // bob is the only opponent, so a single thing about him decides the row. Each row after the
    // first changes one point of a raise that would be allowed: folded, all in, no limits, no
    // chips, or joined during the round.
    struct Case
    {
        const char* name;
        bool folded, allIn, joinedMidRound;
        double chips, minRaise, maxRaise;
        bool canRaise;
    };
    const Case cases[] = {
        { "an opponent with chips and limits", false, false, false, 500.0, 20.0, 400.0, true },
        { "the only opponent folded", true, false, false, 500.0, 20.0, 400.0, false },
        { "the only opponent is all in", false, true, false, 500.0, 20.0, 400.0, false },
        { "no limits", false, false, false, 500.0, 0.0, 0.0, false },
        { "the opponent has no chips left", false, false, false, 0.0, 20.0, 400.0, false },
        { "the opponent joined mid-round", false, false, true, 500.0, 20.0, 400.0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        A2Fixture f;
        f.AddRemote("bob", 3);
        PlayerInfo* bob = PlayerRegistry::GetInstance()->FindPlayerByName("bob");
        bob->SetOption1(c.folded);
        bob->SetAmount2(c.chips);
        f.Seat(3)->allInMark = c.allIn;
        f.Seat(3)->joinedMidRound = c.joinedMidRound;
        f.table->minRaise = c.minRaise;
        f.table->maxRaise = c.maxRaise;
        EXPECT_EQ(f.table->CanRaise(), c.canRaise);
        // The local player's turn with nothing to call: the raise control shows at the turn's
        // start, and its button takes a press exactly when a raise is possible.
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = true;
        local->SetNumber(1);
        f.table->localSeatIndex = 1;
        f.table->firstActionPending = false;
        f.table->currentBet = 0.0;
        ui::Button* raise = f.table->raiseControl->GetComponent<ui::Button>().Get();
        f.table->raiseControl->get_gameObject()->SetActive(false);
        // Set to the opposite of what is expected, and the control hidden, so BeginOwnTurn must
        // write both for the checks below to hold.
        raise->set_interactable(!c.canRaise);
        f.table->BeginOwnTurn(1, 10.0f);
        EXPECT_EQ(TextOf(f.table->callButtonLabel.Get()), UpperCaseRoot(Localization::Get(A2L::TextCheck)));
        // The control shows even when no raise is possible; there only its button refuses the
        // press. This differs from a bet that takes all his chips, where the control itself is
        // hidden.
        EXPECT_TRUE(f.table->raiseControl->get_gameObject()->get_activeSelf());
        EXPECT_EQ(raise->get_interactable(), c.canRaise);
    }
}

TEST(TableControllerA2, SoundAndTopUpLabels)
{
    A2Fixture f;
    f.table->soundOn = true;
    f.table->ToggleSound();
    EXPECT_FALSE(f.table->soundOnIcon->get_activeSelf());
    EXPECT_TRUE(f.table->soundOffIcon->get_activeSelf());
    f.table->ToggleSound();
    EXPECT_TRUE(f.table->soundOnIcon->get_activeSelf());

    // The chosen amount's label is lit; the others plain; none chosen: all plain.
    f.table->buyInOption1Toggle->set_isOn(false);
    f.table->buyInOption2Toggle->set_isOn(true);
    // Two toggles are on at once, which the panel's own use would not need. Only the second option
    // may be lit, so the labels follow one choice and not each toggle by itself.
    f.table->buyInOption3Toggle->set_isOn(true);
    f.table->UpdateTopUpLabels();
    auto colourOf = [](ui::Toggle* toggle) {
        return toggle->get_transform()->Find(ScriptStringNew(A2L::ObjToggleLabel).Get())->GetComponent<ui::Text>()->get_color();
    };
    // The green part tells the two colours apart: 231 for the lit label and 101 for a plain one.
    EXPECT_NEAR(colourOf(f.table->buyInOption2Toggle.Get()).g, 231.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(colourOf(f.table->buyInOption1Toggle.Get()).g, 101.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(colourOf(f.table->buyInOption3Toggle.Get()).g, 101.0f / 255.0f, 1e-5f);
    f.table->chargeText = f.NewText("Charge");
    // After the call the toggles are off and the charge text is hidden, but the labels keep their
    // colours until UpdateTopUpLabels runs again, hence the second call.
    EXPECT_TRUE(f.table->ClearTopUpToggles());
    EXPECT_FALSE(f.table->buyInOption2Toggle->get_isOn());
    EXPECT_FALSE(f.table->chargeText->get_gameObject()->get_activeSelf());
    f.table->UpdateTopUpLabels();
    EXPECT_NEAR(colourOf(f.table->buyInOption2Toggle.Get()).g, 101.0f / 255.0f, 1e-5f);
    f.table->buyInPanel->SetActive(true);
    f.table->CloseTopUpPanel();
    EXPECT_FALSE(f.table->buyInPanel->get_activeSelf());
}

// The menu's animator has no closing clip: the menu button's second press hides the menu.
TEST(TableControllerA2, TheMenuButtonShowsAndHidesTheMenu)
{
    A2Fixture f;
    ScriptRef<api::GameObject> menu = f.scope.MakeObject("Menu");
    f.table->menuAnimator = menu->AddComponent<api::Animator>();
    menu->SetActive(false);
    f.table->menuOpen = false;
    // Four presses, so that both opening and closing are seen a second time, each from the state
    // the other left.
    for (const bool open : { true, false, true, false })
    {
        f.table->ToggleMenu();
        EXPECT_EQ(f.table->menuOpen, open);
        EXPECT_EQ(menu->get_activeSelf(), open) << "the menu is seen only while it is open";
    }
}

TEST(TableControllerA2, TheMediaSwitchAndItsCaption)
{
    A2Fixture f;
    ScriptRef<api::GameObject> surface = f.scope.MakeObject("Surface");
    f.table->mediaImage = surface->AddComponent<ui::RawImage>();
    f.table->mediaPlayer = surface->AddComponent<mediaplayer::MediaPlayer>();
    f.table->mediaFrame = f.scope.MakeObject("Frame");
    f.table->mediaFrame->SetActive(false);
    f.table->mediaLabel = f.NewText("Caption");
    f.table->mediaLabelHolder = f.table->mediaLabel->get_transform();
    // The first press must therefore switch the media off: the picture becomes transparent and its
    // frame shows, while the caption takes the off text and hides.
    f.table->mediaOn = true;
    f.table->ToggleMedia();
    EXPECT_EQ(TextOf(f.table->mediaLabel.Get()), A2L::TextMediaOff);
    EXPECT_FALSE(f.table->mediaLabel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(f.table->mediaImage->get_color().a, 0.0f);
    EXPECT_TRUE(f.table->mediaFrame->get_activeSelf());
    f.table->ToggleMedia();
    EXPECT_EQ(TextOf(f.table->mediaLabel.Get()), A2L::TextMediaOn);
    EXPECT_TRUE(f.table->mediaLabel->get_gameObject()->get_activeSelf());

    // The stream's event clears the surface; 3 s later the surface is back and the caption and
    // frame time out.
    f.table->mediaImage->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 1.0f });
    // The surface goes transparent in the call itself. Bringing it back and hiding the caption and
    // frame are left to a wait of three seconds.
    f.table->OnMediaEvent();
    EXPECT_EQ(f.table->mediaImage->get_color().a, 0.0f);
    f.scope.Frames(20, 0.1);
    EXPECT_TRUE(f.table->mediaFrame->get_activeSelf()) << "not yet at 2 s";
    // Another 1.5 seconds, 3.5 in all, which is past the wait. The check at 2 seconds and this one
    // together hold the time between them.
    f.scope.Frames(15, 0.1);
    EXPECT_EQ(f.table->mediaImage->get_color().a, 1.0f);
    EXPECT_FALSE(f.table->mediaLabel->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.table->mediaFrame->get_activeSelf());

    // An event of a stream that is gone changes nothing and starts no time-out.
    f.table->mediaFrame->SetActive(true);
    // With the player gone the event must do nothing at all. The picture stays opaque, and the
    // frame is still up after four seconds, so no wait was started either.
    api::Object::DestroyImmediate(f.table->mediaPlayer.Get());
    f.table->OnMediaEvent();
    EXPECT_EQ(f.table->mediaImage->get_color().a, 1.0f);
    f.scope.Frames(40, 0.1);
    EXPECT_TRUE(f.table->mediaFrame->get_activeSelf());
}

TEST(TableControllerA2, AFoldThrowsTheSeatsCardsToTheMuck)
{
    A2Fixture f;
    f.table->muckPoint = f.scope.MakeObject("Muck");
    f.table->muckPoint->get_transform()->set_position(api::Vector3{ 0.0f, -70.0f, 0.0f });
    f.table->cardBackPrefab = f.scope.MakeObject("MuckCard");
    f.table->cardBackPrefab->SetActive(false);
    f.AddRemote("bob", 4);
    // The backs on show are what the fold throws; a seat without them has no cards to give up.
    f.Seat(4)->cardBacks->SetActive(true);
    auto fold = Command(A2L::CmdFold);
    fold->Put(std::string(A2L::Key2), 4.0);
    // The pool's children are counted before the fold, as the two thrown cards have to turn up
    // there when they have landed.
    const size_t before = f.chipPool->get_transform()->get_childCount();
    f.Reply(fold);
    // 0.15 seconds in, the cards hang under the seat's marker; after 0.6 more they have landed and
    // left it.
    f.scope.Frames(3, 0.05);
    api::Transform* plate = f.Seat(4)->occupiedMarker->get_transform().Get();
    EXPECT_EQ(plate->get_childCount(), 2) << "two cards in flight from the seat";
    f.scope.Frames(12, 0.05);
    EXPECT_EQ(plate->get_childCount(), 0) << "both landed and went back to the pool";
    EXPECT_GE(f.chipPool->get_transform()->get_childCount(), int32_t(before) + 2);
    // A seat that showed no cards throws nothing.
    f.Reply(fold);
    f.scope.Frames(3, 0.05);
    EXPECT_EQ(plate->get_childCount(), 0);

    // A scene without a muck point throws nothing, and the fold is done all the same.
    f.table->muckPoint = nullptr;
    f.AddRemote("cy", 2);
    f.Seat(2)->cardBacks->SetActive(true);
    f.Seat(2)->foldMarker->SetActive(false);
    // Put to 0 so that the fold sound found at the end must come from this second player's fold.
    SoundController::GetInstance()->lastSound = 0;
    auto other = Command(A2L::CmdFold);
    other->Put(std::string(A2L::Key2), 2.0);
    LogCapture log;
    f.Reply(other);
    f.scope.Frames(3, 0.05);
    EXPECT_FALSE(log.Contains("Exception")) << "the fold ends without a failure";
    EXPECT_EQ(f.Seat(2)->occupiedMarker->get_transform()->get_childCount(), 0);
    EXPECT_FALSE(f.Seat(2)->cardBacks->get_activeSelf());
    EXPECT_TRUE(f.Seat(2)->foldMarker->get_activeSelf());
    EXPECT_TRUE(PlayerRegistry::GetInstance()->FindPlayerByName("cy")->GetOption1());
    EXPECT_EQ(SoundController::GetInstance()->lastSound, A2L::kSoundFold);
}
} // namespace tablecontrollera2tests

namespace tablecontrollera2tests
{
TEST(TableControllerA2, TheQuickButtonsAnswerNothingOnceTheHandEnded)
{
    // Both rows press the same button. The one during the hand proves that the press does send a
    // request, without which the other row would show nothing.
    for (const bool ended : { false, true })
    {
        SCOPED_TRACE(ended ? "after the hand" : "during the hand");
        A2Fixture f;
        UIManager* manager = UIManager::GetInstance();
        manager->screenCounter = 0;
        f.table->betPanel->get_gameObject()->SetActive(false);
        f.table->handEnded = ended;
        // The shared manager keeps its count between tests, so the difference is compared. The
        // overlay is hidden afterwards for the same reason.
        const int32_t shows = manager->loadingShows;
        f.table->OnCallButton();
        f.scope.Frames(2, 0.02);
        EXPECT_EQ(manager->loadingShows, shows + (ended ? 0 : 1)) << "the request's wait shows only when one is sent";
        manager->HideLoading(true);
        manager->screenCounter = 0;
    }
}
} // namespace tablecontrollera2tests

namespace tablecontrollera2tests
{
TEST(TableControllerA2, ARefusedSitDownShowsOneNotice)
{
    A2Fixture f;
    UIManager* manager = UIManager::GetInstance();
    const size_t before = manager->messages.size();
    auto refused = Command(A2L::CmdNotice);
    // The reply is both a sit-down answer and a notice, so two handlers see it. OnSitDownReply
    // returns on the notice command without a word, and the general dispatch shows the text; the
    // list therefore grows by one and not by two.
    refused->Put(std::string(A2L::KeySeatEvent), std::string(A2L::CmdSitDownReply));
    refused->Put(std::string(A2L::Key2), std::string(A2L::TextSitRefused));
    f.Reply(refused);
    ASSERT_EQ(manager->messages.size(), before + 1);
    EXPECT_EQ(manager->messages.back(), Localization::Get(A2L::TextSitRefused));
    EXPECT_FALSE(manager->IsLoadingShown());
}
} // namespace tablecontrollera2tests

namespace tablecontrollera2tests
{
// The table's own top bar takes the player header's place; the lobby gives it back.
TEST(TableControllerA2, TheTableHidesThePlayerHeaderTheLobbyShowsItAgain)
{
    A2Fixture f;
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::GameObject> bar = f.scope.MakeObject("HeaderBar");
    ScriptRef<api::GameObject> balance = f.scope.MakeObject("Balance");
    ScriptRef<api::GameObject> avatar = f.scope.MakeObject("Avatar");
    // The manager outlives this test, so it is lent three objects here and given empty handles at
    // the end, before the scope destroys them.
    manager->headerObject1 = bar;
    manager->headerObject2 = balance;
    manager->secondaryObject = avatar;
    // Setup and Teardown are called directly, since no frame runs here to start the table.
    f.table->Setup();
    EXPECT_FALSE(bar->get_activeSelf());
    EXPECT_FALSE(balance->get_activeSelf());
    EXPECT_FALSE(avatar->get_activeSelf());
    manager->ShowPlayerHeader(true);
    EXPECT_TRUE(bar->get_activeSelf());
    EXPECT_TRUE(balance->get_activeSelf());
    f.table->Teardown();
    manager->headerObject1 = ScriptRef<api::GameObject>();
    manager->headerObject2 = ScriptRef<api::GameObject>();
    manager->secondaryObject = ScriptRef<api::GameObject>();
}
} // namespace tablecontrollera2tests

namespace tablecontrollera2tests
{
// The table plays its stream at start-up and listens to it: the first frame shown clears the
// surface and times the caption out; later frames of the same play change nothing.
TEST(TableControllerA2, TheStreamsFirstFrameClearsTheSurfaceAndTimesTheCaptionOut)
{
    A2Fixture f;
    ScriptRef<api::GameObject> surface = f.scope.MakeObject("Surface");
    f.table->mediaImage = surface->AddComponent<ui::RawImage>();
    f.table->mediaPlayer = surface->AddComponent<mediaplayer::MediaPlayer>();
    f.table->mediaFrame = f.scope.MakeObject("Frame");
    f.table->mediaLabel = f.NewText("Caption");
    f.table->mediaLabelHolder = f.table->mediaLabel->get_transform();
    // Nothing listens to the stream until the table has started, so one frame is run before the
    // first event is sent.
    f.scope.Frames(1, 0.1); // the table's start

    f.table->mediaImage->set_color(api::Color{ 1.0f, 1.0f, 1.0f, 1.0f });
    f.table->mediaPlayer->FrameReady->Invoke();
    EXPECT_EQ(f.table->mediaImage->get_color().a, 0.0f);
    f.scope.Frames(35, 0.1);
    EXPECT_EQ(f.table->mediaImage->get_color().a, 1.0f);
    EXPECT_FALSE(f.table->mediaLabel->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.table->mediaFrame->get_activeSelf());

    f.table->mediaFrame->SetActive(true);
    // The second frame of the same play. The picture stays opaque and the frame is still up 3.5
    // seconds later, so neither the clearing nor the time-out began again.
    f.table->mediaPlayer->FrameReady->Invoke();
    EXPECT_EQ(f.table->mediaImage->get_color().a, 1.0f);
    f.scope.Frames(35, 0.1);
    EXPECT_TRUE(f.table->mediaFrame->get_activeSelf());

    // Gone from the table, the stream's frames reach it no more.
    f.table->Teardown();
    // Armed again on purpose: a listener still attached would now act on the event. That the
    // picture stays opaque shows the table had let go of the stream.
    f.table->mediaStartPending = true;
    f.table->mediaPlayer->FrameReady->Invoke();
    EXPECT_EQ(f.table->mediaImage->get_color().a, 1.0f);
}
} // namespace tablecontrollera2tests

namespace tablecontrollera2tests
{
// What a reply leaves behind when it is short: an empty chips label is given the empty amount
// before it is counted from (a hidden label keeps it, as the count passes it over); a turn
// whose seconds are empty or no number fails before any panel changes, one without them is a turn
// of 0 seconds; a showdown record whose second card is
// unknown fails with its first card already placed.
TEST(TableControllerA2, ShortRepliesLeaveWhatTheyReachedBeforeFailing)
{
    {
        SCOPED_TRACE("an empty chips label");
        A2Fixture f;
        ui::Text* chips = f.Seat(1)->amountLabel.Get();
        WriteAmount(chips, "");
        // A hidden label is not counted up, so the empty amount written at the start is still
        // there to be read. On a visible one the count would go on to 250.
        chips->get_gameObject()->SetActive(false);
        f.table->UpdateSeatAmounts(1, 0.0, 250.0);
        EXPECT_EQ(TextOf(chips), A2L::LitEmptyAmount);
    }
    // Neither an empty text nor a word is a number of seconds. Both fail while the reply is being
    // read, so the action panel is still as the test left it.
    for (const char* seconds : { "", "soon" })
    {
        SCOPED_TRACE(std::string("seconds \"") + seconds + "\"");
        A2Fixture f;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(0);
        f.table->actionPanel->SetActive(true);
        auto turn = Command(A2L::CmdTurn);
        turn->Put(std::string(A2L::Key2), 3.0);
        turn->Put(std::string(A2L::Key4), std::string(seconds));
        EXPECT_EQ(bindingstest::Catch([&] { f.Reply(turn); }).className, "System.FormatException");
        EXPECT_TRUE(f.table->actionPanel->get_activeSelf()) << "nothing changed";
    }
    {
        SCOPED_TRACE("a seat the table does not have");
        A2Fixture f;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(0);
        f.table->actionPanel->SetActive(true);
        f.table->turnReset = true;
        auto turn = Command(A2L::CmdTurn);
        // The seconds are good and the seat is not, so this reply gets further than the last: the
        // panels have already changed when the seat lookup fails. turnReset is still true, since
        // its change comes after the lookup.
        turn->Put(std::string(A2L::Key2), 9.0);
        turn->Put(std::string(A2L::Key4), std::string("15"));
        EXPECT_THROW(f.Reply(turn), ScriptExceptionError);
        EXPECT_FALSE(f.table->actionPanel->get_activeSelf()) << "the panels change before the seat is looked up";
        EXPECT_TRUE(f.table->turnReset) << "the reply ended at the seat";
    }
    {
        SCOPED_TRACE("no seconds: a turn of 0 seconds");
        A2Fixture f;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(0);
        f.table->actionPanel->SetActive(true);
        auto turn = Command(A2L::CmdTurn);
        // Key4 is left out altogether, which counts as 0 and is no failure, unlike the empty text
        // above.
        turn->Put(std::string(A2L::Key2), 3.0);
        EXPECT_NO_THROW(f.Reply(turn));
        EXPECT_FALSE(f.table->actionPanel->get_activeSelf()) << "another seat's turn takes the own answers down";
    }
    {
        SCOPED_TRACE("an unknown second card");
        A2Fixture f;
        auto records = std::make_shared<LegacyDataObject>();
        // One record: seat 1, the ace of suit 0, then a rank "X" that no card has. The cards are
        // placed one after the other, so the ace is on the seat with its name before the second
        // one fails.
        records->Put(std::string("2"), 1.0);
        records->Put(std::string("3"), 14.0);
        records->Put(std::string("4"), 0.0);
        records->Put(std::string("5"), std::string("X"));
        records->Put(std::string("6"), 0.0);
        auto showdown = Command(A2L::CmdShowdown);
        showdown->Put(std::string(A2L::Key2), records);
        EXPECT_THROW(f.Reply(showdown), ScriptExceptionError);
        EXPECT_EQ(Utf8(f.Seat(1)->cards[2]->get_name().Get()), CardNames::Build(14, 0));
    }
}
} // namespace tablecontrollera2tests
