// The script API's further value types: the float and byte colours, the rectangle (minimum edges
// inside, maximum edges outside), the box, the ray (direction stored normalised), the plane and
// the 4x4 matrix (column by column). Computed on the script side; only the colour-space
// conversions reach the engine (through Mathf). Any thread.
#pragma once

#include "ScriptApi/Math/Vector.h"

namespace OrvexEngine
{
// Components are not limited to [0, 1]; clamping happens only on the way to Color32.
struct Color
{
    float r, g, b, a;

    constexpr Color() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Leaving out alpha gives an opaque colour, whereas the default constructor gives alpha 0.
    constexpr Color(float red, float green, float blue) : r(red), g(green), b(blue), a(1.0f) {}

    static Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    static Color get_blue() { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    // Not pure (1, 1, 0): green is about 235/255 and blue about 4/255, so it differs from red plus
    // green.
    static Color get_yellow() { return Color(1.0f, 0.921568632f, 0.0156862754f, 1.0f); }
    static Color get_cyan() { return Color(0.0f, 1.0f, 1.0f, 1.0f); }
    static Color get_magenta() { return Color(1.0f, 0.0f, 1.0f, 1.0f); }
    static Color get_gray() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    static Color get_clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

    static Color Lerp(Color a, Color b, float t);
    // The weights add up to 1, so white gives 1 and a grey gives its own level, within rounding;
    // alpha is ignored.
    float get_grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    Color get_linear() const;
    Color get_gamma() const;
    float get_maxColorComponent() const;
    // Equality and hashing below both go through this conversion, so the component order r, g, b,
    // a also fixes the hash.
    operator Vector4() const { return Vector4(r, g, b, a); } // op_Implicit(Color)

    // Takes over Vector4's tolerance: alpha 1 and 1.000001 compare equal here but not in Equals.
    // Two colours equal by this operator may therefore have different hash codes.
    static bool op_Equality(Color lhs, Color rhs) { return Vector4::op_Equality(lhs, rhs); }
    bool Equals(const ScriptObject* other) const;
    int32_t GetHashCode() const { return Vector4(*this).GetHashCode(); }
    ScriptRef<ScriptString> ToString() const;
};

// The arithmetic operators include alpha and do not clamp: adding two opaque colours gives alpha
// 2.
inline Color operator+(Color a, Color b) { return Color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a); }
inline Color operator-(Color a, Color b) { return Color(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a); }
inline Color operator*(Color a, Color b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }
inline Color operator*(Color a, float d) { return Color(a.r * d, a.g * d, a.b * d, a.a * d); }
inline bool operator==(Color a, Color b) { return Color::op_Equality(a, b); }

// One 32-bit word: r in the lowest byte.
struct Color32
{
    uint8_t r, g, b, a;

    constexpr Color32() : r(0), g(0), b(0), a(0) {}
    constexpr Color32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Not explicit, so a Color converts silently, and with loss: 0.5 becomes 127, which converts
    // back to about 0.498.
    Color32(Color c); // op_Implicit(Color): each component clamped, times 255, truncated
    // The float divisor matters, as integer division would turn every value below 255 into 0. 128
    // gives about 0.502.
    operator Color() const { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

    static Color32 Lerp(Color32 a, Color32 b, float t);
    ScriptRef<ScriptString> ToString() const;
};

// Stores the minimum corner and the size; the maximum edges are derived. Width and height may be
// negative, which puts the maximum below the minimum. Contains and the plain Overlaps do not
// correct that; OrderMinMax does.
struct Rect
{
    float m_XMin, m_YMin, m_Width, m_Height;

    constexpr Rect() : m_XMin(0.0f), m_YMin(0.0f), m_Width(0.0f), m_Height(0.0f) {}
    constexpr Rect(float x, float y, float width, float height) : m_XMin(x), m_YMin(y), m_Width(width), m_Height(height) {}
    Rect(Vector2 position, Vector2 size) : m_XMin(position.x), m_YMin(position.y), m_Width(size.x), m_Height(size.y) {}
    // The edges are not sorted: xmin 10 and xmax 0 give width -10.
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return Rect(xmin, ymin, xmax - xmin, ymax - ymin); }

    float get_x() const { return m_XMin; }
    // Moves the rectangle, because the width stays and xMax follows. set_xMin instead keeps xMax
    // and changes the width.
    void set_x(float value) { m_XMin = value; }
    float get_y() const { return m_YMin; }
    void set_y(float value) { m_YMin = value; }
    float get_width() const { return m_Width; }
    void set_width(float value) { m_Width = value; }
    float get_height() const { return m_Height; }
    void set_height(float value) { m_Height = value; }
    Vector2 get_position() const { return Vector2(m_XMin, m_YMin); }
    Vector2 get_size() const { return Vector2(m_Width, m_Height); }
    Vector2 get_center() const { return Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
    Vector2 get_min() const { return Vector2(get_xMin(), get_yMin()); }
    Vector2 get_max() const { return Vector2(get_xMax(), get_yMax()); }
    float get_xMin() const { return m_XMin; }
    float get_yMin() const { return m_YMin; }
    // Recomputed from position and size on each call, so after set_xMax the result can differ from
    // the given value by float rounding.
    float get_xMax() const { return m_XMin + m_Width; }
    float get_yMax() const { return m_YMin + m_Height; }
    void set_xMin(float value);
    void set_yMin(float value);
    // Changes only the size and reads the current minimum, so when both edges are set, set_xMin
    // may come before or after: each leaves the other edge in place, apart from rounding.
    void set_xMax(float value) { m_Width = value - m_XMin; }
    void set_yMax(float value) { m_Height = value - m_YMin; }

    bool Contains(Vector2 point) const;
    // Only x and y decide; the point's z has no influence.
    bool Contains(Vector3 point) const { return Contains(Vector2(point)); }
    bool Overlaps(Rect other) const;
    // With allowInverse, copies of both rectangles are put in order first, so negative sizes are
    // compared by the area they cover.
    bool Overlaps(Rect other, bool allowInverse) const;
    static Rect OrderMinMax(Rect rect);

    static bool op_Equality(Rect lhs, Rect rhs);
    static bool op_Inequality(Rect lhs, Rect rhs) { return !op_Equality(lhs, rhs); }
    bool Equals(const ScriptObject* other) const;
    int32_t GetHashCode() const;
    ScriptRef<ScriptString> ToString() const;
};

inline bool operator==(Rect a, Rect b) { return Rect::op_Equality(a, b); }
inline bool operator!=(Rect a, Rect b) { return Rect::op_Inequality(a, b); }

// Stores the centre and half the size. Negative extents are not rejected, and they put get_min
// above get_max.
struct Bounds
{
    Vector3 m_Center, m_Extents;

    constexpr Bounds() = default;
    // Takes the full size, not the extents: size (2, 2, 2) around the origin spans -1 to 1 on each
    // axis.
    Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extents(size * 0.5f) {}

    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 value) { m_Center = value; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 value) { m_Extents = value; }
    Vector3 get_size() const { return m_Extents * 2.0f; }
    // Resizes around the fixed centre, so both corners move.
    void set_size(Vector3 value) { m_Extents = value * 0.5f; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    Vector3 get_max() const { return m_Center + m_Extents; }
    void SetMinMax(Vector3 min, Vector3 max);
    // Only ever widens: a point already inside leaves the corners as they were, up to rounding.
    void Encapsulate(Vector3 point);

    // Uses Vector3's operator==, which accepts tiny differences; Equals compares exactly and also
    // matches NaN with NaN.
    static bool op_Equality(Bounds lhs, Bounds rhs) { return lhs.m_Center == rhs.m_Center && lhs.m_Extents == rhs.m_Extents; }
    static bool op_Inequality(Bounds lhs, Bounds rhs) { return !op_Equality(lhs, rhs); }
    bool Equals(const ScriptObject* other) const;
    int32_t GetHashCode() const;
    ScriptRef<ScriptString> ToString() const;
};

struct Ray
{
    Vector3 m_Origin, m_Direction;

    constexpr Ray() = default;
    // A zero direction stays zero, because normalising it gives the zero vector; GetPoint then
    // returns the origin for every finite distance.
    Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(direction.get_normalized()) {}
    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    // With a unit direction, distance is a true length, and it is the same measure that
    // Plane::Raycast puts in enter. Negative values lie behind the origin.
    Vector3 GetPoint(float distance) const { return m_Origin + m_Direction * distance; }
    ScriptRef<ScriptString> ToString() const;
};

// A point p lies on the plane when Dot(m_Normal, p) + m_Distance is 0, so m_Distance is the
// negated offset along the normal.
struct Plane
{
    // Must stay declared before m_Distance, whose initialiser in the two-vector constructor reads
    // it.
    Vector3 m_Normal;
    float m_Distance;

    constexpr Plane() : m_Distance(0.0f) {}
    Plane(Vector3 inNormal, Vector3 inPoint);
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // Writes enter on every path, but returns true only when it is positive.
    bool Raycast(Ray ray, float& enter) const;
};

// Column by column: element (row, column) at index row + 4 * column.
struct Matrix4x4
{
    // Each line of fields is one column, so m10 has index 1 and m01 has index 4. get_Item copies
    // the fields in this order; reordering them would change what every index means.
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    float get_Item(int32_t index) const;
    // Only the combined index is checked: (4, 0) gives 4 and reads element (0, 1), while (0, 4)
    // gives 16 and raises.
    float get_Item(int32_t row, int32_t column) const { return get_Item(row + column * 4); }
    // Column 3 reads indexes 12 to 15; an i outside 0 to 3 raises through get_Item.
    Vector4 GetColumn(int32_t i) const { return Vector4(get_Item(i * 4), get_Item(i * 4 + 1), get_Item(i * 4 + 2), get_Item(i * 4 + 3)); }
    Vector3 MultiplyPoint3x4(Vector3 point) const;
    bool Equals(const ScriptObject* other) const;
    int32_t GetHashCode() const;
    ScriptRef<ScriptString> ToString() const;
};

// Fails the build if padding or an extra field appears, since boxing and the matrix copy work on
// the raw bytes.
static_assert(sizeof(Color) == 16 && sizeof(Color32) == 4 && sizeof(Rect) == 16 && sizeof(Bounds) == 24 && sizeof(Ray) == 24 &&
                  sizeof(Plane) == 16 && sizeof(Matrix4x4) == 64,
              "the records are their fields in order");

void RegisterGeometryClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
