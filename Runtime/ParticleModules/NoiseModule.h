// NoiseModule: a turbulent, divergence-free velocity field (the curl of gradient noise) that
// moves the particles, scaled by strength curves over their lifetime, optionally remapped, and
// scrolled through over time. Its update splits large ranges into a nested batch of jobs of at
// most 500 particles and waits for them (running other jobs meanwhile).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include <array>
#include <cstdint>

// The noise field's lattice: the reference permutation of 0..255 twice in a row (so a corner
// index up to 511 needs no second mask), then the float bits of +1 and -1, the 1-D gradients
// the low bit of a corner's hash picks.
constexpr int kNoisePermutationSize = 514;
constexpr int kNoiseGradient1D = 512;
extern const std::array<uint32_t, kNoisePermutationSize> NoisePermutation;
// The corner gradients of the 2-D (hash & 7) and 3-D (hash & 15) forms.
extern const float NoiseGradients2D[8][2];
extern const float NoiseGradients3D[16][3];

// One octave of gradient noise at four points: the partial derivatives along the first (da)
// and second (db) coordinate at frequency phi, coordinate[axis][lane]. The 1-D form reads the
// first coordinate (db = 0), the 2-D form the first two, the 3-D form all three.
void GradientNoiseDerivatives1D(const float coordinate[3][4], float phi, float da[4], float db[4]);
void GradientNoiseDerivatives2D(const float coordinate[3][4], float phi, float da[4], float db[4]);
void GradientNoiseDerivatives3D(const float coordinate[3][4], float phi, float da[4], float db[4]);
using NoiseDerivativesFunction = void (*)(const float coordinate[3][4], float phi, float da[4], float db[4]);

struct NoiseOctaves
{
    NoiseDerivativesFunction noise;
    float frequency; // of the first octave
    int32_t octaves;
    float octaveScale;      // frequency factor from one octave to the next
    float octaveMultiplier; // weight factor from one octave to the next
};
// The weighted mean of the octaves' derivatives at four points.
void SampleNoiseOctaves(const NoiseOctaves& octaves, const float coordinate[3][4], float da[4], float db[4]);

class NoiseModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "NoiseModule"; }

    NoiseModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Adds the field's velocity to animatedVelocity of [from, to). fullStep: the regular step
    // over the live particles (it also advances the scroll), not a part step of new particles.
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4], float cycleTime, bool fullStep);
    // What a new play or a load starts from.
    void ResetState();

    // The job split of n particles: the number of jobs and the particles per job but the last
    // (a multiple of 4).
    static void SplitJobs(size_t n, size_t& jobs, size_t& step);
    // The curl of the field at four points (simulation space), per lane: out[axis][lane].
    // dimension 1, 2 or 3; offsets the per-system offsets in [0, 1].
    void Curl4(const float position[3][4], const float offsets[3], int dimension, float out[3][4]) const;

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool separateAxes;
    float frequency;
    bool damping;
    int32_t octaves;
    float octaveMultiplier;
    float octaveScale;
    int32_t quality; // 0 one-, 1 two-, 2 three-dimensional noise
    bool remapEnabled;
    float scrollOffset; // run time only: the distance scrolled so far
};

// Its animatable properties ("NoiseModule.damping" is true for anything but 0).
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(NoiseModulePropertyBindings)
