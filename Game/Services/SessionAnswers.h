// The web services' JSON answers the session reads, parsed without touching any state: the
// version answer and the account poll's answer. Plain C++ over the JSON reader; any thread.
// A member that is absent or of another JSON type reads as its default.
#pragma once

#include <rapidjson/fwd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Game
{
struct PollEntry
{
    std::string key;
    std::string value; // read as a 32-bit integer by the configuration values
    std::string position;
};

struct VersionAnswer
{
    std::string version;
    std::string zone; // the zone record's second text member
    int32_t stopFlag = 0;
    std::string imageBase;
    std::string appId;
    std::shared_ptr<const rapidjson::Document> sharedValue; // the shared value object (none when absent)
    std::string pageText;
};

struct PollData
{
    std::string accountText;
    int32_t accountInteger = 0;
    std::optional<std::vector<PollEntry>> entries; // none when the answer has no list
    int32_t accountNumber = 0;
    double balance = 0.0;
    std::string registryText1;
    std::string registryText4;
    std::string registryText2;
    std::string sharedText;
    std::string registryText3;
};

// The account profile answer: comma-separated fields, numbered from 1 (field 10 is unused).
struct ProfileAnswer
{
    std::string imageBase;    // 1
    std::string webText;      // 2
    double webAmount = 0.0;   // 3
    std::vector<PollEntry> settings; // 4 (at least four fields): the named switches, value a digit
    std::optional<int32_t> webNumber; // 5, with 6, when there are more than five fields
    std::optional<double> amount;     // 6
    std::optional<std::string> registryText1; // 7, more than six fields
    std::optional<std::string> registryText4; // 8, more than seven
    std::optional<std::string> registryText2; // 9, more than eight
    std::optional<std::string> registryText3; // 11, more than ten
};

// None when the text is empty, is no JSON or is no JSON object.
std::optional<VersionAnswer> ParseVersionAnswer(const std::string& text);
// None when the text does not parse or holds no data record.
std::optional<PollData> ParsePollAnswer(const std::string& text);
// None for fewer than three fields or a field 3, 5 or 6 that is no number (invariant format,
// blanks around allowed): such an answer stores nothing. A settings item is tested against the
// first ten configuration keys in order, the first it contains wins, and its value is the digit
// right after its first ':'; an item with no key or no digit there is skipped.
std::optional<ProfileAnswer> ParseProfileAnswer(const std::string& text);
// The text as a 32-bit integer (optional sign, decimal digits, blanks around); 0 otherwise.
int32_t ParseInt32OrZero(const std::string& text);
} // namespace Game
