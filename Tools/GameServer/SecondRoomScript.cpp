#include "Tools/GameServer/SecondRoomScript.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Rooms/RoomController2Literals.h"
#include "Tools/GameServer/BankerTableScript.h"

#include <charconv>

namespace gameserver
{
namespace secondroomscript
{
namespace R2 = Game::Room2Literals;
namespace bt = bankertablescript;

// The request's seat number 1 to 4; 0 when it has none or another.
int32_t SeatOf(const std::map<std::string, std::string>& params)
{
    const auto found = params.find(R2::kKeySeat);
    if (found == params.end())
        return 0;
    int32_t seat = 0;
    const char* end = found->second.data() + found->second.size();
    const auto [at, error] = std::from_chars(found->second.data(), end, seat);
    if (error != std::errc() || at != end || seat < 1 || seat > SecondRoomScript::kSeats)
        return 0;
    return seat;
}

void Ints(bt::Writer& w, const char* key, const std::vector<int32_t>& values)
{
    w.Key(key);
    w.StartArray();
    for (int32_t value : values)
        w.Int(value);
    w.EndArray();
}

void Texts(bt::Writer& w, const char* key, const std::vector<std::string>& values)
{
    w.Key(key);
    w.StartArray();
    for (const std::string& value : values)
        w.String(value.c_str());
    w.EndArray();
}

// The thirteen card lists: the user's cards at his seat index, no card elsewhere.
void Cards(bt::Writer& w, int32_t seat)
{
    for (int32_t c = 0; c < 13; ++c)
    {
        std::vector<int32_t> list(SecondRoomScript::kSeats, R2::kNoCard);
        list[size_t(seat - 1)] = SecondRoomScript::kOwnCards[c];
        Ints(w, ("cards" + std::to_string(c)).c_str(), list);
    }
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
    namespace bt = bankertablescript;
    if (command == R2::kRoomNotice)
        return { bt::Reply(R2::kCommands[20], [](bt::Writer& w) {
            w.Key("text");
            w.String(kNotice);
        }) };
    const int32_t seat = S::SeatOf(params);
    if (seat == 0)
        return {};
    if (command == R2::kSitRequest)
    {
        if (params.find(R2::kKeyName) == params.end())
            return {};
        std::vector<std::string> replies;
        replies.push_back(bt::Reply(R2::kCommands[0], [&](bt::Writer& w) {
            w.Key("seat");
            w.Int(seat);
            w.Key("amount");
            w.Double(kBuyIn);
            w.Key("name");
            w.String(user.c_str());
        }));
        replies.push_back(bt::Reply(R2::kCommands[17], [&](bt::Writer& w) {
            w.Key("round");
            w.Int(1);
            S::Texts(w, "names", S::AtSeat<std::string>(seat, user, std::string()));
        }));
        replies.push_back(bt::Reply(R2::kCommands[6], [&](bt::Writer& w) { S::Cards(w, seat); }));
        return replies;
    }
    if (command == R2::kHandArranged)
    {
        const std::string code = R2::kHandCodes[4];
        std::vector<std::string> replies;
        replies.push_back(bt::Reply(R2::kCommands[7], [&](bt::Writer& w) {
            w.Key("seat");
            w.Int(seat);
        }));
        replies.push_back(bt::Reply(R2::kCommands[9], [&](bt::Writer& w) { S::Cards(w, seat); }));
        replies.push_back(bt::Reply(R2::kCommands[8], [&](bt::Writer& w) {
            S::Ints(w, "flags", S::AtSeat<int32_t>(seat, 0, 0));
            w.Key("results");
            w.StartArray();
            for (double value : S::AtSeat<double>(seat, kWin, 0.0))
                w.Double(value);
            w.EndArray();
            w.Key("secondResults");
            w.StartArray();
            for (int32_t i = 0; i < kSeats; ++i)
                w.Double(0.0);
            w.EndArray();
            S::Texts(w, "marks", S::AtSeat<std::string>(seat, "1", std::string()));
            for (const char* key : { "rows1", "rows2", "rows3" })
                S::Texts(w, key, S::AtSeat<std::string>(seat, code, std::string()));
        }));
        return replies;
    }
    if (command == R2::kStandUp)
        return { bt::Reply(R2::kCommands[1], [&](bt::Writer& w) {
            w.Key("seat");
            w.Int(seat);
        }) };
    return {};
}
} // namespace gameserver
