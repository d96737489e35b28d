/*
 * Writes serialized shader records to bytes, reads them back and compares the result, both byte
 * for byte and field by field. The helpers build one richly filled shader, a few small structs
 * that imitate other stored layouts, and a function that picks a read back end by name. Older
 * layouts go through ReadSafe with a type tree generated from the old struct, so the reader learns
 * which fields the bytes hold. Each test calls EnsureShading before it touches shader data.
 * Several expectations are exact offsets, counts or indexes, so editing the sample shader or the
 * order of stored fields means reworking those numbers too.
 */
#include "Runtime/Shading/Serialized/SerializedShader.h"

#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

namespace serializedshadertests_detail
{
using namespace shadertest;
using transfertest::GenerateTree;
using transfertest::ReadSafe;
using transfertest::ReadStreamed;
using transfertest::WriteStreamed;

// Gives a value both a number and a property name index. A value built from a number alone has
// name index -1, which is how the tests tell a literal from a named one.
SerializedShaderFloatValue SerializedNamedValue(const char* name, float val = 0.0f)
{
    SerializedShaderFloatValue v(val);
    v.name = FastPropertyName::IndexOf(name);
    return v;
}

// A shader using every kind of record: properties of each kind, a normal pass with a named
// blend factor, tags, two stages sharing parameter names, a variant of tier -1 with three
// keywords and a constant buffer, a use pass, a fallback and dependencies.
SerializedShader SerializedRichShader()
{
    SerializedShader parsed = ShaderWith("Tests/Rich", {});
    AddProperty(parsed, "_Color", kSerializedPropertyColor, 1, 0.5f, 0.25f, 1, kSerializedPropertyGammaFlag);
    AddProperty(parsed, "_Range", kSerializedPropertyRange, 0.5f, 0, 1);
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Description = "Albedo";
    texture.m_Attributes.push_back(core::string("NoScaleOffset"));
    texture.m_Type = kSerializedPropertyTexture;
    texture.m_DefTexture.m_DefaultName = "white";
    texture.m_DefTexture.m_TexDim = 2;
    parsed.m_PropInfo.m_Props.push_back(texture);

    SerializedSubProgram plain = Variant("", "plain code");
    // The name table test expects _Color to take index 0, so no other parameter name may be met
    // before this one. Adding a new distinct name anywhere in the pass's programs also changes the
    // table size of 9 expected there.
    plain.AddVectorParam("_Color", 0, 0, 0, 4);
    plain.AddMatrixParam("orvex_ObjectToWorld", 16, 0, 0, 4);
    plain.AddTextureParam("_MainTex", 0, 0, 2);
    plain.m_Channels.AddBinding(0, 12);
    plain.m_BlobIndex = 3;
    SerializedSubProgram keyed = Variant("SST_ONE SST_TWO SST_THREE", "keyed code");
    // A negative tier shows whether the stored byte keeps its sign: read as unsigned it would come
    // back as 255.
    keyed.m_ShaderHardwareTier = -1;
    keyed.AddConstantBuffer("OrvexPerDraw", 80);
    // Added after AddConstantBuffer, this parameter lands inside OrvexPerDraw and not in the
    // sub-program's own list; the round trip test looks for it in
    // m_ConstantBuffers[0].m_VectorParams. Swapping the two calls would break that check.
    keyed.AddVectorParam("_Color", 64, 0, 0, 4);
    keyed.AddConstantBufferBinding("OrvexPerDraw", 1);
    keyed.AddUAVParam("_Output", 1, 2);
    keyed.AddBufferParam("_Data", 3);
    SerializedSubProgram fragment = Variant("", "fragment code");
    fragment.AddVectorParam("_Color", 0, 0, 0, 4);

    // The first list ends up in programs[1] and the second in programs[2]. The tests index by
    // those slots, so keyed is programs[1].m_SubPrograms[1] and the fragment variant is
    // programs[2].m_SubPrograms[0].
    SerializedPass pass = NormalPass("FORWARD", { plain, keyed }, { fragment }, "ForwardBase");
    pass.m_State.rtBlend[0].srcBlend = SerializedNamedValue("_SrcBlend", 1.0f);
    pass.m_State.zTest = SerializedShaderFloatValue(4.0f);
    pass.m_State.stencilRef = SerializedShaderFloatValue(2.0f);
    pass.m_State.gpuProgramID = 7;
    pass.m_State.m_LOD = 100;
    pass.m_State.lighting = true;
    pass.m_HasInstancingVariant = true;
    pass.m_Tags.tags[GetShaderTagID("SST_PassTag")] = GetShaderTagID("On");
    SerializedPass use;
    use.m_Type = kSerializedPassUse;
    use.m_UseName = "Tests/Other/PASS";

    SerializedSubShader sub;
    sub.m_Passes.push_back(pass);
    sub.m_Passes.push_back(use);
    sub.m_Tags.tags[kShaderTagRenderType] = GetShaderTagID("Opaque");
    sub.m_LOD = 200;
    parsed.m_SubShaders.push_back(sub);
    parsed.m_FallbackName = "Diffuse";
    parsed.m_CustomEditorName = "RichEditor";
    parsed.m_Dependencies.push_back(SerializedShaderDependency{ core::string("BaseMapShader"), core::string("Tests/Base") });
    parsed.m_DisableNoSubshadersMessage = true;
    return parsed;
}

// A version-1 render state: render target 0's blending in fields of the state itself, and
// neither a fog mode nor a program ID.
struct SerializedStateVersion1
{
    // Generating a type tree records this number on the state's node, which is how the reader can
    // tell the old layout from the current version 2.
    static constexpr int kSerializeVersion = 1;
    // Reports the type name of the real state, so the stored node stands for an older
    // SerializedShaderState and not for an unrelated type.
    static const char* GetTypeString() { return "SerializedShaderState"; }
    core::string m_Name{ "Old" };
    // The blend factors 5 and 10 differ from the source factor of 1 that an untouched target
    // holds, so a test can see that they were really carried over.
    SerializedShaderFloatValue srcBlend{ 5.0f }, destBlend{ 10.0f }, srcBlendAlpha{ 1.0f }, destBlendAlpha{ 0.0f };
    SerializedShaderFloatValue blendOp{ 0.0f }, blendOpAlpha{ 0.0f }, colMask{ 15.0f };
    SerializedShaderFloatValue zTest{ 3.0f };
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(srcBlend, "srcBlend");
        transfer.Transfer(destBlend, "destBlend");
        transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blendOp, "blendOp");
        transfer.Transfer(blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(colMask, "colMask");
        transfer.Transfer(zTest, "zTest");
    }
};

// Wraps a state as the m_State field of a pass-like record, so that old and current states sit at
// the same path in the tree. The test writes it with one state type and reads it with another.
template<class State>
struct SerializedStateHolder
{
    static const char* GetTypeString() { return "SerializedPass"; }
    State m_State;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_State, "m_State");
    }
};

// A sub-program stored before it had a hardware tier.
struct SerializedSubProgramWithoutTier
{
    static const char* GetTypeString() { return "SerializedSubProgram"; }
    uint32_t m_BlobIndex = 4;
    int8_t m_GpuProgramType = 5;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_BlobIndex, "m_BlobIndex");
        transfer.Transfer(m_GpuProgramType, "m_GpuProgramType");
        // The type is a single byte, so the stream is padded here to the next four-byte boundary:
        // 4 + 1 bytes become 8.
        transfer.Align();
    }
};

// Reads a written tag map as a plain list of string pairs. A map would hide the order in which its
// entries were stored; a list keeps it.
struct SerializedTagPairs
{
    dynamic_array<serializedshader_detail::Pair<core::string>> pairs{ kMemTempAlloc };
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pairs, "tags");
    }
};

template<class T>
std::vector<uint8_t> SerializedSwappedBytes(T& value)
{
    return transfertest::WriteStreamedSwapped(value);
}

// Reads the bytes of `source` into a fresh value through the named back end.
template<class T>
void SerializedReadBack(const char* backEnd, T& source, T& result)
{
    const std::string which(backEnd);
    if (which == "streamed")
        ReadStreamed<StreamedReadTransfer>(WriteStreamed(source), result);
    else if (which == "swapped")
        ReadStreamed<StreamedReadSwappedTransfer>(SerializedSwappedBytes(source), result);
    else
    {
        // The tree comes from the source itself, so here the stored layout and the current one
        // agree; differing layouts are tested by calling ReadSafe directly.
        TypeTree tree;
        GenerateTree(source, tree);
        ReadSafe(tree, WriteStreamed(source), result);
    }
}
} // namespace serializedshadertests_detail

using namespace serializedshadertests_detail;

TEST(SerializedShader, EveryReadBackEndGivesBackWhatWasWritten)
{
    EnsureShading();
    SerializedShader source = SerializedRichShader();
    const std::vector<uint8_t> written = WriteStreamed(source);
    // If swapping left the bytes unchanged, the "swapped" pass of the loop would prove nothing
    // beyond the "streamed" one.
    EXPECT_NE(SerializedSwappedBytes(source), written);
    for (const char* backEnd : { "streamed", "swapped", "safe" })
    {
        SCOPED_TRACE(backEnd);
        SerializedShader read;
        SerializedReadBack(backEnd, source, read);
        // Writing the read value again compares every stored field at once; the checks below name
        // particular fields, so a failure is easier to place.
        EXPECT_EQ(WriteStreamed(read), written);

        ASSERT_EQ(read.m_SubShaders.size(), 1u);
        const SerializedPass& pass = read.m_SubShaders[0].m_Passes[0];
        EXPECT_EQ(pass.m_State.rtBlend[0].srcBlend.name, FastPropertyName::IndexOf("_SrcBlend"));
        EXPECT_EQ(pass.m_State.zTest.name.index, -1) << "a literal comes back without a name";
        EXPECT_EQ(pass.m_State.gpuProgramID, 7);
        const SerializedSubProgram& keyed = pass.programs[1].m_SubPrograms[1];
        EXPECT_EQ(keyed.m_ShaderHardwareTier, -1) << "the tier byte is signed";
        // The keywords come back in alphabetical order, not in the order ONE, TWO, THREE in which
        // the variant was given them.
        EXPECT_EQ(KeywordSetToText(keyed.m_KeywordSet), "SST_ONE SST_THREE SST_TWO");
        ASSERT_EQ(keyed.m_ConstantBuffers.size(), 1u);
        EXPECT_EQ(keyed.m_ConstantBuffers[0].m_Name, "OrvexPerDraw");
        EXPECT_EQ(keyed.m_ConstantBuffers[0].m_VectorParams[0].m_Name, "_Color");
        EXPECT_EQ(keyed.m_UAVParams[0].m_Name, "_Output");
        EXPECT_EQ(pass.programs[2].m_SubPrograms[0].m_VectorParams[0].m_Name, "_Color");
        EXPECT_EQ(FindTagValue(pass.m_Tags.tags, GetShaderTagID("SST_PassTag")), GetShaderTagID("On"));
        EXPECT_EQ(read.m_SubShaders[0].m_Passes[1].m_UseName, "Tests/Other/PASS");
        EXPECT_EQ(read.m_PropInfo.m_Props[2].m_DefTexture.m_DefaultName, "white");
        EXPECT_EQ(read.m_Dependencies[0].to, "Tests/Base");
        EXPECT_TRUE(read.m_DisableNoSubshadersMessage);
    }
}

TEST(SerializedShader, NameTablesShareIndexesAndKeepTheFirstPairOfAName)
{
    EnsureShading();
    SerializedShader source = SerializedRichShader();
    // The returned bytes are dropped on purpose: the call is made for the name table it leaves in
    // the source's pass, which is inspected next.
    WriteStreamed(source);
    const SerializedPass::NameIndices& names = source.m_SubShaders[0].m_Passes[0].m_NameIndices;
    ASSERT_NE(names.find(core::string("_Color")), names.end());
    EXPECT_EQ(names.find(core::string("_Color"))->second, 0) << "the first name met takes index 0, and both stages share it";
    // The six are _Color, orvex_ObjectToWorld, _MainTex, OrvexPerDraw, _Output and _Data. _Color
    // counts once although three sub-programs use it, and the blend factor name _SrcBlend is not
    // in the table.
    EXPECT_EQ(names.size(), 9u) << "six distinct parameter and buffer names and three keywords";

    // A pass without programs writes all five program fields and an empty table.
    SerializedPass bare = NormalPass("Bare", { Variant("") }, {});
    bare.programs[1].m_SubPrograms[0].AddVectorParam("_Unlisted", 0, 0, 0, 4);
    // With no bit set, the names of the sub-program still held in programs[1] are not collected,
    // although the sub-program itself is written. Its parameter therefore has no table entry and
    // reads back with an empty name.
    bare.m_ProgramMask = 0;
    std::vector<uint8_t> bytes = WriteStreamed(bare);
    ASSERT_GE(bytes.size(), 4u);
    // The name table comes first in a pass, and its leading four bytes are the entry count, here
    // zero.
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
    SerializedPass bareRead;
    ReadStreamed<StreamedReadTransfer>(bytes, bareRead);
    ASSERT_EQ(bareRead.programs[1].m_SubPrograms.size(), 1u);
    EXPECT_TRUE(bareRead.programs[1].m_SubPrograms[0].m_VectorParams[0].m_Name.empty());

    // Stored data naming "_Dup" twice: the first pair read is kept.
    std::vector<uint8_t> table = { 2, 0, 0, 0 };
    for (int index : { 3, 5 })
    {
        // One entry is a four-byte length, the four letters of "_Dup" and a four-byte index, 12
        // bytes in all. A four-letter name needs no padding, which keeps the hand-made table
        // aligned.
        for (int b : { 4, 0, 0, 0, int('_'), int('D'), int('u'), int('p') })
            table.push_back(static_cast<uint8_t>(b));
        table.push_back(static_cast<uint8_t>(index));
        table.insert(table.end(), { 0, 0, 0 });
    }
    // Replaces the empty table's four-byte count with the 28 bytes built above and keeps the rest
    // of the pass. The shift is 24 bytes, a multiple of four, so later alignment still holds.
    table.insert(table.end(), bytes.begin() + 4, bytes.end());
    SerializedPass duplicated;
    ReadStreamed<StreamedReadTransfer>(table, duplicated);
    ASSERT_EQ(duplicated.m_NameIndices.size(), 1u);
    EXPECT_EQ(duplicated.m_NameIndices.begin()->second, 3);

    // Records without an index keep an empty name; keyword indexes missing from the table set no bit.
    SerializedPass resolved = NormalPass("Resolved", { Variant("") }, {});
    // Fills the table by hand and calls ResolveNameIndices directly, without a write or read.
    // Index 0 then resolves to SST_KEPT, while 7 has no entry and is skipped.
    resolved.m_NameIndices.emplace(core::string("SST_KEPT"), 0);
    resolved.programs[1].m_SubPrograms[0].AddVectorParam("", 0, 0, 0, 4);
    resolved.programs[1].m_SubPrograms[0].m_VectorParams[0].m_Name.clear();
    resolved.programs[1].m_SubPrograms[0].m_KeywordIndices.push_back(0);
    resolved.programs[1].m_SubPrograms[0].m_KeywordIndices.push_back(7);
    resolved.ResolveNameIndices();
    EXPECT_TRUE(resolved.programs[1].m_SubPrograms[0].m_VectorParams[0].m_Name.empty());
    EXPECT_EQ(KeywordSetToText(resolved.programs[1].m_SubPrograms[0].m_KeywordSet), "SST_KEPT");
}

TEST(SerializedShader, KeywordIndexesArePaddedAfterTheTierAndTypeBytesAndTheTierIsSigned)
{
    EnsureShading();
    struct Case
    {
        int keywords;
        // Those 12 bytes are followed by a four-byte count and two bytes per keyword, with no
        // padding before the tier: three keywords give 12 + 4 + 6 = 22.
        size_t tierOffset;
        // After the tier and type bytes the stream is rounded up to four, then seven empty lists
        // add 28 bytes. Two keywords end at 22, round to 24 and give 52; one keyword ends at
        // exactly 20 and gives 48.
        size_t size;
    };
    // Blob index, empty channel list and source map take 12 bytes; seven empty lists end it.
    const Case cases[] = { { 3, 22, 52 }, { 2, 20, 52 }, { 1, 18, 48 }, { 0, 16, 48 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keywords);
        SerializedSubProgram sub;
        for (int k = 0; k < c.keywords; ++k)
            sub.m_KeywordIndices.push_back(static_cast<uint16_t>(k));
        sub.m_ShaderHardwareTier = -1;
        sub.m_GpuProgramType = 9;
        const std::vector<uint8_t> bytes = WriteStreamed(sub);
        EXPECT_EQ(bytes.size(), c.size);
        ASSERT_GT(bytes.size(), c.tierOffset + 1);
        // 0xFF is -1 as a signed byte.
        EXPECT_EQ(bytes[c.tierOffset], 0xFF);
        EXPECT_EQ(bytes[c.tierOffset + 1], 9);
        for (const char* backEnd : { "streamed", "swapped", "safe" })
        {
            SCOPED_TRACE(backEnd);
            SerializedSubProgram read;
            SerializedReadBack(backEnd, sub, read);
            EXPECT_EQ(read.m_ShaderHardwareTier, -1);
            EXPECT_EQ(read.m_GpuProgramType, 9);
            EXPECT_EQ(read.m_KeywordIndices.size(), static_cast<size_t>(c.keywords));
        }
    }

    // Data stored without a tier fits every tier.
    SerializedSubProgramWithoutTier old;
    TypeTree tree;
    GenerateTree(old, tree);
    SerializedSubProgram read;
    ReadSafe(tree, WriteStreamed(old), read);
    EXPECT_EQ(read.m_ShaderHardwareTier, 3);
    EXPECT_EQ(read.m_BlobIndex, 4u);
    EXPECT_EQ(read.m_GpuProgramType, 5);
}

TEST(SerializedShader, AVersion1StateKeepsItsBlendingForTarget0AndMissingFieldsKeepTheirDefaults)
{
    EnsureShading();
    SerializedStateHolder<SerializedStateVersion1> old;
    TypeTree tree;
    GenerateTree(old, tree);
    EXPECT_EQ(tree.Root().FindByPath("m_State").GetNode().m_Version, 1);
    SerializedStateHolder<SerializedShaderState> read;
    // Set to true beforehand so that the final false must come from reading the version 1 data,
    // not from a default left alone.
    read.m_State.rtSeparateBlend = true;
    ReadSafe(tree, WriteStreamed(old), read);
    const SerializedShaderState& state = read.m_State;
    EXPECT_EQ(state.m_Name, "Old");
    EXPECT_EQ(state.rtBlend[0].srcBlend.val, 5.0f);
    EXPECT_EQ(state.rtBlend[0].destBlend.val, 10.0f);
    EXPECT_FALSE(state.rtSeparateBlend);
    // Version 1 data describes only target 0, so targets 1 to 7 keep the values they were
    // constructed with.
    EXPECT_EQ(state.rtBlend[1].srcBlend.val, 1.0f);
    EXPECT_EQ(state.rtBlend[7].colMask.val, 15.0f);
    EXPECT_EQ(state.zTest.val, 3.0f);
    EXPECT_EQ(state.fogMode, -1);
    EXPECT_EQ(state.gpuProgramID, -1);

    // The current layout records version 2 on the state.
    SerializedStateHolder<SerializedShaderState> current;
    TypeTree currentTree;
    GenerateTree(current, currentTree);
    EXPECT_EQ(currentTree.Root().FindByPath("m_State").GetNode().m_Version, 2);
}

TEST(SerializedShader, TagsAreWrittenInTheOrderOfTheirNames)
{
    EnsureShading();
    SerializedTagMap map;
    // Zulu has to be requested before Alpha. The assertion below needs its ID to be the lower one,
    // so that ID order and name order disagree and the test can tell which one the writer follows.
    const ShaderTagID zulu = GetShaderTagID("SST_Zulu");
    const ShaderTagID alpha = GetShaderTagID("SST_Alpha");
    ASSERT_LT(zulu, alpha);
    map.tags[zulu] = GetShaderTagID("Last");
    map.tags[alpha] = GetShaderTagID("First");
    SerializedTagPairs pairs;
    ReadStreamed<StreamedReadTransfer>(WriteStreamed(map), pairs);
    ASSERT_EQ(pairs.pairs.size(), 2u);
    EXPECT_EQ(pairs.pairs[0].first, "SST_Alpha");
    EXPECT_EQ(pairs.pairs[0].second, "First");
    EXPECT_EQ(pairs.pairs[1].first, "SST_Zulu");
}
