// The generation cache: outputs written after a pass and read before the next one instead of
// generating, the folder named by the hash and listed by its info file, files that are not
// exactly what their header says deleted and generated again, and a write that finds its file
// already holding the texture's content.
#include "Runtime/ProceduralMaterials/SubstanceCache.h"

#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/LZ4Compressor.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace substancecache_tests
{
using namespace proceduraltest;

std::vector<uint8_t> ReadAll(const core::string& path)
{
    // The buffer is sized from the file's length first, and an empty file skips the read and gives
    // an empty vector, so callers check the size before they look at a header.
    std::vector<uint8_t> bytes(size_t(GetFileLength(path)));
    if (!bytes.empty())
        ReadFromFile(path, bytes.data(), 0, bytes.size());
    return bytes;
}

void WriteAll(const core::string& path, const std::vector<uint8_t>& bytes)
{
    WriteBytesToFile(bytes.data(), bytes.size(), path);
}

class SubstanceCacheFixture : public testing::Test
{
protected:
    // A cached material of the flat graph in a colour; its hash names the folder.
    ProceduralMaterial* Cached(float r, float g, float b, ProceduralTexture** texture = nullptr)
    {
        // The 10 here is the same 10 that names "10.cache" in File(); changing one without the
        // other makes the tests look at the wrong file.
        ProceduralTexture* t = objects.Texture(10);
        if (texture != nullptr)
            *texture = t;
        ProceduralMaterial* material = Make(t, ColouredInputs(r, g, b));
        // The pass and its cache write run on the generation thread, so the tests may look at the
        // folder or the texture's pixels only after this wait.
        scope.system.WaitForAll();
        return material;
    }
    ProceduralMaterial* Make(ProceduralTexture* texture, const std::vector<SubstanceInput>& inputs)
    {
        ProceduralMaterial* material = objects.Make<ProceduralMaterial>();
        material->SetName("Cached");
        material->SetSubstancePackage(PPtr<SubstanceArchive>(archive));
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
        ProceduralMaterialData& data = material->GetData();
        data.m_PrototypeName = "Flat";
        data.m_LoadingBehavior = AtLoadCached;
        // On a little-endian machine these two words are the bytes 1 to 16 in order. Written as
        // decimals and joined, they give "12345678910111213141516", the folder name that Folder()
        // spells out.
        data.m_Hash = Hash128(0x0807060504030201ull, 0x100F0E0D0C0B0A09ull);
        for (const SubstanceInput& input : inputs)
            data.m_Inputs.push_back(input);
        // Called last because it is what sets the generation going: the package, textures, loading
        // behaviour, hash and inputs must all be in place by then.
        material->AwakeAfterLoad(0);
        return material;
    }
    core::string Folder() const { return GetCacheFolderPath(*GetCachingManager().GetCurrentCache(), "12345678910111213141516", false); }
    core::string File() const { return JoinPath(Folder().view(), "10.cache"); }
    std::vector<uint8_t> FirstPixel(const ProceduralTexture* texture) const { return FirstPixelOf(device.device, texture); }

    // Members are built from top to bottom and destroyed in reverse, so the materials and textures
    // go before the system, the device and the cache root they were used with. The archive comes
    // last because its initialiser calls into objects.
    CacheRootScope root;
    texturetest::TextureDeviceScope device;
    SystemScope scope;
    Objects objects;
    SubstanceArchive* archive = objects.Archive(PackageOf({ FlatGraph() }));
};

// The decimals are joined without padding or separators. Bytes 0, 1, 255 and thirteen zeros give
// "0" "1" "255" and thirteen "0"s; bytes 7, 200 and fourteen zeros give "7" "200" and fourteen
// "0"s.
TEST(SubstanceCacheNames, FoldersAreNamedByTheHashBytesInDecimal)
{
    Hash128 hash;
    hash.SetByte(1, 1);
    hash.SetByte(2, 255);
    EXPECT_EQ("012550000000000000", GetSubstanceCacheFolderName(hash));
    Hash128 other;
    other.SetByte(0, 7);
    other.SetByte(1, 200);
    EXPECT_EQ("720000000000000000", GetSubstanceCacheFolderName(other));
}

// The first material generates yellow and writes it. The second has the same hash but asks for
// blue, so yellow on its texture can only have come from the file.
TEST_F(SubstanceCacheFixture, AllOutputsCachedMeansNoGenerationAndAFreshInfoTime)
{
    ProceduralTexture* first = nullptr;
    ProceduralMaterial* material = Cached(1, 1, 0, &first);
    EXPECT_TRUE(material->HasFlag(FlagCacheWritten));
    ASSERT_TRUE(IsFileCreated(File()));
    int64_t time = 0;
    std::vector<core::string> list;
    ASSERT_TRUE(ReadCacheEntryInfo(Folder(), &time, &list));
    EXPECT_EQ(std::vector<core::string>{ File() }, list);
    // Puts the folder's time back to 1000, so that a later time after the second material shows
    // that a pass which only reads still refreshes the info file.
    WriteCacheEntryInfo(Folder(), list, 1000);

    // Another material of the same hash shows what the cache holds, whatever its inputs say.
    ProceduralTexture* second = nullptr;
    Cached(0, 0, 1, &second);
    EXPECT_EQ((std::vector<uint8_t>{ 0xFF, 0xFF, 0x00, 0xFF }), FirstPixel(second));
    ASSERT_TRUE(ReadCacheEntryInfo(Folder(), &time, &list));
    EXPECT_GT(time, 1000);
    EXPECT_EQ(std::vector<core::string>{ File() }, list);
}

// The cache file itself stays on disk here; only the list is emptied. Blue instead of the stored
// yellow shows that the reader goes by the info file's list and not by which files exist.
TEST_F(SubstanceCacheFixture, AFolderListingNoFileReadsNothingAndGenerates)
{
    Cached(1, 1, 0);
    WriteCacheEntryInfo(Folder(), {}, 1000);
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial* material = Cached(0, 0, 1, &texture);
    EXPECT_EQ((std::vector<uint8_t>{ 0x00, 0x00, 0xFF, 0xFF }), FirstPixel(texture));
    EXPECT_TRUE(material->HasFlag(FlagCacheWritten));
    // A stale cache is neither read nor written.
    const float green[4] = { 0, 1, 0, 1 };
    // With its input changed, the material no longer matches the content its hash names. The
    // texture turns green while the file must keep the blue of the pass before.
    material->SetInput("colour", green, 0);
    material->Regenerate();
    scope.system.WaitForAll();
    EXPECT_EQ((std::vector<uint8_t>{ 0x00, 0xFF, 0x00, 0xFF }), FirstPixel(texture));
    SubstanceTextureResult result{};
    // Both temporary vectors live until the full expression ends, so the pointer stays valid
    // during the decode. The decoded pixels come from the kit's allocation hook and have to go
    // back through OnFree.
    ASSERT_TRUE(DecodeSubstanceCacheFile(ReadAll(File()).data(), ReadAll(File()).size(), result));
    EXPECT_EQ(0, std::memcmp(result.pixels, "\x00\x00\xFF\xFF", 4));
    SubstanceSystem::OnFree(result.pixels);
}

// The three bytes put in the file are no valid cache file, so finding them unchanged proves that
// nothing was written. The call still answers true, since a file left alone counts as written.
TEST_F(SubstanceCacheFixture, ASecondWriteOfGeneratedContentLeavesTheFileAlone)
{
    Cached(1, 1, 0);
    const std::vector<uint8_t> kept = { 1, 2, 3 };
    WriteAll(File(), kept);
    SubstanceTextureOutput output;
    // The number in the file name comes from the upper 32 bits of the UID, so 10 shifted by 32
    // leads to "10.cache".
    output.substanceTextureUID = uint64_t(10) << 32;
    std::vector<uint8_t> pixels(8 * 8 * 4, 0x7F);
    // The pixels are borrowed from the vector and not taken from the kit's hook, so this result
    // must not be passed to OnFree. One level of 8 x 8 RGBA is 256 bytes, the uncompressed size
    // checked below.
    const SubstanceTextureResult result{ pixels.data(), 8, 8, kSubstancePixelRGBA8, 0, 1, 0 };
    core::string path;
    for (int32_t state : { kUploadGenerated, kUploadBaked })
    {
        output.uploadState = state;
        EXPECT_TRUE(WriteCachedOutput(Folder(), output, result, path));
        EXPECT_EQ(kept, ReadAll(File()));
    }
    // Showing only the placeholder, the texture's file is written again.
    output.uploadState = kUploadPlaceholder;
    EXPECT_TRUE(WriteCachedOutput(Folder(), output, result, path));
    EXPECT_EQ(File(), path);
    SubstanceCacheHeader header;
    const std::vector<uint8_t> written = ReadAll(File());
    ASSERT_GE(written.size(), sizeof(header));
    std::memcpy(&header, written.data(), sizeof(header));
    EXPECT_EQ(kSubstanceCacheMagic, header.magic);
    EXPECT_EQ(8, header.width);
    EXPECT_EQ(1, header.mipCount);
    EXPECT_EQ(8u * 8u * 4u, header.uncompressedSize);
    EXPECT_EQ(written.size(), header.compressedSize + kSubstanceCacheHeaderSize);
}

// A cache file whose header does not stand for exactly its own bytes is deleted before anything
// is allocated for it, and its output is generated again (and written anew).
TEST_F(SubstanceCacheFixture, AFileThatIsNotWhatItsHeaderSaysIsDeletedAndRegenerated)
{
    Cached(1, 1, 0);
    const std::vector<uint8_t> good = ReadAll(File());
    ASSERT_GT(good.size(), kSubstanceCacheHeaderSize);
    // The offsets used in the cases follow SubstanceCacheHeader: 8 is the pixel format, 10 the mip
    // count, 12 the compressed size and 16 the uncompressed size.
    auto setWord = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto word = [](const std::vector<uint8_t>& b, size_t at) {
        uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    // Each case breaks one rule and leaves the others intact where it can. With c as the
    // compressed size, a good file is c + 20 bytes long, so dropping or adding one byte gives c +
    // 19 or c + 21.
    const Case cases[] = {
        { "uncompressed size one over the chain", [&](std::vector<uint8_t>& b) { setWord(b, 16, word(b, 16) + 1); } },
        { "uncompressed size one under the chain", [&](std::vector<uint8_t>& b) { setWord(b, 16, word(b, 16) - 1); } },
        { "uncompressed size of 4 GiB", [&](std::vector<uint8_t>& b) { setWord(b, 16, 0xFFFFFFFFu); } },
        { "uncompressed size 0", [&](std::vector<uint8_t>& b) { setWord(b, 16, 0); } },
        { "more levels than the chain", [&](std::vector<uint8_t>& b) { b[10] = 9; } },
        { "a format the kit never makes", [&](std::vector<uint8_t>& b) { b[8] = 3; } },
        { "length c + 19", [&](std::vector<uint8_t>& b) { b.pop_back(); } },
        { "length c + 21", [&](std::vector<uint8_t>& b) { b.push_back(0); } },
        { "another magic", [&](std::vector<uint8_t>& b) { b[3] = 0; } },
        { "a block that decodes short",
          [&](std::vector<uint8_t>& b) {
              // A valid LZ4 block of fewer bytes than the header's u.
              std::vector<uint8_t> few(40, 0x11);
              Lz4Compressor compressor;
              std::vector<uint8_t> block(compressor.GetMaxCompressedSize(40));
              // Goes in as the room in the buffer and comes back as the length of the block, which
              // is why only that many bytes are inserted below.
              uint32_t size = uint32_t(block.size());
              ASSERT_TRUE(compressor.Compress(few.data(), 40, block.data(), size, kDefaultCompressionLevel));
              b.resize(kSubstanceCacheHeaderSize);
              b.insert(b.end(), block.begin(), block.begin() + size);
              // The compressed size is brought in line with the new block, so the file's length is
              // right again and only the decoded size can give it away.
              setWord(b, 12, size);
          } },
        { "a block that is not LZ4", [&](std::vector<uint8_t>& b) { std::memset(b.data() + kSubstanceCacheHeaderSize, 0xFF, b.size() - kSubstanceCacheHeaderSize); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> spoilt = good;
        c.spoil(spoilt);
        // The info file still lists this path, so the next pass does open the spoilt file instead
        // of passing over it.
        WriteAll(File(), spoilt);
        SubstanceTextureResult result{};
        EXPECT_FALSE(DecodeSubstanceCacheFile(spoilt.data(), spoilt.size(), result));
        EXPECT_EQ(nullptr, result.pixels);
        // Taken after the refused decode and compared after the regeneration: an equal count means
        // that the pass gave back every kit block it took.
        const int64_t blocks = SubstanceSystem::GetLiveKitBlocks();
        ProceduralTexture* texture = nullptr;
        // Blue is asked for because the good file holds yellow, so blue on the texture shows that
        // the output was generated and not read.
        Cached(0, 0, 1, &texture);
        EXPECT_EQ((std::vector<uint8_t>{ 0x00, 0x00, 0xFF, 0xFF }), FirstPixel(texture));
        EXPECT_EQ(blocks, SubstanceSystem::GetLiveKitBlocks());
        // The regenerated output was written in the spoilt file's place.
        const std::vector<uint8_t> rewritten = ReadAll(File());
        ASSERT_TRUE(DecodeSubstanceCacheFile(rewritten.data(), rewritten.size(), result));
        EXPECT_EQ(0, std::memcmp(result.pixels, "\x00\x00\xFF\xFF", 4));
        SubstanceSystem::OnFree(result.pixels);
        WriteAll(File(), good);
    }
}
} // namespace substancecache_tests
