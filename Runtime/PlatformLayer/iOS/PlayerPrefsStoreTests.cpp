/*
 * Runs the preferences store against a real file in a temporary folder made for each test. The
 * fixture points the shared defaults object at that folder; setting the same folder again drops
 * what is in memory, so after Restart only synchronized values are expected back. Some tests go to
 * the defaults object directly, to plant other kinds of number or to make a write fail.
 */
#include "Runtime/PlatformLayer/iOS/PlayerPrefsStore.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
class PlayerPrefs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/orvex-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        foundation::UserDefaults::Standard().SetFolder(folder);
    }
    void TearDown() override
    {
        // The defaults object outlives the fixture, so it is moved off the folder before the
        // folder is deleted.
        foundation::UserDefaults::Standard().SetFolder(folder + "/unused");
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    // Forgets what is in memory and reads the file again, as a restart does.
    void Restart() { foundation::UserDefaults::Standard().SetFolder(folder); }

    std::string folder;
};

TEST_F(PlayerPrefs, KeysDifferingOnlyInAtAndUnderscoreNameOneEntry)
{
    EXPECT_TRUE(PlayerPrefsStore::SetInt("a@b", 5));
    EXPECT_EQ(PlayerPrefsStore::GetInt("a_b", 0), 5);
    EXPECT_TRUE(PlayerPrefsStore::SetString("x_y@", "text"));
    EXPECT_EQ(PlayerPrefsStore::GetString("x@y_", "none"), core::string("text"));
    EXPECT_EQ(PlayerPrefsStore::MakeDefaultsKey("@@a"), core::string("__a"));
    EXPECT_TRUE(PlayerPrefsStore::SetInt("", 3)); // an empty key is an entry like any other
    EXPECT_EQ(PlayerPrefsStore::GetInt("", 0), 3);
}

TEST_F(PlayerPrefs, KindsNeverConvertAndMissingKeysGiveTheDefaults)
{
    PlayerPrefsStore::SetInt("number", -1);
    PlayerPrefsStore::SetString("name", "Ann");
    PlayerPrefsStore::Sync();
    Restart();
    EXPECT_EQ(PlayerPrefsStore::GetInt("number", 0), -1); // the sign survives the wide store
    // A kind mismatch reads like a missing key, yet HasKey still reports the entry.
    EXPECT_EQ(PlayerPrefsStore::GetString("number", "dflt"), core::string("dflt"));
    EXPECT_TRUE(PlayerPrefsStore::HasKey("number"));
    EXPECT_EQ(PlayerPrefsStore::GetInt("name", 7), 7);
    EXPECT_EQ(PlayerPrefsStore::GetInt("missing", 4), 4);
    EXPECT_EQ(PlayerPrefsStore::GetString("missing", "d"), core::string("d"));
    EXPECT_FALSE(PlayerPrefsStore::HasKey("missing"));
    // Writing the other kind replaces the value.
    PlayerPrefsStore::SetString("number", "now text");
    EXPECT_EQ(PlayerPrefsStore::GetInt("number", 8), 8);
}

TEST_F(PlayerPrefs, NumbersOfOtherKindsReadByTheirTypeCode)
{
    auto& defaults = foundation::UserDefaults::Standard();
    defaults.SetNumber("real", 'd', 3.0);
    defaults.SetNumber("yes", 'c', 1.0);
    // The value is 4294967301, whose low 32 bits are 5.
    defaults.SetInteger("wide", (int64_t(1) << 32) + 5);
    // A real is not truncated to 3; the caller's default comes back.
    EXPECT_EQ(PlayerPrefsStore::GetInt("real", 9), 9);
    EXPECT_EQ(PlayerPrefsStore::GetInt("yes", 9), 1);
    EXPECT_EQ(PlayerPrefsStore::GetInt("wide", 0), 5); // cut to 32 bits
    defaults.Synchronize();
    // Asked again after a reload because the type codes have to survive the file too.
    Restart();
    EXPECT_EQ(PlayerPrefsStore::GetInt("real", 9), 9);
    EXPECT_EQ(PlayerPrefsStore::GetInt("yes", 9), 1);
}

TEST_F(PlayerPrefs, TheFileIsPrivateAndAFailedWriteKeepsThePreviousOne)
{
    PlayerPrefsStore::SetString("token", "first");
    PlayerPrefsStore::Sync();
    const std::string path = foundation::UserDefaults::Standard().FilePath();
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    PlayerPrefsStore::SetString("token", "second");
    // The write breaks off after 7 bytes, so reading "first" back shows that the partial output
    // did not replace the old file.
    foundation::UserDefaults::Standard().SimulateCrashAfterBytesForTesting(7);
    EXPECT_FALSE(foundation::UserDefaults::Standard().Synchronize());
    Restart();
    EXPECT_EQ(PlayerPrefsStore::GetString("token", ""), core::string("first"));
}

TEST_F(PlayerPrefs, AFailedFlushIsLoggedWithoutTheValues)
{
    // The folder is set while "file" does not exist; the plain file created next blocks the path,
    // so Sync cannot write below it.
    foundation::UserDefaults::Standard().SetFolder(folder + "/file/inside");
    std::ofstream(folder + "/file") << "not a folder";
    PlayerPrefsStore::SetString("password", "s3cret");
    LogCapture log;
    PlayerPrefsStore::Sync();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("Preferences: could not"), std::string::npos);
    EXPECT_EQ(log.Entries()[0].message.find("s3cret"), std::string::npos);
}

TEST_F(PlayerPrefs, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty)
{
    std::ofstream(folder + "/PlayerPrefs.json") << "{\"a\": [\"q\", ";
    LogCapture log;
    // Loading happens inside Restart, so the capture has to be in place before it.
    Restart();
    EXPECT_FALSE(PlayerPrefsStore::HasKey("a"));
    EXPECT_TRUE(log.Contains("is not a valid preferences file"));
    struct stat info;
    EXPECT_EQ(stat((folder + "/PlayerPrefs.json.corrupt").c_str(), &info), 0);
}
} // namespace
