/*
 * Exercises loading, activation, frame events, pausing and shutdown of a VR device, and the eye
 * textures it renders into. The device tests prepare the fixture's state, register a definition
 * and bring the device up through a VRDeviceManager or MakeActiveDevice, then read back what the
 * state recorded. Most eye texture tests need no device: they feed a hand-filled VRDeviceRuntime
 * to a VREyeTextureManager. A name is enabled before it is registered, because registration
 * ignores names the build does not enable. Tests that touch process-wide state, such as the
 * command line, the audio module or the graphics capabilities, reset it at their end.
 */
#include "Runtime/VR/VRDevice.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/SceneManager/InterfaceRegistry.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/SavedCallbackList.h"
#include "Runtime/Testing/ScopeExit.h"
#include "Runtime/VR/Testing/TestVRDefinition.h"
#include "Runtime/VR/VRDeviceManager.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Settings/PlayerSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using vrtest::TestDefinitionState;
using vrtest::VRFixture;

// The sizes are fixed numbers, so a field change that makes either record grow or shrink fails
// here. The event value is the raw IEEE 754 pattern of the float: 0.5 has sign 0, exponent field
// 126 and mantissa 0, and 126 shifted left by 23 bits is 0x3F000000.
TEST_F(VRFixture, TheRecordsKeepTheirContractSizes)
{
    EXPECT_EQ(sizeof(VRDeviceDefinition), 1216u);
    EXPECT_EQ(sizeof(VRDeviceRuntime), 384u);
    EXPECT_EQ(VRFloatEventData(0.5f), 0x3F000000u);
}

// Names compare without regard to case, and a later registration under an equal name takes the
// place of the earlier one. Three registrations therefore leave one definition. The enabled name
// "test" is not registered here, so it adds nothing to the count.
TEST_F(VRFixture, TheRegistryKeepsEnabledDevicesOnePerName)
{
    EnableDevices({ "cardboard", "test" });
    const InterfaceRegistry* registry = GetInterfaceRegistry();
    // The 128-bit identifier is passed as two 64-bit halves. The registrations below go through
    // the interface found this way, not through a direct call to RegisterVRDevice.
    const auto* plugin = static_cast<const VRPluginInterface*>(registry->GetInterfaceSplit(0x3c1feeff22f14e65ULL, 0x80ccba4f19682df3ULL));
    ASSERT_NE(plugin, nullptr) << "the plug-in interface answers to its identifier";

    VRDeviceDefinition lower = vrtest::MakeDefinition("cardboard");
    // optionA only marks the two definitions, so that the lookup at the end can tell which one
    // survived.
    lower.optionA = 1;
    plugin->RegisterVRDevice(lower);
    VRDeviceDefinition upper = vrtest::MakeDefinition("CARDBOARD");
    upper.optionA = 2;
    plugin->RegisterVRDevice(upper);
    plugin->RegisterVRDevice(vrtest::MakeDefinition("notenabled"));
    EXPECT_EQ(GetVRDeviceDefinitionCount(), 1u) << "the capitalised name replaced the older one; the device the build did not enable is ignored";
    ASSERT_NE(FindVRDeviceDefinition("Cardboard"), nullptr);
    EXPECT_EQ(FindVRDeviceDefinition("Cardboard")->optionA, 2);
    EXPECT_EQ(FindVRDeviceDefinition("notenabled"), nullptr);
}

// A missing or empty build list yields the single name None. With -vrmode, the comma-separated
// names of the argument go before the build's own and duplicates stay: "None,cardboard" plus the
// enabled cardboard gives three entries.
TEST_F(VRFixture, TheRequestedListFollowsTheBuildAndTheLaunchArgument)
{
    EXPECT_EQ(GetRequestedVRDeviceList(), (std::vector<core::string>{ "None" })) << "no build settings";
    EnableDevices({});
    EXPECT_EQ(GetRequestedVRDeviceList(), (std::vector<core::string>{ "None" }));
    EnableDevices({ "cardboard" });
    static const char* const argv[] = { "player", "-vrmode", "None,cardboard" };
    SetupCommandLine(3, argv);
    EXPECT_EQ(GetRequestedVRDeviceList(), (std::vector<core::string>{ "None", "cardboard", "cardboard" }));

    RegisterVRDevice(vrtest::MakeTestDefinition("cardboard"));
    VRDeviceManager manager;
    manager.InitializeVRDevices();
    EXPECT_EQ(GetVRDevice(), nullptr) << "None comes first: no device, though the build enables a registered one";
    EXPECT_EQ(manager.GetCurrentName(), "None");
    // Zero calls shows that the search stopped at None, rather than trying cardboard and failing.
    EXPECT_EQ(state.initializeCalls, 0);
    // The command line is process-wide; a leftover -vrmode would change the requested list in
    // later tests.
    static const char* const none[] = { "player" };
    SetupCommandLine(1, none);
}

// An empty list turns into None, so InitializeAndActivate runs here on a manager that holds no
// device and must leave it that way.
TEST_F(VRFixture, NoEnabledDeviceCreatesNoDevice)
{
    EnableDevices({});
    VRDeviceManager manager;
    manager.InitializeVRDevices();
    manager.InitializeAndActivate();
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_EQ(manager.GetCurrentName(), "None");
}

// Loading has two stages. InitializeVRDevices creates the device object without calling its
// initialise callback; InitializeAndActivate then calls that callback once and activates the
// device. In between, the device exists but the manager does not report itself initialised.
TEST_F(VRFixture, TheDeviceIsCreatedWithGraphicsAndActivatedWithTheFirstScene)
{
    EnableDevices({ "test" });
    RegisterTestDevice();
    VRDeviceManager manager;
    manager.InitializeVRDevices();
    ASSERT_NE(GetVRDevice(), nullptr);
    EXPECT_FALSE(manager.IsInitialised());
    EXPECT_EQ(state.initializeCalls, 0);
    ConsoleCapture console;
    manager.InitializeAndActivate();
    EXPECT_EQ(state.initializeCalls, 1);
    EXPECT_TRUE(state.lastEnable);
    EXPECT_TRUE(GetVRDevice()->GetActive());
    EXPECT_EQ(GetVRDevice()->GetDeviceName(), "test");
    EXPECT_EQ(GetVRDevice()->GetModelName(), "Model T");
    EXPECT_EQ(state.Events(kVREventActivate), 1);
    // The update slot is checked as a sample of the hooks. It has to be empty again after the
    // unload, or the player loop would go on calling a hook for a device that is gone.
    EXPECT_EQ(GetPlayerLoopCallbacks()[kPlayerLoopVRDeviceUpdate] != nullptr, true) << "the device's hooks are installed";
    manager.UnloadDevice();
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks()[kPlayerLoopVRDeviceUpdate], nullptr) << "and cleared at shutdown";
    EXPECT_EQ(state.Events(kVREventShutdown), 1);
}

// LoadDevice tries the names in order until one initialises. "unknown" has no definition and is
// passed over, "test" fails its single initialise call, and "second" is taken. The count stays at
// 1 because "second" has a plain definition that does not report to the state.
TEST_F(VRFixture, AFailedInitialiseTriesTheNextNameAndAnUnloadKeepsTheScales)
{
    EnableDevices({ "test", "second" });
    state.initializeResult = false;
    RegisterTestDevice();
    VRDeviceDefinition second = vrtest::MakeDefinition("second");
    RegisterVRDevice(second);
    VRDeviceManager manager;
    manager.LoadDevice({ "unknown", "test", "second" }, true);
    ASSERT_NE(manager.GetDevice(), nullptr);
    EXPECT_EQ(manager.GetCurrentName(), "second");
    EXPECT_EQ(state.initializeCalls, 1);

    state.initializeResult = true;
    manager.LoadDevice({ "test" }, true);
    ASSERT_NE(manager.GetDevice(), nullptr);
    // Scales are remembered by device name. The 0.7 belongs to "test" alone: "second" starts at
    // 1.0, and "test" gets its 0.7 back although another device was loaded in between.
    manager.GetDevice()->SetRenderScale(0.7f);
    manager.UnloadDevice();
    manager.LoadDevice({ "second" }, true);
    EXPECT_FLOAT_EQ(manager.GetDevice()->GetRenderScale(), 1.0f);
    manager.LoadDevice({ "test" }, true);
    EXPECT_FLOAT_EQ(manager.GetDevice()->GetRenderScale(), 0.7f) << "the scale set before the unload is back";
}

// The refusal happens when the request is made: the message names both devices, and no load stays
// pending for a later update to carry out.
TEST_F(VRFixture, ADeviceThatCannotUnloadRefusesALoadRequest)
{
    EnableDevices({ "test" });
    state.runtime.cannotUnload = 1;
    RegisterTestDevice();
    VRDeviceManager manager;
    manager.LoadDevice({ "test" }, true);
    LogCapture log;
    manager.RequestDeviceLoad({ "other" }, true);
    EXPECT_TRUE(log.Contains("VRDevice test cannot be unloaded on this platform. Requested VRDevice other will not be loaded."));
    EXPECT_FALSE(manager.IsLoadPending());
}

// The scale is limited to the range 0 to 1 before it is stored, and the event carries the stored
// float as raw bits, not as a converted integer.
TEST_F(VRFixture, ViewportScaleIsClampedAndTravelsAsItsBitPattern)
{
    VRDevice& device = MakeActiveDevice();
    struct Case
    {
        float scale;
        float stored;
    };
    // The 0.5 case has to stay last: the checks after the loop read the newest event and expect
    // the bit pattern of 0.5.
    const Case cases[] = { { 1.5f, 1.0f }, { -0.2f, 0.0f }, { 0.5f, 0.5f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        device.SetRenderViewportScale(c.scale);
        EXPECT_FLOAT_EQ(device.GetRenderViewportScale(), c.stored);
    }
    ASSERT_FALSE(state.events.empty());
    EXPECT_EQ(state.events.back().code, kVREventRenderViewportScale);
    EXPECT_EQ(state.events.back().data, 0x3F000000u);
}

// 5e-7 is about four float steps above 1, so the requested scale really differs from the current
// 1.0 and only a tolerance turns the call into a no-op. A larger change, here to 0.5, sends one
// event and leaves a recreation pending.
TEST_F(VRFixture, ARenderScaleWithinAMillionthChangesNothing)
{
    VRDevice& device = MakeActiveDevice();
    // Activation sends events of its own; clearing them keeps the counts below to what
    // SetRenderScale does.
    state.events.clear();
    device.SetRenderScale(1.0f + 5e-7f);
    EXPECT_EQ(state.Events(kVREventRenderScale), 0);
    EXPECT_FALSE(device.GetRecreatePending());
    device.SetRenderScale(0.5f);
    EXPECT_EQ(state.Events(kVREventRenderScale), 1);
    EXPECT_TRUE(device.GetRecreatePending());
}

// A set count of zero is a valid configuration and not a failed build: the device still activates,
// it just has no eye texture manager, and asking for an eye texture gives null.
TEST_F(VRFixture, ZeroEyeTextureSetsActivateWithoutEyeTextures)
{
    state.runtime.eyeTextureSetCount = 0;
    VRDevice& device = MakeActiveDevice();
    EXPECT_TRUE(device.GetActive());
    EXPECT_EQ(device.GetEyeTextureManager(), nullptr);
    EXPECT_EQ(device.GetEyeTexture(0), nullptr);
}

TEST_F(VRFixture, ALoadedButInactiveDeviceAnswersNeutrally)
{
    // With the headset absent the device is loaded but does not activate.
    state.present = false;
    // These capabilities are switched on, and the refresh rate is 90, so that the false and zero
    // answers below come from the device being inactive and not from a feature it lacks.
    state.runtime.ownsFramePacing = state.runtime.presentsFrames = state.runtime.providesFieldOfView = state.runtime.providesSeparation = 1;
    state.runtime.refreshRate = 90.0f;
    VRDevice& device = MakeActiveDevice();
    ASSERT_FALSE(device.GetActive());
    EXPECT_FALSE(device.SkipsFrameThrottle());
    EXPECT_FALSE(device.PresentsFrames());
    EXPECT_FALSE(device.UsesDefaultSkybox());
    EXPECT_FALSE(device.HasFieldOfView());
    EXPECT_FALSE(device.HasStereoSeparation());
    EXPECT_FALSE(device.CanRequestPause());
    EXPECT_FALSE(device.ShowSplashQuad(nullptr, Vector3f(), Vector3f()));
    EXPECT_EQ(device.GetRefreshRate(), 0.0f);
    // 2 is the 24-bit depth format, the same value the eye texture manager falls back to for an
    // invalid key.
    EXPECT_EQ(device.GetEyeTextureDepthFormat(), 2);
    EXPECT_FALSE(VRDeviceRendersStereo()) << "no camera renders stereo";
    // The calls that follow must record nothing at all, so whatever loading left in the list has
    // to go first.
    state.events.clear();
    device.FixedUpdate();
    device.BeginFrame();
    device.EndRendering();
    device.EndFrame();
    EXPECT_TRUE(state.events.empty());
}

// Four calls give five events, because BeginFrame sends its own event and then the Done event.
// Only three render events follow, as Update issues none. One complete frame leaves the frame
// index at 1.
TEST_F(VRFixture, TheFrameSendsItsEventsInOrder)
{
    VRDevice& device = MakeActiveDevice();
    state.events.clear();
    state.renderEvents.clear();
    device.BeginFrame();
    device.Update();
    device.EndRendering();
    device.EndFrame();
    const std::vector<int32_t> expected = { kVREventBeginFrame, kVREventBeginFrameDone, kVREventUpdate, kVREventEndRendering, kVREventEndFrame };
    EXPECT_EQ(state.Codes(), expected);
    EXPECT_EQ(device.GetRuntime().frameIndex, 1u);
    EXPECT_EQ(state.renderEvents, (std::vector<int32_t>{ kVRRenderEventBeginFrame, kVRRenderEventEndRendering, kVRRenderEventEndFrame }))
        << "the render events reach the implementation through the graphics device";
}

TEST_F(VRFixture, AFailedAudioSwitchFallsBackWithAWarning)
{
    vrtest::TestAudioModule audio;
    // Activation already applies the audio devices, so both the failing switch and the output id
    // have to be in place before the device is made.
    audio.switchSucceeds = false;
    SetAudioModule(&audio);
    state.audioOutput[0] = 7;
    LogCapture log;
    VRDevice& device = MakeActiveDevice(true);
    EXPECT_TRUE(log.Contains("VR: Error setting active audio output driver.  Falling back to default."));
    // The failure is not final: once the module accepts the switch, the next ApplyAudioDevices
    // passes it the same output id 7.
    audio.switchSucceeds = true;
    device.ApplyAudioDevices();
    EXPECT_EQ(audio.lastOutput[0], 7);
    // The audio module is a local object, so the global pointer to it must be cleared before the
    // test returns.
    SetAudioModule(nullptr);
}

// The manager's Update notices the headset going and coming back. Losing it deactivates the device
// but keeps it loaded, with an empty model name. Its return leads to a second initialise call and
// an active device within one Update.
TEST_F(VRFixture, UnpluggingDeactivatesAndPluggingInReloadsByName)
{
    EnableDevices({ "test" });
    RegisterTestDevice();
    CreateVRDeviceManager();
    // The reference is good only until DestroyVRDeviceManager; the last check therefore goes
    // through GetVRDevice.
    VRDeviceManager& manager = *GetVRDeviceManager();
    manager.LoadDevice({ "test" }, true);
    ASSERT_NE(manager.GetDevice(), nullptr);
    manager.GetDevice()->Activate();
    ASSERT_TRUE(manager.GetDevice()->GetActive());
    state.present = false;
    manager.Update();
    EXPECT_FALSE(manager.GetDevice()->GetActive());
    EXPECT_EQ(manager.GetDevice()->GetModelName(), "");
    state.present = true;
    manager.Update(); // present again: the device asks to be loaded by name, and the manager loads it
    ASSERT_NE(manager.GetDevice(), nullptr);
    EXPECT_EQ(state.initializeCalls, 2);
    EXPECT_TRUE(manager.GetDevice()->GetActive()) << "loaded enabled, it activates";
    DestroyVRDeviceManager();
    EXPECT_EQ(GetVRDevice(), nullptr);
}

// ---- Eye textures
TEST_F(VRFixture, EyeTextureSizesFollowTheLayoutAndTheScale)
{
    struct Case
    {
        const char* name;
        int32_t layout;
        uint32_t flags;
        float scale;
        int32_t eyeWidth;
        int32_t descWidth;
    };
    // The eye width is 1000 throughout. Double-wide rounds one eye up to a multiple of 128: (1000
    // + 127) / 128 is 8, and 8 * 128 is 1024, which the description doubles to 2048. Scales are
    // clamped to 0.01 to 10 before the multiplication, so 20 gives 10000 and 0 gives 10.
    const Case cases[] = {
        { "double-wide rounds up to 128", kVRLayoutDoubleWide, 0, 1.0f, 1024, 2048 },
        { "double-wide, no rounding", kVRLayoutDoubleWide, kVREyeFlagNoWidthRounding, 1.0f, 1000, 2000 },
        { "separate", kVRLayoutSeparate, 0, 1.0f, 1000, 1000 },
        { "scale 20 builds at 10", kVRLayoutSeparate, 0, 20.0f, 10000, 10000 },
        { "scale 0 builds at 0.01", kVRLayoutSeparate, 0, 0.0f, 10, 10 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VREyeTextureManager manager;
        VRDeviceRuntime runtime{};
        runtime.supportedLayouts = static_cast<uint32_t>(c.layout);
        runtime.eyeTextureWidth = 1000;
        runtime.eyeTextureHeight = 10;
        runtime.eyeTextureSetCount = 0; // sizes only
        runtime.eyeTextureFlags = c.flags;
        manager.Configure(c.layout, false, 1);
        manager.CopyRuntimeConfig(runtime);
        // With no sets and no intermediate Build creates no texture and succeeds. The 10000-wide
        // case, and the height of 10 that rounds to 0 at scale 0.01, therefore never reach texture
        // creation.
        ASSERT_TRUE(manager.Build(c.scale));
        EXPECT_EQ(manager.ScaledWidth(c.layout), c.eyeWidth);
        EXPECT_EQ(manager.GetEyeTextureDesc().width, c.descWidth);
    }
}

// The format depends on the runtime's key alone, so no Build is needed. Of these keys only 7 is
// outside the table: it logs the error and gets the same 2 as keys 0 and 1.
TEST_F(VRFixture, DepthKeysMapToEngineFormats)
{
    struct Case
    {
        int32_t key;
        int32_t format;
        bool logged;
    };
    const Case cases[] = { { 0, 2, false }, { 1, 2, false }, { 2, 1, false }, { 3, 0, false }, { 7, 2, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        VREyeTextureManager manager;
        VRDeviceRuntime runtime{};
        runtime.depthFormatKey = c.key;
        manager.CopyRuntimeConfig(runtime);
        // A fresh capture for each case keeps the message of one key from satisfying the check of
        // another.
        LogCapture log;
        EXPECT_EQ(manager.GetDepthFormat(), c.format);
        EXPECT_EQ(log.Contains("The assigned VR depth buffer format is invalid.  Defaulting to a 24 bit depth buffer."), c.logged);
    }
}

// Sets rotate by frame index modulo the set count: with three sets, index 4 selects set 1. A
// texture's name ends in its set index, so RTEyeTextureRight1 is the right eye of the second set.
// The first ReleaseAll reports that there were textures to release, the second that there were
// none.
TEST_F(VRFixture, EachFrameRendersIntoItsSet)
{
    VREyeTextureManager manager;
    VRDeviceRuntime runtime{};
    runtime.supportedLayouts = kVRLayoutSeparate;
    runtime.eyeTextureWidth = 16;
    runtime.eyeTextureHeight = 8;
    runtime.eyeTextureSetCount = 3;
    manager.Configure(kVRLayoutSeparate, false, 1);
    manager.CopyRuntimeConfig(runtime);
    ASSERT_TRUE(manager.Build(1.0f));
    ASSERT_EQ(manager.GetSets().size(), 3u);
    EXPECT_EQ(manager.GetSets()[1].textures[1]->GetName(), core::string("RTEyeTextureRight1"));
    manager.SelectSet(4);
    EXPECT_EQ(manager.GetEyeTexture(0), manager.GetSets()[1].textures[0]);
    EXPECT_EQ(manager.GetEyeTexture(1), manager.GetSets()[1].textures[1]);
    EXPECT_TRUE(manager.ReleaseAll());
    EXPECT_FALSE(manager.ReleaseAll());
}

// The device textures of every set of one build share each eye's depth surface, and each eye's
// multisampled colour surface where the device cannot resolve on its own; a surface stays while
// any set still holds it, and goes with the last (one release of each surface).
TEST_F(VRFixture, TheSetsOfOneBuildShareEachEyesSurfaces)
{
    struct Case
    {
        const char* name;
        int32_t layout;
        int32_t samples;
        bool autoResolve;      // plain textures
        bool autoResolveArray; // texture arrays
        bool colourShared;
    };
    // In the multisampled cases the two capability flags always differ, so consulting the wrong
    // one would flip the expected colour sharing.
    const Case cases[] = {
        { "single-sampled: depth only", kVRLayoutSeparate, 1, false, false, false },
        { "multisampled, resolved by the device: depth only", kVRLayoutSeparate, 4, true, false, false },
        { "multisampled, resolved by the engine: depth and colour", kVRLayoutSeparate, 4, false, true, true },
        { "an array the device resolves: depth only", kVRLayoutArray, 4, false, true, false },
        { "an array the device cannot resolve, though it resolves plain textures", kVRLayoutArray, 4, true, false, true },
    };
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // The capabilities are global to the process; both values are put back after the loop.
    const bool savedResolve = caps.hasMultiSampleAutoResolve, savedArrayResolve = caps.hasMultiSampleAutoResolve2DArray;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.hasMultiSampleAutoResolve = c.autoResolve;
        caps.hasMultiSampleAutoResolve2DArray = c.autoResolveArray;
        VREyeTextureManager manager;
        VRDeviceRuntime runtime{};
        runtime.supportedLayouts = c.layout;
        runtime.eyeTextureWidth = 16;
        runtime.eyeTextureHeight = 8;
        runtime.eyeTextureSetCount = 3;
        manager.Configure(c.layout, false, c.samples);
        manager.CopyRuntimeConfig(runtime);
        ASSERT_TRUE(manager.Build(1.0f));
        ASSERT_EQ(manager.GetSets().size(), 3u);
        // Separate textures fill one slot per eye. An array keeps both eyes as slices of the
        // texture in slot 0, so there is only one to compare.
        const int eyes = c.layout == kVRLayoutSeparate ? 2 : 1;
        for (int eye = 0; eye < eyes; ++eye)
        {
            ASSERT_NE(manager.GetSets()[0].textures[eye], nullptr);
            // Set 0 is built first, so its textures make the surfaces that the later sets are
            // expected to share.
            const RenderTexture& first = *manager.GetSets()[0].textures[eye];
            ASSERT_NE(first.GetDepthSurface(), nullptr);
            for (size_t set = 1; set < 3; ++set)
            {
                const RenderTexture& other = *manager.GetSets()[set].textures[eye];
                EXPECT_EQ(other.GetDepthSurface(), first.GetDepthSurface()) << "eye " << eye << ", set " << set;
                EXPECT_EQ(other.GetColorSurface() == first.GetColorSurface(), c.colourShared) << "eye " << eye << ", set " << set;
            }
        }
        if (eyes == 2)
        {
            EXPECT_NE(manager.GetSets()[0].textures[0]->GetDepthSurface(), manager.GetSets()[0].textures[1]->GetDepthSurface()) << "one per eye";
        }
        // The first set's textures go first: the others keep the surfaces and find them theirs.
        RenderTexture* firstLeft = manager.GetSets()[0].textures[0];
        // The pointer is read while the texture still holds the surface; afterwards it serves as
        // the key for the lookups.
        const RenderSurfaceBase* depth = firstLeft->GetDepthSurface();
        firstLeft->Release();
        // Sets 1 and 2 both still hold the surface, and the lookup is expected to name the one
        // created last. ReleaseAll still returns true, since the set keeps its pointer to the
        // released texture, and after it no texture holds the surface.
        EXPECT_EQ(RenderTexture::FindBySurface(depth), manager.GetSets()[2].textures[0]);
        EXPECT_TRUE(manager.ReleaseAll());
        EXPECT_EQ(RenderTexture::FindBySurface(depth), nullptr);
    }
    caps.hasMultiSampleAutoResolve = savedResolve;
    caps.hasMultiSampleAutoResolve2DArray = savedArrayResolve;
}

// The device takes separate textures while double-wide is requested. Rendering therefore goes into
// one double-wide intermediate with the requested four samples, and the device's own set consists
// of single-sampled textures without depth.
TEST_F(VRFixture, ALayoutTheDeviceDoesNotTakeRendersIntoIntermediates)
{
    VREyeTextureManager manager;
    VRDeviceRuntime runtime{};
    runtime.supportedLayouts = kVRLayoutSeparate;
    runtime.eyeTextureWidth = 64;
    runtime.eyeTextureHeight = 32;
    runtime.eyeTextureSetCount = 1;
    runtime.eyeTextureFlags = kVREyeFlagNoWidthRounding;
    manager.Configure(kVRLayoutDoubleWide, false, 4);
    manager.CopyRuntimeConfig(runtime);
    ASSERT_TRUE(manager.Build(1.0f));
    EXPECT_TRUE(manager.UsesIntermediate());
    EXPECT_EQ(manager.GetIntermediate().layout, kVRLayoutDoubleWide);
    EXPECT_EQ(manager.GetIntermediate().textures[0]->GetAntiAliasing(), 4);
    // With width rounding off, an eye stays 64 wide and the double-wide texture is 2 * 64 = 128.
    EXPECT_EQ(manager.GetIntermediate().textures[0]->GetDataWidth(), 128);
    EXPECT_EQ(manager.GetSets()[0].layout, kVRLayoutSeparate);
    EXPECT_EQ(manager.GetSets()[0].textures[0]->GetName(), core::string("RTEyeTextureLeft0"));
    EXPECT_EQ(manager.GetSets()[0].textures[0]->GetDepthFormat(), 0) << "the intermediates carry the depth";
    manager.SelectSet(0);
    // Both eyes share the one double-wide texture, so eye 1 also answers with slot 0, and it is
    // the intermediate, not the device's texture.
    EXPECT_EQ(manager.GetEyeTexture(1), manager.GetIntermediate().textures[0]);
}
} // namespace

// ---- Presence and pause
namespace
{
// Adds player services that ask the VR device before a pause change, so the tests run the player
// state and the device's pause rule together. The static members are the channel between a test
// and the device's callbacks.
class VRPause : public VRFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, since the lines below fill in the state it provides. The current
        // player services are saved before they are replaced, so that TearDown can restore them.
        VRFixture::SetUp();
        ResetPlayerStateForTests();
        m_SavedServices = GetPlayerServices();
        PlayerServices services;
        services.buildSettingsLoaded = [] { return true; };
        // The device is looked up at each call, so the rule follows whichever device is loaded at
        // that moment. Without a device a change is allowed.
        services.vrAllowPauseChange = [](int32_t state) { return GetVRDevice() == nullptr || GetVRDevice()->AllowPauseChange(state); };
        // The player's settings flag the pause rule reads, answered from the loaded settings.
        services.playerSettingsExists = [] { return GameManagerExists(kPlayerSettingsSlot); };
        services.vrPlayerSettingsFlag = [] { return GetPlayerSettings().runInBackground; };
        SetPlayerServices(services);
        state.runtime.eyeTextureSetCount = 1;
        state.runtime.supportedLayouts = kVRLayoutSeparate;
        state.runtime.eyeTextureWidth = 16;
        state.runtime.eyeTextureHeight = 8;
        // Static members outlive the fixture object, which is made anew for each test, so values
        // from an earlier test have to be reset here.
        s_Requested = false;
        s_Waits = 0;
    }
    // The settings leave their slot before they are destroyed, so the slot does not point at a
    // freed object. m_Settings stays null in tests that do not call RunInBackground. The base is
    // torn down last, the reverse of SetUp.
    void TearDown() override
    {
        if (m_Settings != nullptr)
        {
            SetGameManager(kPlayerSettingsSlot, nullptr);
            Object::DestroyAndFree(m_Settings);
        }
        SetPlayerServices(m_SavedServices);
        ResetPlayerStateForTests();
        VRFixture::TearDown();
    }
    // The callbacks capture nothing and reach the test through the static members: a test raises
    // or drops the request with s_Requested and counts the waits in s_Waits.
    VRDevice& MakePausingDevice()
    {
        VRDevice& device = MakeActiveDevice();
        device.GetRuntime().pauseRequested = [] { return s_Requested; };
        device.GetRuntime().waitWhilePaused = [] { ++s_Waits; };
        return device;
    }
    // The flag is set after the reset so that the defaults cannot overwrite it. TearDown destroys
    // the object.
    void RunInBackground()
    {
        m_Settings = MakeSettingsObject<PlayerSettings>();
        m_Settings->ResetToDefaults();
        m_Settings->runInBackground = true;
        SetGameManager(kPlayerSettingsSlot, m_Settings);
    }
    static inline bool s_Requested = false;
    static inline int32_t s_Waits = 0;

private:
    PlayerServices m_SavedServices;
    PlayerSettings* m_Settings = nullptr;
};

// One UpdatePauseState call stands for one frame. The first call with the request pauses and waits
// once, the second only waits again, and the first call without the request resumes the player.
TEST_F(VRPause, APauseRequestPausesThePlayerUntilItEnds)
{
    VRDevice& device = MakePausingDevice();
    s_Requested = true;
    device.UpdatePauseState();
    EXPECT_EQ(GetPlayerState(), kPlayerPausing);
    EXPECT_TRUE(device.GetPausedByDevice());
    EXPECT_EQ(s_Waits, 1) << "while paused the wait callback runs every frame";
    // This goes through the vrAllowPauseChange service installed in SetUp, where the device turns
    // the change down.
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(GetPlayerState(), kPlayerPausing) << "the player may not resume while the headset asks";
    device.UpdatePauseState();
    EXPECT_EQ(s_Waits, 2);
    s_Requested = false;
    device.UpdatePauseState();
    EXPECT_EQ(GetPlayerState(), kPlayerRunning);
    EXPECT_FALSE(device.GetPausedByDevice());
}

// With runInBackground set, a headset request does not pause the player. It turns rendering off
// and drops the eye textures instead, and the end of the request brings both back.
TEST_F(VRPause, RunningInTheBackgroundOnlyTheEyeTexturesGo)
{
    RunInBackground();
    VRDevice& device = MakePausingDevice();
    ASSERT_NE(device.GetEyeTextureManager(), nullptr);
    s_Requested = true;
    device.UpdatePauseState();
    EXPECT_EQ(GetPlayerState(), kPlayerRunning);
    EXPECT_FALSE(device.GetRenderingEnabled());
    EXPECT_EQ(device.GetEyeTextureManager(), nullptr);
    s_Requested = false;
    device.UpdatePauseState();
    EXPECT_TRUE(device.GetRenderingEnabled());
    ASSERT_NE(device.GetEyeTextureManager(), nullptr);
    // A newly built eye texture manager has no set selected, and GetEyeTexture returns null until
    // one is, so a frame has to begin first.
    device.BeginFrame();
    EXPECT_NE(device.GetEyeTexture(0), nullptr) << "the next frame renders into them again";
}

// Quit and pause are requested together; the player still being in the running state shows that
// the pause request was not acted on.
TEST_F(VRPause, AQuitRequestAsksTheApplicationToQuit)
{
    VRDevice& device = MakePausingDevice();
    device.GetRuntime().quitRequested = [] { return true; };
    s_Requested = true;
    device.UpdatePauseState();
    EXPECT_EQ(GetPlayerState(), kPlayerRunning) << "the quit check comes first and ends the frame's handling";
}
} // namespace

// Like every engine module, one hook without user data in each of the three engine lists;
// its type registration has nothing to do and leaves the manager as it was.
TEST(VRDeviceManager, TheModuleRegistersOneHookInEachEngineList)
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    CallbackList<>* const lists[3] = { &callbacks.moduleTypeRegistration, &callbacks.initializeModules, &callbacks.cleanupModules };
    // A new entry goes to the end of its list, so the count taken before registration is also the
    // index of the module's hook.
    uint32_t before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = lists[i]->GetCount();
    VRDeviceManager* const manager = GetVRDeviceManager();
    RegisterVRModule();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(before[i] + 1, lists[i]->GetCount());
        EXPECT_FALSE(lists[i]->GetEntry(before[i]).takesUserData);
        EXPECT_NE(nullptr, lists[i]->GetEntry(before[i]).function);
    }
    lists[0]->GetEntry(before[0]).function();
    EXPECT_EQ(manager, GetVRDeviceManager());
    // The lists belong to the whole process, so the hooks are removed again and the counts must
    // return to their starting values.
    for (int i = 0; i < 3; ++i)
        lists[i]->Unregister(reinterpret_cast<CallbackList<>::Function>(lists[i]->GetEntry(before[i]).function));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(before[i], lists[i]->GetCount());
}

// The device is deactivated as the application quits, before the engine cleanup begins.
TEST_F(VRFixture, TheQuitDeactivatesTheDevice)
{
    // What other units hang on the two shutdown lists stays out of this test.
    const testsupport::SavedCallbackList quit(GetGlobalCallbacks().willQuit), cleanup(GetGlobalCallbacks().beforeCleanupEngine);
    EnableDevices({ "test" });
    RegisterTestDevice();
    // The test creates and destroys the global manager itself, so none may be left over from
    // elsewhere.
    ASSERT_EQ(GetVRDeviceManager(), nullptr);
    CreateVRDeviceManager();
    // A failing ASSERT returns from the test at once, and this guard then destroys the manager.
    // The null check covers the normal path, where the test has already done so. Being declared
    // after the two saved lists, the guard runs before their destructors.
    testsupport::ScopeExit destroy([] {
        if (GetVRDeviceManager() != nullptr)
            DestroyVRDeviceManager();
    });
    GetVRDeviceManager()->InitializeVRDevices();
    GetVRDeviceManager()->InitializeAndActivate();
    ASSERT_NE(GetVRDevice(), nullptr);
    ASSERT_TRUE(GetVRDevice()->GetActive());
    // The cleanup list is invoked first, while the device is still active, to show that it plays
    // no part in stopping it. After willQuit the device would be inactive anyway and the check
    // would prove nothing.
    GetGlobalCallbacks().beforeCleanupEngine.Invoke();
    EXPECT_TRUE(GetVRDevice()->GetActive()) << "the engine cleanup is not where the device stops";
    GetGlobalCallbacks().willQuit.Invoke();
    EXPECT_FALSE(GetVRDevice()->GetActive());
    DestroyVRDeviceManager();
    EXPECT_EQ(GetVRDevice(), nullptr);
}
