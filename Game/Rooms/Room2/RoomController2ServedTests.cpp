// Room 2 against the game server on 127.0.0.1: a free seat's request reaches the server with the
// player's name and seat number, the server's scripted deal puts the player's thirteen cards on
// the arrange panel, and the arranged hand's reveal shows the cards, the rows and the win.
#include "Game/Rooms/Room2/Testing/Room2Table.h"

#include "Game/Tables/Shared/Testing/HeaderBalanceProbe.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Shared/BetAmountView.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/ServedLobby.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/SecondRoomScript.h"
#include "Tools/GameServer/SecondRoomTable.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace roomcontroller2servedtests
{
namespace R2 = Game::Room2Literals;
using gameserver::SecondRoomScript;
using room2testing::Room2Table;
using room2testing::SpriteName;

std::string FaceOf(int32_t card) { return std::string(R2::kRankNames[card % 13]) + R2::kFaceSeparator + R2::kSuitNames[card / 13]; }

TEST(RoomController2Served, ASeatRequestDealsTheHandAndTheArrangedHandIsRevealed)
{
    Room2Table t;
    gametest::ServedLobby lobby(t.scope, "ann");
    ASSERT_TRUE(lobby.server);
    gameserver::GameServer* server = lobby.server.get();
    room3testing::Room3Table::Reset();
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(5000.0);
    t.room->OnDestroy();
    t.room->Start(); // listening on the signed-in client

    // Entering asked for the room's notice: it shows with its line breaks replaced.
    std::string notice = SecondRoomScript::kNotice;
    notice.replace(notice.find('\n'), 1, R2::kNoticeLineEnd);
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return scriptapitest::Utf8(t.room->noticeBubble->GetText()) == notice; }));

    t.room->RequestSeat(1);
    auto sits = [&] { return gameserver::CommandRecords(server->GameRecords("ann"), R2::kSitRequest); };
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return !sits().empty(); }));
    EXPECT_EQ(sits()[0].params.at(R2::kKeyName), "ann");
    EXPECT_EQ(sits()[0].params.at(R2::kKeySeat), "2");

    // Seated with the buy-in, in the round, and 2.5 s after the deal the hand is on the panel.
    Game::CardArrangePanel& panel = *t.panel;
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return panel.get_gameObject()->get_activeSelf(); }));
    EXPECT_EQ(t.room->localSeat, 1);
    EXPECT_EQ(Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), 5000.0 - SecondRoomScript::kBuyIn);
    EXPECT_TRUE(t.seats[1]->inRound);
    EXPECT_TRUE(t.seats[1]->cardsShownObject->get_activeSelf());
    EXPECT_EQ(panel.handValues, std::vector<int32_t>(std::begin(SecondRoomScript::kOwnCards), std::end(SecondRoomScript::kOwnCards)));
    EXPECT_EQ(SpriteName(panel.handCards[0]), FaceOf(SecondRoomScript::kOwnCards[0]));

    for (int32_t hand = 0; hand < 13; ++hand)
        panel.PlaceCard(hand);
    panel.Submit();
    // The reveal: the arranged status, the cards in the seat's rows, the rows' names, the win.
    Game::ArrangeSeatView& seat = *t.seats[1];
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return room2testing::Room2Table::Shown(seat.resultText) == Game::GameUtility::FormatNumber(SecondRoomScript::kWin); }));
    EXPECT_EQ(SpriteName(Room2Table::SlotOf(seat.rowCards1, 0)), FaceOf(SecondRoomScript::kOwnCards[0]));
    EXPECT_EQ(SpriteName(Room2Table::SlotOf(seat.rowCards3, 2)), FaceOf(SecondRoomScript::kOwnCards[12]));
    EXPECT_EQ(Room2Table::Shown(seat.rowLabel2), Game::Localization::Get(R2::kHandKeys[4]));
    EXPECT_TRUE(seat.statusText->get_gameObject()->get_activeSelf());
    const auto arranged = gameserver::CommandRecords(server->GameRecords("ann"), R2::kArrangementSubmitted);
    EXPECT_EQ(arranged.size(), 2u) << "the thirteenth card sent it once, the submission once more";
}

// In the card room on the older server, with the limits the room's details gave: the seat brings
// its chips from the balance; a bet from the bet entry goes out, comes back as the seat's bet and
// leaves the seat's chips; a second bet in the same round is refused with the room's error and
// moves no chip.
TEST(RoomController2Served, ABetWithinTheLimitsGoesOutFromTheSeatsChipsAndOneOutOfTurnIsRefused)
{
    Room2Table t;
    gametest::ServedCardRoom served(t.scope, "ann", 2);
    ASSERT_TRUE(served.server);
    gameserver::GameServer* server = served.server.get();
    room3testing::Room3Table::Reset();
    tabletest::HeaderBalanceProbe header(t.scope);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(5000.0);
    server->SetBalance("ann", 5000);
    t.room->OnDestroy();
    t.room->Start();
    t.room->RequestSeat(1);
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.room->localSeat == 1; })) << "seated";
    const int64_t buyIn = gameserver::SecondRoomTable::BuyInOf(5000);
    EXPECT_EQ(server->Balance("ann"), 5000 - buyIn) << "the seat brought its buy-in";
    EXPECT_EQ(server->SecondRoomHeld("ann"), buyIn);
    EXPECT_EQ(header.Shown(), tabletest::HeaderBalanceProbe::LineFor(double(server->Balance("ann")))) << "the header against the ledger";

    gametest::ServedCardRoom::UseServerLimits();
    gametest::ActiveSceneNamed scene(GameLiterals::CardRooms::kRooms[2].scene);
    Game::BetAmountView* view = t.scope.AddScript<Game::BetAmountView>(gametest::GameClass("BetAmountView"));
    view->amountText = t.scope.MakeObject("Amount")->AddComponent<OrvexEngine::UI::Text>();
    view->viewRoot = t.scope.MakeObject("Root");
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(1);
    auto bets = [&] { return served.Bets("ann"); };

    Game::UIManager::GetInstance()->messages.clear();
    view->AddAmount(1000);
    view->Confirm();
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.seats[1]->betObject->get_activeSelf(); })) << "the seat's bet shown";
    ASSERT_EQ(bets().size(), 1u);
    EXPECT_EQ(bets()[0].params.at(Game::RoomLiterals::kParamSeatNumber), "2");
    EXPECT_EQ(server->SecondRoomHeld("ann"), buyIn) << "the bet is held at the table";
    EXPECT_TRUE(Game::UIManager::GetInstance()->messages.empty());

    view->Confirm();
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return !Game::UIManager::GetInstance()->messages.empty(); })) << "the room's error shown";
    EXPECT_EQ(bets().size(), 2u);
    EXPECT_EQ(server->SecondRoomHeld("ann"), buyIn) << "no chip moved";
    EXPECT_EQ(server->Balance("ann"), 5000 - buyIn);
    Game::NetworkEvents::GetInstance()->Settings.reset();
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
    Game::UIManager::GetInstance()->messages.clear();
    Game::UIManager::GetInstance()->HideLoading(true);
}
// The seat brings the room's buy-in from a balance larger than it, the rest staying off the
// table, and its chips come back to the ledger when the player's link closes while she sits.
TEST(RoomController2Served, TheSeatBringsItsBuyInAndItsChipsComeBackWhenTheLinkCloses)
{
    Room2Table t;
    gametest::ServedCardRoom served(t.scope, "ann", 2);
    ASSERT_TRUE(served.server);
    gameserver::GameServer* server = served.server.get();
    room3testing::Room3Table::Reset();
    constexpr int64_t kBalance = 9000;
    const int64_t buyIn = gameserver::SecondRoomTable::BuyInOf(kBalance);
    ASSERT_GT(buyIn, 0);
    ASSERT_LT(buyIn, kBalance) << "a seat that takes the whole balance leaves nothing off the table";
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(double(kBalance));
    server->SetBalance("ann", kBalance);
    t.room->OnDestroy();
    t.room->Start();
    t.room->RequestSeat(1);
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.room->localSeat == 1; })) << "seated";
    EXPECT_EQ(server->SecondRoomHeld("ann"), buyIn);
    EXPECT_EQ(server->Balance("ann"), kBalance - buyIn) << "the balance keeps what the seat did not bring";

    served.session->GetClient().Disconnect();
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return server->Balance("ann") == kBalance; })) << "the ledger holds " << server->Balance("ann");
    EXPECT_EQ(server->SecondRoomHeld("ann"), 0) << "the seat went with the link";
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
    Game::UIManager::GetInstance()->messages.clear();
    Game::UIManager::GetInstance()->HideLoading(true);
}
// The chat field's text-submit binding is the room's class-wide text sender, found by its name and
// one text parameter on the class: it sends a non-empty text to the room except on the Windows
// player.
TEST(RoomController2Served, TheTextSubmitBindingSendsTheTextToTheRoomExceptEmptyOrOnTheWindowsPlayer)
{
    Room2Table t;
    gametest::ServedLobby lobby(t.scope, "ann");
    ASSERT_TRUE(lobby.server);
    ScriptMethod* send = OrvexEngine::FindOwnMethod(t.room->m_Class, "SendChatText", 1);
    ASSERT_NE(send, nullptr);
    EXPECT_NE(send->flags & kScriptMethodStatic, 0u) << "the binding needs no room";
    auto sendAs = [&](int32_t platform, const char* text) {
        Game::SetRunningPlatformForTests(platform);
        ScriptRef<ScriptString> value = ScriptStringNew(text);
        void* args[] = { value.Get() };
        ScriptRef<ScriptException> failure;
        ScriptRuntimeInvoke(send, nullptr, args, &failure);
        Game::SetRunningPlatformForTests(-1);
        EXPECT_FALSE(failure) << text;
    };
    // The room chat lines the server received with exactly that text.
    auto count = [&](const std::string& text) {
        namespace B = LegacyLiterals::Body;
        const std::string body = std::string(B::kTextOpen) + text + B::kTextClose;
        const std::vector<std::string> messages = lobby.server->LegacyRecord().messages;
        return std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(body) != std::string::npos; });
    };
    struct Case
    {
        const char* name;
        int32_t platform;
        const char* text;
        bool sent;
    } cases[] = {
        { "phone", 8, "hello from the phone", true },
        { "editor", 0, "hello from the editor", true },
        { "windows player", 2, "hello from windows", false },
        { "empty text", 8, "", false },
    };
    int marker = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sendAs(c.platform, c.text);
        // A line that goes after it: once it has arrived, anything sent before it has too.
        const std::string after = "marker " + std::to_string(++marker);
        sendAs(8, after.c_str());
        ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return count(after) == 1; }));
        EXPECT_EQ(count(c.text), c.sent ? 1 : 0);
    }
}
} // namespace roomcontroller2servedtests
