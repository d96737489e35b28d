// File addresses: which ones lead into the player's folders, what the connection is asked for
// then, and that a refused one ends a request at once with no connection made.
#include "Runtime/WebRequest/FileAddress.h"

#include "Runtime/WebRequest/Testing/FakeWebConnection.h"
#include "Runtime/WebRequest/Testing/PlayerFoldersScope.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/WWW.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace webrequesttest;

namespace fileaddresstest
{
// Expected paths are built through realpath because CheckFileAddress returns resolved paths: a
// temporary folder that is itself reached through a link would otherwise never compare equal. The
// path must exist when this is called; for a missing one the result is an empty string.
std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}
} // namespace fileaddresstest

using namespace fileaddresstest;

TEST(FileAddress, OnlyAddressesThatResolveInsideThePlayersFoldersAreAllowed)
{
    PlayerFoldersScope folders;
    const std::string cache = folders.TemporaryCache();
    PlayerFoldersScope::Write(cache + "/picked.png", "png");
    PlayerFoldersScope::Write(cache + "/two words.png", "png");
    PlayerFoldersScope::Write(folders.Data() + "/Raw/level.bin", "bin");
    const std::string outside = PlayerFoldersScope::Write(folders.Root() + "/secret.txt", "secret");
    // By name this link lies inside the cache, but its target does not. The check compares folders
    // only after realpath has followed the link, so the row for it must be refused.
    ASSERT_EQ(0, ::symlink(outside.c_str(), (cache + "/link.png").c_str()));
    // The same trap one level higher: here a folder in the middle of the path is the link, and the
    // last part is an ordinary file.
    ASSERT_EQ(0, ::symlink(folders.Root().c_str(), (cache + "/up").c_str()));
    const std::string cacheResolved = Resolved(cache);

    struct Case
    {
        std::string url;
        bool allowed;
        std::string path; // when allowed, relative to the resolved cache folder ("" for others)
    };
    const Case cases[] = {
        { "file://" + cache + "/picked.png", true, "/picked.png" },
        { "FILE://localhost" + cache + "/picked.png", true, "/picked.png" },
        { "file:" + cache + "/picked.png", true, "/picked.png" },
        { "file://" + cache + "/two%20words.png", true, "/two words.png" },
        { "file://" + cache + "/picked.png?x=1#y", true, "/picked.png" },
        // Missing, but in a readable folder: the read fails as for any missing file.
        { "file://" + cache + "/missing.png", true, "/missing.png" },
        { "file://" + folders.Data() + "/Raw/level.bin", true, "" },
        { "file://" + outside, false, "" },
        { "file:///etc/passwd", false, "" },
        { "file://" + cache + "/../secret.txt", false, "" },
        { "file://" + cache + "/%2E%2E/secret.txt", false, "" },
        { "file://" + cache + "/link.png", false, "" },
        { "file://" + cache + "/up/secret.txt", false, "" },
        { "file://" + cache + "/missing/../../secret.txt", false, "" },
        { "file://" + cache + "/picked.png%00.txt", false, "" },
        { "file://" + cache + "/bad%zz", false, "" },
        { "file://" + cache + "/bad%2", false, "" },
        { "file://elsewhere" + cache + "/picked.png", false, "" },
        { "file:picked.png", false, "" },
        { "file://", false, "" },
        { "http://" + cache + "/picked.png", false, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        const FileAddressCheck check = CheckFileAddress(core::string(c.url.c_str()));
        EXPECT_EQ(c.allowed, check.allowed);
        // A refusal must leave both texts empty, so that a caller has no path or address left to
        // open.
        if (!c.allowed)
        {
            EXPECT_EQ("", check.path);
            EXPECT_EQ("", check.url);
        }
        else if (!c.path.empty())
        {
            // The data folder's row has an empty path and skips this comparison, since its file
            // does not lie under the cache; for that row only the flag is checked.
            EXPECT_EQ(cacheResolved + c.path, check.path);
        }
    }
}

// Checks the round trip from escaped address to plain path and back. The address sent on has to be
// encoded afresh, because a bare "#" in it would be read as the start of a fragment and name a
// different file.
TEST(FileAddress, TheConnectionIsAskedForTheResolvedPathEncodedAgain)
{
    PlayerFoldersScope folders;
    PlayerFoldersScope::Write(folders.TemporaryCache() + "/a b#c.png", "png");
    const std::string resolved = Resolved(folders.TemporaryCache());
    // Decoding turns "/.//a%20b%23c.png" into "/.//a b#c.png", and realpath then reduces "/.//" to
    // "/". The query and fragment are cut before decoding, which is why the "%23" survives as part
    // of the name.
    const FileAddressCheck check = CheckFileAddress(core::string(("file://" + folders.TemporaryCache() + "/.//a%20b%23c.png").c_str()));
    ASSERT_TRUE(check.allowed);
    EXPECT_EQ(resolved + "/a b#c.png", check.path);
    EXPECT_EQ("file://" + resolved + "/a%20b%23c.png", check.url);
}

TEST(FileAddress, ALegacyRequestForARefusedFileEndsAtOnceWithoutAConnection)
{
    PlayerFoldersScope folders;
    // The fake answers every request with four bytes, so a refused address that did reach it would
    // show up in the size checked below as well as in the connection count.
    FakeWebConnection connection([](const FakeRequest&) {
        FakeAnswer a;
        a.chunks = { "read" };
        return a;
    });
    const std::string outside = PlayerFoldersScope::Write(folders.Root() + "/secret.txt", "secret");
    const std::string inside = PlayerFoldersScope::Write(folders.TemporaryCache() + "/picked.png", "png");
    struct Case
    {
        std::string url;
        bool reachesConnection;
    };
    // The allowed row is the control: it proves that the connection count does move when a request
    // goes through.
    const Case cases[] = { { "file://" + outside, false }, { "file://" + folders.TemporaryCache() + "/../secret.txt", false }, { "file://" + inside, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        // The count runs on over all rows, so each row is measured against its own starting value.
        const size_t before = connection.Created();
        WWW* www = CreateWWW(core::string(c.url.c_str()), nullptr, -1, WWWHeaders());
        ASSERT_TRUE(PumpUntil([&] { return www->IsDone(); }));
        if (c.reachesConnection)
        {
            EXPECT_EQ(before + 1, connection.Created());
            // The resolved path is compared without encoding it, which holds only while the test
            // folder's path consists of unreserved characters and slashes.
            EXPECT_EQ("file://" + Resolved(inside), connection.Requests().back().url);
            EXPECT_EQ("", std::string(www->GetError().c_str()));
        }
        else
        {
            EXPECT_EQ(before, connection.Created());
            EXPECT_EQ("Access denied", std::string(www->GetError().c_str()));
            EXPECT_EQ(0u, www->GetSize());
        }
        EXPECT_EQ(c.url, std::string(www->GetUrl().c_str())); // the caller's address, as given
        DestroyWWW(www, false);
    }
}
