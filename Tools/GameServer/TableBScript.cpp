/*
 * Answer turns one user command into an ordered list of replies, built by the small helper
 * functions above it from fixed cards and amounts. The only thing remembered between calls is the
 * street number per user in m_Streets, so two users step through the same hand independently. A
 * sit must come first, since it moves the street from -1 to 0; each call then advances it by one,
 * and a fold or the call on street 3 closes the hand.
 */
#include "Tools/GameServer/TableBScript.h"

#include "Game/Literals/OlderTablesLiterals.h"

namespace gameserver
{
namespace tablebscript
{
namespace TCL = GameLiterals::TableControllers;

// A reply under the table's command key; an event reply also names its event.
LegacyDataObject Reply(const char* command, const char* event = nullptr)
{
    LegacyDataObject reply;
    reply.Put(std::string(TCL::TextZeroAmount), std::string(command));
    // The check is needed because building a std::string from a null pointer is undefined; without
    // an event the key is left out altogether.
    if (event != nullptr)
        reply.Put(std::string(TCL::KeyEvent), std::string(event));
    return reply;
}

void Put(LegacyDataObject& reply, int32_t key, LegacyValue value) { reply.Put(std::to_string(key), std::move(value)); }
// Seat numbers and counts go as numbers, as the server's other amounts do.
void Put(LegacyDataObject& reply, int32_t key, int32_t value) { reply.Put(std::to_string(key), double(value)); }

// A seated player: name, stack, seat (as text), avatar address and the balance left.
LegacyDataObject Seated(const std::string& name, double stack, int32_t seat, double balance)
{
    LegacyDataObject reply = Reply(TCL::CmdPlayerSat, TCL::KeySeatNumber);
    Put(reply, 2, name);
    Put(reply, 4, stack);
    Put(reply, 5, std::to_string(seat));
    Put(reply, 6, std::string());
    Put(reply, 8, balance);
    // The three automatic top-up amounts the seat offers (a half, a whole and a double stack).
    reply.Put(std::string(TCL::KeyTopUpLevels), std::to_string(int(stack / 2.0)) + TCL::TopUpLevelSeparator + std::to_string(int(stack)) +
                                                     TCL::TopUpLevelSeparator + std::to_string(int(stack * 2.0)));
    return reply;
}

// The stack left is 1000 - 40 / 2 = 980, each player having put half the pot in before the script
// starts. It is the same on each street because nobody bets further.
LegacyDataObject Check(int32_t seat)
{
    LegacyDataObject reply = Reply(TCL::LocCall);
    Put(reply, 2, seat);
    Put(reply, 3, 0.0);
    Put(reply, 4, TableBScript::kStack - TableBScript::kPot / 2.0);
    return reply;
}

LegacyDataObject Turn(int32_t seat)
{
    LegacyDataObject reply = Reply(TCL::CmdTurn);
    Put(reply, 2, seat);
    Put(reply, 4, 15.0);
    return reply;
}

// Nothing to call, the big blind the least raise, the stack the most.
LegacyDataObject Limits()
{
    LegacyDataObject reply = Reply(TCL::CmdActionLimits);
    Put(reply, 2, 0.0);
    Put(reply, 3, 20.0);
    Put(reply, 4, TableBScript::kStack - TableBScript::kPot / 2.0);
    return reply;
}

// The final stack is the 980 left plus the whole pot of 40, written as 1000 + 20 = 1020. It fits
// either winner, as both paid the same half.
LegacyDataObject Won(int32_t seat)
{
    LegacyDataObject reply = Reply(TCL::CmdHandWon);
    Put(reply, 2, seat);
    Put(reply, 3, TableBScript::kStack + TableBScript::kPot / 2.0);
    Put(reply, 4, TableBScript::kPot);
    Put(reply, 5, 0.0);
    return reply;
}

// A card takes two neighbouring keys, rank at key and suit at key + 1, both as text, so callers
// placing several cards must step the key by 2.
void PutCard(LegacyDataObject& reply, int32_t key, const TableBScript::Card& card)
{
    Put(reply, key, std::to_string(card.rank));
    Put(reply, key + 1, std::to_string(card.suit));
}
} // namespace tablebscript

std::vector<LegacyDataObject> TableBScript::Answer(const std::string& user, int64_t balance, const std::string& command,
                                                   const std::map<std::string, std::string>& params)
{
    namespace tb = tablebscript;
    namespace TCL = GameLiterals::TableControllers;
    // A user's first command of any kind creates the entry at -1. The iterator refers to the
    // stored entry, so later writes through it update m_Streets directly.
    auto street = m_Streets.try_emplace(user, -1).first;
    std::vector<LegacyDataObject> replies;
    if (command == TCL::CmdSitDown2)
    {
        // This also holds after the hand is over, since kHandOver is 4; the notice leaves the
        // street as it was.
        if (street->second >= 0)
        {
            LegacyDataObject notice = tb::Reply(TCL::CmdNotice, TCL::KeySeatNumber);
            tb::Put(notice, 2, std::string(TCL::LocSeatNotice));
            return { notice };
        }
        street->second = 0;
        LegacyDataObject buyIn = tb::Reply(TCL::CmdBuyInInfo);
        tb::Put(buyIn, 2, double(balance));
        replies.push_back(buyIn);
        replies.push_back(tb::Seated(kBotName, kStack, kBotSeat, 5000.0));
        // The buy-in is subtracted only in the reply: a balance of 5000 is announced in full above
        // and as 4000 here.
        replies.push_back(tb::Seated(user, kStack, kUserSeat, double(balance) - kStack));
        LegacyDataObject hand = tb::Reply(TCL::CmdNewHand);
        tb::Put(hand, 2, kBotSeat);
        tb::Put(hand, 4, 1.0);
        replies.push_back(hand);
        LegacyDataObject pots = tb::Reply(TCL::CmdPots);
        tb::Put(pots, 2, 1);
        tb::Put(pots, 3, kPot);
        replies.push_back(pots);
        LegacyDataObject cards = tb::Reply(TCL::CmdOwnCards);
        tb::Put(cards, 2, kUserSeat);
        tb::PutCard(cards, 3, kOwnCards[0]);
        tb::PutCard(cards, 5, kOwnCards[1]);
        replies.push_back(cards);
        replies.push_back(tb::Turn(kUserSeat));
        replies.push_back(tb::Limits());
        return replies;
    }
    // Streets -1 and 4 are both outside the playable range 0 to 3, so an action before the sit or
    // after the end gets no reply.
    if (command != TCL::KeyAction || street->second < 0 || street->second > 3)
        return {};
    auto code = params.find(TCL::KeyActionCode);
    if (code != params.end() && code->second == TCL::ActionFold)
    {
        LegacyDataObject fold = tb::Reply(TCL::LocFold);
        tb::Put(fold, 2, kUserSeat);
        street->second = kHandOver;
        return { fold, tb::Won(kBotSeat) };
    }
    // A missing or unknown action code returns before the street changes, so the user can still
    // act on the same street.
    if (code == params.end() || code->second != TCL::ActionCall)
        return {};
    replies.push_back(tb::Check(kUserSeat));
    replies.push_back(tb::Check(kBotSeat));
    // The river is already out on street 3, so this must return before the card code below, which
    // would otherwise read kBoard[5], past its end.
    if (street->second == 3)
    {
        street->second = kHandOver;
        replies.push_back(tb::Won(kUserSeat));
        return replies;
    }
    if (street->second == 0)
    {
        LegacyDataObject flop = tb::Reply(TCL::CmdFlop);
        // The three cards fill keys 2 to 7: card 0 at 2 and 3, card 1 at 4 and 5, card 2 at 6 and
        // 7.
        for (int32_t i = 0; i < 3; ++i)
            tb::PutCard(flop, 2 + 2 * i, kBoard[i]);
        replies.push_back(flop);
    }
    else
    {
        LegacyDataObject card = tb::Reply(street->second == 1 ? TCL::CmdTurnCard : TCL::CmdRiverCard);
        // Street 1 gives kBoard[3] and street 2 gives kBoard[4], following the three flop cards.
        tb::PutCard(card, 2, kBoard[2 + street->second]);
        replies.push_back(card);
    }
    // The step comes after the card is chosen, because the choice above depends on the street
    // being left.
    ++street->second;
    replies.push_back(tb::Turn(kUserSeat));
    replies.push_back(tb::Limits());
    return replies;
}
} // namespace gameserver
