#include "Game/Components/DownloadedRows.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Network/GameErrors.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "ScriptApi/Platform/Notifications.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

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

// The lenient reading of the class library's invariant culture: a date as year-month-day (with
// '-', '/' or '.'), month/day/year or month/day (with '/' or '.'), a year and month alone
// (year-month with '-', '/' or '.', month/year with '/' or '.': the first of that month), or with
// the month's English name or its three-letter short form ("18 Dec 2026", "December 18, 2026",
// "Dec 18", "December 2026"), a day's name (whole or its three letters) before it or before the
// time, which must be the date's; a date without its year is in the current year, a year of one
// or two digits is read through the calendar's two-digit window (00 to 29 are 2000 to 2029, 30
// to 99 are 1930 to 1999). A time as H:M or H:M:S with optional fractions, or an hour with AM or
// PM and no minutes ("9 PM"), then a zone mark ('Z', "GMT", "UTC", +HH, +HHMM or +HH:MM, or with
// '-'): a moment with a zone mark is that instant read on the local clock. The time after the
// date ('T' or blanks between) or before it, blanks around. A date alone is midnight, a time
// alone is on today's date. "Today" and "the current year" come from the class library's now
// (DateTime::get_Now): on the local clock, the device's time zone, or, for a moment with a zone
// mark, in the mark's zone (the UTC now plus its offset). Anything else reads as no moment.
struct MomentToken
{
    enum Kind { Number, Word, Mark } kind;
    std::string text;
    int64_t value = 0;
    size_t digits = 0;
};

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr int64_t kLastDay = 3652058; // 9999-12-31, in days since 0001-01-01

bool TokenizeMoment(const std::string& t, std::vector<MomentToken>& tokens)
{
    size_t i = 0;
    while (i < t.size())
    {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (std::isspace(c) || c == ',')
        {
            ++i;
            continue;
        }
        MomentToken token;
        if (std::isdigit(c))
        {
            token.kind = MomentToken::Number;
            const size_t start = i;
            while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
                ++i;
            token.text = t.substr(start, i - start);
            token.digits = token.text.size();
            if (token.digits > 9)
                return false;
            std::from_chars(token.text.data(), token.text.data() + token.text.size(), token.value);
        }
        else if (std::isalpha(c))
        {
            token.kind = MomentToken::Word;
            while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i])))
                token.text += static_cast<char>(std::tolower(static_cast<unsigned char>(t[i++])));
        }
        else
        {
            token.kind = MomentToken::Mark;
            token.text = std::string(1, t[i++]);
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// The index of a name in its list, written whole or as its first three letters; -1 for none.
int64_t IndexOfName(const std::string& word, const char* const* names, int64_t count)
{
    for (int64_t n = 0; n < count; ++n)
        if (word == names[n] || (word.size() == 3 && std::string(names[n]).compare(0, 3, word) == 0))
            return n;
    return -1;
}

int64_t MonthOfName(const std::string& word)
{
    static const char* const kMonths[] = { "january", "february", "march",     "april",   "may",      "june",
                                           "july",    "august",   "september", "october", "november", "december" };
    return IndexOfName(word, kMonths, 12) + 1;
}

// 0 for Monday, the weekday of 0001-01-01, to 6 for Sunday; -1 for no day's name.
int64_t DayOfName(const std::string& word)
{
    static const char* const kDays[] = { "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday" };
    return IndexOfName(word, kDays, 7);
}

bool IsNumber(const std::vector<MomentToken>& k, size_t i) { return i < k.size() && k[i].kind == MomentToken::Number; }
bool IsMark(const std::vector<MomentToken>& k, size_t i, char mark)
{
    return i < k.size() && k[i].kind == MomentToken::Mark && k[i].text[0] == mark;
}
bool IsWord(const std::vector<MomentToken>& k, size_t i, const char* word)
{
    return i < k.size() && k[i].kind == MomentToken::Word && k[i].text == word;
}
bool IsHalfDay(const std::vector<MomentToken>& k, size_t i) { return IsWord(k, i, "am") || IsWord(k, i, "pm"); }

// The hour a time starts with: before ':' or AM/PM.
bool IsTimeStart(const std::vector<MomentToken>& k, size_t i) { return IsNumber(k, i) && (IsMark(k, i + 1, ':') || IsHalfDay(k, i + 1)); }

// A number of the date, not the hour of a time that follows it (the year of a date written with
// the month's name is optional: "Dec 18 09:30" and "Dec 18 9 PM" have none).
bool IsDateNumber(const std::vector<MomentToken>& k, size_t i) { return IsNumber(k, i) && !IsTimeStart(k, i); }

// A year as written: one or two digits through the two-digit window, more as they are.
int64_t FullYear(const MomentToken& year)
{
    if (year.digits > 2)
        return year.value;
    return year.value <= 29 ? 2000 + year.value : 1900 + year.value;
}

// A day's name at i (one at most); i moves past it.
void ReadDayName(const std::vector<MomentToken>& k, size_t& i, std::optional<int64_t>& weekday)
{
    if (weekday || i >= k.size() || k[i].kind != MomentToken::Word)
        return;
    const int64_t day = DayOfName(k[i].text);
    if (day >= 0)
        weekday = day, ++i;
}

// A date's separator ('-', '/' or '.') at i joining a month's name to a number or a number to
// a month's name ("18-Dec-2026", "Dec/18/2026"); none at i is a space between them. The second
// join of a date must be the first's.
char JoinAt(const std::vector<MomentToken>& k, size_t i)
{
    for (char separator : { '-', '/', '.' })
        if (IsMark(k, i, separator))
            return separator;
    return 0;
}

// Past a join at i (its separator the date's, or the date's first) when a number or a word
// follows it; i stays where it is when there is none.
bool SkipJoin(const std::vector<MomentToken>& k, size_t& i, char& join)
{
    const char at = JoinAt(k, i);
    if (at == 0)
        return true;
    if ((join != 0 && at != join) || i + 1 >= k.size() || k[i + 1].kind == MomentToken::Mark)
        return false;
    join = at;
    ++i;
    return true;
}

// The date at i; i moves past it. A date without its year leaves y empty.
bool ReadDate(const std::vector<MomentToken>& k, size_t& i, std::optional<int64_t>& y, int64_t& m, int64_t& d)
{
    if (i < k.size() && k[i].kind == MomentToken::Word)
    {
        // "December 18 2026", "Dec 18", "December 2026", "Dec-18-2026"
        m = MonthOfName(k[i].text);
        size_t j = i + 1;
        char join = 0;
        if (m == 0 || !SkipJoin(k, j, join) || !IsDateNumber(k, j))
            return false;
        if (k[j].digits > 2)
        {
            y = FullYear(k[j]), d = 1; // a year and month: the first of the month
            i = j + 1;
            return true;
        }
        d = k[j].value;
        i = j + 1;
        size_t at = i;
        if (join != 0 ? (SkipJoin(k, at, join) && at != i && IsDateNumber(k, at)) : IsDateNumber(k, at))
            y = FullYear(k[at]), i = at + 1;
        return true;
    }
    if (!IsNumber(k, i))
        return false;
    {
        // "18 Dec 2026", "18 Dec", "18-Dec-2026"
        size_t j = i + 1;
        char join = 0;
        if (SkipJoin(k, j, join) && j < k.size() && k[j].kind == MomentToken::Word && (join != 0 || j == i + 1))
        {
            m = MonthOfName(k[j].text);
            if (m == 0)
                return false;
            d = k[i].value;
            i = j + 1;
            size_t at = i;
            if (join != 0 ? (SkipJoin(k, at, join) && at != i && IsDateNumber(k, at)) : IsDateNumber(k, at))
                y = FullYear(k[at]), i = at + 1;
            return true;
        }
    }
    for (char separator : { '-', '/', '.' })
    {
        if (!IsMark(k, i + 1, separator) || !IsNumber(k, i + 2))
            continue;
        const MomentToken& first = k[i];
        const MomentToken& second = k[i + 2];
        if (IsMark(k, i + 3, separator) && IsNumber(k, i + 4))
        {
            if (first.digits == 4)
            {
                y = first.value, m = second.value, d = k[i + 4].value; // year first
            }
            else if (separator != '-' && first.digits <= 2 && k[i + 4].digits != 3)
            {
                m = first.value, d = second.value, y = FullYear(k[i + 4]); // month/day/year
            }
            else
                return false;
            i += 5;
            return true;
        }
        if (first.digits == 4 && second.digits <= 2)
            y = first.value, m = second.value, d = 1; // year-month: the first of the month
        else if (separator != '-' && first.digits <= 2 && second.digits <= 2)
            m = first.value, d = second.value; // month/day
        else if (separator != '-' && first.digits <= 2 && second.digits == 4)
            m = first.value, y = second.value, d = 1; // month/year: the first of the month
        else
            return false;
        i += 3;
        return true;
    }
    return false;
}

// The time at i (IsTimeStart holds there); a zone mark gives its offset from UTC in minutes.
bool ReadTime(const std::vector<MomentToken>& k, size_t& i, int64_t& h, int64_t& mi, int64_t& s, std::optional<int64_t>& offset)
{
    h = k[i++].value;
    if (IsMark(k, i, ':'))
    {
        if (!IsNumber(k, i + 1))
            return false;
        mi = k[i + 1].value;
        i += 2;
        if (IsMark(k, i, ':') && IsNumber(k, i + 1))
        {
            s = k[i + 1].value;
            i += 2;
            if (IsMark(k, i, '.') && IsNumber(k, i + 1))
                i += 2; // fractions of a second
        }
    }
    if (IsHalfDay(k, i))
    {
        if (h < 1 || h > 12)
            return false;
        h = (h % 12) + (k[i].text == "pm" ? 12 : 0);
        ++i;
    }
    if (IsWord(k, i, "z") || IsWord(k, i, "gmt") || IsWord(k, i, "utc"))
    {
        offset = 0;
        ++i;
    }
    else if ((IsMark(k, i, '+') || IsMark(k, i, '-')) && IsNumber(k, i + 1))
    {
        const int64_t sign = IsMark(k, i, '-') ? -1 : 1;
        const MomentToken& number = k[i + 1];
        if (number.digits > 4)
            return false;
        int64_t hours = number.value, minutes = 0;
        if (number.digits > 2)
            hours = number.value / 100, minutes = number.value % 100; // +HHMM
        i += 2;
        if (number.digits <= 2 && IsMark(k, i, ':') && IsNumber(k, i + 1))
        {
            minutes = k[i + 1].value;
            i += 2;
        }
        if (hours > 14 || minutes > 59)
            return false;
        offset = sign * (hours * 60 + minutes);
    }
    return true;
}

// Minutes since 0001-01-01 00:00 of the text on the local clock; none when it is no moment.
bool ParseMoment(const std::string& text, int64_t& minutes)
{
    std::vector<MomentToken> k;
    if (!TokenizeMoment(text, k) || k.empty())
        return false;
    size_t i = 0;
    std::optional<int64_t> y, weekday, offset;
    int64_t mo = 0, d = 0, h = 0, mi = 0, s = 0;
    ReadDayName(k, i, weekday);
    if (IsTimeStart(k, i))
    {
        // The time first, then the date if any ("09:30 2026-12-18").
        if (!ReadTime(k, i, h, mi, s, offset))
            return false;
        ReadDayName(k, i, weekday);
        if (i < k.size() && !ReadDate(k, i, y, mo, d))
            return false;
    }
    else
    {
        if (!ReadDate(k, i, y, mo, d))
            return false;
        if (IsWord(k, i, "t"))
            ++i;
        if (i < k.size() && (!IsTimeStart(k, i) || !ReadTime(k, i, h, mi, s, offset)))
            return false; // none: midnight
    }
    if (i != k.size())
        return false;
    if (!y)
    {
        // Today's date, or its year, on the clock the moment is written on.
        namespace api = OrvexEngine;
        int64_t nowTicks = api::DateTime::get_Now().get_Ticks();
        if (offset)
            nowTicks = std::max<int64_t>(0, api::DateTime::get_Now().ToUniversalTime().get_Ticks() + *offset * 60 * kTicksPerSecond);
        int64_t todayYear = 0, todayMonth = 0, todayDay = 0;
        CivilFromDays(nowTicks / kTicksPerDay, todayYear, todayMonth, todayDay);
        y = todayYear;
        if (mo == 0)
            mo = todayMonth, d = todayDay; // a time alone
    }
    if (*y < 1 || *y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(*y, mo) || h > 23 || mi > 59 || s > 59)
        return false;
    const int64_t day = DaysFromCivil(*y, mo, d);
    if (weekday && day % 7 != *weekday)
        return false; // the day's name is another date's
    const int64_t seconds = ((day * 24 + h) * 60 + mi) * 60 + s;
    if (!offset)
    {
        minutes = seconds / 60;
        return true;
    }
    // The instant the zone mark gives, read on the local clock.
    const int64_t utc = seconds - *offset * 60;
    if (utc < 0 || utc >= (kLastDay + 1) * 86400)
        return false;
    namespace api = OrvexEngine;
    const api::DateTime local = api::DateTime::FromTicks(utc * kTicksPerSecond, api::DateTimeKind::Utc).ToLocalTime();
    // The conversion holds to the last tick of 9999: a whole second never reads there unless the
    // local clock ran past it, which is no moment.
    if (local.get_Ticks() == api::DateTime::kMaxTicks)
        return false;
    minutes = local.get_Ticks() / (kTicksPerSecond * 60);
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
        {
            result.shortRow = i; // the reading stops here
            break;
        }
        result.rows.push_back(TextRow{ DownloadedMomentText(fields[0]), fields[1], fields[2], fields[3] });
    }
    return result;
}

std::vector<TextRow> ParseDownloadedRows(const std::string& answer)
{
    DownloadedRows result = SplitDownloadedRows(answer);
    if (result.shortRow)
        RaiseIndexError();
    return std::move(result.rows);
}
} // namespace Game
