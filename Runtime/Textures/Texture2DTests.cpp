// Texture2D: initialisation and its refusals, pixels, mips, upload, PNG encoding and the loading
// of image file bytes.
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Images/ImageFileLoading.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Images/Testing/ImageTestFiles.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Follows a Texture2D from InitTexture through pixel writes and Apply to its release, and checks
// what image file bytes and the built-in textures turn into. A TextureDeviceScope stands in for
// the device: its format list and NPOT level steer the results, and it records uploads, deletions
// and their order for the assertions. It is opened before the textures it watches, so that it is
// still there when they are destroyed. The built-in texture tests work on shared global state, so
// they set it up at the start and call CleanupBuiltinTextures at the end.
ORVEX_TEST_CLASS_REGISTRATION(RegisterTextureClasses);

using namespace texturetest;

namespace texture2dtests
{
// The placeholder is recognised by its exact bytes as well as its shape: 8 x 8, RGB24, one level.
// The null check returns from this helper before memcmp can read through the pointer, but the
// calling test goes on.
void ExpectPlaceholder(Texture2D& texture)
{
    EXPECT_EQ(8, texture.GetDataWidth());
    EXPECT_EQ(8, texture.GetDataHeight());
    EXPECT_EQ(3, texture.GetTextureFormat());
    EXPECT_EQ(1, texture.GetMipCount());
    ASSERT_NE(nullptr, texture.GetRawImageData(0));
    EXPECT_EQ(0, std::memcmp(texture.GetRawImageData(0), kPlaceholderImageRGB24, sizeof(kPlaceholderImageRGB24)));
}
} // namespace texture2dtests

using namespace texture2dtests;

TEST(Texture2D, IsARegisteredClassWithAnInstanceID)
{
    TextureScope texture;
    ASSERT_NE(nullptr, texture.texture);
    EXPECT_NE(0, texture->GetInstanceID());
    EXPECT_STREQ("Texture2D", texture->GetTypeName());
    EXPECT_TRUE(texture->Is<Texture>());
    // A texture that was never initialised still reports a format, so the format alone does not
    // tell whether there is storage.
    EXPECT_EQ(5, texture->GetTextureFormat()); // never set
    // The texture ID exists from creation, before there is storage or an upload.
    EXPECT_NE(0, texture->GetTextureID());
}

TEST(Texture2D, InitTextureRefusals)
{
    struct Case
    {
        const char* name;
        int width, height, format;
        const char* message;
    };
    // The size limits are tested one past the edge: 16385 is refused here and 16384 is accepted
    // below. The last two cases name valid formats that are refused only because the device lacks
    // them.
    const Case cases[] = {
        { "16385 wide", 16385, 16, 4, "Texture has out of range width / height" },
        { "16385 high", 16, 16385, 4, "Texture has out of range width / height" },
        { "no width", 0, 16, 4, "Texture has out of range width / height" },
        { "negative height", 16, -1, 4, "Texture has out of range width / height" },
        { "format 0", 16, 16, 0, "TextureFormat is invalid!" },
        { "a retired format", 16, 16, 38, "TextureFormat is invalid!" },
        { "past the table", 16, 16, 64, "TextureFormat is invalid!" },
        { "a half format the device lacks", 16, 16, 17, "TextureFormat 17 is not supported on this platform" },
        { "a shared-exponent format the device lacks", 16, 16, 22, "TextureFormat 22 is not supported on this platform" },
    };
    // The device supports format 12 and no other from the tables below, which is what makes 17 and
    // 22 fail and 12 succeed.
    TextureDeviceScope scope({ 12 });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureScope texture;
        // The texture first gets valid 4 x 4 storage, so that a refused call which had already
        // changed something would show in the width or format.
        ASSERT_TRUE(texture->InitTexture(4, 4, 4, 0));
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format, Texture2D::kInitMipmaps));
        EXPECT_TRUE(log.Contains(c.message));
        // One entry means that the first failed check ends the call, with no second complaint
        // following it.
        EXPECT_EQ(1u, log.Entries().size());
        EXPECT_EQ(4, texture->GetDataWidth()); // what it held stays
        EXPECT_EQ(4, texture->GetTextureFormat());
    }
    TextureScope largest;
    EXPECT_TRUE(largest->InitTexture(16384, 1, 1, 0));
    TextureScope dxt5;
    EXPECT_TRUE(dxt5->InitTexture(8, 8, 12, 0)); // the device has it
    // 8 x 8 in format 12 takes four 4 x 4 blocks of 16 bytes.
    EXPECT_EQ(64u, dxt5->GetImageDataSize());
    TextureScope dxt1;
    // A missing compressed format is no reason to refuse, unlike the missing half and
    // shared-exponent formats above.
    EXPECT_TRUE(dxt1->InitTexture(8, 8, 10, 0)); // it lacks this one: decoded at upload
    TextureScope tooManyMips;
    // 64 x 64 has seven levels at most. A request for 20 is not cut down to seven but falls back
    // to a single level.
    ASSERT_TRUE(tooManyMips->InitTexture(64, 64, 4, Texture2D::kInitMipmaps, 1, 20));
    EXPECT_EQ(1, tooManyMips->GetMipCount());
}

TEST(Texture2D, SizesMipsAndTexelSize)
{
    // The chain is that of the GL size: without full NPOT support a 5 x 3 texture with mips
    // is uploaded as 8 x 4, four levels.
    struct Case
    {
        int width, height, format;
        uint32_t flags;
        // -1 asks for the full chain. Another value is the number of levels wanted, as in the
        // second case, which stops after 16 x 8 and 8 x 4.
        int mipCount;
        int npot;
        int expectedMips;
        size_t expectedSize;
    };
    // The two 5 x 3 cases differ only in the NPOT level. With 2 the chain is 5 x 3, 2 x 1, 1 x 1.
    // With 1 the level count follows 8 x 4 while the stored levels still shrink from 5 x 3, so a
    // second 1 x 1 level is added: 15 + 2 + 1 + 1 pixels.
    const Case cases[] = {
        { 16, 8, 4, Texture2D::kInitMipmaps, -1, 0, 5, (128 + 32 + 8 + 2 + 1) * 4 },
        { 16, 8, 4, Texture2D::kInitMipmaps, 2, 0, 2, (128 + 32) * 4 },
        { 16, 8, 3, 0, -1, 0, 1, 128 * 3 },
        { 5, 3, 5, Texture2D::kInitMipmaps, -1, 2, 3, (15 + 2 + 1) * 4 },
        { 5, 3, 5, Texture2D::kInitMipmaps, -1, 1, 4, (15 + 2 + 1 + 1) * 4 },
        { 8, 8, 10, Texture2D::kInitMipmaps, -1, 0, 4, 32 + 8 + 8 + 8 }, // 4 x 4 blocks of 8 bytes, at least one
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format << " npot " << c.npot);
        TextureDeviceScope scope({ 10 }, c.npot);
        TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, c.flags, 1, c.mipCount));
        EXPECT_EQ(c.expectedMips, texture->GetMipCount());
        EXPECT_EQ(c.expectedSize, texture->GetImageDataSize());
        // The texel size follows the GL size, not the data size. For 5 x 3 uploaded as 8 x 4 it is
        // 1/8 and 1/4.
        EXPECT_FLOAT_EQ(1.0f / float(texture->GetGLWidth()), texture->GetTexelSizeX());
        EXPECT_FLOAT_EQ(1.0f / float(texture->GetGLHeight()), texture->GetTexelSizeY());
        EXPECT_TRUE(texture->IsReadable());
    }
}

TEST(Texture2D, PixelsWrapModeAndBilinear)
{
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(2, 2, 4, 0));
    texture->SetPixel(0, 0, 0, ColorRGBA(1, 0, 0, 1));
    texture->SetPixel(0, 1, 0, ColorRGBA(0, 1, 0, 1));
    texture->SetPixel(0, 0, 1, ColorRGBA(0, 0, 1, 1));
    // Wrapping applies to writes as well as reads. The zero alpha is there to make the average
    // below uneven.
    texture->SetPixel(0, 3, 1, ColorRGBA(1, 1, 1, 0)); // repeat: x 3 is x 1
    ExpectColor(ColorRGBA(0, 1, 0, 1), texture->GetPixel(0, 1, 0));
    ExpectColor(ColorRGBA(1, 1, 1, 0), texture->GetPixel(0, 1, 1));
    ExpectColor(ColorRGBA(0, 1, 0, 1), texture->GetPixel(0, -1, 0)); // wraps to the last column
    // The wrap mode only changes how coordinates are looked up. The stored pixels stay, so the
    // same x of -1 now finds another column. At 0.25 * 2 = 0.5 the sample then weighs all four
    // texels equally: red is (1 + 0 + 0 + 1) / 4 and alpha is 3 / 4.
    texture->SetWrapMode(kTexWrapClamp);
    ExpectColor(ColorRGBA(1, 0, 0, 1), texture->GetPixel(0, -1, 0)); // clamps to the first
    // Halfway between the four texel corners: the average of all four.
    ExpectColor(ColorRGBA(0.5f, 0.5f, 0.5f, 0.75f), texture->GetPixelBilinear(0, 0.25f, 0.25f));
    // Without clamp, u = v = 1 samples column 2 and row 2, which wrap to 0.
    texture->SetWrapMode(kTexWrapRepeat);
    ExpectColor(ColorRGBA(1, 0, 0, 1), texture->GetPixelBilinear(0, 1.0f, 1.0f));
}

TEST(Texture2D, SetPixelsChecksAndSetPixels32)
{
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(2, 2, 5, 0));
    const ColorRGBA two[2] = { ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 0, 1, 0.5f) };
    {
        LogCapture log;
        // A 2 x 2 block needs four colours and only two are given. The call must refuse before its
        // first write, which the untouched 0xCD fill of fresh storage proves.
        texture->SetPixels(0, 0, 2, 2, 2, two);
        EXPECT_TRUE(log.Contains("Array size must be at least width*height"));
        ExpectColor(ColorRGBA(0xCD / 255.0f, 0xCD / 255.0f, 0xCD / 255.0f, 0xCD / 255.0f), texture->GetPixel(0, 0, 0)); // nothing written
    }
    // The same two colours fit a 2 x 1 block. It starts at row 1, so the second colour lands at
    // (1, 1).
    texture->SetPixels(0, 1, 2, 1, 2, two);
    ExpectColor(ColorRGBA(0, 0, 1, 0.5f), texture->GetPixel(0, 1, 1));
    // Sixteen different values make a swapped channel or pixel visible in the comparison.
    const Color32 four[4] = { Color32(1, 2, 3, 4), Color32(5, 6, 7, 8), Color32(9, 10, 11, 12), Color32(13, 14, 15, 16) };
    texture->SetPixels32(0, four, 4);
    Color32 back[4];
    EXPECT_TRUE(texture->GetPixels32(0, back, 4));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(back[i] == four[i]) << i;
    // Color32 lists red first, but the stored first byte is the 4 of the first pixel's alpha. The
    // round trip above therefore swaps the channels on the way in and back again on the way out.
    EXPECT_EQ(4, texture->GetRawImageData(0)[0]); // ARGB32 stores alpha first
}

TEST(Texture2D, ApplyBuildsMipsUploadsAndCanDropTheCopy)
{
    TextureDeviceScope scope;
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(2, 2, 4, Texture2D::kInitMipmaps));
    // The values are chosen so that rounding shows. Row 0 averages to 50, 0, 0, 0 and row 1 to 0,
    // 100, 20, 127, with 127.5 cut to 127. The two rows then give 25, 50, 10, 63.
    const Color32 four[4] = { Color32(0, 0, 0, 0), Color32(100, 0, 0, 0), Color32(0, 200, 0, 0), Color32(0, 0, 40, 255) };
    texture->SetPixels32(0, four, 4);
    texture->Apply(true, false);
    ASSERT_EQ(1u, scope.device.uploads.size());
    const UploadRecordingDevice::Upload& upload = scope.device.uploads[0];
    EXPECT_EQ(texture->GetTextureID(), upload.id);
    EXPECT_EQ(2, upload.mipCount);
    // Sixteen bytes of the 2 x 2 level are followed by four of the 1 x 1 level, so the last level
    // starts at byte 16.
    ASSERT_EQ(20u, upload.bytes.size());
    // The 1 x 1 level averages each row's pair, then the rows, dropping the half at each step.
    EXPECT_EQ((std::vector<uint8_t>{ 25, 50, 10, 63 }), std::vector<uint8_t>(upload.bytes.begin() + 16, upload.bytes.end()));
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_NE(nullptr, texture->GetNativeTexturePtr());
    EXPECT_TRUE(texture->IsReadable());

    // The second argument drops the CPU copy, but only after it has been uploaded once more, which
    // is why the upload count rises to 2.
    texture->Apply(false, true);
    EXPECT_EQ(2u, scope.device.uploads.size());
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_FALSE(texture->HasPixelData());
    EXPECT_EQ(2, texture->GetDataWidth()); // the size stays known
    EXPECT_EQ(4, texture->GetTextureFormat());
}

TEST(Texture2D, NativeTextureIsAdoptedAndReleasedWithTheTexture)
{
    TextureDeviceScope scope;
    // The ID is copied out of the inner block because the texture is destroyed at its end, and the
    // release can be checked only after that.
    TextureID id = 0;
    {
        TextureScope texture;
        // The last argument is a native texture made elsewhere. It is only compared as a pointer
        // here, so any non-zero number will do.
        ASSERT_TRUE(texture->InitTexture(4, 4, 4, 0, 1, -1, intptr_t(0xBEEF)));
        id = texture->GetTextureID();
        EXPECT_EQ(reinterpret_cast<void*>(intptr_t(0xBEEF)), texture->GetNativeTexturePtr());
    }
    // The native texture is the caller's: released, never deleted.
    EXPECT_EQ(std::vector<TextureID>{ id }, scope.device.releasedNative);
    EXPECT_TRUE(scope.device.deleted.empty());
}

TEST(Texture2D, PixelsTheDeviceStillHoldsAreCopiedBeforeAWrite)
{
    TextureDeviceScope scope;
    scope.device.holdTextureData = true; // as a render thread that has not read them yet
    TextureScope texture;
    ASSERT_TRUE(texture->InitTexture(2, 2, 4, 0));
    texture->SetPixel(0, 0, 0, ColorRGBA(1, 0, 0, 1));
    texture->Apply(false, false);
    // This plain pointer holds no reference. It stays usable below only because the device keeps
    // its own.
    const SharedTextureData* lent = texture->GetTextureData();
    ASSERT_EQ(1u, scope.device.held.size());
    // One reference is the texture's and one the device's. A count above 1 is the state in which a
    // write may not touch the block in place.
    EXPECT_EQ(2, lent->GetRefCount());
    // The write must move the texture to a new block first. Writing in place would change pixels
    // that the device has yet to read.
    texture->SetPixel(0, 0, 0, ColorRGBA(0, 1, 0, 1));
    EXPECT_NE(lent, texture->GetTextureData());
    ExpectColor(ColorRGBA(0, 1, 0, 1), texture->GetPixel(0, 0, 0));
    // What the device holds still reads as it was lent.
    EXPECT_EQ(255, static_cast<const SharedTextureData*>(static_cast<const ThreadSharedObject*>(scope.device.held[0]))->GetData()[0]);
    // The texture gave up its reference when it moved to the new block, so the device's is the
    // last one.
    EXPECT_EQ(1, lent->GetRefCount());
    // This has to come after the final use of `lent`, since it gives back the reference that keeps
    // the old block alive.
    scope.device.ReleaseHeldData();
}

TEST(Texture2D, EncodeToPNGRoundTripsThroughLoading)
{
    TextureScope source;
    ASSERT_TRUE(source->InitTexture(3, 2, 4, 0));
    // The third colour has blue 255 under alpha 0. It comes back unchanged only if neither
    // encoding nor loading multiplies colour by alpha.
    const Color32 colours[6] = { Color32(255, 0, 0, 255), Color32(0, 255, 0, 128), Color32(0, 0, 255, 0),
                                 Color32(10, 20, 30, 40), Color32(50, 60, 70, 80), Color32(90, 100, 110, 120) };
    source->SetPixels32(0, colours, 6);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    // Source and result differ in format, 4 against 5, so the pixels are compared as Color32 and
    // not as raw bytes.
    ASSERT_TRUE(source->EncodeTo(png, Texture2D::kEncodePNG, 0));
    EXPECT_EQ(0x89, png[0]);

    TextureScope loaded;
    ASSERT_TRUE(LoadImageIntoTexture(*loaded, png.data(), png.size(), false, false));
    EXPECT_EQ(3, loaded->GetDataWidth());
    EXPECT_EQ(2, loaded->GetDataHeight());
    EXPECT_EQ(5, loaded->GetTextureFormat());
    Color32 back[6];
    // Equal indices also show that encoding and loading agree on the row order. A flip in only one
    // of them would swap the two rows.
    ASSERT_TRUE(loaded->GetPixels32(0, back, 6));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(back[i] == colours[i]) << i;
}

TEST(Texture2D, EncodeToRefusesCompressedAndEmpty)
{
    // The device supports format 10, so the refusal is about encoding compressed data and not
    // about support.
    TextureDeviceScope scope({ 10 });
    TextureScope dxt;
    ASSERT_TRUE(dxt->InitTexture(4, 4, 10, 0));
    dynamic_array<uint8_t> png(kMemTempAlloc);
    LogCapture log;
    EXPECT_FALSE(dxt->EncodeTo(png, Texture2D::kEncodePNG, 0));
    EXPECT_TRUE(log.Contains("Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats."));
    TextureScope empty;
    EXPECT_FALSE(empty->EncodeTo(png, Texture2D::kEncodePNG, 0));
    // Both refused calls were given the same array, so this single check covers the two of them.
    EXPECT_TRUE(png.empty());
}

TEST(LoadImageIntoTexture, DecodesPngAndJpegOrFallsBackToThePlaceholder)
{
    const std::vector<uint8_t> png = imagetest::MakeQuadPng();
    const std::vector<uint8_t> jpeg = imagetest::MakeJpeg(16, 8, 40, 120, 220);
    const std::vector<uint8_t> truncatedPng(png.begin(), png.begin() + long(png.size() / 2));
    const std::vector<uint8_t> notJpeg = { 0xFF, 0x00, 0x11, 0x22 };
    const std::vector<uint8_t> other = { 'G', 'I', 'F', '8', '9', 'a' };
    // The same PNG stating another size in its header (its check value made anew): one its file
    // cannot hold is refused before the texture is sized by it.
    auto restated = [&png](uint32_t width, uint32_t height) {
        // The offsets are those of a PNG's fixed start: an 8-byte signature, 4 bytes of chunk
        // length, the chunk type at 12, the width at 16 and the height at 20. Both are stored high
        // byte first, so 16384 becomes 00 00 40 00.
        std::vector<uint8_t> bytes = png;
        for (int i = 0; i < 4; ++i)
        {
            bytes[16 + i] = uint8_t(width >> (24 - 8 * i));
            bytes[20 + i] = uint8_t(height >> (24 - 8 * i));
        }
        // The check value covers the 4 bytes of chunk type and the 13 of header data, 17 from
        // offset 12, and is stored at 29. Without a new one the file would be turned down for a
        // bad checksum, and the stated size would never be tested.
        const uint32_t check = uint32_t(crc32(0, bytes.data() + 12, 17));
        for (int i = 0; i < 4; ++i)
            bytes[29 + i] = uint8_t(check >> (24 - 8 * i));
        return bytes;
    };
    // These two sizes test different limits. The first is far beyond what a texture may measure.
    // The second is within InitTexture's 16384 limit, so it has to be refused by comparing it with
    // the length of the file. Four bytes per pixel would make it 1 GiB.
    const std::vector<uint8_t> hugePng = restated(0x7FFFFFFF, 0x7FFFFFFF);
    const std::vector<uint8_t> widePng = restated(16384, 16384);
    struct Case
    {
        const char* name;
        // A null pointer stands for a call without data. The others point at the vectors above,
        // and their addresses also serve to recognise a case in the loop.
        const std::vector<uint8_t>* bytes;
        // The size is kept apart from the vector so that a valid pointer can be passed with a size
        // of 0.
        size_t size; // of the bytes given
        bool placeholder;
    };
    const Case cases[] = {
        { "PNG", &png, png.size(), false },
        { "JPEG", &jpeg, jpeg.size(), false },
        { "truncated PNG", &truncatedPng, truncatedPng.size(), true },
        { "PNG stating 2^31 - 1 square", &hugePng, hugePng.size(), true },
        { "PNG stating 16384 square in its few bytes", &widePng, widePng.size(), true },
        { "0xFF but no JPEG", &notJpeg, notJpeg.size(), true },
        { "another format", &other, other.size(), true },
        { "size 0", &png, 0, true },
        { "no bytes", nullptr, 0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureScope texture;
        LogCapture log; // the libraries' own complaints
        // The call returns true even when it falls back to the placeholder, so a caller cannot
        // learn from the result that decoding failed.
        ASSERT_TRUE(LoadImageIntoTexture(*texture, c.bytes ? c.bytes->data() : nullptr, c.size, false, false));
        EXPECT_TRUE(texture->IsReadable());
        if (c.placeholder)
        {
            ExpectPlaceholder(*texture);
            // Refused at its header, a PNG leaves the texture it was to fill as it was.
            if (c.bytes == &hugePng || c.bytes == &widePng)
            {
                // The PNG step is called on its own here because LoadImageIntoTexture would cover
                // its failure with the placeholder. It must return false with the 4 x 4 storage
                // still in place.
                TextureScope kept;
                ASSERT_TRUE(kept->InitTexture(4, 4, 5, 0));
                dynamic_array<uint8_t> scratch(kMemTempAlloc);
                EXPECT_FALSE(LoadPngIntoTexture(*kept, c.bytes->data(), c.size, false, 5, scratch));
                EXPECT_EQ(4, kept->GetDataWidth());
                EXPECT_EQ(4, kept->GetDataHeight());
            }
            continue;
        }
        // The "size 0" case points at the same vector, but as a placeholder case it has already
        // left the loop body above.
        if (c.bytes == &png)
        {
            EXPECT_EQ(2, texture->GetDataWidth());
            EXPECT_EQ(5, texture->GetTextureFormat());
            // Rows run bottom-up: the file's bottom row (blue, translucent white) is row 0.
            ExpectColor(ColorRGBA(0, 0, 1, 1), texture->GetPixel(0, 0, 0));
            ExpectColor(ColorRGBA(1, 1, 1, 128 / 255.0f), texture->GetPixel(0, 1, 0));
            ExpectColor(ColorRGBA(1, 0, 0, 1), texture->GetPixel(0, 0, 1));
        }
        else
        {
            EXPECT_EQ(16, texture->GetDataWidth());
            EXPECT_EQ(8, texture->GetDataHeight());
            EXPECT_EQ(3, texture->GetTextureFormat());
            // JPEG is lossy, so the colour may be off by 0.02, about 5 steps of 255.
            ExpectColor(ColorRGBA(40 / 255.0f, 120 / 255.0f, 220 / 255.0f, 1), texture->GetPixel(0, 5, 3), 0.02f);
        }
    }
}

TEST(LoadImageIntoTexture, KeepsMipsResizesAndMarksNonReadable)
{
    TextureDeviceScope scope;
    TextureScope texture;
    // Two things of this texture matter: its size must give way to the file's, and its having mips
    // makes the loader build a chain for the new size.
    ASSERT_TRUE(texture->InitTexture(64, 64, 4, Texture2D::kInitMipmaps));
    const std::vector<uint8_t> jpeg = imagetest::MakeJpeg(8, 4, 250, 250, 250);
    // The third argument asks for compression, which this device cannot use, and the fourth for
    // the CPU copy to be dropped after the upload.
    ASSERT_TRUE(LoadImageAndUpload(*texture, jpeg.data(), jpeg.size(), true, true));
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(4, texture->GetDataHeight());
    EXPECT_EQ(3, texture->GetTextureFormat()); // the device samples no DXT5: stays RGB24
    // 8 x 4 gives 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    EXPECT_EQ(4, texture->GetMipCount());      // the texture wanted a chain
    ASSERT_EQ(1u, scope.device.uploads.size());
    EXPECT_EQ(4, scope.device.uploads[0].mipCount);
    // The CPU copy is gone by now, so the bytes the device recorded are the only place where the
    // built levels can still be checked.
    EXPECT_NEAR(250, scope.device.uploads[0].bytes.back(), 3); // the 1 x 1 level was built
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_FALSE(texture->HasPixelData());
}

TEST(LoadImageIntoTexture, CompressesToDXT5WhenTheDeviceSamplesIt)
{
    // 12 x 8: a colour ramp along x, alpha down the rows.
    imagetest::PngImageDesc desc;
    desc.width = 12, desc.height = 8;
    // The ramp stays within a byte everywhere: red falls from 253 to 22 over 12 columns, green
    // rises from 0 to 231 and alpha falls from 255 to 108 over 8 rows. The row is counted from the
    // top, as in the file.
    auto expected = [](int x, int fileRow) {
        return Color32(uint8_t(253 - x * 21), uint8_t(x * 21), 128, uint8_t(255 - fileRow * 21));
    };
    for (int y = 0; y < desc.height; ++y)
        for (int x = 0; x < desc.width; ++x)
        {
            const Color32 c = expected(x, y);
            desc.rows.insert(desc.rows.end(), { c.r, c.g, c.b, c.a });
        }
    const std::vector<uint8_t> png = imagetest::MakePng(desc);

    TextureDeviceScope scope({ kTexFormatDXT5 });
    TextureScope texture;
    // The texture starts in another size and format, so the DXT5 result comes from loading. Its
    // mip flag is what asks for the chain.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kInitMipmaps));
    LogCapture log;
    ASSERT_TRUE(LoadImageAndUpload(*texture, png.data(), png.size(), true, false));
    EXPECT_TRUE(log.Entries().empty()); // no complaint about rebuilding a compressed chain
    EXPECT_EQ(kTexFormatDXT5, texture->GetTextureFormat());
    EXPECT_EQ(12, texture->GetDataWidth());
    EXPECT_EQ(8, texture->GetDataHeight());
    ASSERT_EQ(1u, scope.device.uploads.size());
    EXPECT_EQ(kTexFormatDXT5, scope.device.uploads[0].format);
    // 12 x 8 gives 12 x 8, 6 x 4, 3 x 2 and 1 x 1.
    EXPECT_EQ(4, texture->GetMipCount());
    EXPECT_EQ(4, scope.device.uploads[0].mipCount);

    // What the device received, decoded: level 0 is the file's pixels, rows bottom-up.
    const std::vector<uint8_t>& blocks = scope.device.uploads[0].bytes;
    // This guards the decoding below, which reads from fixed offsets in the recorded bytes and
    // would run past their end if a level were missing.
    ASSERT_GE(blocks.size(), size_t(CalculateImageMipMapSize(12, 8, kTexFormatDXT5, 4)));
    std::vector<uint8_t> pixels(12 * 8 * 4);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT5, kTexFormatRGBA32, 12, 8, blocks.data(), 12, 8, pixels.data()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // Texture row 0 is the file's last row, so 7 - y turns one into the other. Row 0
            // should have alpha 255 - 7 * 21 = 108.
            const Color32 want = expected(x, 7 - y);
            const uint8_t* got = &pixels[size_t(y * 12 + x) * 4];
            // A DXT5 block has four colours to choose from, on a line between two 5:6:5 end
            // points, so a ramp cannot come back exactly. Alpha is stored apart with finer steps
            // and gets the tighter limit.
            EXPECT_NEAR(want.r, got[0], 10);
            EXPECT_NEAR(want.g, got[1], 10);
            EXPECT_NEAR(want.b, got[2], 10);
            EXPECT_NEAR(want.a, got[3], 5);
        }
    // Level 1 (6 x 4) holds the reduced picture: its column 2 is the mean of columns 4 and 5.
    std::vector<uint8_t> level1(6 * 4 * 4);
    // Level 1 follows level 0 directly, so the size of the 12 x 8 level is its offset.
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT5, kTexFormatRGBA32, 6, 4, blocks.data() + CalculateImageSize(12, 8, kTexFormatDXT5), 6, 4,
                                       level1.data()));
    // Entry (6 + 2) * 4 is row 1, column 2. The mean of columns 4 and 5 is the ramp at 4.5: red
    // 253 - 94.5 = 158.5 and green 94.5.
    EXPECT_NEAR(253 - 4.5 * 21, level1[(6 + 2) * 4], 10);
    EXPECT_NEAR(4.5 * 21, level1[(6 + 2) * 4 + 1], 10);
    EXPECT_NEAR(128, level1[(6 + 2) * 4 + 2], 10);
}

TEST(BuiltinTextures, UploadAgainWhenTheDeviceReloadsItsTextures)
{
    EnsureObjectModel();
    TextureDeviceScope scope;
    InitializeBuiltinTextures();
    TextureScope dropped; // a texture whose CPU copy went with its upload
    ASSERT_TRUE(dropped->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, 0));
    dropped->Apply(false, true);
    ASSERT_FALSE(dropped->HasPixelData());
    // The IDs are noted before the reload because the recorder knows textures by ID only. The
    // reload must upload again under these same IDs.
    const std::vector<TextureID> builtins = [] {
        std::vector<TextureID> ids;
        for (const char* name : { "OrvexWhite", "OrvexRed", "OrvexHalo", "OrvexDefault2D", "OrvexDitherMask2D" })
            ids.push_back(GetBuiltinTexture(name)->GetTextureID());
        return ids;
    }();
    // Setting up the built-in textures has already filled the recorder. Without clearing it, the
    // counts of exactly 1 below would include those first uploads.
    scope.device.uploads.clear();
    scope.device.deleted.clear();
    scope.device.events.clear();

    // Bit 2 of the device's reload is the textures'.
    scope.device.ReloadResources(4);
    // The recorder is captured by reference, so the count is taken when the lambda is called and
    // includes what the reload added.
    auto uploaded = [&](TextureID id) {
        return std::count_if(scope.device.uploads.begin(), scope.device.uploads.end(), [&](const auto& u) { return u.id == id; });
    };
    for (TextureID id : builtins)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(1, uploaded(id));
        EXPECT_EQ(1, std::count(scope.device.deleted.begin(), scope.device.deleted.end(), id));
    }
    // A texture a script declared no longer readable cannot be reloaded: an unforced reload
    // leaves its device texture alone.
    EXPECT_EQ(0, uploaded(dropped->GetTextureID()));
    // Its pixels exist only on the device now. Deleting the device texture would lose them for
    // good, as there is nothing to upload again.
    EXPECT_EQ(0, std::count(scope.device.deleted.begin(), scope.device.deleted.end(), dropped->GetTextureID()));
    EXPECT_TRUE(dropped->IsUploaded());
    EXPECT_TRUE(GetWhiteTexture()->IsUploaded());
    // Every release came before the first upload.
    const auto firstUpload = std::find(scope.device.events.begin(), scope.device.events.end(), 'u');
    // The event list holds 'u' for an upload and 'd' for a deletion, so no 'd' may follow the
    // first 'u'.
    EXPECT_EQ(scope.device.events.end(), std::find(firstUpload, scope.device.events.end(), 'd'));
    // Nothing is uploaded again by this call, so even the white texture, which the reload above
    // had brought back, is left without its device copy.
    Texture::ReloadAll(true, false, true); // forced: every device texture goes
    EXPECT_FALSE(dropped->IsUploaded());
    EXPECT_FALSE(GetWhiteTexture()->IsUploaded());
    CleanupBuiltinTextures();
}

TEST(BuiltinTextures, DefaultTextureIdReachesTheDeviceLayer)
{
    EnsureObjectModel();
    TextureDeviceScope scope;
    InitializeBuiltinTextures();
    InitializeBuiltinTextures(); // a second call makes nothing
    // The same texture must serve two lookups: the 2D default and the default for any dimension.
    // The device layer knows it by its ID only.
    Texture2D* fallback = GetDefault2DTexture();
    ASSERT_NE(nullptr, fallback);
    EXPECT_EQ(fallback->GetTextureID(), GetDefaultTextureID(kTexDim2D));
    EXPECT_EQ(fallback->GetTextureID(), GetDefaultTextureID(kTexDimAny));
    ExpectColor(ColorRGBA(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f), fallback->GetPixel(0, 3, 3));

    struct Case
    {
        const char* name;
        int width, height, format;
        int x, y;
        ColorRGBA expected;
    };
    // Most expectations follow from the layout. The ramp at column 51 is 51 / 255 = 0.2. The
    // dither mask stacks 16 layers of 4 rows in its 64, so layer 15 starts at row 60. Format 1
    // textures read back as white with their value in alpha.
    const Case cases[] = {
        { "OrvexWhite", 4, 4, 4, 1, 1, ColorRGBA(1, 1, 1, 1) },
        { "OrvexBlack", 4, 4, 4, 1, 1, ColorRGBA(0, 0, 0, 0) },
        { "OrvexNormalMap", 4, 4, 4, 0, 0, ColorRGBA(127 / 255.0f, 127 / 255.0f, 1, 127 / 255.0f) },
        { "OrvexGrayscaleRamp", 256, 2, 4, 51, 1, ColorRGBA(0.2f, 0.2f, 0.2f, 0.2f) },
        { "OrvexHalo", 64, 64, 1, 32, 32, ColorRGBA(1, 1, 1, 1.0f) }, // the centre: full, within a texel
        { "OrvexHalo", 64, 64, 1, 0, 0, ColorRGBA(1, 1, 1, 0) },      // the corner: none
        { "OrvexAttenuation", 1024, 1, 1, 0, 0, ColorRGBA(1, 1, 1, 1) },
        { "OrvexAttenuation", 1024, 1, 1, 1023, 0, ColorRGBA(1, 1, 1, 0) },
        { "OrvexDitherMask2D", 4, 64, 1, 0, 0, ColorRGBA(1, 1, 1, 0) },  // layer 0: nothing lit
        { "OrvexDitherMask2D", 4, 64, 1, 0, 60, ColorRGBA(1, 1, 1, 1) }, // layer 15: everything lit
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.x << "," << c.y);
        Texture2D* texture = GetBuiltinTexture(c.name);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.width, texture->GetDataWidth());
        EXPECT_EQ(c.height, texture->GetDataHeight());
        EXPECT_EQ(c.format, texture->GetTextureFormat());
        // The tolerance of 0.03 is about 7 steps of 255. The halo needs some slack, as no texel of
        // an even-sized texture lies exactly at its centre.
        ExpectColor(c.expected, texture->GetPixel(0, c.x, c.y), 0.03f);
        EXPECT_TRUE(texture->IsUploaded());
    }
    EXPECT_EQ(kTexWrapClamp, GetHaloTexture()->GetWrapMode());
    EXPECT_EQ(3, GetRedTexture()->GetMipCount());
    CleanupBuiltinTextures();
    // Cleaning up must also undo what was registered with the device layer. A callback or default
    // ID left behind would refer to textures that are gone.
    EXPECT_EQ(nullptr, GetGfxDeviceServices().reloadAllTextures);
    EXPECT_EQ(0, GetDefaultTextureID(kTexDim2D));
    EXPECT_EQ(nullptr, GetWhiteTexture());
}

TEST(Texture2D, RebuildMipMapIsCreateMipMapOfEachImage)
{
    // Odd sizes, a half format, two images and a chain shorter than the full one (whose buffer
    // ends after its last level).
    struct Case
    {
        int width, height, format, imageCount, mipCount;
    };
    // In the third case 16 x 8 would have five levels in full and is given two, so its buffer
    // holds 128 + 32 pixels and a rebuild that ignored the level count would write past its end.
    const Case cases[] = { { 16, 8, 3, 1, -1 }, { 5, 3, 4, 2, -1 }, { 16, 8, 17, 1, 2 }, { 8, 8, 22, 1, -1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format << " mips " << c.mipCount);
        TextureScope texture;
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, Texture2D::kInitMipmaps, c.imageCount, c.mipCount));
        const size_t levelZero = CalculateImageSize(c.width, c.height, c.format);
        std::vector<std::vector<uint8_t>> expected;
        for (int image = 0; image < c.imageCount; ++image)
        {
            uint8_t* data = texture->GetRawImageData(image);
            // Only level 0 is filled, as the lower ones are to be derived from it. The image index
            // shifts the pattern by 101, so two images mixed up would not compare equal.
            for (size_t i = 0; i < levelZero; ++i)
                data[i] = static_cast<uint8_t>((i * 37 + static_cast<size_t>(image) * 101) % 251);
            if (c.format == 17)
                for (size_t i = 1; i < levelZero; i += 2)
                    data[i] &= 0x3B; // finite halves
            // The copy is taken before RebuildMipMap runs and spans the whole image. CreateMipMap
            // then fills the levels below the top in the copy, leaving the texture alone.
            expected.emplace_back(data, data + texture->GetImageDataSize());
            CreateMipMap(expected.back().data(), c.width, c.height, 1, c.format, texture->GetMipCount());
        }
        // A single call has to rebuild the chains of all images, while the reference above was
        // built for one image at a time.
        texture->RebuildMipMap();
        for (int image = 0; image < c.imageCount; ++image)
            EXPECT_EQ(std::vector<uint8_t>(texture->GetRawImageData(image), texture->GetRawImageData(image) + texture->GetImageDataSize()), expected[size_t(image)])
                << "image " << image;
    }
}
