// Type names and versions of the value types that libraries below serialization declare
// with a templated Transfer member (vectors, quaternion, matrix, curves, Hash128, Rectf, spherical harmonics), and
// TransferFields, the one way a back end runs a value type's field list.
#pragma once

#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Serialize/TransferFlags.h"

#define ORVEX_VALUE_TYPE_TRAITS(Type, Name, Version, Meta)          \
    template<> struct SerializeTraits<Type>                         \
    {                                                               \
        static const char* GetTypeString() { return Name; }         \
        static int16_t GetVersion() { return Version; }             \
        static uint32_t GetNodeMetaFlags() { return Meta; }         \
    };

ORVEX_VALUE_TYPE_TRAITS(Vector2f, "Vector2f", 1, 0)
ORVEX_VALUE_TYPE_TRAITS(Vector3f, "Vector3f", 1, kTransferAsArrayEntryNameInMetaFiles)
ORVEX_VALUE_TYPE_TRAITS(Vector4f, "Vector4f", 1, kTransferAsArrayEntryNameInMetaFiles)
ORVEX_VALUE_TYPE_TRAITS(Quaternionf, "Quaternionf", 1, kTransferAsArrayEntryNameInMetaFiles)
ORVEX_VALUE_TYPE_TRAITS(Matrix4x4f, "Matrix4x4f", 1, 0)
ORVEX_VALUE_TYPE_TRAITS(Hash128, "Hash128", 1, 0)
ORVEX_VALUE_TYPE_TRAITS(Keyframe, "Keyframe", 2, 0)
ORVEX_VALUE_TYPE_TRAITS(Vector3Keyframe, "Keyframe", 2, 0)
ORVEX_VALUE_TYPE_TRAITS(QuaternionKeyframe, "Keyframe", 2, 0)
ORVEX_VALUE_TYPE_TRAITS(AnimationCurve, "AnimationCurve", 2, 0)
ORVEX_VALUE_TYPE_TRAITS(Vector3AnimationCurve, "AnimationCurve", 2, 0)
ORVEX_VALUE_TYPE_TRAITS(QuaternionAnimationCurve, "AnimationCurve", 2, 0)
ORVEX_VALUE_TYPE_TRAITS(StreamingInfo, "StreamingInfo", 1, 0)
ORVEX_VALUE_TYPE_TRAITS(Rectf, "Rectf", 2, 0)
ORVEX_VALUE_TYPE_TRAITS(SphericalHarmonicsL2, "SphericalHarmonicsL2", 1, 0)

// Runs the value's field list over a back end: the static Transfer of its SerializeTraits
// when the traits give one (the serialized form is then the back ends' own: flags, versions,
// byte-order rules), else the type's Transfer member.
template<class T, class TransferFunction>
inline void TransferFields(T& data, TransferFunction& transfer)
{
    if constexpr (requires { SerializeTraits<T>::Transfer(data, transfer); })
        SerializeTraits<T>::Transfer(data, transfer);
    else
        data.Transfer(transfer);
}
