#include "Runtime/Terrain/PerlinNoise.h"

#include <cmath>
#include <cstdint>

namespace perlinnoise_detail
{
// The reference permutation, repeated to 512 entries through the index mask.
const uint8_t kPermutation[256] = {
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240, 21, 10,
    23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87,
    174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211,
    133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208,
    89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5,
    202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119,
    248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232,
    178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14,
    239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,
    222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
};

int P(int i) { return kPermutation[i & 255]; }
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
float Lerp(float t, float a, float b) { return a + t * (b - a); }

// The 16-direction gradient of the hash's low four bits, in the plane z = 0.
float Grad(int hash, float x, float y)
{
    const int h = hash & 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0f);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// The lattice cell of a folded coordinate (its low 8 bits) and the fraction inside it. Beyond
// 2^24 a float has no fraction; the cell is taken modulo 256 so no integer conversion overflows.
void SplitCoordinate(float v, int& cell, float& fraction)
{
    v = std::isfinite(v) ? std::fabs(v) : 0.0f;
    const float whole = std::floor(v);
    fraction = std::fmin(v - whole, 1.0f);
    cell = int(std::fmod(whole, 256.0f));
}
} // namespace perlinnoise_detail

float PerlinNoise2D(float x, float y)
{
    using namespace perlinnoise_detail;
    int X, Y;
    SplitCoordinate(x, X, x);
    SplitCoordinate(y, Y, y);
    const float u = Fade(x), v = Fade(y);
    const int A = P(X) + Y, AA = P(A), AB = P(A + 1);
    const int B = P(X + 1) + Y, BA = P(B), BB = P(B + 1);
    // The reference evaluation with z = 0: its second layer is weighted by fade(0) = 0.
    return Lerp(v, Lerp(u, Grad(P(AA), x, y), Grad(P(BA), x - 1, y)), Lerp(u, Grad(P(AB), x, y - 1), Grad(P(BB), x - 1, y - 1)));
}
