// The road into the first card room over the newer client, played against the local dealer: the
// kind-4 lobby's newer-server row, the room's seat with its buy-in, five rounds of bets and
// choices by taps, and every round's record against the ledger and against the same table played
// off the road; the first round's result against its reference image.
#include "Tools/ContentBuilder/Testing/CanvasPixels.h"
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/Dealer/TwentyOneRules.h"
#include "Tools/GameServer/FirstRoomNewerTable.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameWebService/LobbyAnswers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <regex>

namespace gamescreenstests
{
std::array<float, 4> Box(float x, float y, float width, float height);
bool PaperIn(const imagecheck::Image& shot, const std::array<float, 4>& box);
std::string NameOrderRowTap(const char* room, const gamewebservice::GameWebServiceOptions& options, const char* moment);
} // namespace gamescreenstests

namespace room1newerroadtests
{
namespace R1 = Game::Room1Literals;
namespace K = Game::Room1Literals::Keys;
namespace RK = Game::Room1Literals::RequestKinds;
namespace B = Game::BetViewLiterals;
using gameserver::FirstRoomNewerTable;

// Room 1's controls (canvas points, from the centre, y up): the bet panel's 1,000 chip and its
// confirm, the action bar's hit, stand and double; the seat the player takes (index 4, server
// seat 3).
constexpr float kChip[2] = { 35.0f, 2.0f };
constexpr float kConfirm[2] = { 90.0f, -56.0f };
constexpr float kHit[2] = { -51.0f, -208.0f };
constexpr float kStand[2] = { 29.0f, -208.0f };
constexpr float kDouble[2] = { 269.0f, -208.0f };
constexpr int32_t kSeatIndex = 4;
constexpr int32_t kServerSeat = 3;
constexpr int kRounds = 5, kDoubledRound = 2;
// The round number and the dealer's hand value as the room shows them.
constexpr const char kRoundText[] = "/Room1 Canvas/Round=";
constexpr const char kDealerValue[] = "/Room1 Canvas/Table/Seat3/Value/Text=";

// What the player does in a round at his turn: hits once in the second and fourth, doubles in the
// third, stands otherwise.
enum class Play
{
    Stand,
    HitThenStand,
    Double,
};
Play PlayOf(int round) { return round == kDoubledRound ? Play::Double : round % 2 == 1 ? Play::HitThenStand : Play::Stand; }

struct Planned
{
    bool turn = false;      // the deal left the player a choice (no natural)
    bool stands = false;    // his hand still stood after his hit or with the deal's cards
    int dealerFinal = 0;    // the house's last total
    FirstRoomNewerTable::RoundRecord record;
};

// The same table off the road, played with the road's requests: what each round will deal.
std::vector<Planned> PlayOffTheRoad(uint64_t seed, const std::string& room, const std::string& user)
{
    gameserver::Ledger ledger;
    FirstRoomNewerTable table(seed);
    int64_t now = 0;
    const auto ask = [&](const std::string& command, std::vector<gameserver::RequestValue> values) {
        return table.Answer(ledger, user, room, command, values, now);
    };
    const auto turnAfter = [](const FirstRoomNewerTable::Messages& messages) {
        int32_t turn = -1;
        for (const gameserver::FirstRoomMessage& m : messages)
            if (m.params && m.params->ContainsKey(K::kTurnSeat))
                turn = m.params->GetInt(K::kTurnSeat);
        return turn;
    };
    const auto act = [&](int32_t kind) { return ask(RK::kNames[kind], { { K::kSeat, 4, std::to_string(kServerSeat) } }); };
    table.Joined(ledger, user, room);
    ask(RK::kNames[RK::kSitDown], { { K::kSeat, 4, std::to_string(kServerSeat) }, { K::kBuyIn, 7, std::to_string(FirstRoomNewerTable::kBuyIn) } });
    std::vector<Planned> planned;
    for (int round = 0; round < kRounds; ++round)
    {
        Planned p;
        FirstRoomNewerTable::Messages messages = ask(B::kNewerBetCommand, { { B::kNewerBetAmountKey, 7, "1000" }, { B::kNewerBetSeatKey, 4, std::to_string(kServerSeat) } });
        p.turn = turnAfter(messages) == kServerSeat;
        if (p.turn && PlayOf(round) == Play::Double)
            messages = act(RK::kDoubleDown);
        else if (p.turn && PlayOf(round) == Play::HitThenStand)
            messages = act(RK::kActionA);
        p.stands = turnAfter(messages) == kServerSeat;
        if (p.stands)
            act(RK::kActionB);
        const auto rounds = table.Rounds(room);
        if (!rounds.empty())
            p.record = rounds.back();
        std::vector<gameserver::Card> house;
        for (int32_t code : p.record.houseCards)
            house.push_back(gameserver::MakeCard((code % 13 + 12) % 13, code / 13));
        p.dealerFinal = gameserver::TwentyOneRules::Count(house).value;
        planned.push_back(p);
        now += FirstRoomNewerTable::kResultMs;
        table.Tick(ledger, now);
    }
    return planned;
}

// The round line as a player reads it: where it reads the round's bare number (as a new round
// writes it), the caption beside it names it ("Round"), ending left of its digits; where it
// reads "Round 4" the caption is not drawn (it would read twice). Answers the bare lines read.
size_t ExpectBareRoundLinesCaptioned(const std::vector<gamescreenstests::Snapshot>& shots, const std::string& line, const std::string& caption)
{
    namespace screens = gamescreenstests;
    size_t bare = 0;
    for (const screens::Snapshot& shot : shots)
    {
        const std::string round = shot.Text(line);
        if (round.empty())
            continue;
        if (round.find_first_not_of("0123456789") != std::string::npos)
        {
            EXPECT_EQ(shot.Text(caption), "") << "frame " << shot.frame << ": \"" << round << "\" captioned again";
            continue;
        }
        ++bare;
        EXPECT_EQ(shot.Text(caption), "Round") << "frame " << shot.frame << ": the round line reads a bare \"" << round << "\"";
        const auto digits = shot.rects.find(line), label = shot.rects.find(caption);
        if (digits != shot.rects.end() && label != shot.rects.end())
        {
            EXPECT_LE(screens::DrawnTextRect(shot, caption, label->second)[2], screens::DrawnTextRect(shot, line, digits->second)[0])
                << "frame " << shot.frame << ": " << caption << " runs into " << line;
        }
    }
    return bare;
}

// Every seat's money as the room shows it once a round is paid out, against the server's record
// of the round: in the last snapshot of each round (its round line reads the round's number) that
// shows the house's last total (the payout comes with the house's play), each seat that played
// shows on its plate the chips the round left it, and the dealer's plate the house's bank after
// it. The bots' and the dealer's plates kept the figures of the player's entry. Answers the rounds
// judged.
size_t ExpectPlatesAfterPayouts(const std::vector<gamescreenstests::Snapshot>& snapshots, const std::vector<FirstRoomNewerTable::RoundRecord>& rounds,
                                const std::vector<Planned>& planned)
{
    namespace screens = gamescreenstests;
    const auto roundOf = [](const std::string& line) {
        const size_t digits = line.find_first_of("0123456789");
        return digits == std::string::npos ? -1 : std::atoi(line.c_str() + digits);
    };
    const auto plate = [](int32_t index) { return "/Room1 Canvas/Table/Seat" + std::to_string(index) + "/Player/Amount"; };
    const std::string dealerValue = std::string(kDealerValue).substr(0, std::string(kDealerValue).size() - 1);
    const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(snapshots);
    size_t judged = 0;
    for (size_t r = 0; r < rounds.size() && r < planned.size(); ++r)
    {
        const screens::Snapshot* last = nullptr;
        for (const screens::Snapshot* shot : ordered)
            if (roundOf(shot->Text("/Room1 Canvas/Round")) == rounds[r].round && shot->Text(dealerValue) == std::to_string(planned[r].dealerFinal))
                last = shot;
        if (last == nullptr)
            continue;
        ++judged;
        SCOPED_TRACE("round " + std::to_string(rounds[r].round) + ", frame " + std::to_string(last->frame));
        for (const auto& seat : rounds[r].seats)
            EXPECT_EQ(screens::LabelAmount(last->Text(plate(Game::RoomController1::SeatTable[seat.seat - 1] - 1))), seat.balanceAfter)
                << seat.account << "'s plate at server seat " << seat.seat;
        EXPECT_EQ(screens::LabelAmount(last->Text(plate(Game::RoomController1::DealerSeat))), rounds[r].houseAfter) << "the dealer's plate against the house's bank";
    }
    return judged;
}
} // namespace room1newerroadtests

// The road into room 1 over the newer client and five of its rounds: the kind-4 lobby's row of
// the newer server's first card room joins it over the newer client and takes the lobby to room
// 1's scene, built from the room's snapshot (with its bet limits). A tap on free seat 5 (server
// seat 3) sits the player with the room's buy-in: the dealer opens the bets (the round's number,
// the countdown opening the bet panel). Each round the 1,000 chip and the confirm bet, the dealer
// deals the player, its two bots and the house; at the player's turn (held until the action bar
// shows) he hits once in the second and fourth rounds and stands, doubles in the third; the bots
// and the house play (held until the house's last total shows), the round is settled and the
// dealer's clock opens the next (held until its number shows). The server's record of every
// round is the one the same table deals off the road for the same requests, and adds up with the
// ledger; the first round's result is the reference.
TEST(GameScreens, TheKind4LobbysNewerFirstCardRoomRowLeadsIntoRoom1WhereFiveRoundsArePlayedAndSettled)
{
    namespace screens = gamescreenstests;
    namespace t = room1newerroadtests;
    using gameserver::FirstRoomNewerTable;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const std::string room = gamewebservice::kNewerFirstCardRoom;
    const gameserver::GameServerOptions options = screens::ClockedRoadServerOptions(gamewebservice::kNewerFirstCardRoom);
    const std::vector<t::Planned> planned = t::PlayOffTheRoad(options.seed, room, "ANN");
    ASSERT_EQ(planned.size(), size_t(t::kRounds));
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, true);
    const float* seat = Game::kRoom1SeatPlaces[t::kSeatIndex];
    auto at = [](int frame) { return "@Room1+" + std::to_string(frame); };
    auto tap = [&](const float* point, int frame) { return screens::TapAt(point[0], point[1], at(frame).c_str()); };
    // A tap on the action bar, made only while it shows.
    auto barTap = [&](const float* point, int frame) { return std::string("Hit@") + tap(point, frame); };
    std::vector<std::string> arguments = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--newer-game-port", std::to_string(server.Port()),
                                           "--tap", std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap", screens::kNameColumnTaps[0],
                                           "--tap", screens::kNameColumnTaps[1], "--tap", screens::NameOrderRowTap(gamewebservice::kNewerFirstCardRoom, webOptions, "@Lobby+22"),
                                           "--snapshot-at", "Lobby+22", "--hold", std::string(t::R1::kRoundCaption) + "1" + at(5), "--tap", tap(seat, 6), "--hold",
                                           std::string("ANN") + t::R1::kSeatLogFirst + at(7) };
    // After each request (the seat, the bet, a hit, a stand or a double) the count stands until
    // its answer has taken the overlay away.
    screens::WaitForAnswer(arguments, "Room1", 6);
    constexpr int kFirst = 10, kRoundFrames = 100;
    for (int round = 0; round < t::kRounds; ++round)
    {
        const int f = kFirst + round * kRoundFrames;
        if (round > 0)
            arguments.insert(arguments.end(), { "--hold", t::kRoundText + std::to_string(round + 1) + at(f) });
        arguments.insert(arguments.end(), { "--tap", tap(t::kChip, f + 5), "--tap", tap(t::kConfirm, f + 9) });
        screens::WaitForAnswer(arguments, "Room1", f + 9);
        if (planned[size_t(round)].turn)
        {
            arguments.insert(arguments.end(), { "--hold", "Hit" + at(f + 11) });
            const t::Play play = t::PlayOf(round);
            if (play == t::Play::HitThenStand)
            {
                arguments.insert(arguments.end(), { "--tap-if", barTap(t::kHit, f + 44) });
                screens::WaitForAnswer(arguments, "Room1", f + 44);
            }
            // No stand after a hit that ended the hand: the turn went on, and a stand then would be
            // refused.
            if (play == t::Play::Double || planned[size_t(round)].stands)
            {
                arguments.insert(arguments.end(), { "--tap-if", barTap(play == t::Play::Double ? t::kDouble : t::kStand, f + 50) });
                screens::WaitForAnswer(arguments, "Room1", f + 50);
            }
        }
        arguments.insert(arguments.end(), { "--hold", t::kDealerValue + std::to_string(planned[size_t(round)].dealerFinal) + at(f + 60) });
    }
    const int end = kFirst + t::kRounds * kRoundFrames;
    const std::string folder = screens::OutputFolder() + "/room1-newer-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    // A bet's chips lie by its plate for under a second of the table's clock, which the Player's
    // frames drive (the bots answer on it): a snapshot every ten frames sees them alike three
    // times running, as chips must be seen to be judged at rest.
    arguments.insert(arguments.end(), { "--snapshot-every", "10", folder });
    // The first round's result is shot a fixed count of frames after the house's final value
    // first showed (the frame after the hold on it, and six more): counted from the hold, it came
    // as much later as the value had come before the hold, which the table's clock does not wait
    // for: it starts the next round's deal kResultMs after the settling.
    const std::string resultShot = std::string("@") + t::kDealerValue + std::to_string(planned[0].dealerFinal) + "+7";
    const screens::RoadRun road = screens::RunRoad({ &server }, screens::RoadContent(), 20 + end, { at(5), at(kFirst + 30), resultShot }, arguments, nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords("ANN");
    const std::vector<FirstRoomNewerTable::RoundRecord> rounds = server.FirstRoomNewerRounds(room);
    const int64_t annBalance = server.Balance("ANN");
    const int64_t annChips = annBalance + server.FirstRoomNewerHeld("ANN");
    const std::vector<int64_t> balances = server.BalanceHistory("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 3u) << "room 1's scene was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    screens::ExpectOverlayWaitsEndedByAnswers(road.run.output);

    // The sit at server seat 3 with the room's buy-in, and the five bets by the bet panel.
    const auto sits = gameserver::CommandRecords(records, t::RK::kNames[t::RK::kSitDown]);
    ASSERT_EQ(sits.size(), 1u) << road.run.output;
    EXPECT_EQ(gameserver::ValueText(sits[0].values, t::K::kSeat), std::to_string(t::kServerSeat));
    const auto bets = gameserver::CommandRecords(records, t::B::kNewerBetCommand);
    ASSERT_EQ(bets.size(), size_t(t::kRounds)) << road.run.output;
    for (const auto& bet : bets)
    {
        EXPECT_EQ(gameserver::ValueText(bet.values, t::B::kNewerBetSeatKey), std::to_string(t::kServerSeat));
        EXPECT_EQ(std::stod(gameserver::ValueText(bet.values, t::B::kNewerBetAmountKey)), 1000.0);
    }

    // Every round settled as the table deals it off the road: the same cards, stakes and payouts;
    // the seat's chips carry from round to round, the house gains what the seats lose.
    ASSERT_EQ(rounds.size(), size_t(t::kRounds)) << road.run.output;
    int64_t chips = FirstRoomNewerTable::kBuyIn;
    for (size_t i = 0; i < rounds.size(); ++i)
    {
        const FirstRoomNewerTable::RoundRecord& r = rounds[i];
        const FirstRoomNewerTable::RoundRecord& p = planned[i].record;
        SCOPED_TRACE("round " + std::to_string(r.round));
        EXPECT_EQ(r.houseCards, p.houseCards);
        ASSERT_EQ(r.seats.size(), p.seats.size());
        int64_t lost = 0;
        for (size_t s = 0; s < r.seats.size(); ++s)
        {
            EXPECT_EQ(r.seats[s].account, p.seats[s].account);
            EXPECT_EQ(r.seats[s].hands, p.seats[s].hands) << r.seats[s].account;
            EXPECT_EQ(r.seats[s].staked, p.seats[s].staked) << r.seats[s].account;
            EXPECT_EQ(r.seats[s].paid, p.seats[s].paid) << r.seats[s].account;
            EXPECT_EQ(r.seats[s].balanceAfter, r.seats[s].balanceBefore - r.seats[s].staked + r.seats[s].paid);
            lost += r.seats[s].staked - r.seats[s].paid;
        }
        EXPECT_EQ(r.houseAfter - r.houseBefore, lost) << "a chip was lost or made";
        const auto own = std::find_if(r.seats.begin(), r.seats.end(), [](const auto& s) { return s.account == "ANN"; });
        ASSERT_NE(own, r.seats.end());
        const bool doubled = planned[i].turn && t::PlayOf(int(i)) == t::Play::Double;
        EXPECT_EQ(own->staked, doubled ? 2000 : 1000);
        EXPECT_EQ(own->balanceBefore, chips);
        chips = own->balanceAfter;
    }
    EXPECT_EQ(annChips, gameserver::Ledger::kDefaultBalance - FirstRoomNewerTable::kBuyIn + chips) << "the ledger and the seat hold what the rounds left";

    // The room's balance line starts at the account's balance (never 0) and, like the header,
    // follows the ledger once the buy-in has left it (the seat plays its own chips: the balance
    // stays).
    const std::vector<screens::Snapshot> snapshots = screens::ReadSnapshots(folder);
    screens::ExpectTextsUncrowded(snapshots);
    screens::ExpectTextsOnTheScreen(snapshots);
    screens::ExpectPlayerNamesPlain(snapshots);
    // The lobby on the way listed the rooms the game server runs, the room's table with the bots
    // and players seated there.
    screens::ExpectLobbyRowsOfTheServersRooms(snapshots, options, webOptions, 4);
    // A seat's bust and 21 badges and its hand values keep off its own cards (over the first
    // row's top, and beside the plate's upper corners, they hid the cards they speak of).
    const std::vector<std::string> ownParts = { "RowA", "RowB", "Player" };
    const size_t bust = screens::ExpectSeatMarksOffOwnCards(snapshots, "Bust", ownParts);
    const size_t twentyOne = screens::ExpectSeatMarksOffOwnCards(snapshots, "TwentyOne", ownParts);
    EXPECT_GT(bust + twentyOne, 0u) << "no bust or 21 badge was judged";
    const std::string seats = "/Room1 Canvas/Table/Seat[0-9]/";
    EXPECT_GT(screens::ExpectApart(snapshots, { seats + "(Value|SplitValue)" }, { seats + "Row[AB]/.*" }, screens::Patterns()).compared, 0u) << "no hand value beside a card";
    // The chips lying on the table (the bets, the dealer's pushes once landed) lie on the felt,
    // off every dealt card and plate; a bet's chips lie by its amount's plate while it shows. Each
    // seated plate (the two bots', the player's, the dealer's with the house's eight digits) holds
    // its chips figure and caption.
    screens::ExpectLyingClearOf(snapshots, "ChipPrefab", "/Room1 Canvas/Felt", { "/RowA/", "/RowB/", "/Player" });
    size_t betChips = 0;
    const std::vector<const screens::Snapshot*> ordered = screens::InFrameOrder(snapshots);
    for (size_t i = 0; i < ordered.size(); ++i)
        for (int s = 0; s < Game::kRoom1SeatCount; ++s)
        {
            const std::string seatPath = "/Room1 Canvas/Table/Seat" + std::to_string(s);
            const auto plate = ordered[i]->rects.find(seatPath + "/Bet");
            if (plate == ordered[i]->rects.end())
                continue;
            for (const auto& [path, box] : screens::AtRest(ordered, i, "ChipPrefab"))
                if (path.rfind(seatPath, 0) == 0)
                {
                    ++betChips;
                    constexpr int kBy = 30;
                    EXPECT_TRUE(screens::RectsOverlap({ box[0] - kBy, box[1] - kBy, box[2] + kBy, box[3] + kBy }, plate->second))
                        << "frame " << ordered[i]->frame << ": " << path << " (" << screens::RectText(box) << ") lies away from its bet's plate ("
                        << screens::RectText(plate->second) << ")";
                }
        }
    EXPECT_GT(betChips, 0u) << "no bet's chips seen with its plate";
    for (const int s : { 0, 3, 4, 7 })
    {
        const std::string plate = "/Room1 Canvas/Table/Seat" + std::to_string(s) + "/Player";
        screens::ExpectTextsInsidePlate(snapshots, plate, { plate + "/Amount", plate + "/Amount/Caption" });
    }
    auto figure = [](const std::string& text) { return screens::LabelAmount(text.substr(0, text.find(' '))); };
    const std::string header = "/Interface/Balance/Amount", wallet = "/Room1 Canvas/Balance/Amount";
    std::vector<std::pair<int64_t, int64_t>> shown;
    for (const screens::Snapshot& snapshot : snapshots)
        if (!snapshot.Text(wallet).empty())
            shown.emplace_back(figure(snapshot.Text(header)), figure(snapshot.Text(wallet)));
    ASSERT_GT(shown.size(), 2u) << "no snapshot of the room";
    for (const auto& [headerFigure, walletFigure] : shown)
        EXPECT_GT(walletFigure, 0) << "the room's balance line read 0 while the account held chips";
    EXPECT_EQ(shown.back(), std::make_pair(annBalance, annBalance)) << "the header and the room's balance line against the ledger";
    // The header and the room's line follow the ledger (counting their way to each new balance).
    screens::ExpectHeaderFollowsLedger(snapshots, balances);
    screens::ExpectHeaderFollowsLedger(snapshots, balances, wallet);
    // The player's seat plate follows the table's record of his seat: the buy-in, then the chips
    // each round left it (from the round's payout on).
    std::vector<int64_t> seatChips = { FirstRoomNewerTable::kBuyIn };
    for (const FirstRoomNewerTable::RoundRecord& r : rounds)
        for (const auto& s : r.seats)
            if (s.account == "ANN")
                seatChips.push_back(s.balanceAfter);
    screens::ExpectHeaderFollowsLedger(snapshots, seatChips, "/Room1 Canvas/Table/Seat" + std::to_string(t::kSeatIndex) + "/Player/Amount", true);
    // A hand value shows only with a hand: no seat's value reads 0 (the snapshot's value of a
    // seat without cards stood bare on its plate).
    const std::regex handValue("/Room1 Canvas/Table/Seat[0-9]/(Value|SplitValue)/Text");
    for (const screens::Snapshot& snapshot : snapshots)
        for (const auto& [path, text] : snapshot.texts)
            if (std::regex_match(path, handValue) && snapshot.rects.count(path) != 0)
            {
                EXPECT_NE(text, "0") << "frame " << snapshot.frame << ": " << path << " reads a bare 0";
            }
    // While no seat holds a card (an idle table, the bets) no seat shows the turn's ring: the
    // entry's snapshot lit the first bot's before any deal.
    const std::regex dealt("/Room1 Canvas/Table/Seat[0-9]/Row[AB]/Placed[0-9]+"), ring("/Room1 Canvas/Table/Seat[0-9]/Turn");
    for (const screens::Snapshot& snapshot : snapshots)
    {
        if (snapshot.Text("/Room1 Canvas/Round").empty() ||
            std::any_of(snapshot.rects.begin(), snapshot.rects.end(), [&](const auto& r) { return std::regex_match(r.first, dealt); }))
            continue;
        for (const auto& [path, box] : snapshot.rects)
            EXPECT_FALSE(std::regex_match(path, ring)) << "frame " << snapshot.frame << ": " << path << " lit with no card dealt";
    }
    // Every seat's plate, the bots' and the dealer's too, after each round's payout.
    ASSERT_FALSE(rounds.empty()) << "no round was paid";
    EXPECT_GE(t::ExpectPlatesAfterPayouts(snapshots, rounds, planned), rounds.size() - 1) << "a round's payout was never seen at rest";
    // No seat's cards over another's, and the stand-up button, drawn throughout (dimmed while
    // the player holds no seat), apart from the seats' results.
    EXPECT_GT(screens::ExpectSeatsCardsApart(snapshots, "/Room1 Canvas/Table/", Game::kRoom1SeatCount), 0u) << "no two seats' cards seen";
    EXPECT_GT(screens::ExpectApart(snapshots, { "/Room1 Canvas/Table/Seat[0-9]/Result/.*" }, { "/Room1 Canvas/Seated(/.*)?" }, screens::Patterns()).compared, 0u)
        << "no result beside the stand-up button";
    // The room draws a place for each of its server seats and no other, as many as its lobby row
    // counts: the two seat views no server seat maps to drew two more places at the left.
    size_t seatsJudged = 0;
    for (const screens::Snapshot& snapshot : snapshots)
        for (int32_t index = 0; index < Game::kRoom1SeatCount; ++index)
        {
            const std::string prefix = "/Room1 Canvas/Table/Seat" + std::to_string(index) + "/";
            const auto drawn = snapshot.rects.lower_bound(prefix);
            const bool shown = drawn != snapshot.rects.end() && drawn->first.rfind(prefix, 0) == 0;
            if (Game::RoomController1::ToServerSeat(index + 1) < 0)
                EXPECT_FALSE(shown) << "frame " << snapshot.frame << ": a place drawn at seat view " << index << ", which no server seat is";
            else
                seatsJudged += shown ? 1 : 0;
        }
    EXPECT_GT(seatsJudged, 0u) << "no server seat's place seen";
    // The round line is the round's number, and the own seat's chips stand at the seat only,
    // with their caption.
    screens::ExpectRoundLineAndNoSeatLine(snapshots, "/Room1 Canvas/Round", "/Room1 Canvas/SeatInfo");
    EXPECT_GT(t::ExpectBareRoundLinesCaptioned(snapshots, "/Room1 Canvas/Round", "/Room1 Canvas/Round/Caption"), 0u) << "no new round's line read";
    // The room's account plate at the upper right says what its figure is.
    screens::ExpectFiguresCaptioned(snapshots, { { "/Room1 Canvas/Balance/Amount", "/Room1 Canvas/Balance/BalanceCaption", "Balance" } });
    if (!HasFailure())
        std::filesystem::remove_all(folder);

    // The seat's first hand shows no card before the deal and its cards after it.
    const auto row = screens::Box(seat[0], seat[1] + Game::kRoom1RowY, Game::kRoom1RowSize[0], Game::kRoom1RowSize[1]);
    EXPECT_FALSE(screens::PaperIn(road.shots[0], row)) << "a card before the deal";
    EXPECT_TRUE(screens::PaperIn(road.shots[1], row)) << "no dealt face in the first hand's row";
    // The first round's result: the house's turned card and draws, the bots' and the player's
    // hands (the chips thrown about the felt land at random places: they stay out).
    const imagecheck::ReferenceCheck result =
        imagecheck::CheckAgainstReference(imagecheck::Region(road.shots[2], 170, 0, 470, 480), "Room1NewerResult", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(result.passed) << result.message;
}
