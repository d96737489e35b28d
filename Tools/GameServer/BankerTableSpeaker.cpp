#include "Tools/GameServer/BankerTableSpeaker.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Tools/GameServer/JsonReplyText.h"

namespace gameserver
{
namespace bankertablespeaker
{
namespace AL = GameLiterals::TableA;

std::vector<std::string> Names(const BankerTable& table, bool betting)
{
    std::vector<std::string> names;
    for (const BankerSeat& s : table.Seats())
        names.push_back(s.occupied && (!betting || s.bet > 0 || &s == &table.Seats()[BankerRules::kBankerSeat]) ? s.name : std::string());
    return names;
}

std::vector<double> Bets(const BankerTable& table)
{
    std::vector<double> bets;
    for (const BankerSeat& s : table.Seats())
        bets.push_back(double(s.bet));
    return bets;
}

// The game's amount text, as the balances carry it.
std::string Amount(int64_t value) { return std::to_string(value); }
} // namespace bankertablespeaker

std::string BankerTableSpeaker::SitDown(const BankerSeat& seat, int index)
{
    namespace AL = GameLiterals::TableA;
    return JsonReplyText(AL::CmdSitDown).Whole("seat", index + 1).Number("amount", double(seat.stack)).Whole("level", 0).Text("name", seat.name).Text("avatar", "").Done();
}

std::string BankerTableSpeaker::Refusal(const BankerEvent& event)
{
    namespace AL = GameLiterals::TableA;
    if (event.reason == BankerRefusal::SeatTaken || event.reason == BankerRefusal::NoChips)
        return JsonReplyText(AL::CmdSeatRefused).Done();
    return JsonReplyText(AL::CmdServerMessage).Done();
}

void BankerTableSpeaker::NameSeat(const BankerTable& table, int seat, int64_t stack, std::vector<BankerSpoken>& out)
{
    const BankerSeat& at = table.Seats()[size_t(seat)];
    if (!at.occupied || m_Shown[size_t(seat)] < 0 || stack == m_Shown[size_t(seat)])
        return;
    BankerSeat shown = at;
    shown.stack = stack;
    m_Shown[size_t(seat)] = stack;
    out.push_back({ SitDown(shown, seat), seat, true });
}

std::vector<BankerSpoken> BankerTableSpeaker::Speak(const BankerEvent& e, const BankerTable& table)
{
    namespace bs = bankertablespeaker;
    namespace AL = GameLiterals::TableA;
    const int seats = BankerRules::kSeats;
    std::vector<BankerSpoken> out;
    switch (e.type)
    {
    case BankerEventType::Seated:
    {
        BankerSeat seat;
        seat.name = e.name;
        seat.stack = e.amount;
        m_Shown[size_t(e.seat)] = e.amount;
        out.push_back(SitDown(seat, e.seat));
        break;
    }
    case BankerEventType::StoodUp:
        m_Shown[size_t(e.seat)] = -1;
        out.push_back(JsonReplyText(AL::CmdLeaveSeat).Whole("seat", e.seat + 1).Done());
        break;
    case BankerEventType::BettingOpened:
        // The table reads only its own seat's stack from the balances: every other seat whose
        // stack the last round changed is seated again with it (to everyone but its own player),
        // before the countdown clears the table for the round.
        for (int i = 0; i < seats; ++i)
        {
            const BankerSeat& seat = table.Seats()[size_t(i)];
            if (seat.occupied && seat.stack + seat.bet != m_Shown[size_t(i)])
            {
                BankerSeat shown = seat;
                shown.stack += seat.bet;
                m_Shown[size_t(i)] = shown.stack;
                out.push_back({ SitDown(shown, i), i, true });
            }
        }
        out.push_back(JsonReplyText(AL::CmdRoundNumber).Whole("round", e.round).Done());
        out.push_back(JsonReplyText(AL::CmdCountdownStart).Open("data").Whole("seconds", int32_t(e.amount)).Close().Done());
        out.push_back(JsonReplyText(AL::CmdBetCountdown).Whole("seconds", int32_t(e.amount)).Done());
        break;
    case BankerEventType::BetPlaced:
        // The bet leaves the seat's chips: the seat is seated again with what is left before the
        // bet shows (seated after it, it would lose the bet's figure and chips again), and its own
        // player reads his from the balances after it. A seat's figure kept the bet through the
        // round and the result until the next round's opening.
        NameSeat(table, e.seat, e.stack, out);
        // The fixed stake goes out as an ordinary bet: the table finds a fixed stake's seat by
        // the name its plate shows, which is the name cut short, so a full name longer than the
        // plate's (every bot's "bot1@room") reached no seat and its bet never showed.
        {
            std::vector<double> bets(size_t(seats), 0.0);
            bets[size_t(e.seat)] = double(e.bet);
            out.push_back(JsonReplyText(AL::CmdBetPlaced).Whole("seat", e.seat + 1).Number("total", double(table.BetsInPlay())).Values("bets", bets).Done());
        }
        {
            JsonReplyText balances(AL::CmdBalances);
            for (int i = 0; i < seats; ++i)
                balances.Text(("amount" + std::to_string(i + 1)).c_str(), bs::Amount(i == e.seat ? e.stack : table.Seats()[size_t(i)].stack));
            out.push_back({ balances.Done(), e.seat });
        }
        break;
    case BankerEventType::BettingClosed:
        out.push_back(JsonReplyText(AL::CmdCountdownEnd).Open("data").Close().Done());
        break;
    case BankerEventType::Dealt:
    {
        const std::vector<std::string> names = bs::Names(table, true);
        const std::vector<double> bets = bs::Bets(table);
        out.push_back(JsonReplyText(AL::CmdNewRound).Whole("round", e.round).Values("names", names).Done());
        out.push_back(JsonReplyText(AL::CmdDealStart).Whole("round", e.round).Values("amounts", bets).Values("names", names).Done());
        // Each dealt seat sees its own two cards and their value; everyone else sees the cards
        // dealt face down (no card) until the showdown.
        auto deal = [&](int own) {
            std::vector<int32_t> values(size_t(seats), 0), cards1(size_t(seats), BankerRules::kNoCard), cards2(size_t(seats), BankerRules::kNoCard);
            if (own >= 0)
            {
                values[size_t(own)] = e.values[size_t(own)];
                cards1[size_t(own)] = e.cards1[size_t(own)];
                cards2[size_t(own)] = e.cards2[size_t(own)];
            }
            return JsonReplyText(AL::CmdDealCards).Values("values", values).Values("cards1", cards1).Values("cards2", cards2).Values("amounts", bets).Values("names", names).Done();
        };
        out.push_back({ deal(-1), kUndealt });
        for (int i = 0; i < seats; ++i)
            if (i != BankerRules::kBankerSeat && e.cards1[size_t(i)] != BankerRules::kNoCard)
                out.push_back({ deal(i), i });
        break;
    }
    case BankerEventType::Shown:
        // The banker's hand first, then the showdown of every dealt seat.
        m_Result.push_back(JsonReplyText(AL::CmdRevealCards)
                          .Whole("seat", BankerRules::kBankerSeat + 1)
                          .Whole("card1", e.cards1[BankerRules::kBankerSeat])
                          .Whole("card2", e.cards2[BankerRules::kBankerSeat])
                          .Whole("value", e.values[BankerRules::kBankerSeat])
                          .Done());
        m_Result.push_back(JsonReplyText(AL::CmdRevealAll).Values("values", e.values).Values("cards1", e.cards1).Values("cards2", e.cards2).Done());
        break;
    case BankerEventType::Settled:
        if (e.amount > 0)
            m_Won.push_back(e);
        if (e.amount > 0)
            m_Result.push_back(JsonReplyText(AL::CmdBankerPays).Whole("seat", e.seat + 1).Number("amount", double(e.amount)).Done());
        else
            m_Result.push_back(JsonReplyText(AL::CmdBankerCollects).Whole("seat", e.seat + 1).Number("amount", double(-e.amount)).Done());
        break;
    case BankerEventType::RoundEnded:
    {
        // The seats the result paid (and the bank's) are seated again with their chips before
        // the showdown shows their cards again: the stacks shown through the result are the
        // ledger's (a lost bet leaves the chips as the bet left them, that seat's chips fly to
        // the bank as before).
        for (int i = 0; i < seats && size_t(i) < e.stacks.size(); ++i)
            NameSeat(table, i, e.stacks[size_t(i)], out);
        for (std::string& reply : m_Result)
            out.push_back(std::move(reply));
        m_Result.clear();
        // Those who won, their winnings from the bank (the banner names the first); every seat's
        // stack after the round.
        if (!m_Won.empty())
        {
            std::vector<std::string> names(static_cast<size_t>(seats));
            std::vector<double> amounts(static_cast<size_t>(seats), 0.0);
            JsonReplyText winners(AL::CmdPotToWinners);
            winners.Open("data");
            winners.writer.Key("winners");
            winners.writer.StartArray();
            int rank = 0;
            for (const BankerEvent& won : m_Won)
            {
                winners.writer.StartObject();
                winners.writer.Key("rank");
                winners.writer.Int(++rank);
                winners.writer.Key("seat");
                winners.writer.Int(won.seat + 1);
                winners.writer.EndObject();
                names[size_t(won.seat)] = won.name;
                amounts[size_t(won.seat)] = double(won.amount);
            }
            winners.writer.EndArray();
            out.push_back(winners.Close().Done());
            out.push_back(JsonReplyText(AL::CmdWinnerBanner).Values("names", names).Values("amounts", amounts).Done());
        }
        m_Won.clear();
        JsonReplyText balances(AL::CmdBalances);
        for (int i = 0; i < seats; ++i)
            balances.Text(("amount" + std::to_string(i + 1)).c_str(), bs::Amount(size_t(i) < e.stacks.size() ? e.stacks[size_t(i)] : 0));
        out.push_back(balances.Done());
        break;
    }
    case BankerEventType::Refused: break;
    }
    return out;
}

std::vector<std::string> BankerTableSpeaker::State(const BankerTable& table, int64_t jackpot)
{
    namespace AL = GameLiterals::TableA;
    std::vector<std::string> out;
    out.push_back(JsonReplyText(AL::CmdJackpotAmount).Text("amount", std::to_string(jackpot)).Done());
    for (size_t i = 0; i < table.Seats().size(); ++i)
        if (table.Seats()[i].occupied)
            out.push_back(SitDown(table.Seats()[i], int(i)));
    if (table.Round() > 0)
        out.push_back(JsonReplyText(AL::CmdRoundNumber).Whole("round", table.Round()).Done());
    return out;
}
} // namespace gameserver
