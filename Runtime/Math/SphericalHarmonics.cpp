/*
 * Accumulates light into 27 floats, nine per colour channel, and packs them for a shader. The
 * contributions sum linearly, so the order of the Add calls matters only for rounding. Each stored
 * coefficient already includes its basis constant and cosine-lobe factor, so a reader multiplies
 * it by a plain polynomial of the direction.
 */
#include "Runtime/Math/SphericalHarmonics.h"

const char* const SphericalHarmonicsL2::kSerializedFieldNames[kFloatCount] = {
    "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
    "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
    "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]",
};

// The array has no initialiser, so a default-constructed object needs this before the first Add
// call.
void SphericalHarmonicsL2::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBA& color)
{
    // Unscaled, since the constant term is read back as is: red 0.5 adds 0.5. Alpha is ignored.
    sh[0] += color.r;
    sh[9] += color.g;
    sh[18] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBA& color)
{
    // 16 pi / 17: the normalisation that makes a unit light's clamped-cosine lobe integrate right.
    const float scale = 2.956793f;
    const float basis[9] = {
        0.2820948f,
        -0.48860252f * d.y,
        0.48860252f * d.z,
        -0.48860252f * d.x,
        1.0925485f * d.x * d.y,
        -1.0925485f * d.y * d.z,
        0.9461747f * (d.z * d.z - 0.33333334f),
        -1.0925485f * d.x * d.z,
        0.54627424f * (d.x * d.x - d.y * d.y),
    };
    // Signs match those of basis, so they cancel: a light along +y gives a positive coefficient 1.
    const float evaluation[9] = { 0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.27313709f,
        -0.27313709f, 0.07884789f, -0.27313709f, 0.13656855f };
    const float channels[3] = { color.r * scale, color.g * scale, color.b * scale };
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 9; ++i)
            sh[c * 9 + i] += channels[c] * basis[i] * evaluation[i];
}

void SphericalHarmonicsL2::GetShaderConstants(Vector4f out[7]) const
{
    for (int c = 0; c < 3; ++c)
    {
        const float* k = sh + c * 9;
        // Coefficient 6 stands for k[6] * (3z² - 1): the -1 is folded into the constant here, the
        // 3 goes into the z² slot below.
        out[c] = Vector4f(k[3], k[1], k[2], k[0] - k[6]);
        out[3 + c] = Vector4f(k[4], k[5], 3.0f * k[6], k[7]);
    }
    out[6] = Vector4f(sh[8], sh[17], sh[26], 1.0f);
}
