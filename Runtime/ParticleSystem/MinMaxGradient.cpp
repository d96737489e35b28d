/*
 * Holds, copies, evaluates and serializes a particle colour source whose mode decides which of two
 * colours and two heap-allocated gradients take part. SetMode and the read path of Transfer make
 * the records a mode needs; evaluation and BuildOptimizedGradients go through OrDefault, so a null
 * record acts as a default gradient. The untemplated Evaluate4 looks up both gradients' step flags
 * and hands the batch to one of four instantiations, which switch on the mode and mix colour pairs
 * through Blend. Transfer handles the mode first, because the choice of gradients depends on it.
 */
#include "Runtime/ParticleSystem/MinMaxGradient.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <new>
#include <type_traits>

namespace minmaxgradient_detail
{
const ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);

Gradient* NewGradient()
{
    // Raw block plus placement new, so the record must go back through FreeGradient, which runs
    // the destructor by hand and frees under the same label; a plain delete would not match.
    void* block = AllocateMemory(sizeof(Gradient), 16, kMemParticles, 0, __FILE__, __LINE__);
    return new (block) Gradient();
}

void FreeGradient(Gradient*& gradient)
{
    if (gradient == nullptr)
        return;
    gradient->~Gradient();
    FreeMemory(gradient, kMemParticles);
    // The pointer is taken by reference and cleared, so a second call ends at the null check and
    // GetOrCreate can make a new record later.
    gradient = nullptr;
}

// A record the mode needs but nobody made reads as the default gradient.
const Gradient& OrDefault(const Gradient* gradient)
{
    static const Gradient kDefault;
    return gradient != nullptr ? *gradient : kDefault;
}

template<bool kSteps>
void GradientAt(const Gradient& gradient, const float times[4], Color32 out[4])
{
    if constexpr (kSteps)
        gradient.Evaluate4StepRGBA32(times, out);
    else
        gradient.Evaluate4RGBA32(times, out);
}

// min + floor(((max - min) * w + 128) / 256) per channel, w the random factor in 0..255.
Color32 Blend(const Color32& low, const Color32& high, float random)
{
    // A random of 1 gives w = 255, not 256, so wide spans stop just short of high: from 0 to 255
    // the result is (255 * 255 + 128) >> 8 = 254. The factor must lie in 0..1 to keep the channel
    // within its byte.
    const int w = static_cast<int>(random * 255.0f);
    auto channel = [w](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (((int(b) - int(a)) * w + 128) >> 8)); };
    return Color32(channel(low.r, high.r), channel(low.g, high.g), channel(low.b, high.b), channel(low.a, high.a));
}
} // namespace minmaxgradient_detail

using namespace minmaxgradient_detail;

MinMaxGradient::MinMaxGradient() : minColor(kWhite), maxColor(kWhite), minMaxState(kMinMaxGradientSingleColor), m_MinGradient(nullptr), m_MaxGradient(nullptr) {}

MinMaxGradient::~MinMaxGradient() { FreeRecords(); }

// Delegating to the default constructor nulls both record pointers first; the assignment tests
// them and would otherwise read indeterminate values.
MinMaxGradient::MinMaxGradient(const MinMaxGradient& other) : MinMaxGradient() { *this = other; }

MinMaxGradient& MinMaxGradient::operator=(const MinMaxGradient& other)
{
    if (this == &other)
        return *this;
    // Deep copy: each value owns its records. An existing record is overwritten in place, so
    // references to it stay valid unless the source has none, in which case it is freed.
    auto copy = [](Gradient*& mine, const Gradient* theirs) {
        if (theirs == nullptr)
            FreeGradient(mine);
        else
        {
            if (mine == nullptr)
                mine = NewGradient();
            *mine = *theirs;
        }
    };
    copy(m_MinGradient, other.m_MinGradient);
    copy(m_MaxGradient, other.m_MaxGradient);
    minColor = other.minColor;
    maxColor = other.maxColor;
    minMaxState = other.minMaxState;
    return *this;
}

void MinMaxGradient::FreeRecords()
{
    FreeGradient(m_MinGradient);
    FreeGradient(m_MaxGradient);
}

Gradient& MinMaxGradient::GetOrCreateMaxGradient()
{
    if (m_MaxGradient == nullptr)
        m_MaxGradient = NewGradient();
    return *m_MaxGradient;
}

Gradient& MinMaxGradient::GetOrCreateMinGradient()
{
    if (m_MinGradient == nullptr)
        m_MinGradient = NewGradient();
    return *m_MinGradient;
}

void MinMaxGradient::Reset(MinMaxGradientMode mode)
{
    minColor = maxColor = kWhite;
    // Assigned in place rather than freed, so pointers handed out earlier still point at live
    // records.
    if (m_MinGradient != nullptr)
        *m_MinGradient = Gradient();
    if (m_MaxGradient != nullptr)
        *m_MaxGradient = Gradient();
    SetMode(mode);
}

void MinMaxGradient::SetMode(MinMaxGradientMode mode)
{
    // Records the new mode does not use are left alone, so switching from a gradient mode to a
    // colour and back finds the same keys.
    minMaxState = mode;
    if (mode == kMinMaxGradientSingleGradient || mode == kMinMaxGradientTwoGradients || mode == kMinMaxGradientRandomFromGradient)
        GetOrCreateMaxGradient();
    if (mode == kMinMaxGradientTwoGradients)
        GetOrCreateMinGradient();
}

void MinMaxGradient::BuildOptimizedGradients(OptimizedMinMaxGradient& out) const
{
    if (minMaxState == kMinMaxGradientSingleGradient || minMaxState == kMinMaxGradientRandomFromGradient)
        OptimizedGradient::Build(OrDefault(m_MaxGradient), out.max);
    else if (minMaxState == kMinMaxGradientTwoGradients)
    {
        OptimizedGradient::Build(OrDefault(m_MaxGradient), out.max);
        OptimizedGradient::Build(OrDefault(m_MinGradient), out.min);
    }
}

template<bool kMaxSteps, bool kMinSteps>
void MinMaxGradient::Evaluate4(const float times[4], const float randoms[4], Color32 out[4]) const
{
    switch (minMaxState)
    {
    case kMinMaxGradientSingleColor:
    {
        const Color32 color = ToColor32(maxColor);
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = color;
        return;
    }
    case kMinMaxGradientSingleGradient:
        GradientAt<kMaxSteps>(OrDefault(m_MaxGradient), times, out);
        return;
    case kMinMaxGradientTwoColors:
    {
        const Color32 low = ToColor32(minColor), high = ToColor32(maxColor);
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = Blend(low, high, randoms[lane]);
        return;
    }
    case kMinMaxGradientTwoGradients:
    {
        Color32 low[4], high[4];
        GradientAt<kMinSteps>(OrDefault(m_MinGradient), times, low);
        GradientAt<kMaxSteps>(OrDefault(m_MaxGradient), times, high);
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = Blend(low[lane], high[lane], randoms[lane]);
        return;
    }
    // Takes RandomFromGradient and any stored value outside the enum. The random factors are
    // passed where times are expected, and the gradient's own mode picks blend or step, so the
    // template flags play no part here.
    default:
        OrDefault(m_MaxGradient).Evaluate4ByMode(randoms, out);
        return;
    }
}

// The template's body is in this source file, so these four instantiations are what callers
// elsewhere link against.
template void MinMaxGradient::Evaluate4<false, false>(const float*, const float*, Color32*) const;
template void MinMaxGradient::Evaluate4<true, false>(const float*, const float*, Color32*) const;
template void MinMaxGradient::Evaluate4<false, true>(const float*, const float*, Color32*) const;
template void MinMaxGradient::Evaluate4<true, true>(const float*, const float*, Color32*) const;

void MinMaxGradient::Evaluate4(const float times[4], const float randoms[4], Color32 out[4]) const
{
    // Both flags are looked up whatever the mode is; a branch that does not use a gradient ignores
    // its flag.
    const bool maxSteps = OrDefault(m_MaxGradient).Steps();
    const bool minSteps = OrDefault(m_MinGradient).Steps();
    if (maxSteps)
        minSteps ? Evaluate4<true, true>(times, randoms, out) : Evaluate4<true, false>(times, randoms, out);
    else
        minSteps ? Evaluate4<false, true>(times, randoms, out) : Evaluate4<false, false>(times, randoms, out);
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Must come before the gradients: on reading, usesMax and usesMin below are worked out from
    // the value just loaded.
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    bool colorsRead = false;
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        // Older data kept the two colours in 8 bits; a missing one reads as white.
        if (transfer.StoredVersionAtMost(1))
        {
            for (auto [color, name] : { std::pair<ColorRGBA*, const char*>(&minColor, "minColor"), std::pair<ColorRGBA*, const char*>(&maxColor, "maxColor") })
            {
                // Preset to white because a name absent from the data leaves the variable as it
                // was. A stored byte of 51 becomes 51 / 255 = 0.2.
                Color32 bytes(255, 255, 255, 255);
                transfer.Transfer(bytes, name);
                *color = ColorRGBA(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
            }
            colorsRead = true;
        }
    }
    if (!colorsRead)
    {
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
    }
    const bool usesMax = minMaxState == kMinMaxGradientSingleGradient || minMaxState == kMinMaxGradientTwoGradients ||
                         minMaxState == kMinMaxGradientRandomFromGradient;
    const bool usesMin = minMaxState == kMinMaxGradientTwoGradients;
    // The else matters: it keeps the gradient transfers from being instantiated for this back end,
    // which a bare return would not do.
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
        return; // gradients hold no references
    else if (transfer.IsReading())
    {
        // Both gradients are present in the data for every mode, so an unused one is still read,
        // into a local, to keep the stream position right. A record this value already holds for
        // another mode stays untouched.
        Gradient droppedMax, droppedMin;
        transfer.Transfer(usesMax ? GetOrCreateMaxGradient() : droppedMax, "maxGradient");
        transfer.Transfer(usesMin ? GetOrCreateMinGradient() : droppedMin, "minGradient");
    }
    else
    {
        // Writing makes no records: a gradient that is unused or was never made is stored from a
        // default local, which keeps the layout independent of the mode.
        Gradient unusedMax, unusedMin;
        transfer.Transfer(usesMax && m_MaxGradient != nullptr ? *m_MaxGradient : unusedMax, "maxGradient");
        transfer.Transfer(usesMin && m_MinGradient != nullptr ? *m_MinGradient : unusedMin, "minGradient");
    }
}

ORVEX_INSTANTIATE_VALUE_TRANSFERS(MinMaxGradient)
