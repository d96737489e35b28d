/*
 * Runs the meta-pass readback against a fake device that keeps its state in plain fields, logs
 * calls and checks their arguments as they arrive. The first test takes three cases through a full
 * render and compares the device before and after. The second makes the allocation fail and then
 * removes the installed services, and the last feeds the byte rotation directly. The readback
 * reaches its device only through the interface the fake implements, so no real one is involved.
 */
#include "Runtime/RenderGlue/MetaPassReadback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace metapasstests_detail
{
using renderglue::Image;

// A device that records what is asked of it and keeps its state like a real one.
class RecordingDevice : public renderglue::MetaPassServices
{
public:
    // Names of the buffer, target, frame, clear, draw and readback calls, in order. The state
    // getters and setters add nothing here; their effect shows in the fields below.
    std::vector<std::string> calls;
    bool insideFrame = false;
    bool srgb = false;
    bool wireframe = false;
    bool poolEmpty = false;
    bool readbackOk = true;
    // Starts as a value that is neither null nor the temporary target, so a test can tell an
    // untouched target from both. It is compared, never dereferenced.
    void* activeTarget = reinterpret_cast<void*>(0x1);
    int tempReadWrite = -1;
    int beginFrames = 0, endFrames = 0;
    // One entry per draw, taken during the draw, because the state has been put back by the time a
    // test can look.
    std::vector<bool> drawWireframe;
    std::vector<bool> drawSRGB;
    Matrix4x4f world, view, projection;
    Matrix4x4f drawProjection;
    // Only its address matters: it serves as the temporary target's handle, and the release and
    // readback checks compare against it.
    int token = 0x42;

    RecordingDevice()
    {
        // Three different matrices, none of them identity, so a restore that is skipped or swaps
        // two of them shows in the comparison.
        world.SetTranslate(Vector3f(1, 2, 3));
        view.SetScale(Vector3f(2, 2, 2));
        projection.SetPerspective(60, 1, 1, 100);
    }
    void* GetTempBuffer(int32_t, int32_t, int32_t depth, int32_t, int32_t, int32_t readWrite, int32_t, int32_t samples) override
    {
        calls.push_back("GetTempBuffer");
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(samples, 1);
        tempReadWrite = readWrite;
        return poolEmpty ? nullptr : &token;
    }
    void ReleaseTempBuffer(void* rt) override
    {
        calls.push_back("ReleaseTempBuffer");
        EXPECT_EQ(rt, &token);
    }
    void SetActiveRenderTarget(void* rt, int32_t mip, int32_t face, int32_t slice, uint32_t flags) override
    {
        calls.push_back(rt ? "SetActive(temp)" : "SetActive(back buffer)");
        EXPECT_EQ(mip, 0);
        EXPECT_EQ(face, -1);
        EXPECT_EQ(slice, 0);
        EXPECT_EQ(flags, 0u);
        activeTarget = rt;
    }
    bool IsInsideFrame() const override { return insideFrame; }
    void BeginFrame() override { ++beginFrames; insideFrame = true; calls.push_back("BeginFrame"); }
    void EndFrame() override { ++endFrames; insideFrame = false; calls.push_back("EndFrame"); }
    bool GetSRGBWrite() const override { return srgb; }
    void SetSRGBWrite(bool e) override { srgb = e; }
    void Clear(uint32_t clearFlags, const ColorRGBA& c, float depth, uint32_t stencil) override
    {
        calls.push_back("Clear");
        EXPECT_EQ(clearFlags, 7u);
        EXPECT_EQ(c, ColorRGBA(0, 0, 0, 0));
        EXPECT_EQ(depth, 1.0f);
        EXPECT_EQ(stencil, 0u);
    }
    Matrix4x4f GetWorldMatrix() const override { return world; }
    Matrix4x4f GetViewMatrix() const override { return view; }
    Matrix4x4f GetProjectionMatrix() const override { return projection; }
    void SetWorldMatrix(const Matrix4x4f& m) override { world = m; }
    void SetViewMatrix(const Matrix4x4f& m) override { view = m; }
    void SetProjectionMatrix(const Matrix4x4f& m) override { projection = m; }
    void SetInvertProjectionMatrix(bool invert) override { EXPECT_FALSE(invert); }
    bool GetWireframe() const override { return wireframe; }
    void SetWireframe(bool e) override { wireframe = e; }
    bool ReadbackImage(Image& image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dx, int32_t dy) override
    {
        calls.push_back("ReadbackImage");
        // The temporary target must still be current here, or the pixels would come from somewhere
        // else.
        EXPECT_EQ(activeTarget, &token);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
        EXPECT_EQ(w, image.width);
        EXPECT_EQ(h, image.height);
        // Four different values per pixel make a wrong byte order visible. The loop writes w * h *
        // 4 bytes, so the image must have packed 4-byte pixels.
        uint8_t* p = image.pixels;
        for (int i = 0; i < w * h; ++i)
        {
            p[i * 4 + 0] = 10;
            p[i * 4 + 1] = 20;
            p[i * 4 + 2] = 30;
            p[i * 4 + 3] = 40;
        }
        // The pixels are filled even when failure is reported, so the failing case can be held to
        // the same byte checks.
        return readbackOk;
    }
    void RenderMetaPassObjects(uint32_t, const void*, int32_t) override
    {
        calls.push_back("Draw");
        drawWireframe.push_back(wireframe);
        drawSRGB.push_back(srgb);
        drawProjection = projection;
        // Identity has 1 at element 0, where the constructor's scale would leave 2, and 0 at
        // element 12. This shows that the matrices were replaced before the draw.
        EXPECT_EQ(view.m_Data[0], 1.0f);
        EXPECT_EQ(world.m_Data[12], 0.0f);
    }
};
} // namespace metapasstests_detail

using metapasstests_detail::RecordingDevice;

TEST(MetaPassReadback, RendersReadsBackAndRestoresEverything)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool insideFrame;
        bool wireframeBefore;
        bool readbackOk;
        int expectedReadWrite;
        bool expectedSRGB;
    };
    // The second case changes the mode, the open frame and the wireframe setting together; the
    // third repeats the first with only the readback result changed.
    const Case cases[] = {
        { "albedo outside a frame", renderglue::kMetaPassAlbedo, false, false, true, 2, true },
        { "emission inside a frame", renderglue::kMetaPassEmission, true, true, true, 1, false },
        { "failed readback still restores", renderglue::kMetaPassAlbedo, false, false, false, 2, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingDevice device;
        device.insideFrame = c.insideFrame;
        device.wireframe = c.wireframeBefore;
        // Starts as the opposite of what the mode needs, so the setting has to change for the
        // draws and change back: false, true, false for albedo.
        device.srgb = !c.expectedSRGB;
        device.readbackOk = c.readbackOk;
        // Copies, because the call overwrites the device's own matrices.
        const Matrix4x4f world = device.world, view = device.view, projection = device.projection;
        renderglue::Image image(4, 2, renderglue::kImageFormatRGBA32);
        EXPECT_EQ(renderglue::RenderMetaPassToImage(c.mode, nullptr, 0, image, device), c.readbackOk);
        EXPECT_EQ(device.tempReadWrite, c.expectedReadWrite);
        EXPECT_EQ(device.drawSRGB, (std::vector<bool>{ c.expectedSRGB, c.expectedSRGB }));
        // The first draw keeps the caller's setting and the second forces wireframe on: false,
        // true in the first case and true, true in the second.
        EXPECT_EQ(device.drawWireframe, (std::vector<bool>{ c.wireframeBefore, true }));
        EXPECT_EQ(device.beginFrames, c.insideFrame ? 0 : 1);
        EXPECT_EQ(device.endFrames, c.insideFrame ? 0 : 1);
        EXPECT_EQ(device.srgb, !c.expectedSRGB) << "sRGB write restored";
        EXPECT_EQ(device.wireframe, c.wireframeBefore);
        // Tolerance 0 works because the saved matrices are copied back, not computed again.
        EXPECT_TRUE(CompareApproximately(device.world, world, 0));
        EXPECT_TRUE(CompareApproximately(device.view, view, 0));
        EXPECT_TRUE(CompareApproximately(device.projection, projection, 0));
        Matrix4x4f ortho;
        ortho.SetOrtho(0, 1, 0, 1, -1, 1);
        EXPECT_TRUE(CompareApproximately(device.drawProjection, ortho, 0));
        EXPECT_EQ(device.activeTarget, nullptr) << "back buffer current again";
        EXPECT_EQ(device.calls.back(), "SetActive(back buffer)");
        // A pixel read back as 10, 20, 30, 40 is stored as 20, 30, 40, 10.
        const uint8_t* p = image.pixels;
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(p[i * 4 + 0], 20);
            EXPECT_EQ(p[i * 4 + 1], 30);
            EXPECT_EQ(p[i * 4 + 2], 40);
            EXPECT_EQ(p[i * 4 + 3], 10);
        }
    }
}

// The log must hold the allocation attempt alone. The start values, 99 in the first byte and 0x1
// as target, show that neither the image nor the target was changed.
TEST(MetaPassReadback, NoTemporaryTextureTouchesNothing)
{
    RecordingDevice device;
    device.poolEmpty = true;
    renderglue::Image image(2, 2, renderglue::kImageFormatRGBA32);
    image.pixels[0] = 99;
    EXPECT_FALSE(renderglue::RenderMetaPassToImage(renderglue::kMetaPassAlbedo, nullptr, 0, image, device));
    EXPECT_EQ(device.calls, (std::vector<std::string>{ "GetTempBuffer" }));
    EXPECT_EQ(image.pixels[0], 99);
    EXPECT_EQ(device.activeTarget, reinterpret_cast<void*>(0x1));

    // The installed pointer is shared by the whole process, so the test sets it to null itself and
    // does not rely on what ran before.
    renderglue::SetMetaPassServices(nullptr);
    EXPECT_FALSE(renderglue::RenderMetaPassToImage(renderglue::kMetaPassAlbedo, nullptr, 0, image));
}

// Two pixels with different values show that the rotation wraps inside each pixel: 10 moves to
// byte 3 and not into the second pixel.
TEST(MetaPassReadback, RotatePixelBytes)
{
    uint8_t pixels[8] = { 10, 20, 30, 40, 1, 2, 3, 4 };
    renderglue::RotatePixelBytes(pixels, 2, 1);
    const uint8_t expected[8] = { 20, 30, 40, 10, 2, 3, 4, 1 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pixels[i], expected[i]) << i;
    renderglue::RotatePixelBytes(pixels, 0, 5); // empty: nothing
    EXPECT_EQ(pixels[0], 20);
}
