// The road into the first card room over the older client, played against the local dealer:
// the kind-4 lobby's row, the room's seat, five rounds of bets and choices by taps, and every
// round's record against the ledger; the first round's result against its reference image.
#include "Tools/ContentBuilder/Testing/CanvasPixels.h"
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/Dealer/TwentyOneRules.h"
#include "Tools/GameServer/FirstRoomTable.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/Ledger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

namespace gamescreenstests
{
// The game screens' own helpers (GameScreensTests.cpp): a canvas rectangle's box, and whether the
// card paper shows in it.
std::array<float, 4> Box(float x, float y, float width, float height);
bool PaperIn(const imagecheck::Image& shot, const std::array<float, 4>& box);
} // namespace gamescreenstests

namespace gameroom1roadtests
{
// Room 1's controls (canvas points, from the centre, y up): the bet panel's 1,000 chip and its
// confirm (the panel's window at the centre), the action bar's hit and stand (the bar at the lower
// right, its buttons 80 apart from its left), and the seat the player takes (index 1).
constexpr float kChip[2] = { 35.0f, 2.0f };
constexpr float kConfirm[2] = { 90.0f, -56.0f };
constexpr float kHit[2] = { -51.0f, -208.0f };
constexpr float kStand[2] = { 29.0f, -208.0f };
constexpr float kDouble[2] = { 269.0f, -208.0f };
constexpr int32_t kSeatIndex = 1;

// The room's lines at the upper left, by path.
std::vector<std::string> UpperLeftLines()
{
    const std::string canvas = std::string("/") + Game::kRoom1CanvasName + "/";
    return { canvas + "RoomName", canvas + "MinBet", canvas + "MaxBet", canvas + "PlayerName" };
}

std::vector<gameserver::Card> DealerCards(const std::vector<int32_t>& codes)
{
    std::vector<gameserver::Card> cards;
    for (int32_t code : codes)
        cards.push_back(gameserver::MakeCard((code % 13 + 12) % 13, code / 13));
    return cards;
}
} // namespace gameroom1roadtests

// The road into room 1 and five of its rounds: the kind-4 lobby's "Card room 1" row joins the
// room on the older server, whose details (with the room's bet limits) take the lobby to room 1's
// scene. A tap on free seat 2 takes it: the dealer seats the player beside its two bots and opens
// the bets ("Round 1" on the table, the countdown opening the bet panel). Each round the 1,000
// chip and the confirm bet, the dealer deals two cards to each seat with a bet and the house,
// the player hits once in the second and fourth rounds and stands (doubles in the third), the
// bots and the house play,
// the round is settled, and a tap on stand opens the next round's bets. The server's record of
// every round adds up with the ledger and the rules; the first round's result is the reference.
TEST(GameScreens, TheKind4LobbysFirstCardRoomRowLeadsIntoRoom1WhereFiveRoundsArePlayedAndSettled)
{
    namespace screens = gamescreenstests;
    namespace t = gameroom1roadtests;
    namespace R1 = Game::Room1Literals;
    namespace BetLit = Game::RoomLiterals;
    using gameserver::FirstRoomTable;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const auto& room = GameLiterals::CardRooms::kRooms[0];
    gameserver::GameServerOptions options = screens::ClockedRoadServerOptions();
    options.rooms.push_back({ room.name, "tables", room.seats, "" });
    // The first round's result is shot 40 frames after the stand's answer settled it, and the
    // next round's bets clear it after the table's pause: the Player's frames drive the table's
    // clock, so its six seconds are 60 of them on any machine.
    static_assert(FirstRoomTable::kNextRoundMs / 100 > 40);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, false);
    const float* seat = Game::kRoom1SeatPlaces[t::kSeatIndex];
    auto at = [](int frame) { return "@Room1+" + std::to_string(frame); };
    auto tap = [&](const float* point, int frame) { return screens::TapAt(point[0], point[1], at(frame).c_str()); };
    std::vector<std::string> arguments = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--tap",
                                           std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
                                           screens::Kind4RowTap(room.name, webOptions, "@Lobby+20"), "--hold",
                                           std::string(room.name) + screens::kLobbyRowsHold, "--snapshot-at", "Lobby+20", "--tap", tap(seat, 6), "--hold",
                                           std::string("ANN") + R1::kSeatLogFirst + at(7) };
    screens::WaitForAnswer(arguments, "Room1", 6);
    // Each round from frame f: its round line shows and the panel opens, the chip and the confirm
    // bet, the action bar shows with the deal (its "Hit"), the opening cards land (eight 0.3 s
    // apart), the player hits (rounds 2 and 4) and stands, the round plays out and shows its
    // result, and the server opens the next round once the result has stood (the count holds on
    // the next round's line). After each request (the bet, a hit, a stand) the count stands
    // until its answer has taken the overlay away.
    constexpr int kRounds = 5, kFirst = 10, kRoundFrames = 100, kDoubledRound = 2;
    for (int round = 0; round < kRounds; ++round)
    {
        const int f = kFirst + round * kRoundFrames;
        arguments.insert(arguments.end(), { "--hold", std::string(R1::kRoundCaption) + std::to_string(round + 1) + at(f), "--tap", tap(t::kChip, f + 5),
                                            "--tap", tap(t::kConfirm, f + 9), "--hold", "Hit" + at(f + 11) });
        screens::WaitForAnswer(arguments, "Room1", f + 9);
        if (round % 2 == 1)
        {
            arguments.insert(arguments.end(), { "--tap", tap(t::kHit, f + 44) });
            screens::WaitForAnswer(arguments, "Room1", f + 44);
        }
        arguments.insert(arguments.end(), { "--tap", tap(round == kDoubledRound ? t::kDouble : t::kStand, f + 50) });
        screens::WaitForAnswer(arguments, "Room1", f + 50);
    }
    const int end = kFirst + kRounds * kRoundFrames;
    const std::string snapshots = screens::OutputFolder() + "/room1-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(snapshots);
    // A bust or 21 badge stands for some three seconds or more: a snapshot every ten frames sees it
    // alike three times running, as a graphic must be seen to be judged at rest, whatever its phase.
    arguments.insert(arguments.end(), { "--snapshot-every", "10", snapshots });
    const screens::RoadRun road =
        screens::RunRoad({ &server }, screens::RoadContent(), 110 + end, { at(5), at(kFirst + 8), at(kFirst + 40), at(kFirst + 90) }, arguments, nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords("ANN");
    const std::vector<FirstRoomTable::RoundRecord> rounds = server.FirstRoomRounds(room.name);
    const int64_t annBalance = server.Balance("ANN");
    const std::vector<int64_t> balances = server.BalanceHistory("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 4u) << "room 1 was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    // Every chip of the five rounds went back to the pool that spawned it: a pool refuses a chip
    // it did not spawn with a warning, and the chip stays on the felt.
    screens::ExpectNoPoolRefused(road.run.output);
    screens::ExpectOverlayWaitsEndedByAnswers(road.run.output);

    // The seat and the five bets reached the server with the player's name, seat and amount.
    const auto sits = gameserver::CommandRecords(records, R1::Requests::kSitDown);
    ASSERT_EQ(sits.size(), 1u) << road.run.output;
    EXPECT_EQ(sits[0].params.at(R1::Requests::kKeySeatNumber), std::to_string(t::kSeatIndex + 1));
    EXPECT_EQ(sits[0].params.at(R1::Requests::kKeyName), "ANN");
    const auto bets = gameserver::CommandRecords(records, BetLit::kRoomActPlaceBet);
    ASSERT_EQ(bets.size(), size_t(kRounds)) << road.run.output;
    for (const auto& bet : bets)
    {
        EXPECT_EQ(bet.params.at(BetLit::kParamSeatNumber), std::to_string(t::kSeatIndex + 1));
        EXPECT_EQ(std::stod(bet.params.at(BetLit::kParamBetAmount)), 1000.0);
    }

    // Every round settled: the bet left the balance and the payout came back, each round starting
    // from the balance the last one left, paying what the rules give the seats' and the house's
    // cards; the house gained what the seats lost, no more, no less.
    ASSERT_EQ(rounds.size(), size_t(kRounds)) << road.run.output;
    int64_t balance = gameserver::Ledger::kDefaultBalance;
    for (const FirstRoomTable::RoundRecord& r : rounds)
    {
        SCOPED_TRACE("round " + std::to_string(r.round));
        const auto own = std::find_if(r.seats.begin(), r.seats.end(), [](const auto& s) { return s.account == "ANN"; });
        ASSERT_NE(own, r.seats.end());
        EXPECT_EQ(own->staked, r.round == kDoubledRound + 1 ? 2000 : 1000) << "the third round's bet doubled";
        EXPECT_EQ(own->balanceBefore, balance);
        EXPECT_EQ(own->balanceAfter, own->balanceBefore - own->staked + own->paid);
        int64_t lost = 0;
        for (const FirstRoomTable::SeatResult& s : r.seats)
        {
            ASSERT_EQ(s.hands.size(), 1u) << s.account;
            EXPECT_GE(s.hands[0].size(), 2u);
            EXPECT_EQ(s.paid, gameserver::TwentyOneRules::Payout(t::DealerCards(s.hands[0]), t::DealerCards(r.houseCards), s.staked)) << s.account;
            lost += s.staked - s.paid;
        }
        EXPECT_EQ(r.houseAfter - r.houseBefore, lost) << "a chip was lost or made";
        balance = own->balanceAfter;
    }
    EXPECT_EQ(annBalance, balance) << "the ledger holds what the last round left";

    // The seat's first hand shows no card before the deal and its cards after it.
    const auto row = screens::Box(seat[0], seat[1] + Game::kRoom1RowY, Game::kRoom1RowSize[0], Game::kRoom1RowSize[1]);
    EXPECT_FALSE(screens::PaperIn(road.shots[0], row)) << "a card before the deal";
    EXPECT_TRUE(screens::PaperIn(road.shots[2], row)) << "no dealt face in the first hand's row";
    // The first round's result: the house's turned card and draws, the winner's banner, the bots'
    // hands and the balance, and the player's seat with his hand (the chips thrown about the felt
    // land at random places: they stay out).
    const imagecheck::ReferenceCheck result =
        imagecheck::CheckAgainstReference(imagecheck::Region(road.shots[3], 170, 0, 470, 480), "Room1Result", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(result.passed) << result.message;
    const imagecheck::ReferenceCheck own =
        imagecheck::CheckAgainstReference(imagecheck::Region(road.shots[3], 0, 240, 140, 240), "Room1ResultSeat", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(own.passed) << own.message;
    // The upper left corner: the room's name, the header's balance line below it and the room's
    // other lines below that (no thrown chip lands so high).
    const imagecheck::ReferenceCheck lines =
        imagecheck::CheckAgainstReference(imagecheck::Region(road.shots[3], 0, 0, 170, 110), "Room1ResultLines", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(lines.passed) << lines.message;

    // The room's lines at the upper left and the header's balance line the room shows there
    // never cover each other; every seat stays on the screen; the header follows the ledger as
    // the rounds settle (the room deals no numbered hands).
    const std::vector<screens::Snapshot> shots = screens::ReadSnapshots(snapshots);
    screens::ExpectApart(shots, screens::HeaderBalanceParts(), t::UpperLeftLines());
    screens::ExpectLayoutInPlace(shots);
    screens::ExpectTextsOnTheScreen(shots);
    screens::ExpectPlayerNamesPlain(shots);
    screens::ExpectTextsUncrowded(shots);
    // The lobby the road passed through listed the rooms the game server runs, as it has them,
    // the room's row with the bet limits the room's lines show (its maximum as its limit).
    screens::ExpectLobbyRowsOfTheServersRooms(shots, options, webOptions, 4);
    const auto figure = [&shots](const std::string& path) {
        for (const screens::Snapshot& shot : shots)
            if (const std::string line = shot.Text(path); !line.empty())
                return line.substr(line.rfind(' ') + 1);
        return std::string();
    };
    const std::string canvas = std::string("/") + Game::kRoom1CanvasName + "/";
    const std::string minimum = figure(canvas + "MinBet"), maximum = figure(canvas + "MaxBet");
    ASSERT_FALSE(minimum.empty() || maximum.empty()) << "no snapshot shows the room's bet limits";
    screens::ExpectLobbyRowFigures(shots, room.name, minimum + "/" + maximum, maximum);
    // Each seat's result figure says what it is ("2,000 won"): bare, it read as nothing.
    screens::ExpectSeatPopupFiguresCaptioned(shots, "Result");
    // A seat's bust and 21 badges keep off its own cards (both hands' rows) and off what its
    // plate shows, the name giving a badge its place while it shows: over the first row's top
    // the word hid the cards it speaks of.
    const std::vector<std::string> ownParts = { "RowA", "RowB", "Player" };
    EXPECT_GT(screens::ExpectSeatMarksOffOwnCards(shots, "Bust", ownParts) + screens::ExpectSeatMarksOffOwnCards(shots, "TwentyOne", ownParts), 0u)
        << "no bust or 21 badge came to rest";
    // Nor do the hand values lie over a seat's cards (beside the plate's upper corners they lay
    // over the rows' first and third cards).
    const std::string seats = "/Room1 Canvas/Table/Seat[0-9]/";
    EXPECT_GT(screens::ExpectApart(shots, { seats + "(Value|SplitValue)" }, { seats + "Row[AB]/.*" }, screens::Patterns()).compared, 0u) << "no hand value beside a card";
    // Every dealt card of every seat stays on the screen (at the edge seats they ran past it).
    EXPECT_GT(screens::ExpectGraphicsOnTheScreen(shots, seats + "Row[AB]/Placed[0-9]+"), 0) << "no dealt card showed";
    // Nor over another seat's (a hit at a lower seat lay over its neighbour's first card), and
    // the stand-up button, drawn throughout (dimmed while no seat is held), clear of the seats'
    // results.
    EXPECT_GT(screens::ExpectSeatsCardsApart(shots, "/Room1 Canvas/Table/", Game::kRoom1SeatCount), 0u) << "no two seats' cards seen";
    EXPECT_GT(screens::ExpectApart(shots, { seats + "Result/.*" }, { "/Room1 Canvas/Seated(/.*)?" }, screens::Patterns()).compared, 0u)
        << "no result seen beside the stand-up button";
    screens::ExpectHeaderFollowsLedger(shots, balances);
    // A settled round takes the player's choices away: while its result's banner shows, no
    // action bar does (hit, stand and double stayed lit over the result). And every round's own
    // result is announced, a loss as well as a win ("ANN  -1,000" as "ANN  +1,000").
    std::set<std::string> announced;
    int banners = 0;
    const std::string bannerText = std::string("/") + R1::kBannerTextChild;
    for (const screens::Snapshot& shot : shots)
        for (const auto& [path, text] : shot.texts)
            if (path.size() > bannerText.size() && path.compare(path.size() - bannerText.size(), bannerText.size(), bannerText) == 0 && !text.empty())
            {
                ++banners;
                announced.insert(text);
                EXPECT_EQ(shot.rects.count("/Room1 Canvas/Actions"), 0u) << "frame " << shot.frame << ": the choices stay offered over \"" << text << "\"";
            }
    EXPECT_GT(banners, 0) << "no result banner showed";
    for (const FirstRoomTable::RoundRecord& r : rounds)
    {
        const auto own = std::find_if(r.seats.begin(), r.seats.end(), [](const auto& s) { return s.account == "ANN"; });
        if (own == r.seats.end() || own->paid == own->staked)
            continue;
        const int64_t net = own->paid - own->staked;
        const std::string line = std::string("ANN") + (net > 0 ? R1::kWinnerSeparator : "  ") + Game::GameUtility::FormatNumber(double(net));
        EXPECT_EQ(announced.count(line), 1u) << "round " << r.round << ": \"" << line << "\" never announced";
    }
    // Over this client the seat plays the account: in every snapshot that shows both, the own
    // seat's chips are the header's balance (the seat kept the last round's chips until the next
    // round opened). The round line is the round's number, and the upper right shows no figure
    // without its caption (the seating's chips stood there bare all along).
    const std::string seatChips = "/Room1 Canvas/Table/Seat" + std::to_string(t::kSeatIndex) + "/Player/Amount";
    int agreed = 0;
    for (const screens::Snapshot& shot : shots)
    {
        const std::string header = shot.Text(screens::HeaderBalanceParts()[2]);
        const std::string seat = shot.Text(seatChips);
        if (!header.empty() && !seat.empty())
        {
            ++agreed;
            EXPECT_EQ(header, seat + " chips") << "frame " << shot.frame << ": the seat and the header disagree";
        }
    }
    EXPECT_GT(agreed, 0) << "no snapshot showed both the seat and the header";
    screens::ExpectRoundLineAndNoSeatLine(shots, "/Room1 Canvas/Round", "/Room1 Canvas/SeatInfo");
    // Nor does the player's bare name stand under the limits.
    for (const screens::Snapshot& shot : shots)
    {
        EXPECT_EQ(shot.rects.count("/Room1 Canvas/PlayerName"), 0u) << "frame " << shot.frame << ": a bare \"" << shot.Text("/Room1 Canvas/PlayerName") << "\" drawn";
    }
    // The room's account plate at the upper right says what its figure is.
    screens::ExpectFiguresCaptioned(shots, { { "/Room1 Canvas/Balance/Amount", "/Room1 Canvas/Balance/BalanceCaption", "Balance" } });
    // At each payout every seat's plate shows the chips the settling left it: while a round's
    // banner shows, each seat of the round's record shows its balance after the round (the bots'
    // plates kept the chips the round opened with, through the bet and the payout).
    int payouts = 0;
    for (const screens::Snapshot& shot : shots)
    {
        const bool banner = std::any_of(shot.texts.begin(), shot.texts.end(), [&](const auto& entry) {
            return entry.first.size() > bannerText.size() && entry.first.compare(entry.first.size() - bannerText.size(), bannerText.size(), bannerText) == 0 &&
                   !entry.second.empty() && shot.rects.count(entry.first) != 0;
        });
        const std::string line = shot.Text("/Room1 Canvas/Round");
        if (!banner || line.rfind(R1::kRoundCaption, 0) != 0)
            continue;
        const int32_t number = std::atoi(line.c_str() + std::string(R1::kRoundCaption).size());
        const auto record = std::find_if(rounds.begin(), rounds.end(), [&](const auto& r) { return r.round == number; });
        if (record == rounds.end())
            continue;
        ++payouts;
        for (const FirstRoomTable::SeatResult& s : record->seats)
        {
            EXPECT_EQ(shot.Text("/Room1 Canvas/Table/Seat" + std::to_string(s.seat - 1) + "/Player/Amount"), Game::GameUtility::FormatNumber(double(s.balanceAfter)))
                << "frame " << shot.frame << ", round " << number << ": " << s.account << "'s plate";
        }
    }
    EXPECT_GT(payouts, 0) << "no payout's banner seen";
    // A bust badge leaves its seat's name in view, clear of it: in the name's place it hid who
    // went bust (the dealer's seat shows no plate over this client).
    const std::regex bust("(/Room1 Canvas/Table/Seat[0-9]+/)Bust");
    int busts = 0;
    for (const screens::Snapshot& shot : shots)
        for (const auto& [path, box] : shot.rects)
        {
            std::smatch parts;
            if (!std::regex_match(path, parts, bust) || shot.Text(path + "/Text").empty() || shot.rects.count(parts[1].str() + "Player") == 0)
                continue;
            ++busts;
            const auto name = shot.rects.find(parts[1].str() + "Player/Name");
            if (name == shot.rects.end() || shot.Text(name->first).empty())
            {
                ADD_FAILURE() << "frame " << shot.frame << ": " << path << " shows with no name on its seat's plate";
                continue;
            }
            EXPECT_FALSE(screens::RectsOverlap(box, name->second))
                << "frame " << shot.frame << ": " << path << " (" << screens::RectText(box) << ") lies over \"" << shot.Text(name->first) << "\"";
        }
    EXPECT_GT(busts, 0) << "no bust badge seen at a seat's plate";
    std::filesystem::remove_all(snapshots);
}
