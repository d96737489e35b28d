/*
 * Turns the dealer's events, one at a time, into addressed replies: Speak builds a data object,
 * wraps it in an envelope and queues one entry for each recipient. Hole cards, pots, shown hands
 * and wins are also kept in members, because later events of the same hand need them and do not
 * carry them. One speaker object must therefore hear a hand's events in the order the dealer
 * raised them. State uses none of that memory and reads the dealer directly.
 */
#include "Tools/GameServer/TableScreenSpeaker.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/Dealer/HandEvaluator.h"
#include "Tools/GameServer/TableScreenScript.h"

#include <algorithm>

namespace gameserver
{
namespace tablescreenspeaker
{
namespace lit = GameLiterals::TableScreen;
using ObjectPtr = std::shared_ptr<TypedObject>;

// Starts a reply about one seat with the seat already in wire form: dealer seat 0 goes out as 1.
// Every call gives a new object, so callers can add their own keys to it.
ObjectPtr SeatOnly(int seat)
{
    ObjectPtr data = TypedObject::NewInstance();
    data->PutInt(lit::kKeySeat, seat + 1);
    return data;
}
} // namespace tablescreenspeaker

std::vector<int32_t> TableScreenSpeaker::CardCodes(const std::vector<Card>& cards)
{
    std::vector<int32_t> codes;
    for (Card c : cards)
        codes.push_back(CardCode(c));
    return codes;
}

void TableScreenSpeaker::ToAll(std::vector<SpokenReply>& out, const std::vector<std::string>& watchers, const char* command,
                               const std::shared_ptr<TypedObject>& data)
{
    // One envelope is shared by every reply queued here, so changing the params of one watcher's
    // reply would change them for the others too.
    const std::shared_ptr<TypedObject> envelope = TableScreenScript::Envelope(0, {}, data);
    for (const std::string& user : watchers)
        out.push_back({ user, command, envelope });
}

void TableScreenSpeaker::ToOne(std::vector<SpokenReply>& out, const std::vector<std::string>& watchers, const std::string& user,
                               const char* command, const std::shared_ptr<TypedObject>& data)
{
    // A name that is not among the watchers gets nothing, silently. This keeps a bot's hole cards
    // and options from going out, as long as the caller leaves bots off the list.
    if (std::find(watchers.begin(), watchers.end(), user) != watchers.end())
        out.push_back({ user, command, TableScreenScript::Envelope(0, {}, data) });
}

int32_t TableScreenSpeaker::CardCode(Card card)
{
    // Suit and rank both start at 0 in a Card. Rank 12 of suit 0 gives 1 * 100000 + 12 + 2 =
    // 100014; rank 11 of suit 3 gives 400013.
    return (CardSuit(card) + 1) * 100000 + CardRank(card) + 2;
}

int32_t TableScreenSpeaker::ActionCode(ActionKind action)
{
    switch (action)
    {
    case ActionKind::Ante: return 1;
    case ActionKind::SmallBlind:
    case ActionKind::BigBlind: return 2;
    case ActionKind::Check: return 4;
    case ActionKind::Call: return 5;
    case ActionKind::Raise: return 6;
    case ActionKind::Bet: return 7;
    case ActionKind::AllIn: return 8;
    case ActionKind::Fold: return 9;
    }
    // Reached only by a value without a case above; no listed action uses 0.
    return 0;
}

// The order of the tests decides the code. A free check comes first, so the stack matters only
// when there is something to call. A call that takes the whole stack comes next and wins over
// canRaise: 300 to call with 300 left gives 5. With 20 to call and 1000 left the answer is 2 if a
// raise is allowed and 3 if not.
int32_t TableScreenSpeaker::OptionCode(const ActionOptions& o, int64_t stack)
{
    if (o.canCheck)
        return o.canRaise ? 4 : 1;
    if (o.toCall >= stack)
        return 5;
    return o.canRaise ? 2 : 3;
}

std::vector<SpokenReply> TableScreenSpeaker::Speak(const DealerEvent& e, const std::vector<std::string>& watchers)
{
    namespace ts = tablescreenspeaker;
    namespace lit = ts::lit;
    std::vector<SpokenReply> out;
    switch (e.type)
    {
    case DealerEventType::Seated:
    {
        ts::ObjectPtr data = TypedObject::NewInstance();
        data->PutText(lit::kKeyUserName, e.name);
        data->PutText(lit::kKeyDisplayName, e.name);
        data->PutText(lit::kKeyAvatar, std::string());
        data->PutInt(lit::kKeySeat, e.seat + 1);
        // Chip amounts travel as doubles, which hold whole numbers exactly up to 2^53.
        data->PutDouble(lit::kKeyChips, double(e.amount));
        ToAll(out, watchers, lit::kCmdSitDown, data);
        break;
    }
    case DealerEventType::StoodUp:
    case DealerEventType::SatBack:
    {
        ts::ObjectPtr data = ts::SeatOnly(e.seat);
        data->PutText(lit::kKeyPlayerName, e.name);
        ToAll(out, watchers, e.type == DealerEventType::StoodUp ? lit::kCmdStandUp : lit::kCmdSitBack, data);
        break;
    }
    case DealerEventType::ToppedUp:
    {
        ts::ObjectPtr data = ts::SeatOnly(e.seat);
        // The amount is sent as the seat's new total, not as the chips added: 300 bought on top of
        // 500 shows as 800.
        data->PutDouble(lit::kKeyChips, double(e.amount));
        ToAll(out, watchers, lit::kCmdPlayerChips, data);
        break;
    }
    case DealerEventType::HandStarted:
    {
        // Forgets the previous hand before any card of this one arrives, so an old winner or hole
        // card cannot turn up in the new hand's replies.
        m_Outcome.Clear();
        m_Hole.clear();
        m_RunOut.Clear();
        ts::ObjectPtr hand = TypedObject::NewInstance();
        hand->PutInt(lit::kKeyHandNumber, e.handNumber);
        ToAll(out, watchers, lit::kCmdClearTable, TypedObject::NewInstance());
        ts::ObjectPtr marker = TypedObject::NewInstance();
        // For this event the seat is the dealer button's, not a player's who acted.
        marker->PutInt(lit::kKeyNewDealerSeat, e.seat + 1);
        ToAll(out, watchers, lit::kCmdDealerSeat, marker);
        ToAll(out, watchers, lit::kCmdHandStart, hand);
        break;
    }
    case DealerEventType::HoleCards:
    {
        // The owner's only.
        ts::ObjectPtr data = ts::SeatOnly(e.seat);
        data->PutIntArray(lit::kKeyCards, CardCodes(e.cards));
        ToOne(out, watchers, e.name, lit::kCmdSeatCards, data);
        // Kept whether or not the owner is watching, bots included: turning hands up, best-hand
        // notes and rebuy offers all take the cards or the name from here.
        m_Hole[e.seat] = e;
        m_RunOut.Keep(e);
        break;
    }
    case DealerEventType::TurnStarted:
    {
        ToAll(out, watchers, lit::kCmdTurnStart, ts::SeatOnly(e.seat));
        ts::ObjectPtr data = TypedObject::NewInstance();
        // In this event the amount is the stack of the player to act, which OptionCode compares
        // with the sum to call.
        data->PutInt(lit::kKeyOptionType, OptionCode(e.options, e.amount));
        data->PutDouble(lit::kKeyActionAmount, double(e.options.toCall));
        data->PutDouble(lit::kKeyRaiseMin, double(e.options.raiseMin));
        data->PutDouble(lit::kKeyRaiseMax, double(e.options.raiseMax));
        ToOne(out, watchers, e.name, lit::kCmdActionOptions, data);
        break;
    }
    case DealerEventType::ActionTaken:
    {
        // The run-out watch has to hear each action before the pots of that round are collected,
        // since that is when it is asked whether to turn the hands up.
        m_RunOut.Keep(e);
        ts::ObjectPtr data = ts::SeatOnly(e.seat);
        data->PutInt(lit::kKeyAction, ActionCode(e.action));
        data->PutDouble(lit::kKeyAmount, double(e.amount));
        ToAll(out, watchers, lit::kCmdPlayerAction, data);
        break;
    }
    case DealerEventType::PotsCollected:
    {
        ts::ObjectPtr data = TypedObject::NewInstance();
        std::vector<int32_t> pots;
        for (int64_t p : e.pots)
            pots.push_back(int32_t(p));
        data->PutIntArray(lit::kKeyPots, pots);
        ToAll(out, watchers, lit::kCmdCollectPots, data);
        // Each collection replaces the list whole, so the hand's end finds the last one, in full
        // 64-bit amounts.
        m_Pots = e.pots;
        // A betting round that leaves nobody able to bet turns the hands up before the board
        // runs out: the seat-cards reply, which shows a seat's cards, to every watcher but the
        // owner, who holds them face up already.
        if (e.street != Street::Showdown && m_RunOut.TurnUpNow())
            for (const auto& [seat, hole] : m_Hole)
            {
                // Folding does not remove a seat from m_Hole, so the watch's own set decides who
                // is still in. If three were dealt in, one folded and two are all in, two hands
                // are turned up.
                if (m_RunOut.in.count(seat) == 0)
                    continue;
                ts::ObjectPtr shown = ts::SeatOnly(seat);
                shown->PutIntArray(lit::kKeyCards, CardCodes(hole.cards));
                for (const std::string& user : watchers)
                    if (user != hole.name)
                        out.push_back({ user, lit::kCmdSeatCards, TableScreenScript::Envelope(0, {}, shown) });
            }
        break;
    }
    case DealerEventType::BoardDealt:
    {
        ts::ObjectPtr data = TypedObject::NewInstance();
        data->PutIntArray(lit::kKeyBoardCards, CardCodes(e.cards));
        ToAll(out, watchers, lit::kCmdBoardCards, data);
        // Each player still holding cards hears his best five so far, alone.
        for (const auto& [seat, hole] : m_Hole)
        {
            std::vector<Card> cards = hole.cards;
            cards.insert(cards.end(), e.cards.begin(), e.cards.end());
            // Two hole cards make 5, 6 or 7 with a board of 3, 4 or 5. Any other total is skipped,
            // so BestFive always has at least five cards to fill the array.
            if (cards.size() < 5 || cards.size() > 7)
                continue;
            Card best[5];
            const HandValue value = HandEvaluator::BestFive(cards.data(), int(cards.size()), best);
            ts::ObjectPtr note = ts::SeatOnly(seat);
            note->PutInt(lit::kKeyHandRank, ValueCategory(value));
            note->PutIntArray(lit::kKeyBestCards, CardCodes(std::vector<Card>(best, best + 5)));
            ToOne(out, watchers, hole.name, lit::kCmdBestHand, note);
        }
        break;
    }
    case DealerEventType::BetReturned:
        // Fed to the watch before the street is tested, so it hears of a returned bet in both
        // cases.
        m_RunOut.Keep(e);
        if (e.street == Street::Showdown)
        {
            m_Outcome.Keep(e);
            break;
        }
        {
            // An uncalled bet back as its betting round closes: the seat's chips show it now,
            // and the hand's result does not hand it back a second time.
            ts::ObjectPtr data = ts::SeatOnly(e.seat);
            // The seat's whole stack, not the sum returned, because this reply sets the chips
            // shown at the seat.
            data->PutDouble(lit::kKeyChips, double(e.stack));
            ToAll(out, watchers, lit::kCmdPlayerChips, data);
        }
        break;
    case DealerEventType::HandShown:
    case DealerEventType::PotWon:
        // Nothing is spoken yet: the results are built at the hand's end, whose event brings the
        // final stacks.
        m_Outcome.Keep(e);
        break;
    case DealerEventType::HandEnded:
    {
        // One result per pot, its winners and every shown hand; the returned bet rides with
        // the first. The screen numbers its pots from 1, as the pots reply lists them.
        for (size_t p = 0; p < std::max<size_t>(m_Pots.size(), 1); ++p)
        {
            // With no pots collected the loop still runs once, with a pot amount of 0, so a
            // returned bet and the shown hands still go out.
            ts::ObjectPtr data = TypedObject::NewInstance();
            data->PutInt(lit::kKeyPot, int32_t(p) + 1);
            data->PutDouble(lit::kKeyPotAmount, p < m_Pots.size() ? double(m_Pots[p]) : 0.0);
            auto winners = TypedArray::NewInstance();
            for (const DealerEvent& w : m_Outcome.won)
            {
                const bool returned = w.type == DealerEventType::BetReturned;
                // A returned bet belongs to no pot and is taken only when p is 0; a win is taken
                // only at its own pot. With two pots, a win of pot index 1 and a returned bet, the
                // first result lists the return and the second the win.
                if (returned ? p != 0 : size_t(w.pot) != p)
                    continue;
                ts::ObjectPtr entry = ts::SeatOnly(w.seat);
                entry->PutDouble(lit::kKeyWinAmount, double(w.amount));
                // Taken from the hand's final event rather than from the win, so a seat that wins
                // two pots shows the same final stack in both results.
                entry->PutDouble(lit::kKeyWinChips, double(HandOutcome::StackAfter(e, w.seat)));
                // A win with a negative category gets only its amount and chips, with no rank and
                // no cards.
                if (returned)
                    entry->PutBool(lit::kKeyReturned, true);
                else if (w.category >= 0)
                {
                    entry->PutInt(lit::kKeyHandRank, w.category);
                    for (const DealerEvent& s : m_Outcome.shown)
                        if (s.seat == w.seat)
                            entry->PutIntArray(lit::kKeyCards, CardCodes(s.cards));
                    entry->PutIntArray(lit::kKeyBestCards, CardCodes(w.best));
                }
                winners->AddObject(entry);
            }
            data->PutArray(lit::kTextWinners, winners);
            auto shown = TypedArray::NewInstance();
            for (const DealerEvent& s : m_Outcome.shown)
            {
                ts::ObjectPtr hand = ts::SeatOnly(s.seat);
                hand->PutIntArray(lit::kKeyCards, CardCodes(s.cards));
                shown->AddObject(hand);
            }
            data->PutArray(lit::kKeyShownHands, shown);
            ToAll(out, watchers, lit::kCmdHandResult, data);
        }
        // A player left without chips is offered a rebuy.
        for (const auto& [seat, hole] : m_Hole)
            if (size_t(seat) < e.stacks.size() && e.stacks[size_t(seat)] == 0)
            {
                // Only seats dealt into this hand are looked at, and the bounds check comes before
                // the stack is read. ToOne drops the offer for a name that is not watching.
                ts::ObjectPtr offer = TypedObject::NewInstance();
                offer->PutInt(lit::kKeyRebuySeconds, kRebuySeconds);
                ToOne(out, watchers, hole.name, lit::kCmdRebuyOffer, offer);
            }
        // Cleared last, because the results above read the outcome and the pots, and the rebuy
        // offers take their names from m_Hole.
        m_Outcome.Clear();
        m_Pots.clear();
        m_Hole.clear();
        m_RunOut.Clear();
        break;
    }
    case DealerEventType::SatOut:
    case DealerEventType::ActionRefused:
        break;
    }
    return out;
}
} // namespace gameserver

namespace gameserver
{
// Shows the dealer as it stands now, which may be ahead of events not yet spoken. The replies go
// to the asking user without a check against any watcher list.
std::vector<SpokenReply> TableScreenSpeaker::State(const TableDealer& dealer, const std::string& tableName, const std::string& user)
{
    namespace ts = tablescreenspeaker;
    namespace lit = ts::lit;
    const TableRules& rules = dealer.Rules();
    ts::ObjectPtr data = TypedObject::NewInstance();
    data->PutText(lit::kKeyTableName, tableName);
    // Whole seconds, rounded down: 1500 ms is sent as 1.
    data->PutInt(lit::kKeyTurnSeconds, int32_t(rules.turnMs / 1000));
    data->PutInt(lit::kKeySeatCount, rules.seats);
    data->PutInt(lit::kKeyHandNumber, dealer.HandNumber());
    data->PutDouble(lit::kKeyMinBuyIn, double(rules.minBuyIn));
    data->PutDouble(lit::kKeyMaxBuyIn, double(rules.maxBuyIn));
    data->PutDouble(lit::kKeyTitleValueA, double(rules.smallBlind));
    data->PutDouble(lit::kKeyTitleValueB, double(rules.bigBlind));
    data->PutDouble(lit::kKeyTitleValueC, double(rules.ante));
    data->PutInt(lit::kKeyDealerSeat, dealer.Button() + 1);
    std::vector<int32_t> pots;
    for (int64_t p : dealer.CollectedPots())
        pots.push_back(int32_t(p));
    data->PutIntArray(lit::kKeyPots, pots);
    auto players = TypedArray::NewInstance();
    for (size_t i = 0; i < dealer.Seats().size(); ++i)
    {
        const DealerSeat& s = dealer.Seats()[i];
        if (!s.occupied)
            continue;
        // Each entry has a cards key, but the list is empty for other players, and between hands
        // for the asker too.
        ts::ObjectPtr player = TypedObject::NewInstance();
        player->PutText(lit::kKeyUserName, s.name);
        player->PutText(lit::kKeyDisplayName, s.name);
        player->PutText(lit::kKeyAvatar, std::string());
        // Empty seats are skipped but still counted, so players at indexes 0 and 2 go out as seats
        // 1 and 3.
        player->PutInt(lit::kKeySeat, int32_t(i) + 1);
        player->PutDouble(lit::kKeyChips, double(s.stack));
        player->PutDouble(lit::kKeyBet, double(s.bet));
        // Nobody else's cards before the showdown.
        player->PutIntArray(lit::kKeyCards, dealer.InHand() && s.name == user ? CardCodes(s.hole) : std::vector<int32_t>{});
        players->AddObject(player);
    }
    data->PutArray(lit::kKeyPlayers, players);
    // Limits and blinds go out as empty objects; the blinds and the ante travel in the three title
    // values above.
    data->PutObject(lit::kKeyLimits, TypedObject::NewInstance());
    data->PutObject(lit::kKeyBlinds, TypedObject::NewInstance());
    ts::ObjectPtr board = TypedObject::NewInstance();
    board->PutIntArray(lit::kKeyBoardCards, CardCodes(dealer.Board()));
    // The snapshot comes before the board, and the board reply is sent even when no board card has
    // been dealt.
    return { { user, lit::kCmdTableState, TableScreenScript::Envelope(0, {}, data) },
             { user, lit::kCmdBoardCards, TableScreenScript::Envelope(0, {}, board) } };
}
} // namespace gameserver
