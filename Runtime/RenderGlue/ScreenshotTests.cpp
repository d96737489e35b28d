/*
 * Runs a screenshot request from start to finish against in-memory fakes, then decodes the PNG
 * that was written and compares its bytes. FakeScreen stamps every readback with its running index
 * and the pixel position, so a pixel of the stitched result tells which tile it came from. A case
 * requests, takes the pending shot, waits for the writer and only then looks at the file or the
 * log. The fakes hold settings that a capture changes, so the tests can compare them during and
 * after it. The last test swaps hooks in the player loop's table and records the order of steps in
 * a shared list.
 */
#include "Runtime/RenderGlue/Screenshot.h"

#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace screenshottests_detail
{
using renderglue::Image;

class FakeCamera : public renderglue::ScreenshotCamera
{
public:
    renderglue::ViewportRect viewport{ 0, 0, 1, 1 };
    bool ortho = false;
    int resets = 0;
    Matrix4x4f projection = Matrix4x4f::identity;
    renderglue::ViewportRect GetNormalizedViewportRect() const override { return viewport; }
    void SetNormalizedViewportRect(const renderglue::ViewportRect& r) override { viewport = r; }
    // Fixed at the default size of FakeScreen, whatever viewport has been set.
    renderglue::ViewportRect GetPixelRect() const override { return { 0, 0, 100, 50 }; }
    void ResetProjectionMatrix() override { ++resets; projection = Matrix4x4f::identity; }
    Matrix4x4f GetProjectionMatrix() const override { return projection; }
    void SetCustomProjectionMatrix(const Matrix4x4f& m) override { projection = m; }
    bool IsOrthographic() const override { return ortho; }
};

// The starting bias is not zero, so a capture that put back zero instead of the saved value would
// be noticed.
class FakeTexture : public renderglue::ScreenshotTexture
{
public:
    float bias = 0.5f;
    bool mips = true;
    int applied = 0;
    float GetMipMapBias() const override { return bias; }
    void SetMipMapBias(float b) override { bias = b; }
    bool HasMipMap() const override { return mips; }
    bool Is2D() const override { return true; }
    void ApplySettings() override { ++applied; }
};

// The screen shows, for tile (i, l), pixels whose bytes say which tile and pixel they are.
class FakeScreen : public renderglue::ScreenshotServices
{
public:
    int32_t width = 100, height = 50;
    int renders = 0;
    // Zero-based index of the readback that returns false. Reads count up from 0, so -1 matches
    // none of them.
    int failOnRead = -1;
    int reads = 0;
    // Both limits differ from the 16 expected during a tile render, so the tests can tell a
    // changed limit from a restored one.
    int anisoMin = 1, anisoMax = 9;
    int anisoDuringRender = 0;
    // An opaque marker that the tests only compare, to see that the active target is put back.
    void* target = reinterpret_cast<void*>(0x77);
    FakeCamera camera;
    FakeTexture texture;
    float biasDuringRender = 0;
    void GetScreenSize(int32_t& w, int32_t& h) override { w = width; h = height; }
    bool ReadbackScreen(Image& image) override
    {
        // Counted before the failure check, so a failed read advances the count too.
        const int index = reads++;
        if (index == failOnRead)
            return false;
        EXPECT_EQ(image.format, renderglue::kImageFormatRGBA32);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                // Four bytes per pixel, which holds only for the RGBA32 format expected above. An
                // alpha of 200 is not opaque, so the later check that the file has no alpha
                // channel means something.
                uint8_t* p = image.GetRowPtr(y) + x * 4;
                p[0] = static_cast<uint8_t>(index);
                p[1] = static_cast<uint8_t>(x);
                p[2] = static_cast<uint8_t>(y);
                p[3] = 200;
            }
        return true;
    }
    void* GetActiveRenderTarget() override { return target; }
    void SetActiveRenderTarget(void* t) override { target = t; }
    void GetCameraInstanceIDs(std::vector<int32_t>& ids) override { ids = { 5 }; }
    renderglue::ScreenshotCamera* FindCamera(int32_t id) override { return id == 5 ? &camera : nullptr; }
    // Id 10 is listed but FindTexture gives null for it, so the capture has to cope with a texture
    // it cannot find.
    void GetTextureInstanceIDs(std::vector<int32_t>& ids) override { ids = { 9, 10 }; }
    renderglue::ScreenshotTexture* FindTexture(int32_t id) override { return id == 9 ? &texture : nullptr; }
    void GetAnisoLimits(int32_t& mn, int32_t& mx) override { mn = anisoMin; mx = anisoMax; }
    void SetAnisoLimits(int32_t mn, int32_t mx) override { anisoMin = mn; anisoMax = mx; }
    void RenderCameras() override
    {
        ++renders;
        // Sampled while rendering, because the tests expect both values to be back at their old
        // settings once the capture ends.
        anisoDuringRender = anisoMax;
        biasDuringRender = texture.bias;
    }
};

struct DecodedPng
{
    bool ok = false;
    uint32_t width = 0, height = 0;
    bool hasAlpha = true;
    std::vector<uint8_t> rgb;
};

// Decodes the file to tightly packed 8-bit RGB. A file that is absent or unreadable leaves ok
// false, which the failure tests use as proof that nothing was written.
DecodedPng ReadPng(const std::string& path)
{
    DecodedPng out;
    png_image png;
    // libpng's simplified API wants the struct zeroed and its version set before the first call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return out;
    // Taken before the next line overwrites the format: afterwards it describes the output wanted,
    // not the file.
    out.hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGB;
    out.width = png.width;
    out.height = png.height;
    // The size follows from the format chosen above, so the buffer can only be sized after that
    // assignment.
    out.rgb.resize(PNG_IMAGE_SIZE(png));
    out.ok = png_image_finish_read(&png, nullptr, out.rgb.data(), 0, nullptr) != 0;
    return out;
}

// The process id keeps test runs that share a temp directory from writing over each other. The
// same name gives the same path within one process.
std::string TempPath(const char* name)
{
    return std::string(testing::TempDir()) + "/" + name + "_" + std::to_string(getpid()) + ".png";
}
} // namespace screenshottests_detail

using namespace screenshottests_detail;

TEST(Screenshot, FactorsGiveTheirImageSizes)
{
    struct Case
    {
        const char* name;
        int32_t factor;
        uint32_t expectedWidth, expectedHeight;
        int expectedRenders;
    };
    // Factors 0 and 1 copy the screen as it stands, with no extra render. From 2 up a factor n
    // renders n * n tiles: 3 gives 300 x 150 pixels from 9 renders.
    const Case cases[] = {
        { "factor 0", 0, 100, 50, 0 },
        { "factor 1", 1, 100, 50, 0 },
        { "factor 2", 2, 200, 100, 4 },
        { "factor 3", 3, 300, 150, 9 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeScreen screen;
        // Skips the seven characters of "factor ", so "factor 2" gives a file name that starts
        // with "2".
        const std::string path = TempPath(c.name + 7);
        renderglue::RequestScreenshot(path.c_str(), c.factor);
        EXPECT_TRUE(renderglue::IsScreenshotRequested());
        renderglue::TakePendingScreenshot(screen);
        EXPECT_FALSE(renderglue::IsScreenshotRequested());
        // The file may be incomplete until the writer is done, so this has to come before the
        // decode.
        renderglue::WaitForScreenshotWriter();
        const DecodedPng png = ReadPng(path);
        // Leaves the test on failure, since the pixel checks below index into the decoded bytes.
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, c.expectedWidth);
        EXPECT_EQ(png.height, c.expectedHeight);
        EXPECT_FALSE(png.hasAlpha) << "written without alpha";
        EXPECT_EQ(screen.renders, c.expectedRenders);
        if (c.factor >= 2)
        {
            // Result pixel (i + k n, l + j n) is pixel (k, j) of tile (i, l), the (l n + i)-th read:
            // with n = 2, even columns of even rows come from the first tile.
            const uint32_t n = static_cast<uint32_t>(c.factor);
            auto pixel = [&](uint32_t x, uint32_t y) { return &png.rgb[(size_t(y) * png.width + x) * 3]; };
            // For n = 2 this is result pixel (10, 6), which is pixel (5, 3) of tile (0, 0): bytes
            // 0, 5, 3.
            const uint8_t* first = pixel(5 * n, 3 * n);
            EXPECT_EQ(first[0], 0);
            EXPECT_EQ(first[1], 5);
            EXPECT_EQ(first[2], 3);
            // For n = 2 this is result pixel (7, 4). The odd column belongs to tile (1, 0), the
            // second read, at its pixel (3, 2).
            const uint8_t* second = pixel(1 + 3 * n, 2 * n);
            EXPECT_EQ(second[0], 1);
            EXPECT_EQ(second[1], 3);
            EXPECT_EQ(second[2], 2);
            // For n = 2 this is result pixel (8, 15). The odd row belongs to tile (0, 1), whose
            // read index is 1 * n + 0 = 2.
            const uint8_t* below = pixel(4 * n, 1 + 7 * n);
            EXPECT_EQ(below[0], n) << "tile (0, 1)";
            EXPECT_EQ(below[1], 4);
            EXPECT_EQ(below[2], 7);
            EXPECT_EQ(screen.anisoDuringRender, 16);
            // Factor 2 gives 0.5 - (1 + 1) = -1.5, and factor 3 about -2.08.
            EXPECT_FLOAT_EQ(screen.biasDuringRender, 0.5f - (1.0f + std::log2(float(c.factor))));
            EXPECT_EQ(screen.anisoMax, 9) << "restored";
            EXPECT_EQ(screen.anisoMin, 1);
            EXPECT_EQ(screen.texture.bias, 0.5f);
            EXPECT_EQ(screen.target, reinterpret_cast<void*>(0x77));
            EXPECT_TRUE(CompareApproximately(screen.camera.projection, Matrix4x4f::identity, 0)) << "projection reset";
        }
        std::remove(path.c_str());
    }
    // Each request above was consumed by its own take, so nothing is pending for this screen.
    FakeScreen idle;
    renderglue::TakePendingScreenshot(idle);
    EXPECT_EQ(idle.reads, 0) << "nothing without a request";
}

TEST(Screenshot, FailuresAreReportedAndDropTheRequest)
{
    struct Case
    {
        const char* name;
        int32_t factor;
        int failOnRead;
        bool badPath;
        const char* message;
    };
    // In the second case the third of four tiles fails, when the settings have already been
    // changed and must be put back. In the last case 100 * 50000000 is 5000000000, beyond a signed
    // 32-bit side.
    const Case cases[] = {
        { "screen readback fails", 1, 0, false, "Failed to capture screen shot" },
        { "a tile readback fails", 2, 2, false, "Failed to capture screen shot" },
        { "the file cannot be written", 1, -1, true, "Failed to store screen shot (" },
        { "a factor whose image sides overflow", 50000000, -1, false, "Failed to capture screen shot" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because three cases expect the same message.
        LogCapture log;
        FakeScreen screen;
        screen.failOnRead = c.failOnRead;
        const std::string path = c.badPath ? std::string("/nonexistent-dir/x/shot.png") : TempPath("failing");
        renderglue::RequestScreenshot(path.c_str(), c.factor);
        renderglue::TakePendingScreenshot(screen);
        // The write attempt has to be over before the log and the file are checked.
        renderglue::WaitForScreenshotWriter();
        EXPECT_FALSE(renderglue::IsScreenshotRequested());
        EXPECT_TRUE(log.Contains(c.message));
        if (!c.badPath)
        {
            EXPECT_FALSE(ReadPng(path).ok) << "nothing written";
            EXPECT_EQ(screen.texture.bias, 0.5f) << "state restored after a failed tile";
            EXPECT_EQ(screen.target, reinterpret_cast<void*>(0x77));
        }
        if (c.factor > 1000)
        {
            EXPECT_EQ(0, screen.renders) << "refused before any tile";
        }
    }
}

TEST(Screenshot, TileProjectionsShiftBySubPixels)
{
    const Matrix4x4f p = Matrix4x4f::identity;
    struct Case
    {
        bool ortho;
        int32_t i, l, n;
        float x, y;
    };
    // A 100 x 50 view is 2 units wide in clip space, so half a pixel is 0.5 / 50 = 0.01 across and
    // 0.5 / 25 = 0.02 down. With n = 2, tile index 0 shifts by minus half a pixel and index 1 not
    // at all.
    const Case cases[] = {
        { false, 0, 0, 2, -0.5f / 50.0f, -0.5f / 25.0f },
        { false, 1, 0, 2, 0.0f, -0.5f / 25.0f },
        { true, 0, 1, 2, -0.5f / 50.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ortho << c.i << c.l);
        const Matrix4x4f m = renderglue::ShiftProjectionForTile(p, c.ortho, c.i, c.l, c.n, 100, 50);
        // An orthographic shift goes into the translation column with its sign flipped, any other
        // into the column multiplied by z. Where w is minus z, the divide flips that one too, so
        // both move the picture the same way.
        if (c.ortho)
        {
            EXPECT_FLOAT_EQ(m.Get(0, 3), -c.x);
            EXPECT_FLOAT_EQ(m.Get(1, 3), -c.y);
            EXPECT_EQ(m.Get(0, 2), 0.0f);
        }
        else
        {
            EXPECT_FLOAT_EQ(m.Get(0, 2), c.x);
            EXPECT_FLOAT_EQ(m.Get(1, 2), c.y);
            EXPECT_EQ(m.Get(0, 3), 0.0f);
        }
    }
}

namespace screenshottests_detail
{
// Shared by StepScreen and the hooks below: the recording lambdas capture nothing, so they need a
// list they can reach by name.
std::vector<std::string> s_FrameSteps;

class StepScreen : public FakeScreen
{
public:
    void RenderCameras() override
    {
        FakeScreen::RenderCameras();
        s_FrameSteps.push_back("cameras");
    }
};

// The canvas entries of the player loop, recorded; the table's own are put back afterwards.
class RecordedCanvasHooks
{
public:
    // The whole table is copied before the body replaces entries, so the destructor can restore it
    // however the test ends.
    RecordedCanvasHooks() : m_Saved(GetPlayerLoopCallbacks())
    {
        PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
        table[kPlayerLoopCanvasPreRenderHookFirst] = [] { s_FrameSteps.push_back("place"); };
        table[kPlayerLoopCanvasPreRenderHookSecond] = [] { s_FrameSteps.push_back("batch"); };
        table[kPlayerLoopCanvasRenderHookFirst] = [] { s_FrameSteps.push_back("off-screen"); };
        table[kPlayerLoopCanvasRenderHookSecond] = [] { s_FrameSteps.push_back("on-screen"); };
        table.StoreIndexedHook(kPlayerLoopCanvasDisplayRenderHook, [](int32_t display) { s_FrameSteps.push_back("overlays " + std::to_string(display)); });
        // Drops steps left by earlier use, so the list holds only what happens after this point.
        s_FrameSteps.clear();
    }
    ~RecordedCanvasHooks() { GetPlayerLoopCallbacks() = m_Saved; }

private:
    PlayerLoopCallbacks m_Saved;
};
} // namespace screenshottests_detail

// Every tile of a super-sized capture is rendered as a frame's render step is: the canvases
// place and batch, hand their batches to the off-screen then the on-screen cameras, the cameras
// render, and the main display's overlays draw last.
TEST(Screenshot, EachTileRunsTheCanvasStepsAroundItsCameraRender)
{
    RecordedCanvasHooks hooks;
    StepScreen screen;
    const std::string path = TempPath("tiles");
    renderglue::RequestScreenshot(path.c_str(), 2);
    renderglue::TakePendingScreenshot(screen);
    renderglue::WaitForScreenshotWriter();
    std::remove(path.c_str());
    const std::vector<std::string> tile = { "place", "batch", "off-screen", "on-screen", "cameras", "overlays 0" };
    std::vector<std::string> expected;
    // A factor of 2 makes 2 * 2 tiles, so the list should hold four rounds of six steps, 24
    // entries, with no step shared between tiles.
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), tile.begin(), tile.end());
    EXPECT_EQ(expected, s_FrameSteps);
}
