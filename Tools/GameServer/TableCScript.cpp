/*
 * Turns one seat request into a fixed list of reply texts and tells by name which rooms are played
 * this way. The seat text is parsed and checked first, and a bad seat ends the call with a single
 * notice. Otherwise one set of per-seat arrays is filled in step by step and written into reply
 * after reply, so each reply shows the arrays as they stand at that line. Nothing is kept between
 * calls.
 */
#include "Tools/GameServer/TableCScript.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Tools/GameServer/JsonReplyText.h"

#include <cctype>
#include <charconv>

namespace gameserver
{
bool TableCScript::IsTableRoom(const std::string& room)
{
    // The lobby's join upper-cases only a name's first letter ("Three card 1"): the prefix is
    // compared without regard to letter case.
    const std::string prefix = kRoomPrefix;
    // Keeps room[i] in the loop below within the name; an empty name ends here too.
    if (room.size() < prefix.size())
        return false;
    // The casts matter: tolower is undefined for a negative char, which a non-ASCII byte in a room
    // name can be.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(room[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::vector<std::string> TableCScript::Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params)
{
    namespace TC = GameLiterals::TableC;
    if (command != TC::CmdTakeSeat)
        return {};
    // Zero is below the first seat, so a missing, malformed or overflowing number falls into the
    // same refusal as a seat out of range.
    int32_t seat = 0;
    const auto found = params.find(TC::KeyChosenSeat);
    if (found != params.end())
    {
        const std::string& text = found->second;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seat);
        // from_chars stops at the first character it can't use: "2x" yields 2 without an error,
        // and only the end check turns it back to 0.
        if (error != std::errc() || end != text.data() + text.size())
            seat = 0;
    }
    if (seat < 1 || seat > kSeats || seat == kBankerSeat)
        return { JsonReplyText(TC::CmdMessage).Done() };
    // Payload seats count from one, the arrays from zero: seat 2 fills index 1, the banker's seat
    // 4 index 3.
    const size_t own = size_t(seat - 1), banker = size_t(kBankerSeat - 1);
    std::vector<std::string> names(kSeats);
    names[own] = user;
    std::vector<double> bets(kSeats, 0.0);
    bets[own] = kBet;
    std::vector<int32_t> hands[3];
    for (int32_t k = 0; k < 3; ++k)
    {
        hands[k].assign(kSeats, 52);
        hands[k][own] = kOwnCards[k];
    }
    std::vector<int32_t> scores(kSeats, 0);
    // Scores are set by hand, not worked out from the cards, so new card constants don't change
    // them.
    scores[own] = 9;

    std::vector<std::string> replies;
    replies.push_back(JsonReplyText(TC::CmdSeatTaken).Whole(TC::KeySeat, seat).Number(TC::KeyAmount, kStack).Text(TC::KeyName, user).Text(TC::KeyAvatar, "").Done());
    replies.push_back(JsonReplyText(TC::CmdBankerStack).Text(TC::KeyAmount, "100,000").Done());
    replies.push_back(JsonReplyText(TC::CmdNewRound).Values(TC::KeyNames, names).Done());
    replies.push_back(JsonReplyText(TC::CmdBetCountdown).Whole(TC::KeyValue, 10).Done());
    replies.push_back(JsonReplyText(TC::LocBet).Whole(TC::KeySeat, seat).Values(TC::KeyAmounts, bets).Done());
    replies.push_back(JsonReplyText(TC::CmdBetsPlaced).Values(TC::KeyNames, names).Values(TC::KeyAmounts, bets).Done());
    replies.push_back(JsonReplyText(TC::CmdMyCards)
                          .Values(TC::KeyNames, names)
                          .Values(TC::KeyCards1, hands[0])
                          .Values(TC::KeyCards2, hands[1])
                          .Values(TC::KeyCards3, hands[2])
                          .Done());
    replies.push_back(JsonReplyText(TC::CmdCountdown).Whole(TC::KeyValue, 5).Done());
    // The banker's cards go in only after the user's own hand was written out, or that earlier
    // reply would reveal them.
    for (int32_t k = 0; k < 3; ++k)
        hands[k][banker] = kBankerCards[k];
    scores[banker] = 6;
    replies.push_back(JsonReplyText(TC::CmdRevealAll)
                          .Values(TC::KeyScores, scores)
                          .Values(TC::KeyCards1, hands[0])
                          .Values(TC::KeyCards2, hands[1])
                          .Values(TC::KeyCards3, hands[2])
                          .Done());
    replies.push_back(JsonReplyText(TC::CmdPayout).Whole(TC::KeySeat, seat).Number(TC::KeyAmount, kPayout).Done());
    replies.push_back(JsonReplyText(TC::CmdRoundOver).Done());
    return replies;
}
} // namespace gameserver
