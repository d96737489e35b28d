#include "Tools/GameServer/TableHandScript.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace gameserver
{
namespace tablehandscript_detail
{
namespace lit = GameLiterals::TableScreen;
using ObjectPtr = std::shared_ptr<TypedObject>;

// The options code of a turn with nothing to call (check, bet or fold).
constexpr int32_t kOptionCheckOrBet = 1;
// The action codes of the action reply: the blinds, the scripted players' calls, the user's fold.
constexpr int32_t kActionBlind = 2;
constexpr int32_t kActionCall = 5;
constexpr int32_t kActionFold = 9;

// The reply's status; -1 when it carries none.
int32_t StatusOf(const TableScreenReply& reply)
{
    return reply.params && reply.params->ContainsKey(lit::kKeyStatus) ? reply.params->GetInt(lit::kKeyStatus) : -1;
}

ObjectPtr DataOf(const TableScreenReply& reply)
{
    return reply.params && reply.params->ContainsKey(lit::kKeyData) ? reply.params->GetObject(lit::kKeyData) : nullptr;
}

TableScreenReply Reply(const char* command, ObjectPtr data)
{
    return { command, TableScreenScript::Envelope(0, {}, std::move(data)) };
}

ObjectPtr SeatHand(int32_t seat, const std::vector<int32_t>& cards)
{
    ObjectPtr hand = TypedObject::NewInstance();
    hand->PutInt(lit::kKeySeat, seat);
    hand->PutIntArray(lit::kKeyCards, cards);
    return hand;
}
} // namespace tablehandscript_detail

namespace ths = tablehandscript_detail;

const std::vector<int32_t>& TableHandScript::HoleCodes()
{
    // The ace and the king of suit 2.
    static const std::vector<int32_t> codes = { TableScreenScript::CardCode(2, 14), TableScreenScript::CardCode(2, 13) };
    return codes;
}

const std::vector<int32_t>& TableHandScript::FullBoardCodes()
{
    static const std::vector<int32_t> codes = [] {
        std::vector<int32_t> board = TableScreenScript::BoardCodes();
        board.push_back(TableScreenScript::CardCode(1, 13)); // the king of suit 1
        board.push_back(TableScreenScript::CardCode(3, 2));  // the two of suit 3
        return board;
    }();
    return codes;
}

const std::vector<int32_t>& TableHandScript::ScriptedCodes(int32_t seat)
{
    static const std::vector<int32_t> first = { TableScreenScript::CardCode(4, 10), TableScreenScript::CardCode(4, 9) };
    static const std::vector<int32_t> second = { TableScreenScript::CardCode(1, 5), TableScreenScript::CardCode(2, 4) };
    return seat == TableScreenScript::kScriptedSeats[0] ? first : second;
}

const std::vector<int32_t>& TableHandScript::UserBestCodes()
{
    static const std::vector<int32_t> codes = { TableScreenScript::CardCode(1, 14), TableScreenScript::CardCode(2, 14),
                                                TableScreenScript::CardCode(1, 13), TableScreenScript::CardCode(2, 13),
                                                TableScreenScript::CardCode(3, 12) };
    return codes;
}

const std::vector<int32_t>& TableHandScript::ScriptedBestCodes()
{
    // Ace high: the board's ace, king, queen, then the first player's ten and nine.
    static const std::vector<int32_t> codes = { TableScreenScript::CardCode(1, 14), TableScreenScript::CardCode(1, 13),
                                                TableScreenScript::CardCode(3, 12), TableScreenScript::CardCode(4, 10),
                                                TableScreenScript::CardCode(4, 9) };
    return codes;
}

std::vector<TableScreenReply> TableHandScript::Follow(const std::string& user, const std::string& command, const std::vector<TableScreenReply>& answers,
                                                      Clock::time_point now)
{
    namespace lit = ths::lit;
    // The first answer is the request's own (a balance reply may follow it).
    if (answers.empty() || ths::StatusOf(answers.front()) != 0)
        return {};
    const ths::ObjectPtr data = ths::DataOf(answers.front());
    if (!data)
        return {};
    if (command == lit::kCmdSitDown)
        return Deal(user, *data);
    auto hand = m_Hands.find(user);
    if (command != lit::kCmdPlayerAction || hand == m_Hands.end())
        return {};
    const bool folded = data->ContainsKey(lit::kKeyAction) && data->GetInt(lit::kKeyAction) == ths::kActionFold;
    const double bet = folded || !data->ContainsKey(lit::kKeyAmount) ? 0.0 : data->GetDouble(lit::kKeyAmount);
    const Hand ended = hand->second;
    m_Hands.erase(hand);
    // The user wins the scripted hand unless folding, which loses the big blind.
    const double in = TableScreenScript::kBigBlind + bet;
    m_Settled[user] = folded ? ended.chips - TableScreenScript::kBigBlind : ended.chips - in + (kScriptedBet * 2.0 + in);
    for (TableScreenReply& reply : Showdown(ended, folded, bet))
        m_Queue.push_back({ now + kShowdownDelay, { user, std::move(reply) } });
    return {};
}

std::optional<double> TableHandScript::TakeSettled(const std::string& user)
{
    auto settled = m_Settled.find(user);
    if (settled == m_Settled.end())
        return std::nullopt;
    const double chips = settled->second;
    m_Settled.erase(settled);
    return chips;
}

std::vector<TableHandPush> TableHandScript::TakeDue(Clock::time_point now)
{
    std::vector<TableHandPush> due;
    auto at = m_Queue.begin();
    while (at != m_Queue.end() && at->due <= now)
        due.push_back(std::move((at++)->push));
    m_Queue.erase(m_Queue.begin(), at);
    return due;
}

TableHandScript::BlindSeats TableHandScript::BlindsFor(int32_t userSeat)
{
    // Round the table in seat order, the user third: the big blind, so the button is the seat
    // after him and the small blind the one before.
    std::vector<int32_t> seats = { TableScreenScript::kScriptedSeats[0], TableScreenScript::kScriptedSeats[1], userSeat };
    std::sort(seats.begin(), seats.end());
    const size_t user = size_t(std::find(seats.begin(), seats.end(), userSeat) - seats.begin());
    return { seats[(user + 1) % 3], seats[(user + 2) % 3] };
}

std::vector<TableScreenReply> TableHandScript::Deal(const std::string& user, const TypedObject& seated)
{
    namespace lit = ths::lit;
    Hand hand;
    hand.seat = seated.GetInt(lit::kKeySeat);
    hand.chips = seated.GetDouble(lit::kKeyChips);
    m_Hands[user] = hand;
    const BlindSeats seats = BlindsFor(hand.seat);
    ths::ObjectPtr start = TypedObject::NewInstance();
    start->PutInt(lit::kKeyHandNumber, kHandNumber);
    ths::ObjectPtr marker = TypedObject::NewInstance();
    marker->PutInt(lit::kKeyNewDealerSeat, seats.dealer);
    ths::ObjectPtr turn = TypedObject::NewInstance();
    turn->PutInt(lit::kKeySeat, hand.seat);
    ths::ObjectPtr options = TypedObject::NewInstance();
    options->PutInt(lit::kKeyOptionType, ths::kOptionCheckOrBet);
    options->PutDouble(lit::kKeyActionAmount, 0.0);
    options->PutDouble(lit::kKeyRaiseMin, kRaiseMinimum);
    options->PutDouble(lit::kKeyRaiseMax, hand.chips - TableScreenScript::kBigBlind);
    // The table is cleared first: the snapshot's board, bets and results belong to the hand before,
    // and a new hand opens on an empty felt.
    std::vector<TableScreenReply> replies = { ths::Reply(lit::kCmdClearTable, TypedObject::NewInstance()), ths::Reply(lit::kCmdDealerSeat, marker),
                                              ths::Reply(lit::kCmdHandStart, start), ths::Reply(lit::kCmdSeatCards, ths::SeatHand(hand.seat, HoleCodes())) };
    // The table's blinds (the small one the scripted player's after the button, the big one the
    // user's), the button's call of the big blind and the small blind's call of the rest: the
    // user's turn has nothing to call.
    const std::pair<int32_t, int32_t> steps[] = { { seats.smallBlind, ths::kActionBlind }, { hand.seat, ths::kActionBlind }, { seats.dealer, ths::kActionCall },
                                                  { seats.smallBlind, ths::kActionCall } };
    const double amounts[] = { TableScreenScript::kSmallBlind, TableScreenScript::kBigBlind, TableScreenScript::kBigBlind,
                               TableScreenScript::kBigBlind - TableScreenScript::kSmallBlind };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        ths::ObjectPtr bet = TypedObject::NewInstance();
        bet->PutInt(lit::kKeyAction, steps[i].second);
        bet->PutInt(lit::kKeySeat, steps[i].first);
        bet->PutDouble(lit::kKeyAmount, amounts[i]);
        replies.push_back(ths::Reply(lit::kCmdPlayerAction, bet));
    }
    replies.push_back(ths::Reply(lit::kCmdTurnStart, turn));
    replies.push_back(ths::Reply(lit::kCmdActionOptions, options));
    return replies;
}

std::vector<TableScreenReply> TableHandScript::Showdown(const Hand& hand, bool userFolded, double userBet)
{
    namespace lit = ths::lit;
    // The two scripted players' big blinds' worth and the user's big blind and bet.
    const double in = TableScreenScript::kBigBlind + userBet;
    const double pot = kScriptedBet * 2.0 + in;
    ths::ObjectPtr pots = TypedObject::NewInstance();
    pots->PutIntArray(lit::kKeyPots, std::vector<int32_t>{ int32_t(pot) });
    ths::ObjectPtr board = TypedObject::NewInstance();
    board->PutIntArray(lit::kKeyBoardCards, FullBoardCodes());

    const int32_t first = TableScreenScript::kScriptedSeats[0];
    const int32_t second = TableScreenScript::kScriptedSeats[1];
    ths::ObjectPtr winner = TypedObject::NewInstance();
    winner->PutInt(lit::kKeySeat, userFolded ? first : hand.seat);
    winner->PutInt(lit::kKeyHandRank, userFolded ? kScriptedHandRank : kUserHandRank);
    winner->PutDouble(lit::kKeyWinAmount, pot);
    winner->PutDouble(lit::kKeyWinChips, userFolded ? kScriptedChips[0] - kScriptedBet + pot : hand.chips - in + pot);
    winner->PutIntArray(lit::kKeyCards, userFolded ? ScriptedCodes(first) : HoleCodes());
    winner->PutIntArray(lit::kKeyBestCards, userFolded ? ScriptedBestCodes() : UserBestCodes());
    auto winners = TypedArray::NewInstance();
    winners->AddObject(winner);
    auto shown = TypedArray::NewInstance();
    if (!userFolded)
        shown->AddObject(ths::SeatHand(first, ScriptedCodes(first)));
    shown->AddObject(ths::SeatHand(second, ScriptedCodes(second)));
    ths::ObjectPtr result = TypedObject::NewInstance();
    result->PutInt(lit::kKeyPot, 1);
    result->PutDouble(lit::kKeyPotAmount, pot);
    result->PutArray(lit::kTextWinners, winners);
    result->PutArray(lit::kKeyShownHands, shown);
    return { ths::Reply(lit::kCmdCollectPots, pots), ths::Reply(lit::kCmdBoardCards, board), ths::Reply(lit::kCmdHandResult, result) };
}
} // namespace gameserver
