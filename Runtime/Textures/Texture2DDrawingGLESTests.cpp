// Texture2D through a real device, headless on OpenGL ES 3: pixels set from code, uploaded by
// Apply and drawn point-filtered read back as they were set; a compressed texture the device is
// told it cannot sample is decoded at upload, with the warning, and draws the decoder's colours;
// a picture loaded with compression asked for is sampled by the GPU as the DXT5 blocks made of it.
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/Images/Testing/ImageTestFiles.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Texture2DDrawingGLES = gfxtest::ProgramDrawingGLES;

TEST_F(Texture2DDrawingGLES, FourColoursSetFromCodeDrawAsSet)
{
    const Color32 colours[4] = { Color32(255, 0, 0, 255), Color32(0, 255, 0, 255), Color32(0, 0, 255, 255), Color32(255, 255, 0, 128) };
    texturetest::TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    texture->SetPixels32(0, colours, 4);
    texture->SetFilterMode(kTexFilterNearest);
    texture->Apply(false, false);
    ASSERT_TRUE(texture->IsUploaded());
    const std::vector<uint8_t> drawn = Draw(texture->GetTextureID(), 2, 2, "texture(_MainTex, uv)");
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        EXPECT_EQ((std::vector<int>{ colours[i].r, colours[i].g, colours[i].b, colours[i].a }),
                  std::vector<int>(drawn.begin() + i * 4, drawn.begin() + i * 4 + 4));
    }
}

TEST_F(Texture2DDrawingGLES, AnUnsupportedETC2TextureIsDecodedAtUpload)
{
    // One ETC2 block. A 2 x 2 texture is padded to the 4 x 4 block: its padded copy (the
    // unscaled ID) is the block itself; a 4 x 4 texture uploads its own pixels.
    const std::vector<uint8_t> block = { 0x84, 0x84, 0x84, 0x1C, 0x80, 0x00, 0x80, 0x01 };
    std::vector<uint8_t> decoded(4 * 4 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 4, 4, block.data(), 4, 4, decoded.data(), block.size()));
    struct Case
    {
        int side;
        bool drawUnscaled;
    };
    const Case cases[] = { { 2, true }, { 4, false } };
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    const bool saved = caps.textureFormatSupported[kTexFormatETC2_RGB];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.side << " x " << c.side);
        caps.textureFormatSupported[kTexFormatETC2_RGB] = false;
        texturetest::TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(c.side, c.side, kTexFormatETC2_RGB, 0));
        ASSERT_EQ(block.size(), texture->GetImageDataSize());
        std::copy(block.begin(), block.end(), const_cast<uint8_t*>(texture->GetRawImageData(0)));
        texture->SetFilterMode(kTexFilterNearest);
        std::string text;
        {
            ConsoleCapture console;
            texture->Apply(false, false);
            text = console.Text();
        }
        // The device warns once per format.
        EXPECT_EQ(c.side == 2, text.find("WARNING: ETC2 texture format is not supported, decompressing texture") != std::string::npos) << text;
        EXPECT_EQ(c.drawUnscaled, texture->IsUnscaledUploaded());
        const TextureID id = c.drawUnscaled ? texture->GetUnscaledTextureID() : texture->GetTextureID();
        const std::vector<uint8_t> drawn = Draw(id, 4, 4, "texture(_MainTex, uv)");
        EXPECT_EQ(decoded, drawn);
    }
    caps.textureFormatSupported[kTexFormatETC2_RGB] = saved;
}

TEST_F(Texture2DDrawingGLES, APictureLoadedCompressedDrawsItsColoursFromDXT5Blocks)
{
    if (!GetGraphicsCapabilities().textureFormatSupported[kTexFormatDXT5])
        GTEST_SKIP() << "this GL samples no DXT5";
    // 8 x 8: four flat quadrants, one of them half transparent, one block each.
    const Color32 quadrants[4] = { Color32(230, 30, 20, 255), Color32(20, 200, 60, 255), Color32(40, 60, 220, 128), Color32(250, 240, 10, 255) };
    auto quadrantOf = [](int x, int fileRow) { return (x >= 4 ? 1 : 0) + (fileRow >= 4 ? 2 : 0); };
    imagetest::PngImageDesc desc;
    desc.width = desc.height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const Color32 c = quadrants[quadrantOf(x, y)];
            desc.rows.insert(desc.rows.end(), { c.r, c.g, c.b, c.a });
        }
    const std::vector<uint8_t> png = imagetest::MakePng(desc);
    texturetest::TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    texture->SetFilterMode(kTexFilterNearest);
    ASSERT_TRUE(LoadImageAndUpload(*texture, png.data(), png.size(), true, false));
    ASSERT_EQ(kTexFormatDXT5, texture->GetTextureFormat());
    ASSERT_TRUE(texture->IsUploaded());
    const std::vector<uint8_t> drawn = Draw(texture->GetTextureID(), 8, 8, "texture(_MainTex, uv)");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // Surface row y is texture row y, which is file row 7 - y.
            const Color32 want = quadrants[quadrantOf(x, 7 - y)];
            const uint8_t* got = &drawn[size_t(y * 8 + x) * 4];
            EXPECT_NEAR(want.r, got[0], 6);
            EXPECT_NEAR(want.g, got[1], 6);
            EXPECT_NEAR(want.b, got[2], 6);
            EXPECT_NEAR(want.a, got[3], 2);
        }
}
