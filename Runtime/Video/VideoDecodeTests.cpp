// The decode shader's passes (bound by name, a missing one reported), the conversion pass each
// frame layout takes, the composite quad, and the CPU conversion from YCbCr planes to RGBA.
#include "Runtime/Video/VideoDecode.h"

#include "Runtime/Video/Testing/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace videodecodetests
{
using namespace video;

// Each case is one row of two pixels, too narrow for the sixteen-pixel path, so the pair loop
// computes it. The expected values are the fixed-point results: white at luma 235 comes out as
// 253.
TEST(VideoYCbCrConversion, LimitedRangeValuesAndAlpha)
{
    struct Case
    {
        uint8_t y, cb, cr;
        uint8_t r, g, b;
    };
    // Red, traced: 74 * 81 = 5994. The red term 102 * 240 - 14240 = 10240 makes 16234 >> 6 = 253;
    // the green term -6058 makes -64 >> 6 = -1, clamped to 0.
    const Case cases[] = {
        { 16, 128, 128, 0, 0, 0 },
        { 235, 128, 128, 253, 253, 253 },
        { 255, 128, 128, 255, 255, 255 }, // clamped
        // The primaries of BT.601; the 127 for Cb leaves blue a little short.
        { 81, 90, 240, 253, 0, 0 },
        { 145, 54, 34, 0, 254, 2 },
        { 41, 240, 110, 0, 0, 251 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.y) << " " << int(c.cb) << " " << int(c.cr));
        const uint8_t y[2] = { c.y, c.y }, cb[1] = { c.cb }, cr[1] = { c.cr };
        uint8_t out[8] = {};
        YCbCrConverter converter;
        // The chroma strides stay 0, which is enough for one row, and alphaMode stays 0, so alpha
        // has to come out as 255.
        converter.y = y;
        converter.yStride = 2;
        converter.cb = cb;
        converter.cr = cr;
        ImageReference destination(2, 1, 8, kTexFormatRGBA32, out);
        ConvertYCbCrToRGBA(converter, destination);
        EXPECT_EQ(c.r, out[0]);
        EXPECT_EQ(c.g, out[1]);
        EXPECT_EQ(c.b, out[2]);
        EXPECT_EQ(255, out[3]);
        EXPECT_EQ(0, std::memcmp(out, out + 4, 4)) << "a pair shares its chroma";
    }
}

TEST(VideoYCbCrConversion, AlphaFromTheLumaRowsOrItsOwnPlaneAndOddWidths)
{
    // Width 4 with alpha in the luma rows: columns 4 to 7 hold the alpha.
    const uint8_t luma[2 * 8] = { 16, 16, 16, 16, 10, 20, 30, 40, 235, 235, 235, 235, 50, 60, 70, 80 };
    const uint8_t cb[2] = { 128, 128 }, cr[2] = { 128, 128 };
    uint8_t out[4 * 4 * 2] = {};
    YCbCrConverter converter;
    converter.y = luma;
    converter.yStride = 8;
    converter.cb = cb;
    converter.cbStride = 2;
    converter.cr = cr;
    converter.crStride = 2;
    // Without kYCbCrAlphaOwnPlane alpha is read from yRow + 4 on; the stride of 8 steps over
    // colour and alpha to the next row.
    converter.alphaMode = kYCbCrAlphaPresent;
    ImageReference destination(4, 2, 16, kTexFormatRGBA32, out);
    ConvertYCbCrToRGBA(converter, destination);
    EXPECT_EQ(4, converter.width) << "the destination's size is taken on each call";
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ(10 * (x + 1), out[x * 4 + 3]);
        // The second output row starts at byte 16 and takes its alpha from the second luma row, so
        // a wrong luma stride would show here.
        EXPECT_EQ(50 + 10 * x, out[16 + x * 4 + 3]);
        EXPECT_EQ(253, out[16 + x * 4]) << "one chroma row serves two luma rows";
    }
    // An alpha plane of its own, and an odd width: the last pixel alone with the last pair.
    const uint8_t luma3[3] = { 16, 235, 235 }, alpha[3] = { 1, 2, 3 }, cb2[2] = { 128, 128 }, cr2[2] = { 128, 240 };
    uint8_t out3[12] = {};
    YCbCrConverter odd;
    odd.y = luma3;
    odd.yStride = 3;
    odd.cb = cb2;
    odd.cr = cr2;
    odd.alpha = alpha;
    odd.alphaStride = 3;
    // The own-plane bit counts only together with the alpha bit; alone it would leave alpha at
    // 255.
    odd.alphaMode = kYCbCrAlphaPresent | kYCbCrAlphaOwnPlane;
    ImageReference three(3, 1, 12, kTexFormatRGBA32, out3);
    ConvertYCbCrToRGBA(odd, three);
    EXPECT_EQ(1, out3[3]);
    EXPECT_EQ(3, out3[11]);
    // 74 * 235 + 102 * 240 - 14240 = 27630, and 27630 >> 6 = 431, clamped to 255. The middle pixel
    // has the same luma but belongs to the first pair, with Cr 128, and stays at 253.
    EXPECT_EQ(255, out3[8]) << "the third pixel takes the second pair's red chroma";
    EXPECT_EQ(253, out3[4]);
}

// Rows wide enough for the sixteen-pixel path and a tail: every luma value against every chroma
// pair (extremes included, where the sums leave 16 bits or go negative) gives the pair formula's
// result, with alpha absent, in its own plane and beside the colour.
TEST(VideoYCbCrConversion, WideRowsMatchThePairFormulaEverywhere)
{
    // 37 is two blocks of sixteen, two pairs and a single pixel, so each loop of the converter
    // gets work. Over 256 rows each column goes through each luma value, since the fill adds the
    // row number modulo 256.
    const int width = 37, height = 256;
    // Luma rows are twice the width, so the same buffer also serves the case with alpha beside the
    // colour. A chroma row has 37 / 2 + 1 = 19 samples, the last for the single pixel.
    std::vector<uint8_t> luma(size_t(width) * 2 * height), cb(size_t(width / 2 + 1) * height), cr(cb.size()), alpha(size_t(width) * height);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
        {
            luma[size_t(row) * width * 2 + x] = uint8_t(row + x * 7);
            luma[size_t(row) * width * 2 + width + x] = uint8_t(x * 5 + row);
            alpha[size_t(row) * width + x] = uint8_t(255 - x - row);
        }
    for (size_t i = 0; i < cb.size(); ++i)
    {
        // The sums wrap modulo 256. From one chroma row to the next, Cb in the same column changes
        // by 37 * 19 + 255 = 958, which is 190 modulo 256, so reading the wrong row would show.
        cb[i] = uint8_t(i * 37 + (i / 19) * 255);
        cr[i] = uint8_t(i * 11 + 255 * (i & 1));
    }
    // The reference works in int, where none of these sums overflows, so a lane that wrapped in
    // the converter would differ from it.
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    struct Case
    {
        const char* what;
        uint16_t alphaMode;
    };
    for (const Case& c : { Case{ "no alpha", 0 }, Case{ "alpha plane", kYCbCrAlphaPresent | kYCbCrAlphaOwnPlane }, Case{ "alpha in the luma rows", kYCbCrAlphaPresent } })
    {
        SCOPED_TRACE(c.what);
        YCbCrConverter converter;
        converter.y = luma.data();
        converter.yStride = width * 2;
        converter.cb = cb.data();
        converter.cbStride = width / 2 + 1;
        converter.cr = cr.data();
        converter.crStride = converter.cbStride;
        // Given in each case, also in the two where the mode must make the converter ignore it.
        converter.alpha = alpha.data();
        converter.alphaStride = width;
        converter.alphaMode = c.alphaMode;
        std::vector<uint8_t> out(size_t(width) * height * 4);
        ImageReference destination(width, height, width * 4, kTexFormatRGBA32, out.data());
        ConvertYCbCrToRGBA(converter, destination);
        int mismatches = 0;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
            {
                const int y = luma[size_t(row) * width * 2 + x];
                const int u = cb[size_t(row >> 1) * converter.cbStride + (x >> 1)], v = cr[size_t(row >> 1) * converter.crStride + (x >> 1)];
                const int a = c.alphaMode == 0 ? 255 : (c.alphaMode & kYCbCrAlphaOwnPlane) ? alpha[size_t(row) * width + x] : luma[size_t(row) * width * 2 + width + x];
                const int expected[4] = { clamp((74 * y + 102 * v - 14240) >> 6), clamp((74 * y + 8672 - 25 * u - 52 * v) >> 6), clamp((74 * y + 127 * u - 17440) >> 6), a };
                const uint8_t* pixel = out.data() + (size_t(row) * width + x) * 4;
                // Counts each wrong byte but prints the first five, which keeps a broken formula
                // from flooding the output.
                for (int k = 0; k < 4; ++k)
                    if (pixel[k] != expected[k] && ++mismatches <= 5)
                        ADD_FAILURE() << "pixel " << x << ", " << row << " channel " << k << ": " << int(pixel[k]) << " instead of " << expected[k];
            }
        EXPECT_EQ(0, mismatches);
    }
}

TEST(VideoDecodePasses, EachFrameLayoutTakesItsPass)
{
    struct Case
    {
        bool planar, split;
        int32_t type;
        int32_t pass;
    };
    // Type 4 appears with and without planes, and the split-alpha cases come in pairs that differ
    // in type alone, so a type test in the wrong branch would show.
    const Case cases[] = {
        { false, false, 4, kDecodeFlipSemiPlanarYCbCrToRGB1 }, { false, true, 0, kDecodeYCbCrAToRGBAFull },
        { false, true, 4, kDecodeFlipSemiPlanarYCbCrAToRGBA }, { true, false, 1, kDecodeYCbCrToRGB1 },
        { true, true, 1, kDecodeYCbCrAToRGBA },                { true, true, 4, kDecodeYCbCrAToRGBAFull },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.planar << c.split << c.type);
        EXPECT_EQ(c.pass, ChooseVideoConversionPass(c.planar, c.split, c.type));
    }
}

// The bindings are static and outlive a test. They are dropped on both sides, since what an
// earlier test bound, or failed to bind, would otherwise decide what the next one finds and logs.
class VideoDecodeShaderTest : public testing::Test
{
protected:
    void SetUp() override { ReleaseVideoDecodeResources(); }
    void TearDown() override { ReleaseVideoDecodeResources(); }
};

TEST_F(VideoDecodeShaderTest, AMissingPassIsReportedOnceAndTheOthersBind)
{
    videotest::VideoEnvironment env("Flip_RGBASplit_To_RGBA");
    LogCapture log;
    InitializeVideoDecodeResources();
    EXPECT_EQ(1u, log.Count("Could not find video decode shader pass Flip_RGBASplit_To_RGBA in shader Hidden/VideoDecode"));
    // One entry in all: the other six named passes and the composite were found without an error.
    EXPECT_EQ(1u, log.Entries().size());
    for (int32_t i = 0; i < kVideoDecodePassCount; ++i)
    {
        SCOPED_TRACE(i);
        const VideoDecodePass& entry = GetVideoDecodePass(i);
        const bool bound = i < kVideoDecodeNamedPassCount && i != kDecodeFlipRGBASplitToRGBA;
        EXPECT_EQ(bound, entry.material != nullptr);
        // Pass indices close up around the missing one: entry 3 holds pass 3, but entry 5 holds
        // pass 4 and entry 6 holds pass 5.
        EXPECT_EQ(bound ? (i < kDecodeFlipRGBASplitToRGBA ? i : i - 1) : -1, entry.pass);
    }
    EXPECT_TRUE(IsVideoDecodeAvailable());
    // Looked up again: no second report.
    GetVideoDecodePass(kDecodeFlipRGBASplitToRGBA);
    EXPECT_EQ(1u, log.Entries().size());
    // Blits through an empty entry do nothing.
    RenderTexture* target = env.objects.Keep(Object::Produce<RenderTexture>());
    EXPECT_FALSE(BlitWithVideoDecodePass(kDecodeFlipRGBASplitToRGBA, nullptr, target, Vector2f(1, 1), Vector2f(0, 0)));
    // Index 9 lies inside the table but has no name to bind, so it acts like the missing pass.
    EXPECT_FALSE(BlitWithVideoDecodePass(9, nullptr, target, Vector2f(1, 1), Vector2f(0, 0)));
    EXPECT_TRUE(BlitWithVideoDecodePass(kDecodeFlipRGBAToRGBA, nullptr, target, Vector2f(1, 1), Vector2f(0, 0)));
    // The device hook empties the spare entries; a release unbinds everything.
    ClearVideoDecodeSpareEntries();
    ReleaseVideoDecodeResources();
    log.Clear();
    EXPECT_TRUE(IsVideoDecodeAvailable()) << "bound again on the next lookup";
    // The missing pass is reported afresh because the release reset the flag. The composite is not
    // looked up here and cannot add an entry.
    EXPECT_EQ(1u, log.Entries().size());
}

TEST_F(VideoDecodeShaderTest, WithoutTheShaderNothingBinds)
{
    // A device and a blit setup without the video environment, so the decode shader is not found.
    gfxtest::CountingGfxDevice device;
    shadertest::Objects objects;
    blittest::BlitEnvironment blit(device, objects);
    LogCapture log;
    EXPECT_FALSE(IsVideoDecodeAvailable());
    EXPECT_TRUE(log.Contains("This custom render path shader needs to have at least 1 passes."));
    EXPECT_TRUE(log.Contains("Could not find material Hidden/VideoDecode"));
    // With no material there is no shader to name, hence the placeholder. Each named pass gets
    // such a line; the first stands for them here.
    EXPECT_EQ(1u, log.Count("Could not find video decode shader pass YCbCr_TO_RGB1 in shader <not found>"));
    EXPECT_TRUE(CompositeVideoFrame(nullptr, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1)) << "a composite without its pass draws nothing and goes on";
}

TEST_F(VideoDecodeShaderTest, TheCompositeDrawsOneQuadWithTheTexture)
{
    videotest::VideoEnvironment env;
    RenderTexture* frame = env.objects.Keep(Object::Produce<RenderTexture>());
    frame->SetWidth(4);
    frame->SetHeight(4);
    // The recording may still be null before the first draw, which counts as nothing drawn.
    const size_t before = env.device.Recording() != nullptr ? env.device.Recording()->drawnIdentities.size() : 0;
    EXPECT_TRUE(CompositeVideoFrame(frame, 0.25f, 0.0f, 0.75f, 1.0f, -100.0f, 0, 0, 1, 1, 0.5f));
    // Asserted, not merely expected, because the next line dereferences it.
    ASSERT_NE(nullptr, env.device.Recording());
    EXPECT_EQ(before + 1, env.device.Recording()->drawnIdentities.size()) << "one quad, drawn from one chunk";
}
} // namespace videodecodetests
