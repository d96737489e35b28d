// The shell's settings queries, device strings, URL opening and header dictionaries.
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace shellsettingstest
{
// The queries read a settings object of the test's own.
struct SettingsScope
{
    // The source is a plain function pointer, so its lambda captures nothing and reads the object
    // through the static s_Settings. Only one scope may live at a time: a second would overwrite
    // the first one's pointer.
    SettingsScope()
    {
        s_Settings = MakeSettingsObject<PlayerSettings>();
        SetShellSettingsSourceForTests([]() -> const PlayerSettings* { return s_Settings; });
        settings = s_Settings;
    }
    ~SettingsScope()
    {
        // The source is taken back before the object is freed, so no query can reach a destroyed
        // PlayerSettings.
        SetShellSettingsSourceForTests(nullptr);
        Object::DestroyAndFree(s_Settings);
        s_Settings = nullptr;
    }
    static inline PlayerSettings* s_Settings = nullptr;
    PlayerSettings* settings = nullptr;
};

// Runs the queries against a source that returns null, then against a real object. The null source
// needs no reset of its own: the scope replaces it, and the scope's destructor restores the loaded
// settings.
TEST(ShellSettings, PlayerSettingsQueries)
{
    // Without settings every query answers its neutral value.
    SetShellSettingsSourceForTests([]() -> const PlayerSettings* { return nullptr; });
    EXPECT_FALSE(EngineUseAnimatedAutorotation());
    EXPECT_EQ(EngineGetAccelerometerFrequency(), 0);
    EXPECT_FALSE(EngineDeferSystemGesturesTop());
    EXPECT_FALSE(EngineHideHomeIndicator());

    SettingsScope scope;
    PlayerSettings& s = *scope.settings;
    s.useOSAutorotation = true;
    s.accelerometerFrequency = 0;
    s.iosAppInBackgroundBehavior = 1;
    s.hideHomeButton = true;
    EXPECT_TRUE(EngineUseAnimatedAutorotation());
    EXPECT_EQ(EngineGetAccelerometerFrequency(), 0); // the shell leaves the accelerometer off
    EXPECT_EQ(EngineGetBackgroundBehavior(), 1);
    EXPECT_TRUE(EngineHideHomeIndicator());

    // deferSystemGesturesMode is a set of bits: 1 top, 2 left, 4 bottom, 8 right. So 5 = 1 + 4
    // gives top and bottom, and 16, outside the four bits, must give none.
    struct Case
    {
        int32_t mode;
        bool top, left, bottom, right;
    } cases[] = {
        { 0, false, false, false, false }, { 1, true, false, false, false }, { 2, false, true, false, false },
        { 4, false, false, true, false },  { 8, false, false, false, true }, { 15, true, true, true, true },
        { 16, false, false, false, false }, { 5, true, false, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        s.deferSystemGesturesMode = c.mode;
        EXPECT_EQ(EngineDeferSystemGesturesTop(), c.top);
        EXPECT_EQ(EngineDeferSystemGesturesLeft(), c.left);
        EXPECT_EQ(EngineDeferSystemGesturesBottom(), c.bottom);
        EXPECT_EQ(EngineDeferSystemGesturesRight(), c.right);
    }
}

// Checks both sides of the fallback, which is decided entry by entry: with empty services the
// strings match uname, and later only the entries that were set change.
TEST(ShellSettings, DeviceStringsComeFromTheShellOrTheSystem)
{
    SetShellDeviceServices(ShellDeviceServices());
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_STREQ(EngineGetDeviceModel(), name.machine);
    EXPECT_STREQ(EngineGetSystemName(), name.sysname);
    EXPECT_STREQ(EngineGetSystemVersion(), name.release);
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_EQ(GetProcessorCount(), GetAllowedProcessorCount()); // the processors the process may use
    EXPECT_EQ(GetDeviceGeneration(), 0);
    // The name and the folder differ between machines, so only a non-null answer is required.
    EXPECT_NE(EngineGetDeviceName(), nullptr);
    EXPECT_NE(EngineGetDocumentsPath(), nullptr);

    ShellDeviceServices shell;
    shell.deviceModel = [] { return "iPhone10,3"; };
    shell.systemVersion = [] { return "11.4"; };
    shell.processorCount = [] { return int32_t(6); };
    shell.deviceGeneration = [] { return int32_t(32); };
    shell.cachesPath = [] { return "/tmp/caches"; };
    SetShellDeviceServices(shell);
    EXPECT_STREQ(EngineGetDeviceModel(), "iPhone10,3");
    EXPECT_STREQ(EngineGetSystemVersion(), "11.4");
    EXPECT_STREQ(EngineGetSystemName(), name.sysname); // still the system's
    EXPECT_EQ(GetProcessorCount(), 6);
    EXPECT_EQ(GetDeviceGeneration(), 32);
    EXPECT_STREQ(EngineGetCachesPath(), "/tmp/caches");
    // The services are process-wide: they are emptied again to keep these entries out of later
    // tests.
    SetShellDeviceServices(ShellDeviceServices());
}

TEST(ShellSettings, OnlyHttpAndHttpsURLsWithAHostAreOpened)
{
    struct Case
    {
        const char* url;
        bool openable;
    } cases[] = {
        { "http://example.org/", true },
        { "HTTPS://example.org/a?b=c#d", true },
        { "https://user@host:8443", true },
        { "http://[::1]:80/", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "http://", false },
        { "http:///path", false },
        { "https://:443/", false },
        { "http://host/a b", false },
        { "http://host/\n--rm", false },
        { "http://host/\x7f", false },
        { "-oProxyCommand=x", false },
        { "", false },
        { nullptr, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url ? c.url : "null");
        EXPECT_EQ(IsOpenableURL(c.url), c.openable);
    }
    // The prefix has 9 characters, so the text is 9 + 8200 = 8209 long, over the limit of 8192.
    EXPECT_FALSE(IsOpenableURL(("http://h/" + std::string(8200, 'a')).c_str()));

    // The shell's opener gets exactly the accepted URL.
    static std::string opened;
    // openURL is a plain function pointer, so its lambda cannot capture a local; that is why
    // opened is static.
    ShellDeviceServices shell;
    shell.openURL = [](const char* url) {
        opened = url;
        return true;
    };
    SetShellDeviceServices(shell);
    {
        LogCapture log;
        EXPECT_FALSE(EngineOpenURL("ftp://host/"));
        EXPECT_TRUE(log.Contains("Only http and https"));
    }
    // Still empty: the ftp URL was refused before the shell's opener was called.
    EXPECT_EQ(opened, "");
    EXPECT_TRUE(EngineOpenURL("https://host/x"));
    EXPECT_EQ(opened, "https://host/x");

    // Without one, the engine starts the opener program with the URL as its one argument.
    SetShellDeviceServices(ShellDeviceServices());
    // The program "true" ignores its argument and succeeds, so a start is checked without opening
    // anything.
    SetURLOpenerProgram("true");
    EXPECT_TRUE(EngineOpenURL("http://127.0.0.1/"));
    SetURLOpenerProgram("orvex-no-such-opener");
    {
        LogCapture log;
        EXPECT_FALSE(EngineOpenURL("http://127.0.0.1/"));
        EXPECT_TRUE(log.Contains("Could not start orvex-no-such-opener"));
    }
    SetURLOpenerProgram(nullptr);
}

TEST(ShellSettings, HeaderDictionariesReplaceByName)
{
    void* headers = EngineCreateHeaderDictionary(4);
    EngineSetHeaderValue(headers, "Content-Type", "text/plain");
    EngineSetHeaderValue(headers, "X-Count", "1");
    // Differs from X-Count only in case, so it replaces "1" with "2"; the lookup below uses a
    // third spelling.
    EngineSetHeaderValue(headers, "x-count", "2");
    EXPECT_STREQ(EngineGetHeaderValue(headers, "Content-Type"), "text/plain");
    EXPECT_STREQ(EngineGetHeaderValue(headers, "X-COUNT"), "2");
    EXPECT_EQ(EngineGetHeaderValue(headers, "Missing"), nullptr);
    EngineReleaseHeaderDictionary(headers);
    EngineSetHeaderValue(nullptr, "a", "b"); // ignored
    EXPECT_EQ(PlatformStringToEngine(nullptr), "");
    // The bytes c3 a9 are one UTF-8 character and must come through unchanged.
    EXPECT_EQ(PlatformStringToEngine("h\xc3\xa9"), "h\xc3\xa9");
}
} // namespace shellsettingstest
