/*
 * Answers a sit command with canned replies built from constants, so two sits at one seat differ
 * at most in the name and chips they show. Every check on the request runs before a reply is
 * built: the result holds both messages or none. Nothing is staked or stored here, the chips being
 * passed in just for display.
 */
#include "Tools/GameServer/FirstRoomScript.h"

#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"

namespace gameserver
{
std::vector<std::string> FirstRoomScript::Replies(const std::string& user, const std::string& command,
                                                  const std::map<std::string, std::string>& params, int64_t chips)
{
    namespace R1 = Game::Room1Literals;
    if (command != R1::Requests::kSitDown)
        return {};
    const auto found = params.find(R1::Requests::kKeySeatNumber);
    const std::optional<int64_t> number = found == params.end() ? std::nullopt : ParseAmount(found->second);
    if (!number || *number < 1 || *number > kSeats)
        return {};
    // Narrowed after the range check, so a number too big for 32 bits was already turned away.
    const int32_t seat = int32_t(*number);
    const size_t own = size_t(seat - 1);
    std::vector<int32_t> first(kSeats, kNoCard), second(kSeats, kNoCard), values(kSeats, 0);
    // The dealer's face-down card first, the card it shows second, which the room reads as its
    // shown card.
    first[kDealerSeatIndex] = kHiddenCard;
    second[kDealerSeatIndex] = kDealerCard;
    first[own] = kOwnCards[0];
    second[own] = kOwnCards[1];
    // A constant rather than a count of kOwnCards, so the two must be changed together.
    values[own] = kOwnValue;

    std::vector<std::string> replies;
    replies.push_back(JsonReplyText(R1::kCommands[0]).Whole("seat", seat).Number("amount", double(chips)).Text("name", user).Text("avatar", "").Done());
    replies.push_back(JsonReplyText(R1::kCommands[6])
                          .Whole("dealerValue", kDealerValue)
                          .Whole("turn", seat)
                          .Values("values", values)
                          .Values("first", first)
                          .Values("second", second)
                          .Done());
    return replies;
}
bool IsCardRoom(const std::string& room)
{
    // Compares whole names: a listed name with anything after it doesn't match.
    for (const auto& cardRoom : GameLiterals::CardRooms::kRooms)
        if (room == cardRoom.name)
            return true;
    return false;
}
} // namespace gameserver
