/*
 * Takes a reply's command and its amount levels out of JSON text, with each function parsing the
 * text afresh. Text that does not parse to an object gives the empty result of the function asked.
 */
#include "Game/Home/HomeReplies.h"

#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <rapidjson/document.h>

#include <utility>

namespace Game
{
namespace
{
// An absent member and one that is no string both give "". The length is passed along, so a text
// with a zero character inside is not cut short.
std::string MemberText(const rapidjson::Value& object, const char* name)
{
    const auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsString() ? std::string(member->value.GetString(), member->value.GetStringLength())
                                                                    : std::string();
}
} // namespace

std::string ReplyCommandOf(const std::string& json)
{
    rapidjson::Document document;
    if (!ReadOutsideJson(document, json, "Reply command") || !document.IsObject())
        return std::string();
    return MemberText(document, GameLiterals::Server::kReplyCommandKey);
}

std::optional<AmountLevels> ParseAmountLevelsReply(const std::string& json)
{
    namespace H = GameLiterals::Home;
    rapidjson::Document document;
    if (!ReadOutsideJson(document, json, "Amount levels reply") || !document.IsObject())
        return std::nullopt;
    std::string amountText;
    // Drops the grouping before the number is read: "1,234.5" becomes "1234.5".
    for (char c : MemberText(document, H::kAmountLevelsAmountMember))
        if (c != ',')
            amountText += c;
    const std::optional<double> amount = ParseDecimalDouble(amountText);
    if (!amount)
        return std::nullopt;
    AmountLevels result;
    result.amount = *amount;
    for (int i = 0; i < 3; ++i)
    {
        const auto member = std::as_const(document).FindMember(H::kAmountLevelsLevelMembers[i]);
        // A level that fails this test keeps the 0.0 it was created with.
        if (member != std::as_const(document).MemberEnd() && member->value.IsNumber())
            result.levels[i] = member->value.GetDouble();
    }
    return result;
}
} // namespace Game
