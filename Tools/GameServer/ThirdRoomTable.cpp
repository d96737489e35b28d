#include "Tools/GameServer/ThirdRoomTable.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/Dealer/TwentyOneRules.h"
#include "Tools/GameServer/HouseName.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/LobbyServerReplies.h"
#include "Tools/GameServer/ServiceProgram.h"
#include "Tools/GameServer/TablesFile.h"

#include <algorithm>
#include <iterator>

namespace gameserver
{
namespace thirdroomtable
{
namespace L = Game::RoomLiterals;

constexpr int32_t kSeats = 8;
constexpr int32_t kHouseSeat = ThirdRoomTable::kHouseSeat;
constexpr int32_t kNoCard = 52;
constexpr int32_t kCardSlots = 6;

std::optional<long> Whole(const std::map<std::string, std::string>& params, const char* key, long low, long high)
{
    const auto found = params.find(key);
    long value = 0;
    if (found == params.end() || !ParseWholeNumber(found->second.c_str(), low, high, &value))
        return std::nullopt;
    return value;
}

// The 1-based seat a request names when the table offers it to players.
std::optional<int32_t> PlayerSeat(const std::map<std::string, std::string>& params, const char* key)
{
    const std::optional<long> seat = Whole(params, key, 1, kSeats);
    if (!seat || !ThirdRoomTable::IsPlayerSeat(int32_t(*seat)))
        return std::nullopt;
    return int32_t(*seat);
}

// A stable mix of the room's name into the table's seed (FNV-1a), so that one seed deals one
// room the same cards on every run.
uint64_t NameHash(const std::string& name)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string Notice() { return JsonReplyText(L::kRoomCmdNotice).Done(); }
// The round's end, after its payouts: the room clears the round's cards, stacks and badges.
std::string RoundOver() { return JsonReplyText(L::kRoomCmdRoundOver).Done(); }
} // namespace thirdroomtable

int32_t ThirdRoomTable::WireCode(Card card)
{
    // The dealer counts a suit from the two (0) to the ace (12), the room from the ace (0) to the
    // king (12).
    return CardSuit(card) * 13 + (CardRank(card) + 1) % 13;
}

int64_t ThirdRoomTable::SidePayout(const std::vector<Card>& cards, int64_t side)
{
    return cards.size() >= 2 && CardRank(cards[0]) == CardRank(cards[1]) ? 2 * side : 0;
}

std::string ThirdRoomTable::BotAccount(const std::string& room, int32_t bot) { return HouseSeatAccount(room, "bot" + std::to_string(bot)); }

std::string ThirdRoomTable::HouseAccount(const std::string& room) { return "house@" + room; }

ThirdRoomTable::Table& ThirdRoomTable::TableOf(Ledger& ledger, const std::string& room)
{
    auto found = m_Tables.find(room);
    if (found != m_Tables.end())
        return found->second;
    Table& table = m_Tables[room];
    table.room = room;
    const uint64_t seed = m_Seed * 1000003u ^ thirdroomtable::NameHash(room);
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

bool ThirdRoomTable::BuyIn(Ledger& ledger, Hand& hand)
{
    const int64_t amount = std::min(kBuyIn, ledger.Balance(hand.account));
    if (amount < kMinBet || !ledger.Debit(hand.account, amount))
        return false;
    hand.chips += amount;
    return true;
}

std::string ThirdRoomTable::Balances(Ledger& ledger, const Table& table)
{
    JsonReplyText reply(Game::RoomLiterals::kRoomCmdBalances);
    for (int32_t i = 0; i < thirdroomtable::kSeats; ++i)
    {
        int64_t balance = 0;
        if (i == thirdroomtable::kHouseSeat - 1)
            balance = ledger.Balance(HouseAccount(table.room));
        else if (table.seats[size_t(i)])
            balance = table.seats[size_t(i)]->chips;
        reply.Text(("balance" + std::to_string(i)).c_str(), std::to_string(balance));
    }
    return reply.Done();
}

void ThirdRoomTable::OpenBets(Table& table, std::vector<std::string>& replies)
{
    namespace L = Game::RoomLiterals;
    ++table.round;
    table.phase = Phase::Betting;
    table.house.clear();
    for (std::optional<Hand>& hand : table.seats)
        if (hand)
        {
            hand->bet = 0;
            hand->side = 0;
            hand->cards.clear();
        }
    replies.push_back(JsonReplyText(L::kRoomCmdNewRound).Values("entries", std::vector<std::string>(thirdroomtable::kSeats)).Done());
    replies.push_back(JsonReplyText(L::kRoomCmdRoundNumber).Whole("value", table.round).Done());
    replies.push_back(JsonReplyText(L::kRoomCmdBetCountdown).Whole("value", kCountdownSeconds).Done());
}

void ThirdRoomTable::PlaceBets(Ledger& ledger, Table& table, int64_t amount, int64_t side, std::vector<std::string>& replies)
{
    namespace D = thirdroomtable;
    namespace L = Game::RoomLiterals;
    Hand& own = *table.seats[size_t(table.userSeat - 1)];
    own.before = own.chips;
    own.chips -= amount + side;
    own.bet = amount;
    own.side = side;
    std::vector<double> mainBets(D::kSeats, 0.0), sideBets(D::kSeats, 0.0);
    mainBets[size_t(table.userSeat - 1)] = double(amount);
    sideBets[size_t(table.userSeat - 1)] = double(side);
    replies.push_back(JsonReplyText(L::kRoomCmdPlayerBet).Whole("seatNumber", table.userSeat).Values("sideBets", sideBets).Values("mainBets", mainBets).Done());
    sideBets[size_t(table.userSeat - 1)] = 0.0;
    // A bot bets a drawn number of hundreds up to the maximum and its chips (buying in again when
    // they are under the minimum); without chips it sits the round out.
    for (int32_t seat : kBotSeats)
    {
        Hand& bot = *table.seats[size_t(seat - 1)];
        if (bot.chips < kMinBet)
            BuyIn(ledger, bot);
        const int64_t drawn = kMinBet * int64_t(1 + DrawBelow(table.bots, uint64_t(kMaxBet / kMinBet)));
        const int64_t bet = std::min(drawn, bot.chips / kMinBet * kMinBet);
        bot.before = bot.chips;
        if (bet < kMinBet)
            continue;
        bot.chips -= bet;
        bot.bet = bet;
        mainBets[size_t(seat - 1)] = double(bet);
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerBet).Whole("seatNumber", seat).Values("sideBets", sideBets).Values("mainBets", mainBets).Done());
    }
    std::vector<std::string> names(D::kSeats);
    int64_t pot = 0;
    for (int32_t i = 0; i < D::kSeats; ++i)
        if (table.seats[size_t(i)] && table.seats[size_t(i)]->bet > 0)
        {
            names[size_t(i)] = table.seats[size_t(i)]->name;
            pot += table.seats[size_t(i)]->bet + table.seats[size_t(i)]->side;
        }
    replies.push_back(JsonReplyText(L::kRoomCmdBetsCommitted).Values("amounts", mainBets).Values("playerNames", names).Done());
    replies.push_back(JsonReplyText(L::kRoomCmdBetCountdown).Whole("value", 0).Done());
    replies.push_back(JsonReplyText(L::kRoomCmdPotTotal).Text("amountText", std::to_string(pot)).Done());

    // One card to every seat with a bet, in seat order, then the house's, face up.
    table.deck.Shuffle();
    std::vector<int32_t> hands(D::kSeats, D::kNoCard), values(D::kSeats, 0);
    for (int32_t i = 0; i < D::kSeats; ++i)
        if (table.seats[size_t(i)] && table.seats[size_t(i)]->bet > 0)
        {
            Hand& hand = *table.seats[size_t(i)];
            hand.cards.push_back(table.deck.Next());
            hands[size_t(i)] = WireCode(hand.cards[0]);
            values[size_t(i)] = TwentyOneRules::Count(hand.cards).value;
        }
    table.house.push_back(table.deck.Next());
    hands[size_t(D::kHouseSeat - 1)] = WireCode(table.house[0]);
    const int32_t houseValue = TwentyOneRules::Count(table.house).value;
    values[size_t(D::kHouseSeat - 1)] = houseValue;
    replies.push_back(JsonReplyText(L::kRoomCmdDealCards).Whole("dealerValue", houseValue).Values("seatValues", values).Values("hands", hands).Done());
    table.phase = Phase::Playing;
    replies.push_back(JsonReplyText(L::kRoomCmdSeatTurn).Whole("seatNumber", table.userSeat).Done());
    replies.push_back(JsonReplyText(L::kRoomCmdNextTurn).Whole("value", 0).Whole("nextSeatNumber", table.userSeat).Done());
}

void ThirdRoomTable::DealTo(Table& table, int32_t seat, int32_t next, std::vector<std::string>& replies)
{
    namespace D = thirdroomtable;
    namespace L = Game::RoomLiterals;
    std::vector<Card>& cards = seat == D::kHouseSeat ? table.house : table.seats[size_t(seat - 1)]->cards;
    cards.push_back(table.deck.Next());
    const TwentyOneRules::Total total = TwentyOneRules::Count(cards);
    // The room deals the card for the hand it shows: the code under k is the card a hand of k
    // cards takes next.
    JsonReplyText dealt(L::kRoomCmdCardDealt);
    dealt.Flag("faceUp", total.value > TwentyOneRules::kTarget).Whole("nextSeatNumber", next).Whole("seatNumber", seat).Whole("dealValue", total.value);
    for (int32_t k = 1; k <= D::kCardSlots; ++k)
        dealt.Whole(("cardCode" + std::to_string(k)).c_str(), size_t(k) < cards.size() ? WireCode(cards[size_t(k)]) : D::kNoCard);
    replies.push_back(dealt.Done());
}

void ThirdRoomTable::FinishRound(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = thirdroomtable;
    namespace L = Game::RoomLiterals;
    // The turn leaves the player (which also ends the wait his request showed).
    int32_t next = D::kHouseSeat;
    for (int32_t seat = D::kSeats; seat >= 1; --seat)
        if (table.seats[size_t(seat - 1)] && table.seats[size_t(seat - 1)]->bot && table.seats[size_t(seat - 1)]->bet > 0)
            next = seat;
    replies.push_back(JsonReplyText(L::kRoomCmdTurnAfterAction).Whole("seatNumber", next).Done());
    // The bots play their hands in seat order: the second card, then their choices.
    bool standing = false;
    for (int32_t seat = 1; seat <= D::kSeats; ++seat)
    {
        std::optional<Hand>& hand = table.seats[size_t(seat - 1)];
        if (!hand || hand->bet == 0)
            continue;
        if (hand->bot)
        {
            replies.push_back(JsonReplyText(L::kRoomCmdSeatTurn).Whole("seatNumber", seat).Done());
            DealTo(table, seat, seat, replies);
            while (TwentyOneRules::Count(hand->cards).value < TwentyOneRules::kTarget)
            {
                const double roll = double(DrawBelow(table.bots, 1000)) / 1000.0;
                if (!TwentyOneRules::BotDraws(hand->cards, table.house[0], roll))
                    break;
                DealTo(table, seat, seat, replies);
            }
        }
        standing = standing || !TwentyOneRules::IsBust(hand->cards);
    }
    // The house takes its second card and, while a hand still stands, draws to 17.
    replies.push_back(JsonReplyText(L::kRoomCmdSeatTurn).Whole("seatNumber", D::kHouseSeat).Done());
    DealTo(table, D::kHouseSeat, D::kHouseSeat, replies);
    while (standing && TwentyOneRules::HouseDraws(table.house))
        DealTo(table, D::kHouseSeat, D::kHouseSeat, replies);
    replies.push_back(JsonReplyText(L::kRoomCmdTurnsDone).Values("seats", std::vector<int32_t>()).Done());

    // The settling: a lost bet goes to the house, a paid one comes from it with the win; the side
    // bet likewise, beside it.
    const std::string house = HouseAccount(table.room);
    RoundRecord record;
    record.round = table.round;
    record.houseBefore = ledger.Balance(house);
    for (Card c : table.house)
        record.houseCards.push_back(WireCode(c));
    std::vector<std::string> winners(D::kSeats);
    std::vector<double> wins(D::kSeats, 0.0);
    for (int32_t seat = 1; seat <= D::kSeats; ++seat)
    {
        std::optional<Hand>& hand = table.seats[size_t(seat - 1)];
        if (!hand || hand->bet == 0)
            continue;
        ledger.Credit(house, hand->bet + hand->side);
        // The house pays what it holds at most (its bank is far above a round's wins).
        int64_t paid = std::min(TwentyOneRules::Payout(hand->cards, table.house, hand->bet), ledger.Balance(house));
        paid = paid > 0 && ledger.Debit(house, paid) ? paid : 0;
        int64_t sidePaid = std::min(SidePayout(hand->cards, hand->side), ledger.Balance(house));
        sidePaid = sidePaid > 0 && ledger.Debit(house, sidePaid) ? sidePaid : 0;
        hand->chips += paid + sidePaid;
        // Each bet is settled by its own outcome: the house first collects the stakes of the
        // bets that bring nothing back, then pays what the others bring. One combined payout told
        // a seat whose side bet paid while its main bet lost that both had been paid.
        const int64_t collected = (paid > 0 ? 0 : hand->bet) + (sidePaid > 0 ? 0 : hand->side);
        if (collected > 0)
            replies.push_back(JsonReplyText(L::kRoomCmdSeatCollected).Whole("seatNumber", seat).Number("amount", double(collected)).Done());
        if (paid + sidePaid > 0)
            replies.push_back(JsonReplyText(L::kRoomCmdSeatPaid).Whole("seatNumber", seat).Number("amount", double(paid + sidePaid)).Done());
        if (paid + sidePaid > hand->bet + hand->side)
        {
            winners[size_t(seat - 1)] = hand->name;
            wins[size_t(seat - 1)] = double(paid + sidePaid - hand->bet - hand->side);
        }
        SeatResult result;
        result.account = hand->account;
        result.seat = seat;
        result.bet = hand->bet;
        result.paid = paid;
        result.side = hand->side;
        result.sidePaid = sidePaid;
        result.chipsBefore = hand->before;
        result.chipsAfter = hand->chips;
        for (Card c : hand->cards)
            result.cards.push_back(WireCode(c));
        record.seats.push_back(std::move(result));
        hand->bet = 0;
        hand->side = 0;
    }
    record.houseAfter = ledger.Balance(house);
    replies.push_back(JsonReplyText(L::kRoomCmdPotTotal).Text("amountText", "0").Done());
    replies.push_back(JsonReplyText(L::kRoomCmdWinner).Values("playerNames", winners).Values("amounts", wins).Done());
    replies.push_back(Balances(ledger, table));
    table.rounds.push_back(std::move(record));
    if (table.rounds.size() > kKeptRounds)
        table.rounds.erase(table.rounds.begin());
    table.phase = Phase::Over;
}

std::vector<std::string> ThirdRoomTable::Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                                 const std::map<std::string, std::string>& params)
{
    namespace D = thirdroomtable;
    namespace L = Game::RoomLiterals;
    std::vector<std::string> replies;
    // The lobby's join announces the player in the room: the room's details answer, which take
    // the lobby to the room's scene.
    if (command == GameLiterals::Network::kAnnounceCommandB)
    {
        replies.push_back(LobbyRoomDetailsReply(user, ledger.Balance(user)));
        return replies;
    }
    Table& table = TableOf(ledger, room);
    // The room asks for its text as it opens: the bots' seats come with it.
    if (command == L::kRoomCmdInfoText)
    {
        replies.push_back(JsonReplyText(L::kRoomCmdInfoText).Text("text", kInfoText).Done());
        for (int32_t seat = 1; seat <= D::kSeats; ++seat)
        {
            const std::optional<Hand>& hand = table.seats[size_t(seat - 1)];
            if (hand && hand->bot)
                replies.push_back(JsonReplyText(L::kRoomCmdPlayerSeated)
                                      .Whole("seatNumber", seat)
                                      .Number("amount", double(hand->chips))
                                      .Text("playerName", hand->name)
                                      .Done());
        }
        // The house holds its seat with its bank as a registered player: the room's round-end
        // and leave steps reset every seat nobody holds, and a house left unseated lost its plate.
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerSeated)
                              .Whole("seatNumber", D::kHouseSeat)
                              .Number("amount", double(ledger.Balance(HouseAccount(table.room))))
                              .Text("playerName", HouseNameFor(ThirdRoomTable::kHouseName, user))
                              .Done());
        return replies;
    }
    const bool sit = command == L::kRoomActSitDown, bet = command == L::kRoomActPlaceBet;
    const bool draw = command == L::kRoomActTurnAction, stand = command == L::kRoomCmdTurnAfterAction;
    const bool leave = command == L::kRoomActLeaveSeat;
    if (!sit && !bet && !draw && !stand && !leave)
        return replies;
    const std::optional<int32_t> seat = D::PlayerSeat(params, sit || bet ? L::kParamSeatNumber : L::kParamActingSeat);
    if (sit)
    {
        Hand own;
        own.account = own.name = user;
        if (!seat || !table.user.empty() || table.seats[size_t(*seat - 1)] || !BuyIn(ledger, own))
            return { D::Notice() };
        table.seats[size_t(*seat - 1)] = own;
        table.user = user;
        table.userSeat = *seat;
        replies.push_back(
            JsonReplyText(L::kRoomCmdPlayerSeated).Whole("seatNumber", *seat).Number("amount", double(own.chips)).Text("playerName", user).Done());
        replies.push_back(Balances(ledger, table));
        OpenBets(table, replies);
        return replies;
    }
    // Everything else is the player's own seat's.
    if (table.user != user || !seat || *seat != table.userSeat)
        return { D::Notice() };
    Hand& own = *table.seats[size_t(*seat - 1)];
    if (bet)
    {
        const std::optional<long> amount = D::Whole(params, L::kParamBetAmount, long(kMinBet), long(kMaxBet));
        // No side bet, or one within the bet limits, beside the bet.
        std::optional<long> side = long(0);
        if (params.count(L::kParamSideBetAmount) != 0 && !D::Whole(params, L::kParamSideBetAmount, 0, 0))
            side = D::Whole(params, L::kParamSideBetAmount, long(kMinBet), long(kMaxBet));
        if (table.phase != Phase::Betting || !amount || !side || int64_t(*amount) + int64_t(*side) > own.chips)
            return { D::Notice() };
        PlaceBets(ledger, table, int64_t(*amount), int64_t(*side), replies);
    }
    else if (draw)
    {
        if (table.phase != Phase::Playing)
            return { D::Notice() };
        DealTo(table, *seat, *seat, replies);
        if (TwentyOneRules::Count(own.cards).value >= TwentyOneRules::kTarget)
            FinishRound(ledger, table, replies);
        else
            replies.push_back(JsonReplyText(L::kRoomCmdNextTurn).Whole("value", 0).Whole("nextSeatNumber", *seat).Done());
    }
    else if (stand)
    {
        if (table.phase == Phase::Over)
        {
            // The round's end clears its result off the table, then nobody's turn (seat 0): the
            // wait the request showed ends, no seat is marked.
            replies.push_back(D::RoundOver());
            replies.push_back(JsonReplyText(L::kRoomCmdTurnAfterAction).Whole("seatNumber", 0).Done());
            OpenBets(table, replies);
        }
        else if (table.phase == Phase::Playing)
        {
            if (own.cards.size() < 2)
                DealTo(table, *seat, *seat, replies);
            FinishRound(ledger, table, replies);
        }
        else
            return { D::Notice() };
    }
    else
    {
        if (table.phase == Phase::Playing)
        {
            if (own.cards.size() < 2)
                DealTo(table, *seat, *seat, replies);
            FinishRound(ledger, table, replies);
        }
        // A round played to its result ends as the player goes.
        if (table.phase == Phase::Over)
            replies.push_back(D::RoundOver());
        ledger.Credit(user, own.chips);
        table.seats[size_t(*seat - 1)].reset();
        table.user.clear();
        table.userSeat = 0;
        table.phase = Phase::Idle;
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerLeftSeat).Whole("seatNumber", *seat).Done());
    }
    return replies;
}

void ThirdRoomTable::Leave(Ledger& ledger, const std::string& user)
{
    for (auto& [room, table] : m_Tables)
        if (table.user == user && table.userSeat != 0)
            GiveUpSeat(ledger, room, user);
}

std::vector<std::string> ThirdRoomTable::GiveUpSeat(Ledger& ledger, const std::string& room, const std::string& user)
{
    auto found = m_Tables.find(room);
    if (found == m_Tables.end() || found->second.user != user || found->second.userSeat == 0)
        return { thirdroomtable::Notice() };
    std::map<std::string, std::string> params{ { Game::RoomLiterals::kParamActingSeat, std::to_string(found->second.userSeat) } };
    return Replies(ledger, room, user, Game::RoomLiterals::kRoomActLeaveSeat, params);
}

std::vector<ThirdRoomTable::RoundRecord> ThirdRoomTable::Rounds(const std::string& room) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? std::vector<RoundRecord>() : found->second.rounds;
}

int64_t ThirdRoomTable::Held(const std::string& user) const
{
    int64_t held = 0;
    for (const auto& [room, table] : m_Tables)
        for (const std::optional<Hand>& hand : table.seats)
            if (hand && hand->account == user)
                held += hand->chips + hand->bet + hand->side;
    return held;
}
int32_t ThirdRoomTable::SeatedCount(const std::string& room) const
{
    return SeatsTakenAt(m_Tables, room, int32_t(std::size(kBotSeats)));
}
} // namespace gameserver
