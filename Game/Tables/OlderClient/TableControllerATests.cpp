// Table A on a table of eight seats built in code: the JSON reply dispatch, seat numbers outside
// the table, players taking and leaving seats, the table reset, a hand's cards and countdowns,
// bets and banker payouts, the buttons and chat by platform, and the chip throw.
#include "Game/Tables/OlderClient/TableControllerA.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"

#include <random>

#include <gtest/gtest.h>

#include <functional>

namespace tablecontrolleratests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace AL = GameLiterals::TableA;

// Reads a label back as UTF-8, so that the tests can compare it with plain string literals.
std::string TextOf(ui::Text* text) { return Utf8(text->get_text().Get()); }
void Write(ui::Text* text, const std::string& value) { text->set_text(ScriptStringNew(value.c_str()).Get()); }

// Builds the payload form that the table's reply handler takes: a std::any holding a shared
// pointer to the parsed object. The result of the parse is not looked at here, so broken text
// still gives a payload; the mutated replies below depend on that.
std::any JsonReply(const std::string& text)
{
    auto value = std::make_shared<LegacyJsonObject>();
    value->document.Parse(text.c_str());
    return std::any(value);
}

// Eight seats, the card library, the pot area and the table's texts in the table's scene; "me"
// is the local player, not seated, with a balance of 20000.
struct AFixture
{
    // Declared first and therefore destroyed last: the destructor body and the other members are
    // finished before the scope that made the scene objects goes.
    GameScope scope;
    ActiveSceneNamed scene{ AL::SceneTable2 };
    TableControllerA* table = nullptr;
    GameKits::SpawnPool* pool = nullptr;
    // Holds a reference to each picture that ImageObject makes, for as long as the fixture lives,
    // so a test can still compare pointers after the image that showed the picture is gone.
    std::vector<ScriptRef<api::Sprite>> sprites;

    // Passing false to SetParent keeps the child's local position, rotation and scale as they are
    // instead of recomputing them to hold its place in the world.
    ScriptRef<api::GameObject> Child(api::GameObject* parent, const std::string& name)
    {
        ScriptRef<api::GameObject> child = scope.MakeObject(name.c_str());
        child->get_transform()->SetParent(parent->get_transform().Get(), false);
        return child;
    }
    ScriptRef<ui::Text> NewText(const char* name) { return scope.MakeObject(name)->AddComponent<ui::Text>(); }
    // Makes a hidden node whose text sits on a child, the shape that FirstChildText reads in
    // BetText and ValueText. Because it starts hidden, finding it shown later proves that a reply
    // showed it.
    ScriptRef<api::GameObject> Labelled(const char* name)
    {
        ScriptRef<api::GameObject> node = scope.MakeObject(name);
        Child(node.Get(), "Text")->AddComponent<ui::Text>();
        node->SetActive(false);
        return node;
    }
    // A null parent gives a separate scene object. Each call makes a new sprite, so two faces are
    // never equal by pointer and a test can tell exactly which card was drawn.
    ScriptRef<api::GameObject> ImageObject(api::GameObject* parent, const std::string& name)
    {
        ScriptRef<api::GameObject> object = parent != nullptr ? Child(parent, name) : scope.MakeObject(name.c_str());
        ScriptRef<ui::Image> image = object->AddComponent<ui::Image>();
        sprites.push_back(api::NewScriptObject<api::Sprite>());
        image->set_sprite(sprites.back().Get());
        return object;
    }

    // Builds the table while its object is still inactive, fills in the references and activates
    // it as the last step. A reference added after that step would not be there yet when the table
    // wakes.
    AFixture()
    {
        pool = GameKits::PoolRegistry::Create(scope.MakeObject("Pool").Get(), AL::LitTablePool);
        table = scope.AddScript<TableControllerA>(GameClass("TableControllerA"), false);
        ScriptRef<api::GameObject> chipPrefab = ImageObject(nullptr, "Chip");
        chipPrefab->SetActive(false);
        table->chipPrefab = chipPrefab;
        table->chipSprites = scope.MakeObject("ChipFaces");
        for (int f = 0; f < 3; ++f)
            ImageObject(table->chipSprites.Get(), "Face");
        // Seats are numbered from 0 here, while the replies number them from 1: a reply for seat 3
        // changes seatViews[2]. The tests below use both numberings side by side.
        for (int i = 0; i < 8; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->seatIndex = i;
            // Gives the seats different places, from x = 0 for the first to x = 700 for the last,
            // all at y = 50.
            seat->get_transform()->set_localPosition(api::Vector3(100.0f * float(i), 50.0f, 0.0f));
            seat->nameLabel = NewText("Name");
            seat->amountLabel = NewText("Amount");
            seat->payoutText = NewText("Payout");
            seat->occupiedMarker = scope.MakeObject("Occupied");
            seat->occupiedMarker->SetActive(false);
            seat->sitButton = scope.MakeObject("Sit");
            for (int c = 0; c < 2; ++c)
            {
                seat->cards[c] = scope.MakeObject("Card");
                seat->cards[c]->AddComponent<ui::Image>();
                seat->cards[c]->SetActive(false);
            }
            // Only the first labelled marker is filled in. It carries the hand's value, and
            // ValueText reads it.
            seat->labelledMarkers[0] = Labelled("Value");
            seat->betLabel = Labelled("Bet");
            seat->winnerNode = scope.MakeObject("MarkerA");
            seat->winnerBadge = scope.MakeObject("PayoutNode");
            seat->cardBacks = scope.MakeObject("MarkerB");
            seat->chipStack = Child(scope.MakeObject("Anchor").Get(), "Chips");
            seat->avatar = scope.MakeObject("Avatar")->AddComponent<ui::RawImage>();
            seat->chipPrefab = chipPrefab;
            seat->chipSprites = table->chipSprites;
            seat->timerRing = scope.MakeObject("Timer")->AddComponent<ui::Image>();
            table->seatViews.emplace_back(seat);
        }
        table->cardSprites = scope.MakeObject("Cards");
        // The library gets faces 0 to 27. Card 28 is the "no card" number: CardFaceName gives it a
        // name, but no child of that name is made here.
        for (int card = 0; card < 28; ++card)
            ImageObject(table->cardSprites.Get(), CardFaceName(card));
        table->potArea = scope.MakeObject("Pots");
        // Two pots, each with its amount text on a child called "Amount".
        for (int p = 0; p < 2; ++p)
            Child(Child(table->potArea.Get(), "Pot").Get(), "Amount")->AddComponent<ui::Text>();
        table->resultText = NewText("Result");
        table->countdownText = NewText("Countdown");
        table->balanceText = NewText("Balance");
        table->jackpotText = NewText("Jackpot");
        table->roundText = NewText("Round");
        table->roomTitleText = NewText("Title");
        table->playerNameText = NewText("PlayerName");
        table->infoText = NewText("Info");
        table->infoCaptionText = NewText("Caption");
        table->seatedPanel = scope.MakeObject("Seated");
        table->seatedPanel->SetActive(false);
        table->ownCardPanel = scope.MakeObject("OwnCards");
        table->ownCardImage = scope.MakeObject("OwnCard")->AddComponent<ui::Image>();
        table->dealEffect = scope.MakeObject("Deal")->get_transform();
        table->soundOnIcon = scope.MakeObject("SoundOn");
        table->soundOffIcon = scope.MakeObject("SoundOff");
        table->kindBadge = scope.MakeObject("Badge");
        table->winnerBanner = ImageObject(nullptr, "Banner");
        Child(table->winnerBanner.Get(), AL::ObjWinnerText)->AddComponent<ui::Text>();
        table->winnerBanner->SetActive(false);
        table->chatInput = scope.MakeObject("Chat")->AddComponent<ui::InputField>();
        table->desktopChatInput = scope.MakeObject("DesktopChat")->AddComponent<ui::InputField>();
        // The list holds the addresses of the three toggle fields, so the loop can both create
        // each toggle and store it in its field. They start off, so no automatic option is chosen
        // unless a test sets one.
        for (auto* toggle : { &table->autoOption1Toggle, &table->autoOption2Toggle, &table->autoOption3Toggle })
        {
            ScriptRef<api::GameObject> object = scope.MakeObject("Auto");
            Child(object.Get(), AL::ObjToggleLabel)->AddComponent<ui::Text>();
            *toggle = object->AddComponent<ui::Toggle>();
            (*toggle)->set_isOn(false);
        }
        PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
        Local()->SetAmount(20000.0);
        // -1 stands for "at no seat". The table uses the same value in localSeatIndex once a seat
        // is refused or left.
        Local()->SetNumber(-1);
        table->get_gameObject()->SetActive(true); // wakes with its references set
    }
    // The registry, the network events, the platform override, the pool registry and LastBet
    // outlive the fixture, so they are put back by hand; otherwise one test, or one block of a
    // test, would see what the last one left. Tweens are stopped first, while the objects they
    // move still exist.
    ~AFixture()
    {
        GameKits::KillAllTweens();
        GameKits::PoolRegistry::Remove(pool);
        Local()->seated = false;
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        NetworkEvents::GetInstance()->Leaving = false;
        SetRunningPlatformForTests(-1);
        TableControllerA::LastBet = 0.0;
    }

    // Looked up at each use instead of being kept, because a test may replace the local player, as
    // the served hand does with "alice".
    static LocalPlayerInfo* Local() { return PlayerRegistry::GetInstance()->GetLocalPlayer(); }
    // The reply as the table's listener runs it: a failure ends it with one error line.
    void Reply(const std::string& json, const std::string& format = AL::LitFormatJson)
    {
        tablebsteps::RunLoggingFailure([&] { table->OnExtensionResponse(JsonReply(json), format); });
    }
    SeatView* Seat(size_t i) { return table->seatViews[i].Get(); }
    // Reads the object's own flag. A hidden parent does not change the answer, so each check is
    // about the one object named.
    bool Shown(const ScriptRef<api::GameObject>& object) { return object->get_activeSelf(); }
    std::string BetText(size_t i) { return TextOf(FirstChildText(Seat(i)->betLabel.Get()).Get()); }
    std::string ValueText(size_t i) { return TextOf(FirstChildText(Seat(i)->labelledMarkers[0].Get()).Get()); }
    // Sends a sitDown reply with the seat counted from 1. The amount is written by std::to_string
    // with six decimals, so 5000.0 goes out as 5000.000000. The name is put into the JSON
    // unescaped and must not contain quotes or backslashes.
    void Sit(const std::string& name, int seat, double amount)
    {
        Reply(R"({"_cmd":"sitDown","seat":)" + std::to_string(seat) + R"(,"amount":)" + std::to_string(amount) + R"(,"name":")" + name +
              R"(","avatar":"a.png"})");
    }
    // Seats the local player without a reply, by setting the registry's record and the table's own
    // index together, since the two must agree. The index counts from 0 and no money is moved.
    void SeatLocal(int seatIndex)
    {
        Local()->seated = true;
        Local()->SetNumber(seatIndex);
        table->localSeatIndex = seatIndex;
    }
};

// Dispatch has two gates. The format is tested first, and a foreign one is dropped without a log
// line; then the command is logged, whether or not a handler exists for it. An unknown command
// therefore leaves a log line, no error and no change.
TEST(TableControllerA, RepliesReachTheirHandlersByFormatAndCommand)
{
    struct Case
    {
        const char* name;
        std::string json;
        std::string format;
        bool logsCommand;
        std::string shownRound;
    };
    const Case cases[] = {
        { "another format", R"({"_cmd":"roundNumber","round":4})", "xml", false, "" },
        { "unknown command", R"({"_cmd":"noSuchThing","round":4})", AL::LitFormatJson, true, "" },
        { "flat command", R"({"_cmd":"roundNumber","round":4})", AL::LitFormatJson, true, "Round 4" },
        { "ignored command", R"({"_cmd":"keepAlive","data":{}})", AL::LitFormatJson, true, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AFixture f;
        // Starts after the fixture is built, so lines logged while building it are not counted.
        LogCapture log;
        f.Reply(c.json, c.format);
        const std::string command = GameUtility::ReadJsonCommand(c.json);
        EXPECT_EQ(log.Contains(std::string(AL::LitReplyLogPrefix) + command), c.logsCommand);
        EXPECT_EQ(TextOf(f.table->roundText.Get()), c.shownRound);
        // The missing first letter lets one search match both "Error" and "error".
        EXPECT_EQ(log.Count("rror"), 0u);
    }
}

// Some commands carry their fields at the top level and others inside "data"; the latter go
// through a map whose builds are counted. The first reply here has no fields at all and must still
// act.
TEST(TableControllerA, WrappedCommandsMapIsBuiltOnceAndFieldlessCommandsAct)
{
    AFixture f;
    // Any value other than -1 would do: it shows that seatRefused really clears the index and does
    // not just find it clear.
    f.table->localSeatIndex = 4;
    f.Reply(R"({"_cmd":"seatRefused"})");
    EXPECT_EQ(f.table->localSeatIndex, -1);
    f.Reply(R"({"_cmd":"countdownStart","data":{"seconds":15}})");
    // Slots run through the seats two cards at a time, starting at 0. Slot 5 is seat index 5 / 2 =
    // 2 and card 5 % 2 = 1, which is where the checks below look.
    f.Reply(R"({"_cmd":"showCard","data":{"slot":5,"card":14}})");
    // Two wrapped replies have been handled by now, so a map built per reply would have raised the
    // count above one. The count belongs to the class and not to this table.
    EXPECT_EQ(TableControllerA::WrappedMapBuilds(), 1);
    EXPECT_EQ(TextOf(f.table->countdownText.Get()), "15");
    EXPECT_TRUE(f.Shown(f.Seat(2)->cards[1]));
    EXPECT_EQ(f.ValueText(2), "4");
}

// A seat number outside the eight seats ends the reply with one error line before anything
// changes at a seat (it would have written past the seat list).
TEST(TableControllerA, SeatNumbersOutsideTheTableEndTheReply)
{
    // Both ends of the range are tried. Seat 9 becomes index 8, one past the last, and seat 0
    // becomes index -1. Slot 16 is index 16 / 2 = 8. The winners' list hides its bad seat one
    // level deeper, inside an array.
    const char* replies[] = {
        R"({"_cmd":"sitDown","seat":9,"amount":100,"name":"bob","avatar":""})",
        R"({"_cmd":"sitDown","seat":0,"amount":100,"name":"bob","avatar":""})",
        R"({"_cmd":"seatTaken","data":{"seat":-4,"name":"bob","amount":5,"avatar":""}})",
        R"({"_cmd":"betPlaced","seat":12,"bets":[1,2,3]})",
        R"({"_cmd":"bankerPays","seat":99,"amount":10})",
        R"({"_cmd":"revealCards","seat":9,"card1":1,"card2":2,"value":3})",
        R"({"_cmd":"showCard","data":{"slot":16,"card":3}})",
        R"({"_cmd":"potToWinners","data":{"winners":[{"rank":1,"seat":40}]}})",
    };
    for (const char* reply : replies)
    {
        SCOPED_TRACE(reply);
        AFixture f;
        LogCapture log;
        f.Reply(reply);
        // Exactly one line: the failure is reported, and it ends the reply instead of letting the
        // handler go on to a second bad access.
        EXPECT_EQ(log.Count("Index was outside the bounds of the array"), 1u);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_FALSE(f.Shown(f.Seat(i)->occupiedMarker));
        // The one record is the local player's own. A sitDown that fails on its seat number must
        // not leave "bob" behind in the registry.
        EXPECT_TRUE(PlayerRegistry::GetInstance()->GetPlayers().size() == 1u);
    }
}

TEST(TableControllerA, PlayersTakeAndLeaveSeats)
{
    {
        SCOPED_TRACE("the local player sits with 5000 of 20000");
        AFixture f;
        // The money brought to the table moves from one amount to the other: 20000 - 5000 leaves
        // 15000 in the first and puts 5000 in the second. Seat 3 in the reply is index 2 on the
        // table.
        f.Sit("me", 3, 5000.0);
        EXPECT_DOUBLE_EQ(AFixture::Local()->GetAmount(), 15000.0);
        EXPECT_DOUBLE_EQ(AFixture::Local()->GetAmount2(), 5000.0);
        EXPECT_EQ(f.table->localSeatIndex, 2);
        EXPECT_TRUE(f.Shown(f.table->seatedPanel));
        // Once the local player sits, the free seats stop offering their buttons too, not just the
        // one he took.
        for (size_t i = 0; i < 8; ++i)
            EXPECT_FALSE(f.Shown(f.Seat(i)->sitButton));
    }
    {
        SCOPED_TRACE("a name at seat 2 while still shown at seat 6");
        AFixture f;
        f.Sit("bob", 6, 100.0);
        f.Sit("bob", 2, 300.0);
        EXPECT_EQ(f.Seat(1)->storedName, "bob");
        EXPECT_EQ(f.Seat(5)->storedName, "");
        EXPECT_FALSE(f.Shown(f.Seat(5)->sitButton));
        EXPECT_FALSE(f.Shown(f.Seat(5)->occupiedMarker));
        // One record, at the seat he sits at now: the next hand keeps him there.
        ASSERT_NE(PlayerRegistry::GetInstance()->FindPlayerByName("bob"), nullptr);
        EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("bob")->GetNumber(), 1);
        // The reset fills the seats again from the registry's records, so it would show a wrong
        // seat number in bob's record even where the labels looked right before.
        f.table->ResetTable();
        EXPECT_EQ(f.Seat(1)->storedName, "bob");
    }
    {
        SCOPED_TRACE("the local player leaves a seat showing 3000");
        AFixture f;
        f.Sit("me", 1, 5000.0);
        // The sum given back is read from the seat's label, thousands separator included, and not
        // from the amount he sat down with. After sitting he has 20000 - 5000 = 15000, and the
        // label's 3000 makes 18000; returning the original stake would give 20000.
        Write(f.Seat(0)->amountLabel.Get(), "3,000");
        f.Reply(R"({"_cmd":"standUp","seat":1})");
        EXPECT_DOUBLE_EQ(AFixture::Local()->GetAmount(), 18000.0);
        EXPECT_EQ(f.table->localSeatIndex, -1);
        EXPECT_FALSE(f.Shown(f.table->seatedPanel));
        for (size_t i = 0; i < 8; ++i)
            EXPECT_TRUE(f.Shown(f.Seat(i)->sitButton));
    }
    {
        // Two players leave by the two reply forms, the wrapped seatFreed and the flat standUp.
        // Both lose their registry record at once, but the seat view of the one with a bet on show
        // keeps its name.
        SCOPED_TRACE("another player leaves while the local player sits; a bet keeps its seat's look");
        AFixture f;
        f.Sit("me", 1, 5000.0);
        f.Sit("bob", 4, 100.0);
        f.Sit("ann", 5, 100.0);
        // Index 4 is ann's seat 5. The visible bet label is what makes her seat keep its look
        // below, while bob's seat, without one, is emptied.
        f.Seat(4)->betLabel->SetActive(true);
        f.Reply(R"({"_cmd":"seatFreed","data":{"seat":4}})");
        f.Reply(R"({"_cmd":"standUp","seat":5})");
        EXPECT_EQ(f.Seat(3)->storedName, "");
        // The seat is free again, but the local player is still seated, so it must not offer its
        // button.
        EXPECT_FALSE(f.Shown(f.Seat(3)->sitButton));
        EXPECT_EQ(f.Seat(4)->storedName, "ann");
        EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("bob"), nullptr);
        EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("ann"), nullptr);
    }
}

TEST(TableControllerA, ResetTableKeepsPlayersAndClearsTheHand)
{
    for (bool seated : { true, false })
    {
        SCOPED_TRACE(seated ? "seated" : "not seated");
        AFixture f;
        f.Sit("bob", 2, 700.0);
        if (seated)
            f.Sit("me", 5, 1000.0);
        // The value marker shows the last digit of the hand's value: 17 is shown as 7.
        f.Reply(R"({"_cmd":"revealCards","seat":2,"card1":3,"card2":17,"value":17})");
        EXPECT_EQ(f.ValueText(1), "7");
        f.Reply(R"({"_cmd":"resetTable"})");
        EXPECT_EQ(TextOf(f.Seat(1)->nameLabel.Get()), "bob");
        EXPECT_EQ(TextOf(f.Seat(1)->amountLabel.Get()), GameUtility::FormatNumber(700.0));
        EXPECT_FALSE(f.Shown(f.Seat(1)->cards[0]));
        EXPECT_FALSE(f.Shown(f.Seat(1)->labelledMarkers[0]));
        // The text itself must be emptied as well as hidden, or the old value would be seen when
        // the marker is next shown.
        EXPECT_EQ(f.ValueText(1), "");
        // Seat index 0 was never taken. Its button comes back with the reset only if the local
        // player has no seat.
        EXPECT_EQ(f.Shown(f.Seat(0)->sitButton), !seated);
    }
}

TEST(TableControllerA, DealShowsCardsAndValues)
{
    AFixture f;
    f.Sit("me", 2, 8000.0);
    f.Sit("bob", 3, 500.0);
    // The arrays run by seat index. Entry 0 is an empty seat, with no name and card 28 twice, so
    // it gets no marker. The values 13 and 10 are shown as 3 and 0, their last digits.
    f.Reply(R"({"_cmd":"dealCards","values":[0,13,10],"cards1":[28,4,7],"cards2":[28,9,8],"amounts":[0,250,0],"names":["","me","bob"]})");
    EXPECT_FALSE(f.Shown(f.Seat(0)->labelledMarkers[0]));
    EXPECT_EQ(f.ValueText(0), "");
    EXPECT_EQ(f.ValueText(1), "3");
    EXPECT_EQ(f.ValueText(2), "0");
    // The local player's own cards are not turned up at his seat by the deal. They go to the
    // own-card sprites instead, and the panel's image starts with the first of them, card 4.
    EXPECT_FALSE(f.Shown(f.Seat(1)->cards[0]));
    ASSERT_TRUE(f.table->ownCardSprite1);
    EXPECT_EQ(f.table->ownCardSprite1.Get(), f.table->CardPicture(4));
    EXPECT_EQ(f.table->ownCardSprite2.Get(), f.table->CardPicture(9));
    EXPECT_EQ(f.table->ownCardImage->get_sprite().Get(), f.table->CardPicture(4));
    EXPECT_TRUE(f.Shown(ScriptRef<api::GameObject>(f.table->resultText->get_gameObject())));
    // Another player's cards leave the own-card panel open. The next reply reveals the local
    // player's seat, which closes the panel and shows the cards at the seat.
    f.Reply(R"({"_cmd":"revealCards","seat":3,"card1":7,"card2":8,"value":5})");
    EXPECT_TRUE(f.Shown(f.table->ownCardPanel));
    f.Reply(R"({"_cmd":"revealCards","seat":2,"card1":4,"card2":9,"value":3})");
    EXPECT_FALSE(f.Shown(f.table->ownCardPanel));
    EXPECT_TRUE(f.Shown(f.Seat(1)->cards[1]));
}

// A card's picture is the library's child of the card's name at the time asked: a child found
// before and since renamed, destroyed or moved out of the library no longer answers for it.
TEST(TableControllerA, CardPicturesFollowTheLibrary)
{
    struct Case
    {
        const char* name;
        std::function<void(api::GameObject* face, api::GameObject* library)> change;
    };
    const Case cases[] = {
        { "renamed", [](api::GameObject* face, api::GameObject*) { face->set_name(ScriptStringNew("Old").Get()); } },
        { "destroyed", [](api::GameObject* face, api::GameObject*) { api::Object::DestroyImmediate(face); } },
        { "moved out", [](api::GameObject* face, api::GameObject*) { face->get_transform()->SetParent(nullptr, false); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AFixture f;
        // Kept as a bare pointer and from here on only compared, never read through, so it does
        // not matter what becomes of the face that showed it.
        api::Sprite* before = f.table->CardPicture(5);
        ASSERT_NE(before, nullptr);
        // The second request repeats the first, so that a remembered result, if one is used, is in
        // place before the library changes.
        EXPECT_EQ(f.table->CardPicture(5), before);
        ScriptRef<api::Transform> face = f.table->cardSprites->get_transform()->Find(ScriptStringNew(CardFaceName(5).c_str()).Get());
        ASSERT_TRUE(face);
        c.change(face->get_gameObject().Get(), f.table->cardSprites.Get());
        EXPECT_EQ(f.table->CardPicture(5), nullptr) << "no child of the card's name is left";
        // A new child with the old name must answer for the card again, with its own picture. An
        // earlier miss must not stick.
        f.ImageObject(f.table->cardSprites.Get(), CardFaceName(5));
        api::Sprite* after = f.table->CardPicture(5);
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before);
    }
}

// A deal writes into the components its objects have at the time of the reply: a seat card
// whose image was replaced, a library face whose image was replaced and a hand value marker
// given a new first child since the last deal take the next deal on their new components.
TEST(TableControllerA, DealWritesIntoTheComponentsTheObjectsHaveNow)
{
    // Nobody is seated locally, so the deal writes its pictures straight into the seats' card
    // images. The first deal gives the table a chance to remember components; the second must not
    // use remembered ones that are gone.
    AFixture f;
    const char* deal = R"({"_cmd":"dealCards","values":[1,2],"cards1":[4,5],"cards2":[6,7],"amounts":[0,0],"names":["a","b"]})";
    f.Reply(deal);
    api::GameObject* card = f.Seat(0)->cards[0].Get();
    ASSERT_EQ(card->GetComponent<ui::Image>()->get_sprite().Get(), f.table->CardPicture(4));
    ASSERT_EQ(f.ValueText(1), "2");

    // The old image has to be gone before the new one is added, or GetComponent could still return
    // the old one.
    api::Object::DestroyImmediate(card->GetComponent<ui::Image>().Get());
    ScriptRef<ui::Image> cardImage = card->AddComponent<ui::Image>();
    ScriptRef<api::GameObject> face = f.table->cardSprites->get_transform()->Find(ScriptStringNew(CardFaceName(6).c_str()).Get())->get_gameObject();
    api::Object::DestroyImmediate(face->GetComponent<ui::Image>().Get());
    ScriptRef<api::Sprite> picture = api::NewScriptObject<api::Sprite>();
    face->AddComponent<ui::Image>()->set_sprite(picture.Get());
    ScriptRef<api::GameObject> first = f.Child(f.Seat(1)->labelledMarkers[0].Get(), "Text");
    ScriptRef<ui::Text> valueText = first->AddComponent<ui::Text>();
    // The marker's value goes to its first child, so the new text has to be moved ahead of the one
    // the fixture made; added last, it would not be the one written to.
    first->get_transform()->SetAsFirstSibling();

    // The second seat's value changes from 2 to 3, so the check on the new text cannot be met by
    // anything left from the first deal.
    f.Reply(R"({"_cmd":"dealCards","values":[1,3],"cards1":[4,5],"cards2":[6,7],"amounts":[0,0],"names":["a","b"]})");
    EXPECT_EQ(cardImage->get_sprite().Get(), f.table->CardPicture(4));
    // Card 6 is the first seat's second card. Its picture must come from the image just put on the
    // library face and not from the one destroyed.
    EXPECT_EQ(f.Seat(0)->cards[1]->GetComponent<ui::Image>()->get_sprite().Get(), picture.Get());
    EXPECT_EQ(f.table->CardPicture(6), picture.Get());
    EXPECT_EQ(TextOf(valueText.Get()), "3");
}

TEST(TableControllerA, CountdownsAndTheBankerSeat)
{
    AFixture f;
    // The first tick comes 5 seconds after the start and the following ones a second apart. The
    // frames stop at 4.8, 5.2 and 6.2 seconds, so each check stands 0.2 seconds clear of a tick
    // and small rounding in the summed time cannot change the result.
    f.Reply(R"({"_cmd":"countdownStart","data":{"seconds":15}})");
    f.scope.Frames(24, 0.2); // 4.8 s: no tick yet
    EXPECT_EQ(TextOf(f.table->countdownText.Get()), "15");
    f.scope.Frames(2, 0.2);
    EXPECT_EQ(TextOf(f.table->countdownText.Get()), "14");
    f.scope.Frames(5, 0.2);
    EXPECT_EQ(TextOf(f.table->countdownText.Get()), "13");
    f.Reply(R"({"_cmd":"countdownEnd","data":{}})");
    // Two more seconds would bring further ticks if the countdown were still running; the empty
    // text shows that the end reply stopped it as well as clearing it.
    f.scope.Frames(10, 0.2);
    EXPECT_EQ(TextOf(f.table->countdownText.Get()), "");
    f.Reply(R"({"_cmd":"betCountdown","seconds":0})");
    EXPECT_FALSE(f.table->countdownText->get_gameObject()->get_activeSelf());
    // Calls the tick by hand at the lower limit: the count stays at 0 and does not go on to -1.
    f.table->countdownSeconds = 0;
    f.table->CountdownTick();
    EXPECT_EQ(TextOf(f.table->countdownText.Get()), "0");
}

TEST(TableControllerA, BetsAndBankerMoney)
{
    {
        SCOPED_TRACE("the local player bets 500 of 3000");
        AFixture f;
        f.Sit("me", 2, 3000.0);
        // The seat's own entry in "bets" counts: seat 2 reads bets[1] = 500. For the local player
        // this also sets LastBet and takes the bet off the balance text, 3000 - 500 = 2500.
        f.Reply(R"({"_cmd":"betPlaced","seat":2,"total":500,"bets":[0,500,0]})");
        EXPECT_EQ(TextOf(f.table->balanceText.Get()), GameUtility::FormatNumber(2500.0));
        EXPECT_DOUBLE_EQ(TableControllerA::LastBet, 500.0);
        EXPECT_EQ(f.BetText(1), GameUtility::FormatNumber(500.0));
        EXPECT_TRUE(f.Shown(f.Seat(1)->betLabel));
    }
    {
        SCOPED_TRACE("another seat's bet");
        AFixture f;
        f.Sit("bob", 5, 3000.0);
        // A mark that no number formatting would produce: if it is still there afterwards, the
        // balance text was not written at all.
        Write(f.table->balanceText.Get(), "x");
        f.Reply(R"({"_cmd":"betPlaced","seat":5,"bets":[0,0,0,0,700]})");
        EXPECT_EQ(TextOf(f.table->balanceText.Get()), "x");
        // LastBet is shared by all tables of the class. It is 0 here because the fixture of the
        // block before reset it, and another player's bet of 700 must leave it so.
        EXPECT_DOUBLE_EQ(TableControllerA::LastBet, 0.0);
    }
    {
        SCOPED_TRACE("two collections and a fixed bet");
        AFixture f;
        f.Sit("bob", 1, 3000.0);
        f.Sit("averyverylongname", 2, 3000.0);
        f.Reply(R"({"_cmd":"bankerCollects","seat":1,"amount":100})");
        f.Reply(R"({"_cmd":"bankerCollects","seat":2,"amount":250})");
        // Collections add up at seat index 3, whichever seat the money came from: 100 + 250 = 350.
        // Keeping just the latest would show 250.
        EXPECT_EQ(TextOf(f.Seat(3)->payoutText.Get()), GameUtility::FormatNumber(350.0));
        // The seat is found by player name here, not by number. The label shows 2000 for bob
        // although the reply's amount is 9, and the 17-letter name of the second reply gets no bet
        // label.
        f.Reply(R"({"_cmd":"fixedBet","data":{"amount":9,"name":"bob"}})");
        f.Reply(R"({"_cmd":"fixedBet","data":{"amount":9,"name":"averyverylongname"}})");
        EXPECT_EQ(f.BetText(0), GameUtility::FormatNumber(2000.0));
        EXPECT_FALSE(f.Shown(f.Seat(1)->betLabel));
    }
    {
        SCOPED_TRACE("no winner, then a winner");
        AFixture f;
        f.Sit("bob", 2, 3000.0);
        // A winner needs a name and an amount in the same entry. Here the 5 belongs to an empty
        // name and bob has 0, so no banner is shown; with 0 and 900 bob is the winner.
        f.Reply(R"({"_cmd":"winnerBanner","names":["","bob"],"amounts":[5,0]})");
        EXPECT_FALSE(f.Shown(f.table->winnerBanner));
        f.Reply(R"({"_cmd":"winnerBanner","names":["","bob"],"amounts":[0,900]})");
        EXPECT_TRUE(f.Shown(f.table->winnerBanner));
        EXPECT_EQ(TextOf(FirstChildText(f.table->winnerBanner.Get()).Get()), std::string("bob") + AL::LitWinnerSeparator + GameUtility::FormatNumber(900.0));
    }
}

TEST(TableControllerA, BannerFadeHidesAtItsEnd)
{
    AFixture f;
    f.table->winnerBanner->SetActive(true);
    ScriptRef<ui::Text> text = FirstChildText(f.table->winnerBanner.Get());
    // The two calls stand on either side of the limit: at 0.06 the banner is still shown and the
    // text takes that alpha, at 0.05 it counts as faded out and is hidden.
    f.table->OnBannerFade(text.Get(), 0.06f);
    EXPECT_TRUE(f.Shown(f.table->winnerBanner));
    EXPECT_FLOAT_EQ(text->get_color().a, 0.06f);
    f.table->OnBannerFade(text.Get(), 0.05f);
    EXPECT_FALSE(f.Shown(f.table->winnerBanner));
    // The next winner's banner is read again: its text as opaque as the banner.
    f.Reply(R"({"_cmd":"winnerBanner","names":["bob"],"amounts":[900]})");
    EXPECT_TRUE(f.Shown(f.table->winnerBanner));
    EXPECT_FLOAT_EQ(text->get_color().a, 1.0f);
}

// The seat is read from the end of the button's name. Only a number that names a seat leads to the
// loading screen; a negative one, letters and the inert button are logged and do nothing more.
TEST(TableControllerA, SeatButtonsByControlName)
{
    struct Case
    {
        std::string name;
        bool loading;
    };
    const Case cases[] = {
        { std::string(AL::ObjSeatPrefix) + "3", true },
        { std::string(AL::ObjSeatPrefix) + "-1", false },
        { std::string(AL::ObjSeatPrefix) + "abc", false },
        { AL::ObjInertButton, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AFixture f;
        UIManager* manager = UIManager::GetInstance();
        // The manager is shared between tests, so loading is hidden first to give the check a
        // known start, and again at the end of the case because the first name leaves it shown.
        manager->HideLoading(true);
        LogCapture log;
        f.table->OnTableButtonNamed(c.name);
        EXPECT_EQ(manager->IsLoadingShown(), c.loading);
        EXPECT_TRUE(log.Contains(c.name));
        manager->HideLoading(true);
    }
}

// The tables' slide panels and menus are animators: the object model knows their class here as
// the player does.
ORVEX_TEST_CLASS_REGISTRATION(RegisterAnimationClasses);

// The scene's slide panel animator has no hiding clip: the panel's hide button hides it, and the
// next press shows it again.
TEST(TableControllerA, TheSlidePanelButtonShowsAndHidesThePanel)
{
    AFixture f;
    ScriptRef<api::GameObject> panel = f.scope.MakeObject("SlidePanel");
    f.table->slidePanelAnimator = panel->AddComponent<api::Animator>();
    panel->SetActive(false);
    // Two full rounds, because one press each way would not show that the panel can come back
    // after it has been hidden.
    for (const bool shown : { true, false, true, false })
    {
        f.table->ToggleSlidePanel();
        EXPECT_EQ(f.table->slidePanelShown, shown);
        EXPECT_EQ(panel->get_activeSelf(), shown) << "the panel is seen only while it is shown";
    }
}

TEST(TableControllerA, ChatByPlatform)
{
    struct Case
    {
        int32_t platform;
        bool chatSent;
        bool desktopSent;
    };
    const Case cases[] = { { 8, true, false }, { 2, false, true }, { 0, true, true } };
    // Both send methods are called on each platform. The methods themselves decide whether they
    // apply there, and an input that is not theirs keeps its text.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        AFixture f;
        // The override is process-wide; the fixture's destructor puts it back to -1 after each
        // case.
        SetRunningPlatformForTests(c.platform);
        f.table->chatInput->set_text(ScriptStringNew("hello").Get());
        f.table->desktopChatInput->set_text(ScriptStringNew("hi").Get());
        f.table->SendChat();
        f.table->SubmitDesktopChat();
        // A sent text leaves its input empty.
        EXPECT_EQ(Utf8(f.table->chatInput->get_text().Get()).empty(), c.chatSent);
        EXPECT_EQ(Utf8(f.table->desktopChatInput->get_text().Get()).empty(), c.desktopSent);
    }
}

TEST(TableControllerA, ChipThrowReturnsEveryChipToThePool)
{
    AFixture f;
    ScriptRef<api::Transform> from = f.table->potArea->get_transform();
    f.table->StartCoroutine(f.table->ThrowChips(from, 300.0f, 200.0f, 0.0f));
    // A very short frame starts the throw and lets just the first chip out. The four frames of
    // 0.02 seconds that follow bring the count to five, so the chips leave one after another and
    // not all at once.
    f.scope.Frames(1, 0.001);
    EXPECT_EQ(f.pool->SpawnedCount(), 1u);
    for (int frame = 0; frame < 4; ++frame)
        f.scope.Frames(1, 0.02);
    EXPECT_EQ(f.pool->SpawnedCount(), 5u);
    // 50 frames of 0.05 seconds are 2.5 seconds, enough for the flights to end. Five chips waiting
    // in the pool and none out means that none was lost or destroyed on the way.
    f.scope.Frames(50, 0.05);
    EXPECT_EQ(f.pool->SpawnedCount(), 0u);
    EXPECT_EQ(f.pool->DespawnedCount(), 5u);
}

TEST(TableControllerA, SeatAmountsReturnTheSeatsChips)
{
    AFixture f;
    f.Sit("bob", 1, 3000.0);
    ScriptRef<api::Transform> prefab = f.table->chipPrefab->get_transform();
    ScriptRef<api::Transform> stack = f.Seat(0)->chipStack->get_transform();
    for (int i = 0; i < 3; ++i)
        f.pool->Spawn(prefab.Get(), stack.Get());
    // One of the three chips is already back in the pool when the seat is cleared. The update has
    // to deal with the two still out and with this one, and the pool must end with three waiting.
    f.pool->Despawn(stack->GetChild(2).Get());
    // Takes a seat index from 0, so this is bob's seat 1. It hands back the record of the player
    // sitting there with the new second amount in it, or null where nobody sits, as at index 6.
    PlayerInfo* player = f.table->UpdateSeatAmounts(0, 0.0, 1200.0);
    EXPECT_EQ(f.pool->SpawnedCount(), 0u);
    EXPECT_EQ(f.pool->DespawnedCount(), 3u);
    ASSERT_NE(player, nullptr);
    EXPECT_DOUBLE_EQ(player->GetAmount2(), 1200.0);
    EXPECT_EQ(f.table->UpdateSeatAmounts(6, 10.0, 0.0), nullptr);
}

TEST(TableControllerA, NoReplyReachesADestroyedTable)
{
    AFixture f;
    f.table->Awake();
    LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
    // Goes through the client's event and not through the Reply helper, so it reaches the table
    // only while the table is subscribed.
    handlers.ExtensionResponse().Invoke(JsonReply(R"({"_cmd":"roundNumber","round":3})"), std::string(AL::LitFormatJson));
    EXPECT_EQ(TextOf(f.table->roundText.Get()), "Round 3");
    // Calls the method directly instead of destroying the object, so the round text can still be
    // read afterwards. It must still say 3 after the reply for round 9.
    f.table->OnDestroy();
    handlers.ExtensionResponse().Invoke(JsonReply(R"({"_cmd":"roundNumber","round":9})"), std::string(AL::LitFormatJson));
    EXPECT_EQ(TextOf(f.table->roundText.Get()), "Round 3");
}

// Random and mutated replies on the table: the runtime's failures end a reply with its error line;
// nothing else may happen (the sanitizer build runs this too).
TEST(TableControllerA, MutatedRepliesEndCleanly)
{
    // Several seeds are already out of range before any edit: revealAll brings nine entries for
    // eight seats, card 30 has no face name, and one balance is not a number.
    const std::vector<std::string> seeds = {
        R"({"_cmd":"sitDown","seat":2,"amount":100,"name":"bob","avatar":"a.png"})",
        R"({"_cmd":"dealCards","values":[1,2,3],"cards1":[4,5,28],"cards2":[6,7,28],"amounts":[0,1,2],"names":["a","b","c"]})",
        R"({"_cmd":"revealAll","values":[1,2,3,4,5,6,7,8,9],"cards1":[0,1,2,3,4,5,6,7,8],"cards2":[9,10,11,12,13,14,15,16,17]})",
        R"({"_cmd":"potToWinners","data":{"winners":[{"rank":1,"seat":2},{"rank":2,"seat":7}]}})",
        R"({"_cmd":"betPlaced","seat":3,"total":5,"bets":[1,2,3,4]})",
        R"({"_cmd":"winnerBanner","names":["x","y"],"amounts":[0,9]})",
        R"({"_cmd":"balances","amount1":"1,000","amount3":"x"})",
        R"({"_cmd":"showCard","data":{"slot":3,"card":30}})",
        R"({"_cmd":"standUp","seat":2})",
        R"({"_cmd":"jackpotAmount","amount":"12,345"})",
    };
    // One table takes all 300 replies, so later ones also meet whatever state the earlier ones
    // left, such as taken seats, open banners and half-finished hands.
    AFixture f;
    f.SeatLocal(2);
    // A fixed seed makes the same replies on each run, so a failure can be repeated.
    std::mt19937 random(7);
    LogCapture quiet;
    for (int round = 0; round < 300; ++round)
    {
        std::string text = seeds[random() % seeds.size()];
        // Zero to three edits; with zero the seed goes in as it stands, so intact replies are
        // mixed in with the broken ones.
        const int edits = int(random() % 4);
        // The empty check guards the remainder below: deletions may use up the text, and a
        // remainder by a size of zero is undefined.
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const size_t at = random() % text.size();
            const char pool[] = "0123456789-[]{}\",:\"x";
            switch (random() % 3)
            {
            // sizeof counts the literal's closing zero character, so one is taken off to keep it
            // out of the replies; JsonReply parses a C string and would stop there.
            case 0: text[at] = pool[random() % (sizeof(pool) - 1)]; break;
            // Removes one to three characters. Near the end of the text erase takes just what is
            // left.
            case 1: text.erase(at, 1 + random() % 3); break;
            default: text.insert(at, 1, pool[random() % (sizeof(pool) - 1)]); break;
            }
        }
        f.Reply(text);
    }
    // Valid JSON whose root is an array and not an object. It is sent without the Reply helper, so
    // an exception would fail the test instead of becoming a log line.
    f.table->OnExtensionResponse(JsonReply("[1,2]"), AL::LitFormatJson);
    // A payload of the wrong C++ type is a different case from bad JSON: it raises the script
    // exception, which the Reply helper would have turned into an error line.
    EXPECT_THROW(f.table->OnExtensionResponse(std::any(std::string("text")), AL::LitFormatJson), ScriptExceptionError);
}

// A taken seat on the local game server plays its scripted hand to the banker's payout, and the
// server records the table's requests in order (the seat, then the option the deal sends).
TEST(TableControllerA, AServedHandRunsToTheBankersPayout)
{
    AFixture f;
    gameserver::GameServerOptions options;
    // Port 0 asks the system for a free port, so runs side by side do not collide. The port
    // actually given is read back from the server for the sign-in.
    options.legacyPort = 0;
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer(options);
    SessionManager* session = SessionManager::GetInstance();
    // The session outlives the test, so its extension name is saved here and put back at the end.
    const std::string extension = session->ExtensionName;
    // The server knows the player as "alice", so the fixture's "me" is replaced, and the new
    // record needs its balance and its "no seat" number set again.
    PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
    AFixture::Local()->SetAmount(20000.0);
    AFixture::Local()->SetNumber(-1);
    SignInToLobbyRoom(f.scope, session, server->LegacyPort(), "alice");
    // The click takes the index from 0, the same number that localSeatIndex holds once the server
    // has answered.
    f.table->OnSeatClicked(2);
    EXPECT_TRUE(FramesUntil(f.scope, [&] { return TextOf(f.Seat(2)->payoutText.Get()) == GameUtility::FormatNumber(900.0); }));
    EXPECT_EQ(f.table->localSeatIndex, 2);
    EXPECT_TRUE(f.Shown(f.Seat(2)->cards[0]));
    EXPECT_EQ(f.ValueText(2), "8");
    EXPECT_EQ(f.Seat(0)->storedName, "");
    std::vector<std::string> names;
    // The server's records can arrive after the payout is seen, so they are polled. The list is
    // cleared on each pass because the whole record is read again, and the session's start command
    // is left out. The comparison that follows is exact, so a third request present by then would
    // fail it too.
    EXPECT_TRUE(FramesUntil(f.scope, [&] {
        names.clear();
        for (const auto& record : gameserver::CommandRecords(server->GameRecords("alice")))
            if (record.detail != GameLiterals::Network::kSessionStartCommand)
                names.push_back(record.detail);
        return names.size() >= 2;
    }));
    EXPECT_EQ(names, (std::vector<std::string>{ AL::CmdTakeSeat, AL::CmdAutoOption }));
    session->GetClient().Disconnect();
    session->ExtensionName = extension;
    UIManager::GetInstance()->HideLoading(true);
}

// The server's avatar path is escaped whole under the base (it cannot climb out of the folder or
// add a query), and only web addresses are fetched.
TEST(TableControllerA, AvatarAddressesAreEscapedAndWebOnly)
{
    // The base address is shared by the class, so it is kept here and put back on the last line.
    const std::string base = TableControllerA::AvatarBaseUrl;
    TableControllerA::AvatarBaseUrl = "http://127.0.0.1/avatars/";
    // The slash becomes %2F, the question mark %3F, the equals sign %3D and the hash %23. The two
    // dots stay, but with no slash after them they are just part of one file name.
    EXPECT_EQ(TableControllerA::AvatarAddressFor("../admin?x=1#f"), "http://127.0.0.1/avatars/..%2Fadmin%3Fx%3D1%23f");
    EXPECT_EQ(TableControllerA::AvatarAddressFor("a.png"), "http://127.0.0.1/avatars/a.png");
    TableControllerA::AvatarBaseUrl = "";
    EXPECT_EQ(TableControllerA::AvatarAddressFor("file:///etc/passwd"), "");
    // The scheme test applies to the finished address, so the same a.png that worked above gives
    // an empty result under a file base.
    TableControllerA::AvatarBaseUrl = "file:///tmp/";
    EXPECT_EQ(TableControllerA::AvatarAddressFor("a.png"), "");
    TableControllerA::AvatarBaseUrl = base;
}

// The limits of the card numbers: 0 to 27 are the faces that the fixture puts in the library, 28
// is the empty card, and the neighbours on both sides, -1 and 29, throw.
TEST(TableControllerA, CardFaceNames)
{
    EXPECT_EQ(CardFaceName(0), "Face0");
    EXPECT_EQ(CardFaceName(27), "Face27");
    EXPECT_EQ(CardFaceName(28), "FaceNone");
    EXPECT_THROW(CardFaceName(29), ScriptExceptionError);
    EXPECT_THROW(CardFaceName(-1), ScriptExceptionError);
}
} // namespace tablecontrolleratests
