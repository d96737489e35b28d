// The choice of a renderer's two reflection probes and their blend factor, over probe arrays
// built in the test, and the per-node blend on job workers.
#include "Runtime/Lighting/ReflectionProbeBlending.h"

#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace reflectionblendingtests
{
// Feeds hand-made probe boxes and renderer boxes to the blending functions and compares the
// returned records with results worked out by hand. ProbeArrays turns a short list of Probe
// entries into the parallel bounds and data arrays that the functions take, and MakeDefault
// supplies the record for slots that no probe claims. Texture IDs carry a probe's identity through
// a call: 100 and up name a probe by index, 900 marks the default. The last test uses one-by-one
// results as the reference for the job version, so the earlier tests are what tie both to known
// numbers.
constexpr TextureID kDefaultTexture = 900;

// AABB takes a centre and half sizes, so the corners are converted: (0, -5, -5) to (5, 5, 5) gives
// centre (2.5, 0, 0) and extents (2.5, 5, 5).
AABB Box(const Vector3f& min, const Vector3f& max) { return AABB((min + max) * 0.5f, (max - min) * 0.5f); }

// Stays an aggregate, so a case can write the box alone and leave importance at 1 and box
// projection off.
struct Probe
{
    AABB box;
    int32_t importance = 1;
    bool boxProjection = false;
};

ReflectionProbeBlendData MakeDefault()
{
    // The blend factor stays 0 from this initialisation and both slots are filled alike, the same
    // shape RebuildProbeData gives the manager's own default record.
    ReflectionProbeBlendData data{};
    const float inf = std::numeric_limits<float>::infinity();
    for (ReflectionProbeBlendSlot& slot : data.slots)
    {
        slot.boxExtents = Vector3f(inf, inf, inf);
        slot.textureID = kDefaultTexture;
        slot.hdr[0] = 1.0f;
    }
    return data;
}

// Probe i shows texture 100 + i and sits at (i, 0, 0).
struct ProbeArrays
{
    std::vector<AABB> bounds;
    std::vector<ReflectionProbeData> data;

    explicit ProbeArrays(const std::vector<Probe>& probes)
    {
        for (size_t i = 0; i < probes.size(); ++i)
        {
            bounds.push_back(probes[i].box);
            ReflectionProbeData d;
            d.textureID = static_cast<TextureID>(100 + i);
            d.importance = probes[i].importance;
            d.boxProjection = probes[i].boxProjection ? 1 : 0;
            // The position comes from the index and not from the box, so a slot that mixed up its
            // position and its box centre would show in the checks.
            d.localMatrix.SetTranslate(Vector3f(static_cast<float>(i), 0, 0));
            data.push_back(d);
        }
    }
};
} // namespace reflectionblendingtests

using namespace reflectionblendingtests;

TEST(ReflectionProbeBlending, SelectionAndBlendFactorRules)
{
    const AABB unit = Box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)); // volume 8
    // As large as unit but long and thin, so two boxes that meet at x = -2 cut it into overlaps of
    // 2 and 6.
    const AABB bar = Box(Vector3f(-4, -0.5f, -0.5f), Vector3f(4, 0.5f, 0.5f)); // volume 8
    struct Case
    {
        const char* rule;
        std::vector<Probe> probes;
        AABB renderer;
        uint32_t usage;
        // -1 stands for no anchor.
        int32_t forcedIndex;
        TextureID slot0, slot1;
        // The share of slot 0; slot 1 gets the rest. V in the rule texts is the renderer's volume,
        // 8 for both renderer boxes.
        float factor;
    };
    // Two cases traced: with box 1 inside box 0, slot 0 holds the outer box with overlap 8 and
    // slot 1 the inner one with overlap 4, so the factor is 1 - 4 / 8 = 0.5. With three probes the
    // renderer ends at x = 1, so boxes starting at 0.75, 0.5 and 0 overlap it by 1, 2 and 4; the
    // last two win.
    const Case cases[] = {
        { "no probe data: the default record", {}, unit, kReflectionProbesBlend, -1, kDefaultTexture, kDefaultTexture, 0.0f },
        { "no probe overlaps: the default record", { { Box(Vector3f(5, 5, 5), Vector3f(6, 6, 6)) } }, unit, kReflectionProbesBlend, -1, kDefaultTexture,
          kDefaultTexture, 0.0f },
        // Overlaps 2 and 6: the larger overlap comes first, so its share is 6 / (6 + 2).
        { "equal importance, neither inside the other: w0 / (w0 + w1)",
          { { Box(Vector3f(-8, -1, -1), Vector3f(-2, 1, 1)) }, { Box(Vector3f(-2, -1, -1), Vector3f(10, 1, 1)) } }, bar, kReflectionProbesBlend, -1, 101, 100,
          0.75f },
        { "higher importance first whatever the overlap: w0 / V",
          { { Box(Vector3f(-8, -1, -1), Vector3f(-2, 1, 1)), 2 }, { Box(Vector3f(-2, -1, -1), Vector3f(10, 1, 1)), 1 } }, bar, kReflectionProbesBlend, -1,
          100, 101, 0.25f },
        // Equal overlaps (6 each): the nearer centre first; it lies inside the other box.
        { "equal importance, box 0 inside box 1: w0 / V",
          { { Box(Vector3f(-1, -1, -3), Vector3f(1, 1, 0.5f)) }, { Box(Vector3f(-1, -1, -1), Vector3f(1, 1, 0.5f)) } }, unit, kReflectionProbesBlend, -1, 101,
          100, 0.75f },
        { "equal importance, box 1 inside box 0: 1 - w1 / V",
          { { Box(Vector3f(-1, -1, 0), Vector3f(1, 1, 1)) }, { Box(Vector3f(-2, -2, -2), Vector3f(2, 2, 2)) } }, unit, kReflectionProbesBlend, -1, 101, 100,
          0.5f },
        { "one probe, usage 2: w0 / V towards the default", { { Box(Vector3f(0, -5, -5), Vector3f(5, 5, 5)) } }, unit, kReflectionProbesBlendWithSkybox, -1,
          100, kDefaultTexture, 0.5f },
        { "one probe, usage 1: that probe alone", { { Box(Vector3f(0, -5, -5), Vector3f(5, 5, 5)) } }, unit, kReflectionProbesBlend, -1, 100,
          kDefaultTexture, 1.0f },
        { "usage 3 keeps two slots but draws slot 0 only",
          { { Box(Vector3f(-8, -1, -1), Vector3f(-2, 1, 1)) }, { Box(Vector3f(-2, -1, -1), Vector3f(10, 1, 1)) } }, bar, kReflectionProbesSimple, -1, 101,
          100, 1.0f },
        { "an anchored probe alone, whatever overlaps",
          { { Box(Vector3f(-5, -5, -5), Vector3f(5, 5, 5)), 5 }, { Box(Vector3f(50, 50, 50), Vector3f(51, 51, 51)), 0 } }, unit, kReflectionProbesBlend, 1,
          101, kDefaultTexture, 1.0f },
        { "an anchor index past the data is not followed", { { Box(Vector3f(0, -5, -5), Vector3f(5, 5, 5)) } }, unit, kReflectionProbesBlendWithSkybox, 7,
          100, kDefaultTexture, 0.5f },
        { "the best two of three, met worst first",
          { { Box(Vector3f(0.75f, -1, -1), Vector3f(5, 2, 1)) }, { Box(Vector3f(0.5f, -2, -1), Vector3f(5, 1, 1)) },
            { Box(Vector3f(0, -1, -1), Vector3f(5, 1, 1)) } },
          unit, kReflectionProbesBlend, -1, 102, 101, 4.0f / 6.0f },
        // Equal overlaps, nothing inside anything: the centre nearer the renderer's first.
        { "equal overlaps: the nearer centre first",
          { { Box(Vector3f(-1, -1, -1), Vector3f(1, 1, 9)) }, { Box(Vector3f(-1, -1, -3), Vector3f(1, 1, 1)) } }, unit, kReflectionProbesBlend, -1, 101, 100,
          0.5f },
    };
    const ReflectionProbeBlendData defaults = MakeDefault();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rule);
        const ProbeArrays arrays(c.probes);
        // An anchored case passes 0 as the forced importance; the others pass -1 for both index
        // and importance.
        const ReflectionProbeBlendData out = SelectAndBlendReflectionProbes(arrays.bounds.data(), arrays.data.data(), arrays.data.size(), defaults, c.renderer,
                                                                            c.forcedIndex, c.forcedIndex >= 0 ? 0 : -1, c.usage);
        EXPECT_EQ(out.slots[0].textureID, c.slot0);
        EXPECT_EQ(out.slots[1].textureID, c.slot1);
        EXPECT_NEAR(out.blendFactor, c.factor, 1e-6f);
        // A texture leads back to its probe, 102 to index 2. The upper bound leaves out 900, which
        // has no entry in c.probes.
        for (const ReflectionProbeBlendSlot& slot : out.slots)
            if (slot.textureID >= 100 && slot.textureID < 100 + static_cast<TextureID>(c.probes.size()))
            {
                const size_t i = static_cast<size_t>(slot.textureID - 100);
                EXPECT_EQ(slot.boxCentre, c.probes[i].box.m_Center) << "the slot shows its own probe's box";
                EXPECT_EQ(slot.position, Vector3f(static_cast<float>(i), 0, 0)) << "and its position";
            }
    }
}

TEST(ReflectionProbeBlending, BoxProjectionGrowsTheSlotBoxOverTheRenderer)
{
    // Both probes must overlap the renderer for both slots to be filled: probe 0 does so by 1 * 2
    // * 2 = 4, probe 1 by 1.5 * 2 * 2 = 6.
    const ProbeArrays arrays({ { Box(Vector3f(0, -5, -5), Vector3f(5, 5, 5)), 1, true }, { Box(Vector3f(-3, -5, -5), Vector3f(0.5f, 5, 5)), 1, false } });
    const AABB renderer = Box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    const ReflectionProbeBlendData out =
        SelectAndBlendReflectionProbes(arrays.bounds.data(), arrays.data.data(), 2, MakeDefault(), renderer, -1, -1, kReflectionProbesBlend);
    // The slots are found by texture, so this test does not depend on their order. If slot 0 is
    // not probe 0, slot 1 is taken, and the ASSERT below stops the test if that is not probe 0
    // either.
    const ReflectionProbeBlendSlot& projected = out.slots[0].textureID == 100 ? out.slots[0] : out.slots[1];
    const ReflectionProbeBlendSlot& plain = out.slots[0].textureID == 100 ? out.slots[1] : out.slots[0];
    ASSERT_EQ(projected.textureID, 100);
    EXPECT_EQ(projected.boxProjection, 1.0f);
    EXPECT_EQ(projected.boxCentre, Vector3f(2, 0, 0)) << "x from -1 (the renderer) to 5 (the probe)";
    // The box grows on x alone, to half of 6; on y and z the probe's -5 to 5 already holds the
    // renderer.
    EXPECT_EQ(projected.boxExtents, Vector3f(3, 5, 5));
    // Probe 1 ends at x = 0.5, short of the renderer's 1, so growing it by mistake would move its
    // centre from -1.25 to -1.
    EXPECT_EQ(plain.boxCentre, arrays.bounds[1].m_Center) << "without box projection the box stays";
    EXPECT_EQ(plain.boxProjection, 0.0f);
}

TEST(ReflectionProbeBlending, OverlapVolumeAndUsageOff)
{
    // The boxes are a whole unit apart on x; the negative result tells a miss from a contact.
    EXPECT_EQ(ProbeOverlapVolume(Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), Box(Vector3f(2, 0, 0), Vector3f(3, 1, 1))), -1.0f);
    EXPECT_FLOAT_EQ(ProbeOverlapVolume(Box(Vector3f(0, 0, 0), Vector3f(2, 2, 2)), Box(Vector3f(1, 1, 1), Vector3f(5, 5, 5))), 1.0f);
    // A shared face has no thickness, so the plain product would be 0; a small positive value
    // keeps contact counted as overlap.
    EXPECT_FLOAT_EQ(ProbeOverlapVolume(Box(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), Box(Vector3f(1, 0, 0), Vector3f(2, 1, 1))), 0.00001f)
        << "touching boxes overlap by the smallest volume";

    // The probe encloses the renderer, so it would be picked if the usage did not rule it out.
    const ProbeArrays arrays({ { Box(Vector3f(-5, -5, -5), Vector3f(5, 5, 5)) } });
    RenderNode node{};
    node.probeSamplingBounds = Box(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    node.anchorProbeIndex = -1;
    node.data.SetReflectionProbeUsage(kReflectionProbesOff);
    const ReflectionProbeBlendData defaults = MakeDefault();
    const ReflectionProbeBlendData off = GetReflectionProbeBlendData(arrays.bounds.data(), arrays.data.data(), 1, defaults, node);
    EXPECT_EQ(std::memcmp(&off, &defaults, sizeof(off)), 0) << "usage 0 takes the default record, probes or not";
    // Node and arrays stay as they were, so the usage alone must account for the different result.
    node.data.SetReflectionProbeUsage(kReflectionProbesBlend);
    EXPECT_EQ(GetReflectionProbeBlendData(arrays.bounds.data(), arrays.data.data(), 1, defaults, node).slots[0].textureID, 100);
}

TEST(ReflectionProbeBlending, NodesBlendedOnJobsMatchOneByOne)
{
    // A row of overlapping probes of two importances and a thousand renderers across them.
    std::vector<Probe> probes;
    // Centres are 4 apart and boxes 6 wide, so neighbours share 2 units: probe 0 ends at 3 and
    // probe 1 starts at 1.
    for (int i = 0; i < 24; ++i)
        probes.push_back({ Box(Vector3f(i * 4.0f - 3, -2, -2), Vector3f(i * 4.0f + 3, 2, 2)), i % 3 == 0 ? 2 : 1, i % 5 == 0 });
    const ProbeArrays arrays(probes);
    std::vector<RenderNode> nodes(1000);
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        RenderNode& node = nodes[n];
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        // Centres run from -5 to 94.9 over a row that spans -3 to 95. Node 1 covers -5.7 to -4.1
        // and meets no probe, so the default record is compared too.
        const float x = static_cast<float>(n) * 0.1f - 5.0f;
        node.probeSamplingBounds = AABB(Vector3f(x, 0, 0), Vector3f(0.5f + (n % 7) * 0.3f, 1, 1));
        node.data.SetReflectionProbeUsage(static_cast<uint32_t>(n % 4));
        // One node in 97 is anchored, for example node 97 to probe 97 % 24 = 1; the modulo keeps
        // the index within the 24 probes.
        node.anchorProbeIndex = n % 97 == 0 ? static_cast<int16_t>(n % 24) : -1;
        node.anchorProbeValue = 1;
    }
    const ReflectionProbeBlendData defaults = MakeDefault();
    // The reference is finished before the job queue scope opens, so it does not rest on the queue
    // under test.
    std::vector<ReflectionProbeBlendData> expected(nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n)
        expected[n] = GetReflectionProbeBlendData(arrays.bounds.data(), arrays.data.data(), arrays.data.size(), defaults, nodes[n]);

    jobtest::JobQueueScope jobs(4);
    std::vector<ReflectionProbeBlendData> out(nodes.size());
    BlendReflectionProbesForNodes(nodes.data(), nodes.size(), arrays.bounds.data(), arrays.data.data(), arrays.data.size(), defaults, out.data());
    // Results are matched by node index and byte for byte, with no tolerance: splitting the nodes
    // over jobs must change neither order nor rounding. ASSERT ends the test at the first
    // mismatch.
    for (size_t n = 0; n < nodes.size(); ++n)
        ASSERT_EQ(std::memcmp(&out[n], &expected[n], sizeof(ReflectionProbeBlendData)), 0) << "node " << n;
}
