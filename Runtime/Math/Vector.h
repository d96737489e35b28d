// Single-precision vector value types (Vector2f, Vector3f, Vector4f) and the vector helpers
// that orthonormalise and normalise robustly. Plain trivially copyable structs; every function
// is pure and safe on any thread. Degenerate input gives a fixed fall-back, never an error.
#pragma once

#include <cmath>
#include <type_traits>

struct Vector2f
{
    float x, y;

    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    friend constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
    friend constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
    friend constexpr Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
    friend constexpr bool operator==(const Vector2f& a, const Vector2f& b) { return a.x == b.x && a.y == b.y; }

    // Serialized as "x", "y" ("float" each).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct Vector3f
{
    float x, y, z;

    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    friend constexpr Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend constexpr Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend constexpr Vector3f operator-(const Vector3f& a) { return Vector3f(-a.x, -a.y, -a.z); }
    friend constexpr Vector3f operator*(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }
    friend constexpr Vector3f operator*(float s, const Vector3f& a) { return Vector3f(a.x * s, a.y * s, a.z * s); }
    friend constexpr Vector3f operator/(const Vector3f& a, float s) { return Vector3f(a.x / s, a.y / s, a.z / s); }
    friend constexpr bool operator==(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    // Serialized as "x", "y", "z" ("float" each).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct Vector4f
{
    float x, y, z, w;

    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    friend constexpr bool operator==(const Vector4f& a, const Vector4f& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

    // Serialized as "x", "y", "z", "w" ("float" each).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

// Vertex streams and the strided kernels rely on the packed layouts.
static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16);
static_assert(std::is_trivially_copyable_v<Vector3f> && std::is_trivially_copyable_v<Vector4f>);

inline constexpr float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline constexpr float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
inline constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }

// a becomes unit length ((1, 0, 0) when shorter than 1e-5); b becomes unit length and
// orthogonal to a (OrthoNormalVectorFast(a) when what is left of it is shorter than 1e-5).
void OrthoNormalize(Vector3f& a, Vector3f& b);

// Some unit vector orthogonal to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);

// Unit vector of v that survives tiny and huge components: components of magnitude at most
// 1e-5 count as 0; the null vector gives (0, 1, 0). scale and divisor describe the inverse
// length as scale / divisor (scale 0, divisor 1 for the null vector).
Vector3f NormalizeRobust(const Vector3f& v, float& scale, float& divisor);
// The same; invOriginalLength receives 1 / length(v) (0 for the null vector).
Vector3f NormalizeRobust(const Vector3f& v, float& invOriginalLength);
