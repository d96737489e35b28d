/*
 * Answers one request of the second room with the fixed JSON replies of a one-deal hand. Replies
 * serves the notice first, then reads the seat and drops requests without a valid one; the
 * remaining branches build on that seat. Per-seat lists have four entries with the user's at seat
 * - 1. Nothing is remembered between calls, so an arranged hand or a stand-up is answered even
 * when no sit came before.
 */
#include "Tools/GameServer/SecondRoomScript.h"

#include "Game/Rooms/Room2/RoomController2Literals.h"
#include "Tools/GameServer/JsonReplyText.h"

#include <charconv>

namespace gameserver
{
namespace secondroomscript
{
namespace R2 = Game::Room2Literals;

// The request's seat number 1 to 4; 0 when it has none or another.
int32_t SeatOf(const std::map<std::string, std::string>& params)
{
    const auto found = params.find(R2::kKeySeat);
    if (found == params.end())
        return 0;
    int32_t seat = 0;
    const char* end = found->second.data() + found->second.size();
    const auto [at, error] = std::from_chars(found->second.data(), end, seat);
    // The whole text must be the number: "2x" parses as 2 but stops before the x, and an empty
    // text or an overflow sets error.
    if (error != std::errc() || at != end || seat < 1 || seat > SecondRoomScript::kSeats)
        return 0;
    return seat;
}

// The thirteen card lists: the user's cards at his seat index, no card elsewhere.
std::string CardsReply(const char* command, int32_t seat)
{
    // Lists run by card, not by seat: for seat 3, cards1 carries 13 at index 2 and kNoCard at the
    // other three.
    JsonReplyText reply(command);
    for (int32_t c = 0; c < 13; ++c)
    {
        std::vector<int32_t> list(SecondRoomScript::kSeats, R2::kNoCard);
        // Needs a seat from 1 to 4, which Replies ensures; 0 would index far outside the list.
        list[size_t(seat - 1)] = SecondRoomScript::kOwnCards[c];
        reply.Values(("cards" + std::to_string(c)).c_str(), list);
    }
    return reply.Done();
}

// A list by seat index with the value at the user's seat and the filler elsewhere.
template<class T>
std::vector<T> AtSeat(int32_t seat, T value, T filler)
{
    std::vector<T> list(SecondRoomScript::kSeats, filler);
    list[size_t(seat - 1)] = value;
    return list;
}
} // namespace secondroomscript

std::vector<std::string> SecondRoomScript::Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params)
{
    namespace S = secondroomscript;
    namespace R2 = Game::Room2Literals;
    // Handled before the seat is read, since a notice request may carry none.
    if (command == R2::kRoomNotice)
        return { JsonReplyText(R2::kCommands[20]).Text("text", kNotice).Done() };
    const int32_t seat = S::SeatOf(params);
    if (seat == 0)
        return {};
    if (command == R2::kSitRequest)
    {
        // Only the key's presence counts; the name sent back is the user argument.
        if (params.find(R2::kKeyName) == params.end())
            return {};
        return { JsonReplyText(R2::kCommands[0]).Whole("seat", seat).Number("amount", kBuyIn).Text("name", user).Done(),
                 JsonReplyText(R2::kCommands[17]).Whole("round", 1).Values("names", S::AtSeat<std::string>(seat, user, std::string())).Done(),
                 S::CardsReply(R2::kCommands[6], seat) };
    }
    if (command == R2::kHandArranged)
    {
        // One code serves all three rows, whatever arrangement the request holds.
        const std::string code = R2::kHandCodes[4];
        JsonReplyText reveal(R2::kCommands[8]);
        // Value and filler are both 0, so every seat's flag is 0.
        reveal.Values("flags", S::AtSeat<int32_t>(seat, 0, 0))
            .Values("results", S::AtSeat<double>(seat, kWin, 0.0))
            .Values("secondResults", std::vector<double>(size_t(kSeats), 0.0))
            .Values("marks", S::AtSeat<std::string>(seat, "1", std::string()));
        for (const char* key : { "rows1", "rows2", "rows3" })
            reveal.Values(key, S::AtSeat<std::string>(seat, code, std::string()));
        // The cards shown are kOwnCards in dealt order, the same lists as in the deal under
        // another command.
        return { JsonReplyText(R2::kCommands[7]).Whole("seat", seat).Done(), S::CardsReply(R2::kCommands[9], seat), reveal.Done() };
    }
    if (command == R2::kStandUp)
        return { JsonReplyText(R2::kCommands[1]).Whole("seat", seat).Done() };
    return {};
}
} // namespace gameserver
