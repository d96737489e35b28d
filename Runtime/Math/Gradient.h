// Gradient: up to eight colour keys and, independently, up to eight alpha keys over [0, 1],
// their times stored as 16-bit fractions; key editing and validation, evaluation of four times
// at once (blended, or stepped in every mode but 0), and the sampled form the particle system
// evaluates (OptimizedGradient). Plain values; no locking.
#pragma once

#include "Runtime/Math/Color.h"

#include <cstdint>

// Any stored mode other than kGradientModeBlend steps.
enum GradientMode : int32_t
{
    kGradientModeBlend = 0,
    kGradientModeFixed = 1,
};

struct GradientColorKey
{
    ColorRGBA color; // only r, g, b are used
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

// Four colours as four lanes per channel.
struct GradientColors4
{
    float r[4], g[4], b[4], a[4];
};

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;

    Gradient();

    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    // More than eight keys of a kind are cut to eight; fewer than two are completed to two
    // (key 0 copied, times 0 and 65535).
    void ValidateColorKeys();
    void ValidateAlphaKeys();
    void SwapColorKeys(int i, int j);
    void SwapAlphaKeys(int i, int j);

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    const ColorRGBA& GetKey(int i) const { return m_Keys[i]; }
    uint16_t GetColorTime(int i) const { return m_ColorTimes[i]; }
    uint16_t GetAlphaTime(int i) const { return m_AlphaTimes[i]; }
    GradientMode GetMode() const { return static_cast<GradientMode>(m_Mode); }
    void SetMode(GradientMode mode) { m_Mode = mode; }
    bool Steps() const { return m_Mode != kGradientModeBlend; }

    // The colours at four times in [0, 1]: blended between the keys, or each the colour of the
    // first key at or after its time (a time before the first key or after the last takes that
    // key); a part with fewer than two keys is 1.
    void Evaluate4(const float times[4], GradientColors4& out) const;
    void Evaluate4Step(const float times[4], GradientColors4& out) const;
    // The same, each channel to a byte (clamped, * 255 + 0.5, truncated).
    void Evaluate4RGBA32(const float times[4], Color32 out[4]) const;
    void Evaluate4StepRGBA32(const float times[4], Color32 out[4]) const;
    // Blended in mode 0, stepped otherwise.
    void Evaluate4ByMode(const float times[4], Color32 out[4]) const;

    // Serialized as "Gradient" version 2 (aligned after the two counts); the keys are validated
    // after every read.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBA m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;
};

template<class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxKeys] = { "key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7" };
    static const char* const kColorTimeNames[kMaxKeys] = { "ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7" };
    static const char* const kAlphaTimeNames[kMaxKeys] = { "atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7" };
    transfer.SetVersion(2);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
    for (int i = 0; i < kMaxKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
    transfer.Align();
    if (transfer.IsReading())
    {
        ValidateColorKeys();
        ValidateAlphaKeys();
    }
}

// The gradient sampled at the union of its key times, for the particle system.
struct OptimizedGradient
{
    Color32 colors[16];
    float times[16];
    float inverseDeltas[16]; // entry k (k >= 1) = 1 / (times[k] - times[k - 1])
    int32_t count;

    static void Build(const Gradient& gradient, OptimizedGradient& out);
};
