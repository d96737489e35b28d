// OrvexEngine.Quaternion: construction from an axis and angle, between directions, looking along
// a direction, interpolation, inversion and the Euler conversions (rotation order 4, radians).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

#include <cmath>

namespace quaternion_bindings
{
// Computes quaternions for scripts and writes each result through an out pointer. Degenerate input
// is replaced instead of divided by: a near-zero axis, quaternion or look direction ends in the
// identity. AngleAxis takes degrees, while the two Euler conversions work in radians with one
// shared rotation order, so a value from one can be fed to the other.
void AngleAxis(float angle, const Vector3f* axis, Quaternionf* out)
{
    const float length = Magnitude(*axis);
    // Written as a negated greater-than so that a NaN length also takes the identity branch.
    if (!(length > 0.000001f))
    {
        *out = Quaternionf::Identity();
        return;
    }
    // Degrees become half the angle in radians: 90 gives 90 / 360 * 2 * pi * 0.5, about 0.785.
    const float half = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
    // Dividing by length below normalizes the axis within the product: axis (0, 2, 0) at 90
    // degrees gives (0, 0.707, 0, 0.707).
    const float s = std::sin(half);
    const float c = std::cos(half);
    *out = Quaternionf(axis->x * s / length, axis->y * s / length, axis->z * s / length, c);
}

void FromToRotationCall(const Vector3f* from, const Vector3f* to, Quaternionf* out)
{
    *out = FromToQuaternion(*from, *to);
}

void LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* out)
{
    Quaternionf result = Quaternionf::Identity();
    if (!LookRotationToQuaternion(*forward, *up, result))
    {
        // When the helper fails, up is dropped and only the turn from +Z to the normalized forward
        // is used.
        const float length = Magnitude(*forward);
        if (length > 0.00001f)
        {
            Matrix3x3f m;
            FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), *forward / length, m);
            Matrix3x3ToQuaternion(m, result);
        }
        else
        {
            // The failed helper had access to result, so the identity is set again.
            result = Quaternionf::Identity();
            LogMessage("Look rotation viewing vector is zero", 0, "", __LINE__, kLogModeLog);
        }
    }
    *out = result;
}

void SlerpCall(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* out)
{
    // A t of 1.7 becomes 1; NaN fails both comparisons and becomes 1 too.
    const float clamped = t < 0.0f ? 0.0f : (t < 1.0f ? t : 1.0f);
    *out = Slerp(*a, *b, clamped);
}

// Negating the vector part gives the inverse of a unit quaternion; the length is not divided out.
void Inverse(const Quaternionf* q, Quaternionf* out)
{
    *out = Quaternionf(-q->x, -q->y, -q->z, q->w);
}

void Internal_ToEulerRad(const Quaternionf* q, Vector3f* out)
{
    const float length = Magnitude(*q);
    // Scaled to unit length before conversion: (0, 0, 0, 2) becomes (0, 0, 0, 1).
    const Quaternionf unit = length < 0.00001f ? Quaternionf::Identity() : *q * (1.0f / length);
    *out = QuaternionToEuler(unit, kOrderZXY);
}

void Internal_FromEulerRad(const Vector3f* euler, Quaternionf* out)
{
    *out = EulerToQuaternion(*euler, kOrderZXY);
}
} // namespace quaternion_bindings

void RegisterQuaternionBindings()
{
    using namespace quaternion_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Quaternion::INTERNAL_CALL_AngleAxis", AngleAxis),
        BINDING("OrvexEngine.Quaternion::INTERNAL_CALL_FromToRotation", FromToRotationCall),
        BINDING("OrvexEngine.Quaternion::INTERNAL_CALL_LookRotation", LookRotation),
        BINDING("OrvexEngine.Quaternion::INTERNAL_CALL_Slerp", SlerpCall),
        BINDING("OrvexEngine.Quaternion::INTERNAL_CALL_Inverse", Inverse),
        BINDING("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", Internal_ToEulerRad),
        BINDING("OrvexEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", Internal_FromEulerRad),
    };
    RegisterBindingTable(entries);
}
