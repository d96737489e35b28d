// The engine's math library (OrvexMath, above OrvexCore): single-precision vectors,
// quaternions and column-major matrices with the Euler rotation orders, keyframed curves,
// half-precision conversions and the xorshift random generator. Everything is plain value
// types and pure functions, callable from any thread (the curves' own caches and a random
// state excepted: one thread at a time). Math never logs or throws: degenerate input gives a
// fixed fall-back value and, where a result can fail, a bool.
#pragma once

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Math/Vector.h"
