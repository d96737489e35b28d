/*
 * Builds serialized files in memory, partly with SerializedFileWriter and partly byte by byte in
 * the version-8 layout, then opens them and checks the open result, the tables and the objects
 * read back. SerializedFileProbe supplies the ordinary object data, and OldBehaviour the script
 * behaviours of old files. Bytes reach InitializeRead through a MemoryCacheReader or a temporary
 * file, and ReadObject then fills a fresh probe. The object model has to be set up before a probe
 * is produced, and a file is released before the reader it was opened over goes out of scope. One
 * test opens nothing and writes seed files for the fuzzers instead.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Has one field of fixed size and one of variable size, so a read that loses its place in the
// number also spoils the string.
class SerializedFileProbe : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(SerializedFileProbe, Object)
public:
    explicit SerializedFileProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    template<class T>
    void Transfer(T& transfer)
    {
        // The order of these two calls is the stored layout. The hand-written big-endian bytes in
        // the tests below hold the number first and then the string, so reordering the calls
        // breaks them.
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Name, "m_Name");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
    void ResetToDefaults() override
    {
        // The read by name leaves a field alone when the stored layout lacks it. Such a field ends
        // up with the value set here, not with what the object held before.
        m_Value = 0;
        m_Name = core::string();
    }

    int32_t m_Value = 0;
    core::string m_Name;
};
ORVEX_DEFINE_OBJECT_CLASS(SerializedFileProbe)
constexpr int32_t kProbeClassID = 93111;

// Ties kProbeClassID to the probe class. GetTypeIfExists can answer the probe's type for an object
// in a file only because the stored class ID is registered here.
void RegisterSerializedFileClasses()
{
    RegisterObjectClass<SerializedFileProbe>("SerializedFileProbe", kProbeClassID);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterSerializedFileClasses);

// The caller owns the result and frees it with Object::DestroyAndFree. The model is set up first
// because Produce needs the registered class; the capture ends with its block, so it takes in
// messages from that setup only.
SerializedFileProbe* MakeProbe(int32_t value, const char* name)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    SerializedFileProbe* probe = Object::Produce<SerializedFileProbe>();
    probe->m_Value = value;
    probe->m_Name = name;
    return probe;
}

// Adds path ID 2 before path ID 1, so the writer has to sort the objects itself. Both probes can
// be destroyed before Write because AddObject has already streamed their data into the writer.
dynamic_array<uint8_t> WriteProbes(SerializedFileWriter& writer)
{
    SerializedFileProbe* a = MakeProbe(7, "seven");
    SerializedFileProbe* b = MakeProbe(-3, "minus three");
    writer.AddObject(2, *b);
    writer.AddObject(1, *a);
    Object::DestroyAndFree(a);
    Object::DestroyAndFree(b);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    return bytes;
}

// Opens bytes held in memory; answers the open result. The file is released.
int OpenBytes(const dynamic_array<uint8_t>& bytes, uint32_t options = 0)
{
    // The reader works on a copy, so the caller's bytes stay as they were passed. The file is
    // released on a failed open as well, since its destructor is private and Release is the way to
    // let go of it.
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    copy.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(copy);
    SerializedFile* file = new SerializedFile();
    const int result = file->InitializeRead(reader, "memory.assets", options);
    file->Release();
    return result;
}

// The header numbers are big-endian whatever the byte order of the metadata, so they are placed
// byte by byte. Version 17 becomes 0, 0, 0, 17. The four bytes at the given offset must already
// exist.
void PutBE32(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<uint8_t>(value);
}

// The recursive (old) type tree layout.
void WriteRecursive(const TypeTreeIterator& node, std::vector<uint8_t>& out)
{
    // Copies the number in the byte order of the host. The files built with it declare byte order
    // 0, so the result fits on a little-endian host.
    auto i32 = [&out](int32_t v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
    out.insert(out.end(), node.Type(), node.Type() + std::strlen(node.Type()) + 1);
    out.insert(out.end(), node.Name(), node.Name() + std::strlen(node.Name()) + 1);
    i32(node.GetNode().m_ByteSize);
    i32(node.GetNode().m_Index);
    i32(node.GetNode().m_IsArray);
    i32(node.GetNode().m_Version);
    i32(static_cast<int32_t>(node.GetNode().m_MetaFlag));
    // The count is stored ahead of the children, so they are walked twice: once to count and once
    // to write. The m_Script node of an old behaviour, for example, carries the count 2 and is
    // followed by m_FileID and m_PathID, each with the count 0.
    int32_t children = 0;
    for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
        ++children;
    i32(children);
    for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
        WriteRecursive(c, out);
}
} // namespace

// Covers the whole round trip through a real file. The second writer gets the objects in the order
// 1, 2 while the first got 2, 1, so equal bytes also show that the order of the AddObject calls
// leaves no trace in the output.
TEST(SerializedFile, WriteReadBackAndWriteAgainByteForByte)
{
    SerializedFileWriter writer;
    const dynamic_array<uint8_t> bytes = WriteProbes(writer);
    ScopedTempFile path(ToVector(bytes));
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(0, file->InitializeRead(path.Path(), nullptr, 7168, false, 0));
    EXPECT_EQ(17, file->GetVersion());
    ASSERT_EQ(2u, file->GetObjects().size());
    // GetHighestID answers the path ID of the last object in the table, so it is right only while
    // the table is sorted. Here the object with ID 2 was added first.
    EXPECT_EQ(2, file->GetHighestID());
    EXPECT_EQ(SerializedFileProbe::GetTypeStatic(), file->GetTypeIfExists(1));
    dynamic_array<int64_t> creatable(kMemTempAlloc);
    file->CollectCreatableObjectIDs(creatable);
    EXPECT_EQ(2u, creatable.size());

    SerializedFileWriter again;
    for (int64_t id : {int64_t(1), int64_t(2)})
    {
        SerializedFileProbe* probe = MakeProbe(0, "");
        // Starts with the opposite of the expected answer, so the check below fails if ReadObject
        // leaves the flag untouched.
        bool usedSafeRead = true;
        const TypeTree* stored = nullptr;
        file->ReadObject(id, 0, true, &stored, &usedSafeRead, *probe);
        EXPECT_FALSE(usedSafeRead);
        EXPECT_NE(nullptr, stored);
        EXPECT_TRUE(probe->IsPersistent());
        EXPECT_EQ(id == 1 ? 7 : -3, probe->m_Value);
        // The read was asked to mark the probe persistent. The mark is taken back before the probe
        // is streamed again and destroyed.
        probe->SetPersistent(false);
        again.AddObject(id, *probe);
        Object::DestroyAndFree(probe);
    }
    file->Release();
    dynamic_array<uint8_t> second(kMemTempAlloc);
    again.Write(second);
    EXPECT_EQ(ToVector(bytes), ToVector(second));
}

TEST(SerializedFile, HeaderChecks)
{
    SerializedFileWriter writer;
    const dynamic_array<uint8_t> valid = WriteProbes(writer);
    // Each case overwrites one header field at the offset "at": 0 is the metadata size, 4 the file
    // size, 8 the version, 12 the data offset, and 16 the single byte for the byte order. With
    // "byte" set, one byte is changed instead of four.
    struct Case { const char* label; size_t at; uint32_t value; bool byte; int expected; };
    const Case cases[] = {
        {"valid", 8, 17, false, 0},          {"version 18", 8, 18, false, 1},  {"version 1", 8, 1, false, -1},
        {"big-endian byte 2", 16, 2, true, -1}, {"metadata size -1", 0, 0xFFFFFFFFu, false, -1},
        {"file size 0", 4, 0, false, -1},    {"file size past data", 4, 100000, false, -1},
        {"data offset past file", 12, 0x7FFFFFFF, false, -1},
        {"metadata one byte longer", 0, 0, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(valid.begin(), valid.end());
        // This case depends on the size the writer stored, so it reads that number back, adds one
        // and ignores the table's offset and value. A metadata block that is one byte too long
        // must be refused just like a wildly wrong one.
        if (std::string(c.label) == "metadata one byte longer")
            PutBE32(bytes, 0, (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]) + 1);
        else if (c.byte)
            bytes[c.at] = static_cast<uint8_t>(c.value);
        else
            PutBE32(bytes, c.at, c.value);
        LogCapture log;
        EXPECT_EQ(c.expected, OpenBytes(bytes));
    }
    dynamic_array<uint8_t> tiny(kMemTempAlloc);
    // A version-17 header takes 20 bytes, so 19 is the longest input that still cuts it short.
    tiny.assign(valid.begin(), valid.begin() + 19);
    EXPECT_EQ(-1, OpenBytes(tiny));
}

// The platform must equal kExpectedTargetPlatform, which is 9, so 13 is refused. The version cases
// run without type trees, where the file has no stored layout to compare with the class.
TEST(SerializedFile, BuildTargetAndEngineVersion)
{
    {
        SerializedFileWriter writer;
        writer.SetTargetPlatform(13);
        LogCapture log;
        EXPECT_EQ(-1, OpenBytes(WriteProbes(writer)));
        EXPECT_TRUE(log.Contains("File's Build target is: 13\n"));
    }
    struct Case { const char* version; uint32_t options; int expected; };
    // The number after a line break outweighs the text before it: "5.6.6f3\n2" opens although f3
    // differs from the expected f2, while "5.6.6f2\n3" is refused although its first line matches.
    // kBuiltinResourceFile lets a differing version through.
    const Case cases[] = {{"5.6.6f2", 0, 0}, {"5.6.6f3", 0, -1}, {"5.6.6f3", kBuiltinResourceFile, 0}, {"5.6.6f3\n2", 0, 0},
                          {"5.6.6f2\n3", 0, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SerializedFileWriter writer(false);
        writer.SetEngineVersion(c.version);
        LogCapture log;
        EXPECT_EQ(c.expected, OpenBytes(WriteProbes(writer), c.options));
        EXPECT_EQ(c.expected != 0, log.Contains("Invalid serialized file version."));
    }
}

TEST(SerializedFile, BigEndianFileWithoutTypeTreesReadsSwapped)
{
    SerializedFileWriter writer(false, true);
    // The writer does not swap object data, so these bytes are big-endian already: the number 1,
    // the string length 2, the two characters, and two zero bytes that pad the string to a
    // multiple of four. That makes 12 bytes.
    const uint8_t data[] = {0, 0, 0, 1, 0, 0, 0, 2, 'a', 'b', 0, 0};
    writer.AddObjectData(5, kProbeClassID, nullptr, data, sizeof(data));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    MemoryCacheReader reader(bytes);
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(0, file->InitializeRead(reader, "big.assets", 0));
    EXPECT_TRUE(file->IsBigEndian());
    EXPECT_FALSE(file->HasTypeTrees());
    SerializedFileProbe* probe = MakeProbe(0, "");
    LogCapture log;
    bool usedSafeRead = true;
    file->ReadObject(5, 0, false, nullptr, &usedSafeRead, *probe);
    EXPECT_FALSE(usedSafeRead);
    EXPECT_EQ(1, probe->m_Value);
    EXPECT_EQ(core::string("ab"), probe->m_Name);
    EXPECT_TRUE(log.Entries().empty());
    Object::DestroyAndFree(probe);
    file->Release();
}

TEST(SerializedFile, StoredLayoutThatDiffersIsReadByName)
{
    // The stored class lacks "m_Name": the reader resets the object and reads by name.
    SerializedFileProbe* source = MakeProbe(41, "unused");
    // Builds a tree with a root and m_Value alone, using the class name of the probe. The layout
    // then differs from the current class by exactly one missing field, and the four data bytes
    // match that shorter tree.
    TypeTree tree;
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    generator.BeginTransfer("Base", "SerializedFileProbe", nullptr, 0);
    generator.Transfer(source->m_Value, "m_Value");
    generator.EndTransfer();
    const uint8_t data[] = {41, 0, 0, 0};
    SerializedFileWriter writer;
    writer.AddObjectData(1, kProbeClassID, &tree, data, sizeof(data));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    MemoryCacheReader reader(bytes);
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(0, file->InitializeRead(reader, "old.assets", 0));
    // The name starts out non-empty on purpose. The data has nothing to replace it with, so only a
    // reset can make it empty.
    SerializedFileProbe* probe = MakeProbe(0, "keep?");
    bool usedSafeRead = false;
    LogCapture log;
    file->ReadObject(1, 0, false, nullptr, &usedSafeRead, *probe);
    EXPECT_TRUE(usedSafeRead);
    EXPECT_EQ(41, probe->m_Value);
    EXPECT_TRUE(probe->m_Name.empty()); // reset to its default, absent from the data
    EXPECT_TRUE(log.Entries().empty());
    Object::DestroyAndFree(probe);
    Object::DestroyAndFree(source);
    file->Release();
}

// Lays the file out as a 16-byte header, then the object data, then the metadata. The tree is
// generated from the current probe class, so the stored layout matches and the read by name is not
// used.
TEST(SerializedFile, VersionEightKeepsMetadataAtTheEnd)
{
    SerializedFileProbe* source = MakeProbe(99, "old");
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    dynamic_array<uint8_t> objectData(kMemTempAlloc);
    WriteObjectToVector(*source, objectData, 0);

    std::vector<uint8_t> meta;
    auto put = [&meta](const void* p, size_t n) { meta.insert(meta.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    auto i32 = [&put](int32_t v) { put(&v, 4); };
    // The header of this version ends after 16 bytes and has no room for the byte order, which is
    // therefore the first byte of the metadata. Version 17 keeps it at offset 16 of its 20-byte
    // header.
    meta.push_back(0); // endianness
    // Eight bytes are the seven characters of the version and its terminating zero, which marks
    // where the text ends.
    put("5.6.6f2", 8);
    i32(9);
    i32(1);
    i32(kProbeClassID);
    WriteRecursive(tree.Root(), meta);
    i32(0); // the skipped word of versions 7 to 13
    i32(1);
    i32(3);                          // path ID
    // The header's data offset is 0, so starts count from the beginning of the file. The first
    // object lies directly behind the 16 header bytes.
    i32(16);                         // start
    i32(static_cast<int32_t>(objectData.size()));
    i32(kProbeClassID);              // type: the stored class ID
    // The class ID does not fit in 16 bits: 93111 - 65536 leaves 27575 here. The full number
    // survives only in the 32-bit type field just before, and that is the one that leads to the
    // registered class.
    const int16_t classID = static_cast<int16_t>(kProbeClassID);
    put(&classID, 2);
    // Brings the object entry to 20 bytes: four 32-bit fields, the 16-bit class ID and these two
    // bytes.
    put("\0\0", 2);
    i32(0);                          // externals
    meta.push_back(0);               // user information

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_initialized(16, 0);
    bytes.insert(bytes.end(), objectData.begin(), objectData.end());
    bytes.insert(bytes.end(), meta.data(), meta.data() + meta.size());
    // The sizes are filled in last, once both parts are in place. The file size minus the metadata
    // size gives the position where the metadata begins.
    PutBE32(bytes, 0, static_cast<uint32_t>(meta.size()));
    PutBE32(bytes, 4, static_cast<uint32_t>(bytes.size()));
    PutBE32(bytes, 8, 8);
    PutBE32(bytes, 12, 0);
    MemoryCacheReader reader(bytes);
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(0, file->InitializeRead(reader, "v8.assets", 0));
    SerializedFileProbe* probe = MakeProbe(0, "");
    bool usedSafeRead = true;
    file->ReadObject(3, 0, false, nullptr, &usedSafeRead, *probe);
    EXPECT_FALSE(usedSafeRead);
    EXPECT_EQ(99, probe->m_Value);
    EXPECT_EQ(core::string("old"), probe->m_Name);
    Object::DestroyAndFree(probe);
    Object::DestroyAndFree(source);
    file->Release();
}

// 4294967295 is the largest number an unsigned 32-bit field can hold. A file of that length still
// opens, though its header states a much smaller size, and one byte more gives kOpenTooLarge.
TEST(SerializedFile, SizeLimitIsFourGigabytesMinusOne)
{
    SerializedFileWriter writer;
    const dynamic_array<uint8_t> bytes = WriteProbes(writer);
    ScopedTempFile path(ToVector(bytes));
    struct Case { uint64_t length; int expected; };
    const Case cases[] = {{4294967295ull, 0}, {4294967296ull, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        // The cast needs a 64-bit off_t. With 32 bits, 4294967296 would become 0 and the file
        // would be emptied instead of grown.
        ASSERT_EQ(0, truncate(path.Path(), static_cast<off_t>(c.length))); // sparse: nothing is written
        LogCapture log;
        SerializedFile* file = new SerializedFile();
        EXPECT_EQ(c.expected, file->InitializeRead(path.Path(), nullptr, 7168, false, 0));
        file->Release();
        EXPECT_EQ(c.expected == 2, log.Contains("(4294967296 bytes) exceeds maximum"));
    }
}

// Passes when each damaged file is either refused or read to the end without a crash, so it makes
// no claim about the results.
TEST(SerializedFile, EveryCorruptedHeaderOrMetadataByteIsSurvived)
{
    SerializedFileWriter writer;
    const dynamic_array<uint8_t> valid = WriteProbes(writer);
    // The header's 20 bytes plus the metadata size stored in its first four bytes. Object data
    // beyond this point is left unchanged.
    const uint32_t metadataEnd = 20 + (uint32_t(valid[0]) << 24 | uint32_t(valid[1]) << 16 | uint32_t(valid[2]) << 8 | valid[3]);
    for (uint32_t at = 0; at < metadataEnd; ++at)
        for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)})
        {
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            bytes.assign(valid.begin(), valid.end());
            // The three masks flip all bits, the top bit or the lowest bit. The low byte of the
            // version, 17, becomes 238, 145 or 16; the last is an older version, so the same bytes
            // are then parsed by the rules of another layout.
            bytes[at] ^= mask;
            LogCapture log;
            MemoryCacheReader reader(bytes);
            SerializedFile* file = new SerializedFile();
            if (file->InitializeRead(reader, "bad.assets", 0) == 0)
                for (const ObjectInfo& info : file->GetObjects())
                {
                    // The damaged file may state another class for the object. It is read into a
                    // probe all the same.
                    SerializedFileProbe* probe = MakeProbe(0, "");
                    file->ReadObject(info.pathID, 0, false, nullptr, nullptr, *probe);
                    Object::DestroyAndFree(probe);
                }
            file->Release();
        }
}

// Writes the fuzzers' seed corpora when ORVEX_SERIALIZE_CORPUS_DIR names the Testing folder.
TEST(SerializedFile, SeedCorpusGenerator)
{
    // Without the variable the test is skipped, so an ordinary run writes no files.
    const char* dir = getenv("ORVEX_SERIALIZE_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_SERIALIZE_CORPUS_DIR not set";
    auto save = [](const std::string& path, const uint8_t* data, size_t size) {
        FILE* f = fopen(path.c_str(), "wb");
        // ASSERT_NE returns from this lambda only. A file that cannot be opened counts as a
        // failure, and the seeds after it are still written. Both corpus folders must exist
        // already, since fopen does not create them.
        ASSERT_NE(nullptr, f);
        fwrite(data, 1, size, f);
        fclose(f);
    };
    const std::string files = std::string(dir) + "/SerializedFileFuzzCorpus/";
    const std::string trees = std::string(dir) + "/TypeTreeFuzzCorpus/";
    {
        SerializedFileWriter writer;
        const dynamic_array<uint8_t> bytes = WriteProbes(writer);
        save(files + "two-objects-v17.assets", bytes.data(), bytes.size());
        // The tree blob of the first type, after the fixed type fields (version 17 layout).
        SerializedFileProbe* probe = MakeProbe(1, "x");
        TypeTree tree;
        GenerateTypeTree(*probe, tree, 0);
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        blob.push_back(17); // the fuzzer's first byte: format version
        blob.push_back(0);  // second byte: swapped
        tree.WriteBlob(blob);
        save(trees + "flat-v17.bin", blob.data(), blob.size());
        // Starts with the same two leading bytes as the blob above: format version 6, not swapped.
        // The recursive layout follows them.
        std::vector<uint8_t> recursive = {6, 0};
        WriteRecursive(tree.Root(), recursive);
        save(trees + "recursive-v6.bin", recursive.data(), recursive.size());
        Object::DestroyAndFree(probe);
    }
    {
        SerializedFileWriter writer(false, true);
        const uint8_t data[] = {0, 0, 0, 1, 0, 0, 0, 2, 'a', 'b', 0, 0};
        writer.AddObjectData(5, kProbeClassID, nullptr, data, sizeof(data));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        save(files + "big-endian-no-trees.assets", bytes.data(), bytes.size());
    }
}

namespace
{
// The stored layout of a script behaviour in an old file: fields before "m_Script" of fixed
// sizes (one aligned after), then the reference, then a field of the script.
struct OldScriptReference
{
    // Both halves of the reference are 32 bits wide, so it takes 8 bytes. Once found, the path ID
    // is widened to the 64-bit localIdentifierInFile.
    int32_t m_FileID = 0;
    int32_t m_PathID = 0;
    static const char* GetTypeString() { return "PPtr<MonoScript>"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID");
        transfer.Transfer(m_PathID, "m_PathID");
    }
};
struct OldBehaviour
{
    int32_t m_GameObject = 0;
    uint8_t m_Enabled = 1;
    OldScriptReference m_Script;
    core::string m_Text;
    // These two flags are not stored. They steer Transfer, which runs for the tree as well as for
    // the data, so both must be made with the same flags to agree.
    bool variableFirst = false;
    bool withScript = true;
    static const char* GetTypeString() { return "MonoBehaviour"; }
    template<class T>
    void Transfer(T& transfer)
    {
        if (variableFirst)
            transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // The two fields before this end at byte 5, and the alignment moves on to 8. The reference
        // then has m_FileID at 8 and m_PathID at 12, a position that follows from the tree alone
        // as long as no string comes first.
        transfer.Align();
        if (withScript)
            transfer.Transfer(m_Script, "m_Script");
        if (!variableFirst)
            transfer.Transfer(m_Text, "m_Text");
    }
};

// A version-8 file (metadata at the end) of script behaviours with the given scripts.
dynamic_array<uint8_t> OldBehaviourFile(OldBehaviour model, const std::vector<std::pair<int32_t, int32_t>>& scripts)
{
    TypeTree tree;
    {
        TypeTreeTransfer generator(tree, 0, nullptr, 0);
        generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        model.Transfer(generator);
        generator.EndTransfer();
    }
    std::vector<uint8_t> data;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (const auto& script : scripts)
    {
        // Copies the model with its layout flags, so the data has the same fields in the same
        // order as the tree generated above.
        OldBehaviour object = model;
        object.m_Script.m_FileID = script.first;
        object.m_Script.m_PathID = script.second;
        object.m_Text = "t";
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter writer(bytes);
        StreamedWriteTransfer transfer(0);
        transfer.GetStream().Init(writer);
        object.Transfer(transfer);
        transfer.GetStream().End();
        // Starts each object at a multiple of 8. With the text "t", the objects begin at 0, 24 and
        // 48 in the data, which become 16, 40 and 64 in the file.
        while (data.size() % 8 != 0)
            data.push_back(0);
        ranges.emplace_back(static_cast<uint32_t>(data.size()), static_cast<uint32_t>(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }

    std::vector<uint8_t> meta;
    auto put = [&meta](const void* p, size_t n) { meta.insert(meta.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    auto i32 = [&put](int32_t v) { put(&v, 4); };
    meta.push_back(0);
    put("5.6.6f2", 8);
    i32(9);
    i32(1);
    i32(kScriptBehaviourClassID);
    WriteRecursive(tree.Root(), meta);
    i32(0);
    i32(static_cast<int32_t>(ranges.size()));
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        i32(static_cast<int32_t>(i + 1)); // path ID
        i32(static_cast<int32_t>(16 + ranges[i].first)); // version 8 counts from the file's start
        i32(static_cast<int32_t>(ranges[i].second));
        i32(kScriptBehaviourClassID);
        const int16_t classID = static_cast<int16_t>(kScriptBehaviourClassID);
        put(&classID, 2);
        put("\0\0", 2);
    }
    i32(0);
    meta.push_back(0);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_initialized(16, 0);
    bytes.insert(bytes.end(), data.data(), data.data() + data.size());
    bytes.insert(bytes.end(), meta.data(), meta.data() + meta.size());
    PutBE32(bytes, 0, static_cast<uint32_t>(meta.size()));
    PutBE32(bytes, 4, static_cast<uint32_t>(bytes.size()));
    PutBE32(bytes, 8, 8);
    PutBE32(bytes, 12, 0);
    return bytes;
}
} // namespace

// Three behaviours name two different scripts. The first and third share the reference 0/11, so
// the script list must hold two entries in the order of first appearance, and objects 1 and 3 must
// both lead to the first.
TEST(SerializedFile, OldScriptBehavioursTakeTheirScriptFromTheirData)
{
    {
        // No probe is made in this test, so the object model is set up here directly.
        LogCapture quiet;
        EnsureObjectModel();
    }
    OldBehaviour model;
    dynamic_array<uint8_t> bytes = OldBehaviourFile(model, {{0, 11}, {1, 22}, {0, 11}});
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    copy.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(copy);
    SerializedFile* file = new SerializedFile();
    ASSERT_EQ(0, file->InitializeRead(reader, "old-scripts.assets", 0));
    ASSERT_EQ(file->GetScriptTypes().size(), 2u);
    EXPECT_EQ(file->GetScriptTypes()[0].localSerializedFileIndex, 0);
    EXPECT_EQ(file->GetScriptTypes()[0].localIdentifierInFile, 11);
    EXPECT_EQ(file->GetScriptTypes()[1].localSerializedFileIndex, 1);
    EXPECT_EQ(file->GetScriptTypes()[1].localIdentifierInFile, 22);
    struct Case
    {
        int64_t pathID;
        int32_t fileIndex;
        int64_t scriptPathID;
    };
    for (const Case& c : {Case{1, 0, 11}, Case{2, 1, 22}, Case{3, 0, 11}})
    {
        SCOPED_TRACE(c.pathID);
        const RuntimeTypeInfo* type = nullptr;
        LocalSerializedObjectIdentifier script;
        ASSERT_TRUE(file->GetObjectInfo(c.pathID, &type, &script));
        EXPECT_EQ(script.localSerializedFileIndex, c.fileIndex);
        EXPECT_EQ(script.localIdentifierInFile, c.scriptPathID);
    }
    file->Release();
}

// The position of the reference is worked out from the fixed sizes in the tree. In the first case
// a string comes before it, so the position depends on the data; in the second the tree has no
// such field. Either one fails the whole file, not just the object.
TEST(SerializedFile, OldScriptBehaviourWithoutAReadableScriptFailsTheFile)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    struct Case
    {
        const char* what;
        bool variableFirst;
        bool withScript;
    };
    for (const Case& c : {Case{"a variable-size field before it", true, true}, Case{"no m_Script", false, false}})
    {
        SCOPED_TRACE(c.what);
        OldBehaviour model;
        model.variableFirst = c.variableFirst;
        model.withScript = c.withScript;
        LogCapture log;
        EXPECT_EQ(OpenBytes(OldBehaviourFile(model, {{0, 11}})), SerializedFile::kOpenInvalid);
        EXPECT_EQ(log.Count("Script extraction failure"), 1u);
    }
}
