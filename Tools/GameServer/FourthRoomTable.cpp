#include "Tools/GameServer/FourthRoomTable.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/Dealer/FourthRoomRules.h"
#include "Tools/GameServer/HouseName.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/LobbyServerReplies.h"
#include "Tools/GameServer/RoundClock.h"
#include "Tools/GameServer/ServiceProgram.h"
#include "Tools/GameServer/TablesFile.h"

#include <algorithm>
#include <iterator>

namespace gameserver
{
namespace fourthroomtable
{
namespace L = Game::RoomLiterals;
namespace R4 = Game::Room4Literals;
using Rules = FourthRoomRules;

std::optional<long> Whole(const std::map<std::string, std::string>& params, const char* key, long low, long high)
{
    const auto found = params.find(key);
    long value = 0;
    if (found == params.end() || !ParseWholeNumber(found->second.c_str(), low, high, &value))
        return std::nullopt;
    return value;
}

std::optional<int32_t> PlayerSeat(const std::map<std::string, std::string>& params, const char* key)
{
    const std::optional<long> seat = Whole(params, key, 1, FourthRoomTable::kSeats);
    if (!seat || !FourthRoomTable::IsPlayerSeat(int32_t(*seat)))
        return std::nullopt;
    return int32_t(*seat);
}

std::string Notice() { return JsonReplyText(L::kRoomCmdNotice).Done(); }

// The first or the second card of every seat (the house's at its seat), kNoCard where none.
std::vector<int32_t> CardsAt(const std::array<std::vector<int32_t>, FourthRoomTable::kSeats>& hands, size_t k)
{
    std::vector<int32_t> cards(FourthRoomTable::kSeats, Rules::kNoCard);
    for (size_t i = 0; i < hands.size(); ++i)
        if (hands[i].size() > k)
            cards[i] = hands[i][k];
    return cards;
}

// A seat named with its chips: the room's one reply that gives a bot's seat its figure (the
// balances give the player's seat and the house's alone, in the room's table mode).
std::string Seated(int32_t seat, int64_t chips, const std::string& name)
{
    return JsonReplyText(L::kRoomCmdPlayerSeated).Whole("seatNumber", seat).Number("amount", double(chips)).Text("playerName", name).Text("avatarId", "").Done();
}

std::vector<int32_t> PointsOf(const std::array<std::vector<int32_t>, FourthRoomTable::kSeats>& hands)
{
    std::vector<int32_t> points(FourthRoomTable::kSeats, 0);
    for (size_t i = 0; i < hands.size(); ++i)
        points[i] = Rules::Points(hands[i]);
    return points;
}
} // namespace fourthroomtable

bool FourthRoomTable::IsPlayerSeat(int32_t seat)
{
    return seat >= 1 && seat <= kSeats && seat != kHouseSeat && seat != kBotSeats[0] && seat != kBotSeats[1];
}

FourthRoomTable::Table& FourthRoomTable::TableOf(Ledger& ledger, const std::string& room)
{
    auto found = m_Tables.find(room);
    if (found != m_Tables.end())
        return found->second;
    Table& table = m_Tables[room];
    table.room = room;
    const uint64_t seed = m_Seed * 1000003u ^ RoomNameHash(room);
    table.deck = Deck(seed);
    table.bots.seed(seed * 0x9E3779B97F4A7C15ull + 1);
    if (ledger.Balance(HouseAccount(room)) == Ledger::kDefaultBalance)
        ledger.SetBalance(HouseAccount(room), kHouseBank);
    for (int32_t i = 0; i < 2; ++i)
    {
        Hand bot;
        bot.account = BotAccount(room, i + 1);
        bot.name = "Bot " + std::to_string(i + 1);
        bot.bot = true;
        BuyIn(ledger, bot);
        table.seats[size_t(kBotSeats[i] - 1)] = bot;
    }
    return table;
}

bool FourthRoomTable::BuyIn(Ledger& ledger, Hand& hand)
{
    const int64_t amount = std::min(kBuyIn, ledger.Balance(hand.account));
    if (amount < FourthRoomRules::kMinBet || !ledger.Debit(hand.account, amount))
        return false;
    hand.chips += amount;
    return true;
}

std::string FourthRoomTable::Balances(Ledger& ledger, const Table& table)
{
    JsonReplyText reply(Game::RoomLiterals::kRoomCmdBalances);
    for (int32_t i = 0; i < kSeats; ++i)
    {
        int64_t balance = 0;
        if (i == kHouseSeat - 1)
            balance = ledger.Balance(HouseAccount(table.room));
        else if (table.seats[size_t(i)])
            balance = table.seats[size_t(i)]->chips;
        reply.Text(("balance" + std::to_string(i)).c_str(), std::to_string(balance));
    }
    return reply.Done();
}

void FourthRoomTable::OpenBets(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace L = Game::RoomLiterals;
    ++table.round;
    table.phase = Phase::Betting;
    table.house.clear();
    table.nextRoundAt = -1;
    std::vector<std::string> entries(kSeats), amounts(kSeats), bought;
    for (int32_t i = 0; i < kSeats; ++i)
        if (std::optional<Hand>& hand = table.seats[size_t(i)])
        {
            hand->bet = 0;
            hand->cards.clear();
            if (hand->bot && hand->chips < FourthRoomRules::kOptionAmounts[0] && BuyIn(ledger, *hand))
                bought.push_back(fourthroomtable::Seated(i + 1, hand->chips, hand->name));
            entries[size_t(i)] = hand->name;
            amounts[size_t(i)] = std::to_string(hand->chips);
        }
    replies.push_back(JsonReplyText(L::kRoomCmdNewRound).Whole("dealerSeatNumber", kHouseSeat).Values("entries", entries).Values("seatAmountTexts", amounts).Done());
    // A bot that bought in again shows its new chips (the new round has cleared its seat).
    replies.insert(replies.end(), bought.begin(), bought.end());
    replies.push_back(JsonReplyText(L::kRoomCmdRoundNumber).Whole("value", table.round).Done());
    replies.push_back(JsonReplyText(L::kRoomCmdBetCountdown).Whole("value", kCountdownSeconds).Whole("dealerSeatNumber", kHouseSeat).Done());
    // The standing option goes in at once when the chips cover it; otherwise the bet is the
    // player's to make.
    const int64_t standing = FourthRoomRules::OptionAmount(table.standing);
    if (standing > 0 && table.userSeat != 0 && standing <= table.seats[size_t(table.userSeat - 1)]->chips)
        PlaceBets(ledger, table, standing, replies);
}

void FourthRoomTable::PlaceBets(Ledger& ledger, Table& table, int64_t amount, std::vector<std::string>& replies)
{
    namespace D = fourthroomtable;
    namespace L = Game::RoomLiterals;
    Hand& own = *table.seats[size_t(table.userSeat - 1)];
    own.before = own.chips;
    own.chips -= amount;
    own.bet = amount;
    std::vector<double> bets(kSeats, 0.0);
    bets[size_t(table.userSeat - 1)] = double(amount);
    replies.push_back(JsonReplyText(L::kRoomCmdPlayerBet).Whole("seatNumber", table.userSeat).Values("bets", bets).Done());
    for (int32_t seat : kBotSeats)
    {
        Hand& bot = *table.seats[size_t(seat - 1)];
        bot.before = bot.chips;
        const int64_t bet = FourthRoomRules::BotBet(bot.chips, table.bots);
        if (bet == 0)
            continue;
        bot.chips -= bet;
        bot.bet = bet;
        bets[size_t(seat - 1)] = double(bet);
        // The bot's seat is named with what the bet left before the bet shows (named after it,
        // the seat would lose the bet's figure and chips again).
        replies.push_back(D::Seated(seat, bot.chips, bot.name));
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerBet).Whole("seatNumber", seat).Values("bets", bets).Done());
    }
    // The player's seat shows what his bet left too (the bet's reply moves only his own line).
    replies.push_back(Balances(ledger, table));
    std::vector<std::string> names(kSeats);
    int64_t pot = 0;
    for (int32_t i = 0; i < kSeats; ++i)
        if (table.seats[size_t(i)] && table.seats[size_t(i)]->bet > 0)
        {
            names[size_t(i)] = table.seats[size_t(i)]->name;
            pot += table.seats[size_t(i)]->bet;
        }
    replies.push_back(JsonReplyText(L::kRoomCmdBetsCommitted).Values("amounts", bets).Values("playerNames", names).Done());
    // The bets are closed: the countdown goes (the wait's countdown; a bet countdown, even of 0,
    // would open the bet entry again over the dealt table).
    replies.push_back(JsonReplyText(L::kRoomCmdWaitCountdown).Whole("value", 0).Done());
    replies.push_back(JsonReplyText(L::kRoomCmdPotTotal).Text("amountText", std::to_string(pot)).Done());

    // Two cards to every seat with a bet, in seat order, then the house's two; each seat's win
    // is known as the cards fall (the room shows the player his at the deal).
    table.deck.Shuffle();
    std::array<std::vector<int32_t>, kSeats> hands;
    for (int32_t k = 0; k < 2; ++k)
    {
        for (int32_t i = 0; i < kSeats; ++i)
            if (table.seats[size_t(i)] && table.seats[size_t(i)]->bet > 0)
                table.seats[size_t(i)]->cards.push_back(FourthRoomRules::Draw(table.deck));
        table.house.push_back(FourthRoomRules::Draw(table.deck));
    }
    std::vector<double> results(kSeats, 0.0);
    for (int32_t i = 0; i < kSeats; ++i)
        if (table.seats[size_t(i)] && table.seats[size_t(i)]->bet > 0)
        {
            const Hand& hand = *table.seats[size_t(i)];
            hands[size_t(i)] = hand.cards;
            results[size_t(i)] = double(std::max<int64_t>(0, FourthRoomRules::Payout(hand.cards, table.house, hand.bet) - hand.bet));
        }
    hands[size_t(kHouseSeat - 1)] = table.house;
    replies.push_back(JsonReplyText(L::kRoomCmdDealCards)
                          .Values("points", D::PointsOf(hands))
                          .Values("cards1", D::CardsAt(hands, 0))
                          .Values("cards2", D::CardsAt(hands, 1))
                          .Values("results", results)
                          .Values("playerNames", names)
                          .Done());
    table.phase = Phase::Dealt;
}

void FourthRoomTable::Settle(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = fourthroomtable;
    namespace L = Game::RoomLiterals;
    std::array<std::vector<int32_t>, kSeats> hands;
    for (int32_t i = 0; i < kSeats; ++i)
        if (table.seats[size_t(i)] && table.seats[size_t(i)]->bet > 0)
            hands[size_t(i)] = table.seats[size_t(i)]->cards;
    hands[size_t(kHouseSeat - 1)] = table.house;
    const std::string shown =
        JsonReplyText(L::kRoomCmdTurnsDone).Values("points", D::PointsOf(hands)).Values("cards1", D::CardsAt(hands, 0)).Values("cards2", D::CardsAt(hands, 1)).Done();

    // A lost bet goes to the house, a tie's and a win's payout comes from it.
    const std::string house = HouseAccount(table.room);
    RoundRecord record;
    record.round = table.round;
    record.houseBefore = ledger.Balance(house);
    record.houseCards = table.house;
    std::vector<std::string> winners(kSeats), settled, named;
    std::vector<double> wins(kSeats, 0.0);
    for (int32_t seat = 1; seat <= kSeats; ++seat)
    {
        std::optional<Hand>& hand = table.seats[size_t(seat - 1)];
        if (!hand || hand->bet == 0)
            continue;
        ledger.Credit(house, hand->bet);
        // The house pays what it holds at most (its bank is far above a round's wins).
        const int64_t paid = std::min(FourthRoomRules::Payout(hand->cards, table.house, hand->bet), ledger.Balance(house));
        if (paid > 0 && ledger.Debit(house, paid))
        {
            hand->chips += paid;
            settled.push_back(JsonReplyText(L::kRoomCmdSeatPaid).Whole("seatNumber", seat).Number("amount", double(paid)).Done());
            // A bot's seat shows what the payout brought it: named before the hands are shown,
            // as naming a seat hides its cards. A lost bet leaves its chips as the bet did.
            if (hand->bot)
                named.push_back(D::Seated(seat, hand->chips, hand->name));
        }
        else
            settled.push_back(JsonReplyText(L::kRoomCmdSeatCollected).Whole("seatNumber", seat).Number("amount", double(hand->bet)).Done());
        if (paid > hand->bet)
        {
            winners[size_t(seat - 1)] = hand->name;
            wins[size_t(seat - 1)] = double(paid - hand->bet);
        }
        SeatResult result;
        result.account = hand->account;
        result.seat = seat;
        result.bet = hand->bet;
        result.paid = paid > 0 ? paid : 0;
        result.chipsBefore = hand->before;
        result.chipsAfter = hand->chips;
        result.cards = hand->cards;
        result.points = FourthRoomRules::Points(hand->cards);
        record.seats.push_back(std::move(result));
        hand->bet = 0;
    }
    record.houseAfter = ledger.Balance(house);
    replies.insert(replies.end(), named.begin(), named.end());
    replies.push_back(shown);
    replies.insert(replies.end(), settled.begin(), settled.end());
    replies.push_back(JsonReplyText(L::kRoomCmdPotTotal).Text("amountText", "0").Done());
    replies.push_back(JsonReplyText(L::kRoomCmdWinner).Values("playerNames", winners).Values("amounts", wins).Done());
    replies.push_back(Balances(ledger, table));
    table.rounds.push_back(std::move(record));
    if (table.rounds.size() > kKeptRounds)
        table.rounds.erase(table.rounds.begin());
    table.phase = Phase::Over;
    table.nextRoundAt = m_Now + kNextRoundMs;
}

std::vector<std::string> FourthRoomTable::Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                                  const std::map<std::string, std::string>& params)
{
    namespace D = fourthroomtable;
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    std::vector<std::string> replies;
    if (!IsRoom(room))
        return replies;
    // The lobby's join announces the player in the room: the room's details, with its bet
    // limits, take the lobby to the room's scene.
    if (command == GameLiterals::Network::kAnnounceCommandB)
    {
        replies.push_back(
            LobbyRoomDetailsReply(user, ledger.Balance(user), BetLimits{ double(FourthRoomRules::kMinBet), double(FourthRoomRules::kMaxBet) }));
        return replies;
    }
    Table& table = TableOf(ledger, room);
    // The room asks for its text as it opens: the bots' seats come with it.
    if (command == L::kRoomCmdInfoText)
    {
        replies.push_back(JsonReplyText(L::kRoomCmdInfoText).Text("text", kInfoText).Done());
        for (int32_t seat = 1; seat <= kSeats; ++seat)
        {
            const std::optional<Hand>& hand = table.seats[size_t(seat - 1)];
            if (hand && hand->bot)
                replies.push_back(D::Seated(seat, hand->chips, hand->name));
        }
        // The house holds its seat with its bank: left free, the room invited the player to a
        // seat no sit-down can take.
        replies.push_back(D::Seated(kHouseSeat, ledger.Balance(HouseAccount(table.room)), HouseNameFor(kHouseName, user)));
        return replies;
    }
    const bool sit = command == R4::kRoomActSitDown, bet = command == L::kRoomActPlaceBet, option = command == R4::kRoomActBetOption;
    const bool show = command == R4::kRoomCmdRevealSeatCards, leave = command == R4::kRoomActLeaveSeat;
    if (!sit && !bet && !option && !show && !leave)
        return replies;
    const std::optional<int32_t> seat = D::PlayerSeat(params, sit || bet ? L::kParamSeatNumber : R4::kParamActingSeat);
    if (sit)
    {
        Hand own;
        own.account = own.name = user;
        if (!seat || !table.user.empty() || table.seats[size_t(*seat - 1)] || !BuyIn(ledger, own))
            return { D::Notice() };
        table.seats[size_t(*seat - 1)] = own;
        table.user = user;
        table.userSeat = *seat;
        table.standing = 0;
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerSeated)
                              .Whole("seatNumber", *seat)
                              .Number("amount", double(own.chips))
                              .Text("playerName", user)
                              .Text("avatarId", "")
                              .Done());
        replies.push_back(Balances(ledger, table));
        OpenBets(ledger, table, replies);
        return replies;
    }
    // Everything else is the player's own seat's.
    if (table.user != user || !seat || *seat != table.userSeat)
        return { D::Notice() };
    Hand& own = *table.seats[size_t(*seat - 1)];
    if (bet)
    {
        const std::optional<long> amount = D::Whole(params, L::kParamBetAmount, long(FourthRoomRules::kMinBet), long(FourthRoomRules::kMaxBet));
        if (table.phase != Phase::Betting || !amount || int64_t(*amount) > own.chips)
            return { D::Notice() };
        PlaceBets(ledger, table, int64_t(*amount), replies);
    }
    else if (option)
    {
        const std::optional<long> choice = D::Whole(params, R4::kParamOptionChoice, 0, 3);
        if (!choice)
            return { D::Notice() };
        const int64_t amount = FourthRoomRules::OptionAmount(int32_t(*choice));
        if (table.phase == Phase::Betting)
        {
            // The bet button: the option switched on, which the chips must cover.
            if (amount == 0 || amount > own.chips)
                return { D::Notice() };
            table.standing = int32_t(*choice);
            PlaceBets(ledger, table, amount, replies);
        }
        else if (table.phase == Phase::Dealt || table.phase == Phase::Over)
            table.standing = int32_t(*choice); // the toggles as the room deals: the next round's
        else
            return { D::Notice() };
    }
    else if (show)
    {
        if (table.phase != Phase::Dealt)
            return { D::Notice() };
        replies.push_back(JsonReplyText(R4::kRoomCmdRevealSeatCards)
                              .Whole("seatNumber", *seat)
                              .Whole("card1", own.cards[0])
                              .Whole("card2", own.cards[1])
                              .Whole("points", FourthRoomRules::Points(own.cards))
                              .Done());
        Settle(ledger, table, replies);
    }
    else
    {
        if (table.phase == Phase::Dealt)
            Settle(ledger, table, replies);
        ledger.Credit(user, own.chips);
        table.seats[size_t(*seat - 1)].reset();
        table.user.clear();
        table.userSeat = 0;
        table.standing = 0;
        table.nextRoundAt = -1;
        table.phase = Phase::Idle;
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerLeftSeat).Whole("seatNumber", *seat).Done());
    }
    return replies;
}

std::vector<std::pair<std::string, std::string>> FourthRoomTable::Tick(Ledger& ledger, int64_t now)
{
    m_Now = now;
    // The user hears the settled round closed before the next one's bets open.
    return OpenDueRounds(m_Tables, now, [&](Table& table, std::vector<std::string>& replies) {
        replies.push_back(JsonReplyText(Game::RoomLiterals::kRoomCmdRoundOver).Whole("value", table.round).Done());
        OpenBets(ledger, table, replies);
    });
}

void FourthRoomTable::Leave(Ledger& ledger, const std::string& user)
{
    for (auto& [room, table] : m_Tables)
        if (table.user == user && table.userSeat != 0)
            GiveUpSeat(ledger, room, user);
}

std::vector<std::string> FourthRoomTable::GiveUpSeat(Ledger& ledger, const std::string& room, const std::string& user)
{
    auto found = m_Tables.find(room);
    if (found == m_Tables.end() || found->second.user != user || found->second.userSeat == 0)
        return { fourthroomtable::Notice() };
    std::map<std::string, std::string> params{ { Game::Room4Literals::kParamActingSeat, std::to_string(found->second.userSeat) } };
    return Replies(ledger, room, user, Game::Room4Literals::kRoomActLeaveSeat, params);
}

std::vector<FourthRoomTable::RoundRecord> FourthRoomTable::Rounds(const std::string& room) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? std::vector<RoundRecord>() : found->second.rounds;
}

int64_t FourthRoomTable::Held(const std::string& user) const
{
    int64_t held = 0;
    for (const auto& [room, table] : m_Tables)
        for (const std::optional<Hand>& hand : table.seats)
            if (hand && hand->account == user)
                held += hand->chips + hand->bet;
    return held;
}
int32_t FourthRoomTable::SeatedCount(const std::string& room) const
{
    return SeatsTakenAt(m_Tables, room, int32_t(std::size(kBotSeats)));
}
} // namespace gameserver
