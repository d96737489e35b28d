// CustomDataModule: two streams of per-particle custom data (vectors or colours) over the particles' lifetime.
// Stored form so far: "enabled"; the settings below keep their defaults, and the operations
// are the call sites of the particle step (they change nothing yet).
#pragma once

#include "Runtime/ParticleModules/ParticleSystemModule.h"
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

    void Update(ParticleUpdateJob& job, ParticleStorage& storage, size_t from, size_t to, const float dt[4]);

    static constexpr int kStreams = 2;
    int32_t mode[kStreams]; // 0 off, 1 vector, 2 colour
    int32_t vectorComponentCount[kStreams];
    MinMaxCurve vector[kStreams][4];
    MinMaxGradient color[kStreams];
};
