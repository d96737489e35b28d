// The heightmap: sampling (interpolated heights, Sobel normals, heights across linked
// neighbours), the per-patch tables and bounds, patch vertices and the physics height field.
#include "Runtime/Terrain/Heightmap.h"

#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace heightmaptests
{
using namespace terraintest;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainTestClasses);

// Recomputes the local height straight from the raw sample, so the expected values do not depend
// on GetHeight. A raw 16383 with scale.y 50 gives 25.
float H(const Heightmap& h, int32_t x, int32_t z) { return float(h.GetRawHeight(x, z)) * h.GetScale().y / 32766.0f; }

// A physics module that records the height fields it is asked for.
struct RecordingPhysics : PhysicsModule
{
    std::vector<HeightFieldDescription> made;
    // One copy of the sample words per call, taken while CreateHeightField runs, so the checks do
    // not depend on how long the caller keeps its buffer.
    std::vector<std::vector<uint32_t>> words;
    int released = 0;
    void* CreateHeightField(const HeightFieldDescription& description) override
    {
        made.push_back(description);
        const uint32_t* w = static_cast<const uint32_t*>(description.samples);
        // Reads the samples as tightly packed 32-bit words, rows times columns of them; this holds
        // only for a sampleStride of 4, which the height field test checks.
        words.emplace_back(w, w + size_t(description.rows) * size_t(description.columns));
        return &made; // any non-null handle
    }
    // Counts releases whatever handle is passed, since CreateHeightField hands out the same
    // address for every height field.
    void ReleaseKitObject(void*) override { ++released; }
};

// Installs the recording module for one test. The member initialiser of previous runs before the
// constructor body, so it captures the module that was set before. The destructor body runs before
// the physics member is destroyed, so the global pointer does not outlive its target.
struct PhysicsScope
{
    PhysicsModule* previous = GetPhysicsModule();
    RecordingPhysics physics;
    PhysicsScope() { SetPhysicsModule(&physics); }
    ~PhysicsScope()
    {
        SetPhysicsModule(previous);
        // The allocator hook is static and would outlive the test. Clearing it here also covers a
        // test that leaves early through a failed ASSERT.
        Heightmap::SetPhysicsBufferAllocator(nullptr);
    }
};

void* RefuseBuffer(size_t) { return nullptr; }
} // namespace heightmaptests

using namespace heightmaptests;

TEST(Heightmap, InterpolatedHeightsSplitEachCellAlongItsDiagonal)
{
    Heightmap h(nullptr);
    // The (x * z) % 5 term bends the cells so that the choice of diagonal shows. In cell (3, 5)
    // the raw corners are 3185, 4185, 4122 and 5422; the centre is 4303.5 on the (x0, z0)-(x1, z1)
    // diagonal but 4153.5 on the other, about 0.046 apart at scale.y 10, far above the tolerance
    // of 1e-4.
    FillHeightmap(h, 0, Vector3f(1, 10, 1), [](int32_t x, int32_t z) { return int16_t(x * 1000 + z * 37 + (x * z) % 5 * 300); });
    struct Case
    {
        const char* name;
        // Normalised over the 16 cells of a level 0 map: u = 3.75 / 16 lands in cell 3 with tx =
        // 0.75.
        float u, v;
        float expected;
    };
    const float h00 = H(h, 3, 5), h10 = H(h, 4, 5), h01 = H(h, 3, 6), h11 = H(h, 4, 6);
    const Case cases[] = {
        { "the far corner is the last sample", 1.0f, 1.0f, H(h, 16, 16) },
        { "the middle is sample (8, 8)", 0.5f, 0.5f, H(h, 8, 8) },
        { "tx > tz: along x first", (3 + 0.75f) / 16, (5 + 0.25f) / 16, h00 + 0.75f * (h10 - h00) + 0.25f * (h11 - h10) },
        { "tx < tz: along z first", (3 + 0.25f) / 16, (5 + 0.75f) / 16, h00 + 0.75f * (h01 - h00) + 0.25f * (h11 - h01) },
        { "tx == tz: on the diagonal", (3 + 0.5f) / 16, (5 + 0.5f) / 16, h00 + 0.5f * (h11 - h00) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.expected, h.GetInterpolatedHeight(c.u, c.v), 1e-4f);
    }
}

TEST(Heightmap, NormalsAndBoundsOfFlatAndSlopedPatches)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        SampleFunction sample;
        // The expected Sobel sum along x. The weights 1, 2, 1 across a distance of two samples
        // make it 8 times the height step per sample, divided by scale.x; the steep case gives
        // about 263.7.
        float gx;
    };
    const Case cases[] = {
        { "flat", Vector3f(1, 1, 1), [](int32_t, int32_t) { return int16_t(500); }, 0.0f },
        { "one sample unit per step along x", Vector3f(2, 100, 3), [](int32_t x, int32_t) { return int16_t(x); }, 8.0f * 100.0f / (32766.0f * 2.0f) },
        { "steep along x", Vector3f(0.5f, 600, 3), [](int32_t x, int32_t) { return int16_t(x * 900); }, 8.0f * 900.0f * 600.0f / (32766.0f * 0.5f) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Heightmap h(nullptr);
        FillHeightmap(h, 1, c.scale, c.sample);
        // An inner sample of the 33 x 33 map, so no neighbour is clamped and the full Sobel sum
        // applies.
        const Vector3f n = h.ComputeNormal(10, 7);
        EXPECT_NEAR(1.0f, Magnitude(n), 1e-5f);
        // The ratio n.x / n.y cancels the normalisation and leaves the slope, which times 8 is the
        // Sobel sum. The absolute part of the tolerance is needed for the flat case, where the
        // relative part is zero.
        EXPECT_NEAR(c.gx, -n.x * 8.0f / n.y, std::fabs(c.gx) * 1e-4f + 1e-6f);
        EXPECT_NEAR(0.0f, n.z, 1e-6f);
        // With equal minimum and maximum the y extent would be 0, so the bounds fall back to their
        // floor of 0.0001 at both levels.
        if (c.gx == 0.0f)
        {
            EXPECT_EQ(1.0f, n.y);
            for (int32_t level = 0; level <= 1; ++level)
                EXPECT_FLOAT_EQ(0.0001f, h.GetPatchBounds(0, 0, level).m_Extent.y);
            EXPECT_EQ(0.0f, h.GetPrecomputedError(0, 0, 1));
        }
    }
}

// Patch bounds read the extremes table; the coarse error is the largest deviation from the
// coarse cells, in world units.
TEST(Heightmap, PatchTablesFollowTheSamplesOfTheRegionRecomputed)
{
    Heightmap h(nullptr);
    FillHeightmap(h, 1, Vector3f(2, 50, 4));
    EXPECT_EQ(0.0f, h.GetPrecomputedError(0, 0, 1));
    // A bump off the coarse grid in patch (1, 0) of level 0.
    h.GetHeights()[size_t(21) * 33 + 3] = 16383;
    // Writing through GetHeights leaves the tables stale until this call. Sample (21, 3) lies in
    // patch 21 / 16 = 1 along x and 0 along z, and both its coordinates are odd, so the level 1
    // grid with spacing 2 skips it.
    h.RecomputeRegion(21, 3, 1, 1);
    // The coarse surface stays at 0 under the bump, so the error is the whole bump: 0.5 * 50 = 25.
    EXPECT_NEAR(16383.0f / 32766.0f * 50.0f, h.GetPrecomputedError(0, 0, 1), 1e-3f);
    const AABB bump = h.GetPatchBounds(1, 0, 0);
    // Patch 1 covers samples 16 to 32 along x, which is 32 to 64 at scale 2: centre 48, extent 16.
    // Along z, samples 0 to 16 at scale 4 give centre 32.
    EXPECT_FLOAT_EQ(48.0f, bump.m_Center.x);
    EXPECT_FLOAT_EQ(16.0f, bump.m_Extent.x);
    EXPECT_FLOAT_EQ(32.0f, bump.m_Center.z);
    // Heights run from 0 to 25, and the extent is half of that, 12.5.
    EXPECT_NEAR(16383.0f / 32766.0f * 25.0f, bump.m_Extent.y, 1e-3f);
    EXPECT_FLOAT_EQ(0.0001f, h.GetPatchBounds(0, 1, 0).m_Extent.y) << "a patch the region does not touch is unchanged";
    EXPECT_NEAR(16383.0f / 32766.0f * 25.0f, h.GetPatchBounds(0, 0, 1).m_Extent.y, 1e-3f) << "the root combines its children";
    EXPECT_EQ(Vector3f(64, 50, 128), h.GetSize());
}

TEST(Heightmap, HeightsContinueIntoLinkedNeighbours)
{
    TerrainScope scope;
    // The five terrains differ by offsets of 1000, so a wrong value shows which terrain it was
    // read from.
    TerrainData* middle = scope.MakeData(0, Vector3f(1, 1, 1), [](int32_t x, int32_t z) { return int16_t(x * 10 + z); });
    TerrainData* left = scope.MakeData(0, Vector3f(1, 1, 1), [](int32_t x, int32_t z) { return int16_t(1000 + x * 10 + z); });
    TerrainData* right = scope.MakeData(0, Vector3f(1, 1, 1), [](int32_t x, int32_t z) { return int16_t(2000 + x * 10 + z); });
    TerrainData* top = scope.MakeData(0, Vector3f(1, 1, 1), [](int32_t x, int32_t z) { return int16_t(3000 + x * 10 + z); });
    TerrainData* bottom = scope.MakeData(0, Vector3f(1, 1, 1), [](int32_t x, int32_t z) { return int16_t(4000 + x * 10 + z); });
    TerrainRenderer m(middle->GetInstanceID(), Vector3f(0, 0, 0)), l(left->GetInstanceID(), Vector3f(-16, 0, 0)),
        r(right->GetInstanceID(), Vector3f(16, 0, 0)), t(top->GetInstanceID(), Vector3f(0, 0, 16)), b(bottom->GetInstanceID(), Vector3f(0, 0, -16));
    const Heightmap& h = middle->GetHeightmap();
    auto sample = [](const TerrainData* d, int32_t x, int32_t z) { return H(d->GetHeightmap(), x, z); };
    struct Case
    {
        const char* name;
        bool linked;
        int32_t x, z;
        float expected;
    };
    // Adjacent terrains share their edge samples: sample 16 of the left one is sample 0 of the
    // middle one, so x = -1 maps to 15, and x = 17 maps to 1 in the right one. In the diagonal
    // case the left terrain gets (15, -1), has no bottom link of its own and clamps z to 0.
    const Case cases[] = {
        { "left, unlinked: clamped", false, -1, 5, sample(middle, 0, 5) },
        { "left, linked: the neighbour's sample (width - 2, z)", true, -1, 5, sample(left, 15, 5) },
        { "right, linked", true, 17, 5, sample(right, 1, 5) },
        { "top, linked", true, 4, 18, sample(top, 4, 2) },
        { "bottom, linked", true, 4, -1, sample(bottom, 4, 15) },
        { "inside", true, 4, 6, sample(middle, 4, 6) },
        { "diagonal without the neighbour's own link: clamped in the left one", true, -1, -1, sample(left, 15, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.linked)
            m.SetNeighbors(&l, &t, &r, &b);
        else
            m.SetNeighbors(nullptr, nullptr, nullptr, nullptr);
        EXPECT_FLOAT_EQ(c.expected, h.GetHeightAcrossNeighbours(c.x, c.z, &m));
    }
    // A neighbour whose data is gone counts as none.
    m.SetNeighbors(&l, &t, &r, &b);
    TerrainRenderer orphan(0, Vector3f(0, 0, 0));
    // Replaces all four links, so the orphan is the only candidate for x = -1 and the lookup has
    // to clamp to sample (0, 3) of the middle terrain.
    m.SetNeighbors(&orphan, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(sample(middle, 0, 3), h.GetHeightAcrossNeighbours(-1, 3, &m));
}

TEST(Heightmap, ThePhysicsHeightFieldHoldsOneWordPerSample)
{
    TerrainScope scope;
    PhysicsScope physics;
    // Apart from the negative sample, each value equals its own element index x * 33 + z, so
    // exchanged rows and columns would show up in the words.
    TerrainData* data = scope.MakeData(1, Vector3f(1, 1, 1), [](int32_t x, int32_t z) { return int16_t(x == 2 && z == 3 ? -5 : x * 33 + z); });
    Heightmap& h = data->GetHeightmap();
    h.SetThickness(2.0f);
    h.CreatePhysicsHeightField();
    ASSERT_EQ(1u, physics.physics.made.size());
    // This reference and words below point into vectors that the second build appends to, which
    // may move their elements; use neither after that call.
    const HeightFieldDescription& d = physics.physics.made[0];
    EXPECT_EQ(33, d.rows);
    EXPECT_EQ(33, d.columns);
    EXPECT_EQ(1, d.format);
    EXPECT_EQ(4, d.sampleStride);
    // The thickness reaches the physics module with its sign turned.
    EXPECT_EQ(-2.0f, d.thickness);
    EXPECT_EQ(4.0f, d.convexEdgeThreshold);
    EXPECT_EQ(0u, d.flags);
    const std::vector<uint32_t>& words = physics.physics.words[0];
    // The sample fills the low 16 bits in two's complement: -5 gives 0x0080FFFB. Without the cast
    // to uint16_t, sign extension would overwrite the upper half.
    EXPECT_EQ(0x00800000u | uint16_t(int16_t(-5)), words[2 * 33 + 3]);
    EXPECT_EQ(0x00800000u | uint32_t(5 * 33 + 6), words[5 * 33 + 6]);
    EXPECT_NE(nullptr, h.GetPhysicsHeightField());
    // Building again lets the old one go first.
    h.CreatePhysicsHeightField();
    // One release for two builds: the first had no height field to let go.
    EXPECT_EQ(1, physics.physics.released);
    EXPECT_EQ(2u, physics.physics.made.size());
}

TEST(Heightmap, APhysicsBufferThatCannotBeHadLeavesNoHeightField)
{
    TerrainScope scope;
    PhysicsScope physics;
    TerrainData* data = scope.MakeData(5);
    ASSERT_EQ(513, data->GetHeightmap().GetWidth());
    Heightmap::SetPhysicsBufferAllocator(&RefuseBuffer);
    LogCapture log;
    data->GetHeightmap().CreatePhysicsHeightField();
    EXPECT_EQ(nullptr, data->GetHeightmap().GetPhysicsHeightField());
    EXPECT_TRUE(physics.physics.made.empty());
    ASSERT_EQ(1u, log.Entries().size());
    // 513 * 513 samples of 4 bytes each are 1052676 bytes.
    EXPECT_EQ("Insufficient memory for allocating terrain physics data of 1052676 bytes", log.Entries()[0].message);
    EXPECT_EQ(data->GetInstanceID(), log.Entries()[0].instanceID);
    // Without a physics module nothing is tried.
    SetPhysicsModule(nullptr);
    data->GetHeightmap().CreatePhysicsHeightField();
    // The refusing allocator is still set, so an attempted build would have logged a second error.
    EXPECT_EQ(1u, log.Entries().size());
}

// Patch vertices: the positions and texture coordinates of the patch's samples at its spacing,
// through strided outputs.
TEST(Heightmap, PatchVerticesSpanTheTerrain)
{
    Heightmap h(nullptr);
    FillHeightmap(h, 2, Vector3f(2, 10, 3), [](int32_t x, int32_t z) { return int16_t(x * 7 + z * 3); });
    // Interleaved layout: the stride between vertices is the whole struct, so a fill that ignored
    // it would write into the neighbouring fields.
    struct Vertex
    {
        float position[3];
        float normal[3];
        float uv[2];
    };
    struct Case
    {
        int32_t x, z, level;
    };
    // Level 2 gives 65 samples a side and 4 finest patches, so the cases take in the last patch
    // along x, a middle level and the root that spans the map.
    const Case cases[] = { { 0, 0, 0 }, { 3, 1, 0 }, { 1, 0, 1 }, { 0, 0, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x * 100 + c.z * 10 + c.level);
        std::vector<Vertex> vertices(289);
        h.FillPatchVertices(c.x, c.z, c.level, vertices[0].position, sizeof(Vertex), vertices[0].normal, sizeof(Vertex), vertices[0].uv,
                            sizeof(Vertex), nullptr);
        const int32_t t = 1 << c.level;
        for (int32_t i = 0; i <= 16; i += 8)
            for (int32_t j = 0; j <= 16; j += 4)
            {
                const Vertex& v = vertices[size_t(i * 17 + j)];
                // Patch vertex to map sample: for patch (1, 0) at level 1, i = 8 gives (16 + 8) *
                // 2 = 48, so position x is 96 and u is 0.75.
                const int32_t sx = (16 * c.x + i) * t, sz = (16 * c.z + j) * t;
                EXPECT_FLOAT_EQ(2.0f * float(sx), v.position[0]);
                EXPECT_FLOAT_EQ(H(h, sx, sz), v.position[1]);
                EXPECT_FLOAT_EQ(3.0f * float(sz), v.position[2]);
                EXPECT_NEAR(float(sx) / 64.0f, v.uv[0], 1e-6f);
                EXPECT_NEAR(float(sz) / 64.0f, v.uv[1], 1e-6f);
                // Without a renderer there are no links to follow, so the patch normals must match
                // the clamped ones, on the map border too.
                const Vector3f n = h.ComputeNormal(sx, sz);
                EXPECT_FLOAT_EQ(n.x, v.normal[0]);
                EXPECT_FLOAT_EQ(n.y, v.normal[1]);
            }
    }
    std::vector<float> positions(289 * 3);
    // A stride of 12 bytes packs three floats per vertex. The last vertex, 16 * 17 + 16 = 288, of
    // patch (1, 1) is sample 32, at x = 64.
    h.FillPatchPositions(1, 1, 0, positions.data(), 12);
    EXPECT_FLOAT_EQ(2.0f * 32, positions[(16 * 17 + 16) * 3]);
}
