// Particle trails: the trail module's recorded points and vertex count, the strips the trail
// job writes (joins, texture modes, widths) and the preparation's trail chunk and draw.
#include "Runtime/ParticleSystem/ParticleGeometry.h"

#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Renderers/LineBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace particletest;

namespace particletrails_tests
{
// A system with trails on and particles whose points the test lays by hand.
class Trails : public testing::Test
{
protected:
    // The scope is declared before the system pointer, so it is fully built by the time it is
    // asked to make the system.
    Trails() : m_System(m_Scope.Make("trails"))
    {
        Modules().trail.enabled = true;
        // Record writes straight into the trail arrays, so the storage is switched to carry them
        // before a test adds particles.
        Storage().SetTrails(true);
        // The job reads the system's own storage and modules through pointers, so changes a test
        // makes later through Storage() or Modules() show in the next Write.
        m_Job.storage = &Storage();
        m_Job.modules = &Modules();
    }
    ParticleStorage& Storage() { return m_System->GetStorage(); }
    ParticleModuleSet& Modules() { return m_System->GetModules(); }
    // Particle i's recorded points, newest first after its head.
    void Record(size_t i, std::vector<Vector3f> newestFirst)
    {
        // Points lie in slots from oldest to newest, the reverse of the argument: with three
        // points, k = 0 goes to slot 2 and k = 2 to slot 0. The particle must already exist and
        // the list must fit the current stride, since nothing grows here.
        ParticleTrailData& t = Storage().trails;
        const int32_t n = static_cast<int32_t>(newestFirst.size());
        for (int32_t k = 0; k < n; ++k)
            t.points[t.Slot(i, n - 1 - k)] = newestFirst[static_cast<size_t>(k)];
        // index[0] holds the newest slot, index[1] the oldest and index[2] the number of points.
        // Three points give 2, 0 and 3.
        t.index[0][i] = n - 1;
        t.index[1][i] = 0;
        t.index[2][i] = n;
    }
    // Counts first, because the count sizes the buffer the job writes into; a point recorded after
    // the last call is picked up by the next one.
    std::vector<LineVertex> Write()
    {
        Modules().trail.CountVertices(Storage());
        // The extra element keeps data() pointing at real memory when the count is zero.
        std::vector<LineVertex> out(Modules().trail.trailVertexCount + 1);
        const uint32_t written = WriteParticleTrails(m_Job, out.data());
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(written, Modules().trail.trailVertexCount) << "the job writes what the module counted";
        out.resize(written);
        return out;
    }
    Systems m_Scope;
    ParticleSystem* m_System;
    ParticleTrailJob m_Job;
};

// Taken between the two vertices of one pair, this is the ribbon's width at that point.
float Distance(const LineVertex& a, const LineVertex& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Compares the bytes, so colour and texture coordinates count too: a repeated vertex has to be an
// exact copy, not merely a close one.
bool Same(const LineVertex& a, const LineVertex& b) { return std::memcmp(&a, &b, sizeof(LineVertex)) == 0; }
} // namespace particletrails_tests

using namespace particletrails_tests;

// With one point a strip is laid out as 0 = copy of 1, 1 and 2 = head pair, 3 and 4 = point pair,
// 5 = copy of 4. The second particle's strip follows at 6 to 11.
TEST_F(Trails, OnePointGivesSixVerticesAndStripsJoinWithoutArea)
{
    AddParticles(Storage(), 2, Vector3f(0, 0, -5), Vector3f(0, 0, 0), 10.0f);
    // Moves the second particle to x = 3, so a wrong join would stretch a visible ribbon between
    // the strips.
    Storage().position[0][1] = 3.0f;
    Record(0, { Vector3f(0, 1, -5) });
    Record(1, { Vector3f(3, 1, -5) });
    const std::vector<LineVertex> v = Write();
    // Per strip 2 * (1 head + 1 point) + 2 = 6. The assertion is fatal because the checks below
    // index up to 10.
    ASSERT_EQ(v.size(), 12u) << "head pair, point pair and two repeated ends, twice";
    // Each strip repeats its first and its last vertex.
    EXPECT_TRUE(Same(v[0], v[1]));
    EXPECT_TRUE(Same(v[4], v[5]));
    EXPECT_TRUE(Same(v[6], v[7]));
    EXPECT_TRUE(Same(v[10], v[11]));
    // The join triangles (4, 5, 6) and (5, 6, 7) have two equal corners: no ribbon between.
    EXPECT_NEAR(v[2].y, 0.0f, 1e-5f);
    // The trail runs along y and its width along x, so both vertices of a pair keep their point's
    // y: 0 at the head, 1 at the recorded point.
    EXPECT_NEAR(v[4].y, 1.0f, 1e-5f);
    // Vertices 7 and 8 are the second head pair, spread evenly around x = 3, so their x values add
    // up to 6 whatever the width is.
    EXPECT_NEAR(v[7].x + v[8].x, 6.0f, 1e-4f);
    // Head pair first with v = 1 then v = 0, one width apart (size 1).
    EXPECT_EQ(v[1].v, 1.0f);
    EXPECT_EQ(v[2].v, 0.0f);
    EXPECT_NEAR(Distance(v[1], v[2]), 1.0f, 1e-4f);
}

// Mode 0 divides the distance from the head by the whole length (1/4, 2/4, 4/4), and mode 1 keeps
// the plain distance. Mode 2 divides the point's number by the last one (1/3, 2/3, 3/3), and mode
// 3 keeps the plain number. The uneven last segment is what tells the distance modes from the
// counting ones.
TEST_F(Trails, TextureModesPlaceUAlongTheTrail)
{
    struct Case
    {
        int mode;
        float u[4]; // at the head and the three points
    };
    // Segments of length 1, 1 and 2 (total 4).
    const Case cases[] = {
        { 0, { 0.0f, 0.25f, 0.5f, 1.0f } },
        { 1, { 0.0f, 1.0f, 2.0f, 4.0f } },
        { 2, { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f } },
        { 3, { 0.0f, 1.0f, 2.0f, 3.0f } },
    };
    AddParticles(Storage(), 1, Vector3f(0, 0, -5), Vector3f(0, 0, 0), 10.0f);
    Record(0, { Vector3f(1, 0, -5), Vector3f(2, 0, -5), Vector3f(4, 0, -5) });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Modules().trail.textureMode = c.mode;
        const std::vector<LineVertex> v = Write();
        ASSERT_EQ(v.size(), 2u * 4u + 2u);
        for (int k = 0; k < 4; ++k)
        {
            // Index 0 is the repeated first vertex, so pair k begins at 2k + 1: the last point, k
            // = 3, sits at 7 and 8. Both vertices of a pair share the same u.
            const size_t first = k == 0 ? 1u : 2u * static_cast<size_t>(k) + 1u;
            EXPECT_NEAR(v[first].u, c.u[k], 1e-5f) << "point " << k;
            EXPECT_NEAR(v[first + 1].u, c.u[k], 1e-5f);
        }
    }
}

// The expected width is scale times size times curve, with size left out when it does not affect
// the width. In the third case that is 1 * 0.5 * 3 = 1.5. The last case has a mirrored, uneven
// scale and expects 2, the cube root of |-8 * 1 * 1|.
TEST_F(Trails, WidthComesFromScaleSizeAndTheWidthCurve)
{
    struct Case
    {
        bool sizeAffectsWidth;
        Vector3f scale;
        float size;
        float widthOverTrail;
        float width;
    };
    const Case cases[] = {
        { false, Vector3f(2, 2, 2), 0.5f, 1.0f, 2.0f },
        { true, Vector3f(2, 2, 2), 0.5f, 1.0f, 1.0f },
        { true, Vector3f(1, 1, 1), 0.5f, 3.0f, 1.5f },
        { true, Vector3f(-8, 1, 1), 1.0f, 1.0f, 2.0f },
    };
    AddParticles(Storage(), 1, Vector3f(0, 0, -5), Vector3f(0, 0, 0), 10.0f);
    Record(0, { Vector3f(1, 0, -5) });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        m_Job.sizeAffectsWidth = c.sizeAffectsWidth;
        m_Job.systemScale = c.scale;
        Storage().size[0][0] = c.size;
        Modules().trail.widthOverTrail.Reset(kMinMaxCurveScalar, c.widthOverTrail);
        const std::vector<LineVertex> v = Write();
        ASSERT_EQ(v.size(), 6u);
        // The curve is constant along the trail, so the head pair and the point pair must come out
        // equally wide.
        EXPECT_NEAR(Distance(v[1], v[2]), c.width, 1e-4f);
        EXPECT_NEAR(Distance(v[3], v[4]), c.width, 1e-4f);
    }
}

TEST_F(Trails, WidthAndColourAreEachParticlesOwnSizeAndColourAfterTheSpeedModules)
{
    // Particles at many speeds: each trail is as wide as the size by speed makes that particle
    // alone, and coloured as the colour by speed makes it.
    ParticleModuleSet& m = Modules();
    m.sizeBySpeed.enabled = true;
    m.sizeBySpeed.range = Vector2f(0.0f, 10.0f);
    m.colorBySpeed.enabled = true;
    m.colorBySpeed.range = Vector2f(0.0f, 10.0f);
    m_Job.sizeAffectsWidth = true;
    m_Job.inheritParticleColor = true;
    // The fastest particle moves at 0.163 * 60 + 0.0371 = 9.8171, still inside the 0 to 10 range,
    // so no speed is clamped at the top.
    constexpr size_t kCount = 61;
    AddParticles(Storage(), kCount, Vector3f(0, 0, -5), Vector3f(0, 0, 0), 10.0f);
    for (size_t i = 0; i < kCount; ++i)
    {
        const float x = 3.0f * static_cast<float>(i);
        Storage().position[0][i] = x;
        // Speeds spread over the range, in all three axes, none a round number.
        const float speed = 0.163f * static_cast<float>(i) + 0.0371f;
        // The factors 0.48, 0.6 and 0.64 form a unit vector (0.2304 + 0.36 + 0.4096 = 1), so the
        // total speed equals the chosen one. The z part goes into the animated velocity, so a
        // width or colour taken from the plain velocity alone would differ.
        Storage().velocity[0][i] = speed * 0.48f;
        Storage().velocity[1][i] = speed * 0.6f;
        Storage().animatedVelocity[2][i] = speed * 0.64f;
        // Multiplying by an odd number modulo 2^32 gives each particle a different seed, so values
        // read from a neighbour can be noticed.
        Storage().randomSeed[i] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
        // The point lies one unit along x from the head, which turns the ribbon's width to the y
        // axis.
        Record(i, { Vector3f(x + 1.0f, 0, -5) });
    }
    const std::vector<LineVertex> v = Write();
    ASSERT_EQ(v.size(), 6u * kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(i);
        ParticleSnapshot particle;
        // Reads one particle back from index i, then passes it through the modules'
        // single-particle path; the size and colour variables start as the particle's own and are
        // updated in place.
        Storage().ReadParticles(&particle, 1, i);
        float sizes[3] = { particle.size.x, particle.size.y, particle.size.z };
        m.sizeBySpeed.UpdateSingle(particle, false, sizes);
        Color32 colour = particle.color;
        m.colorBySpeed.UpdateSingle(particle, colour);
        // The head pair lies across the trail, along y: its y difference is the width itself.
        const LineVertex& a = v[6 * i + 1];
        const LineVertex& b = v[6 * i + 2];
        // Compared exactly: the head is at y = 0, so no rounding against a position enters the
        // difference, and the job has to reach the very same size as the single-particle path.
        EXPECT_EQ(std::fabs(a.y - b.y), sizes[0]);
        EXPECT_EQ(a.color.r, colour.r);
        EXPECT_EQ(a.color.a, colour.a);
    }
}

TEST_F(Trails, ColoursMultiplyParticleLifetimeAndTrailColours)
{
    AddParticles(Storage(), 1, Vector3f(0, 0, -5), Vector3f(0, 0, 0), 10.0f);
    Storage().color[0] = Color32(128, 255, 255, 255);
    Record(0, { Vector3f(1, 0, -5) });
    // Halves green alone, so the trail's colour shows in a channel where the particle's colour is
    // full, while red shows the particle's share.
    Modules().trail.colorOverTrail.maxColor = ColorRGBA(1.0f, 0.5f, 1.0f, 1.0f);
    std::vector<LineVertex> v = Write();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].color.r, 128) << "(128 * 256) >> 8";
    EXPECT_NEAR(v[0].color.g, 128, 1) << "255 by half";
    m_Job.inheritParticleColor = false;
    v = Write();
    EXPECT_EQ(v[0].color.r, 255) << "opaque white when the particle colour is not inherited";
}

// Calls the module's update directly with chosen time steps and moves the particle by hand, so the
// distance rule, the expiry, the ring's growth and the copy on removal are checked one after
// another on the same data.
TEST_F(Trails, TheModuleLaysPointsByDistanceAndExpiresThem)
{
    AddParticles(Storage(), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f);
    TrailModule& trail = Modules().trail;
    trail.minVertexDistance = 0.5f;
    ParticleUpdateJob job;
    job.Init(*m_System, m_System->GetSettings(), m_System->GetState());
    ParticleTrailData& t = Storage().trails;
    trail.Update(job, Storage(), 0, 0.1f);
    EXPECT_EQ(t.index[2][0], 1) << "a point at birth";
    Storage().position[0][0] = 0.3f;
    trail.Update(job, Storage(), 0, 0.1f);
    EXPECT_EQ(t.index[2][0], 1) << "closer than the minimum distance";
    Storage().position[0][0] = 0.6f;
    trail.Update(job, Storage(), 0, 0.1f);
    // The head is now 0.6 from the last laid point, past the minimum of 0.5. The skipped step at
    // 0.3 did not move the point the distance is measured from.
    EXPECT_EQ(t.index[2][0], 2);
    EXPECT_FLOAT_EQ(t.points[t.Slot(0, t.index[0][0])].x, 0.6f);
    trail.CountVertices(Storage());
    // Two vertices per point, plus the head pair and the two repeated ends: 2 * 2 + 4 = 8.
    EXPECT_EQ(trail.trailVertexCount, 2u * 2u + 4u);
    // Points live the particle's lifetime (1 s): the first goes after 0.85 s more.
    trail.Update(job, Storage(), 0, 0.85f);
    // The first point is 0.1 + 0.1 + 0.85 = 1.05 s old and goes; the second is 0.85 s old and
    // stays, becoming the oldest.
    EXPECT_EQ(t.index[2][0], 1);
    EXPECT_FLOAT_EQ(t.points[t.Slot(0, t.index[1][0])].x, 0.6f);
    // A full ring grows: no point is lost.
    const int32_t stride = t.stride;
    // A time step of zero ages nothing, and one unit per step is beyond the minimum distance, so
    // each pass adds one point. The bound uses the stride copied beforehand, because t.stride
    // changes as the ring grows.
    for (int k = 1; k <= 2 * stride; ++k)
    {
        Storage().position[0][0] = 0.6f + k;
        trail.Update(job, Storage(), 0, 0.0f);
    }
    EXPECT_EQ(t.index[2][0], 2 * stride + 1);
    EXPECT_GE(t.stride, 2 * stride + 1);
    // The oldest point is still found through its index after the growth, so the points were
    // carried over to the new layout in order.
    EXPECT_FLOAT_EQ(t.points[t.Slot(0, t.index[1][0])].x, 0.6f);
    // Killing moves the last particle's points with it.
    AddParticles(Storage(), 1, Vector3f(9, 9, 9), Vector3f(0, 0, 0), 1.0f);
    // Gives the new particle its first point at x = 9, while particle 0 still holds its long
    // trail.
    trail.Update(job, Storage(), 1, 0.0f);
    // Removal overwrites the dead particle with the last one and then shrinks the storage.
    // Particle 0 must end with the single point of the copied particle, with nothing left of its
    // own 2 * stride + 1.
    Storage().CopyParticle(1, 0);
    Storage().Resize(1);
    EXPECT_EQ(t.index[2][0], 1);
    EXPECT_FLOAT_EQ(t.points[t.Slot(0, t.index[0][0])].x, 9.0f);
}

TEST_F(Trails, ANoneRendererDrawsOnlyItsTrailsFromAStripChunk)
{
    gfxtest::MainDeviceScope<> device;
    AddParticles(Storage(), 2, Vector3f(0, 0, -5), Vector3f(0, 0, 0), 10.0f);
    Record(0, { Vector3f(0, 1, -5), Vector3f(0, 2, -5) });
    Record(1, { Vector3f(1, 1, -5) });
    // No update runs in this test, so the vertex count that the preparation relies on is made by
    // hand.
    Modules().trail.CountVertices(Storage());
    ParticleSystemRenderer* renderer = m_System->GetRenderer();
    renderer->m_Settings.renderMode = ParticleRenderMode::None;
    BaseRenderer* list[1] = { renderer };
    Matrix4x4f view;
    view.SetIdentity();
    ParticleSystemRenderer::PrepareParticleRenderers(list, 1, nullptr, view);
    gfxtest::ChunkRecordingVBO& vbo = device.device.VBO();
    ASSERT_EQ(vbo.chunks.size(), 1u) << "the trail chunk only";
    EXPECT_EQ(vbo.chunks[0]->topology, static_cast<uint32_t>(kPrimitiveTriangleStrip));
    // Three position floats, a four-byte colour and two texture coordinates: 12 + 4 + 8 = 24
    // bytes.
    EXPECT_EQ(vbo.chunks[0]->stride, 24u);
    // Two points need 2 * 3 + 2 = 8 vertices and one point needs 2 * 2 + 2 = 6; both strips share
    // one chunk.
    EXPECT_EQ(vbo.chunks[0]->maxVertices, 8u + 6u);
    const ParticleRenderNodeData& node = renderer->GetNodeData();
    EXPECT_EQ(node.particleCount, 0u) << "no particle geometry";
    EXPECT_EQ(node.trailVertexCount, 14u);
    // The trail job runs on a worker: its hold is given back once the device has seen its jobs
    // end, not when the preparation returns.
    device.device.SubmitAllGeometryJobFences();
    EXPECT_EQ(Storage().GetRefCount(), 1) << "the trail job gave its hold back";

    RenderNodeQueue queue(kMemDefault);
    queue.AddVisibleRenderers(list, nullptr, 1);
    ASSERT_EQ(queue.GetNodeCount(), 1u);
    BatchRunContext context;
    context.device = &device.device;
    context.nodes = queue.GetNodes();
    // The last argument picks the part of the node: 0 for the particles, 1 for the trails.
    DrawParticleQuadNode(context, 0, 0x0F, 0);
    EXPECT_TRUE(vbo.draws.empty()) << "the particle part draws nothing";
    DrawParticleQuadNode(context, 0, 0x0F, 1);
    ASSERT_EQ(vbo.draws.size(), 1u);
    ASSERT_EQ(vbo.draws[0].ranges.size(), 1u);
    EXPECT_EQ(vbo.draws[0].ranges[0].vertexCount, 14u);
    // 0x0D is the 0x0F passed in without bit 1.
    EXPECT_EQ(vbo.draws[0].channelsSupplied, 0x0Du);
}

TEST_F(Trails, TheBoundsReachTheOldestPoint)
{
    ParticleSystemRuntimeState& state = m_System->GetState();
    state.needsFullSimulation = true;
    m_System->GetSettings().moveWithTransform = kParticleSimulationLocal;
    AddParticles(Storage(), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
    // The oldest point, at x = 6, is the farthest out. Bounds made from the head and the newest
    // point would stop near x = 1 and fail the check below.
    Record(0, { Vector3f(1, 0, 0), Vector3f(6, 0, 0) });
    m_System->PrepareUpdateMainThread();
    ComputeBounds(*m_System, Storage(), state, GetRendererSettings(*m_System));
    EXPECT_GE(state.boundsMax.x, 6.0f);
    // The upper limit allows some margin for the ribbon's width but keeps it under one unit.
    EXPECT_LT(state.boundsMax.x, 7.0f);
}
