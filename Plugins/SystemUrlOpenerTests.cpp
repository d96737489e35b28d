/*
 * Checks which addresses are accepted, then runs a small shell script as the opener to see what
 * really arrives in its argument vector. The second test changes the process-wide opener program
 * and puts the default back at its end.
 */
#include "Plugins/SystemUrlOpener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST(SystemUrlOpener, OnlyWebAddressesAreOpenable)
{
    struct Case
    {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        { "https://example.org/login?user=a&pass=b", true },
        { "HTTP://Example.org", true },
        { "http://127.0.0.1:8080/path#frag", true },
        { "http://", false },
        { "https:///etc/passwd", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://example.org", false },
        { "-https://example.org", false }, // would read as an option of the opener
        { "https://example.org/a b", false },
        { "https://example.org/\n--help", false },
        { "https://example.org/\x7f", false },
        { "", false },
        { nullptr, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url != nullptr ? c.url : "(null)");
        EXPECT_EQ(IsOpenableWebUrl(c.url), c.openable);
    }
    // 20 characters of address and 9000 of path make 9020, above the limit of 8192.
    const std::string longUrl = "https://example.org/" + std::string(9000, 'a');
    EXPECT_FALSE(IsOpenableWebUrl(longUrl.c_str()));
}

TEST(SystemUrlOpener, TheAddressReachesTheOpenerAsOneUninterpretedArgument)
{
    char pattern[] = "/tmp/orvex-opener-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern is a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string out = folder + "/argv";
    const std::string marker = folder + "/injected";
    const std::string opener = folder + "/opener";
    {
        // The stand-in opener records its argument count and arguments, one per line.
        std::ofstream script(opener);
        // The enclosing block closes the stream before the script is run; Linux refuses to execute
        // a file that is still open for writing.
        script << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" << out << "'\n";
    }
    ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
    SetSystemUrlOpenerProgram(opener);

    // A shell would run the touch and leave the marker file. ${IFS} takes the place of a space,
    // which the address check would refuse.
    const std::string url = "https://example.org/?q=$(touch${IFS}" + marker + ");x=`id`&y='z'|w";
    ASSERT_TRUE(OpenSystemURL(url.c_str()));
    WaitForSystemUrlOpeners();
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // The leading 1 is the argument count, which leaves out the program's own name.
    EXPECT_EQ(text.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));

    EXPECT_FALSE(OpenSystemURL("file:///etc/passwd"));
    SetSystemUrlOpenerProgram(folder + "/absent");
    // The address is fine here; the missing program makes the spawn fail.
    EXPECT_FALSE(OpenSystemURL("https://example.org"));
    SetSystemUrlOpenerProgram("");
    std::filesystem::remove_all(folder);
}
} // namespace
