// NoiseModule: a turbulent noise field that moves the particles.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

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

    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4], float playbackTime);
    // What a new play or a load starts from.
    void ResetState();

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
    int32_t quality;
    bool remapEnabled;
    float scrollOffset;
};
