// Texture2D's pixel access from scripts: the access gate and its messages, whole-level reads of
// compressed formats, read-back of the render target, encoding and resizing.
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Textures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace texturetest;

namespace texture2dpixelstests
{
// Calls Texture2D's pixel functions directly and compares the colours, bytes and log entries they
// leave with values worked out by hand or by the decoder itself. Where the device matters, a
// TextureDeviceScope is opened before the texture concerned, because its format list and renderer
// decide what is accepted, and its recorder keeps the reads that ReadPixels asks for. LogCapture
// is opened after the set-up, so its entries come from the calls under test. FillPattern gives the
// compressed tests varied block data: it overwrites the first image's whole storage, mips
// included, with a repeatable byte sequence such as 7, 36, 65.
void FillPattern(Texture2D& texture)
{
    uint8_t* data = const_cast<uint8_t*>(texture.GetRawImageData(0));
    for (size_t i = 0; i < texture.GetImageDataSize(); ++i)
        data[i] = uint8_t((i * 29 + 7) % 251);
}
} // namespace texture2dpixelstests

using namespace texture2dpixelstests;

TEST(Texture2DPixels, TheAccessGateLogsOncePerTexture)
{
    struct Case
    {
        const char* name;
        bool init, readable;
        const char* message;
    };
    const Case cases[] = {
        { "no data", false, true, "has no data" },
        { "not readable", true, false, "is not readable, the texture memory can not be accessed from scripts." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogOnceScope once;
        TextureDeviceScope scope;
        TextureScope texture;
        // The two cases reach the gate by different routes. One never gets storage, while the
        // other is initialised and then loses its CPU copy through Apply, so `readable` is used
        // only in the first.
        if (c.init)
        {
            ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
            texture->Apply(false, true);
        }
        else
            texture->SetIsReadable(c.readable);
        LogCapture log;
        // A refused read still returns a colour, opaque white, so a caller cannot tell the refusal
        // from the result. Three reads with one entry show that the message is held back after the
        // first.
        for (int i = 0; i < 3; ++i)
            ExpectColor(ColorRGBA(1, 1, 1, 1), texture->GetPixelBilinear(0, 0.5f, 0.5f));
        EXPECT_EQ(1u, log.Count(c.message));
        EXPECT_EQ(1u, log.Entries().size());
        // An empty block asks nothing of the gate.
        log.Clear();
        // The array is only there to give a valid pointer: 5 x 0 pixels with a count of 0 must
        // return before the gate, even though this texture would be refused.
        const ColorRGBA none[1] = {};
        texture->SetPixels(0, 0, 0, 5, 0, none);
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(Texture2DPixels, ImageIndexAndFormatMessages)
{
    TextureScope texture;
    // The fifth argument asks for two images, so index 1 is the last valid one and index 2 is the
    // first that must be refused.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 2));
    {
        LogCapture log;
        texture->SetPixel(2, 0, 0, ColorRGBA(1, 0, 0, 1));
        EXPECT_TRUE(log.Contains("SetPixel called on an undefined image (valid values are 0 - 1"));
    }
    texture->SetPixel(1, 0, 0, ColorRGBA(1, 0, 0, 1));
    ExpectColor(ColorRGBA(1, 0, 0, 1), texture->GetPixel(1, 0, 0));
    // Repeat wrap: u = 0.875 lies between the centres of column 3 and column 0 (wrapped).
    TextureScope four;
    ASSERT_TRUE(four->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // Columns 1 and 2 stay unset because the sample must not touch them. 0.875 * 4 = 3.5 weighs
    // column 3 and column 4, which wraps to 0, by half each. Filling all four rows alike makes the
    // vertical weight irrelevant.
    for (int y = 0; y < 4; ++y)
    {
        four->SetPixel(0, 0, y, ColorRGBA(1, 0, 0, 1));
        four->SetPixel(0, 3, y, ColorRGBA(0, 0, 1, 1));
    }
    ExpectColor(ColorRGBA(0.5f, 0, 0.5f, 1), four->GetPixelBilinear(0, 0.875f, 0.125f));
    // DXT1 is among the device's formats here, so the refusal below comes from reading single
    // pixels of a compressed texture and not from a missing format.
    TextureDeviceScope scope({ kTexFormatDXT1 });
    TextureScope dxt;
    ASSERT_TRUE(dxt->InitTexture(4, 4, kTexFormatDXT1, 0));
    LogCapture log;
    ExpectColor(ColorRGBA(1, 1, 1, 1), dxt->GetPixelBilinear(0, 0.5f, 0.5f));
    EXPECT_FALSE(log.Entries().empty());
}

TEST(Texture2DPixels, GetPixels32ChecksTheBufferAndDecodesCompressedLevels)
{
    TextureDeviceScope scope({ kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA2, kTexFormatETC_RGB4, kTexFormatDXT1 });
    TextureScope plain;
    ASSERT_TRUE(plain->InitTexture(10, 10, kTexFormatRGBA32, 0));
    std::vector<Color32> buffer(100);
    {
        LogCapture log;
        // The count is in colours, not bytes: 10 x 10 needs 100, so 99 is the largest count that
        // must fail.
        EXPECT_FALSE(plain->GetPixels32(0, buffer.data(), 99));
        EXPECT_TRUE(log.Contains("GetPixels32 failed: insufficent pixel buffer size (99), must be at least 10 x 10"));
    }
    EXPECT_TRUE(plain->GetPixels32(0, buffer.data(), 100));

    // Mip 3 of 64 x 64 PVRTC is 8 x 8: 63 colours are too few.
    TextureScope pvrtc;
    ASSERT_TRUE(pvrtc->InitTexture(64, 64, kTexFormatPVRTC_RGB4, Texture2D::kInitMipmaps));
    FillPattern(*pvrtc);
    {
        LogCapture log;
        EXPECT_FALSE(pvrtc->GetPixels32(3, buffer.data(), 63));
        EXPECT_TRUE(log.Contains("must be at least 8 x 8"));
    }
    // The vector holds 100 colours in both calls, so it is the count passed in, 63 against 64,
    // that decides. The count is checked against the size of the requested level, not of level 0.
    EXPECT_TRUE(pvrtc->GetPixels32(3, buffer.data(), 64));

    // A 6 x 6 ETC level decodes at 8 x 8 and is cropped.
    TextureScope etc;
    ASSERT_TRUE(etc->InitTexture(6, 6, kTexFormatETC_RGB4, 0));
    FillPattern(*etc);
    std::vector<Color32> decoded(64);
    // The reference is decoded straight to the padded size, since ETC works in 4 x 4 blocks and 6
    // rounds up to 8. Its rows are therefore 8 pixels apart.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, 6, 6, etc->GetRawImageData(0), 8, 8, reinterpret_cast<uint8_t*>(decoded.data())));
    // 36 colours are enough: the caller's buffer is measured by the level's own 6 x 6, not by the
    // padded 64. Pixel (2, 1) is then entry 8 here and entry 10 in the reference.
    ASSERT_TRUE(etc->GetPixels32(0, buffer.data(), 36));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_TRUE(buffer[size_t(y * 6 + x)] == decoded[size_t(y * 8 + x)]) << x << "," << y;

    // PVRTC 2 bpp: a 16 x 8 level's data covers 16 x 8 pixels, the read gives 16 x 16 (the
    // minimum), the rows past the data repeating from the top; mip 3 of a 64 x 64 chain (8 x 8)
    // reads the same way.
    struct TwoBpp
    {
        // A side of 0 selects the single-level 16 x 8 texture. Any other value is the side of a
        // square texture with a full chain, of which `mip` is read.
        int side, mip, levelHeight;
    };
    const TwoBpp twoBpp[] = { { 0, 0, 8 }, { 64, 3, 8 } };
    for (const TwoBpp& c : twoBpp)
    {
        SCOPED_TRACE(testing::Message() << "2 bpp, mip " << c.mip);
        TextureScope pvrtc2;
        ASSERT_TRUE(c.side == 0 ? pvrtc2->InitTexture(16, 8, kTexFormatPVRTC_RGBA2, 0)
                                : pvrtc2->InitTexture(c.side, c.side, kTexFormatPVRTC_RGBA2, Texture2D::kInitMipmaps));
        FillPattern(*pvrtc2);
        // The size of the first c.mip levels is the byte offset of level c.mip, and is 0 for mip
        // 0.
        const uint8_t* level = pvrtc2->GetRawImageData(0) + CalculateImageMipMapSize(pvrtc2->GetDataWidth(), pvrtc2->GetDataHeight(), kTexFormatPVRTC_RGBA2, c.mip);
        std::vector<Color32> rows(16 * 8);
        // Only the 16 x 8 pixels that the level's data covers are decoded for reference. The last
        // argument states the size of exactly that data.
        ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA2, 16, c.levelHeight, level, 16, 8, reinterpret_cast<uint8_t*>(rows.data()),
                                                  CalculateImageSize(16, 8, kTexFormatPVRTC_RGBA2)));
        // The buffer starts with a marker colour, so that a row the read left unwritten would show
        // up as 1, 2, 3, 4 in the comparison.
        std::vector<Color32> read(16 * 16, Color32(1, 2, 3, 4));
        ASSERT_TRUE(pvrtc2->GetPixels32(c.mip, read.data(), read.size()));
        // Row 11 of the read, for example, must equal row 3 of the reference.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_TRUE(read[size_t(y * 16 + x)] == rows[size_t((y % 8) * 16 + x)]) << x << "," << y;
    }

    TextureScope dxt;
    ASSERT_TRUE(dxt->InitTexture(8, 8, kTexFormatDXT1, 0));
    // 64 is the right count for 8 x 8, so it is the format that is refused here, even though the
    // device supports it.
    EXPECT_FALSE(dxt->GetPixels32(0, buffer.data(), 64));
}

TEST(Texture2DPixels, SetPixels32WithAWrongCountChangesNothing)
{
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    // Sixteen bytes are the whole 2 x 2 RGBA32 level. The copy has to be taken before the call, as
    // the raw pointer shows the live storage.
    const std::vector<uint8_t> before(texture->GetRawImageData(0), texture->GetRawImageData(0) + 16);
    const Color32 three[3] = { Color32(1, 2, 3, 4), Color32(1, 2, 3, 4), Color32(1, 2, 3, 4) };
    LogCapture log;
    // Three colours for four pixels are refused without a message, unlike SetPixels, which logs
    // when its array is too small.
    texture->SetPixels32(0, three, 3);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(before, std::vector<uint8_t>(texture->GetRawImageData(0), texture->GetRawImageData(0) + 16));
}

TEST(Texture2DPixels, ReadPixelsClipsTheSourceAndChecksTheTarget)
{
    struct Case
    {
        const char* name;
        int format;
        int x, y, width, height, destX, destY;
        int readX, readY, readWidth, readHeight; // -1: no read
        const char* message;
    };
    // In the first case the 10 columns left of the target are cut, leaving 50 - 10 = 40, while the
    // destination column stays 0. In the second the texture sets the limit: 64 - 60 = 4 columns
    // and 64 - 10 = 54 rows.
    const Case cases[] = {
        { "x -10, width 50", kTexFormatRGBA32, -10, 0, 50, 8, 0, 0, 0, 0, 40, 8, nullptr },
        { "wider than the texture", kTexFormatRGB24, 0, 0, 100, 100, 60, 10, 0, 0, 4, 54, nullptr },
        { "destination outside", kTexFormatRGBA32, 0, 0, 8, 8, 64, 0, -1, 0, 0, 0, "Trying to read pixels out of bounds" },
        { "negative height", kTexFormatRGBA32, 0, 0, 8, -1, 0, 0, -1, 0, 0, 0, "Negative read pixels rectangle width|height" },
        { "RGB565", kTexFormatRGB565, 0, 0, 8, 8, 0, 0, -1, 0, 0, 0,
          "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf" },
        { "Alpha8 on a desktop renderer", kTexFormatAlpha8, 0, 0, 8, 8, 0, 0, -1, 0, 0, 0, "Unsupported texture format for ReadPixels" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureDeviceScope scope;
        TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(64, 64, c.format, 0));
        LogCapture log;
        texture->ReadPixels(0, c.x, c.y, c.width, c.height, c.destX, c.destY, false, false);
        if (c.message != nullptr)
            EXPECT_TRUE(log.Contains(c.message));
        else
            EXPECT_TRUE(log.Entries().empty());
        // A refused call must stop before it reaches the device, so the recorder has to be empty
        // as well as the message logged.
        if (c.readX < 0)
        {
            EXPECT_TRUE(scope.device.reads.empty());
            continue;
        }
        ASSERT_EQ(1u, scope.device.reads.size());
        const UploadRecordingDevice::Read& read = scope.device.reads[0];
        EXPECT_EQ(c.readX, read.left);
        EXPECT_EQ(c.readY, read.bottom);
        EXPECT_EQ(c.readWidth, read.width);
        EXPECT_EQ(c.readHeight, read.height);
        EXPECT_EQ(c.destX, read.destX);
        ExpectColor(scope.device.readColour, texture->GetPixel(0, c.destX, c.destY), c.format == kTexFormatRGB24 ? 2.0f : 0.003f);
    }
    // Alpha8 reads on OpenGL ES and Metal.
    TextureDeviceScope scope;
    // The same format is refused in the table above under the scope's default renderer. The
    // renderer kind is therefore part of the answer, and this fresh scope keeps the change away
    // from the other cases.
    scope.device.SetRendererKind(kRendererOpenGLES3x);
    EXPECT_TRUE(IsValidReadPixelsFormat(kTexFormatAlpha8));
}

TEST(Texture2DPixels, ReadPixelsFlipsAndRebuildsMips)
{
    TextureDeviceScope scope;
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    // Fresh storage is not black, so level 0 is cleared first. Otherwise the untouched rows could
    // not be told apart or averaged to known values.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(0, x, y, ColorRGBA(0, 0, 0, 0));
    texture->ReadPixels(0, 0, 0, 4, 1, 0, 2, true, true); // one row into row 2, flipped in place
    ExpectColor(scope.device.readColour, texture->GetPixel(0, 0, 2));
    ExpectColor(ColorRGBA(0, 0, 0, 0), texture->GetPixel(0, 0, 1));
    // Level 1 is rebuilt: its upper row averages a read row and a black one.
    std::vector<ColorRGBA> level(4);
    // The 2 x 2 level is read row by row, so entry 2 is column 0 of the upper row. That row covers
    // rows 2 and 3 of level 0, one read and one black, which gives half the read colour. Entry 0
    // covers rows 0 and 1, both black.
    ASSERT_TRUE(texture->GetPixels(0, 0, 2, 2, 1, level.data()));
    EXPECT_NEAR(scope.device.readColour.r / 2, level[2].r, 0.01f);
    EXPECT_NEAR(0.0f, level[0].r, 0.01f);
}

TEST(Texture2DPixels, EncodeToEachEncoder)
{
    TextureScope rgba;
    ASSERT_TRUE(rgba->InitTexture(4, 4, kTexFormatRGBA32, 0));
    TextureScope half;
    ASSERT_TRUE(half->InitTexture(4, 4, kTexFormatRGBAHalf, 0));
    // Green is 2.0, above what an 8-bit format can hold, so the half texture carries real HDR
    // values into both the EXR and the JPG case.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            half->SetPixel(0, x, y, ColorRGBA(0.5f, 2.0f, 0.25f, 1));
    struct Case
    {
        const char* name;
        // The table borrows the pointers. The TextureScopes above own the textures and must
        // outlive the loop.
        Texture2D* texture;
        int encoder;
        bool ok;
        std::vector<uint8_t> magic;
        const char* message;
    };
    const Case cases[] = {
        { "PNG", rgba.texture, Texture2D::kEncodePNG, true, { 0x89, 'P', 'N', 'G' }, nullptr },
        { "JPG", rgba.texture, Texture2D::kEncodeJPG, true, { 0xFF, 0xD8 }, nullptr },
        { "EXR", half.texture, Texture2D::kEncodeEXR, true, { 0x76, 0x2F, 0x31, 0x01 }, nullptr },
        { "EXR of 8-bit", rgba.texture, Texture2D::kEncodeEXR, false, {}, "Texture2D::EncodeToEXR needs an uncompressed HDR texture format" },
        { "JPG of half", half.texture, Texture2D::kEncodeJPG, true, { 0xFF, 0xD8 }, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> out(kMemTempAlloc);
        LogCapture log;
        EXPECT_EQ(c.ok, c.texture->EncodeTo(out, c.encoder, c.encoder == Texture2D::kEncodeJPG ? 75 : 0));
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
        }
        // This has to stop the test when the output is too short, because the next line forms an
        // iterator that far into it. A refused case has an empty signature and passes both checks.
        ASSERT_GE(out.size(), c.magic.size());
        EXPECT_EQ(c.magic, std::vector<uint8_t>(out.begin(), out.begin() + long(c.magic.size())));
    }
}

TEST(Texture2DPixels, ResizeReplacesThePixels)
{
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // Red puts 255 into the first byte, so that kept storage could be told from new storage after
    // the resize.
    texture->SetPixel(0, 0, 0, ColorRGBA(1, 0, 0, 1));
    ASSERT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, false));
    EXPECT_EQ(0xCD, texture->GetRawImageData(0)[0]); // fresh storage, even at the same size
    ASSERT_TRUE(texture->Resize(8, 2, kTexFormatRGB24, true));
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
    // 8 x 2 gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1: a side that has reached 1 stays there until the
    // other does too.
    EXPECT_EQ(4, texture->GetMipCount());
    struct Case
    {
        const char* name;
        bool readable;
        int format;
        const char* message;
    };
    const Case cases[] = {
        { "compressed", true, kTexFormatDXT1, "Can't resize to a compressed texture format" },
        { "not readable", false, kTexFormatRGBA32, "Texture is not readable." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Readability carries over from one case to the next, so each case sets its own. The
        // compressed case needs it on to reach the format check.
        texture->SetIsReadable(c.readable);
        LogCapture log;
        EXPECT_FALSE(texture->Resize(2, 2, c.format, false));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(8, texture->GetDataWidth());
    }
}

TEST(Texture2DPixels, ExtractImageScalesOrCopiesTheBestLevel)
{
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texture->SetPixel(0, x, y, ColorRGBA(x < 4 ? 1.0f : 0.0f, 0, 0, 1));
    // SetPixel wrote level 0 only. Without the rebuild, level 1 would not hold the picture that
    // ExtractImage is to copy.
    texture->RebuildMipMap();
    Image half(4, 4, kTexFormatRGBA32);
    ImageReference& target = half;
    ASSERT_TRUE(texture->ExtractImage(target, kBlitCopy, 0)); // level 1 fits exactly
    EXPECT_EQ(255, half.pixels[0]);
    // This is the red byte of column 3, which averages the black columns 6 and 7. Column 0
    // averages columns 0 and 1, both red.
    EXPECT_EQ(0, half.pixels[3 * 4]);
    TextureScope empty;
    LogCapture log;
    EXPECT_FALSE(empty->ExtractImage(target, kBlitCopy, 0));
    EXPECT_TRUE(log.Contains("Texture is not accessible."));
}
