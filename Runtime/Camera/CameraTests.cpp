/*
 * Tests the camera's settings and what it derives from them: clears, validity, rendering path,
 * pixel rectangles, matrices, target size and stored form. Many tests run a table of cases,
 * changing a setting and then reading the derived value back through another method. Scopes supply
 * the screen and the VR device, and the tests that store or produce objects call
 * EnsureCameraObjectModel first. Graphics capabilities and screen services are global, so the
 * validity test restores them between cases.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/TestVRDevice.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace cameratest;

ORVEX_TEST_CLASS_REGISTRATION(RegisterTestCameraClasses);

// A depth clear drops the lowest bit of the full clear: 7 becomes 6. A flag value outside the
// known ones, 99, clears nothing.
TEST(Camera, ClearFlagsGiveTheDeviceClears)
{
    struct Case
    {
        uint32_t clearFlags;
        uint32_t device;
    };
    // Skybox clears like a solid colour until there is a skybox to draw.
    const Case cases[] = { { kCameraClearSkybox, 7 }, { kCameraClearSolidColor, 7 }, { kCameraClearDepth, 6 }, { kCameraClearNothing, 0 }, { 99, 0 } };
    Camera camera(kMemDefault);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clearFlags);
        camera.SetClearFlags(c.clearFlags);
        EXPECT_EQ(camera.GetDeviceClearFlags(), c.device);
    }
}

TEST(Camera, NewAndResetCamerasTakeTheDefaults)
{
    Camera camera(kMemDefault);
    // The first pass checks a new camera, then changes the background, field of view and target
    // eye and resets; the second pass finds the defaults again only if the reset undid those
    // changes.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "new" : "reset");
        const ColorRGBA& background = camera.GetBackgroundColor();
        EXPECT_FLOAT_EQ(background.r, 49.0f / 255.0f);
        EXPECT_FLOAT_EQ(background.g, 77.0f / 255.0f);
        EXPECT_FLOAT_EQ(background.b, 121.0f / 255.0f);
        EXPECT_EQ(background.a, 0.0f);
        EXPECT_EQ(camera.GetClearFlags(), static_cast<uint32_t>(kCameraClearSkybox));
        EXPECT_EQ(camera.GetFieldOfView(), 60.0f);
        EXPECT_EQ(camera.GetNear(), 0.3f);
        EXPECT_EQ(camera.GetFar(), 1000.0f);
        EXPECT_EQ(camera.GetOrthographicSize(), 5.0f);
        EXPECT_TRUE(camera.GetNormalizedViewportRect() == Rectf(0, 0, 1, 1));
        EXPECT_EQ(camera.GetTargetEye(), 3);
        EXPECT_EQ(camera.GetRenderingPath(), -1);
        EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
        EXPECT_TRUE(camera.GetHDR());
        EXPECT_TRUE(camera.IsValidToRender());
        camera.SetBackgroundColor(ColorRGBA(1, 1, 1, 1));
        camera.SetFieldOfView(10.0f);
        camera.SetTargetEye(0);
        camera.ResetToDefaults();
    }
}

TEST(Camera, ValidityClampsPathsAndAspect)
{
    ScopedScreen screen(800, 600);
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // The capabilities are shared by the whole process. The copy is written back after each case,
    // so a switched-off rendering path does not reach the next one.
    const GraphicsCaps saved = caps;
    struct Case
    {
        const char* name;
        // Plain function pointers take lambdas without captures, which is why the cases fetch the
        // capabilities anew instead of using the local reference.
        void (*change)(Camera&);
        bool (*holds)(Camera&);
    };
    const Case cases[] = {
        { "a full viewport is valid", [](Camera&) {}, [](Camera& c) { return c.IsValidToRender(); } },
        { "a viewport of width 0 is invalid", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0, 0, 0, 1)); },
          [](Camera& c) { return !c.IsValidToRender(); } },
        { "a viewport at x = 1 is invalid", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(1, 0, 1, 1)); },
          [](Camera& c) { return !c.IsValidToRender(); } },
        { "a viewport of NaN is invalid", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(NAN, 0, NAN, 1)); },
          [](Camera& c) { return !c.IsValidToRender(); } },
        { "far at near is invalid", [](Camera& c) { c.SetFar(c.GetNear()); }, [](Camera& c) { return !c.IsValidToRender(); } },
        { "orthographic size 0 is invalid",
          [](Camera& c) {
              c.SetOrthographic(true);
              c.SetOrthographicSize(0.0f);
          },
          [](Camera& c) { return !c.IsValidToRender(); } },
        { "near 0.001 becomes 0.01, then far 0.005 becomes 0.02",
          [](Camera& c) {
              // 0.005 lies beyond the near plane as set, 0.001, but not beyond the raised 0.01, so
              // far has to be checked after near is corrected.
              c.SetNear(0.001f);
              c.SetFar(0.005f);
              c.CheckConsistency();
          },
          [](Camera& c) { return c.GetNear() == 0.01f && std::fabs(c.GetFar() - 0.02f) < 1e-7f; } },
        { "path 5 from a file becomes 3",
          [](Camera& c) {
              c.SetRenderingPath(5);
              c.CheckConsistency();
          },
          [](Camera& c) { return c.GetRenderingPath() == 3; } },
        { "path 3 without deferred support renders forward",
          [](Camera& c) {
              GetGraphicsCapabilities().hasRenderingPath3 = false;
              c.SetRenderingPath(3);
          },
          [](Camera& c) { return c.CalculateRenderingPath() == 1; } },
        { "path 3 with deferred support renders deferred",
          [](Camera& c) {
              GetGraphicsCapabilities().hasRenderingPath3 = true;
              c.SetRenderingPath(3);
          },
          [](Camera& c) { return c.CalculateRenderingPath() == 3; } },
        { "path 3 on an orthographic camera renders forward",
          [](Camera& c) {
              GetGraphicsCapabilities().hasRenderingPath3 = true;
              c.SetRenderingPath(3);
              c.SetOrthographic(true);
          },
          [](Camera& c) { return c.CalculateRenderingPath() == 1; } },
        { "the aspect follows the pixel rectangle", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1)); },
          [](Camera& c) { return std::fabs(c.GetAspect() - 400.0f / 600.0f) < 1e-6f; } },
        { "pixel height 0 gives aspect 1", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0, 0, 1, 0)); },
          [](Camera& c) { return c.GetAspect() == 1.0f; } },
        { "a pixel rectangle on a target of size 0 gives an empty viewport",
          [](Camera& c) {
              // Replaces the scoped screen with empty services, leaving a target of size 0.
              // Scaling the pixel rectangle to it would divide by zero; an empty viewport is
              // expected instead.
              SetCameraScreenServices(CameraScreenServices());
              c.SetPixelRect(Rectf(10, 10, 100, 100));
          },
          [](Camera& c) { return c.GetNormalizedViewportRect() == Rectf(0, 0, 0, 0); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts the 800 by 600 screen back, as a case may have replaced the services. It comes
        // before the new camera, whose pixel rectangle and aspect depend on it: half the width
        // gives an aspect of 400 / 600.
        screen.Install();
        Camera camera(kMemDefault);
        c.change(camera);
        EXPECT_TRUE(c.holds(camera));
        caps = saved;
    }
}

TEST(Camera, RoundRectToRectIntRoundsEdgesAndHoldsBadValues)
{
    struct Case
    {
        Rectf rect;
        RectInt expected;
    };
    // Edges are rounded, not sizes. In the first case left 0.4 goes to 0 and right 10.6 to 11, a
    // width of 11, though 10.2 alone would round to 10; top 0.6 goes to 1 and bottom 10.5 to 11, a
    // height of 10. In the second the far edge -1 is held at 0, so the width is 0 - (-3) = 3. NaN
    // counts as 0, and sizes past 1048576 stop there.
    const Case cases[] = {
        { Rectf(0.4f, 0.6f, 10.2f, 9.9f), { 0, 1, 11, 10 } },
        { Rectf(-3.0f, -3.0f, 2.0f, 2.0f), { -3, -3, 3, 3 } }, // far edges below 0 give 0
        { Rectf(NAN, 0.0f, NAN, 4.0f), { 0, 0, 0, 4 } },
        { Rectf(0.0f, 0.0f, 1e30f, INFINITY), { 0, 0, 1048576, 1048576 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rect.width);
        const RectInt r = RoundRectToRectInt(c.rect);
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

TEST(Camera, TransparencySortModeIsNeverLeftUnmapped)
{
    struct Case
    {
        // 0 chooses by projection: 1 for perspective, 2 for orthographic. Values below 0 or above
        // 3 are treated the same, so -1 on an orthographic camera gives 2. A stored 1 stays 1 even
        // on an orthographic camera.
        int32_t stored;
        bool orthographic;
        int32_t expected;
    };
    // Modes outside 0-3 sort as the default instead of reaching the loops unmapped.
    const Case cases[] = { { 0, false, 1 }, { 0, true, 2 }, { 1, true, 1 }, { 2, false, 2 }, { 3, false, 3 },
                           { 4, false, 1 }, { 4, true, 2 }, { -1, true, 2 }, { 99, false, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Camera camera(kMemDefault);
        camera.SetUseGlobalTransparencySort(false);
        camera.SetTransparencySortMode(c.stored);
        camera.SetOrthographic(c.orthographic);
        EXPECT_EQ(camera.CalculateTransparencySortMode(), c.expected);
    }
}

TEST(Camera, OldOrthographicFieldNameLoadsIntoOrthographic)
{
    EnsureCameraObjectModel();
    Camera stored(kMemDefault);
    stored.SetOrthographic(true);
    stored.SetOrthographicSize(7.0f);
    // The tree describes the layout of the bytes written next. Both come from the same camera with
    // the same flags, so renaming a field in the tree changes what the reader is told while the
    // data still fits it.
    TypeTree tree;
    GenerateTypeTree(stored, tree, 0);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(stored, data, 0));
    // The tree of an old file: the same field under its former name.
    bool renamed = false;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        if (std::strcmp(it.Name(), "orthographic") == 0)
        {
            tree.SetNodeString(tree.NodeAt(it.GetPosition()).m_NameStrOffset, "is ortho graphic");
            renamed = true;
        }
    // Without this a field not found would leave the tree current, and the test would pass without
    // trying the old name.
    ASSERT_TRUE(renamed);

    Camera read(kMemDefault);
    MemoryCacheReader reader(data);
    SafeReadTransfer transfer;
    transfer.SetupRead(tree.Root(), 0, data.size(), 0, kMemTempAlloc).Init(reader, 0, data.size());
    ASSERT_NE(transfer.BeginTransfer("Base", "Camera", nullptr, true), 0);
    read.TransferSafeRead(transfer);
    transfer.EndTransfer();
    EXPECT_TRUE(read.GetOrthographic());
    EXPECT_EQ(read.GetOrthographicSize(), 7.0f);
}

TEST(Camera, StoredFormRoundTrips)
{
    EnsureCameraObjectModel();
    Camera stored(kMemDefault);
    // Values unlike the defaults, such as near 1 for 0.3 and rendering path 2 for -1, so that a
    // field the round trip lost would show up as its default.
    stored.SetNormalizedViewportRect(Rectf(0.25f, 0, 0.5f, 1));
    stored.SetNear(1.0f);
    stored.SetFar(50.0f);
    stored.SetCullingMask(0x0F0Fu);
    stored.SetRenderingPath(2);
    stored.SetTargetDisplay(1);
    stored.SetHDR(false);
    stored.SetStereoConvergence(3.0f);
    stored.SetStereoMirrorMode(true);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(stored, data, 0));
    Camera read(kMemDefault);
    ASSERT_TRUE(ReadObjectFromVector(read, data, 0));
    EXPECT_TRUE(read.GetNormalizedViewportRect() == Rectf(0.25f, 0, 0.5f, 1));
    EXPECT_EQ(read.GetNear(), 1.0f);
    EXPECT_EQ(read.GetFar(), 50.0f);
    EXPECT_EQ(read.GetCullingMask(), 0x0F0Fu);
    EXPECT_EQ(read.GetRenderingPath(), 2);
    EXPECT_EQ(read.GetTargetDisplay(), 1);
    EXPECT_FALSE(read.GetHDR());
    EXPECT_EQ(read.GetStereoConvergence(), 3.0f);
    EXPECT_TRUE(read.GetStereoMirrorMode());
}

TEST(Camera, MatricesFollowTheTransformAndExplicitMatrices)
{
    ScopedScreen screen(200, 100);
    CameraObjects objects;
    Camera& camera = objects.Make(0.0f);
    camera.GetTransformPtr()->SetPosition(Vector3f(0, 0, -3));
    // The camera looks down +z: a point in front of it is at negative view z.
    const Vector3f inView = camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 2));
    EXPECT_NEAR(inView.z, -5.0f, 1e-5f);
    // A moved transform is seen at the next read.
    camera.GetTransformPtr()->SetPosition(Vector3f(0, 0, -4));
    EXPECT_NEAR(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 2)).z, -6.0f, 1e-5f);
    EXPECT_NEAR(camera.GetAspect(), 2.0f, 1e-6f);
    // Back to -3 so that the distance of 5 used below ends at world z = -3 + 5 = 2.
    camera.GetTransformPtr()->SetPosition(Vector3f(0, 0, -3));
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 2.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(camera.GetProjectionMatrix(), expected, 1e-6f));

    // The centre of the screen at distance 5 lies on the axis, and projects back to the centre.
    bool ok = false;
    const Vector3f world = camera.ScreenToWorldPoint(Vector3f(100, 50, 5), &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(world.x, 0.0f, 1e-4f);
    EXPECT_NEAR(world.z, 2.0f, 1e-3f);
    const Vector3f screenPoint = camera.WorldToScreenPoint(world, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(screenPoint.x, 100.0f, 1e-2f);
    EXPECT_NEAR(screenPoint.y, 50.0f, 1e-2f);
    EXPECT_NEAR(screenPoint.z, 5.0f, 1e-3f);

    // An explicit projection answers its own clip planes and stays until reset.
    Matrix4x4f explicitProjection;
    explicitProjection.SetPerspective(40.0f, 1.0f, 2.0f, 80.0f);
    camera.SetProjectionMatrix(explicitProjection);
    // Changed while the explicit projection is in force: it must have no effect yet, and shows up
    // as 90 after the reset.
    camera.SetFieldOfView(90.0f);
    // These planes are worked out of the matrix, so they are 2 and 80 and not the camera's own 0.3
    // and 1000. The far plane gets a wider tolerance because recovering it from float matrix
    // elements loses more precision.
    EXPECT_NEAR(camera.GetProjectionNear(), 2.0f, 1e-3f);
    EXPECT_NEAR(camera.GetProjectionFar(), 80.0f, 0.1f);
    EXPECT_TRUE(CompareApproximately(camera.GetNonJitteredProjectionMatrix(), explicitProjection, 0.0f));
    camera.ResetProjectionMatrix();
    expected.SetPerspective(90.0f, 2.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(camera.GetProjectionMatrix(), expected, 1e-6f));

    // An explicit view stays through a move of the transform, until it is reset.
    Matrix4x4f explicitView;
    // Chosen so that the two sources give different answers: the explicit view takes z = 2 to 2 -
    // 10 = -8, while the transform at -7 would give -(2 + 7) = -9.
    explicitView.SetTranslate(Vector3f(0, 0, -10));
    camera.SetWorldToCameraMatrix(explicitView);
    camera.GetTransformPtr()->SetPosition(Vector3f(0, 0, -7));
    EXPECT_NEAR(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 2)).z, -8.0f, 1e-5f) << "the explicit view";
    camera.ResetWorldToCameraMatrix();
    EXPECT_NEAR(camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 2)).z, -9.0f, 1e-5f) << "the transform's again";
}

TEST(Camera, ScreenPointToRayWithAnInvalidProjectionFallsBack)
{
    ScopedScreen screen(200, 100);
    CameraObjects objects;
    Camera& camera = objects.Make(0.0f);
    camera.GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
    Matrix4x4f zero;
    // Zero in every element, so the matrix has no inverse and a screen point cannot be taken back
    // to the world.
    for (float& value : zero.m_Data)
        value = 0.0f;
    camera.SetProjectionMatrix(zero);
    // The fallback starts at the camera's position and points along its forward axis, +z for a
    // camera that was not turned.
    const Ray ray = camera.ScreenPointToRay(Vector2f(100, 50));
    EXPECT_EQ(ray.origin.x, 1.0f);
    EXPECT_EQ(ray.origin.y, 2.0f);
    EXPECT_EQ(ray.origin.z, 3.0f);
    EXPECT_EQ(ray.direction.z, 1.0f);
}

TEST(Camera, StereoAndFieldOfViewGoThroughTheVRDevice)
{
    Camera camera(kMemDefault);
    EXPECT_FALSE(camera.GetStereoEnabled()); // no VR device
    gfxtest::ScopedTestVRDevice vr;
    camera.SetCameraType(Camera::kCameraTypeVR);
    EXPECT_TRUE(camera.GetStereoEnabled());
    EXPECT_TRUE(camera.GetStereoCombinedCulling());

    // The device owns the field of view: the camera's own value is kept and comes back.
    EXPECT_EQ(camera.GetFieldOfView(), 90.0f);
    {
        // The refused 30 must leave no trace: when the device goes inactive later, the field of
        // view returns to 60, neither 30 nor 90.
        LogCapture log;
        camera.SetFieldOfView(30.0f);
        EXPECT_TRUE(log.Contains("Cannot set field of view on this camera while VR is enabled."));
    }
    Matrix4x4f left;
    left.SetTranslate(Vector3f(-0.03f, 0, 0));
    vr.device.viewMatrices[0] = left;
    EXPECT_TRUE(CompareApproximately(camera.GetStereoViewMatrix(kVREyeLeft), left, 0.0f));
    vr.device.active = false;
    camera.RestoreFieldOfView();
    EXPECT_EQ(camera.GetFieldOfView(), 60.0f);
    EXPECT_FALSE(camera.GetStereoEnabled());

    vr.device.active = true;
    // Asking for no eye turns stereo off even with the device active and the camera type VR.
    camera.SetTargetEye(0);
    EXPECT_FALSE(camera.GetStereoEnabled());
    camera.SetTargetEye(1);
    EXPECT_FALSE(camera.GetStereoCombinedCulling()); // one eye is not both from one cull
    // The lists are compared whole, so a second add or removal of the same camera during the steps
    // above would fail here.
    EXPECT_EQ(vr.device.added, (std::vector<const Camera*>{ &camera }));
    EXPECT_EQ(vr.device.removed, (std::vector<const Camera*>{ &camera }));
}

// With no target texture the first colour surface sizes the target from its own fields, owner or
// not; a back-buffer surface yields to the VR eye size only while the camera renders stereo.
TEST(Camera, TheRenderTargetSizeFollowsTheFirstColourSurface)
{
    // Screen 800 by 600, surface 64 by 32 and eye 200 by 100 all differ, so the result tells which
    // one was used.
    ScopedScreen screen(800, 600);
    struct Case
    {
        const char* name;
        bool backBuffer;
        bool stereo;
        Vector2f expected;
    };
    const Case cases[] = {
        { "an offscreen surface without an owner gives its own size", false, false, Vector2f(64, 32) },
        { "an offscreen surface wins over the VR eye size", false, true, Vector2f(64, 32) },
        { "a back-buffer surface yields to the VR eye size", true, true, Vector2f(200, 100) },
        { "a back-buffer surface gives its own size without stereo", true, false, Vector2f(64, 32) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gfxtest::ScopedTestVRDevice vr;
        vr.device.eyeWidth = 200;
        vr.device.eyeHeight = 100;
        Camera camera(kMemDefault);
        if (c.stereo)
            camera.SetCameraType(Camera::kCameraTypeVR);
        else
            camera.SetTargetEye(0);
        ASSERT_EQ(camera.GetStereoEnabled(), c.stereo);
        RenderSurfaceBase colour{};
        colour.width = 64;
        colour.height = 32;
        colour.colorSurface = 1;
        colour.backBuffer = c.backBuffer ? 1 : 0;
        RenderSurfaceBase* const colours[1] = { &colour };
        camera.SetTargetBuffers(colours, 1, nullptr, nullptr);
        const Vector2f size = camera.GetRenderTargetSize();
        EXPECT_EQ(size.x, c.expected.x);
        EXPECT_EQ(size.y, c.expected.y);
    }
}

// Buffers owned by a texture are sized by their own surface, not by the owner; a target texture
// sizes the target by itself, whatever surfaces it had when it was set.
TEST(Camera, OwnedBuffersTakeTheSurfacesSizeAndATargetTextureItsOwn)
{
    EnsureCameraObjectModel();
    ScopedScreen screen(800, 600);
    RenderTexture* owner = Object::Produce<RenderTexture>();
    // 16 by 8 against the surface's 64 by 32: the size that comes back tells whether the owner or
    // the surface was asked.
    owner->SetWidth(16);
    owner->SetHeight(8);
    Camera camera(kMemDefault);
    RenderSurfaceBase colour{};
    colour.width = 64;
    colour.height = 32;
    colour.colorSurface = 1;
    RenderSurfaceBase* const colours[1] = { &colour };
    Texture* const owners[1] = { owner };
    camera.SetTargetBuffers(colours, 1, nullptr, owners);
    EXPECT_EQ(camera.GetRenderTargetSize().x, 64.0f);
    EXPECT_EQ(camera.GetRenderTargetSize().y, 32.0f);
    // The texture that owned the buffers is now the target itself, so the width goes from the
    // surface's 64 to the texture's own 16.
    camera.SetTargetTexture(owner);
    EXPECT_EQ(camera.GetRenderTargetSize().x, static_cast<float>(owner->GetGLWidth()));
    EXPECT_EQ(camera.GetRenderTargetSize().y, static_cast<float>(owner->GetGLHeight()));
    EXPECT_EQ(owner->GetGLWidth(), 16);
    // Cleared first so that the camera, which outlives the texture, does not keep a target that is
    // destroyed.
    camera.SetTargetTexture(nullptr);
    DestroyObjectHighLevel(owner, true);
}

// The stored form names the target as a render texture reference.
TEST(Camera, TheStoredTargetIsARenderTextureReference)
{
    EnsureCameraObjectModel();
    Camera stored(kMemDefault);
    TypeTree tree;
    GenerateTypeTree(stored, tree, 0);
    bool found = false;
    // Walks the direct children of the root, where the camera's fields sit. The type is checked
    // inside the match, so the assertion after the loop is needed to catch a missing field.
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        if (std::strcmp(it.Name(), "m_TargetTexture") == 0)
        {
            EXPECT_STREQ(it.Type(), "PPtr<RenderTexture>");
            found = true;
        }
    ASSERT_TRUE(found);
}
