#include "Tools/GameServer/TableA2Speaker.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Tools/GameServer/Ledger.h"

#include <algorithm>
#include <memory>

namespace gameserver
{
namespace tablea2speaker
{
namespace A2L = GameLiterals::TableA2;
namespace TCL = GameLiterals::TableControllers;

void Put(LegacyDataObject& reply, const char* key, const std::string& text) { reply.Put(std::string(key), text); }
void Put(LegacyDataObject& reply, const char* key, int64_t number) { reply.Put(std::string(key), double(number)); }

void ToAll(std::vector<LegacySpokenReply>& out, const std::vector<std::string>& watchers, const LegacyDataObject& reply)
{
    for (const std::string& user : watchers)
        out.push_back({ user, reply });
}

void ToOne(std::vector<LegacySpokenReply>& out, const std::vector<std::string>& watchers, const std::string& user, const LegacyDataObject& reply)
{
    if (std::find(watchers.begin(), watchers.end(), user) != watchers.end())
        out.push_back({ user, reply });
}

// A seat's bet figures: the seat, its bet this round, its stack.
LegacyDataObject Figures(const char* command, int seat, int64_t bet, int64_t stack)
{
    LegacyDataObject reply = TableA2Speaker::Command(command);
    Put(reply, A2L::Key2, int64_t(seat));
    Put(reply, A2L::Key3, bet);
    Put(reply, A2L::Key4, stack);
    return reply;
}

// Rank then suit texts of each card, under the decimal keys from `first` on.
void PutCards(LegacyDataObject& reply, int first, const std::vector<Card>& cards, const OlderTableWords& words)
{
    int key = first;
    for (Card c : cards)
    {
        reply.Put(std::to_string(key++), words.RankText(c));
        reply.Put(std::to_string(key++), words.SuitText(c));
    }
}
// A seat's two cards (a hand of more is not this table's: only its first two are shown).
std::vector<Card> Hole(const std::vector<Card>& cards)
{
    return std::vector<Card>(cards.begin(), cards.begin() + std::min<std::ptrdiff_t>(2, std::ptrdiff_t(cards.size())));
}
} // namespace tablea2speaker

std::string TableA2Speaker::RankName(Card card)
{
    return OlderTableWords::For(OlderTable::A2).RankText(card);
}

std::string TableA2Speaker::SuitName(Card card)
{
    return OlderTableWords::For(OlderTable::A2).SuitText(card);
}

int32_t TableA2Speaker::RankNumber(Card card)
{
    return OlderTableWords::For(OlderTable::A2).RankNumber(card);
}

int32_t TableA2Speaker::SuitNumber(Card card)
{
    return OlderTableWords::For(OlderTable::A2).SuitNumber(card);
}

std::string TableA2Speaker::CardObjectName(Card card)
{
    return OlderTableWords::For(OlderTable::A2).CardName(card);
}

LegacyDataObject TableA2Speaker::Command(const char* command)
{
    LegacyDataObject reply;
    reply.Put(std::string(tablea2speaker::A2L::LitEmptyAmount), std::string(command));
    return reply;
}

LegacyDataObject TableA2Speaker::Seated(const std::string& name, int64_t chips, int seat) const
{
    namespace t = tablea2speaker;
    LegacyDataObject reply = Command(m_Words->seatedCommand);
    t::Put(reply, m_Words->seatEventKey, std::string(m_Words->seatTaken));
    t::Put(reply, t::A2L::Key2, name);
    t::Put(reply, t::A2L::Key4, chips);
    t::Put(reply, t::A2L::Key5, std::to_string(seat));
    t::Put(reply, t::A2L::Key6, std::string());
    const int64_t balance = m_Ledger ? m_Ledger->Balance(m_AccountOf ? m_AccountOf(name) : name) : int64_t(0);
    t::Put(reply, t::A2L::Key8, balance);
    if (m_Words->table == OlderTable::A2)
    {
        // A2 offers its seated player the automatic top-up's amounts with the seat: only amounts
        // that raise the stack, and none (no panel) when nothing can.
        std::string text;
        for (int64_t amount : m_Rules.TopUpChoices(chips, balance))
            text += (text.empty() ? "" : "*") + std::to_string(amount);
        t::Put(reply, m_Words->amountsKey, text);
        return reply;
    }
    const std::array<int64_t, 3> choices = m_Rules.BuyInChoices();
    t::Put(reply, m_Words->amountsKey, std::to_string(choices[0]) + "*" + std::to_string(choices[1]) + "*" + std::to_string(choices[2]));
    return reply;
}

LegacyDataObject TableA2Speaker::StoodUp(const std::string& name) const
{
    namespace t = tablea2speaker;
    LegacyDataObject reply;
    t::Put(reply, m_Words->seatEventKey, std::string(m_Words->seatLeft));
    t::Put(reply, t::A2L::Key4, name);
    return reply;
}

std::vector<LegacySpokenReply> TableA2Speaker::Speak(const DealerEvent& e, const std::vector<std::string>& watchers)
{
    namespace t = tablea2speaker;
    namespace A2L = t::A2L;
    std::vector<LegacySpokenReply> out;
    switch (e.type)
    {
    case DealerEventType::Seated:
        t::ToAll(out, watchers, Seated(e.name, e.amount, e.seat));
        break;
    case DealerEventType::StoodUp:
        t::ToAll(out, watchers, StoodUp(e.name));
        break;
    case DealerEventType::ToppedUp:
        if (m_Words->table == OlderTable::B)
        {
            // Table B's top-up result: the seat, no error, the new stack.
            namespace TCL = t::TCL;
            LegacyDataObject reply;
            t::Put(reply, TCL::KeyCommand, std::string(TCL::CmdTopUpResult));
            t::Put(reply, TCL::KeySeatNumber, int64_t(e.seat));
            t::Put(reply, TCL::KeyErrorCode, int64_t(0));
            t::Put(reply, TCL::KeyChips, e.amount);
            t::ToAll(out, watchers, reply);
        }
        else // the chips shown at the seat, no bet
            t::ToAll(out, watchers, t::Figures(A2L::CmdBet, e.seat, 0, e.amount));
        break;
    case DealerEventType::HandStarted:
    {
        ClearHand();
        LegacyDataObject reply = Command(A2L::CmdNewHand);
        t::Put(reply, A2L::Key2, int64_t(e.seat));
        t::Put(reply, A2L::Key4, std::to_string(e.handNumber));
        t::ToAll(out, watchers, reply);
        break;
    }
    case DealerEventType::HoleCards:
    {
        m_Hole[e.seat] = t::Hole(e.cards);
        m_RunOut.Keep(e);
        LegacyDataObject reply = Command(m_Words->holeCards);
        t::Put(reply, A2L::Key2, int64_t(e.seat));
        t::PutCards(reply, 3, t::Hole(e.cards), *m_Words);
        t::ToOne(out, watchers, e.name, reply);
        break;
    }
    case DealerEventType::TurnStarted:
    {
        LegacyDataObject turn = Command(A2L::CmdTurn);
        t::Put(turn, A2L::Key2, int64_t(e.seat));
        t::Put(turn, A2L::Key4, std::to_string(m_Rules.turnMs / 1000));
        t::ToAll(out, watchers, turn);
        // The actor's limits follow his turn: what a call puts in, the smallest and largest
        // raise (nothing when he may not raise).
        LegacyDataObject limits = Command(m_Words->limits);
        t::Put(limits, A2L::Key2, e.options.toCall);
        t::Put(limits, A2L::Key3, e.options.canRaise ? e.options.raiseMin : int64_t(0));
        t::Put(limits, A2L::Key4, e.options.canRaise ? e.options.raiseMax : int64_t(0));
        t::ToOne(out, watchers, e.name, limits);
        break;
    }
    case DealerEventType::ActionTaken:
    {
        m_Put[e.seat] += e.amount;
        m_RunOut.Keep(e);
        if (e.action == ActionKind::Fold)
            m_Hole.erase(e.seat);
        switch (e.action)
        {
        case ActionKind::SmallBlind:
        case ActionKind::BigBlind:
        case ActionKind::Ante:
            t::ToAll(out, watchers, t::Figures(m_Words->blind, e.seat, e.bet, e.stack));
            break;
        case ActionKind::Check:
        case ActionKind::Call:
            // The table reads a call of the bet it already shows as a check.
            t::ToAll(out, watchers, t::Figures(A2L::CmdCall, e.seat, e.bet, e.stack));
            break;
        case ActionKind::Bet:
        case ActionKind::Raise:
            t::ToAll(out, watchers, t::Figures(m_Words->raise, e.seat, e.bet, e.stack));
            break;
        case ActionKind::AllIn:
            t::ToAll(out, watchers, t::Figures(A2L::CmdAllIn, e.seat, e.bet, e.stack));
            break;
        case ActionKind::Fold:
        {
            LegacyDataObject reply = Command(A2L::CmdFold);
            t::Put(reply, A2L::Key2, int64_t(e.seat));
            t::ToAll(out, watchers, reply);
            break;
        }
        }
        break;
    }
    case DealerEventType::PotsCollected:
    {
        LegacyDataObject reply = Command(A2L::CmdPots);
        t::Put(reply, A2L::Key2, int64_t(e.pots.size()));
        for (size_t p = 0; p < e.pots.size(); ++p)
            reply.Put(std::to_string(p + 3), double(e.pots[p]));
        t::ToAll(out, watchers, reply);
        if (e.street != Street::Showdown)
            TurnUpWhenNoOneCanBet(out, watchers);
        break;
    }
    case DealerEventType::BoardDealt:
    {
        // The flop's three cards under 2 to 7; the turn and river cards alone.
        if (e.cards.size() == 3)
        {
            LegacyDataObject reply = Command(A2L::CmdFlop);
            t::PutCards(reply, 2, e.cards, *m_Words);
            t::ToAll(out, watchers, reply);
        }
        else if (e.cards.size() == 4 || e.cards.size() == 5)
        {
            LegacyDataObject reply = Command(e.cards.size() == 4 ? A2L::CmdTurnCard : m_Words->river);
            t::PutCards(reply, 2, { e.cards.back() }, *m_Words);
            t::ToAll(out, watchers, reply);
        }
        break;
    }
    case DealerEventType::BetReturned:
        m_Outcome.Keep(e);
        m_RunOut.Keep(e);
        // An uncalled bet back as its betting round closes: the seat's chips show it now (a
        // bet reply of no bet writes only the stack).
        if (e.street != Street::Showdown)
            t::ToAll(out, watchers, t::Figures(A2L::CmdBet, e.seat, 0, e.stack));
        break;
    case DealerEventType::HandShown:
    case DealerEventType::PotWon:
        m_Outcome.Keep(e);
        break;
    case DealerEventType::HandEnded:
    {
        auto stackOf = [&](int seat) { return HandOutcome::StackAfter(e, seat); };
        if (m_Outcome.shown.empty())
        {
            // Won without a showdown: the last seat in collects everything.
            int seat = -1;
            int64_t won = 0;
            int64_t back = 0;
            for (const DealerEvent& w : m_Outcome.won)
            {
                (w.type == DealerEventType::BetReturned ? back : won) += w.amount;
                if (w.type == DealerEventType::PotWon)
                    seat = w.seat;
            }
            if (seat >= 0)
            {
                LegacyDataObject reply = Command(m_Words->wonWithoutShowdown);
                t::Put(reply, A2L::Key2, int64_t(seat));
                t::Put(reply, A2L::Key3, stackOf(seat));
                t::Put(reply, A2L::Key4, won);
                t::Put(reply, A2L::Key5, won + back - m_Put[seat]);
                t::ToAll(out, watchers, reply);
            }
        }
        else
        {
            // One winner reply per pot and winner, then the other shown hands.
            std::vector<int> winners;
            for (const DealerEvent& w : m_Outcome.won)
            {
                if (w.type != DealerEventType::PotWon)
                    continue;
                winners.push_back(w.seat);
                auto detail = std::make_shared<LegacyDataObject>();
                t::Put(*detail, A2L::Key2, int64_t(w.pot + 3));
                t::Put(*detail, A2L::Key3, std::to_string(std::max(w.category, 0)));
                t::Put(*detail, A2L::Key4, int64_t(w.seat));
                t::Put(*detail, A2L::Key5, stackOf(w.seat));
                for (const DealerEvent& s : m_Outcome.shown)
                    if (s.seat == w.seat)
                        t::PutCards(*detail, 6, t::Hole(s.cards), *m_Words);
                t::Put(*detail, m_Words->wonKey, w.amount);
                t::Put(*detail, m_Words->secondWinKey, int64_t(0));
                // The best five's names after a four-letter prefix, each after a space.
                std::string best = A2L::KeyBestCards;
                for (Card c : w.best)
                    best += " " + m_Words->CardName(c);
                t::Put(*detail, m_Words->bestKey, best);
                auto winner = [&](int64_t top) {
                    LegacyDataObject reply = Command(m_Words->winner);
                    t::Put(reply, A2L::Key4, top);
                    reply.Put(std::string(A2L::Key2), detail);
                    return reply;
                };
                if (m_Words->table == OlderTable::B)
                {
                    // Table B shows its watcher's balance from the winner reply: one for each.
                    for (const std::string& user : watchers)
                        out.push_back({ user, winner(m_Ledger ? m_Ledger->Balance(user) : int64_t(0)) });
                }
                else
                    t::ToAll(out, watchers, winner(kHouseJackpot)); // the jackpot the table shows after the hand
            }
            auto shown = std::make_shared<LegacyDataObject>();
            int key = 2;
            for (const DealerEvent& s : m_Outcome.shown)
            {
                if (std::find(winners.begin(), winners.end(), s.seat) != winners.end())
                    continue;
                shown->Put(std::to_string(key), double(s.seat));
                t::PutCards(*shown, key + 1, t::Hole(s.cards), *m_Words);
                key += 5;
            }
            if (shown->GetCount() > 0)
            {
                LegacyDataObject reply = Command(m_Words->shownHands);
                reply.Put(std::string(A2L::Key2), shown);
                t::ToAll(out, watchers, reply);
            }
        }
        ClearHand();
        break;
    }
    case DealerEventType::SatOut:
    case DealerEventType::SatBack:
    case DealerEventType::ActionRefused:
        break;
    }
    return out;
}

void TableA2Speaker::ClearHand()
{
    m_Put.clear();
    m_Outcome.Clear();
    m_Hole.clear();
    m_RunOut.Clear();
}

void TableA2Speaker::TurnUpWhenNoOneCanBet(std::vector<LegacySpokenReply>& out, const std::vector<std::string>& watchers)
{
    namespace t = tablea2speaker;
    if (m_Words->table != OlderTable::A2 || !m_RunOut.TurnUpNow())
        return;
    // The showdown's records, every seat in the hand: the same reply the hand's end sends for
    // the hands that did not win.
    auto shown = std::make_shared<LegacyDataObject>();
    int key = 2;
    for (const auto& [seat, cards] : m_Hole)
    {
        shown->Put(std::to_string(key), double(seat));
        t::PutCards(*shown, key + 1, cards, *m_Words);
        key += 5;
    }
    LegacyDataObject reply = Command(m_Words->shownHands);
    reply.Put(std::string(t::A2L::Key2), shown);
    t::ToAll(out, watchers, reply);
}

std::vector<LegacyDataObject> TableA2Speaker::State(const TableDealer& dealer) const
{
    namespace t = tablea2speaker;
    namespace A2L = t::A2L;
    namespace TCL = t::TCL;
    const bool tableB = m_Words->table == OlderTable::B;
    std::vector<LegacyDataObject> out;
    // Table A2's answers name the request they answer; table B's are its snapshot's parts.
    auto answer = [tableB](const char* command) {
        LegacyDataObject reply = Command(command);
        if (tableB)
            t::Put(reply, TCL::KeyCommand, std::string(TCL::CmdTableSnapshot));
        else
            t::Put(reply, A2L::KeyReplyTo, std::string(A2L::CmdTableState));
        return reply;
    };
    for (size_t i = 0; i < dealer.Seats().size(); ++i)
        if (dealer.Seats()[i].occupied)
            out.push_back(Seated(dealer.Seats()[i].name, dealer.Seats()[i].stack, int(i)));
    if (!dealer.InHand())
        return out;
    LegacyDataObject hand = answer(A2L::CmdNewHand);
    t::Put(hand, A2L::Key2, std::to_string(dealer.Button()));
    // Table B moves its dealer button only for a hand number given as a number.
    if (tableB)
        t::Put(hand, A2L::Key4, int64_t(dealer.HandNumber()));
    else
        t::Put(hand, A2L::Key4, std::to_string(dealer.HandNumber()));
    out.push_back(std::move(hand));
    // The board as numbers: rank then suit.
    auto board = std::make_shared<LegacyDataObject>();
    int key = 2;
    for (Card c : dealer.Board())
    {
        board->Put(std::to_string(key++), double(RankNumber(c)));
        board->Put(std::to_string(key++), double(SuitNumber(c)));
    }
    LegacyDataObject boardReply = answer(tableB ? TCL::CmdSnapshotBoard : A2L::CmdStateBoard);
    boardReply.Put(std::string(A2L::Key2), board);
    out.push_back(std::move(boardReply));
    const std::vector<int64_t> pots = dealer.CollectedPots();
    LegacyDataObject potsReply = answer(tableB ? TCL::CmdSnapshotPots : A2L::CmdStatePots);
    t::Put(potsReply, A2L::Key2, int64_t(pots.size()));
    for (size_t p = 0; p < pots.size(); ++p)
        potsReply.Put(std::to_string(p + 3), double(pots[p]));
    out.push_back(std::move(potsReply));
    // Table B draws each seat still in the hand from its bet of the round and its stack (the
    // snapshot's mode lasts until the next hand).
    if (tableB)
        for (size_t i = 0; i < dealer.Seats().size(); ++i)
        {
            const DealerSeat& seat = dealer.Seats()[i];
            if (seat.occupied && seat.inHand && !seat.folded)
                out.push_back(t::Figures(m_Words->blind, int(i), seat.bet, seat.stack));
        }
    return out;
}
} // namespace gameserver
