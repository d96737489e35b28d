#include "Game/Components/DownloadedRows.h"

#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/TimeZoneScope.h"
#include "ScriptApi/Testing/NowScope.h"

#include <gtest/gtest.h>

#include <optional>

namespace downloadedrowstests
{
using namespace Game;
namespace lit = GameLiterals::Components;

std::string Range(const char* from, const char* to) { return std::string(from) + lit::kRangeSeparator + to + lit::kRangeSuffix; }

// The clock every moment here is read against: 2027-03-14 15:00 on the local clock, in UTC.
struct FixedClock
{
    scriptapitest::NowScope now{ OrvexEngine::DateTime::FromCalendar(2027, 3, 14, 15, 0, 0, OrvexEngine::DateTimeKind::Local) };
    testsupport::TimeZoneScope zone{ "UTC0" };
};

TEST(DownloadedRows, MomentsShowTenHoursLaterAsAOneDayRange)
{
    FixedClock clock;
    const struct
    {
        const char* field;
        std::string shown;
    } cases[] = {
        { "2026-12-18 09:30", Range("2026-12-18 19:30", "2026-12-19 19:30") },
        { "  2026/12/31 20:15:59 ", Range("2027-01-01 06:15", "2027-01-02 06:15") }, // blanks, slashes, seconds
        { "2024-02-28T23:00", Range("2024-02-29 09:00", "2024-03-01 09:00") },         // leap day
        { "2026-03-04", Range("2026-03-04 10:00", "2026-03-05 10:00") },               // no time: midnight
        { "-", "-" },                                                                  // the no-date marker
        { "soon", Range("0001-01-01 10:00", "0001-01-02 10:00") },                     // no moment: the minimum
        { "2026-02-30 10:00", Range("0001-01-01 10:00", "0001-01-02 10:00") },
        { "2026-12-18 24:00", Range("0001-01-01 10:00", "0001-01-02 10:00") },
        { "", Range("0001-01-01 10:00", "0001-01-02 10:00") },
        // The class library's other lenient forms.
        { "12/18/2026 9:30 PM", Range("2026-12-19 07:30", "2026-12-20 07:30") },     // month/day/year, afternoon
        { "18 Dec 2026 12:05 am", Range("2026-12-18 10:05", "2026-12-19 10:05") },   // day month-name year
        { "18-Dec-2026 09:30", Range("2026-12-18 19:30", "2026-12-19 19:30") },      // a month's name between separators
        { "Dec/18/2026", Range("2026-12-18 10:00", "2026-12-19 10:00") },
        { "18.Dec.2026", Range("2026-12-18 10:00", "2026-12-19 10:00") },
        { "18-Dec-2026 9 PM", Range("2026-12-19 07:00", "2026-12-20 07:00") },
        { "18-Dec/2026", Range("0001-01-01 10:00", "0001-01-02 10:00") },             // two separators in one date
        { "Fri, December 18, 2026", Range("2026-12-18 10:00", "2026-12-19 10:00") }, // day's name, month's name
        { "2026.12.18 09:30:15.250", Range("2026-12-18 19:30", "2026-12-19 19:30") },
        { "2026-12-18T09:30:00Z", Range("2026-12-18 19:30", "2026-12-19 19:30") },
        { "2026-12-18 13:00 PM", Range("0001-01-01 10:00", "0001-01-02 10:00") },    // no hour 13 in the afternoon
        { "Smarch 18 2026", Range("0001-01-01 10:00", "0001-01-02 10:00") },
        // A year and month without a day: the first of that month.
        { "December 2026", Range("2026-12-01 10:00", "2026-12-02 10:00") },
        { "Dec 2026", Range("2026-12-01 10:00", "2026-12-02 10:00") },
        { "2026-12", Range("2026-12-01 10:00", "2026-12-02 10:00") },
        { "12/2026 9:30 PM", Range("2026-12-02 07:30", "2026-12-03 07:30") },
        { "12/026", Range("0001-01-01 10:00", "0001-01-02 10:00") }, // a year of three digits
        // The time before its date.
        { "09:30 2026-12-18", Range("2026-12-18 19:30", "2026-12-19 19:30") },
        { "9:30 PM 12/18/2026", Range("2026-12-19 07:30", "2026-12-20 07:30") },
        { "9 PM Fri 18 Dec 2026", Range("2026-12-19 07:00", "2026-12-20 07:00") },
        // An hour with AM or PM needs no minutes.
        { "2026-12-18 9 PM", Range("2026-12-19 07:00", "2026-12-20 07:00") },
        { "December 18 2026 12am", Range("2026-12-18 10:00", "2026-12-19 10:00") },
        { "2026-12-18 13 PM", Range("0001-01-01 10:00", "0001-01-02 10:00") },
        { "2026-12-18 9", Range("0001-01-01 10:00", "0001-01-02 10:00") }, // an hour alone is no time
        // A day's name must be the date's, and a name is whole or its three-letter short form.
        { "Mon, 18 Dec 2026", Range("0001-01-01 10:00", "0001-01-02 10:00") },
        { "Friday 18 Dec 2026", Range("2026-12-18 10:00", "2026-12-19 10:00") },
        { "Tue Dec 2026", Range("2026-12-01 10:00", "2026-12-02 10:00") },
        { "Frid, 18 Dec 2026", Range("0001-01-01 10:00", "0001-01-02 10:00") },
        { "18 Dece 2026", Range("0001-01-01 10:00", "0001-01-02 10:00") },
        { "Sept 18 2026", Range("0001-01-01 10:00", "0001-01-02 10:00") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadedMomentText(c.field), c.shown) << '"' << c.field << '"';
}

// A moment with a zone mark is that instant on the local clock (its daylight saving time
// included); one without is read as written, whatever the zone.
TEST(DownloadedRows, AZoneMarkIsReadOnTheLocalClock)
{
    FixedClock clock;
    const struct
    {
        const char* zone; // POSIX rules: "UTC-10" is ten hours ahead of UTC
        const char* field;
        std::string shown;
    } cases[] = {
        { "UTC-10", "2026-12-18T09:30:00Z", Range("2026-12-19 05:30", "2026-12-20 05:30") },
        { "UTC-10", "2026-12-18 09:30+02:00", Range("2026-12-19 03:30", "2026-12-20 03:30") },
        { "UTC0", "2026-12-18 09:30 -0500", Range("2026-12-19 00:30", "2026-12-20 00:30") },
        { "UTC+3", "2026-12-18 01:00 +01", Range("2026-12-18 07:00", "2026-12-19 07:00") }, // 21:00 the day before
        { "UTC-10", "Fri, 18 Dec 2026 09:30:00 GMT", Range("2026-12-19 05:30", "2026-12-20 05:30") },
        { "EST5EDT", "2026-07-01T12:00Z", Range("2026-07-01 18:00", "2026-07-02 18:00") },     // summer time
        { "EST5EDT", "2026-01-01T12:00Z", Range("2026-01-01 17:00", "2026-01-02 17:00") },
        { "UTC-10", "2026-12-18 09:30", Range("2026-12-18 19:30", "2026-12-19 19:30") },       // no mark
        { "UTC-10", "2026-12-18 09:30+15:00", Range("0001-01-01 10:00", "0001-01-02 10:00") }, // no such zone
        { "UTC0", "0001-01-01 00:30+01:00", Range("0001-01-01 10:00", "0001-01-02 10:00") },   // before the first moment
        { "UTC-10", "9999-12-31 20:00Z", Range("0001-01-01 10:00", "0001-01-02 10:00") },     // after the last
        { "UTC-10", "9999-12-31 13:59Z", Range("10000-01-01 09:59", "10000-01-02 09:59") },
        { "UTC-10", "09:30Z 2026-12-18", Range("2026-12-19 05:30", "2026-12-20 05:30") },   // the time first
        // A time alone with a mark is on today's date in the mark's zone: here 15:00 local is
        // 01:00 UTC on the next day, or 05:00 UTC and 21:00 the day before at -08:00.
        { "UTC+10", "12:00Z", Range("2027-03-15 12:00", "2027-03-16 12:00") },
        { "UTC+10", "9:30+02:00", Range("2027-03-15 07:30", "2027-03-16 07:30") },
        { "UTC-10", "23:00-08:00", Range("2027-03-15 03:00", "2027-03-16 03:00") },
        { "UTC+10", "12:00", Range("2027-03-14 22:00", "2027-03-15 22:00") },             // no mark: the local date
    };
    for (const auto& c : cases)
    {
        clock.zone.Set(c.zone);
        EXPECT_EQ(DownloadedMomentText(c.field), c.shown) << c.zone << " \"" << c.field << '"';
    }
}

// What the text leaves out comes from the class library's now: a time alone is today, a date
// without its year is this year, and a year of two digits goes through the two-digit window.
TEST(DownloadedRows, ATimeAloneIsTodayADateWithoutItsYearThisYearAndTwoDigitYearsAreInTheirWindow)
{
    FixedClock clock;
    const struct
    {
        const char* field;
        std::string shown;
    } cases[] = {
        { "9:30", Range("2027-03-14 19:30", "2027-03-15 19:30") },
        { " 21:15:00 ", Range("2027-03-15 07:15", "2027-03-16 07:15") },
        { "9:30 PM", Range("2027-03-15 07:30", "2027-03-16 07:30") },
        { "12:00Z", Range("2027-03-14 22:00", "2027-03-15 22:00") },
        { "12/18", Range("2027-12-18 10:00", "2027-12-19 10:00") },
        { "Dec 18 09:30", Range("2027-12-18 19:30", "2027-12-19 19:30") },
        { "18 December", Range("2027-12-18 10:00", "2027-12-19 10:00") },
        { "2/29", Range("0001-01-01 10:00", "0001-01-02 10:00") }, // no leap day this year
        { "12/18/26 9:30", Range("2026-12-18 19:30", "2026-12-19 19:30") },
        { "12/18/29", Range("2029-12-18 10:00", "2029-12-19 10:00") },
        { "12/18/30", Range("1930-12-18 10:00", "1930-12-19 10:00") },
        { "18 Dec 99", Range("1999-12-18 10:00", "1999-12-19 10:00") },
        { "December 18, 05", Range("2005-12-18 10:00", "2005-12-19 10:00") },
        { "12/18/5", Range("2005-12-18 10:00", "2005-12-19 10:00") },
        { "12/18/026", Range("0001-01-01 10:00", "0001-01-02 10:00") },
        { "9 PM", Range("2027-03-15 07:00", "2027-03-16 07:00") },
        { "Dec 18 9 PM", Range("2027-12-19 07:00", "2027-12-20 07:00") },
        { "Sun 9:30", Range("2027-03-14 19:30", "2027-03-15 19:30") }, // today is a Sunday
        { "Mon 9:30", Range("0001-01-01 10:00", "0001-01-02 10:00") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadedMomentText(c.field), c.shown) << '"' << c.field << '"';
    // Another day is another today.
    scriptapitest::NowScope later(OrvexEngine::DateTime::FromCalendar(2030, 1, 2, 8, 0, 0, OrvexEngine::DateTimeKind::Local));
    EXPECT_EQ(DownloadedMomentText("9:30"), Range("2030-01-02 19:30", "2030-01-03 19:30"));
    EXPECT_EQ(DownloadedMomentText("Dec 18"), Range("2030-12-18 10:00", "2030-12-19 10:00"));
}

TEST(DownloadedRows, ARowOfFewerThanFourFieldsIsTheIndexErrorAndGivesNoRow)
{
    gametest::GameScope scope; // the error is the script runtime's
    const struct
    {
        const char* answer;
        std::vector<TextRow> rows;     // read when no row is short
        std::optional<size_t> shortRow;
    } cases[] = {
        { "-,Freeroll,100,open#-,Final,5000,closed,extra#", { { "-", "Freeroll", "100", "open" }, { "-", "Final", "5000", "closed" } }, {} },
        { "-,a,b,c#  \n", { { "-", "a", "b", "c" } }, {} }, // trailing '#' after the blanks are trimmed
        { "-,a,b,c#-,d,e#-,g,h,i", {}, 1 },                   // not even the row before it
        { "-,a,b#-,d,e,f", {}, 0 },
        { "-,a,b,c##-,d,e,f", {}, 1 },                        // an empty row
        { "", {}, 0 },
        { "-,,,", { { "-", "", "", "" } }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(SplitDownloadedRows(c.answer).shortRow, c.shortRow);
        std::vector<TextRow> rows;
        EXPECT_EQ(bindingstest::Catch([&] { rows = ParseDownloadedRows(c.answer); }).className,
                  c.shortRow ? "System.IndexOutOfRangeException" : "");
        EXPECT_EQ(rows, c.rows);
    }
}
} // namespace downloadedrowstests
