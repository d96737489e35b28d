#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/VR/Testing/TestVRDefinition.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRMirror.h"

#include <gtest/gtest.h>

namespace
{
using vrtest::VRFixture;

class VRStereo : public VRFixture
{
protected:
    Camera& MakeCamera()
    {
        Camera& camera = cameras.Make(0.0f);
        camera.SetStereoSeparation(0.064f);
        camera.SetStereoConvergence(10.0f);
        camera.SetNear(0.3f);
        camera.SetFar(1000.0f);
        camera.SetFieldOfView(60.0f);
        return camera;
    }
    // The frustum's horizontal centre and top at the near plane, read back from the matrix.
    static float Centre(const Matrix4x4f& m, float nearPlane) { return m.Get(0, 2) * nearPlane / m.Get(0, 0); }
    static float Top(const Matrix4x4f& m, float nearPlane) { return nearPlane / m.Get(1, 1); }

    cameratest::CameraObjects cameras;
};

TEST_F(VRStereo, EyesSitHalfTheSeparationEitherSideOfTheCentre)
{
    struct Case
    {
        const char* name;
        bool swapped;
        float eye0, eye1;
    };
    const Case cases[] = { { "plain", false, 0.032f, -0.032f }, { "runtime byte 161 swaps them", true, -0.032f, 0.032f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state.runtime.swapEyeOffsets = c.swapped ? 1 : 0;
        VRDevice& device = MakeActiveDevice();
        Camera& camera = MakeCamera();
        const float base = camera.GetWorldToCameraMatrix().Get(0, 3);
        EXPECT_NEAR(device.GetEyeViewMatrix(camera, 0).Get(0, 3) - base, c.eye0, 1e-6f);
        EXPECT_NEAR(device.GetEyeViewMatrix(camera, 1).Get(0, 3) - base, c.eye1, 1e-6f);
        EXPECT_NEAR(device.GetEyeViewMatrix(camera, 2).Get(0, 3) - base, 0.0f, 1e-6f) << "the centre eye never moves";
    }
}

TEST_F(VRStereo, EyeProjectionsShiftByTheConvergence)
{
    state.runtime.providesAspect = 1;
    state.runtime.aspect = 1.0f;
    VRDevice& device = MakeActiveDevice();
    Camera& camera = MakeCamera();
    const Matrix4x4f centre = device.GetEyeProjectionMatrix(camera, 2);
    EXPECT_NEAR(Top(centre, 0.3f), 0.1732f, 1e-4f);
    EXPECT_NEAR(Centre(centre, 0.3f), 0.0f, 1e-7f);
    EXPECT_NEAR(Centre(device.GetEyeProjectionMatrix(camera, 0), 0.3f), 0.00096f, 1e-6f);
    EXPECT_NEAR(Centre(device.GetEyeProjectionMatrix(camera, 1), 0.3f), -0.00096f, 1e-6f);
}

TEST_F(VRStereo, TheCullingEyeMovesBackAndSeesBothEyes)
{
    VRDevice& device = MakeActiveDevice();
    Camera& camera = MakeCamera();
    Matrix4x4f view, projection;
    float separation = 0.0f;
    device.GetCullingParameters(camera, view, projection, separation);
    EXPECT_FLOAT_EQ(separation, 0.064f);
    const float d = 0.032f / std::tan(30.0f * 3.14159265f / 180.0f);
    // The camera looks down its +z: view space's -z; moving back along it adds d to view z.
    EXPECT_NEAR(view.Get(2, 3) - camera.GetWorldToCameraMatrix().Get(2, 3), d, 1e-5f);
    EXPECT_NEAR(Top(projection, 0.3f + d) / (0.3f + d), std::tan(30.0f * 3.14159265f / 180.0f), 1e-4f) << "the near plane grew by the offset";
}

TEST_F(VRStereo, EyeViewportsSplitTheSharedTarget)
{
    VRDevice& device = MakeActiveDevice();
    struct Case
    {
        const char* name;
        int32_t eye, stereoMode;
        float viewportScale;
        Rectf expected;
    };
    const Rectf whole{ 0.0f, 0.0f, 1.0f, 1.0f };
    const Case cases[] = {
        { "left half", 0, 0, 1.0f, { 0.0f, 0.0f, 0.5f, 1.0f } },
        { "right half", 1, 0, 1.0f, { 0.5f, 0.0f, 0.5f, 1.0f } },
        { "stereo mode 1 keeps it whole", 1, 1, 1.0f, whole },
        { "viewport scale 0.5 halves the rectangle first", 1, 0, 0.5f, { 0.5f, 0.0f, 0.25f, 0.5f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.SetRenderViewportScale(c.viewportScale);
        const Rectf r = device.EyeViewport(whole, c.eye, c.stereoMode, kVRLayoutDoubleWide);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

TEST_F(VRStereo, TheFirstEyeOfAFrameTellsTheImplementationAndRenderingLocksTheViewportScale)
{
    VRDevice& device = MakeActiveDevice();
    Camera& camera = MakeCamera();
    state.events.clear();
    state.renderEvents.clear();
    device.BeginEye(&camera, 0, 0);
    EXPECT_EQ(device.GetCurrentEye(), 0);
    LogCapture log;
    device.SetRenderViewportScale(0.5f);
    EXPECT_TRUE(log.Contains("Cannot change renderViewportScale while cameras are rendering!"));
    EXPECT_FLOAT_EQ(device.GetRenderViewportScale(), 1.0f);
    device.EndEye(&camera, 0);
    device.BeginEye(&camera, 1, 0);
    device.EndEye(&camera, 1);
    EXPECT_EQ(state.Codes(), (std::vector<int32_t>{ kVREventRenderViewportScale, kVREventFirstEyeOfFrame })) << "once per frame";
    EXPECT_EQ(state.renderEvents, (std::vector<int32_t>{ kVRRenderEventViewportScale, kVRRenderEventFirstEyeFrameIndex, kVRRenderEventEndEye,
                                                         kVRRenderEventEndEye }));
    EXPECT_EQ(device.GetCurrentEye(), -1);
    device.EndRendering();
    device.SetRenderViewportScale(0.5f);
    EXPECT_FLOAT_EQ(device.GetRenderViewportScale(), 0.5f) << "after the end of rendering it may change again";
}
} // namespace

// ---- The mirror
namespace
{
TEST(VRMirror, AnEyeFitsTheScreenByLetterboxOrByCropping)
{
    struct Case
    {
        const char* name;
        bool letterbox;
        VRFittedRects expected;
    };
    const Case cases[] = {
        { "letterbox: a narrower destination, centred", true, { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.21875f, 0.0f }, { 0.78125f, 1.0f } } },
        { "filled: the source height cropped around the centre", false, { { 0.0f, 0.21875f }, { 1.0f, 0.78125f }, { 0.0f, 0.0f }, { 1.0f, 1.0f } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const VRFittedRects r =
            FitVRRectangles(Vector2f(1024.0f, 1024.0f), Rectf{ 0.0f, 0.0f, 1.0f, 1.0f }, Vector2f(1920.0f, 1080.0f), Rectf{ 0.0f, 0.0f, 1.0f, 1.0f }, c.letterbox);
        EXPECT_NEAR(r.sourceMin.x, c.expected.sourceMin.x, 1e-5f);
        EXPECT_NEAR(r.sourceMin.y, c.expected.sourceMin.y, 1e-5f);
        EXPECT_NEAR(r.sourceMax.x, c.expected.sourceMax.x, 1e-5f);
        EXPECT_NEAR(r.sourceMax.y, c.expected.sourceMax.y, 1e-5f);
        EXPECT_NEAR(r.destinationMin.x, c.expected.destinationMin.x, 1e-5f);
        EXPECT_NEAR(r.destinationMin.y, c.expected.destinationMin.y, 1e-5f);
        EXPECT_NEAR(r.destinationMax.x, c.expected.destinationMax.x, 1e-5f);
        EXPECT_NEAR(r.destinationMax.y, c.expected.destinationMax.y, 1e-5f);
    }
}
} // namespace
