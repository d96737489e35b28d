// Particles: one update of a system of 100,000 live particles with no module enabled
// (`UpdateParticleSystemStep`: the sub-step, ageing, integration, the kill scan and the bounds
// box), against a plain scalar loop over the same arrays doing the same ageing, integration,
// kill test and box (target within 1.5x); and `VelocityModule::Update` with three fast-form
// curves over the same 100,000 particles, against a plain loop calling `AnimationCurve::Evaluate`
// per particle and axis and adding into the same arrays (target at most 0.5x); and the billboard
// quads of the same 100,000 particles (rotated, size-clamped, 36-byte vertices) through the
// renderer's generator, against a plain scalar loop writing the same vertices (target within
// 1.3x); and the mesh shapes' triangle-table sort of 100,000 records by area, against
// std::sort of the same records by area (target within 1.5x). And the legacy renderer's sorted
// billboards: one draw of 200 and of 1,000 particles, with the heap allocations a draw makes
// (target 0: the sort keys of a small draw stay on the stack, the rest takes the thread's
// temporary allocator).
#include "Benchmarks/Common/AllocationCounter.h"
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/ParticleSystem/ParticleGeometry.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Shading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace particlebench
{
// Times the engine's particle code against hand-written loops over equal data, and counts the heap
// allocations of a legacy billboard draw. Setup has to run first, because it starts the object
// model and fills s_System from Source(), the generated set that the step and velocity peers copy.
// Quads() builds one geometry job on that system, and both quad benchmarks write into its buffer.
// The velocity benchmark has a system of its own, apart from the one whose particles the step
// benchmark moves. PrintRatios finds the results by their registered names and holds them against
// the targets.
constexpr size_t kParticles = 100000;
constexpr float kFrame = 1.0f / 60.0f;

// Null until Setup has run. The step and quad benchmarks use it without a check.
ParticleSystem* s_System = nullptr;

// The same particles for both sides: spread out, moving, long-lived (none dies in a run).
struct Particles
{
    std::vector<float> position[3], velocity[3], animatedVelocity[3], age, inverseLifetime;
};
// Built once, on the first call, from a fixed seed, so repeated runs and both sides of a
// comparison see the same numbers. Callers that change the particles take a copy.
const Particles& Source()
{
    static const Particles source = [] {
        Particles p;
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of the seed scaled by 1/2^24 give a value from 0 up to, but not
            // including, 1. A float holds 24 bits exactly, so no rounding can lift the result to
            // 1.
            return float(seed >> 8) * (1.0f / 16777216.0f);
        };
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                // Maps the range to -10 up to 10; a draw of 0.75 becomes 5.
                p.position[axis].push_back(next() * 20.0f - 10.0f);
                p.velocity[axis].push_back(next() * 2.0f - 1.0f);
                p.animatedVelocity[axis].push_back(0.0f);
            }
            // Age runs from 0 to 100 over a lifetime, so the particles start somewhere in the
            // first half of theirs.
            p.age.push_back(next() * 50.0f);
            // Small enough that nothing dies: a step in the peer adds at most 1/60 * 100 * 1e-6,
            // about 1.7e-6, to an age that starts below 50 and would have to pass 100.
            p.inverseLifetime.push_back(1e-6f);
        }
        return p;
    }();
    return source;
}

void Setup()
{
    // The class registrations must be handed over before InitializeObjectModel, and the system can
    // be produced only after it.
    AddClassRegistrationFunction([] {
        RegisterPlayerLoopClasses();
        RegisterShadingClasses();
        RegisterRendererClasses();
        RegisterParticleSystemClasses();
    });
    InitializeObjectModel();
    s_System = Object::Produce<ParticleSystem>();
    ParticleModuleSet& m = s_System->GetModules();
    m.initial.maxNumParticles = int32_t(kParticles);
    // With shape and emission off, no new particles join, so the count stays comparable with the
    // peer's fixed loop.
    m.shape.enabled = false;
    m.emission.enabled = false;
    ParticleSystemRuntimeState& state = s_System->GetState();
    state.playState = kParticlePlaying;
    state.firstUpdate = false;
    state.needsFullSimulation = true; // the box of the particles, not of the curves
    const Particles& p = Source();
    ParticleStorage& storage = s_System->GetStorage();
    storage.Reserve(kParticles);
    // The arrays are written by index below, so they need their full size first; reserving alone
    // would not be enough.
    storage.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis][i] = p.position[axis][i];
            storage.velocity[axis][i] = p.velocity[axis][i];
            storage.animatedVelocity[axis][i] = 0.0f;
        }
        storage.size[0][i] = 1.0f;
        storage.age[i] = p.age[i];
        storage.invStartLifetime[i] = p.inverseLifetime[i];
        // Rotation about the view axis in radians, from 0 up to 5, so the quads are turned by many
        // different angles and the sine and cosine cannot be skipped.
        storage.rotation[2][i] = p.age[i] * 0.1f;
        // The two low bytes of the index make the colours differ: particle 300 gets red 44 and
        // green 1.
        storage.color[i] = Color32(uint8_t(i), uint8_t(i >> 8), 200, 255);
    }
}

// The billboard job of both quad benchmarks: a camera 20 units back, sizes clamped to a
// quarter of the view depth at most.
struct QuadJob
{
    ParticleGeometryJob job;
    ParticleRenderArrays arrays;
    std::vector<uint8_t> vertices;
};
// Built on the first call and kept until the process ends. It takes pointers into s_System, so it
// must not be called before Setup, and the system has to stay alive as long as the job is used.
QuadJob& Quads()
{
    static QuadJob* quads = [] {
        QuadJob* q = new QuadJob();
        ParticleStorage& storage = s_System->GetStorage();
        q->job.storage = &storage;
        q->job.modules = &s_System->GetModules();
        q->job.settings.renderMode = ParticleRenderMode::Billboard;
        q->job.settings.vertexStride = 36;
        // The third entry takes z and the last shifts it, so depth is z - 20. Particles at z from
        // -10 to 10 have depths from -30 to -10, negative in front of the camera.
        const float depthRow[4] = { 0, 0, 1, -20 };
        std::memcpy(q->job.depthRow, depthRow, sizeof depthRow);
        // A factor on the depth. It is negative because the depth is, which makes the size limit
        // positive: at depth -20 the limit is 1.
        const float clamp[4] = { 0, -0.05f, 0, 0 };
        std::memcpy(q->job.clamp, clamp, sizeof clamp);
        // Fills q->arrays, from which the peer also reads its sizes and colours. The job's
        // storage, modules, settings and clamp are set before this call.
        PrepareGeometryJobFrame(q->job, q->arrays);
        // Four vertices of 36 bytes make 144 bytes a particle, or 14,400,000 bytes for 100,000.
        // The padded count is used instead of the live one, so padding slots have room too.
        q->vertices.resize(storage.GetPaddedCount() * 4 * 36);
        return q;
    }();
    return *quads;
}
} // namespace particlebench

static void BM_BillboardQuads(benchmark::State& state)
{
    using namespace particlebench;
    QuadJob& q = Quads();
    for (auto _ : state)
    {
        // Writes over the same buffer in each iteration, so no allocation of the output is timed.
        GenerateParticleQuads(q.job, q.arrays, q.vertices.data());
        benchmark::DoNotOptimize(q.vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = double(s_System->GetParticleCount());
}
BENCHMARK(BM_BillboardQuads)->Name("BillboardQuads/ours")->Unit(benchmark::kMicrosecond);

// The same vertices from a plain loop: centre, clamped half extents, the rotated frame, the
// normal towards the camera, colour and the corner texture coordinates.
static void BM_BillboardQuadsPeer(benchmark::State& state)
{
    using namespace particlebench;
    QuadJob& q = Quads();
    const ParticleStorage& st = *q.job.storage;
    const size_t count = st.GetCount();
    // Sizes and colours come from the prepared arrays, while position, age and rotation are read
    // straight from the storage.
    const float* sizes = q.arrays.data.sizes[0].data();
    const Color32* colours = q.arrays.data.colors.data();
    static const float kUV[4][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    const float normal[3] = { 0, 0, 1 };
    for (auto _ : state)
    {
        uint8_t* out = q.vertices.data();
        for (size_t i = 0; i < count; ++i)
        {
            const float x = st.position[0][i], y = st.position[1][i], z = st.position[2][i];
            const float depth = z - 20.0f;
            // The largest full size allowed at this depth. At z = 5 the depth is -15 and the limit
            // 0.75, so a particle of size 1 has its half extent cut from 0.5 to 0.375; at z = 0
            // the limit is 1 and the size stays as it is.
            const float hi = -0.05f * depth;
            float half = std::max(sizes[i], 1e-6f) * 0.5f;
            half = std::min(half, hi * 0.5f);
            // A dead particle becomes a quad of zero area instead of being left out, so the vertex
            // offsets stay fixed. Written as a negated comparison, the test also catches a NaN
            // age.
            if (!(st.age[i] < 100.0f))
                half = 0.0f;
            const float s = std::sin(st.rotation[2][i]), c = std::cos(st.rotation[2][i]);
            const float cx[4] = { -half, half, half, -half };
            const float cy[4] = { half, half, -half, -half };
            for (int k = 0; k < 4; ++k)
            {
                // Turns the corner clockwise by the rotation and adds the centre. With an angle of
                // 0, corner 0 lies at (x - half, y + half); at a quarter turn s is 1 and c is 0,
                // and it moves to (x + half, y + half).
                const float p[3] = { x + c * cx[k] + s * cy[k], y - s * cx[k] + c * cy[k], z };
                // The vertex layout, packed by hand: position at 0, normal at 12, colour at 24 and
                // texture coordinates at 28, which ends at the stride of 36.
                std::memcpy(out, p, 12);
                std::memcpy(out + 12, normal, 12);
                std::memcpy(out + 24, &colours[i], 4);
                std::memcpy(out + 28, kUV[k], 8);
                out += 36;
            }
        }
        benchmark::DoNotOptimize(q.vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = double(count);
}
BENCHMARK(BM_BillboardQuadsPeer)->Name("BillboardQuads/peer")->Unit(benchmark::kMicrosecond);

static void BM_ParticleStep(benchmark::State& state)
{
    using namespace particlebench;
    for (auto _ : state)
    {
        ParticleUpdateJob job;
        // The job is set up anew for each step and its setup is part of the measured time. The
        // particles themselves are not reset, so each step goes on from where the last one left
        // them.
        job.Init(*s_System, s_System->GetSettings(), s_System->GetState());
        UpdateParticleSystemStep(job, 0, 0, kFrame);
        benchmark::DoNotOptimize(s_System->GetState().boundsMax);
    }
    state.counters["particles"] = double(s_System->GetParticleCount());
}
BENCHMARK(BM_ParticleStep)->Name("ParticleStep/ours")->Unit(benchmark::kMicrosecond);

static void BM_ParticleStepPeer(benchmark::State& state)
{
    using namespace particlebench;
    // A private copy, because the loop moves and ages the particles while Source() is shared and
    // constant.
    Particles p = Source();
    // Sums up over the whole run and is consumed after the loop, which keeps the kill test from
    // being optimized away.
    size_t dead = 0;
    for (auto _ : state)
    {
        const float step = kFrame;
        // Age is on a scale of 100, so a frame of 1/60 s is worth about 1.67 before it is
        // multiplied by the inverse lifetime.
        const float ageStep = step * 100.0f;
        // The box starts inside out, so the first particle sets both ends, and it is rebuilt in
        // each step.
        float lo[3] = { 1e30f, 1e30f, 1e30f }, hi[3] = { -1e30f, -1e30f, -1e30f };
        for (size_t i = 0; i < kParticles; ++i)
        {
            // The cap lies just above 100 rather than on it, so a particle held at the cap still
            // passes the test for more than 100 below.
            const float age = std::min(p.age[i] + ageStep * p.inverseLifetime[i], 100.00001f);
            p.age[i] = age;
            dead += age > 100.0f ? 1 : 0;
            for (int axis = 0; axis < 3; ++axis)
            {
                // The animated velocity is zero in this data, but it is added all the same so that
                // the peer does the full integration.
                const float x = p.position[axis][i] + (p.velocity[axis][i] + p.animatedVelocity[axis][i]) * step;
                p.position[axis][i] = x;
                lo[axis] = std::min(lo[axis], x);
                hi[axis] = std::max(hi[axis], x);
            }
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    benchmark::DoNotOptimize(dead);
    state.counters["particles"] = double(kParticles);
}
BENCHMARK(BM_ParticleStepPeer)->Name("ParticleStep/peer")->Unit(benchmark::kMicrosecond);

namespace particlebench
{
// Three curves of three keys each, as a velocity over life.
void MakeVelocityCurves(VelocityModule& velocity)
{
    MinMaxCurve* const curves[3] = { &velocity.x, &velocity.y, &velocity.z };
    for (int a = 0; a < 3; ++a)
    {
        MinMaxCurve& c = *curves[a];
        // The scalar differs by axis: 1, 2 and 3 for x, y and z. The curve's value is multiplied
        // by it, as the peer does explicitly.
        c.Reset(kMinMaxCurveCurve, 1.0f + float(a));
        AnimationCurve& curve = c.GetOrCreateMaxCurve();
        // Clears whatever keys the curve holds after the reset, so that exactly the three below
        // remain.
        curve.RemoveKeys(curve.begin(), curve.end());
        curve.AddKey(Keyframe(0.0f, 0.0f, 0.0f, 2.0f));
        curve.AddKey(Keyframe(0.5f, 1.0f, 0.0f, 0.0f));
        curve.AddKey(Keyframe(1.0f, -0.5f, -1.0f, 0.0f));
        // Must follow the last AddKey: the fast form is derived from the keys, and
        // BM_VelocityModule refuses to run without it.
        c.RebuildFastForm();
    }
}

ParticleSystem* s_VelocitySystem = nullptr;
} // namespace particlebench

static void BM_VelocityModule(benchmark::State& state)
{
    using namespace particlebench;
    // The library may call a benchmark function several times while it settles on an iteration
    // count, so the system is filled on the first call and kept for the later ones.
    if (s_VelocitySystem == nullptr)
    {
        s_VelocitySystem = Object::Produce<ParticleSystem>();
        MakeVelocityCurves(s_VelocitySystem->GetModules().velocity);
        const Particles& p = Source();
        ParticleStorage& storage = s_VelocitySystem->GetStorage();
        storage.Reserve(kParticles);
        storage.Resize(kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            storage.age[i] = p.age[i];
            for (int axis = 0; axis < 3; ++axis)
                storage.animatedVelocity[axis][i] = 0.0f;
        }
    }
    // Without the fast form a different evaluation path would be timed under this name. After
    // SkipWithError the loop below runs no iterations, and the result is reported as an error.
    if (!s_VelocitySystem->GetModules().velocity.x.IsFastFormBuilt())
        state.SkipWithError("the curves have no fast form");
    ParticleUpdateJob job;
    job.Init(*s_VelocitySystem, s_VelocitySystem->GetSettings(), s_VelocitySystem->GetState());
    ParticleStorage& storage = s_VelocitySystem->GetStorage();
    // The time step is passed as four equal values, one frame each.
    const float dt[4] = { kFrame, kFrame, kFrame, kFrame };
    for (auto _ : state)
    {
        // The module is called directly, without the rest of an update, so ages stay fixed and
        // each iteration samples the curves at the same points.
        s_VelocitySystem->GetModules().velocity.Update(job, storage, 0, kParticles, dt);
        benchmark::DoNotOptimize(storage.animatedVelocity[0][kParticles - 1]);
    }
    state.counters["particles"] = double(kParticles);
}
BENCHMARK(BM_VelocityModule)->Name("VelocityModule/ours")->Unit(benchmark::kMicrosecond);

static void BM_VelocityModulePeer(benchmark::State& state)
{
    using namespace particlebench;
    VelocityModule velocity;
    MakeVelocityCurves(velocity);
    const AnimationCurve* curves[3] = { velocity.x.GetMaxCurve(), velocity.y.GetMaxCurve(), velocity.z.GetMaxCurve() };
    // Curve pointers and scalars are fetched before the loop, so the peer's time is the
    // evaluation, the product and the sum.
    const float scales[3] = { velocity.x.GetScalar(), velocity.y.GetScalar(), velocity.z.GetScalar() };
    Particles p = Source();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            // Brings the age from its scale of 100 to the curve's 0 to 1. The ages lie below 50,
            // so t stays below 0.5, between the first two keys: an age of 25 is sampled at 0.25.
            const float t = p.age[i] * 0.01f;
            for (int axis = 0; axis < 3; ++axis)
                p.animatedVelocity[axis][i] += curves[axis]->Evaluate(t) * scales[axis];
        }
        benchmark::DoNotOptimize(p.animatedVelocity[0].data());
    }
    state.counters["particles"] = double(kParticles);
}
BENCHMARK(BM_VelocityModulePeer)->Name("VelocityModule/peer")->Unit(benchmark::kMicrosecond);

namespace particlebench
{
// A mesh's triangle table before its sort: areas of a few thousand distinct values (many
// triangles of a mesh share their size), in mesh order.
const std::vector<MeshTriangle>& UnsortedTriangles()
{
    static const std::vector<MeshTriangle> table = [] {
        std::vector<MeshTriangle> t(kParticles);
        uint32_t seed = 777;
        for (size_t i = 0; i < t.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            // The top 12 bits give 4,096 possible areas from 0 to 4.095, so 100,000 records share
            // each value about 24 times on average. The indices wrap at 65,536 (record 70,000
            // starts with 4464); they are there as payload and play no part in the order.
            t[i] = MeshTriangle{ float(seed >> 20) * 0.001f, uint16_t(i), uint16_t(i + 1), uint16_t(i + 2), uint16_t(i % 3) };
        }
        return t;
    }();
    return table;
}
} // namespace particlebench

static void BM_TriangleSort(benchmark::State& state)
{
    const std::vector<MeshTriangle>& source = particlebench::UnsortedTriangles();
    std::vector<MeshTriangle> table(source.size());
    for (auto _ : state)
    {
        // A sorted table would be a different workload, so the unsorted order is restored in each
        // iteration. The copy is timed, but the peer makes the same one and both pay alike.
        std::copy(source.begin(), source.end(), table.begin());
        SortMeshTrianglesByArea(table.data(), table.size());
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_TriangleSort)->Name("TriangleSort/ours")->Unit(benchmark::kMicrosecond);

static void BM_TriangleSortPeer(benchmark::State& state)
{
    const std::vector<MeshTriangle>& source = particlebench::UnsortedTriangles();
    std::vector<MeshTriangle> table(source.size());
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), table.begin());
        // Largest area first. Records of equal area may end up in either order, since std::sort is
        // not stable.
        std::sort(table.begin(), table.end(), [](const MeshTriangle& a, const MeshTriangle& b) { return a.area > b.area; });
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_TriangleSortPeer)->Name("TriangleSort/peer")->Unit(benchmark::kMicrosecond);

// The legacy renderer's sorted billboards: particles at scattered depths before a camera at the
// origin, one draw of them; then one more draw with the heap allocations counted.
static void BM_SortedLegacyBillboards(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    std::vector<LegacyParticle> particles(static_cast<size_t>(count));
    uint32_t seed = 777;
    for (LegacyParticle& p : particles)
    {
        seed = seed * 1664525u + 1013904223u;
        p = LegacyParticle{};
        // Depth uses 24 bits of the seed over 2^20, so z runs from -1 down to nearly -17, in no
        // particular order, which gives the sort real work. The x offset uses the top 8 bits, from
        // 0 to 2.55.
        p.position = Vector3f(float(seed >> 24) * 0.01f, 0.0f, -1.0f - float(seed >> 8) * (1.0f / 1048576.0f));
        p.size = 0.5f;
        p.energy = p.startEnergy = 1.0f;
        p.color = Color32(255, 255, 255, 255);
    }
    LegacyParticleDrawData d;
    // With both matrices set to identity, a particle's position is already its position relative
    // to the camera, so its z serves directly as depth.
    d.particleToWorld.SetIdentity();
    d.worldToCamera.SetIdentity();
    d.cameraRotation = Quaternionf(0, 0, 0, 1);
    d.cameraVelocity = Vector3f(0, 0, 0);
    d.maxSizeOffset = 100.0f;
    d.renderMode = LegacyParticleRenderMode::SortedBillboard;
    d.particleCount = count;
    // Borrowed from the local vector, which must not be resized while d is in use.
    d.particles = particles.data();
    std::vector<uint8_t> vertices(static_cast<size_t>(count) * 4 * 36);
    for (auto _ : state)
    {
        GenerateLegacyParticleQuads(vertices.data(), d);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    // Counted on one extra draw after the timed loop, so that counting does not disturb the timing
    // and allocations made once by earlier draws are not included.
    allocationcounter::Start();
    GenerateLegacyParticleQuads(vertices.data(), d);
    state.counters["heap_allocations"] = double(allocationcounter::Stop());
}
// The two arguments become part of the reported names, which PrintRatios spells out; a changed
// count has to be changed there as well.
BENCHMARK(BM_SortedLegacyBillboards)->Name("SortedLegacyBillboards")->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

namespace particlebench
{
void PrintRatios(const RatioReporter& reporter)
{
    // A benchmark that did not run has no positive time and is passed over. The same guard
    // protects the divisions further down.
    for (const char* name : { "SortedLegacyBillboards/200", "SortedLegacyBillboards/1000" })
        if (reporter.Time(name) > 0)
        {
            // Held in a named string because PrintTarget receives a pointer into it.
            const std::string label = std::string(name) + ": heap allocations a sorted draw";
            PrintTarget(label.c_str(), reporter.Counter(name, "heap_allocations"), TargetSense::kAtMost, 0.0);
        }
    // If the counter is not linked in, a count of 0 above proves nothing, hence the note.
    if (!allocationcounter::Linked())
        std::printf("(the allocation counter saw nothing: the program was linked without its wrapping)\n");
    // Both sides are registered in microseconds, which the printed "us" relies on; the ratio
    // itself needs only that the two units agree.
    const double sortOurs = reporter.Time("TriangleSort/ours");
    const double sortPeer = reporter.Time("TriangleSort/peer");
    if (sortOurs > 0 && sortPeer > 0)
        std::printf("\nthe triangle-table sort of 100,000 records by area, our time / std::sort's time (target at most 1.5): %.2f (%.1f against %.1f us)\n",
                    sortOurs / sortPeer, sortOurs, sortPeer);
    if (sortOurs > 0 && sortPeer > 0)
        PrintTarget("triangle-table sort against std::sort", sortOurs / sortPeer, TargetSense::kAtMost, 1.5);
    const double velocityOurs = reporter.Time("VelocityModule/ours");
    const double velocityPeer = reporter.Time("VelocityModule/peer");
    if (velocityOurs > 0 && velocityPeer > 0)
        std::printf("\nthe velocity module's three curves over 100,000 particles, our time / plain curve loop's time (target at most 0.5): %.2f (%.1f against "
                    "%.1f us)\n",
                    velocityOurs / velocityPeer, velocityOurs, velocityPeer);
    if (velocityOurs > 0 && velocityPeer > 0)
        PrintTarget("velocity module against a plain curve loop", velocityOurs / velocityPeer, TargetSense::kAtMost, 0.5);
    const double quadsOurs = reporter.Time("BillboardQuads/ours");
    const double quadsPeer = reporter.Time("BillboardQuads/peer");
    if (quadsOurs > 0 && quadsPeer > 0)
        std::printf("\nbillboard quads of 100,000 particles, our time / plain loop's time (target at most 1.3): %.2f (%.1f against %.1f us)\n",
                    quadsOurs / quadsPeer, quadsOurs, quadsPeer);
    if (quadsOurs > 0 && quadsPeer > 0)
        PrintTarget("billboard quads against a plain loop", quadsOurs / quadsPeer, TargetSense::kAtMost, 1.3);
    const double ours = reporter.Time("ParticleStep/ours");
    const double peer = reporter.Time("ParticleStep/peer");
    if (ours > 0 && peer > 0)
    {
        std::printf("\none step of 100,000 particles, our time / plain loop's time (target at most 1.5): %.2f (%.1f against %.1f us)\n", ours / peer,
                    ours, peer);
        PrintTarget("particle step against a plain loop", ours / peer, TargetSense::kAtMost, 1.5);
    }
}
} // namespace particlebench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    // The benchmarks were registered during static initialization, before the object model exists,
    // so they depend on this hook to create s_System before their bodies run.
    options.beforeRun = &particlebench::Setup;
    return RunBenchmarkProgram(argc, argv, particlebench::PrintRatios, options);
}
