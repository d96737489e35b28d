/*
 * Checks the parts around the device that need no real graphics back end: identifiers, built-in
 * parameter tables, program source and layout handling, start-up options, the texture map, the
 * declaration cache, and the device's construction and release of memory. Most tests are tables of
 * cases run through one function, with SCOPED_TRACE naming the failing row. Where a device is
 * needed a null device stands in and records or ignores the calls. Several tests change
 * process-wide state, such as the command line or the service hooks, and put it back so that later
 * tests start from the defaults.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Testing/LabelWatch.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// ---- Process-wide identifiers: checked in a fresh process so that no earlier test has taken one.

TEST(GfxDeviceIdentifiersDeathTest, TextureIDsStartAt11AndComputeBufferIDsAt1)
{
    // The threadsafe style starts the test binary anew for the child, so its counters are
    // untouched. A plain fork would inherit every identifier the parent had already handed out.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, 0 only if all three values fit. The compute buffer
    // gets 1 after two textures were numbered, so the two kinds count separately.
    EXPECT_EXIT(
        {
            const TextureID a = CreateTextureIDGlobal();
            const TextureID b = CreateTextureIDGlobal();
            const ComputeBufferID c = CreateComputeBufferIDGlobal();
            std::exit(a == 11 && b == 12 && c == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// ---- Built-in parameter names

TEST(BuiltinShaderParams, NamesAliasesAndArraysResolveToTheirIndices)
{
    struct Case
    {
        bool (*find)(const char*, int*);
        const char* name;
        int index;       // -1: not found
        int arraySize;   // 0: not checked
        int (*arraySizeOf)(int);
    };
    // An array's bare name gives its first index and full length, a numbered name one element of
    // length 1: orvex_LightColor is 0 with 8, orvex_LightColor3 is 3 with 1. Aliases land on the
    // same slots, so _World2Shadow3 is 9, element 3 of orvex_WorldToShadow at 6. Names match
    // exactly: the vector at 113 is found with its space and not with an underscore. The rows with
    // named constants tie each constant to the table's order, so moving an entry breaks them.
    const Case cases[] = {
        { FindBuiltinVectorParam, "orvex_LightColor", 0, 8, GetBuiltinVectorArraySize },
        { FindBuiltinVectorParam, "orvex_LightColor3", 3, 1, GetBuiltinVectorArraySize },
        { FindBuiltinVectorParam, "orvex_CameraWorldClipPlanes", 87, 6, GetBuiltinVectorArraySize },
        { FindBuiltinVectorParam, "glstate_light2_spotDirection", 18, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_StereoScaleOffset", 112, 1, GetBuiltinVectorArraySize },
        { FindBuiltinVectorParam, "orvex LightIndicesOffsetAndCount", 113, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_LightIndicesOffsetAndCount", -1, 0, nullptr },
        // The vectors written every frame by their named indices.
        { FindBuiltinVectorParam, "glstate_lightmodel_ambient", kBuiltinVectorLightModelAmbient, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_ShadowColor", kBuiltinVectorShadowColor, 0, nullptr },
        { FindBuiltinVectorParam, "_Time", kBuiltinVectorTime, 0, nullptr },
        { FindBuiltinVectorParam, "_SinTime", kBuiltinVectorSinTime, 0, nullptr },
        { FindBuiltinVectorParam, "_CosTime", kBuiltinVectorCosTime, 0, nullptr },
        { FindBuiltinVectorParam, "_PiTime", kBuiltinVectorPiTime, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_DeltaTime", kBuiltinVectorDeltaTime, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_FogStart", kBuiltinVectorFogStart, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_FogEnd", kBuiltinVectorFogEnd, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_FogDensity", kBuiltinVectorFogDensity, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_FogColor", kBuiltinVectorFogColor, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_FogParams", kBuiltinVectorFogParams, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_AmbientSky", kBuiltinVectorAmbientSky, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_AmbientEquator", kBuiltinVectorAmbientEquator, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_AmbientGround", kBuiltinVectorAmbientGround, 0, nullptr },
        { FindBuiltinVectorParam, "orvex_IndirectSpecColor", kBuiltinVectorIndirectSpecColor, 0, nullptr },
        { FindBuiltinPerDrawMatrix, "_World2Object", 1, 0, nullptr },
        { FindBuiltinPerDrawMatrix, "orvex_MatrixVP", 5, 0, nullptr },
        { FindBuiltinMatrixParam, "orvex_WorldToShadow", 6, 4, GetBuiltinMatrixArraySize },
        { FindBuiltinMatrixParam, "_World2Shadow3", 9, 0, nullptr },
        { FindBuiltinMatrixParam, "_LightMatrix0", 15, 0, nullptr },
        { FindBuiltinMatrixParam, "orvex_ProbeVolumeWorldToObject", 18, 1, GetBuiltinMatrixArraySize },
        { FindBuiltinTextureParam, "greyscaleRamp", 6, 0, nullptr },
        { FindBuiltinTextureParam, "orvex_ProbeVolumeSH", 22, 0, nullptr },
        { FindBuiltinTextureParam, "", -1, 0, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int index = -1;
        const bool found = c.find(c.name, &index);
        EXPECT_EQ(found, c.index >= 0);
        // The index is compared only for names that are found; what a failed search leaves in it
        // is not fixed by this test.
        if (c.index >= 0)
        {
            EXPECT_EQ(index, c.index);
        }
        if (c.arraySizeOf != nullptr)
        {
            EXPECT_EQ(c.arraySizeOf(c.index), c.arraySize);
        }
    }
    // Vector 114 and matrix 19 lie one past the last entries, 113 and 18. The lookup must answer
    // with the placeholder there and not read beyond the table.
    EXPECT_STREQ(GetBuiltinVectorName(114), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorName(113), "orvex LightIndicesOffsetAndCount");
    EXPECT_STREQ(GetBuiltinMatrixName(19), "<noninit>");
    EXPECT_STREQ(GetBuiltinTextureName(0), "white");
}

TEST(BuiltinShaderParams, ValueBlockStartsWithLightPositionsStereoAndTextureDefaults)
{
    BuiltinShaderParamValues v;
    EXPECT_EQ(v.GetVector(7)[0], 0.0f);
    // Vectors 8 to 15 start with x = 1. Their neighbours 7 and 16 are checked for 0, which pins
    // both ends of the range.
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(v.GetVector(i)[0], 1.0f) << i;
    EXPECT_EQ(v.GetVector(16)[0], 0.0f);
    // Vector 112 is orvex_StereoScaleOffset: a scale of 1, 1 with a zero offset leaves coordinates
    // unchanged until something else is set.
    EXPECT_EQ(v.GetVector(112)[0], 1.0f);
    EXPECT_EQ(v.GetVector(112)[1], 1.0f);
    EXPECT_EQ(v.GetVector(112)[2], 0.0f);
    EXPECT_EQ(v.textures[22].declaredDimension, 1);
    EXPECT_EQ(v.textures[22].extra, -1);
}

// ---- Program sources

TEST(GpuProgramSource, IfdefBlocksAreCutOutWithTheirNestedBlocks)
{
    struct Case
    {
        const char* symbol;
        const char* source;
        const char* blocks;
        const char* remainder;
    };
    // The return value joins the bodies of all matching blocks, and the remainder is the source
    // without them. The newline after #endif stays behind, hence the blank line in
    // "common\n\ntail". A symbol must match whole, so VERTEXLIGHT is no match for VERTEX, and a
    // nested #if takes its own #endif with it. A tab may follow the symbol just as a newline may.
    const Case cases[] = {
        { "VERTEX", "common\n#ifdef VERTEX\nv\n#endif\ntail", "\nv\n", "common\n\ntail" },
        { "VERTEX", "#ifdef VERTEXLIGHT\nx\n#endif\n", "", "#ifdef VERTEXLIGHT\nx\n#endif\n" },
        { "FRAGMENT", "#ifdef FRAGMENT\n#if A\na\n#endif\nf\n#endif\n", "\n#if A\na\n#endif\nf\n", "\n" },
        { "VERTEX", "#ifdef VERTEX\n1\n#endif\nmid\n#ifdef VERTEX\t2\n#endif", "\n1\n\t2\n", "\nmid\n" },
        { "VERTEX", "no blocks", "", "no blocks" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        // Starts with old text to prove that the remainder is replaced, not appended to, even when
        // the source has no block.
        std::string remainder = "stale";
        EXPECT_EQ(ExtractIfdefBlocks(c.symbol, c.source, &remainder), c.blocks);
        EXPECT_EQ(remainder, c.remainder);
    }
}

TEST(GpuProgramSource, ArrayNamesEndInZeroIndexOrHaveMoreThanOneElement)
{
    struct Case
    {
        const char* name;
        int arraySize;
        bool isArray;
        bool zero;
    };
    // A trailing [0] marks an array even with size 1, but only with a name before it, so a bare
    // "[0]" is none. Without the suffix the size decides: "colors" is an array with 4 elements and
    // not with 1.
    const Case cases[] = { { "a[0]", 1, true, true }, { "[0]", 1, false, false }, { "colors", 4, true, false }, { "colors", 1, false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so the row fails unless the function
        // writes the flag, also when it answers false.
        bool zero = !c.zero;
        EXPECT_EQ(IsArrayParamName(c.name, static_cast<int>(std::strlen(c.name)), c.arraySize, &zero), c.isArray);
        EXPECT_EQ(zero, c.zero);
    }
}

TEST(GpuProgramLayout, ValueBufferSizeCountsEachGroupAndTheWorldMatricesStayOut)
{
    ProgramParamLayout layout;
    layout.AddValueParam("_Color", 3, 1, kShaderParamFloat, 4, -1, nullptr);
    layout.AddValueParam("_Cutoff", 4, 1, kShaderParamFloat, 1, -1, nullptr);
    // Size 0 still takes the room of one scalar, 4 bytes of value and 4 of header, and counts
    // among the scalars.
    layout.AddValueParam("_Weights", 5, 0, kShaderParamFloat, 1, -1, nullptr);
    layout.AddMatrixParam("orvex_ObjectToWorld", 7, 1, kShaderParamFloat, 4, 4, -1, 0, nullptr);
    layout.AddMatrixParam("orvex_MatrixVP", 8, 1, kShaderParamFloat, 4, 4, -1, 0, nullptr);
    layout.AddTextureParam("_MainTex", 0, 0, kTexDim2D, nullptr);
    layout.FinishParams();
    ASSERT_EQ(layout.m_Globals.values.size(), 4u) << "the object-to-world matrix is set per draw, not listed";
    EXPECT_EQ(layout.m_Globals.scalarCount, 2);
    EXPECT_EQ(layout.m_Globals.vectorCount, 1);
    EXPECT_EQ(layout.m_Globals.matrixCount, 1);
    // Both matrices have their locations recorded as per-draw built-ins, although only
    // orvex_MatrixVP also stays in the value list.
    EXPECT_EQ(layout.m_BuiltinMatrices[kPerDrawObjectToWorld].location, 7);
    EXPECT_EQ(layout.m_BuiltinMatrices[kPerDrawMatrixVP].location, 8);
    // scalars (4+4) + (8 for size 0) + vector (16+4) + matrix (64+4) + 4, texture 12, 8
    EXPECT_EQ(layout.m_ValueBufferSize, 8u + 8u + 20u + 68u + 4u + 12u + 8u);
}

TEST(GpuProgramLayout, WrittenValuesPadMissingArrayElementsWithZeros)
{
    ProgramParamLayout layout;
    layout.AddValueParam("_Offsets", 2, 3, kShaderParamFloat, 4, -1, nullptr);
    layout.FinishParams();
    struct Source : ParamValueSource
    {
        float values[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
        int GetValue(int, const ValueParameter&, const uint8_t** data) override
        {
            *data = reinterpret_cast<const uint8_t*>(values);
            // Hands over two of the three declared elements, which leaves the third for the writer
            // to fill.
            return 2;
        }
        bool GetTextureSlot(const TextureParameter&, GfxTextureBinding&) override { return false; }
    } source;
    std::vector<uint8_t> out;
    WriteParamValues(layout, source, out);
    // A 4-byte header, three vectors of 16 bytes, the section's end mark, then the texture count
    // of zero and the closing word: 64 bytes.
    ASSERT_EQ(out.size(), 4u + 48u + 4u + 4u + 4u);
    uint32_t header;
    std::memcpy(&header, out.data(), 4);
    // The upper half of the header holds the element count and the lower half the parameter's
    // index. The count is the declared 3, not the 2 supplied, so a reader can step over the data
    // without knowing the source.
    EXPECT_EQ(header, (3u << 16) | 0u);
    float third[4];
    // Element 2 starts at 4 + 2 * 16 = 36 and must be all zero, while element 1, at 20, still
    // begins with the source's fifth number.
    std::memcpy(third, out.data() + 4 + 32, 16);
    EXPECT_EQ(third[0], 0.0f);
    EXPECT_EQ(third[3], 0.0f);
    float second;
    std::memcpy(&second, out.data() + 4 + 16, 4);
    EXPECT_EQ(second, 5.0f);
    uint32_t end;
    std::memcpy(&end, out.data() + 52, 4);
    EXPECT_EQ(end, kParamBufferSectionEnd);
}

TEST(GpuProgramLayout, SheetValuesLeaveOutWhatTheSheetDoesNotHold)
{
    ProgramParamLayout layout;
    layout.AddValueParam("_Held", 0, 1, kShaderParamFloat, 4, -1, nullptr);
    layout.AddValueParam("_Missing", 1, 1, kShaderParamFloat, 1, -1, nullptr);
    layout.AddTextureParam("_HeldTex", 0, 0, kTexDim2D, nullptr);
    layout.AddTextureParam("_MissingTex", 1, 1, kTexDim2D, nullptr);
    const int whole = layout.AddConstantBuffer("Whole", 64, 0, false);
    // A buffer bound as a whole adds no values to the stream, only the end mark of its section,
    // and a reader has to step over that mark too.
    layout.m_ConstantBuffers[whole].boundAsWhole = true;
    layout.FinishParams();
    struct Source : ParamValueSource
    {
        float value[4] = { 1, 2, 3, 4 };
        int GetValue(int nameID, const ValueParameter&, const uint8_t** data) override
        {
            // A count of 0 means the sheet does not hold the value. This writer then leaves the
            // parameter out altogether, header included, where a short array in WriteParamValues
            // is padded.
            if (nameID != FastPropertyName::IndexOf("_Held").index)
                return 0;
            *data = reinterpret_cast<const uint8_t*>(value);
            return 1;
        }
        bool GetTextureSlot(const TextureParameter& param, GfxTextureBinding& out) override
        {
            if (param.nameID != FastPropertyName::IndexOf("_HeldTex").index)
                return false;
            out.textureID = 42;
            return true;
        }
    } source;
    std::vector<uint8_t> out;
    WriteParamValuesFromSheet(layout, source, out);
    std::vector<uint32_t> words(out.size() / 4);
    std::memcpy(words.data(), out.data(), out.size());
    // One held vector (header + 4 words), end, the whole buffer's end, 1 texture (3 words), -1.
    ASSERT_EQ(words.size(), 1u + 4u + 1u + 1u + 1u + 3u + 1u);
    // FinishParams sorts the values with scalars ahead of vectors, so the index of _Held is looked
    // up and not assumed from the order of adding.
    const int heldIndex = layout.m_Globals.values[0].nameID == FastPropertyName::IndexOf("_Held").index ? 0 : 1;
    EXPECT_EQ(words[0], (1u << 16) | static_cast<uint32_t>(heldIndex));
    EXPECT_EQ(words[5], kParamBufferSectionEnd);
    EXPECT_EQ(words[6], kParamBufferSectionEnd) << "a buffer bound as a whole still ends its section";
    EXPECT_EQ(words[7], 1u);
    // The texture section opens with its count, here 1 because the missing texture was skipped.
    // The entry fills words 8 to 10 with the identifier last, and word 11 closes the stream.
    EXPECT_EQ(words[10], 42u);
    EXPECT_EQ(words[11], 0xFFFFFFFFu);

    // The texture section reads back through ApplyTextureBindings, which says where it ends.
    struct Recorder : gfxtest::NullGfxDeviceBase
    {
        std::vector<GfxTextureBinding> seen;
        // Copies the bindings, because the array passed in belongs to the caller and need not
        // outlive the call.
        void SetTextures(ShaderType, int count, const GfxTextureBinding* bindings) override { seen.assign(bindings, bindings + count); }
    } device;
    // Starts at word 7, the texture count. One count word and three words of binding bring the
    // returned pointer to word 11, so it stops on the closing word and does not consume it.
    const uint8_t* after = ApplyTextureBindings(out.data() + 7 * 4, device, kShaderFragment);
    EXPECT_EQ(after, out.data() + 11 * 4);
    ASSERT_EQ(device.seen.size(), 1u);
    EXPECT_EQ(device.seen[0].textureID, 42);
}

TEST(GpuProgramLayout, ValueOffsetsCountElementsAndStartEveryValueAsNaN)
{
    ProgramParamLayout layout;
    layout.AddValueParam("_Scalar", 0, 1, kShaderParamFloat, 1, -1, nullptr);
    layout.AddValueParam("_Vectors", 1, 3, kShaderParamFloat, 4, -1, nullptr);
    layout.AddMatrixParam("_Matrix", 2, 0, kShaderParamFloat, 4, 4, -1, 0, nullptr);
    const int cb = layout.AddConstantBuffer("Block", 32, 0, false);
    layout.AddValueParam("_InBlock", 0, 1, kShaderParamFloat, 2, cb, nullptr);
    layout.FinishParams();
    std::vector<int> offsets;
    const std::vector<uint32_t> cache = ComputeValueOffsets(offsets, layout);
    // Sorted: scalar (1), vectors (4 x 3), matrix (16 x max(0, 1)), then the block's vec2 (2).
    const std::vector<int> expected = { 0, 1, 13, 29 };
    EXPECT_EQ(offsets, expected);
    ASSERT_EQ(cache.size(), 31u);
    // The NaN is compared as a bit pattern, since a float NaN is not equal even to itself.
    for (uint32_t v : cache)
        EXPECT_EQ(v, 0x7FC00000u);
}

// ---- Creation options

class GfxOptionsTest : public testing::Test
{
protected:
    // The command line and the threading option are process-wide, so both go back to neutral here.
    // Otherwise the last case would steer any later test that creates a device.
    void TearDown() override
    {
        static const char* const none[] = { "test" };
        SetupCommandLine(1, none);
        SetGfxThreadingOption(kGfxThreadingOptionAuto);
    }
};

TEST_F(GfxOptionsTest, TheFirstThreadingOptionInFixedOrderWins)
{
    struct Case
    {
        std::vector<const char*> args;
        int mode;
        const char* recorded;
    };
    // The first two rows give the losing option first, which shows that position on the command
    // line plays no part.
    const Case cases[] = {
        { { "p", "-force-gfx-mt", "-force-gfx-direct" }, kGfxThreadingOptionDirect, "-force-gfx-direct" },
        { { "p", "-force-gfx-mt", "-force-gfx-st" }, kGfxThreadingOptionSingleThreaded, "-force-gfx-st" },
        { { "p", "-force-gfx-mt" }, kGfxThreadingOptionMultiThreaded, "-force-gfx-mt" },
        { { "p" }, kGfxThreadingOptionAuto, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Needed before each case: ReadGfxThreadingOptions leaves the option alone when it finds
        // none, so the last row would otherwise see the value of the row before.
        SetGfxThreadingOption(kGfxThreadingOptionAuto);
        SetupCommandLine(static_cast<int>(c.args.size()), c.args.data());
        ReadGfxThreadingOptions();
        EXPECT_EQ(GetGfxThreadingOption(), c.mode);
        ASSERT_EQ(GetRecognisedGfxOptions().size(), c.recorded != nullptr ? 1u : 0u);
        if (c.recorded != nullptr)
        {
            EXPECT_EQ(GetRecognisedGfxOptions()[0], c.recorded);
        }
    }
}

namespace gfxoptions_detail
{
int s_JobsCalls = 0;
bool s_Jobs = false;
// The hooks are plain function pointers and cannot carry state, so they report through these
// variables. A mode of -1 means that SetMode was not called.
int s_Mode = -1;
void SetJobs(bool on)
{
    s_JobsCalls++;
    s_Jobs = on;
}
void SetMode(int mode) { s_Mode = mode; }
} // namespace gfxoptions_detail

// The options are read before the device is attempted, so the hooks fire once in each case
// although creation fails. Only the exact words "native" and "legacy" choose a mode; "legacyX" and
// "Native" merely turn the jobs on.
TEST_F(GfxOptionsTest, GraphicsJobsOptionIsComparedWholeAndWithoutARendererNoDeviceIsMade)
{
    using namespace gfxoptions_detail;
    struct Case
    {
        const char* value;
        bool jobs;
        int mode;
    };
    const Case cases[] = { { "native", true, 0 }, { "legacy", true, 1 }, { "off", false, -1 }, { "legacyX", true, -1 }, { "Native", true, -1 } };
    GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    services.setGraphicsJobs = &SetJobs;
    services.setGraphicsJobsMode = &SetMode;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        s_JobsCalls = 0;
        s_Mode = -1;
        const char* args[] = { "p", "-force-gfx-jobs", c.value };
        SetupCommandLine(3, args);
        // No API selected: renderer kind 4, for which no device exists.
        EXPECT_EQ(CreateMainGfxDevice(0), nullptr);
        EXPECT_EQ(s_JobsCalls, 1);
        EXPECT_EQ(s_Jobs, c.jobs);
        EXPECT_EQ(s_Mode, c.mode);
    }
    // The service table outlives the test, so the hooks are taken out again; later device creation
    // would otherwise still call them.
    services.setGraphicsJobs = nullptr;
    services.setGraphicsJobsMode = nullptr;
}

TEST(GfxDeviceCreation, RendererKindsAndWhichOfThemCanRunBehindAClient)
{
    struct Case
    {
        int api;
        RendererKind kind;
        bool client;
    };
    const Case cases[] = { { 2, kRendererOpenGLES20, false }, { 3, kRendererOpenGLES3x, false }, { 4, kRendererMetal, true }, { 5, kRendererNone, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.api);
        EXPECT_EQ(RendererKindForAPI(c.api), c.kind);
        EXPECT_EQ(RendererSupportsClient(c.kind), c.client);
    }
    // Kinds 1 and 17 test the mask beyond what the API codes reach; 17 is the clear bit just above
    // Metal's 16.
    EXPECT_TRUE(RendererSupportsClient(1));
    EXPECT_FALSE(RendererSupportsClient(17));
}

// ---- Texture ID map

class TextureIdMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The table is shared by the whole process. The fixture remembers whether one existed and
        // destroys only a table it made itself.
        m_HadTable = GetTextureIdMapTable() != nullptr;
        if (!m_HadTable)
            CreateTextureIdMap();
    }
    void TearDown() override
    {
        if (!m_HadTable)
            DestroyTextureIdMap();
    }
    bool m_HadTable = false;
};

TEST_F(TextureIdMapTest, GrowsAtSeventeenEntriesAndShrinksAfterErasuresNotBelow32)
{
    if (m_HadTable)
        GTEST_SKIP() << "a device owns the table";
    TextureIdMapTable& table = *GetTextureIdMapTable();
    // Only the addresses matter, as distinct record pointers; the numbers are never read.
    int records[40];
    EXPECT_EQ(table.bucket_count(), 32u);
    for (int i = 0; i < 16; ++i)
        SetTextureRecord(100 + i, &records[i]);
    EXPECT_EQ(table.bucket_count(), 32u);
    // Sixteen entries fill half of the 32 buckets and still fit; the seventeenth doubles the table
    // to 64.
    SetTextureRecord(116, &records[16]);
    EXPECT_EQ(table.bucket_count(), 64u);
    SetTextureRecord(116, &records[17]);
    EXPECT_EQ(table.size(), 17u) << "replacing keeps the count";
    EXPECT_EQ(QueryTextureRecord(116), &records[17]);
    EXPECT_EQ(QueryTextureRecord(999), nullptr);
    // Takes out 12 of the 17 entries. The 5 that remain are few enough for 32 buckets, but the
    // table is rebuilt only when 500 is inserted. Record 116 is looked up afterwards to prove that
    // the move kept the survivors.
    for (int i = 0; i < 12; ++i)
        EraseTextureRecord(100 + i);
    EXPECT_EQ(QueryTextureRecord(100), nullptr);
    EXPECT_EQ(table.bucket_count(), 64u) << "shrinking waits for the next insertion";
    SetTextureRecord(500, &records[20]);
    EXPECT_EQ(table.bucket_count(), 32u);
    EXPECT_EQ(QueryTextureRecord(116), &records[17]);
    EXPECT_EQ(QueryTextureRecord(-1), nullptr);
}

TEST(TextureIdMapLockTest, ReadersShareAndAWriterWaitsForTheLastReader)
{
    TextureIdMapLock lock;
    lock.LockRead();
    lock.LockRead();
    // Peek shows the lock's state word: the number of readers, kWriter while a writer holds it, 0
    // when free. Both readers leave before LockWrite, because a writer waits for them and this
    // single thread could not release them while waiting.
    EXPECT_EQ(lock.Peek(), 2u);
    lock.UnlockRead();
    lock.UnlockRead();
    lock.LockWrite();
    EXPECT_EQ(lock.Peek(), TextureIdMapLock::kWriter);
    lock.UnlockWrite();
    EXPECT_EQ(lock.Peek(), 0u);
}

// ---- Vertex declaration cache

struct CountingDeclarationCache : VertexDeclarationCache
{
    int created = 0, destroyed = 0;
    VertexDeclaration* CreateVertexDeclaration(const VertexLayoutKey&) override
    {
        ++created;
        return new VertexDeclaration();
    }
    // Pairs with the new in CreateVertexDeclaration. Clear has to run while the derived object is
    // alive, because a call made from the base destructor no longer reaches this override.
    void DestroyVertexDeclaration(VertexDeclaration* d) override
    {
        ++destroyed;
        delete d;
    }
};

TEST(VertexDeclarationCacheTest, EqualBytesShareADeclarationAndAnyDifferingByteMakesAnother)
{
    CountingDeclarationCache cache;
    VertexLayoutKey a;
    // The key is compared byte by byte, so any padding and unused channels must be zeroed first.
    // Leftover bytes would make two equal layouts look different.
    std::memset(&a, 0, sizeof(a));
    a.channels[0] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
    VertexLayoutKey b = a;
    VertexLayoutKey c = a;
    c.channels[5].offset = 4; // an absent channel's offset still counts
    VertexDeclaration* da = cache.GetVertexDeclaration(a);
    EXPECT_EQ(cache.GetVertexDeclaration(b), da);
    EXPECT_NE(cache.GetVertexDeclaration(c), da);
    EXPECT_EQ(cache.created, 2);
    // New declarations wait in a pending set until PublishPending moves them. Lookups see both
    // sets: a is found again before and after the move, and the creation count stays at 2.
    EXPECT_EQ(cache.GetPendingCount(), 2u);
    cache.PublishPending();
    EXPECT_EQ(cache.GetPublishedCount(), 2u);
    EXPECT_EQ(cache.GetVertexDeclaration(a), da);
    EXPECT_EQ(cache.created, 2);
    VertexLayoutKey d = a;
    // A third layout, left unpublished on purpose, so that Clear meets two published entries and
    // one pending. The second Clear finds nothing, so no declaration is destroyed twice.
    d.channels[1] = ChannelInfo{ 0, 12, kChannelFormatFloat, 3 };
    cache.GetVertexDeclaration(d);
    cache.Clear();
    EXPECT_EQ(cache.destroyed, 3) << "pending entries die too";
    cache.Clear();
    EXPECT_EQ(cache.destroyed, 3);
}

TEST(GfxDeviceHelpers, PrimitiveCountsAndTopOriginRects)
{
    struct Case
    {
        PrimitiveTopology topology;
        uint32_t n;
        uint32_t primitives;
    };
    // Leftover vertices are dropped: 7 make two triangles. Quads are counted in triangles, so 6
    // vertices hold one whole quad and give 2. Strips too short for a primitive give 0.
    const Case cases[] = { { kPrimitiveTriangles, 7, 2 }, { kPrimitiveTriangleStrip, 2, 0 }, { kPrimitiveQuads, 6, 2 },
                           { kPrimitiveLines, 5, 2 },     { kPrimitiveLineStrip, 1, 0 },     { kPrimitivePoints, 3, 3 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.topology);
        EXPECT_EQ(GetPrimitiveCount(c.n, c.topology), c.primitives);
    }
    // The new y is 100 - 10 - 30 = 60. The taller rectangle would land at 100 - 90 - 30 = -20, so
    // y is clamped to 0 and the 20 rows outside come off the height, leaving 10.
    RectInt r{ 0, 10, 20, 30 };
    GfxDevice::FlipRectToTopOrigin(r, 100);
    EXPECT_EQ(r.y, 60);
    EXPECT_EQ(r.height, 30);
    RectInt tall{ 0, 90, 5, 30 }; // reaches past the top
    GfxDevice::FlipRectToTopOrigin(tall, 100);
    EXPECT_EQ(tall.y, 0);
    EXPECT_EQ(tall.height, 10);
}

TEST(GfxDeviceStatsTest, ScreenParamsKeepOldByteCountsForNegativeValues)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.m_ScreenBytes, 49152);
    // A negative byte count keeps the value held before. Colour and the last count stay at 4 and
    // only depth changes to 2, which gives 10 * 10 * (4 + 2 + 4) = 1000 bytes.
    stats.SetScreenParams(10, 10, -1, 2, -5);
    EXPECT_EQ(stats.m_ColorBytes, 4);
    EXPECT_EQ(stats.m_DepthBytes, 2);
    EXPECT_EQ(stats.m_ScreenBytes, 10 * 10 * (4 + 2 + 4));
}
} // namespace

// Render work splits over the job system's workers only while graphics jobs are on and a job
// queue exists; otherwise it is one job.
TEST(GfxDeviceRenderJobs, CountIsTheWorkerCountOnlyWithGraphicsJobs)
{
    struct Case
    {
        const char* name;
        bool graphicsJobs;
        int workers; // 0: no job queue
        int expected;
    };
    const Case cases[] = {
        { "graphics jobs on, 3 workers", true, 3, 3 },
        { "graphics jobs on, 1 worker", true, 1, 1 },
        { "graphics jobs off, 3 workers", false, 3, 1 },
        { "graphics jobs on, no queue", true, 0, 1 },
    };
    GfxDeviceServices& services = GetGfxDeviceServices();
    // The whole service record is copied and restored at the end, because the loop replaces a hook
    // that other tests share.
    const GfxDeviceServices saved = services;
    gfxtest::NullGfxDeviceBase device;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        jobtest::JobQueueScope queue(c.workers);
        // The two lambdas have different types. The unary plus turns each into an ordinary
        // function pointer, so the conditional has one type that fits the hook.
        services.graphicsJobsEnabled = c.graphicsJobs ? +[] { return true; } : +[] { return false; };
        EXPECT_EQ(device.GetRenderJobCount(), c.expected);
    }
    services = saved;
}

// A shared object released through the device goes back under the label it was made with,
// whatever its type: the label's allocator holds the block until the last reference goes.
TEST(GfxDeviceSharedObjects, ReleasingASharedObjectFreesItUnderItsOwnLabel)
{
    struct Shared : ThreadSharedObject
    {
        Shared(MemLabelIdentifier label, bool* destroyed) : ThreadSharedObject(label), m_Destroyed(destroyed) {}
        ~Shared() override { *m_Destroyed = true; }
        bool* m_Destroyed;
    };
    gfxtest::NullGfxDeviceBase device;
    // One type under three labels: the block must return to the allocator of the label stored in
    // the object, so a label fixed by type or by the device would fail here.
    for (MemLabelIdentifier label : { kMemVertexData, kMemTexture, kMemGfxDevice })
    {
        SCOPED_TRACE(GetMemoryLabelName(label));
        bool destroyed = false;
        Shared* object = ORVEX_NEW(Shared, label)(label, &destroyed);
        const ThreadSharedObject* base = object;
        EXPECT_EQ(base->GetMemoryLabel(), label);
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
        ASSERT_TRUE(allocator->Contains(object));
        // The object starts with one reference and this makes two. The first release must
        // therefore leave it alive and the second destroy it.
        object->Retain();
        device.ReleaseSharedObject(object);
        EXPECT_FALSE(destroyed) << "one reference is still held";
        // Counted just before the last release, so the drop of one can only be the object's own
        // block.
        const int before = allocator->GetNumberOfAllocations();
        device.ReleaseSharedObject(object);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(allocator->GetNumberOfAllocations(), before - 1);
    }
}

// A construction step that cannot have its memory undoes the steps before it: no device is made
// (std::bad_alloc reaches the creator) and nothing stays under the device's label. With every
// step's memory there the device is made, and its destruction gives every block back.
TEST(GfxDeviceConstruction, AStepThatFailsUndoesTheStepsBeforeIt)
{
    {
        testsupport::LabelWatch watch(kMemGfxDevice);
        {
            gfxtest::NullGfxDeviceBase device;
            // One request for each row of the table below. A construction step added or removed
            // under this label changes this number and the ordinals in that table.
            EXPECT_EQ(watch.Requests(), 5) << "the five construction steps under the device's label";
            EXPECT_EQ(watch.LiveBlocks(), 5u);
        }
        // The inner scope ends the device while the watch is still counting, so blocks the
        // destructor failed to return would show here.
        EXPECT_EQ(watch.LiveBlocks(), 0u);
    }
    struct Case
    {
        const char* step;
        int refused; // which allocation under the device's label fails
    };
    // The numbers follow the order in which construction allocates, so reordering the steps means
    // reordering these rows.
    const Case cases[] = {
        { "geometry-job state", 1 }, { "its fence pool", 2 }, { "immediate-mode record", 3 }, { "buffer-list sentinel", 4 }, { "dynamic-batch state", 5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        LogCapture capture;
        ConsoleCapture console; // the out-of-memory report is printed as well
        testsupport::LabelWatch watch(kMemGfxDevice);
        watch.RefuseAllocation(c.refused);
        bool made = false;
        try
        {
            // When a constructor throws, the object's own destructor does not run; only bases and
            // members already complete are destroyed. Steps that hold raw blocks must therefore
            // release them on the way out.
            gfxtest::NullGfxDeviceBase device;
            made = true;
        }
        catch (const std::bad_alloc&)
        {
        }
        EXPECT_FALSE(made);
        // The refused request is counted too. With 4 refused, three blocks were made before it,
        // the count stops at 4, and all three must be gone again.
        EXPECT_EQ(watch.Requests(), c.refused) << "no step runs after the failed one";
        EXPECT_EQ(watch.LiveBlocks(), 0u);
        ASSERT_FALSE(capture.Entries().empty());
        EXPECT_NE(capture.Entries()[0].message.find("MemoryLabel: GfxDevice"), std::string::npos) << "the failure is reported";
    }
}
