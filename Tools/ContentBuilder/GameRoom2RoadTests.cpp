// The road into the second card room played round after round against the local dealer: the
// kind-4 lobby's "Card room 2" row, free seat 1, and five rounds, each bet from the room's bet
// panel (its 1,000 chip and confirm), the thirteen dealt cards laid into the rows by taps on the
// arrange panel's hand in a legal order, and the submission. After the first round the bet panel
// is closed by its close button: the player sits that round out and the table goes on to the next
// one when the countdown ends. In two later rounds the player places a side bet by taps: he takes
// a bot's offer by its accept button, and, in a round where no bot offered, offers the first bot
// one by its send button. After the run every round's stacks, bet, side bet and payout are checked
// against the table's record and the ledger, and the first round's result against its reference
// image, and every snapshot's texts against the screen's edges.
#include "Tools/ContentBuilder/Testing/GameRoad.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room2/Room2Scene.h"
#include "Game/Rooms/Room2/RoomController2.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/SecondRoomTable.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <unistd.h>

namespace gameroom2roadtests
{
namespace R2 = Game::Room2Literals;
namespace L = Game::RoomLiterals;
using gameserver::Card;
using gameserver::SecondRoomTable;

// Each seat's result and its win or loss stand beside its own plate: nearer it than any other
// seat's plate and level with it (out in the table's middle, next to the other seat's, they read
// as either seat's).
void ExpectResultsBesideTheirPlates(const std::vector<gamescreenstests::Snapshot>& shots)
{
    const auto gap = [](const std::array<int, 4>& a, const std::array<int, 4>& b) {
        return std::max({ 0, b[0] - a[2], a[0] - b[2] }) + std::max({ 0, b[1] - a[3], a[1] - b[3] });
    };
    size_t placed = 0;
    for (const gamescreenstests::Snapshot& shot : shots)
        for (int seat = 1; seat <= 4; ++seat)
            for (const char* part : { "/Result", "/Status" })
            {
                const std::string root = "/Room2 Canvas/Seat";
                const auto mark = shot.rects.find(root + std::to_string(seat) + part);
                const auto own = shot.rects.find(root + std::to_string(seat) + "/Plate");
                if (mark == shot.rects.end() || own == shot.rects.end())
                    continue;
                ++placed;
                const int middle = (mark->second[1] + mark->second[3]) / 2;
                EXPECT_TRUE(middle >= own->second[1] && middle <= own->second[3]) << "frame " << shot.frame << ": " << mark->first << " is off its plate's level";
                for (int other = 1; other <= 4; ++other)
                    if (const auto plate = shot.rects.find(root + std::to_string(other) + "/Plate"); other != seat && plate != shot.rects.end())
                    {
                        EXPECT_LT(gap(mark->second, own->second), gap(mark->second, plate->second))
                            << "frame " << shot.frame << ": " << mark->first << " stands nearer seat " << other << "'s plate";
                    }
            }
    EXPECT_GT(placed, 0u) << "no seat's result showed";
}

// The side-bets switch says what it does beside its box.
void ExpectSideBetSwitchSaysWhatItDoes(const std::vector<gamescreenstests::Snapshot>& shots)
{
    size_t switches = 0;
    for (const gamescreenstests::Snapshot& shot : shots)
        if (shot.rects.count("/Room2 Canvas/AutoSideBets") || shot.rects.count("/Room2 Canvas/AutoSideBets/Box"))
        {
            ++switches;
            EXPECT_FALSE(shot.Text("/Room2 Canvas/AutoSideBets/Label").empty()) << "frame " << shot.frame << ": the side-bets switch shows bare";
        }
    EXPECT_GT(switches, 0u) << "the side-bets switch never showed";
}
// Every seat's card can be read at the road's window (640 x 480): its rank is drawn at least
// kReadableRank pixels high, and no card drawn after it in the seat's rows (the next in its row,
// the row below) covers its corner, where the rank and suit stand. Laid 22 x 30 side by side, the
// ranks were 6 pixels high. The number of cards judged.
constexpr float kReadableRank = 10.0f;
size_t ExpectCardRanksReadable(const std::vector<gamescreenstests::Snapshot>& shots)
{
    const std::regex slot("/Room2 Canvas/Seat([1-4])/Row[1-3]/Slot");
    size_t judged = 0;
    for (const gamescreenstests::Snapshot& shot : shots)
        for (size_t i = 0; i < shot.graphics.size(); ++i)
        {
            std::smatch seat;
            const auto& [path, card] = shot.graphics[i];
            if (!std::regex_match(path, seat, slot))
                continue;
            ++judged;
            const float width = float(card[2] - card[0]), height = float(card[3] - card[1]);
            EXPECT_GE(height * Game::kRoom2CardRankShare, kReadableRank) << "frame " << shot.frame << ": " << path << " is " << width << " x " << height;
            const float corner[4] = { float(card[0]), float(card[1]), float(card[0]) + Game::kRoom2CardCorner[0] * width,
                                      float(card[1]) + Game::kRoom2CardCorner[1] * height };
            for (size_t j = i + 1; j < shot.graphics.size(); ++j)
            {
                const auto& [laterPath, later] = shot.graphics[j];
                std::smatch laterSeat;
                if (!std::regex_match(laterPath, laterSeat, slot) || laterSeat[1].str() != seat[1].str())
                    continue;
                const bool covers = float(later[0]) < corner[2] && float(later[2]) > corner[0] && float(later[1]) < corner[3] && float(later[3]) > corner[1];
                EXPECT_FALSE(covers) << "frame " << shot.frame << ": " << laterPath << " covers the corner of " << path << " at " << card[0] << "," << card[1];
            }
        }
    return judged;
}

// The deal's card backs fly from the deck to the seats' rows as a round's bets open: each drawn
// card lies on the felt and, where it rests, clear of the countdown, of every seat's plate and
// what stands beside it, and none is left on the felt once the hand is being played (the arrange
// panel open, a row's name or a seat's result shown). A card taken into its seat's rows draws
// nothing (no width): it is not judged. The cards move: some snapshot sees one away from the
// deck, or across the rounds they are seen at more than one place (standing on the deck, the
// animation did not play). On the table's clock, which the road's Player drives, the periodic
// snapshots meet the deal at the same point of its flight in every round, so a card seen away
// from the deck is what shows it moved. The number of snapshots that showed the deal.
size_t ExpectDealOnTheFeltAndGone(const std::vector<gamescreenstests::Snapshot>& shots)
{
    namespace screens = gamescreenstests;
    const std::string deal = "/Room2 Canvas/Deal/Card[1-4]";
    const std::regex card(deal);
    std::vector<std::string> beside = { "/Room2 Canvas/BetTimer" }, played = { "/Room2 Canvas/ArrangePanel" };
    for (int seat = 1; seat <= 4; ++seat)
    {
        const std::string root = "/Room2 Canvas/Seat" + std::to_string(seat);
        for (const char* part : { "/Plate", "/CardsShown", "/Result", "/Status", "/Bet", "/BankerMark", "/FreeSeat", "/SideBetOffers", "/SideBets" })
            beside.push_back(root + part);
        for (const char* part : { "/Result", "/Row1Label", "/Row2Label", "/Row3Label" })
            played.push_back(root + part);
    }
    size_t dealt = 0;
    std::set<std::pair<std::string, std::array<int, 4>>> places;
    for (const screens::Snapshot& shot : shots)
    {
        bool drawn = false;
        for (const auto& graphic : shot.graphics)
            if (std::regex_match(graphic.first, card) && graphic.second[2] > graphic.second[0] && graphic.second[3] > graphic.second[1])
            {
                drawn = true;
                places.insert(graphic);
            }
        if (!drawn)
            continue;
        ++dealt;
        for (const std::string& part : played)
            EXPECT_EQ(std::count_if(shot.rects.begin(), shot.rects.end(), [&part](const auto& r) { return screens::UnderAnyRoot(r.first, { part }); }), 0)
                << "frame " << shot.frame << ": the deal's cards are still on the felt with " << part << " shown";
    }
    // The deck's middle in the window (pixels from the upper left), and how far from it a card
    // of the shuffle still lies.
    const float deckX = 320.0f, deckY = 240.0f - Game::kRoom2DealAt, shuffle = 12.0f;
    const bool away = std::any_of(places.begin(), places.end(), [&](const auto& place) {
        const std::array<int, 4>& r = place.second;
        return std::abs(float(r[0] + r[2]) / 2.0f - deckX) > shuffle || std::abs(float(r[1] + r[3]) / 2.0f - deckY) > shuffle;
    });
    EXPECT_TRUE(away || places.size() > size_t(Game::kRoom2DealCards)) << "the deal's cards never moved";
    // A card caught on its way from the deck to a seat crosses what lies between for a frame or
    // two: where it lies (on the deck, at its seat) it stands clear.
    screens::ExpectApart(screens::SettledOnly(shots, deal, 2), { "/Room2 Canvas/Deal" }, beside, screens::UnderRoots());
    screens::ExpectLaidOnTheFelt(shots, "/Room2 Canvas/Felt", deal);
    return dealt;
}

using gameserver::ThirteenCardRules;

constexpr int kRounds = 5; // the rounds the player bets in
constexpr int kSitOutRound = 1; // the round (from 0, among all) whose bet panel is closed
constexpr int64_t kBet = 1000;
constexpr const char kPlayer[] = "ANN";
// The rooms' bet panel (centred on the canvas): its 1,000 chip and its confirm button.
constexpr float kBetChip[2] = { 35.0f, 2.0f };
constexpr float kBetConfirm[2] = { 90.0f, -56.0f };
// The bet panel's close button (its window's top right corner).
constexpr float kBetClose[2] = { 160.0f, 75.0f };
// The arrange panel's submit button (its place in the panel, the panel kRoom2PanelY up).
constexpr float kSubmit[2] = { 200.0f, 40.0f + Game::kRoom2PanelY };
// Seat 1's first side-bet offer (to seat 2): its send button, and its other seat's name as the
// snapshots name the text.
constexpr float kOfferSend[2] = { Game::kRoom2SeatPlaces[0][0] + Game::kRoom2OffersAt(0, 0) + 52.0f,
                                  Game::kRoom2SeatPlaces[0][1] + Game::kRoom2OffersAt(0, 1) + 11.0f };
constexpr const char kOfferName[] = "/Room2 Canvas/Seat1/SideBetOffers/Offer/Name=Bot 1";
// Seat 1's first side-bet slot (a bot's offer to the player): its accept button and its name.
constexpr float kSlotAccept[2] = { Game::kRoom2SeatPlaces[0][0] + Game::kRoom2SideBetsAt(0, 0) + 52.0f,
                                   Game::kRoom2SeatPlaces[0][1] + Game::kRoom2SideBetsAt(0, 1) + 11.0f };
constexpr const char kSlotName[] = "/Room2 Canvas/Seat1/SideBets/SideBet/Name=";
// A round's frames (0.1 s each) from the moment its "Round n" shows: the bet's two taps, in the
// side bet's round a hold on the offer and its tap, the deal's wait for the arrange panel (a hold
// on its sort button's caption), thirteen taps on the hand two frames apart, the submission, then
// the rows named one after another (1.5 s apart) and the results. The first round's result is
// shot a few frames after its seats' outcome words show (a hold on the player's): the server's
// answer to the submission comes after however many frames the machine draws meanwhile, and the
// result stands for kResultSeconds of the table's clock (the Player's, which drives it), so a
// shot at a fixed count of frames from the submission could catch the rows half named, or the
// next round; the shot counts from the words' first showing (kResultShot frames after it: the
// frame after the hold's), however early they came before the hold. A round sat out:
// the bet panel's close, then the next round's caption (the countdown's end) is held for.
constexpr int kChipAt = 2, kConfirmAt = 4, kOfferHoldAt = 5, kOfferAt = 6, kPanelHoldAt = 8, kFirstCardAt = 10, kSubmitAt = 10 + 26 + 2,
              kResultHoldAt = kSubmitAt + 2, kResultShot = 5, kRoundFrames = kSubmitAt + 58;
constexpr const char kResultShown[] = "/Room2 Canvas/Seat1/Status";

constexpr int kCloseAt = 2, kSitOutFrames = 4;
constexpr int kFirstRound = 8;

// What the road does in each of the table's rounds: the hand's order by slot of a round the
// player bets in, and whether he offers the side bet then.
struct PlannedRound
{
    bool sitsOut = false;
    bool sideBet = false;
    std::string offeredBy; // the bot whose offer the player takes; empty: the player offers
    std::vector<int32_t> order;
};

// The hand's card i where the panel lays it out (canvas point).
std::array<float, 2> HandCard(int32_t i)
{
    return { (Game::CardArrangePanel::kHandFirstX + Game::CardArrangePanel::kHandStep * float(i)) * Game::kRoom2HandScale, Game::kRoom2HandY };
}

// The rounds the room's table deals the player with the road's seed: the same table played with
// the same requests (the bet panel closed in round kSitOutRound, the countdown run out), each
// round's hand laid out in a legal order of the player's own choosing (the hand's indexes by
// slot), after the round sat out a bot's offer taken in the first round that has one and the
// player's offer made in the first round without one whose first bot covers it.
std::vector<PlannedRound> PlannedRounds(uint64_t seed)
{
    namespace A = Game::AmountPanelLiterals;
    gameserver::Ledger ledger;
    SecondRoomTable table(seed);
    const std::string room = SecondRoomTable::kRoomPrefix;
    auto ask = [&](const char* command, std::map<std::string, std::string> params) { return table.Replies(ledger, room, kPlayer, command, params); };
    int64_t now = 0;
    auto tick = [&](int64_t ms) {
        now += ms;
        std::vector<std::string> replies;
        for (auto& [user, reply] : table.Tick(ledger, now))
            replies.push_back(reply);
        return replies;
    };
    ask(R2::kRoomNotice, {});
    ask(R2::kSitRequest, { { R2::kKeySeat, "1" }, { R2::kKeyName, kPlayer } });
    std::vector<PlannedRound> rounds;
    bool offered = false, taken = false;
    for (int round = 0; round < kRounds + 1; ++round)
    {
        PlannedRound planned;
        if (round == kSitOutRound)
        {
            planned.sitsOut = true;
            tick(int64_t(SecondRoomTable::kBetSeconds) * 1000);
            // The bots' round is revealed once its deal has played, and shows its result before
            // the next round's bets open.
            tick(int64_t(SecondRoomTable::kDealSeconds) * 1000);
            tick(int64_t(SecondRoomTable::kResultSeconds) * 1000);
            rounds.push_back(planned);
            continue;
        }
        const std::vector<std::string> bet = ask(L::kRoomActPlaceBet, { { L::kParamSeatNumber, "1" }, { L::kParamBetAmount, std::to_string(kBet) } });
        if (gameserver::JsonReplyCommands(bet) == std::vector<std::string>{ R2::kCommands[19] })
            return rounds; // the bet was refused: the plan ends
        // A bot's offer shows in the player's first slot (and, as the room pairs them, hides his
        // first offer): he takes it; without one he offers the first bot.
        int32_t offerer = 0;
        for (const std::string& reply : bet)
            if (gameserver::JsonReplyCommands({ reply })[0] == R2::kCommands[15] && offerer == 0)
            {
                rapidjson::Document d;
                d.Parse(reply.c_str());
                offerer = d["first"].GetInt();
            }
        if (round > kSitOutRound && (offerer != 0 ? !taken : !offered))
        {
            const std::string amount = std::to_string(SecondRoomTable::kSideBet);
            const std::vector<std::string> side =
                offerer != 0 ? ask(GameLiterals::UIFramework::kAmountConfirmCommand,
                                   { { GameLiterals::UIFramework::kAmountConfirmChoiceKey, std::to_string(1 + offerer) },
                                     { GameLiterals::UIFramework::kAmountConfirmAmountKey, amount } })
                             : ask(A::kRoomCmdSendAmount, { { A::kSendKeyPartyA, "1" }, { A::kSendKeyPartyB, "2" }, { A::kSendKeyAmount, amount } });
            planned.sideBet = !side.empty() && gameserver::JsonReplyCommands(side).back() == R2::kCommands[14];
            if (offerer != 0)
                planned.offeredBy = "Bot " + std::to_string(offerer - 1);
            (offerer != 0 ? taken : offered) |= planned.sideBet;
        }
        std::vector<Card> dealt;
        for (const std::string& reply : tick(int64_t(SecondRoomTable::kSideBetSeconds) * 1000))
        {
            if (gameserver::JsonReplyCommands({ reply })[0] != R2::kCommands[6])
                continue;
            rapidjson::Document d;
            d.Parse(reply.c_str());
            for (int c = 0; c < 13; ++c)
                dealt.push_back(SecondRoomTable::FromWire(d[("cards" + std::to_string(c)).c_str()][0].GetInt()));
        }
        if (dealt.size() != 13)
            return rounds;
        std::mt19937_64 choice(100 + uint64_t(round));
        std::string text;
        for (const std::vector<Card>& row : ThirteenCardRules::BotArrangement(dealt, choice))
            for (Card c : row)
            {
                planned.order.push_back(int32_t(std::find(dealt.begin(), dealt.end(), c) - dealt.begin()));
                text += (text.empty() ? "" : ",") + std::to_string(planned.order.back() + 1);
            }
        ask(R2::kArrangementSubmitted, { { R2::kKeySeat, "1" }, { R2::kKeyCards, text } });
        ask(R2::kHandArranged, { { R2::kKeySeat, "1" }, { R2::kKeyName, kPlayer } });
        tick(int64_t(SecondRoomTable::kResultSeconds) * 1000);
        rounds.push_back(planned);
    }
    return rounds;
}

// Whether a figure's caption reads `word` and stands just after the figure's glyphs, on its line.
::testing::AssertionResult CaptionFollows(const gamescreenstests::Snapshot& shot, const std::string& figure, const std::string& caption, const std::string& word)
{
    namespace screens = gamescreenstests;
    if (shot.Text(caption) != word)
        return ::testing::AssertionFailure() << figure << " (\"" << shot.Text(figure) << "\") shows without \"" << word << "\" (\"" << shot.Text(caption) << "\")";
    const auto digits = shot.rects.find(figure), label = shot.rects.find(caption);
    if (digits == shot.rects.end() || label == shot.rects.end())
        return ::testing::AssertionFailure() << figure << " or its caption has no rectangle";
    const std::array<int, 4> a = screens::DrawnTextRect(shot, figure, digits->second), b = screens::DrawnTextRect(shot, caption, label->second);
    if (b[0] < a[2] || b[0] > a[2] + 12 || b[3] < a[1] || b[1] > a[3])
        return ::testing::AssertionFailure() << caption << " (" << screens::RectText(b) << ") does not follow " << figure << " (" << screens::RectText(a) << ")";
    return ::testing::AssertionSuccess();
}
} // namespace gameroom2roadtests

TEST(GameRoom2Road, TheSecondCardRoomPlaysFiveRoundsByTapsEachSettledThroughTheLedger)
{
    namespace screens = gamescreenstests;
    namespace t = gameroom2roadtests;
    ASSERT_TRUE(access((screens::RoadContent() + "/level1").c_str(), R_OK) == 0) << "no game-road content (GameFlowContent)";
    const auto& room = GameLiterals::CardRooms::kRooms[2];
    gameserver::GameServerOptions options = screens::ClockedRoadServerOptions();
    options.rooms.push_back({ room.name, "tables", room.seats, "" });
    const std::vector<t::PlannedRound> plan = t::PlannedRounds(options.seed);
    ASSERT_EQ(plan.size(), size_t(t::kRounds + 1)) << "the seed's rounds do not leave the bet covered";
    auto sideRounds = [&](bool taken) {
        return std::count_if(plan.begin(), plan.end(), [taken](const t::PlannedRound& p) { return p.sideBet && p.offeredBy.empty() != taken; });
    };
    ASSERT_EQ(sideRounds(true), 1) << "the seed's rounds have no bot's offer the player can take";
    ASSERT_EQ(sideRounds(false), 1) << "the seed's rounds have no offer of the player's a bot takes";
    gameserver::GameServer server(options);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const gamewebservice::GameWebServiceOptions webOptions = screens::ServedRoomsWebOptions(server, false);

    auto at = [](int frame) { return "@Room2+" + std::to_string(frame); };
    const float seatX = Game::kRoom2SeatPlaces[0][0] + Game::kRoom2PlateAt(0, 0), seatY = Game::kRoom2SeatPlaces[0][1] + Game::kRoom2PlateAt(0, 1);
    std::vector<std::string> arguments = { "--game-server", "127.0.0.1:" + std::to_string(server.LegacyPort()), "--tap",
                                           std::string(screens::kKind4TileTap) + screens::kHomeMoment, "--tap",
                                           screens::kNameColumnTaps[0], "--tap", screens::kNameColumnTaps[1], "--tap",
                                           screens::NameOrderRowTap(room.name, webOptions, "@Lobby+22"), "--hold", std::string(room.name) + screens::kNameOrderRowsHold,
                                           "--snapshot-at", "Lobby+21",
                                           "--tap", screens::TapAt(seatX, seatY, "@Room2+6") };
    const std::string panelCaption = "By rank";
    int r = t::kFirstRound;
    for (size_t round = 0; round < plan.size(); ++round)
    {
        arguments.insert(arguments.end(), { "--hold", std::string(t::R2::kRoundCaption) + std::to_string(round + 1) + at(r) });
        if (plan[round].sitsOut)
        {
            arguments.insert(arguments.end(), { "--tap", screens::TapAt(t::kBetClose[0], t::kBetClose[1], at(r + t::kCloseAt).c_str()) });
            r += t::kSitOutFrames;
            continue;
        }
        arguments.insert(arguments.end(), { "--tap", screens::TapAt(t::kBetChip[0], t::kBetChip[1], at(r + t::kChipAt).c_str()), "--tap",
                                            screens::TapAt(t::kBetConfirm[0], t::kBetConfirm[1], at(r + t::kConfirmAt).c_str()) });
        if (plan[round].sideBet && plan[round].offeredBy.empty())
            arguments.insert(arguments.end(), { "--hold", std::string(t::kOfferName) + at(r + t::kOfferHoldAt), "--tap",
                                                screens::TapAt(t::kOfferSend[0], t::kOfferSend[1], at(r + t::kOfferAt).c_str()) });
        else if (plan[round].sideBet)
            arguments.insert(arguments.end(), { "--hold", std::string(t::kSlotName) + plan[round].offeredBy + at(r + t::kOfferHoldAt), "--tap",
                                                screens::TapAt(t::kSlotAccept[0], t::kSlotAccept[1], at(r + t::kOfferAt).c_str()) });
        arguments.insert(arguments.end(), { "--hold", panelCaption + at(r + t::kPanelHoldAt) });
        for (size_t slot = 0; slot < 13; ++slot)
        {
            const std::array<float, 2> card = t::HandCard(plan[round].order[slot]);
            arguments.insert(arguments.end(), { "--tap", screens::TapAt(card[0], card[1], at(r + t::kFirstCardAt + 2 * int(slot)).c_str()) });
        }
        arguments.insert(arguments.end(), { "--tap", screens::TapAt(t::kSubmit[0], t::kSubmit[1], at(r + t::kSubmitAt).c_str()) });
        if (round == 0)
            arguments.insert(arguments.end(), { "--hold", std::string(t::kResultShown) + at(r + t::kResultHoldAt) });
        r += t::kRoundFrames;
    }
    // The last round's caption is the next one's bets opening: every round the road played ended.
    arguments.insert(arguments.end(), { "--hold", std::string(t::R2::kRoundCaption) + std::to_string(plan.size() + 1) + at(r) });
    const int last = r;
    const std::string snapshots = screens::OutputFolder() + "/room2-road-" + std::to_string(::getpid());
    std::filesystem::remove_all(snapshots);
    arguments.insert(arguments.end(), { "--snapshot-every", "10", snapshots });
    const screens::RoadRun road = screens::RunRoad({ &server }, screens::RoadContent(), 110 + last + 10,
                                                   { std::string("@") + t::kResultShown + "+" + std::to_string(t::kResultShot) }, arguments, nullptr, webOptions);
    screens::WaitForThePlayerHeard(server);
    const auto records = server.GameRecords(t::kPlayer);
    const std::vector<t::SecondRoomTable::RoundRecord> rounds = server.SecondRoomRounds(room.name);
    const int64_t balance = server.Balance(t::kPlayer);
    const int64_t held = server.SecondRoomHeld(t::kPlayer);
    const std::vector<int64_t> balances = server.BalanceHistory(t::kPlayer);
    server.Stop();
    if (!road.shown)
        GTEST_SKIP() << "the Player shows nothing headless (no display surface)";
    ASSERT_EQ(road.run.status, 0) << road.run.output;
    ASSERT_EQ(road.shots.size(), 1u) << "room 2 was not reached\n" << road.run.output;
    EXPECT_EQ(road.run.output.find("Exception"), std::string::npos) << road.run.output;

    // The seat, the five bets, each round's arrangement (the thirteenth card's and the
    // submission's) and submission reached the server from the player's seat.
    ASSERT_EQ(gameserver::CommandRecords(records, t::R2::kSitRequest).size(), 1u) << road.run.output;
    // The side bets' taps: the player's offer (the amount the room's details gave) and his
    // acceptance of a bot's.
    const auto offers = gameserver::CommandRecords(records, Game::AmountPanelLiterals::kRoomCmdSendAmount);
    const auto takes = gameserver::CommandRecords(records, GameLiterals::UIFramework::kAmountConfirmCommand);
    ASSERT_EQ(offers.size(), 1u) << road.run.output;
    EXPECT_EQ(offers[0].params.at(Game::AmountPanelLiterals::kSendKeyPartyA), "1");
    EXPECT_EQ(offers[0].params.at(Game::AmountPanelLiterals::kSendKeyPartyB), "2");
    EXPECT_EQ(std::stod(offers[0].params.at(Game::AmountPanelLiterals::kSendKeyAmount)), double(t::SecondRoomTable::kSideBet))
        << "the offer carries the side bet the room's details gave";
    ASSERT_EQ(takes.size(), 1u) << road.run.output;
    EXPECT_EQ(std::stod(takes[0].params.at(GameLiterals::UIFramework::kAmountConfirmAmountKey)), double(t::SecondRoomTable::kSideBet));
    const auto bets = gameserver::CommandRecords(records, t::L::kRoomActPlaceBet);
    ASSERT_EQ(bets.size(), size_t(t::kRounds)) << road.run.output;
    for (const auto& bet : bets)
    {
        EXPECT_EQ(bet.params.at(t::L::kParamSeatNumber), "1");
        EXPECT_EQ(std::stod(bet.params.at(t::L::kParamBetAmount)), double(t::kBet));
    }
    EXPECT_EQ(gameserver::CommandRecords(records, t::R2::kArrangementSubmitted).size(), size_t(2 * t::kRounds));
    EXPECT_EQ(gameserver::CommandRecords(records, t::R2::kHandArranged).size(), size_t(t::kRounds));

    // Every round settled: the bet left the seat's chips, the rows the taps laid scored against
    // the banker's, and the result came back to the chips, with the side bet's against the first
    // bot's rows; the round sat out moved none of the player's chips; the next round starts from
    // them; the banker's account gained what the seats lost.
    ASSERT_EQ(rounds.size(), plan.size()) << road.run.output;
    const int64_t buyIn = t::SecondRoomTable::BuyInOf(gameserver::Ledger::kDefaultBalance);
    int64_t chips = buyIn;
    EXPECT_LT(buyIn, gameserver::Ledger::kDefaultBalance) << "the seat took the whole balance";
    EXPECT_NE(std::find(balances.begin(), balances.end(), gameserver::Ledger::kDefaultBalance - buyIn), balances.end())
        << "the seat took its buy-in from the ledger";
    auto rowsOf = [](const t::SecondRoomTable::SeatResult& s) {
        t::ThirteenCardRules::Rows rows;
        for (size_t row = 0; row < 3; ++row)
            for (int32_t code : s.rows[row])
                rows[row].push_back(t::SecondRoomTable::FromWire(code));
        return rows;
    };
    for (size_t i = 0; i < rounds.size(); ++i)
    {
        const t::SecondRoomTable::RoundRecord& r = rounds[i];
        SCOPED_TRACE("round " + std::to_string(r.round));
        int64_t seatsNet = 0;
        for (const t::SecondRoomTable::SeatResult& s : r.seats)
        {
            EXPECT_EQ(s.units, t::ThirteenCardRules::Units(rowsOf(s), rowsOf(r.banker))) << s.account;
            EXPECT_EQ(s.net, s.bet * s.units) << s.account;
            EXPECT_EQ(s.chipsAfter, s.chipsBefore + s.net + s.side) << s.account;
            seatsNet += s.net;
        }
        EXPECT_EQ(r.houseAfter - r.houseBefore, -seatsNet) << "a chip was lost or made";
        const auto own = std::find_if(r.seats.begin(), r.seats.end(), [](const auto& s) { return s.account == t::kPlayer; });
        if (plan[i].sitsOut)
        {
            EXPECT_EQ(own, r.seats.end()) << "the player sat the round out";
            EXPECT_FALSE(r.seats.empty()) << "the bots played the round";
            continue;
        }
        ASSERT_NE(own, r.seats.end());
        EXPECT_EQ(own->bet, t::kBet);
        EXPECT_EQ(own->chipsBefore, chips);
        EXPECT_TRUE(t::ThirteenCardRules::InOrder(rowsOf(*own)));
        if (plan[i].sideBet)
        {
            ASSERT_EQ(r.sides.size(), 1u);
            const t::SecondRoomTable::SideBet& side = r.sides[0];
            const int32_t botSeat = side.first == 1 ? side.second : side.first;
            const auto bot = std::find_if(r.seats.begin(), r.seats.end(), [&](const auto& s) { return s.seat == botSeat; });
            ASSERT_NE(bot, r.seats.end());
            EXPECT_EQ(side.units, t::ThirteenCardRules::Units(rowsOf(side.first == 1 ? *own : *bot), rowsOf(side.first == 1 ? *bot : *own)));
            EXPECT_EQ(own->side, t::SecondRoomTable::kSideBet * side.units * (side.first == 1 ? 1 : -1));
            EXPECT_EQ(bot->side, -own->side);
        }
        else
            EXPECT_TRUE(r.sides.empty());
        chips = own->chipsAfter;
    }
    // The last round's chips are the seat's, or back in the ledger once the Player's link closed.
    EXPECT_EQ(balance + held, gameserver::Ledger::kDefaultBalance - buyIn + chips) << "the last round's chips went astray";

    // The first round's result: every seat's rows face up with their names and results, the
    // banker's cards open, no panel over them (below the notice's scrolling line, whose place
    // depends on how long the road waited).
    const imagecheck::ReferenceCheck result =
        imagecheck::CheckAgainstReference(imagecheck::Region(road.shots[0], 0, 56, 640, 424), "Room2Result", screens::OutputFolder(), imagecheck::Tolerance());
    EXPECT_TRUE(result.passed) << result.message;
    // The bet panel (its dimmed backdrop and window) never opens over a round's results: the rows'
    // names and the seats' results have left the table when the next round's bets open.
    std::vector<std::string> results;
    for (int seat = 1; seat <= 4; ++seat)
        for (const char* part : { "/Result", "/Row1Label", "/Row2Label", "/Row3Label" })
            results.push_back("/Room2 Canvas/Seat" + std::to_string(seat) + part);
    const std::vector<screens::Snapshot> shots = screens::ReadSnapshots(snapshots);
    EXPECT_GT(screens::ExpectPanelClearOfPlay(shots, "/Room2 Canvas/BetPanel/Root/Window", {}, results), 0) << "the bet panel never showed";
    // Every text a player reads lies on the screen: the side-bet offers level with the bottom seat's
    // plate, the notice's line within its field as it scrolls through.
    screens::ExpectSoundTexts(shots);
    screens::ExpectTextsOnTheScreen(shots);
    // The lobby the road passed through listed the rooms the game server runs, as it has them.
    screens::ExpectLobbyRowsOfTheServersRooms(shots, options, webOptions, 4);
    screens::ExpectPlayerNamesPlain(shots);
    screens::ExpectTextsUncrowded(shots);
    // The header's balance is the ledger's.
    screens::ExpectHeaderFollowsLedger(shots, balances);
    // The line over her name at the upper right is a figure: her balance on entering, then her
    // chips at the table as the room tells them; the word after it says so ("12,920 chips").
    int seatLines = 0;
    for (const screens::Snapshot& shot : shots)
        if (const std::string line = shot.Text("/Room2 Canvas/SeatInfo"); !line.empty())
        {
            ++seatLines;
            EXPECT_TRUE(std::regex_match(line, std::regex("[0-9,]+"))) << "frame " << shot.frame << ": the seat's line reads \"" << line << "\"";
            EXPECT_TRUE(t::CaptionFollows(shot, "/Room2 Canvas/SeatInfo", "/Room2 Canvas/SeatInfo/Caption", "chips")) << "frame " << shot.frame;
        }
    EXPECT_GT(seatLines, 0) << "the seat's line never showed";
    // A seat's result (its figure's badge, its win or loss) lies clear of every seat's card rows,
    // their hand names and plates: over the rows it hid the cards the result was made of.
    // (Each row's slots and the cards laid in them are graphics of one path each: all are judged.)
    std::vector<std::string> seatResults, rows;
    for (int seat = 1; seat <= 4; ++seat)
    {
        const std::string root = "/Room2 Canvas/Seat" + std::to_string(seat);
        seatResults.insert(seatResults.end(), { root + "/Result", root + "/Status" });
        for (const char* part : { "/Row1", "/Row2", "/Row3", "/Row1Label", "/Row2Label", "/Row3Label", "/Plate" })
            rows.push_back(root + part);
    }
    size_t compared = 0;
    for (const std::string& result : seatResults)
        compared += screens::ExpectApart(shots, { result }, rows, screens::UnderRoots()).compared;
    EXPECT_GT(compared, 0u) << "no seat's result showed";
    // Every seat's card rows lie on the felt, short of its rim, and clear of every seat's plate and
    // what stands beside it (marks, results, bets, side bets, the rows' names) and of the room's
    // lines.
    screens::ExpectLaidOnTheFelt(shots, "/Room2 Canvas/Felt", "/Room2 Canvas/Seat[1-4]/Row[1-3]/Slot");
    std::vector<std::string> cardRows, besideRows = { "/Room2 Canvas/RoomName", "/Room2 Canvas/Round", "/Room2 Canvas/SeatInfo", "/Room2 Canvas/PlayerName",
                                                      "/Room2 Canvas/ChatPanel", "/Room2 Canvas/BetTimer", "/Room2 Canvas/AutoSideBets" };
    for (int seat = 1; seat <= 4; ++seat)
    {
        const std::string root = "/Room2 Canvas/Seat" + std::to_string(seat);
        cardRows.insert(cardRows.end(), { root + "/Row1", root + "/Row2", root + "/Row3" });
        for (const char* part : { "/Plate", "/Row1Label", "/Row2Label", "/Row3Label", "/CardsShown", "/Result", "/Status", "/Bet", "/BankerMark", "/FreeSeat",
                                  "/SideBetOffers", "/SideBets" })
            besideRows.push_back(root + part);
    }
    EXPECT_GT(screens::ExpectApart(shots, cardRows, besideRows, screens::UnderRoots()).compared, 0u) << "no card row showed";
    // Every bet's chip lies on the screen (piled at the seat offsets, the side seats' chips lay
    // past the screen's left and right edges).
    EXPECT_GT(screens::ExpectClearOfTheScreenEdges(shots, { "/Room2 Canvas/Seat1/Chips", "/Room2 Canvas/Seat2/Chips", "/Room2 Canvas/Seat3/Chips", "/Room2 Canvas/Seat4/Chips" }, 1),
              0u)
        << "no bet's chip showed";
    gameroom2roadtests::ExpectResultsBesideTheirPlates(shots);
    gameroom2roadtests::ExpectSideBetSwitchSaysWhatItDoes(shots);
    EXPECT_GT(gameroom2roadtests::ExpectCardRanksReadable(shots), 0u) << "no seat's card showed";
    // The notice's field, whenever it shows, holds part of its line.
    EXPECT_GT(screens::ExpectTickerNeverEmpty(shots, "/Room2 Canvas/Notice", "/Room2 Canvas/Notice/Viewport/Text", int(Game::BubbleView::kInView)), 0u)
        << "the notice never showed";
    // The notice runs in from the field's right edge toward its left, its start first: the other
    // way its last words came in first and the line read backwards.
    EXPECT_GT(screens::ExpectTickerRunsLeftward(shots, "/Room2 Canvas/Notice"), 0u);
    EXPECT_GT(gameroom2roadtests::ExpectDealOnTheFeltAndGone(shots), 0u) << "no round's deal showed";
    if (!HasFailure())
        std::filesystem::remove_all(snapshots);
}
