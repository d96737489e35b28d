/*
 * Builds orthonormal pairs and unit vectors, with fixed fall-backs for input too short to have a
 * direction.
 */
#include "Runtime/Math/Vector.h"

void OrthoNormalize(Vector3f& a, Vector3f& b)
{
    const float lengthA = Magnitude(a);
    if (lengthA > 1e-5f)
        a = a / lengthA;
    else
        a = Vector3f(1.0f, 0.0f, 0.0f);

    // Needs the unit a from above: for a = (1, 0, 0), b = (3, 4, 0) loses its x part and leaves
    // (0, 4, 0).
    b = b - a * Dot(a, b);
    const float lengthB = Magnitude(b);
    if (lengthB < 1e-5f)
        b = OrthoNormalVectorFast(a);
    else
        b = b / lengthB;
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // Pick the plane that keeps the divisor away from zero (1/sqrt(2) splits the cases).
    if (std::fabs(n.z) > 0.70710677f)
    {
        const float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    // Here z² is at most 1/2, so for a unit n the sum x² + y² is at least about 1/2.
    const float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f NormalizeRobust(const Vector3f& v, float& scale, float& divisor)
{
    float c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = std::fabs(v[i]) <= 1e-5f ? 0.0f : v[i];

    // Strict comparisons give a tie to the lower index.
    int major = 0;
    if (std::fabs(c[1]) > std::fabs(c[0]))
        major = 1;
    if (std::fabs(c[2]) > std::fabs(c[major]))
        major = 2;

    if (c[major] == 0.0f)
    {
        scale = 0.0f;
        divisor = 1.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest component first keeps the squares in range for huge inputs and
    // away from zero for tiny ones.
    const int i1 = (major + 1) % 3;
    const int i2 = (major + 2) % 3;
    const float d = std::fabs(c[major]);
    const float a = c[i1] / d;
    const float b = c[i2] / d;
    const float sum = 1.0f + a * a + b * b;
    // For (0, 3, 4) the divisor is 4, the ratios are 0 and 0.75, sum is 1.5625 and l is 0.8. The
    // result is (0, 0.6, 0.8) and 0.8 / 4 = 0.2 is the inverse length.
    const float l = static_cast<float>(1.0 / std::sqrt(static_cast<double>(sum)));

    Vector3f result;
    result[major] = c[major] < 0.0f ? -l : l;
    result[i1] = a * l;
    result[i2] = b * l;
    scale = l;
    divisor = d;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& v, float& invOriginalLength)
{
    float scale, divisor;
    const Vector3f result = NormalizeRobust(v, scale, divisor);
    invOriginalLength = scale / divisor;
    return result;
}
