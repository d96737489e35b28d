/*
 * Sets the defaults of a particle system's main settings, clamps them after a load, and moves them
 * through each serialization back end. One Transfer body serves them all: the first fields are
 * common, then the name-checked read takes a branch that converts old layouts, and the others use
 * the current layout.
 */
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"

#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <type_traits>

void ParticleSystemSettings::Reset()
{
    startDelay.Reset(kMinMaxCurveScalar, 0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    moveWithTransform = kParticleSimulationLocal;
    scalingMode = kParticleScalingLocal;
}

void ParticleSystemSettings::Validate()
{
    lengthInSec = lengthInSec < 0.1f ? 0.1f : std::min(lengthInSec, 100000.0f);
    // SetScalar also refreshes the curve's fast form, which writing the value directly would leave
    // stale.
    startDelay.SetScalar(std::max(startDelay.GetScalar(), 0.0f));
    simulationSpeed = simulationSpeed < 0.0f ? 0.0f : std::min(simulationSpeed, 100.0f);
    // Looping is settled first, so a stored prewarm on a single cycle is dropped and its delay
    // survives: a delay of 2 stays 2.
    if (!looping)
        prewarm = false;
    else if (prewarm)
        startDelay.Reset(kMinMaxCurveScalar, 0.0f); // a prewarmed system has run: no delay
}

template<class TransferFunction>
void ParticleSystemSettings::Transfer(TransferFunction& transfer)
{
    constexpr bool kSafeRead = std::is_same_v<TransferFunction, transfer::SafeRead>;
    transfer.Transfer(lengthInSec, "lengthInSec");
    transfer.Transfer(simulationSpeed, "simulationSpeed");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(autoRandomSeed, "autoRandomSeed");
    // The four bools above take one byte each in the stream, so the fields that follow start on an
    // aligned offset.
    transfer.Align();

    bool converted = false;
    // Decided at compile time, so the other back ends need no StoredVersionAtMost.
    if constexpr (kSafeRead)
    {
        // The system's stored version tells the old layouts apart.
        const bool version1 = transfer.StoredVersionAtMost(1);
        if (version1)
        {
            float delay = 0.0f;
            transfer.Transfer(delay, "startDelay");
            startDelay.Reset(kMinMaxCurveScalar, delay);
        }
        else
            transfer.Transfer(startDelay, "startDelay");
        transfer.Align();
        if (transfer.StoredVersionAtMost(4))
        {
            bool moves = false;
            transfer.Transfer(moves, "moveWithTransform");
            // The numbers run opposite to the old bool: true becomes Local, which is 0, and false
            // becomes World, which is 1.
            moveWithTransform = moves ? kParticleSimulationLocal : kParticleSimulationWorld;
        }
        else
            transfer.Transfer(moveWithTransform, "moveWithTransform");
        transfer.Align();
        transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
        if (version1)
            scalingMode = kParticleScalingShape;
        else
            transfer.Transfer(scalingMode, "scalingMode");
        int32_t seed = static_cast<int32_t>(randomSeed);
        if (transfer.StoredVersionAtMost(3))
        {
            seed = 0;
            transfer.Transfer(seed, "randomSeed");
            // This overrides the autoRandomSeed read further up: up to version 3, seed 0 meant
            // automatic and any other seed was fixed.
            autoRandomSeed = seed == 0;
        }
        else
            transfer.Transfer(seed, "randomSeed");
        randomSeed = static_cast<uint32_t>(seed);
        converted = true;
    }
    if (!converted)
    {
        transfer.Transfer(startDelay, "startDelay");
        transfer.Align();
        transfer.Transfer(moveWithTransform, "moveWithTransform");
        transfer.Align();
        transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
        transfer.Transfer(scalingMode, "scalingMode");
        int32_t seed = static_cast<int32_t>(randomSeed);
        transfer.Transfer(seed, "randomSeed");
        randomSeed = static_cast<uint32_t>(seed);
    }
}

// The template's body is only visible here, so a back end missing from this list fails at link
// time.
template void ParticleSystemSettings::Transfer(transfer::SafeRead&);
template void ParticleSystemSettings::Transfer(transfer::RemapPPtr&);
template void ParticleSystemSettings::Transfer(transfer::StreamedWrite&);
template void ParticleSystemSettings::Transfer(transfer::StreamedRead&);
template void ParticleSystemSettings::Transfer(transfer::TypeTree&);
template void ParticleSystemSettings::Transfer(transfer::StreamedReadSwapped&);
