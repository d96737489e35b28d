// The stored forms of ProceduralMaterial, ProceduralTexture and SubstanceArchive: field layout
// and alignment, the other byte order, the fix-ups every reader makes, older layouts read by
// name, round trips through every back end.
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralFuzzSupport.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace proceduralforms_tests
{
using namespace proceduraltest;

// Returns the object's streamed bytes in the host's byte order. Writing is not free of side
// effects: the fix-ups in the transfer code also change the object, and several tests below check
// it after this call.
std::vector<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(object, data, 0));
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Reads into an object that already exists and does not awaken it, so the tests see just what the
// reader and its fix-ups left behind.
void Read(Object& object, const std::vector<uint8_t>& bytes, bool swapped = false)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    EXPECT_TRUE(ReadObjectFromVector(object, data, 0, swapped));
}

// The object's bytes as a writer of the other byte order makes them.
std::vector<uint8_t> WriteSwapped(Object& object)
{
    // The native bytes are made first, then the type tree tells the swapper how wide each field
    // is. The offset has to end at the size of the data, which shows that the tree accounts for
    // every byte written.
    std::vector<uint8_t> bytes = Write(object);
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    size_t at = 0;
    EXPECT_TRUE(transfertest::SwapStreamedBytes(tree.Root(), bytes, at));
    EXPECT_EQ(bytes.size(), at);
    return bytes;
}

// Copies four bytes out in host order, so the offset needs no alignment. There is no bounds check:
// callers assert the size first, as with 52 bytes before the word at 48 is read.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Older stored layouts of ProceduralMaterial, as their trees describe them.
using StoredVersion2 = proceduralfuzz::StoredMaterialVersion2;
// Holds only the flags and the prototype name, so a read by name finds no m_LoadingBehavior and
// has to derive it from the flags.
struct StoredWithoutBehavior
{
    uint32_t flags = 0;
    core::string prototype;
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    template<class T>
    void Transfer(T& t)
    {
        // Version 6 is what the current tree carries. It is above 2, so the reader looks for
        // m_Width and m_Height, finds neither and leaves the defaults that the cases below expect
        // as 9 x 9.
        t.SetVersion(6);
        t.Transfer(flags, "m_Flags");
        t.Transfer(prototype, "m_PrototypeName");
    }
};

// Checks byte offsets by hand, so adding or moving a field ahead of "Format" breaks the numbers
// here as well as stored data.
TEST(ProceduralForms, TextureLayoutAndFixUps)
{
    Objects objects;
    ProceduralTexture* texture = objects.Make<ProceduralTexture>();
    SubstanceTextureOutput& d = texture->GetDescriptor();
    // Every byte of the value differs, so a wrong byte order or a wrong offset cannot read back as
    // the same number. The same holds for the mipmap word.
    d.substanceTextureUID = 0x0102030405060708ull;
    d.type = 5;
    d.alphaSource = 3;
    d.alphaSourceUID = 0x1111222233334444ull;
    d.alphaSourceIsGrayscale = true;
    d.alphaSourceIsInverted = true;
    d.mipmaps = 0x11223344;
    d.format = 7;
    // Five bytes leave the array off a four-byte boundary, so the fields after it are read
    // correctly only if writer and reader align alike.
    texture->GetBakedData().resize_initialized(5, 0xAB);
    texture->GetBakedParameters() = TextureParameters{ 2, 1, 1, 4 };
    const std::vector<uint8_t> bytes = Write(*texture);
    // m_Name (4), the reference (12), the UID (8), "Type", "AlphaSource" (4 each), the alpha
    // UID (8): the two bools at 40 and 41, two bytes of alignment, m_Mipmaps at 44, "Format".
    ASSERT_GE(bytes.size(), 52u);
    EXPECT_EQ(1, bytes[40]);
    EXPECT_EQ(1, bytes[41]);
    EXPECT_EQ(0, bytes[42]);
    EXPECT_EQ(0, bytes[43]);
    EXPECT_EQ(0x11223344u, Word(bytes, 44));
    EXPECT_EQ(7u, Word(bytes, 48)); // the value the object held before the fix-up
    // The fix-up runs after the value has gone out: the stream holds 7 while the object already
    // holds 0.
    EXPECT_EQ(0, texture->GetDescriptor().format);

    TypeTree tree;
    GenerateTypeTree(*texture, tree, 0);
    const TypeTreeIterator grayscale = tree.Root().FindByPath("AlphaSourceIsGrayscale");
    ASSERT_FALSE(grayscale.IsNull());
    EXPECT_EQ(1, grayscale.GetNode().m_ByteSize);
    EXPECT_STREQ("UInt64", tree.Root().FindByPath("m_SubstanceTextureUID").Type());
    EXPECT_STREQ("PPtr<ProceduralMaterial>", tree.Root().FindByPath("m_SubstanceMaterial").Type());

    struct Case
    {
        int32_t stored;
        int32_t read;
    };
    // A stored format outside the accepted range reads as 0, while 2 and 3 pass unchanged. The
    // value is patched into the bytes because a write through the object would reset it for the
    // next write.
    for (const Case& c : { Case{ 7, 0 }, Case{ -1, 0 }, Case{ 3, 3 }, Case{ 2, 2 } })
    {
        SCOPED_TRACE(c.stored);
        ProceduralTexture* source = objects.Make<ProceduralTexture>();
        std::vector<uint8_t> stored = Write(*source);
        // Offset 48 follows from the layout above, m_Mipmaps at 44 plus its four bytes, and holds
        // only while the name is empty.
        std::memcpy(stored.data() + 48, &c.stored, 4);
        ProceduralTexture* read = objects.Make<ProceduralTexture>();
        Read(*read, stored);
        EXPECT_EQ(c.read, read->GetDescriptor().format);
    }

    // The other byte order reads the same values; the baked bytes come back as they were.
    d.format = 1;
    ProceduralTexture* swapped = objects.Make<ProceduralTexture>();
    // The descriptor's format was set again just before this, since the first write had reset it
    // to 0 and a zero would look alike in either byte order.
    Read(*swapped, WriteSwapped(*texture), true);
    EXPECT_EQ(0x0102030405060708ull, swapped->GetDescriptor().substanceTextureUID);
    EXPECT_EQ(0x1111222233334444ull, swapped->GetDescriptor().alphaSourceUID);
    EXPECT_EQ(0x11223344, swapped->GetDescriptor().mipmaps);
    EXPECT_EQ(5, swapped->GetDescriptor().type);
    EXPECT_EQ(1, swapped->GetDescriptor().format);
    EXPECT_EQ(5u, swapped->GetBakedData().size());
    EXPECT_EQ(2, swapped->GetBakedParameters().width);
}

// The package is raw bytes behind a count. Its length of 5 is chosen so that padding is needed: 4
// + 4 + 5 + 3 gives 16.
TEST(ProceduralForms, ArchiveStoresItsPackageBytesAligned)
{
    Objects objects;
    SubstanceArchive* archive = objects.Make<SubstanceArchive>();
    const uint8_t package[5] = { 1, 2, 3, 4, 5 };
    archive->GetData()->packageBytes.assign(package, package + 5);
    const std::vector<uint8_t> bytes = Write(*archive);
    // m_Name (an empty string, 4 bytes), then the count, the five bytes and three of alignment.
    ASSERT_EQ(16u, bytes.size());
    EXPECT_EQ(5u, Word(bytes, 4));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 8, package, 5));
    SubstanceArchive* read = objects.Make<SubstanceArchive>();
    // In the swapped form the count changes its byte order but the package's single bytes keep
    // their places, so they must come back in the same sequence.
    Read(*read, WriteSwapped(*archive), true);
    ASSERT_EQ(5u, read->GetData()->packageBytes.size());
    EXPECT_EQ(0, std::memcmp(read->GetData()->packageBytes.data(), package, 5));
}

// Follows one material through a write and a read in both byte orders, then reads three older
// layouts by name.
TEST(ProceduralForms, MaterialReadFixUps)
{
    Objects objects;
    ProceduralMaterial* material = objects.Make<ProceduralMaterial>();
    material->SetName("Stone");
    material->SetSize(7, 8);
    // Each flag takes another path: the stale flag is cleared by the write, the legacy flag is
    // written but cleared by the read, and only FlagReadable is left at the end.
    material->SetFlags(FlagCacheStale | FlagReadable | FlagLegacyGenerateAtLoad);
    material->SetLoadingBehavior(AtLoadCached);
    material->GetData().m_Inputs.push_back(Input("colour", kSubstanceInputFloat4, 2, 3, 1, 0, 0, 1, InputHinted | InputChanged));
    material->GetData().m_Inputs[0].alteredTexturesUID.push_back(9);
    material->GetData().m_Hash.SetByte(3, 200);
    const std::vector<uint8_t> bytes = Write(*material);
    // Writing clears the stale flag in the object; the empty prototype name became the name.
    EXPECT_FALSE(material->HasFlag(FlagCacheStale));
    EXPECT_EQ("Stone", material->GetData().m_PrototypeName);

    ProceduralMaterial* read = objects.Make<ProceduralMaterial>();
    Read(*read, bytes);
    EXPECT_EQ(7, read->GetWidth());
    EXPECT_EQ(8, read->GetHeight());
    // The reader first sets the behaviour from the legacy flag, which gives 1 here, and then
    // overwrites it with the stored m_LoadingBehavior. The stored field wins when both are
    // present.
    EXPECT_EQ(AtLoadCached, read->GetLoadingBehavior());
    EXPECT_EQ(uint32_t(FlagReadable), read->GetFlags());
    ASSERT_EQ(1u, read->GetData().m_Inputs.size());
    const SubstanceInput& input = read->GetData().m_Inputs[0];
    // Reading drops InputHinted, keeps InputChanged and adds InputDirty.
    EXPECT_EQ(uint32_t(InputChanged | InputDirty), input.flags);
    EXPECT_TRUE(input.AltersTexture(9));
    EXPECT_EQ(200, read->GetData().m_Hash.GetByte(3));
    ProceduralMaterial* swapped = objects.Make<ProceduralMaterial>();
    Read(*swapped, WriteSwapped(*material), true);
    EXPECT_EQ(8, swapped->GetHeight());
    EXPECT_EQ(2u, swapped->GetData().m_Inputs[0].internalIndex);

    struct Case
    {
        const char* name;
        std::function<Object*()> read;
        int32_t width, height, behavior;
        const char* prototype;
    };
    StoredVersion2 version2;
    StoredWithoutBehavior withFlag;
    withFlag.flags = FlagLegacyGenerateAtLoad | FlagCacheStale;
    StoredWithoutBehavior withoutFlag;
    withoutFlag.prototype = "Marble";
    // The lambdas capture the stored forms by reference and run inside the loop below, so those
    // locals must outlive it. Version 2 turns its one size into 10 x 10, and flag 0x1 becomes
    // behaviour 1.
    const Case cases[] = {
        { "version 2 with m_MaximumSize", [&] { return transfertest::ReadStoredObject("ProceduralMaterial", version2); }, 10, 10, 0, "" },
        { "flag 0x1 without m_LoadingBehavior", [&] { return transfertest::ReadStoredObject("ProceduralMaterial", withFlag); }, 9, 9, 1, "" },
        { "no flag without m_LoadingBehavior", [&] { return transfertest::ReadStoredObject("ProceduralMaterial", withoutFlag); }, 9, 9, 0, "Marble" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProceduralMaterial* old = dynamic_pptr_cast<ProceduralMaterial>(c.read());
        ASSERT_NE(nullptr, old);
        objects.Adopt(old);
        EXPECT_EQ(c.width, old->GetWidth());
        EXPECT_EQ(c.height, old->GetHeight());
        EXPECT_EQ(c.behavior, old->GetLoadingBehavior());
        EXPECT_FALSE(old->HasFlag(FlagCacheStale | FlagLegacyGenerateAtLoad));
        EXPECT_TRUE(old->GetGenerateMipmaps());
        // With no stored prototype the fix-up falls back to the object's name, which is empty here
        // too, so the first two cases expect an empty string.
        EXPECT_EQ(c.prototype, old->GetData().m_PrototypeName);
    }
}

TEST(ProceduralForms, MaterialTypeTreeAndReferences)
{
    Objects objects;
    ProceduralMaterial* material = objects.Make<ProceduralMaterial>();
    TypeTree tree;
    GenerateTypeTree(*material, tree, 0);
    EXPECT_EQ(6, tree.Root().GetNode().m_Version);
    const char* order[] = { "m_Width", "m_Height", "m_GenerateMipmaps", "m_Textures", "m_Flags", "m_LoadingBehavior", "m_SubstancePackage",
                            "m_Inputs", "m_PrototypeName", "m_AnimationUpdateRate", "m_Hash" };
    // The walk starts at m_Width and not at the first child, because the fields of the Material
    // base come before it.
    TypeTreeIterator at = tree.Root().FindByPath("m_Width");
    for (const char* name : order)
    {
        ASSERT_FALSE(at.IsNull()) << name;
        EXPECT_STREQ(name, at.Name());
        // Stepping from sibling to sibling also catches a new field put between two listed ones,
        // which a lookup by name would miss. A field added after m_Hash goes unnoticed.
        at = at.NextSibling();
    }
    EXPECT_NE(0, tree.Root().FindByPath("m_GenerateMipmaps").GetNode().m_MetaFlag & kAlignAfter);
    const TypeTreeIterator input = tree.Root().FindByPath("m_Inputs.Array.data");
    EXPECT_STREQ("SubstanceInput", input.Type());
    EXPECT_STREQ("set", input.FindByPath("alteredTexturesUID").Type());
    EXPECT_STREQ("PPtr<Texture2D>", input.FindByPath("value.texture").Type());
}

// Writes the seed corpora of the procedural fuzz targets when ORVEX_PROCEDURAL_CORPUS_DIR names
// the source root: each forms seed is the target's selector byte and a stored object, each cache
// seed a cache file as the writer makes it.
TEST(ProceduralSeeds, FuzzCorpora)
{
    const char* root = std::getenv("ORVEX_PROCEDURAL_CORPUS_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ORVEX_PROCEDURAL_CORPUS_DIR not set";
    const std::string forms = std::string(root) + "/Runtime/ProceduralMaterials/Testing/ProceduralFormsCorpus/";
    const std::string caches = std::string(root) + "/Runtime/ProceduralMaterials/Testing/SubstanceCacheCorpus/";
    // A negative selector writes no leading byte, which is how the cache seeds stay plain files. A
    // failed assertion leaves only the lambda, so the remaining seeds are still tried.
    auto save = [](const std::string& path, int selector, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> seed;
        if (selector >= 0)
            seed.push_back(uint8_t(selector));
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        ASSERT_TRUE(WriteBytesToFile(seed.data(), seed.size(), core::string(path.c_str())));
    };
    Objects objects;
    ProceduralMaterial* material = objects.Make<ProceduralMaterial>();
    material->SetName("Seed");
    material->GetTextures().push_back(PPtr<ProceduralTexture>());
    for (SubstanceInput input : FlatInputs())
        material->GetData().m_Inputs.push_back(input);
    // Index 2 relies on FlatInputs giving at least three inputs. The enum item and the label fill
    // nested arrays that would otherwise be stored empty.
    material->GetData().m_Inputs[2].enumValues.push_back(SubstanceEnumItem{ 1, "one" });
    material->GetData().m_Inputs[2].componentLabels.push_back(core::string("R"));
    ProceduralTexture* texture = objects.Make<ProceduralTexture>();
    texture->GetDescriptor().substanceTextureUID = uint64_t(10) << 32;
    texture->GetDescriptor().format = 1;
    texture->GetBakedParameters() = TextureParameters{ 2, 2, 1, 4 };
    texture->GetBakedData().resize_initialized(16, 0x40);
    SubstanceArchive* archive = objects.Make<SubstanceArchive>();
    const std::vector<uint8_t> package = PackageOf({ FlatGraph() });
    archive->GetData()->packageBytes.assign(package.begin(), package.end());
    Object* objectsOf[3] = { material, texture, archive };
    const char* names[3] = { "material", "texture", "archive" };
    for (int kind = 0; kind < 3; ++kind)
    {
        const std::vector<uint8_t> bytes = Write(*objectsOf[kind]);
        save(forms + names[kind] + "-streamed", kind, bytes);
        // The selector packs the class in bits 0-1 and the reader in bits 2-3: a swapped texture
        // is 1 | 4 = 5, which the target splits into class 1 and reader 1.
        save(forms + names[kind] + "-swapped", kind | 4, WriteSwapped(*objectsOf[kind]));
        // The name-checked reader takes the same bytes as the streamed one; only the selector
        // differs.
        save(forms + names[kind] + "-safe", kind | 8, bytes);
    }
    StoredVersion2 old;
    // The selector is 24: class 0, reader 2, and bit 4 to pick the version 2 tree. Without that
    // bit the target would read these bytes against the current tree.
    save(forms + "material-version2-safe", 0 | 8 | 16, transfertest::WriteStreamed(old));

    // Cache files: an 8 x 8 RGBA output with its chain, and one DXT5 level.
    CacheRootScope cacheRoot;
    // mkdtemp writes the final name over the trailing X characters, so this must be a writable
    // array and not a pointer to a literal.
    char folder[] = "/tmp/orvex-substance-seeds-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    struct Seed
    {
        const char* name;
        uint8_t format;
        uint16_t side;
        uint8_t mips;
    };
    for (const Seed& seed : { Seed{ "rgba-8x8-chain.cache", kSubstancePixelRGBA8, 8, 0 }, Seed{ "dxt5-4x4.cache", kSubstancePixelDXT5, 4, 1 } })
    {
        // A count of 0 stands for the full chain, but the buffer needs the real number of levels:
        // a side of 8 gives 8, 4, 2 and 1, hence 4. Another side with a count of 0 would need
        // another number.
        const uint32_t mips = seed.mips != 0 ? seed.mips : 4;
        std::vector<uint8_t> pixels(size_t(SubstanceResultSize(seed.format, seed.side, seed.side, mips)), 0x21);
        SubstanceTextureOutput output;
        output.substanceTextureUID = uint64_t(7) << 32;
        core::string path;
        // The writer picks the file name and hands it back in path, so the seed is read from
        // there.
        ASSERT_TRUE(WriteCachedOutput(core::string(folder), output, SubstanceTextureResult{ pixels.data(), seed.side, seed.side, seed.format, 0, seed.mips, 0 },
                                      path));
        std::vector<uint8_t> file(size_t(GetFileLength(path)));
        ReadFromFile(path, file.data(), 0, file.size());
        save(caches + seed.name, -1, file);
    }
    DeletePathRecursive(core::string(folder));
}
} // namespace proceduralforms_tests
