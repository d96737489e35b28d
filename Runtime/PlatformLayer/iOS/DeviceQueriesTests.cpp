/*
 * Checks the device queries against real files, fonts and extended attributes, so most tests build
 * a small world under /tmp and remove it again. BundleFolder stands for an application bundle, and
 * FontFolderConfig points fontconfig at one folder for a scope. Both undo their work in
 * destructors, so a failed ASSERT or a skip that returns early still cleans up. Tests that depend
 * on the machine (installed fonts, attribute support) skip themselves when it lacks what they
 * need.
 */
#include "Runtime/PlatformLayer/iOS/DeviceQueries.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace devicequeriestests
{
struct BundleFolder
{
    std::filesystem::path path;
    BundleFolder()
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/orvex-bundle-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~BundleFolder() { std::filesystem::remove_all(path); }
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // caller reads the profile. Binary mode keeps them unchanged.
    void WriteProfile(const std::string& bytes) const { std::ofstream(path / "embedded.mobileprovision", std::ios::binary) << bytes; }
};

// The name holds the single byte E9, which is not valid UTF-8 before a space although the XML
// header declares UTF-8. The reader has to go by Latin-1, where E9 is one character, and hand it
// on as the two UTF-8 bytes C3 A9.
const char* const kPlist =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>"
    "<key>Name</key><string>Caf\xe9 Team</string>"
    "<key>ProvisionsAllDevices</key><false/>"
    "<key>ProvisionedDevices</key><array><string>a1</string><string>b2</string></array>"
    "<key>Entitlements</key><dict><key>get-task-allow</key><true/><key>count</key><integer>7</integer></dict>"
    "</dict></plist>";

TEST(ProvisioningProfile, ThePropertyListInsideTheSignedEnvelopeIsRead)
{
    // The explicit lengths 5 and 4 keep the zero bytes inside the wrappers. Built from the
    // literals alone, the strings would end after 3 and 2 bytes.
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
    // The first three cases stop at the file or marker search. The last three have both markers,
    // so only the parser can turn them down.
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
        // A new folder for each case, so no profile of an earlier case can answer for the "no
        // file" one.
        BundleFolder bundle;
        if (c.write)
            bundle.WriteProfile(c.bytes);
        EXPECT_EQ(ReadProvisioningProfile(bundle.path.string()), nullptr);
    }
}

TEST(SystemFonts, AnInstalledFamilyIsFoundAndAnUnknownOneIsNot)
{
    EXPECT_TRUE(FindSystemFont("No Such Family Anywhere 9137", false, 0).familyName.empty());
    EXPECT_TRUE(FindSystemFont("", false, 0).path.empty());

    // Any family this machine has.
    ASSERT_TRUE(FcInit());
    // An empty pattern matches every installed font, and the object set limits the answer to
    // family names.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, all, objects);
    std::string family;
    FcChar8* value = nullptr;
    // FcPatternGetString hands out a pointer into the pattern, so the name is copied before the
    // font set is destroyed.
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
    EXPECT_LT(match.path.size(), kMaxSystemFontPathBytes);
}

// Fontconfig reads a configuration of one font folder for the scope, then the machine's again.
class FontFolderConfig
{
public:
    explicit FontFolderConfig(const std::filesystem::path& fontFolder)
    {
        char pattern[] = "/tmp/orvex-fontconfig-XXXXXX";
        m_Root = mkdtemp(pattern);
        std::ofstream(m_Root / "fonts.conf") << "<?xml version=\"1.0\"?><fontconfig><dir>" << fontFolder.string() << "</dir><cachedir>"
                                             << (m_Root / "cache").string() << "</cachedir></fontconfig>";
        // The old value is copied because setenv may invalidate the pointer getenv returned.
        // Whether it existed is kept apart, so an unset variable ends up unset again and not
        // empty.
        const char* previous = std::getenv("FONTCONFIG_FILE");
        m_HadPrevious = previous != nullptr;
        if (m_HadPrevious)
            m_Previous = previous;
        setenv("FONTCONFIG_FILE", (m_Root / "fonts.conf").c_str(), 1);
        // Fontconfig keeps the configuration it has loaded, so changing the variable has no effect
        // until it is initialised again. The destructor does the same after restoring the
        // variable.
        FcInitReinitialize();
    }
    ~FontFolderConfig()
    {
        if (m_HadPrevious)
            setenv("FONTCONFIG_FILE", m_Previous.c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
        FcInitReinitialize();
        std::filesystem::remove_all(m_Root);
    }

private:
    std::filesystem::path m_Root;
    std::string m_Previous;
    bool m_HadPrevious = false;
};

TEST(SystemFonts, APathThatDoesNotFitIsNoMatch)
{
    const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(font))
        GTEST_SKIP() << "needs fonts-dejavu-core";
    char pattern[] = "/tmp/orvex-fonts-XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    // Font file paths of 255 bytes (it fits with its terminator), 256 and 300 (a cut path would
    // name a file that does not exist); folder names stay below the 255 bytes a name may have.
    const std::string fileName = "DejaVuSans.ttf";
    // Builds a folder whose font path has exactly the wanted length. The root has 23 characters,
    // the file name 14 and two separators are needed, so fixed is 39. For 255 that leaves 216: 200
    // times f, a separator and 15 times g.
    auto folderFor = [&](size_t pathLength) {
        const size_t fixed = root.string().size() + 2 + fileName.size();
        const size_t first = std::min<size_t>(pathLength - fixed, 200);
        std::filesystem::path folder = root / std::string(first, 'f');
        if (pathLength - fixed > first)
            folder /= std::string(pathLength - fixed - first - 1, 'g');
        return folder;
    };
    for (size_t length : { size_t(255), size_t(256), size_t(300) })
    {
        SCOPED_TRACE(length);
        const std::filesystem::path folder = folderFor(length);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(font, folder / fileName);
        ASSERT_EQ(length, (folder / fileName).string().size());
        {
            // Made after the font is copied, since the constructor makes fontconfig read the
            // folder, and gone before the folder is removed.
            FontFolderConfig config(folder);
            const SystemFontMatch match = FindSystemFont("DejaVu Sans", false, 0);
            EXPECT_EQ(length < kMaxSystemFontPathBytes ? (folder / fileName).string() : std::string(), match.path);
            EXPECT_EQ(length < kMaxSystemFontPathBytes ? "DejaVu Sans" : "", match.familyName);
        }
        std::filesystem::remove_all(root / std::string(std::min<size_t>(length - root.string().size() - 2 - fileName.size(), 200), 'f'));
    }
    std::filesystem::remove_all(root);
}

TEST(SystemFonts, KoreanAndChineseGetTheirOwnFallbacks)
{
    // The tables are compared by address: the same object means the same table, whatever families
    // it lists.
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
    const unsigned char probe = 0;
    if (setxattr(file.c_str(), "user.orvex.probe", &probe, 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes";

    // A missing attribute makes getxattr return -1, and so does a value longer than the one byte
    // offered, so only a single byte of 1 counts as marked.
    auto marked = [&] {
        unsigned char v = 0;
        return getxattr(file.c_str(), "user.com.apple.MobileBackup", &v, 1) == 1 && v == 1;
    };
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), 2, 1)); // neither cache nor always: nothing
    EXPECT_FALSE(marked());
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), 1, 1));
    EXPECT_TRUE(marked());
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), 8, 0)); // always-kind without the flag: removed
    EXPECT_FALSE(marked());
    EXPECT_TRUE(SetExcludedFromBackup(file.c_str(), 8, 0)); // removing twice is no failure
    // Kind 1 gets past the kind check, so the missing file is really touched and fails. Kind 2
    // would have answered true without looking.
    EXPECT_FALSE(SetExcludedFromBackup((folder.path / "missing").c_str(), 1, 1));
}
} // namespace devicequeriestests
