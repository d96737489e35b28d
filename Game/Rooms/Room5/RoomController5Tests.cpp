// The fifth room's table through its controller, against a local game server on 127.0.0.1: the
// turn the server answers a seat with shows the action bar (or a pre-selected toggle answers
// it), the action and bet commands as the server records them, the round reset and the
// collection returning chips to the pool, and the capture history.
#include "Game/Rooms/Room5/RoomController5.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Bindings/PlatformInputServicesIOS.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ScriptApi/Core/Transform.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "ScriptApi/Core/InternalCall.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventSystem.h"

#include <gtest/gtest.h>

namespace roomcontroller5tests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace F = GameLiterals::FifthRoom;

// "alice" signed in on a local server, in its lobby room, seated at seat 2 of a six-seat table
// whose controller has started.
struct TableFixture
{
    // Declared first, so it is destroyed last: the members below, the server among them, go before
    // the scope that holds the table, the seats and the other objects made through it.
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = SessionManager::GetInstance();
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    RoomController5* table = nullptr;
    std::shared_ptr<LocalizationTable> texts = std::make_shared<LocalizationTable>();
    // Copied when the fixture is built, because the session is a singleton and the zone test
    // overwrites its Zone; the destructor puts this copy back. It reads session, so it has to stay
    // declared below it.
    const std::string zone = session->Zone;

    // The order matters: texts, the vibration preference and the sign-in come first, then the
    // table is built inactive, given its parts and only then activated, so its start finds
    // everything in place.
    explicit TableFixture(bool vibration = false)
    {
        InstallPlatformInputServices(ShellInputFunctions());
        // Each row is a key and eight language columns; only the first is filled, which is why
        // CurrentLanguage is 0. The tests expect "CHECK", "CALL" and "ALL IN" from these
        // mixed-case texts, so the label is upper-cased on its way to the bar.
        texts->LoadText("key,a,b,c,d,e,f,g,h\ncheck,Check,,,,,,,\ncall,Call,,,,,,,\nallin,All in,,,,,,,\n");
        Localization::CurrentTable = texts;
        Localization::CurrentLanguage = 0;
        // The preference is stored as the text "True" or "False", not as a bool, and is written
        // before the controller exists.
        CredentialStore::GetInstance()->values[PreferenceSlot::Option4] = vibration ? "True" : "False";
        gameserver::GameServerOptions options;
        // No port is fixed here; the sign-in below asks the running server for the one in use
        // through LegacyPort().
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
        // The member took its pointer before SetLocalPlayer ran, so it is fetched again to point
        // at "alice".
        player = PlayerRegistry::GetInstance()->GetLocalPlayer();
        player->seated = true;
        // Seat numbers are zero-based on this side and one-based on the wire: Number 2 is seats[2]
        // here and travels as "3".
        player->Number = 2;
        // These chips are the measure for the tests: they cap the raise at 5000, and a call of
        // 5000 or more becomes an all-in.
        player->Amount2 = 5000;
        // Kept as formatted text; the token form of the bet command sends it as it stands, comma
        // included.
        player->amountUpdateText = "1,500";
        session->sessionKey = "key-7";
        session->SetServerToken("token-3");
        SignInToLobbyRoom(scope, session, server->LegacyPort(), "alice");

        // The false leaves the object inactive, so the controller does not start while its seats,
        // buttons and toggles are still missing. SetActive(true) further down starts it.
        table = scope.AddScript<RoomController5>(GameClass("RoomController5"), false);
        for (int i = 0; i < 6; ++i)
        {
            SeatView* seat = scope.AddScript<SeatView>(GameClass("SeatView"));
            seat->sitButton = scope.MakeObject("Sit");
            seat->occupiedMarker = scope.MakeObject("Occupied");
            seat->chipStack = scope.MakeObject("Chips");
            seat->timerRing = scope.MakeObject("Ring")->AddComponent<ui::Image>();
            seat->nameLabel = scope.MakeObject("Name")->AddComponent<ui::Text>();
            // The parts a seat's reset must find: its stack, its bet node.
            seat->amountLabel = scope.MakeObject("Stack")->AddComponent<ui::Text>();
            seat->betLabel = scope.MakeObject("Bet");
            // A different name for each seat lets the reset test tell a kept name ("player2") from
            // an emptied one.
            seat->storedName = "player" + std::to_string(i);
            // The position in this list is the seat's zero-based number, so the order of creation
            // must stay 0 to 5.
            table->seats.emplace_back(seat);
        }
        // The seats' chip pool, as the room's scene has it: a seat's reset returns its chips there.
        GameKits::PoolRegistry::Create(scope.MakeObject("SeatChips").Get(), SeatView::ChipPoolName());
        // The seat the action commands name: index 2 goes out as "3".
        table->chosenSeat = 2;
        table->actionPanel = scope.MakeObject("Actions");
        // Hidden from the start, so a test that finds the bar active knows that a turn opened it.
        table->actionPanel->SetActive(false);
        table->preActionPanel = scope.MakeObject("PreActions");
        table->raiseSelectable = scope.MakeObject("Raise")->AddComponent<ui::Button>();
        table->foldSelectable = scope.MakeObject("Fold")->AddComponent<ui::Button>();
        table->checkCallSelectable = scope.MakeObject("CheckCall")->AddComponent<ui::Button>();
        table->callLabel = scope.MakeObject("CallLabel")->AddComponent<ui::Text>();
        table->checkOrFoldToggle = scope.MakeObject("CheckOrFold")->AddComponent<ui::Toggle>();
        table->checkToggle = scope.MakeObject("CheckOnly")->AddComponent<ui::Toggle>();
        table->callToggle = scope.MakeObject("CallAny")->AddComponent<ui::Toggle>();
        // A toggle that is on answers the turn in place of the bar, so they start switched off and
        // a test switches on just the one it wants.
        for (const ScriptRef<ui::Toggle>& toggle : { table->checkOrFoldToggle, table->checkToggle, table->callToggle })
            toggle->set_isOn(false);
        // Activation comes after the last part is assigned; the frame that follows lets the
        // controller's start run before a test touches it.
        table->get_gameObject()->SetActive(true);
        scope.Frame(0.02);
        // Sending an action puts the loading overlay up, and tests look for that, so the fixture
        // starts with it down.
        UIManager::GetInstance()->HideLoading(true);
        player->Number = 2; // the opening leaves the entering player unseated
    }
    // Much of the state lives in singletons that outlast the fixture, and several tests build one
    // fixture per case, so what a case changed is undone here. The body runs before the members
    // are destroyed, so the client disconnects while the server is still up.
    ~TableFixture()
    {
        session->GetClient().Disconnect();
        session->Zone = zone;
        player->seated = false;
        // The fixture holds only a raw pointer to the player, so its fields are written before the
        // registry's players are cleared below.
        player->Number = -1;
        Localization::CurrentTable.reset();
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        // Only the keyboard test sets this flag; left on, it would make later tests move the
        // selection too.
        GlobalSettings::inputFlag = false;
        // The turn-time test installs its own room info, which must not set the ring's seconds in
        // the next fixture.
        NetworkEvents::GetInstance()->RoomInfo.reset();
    }

    // Seats another player by registry entry alone, without the server. The number is zero-based
    // like the local player's: 4 belongs to seats[4]. A fold is kept in Option1, the flag that
    // SendFold sets and the round reset clears.
    void AddOtherPlayer(const char* name, int32_t number, double chips, bool folded)
    {
        auto other = std::make_shared<PlayerInfo>(name);
        other->Number = number;
        other->Amount2 = chips;
        other->Option1 = folded;
        PlayerRegistry::GetInstance()->AddPlayer(other);
    }

    // The names the server recorded for "alice", in order, less the sitting, session start and
    // room notice commands that come from setting the scene. An empty result therefore means the
    // player took no action, and tests can compare the whole list.
    std::vector<std::string> ActionCommands()
    {
        std::vector<std::string> names;
        for (const std::string& name : gameserver::CommandNames(server->GameRecords("alice")))
            if (name != F::kSitCommand && name != GameLiterals::Network::kSessionStartCommand && name != F::kRoomNoticeRequest)
                names.push_back(name);
        return names;
    }

    // The seat taken: the server answers with the seat, the bets opened with the player's turn
    // (which the table starts a second later) and the first cards with the call and the raise.
    void TakeSeatForTurn(const gameserver::GameExtension::TurnTerms& terms)
    {
        // The terms must be on the server before the sit command goes out, since the answer to
        // that command carries them.
        server->SetTurnTerms("alice", terms);
        TableExitCommands::SendSeatCommand(F::kSitCommand, 2);
        // Both values are awaited, because with a call of 0 callAmount alone could match before
        // the answer has arrived.
        EXPECT_TRUE(FramesUntil(scope, [&] { return table->callAmount == double(terms.call) && table->minRaise == double(terms.minRaise); }));
        // 70 frames of 0.02 s are 1.4 s, enough to pass the second the table waits before it
        // starts the turn.
        for (int i = 0; i < 70; ++i)
            scope.Frame(0.02);
    }

    std::string Label() const { return Utf8(table->callLabel->get_text()); }
    // Hands a server message straight to the table, without the network, so a test can give
    // replies and field values of its own choosing. The handling starts within this call; what the
    // table delays still needs frames afterwards.
    void Reply(const std::string& json)
    {
        auto reply = std::make_shared<LegacyJsonObject>();
        reply->document.Parse(json.c_str());
        // A value comes out of std::any only under its exact type, so this must stay a shared_ptr
        // to LegacyJsonObject, paired with the JSON format name.
        table->HandleExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    }
    bool RaiseShown() const { return table->raiseSelectable->get_gameObject()->get_activeSelf(); }
};

// The label depends on the call against the chips: 0 gives CHECK, 100 of 5000 gives CALL, and 5000
// or 6000 of 5000 gives ALL IN. The raise button shows when nothing is owed, or when the call is
// below the chips and another player who has not folded can still answer a raise.
TEST(RoomController5, TheLocalPlayersTurnShowsTheActionBarWithItsLabel)
{
    struct Case
    {
        const char* name;
        int64_t call, chips;
        bool otherPlayer, otherFolded;
        const char* label;
        bool raise;
    } cases[] = {
        { "nothing owed: check, raise whatever", 0, 5000, false, false, "CHECK", true },
        { "owed, another player with chips", 100, 5000, true, false, "CALL", true },
        { "owed, the only other player folded", 100, 5000, true, true, "CALL", false },
        { "owed, nobody else at the table", 100, 5000, false, false, "CALL", false },
        { "owed exactly the chips", 5000, 5000, true, false, "ALL IN", false },
        { "owed more than the chips", 6000, 5000, true, false, "ALL IN", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case brings a new server, so the commands recorded by one case
        // cannot be counted in the next.
        TableFixture f;
        if (c.otherPlayer)
            f.AddOtherPlayer("bob", 4, 1000, c.otherFolded);
        // The braces fill the turn's terms in order: the call first, the minimum raise of 200
        // second, the player's chips last.
        f.TakeSeatForTurn({ c.call, 200, 5000, c.chips });
        EXPECT_TRUE(f.table->actionPanel->get_activeSelf());
        EXPECT_FALSE(f.table->preActionPanel->get_activeSelf());
        EXPECT_EQ(f.Label(), c.label);
        EXPECT_EQ(f.RaiseShown(), c.raise);
        EXPECT_TRUE(f.ActionCommands().empty()) << "the bar waits for the player";
        // The ring of the player's own seat runs along with the bar; the seat index is the
        // fixture's Number, 2.
        EXPECT_GT(f.table->seats[2]->timerSeconds, 0.0f);
    }
}

TEST(RoomController5, TheBarVibratesOnlyWhenVibrationIsOn)
{
    for (const bool vibration : { false, true })
    {
        SCOPED_TRACE(vibration);
        TableFixture f(vibration);
        // The counter runs on through the whole process, so only the difference over this turn is
        // compared.
        const int32_t before = GetVibrationCount();
        f.TakeSeatForTurn({ 0, 200, 5000, 5000 });
        // Without this stop, a bar that never opened would pass the case that expects no
        // vibration.
        ASSERT_TRUE(f.table->actionPanel->get_activeSelf());
        EXPECT_EQ(GetVibrationCount() - before, vibration ? 1 : 0);
    }
}

// Check-or-fold checks only if nothing is owed and no other seat has acted, and folds otherwise.
// Call-any needs something owed and check-only needs nothing owed; when the condition fails they
// send nothing and the bar opens as if no toggle were on.
TEST(RoomController5, APreSelectedToggleAnswersTheTurnWithoutTheBar)
{
    enum Toggle { None, CheckOrFold, CheckOnly, CallAny };
    struct Case
    {
        const char* name;
        Toggle toggle;
        int64_t call;
        bool otherSeatActed;
        std::vector<std::string> sent;
        bool bar;
    } cases[] = {
        { "check or fold, nothing owed", CheckOrFold, 0, false, { F::kCheckCommand }, false },
        { "check or fold, owed", CheckOrFold, 100, false, { F::kFoldCommand }, false },
        { "check or fold, nothing owed but another seat acted", CheckOrFold, 0, true, { F::kFoldCommand }, false },
        { "call any, owed", CallAny, 100, false, { F::kCallCommand }, false },
        { "call any, nothing owed: the bar", CallAny, 0, false, {}, true },
        { "check only, nothing owed", CheckOnly, 0, false, { F::kCheckCommand }, false },
        { "check only, owed: the bar", CheckOnly, 100, false, {}, true },
        { "none: the bar", None, 0, false, {}, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableFixture f;
        // ActionMark() hands out a reference, so this writes the mark into seat 4 itself. With it
        // set, check-or-fold folds even at a call of 0.
        if (c.otherSeatActed)
            f.table->seats[4]->ActionMark() = true;
        // The toggle has to be on before the seat is taken, because the turn reads it when it
        // starts, not when the player clicks.
        if (c.toggle == CheckOrFold)
            f.table->checkOrFoldToggle->set_isOn(true);
        if (c.toggle == CheckOnly)
            f.table->checkToggle->set_isOn(true);
        if (c.toggle == CallAny)
            f.table->callToggle->set_isOn(true);
        f.TakeSeatForTurn({ c.call, 200, 5000, 5000 });
        // Waiting makes sense only where a command is expected. In the other cases the 70 frames
        // inside TakeSeatForTurn have already given a stray command time to show.
        if (!c.sent.empty())
        {
            EXPECT_TRUE(FramesUntil(f.scope, [&] { return !f.ActionCommands().empty(); }));
        }
        EXPECT_EQ(f.ActionCommands(), c.sent);
        EXPECT_EQ(f.table->actionPanel->get_activeSelf(), c.bar);
        // The toggles are off after the turn even where the bar opened: check-only with 100 owed
        // is used up without sending anything, so it cannot answer a later turn.
        EXPECT_FALSE(f.table->checkOrFoldToggle->get_isOn());
        EXPECT_FALSE(f.table->checkToggle->get_isOn());
        EXPECT_FALSE(f.table->callToggle->get_isOn());
        // The first turn ends this state however it was answered; the round reset sets it to true
        // again.
        EXPECT_FALSE(f.table->firstDecision);
        if (c.sent == std::vector<std::string>{ F::kFoldCommand })
        {
            EXPECT_TRUE(f.player->Option1) << "a fold marks the player folded";
        }
    }
}

// The Send methods are called directly, with no turn running, so this covers the commands
// themselves and not the conditions of the bar.
TEST(RoomController5, ActionCommandsCarryTheChosenSeatAndSession)
{
    TableFixture f;
    f.table->SendCall();
    f.table->SendFold();
    // Stopping here if two commands never arrive keeps the lookups below from running on missing
    // records.
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return f.ActionCommands().size() == 2; }));
    // The raw game records are first turned into command records with their parameters; the
    // overload with a name then picks out one command.
    const auto records = gameserver::CommandRecords(f.server->GameRecords("alice"));
    for (const char* command : { F::kCallCommand, F::kFoldCommand })
    {
        const auto sent = gameserver::CommandRecords(records, command);
        ASSERT_EQ(sent.size(), 1u) << command;
        // chosenSeat is 2, so the server sees "3".
        EXPECT_EQ(sent[0].params.at(GameLiterals::TableExits::kKeySeat), "3");
        EXPECT_EQ(sent[0].params.at(GameLiterals::TableExits::kKeySessionKey), "key-7");
    }
    // The fold is marked on the local player at sending, with no reply needed. The overlay goes up
    // with the sending as well, and comes down with the server's action reply.
    EXPECT_TRUE(f.player->Option1);
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());

    // A player the server has not placed sends nothing.
    f.player->Number = -1;
    // Both stay silent at Number -1. The 20 frames after them are 0.4 s in which a command sent by
    // mistake would reach the record, so the count must still be 2.
    f.table->SendCheck();
    f.table->SendFold();
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(f.ActionCommands().size(), 2u);
}

// An open bet panel takes over the bar: fold and check/call are clicked while it is up, and
// neither may send a command.
TEST(RoomController5, FoldAndCheckCallDoNothingWhileTheBetPanelIsOpen)
{
    TableFixture f;
    // Only the two controls the panel needs for its amount are given, the input field and the
    // slider.
    f.table->betPanel = ScriptRef<BetPanel>(f.scope.AddScript<BetPanel>(GameClass("BetPanel")));
    f.table->betPanel->amountInput = f.scope.MakeObject("Amount")->AddComponent<ui::InputField>();
    f.table->betPanel->slider = f.scope.MakeObject("Slider")->AddComponent<ui::Slider>();
    f.table->minRaise = 200;
    // Set above the player's chips on purpose: of 9000 and 5000 the smaller becomes the panel's
    // maximum.
    f.table->maxRaise = 9000;
    f.table->OnRaiseClicked();
    EXPECT_TRUE(f.table->betPanel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(f.table->betPanel->maximum, 5000.0) << "the raise is capped by the player's chips";
    f.table->OnFoldClicked();
    f.table->OnCheckCallClicked();
    // Some frames pass before the check, because a command that was sent would need them to reach
    // the server's record.
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.02);
    EXPECT_TRUE(f.ActionCommands().empty());
}

// The session's zone chooses the form. The seat form sends amount, seat and session key; in
// another zone the command also carries its own name, a flag, the balance text and the server
// token. The amount's key differs between the two.
TEST(RoomController5, TheBetPanelsRoomCommandTakesTheZonesForm)
{
    struct Case
    {
        const char* zone;
        const char* command;
        std::map<std::string, std::string> params;
    } cases[] = {
        { F::kSeatFormZone, F::kSeatFormBetCommand, { { F::kKeyAmountSeatForm, "300" }, { "seat", "3" }, { "sk", "key-7" } } },
        { "otherZone", F::kTokenFormBetCommand,
          { { F::kKeyCommand, F::kTokenFormBetCommand }, { F::kKeyAmountTokenForm, "300" }, { F::kKeyFlag, F::kFlagValue }, { "bal", "1,500" }, { "tk", "<the session's token>" } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.zone);
        TableFixture f;
        BetPanel* panel = f.scope.AddScript<BetPanel>(GameClass("BetPanel"));
        panel->amountInput = f.scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        panel->slider = f.scope.MakeObject("Slider")->AddComponent<ui::Slider>();
        // The range is set before the value, and 300 lies inside 100 to 400, so the slider keeps
        // it as the amount to send.
        panel->SetRange(100, 400);
        panel->slider->set_value(300);
        // Changed only after the sign-in, which ran under the usual zone. The form is picked when
        // the command is sent, and the fixture's destructor restores the zone.
        f.session->Zone = c.zone;
        panel->SendRoomCommand();
        // The panel closes itself on sending, without waiting for an answer.
        EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());
        // Stopping the case when nothing arrives protects sent[0] below from an empty list.
        ASSERT_TRUE(FramesUntil(f.scope, [&] { return !gameserver::CommandRecords(f.server->GameRecords("alice"), c.command).empty(); }));
        const auto sent = gameserver::CommandRecords(f.server->GameRecords("alice"), c.command);
        for (const auto& [key, value] : c.params)
        {
            // The token is read from the session at the comparison; the text in the table of cases
            // only holds its place.
            const std::string expected = key == "tk" ? f.session->GetServerToken() : value;
            EXPECT_EQ(sent[0].params.count(key) ? sent[0].params.at(key) : "<none>", expected) << key;
        }
    }
}

// The server names seats from 1, so "5" runs the ring of seats[4]; 0, 7 and a text match no seat,
// and 2147483653 is 2^31 + 5, more than an int32_t holds. The ring's seconds come in steps of
// five: a turn time of 9 gives 5, 10 gives 10 and 4 gives 0.
TEST(RoomController5, OnlyTurnsOfTheTablesSeatsStart)
{
    // player is spliced into the JSON as it stands, which lets one column hold numbers as well as
    // a quoted text.
    struct Case
    {
        const char* player;
        float turnTime;
        int started; // the seat whose ring runs, -1 none
        float seconds;
    } cases[] = {
        { "5", 9, 4, 5 }, { "5", 10, 4, 10 }, { "1", 4, 0, 0 }, { "0", 14, -1, 0 }, { "7", 14, -1, 0 }, { "\"x\"", 14, -1, 0 }, { "2147483653", 14, -1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.player) + " " + std::to_string(c.turnTime));
        TableFixture f;
        // The first field is the turn time under test; it must be in place before the reply that
        // opens the bets.
        NetworkEvents::GetInstance()->RoomInfo = std::make_shared<RoomInfo>(RoomInfo{ c.turnTime, {}, 0.0, 0.0, 0.0, {} });
        f.Reply(std::string(R"({"_cmd":"BetsOpened","pot":0,"names":[],"next":)") + c.player + "}");
        // 60 frames are 1.2 s, past the second between the opened bets and the start of the turn.
        for (int i = 0; i < 60; ++i)
            f.scope.Frame(0.02);
        // The other seats are checked too, so a turn that started the wrong ring would show.
        for (int s = 0; s < 6; ++s)
        {
            SCOPED_TRACE(s);
            EXPECT_EQ(f.table->seats[size_t(s)]->timerSeconds, s == c.started ? c.seconds : 0.0f);
        }
        // The started seats here are 4 and 0, never the local player's 2, so the toggles for
        // choosing ahead must be up. For "1" with 4 seconds this is the only sign of the turn, as
        // its ring expects 0.
        if (c.started >= 0)
        {
            EXPECT_TRUE(f.table->preActionPanel->get_activeSelf()) << "another player's turn: the toggles for the seated player";
        }
    }
}

TEST(RoomController5, TheRoundResetAndTheCollectionReturnChipsToThePool)
{
    TableFixture f;
    ScriptRef<api::GameObject> poolObject = f.scope.MakeObject("Pool");
    // Registered under the name in kTablePool, apart from the seats' own chip pool that the
    // fixture makes. The table's chips are counted in this one.
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(poolObject.Get(), F::kTablePool);
    ScriptRef<api::GameObject> chip = f.scope.MakeObject("Chip");
    // Spawns the chips under the seat's stack, as bets leave them, and returns them so that each
    // can be looked up in the pool afterwards.
    auto spawnChips = [&](SeatView* seat, int count) {
        std::vector<ScriptRef<api::Transform>> chips;
        for (int i = 0; i < count; ++i)
            chips.push_back(pool->Spawn(chip->get_transform().Get(), seat->chipStack->get_transform().Get()));
        return chips;
    };
    // The round reset: every seat's chips back, the stack at its anchor again.
    std::vector<ScriptRef<api::Transform>> chips = spawnChips(f.table->seats[1].Get(), 3);
    // Moved off its anchor first, so the zero position found after the reset is the reset's work.
    f.table->seats[1]->chipStack->get_transform()->set_localPosition(api::Vector3(5, 5, 0));
    f.table->StartCoroutine(f.table->ResetRound());
    // One frame is enough: the chips are returned and the stack put back in the coroutine's first
    // steps.
    f.scope.Frame(0.02);
    for (const auto& c : chips)
        EXPECT_TRUE(pool->IsDespawned(c.Get()));
    EXPECT_EQ(pool->SpawnedCount(), 0u);
    EXPECT_EQ(f.table->seats[1]->chipStack->get_transform()->get_localPosition().x, 0.0f);

    // The collection: the stack slides to the pot, its chips go back on arrival, the pot shows.
    ScriptRef<PotView> pot(f.scope.AddScript<PotView>(GameClass("PotView")));
    // The pot lies away from the stack's anchor and starts hidden, so both the slide and the
    // showing of the pot can be seen.
    pot->get_transform()->set_localPosition(api::Vector3(10, 20, 0));
    pot->get_gameObject()->SetActive(false);
    pot->amountText = f.scope.MakeObject("PotAmount")->AddComponent<ui::Text>();
    pot->amountText->set_text(ScriptStringNew("0").Get());
    f.table->potViews.push_back(pot);
    chips = spawnChips(f.table->seats[1].Get(), 2);
    f.table->StartCollectIntoPot(pot.Get(), 250.0, 1.0f);
    // 100 frames are 2 s of frame time, which leaves room for the slide and for what follows on
    // arrival.
    for (int i = 0; i < 100; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(pool->SpawnedCount(), 0u);
    EXPECT_TRUE(pot->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Utf8(pot->amountText->get_text()), "250");
    const api::Vector3 at = f.table->seats[1]->chipStack->get_transform()->get_localPosition();
    EXPECT_NE(at.x, 0.0f) << "the stack stays where it arrived";

    // The round's reset frees the pot's view.
    pot->potIndex = 0;
    f.table->StartCoroutine(f.table->ResetRound());
    f.scope.Frame(0.02);
    EXPECT_EQ(pot->potIndex, -1);
    EXPECT_FALSE(pot->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Utf8(pot->amountText->get_text()), F::kZeroAmount);

    // A collection into a pot the table has no view for ends with one error.
    LogCapture logs;
    f.Reply(R"({"_cmd":"PotCollected","amount":100})");
    size_t errors = 0;
    // Errors and exceptions are counted alike; the sum must be exactly 1, so neither silence nor a
    // second report from the same collection passes.
    for (const CapturedLog& entry : logs.Entries())
        errors += entry.type == kLogTypeError || entry.type == kLogTypeException ? 1 : 0;
    EXPECT_EQ(errors, 1u);
}

TEST(RoomController5, TheCaptureHistoryKeepsTheFiveNewestAndFreesTheRest)
{
    TableFixture f;
    std::vector<ScriptRef<api::Texture2D>> made;
    // Seven captures into a history of five: made[0] and made[1] have to go, and made[2] becomes
    // the oldest one kept.
    for (int i = 0; i < 7; ++i)
    {
        made.push_back(api::Texture2D::New(4, 4));
        f.table->StoreCapture(made.back().Get());
    }
    // A null capture must neither take a place nor push out an older one, so the size stays 5.
    f.table->StoreCapture(nullptr);
    // The textures are asked about only after a frame, so a destruction put off to the end of the
    // frame counts as well.
    f.scope.Frame(0.02);
    ASSERT_EQ(f.table->captures.size(), 5u);
    // Newest first means captures[0] is made[6] and captures[4] is made[2].
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(f.table->captures[i].Get(), made[6 - i].Get()) << "newest first";
    // The history owns what it stores: a capture pushed out is destroyed, not just dropped from
    // the list, even though the test still holds a reference to it.
    EXPECT_FALSE(IsAlive(made[0].Get()));
    EXPECT_FALSE(IsAlive(made[1].Get()));
    EXPECT_TRUE(IsAlive(made[2].Get()));
}

// A limit of 8 still lets 10 characters through whole; the 11th makes the text its first 8 plus
// the suffix. Characters are counted, not bytes: ten two-byte letters are 20 bytes and stay uncut,
// and a cut never splits a letter.
TEST(RoomController5, NamesAreCutAfterTenCharacters)
{
    struct Case
    {
        const char* name;
        std::string shown;
    } cases[] = {
        { "", "" }, { "abcdefghij", "abcdefghij" }, { "abcdefghijk", std::string("abcdefgh") + F::kTruncateSuffix },
        { "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" },
        { "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
          std::string("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9") + F::kTruncateSuffix },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameUtility::TruncateText(c.name, 8), c.shown) << c.name;
}

// "_cmd" wins over an echoed "cmd" when both are there, and "cmd" is the fallback. An empty name,
// a name that is not a string, an array and JSON without its closing brace give no command at all.
TEST(RoomController5, ServerCommandsAreReadByTheirReplyOrEchoedName)
{
    struct Case
    {
        // The player may come as 3 or as "3". A fraction such as 3.5 or the text "1e3" gives no
        // number, though the command itself is still read.
        const char* json;
        std::optional<std::string> name;
        std::optional<int32_t> player;
    } cases[] = {
        { R"({"_cmd":"turn","p":"3","cmd":"sitDown"})", "turn", 3 },
        { R"({"cmd":"fold","params":{"seat":3}})", "fold", std::nullopt },
        { R"({"_cmd":"turn","p":3})", "turn", 3 },
        { R"({"_cmd":"turn","p":3.5})", "turn", std::nullopt },
        { R"({"_cmd":"turn","p":"1e3"})", "turn", std::nullopt },
        { R"({"_cmd":""})", std::nullopt, std::nullopt },
        { R"({"_cmd":7})", std::nullopt, std::nullopt },
        { R"([1,2])", std::nullopt, std::nullopt },
        { R"({"_cmd":"turn")", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        const std::optional<TableServerCommand> command = ParseTableServerCommand(c.json);
        ASSERT_EQ(command.has_value(), c.name.has_value());
        // A case without a command ends here, since reading the empty optional below would be
        // undefined.
        if (!command)
            continue;
        EXPECT_EQ(command->name, *c.name);
        EXPECT_EQ(CommandInt(*command, F::kKeyPlayer), c.player);
    }
}
} // namespace roomcontroller5tests

namespace roomcontroller5tests
{
// What the reset should change is first set to something else, so that a value left alone cannot
// pass for a reset one.
TEST(RoomController5, TheRoundResetClearsTheSeatsAndKeepsTheirPlayers)
{
    TableFixture f;
    f.AddOtherPlayer("bob", 4, 1000, true);
    // Each card gets a wrong name and a scale of 2; the reset must bring back the fixed name, the
    // scale of 1 and the hidden state.
    for (const auto& seat : f.table->seats)
        for (ScriptRef<api::GameObject>& card : seat->cards)
        {
            card = f.scope.MakeObject("Dealt");
            card->get_transform()->set_localScale(api::Vector3(2, 2, 2));
        }
    // 13 characters, so the reset also shortens the name on the label: "bobbybob" and the suffix.
    f.table->seats[4]->storedName = "bobbybobbybob";
    f.table->seats[4]->sitButton->SetActive(false);
    f.table->seats[4]->occupiedMarker->SetActive(true);
    f.table->seats[4]->ActionMark() = true;
    f.table->callAmount = 300;
    f.table->captureTaken = true;
    f.table->firstDecision = false;
    f.table->StartCoroutine(f.table->ResetRound());
    f.scope.Frame(0.02);
    EXPECT_EQ(f.table->callAmount, 0.0);
    EXPECT_FALSE(f.table->captureTaken);
    EXPECT_TRUE(f.table->firstDecision);
    EXPECT_TRUE(f.table->roundFlagA);
    // The fold belongs to the round: bob was added as folded and must come out of the reset able
    // to play.
    EXPECT_FALSE(PlayerRegistry::GetInstance()->FindPlayerByNumber(4)->Option1);
    for (size_t s = 0; s < 6; ++s)
    {
        SCOPED_TRACE(s);
        const SeatView& seat = *f.table->seats[s];
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(Utf8(seat.cards[k]->get_name()), F::kCardNames[k]);
            EXPECT_FALSE(seat.cards[k]->get_activeSelf());
            EXPECT_EQ(seat.cards[k]->get_transform()->get_localScale().x, 1.0f);
        }
        EXPECT_FALSE(seat.hasBet);
        // Seats 2 and 4 have a player in the registry, alice and bob. The registry decides which
        // seats keep their name; the other four had a stored name too and lose it.
        if (s == 4 || s == 2)
        {
            EXPECT_EQ(Utf8(seat.nameLabel->get_text()), s == 4 ? std::string("bobbybob") + F::kTruncateSuffix : "player2") << "a seat with a player keeps it";
            EXPECT_TRUE(seat.occupiedMarker->get_activeSelf());
        }
        else
        {
            EXPECT_TRUE(seat.storedName.empty()) << "an empty seat is emptied";
            EXPECT_FALSE(seat.sitButton->get_activeSelf()) << "a seated player sees no sit buttons";
        }
    }
}

// The click goes by what the seat shows. A sit button alone chooses the seat, an occupied marker
// alone opens the info view, and both or neither do nothing, so chosenSeat stays at the fixture's
// 2.
TEST(RoomController5, TouchingASeatDependsOnItsLook)
{
    struct Case
    {
        const char* name;
        bool sit, occupied;
        int32_t chosen;
        bool info;
    } cases[] = {
        { "free", true, false, 3, false },
        { "occupied", false, true, 2, true },
        { "both shown", true, true, 2, false },
        { "both hidden", false, false, 2, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableFixture f;
        f.AddOtherPlayer("carol", 3, 700, false);
        // Set apart from the 700 chips given above, so the "12,345" in the view can only come from
        // Amount.
        PlayerRegistry::GetInstance()->FindPlayerByNumber(3)->Amount = 12345;
        SeatView& seat = *f.table->seats[3];
        seat.sitButton->SetActive(c.sit);
        seat.occupiedMarker->SetActive(c.occupied);
        seat.avatar = f.scope.MakeObject("Avatar")->AddComponent<ui::RawImage>();
        ScriptRef<api::Texture2D> picture = api::Texture2D::New(2, 2);
        seat.avatar->set_texture(picture.Get());
        // Created inactive, so the view is seen active only if the click opened it.
        seat.infoView = ScriptRef<TableViewB>(f.scope.AddScript<TableViewB>(GameClass("TableViewB"), false));
        seat.infoView->infoNameText = f.scope.MakeObject("InfoName")->AddComponent<ui::Text>();
        seat.infoView->infoBalanceText = f.scope.MakeObject("InfoAmount")->AddComponent<ui::Text>();
        seat.infoView->infoAvatarImage = f.scope.MakeObject("InfoPicture")->AddComponent<ui::RawImage>();
        f.table->OnSeatClicked(3);
        EXPECT_EQ(f.table->chosenSeat, c.chosen);
        EXPECT_EQ(seat.infoView->get_gameObject()->get_activeSelf(), c.info);
        if (c.info)
        {
            EXPECT_EQ(Utf8(seat.infoView->infoNameText->get_text()), "carol");
            EXPECT_EQ(Utf8(seat.infoView->infoBalanceText->get_text()), "12,345");
            // The view shows the very texture already on the seat's avatar; no second one is
            // loaded or copied.
            EXPECT_EQ(seat.infoView->infoAvatarImage->get_texture().Get(), picture.Get());
        }
    }
}

TEST(RoomController5, AvatarsArriveOnTheirSeatsOnlyWithAPicture)
{
    TableFixture f;
    for (const auto& seat : f.table->seats)
        seat->avatar = f.scope.MakeObject("Avatar")->AddComponent<ui::RawImage>();
    ScriptRef<api::Texture2D> first = api::Texture2D::New(2, 2);
    ScriptRef<api::Texture2D> second = api::Texture2D::New(2, 2);
    ScriptRef<api::Texture2D> gone = api::Texture2D::New(2, 2);
    // The reference stays while its texture is destroyed, which gives a download that has a seat
    // but no living picture.
    api::Object::DestroyImmediate(gone.Get());

    f.table->seats[1]->ResetSeat(); // an avatar that arrives after the seat was emptied still shows
    AvatarDownload download{ 1, ScriptRef<api::Texture>(first.Get()) };
    // The download's first field is the zero-based index of the seat the picture goes to.
    f.table->OnAvatarLoaded(&download);
    EXPECT_EQ(f.table->seats[1]->avatar->get_texture().Get(), first.Get());
    AvatarDownload failed{ 1, ScriptRef<api::Texture>(gone.Get()) };
    f.table->OnAvatarLoaded(&failed);
    f.table->OnAvatarLoaded(nullptr);
    // The table has seats 0 to 5, so 9 must be turned away before it is used as an index.
    AvatarDownload outside{ 9, ScriptRef<api::Texture>(second.Get()) };
    f.table->OnAvatarLoaded(&outside);
    // None of the three calls before this, with a dead picture, no download and a seat out of
    // range, may touch the picture already shown.
    EXPECT_EQ(f.table->seats[1]->avatar->get_texture().Get(), first.Get());

    // The returned function remembers seat 5 and can be called later, when a picture is there.
    // Called with null it leaves the earlier picture in place.
    std::function<void(api::Texture*)> apply = f.table->ApplySeatAvatar(5);
    apply(second.Get());
    apply(nullptr);
    EXPECT_EQ(f.table->seats[5]->avatar->get_texture().Get(), second.Get());
}

// The number of cards flown follows the seat's fourth card: four if it is active, three if not.
TEST(RoomController5, TheCardsOfASeatFlyToTheDealerAndReturnToThePool)
{
    for (const bool fourth : { false, true })
    {
        SCOPED_TRACE(fourth);
        TableFixture f;
        ScriptRef<api::GameObject> poolObject = f.scope.MakeObject("Pool");
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::Create(poolObject.Get(), F::kTablePool);
        f.table->cardPrefab = f.scope.MakeObject("Card")->get_transform();
        f.table->dealerPoint = f.scope.MakeObject("Dealer");
        f.table->dealerPoint->get_transform()->set_position(api::Vector3(0, 100, 0));
        SeatView& seat = *f.table->seats[2];
        seat.cards[3] = f.scope.MakeObject("Fourth");
        seat.cards[3]->SetActive(fourth);
        // Marker 2 is the anchor the effect needs on the seat; the dealer's point above is where
        // the cards fly to.
        seat.markers[2] = f.scope.MakeObject("CardAnchor");
        f.table->StartFoldEffect(2);
        for (int i = 0; i < 60; ++i)
            f.scope.Frame(0.02);
        // Cards still out plus cards returned are those the effect took from the pool, so the sum
        // gives their number even after they are back.
        EXPECT_EQ(pool->SpawnedCount() + pool->DespawnedCount(), fourth ? 4u : 3u);
        EXPECT_EQ(pool->SpawnedCount(), 0u) << "every card is back in the pool";
    }
}

// The limit itself belongs to the hidden side: 0.05 takes the banner down and 0.06 leaves it up.
TEST(RoomController5, TheBannerFadesAndGoesAtFivePercent)
{
    struct Case
    {
        float alpha;
        bool shown;
    } cases[] = { { 0.5f, true }, { 0.06f, true }, { 0.05f, false }, { 0.0f, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        TableFixture f;
        f.table->resultBanner = f.scope.MakeObject("Banner")->AddComponent<ui::Image>();
        f.table->resultText = f.scope.MakeObject("BannerText")->AddComponent<ui::Text>();
        f.table->resultBanner->set_color(api::Color(0.2f, 0.4f, 0.6f, 1.0f));
        f.table->FadeBannerStep(c.alpha);
        EXPECT_EQ(f.table->resultBanner->get_gameObject()->get_activeSelf(), c.shown);
        // Only the alpha changes, the red, green and blue stay as set; it is written even in the
        // step that hides the banner.
        EXPECT_EQ(f.table->resultBanner->get_color(), api::Color(0.2f, 0.4f, 0.6f, c.alpha));
        EXPECT_EQ(f.table->resultText->get_color().a, c.alpha);
    }
}

// The platform decides which of the two paths may send: the button on the phone, the submit on the
// windows player and in the editor. The wrong path sends nothing and leaves the text in its field.
TEST(RoomController5, ChatGoesToTheRoomFromThePathsOfThePlatform)
{
    enum Path { SendButton, DesktopSubmit };
    struct Case
    {
        const char* name;
        Path path;
        // The running platform's number: by the case names 8 is the phone, 2 the windows player
        // and 0 the editor.
        int32_t platform;
        const char* text;
        bool sent;
    } cases[] = {
        { "phone, send button", SendButton, 8, "hello phone", true },
        { "phone, desktop submit", DesktopSubmit, 8, "hello submit", false },
        { "windows player, send button", SendButton, 2, "hello windows", false },
        { "windows player, desktop submit", DesktopSubmit, 2, "hello desk", true },
        { "editor, desktop submit", DesktopSubmit, 0, "hello editor", true },
        { "phone, empty text", SendButton, 8, "", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableFixture f;
        // Set after the fixture is built and taken back with -1 right after the sending, so only
        // the chat call runs under the chosen platform.
        SetRunningPlatformForTests(c.platform);
        ScriptRef<ui::InputField> field = f.scope.MakeObject("Chat")->AddComponent<ui::InputField>();
        field->set_text(ScriptStringNew(c.text).Get());
        (c.path == SendButton ? f.table->chatInput : f.table->desktopChatInput) = field;
        if (c.path == SendButton)
            f.table->SendChat();
        else
            f.table->SubmitChat();
        SetRunningPlatformForTests(-1);
        auto carried = [&] {
            // The empty text needs its own test, because find("") succeeds in any string and would
            // report it as sent.
            for (const std::string& message : f.server->LegacyRecord().messages)
                if (*c.text != 0 && message.find(c.text) != std::string::npos)
                    return true;
            return false;
        };
        if (c.sent)
            EXPECT_TRUE(FramesUntil(f.scope, carried));
        else
        {
            // Nothing can be awaited when no message is expected, so a few frames pass first to
            // let a wrong one arrive.
            for (int i = 0; i < 10; ++i)
                f.scope.Frame(0.02);
            EXPECT_FALSE(carried());
        }
        EXPECT_EQ(Utf8(field->get_text()), c.sent ? "" : c.text) << "the field empties only when the text went";
    }
}

TEST(RoomController5, TheSoundButtonSwitchesEffectsAndMusicTogether)
{
    TableFixture f;
    f.table->soundOnIcon = f.scope.MakeObject("SoundOn");
    f.table->soundOffIcon = f.scope.MakeObject("SoundOff");
    CredentialStore* store = CredentialStore::GetInstance();
    store->values[PreferenceSlot::EffectsOn] = "True";
    store->values[PreferenceSlot::MusicOn] = "True";
    // Off, on and off again covers both directions, and the second switch-off starts from values
    // the button itself has stored.
    for (const bool on : { false, true, false })
    {
        // The flag is set to the opposite first, so that the toggle ends on the value of this
        // round. Icons and both stored preferences must follow it together.
        f.table->soundEnabled = !on;
        f.table->ToggleSound();
        EXPECT_EQ(f.table->soundEnabled, on);
        EXPECT_EQ(f.table->soundOnIcon->get_activeSelf(), on);
        EXPECT_EQ(f.table->soundOffIcon->get_activeSelf(), !on);
        EXPECT_EQ(store->ReadBool(PreferenceSlot::EffectsOn), on);
        EXPECT_EQ(store->ReadBool(PreferenceSlot::MusicOn), on);
    }
}

TEST(RoomController5, TheMenuButtonClicksAndFlipsTheMenu)
{
    TableFixture f;
    for (const bool open : { true, false, true })
    {
        // Cleared each time, so the 1 below comes from this click and not from the one before.
        SoundController::GetInstance()->lastSound = 0;
        f.table->ToggleMenu();
        EXPECT_EQ(f.table->menuOpen, open);
        EXPECT_EQ(SoundController::GetInstance()->lastSound, 1);
    }
}
} // namespace roomcontroller5tests

namespace roomcontroller5tests
{
TEST(RoomController5, TheLocalPlayersTurnWhileNotSeatedHidesTheBarAndTheToggles)
{
    TableFixture f;
    // The number stays 2, so "next":3 still names the local player's seat; only the seated flag is
    // gone.
    f.player->seated = false;
    // The bar is put up first, so finding it hidden shows that the turn took it down.
    f.table->actionPanel->SetActive(true);
    f.Reply(R"({"_cmd":"BetsOpened","next":3,"pot":0,"names":[]})");
    for (int i = 0; i < 60; ++i)
        f.scope.Frame(0.02);
    EXPECT_FALSE(f.table->actionPanel->get_activeSelf());
    EXPECT_FALSE(f.table->preActionPanel->get_activeSelf());
    for (const ScriptRef<ui::Selectable>& button : { f.table->foldSelectable, f.table->checkCallSelectable, f.table->raiseSelectable })
        EXPECT_FALSE(button->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.ActionCommands().empty());
    EXPECT_GT(f.table->seats[2]->timerSeconds, 0.0f) << "the seat's ring still runs";
}
} // namespace roomcontroller5tests

namespace roomcontroller5tests
{
// Another seat's turn takes the bar's three buttons down; the local player's next turn brings them
// back, their labels with them.
TEST(RoomController5, TheLocalTurnAfterAnotherSeatsShowsTheBarsButtons)
{
    TableFixture f;
    f.player->seated = true;
    f.player->SetNumber(2);
    f.table->chosenSeat = 2;
    // A child of the fold button stands for its label. It is switched off on its own and not just
    // hidden with its parent, so it also has to be switched on again.
    ScriptRef<api::GameObject> label = f.scope.MakeObject("Label");
    label->get_transform()->SetParent(f.table->foldSelectable->get_transform().Get(), false);
    // "next":5 is seats[4], another player's turn. The 60 frames after it cover the second before
    // that turn starts.
    f.Reply(R"({"_cmd":"BetsOpened","next":5,"pot":0,"names":[]})");
    for (int i = 0; i < 60; ++i)
        f.scope.Frame(0.02);
    ASSERT_FALSE(f.table->foldSelectable->get_gameObject()->get_activeSelf());
    ASSERT_FALSE(label->get_activeSelf());
    // "next":3 brings the turn back to seats[2], whose stack of 900 is the third entry. Only 10
    // frames follow, 0.2 s: after an action the turn does not wait the second it waits when the
    // bets open.
    f.Reply(R"({"_cmd":"CheckPlaced","actor":5,"next":3,"callBase":-20,"raise":20,"bets":[0,0,0,0,0,0],"stacks":[0,0,900,0,900,0]})");
    for (int i = 0; i < 10; ++i)
        f.scope.Frame(0.02);
    EXPECT_TRUE(f.table->actionPanel->get_activeSelf());
    EXPECT_TRUE(f.table->foldSelectable->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(label->get_activeSelf());
    EXPECT_TRUE(f.table->checkCallSelectable->get_gameObject()->get_activeSelf());
}
} // namespace roomcontroller5tests

namespace roomcontroller5tests
{
// The overlay that a sent action puts up is taken down by any of the five action replies, even one
// about another seat, but only for a seated player. A player who is not seated keeps it.
TEST(RoomController5, TheServersActionRepliesHideTheOverlayOfASeatedPlayer)
{
    for (const char* command : { "BetPlaced", "CallPlaced", "CheckPlaced", "FoldPlaced", "AllInPlaced" })
        for (const bool seated : { true, false })
        {
            SCOPED_TRACE(std::string(command) + (seated ? " seated" : " not seated"));
            TableFixture f;
            f.player->seated = seated;
            // Put up by hand, so the check below sees whether the reply alone took it down.
            UIManager::GetInstance()->ShowLoading(false, true);
            f.Reply(std::string(R"({"_cmd":")") + command + R"(","actor":5,"next":5,"bets":[0,0,0,0,0,0],"stacks":[0,0,0,0,0,0]})");
            EXPECT_EQ(UIManager::GetInstance()->IsLoadingShown(), !seated);
        }
}
} // namespace roomcontroller5tests

namespace roomcontroller5tests
{
// On a keyboard the selection follows the bar: the raise button (or the other control when the
// raise is hidden) when the bar shows; off a hidden action button onto the first occupied seat.
TEST(RoomController5, OnAKeyboardTheSelectionFollowsTheBar)
{
    TableFixture f;
    ScriptRef<api::GameObject> events = f.scope.MakeObject("EventSystem");
    events->AddComponent<api::EventSystems::EventSystem>();
    f.scope.Frame(0.02);
    ASSERT_TRUE(SelectedControlName() || api::EventSystems::EventSystem::get_current()) << "no event system";
    // The control that gets the selection when the raise button is hidden.
    f.table->otherSelectable = f.table->checkCallSelectable;
    // Only seat 4 is occupied, so the first occupied seat can be no other and the search has to
    // pass over seats 0 to 3.
    for (size_t s = 0; s < 6; ++s)
        f.table->seats[s]->occupiedMarker->SetActive(s == 4);
    f.table->seats[4]->get_gameObject()->set_name(ScriptStringNew("Seat4").Get());
    // The seat needs a selectable control of its own to receive the selection; its name, set
    // above, is what the checks read.
    f.table->seats[4]->get_gameObject()->AddComponent<ui::Button>();
    // Switches the selection handling on; the fixture's destructor switches it off again.
    GlobalSettings::inputFlag = true;

    f.table->ShowActions(2, 10.0f);
    EXPECT_EQ(SelectedControlName().value_or("<none>"), "Raise");
    // 6000 is more than the 5000 chips, so the bar offers an all-in without a raise and the
    // selection must fall to the other control.
    f.table->callAmount = 6000;
    f.table->ShowActions(2, 10.0f);
    EXPECT_EQ(SelectedControlName().value_or("<none>"), "CheckCall") << "the raise is hidden for an all-in";
    f.table->HideActionPanel();
    EXPECT_EQ(SelectedControlName().value_or("<none>"), "Seat4");
    // The second hiding finds the selection on a seat and not on an action button, so it must
    // leave it there.
    f.table->HideActionPanel();
    EXPECT_EQ(SelectedControlName().value_or("<none>"), "Seat4") << "a selection elsewhere stays";
    EXPECT_FALSE(f.table->actionPanel->get_activeSelf());
}
} // namespace roomcontroller5tests

namespace roomcontroller5tests
{
using CaptureWidthSlot = api::InternalCallSlot<"OrvexEngine.Screen::get_width()", int32_t()>;
using CaptureHeightSlot = api::InternalCallSlot<"OrvexEngine.Screen::get_height()", int32_t()>;

// A 64 x 32 screen while alive (the test host has none).
struct SmallScreen
{
    // Member initializers run before the constructor's body, so the real functions are looked up
    // before the fakes take their names.
    const void* realWidth = ScriptResolveInternalCall("OrvexEngine.Screen::get_width()");
    const void* realHeight = ScriptResolveInternalCall("OrvexEngine.Screen::get_height()");
    static int32_t Width() { return 64; }
    static int32_t Height() { return 32; }
    SmallScreen()
    {
        scriptapitest::FakeNative("OrvexEngine.Screen::get_width()", &SmallScreen::Width);
        scriptapitest::FakeNative("OrvexEngine.Screen::get_height()", &SmallScreen::Height);
        // The slot keeps the function it found at an earlier call. Emptying it makes the next call
        // look the name up again and reach the fake.
        CaptureWidthSlot::s_Function.store(nullptr);
        CaptureHeightSlot::s_Function.store(nullptr);
    }
    ~SmallScreen()
    {
        RegisterInternalCall("OrvexEngine.Screen::get_width()", realWidth);
        RegisterInternalCall("OrvexEngine.Screen::get_height()", realHeight);
        // Emptied once more after the real functions are back, or the slots would go on calling
        // Width and Height of a screen that is gone.
        CaptureWidthSlot::s_Function.store(nullptr);
        CaptureHeightSlot::s_Function.store(nullptr);
    }
};

TEST(RoomController5, TheHandsEndCapturesTheScreenOnceARoundForASeatedPlayer)
{
    struct Case
    {
        const char* name;
        bool seated;
        size_t captures;
    } cases[] = { { "seated", true, 1 }, { "not seated", false, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableFixture f;
        // Declared after the fixture, so it is destroyed first and the real screen functions are
        // back before the table goes.
        SmallScreen screen;
        f.player->seated = c.seated;
        const char* showdown = R"({"_cmd":"Showdown","winner":0,"noReveal":true,"pot":0,"winAmount":"0","names":[]})";
        f.Reply(showdown);
        // The same message a second time in the round must not add a capture: captureTaken blocks
        // it until the round reset clears the flag.
        f.Reply(showdown);
        // The flag is already set before a frame has run, while the capture itself arrives later;
        // that is what stops the second message in time.
        EXPECT_EQ(f.table->captureTaken, c.seated);
        // 150 frames are 3 s, which leaves time for the delayed capture.
        for (int i = 0; i < 150; ++i)
            f.scope.Frame(0.02);
        ASSERT_EQ(f.table->captures.size(), c.captures);
        if (c.captures > 0)
        {
            EXPECT_EQ(f.table->captures[0]->get_width(), 64);
        }
        // The sound plays for both cases, so it does not depend on being seated as the capture
        // does.
        EXPECT_EQ(SoundController::GetInstance()->lastSound, F::kHandEndSound);
    }
}
} // namespace roomcontroller5tests

namespace roomcontroller5tests
{
// At the showdown the first pre-selected toggle that is on goes to the server as the auto action's
// kind with the seat; a toggle's amount above the seat's stack switches the toggles off and sends 0.
TEST(RoomController5, TheShowdownSendsThePreSelectedAction)
{
    // The kind sent is the toggle's place counted from 1, and "0" stands for none. An empty amount
    // is no hindrance: the third toggle without one still sends "3".
    struct Case
    {
        const char* name;
        int on;              // the toggle switched on, 0 none
        const char* amount;  // the toggle's amount text
        const char* kind;    // sent
        bool togglesStay;
    } cases[] = {
        { "none", 0, "", "0", true },
        { "the first", 1, "100", "1", true },
        { "the third", 3, "", "3", true },
        { "above the stack", 2, "900", "0", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TableFixture f;
        f.table->seats[2]->amountLabel = f.scope.MakeObject("Stack")->AddComponent<ui::Text>();
        // The amount is measured against this label's 500 and not the player's 5000 chips: 900 is
        // refused here although the player holds more.
        f.table->seats[2]->amountLabel->set_text(ScriptStringNew("500").Get());
        // In the order the kinds are numbered: index 0 is kind 1 and index 2 is kind 3.
        ui::Toggle* toggles[3] = { f.table->checkOrFoldToggle.Get(), f.table->checkToggle.Get(), f.table->callToggle.Get() };
        if (c.on > 0)
        {
            // The amount sits on a child of the toggle that goes by this fixed name, so the name
            // and the parent both have to match.
            ScriptRef<api::GameObject> amount = f.scope.MakeObject(F::kAutoActionAmountChild);
            amount->get_transform()->SetParent(toggles[c.on - 1]->get_transform().Get(), false);
            amount->AddComponent<ui::Text>()->set_text(ScriptStringNew(c.amount).Get());
            toggles[c.on - 1]->set_isOn(true);
        }
        f.Reply(R"({"_cmd":"Showdown","winner":0,"noReveal":true,"pot":0,"winAmount":"0","names":[]})");
        ASSERT_TRUE(FramesUntil(f.scope, [&] { return !gameserver::CommandRecords(gameserver::CommandRecords(f.server->GameRecords("alice")), F::kAutoActionRequest).empty(); }));
        const auto sent = gameserver::CommandRecords(gameserver::CommandRecords(f.server->GameRecords("alice")), F::kAutoActionRequest);
        // One showdown sends one request, also in the case where no toggle is on.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].params.at(F::kKeyAutoAction), c.kind);
        EXPECT_EQ(sent[0].params.at(GameLiterals::TableExits::kKeySeat), "3");
        // Set whenever a toggle was on at the showdown, even for the amount above the stack, where
        // the kind sent is "0" and the toggle is switched off.
        EXPECT_EQ(f.table->autoActionSet, c.on > 0);
        if (c.on > 0)
        {
            EXPECT_EQ(toggles[c.on - 1]->get_isOn(), c.togglesStay);
        }
    }
}
} // namespace roomcontroller5tests
