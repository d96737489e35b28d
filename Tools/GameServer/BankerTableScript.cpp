/*
 * Turns one request, the taking of a seat, into a scripted hand of six replies built around the
 * seat asked for. The seat text is parsed and checked first, then the user and a second player are
 * written into eight-entry lists indexed by seat number minus one. The same lists feed the deal,
 * the cards and the showdown, so these replies agree with each other.
 */
#include "Tools/GameServer/BankerTableScript.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Tools/GameServer/JsonReplyText.h"

#include <charconv>

namespace gameserver
{
std::vector<std::string> BankerTableReplies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params)
{
    namespace AL = GameLiterals::TableA;
    if (command != AL::CmdTakeSeat)
        return {};
    const auto found = params.find(AL::KeySeatNumber);
    int32_t seat = 0;
    if (found == params.end())
        return {};
    const std::string& text = found->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seat);
    // The end check refuses trailing text, so "3x" fails although from_chars reads a 3 from it;
    // "0" and "9" fail the range. "5" passes and becomes index 4 below.
    if (error != std::errc() || end != text.data() + text.size() || seat < 1 || seat > 8 || seat == 4)
        return {}; // seat 4 is the banker's
    const size_t own = size_t(seat - 1);
    // The second player takes index 0, or index 1 when the user has seat 1, so the two never share
    // a slot and neither lands on the banker's index 3.
    const size_t other = own == 0 ? 1 : 0;
    std::vector<std::string> names(8);
    names[own] = user;
    names[other] = "dealer-bot";
    std::vector<double> bets(8, 0.0);
    bets[own] = 500.0;
    bets[other] = 200.0;
    std::vector<int32_t> values(8, 0), cards1(8, AL::kNoCard), cards2(8, AL::kNoCard);
    cards1[own] = 3;
    cards2[own] = 15;
    values[own] = 8;
    cards1[other] = 7;
    cards2[other] = 20;
    values[other] = 7;

    std::vector<std::string> replies;
    replies.push_back(JsonReplyText(AL::CmdSitDown).Whole("seat", seat).Number("amount", 5000.0).Whole("level", 0).Text("name", user).Text("avatar", "").Done());
    replies.push_back(JsonReplyText(AL::CmdCountdownStart).Open("data").Whole("seconds", 10).Close().Done());
    replies.push_back(JsonReplyText(AL::CmdDealStart).Whole("round", 1).Values("amounts", bets).Values("names", names).Done());
    replies.push_back(JsonReplyText(AL::CmdDealCards)
                          .Values("values", values)
                          .Values("cards1", cards1)
                          .Values("cards2", cards2)
                          .Values("amounts", std::vector<double>(8, 0.0))
                          .Values("names", names)
                          .Done());
    replies.push_back(JsonReplyText(AL::CmdRevealAll).Values("values", values).Values("cards1", cards1).Values("cards2", cards2).Done());
    replies.push_back(JsonReplyText(AL::CmdBankerPays).Whole("seat", seat).Number("amount", 900.0).Done());
    return replies;
}
} // namespace gameserver
