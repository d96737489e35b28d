/*
 * Runs the stereo device, its eye textures, the screen mirror and the distortion and occlusion
 * meshes against a test runtime and recording graphics devices, then compares what was recorded
 * with numbers worked out by hand. The device tests fill in state.runtime first, then call
 * MakeActiveDevice, and most then bracket drawing with BeginEye and EndEye or BeginFrame and
 * EndRendering. Callbacks set in the runtime structure count their calls in namespace-level
 * variables, which the tests reset before they rely on them. The drawing tests put a quad recorder
 * under the engine's copy shaders and check each quad's target, texture and extents.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Testing/BlitTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Runtime/VR/Testing/TestVRDefinition.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRMirror.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using vrtest::VRFixture;

class VRStereo : public VRFixture
{
protected:
    // The expected numbers in the VRStereo tests rest on these values. Half the separation is
    // 0.032, the convergence shift at the near plane is 0.032 * 0.3 / 10 = 0.00096, and the top of
    // the near plane is 0.3 * tan(30 degrees) = 0.1732. Changing one value here means working
    // those expectations out again.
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
    // In a perspective matrix element (1, 1) is near / top when the frustum is symmetric
    // vertically, so dividing near by it gives top. Centre works alike: (0, 2) is (right + left) /
    // (right - left) and (0, 0) is 2 * near / (right - left), which leaves (right + left) / 2.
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
    // The signs are those of the view matrix, not of the eye's position: an eye moved left by
    // 0.032 sees the world shifted right by 0.032, so the left eye, 0, expects a positive offset.
    const Case cases[] = { { "plain", false, 0.032f, -0.032f }, { "runtime byte 161 swaps them", true, -0.032f, 0.032f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state.runtime.swapEyeOffsets = c.swapped ? 1 : 0;
        VRDevice& device = MakeActiveDevice();
        Camera& camera = MakeCamera();
        // Subtracting the camera's own x translation leaves only the offset the device added, so
        // the check does not depend on where the camera stands.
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
    // The shift is half the separation scaled from the convergence distance down to the near
    // plane: 0.032 * 0.3 / 10 = 0.00096. The two eyes get opposite signs so that their frusta meet
    // at distance 10.
    EXPECT_NEAR(Centre(device.GetEyeProjectionMatrix(camera, 0), 0.3f), 0.00096f, 1e-6f);
    EXPECT_NEAR(Centre(device.GetEyeProjectionMatrix(camera, 1), 0.3f), -0.00096f, 1e-6f);
}

TEST_F(VRStereo, TheHeadsetsFieldOfViewGoesWhenTheDeviceDeactivates)
{
    state.runtime.providesFieldOfView = 1;
    state.runtime.fieldOfView = 95.0f;
    VRDevice& device = MakeActiveDevice();
    Camera& camera = MakeCamera();
    // The camera's own 60 degrees were set in MakeCamera. The headset's 95 must hide that value
    // without overwriting it, or the check after Deactivate could not find 60 again.
    camera.SetCameraType(Camera::kCameraTypeVR);
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 95.0f) << "the headset owns it while active";
    device.Deactivate();
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 60.0f) << "the camera's own value is back";
}

TEST_F(VRStereo, TheCullingEyeMovesBackAndSeesBothEyes)
{
    VRDevice& device = MakeActiveDevice();
    Camera& camera = MakeCamera();
    Matrix4x4f view, projection;
    float separation = 0.0f;
    device.GetCullingParameters(camera, view, projection, separation);
    EXPECT_FLOAT_EQ(separation, 0.064f);
    // One culling frustum covers both eyes if its apex lies far enough behind them for its
    // half-angle of 30 degrees to open to half the separation at the eyes: 0.032 / 0.57735 =
    // 0.0554.
    const float d = 0.032f / std::tan(30.0f * 3.14159265f / 180.0f);
    // The camera looks down its +z: view space's -z; moving back along it puts every point d
    // further away.
    EXPECT_NEAR(view.Get(2, 3) - camera.GetWorldToCameraMatrix().Get(2, 3), -d, 1e-5f);
    EXPECT_NEAR(Top(projection, 0.3f + d) / (0.3f + d), std::tan(30.0f * 3.14159265f / 180.0f), 1e-4f) << "the near plane grew by the offset";

    // Turned, the culling eye still moves back along the camera's own forward direction.
    const struct
    {
        const char* name;
        Quaternionf rotation;
    } turns[] = {
        { "not turned", Quaternionf(0, 0, 0, 1) },
        { "turned 90 degrees about y", Quaternionf(0, 0.70710678f, 0, 0.70710678f) },
        { "pitched 30 degrees", Quaternionf(0.25881905f, 0, 0, 0.96592583f) },
    };
    for (const auto& t : turns)
    {
        SCOPED_TRACE(t.name);
        Transform& transform = camera.GetGameObject().GetTransform();
        transform.SetPosition(Vector3f(1, 2, 3));
        transform.SetRotation(t.rotation);
        device.GetCullingParameters(camera, view, projection, separation);
        Matrix4x4f eyeToWorld;
        // The inverse of a view matrix maps the eye's origin into the world, so its last column is
        // the culling eye's world position.
        ASSERT_TRUE(Matrix4x4f::InvertAffine(view, eyeToWorld));
        const Vector3f eye(eyeToWorld.Get(0, 3), eyeToWorld.Get(1, 3), eyeToWorld.Get(2, 3));
        // Forward is +z turned by the camera's rotation. At 90 degrees about y it becomes +x, so
        // the eye is expected at (1 - 0.0554, 2, 3) = (0.9446, 2, 3).
        const Vector3f expected = Vector3f(1, 2, 3) - RotateVectorByQuat(t.rotation, Vector3f(0, 0, 1)) * d;
        EXPECT_NEAR(eye.x, expected.x, 1e-4f);
        EXPECT_NEAR(eye.y, expected.y, 1e-4f);
        EXPECT_NEAR(eye.z, expected.z, 1e-4f);
    }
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
    // In the last case the scale first turns the whole rectangle into 0.5 x 0.5, and the split
    // then halves the width to 0.25 and adds 0.5 to x. The right eye therefore still starts at the
    // middle of the texture: the scale shrinks the image, not the half it lies in.
    const Case cases[] = {
        { "left half", 0, 0, 1.0f, { 0.0f, 0.0f, 0.5f, 1.0f } },
        { "right half", 1, 0, 1.0f, { 0.5f, 0.0f, 0.5f, 1.0f } },
        { "stereo mode 1 keeps it whole", 1, 1, 1.0f, whole },
        { "viewport scale 0.5 halves the rectangle first", 1, 0, 0.5f, { 0.5f, 0.0f, 0.25f, 0.5f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The scale stays on the device from one case to the next, so each case sets its own. No
        // eye has begun here; during one the call would be refused.
        device.SetRenderViewportScale(c.viewportScale);
        const Rectf r = device.EyeViewport(whole, c.eye, c.stereoMode, kVRLayoutDoubleWide);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}

// A pass hands over the camera's viewport during an eye: the shaders' eye viewport follows it
// (scale, then offset); outside an eye the hand-over changes nothing.
TEST_F(VRStereo, AViewportHandedOverDuringAnEyeBecomesTheEyesViewport)
{
    VRDevice& vr = MakeActiveDevice();
    Camera& camera = MakeCamera();
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_StereoScaleOffset", &index));
    // The pointer is fetched once and read again after later calls, so the test relies on it
    // pointing at the device's live values and not at a copy.
    const float* eyeViewport = device.GetBuiltinParamValues().GetVector(index);
    vr.BeginEye(&camera, 0, 0);
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.125f, 0.5f, 0.75f)); // a script moves the camera meanwhile
    vr.SetViewport(camera.GetNormalizedViewportRect());
    // The shader vector holds width and height before x and y, so the rectangle (0.25, 0.125, 0.5,
    // 0.75) reads back as (0.5, 0.75, 0.25, 0.125).
    EXPECT_EQ(std::vector<float>(eyeViewport, eyeViewport + 4), (std::vector<float>{ 0.5f, 0.75f, 0.25f, 0.125f }));
    vr.EndEye(&camera, 0, true);
    vr.SetViewport(Rectf(0, 0, 1, 1));
    // The whole rectangle handed over after EndEye would have made this 1. The 0.5 left from the
    // eye shows that it was ignored.
    EXPECT_EQ(eyeViewport[0], 0.5f) << "no eye: nothing handed";
}

// The shaders' eye index during an eye: 1 for the right eye only; the centre eye reads as the
// left, and the end of an eye puts it back to 0.
TEST_F(VRStereo, TheShadersEyeIndexIsOneForTheRightEyeAlone)
{
    VRDevice& vr = MakeActiveDevice();
    Camera& camera = MakeCamera();
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_StereoEyeIndex", &index));
    const float* eyeIndex = device.GetBuiltinParamValues().GetVector(index);
    // The right eye is the case that proves the pointer follows the device, since the value
    // expected for the other two equals the resting value 0.
    const struct
    {
        int eye;
        float value;
    } cases[] = { { 1, 1.0f }, { 2, 0.0f }, { 0, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.eye);
        vr.BeginEye(&camera, c.eye, 0);
        EXPECT_EQ(c.value, eyeIndex[0]);
        vr.EndEye(&camera, c.eye, true);
        EXPECT_EQ(0.0f, eyeIndex[0]);
    }
}

TEST_F(VRStereo, TheFirstEyeOfAFrameTellsTheImplementationAndRenderingLocksTheViewportScale)
{
    VRDevice& device = MakeActiveDevice();
    Camera& camera = MakeCamera();
    // Drops whatever was recorded up to here, so that the exact lists compared below hold only
    // what this frame's two eyes cause.
    state.events.clear();
    state.renderEvents.clear();
    device.BeginEye(&camera, 0, 0);
    EXPECT_EQ(device.GetCurrentEye(), 0);
    LogCapture log;
    // A change in the middle of an eye is refused with a logged message and the scale keeps its
    // value of 1, so both eyes of a frame are drawn at the same size.
    device.SetRenderViewportScale(0.5f);
    EXPECT_TRUE(log.Contains("Cannot change renderViewportScale while cameras are rendering!"));
    EXPECT_FLOAT_EQ(device.GetRenderViewportScale(), 1.0f);
    device.EndEye(&camera, 0, true);
    device.BeginEye(&camera, 1, 0);
    device.EndEye(&camera, 1, true);
    EXPECT_EQ(state.Codes(), (std::vector<int32_t>{ kVREventRenderViewportScale, kVREventFirstEyeOfFrame })) << "once per frame";
    // The scale and first-eye events come from the start of the frame's first eye. The second eye
    // adds nothing but its own end event, hence two end events in a row.
    EXPECT_EQ(state.renderEvents, (std::vector<int32_t>{ kVRRenderEventViewportScale, kVRRenderEventFirstEyeFrameIndex, kVRRenderEventEndEye,
                                                         kVRRenderEventEndEye }));
    EXPECT_EQ(device.GetCurrentEye(), -1);
    // EndRendering is what lifts the lock on the viewport scale; the same call that was refused
    // during the eye succeeds after it.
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
        Vector2f sourceMin, sourceMax, destinationMin, destinationMax;
    };
    // A square eye goes onto a 1920 x 1080 screen. With the letterbox its height fills the screen
    // and its width takes 1080 / 1920 = 0.5625, leaving (1 - 0.5625) / 2 = 0.21875 on each side.
    // When cropped, the width fills the screen and only 0.5625 of the source height is used, from
    // 0.21875 to 0.78125.
    const Case cases[] = {
        { "letterbox: a narrower destination, centred", true, { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.21875f, 0.0f }, { 0.78125f, 1.0f } },
        { "filled: the source height cropped around the centre", false, { 0.0f, 0.21875f }, { 1.0f, 0.78125f }, { 0.0f, 0.0f }, { 1.0f, 1.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector2f sourceMin, sourceMax, destinationMin, destinationMax;
        FitRectangles(Vector2f(1024.0f, 1024.0f), Rectf{ 0.0f, 0.0f, 1.0f, 1.0f }, Vector2f(1920.0f, 1080.0f), Rectf{ 0.0f, 0.0f, 1.0f, 1.0f }, c.letterbox,
                      sourceMin, sourceMax, destinationMin, destinationMax);
        EXPECT_NEAR(sourceMin.x, c.sourceMin.x, 1e-5f);
        EXPECT_NEAR(sourceMin.y, c.sourceMin.y, 1e-5f);
        EXPECT_NEAR(sourceMax.x, c.sourceMax.x, 1e-5f);
        EXPECT_NEAR(sourceMax.y, c.sourceMax.y, 1e-5f);
        EXPECT_NEAR(destinationMin.x, c.destinationMin.x, 1e-5f);
        EXPECT_NEAR(destinationMin.y, c.destinationMin.y, 1e-5f);
        EXPECT_NEAR(destinationMax.x, c.destinationMax.x, 1e-5f);
        EXPECT_NEAR(destinationMax.y, c.destinationMax.y, 1e-5f);
    }
}
} // namespace

// ---- The mirror and the eye texture copies as they draw
namespace vrmirrordrawing_tests
{
// One textured quad as the device received it: its target, its texture and the extent of its
// positions and texture coordinates.
struct Quad
{
    // Only compared by address with the surface a test expects; the quad does not own it.
    RenderSurfaceBase* target = nullptr;
    TextureID texture = 0;
    // The extents start inside out, the minima huge and the maxima hugely negative, so the first
    // vertex sets both ends.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    float u0 = 1e9f, v0 = 1e9f, u1 = -1e9f, v1 = -1e9f;
};

// Rebuilds each quad from the separate calls that make it up. Binding a target or setting shaders
// only remembers the current target or texture, ImmBegin copies both into a new quad, the vertices
// widen its extents, and ImmEnd stores it. State that changes after ImmBegin therefore no longer
// affects that quad.
class QuadDevice : public shadertest::ProgramDevice
{
public:
    QuadDevice() : ProgramDevice(kRendererNone) {}
    void SetShadersMainThread(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extra) override
    {
        ProgramDevice::SetShadersMainThread(pass, sheet, extra);
        const int index = sheet != nullptr ? sheet->FindPropertyIndex(FastPropertyName("_MainTex"), kShaderPropTexture) : -1;
        // A missing sheet or a sheet without _MainTex sets the texture to 0, so a later quad
        // cannot seem to use the texture of an earlier draw.
        m_Texture = index >= 0 ? sheet->GetTextureValue(index).binding.textureID : 0;
    }
    void ApplyRenderTargets(const RenderTargetBinding& binding) override
    {
        ProgramDevice::ApplyRenderTargets(binding);
        // A binding without colour surfaces leaves a null target, not the one bound before.
        m_Target = binding.colorCount > 0 ? binding.color[0] : nullptr;
    }
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        ProgramDevice::Clear(flags, color, depth, stencil);
        // Only a clear whose flags are exactly 7 is listed, with the target bound at that moment.
        // Other clears still reach the base class but leave no entry here.
        if (flags == 7)
            clearTargets.push_back(m_Target);
    }
    void ImmBegin(PrimitiveTopology, uint32_t) override { m_Quad = Quad{ m_Target, m_Texture }; }
    void ImmTexCoordAll(float x, float y, float) override
    {
        // The coordinate stays current until the next call, as in immediate mode generally, so it
        // has to be set before the vertex it belongs to.
        m_U = x;
        m_V = y;
    }
    void ImmVertex(float x, float y, float) override
    {
        m_Quad.x0 = std::min(m_Quad.x0, x), m_Quad.x1 = std::max(m_Quad.x1, x);
        m_Quad.y0 = std::min(m_Quad.y0, y), m_Quad.y1 = std::max(m_Quad.y1, y);
        m_Quad.u0 = std::min(m_Quad.u0, m_U), m_Quad.u1 = std::max(m_Quad.u1, m_U);
        m_Quad.v0 = std::min(m_Quad.v0, m_V), m_Quad.v1 = std::max(m_Quad.v1, m_V);
    }
    void ImmEnd() override { quads.push_back(m_Quad); }

    std::vector<Quad> quads;
    std::vector<RenderSurfaceBase*> clearTargets;

private:
    RenderSurfaceBase* m_Target = nullptr;
    TextureID m_Texture = 0;
    Quad m_Quad;
    float m_U = 0.0f, m_V = 0.0f;
};

// The fixed 16:9 size is what the mirror tests' 0.5625 and 0.21875 come from; another size would
// change those expectations.
class PhoneScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1920; }
    int32_t GetHeight() const override { return 1080; }
};

// The recording device with the engine's copy shaders and a 1920 x 1080 screen.
class VRMirrorDrawing : public testing::Test
{
protected:
    // The screen manager is installed globally, so the destructor has to take it down again or it
    // would still be there for the tests that follow.
    VRMirrorDrawing() : environment(device, objects) { SetScreenManager(new PhoneScreen()); }
    ~VRMirrorDrawing() override { DestroyScreenManager(); }

    // Eye textures of 1024 x 1024 per eye: the cameras render in the requested layout, the
    // device takes the supported one.
    void Build(int32_t requested, int32_t supported)
    {
        // When the two layouts differ, the manager keeps intermediate textures in the requested
        // layout for the cameras beside the device's own in the supported one. When they are
        // equal, the cameras' textures are already in the device's layout.
        runtime.supportedLayouts = supported;
        runtime.eyeTextureWidth = 1024;
        runtime.eyeTextureHeight = 1024;
        runtime.eyeTextureSetCount = 1;
        runtime.eyeTextureFlags = kVREyeFlagNoWidthRounding;
        manager.Configure(requested, false, 1);
        manager.CopyRuntimeConfig(runtime);
        ASSERT_TRUE(manager.Build(1.0f));
        manager.SelectSet(0);
        // Empties only the quads, so that a test counts just its own draws. The list of clears is
        // kept because a test checks the clears made during the build.
        device.quads.clear();
    }
    // The rectangles come as origin and size while a quad holds its two extreme corners, so the
    // far corner is compared with origin plus size.
    static void ExpectQuad(const Quad& q, RenderSurfaceBase* target, const RenderTexture* texture, const Rectf& positions, const Rectf& coordinates)
    {
        EXPECT_EQ(q.target, target);
        EXPECT_EQ(q.texture, texture->GetTextureID());
        EXPECT_NEAR(q.x0, positions.x, 1e-4f);
        EXPECT_NEAR(q.y0, positions.y, 1e-4f);
        EXPECT_NEAR(q.x1, positions.x + positions.width, 1e-4f);
        EXPECT_NEAR(q.y1, positions.y + positions.height, 1e-4f);
        EXPECT_NEAR(q.u0, coordinates.x, 1e-4f);
        EXPECT_NEAR(q.v0, coordinates.y, 1e-4f);
        EXPECT_NEAR(q.u1, coordinates.x + coordinates.width, 1e-4f);
        EXPECT_NEAR(q.v1, coordinates.y + coordinates.height, 1e-4f);
    }

    // The order of these members matters: the environment is built from the device and the
    // objects, so they must be declared before it. Destruction runs the other way, with the
    // texture manager going first while the device still exists.
    QuadDevice device;
    shadertest::Objects objects;
    blittest::BlitEnvironment environment;
    VRDeviceRuntime runtime{};
    VREyeTextureManager manager;
};

// On the back buffer each eye is one quad: the image fitted into its part of the screen, as a
// letterbox or cropped to fill it, from the eye's own texture or its half of the shared one.
TEST_F(VRMirrorDrawing, EachModeDrawsItsEyesIntoTheirPartOfTheScreen)
{
    const Rectf whole{ 0.0f, 0.0f, 1.0f, 1.0f };
    Build(kVRLayoutSeparate, kVRLayoutSeparate);
    RenderSurfaceBase* screen = device.GetBackBufferColor();
    // Mode 1 shows the left eye, and option 1 asks for the letterbox: the whole image between x =
    // 0.21875 and 0.78125.
    Mirror(manager, runtime, 1, 1, whole, whole, nullptr);
    ASSERT_EQ(device.quads.size(), 1u);
    ExpectQuad(device.quads[0], screen, manager.GetEyeTexture(0), Rectf{ 0.21875f, 0.0f, 0.5625f, 1.0f }, whole);

    device.quads.clear();
    // Mode 2 shows the right eye, and option 0 crops: the full screen shows the middle 0.5625 of
    // the image's height.
    Mirror(manager, runtime, 2, 0, whole, whole, nullptr);
    ASSERT_EQ(device.quads.size(), 1u);
    ExpectQuad(device.quads[0], screen, manager.GetEyeTexture(1), whole, Rectf{ 0.0f, 0.21875f, 1.0f, 0.5625f });

    device.quads.clear();
    Mirror(manager, runtime, 0, 1, whole, whole, nullptr);
    EXPECT_TRUE(device.quads.empty()) << "mode 0 shows nothing";
    // The textures of one layout have to be released before the fixture builds another; the
    // surfaces and textures compared below belong to the new build.
    EXPECT_TRUE(manager.ReleaseAll());

    // Both halves of one double-wide texture, each letterboxed into its half of the screen.
    Build(kVRLayoutDoubleWide, kVRLayoutDoubleWide);
    Mirror(manager, runtime, 3, 1, Rectf{ 0.0f, 0.0f, 0.5f, 1.0f }, Rectf{ 0.5f, 0.0f, 0.5f, 1.0f }, nullptr);
    ASSERT_EQ(device.quads.size(), 2u);
    // Half the screen is 960 x 1080. A square eye fitted to its width is 960 / 1080 = 0.8889 of
    // the height, which is 1 / 1.125, and is centred with about 0.0556 left above and below.
    const float h = 1.0f / 1.125f; // the half screen is narrower than a square eye
    ExpectQuad(device.quads[0], screen, manager.GetEyeTexture(0), Rectf{ 0.0f, 0.5f - h * 0.5f, 0.5f, h }, Rectf{ 0.0f, 0.0f, 0.5f, 1.0f });
    ExpectQuad(device.quads[1], screen, manager.GetEyeTexture(0), Rectf{ 0.5f, 0.5f - h * 0.5f, 0.5f, h }, Rectf{ 0.5f, 0.0f, 0.5f, 1.0f });
}

// Cameras rendering a layout the device does not take: after rendering, the halves of the
// double-wide intermediate are drawn into the device's two eye textures, and two separate
// intermediates side by side into its double-wide one; every texture starts cleared.
TEST_F(VRMirrorDrawing, IntermediatesAreDrawnIntoTheDevicesLayout)
{
    const Rectf whole{ 0.0f, 0.0f, 1.0f, 1.0f };
    // Emptied before Build and not after it, because the clears being checked happen while the
    // textures are made.
    device.clearTargets.clear();
    Build(kVRLayoutDoubleWide, kVRLayoutSeparate);
    // The set and the intermediate belong to this build only, so the second half of the test
    // fetches its own after releasing and building again.
    const VREyeTextureSet& set = manager.GetSets()[0];
    RenderTexture* wide = manager.GetIntermediate().textures[0];
    for (RenderTexture* texture : { set.textures[0], set.textures[1], wide })
        EXPECT_NE(std::find(device.clearTargets.begin(), device.clearTargets.end(), texture->GetColorSurface()), device.clearTargets.end())
            << texture->GetName();
    manager.CopyToDeviceTextures();
    ASSERT_EQ(device.quads.size(), 2u);
    ExpectQuad(device.quads[0], set.textures[0]->GetColorSurface(), wide, whole, Rectf{ 0.0f, 0.0f, 0.5f, 1.0f });
    ExpectQuad(device.quads[1], set.textures[1]->GetColorSurface(), wide, whole, Rectf{ 0.5f, 0.0f, 0.5f, 1.0f });
    EXPECT_TRUE(manager.ReleaseAll());

    Build(kVRLayoutSeparate, kVRLayoutDoubleWide);
    const VREyeTextureSet& intermediate = manager.GetIntermediate();
    RenderTexture* target = manager.GetSets()[0].textures[0];
    // Build has just emptied the quads, so the two counted next are this copy's alone, one for
    // each eye.
    manager.CopyToDeviceTextures();
    ASSERT_EQ(device.quads.size(), 2u);
    ExpectQuad(device.quads[0], target->GetColorSurface(), intermediate.textures[0], Rectf{ 0.0f, 0.0f, 0.5f, 1.0f }, whole);
    ExpectQuad(device.quads[1], target->GetColorSurface(), intermediate.textures[1], Rectf{ 0.5f, 0.0f, 0.5f, 1.0f }, whole);
}
} // namespace vrmirrordrawing_tests

// ---- The distortion mirror
namespace vrdistortion_tests
{
bool s_Stale = false;
int32_t s_Builds = 0;

// An undistorted grid: positions equal their texture coordinates.
void BuildGrid(int32_t, int32_t columns, int32_t rows, float* positions, float* coordinates, uint16_t* indices)
{
    // Counts one build per eye and call, so preparing both meshes adds 2.
    ++s_Builds;
    int32_t out = 0;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < columns; ++k)
        {
            const int32_t n = i * columns + k;
            // Dividing by columns - 1 puts the last column at exactly 1, so the grid needs at
            // least two columns and, for the same reason, two rows.
            positions[n * 2] = coordinates[n * 2] = static_cast<float>(k) / static_cast<float>(columns - 1);
            positions[n * 2 + 1] = coordinates[n * 2 + 1] = static_cast<float>(i) / static_cast<float>(rows - 1);
            // A vertex closes the cell before it, so the first row and column add no triangles.
            // With 40 columns vertex 41 writes 41, 1, 0 and 0, 40, 41, the two triangles of the
            // first cell.
            if (i > 0 && k > 0)
                for (int32_t v : { n, n - columns, n - columns - 1, n - columns - 1, n - 1, n })
                    indices[out++] = static_cast<uint16_t>(v);
        }
}
bool TakeStale(void*)
{
    // Reading the flag also clears it, so one report is used up by the first question. A caller
    // has to ask once and apply the answer to both eyes; asking for each eye would rebuild only
    // the first.
    const bool stale = s_Stale;
    s_Stale = false;
    return stale;
}

TEST(VRDistortion, EachEyeGetsAGridOnItsHalfRebuiltOnlyWhenStale)
{
    cameratest::EnsureCameraObjectModel();
    VRDeviceRuntime runtime{};
    runtime.mirrorMode = 4;
    runtime.buildDistortionMesh = &BuildGrid;
    runtime.distortionMeshesStale = &TakeStale;
    s_Builds = 0;
    s_Stale = false;
    VRDistortionResources resources;
    PrepareDistortion(resources, runtime);
    ASSERT_NE(resources.GetMaterial(), nullptr);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        SCOPED_TRACE(eye);
        Mesh* mesh = resources.GetMesh(eye);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(core::string(mesh->GetName()), core::string("DistortMesh"));
        // The grid is 40 x 40 vertices. Its 39 x 39 cells of two triangles give 39 * 39 * 6 = 9126
        // indices.
        EXPECT_EQ(mesh->GetVertexCount(), 1600u);
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        mesh->GetTriangles(triangles, 0);
        EXPECT_EQ(triangles.size(), 9126u) << "39 x 39 x 2 triangles";
        dynamic_array<Vector3f> vertices(kMemTempAlloc);
        mesh->GetVertices(vertices);
        float lowest = 1.0f, highest = 0.0f;
        for (const Vector3f& v : vertices)
        {
            lowest = std::min(lowest, v.x);
            highest = std::max(highest, v.x);
        }
        // The callback's positions run from 0 to 1 for both eyes. PrepareDistortion squeezes them
        // into the eye's half, so the left mesh ends at 0.5 where the right one begins.
        EXPECT_FLOAT_EQ(lowest, eye == 0 ? 0.0f : 0.5f);
        EXPECT_FLOAT_EQ(highest, eye == 0 ? 0.5f : 1.0f);
    }
    // Instance ids are kept instead of pointers, because a new mesh could be given the address of
    // a freed one and look unchanged.
    const int32_t first[2] = { resources.GetMesh(0)->GetInstanceID(), resources.GetMesh(1)->GetInstanceID() };
    PrepareDistortion(resources, runtime);
    EXPECT_EQ(s_Builds, 2) << "kept while not stale";
    EXPECT_EQ(resources.GetMesh(0)->GetInstanceID(), first[0]);
    // One stale report is enough for both meshes: the count goes from 2 to 4 and both ids change.
    s_Stale = true;
    PrepareDistortion(resources, runtime);
    EXPECT_EQ(s_Builds, 4) << "both rebuilt after the runtime reports them stale";
    EXPECT_NE(resources.GetMesh(0)->GetInstanceID(), first[0]);
    EXPECT_NE(resources.GetMesh(1)->GetInstanceID(), first[1]);
}
} // namespace vrdistortion_tests

// ---- The occlusion mesh
namespace vrocclusion_tests
{
int32_t s_Before = 0, s_Meshes = 0;
void BeforeOcclusion(int32_t) { ++s_Before; }
void OcclusionMesh(int32_t, const float** vertices, const uint16_t** indices, int32_t* count)
{
    // The arrays are static because the caller receives only pointers to them and reads them after
    // this function has returned.
    static const float kVertices[] = { 0.0f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f };
    static const uint16_t kIndices[] = { 0, 1, 2 };
    ++s_Meshes;
    *vertices = kVertices;
    *indices = kIndices;
    *count = 3;
}

class VROcclusion : public vrtest::VRFixture
{
};

TEST_F(VROcclusion, OnlyTheEyesOwnViewportGetsTheMesh)
{
    struct Case
    {
        const char* name;
        bool runtimeViewport;
        float viewportScale;
        Rectf rect;
        bool inEye;
        bool expected;
    };
    // A rectangle counts as the eye's own only if it agrees within 1e-6, so a height of 1.00001,
    // off by 1e-5, gets no mesh. Normally it is compared with the scaled whole viewport; if the
    // runtime provides a viewport, with that one.
    const Case cases[] = {
        { "the whole eye", false, 1.0f, { 0.0f, 0.0f, 1.0f, 1.0f }, true, true },
        { "the scaled eye", false, 0.5f, { 0.0f, 0.0f, 0.5f, 0.5f }, true, true },
        { "off by more than 1e-6", false, 1.0f, { 0.0f, 0.0f, 1.0f, 1.00001f }, true, false },
        { "outside an eye", false, 1.0f, { 0.0f, 0.0f, 1.0f, 1.0f }, false, false },
        { "the runtime's eye viewport", true, 1.0f, { 0.1f, 0.2f, 0.3f, 0.4f }, true, true },
    };
    state.runtime.beforeOcclusionMesh = &BeforeOcclusion;
    state.runtime.occlusionMesh = &OcclusionMesh;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state.runtime.providesEyeViewport = c.runtimeViewport ? 1 : 0;
        // Filled in for each case, though only the last one sets the flag. The others still expect
        // the plain viewport, which shows that the flag decides and not the values.
        state.runtime.eyeViewport[0] = 0.1f;
        state.runtime.eyeViewport[1] = 0.2f;
        state.runtime.eyeViewport[2] = 0.3f;
        state.runtime.eyeViewport[3] = 0.4f;
        VRDevice& device = MakeActiveDevice();
        // Has to come before BeginEye, since the scale is locked once an eye is being rendered.
        device.SetRenderViewportScale(c.viewportScale);
        if (c.inEye)
            device.BeginEye(nullptr, 0, 0);
        // Reset after the eye has begun, so the counts cover only the match query and the draw. A
        // rectangle that does not match must reach neither callback.
        s_Before = s_Meshes = 0;
        EXPECT_EQ(device.OcclusionRectMatches(c.rect), c.expected);
        device.DrawOcclusionMesh(c.rect);
        EXPECT_EQ(s_Before, c.expected ? 1 : 0);
        EXPECT_EQ(s_Meshes, c.expected ? 1 : 0);
        if (c.inEye)
            device.EndEye(nullptr, 0, true);
        // Lifts the lock on the viewport scale, without which the next case could not set its own.
        device.EndRendering();
    }
}

// The occlusion mesh as a frame draws it: a stereo camera clears each eye and then the device
// implementation is asked for that eye's mesh, left then right.
std::vector<int32_t> s_EyesAsked, s_ClearsSeen;
void RecordOcclusionMesh(int32_t eye, const float** vertices, const uint16_t** indices, int32_t* count)
{
    s_EyesAsked.push_back(eye);
    // Entry i of both lists belongs to the same request, so the number of clears made before each
    // eye's mesh can be compared. The cast requires the main graphics device to be a VRTestDevice,
    // which limits this callback to tests running on one.
    s_ClearsSeen.push_back(static_cast<vrtest::VRTestDevice*>(GetMainGfxDevice())->Count("Clear"));
    OcclusionMesh(eye, vertices, indices, count);
}

TEST_F(VROcclusion, EachEyeOfAStereoCameraGetsItsMeshAfterItsClear)
{
    state.runtime.supportedLayouts = kVRLayoutSeparate;
    state.runtime.eyeTextureWidth = 16;
    state.runtime.eyeTextureHeight = 8;
    state.runtime.eyeTextureSetCount = 1;
    state.runtime.occlusionMesh = &RecordOcclusionMesh;
    VRDevice& vr = MakeActiveDevice();
    ASSERT_TRUE(VRDeviceRendersStereo());
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0.0f);
    ASSERT_TRUE(camera.GetStereoEnabled());
    s_EyesAsked.clear();
    s_ClearsSeen.clear();
    vr.BeginFrame();
    // Taken just before rendering, so clears from setting up the device or the frame cannot pass
    // for the left eye's.
    const int32_t clearsBefore = device.Count("Clear");
    GetCameraManager().RenderCameras(0);
    vr.EndRendering();
    ASSERT_EQ(s_EyesAsked, (std::vector<int32_t>{ 0, 1 }));
    // Both comparisons are strict: at least one clear must fall between this count and the left
    // eye's request, and another between the two requests.
    EXPECT_GT(s_ClearsSeen[0], clearsBefore) << "the left eye was cleared first";
    EXPECT_GT(s_ClearsSeen[1], s_ClearsSeen[0]) << "and so was the right eye";
}
} // namespace vrocclusion_tests

// ---- After a stereo camera rendered
namespace vrafterrender_tests
{
using vrmirrordrawing_tests::Quad;
using vrmirrordrawing_tests::QuadDevice;

// The VR test definition over the quad-recording device, with the engine's copy shaders.
class VRAfterCameraRender : public vrtest::VRFixture
{
protected:
    void SetUp() override
    {
        vrtest::VRFixture::SetUp();
        // Held by pointer because it must be created after the base SetUp, while a plain member
        // would be built before it. TearDown undoes this in reverse, dropping the environment
        // before the base fixture goes.
        environment = std::make_unique<blittest::BlitEnvironment>(quads, objects);
        state.runtime.supportedLayouts = kVRLayoutSeparate;
        state.runtime.eyeTextureWidth = 16;
        state.runtime.eyeTextureHeight = 8;
        state.runtime.eyeTextureSetCount = 1;
    }
    void TearDown() override
    {
        environment.reset();
        vrtest::VRFixture::TearDown();
    }
    // The eyes whose end the implementation heard of, in order.
    std::vector<intptr_t> EndedEyes() const
    {
        std::vector<intptr_t> ended;
        // renderEvents and renderEventData run in parallel, the second holding the eye index for
        // an end event. A test that empties one must empty the other, or the indices no longer
        // match.
        for (size_t i = 0; i < state.renderEvents.size(); ++i)
            if (state.renderEvents[i] == kVRRenderEventEndEye)
                ended.push_back(state.renderEventData[i]);
        return ended;
    }

    QuadDevice quads;
    shadertest::Objects objects;
    std::unique_ptr<blittest::BlitEnvironment> environment;
};

// A camera mirroring the headset renders the left eye alone; afterwards both eye textures are
// drawn side by side into its own target and the right eye is ended too. A camera of the left
// eye alone draws nothing more and ends only the eye it rendered.
TEST_F(VRAfterCameraRender, AMirroringCameraShowsBothEyesOnItsTarget)
{
    const struct
    {
        const char* name;
        bool mirror;
        int32_t targetEye;
        std::vector<intptr_t> ended;
    } cases[] = { { "stereo mirror mode", true, 3, { 0, 1 } }, { "the left eye alone", false, 1, { 0 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VRDevice& vr = MakeActiveDevice();
        cameratest::CameraObjects cameras;
        Camera& camera = cameras.Make(0.0f);
        camera.SetTargetEye(c.targetEye);
        camera.SetStereoMirrorMode(c.mirror);
        ASSERT_TRUE(camera.GetStereoEnabled());
        vr.BeginFrame();
        state.renderEvents.clear();
        state.renderEventData.clear();
        quads.quads.clear();
        GetCameraManager().RenderCameras(0);
        vr.EndRendering();
        EXPECT_EQ(EndedEyes(), c.ended);
        std::vector<Quad> shown;
        // Quads drawn into other surfaces are left out; only what reaches the back buffer, the
        // camera's own target here, counts as shown.
        for (const Quad& q : quads.quads)
            if (q.target == quads.GetBackBufferColor())
                shown.push_back(q);
        if (!c.mirror)
        {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 2u);
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            SCOPED_TRACE(eye);
            EXPECT_EQ(shown[eye].texture, vr.GetEyeTexture(eye)->GetTextureID());
            // Each eye fills its half of the target from its whole texture: eye 1 covers x from
            // 0.5 to 1 while u still runs from 0 to 1.
            EXPECT_FLOAT_EQ(shown[eye].x0, eye * 0.5f);
            EXPECT_FLOAT_EQ(shown[eye].x1, eye * 0.5f + 0.5f);
            EXPECT_FLOAT_EQ(shown[eye].u0, 0.0f);
            EXPECT_FLOAT_EQ(shown[eye].u1, 1.0f);
        }
    }
}

// A change of the quality level's anti-aliasing makes the eye textures again at the next frame,
// but only while the cameras render straight into them (target mode 4): through intermediate eye
// textures, or outside a stack, the eye textures stay. A device that cannot resolve takes every
// level as one sample: its textures, made single-sampled, stay too.
TEST_F(VRAfterCameraRender, EyeTexturesFollowTheAntiAliasingOnlyWhenCamerasRenderIntoThem)
{
    const struct
    {
        const char* name;
        bool inStack;
        int32_t targetMode;
        bool autoResolve;
        bool remade;
    } cases[] = { { "into the eye textures", true, kCameraTargetStereoEyeTextures, true, true },
                  { "through intermediates", true, kCameraTargetStereoIntermediate, true, false },
                  { "outside a stack", false, 0, true, false },
                  { "a device that clamps the count to one sample", true, kCameraTargetStereoEyeTextures, false, false } };
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // The capabilities are global, so the value is saved here and put back after the loop for the
    // tests that follow.
    const bool savedResolve = caps.hasMultiSampleAutoResolve;
    QualitySettings* quality = Object::Produce<QualitySettings>();
    QualitySetting level;
    level.antiAliasing = 4;
    quality->m_QualitySettings.push_back(level);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.hasMultiSampleAutoResolve = c.autoResolve;
        // The device comes up with no quality settings, and the level with 4 samples is installed
        // only afterwards. That order is what makes the setting differ from the one the eye
        // textures were made with.
        SetGameManager(kQualitySettingsSlot, nullptr);
        VRDevice& vr = MakeActiveDevice();
        SetGameManager(kQualitySettingsSlot, quality);
        cameratest::CameraObjects cameras;
        Camera& camera = cameras.Make(0.0f);
        vr.BeginFrame();
        ASSERT_NE(vr.GetEyeTexture(0), nullptr);
        const int32_t before = vr.GetEyeTexture(0)->GetInstanceID();
        CameraStackRenderingState stack;
        stack.targetMode = c.targetMode;
        // Outside a stack the state is never handed over, so its target mode has no effect.
        if (c.inStack)
            GetCameraManager().SetCurrentCamera(&camera, &stack);
        vr.AfterCameraRender(&camera);
        // The camera manager was given a pointer to a local stack state, so it has to be cleared
        // before this iteration ends.
        GetCameraManager().SetCurrentCamera(nullptr, nullptr);
        vr.EndRendering();
        // AfterCameraRender only notes the change. The textures are made again when the next frame
        // begins, so the ids can be compared only after a second BeginFrame.
        vr.BeginFrame();
        ASSERT_NE(vr.GetEyeTexture(0), nullptr);
        EXPECT_EQ(vr.GetEyeTexture(0)->GetInstanceID() != before, c.remade);
        vr.EndRendering();
    }
    caps.hasMultiSampleAutoResolve = savedResolve;
    // The slot is emptied before the object is destroyed, so the global table does not keep a
    // pointer to freed memory.
    SetGameManager(kQualitySettingsSlot, nullptr);
    Object::DestroyAndFree(quality);
}
// The mirror shows an eye on the screen once the eyes are complete: outside a stack, or at a
// stack's last camera; a stack still at an earlier camera shows nothing yet.
TEST_F(VRAfterCameraRender, TheMirrorWaitsForTheStacksLastCamera)
{
    const struct
    {
        const char* name;
        bool inStack;
        bool atLastCamera;
        size_t quads;
    } cases[] = { { "outside a stack", false, false, 1 }, { "at the stack's last camera", true, true, 1 }, { "before the last camera", true, false, 0 } };
    state.runtime.mirrorMode = 1;
    state.runtime.mirrorOption = 1;
    // A local object installs and removes the screen, so the removal also happens when a failing
    // ASSERT returns from the test early.
    struct Screen
    {
        Screen() { SetScreenManager(new vrmirrordrawing_tests::PhoneScreen()); }
        ~Screen() { DestroyScreenManager(); }
    } screen;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        VRDevice& vr = MakeActiveDevice();
        cameratest::CameraObjects cameras;
        Camera& first = cameras.Make(0.0f);
        Camera& last = cameras.Make(1.0f);
        vr.BeginFrame();
        CameraStackRenderingState stack;
        // The stack names its cameras by instance id. The mirror draws when the current one equals
        // the last one, so the middle case passes and the third, still at the first camera, draws
        // nothing.
        stack.currentCamera = c.atLastCamera ? last.GetInstanceID() : first.GetInstanceID();
        stack.lastCamera = last.GetInstanceID();
        if (c.inStack)
            GetCameraManager().SetCurrentCamera(c.atLastCamera ? &last : &first, &stack);
        quads.quads.clear();
        vr.BlitEyeTexturesToScreen(nullptr);
        // Cleared before the assertion below, which returns at once on failure; the manager would
        // otherwise be left pointing at a stack that no longer exists.
        GetCameraManager().SetCurrentCamera(nullptr, nullptr);
        vr.EndRendering();
        ASSERT_EQ(quads.quads.size(), c.quads);
        if (c.quads != 0)
        {
            EXPECT_EQ(quads.quads[0].target, quads.GetBackBufferColor());
            EXPECT_EQ(quads.quads[0].texture, vr.GetEyeTexture(0)->GetTextureID());
        }
    }
}
} // namespace vrafterrender_tests
