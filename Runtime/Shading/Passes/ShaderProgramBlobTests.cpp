/*
 * Checks the program blob code by running its writer and its reader against each other and then
 * building variants from the result. The helpers stack up the stored form: text becomes code
 * bytes, a variant becomes a record, records become a blob, and a blob becomes one compressed
 * block of a shader that is written out and read back. The tests then take the layers in turn:
 * block choice, decompression, record reading, and variants built by CreateSubProgram from
 * hand-filled stubs. Device limits are set through shared capabilities, so a test opens its device
 * scope first and changes the limits after it. The last two tests look up the statically
 * registered names by hash, after start-up and after a clean-up and restart.
 */
#include "Runtime/Shading/Passes/ShaderProgramBlob.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace shaderprogramblobtests_detail
{
using namespace shadertest;

// The length comes from strlen, so the closing zero is left out and "" gives an empty array.
// Read-back code can therefore be compared with the same literal, with nothing to trim.
dynamic_array<uint8_t> BlobTestBytes(const char* text)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    out.assign(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + std::strlen(text));
    return out;
}

// A variant using every kind of record the blob carries.
SerializedSubProgram BlobTestFullVariant()
{
    SerializedSubProgram sub = Variant("SPB_ONE SPB_TWO");
    sub.m_Channels.AddBinding(0, 12);
    sub.m_Channels.AddBinding(3, 15);
    // Order matters from here on: a vector or matrix parameter belongs to the constant buffer
    // added last before it. _Tint and _Frame come before any buffer and so stay outside buffers,
    // while _Scale and _Local land in OrvexPerMaterial. The read-back test counts on one vector
    // parameter outside and one inside.
    sub.AddVectorParam("_Tint", 0, 0, 0, 4);
    sub.AddMatrixParam("_Frame", 16, 2, 0, 4);
    sub.AddConstantBuffer("OrvexPerMaterial", 48);
    sub.AddVectorParam("_Scale", 32, 0, 0, 3);
    sub.AddMatrixParam("_Local", 0, 0, 0, 2);
    sub.AddTextureParam("_MainTex", 0, -1, 2);
    sub.AddTextureParam("_Mask", 1, 4, 3);
    sub.AddConstantBufferBinding("OrvexPerMaterial", 2);
    sub.AddBufferParam("_Data", 5);
    sub.AddUAVParam("_Output", 1, 7);
    return sub;
}

// The program type is passed apart from the variant because the record writer takes it as its own
// argument. The type read back is the one given here, whatever the variant's own field holds.
dynamic_array<uint8_t> BlobTestRecord(const SerializedSubProgram& sub, int32_t type, const char* code)
{
    dynamic_array<uint8_t> record(kMemTempAlloc);
    ShaderLab::WriteSubProgramRecord(sub, type, BlobTestBytes(code), record);
    return record;
}

// The position in the list is the record's index in the blob, which is the number a stub's
// m_BlobIndex refers to. Reordering the arguments of a call changes which record a stub gets.
dynamic_array<uint8_t> BlobTestBlob(const std::vector<dynamic_array<uint8_t>>& records)
{
    dynamic_array<dynamic_array<uint8_t>> list(kMemTempAlloc);
    for (const auto& r : records)
        list.push_back(r);
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    ShaderLab::WriteProgramBlob(list, blob);
    return blob;
}

// A shader whose program blob holds the records, as a read of its stored form leaves it.
Shader* BlobTestShader(Objects& objects, const char* name, const dynamic_array<uint8_t>& blob, uint32_t platform)
{
    // The platform should be the one the current device asks for. With a single block, any other
    // platform would still be used through the fallback, but with an error logged.
    ShaderLab::CompressedProgramBlobs blobs;
    ShaderLab::AddCompressedPlatformBlob(blobs, platform, blob);
    Shader* source = objects.Keep(Object::Produce<Shader>());
    *source->GetParsedForm() = ShaderWith(name, {});
    source->SetCompressedProgramBlobs(blobs);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // These checks are EXPECT rather than ASSERT because a fatal gtest assertion can only stand in
    // a function returning void. A failed round trip is reported here, and the caller still gets a
    // shader, possibly with an empty blob.
    EXPECT_TRUE(WriteObjectToVector(*source, bytes, 0));
    Shader* read = objects.Keep(Object::Produce<Shader>());
    EXPECT_TRUE(ReadObjectFromVector(*read, bytes, 0));
    read->SetName(name); // not parsed (parsing releases the blob), so named here
    return read;
}

ShaderLab::SubProgram* BlobTestCreate(const SerializedSubProgram& stub, Shader* shader)
{
    // The set of used names is kept across calls and tests, so it only suits tests that don't look
    // at it. The test that examines the names passes a fresh array to CreateSubProgram itself.
    static dynamic_array<int32_t> s_Used(kMemShader);
    return ShaderLab::CreateSubProgram(stub, s_Used, shader);
}
} // namespace shaderprogramblobtests_detail

using namespace shaderprogramblobtests_detail;

TEST(ShaderProgramBlob, TheDevicePicksItsPlatformsBlockAndFallsBackToTheFirstWithAnError)
{
    EnsureShading();
    const dynamic_array<uint8_t> gles = BlobTestBytes("gles block"), metal = BlobTestBytes("metal block");
    struct Case
    {
        RendererKind renderer;
        std::vector<uint32_t> platforms;
        const char* expected;
        const char* error;
    };
    // Platform 14 gets the metal bytes and any other number the gles bytes, so the text that comes
    // out shows which entry was chosen. The null device row lists 14 first to show that it takes
    // entry 0 and not a fixed platform. A GLES3x device offered only 14 wants 9, so it gets the
    // metal block and one error. An empty container yields an empty blob without an error.
    const Case cases[] = {
        { kRendererMetal, { 9, 14 }, "metal block", nullptr },
        { kRendererOpenGLES3x, { 9, 14 }, "gles block", nullptr },
        { kRendererNone, { 14, 9 }, "metal block", nullptr },
        { kRendererOpenGLES3x, { 14 }, "metal block", "Desired shader compiler platform 9 is not available in shader blob" },
        { kRendererOpenGLES20, { 5 }, "gles block", nullptr },
        { kRendererMetal, {}, "", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.renderer << ", " << c.platforms.size() << " blocks");
        ShaderDeviceScope scope(c.renderer);
        ShaderLab::CompressedProgramBlobs blobs;
        for (uint32_t platform : c.platforms)
            ShaderLab::AddCompressedPlatformBlob(blobs, platform, platform == 14 ? metal : gles);
        // Capture starts once the container is built, so the count below covers only the choice
        // and the decompression. The count must match exactly: one entry for the fallback and none
        // otherwise.
        LogCapture log;
        dynamic_array<uint8_t> out(kMemTempAlloc);
        ShaderLab::DecompressProgramBlob(blobs, out);
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected);
        EXPECT_EQ(log.Entries().size(), c.error != nullptr ? 1u : 0u);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error));
        }
    }
}

TEST(ShaderProgramBlob, ABlockIsDecompressedOnlyWhenItsRangeAndLengthsHold)
{
    EnsureShading();
    ShaderLab::CompressedProgramBlobs blobs;
    dynamic_array<uint8_t> plain(kMemTempAlloc);
    // The bytes repeat 0 to 6, so the block packs well below 4000 bytes. The rows below derive
    // their wrong lengths and offsets from the real packed size, so they stay just off the limits
    // if the compressor's output changes.
    for (int i = 0; i < 4000; ++i)
        plain.push_back(static_cast<uint8_t>(i % 7));
    ShaderLab::AddCompressedPlatformBlob(blobs, 9, plain);
    const uint32_t packed = blobs.compressedLengths[0];
    struct Case
    {
        const char* what;
        uint32_t decompressed, compressed, offset;
        // The two expect flags leave three outcomes: the plain bytes, the output as it was, or,
        // with both false, an emptied output.
        bool extraByte; // one byte of other data after the block
        bool expectPlain;
        bool expectUnchanged;
    };
    // A zero length or an offset with no data behind it leaves the output untouched, while a range
    // or length that fails later empties it. In the offset row the extra byte makes the data
    // packed + 1 long, so the offset equals the size and is the first one with nothing to read.
    // One byte too many or too few in the claimed length, 4001 or 3999 against 4000, is refused as
    // well.
    const Case cases[] = {
        { "exact", 4000, packed, 0, false, true, false },
        { "compressed length 0 leaves the blob as it was", 4000, 0, 0, false, false, true },
        { "decompressed length 0 too", 0, packed, 0, false, false, true },
        { "offset past the end", 4000, packed, packed + 1, true, false, true },
        { "range past the end", 4000, packed + 1, 0, false, false, false },
        { "a claim past 255 times the block", packed * 255 + 1, packed, 0, false, false, false },
        { "a length one more than the data makes", 4001, packed, 0, false, false, false },
        { "a length one less", 3999, packed, 0, false, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each row works on its own copy, so the byte added for one doesn't lengthen the data of
        // the next.
        dynamic_array<uint8_t> data = blobs.compressedBlob;
        if (c.extraByte)
            data.push_back(0);
        dynamic_array<uint8_t> out(kMemTempAlloc);
        // The marker byte tells an output that was never touched from one that was cleared.
        // Without it both would be empty and the last two outcomes would look the same.
        out.push_back(42);
        ShaderLab::DecompressBlobEntry(data, out, c.decompressed, c.compressed, c.offset);
        if (c.expectPlain)
            EXPECT_TRUE(out.size() == plain.size() && std::equal(out.begin(), out.end(), plain.begin()));
        else if (c.expectUnchanged)
            EXPECT_TRUE(out.size() == 1 && out[0] == 42);
        else
            EXPECT_TRUE(out.empty()) << "corrupt data counts as no blob data";
    }
}

TEST(ShaderProgramBlob, RecordsReadBackWhatWasWrittenAndAnyCutOrWrongMagicIsRefused)
{
    EnsureShading();
    const SerializedSubProgram sub = BlobTestFullVariant();
    const dynamic_array<uint8_t> record = BlobTestRecord(sub, 5, "void main() {}");
    EXPECT_EQ(ShaderLab::PeekSubProgramType(record.data(), record.size()), 5);

    SerializedSubProgram* read = ShaderLab::ReadSubProgramRecord(record.data(), record.size());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_GpuProgramType, 5);
    EXPECT_EQ(std::string(read->m_Code.begin(), read->m_Code.end()), "void main() {}");
    EXPECT_EQ(KeywordSetToText(read->m_KeywordSet), "SPB_ONE SPB_TWO");
    EXPECT_EQ(read->m_ShaderHardwareTier, 3);
    EXPECT_EQ(read->m_BlobIndex, SerializedSubProgram::kNoBlobIndex);
    ASSERT_EQ(read->m_VectorParams.size(), 1u) << "the first buffer record carries the parameters outside buffers";
    EXPECT_EQ(read->m_MatrixParams[0].m_ArraySize, 2);
    ASSERT_EQ(read->m_ConstantBuffers.size(), 1u);
    EXPECT_EQ(read->m_ConstantBuffers[0].m_VectorParams[0].m_Dim, 3);
    EXPECT_EQ(read->m_ConstantBuffers[0].m_MatrixParams[0].m_RowCount, 2);
    EXPECT_EQ(read->m_TextureParams[0].m_SamplerIndex, -1) << "all upper 24 bits set: no sampler";
    EXPECT_EQ(read->m_TextureParams[0].m_Dim, 2);
    EXPECT_EQ(read->m_TextureParams[1].m_SamplerIndex, 4);
    EXPECT_EQ(read->m_UAVParams[0].m_OriginalIndex, 7);
    // Writing the variant that was read must give the same bytes again. This covers the fields not
    // checked one by one above, such as names, offsets, channels and bindings, and shows that the
    // reader keeps their order.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    ShaderLab::WriteSubProgramRecord(*read, 5, read->m_Code, again);
    EXPECT_TRUE(again.size() == record.size() && std::equal(again.begin(), again.end(), record.begin()));
    // ReadSubProgramRecord hands the variant over to its caller, so each successful read in this
    // test is paired with this call. The refused reads return null and leave nothing to destroy.
    ShaderLab::DestroySubProgramRecord(read);

    // The cuts go up in steps of four bytes from an empty record and stop short of the full size,
    // so a refusal is expected at every step.
    for (size_t cut = 0; cut < record.size(); cut += 4)
    {
        SCOPED_TRACE(cut);
        EXPECT_EQ(ShaderLab::ReadSubProgramRecord(record.data(), cut), nullptr);
    }
    dynamic_array<uint8_t> wrongMagic = record;
    // The magic 201609010 is even, so on a little-endian machine flipping the lowest bit of the
    // first byte makes it 201609011. Everything after it is still valid, so the magic alone causes
    // the refusal.
    wrongMagic[0] ^= 1;
    EXPECT_EQ(ShaderLab::ReadSubProgramRecord(wrongMagic.data(), wrongMagic.size()), nullptr);
    EXPECT_EQ(ShaderLab::PeekSubProgramType(wrongMagic.data(), wrongMagic.size()), 0);

    // A resource of a kind this device does not know is passed over.
    SerializedSubProgram kinds = Variant("");
    kinds.AddBufferParam("_Skip", 1);
    kinds.AddUAVParam("_Kept", 2, 0);
    dynamic_array<uint8_t> patched = BlobTestRecord(kinds, 5, "");
    // The string is built from a range and not from a C string, because the record holds zero
    // bytes that would otherwise end the search early.
    const std::string text(patched.begin(), patched.end());
    const size_t at = text.find("_Skip");
    ASSERT_NE(at, std::string::npos);
    // _Skip has 5 characters and is padded to 8, so the kind word starts 8 bytes after the name
    // does. The reader must still step over the whole entry: if it stopped short, _Kept after it
    // would be misread.
    patched[at + 8] = 7; // the kind word after the padded name
    SerializedSubProgram* skipped = ShaderLab::ReadSubProgramRecord(patched.data(), patched.size());
    ASSERT_NE(skipped, nullptr);
    EXPECT_TRUE(skipped->m_BufferParams.empty());
    ASSERT_EQ(skipped->m_UAVParams.size(), 1u);
    EXPECT_EQ(skipped->m_UAVParams[0].m_Name, "_Kept");
    ShaderLab::DestroySubProgramRecord(skipped);

    // The record table.
    const dynamic_array<uint8_t> blob = BlobTestBlob({ record, BlobTestRecord(kinds, 4, "x") });
    EXPECT_EQ(ShaderLab::GetProgramBlobRecordCount(blob), 2u);
    const uint8_t* second = nullptr;
    uint32_t secondSize = 0;
    ASSERT_TRUE(ShaderLab::GetProgramBlobRecord(blob, 1, &second, &secondSize));
    EXPECT_EQ(ShaderLab::PeekSubProgramType(second, secondSize), 4);
    EXPECT_FALSE(ShaderLab::GetProgramBlobRecord(blob, 2, &second, &secondSize));
    dynamic_array<uint8_t> shortBlob = blob;
    shortBlob.resize_uninitialized(blob.size() - 1);
    EXPECT_FALSE(ShaderLab::GetProgramBlobRecord(shortBlob, 1, &second, &secondSize)) << "the last record runs past the blob";
}

TEST(ShaderProgramBlob, StubsTakeTheirRecordsAndABadOneIsReportedAndUsedAsIs)
{
    ShaderDeviceScope scope(kRendererOpenGLES3x);
    // The full variant has one random-write output, and a limit of 0 would drop it before its code
    // could be checked.
    GetGraphicsCapabilities().maxRandomWrite = 1;
    Objects objects;
    const dynamic_array<uint8_t> good = BlobTestRecord(BlobTestFullVariant(), 0, "from the blob");
    dynamic_array<uint8_t> bad = good;
    // This damages the magic but not the record table, so record 1 is found and then refused.
    // Index 2 lies past the two records and is not found at all, which is why the two cases below
    // expect different warnings.
    bad[1] ^= 0x40;
    Shader* shader = BlobTestShader(objects, "Tests/Blob", BlobTestBlob({ good, bad }), 9);
    ASSERT_FALSE(shader->GetProgramBlob().empty());

    // The stub and the record carry different code, so the code of the finished variant shows
    // which of them was used.
    SerializedSubProgram stub = Variant("", "from the stub");
    stub.m_BlobIndex = 0;
    ShaderLab::SubProgram* fromBlob = BlobTestCreate(stub, shader);
    ASSERT_NE(fromBlob, nullptr);
    EXPECT_EQ(std::string(fromBlob->GetCode().begin(), fromBlob->GetCode().end()), "from the blob");
    EXPECT_EQ(fromBlob->GetParameters().m_Textures.size(), 2u);
    EXPECT_EQ(fromBlob->GetChannelMap()[3], 3);
    ShaderLab::DestroySubProgram(fromBlob);

    struct Case
    {
        uint32_t blobIndex;
        const char* warning;
    };
    const Case cases[] = {
        { 1, "Failed to load GpuProgram from binary shader data in 'Tests/Blob'." },
        { 2, "Failed to find expected binary shader data in 'Tests/Blob'." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blobIndex);
        LogCapture log;
        stub.m_BlobIndex = c.blobIndex;
        ShaderLab::SubProgram* fallback = BlobTestCreate(stub, shader);
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(std::string(fallback->GetCode().begin(), fallback->GetCode().end()), "from the stub");
        EXPECT_EQ(log.Count(c.warning), 1u);
        ShaderLab::DestroySubProgram(fallback);
    }
}

TEST(ShaderProgramBlob, StubsFollowTheTierAndTheirBuffersChannelsAndLimitsShapeTheVariant)
{
    ShaderDeviceScope scope(kRendererOpenGLES3x);
    EnsureShading();
    GetGraphicsCapabilities().graphicsTier = 2;
    struct TierCase
    {
        int32_t tier;
        bool made;
    };
    // On a device of tier 2 a stub of tier 1 is dropped, while tiers 2 and 3 are built. A record
    // reads back as tier 3, so it passes here too.
    for (const TierCase& c : { TierCase{ 1, false }, TierCase{ 2, true }, TierCase{ 3, true } })
    {
        SCOPED_TRACE(c.tier);
        SerializedSubProgram stub = Variant("");
        stub.m_ShaderHardwareTier = c.tier;
        ShaderLab::SubProgram* sub = BlobTestCreate(stub, nullptr);
        EXPECT_EQ(sub != nullptr, c.made);
        if (sub != nullptr)
            ShaderLab::DestroySubProgram(sub);
    }

    struct BufferCase
    {
        const char* name;
        int32_t size;
        int32_t usedSize;
        bool instancing;
        bool warned;
    };
    // Sizes are rounded up to a multiple of 16: 20 becomes 32, while 16 and 1088 stay. The warning
    // depends on name and size together, as OrvexDrawCallInfo is silent at 16 bytes but warns at
    // 32, where it also counts as instancing. Plain has the same 20 bytes as OrvexStereoEyeIndex
    // and gives no warning.
    const BufferCase buffers[] = {
        { "OrvexDrawCallInfo", 16, 16, false, false },
        { "OrvexDrawCallInfo", 32, 32, true, true },
        { "OrvexInstancingProps", 20, 32, true, false },
        { "OrvexStereoGlobals", 1088, 1088, false, false },
        { "OrvexStereoEyeIndex", 20, 32, false, true },
        { "Plain", 20, 32, false, false },
    };
    for (const BufferCase& c : buffers)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.size);
        LogCapture log;
        SerializedSubProgram stub = Variant("");
        stub.AddConstantBuffer(c.name, c.size);
        stub.AddConstantBufferBinding(c.name, 3);
        ShaderLab::SubProgram* sub = BlobTestCreate(stub, nullptr);
        ASSERT_NE(sub, nullptr);
        const ConstantBufferParameters& cb = sub->GetParameters().m_ConstantBuffers[0];
        EXPECT_EQ(cb.size, c.usedSize);
        EXPECT_EQ(cb.bindIndex, 3);
        EXPECT_EQ(cb.isInstancing, c.instancing);
        EXPECT_EQ(log.Contains("Stereo rendering may not work."), c.warned);
        ShaderLab::DestroySubProgram(sub);
    }

    // A buffer without a binding of its name gets no slot; odd bindings leave the channel map alone.
    SerializedSubProgram stub = Variant("");
    stub.AddConstantBuffer("Unbound", 16);
    stub.m_Channels.AddBinding(-1, 14);
    stub.m_Channels.AddBinding(2, 28);
    // The valid binding comes last on purpose: entry 1 is filled only if the two odd ones before
    // it are skipped without ending the loop. Entry 2 keeps -1, the value of a channel without a
    // binding.
    stub.m_Channels.AddBinding(1, 13);
    ShaderLab::SubProgram* sub = BlobTestCreate(stub, nullptr);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetParameters().m_ConstantBuffers[0].bindIndex, -1);
    EXPECT_EQ(sub->GetChannelMap()[1], 1);
    EXPECT_EQ(sub->GetChannelMap()[2], -1);
    ShaderLab::DestroySubProgram(sub);

    // More textures than the device has units: no variant, and one warning however often.
    GetGraphicsCapabilities().maxTexUnits = 1;
    SerializedSubProgram textures = Variant("");
    textures.AddTextureParam("_A", 0, 0, 2);
    textures.AddTextureParam("_B", 1, 1, 2);
    // The warning goes once a process until the set is cleared: another test may have given it.
    LogOnceScope once;
    LogCapture log;
    EXPECT_EQ(BlobTestCreate(textures, nullptr), nullptr);
    EXPECT_EQ(BlobTestCreate(textures, nullptr), nullptr);
    EXPECT_EQ(log.Count("uses 2 texture parameters, more than the 1 supported"), 1u);
}

// A variant dropped for the device's limits has still read its names: the pass keeps them used.
TEST(ShaderProgramBlob, AVariantDroppedByALimitLeavesItsNamesInThePassUsedSet)
{
    ShaderDeviceScope scope(kRendererOpenGLES3x);
    EnsureShading();
    struct Case
    {
        int32_t texUnits;
        int32_t randomWrites;
        const char* dropped; // the last kind of name read before the variant was dropped
    };
    // In the first row two textures exceed one unit, so the variant is dropped at the textures. In
    // the second the textures fit and the single output exceeds a limit of 0. Each row checks only
    // names read up to its own limit, so _LimitWrite is not asked for in the first.
    const Case cases[] = { { 1, 8, "_LimitTexB" }, { 8, 0, "_LimitWrite" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dropped);
        GetGraphicsCapabilities().maxTexUnits = c.texUnits;
        GetGraphicsCapabilities().maxRandomWrite = c.randomWrites;
        SerializedSubProgram stub = Variant("");
        stub.AddVectorParam("_LimitColour", 0, 1, 0, 4);
        stub.AddTextureParam("_LimitTexA", 0, 0, 2);
        stub.AddTextureParam("_LimitTexB", 1, 1, 2);
        stub.AddUAVParam("_LimitWrite", 0, 0);
        // A fresh set for each row means that a name found in it was put there by this one call,
        // even though the variant itself came back null.
        dynamic_array<int32_t> used(kMemShader);
        LogCapture log;
        EXPECT_EQ(ShaderLab::CreateSubProgram(stub, used, nullptr), nullptr);
        for (const char* name : { "_LimitColour", "_LimitTexA", c.dropped })
            EXPECT_NE(std::find(used.begin(), used.end(), FastPropertyName::IndexOf(name).index), used.end()) << name;
    }
    // The limits' warnings were given once for the process: later tests hear them again.
    ClearLogMessageOnceSet();
}

// The names the shader code's statics hold: the stereo and draw-call buffers and the default
// grab texture.
const char* const kStaticallyNamed[] = { "OrvexStereoGlobals", "OrvexStereoGlobals_LeftRight", "OrvexStereoEyeIndex", "OrvexEyeIndex_Left",
                                         "OrvexEyeIndex_Right", "OrvexStereoEyeIndices", "OrvexStereoEyeIndices_LeftRight", "OrvexDrawCallInfo",
                                         "_GrabTexture" };

// The names the hash lookup does not find, as one line.
std::string StaticNamesNotFound()
{
    // Each missing name is added with a space before it, so the result is empty when all are
    // found, and a failure message lists exactly the names that are not.
    std::string missing;
    for (const char* name : kStaticallyNamed)
        if (std::strcmp(FindPropertyNameByHash(ComputePropertyNameHash(name)).GetName(), name) != 0)
            missing += std::string(" ") + name;
    return missing;
}

// The static names are registered while the program starts (its static initialisation pass, as
// the player's start-up runs it), so a name hash finds them before any shader has used them.
TEST(ShaderProgramBlob, TheShaderCodesBufferAndGrabNamesAreRegisteredAtStartUp)
{
    ExecuteStaticInitializers();
    EXPECT_EQ(StaticNamesNotFound(), "");
}

// A process that cleans the engine up and starts it again (the tests and tools do) finds the
// static names again after the registry's next start. In a child: the clean-up pass ends the
// process's engine state.
TEST(ShaderProgramBlobDeathTest, TheShaderCodesStaticNamesAreRegisteredAgainAfterACleanUp)
{
    // In this style gtest starts the test program anew for the child instead of only forking it,
    // so the child doesn't inherit engine state left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through stderr, since its memory is lost to the parent. The pattern
    // matches only an empty list: one missing name would print as "[not found: _GrabTexture]" and
    // fail. _Exit ends the child without running static destructors or exit handlers over an
    // engine that was cleaned up and only partly started again.
    EXPECT_EXIT(
        {
            ExecuteStaticInitializers();
            ExecuteStaticCleanups();
            InitializePropertyNameRegistry();
            std::fprintf(stderr, "[not found:%s]", StaticNamesNotFound().c_str());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[not found:\\]");
}
