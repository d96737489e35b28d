// The first room over the newer client against the local game server on 127.0.0.1: entering the
// room builds the table from the server's snapshot, a seat click is answered with the seat, the bet
// and the dealt cards through the room's message kinds, the actions play on, and a player who
// enters later rebuilds the same seats, bets and cards from the snapshot.
#include "Game/Rooms/Room1/RoomController1Commands.h"
#include "Game/Literals/RoomsLiterals.h"
#include "Game/Rooms/Room1/Testing/Room1Table.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/FirstRoomNewerTable.h"
#include "Game/Network/TableCommand.h"

#include "Game/Network/NetworkEvents.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/FirstRoomNewerScript.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace room1newerservedtests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace R1 = Game::Room1Literals;
namespace K = Game::Room1Literals::Keys;
using Game::NetworkEvents;
using Game::PlayerRegistry;
using Game::RoomController1;
using gameserver::FirstRoomNewerScript;
using room1testing::Room1Table;

const std::string kRoom = GameLiterals::FirstRoomNewer::kRoomName;

// The room on the newer client, signed in as "ann" on a local server that has the first room's
// room; every card face of the deck in the table's faces.
struct NewerRoom
{
    bool newer = RoomController1::UseNewerClient;
    std::shared_ptr<Game::RoomSettings> settings = NetworkEvents::GetInstance()->Settings;
    Room1Table t;
    std::unique_ptr<gameserver::GameServer> server;
    Game::LoginFlow* flow = nullptr;

    // Scripted: the one-deal script's fixed shoe; otherwise the dealer's table plays the room.
    explicit NewerRoom(bool scripted = true)
    {
        for (int32_t code = 13; code < 52; ++code)
            t.Child(Game::dealsteps::DealtFaceName(code), t.faces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
        gameserver::GameServerOptions options;
        options.rooms.push_back({ kRoom, "tables", 9, "" });
        // The fixed shoe's deal: the cards these tests look for.
        options.scriptedFirstRoom = scripted;
        server = clienttest::StartServer(options);
        if (!server)
            return;
        flow = t.scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
        flow->host = "127.0.0.1";
        flow->port = int32_t(server->Port());
        flow->userName = "ann";
        flow->password = "pw";
        flow->Connect();
        EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return flow->loggedIn; }));
    }
    ~NewerRoom()
    {
        RoomController1::UseNewerClient = newer;
        NetworkEvents::GetInstance()->Settings = settings;
        NetworkEvents::GetInstance()->PendingSnapshot.reset();
    }
    // The room starts over the newer client, then the player enters the server's room: the
    // snapshot that answers the entry builds the table.
    bool Enter()
    {
        RoomController1::UseNewerClient = true;
        NetworkEvents::GetInstance()->PendingSnapshot.reset();
        t.room->StartCoroutine(t.room->EnterRoom());
        RoomJoinRequest join(kRoom);
        flow->GetClient()->Send(join);
        return gametest::FramesUntil(t.scope, [&] { return Room1Table::Shown(t.room->roundNumberText) == std::string(R1::kRoundCaption) + "1"; });
    }
    api::Sprite* Face(int32_t code) const
    {
        return t.faces->get_transform()->Find(ScriptStringNew(Game::dealsteps::DealtFaceName(code).c_str()).Get())->get_gameObject()->GetComponent<ui::Image>()->get_sprite().Get();
    }
    // The sprites of the seat's first hand, in child order (active cards only).
    std::vector<api::Sprite*> HandFaces(int32_t seat) const
    {
        std::vector<api::Sprite*> faces;
        api::Transform* row = t.seats[size_t(seat)]->cardRowA->get_transform().Get();
        for (int32_t i = 0; i < row->get_childCount(); ++i)
            if (api::GameObject* card = row->GetChild(i)->get_gameObject().Get(); card->get_activeSelf())
                faces.push_back(card->GetComponent<ui::Image>()->get_sprite().Get());
        return faces;
    }
    std::vector<api::Sprite*> Faces(std::initializer_list<int32_t> codes) const
    {
        std::vector<api::Sprite*> faces;
        for (int32_t code : codes)
            faces.push_back(Face(code));
        return faces;
    }
    static std::string BetShown(SeatView& seat) { return Room1Table::Shown(Room1Table::BetTextOf(seat)); }
    // The first hand's value as the seat's label shows it.
    static std::string ValueShown(SeatView& seat)
    {
        return Room1Table::Shown(seat.labelledMarkers[0]->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ui::Text>());
    }
};

// A second player on its own client: signed in, in the room, seated at the server seat.
struct OtherPlayer
{
    ServerClientFacade facade;
    explicit OtherPlayer(uint16_t port, const std::string& name) { EXPECT_TRUE(clienttest::ConnectAndSignIn(facade, port, name)); }
    void Enter()
    {
        clienttest::FacadeEventLog joined(facade, { ProtocolLiterals::ClientEventType::kRoomJoined });
        RoomJoinRequest join(kRoom);
        facade.Send(join);
        EXPECT_TRUE(clienttest::PumpUntil(facade, [&] { return joined.Count(ProtocolLiterals::ClientEventType::kRoomJoined) == 1; }));
    }
    void Sit(int32_t serverSeat, double buyIn)
    {
        auto params = TypedObject::NewInstance();
        params->PutInt(K::kSeat, serverSeat);
        params->PutDouble(K::kBuyIn, buyIn);
        ExtensionCommandRequest sit(std::string(R1::RequestKinds::kNames[R1::RequestKinds::kSitDown]), params);
        facade.Send(sit);
    }
    void Act(int32_t kind, int32_t serverSeat)
    {
        auto params = TypedObject::NewInstance();
        params->PutInt(K::kSeat, serverSeat);
        ExtensionCommandRequest action(std::string(R1::RequestKinds::kNames[kind]), params);
        facade.Send(action);
    }
};

TEST(RoomController1NewerServed, ASeatClickIsAnsweredWithTheSeatTheBetAndTheDealtCards)
{
    NewerRoom f;
    ASSERT_TRUE(f.server && f.flow && f.flow->loggedIn);
    ASSERT_TRUE(f.Enter()) << "the empty table's snapshot";
    ASSERT_TRUE(NetworkEvents::GetInstance()->Settings);
    EXPECT_EQ(NetworkEvents::GetInstance()->Settings->SecondLow, double(FirstRoomNewerScript::kBuyIn));
    EXPECT_EQ(f.t.seats[3]->storedName, GameLiterals::FirstRoomNewer::kDealerName) << "server seat 4 is the dealer's seat";

    // Seat 5 is server seat 3; its buy-in is the room's.
    f.t.seats[4]->occupiedMarker->SetActive(false);
    f.t.room->RequestSeat(5);
    EXPECT_TRUE(Game::UIManager::GetInstance()->IsLoadingShown());
    const int32_t dealer = RoomController1::DealerSeat;
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return f.t.Cards(4) == 2 && f.t.Cards(dealer) == 2; }));
    const std::vector<gameserver::GameCommandRecord> sits =
        gameserver::CommandRecords(f.server->GameRecords("ann"), R1::RequestKinds::kNames[R1::RequestKinds::kSitDown]);
    ASSERT_EQ(sits.size(), 1u) << "the sit reached the server once";
    EXPECT_EQ(sits[0].params.at(K::kSeat), "3");
    Game::LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    EXPECT_EQ(f.t.room->localSeat, 4);
    EXPECT_TRUE(local->seated);
    EXPECT_EQ(local->GetAmount2(), double(FirstRoomNewerScript::kBuyIn));
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
    EXPECT_TRUE(f.t.seats[4]->betLabel->get_activeSelf());
    EXPECT_EQ(NewerRoom::BetShown(*f.t.seats[4]), "100");
    const std::vector<int32_t>& shoe = FirstRoomNewerScript::Shoe();
    EXPECT_EQ(f.HandFaces(4), f.Faces({ shoe[0], shoe[1] })) << "the dealt faces";
    EXPECT_EQ(f.HandFaces(dealer)[0], f.Face(FirstRoomNewerScript::kDealerUpCard));
    EXPECT_EQ(f.t.TurnAt(), 4);
    EXPECT_TRUE(f.t.room->actionPanel->get_activeSelf()) << "the local player's turn";
    for (int32_t s : { 0, 1, 2, 5, 6, 7 })
        EXPECT_EQ(f.t.Cards(s), 0) << s;

    // A card: a third one at the seat, the turn kept.
    f.t.room->SendActionA();
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return f.t.Cards(4) == 3; }));
    const std::vector<api::Sprite*> three = f.HandFaces(4);
    EXPECT_EQ(std::count(three.begin(), three.end(), f.Face(shoe[2])), 1) << "the third card's face";
    // Standing: the turn goes to the dealer, who turns the face-down card over.
    f.t.room->SendActionB();
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return f.t.TurnAt() == dealer; }));
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] {
        const std::vector<api::Sprite*> faces = f.HandFaces(dealer);
        return faces.size() == 2 && faces[1] == f.Face(FirstRoomNewerScript::kDealerHidden);
    })) << "the dealer's face-down card shows its face";
    EXPECT_EQ(Room1Table::Shown(room1testing::Room1Table::BetTextOf(*f.t.seats[4])), "100");
}

// The room shows the places its server seats, as many as the lobby's row counts: each server
// seat's view, through the seat table, and no other. Its eight views drawn, two places stood where
// no server seat is, and their free seats asked for a seat the server cannot number.
TEST(RoomController1NewerServed, TheRoomShowsAPlaceForEachServerSeatAndNoOther)
{
    NewerRoom f;
    ASSERT_TRUE(f.server && f.flow && f.flow->loggedIn);
    ASSERT_TRUE(f.Enter()) << "the empty table's snapshot";
    std::vector<int32_t> served;
    for (int32_t serverSeat = 1; serverSeat <= gameserver::FirstRoomNewerTable::kSeats; ++serverSeat)
        served.push_back(RoomController1::ToLocalSeat(serverSeat) - 1);
    std::sort(served.begin(), served.end());
    std::vector<int32_t> shown;
    for (size_t index = 0; index < f.t.seats.size(); ++index)
        if (f.t.seats[index]->get_gameObject()->get_activeInHierarchy())
            shown.push_back(int32_t(index));
    EXPECT_EQ(shown, served);
    EXPECT_EQ(shown.size(), size_t(gameserver::FirstRoomNewerTable::kSeats)) << "the lobby row's seat count";
}

TEST(RoomController1NewerServed, APlayerEnteringLaterRebuildsTheSameTableFromTheSnapshot)
{
    NewerRoom f;
    ASSERT_TRUE(f.server && f.flow && f.flow->loggedIn);
    OtherPlayer bob(f.server->Port(), "bob");
    bob.Enter();
    // Server seat 5 is seat 7 (index 6).
    bob.Sit(5, 3000.0);
    ASSERT_TRUE(clienttest::PumpUntil(bob.facade, [&] {
        return !gameserver::CommandRecords(f.server->GameRecords("bob"), R1::RequestKinds::kNames[R1::RequestKinds::kSitDown]).empty();
    }));
    // The sit's answers are on their way to bob; what ann gets on entry is the table after them.
    ASSERT_TRUE(f.Enter());
    const std::vector<int32_t>& shoe = FirstRoomNewerScript::Shoe();
    SeatView& bobs = *f.t.seats[6];
    EXPECT_EQ(bobs.storedName, "bob");
    EXPECT_TRUE(bobs.occupiedMarker->get_activeSelf());
    EXPECT_FALSE(bobs.sitButton->get_activeSelf());
    EXPECT_EQ(Room1Table::Shown(bobs.nameLabel), "bob");
    EXPECT_TRUE(bobs.betLabel->get_activeSelf());
    EXPECT_EQ(NewerRoom::BetShown(bobs), "100") << "the bet on the table";
    ASSERT_NE(PlayerRegistry::GetInstance()->FindPlayerByName("bob"), nullptr);
    EXPECT_EQ(PlayerRegistry::GetInstance()->FindPlayerByName("bob")->GetAmount2(), 2900.0) << "bob's chips after the bet";
    EXPECT_EQ(f.HandFaces(6), f.Faces({ shoe[0], shoe[1] })) << "bob's dealt faces";
    EXPECT_EQ(NewerRoom::ValueShown(bobs), std::to_string(FirstRoomNewerScript::HandValue({ shoe[0], shoe[1] })));
    // The dealer's up card and, beside it, its face-down card.
    const int32_t dealer = RoomController1::DealerSeat;
    ASSERT_EQ(f.t.Cards(dealer), 2);
    EXPECT_EQ(f.HandFaces(dealer)[0], f.Face(FirstRoomNewerScript::kDealerUpCard));
    EXPECT_NE(f.HandFaces(dealer)[1], f.Face(FirstRoomNewerScript::kDealerHidden)) << "still face down";
    EXPECT_EQ(f.t.TurnAt(), 6) << "bob's turn";
    for (int32_t s : { 0, 1, 2, 4, 5, 7 })
        EXPECT_EQ(f.t.Cards(s), 0) << s;
    // The face-down card lies in the slot after the up card, under the name the reveal looks for:
    // bob standing hands the turn to the dealer, who turns it over on ann's table too.
    ScriptRef<api::Transform> down = f.t.seats[size_t(dealer)]->cardRowA->get_transform()->Find(ScriptStringNew(R1::kHiddenCardNameNewer).Get());
    ASSERT_TRUE(Game::IsAlive(down.Get()));
    EXPECT_FLOAT_EQ(down->get_localPosition().x, 0.0f) << "the up card is at -40";
    bob.Act(Game::Room1Literals::RequestKinds::kActionB, 5);
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] {
        bob.facade.ProcessEvents();
        const std::vector<api::Sprite*> faces = f.HandFaces(dealer);
        return faces.size() == 2 && faces[1] == f.Face(FirstRoomNewerScript::kDealerHidden);
    })) << "the snapshot's face-down card shows its face";
    EXPECT_EQ(f.t.TurnAt(), dealer);

    // ann sits too: bob's client hears of it, and ann's table deals both hands again.
    clienttest::FacadeEventLog bobHears(bob.facade, { ProtocolLiterals::ClientEventType::kExtensionResponse });
    f.t.seats[4]->occupiedMarker->SetActive(false);
    f.t.room->RequestSeat(5);
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] {
        bob.facade.ProcessEvents();
        return f.t.Cards(4) == 2 && f.t.Cards(6) == 2 && f.t.Cards(dealer) == 2 && f.t.room->localSeat == 4;
    }));
    EXPECT_EQ(f.HandFaces(4), f.Faces({ shoe[2], shoe[3] }));
    EXPECT_EQ(f.HandFaces(6), f.Faces({ shoe[0], shoe[1] }));
    ASSERT_TRUE(clienttest::PumpUntil(bob.facade, [&] {
        for (const clienttest::RecordedEvent& event : bobHears.Events())
            if (clienttest::ParamAs<std::optional<std::string>>(event, ProtocolLiterals::ClientEventKey::kCommand).value_or("") == R1::kMessageKinds[5])
                return true;
        return false;
    })) << "the seat taken went to the whole room";
}

// A chat line sent in the room reaches the room over the newer client (the tables' chat kind is in
// the room's flow while it plays) and shows on the sender's seat; after the room goes, the flow no
// longer holds the kind.
TEST(RoomController1NewerServed, AChatLineInTheRoomShowsOnTheSendersSeat)
{
    NewerRoom f;
    ASSERT_TRUE(f.server && f.flow && f.flow->loggedIn);
    OtherPlayer bob(f.server->Port(), "bob");
    bob.Enter();
    bob.Sit(5, 3000.0);
    ASSERT_TRUE(clienttest::PumpUntil(bob.facade, [&] {
        return !gameserver::CommandRecords(f.server->GameRecords("bob"), R1::RequestKinds::kNames[R1::RequestKinds::kSitDown]).empty();
    }));
    ASSERT_TRUE(f.Enter());
    for (const ScriptRef<SeatView>& seat : f.t.seats)
    {
        seat->chatBubble = f.t.Child("Bubble", seat->get_gameObject().Get())->AddComponent<ui::Image>();
        seat->chatText = f.t.TextOn("Chat", seat->chatBubble->get_gameObject().Get());
    }
    EXPECT_EQ(f.flow->GetReplyTypes().count(Game::ReplyKindName(Game::ReplyKind::Chat)), 1u);
    auto params = TypedObject::NewInstance();
    params->PutText(K::kChatText, "hello ann");
    ExtensionCommandRequest chat(std::string(R1::RequestKinds::kNames[R1::RequestKinds::kChat]), params);
    bob.facade.Send(chat);
    EXPECT_TRUE(gametest::FramesUntil(f.t.scope, [&] {
        bob.facade.ProcessEvents();
        return Room1Table::Shown(f.t.seats[6]->chatText) == "hello ann";
    })) << "bob's line on bob's seat";
    for (int32_t s : { 0, 1, 2, 3, 4, 5, 7 })
        EXPECT_EQ(Room1Table::Shown(f.t.seats[size_t(s)]->chatText), "") << s;
    f.t.room->UnregisterNewerClientHandlers();
    EXPECT_EQ(f.flow->GetReplyTypes().count(Game::ReplyKindName(Game::ReplyKind::Chat)), 0u);
    EXPECT_EQ(f.flow->GetReplyTypes().count(Game::ReplyKindName(Game::ReplyKind::Balance)), 0u);
}

// The exit dialog's command over the newer client is the tables' stand-up there (the older client
// it went through is not connected): the dealer's table gives the seat back, which lifts the
// loading overlay the dialog raised.
TEST(RoomController1NewerServed, TheExitDialogsCommandGivesTheSeatBack)
{
    NewerRoom f(false);
    ASSERT_TRUE(f.server && f.flow && f.flow->loggedIn);
    // The local player among the registered players, as the sign-in leaves him.
    PlayerRegistry::GetInstance()->SetLocalPlayer("ann", "");
    RoomController1::UseNewerClient = true;
    NetworkEvents::GetInstance()->PendingSnapshot.reset();
    f.t.room->StartCoroutine(f.t.room->EnterRoom());
    RoomJoinRequest join(kRoom);
    f.flow->GetClient()->Send(join);
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return NetworkEvents::GetInstance()->Settings != f.settings && NetworkEvents::GetInstance()->Settings; }))
        << "the table's snapshot";
    Game::LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    local->SetAmount(25000.0);
    f.t.seats[4]->occupiedMarker->SetActive(false);
    f.t.room->RequestSeat(5);
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return local->seated && f.t.room->localSeat == 4; })) << "seated";
    Game::UIManager* ui = Game::UIManager::GetInstance();
    ui->HideLoading(true);
    // Only the dealer's answer lifts the overlay here, not its own time-out.
    const gametest::OverlayLiftedByAnswers overlay;

    ScriptRef<Game::RoomDialog> dialog = Game::tablescenekit::RoomExitDialog(f.t.scope.MakeObject("Canvas").Get(), Kit::Place{ 0.0f, 0.0f, 10.0f, 10.0f, 34.0f, 34.0f });
    dialog->SendCommand();
    EXPECT_TRUE(ui->IsLoadingShown());
    EXPECT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return !local->seated && f.t.room->localSeat == -1; })) << "the seat given back";
    EXPECT_FALSE(ui->IsLoadingShown()) << "the answer lifted the overlay";
    EXPECT_EQ(gameserver::CommandRecords(f.server->GameRecords("ann"), Game::TableCommandName(Game::TableCommand::LeaveTable)).size(), 1u);
}
} // namespace room1newerservedtests

namespace room1newerservedtests
{
// Every seat's chips follow the dealer's table's round: a seat, a bet, a stand at the player's
// turn, and once the server has settled the round every seated plate (the player's, both bots')
// shows the chips its record left the seat, the dealer's the house's bank after the round, and the
// room's registry holds the bots' chips at the table as they are now. The bots' and the dealer's
// plates kept the figures of the player's entry.
TEST(RoomController1NewerServed, EverySeatsPlateShowsTheChipsTheRoundLeftIt)
{
    NewerRoom f(false);
    ASSERT_TRUE(f.server && f.flow && f.flow->loggedIn);
    PlayerRegistry::GetInstance()->SetLocalPlayer("ann", "");
    ASSERT_TRUE(f.Enter()) << "the table's snapshot";
    Game::LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    local->SetAmount(25000.0);
    f.t.seats[4]->occupiedMarker->SetActive(false);
    f.t.room->RequestSeat(5);
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return local->seated && f.t.room->bettingOpen; })) << "seated, the bets open";
    auto params = TypedObject::NewInstance();
    params->PutDouble(Game::BetViewLiterals::kNewerBetAmountKey, 1000.0);
    params->PutInt(Game::BetViewLiterals::kNewerBetSeatKey, 3);
    ExtensionCommandRequest bet(Game::BetViewLiterals::kNewerBetCommand, params);
    f.flow->GetClient()->Send(bet);
    bool stood = false;
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] {
        if (!f.server->FirstRoomNewerRounds(kRoom).empty())
            return true;
        if (!stood && f.t.TurnAt() == 4 && f.t.room->actionPanel->get_activeSelf())
        {
            f.t.room->SendActionB();
            stood = true;
        }
        return false;
    })) << "the round settled";
    const gameserver::FirstRoomNewerTable::RoundRecord record = f.server->FirstRoomNewerRounds(kRoom).front();
    ASSERT_GE(record.seats.size(), 2u) << "a bot played beside the player";
    const auto plate = [&](int32_t index) { return Room1Table::Shown(f.t.seats[size_t(index)]->amountLabel); };
    const auto wanted = [&](int32_t index) {
        for (const auto& s : record.seats)
            if (RoomController1::ToLocalSeat(s.seat) - 1 == index)
                return Game::GameUtility::FormatNumber(double(s.balanceAfter));
        return plate(index);
    };
    const std::string bank = Game::GameUtility::FormatNumber(double(record.houseAfter));
    const auto allShown = [&] {
        for (int32_t i = 0; i < int32_t(f.t.seats.size()); ++i)
            if (i != RoomController1::DealerSeat && plate(i) != wanted(i))
                return false;
        return plate(RoomController1::DealerSeat) == bank;
    };
    EXPECT_TRUE(gametest::FramesUntil(f.t.scope, allShown)) << "every plate against the round's record";
    for (const auto& s : record.seats)
    {
        SCOPED_TRACE(s.account);
        const int32_t index = RoomController1::ToLocalSeat(s.seat) - 1;
        EXPECT_EQ(plate(index), Game::GameUtility::FormatNumber(double(s.balanceAfter)));
        if (s.account != "ann")
        {
            const Game::PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(index);
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(player->GetAmount2(), double(s.balanceAfter));
        }
    }
    EXPECT_EQ(plate(RoomController1::DealerSeat), bank) << "the dealer's plate is the house's bank";
}
} // namespace room1newerservedtests
