// The newer server's second table and three-card screens played against the local game server's
// dealer on the game road: each road taps its way from the home screen to a dealer room of its
// table, sits down, plays hand after hand with the table's own controls (each turn once the table
// shows it, GameRoad.h's dealer roads) and checks the hands he played, his seat's stack labels and
// the ledger; each screen's first dealer hand's result matches its reference.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Game/Home/HomeScreenScene.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/Tables/ThreeCardScreen/ThreeCardScreenScene.h"
#include "Game/Tables/PokerScreen/TableViewsScene.h"
#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/Dealer/ThreeCardRules.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameWebService/GameWebService.h"
#include "Tools/GameWebService/LobbyAnswers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace dealertableroads
{
namespace road = gamescreenstests;

// The second table's road: its dealer room (the table list's "Second table", at its record's
// stakes, two seeded bots), the free seat the player taps, and his turns, played in turn by the
// plays of kSecondTablePlays: call, a raise (the raise button, the slider a tenth along, confirm),
// fold, call.
constexpr const char kSecondTableRoom[] = "Second table";
constexpr int32_t kSecondTableTappedSeat = 4;
constexpr int kSecondTableHands = 5;
// The screen points (640 x 480 from the top left) of the action panel's buttons (fold, check or
// call, raise) and of the raise panel's slider a tenth along and its confirm, as the second
// table's scene lays them out.
constexpr const char* kSecondTableFold = "279,433";
constexpr const char* kSecondTableCall = "399,433";
constexpr const char* kSecondTableRaise = "519,433";
constexpr const char* kSecondTableSlider = "322,326";
constexpr const char* kSecondTableConfirm = "434,354";
// What shows while it is the player's turn (the action panel's fold label), while the raise
// button is offered and while the raise panel is open.
constexpr const char* kSecondTableTurnShown = "/SecondTable Canvas/Actions/Fold/Label";
constexpr const char* kSecondTableRaiseShown = "/SecondTable Canvas/Actions/Raise/Label";
constexpr const char* kSecondTableRaisePanelShown = "/SecondTable Canvas/Actions/RaisePanel/Amount/Text";

// The turns' plays. A raise is tapped only where the raise button shows, the slider and confirm
// only while the panel they are on is open; a turn that offered no raise is still the player's
// after them and is called.
std::vector<road::TurnPlay> SecondTablePlays()
{
    const road::TurnPlay call{ { { 1, kSecondTableCall, "" } }, 12 };
    const road::TurnPlay fold{ { { 1, kSecondTableFold, "" } }, 12 };
    const road::TurnPlay raise{ { { 1, kSecondTableRaise, kSecondTableRaiseShown },
                                  { 4, kSecondTableSlider, kSecondTableRaisePanelShown },
                                  { 7, kSecondTableConfirm, kSecondTableRaisePanelShown },
                                  { 10, kSecondTableCall, kSecondTableTurnShown } },
                                18 };
    return { call, raise, fold, call };
}

// The second table's dealer room with that many seeded bots (the table list's "Second table", at
// its record's stakes: blinds 10 / 20, buy-ins 1,000 to 5,000; turns of 30 s, the bots' 0.3 s),
// the hand pause given. It deals from the player's sit on (DealsOnceSeated): bots alone would
// play as many hands before it as the machine's speed allows, and the seed would not fix his
// hands.
gameserver::RoomConfig SecondTableRoom(int bots, int64_t handPauseMs)
{
    gameserver::RoomConfig room{ kSecondTableRoom, "tables", 9, "" };
    room.dealer = true;
    room.table.bots = bots;
    room.table.smallBlind = 10;
    room.table.bigBlind = 20;
    room.table.minBuyIn = 1000;
    room.table.maxBuyIn = 5000;
    room.table.turnMs = 30000;
    room.table.botDelayMs = 300;
    room.table.handPauseMs = handPauseMs;
    room.table.dealsHands = false;
    return room;
}

// The Player's arguments to the server and from the home screen to the player's seat at the
// second table: the tile left of the play button; the browser's first request button ("All")
// and its list's first row; the free seat once the room's last bot (lastBot) shows, the buy-in
// dialog's confirm once it is open.
std::vector<std::string> SecondTableSitDown(const gameserver::GameServer& server, const std::string& lastBot)
{
    const float* seat = Game::TableViews::kSecondTableSeatPositions[kSecondTableTappedSeat - 1];
    return { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()),
             "--tap", road::TapAt(-Game::kHomeTableListTileX, Game::kHomeTableListTileY, road::kHomeMoment), "--tap",
             road::TapAt(12.0f, 162.0f, "@LobbyTables+5"), "--tap", road::TapAt(0.0f, 60.0f, "@LobbyTables+100"),
             "--hold", std::string(kSecondTableRoom) + "@LobbyTables+99", "--hold", lastBot + "@SecondTable+14",
             "--tap", road::TapAt(seat[0], seat[1], "@SecondTable+15"), "--hold",
             "Maximum: 5,000@SecondTable+24", "--tap", "370,312@SecondTable+25" };
}

// The second table's reference at a dealer hand's result: the same room with one seeded bot,
// dealing that one hand once the player sits (DealsOnceSeated), so no next hand can clear the
// result, however slowly the Player's frames come. The bot holds the first seat. The seed's first
// hand: the player checks or calls each of his turns to the showdown, which the bot wins (he
// checks, checks, calls, checks, calls, checks and calls). The showdown comes after the server's
// real-time pause, while the last bets' chips fly by the screen's frames, so a shot soon after
// the result found those chips wherever the machine's speed had left them; the shot follows the
// bot's result label under his plate by two seconds of frames (a frame being 0.1 s on the road),
// when every flight, word and stack count of the hand has ended and the screen stands still.
constexpr int kSecondTableResultSeed = 4;
constexpr int kSecondTableResultTurns = 7;
constexpr const char* kSecondTableResultShown = "/SecondTable Canvas/Seat1/Result/Text";
constexpr int kSecondTableShotAfter = 20;


// What the second table shows of its hands: the number by the title, each seat's stack and cards.
road::TableHandsShown SecondTableHandsShown()
{
    return road::SeatsHandsShown("/SecondTable Canvas/Number", GameLiterals::TableViews::kScreenNumberPrefix, "/SecondTable Canvas/Seat", 1,
                                 Game::TableViews::kSecondTableSeats, "/Stack", { "/Card" });
}

// The three-card screen's road: its dealer room (the kind-4 lobby's "Three card 2", at its row's
// stakes) with one seeded bot, so that the room deals its first hand once the player sits (a
// table of bots alone deals on, and a hand begun before he came would make the first he plays
// depend on the machine's speed). The bot holds the first seat; the sit-down takes the lowest free
// one, the second, which the player taps. His turns are played on the action bar in turn: check
// or call, check or call, fold.
constexpr int32_t kThreeCardTappedSeat = 2;
// A second bot holds the upper middle seat, under the table's number line, so that the road's
// checks judge that seat's parts too.
constexpr int32_t kThreeCardUpperBotSeat = 4;
constexpr int kThreeCardHands = 5;
constexpr const char* kThreeCardTurnShown = "/ThreeCard Canvas/MyTurn/Fold/Label";
// The seed's first hand, the reference's moment: the player's three turns, each a check or call
// (he checks, calls the bot's bet, checks after the third card), take it to the showdown, which
// the bot at seat 1 wins; the shot follows the win's label there by a frame (the revealed hands
// turned up, the pot's chips on their way to the winner).
constexpr int kThreeCardResultTurns = 3;
constexpr const char* kThreeCardResultShown = "/ThreeCard Canvas/Table/Seat1/Win/Text";
constexpr int kThreeCardShotAfter = 1;
// The frames, a tenth of a second each, that the showdown's reveal takes to turn every seat's
// cards (a card's flight's wait a seat, then the flip's 0.4 s) and to name their hands.
constexpr int kThreeCardRevealFrames = 8;

// The action bar's buttons (its check or call, the fold 120 to the left of it) as screen points.
std::string ThreeCardBarTap(float offset)
{
    const float* first = Game::kThreeCardFirstAction;
    return std::to_string(int(640.0f + first[0] + offset - first[2] / 2.0f)) + "," + std::to_string(int(480.0f - first[1] - first[3] / 2.0f));
}

// What the result's shot may draw at random, left out of its comparison (canvas centre x, y,
// width and height; y up): the felt between the player's seat and the winner's, where the bets'
// chips fly, each to a place of its own, on their way to the pot and the winner. The seats, their
// cards and labels lie outside it.
std::vector<std::array<float, 4>> ThreeCardResultMask()
{
    return { { -105.0f, -17.0f, 130.0f, 115.0f } };
}

road::TurnPlay ThreeCardCall() { return { { { 1, ThreeCardBarTap(0.0f), "" } }, 12 }; }
std::vector<road::TurnPlay> ThreeCardPlays() { return { ThreeCardCall(), ThreeCardCall(), { { { 1, ThreeCardBarTap(-120.0f), "" } }, 12 } }; }
// The turns after the first hand's, the first kThreeCardCaughtTurns of them played a little later
// in their bar's showing: a bot's word from the round's earlier action stands at rest while the bar
// waits for the tap (its pop lasts 0.3 s, three frames), and the road catches it there three
// times (kThreeCardCaughtAt frames after the bar showed: a word is judged at rest once seen alike
// three times running), whatever the bots' pace.
constexpr int kThreeCardCaughtTurns = 9;
constexpr int kThreeCardCaughtAt[3] = { 4, 5, 6 };
// Then kThreeCardRaiseLookTurns turns in which the player opens the raise panel where the raise
// button shows, the road takes snapshots of it open (kThreeCardRaiseLookAt frames after the bar
// showed), and cancels it before he plays the turn as the others: the open panel is judged
// against what stands beside it, the amount to call above all.
constexpr int kThreeCardRaiseLookTurns = 12;
constexpr int kThreeCardRaiseLookAt[2] = { 3, 4 };
constexpr const char* kThreeCardRaiseShown = "/ThreeCard Canvas/MyTurn/SecondAction/Label";
constexpr const char* kThreeCardRaisePanelShown = "/ThreeCard Canvas/MyTurn/RaisePanel/Amount/Text";
// The open panel's cancel button as a screen point (its centre 101 left of the panel's and 20
// above it, the panel laid from the screen's lower right corner).
std::string ThreeCardRaiseCancelTap()
{
    const float* panel = Game::kThreeCardRaisePanelPlace;
    const float* cancel = Game::kTableScreenRaiseConfirm;
    return std::to_string(int(640.0f + panel[0] - panel[2] / 2.0f - cancel[0])) + "," + std::to_string(int(480.0f - panel[1] - panel[3] / 2.0f - cancel[1]));
}
std::vector<road::TurnPlay> ThreeCardRaiseLookPlays()
{
    std::vector<road::TurnPlay> plays;
    for (road::TurnPlay play : ThreeCardPlays())
    {
        const road::TurnTap own = play.taps.front();
        play.taps = { { 1, ThreeCardBarTap(120.0f), kThreeCardRaiseShown },
                      { kThreeCardRaiseLookAt[1] + 1, ThreeCardRaiseCancelTap(), kThreeCardRaisePanelShown },
                      { kThreeCardRaiseLookAt[1] + 3, own.at, kThreeCardTurnShown } };
        play.frames += kThreeCardRaiseLookAt[1] + 2;
        plays.push_back(play);
    }
    return plays;
}
std::vector<road::TurnPlay> ThreeCardCaughtPlays()
{
    std::vector<road::TurnPlay> plays = ThreeCardPlays();
    for (road::TurnPlay& play : plays)
    {
        play.taps.front().after = kThreeCardCaughtAt[2] + 1;
        play.frames += kThreeCardCaughtAt[2];
    }
    return plays;
}

// The cards the dealer gave a seat in a hand: two to each seat that posted its ante, one at a time
// in turn from the button's left, then a third to each that had not folded in the first round,
// when two or more had not (otherwise the hand ended there).
std::vector<gameserver::Card> ThreeCardHole(const gameserver::HandRecord& hand, int seat)
{
    const int seats = int(hand.contributions.size());
    std::vector<bool> in(size_t(seats), false), live(size_t(seats), false);
    for (const gameserver::HandAction& action : hand.actions)
        if (action.seat >= 0 && action.seat < seats && action.action == gameserver::ActionKind::Ante)
            in[size_t(action.seat)] = live[size_t(action.seat)] = true;
    for (const gameserver::HandAction& action : hand.actions)
        if (action.seat >= 0 && action.seat < seats && action.action == gameserver::ActionKind::Fold && action.street == gameserver::Street::Preflop)
            live[size_t(action.seat)] = false;
    std::vector<std::vector<gameserver::Card>> hole;
    hole.resize(size_t(seats));
    size_t next = 0;
    const auto deal = [&](const std::vector<bool>& to) {
        for (int step = 1; step <= seats; ++step)
        {
            const size_t at = size_t((hand.button + step) % seats);
            if (to[at] && next < hand.deck.size())
                hole[at].push_back(hand.deck[next++]);
        }
    };
    deal(in);
    deal(in);
    if (std::count(live.begin(), live.end(), true) >= 2)
        deal(live);
    return seat >= 0 && seat < seats ? hole[size_t(seat)] : std::vector<gameserver::Card>{};
}

// Whether the meter's name is that of a hand of the rank: a points hand's name ends in its
// points after a space (the ten-points hand's in 10), the others' name no figure.
bool NamesThreeCardRank(const std::string& text, int rank)
{
    const size_t digit = text.find_first_of("0123456789");
    if (rank > 10)
        return digit == std::string::npos;
    return digit != std::string::npos && digit > 0 && text[digit - 1] == ' ' && text.substr(digit) == std::to_string(rank);
}

// The meter under the player's cards names the hand he holds at every moment: his two cards'
// value, then from the third card through the showdown his three cards', never another; each hand
// that dealt him three and that he played to its end ends on their value. A fold soon after his
// third card clears the meter within moments: a road's snapshots need not catch the three cards'
// name between the two (with two bots beside him the road's fold came a few frames after it).
void ExpectThreeCardMeterFollowsTheCards(const std::vector<road::Snapshot>& snapshots, const std::vector<gameserver::HandRecord>& hands, int seat)
{
    namespace lit = GameLiterals::ThreeCardTable;
    const std::string prefix = lit::kNumberPrefix;
    std::map<int, std::string> last;
    int judged = 0;
    for (const road::Snapshot& snapshot : snapshots)
    {
        const std::string number = snapshot.Text("/ThreeCard Canvas/Number");
        const std::string name = snapshot.Text("/ThreeCard Canvas/HandStrength/Name");
        if (name.empty() || number.rfind(prefix, 0) != 0)
            continue;
        const int handNumber = std::atoi(number.c_str() + prefix.size());
        const auto hand = std::find_if(hands.begin(), hands.end(), [&](const gameserver::HandRecord& h) { return h.handNumber == handNumber; });
        if (hand == hands.end())
            continue;
        const std::vector<gameserver::Card> hole = ThreeCardHole(*hand, seat);
        if (hole.size() < 2)
            continue;
        ++judged;
        const int two = gameserver::ThreeCardRules::Rank(hole.data(), 2);
        const int three = gameserver::ThreeCardRules::Rank(hole.data(), int(hole.size()));
        EXPECT_TRUE(NamesThreeCardRank(name, two) || NamesThreeCardRank(name, three))
            << "frame " << snapshot.frame << ", hand " << handNumber << ": \"" << name << "\" for cards of rank " << two << " (two) and " << three;
        last[handNumber] = name;
    }
    EXPECT_GT(judged, 0) << "the road's snapshots catch the meter";
    for (const auto& [handNumber, name] : last)
    {
        const int number = handNumber; // a lambda cannot capture a structured binding here
        const auto hand = std::find_if(hands.begin(), hands.end(), [number](const gameserver::HandRecord& h) { return h.handNumber == number; });
        const std::vector<gameserver::Card> hole = ThreeCardHole(*hand, seat);
        const bool folded = std::any_of(hand->actions.begin(), hand->actions.end(),
                                        [seat](const gameserver::HandAction& act) { return act.seat == seat && act.action == gameserver::ActionKind::Fold; });
        if (hole.size() == 3 && !folded)
        {
            EXPECT_TRUE(NamesThreeCardRank(name, gameserver::ThreeCardRules::Rank(hole.data(), 3))) << "hand " << handNumber << " ends on \"" << name << "\"";
        }
    }
}
} // namespace dealertableroads

// The road into the second table through the table browser: the home screen's tile of the first
// kind with table lists opens the browser; its first request button asks the web service for the
// kind's tables, a tap on the first row joins the newer server's "Second table", a dealer room
// whose two seeded bots play real hold'em hands. Its title carries the room's stakes (no zero
// limits); a tap on free seat 4 and the buy-in dialog's confirm sit the player down there, and
// taps on the action panel play his turns as the panel shows them. At least five hands end with
// his own tapped actions, each one's record adding up; after each, his seat's stack label shows
// the stack the hand left and the next hand starts; he folded, checked or called, and raised
// through the raise panel, each raise the amount the dealer recorded; the table's chips and the
// ledger's balances together are what they were before.
TEST(GameScreens, TheTableListsTileLeadsThroughTheBrowserToTheSecondTableWhereTheDealerPlaysHandAfterHand)
{
    namespace d = dealertableroads;
    namespace screens = gamescreenstests;
    namespace lit = GameLiterals::TableViews;
    namespace T2 = Game::TableViews;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::RoadServerOptions();
    options.seed = 3;
    options.rooms.push_back(d::SecondTableRoom(2, 1500));
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::RoadWebOptions(server, true);
    const std::string folder = screens::OutputFolder() + "/second-table-road-" + std::to_string(::getpid());
    // A snapshot as the buy-in dialog shows.
    std::vector<std::string> extra = d::SecondTableSitDown(server, "bot2");
    extra.insert(extra.end(), { "--snapshot-at", "SecondTable+24" });
    screens::AddTurnPlays(extra, "SecondTable", d::kSecondTableTurnShown, d::SecondTablePlays(), 40, 200);
    // It ends once the dealer has the hands it checks and a raise the panel confirmed.
    const screens::RoadDone handsAndRaise = [&server, hands = screens::TappedHandsRecorded(server, d::kSecondTableRoom, d::kSecondTableTappedSeat - 1,
                                                                                            d::kSecondTableHands)] {
        for (const gameserver::GameCommandRecord& request : gameserver::CommandRecords(server.GameRecords("ANN"), lit::kCmdPlayerAction))
            if (request.params.count(lit::kKeyAction) && request.params.at(lit::kKeyAction) == lit::kActionRaise)
                return hands();
        return false;
    };
    const screens::DealerRoad run = [&] {
        const screens::DealsOnceSeated dealing(server, d::kSecondTableRoom);
        return screens::RunDealerRoad(server, d::kSecondTableRoom, folder, extra, {}, webOptions, handsAndRaise);
    }();
    if (!run.road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    const std::string seatPath = "/SecondTable Canvas/Seat" + std::to_string(d::kSecondTableTappedSeat);
    ASSERT_TRUE(screens::DealerRoadSeated(run, seatPath + "/Name"));
    screens::ExpectTextsUncrowded(run.snapshots);
    // The title's limits are the room's: blinds and buy-ins, none of them 0.
    bool limitsShown = false;
    for (const screens::Snapshot& snapshot : run.snapshots)
        for (const auto& [path, text] : snapshot.texts)
            limitsShown = limitsShown || (text.find(lit::kRulesA) == 0 && text.find("10 / 20 / 1,000 / 5,000") != std::string::npos);
    EXPECT_TRUE(limitsShown) << "no title with the room's limits";

    // The number by the title is the dealer's hand, and no seat is dealt in with 0 chips.
    screens::ExpectHandsAsServed(run.snapshots, d::SecondTableHandsShown(), run.hands);
    screens::ExpectHeaderFollowsLedger(run.snapshots, run.balances);
    // The account's balance at the top right is captioned, as the first table screen's, and so
    // are the top-up strip's three amounts (bare, they read as three loose figures).
    screens::ExpectFiguresCaptioned(run.snapshots, { screens::BalanceFigure("/SecondTable Canvas") });
    const std::string topUp = "/SecondTable Canvas/TopUp";
    const std::string topUpWord = "Top up";
    screens::ExpectFiguresCaptioned(run.snapshots, { { topUp + "/First/Label", topUp + "/Caption", topUpWord }, { topUp + "/Second/Label", topUp + "/Caption", topUpWord },
                                                     { topUp + "/Third/Label", topUp + "/Caption", topUpWord } });
    // Every seat's plate, grown at its turn too, stays inside the screen's edges, and no action
    // word, popping in at its largest, reaches the limits line under the header.
    std::vector<std::string> seatPlates, words;
    for (int32_t number = 1; number <= T2::kSecondTableSeats; ++number)
    {
        const std::string at = "/SecondTable Canvas/Seat" + std::to_string(number);
        seatPlates.push_back(at + "/Plate");
        words.insert(words.end(), { at + "/Bubble", at + "/Bubble/Text" });
    }
    EXPECT_GT(screens::ExpectClearOfTheScreenEdges(run.snapshots, seatPlates, 2), 0u);
    screens::ExpectApart(run.snapshots, words, { "/SecondTable Canvas/Caption" });
    // Each won pot's result names its figures, the win over the stack (bare, "620 / 5,580" read
    // as a fraction), on a badge that leaves every seat's name and stack in view.
    std::vector<std::string> results, resultLines, plates;
    for (int32_t number = 1; number <= T2::kSecondTableSeats; ++number)
    {
        const std::string at = "/SecondTable Canvas/Seat" + std::to_string(number);
        results.insert(results.end(), { at + "/Result", at + "/Result/Text" });
        resultLines.push_back(at + "/Result/Text");
        plates.insert(plates.end(), { at + "/Name", at + "/Stack", at + "/Stack/Caption" });
    }
    // Nor the table's information line over the board: under the upper middle seat's plate the
    // badge lay over it.
    plates.push_back("/SecondTable Canvas/Info");
    // How many hands reach a won pot in the road's minute depends on the machine's speed against
    // the local dealer's clock: a slow run may catch none, and the checks then hold nothing.
    screens::ExpectWinLinesNamed(run.snapshots, resultLines, screens::PairSeen::Optional);
    screens::ExpectApart(run.snapshots, results, plates, screens::PairSeen::Optional);
    // The pre-selected actions show only while ANN can act on them: seated with her cards (they
    // showed behind the buy-in dialog before she sat, and "Call 150" after her fold had flown her
    // cards away).
    size_t preActionsRead = 0;
    for (const screens::Snapshot& snapshot : run.snapshots)
    {
        bool preActions = false;
        for (const auto& [path, text] : snapshot.texts)
            preActions = preActions || (path.rfind("/SecondTable Canvas/AutoActions/", 0) == 0 && !text.empty());
        std::string own;
        for (int32_t seat = 1; seat <= 6 && own.empty(); ++seat)
            if (const std::string root = "/SecondTable Canvas/Seat" + std::to_string(seat); snapshot.Text(root + "/Name") == "ANN")
                own = root;
        // Her cards land one after the other: the first one down counts.
        const bool dealt = !own.empty() && (snapshot.rects.count(own + "/Card1") != 0 || snapshot.rects.count(own + "/Card2") != 0);
        preActionsRead += preActions ? 1 : 0;
        EXPECT_TRUE(!preActions || dealt) << "frame " << snapshot.frame << ": the pre-selected actions show with ANN "
                                          << (own.empty() ? "not seated" : "holding no cards at " + own);
    }
    EXPECT_GT(preActionsRead, 0u) << "the pre-selected actions never showed";
    // A hand's result stays in view until the next hand is dealt: the player reads who won, and
    // with what, through the pause between hands. It went a second after the showdown, long
    // before the next deal, and most snapshots of a finished hand showed its board alone.
    EXPECT_GT(screens::ExpectResultsKeptThroughTheirHand(run.snapshots, "/SecondTable Canvas/Number", lit::kScreenNumberPrefix, resultLines), 0)
        << "no hand's result was seen";
    // The buy-in dialog's lower line names what its figure is (the table's least buy-in), in the
    // snapshot taken as the dialog shows: it read a bare "0", and the 1,000 the table wants was
    // named nowhere.
    {
        const std::string lower = "/SecondTable Canvas/BuyInDialog/Root/Window/LowerLimit";
        int dialogs = 0;
        for (const screens::Snapshot& snapshot : run.snapshots)
        {
            if (snapshot.Text("/SecondTable Canvas/BuyInDialog/Root/Window/Maximum").empty())
                continue;
            ++dialogs;
            EXPECT_EQ(snapshot.Text(lower), "Minimum: 1,000") << "frame " << snapshot.frame << ": the buy-in dialog's lower line";
        }
        EXPECT_GT(dialogs, 0) << "no snapshot shows the buy-in dialog";
    }
    // The call of an amount names the amount whenever it shows: before the player had a seat it
    // read a bare "Call amount". It shows only while the player is in a hand with a card landed,
    // which a slow run's snapshots may not catch: the scene test judges it whatever they catch.
    {
        const std::string callAmount = std::string("/SecondTable Canvas/AutoActions/") + lit::kPreActionCallAmount + ".plate/" + lit::kPreActionCallAmount + "/Label";
        for (const screens::Snapshot& snapshot : run.snapshots)
        {
            const std::string text = snapshot.Text(callAmount);
            if (text.empty())
                continue;
            EXPECT_NE(text.find_first_of("0123456789"), std::string::npos) << "frame " << snapshot.frame << ": the call of an amount reads \"" << text << "\"";
        }
    }
    // A shown hand's name lies clear of every seat's cards and plate: over the cards it hid their
    // ranks' corners.
    std::vector<std::string> handNames, seatsDrawn;
    for (int32_t number = 1; number <= T2::kSecondTableSeats; ++number)
    {
        const std::string at = "/SecondTable Canvas/Seat" + std::to_string(number);
        handNames.insert(handNames.end(), { at + "/HandName", at + "/HandName/Text" });
        seatsDrawn.insert(seatsDrawn.end(), { at + "/Card1", at + "/Card2", at + "/Plate", at + "/Name", at + "/Stack" });
    }
    // A road whose hands all end in folds shows no hand name: the check then has nothing to hold.
    screens::ExpectApart(run.snapshots, handNames, seatsDrawn, screens::PairSeen::Optional);
    // Every seat's cards lie clear of every seat's plate, name and chips figure, the board's
    // cards and the pot's badge, grown at their seat's turn or not: laid over the plate's upper
    // half, each seat's cards covered its name's line. (The dealer button, which slides from seat
    // to seat across the felt, is judged at rest by the scene's test.)
    screens::ExpectApart(run.snapshots, { "/SecondTable Canvas/Seat[0-9]/Card[12]" },
                         { "/SecondTable Canvas/Seat[0-9]/(Plate|Name|Stack)(/.*)?", "/SecondTable Canvas/Board/Card[1-5]", "/SecondTable Canvas/Pot(/.*)?" },
                         screens::Apart(screens::PickBy::Pattern, false, 1, true, screens::PairSeen::Required));
    // The seats' bets. Their chips at rest (where the snapshot before showed them: landed, not
    // flying) lie at their seats' bet places, off every seat's plate, name, stack and cards, the
    // board, the pot's badge and the dealer button; once a hand has been paid (a seat's result
    // shown in the snapshot and the one before, the pot's flights over) no chip lies at any bet
    // place. The screen's seats showed no bet at all, and a gather left the lying chips where
    // they were.
    {
        const std::regex chipPath("/SecondTable Canvas/Bet([0-9])/.*");
        const auto chipsOf = [&chipPath](const screens::Snapshot& snapshot) {
            std::vector<std::pair<std::string, std::array<int, 4>>> chips;
            for (const auto& graphic : snapshot.graphics)
                if (std::regex_match(graphic.first, chipPath))
                    chips.push_back(graphic);
            return chips;
        };
        // A seat's chips at rest: that seat's chips as the snapshot before showed them (the bots
        // act on the server's time, so on a slow run another seat's bet lands between nearly any
        // two snapshots); the snapshot keeps only those.
        const auto bySeat = [&chipPath](const std::vector<std::pair<std::string, std::array<int, 4>>>& chips) {
            std::map<int, std::vector<std::pair<std::string, std::array<int, 4>>>> seats;
            for (const auto& chip : chips)
            {
                std::smatch seatOf;
                if (std::regex_match(chip.first, seatOf, chipPath))
                    seats[std::stoi(seatOf[1].str())].push_back(chip);
            }
            return seats;
        };
        std::vector<screens::Snapshot> chipsAtRest;
        const std::vector<const screens::Snapshot*> inOrder = screens::InFrameOrder(run.snapshots);
        for (size_t i = 1; i < inOrder.size(); ++i)
        {
            const auto now = bySeat(chipsOf(*inOrder[i])), before = bySeat(chipsOf(*inOrder[i - 1]));
            screens::Snapshot kept = *inOrder[i];
            std::erase_if(kept.graphics, [&](const auto& graphic) {
                std::smatch seatOf;
                if (!std::regex_match(graphic.first, seatOf, chipPath))
                    return false;
                const int seat = std::stoi(seatOf[1].str());
                const auto was = before.find(seat);
                return was == before.end() || was->second != now.at(seat);
            });
            bool resting = false;
            for (const auto& [path, rect] : chipsOf(kept))
            {
                std::smatch seatOf;
                ASSERT_TRUE(std::regex_match(path, seatOf, chipPath));
                const float* place = T2::kSecondTableBetPlaces[std::stoi(seatOf[1].str()) - 1];
                EXPECT_NEAR((rect[0] + rect[2]) / 2.0, 320.0 + place[0], 1.0) << "frame " << kept.frame << ": " << path << " off its bet place";
                resting = true;
            }
            if (resting)
                chipsAtRest.push_back(std::move(kept));
        }
        EXPECT_GT(chipsAtRest.size(), 0u) << "no bet's chips lay at rest";
        const std::vector<std::string> offBets = { "/SecondTable Canvas/Seat[0-9]/(Plate|Name|Stack|Card[12])(/.*)?", "/SecondTable Canvas/Board/.*",
                                                   "/SecondTable Canvas/Pot(/.*)?", "/SecondTable Canvas/DealerButton(/.*)?" };
        screens::ExpectApart(chipsAtRest, { "/SecondTable Canvas/Bet[0-9]/.*" },
                             offBets, screens::Apart(screens::PickBy::Pattern, true, 1, false, screens::PairSeen::Required));
        const std::regex paid("/SecondTable Canvas/Seat[0-9]/Result");
        const auto shows = [](const screens::Snapshot& snapshot, const std::regex& pattern) {
            return std::any_of(snapshot.rects.begin(), snapshot.rects.end(), [&pattern](const auto& rect) { return std::regex_match(rect.first, pattern); });
        };
        int ended = 0;
        const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(run.snapshots);
        for (size_t i = 1; i < ordered.size(); ++i)
        {
            const screens::Snapshot& snapshot = *ordered[i];
            if (!shows(snapshot, paid) || !shows(*ordered[i - 1], paid))
                continue;
            ++ended;
            for (const auto& [path, rect] : chipsOf(snapshot))
                ADD_FAILURE() << "frame " << snapshot.frame << ": " << path << " (" << screens::RectText(rect) << ") left after the hand's end";
        }
        EXPECT_GT(ended, 0) << "no snapshot after a hand's end";
    }
    screens::TappedHands tapped = screens::ExpectTappedHands(run, d::kSecondTableTappedSeat - 1, seatPath + "/Stack", d::kSecondTableHands);
    EXPECT_GT(tapped.kinds[gameserver::ActionKind::Fold] + tapped.kinds[gameserver::ActionKind::Check] + tapped.kinds[gameserver::ActionKind::Call], 0)
        << "no fold, check or call tapped";
    // Each raise confirmed on the panel reached the dealer as the amount the slider chose.
    int raiseRequests = 0;
    for (const gameserver::GameCommandRecord& request : gameserver::CommandRecords(run.requests, lit::kCmdPlayerAction))
    {
        if (!request.params.count(lit::kKeyAction) || request.params.at(lit::kKeyAction) != lit::kActionRaise)
            continue;
        ++raiseRequests;
        const int64_t amount = screens::LabelAmount(request.params.count(lit::kKeyActionAmount) ? request.params.at(lit::kKeyActionAmount) : std::string());
        EXPECT_NE(std::find(tapped.raised.begin(), tapped.raised.end(), amount), tapped.raised.end()) << "the raise of " << amount << " never reached the dealer";
    }
    EXPECT_TRUE(tapped.brokeEarly || raiseRequests > 0) << "no raise confirmed from the panel";
    std::printf("second table road: %d hands played by taps of %zu, folded %d, checked %d, called %d, bet %d, raised %d, all in %d\n", tapped.played,
                run.hands.size(), tapped.kinds[gameserver::ActionKind::Fold], tapped.kinds[gameserver::ActionKind::Check],
                tapped.kinds[gameserver::ActionKind::Call], tapped.kinds[gameserver::ActionKind::Bet], tapped.kinds[gameserver::ActionKind::Raise],
                tapped.kinds[gameserver::ActionKind::AllIn]);
    // The buy-in left the balance once, and the header shows what the ledger kept of it: the
    // last snapshot of the seated player shows the ledger's balance less the buy-in (the sign-out
    // at the end gives the stack back only after the run).
    const auto sits = gameserver::CommandRecords(run.requests, lit::kCmdSitDown);
    ASSERT_EQ(sits.size(), 1u);
    const int64_t buyIn = screens::LabelAmount(sits[0].params.at(lit::kKeyChips));
    const screens::Snapshot* seated = nullptr;
    for (const screens::Snapshot& snapshot : run.snapshots)
        if (snapshot.Text(seatPath + "/Name") == "ANN" && !snapshot.Text("/Interface/Balance/Amount").empty() && (!seated || snapshot.frame > seated->frame))
            seated = &snapshot;
    ASSERT_NE(seated, nullptr) << "no snapshot of the seated player with the header's balance";
    EXPECT_EQ(seated->Text("/Interface/Balance/Amount"),
              Game::GameUtility::FormatNumber(double(gameserver::Ledger::kDefaultBalance - buyIn)) + GameLiterals::Services::kBalanceSuffix7)
        << "frame " << seated->frame;
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}

// The second table's reference at a dealer hand's result: the table list's "Second table" as a
// dealer room with one seeded bot. A tap on free seat 4 and the buy-in dialog's confirm sit the
// player down; taps on the call button play his turns of the seed's first hand to the showdown,
// which the bot wins: his cards turn up at his seat beside his result, the hand's board lies
// between the seats and the paid pot's badge is gone, and the screen matches its reference (this
// screen's seats fly their bets' chips to fixed places, with no random spread: nothing on it is
// drawn at random).
TEST(GameScreens, TheSecondTablesDealerShowdownTurnsUpTheWinnersCardsAndMatchesItsReference)
{
    namespace d = dealertableroads;
    namespace screens = gamescreenstests;
    namespace T2 = Game::TableViews;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::RoadServerOptions();
    options.seed = d::kSecondTableResultSeed;
    options.rooms.push_back(d::SecondTableRoom(1, 3000));
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::RoadWebOptions(server, true);
    const std::string folder = screens::OutputFolder() + "/second-table-result-" + std::to_string(::getpid());
    std::vector<std::string> extra = d::SecondTableSitDown(server, "bot1");
    const screens::TurnPlay call{ { { 1, d::kSecondTableCall, "" } }, 12 };
    // The result is held for right after the last turn's tap, so that the shot comes at the same
    // moment of its showing whatever the bot's delays took in frames.
    const int resultAt = screens::AddTurnPlays(extra, "SecondTable", d::kSecondTableTurnShown, { call }, 40, d::kSecondTableResultTurns) - call.frames + 3;
    extra.insert(extra.end(), { "--hold", std::string(d::kSecondTableResultShown) + "@SecondTable+" + std::to_string(resultAt) });
    const int shotAt = resultAt + d::kSecondTableShotAfter;
    // It ends once the first hand is recorded and its result shot.
    const screens::DealerRoad run = [&] {
        const screens::DealsOnceSeated dealing(server, d::kSecondTableRoom, 1);
        return screens::RunDealerRoad(server, d::kSecondTableRoom, folder, extra, { "@SecondTable+" + std::to_string(shotAt) }, webOptions,
                                      [&server] { return !server.TableHands(d::kSecondTableRoom).empty(); });
    }();
    if (!run.road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_TRUE(screens::DealerRoadSeated(run, "/SecondTable Canvas/Seat" + std::to_string(d::kSecondTableTappedSeat) + "/Name"));
    screens::ExpectTextsUncrowded(run.snapshots);
    // The reference's hand: the room's first, the player's checks or calls to the showdown the
    // bot at seat 1 won.
    ASSERT_FALSE(run.hands.empty());
    // The number by the title is that hand's (the road ends with it: a hand the room deals
    // while the Player quits is none of the screen's), no seat is dealt in with 0 chips, and the
    // header shows the ledger's balances.
    screens::ExpectHandsAsServed(run.snapshots, d::SecondTableHandsShown(), { run.hands.front() });
    screens::ExpectHeaderFollowsLedger(run.snapshots, run.balances);
    int calls = 0;
    for (const gameserver::HandAction& act : run.hands[0].actions)
        calls += act.seat == d::kSecondTableTappedSeat - 1 && (act.action == gameserver::ActionKind::Check || act.action == gameserver::ActionKind::Call) ? 1 : 0;
    EXPECT_EQ(calls, d::kSecondTableResultTurns) << "the seed's first hand played otherwise";
    ASSERT_FALSE(run.hands[0].payouts.empty());
    EXPECT_EQ(run.hands[0].payouts.back().seat, 0) << "the seed's first hand won otherwise";
    ASSERT_EQ(run.road.shots.size(), 1u) << run.road.run.output;
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(run.road.shots[0], "SecondTableShowdown", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}

// The three-card screen against the dealer: the kind-4 lobby's newer three-card row joins a dealer
// room whose seeded bot plays real three-card hands with the player (antes, two cards, a round,
// the third card, a round, the showdown). A tap on free seat 2 and the buy-in dialog's confirm sit
// the player down there, and taps on the action bar play his turns as it shows them. The first
// hand's result (every hand that reached the showdown turned up, the winner's label) matches its
// reference, the chips thrown to random places on their way to the winner left out. At least five
// hands end with his own tapped actions, each one's record adding up, each followed by the next
// hand, and after each his seat's chips label shows the stack the hand left; he checked or called
// and folded; the table's chips and the ledger's balances together are what they were before.
TEST(GameScreens, TheKind4LobbysNewerThreeCardRowLeadsToADealerRoomWhereTapsPlayHandAfterHand)
{
    namespace d = dealertableroads;
    namespace screens = gamescreenstests;
    namespace lit = GameLiterals::ThreeCardTable;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    gameserver::GameServerOptions options = screens::RoadServerOptions();
    options.seed = 5;
    gameserver::RoomConfig room{ gamewebservice::kNewerThreeCardRoom, "tables", 9, "" };
    room.dealer = true;
    room.table.kind = gameserver::TableKind::ThreeCard;
    room.table.botSeats = { 0, d::kThreeCardUpperBotSeat - 1 };
    room.table.bots = int(room.table.botSeats.size());
    // Two bots alone would deal on before the player sits: the table deals from his sit on.
    room.table.dealsHands = false;
    room.table.ante = 10;
    room.table.minBuyIn = 400;
    room.table.maxBuyIn = 4000;
    room.table.turnMs = 30000;
    room.table.botDelayMs = 300;
    room.table.handPauseMs = 1500;
    options.rooms.push_back(room);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, true);
    const std::string folder = screens::OutputFolder() + "/three-card-road-" + std::to_string(::getpid());
    const float* seat = Game::kThreeCardSeatPositions[d::kThreeCardTappedSeat - 1];
    const float* window = Game::kTableScreenSitInWindow;
    const float* confirm = Game::kTableScreenSitInConfirm;
    std::vector<std::string> extra = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()),
                                       "--tap", std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
                                       screens::Kind4RowTap(gamewebservice::kNewerThreeCardRoom, webOptions, "@Lobby+20"), "--snapshot-at", "Lobby+20",
                                       "--hold", std::string(gamewebservice::kNewerThreeCardRoom) + screens::kLobbyRowsHold, "--hold", "bot1@ThreeCardScreen+13",
                                       "--tap", screens::TapAt(seat[0], seat[1], "@ThreeCardScreen+15"), "--hold",
                                       std::string(screens::kBuyInDialogShown) + "@ThreeCardScreen+24", "--tap",
                                       screens::TapAt(window[0] + confirm[0], window[1] + confirm[1], "@ThreeCardScreen+25") };
    // The first hand's turns, its result held for and shot, then the rest of the road. The result
    // is held for right after the last turn's tap, as the second table's is: held at the end of the
    // turn's frames, a result that came before them (the bot's delays pass in fewer frames on a
    // slow machine) was shot later in its showing than the reference.
    const int resultAt =
        screens::AddTurnPlays(extra, "ThreeCardScreen", d::kThreeCardTurnShown, { d::ThreeCardCall() }, 40, d::kThreeCardResultTurns) - d::ThreeCardCall().frames + 3;
    extra.insert(extra.end(), { "--hold", std::string(d::kThreeCardResultShown) + "@ThreeCardScreen+" + std::to_string(resultAt) });
    // The showdown's reveal turns the seats' cards one after another within half a second, which
    // the road's snapshots, 2 s apart, would miss: one snapshot a frame through it.
    for (int after = 0; after <= d::kThreeCardRevealFrames; ++after)
        extra.insert(extra.end(), { "--snapshot-at", "ThreeCardScreen+" + std::to_string(resultAt + after) });
    const int shotAt = resultAt + d::kThreeCardShotAfter;
    int turnAt = shotAt + 2;
    for (int turn = 0; turn < d::kThreeCardCaughtTurns; ++turn)
    {
        for (const int after : d::kThreeCardCaughtAt)
            extra.insert(extra.end(), { "--snapshot-at", "ThreeCardScreen+" + std::to_string(turnAt + after) });
        turnAt = screens::AddTurnPlays(extra, "ThreeCardScreen", d::kThreeCardTurnShown, { d::ThreeCardCaughtPlays()[size_t(turn) % d::ThreeCardCaughtPlays().size()] }, turnAt, 1);
    }
    for (int turn = 0; turn < d::kThreeCardRaiseLookTurns; ++turn)
    {
        for (const int after : d::kThreeCardRaiseLookAt)
            extra.insert(extra.end(), { "--snapshot-at", "ThreeCardScreen+" + std::to_string(turnAt + after) });
        turnAt = screens::AddTurnPlays(extra, "ThreeCardScreen", d::kThreeCardTurnShown, { d::ThreeCardRaiseLookPlays()[size_t(turn) % d::ThreeCardRaiseLookPlays().size()] },
                                       turnAt, 1);
    }
    screens::AddTurnPlays(extra, "ThreeCardScreen", d::kThreeCardTurnShown, d::ThreeCardPlays(), turnAt, 200 - d::kThreeCardCaughtTurns - d::kThreeCardRaiseLookTurns);
    const screens::DealerRoad run = [&] {
        const screens::DealsOnceSeated dealing(server, gamewebservice::kNewerThreeCardRoom);
        return screens::RunDealerRoad(server, gamewebservice::kNewerThreeCardRoom, folder, extra, { "@ThreeCardScreen+" + std::to_string(shotAt) }, webOptions,
                                      screens::TappedHandsRecorded(server, gamewebservice::kNewerThreeCardRoom, d::kThreeCardTappedSeat - 1, d::kThreeCardHands));
    }();
    if (!run.road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    const std::string seatPath = "/ThreeCard Canvas/Table/Seat" + std::to_string(d::kThreeCardTappedSeat);
    ASSERT_TRUE(screens::DealerRoadSeated(run, seatPath + "/Name"));
    screens::ExpectTextsUncrowded(run.snapshots);
    // The lobby on the way listed the rooms the game server runs: the dealer room with the bot
    // and the player it seats, the scripted table with its own.
    screens::ExpectLobbyRowsOfTheServersRooms(run.snapshots, options, webOptions, 4);
    d::ExpectThreeCardMeterFollowsTheCards(run.snapshots, run.hands, d::kThreeCardTappedSeat - 1);
    // A seat's hand is named once its cards lie face up: the names stood beside cards still face
    // down or turning while the showdown turned them, seat after seat.
    {
        int named = 0;
        for (const std::string& fault : screens::HandNamesBeforeTheirCardsFaults(run.snapshots, "/ThreeCard Canvas/Table/Seat", 1, Game::kThreeCardSeats, "/Status/Text",
                                                                                  { "/Card1", "/Card2", "/Card3" }, &named))
            ADD_FAILURE() << fault;
        EXPECT_GT(named, 0) << "the road's snapshots catch no hand named at a seat";
    }
    // The pre-action labels read in one form, upper-cased, in every snapshot: they flipped to the
    // localisation table's case and back from one turn to the next.
    int preActionsJudged = 0;
    for (const screens::Snapshot& snapshot : run.snapshots)
        for (const auto& [path, text] : snapshot.texts)
            if (path.rfind("/ThreeCard Canvas/PreActions/", 0) == 0 && !text.empty())
            {
                ++preActionsJudged;
                std::string upper = text;
                std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
                EXPECT_EQ(text, upper) << "frame " << snapshot.frame << ": " << path;
            }
    EXPECT_GT(preActionsJudged, 0) << "the road's snapshots catch no pre-action label";
    // A seat's last action word, at rest, leaves its own cards in view (on the plate's upper edge
    // it lay over their lower corners): the bot's words the road caught at rest at his turns.
    screens::ExpectActionWordsOffOwnCards(run.snapshots, "/ThreeCard Canvas/Table/Seat", Game::kThreeCardSeats, "/Action/Text", { "/Card1", "/Card2", "/Card3" },
                                          "/Plate");

    // A seat's win badge leaves every seat's name and chips in view.
    std::vector<std::string> wins, plates;
    for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
    {
        const std::string seat = "/ThreeCard Canvas/Table/Seat" + std::to_string(number);
        wins.push_back(seat + "/Win");
        plates.insert(plates.end(), { seat + "/Name", seat + "/Chips" });
    }
    screens::ExpectApart(run.snapshots, wins, plates);
    // The upper middle seat's bot: nothing of the seat (plate, avatar, name, chips, cards, word,
    // hand name, win badge) lies over the table's number and information lines, the top bar's
    // buttons and balance, the rails' rows, the middle's message or another seat's parts, at rest
    // or grown at its turn. Its cards over its plate covered the number line, and its badge lay
    // under the sound button.
    {
        const std::string parts = "(Plate|Avatar|Name|Chips|Chips/Caption|Card[123]|Action/Text|Status/Text|Win|Win/Text)";
        const std::string upper = std::to_string(d::kThreeCardUpperBotSeat);
        std::string others;
        for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
            others += number == d::kThreeCardUpperBotSeat ? std::string() : std::to_string(number);
        const screens::ApartCount count = screens::ExpectApart(
            run.snapshots, { "/ThreeCard Canvas/Table/Seat" + upper + "/" + parts },
            { "/ThreeCard Canvas/Table/Seat[" + others + "]/" + parts, "/ThreeCard Canvas/(Number|Info|Leave|Help|BalanceCaption|Balance)", "/ThreeCard Canvas/Sound(/.*)?",
              "/ThreeCard Canvas/Seated/(StandUp|AutoRebuyCaption|AutoRebuy[123])(/.*)?", "/ThreeCard Canvas/Chat/.*", "/ThreeCard Canvas/Table/Message/Text" },
            screens::Patterns());
        EXPECT_GT(count.compared, 0u) << "no snapshot shows the upper middle seat";
    }
    // The amount to call lies clear of every seat; the player's calls show it.
    EXPECT_GT(screens::ExpectThreeCardCallAmountClearOfTheSeats(run.snapshots).shown, 0) << "no snapshot shows the amount to call";
    // Nor does the open raise panel lie over the amount to call: the panel's lower band covered its
    // box, so the amount to call could not be read while the player chose his raise.
    EXPECT_GT(screens::ExpectThreeCardCallAmountClearOfTheRaisePanel(run.snapshots).compared, 0u) << "no snapshot shows the amount to call beside the open panel";
    // Nor does the meter or the sticker button lie over one, and each win line names its figures,
    // the win over the stack (bare, "20 / 2,005" read as a fraction).
    std::vector<std::string> winLines;
    for (const std::string& win : wins)
        winLines.insert(winLines.end(), { win, win + "/Text" });
    screens::ExpectApart(run.snapshots, winLines,
                         { "/ThreeCard Canvas/HandStrength/Name", "/ThreeCard Canvas/HandStrength/Track", "/ThreeCard Canvas/HandStrength/Track/Bar",
                           "/ThreeCard Canvas/Stickers" });
    std::vector<std::string> texts;
    for (const std::string& win : wins)
        texts.push_back(win + "/Text");
    screens::ExpectWinLinesNamed(run.snapshots, texts);
    // Both lines of a win read on its pill (its dark figure and caption on the red pill read as
    // a smudge: under 90 by this measure).
    EXPECT_GT(screens::ExpectTextsContrastWithTheirPlates(run.snapshots, "/ThreeCard Canvas/Table/Seat[1-6]/Win/Text", 100,
                                                                  screens::ContrastRead::AroundTheLetters),
              0u);
    // The win shows with the seat's name, and the seat's action word under the plate is gone by
    // then, an all-in winner's and that of a hand won by folds included.
    int winsJudged = 0;
    for (const screens::Snapshot& snapshot : run.snapshots)
    {
        const auto drawn = screens::DrawnTexts(snapshot);
        const auto shows = [&](const std::string& path) { return std::any_of(drawn.begin(), drawn.end(), [&](const auto& t) { return t.first == path; }); };
        for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
        {
            const std::string seat = "/ThreeCard Canvas/Table/Seat" + std::to_string(number);
            if (!shows(seat + "/Win/Text"))
                continue;
            ++winsJudged;
            EXPECT_TRUE(shows(seat + "/Name")) << "frame " << snapshot.frame << ": " << seat << "'s win without its name";
            EXPECT_FALSE(shows(seat + "/Action/Text")) << "frame " << snapshot.frame << ": " << seat << "'s win under \"" << snapshot.Text(seat + "/Action/Text") << "\"";
        }
    }
    EXPECT_GT(winsJudged, 0) << "the road's snapshots catch a win";
    // The server's record of the hand a snapshot shows by its number, or none.
    const auto handShown = [&](const screens::Snapshot& snapshot) -> const gameserver::HandRecord* {
        const std::string number = snapshot.Text("/ThreeCard Canvas/Number");
        if (number.rfind(lit::kNumberPrefix, 0) != 0)
            return nullptr;
        const int hand = std::atoi(number.c_str() + std::strlen(lit::kNumberPrefix));
        const auto record = std::find_if(run.hands.begin(), run.hands.end(), [&](const gameserver::HandRecord& h) { return h.handNumber == hand; });
        return record == run.hands.end() ? nullptr : &*record;
    };
    // A win pill's figure is what the server paid its seat in the hand shown: its pots added up,
    // in the order paid (a snapshot between two awards reads the first alone; the side pot's
    // share alone stood beside a stack grown by both pots).
    {
        int paidJudged = 0;
        for (const screens::Snapshot& snapshot : run.snapshots)
        {
            const gameserver::HandRecord* record = handShown(snapshot);
            if (record == nullptr)
                continue;
            const int hand = record->handNumber;
            const auto drawn = screens::DrawnTexts(snapshot);
            for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
            {
                const std::string path = "/ThreeCard Canvas/Table/Seat" + std::to_string(number) + "/Win/Text";
                if (std::none_of(drawn.begin(), drawn.end(), [&](const auto& t) { return t.first == path; }))
                    continue;
                const std::string text = snapshot.Text(path);
                const int64_t won = screens::LabelAmount(text.substr(0, text.find(' ')));
                std::set<int64_t> paid;
                int64_t sum = 0;
                for (const gameserver::PotPayout& payout : record->payouts)
                    if (payout.seat == number - 1)
                        paid.insert(sum += payout.amount);
                ++paidJudged;
                EXPECT_TRUE(paid.count(won)) << "frame " << snapshot.frame << ": " << path << " reads \"" << text << "\" of hand " << hand << ", whose pots paid seat "
                                             << number << " " << sum << " in all";
            }
        }
        EXPECT_GT(paidJudged, 0) << "the road's snapshots catch no win pill";
    }
    // No popup comes over the table: each turn's action goes to the server once (a second one
    // was refused, "action refused" in a popup over the whole table).
    for (const screens::Snapshot& snapshot : run.snapshots)
        for (const auto& [path, text] : screens::DrawnTexts(snapshot))
            EXPECT_NE(path.rfind("/Interface Overlay/Popup/", 0), 0u) << "frame " << snapshot.frame << ": a popup's " << path << " reads \"" << snapshot.Text(path) << "\"";
    // Each seat's word names what the seat did in the hand shown (the server's record of it),
    // and the felt's pot figure, under "Pot", shows the chips gathered from a round's bets.
    {
        using K = gameserver::ActionKind;
        const std::map<std::string, std::vector<K>> words = { { "POST", { K::Ante, K::SmallBlind, K::BigBlind } },
                                                              { "CHECK", { K::Check } },
                                                              { "CALL", { K::Call } },
                                                              { "RAISE", { K::Raise } },
                                                              { "BET", { K::Bet } },
                                                              { "ALL IN", { K::AllIn } },
                                                              { "FOLD", { K::Fold } } };
        int wordsJudged = 0, potsShown = 0, settledJudged = 0;
        std::string uncaptioned; // the first snapshot whose pot figure is not captioned "Pot"
        const std::string counting = "/ThreeCard Canvas/Table/Counting";
        const auto seatPart = [](int32_t seat, const char* part) { return "/ThreeCard Canvas/Table/Seat" + std::to_string(seat) + part; };
        const screens::Snapshot* previous = nullptr;
        for (const screens::Snapshot& snapshot : run.snapshots)
        {
            // Settled: the same hand, pot figure and seats' words as the snapshot before, so no
            // count-up is caught half way and no reply is on its way.
            bool settled = previous != nullptr && previous->Text("/ThreeCard Canvas/Number") == snapshot.Text("/ThreeCard Canvas/Number") &&
                           previous->Text(counting) == snapshot.Text(counting);
            for (int32_t seat = 1; seat <= Game::kThreeCardSeats; ++seat)
                settled = settled && previous->Text(seatPart(seat, "/Action/Text")) == snapshot.Text(seatPart(seat, "/Action/Text"));
            previous = &snapshot;
            const gameserver::HandRecord* record = handShown(snapshot);
            if (record == nullptr)
                continue;
            const int hand = record->handNumber;
            const auto drawn = screens::DrawnTexts(snapshot);
            for (int32_t seat = 1; seat <= Game::kThreeCardSeats; ++seat)
            {
                const std::string path = "/ThreeCard Canvas/Table/Seat" + std::to_string(seat) + "/Action/Text";
                if (std::none_of(drawn.begin(), drawn.end(), [&](const auto& t) { return t.first == path; }) || snapshot.Text(path).empty())
                    continue;
                ++wordsJudged;
                const auto word = words.find(snapshot.Text(path));
                ASSERT_NE(word, words.end()) << "frame " << snapshot.frame << ": " << path << " reads \"" << snapshot.Text(path) << "\"";
                EXPECT_TRUE(std::any_of(record->actions.begin(), record->actions.end(),
                                        [&](const gameserver::HandAction& a) {
                                            return a.seat == seat - 1 && std::find(word->second.begin(), word->second.end(), a.action) != word->second.end();
                                        }))
                    << "frame " << snapshot.frame << ": seat " << seat << " reads \"" << word->first << "\" but did no such thing in hand " << hand;
            }
            // A pot figure the hand gathered: the bets of its rounds so far, added up.
            const int64_t pot = screens::LabelAmount(snapshot.Text("/ThreeCard Canvas/Table/Counting"));
            if (snapshot.Text("/ThreeCard Canvas/Table/CountingCaption") != "Pot" && uncaptioned.empty())
                uncaptioned = "frame " + std::to_string(snapshot.frame) + ": \"" + snapshot.Text("/ThreeCard Canvas/Table/CountingCaption") + "\"";
            int64_t gathered = 0;
            std::set<int64_t> rounds = { 0 };
            gameserver::Street street = gameserver::Street::None;
            for (const gameserver::HandAction& a : record->actions)
            {
                if (a.street != street)
                    rounds.insert(gathered);
                street = a.street;
                gathered += a.amount;
            }
            rounds.insert(gathered - record->returned);
            EXPECT_LE(pot, gathered) << "frame " << snapshot.frame << ": the pot figure " << pot << " is more than hand " << hand << " gathered";
            potsShown += pot > 0 && rounds.count(pot) ? 1 : 0;
            // At rest the figure is the hand's antes and bets the server recorded up to one of
            // them (less a bet handed back at the end): it follows every ante and bet as placed,
            // and while a seat's word tells of chips placed, or a win shows, it is not 0.
            if (!settled)
                continue;
            ++settledJudged;
            std::set<int64_t> placed = { 0 };
            int64_t sum = 0;
            for (const gameserver::HandAction& a : record->actions)
            {
                sum += a.amount;
                placed.insert(sum);
            }
            placed.insert(sum - record->returned);
            EXPECT_TRUE(placed.count(pot)) << "frame " << snapshot.frame << ": the pot figure " << pot << " is no sum of hand " << hand << "'s antes and bets";
            bool chipsPlaced = false;
            for (int32_t seat = 1; seat <= Game::kThreeCardSeats; ++seat)
            {
                const std::string word = snapshot.Text(seatPart(seat, "/Action/Text"));
                const bool drawnWord = std::any_of(drawn.begin(), drawn.end(), [&](const auto& t) { return t.first == seatPart(seat, "/Action/Text"); });
                const bool drawnWin = std::any_of(drawn.begin(), drawn.end(), [&](const auto& t) { return t.first == seatPart(seat, "/Win/Text"); });
                chipsPlaced = chipsPlaced || drawnWin || (drawnWord && word != "CHECK" && word != "FOLD" && !word.empty());
            }
            EXPECT_TRUE(!chipsPlaced || pot > 0) << "frame " << snapshot.frame << ": chips placed in hand " << hand << " with the pot figure at 0";
        }
        EXPECT_GT(settledJudged, 0) << "the road's snapshots catch the pot figure at rest";
        EXPECT_GT(wordsJudged, 0) << "the road's snapshots catch a seat's word";
        EXPECT_GT(potsShown, 0) << "the pot figure never showed a gathered pot";
        EXPECT_EQ(uncaptioned, "") << "the pot figure's caption";
    }
    // The auto-rebuy switches and the chat line lie clear of every seat's plate and cards (the
    // switches lay over the upper left seat and then, under the top bar, over the upper middle
    // one's; the chat line's foot over the lower left seat's cards).
    std::vector<std::string> rails = { "/ThreeCard Canvas/Chat/Line", "/ThreeCard Canvas/Chat/Send", "/ThreeCard Canvas/Seated/AutoRebuyCaption" }, seats;
    for (int32_t i = 1; i <= 3; ++i)
        for (const char* part : { "/Box", "/Label" })
            rails.push_back("/ThreeCard Canvas/Seated/AutoRebuy" + std::to_string(i) + part);
    for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
        for (const char* part : { "/Plate", "/Card1", "/Card2", "/Card3" })
            seats.push_back("/ThreeCard Canvas/Table/Seat" + std::to_string(number) + part);
    screens::ExpectApart(run.snapshots, rails, seats);
    // On the right rail the switches lie clear of the felt's middle too: the pot's figure and its
    // caption, the table's message and note.
    screens::ExpectApart(run.snapshots, { "/ThreeCard Canvas/Seated/AutoRebuy(Caption|[123](/.*)?)" },
                         { "/ThreeCard Canvas/Table/(Counting|CountingCaption|Message/Text|Note|Extra)" }, screens::Patterns());
    // The seated note and the stand-up button stand clear of the top-up offer's window and of
    // every seat's cards and plate, grown at its turn too: the offer, opened after a hand, stood
    // over the note in the lower left corner, and the button's foot over the tops of the upper
    // left seat's cards.
    screens::ExpectApart(run.snapshots, { "/ThreeCard Canvas/SeatedInfo", "/ThreeCard Canvas/Seated/StandUp(/.*)?" },
                         { "/ThreeCard Canvas/TopUp/Window(/.*)?", "/ThreeCard Canvas/Table/Seat[1-6]/(Card[123]|Plate)" }, screens::Patterns());
    // The switches' caption lies clear of them and of the top bar's buttons.
    std::vector<std::string> bar = { "/ThreeCard Canvas/Leave", "/ThreeCard Canvas/Help", "/ThreeCard Canvas/Sound", "/ThreeCard Canvas/Seated/StandUp" };
    for (int32_t i = 1; i <= 3; ++i)
        for (const char* part : { "/Box", "/Label" })
            bar.push_back("/ThreeCard Canvas/Seated/AutoRebuy" + std::to_string(i) + part);
    screens::ExpectApart(run.snapshots, { "/ThreeCard Canvas/Seated/AutoRebuyCaption" }, bar);
    // The number by the title is the dealer's hand, no seat is dealt in with 0 chips and no win
    // text outlives its hand; the header and the table's balance line show the ledger's balances
    // in turn.
    screens::ExpectHandsAsServed(
        run.snapshots,
        screens::SeatsHandsShown("/ThreeCard Canvas/Number", lit::kNumberPrefix, "/ThreeCard Canvas/Table/Seat", 1, Game::kThreeCardSeats, "/Chips", { "/Card" },
                                 { "/Win/Text" }),
        run.hands);
    screens::ExpectHeaderFollowsLedger(run.snapshots, run.balances);
    screens::ExpectHeaderFollowsLedger(run.snapshots, run.balances, "/ThreeCard Canvas/Balance");
    screens::ExpectFiguresCaptioned(run.snapshots, { screens::BalanceFigure("/ThreeCard Canvas") });
    // No bare figure: the felt's count-up (0 when reset) and the buy-in dialog's balance each
    // read under their caption.
    screens::ExpectFiguresCaptioned(run.snapshots,
                                    { { "/ThreeCard Canvas/Table/Counting", "/ThreeCard Canvas/Table/CountingCaption", "" },
                                      { "/ThreeCard Canvas/SitInDialog/Window/Balance", "/ThreeCard Canvas/SitInDialog/Window/BalanceCaption", "" } },
                                    screens::FiguresJudged::BareFigures);
    const screens::TappedHands tapped = screens::ExpectTappedHands(run, d::kThreeCardTappedSeat - 1, seatPath + "/Chips", d::kThreeCardHands);
    std::map<gameserver::ActionKind, int> kinds = tapped.kinds;
    EXPECT_GT(kinds[gameserver::ActionKind::Check] + kinds[gameserver::ActionKind::Call], 0) << "no check or call tapped";
    std::printf("three-card road: %d hands played by taps of %zu, folded %d, checked %d, called %d, all in %d\n", tapped.played, run.hands.size(),
                kinds[gameserver::ActionKind::Fold], kinds[gameserver::ActionKind::Check], kinds[gameserver::ActionKind::Call],
                kinds[gameserver::ActionKind::AllIn]);
    EXPECT_EQ(gameserver::CommandRecords(run.requests, lit::kCmdSitDown).size(), 1u);

    // While seated the header and the table's balance line show the ledger's balance: the
    // account's start less the buy-in and the chips bought since (the sign-out gives the stack
    // back later).
    int64_t balance = gameserver::Ledger::kDefaultBalance;
    for (const auto& sit : gameserver::CommandRecords(run.requests, lit::kCmdSitDown))
        balance -= screens::LabelAmount(sit.params.count(lit::kKeyChips) ? sit.params.at(lit::kKeyChips) : std::string());
    for (const char* more : { lit::kCmdTopUp, lit::kCmdRebuy })
        EXPECT_TRUE(gameserver::CommandRecords(run.requests, more).empty()) << "chips bought again: the balance below does not count them";
    int seatedShots = 0;
    for (const screens::Snapshot& snapshot : run.snapshots)
    {
        if (snapshot.Text(seatPath + "/Name") != "ANN" || snapshot.frame == run.snapshots.back().frame)
            continue;
        ++seatedShots;
        const std::string header = snapshot.Text("/Interface/Balance/Amount");
        EXPECT_EQ(screens::LabelAmount(header.substr(0, header.find(' '))), balance) << "the header at frame " << snapshot.frame;
        EXPECT_EQ(screens::LabelAmount(snapshot.Text("/ThreeCard Canvas/Balance")), balance) << "the table's balance line at frame " << snapshot.frame;
        // The auto-rebuy switches offer the room's buy-ins (bare "0"s when the table sent none),
        // under their caption (bare, the three amounts did not say what they were).
        EXPECT_EQ(snapshot.Text("/ThreeCard Canvas/Seated/AutoRebuyCaption"), "Auto rebuy") << "frame " << snapshot.frame;
        const int64_t rebuys[] = { 400, 2200, 4000 };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(screens::LabelAmount(snapshot.Text("/ThreeCard Canvas/Seated/AutoRebuy" + std::to_string(i + 1) + "/Label")), rebuys[i])
                << "auto-rebuy switch " << i + 1 << " at frame " << snapshot.frame;
    }
    EXPECT_GT(seatedShots, 0);

    // The reference's hand: the room's first, the player's checks or calls to the showdown.
    ASSERT_FALSE(run.hands.empty());
    int calls = 0;
    for (const gameserver::HandAction& act : run.hands[0].actions)
        calls += act.seat == d::kThreeCardTappedSeat - 1 && (act.action == gameserver::ActionKind::Check || act.action == gameserver::ActionKind::Call) ? 1 : 0;
    EXPECT_EQ(calls, d::kThreeCardResultTurns) << "the seed's first hand played otherwise";
    ASSERT_FALSE(run.hands[0].payouts.empty());
    EXPECT_EQ(run.hands[0].payouts.back().seat, 0) << "the seed's first hand won otherwise";
    ASSERT_EQ(run.road.shots.size(), 1u) << run.road.run.output;
    const imagecheck::Image shot = screens::Masked(run.road.shots[0], d::ThreeCardResultMask());
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(shot, "ThreeCardResult", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;
    if (!HasFailure())
        std::filesystem::remove_all(folder);
}
