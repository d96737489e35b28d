// Colour value types: ColorRGBA (four floats) and Color32 (four bytes), with the conversions
// between them. Plain trivially copyable values, safe on any thread.
#pragma once

#include <cstdint>

struct ColorRGBA
{
    float r, g, b, a;

    ColorRGBA() = default;
    constexpr ColorRGBA(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    friend constexpr bool operator==(const ColorRGBA& x, const ColorRGBA& y)
    {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }

    // Serialized as "r", "g", "b", "a" ("float" each).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

struct Color32
{
    uint8_t r, g, b, a;

    Color32() = default;
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    friend constexpr bool operator==(const Color32& x, const Color32& y)
    {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
};

static_assert(sizeof(ColorRGBA) == 16 && sizeof(Color32) == 4);

// A channel in [0, 1] (clamped) to a byte: value * 255 + 0.5, truncated.
inline uint8_t NormalizedFloatToByte(float v)
{
    // Written so that NaN clamps to 0 (a NaN cast to an integer is undefined).
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

inline Color32 ToColor32(const ColorRGBA& c)
{
    return Color32(NormalizedFloatToByte(c.r), NormalizedFloatToByte(c.g), NormalizedFloatToByte(c.b), NormalizedFloatToByte(c.a));
}
