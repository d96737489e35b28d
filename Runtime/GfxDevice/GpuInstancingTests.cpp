/*
 * Exercises GPU instancing on hand-made program layouts and a device that records what it is
 * given. The helpers at the top build parameter layouts, turn them into an InstancingLayout and
 * fill property sheets. The draw tests pass such a layout to the draw functions, then read the
 * recorded sheets and draws back to see how instances were split, which arrays were filled and in
 * what order things reached the device. The last two tests work on process-wide state (pools, the
 * capabilities callback and a flag), so each cleans up what it initialises.
 */
#include "Runtime/GfxDevice/GpuInstancing.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"

#include <gtest/gtest.h>

using gfxtest::DrawRecordingDevice;

namespace
{
int32_t ID(const char* name) { return FastPropertyName::IndexOf(name).index; }
FastPropertyName InstancingName(const char* name) { return FastPropertyName::IndexOf(name); }
// Reserves n elements and hands back the floats to write into: 16 per matrix, 4 per vector. The
// callers that fill an array do so before they reserve the next one in the same sheet.
float* AddArray(ShaderPropertySheet& sheet, int32_t nameID, PropertyValueKind kind, int n)
{
    return sheet.GetValues<float>(sheet.ReserveArray(FastPropertyName(nameID), kind, n));
}

// A vertex program whose instancing buffer holds the given arrays.
struct InstancedArray
{
    const char* name;
    int length;
    // Zero is a marker rather than a width: MakeProgram turns it into a 4x4 matrix parameter.
    int columns; // 1 float, 4 vector, 0 matrix
};
// The arrays go into one constant buffer flagged as instancing. The perDraw names pass -1 as their
// buffer, which puts them in the layout's globals. FinishParams is not called, so parameters keep
// the order in which they were added.
ProgramParamLayout MakeProgram(std::initializer_list<InstancedArray> arrays, std::initializer_list<const char*> perDraw = {})
{
    ProgramParamLayout layout;
    const int cb = layout.AddConstantBuffer("InstancingBuffer", 4096, 0, true);
    for (const InstancedArray& a : arrays)
    {
        if (a.columns == 0)
            layout.AddMatrixParam(a.name, 0, a.length, kShaderParamFloat, 4, 4, cb, 0, nullptr);
        else
            layout.AddValueParam(a.name, 0, a.length, kShaderParamFloat, a.columns, cb, nullptr);
    }
    for (const char* name : perDraw)
        layout.AddValueParam(name, 0, 1, kShaderParamFloat, 4, -1, nullptr);
    return layout;
}

InstancingLayout BuildFrom(const ProgramParamLayout& vertex, const ProgramParamLayout* fragment = nullptr)
{
    // The slots are indexed by shader stage: vertex at 1, fragment at 2. A null entry is a stage
    // without a program, and the fragment stays null unless a test supplies one.
    const ProgramParamLayout* programs[kShaderTypeCount] = { nullptr, &vertex, fragment, nullptr, nullptr, nullptr };
    InstancingLayout layout;
    layout.Build(programs);
    return layout;
}

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Row 0, column 3 is the x translation. The matrix is stored column by column, so in the flat
    // arrays it is float 3 * 4 + 0 = 12, the index that the draw tests read.
    m.Get(0, 3) = x;
    return m;
}

bool PrepareAlways(const RenderNode&, int subMesh, InstancedMeshBuffers& out, void*)
{
    // Makes the sub-mesh visible in the recorded draw: sub-mesh 0 gives 3 indices, sub-mesh 1
    // gives 4.
    out.range.indexCount = 3 + subMesh;
    return true;
}
} // namespace

TEST(GpuInstancing, LayoutsBatchAtTheShortestArrayAndKeepInstancedNamesInstanced)
{
    // _Gloss is declared both as an instanced array and as a per-draw value, to show that the
    // instanced declaration wins. Its 250 elements are also the shortest of the five arrays (500,
    // 250, 500, 300 and the fragment's 400), so it sets the batch size for both stages together.
    const ProgramParamLayout vertex = MakeProgram({ { "_Tint", 500, 4 }, { "_Gloss", 250, 1 }, { "orvex_ObjectToWorldArray", 500, 0 },
                                                    { "orvex_LODFadeArray", 300, 1 } },
                                                  { "_Gloss", "_MainColor" });
    const ProgramParamLayout fragment = MakeProgram({ { "_Extra", 400, 0 } });
    const InstancingLayout layout = BuildFrom(vertex, &fragment);
    EXPECT_EQ(layout.maxInstances, 250);
    EXPECT_TRUE(layout.useObjectToWorld);
    EXPECT_FALSE(layout.useWorldToObject);
    EXPECT_TRUE(layout.useLODFade);
    // _Tint (16) + _Gloss (4) + _Extra (64) + object-to-world (64) + LOD fade (4).
    EXPECT_EQ(layout.instancedCount, 5);
    EXPECT_EQ(layout.bytesPerInstance, 152);
    ASSERT_NE(layout.FindProp(ID("_Gloss")), nullptr);
    EXPECT_EQ(layout.FindProp(ID("_Gloss"))->kind, kInstancedFloat);
    EXPECT_EQ(layout.FindProp(ID("_Tint"))->kind, kInstancedVector);
    EXPECT_EQ(layout.FindProp(ID("_Extra"))->kind, kInstancedMatrix);
    EXPECT_EQ(layout.FindProp(ID("_MainColor"))->kind, kInstancedPerDraw);
    // Strictly rising name IDs prove two things at once: the properties are sorted, and no name is
    // listed twice, although _Gloss was declared twice.
    for (size_t i = 1; i < layout.props.size(); ++i)
        EXPECT_LT(layout.props[i - 1].nameID, layout.props[i].nameID);

    // This program does have an instancing buffer, but no array in it. A per-draw name alone must
    // not produce a layout, nor leave properties behind in it.
    const ProgramParamLayout plain = MakeProgram({}, { "_MainColor" });
    EXPECT_TRUE(BuildFrom(plain).IsEmpty());
    EXPECT_TRUE(BuildFrom(plain).props.empty());
}

TEST(GpuInstancing, LODFadesPackIntoSixteenStepsAndFadeOutsByMagnitude)
{
    struct Case
    {
        float fade, packed;
    };
    // Positive fades round down to sixteenths and stop at 15/16: 0.99 * 16 = 15.84 gives 15/16 =
    // 0.9375, 1.0 gives the same, and 0.06 * 16 = 0.96 gives 0. The negative fade only loses its
    // sign and is not rounded to a step, so -0.3 becomes 0.3.
    const Case cases[] = { { 0.99f, 0.9375f }, { 0.5f, 0.5f }, { -0.3f, 0.3f }, { 0.0f, 0.0f }, { 1.0f, 0.9375f }, { 0.06f, 0.0f }, { 0.0625f, 0.0625f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fade);
        EXPECT_FLOAT_EQ(PackLODFade(c.fade), c.packed);
    }
}

TEST(GpuInstancing, OnlySheetsOfSingleValuesOfTheInstancedKindsAreCompatible)
{
    const InstancingLayout layout = BuildFrom(MakeProgram({ { "_Tint", 100, 4 }, { "_Gloss", 100, 1 } }, { "_MainColor" }));
    struct Case
    {
        const char* name;
        void (*fill)(ShaderPropertySheet&);
        bool compatible;
    };
    // A block is refused if it holds something that cannot vary by instance: an array, a texture,
    // a value of another kind than the layout's, or a name the programs read once per draw. A name
    // the layout doesn't know is harmless, and so is an empty block. The lambdas capture nothing,
    // which lets them convert to the plain function pointer.
    const Case cases[] = {
        { "empty", [](ShaderPropertySheet&) {}, true },
        { "instanced vector", [](ShaderPropertySheet& s) { const float v[4] = { 1, 2, 3, 4 }; s.SetVector(InstancingName("_Tint"), v); }, true },
        { "unknown float", [](ShaderPropertySheet& s) { s.SetFloat(InstancingName("_Unrelated"), 1); }, true },
        { "an array", [](ShaderPropertySheet& s) { AddArray(s, ID("_Tint"), kShaderPropVector, 2); }, false },
        { "a texture", [](ShaderPropertySheet& s) { s.SetTextureID(InstancingName("_MainTex"), 12, kTexDim2D, 0); }, false },
        { "wrong kind", [](ShaderPropertySheet& s) { s.SetFloat(InstancingName("_Tint"), 1); }, false },
        { "per-draw name", [](ShaderPropertySheet& s) { const float v[4] = {}; s.SetVector(InstancingName("_MainColor"), v); }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShaderPropertySheet sheet;
        c.fill(sheet);
        EXPECT_EQ(layout.IsPropertyBlockCompatible(&sheet), c.compatible);
    }
}

// Two limits split the six nodes. Four instances fit in a sheet, so nodes 0 to 3 share the first
// and 4 and 5 the second. Within the first sheet, node 3 uses another sub-mesh and needs its own
// draw. The result is draws of 3, 1 and 2 instances.
TEST(GpuInstancing, SixNodesWithADifferentFourthSubMeshMakeTwoSheetsAndThreeDraws)
{
    InstancingLayout layout = BuildFrom(MakeProgram({ { "orvex_ObjectToWorldArray", 4, 0 }, { "orvex_WorldToObjectArray", 4, 0 },
                                                      { "orvex_LODFadeArray", 4, 1 }, { "_Tint", 4, 4 } }));
    ShaderPropertySheet defaults;
    const float tint[4] = { 0.5f, 0.5f, 0.5f, 1 };
    defaults.SetVector(InstancingName("_Tint"), tint);
    // The layout keeps a pointer, so the defaults sheet has to outlive the draw call below.
    layout.defaults = &defaults;
    ASSERT_EQ(layout.maxInstances, 4);

    RenderNode nodes[6] = {};
    InstancedDrawItem items[6];
    SharedMeshData meshData(kMemTempAlloc);
    RenderNodeMeshRecord mesh;
    mesh.mesh = &meshData;
    for (int i = 0; i < 6; ++i)
    {
        // Each node gets its own offset, 1 to 6, so a recorded matrix tells which node it came
        // from.
        nodes[i].worldMatrix = Translation(static_cast<float>(i + 1));
        nodes[i].lodFade = 0.99f;
        nodes[i].hasMeshRecord = true;
        nodes[i].customData = &mesh;
        // Each item is a node index and a sub-mesh; only item 3 asks for sub-mesh 1.
        items[i] = { i, i == 3 ? 1 : 0 };
    }
    DrawRecordingDevice device;
    InstancedDrawParams params;
    params.prepareMesh = &PrepareAlways;
    DrawInstancedRenderNodes(device, layout, nodes, items, 6, params);

    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    // The recorder's shared flag separates the sheets of instance arrays from the small sheets
    // that carry a base instance. The pointers refer into device.sheets, which no longer grows
    // once drawing is over.
    std::vector<const DrawRecordingDevice::SheetCopy*> instanceSheets, perDraw;
    for (const auto& s : device.sheets)
        (s.shared ? instanceSheets : perDraw).push_back(&s);
    ASSERT_EQ(instanceSheets.size(), 2u);
    EXPECT_EQ(instanceSheets[0]->ArraySize(names.objectToWorldArray), 4);
    EXPECT_EQ(instanceSheets[1]->ArraySize(names.objectToWorldArray), 2);
    // Instance 1 of the second sheet is node 6: translated by 6, its inverse by -6.
    EXPECT_EQ(instanceSheets[1]->Values(names.objectToWorldArray)[16 + 12], 6.0f);
    EXPECT_EQ(instanceSheets[1]->Values(names.worldToObjectArray)[16 + 12], -6.0f);
    EXPECT_EQ(instanceSheets[0]->Values(names.lodFadeArray)[3], 0.9375f);
    // Component 0 of instance 2, at four floats per vector. No node sets a tint, so the value
    // comes from the defaults.
    EXPECT_EQ(instanceSheets[0]->Values(ID("_Tint"))[4 * 2], 0.5f);

    ASSERT_EQ(device.bufferDraws.size(), 3u);
    const int expectedInstances[] = { 3, 1, 2 };
    // The base is the draw's first instance within its sheet, plus a half. The second draw starts
    // at instance 3 of the first sheet, hence 3.5; the third starts again at 0 in a new sheet,
    // hence 0.5.
    const float expectedBase[] = { 0.5f, 3.5f, 0.5f };
    for (size_t d = 0; d < 3; ++d)
    {
        SCOPED_TRACE(d);
        EXPECT_EQ(device.bufferDraws[d].ranges[0].instanceCount, expectedInstances[d]);
        // sheetsBefore counts the sheets recorded ahead of this draw, so the one at sheetsBefore -
        // 1 was handed over last. That must be the draw's own base instance sheet.
        const auto& base = device.sheets[device.bufferDraws[d].sheetsBefore - 1];
        EXPECT_FALSE(base.shared);
        EXPECT_EQ(base.Values(names.baseInstanceID)[0], expectedBase[d]);
    }
    EXPECT_EQ(device.bufferDraws[1].ranges[0].indexCount, 4); // the other sub-mesh
    // One entry serves three draws, so the state is not sent again while it stays the same. Pure
    // translations do not mirror, so it is false.
    ASSERT_EQ(device.oddNegativeScale.size(), 1u);
    EXPECT_FALSE(device.oddNegativeScale[0]);
}

TEST(GpuInstancing, ANodeWhoseMeshCannotBePreparedIsNotDrawnButItsSheetIsHandedOver)
{
    const InstancingLayout layout = BuildFrom(MakeProgram({ { "orvex_ObjectToWorldArray", 8, 0 } }));
    RenderNode nodes[2] = {};
    const InstancedDrawItem items[2] = { { 0, 0 }, { 1, 0 } };
    DrawRecordingDevice device;
    InstancedDrawParams params;
    // Refuses every node. The instance sheet is still recorded, while no base instance sheet
    // follows because no draw needs one.
    params.prepareMesh = [](const RenderNode&, int, InstancedMeshBuffers&, void*) { return false; };
    DrawInstancedRenderNodes(device, layout, nodes, items, 2, params);
    EXPECT_TRUE(device.bufferDraws.empty());
    ASSERT_EQ(device.sheets.size(), 1u);
    EXPECT_TRUE(device.sheets[0].shared);
}

// Covers three ways to fill a property: from the block, from the defaults, and by inverting the
// matrices. 600 instances at 250 per draw leave 600 - 2 * 250 = 100 for the last chunk.
TEST(GpuInstancing, ACommandBufferDrawOf600MatricesAt250DrawsInThreeChunks)
{
    InstancingLayout layout = BuildFrom(MakeProgram({ { "orvex_ObjectToWorldArray", 250, 0 }, { "orvex_WorldToObjectArray", 250, 0 },
                                                      { "_Tint", 250, 4 }, { "_Gloss", 250, 1 } }));
    ShaderPropertySheet defaults;
    defaults.SetFloat(InstancingName("_Gloss"), 0.25f);
    layout.defaults = &defaults;
    ShaderPropertySheet block;
    const InstancingPropertyNames& names = GetInstancingPropertyNames();
    float* matrices = AddArray(block, names.objectToWorldArray, kShaderPropMatrix, 600);
    for (int i = 0; i < 600; ++i)
    {
        Matrix4x4f m = Translation(static_cast<float>(i));
        // 64 bytes are the 16 floats of one matrix. Matrix i translates by i, so any copied matrix
        // reveals its source instance.
        std::memcpy(matrices + i * 16, m.GetPtr(), 64);
    }
    float* tints = AddArray(block, ID("_Tint"), kShaderPropVector, 300); // shorter than the draw
    for (int i = 0; i < 300; ++i)
        tints[i * 4] = static_cast<float>(i);

    DrawRecordingDevice device;
    InstancedMeshBuffers mesh;
    DrawMeshInstancedWithProperties(device, layout, block, mesh, 1);
    ASSERT_EQ(device.bufferDraws.size(), 3u);
    const int expected[] = { 250, 250, 100 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(device.bufferDraws[i].ranges[0].instanceCount, expected[i]);

    // Per draw: base instance 0; the lacking _Gloss repeated from the defaults; the first chunk
    // shares the block itself (its arrays cover 250) with a sheet of inverses beside it.
    ASSERT_GE(device.sheets.size(), 4u);
    EXPECT_FALSE(device.sheets[0].shared);
    EXPECT_EQ(device.sheets[0].Values(names.baseInstanceID)[0], 0.0f);
    EXPECT_EQ(device.sheets[1].ArraySize(ID("_Gloss")), 250);
    EXPECT_EQ(device.sheets[1].Values(ID("_Gloss"))[249], 0.25f);
    // Comparing addresses proves that the block was passed on as it is rather than copied.
    EXPECT_EQ(device.sheets[2].address, &block);
    EXPECT_EQ(device.sheets[3].Values(names.worldToObjectArray)[16 * 10 + 12], -10.0f);
    // The second chunk copies from instance 250 on: the tints run out at 300 and take the default.
    const auto& second = device.sheets[device.bufferDraws[1].sheetsBefore - 1];
    EXPECT_EQ(second.ArraySize(names.objectToWorldArray), 250);
    EXPECT_EQ(second.Values(names.objectToWorldArray)[12], 250.0f);
    // Element 49 of this chunk is instance 250 + 49 = 299, the last with a tint in the block.
    // Element 50 is instance 300; the defaults sheet sets only _Gloss, so zero is expected there.
    EXPECT_EQ(second.Values(ID("_Tint"))[4 * 49], 299.0f);
    EXPECT_EQ(second.Values(ID("_Tint"))[4 * 50], 0.0f);
    EXPECT_EQ(second.Values(names.worldToObjectArray)[12], -250.0f);
    const auto& third = device.sheets[device.bufferDraws[2].sheetsBefore - 1];
    EXPECT_EQ(third.ArraySize(names.objectToWorldArray), 100);
}

TEST(GpuInstancingStatics, TheStaticInitialisationMakesBothPoolsAndShutdownDestroysThem)
{
    bool registered = false;
    const StaticInitRegistry& registry = GetStaticInitRegistry();
    // Both functions must sit in the same registry entry, so that the shutdown belongs to the
    // start-up that made the pools.
    for (int32_t i = 0; i < registry.GetCount(); ++i)
        registered |= registry.GetEntry(i).initialize == &InitializeGpuInstancingStatics && registry.GetEntry(i).cleanup == &CleanupGpuInstancingStatics;
    EXPECT_TRUE(registered);

    InitializeGpuInstancingStatics(nullptr);
    PoolAllocator* pools[] = { GetInstancedMeshIntermediateRendererPool(), GetIndirectMeshIntermediateRendererPool() };
    for (PoolAllocator* pool : pools)
    {
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->GetBlockSize(), 352u);
        // Two blocks are held at once, so the alignment is also checked on a block that is not the
        // pool's first, and the two addresses have to differ.
        void* a = pool->Allocate();
        void* b = pool->Allocate();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
        EXPECT_NE(a, b);
        pool->Deallocate(a);
        pool->Deallocate(b);
    }
    EXPECT_NE(pools[0], pools[1]);
    InitializeGpuInstancingStatics(nullptr); // again: the same pools
    EXPECT_EQ(GetInstancedMeshIntermediateRendererPool(), pools[0]);
    CleanupGpuInstancingStatics(nullptr);
    EXPECT_EQ(GetInstancedMeshIntermediateRendererPool(), nullptr);
    EXPECT_EQ(GetIndirectMeshIntermediateRendererPool(), nullptr);
}

TEST(GpuInstancingStatics, TheWorldToObjectFlagFollowsTheCapabilitiesEachTimeTheyAreFinished)
{
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    // The capabilities are shared by the whole process, so the old value is put back at the end.
    // Only EXPECT checks are used here: a failed one does not leave the test, and the restore
    // still runs.
    const bool saved = caps.instancingNeedsWorldToObject;
    CleanupGpuInstancingStatics(nullptr); // an earlier engine start-up in this process may have made them
    // Counted after the cleanup. Counting earlier could include a callback from an earlier
    // initialisation, and the comparisons with callbacksBefore would be off by one.
    const uint32_t callbacksBefore = GetGraphicsCapsFinishedCallbacks().GetCount();
    InitializeGpuInstancingStatics(nullptr);
    InitializeGpuInstancingStatics(nullptr);
    EXPECT_EQ(GetGraphicsCapsFinishedCallbacks().GetCount(), callbacksBefore + 1); // registered once
    EXPECT_FALSE(InstancingNeedsWorldToObjectArray());                           // no device yet

    struct Step
    {
        const char* name;
        bool capability;
    };
    // The values must alternate, starting with true, because the flag starts false. Each step then
    // begins with the flag opposite to the capability, which the check before
    // FinishGraphicsCapabilities relies on.
    const Step steps[] = { { "a device that needs it sets it", true }, { "one that does not clears it", false }, { "and sets it again", true } };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        caps.instancingNeedsWorldToObject = step.capability;
        EXPECT_NE(InstancingNeedsWorldToObjectArray(), step.capability); // only finishing copies it
        FinishGraphicsCapabilities();
        EXPECT_EQ(InstancingNeedsWorldToObjectArray(), step.capability);
    }

    CleanupGpuInstancingStatics(nullptr);
    EXPECT_FALSE(InstancingNeedsWorldToObjectArray());
    // The capability is still true from the last step, so a callback left registered would set the
    // flag again and fail the next check.
    FinishGraphicsCapabilities(); // the callback is gone with the cleanup
    EXPECT_FALSE(InstancingNeedsWorldToObjectArray());
    EXPECT_EQ(GetGraphicsCapsFinishedCallbacks().GetCount(), callbacksBefore);
    caps.instancingNeedsWorldToObject = saved;
}
