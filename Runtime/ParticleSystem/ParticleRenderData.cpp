/*
 * Fills the per-draw colour, size and frame arrays from the particle storage, so that later
 * evaluation can change them while the stored particles stay as they were.
 */
#include "Runtime/ParticleSystem/ParticleRenderData.h"

#include "Runtime/ParticleSystem/ParticleStorage.h"

#include <algorithm>

ParticleRenderData::ParticleRenderData()
    : colors(kMemParticles), sizes{ dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles), dynamic_array<float>(kMemParticles) },
      sheetPositions(kMemParticles)
{
}

void ParticleRenderData::CopyFrom(const ParticleStorage& storage, bool withSheetPositions)
{
    count = storage.GetCount();
    const size_t padded = storage.GetPaddedCount();
    sizes3D = storage.Has3DSize();
    // Copies whole groups of four: 5 particles give 8 entries, the last 3 taken from the storage's
    // padding.
    colors.assign(storage.color.begin(), storage.color.begin() + padded);
    for (int a = 0; a < (sizes3D ? 3 : 1); ++a)
        sizes[a].assign(storage.size[a].begin(), storage.size[a].begin() + padded);
    if (withSheetPositions)
    {
        sheetPositions.resize_uninitialized(padded);
        std::fill(sheetPositions.begin(), sheetPositions.end(), 0.0f);
    }
    else
        sheetPositions.clear();
}
