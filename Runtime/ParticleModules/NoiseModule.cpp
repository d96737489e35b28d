// Sections: the lattice tables, one octave of gradient noise in one, two and three
// dimensions, octave sums and the curl, the module's settings, its update and job kernels.
#include "Runtime/ParticleModules/NoiseModule.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace noisemodule_detail
{
// ---- Lattice tables ------------------------------------------------------------------------

// The improved-noise permutation of 0..255, twice in a row so that a corner index up to 511
// needs no second mask.
constexpr uint8_t kPermutationOnce[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142, 8,   99,  37,  240, 21,  10,
    23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,
    174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230,
    220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169,
    200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
    221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228,
    251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157,
    184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
    215, 61,  156, 180,
};

inline int P(int i) { return kPermutationOnce[i & 255]; }

constexpr float kH = 0.70710677f;
constexpr float kGradients2D[8][2] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 }, { kH, kH }, { -kH, kH }, { kH, -kH }, { -kH, -kH } };
constexpr float kGradients3D[16][3] = {
    { 1, 1, 0 },  { -1, 1, 0 },  { 1, -1, 0 }, { -1, -1, 0 }, { 1, 0, 1 }, { -1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 },
    { 0, 1, 1 },  { 0, -1, 1 },  { 0, 1, -1 }, { 0, -1, -1 }, { 1, 1, 0 }, { -1, 1, 0 }, { 0, -1, 1 }, { 0, -1, -1 },
};

// ---- One octave ----------------------------------------------------------------------------

struct Cell
{
    int index; // lattice index, 0..255
    float f;   // fraction in [0, 1)
    float u;   // fade
    float du;  // its derivative
};

Cell MakeCell(float x)
{
    float t = std::trunc(x);
    if (t > x)
        t -= 1.0f;
    Cell c;
    // Far outside the int range a float is whole and its low bits no longer matter.
    c.index = std::fabs(t) < 9.0e18f ? static_cast<int>(static_cast<int64_t>(t) & 255) : 0;
    c.f = x - t;
    if (c.f != c.f)
        c.f = 0.0f; // an infinite or not-a-number coordinate
    const float f = c.f;
    c.u = f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
    c.du = 30.0f * f * f * (f * f - 2.0f * f + 1.0f);
    return c;
}

struct Derivatives
{
    float a, b;
};

Derivatives Noise1D(const float coordinate[3], float phi)
{
    const Cell x = MakeCell(coordinate[0] * phi);
    const float g0 = (P(x.index) & 1) == 0 ? 1.0f : -1.0f;
    const float g1 = (P(x.index + 1) & 1) == 0 ? 1.0f : -1.0f;
    const float d = g0 + x.u * (g1 - g0) + x.du * (g1 * (x.f - 1.0f) - g0 * x.f);
    return Derivatives{ 2.0f * phi * d, 0.0f };
}

Derivatives Noise2D(const float coordinate[3], float phi)
{
    const Cell x = MakeCell(coordinate[0] * phi), y = MakeCell(coordinate[1] * phi);
    float da = 0.0f, db = 0.0f;
    for (int kx = 0; kx < 2; ++kx)
        for (int ky = 0; ky < 2; ++ky)
        {
            const float* g = kGradients2D[P(P(x.index + kx) + y.index + ky) & 7];
            const float fx = x.f - float(kx), fy = y.f - float(ky);
            const float v = g[0] * fx + g[1] * fy;
            const float wx = kx != 0 ? x.u : 1.0f - x.u, wy = ky != 0 ? y.u : 1.0f - y.u;
            da += wx * wy * g[0] + (kx != 0 ? x.du : -x.du) * wy * v;
            db += wx * wy * g[1] + (ky != 0 ? y.du : -y.du) * wx * v;
        }
    const float scale = 1.4142135f * phi;
    return Derivatives{ scale * da, scale * db };
}

Derivatives Noise3D(const float coordinate[3], float phi)
{
    const Cell x = MakeCell(coordinate[0] * phi), y = MakeCell(coordinate[1] * phi), z = MakeCell(coordinate[2] * phi);
    float da = 0.0f, db = 0.0f;
    for (int kx = 0; kx < 2; ++kx)
        for (int ky = 0; ky < 2; ++ky)
            for (int kz = 0; kz < 2; ++kz)
            {
                const float* g = kGradients3D[P(P(P(x.index + kx) + y.index + ky) + z.index + kz) & 15];
                const float v = g[0] * (x.f - float(kx)) + g[1] * (y.f - float(ky)) + g[2] * (z.f - float(kz));
                const float wx = kx != 0 ? x.u : 1.0f - x.u, wy = ky != 0 ? y.u : 1.0f - y.u, wz = kz != 0 ? z.u : 1.0f - z.u;
                da += wx * wy * wz * g[0] + (kx != 0 ? x.du : -x.du) * wy * wz * v;
                db += wx * wy * wz * g[1] + (ky != 0 ? y.du : -y.du) * wx * wz * v;
            }
    return Derivatives{ phi * da, phi * db };
}

using NoiseFunction = Derivatives (*)(const float coordinate[3], float phi);

// ---- Octaves and the curl ------------------------------------------------------------------

struct FieldSettings
{
    NoiseFunction noise;
    int scrolled; // the coordinate the scroll moves along
    float frequency;
    int octaves;
    float octaveScale;
    float octaveMultiplier;
    float scroll;
};

Derivatives SampleOctaves(const FieldSettings& s, float a, float b, float c)
{
    float coordinate[3] = { a, b, c };
    coordinate[s.scrolled] += s.scroll;
    float phi = s.frequency, w = 1.0f, total = 1.0f;
    Derivatives sum = s.noise(coordinate, phi);
    for (int o = 1; o < s.octaves; ++o)
    {
        phi *= s.octaveScale;
        w *= s.octaveMultiplier;
        const Derivatives d = s.noise(coordinate, phi);
        sum.a += w * d.a;
        sum.b += w * d.b;
        total += w;
    }
    return Derivatives{ sum.a / total, sum.b / total };
}

void CurlAt(const FieldSettings& s, const float q[3], float out[3])
{
    const Derivatives A = SampleOctaves(s, q[2], q[1], q[0]);
    const Derivatives B = SampleOctaves(s, q[0] + 100.0f, q[2], q[1]);
    const Derivatives C = SampleOctaves(s, q[1], q[0] + 100.0f, q[2]);
    out[0] = C.a - B.b;
    out[1] = A.a - C.b;
    out[2] = B.a - A.b;
}

FieldSettings MakeFieldSettings(const NoiseModule& m, int dimension)
{
    static const NoiseFunction kFunctions[3] = { &Noise1D, &Noise2D, &Noise3D };
    FieldSettings s;
    s.noise = kFunctions[dimension - 1];
    s.scrolled = dimension - 1;
    // Also a frequency written past validation never divides by 0.
    s.frequency = m.frequency > 0.00001f ? m.frequency : 0.00001f;
    s.octaves = m.octaves;
    s.octaveScale = m.octaveScale;
    s.octaveMultiplier = m.octaveMultiplier;
    s.scroll = m.scrollOffset;
    return s;
}

// ---- Settings ------------------------------------------------------------------------------

// Below lo (or not a number) lo, above hi hi.
float ClampFloat(float v, float lo, float hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); }

void ResetRemap(MinMaxCurve& curve)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    const Keyframe keys[2] = { Keyframe(0.0f, -1.0f, 2.0f, 2.0f), Keyframe(1.0f, 1.0f, 2.0f, 2.0f) };
    curve.GetOrCreateMaxCurve().Assign(keys, keys + 2);
    curve.GetOrCreateMinCurve().Assign(keys, keys + 2);
    curve.RebuildFastForm();
}

// ---- Jobs ----------------------------------------------------------------------------------

constexpr uint32_t kNoiseSalt = 0x3EDCBA94u;
constexpr size_t kMaxParticlesPerJob = 500;

struct NoiseJob
{
    const NoiseModule* module;
    ParticleStorage* storage;
    size_t first;
    size_t end;
    float offsets[3];
    int dimension;
};

void RunNoiseJob(void* userData)
{
    const NoiseJob& job = *static_cast<const NoiseJob*>(userData);
    const NoiseModule& m = *job.module;
    ParticleStorage& storage = *job.storage;
    const FieldSettings field = MakeFieldSettings(m, job.dimension);
    const float F = field.frequency;
    const float W = m.damping ? 1.0f / F : 1.0f;
    const float ones[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    const MinMaxCurve* const strengths[3] = { &m.strength, m.separateAxes ? &m.strengthY : &m.strength, m.separateAxes ? &m.strengthZ : &m.strength };
    const MinMaxCurve* const remaps[3] = { &m.remap, m.separateAxes ? &m.remapY : &m.remap, m.separateAxes ? &m.remapZ : &m.remap };
    for (size_t i = job.first; i < job.end; i += 4)
    {
        float t[4], r[3][4], p[3][4], s[3][4], c[3][4];
        for (int k = 0; k < 4; ++k)
        {
            t[k] = storage.age[i + k] * 0.01f;
            if (m.separateAxes)
                particlekernels::SeededRandom3(storage.randomSeed[i + k], kNoiseSalt, r[0][k], r[1][k], r[2][k]);
            else
                r[0][k] = ParticleRandom01(storage.randomSeed[i + k], kNoiseSalt);
            for (int a = 0; a < 3; ++a)
                p[a][k] = storage.position[a][i + k];
        }
        strengths[0]->Evaluate4(t, r[0], s[0]);
        for (int a = 1; a < 3; ++a)
        {
            if (m.separateAxes)
                strengths[a]->Evaluate4(t, r[a], s[a]);
            else
                for (int k = 0; k < 4; ++k)
                    s[a][k] = s[0][k];
        }
        m.Curl4(p, job.offsets, job.dimension, c);
        if (m.remapEnabled)
            for (int a = 0; a < 3; ++a)
            {
                float v[4], mapped[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = ClampFloat(0.25f * c[a][k] / F + 0.5f, 0.0f, 1.0f);
                remaps[a]->Evaluate4(v, ones, mapped);
                for (int k = 0; k < 4; ++k)
                    c[a][k] = mapped[k] * 2.0f * F;
            }
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
                storage.animatedVelocity[a][i + k] += W * s[a][k] * c[a][k];
    }
}
} // namespace noisemodule_detail

NoiseModule::NoiseModule()
{
    Reset();
}

void NoiseModule::Reset()
{
    using namespace noisemodule_detail;
    enabled = false;
    strength.Reset(kMinMaxCurveScalar, 1.0f);
    strengthY.Reset(kMinMaxCurveScalar, 1.0f);
    strengthZ.Reset(kMinMaxCurveScalar, 1.0f);
    scrollSpeed.Reset(kMinMaxCurveScalar, 0.0f);
    ResetRemap(remap);
    ResetRemap(remapY);
    ResetRemap(remapZ);
    separateAxes = false;
    frequency = 0.5f;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    remapEnabled = false;
    scrollOffset = 0.0f;
}

void NoiseModule::Validate()
{
    using namespace noisemodule_detail;
    const auto clampScalar = [](MinMaxCurve& curve) { curve.SetScalar(ClampFloat(curve.GetScalar(), -100000.0f, 100000.0f)); };
    clampScalar(strength);
    clampScalar(strengthY);
    clampScalar(strengthZ);
    frequency = ClampFloat(frequency, 0.0001f, 100000.0f);
    octaves = octaves < 1 ? 1 : (octaves > 4 ? 4 : octaves);
    octaveMultiplier = ClampFloat(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = ClampFloat(octaveScale, 1.0f, 4.0f);
    quality = quality < 0 ? 0 : (quality > 2 ? 2 : quality);
    clampScalar(scrollSpeed);
    clampScalar(remap);
    clampScalar(remapY);
    clampScalar(remapZ);
}

template<class TransferFunction>
void NoiseModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(strength, "strength");
    transfer.Transfer(strengthY, "strengthY");
    transfer.Transfer(strengthZ, "strengthZ");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
    transfer.Transfer(frequency, "frequency");
    transfer.Transfer(damping, "damping");
    transfer.Align();
    transfer.Transfer(octaves, "octaves");
    transfer.Transfer(octaveMultiplier, "octaveMultiplier");
    transfer.Transfer(octaveScale, "octaveScale");
    transfer.Transfer(quality, "quality");
    transfer.Transfer(scrollSpeed, "scrollSpeed");
    transfer.Transfer(remap, "remap");
    transfer.Transfer(remapY, "remapY");
    transfer.Transfer(remapZ, "remapZ");
    transfer.Transfer(remapEnabled, "remapEnabled");
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(NoiseModule)

void NoiseModule::SplitJobs(size_t n, size_t& jobs, size_t& step)
{
    using namespace noisemodule_detail;
    jobs = (n + kMaxParticlesPerJob - 1) / kMaxParticlesPerJob;
    if (jobs == 0)
    {
        step = 0;
        return;
    }
    const size_t per = (n + jobs - 1) / jobs;
    step = (per + 3) & ~size_t(3);
}

void NoiseModule::Curl4(const float position[3][4], const float offsets[3], int dimension, float out[3][4]) const
{
    using namespace noisemodule_detail;
    const FieldSettings field = MakeFieldSettings(*this, dimension);
    for (int k = 0; k < 4; ++k)
    {
        const float q[3] = { position[0][k] + 100.0f * offsets[0], position[1][k] + 100.0f * offsets[1], position[2][k] + 100.0f * offsets[2] };
        float c[3];
        CurlAt(field, q, c);
        for (int a = 0; a < 3; ++a)
            out[a][k] = c[a];
    }
}

void NoiseModule::Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4], float cycleTime, bool fullStep)
{
    using namespace noisemodule_detail;
    if (fullStep)
    {
        const float u = cycleTime / job.settings->lengthInSec;
        const float t[4] = { u, u, u, u }, ones[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        float speed[4];
        scrollSpeed.Evaluate4(t, ones, speed);
        scrollOffset += dt[0] * speed[0];
    }
    if (quality < 0 || quality > 2)
    {
        ErrorString("Unexpected number of dimensions passed to particle noise");
        return;
    }
    if (to <= from)
        return;

    Xorshift128 systemRandom;
    systemRandom.Seed(job.settings->randomSeed);
    NoiseJob base{ this, &storage, 0, 0, {}, quality + 1 };
    for (float& offset : base.offsets)
        offset = systemRandom.NextFloat();

    size_t jobs, step;
    SplitJobs(to - from, jobs, step);
    if (jobs == 1 || !HasJobQueue())
    {
        base.first = from;
        base.end = to;
        RunNoiseJob(&base);
        return;
    }
    // Records and pairs on the stack for ordinary counts.
    constexpr size_t kStackJobs = 40;
    NoiseJob stackRecords[kStackJobs];
    JobDescriptor stackPairs[kStackJobs];
    dynamic_array<NoiseJob> heapRecords(kMemTempAlloc);
    dynamic_array<JobDescriptor> heapPairs(kMemTempAlloc);
    NoiseJob* records = stackRecords;
    JobDescriptor* pairs = stackPairs;
    if (jobs > kStackJobs)
    {
        heapRecords.resize_uninitialized(jobs);
        heapPairs.resize_uninitialized(jobs);
        records = heapRecords.data();
        pairs = heapPairs.data();
    }
    for (size_t k = 0; k < jobs; ++k)
    {
        records[k] = base;
        records[k].first = from + k * step;
        records[k].end = std::min(from + (k + 1) * step, to);
        pairs[k] = JobDescriptor{ &RunNoiseJob, &records[k] };
    }
    JobFence fence;
    ScheduleDifferentJobsConcurrent(fence, pairs, static_cast<int>(jobs));
    CompleteJobFence(fence);
}

void NoiseModule::ResetState() { scrollOffset = 0.0f; }

// ---- Animatable properties -------------------------------------------------------------------

namespace noisemodule_bindings
{
const char* const kNames[] = {
    "NoiseModule.enabled",
    "NoiseModule.strength.scalar",
    "NoiseModule.strengthY.scalar",
    "NoiseModule.strengthZ.scalar",
    "NoiseModule.frequency",
    "NoiseModule.damping",
    "NoiseModule.octaveMultiplier",
    "NoiseModule.octaveScale",
    "NoiseModule.scrollSpeed.scalar",
    "NoiseModule.remap.scalar",
    "NoiseModule.remapY.scalar",
    "NoiseModule.remapZ.scalar",
};
} // namespace noisemodule_bindings

int32_t NoiseModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof noisemodule_bindings::kNames / sizeof noisemodule_bindings::kNames[0]); }

core::string NoiseModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(noisemodule_bindings::kNames[index]); }

ParticlePropertyField NoiseModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->noise.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->noise.strength, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->noise.strengthY, kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->noise.strengthZ, kParticlePropertyCurveScalar);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->noise.frequency, kParticlePropertyFloat);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->noise.damping, kParticlePropertyNonZeroBool);
        case 6:
            return ORVEX_PARTICLE_FIELD(m, m->noise.octaveMultiplier, kParticlePropertyFloat);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->noise.octaveScale, kParticlePropertyFloat);
        case 8:
            return ORVEX_PARTICLE_FIELD(m, m->noise.scrollSpeed, kParticlePropertyCurveScalar);
        case 9:
            return ORVEX_PARTICLE_FIELD(m, m->noise.remap, kParticlePropertyCurveScalar);
        case 10:
            return ORVEX_PARTICLE_FIELD(m, m->noise.remapY, kParticlePropertyCurveScalar);
        case 11:
            return ORVEX_PARTICLE_FIELD(m, m->noise.remapZ, kParticlePropertyCurveScalar);
        default:
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
