#include "Tools/GameServer/TableA2Speaker.h"

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Legacy/Testing/LegacyTestSupport.h"
#include "Tools/GameServer/DealerScreens.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/Ledger.h"

#include "Tools/GameServer/Dealer/Testing/DealerPlay.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tablea2speakertests
{
namespace A2L = GameLiterals::TableA2;
using gameserver::Card;

std::string Text(const LegacyDataObject& r, const char* key)
{
    const std::string* text = r.GetString(std::string(key));
    return text ? *text : std::string();
}

double Number(const LegacyDataObject& r, const char* key)
{
    return r.GetNumber(std::string(key));
}

bool Has(const LegacyDataObject& r, const char* key)
{
    return r.GetKeys().count(key) != 0;
}

// A replied card's rank and suit texts under two decimal keys, as the dealer's card.
Card CardAt(const LegacyDataObject& r, int key)
{
    for (int rank = 0; rank < 13; ++rank)
        for (int suit = 0; suit < 4; ++suit)
        {
            const Card c = gameserver::MakeCard(rank, suit);
            if (Text(r, std::to_string(key).c_str()) == gameserver::TableA2Speaker::RankName(c) &&
                Text(r, std::to_string(key + 1).c_str()) == gameserver::TableA2Speaker::SuitName(c))
                return c;
        }
    ADD_FAILURE() << "no card under " << key;
    return 0;
}

// What one watcher of a table heard, in order, and where each hand's streets began.
struct Stream
{
    std::vector<LegacyDataObject> replies;
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const LegacyDataObject& r : replies)
            out.push_back(Text(r, A2L::LitEmptyAmount));
        return out;
    }
};

// The stream's promises: hole cards are the watcher's own only, the bet limits come to him
// alone and right after his own turn, each hand's board comes flop, turn card, river, and the
// figures of every bet are the seat's bet this round and its stack.
void ExpectTheTablesOrder(const Stream& stream, int ownSeat, const std::string& who)
{
    SCOPED_TRACE(who);
    std::string street = "none";
    for (size_t i = 0; i < stream.replies.size(); ++i)
    {
        const LegacyDataObject& r = stream.replies[i];
        const std::string command = Text(r, A2L::LitEmptyAmount);
        if (Has(r, A2L::KeyReplyTo))
            continue; // a state request's answers restore, they do not deal
        if (command == A2L::CmdNewHand)
            street = "preflop";
        else if (command == A2L::CmdHoleCards)
            EXPECT_EQ(Number(r, A2L::Key2), ownSeat) << "another seat's hole cards";
        else if (command == A2L::CmdBetLimits)
        {
            ASSERT_GT(i, 0u);
            const LegacyDataObject& before = stream.replies[i - 1];
            EXPECT_EQ(Text(before, A2L::LitEmptyAmount), A2L::CmdTurn) << "the limits follow the turn";
            EXPECT_EQ(Number(before, A2L::Key2), ownSeat) << "only the actor gets his limits";
            EXPECT_GE(Number(r, A2L::Key2), 0.0);
            EXPECT_LE(Number(r, A2L::Key3), Number(r, A2L::Key4));
        }
        else if (command == A2L::CmdFlop)
        {
            EXPECT_EQ(street, "preflop");
            street = "flop";
        }
        else if (command == A2L::CmdTurnCard)
        {
            EXPECT_EQ(street, "flop");
            street = "turn";
        }
        else if (command == A2L::CmdRiver)
        {
            EXPECT_EQ(street, "turn");
            street = "river";
        }
    }
    // Every own turn is answered with limits.
    size_t ownTurns = 0, limits = 0;
    for (const LegacyDataObject& r : stream.replies)
    {
        ownTurns += Text(r, A2L::LitEmptyAmount) == A2L::CmdTurn && Number(r, A2L::Key2) == ownSeat ? 1 : 0;
        limits += Text(r, A2L::LitEmptyAmount) == A2L::CmdBetLimits ? 1 : 0;
    }
    EXPECT_EQ(ownTurns, limits);
}

// A dealer of ann, bob and a bot, its events spoken to ann, bob and cy (watching).
struct Room
{
    Room() : dealer(Rules()), speaker(Rules(), &ledger)
    {
        ledger.SetBalance("ann", 4000);
        dealer.Sit("ann", 1000, false, 0);
        dealer.Sit("bob", 1000, false, 0);
        dealer.Sit("bot1", 1000, true, 0);
        Speak();
    }
    static gameserver::TableRules Rules()
    {
        gameserver::TableRules r;
        r.minBuyIn = 100;
        r.maxBuyIn = 5000;
        r.botDelayMs = 100;
        r.handPauseMs = 1000;
        r.turnMs = 20000;
        r.seed = 7;
        return r;
    }
    void Speak()
    {
        for (const gameserver::DealerEvent& e : dealer.TakeEvents())
            for (gameserver::LegacySpokenReply& r : speaker.Speak(e, { "ann", "bob", "cy" }))
                heard[r.user].replies.push_back(std::move(r.reply));
    }
    // Calls (or checks) for the players, until the street changes or the hand ends.
    void PlayStreet() { dealertesting::PlayStreet(dealer, now, [this] { Speak(); }); }
    gameserver::Ledger ledger;
    gameserver::TableDealer dealer;
    gameserver::TableA2Speaker speaker;
    std::map<std::string, Stream> heard;
    int64_t now = 0;
};

// Ann (2,000 chips) against bob (500) at a dealer of the room's rules, the first hand dealt, each
// event spoken to cy, who watches.
struct HeadsUp
{
    HeadsUp() : dealer(Room::Rules()), speaker(Room::Rules(), &ledger)
    {
        dealer.Sit("ann", 2000, false, 0);
        dealer.Sit("bob", 500, false, 0);
        dealer.Advance(now);
        Speak();
    }
    void Speak()
    {
        for (const gameserver::DealerEvent& e : dealer.TakeEvents())
            for (gameserver::LegacySpokenReply& r : speaker.Speak(e, { "cy" }))
                heard.push_back(std::move(r.reply));
    }
    // Every turn answered alike, the dealer's clock run on while nobody acts, until the hand ends.
    ::testing::AssertionResult PlayOut(gameserver::RequestKind answer)
    {
        for (int step = 0; step < 100 && dealer.InHand(); ++step)
        {
            if (dealer.TurnSeat() >= 0)
            {
                const std::string& name = dealer.Seats()[size_t(dealer.TurnSeat())].name;
                if (!dealer.Act(name, { answer, 0 }, now))
                    return ::testing::AssertionFailure() << "the dealer refused " << name << "'s answer";
            }
            else
                dealer.Advance(now += 5000);
            Speak();
        }
        if (dealer.InHand())
            return ::testing::AssertionFailure() << "the hand did not end";
        return ::testing::AssertionSuccess();
    }
    gameserver::Ledger ledger;
    gameserver::TableDealer dealer;
    gameserver::TableA2Speaker speaker;
    std::vector<LegacyDataObject> heard;
    int64_t now = 0;
};

// The dealer's tables behind the older table's requests, without the wire: a house on its own
// ledger, and what each user hears of it, by user.
struct Screens
{
    Screens()
        : ledger(std::make_shared<gameserver::Ledger>()), house(ledger),
          screens(
              house, *ledger, [](const std::string&, const std::string&, const std::shared_ptr<TypedObject>&) {},
              [this](const std::string& user, const LegacyDataObject& reply) { heard[user].push_back(reply); })
    {
    }
    std::shared_ptr<gameserver::Ledger> ledger;
    gameserver::TableHouse house;
    std::map<std::string, std::vector<LegacyDataObject>> heard;
    gameserver::DealerScreens screens;
};
} // namespace tablea2speakertests

TEST(DealerTableA2Speaker, CardsTravelAsTheTablesCardNames)
{
    using S = gameserver::TableA2Speaker;
    struct Case
    {
        int rank, suit; // the dealer's: 0 the two ... 12 the ace; clubs, diamonds, hearts, spades
        const char* rankName;
        const char* suitName;
        int32_t rankNumber, suitNumber;
    };
    const Case cases[] = {
        { 0, 0, "2", "c", 2, 2 },   { 8, 1, "10", "d", 10, 3 }, { 9, 2, "J", "h", 11, 1 },
        { 10, 3, "Q", "s", 12, 0 }, { 11, 0, "K", "c", 13, 2 }, { 12, 3, "A", "s", 14, 0 },
    };
    for (const Case& c : cases)
    {
        const gameserver::Card card = gameserver::MakeCard(c.rank, c.suit);
        SCOPED_TRACE(std::string(c.rankName) + c.suitName);
        EXPECT_EQ(S::RankName(card), c.rankName);
        EXPECT_EQ(S::SuitName(card), c.suitName);
        EXPECT_EQ(S::RankNumber(card), c.rankNumber);
        EXPECT_EQ(S::SuitNumber(card), c.suitNumber);
        EXPECT_EQ(S::CardObjectName(card), std::string(c.rankName) + c.suitName);
    }
}

// The top-up amounts a seated reply offers all raise the stack, up to the top buy-in and what the
// wallet covers; none at all when no top-up can raise it (the table then shows no top-up panel).
TEST(DealerTableA2Speaker, ASeatIsOfferedOnlyTopUpsThatRaiseItsStack)
{
    namespace t = tablea2speakertests;
    namespace A2L = t::A2L;
    struct Case
    {
        const char* what;
        int64_t chips, wallet;
        const char* offered;
    };
    const Case cases[] = {
        { "room to the top", 1000, 4000, "2330*3660*5000" },
        { "the wallet reaches less than the top", 1000, 1500, "1500*2000*2500" },
        { "at the top buy-in", 5000, 5000, "" },
        { "an empty wallet", 1000, 0, "" },
        { "too little room for three amounts", 4998, 100, "" },
        { "the bottom buy-in", 100, 100000, "1730*3360*5000" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gameserver::Ledger ledger;
        ledger.SetBalance("ann", c.wallet);
        const gameserver::TableA2Speaker speaker(t::Room::Rules(), &ledger);
        const LegacyDataObject seated = speaker.Seated("ann", c.chips, 0);
        EXPECT_EQ(t::Text(seated, A2L::KeyBuyInOptions), c.offered);
    }
}

TEST(DealerTableA2Speaker, AHandIsSpokenInTheTablesOrderWithItsFiguresAndTheStateRestoresIt)
{
    namespace t = tablea2speakertests;
    namespace A2L = t::A2L;
    t::Room room;
    // Seated replies carry the name, chips, seat text, balance and the three buy-ins.
    ASSERT_GE(room.heard["cy"].replies.size(), 3u);
    const LegacyDataObject& seated = room.heard["cy"].replies[0];
    EXPECT_EQ(t::Text(seated, A2L::LitEmptyAmount), A2L::CmdSeated);
    EXPECT_EQ(t::Text(seated, A2L::KeySeatEvent), A2L::CmdSitDownReply);
    EXPECT_EQ(t::Text(seated, A2L::Key2), "ann");
    EXPECT_EQ(t::Number(seated, A2L::Key4), 1000.0);
    EXPECT_EQ(t::Text(seated, A2L::Key5), "0");
    EXPECT_EQ(t::Number(seated, A2L::Key8), 4000.0);
    EXPECT_EQ(t::Text(seated, A2L::KeyBuyInOptions), "2330*3660*5000");

    room.dealer.Advance(0);
    room.Speak();
    room.PlayStreet();
    ASSERT_EQ(room.dealer.CurrentStreet(), gameserver::Street::Flop);
    // Mid-hand the state answers restore the hand, the board and the pots.
    const std::vector<LegacyDataObject> state = room.speaker.State(room.dealer);
    ASSERT_EQ(state.size(), 6u); // three seats, the hand, the board, the pots
    for (size_t i = 3; i < state.size(); ++i)
        EXPECT_EQ(t::Text(state[i], A2L::KeyReplyTo), A2L::CmdTableState);
    EXPECT_EQ(t::Text(state[3], A2L::LitEmptyAmount), A2L::CmdNewHand);
    EXPECT_EQ(t::Text(state[3], A2L::Key2), std::to_string(room.dealer.Button()));
    EXPECT_EQ(t::Text(state[4], A2L::LitEmptyAmount), A2L::CmdStateBoard);
    const LegacyDataObjectPtr board = state[4].GetObject(std::string(A2L::Key2));
    ASSERT_TRUE(board);
    ASSERT_EQ(board->GetCount(), 6);
    for (int i = 0; i < 3; ++i)
    {
        const gameserver::Card c = room.dealer.Board()[size_t(i)];
        EXPECT_EQ(board->GetNumber(std::to_string(2 + 2 * i)), gameserver::TableA2Speaker::RankNumber(c));
        EXPECT_EQ(board->GetNumber(std::to_string(3 + 2 * i)), gameserver::TableA2Speaker::SuitNumber(c));
    }
    EXPECT_EQ(t::Text(state[5], A2L::LitEmptyAmount), A2L::CmdStatePots);
    const std::vector<int64_t> pots = room.dealer.CollectedPots();
    ASSERT_EQ(t::Number(state[5], A2L::Key2), double(pots.size()));
    EXPECT_EQ(t::Number(state[5], "3"), double(pots[0]));

    for (int street = 0; street < 4 && room.dealer.InHand(); ++street)
        room.PlayStreet();
    ASSERT_FALSE(room.dealer.InHand());
    const std::vector<gameserver::HandRecord> records = room.dealer.TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    const gameserver::HandRecord& record = records[0];

    t::ExpectTheTablesOrder(room.heard["ann"], 0, "ann");
    t::ExpectTheTablesOrder(room.heard["bob"], 1, "bob");
    t::ExpectTheTablesOrder(room.heard["cy"], -1, "cy");
    // The watcher's board is the dealt one; each seat's last figures put in what it contributed.
    const t::Stream& cy = room.heard["cy"];
    std::vector<gameserver::Card> seen;
    std::map<int, double> lastStack;
    double won = 0.0;
    for (const LegacyDataObject& r : cy.replies)
    {
        const std::string command = t::Text(r, A2L::LitEmptyAmount);
        if (command == A2L::CmdFlop)
            for (int i = 0; i < 3; ++i)
                seen.push_back(t::CardAt(r, 2 + 2 * i));
        else if (command == A2L::CmdTurnCard || command == A2L::CmdRiver)
            seen.push_back(t::CardAt(r, 2));
        else if (command == A2L::CmdBet || command == A2L::CmdCall || command == A2L::CmdBetPlaced || command == A2L::CmdAllIn)
            lastStack[int(t::Number(r, A2L::Key2))] = t::Number(r, A2L::Key4);
        else if (command == A2L::CmdWinner)
        {
            const LegacyDataObjectPtr detail = r.GetObject(std::string(A2L::Key2));
            ASSERT_TRUE(detail);
            const int seat = int(detail->GetNumber(A2L::Key4));
            won += detail->GetNumber(A2L::KeyWinAmount);
            // The table shows the winner reply's jackpot from then on: the house's, not a zero.
            EXPECT_EQ(t::Number(r, A2L::Key4), double(gameserver::kHouseJackpot));
            EXPECT_EQ(detail->GetNumber(A2L::Key5), double(record.stacksAfter[size_t(seat)]));
            EXPECT_EQ(detail->GetNumber(A2L::Key2), 3.0) << "pot 0's key";
            const std::string* hand = detail->GetString(std::string(A2L::Key3));
            ASSERT_TRUE(hand && !hand->empty());
            EXPECT_GE((*hand)[0], '0');
            EXPECT_LE((*hand)[0], '9');
            // The best cards by the names the table gives its card images.
            const std::string* best = detail->GetString(std::string(A2L::KeyBestCards));
            ASSERT_TRUE(best);
            ASSERT_GT(best->size(), 4u);
            EXPECT_EQ(std::count(best->begin(), best->end(), ' '), 5);
        }
        else if (command == A2L::CmdRoundEnd)
            won += t::Number(r, A2L::Key4);
    }
    EXPECT_EQ(seen, record.board);
    for (const auto& [seat, stack] : lastStack)
        EXPECT_EQ(stack, double(1000 - record.contributions[size_t(seat)])) << seat;
    int64_t paid = 0;
    for (const gameserver::PotPayout& p : record.payouts)
        paid += p.amount;
    EXPECT_EQ(won, double(paid));
}

// Table A2 over the older protocol on 127.0.0.1: the sit-down gets the balance then the seat
// at the room's top buy-in, hands are played by call requests, each own turn brings the
// limits, a mid-hand state request restores the board and the pots, and the ledger pays.
TEST(DealerTableA2Speaker, AnOlderClientPlaysDealerHandsOverTheWire)
{
    namespace t = tablea2speakertests;
    namespace A2L = t::A2L;
    gameserver::GameServerOptions options;
    options.port = 0;
    options.legacyPort = 0;
    gameserver::RoomConfig room{ "Dealer A2", "tables", 9, "" };
    room.dealer = true;
    room.table.bots = 2;
    room.table.botDelayMs = 0;
    room.table.handPauseMs = 0;
    room.table.turnMs = 600000;
    // A seed whose hands leave ann a stack when she drops, so its return to the ledger shows.
    room.table.seed = 4;
    options.rooms = { { "Lobby", "default", 50, "" }, room };
    gameserver::GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;

    LegacyConsoleCapture console;
    LegacyServerClient client;
    client.QueueEvents = true;
    client.TunnelFallback = false;
    bool connected = false, signedIn = false, listed = false, joined = false;
    t::Stream heard;
    client.Handlers().ConnectionResult().Add([&](bool success, const std::string&) { connected = success; });
    client.Handlers().SignInResult().Add([&](bool success, const std::string&, const std::string&) { signedIn = success; });
    client.Handlers().RoomList().Add([&](const LegacyRoomTablePtr&) { listed = true; });
    client.Handlers().RoomJoined().Add([&](const LegacyRoomPtr& r) { joined = r->GetName() == "Dealer A2"; });
    client.Handlers().ExtensionResponse().Add([&](const std::any& payload, const std::string&) {
        if (const LegacyDataObjectPtr* object = std::any_cast<LegacyDataObjectPtr>(&payload))
            heard.replies.push_back(**object);
    });
    // Waits bounded generously in real time: a loaded machine under sanitizers is slow.
    auto await = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 12; ++i)
            if (LegacyWaitFor(client, done))
                return true;
        return false;
    };
    client.Connect("127.0.0.1", server.LegacyPort());
    ASSERT_TRUE(await([&] { return connected; }));
    client.SendLogin("Poker", "ann", "pw");
    ASSERT_TRUE(await([&] { return signedIn && listed; })) << "the room is joined by its name from the list";
    client.JoinRoom(std::string("Dealer A2"));
    ASSERT_TRUE(await([&] { return joined; }));
    const std::string xml = LegacyLiterals::kXmlFormat;
    auto send = [&](const std::string& command, LegacyTable params) {
        client.SendExtensionMessage("poker", command, params, xml, client.GetActiveRoomId());
    };
    heard.replies.clear();
    send(A2L::TC::CmdSitDown2, { { std::string(A2L::KeyCommand), std::string(A2L::TC::CmdSitDown2) }, { std::string(A2L::KeyTableRef), std::string("1") } });
    auto ownSeated = [&] {
        for (const LegacyDataObject& r : heard.replies)
            if (t::Text(r, A2L::LitEmptyAmount) == A2L::CmdSeated && t::Text(r, A2L::Key2) == "ann")
                return true;
        return false;
    };
    ASSERT_TRUE(await(ownSeated));
    ASSERT_EQ(t::Text(heard.replies[0], A2L::LitEmptyAmount), A2L::CmdBalance) << "the balance comes before the seat";
    EXPECT_EQ(t::Number(heard.replies[0], A2L::Key2), 10000.0);
    int seat = -1;
    for (const LegacyDataObject& r : heard.replies)
        if (t::Text(r, A2L::LitEmptyAmount) == A2L::CmdSeated && t::Text(r, A2L::Key2) == "ann")
        {
            EXPECT_EQ(t::Number(r, A2L::Key4), 2000.0);
            EXPECT_EQ(t::Number(r, A2L::Key8), 8000.0);
            seat = std::stoi(t::Text(r, A2L::Key5));
        }
    ASSERT_GE(seat, 0);

    // Plays: a call at every own turn (a raise of the smallest size once), a state request at
    // the first own turn after the flop.
    size_t answered = 0;
    bool stateAsked = false, raised = false;
    size_t stateAt = 0;
    auto handsEnded = [&] { return server.TableHands("Dealer A2").size(); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (handsEnded() < 3 && std::chrono::steady_clock::now() < deadline)
    {
        // The next own turn with its limits.
        const bool turned = await([&] {
            for (size_t i = answered; i + 1 < heard.replies.size(); ++i)
                if (t::Text(heard.replies[i + 1], A2L::LitEmptyAmount) == A2L::CmdBetLimits)
                    return true;
            return handsEnded() >= 3;
        });
        ASSERT_TRUE(turned);
        if (handsEnded() >= 3)
            break;
        size_t limitsAt = answered;
        while (t::Text(heard.replies[limitsAt + 1], A2L::LitEmptyAmount) != A2L::CmdBetLimits)
            ++limitsAt;
        const LegacyDataObject limits = heard.replies[limitsAt + 1];
        answered = limitsAt + 2;
        bool flopSeen = false;
        for (size_t i = answered; i-- > 0;)
        {
            const std::string command = t::Text(heard.replies[i], A2L::LitEmptyAmount);
            if (command == A2L::CmdNewHand)
                break;
            flopSeen = flopSeen || command == A2L::CmdFlop;
        }
        if (flopSeen && !stateAsked)
        {
            stateAsked = true;
            stateAt = heard.replies.size();
            send(A2L::CmdTableState, { { std::string(A2L::KeyTableRef), std::string("1") } });
            ASSERT_TRUE(await([&] { return heard.replies.size() >= stateAt + 3 + 3; }));
            answered = heard.replies.size();
        }
        if (!raised && t::Number(limits, A2L::Key3) > 0)
        {
            raised = true;
            namespace FR = GameLiterals::FifthRoom;
            send(FR::kTokenFormBetCommand, { { std::string(FR::kKeyCommand), std::string(FR::kTokenFormBetCommand) },
                                             { std::string(FR::kKeyAmountTokenForm), t::Number(limits, A2L::Key3) } });
        }
        else
            send(A2L::KeyAction, { { std::string(A2L::KeyCommand), std::string(A2L::KeyAction) },
                                   { std::string(A2L::KeyBetAmount), t::Number(limits, A2L::Key2) },
                                   { std::string(A2L::KeyActionCode), std::string(A2L::ActionCall) } });
    }
    ASSERT_GE(handsEnded(), 3u);
    EXPECT_TRUE(raised);
    ASSERT_TRUE(stateAsked);
    // The state answers: the seats, then the hand, the board so far and the pots.
    std::vector<LegacyDataObject> state;
    for (size_t i = stateAt; i < heard.replies.size(); ++i)
        if (t::Text(heard.replies[i], A2L::KeyReplyTo) == A2L::CmdTableState)
            state.push_back(heard.replies[i]);
    ASSERT_EQ(state.size(), 3u);
    EXPECT_EQ(t::Text(state[0], A2L::LitEmptyAmount), A2L::CmdNewHand);
    EXPECT_EQ(t::Text(state[1], A2L::LitEmptyAmount), A2L::CmdStateBoard);
    EXPECT_GE(state[1].GetObject(std::string(A2L::Key2))->GetCount(), 6);
    EXPECT_EQ(t::Text(state[2], A2L::LitEmptyAmount), A2L::CmdStatePots);
    double lastPot = -1.0;
    for (size_t i = 0; i < stateAt; ++i)
        if (t::Text(heard.replies[i], A2L::LitEmptyAmount) == A2L::CmdPots)
            lastPot = t::Number(heard.replies[i], "3");
    EXPECT_EQ(t::Number(state[2], "3"), lastPot);

    t::ExpectTheTablesOrder(heard, seat, "ann");
    // Every record adds up, and ann's chips are her balance plus her last stack.
    const std::vector<gameserver::HandRecord> hands = server.TableHands("Dealer A2");
    for (const gameserver::HandRecord& h : hands)
    {
        const int64_t contributed = std::accumulate(h.contributions.begin(), h.contributions.end(), int64_t(0));
        int64_t paid = 0;
        for (const gameserver::PotPayout& p : h.payouts)
            paid += p.amount;
        EXPECT_EQ(contributed, std::accumulate(h.pots.begin(), h.pots.end(), int64_t(0)) + h.returned);
        EXPECT_EQ(contributed, paid + h.returned);
    }
    EXPECT_EQ(server.Balance("ann"), 8000);
    // Dropped, she folds at her turn and her stack comes back to the ledger after the hand.
    client.Disconnect();
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (server.Balance("ann") == 8000 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(server.Balance("ann"), 8000);
    server.Stop();
}

// The lobby's join by id into a room whose table has seated players (a dealer room's bots)
// lists them after the joining user, each at his seat with his chips and balance: the table
// shows them from the list. A room nobody sits at lists the joining user alone.
TEST(DealerTableA2Speaker, TheJoinByIdListsThePlayersSeatedAtTheRoomsTable)
{
    namespace LL = GameLiterals::Lobby;
    gameserver::GameExtension extension;
    extension.SetSeatedLookup([](const std::string& room) {
        std::vector<gameserver::LobbySeatedPlayer> seated;
        if (room == "Royal Flush")
            seated = { { "bot1@Royal Flush", 0, 1990, 8000 }, { "bot2@Royal Flush", 3, 2010, 7500 } };
        return seated;
    });
    struct Case
    {
        const char* id;
        std::vector<std::vector<std::string>> groups; // seat, name, chips, balance
    };
    const Case cases[] = {
        { "101", { { "1", "ann", "10000", "10000" }, { "0", "bot1@Royal Flush", "1990", "8000" }, { "3", "bot2@Royal Flush", "2010", "7500" } } },
        { "102", { { "1", "ann", "10000", "10000" } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const std::vector<LegacyDataObject> replies = extension.ObjectReplies("ann", LL::kJoinReply, { { LL::kRoomIdKey, c.id } });
        ASSERT_FALSE(replies.empty());
        ASSERT_EQ(tablea2speakertests::Text(replies[0], GameLiterals::Server::kReplyCommandKey), LL::kRoomPlayersCommand);
        const LegacyDataObjectPtr players = replies[0].GetObject(std::string(LL::kRankAliasTarget));
        ASSERT_TRUE(players);
        ASSERT_EQ(players->GetCount() / LL::kPlayerGroupSize, int32_t(c.groups.size()));
        for (size_t g = 0; g < c.groups.size(); ++g)
        {
            const int32_t base = LL::kPlayerGroupSize * int32_t(g);
            const int32_t keys[4] = { 2, 3, 4, 7 };
            for (size_t k = 0; k < 4; ++k)
                EXPECT_EQ(tablea2speakertests::Text(*players, std::to_string(base + keys[k]).c_str()), c.groups[g][k]) << "group " << g << ", key " << keys[k];
        }
    }
}

// The bots sit under plain names, unique at their table, and are sent so: the table state's
// seated reply of each names "bot1", "bot2" (no room in the name) with the balance of the room's
// account of that bot, which its buy-in left; two rooms' "bot1" keep two balances, and none is
// kept under the plain name. A player signed in under a bot's name is refused that room's seat.
TEST(DealerTableA2Speaker, TheBotsAreSentUnderPlainNamesWhileTheirMoneyIsTheRoomsAccount)
{
    namespace t = tablea2speakertests;
    namespace A2L = t::A2L;
    auto ledger = std::make_shared<gameserver::Ledger>();
    gameserver::TableHouse house(ledger);
    gameserver::TableRules rules = t::Room::Rules();
    rules.bots = 2;
    rules.maxBuyIn = 3000;
    ASSERT_TRUE(house.AddTable("Dealer 1", rules, 0));
    rules.maxBuyIn = 2000;
    ASSERT_TRUE(house.AddTable("Dealer 2", rules, 0));
    std::map<std::string, std::vector<LegacyDataObject>> heard;
    gameserver::DealerScreens screens(
        house, *ledger, [](const std::string&, const std::string&, const std::shared_ptr<TypedObject>&) {},
        [&](const std::string& user, const LegacyDataObject& reply) { heard[user].push_back(reply); });
    const std::string seated = gameserver::OlderTableWords::For(gameserver::OlderTable::A2).seatedCommand;
    struct Case
    {
        const char* room;
        int64_t buyIn;
    };
    const Case cases[] = { { "Dealer 1", 3000 }, { "Dealer 2", 2000 } };
    constexpr int64_t kStart = gameserver::Ledger::kDefaultBalance;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.room);
        heard.clear();
        ASSERT_TRUE(screens.LegacyRequest("ann", c.room, A2L::CmdTableState, {}, 0));
        std::map<std::string, double> sent; // name as sent, balance as sent
        for (const LegacyDataObject& r : heard["ann"])
            if (t::Text(r, A2L::LitEmptyAmount) == seated)
                sent[t::Text(r, A2L::Key2)] = t::Number(r, A2L::Key8);
        EXPECT_EQ(sent, (std::map<std::string, double>{ { "bot1", double(kStart - c.buyIn) }, { "bot2", double(kStart - c.buyIn) } }));
        for (const char* bot : { "bot1", "bot2" })
        {
            EXPECT_EQ(house.Account(c.room, bot), std::string(bot) + "@" + c.room);
            EXPECT_EQ(ledger->History(house.Account(c.room, bot)), (std::vector<int64_t>{ kStart, kStart - c.buyIn })) << bot << ": the buy-in left the room's account";
        }
        EXPECT_EQ(house.Sit(c.room, "bot1", 500, 0), -1) << "a player under a bot's name";
    }
    EXPECT_EQ(ledger->History("bot1"), std::vector<int64_t>{ kStart }) << "no money moved under the plain name";
}

// Table A2's requests in a dealer room, without the wire: the refusals are notices, the auto
// action checks when free and folds otherwise, the top-up arms and disarms, and a three-card
// room is not this table's.
TEST(DealerTableA2Speaker, TheOlderTablesRequestsAreAnsweredOrRefusedAsNotices)
{
    namespace t = tablea2speakertests;
    namespace A2L = t::A2L;
    t::Screens room;
    const std::shared_ptr<gameserver::Ledger>& ledger = room.ledger;
    gameserver::TableHouse& house = room.house;
    gameserver::DealerScreens& screens = room.screens;
    std::map<std::string, std::vector<LegacyDataObject>>& heard = room.heard;
    ledger->SetBalance("poor", 50);
    gameserver::TableRules rules = t::Room::Rules();
    rules.bots = 1;
    ASSERT_TRUE(house.AddTable("Dealer A2", rules, 0));
    rules.kind = gameserver::TableKind::ThreeCard;
    ASSERT_TRUE(house.AddTable("Dealer 3", rules, 0));
    using Fields = std::map<std::string, std::string>;
    auto ask = [&](const std::string& user, const std::string& command, const Fields& fields, int64_t now) {
        heard[user].clear();
        return screens.LegacyRequest(user, "Dealer A2", command, fields, now);
    };
    auto notice = [&](const std::string& user) {
        for (const LegacyDataObject& r : heard[user])
            if (t::Text(r, A2L::LitEmptyAmount) == A2L::CmdNotice)
                return t::Text(r, A2L::Key2);
        return std::string();
    };
    EXPECT_FALSE(screens.LegacyRequest("ann", "Dealer 3", A2L::TC::CmdSitDown2, {}, 0)) << "a three-card room";
    EXPECT_FALSE(screens.LegacyRequest("ann", "Nowhere", A2L::TC::CmdSitDown2, {}, 0));
    // Under the bottom buy-in: the balance, then the refusal as a seat event.
    ASSERT_TRUE(ask("poor", A2L::TC::CmdSitDown2, {}, 0));
    ASSERT_GE(heard["poor"].size(), 2u); // then the bot's seat, spoken to the new watcher
    EXPECT_EQ(t::Text(heard["poor"][0], A2L::LitEmptyAmount), A2L::CmdBalance);
    EXPECT_EQ(t::Text(heard["poor"][1], A2L::KeySeatEvent), A2L::CmdSitDownReply);
    EXPECT_EQ(notice("poor"), A2L::TextSitRefused);
    EXPECT_EQ(ledger->Balance("poor"), 50);
    ASSERT_TRUE(ask("ann", A2L::TC::CmdSitDown2, {}, 0));
    EXPECT_EQ(ledger->Balance("ann"), gameserver::Ledger::kDefaultBalance - 5000) << "the top buy-in";

    // Requests that the dealer refuses, or that name nothing it knows, get the refusal notice.
    namespace FR = GameLiterals::FifthRoom;
    struct Case
    {
        const char* command;
        Fields fields;
    };
    const Case refused[] = {
        { A2L::KeyAction, { { A2L::KeyActionCode, "x" } } },
        { A2L::KeyAction, {} },
        { FR::kTokenFormBetCommand, { { FR::kKeyAmountTokenForm, "-20" } } },
        { FR::kTokenFormBetCommand, { { FR::kKeyAmountTokenForm, "12abc" } } },
        { A2L::KeyAction, { { A2L::KeyActionCode, A2L::ActionCall } } }, // not her turn: no hand yet
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(ask("ann", c.command, c.fields, 0));
        EXPECT_EQ(notice("ann"), "action_refused");
    }
    // The top-up: armed with an amount, disarmed with 0.
    ASSERT_TRUE(ask("ann", A2L::TC::CmdAutoTopUp, { { A2L::TC::KeyTopUpOn, "1" }, { A2L::TC::KeyTopUpAmount, "3000" } }, 0));
    ASSERT_FALSE(heard["ann"].empty());
    EXPECT_EQ(t::Text(heard["ann"][0], A2L::LitEmptyAmount), A2L::CmdTopUpArmed);
    ASSERT_TRUE(ask("ann", A2L::TC::CmdAutoTopUp, { { A2L::TC::KeyTopUpOn, "0" }, { A2L::TC::KeyTopUpAmount, "0" } }, 0));
    ASSERT_FALSE(heard["ann"].empty());
    EXPECT_EQ(t::Text(heard["ann"][0], A2L::KeyReplyTo), A2L::CmdReplyIgnoredB);

    // The auto action at her turn: a check when it is free, else a fold.
    int64_t now = 0;
    const gameserver::TableDealer& dealer = *house.Dealer("Dealer A2");
    const int seat = dealer.SeatOf("ann");
    for (int i = 0; i < 200 && dealer.TurnSeat() != seat; ++i)
        screens.Tick(now += 100);
    ASSERT_EQ(dealer.TurnSeat(), seat);
    const bool free = dealer.OptionsFor(seat).canCheck;
    const size_t acted = house.Hands("Dealer A2").size();
    ASSERT_TRUE(ask("ann", A2L::CmdAutoAction, {}, now));
    EXPECT_EQ(notice("ann"), "");
    bool sawOwn = false;
    for (const LegacyDataObject& r : heard["ann"])
        if ((t::Text(r, A2L::LitEmptyAmount) == A2L::CmdFold || t::Text(r, A2L::LitEmptyAmount) == A2L::CmdCall) && t::Number(r, A2L::Key2) == seat)
        {
            sawOwn = true;
            EXPECT_EQ(t::Text(r, A2L::LitEmptyAmount), free ? A2L::CmdCall : A2L::CmdFold);
        }
    EXPECT_TRUE(sawOwn);
    EXPECT_GE(house.Hands("Dealer A2").size(), acted);
}

// Table A2 offers a broke seat no rebuy: a player whose chips run out stands up as the hand that
// emptied her seat ends, before the next one is dealt, and hears it (her own stand-up, the seat
// event the table frees the seat by); the house does not refill her. What her balance holds
// seats her again, the balance told first as on any sit-down. The clock is the test's.
TEST(DealerTableA2Speaker, APlayerLeftWithoutChipsStandsUpAsTheHandEndsAndSitsAgainFromHerBalance)
{
    namespace t = tablea2speakertests;
    namespace A2L = t::A2L;
    t::Screens tables;
    const std::shared_ptr<gameserver::Ledger>& ledger = tables.ledger;
    gameserver::TableHouse& house = tables.house;
    gameserver::DealerScreens& screens = tables.screens;
    std::vector<LegacyDataObject>& heard = tables.heard["ann"];
    ledger->SetBalance("ann", 300);
    gameserver::TableRules rules = t::Room::Rules();
    rules.maxBuyIn = 100;
    rules.smallBlind = 10;
    rules.bigBlind = 20;
    rules.bots = 2; // the table deals on without her
    const std::string room = "Dealer A2";
    ASSERT_TRUE(house.AddTable(room, rules, 0));
    int64_t now = 0;
    ASSERT_TRUE(screens.LegacyRequest("ann", room, A2L::TC::CmdSitDown2, {}, now));
    const gameserver::TableDealer& dealer = *house.Dealer(room);
    const int seat = dealer.SeatOf("ann");
    ASSERT_GE(seat, 0);
    EXPECT_EQ(ledger->Balance("ann"), 200);
    auto brokeHand = [&]() -> int {
        for (const gameserver::HandRecord& hand : house.Hands(room))
            if (size_t(seat) < hand.stacksAfter.size() && hand.stacksAfter[size_t(seat)] == 0)
                return hand.handNumber;
        return -1;
    };
    // All in at each of her turns until a hand leaves her without chips.
    for (int step = 0; step < 100000 && brokeHand() < 0; ++step)
    {
        now += 100;
        if (dealer.InHand() && dealer.TurnSeat() == seat && !house.Act(room, "ann", { gameserver::RequestKind::AllIn, 0 }, now))
        {
            ASSERT_TRUE(house.Act(room, "ann", { gameserver::RequestKind::Call, 0 }, now));
        }
        screens.Tick(now);
    }
    const int broke = brokeHand();
    ASSERT_GE(broke, 0) << "she never went broke";
    heard.clear();
    // The table goes on: she is stood up by the time another hand begins.
    for (int step = 0; step < 1000 && dealer.SeatOf("ann") >= 0 && dealer.HandNumber() == broke; ++step)
        screens.Tick(now += 100);
    EXPECT_EQ(dealer.SeatOf("ann"), -1) << "her empty seat was still held when the next hand came";
    EXPECT_EQ(dealer.HandNumber(), broke) << "a hand was dealt while she sat without chips";
    int standUps = 0;
    for (const LegacyDataObject& r : heard)
        if (t::Text(r, A2L::KeySeatEvent) == A2L::CmdStandUp)
        {
            EXPECT_EQ(t::Text(r, A2L::Key4), "ann");
            ++standUps;
        }
    EXPECT_EQ(standUps, 1) << "she was not told of her stand-up";
    EXPECT_EQ(ledger->Balance("ann"), 200) << "nothing given back, nothing refilled";

    // A free seat's tap: the balance, then the seat at the buy-in it covers.
    heard.clear();
    ASSERT_TRUE(screens.LegacyRequest("ann", room, A2L::TC::CmdSitDown2, {}, now));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(t::Text(heard[0], A2L::LitEmptyAmount), A2L::CmdBalance);
    EXPECT_EQ(t::Number(heard[0], A2L::Key2), 200.0);
    bool seated = false;
    for (const LegacyDataObject& r : heard)
        if (t::Text(r, A2L::LitEmptyAmount) == A2L::CmdSeated && t::Text(r, A2L::Key2) == "ann")
        {
            seated = true;
            EXPECT_EQ(t::Number(r, A2L::Key4), 100.0);
        }
    EXPECT_TRUE(seated);
    EXPECT_GE(dealer.SeatOf("ann"), 0);
    EXPECT_EQ(ledger->Balance("ann"), 100);
}

// An all in that nobody can call in full: what the shorter stack could not match goes back to
// the seat as the betting closes, before the board, so the chips are never neither in the pot
// nor in front of anyone while the board runs out.
TEST(DealerTableA2Speaker, AnUncalledAllInGoesBackToItsSeatBeforeTheBoard)
{
    namespace t = tablea2speakertests;
    namespace A2L = t::A2L;
    t::HeadsUp table;
    const gameserver::TableDealer& dealer = table.dealer;
    const std::vector<LegacyDataObject>& heard = table.heard;
    ASSERT_TRUE(dealer.InHand());
    ASSERT_TRUE(table.PlayOut(gameserver::RequestKind::AllIn));
    const int annSeat = dealer.SeatOf("ann");
    size_t returnedAt = heard.size(), flopAt = heard.size();
    for (size_t i = 0; i < heard.size(); ++i)
    {
        const std::string command = t::Text(heard[i], A2L::LitEmptyAmount);
        if (command == A2L::CmdFlop && flopAt == heard.size())
            flopAt = i;
        // A bet reply of no bet (the blinds are bets): the stack alone.
        if (command == A2L::CmdBet && int(t::Number(heard[i], A2L::Key2)) == annSeat && t::Number(heard[i], A2L::Key3) == 0.0 &&
            returnedAt == heard.size())
        {
            EXPECT_EQ(t::Number(heard[i], A2L::Key4), 1500.0) << "the stack with the uncalled 1,500 back";
            returnedAt = i;
        }
    }
    ASSERT_LT(returnedAt, heard.size()) << "the seat's chips were never shown with the returned bet";
    EXPECT_LT(returnedAt, flopAt);
}

// Once a betting round closes with nobody left who can bet (every seat in the hand all in but one
// at most), the seats' hands are turned up (the showdown reply, every seat in the hand with its
// cards as dealt) before the next board card; a hand bet to the river shows them only at its end.
TEST(DealerTableA2Speaker, HandsAllInTurnUpBeforeTheBoardRunsOut)
{
    namespace t = tablea2speakertests;
    namespace A2L = t::A2L;
    struct Case
    {
        const char* name;
        gameserver::RequestKind answer;
        const char* shownBefore; // the board reply the first showdown reply comes before
    };
    const Case cases[] = {
        { "all in before the flop", gameserver::RequestKind::AllIn, A2L::CmdFlop },
        { "called to the river", gameserver::RequestKind::Call, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        t::HeadsUp table;
        const gameserver::TableDealer& dealer = table.dealer;
        const std::vector<LegacyDataObject>& heard = table.heard;
        ASSERT_TRUE(dealer.InHand());
        std::map<int, std::vector<gameserver::Card>> dealt;
        for (const char* name : { "ann", "bob" })
            dealt[dealer.SeatOf(name)] = dealer.Seats()[size_t(dealer.SeatOf(name))].hole;
        ASSERT_TRUE(table.PlayOut(c.answer));
        size_t shownAt = heard.size(), boardAt = heard.size(), riverAt = heard.size();
        for (size_t i = 0; i < heard.size(); ++i)
        {
            const std::string command = t::Text(heard[i], A2L::LitEmptyAmount);
            if (command == A2L::CmdShowdown && shownAt == heard.size())
                shownAt = i;
            if (c.shownBefore != nullptr && command == c.shownBefore && boardAt == heard.size())
                boardAt = i;
            if (command == A2L::CmdRiver)
                riverAt = i;
        }
        ASSERT_LT(riverAt, heard.size()) << "the board never ran out";
        ASSERT_LT(shownAt, heard.size()) << "no hand was shown";
        if (c.shownBefore == nullptr)
        {
            EXPECT_GT(shownAt, riverAt) << "hands shown while the betting was open";
            continue;
        }
        EXPECT_LT(shownAt, boardAt) << "the board ran out to hands face down";
        const LegacyDataObjectPtr records = heard[shownAt].GetObject(A2L::Key2);
        ASSERT_TRUE(records);
        std::map<int, std::vector<gameserver::Card>> shown;
        for (int a = 2; a < records->GetCount() - 2; a += 5)
            shown[int(t::Number(*records, std::to_string(a).c_str()))] = { t::CardAt(*records, a + 1), t::CardAt(*records, a + 3) };
        EXPECT_EQ(shown, dealt);
    }
}
