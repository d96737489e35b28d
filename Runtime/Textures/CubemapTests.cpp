// Cubemap and CubemapArray: the face rules and limits on creation with their messages, the cube
// uploads, per-face mips, the streamed-upload requests and the stored forms (headers that do not
// fit their bytes drop the pixels).
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Core/FileSystem.h"

#include "Runtime/Images/MipMap.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace texturetest;

namespace cubemaptests
{
// The recording device with cube-map arrays.
struct CubeArrayDeviceScope : TextureDeviceScope
{
    // The base gets NPOT level 2, the value the creation cases call full support. The body then
    // edits the shared capabilities object in place, so a texture made while this scope lives sees
    // these limits.
    CubeArrayDeviceScope() : TextureDeviceScope({}, 2)
    {
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.gl.hasCubeArrayTextures = true;
        // Twelve layers hold two cubes of six faces, which is where "max supported 2" in the
        // refusal messages comes from.
        caps.maxTextureArrayLayers = 12;
        // Sides of 8192 and 16384 pass the side check and reach the 2 GB check, while 32768
        // already fails on its width.
        caps.maxTextureSize = 16384;
    }
};

// Returns a copy, so the bytes can still be compared after the texture has freed or rebuilt its
// own storage.
std::vector<uint8_t> FaceBytes(const uint8_t* data, size_t size)
{
    return std::vector<uint8_t>(data, data + size);
}

// A stored CubemapArray written field by field, so that a test can give it any header.
struct StoredCubeArray
{
    core::string name = "cubes";
    int32_t width = 2, cubemapCount = 1, format = kTexFormatRGBA32, mipCount = 1;
    // The default header is consistent: a 2 x 2 RGBA32 face takes 16 bytes, and six faces take the
    // 96 bytes that the vector below also holds.
    uint32_t dataSize = 96;
    GLTextureSettings settings;
    int32_t colorSpace = 1;
    bool readable = true;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(96, 0x42);
    StreamingInfo stream;
    static const char* GetTypeString() { return "CubemapArray"; }
    // The names and their order have to match what CubemapArray reads, or the header would be
    // taken for something else and the size cases would test nothing.
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(name, "m_Name");
        t.Transfer(width, "m_Width");
        t.Transfer(cubemapCount, "m_CubemapCount");
        t.Transfer(format, "m_Format");
        t.Transfer(mipCount, "m_MipCount");
        t.Transfer(dataSize, "m_DataSize");
        t.Transfer(settings, "m_TextureSettings");
        t.Transfer(colorSpace, "m_ColorSpace");
        t.Transfer(readable, "m_IsReadable");
        // The bool takes a single byte, so padding is needed before the length that follows.
        t.Align();
        // The length comes from the vector and not from dataSize, which lets a test store a header
        // that claims 960 bytes over 96 real ones.
        uint32_t size = static_cast<uint32_t>(bytes.size());
        t.TransferTypelessData(&size, "image data");
        t.TransferTypelessDataBytes(size, bytes.data());
        t.Transfer(stream, "m_StreamData");
    }
};
} // namespace cubemaptests

using namespace cubemaptests;

// Runs one creation per row, and a null message means that the row must succeed silently. The
// refused rows also check that no pixels were allocated.
TEST(Cubemap, InitTextureChecksTheFacesFirst)
{
    struct Case
    {
        const char* name;
        // 0 is no support, 1 is restricted support and 2 is full support, as the case names spell
        // out.
        int npot;
        int width, height;
        uint32_t flags;
        int mipCount;
        const char* message; // nullptr: accepted
    };
    // 100 is not a power of two, and its full chain has seven levels: 100, 50, 25, 12, 6, 3, 1.
    // Restricted support takes one level or the whole chain, so three levels are refused there and
    // accepted under full support. The 100 x 50 row breaks both rules, and its expected message
    // shows which one is tested first.
    const Case cases[] = {
        { "not square", 2, 64, 32, 0, 1, "Cubemap faces must be square" },
        { "NPOT checked before square", 0, 100, 50, 0, 1, "NPOT Cubemaps are not supported" },
        { "NPOT without support", 0, 100, 100, 0, 1, "NPOT Cubemaps are not supported" },
        { "NPOT, restricted, one level", 1, 100, 100, 0, 1, nullptr },
        { "NPOT, restricted, the full chain", 1, 100, 100, Texture2D::kInitMipmaps, -1, nullptr },
        { "NPOT, restricted, three levels", 1, 100, 100, Texture2D::kInitMipmaps, 3, "NPOT Cubemaps are not supported" },
        { "NPOT, full support, three levels", 2, 100, 100, Texture2D::kInitMipmaps, 3, nullptr },
        { "power of two without NPOT support", 0, 64, 64, Texture2D::kInitMipmaps, -1, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // NPOT support differs from row to row, so the device scope is made anew, and before the
        // texture that depends on it.
        TextureDeviceScope scope({}, c.npot);
        TextureScopeOf<Cubemap> cube;
        LogCapture log;
        // The image count asked for is ignored: a cube map has six.
        EXPECT_EQ(c.message == nullptr, cube->InitTexture(c.width, c.height, kTexFormatRGBA32, c.flags, 1, c.mipCount));
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message));
            EXPECT_FALSE(cube->HasPixelData());
            continue;
        }
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(6, cube->GetImageCount());
        // Comparing the height with the width is enough, because the accepted rows are all square.
        EXPECT_EQ(c.width, cube->GetDataHeight());
        EXPECT_EQ(kTexDimCube, cube->GetDimension());
        EXPECT_EQ(6, cube->GetImageDepth());
    }
}

// Runs the same upload for a readable and an unreadable cube. What the device receives must be
// equal, and only the fate of the CPU copy may differ.
TEST(Cubemap, UploadsTheSixFacesAsOneClampedCube)
{
    for (bool readable : { true, false })
    {
        SCOPED_TRACE(readable ? "readable" : "not readable");
        TextureDeviceScope scope;
        TextureScopeOf<Cubemap> cube;
        ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kInitMipmaps));
        // The faces get the values 10, 20 and so on up to 60, so swapped or repeated faces would
        // show in the byte comparison.
        for (int face = 0; face < Cubemap::kFaceCount; ++face)
            std::memset(cube->GetRawImageData(face), 10 * (face + 1), cube->GetImageDataSize());
        // Taken before Apply, since the unreadable cube has no pixels left to compare afterwards.
        // The six faces lie one after another, so a single read from face 0 covers them: 6 x 84 =
        // 504 bytes.
        const std::vector<uint8_t> faces = FaceBytes(cube->GetRawImageData(0), cube->GetImageDataSize() * 6);
        const size_t faceSize = cube->GetImageDataSize();
        // Repeat is set on purpose, so that the clamp found after the upload must have come from
        // the upload itself.
        cube->SetWrapMode(kTexWrapRepeat);
        cube->SetIsReadable(readable);
        LogCapture log;
        cube->Apply(false, false);
        EXPECT_TRUE(log.Entries().empty());
        // The six faces travel in one call, not in one call per face.
        ASSERT_EQ(1u, scope.device.uploads.size());
        const UploadRecordingDevice::Upload& upload = scope.device.uploads[0];
        EXPECT_EQ('c', upload.kind);
        EXPECT_EQ(cube->GetTextureID(), upload.id);
        EXPECT_EQ(4, upload.width);
        // A side of 4 gives the levels 4, 2 and 1, which makes 64 + 16 + 4 = 84 bytes a face.
        EXPECT_EQ(3, upload.mipCount);
        EXPECT_EQ(faceSize, upload.elementSize);
        EXPECT_EQ(faces, upload.bytes);
        EXPECT_EQ(1u, upload.flags); // read by reference
        // The device gave its reference back after the upload.
        EXPECT_EQ(std::vector<char>({ 'u', 'r' }), scope.device.events);
        EXPECT_EQ(kTexWrapClamp, cube->GetWrapMode());
        // The clamp must reach the device's sampler as well as the texture's own settings, so both
        // are checked.
        const UploadRecordingDevice::Sampling* sampling = scope.device.LastSampling(cube->GetTextureID());
        ASSERT_NE(nullptr, sampling);
        EXPECT_EQ(kTexDimCube, sampling->dim);
        EXPECT_EQ(kTexWrapClamp, sampling->wrap);
        EXPECT_TRUE(cube->IsUploaded());
        // An unreadable cube gives up its pixels once they are uploaded, and a readable one keeps
        // them.
        EXPECT_EQ(readable, cube->HasPixelData());
        // The upload also registers the texture's ID, without which this lookup could not lead
        // back to the cube.
        EXPECT_EQ(cube.texture, Texture::FindTextureByID(cube->GetTextureID()));
    }
}

// Builds the expected chains on copies with CreateMipMap and compares whole faces, so a level
// written at a wrong offset or into a neighbouring face would show.
TEST(Cubemap, RebuildMipMapBuildsEachFaceAndRefusesCompressedFormats)
{
    TextureDeviceScope scope;
    {
        TextureScopeOf<Cubemap> cube;
        ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kInitMipmaps));
        std::vector<std::vector<uint8_t>> expected;
        for (int face = 0; face < Cubemap::kFaceCount; ++face)
        {
            uint8_t* data = cube->GetRawImageData(face);
            // Only the 256 bytes of the top level are filled. The face number shifts the pattern
            // by 29, so byte 2 is 26 in face 0 and 55 in face 1, and faces built from the wrong
            // source would differ.
            for (size_t i = 0; i < 8 * 8 * 4; ++i)
                data[i] = uint8_t((i * 13 + size_t(face) * 29) % 251);
            // The copy is taken before the rebuild and has the size of the whole chain, which
            // leaves CreateMipMap room to write the lower levels in place.
            expected.push_back(FaceBytes(data, cube->GetImageDataSize()));
            CreateMipMap(expected.back().data(), 8, 8, 1, kTexFormatRGBA32, cube->GetMipCount());
        }
        cube->RebuildMipMap();
        for (int face = 0; face < Cubemap::kFaceCount; ++face)
            EXPECT_EQ(expected[size_t(face)], FaceBytes(cube->GetRawImageData(face), cube->GetImageDataSize())) << "face " << face;
    }
    for (int format : { int(kTexFormatETC_RGB4), int(kTexFormatDXT1) })
    {
        SCOPED_TRACE(format);
        TextureScopeOf<Cubemap> cube;
        ASSERT_TRUE(cube->InitTexture(8, 8, format, Texture2D::kInitMipmaps));
        LogCapture log;
        cube->RebuildMipMap();
        EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported"));
    }
    // Without mips there is nothing to rebuild, compressed or not.
    TextureScopeOf<Cubemap> single;
    // Flags of 0 give a single level, so the rebuild has to return before it looks at the format.
    // The compressed format would otherwise log the refusal tested above.
    ASSERT_TRUE(single->InitTexture(8, 8, kTexFormatDXT1, 0));
    LogCapture log;
    single->RebuildMipMap();
    EXPECT_TRUE(log.Entries().empty());
}

// Fills a request and checks the fields that the cube sets or clears, without any file being read.
TEST(Cubemap, AsyncRequestReadsEverySixFacesClamped)
{
    TextureDeviceScope scope;
    TextureScopeOf<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    cube->SetWrapMode(kTexWrapRepeat);
    cube->GetStreamData().path = "archive:/cube.resS";
    cube->GetStreamData().offset = 64;
    AsyncUploadRequest request;
    // Both flags are set beforehand to show that filling the request clears them and does not
    // merely leave them unset.
    request.flags = kAsyncUploadConvert | kAsyncUploadUnscaledCopy;
    cube->FillAsyncUploadInstruction(request);
    // The request covers all six faces, 6 x 84 = 504 bytes, while the slice size is the 84 bytes
    // of one face with its levels.
    EXPECT_EQ(cube->GetImageDataSize() * 6, request.dataSize);
    EXPECT_EQ(cube->GetImageDataSize(), request.sliceSize);
    EXPECT_EQ(1, request.imageCount);
    EXPECT_EQ(64u, request.offset);
    EXPECT_EQ(4, request.width);
    // The wrap mode sits in two bits from bit 25 up, and 1 there is clamp although the texture was
    // set to repeat.
    EXPECT_EQ(1u, (request.flags >> 25) & 3u); // clamped
    EXPECT_NE(0u, request.flags & kAsyncUploadHasMipMap);
    EXPECT_EQ(0u, request.flags & (kAsyncUploadConvert | kAsyncUploadUnscaledCopy));
    // The clamp is written back to the texture too, so its settings agree with what was requested.
    EXPECT_EQ(kTexWrapClamp, cube->GetWrapMode());
    // The cube counts as uploaded as soon as the request is filled, before any data has arrived.
    EXPECT_TRUE(cube->IsUploaded());
}

// The reader thread gets the stream's file as the file system's full path.
TEST(Cubemap, AsyncRequestsReadTheStreamFileByItsFullPath)
{
    CubeArrayDeviceScope scope;
    TextureScopeOf<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0));
    TextureScopeOf<CubemapArray> cubes;
    ASSERT_TRUE(cubes->InitTexture(4, 4, 1, kTexFormatRGBA32, false));
    const core::string full = GetFileSystem().ToAbsolute("Data/faces.resS");
    // If the full path equalled the relative one, the comparison below would pass even with an
    // unconverted path.
    ASSERT_NE(full, core::string("Data/faces.resS"));
    struct Case
    {
        const char* name;
        Texture* texture;
        // A reference, so that the loop can set the path in the texture's own stream data although
        // the cases are const.
        StreamingInfo& stream;
    };
    const Case cases[] = { { "cube map", &*cube, cube->GetStreamData() }, { "cube-map array", &*cubes, cubes->GetStreamData() } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.stream.path = "Data/faces.resS";
        AsyncUploadRequest request;
        c.texture->FillAsyncUploadInstruction(request);
        EXPECT_EQ(full, request.path);
    }
}

// Checks the source references first in memory and in the type tree, then sends the pixels through
// a write and a read.
TEST(Cubemap, StoresItsFacesAndSixSourceReferences)
{
    TextureDeviceScope scope;
    TextureScopeOf<Cubemap> cube;
    // The six references exist before InitTexture is called, and they all start out null.
    ASSERT_EQ(6u, cube->GetSourceTextures().size());
    for (const PPtr<Texture2D>& source : cube->GetSourceTextures())
        EXPECT_EQ(0, source.GetInstanceID());
    TypeTree tree;
    GenerateTypeTree(*cube, tree, 0);
    // Walks from the vector to its Array node and on to that node's last child, which describes
    // one element. The names and types on the way are part of the stored form.
    const TypeTreeIterator sources = tree.Root().FindByPath("m_SourceTextures");
    ASSERT_FALSE(sources.IsNull());
    EXPECT_STREQ("vector", sources.Type());
    const TypeTreeIterator array = sources.FirstChild();
    ASSERT_FALSE(array.IsNull());
    EXPECT_STREQ("Array", array.Name());
    const TypeTreeIterator element = array.LastChild();
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ("data", element.Name());
    EXPECT_STREQ("PPtr<Texture2D>", element.Type());

    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0));
    for (int face = 0; face < Cubemap::kFaceCount; ++face)
        std::memset(cube->GetRawImageData(face), face + 1, cube->GetImageDataSize());
    const std::vector<uint8_t> bytes = WriteTexture(*cube);
    TextureScopeOf<Cubemap> copy;
    ReadTexture(*copy, bytes);
    EXPECT_EQ(6, copy->GetImageCount());
    EXPECT_EQ(FaceBytes(cube->GetRawImageData(0), cube->GetImageDataSize() * 6), FaceBytes(copy->GetRawImageData(0), copy->GetImageDataSize() * 6));
    EXPECT_EQ(6u, copy->GetSourceTextures().size());
    // Writing the copy again must give the same bytes, which also covers stored fields that are
    // not compared one by one above.
    EXPECT_EQ(bytes, WriteTexture(*copy));
}

// A reset gives every block texture usage mode 0 and the sampler settings 1, 1, 0, 0; the 3D
// texture and the 2D array also clear their colour space, the cube array keeps its own.
template<class T>
void ResetAfterChanges(T& texture, int32_t& colorSpace, GLTextureSettings& settings, int32_t& usage)
{
    // The values set here differ from the reset ones, for example aniso 7 against 1 and bias 0.5
    // against 0, so a field that the reset missed would be noticed. A colour space of 1 tells
    // keeping it from clearing it to 0.
    texture.SetStoredColorSpaceNoDirty(1);
    texture.SetUsageMode(3);
    GLTextureSettings& s = texture.GetSettingsForWrite();
    s.m_FilterMode = 2;
    s.m_Aniso = 7;
    s.m_MipBias = 0.5f;
    s.m_WrapMode = 1;
    texture.ResetToDefaults();
    // The results leave through the references, because the caller's texture is gone by the time
    // they are checked.
    colorSpace = texture.GetStoredColorSpace();
    settings = texture.GetSettings();
    usage = texture.GetUsageMode();
}

TEST(CubemapArray, ResetKeepsTheColourSpaceWhereTheOtherBlockTexturesClearIt)
{
    struct Case
    {
        const char* name;
        int32_t expectedColorSpace;
        int32_t colorSpace, usage;
        GLTextureSettings settings;
    };
    // The -1 entries are placeholders that no expected value matches, so a row whose block below
    // did not run would fail.
    Case cases[] = { { "CubemapArray", 1, -1, -1, GLTextureSettings() }, { "Texture3D", 0, -1, -1, GLTextureSettings() },
                     { "Texture2DArray", 0, -1, -1, GLTextureSettings() } };
    {
        TextureScopeOf<CubemapArray> t;
        ResetAfterChanges(*t, cases[0].colorSpace, cases[0].settings, cases[0].usage);
    }
    {
        TextureScopeOf<Texture3D> t;
        ResetAfterChanges(*t, cases[1].colorSpace, cases[1].settings, cases[1].usage);
    }
    {
        TextureScopeOf<Texture2DArray> t;
        ResetAfterChanges(*t, cases[2].colorSpace, cases[2].settings, cases[2].usage);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expectedColorSpace, c.colorSpace);
        EXPECT_EQ(0, c.usage);
        EXPECT_EQ(1, c.settings.m_FilterMode);
        EXPECT_EQ(1, c.settings.m_Aniso);
        EXPECT_EQ(0.0f, c.settings.m_MipBias);
        EXPECT_EQ(0, c.settings.m_WrapMode);
    }
}

// Starts with the smallest array, whose sizes are easy to follow, and then reuses the same object
// for a larger one with mips.
TEST(CubemapArray, InitTextureMakesWhiteFacesOfOneSquareSize)
{
    CubeArrayDeviceScope scope;
    TextureScopeOf<CubemapArray> cubes;
    ASSERT_TRUE(cubes->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
    // One RGBA32 pixel takes 4 bytes, and one cube has six such faces, so the total is 24.
    EXPECT_EQ(24u, cubes->GetDataSize());
    EXPECT_EQ(4u, cubes->GetFaceSize());
    EXPECT_EQ(1, cubes->CountMipmaps());
    // New storage is filled with 0xFF, which makes RGBA32 pixels opaque white.
    EXPECT_EQ(std::vector<uint8_t>(24, 0xFF), FaceBytes(cubes->GetPixelData(), 24));
    // The image depth counts faces, so a single cube reports 6.
    EXPECT_EQ(6, cubes->GetImageDepth());
    EXPECT_EQ(kTexDimCubeArray, cubes->GetDimension());

    // A different height passes when in range; the faces stay width x width.
    ASSERT_TRUE(cubes->InitTexture(4, 8, 2, kTexFormatRGBA32, true));
    // The height of 8 was accepted but not kept: the faces take the width, which is 4.
    EXPECT_EQ(4, cubes->GetDataHeight());
    EXPECT_EQ(3, cubes->CountMipmaps());
    EXPECT_EQ(2, cubes->GetCubemapCount());
    // Three levels of a 4 x 4 face take 64 + 16 + 4 = 84 bytes, so the two cubes below need 12 x
    // 84 = 1008.
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 3), cubes->GetFaceSize());
    EXPECT_EQ(cubes->GetFaceSize() * 12, cubes->GetDataSize());
}

// Each row breaks one limit and expects its exact message, including the value asked for and the
// limit in force.
TEST(CubemapArray, InitTextureRefusalsKeepTheOldStorage)
{
    struct Case
    {
        const char* name;
        int width, height, count, format;
        std::string message;
    };
    const Case cases[] = {
        { "count beyond the layers", 4, 4, 3, kTexFormatRGBA32, "TextureCubeArray has out of range cubemap count (got 3 max supported 2)" },
        { "no cubes", 4, 4, 0, kTexFormatRGBA32, "TextureCubeArray has out of range cubemap count (got 0 max supported 2)" },
        { "too wide", 32768, 4, 1, kTexFormatRGBA32, "TextureCubeArray has out of range width (got 32768 max supported 16384)" },
        { "no height", 4, 0, 1, kTexFormatRGBA32, "TextureCubeArray has out of range height (got 0 max supported 16384)" },
        { "invalid format", 4, 4, 1, 0, "Invalid texture format (0) for TextureCubeArray" },
        // 12 faces of 2^28 bytes; and 6 of 2^32 bytes, which in 32 bits would be nothing.
        { "2 GB or more", 8192, 8192, 2, kTexFormatRGBA32, "TextureCubeArray is too large; only support up to 2GB sizes" },
        { "a total past 32 bits", 16384, 16384, 1, kTexFormatRGBAFloat, "TextureCubeArray is too large; only support up to 2GB sizes" },
    };
    CubeArrayDeviceScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureScopeOf<CubemapArray> cubes;
        // A small valid array comes first, so that its 24 bytes and width of 1 can show that the
        // refused call changed nothing.
        ASSERT_TRUE(cubes->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
        LogCapture log;
        EXPECT_FALSE(cubes->InitTexture(c.width, c.height, c.count, c.format, false));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(24u, cubes->GetDataSize());
        EXPECT_EQ(1, cubes->GetDataWidth());
    }
    // The capability is withdrawn in the shared object while the scope still lives, and the
    // request below would otherwise be valid.
    GetGraphicsCapabilities().gl.hasCubeArrayTextures = false;
    TextureScopeOf<CubemapArray> cubes;
    LogCapture log;
    EXPECT_FALSE(cubes->InitTexture(4, 4, 1, kTexFormatRGBA32, false));
    EXPECT_TRUE(log.Contains("TextureCubeArray is not supported on this platform/GPU"));
}

// Uploads an unreadable array whose mips are built on the way, then checks the refusal for
// compressed formats.
TEST(CubemapArray, UploadAndMips)
{
    CubeArrayDeviceScope scope;
    TextureScopeOf<CubemapArray> cubes;
    ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    uint8_t* data = cubes->GetWritablePixelData();
    // Starts from the whole storage, so the vector already has room for the lower levels that
    // CreateMipMap adds.
    std::vector<uint8_t> expected(data, data + cubes->GetDataSize());
    for (int face = 0; face < 12; ++face)
    {
        for (size_t i = 0; i < 4 * 4 * 4; ++i)
            expected[size_t(face) * cubes->GetFaceSize() + i] = uint8_t(i * 3 + size_t(face) * 17);
        // Copies only the 64 bytes of the top level. The lower levels exist in the expected data
        // alone, so Apply has to build them itself for the comparison to hold.
        std::memcpy(data + size_t(face) * cubes->GetFaceSize(), expected.data() + size_t(face) * cubes->GetFaceSize(), 4 * 4 * 4);
        CreateMipMap(expected.data() + size_t(face) * cubes->GetFaceSize(), 4, 4, 1, kTexFormatRGBA32, 3);
    }
    // Must come before Apply, because the upload decides from this setting whether to free the
    // pixels.
    cubes->SetIsReadable(false);
    cubes->Apply(true);
    ASSERT_EQ(1u, scope.device.uploads.size());
    const UploadRecordingDevice::Upload& upload = scope.device.uploads[0];
    EXPECT_EQ('C', upload.kind);
    // The device counts layers by face, so two cubes arrive as a depth of 12.
    EXPECT_EQ(12, upload.depth);
    EXPECT_EQ(cubes->GetFaceSize(), upload.elementSize);
    EXPECT_EQ(3, upload.mipCount);
    EXPECT_EQ(0u, upload.flags);
    EXPECT_EQ(expected, upload.bytes);
    EXPECT_TRUE(cubes->IsUploaded());
    // Not readable: the CPU copy went with the upload.
    EXPECT_EQ(0u, cubes->GetDataSize());
    EXPECT_EQ(nullptr, cubes->GetPixelData());

    TextureScopeOf<CubemapArray> compressed;
    ASSERT_TRUE(compressed->InitTexture(8, 8, 1, kTexFormatDXT1, true));
    LogCapture log;
    compressed->RebuildMipMaps();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed CubemapArray textures is not supported"));
    // Drops the refusal just checked, so that the empty log below speaks only for the second
    // rebuild.
    log.Clear();
    // With one level there is nothing to build, and the compressed format must not be reported.
    ASSERT_TRUE(compressed->InitTexture(8, 8, 1, kTexFormatDXT1, false));
    compressed->RebuildMipMaps();
    EXPECT_TRUE(log.Entries().empty());
}

// Checks the sizes and the mip bit of the request, once with a chain and once with a single level.
TEST(CubemapArray, AsyncRequestReadsEveryFace)
{
    CubeArrayDeviceScope scope;
    // The has-mip-maps bit follows the texture whatever the request held before.
    for (const bool mips : { true, false })
    {
        SCOPED_TRACE(mips);
        TextureScopeOf<CubemapArray> cubes;
        ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, mips));
        cubes->GetStreamData().path = "archive:/cubes.resS";
        AsyncUploadRequest request;
        // The bit starts out as the opposite of what is expected, so leaving it alone would fail
        // in both passes.
        request.flags = mips ? 0u : uint32_t(kAsyncUploadHasMipMap);
        cubes->FillAsyncUploadInstruction(request);
        // With mips this is 12 x 84 = 1008 bytes, and without them 12 x 64 = 768.
        EXPECT_EQ(cubes->GetFaceSize() * 12, request.dataSize);
        EXPECT_EQ(cubes->GetFaceSize(), request.sliceSize);
        EXPECT_EQ(2, request.depth); // the cubes, not their faces
        EXPECT_EQ(mips, (request.flags & kAsyncUploadHasMipMap) != 0);
        EXPECT_TRUE(cubes->IsUploaded());
    }
}

// A loaded array with pixels sends them whatever its keep-on-unload flag says; one loaded without
// pixels (streamed or empty) sends nothing and reads nothing back from its file.
TEST(CubemapArray, AwakeAfterLoadUploadsThePixelsItHas)
{
    CubeArrayDeviceScope scope;
    struct Case
    {
        const char* name;
        bool keepOnUnload, readable, pixels;
        int32_t mode;
        size_t uploads;
    };
    // The first row matters because the unreloadable flag makes an ordinary UploadToGfxDevice
    // return at once, yet loading must still send the pixels.
    const Case cases[] = {
        { "pixels kept on unload", true, true, true, 0, 1 },
        { "pixels, not readable", false, false, true, 0, 1 },
        { "no pixels, not readable, on activation", false, false, false, 8, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureScopeOf<CubemapArray> cubes;
        ASSERT_TRUE(cubes->InitTexture(2, 2, 1, kTexFormatRGBA32, false));
        cubes->SetIsUnreloadable(c.keepOnUnload);
        cubes->SetIsReadable(c.readable);
        // Reaches the state without pixels through a real upload: Apply frees them, and Unload
        // then clears the uploaded state, so that loading starts from nothing.
        if (!c.pixels)
        {
            cubes->SetIsReadable(false);
            cubes->Apply(false); // the upload frees the pixels of an unreadable array
            cubes->Unload();
            cubes->SetIsUnreloadable(c.keepOnUnload);
        }
        // Forgets the upload made during preparation, so that the count below belongs to
        // AwakeAfterLoad alone.
        scope.device.uploads.clear();
        LogCapture log;
        cubes->AwakeAfterLoad(c.mode);
        ASSERT_EQ(c.uploads, scope.device.uploads.size());
        if (c.uploads != 0)
        {
            EXPECT_EQ(1, scope.device.uploads[0].depth / 6);
            // A 2 x 2 face has four pixels of four bytes, and six of these faces make 96 bytes.
            EXPECT_EQ(size_t(4 * 4 * 6), scope.device.uploads[0].bytes.size());
            EXPECT_TRUE(cubes->IsUploaded());
        }
        EXPECT_TRUE(log.Entries().empty());
    }
}

// The upload asks the device again: without cube-map arrays nothing is uploaded or logged.
TEST(CubemapArray, UploadsOnlyWhereTheDeviceHasCubeArrays)
{
    CubeArrayDeviceScope scope;
    for (const bool supported : { true, false })
    {
        SCOPED_TRACE(supported);
        TextureScopeOf<CubemapArray> cubes;
        ASSERT_TRUE(cubes->InitTexture(4, 4, 1, kTexFormatRGBA32, false));
        // Switched only after InitTexture, which refuses to create an array on a device without
        // the capability.
        GetGraphicsCapabilities().gl.hasCubeArrayTextures = supported;
        scope.device.uploads.clear();
        LogCapture log;
        cubes->Apply(false);
        EXPECT_EQ(scope.device.uploads.size(), supported ? 1u : 0u);
        EXPECT_EQ(cubes->IsUploaded(), supported);
        EXPECT_TRUE(log.Entries().empty());
        // The capabilities outlive this pass, so the support is put back for whatever creates an
        // array next.
        GetGraphicsCapabilities().gl.hasCubeArrayTextures = true;
    }
}

TEST(CubemapArray, AnUnreadableArrayCopiedBeforeItsUploadKeepsItsPixels)
{
    // Written and read without file references (as a copy is, and as a file writer writes): the
    // pixels of an array not yet uploaded are the only ones it has, so they travel with it.
    CubeArrayDeviceScope scope;
    TextureScopeOf<CubemapArray> cubes;
    ASSERT_TRUE(cubes->InitTexture(4, 4, 1, kTexFormatRGBA32, false));
    for (size_t i = 0; i < cubes->GetDataSize(); ++i)
        cubes->GetWritablePixelData()[i] = uint8_t(i * 11 + 3);
    // Marks the array unreadable without uploading it, so it still holds its pixels when it is
    // written below.
    cubes->SetIsReadable(false);
    const std::vector<uint8_t> expected(cubes->GetPixelData(), cubes->GetPixelData() + cubes->GetDataSize());
    TextureScopeOf<CubemapArray> copy;
    ReadTexture(*copy, WriteTexture(*cubes));
    // Checked before the copy wakes, because its upload may free the pixels. From then on, the
    // bytes the device recorded stand in for them.
    ASSERT_EQ(cubes->GetDataSize(), copy->GetDataSize());
    copy->AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(1u, scope.device.uploads.size());
    EXPECT_EQ(expected, scope.device.uploads[0].bytes);
}

// First sends a sound array through a write and a read, then reads hand-made headers that disagree
// with their bytes.
TEST(CubemapArray, StoredFormRoundTripsAndHeadersMustFitTheirBytes)
{
    CubeArrayDeviceScope scope;
    {
        TextureScopeOf<CubemapArray> cubes;
        ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
        for (size_t i = 0; i < cubes->GetDataSize(); ++i)
            cubes->GetWritablePixelData()[i] = uint8_t(i * 7);
        const std::vector<uint8_t> bytes = WriteTexture(*cubes);
        TextureScopeOf<CubemapArray> copy;
        ReadTexture(*copy, bytes);
        EXPECT_EQ(2, copy->GetCubemapCount());
        EXPECT_EQ(3, copy->CountMipmaps());
        EXPECT_EQ(cubes->GetFaceSize(), copy->GetFaceSize());
        ASSERT_EQ(cubes->GetDataSize(), copy->GetDataSize());
        EXPECT_EQ(FaceBytes(cubes->GetPixelData(), size_t(cubes->GetDataSize())), FaceBytes(copy->GetPixelData(), size_t(copy->GetDataSize())));
        EXPECT_EQ(bytes, WriteTexture(*copy));
    }
    struct Case
    {
        const char* name;
        int32_t width, count, mipCount;
        uint32_t dataSize;
        size_t byteCount;
        bool kept;
    };
    // A 2 x 2 face needs 16 bytes, or 20 with its second level. A stored size of 960 gives a
    // stride of 160, far past the 96 bytes held. Four cubes need 24 x 16 = 384 bytes. With two
    // levels the stride of 96 / 6 = 16 is shorter than the 20 needed. With no cubes there is no
    // face to hold the bytes.
    const Case cases[] = {
        { "header and bytes agree", 2, 1, 1, 96, 96, true },
        { "a face stride past the bytes", 2, 1, 1, 960, 96, false },
        { "faces past the bytes", 2, 4, 1, 384, 96, false },
        { "a face stride shorter than its levels", 2, 1, 2, 96, 96, false },
        { "no cubes", 2, 0, 1, 96, 96, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredCubeArray stored;
        stored.width = c.width;
        stored.cubemapCount = c.count;
        stored.mipCount = c.mipCount;
        stored.dataSize = c.dataSize;
        stored.bytes.assign(c.byteCount, 0x42);
        TextureScopeOf<CubemapArray> cubes;
        LogCapture log;
        ReadTexture(*cubes, transfertest::WriteStreamed(stored));
        EXPECT_EQ(c.kept, cubes->GetPixelData() != nullptr);
        // The message has to appear for the dropped pixels and stay away for the kept ones, so a
        // silent drop fails too.
        EXPECT_EQ(c.kept, !log.Contains("do not fit its stored size"));
        // Uploading never reads beyond what is held.
        cubes->UploadToGfxDevice();
        // The bound is the number of bytes stored, not the size in the header. A dropped array may
        // record no upload, and then the loop has nothing to check.
        for (const UploadRecordingDevice::Upload& upload : scope.device.uploads)
            EXPECT_LE(upload.bytes.size(), c.byteCount);
        // All rows share one device scope, so the uploads of this row must not be measured against
        // the next row's bytes.
        scope.device.uploads.clear();
    }
}
