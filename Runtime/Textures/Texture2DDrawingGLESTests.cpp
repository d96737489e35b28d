// Texture2D through a real device, headless on OpenGL ES 3: pixels set from code, uploaded by
// Apply and drawn point-filtered read back as they were set; a compressed texture the device is
// told it cannot sample is decoded at upload, with the warning, and draws the decoder's colours.
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/Images/TextureDecompression.h"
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
