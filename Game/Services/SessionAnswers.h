// The web services' JSON answers the session reads, parsed without touching any state: the
// version answer and the account poll's answer. Plain C++ over the JSON reader; any thread.
// A member that is absent or of another JSON type reads as its default.
#pragma once

#include <cstdint>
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
    std::optional<std::string> sharedValueJson; // the shared value object, as compact JSON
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

// None when the text is empty, is no JSON or is no JSON object.
std::optional<VersionAnswer> ParseVersionAnswer(const std::string& text);
// None when the text does not parse or holds no data record.
std::optional<PollData> ParsePollAnswer(const std::string& text);
// The text as a 32-bit integer (optional sign, decimal digits, blanks around); 0 otherwise.
int32_t ParseInt32OrZero(const std::string& text);
} // namespace Game
