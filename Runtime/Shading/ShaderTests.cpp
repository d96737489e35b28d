/*
 * Tests shader assets from stored bytes to a usable runtime shader. A test builds a serialized
 * form, puts it into a Shader and parses it, directly or through the awake calls, then inspects
 * the runtime shader, the dependency list and what parsing released. Further tests cover the
 * lookup of passes and tags, and the shared error shader with the queue of pending resets.
 * ShaderDeviceScope supplies a device that records program sources, which shows which code was
 * used.
 */
#include "Runtime/Shading/Shader.h"

#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Passes/ShaderProgramBlob.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

namespace shadertests_detail
{
using namespace shadertest;

// Copies into a std::vector so that tests can compare whole assets with EXPECT_EQ. The write is
// checked with EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> ShaderAssetBytes(Shader& shader)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(shader, bytes, 0));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads the bytes into the shader through the named back end.
void ReadShaderAssetBytes(const char* backEnd, Shader& shader, const std::vector<uint8_t>& bytes, const TypeTree& tree)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    const std::string which(backEnd);
    // The safe path reads with the help of the type tree and returns here. The other two share the
    // plain read at the end, and any name but "safe" and "swapped" means streamed.
    if (which == "safe")
    {
        MemoryCacheReader reader(data);
        ReadObjectSafe(shader, tree, reader, 0, data.size(), 0);
        return;
    }
    if (which == "swapped")
    {
        // The tree tells where each value starts and how wide it is, which swapping bytes needs.
        // The read below gets a matching flag so that it swaps them back.
        std::vector<uint8_t> swapped = bytes;
        size_t at = 0;
        EXPECT_TRUE(transfertest::SwapStreamedBytes(tree.Root(), swapped, at));
        data.assign(swapped.begin(), swapped.end());
    }
    EXPECT_TRUE(ReadObjectFromVector(shader, data, 0, which == "swapped"));
}

SerializedPass ShaderAssetUsePass(const char* name)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassUse;
    pass.m_UseName = name;
    return pass;
}
} // namespace shadertests_detail

using namespace shadertests_detail;

TEST(ShaderAsset, StoredShadersReadBackThroughEveryBackEndAndParsingReleasesTheirForms)
{
    ShaderDeviceScope scope;
    Objects objects;
    SerializedSubProgram stub = Variant("", "stub code");
    // Points the stub at record 0, the one record put into the blob below. Its own text, "stub
    // code", differs from the code in that record, so the device's sources show which was used.
    stub.m_BlobIndex = 0;
    SerializedShader parsed = ShaderWith("Tests/Stored", { { NormalPass("P", { stub }, { Variant("") }) } });
    dynamic_array<uint8_t> record(kMemTempAlloc), blob(kMemTempAlloc);
    const char* text = "blob";
    dynamic_array<uint8_t> code(kMemTempAlloc);
    // Four bytes, without the terminator, so the recorded source is exactly "blob".
    code.assign(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + 4);
    ShaderLab::WriteSubProgramRecord(Variant(""), 0, code, record);
    dynamic_array<dynamic_array<uint8_t>> records(kMemTempAlloc);
    records.push_back(record);
    ShaderLab::WriteProgramBlob(records, blob);
    ShaderLab::CompressedProgramBlobs blobs;
    ShaderLab::AddCompressedPlatformBlob(blobs, 9, blob);

    Shader* source = objects.Keep(Object::Produce<Shader>());
    *source->GetParsedForm() = parsed;
    source->SetCompressedProgramBlobs(blobs);
    source->GetDependencies().push_back(0);
    const std::vector<uint8_t> bytes = ShaderAssetBytes(*source);
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    for (const char* backEnd : { "streamed", "swapped", "safe" })
    {
        SCOPED_TRACE(backEnd);
        // Sources from the previous back end would otherwise add to the count of "blob" checked
        // below.
        scope.device.sources.clear();
        Shader* read = objects.Keep(Object::Produce<Shader>());
        read->SetCompressedProgramBlobs(blobs); // written back out as the tools wrote it
        ReadShaderAssetBytes(backEnd, *read, bytes, tree);
        EXPECT_TRUE(read->IsBaked()) << "a stored shader is baked";
        // The sizes are compared first because this form of std::equal reads as many bytes from
        // the second range as the first one has.
        EXPECT_TRUE(read->GetProgramBlob().size() == blob.size() && std::equal(blob.begin(), blob.end(), read->GetProgramBlob().begin()));
        // Has to come before the awake calls: parsing releases the parsed form and the blob, and a
        // write after that gives different bytes.
        EXPECT_EQ(ShaderAssetBytes(*read), bytes);

        read->AwakeOnLoadingThread();
        read->AwakeAfterLoad(0);
        ASSERT_NE(read->GetRuntimeShader(), nullptr);
        EXPECT_TRUE(read->IsSupported());
        EXPECT_EQ(read->GetShaderName(), "Tests/Stored");
        EXPECT_EQ(read->GetParsedForm(), nullptr);
        EXPECT_TRUE(read->GetProgramBlob().empty());
        EXPECT_EQ(std::count(scope.device.sources.begin(), scope.device.sources.end(), "blob"), 1) << "the stub's program was made from the blob's code";
        const ShaderLab::RuntimeShader* runtime = read->GetRuntimeShader();
        read->AwakeAfterLoad(0);
        EXPECT_EQ(read->GetRuntimeShader(), runtime) << "a parsed shader is left alone";
    }

    // A write after parsing stores an empty parsed form.
    source->ParseIfNeeded();
    Shader* again = objects.Keep(Object::Produce<Shader>());
    ReadShaderAssetBytes("streamed", *again, ShaderAssetBytes(*source), tree);
    // This shader has been read but not parsed, so it still has a form, and that form is empty
    // because the source had already released its own.
    ASSERT_NE(again->GetParsedForm(), nullptr);
    EXPECT_TRUE(again->GetParsedForm()->m_SubShaders.empty());
    EXPECT_TRUE(again->GetParsedForm()->m_Name.empty());
}

TEST(ShaderAsset, ReferencesAreRecordedOnceUnbakedAndFoundByLegacyNamesBaked)
{
    ShaderDeviceScope scope;
    Objects objects;
    MapperScope mapper(objects);
    Shader* diffuse = objects.MakeShader(ShaderWith("Legacy Shaders/Diffuse", { { SimplePass("BASE"), SimplePass("ADD") } }));
    mapper.mapper->AddShader(diffuse, core::string("Legacy Shaders/Diffuse"));

    // One pass uses the old name "Diffuse", the other the full name. Both lead to the same shader,
    // so two passes are resolved but its ID is recorded once.
    Shader* unbaked = objects.MakeShader(ShaderWith("Tests/Unbaked", { { ShaderAssetUsePass("Diffuse/BASE"), ShaderAssetUsePass("Legacy Shaders/Diffuse/ADD") } }));
    ASSERT_EQ(unbaked->GetRuntimeShader()->GetSubShader(0)->GetPassCount(), 2);
    EXPECT_EQ(std::count(unbaked->GetDependencies().begin(), unbaked->GetDependencies().end(), diffuse->GetInstanceID()), 1);

    // Baked: only the dependency list is searched, and an old name matches its replacement.
    Shader* baked = objects.Keep(Object::Produce<Shader>());
    *baked->GetParsedForm() = ShaderWith("Tests/Baked", { { ShaderAssetUsePass("Diffuse/BASE") } });
    // Set before parsing, since the flag decides how the used shader is looked up.
    baked->SetBaked(true);
    baked->GetDependencies().push_back(diffuse->GetInstanceID());
    baked->ParseIfNeeded();
    ASSERT_TRUE(baked->IsSupported());
    EXPECT_EQ(baked->GetRuntimeShader()->GetSubShader(0)->GetPassCount(), 1);
    // Still the one entry added by hand: a baked parse does not record what it finds.
    EXPECT_EQ(baked->GetDependencies().size(), 1u);

    // The mapper still knows the diffuse shader, but this list is empty, so the used pass stays
    // unresolved and its subshader is dropped. The second subshader needs no other shader, which
    // leaves a count of 1.
    Shader* lost = objects.Keep(Object::Produce<Shader>());
    *lost->GetParsedForm() = ShaderWith("Tests/BakedLost", { { ShaderAssetUsePass("Diffuse/BASE") }, { SimplePass("OWN") } });
    lost->SetBaked(true);
    lost->ParseIfNeeded();
    ASSERT_EQ(lost->GetRuntimeShader()->GetSubShaderCount(), 1) << "not in the (empty) list: the map is not asked";
}

TEST(ShaderAsset, ShadowCastersComeFromAnySubShaderAndTagLookupsAnswerMinusOne)
{
    ShaderDeviceScope scope;
    Objects objects;
    // The only ShadowCaster pass is C, at pass 1 of subshader 1. Asking from subshader 0 must
    // still find it.
    Shader* shader = objects.MakeShader(ShaderWith("Tests/Casters", { { SimplePass("A") }, { SimplePass("B"), SimplePass("C", "ShadowCaster") } }));
    int32_t index = -1;
    ShaderLab::Pass* caster = shader->GetShadowCasterPassToUse(0, &index);
    EXPECT_EQ(caster, shader->GetRuntimeShader()->GetSubShader(1)->GetPass(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(shader->GetShadowCasterPassToUse(1, &index), caster);
    // Both texts get valid IDs on the spot, but no subshader carries the tag. The answer is -1
    // because 0 is the index of a real subshader.
    EXPECT_EQ(shader->FindSubShaderWithTagValue(GetShaderTagID("ShaderAssetNoSuchTag"), GetShaderTagID("Any")), -1);
}

TEST(ShaderAsset, TheErrorShaderCacheFollowsItsShaderAndPendingResetsHappenOnce)
{
    ShaderDeviceScope scope;
    Objects objects;
    ErrorShaderScope error(objects);
    ASSERT_NE(error.errorShader, nullptr);
    EXPECT_EQ(Shader::GetLoadedErrorShader(), error.errorShader);

    Shader* shader = objects.MakeShader(ShaderWith("Tests/Pending", { { SimplePass("P") } }));
    // A reresolve and two resets are queued for the same shader. After one round of processing it
    // must be on the default runtime shader, so the reset prevails over the reresolve.
    Shader::ScheduleReresolve(shader);
    Shader::ScheduleReset(shader);
    Shader::ScheduleReset(shader);
    Shader::ProcessPendingShaders();
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_FALSE(shader->IsSupported());

    // Destroyed, the error shader leaves the cache; the next request loads it again, and the
    // shaders left on the old default runtime shader move to the new one.
    const int32_t errorID = error.errorShader->GetInstanceID();
    DestroyObjectHighLevel(error.errorShader, true);
    EXPECT_EQ(Object::IDToPointer(errorID), nullptr);
    // This getter reports the cache without loading, so it stays null until GetErrorShader is
    // called below.
    EXPECT_EQ(Shader::GetLoadedErrorShader(), nullptr);
    Shader* reloaded = Shader::GetErrorShader();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetInstanceID(), errorID);
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), reloaded->GetRuntimeShader());
    // The shader reset earlier was left on the old default; it must follow to the new one without
    // being scheduled again.
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
}
