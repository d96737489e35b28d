#include "Game/Services/SessionAnswers.h"

#include "Game/Literals/GameLiterals.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace Game
{
namespace
{
namespace L = GameLiterals::Services;

std::string TextMember(const rapidjson::Value& record, const char* name)
{
    auto found = record.FindMember(name);
    return found != record.MemberEnd() && found->value.IsString() ? std::string(found->value.GetString(), found->value.GetStringLength())
                                                                  : std::string();
}

int32_t IntMember(const rapidjson::Value& record, const char* name)
{
    auto found = record.FindMember(name);
    return found != record.MemberEnd() && found->value.IsInt() ? found->value.GetInt() : 0;
}

double NumberMember(const rapidjson::Value& record, const char* name)
{
    auto found = record.FindMember(name);
    return found != record.MemberEnd() && found->value.IsNumber() ? found->value.GetDouble() : 0.0;
}

bool ParseObject(const std::string& text, rapidjson::Document& document)
{
    if (text.empty())
        return false;
    // Bounded nesting: the reader recurses once per level.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return !document.HasParseError() && document.IsObject();
}
} // namespace

std::optional<VersionAnswer> ParseVersionAnswer(const std::string& text)
{
    rapidjson::Document document;
    if (!ParseObject(text, document))
        return std::nullopt;
    VersionAnswer answer;
    answer.version = TextMember(document, L::kVersionMemberVersion);
    if (auto record = document.FindMember(L::kVersionMemberZoneRecord); record != document.MemberEnd() && record->value.IsObject())
        answer.zone = TextMember(record->value, L::kZoneRecordMemberZone);
    answer.stopFlag = IntMember(document, L::kVersionMemberStopFlag);
    answer.imageBase = TextMember(document, L::kVersionMemberImageBase);
    answer.appId = TextMember(document, L::kVersionMemberAppId);
    if (auto shared = document.FindMember(L::kVersionMemberSharedValue); shared != document.MemberEnd() && shared->value.IsObject())
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        shared->value.Accept(writer);
        answer.sharedValueJson = std::string(buffer.GetString(), buffer.GetSize());
    }
    answer.pageText = TextMember(document, L::kVersionMemberPageText);
    return answer;
}

std::optional<PollData> ParsePollAnswer(const std::string& text)
{
    rapidjson::Document document;
    if (!ParseObject(text, document))
        return std::nullopt;
    auto member = document.FindMember(L::kPollMemberData);
    if (member == document.MemberEnd() || !member->value.IsObject())
        return std::nullopt;
    const rapidjson::Value& record = member->value;
    PollData data;
    data.accountText = TextMember(record, L::kPollMemberAccountText);
    data.accountInteger = IntMember(record, L::kPollMemberAccountInteger);
    if (auto entries = record.FindMember(L::kPollMemberEntries); entries != record.MemberEnd() && entries->value.IsArray())
    {
        data.entries.emplace();
        for (const rapidjson::Value& item : entries->value.GetArray())
            if (item.IsObject())
                data.entries->push_back({TextMember(item, L::kPollEntryMemberKey), TextMember(item, L::kPollEntryMemberValue),
                                         TextMember(item, L::kPollEntryMemberPosition)});
    }
    data.accountNumber = IntMember(record, L::kPollMemberAccountNumber);
    data.balance = NumberMember(record, L::kPollMemberBalance);
    data.registryText1 = TextMember(record, L::kPollMemberRegistryText1);
    data.registryText4 = TextMember(record, L::kPollMemberRegistryText4);
    data.registryText2 = TextMember(record, L::kPollMemberRegistryText2);
    data.sharedText = TextMember(record, L::kPollMemberSharedText);
    data.registryText3 = TextMember(record, L::kPollMemberRegistryText3);
    return data;
}

int32_t ParseInt32OrZero(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string::npos)
        return 0;
    const size_t end = text.find_last_not_of(" \t\r\n\v\f");
    const std::string trimmed = text.substr(begin, end - begin + 1);
    const char* digits = trimmed.c_str() + (trimmed[0] == '-' || trimmed[0] == '+' ? 1 : 0);
    if (*digits < '0' || *digits > '9')
        return 0;
    char* stop = nullptr;
    errno = 0;
    const long long value = std::strtoll(trimmed.c_str(), &stop, 10);
    if (*stop != '\0' || errno != 0 || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return 0;
    return int32_t(value);
}
} // namespace Game
