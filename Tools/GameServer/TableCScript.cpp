#include "Tools/GameServer/TableCScript.h"

#include "Game/Literals/GameLiterals.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <charconv>
#include <functional>

namespace gameserver
{
namespace tablecscript
{
namespace TC = GameLiterals::TableC;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// One reply: the command, then what fill writes into the same object.
std::string Reply(const char* command, const std::function<void(Writer&)>& fill = {})
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key(GameLiterals::Viewer::kJsonCommandKey);
    writer.String(command);
    if (fill)
        fill(writer);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void Texts(Writer& w, const char* key, const std::vector<std::string>& values)
{
    w.Key(key);
    w.StartArray();
    for (const std::string& value : values)
        w.String(value.c_str());
    w.EndArray();
}

void Numbers(Writer& w, const char* key, const std::vector<double>& values)
{
    w.Key(key);
    w.StartArray();
    for (double value : values)
        w.Double(value);
    w.EndArray();
}

void Ints(Writer& w, const char* key, const std::vector<int32_t>& values)
{
    w.Key(key);
    w.StartArray();
    for (int32_t value : values)
        w.Int(value);
    w.EndArray();
}

void Int(Writer& w, const char* key, int32_t value)
{
    w.Key(key);
    w.Int(value);
}

void Number(Writer& w, const char* key, double value)
{
    w.Key(key);
    w.Double(value);
}
} // namespace tablecscript

bool TableCScript::IsTableRoom(const std::string& room)
{
    // The lobby's join upper-cases only a name's first letter ("Three card 1"): the prefix is
    // compared without regard to letter case.
    const std::string prefix = kRoomPrefix;
    if (room.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(room[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::vector<std::string> TableCScript::Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params)
{
    namespace tc = tablecscript;
    namespace TC = GameLiterals::TableC;
    if (command != TC::CmdTakeSeat)
        return {};
    int32_t seat = 0;
    const auto found = params.find(TC::KeyChosenSeat);
    if (found != params.end())
    {
        const std::string& text = found->second;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seat);
        if (error != std::errc() || end != text.data() + text.size())
            seat = 0;
    }
    if (seat < 1 || seat > kSeats || seat == kBankerSeat)
        return { tc::Reply(TC::CmdMessage) };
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
    scores[own] = 9;

    std::vector<std::string> replies;
    replies.push_back(tc::Reply(TC::CmdSeatTaken, [&](tc::Writer& w) {
        tc::Int(w, TC::KeySeat, seat);
        tc::Number(w, TC::KeyAmount, kStack);
        w.Key(TC::KeyName);
        w.String(user.c_str());
        w.Key(TC::KeyAvatar);
        w.String("");
    }));
    replies.push_back(tc::Reply(TC::CmdBankerStack, [&](tc::Writer& w) {
        w.Key(TC::KeyAmount);
        w.String("100,000");
    }));
    replies.push_back(tc::Reply(TC::CmdNewRound, [&](tc::Writer& w) { tc::Texts(w, TC::KeyNames, names); }));
    replies.push_back(tc::Reply(TC::CmdBetCountdown, [&](tc::Writer& w) { tc::Int(w, TC::KeyValue, 10); }));
    replies.push_back(tc::Reply(TC::LocBet, [&](tc::Writer& w) {
        tc::Int(w, TC::KeySeat, seat);
        tc::Numbers(w, TC::KeyAmounts, bets);
    }));
    replies.push_back(tc::Reply(TC::CmdBetsPlaced, [&](tc::Writer& w) {
        tc::Texts(w, TC::KeyNames, names);
        tc::Numbers(w, TC::KeyAmounts, bets);
    }));
    replies.push_back(tc::Reply(TC::CmdMyCards, [&](tc::Writer& w) {
        tc::Texts(w, TC::KeyNames, names);
        tc::Ints(w, TC::KeyCards1, hands[0]);
        tc::Ints(w, TC::KeyCards2, hands[1]);
        tc::Ints(w, TC::KeyCards3, hands[2]);
    }));
    replies.push_back(tc::Reply(TC::CmdCountdown, [&](tc::Writer& w) { tc::Int(w, TC::KeyValue, 5); }));
    for (int32_t k = 0; k < 3; ++k)
        hands[k][banker] = kBankerCards[k];
    scores[banker] = 6;
    replies.push_back(tc::Reply(TC::CmdRevealAll, [&](tc::Writer& w) {
        tc::Ints(w, TC::KeyScores, scores);
        tc::Ints(w, TC::KeyCards1, hands[0]);
        tc::Ints(w, TC::KeyCards2, hands[1]);
        tc::Ints(w, TC::KeyCards3, hands[2]);
    }));
    replies.push_back(tc::Reply(TC::CmdPayout, [&](tc::Writer& w) {
        tc::Int(w, TC::KeySeat, seat);
        tc::Number(w, TC::KeyAmount, kPayout);
    }));
    replies.push_back(tc::Reply(TC::CmdRoundOver));
    return replies;
}
} // namespace gameserver
