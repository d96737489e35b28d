/*
 * Puts stored light probes through streamed, byte-swapped and name-checked reads and checks what
 * arrives, then tests the rules for damaged data, realtime coefficients and probe-set lookups. The
 * fixture builds a sound probe object, a test alters it, and Reload writes it to bytes and reads
 * those into a second object to compare. A file-level counter registered with lightProbesChanged
 * shows how often an action raised the callback. That counter is shared, so it is set back to zero
 * right before the action being counted.
 */
#include "Runtime/Lighting/LightProbes.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

ORVEX_TEST_CLASS_REGISTRATION(RegisterLightmapClasses);

namespace lightprobes_tests
{
// A file-level counter, because the callback is registered as a plain function that carries no
// fixture pointer.
int s_Changes = 0;
void CountChange() { ++s_Changes; }

// The stored form of an occlusion entry with two slots per array.
struct TwoSlots
{
    dynamic_array<int32_t> lights{ kMemTempAlloc };
    dynamic_array<float> occlusion{ kMemTempAlloc };
    dynamic_array<int8_t> channels{ kMemTempAlloc };
    template<class TF>
    void Transfer(TF& t)
    {
        // The order lights, occlusion, channels has to match the order in which
        // LightProbeOcclusion reads its arrays from a stream.
        t.TransferSTLStyleArray(lights, "m_ProbeOcclusionLightIndex", "staticvector");
        t.TransferSTLStyleArray(occlusion, "m_Occlusion", "staticvector");
        t.TransferSTLStyleArray(channels, "m_OcclusionMaskChannel", "staticvector");
    }
};

class LightProbesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            // Swallows whatever EnsureObjectModel logs. The braces end this capture before the
            // test body opens its own.
            LogCapture quiet;
            EnsureObjectModel();
        }
        s_Changes = 0;
        GetGlobalCallbacks().lightProbesChanged.Register(&CountChange);
    }
    void TearDown() override
    {
        // Unregistered first, so nothing raised while the objects are destroyed reaches the
        // counter.
        GetGlobalCallbacks().lightProbesChanged.Unregister(&CountChange);
        // Objects are held by instance ID, not by pointer: an ID whose object a test has already
        // destroyed resolves to null and is skipped, so nothing is destroyed twice.
        for (int32_t id : m_Objects)
            if (Object* o = Object::IDToPointer(id))
                DestroyObjectHighLevel(o, true);
    }
    LightProbes* Make()
    {
        LightProbes* probes = Object::Produce<LightProbes>();
        m_Objects.push_back(probes->GetInstanceID());
        return probes;
    }
    // A 2 x 2 x 2 grid with one probe set, one outer cell, occlusion and a map entry.
    LightProbes* MakeSound()
    {
        LightProbes* probes = Make();
        probes->SetName("Baked probes");
        // The 2 counts cells per axis, which gives 3 x 3 x 3 = 27 probes. The sizes of 27 and the
        // out-of-range values 27 and 28 in the tests all follow from this.
        lightprobetest::MakeCubeGrid(*probes, 2);
        LightProbeData& data = probes->GetDataForWrite();
        // Hull rays are looked up by probe index, so one per position covers whichever corners the
        // outer cell names.
        data.m_Tetrahedralization.m_HullRays.resize_initialized(data.m_Positions.size(), Vector3f(0, 0, 1));
        // The empty braces zero the neighbours, so all four name tetrahedron 0, which is a valid
        // index; an uninitialized neighbour would make the sound data look damaged.
        Tetrahedron outer{};
        outer.indices[0] = 0, outer.indices[1] = 1, outer.indices[2] = 3, outer.indices[3] = -1;
        // Twelve different values, so that exchanged rows and columns show up: m[3] = 4 is row 0,
        // column 1.
        for (int i = 0; i < 12; ++i)
            outer.matrix.m[i] = static_cast<float>(i + 1);
        data.m_Tetrahedralization.m_Tetrahedra.push_back(outer);
        // Offset 0 with size 27 covers the probes exactly, and the map entry's 0 below is this
        // set's index in m_ProbeSets, not a probe offset.
        data.m_ProbeSets.push_back(ProbeSetIndex{ Hash128(1, 2), 0, 27 });
        data.m_NonTetrahedralizedProbeSetIndexMap.push_back(ProbeSetMapEntry{ Hash128(1, 2), 0 });
        probes->GetBakedLightOcclusionForWrite().resize_initialized(data.m_Positions.size(), LightProbeOcclusion());
        return probes;
    }
    // The probes read back from their streamed bytes with the given reader (0 streamed, 1
    // byte-swapped, 2 name-checked).
    LightProbes* Reload(LightProbes& source, int reader)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToVector(source, bytes, 0);
        TypeTree tree;
        // The type tree describes the layout of the bytes. The swap needs it to know how wide each
        // value is, and the name-checked read needs it to match fields.
        GenerateTypeTree(source, tree, 0);
        if (reader == 1)
        {
            std::vector<uint8_t> swapped(bytes.begin(), bytes.end());
            size_t at = 0;
            transfertest::SwapStreamedBytes(tree.Root(), swapped, at);
            bytes.assign(swapped.begin(), swapped.end());
        }
        LightProbes* copy = Make();
        // Reset after the copy exists, so the counter holds only what the read itself raises.
        s_Changes = 0;
        if (reader == 2)
        {
            MemoryCacheReader cache(bytes);
            ReadObjectSafe(*copy, tree, cache, 0, bytes.size(), 0);
        }
        else
            ReadObjectFromVector(*copy, bytes, 0, reader == 1);
        return copy;
    }
    std::vector<int32_t> m_Objects;
};
} // namespace lightprobes_tests

using namespace lightprobes_tests;

TEST_F(LightProbesTest, EveryReaderKeepsTheDataAndTheColumnOrderOfTheMatrices)
{
    LightProbes* source = MakeSound();
    // The last of the probe's 27 floats (9 for each of 3 colour channels), so a read that stops
    // short is noticed.
    source->GetBakedCoefficientsForWrite()[5].sh[26] = 0.75f;
    LightProbeOcclusion& occlusion = source->GetBakedLightOcclusionForWrite()[3];
    // Only slot 1 is changed; slot 0 keeps its defaults and shows below that neighbouring slots
    // are not mixed up.
    occlusion.m_ProbeOcclusionLightIndex[1] = 7;
    occlusion.m_Occlusion[1] = 0.25f;
    occlusion.m_OcclusionMaskChannel[1] = 2;
    for (int reader = 0; reader < 3; ++reader)
    {
        SCOPED_TRACE(reader);
        LogCapture log;
        LightProbes* copy = Reload(*source, reader);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(s_Changes, 1); // one per transfer pass
        const LightProbeData& a = source->GetData();
        const LightProbeData& b = copy->GetData();
        ASSERT_EQ(b.GetTetrahedronCount(), a.GetTetrahedronCount());
        ASSERT_EQ(b.GetProbeCount(), 27u);
        // MakeSound appends the outer cell last, so the last tetrahedron is the one with the
        // numbered matrix.
        const Tetrahedron& outer = b.m_Tetrahedralization.m_Tetrahedra[a.GetTetrahedronCount() - 1];
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(outer.matrix.m[i], static_cast<float>(i + 1));
        EXPECT_EQ(outer.indices[3], -1);
        EXPECT_EQ(copy->GetBakedCoefficients()[5].sh[26], 0.75f);
        const LightProbeOcclusion& o = copy->GetBakedLightOcclusion()[3];
        EXPECT_EQ(o.m_ProbeOcclusionLightIndex[1], 7);
        EXPECT_EQ(o.m_Occlusion[1], 0.25f);
        EXPECT_EQ(o.m_OcclusionMaskChannel[1], 2);
        EXPECT_EQ(o.m_OcclusionMaskChannel[0], -1);
        int32_t offset = 0, size = 0;
        copy->FindNonTetrahedralizedProbeSet(Hash128(1, 2), offset, size);
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(size, 27);
    }
    // The stream holds row 0 first: e00 e01 e02 e03 are memory floats 0, 3, 6, 9.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*source, bytes, 0);
    // With m[i] = i + 1, floats 0, 3, 6 and 9 hold 1, 4, 7 and 10. A matrix stored in memory order
    // would begin 1, 2, 3, 4 instead.
    const float expected[4] = { 1, 4, 7, 10 };
    bool found = false;
    // Moves on by one float at a time and stops while 16 bytes remain, so memcmp stays inside the
    // buffer.
    for (size_t at = 0; at + 16 <= bytes.size() && !found; at += 4)
        found = std::memcmp(bytes.data() + at, expected, 16) == 0;
    EXPECT_TRUE(found);
}

TEST_F(LightProbesTest, AnOcclusionOfTwoSlotsReadsTwoGivenAndTwoDefaultSlotsAndWritesFour)
{
    TwoSlots stored;
    stored.lights.push_back(3);
    stored.lights.push_back(4);
    stored.occlusion.push_back(0.5f);
    stored.occlusion.push_back(0.25f);
    stored.channels.push_back(int8_t(1));
    stored.channels.push_back(int8_t(0));
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
    LightProbeOcclusion read;
    transfertest::ReadStreamed<StreamedReadTransfer>(bytes, read);
    EXPECT_EQ(read.m_ProbeOcclusionLightIndex[1], 4);
    // Slots 2 and 3 were not in the stream and must hold the unused values (-1, 1.0, -1).
    EXPECT_EQ(read.m_ProbeOcclusionLightIndex[2], -1);
    EXPECT_EQ(read.m_Occlusion[0], 0.5f);
    EXPECT_EQ(read.m_Occlusion[3], 1.0f);
    EXPECT_EQ(read.m_OcclusionMaskChannel[1], 0);
    EXPECT_EQ(read.m_OcclusionMaskChannel[2], -1);

    // TwoSlots has growable arrays, so reading into it reveals how many entries were really
    // stored; the fixed four slots of LightProbeOcclusion could not show that.
    TwoSlots back;
    transfertest::ReadStreamed<StreamedReadTransfer>(transfertest::WriteStreamed(read), back);
    EXPECT_EQ(back.lights.size(), 4u);
    EXPECT_EQ(back.occlusion.size(), 4u);
    ASSERT_EQ(back.channels.size(), 4u);
    EXPECT_EQ(back.channels[3], -1);
}

// Damaged data: job threads would read outside the arrays, so a read keeps the probes and drops
// the tetrahedra, naming the object.
TEST_F(LightProbesTest, DamagedDataIsKeptWithoutTetrahedraAfterEveryReader)
{
    // Each damage breaks one rule in otherwise sound data, and why is a piece of text the message
    // must contain. The values sit just past the limit where they can: probes run from 0 to 26, so
    // corner 27 is outside; offset 0 with size 28 passes the end by one; and with a single probe
    // set, map index 1 names none.
    struct Case
    {
        const char* name;
        std::function<void(LightProbes&)> damage;
        const char* why;
    } cases[] = {
        { "neighbour past the end", [](LightProbes& p) { p.GetDataForWrite().m_Tetrahedralization.m_Tetrahedra[4].neighbors[2] = 500; },
          "neighbour index" },
        { "negative neighbour", [](LightProbes& p) { p.GetDataForWrite().m_Tetrahedralization.m_Tetrahedra[0].neighbors[0] = -1; },
          "neighbour index" },
        { "corner past the positions", [](LightProbes& p) { p.GetDataForWrite().m_Tetrahedralization.m_Tetrahedra[1].indices[3] = 27; },
          "corner index" },
        { "negative first corner", [](LightProbes& p) { p.GetDataForWrite().m_Tetrahedralization.m_Tetrahedra[1].indices[0] = -2; },
          "corner index" },
        { "outer cell without hull rays", [](LightProbes& p) { p.GetDataForWrite().m_Tetrahedralization.m_HullRays.resize_uninitialized(2); },
          "hull ray" },
        { "coefficients short", [](LightProbes& p) { p.GetBakedCoefficientsForWrite().pop_back(); }, "baked coefficients" },
        { "occlusion short", [](LightProbes& p) { p.GetBakedLightOcclusionForWrite().pop_back(); }, "light occlusion" },
        { "probe set past the positions", [](LightProbes& p) { p.GetDataForWrite().m_ProbeSets[0].m_Size = 28; }, "probe set outside" },
        { "map entry naming no set", [](LightProbes& p) { p.GetDataForWrite().m_NonTetrahedralizedProbeSetIndexMap[0].second = 1; },
          "names no probe set" },
    };
    for (const Case& c : cases)
        for (int reader = 0; reader < 3; ++reader)
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(reader);
            // A new source for every case and reader, so damages never add up.
            LightProbes* source = MakeSound();
            c.damage(*source);
            LogCapture log;
            LightProbes* copy = Reload(*source, reader);
            // Exactly one message per damaged read. This is an ASSERT because the lines below
            // index the first entry.
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_NE(log.Entries()[0].message.find("'Baked probes'"), std::string::npos) << log.Entries()[0].message;
            EXPECT_NE(log.Entries()[0].message.find(c.why), std::string::npos) << log.Entries()[0].message;
            // Source and copy share the name 'Baked probes', so only the instance ID proves that
            // the message belongs to the object being read.
            EXPECT_EQ(log.Entries()[0].instanceID, copy->GetInstanceID());
            EXPECT_EQ(copy->GetData().GetTetrahedronCount(), 0u);
            EXPECT_EQ(copy->GetData().GetProbeCount(), source->GetData().GetProbeCount());
        }
    // Only the fourth corner may be negative, and an empty occlusion array is sound.
    LightProbes* sound = MakeSound();
    // Zero occlusion entries are accepted, whereas 26 for 27 probes, as in the case above, count
    // as damage.
    sound->GetBakedLightOcclusionForWrite().clear();
    EXPECT_TRUE(sound->CheckAndRepair());
}

TEST_F(LightProbesTest, RealtimeCoefficientsNeedOneEntryPerProbeAndRemovalIsAlwaysAccepted)
{
    LightProbes* empty = Make();
    dynamic_array<SphericalHarmonicsL2> none(kMemTempAlloc), three(3, kMemTempAlloc);
    // Three entries for zero probes: ignored, and no change is raised.
    empty->SetRealtimeCoefficients(&three);
    EXPECT_EQ(empty->GetRealtimeCoefficients(), nullptr);
    EXPECT_EQ(s_Changes, 0);
    // Zero entries do match zero probes, so even an empty array is installed.
    empty->SetRealtimeCoefficients(&none);
    EXPECT_EQ(empty->GetRealtimeCoefficients(), &none);

    LightProbes* probes = MakeSound();
    dynamic_array<SphericalHarmonicsL2> matching(27, kMemTempAlloc);
    s_Changes = 0;
    probes->SetRealtimeCoefficients(&matching);
    probes->SetRealtimeCoefficients(&three); // refused: the previous array stays
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &matching);
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    // One change for installing the matching array and one for removing it; the refused array
    // raises none.
    EXPECT_EQ(s_Changes, 2);
}

TEST_F(LightProbesTest, ProbeSetLookupsOrderByTheFirstWordThenTheSecond)
{
    LightProbes* probes = MakeSound();
    LightProbeData& data = probes->GetDataForWrite();
    data.m_ProbeSets.clear();
    // Added out of order. Sorted by first word, then second, the hashes are (1, 99), (5, 3), (5,
    // 9), which gives the offsets 0, 20, 10. The 99 must not push its set to the end.
    data.m_ProbeSets.push_back(ProbeSetIndex{ Hash128(5, 9), 10, 2 });
    data.m_ProbeSets.push_back(ProbeSetIndex{ Hash128(5, 3), 20, 3 });
    data.m_ProbeSets.push_back(ProbeSetIndex{ Hash128(1, 99), 0, 4 });
    ProbeSetLookup table(kMemTempAlloc);
    BuildProbeSetLookup(data, table);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].value.m_Offset, 0);
    EXPECT_EQ(table[1].value.m_Offset, 20);
    EXPECT_EQ(table[2].value.m_Offset, 10);
    EXPECT_EQ(FindProbeSetOffset(table, Hash128(5, 3)), 20);
    // (5, 4) falls between two entries and (6, 0) after the last one, so a search that returns the
    // nearest position without comparing the key fails here.
    EXPECT_EQ(FindProbeSetOffset(table, Hash128(5, 4)), -1);
    EXPECT_EQ(FindProbeSetOffset(table, Hash128(6, 0)), -1);

    data.m_NonTetrahedralizedProbeSetIndexMap.clear();
    // The map leads to index 1 of m_ProbeSets, the set with offset 20 and size 3.
    data.m_NonTetrahedralizedProbeSetIndexMap.push_back(ProbeSetMapEntry{ Hash128(5, 3), 1 });
    int32_t offset = 0, size = 0;
    probes->FindNonTetrahedralizedProbeSet(Hash128(5, 3), offset, size);
    EXPECT_EQ(offset, 20);
    EXPECT_EQ(size, 3);
    // This hash has a probe set but no map entry. The result must be (-1, 0), replacing the 20 and
    // 3 left in the variables by the previous call.
    probes->FindNonTetrahedralizedProbeSet(Hash128(5, 9), offset, size);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(size, 0);
}
