#include "Game/Components/DownloadedRows.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "ScriptApi/Core/Logging.h"

#include <charconv>
#include <cstdio>

namespace Game
{
namespace lit = GameLiterals::Components;

namespace
{
constexpr const char* kBlanks = " \t\n\v\f\r";

std::string Trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}


// Days since 0001-01-01 of a civil date (proleptic Gregorian), and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306; // 0001-01-01 is day 0
}

void CivilFromDays(int64_t days, int64_t& y, int64_t& m, int64_t& d)
{
    const int64_t z = days + 306;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int64_t DaysInMonth(int64_t y, int64_t m)
{
    static const int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads digits into value; false when there are none.
bool ReadNumber(const char*& p, const char* end, int64_t& value, int maxDigits)
{
    const char* start = p;
    while (p != end && p - start < maxDigits && *p >= '0' && *p <= '9')
        ++p;
    return start != p && std::from_chars(start, p, value).ec == std::errc();
}

// Minutes since 0001-01-01 00:00 of "Y-M-D", "Y/M/D", optionally followed by a space or 'T'
// and "H:M" or "H:M:S"; none for anything else.
bool ParseMoment(const std::string& text, int64_t& minutes)
{
    const std::string t = Trimmed(text);
    const char* p = t.data();
    const char* end = p + t.size();
    int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!ReadNumber(p, end, y, 4) || p == end || (*p != '-' && *p != '/'))
        return false;
    const char dateSeparator = *p++;
    if (!ReadNumber(p, end, mo, 2) || p == end || *p++ != dateSeparator || !ReadNumber(p, end, d, 2))
        return false;
    if (p != end)
    {
        if (*p != ' ' && *p != 'T')
            return false;
        while (p != end && (*p == ' ' || *p == 'T'))
            ++p;
        if (!ReadNumber(p, end, h, 2) || p == end || *p++ != ':' || !ReadNumber(p, end, mi, 2))
            return false;
        if (p != end && *p == ':')
        {
            ++p;
            if (!ReadNumber(p, end, s, 2))
                return false;
        }
        if (p != end)
            return false;
    }
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return false;
    minutes = (DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi;
    return true;
}

std::string FormatMoment(int64_t minutes)
{
    int64_t y = 0, m = 0, d = 0;
    CivilFromDays(minutes / (24 * 60), y, m, d);
    const int64_t inDay = minutes % (24 * 60);
    char text[128];
    std::snprintf(text, sizeof(text), "%04lld-%02lld-%02lld %02lld:%02lld", static_cast<long long>(y), static_cast<long long>(m),
                  static_cast<long long>(d), static_cast<long long>(inDay / 60), static_cast<long long>(inDay % 60));
    return text;
}
} // namespace

std::string DownloadedMomentText(const std::string& field)
{
    if (field == lit::kNoDateMarker)
        return field;
    int64_t minutes = 0;
    if (!ParseMoment(field, minutes))
        minutes = 0;
    const int64_t shown = minutes + 10 * 60;
    return FormatMoment(shown) + lit::kRangeSeparator + FormatMoment(shown + 24 * 60) + lit::kRangeSuffix;
}

DownloadedRows SplitDownloadedRows(const std::string& answer)
{
    std::string text = Trimmed(answer);
    if (!text.empty() && text.back() == '#')
        text.pop_back();
    DownloadedRows result;
    const std::vector<std::string> lines = SplitFields(text, '#');
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::vector<std::string> fields = SplitFields(lines[i], ',');
        if (fields.size() < 4)
            result.leftOut.push_back(i);
        else
            result.rows.push_back(TextRow{ DownloadedMomentText(fields[0]), fields[1], fields[2], fields[3] });
    }
    return result;
}

std::vector<TextRow> ParseDownloadedRows(const std::string& answer)
{
    DownloadedRows result = SplitDownloadedRows(answer);
    for (size_t index : result.leftOut)
        OrvexEngine::Debug::LogWarning(ScriptStringNew((std::string(lit::kShortRowSkippedLine) + std::to_string(index)).c_str()).Get());
    return std::move(result.rows);
}
} // namespace Game
