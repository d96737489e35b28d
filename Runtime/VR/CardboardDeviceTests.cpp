/*
 * Loads the built-in cardboard device by name and checks what it writes into the runtime record,
 * what it calls on the viewer and what is left after it goes. Tests steer the viewer through the
 * global VRViewerSettings and read the calls back from the global VRViewerStats counters. Values
 * the device reads while initialising have to be set before LoadCardboard; a changed recommended
 * size shows up at a later BeginFrame. The graphics device reports OpenGL ES unless a test
 * switches it to Metal or puts a threaded client in its place, which moves the render-thread work
 * to another thread.
 */
#include "Runtime/VR/CardboardDevice.h"
#include "Platform/VRViewer/VRViewer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VR/Testing/TestVRDefinition.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceManager.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Runtime/VR/VRSplashScreen.h"
#include "Runtime/VR/VRTrackingManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace cardboard_tests
{
// Saves the viewer's global settings and counters around each test, so a test may overwrite them
// freely. Loading goes through the manager, which then owns the device and takes it down in the
// base fixture's TearDown.
class Cardboard : public vrtest::VRFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because it clears the definition registry and publishes the counting
        // graphics device; run later, it would wipe the registration made below.
        VRFixture::SetUp();
        m_SavedSettings = GetVRViewerSettings();
        m_SavedStats = GetVRViewerStats();
        // Counters start from zero so that tests can expect exact totals, such as one swap chain
        // after one load.
        GetVRViewerStats() = VRViewerStats();
        // Initialize finds the viewer's integration class by name, so it has to be registered
        // before any test loads the device.
        VRViewerRegisterIntegration();
        // The viewer's eye textures are 16-bit unless the project asks for a 32-bit display.
        m_Saved565 = GetGraphicsCapabilities().renderTextureFormatSupported[4];
        // The capability table is global, so TearDown puts this entry back. With format 4
        // supported, the definition test can expect the runtime to choose it.
        GetGraphicsCapabilities().renderTextureFormatSupported[4] = true;
        // The build's list must be in place before RegisterBuiltinDevices runs, because a built-in
        // device that the list leaves out is not registered.
        EnableDevices({ "cardboard" });
        CreateVRDeviceManager();
        VRDeviceManager::RegisterBuiltinDevices(); // what the manager does once the graphics device exists
    }
    void TearDown() override
    {
        // The base destroys the manager, and with it the loaded device, while the integration
        // class is still registered. The counters are restored last, so calls made during that
        // shutdown do not leak into the saved values.
        VRFixture::TearDown();
        GetGraphicsCapabilities().renderTextureFormatSupported[4] = m_Saved565;
        VRViewerUnregisterIntegration();
        GetVRViewerSettings() = m_SavedSettings;
        GetVRViewerStats() = m_SavedStats;
    }
    // The built-in device loaded by name and activated.
    VRDevice* LoadCardboard()
    {
        // Returns null when Initialize fails, since the manager then holds no device. Activation
        // is done here because tests need an active device with its eye textures; unloading is
        // left to the test or to TearDown.
        VRDeviceManager& manager = *GetVRDeviceManager();
        manager.LoadDevice({ "cardboard" }, true);
        if (manager.GetDevice() != nullptr)
            manager.GetDevice()->Activate();
        return manager.GetDevice();
    }

    cameratest::CameraObjects cameras;

private:
    VRViewerSettings m_SavedSettings;
    VRViewerStats m_SavedStats;
    bool m_Saved565 = false;
};

TEST_F(Cardboard, WithoutTheIntegrationClassInitializeFailsAndNoDeviceExists)
{
    // SetUp registered the class, so it is taken away again before loading. TearDown unregisters a
    // second time, which therefore has to be harmless.
    VRViewerUnregisterIntegration();
    EXPECT_EQ(LoadCardboard(), nullptr);
    EXPECT_EQ(GetVRDevice(), nullptr);
    EXPECT_FALSE(CardboardStateExists()) << "the failed Initialize frees its state";
}

TEST_F(Cardboard, TheDefinitionAndTheRuntimeItFills)
{
    const VRDeviceDefinition* definition = FindVRDeviceDefinition("cardboard");
    ASSERT_NE(definition, nullptr) << "registered at start-up when the build enables it";
    EXPECT_EQ(VRNameText(definition->displayName), "Cardboard");
    EXPECT_EQ(definition->libraryNameCount, 3);
    EXPECT_EQ(VRNameText(definition->libraryNames[2]), "orvexgvr");
    EXPECT_EQ(definition->optionA, 1);

    // This local hides the fixture's graphics device, which is also called device. Tests that need
    // both call the VR device vr.
    VRDevice* device = LoadCardboard();
    ASSERT_NE(device, nullptr);
    const VRDeviceRuntime& runtime = device->GetRuntime();
    EXPECT_EQ(runtime.syncMode, 2);
    EXPECT_EQ(runtime.providesTrackedNodes, 1);
    EXPECT_EQ(runtime.eyeTextureSetCount, 1);
    EXPECT_EQ(runtime.supportedLayouts, static_cast<uint32_t>(kVRLayoutSeparate));
    EXPECT_EQ(runtime.eyeTextureColorFormat, 4) << "16-bit display buffer by default";
    EXPECT_EQ(runtime.depthFormatKey, 2) << "depth format 0 gives key 2";
    EXPECT_EQ(runtime.mirrorMode, 0) << "no distortion mirror on GLES";
    // The scale is 1.0 - 0.3 = 0.7. Eye textures are therefore smaller than the size the viewer
    // recommends, which the size test works through.
    EXPECT_FLOAT_EQ(device->GetRenderScale(), 0.7f) << "render scale offset -0.3";
    // From here on the counters cover Initialize and Activate together, so a value of 1 also shows
    // that activation did not repeat a step Initialize had done.
    EXPECT_EQ(GetVRViewerStats().transitionViewChanges, 1);
    EXPECT_TRUE(device->GetActive());
    EXPECT_EQ(GetVRViewerStats().enableStatusChanges, 1);
    EXPECT_TRUE(GetVRViewerStats().lastEnableStatus) << "activation tells the integration class";
    EXPECT_EQ(GetVRViewerStats().glInitializations, 1);
    EXPECT_EQ(GetVRViewerStats().swapChains, 1);

    // Unloading has to reach the integration class as a false status as well as free the device's
    // own state; the two checks below cover one each.
    GetVRDeviceManager()->UnloadDevice();
    EXPECT_FALSE(GetVRViewerStats().lastEnableStatus);
    EXPECT_FALSE(CardboardStateExists()) << "the shutdown event frees the state";
}

TEST_F(Cardboard, DeviceInformationComesFromTheViewer)
{
    // The expected field of view is twice the largest vertical half-angle of the two eyes, not the
    // sum of one eye's two angles. In the second case the largest is 35, giving 70, although that
    // eye's angles add up to 55. The aspect is the tangent of the horizontal half-angle over that
    // of the vertical one: tan 30 / tan 35 is about 0.82.
    struct Case
    {
        const char* name;
        VRViewerFov left, right;
        float fieldOfView, aspect;
    };
    const Case cases[] = {
        { "square 40 degrees", { 40, 40, 40, 40 }, { 40, 40, 40, 40 }, 80.0f, 1.0f },
        { "the taller eye wins", { 30, 30, 20, 25 }, { 30, 30, 35, 20 }, 70.0f, static_cast<float>(std::tan(30.0 * M_PI / 180.0) / std::tan(35.0 * M_PI / 180.0)) },
    };
    std::strcpy(GetVRViewerSettings().vendor, "V");
    std::strcpy(GetVRViewerSettings().model, "M");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The angles are read while the device initialises, so each case sets them first, loads a
        // new device and unloads it at the end of the loop.
        GetVRViewerSettings().eyeFov[0] = c.left;
        GetVRViewerSettings().eyeFov[1] = c.right;
        VRDevice* device = LoadCardboard();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetModelName(), "V - M");
        EXPECT_FLOAT_EQ(device->GetFieldOfView(), c.fieldOfView);
        EXPECT_NEAR(device->GetRuntime().aspect, c.aspect, 1e-6f);
        EXPECT_FLOAT_EQ(device->GetRefreshRate(), 60.0f);
        GetVRDeviceManager()->UnloadDevice();
    }
}

TEST_F(Cardboard, TheRecommendedSizeSplitsIntoEyesAndAChangeRecreatesTheEyeTexturesOnce)
{
    // The recommended size covers both eyes side by side: 1280 x 720 gives each eye half the width
    // and the full height, 640 x 720.
    GetVRViewerSettings().recommendedSize = { 1280, 720 };
    VRDevice* device = LoadCardboard();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRuntime().eyeTextureWidth, 640u);
    EXPECT_EQ(device->GetRuntime().eyeTextureHeight, 720u);
    // The first frame start makes the eye textures, so their size can be checked only after it.
    device->BeginFrame();
    ASSERT_NE(device->GetEyeTexture(0), nullptr);
    EXPECT_EQ(device->GetEyeTextureDesc().width, 448) << "640 at render scale 0.7";

    // Changed while a frame is open, as when the viewer's parameters change during play. The
    // runtime keeps 640 x 720 until the next BeginFrame.
    GetVRViewerSettings().recommendedSize = { 1920, 1080 };
    device->EndRendering(); // the render thread sees the new size after submitting the frame
    device->EndFrame();
    device->BeginFrame(); // synchronised: the size reaches the runtime and asks for new eye textures
    EXPECT_EQ(device->GetRuntime().eyeTextureWidth, 960u);
    EXPECT_EQ(device->GetRuntime().eyeTextureHeight, 1080u);
    // Each eye gets 1920 / 2 = 960 by 1080, and the 0.7 scale makes that 672 x 756.
    EXPECT_EQ(device->GetEyeTextureDesc().width, 672);
    EXPECT_EQ(device->GetEyeTextureDesc().height, 756);
    // Kept to compare by address: another recreation in the next frame would show up as a
    // different texture.
    const Texture* recreated = device->GetEyeTexture(0);

    device->EndRendering();
    device->EndFrame();
    device->BeginFrame();
    EXPECT_EQ(device->GetEyeTexture(0), recreated) << "an unchanged size recreates nothing";
    // Rendering has ended twice but one frame was submitted: the first end had no frame to hand in
    // and took one, and the second submitted it.
    EXPECT_EQ(GetVRViewerStats().submits, 1) << "the frame held since the first end of rendering";
}

// Each eye surface binds its own buffer of the held frame before the engine asks for the texture
// behind it, so the attachment question is about the surface being made.
TEST_F(Cardboard, EachEyeSurfaceBindsItsOwnBufferBeforeItsTextureIsAsked)
{
    VRDevice* vr = LoadCardboard();
    ASSERT_NE(vr, nullptr);
    // The surface callback is called straight from the runtime record, so the description the
    // engine would normally pass is built by hand.
    const VREyeSurfaceDesc desc{ 64, 64, 24, 1, 0 };
    for (int32_t eye : { 0, 1 })
    {
        // Reset for each eye so that a buffer bound during activation or for the previous eye
        // cannot satisfy the check.
        GetVRViewerStats().lastBoundBuffer = -1;
        intptr_t native = -1;
        ASSERT_TRUE(vr->GetRuntime().createEyeTextureSurface(eye, 0, nullptr, kVRLayoutSeparate, &desc, &native)) << "eye " << eye;
        EXPECT_EQ(GetVRViewerStats().lastBoundBuffer, eye) << "eye " << eye;
    }
}

TEST_F(Cardboard, EyePosesAndProjectionsComeFromTheViewer)
{
    VRDevice* device = LoadCardboard();
    ASSERT_NE(device, nullptr);
    device->BeginFrame();
    VRTrackingManager* tracking = device->GetTrackingManager();
    ASSERT_NE(tracking, nullptr);
    // The eyes sit 0.032 either side of the head's centre, left negative, and the separation
    // checked below is the distance between them, 0.064.
    EXPECT_NEAR(tracking->NodePosition(VRTrackingManager::kLeftEye, 0).x, -0.032f, 1e-6f);
    EXPECT_NEAR(tracking->NodePosition(VRTrackingManager::kRightEye, 0).x, 0.032f, 1e-6f);
    EXPECT_NEAR(device->GetStereoSeparation(), 0.064f, 1e-6f);

    Camera& camera = cameras.Make(0.0f);
    camera.SetNear(0.5f);
    camera.SetFar(100.0f);
    // Set after loading on purpose: the projection must keep the 40 degrees read at
    // initialisation. Those give a horizontal scale of 1 / tan 40, about 1.19, while the new 30
    // and 45 would give 2 / (tan 30 + tan 45), about 1.27.
    GetVRViewerSettings().eyeFov[0] = { 30.0f, 45.0f, 40.0f, 40.0f };
    const Matrix4x4f projection = device->GetEyeProjectionMatrix(camera, 0);
    const float tan40 = static_cast<float>(std::tan(40.0 * M_PI / 180.0));
    // The sign matters as much as the size: with top and bottom swapped this entry would be
    // negative and the image upside down.
    EXPECT_NEAR(projection.Get(1, 1), 1.0f / tan40, 1e-5f) << "top above bottom: the image is upright";
    // Equal angles above and below the centre leave no vertical offset; unequal ones would shift
    // the image through this entry.
    EXPECT_NEAR(projection.Get(1, 2), 0.0f, 1e-6f);
    EXPECT_NEAR(projection.Get(0, 0), 2.0f / (2.0f * tan40), 1e-5f) << "the field of view read at initialise: 40 degrees either side";
}

TEST_F(Cardboard, ADistortionGridGivesPositionsCoordinatesAndTriangles)
{
    VRDevice* device = LoadCardboard();
    ASSERT_NE(device, nullptr);
    const VRDeviceRuntime& runtime = device->GetRuntime();
    ASSERT_NE(runtime.buildDistortionMesh, nullptr);
    // A 3 x 3 grid has 9 points with two floats each, so both arrays hold 18.
    float positions[18] = {}, coordinates[18] = {};
    // The 3 x 3 points enclose 4 cells of two triangles, which makes 24 indices. The 6 extra
    // entries are filled with 0xFFFF so that writing past the end can be seen.
    uint16_t indices[24 + 6];
    std::memset(indices, 0xFF, sizeof(indices));
    runtime.buildDistortionMesh(0, 3, 3, positions, coordinates, indices);
    for (int n = 0; n < 9; ++n)
    {
        SCOPED_TRACE(n);
        // Points run row by row over the unit square: n = 5 is column 2 of row 1, so its
        // coordinates are (1.0, 0.5).
        EXPECT_FLOAT_EQ(coordinates[n * 2], static_cast<float>(n % 3) * 0.5f);
        EXPECT_FLOAT_EQ(coordinates[n * 2 + 1], static_cast<float>(n / 3) * 0.5f);
        EXPECT_NEAR(positions[n * 2], coordinates[n * 2], 1e-3f) << "the stand-in viewer does not distort";
        EXPECT_NEAR(positions[n * 2 + 1], coordinates[n * 2 + 1], 1e-3f);
    }
    // The first cell has corners 0, 1, 3 and 4, and its two triangles share the diagonal from 0 to
    // 4. The order of the indices is checked too, because it sets the winding.
    const uint16_t first[6] = { 4, 1, 0, 0, 3, 4 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], first[i]) << i;
    // The last index belongs to the last cell, whose far corner is point 8.
    EXPECT_EQ(indices[23], 8) << "8 triangles";
    EXPECT_EQ(indices[24], 0xFFFF) << "and no more";
    // The query also clears the mark it reports, so each call below is a separate step and not a
    // repeat of the same check.
    EXPECT_FALSE(runtime.distortionMeshesStale(nullptr));
    device->RecreateWindow(false);
    EXPECT_TRUE(runtime.distortionMeshesStale(nullptr)) << "a window recreated without its context makes the meshes stale";
    EXPECT_FALSE(runtime.distortionMeshesStale(nullptr)) << "once";
}

// The inverse distortion's search: a lens it can invert gives the point whose distortion is the
// target; one it cannot (a flat lens sends every point to the centre, so the secant's change is
// 0) ends after its step limit with a finite estimate instead of dividing by zero or looping.
VRViewerVec2 BarrelLens(int32_t, VRViewerVec2 p)
{
    // Pushes a point away from the centre by a factor that grows with the squared distance. For
    // (0.9, 0.2) the offsets are 0.4 and -0.3, the squared distance is 0.25 and the factor 1.05,
    // giving (0.92, 0.185). The centre itself stays put, and the distance grows steadily, so each
    // target has one source point.
    const float dx = p.x - 0.5f, dy = p.y - 0.5f, k = 1.0f + 0.2f * (dx * dx + dy * dy);
    return VRViewerVec2{ 0.5f + dx * k, 0.5f + dy * k };
}
VRViewerVec2 FlatLens(int32_t, VRViewerVec2) { return VRViewerVec2{ 0.5f, 0.5f }; }

TEST_F(Cardboard, TheInverseDistortionFindsThePointOrStopsWithAFiniteEstimate)
{
    VRDevice* vr = LoadCardboard();
    ASSERT_NE(vr, nullptr);
    // Off centre by a different amount and sign on each axis, so swapped or mirrored coordinates
    // could not pass.
    const float target[2] = { 0.9f, 0.2f };
    float found[2] = { -1.0f, -1.0f };

    GetVRViewerSettings().distortion = &BarrelLens;
    CardboardInverseDistort(0, target, 0.001f, found);
    // The result is checked by distorting it again, which needs no closed formula for the inverse.
    // A distance within the tolerance keeps each coordinate within it as well.
    const VRViewerVec2 back = BarrelLens(0, VRViewerVec2{ found[0], found[1] });
    EXPECT_NEAR(back.x, target[0], 0.001f);
    EXPECT_NEAR(back.y, target[1], 0.001f);

    GetVRViewerSettings().distortion = &FlatLens;
    CardboardInverseDistort(0, target, 0.001f, found);
    EXPECT_TRUE(std::isfinite(found[0]) && std::isfinite(found[1])) << found[0] << ", " << found[1];
}

TEST_F(Cardboard, OnMetalTheEngineMakesTheEyeTexturesAndMirrorsThroughTheDistortionMesh)
{
    // Has to come before loading: Initialize picks the mirror mode by the renderer and activation
    // decides on the swap chain. Here device is the fixture's graphics device.
    device.SetRenderer(kRendererMetal);
    VRDevice* vr = LoadCardboard();
    ASSERT_NE(vr, nullptr);
    EXPECT_EQ(vr->GetRuntime().mirrorMode, 4);
    EXPECT_EQ(GetVRViewerStats().glInitializations, 0);
    EXPECT_EQ(GetVRViewerStats().swapChains, 0) << "no swap chain on Metal";
    const VREyeSurfaceDesc desc{ 64, 64, 24, 1, 0 };
    intptr_t native = 0;
    // The false result tells the engine that the viewer supplies no surface, so it makes the eye
    // texture itself.
    EXPECT_FALSE(vr->GetRuntime().createEyeTextureSurface(0, 0, nullptr, kVRLayoutSeparate, &desc, &native));
}
} // namespace cardboard_tests

namespace cardboard_tests
{
// The time in seconds that the splash clock returns. It lives at namespace scope because the clock
// lambdas capture nothing, and both splash tests set it before use.
double s_SplashNow = 0.0;

TEST_F(Cardboard, ItsSplashIsLevelFarAndFades)
{
    // Without the manager: the splash's scene load must not start the manager's first-scene work.
    DestroyVRDeviceManager();
    // With no manager to own the device, the test does the publishing, initialising, shutting down
    // and unpublishing itself, in that order.
    auto made = std::make_unique<VRDevice>(MakeCardboardDefinition());
    VRDevice* device = made.get();
    // Published before Initialize because render events are forwarded to the published device;
    // without one they would be dropped.
    SetVRDevice(device);
    ASSERT_TRUE(device->Initialize(true));
    device->Activate();
    VRSplashScreen::SetClock([] { return s_SplashNow; });
    s_SplashNow = 1.0;
    device->CreateSplashScreen();
    VRSplashScreen* splash = device->GetSplashScreen();
    ASSERT_NE(splash, nullptr) << "built by the device's factory";
    // Ids are kept instead of pointers because the splash may be gone after the shutdown. Looking
    // an id up at the end gives null for an object already destroyed.
    const int32_t ids[2] = { splash->GetCamera()->GetInstanceID(), splash->GetRoot()->GetInstanceID() };
    {
        LogCapture log; // the test's built-in resources hold no splash texture
        const PlayerServices saved = GetPlayerServices();
        PlayerServices services = saved;
        // The first update asks the player services to load the first scene. This replacement
        // loads nothing, so the update just starts the splash's timing.
        services.loadFirstScene = [](bool) -> void* { return nullptr; };
        SetPlayerServices(services);
        device->UpdateSplash();
        SetPlayerServices(saved);
    }
    // The update ran at 1.0, so the splash ends at 1.0 + 4.5 = 5.5 and the fade starts 1.5
    // earlier, at 4.0.
    EXPECT_DOUBLE_EQ(splash->GetFadeStart(), 4.0) << "4.5 s with a 1.5 s fade";
    EXPECT_DOUBLE_EQ(splash->GetEnd(), 5.5);
    VRSplashScreen::SetClock(nullptr);
    // Shut down while still published, so render events sent on the way out still reach the
    // device.
    device->Shutdown();
    SetVRDevice(nullptr);
    made.reset();
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectHighLevel(object, true);
}
} // namespace cardboard_tests

namespace cardboard_tests
{
// Counts calls of the replacement scene loader; at namespace scope because that lambda captures
// nothing. The test sets it to zero before use.
int32_t s_FirstSceneLoads = 0;

// The application's start: the device made once the graphics device exists is initialised and
// active by the time it is asked for its splash, so the splash the player sees is the
// cardboard's own (its 1.5 s fade), and the first scene is left to it.
TEST_F(Cardboard, AtStartTheReadyDeviceShowsItsOwnSplash)
{
    CleanupRuntimeSceneManager(); // no scene left active by an earlier test
    PlayerSettings* settings = MakeSettingsObject<PlayerSettings>();
    SetGameManager(kPlayerSettingsSlot, settings);
    // Start-up asks the device for a splash when these settings call for one, so a temporary
    // settings object with the flag set fills the manager slot.
    settings->GetSplashScreenSettings().m_ShowOrvexSplashScreen = true;
    const PlayerServices saved = GetPlayerServices();
    PlayerServices services = saved;
    s_FirstSceneLoads = 0;
    services.loadFirstScene = [](bool) -> void* {
        ++s_FirstSceneLoads;
        return nullptr;
    };
    SetPlayerServices(services);
    VRSplashScreen::SetClock([] { return s_SplashNow; });
    s_SplashNow = 1.0;

    // Creates the device from the build's list. It has to run before EngineLoadApplication, which
    // would otherwise find no device to ask for a splash.
    GetVRDeviceManager()->InitializeVRDevices();
    EngineLoadApplication();
    VRDevice* device = GetVRDeviceManager()->GetDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->GetActive()) << "initialised and activated before the splash was chosen";
    VRSplashScreen* splash = device->GetSplashScreen();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(s_FirstSceneLoads, 0) << "the splash loads the first scene";
    const int32_t ids[2] = { splash->GetCamera()->GetInstanceID(), splash->GetRoot()->GetInstanceID() };
    {
        LogCapture log; // the test's built-in resources hold no splash texture
        // This first update performs the load that start-up left to the splash, so the counter
        // goes from 0 to 1 here.
        device->UpdateSplash();
    }
    EXPECT_EQ(s_FirstSceneLoads, 1);
    EXPECT_DOUBLE_EQ(splash->GetFadeStart(), 4.0) << "4.5 s with the cardboard's 1.5 s fade";
    // The splash's load of the first scene activated the active device again: one set of eye
    // textures is left, the last build's.
    dynamic_array<Object*> textures;
    Object::FindObjectsOfType(RenderTexture::GetTypeStatic(), textures);
    // Objects are counted by name because the search also returns the render textures of the right
    // eye and of other users.
    int32_t leftEyes = 0;
    for (Object* texture : textures)
        leftEyes += std::strcmp(texture->GetName(), "RTEyeTextureLeft0") == 0 ? 1 : 0;
    EXPECT_EQ(leftEyes, 1);

    VRSplashScreen::SetClock(nullptr);
    SetPlayerServices(saved);
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectHighLevel(object, true);
    // Scenes are unloaded while the settings still exist. The slot is then emptied before the
    // settings object is freed, so no lookup can return a freed object.
    GetRuntimeSceneManager().UnloadAllLoadedScenes();
    CleanupRuntimeSceneManager();
    SetGameManager(kPlayerSettingsSlot, nullptr);
    Object::DestroyAndFree(settings);
}
} // namespace cardboard_tests

namespace cardboard_tests
{
TEST_F(Cardboard, ABuildThatEnablesNoDeviceKeepsOnlyNone)
{
    // SetUp has already registered the device with cardboard enabled, so the registry is emptied
    // and registration runs again with an empty list.
    ClearVRDeviceRegistry();
    EnableDevices({});
    VRDeviceManager::RegisterBuiltinDevices();
    EXPECT_EQ(FindVRDeviceDefinition("cardboard"), nullptr) << "the built-in device is not kept unless the build enables it";
    EXPECT_NE(FindVRDeviceDefinition("None"), nullptr);
    GetVRDeviceManager()->InitializeVRDevices();
    EXPECT_EQ(GetVRDevice(), nullptr) << "every engine path stays single-view";
}
} // namespace cardboard_tests

// The cardboard device's render-thread work behind the threaded graphics client: activation,
// frames with a recommended-size change between them, and shutdown. The viewer's calls run on
// the client's render thread while the main thread reads the sizes the render thread worked out
// at each synchronisation (run under ThreadSanitizer with the thread tests).
namespace cardboard_tests
{
// Adds nothing to the fixture; its own suite name lets a test filter select the threaded case
// separately.
class CardboardThreaded : public Cardboard
{
};

// The device the client's render thread works on. It is returned through the Metal creation hook,
// so no real graphics device is needed.
GfxDevice* MakeCardboardRenderThreadDevice() { return new gfxtest::CountingGfxDevice(); }

TEST_F(CardboardThreaded, ItsRenderThreadWorkRunsBehindTheThreadedDevice)
{
    GetGfxDeviceSetupServices().createMetalDevice = &MakeCardboardRenderThreadDevice;
    GfxDevice* client = nullptr;
    {
        ConsoleCapture console;
        client = CreateGfxDevice(kRendererMetal, kGfxCreateThreaded);
    }
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->IsThreaded());
    // Replaces the fixture's device before loading, so the cardboard device sends its render
    // events through the client from its first one on.
    SetMainGfxDevice(client);
    GetVRViewerSettings().recommendedSize = { 1280, 720 };
    {
        VRDevice* vr = LoadCardboard();
        ASSERT_NE(vr, nullptr);
        struct Frame
        {
            int32_t width, height; // the recommended size during the frame
            uint32_t eyeWidth, eyeHeight; // what the runtime reads at the frame's start
        };
        // A size set during a frame is read back at the start of the next. The second frame still
        // starts with 640 x 720 although it sets 1920 x 1080; the third starts with 1920 / 2 = 960
        // by 1080, and the fourth shows that the size then stays.
        const Frame frames[] = { { 1280, 720, 640, 720 }, { 1920, 1080, 640, 720 }, { 1920, 1080, 960, 1080 }, { 1920, 1080, 960, 1080 } };
        for (const Frame& f : frames)
        {
            SCOPED_TRACE(testing::Message() << "recommended " << f.width << " x " << f.height);
            vr->BeginFrame();
            EXPECT_EQ(vr->GetRuntime().eyeTextureWidth, f.eyeWidth);
            EXPECT_EQ(vr->GetRuntime().eyeTextureHeight, f.eyeHeight);
            // Written after the frame-start checks and before EndRendering, whose render-thread
            // work picks the new size up.
            GetVRViewerSettings().recommendedSize = { f.width, f.height };
            vr->EndRendering();
            vr->EndFrame();
        }
    }
    DestroyVRDeviceManager(); // unloads the device: its shutdown waits for the render thread
    // The fixture's device becomes the main one again before the client is deleted, since TearDown
    // expects to find it there.
    gfxtest::GiveBackMainDevice(client, &device);
    delete client;
    SetGfxThreadingMode(0);
}
} // namespace cardboard_tests
