#include "Runtime/PlatformLayer/iOS/PlayerEngineServices.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/NetKit/KitClock.h"
#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Connect/OnlineServices.h"
#include "Runtime/Connect/PerformanceReporting.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/DeviceQueries.h"
#include "Runtime/PlatformLayer/iOS/PlayerPrefsStore.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/RenderGlue/Screenshot.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Video/VideoManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/WebRequest/CrashReportManager.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"
#include "Runtime/WebRequest/WebRequestModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using cameratest::RegisterTestCameraClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTestCameraClasses);

namespace playerengineservicestests
{
ScriptClass* OrderedClass(const char* name)
{
    static std::map<std::string, ScriptClass*> made;
    ScriptClass*& klass = made[name];
    if (klass == nullptr)
        klass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), name);
    return klass;
}

// The quality and surface services as the Player installs them, over managers of the test's
// own in the two game manager slots; everything back as it was afterwards.
struct RenderingSettingsScope
{
    RenderingSettingsScope() : quality(GetQualitySettingsServices()), surfaces(GetRenderingSurfaceServices())
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        savedPlayer = FindGameManager(kPlayerSettingsSlot);
        savedQuality = FindGameManager(kQualitySettingsSlot);
        SetGameManager(kPlayerSettingsSlot, nullptr);
        SetGameManager(kQualitySettingsSlot, nullptr);
        bufferSizeQuery = SetAsyncUploadBufferSizeQuery(nullptr);
        InstallRenderingSettingsServices();
        // Only the preference is wanted here: the level's values (the textures' state, and the
        // LOD bias and maximum level when an earlier install put the LOD entries in) stay out of
        // the process-wide state that outlives this scope.
        QualitySettingsServices services;
        services.readIntPreference = GetQualitySettingsServices().readIntPreference;
        services.isWorldPlaying = GetQualitySettingsServices().isWorldPlaying;
        SetQualitySettingsServices(services);
        char pattern[] = "/tmp/orvex-quality-prefs-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        foundation::UserDefaults::Standard().SetFolder(folder);
    }
    ~RenderingSettingsScope()
    {
        foundation::UserDefaults::Standard().SetFolder(folder + "/unused");
        std::system(("rm -rf '" + folder + "'").c_str());
        SetGameManager(kPlayerSettingsSlot, savedPlayer);
        SetGameManager(kQualitySettingsSlot, savedQuality);
        for (Object* made : objects)
            Object::DestroyAndFree(made);
        SetQualitySettingsServices(quality);
        SetAsyncUploadBufferSizeQuery(bufferSizeQuery);
        GetRenderingSurfaceServices() = surfaces;
        renderglue::RequestScreenshot(nullptr, 0);
    }
    template<class T>
    T* Make()
    {
        T* object = Object::Produce<T>();
        object->ResetToDefaults();
        objects.push_back(object);
        return object;
    }

    QualitySettingsServices quality;
    RenderingSurfaceServices surfaces;
    AsyncUploadBufferSizeQuery bufferSizeQuery = nullptr;
    Object* savedPlayer = nullptr;
    Object* savedQuality = nullptr;
    std::vector<Object*> objects;
    std::string folder;
};

// A module whose initialiser makes an object of a module's class (a font) and says whether it
// got one.
void MakeAFontAtModuleStart()
{
    Object* font = Object::Produce(Font::GetTypeStatic());
    std::fprintf(stderr, "[font made %d]", int(font != nullptr));
}
void RegisterFontMakingModule() { GetEngineCallbacks().initializeModules.Register(&MakeAFontAtModuleStart); }

// A class whose initialise callback leaves its mark, for the start-up's order.
bool s_ProbeClassInitialized = false;
class StartUpOrderProbe : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(StartUpOrderProbe, Object)
public:
    explicit StartUpOrderProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    static void InitializeClass() { s_ProbeClassInitialized = true; }
};
ORVEX_DEFINE_OBJECT_CLASS(StartUpOrderProbe)
void RegisterStartUpOrderProbeClass()
{
    RegisterObjectClass<StartUpOrderProbe>("StartUpOrderProbe", 93761, ObjectClassOptions{ .initializeClass = &StartUpOrderProbe::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterStartUpOrderProbeClass);

// What the engine's start-up has made by a given moment, printed as one bracketed line.
void PrintWhatTheStartUpMade(const char* moment)
{
    std::fprintf(stderr, "[%s: batch deletes %d persistent manager %d temporaries %d screen %d classes %d]", moment,
                 int(IsBatchDeleteThreadRunning()), int(GetPersistentManagerPtr() != nullptr), int(GetTempRenderTextureManagerPtr() != nullptr),
                 int(GetScreenManagerPtr() != nullptr), int(s_ProbeClassInitialized));
}
void PrintAtModuleStart() { PrintWhatTheStartUpMade("module start"); }
void RegisterStartUpOrderModule() { GetEngineCallbacks().initializeModules.Register(&PrintAtModuleStart); }
} // namespace playerengineservicestests

using namespace playerengineservicestests;

// Only an integer under "OrvexGraphicsQuality" in the real store chooses the level at load.
TEST(PlayerRenderingSettings, TheStoredQualityPreferenceIsReadFromThePlayerPreferences)
{
    struct Case
    {
        const char* name;
        bool asString;
        int32_t stored;
        int32_t expected;
    };
    const Case cases[] = { { "an integer", false, 4, 4 }, { "a string", true, 4, 2 }, { "nothing stored", false, -100, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingSettingsScope scope;
        if (c.asString)
            PlayerPrefsStore::SetString(QualitySettings::kQualityPreferenceKey, std::to_string(c.stored).c_str());
        else if (c.stored != -100)
            PlayerPrefsStore::SetInt(QualitySettings::kQualityPreferenceKey, c.stored);
        QualitySettings* settings = scope.Make<QualitySettings>();
        settings->m_CurrentQuality = 2;
        settings->AwakeAfterLoad(0);
        EXPECT_EQ(settings->m_CurrentQuality, c.expected);
    }
}

// The upload buffer size a texture that must finish its upload at once hands to the device is
// the level in force's from the moment the level is chosen, before any frame runs; with no
// quality settings it is the default level's 4 MB.
TEST(PlayerRenderingSettings, AForcedTextureUploadTakesTheBufferSizeOfTheLevelInForce)
{
    RenderingSettingsScope scope;
    EXPECT_EQ(GetCurrentAsyncUploadBufferSizeMB(), 4);
    QualitySettings* settings = scope.Make<QualitySettings>();
    for (size_t i = 0; i < settings->m_QualitySettings.size(); ++i)
        settings->m_QualitySettings[i].asyncUploadBufferSize = 10 + static_cast<int32_t>(i);
    SetGameManager(kQualitySettingsSlot, settings);
    struct Case
    {
        int32_t preference;
        int32_t expected;
    };
    const Case cases[] = { { 1, 11 }, { 4, 14 }, { 9, 15 }, { 0, 10 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preference);
        PlayerPrefsStore::SetInt(QualitySettings::kQualityPreferenceKey, c.preference);
        settings->AwakeAfterLoad(0);
        EXPECT_EQ(GetCurrentAsyncUploadBufferSizeMB(), c.expected);
    }
}

// The shell's surface queries answer from the level in force and the screenshot request; with
// no player settings the depth buffers stay and the colour space is gamma. (The player
// settings' answers are checked in the Player's own run, where the real settings load.)
TEST(PlayerRenderingSettings, SurfaceQueriesAnswerFromTheirOwners)
{
    struct Case
    {
        const char* name;
        bool quality;
        int32_t antiAliasing;
        bool screenshot;
        int expectedSamples; // default 2
    };
    const Case cases[] = {
        { "no quality settings keep the default", false, 0, false, 2 },
        { "anti-aliasing 8 is clamped to 4", true, 8, false, 4 },
        { "anti-aliasing -1 gives 0", true, -1, true, 0 },
        { "anti-aliasing 0 replaces the default", true, 0, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingSettingsScope scope;
        if (c.quality)
        {
            QualitySettings* settings = scope.Make<QualitySettings>();
            settings->m_QualitySettings[static_cast<size_t>(settings->m_CurrentQuality)].antiAliasing = c.antiAliasing;
            SetGameManager(kQualitySettingsSlot, settings);
        }
        if (c.screenshot)
            renderglue::RequestScreenshot("/tmp/orvex-unused-screenshot.png", 1);
        EXPECT_EQ(EngineDesiredMSAASampleCount(2), c.expectedSamples);
        EXPECT_EQ(EngineIsScreenshotRequested(), c.screenshot);
        EXPECT_FALSE(EngineDisableDepthAndStencilBuffers());
        EXPECT_FALSE(EngineSRGBRequested());
    }
}

// A display going away: the cameras drawing into its colour or depth surface go back to the
// back buffer, the others keep their targets.
TEST(PlayerRenderingSettings, CamerasOnASurfaceThatGoesAwayDrawToTheBackBuffer)
{
    RenderingSettingsScope scope;
    cameratest::ScopedScreen screen(64, 32);
    cameratest::CameraObjects cameras;
    RenderSurfaceBase colorA{}, depthA{}, colorB{}, depthB{};
    RenderSurfaceBase* const colorsA[1] = { &colorA };
    RenderSurfaceBase* const colorsB[1] = { &colorB };
    Camera& onColor = cameras.Make(0);
    Camera& onDepth = cameras.Make(1);
    Camera& elsewhere = cameras.Make(2);
    onColor.SetTargetBuffers(colorsA, 1, &depthB, nullptr);
    onDepth.SetTargetBuffers(colorsB, 1, &depthA, nullptr);
    elsewhere.SetTargetBuffers(colorsB, 1, &depthB, nullptr);
    EngineReleaseSurfaceFromCameras(&colorA, &depthA);
    EXPECT_EQ(onColor.GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(onColor.GetTargetDepthBuffer(), nullptr);
    EXPECT_EQ(onDepth.GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(elsewhere.GetTargetColorBuffer(0), &colorB);
    EXPECT_EQ(elsewhere.GetTargetDepthBuffer(), &depthB);
}

// A confirmed quit ends the legacy session: the server's peer stops (its client hears that the
// server went away) and the master server client forgets its master server.
// A camera on another display takes that display's rendering size, which the shell gives when
// the display is first used; a display the table does not hold leaves it on the screen.
TEST(PlayerRenderingSettings, ACameraOnAnotherDisplayTakesThatDisplaysSize)
{
    cameratest::CameraObjects cameras;
    InstallCameraScreenServices();
    const EngineShellServices savedShell = GetEngineShellServices();
    EngineShellServices shell;
    shell.createDisplaySurface = [](void*, int32_t* width, int32_t* height) {
        *width = 640;
        *height = 480;
    };
    SetEngineShellServices(shell);
    ResetEngineInterfaceForTests();
    int handles[2] = {};
    void* displays[2] = { &handles[0], &handles[1] };
    EngineUpdateDisplayList(displays, 2);
    Camera& camera = cameras.Make(0.0f);
    const Rectf screen = camera.GetPixelRect();
    const struct
    {
        int32_t display;
        float width, height;
    } cases[] = { { 1, 640.0f, 480.0f }, { 5, screen.width, screen.height } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.display);
        camera.SetTargetDisplay(c.display);
        const Rectf rect = camera.GetPixelRect();
        EXPECT_EQ(rect.width, c.width);
        EXPECT_EQ(rect.height, c.height);
    }
    ResetEngineInterfaceForTests();
    SetEngineShellServices(savedShell);
    SetCameraScreenServices(CameraScreenServices());
}

TEST(PlayerQuit, AQuitEndsTheLegacyNetworkSessionAndResetsTheMasterServerClient)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    LogCapture log;
    const PlayerServices savedServices = GetPlayerServices();
    Object* const savedInput = FindGameManager(kInputManagerSlot);
    Object* const savedNetwork = FindGameManager(kNetworkManagerSlot);
    Object* const savedMaster = FindGameManager(kMasterServerInterfaceSlot);

    InputManager input(kMemDefault);
    NetworkManager server(kMemDefault);
    NetworkManager client(kMemDefault);
    MasterServerInterface masterServer(kMemDefault);
    netkit::SystemAddress somewhere;
    ASSERT_TRUE(somewhere.FromString("127.0.0.1"));
    somewhere.port = 4000;
    masterServer.SetMasterServerAddress(somewhere);
    SetGameManager(kInputManagerSlot, &input);
    SetGameManager(kNetworkManagerSlot, &server);
    SetGameManager(kMasterServerInterfaceSlot, &masterServer);

    ASSERT_TRUE(server.GetPeer().Startup(4, 0, "127.0.0.1"));
    server.BecomeServer();
    ASSERT_TRUE(client.GetPeer().Startup(1, 0, "127.0.0.1"));
    ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPeer().GetBoundPort(), ""));
    auto pump = [&](auto done) {
        const uint64_t until = netkit::GetTimeMs() + 5000;
        while (!done() && netkit::GetTimeMs() < until)
        {
            server.NetworkUpdate();
            client.NetworkUpdate();
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return client.GetPeerType() == kClient && server.GetPlayers().size() == 1; }));

    InstallQuitServices();
    PlayerServices services = GetPlayerServices();
    services.playerSettingsExists = [] { return true; };
    SetPlayerServices(services);
    EXPECT_TRUE(PlayerPrepareQuit(true));

    EXPECT_FALSE(server.GetPeer().IsActive());
    EXPECT_EQ(kDisconnected, server.GetPeerType());
    EXPECT_TRUE(server.GetPlayers().empty());
    EXPECT_TRUE(masterServer.GetMasterServerAddress().binaryAddress == 0xFFFFFFFFu);
    EXPECT_EQ(kDefaultMasterServerPort, masterServer.GetMasterServerAddress().port);
    EXPECT_TRUE(pump([&] { return client.GetPeerType() == kDisconnected; })) << "the client never heard that its server left";

    SetPlayerServices(savedServices);
    SetGameManager(kInputManagerSlot, savedInput);
    SetGameManager(kNetworkManagerSlot, savedNetwork);
    SetGameManager(kMasterServerInterfaceSlot, savedMaster);
    client.CleanupBeforeDestroy();
    server.CleanupBeforeDestroy();
    masterServer.CleanupBeforeDestroy();
}

// A confirmed quit stops the loads and unloads every loaded scene before the engine's clean-up:
// the scene's level managers go and its roots are no scene's any more, while the objects stay
// for the object clean-up. In a child: the quit stops the process's preload thread.
TEST(PlayerEngineServicesDeathTest, AConfirmedQuitUnloadsTheLoadedScenes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            EnsureObjectModel();
            OrvexScene* scene = GetRuntimeSceneManager().CreateAndActivateEmptyScene();
            GameObject& go = *CreateGameObject("Root", "Transform", nullptr);
            Transform* root = go.FindTransform();
            dynamic_array<OrvexScene*> before(kMemTempAlloc);
            GetRuntimeSceneManager().GetLoadedScenes(before);
            InstallQuitServices();
            PlayerServices services = GetPlayerServices();
            services.playerSettingsExists = [] { return true; };
            SetPlayerServices(services);
            if (!PlayerPrepareQuit(true))
                std::exit(2);
            dynamic_array<OrvexScene*> after(kMemTempAlloc);
            GetRuntimeSceneManager().GetLoadedScenes(after);
            std::fprintf(stderr, "[before %d after %d root alive %d sceneless %d]", int(before.size() >= 1 && scene != nullptr),
                         int(after.size()), int(Object::IDToPointer(go.GetInstanceID()) != nullptr),
                         int(root != nullptr && root->GetSceneInternal() == nullptr));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[before 1 after 0 root alive 1 sceneless 1\\]");
}

namespace playerengineservicestests
{
// What the object model holds: its message tables (a rect transform hears "OnTransformChanged"
// through its registered handler) and what the transform class's initialise callback made.
void ReportObjectModel(const char* when)
{
    const bool handles = GetMessageHandler().HasMessageCallback(RectTransform::GetTypeStatic()->runtimeTypeIndex, Messages::kTransformChanged);
    std::fprintf(stderr, "[%s tables %d handles %d dispatch %d]", when, int(GetMessageHandler().IsInitialized()), int(handles),
                 int(GetTransformChangeDispatch() != nullptr));
}
} // namespace playerengineservicestests

// The Player's shutdown cleans the object model up after the objects are gone: the classes'
// clean-up callbacks run (the transform dispatch goes) and the message tables are released. An
// engine started again in the process registers the handlers afresh. In a child: the Player's
// start-up registers every class of the program.
TEST(PlayerEngineServicesDeathTest, TheShutdownCleansTheClassesAndMessagesUpForAFreshStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            ReportObjectModel("started");
            if (!PlayerCleanup(true))
                std::exit(3);
            ReportObjectModel("shut down");
            InitializeObjectModel();
            ReportObjectModel("again");
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[started tables 1 handles 1 dispatch 1\\]\\[shut down tables 0 handles 0 dispatch 0\\]\\[again tables 1 handles 1 dispatch 1\\]");
}

// A former field name registered once in the process (a script class's, made when its class is
// first built) is still known after the Player's shutdown and a new start, as are the engine
// classes' own: an engine started again reads old data into the renamed fields. In a child: the
// start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, FieldRenamesOutliveTheShutdownForAnEngineStartedAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            RegisterFieldRename("MonoBehaviour", "m_FormerProbe", "m_ProbeValue");
            if (!PlayerCleanup(true))
                std::exit(3);
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(4);
            auto listed = [](const char* className, const char* oldName, const char* newName) {
                const FieldNameSet* names = GetFieldRenames(GetFieldRenameRegistry(), className, newName);
                if (names == nullptr)
                    return 0;
                for (const char* name : *names)
                    if (std::strcmp(name, oldName) == 0)
                        return 1;
                return 0;
            };
            std::fprintf(stderr, "[script %d class %d]", listed("MonoBehaviour", "m_FormerProbe", "m_ProbeValue"),
                         listed("AnimationClip", "m_UseCompression", "m_Compressed"));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[script 1 class 1\\]");
}

// The start-up without graphics registers the two built-in resource files with the persistent
// manager before anything loads: the default resources below the application folder, found by the
// name objects refer to them with, and the extra resources under their lower-cased name. In a
// child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheBuiltinResourceFilesAreRegisteredWithThePersistentManager)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            // No managers file: start-up stops after the registration and the engine's modules.
            PlayerInitEngineNoGraphics("/nonexistent/orvex-app/Data", "/nonexistent/orvex-app");
            if (GetPersistentManagerPtr() == nullptr)
                std::exit(2);
            core::string defaults;
            core::string extra;
            const int hasDefaults = GetPersistentManager().GetRemappedPath("Library/orvex default resources", defaults) ? 1 : 0;
            const int hasExtra = GetPersistentManager().GetRemappedPath("resources/orvex_builtin_extra", extra) ? 1 : 0;
            std::fprintf(stderr, "[%d %s][%d %s]", hasDefaults, defaults.c_str(), hasExtra, extra.c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[1 /nonexistent/orvex-app/Data/orvex default resources\\]\\[1 Resources/orvex_builtin_extra\\]");
}

// A crash report carries the build: the loaded player settings' bundle version and project
// identifier, copied when the global game managers have been loaded (with and without graphics);
// and the three texts of a script exception nothing caught on the main thread, not those of one
// reported on another thread. In a child: the services change process-wide state.
TEST(PlayerEngineServicesDeathTest, TheCrashReportCarriesTheBuildAndTheMainThreadsUnhandledException)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            ScriptRuntimeStart("CrashReport");
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            ResetCrashReportContextForTests();
            PlayerSettings* settings = Object::Produce<PlayerSettings>();
            settings->bundleVersion = "2.4.1";
            settings->cloudProjectId = "proj-77";
            SetGameManager(kPlayerSettingsSlot, settings);
            // The lists after each set of managers loaded hold their own registrants, not the
            // Player's copy: that is its load steps' own (an empty data folder's load fails and
            // copies nothing either).
            GetGlobalCallbacks().didInitializeEngineNoGraphics.Invoke();
            GetGlobalCallbacks().didInitializePlayerGraphics.Invoke();
            const CrashReportContext byTheLists = GetCrashReportContext();
            const bool failedLoadCopied = !GetPlayerServices().loadGlobalGameManagers("/nonexistent/globalgamemanagers").empty() &&
                                          !GetCrashReportContext().buildVersion.empty();
            SetCrashReportBuild("2.4.1", "proj-77");
            const CrashReportContext loaded = GetCrashReportContext();

            ScriptRef<ScriptException> other = ScriptExceptionNew(ScriptGetCorlibClasses().argumentException, "elsewhere", nullptr);
            std::thread([&] { ScriptReportUnhandledException(other.Get()); }).join();
            const bool otherThreadKept = GetCrashReportContext().exceptionReason.empty();
            ScriptRef<ScriptException> error = ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "table closed", nullptr);
            error->m_StackTrace = ScriptStringNew("at Game.Table.Deal ()");
            ScriptReportUnhandledException(error.Get());
            const CrashReportContext thrown = GetCrashReportContext();
            std::fprintf(stderr, "[%s %s][lists '%s' %d][%d][%s|%s|%s]", loaded.buildVersion.c_str(), loaded.connectIdentifier.c_str(),
                         byTheLists.buildVersion.c_str(), int(failedLoadCopied), int(otherThreadKept), thrown.exceptionName.c_str(), thrown.exceptionReason.c_str(),
                         thrown.exceptionStack.c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[2\\.4\\.1 proj-77\\]\\[lists '' 0\\]\\[1\\]\\[System\\.InvalidOperationException\\|table closed\\|at Game\\.Table\\.Deal \\(\\)\\]");
}

// A service that keeps values of its own in the preferences gets them back when the Player's
// engine modules start: its hook runs once with the restore flags (bit 0 clear). In a child: the
// start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, ThePlayersStartUpRunsTheRestoreHooksOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            static std::vector<uint32_t> calls;
            PlayerPrefsStore::AddSaveRestoreHook([](uint32_t flags) { calls.push_back(flags); });
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            std::fprintf(stderr, "[calls %d first %d]", int(calls.size()), calls.empty() ? -1 : int(calls[0]));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[calls 1 first 0\\]");
}

// A module initialiser finds the classes registered: the Player's engine initialisation runs
// the module initialisers after the class set-up, not straight after the module registration
// and static start-up, when no class is known yet and the same initialiser makes nothing. In
// children: each start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, AModuleInitialiserCanMakeObjectsOfTheModulesClasses)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            AddEngineModule(&RegisterFontMakingModule);
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[font made 1\\]");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            AddEngineModule(&RegisterFontMakingModule);
            EnsureEngineStartup(GetEngineCallbacks());
            GetEngineCallbacks().initializeModules.Invoke();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[font made 0\\]");
}

namespace playerengineservicestests
{
// A layout declared like the engine's own, and read by nothing else in this program.
StaticVertexFormat s_StartUpFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord1));
} // namespace playerengineservicestests

// The base-object manager, the table every object with an ID stands in, is there from the
// start-up without graphics to the engine's clean-up, which frees it once the objects are gone:
// an object's ID finds nothing after it. In a child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheEngineCleanUpFreesTheBaseObjectManager)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            const int32_t id = CreateGameObject("seat", "Transform", nullptr)->GetInstanceID();
            const bool started = BaseObjectManagerExists() && Object::IDToPointer(id) != nullptr;
            CleanupEngine();
            std::fprintf(stderr, "[started %d][cleaned up %d found %d]", int(started), int(BaseObjectManagerExists()),
                         int(Object::IDToPointer(id) != nullptr));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[started 1\\]\\[cleaned up 0 found 0\\]");
}

// The build settings' entry in the list run when the start-up without graphics has succeeded:
// build settings loaded without their awake step (their level names not built) have their
// level names once the list runs. In a child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheStartUpWithoutGraphicsGivesTheLoadedScenesTheirLevelNames)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            BuildSettings* settings = Object::Produce<BuildSettings>();
            settings->scenes.push_back(core::string("Assets/Lobby.orvex"));
            settings->scenes.push_back(core::string("Assets/Table.orvex"));
            SetGameManager(kBuildSettingsSlot, settings);
            const core::string before = settings->GetLevelNameByBuildIndex(1);
            GetGlobalCallbacks().didInitializeEngineNoGraphics.Invoke();
            std::fprintf(stderr, "[before '%s'][after '%s' '%s']", before.c_str(), settings->GetLevelNameByBuildIndex(0).c_str(),
                         settings->GetLevelNameByBuildIndex(1).c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[before ''\\]\\[after 'level0' 'level1'\\]");
}

// Two steps of the graphics start-up take effect there, not in the start-up without graphics:
// the engine's static vertex formats are made (the class registration made them before), and
// the renderer scene's refresh pass stands in the graphics settings' changed list, once however
// often the start-up runs, so a renderer whose shadow-casting mode changed without its node
// hearing of it has its node carry the new mode when the list runs. Awakening the settings after
// a load does nothing: the node keeps its old bits. In a child: the start-up changes
// process-wide state.
TEST(PlayerEngineServicesDeathTest, TheGraphicsStartUpMakesTheStaticVertexFormatsAndRegistersTheRefreshPass)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            GameObject* go = CreateGameObject("caster", "Transform", "MeshRenderer", nullptr);
            Renderer* renderer = go->QueryComponent<MeshRenderer>();
            GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
            CallbackList<>& changed = GetGraphicsSettingsChangedCallbacks();
            const auto setCastShadows = [&](uint32_t mode) {
                uint32_t& flags = renderer->GetRendererData().node.flags;
                flags = (flags & ~kRendererShadowCastingMask) | (mode << kRendererShadowCastingShift);
            };
            const auto nodeCastShadows = [&] { return GetRendererScene().GetNode(renderer->GetSceneIndex()).GetCastShadows(); };
            const auto refreshEntries = [&] {
                int count = 0;
                for (uint32_t i = 0; i < changed.GetCount(); ++i)
                    if (changed.GetEntry(i).function == reinterpret_cast<CallbackListBase::GenericFunction>(&RefreshRendererScene))
                        ++count;
                return count;
            };
            const bool formatBefore = playerengineservicestests::s_StartUpFormat.IsResolved();
            setCastShadows(2);
            changed.Invoke();
            const uint32_t nodeBefore = nodeCastShadows();
            static gfxtest::NullGfxDeviceBase device;
            SetMainGfxDevice(&device);
            GetPlayerServices().initializeShaderSystem();
            if (!GetPlayerServices().initializeEngineGraphics())
                std::exit(3);
            const int entriesAfterFirst = refreshEntries();
            if (!GetPlayerServices().initializeEngineGraphics())
                std::exit(4);
            settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
            const uint32_t nodeAwakened = nodeCastShadows();
            changed.Invoke();
            std::fprintf(stderr, "[without graphics: format %d node %u][with graphics: format %d entries %d then %d awakened %u changed %u]",
                         int(formatBefore), nodeBefore, int(playerengineservicestests::s_StartUpFormat.IsResolved()), entriesAfterFirst,
                         refreshEntries(), nodeAwakened, nodeCastShadows());
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[without graphics: format 0 node 1\\]\\[with graphics: format 1 entries 1 then 1 awakened 1 changed 2\\]");
}

TEST(PlayerEngineServicesDeathTest, TheEngineCleanUpEndsTheShaderSystemWhileTheDeviceIsThere)
{
    struct Case { bool graphicsStarted; const char* expected; };
    const Case cases[] = {
        { true,
          "\\[started: device 1 names 1 shader state 1\\]\\[engine cleaned up: device 1 names 0 shader state 0\\]"
          "\\[again: device 1 names 1 shader state 1\\]\\[cleaned up again: device 1 names 1 shader state 1\\]" },
        { false,
          "\\[started: device 1 names 1 shader state 1\\]\\[engine cleaned up: device 1 names 1 shader state 1\\]"
          "\\[again: device 1 names 1 shader state 1\\]\\[cleaned up again: device 1 names 1 shader state 1\\]" },
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.graphicsStarted);
        EXPECT_EXIT(
            {
                LogCapture quiet;
                InstallPlayerEngineServices();
                if (!GetPlayerServices().initializeEngineModules())
                    std::exit(2);
                static gfxtest::NullGfxDeviceBase device;
                SetMainGfxDevice(&device);
                if (c.graphicsStarted)
                {
                    // The graphics start-up with its shader system and nothing that loads content.
                    PlayerServices services = GetPlayerServices();
                    services.initializeEngineGraphics = [] { return true; };
                    services.gpuSupportError = nullptr;
                    services.loadRemainingGameManagers = nullptr;
                    services.setShaderTimeValues = nullptr;
                    SetPlayerServices(services);
                    if (!PlayerInitEngineGraphics())
                        std::exit(3);
                }
                else
                    GetPlayerServices().initializeShaderSystem();
                const auto print = [](const char* moment) {
                    std::fprintf(stderr, "[%s: device %d names %d shader state %d]", moment, IsGfxDeviceCreated() ? 1 : 0, BuiltinParamNamesBuilt() ? 1 : 0,
                                 FindGlobalPropertySheet() != nullptr ? 1 : 0);
                };
                print("started");
                CleanupEngine();
                print("engine cleaned up");
                GetPlayerServices().initializeShaderSystem();
                print("again");
                CleanupEngine();
                print("cleaned up again");
                SetMainGfxDevice(nullptr);
                std::exit(0);
            },
            testing::ExitedWithCode(0), c.expected);
    }
}

// The engine's start-up without graphics runs its steps in order: the batch-deletion worker, the
// object model's types and the managers objects are kept by, the temporary render textures and
// then the modules' initialisers; the screen manager and the classes' own initialise callbacks
// come after the modules. In a child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheEngineStartUpMakesEachPartBeforeTheStepsThatFollowIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            AddEngineModule(&RegisterStartUpOrderModule);
            if (!InitializeEngine())
                std::exit(2);
            PrintWhatTheStartUpMade("after");
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[module start: batch deletes 1 persistent manager 1 temporaries 1 screen 0 classes 0\\]"
        "\\[after: batch deletes 1 persistent manager 1 temporaries 1 screen 1 classes 1\\]");
}

// The immediate-mode GUI's suspend and resume stand in the spare lists 18 and 23: raising them
// suspends and resumes the GUI. In a child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheGUIsSpareListEntriesSuspendAndResumeIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            if (!InitializeEngine())
                std::exit(2);
            GetGlobalCallbacks().spareHook18.Invoke();
            const bool suspended = GetSharedGUIState().suspended;
            GetGlobalCallbacks().spareHook23.Invoke();
            std::fprintf(stderr, "[suspended %d resumed %d]", int(suspended), int(!GetSharedGUIState().suspended));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[suspended 1 resumed 1\\]");
}

// What the Player's start-up hands in is in use afterwards: downloaded bundles are cached
// under the platform's library folder, and loaded player settings set their cursor once a
// graphics device exists. In a child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheStartUpHandsInTheCacheFolderAndTheDeviceQuery)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            const core::string library = GetUserLibraryDirectory();
            const bool root = !library.empty() && GetCachingRootPath() == JoinPath(library.view(), "OrvexCache");
            ClearRecordingDevice device;
            PlayerSettings* settings = Object::Produce<PlayerSettings>();
            settings->ResetToDefaults();
            PlayerSettings* cursor = Object::Produce<PlayerSettings>(); // any object stands for the texture
            settings->defaultCursor = PPtr<Object>(cursor->GetInstanceID());
            settings->AwakeAfterLoad(1);
            const bool cursorSet = SetDefaultCursor(nullptr, 0.0f, 0.0f).defaultCursor.textureInstanceID == cursor->GetInstanceID();
            std::fprintf(stderr, "[root %d cursor %d]", int(root), int(cursorSet));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[root 1 cursor 1\\]");
}

namespace playerengineservicestests
{
// Prints each case's first three fallback families and how often "DejaVu Sans" is listed.
void ReportFallbackFamilies()
{
    struct Case
    {
        const char* name;
        const char* const* (*shellNames)();
    };
    const Case cases[] = {
        { "chinese first",
          [] {
              static const char* const names[4] = { "Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo" };
              return &names[0];
          } },
        { "a desktop family the shell names",
          [] {
              static const char* const names[4] = { "DejaVu Sans", "Heiti SC", "", nullptr };
              return &names[0];
          } },
        { "no shell", nullptr },
    };
    for (const Case& c : cases)
    {
        ShellDeviceServices device;
        device.cjkFallbackFontNames = c.shellNames;
        SetShellDeviceServices(device);
        dynamic_array<core::string> families;
        GetPlatformFontServices().fallbackFamilies(families);
        int dejaVu = 0;
        std::fprintf(stderr, "[%s:", c.name);
        for (size_t i = 0; i < families.size(); ++i)
        {
            dejaVu += families[i] == "DejaVu Sans" ? 1 : 0;
            if (i < 3)
                std::fprintf(stderr, "%s|", families[i].c_str());
        }
        std::fprintf(stderr, "%d]", dejaVu);
    }
    SetShellDeviceServices(ShellDeviceServices());
}
} // namespace playerengineservicestests

// The text's fallback families: the shell's four Chinese, Japanese and Korean fonts in its own
// order first, then the desktop's families that the shell did not name already. In a child: the
// start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheShellsCJKFontsLeadTheTextFallbackFamilies)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstallPlayerEngineServices();
            playerengineservicestests::ReportFallbackFamilies();
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[chinese first:Heiti TC\\|Heiti SC\\|Hiragino Kaku Gothic ProN\\|1\\]"
        "\\[a desktop family the shell names:DejaVu Sans\\|Heiti SC\\|[^|]*\\|1\\]"
        "\\[no shell:DejaVu Sans\\|");
}

// The player-settings flag the VR layer reads before a headset's pause: whether the loaded
// settings let the player run on in the background, false while none are loaded. In a child: the
// start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheVRSettingsFlagIsTheLoadedSettingsRunInBackground)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            const bool withoutSettings = GetVRPlayerSettingsFlag();
            PlayerSettings* settings = Object::Produce<PlayerSettings>();
            settings->ResetToDefaults();
            SetGameManager(kPlayerSettingsSlot, settings);
            settings->runInBackground = false;
            const bool off = GetVRPlayerSettingsFlag();
            settings->runInBackground = true;
            const bool on = GetVRPlayerSettingsFlag();
            std::fprintf(stderr, "[none %d off %d on %d]", int(withoutSettings), int(off), int(on));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[none 0 off 0 on 1\\]");
}

// Rendering a display tells the device which one renders, as it tells the screen manager. In a
// child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, SelectingADisplayTellsTheDevice)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            struct DisplayDevice : cameratest::ClearRecordingDevice
            {
                std::vector<int> displays;
                bool SetActiveDisplay(int displayIndex) override
                {
                    displays.push_back(displayIndex);
                    return true;
                }
            } device;
            GetPlayerServices().selectDisplay(1);
            GetPlayerServices().selectDisplay(0);
            std::fprintf(stderr, "[displays %zu:", device.displays.size());
            for (int d : device.displays)
                std::fprintf(stderr, " %d", d);
            std::fprintf(stderr, "]");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[displays 2: 1 0\\]");
}

// The frame walks every screen the shell drives, more than the engine's display table holds. In
// a child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheFrameWalksTheScreensTheShellDrives)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            const int32_t alone = GetPlayerServices().displayCount();
            EngineShellServices shell = GetEngineShellServices();
            shell.displayCount = [] { return uint64_t{ 10 }; };
            SetEngineShellServices(shell);
            std::fprintf(stderr, "[displays %d %d]", alone, GetPlayerServices().displayCount());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[displays 1 10\\]");
}

// The player's pause reaches the time manager's paused flag, and a resume clears it. In a child:
// the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, ThePauseSetsTheTimeManagersPausedFlag)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            TimeManager* time = Object::Produce<TimeManager>();
            time->ResetToDefaults();
            SetGameManager(kTimeManagerSlot, time);
            const bool before = time->IsPaused();
            GetPlayerServices().setTimePaused(true);
            const bool paused = time->IsPaused();
            GetPlayerServices().setTimePaused(false);
            std::fprintf(stderr, "[before %d paused %d resumed %d]", int(before), int(paused), int(time->IsPaused()));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[before 0 paused 1 resumed 0\\]");
}

// Graphics start-up hands the shaders the time manager's time: the built-in time vectors of the
// device are written. In a child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, GraphicsStartUpWritesTheShadersTimeValues)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            InstallPlayerEngineServices();
            cameratest::ClearRecordingDevice device;
            int time = 0;
            int delta = 0;
            if (!FindBuiltinVectorParam("_Time", &time) || !FindBuiltinVectorParam("orvex_DeltaTime", &delta))
                std::exit(2);
            float* t = device.GetBuiltinParamValues().GetVector(time);
            float* d = device.GetBuiltinParamValues().GetVector(delta);
            t[0] = t[1] = 9.0f;
            d[0] = 9.0f;
            GetPlayerServices().setShaderTimeValues();
            // No time manager yet: time 0 and the delta at its lower bound.
            std::fprintf(stderr, "[time %g %g delta %g]", t[0], t[1], d[0]);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[time 0 0 delta 0.005\\]");
}

namespace playerengineservicestests
{
// A particle module whose systems are brought up to date when the module is asked to.
class SyncedParticles : public ParticlesModule
{
public:
    void SyncAllParticleSystems() override { ++syncs; }
    int syncs = 0;
};
} // namespace playerengineservicestests

// The frame's first step counts one in the device's frame statistics when a camera asks for
// motion vectors, and none otherwise; the step before the render brings the particles up to
// date and takes renderers queued while the culling scene was locked. In a child: the start-up
// changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheFrameCountsMotionVectorFramesAndReadiesParticlesBeforeRendering)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            cameratest::CameraObjects objects;
            InstallPlayerEngineServices();
            cameratest::ClearRecordingDevice device;
            Camera& camera = objects.Make(0);
            RegisterCorePlayerLoopCallbacks();
            const PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
            table[kPlayerLoopTimeUpdate]();
            const int32_t without = device.GetFrameStats().m_Counters.motionVectorFrames;
            camera.SetDepthTextureMode(4);
            table[kPlayerLoopTimeUpdate]();
            table[kPlayerLoopTimeUpdate]();
            const int32_t with = device.GetFrameStats().m_Counters.motionVectorFrames;
            playerengineservicestests::SyncedParticles particles;
            SetParticlesModule(&particles);
            table[kPlayerLoopRenderManagerUpdate]();
            SetParticlesModule(nullptr);
            std::fprintf(stderr, "[without %d with %d synced %d]", without, with, particles.syncs);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[without 0 with 2 synced 1\\]");
}

namespace playerengineservicestests
{
// The place of a function's entry in a list, -1 when it has none.
template <class Function>
int32_t EntryIndex(const CallbackListBase& list, Function function, const void* userData = nullptr)
{
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetEntry(i).function == reinterpret_cast<CallbackListBase::GenericFunction>(function) && list.GetEntry(i).userData == userData)
            return int32_t(i);
    return -1;
}

const char* Order(int32_t first, int32_t second) { return first < 0 || second < 0 ? "missing" : first < second ? "in order" : "out of order"; }
} // namespace playerengineservicestests

// After the Player's start-up the named registrants of the engine lists stand in them in the
// lists' order: the materials, then the web request module, at the end of the graphics start-up;
// the render settings, then the terrain manager, after each cull. In a child: the start-up
// changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheModulesEntriesStandInTheEngineListsInTheirOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            using namespace playerengineservicestests;
            LogCapture quiet;
            InstallPlayerEngineServices();
            InstallWebRequestModule();
            if (!GetPlayerServices().initializeEngineModules())
                std::exit(2);
            const GlobalCallbacks& lists = GetGlobalCallbacks();
            const int32_t materials = EntryIndex(lists.didInitializeEngineGraphics, &CreateBlankMaterial);
            const int32_t webRequest = EntryIndex(lists.didInitializeEngineGraphics, &OnWebRequestEngineGraphicsReady);
            const int32_t renderSettings = EntryIndex(lists.cullingResultsReady, &RenderSettings::OnCullingResults);
            const int32_t terrain = EntryIndex(lists.cullingResultsReady, &TerrainManager::OnCullingResults, GetTerrainManager());
            std::fprintf(stderr, "[graphics %s; after cull %s]", Order(materials, webRequest), Order(renderSettings, terrain));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[graphics in order; after cull in order\\]");
}

namespace playerengineservicestests
{
// Whether a list holds an entry with the given user data (a registrant object's own entry).
bool HoldsEntryFor(const CallbackListBase& list, const void* userData)
{
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (list.GetEntry(i).userData == userData)
            return true;
    return false;
}

// The Player's start-up as its program wires it: the engine's services and the modules it
// installs from above the platform layer.
bool StartThePlayersEngine()
{
    InstallPlayerEngineServices();
    InstallWebRequestModule();
    InstallOnlineServices();
    InstallVideoPlayback();
    return InitializeEngine();
}
} // namespace playerengineservicestests

// The Player's start-up registers its 27 engine modules, each with one hook in each of the three
// module lists. In a child: the start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, ThePlayersStartUpRegistersItsTwentySevenModules)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            if (!playerengineservicestests::StartThePlayersEngine())
                std::exit(2);
            const EngineCallbacks& engine = GetEngineCallbacks();
            std::fprintf(stderr, "[types %u initialise %u cleanup %u]", engine.moduleTypeRegistration.GetCount(),
                         engine.initializeModules.GetCount(), engine.cleanupModules.GetCount());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[types 27 initialise 27 cleanup 27\\]");
}

namespace playerengineservicestests
{
// Prints each list of the Player's start-up whose registrants differ from its table's, with the
// managers that register from their own making (the audio manager, the performance reporting's
// callbacks, a session's crash reporter).
void PrintListsThatDifferFromTheirTable()
{
    Object::Produce<AudioManager>();
    PerformanceReportingManager* performance = Object::Produce<PerformanceReportingManager>();
    performance->RegisterCallbacks();
    CrashReporter reporter("http://127.0.0.1:9", "project", 1);
    const GlobalCallbacks& lists = GetGlobalCallbacks();
    struct Case
    {
        const char* what;
        const CallbackListBase& list;
        uint32_t count;
    };
    // The counts of the lists whose registrants this start-up makes.
    const Case counts[] = {
        { "0: legacy particles", lists.didLoadScene, 1 },
        { "1: animation, audio, crash reporting, WWW, connect client, web request", lists.spareModuleHook1, 6 },
        { "3: 3D and 2D physics", lists.didUnloadScenes, 2 },
        { "5: navigation, initialise-on-load manager, performance reporting, connect client, VR", lists.beforeLoadedObjectsAwake, 5 },
        { "11: build settings", lists.didInitializeEngineNoGraphics, 1 },
        { "13: materials, web request", lists.didInitializeEngineGraphics, 2 },
        { "14: performance reporting", lists.didInitializePlayerGraphics, 1 },
        { "16: director, global illumination, renderers, video", lists.beforeCleanupEngine, 4 },
        { "18: immediate-mode GUI", lists.spareHook18, 1 },
        { "20: performance reporting", lists.spareHook20, 1 },
        { "21: JSON serialization", lists.didLoadScriptAssemblies, 1 },
        { "22: animator", lists.spareHook22, 1 },
        { "23: immediate-mode GUI, performance reporting", lists.spareHook23, 2 },
        { "24: VR", lists.audioConfigurationChanged, 1 },
        { "27: VR", lists.spareHook27, 1 },
        { "30: VR", lists.spareHook30, 1 },
        { "31: director", lists.spareHook31, 1 },
        { "33: director", lists.spareHook33, 1 },
    };
    for (const Case& c : counts)
        if (c.list.GetCount() != c.count)
            std::fprintf(stderr, "[list %s holds %u]", c.what, c.list.GetCount());
    struct Registrant
    {
        const char* what;
        const CallbackListBase& list;
        const void* userData;
        bool stands;
    };
    const Registrant registrants[] = {
        { "crash reporting in 1", lists.spareModuleHook1, &reporter, true },
        { "crash reporting in 16", lists.beforeCleanupEngine, &reporter, false },
        { "crash reporting in 29", lists.willQuit, &reporter, true },
        { "crash reporting in 34", lists.spareHook34, &reporter, true },
        { "crash reporting in 49", lists.logMessageReceived, &reporter, true },
        { "performance reporting in 20", lists.spareHook20, performance, true },
        { "performance reporting in 21", lists.didLoadScriptAssemblies, performance, false },
        { "performance reporting in 23", lists.spareHook23, performance, true },
    };
    for (const Registrant& r : registrants)
        if (HoldsEntryFor(r.list, r.userData) != r.stands)
            std::fprintf(stderr, "[%s: %s]", r.what, r.stands ? "missing" : "there");
    reporter.Shutdown();
}
} // namespace playerengineservicestests

// After the Player's start-up, with the managers that register from their own making (the audio
// manager, the performance reporting's callbacks, a session's crash reporter), each list holds
// the registrants the list layout gives it (docs/engine-callback-lists.md) and no other: the
// spare lists hold the modules' entries kept for them, and the lists the layout gives other
// registrants hold none of theirs. In a child: the
// start-up changes process-wide state.
TEST(PlayerEngineServicesDeathTest, TheNamedRegistrantsStandInTheirListsAndNoOthers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LogCapture quiet;
            if (!playerengineservicestests::StartThePlayersEngine())
                std::exit(2);
            playerengineservicestests::PrintListsThatDifferFromTheirTable();
            std::fprintf(stderr, "[read]");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^\\[read\\]$");
}
