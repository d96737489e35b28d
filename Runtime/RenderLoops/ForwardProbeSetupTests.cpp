// The forward jobs' probe values and callback nodes: the reflection slots as built-ins, the
// change tracking that keeps batches of one probe set together, and which callback nodes a list
// and a job draw.
#include "Runtime/RenderLoops/ForwardProbeSetup.h"

#include "Runtime/RenderLoops/BatchRenderer.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace forwardprobesetuptests
{
// These tests never run it: Build only asks whether a node's callback pointer is null.
void DrawNothing(const BatchRunContext&, int, uint32_t, int) {}

// The slots differ in centre, texture, first decode value, position and box projection, so a
// mix-up of the two shows. Slot 0 has texture 40 and decode value 2, slot 1 has 41 and 3; the
// extents are the same for both.
ReflectionProbeBlendData TwoProbes()
{
    // The braces zero the decode values that are not set below. ReflectionChanges compares bytes,
    // so two records from this function have to agree in those as well.
    ReflectionProbeBlendData blend{};
    for (int s = 0; s < 2; ++s)
    {
        ReflectionProbeBlendSlot& slot = blend.slots[s];
        slot.boxCentre = Vector3f(10.0f * s, 0, 0);
        slot.boxExtents = Vector3f(1, 2, 3);
        slot.textureID = 40 + s;
        slot.hdr[0] = 2.0f + s;
        slot.position = Vector3f(5, 6, 7.0f + s);
        slot.boxProjection = s == 0 ? 1.0f : 0.0f;
    }
    blend.blendFactor = 0.3f;
    return blend;
}
} // namespace forwardprobesetuptests

using namespace forwardprobesetuptests;

// Sets both slots through the device and reads them back by name, so a wrong name and a wrong
// value both show.
TEST(ForwardProbeSetup, TheTwoSlotsBecomeTheSpecularCubeBuiltins)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    gfxtest::CountingGfxDevice device;
    SetReflectionProbeShaderParams(device, TwoProbes());
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Copies the four floats out, so that one comparison covers x, y, z and w together.
    auto vector = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        const float* v = values.GetVector(index);
        return std::vector<float>(v, v + 4);
    };
    auto texture = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTextureParam(name, &index)) << name;
        return values.textures[index];
    };
    EXPECT_EQ(texture("orvex_SpecCube0").textureID, 40);
    // The record holds only a texture ID; the cube dimension is added when the slot is bound.
    EXPECT_EQ(texture("orvex_SpecCube0").dimension, kTexDimCube);
    EXPECT_EQ(texture("orvex_SpecCube1").textureID, 41);
    EXPECT_EQ(vector("orvex_SpecCube0_HDR")[0], 2.0f);
    EXPECT_EQ(vector("orvex_SpecCube1_HDR")[0], 3.0f);
    EXPECT_EQ(vector("orvex_SpecCube0_BoxMax"), (std::vector<float>{ 1, 2, 3, 1 }));
    EXPECT_EQ(vector("orvex_SpecCube0_BoxMin"), (std::vector<float>{ -1, -2, -3, 0.3f })) << "slot 0's box minimum carries the blend factor";
    // Slot 1 is centred at x = 10 with extents (1, 2, 3), so its minimum is (10 - 1, 0 - 2, 0 -
    // 3). Its w stays 1 because only slot 0 carries the blend factor of 0.3.
    EXPECT_EQ(vector("orvex_SpecCube1_BoxMin"), (std::vector<float>{ 9, -2, -3, 1 }));
    EXPECT_EQ(vector("orvex_SpecCube0_ProbePosition"), (std::vector<float>{ 5, 6, 7, 1 })) << "w: box projection";
    EXPECT_EQ(vector("orvex_SpecCube1_ProbePosition"), (std::vector<float>{ 5, 6, 8, 0 }));
}

TEST(ForwardProbeSetup, OnlyADifferentRecordOrVolumeIsAChange)
{
    gfxtest::CountingGfxDevice device;
    ForwardProbeTracker tracker;
    const ReflectionProbeBlendData zero{};
    EXPECT_FALSE(tracker.ReflectionChanges(zero)) << "the tracking starts from the zero record";
    ReflectionProbeBlendData blend = TwoProbes();
    EXPECT_TRUE(tracker.ReflectionChanges(blend));
    // Sets the values directly, without a batch: there are no pending draws to flush. The tracker
    // keeps its own copy, so the later edit of blend cannot alter what it compares with.
    tracker.SetReflection(device, blend);
    // A second call builds a separate record with the same contents: what counts is the contents,
    // not which object is passed.
    EXPECT_FALSE(tracker.ReflectionChanges(TwoProbes()));
    // Only the last decode value of slot 1 moves, from 0 to 0.001, which shows that the comparison
    // reaches into the second slot.
    blend.slots[1].hdr[3] = 0.001f;
    EXPECT_TRUE(tracker.ReflectionChanges(blend)) << "any value of either slot counts";

    // The tracker's index starts at INT32_MIN, so even -1, the index of a node without a volume,
    // is a change before anything is set.
    EXPECT_TRUE(tracker.VolumeChanges(-1));
    tracker.SetVolume(device, 3, LightProbeProxyVolumeRenderData());
    EXPECT_FALSE(tracker.VolumeChanges(3));
    EXPECT_TRUE(tracker.VolumeChanges(0xFFFF));
}

// A changed proxy volume reaches the program of the pass already applied too: its values wait in
// the batch's sheet for the next draw, besides the device's built-ins a later pass reads.
TEST(ForwardProbeSetup, AChangedProxyVolumeGoesIntoTheBatchSheetAndTheBuiltins)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    gfxtest::CountingGfxDevice device;
    // No node array is needed: nothing is added to the batch, so the flush inside UpdateVolume
    // finds no pending draws.
    BatchRenderer batch(device, nullptr, false, false);
    ForwardProbeVolumes volumes;
    volumes.enabled = true;
    LightProbeProxyVolumeRenderData record;
    record.texture = 77;
    record.texelWidth = 0.25f;
    record.boxCentre = Vector3f(1, 2, 3);
    record.boxExtent = Vector3f(2, 4, 5);
    record.worldToVolume.SetTranslate(Vector3f(-1, -2, -3));
    record.localSpace = false;
    volumes.records.push_back(record);
    ForwardProbeTracker tracker;
    // Index 0 differs from the unset starting index, so this first call has to report a change and
    // fill both places checked below.
    ASSERT_TRUE(tracker.UpdateVolume(batch, 0, volumes));

    const ShaderPropertySheet& sheet = batch.GetProperties();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // A built-in's key in the sheet is the tag of its kind or'ed with its index, so a vector and a
    // matrix with the same index remain separate properties.
    auto tagged = [](uint32_t tag, int index) { return FastPropertyName(static_cast<int32_t>(tag | static_cast<uint32_t>(index))); };
    struct VectorCase
    {
        const char* name;
        std::vector<float> expected;
    };
    // The minimum is centre minus extent: (1 - 2, 2 - 4, 3 - 5). The inverse size is one over
    // twice the extent: 1/4, 1/8 and 1/10. In the parameters, the leading 1 is the sampling
    // switch, on for index 0, and 0.25 is the record's texel width.
    const VectorCase cases[] = {
        { "orvex_ProbeVolumeMin", { -1, -2, -2, 0 } },
        { "orvex_ProbeVolumeSizeInv", { 0.25f, 0.125f, 0.1f, 0 } },
        { "orvex_ProbeVolumeParams", { 1, 0, 0.25f, 0 } },
    };
    for (const VectorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        int index = -1;
        ASSERT_TRUE(FindBuiltinVectorParam(c.name, &index));
        const float* builtin = values.GetVector(index);
        EXPECT_EQ(c.expected, std::vector<float>(builtin, builtin + 4));
        const int property = sheet.FindPropertyIndex(tagged(FastPropertyName::kBuiltinVectorTag, index), kShaderPropVector);
        // Asserted rather than expected, because the index is used to read the sheet just below.
        ASSERT_GE(property, 0) << "not in the batch's sheet";
        float inSheet[4];
        sheet.GetVector(property, inSheet);
        EXPECT_EQ(c.expected, std::vector<float>(inSheet, inSheet + 4));
    }
    int matrix = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("orvex_ProbeVolumeWorldToObject", &matrix));
    const int matrixProperty = sheet.FindPropertyIndex(tagged(FastPropertyName::kBuiltinMatrixTag, matrix), kShaderPropMatrix);
    ASSERT_GE(matrixProperty, 0);
    // Row 2, column 3 holds the z translation, which the record set to -3.
    EXPECT_EQ(-3.0f, sheet.GetMatrix(matrixProperty).Get(2, 3));
    int texture = -1;
    ASSERT_TRUE(FindBuiltinTextureParam("orvex_ProbeVolumeSH", &texture));
    const int textureProperty = sheet.FindPropertyIndex(tagged(FastPropertyName::kBuiltinTextureTag, texture), kShaderPropTexture);
    ASSERT_GE(textureProperty, 0);
    EXPECT_EQ(77, sheet.GetTextureValue(textureProperty).binding.textureID);
    // The record gives only the ID 77, so the 3D dimension in the sheet comes from the binding
    // that was copied.
    EXPECT_EQ(kTexDim3D, sheet.GetTextureValue(textureProperty).binding.dimension);

    // Volumes are told apart by index alone; the record's contents are not compared.
    EXPECT_FALSE(tracker.UpdateVolume(batch, 0, volumes)) << "the same volume again changes nothing";
}

// Whether an object samples a proxy volume follows its own index, not the manager's switch: an
// object without one (a node's -1, or the 0xFFFF of no volume) after one with a volume turns the
// sampling off while the manager stays enabled.
TEST(ForwardProbeSetup, TheProxyVolumeSwitchFollowsTheObjectsIndex)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    gfxtest::CountingGfxDevice device;
    BatchRenderer batch(device, nullptr, false, false);
    ForwardProbeVolumes volumes;
    volumes.enabled = true;
    LightProbeProxyVolumeRenderData record;
    record.boxExtent = Vector3f(1, 1, 1);
    volumes.records.push_back(record);
    // An extent of 2 would give an inverse size of 0.25. The cases without a volume expect 1
    // instead, so with sampling off the size does not come from this record.
    volumes.defaultRecord.boxExtent = Vector3f(2, 2, 2);
    int params = -1, sizeInv = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_ProbeVolumeParams", &params));
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_ProbeVolumeSizeInv", &sizeInv));
    struct Case
    {
        int32_t index;
        float switchValue;
        float sizeInvX;
    };
    // Each index differs from the one before, so every step is a change. The volume returns
    // between the two forms of no volume, which shows that each of them turns sampling off by
    // itself and that index 0 turns it on again.
    const Case cases[] = { { 0, 1.0f, 0.5f }, { -1, 0.0f, 1.0f }, { 0, 1.0f, 0.5f }, { 0xFFFF, 0.0f, 1.0f } };
    ForwardProbeTracker tracker;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(tracker.UpdateVolume(batch, c.index, volumes));
        EXPECT_EQ(c.switchValue, device.GetBuiltinParamValues().GetVector(params)[0]);
        EXPECT_EQ(c.sizeInvX, device.GetBuiltinParamValues().GetVector(sizeInv)[0]);
    }
}

TEST(ForwardProbeSetup, AListTakesTheCallbackNodesOfItsQueuesInQueueOrder)
{
    RenderNodeQueue queue(kMemDefault);
    // Reserves one node per call and returns its index, which is what Build stores and the
    // expectations compare.
    auto add = [&](uint32_t reserved, uint32_t layer, bool callback) {
        const uint32_t index = queue.ReserveNodes(1);
        RenderNode& node = queue.GetNode(index);
        node.reserved = reserved;
        node.layer = layer;
        node.drawCallback = callback ? &DrawNothing : nullptr;
        return index;
    };
    add(0, 3000, true); // a renderer whose layer happens to read like a queue
    // Added ahead of the nodes at 2501, so Build has to move it behind them.
    const uint32_t late = add(1, 3000, true);
    const uint32_t first2501 = add(1, 2501, true);
    const uint32_t opaque = add(1, 1000, true);
    // Shares its queue with an earlier node, and the opaque node lies between them; the two have
    // to come out in the order they were added.
    const uint32_t second2501 = add(1, 2501, true);
    add(1, 2600, false); // nothing to draw it with
    const uint32_t beyond = add(1, 5000, true);
    (void)beyond;

    ForwardCallbackNodes transparent;
    // The end is exclusive, so the node at 5000 is left out. The opaque list below ends at 2501,
    // where this one starts, so no node lands in both.
    transparent.Build(queue, 2501, 5000);
    EXPECT_EQ(std::vector<uint32_t>(transparent.nodes.begin(), transparent.nodes.end()), (std::vector<uint32_t>{ first2501, second2501, late }));
    ForwardCallbackNodes opaqueList;
    opaqueList.Build(queue, 0, 2501);
    EXPECT_EQ(std::vector<uint32_t>(opaqueList.nodes.begin(), opaqueList.nodes.end()), (std::vector<uint32_t>{ opaque }));

    // A job whose queue has not risen above the list's first starts with the nodes of 2501;
    // once it rose to 2600 with the node of 3000; at 3000 that node went out before the
    // queue's first object.
    EXPECT_EQ(transparent.FirstFor(2501, 2501), 0u);
    EXPECT_EQ(transparent.FirstFor(2600, 2501), 2u);
    EXPECT_EQ(transparent.FirstFor(3000, 2501), 3u);
    // A queue above the last node's also gives 3, the list's size: no callback node is left to
    // draw.
    EXPECT_EQ(transparent.FirstFor(4000, 2501), 3u);
}
