#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/VR/Testing/TestVRDefinition.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRMirror.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// ---- The distortion mirror
namespace vrdistortion_tests
{
bool s_Stale = false;
int32_t s_Builds = 0;

// An undistorted grid: positions equal their texture coordinates.
void BuildGrid(int32_t, int32_t columns, int32_t rows, float* positions, float* coordinates, uint16_t* indices)
{
    ++s_Builds;
    int32_t out = 0;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t k = 0; k < columns; ++k)
        {
            const int32_t n = i * columns + k;
            positions[n * 2] = coordinates[n * 2] = static_cast<float>(k) / static_cast<float>(columns - 1);
            positions[n * 2 + 1] = coordinates[n * 2 + 1] = static_cast<float>(i) / static_cast<float>(rows - 1);
            if (i > 0 && k > 0)
                for (int32_t v : { n, n - columns, n - columns - 1, n - columns - 1, n - 1, n })
                    indices[out++] = static_cast<uint16_t>(v);
        }
}
bool TakeStale(void*)
{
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
    resources.Prepare(runtime);
    ASSERT_NE(resources.GetMaterial(), nullptr);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        SCOPED_TRACE(eye);
        Mesh* mesh = resources.GetMesh(eye);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(core::string(mesh->GetName()), core::string("DistortMesh"));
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
        EXPECT_FLOAT_EQ(lowest, eye == 0 ? 0.0f : 0.5f);
        EXPECT_FLOAT_EQ(highest, eye == 0 ? 0.5f : 1.0f);
    }
    const int32_t first[2] = { resources.GetMesh(0)->GetInstanceID(), resources.GetMesh(1)->GetInstanceID() };
    resources.Prepare(runtime);
    EXPECT_EQ(s_Builds, 2) << "kept while not stale";
    EXPECT_EQ(resources.GetMesh(0)->GetInstanceID(), first[0]);
    s_Stale = true;
    resources.Prepare(runtime);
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
        state.runtime.eyeViewport[0] = 0.1f;
        state.runtime.eyeViewport[1] = 0.2f;
        state.runtime.eyeViewport[2] = 0.3f;
        state.runtime.eyeViewport[3] = 0.4f;
        VRDevice& device = MakeActiveDevice();
        device.SetRenderViewportScale(c.viewportScale);
        if (c.inEye)
            device.BeginEye(nullptr, 0, 0);
        s_Before = s_Meshes = 0;
        EXPECT_EQ(device.OcclusionRectMatches(c.rect), c.expected);
        device.DrawOcclusionMesh(c.rect);
        EXPECT_EQ(s_Before, c.expected ? 1 : 0);
        EXPECT_EQ(s_Meshes, c.expected ? 1 : 0);
        if (c.inEye)
            device.EndEye(nullptr, 0);
        device.EndRendering();
    }
}
} // namespace vrocclusion_tests
