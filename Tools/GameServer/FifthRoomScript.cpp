/*
 * Answers a sit command with one fixed opening hand and keeps nothing between calls. Replies
 * checks the seat text, settles the chip amount, fills lists that have one entry per seat with the
 * user's values at the seat index, and returns three JSON texts in sending order. An unusable seat
 * or another command gives an empty list.
 */
#include "Tools/GameServer/FifthRoomScript.h"

#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Tools/GameServer/JsonReplyText.h"

#include <charconv>

namespace gameserver
{

std::vector<std::string> FifthRoomScript::Replies(const std::string& user, const std::string& command,
                                                  const std::map<std::string, std::string>& params, const Terms& terms)
{
    namespace F = GameLiterals::FifthRoom;
    if (command != F::kSitCommand)
        return {};
    const auto found = params.find(GameLiterals::TableExits::kKeySeat);
    if (found == params.end())
        return {};
    int32_t seat = 0;
    const std::string& text = found->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seat);
    // The number must use up the whole text: "2x" reads as 2 but stops at the x, so it is refused
    // just as an empty text, 0 or 7 is.
    if (error != std::errc() || end != text.data() + text.size() || seat < 1 || seat > kSeats)
        return {};
    // Commands count seats from 1, the lists from 0: seat 4 fills index 3.
    const size_t own = size_t(seat - 1);
    // The buy-in panel names the chips brought; a bare seat command sits with the user's terms.
    double chips = double(terms.chips);
    if (const auto amount = params.find(F::kKeyBuyInAmount); amount != params.end())
    {
        double brought = 0.0;
        const auto [at, failed] = std::from_chars(amount->second.data(), amount->second.data() + amount->second.size(), brought);
        // An amount that can't be read to its end, or isn't above zero, doesn't refuse the seat:
        // the chips from the terms stay in force.
        if (failed == std::errc() && at == amount->second.data() + amount->second.size() && brought > 0.0)
            chips = brought;
    }
    std::vector<std::string> names(kSeats);
    names[own] = user;
    std::vector<double> stacks(kSeats, 0.0), noBets(kSeats, 0.0), bets(kSeats, 0.0);
    stacks[own] = chips;
    bets[own] = double(terms.call);
    std::vector<int32_t> first(kSeats, 0), second(kSeats, 0);
    first[own] = kOwnValues[0];
    second[own] = kOwnValues[1];

    std::vector<std::string> replies;
    replies.push_back(JsonReplyText(F::kSeatTakenReply).Whole("seat", seat).Number("amount", chips).Text("name", user).Text("avatar", "").Done());
    replies.push_back(JsonReplyText(F::kBetsOpenedReply)
                          .Whole("next", seat)
                          .Number("pot", 0.0)
                          .Values("bets", noBets)
                          .Values("stacks", stacks)
                          .Values("names", names)
                          .Done());
    JsonReplyText deal(F::kInitialDealReply);
    deal.Number("callBase", double(terms.call)).Number("raise", double(terms.raise)).Values("firstValues", first).Values("secondValues", second);
    for (int32_t k = 0; k < 3; ++k)
    {
        // Each pass builds one list across the seats, so k = 0 sends "cards1" with the user's
        // first card and the no-card code elsewhere.
        std::vector<int32_t> cards(kSeats, F::kNoCardCode);
        cards[own] = kOwnCards[k];
        deal.Values(("cards" + std::to_string(k + 1)).c_str(), cards);
    }
    replies.push_back(deal.Values("stacks", stacks).Values("bets", bets).Values("names", names).Done());
    return replies;
}
} // namespace gameserver
