// The fifth room played on the road against its table on the local game server: the kind-4
// lobby's card room 5 row, a free seat and the buy-in, then five rounds in which the player acts
// through the action bar (checks and calls, a fold at his first turn of the second and fourth
// rounds, a raise through the raise panel at his first turn of the fifth); each round's record adds up with the ledger, and the first round's result matches its
// reference. The ledger holds another figure for the player than the web service's sign-in gives,
// and the header and the room's line show the ledger's once the room opens.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Rooms/Room5/RoomController5Scene.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Tools/GameServer/FifthRoomTable.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameWebService/GameWebService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <unistd.h>

namespace gamescreenstests
{
// The kind-4 row of a room by name, once two taps on the name column ordered the list by name.
std::string NameOrderRowTap(const char* room, const gamewebservice::GameWebServiceOptions& options, const char* moment);
} // namespace gamescreenstests

namespace room5roadtests
{
// The lobby's name column, tapped twice (descending, then ascending), and the action bar's
// buttons (640 x 480 from the top left).
constexpr const char* kNameColumn[2] = { "100,167@Lobby+16", "100,167@Lobby+19" };
constexpr const char* kCheckCallLabel = "/Room5 Canvas/Actions/CheckCall/Label";
constexpr const char* kFoldLabel = "/Room5 Canvas/Actions/Fold/Label";
constexpr const char* kWinnerText = "/Room5 Canvas/Table/Winner Panel/WinnerText";
// The bar's buttons on the canvas (from its centre): the bar sits at the lower right, fold at its
// left end (100 wide), check or call in its middle.
constexpr float kBarRight = 320.0f + Game::kRoom5BarPlace[0];
constexpr float kBarY = -240.0f + Game::kRoom5BarPlace[1] + Game::kRoom5BarPlace[3] / 2.0f;
constexpr float kFoldX = kBarRight - Game::kRoom5BarPlace[2] + 50.0f;
constexpr float kCheckCallX = kBarRight - Game::kRoom5BarPlace[2] / 2.0f;
constexpr float kRaiseX = kBarRight - 50.0f;
// The raise panel over the bar and its confirm (100 x 28, 8 in from the panel's right, 44 up).
constexpr const char* kRaiseConfirmLabel = "/Room5 Canvas/RaisePanel/Confirm/Label";
constexpr float kRaiseConfirm[2] = { kBarRight - 8.0f - 50.0f, -240.0f + 60.0f + 44.0f + 14.0f };
// The player's balance in the game server's ledger, and as the header and the room show it.
constexpr int64_t kLedgerBalance = 12500;
constexpr const char* kLedgerBalanceShown = "12,500";

std::string At(int frame) { return "@Room5+" + std::to_string(frame); }

// Every seat figure's caption in the snapshots sits just after its figure's last digit, on its
// row, whatever the figure counted to; the number of captions seen beside a figure.
size_t ExpectCaptionsAfterTheirFigures(const std::vector<gamescreenstests::Snapshot>& shots)
{
    const std::string suffix = "/Caption";
    size_t seen = 0;
    for (const gamescreenstests::Snapshot& shot : shots)
        for (const auto& [path, caption] : shot.rects)
        {
            if (path.size() <= suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string figurePath = path.substr(0, path.size() - suffix.size());
            const auto figure = shot.rects.find(figurePath);
            if (figure == shot.rects.end() || shot.Text(figurePath).empty())
                continue;
            ++seen;
            const std::array<int, 4>& f = figure->second;
            EXPECT_GE(caption[0], f[2] - 1) << path << " covers its figure at frame " << shot.frame;
            EXPECT_LE(caption[0], f[2] + 6) << path << " is far from its figure at frame " << shot.frame;
            EXPECT_LT(std::abs((caption[1] + caption[3]) - (f[1] + f[3])), 4) << path << " is off its figure's row at frame " << shot.frame;
        }
    return seen;
}
// A hand is paid out this many frames (2 s of the road's game clock) after its winner's figure
// first shows: the pots' chips reach the winner in a second, and a collection of bets begun
// before the payout would land a second and a half after it began (its wait and its slide).
constexpr long kPayoutSettledFrames = 20;
// The pots of the betting rounds (all but the showdown's, the last) after the payout: in every
// snapshot kPayoutSettledFrames or more into a showing of the winner's figure (a text under a
// seat ending in "/Win") of the same hand, none of them shows its figure. Answers how many such
// snapshots were read.
size_t ExpectNoRoundPotsAfterThePayout(const std::vector<gamescreenstests::Snapshot>& shots, const std::string& canvas)
{
    const std::regex win(".*/Seat[0-9]+/.*/Win");
    size_t read = 0;
    long since = -1;
    std::string payout;
    for (const gamescreenstests::Snapshot* shot : gamescreenstests::InFrameOrder(shots))
    {
        // The hand paid out: its round and its winners' figures. A quick next hand can be paid
        // out within one snapshot of the last one's figure, its pots then still on their way to
        // its winner: its own frames count from its own payout.
        std::string paid;
        for (const auto& [path, text] : shot->texts)
            if (!text.empty() && std::regex_match(path, win))
                paid += path + "=" + text + ";";
        if (paid.empty())
        {
            since = -1;
            continue;
        }
        paid = shot->Text(canvas + "Round") + ";" + paid;
        if (since < 0 || paid != payout)
            since = long(shot->frame);
        payout = paid;
        if (long(shot->frame) - since < kPayoutSettledFrames)
            continue;
        ++read;
        for (int p = 0; p < 3; ++p)
        {
            const std::string pot = canvas + "Table/Pots/Pot" + std::to_string(p) + "/Amount";
            EXPECT_EQ(shot->Text(pot), "") << "frame " << shot->frame << ": " << pot << " after the payout";
        }
    }
    return read;
}
// A tap on the canvas point (from its centre) made only while the UI text at path shows.
std::string TapIf(const char* path, float x, float y, int frame)
{
    return std::string(path) + "@" + std::to_string(int(320.0f + x)) + "," + std::to_string(int(240.0f - y)) + At(frame);
}
} // namespace room5roadtests

// Each round from its start (frame b, held until the round's number shows): the player's turns
// come a second after the round opens; a tap every four frames on the bar's check or call while
// it shows (in rounds 2 and 4 the first on its fold) plays them; the result shows (held until the
// winner's banner does) and stays for the table's pause (FifthRoomTable::kNextRoundMs, 30 frames
// of the Player's clock, which drives the table's), in which the
// first round's is shot once its chips have landed (counted from the banner's first showing). The table's record of every round: the player's chips carry
// from round to round, what each seat put in the pot is what the seats took, and the ledger's
// balance and the table's chips add up to what the player had.
TEST(GameScreens, TheKind4LobbysFifthCardRoomRowLeadsIntoRoom5WhereFiveRoundsArePlayedThroughTheActionBar)
{
    namespace screens = gamescreenstests;
    namespace R = room5roadtests;
    namespace FR = GameLiterals::FifthRoom;
    using gameserver::FifthRoomTable;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const auto& room = GameLiterals::CardRooms::kRooms[1];
    gameserver::GameServerOptions options = screens::ClockedRoadServerOptions();
    options.rooms.push_back({ room.name, "tables", room.seats, "" });
    // The room's own pause: the result shot and the settled payout need 24 of its 30 frames.
    static_assert(FifthRoomTable::kNextRoundMs / 100 > 24);
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    ASSERT_NE(R::kLedgerBalance, gameserver::Ledger::kDefaultBalance) << "the sign-in's figure would hide whose the header shows";
    server.SetBalance("ANN", R::kLedgerBalance);
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, false);
    const float* seat = Game::kRoom5SeatPlaces[2];
    std::vector<std::string> arguments = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--tap",
                                           std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap", R::kNameColumn[0], "--tap",
                                           R::kNameColumn[1], "--tap", screens::NameOrderRowTap(room.name, webOptions, "@Lobby+22"), "--hold",
                                           std::string(room.name) + screens::kNameOrderRowsHold, "--snapshot-at", "Lobby+21", "--tap", screens::TapAt(seat[0], seat[1], "@Room5+6"),
                                           "--tap", screens::TapAt(Game::kRoom5BuyInConfirm[0], Game::kRoom5BuyInConfirm[1], "@Room5+12"), "--hold",
                                           "Maximum@Room5+7", "--hold", std::string("ANN") + FR::kSeatTakenLog + "@Room5+13" };
    // The first round's result is shot a fixed count of frames after its winner's banner first
    // showed, midway through the settled result: the pots' chips have landed 12 frames in and the
    // banner stays readable for 40 before it fades. Counted from the hold that waits for the
    // banner, the shot came as late after the banner as the banner came early before the hold: 40
    // frames here, the banner's first fading step, and more on a loaded machine.
    constexpr int kRounds = 5, kFirst = 20, kRoundFrames = 66, kResultHold = 42, kResultShot = 24;
    for (int round = 0; round < kRounds; ++round)
    {
        const int b = kFirst + round * kRoundFrames;
        arguments.insert(arguments.end(), { "--hold", "Round " + std::to_string(round + 1) + R::At(b) });
        // The last round opens with a raise: the bar's raise, then the raise panel's confirm at the
        // slider's start (the least raise).
        const bool raise = round + 1 == kRounds;
        if (raise)
            arguments.insert(arguments.end(), { "--tap-if", R::TapIf(R::kCheckCallLabel, R::kRaiseX, R::kBarY, b + 10), "--tap-if",
                                                R::TapIf(R::kRaiseConfirmLabel, R::kRaiseConfirm[0], R::kRaiseConfirm[1], b + 13) });
        for (int tap = 0; tap < 7; ++tap)
        {
            const bool fold = tap == 0 && round % 2 == 1;
            arguments.insert(arguments.end(), { "--tap-if", fold ? R::TapIf(R::kFoldLabel, R::kFoldX, R::kBarY, b + 12)
                                                                 : R::TapIf(R::kCheckCallLabel, R::kCheckCallX, R::kBarY, b + 12 + (raise ? 6 : 0) + 4 * tap) });
        }
        arguments.insert(arguments.end(), { "--hold", std::string(R::kWinnerText) + R::At(b + kResultHold) });
    }
    const std::string snapshots = screens::OutputFolder() + "/room5-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(snapshots);
    arguments.insert(arguments.end(), { "--snapshot-every", "20", snapshots });
    // The first hand's payout is read once it has settled, whatever frames the periodic
    // snapshots happen to catch: one snapshot as the winner's banner first shows (the winner's
    // figure came with the showdown, just before it) and one kPayoutSettledFrames later, before
    // the next round's hold.
    const std::string banner = std::string(R::kWinnerText) + "+";
    arguments.insert(arguments.end(), { "--snapshot-at", banner + "0", "--snapshot-at", banner + std::to_string(R::kPayoutSettledFrames) });
    const screens::RoadRun road = screens::RunRoad({ &server }, screens::RoadContent(), 110 + kFirst + kRounds * kRoundFrames,
                                                   { "@Room5+5", std::string("@") + R::kWinnerText + "+" + std::to_string(kResultShot) }, arguments, nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords("ANN");
    const std::vector<FifthRoomTable::RoundRecord> rounds = server.FifthRoomRounds(room.name);
    const int64_t balance = server.Balance("ANN"), held = server.FifthRoomHeld("ANN");
    int64_t everyone = balance + held;
    for (int32_t bot = 1; bot <= 2; ++bot)
        everyone += server.Balance(FifthRoomTable::BotAccount(room.name, bot)) + server.FifthRoomHeld(FifthRoomTable::BotAccount(room.name, bot));
    const std::vector<int64_t> balances = server.BalanceHistory("ANN");
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 2u) << "room 5 was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;

    // The seat, and the player's actions from it, reached the table.
    const auto sits = gameserver::CommandRecords(records, FR::kSitCommand);
    ASSERT_EQ(sits.size(), 1u) << road.run.output;
    EXPECT_EQ(sits[0].params.at(GameLiterals::TableExits::kKeySeat), "3");
    const int64_t buyIn = std::stoll(sits[0].params.at(FR::kKeyBuyInAmount));
    size_t actions = 0;
    for (const char* command : { FR::kCheckCommand, FR::kCallCommand, FR::kFoldCommand })
        for (const auto& action : gameserver::CommandRecords(records, command))
        {
            ++actions;
            EXPECT_EQ(action.params.at(GameLiterals::TableExits::kKeySeat), "3") << command;
        }
    EXPECT_EQ(gameserver::CommandRecords(records, FR::kFoldCommand).size(), 2u) << "the folds of rounds 2 and 4";
    // The raise panel's raise (its data-object form, with the amount the slider starts at).
    const auto raises = gameserver::CommandRecords(records, FR::kTokenFormBetCommand);
    ASSERT_EQ(raises.size(), 1u) << road.run.output;
    const int64_t raised = std::stoll(raises[0].params.at(FR::kKeyAmountTokenForm));
    EXPECT_GE(raised, FifthRoomTable::kMinBet);
    ASSERT_GE(rounds.size(), size_t(kRounds)) << road.run.output;
    EXPECT_GE(actions, size_t(kRounds));

    // Every round adds up: the player's chips carry on from the round before, each seat's chips
    // after are its chips before less what it put in plus what it took, and the pot is what the
    // seats put in and took.
    int64_t chips = buyIn;
    for (size_t r = 0; r < rounds.size(); ++r)
    {
        const FifthRoomTable::RoundRecord& record = rounds[r];
        SCOPED_TRACE("round " + std::to_string(record.round));
        EXPECT_EQ(record.round, int32_t(r + 1));
        int64_t put = 0, won = 0;
        for (const FifthRoomTable::SeatResult& s : record.seats)
        {
            EXPECT_EQ(s.chipsAfter, s.chipsBefore - s.put + s.won) << s.account;
            EXPECT_GE(s.put, FifthRoomTable::kAnte) << s.account;
            put += s.put;
            won += s.won;
        }
        EXPECT_EQ(put, won) << "a chip was lost or made";
        EXPECT_EQ(record.pot, put);
        const auto own = std::find_if(record.seats.begin(), record.seats.end(), [](const auto& s) { return s.account == "ANN"; });
        ASSERT_NE(own, record.seats.end());
        EXPECT_EQ(own->seat, 3);
        if (r < size_t(kRounds))
        {
            EXPECT_EQ(own->folded, r % 2 == 1);
        }
        if (r + 1 == size_t(kRounds))
        {
            EXPECT_GE(own->put, FifthRoomTable::kAnte + raised) << "the raise went into the pot";
        }
        EXPECT_EQ(own->chipsBefore, chips);
        chips = own->chipsAfter;
    }
    // The buy-in left the ledger's balance for the table and what the rounds left of it came back
    // (the Player's end is the seat's: a round it left is played out and recorded); the bots' and
    // the player's chips together are what they had.
    EXPECT_EQ(balance + held, R::kLedgerBalance - buyIn + chips);
    EXPECT_EQ(everyone, R::kLedgerBalance + 2 * gameserver::Ledger::kDefaultBalance);

    // The first round's result: the revealed hands, the winner's mark and banner, the pots.
    const imagecheck::ReferenceCheck check = imagecheck::CheckAgainstReference(road.shots[1], "Room5Result", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(check.passed) << check.message;

    // The room's lines at the upper left and the header's balance line the room shows there
    // never cover each other; every seat stays on the screen.
    const std::string canvas = std::string("/") + Game::kRoom5CanvasName + "/";
    const std::vector<screens::Snapshot> shots = screens::ReadSnapshots(snapshots);
    screens::ExpectTextsUncrowded(shots);
    screens::ExpectApart(shots, screens::HeaderBalanceParts(), { canvas + "RoomCaption", canvas + "Caption", canvas + "Legend" });
    // The room's balance message reached the header and the room's line: the header shows the
    // ledger's figure, not the sign-in's, in every snapshot of the room: before the seat the whole
    // balance, once seated the balance without the buy-in; the room's line counts to it (the
    // latest snapshot of its texts).
    const std::string seated = Game::GameUtility::FormatNumber(double(R::kLedgerBalance - buyIn));
    const screens::Snapshot* last = nullptr;
    for (const screens::Snapshot& shot : shots)
        if (!shot.Text(canvas + "Balance/Amount").empty())
        {
            const std::string header = shot.Text("/Interface/Balance/Amount");
            EXPECT_TRUE(header == std::string(R::kLedgerBalanceShown) + GameLiterals::Services::kBalanceSuffix7 ||
                        header == seated + GameLiterals::Services::kBalanceSuffix7)
                << "frame " << shot.frame << ": the header reads \"" << header << "\"";
            if (last == nullptr || shot.frame > last->frame)
                last = &shot;
        }
    ASSERT_NE(last, nullptr) << "no snapshot of the room's texts";
    EXPECT_EQ(last->Text(canvas + "Balance/Amount"), seated) << "the buy-in left the room's balance line";
    EXPECT_EQ(last->Text("/Interface/Balance/Amount"), seated + GameLiterals::Services::kBalanceSuffix7) << "the buy-in left the header's balance";
    screens::ExpectLayoutInPlace(shots);
    screens::ExpectTextsOnTheScreen(shots);
    // The lobby the road passed through listed the rooms the game server runs, as it has them.
    screens::ExpectLobbyRowsOfTheServersRooms(shots, options, webOptions, 4);
    screens::ExpectPlayerNamesPlain(shots);
    // No seat's cards, plate or win frame touches the screen's edges (the side seats' outer cards
    // touched both edges, the right seat's win frame ran past its edge), and no seat's graphic
    // lies over the winner's banner: a fold's cards flying to the dealer crossed it and were
    // drawn over its line.
    std::vector<std::string> seats, seatParts;
    for (int32_t i = 0; i < Game::kRoom5SeatCount; ++i)
    {
        const std::string seat = canvas + "Table/Seat" + std::to_string(i);
        seats.push_back(seat);
        for (const char* part : { "/Card0", "/Card1", "/Card2", "/Card3", "/Player", "/Winner" })
            seatParts.push_back(seat + part);
    }
    EXPECT_GT(screens::ExpectClearOfTheScreenEdges(shots, seatParts, 8), 0u);
    // Every bet's chip lies on the screen (the seat offsets laid them past its bottom, top and
    // right edges, over the chat line).
    std::vector<std::string> chipSpots;
    for (int32_t i = 0; i < Game::kRoom5SeatCount; ++i)
        chipSpots.push_back(canvas + "Table/Seat" + std::to_string(i) + "/ChipAnchor");
    EXPECT_GT(screens::ExpectClearOfTheScreenEdges(shots, chipSpots, 1), 0u) << "no bet's chip showed";
    // Every seat's cards lie on the felt, short of its rim: behind the plates the top seat's lay
    // over the rim and past the table's edge, the end seats' past its rounded ends.
    screens::ExpectLaidOnTheFelt(shots, canvas + "Felt", canvas + "Table/Seat[0-5]/Card[0-3]");
    EXPECT_GT(screens::ExpectApart(shots, { canvas + "Table/Winner Panel" }, seats, screens::UnderRoots()).compared, 0u) << "no banner shown beside a seat";
    // A round's win figure goes with it: the next round's deal (its number in the room's round
    // line) takes the last winner's figure down.
    int wins = 0;
    for (const std::string& fault : screens::StaleResultFaults(shots, canvas + "Round", FR::kRoundCaption, { "/Result/" + std::string(Game::kRoom5WinFigure) }, &wins))
        ADD_FAILURE() << fault;
    EXPECT_GT(wins, 0) << "no snapshot shows a round's win figure";
    // A fold's word stands in its seat's name's place for the rest of its round only: the next
    // round's reset gives the seat its name back. In every snapshot a seat whose plate reads the
    // word folded in the round the room's line names.
    int foldWords = 0;
    for (const screens::Snapshot& shot : shots)
    {
        const std::string line = shot.Text(canvas + "Round");
        if (line.rfind(FR::kRoundCaption, 0) != 0)
            continue;
        const int32_t number = std::atoi(line.c_str() + std::string(FR::kRoundCaption).size());
        const auto record = std::find_if(rounds.begin(), rounds.end(), [&](const auto& r) { return r.round == number; });
        for (int32_t i = 0; i < Game::kRoom5SeatCount; ++i)
        {
            std::string name = shot.Text(canvas + "Table/Seat" + std::to_string(i) + "/Player/Name");
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (name.find("fold") == std::string::npos)
                continue;
            ++foldWords;
            const bool folded = record != rounds.end() && std::any_of(record->seats.begin(), record->seats.end(), [&](const auto& seat) {
                                    return seat.seat == i + 1 && seat.folded;
                                });
            EXPECT_TRUE(folded) << "frame " << shot.frame << ": seat " << i + 1 << " reads \"" << shot.Text(canvas + "Table/Seat" + std::to_string(i) + "/Player/Name")
                                << "\" in round " << number << ", where it did not fold";
        }
    }
    EXPECT_GT(foldWords, 0) << "no fold's word seen";
    // The winner's figure says what it is ("150 won") and is drawn on its pill in its own colour
    // (it lay under the pill, which drew over it).
    screens::ExpectSeatPopupFiguresCaptioned(shots, "Result");
    size_t winsDrawn = 0;
    for (int32_t i = 0; i < Game::kRoom5SeatCount; ++i)
        winsDrawn += screens::ExpectBannerLinesDrawn(shots, "/Seat" + std::to_string(i) + "/Result/" + Game::kRoom5WinFigure,
                                                     screens::ColourBytes(Game::Kit::kWhite.r, Game::Kit::kWhite.g, Game::Kit::kWhite.b), 10);
    EXPECT_GT(winsDrawn, 0u) << "no winner's figure drawn";
    // Once the hand is paid out (its winner's figure up longer than the pots take to reach the
    // winner), no pot of the betting rounds shows its figure: a collection that landed after the
    // payout left the hand's chips as pots beside the winner's stack that holds them. The first
    // hand's settled payout has a snapshot of its own (above), within the road's pause.
    EXPECT_GT(R::ExpectNoRoundPotsAfterThePayout(shots, canvas), 0u) << "no snapshot of a hand paid out";
    // Each pot's figure says what it is ("150 pot").
    size_t potFigures = 0;
    for (const screens::Snapshot& shot : shots)
        for (int p = 0; p < 4; ++p)
        {
            const std::string pot = canvas + "Table/Pots/Pot" + std::to_string(p) + "/Amount";
            if (shot.Text(pot).empty())
                continue;
            ++potFigures;
            EXPECT_FALSE(shot.Text(pot + "/Caption").empty()) << "frame " << shot.frame << ": " << pot << " reads a bare \"" << shot.Text(pot) << "\"";
        }
    EXPECT_GT(potFigures, 0u) << "no pot's figure showed";
    // The room deals no numbered hands: the header and the room's line follow the ledger
    // (counting their way to each new balance).
    screens::ExpectHeaderFollowsLedger(shots, balances, "/Interface/Balance/Amount", true);
    screens::ExpectHeaderFollowsLedger(shots, balances, canvas + "Balance/Amount", true);
    // The room's balance plate says what its figure is (beside the coin alone it stood unnamed),
    // and no seat's bet figure lies over a plate (an end seat's lay over its own chips caption).
    screens::ExpectFiguresCaptioned(shots, { { canvas + "Balance/Amount", canvas + "Balance/BalanceCaption", "Balance" } });
    // Each of a hand's two values says which it is, the word under its figure in its badge (two
    // bare digits beside the plate meant nothing to the player).
    size_t values = 0;
    for (const screens::Snapshot& shot : shots)
        for (int32_t i = 0; i < Game::kRoom5SeatCount; ++i)
            for (const auto& [value, word] : { std::pair<const char*, const char*>{ "/Value", "front" }, { "/SecondValue", "back" } })
            {
                const std::string badge = canvas + "Table/Seat" + std::to_string(i) + value;
                if (shot.Text(badge + "/Text").empty())
                    continue;
                ++values;
                EXPECT_EQ(shot.Text(badge + "/Caption"), word) << "frame " << shot.frame << ": " << badge << " reads a bare \"" << shot.Text(badge + "/Text") << "\"";
            }
    EXPECT_GT(values, 0u) << "no hand's value showed";
    std::vector<std::string> bets, plates;
    for (int32_t i = 0; i < Game::kRoom5SeatCount; ++i)
    {
        bets.push_back(canvas + "Table/Seat" + std::to_string(i) + "/Bet");
        for (const char* part : { "/Player", "/Player/Name", "/Player/Amount" })
            plates.push_back(canvas + "Table/Seat" + std::to_string(i) + part);
    }
    screens::ExpectApart(shots, bets, plates);
    EXPECT_GT(R::ExpectCaptionsAfterTheirFigures(shots), 0u) << "no seat figure with its caption in the snapshots";
    // Every round's winner banner draws its gold line over its plate, the later rounds' as the
    // first's.
    EXPECT_GE(screens::ExpectBannerLinesDrawn(shots, "/Winner Panel/" + std::string(FR::kWinnerTextChild), screens::ColourBytes(Game::Kit::kGold.r, Game::Kit::kGold.g, Game::Kit::kGold.b)),
              size_t(kRounds - 1));
    std::filesystem::remove_all(snapshots);
}
