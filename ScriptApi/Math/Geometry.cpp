/*
 * Holds the longer operations of the script API's colour, rectangle, box, ray, plane and matrix
 * types, and registers those types with a script image. The types are plain values: apart from the
 * setters, SetMinMax and Encapsulate, a method leaves its object alone and returns a new value.
 * Object equality unboxes the other operand first, then compares floats exactly; Bounds and
 * Matrix4x4 box their vector parts again and leave the comparison to the vector's own Equals.
 * Registration adds the script classes first, because the fields and ToString methods are attached
 * to the class pointers it returns.
 */
#include "ScriptApi/Math/Geometry.h"

#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptText.h"
#include "ScriptApi/Math/Mathf.h"

#include <cmath>
#include <cstring>

namespace OrvexEngine
{
namespace geometry_detail
{

// Clamped to [0, 1], times 255, truncated toward zero, low 8 bits; NaN gives 0.
uint8_t ToByte(float component)
{
    const float scaled = Mathf::Clamp01(component) * 255.0f;
    // Clamp01 passes NaN through, and converting NaN to an integer is undefined in C++, so it must
    // be caught before the cast.
    if (std::isnan(scaled))
        return 0;
    return uint8_t(int32_t(scaled) & 0xff);
}

// Expects t already clamped to [0, 1]. The difference is taken as signed int, so a falling channel
// works: 200 to 100 at 0.25 gives 200 - 25 = 175.
uint8_t LerpByte(uint8_t a, uint8_t b, float t)
{
    const float value = float(a) + t * float(int32_t(b) - int32_t(a));
    return uint8_t(int32_t(value) & 0xff);
}

// The box of the value, for the object-equality tests that compare parts by boxed values.
template<class T>
ScriptRef<ScriptObject> Box(const T& value)
{
    return ScriptValueBox(ScriptClassOf<T>(), &value);
}
} // namespace geometry_detail

using namespace geometry_detail;

// ---- Color ------------------------------------------------------------------------------------------

Color Color::Lerp(Color a, Color b, float t)
{
    // Without the clamp, a t outside [0, 1] would extrapolate past a or b.
    t = Mathf::Clamp01(t);
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// Alpha is passed on unconverted, here and in get_gamma; only r, g and b are colour-space values.
Color Color::get_linear() const
{
    return Color(Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a);
}

Color Color::get_gamma() const
{
    return Color(Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b), a);
}

// Alpha takes no part, so an opaque black still gives 0.
float Color::get_maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }

bool Color::Equals(const ScriptObject* other) const
{
    // A boxed value of another type leaves c null and compares unequal. Unlike operator==, this
    // has no tolerance.
    const Color* c = UnboxedExactly<Color>(other);
    return c != nullptr && FloatEqualsExact(r, c->r) && FloatEqualsExact(g, c->g) && FloatEqualsExact(b, c->b) &&
           FloatEqualsExact(a, c->a);
}

ScriptRef<ScriptString> Color::ToString() const
{
    return ScriptText::FormatFloats("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", { r, g, b, a });
}

// ---- Color32 ----------------------------------------------------------------------------------------

Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::Lerp(Color32 a, Color32 b, float t)
{
    // With t in [0, 1] each channel stays between its two end values, so the mask in LerpByte
    // cannot wrap it.
    t = Mathf::Clamp01(t);
    return Color32(LerpByte(a.r, b.r, t), LerpByte(a.g, b.g, t), LerpByte(a.b, b.b, t), LerpByte(a.a, b.a, t));
}

ScriptRef<ScriptString> Color32::ToString() const { return ScriptText::FormatInts("RGBA({0}, {1}, {2}, {3})", { r, g, b, a }); }

// ---- Rect -------------------------------------------------------------------------------------------

void Rect::set_xMin(float value)
{
    // The width must be computed while m_XMin still holds the old edge; that keeps the right edge
    // in place. For x 0 and width 10, setting 2 gives width 8 and xMax 10. In the other order the
    // width would stay 10 and the right edge would move to 12.
    m_Width = (m_Width + m_XMin) - value;
    m_XMin = value;
}

void Rect::set_yMin(float value)
{
    // A value beyond the old yMax is accepted and makes the height negative: y 0, height 10, set
    // to 15 gives height -5.
    m_Height = (m_Height + m_YMin) - value;
    m_YMin = value;
}

bool Rect::Contains(Vector2 point) const
{
    // A rectangle with a negative or zero width or height contains no point, since no coordinate
    // can meet both tests.
    return point.x >= get_xMin() && point.x < get_xMax() && point.y >= get_yMin() && point.y < get_yMax();
}

bool Rect::Overlaps(Rect other) const
{
    // The comparisons are strict, so rectangles that only share an edge do not overlap, yet a
    // zero-size one strictly inside another does.
    return other.get_xMax() > get_xMin() && other.get_xMin() < get_xMax() && other.get_yMax() > get_yMin() && other.get_yMin() < get_yMax();
}

bool Rect::Overlaps(Rect other, bool allowInverse) const
{
    Rect self = *this;
    if (allowInverse)
    {
        self = OrderMinMax(self);
        other = OrderMinMax(other);
    }
    return self.Overlaps(other);
}

Rect Rect::OrderMinMax(Rect rect)
{
    if (rect.get_xMin() > rect.get_xMax())
    {
        // The old minimum is saved because set_xMin overwrites it. For x 10 and width -10:
        // set_xMin(0) leaves x 0 and width 0, then set_xMax(10) makes the width 10.
        const float min = rect.get_xMin();
        rect.set_xMin(rect.get_xMax());
        rect.set_xMax(min);
    }
    if (rect.get_yMin() > rect.get_yMax())
    {
        const float min = rect.get_yMin();
        rect.set_yMin(rect.get_yMax());
        rect.set_yMax(min);
    }
    return rect;
}

bool Rect::op_Equality(Rect lhs, Rect rhs)
{
    // Exact comparison of the stored fields, with no tolerance; a NaN in any of them makes the
    // rectangles unequal, even to themselves.
    return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width && lhs.m_Height == rhs.m_Height;
}

bool Rect::Equals(const ScriptObject* other) const
{
    const Rect* o = UnboxedExactly<Rect>(other);
    // FloatEqualsExact counts NaN as equal to NaN, so here a rectangle holding NaN does equal its
    // own copy.
    return o != nullptr && FloatEqualsExact(m_XMin, o->m_XMin) && FloatEqualsExact(m_YMin, o->m_YMin) &&
           FloatEqualsExact(m_Width, o->m_Width) && FloatEqualsExact(m_Height, o->m_Height);
}

int32_t Rect::GetHashCode() const
{
    // The differing shifts keep equal fields from cancelling in the XOR, as x and y would for a
    // rectangle at (3, 3).
    return FloatHash(m_XMin) ^ HashShiftLeft(FloatHash(m_Width), 2) ^ (FloatHash(m_YMin) >> 2) ^ (FloatHash(m_Height) >> 1);
}

ScriptRef<ScriptString> Rect::ToString() const
{
    return ScriptText::FormatFloats("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", { m_XMin, m_YMin, m_Width, m_Height });
}

// ---- Bounds -----------------------------------------------------------------------------------------

void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    // The extents come first because the centre is built from them: min (-1, -1, -1) and max (3,
    // 1, 1) give extents (2, 1, 1) and centre (1, 0, 0).
    m_Extents = (max - min) * 0.5f;
    m_Center = min + m_Extents;
}

// Both corners are computed from the old box before SetMinMax starts to write.
void Bounds::Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point)); }

bool Bounds::Equals(const ScriptObject* other) const
{
    const Bounds* o = UnboxedExactly<Bounds>(other);
    if (o == nullptr)
        return false;
    return m_Center.Equals(Box(o->m_Center).Get()) && m_Extents.Equals(Box(o->m_Extents).Get());
}

int32_t Bounds::GetHashCode() const { return m_Center.GetHashCode() ^ HashShiftLeft(m_Extents.GetHashCode(), 2); }

ScriptRef<ScriptString> Bounds::ToString() const
{
    // The named references keep the boxes held while Format works with the raw pointers taken from
    // them.
    ScriptRef<ScriptObject> center = Box(m_Center), extents = Box(m_Extents);
    return ScriptText::Format("Center: {0}, Extents: {1}", { center.Get(), extents.Get() });
}

// ---- Ray and Plane ----------------------------------------------------------------------------------

ScriptRef<ScriptString> Ray::ToString() const
{
    ScriptRef<ScriptObject> origin = Box(m_Origin), direction = Box(m_Direction);
    return ScriptText::Format("Origin: {0}, Dir: {1}", { origin.Get(), direction.Get() });
}

// Members are initialised in declaration order, so m_Distance uses the normal that is already
// normalised. Normal (0, 0, 2) through point (0, 0, 5) gives (0, 0, 1) and -5.
Plane::Plane(Vector3 inNormal, Vector3 inPoint) : m_Normal(Vector3::Normalize(inNormal)), m_Distance(-Vector3::Dot(m_Normal, inPoint)) {}

bool Plane::Raycast(Ray ray, float& enter) const
{
    const float along = Vector3::Dot(ray.get_direction(), m_Normal);
    const float toPlane = -Vector3::Dot(ray.get_origin(), m_Normal) - m_Distance;
    // A parallel ray counts as a miss even when its origin lies in the plane; leaving here also
    // avoids dividing by a value near zero.
    if (Mathf::Approximately(along, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    // A plane behind the origin still yields its negative distance: origin z 10, direction +z and
    // a plane at z 5 give -5 and false. An origin on the plane gives 0, also false.
    enter = toPlane / along;
    return enter > 0.0f;
}

// ---- Matrix4x4 --------------------------------------------------------------------------------------

float Matrix4x4::get_Item(int32_t index) const
{
    if (index < 0 || index > 15)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().indexOutOfRangeException, "Invalid matrix index!", nullptr));
    float elements[16];
    // Copying into an array gives indexed access to the separate fields; it relies on the struct
    // being exactly 16 floats in index order.
    std::memcpy(elements, this, sizeof(elements));
    return elements[index];
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const
{
    // Treats p as having w = 1, ignores the bottom row and does no perspective divide, so it suits
    // affine matrices only.
    return Vector3(m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13, m20 * p.x + m21 * p.y + m22 * p.z + m23);
}

bool Matrix4x4::Equals(const ScriptObject* other) const
{
    const Matrix4x4* o = UnboxedExactly<Matrix4x4>(other);
    if (o == nullptr)
        return false;
    for (int32_t i = 0; i < 4; ++i)
        if (!GetColumn(i).Equals(Box(o->GetColumn(i)).Get()))
            return false;
    return true;
}

int32_t Matrix4x4::GetHashCode() const
{
    return GetColumn(0).GetHashCode() ^ HashShiftLeft(GetColumn(1).GetHashCode(), 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
           (GetColumn(3).GetHashCode() >> 1);
}

ScriptRef<ScriptString> Matrix4x4::ToString() const
{
    // The text runs row by row although storage runs by column: the second value printed is m01,
    // which has index 4.
    return ScriptText::FormatFloats("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n"
                                    "{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                                    { m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33 });
}

void RegisterGeometryClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* color = RegisterScriptValueTypeOf<Color>(image, "OrvexEngine", "Color");
    ScriptClass* color32 = RegisterScriptValueTypeOf<Color32>(image, "OrvexEngine", "Color32");
    ScriptClass* rect = RegisterScriptValueTypeOf<Rect>(image, "OrvexEngine", "Rect");
    ScriptClass* bounds = RegisterScriptValueTypeOf<Bounds>(image, "OrvexEngine", "Bounds");
    ScriptClass* matrix = RegisterScriptValueTypeOf<Matrix4x4>(image, "OrvexEngine", "Matrix4x4");
    ScriptClass* ray = RegisterScriptValueTypeOf<Ray>(image, "OrvexEngine", "Ray");
    ScriptClass* plane = RegisterScriptValueTypeOf<Plane>(image, "OrvexEngine", "Plane");
    const ScriptType vector3 = ScriptTypeOf(ScriptClassOf<Vector3>());
    // The last arguments of each pair of fields differ by 12, as do the fields' positions in the
    // struct, so they must follow any change to its layout.
    EnsureScriptField(ray, "m_Origin", vector3, kScriptFieldPrivate, 16);
    EnsureScriptField(ray, "m_Direction", vector3, kScriptFieldPrivate, 28);
    EnsureScriptField(plane, "m_Normal", vector3, kScriptFieldPrivate, 16);
    EnsureScriptField(plane, "m_Distance", ScriptTypeOf(c.single), kScriptFieldPrivate, 28);
    EnsureScriptMethod<&Color::ToString>(color, "ToString", 0);
    EnsureScriptMethod<&Color32::ToString>(color32, "ToString", 0);
    EnsureScriptMethod<&Rect::ToString>(rect, "ToString", 0);
    EnsureScriptMethod<&Bounds::ToString>(bounds, "ToString", 0);
    EnsureScriptMethod<&Matrix4x4::ToString>(matrix, "ToString", 0);
    EnsureScriptMethod<&Ray::ToString>(ray, "ToString", 0);
}
} // namespace OrvexEngine
