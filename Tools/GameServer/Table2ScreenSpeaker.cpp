#include "Tools/GameServer/Table2ScreenSpeaker.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/TableScreenScript.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string_view>

namespace gameserver
{
namespace table2screenspeaker
{
namespace lit = GameLiterals::TableViews;
using ObjectPtr = std::shared_ptr<TypedObject>;
using S = TableScreenSpeaker;

ObjectPtr Seat(int seat)
{
    ObjectPtr data = TypedObject::NewInstance();
    data->PutInt(lit::kKeySeat, seat + 1);
    return data;
}

ObjectPtr Player(int seat, const std::string& name, int64_t chips, const std::vector<Card>& cards)
{
    ObjectPtr player = Seat(seat);
    player->PutText(lit::kKeyPlayerName, name);
    player->PutText(lit::kKeyDisplayName, name);
    player->PutText(lit::kKeyAvatar, std::string());
    player->PutInt(lit::kKeyStatus, 0);
    player->PutDouble(lit::kKeyChips, double(chips));
    if (!cards.empty())
        player->PutIntArray(lit::kKeyCards, S::CardCodes(cards));
    return player;
}

// The deal of no seat: cards of the board.
ObjectPtr Board(const std::vector<Card>& cards)
{
    ObjectPtr data = TypedObject::NewInstance();
    data->PutInt(lit::kKeySeat, lit::kBoardSeat);
    data->PutIntArray(lit::kKeyCards, S::CardCodes(cards));
    return data;
}

// The screen's option codes: 2 call or raise, 3 call only, 4 check or bet, 5 all in to call,
// 1 check only.
int32_t OptionCode(const ActionOptions& o, int64_t stack)
{
    if (o.canCheck)
        return o.canRaise ? 4 : 1;
    if (o.toCall >= stack)
        return 5;
    return o.canRaise ? 2 : 3;
}
} // namespace table2screenspeaker

bool Table2ScreenSpeaker::Handles(const std::string& command)
{
    // The table's commands share the prefix of its state request ("t2.").
    const std::string_view state = GameLiterals::TableViews::kCmdTableState;
    const std::string_view prefix = state.substr(0, state.find('.') + 1);
    return command.compare(0, prefix.size(), prefix) == 0;
}

int32_t Table2ScreenSpeaker::ActionCode(ActionKind action)
{
    // The screen reads 1 check, 2 and 3 a forced bet (no bubble), 4 fold, 5 call, 6 raise, 7 bet,
    // 8 all in (9, a shown hand, is not sent).
    switch (action)
    {
    case ActionKind::Check: return 1;
    case ActionKind::SmallBlind:
    case ActionKind::BigBlind: return 2;
    case ActionKind::Ante: return 3;
    case ActionKind::Fold: return 4;
    case ActionKind::Call: return 5;
    case ActionKind::Raise: return 6;
    case ActionKind::Bet: return 7;
    case ActionKind::AllIn: return 8;
    }
    return 0;
}

std::vector<SpokenReply> Table2ScreenSpeaker::Speak(const DealerEvent& e, const std::vector<std::string>& watchers)
{
    namespace t2 = table2screenspeaker;
    namespace lit = t2::lit;
    using S = t2::S;
    std::vector<SpokenReply> out;
    // The hand's hole cards have all gone out (they come one run of events, before its first
    // turn): every watcher who was dealt none is sent the deal of no cards at a seat outside the
    // hand, which flies him a back to each seat dealt in, as the players' own deals do.
    if (m_HoleDealt && !m_WatchersDealt && e.type != DealerEventType::HoleCards)
    {
        m_WatchersDealt = true;
        int outside = 0;
        while (size_t(outside) < m_Hole.size() && !m_Hole[size_t(outside)].empty())
            ++outside;
        for (const std::string& watcher : watchers)
        {
            if (std::find(m_HoleOwners.begin(), m_HoleOwners.end(), watcher) != m_HoleOwners.end())
                continue;
            // A watcher who keeps a seat out of the hand (sitting out) has his own seat named, so
            // that the back flown to it goes again. With every seat dealt in there is no seat to
            // name, and the watchers see the hand bare.
            const auto seated = m_SeatOf.find(watcher);
            const int named = seated != m_SeatOf.end() ? seated->second : outside;
            if (named >= m_Seats)
                continue;
            t2::ObjectPtr deal = t2::Seat(named);
            deal->PutIntArray(lit::kKeyCards, std::vector<int32_t>());
            S::ToOne(out, watchers, watcher, lit::kCmdDeal, deal);
        }
    }
    switch (e.type)
    {
    case DealerEventType::Seated:
        m_SeatOf[e.name] = e.seat;
        S::ToAll(out, watchers, lit::kCmdSitDown, t2::Player(e.seat, e.name, e.amount, {}));
        break;
    case DealerEventType::StoodUp:
    {
        m_SeatOf.erase(e.name);
        t2::ObjectPtr data = t2::Seat(e.seat);
        data->PutText(lit::kKeyUserName, e.name);
        S::ToAll(out, watchers, lit::kCmdStandUp, data);
        break;
    }
    case DealerEventType::ToppedUp:
    {
        t2::ObjectPtr data = t2::Seat(e.seat);
        data->PutText(lit::kKeyUserName, e.name);
        data->PutDouble(lit::kKeyChips, double(e.amount));
        S::ToAll(out, watchers, lit::kCmdStackChanged, data);
        break;
    }
    case DealerEventType::HandStarted:
    {
        m_Outcome.Clear();
        m_Board.clear();
        m_Hole.clear();
        m_HoleOwners.clear();
        m_HoleDealt = m_WatchersDealt = false;
        S::ToAll(out, watchers, lit::kCmdNewHand, TypedObject::NewInstance());
        // The screen's number is the hand's: each new hand shows its own.
        t2::ObjectPtr number = TypedObject::NewInstance();
        number->PutInt(lit::kKeyTableNumber, e.handNumber);
        S::ToAll(out, watchers, lit::kCmdTableNumber, number);
        t2::ObjectPtr data = TypedObject::NewInstance();
        data->PutInt(lit::kKeyDealerSeat, e.seat + 1);
        S::ToAll(out, watchers, lit::kCmdDealerMoved, data);
        break;
    }
    case DealerEventType::HoleCards:
    {
        if (size_t(e.seat) >= m_Hole.size())
            m_Hole.resize(size_t(e.seat) + 1);
        m_Hole[size_t(e.seat)] = e.cards;
        m_HoleOwners.push_back(e.name);
        m_HoleDealt = true;
        t2::ObjectPtr data = t2::Seat(e.seat);
        data->PutIntArray(lit::kKeyCards, S::CardCodes(e.cards));
        S::ToOne(out, watchers, e.name, lit::kCmdDeal, data);
        break;
    }
    case DealerEventType::TurnStarted:
    {
        t2::ObjectPtr turn = t2::Seat(e.seat);
        turn->PutText(lit::kKeyPlayerName, e.name);
        S::ToAll(out, watchers, lit::kCmdTurn, turn);
        t2::ObjectPtr options = TypedObject::NewInstance();
        options->PutInt(lit::kKeyOption, t2::OptionCode(e.options, e.amount));
        options->PutText(lit::kKeyNoteA, std::string());
        options->PutDouble(lit::kKeyActionAmount, double(e.options.toCall));
        options->PutDouble(lit::kKeyRaiseLimitA, double(e.options.canRaise ? e.options.raiseMin : 0));
        options->PutDouble(lit::kKeyRaiseLimitB, double(e.options.canRaise ? e.options.raiseMax : 0));
        S::ToOne(out, watchers, e.name, lit::kCmdYourOptions, options);
        break;
    }
    case DealerEventType::ActionTaken:
    {
        t2::ObjectPtr data = t2::Seat(e.seat);
        data->PutInt(lit::kKeyAction, ActionCode(e.action));
        data->PutDouble(lit::kKeyAmount, double(e.amount));
        data->PutText(lit::kKeyNoteA, std::string());
        data->PutText(lit::kKeyNoteB, std::string());
        S::ToAll(out, watchers, lit::kCmdPlayerAction, data);
        break;
    }
    case DealerEventType::PotsCollected:
    {
        t2::ObjectPtr data = TypedObject::NewInstance();
        std::vector<int32_t> pots;
        for (int64_t p : e.pots)
            pots.push_back(int32_t(p));
        data->PutIntArray(lit::kKeyPots, pots);
        S::ToAll(out, watchers, lit::kCmdPots, data);
        break;
    }
    case DealerEventType::BoardDealt:
    {
        // The street's new cards go to every watcher as the deal of no seat, the board's.
        const std::vector<Card> dealt(e.cards.begin() + std::ptrdiff_t(std::min(m_Board.size(), e.cards.size())), e.cards.end());
        m_Board = e.cards;
        S::ToAll(out, watchers, lit::kCmdDeal, t2::Board(dealt));
        break;
    }
    case DealerEventType::BetReturned:
        m_Outcome.Keep(e);
        if (e.street != Street::Showdown)
        {
            // An uncalled bet back as its betting round closes: the seat's chips show it now.
            t2::ObjectPtr data = t2::Seat(e.seat);
            data->PutText(lit::kKeyUserName, std::string());
            data->PutDouble(lit::kKeyChips, double(e.stack));
            S::ToAll(out, watchers, lit::kCmdStackChanged, data);
        }
        break;
    case DealerEventType::HandShown:
    case DealerEventType::PotWon:
        m_Outcome.Keep(e);
        break;
    case DealerEventType::HandEnded:
    {
        // A shown hand: the seat's two cards, then the board.
        std::map<int, const DealerEvent*> shownBySeat;
        for (const DealerEvent& s : m_Outcome.shown)
            shownBySeat[s.seat] = &s;
        auto shownCards = [&](const DealerEvent& s) {
            std::vector<Card> cards = s.cards;
            cards.insert(cards.end(), m_Board.begin(), m_Board.end());
            return S::CardCodes(cards);
        };
        auto hands = TypedArray::NewInstance();
        for (const DealerEvent& s : m_Outcome.shown)
        {
            t2::ObjectPtr hand = t2::Seat(s.seat);
            hand->PutText(lit::kKeyUserName, std::string());
            hand->PutIntArray(lit::kKeyCards, shownCards(s));
            hands->AddObject(hand);
        }
        // One showdown message a pot (pots count from 1), its winners in the order paid.
        std::map<int, std::vector<const DealerEvent*>> byPot;
        for (const DealerEvent& w : m_Outcome.won)
            if (w.type == DealerEventType::PotWon)
                byPot[w.pot].push_back(&w);
        for (const auto& [pot, winners] : byPot)
        {
            int64_t taken = 0;
            auto list = TypedArray::NewInstance();
            for (const DealerEvent* w : winners)
            {
                taken += w->amount;
                t2::ObjectPtr winner = t2::Seat(w->seat);
                winner->PutText(lit::kKeyUserName, std::string());
                winner->PutDouble(lit::kKeyWon, double(w->amount));
                winner->PutDouble(lit::kKeyResultAmount, double(HandOutcome::StackAfter(e, w->seat)));
                auto shown = shownBySeat.find(w->seat);
                if (shown != shownBySeat.end())
                {
                    winner->PutInt(lit::kKeyHandRank, shown->second->category);
                    winner->PutIntArray(lit::kKeyCards, shownCards(*shown->second));
                    winner->PutText(lit::kKeyHandText, std::string());
                    winner->PutIntArray(lit::kKeyBestCards, S::CardCodes(w->best));
                    winner->PutIntArray(lit::kKeyKickers, std::vector<int32_t>());
                }
                list->AddObject(winner);
            }
            t2::ObjectPtr data = TypedObject::NewInstance();
            data->PutInt(lit::kKeyPotIndex, pot + 1);
            data->PutDouble(lit::kKeyPotTaken, double(taken));
            data->PutDouble(lit::kKeyPotRest, 0.0);
            data->PutArray(lit::kKeyWinners, list);
            data->PutArray(lit::kKeyHands, hands);
            S::ToAll(out, watchers, lit::kCmdShowdown, data);
        }
        // Every seat's stack as the hand left it (a returned bet, the pots paid): the screen's
        // own sums of the actions and awards cannot know what came back.
        for (size_t seat = 0; seat < e.stacks.size(); ++seat)
        {
            if (seat >= m_Hole.size() || m_Hole[seat].empty())
                continue;
            t2::ObjectPtr data = t2::Seat(int(seat));
            data->PutText(lit::kKeyUserName, std::string());
            data->PutDouble(lit::kKeyChips, double(e.stacks[seat]));
            S::ToAll(out, watchers, lit::kCmdStackChanged, data);
        }
        m_Outcome.Clear();
        break;
    }
    case DealerEventType::SatOut:
    case DealerEventType::SatBack:
    case DealerEventType::ActionRefused:
        break;
    }
    return out;
}

std::vector<SpokenReply> Table2ScreenSpeaker::MidHandBacks(const TableDealer& dealer, const std::string& user)
{
    namespace t2 = table2screenspeaker;
    namespace lit = t2::lit;
    // The state's entries can carry only faces (a code of no card hides its slot), and a deal
    // flies a back to every seat shown with chips, then gives the seat it names its cards. So
    // the seats still holding cards are seated first, alone, each as a sit-down, and the deal
    // that follows names a seat outside the hand with no cards: the backs land on those seats
    // only, and the state then seats the rest (folded, sat since the deal) without any. The
    // asker's own seat stays out of it: the state shows his cards face up, which a back landing
    // later would turn down. At the showdown every hand still in is about to be shown.
    const std::vector<DealerSeat>& seats = dealer.Seats();
    if (!dealer.InHand() || dealer.CurrentStreet() == Street::Showdown)
        return {};
    std::vector<int> holding;
    int named = -1;
    for (size_t i = 0; i < seats.size(); ++i)
    {
        const DealerSeat& seat = seats[i];
        const bool own = seat.occupied && seat.name == user;
        if (seat.occupied && !own && seat.inHand && !seat.folded && seat.stack > 0)
            holding.push_back(int(i));
        else if (!own && named < 0)
            named = int(i);
    }
    std::vector<SpokenReply> out;
    if (holding.empty() || named < 0)
        return out;
    for (int seat : holding)
        out.push_back({ user, lit::kCmdSitDown, TableScreenScript::Envelope(0, {}, t2::Player(seat, seats[size_t(seat)].name, seats[size_t(seat)].stack, {})) });
    t2::ObjectPtr deal = t2::Seat(named);
    deal->PutIntArray(lit::kKeyCards, std::vector<int32_t>());
    out.push_back({ user, lit::kCmdDeal, TableScreenScript::Envelope(0, {}, deal) });
    return out;
}

std::vector<SpokenReply> Table2ScreenSpeaker::State(const TableDealer& dealer, const std::string& tableName, const std::string& user)
{
    namespace t2 = table2screenspeaker;
    namespace lit = t2::lit;
    const TableRules& rules = dealer.Rules();
    t2::ObjectPtr data = TypedObject::NewInstance();
    data->PutText(lit::kKeyTableName, tableName);
    data->PutInt(lit::kKeyTurnTime, int32_t(rules.turnMs / 1000));
    data->PutInt(lit::kKeySeatCount, rules.seats);
    // The number of the hand in play or last played (the first before any).
    data->PutInt(lit::kKeyTableNumber, std::max(1, dealer.HandNumber()));
    data->PutBool(lit::kKeyTableFlag, false);
    data->PutDouble(lit::kKeyMinBuyIn, double(rules.minBuyIn));
    data->PutDouble(lit::kKeyMaxBuyIn, double(rules.maxBuyIn));
    // The stake is the big blind; the four limits the blinds and the buy-ins.
    data->PutDouble(lit::kKeyStake, double(rules.bigBlind));
    data->PutInt(lit::kKeyDealerSeat, dealer.Button() + 1);
    t2::ObjectPtr limits = TypedObject::NewInstance();
    limits->PutDouble(lit::kKeyLimitA, double(rules.smallBlind));
    limits->PutDouble(lit::kKeyLimitB, double(rules.bigBlind));
    limits->PutDouble(lit::kKeyLimitC, double(rules.minBuyIn));
    limits->PutDouble(lit::kKeyLimitD, double(rules.maxBuyIn));
    data->PutObject(lit::kKeyLimits, limits);
    auto players = TypedArray::NewInstance();
    for (size_t i = 0; i < dealer.Seats().size(); ++i)
    {
        const DealerSeat& seat = dealer.Seats()[i];
        if (!seat.occupied)
            continue;
        const bool own = seat.name == user && dealer.InHand() && seat.inHand;
        players->AddObject(t2::Player(int(i), seat.name, seat.stack, own ? seat.hole : std::vector<Card>()));
    }
    data->PutArray(lit::kKeyPlayers, players);
    std::vector<SpokenReply> out = MidHandBacks(dealer, user);
    out.push_back({ user, lit::kCmdTableState, TableScreenScript::Envelope(0, {}, data) });
    if (dealer.InHand())
    {
        t2::ObjectPtr pots = TypedObject::NewInstance();
        std::vector<int32_t> amounts;
        for (int64_t p : dealer.CollectedPots())
            amounts.push_back(int32_t(p));
        pots->PutIntArray(lit::kKeyPots, amounts);
        out.push_back({ user, lit::kCmdPots, TableScreenScript::Envelope(0, {}, pots) });
        if (!dealer.Board().empty())
            out.push_back({ user, lit::kCmdDeal, TableScreenScript::Envelope(0, {}, t2::Board(dealer.Board())) });
    }
    return out;
}
} // namespace gameserver
