#include "Game/Components/DownloadedRows.h"

#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace downloadedrowstests
{
using namespace Game;
namespace lit = GameLiterals::Components;

std::string Range(const char* from, const char* to) { return std::string(from) + lit::kRangeSeparator + to + lit::kRangeSuffix; }

TEST(DownloadedRows, MomentsShowTenHoursLaterAsAOneDayRange)
{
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
        { "Fri, December 18, 2026", Range("2026-12-18 10:00", "2026-12-19 10:00") }, // day's name, month's name
        { "2026.12.18 09:30:15.250", Range("2026-12-18 19:30", "2026-12-19 19:30") },
        { "2026-12-18T09:30:00Z", Range("2026-12-18 19:30", "2026-12-19 19:30") },
        { "2026-12-18 13:00 PM", Range("0001-01-01 10:00", "0001-01-02 10:00") },    // no hour 13 in the afternoon
        { "Smarch 18 2026", Range("0001-01-01 10:00", "0001-01-02 10:00") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadedMomentText(c.field), c.shown) << '"' << c.field << '"';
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
