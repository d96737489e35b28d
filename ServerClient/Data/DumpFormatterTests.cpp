/*
 * Checks the formatter's exact output: indentation and unbalanced input for PrettyPrint, then row
 * counts, padding and the character column for HexDump. The hex tests feed generated byte runs
 * through Counting and split the dump with Lines, so they can compare it row by row.
 */
#include "ServerClient/Data/DumpFormatter.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/WireBuffer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// std::getline yields no extra empty line after a final newline, so the result counts just the
// header and the rows.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Consecutive byte values from start; the cast wraps them after 255, which lets the large cases
// run past 256 bytes.
WireBuffer Counting(int count, int start = 0)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(start + i));
    return WireBuffer(bytes);
}
}

TEST(DumpFormatter, PrettyPrintIndentsByLevel)
{
    // The final newline comes from the close character, which starts a line at depth 0.
    EXPECT_EQ("\n\tab\n\tcd\n", DumpFormatter::PrettyPrint("{ab;cd}"));
    EXPECT_EQ("\n\ta\n\t\tb\n\t\n", DumpFormatter::PrettyPrint("{a{b}}"));
    EXPECT_EQ("plain", DumpFormatter::PrettyPrint("plain"));
    // Equal numbers of opens and closes, but in the wrong order; the next case is left one level
    // open.
    EXPECT_THROW(DumpFormatter::PrettyPrint("}{"), ServerClientError);
    EXPECT_THROW(DumpFormatter::PrettyPrint("{{}"), ServerClientError);
}

TEST(DumpFormatter, RepeatAndIndentation)
{
    EXPECT_EQ("", DumpFormatter::Repeat('x', 0));
    EXPECT_EQ("", DumpFormatter::Repeat('x', -3));
    EXPECT_EQ("xxx", DumpFormatter::Repeat('x', 3));
    EXPECT_EQ("\t\t", DumpFormatter::Indentation(2));
}

TEST(DumpFormatter, HexDumpLinesAndPadding)
{
    struct Case
    {
        int bytes;
        size_t lines; // header included
    };
    // 1024 bytes make 64 rows plus the header, 65 lines; 1025 bytes give the header and the notice
    // only.
    const Case cases[] = { { 0, 1 }, { 1, 2 }, { 16, 2 }, { 17, 3 }, { 32, 3 }, { 1024, 65 }, { 1025, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        std::vector<std::string> lines = Lines(DumpFormatter::HexDump(Counting(c.bytes)));
        ASSERT_EQ(c.lines, lines.size());
        EXPECT_EQ("Binary size: " + std::to_string(c.bytes), lines[0]);
        if (c.bytes > 1024)
            EXPECT_NE(std::string::npos, lines[1].find("1024"));
        else
        {
            // Every row, full or padded, has the same width.
            for (size_t i = 1; i < lines.size(); ++i)
                EXPECT_EQ(16u * 3 + 1 + 16, lines[i].size()) << lines[i];
        }
    }
    std::vector<std::string> seventeen = Lines(DumpFormatter::HexDump(Counting(17, 0x41)));
    // The 17th byte is 0x41 + 16 = 0x51, the letter Q, alone on the second row.
    EXPECT_EQ("51 " + std::string(15 * 3, ' ') + "\tQ" + std::string(15, ' '), seventeen[2]);
}

TEST(DumpFormatter, HexDumpShowsPrintableBytesOnly)
{
    WireBuffer buffer(std::vector<uint8_t>{ 0x20, 0x21, 0x7E, 0x7F, 0x0A, 0xFF, 'z', 0x1F });
    std::vector<std::string> lines = Lines(DumpFormatter::HexDump(buffer, 8));
    ASSERT_EQ(2u, lines.size());
    // The edges of the printable range: 0x20 and 0x7F become dots, while 0x21 and 0x7E show as
    // themselves.
    EXPECT_EQ("20 21 7E 7F 0A FF 7A 1F \t.!~...z.", lines[1]);
}
