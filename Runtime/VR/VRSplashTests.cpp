/*
 * Drives the VR splash, directly and through VRDevice, on a clock moved by hand and with a
 * first-scene load that finishes only when a test says so. The fixture installs the clock, a
 * replacement loadFirstScene service and two quad callbacks on the device runtime. The splash
 * tests start at second 10, move s_Now, step the splash and then read its state, the fake load or
 * the counters. The replacements are plain functions, so they report through file-level variables
 * that outlive a test; SetUp resets the counters and s_AcceptQuad.
 */
#include "Runtime/VR/VRSplashScreen.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/Testing/TestVRDefinition.h"
#include "Runtime/VR/VRDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vrsplash_tests
{
double s_Now = 0.0;
double HandClock() { return s_Now; }

// The first scene's load as the splash sees it: readiness and completion set by the test.
class FakeLoad : public AsyncOperation
{
public:
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : progress; }
    bool GetAllowSceneActivation() const override { return allowActivation; }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }
    // Counts instead of deleting: the object is a member of the fixture, so freeing it here would
    // free memory its owner still holds.
    void Release() override { ++releases; }

    bool done = false;
    float progress = 0.0f;
    // Starts true, so a test that reads false knows the splash itself held the activation back.
    bool allowActivation = true;
    int32_t releases = 0;
};
FakeLoad* s_Load = nullptr;
int32_t s_AsyncLoads = 0, s_SyncLoads = 0;
int32_t s_SplashObjectID = 0;
bool s_SplashObjectAliveAtSyncLoad = false;
void* LoadFirstScene(bool asynchronous)
{
    if (!asynchronous)
    {
        ++s_SyncLoads;
        // Looks the object up by instance ID because a pointer kept from before the unload could
        // dangle; a null result means the object is gone.
        s_SplashObjectAliveAtSyncLoad = Object::IDToPointer(s_SplashObjectID) != nullptr;
        return nullptr;
    }
    ++s_AsyncLoads;
    // The cast comes before the conversion to void*, which drops the type: a receiver may only
    // cast back to the exact pointer type that went in, here AsyncOperation*.
    return static_cast<AsyncOperation*>(s_Load);
}

int32_t s_Hides = 0;
// The device's answer when asked to show the quad itself; false leaves the quad to the splash's
// own camera.
bool s_AcceptQuad = false;
bool ShowQuad(void*, const float*, const float*) { return s_AcceptQuad; }
void HideQuad() { ++s_Hides; }

class VRSplash : public vrtest::VRFixture
{
protected:
    void SetUp() override
    {
        VRFixture::SetUp();
        s_Now = 10.0;
        VRSplashScreen::SetClock(&HandClock);
        // The whole record is saved and only loadFirstScene is replaced in the copy, so the other
        // services keep working and TearDown can put back exactly what was there.
        m_SavedServices = GetPlayerServices();
        PlayerServices services = m_SavedServices;
        services.loadFirstScene = &LoadFirstScene;
        SetPlayerServices(services);
        s_Load = &load;
        s_AsyncLoads = s_SyncLoads = s_Hides = 0;
        s_AcceptQuad = false;
        state.runtime.showSplashQuad = &ShowQuad;
        state.runtime.hideSplashQuad = &HideQuad;
    }
    void TearDown() override
    {
        // The splash is destroyed first, while the hand clock, the replaced services and the fake
        // load are all still in place.
        splash.reset();
        // A splash still owned by the device is not in the member above, so its objects are
        // collected here before the cleanup loop runs.
        if (VRDevice* device = static_cast<VRDevice*>(GetVRDevice()); device != nullptr && device->GetSplashScreen() != nullptr)
            Remember(*device->GetSplashScreen());
        // IDs make this loop tolerant: an object already destroyed, or remembered twice (by the
        // test and again just above), resolves to null the second time and is skipped.
        for (int32_t id : m_Made)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        for (Texture2D* texture : m_Textures)
            DestroyObjectHighLevel(texture, true);
        SetPlayerServices(m_SavedServices);
        VRSplashScreen::SetClock(nullptr);
        s_Load = nullptr;
        VRFixture::TearDown();
    }
    // Each call replaces the fixture's splash, so a reference from an earlier call dangles
    // afterwards. The new splash is built before the old one is deleted, and the old one's objects
    // stay listed for TearDown.
    VRSplashScreen& Make(const VRSplashParams& params)
    {
        splash = std::make_unique<VRSplashScreen>(params);
        Remember(*splash);
        return *splash;
    }
    // The splash's objects go with the next scene load; here the test removes them.
    void Remember(const VRSplashScreen& s)
    {
        for (GameObject* go : { s.GetCamera(), s.GetRoot() })
            if (go != nullptr)
                m_Made.push_back(go->GetInstanceID());
    }
    // The fixture owns the texture and TearDown destroys it through the raw pointer with no
    // liveness check, so a test must not destroy it itself.
    Texture2D* MakeTexture(int32_t width, int32_t height)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->InitTexture(width, height, kTexFormatRGBA32, 0);
        m_Textures.push_back(texture);
        return texture;
    }
    // Searches by name across the scene, so it identifies the right quad only while a single
    // object called Quad exists.
    static Transform* QuadTransform()
    {
        GameObject* quad = FindGameObject("Quad");
        return quad != nullptr ? quad->QueryComponent<Transform>() : nullptr;
    }
    static ColorRGBA Background(const VRSplashScreen& s) { return s.GetCamera()->QueryComponent<Camera>()->GetBackgroundColor(); }

    FakeLoad load;
    std::unique_ptr<VRSplashScreen> splash;

private:
    PlayerServices m_SavedServices;
    std::vector<Texture2D*> m_Textures;
    std::vector<int32_t> m_Made;
};

TEST_F(VRSplash, ByDefaultTheQuadShowsFourAndAHalfSecondsThenTheSceneMayActivate)
{
    LogCapture log; // no splash texture in the test's built-in resources
    VRSplashScreen& s = Make(DefaultVRSplashParams(false));
    ASSERT_NE(s.GetCamera(), nullptr);
    EXPECT_EQ(s.GetCamera()->QueryComponent<Camera>()->GetClearFlags(), 2u);
    // The default grey: 77 / 255 = 0.30196.
    EXPECT_NEAR(Background(s).r, 0.302f, 1e-6f);
    EXPECT_TRUE(s.Update()) << "the first update";
    EXPECT_EQ(s_AsyncLoads, 1);
    EXPECT_FALSE(load.allowActivation) << "loaded behind the splash";
    // Start 10 plus 4.5 s of display, with no fade to subtract.
    EXPECT_DOUBLE_EQ(s.GetFadeStart(), 14.5);

    s_Now = 14.49;
    EXPECT_TRUE(s.Update());
    EXPECT_TRUE(s.IsShowing());
    s_Now = 14.5;
    EXPECT_TRUE(s.Update());
    EXPECT_TRUE(s.IsShowing()) << "the scene is not loaded yet";
    // Time alone did not end the splash at 14.5 with progress 0. At 0.9 it ends although IsDone is
    // still false, which is as far as a load with its activation held back needs to get here.
    load.progress = 0.9f;
    EXPECT_TRUE(s.Update());
    EXPECT_FALSE(s.IsShowing());
    EXPECT_FALSE(s.GetRoot()->IsSelfActive()) << "the root is deactivated";

    EXPECT_TRUE(s.Update());
    EXPECT_TRUE(load.allowActivation) << "the first scene may activate";
    load.done = true;
    EXPECT_FALSE(s.Update()) << "done once the scene is in";
    EXPECT_EQ(load.releases, 1);
}

TEST_F(VRSplash, AFadeStartsBeforeTheEndAndDarkensTheBackground)
{
    LogCapture log;
    VRSplashParams params = DefaultVRSplashParams(true);
    params.fadeTime = 1.5f;
    VRSplashScreen& s = Make(params);
    s.Update();
    // The fade counts inside the display time: 10 + 4.5 - 1.5 = 13.0, and the end stays at 14.5.
    EXPECT_DOUBLE_EQ(s.GetFadeStart(), 13.0) << "3 s after the first update";
    EXPECT_DOUBLE_EQ(s.GetEnd(), 14.5);
    s_Now = 13.75;
    EXPECT_TRUE(s.Update());
    // (13.75 - 13.0) / 1.5 = 0.5, so the red channel falls from 0.302 to 0.151.
    EXPECT_NEAR(Background(s).r, 0.151f, 1e-5f) << "half way";
    EXPECT_TRUE(s.IsShowing());
    s_Now = 14.6;
    load.done = true;
    EXPECT_TRUE(s.Update());
    EXPECT_FALSE(s.IsShowing()) << "the fade is over and the scene ready";
}

TEST_F(VRSplash, WithoutAsynchronousLoadingTheSceneLoadsOnceTheSplashEnds)
{
    LogCapture log;
    VRSplashParams params = DefaultVRSplashParams(true);
    params.asyncLoad = false;
    VRSplashScreen& s = Make(params);
    s.Update();
    EXPECT_EQ(s_AsyncLoads, 0);
    ASSERT_NE(s.GetCamera(), nullptr);
    s_SplashObjectID = s.GetCamera()->GetInstanceID();
    // Preset to the opposite of the expected result, so the final check passes only if
    // LoadFirstScene really ran and found the camera gone.
    s_SplashObjectAliveAtSyncLoad = true;
    s_Now = 15.0;
    EXPECT_TRUE(s.Update());
    EXPECT_FALSE(s.IsShowing());
    EXPECT_FALSE(s.Update());
    EXPECT_EQ(s_SyncLoads, 1);
    EXPECT_FALSE(s_SplashObjectAliveAtSyncLoad) << "the splash's scene is unloaded before the first scene loads";
}

TEST_F(VRSplash, TheQuadKeepsTheTextureAspect)
{
    struct Case
    {
        int32_t width, height;
        bool deviceShowsQuad;
        Vector3f scale;
    };
    // The longer texture side maps to 1 and the shorter to its ratio, as in 256 / 512 = 0.5. When
    // the device accepts the quad, the expected width is halved as well: 512 x 256 gives 0.5 by
    // 0.5.
    const Case cases[] = {
        { 512, 256, false, { 1.0f, 0.5f, 1.0f } },
        { 256, 256, false, { 1.0f, 1.0f, 1.0f } },
        { 256, 512, false, { 0.5f, 1.0f, 1.0f } },
        { 512, 256, true, { 0.5f, 0.5f, 1.0f } },
    };
    MakeActiveDevice();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.deviceShowsQuad ? " shown by the device" : ""));
        s_AcceptQuad = c.deviceShowsQuad;
        VRSplashScreen& s = Make(DefaultVRSplashParams(false));
        s.Show(MakeTexture(c.width, c.height)->GetInstanceID(), 1.0f);
        Transform* quad = QuadTransform();
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(quad->GetParent(), s.GetRoot()->QueryComponent<Transform>());
        const Vector3f scale = quad->GetLocalScale();
        EXPECT_FLOAT_EQ(scale.x, c.scale.x);
        EXPECT_FLOAT_EQ(scale.y, c.scale.y);
        EXPECT_FLOAT_EQ(scale.z, c.scale.z);
        EXPECT_FLOAT_EQ(quad->GetLocalPosition().z, 1.0f) << "at the splash distance";
        EXPECT_EQ(s.GetCamera()->QueryComponent<Camera>()->GetTargetEye(), c.deviceShowsQuad ? 0 : 3);
        // Removes this case's quad so that the next lookup by name cannot return it.
        DestroyObjectHighLevel(quad->GetGameObjectPtr(), true);
    }
}

TEST_F(VRSplash, TheQuadFollowsTheHeadLazily)
{
    VRSplashScreen& s = Make(DefaultVRSplashParams(false));
    Transform& camera = *s.GetCamera()->QueryComponent<Transform>();
    s.FollowHead(); // the first step takes the camera's rotation
    EXPECT_FLOAT_EQ(s.GetFollowRate(), 0.0f);
    // The sine and cosine of 45 degrees, half the angle, as a quaternion for a 90 degree turn
    // about y needs.
    const float h = 0.70710678f;
    camera.SetRotation(Quaternionf(0.0f, h, 0.0f, h)); // 90 degrees away: the quad speeds up
    s_Now += 0.5;
    s.FollowHead();
    // The figures fit a rate growing by 0.05 per second: 0.5 s gives 0.025, and the progress gains
    // rate times time, 0.025 * 0.5 = 0.0125.
    EXPECT_NEAR(s.GetFollowRate(), 0.025f, 1e-6f);
    EXPECT_NEAR(s.GetFollowProgress(), 0.0125f, 1e-6f);
    s_Now += 4.0;
    s.FollowHead();
    // Unclamped, 4 s more would give a rate of 0.025 + 0.2 = 0.225 and a progress well above 0.05,
    // so both limits are exercised.
    EXPECT_FLOAT_EQ(s.GetFollowRate(), 0.05f) << "the rate never leaves [-0.05, 0.05]";
    EXPECT_FLOAT_EQ(s.GetFollowProgress(), 0.05f) << "nor the interpolation 0.05";
    const Vector3f root = s.GetRoot()->QueryComponent<Transform>()->GetPosition();
    EXPECT_NEAR(std::sqrt(root.x * root.x + root.y * root.y + root.z * root.z), 1.0f, 1e-5f) << "the quad stays at its distance";
}

TEST_F(VRSplash, EscapeRequestsQuitAndEndsTheSplash)
{
    InputManager input(kMemDefault);
    SetGameManager(kInputManagerSlot, &input);
    VRSplashParams params = DefaultVRSplashParams(true);
    params.skipOnEscape = true;
    VRSplashScreen& s = Make(params);
    input.SetKeyState(27, true);
    // The clock still reads 10, well short of 14.5, so only the key can have ended the splash.
    EXPECT_FALSE(s.Update());
    EXPECT_TRUE(input.GetQuitRequested());
    // The slot points at a local, so it must be cleared before the function returns. The checks
    // above are EXPECTs because a failing ASSERT would return early and skip this.
    SetGameManager(kInputManagerSlot, nullptr);
}

TEST_F(VRSplash, TheDeviceBuildsTheSplashOnceAndDropsItWhenDone)
{
    VRDevice& device = MakeActiveDevice();
    LogCapture log;
    device.CreateSplashScreen();
    VRSplashScreen* s = device.GetSplashScreen();
    ASSERT_NE(s, nullptr);
    // Recorded now because the device drops the splash later in the test, after which TearDown
    // could no longer reach its objects.
    Remember(*s);
    device.CreateSplashScreen();
    EXPECT_EQ(device.GetSplashScreen(), s) << "one splash at a time";
    device.UpdateSplash();
    s_Now = 20.0;
    load.done = true;
    // Two steps are needed: the first, past 14.5 with the load done, ends the showing, and the
    // next finds the splash finished and drops it.
    device.UpdateSplash();
    device.UpdateSplash();
    EXPECT_EQ(device.GetSplashScreen(), nullptr);
    EXPECT_EQ(s_Hides, 1) << "the device is told the quad is gone";
}

// A headset that asks for a pause while the splash plays does not freeze the splash: the player
// pauses only once the splash is gone.
bool AskForPause() { return true; }
TEST_F(VRSplash, APauseRequestWaitsForTheSplashToEnd)
{
    ResetPlayerStateForTests();
    // Starts from the services SetUp installed, so LoadFirstScene stays in use; TearDown restores
    // the saved set over both changes.
    PlayerServices services = GetPlayerServices();
    services.buildSettingsLoaded = [] { return true; };
    SetPlayerServices(services);
    VRDevice& device = MakeActiveDevice();
    device.GetRuntime().pauseRequested = &AskForPause;
    device.CreateSplashScreen();
    ASSERT_NE(device.GetSplashScreen(), nullptr);
    Remember(*device.GetSplashScreen());
    device.UpdateSplash();
    // The headset asks for a pause here as well as at the later call; only the splash's presence
    // differs between the two.
    device.UpdatePauseState();
    EXPECT_EQ(GetPlayerState(), kPlayerRunning);
    EXPECT_FALSE(device.GetPausedByDevice());
    s_Now = 20.0;
    load.done = true;
    device.UpdateSplash();
    device.UpdateSplash();
    ASSERT_EQ(device.GetSplashScreen(), nullptr);
    device.UpdatePauseState();
    EXPECT_EQ(GetPlayerState(), kPlayerPausing);
    EXPECT_TRUE(device.GetPausedByDevice());
    ResetPlayerStateForTests();
}
} // namespace vrsplash_tests

namespace vrsplash_tests
{
TEST_F(VRSplash, TheDeviceShowsASplashWhenTheProjectAsksForOne)
{
    VRDevice& device = MakeActiveDevice();
    EXPECT_FALSE(device.ShouldShowSplashScreen()) << "no player settings";
    PlayerSettings* settings = MakeSettingsObject<PlayerSettings>();
    SetGameManager(kPlayerSettingsSlot, settings);
    settings->GetSplashScreenSettings().m_ShowOrvexSplashScreen = false;
    EXPECT_FALSE(device.ShouldShowSplashScreen());
    settings->GetSplashScreenSettings().m_ShowOrvexSplashScreen = true;
    EXPECT_TRUE(device.ShouldShowSplashScreen());
    // The flag is switched off again so that the texture alone can produce the next true.
    settings->GetSplashScreenSettings().m_ShowOrvexSplashScreen = false;
    settings->GetSplashScreenSettings().m_VirtualRealitySplashScreen = PPtr<Object>(MakeTexture(4, 4));
    EXPECT_TRUE(device.ShouldShowSplashScreen()) << "a splash texture that still exists";
    // The slot is emptied before the settings object is freed, so no lookup can reach a destroyed
    // object.
    SetGameManager(kPlayerSettingsSlot, nullptr);
    Object::DestroyAndFree(settings);
}
} // namespace vrsplash_tests
