#include "Tools/GameServer/BankerTableScript.h"

#include "Game/Literals/GameLiterals.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <functional>

namespace gameserver
{
namespace bankertablescript
{
namespace AL = GameLiterals::TableA;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// One reply: the command, then what fill writes into the same object.
std::string Reply(const char* command, const std::function<void(Writer&)>& fill)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key(GameLiterals::Viewer::kJsonCommandKey);
    writer.String(command);
    fill(writer);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

template<class T>
void List(Writer& w, const char* key, const std::vector<T>& values)
{
    w.Key(key);
    w.StartArray();
    for (const T& value : values)
    {
        if constexpr (std::is_same_v<T, std::string>)
            w.String(value.c_str());
        else if constexpr (std::is_same_v<T, double>)
            w.Double(value);
        else
            w.Int(value);
    }
    w.EndArray();
}
} // namespace bankertablescript

std::vector<std::string> BankerTableReplies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params)
{
    namespace bt = bankertablescript;
    namespace AL = GameLiterals::TableA;
    if (command != AL::CmdTakeSeat)
        return {};
    const auto found = params.find(AL::KeySeatNumber);
    int32_t seat = 0;
    if (found == params.end())
        return {};
    const std::string& text = found->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seat);
    if (error != std::errc() || end != text.data() + text.size() || seat < 1 || seat > 8 || seat == 4)
        return {}; // seat 4 is the banker's
    const size_t own = size_t(seat - 1);
    const size_t other = own == 0 ? 1 : 0;
    std::vector<std::string> names(8), none(8);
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
    replies.push_back(bt::Reply(AL::CmdSitDown, [&](bt::Writer& w) {
        w.Key("seat");
        w.Int(seat);
        w.Key("amount");
        w.Double(5000.0);
        w.Key("level");
        w.Int(0);
        w.Key("name");
        w.String(user.c_str());
        w.Key("avatar");
        w.String("");
    }));
    replies.push_back(bt::Reply(AL::CmdCountdownStart, [&](bt::Writer& w) {
        w.Key("data");
        w.StartObject();
        w.Key("seconds");
        w.Int(10);
        w.EndObject();
    }));
    replies.push_back(bt::Reply(AL::CmdDealStart, [&](bt::Writer& w) {
        w.Key("round");
        w.Int(1);
        bt::List(w, "amounts", bets);
        bt::List(w, "names", names);
    }));
    replies.push_back(bt::Reply(AL::CmdDealCards, [&](bt::Writer& w) {
        bt::List(w, "values", values);
        bt::List(w, "cards1", cards1);
        bt::List(w, "cards2", cards2);
        bt::List(w, "amounts", std::vector<double>(8, 0.0));
        bt::List(w, "names", names);
    }));
    replies.push_back(bt::Reply(AL::CmdRevealAll, [&](bt::Writer& w) {
        bt::List(w, "values", values);
        bt::List(w, "cards1", cards1);
        bt::List(w, "cards2", cards2);
    }));
    replies.push_back(bt::Reply(AL::CmdBankerPays, [&](bt::Writer& w) {
        w.Key("seat");
        w.Int(seat);
        w.Key("amount");
        w.Double(900.0);
    }));
    return replies;
}
} // namespace gameserver
