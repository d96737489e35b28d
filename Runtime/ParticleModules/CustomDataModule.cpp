/*
 * Fills two streams of four floats per particle, each stream either from up to four curves or from
 * a gradient's colour. Every value is a function of the particle's age and seed alone, so a pass
 * overwrites what the last one left and repeating it gives the same result. Update chooses the
 * source by the stream's mode and works in groups of four particles; the helpers above it turn
 * ages and random values into colours. Validate bounds the component counts after a transfer, and
 * the bindings at the end expose constants and colours by index.
 */
#include "Runtime/ParticleModules/CustomDataModule.h"

#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleModules/ModuleTransfers.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"

#include <cstdio>

namespace customdatamodule_detail
{
// Streams and components take eight consecutive salts, ending in BB to C2; stream 1, component 2
// uses this value + 6. Each component therefore draws its own random value from the same seed.
constexpr uint32_t kVectorSalt = 0x73A7F7BBu; // + 4 * stream + component
// Sits one below kVectorSalt and counts downwards, so the colour salts (ending in BA and B9) never
// meet the vector ones. A further stream would extend both runs away from each other.
constexpr uint32_t kColorSalt = 0x73A7F7BAu;  // - stream

void EvaluateGradient(const Gradient* gradient, const float t[4], GradientColors4& out)
{
    // A missing gradient reads as opaque white instead of being dereferenced.
    if (gradient == nullptr)
    {
        for (int k = 0; k < 4; ++k)
            out.r[k] = out.g[k] = out.b[k] = out.a[k] = 1.0f;
        return;
    }
    // Stepped gradients have their own evaluator; sending one through Evaluate4 would lose that
    // distinction.
    if (gradient->Steps())
        gradient->Evaluate4Step(t, out);
    else
        gradient->Evaluate4(t, out);
}

// Four particles' float colours of the gradient source at ages t with randoms r.
void EvaluateColor4(const MinMaxGradient& color, const float t[4], const float r[4], GradientColors4& out)
{
    switch (color.GetMode())
    {
        case kMinMaxGradientSingleGradient:
            EvaluateGradient(color.GetMaxGradient(), t, out);
            return;
        case kMinMaxGradientTwoColors:
            for (int k = 0; k < 4; ++k)
            {
                // r picks the point between the two colours, with the same r for all four
                // channels, so the result stays on the straight line between them. With min 0.2,
                // max 0.6 and r 0.25 the channel is 0.2 + 0.25 * 0.4 = 0.3. Age plays no part in
                // this mode.
                out.r[k] = color.minColor.r + r[k] * (color.maxColor.r - color.minColor.r);
                out.g[k] = color.minColor.g + r[k] * (color.maxColor.g - color.minColor.g);
                out.b[k] = color.minColor.b + r[k] * (color.maxColor.b - color.minColor.b);
                out.a[k] = color.minColor.a + r[k] * (color.maxColor.a - color.minColor.a);
            }
            return;
        case kMinMaxGradientTwoGradients:
        {
            // The low colours need their own buffer, while out first holds the high ones and is
            // then overwritten by the blend. Each statement reads its old out value before
            // storing, so no third buffer is needed.
            GradientColors4 low;
            EvaluateGradient(color.GetMinGradient(), t, low);
            EvaluateGradient(color.GetMaxGradient(), t, out);
            for (int k = 0; k < 4; ++k)
            {
                out.r[k] = low.r[k] + r[k] * (out.r[k] - low.r[k]);
                out.g[k] = low.g[k] + r[k] * (out.g[k] - low.g[k]);
                out.b[k] = low.b[k] + r[k] * (out.b[k] - low.b[k]);
                out.a[k] = low.a[k] + r[k] * (out.a[k] - low.a[k]);
            }
            return;
        }
        case kMinMaxGradientRandomFromGradient:
            // The random value takes the place of time: a particle gets one point of the gradient
            // by its seed and keeps it as it ages.
            EvaluateGradient(color.GetMaxGradient(), r, out);
            return;
        default:
            // The single colour, also for a state outside the modes.
            for (int k = 0; k < 4; ++k)
            {
                out.r[k] = color.maxColor.r;
                out.g[k] = color.maxColor.g;
                out.b[k] = color.maxColor.b;
                out.a[k] = color.maxColor.a;
            }
            return;
    }
}
} // namespace customdatamodule_detail

CustomDataModule::CustomDataModule()
{
    Reset();
}

// Both streams start off (mode 0), with four components that are constant zero curves. The
// constructor relies on this for its initial state, so a new setting needs its default here.
void CustomDataModule::Reset()
{
    enabled = false;
    for (int s = 0; s < kStreams; ++s)
    {
        mode[s] = 0;
        vectorComponentCount[s] = 4;
        for (MinMaxCurve& component : vector[s])
            component.Reset(kMinMaxCurveScalar, 0.0f);
        color[s].Reset(kMinMaxGradientSingleColor);
    }
}

void CustomDataModule::Validate()
{
    // Forces each count into 1 to 4, the width of a stream: 0 becomes 1 and 7 becomes 4. mode is
    // left alone, since Update ignores values other than 1 and 2.
    for (int32_t& count : vectorComponentCount)
        count = count < 1 ? 1 : (count > 4 ? 4 : count);
}

template<class TransferFunction>
void CustomDataModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    // The longest name, "vectorComponentCount0", takes 22 bytes with its terminator. snprintf
    // would cut a longer one short, and two settings could then end up under the same name.
    char name[32];
    for (int s = 0; s < kStreams; ++s)
    {
        std::snprintf(name, sizeof name, "mode%d", s);
        transfer.Transfer(mode[s], name);
        std::snprintf(name, sizeof name, "vectorComponentCount%d", s);
        transfer.Transfer(vectorComponentCount[s], name);
        std::snprintf(name, sizeof name, "color%d", s);
        transfer.Transfer(color[s], name);
        for (int k = 0; k < 4; ++k)
        {
            // Stream first, then component: "vector1_2" is vector[1][2]. These strings are the
            // stored keys, so changing the format would detach existing data from its settings.
            std::snprintf(name, sizeof name, "vector%d_%d", s, k);
            transfer.Transfer(vector[s][k], name);
        }
    }
}
ORVEX_INSTANTIATE_MODULE_TRANSFERS(CustomDataModule)

void CustomDataModule::Update(ParticleUpdateJob&, ParticleStorage& storage, size_t from, size_t to, const float*)
{
    using namespace customdatamodule_detail;
    for (int s = 0; s < kStreams; ++s)
    {
        // Tested before any access to the stream's arrays, whatever its mode says.
        if (!storage.HasCustomData(s))
            continue;
        if (mode[s] == 1)
        {
            // Components from the count upwards are not written and keep their earlier contents:
            // with a count of 2, entries 2 and 3 stay as they were. The extra k < 4 keeps the
            // index inside the arrays even when the count was set without a call to Validate.
            for (int k = 0; k < vectorComponentCount[s] && k < 4; ++k)
            {
                float* out = storage.customData[s][k].data();
                // Whole groups of four are read and written, so the last one may run past to: from
                // 4 to 10 covers entries 4 to 11. The age, seed and custom data arrays must have
                // room for that.
                for (size_t i = from; i < to; i += 4)
                {
                    float t[4], r[4], v[4];
                    for (int lane = 0; lane < 4; ++lane)
                    {
                        // Age is held in percent of the lifetime, while curves take 0 to 1: an age
                        // of 50 gives t = 0.5.
                        t[lane] = storage.age[i + lane] * 0.01f;
                        r[lane] = ParticleRandom01(storage.randomSeed[i + lane], kVectorSalt + uint32_t(4 * s + k));
                    }
                    vector[s][k].Evaluate4(t, r, v);
                    for (int lane = 0; lane < 4; ++lane)
                        out[i + lane] = v[lane];
                }
            }
        }
        else if (mode[s] == 2)
        {
            // Ignores from and to, so a pass over a few particles still costs a full sweep. Groups
            // are rounded up here too: a count of 5 touches entries 0 to 7.
            const size_t count = storage.GetCount();
            for (size_t i = 0; i < count; i += 4)
            {
                float t[4], r[4];
                for (int lane = 0; lane < 4; ++lane)
                {
                    t[lane] = storage.age[i + lane] * 0.01f;
                    // One random value per particle and stream serves all four channels, unlike
                    // the vector branch, which draws one per component.
                    r[lane] = ParticleRandom01(storage.randomSeed[i + lane], kColorSalt - uint32_t(s));
                }
                GradientColors4 c;
                EvaluateColor4(color[s], t, r, c);
                for (int lane = 0; lane < 4; ++lane)
                {
                    // The channels go to components 0 to 3 in the order r, g, b, a, and all four
                    // are written regardless of vectorComponentCount.
                    storage.customData[s][0][i + lane] = c.r[lane];
                    storage.customData[s][1][i + lane] = c.g[lane];
                    storage.customData[s][2][i + lane] = c.b[lane];
                    storage.customData[s][3][i + lane] = c.a[lane];
                }
            }
        }
    }
}

// ---- Animatable properties -------------------------------------------------------------------

namespace customdatamodule_bindings
{
// Order is the contract with GetField. Curve s, k sits at 1 + 4 * s + k, so vector1_2 is 7.
// Colours start at 9 with eight entries per stream, min before max, so color1.maxColor.g is 9 + 8
// + 5 = 22.
const char* const kNames[] = {
    "CustomDataModule.enabled",
    "CustomDataModule.vector0_0.scalar",
    "CustomDataModule.vector0_1.scalar",
    "CustomDataModule.vector0_2.scalar",
    "CustomDataModule.vector0_3.scalar",
    "CustomDataModule.vector1_0.scalar",
    "CustomDataModule.vector1_1.scalar",
    "CustomDataModule.vector1_2.scalar",
    "CustomDataModule.vector1_3.scalar",
    "CustomDataModule.color0.minColor.r",
    "CustomDataModule.color0.minColor.g",
    "CustomDataModule.color0.minColor.b",
    "CustomDataModule.color0.minColor.a",
    "CustomDataModule.color0.maxColor.r",
    "CustomDataModule.color0.maxColor.g",
    "CustomDataModule.color0.maxColor.b",
    "CustomDataModule.color0.maxColor.a",
    "CustomDataModule.color1.minColor.r",
    "CustomDataModule.color1.minColor.g",
    "CustomDataModule.color1.minColor.b",
    "CustomDataModule.color1.minColor.a",
    "CustomDataModule.color1.maxColor.r",
    "CustomDataModule.color1.maxColor.g",
    "CustomDataModule.color1.maxColor.b",
    "CustomDataModule.color1.maxColor.a",
};
} // namespace customdatamodule_bindings

int32_t CustomDataModulePropertyBindings::GetPropertyCount() const { return int32_t(sizeof customdatamodule_bindings::kNames / sizeof customdatamodule_bindings::kNames[0]); }

// Valid for 0 to 24 only; unlike GetField, there is no fallback for other values.
core::string CustomDataModulePropertyBindings::GetPropertyName(int32_t index) const { return core::string(customdatamodule_bindings::kNames[index]); }

ParticlePropertyField CustomDataModulePropertyBindings::GetField(ParticleSystem* system, int32_t index) const
{
    ParticleModuleSet* m = system != nullptr ? &system->GetModules() : nullptr;
    switch (index)
    {
        case 0:
            return ORVEX_PARTICLE_FIELD(m, m->customData.enabled, kParticlePropertyBool);
        case 1:
            // Refers to the whole curve, not to a float inside it; the
            // kParticlePropertyCurveScalar type tells the receiver so. Marking it as a plain float
            // would make the curve object be treated as a number.
            return ORVEX_PARTICLE_FIELD(m, m->customData.vector[0][0], kParticlePropertyCurveScalar);
        case 2:
            return ORVEX_PARTICLE_FIELD(m, m->customData.vector[0][1], kParticlePropertyCurveScalar);
        case 3:
            return ORVEX_PARTICLE_FIELD(m, m->customData.vector[0][2], kParticlePropertyCurveScalar);
        case 4:
            return ORVEX_PARTICLE_FIELD(m, m->customData.vector[0][3], kParticlePropertyCurveScalar);
        case 5:
            return ORVEX_PARTICLE_FIELD(m, m->customData.vector[1][0], kParticlePropertyCurveScalar);
        case 6:
            return ORVEX_PARTICLE_FIELD(m, m->customData.vector[1][1], kParticlePropertyCurveScalar);
        case 7:
            return ORVEX_PARTICLE_FIELD(m, m->customData.vector[1][2], kParticlePropertyCurveScalar);
        case 8:
            return ORVEX_PARTICLE_FIELD(m, m->customData.vector[1][3], kParticlePropertyCurveScalar);
        case 9:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[0].minColor.r, kParticlePropertyFloat);
        case 10:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[0].minColor.g, kParticlePropertyFloat);
        case 11:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[0].minColor.b, kParticlePropertyFloat);
        case 12:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[0].minColor.a, kParticlePropertyFloat);
        case 13:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[0].maxColor.r, kParticlePropertyFloat);
        case 14:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[0].maxColor.g, kParticlePropertyFloat);
        case 15:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[0].maxColor.b, kParticlePropertyFloat);
        case 16:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[0].maxColor.a, kParticlePropertyFloat);
        case 17:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[1].minColor.r, kParticlePropertyFloat);
        case 18:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[1].minColor.g, kParticlePropertyFloat);
        case 19:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[1].minColor.b, kParticlePropertyFloat);
        case 20:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[1].minColor.a, kParticlePropertyFloat);
        case 21:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[1].maxColor.r, kParticlePropertyFloat);
        case 22:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[1].maxColor.g, kParticlePropertyFloat);
        case 23:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[1].maxColor.b, kParticlePropertyFloat);
        case 24:
            return ORVEX_PARTICLE_FIELD(m, m->customData.color[1].maxColor.a, kParticlePropertyFloat);
        default:
            // Reached for an index beyond the table, and also for a name added there without a
            // case here; the null pointer marks that there is no field.
            return ParticlePropertyField{ nullptr, kParticlePropertyFloat };
    }
}
