/*
 * Answers one request at a time from its arguments and fixed constants, keeping nothing between
 * calls. Replies first handles the two commands that need no seat, then reads the seat through
 * PlayerSeat, and only with a valid one goes on to the branch for the command. Whole does the
 * parsing and range check for seats and amounts alike. A refused request yields an empty list, not
 * an error reply.
 */
#include "Tools/GameServer/ThirdRoomScript.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Rooms/RoomController3Literals.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/LobbyServerReplies.h"
#include "Tools/GameServer/ServiceProgram.h"

#include <algorithm>
#include <optional>

namespace gameserver
{
namespace thirdroomscript
{
namespace L = Game::RoomLiterals;

// The highest seat number and also the length of the per-seat lists in the replies: seat n is at
// index n - 1, so seat 8 is at index 7.
constexpr int32_t kSeats = 8;
constexpr int32_t kDealerSeatNumber = 4;
// One past the last card code, as four suits of 13 take 0 to 51. It fills the slots without a card
// and stands for the dealer's hidden one.
constexpr int32_t kNoCard = 52;

// A parameter's whole number within [low, high], or nothing.
std::optional<long> Whole(const std::map<std::string, std::string>& params, const char* key, long low, long high)
{
    const auto found = params.find(key);
    long value = 0;
    // The missing key has to be ruled out first: reading found->second at the end iterator is
    // undefined.
    if (found == params.end() || !ParseWholeNumber(found->second.c_str(), low, high, &value))
        return std::nullopt;
    return value;
}

// The seat a request names when the table offers it to players.
std::optional<int32_t> PlayerSeat(const std::map<std::string, std::string>& params, const char* key)
{
    const std::optional<long> seat = Whole(params, key, 1, kSeats);
    // Whole has already held the number to 1 to 8, so the cast loses nothing; this test drops 2, 3
    // and 4.
    if (!seat || !ThirdRoomScript::IsPlayerSeat(int32_t(*seat)))
        return std::nullopt;
    return int32_t(*seat);
}
} // namespace thirdroomscript

// With position 0, rfind tries a match at the start only, so the prefix further on in a name does
// not count.
bool ThirdRoomScript::IsRoom(const std::string& room) { return room.rfind(kRoomPrefix, 0) == 0; }

bool ThirdRoomScript::IsPlayerSeat(int32_t seatNumber)
{
    // Seats 2 and 3 have no chip spots at this table; seat 4 is the dealer's.
    return seatNumber == 1 || (seatNumber >= 5 && seatNumber <= thirdroomscript::kSeats);
}

std::vector<std::string> ThirdRoomScript::Replies(const std::string& user, const std::string& command,
                                                  const std::map<std::string, std::string>& params, int64_t balance)
{
    namespace D = thirdroomscript;
    namespace L = Game::RoomLiterals;
    std::vector<std::string> replies;
    if (command == L::kRoomCmdInfoText)
    {
        replies.push_back(JsonReplyText(L::kRoomCmdInfoText).Text("text", kInfoText).Done());
        return replies;
    }
    // The lobby's join announces the player in the room: the room's details answer, which take
    // the lobby to the room's scene.
    if (command == GameLiterals::Network::kAnnounceCommandB)
    {
        replies.push_back(LobbyRoomDetailsReply(user, balance));
        return replies;
    }
    // Sitting down and betting name the seat under one key, the other commands under another. The
    // conditional applies to the whole "or" expression.
    const char* seatKey = command == L::kRoomActSitDown || command == L::kRoomActPlaceBet ? L::kParamSeatNumber : L::kParamActingSeat;
    const std::optional<int32_t> seat = D::PlayerSeat(params, seatKey);
    if (!seat)
        return replies;
    const size_t own = size_t(*seat - 1);
    if (command == L::kRoomActSitDown)
    {
        if (balance <= 0)
            return replies;
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerSeated)
                              .Whole("seatNumber", *seat)
                              .Number("amount", double(std::min(balance, kStake)))
                              .Text("playerName", user)
                              .Done());
        replies.push_back(JsonReplyText(L::kRoomCmdBetCountdown).Whole("value", kCountdownSeconds).Done());
    }
    else if (command == L::kRoomActPlaceBet)
    {
        const std::optional<long> amount = D::Whole(params, L::kParamBetAmount, 1, long(kStake));
        if (!amount)
            return replies;
        std::vector<double> mainBets(D::kSeats, 0.0), sideBets(D::kSeats, 0.0);
        mainBets[own] = double(*amount);
        // A side bet that is missing, malformed or over the stake counts as 0 and does not stop
        // the main bet, unlike a bad main amount.
        sideBets[own] = double(D::Whole(params, L::kParamSideBetAmount, 0, long(kStake)).value_or(0));
        std::vector<int32_t> hands(D::kSeats, D::kNoCard), values(D::kSeats, 0);
        hands[own] = kOwnCards[0];
        // The rank counted from 1: code 9 gives 9 % 13 + 1 = 10.
        values[own] = kOwnCards[0] % 13 + 1;
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerBet).Whole("seatNumber", *seat).Values("mainBets", mainBets).Values("sideBets", sideBets).Done());
        replies.push_back(JsonReplyText(L::kRoomCmdDealCards).Whole("dealerValue", 0).Values("seatValues", values).Values("hands", hands).Done());
        replies.push_back(JsonReplyText(L::kRoomCmdNextTurn).Whole("value", 0).Whole("nextSeatNumber", *seat).Done());
    }
    else if (command == L::kRoomActTurnAction)
    {
        JsonReplyText dealt(L::kRoomCmdCardDealt);
        // The total is a constant, not a sum of the cards, so it has to change together with
        // kOwnCards. The next seat is the same one: the turn stays until the player ends it.
        dealt.Whole("seatNumber", *seat).Whole("nextSeatNumber", *seat).Whole("dealValue", kOwnTotal).Flag("faceUp", false);
        // The code under k is for a hand of k cards. After the bet the hand holds one, so the
        // second card goes under cardCode1 and the other five slots carry 52.
        for (int32_t k = 1; k <= 6; ++k)
            dealt.Whole(("cardCode" + std::to_string(k)).c_str(), k == 1 ? kOwnCards[1] : D::kNoCard);
        replies.push_back(dealt.Done());
    }
    else if (command == L::kRoomCmdTurnAfterAction)
        replies.push_back(JsonReplyText(L::kRoomCmdTurnAfterAction).Whole("seatNumber", D::kDealerSeatNumber).Done());
    else if (command == L::kRoomActLeaveSeat)
        replies.push_back(JsonReplyText(L::kRoomCmdPlayerLeftSeat).Whole("seatNumber", *seat).Done());
    // A command that matches no branch arrives here with the list still empty, even when its seat
    // is valid.
    return replies;
}
} // namespace gameserver
