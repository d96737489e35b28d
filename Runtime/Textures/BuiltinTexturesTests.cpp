// The built-in cube, volume and array textures, the defaults of every dimension with their
// "default TexEnvs" bindings, and the device's built-in texture properties.
#include "Runtime/Textures/BuiltinTextures.h"

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace texturetest;

namespace builtintexturestests
{
// The recording device with or without volumes, arrays and cube-map arrays; the built-in
// textures made in it and destroyed with it.
struct BuiltinScope
{
    // The device member is built before this body runs, so the capabilities are set on a live
    // device. They must be set before InitializeBuiltinTextures(), which decides by them which
    // optional textures to make.
    explicit BuiltinScope(bool optionalKinds)
    {
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.gl.has3DTextures = caps.gl.has2DArrayTextures = caps.gl.hasCubeArrayTextures = optionalKinds;
        // A cube array takes six layers per cube: 12 leaves room for two cubes, while 1 is too few
        // even for one.
        caps.maxTextureArrayLayers = optionalKinds ? 12 : 1;
        caps.maxTextureSize = 2048;
        EnsureObjectModel();
        InitializeBuiltinTextures();
    }
    // The destructor body runs before the members are destroyed, so the textures go while the
    // recording device still exists.
    ~BuiltinScope() { CleanupBuiltinTextures(); }
    // Resolves the name to its index and reads the device's own value there, so a test sees what
    // is bound and not merely which texture exists.
    const TextureBinding& Property(const char* name) const
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTextureParam(name, &index)) << name;
        return device.device.GetBuiltinParamValues().textures[index];
    }
    TextureDeviceScope device;
};

// Copies the bytes so that EXPECT_EQ compares contents instead of pointers and prints both sides
// on a mismatch. The caller must know that size bytes are readable at data.
std::vector<uint8_t> PixelBytes(const uint8_t* data, size_t size)
{
    return std::vector<uint8_t>(data, data + size);
}
} // namespace builtintexturestests

using namespace builtintexturestests;

// Looks each default up by name, then holds its ID against the two records kept per dimension, the
// default ID and the binding, which have to agree.
TEST(BuiltinTextures, EveryDimensionHasItsDefault)
{
    BuiltinScope scope(true);
    struct Case
    {
        const char* name;
        TextureDimension dimension;
    };
    const Case cases[] = {
        { "OrvexDefault2D", kTexDim2D },
        { "OrvexDefault3D", kTexDim3D },
        { "OrvexDefaultCube", kTexDimCube },
        { "OrvexDefault2DArray", kTexDim2DArray },
        { "OrvexDefaultCubeArray", kTexDimCubeArray },
    };
    const FastPropertyName texEnvs("default TexEnvs");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture* texture = FindBuiltinTexture(c.name);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.dimension, texture->GetDimension());
        EXPECT_EQ(texture->GetTextureID(), GetDefaultTextureID(c.dimension));
        const TextureBinding& binding = GetDefaultTextureBinding(c.dimension);
        EXPECT_EQ(texture->GetTextureID(), binding.textureID);
        EXPECT_EQ(c.dimension, binding.dimension);
        EXPECT_EQ(-1, binding.extra);
        EXPECT_EQ(1, texture->GetStoredColorSpace());
        if (c.dimension != kTexDim2D)
        {
            EXPECT_EQ(uint32_t(kHideAndDontSave), texture->GetHideFlags());
        }
    }
    // "any" follows 2D, but its binding was made before that and stays empty.
    EXPECT_EQ(GetDefaultTextureID(kTexDim2D), GetDefaultTextureID(kTexDimAny));
    EXPECT_EQ(0, GetDefaultTextureBinding(kTexDimAny).textureID);
    EXPECT_EQ(0, GetDefaultTextureBinding(kTexDimNone).textureID);

    // Grey pixels in every optional kind and on every face.
    const std::vector<uint8_t> grey(4, 128);
    auto* volume = dynamic_pptr_cast<Texture3D>(FindBuiltinTexture("OrvexDefault3D"));
    auto* array = dynamic_pptr_cast<Texture2DArray>(FindBuiltinTexture("OrvexDefault2DArray"));
    auto* cubes = dynamic_pptr_cast<CubemapArray>(FindBuiltinTexture("OrvexDefaultCubeArray"));
    auto* cube = dynamic_pptr_cast<Cubemap>(FindBuiltinTexture("OrvexDefaultCube"));
    // A missing texture or one of another class casts to null, so this stops the test before the
    // pointers are used.
    ASSERT_TRUE(volume && array && cubes && cube);
    EXPECT_EQ(grey, PixelBytes(volume->GetPixelData(), 4));
    EXPECT_EQ(grey, PixelBytes(array->GetPixelData(), 4));
    // One grey pixel of four bytes per face: 6 x 4 = 24 bytes expected.
    std::vector<uint8_t> faces;
    for (int i = 0; i < 6; ++i)
        faces.insert(faces.end(), grey.begin(), grey.end());
    // Comparing the whole block also checks its size: a second cube or a further mip level would
    // make it longer than 24 bytes and fail.
    EXPECT_EQ(faces, PixelBytes(cubes->GetPixelData(), size_t(cubes->GetDataSize())));
    // Starts at face 0 and runs through all six, which works because the faces lie one after
    // another in a single block.
    EXPECT_EQ(faces, PixelBytes(cube->GetRawImageData(0), 24));
    // Cubemap::UploadTexture sets clamp itself, whatever wrap mode the texture had before.
    EXPECT_EQ(kTexWrapClamp, cube->GetWrapMode());
    // The list names its element type because the three pointers have different classes, from
    // which a plain braced list could not deduce one.
    for (Texture* texture : std::initializer_list<Texture*>{ volume, array, cubes })
        EXPECT_EQ(1, texture->CountMipmaps());
}

TEST(BuiltinTextures, BuiltinPropertiesHoldTheirTextures)
{
    BuiltinScope scope(true);
    Cubemap* black = GetBlackCubeTexture();
    ASSERT_NE(nullptr, black);
    EXPECT_EQ(black->GetTextureID(), GetBlackCubeTextureID());
    // Read after the upload, so the cube has to be readable: Cubemap::UploadTexture releases the
    // pixels of one that is not.
    EXPECT_EQ(std::vector<uint8_t>(24, 0), PixelBytes(black->GetRawImageData(0), 24));
    EXPECT_TRUE(black->IsUploaded());
    struct Case
    {
        const char* property;
        const char* texture;
        TextureDimension dimension;
    };
    // Several properties may share a texture: OrvexWhite serves both white and orvex_ShadowMask,
    // and OrvexBlackCube both blackCube and orvex_SpecCube0.
    const Case cases[] = {
        { "white", "OrvexWhite", kTexDim2D },
        { "grey", "OrvexGrey", kTexDim2D },
        { "greyscaleRamp", "OrvexGrayscaleRamp", kTexDim2D },
        { "bump", "OrvexNormalMap", kTexDim2D },
        { "blackCube", "OrvexBlackCube", kTexDimCube },
        { "orvex_Lightmap", "OrvexBlack", kTexDim2D },
        { "orvex_ShadowMask", "OrvexWhite", kTexDim2D },
        { "_DitherMaskLOD", "OrvexDitherMask3D", kTexDim3D },
        { "_DitherMaskLOD2D", "OrvexDitherMask2D", kTexDim2D },
        { "orvex_NHxRoughness", "OrvexNHxRoughness", kTexDim2D },
        { "orvex_SpecCube0", "OrvexBlackCube", kTexDimCube },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.property);
        Texture* texture = FindBuiltinTexture(c.texture);
        ASSERT_NE(nullptr, texture);
        const TextureBinding& binding = scope.Property(c.property);
        EXPECT_EQ(texture->GetTextureID(), binding.textureID);
        EXPECT_EQ(c.dimension, binding.dimension);
    }
    // Left to the lighting code.
    EXPECT_EQ(0, scope.Property("orvex_SpecCube1").textureID);

    // The volume dither mask holds layer k as slice k: layer 0 dark, 15 lit, 8 the nine pixels
    // whose threshold is 7 or 9.
    auto* dither = dynamic_pptr_cast<Texture3D>(FindBuiltinTexture("OrvexDitherMask3D"));
    ASSERT_NE(nullptr, dither);
    EXPECT_EQ(kTexFilterNearest, dither->GetFilterMode());
    EXPECT_EQ(0, dither->GetAnisoLevel());
    // A slice is 16 one-byte pixels, so slice k starts at byte k x 16: slice 15 at 240, slice 8 at
    // 128 up to 143.
    const uint8_t* slices = dither->GetPixelData();
    EXPECT_EQ(std::vector<uint8_t>(16, 0), PixelBytes(slices, 16));
    EXPECT_EQ(std::vector<uint8_t>(16, 255), PixelBytes(slices + 15 * 16, 16));
    // Checks how many pixels are lit, not which ones.
    EXPECT_EQ(9, std::count(slices + 8 * 16, slices + 9 * 16, uint8_t(255)));

    // The scope's destructor calls this again, so cleaning up twice has to work. The texture
    // pointers fetched above are dead from here on; what follows looks everything up afresh.
    CleanupBuiltinTextures();
    EXPECT_EQ(0, scope.Property("blackCube").textureID);
    EXPECT_EQ(0, GetDefaultTextureID(kTexDimCube));
    EXPECT_EQ(0, GetDefaultTextureBinding(kTexDimCube).textureID);
    EXPECT_EQ(nullptr, GetBlackCubeTexture());
}

// Start-up has to skip the unsupported kinds without trying them, since a refused InitTexture logs
// an error, as CubemapArray's does when one cube needs six layers and the device has 1.
TEST(BuiltinTextures, WithoutTheOptionalKindsTheirPropertiesAndDefaultsAreEmpty)
{
    EnsureObjectModel(); // its start-up has messages of its own
    // Declared before the scope so that it captures what the scope's constructor logs.
    LogCapture log;
    BuiltinScope scope(false);
    // Runs before the scope ends, so messages from the cleanup are not covered.
    for (const CapturedLog& entry : log.Entries())
        ADD_FAILURE() << entry.message;
    const TextureBinding& dither = scope.Property("_DitherMaskLOD");
    EXPECT_EQ(0, dither.textureID);
    // An unfilled property has no dimension either, unlike the default bindings checked below.
    EXPECT_EQ(0, dither.dimension);
    for (const char* name : { "OrvexDitherMask3D", "OrvexDefault3D", "OrvexDefault2DArray", "OrvexDefaultCubeArray" })
        EXPECT_EQ(nullptr, FindBuiltinTexture(name)) << name;
    for (TextureDimension dimension : { kTexDim3D, kTexDim2DArray, kTexDimCubeArray })
    {
        EXPECT_EQ(0, GetDefaultTextureID(dimension));
        // The binding names its dimension even without a texture.
        EXPECT_EQ(0, GetDefaultTextureBinding(dimension).textureID);
        EXPECT_EQ(dimension, GetDefaultTextureBinding(dimension).dimension);
    }
    // A plain cube map depends on none of the capabilities switched off here, so its default
    // remains.
    ASSERT_NE(nullptr, FindBuiltinTexture("OrvexDefaultCube"));
    EXPECT_EQ(FindBuiltinTexture("OrvexDefaultCube")->GetTextureID(), GetDefaultTextureID(kTexDimCube));
}

// Reloads the device and counts, per texture, the recorded uploads and deletions that carry its
// ID.
TEST(BuiltinTextures, CubesVolumesAndArraysUploadAgainWhenTheDeviceReloads)
{
    BuiltinScope scope(true);
    std::vector<Texture*> textures;
    for (const char* name : { "OrvexBlackCube", "OrvexDefaultCube", "OrvexDefault3D", "OrvexDefault2DArray", "OrvexDefaultCubeArray", "OrvexDitherMask3D" })
        textures.push_back(FindBuiltinTexture(name));
    UploadRecordingDevice& device = scope.device.device;
    // Without clearing, the uploads made at start-up would be counted along with those of the
    // reload.
    device.uploads.clear();
    device.deleted.clear();
    device.ReloadResources(4);
    for (Texture* texture : textures)
    {
        ASSERT_NE(nullptr, texture);
        SCOPED_TRACE(texture->GetName());
        // Read after the reload, so a match in both lists means that the old and the new device
        // texture go by the same ID.
        const TextureID id = texture->GetTextureID();
        // Exactly one: none would leave the texture without its pixels on the device, and two
        // would mean it was sent twice.
        EXPECT_EQ(1, std::count_if(device.uploads.begin(), device.uploads.end(), [&](const auto& u) { return u.id == id; }));
        // Uploads and deletions are separate lists, so their order relative to each other is not
        // checked.
        EXPECT_EQ(1, std::count(device.deleted.begin(), device.deleted.end(), id));
    }
}
