#include "Tools/GameServer/SecondRoomTable.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/LobbyServerReplies.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace gameserver
{
namespace secondroomtable
{
namespace R2 = Game::Room2Literals;
namespace L = Game::RoomLiterals;

constexpr int32_t kSeats = SecondRoomTable::kSeats;

std::string Refused() { return JsonReplyText(R2::kCommands[19]).Done(); }

std::optional<int64_t> Amount(const std::map<std::string, std::string>& params, const char* key)
{
    const auto found = params.find(key);
    return found == params.end() ? std::nullopt : ParseAmount(found->second);
}

// The 1-based seat a request names: a whole number 1 to 4.
std::optional<int32_t> SeatOf(const std::map<std::string, std::string>& params, const char* key)
{
    const std::optional<int64_t> seat = Amount(params, key);
    if (!seat || *seat < 1 || *seat > kSeats)
        return std::nullopt;
    return int32_t(*seat);
}

// The arrangement's hand indexes (1 to 13, each once) from the list's text ("3,1,2,..."); none
// for any other text.
std::optional<std::vector<int32_t>> Indexes(const std::map<std::string, std::string>& params)
{
    const auto found = params.find(R2::kKeyCards);
    if (found == params.end())
        return std::nullopt;
    std::vector<int32_t> indexes;
    std::set<int32_t> seen;
    size_t at = 0;
    const std::string& text = found->second;
    while (at <= text.size())
    {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::optional<int64_t> index = ParseAmount(text.substr(at, comma - at));
        if (!index || *index < 1 || *index > 13 || !seen.insert(int32_t(*index)).second)
            return std::nullopt;
        indexes.push_back(int32_t(*index));
        at = comma + 1;
    }
    if (indexes.size() != 13)
        return std::nullopt;
    return indexes;
}

// A stable mix of the room's name into the table's seed (FNV-1a).
uint64_t NameHash(const std::string& name)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The row codes a seat shows: the dragon on every row, else each row's category.
std::array<std::string, 3> Codes(const ThirteenCardRules::Rows& rows)
{
    std::array<std::string, 3> codes;
    for (size_t r = 0; r < 3; ++r)
        codes[r] = ThirteenCardRules::IsDragon(rows) ? R2::kHandCodes[10] : SecondRoomTable::RowCode(ThirteenCardRules::Evaluate(rows[r]).category);
    return codes;
}
} // namespace secondroomtable

const char* SecondRoomTable::RowCode(ThirteenCardRules::Category category)
{
    namespace R2 = Game::Room2Literals;
    using C = ThirteenCardRules::Category;
    switch (category)
    {
    case C::Royal: return R2::kHandCodes[9];
    case C::StraightFlush: return R2::kHandCodes[0];
    case C::Four: return R2::kHandCodes[1];
    case C::FullHouse: return R2::kHandCodes[2];
    case C::Flush: return R2::kHandCodes[3];
    case C::Straight: return R2::kHandCodes[4];
    case C::Three: return R2::kHandCodes[5];
    case C::TwoPair: return R2::kHandCodes[6];
    case C::Pair: return R2::kHandCodes[7];
    case C::HighCard: break;
    }
    return R2::kHandCodes[8];
}

int32_t SecondRoomTable::WireCode(Card card) { return CardSuit(card) * 13 + (CardRank(card) + 1) % 13; }

Card SecondRoomTable::FromWire(int32_t code) { return MakeCard((code % 13 + 12) % 13, code / 13); }

std::string SecondRoomTable::BotAccount(const std::string& room, int32_t bot) { return HouseSeatAccount(room, "bot" + std::to_string(bot)); }

std::string SecondRoomTable::HouseAccount(const std::string& room) { return "house@" + room; }

SecondRoomTable::Table& SecondRoomTable::TableOf(Ledger& ledger, const std::string& room)
{
    auto found = m_Tables.find(room);
    if (found != m_Tables.end())
        return found->second;
    Table& table = m_Tables[room];
    table.room = room;
    const uint64_t seed = m_Seed * 1000003u ^ secondroomtable::NameHash(room);
    table.deck = Deck(seed);
    table.bots.seed(seed * 0x9E3779B97F4A7C15ull + 2);
    table.offerDraws.seed(seed * 0x9E3779B97F4A7C15ull + 3);
    if (ledger.Balance(HouseAccount(room)) == Ledger::kDefaultBalance)
        ledger.SetBalance(HouseAccount(room), kHouseBank);
    Hand banker;
    banker.account = HouseAccount(room);
    banker.name = "Banker";
    banker.bot = true;
    table.seats[size_t(kBankerSeat - 1)] = banker;
    return table;
}

int64_t SecondRoomTable::BuyInOf(int64_t balance)
{
    if (balance < kMinCover)
        return 0;
    const int64_t twoThirds = balance / 3 * 2 / kMinBet * kMinBet;
    return std::min(kBuyIn, std::max(kMinCover, twoThirds));
}

bool SecondRoomTable::BuyIn(Ledger& ledger, Hand& hand)
{
    // A bot's account is the house's side of the table: it brings what it has, up to kBuyIn.
    const int64_t balance = ledger.Balance(hand.account);
    const int64_t amount = hand.bot ? std::min(kBuyIn, balance) : BuyInOf(balance);
    if (amount < kMinCover || !ledger.Debit(hand.account, amount))
        return false;
    hand.chips += amount;
    return true;
}

std::string SecondRoomTable::Reset(const Table& table, Ledger& ledger, std::optional<int64_t> bankerShown) const
{
    namespace R2 = Game::Room2Literals;
    std::vector<std::string> names(kSeats);
    std::vector<double> amounts(kSeats, 0.0);
    for (size_t k = 0; k < size_t(kSeats); ++k)
        if (const std::optional<Hand>& hand = table.seats[k])
        {
            names[k] = hand->name;
            amounts[k] = double(k == size_t(kBankerSeat - 1) ? bankerShown.value_or(ledger.Balance(hand->account)) : hand->chips);
        }
    return JsonReplyText(R2::kCommands[3]).Values("names", names).Values("amounts", amounts).Done();
}

std::string SecondRoomTable::Deal(const Table& table, bool ownOnly) const
{
    namespace R2 = Game::Room2Literals;
    // The deal: card list c holds every seat's c-th card in dealt order (the player's own alone,
    // the others face down); the reveal the same by slot of the arrangement.
    JsonReplyText reply(R2::kCommands[ownOnly ? 6 : 9]);
    for (int32_t c = 0; c < 13; ++c)
    {
        std::vector<int32_t> list(kSeats, R2::kNoCard);
        for (size_t k = 0; k < size_t(kSeats); ++k)
        {
            const std::optional<Hand>& hand = table.seats[k];
            if (!hand || hand->dealt.size() != 13 || (ownOnly && int32_t(k) != table.userSeat - 1))
                continue;
            if (ownOnly)
                list[k] = WireCode(hand->dealt[size_t(c)]);
            else if (hand->rows)
            {
                const size_t row = c < 5 ? 0 : (c < 10 ? 1 : 2);
                list[k] = WireCode((*hand->rows)[row][size_t(c < 5 ? c : (c < 10 ? c - 5 : c - 10))]);
            }
        }
        reply.Values(("cards" + std::to_string(c)).c_str(), list);
    }
    return reply.Done();
}

void SecondRoomTable::OpenBets(Table& table, std::vector<std::string>& replies)
{
    namespace R2 = Game::Room2Literals;
    ++table.round;
    table.phase = Phase::Betting;
    table.betsIn = false;
    table.closesAt = m_Now + int64_t(kBetSeconds) * 1000;
    std::vector<std::string> names(kSeats);
    for (size_t k = 0; k < size_t(kSeats); ++k)
        if (table.seats[k])
            names[k] = table.seats[k]->name;
    replies.push_back(JsonReplyText(R2::kCommands[17]).Whole("round", table.round).Values("names", names).Done());
    replies.push_back(JsonReplyText(R2::kCommands[4]).Whole("seconds", kBetSeconds).Done());
}

void SecondRoomTable::HoldResult(Table& table)
{
    table.phase = Phase::Result;
    table.closesAt = m_Now + int64_t(kResultSeconds) * 1000;
}

void SecondRoomTable::PlaceBets(Ledger& ledger, Table& table, int64_t amount, std::vector<std::string>& replies)
{
    namespace R2 = Game::Room2Literals;
    // The last result leaves the table as the new round's first bet comes.
    replies.push_back(Reset(table, ledger));
    std::vector<double> bets(kSeats, 0.0);
    for (std::optional<Hand>& hand : table.seats)
        if (hand)
        {
            hand->bet = 0;
            hand->before = hand->chips;
            hand->dealt.clear();
            hand->rows.reset();
        }
    table.sides.clear();
    if (amount > 0)
    {
        Hand& own = *table.seats[size_t(table.userSeat - 1)];
        own.chips -= amount;
        own.bet = amount;
        bets[size_t(table.userSeat - 1)] = double(amount);
        replies.push_back(JsonReplyText(R2::kCommands[13]).Whole("seat", table.userSeat).Values("amounts", bets).Done());
    }
    // A bot bets a drawn number of thousands up to five, within its cover (buying in again when
    // its chips cover no bet); without chips it sits the round out.
    for (int32_t seat = 1; seat < kBankerSeat; ++seat)
    {
        std::optional<Hand>& bot = table.seats[size_t(seat - 1)];
        if (!bot || !bot->bot)
            continue;
        if (bot->chips < kMinCover)
            BuyIn(ledger, *bot);
        bot->before = bot->chips;
        const int64_t drawn = kMinBet * int64_t(1 + DrawBelow(table.bots, 5));
        const int64_t bet = std::min(drawn, bot->chips / kCover / kMinBet * kMinBet);
        if (bet < kMinBet)
            continue;
        bot->chips -= bet;
        bot->bet = bet;
        bets[size_t(seat - 1)] = double(bet);
        replies.push_back(JsonReplyText(R2::kCommands[13]).Whole("seat", seat).Values("amounts", bets).Done());
    }
    table.betsIn = true;
    // Each bot with a bet offers the betting player a side bet one time in two, when both their
    // chips cover it.
    table.offers.clear();
    if (amount == 0)
        return;
    Hand& own = *table.seats[size_t(table.userSeat - 1)];
    for (int32_t seat = 1; seat < kBankerSeat; ++seat)
    {
        std::optional<Hand>& bot = table.seats[size_t(seat - 1)];
        if (!bot || !bot->bot || bot->bet == 0 || DrawBelow(table.offerDraws, 2) != 0)
            continue;
        Hand first = *bot, second = own;
        if (!HoldSide(first, second, kSideBet))
            continue;
        table.offers.push_back(SideBet{ seat, table.userSeat, kSideBet, 0 });
        replies.push_back(
            JsonReplyText(R2::kCommands[15]).Whole("first", seat).Whole("second", table.userSeat).Number("amount", double(kSideBet)).Done());
    }
}

bool SecondRoomTable::HoldSide(Hand& first, Hand& second, int64_t amount)
{
    // Each side's chips must still cover three of every stake it has out, as a bet's do.
    auto covers = [&](const Hand& hand) { return hand.chips >= amount + 2 * (hand.bet + hand.sideHeld + amount); };
    if (!covers(first) || !covers(second))
        return false;
    for (Hand* hand : { &first, &second })
    {
        hand->chips -= amount;
        hand->sideHeld += amount;
    }
    return true;
}

void SecondRoomTable::CloseBets(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace R2 = Game::Room2Literals;
    // A player without a bet at the countdown's end sits the round out: the bots bet now.
    if (!table.betsIn)
        PlaceBets(ledger, table, 0, replies);
    const bool sitsOut = table.seats[size_t(table.userSeat - 1)]->bet == 0;
    table.offers.clear(); // the offers not taken lapse
    // The deal: thirteen cards to every seat with a bet, in seat order, then the banker's.
    std::vector<double> bets(kSeats, 0.0);
    std::vector<std::string> names(kSeats);
    bool any = false;
    for (size_t k = 0; k + 1 < size_t(kSeats); ++k)
        if (const std::optional<Hand>& hand = table.seats[k]; hand && hand->bet > 0)
        {
            bets[k] = double(hand->bet);
            any = true;
        }
    if (!any)
    {
        // Nobody bet: no deal, the next round's bets open.
        table.phase = Phase::Idle;
        OpenBets(table, replies);
        return;
    }
    table.deck.Shuffle();
    for (size_t k = 0; k < size_t(kSeats); ++k)
    {
        std::optional<Hand>& hand = table.seats[k];
        if (!hand || (hand->bet == 0 && k != size_t(kBankerSeat - 1)))
            continue;
        for (int c = 0; c < 13; ++c)
            hand->dealt.push_back(table.deck.Next());
        names[k] = hand->name;
        if (hand->bot)
            hand->rows = ThirteenCardRules::BotArrangement(hand->dealt, table.bots);
    }
    table.phase = Phase::Arranging;
    table.closesAt = m_Now + int64_t(kArrangeSeconds) * 1000;
    // The round's seats alone (the room marks every seated seat in the round as the bets open: a
    // seat that sat out would be dealt nothing and shown backs).
    if (sitsOut)
        replies.push_back(JsonReplyText(R2::kCommands[17]).Whole("round", table.round).Values("names", names).Done());
    replies.push_back(JsonReplyText(R2::kCommands[5]).Whole("seconds", sitsOut ? 0 : kArrangeSeconds).Done());
    replies.push_back(JsonReplyText(R2::kCommands[2]).Values("amounts", bets).Values("names", names).Done());
    if (!sitsOut)
        replies.push_back(Deal(table, true));
    for (size_t k = 0; k < size_t(kSeats); ++k)
        if (table.seats[k] && table.seats[k]->rows)
            replies.push_back(JsonReplyText(R2::kCommands[7]).Whole("seat", int32_t(k + 1)).Done());
    if (sitsOut)
    {
        table.phase = Phase::Dealing;
        table.closesAt = m_Now + int64_t(kDealSeconds) * 1000;
    }
}

void SecondRoomTable::PlayOut(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace R2 = Game::Room2Literals;
    // The player's hand laid as a bot lays one when he laid none (or none the rules took).
    Hand& own = *table.seats[size_t(table.userSeat - 1)];
    if (own.bet > 0 && !own.rows)
        own.rows = ThirteenCardRules::BotArrangement(own.dealt, table.bots);
    replies.push_back(JsonReplyText(R2::kCommands[7]).Whole("seat", table.userSeat).Done());
    Settle(ledger, table, replies);
}

std::vector<std::string> SecondRoomTable::SideOffer(Table& table, Hand& own, const std::map<std::string, std::string>& params)
{
    namespace D = secondroomtable;
    namespace R2 = Game::Room2Literals;
    namespace A = Game::AmountPanelLiterals;
    const std::optional<int32_t> first = D::SeatOf(params, A::kSendKeyPartyA), second = D::SeatOf(params, A::kSendKeyPartyB);
    const std::optional<int64_t> amount = D::Amount(params, A::kSendKeyAmount);
    if (table.phase != Phase::Betting || own.bet == 0 || first != table.userSeat || !second || *second == *first || *second == kBankerSeat ||
        amount != kSideBet)
        return { D::Refused() };
    std::optional<Hand>& other = table.seats[size_t(*second - 1)];
    if (!other || other->bet == 0)
        return { D::Refused() };
    for (const SideBet& side : table.sides)
        if (side.first + side.second == *first + *second)
            return { D::Refused() };
    // The bot's own offer pending: the player's offer takes it.
    const auto pending = std::find_if(table.offers.begin(), table.offers.end(), [&](const SideBet& o) { return o.first == *second; });
    if (pending != table.offers.end())
    {
        std::map<std::string, std::string> taken = { { GameLiterals::UIFramework::kAmountConfirmChoiceKey, std::to_string(*first + *second) },
                                                     { GameLiterals::UIFramework::kAmountConfirmAmountKey, std::to_string(*amount) } };
        return SideAccept(table, own, taken);
    }
    if (!HoldSide(own, *other, *amount))
        return { D::Refused() };
    table.sides.push_back(SideBet{ *first, *second, *amount, 0 });
    // The bot takes every offer its chips cover.
    return { JsonReplyText(R2::kCommands[15]).Whole("first", *first).Whole("second", *second).Number("amount", double(*amount)).Done(),
             JsonReplyText(R2::kCommands[14]).Whole("pair", *first + *second).Number("amount", double(*amount)).Done() };
}

std::vector<std::string> SecondRoomTable::SideAccept(Table& table, Hand& own, const std::map<std::string, std::string>& params)
{
    namespace D = secondroomtable;
    namespace R2 = Game::Room2Literals;
    namespace U = GameLiterals::UIFramework;
    // The pair (the two seat numbers' sum) names the bot's offer; the amount must be its own.
    const std::optional<int64_t> pair = D::Amount(params, U::kAmountConfirmChoiceKey);
    const std::optional<int64_t> amount = D::Amount(params, U::kAmountConfirmAmountKey);
    const auto offer = std::find_if(table.offers.begin(), table.offers.end(),
                                    [&](const SideBet& o) { return pair == int64_t(o.first + o.second) && amount == o.amount; });
    if (table.phase != Phase::Betting || offer == table.offers.end())
        return { D::Refused() };
    const SideBet side = *offer;
    std::optional<Hand>& bot = table.seats[size_t(side.first - 1)];
    if (!bot || !HoldSide(*bot, own, side.amount))
        return { D::Refused() };
    table.offers.erase(offer);
    table.sides.push_back(side);
    return { JsonReplyText(R2::kCommands[14]).Whole("pair", side.first + side.second).Number("amount", double(side.amount)).Done() };
}

void SecondRoomTable::Settle(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace R2 = Game::Room2Literals;
    const std::string house = HouseAccount(table.room);
    Hand& banker = *table.seats[size_t(kBankerSeat - 1)];
    RoundRecord record;
    record.round = table.round;
    record.houseBefore = ledger.Balance(house);
    std::vector<int32_t> flags(kSeats, 0);
    std::vector<double> results(kSeats, 0.0);
    std::vector<std::string> marks(kSeats), rows1(kSeats), rows2(kSeats), rows3(kSeats);
    std::vector<std::string> settled;
    int64_t collected = 0, bankerNet = 0;
    auto result = [&](const Hand& hand, int32_t seat) {
        SeatResult r;
        r.account = hand.account;
        r.seat = seat;
        r.bet = hand.bet;
        r.codes = secondroomtable::Codes(*hand.rows);
        for (size_t row = 0; row < 3; ++row)
            for (Card c : (*hand.rows)[row])
                r.rows[row].push_back(WireCode(c));
        marks[size_t(seat - 1)] = "1";
        rows1[size_t(seat - 1)] = r.codes[0];
        rows2[size_t(seat - 1)] = r.codes[1];
        rows3[size_t(seat - 1)] = r.codes[2];
        return r;
    };
    for (int32_t seat = 1; seat < kBankerSeat; ++seat)
    {
        std::optional<Hand>& hand = table.seats[size_t(seat - 1)];
        if (!hand || hand->bet == 0 || !hand->rows)
            continue;
        SeatResult r = result(*hand, seat);
        r.units = ThirteenCardRules::Units(*hand->rows, *banker.rows);
        r.chipsBefore = hand->before;
        if (r.units >= 0)
        {
            // The house pays what it holds at most (its bank is far above a round's wins).
            const int64_t win = std::min(hand->bet * r.units, ledger.Balance(house));
            if (win > 0 && ledger.Debit(house, win))
                r.net = win;
            hand->chips += hand->bet + r.net;
            if (r.net > 0)
                settled.push_back(JsonReplyText(R2::kCommands[10]).Whole("seat", seat).Done());
        }
        else
        {
            // The bet and, past one row, more of the chips (the bet's cover keeps them there).
            const int64_t loss = std::min(hand->bet * -r.units, hand->bet + hand->chips);
            hand->chips -= loss - hand->bet;
            ledger.Credit(house, loss);
            r.net = -loss;
            collected += loss;
            settled.push_back(JsonReplyText(R2::kCommands[11]).Whole("seat", seat).Text("amount", std::to_string(loss)).Done());
        }
        bankerNet -= r.net;
        r.chipsAfter = hand->chips;
        flags[size_t(seat - 1)] = r.units == 0 ? -1 : 0;
        results[size_t(seat - 1)] = double(r.net);
        hand->bet = 0;
        record.seats.push_back(std::move(r));
    }
    // The side bets: each stake back to its seat, then the first seat's rows against the
    // second's, the stake a unit, paid from the loser's chips (its cover holds them).
    std::vector<double> sideResults(kSeats, 0.0);
    for (SideBet& side : table.sides)
    {
        Hand& first = *table.seats[size_t(side.first - 1)];
        Hand& second = *table.seats[size_t(side.second - 1)];
        for (Hand* hand : { &first, &second })
        {
            hand->chips += side.amount;
            hand->sideHeld -= side.amount;
        }
        if (!first.rows || !second.rows)
            continue;
        side.units = ThirteenCardRules::Units(*first.rows, *second.rows);
        Hand& winner = side.units >= 0 ? first : second;
        Hand& loser = side.units >= 0 ? second : first;
        const int64_t paid = std::min(side.amount * std::abs(side.units), loser.chips);
        loser.chips -= paid;
        winner.chips += paid;
        sideResults[size_t(side.first - 1)] += double(side.units >= 0 ? paid : -paid);
        sideResults[size_t(side.second - 1)] -= double(side.units >= 0 ? paid : -paid);
    }
    for (SeatResult& r : record.seats)
    {
        r.side = int64_t(sideResults[size_t(r.seat - 1)]);
        r.chipsAfter = table.seats[size_t(r.seat - 1)]->chips;
    }
    record.sides = table.sides;
    table.sides.clear();
    record.banker = result(banker, kBankerSeat);
    record.banker.net = bankerNet;
    record.houseAfter = ledger.Balance(house);
    record.banker.chipsBefore = record.houseBefore;
    record.banker.chipsAfter = record.houseAfter;
    for (const SeatResult& r : record.seats)
        record.banker.units -= r.units;
    flags[size_t(kBankerSeat - 1)] = bankerNet == 0 ? -1 : 0;
    results[size_t(kBankerSeat - 1)] = double(bankerNet);

    // The table as the result shows it: the seats' chips after the settling (the banker's before
    // the collections, which the room counts up as they land), the rows face up, their names and
    // results, the chips moving.
    replies.push_back(Reset(table, ledger, record.houseAfter - collected));
    replies.push_back(JsonReplyText(R2::kCommands[5]).Whole("seconds", 0).Done());
    replies.push_back(Deal(table, false));
    // The banker's rows are named as every seat's are (unnamed, the player could not tell what the
    // seats' rows were set against); its result shows once its rows are named, with the seats',
    // and the room's one shot of the result is taken a second later, well before the next
    // round's bet panel opens (kResultSeconds).
    replies.push_back(JsonReplyText(R2::kCommands[8])
                          .Values("flags", flags)
                          .Values("results", results)
                          .Values("secondResults", sideResults)
                          .Values("marks", marks)
                          .Values("rows1", rows1)
                          .Values("rows2", rows2)
                          .Values("rows3", rows3)
                          .Done());
    for (std::string& reply : settled)
        replies.push_back(std::move(reply));
    JsonReplyText info(R2::kCommands[12]);
    for (size_t k = 0; k < size_t(kSeats); ++k)
    {
        double chips = 0.0;
        if (k == size_t(kBankerSeat - 1))
            chips = double(record.houseAfter);
        else if (table.seats[k])
            chips = double(table.seats[k]->chips);
        info.Number(("info" + std::to_string(k)).c_str(), chips);
    }
    replies.push_back(info.Done());
    table.rounds.push_back(std::move(record));
    if (table.rounds.size() > kKeptRounds)
        table.rounds.erase(table.rounds.begin());
    for (std::optional<Hand>& hand : table.seats)
        if (hand)
            hand->dealt.clear();
    table.phase = Phase::Idle;
    table.closesAt = -1;
}

void SecondRoomTable::FreeSeats(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace R2 = Game::Room2Literals;
    // A round in play is played out first: the player's hand laid as a bot would lay it.
    if (table.phase == Phase::Arranging)
    {
        std::vector<std::string> ignored;
        PlayOut(ledger, table, ignored);
    }
    else if (table.phase == Phase::Dealing)
    {
        std::vector<std::string> ignored;
        Settle(ledger, table, ignored);
    }
    for (int32_t seat = 1; seat < kBankerSeat; ++seat)
    {
        std::optional<Hand>& hand = table.seats[size_t(seat - 1)];
        if (!hand)
            continue;
        // Bets of a round not dealt yet go back with the chips.
        ledger.Credit(hand->account, hand->chips + hand->bet + hand->sideHeld);
        hand.reset();
        replies.push_back(JsonReplyText(R2::kCommands[1]).Whole("seat", seat).Done());
    }
    table.sides.clear();
    table.offers.clear();
    table.user.clear();
    table.userSeat = 0;
    table.phase = Phase::Idle;
    table.closesAt = -1;
    table.betsIn = false;
}

std::vector<std::string> SecondRoomTable::Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                                  const std::map<std::string, std::string>& params)
{
    namespace D = secondroomtable;
    namespace R2 = Game::Room2Literals;
    namespace L = Game::RoomLiterals;
    std::vector<std::string> replies;
    if (command == GameLiterals::Network::kAnnounceCommandB)
        return replies;
    Table& table = TableOf(ledger, room);
    // The room asks for its notice as it opens: the seats taken come with it.
    if (command == R2::kRoomNotice)
    {
        replies.push_back(JsonReplyText(R2::kCommands[20]).Text("text", kNotice).Done());
        for (size_t k = 0; k < size_t(kSeats); ++k)
            if (const std::optional<Hand>& hand = table.seats[k]; hand && hand->account != user)
            {
                const double amount = double(int32_t(k) == kBankerSeat - 1 ? ledger.Balance(hand->account) : hand->chips);
                replies.push_back(JsonReplyText(R2::kCommands[0]).Whole("seat", int32_t(k + 1)).Number("amount", amount).Text("name", hand->name).Done());
            }
        return replies;
    }
    const bool sit = command == R2::kSitRequest, stand = command == R2::kStandUp, bet = command == L::kRoomActPlaceBet;
    const bool arrange = command == R2::kArrangementSubmitted, submit = command == R2::kHandArranged;
    // A side bet's offer is the seated player's; its acceptance answers a bot's offer.
    if (command == Game::AmountPanelLiterals::kRoomCmdSendAmount)
        return table.user == user && table.userSeat != 0 ? SideOffer(table, *table.seats[size_t(table.userSeat - 1)], params)
                                                         : std::vector<std::string>{ D::Refused() };
    if (command == GameLiterals::UIFramework::kAmountConfirmCommand)
        return table.user == user && table.userSeat != 0 ? SideAccept(table, *table.seats[size_t(table.userSeat - 1)], params)
                                                         : std::vector<std::string>{ D::Refused() };
    if (!sit && !stand && !bet && !arrange && !submit)
        return replies;
    const std::optional<int32_t> seat = D::SeatOf(params, bet ? L::kParamSeatNumber : R2::kKeySeat);
    if (sit)
    {
        Hand own;
        own.account = own.name = user;
        if (!seat || *seat == kBankerSeat || params.find(R2::kKeyName) == params.end() || !table.user.empty() || table.seats[size_t(*seat - 1)] ||
            !BuyIn(ledger, own))
            return { D::Refused() };
        table.seats[size_t(*seat - 1)] = own;
        table.user = user;
        table.userSeat = *seat;
        replies.push_back(JsonReplyText(R2::kCommands[0]).Whole("seat", *seat).Number("amount", double(own.chips)).Text("name", user).Done());
        // The bots take the other seats as he sits.
        int32_t bot = 0;
        for (int32_t s = 1; s < kBankerSeat; ++s)
        {
            if (s == *seat)
                continue;
            Hand hand;
            hand.account = BotAccount(room, ++bot);
            hand.name = "Bot " + std::to_string(bot);
            hand.bot = true;
            if (!BuyIn(ledger, hand))
                continue;
            table.seats[size_t(s - 1)] = hand;
            replies.push_back(JsonReplyText(R2::kCommands[0]).Whole("seat", s).Number("amount", double(hand.chips)).Text("name", hand.name).Done());
        }
        replies.push_back(Reset(table, ledger));
        OpenBets(table, replies);
        return replies;
    }
    // Everything else is the player's own seat's.
    if (table.user != user || !seat || *seat != table.userSeat)
        return { D::Refused() };
    Hand& own = *table.seats[size_t(*seat - 1)];
    if (bet)
    {
        const std::optional<int64_t> amount = D::Amount(params, L::kParamBetAmount);
        const auto sideBet = params.find(L::kParamSideBetAmount);
        const bool noSide = sideBet == params.end() || D::Amount(params, L::kParamSideBetAmount) == int64_t(0);
        if (table.phase != Phase::Betting || table.betsIn || !amount || *amount < kMinBet || *amount > kMaxBet || !noSide || *amount * kCover > own.chips)
            return { D::Refused() };
        // The bets are in: the side bets' time, then the deal (Tick).
        PlaceBets(ledger, table, *amount, replies);
        table.closesAt = std::min(table.closesAt, m_Now + int64_t(kSideBetSeconds) * 1000);
    }
    else if (arrange)
    {
        // Each arrangement sent replaces the last; one the table refuses leaves none taken.
        own.rows.reset();
        const std::optional<std::vector<int32_t>> indexes = D::Indexes(params);
        if (table.phase != Phase::Arranging || own.dealt.size() != 13 || !indexes)
            return { D::Refused() };
        std::vector<Card> slots;
        for (int32_t index : *indexes)
            slots.push_back(own.dealt[size_t(index - 1)]);
        const ThirteenCardRules::Rows rows = ThirteenCardRules::FromSlots(slots);
        if (!ThirteenCardRules::InOrder(rows))
            return { D::Refused() };
        own.rows = rows;
    }
    else if (submit)
    {
        if (table.phase != Phase::Arranging)
            return { D::Refused() };
        if (!own.rows)
            return { D::Refused(), Deal(table, true) };
        PlayOut(ledger, table, replies);
        HoldResult(table);
    }
    else
        FreeSeats(ledger, table, replies);
    return replies;
}

std::vector<std::pair<std::string, std::string>> SecondRoomTable::Tick(Ledger& ledger, int64_t now)
{
    m_Now = now;
    std::vector<std::pair<std::string, std::string>> pushed;
    for (auto& [room, table] : m_Tables)
    {
        if (table.user.empty() || table.userSeat == 0 || table.closesAt < 0 || now < table.closesAt)
            continue;
        std::vector<std::string> replies;
        if (table.phase == Phase::Betting)
            CloseBets(ledger, table, replies);
        else if (table.phase == Phase::Dealing)
        {
            // The bots' round the player sat out, revealed and settled once its deal has played.
            Settle(ledger, table, replies);
            HoldResult(table);
        }
        else if (table.phase == Phase::Arranging)
        {
            // The arranging time ran out: the round is played out as a submission would.
            PlayOut(ledger, table, replies);
            HoldResult(table);
        }
        else if (table.phase == Phase::Result)
        {
            // The result leaves the table as the next round's bets open.
            replies.push_back(Reset(table, ledger));
            OpenBets(table, replies);
        }
        else
            table.closesAt = -1;
        for (std::string& reply : replies)
            pushed.emplace_back(table.user, std::move(reply));
    }
    return pushed;
}

void SecondRoomTable::Leave(Ledger& ledger, const std::string& user)
{
    for (auto& [room, table] : m_Tables)
        if (table.user == user && table.userSeat != 0)
        {
            std::vector<std::string> ignored;
            FreeSeats(ledger, table, ignored);
        }
}

std::vector<SecondRoomTable::RoundRecord> SecondRoomTable::Rounds(const std::string& room) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? std::vector<RoundRecord>() : found->second.rounds;
}

int64_t SecondRoomTable::Held(const std::string& account) const
{
    int64_t held = 0;
    for (const auto& [room, table] : m_Tables)
        for (const std::optional<Hand>& hand : table.seats)
            if (hand && hand->account == account && hand->account != HouseAccount(room))
                held += hand->chips + hand->bet + hand->sideHeld;
    return held;
}
} // namespace gameserver
