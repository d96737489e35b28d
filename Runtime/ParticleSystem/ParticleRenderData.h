// ParticleRenderData: the per-draw copies of a system's colours and sizes that the render-data
// modules (colour, colour by speed, size, size by speed, texture sheet) change without touching
// the stored particles. Each array holds the live count rounded up to a multiple of four.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"

#include <cstddef>

class ParticleStorage;

struct ParticleRenderData
{
    dynamic_array<Color32> colors;
    dynamic_array<float> sizes[3];       // x always; y and z only with three-axis sizes
    dynamic_array<float> sheetPositions; // optional: the texture sheet frame position
    size_t count = 0;
    bool sizes3D = false;

    ParticleRenderData();
    // Copies of the storage's colours and sizes; sheetPositions sized (zero) when wanted.
    void CopyFrom(const ParticleStorage& storage, bool withSheetPositions);
};
