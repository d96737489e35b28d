// The software decoders and the mip builder against the GPU, headless on OpenGL ES 3: ETC2 and
// EAC blocks uploaded compressed and drawn texel for texel read back exactly what the decoders
// give, and a level CreateMipMap built is the one textureLod samples.
#include "Runtime/GfxDevice/Testing/ProgramDrawingGLES.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Images/TextureDecompression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using TextureDecodingGLES = gfxtest::ProgramDrawingGLES;

// Each format's bytes take two routes, through the GPU and through the CPU decoder, and both RGBA
// results must agree byte for byte. The picture is drawn at the texture's own size, so one output
// pixel stands for one texel.
TEST_F(TextureDecodingGLES, EtcAndEacBlocksDecodeAsTheGpuDecodesThem)
{
    // Hand-made blocks of every mode (individual, differential, T, H, planar; punch-through with
    // its opaque bit clear and set; EAC alpha with multiplier 0 and clamping at both ends), then
    // random blocks, which reach every mode many times over. 32 x 32 texels: 64 blocks.
    const std::vector<std::vector<uint8_t>> rgbBlocks = {
        { 0x84, 0x84, 0x84, 0x1C, 0x80, 0x00, 0x80, 0x01 }, { 0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0x00, 0x00 },
        { 0xFB, 0x00, 0x88, 0x86, 0x11, 0x00, 0x10, 0x10 }, { 0x40, 0x04, 0x22, 0x22, 0x11, 0x00, 0x10, 0x10 },
        { 0x40, 0x00, 0x04, 0x7F, 0x00, 0x00, 0x00, 0x3F }, { 0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00 },
        { 0x80, 0x80, 0x80, 0x00, 0x11, 0x00, 0x01, 0x10 }, { 0x80, 0x80, 0x80, 0x02, 0x11, 0x00, 0x01, 0x10 },
    };
    const std::vector<std::vector<uint8_t>> alphaBlocks = {
        { 0x80, 0x20, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00 }, { 0x55, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF },
        { 0xFA, 0xF0, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00 }, { 0x05, 0xF0, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00 },
    };
    typedef void (*Decoder)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t);
    struct Case
    {
        const char* what;
        TextureFormat format;
        Decoder decode;
    };
    const Case cases[] = {
        { "ETC2 RGB", kTexFormatETC2_RGB, &DecodeETC2RGB },
        { "ETC2 RGB with punch-through alpha", kTexFormatETC2_RGBA1, &DecodeETC2RGBA1 },
        { "ETC2 RGBA with EAC alpha", kTexFormatETC2_RGBA8, &DecodeETC2RGBA8 },
    };
    const int kSide = 32;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!GetGraphicsCapabilities().textureFormatSupported[c.format])
            GTEST_SKIP() << "the GPU does not sample format " << c.format << " (the upload would decode it itself)";
        // A fixed seed per format gives the same random blocks on every run, so a failing texel
        // can be reproduced.
        std::mt19937 random(uint32_t(c.format));
        std::vector<uint8_t> data;
        for (int block = 0; block < (kSide / 4) * (kSide / 4); ++block)
        {
            // An RGBA8 block is 16 bytes with the 8 alpha bytes first, so this push has to stay
            // ahead of the colour bytes.
            if (c.format == kTexFormatETC2_RGBA8)
            {
                // Picks 0 to 3 take a hand-made alpha block, 4 and 5 a random one.
                const size_t pick = size_t(block) % (alphaBlocks.size() + 2);
                for (int i = 0; i < 8; ++i)
                    data.push_back(pick < alphaBlocks.size() ? alphaBlocks[pick][size_t(i)] : uint8_t(random()));
            }
            // Picks 0 to 7 take a hand-made colour block, 8 to 11 a random one. Block 16 has
            // colour pick 4, hand-made, and alpha pick 4, random. As 12 is a multiple of 6, a
            // given colour pick meets the same alpha pick each time.
            const size_t pick = size_t(block) % (rgbBlocks.size() + 4);
            for (int i = 0; i < 8; ++i)
                data.push_back(pick < rgbBlocks.size() ? rgbBlocks[pick][size_t(i)] : uint8_t(random()));
        }
        // 64 blocks make 512 bytes, or 1024 with alpha blocks; a mismatch here would make every
        // later comparison meaningless.
        ASSERT_EQ(data.size(), CalculateImageSize(kSide, kSide, c.format));

        const TextureID texture = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), data.size(), kSide, kSide, c.format, 1, 0, 0, kTexColorSpaceLinear);
        // Nearest filtering keeps neighbouring texels out of the result, which an exact comparison
        // depends on.
        m_Device->SetTextureSampling(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp, 0, 0.0f, false,
                                     kTexColorSpaceLinear, 2);
        const std::vector<uint8_t> drawn = Draw(texture, kSide, kSide, "texture(_MainTex, uv)");
        m_Device->DeleteTexture(texture);

        std::vector<uint8_t> decoded(drawn.size());
        c.decode(decoded.data(), data.data(), kSide, kSide, kSide, kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                // Both buffers hold 4 bytes a texel in rows of 32, so texel 5,2 starts at (2 * 32
                // + 5) * 4 = 276.
                const size_t at = (size_t(y) * kSide + size_t(x)) * 4;
                // Converting to int makes a failure print plain numbers. The block in the message
                // counts in the order the data was built: texel 5,2 lies in block 1, which came
                // from rgbBlocks[1].
                ASSERT_EQ(std::vector<int>(drawn.begin() + std::ptrdiff_t(at), drawn.begin() + std::ptrdiff_t(at + 4)),
                          std::vector<int>(decoded.begin() + std::ptrdiff_t(at), decoded.begin() + std::ptrdiff_t(at + 4)))
                    << "texel " << x << "," << y << " of block " << (y / 4) * (kSide / 4) + x / 4;
            }
    }
}

// The CPU-built chain is uploaded whole, so the test covers both the averaging and the place where
// each level is stored.
TEST_F(TextureDecodingGLES, TheSmallestLevelCreateMipMapBuiltIsTheOneTextureLodReads)
{
    // 4 x 4 RGBA32 with three levels; level 2 (1 x 1) is the average of the whole picture.
    std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 3)), 0);
    // The four channels average exactly 120, 195, 90 and 255, with no rounding even when taken 2 x
    // 2 at a time. Red in level 0 is a multiple of 16, so no texel there equals the expected 120.
    for (int i = 0; i < 16; ++i)
    {
        uint8_t* p = chain.data() + i * 4;
        p[0] = uint8_t(i * 16), p[1] = uint8_t(255 - i * 8), p[2] = uint8_t((i % 4) * 60), p[3] = 255;
    }
    CreateMipMap(chain.data(), 4, 4, 1, kTexFormatRGBA32);
    // The size of the first two levels is also the offset of the third: (16 + 4) * 4 = 80, in a
    // chain of 84 bytes.
    const uint8_t* smallest = chain.data() + CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 2);

    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, chain.data(), chain.size(), 4, 4, kTexFormatRGBA32, 3, 0, 0, kTexColorSpaceLinear);
    // The filter has to be a mipmapped one: without it GL reads level 0 whatever level textureLod
    // names.
    m_Device->SetTextureSampling(texture, kTexDim2D, kTexFilterTrilinear, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp, 0, 0.0f, true,
                                 kTexColorSpaceLinear, 2);
    // A whole-number level keeps trilinear filtering from blending in level 1.
    const std::vector<uint8_t> drawn = Draw(texture, 4, 4, "textureLod(_MainTex, uv, 2.0)");
    m_Device->DeleteTexture(texture);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        // Level 2 has a single texel, so all 16 pixels are held against the same four bytes.
        EXPECT_EQ(std::vector<int>(drawn.begin() + i * 4, drawn.begin() + i * 4 + 4), std::vector<int>(smallest, smallest + 4));
    }
}

// The reverse of the ETC2 test's condition: this one needs a GPU without the format, so that the
// upload has to take the software path.
TEST_F(TextureDecodingGLES, PvrtcTexturesTheGpuCannotSampleAreDecodedInSoftware)
{
    // 16 x 8 at 2 bpp (a 2 x 2 grid) and 8 x 8 at 4 bpp: the upload warns once and sends what
    // the software decoder gives.
    struct Case
    {
        TextureFormat format;
        int width, height;
    };
    const Case cases[] = { { kTexFormatPVRTC_RGBA2, 16, 8 }, { kTexFormatPVRTC_RGB4, 8, 8 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        if (GetGraphicsCapabilities().textureFormatSupported[c.format])
            GTEST_SKIP() << "this GPU samples PVRTC itself";
        std::vector<uint8_t> data(size_t(CalculateImageSize(c.width, c.height, c.format)));
        // The factor is odd, so the bytes do not repeat within 256 positions; they begin 7, 120,
        // 233, 90.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 113 + 7);
        const TextureID texture = m_Device->CreateTextureID();
        {
            // The capture spans the upload alone, so output from drawing cannot disturb the exact
            // match. Each format uploads a new texture and expects the warning again, so printing
            // it once per process would fail the second case.
            ConsoleCapture console;
            m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), data.size(), c.width, c.height, c.format, 1, 0, 0, kTexColorSpaceLinear);
            EXPECT_EQ(console.Text(), "WARNING: PVRTC texture format is not supported, decompressing texture\n");
        }
        m_Device->SetTextureSampling(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, kTexWrapClamp, kTexWrapClamp, 0, 0.0f, false,
                                     kTexColorSpaceLinear, 2);
        const std::vector<uint8_t> drawn = Draw(texture, c.width, c.height, "texture(_MainTex, uv)");
        m_Device->DeleteTexture(texture);
        std::vector<uint8_t> decoded(drawn.size());
        // The last argument is the number of source bytes available to the decoder. A refusal
        // stops the test before unwritten pixels are compared.
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, c.width, c.height, data.data(), c.width, c.height, decoded.data(), data.size()));
        EXPECT_EQ(drawn, decoded);
    }
}
