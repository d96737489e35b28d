// The texture base class and the 2D upload: sampler settings and the anisotropy state that
// reaches the device, the texture-ID map, the master texture limit, GL sizes with and without
// non-power-of-two support, scaled and padded uploads and the filter fallbacks.
#include "Runtime/Textures/Texture.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace texturetest;

namespace texturetests
{
// Restores the process-wide texture state a test changes.
class TextureStateScope
{
public:
    // The tests declare this before their device scope, so it runs after that scope has ended.
    ~TextureStateScope()
    {
        // Without a reload, so that putting the limit back uploads nothing.
        Texture::SetMasterTextureLimit(0, false);
        // Forced, so that live textures take the per-texture mode again even if that mode is
        // already the current one.
        Texture::SetAnisotropicFiltering(1, true);
    }
};

// An uploaded 4 x 4 RGBA32 texture with the filter and anisotropy given.
void MakeUploaded(Texture2D& texture, int filter, int aniso)
{
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0));
    // Set before Apply, so that the sampling recorded for the upload already carries both values.
    texture.GetSettingsForWrite().m_FilterMode = filter;
    texture.GetSettingsForWrite().m_Aniso = aniso;
    // Neither rebuilds the mips nor frees the CPU copy.
    texture.Apply(false, false);
}
} // namespace texturetests

using namespace texturetests;

TEST(Texture, CheckConsistencyClampsFilterAndWrap)
{
    struct Case
    {
        int filter, wrap, expectedFilter, expectedWrap;
    };
    // Filters run from 0 to 2 and wrap modes from 0 to 1. A value outside goes to the nearer end,
    // so filter 5 becomes 2 and wrap -3 becomes 0; the last two rows are in range and must not
    // change.
    const Case cases[] = { { 5, -3, 2, 0 }, { -1, 7, 0, 1 }, { 1, 1, 1, 1 }, { 2, 0, 2, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " wrap " << c.wrap);
        TextureScope texture;
        texture->GetSettingsForWrite().m_FilterMode = c.filter;
        texture->GetSettingsForWrite().m_WrapMode = c.wrap;
        texture->CheckConsistency();
        EXPECT_EQ(c.expectedFilter, texture->GetFilterMode());
        EXPECT_EQ(c.expectedWrap, texture->GetWrapMode());
    }
}

TEST(Texture, AnisotropyThatReachesTheDevice)
{
    struct Case
    {
        const char* name;
        int mode, filter, aniso;
        int expected;
    };
    // Mode 2 raises a texture's 1 to 9, but leaves point filtering and an anisotropy of 0 at 1.
    // Mode 1 takes the texture's own value, and mode 0 gives 1 whatever the texture asks for. No
    // row goes above 16: a request for 40 is cut to that in both modes.
    const Case cases[] = {
        { "forced, bilinear", 2, kTexFilterBilinear, 1, 9 },
        { "forced, point", 2, kTexFilterNearest, 1, 1 },
        { "forced, off", 2, kTexFilterBilinear, 0, 1 },
        { "forced, above the maximum", 2, kTexFilterTrilinear, 40, 16 },
        { "per texture", 1, kTexFilterBilinear, 4, 4 },
        { "per texture, above the maximum", 1, kTexFilterBilinear, 40, 16 },
        { "per texture, off", 1, kTexFilterBilinear, 0, 1 },
        { "disabled", 0, kTexFilterTrilinear, 8, 1 },
    };
    TextureStateScope state;
    TextureDeviceScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureScope texture;
        // Uploaded while the previous row's mode is still set. The change of mode below must
        // therefore reach a texture that is already on the device.
        MakeUploaded(*texture, c.filter, c.aniso);
        Texture::SetAnisotropicFiltering(c.mode, true); // every live texture applies its settings
        // The last record counts: the upload has already recorded one under the old mode.
        const UploadRecordingDevice::Sampling* sampling = scope.device.LastSampling(texture->GetTextureID());
        ASSERT_NE(nullptr, sampling);
        EXPECT_EQ(c.expected, sampling->aniso);
        // Forcing anisotropy must not change the filter on its way to the device.
        EXPECT_EQ(c.filter, int(sampling->filter));
    }
    // The same mode again without force changes nothing.
    TextureScope texture;
    MakeUploaded(*texture, kTexFilterBilinear, 3);
    // Counted after the upload, so that the upload's own sampling is not taken for a change.
    const size_t before = scope.device.samplings.size();
    // Passes the mode that is already set. With nothing recorded, an unforced call with an equal
    // value does not touch the live textures.
    Texture::SetAnisotropicFiltering(Texture::GetAnisotropicFiltering(), false);
    EXPECT_EQ(before, scope.device.samplings.size());
}

// A texture's sampler compare mode (2: leave the device texture's own setting) reaches the
// device's sampler operation unchanged, as its last argument.
TEST(Texture, TheSamplerCompareModeReachesTheDeviceUnchanged)
{
    TextureStateScope state;
    TextureDeviceScope scope;
    TextureScope texture;
    MakeUploaded(*texture, kTexFilterBilinear, 1);
    // Sends the settings once more by themselves, so the record read below is that of a plain
    // settings change and not of the upload.
    texture->ApplySettings();
    const UploadRecordingDevice::Sampling* sampling = scope.device.LastSampling(texture->GetTextureID());
    ASSERT_NE(nullptr, sampling);
    // The test gives the texture no compare mode, so 2 is also what a new texture starts with.
    EXPECT_EQ(texture->GetSamplerCompareMode(), 2);
    EXPECT_EQ(sampling->compareMode, 2);
}

TEST(Texture, GlobalAnisoLimitsAreStoredAsGivenAndTheDeviceGetsOneToSixteen)
{
    struct Case
    {
        int minimum, maximum;
        int aniso;
        int expected;
        std::vector<const char*> messages;
    };
    // The limits are kept as given, and what the device gets is held to 1 to 16 apart from them.
    // Under limits of 0 and 0 an anisotropy of 3 arrives as 1; under a maximum of 40 a value of 30
    // or 99 arrives as 16. With limits 2 and 8 the texture's 1 is raised to 2, and nothing is
    // logged.
    const Case cases[] = {
        { 0, 0, 3, 1, { "gUserMinAniso < 1" } },
        { -4, 40, 30, 16, { "gUserMinAniso < 1", "gUserMaxAniso > 16" } },
        { 1, 40, 99, 16, { "gUserMaxAniso > 16" } },
        { 2, 8, 1, 2, {} },
    };
    TextureStateScope state;
    TextureDeviceScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "limits " << c.minimum << ", " << c.maximum);
        TextureScope texture;
        MakeUploaded(*texture, kTexFilterBilinear, c.aniso);
        // Starts after the upload, so that the entries counted below come from setting the limits.
        LogCapture log;
        Texture::SetGlobalAnisoLimits(c.minimum, c.maximum);
        EXPECT_EQ(c.messages.size(), log.Entries().size());
        for (const char* message : c.messages)
            EXPECT_TRUE(log.Contains(message)) << message;
        // Out-of-range limits are reported but not corrected: after -4 and 40 the getter still
        // answers -4 and 40.
        int minimum = 0, maximum = 0;
        Texture::GetGlobalAnisoLimits(minimum, maximum);
        EXPECT_EQ(c.minimum, minimum);
        EXPECT_EQ(c.maximum, maximum);
        // Applied once more so that the last recorded sampling was made under the new limits.
        texture->ApplySettings();
        EXPECT_EQ(c.expected, scope.device.LastSampling(texture->GetTextureID())->aniso);
    }
}

TEST(Texture, RepeatBecomesClampForNonPowerOfTwoWithoutFullSupport)
{
    struct Case
    {
        const char* name;
        int npot;
        RendererKind renderer;
        int side;
        TextureWrapMode expected;
    };
    // Repeat needs a power of two only where NPOT support is restricted: side 6 is clamped there,
    // while side 8 keeps repeating. The Metal row reports no NPOT support at all and still
    // repeats, since the renderer kind overrides that capability.
    const Case cases[] = {
        { "restricted NPOT", 1, kRendererNone, 6, kTexWrapClamp },
        { "full NPOT", 2, kRendererNone, 6, kTexWrapRepeat },
        { "restricted, a power of two", 1, kRendererNone, 8, kTexWrapRepeat },
        { "Metal takes any size", 0, kRendererMetal, 6, kTexWrapRepeat },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureDeviceScope scope({}, c.npot);
        // Set before the texture is made and uploaded, because the wrap mode is decided from the
        // renderer kind as well as from the NPOT support.
        scope.device.SetRendererKind(c.renderer);
        TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(c.side, c.side, kTexFormatRGBA32, 0));
        texture->Apply(false, false);
        // Fatal when nothing was recorded, since the next line reads through the pointer.
        ASSERT_NE(nullptr, scope.device.LastSampling(texture->GetTextureID()));
        EXPECT_EQ(c.expected, scope.device.LastSampling(texture->GetTextureID())->wrap);
        EXPECT_EQ(kTexWrapRepeat, texture->GetWrapMode()); // the stored setting stays
    }
}

TEST(Texture, TheIDMapFindsUploadedTexturesUntilTheyGo)
{
    TextureDeviceScope scope;
    // Kept outside the inner block, so that the ID can still be looked up once the texture is
    // gone.
    TextureID id = 0;
    {
        TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
        id = texture->GetTextureID();
        texture->Apply(false, false);
        // The lookup has to give back this very object and not just any texture.
        EXPECT_EQ(texture.texture, Texture::FindTextureByID(id));
    }
    // An entry left in the map would hand out a pointer to a destroyed texture.
    EXPECT_EQ(nullptr, Texture::FindTextureByID(id));
    // ID 0 finds no texture.
    EXPECT_EQ(nullptr, Texture::FindTextureByID(0));
}

TEST(Texture, RenderFormatsTheDeviceCannotFilterArePointFiltered)
{
    struct Case
    {
        int format;
        bool halfLinear, floatLinear, shadowSamplers;
        int expected;
    };
    // For the half and float formats the flags that must not matter are set the other way round
    // from the one that must, so a check of the wrong flag gives the wrong filter. The depth rows
    // differ in shadow samplers alone.
    const Case cases[] = {
        { 2, false, true, true, kTexFilterNearest },   // half
        { 2, true, false, false, kTexFilterTrilinear },
        { 11, true, false, true, kTexFilterNearest },  // float
        { 11, false, true, false, kTexFilterTrilinear },
        { 1, true, true, false, kTexFilterNearest },   // depth: needs shadow samplers too
        { 1, true, true, true, kTexFilterTrilinear },
        { 0, false, false, false, kTexFilterTrilinear }, // 8-bit: always filterable
    };
    // There is no device scope in this test, so the whole capability set is saved here and written
    // back after the loop. The loop uses EXPECT and not ASSERT, so a failing row still reaches
    // that line.
    const GraphicsCaps saved = GetGraphicsCapabilities();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.gl.hasHalfLinearFiltering = c.halfLinear;
        caps.gl.hasFloatLinearFiltering = c.floatLinear;
        caps.gl.hasShadowSamplers = c.shadowSamplers;
        GLTextureSettings settings;
        // Starts from trilinear, the highest filter, so an unwanted fallback would be seen.
        settings.m_FilterMode = kTexFilterTrilinear;
        Texture::ClampFilterForRenderFormat(settings, c.format);
        EXPECT_EQ(c.expected, settings.m_FilterMode);
    }
    GetGraphicsCapabilities() = saved;
    EXPECT_TRUE(IsHDRRenderTextureFormat(2));
    EXPECT_FALSE(IsHDRRenderTextureFormat(0));
    EXPECT_TRUE(IsCompareRenderTextureFormat(3));
    EXPECT_FALSE(IsCompareRenderTextureFormat(2));
}

TEST(Texture, ThePixelStorageIsReadThroughTheBaseClass)
{
    // Each kind's CPU pixels as code holding only a Texture sees them: a 2D texture's and a cube
    // map's written pixels, none once a 2D texture's copy is freed by its upload, none for a kind
    // that keeps its pixels in a block of its own.
    TextureDeviceScope scope;
    TextureScope flat;
    ASSERT_TRUE(flat->InitTexture(2, 2, kTexFormatRGBA32, 0));
    // Sixteen bytes with no two channels alike, so that swapped channels or pixels would fail the
    // comparison below.
    const Color32 four[4] = { Color32(10, 20, 30, 40), Color32(50, 60, 70, 80), Color32(90, 100, 110, 120), Color32(130, 140, 150, 160) };
    flat->SetPixels32(0, four, 4);
    TextureScope freed;
    ASSERT_TRUE(freed->InitTexture(2, 2, kTexFormatRGBA32, 0));
    freed->SetPixels32(0, four, 4);
    // The second argument frees the CPU copy once it is uploaded, which gives the case of a
    // texture that had pixels and lost them.
    freed->Apply(false, true);
    TextureScopeOf<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0));
    // Writes the last of the six faces, the one furthest into the storage, so a wrong face size
    // would miss it.
    std::memcpy(cube->GetRawImageData(5), four, sizeof(four));
    GetGraphicsCapabilities().gl.has2DArrayTextures = true; // the scope puts the capabilities back
    GetGraphicsCapabilities().maxTextureArrayLayers = 4;
    TextureScopeOf<Texture2DArray> array;
    ASSERT_TRUE(array->InitTexture(2, 2, 3, kTexFormatRGBA32, false));

    struct Case
    {
        const char* name;
        const Texture* texture;
        int32_t image;       // the image whose bytes are read back; -1: no storage
        int32_t imageCount;
    };
    const Case cases[] = {
        { "2D texture", flat.texture, 0, 1 },
        { "2D texture after a freeing upload", freed.texture, -1, 0 },
        { "cube map, last face", cube.texture, 5, 6 },
        { "texture array", array.texture, -1, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Read through the base type, so that the answers come from the base class's interface and
        // not from a method of the concrete class.
        const Texture& base = *c.texture;
        const SharedTextureData* pixels = base.GetTextureData();
        EXPECT_EQ(c.image >= 0, base.HasPixelData());
        if (c.image < 0)
        {
            EXPECT_EQ(nullptr, pixels);
            // Nothing further to read: a kind without shared storage answers null, not an empty
            // object.
            continue;
        }
        ASSERT_NE(nullptr, pixels);
        EXPECT_EQ(c.imageCount, pixels->GetImageCount());
        EXPECT_EQ(2, pixels->GetWidth());
        // Fatal on a mismatch, because the memcmp below reads sizeof(four) bytes from the image.
        ASSERT_EQ(sizeof(four), pixels->GetImageSize());
        const uint8_t* bytes = pixels->GetImageData(c.image);
        ASSERT_NE(nullptr, bytes);
        EXPECT_EQ(0, std::memcmp(bytes, four, sizeof(four)));
    }
}

TEST(Texture2D, GLSizes)
{
    struct Case
    {
        const char* name;
        int width, height, format;
        bool mips;
        int npot;
        bool compressedNeedPOT;
        int glWidth, glHeight;
    };
    // Without NPOT support 100 x 60 becomes 128 x 64, with or without mips; with restricted
    // support only the mips force that. DXT5 sides first grow to whole blocks of 4, so 10 x 6
    // becomes 12 x 8, and only then to a power of two, 16 x 8. The need of compressed formats for
    // powers of two changes 12 to 16 on a restricted device, but not on one with full support.
    const Case cases[] = {
        { "no NPOT, mips", 100, 100, kTexFormatRGBA32, true, 0, false, 128, 128 },
        { "no NPOT, no mips", 100, 60, kTexFormatRGBA32, false, 0, false, 128, 64 },
        { "restricted, mips", 100, 60, kTexFormatRGBA32, true, 1, false, 128, 64 },
        { "restricted, no mips", 100, 60, kTexFormatRGBA32, false, 1, false, 100, 60 },
        { "full, mips", 100, 60, kTexFormatRGBA32, true, 2, false, 100, 60 },
        { "format 12 aligns to blocks", 10, 6, kTexFormatDXT5, false, 2, false, 12, 8 },
        { "format 12 aligns, then rounds up", 10, 6, kTexFormatDXT5, false, 0, false, 16, 8 },
        { "compressed needing POT on restricted", 12, 8, kTexFormatDXT5, false, 1, true, 16, 8 },
        { "compressed needing POT on full", 12, 8, kTexFormatDXT5, false, 2, true, 12, 8 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureDeviceScope scope({ kTexFormatDXT5 }, c.npot);
        // Set after the scope, which puts the capabilities back at the end of each round.
        GetGraphicsCapabilities().compressedTexturesNeedPOT = c.compressedNeedPOT;
        TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, c.mips ? Texture2D::kInitMipmaps : 0u));
        EXPECT_EQ(c.glWidth, texture->GetGLWidth());
        EXPECT_EQ(c.glHeight, texture->GetGLHeight());
        // The static form works on one side at a time and has to agree with what the texture
        // itself reports.
        EXPECT_EQ(c.glWidth, Texture2D::GetGLSize(c.width, c.mips, c.format));
    }
}

TEST(Texture2D, WithoutNPOTSupportAScaledAndAPaddedCopyAreUploaded)
{
    TextureDeviceScope scope({}, 0);
    TextureScope texture;
    // 100 is no power of two, and this device takes nothing else, so both copies go up at 128.
    ASSERT_TRUE(texture->InitTexture(100, 100, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    // Red on the left half, blue on the right. The column where red ends tells the stretched copy
    // from the padded one.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            texture->SetPixel(0, x, y, x < 50 ? ColorRGBA(1, 0, 0, 1) : ColorRGBA(0, 0, 1, 1));
    // The pixels were written to the top level only, so the mips are rebuilt before the upload.
    texture->Apply(true, false);
    // The scaled copy goes up first and the padded one second; the references below depend on that
    // order.
    ASSERT_EQ(2u, scope.device.uploads.size());
    const UploadRecordingDevice::Upload& scaled = scope.device.uploads[0];
    const UploadRecordingDevice::Upload& padded = scope.device.uploads[1];
    EXPECT_EQ(texture->GetTextureID(), scaled.id);
    EXPECT_EQ(texture->GetUnscaledTextureID(), padded.id);
    EXPECT_NE(scaled.id, padded.id);
    for (const UploadRecordingDevice::Upload* upload : { &scaled, &padded })
    {
        EXPECT_EQ(128, upload->width);
        EXPECT_EQ(128, upload->height);
        // 128 halves to 1 in 8 levels, where 100 would have had 7.
        EXPECT_EQ(8, upload->mipCount);
    }
    // The resample stretches the left half over 64 columns; the padded copy keeps the 100
    // columns and repeats the last one outwards.
    const auto red = [](const UploadRecordingDevice::Upload& u, int x, int y) { return u.bytes[size_t(y * 128 + x) * 4]; };
    // The edge lies at column 64. The test looks four columns to either side, clear of pixels
    // blended across the edge.
    EXPECT_EQ(255, red(scaled, 60, 10));
    EXPECT_EQ(0, red(scaled, 68, 10));
    // Here the edge stays between columns 49 and 50, with no blending.
    EXPECT_EQ(255, red(padded, 49, 10));
    EXPECT_EQ(0, red(padded, 50, 10));
    // Column 120 is past the 100 of the texture, so it holds the repeated blue column.
    EXPECT_EQ(0, red(padded, 120, 10));
    EXPECT_TRUE(texture->IsUnscaledUploaded());
    // The texel size follows the texture's own 100 and not the 128 of the copies on the device.
    EXPECT_FLOAT_EQ(1.0f / 100.0f, texture->GetTexelSizeX());
    EXPECT_FLOAT_EQ(1.0f / 100.0f, texture->GetTexelSizeY());
    // The second ID leads back to the same texture object as the first.
    EXPECT_EQ(texture.texture, Texture::FindTextureByID(texture->GetUnscaledTextureID()));
    // A property sheet binds the texture at its own size, and sampled the padded copy at its size
    // on the device.
    ShaderPropertySheet sheet;
    const FastPropertyName sheetName = FastPropertyName::IndexOf("_PaddedSheetTex");
    // Looks the property up on each call and not once beforehand, because the sheet is still empty
    // when this is defined.
    const auto bound = [&] { return sheet.GetTextureValue(sheet.FindPropertyIndex(sheetName, kShaderPropTexture)).binding.textureID; };
    const auto texelSize = [&] {
        const float* v = sheet.GetValues<float>(sheet.FindPropertyIndex(FastPropertyName::IndexOf("_PaddedSheetTex_TexelSize"), kShaderPropVector));
        return std::vector<float>(v, v + 4);
    };
    sheet.SetTexture(sheetName, texture.texture);
    EXPECT_EQ(texture->GetTextureID(), bound());
    EXPECT_EQ(std::vector<float>({ 0.01f, 0.01f, 100.0f, 100.0f }), texelSize());
    const float one[2] = { 1, 1 }, zero[2] = { 0, 0 };
    // Scale one and offset zero change nothing by themselves. What differs from the plain call is
    // the ID bound, now the padded copy's, and the last two texel-size values, now 128; the first
    // two stay at 1 / 100.
    sheet.SetTextureAsSampledWithScaleOffset(sheetName, texture.texture, one, zero);
    EXPECT_EQ(texture->GetUnscaledTextureID(), bound());
    EXPECT_EQ(std::vector<float>({ 0.01f, 0.01f, 128.0f, 128.0f }), texelSize());

    // Always padded: only the padded copy, and the texel size follows it.
    TextureScope alwaysPadded;
    ASSERT_TRUE(alwaysPadded->InitTexture(100, 100, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    // Chosen before the upload, since Apply decides from it which copies to send.
    alwaysPadded->SetUsageMode(Texture::kUsageAlwaysPadded);
    scope.device.uploads.clear();
    alwaysPadded->Apply(false, false);
    ASSERT_EQ(1u, scope.device.uploads.size());
    // The padded copy now goes under the texture's ordinary ID, so there is no second one to mark
    // as uploaded.
    EXPECT_EQ(alwaysPadded->GetTextureID(), scope.device.uploads[0].id);
    EXPECT_EQ(128, scope.device.uploads[0].width);
    EXPECT_FALSE(alwaysPadded->IsUnscaledUploaded());
    EXPECT_FLOAT_EQ(1.0f / 128.0f, alwaysPadded->GetTexelSizeX());
}

TEST(Texture2D, TheMasterTextureLimitDropsTopLevelsWhileBothSidesStayAtLeastEight)
{
    struct Case
    {
        int width, height, limit;
        int uploadedWidth, uploadedHeight, uploadedMips;
    };
    // With limit 1, 64 x 64 starts at 32 and keeps 6 levels. Limit 5 gives the same result as
    // limit 3, because the drop stops at 8. The shorter side decides: 64 x 8 drops nothing, and 64
    // x 16 with limit 2 drops one level to 32 x 8, since the next would be 16 x 4.
    const Case cases[] = {
        { 64, 64, 1, 32, 32, 6 },
        { 64, 64, 3, 8, 8, 4 },
        { 64, 64, 5, 8, 8, 4 }, // no level below 8
        { 64, 8, 2, 64, 8, 7 },  // a dropped level would leave the height below 8
        { 64, 16, 2, 32, 8, 6 },
    };
    TextureStateScope state;
    TextureDeviceScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " limit " << c.limit);
        // Set without a reload and before the texture exists, so the upload checked below is the
        // one made by its own Apply.
        Texture::SetMasterTextureLimit(c.limit, false);
        TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, kTexFormatRGBA32, Texture2D::kInitMipmaps));
        scope.device.uploads.clear();
        texture->Apply(false, false);
        ASSERT_EQ(1u, scope.device.uploads.size());
        const UploadRecordingDevice::Upload& upload = scope.device.uploads[0];
        EXPECT_EQ(c.uploadedWidth, upload.width);
        EXPECT_EQ(c.uploadedHeight, upload.height);
        EXPECT_EQ(c.uploadedMips, upload.mipCount);
        // The byte count shows that the dropped levels are left out of the data, and not just out
        // of the sizes reported with it.
        EXPECT_EQ(CalculateImageMipMapSize(c.uploadedWidth, c.uploadedHeight, kTexFormatRGBA32, c.uploadedMips), upload.bytes.size());
        EXPECT_EQ(c.width, texture->GetDataWidth()); // the texture keeps its size
    }
    // Changing the limit with a reload uploads every readable texture again.
    Texture::SetMasterTextureLimit(0, false);
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(32, 32, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    texture->Apply(false, false);
    scope.device.uploads.clear();
    Texture::SetMasterTextureLimit(1, true);
    // Textures other tests of the program left alive are uploaded again too: only this one counts.
    std::vector<UploadRecordingDevice::Upload> again;
    for (const UploadRecordingDevice::Upload& upload : scope.device.uploads)
        if (upload.id == texture->GetTextureID())
            again.push_back(upload);
    ASSERT_EQ(1u, again.size());
    // One level dropped from 32. The reload used the CPU copy, which the Apply above had kept.
    EXPECT_EQ(16, again[0].width);
}

TEST(Texture2D, LevelsAboveTheDeviceMaximumAreDroppedOrReplaced)
{
    TextureDeviceScope scope;
    // Both textures below are 64 wide, four times what this device takes.
    GetGraphicsCapabilities().maxTextureSize = 16;
    TextureScope withMips;
    ASSERT_TRUE(withMips->InitTexture(64, 32, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    withMips->Apply(false, false);
    ASSERT_EQ(1u, scope.device.uploads.size());
    // 64 x 32 loses two levels, 32 x 16 being still too wide. Of its 7 levels the 5 from 16 x 8
    // down are left.
    EXPECT_EQ(16, scope.device.uploads[0].width);
    EXPECT_EQ(8, scope.device.uploads[0].height);
    EXPECT_EQ(5, scope.device.uploads[0].mipCount);

    TextureScope single;
    // With a single level there is no smaller one to fall back on, so a 1 x 1 placeholder in
    // ARGB32 goes up in its place.
    ASSERT_TRUE(single->InitTexture(64, 32, kTexFormatRGBA32, 0));
    single->Apply(false, false);
    // The list was not cleared, so this upload is the second entry.
    ASSERT_EQ(2u, scope.device.uploads.size());
    const UploadRecordingDevice::Upload& placeholder = scope.device.uploads[1];
    EXPECT_EQ(1, placeholder.width);
    EXPECT_EQ(1, placeholder.height);
    EXPECT_EQ(kTexFormatARGB32, placeholder.format);
}

TEST(Texture2D, CompressedApplyKeepsTheMipsAndCanFreeTheCopy)
{
    TextureDeviceScope scope({ kTexFormatDXT1 });
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1, Texture2D::kInitMipmaps));
    // 8, 4, 2, 1. The levels of 2 and 1 are smaller than a block of 4 but are counted like any
    // others.
    ASSERT_EQ(4, texture->GetMipCount());
    uint8_t* data = const_cast<uint8_t*>(texture->GetRawImageData(0));
    for (size_t i = 0; i < texture->GetImageDataSize(); ++i)
        data[i] = uint8_t(i * 7);
    // Taken before Apply, which frees the storage that data points to.
    const std::vector<uint8_t> stored(data, data + texture->GetImageDataSize());
    LogCapture log;
    // Asks for rebuilt mips and for the copy to be freed. For a compressed format the first
    // request is passed over without a message, and the stored mips go up as they are.
    texture->Apply(true, true);
    EXPECT_TRUE(log.Entries().empty()); // no attempt to rebuild compressed mips
    ASSERT_EQ(1u, scope.device.uploads.size());
    EXPECT_EQ(stored, scope.device.uploads[0].bytes);
    EXPECT_EQ(kTexFormatDXT1, scope.device.uploads[0].format);
    // With the copy freed the texture is no longer readable, and it has nothing left to upload
    // again from.
    EXPECT_FALSE(texture->HasPixelData());
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_FALSE(texture->HasReloadableData());
}

TEST(Texture2D, HalfAndFloatFormatsFallBackToPointWithoutLinearFiltering)
{
    struct Case
    {
        int format;
        bool halfLinear, floatLinear;
        TextureFilterMode expected;
    };
    // Each format depends on its own flag: half ignores the float one and float ignores the half
    // one. RGBA32 stays bilinear with both off. Bilinear is the filter a new texture has, as the
    // test sets none.
    const Case cases[] = {
        { kTexFormatRGBAHalf, false, true, kTexFilterNearest },
        { kTexFormatRGBAHalf, true, false, kTexFilterBilinear },
        { kTexFormatRGBAFloat, true, false, kTexFilterNearest },
        { kTexFormatRGBA32, false, false, kTexFilterBilinear },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // Made anew for each row, so that the flags set below do not carry over to the next.
        TextureDeviceScope scope({ kTexFormatRGBAHalf, kTexFormatRGBAFloat });
        GetGraphicsCapabilities().gl.hasHalfLinearFiltering = c.halfLinear;
        GetGraphicsCapabilities().gl.hasFloatLinearFiltering = c.floatLinear;
        TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(4, 4, c.format, 0));
        texture->Apply(false, false);
        EXPECT_EQ(c.expected, scope.device.LastSampling(texture->GetTextureID())->filter);
    }
}

TEST(Texture2D, WithoutADeviceTheCopyStays)
{
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(nullptr);
    {
        TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatDXT1, 0)); // every valid format without a device
        // A second InitTexture on the same object replaces the format and the storage of the
        // first.
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBAHalf, 0));
        // Asks for the copy to be freed. That request counts only once the pixels have reached a
        // device, so here the copy has to stay as the last place that holds them.
        texture->Apply(false, true);
        EXPECT_TRUE(texture->HasPixelData());
        EXPECT_FALSE(texture->IsUploaded());
    }
    SetMainGfxDevice(previous);
}
