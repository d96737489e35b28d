/*
 * Turns each live particle's age and seed into one float, its position across a tiled texture
 * sheet, working in blocks of four. Update adds a start frame to a frame curve, keeps the
 * fraction, and either spreads it over the whole sheet or squeezes it into one row. It divides by
 * the tile counts and trusts the row index, so Validate has to run on loaded or edited values
 * first. The bindings at the end expose three settings to animation by index.
 */
#include "Runtime/ParticleModules/UVModule.h"

#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

#include <algorithm>
#include <cmath>

namespace uvmodule_detail
{
// Separate salts give one particle seed three unrelated random numbers. Changing a salt changes
// the look of existing seeded effects.
constexpr uint32_t kStartFrameSalt = 0x56B3DBB0u;
constexpr uint32_t kFrameOverTimeSalt = 0x13740583u;
constexpr uint32_t kRandomRowSalt = 0xAF502044u;

// Floor rounds down, so negative input wraps upwards: -0.25 gives 0.75.
float Frac(float v) { return v - std::floor(v); }

void ClampScalar(MinMaxCurve& curve)
{
    // The cap stays just under 1 because Frac would wrap a full 1.0 back to the first frame.
    const float s = curve.GetScalar();
    curve.SetScalar(s < 0.0f ? 0.0f : std::min(s, 0.9999f));
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : std::min(v, 1.0f); }
} // namespace uvmodule_detail

UVModule::UVModule()
{
    Reset();
}

void UVModule::Reset()
{
    enabled = false;
    frameOverTime.Reset(kMinMaxCurveCurve, 0.9999f);
    startFrame.Reset(kMinMaxCurveScalar, 0.0f);
    tilesX = tilesY = 1;
    animationType = 0;
    rowIndex = 0;
    cycles = 1.0f;
    randomRow = true;
    uvChannelMask = -1;
    flipU = flipV = 0.0f;
}

void UVModule::Validate()
{
    using namespace uvmodule_detail;
    animationType = std::clamp(animationType, int32_t(0), int32_t(1));
    // Zero and negative counts become 1, which keeps Update from dividing by zero.
    tilesX = tilesX < 2 ? 1 : tilesX;
    tilesY = tilesY < 2 ? 1 : tilesY;
    cycles = std::max(1.0f, std::trunc(cycles)); // NaN becomes 1
    // Needs the repaired tilesY: with 4 rows, 9 becomes 3 and -2 becomes 0.
    rowIndex = std::min(rowIndex, tilesY - 1);
    rowIndex = rowIndex < 0 ? 0 : rowIndex;
    ClampScalar(frameOverTime);
    ClampScalar(startFrame);
    flipU = Clamp01(flipU);
    flipV = Clamp01(flipV);
}

template<class TransferFunction>
void UVModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(frameOverTime, "frameOverTime");
    transfer.Transfer(startFrame, "startFrame");
    transfer.Transfer(tilesX, "tilesX");
    transfer.Transfer(tilesY, "tilesY");
    transfer.Transfer(animationType, "animationType");
    transfer.Transfer(rowIndex, "rowIndex");
    transfer.Transfer(cycles, "cycles");
    transfer.Transfer(uvChannelMask, "uvChannelMask");
    transfer.Transfer(flipU, "flipU");
    transfer.Transfer(flipV, "flipV");
    transfer.Transfer(randomRow, "randomRow");
    transfer.Align();
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(UVModule)

void UVModule::Update(const ParticleStorage& storage, float* sheetPositions) const
{
    using namespace uvmodule_detail;
    const size_t count = storage.GetCount();
    // This is the height of one row as a share of the sheet: 4 by 2 tiles give 4 * (1/8) = 0.5.
    const float rowHeight = float(tilesX) * (1.0f / (float(tilesX) * float(tilesY)));
    const bool singleRow = animationType == 1;
    const float zeros[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    // Whole blocks are read and written, so a count of 5 touches 8 entries; the storage arrays and
    // sheetPositions must reach that far.
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4], r1[4], r2[4], s[4], f[4];
        for (int k = 0; k < 4; ++k)
        {
            // Age runs from 0 to 100, the curves from 0 to 1.
            t[k] = storage.age[i + k] * 0.01f;
            r1[k] = ParticleRandom01(storage.randomSeed[i + k], kStartFrameSalt);
            r2[k] = ParticleRandom01(storage.randomSeed[i + k], kFrameOverTimeSalt);
        }
        // The start frame is evaluated at time zero, so age does not move it.
        startFrame.Evaluate4(zeros, r1, s);
        frameOverTime.Evaluate4(t, r2, f);
        for (int k = 0; k < 4; ++k)
        {
            // A start of 0.25 with 2 cycles at curve value 0.5 gives 1.25, which wraps to 0.25.
            const float phase = Frac(s[k] + cycles * f[k]);
            if (!singleRow)
            {
                sheetPositions[i + k] = phase;
                continue;
            }
            float row = float(rowIndex);
            // Seed and salt are constant, so a particle keeps its row between updates. The min
            // holds a random value of 1 in the last row.
            if (randomRow)
                row = std::min(std::floor(float(tilesY) * ParticleRandom01(storage.randomSeed[i + k], kRandomRowSalt)), float(tilesY - 1));
            const float start = row * rowHeight;
            // With 4 rows, row 2 and phase 0.5 give 0.5 + 0.5 * 0.25 = 0.625.
            sheetPositions[i + k] = start + phase * ((start + rowHeight) - start);
        }
    }
}

// ---- Animatable properties -------------------------------------------------------------------

namespace uvmodule_bindings
{
// The order must match the case numbers in GetField.
const char* const kNames[] = {
    "UVModule.enabled",
    "UVModule.frameOverTime.scalar",
    "UVModule.startFrame.scalar",
};
} // namespace uvmodule_bindings

int32_t UVModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof uvmodule_bindings::kNames / sizeof uvmodule_bindings::kNames[0]); }

core::string UVModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(uvmodule_bindings::kNames[index]); }

ParticlePropertyField UVModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->uv.enabled, kParticlePropertyBool);
        case 1:
            return ORVEX_PARTICLE_FIELD(m, m->uv.frameOverTime, kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->uv.startFrame, kParticlePropertyCurveScalar);
        default:
            // An unknown index yields a field with a null pointer.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
