#include "Game/Components/DownloadedRows.h"

#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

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
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadedMomentText(c.field), c.shown) << '"' << c.field << '"';
}

TEST(DownloadedRows, ARowOfFewerThanFourFieldsIsLeftOutAndTheOthersShow)
{
    gametest::GameScope scope; // the warning goes through the script side
    const struct
    {
        const char* answer;
        std::vector<TextRow> rows;
        std::vector<size_t> skipped;
    } cases[] = {
        { "-,Freeroll,100,open#-,Final,5000,closed,extra#", { { "-", "Freeroll", "100", "open" }, { "-", "Final", "5000", "closed" } }, {} },
        { "-,a,b,c#  \n", { { "-", "a", "b", "c" } }, {} },            // trailing '#' after the blanks are trimmed
        { "-,a,b#-,d,e,f#-,g,h,i", { { "-", "d", "e", "f" }, { "-", "g", "h", "i" } }, { 0 } },
        { "-,a,b,c##-,d,e,f", { { "-", "a", "b", "c" }, { "-", "d", "e", "f" } }, { 1 } }, // an empty row
        { "", {}, { 0 } },
        { "-,,,", { { "-", "", "", "" } }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        LogCapture log;
        EXPECT_EQ(ParseDownloadedRows(c.answer), c.rows);
        size_t lines = 0;
        for (size_t index : c.skipped)
            lines += log.Count(std::string(lit::kShortRowSkippedLine) + std::to_string(index));
        EXPECT_EQ(lines, c.skipped.size());
        EXPECT_EQ(log.Count(lit::kShortRowSkippedLine), c.skipped.size());
        EXPECT_EQ(SplitDownloadedRows(c.answer).leftOut, c.skipped);
    }
}
} // namespace downloadedrowstests
