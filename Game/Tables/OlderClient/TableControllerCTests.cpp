// Table C on a table built in code: the exact command match, seating (one seat per name), the own
// cards with no card, the bet panel's count-down, the remote control's keys and named seat taps,
// and the round-over sequence's clean table.
#include "Game/Tables/OlderClient/TableControllerC.h"

#include "Classes/OrvexAppController.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Effects/PooledDealEffects.h"
#include "Game/Testing/AvatarPicture.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace tablecontrollerctests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TC = GameLiterals::TableC;
namespace TCL = GameLiterals::TableControllers;

// Six seats (the banker at 3), a card library with two faces, the chip pool, the bet panel (9).
struct TableCFixture
{
    GameScope scope;
    TableControllerC* table = nullptr;
    LocalPlayerInfo* local = nullptr;
    ScriptRef<UIPanel> betPanel;
    std::vector<ScriptRef<api::Sprite>> faces;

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
    ScriptRef<api::GameObject> Labelled(const std::string& name)
    {
        ScriptRef<api::GameObject> object = Child(name, nullptr);
        TextObject(name + "Text", object.Get());
        return object;
    }

    TableCFixture()
    {
        PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
        local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->Number = -1;
        // The table's object is active for its coroutines; the behaviour itself stays off (no
        // start, no key polling: the test program has no input manager).
        table = scope.AddScript<TableControllerC>(GameClass("TableControllerC"), false);
        table->set_enabled(false);
        table->get_gameObject()->SetActive(true);
        table->balanceText = TextObject("Balance");
        for (int i = 0; i < 6; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->nameLabel = TextObject("Name");
            seat->amountLabel = TextObject("Stack");
            seat->payoutText = TextObject("Payout");
            seat->avatar = Child("Avatar", nullptr)->AddComponent<ui::RawImage>();
            for (auto& card : seat->cards)
            {
                card = Child("Card", nullptr);
                card->AddComponent<ui::Image>();
            }
            seat->betLabel = Labelled("Bet");
            seat->labelledMarkers[0] = Labelled("Score");
            seat->chipStack = Child("Chips", nullptr);
            seat->timerRing = Child("Ring", nullptr)->AddComponent<ui::Image>();
            for (auto* object : { &seat->occupiedMarker, &seat->sitButton, &seat->cardBacks, &seat->winnerNode, &seat->winnerBadge, &seat->timerNode })
                *object = Child("Node", nullptr);
            seat->occupiedMarker->SetActive(false);
            seat->infoView = ScriptRef<TableViewB>(scope.AddScript<TableViewB>(GameClass("TableViewB"), false));
            table->seats.emplace_back(seat);
        }
        table->cardLibrary = Child("Library", nullptr);
        // Code 0 is the two of clubs, code 51 the ace of spades.
        for (const char* face : { "Two_Clubs", "Ace_Spades" })
        {
            ScriptRef<ui::Image> image = Child(face, table->cardLibrary.Get())->AddComponent<ui::Image>();
            faces.push_back(api::NewScriptObject<api::Sprite>());
            image->set_sprite(faces.back().Get());
        }
        table->ownCardImage1 = Child("Own1", nullptr)->AddComponent<ui::Image>();
        table->ownCardImage2 = Child("Own2", nullptr)->AddComponent<ui::Image>();
        table->ownCardImage3 = Child("Own3", nullptr)->AddComponent<ui::Image>();
        table->ownCardBacksObject = Child("OwnBacks", nullptr);
        table->countdownText = TextObject("Countdown");
        table->countdownMirrorText = TextObject("Mirror");
        // The copy waits hidden for the first count, as the table's scene builds it.
        table->countdownMirrorText->get_gameObject()->SetActive(false);
        table->dealEffect = Child("Deal", nullptr)->AddComponent<TableCDealEffect>();
        table->dealEffect->cardPrefab = Child("DealtCard", nullptr);
        table->dealEffect->cardPrefab->AddComponent<ui::Image>();
        table->dealEffect->cardPrefab->SetActive(false);
        table->betSpotContainer = Child("Spots", nullptr);
        for (int i = 0; i < 2; ++i)
        {
            ScriptRef<api::GameObject> spot = Child("Spot", table->betSpotContainer.Get());
            TableCBetSpot* bet = spot->AddComponent<TableCBetSpot>().Get();
            bet->number = 4;
            bet->amountText = TextObject("Amount", spot.Get());
            bet->chipParent = Child("SpotChips", spot.Get());
            table->betSpots.emplace_back(bet);
        }
        GameKits::PoolRegistry::Create(Child("Pool", nullptr).Get(), TCL::PoolChipsD);
        // The seats' chip pool of the scene: a seat's reset returns its chips there.
        GameKits::PoolRegistry::Create(Child("SeatChips", nullptr).Get(), SeatView::ChipPoolName());
        betPanel = Child("BetPanel", nullptr)->AddComponent<UIPanel>();
        betPanel->panelId = TC::kBetPanel;
        betPanel->state = int32_t(PanelState::Loaded); // the panel's view is in the scene
        UIManager::GetInstance()->RegisterPanel(betPanel.Get());
    }
    ~TableCFixture()
    {
        UIManager::GetInstance()->openPanels.clear();
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        local->seated = false;
        local->Number = -1;
        local->Option2 = false;
        GlobalSettings::inputFlag = false;
        UIManager::GetInstance()->HideLoading(true);
    }
    SeatView* Seat(size_t i) { return table->seats[i].Get(); }
    static std::string TextOf(ui::Text* text) { return Utf8(text->get_text().Get()); }
    void SeatLocal(int32_t seat)
    {
        local->seated = true;
        local->Number = seat;
        local->Option2 = true;
        table->mySeat = seat;
    }
    void Command(const char* command, const std::string& payload) { table->HandleCommand(command, payload); }
    bool BetPanelOpen() const { return UIManager::GetInstance()->IsPanelOpen(TC::kBetPanel); }
};

std::string Sat(int seat, const char* name) { return std::string("{\"seat\":") + std::to_string(seat) + ",\"amount\":500,\"name\":\"" + name + "\",\"avatar\":\"a b?.png\"}"; }

TEST(TableControllerC, CommandsMatchExactlyAndOnlyTheJsonFormatIsRead)
{
    TableCFixture f;
    f.Command("SeatTaken", Sat(2, "bob"));
    f.Command("seattaken", Sat(2, "bob"));
    EXPECT_EQ(f.Seat(1)->storedName, "") << "another letter case is another command";
    auto payload = std::make_shared<LegacyJsonObject>();
    const std::string text = std::string("{\"_cmd\":\"") + TC::CmdSeatTaken + "\",\"seat\":2,\"amount\":500,\"name\":\"bob\"}";
    payload->document.Parse(text.c_str());
    f.table->OnExtensionResponse(std::any(payload), TCL::ExtMessageFormat);
    EXPECT_EQ(f.Seat(1)->storedName, "") << "a reply in another format changes nothing";
    f.table->OnExtensionResponse(std::any(payload), TC::FormatJson);
    EXPECT_EQ(f.Seat(1)->storedName, "bob");
    EXPECT_THROW(f.table->OnExtensionResponse(std::any(std::string("text")), TC::FormatJson), ScriptExceptionError);
}

TEST(TableControllerC, ANameSeatedElsewhereEmptiesThatSeat)
{
    TableCFixture f;
    f.Command(TC::CmdSeatTaken, Sat(2, "bob"));
    EXPECT_EQ(TableCFixture::TextOf(f.Seat(1)->amountLabel.Get()), "500");
    EXPECT_TRUE(f.Seat(1)->occupiedMarker->get_activeSelf());
    f.Command(TC::CmdSeatTaken, Sat(5, "bob"));
    EXPECT_EQ(f.Seat(4)->storedName, "bob");
    EXPECT_EQ(f.Seat(1)->storedName, "") << "the earlier seat is emptied";
    EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("bob")->Number, 4) << "one record, at the new seat";
    // A seat number past the list is the index failure.
    EXPECT_THROW(f.Command(TC::CmdSeatTaken, Sat(7, "carol")), ScriptExceptionError);
}

// Setting up the seats draws each registered player on his seat; one the registry keeps from
// another screen with a number past this table's seats (or none) is passed over, not a failure.
TEST(TableControllerC, SettingUpTheSeatsPassesOverAPlayerOnNoSeatOfThisTable)
{
    TableCFixture f;
    f.table->tableNameText = f.TextObject("TableName");
    f.table->playerNameText = f.TextObject("PlayerName");
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    struct Case
    {
        const char* name;
        int32_t number;
    };
    const Case cases[] = { { "bob", 2 }, { "far", int32_t(f.table->seats.size()) + 3 }, { "none", -1 }, { "zed", 3 } };
    for (const Case& c : cases)
    {
        auto player = std::make_shared<PlayerInfo>(c.name);
        player->Number = c.number;
        player->Amount2 = 700.0;
        registry->AddPlayer(player);
    }
    auto failure = bindingstest::Catch([&] { f.table->SetUpSeats(); });
    ASSERT_TRUE(failure.className.empty()) << failure.className << ": " << failure.message;
    EXPECT_EQ(f.Seat(2)->storedName, "bob");
    EXPECT_EQ(TableCFixture::TextOf(f.Seat(2)->nameLabel.Get()), "bob");
    EXPECT_EQ(f.Seat(3)->storedName, "zed") << "the players after the one passed over are seated too";
    EXPECT_EQ(TableCFixture::TextOf(f.table->playerNameText.Get()), "me") << "and the table's own lines are written";
    for (size_t i = 0; i < f.table->seats.size(); ++i)
    {
        if (i != 2 && i != 3)
        {
            EXPECT_EQ(f.Seat(i)->storedName, "") << i;
        }
    }
}

// The player's own seat: the first seat reply moves the buy-in from her balance to the table; the
// same seat named again after a round shows its new stack and leaves her balance alone. A reply
// naming her on another seat is a move, which the balance pays as a sit-down. The balance line
// follows each of them.
TEST(TableControllerC, HerOwnSeatNamedAgainShowsItsStackWithoutChargingHerBalance)
{
    TableCFixture f;
    f.local->Amount = 2000.0;
    f.Command(TC::CmdSeatTaken, Sat(2, "me"));
    EXPECT_EQ(f.table->mySeat, 1);
    EXPECT_EQ(f.local->Amount, 1500.0);
    EXPECT_EQ(TableCFixture::TextOf(f.table->balanceText.Get()), "1,500") << "the balance line shows what is left off the table";
    f.Command(TC::CmdSeatTaken, "{\"seat\":2,\"amount\":900,\"name\":\"me\",\"avatar\":\"\"}");
    EXPECT_EQ(TableCFixture::TextOf(f.Seat(1)->amountLabel.Get()), "900");
    EXPECT_EQ(f.local->Amount2, 900.0);
    EXPECT_EQ(f.local->Amount, 1500.0) << "the stack's chips were charged twice";
    f.Command(TC::CmdSeatTaken, Sat(5, "me"));
    EXPECT_EQ(f.table->mySeat, 4);
    EXPECT_EQ(f.local->Amount, 1000.0);
    EXPECT_EQ(TableCFixture::TextOf(f.table->balanceText.Get()), "1,000");
    EXPECT_EQ(f.Seat(1)->storedName, "") << "the earlier seat is emptied";
    // Standing up brings the seat's stack back to the balance line.
    f.Command(TC::CmdPlayerLeft, "{\"seat\":5}");
    EXPECT_EQ(f.local->Amount, 1500.0);
    EXPECT_EQ(TableCFixture::TextOf(f.table->balanceText.Get()), "1,500");
}

// Another player's picture arrives on her seat standing upright, whether a waiting spin turned it
// (the spin stops) or its layout did, seated by the server's reply or found seated at the set-up.
TEST(TableControllerC, ASeatedPlayersArrivedAvatarStandsUprightWithOrWithoutASpinner)
{
    webrequesttest::WebRequestModuleScope module;
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    SetWebRequestServices(webrequesttest::ModuleServices());
    InstallWebConnectionCalls();
    testing_http::HttpFixture server;
    server.Handle("/avatars/dana.png", [](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.body.assign(reinterpret_cast<const char*>(kAvatarPng), sizeof kAvatarPng);
        return response;
    });
    const std::string savedBase = GlobalSettings::avatarBaseUrl;
    GlobalSettings::avatarBaseUrl = server.Url("/avatars/");
    for (const bool atSetUp : { false, true })
    for (const bool spinner : { true, false })
    {
        SCOPED_TRACE(testing::Message() << (atSetUp ? "at the set-up" : "by the reply") << (spinner ? ", a spinner" : ", no spinner"));
        TableCFixture f;
        ui::RawImage* avatar = f.Seat(2)->avatar.Get();
        ScriptRef<api::Animator> spin = spinner ? avatar->get_gameObject()->AddComponent<api::Animator>() : ScriptRef<api::Animator>();
        avatar->get_transform()->set_rotation(api::Quaternion::Euler(0.0f, 0.0f, 90.0f));
        if (atSetUp)
        {
            f.table->tableNameText = f.TextObject("TableName");
            f.table->playerNameText = f.TextObject("PlayerName");
            auto player = std::make_shared<PlayerInfo>("dana");
            player->Number = 2;
            player->Amount2 = 500.0;
            player->Text1 = "dana.png";
            PlayerRegistry::GetInstance()->AddPlayer(player);
            auto failure = bindingstest::Catch([&] { f.table->SetUpSeats(); });
            ASSERT_TRUE(failure.className.empty()) << failure.className << ": " << failure.message;
        }
        else
            f.Command(TC::CmdSeatTaken, "{\"seat\":3,\"amount\":500,\"name\":\"dana\",\"avatar\":\"dana.png\"}");
        EXPECT_TRUE(WebFramesUntil(f.scope, [&] { return static_cast<bool>(avatar->get_texture()); })) << "the picture arrives";
        EXPECT_NEAR(std::abs(avatar->get_transform()->get_rotation().w), 1.0f, 1e-5f) << "upright";
        if (spinner)
        {
            EXPECT_FALSE(spin->get_enabled()) << "the spin stops";
        }
        f.table->StopAllCoroutines();
    }
    GlobalSettings::avatarBaseUrl = savedBase;
    SetWebConnectionFunctions(WebConnectionFunctions());
    SetWebRequestServices(savedWebServices);
}

TEST(TableControllerC, NoCardOnAllThreeOwnCardsLeavesTheLargeDisplay)
{
    TableCFixture f;
    f.SeatLocal(1);
    f.Command(TC::CmdMyCards, "{\"cards1\":[0,52],\"cards2\":[0,52],\"cards3\":[0,52],\"names\":[\"a\",\"me\"]}");
    EXPECT_EQ(f.table->ownCardImage1->get_sprite().Get(), nullptr);
    f.Command(TC::CmdMyCards, "{\"cards1\":[0,51],\"cards2\":[0,52],\"cards3\":[0,0],\"names\":[\"a\",\"me\"]}");
    EXPECT_EQ(f.table->ownCardImage1->get_sprite().Get(), f.faces[1].Get());
    EXPECT_EQ(f.table->ownCardImage3->get_sprite().Get(), f.faces[0].Get());
}

TEST(TableControllerC, TheBetCountdownOpensThePanelOnlyForASeatedPlayerOffTheBankerSeat)
{
    struct Case
    {
        const char* name;
        int32_t seat; // -1: not seated
        bool opens;
    };
    const Case cases[] = { { "a seated player", 1, true }, { "the banker seat", 3, false }, { "not seated", -1, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableCFixture f;
        if (c.seat >= 0)
            f.SeatLocal(c.seat);
        f.Command(TC::CmdBetCountdown, "{\"value\":9}");
        EXPECT_EQ(TableCFixture::TextOf(f.table->countdownText.Get()), "9");
        EXPECT_TRUE(f.table->countdownText->get_gameObject()->get_activeSelf());
        EXPECT_EQ(f.BetPanelOpen(), c.opens);
        f.Command(TC::CmdBetCountdown, "{\"value\":0}");
        EXPECT_FALSE(f.table->countdownText->get_gameObject()->get_activeSelf());
    }
}

// The count-down's copy by the player's own cards shows its number while the count-down does:
// a count-down of 0 and the hands' reveal take it away, a count-down after the reveal (which
// shows no count-down) leaves it off, and the bet count-down, which writes only the count-down,
// leaves the copy as it stands.
TEST(TableControllerC, TheCountdownsCopyShowsOnlyWhileTheCountdownDoes)
{
    struct Step
    {
        const char* command;
        const char* payload;
        bool shown;
    };
    const Step steps[] = { { TC::CmdCountdown, "{\"value\":5}", true },       { TC::CmdCountdown, "{\"value\":0}", false },
                           { TC::CmdCountdown, "{\"value\":4}", true },       { TC::CmdBetCountdown, "{\"value\":9}", true },
                           { TC::CmdCountdown, "{\"value\":2}", true },       { TC::CmdRevealAll, "{\"scores\":[]}", false },
                           { TC::CmdCountdown, "{\"value\":3}", false } };
    TableCFixture f;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.command) + " " + step.payload);
        f.Command(step.command, step.payload);
        EXPECT_EQ(f.table->countdownMirrorText->get_gameObject()->get_activeSelf(), step.shown);
        EXPECT_EQ(f.table->countdownText->get_gameObject()->get_activeSelf(), step.shown);
        if (std::string(step.command) == TC::CmdBetCountdown)
        {
            EXPECT_EQ(TableCFixture::TextOf(f.table->countdownMirrorText.Get()), "4") << "the bet count-down wrote the copy";
        }
    }
    EXPECT_EQ(TableCFixture::TextOf(f.table->countdownMirrorText.Get()), "3");
}

// The count-down shows the seconds the server sends and holds each until the next comes: the
// server keeps the betting time, and a count run down on the table's own clock went ahead of it
// (a headless Player's frames come faster than the seconds). Its 0 takes it away, the bet
// count-down's and the showdown's alike. A new round takes the last round's cards off the own
// cards' display.
TEST(TableControllerC, TheCountdownShowsTheServersSecondsAndANewRoundEmptiesTheOwnCards)
{
    TableCFixture f;
    f.SeatLocal(1);
    ui::Text* countdown = f.table->countdownText.Get();
    ui::Text* mirror = f.table->countdownMirrorText.Get();
    auto after = [&](double seconds) { f.scope.Frames(int(seconds / 0.05 + 0.5), 0.05); };
    struct Step
    {
        const char* command;
        int32_t value;
        const char* shown; // what the count-down reads three seconds on; "" hidden
        bool mirrored;
    };
    const Step steps[] = { { TC::CmdBetCountdown, 10, "10", false }, { TC::CmdBetCountdown, 9, "9", false }, { TC::CmdBetCountdown, 1, "1", false },
                           { TC::CmdBetCountdown, 0, "", false },    { TC::CmdCountdown, 2, "2", true },       { TC::CmdCountdown, 1, "1", true },
                           { TC::CmdCountdown, 0, "", false } };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::string(step.command) + " " + std::to_string(step.value));
        f.Command(step.command, "{\"value\":" + std::to_string(step.value) + "}");
        after(3.0);
        const bool shown = *step.shown != '\0';
        EXPECT_EQ(countdown->get_gameObject()->get_activeSelf(), shown);
        if (shown)
        {
            EXPECT_EQ(TableCFixture::TextOf(countdown), step.shown) << "the count ran on the table's clock";
        }
        EXPECT_EQ(mirror->get_gameObject()->get_activeSelf(), step.mirrored);
        if (step.mirrored)
        {
            EXPECT_EQ(TableCFixture::TextOf(mirror), step.shown);
        }
    }

    // The own cards: the display's backs, the round's faces, the backs again at the new round.
    ScriptRef<api::Sprite> back = api::NewScriptObject<api::Sprite>();
    for (ui::Image* own : { f.table->ownCardImage1.Get(), f.table->ownCardImage2.Get(), f.table->ownCardImage3.Get() })
        own->set_sprite(back.Get());
    f.Command(TC::CmdMyCards, "{\"cards1\":[0,51],\"cards2\":[0,0],\"cards3\":[0,51],\"names\":[\"a\",\"me\"]}");
    EXPECT_EQ(f.table->ownCardImage1->get_sprite().Get(), f.faces[1].Get());
    f.Command(TC::CmdNewRound, "{\"names\":[\"a\",\"me\"]}");
    for (ui::Image* own : { f.table->ownCardImage1.Get(), f.table->ownCardImage2.Get(), f.table->ownCardImage3.Get() })
        EXPECT_EQ(own->get_sprite().Get(), back.Get()) << "the last round's cards stay on the display";
    f.Command(TC::CmdMyCards, "{\"cards1\":[0,0],\"cards2\":[0,51],\"cards3\":[0,0],\"names\":[\"a\",\"me\"]}");
    EXPECT_EQ(f.table->ownCardImage2->get_sprite().Get(), f.faces[1].Get());
    f.Command(TC::CmdNewRound, "{\"names\":[\"a\",\"me\"]}");
    EXPECT_EQ(f.table->ownCardImage2->get_sprite().Get(), back.Get()) << "every new round, not only the first";
}

TEST(TableControllerC, RemoteKeysAndNamedSeatButtons)
{
    struct Case
    {
        int32_t key; // 0: a key outside the list
        bool activates;
    };
    for (const Case& c : { Case{ 273, false }, Case{ 274, false }, Case{ 275, false }, Case{ 276, false }, Case{ 319, false }, Case{ 13, false },
                           Case{ 27, false }, Case{ 0, true } })
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(TableControllerC::RemoteKeyActivates([&](int32_t key) { return key == c.key; }, true), c.activates);
    }
    EXPECT_FALSE(TableControllerC::RemoteKeyActivates([](int32_t) { return false; }, false)) << "no key, nothing";

    TableCFixture f;
    auto bob = std::make_shared<PlayerInfo>("bob");
    bob->Number = 5;
    PlayerRegistry::GetInstance()->AddPlayer(bob);
    f.Seat(5)->occupiedMarker->SetActive(true);
    f.Seat(5)->sitButton->SetActive(false);
    GlobalSettings::inputFlag = false; // the popup's focus target is not in this scene
    f.table->ActivateNamed(std::string(TC::SeatButtonPrefix) + "x");
    EXPECT_FALSE(f.Seat(5)->infoView->get_gameObject()->get_activeSelf()) << "no number, no tap";
    f.table->ActivateNamed(std::string(TC::SeatButtonPrefix) + "5");
    EXPECT_TRUE(f.Seat(5)->infoView->get_gameObject()->get_activeSelf()) << "a tap on seat 5 opens its player's information";
}

TEST(TableControllerC, TheRoundOverLeavesFreeSeatsEmptyAndTheBetSpotsCleared)
{
    TableCFixture f;
    f.Command(TC::CmdSeatTaken, Sat(1, "bob"));
    f.Seat(2)->storedName = "gone";
    f.Seat(0)->cards[0]->set_name(ScriptStringNew("Ace_Spades").Get());
    f.table->cardsRevealed = true;
    f.Command(TC::CmdRoundOver, "{}");
    f.scope.Frame(0.02);
    EXPECT_FALSE(f.table->cardsRevealed);
    EXPECT_EQ(f.Seat(0)->storedName, "bob") << "a registered player keeps the seat";
    EXPECT_EQ(f.Seat(2)->storedName, "");
    const char* names[3] = { TCL::NameHoleCard1, TCL::NameHoleCard2, TCL::NameShowCard1 };
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Utf8(f.Seat(0)->cards[size_t(c)]->get_name().Get()), names[c]);
    for (const auto& spot : f.table->betSpots)
    {
        EXPECT_EQ(spot->number, -1);
        EXPECT_FALSE(spot->get_gameObject()->get_activeSelf());
        EXPECT_EQ(TableCFixture::TextOf(spot->amountText.Get()), TCL::TextZeroAmount);
    }
    EXPECT_FALSE(f.table->dealEffect->get_gameObject()->get_activeSelf());
}
TEST(TableControllerC, PlacedBetsShowTheDealWhichServesTheBankerWithoutABet)
{
    TableCFixture f;
    SeatView* banker = f.Seat(3);
    banker->storedName = "bank";
    banker->seatIndex = TableControllerC::BankerSeat;
    for (int c = 0; c < 3; ++c)
        f.Child("Back", banker->cardBacks.Get());
    banker->cardBacks->SetActive(true);
    f.table->dealEffect->get_gameObject()->SetActive(false);
    f.Command(TC::CmdBetsPlaced, R"({"names":["","","","","",""],"amounts":[0,0,0,0,0,0]})");
    EXPECT_TRUE(f.table->dealEffect->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(banker->cardBacks->get_activeSelf()) << "the deal hides the seats' cards first";
    f.scope.Frames(8, 0.05);
    EXPECT_TRUE(banker->cardBacks->get_activeSelf()) << "the banker's first card landed";
    // A place without a name is passed over before its amount is read: the amounts may stop short.
    EXPECT_NO_THROW(f.Command(TC::CmdBetsPlaced, R"({"names":["","","","","",""],"amounts":[0,0,0,0]})"));
}
} // namespace tablecontrollerctests
