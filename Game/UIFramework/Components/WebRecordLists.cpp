/*
 * Turns the web service's text answers into records, fields and amount texts. ReadBoardRecords
 * drives the rest: it splits the answer into records, splits each record into fields, and passes
 * the third field through ReadWebNumber and the game's number formatter. A failure travels upwards
 * as an empty optional, and one bad record discards the whole list. The readers keep no state
 * between calls; only the address lookup goes to the session.
 */
#include "Game/UIFramework/Components/WebRecordLists.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/SessionManager.h"

#include <charconv>
#include <cmath>

namespace Game
{
namespace
{
bool IsRecordBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
} // namespace

std::vector<std::string> SplitWebRecords(const std::string& answer)
{
    size_t first = 0;
    size_t last = answer.size();
    // Trimming comes before the "#" is dropped, since a line break may follow it: "a,b#c,d#\n"
    // becomes "a,b#c,d" and gives two records. Only one "#" is dropped, so "a##" still ends in an
    // empty record.
    while (first < last && IsRecordBlank(answer[first]))
        ++first;
    while (last > first && IsRecordBlank(answer[last - 1]))
        --last;
    std::string body = answer.substr(first, last - first);
    if (!body.empty() && body.back() == '#')
        body.pop_back();
    return SplitFields(body, '#');
}

std::vector<std::string> SplitWebFields(const std::string& record) { return SplitFields(record, ','); }

std::optional<double> ReadWebNumber(const std::string& text)
{
    // Separators are removed wherever they stand, without checking the grouping: " 1,234.5 "
    // becomes "1234.5", and "1,2" reads as 12.
    std::string digits;
    for (char c : text)
        if (c != ',' && !IsRecordBlank(c))
            digits.push_back(c);
    if (digits.empty())
        return std::nullopt;
    // from_chars takes no leading plus, so one is skipped here. In "++5" the second plus remains
    // and the parse fails.
    const char* begin = digits.data() + (digits[0] == '+' ? 1 : 0);
    const char* end = digits.data() + digits.size();
    // from_chars would take "inf" and "nan" and hexadecimal floats never arrive as amounts.
    for (const char* c = begin; c != end; ++c)
        if (!((*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == 'e' || *c == 'E' || *c == '+'))
            return std::nullopt;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // The whole text must be used, so "1.2.3" is refused at its second point; "1e999" is refused
    // as out of range.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::string> ParseAndFormat(const std::string& text)
{
    const std::optional<double> value = ReadWebNumber(text);
    if (!value)
        return std::nullopt;
    return GameUtility::FormatNumber(*value);
}

std::optional<std::vector<BoardRecordFields>> ReadBoardRecords(const std::string& answer, std::string* error)
{
    std::vector<BoardRecordFields> records;
    for (const std::string& line : SplitWebRecords(answer))
    {
        const std::vector<std::string> fields = SplitWebFields(line);
        // Further fields are ignored. An empty answer yields one empty record and so fails here
        // instead of giving an empty list.
        if (fields.size() < 4)
        {
            if (error != nullptr)
                *error = std::string(GameLiterals::UIFramework::kRecordTooFewFields) + line;
            return std::nullopt;
        }
        const std::optional<std::string> amount = ParseAndFormat(fields[2]);
        if (!amount)
        {
            if (error != nullptr)
                *error = std::string(GameLiterals::UIFramework::kRecordAmountNotANumber) + fields[2];
            return std::nullopt;
        }
        // The order follows the structure, not the record: "x,y,1500,S1" puts "S1" into
        // sectionCode and the formatted 1500 into amountText.
        records.push_back({ fields[0], fields[1], fields[3], *amount });
    }
    return records;
}

std::string WebRecordService::Address(const std::string& path)
{
    // The two parts are simply joined; no slash is put between them.
    return SessionManager::GetInstance()->GetUrl() + path;
}
} // namespace Game
