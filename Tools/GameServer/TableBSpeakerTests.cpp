// Table B's words on the dealer's speaker: its cards read back by the table's own readers into
// the dealer's cards, with image names the table builds itself; its sit-down, refusals, top-up and
// snapshot through the dealer screens; its showdown, each watcher with his own balance; its
// turn's time-out over the wire on the clock the test drives.
#include "Tools/GameServer/OlderTableWords.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Legacy/Testing/LegacyTestSupport.h"
#include "Tools/GameServer/DealerScreens.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/TableA2Speaker.h"
#include "Tools/GameServer/TableHouse.h"

#include "Tools/GameServer/Dealer/Testing/DealerPlay.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace tablebspeakertests
{
namespace TCL = GameLiterals::TableControllers;
namespace A2L = GameLiterals::TableA2;
using gameserver::Card;
using gameserver::OlderTable;
using gameserver::OlderTableWords;

std::string Text(const LegacyDataObject& r, const char* key)
{
    const std::string* text = r.GetString(std::string(key));
    return text ? *text : std::string();
}

bool Has(const LegacyDataObject& r, const char* key) { return r.GetKeys().count(key) != 0; }

gameserver::TableRules Rules()
{
    gameserver::TableRules r;
    r.smallBlind = 50;
    r.bigBlind = 100;
    r.minBuyIn = 2000;
    r.maxBuyIn = 10000;
    r.botDelayMs = 100;
    r.handPauseMs = 1000;
    r.turnMs = 20000;
    r.seed = 11;
    return r;
}
} // namespace tablebspeakertests

// Every card's texts read back through the table's own readers give the dealer's card (ranks
// 1 two ... 13 ace, suits 1 clubs ... 4 spades, the card library's numbering), and the name of
// its image is the one the table builds from them: the best five's names light the right cards
// only when no two cards share a name.
TEST(DealerTableBSpeaker, CardsTravelAsTheTableReadsThem)
{
    const gameserver::OlderTableWords& words = gameserver::OlderTableWords::For(gameserver::OlderTable::B);
    std::set<std::string> names;
    for (gameserver::Card c = 0; c < 52; ++c)
    {
        SCOPED_TRACE(int(c));
        const int32_t rank = Game::ParseCardRankText(words.RankText(c));
        const int32_t suit = Game::ParseCardSuitText(words.SuitText(c));
        EXPECT_EQ(rank, gameserver::CardRank(c) + 1);
        EXPECT_EQ(suit, gameserver::CardSuit(c) + 1);
        // The restored board's numbers read as the same card.
        EXPECT_EQ(words.RankNumber(c), rank);
        EXPECT_EQ(words.SuitNumber(c), suit);
        EXPECT_EQ(words.CardName(c), Game::CardNames::Build(rank, suit));
        names.insert(words.CardName(c));
    }
    EXPECT_EQ(names.size(), 52u);
    // Table A2's words are its own still.
    EXPECT_EQ(gameserver::OlderTableWords::For(gameserver::OlderTable::A2).CardName(gameserver::MakeCard(12, 3)), "As");
}

// The sit-down, the requests the dealer refuses and the entry's requests in a table B room,
// through the dealer screens; a refused request changes no chip.
TEST(DealerTableBSpeaker, TheSitTheRefusalsAndTheEntryAreAnsweredInTableBsWords)
{
    namespace t = tablebspeakertests;
    auto ledger = std::make_shared<gameserver::Ledger>();
    ledger->SetBalance("ann", 15000);
    ledger->SetBalance("poor", 500);
    gameserver::TableHouse house(ledger);
    gameserver::TableRules rules = t::Rules();
    rules.bots = 1;
    ASSERT_TRUE(house.AddTable("Dealer B", rules, 0));
    std::map<std::string, std::vector<LegacyDataObject>> heard;
    gameserver::DealerScreens screens(
        house, *ledger, [](const std::string&, const std::string&, const std::shared_ptr<TypedObject>&) {},
        [&](const std::string& user, const LegacyDataObject& reply) { heard[user].push_back(reply); });
    screens.SpeakOlderTable("Dealer B", gameserver::OlderTable::B);
    using Fields = std::map<std::string, std::string>;
    auto ask = [&](const std::string& user, const std::string& command, const Fields& fields, int64_t now) {
        heard[user].clear();
        return screens.LegacyRequest(user, "Dealer B", command, fields, now);
    };
    auto commands = [&](const std::string& user) {
        std::vector<std::string> out;
        for (const LegacyDataObject& r : heard[user])
            out.push_back(t::Text(r, tablebspeakertests::TCL::TextZeroAmount) + (t::Has(r, tablebspeakertests::TCL::KeyEvent) ? "/" + t::Text(r, tablebspeakertests::TCL::KeyEvent) : std::string()));
        return out;
    };
    auto notice = [&](const std::string& user) {
        for (const LegacyDataObject& r : heard[user])
            if (t::Text(r, tablebspeakertests::TCL::TextZeroAmount) == tablebspeakertests::TCL::CmdNotice)
                return t::Text(r, tablebspeakertests::TCL::CardRank2);
        return std::string();
    };

    // The entry: the join notice gets the seated bot as a seat event with its three amounts, then
    // the account's balance (the table's balance label reads the ledger before the seat too).
    screens.Tick(0);
    ASSERT_TRUE(ask("ann", tablebspeakertests::TCL::CmdJoinNotice, {}, 0));
    ASSERT_EQ(commands("ann"), (std::vector<std::string>{ std::string(tablebspeakertests::TCL::CmdPlayerSat) + "/" + tablebspeakertests::TCL::KeySeatNumber,
                                                          tablebspeakertests::TCL::CmdBalance }));
    EXPECT_EQ(t::Text(heard["ann"][0], tablebspeakertests::TCL::KeyTopUpLevels), "2000*6000*10000");
    EXPECT_EQ(t::Text(heard["ann"][0], tablebspeakertests::TCL::CardRank5), "0");
    EXPECT_EQ(heard["ann"][1].GetNumber(tablebspeakertests::TCL::CardRank2), 15000.0) << "the balance the ledger holds";

    // The sit: the buy-in value (the balance before), the seat at the top buy-in, the balance after.
    ASSERT_TRUE(ask("ann", tablebspeakertests::TCL::CmdSitDown2, {}, 0));
    const std::vector<std::string> sat = commands("ann");
    ASSERT_GE(sat.size(), 3u);
    EXPECT_EQ(sat.front(), tablebspeakertests::TCL::CmdBuyInInfo);
    EXPECT_EQ(heard["ann"].front().GetNumber(tablebspeakertests::TCL::CardRank2), 15000.0);
    EXPECT_EQ(sat[1], std::string(tablebspeakertests::TCL::CmdPlayerSat) + "/" + tablebspeakertests::TCL::KeySeatNumber);
    EXPECT_EQ(t::Text(heard["ann"][1], tablebspeakertests::TCL::CardRank2), "ann");
    EXPECT_EQ(heard["ann"][1].GetNumber(tablebspeakertests::TCL::CardRank4), 10000.0);
    EXPECT_EQ(sat.back(), tablebspeakertests::TCL::CmdBalance);
    EXPECT_EQ(heard["ann"].back().GetNumber(tablebspeakertests::TCL::CardRank2), 5000.0);
    const int64_t chips = house.ChipsInPlay();

    // Refused: the table's notice, nothing moved.
    namespace FR = GameLiterals::FifthRoom;
    struct Case
    {
        const char* what;
        const char* user;
        const char* command;
        Fields fields;
        const char* notice;
    };
    const Case refused[] = {
        { "a second seat", "ann", tablebspeakertests::TCL::CmdSitDown2, {}, tablebspeakertests::TCL::LocSeatNotice },
        { "a balance under the bottom buy-in", "poor", tablebspeakertests::TCL::CmdSitDown2, {}, tablebspeakertests::TCL::LocSeatNotice },
        { "an unknown action code", "ann", tablebspeakertests::TCL::KeyAction, { { tablebspeakertests::TCL::KeyActionCode, "x" } }, "action_refused" },
        { "no action code", "ann", tablebspeakertests::TCL::KeyAction, {}, "action_refused" },
        { "a negative raise", "ann", FR::kTokenFormBetCommand, { { FR::kKeyAmountTokenForm, "-20" } }, "action_refused" },
        { "a raise that is no number", "ann", FR::kTokenFormBetCommand, { { FR::kKeyAmountTokenForm, "12abc" } }, "action_refused" },
        { "a call before any hand", "ann", tablebspeakertests::TCL::KeyAction, { { tablebspeakertests::TCL::KeyActionCode, tablebspeakertests::TCL::ActionCall } }, "action_refused" },
        { "a fold of a player not seated", "poor", tablebspeakertests::TCL::KeyAction, { { tablebspeakertests::TCL::KeyActionCode, tablebspeakertests::TCL::ActionFold } }, "action_refused" },
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ask(c.user, c.command, c.fields, 0));
        EXPECT_EQ(notice(c.user), c.notice);
        // The refused seat is a plain notice: a seat event's notice would show its text twice.
        for (const LegacyDataObject& r : heard[c.user])
            EXPECT_FALSE(t::Text(r, tablebspeakertests::TCL::TextZeroAmount) == tablebspeakertests::TCL::CmdNotice && t::Has(r, tablebspeakertests::TCL::KeyEvent));
        EXPECT_EQ(house.ChipsInPlay(), chips);
        EXPECT_EQ(ledger->Balance("poor"), 500);
    }

    // The armed top-up is acknowledged in table B's words; a raise out of turn is refused.
    ASSERT_TRUE(ask("ann", tablebspeakertests::TCL::CmdAutoTopUp, { { tablebspeakertests::TCL::KeyTopUpOn, "1" }, { tablebspeakertests::TCL::KeyTopUpAmount, "8000" } }, 0));
    EXPECT_EQ(commands("ann"), std::vector<std::string>{ tablebspeakertests::TCL::CmdTopUpReady });

    // Mid-hand the snapshot restores the hand as table B's snapshot, with each seat's bet.
    int64_t now = 0;
    const gameserver::TableDealer& dealer = *house.Dealer("Dealer B");
    for (int i = 0; i < 100 && !dealer.InHand(); ++i)
        screens.Tick(now += 100);
    ASSERT_TRUE(dealer.InHand());
    ASSERT_TRUE(ask("ann", tablebspeakertests::TCL::CmdTableSnapshot, {}, now));
    std::vector<std::string> parts;
    int bets = 0;
    for (const LegacyDataObject& r : heard["ann"])
    {
        if (t::Text(r, tablebspeakertests::TCL::KeyCommand) == tablebspeakertests::TCL::CmdTableSnapshot)
            parts.push_back(t::Text(r, tablebspeakertests::TCL::TextZeroAmount));
        bets += t::Text(r, tablebspeakertests::TCL::TextZeroAmount) == tablebspeakertests::TCL::CmdPlayerBet ? 1 : 0;
    }
    EXPECT_EQ(parts, (std::vector<std::string>{ tablebspeakertests::TCL::CmdNewHand, tablebspeakertests::TCL::CmdSnapshotBoard, tablebspeakertests::TCL::CmdSnapshotPots }));
    EXPECT_GE(bets, 2) << "the blinds";
    const int seat = dealer.SeatOf("ann");
    if (dealer.TurnSeat() != seat)
    {
        ASSERT_TRUE(ask("ann", FR::kTokenFormBetCommand, { { FR::kKeyAmountTokenForm, "500" } }, now));
        EXPECT_EQ(notice("ann"), "action_refused");
    }
    EXPECT_EQ(house.ChipsInPlay(), chips);
}

// A hand played to the showdown: one winner reply per pot and winner, each watcher's with his
// own balance; the other shown hands after it, the winner's not among them; the best five named
// as the table names the board's and the show cards' images.
TEST(DealerTableBSpeaker, TheShowdownGivesEachWatcherHisOwnBalance)
{
    namespace t = tablebspeakertests;
    gameserver::Ledger ledger;
    ledger.SetBalance("ann", 4000);
    ledger.SetBalance("bob", 700);
    gameserver::TableDealer dealer(t::Rules());
    gameserver::TableA2Speaker speaker(t::Rules(), &ledger, gameserver::OlderTable::B);
    std::map<std::string, std::vector<LegacyDataObject>> heard;
    auto speak = [&] {
        for (const gameserver::DealerEvent& e : dealer.TakeEvents())
            for (gameserver::LegacySpokenReply& r : speaker.Speak(e, { "ann", "bob" }))
                heard[r.user].push_back(std::move(r.reply));
    };
    dealer.Sit("ann", 3000, false, 0);
    dealer.Sit("bob", 3000, false, 0);
    speak();
    int64_t now = 0;
    dealer.Advance(0);
    speak();
    for (int street = 0; street < 5 && dealer.InHand(); ++street)
        dealertesting::PlayStreet(dealer, now, speak);
    ASSERT_FALSE(dealer.InHand());
    const std::vector<gameserver::HandRecord> records = dealer.TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    const gameserver::OlderTableWords& words = gameserver::OlderTableWords::For(gameserver::OlderTable::B);
    std::set<std::string> names;
    for (gameserver::Card c : records[0].board)
        names.insert(words.CardName(c));
    for (const auto& [user, balance] : std::map<std::string, double>{ { "ann", 4000.0 }, { "bob", 700.0 } })
    {
        SCOPED_TRACE(user);
        int winners = 0;
        std::set<int> winningSeats;
        for (const LegacyDataObject& r : heard[user])
        {
            const std::string command = t::Text(r, tablebspeakertests::TCL::TextZeroAmount);
            EXPECT_NE(command, tablebspeakertests::TCL::CmdHandWon) << "both called to the showdown";
            if (command == tablebspeakertests::TCL::TextWinners)
            {
                ++winners;
                EXPECT_EQ(r.GetNumber(tablebspeakertests::TCL::CardRank4), balance);
                const LegacyDataObjectPtr detail = r.GetObject(std::string(tablebspeakertests::TCL::CardRank2));
                ASSERT_TRUE(detail);
                const int seat = int(detail->GetNumber(tablebspeakertests::TCL::CardRank4));
                winningSeats.insert(seat);
                EXPECT_EQ(detail->GetNumber(tablebspeakertests::TCL::CardRank5), double(records[0].stacksAfter[size_t(seat)]));
                // The winner's two cards, then the best five by the names of their images.
                std::set<std::string> known = names;
                for (int k : { 6, 8 })
                {
                    const std::string* rank = detail->GetString(std::to_string(k));
                    const std::string* suit = detail->GetString(std::to_string(k + 1));
                    ASSERT_TRUE(rank && suit);
                    known.insert(Game::CardNames::Build(Game::ParseCardRankText(*rank), Game::ParseCardSuitText(*suit)));
                }
                const std::string* best = detail->GetString(std::string(tablebspeakertests::TCL::KeyHandText));
                ASSERT_TRUE(best);
                ASSERT_GT(best->size(), 4u);
                std::istringstream parts(best->substr(4));
                int count = 0;
                for (std::string part; parts >> part; ++count)
                    EXPECT_EQ(known.count(part), 1u) << part;
                EXPECT_EQ(count, 5);
            }
            else if (command == tablebspeakertests::TCL::CmdRevealHands)
            {
                const LegacyDataObjectPtr shown = r.GetObject(std::string(tablebspeakertests::TCL::CardRank2));
                ASSERT_TRUE(shown);
                for (int key = 2; shown->GetKeys().count(std::to_string(key)) != 0; key += 5)
                    EXPECT_EQ(winningSeats.count(int(shown->GetNumber(std::to_string(key)))), 0u) << "a winner among the other hands";
            }
        }
        EXPECT_EQ(winners, int(records[0].payouts.size()));
    }
}

// Over the older protocol on 127.0.0.1, on the clock the test drives: the player's turn at table
// B runs out exactly when the clock passes the room's 30 s, not a millisecond before, however
// slowly the machine runs. The waits for the server's answers are bounded in real time only so
// that a broken server fails the test rather than hanging it (LegacyWaitFor's generous bound).
TEST(DealerTableBSpeaker, AnUnansweredTurnRunsOutWhenTheDrivenClockPasses30Seconds)
{
    namespace t = tablebspeakertests;
    namespace A2L = GameLiterals::TableA2;
    gameserver::GameServerOptions options;
    options.port = 0;
    options.legacyPort = 0;
    options.drivenClock = true;
    gameserver::RoomConfig room{ "Dealer B", "tables", 9, "" };
    room.dealer = true;
    room.olderTable = gameserver::OlderTable::B;
    room.table = t::Rules();
    room.table.turnMs = 30000;
    room.table.bots = 1;
    room.table.botDelayMs = 0;
    room.table.handPauseMs = 0;
    options.rooms = { { "Lobby", "default", 50, "" }, room };
    gameserver::GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;

    LegacyConsoleCapture console;
    LegacyServerClient client;
    client.QueueEvents = true;
    client.TunnelFallback = false;
    bool connected = false, signedIn = false, listed = false, joined = false;
    std::vector<LegacyDataObject> heard;
    client.Handlers().ConnectionResult().Add([&](bool success, const std::string&) { connected = success; });
    client.Handlers().SignInResult().Add([&](bool success, const std::string&, const std::string&) { signedIn = success; });
    client.Handlers().RoomList().Add([&](const LegacyRoomTablePtr&) { listed = true; });
    client.Handlers().RoomJoined().Add([&](const LegacyRoomPtr& r) { joined = r->GetName() == "Dealer B"; });
    client.Handlers().ExtensionResponse().Add([&](const std::any& payload, const std::string&) {
        if (const LegacyDataObjectPtr* object = std::any_cast<LegacyDataObjectPtr>(&payload))
            heard.push_back(**object);
    });
    auto await = [&](const std::function<bool()>& done) { return LegacyWaitFor(client, done); };
    client.Connect("127.0.0.1", server.LegacyPort());
    ASSERT_TRUE(await([&] { return connected; }));
    client.SendLogin("Poker", "ann", "pw");
    ASSERT_TRUE(await([&] { return signedIn && listed; }));
    client.JoinRoom(std::string("Dealer B"));
    ASSERT_TRUE(await([&] { return joined; }));
    auto send = [&](const char* command) {
        client.SendExtensionMessage("poker", command, LegacyTable{ { std::string(A2L::KeyCommand), std::string(command) } },
                                    LegacyLiterals::kXmlFormat, client.GetActiveRoomId());
    };
    send(A2L::TC::CmdSitDown2);

    // Her first turn: the table's turn to everyone, then her limits. The clock still stands at 0.
    size_t limitsAt = 0;
    ASSERT_TRUE(await([&] {
        for (size_t i = 0; i < heard.size(); ++i)
            if (t::Text(heard[i], t::TCL::TextZeroAmount) == t::TCL::CmdActionLimits)
                return (limitsAt = i) > 0;
        return false;
    })) << "ann's turn";
    ASSERT_EQ(t::Text(heard[limitsAt - 1], t::TCL::TextZeroAmount), A2L::CmdTurn);
    const double seat = heard[limitsAt - 1].GetNumber(std::string(A2L::Key2));
    // An action of her seat after her limits: only the time-out acts for her.
    auto actedAfter = [&](size_t from, size_t to) {
        for (size_t i = from; i < std::min(to, heard.size()); ++i)
        {
            const std::string command = t::Text(heard[i], t::TCL::TextZeroAmount);
            if ((command == A2L::CmdFold || command == A2L::CmdCall) && heard[i].GetNumber(std::string(A2L::Key2)) == seat)
                return true;
        }
        return false;
    };
    // The snapshot she asks for is answered after whatever the clock's move said: its last
    // part marks the end of what the server had to say.
    auto fence = [&] {
        const size_t from = heard.size();
        send(t::TCL::CmdTableSnapshot);
        size_t end = 0;
        const bool answered = await([&] {
            for (size_t i = from; i < heard.size(); ++i)
                if (t::Text(heard[i], t::TCL::KeyCommand) == t::TCL::CmdTableSnapshot &&
                    t::Text(heard[i], t::TCL::TextZeroAmount) == t::TCL::CmdSnapshotPots)
                    return (end = i + 1) > 0;
            return false;
        });
        EXPECT_TRUE(answered) << "the snapshot";
        return end;
    };

    ASSERT_TRUE(server.AdvanceClock(29999));
    const size_t fenced = fence();
    EXPECT_FALSE(actedAfter(limitsAt + 1, fenced)) << "the turn ran out before 30 s";
    ASSERT_TRUE(server.AdvanceClock(1));
    EXPECT_TRUE(await([&] { return actedAfter(fenced, heard.size()); })) << "the turn did not run out at 30 s";
    server.Stop();
}
