/*
 * Turns the text of three kinds of web answers into plain structs, and reads single integers from
 * text. The version and poll parsers go through one JSON step that insists on an object at the
 * top, then pick members with small readers that fall back to a default. The profile parser splits
 * separated fields by position instead, and one bad number in it drops the whole answer. Results
 * are built in locals and returned by value, so a refused answer leaves nothing half filled for
 * the caller.
 */
#include "Game/Services/SessionAnswers.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <rapidjson/document.h>

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Game
{
namespace
{
namespace L = GameLiterals::Services;

// The record must be a JSON object, since FindMember requires one; callers check IsObject first.
// Passing the length keeps a string that holds a zero character whole.
std::string AnswerTextMember(const rapidjson::Value& record, const char* name)
{
    auto found = record.FindMember(name);
    return found != record.MemberEnd() && found->value.IsString() ? std::string(found->value.GetString(), found->value.GetStringLength())
                                                                  : std::string();
}

int32_t AnswerIntMember(const rapidjson::Value& record, const char* name)
{
    auto found = record.FindMember(name);
    // IsInt holds just for integers that fit 32 bits, so 3000000000, 5.0 and "5" all read as 0.
    return found != record.MemberEnd() && found->value.IsInt() ? found->value.GetInt() : 0;
}

double AnswerNumberMember(const rapidjson::Value& record, const char* name)
{
    auto found = record.FindMember(name);
    return found != record.MemberEnd() && found->value.IsNumber() ? found->value.GetDouble() : 0.0;
}

bool ParseAnswerObject(const std::string& text, rapidjson::Document& document)
{
    // Bounded nesting: the reader recurses once per level.
    return ReadOutsideJson(document, text, "Session answer") && document.IsObject();
}
} // namespace

std::optional<VersionAnswer> ParseVersionAnswer(const std::string& text)
{
    rapidjson::Document parsed;
    if (!ParseAnswerObject(text, parsed))
        return std::nullopt;
    const rapidjson::Value& document = parsed;
    VersionAnswer answer;
    answer.version = AnswerTextMember(document, L::kVersionMemberVersion);
    if (auto record = document.FindMember(L::kVersionMemberZoneRecord); record != document.MemberEnd() && record->value.IsObject())
        answer.zone = AnswerTextMember(record->value, L::kZoneRecordMemberZone);
    answer.stopFlag = AnswerIntMember(document, L::kVersionMemberStopFlag);
    answer.imageBase = AnswerTextMember(document, L::kVersionMemberImageBase);
    answer.appId = AnswerTextMember(document, L::kVersionMemberAppId);
    if (auto shared = document.FindMember(L::kVersionMemberSharedValue); shared != document.MemberEnd() && shared->value.IsObject())
    {
        // The parsed document and its allocator end with this function, so the value is copied
        // into a document that owns its memory and can outlive the call.
        auto value = std::make_shared<rapidjson::Document>();
        value->CopyFrom(shared->value, value->GetAllocator());
        answer.sharedValue = std::move(value);
    }
    answer.pageText = AnswerTextMember(document, L::kVersionMemberPageText);
    return answer;
}

std::optional<PollData> ParsePollAnswer(const std::string& text)
{
    rapidjson::Document parsed;
    if (!ParseAnswerObject(text, parsed))
        return std::nullopt;
    const rapidjson::Value& document = parsed;
    auto member = document.FindMember(L::kPollMemberData);
    if (member == document.MemberEnd() || !member->value.IsObject())
        return std::nullopt;
    const rapidjson::Value& record = member->value;
    PollData data;
    data.accountText = AnswerTextMember(record, L::kPollMemberAccountText);
    data.accountInteger = AnswerIntMember(record, L::kPollMemberAccountInteger);
    if (auto entries = record.FindMember(L::kPollMemberEntries); entries != record.MemberEnd() && entries->value.IsArray())
    {
        // Created before the loop, so an empty array gives a list with no entries, which differs
        // from no list. Items that aren't objects are skipped, while {} still adds an entry of
        // three empty texts.
        data.entries.emplace();
        for (const rapidjson::Value& item : entries->value.GetArray())
            if (item.IsObject())
                data.entries->push_back({AnswerTextMember(item, L::kPollEntryMemberKey), AnswerTextMember(item, L::kPollEntryMemberValue),
                                         AnswerTextMember(item, L::kPollEntryMemberPosition)});
    }
    data.accountNumber = AnswerIntMember(record, L::kPollMemberAccountNumber);
    data.balance = AnswerNumberMember(record, L::kPollMemberBalance);
    data.registryText1 = AnswerTextMember(record, L::kPollMemberRegistryText1);
    data.registryText4 = AnswerTextMember(record, L::kPollMemberRegistryText4);
    data.registryText2 = AnswerTextMember(record, L::kPollMemberRegistryText2);
    data.sharedText = AnswerTextMember(record, L::kPollMemberSharedText);
    data.registryText3 = AnswerTextMember(record, L::kPollMemberRegistryText3);
    return data;
}

namespace
{
std::string TrimAnswerBlanks(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(begin, end - begin + 1);
}

// A finite number in the invariant format (digits, one '.', an exponent, a sign), whole text.
std::optional<double> ParseAnswerNumber(const std::string& field)
{
    const std::string text = TrimAnswerBlanks(field);
    // from_chars takes a leading '-' but not a '+', so the plus is stepped over: "+1.5" reads as
    // 1.5.
    const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    double value = 0.0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The end check refuses trailing text such as "12abc"; isfinite refuses "inf" and "nan", which
    // from_chars accepts.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ProfileAnswer> ParseProfileAnswer(const std::string& text)
{
    const std::vector<std::string> fields = SplitFields(text, L::kProfileFieldSeparator);
    if (fields.size() < 3)
        return std::nullopt;
    ProfileAnswer answer;
    answer.imageBase = TrimAnswerBlanks(fields[0] + L::kProfileImageBaseSeparator);
    answer.webText = fields[1];
    const std::optional<double> rate = ParseAnswerNumber(fields[2]);
    if (!rate)
        return std::nullopt;
    answer.webAmount = *rate;
    if (fields.size() >= 4)
        for (const std::string& item : SplitFields(fields[3], L::kProfileSettingSeparator))
        {
            if (item.empty())
                continue;
            // A pointer just past the tenth key means no match, so it must be tested before it is
            // dereferenced below.
            const char* const* key = std::find_if(L::kConfigKeys, L::kConfigKeys + 10, [&](const char* name) { return item.find(name) != std::string::npos; });
            const size_t mark = item.find(L::kProfileSettingValueMark);
            // The size test comes before the indexing, so an item ending in its mark is skipped.
            if (key == L::kConfigKeys + 10 || mark == std::string::npos || mark + 1 >= item.size() || item[mark + 1] < '0' || item[mark + 1] > '9')
                continue;
            // One digit is kept, so a value of 12 is stored as "1". The position is the count of
            // settings kept so far: if the second of three items is skipped, the others get "0"
            // and "1".
            answer.settings.push_back({*key, std::string(1, item[mark + 1]), std::to_string(answer.settings.size())});
        }
    if (fields.size() > 5)
    {
        const std::optional<double> number = ParseAnswerNumber(fields[4]);
        const std::optional<double> amount = ParseAnswerNumber(fields[5]);
        // "3.0" passes and "3.5" refuses the whole answer. The range is tested before the cast
        // below, because converting an out-of-range double to an integer is undefined.
        if (!number || !amount || *number != std::floor(*number) || *number < std::numeric_limits<int32_t>::min() ||
            *number > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        answer.webNumber = int32_t(*number);
        answer.amount = *amount;
    }
    if (fields.size() > 6)
        answer.registryText1 = fields[6];
    if (fields.size() > 7)
        answer.registryText4 = fields[7];
    if (fields.size() > 8)
        answer.registryText2 = fields[8];
    // Index 9 is passed over, so an answer of exactly ten fields leaves this text unset.
    if (fields.size() > 10)
        answer.registryText3 = fields[10];
    return answer;
}

int32_t ParseInt32OrZero(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string::npos)
        return 0;
    const size_t end = text.find_last_not_of(" \t\r\n\v\f");
    const std::string trimmed = text.substr(begin, end - begin + 1);
    const char* digits = trimmed.c_str() + (trimmed[0] == '-' || trimmed[0] == '+' ? 1 : 0);
    // strtoll would accept blanks and a sign of its own, so a digit is required right after the
    // one optional sign: "- 5" gives 0.
    if (*digits < '0' || *digits > '9')
        return 0;
    char* stop = nullptr;
    // strtoll sets errno on overflow but doesn't clear it on success, so an older error would
    // otherwise turn a good number into 0.
    errno = 0;
    const long long value = std::strtoll(trimmed.c_str(), &stop, 10);
    if (*stop != '\0' || errno != 0 || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(value);
}
} // namespace Game
