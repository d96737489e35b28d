#include "Tools/GameServer/TableCSpeaker.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Tools/GameServer/JsonReplyText.h"

namespace gameserver
{
namespace tablecspeaker
{
namespace TC = GameLiterals::TableC;

std::vector<std::string> Names(const BankerTable& table, bool bettors)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < table.Seats().size(); ++i)
    {
        const BankerSeat& s = table.Seats()[i];
        const bool shown = s.occupied && (!bettors || s.bet > 0 || int(i) == BankerRules::kBankerSeat);
        names.push_back(shown ? s.name : std::string());
    }
    return names;
}

std::vector<double> Bets(const BankerTable& table)
{
    std::vector<double> bets;
    for (const BankerSeat& s : table.Seats())
        bets.push_back(double(s.bet));
    return bets;
}

std::string BankerStack(const BankerTable& table)
{
    return JsonReplyText(TC::CmdBankerStack).Text(TC::KeyAmount, std::to_string(table.Seats()[BankerRules::kBankerSeat].stack)).Done();
}
} // namespace tablecspeaker

std::string TableCSpeaker::SeatTaken(const std::string& name, int64_t stack, int index)
{
    namespace TC = GameLiterals::TableC;
    return JsonReplyText(TC::CmdSeatTaken).Whole(TC::KeySeat, index + 1).Number(TC::KeyAmount, double(stack)).Text(TC::KeyName, name).Text(TC::KeyAvatar, "").Done();
}

std::string TableCSpeaker::Refusal(const BankerEvent&)
{
    return JsonReplyText(GameLiterals::TableC::CmdMessage).Done();
}

std::string TableCSpeaker::ShowCards(const BankerTable& table, int seat)
{
    namespace TC = GameLiterals::TableC;
    const BankerSeat& s = table.Seats()[size_t(seat)];
    return JsonReplyText(TC::CmdShowCards).Whole(TC::KeySeat, seat + 1).Whole(TC::KeyCard1, s.card1).Whole(TC::KeyCard2, s.card2).Whole(TC::KeyCard3, s.card3).Done();
}

void TableCSpeaker::NameChangedSeats(const std::vector<int64_t>& stacks, std::vector<BankerSpoken>& out)
{
    for (size_t i = 0; i < stacks.size() && i < m_Shown.size(); ++i)
        if (int(i) != BankerRules::kBankerSeat && m_Shown[i] >= 0 && stacks[i] >= 0 && stacks[i] != m_Shown[i])
        {
            m_Shown[i] = stacks[i];
            out.push_back(SeatTaken(m_Names[i], stacks[i], int(i)));
        }
}

std::vector<BankerSpoken> TableCSpeaker::Speak(const BankerEvent& e, const BankerTable& table)
{
    namespace ts = tablecspeaker;
    namespace TC = GameLiterals::TableC;
    const int seats = int(table.Seats().size());
    std::vector<BankerSpoken> out;
    switch (e.type)
    {
    case BankerEventType::Seated:
        m_Shown[size_t(e.seat)] = e.amount;
        m_Names[size_t(e.seat)] = e.name;
        out.push_back(SeatTaken(e.name, e.amount, e.seat));
        if (e.seat == BankerRules::kBankerSeat)
            out.push_back(ts::BankerStack(table));
        break;
    case BankerEventType::StoodUp:
        m_Shown[size_t(e.seat)] = -1;
        m_Names[size_t(e.seat)].clear();
        out.push_back(JsonReplyText(TC::CmdPlayerLeft).Whole(TC::KeySeat, e.seat + 1).Done());
        break;
    case BankerEventType::BettingOpened:
        // The last round's result stayed on the table through the pause: its end clears it now.
        if (m_ResultShown)
            out.push_back(JsonReplyText(TC::CmdRoundOver).Done());
        m_ResultShown = false;
        // A seat's chips as the round opens (a bot's buy-in between rounds changed them; the
        // bets this opening placed follow as their own events).
        {
            std::vector<int64_t> stacks;
            for (const BankerSeat& seat : table.Seats())
                stacks.push_back(seat.occupied ? seat.stack + seat.bet : -1);
            NameChangedSeats(stacks, out);
        }
        out.push_back(JsonReplyText(TC::CmdNewRound).Values(TC::KeyNames, ts::Names(table, false)).Done());
        // The table's information line numbers the bank's rounds.
        out.push_back(JsonReplyText(TC::CmdTableInfo).Whole(TC::KeyValue, int32_t(e.round)).Done());
        out.push_back(ts::BankerStack(table));
        out.push_back(JsonReplyText(TC::CmdBetCountdown).Whole(TC::KeyValue, int32_t(e.amount)).Done());
        m_Counting = TC::CmdBetCountdown;
        m_Left = e.amount;
        break;
    case BankerEventType::BetPlaced:
    {
        // The bet leaves the seat's chips: the seat is named with what is left before its bet
        // shows (named after it, the seat would lose the bet's figure and chips again).
        std::vector<int64_t> stacks(size_t(seats), -1);
        stacks[size_t(e.seat)] = e.stack;
        NameChangedSeats(stacks, out);
        std::vector<double> bets(size_t(seats), 0.0);
        bets[size_t(e.seat)] = double(e.bet);
        out.push_back(JsonReplyText(TC::LocBet).Whole(TC::KeySeat, e.seat + 1).Values(TC::KeyAmounts, bets).Done());
        break;
    }
    case BankerEventType::BettingClosed:
        m_Counting = nullptr;
        out.push_back(JsonReplyText(TC::CmdBetCountdown).Whole(TC::KeyValue, 0).Done());
        break;
    case BankerEventType::Dealt:
    {
        const std::vector<std::string> names = ts::Names(table, true);
        out.push_back(JsonReplyText(TC::CmdBetsPlaced).Values(TC::KeyNames, names).Values(TC::KeyAmounts, ts::Bets(table)).Done());
        // Each dealt seat sees its own three cards; the others no card until the showdown.
        for (int i = 0; i < seats; ++i)
        {
            if (i == BankerRules::kBankerSeat || e.cards1[size_t(i)] == table.NoCard())
                continue;
            std::vector<int32_t> hands[3];
            for (int k = 0; k < 3; ++k)
                hands[k].assign(size_t(seats), table.NoCard());
            hands[0][size_t(i)] = e.cards1[size_t(i)];
            hands[1][size_t(i)] = e.cards2[size_t(i)];
            hands[2][size_t(i)] = e.cards3[size_t(i)];
            out.push_back({ JsonReplyText(TC::CmdMyCards)
                                .Values(TC::KeyNames, names)
                                .Values(TC::KeyCards1, hands[0])
                                .Values(TC::KeyCards2, hands[1])
                                .Values(TC::KeyCards3, hands[2])
                                .Done(),
                            i });
        }
        m_Counting = TC::CmdCountdown;
        m_Left = (table.Rules().botDelayMs * 2 + 999) / 1000;
        out.push_back(JsonReplyText(TC::CmdCountdown).Whole(TC::KeyValue, int32_t(m_Left)).Done());
        break;
    }
    case BankerEventType::Shown:
        m_Counting = nullptr;
        m_Result.push_back(JsonReplyText(TC::CmdRevealAll)
                          .Values(TC::KeyScores, e.values)
                          .Values(TC::KeyCards1, e.cards1)
                          .Values(TC::KeyCards2, e.cards2)
                          .Values(TC::KeyCards3, e.cards3)
                          .Done());
        break;
    case BankerEventType::Settled:
        if (e.amount > 0)
            m_Result.push_back(JsonReplyText(TC::CmdPayout).Whole(TC::KeySeat, e.seat + 1).Number(TC::KeyAmount, double(e.amount)).Done());
        else
            m_Result.push_back(JsonReplyText(TC::CmdCollect).Whole(TC::KeySeat, e.seat + 1).Number(TC::KeyAmount, double(-e.amount)).Done());
        break;
    case BankerEventType::RoundEnded:
        // The result pays the winners: their seats are named with their new stacks first, so
        // that the stacks shown through the result are the ledger's. Named after the showdown,
        // a seat would lose its shown hand; named at the next round's opening, the stacks lagged
        // the result through the pause. A lost bet leaves the chips as the bet left them: that
        // seat keeps its bet's chips for the bank's collection.
        NameChangedSeats(e.stacks, out);
        for (std::string& reply : m_Result)
            out.push_back(std::move(reply));
        m_Result.clear();
        // The round-over clears every hand, score and payout off the table: sent with the
        // showdown, the result would show for one frame. It waits for the next round's opening.
        out.push_back(ts::BankerStack(table));
        m_ResultShown = true;
        break;
    case BankerEventType::Refused: break;
    }
    return out;
}

std::vector<BankerSpoken> TableCSpeaker::Clock(const BankerTable& table, int64_t now)
{
    std::vector<BankerSpoken> out;
    // The betting's count-down runs while the table bets, the showdown's from the deal on.
    const bool betting = m_Counting == GameLiterals::TableC::CmdBetCountdown;
    if (m_Counting == nullptr || !table.InRound() || table.Betting() != betting)
        return out;
    const int64_t left = (table.PhaseEnds() - now + 999) / 1000;
    if (left <= 0 || left >= m_Left)
        return out;
    m_Left = left;
    out.push_back(JsonReplyText(m_Counting).Whole(GameLiterals::TableC::KeyValue, int32_t(left)).Done());
    return out;
}

std::vector<std::string> TableCSpeaker::State(const BankerTable& table)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < table.Seats().size(); ++i)
        if (table.Seats()[i].occupied)
            out.push_back(SeatTaken(table.Seats()[i].name, table.Seats()[i].stack, int(i)));
    out.push_back(tablecspeaker::BankerStack(table));
    return out;
}
} // namespace gameserver
