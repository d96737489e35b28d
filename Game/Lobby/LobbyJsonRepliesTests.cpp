// The lobby's JSON replies: the room lists of the kinds 1 to 7 into their tables, the details and
// players of a room being joined, the jackpot reply that enters a kind 1 to 3 table, the kinds 4
// to 7 entering on the details alone, and the balance update.
#include "Game/Lobby/LobbyController.h"
#include "Game/Rooms/Room2/RoomController2.h"

#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/ViewerLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room4/RoomController4Scene.h"
#include "Game/Rooms/Shared/TableSeat.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lobbyjsonrepliestests
{
using namespace Game;
using namespace webpaneltest;
namespace L = GameLiterals::Lobby;

// Builds a reply as the server would send it. The fields are raw JSON members without the outer
// braces and without a comma at either end, so command "c" with the field "amount":"1" becomes an
// object of two members. Empty fields leave the comma out, which keeps a command-only reply valid
// JSON.
std::shared_ptr<LegacyJsonObject> JsonReply(const std::string& command, const std::string& fields)
{
    auto reply = std::make_shared<LegacyJsonObject>();
    const std::string text = "{\"" + std::string(GameLiterals::Viewer::kJsonCommandKey) + "\":\"" + command + "\"" + (fields.empty() ? "" : ",") + fields + "}";
    reply->document.Parse(text.c_str());
    // A typing mistake in a test's fields shows up here with the whole text. The expectation does
    // not stop the test, so the reply is still returned.
    EXPECT_FALSE(reply->document.HasParseError()) << text;
    return reply;
}

// The events, the registry, the global settings and the seat index outlive a single test, so the
// constructor clears what the checks start from and the destructor takes back what a reply may
// have left. The cases build one fixture per loop turn for the same reason.
struct JsonFixture : WebPanelFixture
{
    LobbyController* lobby = nullptr;
    NetworkEvents* events = NetworkEvents::GetInstance();

    JsonFixture()
    {
        lobby = scope.AddScript<LobbyController>(gametest::GameClass("LobbyController"), false);
        // Flagged players another test left would keep their records against the replies' ones.
        PlayerRegistry::GetInstance()->players.clear();
        // These three start values are checked themselves: a jackpot of 0.0 shows that a reply was
        // ignored, and a seat index of -1 shows that no reply chose a seat.
        GlobalSettings::nextScene.clear();
        GlobalSettings::jackpot = 0.0;
        TableSeat::ownSeatIndex = -1;
    }
    ~JsonFixture()
    {
        // The kind is static and would otherwise carry over from the last Send into the next
        // fixture.
        LobbyController::currentGameKind = 0;
        events->NameCatalogueA.reset();
        events->NameCatalogueB.reset();
        events->NameSelection.reset();
        events->SelectedName.clear();
        events->Settings.reset();
        events->SettingsFromLobby = false;
        // The loop takes the keys by address from a braced list, which compiles only while the Key
        // members of all five groups have the same type.
        for (auto* group : { &events->GroupE.Key, &events->GroupF.Key, &events->GroupG.Key, &events->GroupH.Key, &events->GroupI.Key })
            group->clear();
        events->GroupE = {};
        events->GroupF = {};
        events->GroupG = {};
        events->GroupH = {};
        events->GroupI = {};
        PlayerRegistry::GetInstance()->RemoveUnflaggedPlayers();
        GlobalSettings::nextScene.clear();
        GlobalSettings::jackpot = 0.0;
        GlobalSettings::infoPairs.clear();
        TableSeat::ownSeatIndex = -1;
    }
    // Delivers one reply to the lobby. The kind goes in through the static field and not as an
    // argument, so it has to be set before the call. The effects are there when the call returns,
    // and the tests check them straight afterwards.
    void Send(int32_t kind, const std::string& command, const std::string& fields)
    {
        LobbyController::currentGameKind = kind;
        // The std::any must hold exactly a shared pointer to LegacyJsonObject. Another type inside
        // it, even a string of valid JSON, ends in the cast failure that the last test checks.
        lobby->OnExtensionResponse(std::any(JsonReply(command, fields)), LegacyLiterals::kJsonFormat);
    }
};

// The room tables of the kinds, read back as (name, players) in their order.
std::vector<std::pair<std::string, int32_t>> StoredRooms(int32_t kind)
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    std::vector<std::pair<std::string, int32_t>> rooms;
    // The lambda is generic because the kinds keep their rooms in different table types. It needs
    // only a Tables member that iterates as name and record, and a players count in the record. A
    // table that was never created reads as an empty list.
    auto read = [&rooms](const auto& table) {
        if (table)
            for (const auto& [name, room] : table->Tables)
                rooms.emplace_back(name, room->players);
    };
    // Kinds 2 and 3 share the catalogue of GroupE, so a list stored for one is also read back for
    // the other. The default branch serves kind 7, and any other number would land there too.
    switch (kind)
    {
    case 1: read(events->NameCatalogueA); break;
    case 2:
    case 3: read(events->GroupE.Catalogue); break;
    case 4: read(events->GroupF.Catalogue); break;
    case 5: read(events->GroupG.Catalogue); break;
    case 6: read(events->GroupH.Catalogue); break;
    default: read(events->GroupI.Catalogue); break;
    }
    return rooms;
}

// Calls StoreJsonRooms directly, without a reply object or a command, and compares names, order
// and player counts. The counts are held between 0 and an upper limit that depends on the kind:
// the cases show 6 for kind 1, 4 for kind 5 and 8 for kind 7.
TEST(LobbyJsonReplies, RoomListsStoreOneRoomPerNameUpToTheCountWithThePlayersInTheKindsLimit)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        std::string json;
        std::vector<std::pair<std::string, int32_t>> rooms;
    };
    // Shared tail of the lists for kinds 2 to 7, without the closing brace, which each case adds.
    // Its lists have two entries, so the cases with a count of 1 also show that surplus entries
    // are left alone. The "1,000" puts a digit group separator among the stakes.
    const std::string amounts2 = R"("amountsA":["1","2"],"amountsB":["1,000","2"],"amountsC":["3","4"],"maxPlayers":["6","9"])";
    // The number of rooms stored is the smaller of the count and the number of names: a count of 1
    // with two names gives one room, a count of 9 with two names gives two. For the repeated name,
    // the second entry's 2 players replace the first entry's 1 and no second room appears.
    const Case cases[] = {
        { "a kind-5 count of 7 players is 4", 5, R"({"count":1,"players":[7],"names":["a"],)" + amounts2 + "}", { { "a", 4 } } },
        { "kinds 2 to 7 keep 0 to 8", 7, R"({"count":2,"players":[-1,12],"names":["a","b"],)" + amounts2 + "}", { { "a", 0 }, { "b", 8 } } },
        { "a kind-1 players text of -2 is 0", 1,
          R"({"count":2,"playersTexts":["-2","9"],"names":["a","b[9]"],"amountsA":["1","2"],"amountsB":["1","2"],"amountsC":["1","2"]})",
          { { "a", 0 }, { "b[9]", 6 } } },
        { "a count below the names stores count rooms", 2, R"({"count":1,"players":[1,2],"names":["a","b"],)" + amounts2 + "}", { { "a", 1 } } },
        { "a count past the names stores one room per name", 4, R"({"count":9,"players":[1,2],"names":["a","b"],)" + amounts2 + "}",
          { { "a", 1 }, { "b", 2 } } },
        { "a name twice keeps its first place", 6, R"({"count":2,"players":[1,2],"names":["a","a"],)" + amounts2 + "}", { { "a", 2 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The fixture's destructor drops the tables at the end of each turn, so rooms of one case
        // cannot show up in the next one's list.
        JsonFixture f;
        LobbyController::StoreJsonRooms(c.kind, c.json);
        EXPECT_EQ(StoredRooms(c.kind), c.rooms);
    }
    JsonFixture f;
    LobbyController::StoreJsonRooms(1, R"({"count":2,"playersTexts":["1","1"],"names":["x[9]","y"],"amountsA":["1","2"],"amountsB":["1","2"],"amountsC":["1","2"]})");
    // The mark comes from the room name itself: "x[9]" gets the marked value and "y" the plain
    // one, although the reply has no field for it.
    EXPECT_EQ(f.events->NameCatalogueA->Tables.find("x[9]")->second->markValue, L::kMarkValueMarked);
    EXPECT_EQ(f.events->NameCatalogueA->Tables.find("y")->second->markValue, L::kMarkValuePlain);
    // The lists run in parallel, so "y" at index 1 takes the second amountsC entry, "2", as 2.0.
    EXPECT_EQ(f.events->NameCatalogueA->Tables.find("y")->second->amountC, 2.0);
    // A list shorter than the names fails at that index; the rooms before it stay stored.
    EXPECT_THROW(LobbyController::StoreJsonRooms(6, R"({"count":2,"players":[1,2],"names":["a","b"],"amountsA":["1"],"amountsB":["1"],"amountsC":["1"],"maxPlayers":["6"]})"),
                 ScriptExceptionError);
    // Room "b" is missing although its name and player count were in the reply. A room is
    // therefore stored only after its amounts were read, and no half-filled record is left in the
    // table.
    EXPECT_EQ(StoredRooms(6), (std::vector<std::pair<std::string, int32_t>>{ { "a", 1 } }));
    // Text that does not parse raises the same script exception type as a short list, so callers
    // have one type to catch.
    EXPECT_THROW(LobbyController::StoreJsonRooms(2, "not json"), ScriptExceptionError);
}

// Parallel lists in which the index is the seat. The empty name in the middle is an empty seat:
// "bob" must keep number 2 and not move up to 1. The string ends without a comma, so it has to
// come last in a field list, after parts that end with one.
const char kPlayers[] = R"("playerNames":["ann","","bob"],"playerTextsA":["a1","","b1"],"playerTextsB":["a2","","b2"],"playerAmounts":[100,0,250.5])";

// Plays the two steps in order: the details reply registers the players and creates the entered
// room, but asks for no scene. Only the jackpot reply that follows carries the values into the
// listed room and starts the change of scene.
TEST(LobbyJsonReplies, KindsOneToThreeEnterOnTheJackpotReplyAfterTheDetails)
{
    struct Case
    {
        int32_t kind;
        const char* scene;
    };
    for (const Case& c : { Case{ 1, "Table1" }, Case{ 2, "Table2" }, Case{ 3, "Table3" } })
    {
        SCOPED_TRACE(c.kind);
        JsonFixture f;
        // Held as the common base record so that the checks after the jackpot reply are the same
        // for kind 1's records and for those of kinds 2 and 3.
        std::shared_ptr<TableRecord> listed;
        if (c.kind == 1)
        {
            f.events->NameCatalogueA = std::make_shared<TableDirectory1>();
            f.events->NameCatalogueB = std::make_shared<TableDirectory1>();
            auto room = std::make_shared<TableRecord1>();
            f.events->NameCatalogueA->Tables.Set("R1", room);
            // Kind 1 finds its listed room by SelectedName in NameCatalogueA, while kinds 2 and 3
            // use the Key of GroupE. Both stand for the join that would have come before the
            // replies.
            f.events->SelectedName = "R1";
            listed = room;
        }
        else
        {
            f.events->GroupE.Catalogue = std::make_shared<TableDirectory2>();
            auto room = std::make_shared<TableRecord2>();
            f.events->GroupE.Catalogue->Tables.Set("R1", room);
            f.events->GroupE.Key = "R1";
            listed = room;
        }
        // This text has to come back as maxPlayers of the room created for kinds 2 and 3. The
        // details reply has no such field, so "9" can only come from the filter.
        f.lobby->filterValueF = "9";
        // One reply serves all three kinds and therefore holds more than any of them reads:
        // markValue and amountC belong to kind 1's details, valueE to valueG and seatNumber to
        // those of kinds 2 and 3.
        f.Send(c.kind, L::kResetTableCommand,
               std::string(R"("valueA":1,"valueB":2,"valueC":3,"valueD":4,"valueE":5,"valueF":6,"valueG":7,"amountA":10,"amountB":20,"amountC":30,)") +
                   R"("markValue":9,"seatNumber":3,)" + kPlayers);
        EXPECT_TRUE(gametest::RequestedScenes().empty());
        PlayerInfo* bob = PlayerRegistry::GetInstance()->GetPlayer("bob");
        ASSERT_NE(bob, nullptr);
        // The number is the index in the reply's lists and not a running count. Bob is the second
        // player registered but has number 2, because the empty seat at index 1 still counts.
        EXPECT_EQ(bob->GetNumber(), 2);
        EXPECT_EQ(bob->GetAmount2(), 250.5);
        EXPECT_EQ(PlayerRegistry::GetInstance()->GetPlayer(""), nullptr);
        // Seat numbers in the reply start at 1 and the index at 0, so seatNumber 3 becomes 2. Only
        // kind 3 takes its own seat from the details; for kinds 1 and 2 the index stays at -1.
        EXPECT_EQ(TableSeat::ownSeatIndex, c.kind == 3 ? 2 : -1);
        // A new entered room carries the details' amounts (and the seat filter's count).
        if (c.kind == 1)
        {
            ASSERT_TRUE(f.events->NameSelection);
            EXPECT_EQ(f.events->NameSelection->markValue, 9.0f);
            EXPECT_EQ(f.events->NameSelection->amountC, 30.0);
        }
        else
        {
            ASSERT_TRUE(f.events->GroupE.Selection);
            EXPECT_EQ(f.events->GroupE.Selection->maxPlayers, "9");
        }

        f.Send(c.kind, L::kJackpotAmountCommand, R"("jackpot":"12,500")");
        // The jackpot arrives as text with a group separator. It becomes the number 12500.0 here,
        // while the listed room's label keeps the text "12,500" as sent.
        EXPECT_EQ(GlobalSettings::jackpot, 12500.0);
        EXPECT_EQ(GlobalSettings::nextScene, c.scene);
        // Two scenes are involved: the one requested is the loading scene, and nextScene names the
        // table that is to follow it.
        EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ L::kLoadingScene });
        // The entered room is now the listed one, with the jackpot text and the staged values.
        EXPECT_EQ(listed->Label, "12,500");
        EXPECT_EQ(listed->tableValueA, 1.0);
        EXPECT_EQ(listed->tableValueD, 4.0);
        // Kind 1's details have no valueG, so its record keeps 0.0, while kinds 2 and 3 store the
        // 7 that was sent.
        EXPECT_EQ(listed->tableValueG, c.kind == 1 ? 0.0 : 7.0);
        // Kind 1's listed stake is not overwritten by the details: 20 was sent and the record
        // still has 0.0. For kinds 2 and 3 the value is carried over.
        EXPECT_EQ(listed->amountB, c.kind == 1 ? 0.0 : 20.0);
        // Kind 1's table plays the entered room: its name, stakes, buy-in value and seats.
        if (c.kind == 1)
        {
            ASSERT_TRUE(f.events->Settings);
            EXPECT_TRUE(f.events->SettingsFromLobby);
            EXPECT_EQ(f.events->Settings->Name, listed->RoomName);
            EXPECT_EQ(f.events->Settings->FirstHigh, listed->amountB);
        }
        else
        {
            EXPECT_FALSE(f.events->Settings);
        }
    }
}

// The hold'em table's room record comes from the room the details entered: its name, stakes,
// buy-in value and seat count.
TEST(LobbyJsonReplies, KindOnesEntryGivesTheTableTheEnteredRoomsNameStakesAndSeats)
{
    JsonFixture f;
    f.events->NameCatalogueA = std::make_shared<TableDirectory1>();
    f.events->NameCatalogueB = std::make_shared<TableDirectory1>();
    auto entered = std::make_shared<TableRecord1>();
    entered->RoomName = "Royal Flush";
    entered->amountA = 50.0;
    entered->amountB = 100.0;
    entered->amountC = 2000.0;
    entered->maxPlayers = 6;
    // The entered room is set directly and no details reply is sent, so whatever the settings
    // contain can come only from this record.
    f.events->NameSelection = entered;
    f.Send(1, L::kJackpotAmountCommand, R"("jackpot":"12,500")");
    ASSERT_TRUE(f.events->Settings);
    const RoomSettings& room = *f.events->Settings;
    // The five values all differ, so a swapped pair would show: amountA goes to FirstLow, amountB
    // to FirstHigh, amountC to SecondLow and maxPlayers to Count.
    EXPECT_EQ(room.Name, "Royal Flush");
    EXPECT_EQ(room.FirstLow, 50.0);
    EXPECT_EQ(room.FirstHigh, 100.0);
    EXPECT_EQ(room.SecondLow, 2000.0);
    EXPECT_EQ(room.Count, 6);
    EXPECT_EQ(GlobalSettings::nextScene, "Table1");
}

// When a room is already selected, the details reply neither replaces the record nor writes into
// it: amountA stays 5.0 although 10 was sent. The player part of the same reply still runs, so
// "ann" is registered.
TEST(LobbyJsonReplies, AKindOneDetailsReplyForASetRoomRegistersThePlayersAndChangesNoRecord)
{
    JsonFixture f;
    auto entered = std::make_shared<TableRecord1>();
    entered->amountA = 5.0;
    f.events->NameSelection = entered;
    f.Send(1, L::kResetTableCommand, std::string(R"("amountA":10,)") + kPlayers);
    // Compares the shared pointers, so a new record with equal values would fail as well.
    EXPECT_EQ(f.events->NameSelection, entered);
    EXPECT_EQ(entered->amountA, 5.0);
    EXPECT_NE(PlayerRegistry::GetInstance()->GetPlayer("ann"), nullptr);
}

// These kinds have no second step: the details reply itself creates or picks the entered room,
// registers the players and requests the scene. The switch then checks how each kind stores the
// same fields in its own way.
TEST(LobbyJsonReplies, KindsFourToSevenEnterOnTheDetailsAloneAndIgnoreTheJackpotReply)
{
    struct Case
    {
        int32_t kind;
        const char* scene;
    };
    // One set of fields for four kinds, each of which reads only its own part. Player amounts are
    // there twice, as the texts in playerAmountTexts and as the numbers in kPlayers, with
    // different values for "ann" so that the source can be told apart.
    const std::string details = std::string(R"("amountA":10,"amountB":20,"baseValue":5,"optionFlag":true,"settingA":1,"settingH":8,"settingText":"st",)") +
                                R"("extraAmount":3,"settingList":["x","y"],"valueD":4,"valueI":9,"playerAmountTexts":["1,000","","2"],)" + kPlayers;
    for (const Case& c : { Case{ 4, "Table4" }, Case{ 5, "Table5" }, Case{ 6, "Table6" }, Case{ 7, "Table7" } })
    {
        SCOPED_TRACE(c.kind);
        JsonFixture f;
        f.events->GroupF.Catalogue = std::make_shared<TableDirectory4>();
        f.events->GroupG.Catalogue = std::make_shared<TableDirectory5>();
        f.events->GroupH.Catalogue = std::make_shared<TableDirectory6>();
        f.events->GroupI.Catalogue = std::make_shared<TableDirectory7>();
        // Only GroupG gets a listed room and a key. The other three catalogues stay empty, so for
        // kinds 4, 6 and 7 the entered room has to be a newly created one.
        auto listed = std::make_shared<TableRecord5>();
        f.events->GroupG.Catalogue->Tables.Set("R5", listed);
        f.events->GroupG.Key = "R5";

        // The jackpot reply goes first on purpose: after the details a scene has been requested,
        // and a scene caused by the jackpot could no longer be seen on its own.
        f.Send(c.kind, L::kJackpotAmountCommand, R"("jackpot":"12,500")");
        EXPECT_EQ(GlobalSettings::jackpot, 0.0);
        EXPECT_TRUE(gametest::RequestedScenes().empty());

        f.Send(c.kind, L::kResetTableCommand, details);
        EXPECT_EQ(GlobalSettings::nextScene, c.scene);
        EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ L::kLoadingScene });
        ASSERT_NE(PlayerRegistry::GetInstance()->GetPlayer("bob"), nullptr);
        switch (c.kind)
        {
        case 4:
            ASSERT_TRUE(f.events->GroupF.Selection);
            // Kind 4 stores ten times the base value: 5 becomes 50.0. Kind 6 below keeps the plain
            // 5.0 in tableValue and leaves tableValueTen at 0.0.
            EXPECT_EQ(f.events->GroupF.Selection->tableValueTen, 50.0);
            EXPECT_EQ(f.events->GroupF.Selection->settingText, "st");
            // The list is taken from playerTextsB with the empty seat kept, so its positions still
            // match the seat numbers.
            EXPECT_EQ(f.events->GroupF.Selection->playerTextList, (std::vector<std::string>{ "a2", "", "b2" }));
            break;
        case 5:
            // The listed room under the join key became the entered room.
            EXPECT_EQ(f.events->GroupG.Selection, listed);
            EXPECT_EQ(listed->extraAmount, 3.0);
            EXPECT_EQ(listed->settingList, (std::vector<std::string>{ "x", "y" }));
            // Kind 5 reads the amount from the text "1,000". The number list says 100 for the same
            // player and must not be used here.
            EXPECT_EQ(PlayerRegistry::GetInstance()->GetPlayer("ann")->GetAmount2(), 1000.0);
            break;
        case 6:
            ASSERT_TRUE(f.events->GroupH.Selection);
            EXPECT_TRUE(f.events->GroupH.Selection->optionFlag);
            EXPECT_EQ(f.events->GroupH.Selection->tableValue, 5.0);
            EXPECT_EQ(f.events->GroupH.Selection->tableValueTen, 0.0);
            break;
        default:
            ASSERT_TRUE(f.events->GroupI.Selection);
            EXPECT_EQ(f.events->GroupI.Selection->tableValueI, 9.0);
            EXPECT_EQ(f.events->GroupI.Selection->amountA, 10.0);
            // Kind 7's valueD is held by the lobby itself, while valueI and the stakes go into the
            // entered room.
            EXPECT_EQ(f.lobby->pendingValueD, 4.0);
            break;
        }
    }
}

// A kind-4 dealer room (its name begins with room 3's prefix) enters room 3's scene with its two
// listed stakes as the room's bet limits; a kind-4 room of another name, or a kind-6 room of that
// name, goes to its kind's table scene and leaves the settings as they were.
TEST(LobbyJsonReplies, AKindFourDealerRoomEntersRoomThreeWithItsStakesAsTheBetLimits)
{
    struct Case
    {
        int32_t kind;
        const char* name;
        const char* scene;
        bool limits;
    };
    // The second case is the bare prefix with nothing after it, and the fourth has the words but
    // not at the start. The last one repeats a matching name under kind 6, so that the kind is
    // seen to count as well as the name.
    const Case cases[] = {
        { 4, "Dealer room 1", Room3Literals::kSceneName, true },
        { 4, "Dealer room", Room3Literals::kSceneName, true },
        { 4, "Three card 1", "Table4", false },
        { 4, "The Dealer room", "Table4", false },
        { 6, "Dealer room 1", "Table6", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.name);
        JsonFixture f;
        auto listed = std::make_shared<TableRecord4>();
        listed->RoomName = c.name;
        listed->amountA = 100.0;
        listed->amountB = 1000.0;
        f.events->GroupF.Catalogue = std::make_shared<TableDirectory4>();
        f.events->GroupF.Catalogue->Tables.Set(c.name, listed);
        f.events->GroupF.Key = c.name;
        // Kind 6 gets a room of the same name in its own catalogue, so in the last case the two
        // kinds differ by nothing but the kind number.
        auto kind6 = std::make_shared<TableRecord6>();
        kind6->RoomName = c.name;
        f.events->GroupH.Catalogue = std::make_shared<TableDirectory6>();
        f.events->GroupH.Catalogue->Tables.Set(c.name, kind6);
        f.events->GroupH.Key = c.name;
        // The details' own stakes are not the limits: the listed room's are.
        f.Send(c.kind, L::kResetTableCommand, std::string(R"("amountA":10,"amountB":20,"baseValue":5,)") + kPlayers);
        EXPECT_EQ(GlobalSettings::nextScene, c.scene);
        EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ L::kLoadingScene });
        // Checks both directions at once: the settings must exist for a dealer room and must still
        // be null for the others. Being an ASSERT, it also keeps the lines below from reading
        // through a null pointer.
        ASSERT_EQ(f.events->Settings != nullptr, c.limits);
        if (!c.limits)
            continue;
        EXPECT_EQ(f.events->Settings->Name, c.name);
        EXPECT_EQ(f.events->Settings->FirstLow, 100.0);
        EXPECT_EQ(f.events->Settings->FirstHigh, 1000.0);
        EXPECT_TRUE(f.events->SettingsFromLobby);
        EXPECT_EQ(f.events->GroupF.Selection, listed);
        EXPECT_NE(PlayerRegistry::GetInstance()->GetPlayer("bob"), nullptr) << "the details' players are registered as for every kind-4 room";
    }
}

// A kind-4 room whose name, as the join sends it, begins with the fourth room's label enters room
// 4's scene, leaving the table mode, the room's state (the listed record's amounts and seat
// count), its caption and its settings (the details' bet limits); any other name enters the
// kind's table as before and leaves them as they were.
TEST(LobbyJsonReplies, AKind4RoomOfTheFourthRoomEntersItsSceneWithItsStateAndCaption)
{
    struct Case
    {
        const char* key;
        const char* scene;
        bool fourth;
    };
    // The comparison ignores letter case, as "ROOM 4 TILES" shows, but the label has to stand at
    // the very start. An empty name is not taken as a match.
    for (const Case& c : { Case{ "Room 4 tiles", kRoom4SceneName, true }, Case{ "Room 4", kRoom4SceneName, true }, Case{ "Table 1", "Table4", false },
                           Case{ "The Room 4", "Table4", false }, Case{ "ROOM 4 TILES", kRoom4SceneName, true }, Case{ "", "Table4", false } })
    {
        SCOPED_TRACE(c.key);
        JsonFixture f;
        // The mode, the room state and the caption are not among the things the fixture resets, so
        // the test clears them itself at both ends of each turn.
        LobbyController::RoomMode = 0;
        f.events->RoomInfo.reset();
        f.events->RoomCaption.clear();
        f.events->GroupF.Catalogue = std::make_shared<TableDirectory4>();
        auto listed = std::make_shared<TableRecord4>();
        listed->amountA = 100.0;
        listed->amountB = 500.0;
        listed->amountC = 1000.0;
        listed->maxPlayers = "6";
        f.events->GroupF.Catalogue->Tables.Set(c.key, listed);
        // The listed record's RoomName is left unset, so this key is the only place the fourth
        // room's name can be read from.
        f.events->GroupF.Key = c.key;
        f.events->Settings.reset();
        f.Send(4, L::kResetTableCommand, std::string(R"("amountA":10,"amountB":20,"baseValue":5,"settingA":100,"settingB":1000,)") + kPlayers);
        EXPECT_EQ(GlobalSettings::nextScene, c.scene);
        EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ L::kLoadingScene });
        EXPECT_EQ(LobbyController::RoomMode, c.fourth ? 2 : 0);
        // The details' bet limits become the room's settings, which the bet entry checks.
        ASSERT_EQ(bool(f.events->Settings), c.fourth);
        if (c.fourth)
        {
            EXPECT_EQ(f.events->Settings->FirstLow, 100.0);
            EXPECT_EQ(f.events->Settings->FirstHigh, 1000.0);
        }
        ASSERT_EQ(bool(f.events->RoomInfo), c.fourth);
        // The caption keeps the key's own letter case, although the match that led here ignores
        // it.
        EXPECT_EQ(f.events->RoomCaption, c.fourth ? c.key : "");
        if (c.fourth)
        {
            // The state comes from the listed record: amountA is the lower buy-in, amountB the
            // upper one and amountC the minimum bet. The details' amounts of 10 and 20 must not
            // appear here.
            EXPECT_EQ(f.events->RoomInfo->minBuyIn, 100.0);
            EXPECT_EQ(f.events->RoomInfo->maxBuyIn, 500.0);
            EXPECT_EQ(f.events->RoomInfo->minBet, 1000.0);
            EXPECT_EQ(f.events->RoomInfo->seatCountText, "6");
        }
        LobbyController::RoomMode = 0;
        f.events->RoomInfo.reset();
        f.events->RoomCaption.clear();
    }
}

// A kind-4 row of a card room enters the room's own scene: its title is the row's name, the
// fifth room's limits come from the row (ten and a hundred times its limit, its second stake the
// minimum bet), the second room gets its four seats. Any other name (another letter case
// included) enters table C's scene and leaves the room state alone.
TEST(LobbyJsonReplies, AKind4CardRoomRowEntersTheRoomsOwnScene)
{
    struct Case
    {
        const char* key;
        const char* scene;
        bool room;
        bool betLimits; // the room checks its bets against the details' limits
    };
    // Each case sets the room and its bet limits apart, because "Card room 5" opens its own scene
    // without taking the details' limits. Names are matched with their letter case here, unlike
    // the fourth room's label.
    const Case cases[] = { { "Card room 1", "Room1", true, true },    { "Card room 5", "Room5", true, false },
                           { "Card room 2", "Room2", true, true },    { "card room 5", "Table4", false, false },
                           { "Card room 3", "Table4", false, false } };
    // The local player belongs to the registry and outlasts the fixtures, so its name and amount
    // are kept here and put back after the loop.
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    const std::string localName = local->GetName();
    const double localAmount = local->GetAmount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        JsonFixture f;
        f.events->RoomInfo.reset();
        f.events->RoomCaption.clear();
        RoomController2::TableSize = 0;
        local->SetName("zoe");
        local->SetAmount(25000.0);
        // A value that no reply contains, so a room that must leave the balance alone can be told
        // from one that writes the account's 25000.
        GlobalSettings::lastWinAmount = 7.0;
        f.events->GroupF.Catalogue = std::make_shared<TableDirectory4>();
        auto listed = std::make_shared<TableRecord4>();
        listed->RoomName = c.key;
        listed->amountA = 10.0;
        listed->amountB = 20.0;
        listed->amountC = 40.0;
        f.events->GroupF.Catalogue->Tables.Set(c.key, listed);
        f.events->GroupF.Key = c.key;

        // Settings from before the join. Where the details' limits are not taken, the very same
        // object has to be there afterwards, which shows more than a null check could.
        auto earlier = std::make_shared<RoomSettings>();
        earlier->Name = "earlier";
        f.events->Settings = earlier;
        f.Send(4, L::kResetTableCommand, std::string(R"("amountA":10,"amountB":20,"baseValue":5,"settingA":1000,"settingB":20000,)") + kPlayers);
        EXPECT_EQ(GlobalSettings::nextScene, c.scene);
        ASSERT_TRUE(f.events->Settings);
        if (c.betLimits)
        {
            EXPECT_EQ(f.events->Settings->Name, c.key);
            EXPECT_EQ(f.events->Settings->FirstLow, 1000.0);
            EXPECT_EQ(f.events->Settings->FirstHigh, 20000.0);
        }
        else
            EXPECT_EQ(f.events->Settings, earlier) << "the room's settings are not the card rooms'";
        f.events->Settings.reset();
        EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ L::kLoadingScene });
        EXPECT_EQ(f.events->RoomCaption, c.room ? c.key : "");
        ASSERT_EQ(bool(f.events->RoomInfo), c.room);
        if (c.room)
        {
            // The listed amountC of 40 is the base for both: ten times it is 400 and a hundred
            // times it is 4000. The minimum bet is amountB, 20, unchanged.
            EXPECT_EQ(f.events->RoomInfo->minBuyIn, 400.0);
            EXPECT_EQ(f.events->RoomInfo->maxBuyIn, 4000.0);
            EXPECT_EQ(f.events->RoomInfo->minBet, 20.0);
            EXPECT_GT(f.events->RoomInfo->turnSeconds, 0.0f);
        }
        // Only the second room sets its table size. The others have to leave the 0 from the start
        // of the turn.
        EXPECT_EQ(RoomController2::TableSize, std::string(c.scene) == "Room2" ? 4 : 0);
        // The room's header shows the account's balance from its start.
        EXPECT_EQ(GlobalSettings::lastWinAmount, c.room ? 25000.0 : 7.0);
        f.events->RoomInfo.reset();
        f.events->RoomCaption.clear();
        RoomController2::TableSize = 0;
    }
    local->SetName(localName);
    local->SetAmount(localAmount);
    GlobalSettings::lastWinAmount = 0.0;
}

// Kinds 2 and 4 take the same balance reply with the same result, except that only kind 4 writes
// the log line. The amount is text with a separator, "2,500", and the account values are plain
// numbers.
TEST(LobbyJsonReplies, TheBalanceReplySetsTheAccountValuesAndTheAmount)
{
    for (int32_t kind : { 2, 4 })
    {
        SCOPED_TRACE(kind);
        JsonFixture f;
        f.Send(kind, L::kBalanceJsonCommand, R"("amount":"2,500","accountValueA":1,"accountValueB":2.5,"accountValueC":3,"infoPairs":["a:1","b:2"])");
        EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), 2500.0);
        EXPECT_EQ(GlobalSettings::accountValueB, 2.5);
        EXPECT_EQ(GlobalSettings::infoPairs, (std::vector<std::string>{ "a:1", "b:2" }));
        EXPECT_EQ(f.log.Contains(L::kBalanceLog), kind == 4);
    }
    // Kinds without JSON rooms ignore the replies; a reply of the JSON format that is no JSON
    // value is the invalid-cast failure.
    for (int32_t kind : { 0, 8 })
    {
        JsonFixture f;
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(1.0);
        f.Send(kind, L::kBalanceJsonCommand, R"("amount":"2,500")");
        EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), 1.0);
    }
    JsonFixture f;
    // The text inside would parse as JSON; it is the type held by the std::any that fails. No kind
    // is set for this call, so the failure does not need one of the kinds 1 to 7.
    EXPECT_THROW(f.lobby->OnExtensionResponse(std::any(std::string("{}")), LegacyLiterals::kJsonFormat), ScriptExceptionError);
}
} // namespace lobbyjsonrepliestests
