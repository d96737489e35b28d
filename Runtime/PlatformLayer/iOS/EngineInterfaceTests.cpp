/*
 * Drives the engine's flat interface from a host test program, with recording stubs standing where
 * the shell and the player would be. A fixture installs the stubs before a test acts and puts the
 * earlier state back afterwards; the stubs append to one shared event log, which tests compare
 * with the expected order of calls. Start-up paths that end the process or alter its folders and
 * managers run as death tests in a child process, judged by exit code and standard error text. The
 * remaining tests run in the test process itself, so each must undo the global state it changes
 * beyond what the fixture restores.
 */
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"

#include "Runtime/Core/CommandLine.h"
#include "Platform/Foundation/DataAsset.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"
#include "Runtime/Renderers/LowerResBlitTexture.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/VirtualFileSystem/AssetCatalogFileSystemHandler.h"
#include "Runtime/Serialize/AsyncOperation.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engineinterfaceTests
{
// The shell's entries are plain function pointers, so the lambdas put into them cannot capture.
// What they record has to live at namespace scope or in a static; the fixture's constructor
// empties this log for each test.
std::vector<std::string> s_ShellEvents;
int32_t s_SurfaceRequests = 0;

// A fresh interface and player over recording shell services.
struct ShellFixture
{
    // Both members are copied in the initializer list, before the body resets and replaces
    // anything, so the destructor can put back what was in force before the test.
    ShellFixture() : savedTable(GetPlayerLoopCallbacks()), savedPlayer(GetPlayerServices())
    {
        ResetEngineInterfaceForTests();
        ResetPlayerStateForTests();
        s_ShellEvents.clear();
        s_SurfaceRequests = 0;
        // Entries not set here stay null and fall to the engine's defaults. A test that later
        // installs its own EngineShellServices replaces the whole set, including the two stubs
        // below, and must set again those it still needs.
        EngineShellServices shell;
        shell.sendApplicationPause = [](bool paused) { s_ShellEvents.push_back(paused ? "OnApplicationPause true" : "OnApplicationPause false"); };
        // Reports a fixed 640 by 480 and counts the request, so a test can tell a cached size from
        // a fresh request for a surface.
        shell.createDisplaySurface = [](void*, int32_t* width, int32_t* height) {
            ++s_SurfaceRequests;
            *width = 640;
            *height = 480;
        };
        SetEngineShellServices(shell);
        PlayerServices player;
        player.buildSettingsLoaded = [] { return true; };
        // Writes the same "name true" or "name false" form as sendApplicationPause above. A pause
        // notice sent by either route therefore lands in the one log, and a notice sent twice
        // shows up as two entries.
        player.sendMessageToEveryone = [](const char* message, bool, bool argument) {
            s_ShellEvents.push_back(std::string(message) + (argument ? " true" : " false"));
        };
        SetPlayerServices(player);
    }
    // Does not call SetEngineDefaultShellServices: a test that installs defaults has to clear them
    // itself.
    ~ShellFixture()
    {
        SetEngineShellServices(EngineShellServices());
        SetPlayerServices(savedPlayer);
        GetPlayerLoopCallbacks() = savedTable;
        ResetEngineInterfaceForTests();
        ResetPlayerStateForTests();
        // A headless frame puts the process in batch mode: later tests render again.
        SetBatchmode(false);
        SetIsRenderingFrame(true);
    }
    PlayerLoopCallbacks savedTable;
    PlayerServices savedPlayer;
};

// The console text goes to standard error in the child, where the death test reads it.
bool ConsoleToStandardError(int32_t, const char* format, va_list arguments)
{
    // Uses up the caller's va_list; under the C rules the caller may not read arguments from it
    // again without restarting it.
    vfprintf(stderr, format, arguments);
    return false;
}
// A folder beside the test program: the programs of two builds run at once (plain and
// sanitizer) never share one. Not the process's ID: a death test's child runs the test body
// again in a process of its own and must find the parent's folder.
std::filesystem::path ScratchFolder(const char* name)
{
    // Reads the running program's own path from Linux's /proc; read_symlink throws if that fails.
    // Only the path is built here, so callers create the folder before use and remove it
    // afterwards.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "test-scratch" / name;
}
} // namespace engineinterfaceTests

using namespace engineinterfaceTests;

TEST(EngineInterfaceDeathTest, StartUpWithoutGlobalGameManagersQuitsWithExitCode1)
{
    // In this style the child starts the test program afresh and runs this test from its top to
    // the EXPECT_EXIT. The lines before the macro thus run in both processes and must give the
    // same result twice; the lines after it run only in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path bundle = engineinterfaceTests::ScratchFolder("orvex-engine-interface-bundle");
    // Data exists but stays empty, so start-up finds the folder and fails on the missing managers
    // file.
    std::filesystem::create_directories(bundle / "Data");
    const std::string data = (bundle / "Data").string();
    // The child's standard error must contain both lines one after the other: the reason with the
    // data folder's path, then the general failure text. Exit code 1 alone would not tell this
    // failure from the other fatal ones.
    EXPECT_EXIT(
        {
            ShellFixture fixture;
            SetConsoleHook(&ConsoleToStandardError);
            EngineInitApplication(bundle.string().c_str());
        },
        testing::ExitedWithCode(1),
        "No GlobalGameManagers file was found at " + data + ", quitting player!\n   engine intialization failed\n");
    std::filesystem::remove_all(bundle);
}

// From launch to the engine's cleanup, "res:" paths read the data assets of the application's
// asset catalog, and the catalog's entries stand in the graphics-caps and session-state lists.
// Run in a child: the launch changes the process's folders and managers.
TEST(EngineInterfaceDeathTest, ResPathsReadTheAssetCatalogFromLaunchToCleanup)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path bundle = engineinterfaceTests::ScratchFolder("orvex-engine-interface-catalog");
    std::filesystem::create_directories(bundle / "Data" / "DataAssets" / "Sounds");
    // One zero byte is enough for this start-up to go past the check that the test above fails.
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // child launches.
    std::ofstream(bundle / "Data" / "globalgamemanagers").put('\0');
    // The path below DataAssets is the name the test asks for: "res:/Sounds/Chime" has to resolve
    // to Sounds/Chime in the catalog folder.
    std::ofstream(bundle / "Data" / "DataAssets" / "Sounds" / "Chime") << "chime bytes";
    static std::string s_Catalog;
    s_Catalog = (bundle / "Data" / "DataAssets").string();
    // The reading is taken three times: before launch, after launch and after cleanup. Only the
    // middle one may find the file and both callbacks, so the pattern expects "none", "chime
    // bytes", "none" in that order. std::exit does not destroy the block's locals, so the
    // fixture's destructor never runs in the child.
    EXPECT_EXIT(
        {
            ShellFixture fixture;
            foundation::SetDataAssetDirectory(s_Catalog);
            auto read = [] {
                core::string text;
                const bool read = ReadStringFromFile(&text, core::string("res:/Sounds/Chime"));
                const GlobalCallbacks& lists = GetGlobalCallbacks();
                // Scans the list for the function's address, which shows whether it is registered
                // without calling it.
                auto has = [](const CallbackListBase& list, CallbackListBase::GenericFunction function) {
                    for (uint32_t i = 0; i < list.GetCount(); ++i)
                        if (list.GetEntry(i).function == function)
                            return true;
                    return false;
                };
                const bool caps = has(lists.graphicsCapsReady, &OnAssetCatalogGraphicsCapsReady);
                // The list keeps its functions under one generic pointer type, hence the cast. The
                // pointer is only compared here; calling it through the wrong type would be
                // undefined behaviour.
                const bool session = has(lists.sessionStateChanged, reinterpret_cast<CallbackListBase::GenericFunction>(&OnAssetCatalogSessionStateChanged));
                // Goes to standard error because that is the stream a death test matches. The
                // brackets mark where one reading ends and the next begins.
                std::fprintf(stderr, "[%s caps %d session %d]", read ? text.c_str() : "none", caps, session);
            };
            read();
            EngineInitApplication(bundle.string().c_str());
            read();
            EngineCleanup();
            read();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[none caps 0 session 0\\]\\[chime bytes caps 1 session 1\\]\\[none caps 0 session 0\\]");
    std::filesystem::remove_all(bundle);
}

// The engine's cleanup leaves the allocators in place: blocks the shell (or a static object)
// still holds keep their memory and owner, and are freed into it afterwards.
TEST(EngineInterfaceDeathTest, BlocksHeldPastTheEngineCleanupStayLive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Static, so the path is still alive while std::exit runs in the child.
    static std::filesystem::path s_Bundle;
    s_Bundle = engineinterfaceTests::ScratchFolder("orvex-engine-interface-held-blocks");
    std::filesystem::create_directories(s_Bundle / "Data");
    std::ofstream(s_Bundle / "Data" / "globalgamemanagers").put('\0');
    // The block is allocated before EngineCleanup and examined after it: its owner must still be
    // the default label's allocator and all 256 bytes must still read 0x5A, a value that fits a
    // signed char and so compares equal on any platform. The live count is taken just before
    // FreeMemory and must then be lower by exactly one, which shows that the free reached the same
    // allocator. Each later check depends on ok, so a null owner is never dereferenced.
    EXPECT_EXIT(
        {
            ShellFixture fixture;
            const char* const argv[] = { "player" };
            EngineInitRuntime(1, argv);
            EngineInitApplication(s_Bundle.string().c_str());
            char* held = static_cast<char*>(AllocateMemory(256, 16, kMemDefault, 0, "", 0));
            std::memset(held, 0x5A, 256);
            EngineCleanup();
            MemoryManager& manager = GetMemoryManager();
            BaseAllocator* owner = manager.GetAllocatorContainingPtr(held);
            bool ok = manager.IsActive() && owner != nullptr && owner == manager.GetAllocator(kMemDefault);
            for (int i = 0; ok && i < 256; ++i)
                ok = held[i] == 0x5A;
            const int live = ok ? owner->GetNumberOfAllocations() : 0;
            FreeMemory(held, kMemDefault);
            ok = ok && owner->GetNumberOfAllocations() == live - 1;
            std::fprintf(stderr, ok ? "[live]" : "[gone]");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[live\\]");
    std::filesystem::remove_all(s_Bundle);
}

TEST(EngineInterfaceDeathTest, EachFatalStartUpFailureHasItsText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each row lets exactly one start-up stage fail; the other two flags stay true so that the
    // failure can come from that stage alone.
    struct Case
    {
        const char* name;
        bool runtimeStarts;
        bool deviceCreated;
        bool graphicsStarts;
        const char* expected;
    };
    // The patterns must match the engine's output letter for letter. The first row also fixes an
    // order: its bundle path holds no data, yet the script runtime's text is expected, so the
    // runtime has to be started before the managers file is looked for.
    const Case cases[] = {
        { "script runtime", false, true, true, "   Krenal intialization failed\n" },
        { "device", true, false, true, "   gfx device intialization failed\n" },
        { "graphics", true, true, false, "   gfx intialization failed\n" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The child copies the row into a static because the capture-less lambdas cannot reach c.
        // Only the script runtime row goes through EngineInitApplication; the other two enter at
        // EngineInitGraphics. The exit with code 0 at the end is reached only if no stage was
        // fatal, and it then fails the expectation of code 1.
        EXPECT_EXIT(
            {
                ShellFixture fixture;
                SetConsoleHook(&ConsoleToStandardError);
                static Case current;
                current = c;
                EngineShellServices shell;
                shell.startScriptRuntime = [](const char*) { return current.runtimeStarts; };
                shell.createMainGfxDevice = [] { return current.deviceCreated; };
                SetEngineShellServices(shell);
                PlayerServices player;
                player.initializeEngineGraphics = [] { return current.graphicsStarts; };
                SetPlayerServices(player);
                if (!current.runtimeStarts)
                    EngineInitApplication("/nonexistent");
                EngineInitGraphics(false);
                std::exit(0);
            },
            testing::ExitedWithCode(1), c.expected);
    }
}

// The Player's own device hook makes only the device: the screen's blit texture comes from the
// graphics start-up itself.
TEST(EngineInterface, GraphicsStartUpMakesTheScreensBlitTextureWhicheverHookMadeTheDevice)
{
    EnsureObjectModel();
    ShellFixture fixture;
    ResetScreenStateForTests();
    CreateScreenManager();
    // Returns a snapshot by value. The loops below can destroy objects while walking it, since the
    // range-for keeps the returned array alive and the search is not repeated.
    auto blitTextures = [] {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(LowerResBlitTexture::GetTypeStatic(), found);
        return found;
    };
    // Textures left by earlier tests would be counted too, so they go first; the count of one
    // further down then belongs to this start-up.
    for (Object* o : blitTextures())
        DestroyObjectHighLevel(o, true);
    ASSERT_EQ(blitTextures().size(), 0u);
    EngineShellServices shell;
    // Reports success without making anything, so a blit texture found afterwards cannot have come
    // from the device hook.
    shell.createMainGfxDevice = [] { return true; };
    SetEngineShellServices(shell);
    PlayerServices player;
    player.initializeEngineGraphics = [] { return true; };
    SetPlayerServices(player);

    // The graphics start-up makes the job queue when there is none: the test leaves the
    // process as it found it.
    const bool queueBefore = HasJobQueue();
    EngineInitGraphics(false);
    EXPECT_EQ(blitTextures().size(), 1u);
    // The texture made here is destroyed as well, so that it does not outlive the test.
    for (Object* o : blitTextures())
        DestroyObjectHighLevel(o, true);
    ResetScreenStateForTests();
    if (!queueBefore && HasJobQueue())
        DestroyJobQueue();
}

TEST(EngineInterface, RenderingAPIsFollowTheBuildSettingsList)
{
    // The row's list is copied here for the stub, which cannot capture. Inside Case the same name
    // means the row's own member.
    static std::vector<int32_t> list;
    struct Case
    {
        std::vector<int32_t> list;
        int maxCount;
        std::vector<int> expected;
    };
    // The list's 16, 11 and 8 come out as 4, 3 and 2, in list order. Other values are skipped: {
    // 7, 11 } gives only 3. When nothing usable remains, as with { 5, 7 } or an empty list, the
    // answer is the single entry 2. In the first row the fourth entry, a second 16, lies past
    // maxCount and adds nothing.
    const Case cases[] = {
        { { 16, 11, 8, 16 }, 3, { 4, 3, 2 } },
        { { 5, 7 }, 3, { 2 } },
        { {}, 3, { 2 } },
        { { 7, 11 }, 3, { 3 } },
        { { 7, 7, 7, 16 }, 3, { 2 } }, // only the first maxCount entries count
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.list.size() << " entries");
        ShellFixture fixture;
        list = c.list;
        EngineShellServices shell;
        // Keeps to the contract of the entry: writes at most maxCount values and returns how many
        // it wrote.
        shell.graphicsAPIList = [](int32_t* out, int32_t maxCount) {
            int32_t n = 0;
            for (; n < static_cast<int32_t>(list.size()) && n < maxCount; ++n)
                out[n] = list[n];
            return n;
        };
        SetEngineShellServices(shell);
        int out[3] = { -1, -1, -1 };
        const int written = EngineSelectRenderingAPIs(c.maxCount, out);
        // Compares only the part the call says it filled, so a wrong count fails as surely as a
        // wrong value.
        EXPECT_EQ(std::vector<int>(out, out + written), c.expected);
    }
}

TEST(EngineInterface, DisplayTableKeepsEightAndReusesFreedEntries)
{
    ShellFixture fixture;
    // Only the addresses of these ints matter: they serve as ten distinct display handles and the
    // ints are never read.
    int handles[10];
    void* displays[10];
    for (int i = 0; i < 10; ++i)
        displays[i] = &handles[i];

    // Nine are offered and the table holds eight, so displays[8] is dropped and index 8 answers
    // null.
    EngineUpdateDisplayList(displays, 9);
    EXPECT_EQ(EngineDisplayCount(), 8);
    EXPECT_EQ(EngineActivateDisplay(7)->display, displays[7]);
    EXPECT_EQ(EngineActivateDisplay(8), nullptr);

    // Display 2 goes away; a new one takes its entry.
    void* fewer[8] = { displays[0], displays[1], displays[3], displays[4], displays[5], displays[6], displays[7], displays[9] };
    // displays[9] stands last in the new list, yet it must take entry 2, the one displays[2] left.
    // An index is therefore a lasting place in the table, not a position in the latest list, and
    // the displays that stay keep theirs.
    EngineUpdateDisplayList(fewer, 8);
    EXPECT_EQ(EngineDisplayCount(), 8);
    EXPECT_EQ(EngineActivateDisplay(2)->display, displays[9]);
    EXPECT_EQ(EngineActivateDisplay(0)->display, displays[0]);
    EXPECT_EQ(EngineActivateDisplay(-1), nullptr);
}

TEST(EngineInterface, DisplaySurfaceIsAskedForOnceUntilRecreated)
{
    ShellFixture fixture;
    int handle = 0;
    void* displays[1] = { &handle };
    EngineUpdateDisplayList(displays, 1);
    EngineDisplayEntry* entry = EngineActivateDisplay(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->renderingWidth, 640);
    // The second activation must answer from the stored size, so the count stays at 1.
    EngineActivateDisplay(0);
    EXPECT_EQ(s_SurfaceRequests, 1);
    // Only forgets the stored surface; the new request comes with the next activation, which
    // raises the count to 2.
    EngineDisplaySurfaceRecreated(&handle);
    EngineActivateDisplay(0);
    EXPECT_EQ(s_SurfaceRequests, 2);
    EXPECT_TRUE(EngineIsDisplayRendered(0));
    EXPECT_FALSE(EngineIsDisplayRendered(1));
}

TEST(EngineInterface, FocusChangesDeferOnePauseNotice)
{
    struct Case
    {
        const char* name;
        bool pausedFirst;
        std::vector<std::string> steps; // "resign", "become", "pause", "resume", "frame"
        std::vector<std::string> expected;
    };
    // In the first row the notice deferred by the resign goes out with the frame, and the shell's
    // own pause afterwards must not add a second. In the second row the player starts paused and a
    // resume is waiting when the resign comes: the frame delivers that resume alone. In the third
    // nothing was paused, so becoming active sends nothing.
    const Case cases[] = {
        { "resign, then the shell pauses", false, { "resign", "frame", "pause" }, { "OnApplicationPause true" } },
        { "resign while a resume is pending", true, { "become", "resume", "resign", "frame" }, { "OnApplicationPause false" } },
        { "become active while running", false, { "become", "frame" }, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShellFixture fixture;
        if (c.pausedFirst)
        {
            // Pausing may itself write to the log, so it is cleared before the steps begin.
            SetPlayerPause(kPlayerPaused, false);
            s_ShellEvents.clear();
        }
        for (const std::string& step : c.steps)
        {
            if (step == "resign")
                EngineWillResignActive();
            else if (step == "become")
                EngineDidBecomeActive();
            else if (step == "pause")
                OrvexPause(1);
            else if (step == "resume")
                OrvexPause(0);
            else if (step == "frame")
                DispatchDeferredShellMessages();
        }
        EXPECT_EQ(s_ShellEvents, c.expected);
    }
}

TEST(EngineInterface, TargetFrameRateIsLimitedTo60AndDefaultsTo30)
{
    ShellFixture fixture;
    struct Case
    {
        int32_t set;
        int expected;
    };
    // Rates above 60 are cut to 60, and 0 or a negative rate means the default of 30: 120 gives
    // 60, -1 gives 30, and 45 passes unchanged.
    const Case cases[] = { { 120, 60 }, { 0, 30 }, { 45, 45 }, { -1, 30 }, { 60, 60 } };
    static int32_t s_Told = 0;
    // The listener gets the raw value, before limit or default: for 120 it hears 120 while
    // EngineGetTargetFrameRate answers 60. s_Told is static because the listener is a plain
    // function pointer.
    SetTargetFrameRateListener([](int32_t rate) { s_Told = rate; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        SetTargetFrameRate(c.set);
        EXPECT_EQ(EngineGetTargetFrameRate(), c.expected);
        EXPECT_EQ(s_Told, c.set) << "the shell hears the rate scripts set";
    }
}

// Without a rate of its own the application runs at an active headset's refresh rate, in whole
// frames, unless the headset paces the frames itself.
TEST(EngineInterface, WithoutATargetFrameRateAHeadsetsRefreshRateIsTheRate)
{
    ShellFixture fixture;
    // Stands for a headset with two settable answers, its refresh rate and whether it paces frames
    // itself; the test changes them between rows on one object.
    struct Headset : IVRDevice
    {
        float refreshRate = 0.0f;
        bool pacesFrames = false;
        float GetRefreshRate() const override { return refreshRate; }
        bool SkipsFrameThrottle() const override { return pacesFrames; }
    };
    struct Case
    {
        const char* name;
        int32_t set;
        float refreshRate;
        bool pacesFrames;
        int expected;
    };
    // 75.9 gives 75 and not 76, since the fraction is cut off. The row with 90 Hz would give a
    // high rate if pacing were ignored; with pacing it falls back to 30. A refresh rate of 0
    // counts as no rate.
    const Case cases[] = {
        { "the headset's 75.9 Hz, truncated", 0, 75.9f, false, 75 },
        { "a rate scripts set comes first", 45, 75.9f, false, 45 },
        { "a headset that paces its frames", 0, 90.0f, true, 30 },
        { "an inactive headset reports no rate", -1, 0.0f, false, 30 },
    };
    SetTargetFrameRateListener(nullptr);
    Headset headset;
    SetVRDevice(&headset);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        headset.refreshRate = c.refreshRate;
        headset.pacesFrames = c.pacesFrames;
        SetTargetFrameRate(c.set);
        EXPECT_EQ(EngineGetTargetFrameRate(), c.expected);
    }
    // The headset is a local object, so it must be unregistered before the test returns or the
    // engine would keep a dangling pointer.
    SetVRDevice(nullptr);
    SetTargetFrameRate(0);
}

TEST(EngineInterface, FrameDriverKeepsBatchModeFromTheCommandLine)
{
    struct Case
    {
        bool commandLineBatchmode;
        bool headless;
        bool expected;
    };
    // The first row is the one that matters most: a frame that is not headless must leave alone
    // the batch mode asked for on the command line. The second shows that a headless frame turns
    // it on by itself.
    const Case cases[] = { { true, false, true }, { false, true, true }, { false, false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.commandLineBatchmode << c.headless);
        ShellFixture fixture;
        // With no callbacks in the table the frame runs no player-loop steps, leaving only the
        // driver's own effects. The fixture puts the saved table back.
        GetPlayerLoopCallbacks().Clear();
        // The engine keeps the arguments for the life of the process.
        static const char* const withBatch[] = { "Player", "-batchmode" };
        static const char* const without[] = { "Player" };
        EngineInitRuntime(c.commandLineBatchmode ? 2 : 1, c.commandLineBatchmode ? withBatch : without);
        EngineRunFrame(c.headless);
        EXPECT_EQ(IsBatchmode(), c.expected);
        // Rendering follows the headless argument alone: with -batchmode and headless false the
        // frame still renders.
        EXPECT_EQ(IsRenderingFrame(), !c.headless);
        SetBatchmode(false);
    }
}

TEST(EngineInterface, ShellEntriesLeftEmptyAreAnsweredByTheEngineDefaults)
{
    ShellFixture fixture;
    static std::vector<std::string> calls;
    calls.clear();
    EngineShellServices defaults;
    defaults.sendApplicationPause = [](bool) { calls.push_back("default pause"); };
    // The shell below leaves this entry empty, so the selection must use this list: its one value
    // 16 becomes the 4 checked further down.
    defaults.graphicsAPIList = [](int32_t* out, int32_t) {
        out[0] = 16;
        return 1;
    };
    SetEngineDefaultShellServices(defaults);
    EngineShellServices shell;
    shell.sendApplicationPause = [](bool) { calls.push_back("shell pause"); };
    SetEngineShellServices(shell);
    int apis[3] = {};
    EXPECT_EQ(EngineSelectRenderingAPIs(3, apis), 1) << "the default's list";
    EXPECT_EQ(apis[0], 4);
    EngineWillResignActive();
    DispatchDeferredShellMessages();
    EXPECT_EQ(calls, std::vector<std::string>{ "shell pause" }) << "the shell's own entry wins";
    // Left in place, these defaults would answer later tests that leave entries empty, such as the
    // graphics API list here.
    SetEngineDefaultShellServices(EngineShellServices());
}

namespace engineinterfaceTests
{
// A first-scene load the test finishes by hand; counts its references.
struct PendingSceneLoad : AsyncOperation
{
    bool done = false;
    // Starts as true, so finding it false after EngineLoadApplication proves that the start-up
    // held the scene back.
    bool allow = true;
    bool IsDone() const override { return done; }
    bool GetAllowSceneActivation() const override { return allow; }
    void SetAllowSceneActivation(bool value) override { allow = value; }
    // Counts without deleting, because the object lives on the test's stack.
    void Release() override { ++releases; }
    int releases = 0;
};
PendingSceneLoad* s_Load = nullptr;
int32_t s_SplashState = 0;
} // namespace engineinterfaceTests

TEST(EngineInterface, TheFirstSceneActivatesBehindTheSplashOnceItLeavesItsFirstStage)
{
    ShellFixture fixture;
    GetPlayerLoopCallbacks().Clear();
    PendingSceneLoad load;
    s_Load = &load;
    s_SplashState = 0;
    EngineShellServices shell;
    shell.splashScreenEnabled = [] { return true; };
    shell.splashScreenState = [] { return s_SplashState; };
    shell.startSplashFadeOut = [] { s_ShellEvents.push_back("fade out"); };
    shell.pauseSplashTiming = [] { s_ShellEvents.push_back("pause timing"); };
    shell.resumeSplashTiming = [] { s_ShellEvents.push_back("resume timing"); };
    SetEngineShellServices(shell);
    // Starts from the fixture's services so that replacing one hook keeps the others.
    PlayerServices player = GetPlayerServices();
    player.loadFirstScene = [](bool asynchronous) -> void* {
        EXPECT_TRUE(asynchronous);
        // Converted to the base class before it becomes void*: a void* may only be turned back
        // into the type it came from, and with a derived pointer the address could differ.
        return static_cast<AsyncOperation*>(s_Load);
    };
    SetPlayerServices(player);

    EngineLoadApplication();
    EXPECT_FALSE(load.allow) << "the scene waits for the splash";
    // Still in stage 0: the frame may neither allow activation nor touch the splash.
    EngineRunFrame(true);
    EXPECT_FALSE(load.allow);
    EXPECT_TRUE(s_ShellEvents.empty());

    // Leaving stage 0 makes the next frame allow the scene, start the fade-out and pause the
    // splash's timing, in that log order. The timing resumes only when the load reports done, and
    // the operation is released in that same frame.
    s_SplashState = 1; // fading
    EngineRunFrame(true);
    EXPECT_TRUE(load.allow);
    EXPECT_EQ(s_ShellEvents, (std::vector<std::string>{ "fade out", "pause timing" }));
    EngineRunFrame(true); // still loading: nothing more
    EXPECT_EQ(s_ShellEvents.size(), 2u);

    load.done = true;
    EngineRunFrame(true);
    EXPECT_EQ(load.releases, 1);
    EXPECT_EQ(s_ShellEvents.back(), "resume timing");
    EngineRunFrame(true);
    EXPECT_EQ(load.releases, 1) << "released once";
    s_Load = nullptr;
}

namespace engineinterfaceTests
{
// A VR device that shows its own splash; what the splash found when it was made: the active
// scene and the render settings in the manager table.
struct SplashingVRDevice : IVRDevice
{
    bool ShouldShowSplashScreen() const override { return true; }
    // Records what is in place at the very moment the splash is made; looking after
    // EngineLoadApplication would not show that the scene came first.
    void CreateSplashScreen() override
    {
        activeScene = GetRuntimeSceneManager().GetActiveScene();
        renderSettings = GetGameManager(kRenderSettingsSlot);
    }
    OrvexScene* activeScene = nullptr;
    Object* renderSettings = nullptr;
};
int32_t s_FirstSceneLoads = 0;
} // namespace engineinterfaceTests

// With a VR device showing its splash, the start-up leaves the first scene to the splash and
// gives the splash an empty scene to live in: active, loaded, with its default level managers.
TEST(EngineInterface, AVRSplashStartsInAnEmptyActiveScene)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    CleanupRuntimeSceneManager(); // no scene left active by an earlier test
    ShellFixture fixture;
    GetPlayerLoopCallbacks().Clear();
    s_FirstSceneLoads = 0;
    PlayerServices player = GetPlayerServices();
    player.loadFirstScene = [](bool) -> void* {
        ++s_FirstSceneLoads;
        return nullptr;
    };
    SetPlayerServices(player);
    SplashingVRDevice vr;
    // Set only around EngineLoadApplication, since the device is a local object.
    SetVRDevice(&vr);
    EngineLoadApplication();
    SetVRDevice(nullptr);
    EXPECT_EQ(s_FirstSceneLoads, 0) << "the splash loads the first scene";
    ASSERT_NE(vr.activeScene, nullptr);
    EXPECT_EQ(vr.activeScene, GetRuntimeSceneManager().GetActiveScene());
    EXPECT_EQ(vr.activeScene->GetLoadingState(), OrvexScene::kLoaded);
    // An index of -1 marks a scene that is not one of the build's scenes.
    EXPECT_EQ(vr.activeScene->GetBuildIndex(), -1);
    EXPECT_EQ(vr.activeScene->GetRootCount(), 0u);
    ASSERT_NE(vr.renderSettings, nullptr);
    // The scene numbers its level managers from the occlusion culling slot, so a manager's index
    // is its slot minus that one. Equal IDs show that the table holds this scene's own render
    // settings and not leftovers.
    EXPECT_EQ(vr.renderSettings->GetInstanceID(), vr.activeScene->GetLevelManagerID(kRenderSettingsSlot - kOcclusionCullingSettingsSlot));
    GetRuntimeSceneManager().UnloadAllLoadedScenes();
    EXPECT_EQ(GetRuntimeSceneManager().GetActiveScene(), nullptr);
    CleanupRuntimeSceneManager();
}

// The frame driver ends the run once the frame that saw a quit request is done: the terminate
// request ends the application through the shell's quit, the quit request only the engine's
// run (the display link goes, the process stays).
TEST(EngineInterface, AQuitRequestEndsTheRunOnceTheFrameIsDone)
{
    struct Case
    {
        bool terminate;
        bool quit;
        std::vector<std::string> expected;
    };
    static bool s_Terminate = false, s_Quit = false;
    // When both flags are set, terminate wins: the shell's quit is called and the display link
    // entry is not. In every row the frame comes first, and cleanup precedes whichever ending
    // follows.
    const Case cases[] = {
        { true, true, { "frame", "cleanup", "quit application" } },
        { true, false, { "frame", "cleanup", "quit application" } },
        { false, true, { "frame", "cleanup", "destroy display link" } },
        { false, false, { "frame" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.terminate << c.quit);
        ShellFixture fixture;
        GetPlayerLoopCallbacks().Clear();
        // One callback in an otherwise empty table marks the point where the frame's work runs, so
        // the log shows whether cleanup waited for it.
        GetPlayerLoopCallbacks().entries[0] = [] { s_ShellEvents.push_back("frame"); };
        s_Terminate = c.terminate;
        s_Quit = c.quit;
        EngineShellServices shell;
        shell.terminateRequested = [] { return s_Terminate; };
        shell.quitRequested = [] { return s_Quit; };
        // Has to be supplied: with this entry empty the quit ends the process with exit code 0,
        // and the test program with it.
        shell.quitApplication = [] { s_ShellEvents.push_back("quit application"); };
        shell.destroyDisplayLink = [] { s_ShellEvents.push_back("destroy display link"); };
        SetEngineShellServices(shell);
        PlayerServices player = GetPlayerServices();
        player.cleanupEngine = [] { s_ShellEvents.push_back("cleanup"); };
        SetPlayerServices(player);
        EngineRunFrame(true);
        EXPECT_EQ(s_ShellEvents, c.expected);
        SetBatchmode(false);
    }
}
