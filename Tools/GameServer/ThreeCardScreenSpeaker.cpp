/*
 * Turns the dealer's events, one at a time, into replies addressed to the users watching a room,
 * and answers a state request directly from the dealer. Speak builds each event's data with the
 * small helpers below and passes it to TableScreenSpeaker's senders, for all the watchers or for
 * one user. Shown hands, won pots and returned bets are also gathered in m_Outcome and told
 * together when the hand ends, so the events must arrive in the order the dealer made them. State
 * keeps nothing and does not use m_Outcome, so it can be asked at any point of a hand.
 */
#include "Tools/GameServer/ThreeCardScreenSpeaker.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/TableScreenScript.h"

#include <algorithm>

namespace gameserver
{
namespace threecardscreenspeaker
{
namespace lit = GameLiterals::ThreeCardTable;
using ObjectPtr = std::shared_ptr<TypedObject>;
using S = TableScreenSpeaker;

// Takes the dealer's index, which counts from 0, and does the shift to the screen's numbering
// itself: index 3 goes out as seat 4. Callers must not add one beforehand.
ObjectPtr Seat(int seat)
{
    ObjectPtr data = TypedObject::NewInstance();
    data->PutInt(lit::kKeySeat, seat + 1);
    return data;
}

// Shared by the sit-down reply and the state answer, so a player reads the same whether the
// watcher saw him sit down or came in later. The one name fills both the user name and the display
// name.
ObjectPtr Player(int seat, const std::string& name, int64_t chips, int64_t bet)
{
    ObjectPtr player = Seat(seat);
    player->PutText(lit::kKeyUserName, name);
    player->PutText(lit::kKeyDisplayName, name);
    player->PutText(lit::kKeyAvatar, std::string());
    player->PutInt(lit::kKeyState, 0);
    player->PutDouble(lit::kKeyChips, double(chips));
    player->PutDouble(lit::kKeyBet, double(bet));
    player->PutDouble(lit::kKeyWon, 0.0);
    return player;
}

// An empty list still writes the cards key, with an empty array; the third card's reply to the
// other watchers relies on this.
ObjectPtr Cards(int seat, const std::vector<Card>& cards)
{
    ObjectPtr data = Seat(seat);
    data->PutIntArray(lit::kKeyCards, S::CardCodes(cards));
    return data;
}

// Pots go out as 32-bit whole numbers, unlike chips and bets, which go out as doubles. No pots
// give an empty array, not a missing key.
ObjectPtr Pots(const std::vector<int64_t>& amounts)
{
    ObjectPtr data = TypedObject::NewInstance();
    std::vector<int32_t> pots;
    for (int64_t p : amounts)
        pots.push_back(int32_t(p));
    data->PutIntArray(lit::kKeyPots, pots);
    return data;
}
} // namespace threecardscreenspeaker

int32_t ThreeCardScreenSpeaker::ActionCode(ActionKind action)
{
    // The three-card screen labels a seat by its own codes: 4 and 5 only move chips and set the
    // bet to match, 6 is a post (the ante), 7-12 are check, call, raise, bet, all in and fold.
    switch (action)
    {
    case ActionKind::SmallBlind: return 4;
    case ActionKind::BigBlind: return 5;
    case ActionKind::Ante: return 6;
    case ActionKind::Check: return 7;
    case ActionKind::Call: return 8;
    case ActionKind::Raise: return 9;
    case ActionKind::Bet: return 10;
    case ActionKind::AllIn: return 11;
    case ActionKind::Fold: return 12;
    }
    // Reached by a kind the switch does not list. With no default label, a compiler that checks
    // enum switches can point out a kind added later.
    return 0;
}

// The order of the tests decides the code. A free check wins first, without looking at the stack.
// Then a call that takes the whole stack or more gives 11 even where canRaise is set: 500 to call
// with 400 behind is 11. With 50 to call out of 400 the result is 9 or 8, depending on the raise.
int32_t ThreeCardScreenSpeaker::OptionCode(const ActionOptions& o, int64_t stack)
{
    // 7: check only; 8: call only; 9: call and raise; 10: check and bet; 11: all in to call.
    if (o.canCheck)
        return o.canRaise ? 10 : 7;
    if (o.toCall >= stack)
        return 11;
    return o.canRaise ? 9 : 8;
}

// Must be called once for each event, in order, since the replies at the hand's end depend on what
// earlier calls kept. Events the screen has no use for give an empty list.
std::vector<SpokenReply> ThreeCardScreenSpeaker::Speak(const DealerEvent& e, const std::vector<std::string>& watchers)
{
    namespace tc = threecardscreenspeaker;
    namespace lit = tc::lit;
    using S = tc::S;
    std::vector<SpokenReply> out;
    switch (e.type)
    {
    case DealerEventType::Seated:
        S::ToAll(out, watchers, lit::kCmdSitDown, tc::Player(e.seat, e.name, e.amount, 0));
        break;
    case DealerEventType::StoodUp:
    {
        tc::ObjectPtr data = tc::Seat(e.seat);
        data->PutText(lit::kKeyUserName, e.name);
        S::ToAll(out, watchers, lit::kCmdStandUp, data);
        break;
    }
    case DealerEventType::ToppedUp:
    {
        tc::ObjectPtr data = tc::Seat(e.seat);
        data->PutDouble(lit::kKeyChips, double(e.amount));
        S::ToAll(out, watchers, lit::kCmdSeatChips, data);
        break;
    }
    case DealerEventType::HandStarted:
    {
        // HandEnded clears this as well; clearing here keeps a hand that never got that far from
        // leaking its winners into the next one.
        m_Outcome.Clear();
        tc::ObjectPtr data = TypedObject::NewInstance();
        data->PutInt(lit::kKeyDealerSeat, e.seat + 1);
        data->PutInt(lit::kKeyHandNumber, e.handNumber);
        S::ToAll(out, watchers, lit::kCmdHandStart, data);
        break;
    }
    case DealerEventType::HoleCards:
        // The number of cards tells the two deals apart: the first deal goes to its owner alone,
        // and the later one holds all three cards, the first two included.
        if (e.cards.size() < 3)
            S::ToOne(out, watchers, e.name, lit::kCmdMyCards, tc::Cards(e.seat, e.cards));
        else
        {
            // Everyone sees the third card go to the seat; only its owner sees the cards.
            const tc::ObjectPtr own = tc::Cards(e.seat, e.cards);
            const tc::ObjectPtr hidden = tc::Cards(e.seat, {});
            // One reply for each watcher, because the data differs by name. When bob gets his
            // third card, bob is sent three codes, while ann and cy are sent bob's seat with an
            // empty card list.
            for (const std::string& watcher : watchers)
                S::ToOne(out, { watcher }, watcher, lit::kCmdThirdCard, watcher == e.name ? own : hidden);
        }
        break;
    case DealerEventType::TurnStarted:
    {
        // The turn goes to everyone before the options go to the actor, so the actor's screen
        // already knows whose turn it is when the options arrive. Dividing as a double keeps part
        // seconds: 2500 ms is 2.5.
        tc::ObjectPtr turn = tc::Seat(e.seat);
        turn->PutDouble(lit::kKeySeconds, double(m_Rules.turnMs) / 1000.0);
        S::ToAll(out, watchers, lit::kCmdTurnStart, turn);
        tc::ObjectPtr options = TypedObject::NewInstance();
        // For this event the amount is the actor's stack; it both picks the code and goes out as
        // the stack.
        options->PutInt(lit::kKeyType, OptionCode(e.options, e.amount));
        options->PutDouble(lit::kKeyStack, double(e.amount));
        options->PutDouble(lit::kKeyToCall, double(e.options.toCall));
        // A turn with no raise sends no raise range: the check-only buttons (7) offer a raise
        // wherever the range is above 0.
        options->PutDouble(lit::kKeyRaiseMin, e.options.canRaise ? double(e.options.raiseMin) : 0.0);
        options->PutDouble(lit::kKeyRaiseMax, e.options.canRaise ? double(e.options.raiseMax) : 0.0);
        S::ToOne(out, watchers, e.name, lit::kCmdActionOptions, options);
        break;
    }
    case DealerEventType::ActionTaken:
    {
        tc::ObjectPtr data = tc::Seat(e.seat);
        data->PutInt(lit::kKeyType, ActionCode(e.action));
        data->PutDouble(lit::kKeyAmount, double(e.amount));
        S::ToAll(out, watchers, lit::kCmdPlayerAction, data);
        break;
    }
    case DealerEventType::PotsCollected:
        S::ToAll(out, watchers, lit::kCmdCollectBets, tc::Pots(e.pots));
        break;
    case DealerEventType::BetReturned:
        // Kept on every street, so the seat's chips are sent again at the hand's end. At the
        // showdown nothing goes out yet, and the chips wait until after the winners.
        m_Outcome.Keep(e);
        if (e.street != Street::Showdown)
        {
            // An uncalled bet back as its betting round closes: the seat's chips show it now.
            tc::ObjectPtr chips = tc::Seat(e.seat);
            chips->PutDouble(lit::kKeyChips, double(e.stack));
            S::ToAll(out, watchers, lit::kCmdSeatChips, chips);
        }
        break;
    case DealerEventType::HandShown:
    case DealerEventType::PotWon:
        m_Outcome.Keep(e);
        break;
    case DealerEventType::HandEnded:
    {
        // The final stacks are taken from the closing event itself, as the speaker holds no dealer
        // to ask.
        auto stackOf = [&](int seat) { return double(HandOutcome::StackAfter(e, seat)); };
        // A hand won without a showdown has no shown hands; the reveal is then left out and the
        // winners below carry no cards.
        if (!m_Outcome.shown.empty())
        {
            auto hands = TypedArray::NewInstance();
            for (const DealerEvent& s : m_Outcome.shown)
                hands->AddObject(tc::Cards(s.seat, s.cards));
            tc::ObjectPtr reveal = TypedObject::NewInstance();
            reveal->PutArray(lit::kKeyHands, hands);
            S::ToAll(out, watchers, lit::kCmdRevealCards, reveal);
        }
        // Each pot's winners (pots count from 1): the chips taken from it, the win and the
        // stack after the hand; the returned bet only sets its seat's chips.
        auto winners = TypedArray::NewInstance();
        std::vector<int> returned;
        for (const DealerEvent& w : m_Outcome.won)
        {
            // The kept list mixes won pots with returned bets. A returned bet is the player's own
            // money, so it is set aside here and not told as a win.
            if (w.type == DealerEventType::BetReturned)
            {
                returned.push_back(w.seat);
                continue;
            }
            tc::ObjectPtr winner = tc::Seat(w.seat);
            winner->PutInt(lit::kKeyPot, w.pot + 1);
            for (const DealerEvent& s : m_Outcome.shown)
                if (s.seat == w.seat)
                    winner->PutIntArray(lit::kKeyCards, S::CardCodes(s.cards));
            winner->PutDouble(lit::kKeyTaken, double(w.amount));
            winner->PutDouble(lit::kKeyWinAmount, double(w.amount));
            // This is the stack after the whole hand, not after this pot: a seat that wins two
            // pots has two entries with different amounts and the same stack.
            winner->PutDouble(lit::kKeySecondAmount, stackOf(w.seat));
            winners->AddObject(winner);
        }
        tc::ObjectPtr result = TypedObject::NewInstance();
        result->PutArray(GameLiterals::TableScreen::kTextWinners, winners);
        S::ToAll(out, watchers, lit::kCmdWinners, result);
        // A seat that also won a pot gets the same stack here as in its winner entry, so the two
        // replies agree.
        for (int seat : returned)
        {
            tc::ObjectPtr chips = tc::Seat(seat);
            chips->PutDouble(lit::kKeyChips, stackOf(seat));
            S::ToAll(out, watchers, lit::kCmdSeatChips, chips);
        }
        m_Outcome.Clear();
        break;
    }
    case DealerEventType::BoardDealt: // no board in the three-card game
    case DealerEventType::SatOut:
    case DealerEventType::SatBack:
    case DealerEventType::ActionRefused:
        break;
    }
    return out;
}

// The replies are in the order the asker's screen needs them: the table first, then mid-hand the
// asker's own cards and the collected pots. They go to the asker alone.
std::vector<SpokenReply> ThreeCardScreenSpeaker::State(const TableDealer& dealer, const std::string& user)
{
    namespace tc = threecardscreenspeaker;
    namespace lit = tc::lit;
    const TableRules& rules = dealer.Rules();
    tc::ObjectPtr data = TypedObject::NewInstance();
    data->PutInt(lit::kKeySeatCount, rules.seats);
    data->PutDouble(lit::kKeyMinBuyIn, double(rules.minBuyIn));
    data->PutDouble(lit::kKeyMaxBuyIn, double(rules.maxBuyIn));
    // The step is at least 1, so a table without an ante does not send a step of 0; an ante of 10
    // gives 10.
    data->PutDouble(lit::kKeyStepBase, double(std::max<int64_t>(rules.ante, 1)));
    data->PutDouble(lit::kKeyTurnSeconds, double(rules.turnMs) / 1000.0);
    // The auto-rebuy toggles' amounts (the dealer arms the chosen one: DealerScreens).
    std::vector<int32_t> rebuys;
    for (int64_t amount : rules.BuyInChoices())
        rebuys.push_back(int32_t(amount));
    data->PutIntArray(lit::kKeyAutoRebuyAmounts, rebuys);
    auto players = TypedArray::NewInstance();
    // Empty seats are skipped, but the index still counts them, so players at indexes 0 and 4 go
    // out as seats 1 and 5.
    for (size_t i = 0; i < dealer.Seats().size(); ++i)
    {
        const DealerSeat& s = dealer.Seats()[i];
        if (!s.occupied)
            continue;
        tc::ObjectPtr player = tc::Player(int(i), s.name, s.stack, s.bet);
        // A hand under way: each seat in it shows its cards to a player who comes in during the
        // hand, the asker's own face up and everyone else's as backs (code 0, a hidden card).
        if (dealer.InHand() && s.inHand && !s.hole.empty())
            player->PutIntArray(lit::kKeyCards, s.name == user ? tc::S::CardCodes(s.hole) : std::vector<int32_t>(s.hole.size(), 0));
        players->AddObject(player);
    }
    data->PutArray(lit::kKeyPlayers, players);
    data->PutInt(lit::kKeyDealerSeat, dealer.Button() + 1);
    // Between hands the key is left out rather than sent as 0, so its presence tells that a hand
    // is under way.
    if (dealer.InHand())
        data->PutInt(lit::kKeyHandNumber, dealer.HandNumber());
    std::vector<SpokenReply> out = { { user, lit::kCmdTableState, TableScreenScript::Envelope(0, {}, data) } };
    if (!dealer.InHand())
        return out;
    const int seat = dealer.SeatOf(user);
    // A watcher without a seat has a negative index, so that test must come before the seat is
    // looked up. Someone seated but not in this hand is passed over too, and gets the table and
    // the pots without cards.
    if (seat >= 0 && dealer.Seats()[size_t(seat)].inHand && !dealer.Seats()[size_t(seat)].hole.empty())
    {
        const std::vector<Card>& hole = dealer.Seats()[size_t(seat)].hole;
        // The command is chosen by the same count of three as in Speak, so an owner who returns
        // mid-hand gets his cards by the same reply as when they were dealt.
        out.push_back({ user, hole.size() < 3 ? lit::kCmdMyCards : lit::kCmdThirdCard, TableScreenScript::Envelope(0, {}, tc::Cards(seat, hole)) });
    }
    out.push_back({ user, lit::kCmdCollectBets, TableScreenScript::Envelope(0, {}, tc::Pots(dealer.CollectedPots())) });
    return out;
}
} // namespace gameserver
