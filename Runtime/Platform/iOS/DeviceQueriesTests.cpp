/*
 * Checks provisioning profile reading, system font lookup, fallback font tables and the backup
 * mark against real files and the fonts installed on the machine. Tests that need files work in a
 * temporary BundleFolder, which is deleted with all its contents when the test leaves scope. Where
 * the host lacks something a test depends on, such as any font or extended attributes, the test
 * skips instead of failing.
 */
#include "Runtime/Platform/iOS/DeviceQueries.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace devicequeriestests
{
struct BundleFolder
{
    std::filesystem::path path;
    BundleFolder()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/orvex-bundle-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~BundleFolder() { std::filesystem::remove_all(path); }
    // Binary mode and the string's own length let zero bytes through unchanged. The temporary
    // stream closes at the end of the statement, so the file is complete before a reader opens it.
    void WriteProfile(const std::string& bytes) const { std::ofstream(path / "embedded.mobileprovision", std::ios::binary) << bytes; }
};

// The byte e9 in the name is Latin-1 and not valid UTF-8 on its own, although the XML header
// declares UTF-8.
const char* const kPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>Name</key><string>Caf\xe9 Team</string>"
    "<key>ProvisionsAllDevices</key><false/>"
    "<key>ProvisionedDevices</key><array><string>a1</string><string>b2</string></array>"
    "<key>Entitlements</key><dict><key>get-task-allow</key><true/><key>count</key><integer>7</integer></dict>"
    "</dict></plist>";

// The envelope pieces are built with explicit lengths, 5 and 4, because each contains a zero byte
// at which a plain C string would end. The name comes back as UTF-8, so the single byte e9 becomes
// c3 a9.
TEST(ProvisioningProfile, ThePropertyListInsideTheSignedEnvelopeIsRead)
{
    BundleFolder bundle;
    // Signature bytes around the list, not valid text in any encoding.
    bundle.WriteProfile(std::string("\x30\x82\xff\x00\x01", 5) + kPlist + std::string("\xa0\x82\x00\xff", 4));
    const auto profile = ReadProvisioningProfile(bundle.path.string());
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(profile->Find("ProvisionsAllDevices"), nullptr);
    EXPECT_FALSE(profile->Find("ProvisionsAllDevices")->boolean);
    ASSERT_NE(profile->Find("ProvisionedDevices"), nullptr);
    EXPECT_EQ(profile->Find("ProvisionedDevices")->array.size(), 2u);
    const PropertyListValue* entitlements = profile->Find("Entitlements");
    ASSERT_NE(entitlements, nullptr);
    ASSERT_NE(entitlements->Find("get-task-allow"), nullptr);
    EXPECT_TRUE(entitlements->Find("get-task-allow")->boolean);
    EXPECT_EQ(entitlements->Find("count")->integer, 7);
    // Latin-1 is read as the characters it names.
    EXPECT_EQ(profile->Find("Name")->text, "Caf\xc3\xa9 Team");
}

TEST(ProvisioningProfile, MissingFileMarkersOrBrokenListGiveNothing)
{
    struct Case
    {
        const char* name;
        bool write;
        std::string bytes;
    };
    const std::string list(kPlist);
    // The unclosed case cuts the good list just before its closing tag, so that tag is its only
    // defect. In the integer case 12x begins with valid digits, so a parser that stops at the
    // first bad character would wrongly accept 12.
    const Case cases[] = {
        { "no file", false, "" },
        { "no opening marker", true, "garbage only" },
        { "no closing marker", true, list.substr(0, list.find("</plist>")) },
        { "a key without value", true, "<plist><dict><key>a</key></dict></plist>" },
        { "not a dictionary", true, "<plist><array/></plist>" },
        { "a bad integer", true, "<plist><dict><key>a</key><integer>12x</integer></dict></plist>" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's file from being read by the next.
        BundleFolder bundle;
        if (c.write)
            bundle.WriteProfile(c.bytes);
        EXPECT_EQ(ReadProvisioningProfile(bundle.path.string()), nullptr);
    }
}

TEST(SystemFonts, AnInstalledFamilyIsFoundAndAnUnknownOneIsNot)
{
    // Fontconfig's own matching offers the closest font for an unknown name, so the empty result
    // shows that such substitutes are turned down.
    EXPECT_TRUE(FindSystemFont("No Such Family Anywhere 9137", false, 0).familyName.empty());
    EXPECT_TRUE(FindSystemFont("", false, 0).path.empty());

    // Any family this machine has.
    ASSERT_TRUE(FcInit());
    // An empty pattern matches every font, and the object set limits what is returned to the
    // family names.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, all, objects);
    std::string family;
    FcChar8* value = nullptr;
    // The string handed back belongs to the font set, so it is copied into family before the set
    // is destroyed.
    if (fonts != nullptr && fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &value) == FcResultMatch)
        family = reinterpret_cast<const char*>(value);
    if (fonts != nullptr)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    if (family.empty())
        GTEST_SKIP() << "no fonts installed";

    const SystemFontMatch match = FindSystemFont(family.c_str(), false, 0);
    EXPECT_EQ(match.familyName, family);
    EXPECT_TRUE(std::filesystem::exists(match.path)) << match.path;
    EXPECT_LE(match.path.size(), 256u);
}

TEST(SystemFonts, KoreanAndChineseGetTheirOwnFallbacks)
{
    // The tables are compared by address: a null language must give the very table en-US gets, not
    // an equal copy.
    const auto& common = GetFallbackFontTable("en-US");
    EXPECT_EQ(&GetFallbackFontTable(nullptr), &common);
    EXPECT_NE(&GetFallbackFontTable("ko-KR"), &common);
    EXPECT_NE(&GetFallbackFontTable("zh-Hant"), &common);
    EXPECT_NE(&GetFallbackFontTable("ko"), &GetFallbackFontTable("zh"));
}

TEST(BackupExclusion, TheMarkIsSetAndRemovedOnlyForTheKindsItConcerns)
{
    BundleFolder folder;
    const std::string file = (folder.path / "save.dat").string();
    std::ofstream(file) << "x";
    // Support for user attributes depends on the file system under the temporary folder, so a
    // harmless attribute is tried first.
    const unsigned char probe = 0;
    if (setxattr(file.c_str(), "user.orvex.probe", &probe, 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes";

    // getxattr returns the number of bytes read, or -1 when the attribute is absent, so a missing
    // mark counts as unmarked.
    auto marked = [&] {
        unsigned char v = 0;
        return getxattr(file.c_str(), "user.com.apple.MobileBackup", &v, 1) == 1 && v == 1;
    };
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), 2, 1)); // neither cache nor always: nothing
    EXPECT_FALSE(marked());
    // The steps share one file and depend on their order: this call sets the mark that the next
    // one has to remove.
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), 1, 1));
    EXPECT_TRUE(marked());
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), 8, 0)); // always-kind without the flag: removed
    EXPECT_FALSE(marked());
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), 8, 0)); // removing twice is no failure
    EXPECT_FALSE(SetExcludedFromBackup((folder.path / "missing").c_str(), 1, 1));
}
} // namespace devicequeriestests
