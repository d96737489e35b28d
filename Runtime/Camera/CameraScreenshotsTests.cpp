/*
 * Checks the services a screen capture uses to reach the engine, then whole captures through the
 * camera manager. The first two tests call CameraScreenshotServices directly and compare what it
 * reports with the real screen, cameras and textures, including changes made through the views it
 * hands out. The last one requests a screenshot, serves it, waits for the writer and reads the
 * PNG's size back from disk. Screen size, anisotropy limits and the pending request are shared
 * state, so scopes or explicit restores keep one test from reaching the next.
 */
#include "Runtime/Camera/CameraScreenshots.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace cameratest;

ORVEX_TEST_CLASS_REGISTRATION(RegisterTestCameraClasses);

namespace camerascreenshotstests
{
// The width and height a PNG file's header states; (0, 0) when it cannot be read.
std::pair<uint32_t, uint32_t> PNGSize(const std::string& path)
{
    // A PNG opens with an 8-byte signature and the 8-byte start of its first chunk; width and
    // height follow as 4 bytes each, at 16 and 20, so 24 bytes are enough.
    std::vector<uint8_t> header(24, 0);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return { 0, 0 };
    const size_t read = std::fread(header.data(), 1, header.size(), file);
    std::fclose(file);
    if (read != header.size() || header[1] != 'P' || header[2] != 'N' || header[3] != 'G')
        return { 0, 0 };
    // The numbers are stored high byte first: 0, 0, 0, 80 gives 80. The casts make the shifts
    // unsigned, since a byte of 128 or more shifted by 24 would not fit a signed int.
    auto word = [&](size_t at) { return uint32_t(header[at]) << 24 | uint32_t(header[at + 1]) << 16 | uint32_t(header[at + 2]) << 8 | header[at + 3]; };
    return { word(16), word(20) };
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compared exactly, without a tolerance: a restored matrix must be the saved values, not
    // nearly them.
    for (int i = 0; i < 16; ++i)
        if (a.m_Data[i] != b.m_Data[i])
            return false;
    return true;
}
} // namespace camerascreenshotstests

using namespace camerascreenshotstests;

// The capture's size is the screen's rectangle rounded as every pixel rectangle is: a side
// beyond the pixel range is held at its limit.
TEST(CameraScreenshots, TheScreenSizeIsTheRoundedScreenRectangle)
{
    struct Case
    {
        int32_t width, height;
        int32_t expectedWidth, expectedHeight;
    };
    // The third width is above the limit of 1048576 and is cut to it; the height of 2 beside it
    // stays, so the sides are limited separately.
    const Case cases[] = { { 100, 50, 100, 50 }, { 0, 7, 0, 7 }, { 3000000, 2, 1048576, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        ScopedScreen screen(c.width, c.height);
        CameraScreenshotServices services;
        // Starting at -1 makes the width 0 case fail if the call writes nothing.
        int32_t width = -1, height = -1;
        services.GetScreenSize(width, height);
        const RectInt rounded = RoundRectToRectInt(Rectf(0.0f, 0.0f, float(c.width), float(c.height)));
        EXPECT_EQ(width, rounded.width);
        EXPECT_EQ(height, rounded.height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
    }
}

// A capture finds the manager's on-screen cameras and the live textures by ID, and loses them
// when they are destroyed while it runs.
TEST(CameraScreenshots, TheServicesSeeTheOnscreenCamerasAndTheLiveTextures)
{
    ScopedScreen screen(100, 50);
    CameraObjects objects;
    // Not one of the scope's: the test destroys it.
    GameObject* secondObject = CreateGameObject("Camera", "Transform", nullptr);
    Camera& second = *static_cast<Camera*>(AddComponent(*secondObject, Camera::GetTypeStatic()));
    // Made before the first camera but given depth 1, so the order expected below cannot come from
    // creation order.
    second.SetDepth(1);
    Camera& first = objects.Make(0);
    Camera& offscreen = objects.Make(2);
    RenderTexture* target = Object::Produce<RenderTexture>();
    offscreen.SetTargetTexture(target);
    Texture2D* texture = Object::Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32));

    CameraScreenshotServices services;
    int32_t width = 0, height = 0;
    services.GetScreenSize(width, height);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);

    std::vector<int32_t> ids;
    services.GetCameraInstanceIDs(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{ first.GetInstanceID(), second.GetInstanceID() })) << "on-screen cameras only, in depth order";

    renderglue::ScreenshotCamera* view = services.FindCamera(first.GetInstanceID());
    ASSERT_NE(view, nullptr);
    view->SetNormalizedViewportRect(renderglue::ViewportRect{ 0.5f, 0, 0.5f, 1 });
    EXPECT_TRUE(first.GetNormalizedViewportRect() == Rectf(0.5f, 0, 0.5f, 1));
    EXPECT_EQ(view->GetPixelRect().width, 50.0f);
    EXPECT_EQ(view->GetPixelRect().height, 50.0f);
    const Matrix4x4f own = first.GetProjectionMatrix();
    Matrix4x4f shifted = own;
    shifted.m_Data[8] += 0.25f;
    view->SetCustomProjectionMatrix(shifted);
    EXPECT_TRUE(SameMatrix(first.GetProjectionMatrix(), shifted));
    view->ResetProjectionMatrix();
    EXPECT_TRUE(SameMatrix(first.GetProjectionMatrix(), own));
    first.SetOrthographic(true);
    EXPECT_TRUE(view->IsOrthographic());

    ids.clear();
    services.GetTextureInstanceIDs(ids);
    // Looks for the IDs rather than comparing the whole list, as other textures may be alive.
    EXPECT_NE(std::find(ids.begin(), ids.end(), texture->GetInstanceID()), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), target->GetInstanceID()), ids.end()) << "render textures are textures too";
    renderglue::ScreenshotTexture* textureView = services.FindTexture(texture->GetInstanceID());
    ASSERT_NE(textureView, nullptr);
    EXPECT_TRUE(textureView->Is2D());
    EXPECT_TRUE(textureView->HasMipMap());
    textureView->SetMipMapBias(-2.0f);
    EXPECT_EQ(texture->GetSettings().m_MipBias, -2.0f);
    EXPECT_EQ(textureView->GetMipMapBias(), -2.0f);

    int32_t minimum = 0, maximum = 0, savedMinimum = 0, savedMaximum = 0;
    // The limits are global to textures; they are saved here and put back below so later tests do
    // not run with 16.
    services.GetAnisoLimits(savedMinimum, savedMaximum);
    services.SetAnisoLimits(16, 16);
    Texture::GetGlobalAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 16);
    EXPECT_EQ(maximum, 16);
    services.SetAnisoLimits(savedMinimum, savedMaximum);

    const int32_t textureID = texture->GetInstanceID(), cameraID = second.GetInstanceID();
    DestroyObjectHighLevel(texture, true);
    DestroyObjectHighLevel(secondObject, true);
    EXPECT_EQ(services.FindTexture(textureID), nullptr);
    EXPECT_EQ(services.FindCamera(cameraID), nullptr);
    DestroyObjectHighLevel(target, true);
}

// A request is served once: a plain capture reads the frame without rendering; a super-size
// capture renders every tile through the camera manager, writes an image that many times
// larger each way, and gives the cameras back their own projection.
TEST(CameraScreenshots, ARequestIsServedOnceAndSuperSizedTilesRenderThroughTheCameras)
{
    struct Case
    {
        const char* what;
        int32_t factor;
        int renders, reads;
    };
    const Case cases[] = {
        { "factor 1: the frame as it is", 1, 0, 1 },
        { "factor 2: four tiles", 2, 4, 4 },
    };
    ScopedScreen screen(40, 20);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearRecordingDevice device;
        CameraObjects objects;
        Camera& camera = objects.Make(0);
        camera.SetClearFlags(kCameraClearSolidColor);
        const Matrix4x4f own = camera.GetProjectionMatrix();
        const Rectf viewport = camera.GetNormalizedViewportRect();

        // One frame's render of the display, to count what each tile renders.
        GetCameraManager().RenderCameras(0);
        // Measured instead of assumed, as one display render may clear more than once. Zero would
        // make the count below hold for whatever number of renders, hence the assertion.
        const int clearsPerRender = device.Calls("Clear");
        ASSERT_GT(clearsPerRender, 0);
        device.calls.clear();

        // The process ID keeps test runs in parallel apart, and removing the path first keeps an
        // older image from passing for this capture.
        const std::string path = "/tmp/orvex-camera-screenshot-" + std::to_string(getpid()) + ".png";
        std::remove(path.c_str());
        renderglue::RequestScreenshot(path.c_str(), c.factor);
        TakePendingCameraScreenshot();
        // The file is complete only once the writer is done, so this must come before its size is
        // read.
        renderglue::WaitForScreenshotWriter();
        EXPECT_FALSE(renderglue::IsScreenshotRequested());
        // At factor 2 the 2 by 2 tiles give four renders, and the 40 by 20 screen an 80 by 40
        // image.
        EXPECT_EQ(device.Calls("Clear"), c.renders * clearsPerRender);
        EXPECT_EQ(device.Calls("ReadPixelsToImage"), c.reads);
        EXPECT_EQ(PNGSize(path), std::make_pair(uint32_t(40 * c.factor), uint32_t(20 * c.factor)));
        EXPECT_TRUE(SameMatrix(camera.GetProjectionMatrix(), own));
        EXPECT_TRUE(camera.GetNormalizedViewportRect() == viewport);

        device.calls.clear();
        TakePendingCameraScreenshot();
        EXPECT_EQ(device.Calls("ReadPixelsToImage"), 0) << "the request was served";
        std::remove(path.c_str());
    }
}
