/*
 * Answers one accepted request with a fixed list of five replies, and any other with an empty
 * list. HoldemTableReplies checks the command and its parameters first, then appends the replies
 * one by one, so the order of the push_back calls is the order the caller gets. Each reply starts
 * in Command, which stores the command name, and is filled through PutText and PutNumber. Nothing
 * is kept between calls, so equal arguments give equal replies.
 */
#include "Tools/GameServer/HoldemTableScript.h"

#include "Game/Literals/OlderTablesLiterals.h"

namespace gameserver
{
namespace holdemtablescript
{
namespace A2L = GameLiterals::TableA2;

LegacyDataObject Command(const char* command)
{
    LegacyDataObject reply;
    reply.Put(std::string(A2L::LitEmptyAmount), std::string(command));
    return reply;
}

// The parameter types do the converting: a literal becomes a std::string and an integer a double
// before Put is called.
void PutText(LegacyDataObject& reply, const char* key, const std::string& value) { reply.Put(std::string(key), value); }
void PutNumber(LegacyDataObject& reply, const char* key, double value) { reply.Put(std::string(key), value); }

// A player seated: his name, chips, seat (as text), no avatar and the balance left.
LegacyDataObject Seated(const std::string& name, double chips, int32_t seat, double balance)
{
    LegacyDataObject reply = Command(A2L::CmdSeated);
    PutText(reply, A2L::KeySeatEvent, A2L::CmdSitDownReply);
    PutText(reply, A2L::Key2, name);
    PutNumber(reply, A2L::Key4, chips);
    PutText(reply, A2L::Key5, std::to_string(seat));
    PutText(reply, A2L::Key6, "");
    PutNumber(reply, A2L::Key8, balance);
    return reply;
}
} // namespace holdemtablescript

std::vector<LegacyDataObject> HoldemTableReplies(const std::string& user, int64_t balance, const std::string& command,
                                                 const std::map<std::string, std::string>& params)
{
    namespace hs = holdemtablescript;
    namespace A2L = GameLiterals::TableA2;
    using Hand = HoldemScriptHand;
    // The hold'em table's sit-down carries its table reference; another table's request of the
    // same command does not.
    if (command != A2L::TC::CmdSitDown2 || params.find(A2L::KeyTableRef) == params.end())
        return {};
    std::vector<LegacyDataObject> replies;
    // A balance of 9000 is reported as 9000 - 2000 = 7000; the subtraction exists in the reply
    // alone.
    replies.push_back(hs::Seated(user, Hand::kUserChips, Hand::kUserSeat, double(balance) - Hand::kUserChips));
    replies.push_back(hs::Seated(Hand::kOtherName, 1500.0, Hand::kOtherSeat, 0.0));

    LegacyDataObject hand = hs::Command(A2L::CmdNewHand);
    hs::PutNumber(hand, A2L::Key2, double(Hand::kOtherSeat));
    hs::PutText(hand, A2L::Key4, std::to_string(Hand::kHandNumber));
    replies.push_back(std::move(hand));

    LegacyDataObject hole = hs::Command(A2L::CmdHoleCards);
    hs::PutNumber(hole, A2L::Key2, double(Hand::kUserSeat));
    const char* const holeKeys[4] = { A2L::Key3, A2L::Key4, A2L::Key5, A2L::Key6 };
    // i / 2 picks the card and i % 2 its rank or suit: i = 2 puts 13 under Key5.
    for (int32_t i = 0; i < 4; ++i)
        hs::PutText(hole, holeKeys[i], std::to_string(Hand::kHoleCards[i / 2][i % 2]));
    replies.push_back(std::move(hole));

    LegacyDataObject flop = hs::Command(A2L::CmdFlop);
    // The keys are the texts "2" to "7": i = 3 writes kFlop[1][1], which is 1, under "5".
    for (int32_t i = 0; i < 6; ++i)
        flop.Put(std::to_string(i + 2), std::to_string(Hand::kFlop[i / 2][i % 2]));
    replies.push_back(std::move(flop));
    return replies;
}
} // namespace gameserver
