// The fourth room played on the road against its table on the local game server: the kind-4
// lobby's "Room 4 tiles" row, free seat 2, and five rounds in which the player bets through each
// of the room's bet controls and shows his hand with its button: the bet entry's 100 and 500
// chips and its confirm; the entry closed with its close button, option 2 switched on and the
// seated bar's bet; the option left on betting for him as the third round opens, switched off
// (with the bet button) before the fourth; the entry's repeat of the last bet; option 3 and the
// bet. After the run every round's stacks, bets and payouts are checked against the table's
// record and the ledger, and the first round's result against its reference image.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"

#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Rooms/Room4/RoomController4Scene.h"
#include "Tools/GameServer/Dealer/FourthRoomRules.h"
#include "Tools/GameServer/FourthRoomTable.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameWebService/LobbyAnswers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace gameroom4roadtests
{
namespace L = Game::RoomLiterals;
namespace R4 = Game::Room4Literals;
using gameserver::FourthRoomRules;
using gameserver::FourthRoomTable;

constexpr int kRounds = 5;
// The pot's plate on the felt (centre from the screen's centre, y up; width, height).
constexpr std::array<float, 4> kPotMask = { 0.0f, 58.0f, 126.0f, 28.0f };
constexpr int32_t kSeatIndex = 1;
constexpr const char kPlayer[] = "ANN";
// The bet entry (centred on the canvas, 340 x 170): its 100 and 500 chips, the repeat and the
// confirm, and the close button at the window's upper right corner.
constexpr float kChip100[2] = { -105.0f, 2.0f };
constexpr float kChip500[2] = { -35.0f, 2.0f };
constexpr float kRepeat[2] = { 0.0f, -56.0f };
constexpr float kConfirm[2] = { 90.0f, -56.0f };
constexpr float kClose[2] = { 170.0f - 6.0f - 14.0f, 85.0f - 6.0f - 14.0f };
// The seated bar (its lower edge 30 above the screen's, 40 high) with its bet; an option toggle
// takes taps on its box, the 20 wide left end of its 66.
constexpr float kBarY = -240.0f + 30.0f + 20.0f;
constexpr float kBetButtonX = 70.0f;
constexpr float ToggleBoxX(int option) { return Game::kRoom4OptionX[option - 1] - 33.0f + 10.0f; }
// The show-hand button at the lower right (96 x 30).
constexpr float kShowHand[2] = { 320.0f + Game::kRoom4ShowHandPlace[0] - 48.0f, -240.0f + Game::kRoom4ShowHandPlace[1] + 15.0f };
// What each round's bet is (in order: the entry, option 2, option 2 left on, the entry's repeat,
// option 3).
constexpr int64_t kBets[kRounds] = { 600, 500, 500, 500, 1000 };

std::string At(int frame) { return "@" + std::string(Game::kRoom4SceneName) + "+" + std::to_string(frame); }
std::string Tap(const float (&point)[2], int frame) { return gamescreenstests::TapAt(point[0], point[1], At(frame).c_str()); }
std::string Tap(float x, float y, int frame) { return gamescreenstests::TapAt(x, y, At(frame).c_str()); }
} // namespace gameroom4roadtests

// Each round from its start (frame b, held until the round's number shows): the bet's taps from
// b + 3 to b + 7, the count standing after the seat's and each bet entry's request until its
// answer has taken the overlay away; the count then holds until the show-hand button shows (the
// deal has landed) and taps it at b + 10; the first round's result is shot once its hands are all
// shown (the room's capture line) and before the table's next round, three seconds later, clears it.
TEST(GameScreens, TheKind4LobbysFourthRoomRowLeadsIntoRoom4WhereFiveRoundsAreBetThroughItsControls)
{
    namespace screens = gamescreenstests;
    namespace R = gameroom4roadtests;
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    using gameserver::FourthRoomRules;
    using gameserver::FourthRoomTable;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const char* room = gamewebservice::kFourthRoom;
    const gameserver::GameServerOptions options = screens::ClockedRoadServerOptions(room);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, false);
    const float* seat = Game::kRoom4SeatPlaces[R::kSeatIndex];
    std::vector<std::string> arguments = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--tap",
                                           std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
                                           screens::Kind4RowTap(room, webOptions, "@Lobby+20"), "--snapshot-at", "Lobby+20", "--hold", std::string(room) + screens::kLobbyRowsHold,
                                           "--tap", R::Tap(seat[0], seat[1], 6), "--hold", std::string(R::kPlayer) + R4::kSeatLog + R::At(7) };
    screens::WaitForAnswer(arguments, Game::kRoom4SceneName, 6);
    constexpr int kFirst = 10, kRoundFrames = 20;
    const float toggle2 = R::ToggleBoxX(2), toggle3 = R::ToggleBoxX(3);
    for (int round = 0; round < R::kRounds; ++round)
    {
        const int b = kFirst + round * kRoundFrames;
        arguments.insert(arguments.end(), { "--hold", std::string(Game::Room3Literals::kRoundTextPrefix) + std::to_string(round + 1) + R::At(b) });
        switch (round)
        {
        case 0: // the entry's chips, 100 and 500, and its confirm
            arguments.insert(arguments.end(), { "--tap", R::Tap(R::kChip100, b + 3), "--tap", R::Tap(R::kChip500, b + 4), "--tap", R::Tap(R::kConfirm, b + 6) });
            screens::WaitForAnswer(arguments, Game::kRoom4SceneName, b + 6);
            break;
        case 1: // the entry closed, option 2 on and the bar's bet
        case 4: // the same with option 3
            arguments.insert(arguments.end(), { "--tap", R::Tap(R::kClose, b + 3), "--tap", R::Tap(round == 1 ? toggle2 : toggle3, R::kBarY, b + 5), "--tap",
                                                R::Tap(R::kBetButtonX, R::kBarY, b + 7) });
            break;
        case 2: // option 2 bet as the round opened: switched off, and the bet button says so
            arguments.insert(arguments.end(), { "--tap", R::Tap(toggle2, R::kBarY, b + 5), "--tap", R::Tap(R::kBetButtonX, R::kBarY, b + 7) });
            break;
        default: // the entry's repeat of the last bet
            arguments.insert(arguments.end(), { "--tap", R::Tap(R::kRepeat, b + 3) });
            screens::WaitForAnswer(arguments, Game::kRoom4SceneName, b + 3);
        }
        arguments.insert(arguments.end(), { "--hold", std::string("Show hand") + R::At(b + 9), "--tap", R::Tap(R::kShowHand, b + 10) });
        if (round == 0)
            arguments.insert(arguments.end(), { "--hold", std::string(R4::kCaptureLogLine) + R::At(b + 12) });
    }
    const std::string snapshots = screens::OutputFolder() + "/room4-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(snapshots);
    arguments.insert(arguments.end(), { "--snapshot-every", "20", snapshots });
    // The road ends once the table has settled its five rounds and the player's five shows are in
    // (the frame count is only the bound): the frames the lobby and the loading scene take before
    // the room depend on how fast the machine loads, so a count fixed from the start could end
    // the run before the last round's show on a loaded one.
    const screens::RoadDone roundsShown = [&server, room] {
        return server.FourthRoomRounds(room).size() >= size_t(R::kRounds) &&
               gameserver::CommandRecords(server.GameRecords(R::kPlayer), R4::kRoomCmdRevealSeatCards).size() >= size_t(R::kRounds);
    };
    const screens::RoadRun road = screens::RunRoad({ &server }, screens::RoadContent(), 400 + kFirst + R::kRounds * kRoundFrames, { R::At(5), R::At(kFirst + 14) }, arguments,
                                                   nullptr, webOptions, roundsShown);
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords(R::kPlayer);
    const std::vector<FourthRoomTable::RoundRecord> rounds = server.FourthRoomRounds(room);
    const int64_t balance = server.Balance(R::kPlayer), held = server.FourthRoomHeld(R::kPlayer);
    int64_t everyone = balance + held + server.Balance(FourthRoomTable::HouseAccount(room));
    for (int32_t bot = 1; bot <= 2; ++bot)
        everyone += server.Balance(FourthRoomTable::BotAccount(room, bot)) + server.FourthRoomHeld(FourthRoomTable::BotAccount(room, bot));
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 2u) << "room 4 was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;
    screens::ExpectOverlayWaitsEndedByAnswers(road.run.output);

    // The seat, the bets and the shows reached the table from the player's seat.
    const auto sits = gameserver::CommandRecords(records, R4::kRoomActSitDown);
    ASSERT_EQ(sits.size(), 1u) << road.run.output;
    EXPECT_EQ(sits[0].params.at(L::kParamSeatNumber), std::to_string(R::kSeatIndex + 1));
    EXPECT_EQ(sits[0].params.at(L::kParamPlayerName), R::kPlayer);
    const auto bets = gameserver::CommandRecords(records, L::kRoomActPlaceBet);
    ASSERT_EQ(bets.size(), 2u) << "the entry's confirm and its repeat\n" << road.run.output;
    EXPECT_EQ(bets[0].params.at(L::kParamBetAmount), "600");
    EXPECT_EQ(bets[1].params.at(L::kParamBetAmount), "500");
    const auto shows = gameserver::CommandRecords(records, R4::kRoomCmdRevealSeatCards);
    ASSERT_GE(shows.size(), size_t(R::kRounds)) << road.run.output;
    for (const auto& show : shows)
        EXPECT_EQ(show.params.at(R4::kParamActingSeat), std::to_string(R::kSeatIndex + 1));
    // The bar's bets and the options the room sends as it deals: option 2, option 2 and 2 again
    // (the deals of rounds 2 and 3), its switching off (0), option 3.
    std::vector<std::string> choices;
    for (const auto& option : gameserver::CommandRecords(records, R4::kRoomActBetOption))
    {
        EXPECT_EQ(option.params.at(R4::kParamActingSeat), std::to_string(R::kSeatIndex + 1));
        choices.push_back(option.params.at(R4::kParamOptionChoice));
    }
    ASSERT_GE(choices.size(), 8u) << road.run.output;
    EXPECT_EQ(std::vector<std::string>(choices.begin(), choices.begin() + 8), (std::vector<std::string>{ "0", "2", "2", "2", "0", "0", "3", "3" }))
        << "the deals' options between the bar's";

    // Every round adds up: the player's chips carry on from the round before, each seat's chips
    // after are its chips before less its bet plus what the settling paid by the rules, and the
    // house's bank moves by what the seats lost less what it paid.
    ASSERT_GE(rounds.size(), size_t(R::kRounds)) << road.run.output;
    int64_t chips = std::min<int64_t>(FourthRoomTable::kBuyIn, gameserver::Ledger::kDefaultBalance);
    for (size_t r = 0; r < rounds.size(); ++r)
    {
        const FourthRoomTable::RoundRecord& record = rounds[r];
        SCOPED_TRACE("round " + std::to_string(record.round));
        EXPECT_EQ(record.round, int32_t(r + 1));
        int64_t houseGain = 0;
        for (const FourthRoomTable::SeatResult& s : record.seats)
        {
            EXPECT_EQ(s.paid, FourthRoomRules::Payout(s.cards, record.houseCards, s.bet)) << s.account;
            EXPECT_EQ(s.chipsAfter, s.chipsBefore - s.bet + s.paid) << s.account;
            houseGain += s.bet - s.paid;
        }
        EXPECT_EQ(record.houseAfter - record.houseBefore, houseGain);
        const auto own = std::find_if(record.seats.begin(), record.seats.end(), [](const auto& s) { return s.account == R::kPlayer; });
        ASSERT_NE(own, record.seats.end());
        EXPECT_EQ(own->seat, R::kSeatIndex + 1);
        if (r < size_t(R::kRounds))
        {
            EXPECT_EQ(own->bet, R::kBets[r]);
        }
        EXPECT_EQ(own->chipsBefore, chips);
        chips = own->chipsAfter;
    }
    // The buy-in left the ledger's balance for the table and what the rounds left of it came back
    // (the Player's end is the seat's); the player's, the bots' and the house's chips together are
    // what they had.
    EXPECT_EQ(balance + held, gameserver::Ledger::kDefaultBalance - std::min<int64_t>(FourthRoomTable::kBuyIn, gameserver::Ledger::kDefaultBalance) + chips);
    EXPECT_EQ(everyone, 3 * gameserver::Ledger::kDefaultBalance + FourthRoomTable::kHouseBank);

    // The first round's result: the top seats' shown hands with their points and amounts, and the
    // winner's banner (the payouts' chips fly below them while the shot is taken).
    // The pot is masked: it steps down as the payouts are made, on the server's clock, so the
    // frame the shot falls on can show any of its steps on a busy machine.
    const imagecheck::ReferenceCheck hands = imagecheck::CheckAgainstReference(
        imagecheck::Region(screens::Masked(road.shots[1], { R::kPotMask }), 0, 100, 640, 104), "Room4Result", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(hands.passed) << hands.message;
    const imagecheck::ReferenceCheck winner = imagecheck::CheckAgainstReference(imagecheck::Region(road.shots[1], 212, 220, 216, 40), "Room4ResultWinner",
                                                                              screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(winner.passed) << winner.message;

    // Every text stays on the screen; the info line scrolls through its bubble's mask, whose plate
    // leaves the top's buttons clear; the own line at the lower left leaves the dealer seat's
    // payout popup and the seated bar clear.
    const std::string canvas = std::string("/") + Game::kRoom4CanvasName + "/";
    const std::vector<screens::Snapshot> shots = screens::ReadSnapshots(snapshots);
    screens::ExpectTextsOnTheScreen(shots);
    screens::ExpectPlayerNamesPlain(shots);
    screens::ExpectTextsUncrowded(shots);
    // The lobby on the way listed the rooms the game server runs, the room's table with the bots
    // seated there.
    screens::ExpectLobbyRowsOfTheServersRooms(shots, options, webOptions, 4);
    // The house holds the dealer's seat, its plate named: left free, it read "Sit here" though no
    // sit-down takes it.
    const std::string dealerSeat = canvas + "Table/Seat" + std::to_string(Game::RoomController4::BankerSeat);
    screens::ExpectNothingDrawnAt(shots, { dealerSeat + "/Sit(/.*)?" });
    EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [&](const screens::Snapshot& shot) { return shot.Text(dealerSeat + "/Player/Name") == "Dealer"; }))
        << "no snapshot shows the house's plate";
    EXPECT_GE(screens::ExpectTickerScrolls(shots, canvas + "InfoBubble"), 2u) << "the info line never showed";
    // It runs in from the right, its start first: the other way its start was the part always cut
    // off at the bubble's edge.
    EXPECT_GT(screens::ExpectTickerRunsLeftward(shots, canvas + "InfoBubble"), 0u);
    // Whenever its plate shows, part of the line's words lies across it: the field never stands
    // empty between the line's passes.
    EXPECT_GT(screens::ExpectTickerNeverEmpty(shots, canvas + "InfoBubble", canvas + "InfoBubble/Viewport/Text", int(Game::BubbleView::kInView)), 0u)
        << "the info line never showed";
    // No seat's plate, cards or points badge touches the screen's edges (the left seats' badges
    // touched its left edge).
    std::vector<std::string> seatParts;
    for (int32_t i = 0; i < Game::kRoom4SeatCount; ++i)
        for (const char* part : { "/Player", "/Card1", "/Card2", "/Value", "/PayoutPopup" })
            seatParts.push_back(canvas + "Table/Seat" + std::to_string(i) + part);
    EXPECT_GT(screens::ExpectClearOfTheScreenEdges(shots, seatParts, 8), 0u);
    screens::ExpectApart(shots, { canvas + "InfoBubble" }, { canvas + "Captures", canvas + "Sound", canvas + "Balance" });
    std::vector<std::string> lowerLeft = { canvas + "Seated" };
    for (int32_t seat = 0; seat < Game::kRoom4SeatCount; ++seat)
        lowerLeft.push_back(canvas + "Table/Seat" + std::to_string(seat) + "/PayoutPopup");
    screens::ExpectApart(shots, { canvas + "Own" }, lowerLeft);
    // No seat's bet or payout lies over a plate or the cards: an end seat's bet lay over its own
    // plate or the name of the seat below, its payout over the lower seat's cards.
    std::vector<std::string> marks, covered = screens::SeatPlatesAndCards(canvas + "Table/", 0, Game::kRoom4SeatCount);
    for (int32_t seat = 0; seat < Game::kRoom4SeatCount; ++seat)
    {
        const std::string root = canvas + "Table/Seat" + std::to_string(seat);
        marks.insert(marks.end(), { root + "/Bet", root + "/PayoutPopup", root + "/PayoutPopup/Caption" });
        covered.insert(covered.end(), { root + "/CardImage1", root + "/CardImage2" });
    }
    screens::ExpectApart(shots, marks, covered);
    // A payout's figure never shows bare: a player's seat's is what the house paid back (the stake
    // with the win, "1,200" beside the winner line's "+600"), captioned "paid"; the house's seat's
    // the round's collected total, captioned "collected".
    size_t payoutsRead = 0;
    for (const screens::Snapshot& shot : shots)
        for (int32_t seat = 0; seat < Game::kRoom4SeatCount; ++seat)
        {
            const std::string popup = canvas + "Table/Seat" + std::to_string(seat) + "/PayoutPopup";
            if (shot.Text(popup + "/Text").empty() || shot.rects.count(popup) == 0)
                continue;
            ++payoutsRead;
            EXPECT_EQ(shot.Text(popup + "/Caption"), seat == Game::RoomController4::BankerSeat ? "collected" : "paid")
                << "frame " << shot.frame << ": " << popup << " shows \"" << shot.Text(popup + "/Text") << "\"";
        }
    EXPECT_GT(payoutsRead, 0u) << "no payout read";
    // Its figure and caption read on the popup's plate (the figure was dark red on a red badge:
    // 84 by this measure, its white caption 108).
    EXPECT_GT(screens::ExpectTextsContrastWithTheirPlates(shots, canvas + "Table/Seat[0-9]/PayoutPopup/(Text|Caption)", 100), 0u);
    // The rules at the upper left end above the top seats (their last line ran under the upper
    // left seat's "Sit here").
    screens::ExpectApart(shots, { canvas + "Rules" }, { canvas + "Table/Seat[0-9]/(Sit|Player)(/.*)?" },
                         screens::Apart(screens::PickBy::Pattern, false, 0, false, screens::PairSeen::Optional));
    // The own line shows her figure under her name, both within its plate (it once showed the
    // name alone, the figure at the other end of the screen).
    screens::ExpectTextsInsidePlate(shots, canvas + "Own", { canvas + "Own/Name", canvas + "Balance/Amount" });
    for (const screens::Snapshot& shot : shots)
        if (!shot.Text(canvas + "Own/Name").empty())
        {
            EXPECT_GE(screens::LabelAmount(shot.Text(canvas + "Balance/Amount")), 0) << "frame " << shot.frame << ": the own line shows no figure";
        }
    // The pot's figure at the felt's middle says what it counts (it read "72", later "0"), the own
    // card shown large has its word under it (alone at the corner it read as nobody's), and the
    // rules name what the room deals: cards (they said tiles).
    screens::ExpectFiguresCaptioned(shots, { { canvas + "Table/Pot/Amount", canvas + "Table/Pot/Caption", "Pot" } });
    // A settled round's empty pot shows no figure (a bare "0" stood there until the next deal).
    for (const screens::Snapshot& shot : shots)
        EXPECT_NE(shot.Text(canvas + "Table/Pot/Amount"), "0") << "frame " << shot.frame;
    size_t ruleLines = 0, ownCards = 0;
    for (const screens::Snapshot& shot : shots)
    {
        if (const std::string rules = shot.Text(canvas + "Rules"); !rules.empty())
        {
            ++ruleLines;
            EXPECT_EQ(rules.find("tile"), std::string::npos) << "frame " << shot.frame << ": " << rules;
            EXPECT_NE(rules.find("cards"), std::string::npos) << "frame " << shot.frame << ": " << rules;
        }
        if (shot.rects.count(canvas + "OwnCard") != 0)
        {
            ++ownCards;
            EXPECT_EQ(shot.Text(canvas + "OwnCard/Caption"), "Your card") << "frame " << shot.frame;
        }
    }
    EXPECT_GT(ruleLines, 0u) << "the rules never showed";
    EXPECT_GT(ownCards, 0u) << "the own card never showed";
    // The exit button's hint, shown as the room opens, unfolds over the seated bar's options, not
    // on them, and clear of the own line.
    std::vector<std::string> underHint = { canvas + "Own" };
    // Nor over a seat's payout or its caption (it lay over the lower left seat's).
    for (int32_t seat = 0; seat < Game::kRoom4SeatCount; ++seat)
        for (const char* part : { "/PayoutPopup", "/PayoutPopup/Caption" })
            underHint.push_back(canvas + "Table/Seat" + std::to_string(seat) + part);
    for (int32_t k = 0; k < 3; ++k)
        for (const char* part : { "/Box", "/Label" })
            underHint.push_back(canvas + "Seated/" + Game::Room4Literals::kButtonNames[8 + k] + part);
    screens::ExpectApart(shots, { canvas + "RoomDialog/Hint" }, underHint);
    // The room deals no numbered hands, and the header is hidden in the room; the room's own line
    // shows the ledger's balance as the room opens, then the seat's chips: each round's, less its
    // bet once placed, and as the round left them (counting its way from one to the next).
    screens::ExpectHeaderFollowsLedger(shots, screens::SeatLineHistory(gameserver::Ledger::kDefaultBalance, rounds, R::kPlayer), canvas + "Balance/Amount");
    // Every seat's figure follows its chips the same way: the bots' seats (3 and 7) and hers show
    // their chips as they sat, less each bet once placed, and as each round left them (the bots'
    // stood at their first chips whatever they bet and won; hers kept the bet until the
    // settling).
    const std::pair<int32_t, std::string> seated[] = { { 3, FourthRoomTable::BotAccount(room, 1) }, { 7, FourthRoomTable::BotAccount(room, 2) },
                                                        { R::kSeatIndex + 1, R::kPlayer } };
    for (const auto& [number, account] : seated)
    {
        SCOPED_TRACE(account);
        screens::ExpectHeaderFollowsLedger(shots, screens::SeatLineHistory(FourthRoomTable::kBuyIn, rounds, account),
                                           canvas + "Table/Seat" + std::to_string(number - 1) + "/Player/Amount", true);
    }
    if (!HasFailure())
        std::filesystem::remove_all(snapshots);
}
