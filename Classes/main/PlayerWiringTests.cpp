// The wiring check: starts the Player as its main() does (the Player's own wiring, then the
// shell's launch, headless on the data folder the build made, <build>/Content/Data) and, at
// its first frame, once start-up is over, lists every entry of the service tables that is
// still empty. Each entry empty on purpose is named in kEmptyOnPurpose with the reason; any
// other empty entry was forgotten at start-up and fails the test. An entry in the list that is
// filled now (its subsystem landed and installs it) fails the test too, so the list shrinks.
//
// The entries of a table are read from its header (every member is one pointer), so an entry
// added to a table is checked without touching this file.
#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/main/PlayerWiring.h"
#include "Classes/main/Testing/PlayerRunSupport.h"

#include "Classes/OrvexAppController.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Plugins/CustomUrlScheme.h"
#include "Plugins/ImagePickerPlugin.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Bindings/PlatformInputServices.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/RenderGlue/Screenshot.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Objects/ApplicationInfo.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"
#include "Runtime/PlatformLayer/iOS/KeyboardBridge.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/SceneManager/AsyncOperation.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"
#include "Runtime/Settings/NativePluginEvents.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Video/VideoTexture.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace playerwiringtests_detail
{
// Entries the Player's start-up leaves empty on purpose, as "Table.entry", with the reason.
// When the subsystem named lands and fills its entry, delete the line: the test says so.
const std::map<std::string, std::string> kEmptyOnPurpose = {
    // PlayerServices
    { "PlayerServices.presentHook", "nothing runs around the present yet (the headless test player's read-back is a test's own)" },
    // EngineShellServices
    { "EngineShellServices.createDisplaySurface", "only the main display (no external displays)" },
    // GfxDeviceSetupServices
    { "GfxDeviceSetupServices.finishGraphicsCapabilities", "the back ends' own capabilities are complete (no shader-level adjustments yet)" },
    { "GfxDeviceSetupServices.createClientDevice", "none: the threaded client of GfxDeviceClient.h, which the OpenGL ES kinds never take (the device is direct)" },
    // GfxDeviceServices
    { "GfxDeviceServices.maxRenderTextureSize", "none: the device's capabilities answer (GraphicsCaps::maxRenderTextureSize)" },
    { "GfxDeviceServices.usesOpenGLClipSpace", "the default (true) is the GLES device's answer" },
    { "GfxDeviceServices.usesReversedZ", "the default (false) is the GLES device's answer" },
    { "GfxDeviceServices.setGraphicsTier", "nothing sets a tier: the capabilities' default tier is the one the tier settings and shader variants read" },
    { "GfxDeviceServices.advanceDynamicVBOFrame", "none: the dynamic buffer takes the frame itself (DynamicVBO::NewFrame)" },
    { "GfxDeviceServices.destroyDynamicVBO", "none: each back end makes its own dynamic buffer (CreateDynamicVBO) and the device deletes it" },
    { "GfxDeviceServices.createDynamicVBO", "none: each back end makes its own dynamic buffer (CreateDynamicVBO)" },
    // RenderingSurfaceServices
    { "RenderingSurfaceServices.createMetalDummySurface", "filled only when the shell starts Metal rendering (InitRenderingMTL); the Player renders through OpenGL ES" },
    // MetalShellServices
    { "MetalShellServices.graphicsMemory", "the Player renders through OpenGL ES" },
    { "MetalShellServices.systemVersion", "the Player renders through OpenGL ES (null: a current system)" },
    // TouchInputServices
    { "TouchInputServices.pollGameControllers", "game controllers are read by the shell's processInput (ReportJoystickInput)" },
    { "TouchInputServices.systemVersion", "the device queries go through ShellDeviceServices (none: the kernel release)" },
    // ScreenShellServices
    { "ScreenShellServices.setIdleTimerDisabled", "the script API's idle timer goes through PlatformInputServices.setIdleTimerDisabled" },
    { "ScreenShellServices.refreshSupportedOrientations", "a desktop window has no orientations to refresh" },
    // ShellDeviceServices
    { "ShellDeviceServices.openURL", "none: the engine starts the desktop's opener, which is the Player's answer" },
    // QualitySettingsServices
    { "QualitySettingsServices.isWorldPlaying", "none: the object model's answer, which is the Player's" },
    // SceneLoadingHooks
    // ScriptLoadingHooks
    { "ScriptLoadingHooks.scriptObjectMadeByRead", "the loader's own rule (types derived from MonoBehaviour) is the script host's" },
    // PreloadGraphicsHooks
    // UnusedAssetScriptHooks
    { "UnusedAssetScriptHooks.waitForHeapScan", "the script heap scan is synchronous (beginHeapScan does it all)" },
    // UnloadSceneObjectsHooks
    // NativePluginDeviceHooks
};

// One row of the check: where a live table sits in memory and which header declares it. A row
// holds no copy, so what it shows depends on when it is read; SnapshotThenRunFrame reads it at
// once, before the first frame runs.
struct Table
{
    // Must be spelled exactly as the struct is in its header: MemberNames searches for "struct "
    // followed by this text, and it is also the part before the dot in the keys of
    // kEmptyOnPurpose.
    const char* name;
    const char* header; // from the source root
    const void* entries; // nullptr: the table is not installed at all
    // In bytes. With pointer members only, this is the member count times sizeof(void*), which the
    // test checks against the names read from the header.
    size_t size;
};

// Deduces the size from the getter's own type, so a table that grows is measured without a change
// here. Only the address is kept, so the getter has to return a reference to an object that
// outlives the row; a table returned by value would be gone once the full expression ends.
template<class T>
Table Of(const char* name, const char* header, const T& table)
{
    return Table{ name, header, &table, sizeof(T) };
}

// Every table of services or hooks that the engine, the shell or the Player fills at start-up.
std::vector<Table> Tables()
{
    // This getter returns a pointer that may be null, so its row is built by hand below: passing
    // it through Of would mean dereferencing it. The size comes from the type, which lets a table
    // that is not installed still report each of its members as empty.
    const PlayerDataArchiveHooks* archive = GetPlayerDataArchiveHooks();
    return {
        Of("PlayerServices", "Runtime/Player/PlayerStartup.h", GetPlayerServices()),
        Of("PlayerLoopServices", "Runtime/PlayerLoop/CorePlayerLoop.h", GetPlayerLoopServices()),
        Of("EngineShellServices", "Runtime/PlatformLayer/iOS/EngineInterface.h", GetEngineShellServices()),
        Of("GfxDeviceSetupServices", "Runtime/GfxDevice/GfxDeviceSetup.h", GetGfxDeviceSetupServices()),
        Of("GfxDeviceServices", "Runtime/GfxDevice/GfxDevice.h", GetGfxDeviceServices()),
        Of("RenderingSurfaceServices", "Runtime/PlatformLayer/iOS/RenderingSurfaces.h", GetRenderingSurfaceServices()),
        Of("GLESShellDisplay", "Runtime/PlatformLayer/iOS/GLESContextHooks.h", GetGLESShellDisplay()),
        Of("GLESShellHooks", "Runtime/GfxDevice/opengles/GfxDeviceGLES.h", GetGLESShellHooks()),
        Of("MetalShellServices", "Runtime/GfxDevice/metal/GfxDeviceMetal.h", GetMetalShellServices()),
        Of("TouchInputServices", "Runtime/PlatformLayer/iOS/TouchInput.h", GetTouchInputServices()),
        Of("PlatformInputServices", "Runtime/Bindings/PlatformInputServices.h", GetPlatformInputServices()),
        Of("KeyboardShellServices", "Runtime/PlatformLayer/iOS/KeyboardBridge.h", GetKeyboardShellServices()),
        Of("ScreenShellServices", "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h", GetScreenShellServices()),
        Of("ShellDeviceServices", "Runtime/PlatformLayer/iOS/ShellSettings.h", GetShellDeviceServices()),
        Of("QualitySettingsServices", "Runtime/Renderers/QualitySettings.h", GetQualitySettingsServices()),
        Of("RuntimeInitializeOnLoadServices", "Runtime/Settings/RuntimeInitializeOnLoadManager.h", GetRuntimeInitializeOnLoadServices()),
        Of("SceneLoadingHooks", "Runtime/SceneManager/SceneLoading.h", GetSceneLoadingHooks()),
        Of("ScriptLoadingHooks", "Runtime/Serialize/ScriptLoadingHooks.h", GetScriptLoadingHooks()),
        Of("PreloadGraphicsHooks", "Runtime/SceneManager/AsyncOperation.h", GetPreloadGraphicsHooks()),
        Of("UnusedAssetScriptHooks", "Runtime/Assets/UnusedAssets.h", GetUnusedAssetScriptHooks()),
        Of("TransformSceneHooks", "Runtime/Transform/Transform.h", GetTransformSceneHooks()),
        Of("RectTransformHooks", "Runtime/Transform/RectTransform.h", GetRectTransformHooks()),
        Of("UnloadSceneObjectsHooks", "Runtime/Objects/ApplicationInfo.h", GetUnloadSceneObjectsHooks()),
        Of("RendererBoundsServices", "Runtime/Objects/RendererBounds.h", GetRendererBoundsServices()),
        Of("NativePluginDeviceHooks", "Runtime/Settings/NativePluginEvents.h", GetNativePluginDeviceHooks()),
        Of("VideoShellServices", "Runtime/Video/VideoTexture.h", GetVideoShellServices()),
        Of("WebCamPlatform", "Runtime/Video/VideoTexture.h", GetWebCamPlatform()),
        Table{ "PlayerDataArchiveHooks", "Runtime/VirtualFileSystem/VirtualFileSystem.h", archive, sizeof(PlayerDataArchiveHooks) },
        Of("ShellEngine", "Classes/OrvexAppController.h", GetShellEngine()),
        Of("ShellDisplayHooks", "Classes/OrvexAppController.h", GetShellDisplayHooks()),
        Of("ShellOverlayHooks", "Classes/OrvexAppController.h", GetShellOverlayHooks()),
    };
}

// A copy of every table's entries, taken at the first frame.
struct Snapshot
{
    // The names are borrowed pointers to the string literals in Tables(), while the entries are
    // owned copies. The comparison runs after the shell has returned, so it must not depend on
    // what the live tables hold by then.
    const char* name;
    const char* header;
    size_t size;
    // One element for each pointer-sized slot, in declaration order, so entries[i] belongs to the
    // i-th name MemberNames finds.
    std::vector<const void*> entries;
};
// Being empty also means "not taken yet": SnapshotThenRunFrame fills it once, and the test treats
// it as still empty after the run when no frame was reached.
std::vector<Snapshot> s_Snapshots;
// The loop function that was installed before the test put its own in place. The engine's slot is
// a plain function pointer with no context argument, so this and the snapshots have to live at
// namespace scope.
void (*s_PlayerFrame)() = nullptr;

// The shell's surface queries at the first frame, beside what their owners hold then.
struct SurfaceAnswers
{
    // The starting values below disagree with their expected partners on purpose (samples -1
    // against -2, false against true), and the screenshot flags start as the opposite of what the
    // test wants, so answers that were never filled in cannot pass as equal.
    bool taken = false;
    bool disableDepth = false, expectedDisableDepth = true;
    int samples = -1, expectedSamples = -2;
    bool sRGB = false, expectedSRGB = true;
    bool screenshotBefore = true, screenshotAfterRequest = false;
};
SurfaceAnswers s_Surface;

// Asks the shell-facing queries and, in the same moment, works out the expected answers from the
// loaded settings objects. Both sides are stored, since the assertions run only after the shell
// has returned.
void TakeSurfaceAnswers()
{
    SurfaceAnswers& a = s_Surface;
    a.taken = true;
    const PlayerSettings* player = FindPlayerSettings();
    const QualitySettings* quality = GetQualitySettingsIfExists();
    a.disableDepth = EngineDisableDepthAndStencilBuffers();
    // Settings that were not loaded count as "not disabled", so a null player object expects false
    // and is never dereferenced.
    a.expectedDisableDepth = player != nullptr && player->disableDepthAndStencilBuffers;
    // The argument is the count to fall back on. The expected value below uses the same 3 when
    // there are no quality settings, so the two numbers must be changed together.
    a.samples = EngineDesiredMSAASampleCount(3);
    // The quality level's value is held to the range 0 to 4: a setting of 2 expects 2, 8 expects
    // 4, and a negative one expects 0.
    a.expectedSamples = quality != nullptr ? std::max(0, std::min(4, static_cast<int>(quality->GetCurrent().antiAliasing))) : 3;
    a.sRGB = EngineSRGBRequested();
    a.expectedSRGB = player != nullptr && player->GetActiveColorSpace() == 1;
    // Has to be read before the request below, because the test expects false here and true after
    // it.
    a.screenshotBefore = EngineIsScreenshotRequested();
    renderglue::RequestScreenshot("/tmp/orvex-wiring-unused.png", 1);
    a.screenshotAfterRequest = EngineIsScreenshotRequested();
    // Replaces the request with a null path before the frame runs, since the request was made only
    // to see the query change.
    renderglue::RequestScreenshot(nullptr, 0);
}

// Stands in for the engine's player loop, so it is called once a frame. The first call records the
// surface answers and the tables before any frame work has run, which means an entry that a frame
// would fill later still counts as empty. Later calls only pass through to the saved loop.
void SnapshotThenRunFrame()
{
    if (!s_Surface.taken)
        TakeSurfaceAnswers();
    // Tables() is called here and not earlier because start-up has to be over: the rows must point
    // at tables that are already filled.
    if (s_Snapshots.empty())
        for (const Table& table : Tables())
        {
            // The slots start as null. A table of 24 bytes with 8-byte pointers gets 3 slots; a
            // size that is not a whole number of pointers is rounded down here and then rejected
            // by the test's size check before any slot is read.
            Snapshot snapshot{ table.name, table.header, table.size, std::vector<const void*>(table.size / sizeof(void*), nullptr) };
            // A table that is not installed skips the copy and keeps its null slots, so all its
            // members are reported by name instead of the table being passed over.
            if (table.entries != nullptr)
                std::memcpy(snapshot.entries.data(), table.entries, snapshot.entries.size() * sizeof(void*));
            s_Snapshots.push_back(std::move(snapshot));
        }
    // Called without a null check, so the test has to assert that the saved loop exists before it
    // installs this function.
    s_PlayerFrame();
}

using playerrun::BuildFolder;

std::string SourceRoot()
{
    // Joined to a header path with no separator between them, so the macro's value has to end in a
    // slash.
    return ORVEX_SOURCE_ROOT;
}

// The members of "struct <name> { ... };" in the header, in order. A member that is not a
// pointer is returned with an empty name.
bool MemberNames(const Snapshot& table, std::vector<std::string>& names, std::string& problem)
{
    std::ifstream in(SourceRoot() + table.header);
    if (!in)
    {
        problem = std::string("cannot read ") + table.header;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Line comments go first, because a semicolon, a star or a "};" inside one would otherwise be
    // read as part of the declarations.
    const std::string source = std::regex_replace(text.str(), std::regex("//[^\n]*"), "");
    const std::string opening = std::string("struct ") + table.name;
    size_t at = 0;
    // Looks for the definition and not merely the name. For "struct TouchInputServices;" the next
    // character is ';', and for a longer name that begins the same way it is a letter, so both are
    // passed over; only an opening brace after optional white space stops the search.
    while ((at = source.find(opening, at)) != std::string::npos)
    {
        const size_t after = at + opening.size();
        const size_t brace = source.find_first_not_of(" \t\r\n", after);
        if (brace != std::string::npos && source[brace] == '{')
            break;
        // Moves past the rejected match. Without this, find would return the same position again
        // and the loop would not end.
        at = after;
    }
    // The break above leaves the position at the definition, so this value means that the whole
    // header was searched in vain.
    if (at == std::string::npos)
    {
        problem = std::string("no definition of ") + table.name + " in " + table.header;
        return false;
    }
    const size_t begin = source.find('{', at) + 1;
    // The body ends at the first "};" after the brace, so a member's initializer must not contain
    // that pair of characters.
    const size_t end = source.find("};", begin);
    const std::string body = source.substr(begin, end - begin);
    // Takes the name from the "(*name)" form: "void (*openURL)(const char* url)" gives openURL.
    // The search returns the leftmost match, so a function pointer among the parameters does not
    // replace the member's own name.
    const std::regex functionPointer(R"(\(\s*\*\s*(\w+)\s*\))");
    // Takes the name after the star when only an optional initializer follows it: "const char*
    // title = nullptr" gives title. The anchor at the end keeps a parameter in the middle of a
    // declaration from matching.
    const std::regex dataPointer(R"(\*\s*(\w+)\s*(=[^;]*)?$)");
    std::stringstream members(body);
    std::string member;
    while (std::getline(members, member, ';'))
    {
        // The piece between the last semicolon and the closing brace is only white space and is
        // not a member.
        if (member.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        std::smatch m;
        if (std::regex_search(member, m, functionPointer) || std::regex_search(member, m, dataPointer))
            names.push_back(m[1]);
        else
            names.push_back(std::string());
    }
    return true;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += "  " + line + "\n";
    return out;
}
} // namespace playerwiringtests_detail

using namespace playerwiringtests_detail;

// Wires the Player, slips the snapshot function in front of its loop, runs the shell to its end
// and only then compares the copies with the headers and the list. Both directions are gathered in
// full before anything is reported, so one run names all the entries that need attention.
TEST(PlayerWiring, LeavesNoServiceEntryEmptyThatIsNotNamedWithItsReason)
{
    if (!PlayerCanStartInThisProcess())
        GTEST_SKIP() << "the object model already started in this process (the engine ran, or another test made objects), and the Player's "
                        "start-up needs its own: run this test alone (as ctest does)";
    const std::string data = BuildFolder() + "/Content/Data";
    // Checked before anything is wired, so a missing build step is reported as such and not as a
    // failed start.
    ASSERT_EQ(access((data + "/globalgamemanagers").c_str(), R_OK), 0) << "no data folder at " << data << " (the PlayerContent target makes it)";

    // As the Player's main() does, headless, for two frames.
    PlayerWiringOptions wiring;
    wiring.dataFolder = data;
    wiring.windowed = false;
    // The snapshot needs only the first frame; the limit is what makes the shell return without a
    // window to close.
    wiring.frames = 2;
    // Has to live until the shell returns, because shellOptions below keeps a raw pointer into its
    // path string.
    PlayerBundle bundle;
    ASSERT_TRUE(MakePlayerBundle(data, bundle));
    WirePlayer(wiring);
    // Read after WirePlayer, so that the loop saved is the one in place when the shell is about to
    // launch.
    s_PlayerFrame = GetShellEngine().playerLoop;
    ASSERT_NE(s_PlayerFrame, nullptr);
    // From here on the snapshot of ShellEngine shows this function in its playerLoop slot, so that
    // slot can never be reported as empty. The assertion above is what proves the real loop was
    // installed.
    GetShellEngine().playerLoop = &SnapshotThenRunFrame;
    ShellMainOptions shellOptions;
    shellOptions.bundlePath = bundle.path.c_str();
    FillPlayerShellOptions(shellOptions);
    const char* const argv[] = { "Player" };
    const int status = FinishPlayer(OrvexShellMain(1, argv, shellOptions));
    // Does not stop the test, so a bad exit status still leaves the list of empty entries to be
    // reported beside it.
    EXPECT_EQ(status, 0);
    ASSERT_FALSE(s_Snapshots.empty()) << "the Player ran no frame";

    std::vector<std::string> forgotten;
    // Holds all the empty entries, whether excused or not, so that the list of reasons can be
    // checked against it afterwards.
    std::set<std::string> empty;
    for (const Snapshot& table : s_Snapshots)
    {
        std::vector<std::string> names;
        std::string problem;
        ASSERT_TRUE(MemberNames(table, names, problem)) << problem;
        // Ties the parsed text to the compiled struct before any slot is indexed. With 8-byte
        // pointers, a 40-byte table must yield 5 names; one declaration that holds two pointers
        // yields a single name and fails here instead of shifting the later names onto the wrong
        // slots.
        ASSERT_EQ(names.size() * sizeof(void*), table.size)
            << table.name << ": its header's members are not all pointers, or not all were read";
        for (size_t i = 0; i < names.size(); ++i)
        {
            // The sizes can agree by chance, as when an 8-byte integer stands among the pointers,
            // so each member must also have been recognised as a pointer.
            ASSERT_FALSE(names[i].empty()) << table.name << ": member " << i << " is not a pointer";
            if (table.entries[i] != nullptr)
                continue;
            const std::string full = std::string(table.name) + "." + names[i];
            empty.insert(full);
            if (kEmptyOnPurpose.count(full) == 0)
                forgotten.push_back(full);
        }
    }
    // The reverse check: a reason whose entry was not found empty is stale. A misspelled key, or
    // one whose table or member has been removed, ends up here as well.
    std::vector<std::string> filledNow;
    for (const auto& [entry, reason] : kEmptyOnPurpose)
        if (empty.count(entry) == 0)
            filledNow.push_back(entry + " (" + reason + ")");

    // The surface settings reach the shell from the loaded player settings and quality level.
    ASSERT_TRUE(s_Surface.taken);
    // Both values were taken at the first frame, so these lines hold for whatever settings the
    // data folder carries.
    EXPECT_EQ(s_Surface.disableDepth, s_Surface.expectedDisableDepth);
    EXPECT_EQ(s_Surface.samples, s_Surface.expectedSamples);
    EXPECT_EQ(s_Surface.sRGB, s_Surface.expectedSRGB);
    EXPECT_FALSE(s_Surface.screenshotBefore);
    EXPECT_TRUE(s_Surface.screenshotAfterRequest);

    EXPECT_TRUE(forgotten.empty()) << "Entries start-up leaves empty, not named in kEmptyOnPurpose:\n"
                                   << Join(forgotten) << "Install each where its subsystem starts, or name it in kEmptyOnPurpose with the reason.";
    EXPECT_TRUE(filledNow.empty()) << "Entries named in kEmptyOnPurpose that start-up fills now (or that no table has):\n"
                                   << Join(filledNow) << "Delete their lines from kEmptyOnPurpose.";

    // The shell's natives the game resolves by name are there under the game's names.
    EXPECT_EQ(ResolveInternalCall(GameLiterals::UIFramework::kClipboardSetterCall), reinterpret_cast<const void*>(&SetClipboardString));
    // Compares addresses, so a name that resolves to some other function fails just as one that
    // does not resolve at all.
    EXPECT_EQ(ResolveInternalCall(GameLiterals::UIFramework::kClipboardGetterCall), reinterpret_cast<const void*>(&GetClipboardString));
    EXPECT_EQ(ResolveInternalCall(GameLiterals::UIFramework::kPickerCall), reinterpret_cast<const void*>(&Picker));
    EXPECT_EQ(ResolveInternalCall(GameLiterals::UIFramework::kPickerAvailableCall), reinterpret_cast<const void*>(&PickerIsAvailable));
    // The picker answers the game's bridge object by its methods' names.
    EXPECT_STREQ(kPickerReceiverObject, GameLiterals::UIFramework::kPickerBridgeObject);
    // Compares the characters and not the pointers, since the plugin and the game's literals each
    // have a constant of their own.
    EXPECT_STREQ(kPickerPickedMethod, GameLiterals::UIFramework::kPickerPickedMethod);
    EXPECT_STREQ(kPickerFailedMethod, GameLiterals::UIFramework::kPickerFailedMethod);

    // The screen density scripts read is the device's own, from the shell's table for its model.
    CreateScreenManager();
    // Two known models with their expected densities, and one for which the expected answer is 0.
    const struct
    {
        const char* model;
        float dpi;
    } densities[] = { { "iPad4,5", 326.0f }, { "iPad6,5", 264.0f }, { "x86_64", 0.0f } };
    for (const auto& c : densities)
    {
        SCOPED_TRACE(c.model);
        // Done for each row before its override, so that the density is asked for under this row's
        // model and not the previous one's.
        ResetDeviceModelForTests();
        SetDeviceModelOverride(c.model);
        // Exact comparison is sound here because these whole numbers are represented exactly in a
        // float.
        EXPECT_EQ(GetScreenManagerPtr()->GetDPI(), c.dpi);
    }
    // The override is not tied to any object in this test, so it is lifted by hand for whatever
    // runs later in the same process. The checks in the loop do not end the test early, so a wrong
    // density still reaches this line.
    SetDeviceModelOverride(nullptr);
    ResetDeviceModelForTests();
}
