/*
 * Answers the fourth room's commands from fixed values and keeps nothing between calls, so equal
 * arguments give equal replies. The announce and the info text are answered first, as they need no
 * seat; any other command must carry a seat number that Number accepts, or the list comes back
 * empty. A sit-down returns a round's whole opening at once, and its replies build on each other
 * in the order they are added. Replies does not check the room itself: that is what IsRoom offers
 * the caller.
 */
#include "Tools/GameServer/FourthRoomScript.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Rooms/RoomController3Literals.h"
#include "Game/Rooms/RoomController4Literals.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/LobbyServerReplies.h"

#include <charconv>
#include <optional>

namespace gameserver
{
namespace fourthroomscript
{
// A whole number from first to last of the parameter's text; none otherwise.
std::optional<int32_t> Number(const std::map<std::string, std::string>& params, const char* key, int32_t first, int32_t last)
{
    const auto found = params.find(key);
    if (found == params.end())
        return std::nullopt;
    int32_t value = 0;
    const std::string& text = found->second;
    // from_chars skips no spaces and takes no plus sign, and it reports empty text and overflow as
    // errors. It stops at the first character that does not fit, so "2x" yields 2 with the end
    // before the x, and the comparison with the text's end refuses it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < first || value > last)
        return std::nullopt;
    return value;
}
} // namespace fourthroomscript

// Searching backwards from position 0 can match only at the start, so this is a prefix test. It is
// case-sensitive, and the bare label matches too.
bool FourthRoomScript::IsRoom(const std::string& room) { return room.rfind(Game::Room4Literals::kRoomLabelText, 0) == 0; }

std::vector<std::string> FourthRoomScript::Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params,
                                                   double chips)
{
    namespace L = Game::RoomLiterals;
    namespace R4 = Game::Room4Literals;
    using fourthroomscript::Number;
    std::vector<std::string> replies;
    // The join's announce: the room's details take the lobby to the room's scene.
    if (command == GameLiterals::Network::kAnnounceCommandB)
        return { LobbyRoomDetailsReply(user, int64_t(chips)) };
    if (command == L::kRoomCmdInfoText)
    {
        replies.push_back(JsonReplyText(L::kRoomCmdInfoText).Text("text", std::string(R4::kRoomLabelText) + "\nTwo tiles a seat").Done());
        return replies;
    }
    // The sit-down names its seat under another key than the later commands do; reading the wrong
    // one would leave the request unanswered.
    const char* seatKey = command == R4::kRoomActSitDown ? L::kParamSeatNumber : R4::kParamActingSeat;
    const std::optional<int32_t> seat = Number(params, seatKey, 1, kSeats);
    if (!seat)
        return replies;
    if (command == R4::kRoomActSitDown)
    {
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerSeated).Whole("seatNumber", *seat).Number("amount", chips).Text("playerName", user).Text("avatarId", "").Done());
        replies.push_back(JsonReplyText(L::kRoomCmdBetCountdown).Whole("value", kCountdown).Whole("dealerSeatNumber", kDealerSeatNumber).Done());
        // The round's deal: the user's first option is his bet (which closes the bet entry the
        // countdown opened for him), the bets are in and his two tiles are dealt face down.
        const size_t at = size_t(*seat - 1);
        // Each list has one entry for each seat, counted from 0: seat 3 fills index 2. The range
        // check on the seat keeps the index within the eight entries.
        std::vector<std::string> names(kSeats);
        names[at] = user;
        std::vector<double> amounts(kSeats, 0.0), results(kSeats, 0.0);
        amounts[at] = kOptionAmounts[0];
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerBet).Whole("seatNumber", *seat).Values("bets", amounts).Done());
        std::vector<int32_t> cards1(kSeats, R4::kNoCard), cards2(kSeats, R4::kNoCard), points(kSeats, 0);
        cards1[at] = kOwnTiles[0];
        cards2[at] = kOwnTiles[1];
        points[at] = kOwnPoints;
        replies.push_back(JsonReplyText(L::kRoomCmdBetsCommitted).Values("amounts", amounts).Values("playerNames", names).Done());
        replies.push_back(JsonReplyText(L::kRoomCmdDealCards)
                              .Values("points", points)
                              .Values("cards1", cards1)
                              .Values("cards2", cards2)
                              .Values("results", results)
                              .Values("playerNames", names)
                              .Done());
    }
    else if (command == R4::kRoomActBetOption)
    {
        const std::optional<int32_t> choice = Number(params, R4::kParamOptionChoice, 1, 3);
        if (!choice)
            return replies;
        // Choice 2 reads index 1, an amount of 500. It is sent as the seat's bet by itself, not
        // added to the 100 from the sit-down.
        std::vector<double> bets(kSeats, 0.0);
        bets[size_t(*seat - 1)] = kOptionAmounts[*choice - 1];
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerBet).Whole("seatNumber", *seat).Values("bets", bets).Done());
    }
    else if (command == R4::kRoomCmdRevealSeatCards)
        replies.push_back(JsonReplyText(R4::kRoomCmdRevealSeatCards)
                              .Whole("seatNumber", *seat)
                              .Whole("card1", kOwnTiles[0])
                              .Whole("card2", kOwnTiles[1])
                              .Whole("points", kOwnPoints)
                              .Done());
    else if (command == R4::kRoomActLeaveSeat)
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerLeftSeat).Whole("seatNumber", *seat).Done());
    // A command that matched no branch arrives here with an empty list, even when its seat was
    // valid.
    return replies;
}
} // namespace gameserver
