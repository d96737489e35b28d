// Tables B and C against the local game server on 127.0.0.1: a tapped free seat takes the seat,
// and the server's scripted hand (B: the own cards, the flop, turn and river, each answered by a
// check; C: one round to the round's end) runs on a table built in code, with every request the
// server recorded in order and no failure on the way. Table B also plays a dealer room's real
// hands with its buttons, and table C a dealer room's rounds with its betting panel, their seats'
// figures following the dealer's and the ledger whole.
#include "Game/Tables/OlderClient/Testing/BuiltTables.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Tables/OlderClient/TableControllerBScene.h"
#include "Game/Tables/OlderClient/TableControllerCScene.h"
#include "Game/Tables/Shared/Testing/GameFontFixture.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Shared/TableBuyInPanel.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/InputScope.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/Dealer/BankerTable.h"
#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/Dealer/Testing/HandRecordChips.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/TableBScript.h"
#include "Tools/GameServer/TableCScript.h"
#include "Game/Rooms/Shared/BetAmountView.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/StandaloneInputModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <cstdlib>

namespace tableservedhandstests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
namespace TC = GameLiterals::TableC;
using gameserver::TableBScript;
using gameserver::TableCScript;

// "alice" signed in on a local server (with one three-card room) and in the lobby's room; the
// session's settings, the registry and the scene's pools are put back afterwards.
struct ServedSession
{
    GameScope& scope;
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = SessionManager::GetInstance();
    LocalPlayerInfo* local = nullptr;
    const std::string extension = session->ExtensionName;

    // More rooms (a dealer room among them) may be added to the server's; a driven clock runs
    // the dealer tables' timers only as the test moves it (GameServer::AdvanceClock).
    explicit ServedSession(GameScope& inScope, const std::vector<gameserver::RoomConfig>& more = {}, bool drivenClock = false) : scope(inScope)
    {
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        options.drivenClock = drivenClock;
        options.rooms.push_back({ "Three Card 1", "tables", 9, "" });
        options.rooms.insert(options.rooms.end(), more.begin(), more.end());
        server = clienttest::StartServer(options);
        PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
        local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->SessionKey = "alice-key";
        local->Amount = 10000.0;
        local->Number = -1;
        session->ExtensionName = "game";
        SignInToLobbyRoom(scope, session, server->LegacyPort(), "alice");
    }
    // How many of the messages the server has read hold the text.
    size_t MessagesHolding(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& message : server->LegacyRecord().messages)
            count += message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    ~ServedSession()
    {
        session->GetClient().Disconnect();
        session->ExtensionName = extension;
        GameKits::KillAllTweens();
        for (const char* pool : { TCL::PoolChipsA, TCL::PoolChipsB, TCL::PoolChipsD, TCL::PoolTableCards })
            if (GameKits::SpawnPool* made = GameKits::PoolRegistry::TryGet(pool))
                GameKits::PoolRegistry::Remove(made);
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        local->seated = false;
        local->Number = -1;
        local->Option1 = false;
        local->Option2 = false;
        NetworkEvents::GetInstance()->Settings.reset();
        UIManager::GetInstance()->HideLoading(true);
        UIManager::GetInstance()->openPanels.clear();
        UIManager::GetInstance()->screenCounter = 0;
    }
    std::vector<gameserver::GameCommandRecord> Commands()
    {
        std::vector<gameserver::GameCommandRecord> commands;
        for (const auto& record : gameserver::CommandRecords(server->GameRecords("alice")))
            if (record.detail != GameLiterals::Network::kSessionStartCommand)
                commands.push_back(record);
        return commands;
    }
};

// A free seat: its sit button shown, nobody's marker.
void Free(SeatView* seat)
{
    seat->sitButton->SetActive(true);
    seat->occupiedMarker->SetActive(false);
}

// The failures of replies among the captured lines (the runtime's exceptions; the test program's
// missing sound players and panels are error lines of another kind).
// A dealer room of table B's kind: two bots acting at once, blinds 50/100, the given buy-ins and
// pause between hands.
gameserver::RoomConfig TableBDealerRoom(int64_t minBuyIn, int64_t maxBuyIn, int64_t handPauseMs)
{
    gameserver::RoomConfig dealerRoom{ "Dealer B", "tables", 9, "" };
    dealerRoom.dealer = true;
    dealerRoom.olderTable = gameserver::OlderTable::B;
    dealerRoom.table.bots = 2;
    dealerRoom.table.smallBlind = 50;
    dealerRoom.table.bigBlind = 100;
    dealerRoom.table.minBuyIn = minBuyIn;
    dealerRoom.table.maxBuyIn = maxBuyIn;
    dealerRoom.table.botDelayMs = 0;
    dealerRoom.table.handPauseMs = handPauseMs;
    dealerRoom.table.seed = 3;
    return dealerRoom;
}

// A hand as the server played it, for a failure's message: each action (seat, kind, amount,
// street), what each seat put in, the payouts and the stacks after.
std::string DescribeHand(const gameserver::HandRecord& hand)
{
    std::string d = "hand " + std::to_string(hand.handNumber) + ", button " + std::to_string(hand.button) + "; actions:";
    for (const gameserver::HandAction& a : hand.actions)
        d += " [seat " + std::to_string(a.seat) + " kind " + std::to_string(int(a.action)) + " " + std::to_string(a.amount) + " street " +
             std::to_string(int(a.street)) + (a.timedOut ? " timed out" : "") + "]";
    d += "; put in:";
    for (int64_t c : hand.contributions)
        d += " " + std::to_string(c);
    d += "; payouts:";
    for (const gameserver::PotPayout& p : hand.payouts)
        d += " [seat " + std::to_string(p.seat) + " " + std::to_string(p.amount) + "]";
    d += "; returned " + std::to_string(hand.returned) + " to seat " + std::to_string(hand.returnedSeat) + "; stacks after:";
    for (int64_t c : hand.stacksAfter)
        d += " " + std::to_string(c);
    return d;
}

// The joined room's settings as the lobby's row gives them to table B.
void SetTableBRoomSettings(const std::string& name, double secondLow, int32_t count)
{
    auto room = std::make_shared<RoomSettings>();
    room->Name = name;
    room->FirstLow = 50;
    room->FirstHigh = 100;
    room->SecondLow = secondLow;
    room->Count = count;
    NetworkEvents::GetInstance()->Settings = room;
}

std::vector<std::string> Failures(const LogCapture& log)
{
    std::vector<std::string> failures;
    for (const CapturedLog& entry : log.Entries())
        if (entry.type == kLogTypeException || entry.message.find("Exception") != std::string::npos)
            failures.push_back(entry.message);
    return failures;
}

api::Sprite* SpriteOf(api::GameObject* object) { return object->GetComponent<ui::Image>()->get_sprite().Get(); }

// Table B's own scene (built from the kit, its library's faces given pictures of their own: the
// unit tests have no content) plays the hand.
// Table C's scene as the table screens build it, still hidden; outside the table scenes (the
// test's scene has another name) the seats' chips and the banker's five come from the pools made
// here, and the dealt-cards pool the scene makes goes with it.
struct TableCScene
{
    struct Pools
    {
        ~Pools()
        {
            if (GameKits::SpawnPool* made = GameKits::PoolRegistry::TryGet(TCL::PoolDealtCards))
                GameKits::PoolRegistry::Remove(made);
        }
    } pools;
    ScriptRef<api::GameObject> root;
    TableControllerC* controller = nullptr;

    explicit TableCScene(GameScope& scope) : root(scope.MakeObject("Table4 Screen"))
    {
        root->SetActive(false);
        controller = BuildTableCScreen(root.Get(), root.Get());
        for (const char* pool : { TCL::PoolTableCards, TCL::PoolChipsB })
            GameKits::PoolRegistry::Create(scope.MakeObject(pool).Get(), pool);
    }
};

// Table C writes its players' names whole: a long one, measured with a font of the game's
// metrics, stays in the seat's name box and its plate, at every seat, on one line of letters a
// player reads (shrunk to fit, the server's bots and banker wrapped onto two lines of 7-pixel
// letters). A seat's hand value carries its word at a size a player reads too.
using TableCNames = tabletest::GameFontFixture;

// The drawn height of one line of the names' letters at the table's smallest name size, and the
// drawn width of the value's word "points" at nine pixels (at the kit's seven it drew 22 across).
constexpr float kLegibleNameHeight = 8.0f;
constexpr float kLegibleWordWidth = 28.0f;

TEST_F(TableCNames, ALongNameStaysOnOneLegibleLineInTheSeatsNameBox)
{
    GameScope scope;
    TableCScene scene(scope);
    for (const char* player : { "bot2@Three card 1", "banker@Three card 1", "ANN" })
        for (const ScriptRef<SeatView>& seat : scene.controller->seats)
        {
            SCOPED_TRACE(std::string(player) + " at seat " + std::to_string(seat->seatIndex));
            ui::Text* name = seat->nameLabel.Get();
            name->set_text(ScriptStringNew(player).Get());
            name->set_font(Font());
            const tabletest::Box drawn = tabletest::DrawnBox(name);
            EXPECT_GT(drawn.right, drawn.left) << "the name is drawn";
            EXPECT_TRUE(tabletest::Inside(drawn, tabletest::Grown(tabletest::WorldBox(name->get_transform().Get()), tabletest::kGlyphSlack))) << "the name's box";
            EXPECT_TRUE(tabletest::Inside(drawn, tabletest::WorldBox(seat->occupiedMarker->get_transform().Get()))) << "the plate";
            EXPECT_EQ(tabletest::LaidOut(name).lines, 1) << "the name wraps";
            EXPECT_GE(drawn.top - drawn.bottom, kLegibleNameHeight) << "the name's letters";
        }
}

TEST_F(TableCNames, AHandValuesWordIsDrawnLegiblyWithinItsBadge)
{
    GameScope scope;
    TableCScene scene(scope);
    for (const ScriptRef<SeatView>& seat : scene.controller->seats)
    {
        SCOPED_TRACE(seat->seatIndex);
        api::GameObject* badge = seat->labelledMarkers[0].Get();
        ASSERT_NE(badge, nullptr);
        ScriptRef<api::Transform> caption = badge->get_transform()->Find(ScriptStringNew("Caption").Get());
        ASSERT_TRUE(caption);
        ScriptRef<ui::Text> word = caption->GetComponent<ui::Text>();
        word->set_text(ScriptStringNew("points").Get());
        word->set_font(Font());
        const tabletest::Box drawn = tabletest::DrawnBox(word.Get());
        EXPECT_EQ(tabletest::LaidOut(word.Get()).characters, 6) << "the word is cut";
        EXPECT_GE(drawn.right - drawn.left, kLegibleWordWidth) << "the word's letters";
        EXPECT_TRUE(tabletest::Inside(drawn, tabletest::Grown(tabletest::WorldBox(badge->get_transform().Get()), tabletest::kGlyphSlack))) << "the badge";
    }
}

// Table C's hand value badge, word and figure, stands on the screen clear of every seat's plate,
// avatar ring (the seat's count-down at the turn), bet label, cards and trophy, and of the bank's
// mark, at every seat: over the plate's upper left corner the avatar's ring crowded its word, and
// lifted above it, the badge lay under a side seat's bet. The canvas lays the same places out at
// 640 x 480 and at 960 x 720 (a canvas 640 wide at 1.5).
TEST(TableServedHands, TableCsHandValueBadgesStandClearOfEverySeatsPlateRingBetAndCards)
{
    GameScope scope;
    TableCScene scene(scope);
    TableControllerC* c = scene.controller;
    c->set_enabled(false);
    scene.root->SetActive(true);
    scope.Frames(1, 0.02);
    struct Part
    {
        std::string name;
        tabletest::Box box;
    };
    std::vector<Part> parts;
    const auto add = [&parts](const std::string& name, api::Transform* transform) {
        ASSERT_NE(transform, nullptr) << name;
        parts.push_back({ name, tabletest::WorldBox(transform) });
    };
    for (const ScriptRef<SeatView>& seat : c->seats)
    {
        const std::string at = "seat " + std::to_string(seat->seatIndex) + "'s ";
        add(at + "plate", seat->occupiedMarker->get_transform().Get());
        add(at + "avatar ring", seat->timerRing->get_transform().Get());
        add(at + "bet", seat->betLabel->get_transform().Get());
        add(at + "trophy", seat->winnerBadge->get_transform().Get());
        for (int32_t k = 0; k < 3; ++k)
            add(at + "card " + std::to_string(k + 1), seat->cards[k]->get_transform().Get());
    }
    add("the bank's mark", c->seats[size_t(TableControllerC::BankerSeat)]->get_transform()->Find(ScriptStringNew("Banker").Get()).Get());
    const tabletest::Box screen = tabletest::WorldBox(c->seats[0]->get_transform()->get_parent().Get());
    for (const ScriptRef<SeatView>& seat : c->seats)
    {
        SCOPED_TRACE("seat " + std::to_string(seat->seatIndex));
        api::GameObject* badge = seat->labelledMarkers[0].Get();
        ASSERT_NE(badge, nullptr);
        const tabletest::Box box = tabletest::WorldBox(badge->get_transform().Get());
        EXPECT_TRUE(tabletest::Inside(box, screen)) << "on the screen";
        for (const Part& part : parts)
            EXPECT_TRUE(tabletest::Apart(box, part.box)) << "the badge and " << part.name;
    }
}

// Table C's scene: a seat's bet comes to rest on the felt by the seat's own bet label, at every
// seat that bets (the upper seats' bets once flew off the felt onto the top bar), and the same
// chips paid to the bank land on the bank's plate.
TEST(TableServedHands, TableCsBetChipsRestByTheSeatsBetAndGoToTheBank)
{
    GameScope scope;
    TableCScene scene(scope);
    TableControllerC* c = scene.controller;
    c->set_enabled(false);
    scene.root->SetActive(true);
    scope.Frames(1, 0.02);
    const tabletest::Box felt = tabletest::WorldBox(scene.root->get_transform()->Find(ScriptStringNew("Felt").Get()).Get());
    const tabletest::Box bank = tabletest::WorldBox(c->seats[size_t(TableControllerC::BankerSeat)]->get_transform().Get());
    const auto centre = [](const tabletest::Box& box) { return api::Vector3{ (box.left + box.right) / 2.0f, (box.bottom + box.top) / 2.0f, 0.0f }; };
    for (int32_t i = 0; i < kTableCSeatCount; ++i)
    {
        if (i == TableControllerC::BankerSeat)
            continue;
        SCOPED_TRACE("seat " + std::to_string(i));
        SeatView* seat = c->seats[size_t(i)].Get();
        std::string amounts;
        for (int32_t k = 0; k < kTableCSeatCount; ++k)
            amounts += std::string(k == 0 ? "" : ",") + (k == i ? "500" : "0");
        c->HandleCommand(TC::LocBet, "{\"seat\":" + std::to_string(i + 1) + ",\"amounts\":[" + amounts + "]}");
        // Long enough for every throw to land (two chips, 0.05 s apart, 0.25 s each).
        scope.Frames(40, 0.02);
        api::Transform* chips = seat->chipStack->get_transform().Get();
        const api::Vector3 label = centre(tabletest::WorldBox(seat->betLabel->get_transform().Get()));
        int32_t landed = 0;
        for (int32_t k = 0; k < chips->get_childCount(); ++k)
        {
            ScriptRef<api::Transform> chip = chips->GetChild(k);
            if (!chip->get_gameObject()->get_activeSelf())
                continue;
            ++landed;
            const tabletest::Box box = tabletest::WorldBox(chip.Get());
            EXPECT_TRUE(tabletest::Inside(box, felt)) << "on the felt";
            const api::Vector3 at = centre(box);
            EXPECT_LT(std::abs(at.x - label.x) + std::abs(at.y - label.y), 40.0f) << "by the seat's bet label";
        }
        EXPECT_EQ(landed, 2);
        // The bank collects the bet: the chips fly to its plate (0.35 s each, 0.05 s apart) and
        // go back to the pool there.
        c->HandleCommand(TC::CmdCollect, "{\"seat\":" + std::to_string(i + 1) + ",\"amount\":500}");
        scope.Frames(60, 0.02);
        for (int32_t k = 0; k < chips->get_childCount(); ++k)
        {
            ScriptRef<api::Transform> chip = chips->GetChild(k);
            EXPECT_FALSE(chip->get_gameObject()->get_activeSelf()) << "back in the pool";
            const api::Vector3 at = centre(tabletest::WorldBox(chip.Get()));
            EXPECT_TRUE(at.x >= bank.left && at.x <= bank.right && at.y >= bank.bottom && at.y <= bank.top) << "on the bank's plate: " << at.x << ", " << at.y;
        }
    }
}

// Table C's scene: each dealt card's flight ends on the card backs of the seat it is dealt to
// (the deal once sat off the seats' origin and its cards came down above the backs), and a
// seat's payout figure goes with the round: the next round's clearing leaves none drawn.
TEST(TableServedHands, TableCsDealtCardsLandOnTheSeatsBacksAndThePayoutFiguresGoWithTheRound)
{
    GameScope scope;
    TableCScene scene(scope);
    TableControllerC* c = scene.controller;
    c->set_enabled(false);
    scene.root->SetActive(true);
    scope.Frames(1, 0.02);
    for (const ScriptRef<SeatView>& seat : c->seats)
    {
        seat->storedName = "p" + std::to_string(seat->seatIndex);
        seat->hasBet = true;
    }
    c->dealEffect->get_gameObject()->SetActive(true);
    c->dealEffect->DealOpeningCards();
    // Where each flying card was last seen before it landed and left the deal for its pool (the
    // pool hands the same objects out again).
    std::vector<api::Vector3> landings;
    std::map<api::Transform*, api::Vector3> flying;
    api::Transform* deal = c->dealEffect->get_transform().Get();
    for (int frame = 0; frame < 800; ++frame)
    {
        scope.Frames(1, 0.01);
        std::map<api::Transform*, api::Vector3> now;
        for (int32_t k = 0; k < deal->get_childCount(); ++k)
        {
            ScriptRef<api::Transform> card = deal->GetChild(k);
            if (card->get_gameObject()->get_activeSelf())
                now[card.Get()] = card->get_position();
        }
        for (const auto& [card, at] : flying)
            if (now.count(card) == 0)
                landings.push_back(at);
        flying = now;
    }
    // Three rounds to each of the six seats.
    ASSERT_EQ(landings.size(), 18u);
    for (const api::Vector3& at : landings)
    {
        float nearest = 1e9f;
        for (const ScriptRef<SeatView>& seat : c->seats)
        {
            const tabletest::Box backs = tabletest::WorldBox(seat->cardBacks->get_transform().Get());
            nearest = std::min(nearest, std::abs(at.x - (backs.left + backs.right) / 2.0f) + std::abs(at.y - (backs.bottom + backs.top) / 2.0f));
        }
        EXPECT_LT(nearest, 14.0f) << "a card came down at " << at.x << ", " << at.y << ", off every seat's backs";
    }

    c->HandleCommand(TC::CmdPayout, "{\"seat\":2,\"amount\":500}");
    c->HandleCommand(TC::CmdCollect, "{\"seat\":5,\"amount\":300}");
    SeatView* paid = c->seats[1].Get();
    SeatView* bank = c->seats[size_t(TableControllerC::BankerSeat)].Get();
    EXPECT_TRUE(paid->payoutText->get_gameObject()->get_activeInHierarchy());
    EXPECT_TRUE(bank->payoutText->get_gameObject()->get_activeInHierarchy());
    c->HandleCommand(TC::CmdNewRound, "{\"names\":[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"]}");
    for (SeatView* seat : { paid, bank })
        EXPECT_FALSE(seat->payoutText->get_gameObject()->get_activeInHierarchy()) << "seat " << seat->seatIndex << " still shows " << Utf8(seat->payoutText->get_text().Get());
}

// Table C's scene: a new round (and a seat taken again) takes every seat's chips back into the
// pool that spawned them, in the table's own scene (whose seat pool is not the deal's) and outside
// it alike: none stays shown and no pool refuses one (the reset handed them all to the deal's
// pool, which refused each with a warning and left it on the felt into the next round).
TEST(TableServedHands, TableCsRoundResetReturnsEachSeatChipToThePoolThatSpawnedIt)
{
    struct Case
    {
        const char* scene; // the active scene's name, or null for the test's own
        const char* reset;
        const char* payload;
    };
    const Case cases[] = { { TCL::SceneTableC, TC::CmdNewRound, "{\"names\":[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"]}" },
                           { TCL::SceneTableC, TC::CmdSeatTaken, "{\"seat\":2,\"amount\":900,\"name\":\"bob\",\"avatar\":\"\"}" },
                           { nullptr, TC::CmdNewRound, "{\"names\":[\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"]}" } };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.scene != nullptr ? k.scene : "another scene") + ", " + k.reset);
        GameScope scope;
        std::optional<ActiveSceneNamed> named;
        if (k.scene != nullptr)
            named.emplace(k.scene);
        TableCScene scene(scope);
        TableControllerC* c = scene.controller;
        c->set_enabled(false);
        scene.root->SetActive(true);
        scope.Frames(1, 0.02);
        SeatView* seat = c->seats[1].Get();
        c->HandleCommand(TC::LocBet, "{\"seat\":2,\"amounts\":[0,500,0,0,0,0]}");
        scope.Frames(40, 0.02);
        api::Transform* stack = seat->chipStack->get_transform().Get();
        std::vector<std::pair<ScriptRef<api::Transform>, GameKits::SpawnPool*>> chips;
        for (int32_t i = 0; i < stack->get_childCount(); ++i)
        {
            ScriptRef<api::Transform> chip = stack->GetChild(i);
            if (chip->get_gameObject()->get_activeSelf())
                chips.emplace_back(chip, SeatView::ChipPoolHolding(chip.Get()));
        }
        ASSERT_EQ(chips.size(), 2u) << "the bet's chips at the seat";
        LogCapture logs;
        c->HandleCommand(k.reset, k.payload);
        for (const auto& [chip, pool] : chips)
        {
            ASSERT_NE(pool, nullptr) << "a chip no pool of the scene spawned";
            EXPECT_TRUE(pool->IsDespawned(chip.Get())) << "not back in " << pool->Name();
            EXPECT_FALSE(chip->get_gameObject()->get_activeSelf()) << "still on the felt";
        }
        EXPECT_FALSE(logs.Contains("is not an instance of this pool"));
    }
}

TEST(TableServedHands, TableBsHandRunsFromTheSitToTheWin)
{
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    ServedSession f(scope);
    // In table B's own scene: its pools and chip looks go by the scene's name.
    ActiveSceneNamed scene{ GameLiterals::Lobby::kTableScenes[1] };
    // The server plays table B's hand in its table rooms only.
    JoinTableRoom(scope, f.session, "Table 1");
    auto room = std::make_shared<RoomSettings>();
    room->Name = "Room";
    room->FirstLow = 10;
    room->FirstHigh = 20;
    NetworkEvents::GetInstance()->Settings = room;
    ScriptRef<api::GameObject> root = scope.MakeObject("Table1 Screen");
    root->SetActive(false);
    TableControllerB* b = BuildTableBScreen(root.Get(), root.Get());
    std::vector<ScriptRef<api::Sprite>> pictures;
    api::Transform* library = b->cardLibrary->get_transform().Get();
    for (int32_t i = 0; i < library->get_childCount(); ++i)
    {
        pictures.push_back(api::NewScriptObject<api::Sprite>());
        library->GetChild(i)->GetComponent<ui::Image>()->set_sprite(pictures.back().Get());
    }
    auto face = [&](const TableBScript::Card& card) {
        ScriptRef<api::Transform> found = library->Find(ScriptStringNew(CardFaceName(card.rank, card.suit).c_str()).Get());
        return found ? found->GetComponent<ui::Image>()->get_sprite().Get() : nullptr;
    };
    LogCapture log;
    root->SetActive(true);
    scope.Frames(1, 0.02);
    const int32_t own = TableBScript::kUserSeat;
    SeatView* seat = b->seats[size_t(own)].Get();
    // The seat's own free-seat button, as a tap.
    seat->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ui::Image* ownImages[2] = { seat->cards[0]->GetComponent<ui::Image>().Get(), seat->cards[1]->GetComponent<ui::Image>().Get() };
    EXPECT_TRUE(FramesUntil(scope, [&] { return ownImages[1]->get_sprite().Get() == face(TableBScript::kOwnCards[1]); }))
        << ::testing::PrintToString(Failures(log));
    EXPECT_EQ(ownImages[0]->get_sprite().Get(), face(TableBScript::kOwnCards[0]));
    // The deal's flights land and show them.
    EXPECT_TRUE(FramesUntil(scope, [&] { return ownImages[0]->get_gameObject()->get_activeSelf() && ownImages[1]->get_gameObject()->get_activeSelf(); }))
        << ::testing::PrintToString(Failures(log));
    EXPECT_TRUE(f.local->seated);
    EXPECT_EQ(f.local->Number, own);
    EXPECT_EQ(Utf8(b->seats[size_t(TableBScript::kBotSeat)]->nameLabel->get_text().Get()), TableBScript::kBotName);

    // Each own turn is answered with a check: the flop's three board cards, then the turn and
    // river cards, then the hand won at the own seat.
    api::Transform* board = b->boardCards->get_transform().Get();
    const size_t boardAfter[3] = { 3, 4, 5 };
    for (int street = 0; street < 4; ++street)
    {
        SCOPED_TRACE(street);
        ASSERT_TRUE(FramesUntil(scope, [&] { return b->actionPanel->get_activeSelf(); })) << "no own turn";
        b->actionPanel->SetActive(false);
        b->SendCall();
        if (street == 3)
            break;
        EXPECT_TRUE(FramesUntil(scope, [&] {
            return SpriteOf(board->GetChild(int32_t(boardAfter[street]) - 1)->get_gameObject().Get()) == face(TableBScript::kBoard[boardAfter[street] - 1]);
        }));
        for (size_t slot = 0; slot < boardAfter[street]; ++slot)
            EXPECT_EQ(SpriteOf(board->GetChild(int32_t(slot))->get_gameObject().Get()), face(TableBScript::kBoard[slot])) << slot;
    }
    EXPECT_TRUE(FramesUntil(scope, [&] { return seat->winnerBadge->get_activeSelf(); }));

    std::vector<std::string> names, codes;
    for (const auto& record : f.Commands())
    {
        names.push_back(record.detail);
        if (record.detail == TCL::KeyAction)
            codes.push_back(record.params.at(TCL::KeyActionCode));
    }
    // The start-up's join notice comes first, then the sit and the four checks.
    EXPECT_EQ(names, (std::vector<std::string>{ TCL::CmdJoinNotice, TCL::CmdSitDown2, TCL::KeyAction, TCL::KeyAction, TCL::KeyAction, TCL::KeyAction }));
    EXPECT_EQ(codes, std::vector<std::string>(4, TCL::ActionCall));
    EXPECT_EQ(Failures(log), std::vector<std::string>{});
    b->RemoveServerListeners();
}

// Table C on a table built in code (its scene is not made yet) plays the round.
TEST(TableServedHands, TableCsRoundRunsFromTheTakenSeatToTheRoundsEnd)
{
    builttables::Tables tables;
    ServedSession f(tables.scope);
    TableControllerC* c = tables.c;
    // Outside the table scenes the banker's five chips come from this pool.
    GameKits::PoolRegistry::Create(tables.Child("Pool").Get(), TCL::PoolChipsB);
    JoinTableRoom(tables.scope, f.session, "Three Card 1");
    LogCapture log;
    c->AddServerListeners();
    const int32_t index = 1; // seat number 2
    SeatView* seat = c->seats[size_t(index)].Get();
    Free(seat);
    c->OnSeatClicked(index);
    EXPECT_TRUE(FramesUntil(tables.scope, [&] { return Utf8(seat->payoutText->get_text().Get()) == GameUtility::FormatNumber(TableCScript::kPayout); }))
        << ::testing::PrintToString(Failures(log));
    EXPECT_TRUE(f.local->seated);
    EXPECT_EQ(c->mySeat, index);
    // The own three cards reached the big display from the library.
    ui::Image* own[3] = { c->ownCardImage1.Get(), c->ownCardImage2.Get(), c->ownCardImage3.Get() };
    for (int k = 0; k < 3; ++k)
    {
        const int32_t code = TableCScript::kOwnCards[k];
        EXPECT_EQ(own[k]->get_sprite().Get(), tables.FaceSprite(c->cardLibrary.Get(), code % 13 + 1, code / 13 + 1)) << k;
    }
    // The round's end: the cards carry their idle names again.
    EXPECT_TRUE(FramesUntil(tables.scope, [&] { return Utf8(seat->cards[0]->get_name().Get()) == TCL::NameHoleCard1; }));
    EXPECT_EQ(Utf8(seat->cards[2]->get_name().Get()), TCL::NameShowCard1);

    const auto commands = f.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].detail, TC::CmdTakeSeat);
    EXPECT_EQ(commands[0].params.at(TC::KeyChosenSeat), "2");
    EXPECT_EQ(Failures(log), std::vector<std::string>{});
}

// Table C's own scene (built from the kit, its library's faces given pictures of their own) in
// the three-card room: a tap on seat number 2's free-seat button takes it, and the served round
// runs to its end on the scene's seats, own cards and deal.
TEST(TableServedHands, TableCsSceneTakesTheTappedSeatAndPlaysTheRound)
{
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    ServedSession f(scope);
    // The scope puts the text table and the language back.
    auto texts = std::make_shared<LocalizationTable>();
    texts->LoadText((std::string("key,a\n") + tablescenekit::kPayoutCaptionKey + ",won\n").c_str());
    Localization::CurrentTable = texts;
    Localization::CurrentLanguage = 0;
    TableCScene scene(scope);
    ScriptRef<api::GameObject>& root = scene.root;
    TableControllerC* c = scene.controller;
    std::vector<ScriptRef<api::Sprite>> pictures;
    api::Transform* library = c->cardLibrary->get_transform().Get();
    for (int32_t i = 0; i < library->get_childCount(); ++i)
    {
        pictures.push_back(api::NewScriptObject<api::Sprite>());
        library->GetChild(i)->GetComponent<ui::Image>()->set_sprite(pictures.back().Get());
    }
    JoinTableRoom(scope, f.session, "Three Card 1");
    LogCapture log;
    // The controller itself stays off (no start, no key polling: the test program has no input
    // manager); its listeners go on by hand.
    c->set_enabled(false);
    root->SetActive(true);
    c->AddServerListeners();
    scope.Frames(1, 0.02);
    ASSERT_EQ(c->seats.size(), size_t(kTableCSeatCount));
    const int32_t index = 1; // seat number 2
    SeatView* seat = c->seats[size_t(index)].Get();
    EXPECT_TRUE(seat->sitButton->get_activeSelf());
    seat->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_TRUE(FramesUntil(scope, [&] { return Utf8(seat->payoutText->get_text().Get()) == GameUtility::FormatNumber(TableCScript::kPayout); }))
        << ::testing::PrintToString(Failures(log));
    EXPECT_EQ(c->mySeat, index);
    // The payout's figure has its caption after it, shown with it.
    ScriptRef<api::Transform> caption = seat->payoutText->get_transform()->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->get_gameObject()->get_activeInHierarchy(), seat->payoutText->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(Utf8(caption->get_gameObject()->GetComponent<ui::Text>()->get_text().Get()), "won");
    ui::Image* own[3] = { c->ownCardImage1.Get(), c->ownCardImage2.Get(), c->ownCardImage3.Get() };
    for (int k = 0; k < 3; ++k)
    {
        const int32_t code = TableCScript::kOwnCards[k];
        ScriptRef<api::Transform> face = library->Find(ScriptStringNew(CardFaceName(code % 13 + 1, code / 13 + 1).c_str()).Get());
        ASSERT_TRUE(face) << k;
        EXPECT_EQ(own[k]->get_sprite().Get(), SpriteOf(face->get_gameObject().Get())) << k;
    }
    EXPECT_TRUE(FramesUntil(scope, [&] { return Utf8(seat->cards[0]->get_name().Get()) == TCL::NameHoleCard1; }));
    const auto commands = f.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].detail, TC::CmdTakeSeat);
    EXPECT_EQ(commands[0].params.at(TC::KeyChosenSeat), "2");
    EXPECT_EQ(Failures(log), std::vector<std::string>{});
    c->RemoveServerListeners();
}
// A child button of the table's screen, pressed as a tap would.
void Press(api::GameObject* parent, const char* name)
{
    ScriptRef<api::Transform> found = parent->get_transform()->Find(ScriptStringNew(name).Get());
    ASSERT_TRUE(found) << name;
    found->GetComponent<ui::Button>()->get_onClick()->Invoke();
}

std::string ShownText(ui::Text* text) { return Utf8(text->get_text().Get()); }

// Table C's scene: the remote control's select key on a free seat's button (read by the button's
// name) takes that seat, and a tap on the own cards asks the server to show them to the table.
TEST(TableServedHands, TableCsSceneTakesASeatByTheRemoteControlAndShowsTheOwnCardsFromTheirTap)
{
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    ServedSession f(scope);
    TableCScene scene(scope);
    TableControllerC* c = scene.controller;
    JoinTableRoom(scope, f.session, "Three Card 1");
    c->set_enabled(false);
    scene.root->SetActive(true);
    c->AddServerListeners();
    scope.Frames(1, 0.02);
    const int32_t index = 1; // seat number 2
    c->ActivateNamed(Utf8(c->seats[size_t(index)]->sitButton->get_name().Get()));
    EXPECT_TRUE(FramesUntil(scope, [&] { return c->mySeat == index; }));
    ScriptRef<api::Transform> cards = c->ownCardImage1->get_transform()->get_parent();
    ScriptRef<ui::Button> tap = cards->GetComponent<ui::Button>();
    ASSERT_TRUE(tap) << "the own cards take taps";
    tap->get_onClick()->Invoke();
    std::vector<gameserver::GameCommandRecord> commands;
    EXPECT_TRUE(FramesUntil(scope, [&] {
        commands = f.Commands();
        return commands.size() >= 2;
    }));
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0].detail, TC::CmdTakeSeat);
    EXPECT_EQ(commands[0].params.at(TC::KeyChosenSeat), "2");
    EXPECT_EQ(commands[1].detail, TC::CmdShowCards);
    EXPECT_EQ(commands[1].params.at(TC::KeySeatNo), "2");
    EXPECT_EQ(commands[1].params.at(TC::KeyShowName), "alice");
    c->RemoveServerListeners();
}

// Table C's scene on a desktop platform (the Windows player's) shows the desktop chat button,
// which opens the desktop chat line on the screen; the line's text goes to the table's room on the
// server as the Return key sends it, and the button closes the line again, emptied. Elsewhere the
// button is not shown.
TEST(TableServedHands, TableCsDesktopChatButtonOpensTheDesktopChatLineOnDesktopPlatformsOnly)
{
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    ServedSession f(scope);
    {
        TableCScene phone(scope);
        ScriptRef<api::Transform> button = phone.root->get_transform()->Find(ScriptStringNew("DesktopChatButton").Get());
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->get_gameObject()->get_activeSelf()) << "not on this platform";
        phone.root->SetActive(false);
    }
    SetRunningPlatformForTests(2);
    TableCScene scene(scope);
    TableControllerC* c = scene.controller;
    JoinTableRoom(scope, f.session, "Three Card 1");
    c->set_enabled(false);
    scene.root->SetActive(true);
    scope.Frames(1, 0.02);
    ScriptRef<api::Transform> button = scene.root->get_transform()->Find(ScriptStringNew("DesktopChatButton").Get());
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->get_gameObject()->get_activeInHierarchy());
    ui::InputField* line = c->chatInputAlt.Get();
    EXPECT_FALSE(line->get_gameObject()->get_activeInHierarchy());
    button->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_TRUE(line->get_gameObject()->get_activeInHierarchy()) << "the desktop chat line shows on the screen";
    line->set_text(ScriptStringNew("hello desk").Get());
    c->SendChatFromKeyboard();
    EXPECT_TRUE(FramesUntil(scope, [&] { return f.MessagesHolding("hello desk") > 0; })) << "the server got the chat";
    line->set_text(ScriptStringNew("left over").Get());
    button->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_FALSE(line->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(Utf8(line->get_text().Get()), "");
    SetRunningPlatformForTests(-1);
}

// Table C's scene: its chat line's send button carries the typed text to the table's room on the
// server (and empties the line), and a tap on a taken seat's plate opens the popup of the player
// registered there.
TEST(TableServedHands, TableCsSceneSendsItsChatLineAndOpensATakenSeatsPopup)
{
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    ServedSession f(scope);
    TableCScene scene(scope);
    TableControllerC* c = scene.controller;
    JoinTableRoom(scope, f.session, "Three Card 1");
    c->set_enabled(false);
    scene.root->SetActive(true);
    scope.Frames(1, 0.02);

    c->chatInput->set_text(ScriptStringNew("hello bank").Get());
    ScriptRef<api::Transform> chat = c->chatInput->get_transform()->get_parent();
    Press(chat->get_gameObject().Get(), "Send");
    EXPECT_TRUE(FramesUntil(scope, [&] { return f.MessagesHolding("hello bank") > 0; })) << "the server got the chat";
    EXPECT_EQ(Utf8(c->chatInput->get_text().Get()), "");

    auto bob = std::make_shared<PlayerInfo>("bob");
    bob->Number = 2;
    bob->Amount = 7000.0;
    PlayerRegistry::GetInstance()->AddPlayer(bob);
    SeatView* seat = c->seats[2].Get();
    seat->sitButton->SetActive(false);
    seat->occupiedMarker->SetActive(true);
    ScriptRef<ui::Button> plate = seat->occupiedMarker->GetComponent<ui::Button>();
    ASSERT_TRUE(plate) << "a taken seat's plate takes taps";
    plate->get_onClick()->Invoke();
    TableViewB* popup = seat->infoView.Get();
    ASSERT_TRUE(IsAlive(popup)) << "the scene gives the seats their popup";
    EXPECT_TRUE(popup->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(ShownText(popup->infoNameText.Get()), "bob");
    EXPECT_EQ(ShownText(popup->infoBalanceText.Get()), "7,000");
    // The remote control's select key on the popup's close (the focus place it takes) closes it.
    c->ActivateNamed(TC::ChildFocusTargetA);
    EXPECT_FALSE(popup->get_gameObject()->get_activeInHierarchy());
}

// Table C's scene: its chat field's end of edit carries the line to the table's room when the
// edit ended with the submit key (Return, or the keypad's Enter); the same end of edit on a loss
// of focus sends nothing.
TEST(TableServedHands, TableCsChatFieldsSubmitSendsItsLineAndALossOfFocusDoesNot)
{
    gametest::InputScope keys;
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    ServedSession f(scope);
    TableCScene scene(scope);
    TableControllerC* c = scene.controller;
    JoinTableRoom(scope, f.session, "Three Card 1");
    c->set_enabled(false);
    scene.root->SetActive(true);
    scope.Frames(1, 0.02);

    ui::InputField* field = c->chatInput.Get();
    field->set_text(ScriptStringNew("typed line").Get());
    auto sent = [&] { return f.MessagesHolding("typed line"); };
    const struct Step
    {
        int32_t key; // held as the edit ends; 0: none (the field lost the focus)
        size_t sentAfter;
    } steps[] = { { 0, 0 }, { 13, 1 }, { 0, 1 }, { 271, 2 } };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.key);
        if (step.key != 0)
            keys.input.SetKeyState(step.key, true);
        field->get_onEndEdit()->Invoke(field->get_text().Get());
        if (step.key != 0)
            keys.input.SetKeyState(step.key, false);
        if (step.sentAfter > 0)
        {
            EXPECT_TRUE(FramesUntil(scope, [&] { return sent() >= step.sentAfter; })) << "the server got the line";
        }
        for (int i = 0; i < 10; ++i)
            scope.Frame(0.02);
        EXPECT_EQ(sent(), step.sentAfter);
    }
}

// Table C's scene: the seated player's seat-request button asks the server about his seat, which
// stands him up (the seat shows free again); the room's dialog opens from its button, and the
// remote control's select key on its close, its two commands and its open button acts on it:
// each command reaches the server as the tables' command and the dealer answers it, which lifts
// the loading overlay the command raised: a seated player's seat is given back (on the way back
// to the lobby the table then loads the lobby), a watcher gets the table's notice.
TEST(TableServedHands, TableCsSceneSendsTheSeatRequestAndDrivesTheRoomDialog)
{
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    gameserver::RoomConfig dealerRoom{ "Three Card Dealer", "tables", 9, "" };
    dealerRoom.dealer = true;
    dealerRoom.table.kind = gameserver::TableKind::BankerThree;
    dealerRoom.table.bots = 2;
    dealerRoom.table.minBuyIn = 2000;
    dealerRoom.table.maxBuyIn = 10000;
    dealerRoom.table.botDelayMs = 0;
    // No round opens while the test runs: the seat has no bet in play when it is given back.
    dealerRoom.table.handPauseMs = 600000;
    dealerRoom.table.seed = 3;
    ServedSession f(scope, { dealerRoom });
    const std::string zone = f.session->Zone;
    struct ZoneBack
    {
        SessionManager* session;
        std::string zone;
        ~ZoneBack() { session->Zone = zone; }
    } zoneBack{ f.session, zone };
    TableCScene scene(scope);
    TableControllerC* c = scene.controller;
    JoinTableRoom(scope, f.session, dealerRoom.name);
    c->set_enabled(false);
    scene.root->SetActive(true);
    c->AddServerListeners();
    scope.Frames(1, 0.02);
    LogCapture log;
    const int32_t index = 1; // seat number 2
    SeatView* seat = c->seats[size_t(index)].Get();
    seat->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ASSERT_TRUE(FramesUntil(scope, [&] { return f.local->seated && f.local->Number == index; }));
    EXPECT_TRUE(seat->occupiedMarker->get_activeSelf());
    auto commandsNamed = [&](const char* name) {
        std::vector<gameserver::GameCommandRecord> found;
        for (const gameserver::GameCommandRecord& record : f.Commands())
            if (record.detail == name)
                found.push_back(record);
        return found;
    };

    Press(scene.root.Get(), "Own/SeatRequest");
    // The request as the server read it (the dealer's room answers it itself): the command with
    // the seat's number.
    std::string request;
    EXPECT_TRUE(FramesUntil(scope, [&] {
        for (const std::string& message : f.server->LegacyRecord().messages)
            if (message.find(TC::CmdSeatRequest) != std::string::npos)
                request = message;
        return !request.empty();
    })) << "the server got the seat request";
    EXPECT_NE(request.find(std::string("\"") + TC::KeySeatNo + "\":2"), std::string::npos) << request;
    EXPECT_TRUE(FramesUntil(scope, [&] { return !f.local->seated && seat->sitButton->get_activeSelf(); })) << "the player stood up";

    RoomDialog* dialog = c->roomDialog.Get();
    ASSERT_TRUE(IsAlive(dialog)) << "the scene places the room's dialog";
    auto windowScale = [&] {
        for (int i = 0; i < 20; ++i)
            scope.Frame(0.05);
        return dialog->dialog->get_transform()->get_localScale().x;
    };
    Press(dialog->get_gameObject().Get(), TC::ChildFocusTargetB);
    EXPECT_NEAR(windowScale(), 1.0f, 1e-3) << "its button opens the dialog";
    c->ActivateNamed(TC::ChildDialogClose);
    EXPECT_NEAR(windowScale(), 0.0f, 1e-3);
    const gametest::SceneLoadsRecorded sceneLoads;
    const std::vector<std::string>& loaded = gametest::RequestedScenes();
    struct Case
    {
        const char* command;
        bool seated;  // the player sits down first
        bool toLobby; // the lobby is loaded once the seat is given back
    };
    const Case cases[] = {
        { TC::ChildDialogSecond, true, false },
        { TC::ChildDialogFirst, false, false },
        { TC::ChildDialogFirst, true, true },
    };
    // The select key and a tap run the same command: the first is the lobby button's.
    EXPECT_EQ(ScriptStringToUtf8(dialog->topButton->get_gameObject()->get_name().Get()), TC::ChildDialogFirst);
    EXPECT_EQ(ScriptStringToUtf8(dialog->middleButton->get_gameObject()->get_name().Get()), TC::ChildDialogSecond);
    UIManager* manager = UIManager::GetInstance();
    // Only the dealer's answer lifts the overlay here, not its own time-out.
    const gametest::OverlayLiftedByAnswers overlay;
    size_t sent = 0;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.command) + (k.seated ? " seated" : " watching"));
        CardTables::ReturnToLobby = false;
        gametest::RequestedScenes().clear();
        manager->ClosePopup();
        if (k.seated)
        {
            seat->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
            ASSERT_TRUE(FramesUntil(scope, [&] { return f.local->seated && !manager->IsLoadingShown(); }));
        }
        c->ActivateNamed(TC::ChildFocusTargetB);
        EXPECT_NEAR(windowScale(), 1.0f, 1e-3);
        c->ActivateNamed(k.command);
        EXPECT_TRUE(manager->IsLoadingShown());
        EXPECT_TRUE(FramesUntil(scope, [&] { return commandsNamed(GameLiterals::TableExits::kTableCommand).size() == sent + 1; })) << "the server got the command";
        ++sent;
        EXPECT_NEAR(windowScale(), 0.0f, 1e-3) << "the command closes the dialog";
        if (k.seated)
        {
            EXPECT_TRUE(FramesUntil(scope, [&] { return !f.local->seated && seat->sitButton->get_activeSelf(); })) << "the dealer gave the seat back";
            EXPECT_EQ(c->mySeat, -1);
        }
        else
        {
            EXPECT_TRUE(FramesUntil(scope, [&] { return manager->IsPopupActive(); }));
            EXPECT_EQ(manager->PopupText(), Localization::Get(TC::LocNotice)) << "the dealer's notice";
        }
        EXPECT_FALSE(manager->IsLoadingShown()) << "the answer lifted the overlay";
        EXPECT_EQ(loaded, k.toLobby ? std::vector<std::string>{ GameLiterals::Lobby::kLobbyScene } : std::vector<std::string>{});
        if (k.toLobby)
        {
            EXPECT_FALSE(CardTables::ReturnToLobby) << "the return is done";
        }
    }
    CardTables::ReturnToLobby = false;
    NetworkEvents::GetInstance()->Leaving = false;
    EXPECT_EQ(Failures(log), std::vector<std::string>{});
    c->RemoveServerListeners();
}

// Table C's own scene in a dealer room of its game (the house's bank and two bots): a tap on seat
// number 2 sits the player at the top buy-in; each round the betting count-down opens the
// betting panel (panel 9), whose 500 chip and confirm bet, in the seat-form zone and out of it
// (the panel's bet is the same JSON request in both). After each round the dealer's record has
// her bet and its settlement, her stack is the one before and what it earned and her seat shows
// it (her balance charged once), the bank's seat shows what it collected, no chip of the room's came or went, and the next round opens the
// panel again.
TEST(TableServedHands, TableCsBettingPanelPlaysADealerRoomsRoundsInEitherZone)
{
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    gameserver::RoomConfig dealerRoom{ "Three Card Dealer", "tables", 9, "" };
    dealerRoom.dealer = true;
    dealerRoom.table.kind = gameserver::TableKind::BankerThree;
    dealerRoom.table.bots = 2;
    dealerRoom.table.minBet = 100;
    dealerRoom.table.maxBet = 5000;
    dealerRoom.table.minBuyIn = 2000;
    dealerRoom.table.maxBuyIn = 10000;
    // The test opens each round and closes its betting once her bet is in: the betting time
    // (ten minutes) never ends by itself, so her bet is in the round however long her taps take
    // (a betting time of the server's clock could close before them on a loaded machine).
    dealerRoom.table.dealsHands = false;
    dealerRoom.table.turnMs = 600000;
    dealerRoom.table.botDelayMs = 0;
    dealerRoom.table.handPauseMs = 300;
    dealerRoom.table.seed = 3;
    ServedSession f(scope, { dealerRoom });
    const std::string zone = f.session->Zone;
    struct ZoneBack
    {
        SessionManager* session;
        std::string zone;
        ~ZoneBack() { session->Zone = zone; }
    } zoneBack{ f.session, zone };
    TableCScene scene(scope);
    ScriptRef<api::GameObject>& root = scene.root;
    TableControllerC* c = scene.controller;
    JoinTableRoom(scope, f.session, dealerRoom.name);
    LogCapture log;
    c->set_enabled(false);
    root->SetActive(true);
    c->AddServerListeners();
    scope.Frames(1, 0.02);
    const int64_t chips = f.server->TableChips(dealerRoom.name) + f.server->Balance("alice");
    const int32_t own = 1; // seat number 2
    SeatView* seat = c->seats[size_t(own)].Get();
    seat->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ASSERT_TRUE(FramesUntil(scope, [&] { return c->mySeat == own; })) << ::testing::PrintToString(Failures(log));
    UIManager* manager = UIManager::GetInstance();
    BetAmountView* panel = root->GetComponentInChildren<BetAmountView>(true).Get();
    ASSERT_NE(panel, nullptr);
    SeatView* bank = c->seats[size_t(TableControllerC::BankerSeat)].Get();
    // The bet requests the server has read (either zone's form of it).
    const auto betsRead = [&] {
        size_t bets = 0;
        for (const std::string& message : f.server->LegacyRecord().messages)
            bets += message.find(GameLiterals::FifthRoom::kSeatFormBetCommand) != std::string::npos ||
                            message.find(Game::RoomLiterals::kRoomActPlaceBet) != std::string::npos
                        ? 1
                        : 0;
        return bets;
    };
    int64_t stack = 10000;
    // A round opens (dealt by the test) with her seat's stack after the last one, her balance as
    // it was once she sat.
    const auto openRound = [&] {
        ASSERT_TRUE(f.server->DealHands(dealerRoom.name, 1));
        ASSERT_TRUE(FramesUntil(scope, [&] { return manager->IsPanelOpen(TC::kBetPanel); })) << ::testing::PrintToString(Failures(log));
        EXPECT_TRUE(FramesUntil(scope, [&] { return ShownText(seat->amountLabel.Get()) == GameUtility::FormatNumber(double(stack)); }))
            << ShownText(seat->amountLabel.Get()) << " for " << stack;
        EXPECT_EQ(f.local->Amount, 0.0);
    };
    for (size_t round = 0; round < 4; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        openRound();
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_TRUE(FramesUntil(scope, [&] { return panel->viewRoot->get_activeSelf(); })) << "the panel's view is not shown";
        f.session->Zone = round % 2 == 0 ? std::string(GameLiterals::FifthRoom::kSeatFormZone) : zone;
        Press(panel->viewRoot.Get(), "Window/Chip500");
        Press(panel->viewRoot.Get(), "Window/Confirm");
        // Her bet closes the panel; once the server has it the betting ends and the round settles.
        ASSERT_TRUE(FramesUntil(scope, [&] { return betsRead() > round; })) << ::testing::PrintToString(Failures(log));
        ASSERT_TRUE(f.server->CloseBetting(dealerRoom.name));
        ASSERT_TRUE(FramesUntil(scope, [&] { return f.server->BankerRounds(dealerRoom.name).size() > round; })) << ::testing::PrintToString(Failures(log));
        const gameserver::BankerRound record = f.server->BankerRounds(dealerRoom.name)[round];
        EXPECT_EQ(record.bets[size_t(own)], 500);
        EXPECT_EQ(std::abs(record.earned[size_t(own)]), 500);
        stack += record.earned[size_t(own)];
        EXPECT_EQ(record.stacksAfter[size_t(own)], stack);
        int64_t collected = 0;
        for (size_t i = 0; i < record.earned.size(); ++i)
            if (int32_t(i) != TableControllerC::BankerSeat)
                collected += record.earned[i] < 0 ? -record.earned[i] : 0;
        if (collected > 0)
        {
            EXPECT_TRUE(FramesUntil(scope, [&] { return ShownText(bank->payoutText.Get()) == GameUtility::FormatNumber(double(collected)); }))
                << ShownText(bank->payoutText.Get()) << " for " << collected;
        }
        if (record.earned[size_t(own)] > 0)
        {
            EXPECT_TRUE(FramesUntil(scope, [&] { return ShownText(seat->payoutText.Get()) == std::string("500"); })) << ShownText(seat->payoutText.Get());
        }
        EXPECT_EQ(f.server->TableChips(dealerRoom.name) + f.server->Balance("alice"), chips);
    }
    SCOPED_TRACE("the round after");
    openRound();
    EXPECT_EQ(Failures(log), std::vector<std::string>{});
    c->RemoveServerListeners();
}

// Table B's own scene in a dealer room of its kind (two bots, the lobby row's stakes): a tap on
// the first free seat sits the player at the top buy-in; he plays each turn with the table's
// buttons (a raise from the raise panel, calls, a fold in turn) for six hands. After each hand
// the seats show the stacks the dealer's record ends with, the winner's line shows what the
// record paid, the ledger and the table hold every chip they held, and the next hand starts.
TEST(TableServedHands, TableBPlaysADealerRoomsHandsWithItsButtons)
{
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    // The test deals each hand: the table plays none of itself (the bots' hands would run on
    // the server's clock against her sit), and the next starts only once the last one's end
    // is checked on the screen. The table's clock is the test's: her 30 s turns never run out
    // while a slow machine draws the frames her taps wait for, and the pause between hands
    // passes when the test moves the clock on.
    gameserver::RoomConfig dealerRoom = TableBDealerRoom(2000, 10000, 2500);
    dealerRoom.table.dealsHands = false;
    ServedSession f(scope, { dealerRoom }, true);
    f.server->SetBalance("alice", 15000);
    ActiveSceneNamed scene{ GameLiterals::Lobby::kTableScenes[1] };
    JoinTableRoom(scope, f.session, dealerRoom.name);
    SetTableBRoomSettings(dealerRoom.name, 2000, 6);
    ScriptRef<api::GameObject> root = scope.MakeObject("Table1 Screen");
    root->SetActive(false);
    TableControllerB* b = BuildTableBScreen(root.Get(), root.Get());
    LogCapture log;
    root->SetActive(true);
    scope.Frames(1, 0.02);
    // The join notice's answer seats the two bots at 0 and 1; seat 2 is the first free one.
    ASSERT_TRUE(FramesUntil(scope, [&] { return b->seats[1]->occupiedMarker->get_activeSelf(); })) << ::testing::PrintToString(Failures(log));
    const int32_t own = 2;
    SeatView* seat = b->seats[size_t(own)].Get();
    seat->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ASSERT_TRUE(FramesUntil(scope, [&] { return f.local->seated; })) << ::testing::PrintToString(Failures(log));
    EXPECT_EQ(f.local->Number, own);
    // She sits with the top buy-in, no hand under way.
    EXPECT_EQ(ShownText(seat->amountLabel.Get()), "10,000");
    EXPECT_TRUE(FramesUntil(scope, [&] { return ShownText(b->balanceText.Get()) == "5,000"; })) << ShownText(b->balanceText.Get());
    // The room's chips from here on: the bots' and the player's, stacks and balances.
    const int64_t chipsAtStart = f.server->TableChips(dealerRoom.name);
    EXPECT_EQ(chipsAtStart, 35000);

    UIManager* manager = UIManager::GetInstance();
    size_t checked = 0;
    int ownTurns = 0;
    std::vector<std::string> pressed;
    // The turn and its limits are two messages: a frame can show the turn's panel before the
    // limits arrive, and a raise sent then would carry the last turn's smallest raise. So the
    // limits are cleared after each own action, and a turn is played once they are in.
    b->minRaise = -1.0;
    ASSERT_TRUE(f.server->DealHands(dealerRoom.name, 1));
    while (checked < 6)
    {
        SCOPED_TRACE("hand " + std::to_string(checked + 1));
        std::vector<gameserver::HandRecord> hands;
        // Each own turn is played once with the buttons: the turn's lock (the screen counter the
        // buttons raise) says whether it is played yet.
        ASSERT_TRUE(FramesUntil(scope, [&] {
            if (b->actionPanel->get_activeSelf() && manager->screenCounter == 0 && !b->raisePanel->get_gameObject()->get_activeSelf() && b->minRaise >= 0.0)
            {
                const char* choice = (ownTurns % 4 == 1 && b->maxRaise > 0.0) ? "Raise" : (ownTurns % 4 == 3 ? "Fold" : "Call");
                ++ownTurns;
                pressed.push_back(choice);
                Press(b->actionPanel.Get(), choice);
                if (std::string(choice) == "Raise")
                {
                    // The panel opens at the smallest raise; its raise sends the slider's amount.
                    EXPECT_TRUE(b->raisePanel->get_gameObject()->get_activeSelf());
                    EXPECT_EQ(double(b->raisePanel->slider->get_value()), b->minRaise);
                    Press(b->raisePanel->get_gameObject().Get(), "Window/Confirm");
                    ++manager->screenCounter;
                }
                b->minRaise = -1.0;
            }
            hands = f.server->TableHands(dealerRoom.name);
            return hands.size() > checked;
        })) << ::testing::PrintToString(Failures(log)) << "\naction panel " << b->actionPanel->get_activeSelf() << ", screen counter " << manager->screenCounter
            << ", raise panel " << b->raisePanel->get_gameObject()->get_activeSelf() << ", pressed " << ::testing::PrintToString(pressed)
            << ", stack " << ShownText(seat->amountLabel.Get());
        ASSERT_EQ(hands.size(), checked + 1) << "one hand dealt";
        const gameserver::HandRecord& hand = hands[checked];
        ++checked;
        EXPECT_EQ(hand.handNumber, int(checked)) << "every hand the table played is one she sat through";
        // The hand's end on the screen: every seat of the hand shows the stack it ended with (no
        // next hand starts before the test deals it).
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            const std::string after = GameUtility::FormatNumber(double(hand.stacksAfter[size_t(i)]));
            EXPECT_TRUE(FramesUntil(scope, [&] { return ShownText(b->seats[size_t(i)]->amountLabel.Get()) == after; }))
                << ShownText(b->seats[size_t(i)]->amountLabel.Get()) << " for " << after << "\n" << DescribeHand(hand);
        }
        // The last pot's winner shows what it took: that pot's share at a showdown, everything
        // it won when the others folded.
        ASSERT_FALSE(hand.payouts.empty());
        const gameserver::PotPayout& last = hand.payouts.back();
        const int64_t total = dealertesting::LastWinnersTake(hand);
        SeatView* winner = b->seats[size_t(last.seat)].Get();
        EXPECT_TRUE(winner->winnerNode->get_activeSelf());
        const std::string won = ShownText(winner->winText.Get());
        EXPECT_TRUE(won == TCL::WinPrefix + GameUtility::FormatNumber(double(last.amount)) || won == TCL::WinPrefix + GameUtility::FormatNumber(double(total)))
            << won << " for " << last.amount << " of " << total;
        dealertesting::ExpectHandChipsAddUp(hand);
        EXPECT_EQ(f.server->TableChips(dealerRoom.name), chipsAtStart);
        EXPECT_EQ(f.server->Balance("alice"), 5000) << "the stack stays on the table";
        if (hand.stacksAfter[size_t(own)] == 0 || checked == 6)
            break;
        // The next hand, dealt once this one's end is checked and the pause after it is over,
        // starts on the screen.
        ASSERT_TRUE(f.server->AdvanceClock(dealerRoom.table.handPauseMs));
        ASSERT_TRUE(f.server->DealHands(dealerRoom.name, 1));
        EXPECT_TRUE(FramesUntil(scope, [&] { return ShownText(b->handNumberText.Get()) == std::string(TCL::NumberPrefix) + std::to_string(hand.handNumber + 1); }))
            << ShownText(b->handNumberText.Get());
    }
    EXPECT_EQ(checked, 6u) << "the player's stack ran out";
    // Each of the buttons played.
    for (const char* choice : { "Call", "Raise", "Fold" })
        EXPECT_NE(std::find(pressed.begin(), pressed.end(), choice), pressed.end()) << choice;
    // Every action the player sent was his own by a tap, none refused or timed out.
    for (const gameserver::HandRecord& hand : f.server->TableHands(dealerRoom.name))
        for (const gameserver::HandAction& act : hand.actions)
            EXPECT_FALSE(act.seat == own && act.timedOut) << "hand " << hand.handNumber;
    // The test program has no screen for the hand history's captures (their one failure).
    std::vector<std::string> failures = Failures(log);
    std::erase_if(failures, [](const std::string& line) { return line.find("Failed to create texture") != std::string::npos; });
    EXPECT_EQ(failures, std::vector<std::string>{});
    b->RemoveServerListeners();
}

// Table B's own scene in a dealer room of its kind: the seated player's top-up button opens the
// buy-in panel (panel 13) with his balance and the table's limits; the stack chosen there and
// confirmed reaches the server as the table's buy-in, the difference goes from his balance onto
// his stack, and the seat shows the new stack as the panel closes. A stack past the table's top
// buy-in (the panel caps the typed amount at his balance first) closes the panel with the stack
// as it was.
TEST(TableServedHands, TableBsTopUpButtonBringsTheChipsChosenInTheBuyInPanel)
{
    GameScope scope;
    scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
    auto texts = std::make_shared<LocalizationTable>();
    texts->LoadText("key,a\ntablebuyin_balance,Balance: {0}\ntablebuyin_maximum,Maximum: {0}\n");
    Localization::CurrentTable = texts;
    Localization::CurrentLanguage = 0;
    // No hand starts while the test runs, so the seat is never in one: the table deals none
    // (a pause would not do: the first hand is due at once, and whether she is dealt into it
    // would hang on when the server's clock ticks against her sit).
    gameserver::RoomConfig dealerRoom = TableBDealerRoom(1000, 7000, 600000);
    dealerRoom.table.dealsHands = false;
    ServedSession f(scope, { dealerRoom });
    // She sits with all she has, then her balance is refilled.
    f.server->SetBalance("alice", 3000);
    ActiveSceneNamed scene{ GameLiterals::Lobby::kTableScenes[1] };
    JoinTableRoom(scope, f.session, dealerRoom.name);
    SetTableBRoomSettings(dealerRoom.name, 10000, 0);
    ScriptRef<api::GameObject> root = scope.MakeObject("Table1 Screen");
    root->SetActive(false);
    TableControllerB* b = BuildTableBScreen(root.Get(), root.Get());
    LogCapture log;
    root->SetActive(true);
    scope.Frames(1, 0.02);
    ASSERT_TRUE(FramesUntil(scope, [&] { return b->seats[1]->occupiedMarker->get_activeSelf(); })) << ::testing::PrintToString(Failures(log));
    const int32_t own = 2;
    SeatView* seat = b->seats[size_t(own)].Get();
    seat->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ASSERT_TRUE(FramesUntil(scope, [&] { return f.local->seated; })) << ::testing::PrintToString(Failures(log));
    EXPECT_EQ(ShownText(seat->amountLabel.Get()), "3,000");
    f.server->SetBalance("alice", 10000);
    // The balance the lobby's refresh brings.
    f.local->Amount = 10000.0;

    ASSERT_TRUE(b->topUpPanel->get_activeInHierarchy()) << "the seated player sees his top-up choices";
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::Transform> dialogNode = root->get_transform()->Find(ScriptStringNew("BuyInDialog").Get());
    ASSERT_TRUE(dialogNode) << "the scene places the buy-in panel";
    TableBuyInPanel* dialog = dialogNode->GetComponent<TableBuyInPanel>().Get();
    ASSERT_TRUE(IsAlive(dialog));
    struct Case
    {
        const char* typed;
        const char* sentAmount;
        int64_t stackAfter;
        int64_t balanceAfter;
    };
    const Case cases[] = { { "5000", "5000", 5000, 8000 }, { "9000", "8000", 5000, 8000 } };
    size_t sent = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Press(b->topUpPanel.Get(), TCL::ChildFocusTargetB);
        ASSERT_TRUE(manager->IsPanelOpen(kTableBuyInPanelId));
        EXPECT_TRUE(FramesUntil(scope, [&] { return dialog->panelRoot->get_activeInHierarchy(); })) << "the panel shows on the screen";
        EXPECT_EQ(ShownText(dialog->balanceText.Get()), "Balance: " + GameUtility::FormatNumber(f.local->Amount));
        EXPECT_EQ(ShownText(dialog->maximumText.Get()), "Maximum: 10,000");
        dialog->amountInput->set_text(ScriptStringNew(c.typed).Get());
        dialog->amountInput->get_onEndEdit()->Invoke(dialog->amountInput->get_text().Get());
        Press(dialog->panelRoot.Get(), "Window/Confirm");
        ++sent;
        // The request as the server read it: the buy-in command with the amount and the seat.
        std::vector<std::string> buyIns;
        EXPECT_TRUE(FramesUntil(scope, [&] {
            buyIns.clear();
            for (const std::string& message : f.server->LegacyRecord().messages)
                if (message.find(GameLiterals::SharedPanels::kBuyInCommand) != std::string::npos)
                    buyIns.push_back(message);
            return buyIns.size() >= sent;
        })) << "the server got the buy-in" << ::testing::PrintToString(manager->messages);
        ASSERT_EQ(buyIns.size(), sent);
        EXPECT_NE(buyIns.back().find(std::string(">") + c.sentAmount + "<"), std::string::npos) << buyIns.back();
        EXPECT_TRUE(FramesUntil(scope, [&] { return !manager->IsPanelOpen(kTableBuyInPanelId); })) << "the table's answer closes the panel";
        EXPECT_EQ(ShownText(seat->amountLabel.Get()), GameUtility::FormatNumber(double(c.stackAfter)));
        EXPECT_EQ(f.server->Balance("alice"), c.balanceAfter);
        EXPECT_FALSE(manager->IsLoadingShown());
    }
    EXPECT_EQ(Failures(log), std::vector<std::string>{});
    b->RemoveServerListeners();
    Localization::CurrentTable.reset();
}
} // namespace tableservedhandstests
