// Table B on a table built in code: the buy-in values of a pending sit, the table reset over every
// seat up to the board and pot steps, the betting commands' labels, sounds and amounts, and the
// seat fitting of the start-up.
#include "Game/Tables/OlderClient/TableControllerB.h"

#include "Game/Components/OrientationSwitcher.h"
#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/SmallHelpers.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Shared/ChipPile.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "Runtime/Math/Random.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <functional>

namespace tablecontrollerbhandtests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;

// A table of nine seats with every reference the handlers reach (the orientation switcher off:
// no start-up of its own), the local player "me" and a
// room of stakes 10/20 with a buy-in value of 400.
struct HandFixture
{
    // Declared first and therefore destroyed last: the destructor's body and the references held
    // by the members below are done before the scope goes.
    GameScope scope;
    TableControllerB* table = nullptr;
    LocalPlayerInfo* local = nullptr;

    // A null parent leaves the object on its own. With a parent, passing false keeps the child's
    // local values, so it sits at its parent's origin whatever the parent's place.
    ScriptRef<api::GameObject> Child(const std::string& name, api::GameObject* parent)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name.c_str());
        if (parent != nullptr)
            child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    ScriptRef<ui::Text> TextObject(const std::string& name, api::GameObject* parent = nullptr)
    {
        return Child(name, parent)->AddComponent<ui::Text>();
    }
    // The text sits on a child, not on the object itself, because the table reaches such labels
    // through FirstChildText. A bet label built without that child would raise in OnPots.
    ScriptRef<api::GameObject> Labelled(const std::string& name)
    {
        ScriptRef<api::GameObject> object = Child(name, nullptr);
        TextObject(name + "Text", object.Get());
        return object;
    }
    // The label is the toggle's first child, and the colour test further down relies on that when
    // it reads child 0.
    ScriptRef<ui::Toggle> ToggleWithLabel(const std::string& name)
    {
        ScriptRef<api::GameObject> object = Child(name, nullptr);
        TextObject(TCL::ChildLabel, object.Get());
        return object->AddComponent<ui::Toggle>();
    }

    // Localization holds this same table object, so a test can load other texts into it later and
    // the game code sees them without any further step.
    std::shared_ptr<LocalizationTable> texts = std::make_shared<LocalizationTable>();

    // Nine seats are the default, numbered 0 to 8. Several tests use 8 as the last valid seat and
    // 9 as the first one past the list.
    explicit HandFixture(size_t seatCount = 9)
    {
        // One language column is loaded, and language 0 selects it. The table holds "Check" and
        // "All in", while the tests look for the labels in capitals, as CHECK and ALL IN.
        texts->LoadText("key,a\nbet,Bet\nfold,Fold\ncall,Call\ncheck,Check\nallin,All in\n");
        Localization::CurrentTable = texts;
        Localization::CurrentLanguage = 0;
        // The registry is a singleton shared by all tests, so the local player is set up anew for
        // each fixture and put back in the destructor.
        PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
        local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        // -1 stands for no seat, here as in mySeat after the local player has left.
        local->Number = -1;
        auto room = std::make_shared<RoomSettings>();
        room->Name = "Room";
        // The buy-in test works with these figures: 20 times the high stake of 20 gives 400, 10
        // times gives 200, and SecondLow is the room's own buy-in value.
        room->FirstLow = 10;
        room->FirstHigh = 20;
        room->SecondLow = 400;
        room->Count = 6;
        NetworkEvents::GetInstance()->Settings = room;
        table = scope.AddScript<TableControllerB>(GameClass("TableControllerB"));
        for (size_t i = 0; i < seatCount; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->nameLabel = TextObject("Name");
            seat->amountLabel = TextObject("Stack");
            // Every card needs an Image, since the handlers raise when ImageOf finds none. Cards 0
            // and 1 are the dealt ones; 2 and 3 are the larger cards shown at the showdown.
            for (auto& card : seat->cards)
            {
                card = Child("Card", nullptr);
                card->AddComponent<ui::Image>();
            }
            seat->betLabel = Labelled("Bet");
            seat->winText = TextObject("Win");
            seat->thirdText = TextObject("Third");
            seat->sitButton = Labelled("Sit");
            seat->chipStack = Child("Chips", nullptr);
            seat->cardBacks = Child("Backs", nullptr);
            seat->timerRing = Child("Ring", nullptr)->AddComponent<ui::Image>();
            Child("Back2", seat->cardBacks.Get());
            for (auto* object : { &seat->occupiedMarker, &seat->timerNode, &seat->winnerNode, &seat->winnerBadge, &seat->foldMarker })
                *object = Child("Node", nullptr);
            table->seats.emplace_back(seat);
        }
        // The order of the children is the slot number used by PlaceBoardCard: 0 to 2 for the
        // flop, 3 for the turn, 4 for the river.
        table->boardCards = Child("Board", nullptr);
        for (int i = 0; i < 5; ++i)
            Child("Slot", table->boardCards.Get())->AddComponent<ui::Image>();
        table->potViewsParent = Child("Pots", nullptr);
        for (int i = 0; i < 2; ++i)
        {
            ScriptRef<api::GameObject> pot = Child("Pot", table->potViewsParent.Get());
            TextObject(TCL::ChildPotAmount, pot.Get());
            Child(TCL::ChildPotChips, pot.Get());
        }
        // Must come after the pot objects have their amount and chips children, because the views
        // are collected by those child names.
        CollectPotViews(table->potViewsParent.Get(), TCL::ChildPotAmount, TCL::ChildPotChips, table->potViews);
        // Each view starts bound to its own index, so BindPotView finds it at its first search.
        // ResetTable frees the views to -1, and the binding test writes its own start values over
        // these.
        for (int i = 0; i < 2; ++i)
            table->potViews[size_t(i)]->potIndex = i;
        table->raisePanel = ScriptRef<BetPanel>(scope.AddScript<BetPanel>(GameClass("BetPanel")));
        table->chargeText = TextObject("Charge");
        table->waitNextHandObject = TextObject("Wait");
        // Hidden at the start so that the fold test can tell whether the handler brought it up.
        table->waitNextHandObject->get_gameObject()->SetActive(false);
        table->betOptionsObject = TextObject("BetOptions");
        table->titleText = TextObject("Title");
        for (auto* object : { &table->ownCardsPanel, &table->topUpPanel, &table->actionPanel, &table->preActionPanel, &table->seatedControls })
            *object = Child("Panel", nullptr);
        table->autoCheckFoldToggle = ToggleWithLabel("CheckFold");
        table->autoCheckToggle = ToggleWithLabel("Check");
        table->autoCallToggle = ToggleWithLabel("Call");
        table->topUpToggle1 = ToggleWithLabel("TopUp1");
        table->topUpToggle2 = ToggleWithLabel("TopUp2");
        table->topUpToggle3 = ToggleWithLabel("TopUp3");
        table->cardLibrary = Child("Library", nullptr);
        // Just four faces exist. Any other valid card, such as the three of clubs, therefore
        // stands for a face the library lacks.
        for (const char* face : { "Ace_Spades", "King_Hearts", "Two_Clubs", "Ten_Diamonds" })
        {
            ScriptRef<ui::Image> image = Child(face, table->cardLibrary.Get())->AddComponent<ui::Image>();
            // Each face gets a sprite object of its own, so comparing pointers is enough to prove
            // which face a card took.
            faces[face] = api::NewScriptObject<api::Sprite>();
            image->set_sprite(faces[face].Get());
        }
        table->handNumberText = TextObject("HandNumber");
        table->balanceText = TextObject("Balance");
        // No seat gets a dealer anchor here, and MoveDealerButton raises without one. A test that
        // sends a new hand has to give the dealer's seat an anchor first.
        table->dealerButton = Child("Dealer", nullptr);
        table->muckPoint = Child("Muck", nullptr)->get_transform();
        table->muckPoint->set_position(api::Vector3(300.0f, 0.0f, 0.0f));
        table->cardBackPrefab = Child("CardBack", nullptr);
        table->turnPromptText = TextObject("Prompt");
        table->handNameObject = Labelled("HandName");
        table->bonusObject = Child("Bonus", nullptr);
        TextObject(TCL::ChildBonusText, table->bonusObject.Get());
        // The pot's chip pile, hidden as the scene keeps it.
        ScriptRef<api::GameObject> parts = Child("Parts", nullptr);
        parts->SetActive(false);
        table->potChipsObject = Child("PotChips", nullptr);
        table->potChipsObject->SetActive(false);
        tablescenekit::AddChipPile(table->potChipsObject.Get(), tablescenekit::AddChipParts(parts.Get()), Child("Pools", nullptr).Get());
        table->orientationSwitcher = ScriptRef<OrientationSwitcher>(scope.AddScript<OrientationSwitcher>(GameClass("OrientationSwitcher")));
        table->orientationSwitcher->set_enabled(false);
        table->awayToggle = ToggleWithLabel("Away");
        table->awayToggle->set_isOn(false);
        // The table scene's pool of chips and cards.
        GameKits::PoolRegistry::Create(Child("Pool", nullptr).Get(), TCL::PoolTableCards);
        // What the start-up reaches (its first frame runs it), outside the event system's scene.
        GlobalSettings::inputFlag = true;
        table->soundOnIcon = Child("SoundOn", nullptr);
        table->soundOffIcon = Child("SoundOff", nullptr);
        for (auto* text : { &table->tableNameText, &table->tableInfoText, &table->stakesText })
            *text = TextObject("Info");
        // The sound controller outlives the fixture. Zeroed here, a lastSound of 0 at the end of a
        // test means that no sound was recorded since the set-up.
        SoundController::GetInstance()->lastSound = 0;
    }
    // Although declared below the constructor, the map is already built when the constructor's
    // body runs, which is why the body can fill it.
    std::map<std::string, ScriptRef<api::Sprite>> faces;
    // The registry, the session, the texts and the message manager outlive the fixture. What the
    // set-up and many tests change in them is undone here; a test that changes other shared
    // values, such as boardStage, has to restore them itself.
    ~HandFixture()
    {
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        // The local player's record is kept by the registry apart from the list just cleared, so
        // it can still be written here.
        local->seated = false;
        local->Number = -1;
        local->Option1 = false;
        local->committed = 0.0;
        NetworkEvents::GetInstance()->Settings.reset();
        NetworkEvents::GetInstance()->fitSeats = false;
        Localization::CurrentLanguage = 0;
        Localization::CurrentTable.reset();
        UIManager::GetInstance()->HideLoading(true);
        UIManager::GetInstance()->messages.clear();
        GlobalSettings::inputFlag = false;
    }

    // Writes the local player's record and the table's mySeat, and nothing on the seat itself. A
    // test that reads the seat's stored name or its stack label has to set those too.
    void SeatLocal(int32_t seat, double stack)
    {
        local->seated = true;
        local->Number = seat;
        local->Amount2 = stack;
        table->mySeat = seat;
    }
    // Registers the player and writes the name on the seat. The player's stack and the seat's
    // labels stay as they were. The seat must exist, as the index is not checked.
    void AddPlayer(const char* name, int32_t seat)
    {
        auto player = std::make_shared<PlayerInfo>(name);
        player->Number = seat;
        PlayerRegistry::GetInstance()->AddPlayer(player);
        table->seats[size_t(seat)]->storedName = name;
    }
    // Sends the values through OnExtensionResponse, the entry used for server messages, so the
    // choice of the handler by command is tested together with the handler. Events built under
    // KeyEvent or KeyCommand do not fit this form and are put together by hand in their tests.
    void Reply(const char* command, std::initializer_list<std::pair<const char*, LegacyValue>> values)
    {
        auto data = std::make_shared<LegacyDataObject>();
        // The literal that names the zero amount on the labels also serves as the key of the
        // command in a message.
        data->Put(std::string(TCL::TextZeroAmount), std::string(command));
        for (const auto& [key, value] : values)
            data->Put(std::string(key), value);
        table->OnExtensionResponse(std::any(data), TCL::ExtMessageFormat);
    }
    SeatView* Seat(size_t i) { return table->seats[i].Get(); }
    // The zero amounts a table scene shows before the first hand: the balance and the stacks.
    void ShowZeroAmounts()
    {
        // A count starts from the figure its label shows, so these texts make the first counts
        // start from 0.
        table->balanceText->set_text(ScriptStringNew(TCL::TextZeroAmount).Get());
        for (const ScriptRef<SeatView>& seat : table->seats)
            seat->amountLabel->set_text(ScriptStringNew(TCL::TextZeroAmount).Get());
        for (const ScriptRef<PotView>& pot : table->potViews)
            pot->amountText->set_text(ScriptStringNew(TCL::TextZeroAmount).Get());
    }
    // Bob and Carol seated, the amounts at zero, and the first pot's 200 collected.
    void SeatTwoAndCollectAPotOf200()
    {
        AddPlayer("bob", 2);
        AddPlayer("carol", 6);
        ShowZeroAmounts();
        // A count of 1 and pot 0's amount under "3", the place where OnPots reads it. When this
        // returns, the collection has just begun: the pot shows after 1.25 seconds of frames, and
        // the tests that use it decide how many to run.
        Reply(TCL::CmdPots, { { TCL::CardRank2, LegacyValue(1.0) }, { "3", LegacyValue(200.0) } });
    }
    static std::string TextOf(ui::Text* text) { return Utf8(text->get_text().Get()); }
    // Reads the child's text, the same one the table compares a call with, not the active state of
    // the label around it.
    std::string BetOf(size_t i) { return TextOf(FirstChildText(Seat(i)->betLabel.Get()).Get()); }
    void SetBet(size_t i, const char* text) { FirstChildText(Seat(i)->betLabel.Get())->set_text(ScriptStringNew(text).Get()); }
};

// Puts together the action label as the seat shows it, style tags included, so a test compares the
// style along with the word.
std::string Label(const char* start, const char* key) { return std::string(start) + key + TCL::LabelStyleEnd; }

// The buy-in reply acts only while sitPending is up. A value of 0 leaves the flag up and the
// balance alone, so a later reply can still complete the sit; 1200 replaces the balance of 50 and
// lowers the flag.
TEST(TableControllerBHand, BuyInValuesOpenThePanelOnlyForAPendingSit)
{
    struct Case
    {
        const char* name;
        bool pending;
        double value;
        bool pendingAfter;
        double balanceAfter;
    };
    const Case cases[] = {
        { "no sit pending: nothing", false, 1200, false, 50 },
        { "a value of 0 keeps the sit pending", true, 0, true, 50 },
        { "a value opens the buy-in and ends the pending sit", true, 1200, false, 1200 },
    };
    // A new fixture for every case keeps one case's flags and balance out of the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandFixture f;
        f.local->Amount = 50;
        f.table->mySeat = 3;
        f.table->sitPending = c.pending;
        f.Reply(TCL::CmdBuyInInfo, { { TCL::CardRank2, LegacyValue(c.value) } });
        EXPECT_EQ(f.table->sitPending, c.pendingAfter);
        EXPECT_EQ(f.local->Amount, c.balanceAfter);
    }
    HandFixture f;
    f.table->mySeat = 3;
    // Calls the calculation directly, without a reply: the seat comes from mySeat, the balance
    // from the argument and the other three values from the room's settings.
    ScriptRef<BuyInRequest> args = f.table->BuyInArgsFor(1200);
    EXPECT_EQ(args->seat, 3);
    EXPECT_EQ(args->balance, 1200);
    EXPECT_EQ(args->first, 400);  // 20 x the big stake
    EXPECT_EQ(args->second, 400); // the room's buy-in value
    EXPECT_EQ(args->third, 200);  // 10 x the big stake
}

// Bob is put on seat 8, the last one, so a loop that stopped one seat early would leave his fold
// marker up.
TEST(TableControllerBHand, TheResetReachesEverySeatTheBoardAndThePots)
{
    HandFixture f;
    f.AddPlayer("bob", 8);
    f.Seat(8)->foldMarker->SetActive(true);
    // No registered player has this name. That makes the seat free in the reset's eyes, while
    // bob's seat gets his name back on its label.
    f.Seat(2)->storedName = "gone";
    f.table->potViews[1]->potIndex = 4;
    f.table->handLive = false;
    f.table->ResetTable();
    // The last seat is reset too, and the steps after the seats all run.
    EXPECT_FALSE(f.Seat(8)->foldMarker->get_activeSelf());
    EXPECT_EQ(HandFixture::TextOf(f.Seat(8)->nameLabel.Get()), "bob");
    EXPECT_EQ(f.Seat(2)->storedName, "") << "a free seat is emptied";
    // Card 2 is the first of the showdown cards. A showdown names it after the winner's card, and
    // the reset has to give it its plain name again.
    EXPECT_EQ(Utf8(f.Seat(0)->cards[2]->get_name().Get()), TCL::NameShowCard1);
    ScriptRef<api::Transform> board = f.table->boardCards->get_transform();
    // Undoes the renaming done by PlaceBoardCard, which names a slot after the card it shows.
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(Utf8(board->GetChild(j)->get_gameObject()->get_name().Get()), std::string(TCL::NamePrefixBoardCard) + std::to_string(j));
    // -1 is the value BindPotView takes as free. A view left at 4 would make it skip pot 1 in the
    // next hand.
    EXPECT_EQ(f.table->potViews[1]->potIndex, -1);
    EXPECT_FALSE(f.table->potViews[1]->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.table->handLive);
    EXPECT_TRUE(f.table->turnFlagReset);
}

// The call reply carries the seat, the bet and the stack that remains. The handler tells a check
// from a call by comparing the bet with the text on the seat's bet label, so every case sets that
// text first.
TEST(TableControllerBHand, ACallOfTheShownBetIsACheckWithoutSound)
{
    struct Case
    {
        const char* name;
        const char* shownBet;
        double bet;
        std::string label;
        int32_t sound;
    };
    // Shown 40 and bet 40 is a check; shown 20 and bet 40 is a call with sound 10. An empty text
    // counts as 0, so a bet of 0 matches it and is a check as well.
    const Case cases[] = {
        { "the shown bet: a check", "40", 40, Label(TCL::LabelStyleCheck, "CHECK"), 0 },
        { "an empty bet text is the zero amount: a check of 0", "", 0, Label(TCL::LabelStyleCheck, "CHECK"), 0 },
        { "more than the shown bet: a call", "20", 40, Label(TCL::LabelStyleCall, "CALL"), 10 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandFixture f;
        f.SetBet(4, c.shownBet);
        f.Reply(TCL::LocCall, { { TCL::CardRank2, LegacyValue(4.0) }, { TCL::CardRank3, LegacyValue(c.bet) }, { TCL::CardRank4, LegacyValue(960.0) } });
        EXPECT_EQ(HandFixture::TextOf(f.Seat(4)->nameLabel.Get()), c.label);
        EXPECT_EQ(f.Seat(4)->nameLabel->get_fontSize(), 35);
        // For the two checks the expected 0 is the value the fixture wrote, so it proves that
        // nothing was played.
        EXPECT_EQ(SoundController::GetInstance()->lastSound, c.sound);
        EXPECT_TRUE(f.table->actedThisStreet);
    }
}

// After a fold the local player can still make out his own cards at a quarter of full opacity,
// while another seat's cards disappear. Both runs use seat 5, so the difference comes from who
// sits there.
TEST(TableControllerBHand, AFoldDimsTheOwnCardsAndHidesAnotherSeats)
{
    for (const bool own : { true, false })
    {
        SCOPED_TRACE(own ? "the local player folds" : "another player folds");
        HandFixture f;
        if (own)
        {
            f.SeatLocal(5, 1000);
            // The handler and the check below look the player up by seat number, so the local
            // player's record is put into the registry's list.
            PlayerRegistry::GetInstance()->AddPlayer(PlayerRegistry::GetInstance()->localPlayer);
        }
        else
            f.AddPlayer("bob", 5);
        f.table->ownCardsShown = own;
        f.Reply(TCL::LocFold, { { TCL::CardRank2, LegacyValue(5.0) } });
        SeatView* seat = f.Seat(5);
        EXPECT_EQ(HandFixture::TextOf(seat->nameLabel.Get()), Label(TCL::LabelStyleFold, "FOLD"));
        EXPECT_TRUE(seat->foldMarker->get_activeSelf());
        EXPECT_EQ(SoundController::GetInstance()->lastSound, 8);
        EXPECT_TRUE(PlayerRegistry::GetInstance()->FindPlayerByNumber(5)->Option1);
        // Just the two dealt cards are checked. In the own case they stay active and dimmed until
        // the next OnOwnCards writes full white over them.
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ(seat->cards[c]->get_activeSelf(), own);
            if (own)
            {
                EXPECT_FLOAT_EQ(seat->cards[c]->GetComponent<ui::Image>()->get_color().a, 0.25f);
            }
        }
        // The notice to wait for the next hand is meant for a local player who folded, not for one
        // who watches another player fold.
        EXPECT_EQ(f.table->waitNextHandObject->get_gameObject()->get_activeSelf(), own);
        EXPECT_FALSE(f.table->ownCardsShown);
    }
}

// The call after an all-in is the total less the own bet, but never more than the stack. The cases
// sit on both sides of that limit and then check how the next turn's prompt words the result.
TEST(TableControllerBHand, AnAllInSetsTheCallToWhatTheLocalPlayerCanAdd)
{
    struct Case
    {
        const char* name;
        double stack;
        const char* ownBet;
        double total;
        double call;
        const char* prompt;
    };
    // With a stack of 500 and a bet of 100, a total of 600 leaves exactly 500 and 900 would leave
    // 800, so both become 500 and read ALL IN. A total of 400 leaves 300. The grouped "1,500" must
    // count as 1500: 4000 less 1500 is 2500, and 6000 less 1500 is 4500, still below 5000.
    const Case cases[] = {
        { "the all-in reaches the stack and the bet: the stack", 500, "100", 600, 500, "ALL IN" },
        { "above it: the stack", 500, "100", 900, 500, "ALL IN" },
        { "below it: the difference", 500, "100", 400, 300, "CALL\n300" },
        // Bet texts are written with group separators once they reach a thousand.
        { "a grouped own bet is read whole", 5000, "1,500", 4000, 2500, "CALL\n2,500" },
        { "a grouped own bet keeps the all-in under stack and bet", 5000, "1,500", 6000, 4500, "CALL\n4,500" },
        { "an own bet text of no number is no bet", 500, "12abc", 400, 400, "CALL\n400" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandFixture f;
        f.SeatLocal(1, c.stack);
        f.SetBet(1, c.ownBet);
        // The stack is written both in the player's record, by SeatLocal, and on the label, so the
        // two agree whichever one is read.
        f.Seat(1)->amountLabel->set_text(ScriptStringNew(GameUtility::FormatNumber(c.stack).c_str()).Get());
        f.Reply(TCL::CmdAllIn, { { TCL::CardRank2, LegacyValue(6.0) }, { TCL::CardRank3, LegacyValue(c.total) }, { TCL::CardRank4, LegacyValue(0.0) } });
        EXPECT_EQ(f.table->callAmount, c.call);
        EXPECT_TRUE(f.Seat(6)->allInMark);
        // Seat 6 went all-in, so the mark belongs there and the local player's own flag has to
        // stay down.
        EXPECT_FALSE(f.table->ownAllIn);
        // The own turn that follows names the call the all-in left.
        f.table->firstBetPending = false;
        f.table->OnTurn(1, 12.0f);
        EXPECT_EQ(HandFixture::TextOf(f.table->turnPromptText.Get()), c.prompt);
    }
}

// Another seat's turn hides the turn's panels and draws the timer on that seat alone, with the
// seconds given or, without them, a timer of 0.
TEST(TableControllerBHand, AnotherSeatsTurnDrawsItsTimerWithOrWithoutTheSeconds)
{
    // The seconds arrive as text under CardRank4 and may be absent. Both runs must end with the
    // same picture, a full ring on seat 2.
    for (const bool withSeconds : { true, false })
    {
        SCOPED_TRACE(withSeconds ? "seconds given" : "no seconds");
        HandFixture f;
        // The local seat's number while not seated is drawn as another player's turn.
        f.local->Number = 2;
        // The panels and seat 3's timer are switched on first. Otherwise the checks for hidden
        // ones would pass even if the handler did nothing.
        f.table->actionPanel->SetActive(true);
        f.table->preActionPanel->SetActive(true);
        f.table->seatedControls->SetActive(true);
        f.Seat(3)->timerNode->SetActive(true);
        if (withSeconds)
            f.Reply(TCL::CmdTurn, { { TCL::CardRank2, LegacyValue(2.0) }, { TCL::CardRank4, LegacyValue(std::string("15")) } });
        else
            f.Reply(TCL::CmdTurn, { { TCL::CardRank2, LegacyValue(2.0) } });
        EXPECT_FALSE(f.table->actionPanel->get_activeSelf());
        EXPECT_FALSE(f.table->preActionPanel->get_activeSelf());
        EXPECT_FALSE(f.table->seatedControls->get_activeSelf());
        EXPECT_TRUE(f.Seat(2)->timerNode->get_activeSelf());
        EXPECT_TRUE(f.Seat(2)->timerRing->get_gameObject()->get_activeSelf());
        EXPECT_FLOAT_EQ(f.Seat(2)->timerRing->get_fillAmount(), 1.0f) << "the ring starts full";
        EXPECT_FALSE(f.Seat(3)->timerNode->get_activeSelf());
        // ResetTable raises this flag, and the first turn after it has to lower it.
        EXPECT_FALSE(f.table->turnFlagReset);
    }
}

// Three replies follow one another on the same table, and each builds on the values the one before
// has left.
TEST(TableControllerBHand, ChargeLimitsAndBetLevel)
{
    HandFixture f;
    // A charge of another kind changes nothing; kind 1 takes the amount from the stack.
    f.Seat(3)->amountLabel->set_text(ScriptStringNew("1,000").Get());
    f.Reply(TCL::CmdSeatCharge, { { TCL::CardRank2, LegacyValue(3.0) }, { TCL::CardRank3, LegacyValue(2.0) }, { TCL::CardRank4, LegacyValue(50.0) } });
    EXPECT_EQ(HandFixture::TextOf(f.Seat(3)->amountLabel.Get()), "1,000");
    // Kind 1 takes the 50 from the shown 1,000 and leaves 950. The comma in the text must not cut
    // the number short.
    f.Reply(TCL::CmdSeatCharge, { { TCL::CardRank2, LegacyValue(3.0) }, { TCL::CardRank3, LegacyValue(1.0) }, { TCL::CardRank4, LegacyValue(50.0) } });
    EXPECT_EQ(HandFixture::TextOf(f.Seat(3)->amountLabel.Get()), "950");

    // Limits without a maximum: the raise is limited to the minimum and the raise panel hidden.
    f.Reply(TCL::CmdActionLimits, { { TCL::CardRank2, LegacyValue(20.0) }, { TCL::CardRank3, LegacyValue(std::string("40")) } });
    // The reply gives a call of 20 and a minimum of 40 but no maximum. The minimum then stands in
    // as maxRaise, so the two limits are equal and there is no range for the raise panel to offer.
    EXPECT_EQ(f.table->callAmount, 20);
    EXPECT_EQ(f.table->maxRaise, 40);
    EXPECT_FALSE(f.table->raisePanel->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.table->betOptionsObject->get_gameObject()->get_activeSelf());
    f.Reply(TCL::CmdBetLevel, { { TCL::CardRank2, LegacyValue(60.0) } });
    // The bet level replaces the call of 20 left by the limits and takes the bet options down
    // again.
    EXPECT_EQ(f.table->callAmount, 60);
    EXPECT_TRUE(f.table->betLevelSet);
    EXPECT_FALSE(f.table->betOptionsObject->get_gameObject()->get_activeSelf());
}

// The arguments of ShowSeatBet are the seat, the bet and the stack. A bet of 0 clears and hides
// the bet label, while any other bet shows it.
TEST(TableControllerBHand, SeatAmountsCountUpOrClearTheBet)
{
    HandFixture f;
    f.AddPlayer("bob", 0);
    f.table->ShowSeatBet(0, 0, 700);
    EXPECT_EQ(f.BetOf(0), TCL::TextZeroAmount);
    EXPECT_FALSE(f.Seat(0)->betLabel->get_activeSelf());
    // The stack is expected on the label without running a frame, and in the player's record as
    // well, since other handlers read it from there.
    EXPECT_EQ(HandFixture::TextOf(f.Seat(0)->amountLabel.Get()), "700");
    EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByNumber(0)->Amount2, 700);
    f.SetBet(0, "200");
    f.table->ShowSeatBet(0, 500, 400);
    EXPECT_TRUE(f.Seat(0)->betLabel->get_activeSelf());
}

// A bot's bet counts its bet label up; the street's end clears the label at once and a quick
// call of the same amount on the next street follows. The count still running from the bet
// must not write its amount back over the cleared label, or the call reads as a check of the
// shown bet and the seat keeps the stack it had before the call.
TEST(TableControllerBHand, AStreetsEndStopsTheBetsCountSoAQuickCallOfTheSameAmountIsACall)
{
    // The stack goes from 11,500 to 11,400 with the first bet of 100 and to 11,300 with the call.
    // An action wrongly read as a check would leave 11,400.
    HandFixture f;
    f.AddPlayer("bob", 1);
    f.Seat(1)->amountLabel->set_text(ScriptStringNew("11,500").Get());
    f.table->ShowSeatBet(1, 100, 11400);
    // A tenth of a second stops in the middle of the count, which is the moment the street has to
    // end for this test.
    for (int i = 0; i < 5; ++i)
        f.scope.Frame(0.02);
    f.Reply(TCL::CmdPots, { { TCL::CardRank2, LegacyValue(1.0) }, { "3", LegacyValue(300.0) } });
    // Runs on with the bets cleared. A count still alive would write a figure over the zero in
    // these frames.
    for (int i = 0; i < 5; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(f.BetOf(1), TCL::TextZeroAmount);
    f.Reply(TCL::LocCall, { { TCL::CardRank2, LegacyValue(1.0) }, { TCL::CardRank3, LegacyValue(100.0) }, { TCL::CardRank4, LegacyValue(11300.0) } });
    // 0.8 seconds are enough for the counts of the call to finish, so the last checks read final
    // figures.
    for (int i = 0; i < 40; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(HandFixture::TextOf(f.Seat(1)->amountLabel.Get()), "11,300");
    EXPECT_EQ(HandFixture::TextOf(f.Seat(1)->nameLabel.Get()), Label(TCL::LabelStyleCall, "CALL"));
    EXPECT_EQ(f.BetOf(1), "100");
}

// The fixture builds nine seats and the room is set to six players, so fitting must leave six. The
// smaller sizes belong to language 5 and are the reason the language is switched before the call.
TEST(TableControllerBHand, FittingKeepsTheRoomsSeatsAndLanguageFiveTakesSmallerTexts)
{
    HandFixture f;
    NetworkEvents::GetInstance()->fitSeats = true;
    Localization::CurrentLanguage = 5;
    f.table->FitSeatsToRoom();
    // An assertion, not an expectation: with another number of seats the loop below would check
    // the wrong ones.
    ASSERT_EQ(f.table->seats.size(), 6u);
    for (const ScriptRef<SeatView>& seat : f.table->seats)
        EXPECT_EQ(FirstChildText(seat->sitButton.Get())->get_fontSize(), 24);
    EXPECT_EQ(f.table->titleText->get_fontSize(), 40);
}
TEST(TableControllerBHand, OwnCardsAndBoardCardsTakeTheirFacesAndMissingFacesChangeNothing)
{
    HandFixture f;
    // The first card comes as the rank alias and a suit name, the second as the numbers 12 and 3.
    // ValueText turns those into "12" and "3", which parse as King and Hearts.
    f.Reply(TCL::CmdOwnCards, { { TCL::CardRank2, LegacyValue(3.0) },
                                { TCL::CardRank3, LegacyValue(std::string(TCL::RankAliasFrom)) }, { TCL::CardRank4, LegacyValue(std::string("Spades")) },
                                { TCL::CardRank5, LegacyValue(12.0) }, { TCL::CardRank6, LegacyValue(3.0) } });
    EXPECT_EQ(f.Seat(3)->cards[0]->GetComponent<ui::Image>()->get_sprite().Get(), f.faces["Ace_Spades"].Get()) << "the rank alias";
    EXPECT_EQ(f.Seat(3)->cards[1]->GetComponent<ui::Image>()->get_sprite().Get(), f.faces["King_Hearts"].Get()) << "numbers by value";
    EXPECT_TRUE(f.table->ownCardsShown);
    EXPECT_TRUE(f.table->ownCardsPanel->get_activeSelf());

    ScriptRef<api::Transform> board = f.table->boardCards->get_transform();
    // All slots are hidden first, so an active slot afterwards is one that PlaceBoardCard has
    // filled.
    for (int j = 0; j < 5; ++j)
        board->GetChild(j)->get_gameObject()->SetActive(false);
    f.Seat(1)->allInMark = true;
    // The second card has no face in the library: only the first and third show.
    f.Reply(TCL::CmdFlop, { { "2", LegacyValue(std::string("Two")) }, { "3", LegacyValue(std::string("Clubs")) },
                            { "4", LegacyValue(std::string("Three")) }, { "5", LegacyValue(std::string("Clubs")) },
                            { "6", LegacyValue(std::string("Ten")) }, { "7", LegacyValue(std::string("Diamonds")) } });
    EXPECT_TRUE(board->GetChild(0)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(board->GetChild(1)->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(board->GetChild(2)->get_gameObject()->get_activeSelf());
    EXPECT_EQ(board->GetChild(2)->GetComponent<ui::Image>()->get_sprite().Get(), f.faces["Ten_Diamonds"].Get());
    // "Two" is rank 1 and "Clubs" is suit 1, so the slot's new name is the one built from 1 and 1.
    EXPECT_EQ(Utf8(board->GetChild(0)->get_gameObject()->get_name().Get()), CardNames::Build(1, 1));
    EXPECT_EQ(GlobalSettings::boardStage, 0);
    // ClearAllInMarks runs after the board cards, so the mark set before the flop must be gone
    // even though one of the three cards had no face.
    EXPECT_FALSE(f.Seat(1)->allInMark);
    // The river goes to slot 4 and sets stage 2. No turn card was sent, so the two do not depend
    // on it.
    f.Reply(TCL::CmdRiverCard, { { TCL::CardRank2, LegacyValue(std::string("Ace")) }, { TCL::CardRank3, LegacyValue(std::string("Spades")) } });
    EXPECT_TRUE(board->GetChild(4)->get_gameObject()->get_activeSelf());
    EXPECT_EQ(GlobalSettings::boardStage, 2);
    // The fixture does not restore the board stage, so the test puts it back itself.
    GlobalSettings::boardStage = 0;
}

// Follows the rule of BindPotView: a view already bound to the pot comes first, then the view at
// the pot's own index if it is free, otherwise the pot is skipped and its amount is left out of
// the total.
TEST(TableControllerBHand, PotsAreBoundFromTheLastAndABoundViewSkipsItsPot)
{
    struct Case
    {
        const char* name;
        int32_t boundBefore[2];
        double total;
        int32_t boundAfter[2];
    };
    // In the second case view 1 is held by pot 5, so pot 1's 200 is dropped and 100 remains. In
    // the third, view 0 is bound to pot 1 and takes its 200; pot 0 then finds its own view in use
    // and is dropped, and view 1 stays free.
    const Case cases[] = {
        { "two free views: pot 1 first, then pot 0, and the total is their sum", { -1, -1 }, 300, { 0, 1 } },
        { "view 1 already holds another pot: pot 1 is skipped", { -1, 5 }, 100, { 0, 5 } },
        { "a view bound to the pot is found wherever it is; pot 0's own view is taken", { 1, -1 }, 200, { 1, -1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandFixture f;
        // Overwrites the binding made by the fixture, which would let each pot find its view at
        // once.
        for (int i = 0; i < 2; ++i)
            f.table->potViews[size_t(i)]->potIndex = c.boundBefore[i];
        f.SetBet(2, "50");
        f.Reply(TCL::CmdPots, { { TCL::CardRank2, LegacyValue(2.0) }, { "3", LegacyValue(100.0) }, { "4", LegacyValue(200.0) } });
        EXPECT_EQ(f.table->potTotal, c.total);
        EXPECT_EQ(f.table->raisePanel->limitPot, c.total);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(f.table->potViews[size_t(i)]->potIndex, c.boundAfter[i]);
        // The bets are cleared in the skipped cases too, as that loop does not depend on which
        // pots found a view.
        EXPECT_EQ(f.BetOf(2), TCL::TextZeroAmount);
        EXPECT_FALSE(f.Seat(2)->betLabel->get_activeSelf());
    }
}

TEST(TableControllerBHand, ANewHandResetsNumbersTheHandAndMovesTheDealerButton)
{
    HandFixture f;
    // The anchor is a child of the seat, so its local position is in the same space as the
    // button's once the button hangs below the seat.
    f.Seat(4)->dealerAnchor = f.Child("Anchor", f.Seat(4)->get_gameObject().Get())->get_transform();
    // The dealer comes as the text "4" and the hand number as 17.0. The first must be read as an
    // index, and the second must show without decimals.
    f.Reply(TCL::CmdNewHand, { { TCL::CardRank2, LegacyValue(std::string("4")) }, { TCL::CardRank4, LegacyValue(17.0) } });
    EXPECT_EQ(HandFixture::TextOf(f.table->handNumberText.Get()), std::string(TCL::NumberPrefix) + "17");
    EXPECT_TRUE(f.table->handLive);
    // The parent changes at once and only the movement takes time, so no frame is needed before
    // this check.
    EXPECT_EQ(f.table->dealerButton->get_transform()->get_parent().Get(), f.Seat(4)->get_transform().Get());
    // A dealer seat past the list stops the reply there with the index error.
    EXPECT_THROW(f.Reply(TCL::CmdNewHand, { { TCL::CardRank2, LegacyValue(9.0) }, { TCL::CardRank4, LegacyValue(18.0) } }), ScriptExceptionError);
}

TEST(TableControllerBHand, TheBalanceCountsToTheNewValue)
{
    HandFixture f;
    f.table->balanceText->set_text(ScriptStringNew("100").Get());
    f.Reply(TCL::CmdBalance, { { TCL::CardRank2, LegacyValue(2500.0) } });
    EXPECT_EQ(GlobalSettings::lastWinAmount, 2500);
    // Runs 0.8 seconds so that the count from 100 has ended at the new figure. lastWinAmount was
    // checked before the first frame because it does not wait for the count.
    for (int i = 0; i < 40; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(HandFixture::TextOf(f.table->balanceText.Get()), "2,500");
    // This value is shared and not restored by the fixture.
    GlobalSettings::lastWinAmount = 0;
}
// A seat event of the player's name at the seat with the stack; the local player's balance is
// the buy-in's.
void SitDown(HandFixture& f, const char* name, const char* seat, double stack, const char* levels = "100*200*300")
{
    // Unlike Reply, this message carries KeyEvent as well as the command. The stack is sent as a
    // number and the seat as text, which the handler has to convert.
    auto data = std::make_shared<LegacyDataObject>();
    data->Put(std::string(TCL::KeyEvent), std::string(TCL::KeySeatNumber));
    data->Put(std::string(TCL::TextZeroAmount), std::string(TCL::CmdPlayerSat));
    data->Put(std::string(TCL::CardRank2), std::string(name));
    data->Put(std::string(TCL::CardRank4), stack);
    data->Put(std::string(TCL::CardRank5), std::string(seat));
    data->Put(std::string(TCL::CardRank6), std::string("file:///etc/passwd"));
    data->Put(std::string(TCL::CardRank8), 900.0);
    // The top-up sums come as one text with a star between them, one for each of the three
    // toggles.
    data->Put(std::string(TCL::KeyTopUpLevels), std::string(levels));
    f.table->OnExtensionResponse(std::any(data), TCL::ExtMessageFormat);
}

// The test sends several seat events to one table, because the later ones depend on what the
// earlier ones left: who sits where, and whether the top-up panel is open.
TEST(TableControllerBHand, SittingDownTakesTheStackFromTheBalanceAndKeepsANameOnOneSeat)
{
    HandFixture f;
    f.local->Amount = 2000;
    // The server seats the player where it finds room, not where he tapped: the seat taken is
    // the one the turn prompt and the top-up read.
    f.table->mySeat = 2;
    SitDown(f, "me", "4", 500);
    EXPECT_TRUE(f.local->seated);
    EXPECT_EQ(f.local->Number, 4);
    EXPECT_EQ(f.table->mySeat, 4);
    // The stack is paid from the balance: 2000 less 500.
    EXPECT_EQ(f.local->Amount, 1500);
    EXPECT_EQ(f.local->Amount2, 500);
    EXPECT_EQ(HandFixture::TextOf(f.Seat(4)->amountLabel.Get()), "500");
    EXPECT_TRUE(f.Seat(4)->joinedMidRound);
    EXPECT_TRUE(f.table->topUpPanel->get_activeSelf());
    // The second of the levels 100, 200 and 300 goes to the second toggle.
    EXPECT_EQ(HandFixture::TextOf(FirstChildText(f.table->topUpToggle2->get_gameObject().Get()).Get()), "200");
    // A seated player cannot take another seat, so the sit buttons are gone on the free seats as
    // well.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_FALSE(f.Seat(i)->sitButton->get_activeSelf());

    // Another player sits at 1, then at 6: the name stays only on the later seat; a file address
    // is never fetched.
    SitDown(f, "bob", "1", 300);
    // The second event for the same name has to clear seat 1 and move the registry's record
    // instead of adding another one.
    SitDown(f, "bob", "6", 300);
    EXPECT_EQ(f.Seat(6)->storedName, "bob");
    EXPECT_EQ(f.Seat(1)->storedName, "");
    // The registry follows the move: one record for bob, at the later seat.
    EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("bob")->Number, 6);
    EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByNumber(1), nullptr);
    // Two levels only: the top-up panel is hidden.
    SitDown(f, "me", "4", 500, "100*200");
    // Three toggles need three sums. With the text "100*200" the panel opened by the first sit has
    // to close.
    EXPECT_FALSE(f.table->topUpPanel->get_activeSelf());
    // A seat past the list ends the reply with the index error.
    EXPECT_THROW(SitDown(f, "carol", "9", 300), ScriptExceptionError);
}

// The result carries the seat's whole new stack, not the sum added, so the handler takes the
// difference from the balance, and only when the stack has grown.
TEST(TableControllerBHand, ATopUpLowersTheBalanceOnlyByWhatItAdds)
{
    struct Case
    {
        const char* name;
        double before, after, error;
        double balance;
        const char* shown;
    };
    // From 300 to 1000 costs 700, and 2000 becomes 1300. From 1000 down to 300 changes the shown
    // stack but returns nothing to the balance. An error code other than 0 leaves both as they
    // were.
    const Case cases[] = {
        { "raised from 300 to 1000: 700 from the balance", 300, 1000, 0, 1300, "1,000" },
        { "lowered: the balance stays", 1000, 300, 0, 2000, "300" },
        { "refused: nothing changes", 300, 1000, 5, 2000, "300" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandFixture f;
        f.SeatLocal(2, c.before);
        f.local->Amount = 2000;
        // The label gets the old stack, so the refused case can show that the text was not
        // touched.
        f.Seat(2)->amountLabel->set_text(ScriptStringNew(GameUtility::FormatNumber(c.before).c_str()).Get());
        auto data = std::make_shared<LegacyDataObject>();
        data->Put(std::string(TCL::KeyCommand), std::string(TCL::CmdTopUpResult));
        data->Put(std::string(TCL::KeySeatNumber), 2.0);
        data->Put(std::string(TCL::KeyErrorCode), c.error);
        data->Put(std::string(TCL::KeyChips), c.after);
        f.table->OnExtensionResponse(std::any(data), TCL::ExtMessageFormat);
        EXPECT_EQ(f.local->Amount, c.balance);
        EXPECT_EQ(HandFixture::TextOf(f.Seat(2)->amountLabel.Get()), c.shown);
    }
}

// A snapshot may come at any point of a hand. With three cards in it, the slots of the turn and
// the river must stay hidden and must not be filled from keys that are absent.
TEST(TableControllerBHand, ASnapshotBoardWithTheFlopOnlyFillsTheFirstThreeSlots)
{
    HandFixture f;
    ScriptRef<api::Transform> board = f.table->boardCards->get_transform();
    for (int j = 0; j < 5; ++j)
        board->GetChild(j)->get_gameObject()->SetActive(false);
    // The cards lie in an object of their own, with the same keys as in a flop reply: rank and
    // suit in turn from "2" to "7".
    auto cards = std::make_shared<LegacyDataObject>();
    const double values[] = { 13, 4, 12, 3, 1, 1 }; // ace of spades, king of hearts, two of clubs
    for (int k = 0; k < 6; ++k)
        cards->Put(std::to_string(2 + k), values[k]);
    auto data = std::make_shared<LegacyDataObject>();
    // Two keys choose the handler here: KeyCommand names the snapshot and the command key names
    // the part of it that is sent.
    data->Put(std::string(TCL::KeyCommand), std::string(TCL::CmdTableSnapshot));
    data->Put(std::string(TCL::TextZeroAmount), std::string(TCL::CmdSnapshotBoard));
    data->Put(std::string(TCL::CardRank2), cards);
    f.table->OnExtensionResponse(std::any(data), TCL::ExtMessageFormat);
    EXPECT_TRUE(f.table->snapshotMode);
    // A board from a snapshot has the stage 3, apart from the 0 to 2 set by the cards of a running
    // hand.
    EXPECT_EQ(GlobalSettings::boardStage, 3);
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(board->GetChild(j)->get_gameObject()->get_activeSelf(), j < 3) << j;
    EXPECT_EQ(board->GetChild(2)->GetComponent<ui::Image>()->get_sprite().Get(), f.faces["Two_Clubs"].Get());
    // Put back by hand, since the fixture leaves the stage alone.
    GlobalSettings::boardStage = 0;
}
} // namespace tablecontrollerbhandtests

namespace tablecontrollerbhandtests
{
TEST(TableControllerBHand, TheTurnPromptNamesTheAnswerAndTheWholeCall)
{
    struct Case
    {
        const char* name;
        double call;
        bool betLevelSet;
        double stack;
        std::string prompt;
    };
    // A call of 0 reads CHECK, a call equal to the stack reads ALL IN, and anything between names
    // the full amount. 999 and 1000 lie on either side of the first separator, and 7739 must
    // appear to the last digit.
    const Case cases[] = {
        { "nothing to call", 0, false, 1000, "CHECK" },
        { "a call under a thousand", 999, false, 5000, "CALL\n999" },
        { "a thousand", 1000, false, 5000, "CALL\n1,000" },
        { "the whole amount, its thousands grouped", 2500, false, 5000, "CALL\n2,500" },
        { "an amount the thousands form cut", 7739, false, 9000, "CALL\n7,739" },
        { "the call takes the whole stack", 600, false, 600, "ALL IN" },
        { "a bet level without a call", 0, true, 1000, "CHECK" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandFixture f;
        f.SeatLocal(3, c.stack);
        // The label keeps 5000 in every case while the record's stack varies. A call of 600 must
        // read ALL IN with a stack of 600, so the choice rests on the record and not on this text.
        f.Seat(3)->amountLabel->set_text(ScriptStringNew("5000").Get());
        f.table->firstBetPending = false;
        f.table->callAmount = c.call;
        f.table->betLevelSet = c.betLevelSet;
        // The action panel starts hidden, so finding it active below shows that the own turn
        // opened it.
        f.table->actionPanel->SetActive(false);
        UIManager::GetInstance()->screenCounter = 1;
        f.table->OnTurn(3, 12.0f);
        EXPECT_EQ(HandFixture::TextOf(f.table->turnPromptText.Get()), c.prompt);
        EXPECT_TRUE(f.table->actionPanel->get_activeSelf());
        EXPECT_FALSE(f.table->preActionPanel->get_activeSelf());
        EXPECT_EQ(UIManager::GetInstance()->screenCounter, 0) << "the quick buttons are free again";
        EXPECT_EQ(SoundController::GetInstance()->lastSound, 9);
    }
}

// Another seat's action this round lets the own turn start at once, before the turn's own limits
// come: the prompt reads the call those limits give, not the call amount of before (facing the
// big blind with nothing in, the prompt read "CHECK").
TEST(TableControllerBHand, TheTurnPromptTakesTheCallOfTheTurnsOwnLimits)
{
    // The call in the limits is what the player still has to add, with the committed chips already
    // taken off. The prompt has to show it unchanged: 10 committed and a call of 10 reads 10, not
    // 0.
    struct Case
    {
        const char* name;
        double committed;
        double call;
        std::string prompt;
    };
    const Case cases[] = {
        { "facing the big blind with nothing in", 0, 20, "CALL\n20" },
        { "the small blind in", 10, 10, "CALL\n10" },
        { "a raise over the big blind", 20, 60, "CALL\n60" },
        { "the big blind's own option", 20, 0, "CHECK" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandFixture f;
        f.AddPlayer("bob", 2);
        f.ShowZeroAmounts();
        f.SeatLocal(3, 5000);
        f.Seat(3)->amountLabel->set_text(ScriptStringNew("5,000").Get());
        // Starts the hand as the game does, with the flags of a new hand. The committed chips are
        // written after it, so the case's value stands whatever the reset does to the record.
        f.table->ResetTable();
        f.local->committed = c.committed;
        f.Reply(TCL::CmdTurn, { { TCL::CardRank2, LegacyValue(2.0) }, { TCL::CardRank4, LegacyValue(std::string("15")) } });
        f.Reply(TCL::LocCall, { { TCL::CardRank2, LegacyValue(2.0) }, { TCL::CardRank3, LegacyValue(20.0) }, { TCL::CardRank4, LegacyValue(980.0) } });
        // The own turn comes before its limits, so at this moment the table still holds the call
        // amount from before.
        f.Reply(TCL::CmdTurn, { { TCL::CardRank2, LegacyValue(3.0) }, { TCL::CardRank4, LegacyValue(std::string("15")) } });
        f.scope.Frame(0.05);
        // These limits bring the case's call. The prompt that was opened a frame earlier has to be
        // written anew from them.
        f.Reply(TCL::CmdActionLimits, { { TCL::CardRank2, LegacyValue(c.call) }, { TCL::CardRank3, LegacyValue(40.0) }, { TCL::CardRank4, LegacyValue(5000.0) } });
        f.scope.Frame(0.05);
        EXPECT_TRUE(f.table->actionPanel->get_activeSelf());
        EXPECT_EQ(HandFixture::TextOf(f.table->turnPromptText.Get()), c.prompt);
    }
}

// Follows the two flying cards by the number of objects taken from the card pool: 1, then 2, then
// 0.
TEST(TableControllerBHand, AFoldedSeatsTwoCardsFlyToTheMuckAndGoBackToThePool)
{
    HandFixture f;
    f.AddPlayer("bob", 2);
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(TCL::PoolTableCards);
    f.Reply(TCL::LocFold, { { TCL::CardRank2, LegacyValue(2.0) } });
    EXPECT_EQ(pool->SpawnedCount(), 1u) << "the first card at once";
    f.scope.Frame(0.05);
    // After 0.05 seconds the second card must not have started yet.
    EXPECT_EQ(pool->SpawnedCount(), 1u);
    f.scope.Frame(0.06);
    // Together the three frames come to 0.12 seconds, just past the 0.1 second delay of the second
    // card.
    f.scope.Frame(0.01);
    EXPECT_EQ(pool->SpawnedCount(), 2u) << "the second 0.1 s later";
    // 0.6 seconds more cover the end of both flights, at about 0.4 and 0.5 seconds after the fold.
    for (int i = 0; i < 30; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(pool->SpawnedCount(), 0u) << "both back in the pool 0.4 s after each started";
    EXPECT_FALSE(f.Seat(2)->cards[0]->get_activeSelf());
}

TEST(TableControllerBHand, TheTopUpLabelsColourTheFirstChoiceOnly)
{
    // The expected colours are written as bytes divided by 255, which is the form the colour's
    // float channels need.
    const api::Color plain{ 115.0f / 255.0f, 101.0f / 255.0f, 173.0f / 255.0f, 1.0f };
    const api::Color chosen{ 181.0f / 255.0f, 231.0f / 255.0f, 247.0f / 255.0f, 1.0f };
    struct Case
    {
        bool on[3];
        int chosen; // -1: none
    };
    // When the second and third toggles are both on, the second one counts; with the first and
    // third on, it is the first. With none on, all three labels stay plain.
    const Case cases[] = { { { false, false, false }, -1 }, { { false, true, true }, 1 }, { { true, false, true }, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        HandFixture f;
        ui::Toggle* toggles[3] = { f.table->topUpToggle1.Get(), f.table->topUpToggle2.Get(), f.table->topUpToggle3.Get() };
        for (int i = 0; i < 3; ++i)
            toggles[i]->set_isOn(c.on[i]);
        f.table->UpdateTopUpLabels();
        for (int i = 0; i < 3; ++i)
        {
            const api::Color shown = toggles[i]->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ui::Text>()->get_color();
            const api::Color want = i == c.chosen ? chosen : plain;
            // Red and blue differ clearly between the two colours, so these two channels are
            // enough to tell which one a label has.
            EXPECT_FLOAT_EQ(shown.r, want.r);
            EXPECT_FLOAT_EQ(shown.b, want.b);
        }
    }
}

// A raise needs limits and an opponent who still has chips to answer with. Each refusal in the
// cases breaks one of these conditions.
TEST(TableControllerBHand, ARaiseStaysOpenOnlyAgainstAPlayerWhoCanAnswer)
{
    struct Case
    {
        const char* name;
        double otherStack;
        bool otherAllIn;
        double call, minRaise, maxRaise;
        bool canRaise;
    };
    // A stack of 500 covers the call of 20 and one of 10 does not. In the third case the opponent
    // is all-in and the call of 500 already equals the maximum; in the last, both limits are 0.
    const Case cases[] = {
        { "another player covers the call", 500, false, 20, 40, 500, true },
        { "nobody covers the call", 10, false, 20, 40, 500, false },
        { "an all-in and the call at the maximum", 500, true, 500, 40, 500, false },
        { "no raise limits", 500, false, 20, 0, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandFixture f;
        f.AddPlayer("bob", 1);
        // The opponent's stack is set in the record and on the label, so the result does not
        // depend on which of them CanRaise reads.
        PlayerRegistry::GetInstance()->GetPlayer("bob")->Amount2 = c.otherStack;
        f.Seat(1)->amountLabel->set_text(ScriptStringNew(GameUtility::FormatNumber(c.otherStack).c_str()).Get());
        f.Seat(1)->allInMark = c.otherAllIn;
        f.table->callAmount = c.call;
        f.table->minRaise = c.minRaise;
        f.table->maxRaise = c.maxRaise;
        EXPECT_EQ(f.table->CanRaise(), c.canRaise);
    }
}

// A showdown reply for one pot: the pot's index, the winner's seat, new stack, cards and amounts.
std::shared_ptr<LegacyDataObject> ShowdownResult(int32_t pot, int32_t seat, double stack, double won, const char* handText = "", const char* firstRank = "Ace",
                                                 double bonus = 0.0)
{
    // By default the winner holds the ace of spades and the king of hearts, both in the fixture's
    // library. A test can change the first rank, the hand text or the bonus without giving the
    // rest.
    auto result = std::make_shared<LegacyDataObject>();
    // The pot is named by its key in a pots reply, which is its index plus 3: pot 0 is sent as 3.
    result->Put(std::string(TCL::CardRank2), LegacyValue(double(pot + 3)));
    result->Put(std::string(TCL::CardRank3), LegacyValue(std::string("1")));
    result->Put(std::string(TCL::CardRank4), LegacyValue(double(seat)));
    result->Put(std::string(TCL::CardRank5), LegacyValue(stack));
    result->Put(std::string(TCL::CardRank6), LegacyValue(std::string(firstRank)));
    result->Put(std::string(TCL::CardRank7), LegacyValue(std::string("Spades")));
    result->Put(std::string(TCL::CardRank8), LegacyValue(std::string("King")));
    result->Put(std::string(TCL::CardRank9), LegacyValue(std::string("Hearts")));
    result->Put(std::string(TCL::KeyHandText), LegacyValue(std::string(handText)));
    result->Put(std::string(TCL::KeyWonAmount), LegacyValue(won));
    result->Put(std::string(TCL::KeyBonusAmount), LegacyValue(bonus));
    return result;
}

// Two replies settle the same pot for different winners. The second calculation must start from
// what the first has recorded, and the marks must move to the new winner.
TEST(TableControllerBHand, ASecondShowdownForAPotCreditsOnlyWhatTheFirstDidNot)
{
    HandFixture f;
    f.AddPlayer("bob", 2);
    f.AddPlayer("carol", 6);
    f.ShowZeroAmounts();
    PotView* pot = f.table->potViews[0].Get();
    pot->get_gameObject()->SetActive(true);
    pot->amountText->set_text(ScriptStringNew("1000").Get());
    f.Reply(TCL::TextWinners, { { TCL::CardRank2, LegacyValue(ShowdownResult(0, 2, 700, 500)) }, { TCL::CardRank4, LegacyValue(2000.0) } });
    // The sum is the winner's new stack of 700 and the 500 won, which gives 1200.
    EXPECT_EQ(f.table->potAmounts.at(0), 1200.0) << "f + r";
    EXPECT_TRUE(pot->moveRoutine) << "the pot goes to the winner";
    EXPECT_EQ(HandFixture::TextOf(f.Seat(2)->winText.Get()), std::string(TCL::WinPrefix) + "500" + TCL::WinSuffix);
    EXPECT_EQ(HandFixture::TextOf(f.Seat(2)->amountLabel.Get()), "700");
    EXPECT_EQ(GlobalSettings::lastWinAmount, 2000.0);
    // Ends the first winner's pot movement, so the second reply starts with the pot at rest.
    pot->StopMove();
    f.Reply(TCL::TextWinners, { { TCL::CardRank2, LegacyValue(ShowdownResult(0, 6, 900, 300)) }, { TCL::CardRank4, LegacyValue(2000.0) } });
    // The second sum of 900 and 300 is 1200 too. With the recorded 1200 taken off, the expected
    // value is 0.
    EXPECT_EQ(f.table->potAmounts.at(0), 900.0 + 300.0 - 1200.0);
    EXPECT_TRUE(f.Seat(6)->winnerNode->get_activeSelf());
    EXPECT_FALSE(f.Seat(2)->winnerNode->get_activeSelf()) << "one winner's mark at a time";
    EXPECT_TRUE(f.table->handOver);
    EXPECT_FALSE(f.table->handLive);
}

// The bets collected into a pot show it after their flight (1.25 s); a hand won in that time
// (everyone else folded: the winner's pile already took the chips), a pot's showdown or the next
// hand leaves the pot off the felt, its figure never shown: shown after the win, "200" stood in
// the middle beside the winner's "+200" until the next hand. A pot collected without one shows.
TEST(TableControllerBHand, APotSettledWhileItsBetsAreCollectedNeverShows)
{
    // Each case settles the pot in another way, or not at all, after CollectBetsSequence has
    // started. The case without a settlement proves that the pot would show if nothing interfered.
    struct Case
    {
        const char* what;
        std::function<void(HandFixture&)> settle;
        bool shown;
    };
    const Case cases[] = {
        { "nothing settles: the pot shows", [](HandFixture&) {}, true },
        { "a hand won",
          [](HandFixture& f) {
              f.Reply(TCL::CmdHandWon, { { TCL::CardRank2, LegacyValue(2.0) }, { TCL::CardRank3, LegacyValue(10200.0) }, { TCL::CardRank4, LegacyValue(200.0) },
                                        { TCL::CardRank5, LegacyValue(100.0) } });
          },
          false },
        { "the pot's showdown",
          [](HandFixture& f) { f.Reply(TCL::TextWinners, { { TCL::CardRank2, LegacyValue(ShowdownResult(0, 2, 10200, 200)) }, { TCL::CardRank4, LegacyValue(2000.0) } }); },
          false },
        { "the next hand", [](HandFixture& f) { f.table->ResetTable(); }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HandFixture f;
        f.SeatTwoAndCollectAPotOf200();
        // One frame of 0.05 seconds is shorter than the sequence's first wait of 0.25, so the
        // settling falls into the flight. By then the sequence has remembered the old settlement
        // count.
        f.scope.Frame(0.05);
        // A handler that raises would also leave the pot hidden, and the case would pass for the
        // wrong reason. The error is therefore caught and reported.
        const scriptapitest::Raised raised = scriptapitest::Catch([&] { c.settle(f); });
        ASSERT_FALSE(raised.raised) << raised.className << ": " << raised.message;
        // Three seconds go well past the 1.25 seconds after which the pot would appear.
        for (int i = 0; i < 60; ++i)
            f.scope.Frame(0.05);
        EXPECT_EQ(f.table->potViews[0]->get_gameObject()->get_activeSelf(), c.shown);
    }
}

// The last round's bets collected just before the hand is over (a river call, then the winners
// at once): the badge already on the felt reads the whole pot when the winner is named, not the
// figure of the round before, whether the hand is won or shown down.
TEST(TableControllerBHand, AHandOverGivesThePotOnTheFeltItsLastCollection)
{
    // The two ways a hand can end go through different handlers, and both must bring the pot's
    // label up to date.
    struct Case
    {
        const char* what;
        std::function<void(HandFixture&)> settle;
    };
    const Case cases[] = {
        { "a hand won",
          [](HandFixture& f) {
              f.Reply(TCL::CmdHandWon, { { TCL::CardRank2, LegacyValue(2.0) }, { TCL::CardRank3, LegacyValue(11000.0) }, { TCL::CardRank4, LegacyValue(1000.0) },
                                        { TCL::CardRank5, LegacyValue(500.0) } });
          } },
        { "the pot's showdown",
          [](HandFixture& f) { f.Reply(TCL::TextWinners, { { TCL::CardRank2, LegacyValue(ShowdownResult(0, 2, 11000, 1000)) }, { TCL::CardRank4, LegacyValue(2000.0) } }); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HandFixture f;
        f.SeatTwoAndCollectAPotOf200();
        // Lets the first collection finish, so that the pot is on the felt with 200 before the
        // second one begins.
        for (int i = 0; i < 60; ++i)
            f.scope.Frame(0.05);
        PotView* pot = f.table->potViews[0].Get();
        ASSERT_TRUE(pot->get_gameObject()->get_activeSelf());
        ASSERT_EQ(HandFixture::TextOf(pot->amountText.Get()), "200");
        // A pots reply gives the whole pot, not an addition, so 1000 replaces the 200. OnPots
        // notes it in collectedPots at once, while the label would follow only after the flight.
        f.Reply(TCL::CmdPots, { { TCL::CardRank2, LegacyValue(1.0) }, { "3", LegacyValue(1000.0) } });
        f.scope.Frame(0.05);
        const scriptapitest::Raised raised = scriptapitest::Catch([&] { c.settle(f); });
        ASSERT_FALSE(raised.raised) << raised.className << ": " << raised.message;
        // Checked without another frame: the figure has to be there when the winner is named, not
        // at the end of a count.
        EXPECT_EQ(HandFixture::TextOf(pot->amountText.Get()), "1,000");
        for (int i = 0; i < 60; ++i)
            f.scope.Frame(0.05);
        // The settled pot may have left the felt by now, so its figure matters only if it still
        // shows.
        if (pot->get_gameObject()->get_activeSelf())
        {
            EXPECT_EQ(HandFixture::TextOf(pot->amountText.Get()), "1,000") << "no later count writes the older figure back";
        }
    }
}

// The showdown's hand name fades out on its own; the next hand takes it down at once, so that a
// short pause between hands never leaves the last hand's name over the new deal.
TEST(TableControllerBHand, TheNextHandTakesTheLastHandsNameDown)
{
    HandFixture f;
    f.AddPlayer("bob", 2);
    f.AddPlayer("carol", 6);
    f.ShowZeroAmounts();
    f.Reply(TCL::TextWinners, { { TCL::CardRank2, LegacyValue(ShowdownResult(0, 2, 10200, 200)) }, { TCL::CardRank4, LegacyValue(2000.0) } });
    // A single frame leaves the name still showing, so the reset interrupts its fade instead of
    // coming after it.
    f.scope.Frame(0.05);
    ASSERT_TRUE(f.table->handNameObject->get_activeSelf()) << "the showdown names its hand";
    f.table->ResetTable();
    EXPECT_FALSE(f.table->handNameObject->get_activeSelf());
    // Half a second of frames gives a fade that was not stopped the chance to switch the object on
    // again.
    for (int i = 0; i < 10; ++i)
        f.scope.Frame(0.05);
    EXPECT_FALSE(f.table->handNameObject->get_activeSelf()) << "no fade brings it back";
}

// The height of the showdown cards depends on where the seat is: 36 at seat 2, 116 at seat 6 and
// 60 at seat 0. The same reply also decides which card is lit as part of the winning hand.
TEST(TableControllerBHand, TheWinnersShowCardsRiseByTheSeatsRow)
{
    struct Case
    {
        int32_t seat;
        float y;
    };
    for (const Case& c : { Case{ 2, 36.0f }, Case{ 6, 116.0f }, Case{ 0, 60.0f } })
    {
        SCOPED_TRACE(c.seat);
        HandFixture f;
        f.AddPlayer("bob", c.seat);
        // Carol keeps a second player at the table, on a seat that none of the cases uses.
        f.AddPlayer("carol", 7);
        f.ShowZeroAmounts();
        // Built through the parsers and CardNames::Build, so the text is spelled as the table
        // itself names the card and can be matched with it.
        const std::string ace = CardNames::Build(ParseCardRankText("Ace"), ParseCardSuitText("Spades"));
        const std::string handText = "pre Nothing " + ace;
        f.Reply(TCL::TextWinners, { { TCL::CardRank2, LegacyValue(ShowdownResult(0, c.seat, 700, 500, handText.c_str())) }, { TCL::CardRank4, LegacyValue(2000.0) } });
        // Cards 2 and 3 are the showdown pair. The dealt cards 0 and 1 are not the ones that rise
        // and grow to 1.3.
        for (int card = 2; card < 4; ++card)
        {
            ScriptRef<api::Transform> shown = f.Seat(size_t(c.seat))->cards[size_t(card)]->get_transform();
            EXPECT_EQ(shown->get_localPosition().y, c.y);
            EXPECT_FLOAT_EQ(shown->get_localScale().x, 1.3f);
            EXPECT_TRUE(shown->get_gameObject()->get_activeSelf());
        }
        EXPECT_EQ(Utf8(f.Seat(size_t(c.seat))->cards[2]->get_name().Get()), ace);
        // The combination names the winner's first card: it lights up, the second stays dim.
        const float lit = f.Seat(size_t(c.seat))->cards[2]->GetComponent<ui::Image>()->get_color().a;
        // The hand text leaves out the king of hearts, so card 3 drops to a tenth of full opacity
        // beside the lit ace.
        const float dim = f.Seat(size_t(c.seat))->cards[3]->GetComponent<ui::Image>()->get_color().a;
        EXPECT_FLOAT_EQ(lit, 1.0f);
        EXPECT_FLOAT_EQ(dim, 0.1f);
    }
}

// A winner's card text that names no card raises where the card's face is looked up: the turn's
// panels are hidden, the names written back, the winner marked and the hand's name and the bonus
// flashing by then.
TEST(TableControllerBHand, AShowdownCardOfNoCardStillMarksTheWinnerBeforeItRaises)
{
    // The test fixes the order inside the showdown handler. Everything checked after the error
    // must have been done before the card is read, so moving the card look-up further up would
    // break it.
    HandFixture f;
    f.AddPlayer("bob", 2);
    f.AddPlayer("carol", 6);
    f.ShowZeroAmounts();
    for (api::GameObject* panel : { f.table->actionPanel.Get(), f.table->preActionPanel.Get(), f.table->seatedControls.Get() })
        panel->SetActive(true);
    // Another seat starts with the winner's mark, so the checks can show that the mark moved and
    // was not merely added.
    f.Seat(6)->winnerNode->SetActive(true);
    f.Seat(2)->nameLabel->set_text(ScriptStringNew(Label(TCL::LabelStyleCall, "CALL").c_str()).Get());
    // "Joker" is no number, alias or rank name, so ParseCardRankText goes through all its attempts
    // and raises. The bonus of 300 is there to bring up the bonus object.
    std::shared_ptr<LegacyDataObject> result = ShowdownResult(0, 2, 700, 500, "", "Joker", 300.0);
    // The error is caught so that the test can go on and look at the state it left behind.
    const scriptapitest::Raised raised = scriptapitest::Catch([&] {
        f.Reply(TCL::TextWinners, { { TCL::CardRank2, LegacyValue(result) }, { TCL::CardRank4, LegacyValue(2000.0) } });
    });
    EXPECT_EQ(raised.className, "System.ArgumentException");
    for (api::GameObject* panel : { f.table->actionPanel.Get(), f.table->preActionPanel.Get(), f.table->seatedControls.Get() })
        EXPECT_FALSE(panel->get_activeSelf());
    EXPECT_EQ(HandFixture::TextOf(f.Seat(2)->nameLabel.Get()), "bob");
    EXPECT_TRUE(f.Seat(2)->winnerNode->get_activeSelf());
    EXPECT_TRUE(f.Seat(2)->winnerBadge->get_activeSelf());
    EXPECT_FALSE(f.Seat(6)->winnerNode->get_activeSelf());
    EXPECT_EQ(HandFixture::TextOf(f.Seat(2)->winText.Get()), std::string(TCL::WinPrefix) + "500" + TCL::WinSuffix);
    EXPECT_TRUE(f.table->handNameObject->get_activeSelf());
    // With an empty hand text the name shown is the one for category 1.
    EXPECT_EQ(HandFixture::TextOf(FirstChildText(f.table->handNameObject.Get()).Get()), HandCategoryText::LabelFor(1));
    EXPECT_TRUE(f.table->bonusObject->get_activeSelf());
}

// A hand won takes the seats' chips back into the pools they came from (a bet's from the chips'
// pool, a posted blind's from the cards'), and none stays on the felt through the pause after
// the hand or past the reset; a table without the cards' pool is a broken scene and the handler
// raises the missing key instead of leaving the chips on the felt.
TEST(TableControllerBHand, AHandWonReturnsTheSeatsChipsToTheirPoolsOrRaisesTheCardPoolsAbsence)
{
    // Both runs send the same winning reply. They differ only in whether the card pool is still
    // registered when it arrives.
    for (const bool pooled : { true, false })
    {
        SCOPED_TRACE(pooled ? "the table's pools" : "no card pool");
        HandFixture f;
        f.AddPlayer("bob", 1);
        f.AddPlayer("carol", 4);
        GameKits::SpawnPool* cards = GameKits::PoolRegistry::Get(TCL::PoolTableCards);
        // The chip pool may exist already. It is used if so, and otherwise created here; the end
        // of the loop removes it only in the second case, so a pool that others use stays.
        GameKits::SpawnPool* const scenes = GameKits::PoolRegistry::TryGet(TCL::PoolChipsA);
        GameKits::SpawnPool* chips = scenes != nullptr ? scenes : GameKits::PoolRegistry::Create(f.Child("ChipPool", nullptr).Get(), TCL::PoolChipsA);
        // The chips lie at carol's seat while bob wins, which shows that the handler clears every
        // seat's stack and not just the winner's.
        api::Transform* stack = f.Seat(4)->chipStack->get_transform().Get();
        ScriptRef<api::GameObject> prefab = f.Child("ChipPrefab", nullptr);
        // Two chips from two pools share one stack. Returning them all to a single pool would
        // leave one of them out of its own.
        const ScriptRef<api::Transform> bet = chips->Spawn(prefab->get_transform().Get(), stack);
        const ScriptRef<api::Transform> blind = cards->Spawn(prefab->get_transform().Get(), stack);
        if (!pooled)
            GameKits::PoolRegistry::Remove(cards);
        const scriptapitest::Raised raised = scriptapitest::Catch([&] {
            f.Reply(TCL::CmdHandWon, { { TCL::CardRank2, LegacyValue(1.0) }, { TCL::CardRank3, LegacyValue(900.0) }, { TCL::CardRank4, LegacyValue(100.0) },
                                      { TCL::CardRank5, LegacyValue(50.0) } });
        });
        if (pooled)
        {
            EXPECT_FALSE(raised.raised) << raised.message;
            EXPECT_TRUE(chips->IsDespawned(bet.Get())) << "the bet's chip is not back in the chips' pool";
            EXPECT_TRUE(cards->IsDespawned(blind.Get())) << "the blind's chip is not back in the cards' pool";
            EXPECT_TRUE(f.Seat(1)->winnerNode->get_activeSelf());
            // The first pass looks at the felt as the win left it, the second after the reset. The
            // order matters, since the reset cannot be undone for the first check.
            for (const bool reset : { false, true })
            {
                SCOPED_TRACE(reset ? "after the reset" : "in the pause after the hand");
                if (reset)
                    f.table->ResetTable();
                // A chip returned to its pool may stay a child of the stack, so it is the active
                // state that counts and not the number of children.
                for (int32_t i = 0; i < stack->get_childCount(); ++i)
                    EXPECT_FALSE(stack->GetChild(i)->get_gameObject()->get_activeSelf()) << "a chip stays on the felt";
                EXPECT_TRUE(chips->IsDespawned(bet.Get()));
            }
        }
        else
        {
            EXPECT_EQ(raised.className, "System.Collections.Generic.KeyNotFoundException");
        }
        // Without this, a pool made for one run would still be registered in the next.
        if (scenes == nullptr)
            GameKits::PoolRegistry::Remove(chips);
    }
}

TEST(TableControllerBHand, TheRevealSkipsTheShownSeatAndALonePlayerResetsLater)
{
    // The pile scatters its chips round the winner with the engine's shared generator, seeded
    // from the clock: a fixed seed makes the spread, and so the chips' path, the same every run.
    const Xorshift128 savedRandom = GetGlobalRandom();
    GetGlobalRandom().Seed(20);
    // Restores the generator when the test ends, also when one of its assertions returns early, so
    // the fixed seed does not reach other tests.
    struct RestoreRandom
    {
        Xorshift128 state;
        ~RestoreRandom() { GetGlobalRandom() = state; }
    } restoreRandom{ savedRandom };
    HandFixture f;
    f.AddPlayer("bob", 1);
    f.AddPlayer("carol", 4);
    // The seat whose cards are already on view. The reveal has to pass over it.
    f.table->shownSeat = 4;
    auto hands = std::make_shared<LegacyDataObject>();
    hands->Put(std::string("0"), LegacyValue(0.0));
    hands->Put(std::string("1"), LegacyValue(0.0));
    int32_t key = 2;
    // Each seat takes five keys: its number and then rank and suit of two cards. Seat 1 fills the
    // keys 2 to 6 and seat 4 the keys 7 to 11; the two zeros before and after them frame the list.
    for (const double seat : { 1.0, 4.0 })
    {
        hands->Put(std::to_string(key++), LegacyValue(seat));
        for (const char* text : { "Ace", "Spades", "King", "Hearts" })
            hands->Put(std::to_string(key++), LegacyValue(std::string(text)));
    }
    hands->Put(std::to_string(key++), LegacyValue(0.0));
    hands->Put(std::to_string(key++), LegacyValue(0.0));
    f.Reply(TCL::CmdRevealHands, { { TCL::CardRank2, LegacyValue(hands) } });
    EXPECT_TRUE(f.Seat(1)->cards[2]->get_activeSelf());
    // Revealed cards grow to 1.5, so the scale tells the seat that was handled from the one that
    // was skipped.
    EXPECT_FLOAT_EQ(f.Seat(1)->cards[2]->get_transform()->get_localScale().x, 1.5f);
    EXPECT_FLOAT_EQ(f.Seat(4)->cards[2]->get_transform()->get_localScale().x, 1.0f) << "the shown seat keeps its cards";
    EXPECT_TRUE(f.table->ownCardsShown);

    // Only the local player's own entry is left.
    PlayerRegistry::GetInstance()->GetPlayers().erase("carol");
    // Bob's record goes as well, yet his seat wins below. The winner is found by seat number and
    // must be marked even without a registered player.
    PlayerRegistry::GetInstance()->GetPlayers().erase("bob");
    // With every pot view hidden, the win has to use the table's own pot chips, which the
    // following checks look at.
    for (const ScriptRef<PotView>& pot : f.table->potViews)
        pot->get_gameObject()->SetActive(false);
    f.Reply(TCL::CmdHandWon, { { TCL::CardRank2, LegacyValue(1.0) }, { TCL::CardRank3, LegacyValue(900.0) }, { TCL::CardRank4, LegacyValue(100.0) },
                              { TCL::CardRank5, LegacyValue(50.0) } });
    EXPECT_TRUE(f.table->IsInvoking(ScriptStringNew(TCL::MethodDelayedReset).Get()));
    EXPECT_TRUE(f.Seat(1)->winnerNode->get_activeSelf());
    EXPECT_EQ(HandFixture::TextOf(f.Seat(1)->amountLabel.Get()), "900");
    EXPECT_TRUE(f.table->potChipsObject->get_activeSelf()) << "no pot view showed: the table's pot chips go";
    // The pile stacks its chips as it shows and gathers every one to the winner, then hides.
    ScriptRef<api::Component> found = f.table->potChipsObject->GetComponent(ScriptClassGetTypeObject(api::ScriptClassOf<Game::ChipPile>()));
    // The cast and the reads below need the component, so the test stops here if it is missing.
    ASSERT_TRUE(found);
    auto* pile = static_cast<Game::ChipPile*>(found.Get());
    ScriptRef<api::Transform> stack = pile->stackRoot->get_transform();
    ASSERT_GT(stack->get_childCount(), 0) << "a chip stacked as the pile showed";
    ScriptRef<api::Transform> chip = stack->GetChild(0);
    // The chip's position is local to the pile. The winner's seat, seen from there, is the seat's
    // position less the pile's.
    const api::Vector3 seat = f.Seat(1)->get_transform()->get_localPosition();
    const api::Vector3 pileAt = f.table->potChipsObject->get_transform()->get_localPosition();
    // Half a second brings the chips close to the winner but not to the end of the gathering.
    for (int i = 0; i < 25; ++i)
        f.scope.Frame(0.02);
    EXPECT_TRUE(f.table->potChipsObject->get_activeSelf()) << "the chips are still in flight";
    // The chips scatter round the winner, so the check allows 30 units to either side instead of
    // an exact place.
    EXPECT_NEAR(chip->get_localPosition().x, seat.x - pileAt.x, 30.0f);
    EXPECT_NEAR(chip->get_localPosition().y, seat.y - pileAt.y, 30.0f);
    // Another 1.5 seconds take the gathering past its end, where the pile hides itself.
    for (int i = 0; i < 75; ++i)
        f.scope.Frame(0.02);
    EXPECT_FALSE(f.table->potChipsObject->get_activeSelf()) << "gathered, the pile hides";
}
void PlayerLeft(HandFixture& f, const char* name)
{
    // A leaving player is reported by name under KeyEvent, with no seat in the message. The
    // handler has to find the seat from the name.
    auto data = std::make_shared<LegacyDataObject>();
    data->Put(std::string(TCL::KeyEvent), std::string(TCL::CmdSeatLeft));
    data->Put(std::string(TCL::CardRank4), std::string(name));
    f.table->OnExtensionResponse(std::any(data), TCL::ExtMessageFormat);
}

// When the local player leaves, his record, his balance, his seat and the seated controls must all
// go back together. Seats whose name belongs to no registered player are emptied at the same time.
TEST(TableControllerBHand, TheLocalPlayerLeavingTakesTheSeatsChipsBackAndFreesTheSeats)
{
    struct Case
    {
        const char* stack;
        double balance;
    };
    // The record's stack is 500 in both cases, but the label reads 500 or 0. The balance of 1000
    // grows to 1500 or stays, so the sum given back is the one the label shows.
    const Case cases[] = { { "500", 1500 }, { "0", 1000 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stack);
        HandFixture f;
        f.AddPlayer("bob", 1);
        f.SeatLocal(4, 500);
        // SeatLocal does not write the name on the seat, and the departing player's seat is
        // recognised by it.
        f.Seat(4)->storedName = "me";
        f.local->Amount = 1000;
        f.Seat(4)->amountLabel->set_text(ScriptStringNew(c.stack).Get());
        // With no bet on the table the seat is emptied at once. The next test has a bet showing
        // and expects a fold instead.
        f.Seat(4)->betLabel->SetActive(false);
        f.Seat(7)->storedName = "gone";
        f.table->topUpToggle2->set_isOn(true);
        PlayerLeft(f, "me");
        EXPECT_FALSE(f.local->seated);
        EXPECT_EQ(f.local->Number, -1);
        EXPECT_EQ(f.table->mySeat, -1);
        EXPECT_EQ(f.local->Amount, c.balance) << "the seat's chips go back to the balance";
        EXPECT_EQ(f.Seat(4)->storedName, "") << "the seat is emptied";
        EXPECT_EQ(f.Seat(7)->storedName, "") << "a seat nobody registered holds is emptied";
        EXPECT_EQ(f.Seat(1)->storedName, "bob") << "another player's seat stays";
        EXPECT_FALSE(f.table->topUpPanel->get_activeSelf());
        EXPECT_FALSE(f.table->seatedControls->get_activeSelf());
        EXPECT_FALSE(f.table->topUpToggle2->get_isOn());
        // Other players are erased from the registry when they leave. The local record must stay,
        // because the game keeps using it.
        EXPECT_EQ(PlayerRegistry::GetInstance()->GetPlayer("me"), static_cast<PlayerInfo*>(f.local)) << "the local entry stays";
    }
}

// Two players leave the same table, one with a bet in front of him and one without, and the active
// state of the bet label decides between the fold and the empty seat.
TEST(TableControllerBHand, AnotherPlayerLeavingWithABetOnTheTableFoldsAndIsForgotten)
{
    HandFixture f;
    f.AddPlayer("bob", 2);
    f.AddPlayer("carol", 5);
    f.SeatLocal(4, 500);
    f.Seat(2)->betLabel->SetActive(true);
    // Switched on beforehand so that the check below can show the handler hiding it.
    f.Seat(2)->sitButton->SetActive(true);
    f.Seat(2)->amountLabel->set_text(ScriptStringNew("300").Get());
    f.Seat(5)->amountLabel->set_text(ScriptStringNew("200").Get());
    f.Seat(5)->betLabel->SetActive(false);
    PlayerLeft(f, "bob");
    EXPECT_EQ(PlayerRegistry::GetInstance()->GetPlayer("bob"), nullptr);
    EXPECT_TRUE(f.Seat(2)->hasFolded) << "the bet stays, the seat shows the fold";
    // The name stays on the seat although the player is no longer registered, since the bet still
    // belongs to the hand.
    EXPECT_EQ(f.Seat(2)->storedName, "bob");
    EXPECT_FALSE(f.Seat(2)->sitButton->get_activeSelf()) << "the seated local player sees no sit button";
    EXPECT_FALSE(f.table->IsInvoking(ScriptStringNew(TCL::MethodDelayedReset).Get())) << "three players are left";
    // Without a bet the seat empties; two players left: the table resets later.
    PlayerLeft(f, "carol");
    EXPECT_EQ(f.Seat(5)->storedName, "");
    // Now the number of players left is small enough for the table to plan its delayed reset.
    EXPECT_TRUE(f.table->IsInvoking(ScriptStringNew(TCL::MethodDelayedReset).Get()));
}

// The leave event leads out of the room in one case only: it names the local player, and
// leaveAfterStandUp says he asked for it. The other cases each miss one of these.
TEST(TableControllerBHand, ALeaverWithoutASeatChangesNothingUnlessTheLocalPlayerAskedToLeave)
{
    struct Case
    {
        const char* name;
        const char* leaver;
        bool asked;
        bool leaves;
    };
    const Case cases[] = {
        { "an unknown name", "nobody", true, false },
        { "another player without a seat", "bob", true, false },
        { "the local player who did not ask", "me", false, false },
        { "the local player who asked to leave", "me", true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HandFixture f;
        // Records the screen orientations asked for, so the way out can be checked without turning
        // anything.
        gamecomponenttest::OrientationRequests orientations;
        f.AddPlayer("bob", 3);
        // The name stays on seat 3, but the record has no seat any more. The handler must go by
        // the record and leave both as they are.
        PlayerRegistry::GetInstance()->GetPlayer("bob")->Number = -1;
        NetworkEvents* session = NetworkEvents::GetInstance();
        session->Leaving = false;
        // Any room number other than -1 would do; leaving has to set it back to -1.
        session->JoinedRoomId = 12;
        GlobalSettings::leaveAfterStandUp = c.asked;
        PlayerLeft(f, c.leaver);
        EXPECT_EQ(session->Leaving, c.leaves);
        EXPECT_EQ(session->JoinedRoomId, c.leaves ? -1 : 12);
        // The request is used up when the player leaves. If someone else's event came instead, it
        // must stay up for the local player's own.
        EXPECT_EQ(GlobalSettings::leaveAfterStandUp, c.asked && !c.leaves);
        EXPECT_EQ(gamecomponenttest::OrientationRequests::Asked().size(), c.leaves ? 1u : 0u) << "the way back turns the screen to landscape";
        EXPECT_EQ(f.Seat(3)->storedName, "bob");
        EXPECT_NE(PlayerRegistry::GetInstance()->GetPlayer("bob"), nullptr);
        // The session and these settings are shared and not covered by the fixture's destructor,
        // so every case puts them back.
        session->Leaving = false;
        session->JoinedRoomId = -1;
        GlobalSettings::leaveAfterStandUp = false;
        GlobalSettings::nextScene.clear();
    }
}

// A notice is looked up by its key and shown as text. Those that ask for an answer also leave a
// callback with the message, and the plain one does not.
TEST(TableControllerBHand, NoticesShowTheirTextsAndTheTopUpNoticeNamesTheChosenAmount)
{
    HandFixture f;
    // Loads the notice texts into the table object that Localization already holds, so they apply
    // at once.
    f.texts->LoadText("key,a\ntop_up_notice,Top up to {0}?\naction_notice,Act now\nlate,Too late\n");
    FirstChildText(f.table->topUpToggle1->get_gameObject().Get())->set_text(ScriptStringNew("100").Get());
    // Written with a separator, while the expected notice says 1300: the amount is put into the
    // text without grouping.
    FirstChildText(f.table->topUpToggle3->get_gameObject().Get())->set_text(ScriptStringNew("1,300").Get());
    UIManager* manager = UIManager::GetInstance();
    struct Case
    {
        const char* notice;
        const char* shown;
        bool confirms;
    };
    const Case cases[] = {
        { TCL::CardRank2, "Top up to 1300?", true },
        { TCL::LocActionNotice, "Act now", true },
        { "late", "Too late", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.notice);
        // One fixture serves all cases, so the message and the callback of the case before are
        // removed first.
        manager->messages.clear();
        manager->messageCallback = nullptr;
        // Shown on purpose, since a notice has to take the loading screen down before it can be
        // answered.
        manager->ShowLoading(false, false);
        f.Reply(TCL::CmdNotice, { { TCL::CardRank2, LegacyValue(std::string(c.notice)) } });
        ASSERT_FALSE(manager->messages.empty());
        EXPECT_EQ(manager->messages.back(), c.shown);
        EXPECT_EQ(bool(manager->messageCallback), c.confirms);
        EXPECT_FALSE(manager->IsLoadingShown());
    }
}
} // namespace tablecontrollerbhandtests
