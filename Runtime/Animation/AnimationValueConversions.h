// Conversions between the engine's math types and the animation library's lanes: positions
// and scales as float4 with a zero fourth lane, rotations as (x, y, z, w). Pure; any thread.
#pragma once

#include "Runtime/AnimationEvaluation/Xform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"

inline vudarav::float4 ToFloat4(const Vector3f& v) { return vudarav::float4(v.x, v.y, v.z, 0.0f); }
inline vudarav::float4 ToFloat4(const Quaternionf& q) { return vudarav::float4(q.x, q.y, q.z, q.w); }
inline Vector3f ToVector3(const vudarav::float4& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf ToQuaternion(const vudarav::float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
