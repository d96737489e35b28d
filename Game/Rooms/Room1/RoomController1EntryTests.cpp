// Room controller 1's entry and input: attaching to either client and detaching again, the newer
// client's messages and room snapshot, building the table on entry, the stake and name helpers,
// and what the player's buttons send.
#include "Game/Rooms/Room1/RoomController1Commands.h"
#include "Game/Rooms/Room1/Testing/Room1Table.h"
#include "Game/Network/TableCommand.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

namespace roomcontroller1entrytests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace R1 = Game::Room1Literals;
namespace M = Game::Room1Messages;
using Game::NetworkEvents;
using Game::PlayerRegistry;
using Game::RoomController1;
using room1testing::Errors;
using room1testing::Room1Table;

// The room's class-wide switches and the shared stores as a test found them, scene loads recorded.
struct RoomState
{
    // The members keep the old values and the destructor puts them back, so a test declares this
    // before its table: locals go in reverse order, and the table is torn down while the recorder
    // still takes scene requests and before the switches change back. As the first member, the
    // recorder is also the last one destroyed.
    gametest::SceneLoadsRecorded sceneLoads;
    bool newer = RoomController1::UseNewerClient;
    bool leaveFlag = Game::CardTables::ReturnToLobby;
    bool navigation = Game::GlobalSettings::inputFlag;
    std::vector<std::string> infoLines = Game::GlobalSettings::infoPairs;
    // This holds the shared object itself and not a copy of its contents. What returns at the end
    // is which settings object is current, so a test puts in a new object instead of editing the
    // one it found.
    std::shared_ptr<Game::RoomSettings> settings = NetworkEvents::GetInstance()->Settings;
    std::string caption = NetworkEvents::GetInstance()->RoomCaption;
    std::shared_ptr<Game::IndexedCollectionBase> texts = Game::Localization::CurrentTable;
    ~RoomState()
    {
        RoomController1::UseNewerClient = newer;
        Game::CardTables::ReturnToLobby = leaveFlag;
        Game::GlobalSettings::inputFlag = navigation;
        Game::GlobalSettings::infoPairs = infoLines;
        NetworkEvents::GetInstance()->Settings = settings;
        NetworkEvents::GetInstance()->RoomCaption = caption;
        // The snapshot is dropped and not restored, so a snapshot that one test left cannot build
        // the table of the next. The time-out test depends on finding none.
        NetworkEvents::GetInstance()->PendingSnapshot.reset();
        Game::Localization::CurrentTable = texts;
        Game::SetRunningPlatformForTests(-1);
    }
    static void Texts(const std::string& csv)
    {
        auto table = std::make_shared<Game::LocalizationTable>();
        // The header names a key and eight text columns, so a row needs eight commas even when it
        // fills just one column: "room1_min_bet,Min {0},,,,,,," has its text in column a and seven
        // empty ones. Language 0 below then picks column a.
        table->LoadText("key,a,b,c,d,e,f,g,h\n" + csv);
        Game::Localization::CurrentTable = table;
        Game::Localization::CurrentLanguage = 0;
    }
};

// The order of the values matters to the callers: the entry at position i belongs to server seat i
// + 1, as with the hand values { 11, 17 } for server seats 1 and 2.
TypedArrayRef IntArray(std::initializer_list<int32_t> values)
{
    auto array = std::make_shared<TypedArray>();
    for (int32_t value : values)
        array->AddInt(value);
    return array;
}
TypedArrayRef TextArray(std::initializer_list<const char*> values)
{
    auto array = std::make_shared<TypedArray>();
    for (const char* value : values)
        array->AddText(std::string(value));
    return array;
}

// A message of the kind through the login flow's reply table, as the newer client delivers it.
void Deliver(Game::LoginFlow& flow, int32_t kind, const TypedObjectRef& data) { flow.Dispatch(M::kKindNames[kind], data); }

std::string Shown(const ScriptRef<ui::Text>& text) { return Room1Table::Shown(text); }

TEST(RoomController1Entry, TheNewerClientsKindsAndListenerComeAndGoWithTheRoom)
{
    RoomState state;
    ServerClientFacade facade;
    // The table is built after the facade and so goes before it. It is held by pointer, with the
    // room inside reached through it, and the login flow added to its scope keeps a plain pointer
    // to the facade on this test's stack.
    auto table = std::make_unique<Room1Table>();
    Game::LoginFlow& flow = *table->scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
    flow.facade = &facade;
    // An entry that is not the room's serves as a witness: registering must add to the table
    // without replacing it, and unregistering must take out the room's own names and leave this
    // one.
    flow.GetReplyTypes()["Other"] = Game::ReplyType{};
    RoomController1::UseNewerClient = true;
    table->room->RegisterNewerClientHandlers();
    for (const char* name : M::kKindNames)
        EXPECT_EQ(flow.GetReplyTypes().count(name), 1u) << name;
    // With the room's kinds the tables' chat line and balance update, which the room reads too.
    for (Game::ReplyKind kind : { Game::ReplyKind::Chat, Game::ReplyKind::Balance })
        EXPECT_EQ(flow.GetReplyTypes().count(Game::ReplyKindName(kind)), 1u) << Game::ReplyKindName(kind);
    // The room's kinds, the two shared replies and "Other" make up the whole table. Together with
    // the checks by name above, the exact size shows that no further entry was added and that no
    // two names fall together.
    EXPECT_EQ(flow.GetReplyTypes().size(), size_t(M::kKindCount) + 2 + 1);
    EXPECT_EQ(facade.GetDispatcher().ListenerCount(ProtocolLiterals::ClientEventType::kUserLeftRoom), 1u);

    // No frame runs between the destruction and the checks, so the room has to detach inside its
    // own teardown and not in a later update.
    api::Object::DestroyImmediate(table->room->get_gameObject().Get());
    EXPECT_EQ(flow.GetReplyTypes().size(), 1u) << "only the other entry stays";
    EXPECT_EQ(facade.GetDispatcher().ListenerCount(ProtocolLiterals::ClientEventType::kUserLeftRoom), 0u);
    // The object behind this reference is gone, so the table must not keep it for its own teardown
    // at the end of the test.
    table->room = nullptr;
    // Removing what is not there changes nothing.
    RoomController1* second = table->scope.AddScript<RoomController1>(gametest::GameClass("RoomController1"), false);
    // This second room never registered anything. Its unregistering has to cope with names and a
    // listener that are absent, and the count stays at 1 because "Other" is still there.
    second->UnregisterNewerClientHandlers();
    EXPECT_EQ(flow.GetReplyTypes().size(), 1u);
    // The flow outlives this statement as part of the table's scope, so its pointer to the local
    // facade is cleared before either of them is destroyed.
    flow.facade = nullptr;
}

TEST(RoomController1Entry, AfterItsDestructionTheOlderClientsRepliesNoLongerReachTheRoom)
{
    RoomState state;
    Room1Table t;
    // With the session manager there, the room's entry attaches its handlers (once).
    LegacyServerClient& client = Game::SessionManager::GetInstance()->GetClient();
    t.room->StartCoroutine(t.room->EnterRoom());
    t.room->StartCoroutine(t.room->EnterRoom());
    // The counts are taken after both entries and compared relatively, because the client is
    // shared and may carry handlers of others. Destroying the room must lower each count by
    // exactly one.
    const size_t replies = client.Handlers().ExtensionResponse().Count();
    const size_t chats = client.Handlers().RoomMessage().Count();
    // The counts are unsigned: with a count of 0 the later "replies - 1" would wrap round to the
    // largest value. The test therefore stops here if the entry attached nothing.
    ASSERT_GE(replies, 1u);
    ASSERT_GE(chats, 1u);
    api::Object::DestroyImmediate(t.room->get_gameObject().Get());
    t.room = nullptr;
    EXPECT_EQ(client.Handlers().ExtensionResponse().Count(), replies - 1);
    EXPECT_EQ(client.Handlers().RoomMessage().Count(), chats - 1);
}

TEST(RoomController1Entry, TheNewerClientsMessagesCallTheRoomWithTheRoomsSeats)
{
    RoomState state;
    Room1Table t;
    Game::LoginFlow& flow = *t.scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
    // The kinds go into the login flow's reply table, so the flow script is added before the room
    // registers. Without these entries the deliveries below would have no command object to run.
    t.room->RegisterNewerClientHandlers();

    // Server seat 3 is the room's seat 5 (index 4) by the room's seat table.
    auto seated = std::make_shared<TypedObject>();
    seated->PutText(R1::Keys::kPlayerName, std::string("bob"));
    seated->PutInt(R1::Keys::kSeat, 3);
    seated->PutInt(R1::Keys::kChips, 750);
    Deliver(flow, 5, seated);
    EXPECT_EQ(t.seats[4]->storedName, "bob") << "server seat 3 is seat index 4";
    EXPECT_EQ(Shown(t.seats[4]->amountLabel), "750");

    struct Case
    {
        const char* name;
        double result;
        const char* shown;
    };
    // The result amount is cut toward zero before the room takes win - result.
    const Case cases[] = { { "12.9", 12.9, "-12" }, { "-12.9", -12.9, "12" }, { "0.5", 0.5, "0" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto settle = std::make_shared<TypedObject>();
        settle->PutInt(R1::Keys::kSeat, 3);
        settle->PutInt(R1::Keys::kTurnSeat, 3);
        settle->PutInt(R1::Keys::kWin, 0);
        // The cases tell cutting apart from other roundings. With a win of 0, 12.9 becomes 12 and
        // shows -12, where rounding would give -13; -12.9 becomes -12 and shows 12, where rounding
        // down would give 13; 0.5 becomes 0 and shows no sign.
        settle->PutDouble(R1::Keys::kResult, c.result);
        Deliver(flow, 17, settle);
        EXPECT_EQ(Shown(t.seats[4]->resultText), c.shown);
    }

    // Without the turn seat the turn stays with the seat that received the card.
    auto card = std::make_shared<TypedObject>();
    card->PutInt(R1::Keys::kSeat, 3);
    card->PutInt(R1::Keys::kCard, 5);
    card->PutInt(R1::Keys::kHandValue, 6);
    Deliver(flow, 2, card);
    // Index 4 is server seat 3 after the conversion. The fallback must take the converted seat:
    // the raw 3 would put the turn on the dealer's index.
    EXPECT_EQ(t.TurnAt(), 4);

    // A snapshot is only kept: the table does not change until the room builds itself from it.
    auto snapshot = std::make_shared<TypedObject>();
    snapshot->PutArray(R1::Keys::kNames, TextArray({ "carl" }));
    // The round number 9 is plain data and has nothing to do with the message kind 9 used for the
    // delivery.
    snapshot->PutInt(R1::Keys::kRound, 9);
    Deliver(flow, 9, snapshot);
    ASSERT_TRUE(NetworkEvents::GetInstance()->PendingSnapshot);
    EXPECT_EQ(NetworkEvents::GetInstance()->PendingSnapshot->names, std::vector<std::string>{ "carl" });
    EXPECT_EQ(NetworkEvents::GetInstance()->PendingSnapshot->round, 9);
    // Position 0 of the snapshot belongs to seat index 0, so "carl" would appear here first if the
    // message itself built the table.
    EXPECT_EQ(t.seats[0]->storedName, "");
}

TEST(RoomController1Entry, TheInitialDealsNumberedListsFollowTheirKeys)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, std::vector<int32_t>>> lists; // key, cards
        // The expected cards stand by seat index, not by server seat, and 52 marks a place without
        // a card.
        std::vector<int32_t> first;
        std::vector<int32_t> second;
    };
    // Server seats 1, 2, 3 are the seat indexes 0, 5 and 4 (server seat 4 is the dealer's, index 3).
    const Case cases[] = {
        { "keys 1, 2 and 4 fill server seats 1 to 3", { { 1, { 5, 6 } }, { 2, { 7 } }, { 4, { 8, 9 } } },
          { 5, 52, 52, 52, 8, 7, 52, 52 }, { 6, 52, 52, 52, 9, 52, 52, 52 } },
        { "three cards leave the seat empty", { { 1, { 5, 6, 7 } } }, { 52, 52, 52, 52, 52, 52, 52, 52 }, { 52, 52, 52, 52, 52, 52, 52, 52 } },
        { "an empty list is no card", { { 1, {} }, { 2, { 13, 14 } } }, { 52, 52, 52, 52, 52, 13, 52, 52 }, { 52, 52, 52, 52, 52, 14, 52, 52 } },
        { "server seat 4 is the dealer's", { { 1, {} }, { 2, {} }, { 3, {} }, { 4, { 12, 52 } } }, { 52, 52, 52, 12, 52, 52, 52, 52 },
          { 52, 52, 52, 52, 52, 52, 52, 52 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto data = std::make_shared<TypedObject>();
        for (const auto& [key, cards] : c.lists)
        {
            auto list = std::make_shared<TypedArray>();
            for (int32_t card : cards)
                list->AddInt(card);
            // The keys are the numbers as text. In the first case keys 1, 2 and 4 are present, so
            // the list under key 4 moves up to entry 2, which is server seat 3 and seat index 4.
            // That is why 8 and 9 are expected there and not on the dealer's index.
            data->PutArray(std::to_string(key), list);
        }
        auto lists = std::make_shared<TypedArray>();
        // The gaps close here, before any seat is worked out. The reader sees just an array of
        // arrays and takes the server seat from the position; it has no way to know the original
        // key.
        for (const TypedArrayRef& list : M::NumberedLists(*data))
            lists->AddArray(list);
        const M::InitialCards deal = M::ReadInitialCards(lists, IntArray({ 11, 17 }), 2);
        EXPECT_EQ(deal.first, c.first);
        EXPECT_EQ(deal.second, c.second);
        EXPECT_EQ(deal.values[0], 11);
        EXPECT_EQ(deal.values[5], 17);
        // The turn is a seat number counted from 1, while the values are looked up by index from
        // 0. Server seat 2 has its value 17 at index 5 and is therefore seat number 6 as the turn.
        EXPECT_EQ(deal.turn, 6) << "server seat 2 is seat 6";
        // The dealer's card repeats the first card at index 3. It is 12 in the last case, where a
        // fourth list exists, and 52 in the others, whose lists end before server seat 4.
        EXPECT_EQ(deal.dealerCard, c.first[3]);
    }
    // Seven numbered lists reach server seat 7, which the room's table does not have.
    auto lists = std::make_shared<TypedArray>();
    for (int i = 0; i < 7; ++i)
        lists->AddArray(IntArray({ 1, 2 }));
    EXPECT_ANY_THROW(M::ReadInitialCards(lists, nullptr, 1));
}

TEST(RoomController1Entry, APendingSnapshotBuildsTheTableInTheFirstStep)
{
    RoomState state;
    // The captions are formatted during the entry, so the texts have to be loaded before the room
    // enters. The {0} takes the limit.
    RoomState::Texts("room1_min_bet,Min {0},,,,,,,\nroom1_max_bet,Max {0},,,,,,,\n");
    Room1Table t;
    RoomController1::UseNewerClient = true;
    // The flow only has to exist here. Nothing is dispatched through it, because the snapshot is
    // put in place by hand below.
    Game::LoginFlow& flow = *t.scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
    (void)flow;
    auto snapshot = std::make_shared<Game::Room1Snapshot>();
    // Positions 0, 1, 2 and 3 are the seat indexes 0, 5, 4 and 3; position 3 is the dealer's seat.
    snapshot->names = { "bob", "carl", "", "dealer" };
    snapshot->chips = { 400, 0, 300, 900 };
    // A further amount of 1 or more replaces the chips: the dealer has 900 and 1200 and ends with
    // 1200, while bob has 400 and 0 and keeps 400.
    snapshot->bets = { 0, 0, 50, 1200 };
    // The card lists cover the different hands: bob has two cards, carl an empty list, the
    // nameless seat one card, and the dealer one, beside which the room lays a hidden card.
    snapshot->cards = { { 0, 1 }, {}, { 2 }, { 3 } };
    snapshot->handValues = { 11, 0, 3, 10 };
    snapshot->minBet = 250000;
    snapshot->maxBet = 1000000;
    snapshot->buyIn = 5000;
    // This is a server seat counted from 1, so 1 means position 0, bob's seat index 0, which the
    // turn check at the end expects.
    snapshot->turnSeat = 1;
    snapshot->round = 7;
    NetworkEvents::GetInstance()->PendingSnapshot = snapshot;
    t.HideSeatMarks();
    // The coroutine runs up to its first wait inside this call, and the test lets no frame pass
    // afterwards. Everything checked below must therefore be built in the first step, with the
    // snapshot already pending when the entry starts.
    t.room->StartCoroutine(t.room->EnterRoom());

    EXPECT_EQ(Shown(t.room->minBetText), "Min 250") << "a minimum bet of 250000 shows as 250";
    EXPECT_EQ(Shown(t.room->maxBetText), "Max 1000") << "the plain number, no grouping";
    ASSERT_TRUE(NetworkEvents::GetInstance()->Settings);
    // The entry also fills the shared room settings from the snapshot: the buy-in of 5000 arrives
    // there as the lower end of the second range.
    EXPECT_EQ(NetworkEvents::GetInstance()->Settings->SecondLow, 5000.0);
    EXPECT_EQ(t.seats[0]->storedName, "bob");
    EXPECT_EQ(Shown(t.seats[0]->amountLabel), "400");
    EXPECT_TRUE(t.seats[0]->betLabel->get_activeSelf()) << "amounts A of 1 or more show as the bet";
    EXPECT_EQ(t.Cards(0), 2);
    // The dealer's single card and a face-down card beside it.
    EXPECT_EQ(t.Cards(3), 2);
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    ASSERT_NE(registry->FindPlayerByName("dealer"), nullptr);
    EXPECT_EQ(registry->FindPlayerByName("dealer")->GetAmount2(), 1200.0) << "amounts B of 1 or more win";
    EXPECT_EQ(registry->FindPlayerByName("bob")->GetAmount2(), 400.0) << "amounts B of 0 keep amounts A";
    // Amounts on the seats are grouped, so 1200 reads "1,200", unlike the bet limits above, where
    // 1000 stays "1000".
    EXPECT_EQ(Shown(t.seats[3]->amountLabel), "1,200") << "the dealer position's amount goes to the dealer's seat view";
    // A seated player without cards shows no hand value (its 0 stood bare on the plate).
    EXPECT_EQ(t.seats[5]->storedName, "carl");
    EXPECT_FALSE(t.seats[5]->labelledMarkers[0]->get_activeSelf()) << "a hand value without a hand";
    EXPECT_TRUE(t.seats[0]->labelledMarkers[0]->get_activeSelf());
    // An empty name gets nothing, even with amounts, cards and a value there.
    EXPECT_EQ(t.seats[4]->storedName, "");
    EXPECT_EQ(t.Cards(4), 0);
    EXPECT_FALSE(t.seats[4]->labelledMarkers[0]->get_activeSelf());
    EXPECT_FALSE(t.seats[4]->betLabel->get_activeSelf());
    EXPECT_EQ(Shown(t.room->roundNumberText), std::string(R1::kRoundCaption) + "7");
    // Server seat 1 has become seat index 0, and the overlay checked next must already be gone
    // although no frame has passed.
    EXPECT_EQ(t.TurnAt(), 0);
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
}

TEST(RoomController1Entry, WithoutASnapshotTheNewerClientsEntryEndsWithTheTimeOutPopup)
{
    RoomState state;
    Room1Table t;
    RoomController1::UseNewerClient = true;
    t.scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
    // The list belongs to the shared UI manager and may hold messages of earlier tests. It is
    // emptied so that the loop stops at this entry's message and the count of 1 means this one.
    Game::UIManager::GetInstance()->messages.clear();
    t.room->StartCoroutine(t.room->EnterRoom());
    // The loop allows 50 frames of 0.5, which is 25 in all, and stops at the first message. The
    // test thus sets an upper bound for the wait without fixing its exact length.
    for (int i = 0; i < 50 && Game::UIManager::GetInstance()->messages.empty(); ++i)
        t.scope.Frame(0.5);
    ASSERT_EQ(Game::UIManager::GetInstance()->messages.size(), 1u);
    // The popup's close callback is static and is called directly instead of through a button. The
    // exit scene must be the one and only scene requested by then, so the time-out and the closing
    // together ask for it once.
    EXPECT_TRUE(RoomController1::OnSnapshotTimeoutClosed());
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ R1::kExitScene });
}

TEST(RoomController1Entry, EnteringFillsTheInfoColumnsAndRestoresTheRegisteredSeats)
{
    RoomState state;
    Room1Table t;
    auto settings = std::make_shared<Game::RoomSettings>();
    settings->Name = "settings name";
    NetworkEvents::GetInstance()->RoomCaption = "Room one"; // the room list's caption is shown
    // The outer index is the card's place in the hand and the inner one the seat index. Seat 1
    // reads down the rows as 5, 12, none; seat 4 as 0, none, none. Card 0 is a real card, and 52
    // alone means none.
    settings->SeatCards = { { 52, 5, 52, 52, 0, 52, 52, 52 }, { 52, 12, 52, 52, 52, 52, 52, 52 }, { 52, 52, 52, 52, 52, 52, 52, 52 } };
    // These texts go by seat index: "20" belongs to seat 1 and "19" to index 3, the dealer. With
    // the hand marked as finished below, 20 against 19 makes seat 1 show a result.
    settings->HandValueTexts = { "", "20", "", "19", "", "", "", "" };
    settings->ResultTexts = { "", "", "", "", "", "", "", "" };
    settings->Finished = true;
    NetworkEvents::GetInstance()->Settings = settings;
    Game::GlobalSettings::infoPairs.clear();
    for (int i = 0; i < 11; ++i)
        Game::GlobalSettings::infoPairs.push_back("l" + std::to_string(i));
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // The names and amounts come from the player registry, not from the settings, which supply
    // just the cards and texts. The amount is 100 times the seat, so bob's label must read 100.
    for (auto [name, seat] : { std::pair<const char*, int32_t>{ "bob", 1 }, { "cat", 4 } })
    {
        auto player = std::make_shared<Game::PlayerInfo>(name);
        player->SetNumber(seat);
        player->SetAmount2(100.0 * seat);
        registry->AddPlayer(player);
    }
    t.room->infoColumnTextA->set_text(gametest::Text("").Get());
    t.room->infoColumnTextB->set_text(gametest::Text("").Get());
    t.HideSeatMarks();
    t.room->StartCoroutine(t.room->EnterRoom());

    const std::string end = R1::kInfoLineEnd;
    EXPECT_EQ(Shown(t.room->infoColumnTextB), "l0" + end + "l1" + end + "l2" + end + "l3" + end + "l4" + end);
    EXPECT_EQ(Shown(t.room->infoColumnTextA), "l5" + end + "l6" + end + "l7" + end + "l8" + end + "l9" + end) << "line 10 is not shown";
    // Seat 1: cards 5 and 12 (the third card is none), value 20 against the dealer's 19.
    EXPECT_EQ(t.seats[1]->storedName, "bob");
    EXPECT_EQ(Shown(t.seats[1]->amountLabel), "100");
    EXPECT_EQ(t.Cards(1), 2);
    EXPECT_TRUE(t.seats[1]->labelledMarkers[0]->get_activeSelf());
    EXPECT_TRUE(t.seats[1]->resultObject->get_activeSelf());
    // Seat 4: card 1 set but card 2 none: no cards, no value, no result.
    EXPECT_EQ(t.Cards(4), 0);
    EXPECT_FALSE(t.seats[4]->labelledMarkers[0]->get_activeSelf());
    EXPECT_EQ(Shown(t.room->roomNameText), "Room one");
    EXPECT_FALSE(t.room->splitButton->get_interactable());
    EXPECT_FALSE(t.room->seatedButton->get_interactable());
    // Not interactable, the entry's choices stay drawn, dimmed, where the room set them.
    for (const ScriptRef<ui::Selectable>* button : { &t.room->insuranceButton, &t.room->splitButton, &t.room->seatedButton })
        EXPECT_TRUE((*button)->get_gameObject()->get_activeSelf());
}

// The limits show in thousands as the number's plain text: no grouping, the fraction kept.
TEST(RoomController1Entry, EnteringShowsTheBetLimitsInThousandsAsPlainNumbers)
{
    struct Case
    {
        double low, high;
        const char* minText;
        const char* maxText;
    };
    for (const Case& c : { Case{ 250000.0, 1000000.0, "Min 250", "Max 1000" }, Case{ 1500.0, 12345678.0, "Min 1.5", "Max 12345.678" } })
    {
        // State, texts and table are made anew for each case and go at the end of the pass, so the
        // second case cannot pass on captions left by the first.
        RoomState state;
        RoomState::Texts("room1_min_bet,Min {0},,,,,,,\nroom1_max_bet,Max {0},,,,,,,\n");
        Room1Table t;
        auto settings = std::make_shared<Game::RoomSettings>();
        // The limits come from the room settings here and not from a snapshot. 1500 becomes 1.5
        // and 12345678 becomes 12345.678, so the division must not be done in whole numbers.
        settings->FirstLow = c.low;
        settings->FirstHigh = c.high;
        NetworkEvents::GetInstance()->Settings = settings;
        t.HideSeatMarks();
        t.room->StartCoroutine(t.room->EnterRoom());
        EXPECT_EQ(Shown(t.room->minBetText), c.minText);
        EXPECT_EQ(Shown(t.room->maxBetText), c.maxText);
    }
}

// A balance reply's notice waits for the next room's entry, as it does for a player; one that a
// test stored (a served sit's "balance updated") goes with that test's scope. The next test's
// room, whose table has no notice bubble, enters in full: its name is shown.
TEST(RoomController1Entry, ANoticeAnEarlierTestStoredGoesWithItAndTheNextRoomEntersInFull)
{
    {
        RoomState state;
        // RoomState does not save the notice text, so its removal at the end of this block has to
        // come from this table's scope. The block closes before the second room is made, just as
        // one test ends before the next.
        Room1Table earlier;
        Game::LoginFlow& flow = *earlier.scope.AddScript<Game::LoginFlow>(gametest::GameClass("LoginFlow"));
        RoomController1::UseNewerClient = true;
        earlier.room->RegisterNewerClientHandlers();
        auto balance = std::make_shared<TypedObject>();
        balance->PutText(GameLiterals::Tables::kBalanceAmountKey, std::string("1500"));
        balance->PutText(GameLiterals::Tables::kBalanceNoticeKey, std::string(GameLiterals::Tables::kServerBalanceNotice));
        flow.Dispatch(Game::ReplyKindName(Game::ReplyKind::Balance), balance);
        ASSERT_EQ(Game::GlobalSettings::roomNoticeText, GameLiterals::Tables::kServerBalanceNotice) << "kept for the next entry";
    }
    RoomState state;
    Room1Table t;
    auto settings = std::make_shared<Game::RoomSettings>();
    settings->Name = "settings name";
    NetworkEvents::GetInstance()->RoomCaption = "Room one"; // the room list's caption is shown
    NetworkEvents::GetInstance()->Settings = settings;
    // The capture starts right before the entry, so the error count at the end covers the entry
    // alone and not the building of the table.
    LogCapture logs;
    t.room->StartCoroutine(t.room->EnterRoom());
    EXPECT_EQ(Shown(t.room->roomNameText), "Room one");
    EXPECT_EQ(Errors(logs), 0u);
}

TEST(RoomController1Entry, AFinishedHandShowsItsResultOnlyAgainstADealerAt21OrLess)
{
    struct Case
    {
        const char* dealer;
        const char* seat;
        const char* result;
        bool shown;
    };
    // Each case changes one thing. 20 beats 19 and shows; a dealer at 22 is over 21, so nothing
    // shows although the seat is in play; 20 against 20 is not higher; and a seat whose result
    // text says bust shows nothing even with 20 against 19.
    const Case cases[] = {
        { "19", "20", "", true }, { "22", "20", "", false }, { "20", "20", "", false }, { "19", "20", R1::kBustText, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.seat) + " against " + c.dealer + " " + c.result);
        RoomState state;
        Room1Table t;
        auto settings = std::make_shared<Game::RoomSettings>();
        // Every seat is given two cards here, so the lack of a hand cannot be what hides the
        // result; the outcome rests on the values and the result text. Just seat 1 has a player in
        // the registry.
        settings->SeatCards = { std::vector<int32_t>(8, 1), std::vector<int32_t>(8, 2) };
        settings->HandValueTexts = { "", c.seat, "", c.dealer, "", "", "", "" };
        settings->ResultTexts = { "", c.result, "", "", "", "", "", "" };
        settings->Finished = true;
        NetworkEvents::GetInstance()->Settings = settings;
        auto player = std::make_shared<Game::PlayerInfo>("bob");
        player->SetNumber(1);
        PlayerRegistry::GetInstance()->AddPlayer(player);
        t.HideSeatMarks();
        t.room->StartCoroutine(t.room->EnterRoom());
        EXPECT_EQ(t.seats[1]->resultObject->get_activeSelf(), c.shown);
    }
}

TEST(RoomController1Entry, ChatLinesReachOnlyTheSeatsOfKnownSenders)
{
    RoomState state;
    Room1Table t;
    auto player = std::make_shared<Game::PlayerInfo>("bob");
    player->SetNumber(4);
    PlayerRegistry::GetInstance()->AddPlayer(player);
    // Each seat gets its own text and bubble, so a line that reached a wrong seat would be seen.
    // The labels start empty, which the check after the two unknown senders relies on.
    for (const ScriptRef<Game::SeatView>& seat : t.seats)
    {
        seat->chatText = t.TextOn("ChatText", seat->get_gameObject().Get());
        seat->chatBubble = t.Child("Bubble", seat->get_gameObject().Get())->AddComponent<ui::Image>();
    }
    LogCapture logs;
    t.room->OnRoomMessage("hi", std::make_shared<LegacyUser>(1, "stranger"), 1);
    t.room->OnRoomMessage("hi", nullptr, 1);
    for (const ScriptRef<Game::SeatView>& seat : t.seats)
        EXPECT_EQ(Shown(seat->chatText), "") << "an unknown sender or none shows nothing";
    // The sender is matched by name through the registry, which gives seat 4. The user's id 2
    // plays no part in choosing the seat.
    t.room->OnRoomMessage("hello", std::make_shared<LegacyUser>(2, "bob"), 1);
    EXPECT_EQ(Shown(t.seats[4]->chatText), "hello");
    EXPECT_EQ(Errors(logs), 0u);
}

TEST(RoomController1Entry, TheLocalUserLeavingTheRoomGoesBackToTheExitScene)
{
    RoomState state;
    Room1Table t;
    struct Case
    {
        const char* name;
        bool me;
        bool loads;
    };
    for (const Case& c : { Case{ "another user", false, false }, Case{ "the local user", true, true } })
    {
        SCOPED_TRACE(c.name);
        gametest::RequestedScenes().clear();
        // Both cases use the same id and name and differ just in the flag that marks the local
        // user, so the decision must rest on that flag.
        auto user = std::make_shared<ServerUser>(3, "u", c.me);
        auto params = std::make_shared<ServerEventParams>();
        (*params)[ProtocolLiterals::ClientEventKey::kUser] = user;
        ServerEvent event(ProtocolLiterals::ClientEventType::kUserLeftRoom, params);
        t.room->OnUserLeftRoom(event);
        EXPECT_EQ(gametest::RequestedScenes().size(), c.loads ? 1u : 0u);
    }
}

TEST(RoomController1Entry, StakesCountToTheirAmountsAndABetOfZeroEmptiesTheChips)
{
    RoomState state;
    Room1Table t;
    auto player = std::make_shared<Game::PlayerInfo>("bob");
    player->SetNumber(4);
    PlayerRegistry::GetInstance()->AddPlayer(player);
    t.Child("Chip", t.seats[4]->chipStack.Get());
    // The arguments are the seat index, the bet and the player's amount. The bet of 0 and the
    // stored amount are checked without a frame in between, so they must take effect at once and
    // not count down.
    t.room->UpdateSeatStakes(4, 0.0, 300.0);
    EXPECT_EQ(Shown(Room1Table::BetTextOf(*t.seats[4])), R1::kZeroText);
    EXPECT_FALSE(t.seats[4]->betLabel->get_activeSelf());
    EXPECT_EQ(player->GetAmount2(), 300.0);
    t.room->UpdateSeatStakes(4, 50.0, 250.0);
    EXPECT_TRUE(t.seats[4]->betLabel->get_activeSelf());
    // A bet above 0 counts up to its value over several frames. 60 frames of 0.02 give 1.2 of
    // frame time, after which both labels must have reached their final numbers.
    for (int i = 0; i < 60; ++i)
        t.scope.Frame(0.02);
    EXPECT_EQ(Shown(Room1Table::BetTextOf(*t.seats[4])), "50");
    EXPECT_EQ(Shown(t.seats[4]->amountLabel), "250");
}

TEST(RoomController1Entry, SeatNamesComeBackFromTheStoredNamesButForFoldedPlayers)
{
    RoomState state;
    Room1Table t;
    for (auto [name, seat, folded] : { std::tuple<const char*, int32_t, bool>{ "bob", 1, false }, { "cat", 4, true } })
    {
        auto player = std::make_shared<Game::PlayerInfo>(name);
        player->SetNumber(seat);
        player->SetOption1(folded);
        PlayerRegistry::GetInstance()->AddPlayer(player);
        t.seats[size_t(seat)]->storedName = "stored_long_name";
        // "status" stands for whatever text covers the name during a hand. The refresh must
        // replace it for bob and leave it for cat, whose folded mark is set above.
        t.seats[size_t(seat)]->nameLabel->set_text(gametest::Text("status").Get());
    }
    t.room->RefreshSeatNames();
    // The expected text is made with the same helper the names are cut with, so the test fixes the
    // length of 8 but not how a cut name is written.
    EXPECT_EQ(Shown(t.seats[1]->nameLabel), Game::GameUtility::TruncateText("stored_long_name", 8));
    EXPECT_EQ(Shown(t.seats[4]->nameLabel), "status");
}

TEST(RoomController1Entry, TheSoundSwitchTwiceRestoresIconsAndSlots)
{
    RoomState state;
    Room1Table t;
    Game::CredentialStore* store = Game::CredentialStore::GetInstance();
    // This is a full copy of the stored values, since RoomState does not cover this store. It is
    // written back at the end of the test, because the toggles below change the shared slots.
    const auto saved = store->values;
    store->values[Game::PreferenceSlot::EffectsOn] = "True";
    store->values[Game::PreferenceSlot::MusicOn] = "True";
    // The room's field and the two slots must agree at the start. One switch drives both sounds,
    // and the slots hold the words "True" and "False" as text, so the second toggle has to bring
    // back exactly these words.
    t.room->effectsOn = true;
    t.room->ToggleSound();
    EXPECT_FALSE(t.room->effectsOnIcon->get_activeSelf());
    EXPECT_TRUE(t.room->effectsOffIcon->get_activeSelf());
    EXPECT_EQ(store->values[Game::PreferenceSlot::EffectsOn], "False");
    EXPECT_EQ(store->values[Game::PreferenceSlot::MusicOn], "False");
    t.room->ToggleSound();
    EXPECT_TRUE(t.room->effectsOnIcon->get_activeSelf());
    EXPECT_FALSE(t.room->effectsOffIcon->get_activeSelf());
    EXPECT_EQ(store->values[Game::PreferenceSlot::EffectsOn], "True");
    EXPECT_EQ(store->values[Game::PreferenceSlot::MusicOn], "True");
    store->values = saved;
}

TEST(RoomController1Entry, StandingPlayersAndPhonesAndDesktopsSendOnlyWhatTheyMay)
{
    RoomState state;
    Room1Table t;
    // Standing: the actions and the seat request do nothing, not even the overlay.
    for (void (RoomController1::*action)() : { &RoomController1::SendActionA, &RoomController1::SendActionC, &RoomController1::SendDoubleDown,
                                               &RoomController1::SendSeatRequest })
    {
        (t.room->*action)();
        // The table starts with no local player seated. A missing overlay shows that each
        // operation gave up before it began a request, which would otherwise wait for an answer.
        EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
    }
    // On the phone the desktop field does nothing.
    t.room->chatInputAlt = t.scope.MakeObject("DesktopChat")->AddComponent<ui::InputField>();
    t.room->chatInputAlt->set_text(gametest::Text("hello").Get());
    Game::SetRunningPlatformForTests(8);
    t.room->SendChatAlt();
    t.room->ToggleChatInputAlt();
    // Sending and toggling are checked together: the text is still there, so nothing was sent from
    // the field, and the field is still active, so the toggle did not hide it.
    EXPECT_EQ(gametest::Utf8(t.room->chatInputAlt->get_text()), "hello");
    EXPECT_TRUE(t.room->chatInputAlt->get_gameObject()->get_activeSelf());
    // On the desktop player the phone field does nothing.
    t.room->chatInput = t.scope.MakeObject("Chat")->AddComponent<ui::InputField>();
    t.room->chatInput->set_text(gametest::Text("hi").Get());
    // The platform is switched after the phone field is filled. In this test 8 plays the phone and
    // 2 the desktop player, and RoomState ends the override.
    Game::SetRunningPlatformForTests(2);
    t.room->SendChat();
    EXPECT_EQ(gametest::Utf8(t.room->chatInput->get_text()), "hi");
}

TEST(RoomController1Entry, ButtonsRoutedByNameReachTheirOperations)
{
    RoomState state;
    Room1Table t;
    ScriptRef<api::GameObject> holder = t.scope.MakeObject("Events");
    ScriptRef<api::EventSystems::EventSystem> events = holder->AddComponent<api::EventSystems::EventSystem>();
    t.scope.Frame(0.02);
    struct Case
    {
        const char* name;
        bool soundToggled;
        bool loading; // a seat request shows the overlay
    };
    // A seat button's number is part of its name and counts from 1, so "SeatButton2" asks for seat
    // index 1. "SeatButtonx" has the prefix but no number and must do nothing, like a name that is
    // not known at all.
    const Case cases[] = {
        { R1::kButtonNames[1], true, false },
        { "SeatButton2", false, true },
        { "SeatButtonx", false, false },
        { "Unknown", false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Game::UIManager::GetInstance()->HideLoading(true);
        t.room->effectsOn = true;
        // A seat can be asked for when its sit button is shown and its occupied marker is hidden.
        // Both are set again in each pass, as is the sound switch, so no case depends on the one
        // before.
        t.seats[1]->sitButton->SetActive(true);
        t.seats[1]->occupiedMarker->SetActive(false);
        ScriptRef<api::GameObject> button = t.scope.MakeObject(c.name);
        // The click handler takes no argument. It learns which button was pressed from the object
        // selected in the event system, so the selection has to come first.
        events->SetSelectedGameObject(button.Get());
        t.room->OnButtonClicked();
        EXPECT_EQ(!t.room->effectsOn, c.soundToggled);
        EXPECT_EQ(Game::UIManager::GetInstance()->IsLoadingShown(), c.loading);
    }
}
} // namespace roomcontroller1entrytests

namespace roomcontroller1entrytests
{
// "ann" signed in on a local server, in its lobby room, seated at seat index 4 of the room.
struct ServedRoom
{
    RoomState state;
    Room1Table t;
    std::unique_ptr<gameserver::GameServer> server;
    Game::SessionManager* session = Game::SessionManager::GetInstance();
    // The zone is read while the members are initialised, before the constructor body signs in, so
    // the destructor can give the session back the zone it had. It must stay below the session it
    // reads from.
    const std::string zone = session->Zone;

    ServedRoom()
    {
        gameserver::GameServerOptions options;
        // Port 0 lets the system pick a free port, so a server already running cannot get in the
        // way. The real port is asked from the server below.
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        gametest::SignInToLobbyRoom(t.scope, session, server->LegacyPort(), "ann");
        // The room listens on the connected client (the connection made its client anew): it
        // opens again, as the scene's room is the one instance.
        t.room->OnDestroy();
        t.room->Awake();
        t.room->Start();
        Game::LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        // No sit request has run yet, so the seat is set by hand. The flag, the player's number
        // and the room's own seat index must agree, because the actions do nothing for a standing
        // player.
        local->seated = true;
        local->SetNumber(4);
        t.room->localSeat = 4;
    }
    ~ServedRoom()
    {
        // The client disconnects in the destructor body, while the server and the table are still
        // alive; the members go afterwards, the server before the table.
        session->GetClient().Disconnect();
        session->Zone = zone;
    }
    // The commands the server received from "ann" under the name, as their seat values.
    std::vector<std::string> SeatsSent(const std::string& command, const char* key)
    {
        std::vector<std::string> seats;
        // A command that came without the key yields "?", so it can be told from a command that
        // never came, which gives an empty list. The key is free to choose, and one test reads the
        // names this way.
        for (const gameserver::GameCommandRecord& record : gameserver::CommandRecords(server->GameRecords("ann"), command))
            seats.push_back(record.params.count(key) ? record.params.at(key) : std::string("?"));
        return seats;
    }
};

TEST(RoomController1Entry, TheActionsAndTheSeatRequestReachTheServerWithTheLocalSeat)
{
    ServedRoom f;
    ASSERT_TRUE(f.server);
    struct Case
    {
        const char* name;
        void (RoomController1::*send)();
        const char* command;
        bool overlay;
    };
    const Case cases[] = {
        { "action A", &RoomController1::SendActionA, R1::kCommands[14], true },
        { "action B", &RoomController1::SendActionB, R1::kCommands[17], true },
        { "action C", &RoomController1::SendActionC, R1::Requests::kActionC, false },
        { "action D", &RoomController1::SendActionD, R1::Requests::kActionD, true },
        { "action E", &RoomController1::SendActionE, R1::Requests::kActionE, true },
        { "double down", &RoomController1::SendDoubleDown, R1::kCommands[19], true },
        { "the seat request", &RoomController1::SendSeatRequest, R1::Requests::kSeatRequest, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The overlay of the previous case may still be up, and two of the operations are expected
        // to show none, so it is hidden before each send.
        Game::UIManager::GetInstance()->HideLoading(true);
        (f.t.room->*c.send)();
        EXPECT_EQ(Game::UIManager::GetInstance()->IsLoadingShown(), c.overlay);
        EXPECT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return !f.SeatsSent(c.command, GameLiterals::TableExits::kKeySeat).empty(); }));
        // The seat goes out as a number counted from 1, so the local index 4 is sent as "5". The
        // list must hold one entry, so a command sent twice by then would fail as well.
        EXPECT_EQ(f.SeatsSent(c.command, GameLiterals::TableExits::kKeySeat), std::vector<std::string>{ "5" });
    }
}

TEST(RoomController1Entry, AnEmptySeatsClickSendsTheSitAndTheServersAnswerSeatsAndDeals)
{
    ServedRoom f;
    ASSERT_TRUE(f.server);
    // The fixture has put the player on seat index 4, and a sit request is for a standing player,
    // so the mark is taken away first. The room's seat index stays 4 until the answer changes it
    // to 1.
    PlayerRegistry::GetInstance()->GetLocalPlayer()->seated = false;
    f.t.seats[1]->sitButton->SetActive(true);
    f.t.seats[1]->occupiedMarker->SetActive(true);
    // RequestSeat takes the seat number, so 2 means index 1, the seat prepared above. The first
    // call meets the occupied marker and must not send, which the single "2" received later
    // confirms.
    f.t.room->RequestSeat(2);
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown()) << "an occupied seat only clicks";
    f.t.seats[1]->occupiedMarker->SetActive(false);
    f.t.room->RequestSeat(2);
    EXPECT_TRUE(Game::UIManager::GetInstance()->IsLoadingShown());
    const char* sit = R1::Requests::kSitDown;
    EXPECT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return !f.SeatsSent(sit, R1::Requests::kKeySeatNumber).empty(); }));
    EXPECT_EQ(f.SeatsSent(sit, R1::Requests::kKeySeatNumber), std::vector<std::string>{ "2" });
    EXPECT_EQ(f.SeatsSent(sit, R1::Requests::kKeyName), std::vector<std::string>{ "ann" });
    // The server seats the player there and deals: two cards on the seat, the dealer's up card
    // and its hidden one.
    const int32_t dealer = RoomController1::DealerSeat;
    // The answer comes back over the connection, so frames run until both hands are complete. The
    // checks below read the finished table and would be pointless if this failed, hence the
    // assertion.
    ASSERT_TRUE(gametest::FramesUntil(f.t.scope, [&] { return f.t.Cards(1) == 2 && f.t.Cards(dealer) == 2; }));
    EXPECT_EQ(f.t.room->localSeat, 1);
    EXPECT_TRUE(PlayerRegistry::GetInstance()->GetLocalPlayer()->seated);
    EXPECT_EQ(room1testing::Room1Table::Shown(f.t.seats[1]->nameLabel), "ann");
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
    // These are the seat indexes other than the player's 1 and the dealer's 3; none of them may
    // receive cards.
    for (int32_t s : { 0, 2, 4, 5, 6, 7 })
        EXPECT_EQ(f.t.Cards(s), 0) << s;
}
} // namespace roomcontroller1entrytests

namespace roomcontroller1entrytests
{
TEST(RoomController1Entry, TheLocalPlayerStandingUpAfterTheLeaveButtonGoesToTheExitScene)
{
    for (const bool leaving : { false, true })
    {
        SCOPED_TRACE(leaving ? "leave asked" : "stand up only");
        RoomState state;
        // RoomState does not keep this flag, so it is saved and restored by hand inside the loop.
        // Otherwise the pass that leaves would hand its value on to the tests that follow.
        const bool leavingBefore = NetworkEvents::GetInstance()->Leaving;
        Room1Table t;
        PlayerRegistry::GetInstance()->SetLocalPlayer("ann", "");
        t.SeatLocalPlayer(4);
        Game::CardTables::ReturnToLobby = leaving;
        gametest::RequestedScenes().clear();
        // The message carries the seat number 5, which is index 4, where the local player was
        // seated above. Without that match it would be another player's departure.
        t.Reply("{\"_cmd\":\"SeatLeft\",\"seat\":5}");
        EXPECT_EQ(t.room->localSeat, -1);
        // The request to leave is used up by this reply. It ends as false in both passes, so a
        // later standing up does not leave the room again; the flag checked next and the scene
        // request carry the leaving on.
        EXPECT_FALSE(Game::CardTables::ReturnToLobby);
        EXPECT_EQ(NetworkEvents::GetInstance()->Leaving, leaving || leavingBefore);
        EXPECT_EQ(gametest::RequestedScenes().size(), leaving ? 1u : 0u);
        NetworkEvents::GetInstance()->Leaving = leavingBefore;
    }
}
} // namespace roomcontroller1entrytests
