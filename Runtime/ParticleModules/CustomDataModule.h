// CustomDataModule: two streams of per-particle custom data (vectors or colours) over the particles' lifetime.
// Stored as "mode0", "vectorComponentCount0", "color0", "vector0_0".."vector0_3", then stream 1.
// The values are recomputed from each particle's age and seed on every pass: they never drift.
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"

class CustomDataModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CustomDataModule"; }

    CustomDataModule();

    // The defaults.
    void Reset();
    // After each transfer: ranges and the curves' fast forms.
    void Validate();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Vector streams write their components for [from, to); colour streams rewrite every live
    // particle (the pass's range does not matter to them).
    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);

    static constexpr int kStreams = 2;
    int32_t mode[kStreams]; // 0 off, 1 vector, 2 colour
    int32_t vectorComponentCount[kStreams];
    MinMaxCurve vector[kStreams][4];
    MinMaxGradient color[kStreams];
};

// Its animatable properties.
ORVEX_DECLARE_PARTICLE_MODULE_BINDINGS(CustomDataModulePropertyBindings)
