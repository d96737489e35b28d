// The render loops' probe context over a grid of probes (red k0 is each probe's x, the
// occlusion of light 3 in channel 1 is x / 3): which nodes the probes light and which take the
// ambient probe, the blends of occlusion, and the proxy-volume built-ins.
#include "Runtime/Lighting/LightProbeContext.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/Lighting/LightProbeInterpolation.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace lightprobecontexttests
{
// Builds a new grid and context for each test. The context keeps a pointer to the probes, so
// occlusion or realtime data that a test changes after SetUp is seen without another Init.
class ProbeGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        probes = Object::Produce<LightProbes>();
        lightprobetest::MakeCubeGrid(*probes, 2);
        dynamic_array<LightProbeOcclusion>& occlusion = probes->GetBakedLightOcclusionForWrite();
        // Adds one entry per position, in the same order, because occlusion is looked up by probe
        // index. A probe at x = 1 stores 1/3 for light 3.
        for (const Vector3f& position : probes->GetData().m_Positions)
        {
            LightProbeOcclusion entry;
            entry.m_ProbeOcclusionLightIndex[0] = 3;
            entry.m_Occlusion[0] = position.x / 3.0f;
            entry.m_OcclusionMaskChannel[0] = 1;
            occlusion.push_back(entry);
        }
        ASSERT_TRUE(probes->CheckAndRepair());
        // Values from 100 to 126 cannot be mistaken for a blend of the grid's small x values, and
        // each coefficient differs, so a shifted copy would show.
        for (int i = 0; i < 27; ++i)
            ambient[i] = 100.0f + static_cast<float>(i);
        // Comes after the grid is filled and checked, since Init derives hasProbes and
        // hasTetrahedra from the counts at that moment.
        context.Init(ambient, probes, 0.5f);
    }
    void TearDown() override { DestroyObjectHighLevel(probes, true); }

    // Starts the walk at cell 0 and records a failure if no cell is found, but still returns the
    // sample, so the calling test goes on.
    LightProbeSample SampleAt(const Vector3f& p) const
    {
        LightProbeSample sample;
        EXPECT_TRUE(context.FindTetrahedron(p, 0, sample));
        return sample;
    }

    LightProbes* probes = nullptr;
    float ambient[27];
    LightProbeContext context;
};
} // namespace lightprobecontexttests

using namespace lightprobecontexttests;

TEST_F(ProbeGrid, NodesTheProbesDoNotReachTakeTheAmbientProbe)
{
    // The corners hold their own x as red k0 and the weights are linear in position, so a blend at
    // this point must give 1.25.
    const LightProbeSample inside = SampleAt(Vector3f(1.25f, 0.5f, 0.5f));
    struct Case
    {
        const char* what;
        std::function<void(RenderNode&)> set;
        bool probeLit;
    };
    // Each case changes one thing on a node that would otherwise be lit by the probes, so a wrong
    // result points to a single condition. The index 100000 passes the sign test and is stopped
    // only by the comparison with the tetrahedron count.
    const Case cases[] = {
        { "blend probes, a cell found", [](RenderNode&) {}, true },
        { "probes off", [](RenderNode& n) { n.data.SetLightProbeUsage(kLightProbeUsageOff); }, false },
        { "lightmapped", [](RenderNode& n) { n.data.lightmapIndex = 2; }, false },
        { "no cell found", [](RenderNode& n) { n.lightProbeSample.tetrahedronIndex = -1; }, false },
        { "a cell past the data", [](RenderNode& n) { n.lightProbeSample.tetrahedronIndex = 100000; }, false },
        { "a proxy volume samples its own texture", [](RenderNode& n) { n.data.SetLightProbeUsage(kLightProbeUsageProxyVolume); }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderNode node{};
        node.data.SetLightProbeUsage(kLightProbeUsageBlendProbes);
        node.data.lightmapIndex = kNoLightmap;
        node.lightProbeSample = inside;
        // Runs after the defaults are set, as it overrides one of them.
        c.set(node);
        float sh[27];
        context.GetNodeCoefficients(node, sh);
        if (c.probeLit)
        {
            EXPECT_NEAR(sh[0], 1.25f, 1e-4f) << "red k0 is the blend of the corners' x";
            EXPECT_EQ(sh[1], 0.0f);
        }
        else
            EXPECT_EQ(std::memcmp(sh, ambient, sizeof(sh)), 0);
    }

    // A scene without probes lights every node with the ambient probe.
    LightProbeContext none;
    // Null probes leave both flags false, while the ambient coefficients are still copied.
    none.Init(ambient, nullptr, 1.0f);
    EXPECT_FALSE(none.hasProbes);
    RenderNode node{};
    node.data.SetLightProbeUsage(kLightProbeUsageBlendProbes);
    node.data.lightmapIndex = kNoLightmap;
    // The sample has a valid cell of the grid, so the ambient result below comes from the context
    // having no probes and not from a bad sample.
    node.lightProbeSample = inside;
    LightProbeSample found;
    EXPECT_FALSE(none.FindTetrahedron(Vector3f(1, 1, 1), 0, found));
    EXPECT_EQ(found.tetrahedronIndex, -1);
    float sh[27];
    none.GetNodeCoefficients(node, sh);
    // A bytewise comparison is enough, because the ambient probe is copied and never computed.
    EXPECT_EQ(std::memcmp(sh, ambient, sizeof(sh)), 0);
}

TEST_F(ProbeGrid, RealtimeCoefficientsJoinScaledAndOcclusionBlendsPerChannel)
{
    // One realtime set per probe, each with 10 in the first coefficient. With the context's scale
    // of 0.5 this adds 5 to whatever is baked.
    dynamic_array<SphericalHarmonicsL2> realtime(kMemTempAlloc);
    for (size_t i = 0; i < probes->GetData().m_Positions.size(); ++i)
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.sh[0] = 10.0f;
        realtime.push_back(sh);
    }
    probes->SetRealtimeCoefficients(&realtime);
    float one[27];
    context.GetProbeCoefficients(4, one);
    EXPECT_FLOAT_EQ(one[0], probes->GetData().m_Positions[4].x + 5.0f) << "baked plus half the realtime set";
    // The index lies past both the baked and the realtime array, so neither adds to the zeroed
    // sum.
    context.GetProbeCoefficients(100000, one);
    EXPECT_EQ(one[0], 0.0f) << "a probe past the arrays is zero";
    // At x = 1.5 the baked blend is 1.5 and the occlusion of light 3 is 1.5 / 3 = 0.5. The
    // realtime part is the same at every probe, so blending leaves it at 5.
    const LightProbeSample sample = SampleAt(Vector3f(1.5f, 1.0f, 0.5f));
    float blended[27];
    context.GetInterpolatedCoefficients(sample, blended);
    EXPECT_NEAR(blended[0], 1.5f + 5.0f, 1e-4f);
    // Detaches the realtime set while the local array still exists. The occlusion checks that
    // follow do not use it.
    probes->SetRealtimeCoefficients(nullptr);

    // Starts at 0.25, which is neither the expected blend of 0.5 nor the fallback of 1, so a kept
    // value can be told from both.
    float occlusion[4] = { 0.25f, 0.25f, 0.25f, 0.25f };
    context.GetInterpolatedOcclusion(sample, occlusion);
    EXPECT_EQ(occlusion[0], 0.25f) << "a channel no probe writes keeps its value";
    EXPECT_NEAR(occlusion[1], 0.5f, 1e-5f);
    EXPECT_NEAR(context.GetLightOcclusion(sample, 3), 0.5f, 1e-5f);
    // No corner lists light 4, so each adds its weight times 1 and the result is the sum of the
    // weights.
    EXPECT_EQ(context.GetLightOcclusion(sample, 4), 1.0f) << "another light is not occluded";
    // A negative light index returns 1 before any slot is compared.
    EXPECT_EQ(context.GetLightOcclusion(sample, -1), 1.0f);
    EXPECT_NEAR(context.GetProbeLightOcclusion(2, 3), probes->GetData().m_Positions[2].x / 3.0f, 1e-6f);

    // Without a cell all four channels are overwritten with 1, unlike a channel that a valid cell
    // merely leaves unwritten.
    LightProbeSample nowhere;
    nowhere.tetrahedronIndex = -1;
    float untouched[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    context.GetInterpolatedOcclusion(nowhere, untouched);
    for (float v : untouched)
        EXPECT_EQ(v, 1.0f) << "without a cell everything is unoccluded";
}

// Every occlusion entry adds weight x occlusion to its channel: a corner without an entry on a
// channel adds nothing there, two entries on one channel add up, and a channel no entry touches
// keeps the caller's value (1 in the per-object blend).
TEST_F(ProbeGrid, OcclusionAddsEveryEntrysWeightedShareToItsChannel)
{
    // Replaces the entries made in SetUp through the probes themselves; the context reads them
    // from there on its next query.
    dynamic_array<LightProbeOcclusion>& occlusion = probes->GetBakedLightOcclusionForWrite();
    for (size_t i = 0; i < occlusion.size(); ++i)
    {
        LightProbeOcclusion entry;
        // Channel 0 only on even probes; channel 2 twice on every probe; channels 1 and 3 never.
        if (i % 2 == 0)
        {
            entry.m_ProbeOcclusionLightIndex[0] = 5;
            entry.m_Occlusion[0] = 0.2f;
            entry.m_OcclusionMaskChannel[0] = 0;
        }
        entry.m_ProbeOcclusionLightIndex[1] = 6;
        entry.m_Occlusion[1] = 0.1f;
        entry.m_OcclusionMaskChannel[1] = 2;
        entry.m_ProbeOcclusionLightIndex[2] = 7;
        entry.m_Occlusion[2] = 0.3f;
        entry.m_OcclusionMaskChannel[2] = 2;
        // The whole entry is replaced, so the light 3 value in channel 1 is gone and that channel
        // counts as unwritten below.
        occlusion[i] = entry;
    }
    const LightProbeSample sample = SampleAt(Vector3f(0.7f, 0.4f, 0.2f));
    const Tetrahedron& cell = probes->GetData().m_Tetrahedralization.m_Tetrahedra[sample.tetrahedronIndex];
    // Adds up the weights of even and odd probes separately, since only even ones have a channel 0
    // entry. The sums give the expected values without fixing which cell the walk finds.
    float even = 0.0f, odd = 0.0f;
    for (int corner = 0; corner < 4; ++corner)
        (cell.indices[corner] % 2 == 0 ? even : odd) += sample.weights[corner];
    // With nearly all the weight on one side, the channel 0 check could not show whether odd
    // corners are left out, so both shares must be noticeable.
    ASSERT_GT(even, 0.05f);
    ASSERT_GT(odd, 0.05f) << "the cell mixes probes with and without a channel 0 entry";

    float value[4] = { 0.25f, 0.25f, 0.25f, 0.25f };
    context.GetInterpolatedOcclusion(sample, value);
    // The share is not divided by the weight that took part: with 0.6 on even corners the channel
    // is 0.12, not 0.2.
    EXPECT_NEAR(value[0], even * 0.2f, 1e-5f) << "odd corners add nothing";
    EXPECT_EQ(value[1], 0.25f);
    // Both slots write channel 2, so each corner brings 0.1 + 0.3 = 0.4 times its weight.
    EXPECT_NEAR(value[2], (even + odd) * 0.4f, 1e-5f) << "both entries add up";
    EXPECT_EQ(value[3], 0.25f);

    // Calls the blend directly: it returns 1 in the channels without an entry, where the context's
    // method above kept 0.25.
    float blended[4];
    BlendLightProbeOcclusion(*probes, sample, blended);
    EXPECT_NEAR(blended[0], even * 0.2f, 1e-5f);
    EXPECT_EQ(blended[1], 1.0f);
    EXPECT_NEAR(blended[2], (even + odd) * 0.4f, 1e-5f);
    EXPECT_EQ(blended[3], 1.0f);
}

// Fills a volume record, passes it to SetupProbeVolumeShaderParams and reads the built-in values
// back from the counting device.
TEST(ProbeVolumeShaderParams, TheRecordBecomesTheVolumeBuiltins)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    gfxtest::CountingGfxDevice device;
    // Looks a vector up by name and returns its current value on the device. It uses EXPECT
    // because a failing ASSERT returns without a value, which a lambda with a result cannot do.
    auto vector = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return device.GetBuiltinParamValues().GetVector(index);
    };
    // Looked up once before the loop, with ASSERT because both are used as indices below.
    int matrix = -1, texture = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("orvex_ProbeVolumeWorldToObject", &matrix));
    ASSERT_TRUE(FindBuiltinTextureParam("orvex_ProbeVolumeSH", &texture));
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        Vector3f centre, extent;
        bool enabled, local;
        float sizeInv[3];
    };
    // The inverse size is 1 over twice the extent: extents 0.5, 1 and 2 give sizes 1, 2 and 4,
    // hence 1, 0.5 and 0.25. With the manager off or a nearly empty box it is 1, so a depth of
    // 0.000002 does not become 500000. An infinite box gives 0.
    const Case cases[] = {
        { "a volume in use", Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2), true, true, { 1.0f, 0.5f, 0.25f } },
        { "the manager off", Vector3f(1, 2, 3), Vector3f(0.5f, 1, 2), false, true, { 1, 1, 1 } },
        { "an empty box", Vector3f(1, 2, 3), Vector3f(0, 0, 0.000001f), true, false, { 1, 1, 1 } },
        { "the default record's infinite box", Vector3f(0, 0, 0), Vector3f(inf, inf, inf), true, true, { 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LightProbeProxyVolumeRenderData record;
        record.texture = 77;
        record.texelWidth = 0.125f;
        record.boxCentre = c.centre;
        record.boxExtent = c.extent;
        record.worldToVolume.SetTranslate(Vector3f(4, 5, 6));
        record.localSpace = c.local;
        SetupProbeVolumeShaderParams(device, record, c.enabled);
        const float* min = vector("orvex_ProbeVolumeMin");
        // The corner is expected even with the manager off. For the infinite box both sides are
        // minus infinity, which compare equal.
        EXPECT_EQ(min[0], c.centre.x - c.extent.x);
        EXPECT_EQ(min[3], 0.0f);
        const float* sizeInv = vector("orvex_ProbeVolumeSizeInv");
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(sizeInv[i], c.sizeInv[i]) << i;
        const float* params = vector("orvex_ProbeVolumeParams");
        // The first component carries the enabled flag and the second the local-space flag, so a
        // volume that is off still reports its space.
        EXPECT_EQ(params[0], c.enabled ? 1.0f : 0.0f);
        EXPECT_EQ(params[1], c.local ? 1.0f : 0.0f);
        EXPECT_EQ(params[2], 0.125f);
        // The translation set on the record must arrive unchanged, in all cases including the
        // disabled one.
        EXPECT_EQ(device.GetBuiltinParamValues().GetMatrix(matrix).GetPosition(), Vector3f(4, 5, 6));
        EXPECT_EQ(device.GetBuiltinParamValues().textures[texture].textureID, 77);
        EXPECT_EQ(device.GetBuiltinParamValues().textures[texture].dimension, kTexDim3D);
    }
}
