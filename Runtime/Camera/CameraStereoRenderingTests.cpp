// A camera's stereo render through a test VR device: which eyes render, with which matrices and
// culls, and that the camera's own matrices and aspect come back afterwards.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/Testing/TestVRDevice.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace camerastereotests
{
// What each eye's render was handed: the camera's matrices then, and the cull.
struct RecordingEyes : Camera::PerformEyeRenderFunction
{
    bool Perform(Camera& camera, CullResults& results, uint32_t renderFlags) override
    {
        views.push_back(camera.GetWorldToCameraMatrix());
        projections.push_back(camera.GetProjectionMatrix());
        culls.push_back(&results);
        valid.push_back(results.isValid);
        flags.push_back(renderFlags);
        return culls.size() == 1; // the first eye drew, the second did not
    }
    std::vector<Matrix4x4f> views, projections;
    std::vector<const CullResults*> culls;
    std::vector<bool> valid;
    std::vector<uint32_t> flags;
};

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 0, 0));
    return m;
}

TEST(CameraStereoRendering, TheTargetEyesRenderWithTheDevicesMatricesAndTheCameraGetsItsOwnBack)
{
    cameratest::ScopedScreen screen(64, 32);
    gfxtest::ScopedTestVRDevice vr;
    vr.device.eyeWidth = 100;
    vr.device.eyeHeight = 50;
    vr.device.viewMatrices[0] = Translation(1);
    vr.device.viewMatrices[1] = Translation(-1);
    vr.device.projectionMatrices[0].SetScale(Vector3f(2, 2, -1));
    vr.device.projectionMatrices[1].SetScale(Vector3f(3, 3, -1));
    struct Case
    {
        const char* what;
        int32_t targetEye;
        bool mirror;
        bool ownStereoMatrices;
        std::vector<int32_t> eyes;
        bool combined;
    };
    const Case cases[] = {
        { "both eyes share one cull", 3, false, false, { 0, 1 }, true },
        { "the left eye alone", 1, false, false, { 0 }, false },
        { "the right eye alone", 2, false, false, { 1 }, false },
        { "mirror mode renders eye 0", 3, true, false, { 0 }, true },
        { "both eyes with the camera's own stereo matrices cull each", 3, false, true, { 0, 1 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cameratest::CameraObjects cameras;
        Camera& camera = cameras.Make(0);
        camera.SetTargetEye(c.targetEye);
        camera.SetStereoMirrorMode(c.mirror);
        Matrix4x4f eyeViews[2] = { vr.device.viewMatrices[0], vr.device.viewMatrices[1] };
        if (c.ownStereoMatrices)
            for (int32_t eye = 0; eye < 2; ++eye)
            {
                eyeViews[eye] = Translation(5.0f + static_cast<float>(eye));
                camera.SetStereoViewMatrix(eye, eyeViews[eye]);
            }
        const Matrix4x4f ownView = camera.GetWorldToCameraMatrix();
        const Matrix4x4f ownProjection = camera.GetProjectionMatrix();
        const float ownAspect = camera.GetAspect();
        vr.device.eyes.clear();
        vr.device.endedEyes.clear();
        vr.device.stereoModes.clear();
        vr.device.endedRendered.clear();
        RecordingEyes eyes;
        camera.RenderStereo(Camera::kRenderSetViewport, 0, &eyes);

        // The device hears whether one cull serves both eyes, and ends each eye with what its
        // render answered (the recording draws the first eye only).
        EXPECT_EQ(vr.device.stereoModes, std::vector<int32_t>{ c.combined ? 1 : 0 });
        EXPECT_EQ(vr.device.eyes, c.eyes);
        EXPECT_EQ(vr.device.endedEyes, c.eyes);
        std::vector<bool> answered(c.eyes.size(), false);
        answered[0] = true;
        EXPECT_EQ(vr.device.endedRendered, answered);
        ASSERT_EQ(eyes.views.size(), c.eyes.size());
        for (size_t i = 0; i < c.eyes.size(); ++i)
        {
            const int32_t eye = c.eyes[i];
            EXPECT_TRUE(CompareApproximately(eyes.views[i], eyeViews[eye], 1e-6f)) << "eye " << eye;
            EXPECT_TRUE(CompareApproximately(eyes.projections[i], vr.device.projectionMatrices[eye], 1e-6f)) << "eye " << eye;
            EXPECT_TRUE(eyes.valid[i]);
            EXPECT_EQ(eyes.flags[i], Camera::kRenderSetViewport);
        }
        if (c.eyes.size() == 2)
        {
            EXPECT_EQ(eyes.culls[0] == eyes.culls[1], c.combined);
        }

        EXPECT_FALSE(camera.IsRenderingStereo());
        EXPECT_TRUE(CompareApproximately(camera.GetWorldToCameraMatrix(), ownView, 1e-6f));
        EXPECT_TRUE(CompareApproximately(camera.GetProjectionMatrix(), ownProjection, 1e-6f));
        EXPECT_FLOAT_EQ(camera.GetAspect(), ownAspect);
        EXPECT_TRUE(camera.IsImplicitAspect());
    }
}

// A device that keeps the viewport it was given.
class ViewportDevice : public gfxtest::CountingGfxDevice
{
public:
    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() const override { return m_Viewport; }

private:
    RectInt m_Viewport;
};

// Each eye sets the camera up as its render does, and notes the viewport it got.
struct SettingUpEyes : Camera::PerformEyeRenderFunction
{
    bool Perform(Camera& camera, CullResults&, uint32_t renderFlags) override
    {
        camera.SetupRender(GetGlobalShaderContext(), camera.GetRenderMatrices(), renderFlags);
        viewports.push_back(GetMainGfxDevice()->GetViewport());
        return true;
    }
    std::vector<RectInt> viewports;
};

// An eye texture holds one eye from its corner: a stereo camera's set-up starts the viewport at
// (0, 0) with the eye's size, and leaves the temporary pool out of stereo afterwards; without
// the headset the same camera keeps its place on the screen.
TEST(CameraStereoRendering, AStereoEyeIsSetUpFromTheTexturesCorner)
{
    cameratest::ScopedScreen screen(64, 32);
    ViewportDevice device;
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(&device);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 0.5f, 0.5f));
    {
        gfxtest::ScopedTestVRDevice vr;
        vr.device.eyeWidth = 100;
        vr.device.eyeHeight = 50;
        camera.SetTargetEye(1);
        SettingUpEyes eyes;
        camera.RenderStereo(Camera::kRenderSetViewport, 0, &eyes);
        ASSERT_EQ(eyes.viewports.size(), 1u);
        EXPECT_EQ(eyes.viewports[0], (RectInt{ 0, 0, 50, 25 }));
        EXPECT_EQ(GetTempRenderTextureManager().GetStereoMode(), 0);
    }
    camera.SetupRender(GetGlobalShaderContext(), camera.GetRenderMatrices(), Camera::kRenderSetViewport);
    EXPECT_EQ(device.GetViewport(), (RectInt{ 32, 16, 32, 16 }));
    gfxtest::GiveBackMainDevice(&device, previous);
}

TEST(CameraStereoRendering, NothingHappensWithoutADeviceOrAnEyeFunction)
{
    cameratest::ScopedScreen screen(64, 32);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    RecordingEyes eyes;
    camera.RenderStereo(Camera::kRenderSetViewport, 0, &eyes);
    EXPECT_TRUE(eyes.views.empty());
    gfxtest::ScopedTestVRDevice vr;
    camera.SetTargetEye(3);
    camera.RenderStereo(Camera::kRenderSetViewport, 0, nullptr);
    EXPECT_TRUE(vr.device.eyes.empty());
    EXPECT_FALSE(camera.IsRenderingStereo());
}

// A stereo render leaves the camera drawing to the screen afterwards: bare target buffers it
// was given go as a target texture would.
TEST(CameraStereoRendering, TheEndResetsBareTargetBuffersToTheScreen)
{
    cameratest::ScopedScreen screen(64, 32);
    gfxtest::ScopedTestVRDevice vr;
    vr.device.eyeWidth = 100;
    vr.device.eyeHeight = 50;
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    camera.SetTargetEye(3);
    RenderSurfaceBase colour{};
    colour.width = 16;
    colour.height = 8;
    colour.colorSurface = 1;
    RenderSurfaceBase* const colours[1] = { &colour };
    camera.SetTargetBuffers(colours, 1, nullptr, nullptr);
    ASSERT_EQ(camera.GetTargetColorBuffer(0), &colour);
    RecordingEyes eyes;
    camera.RenderStereo(Camera::kRenderSetViewport, 0, &eyes);
    ASSERT_FALSE(eyes.views.empty());
    EXPECT_EQ(camera.GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(camera.GetTargetTexture(), nullptr);
}

} // namespace camerastereotests
