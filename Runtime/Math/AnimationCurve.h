// Keyframed curves: piecewise cubic Hermite curves of a float (AnimationCurve), a Vector3f
// (Vector3AnimationCurve) and a Quaternionf (QuaternionAnimationCurve), with a wrap mode per
// side and a segment cache, so that evaluating again inside the same segment is a bounds test
// and one cubic. Evaluation with a null cache writes the curve's own caches: one thread per
// curve then; worker threads pass caches of their own. Nothing is reported: an empty curve is 0.
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

// Stored values. Any other stored value behaves like repeat through the uncached path.
enum WrapMode : int32_t
{
    kWrapModePingPong = 0,
    kWrapModeRepeat = 1,
    kWrapModeClamp = 2,
};

// How each curve value type splits into float components. A quaternion segment is stepped as a
// whole when any component is stepped; vector components step one by one.
template<class T>
struct CurveValueTraits;

template<>
struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static constexpr bool kStepAllComponents = false;
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
    static float Zero() { return 0.0f; }
};

template<>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static constexpr bool kStepAllComponents = false;
    static float& Get(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
};

template<>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static constexpr bool kStepAllComponents = true;
    static float& Get(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
};

// A key: inSlope is the slope of the segment arriving at the key, outSlope of the one leaving
// it. A slope of +infinity makes the segment stepped (constant at the left key's value).
template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() = default;
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(CurveValueTraits<T>::Zero()), outSlope(CurveValueTraits<T>::Zero()) {}
    KeyframeTpl(float inTime, const T& inValue, const T& inIn, const T& inOut)
        : time(inTime), value(inValue), inSlope(inIn), outSlope(inOut) {}

    // A float key is four floats without padding, as streamed: its arrays are read in one copy.
    static constexpr bool kStreamedAsPackedFloats = std::is_same_v<T, float>;

    // "Keyframe", version 2: "time", "value", "inSlope", "outSlope".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

typedef KeyframeTpl<float> Keyframe;
static_assert(sizeof(Keyframe) == 16, "a float key streams as 16 bytes");
typedef KeyframeTpl<Vector3f> Vector3Keyframe;
typedef KeyframeTpl<Quaternionf> QuaternionKeyframe;

// The cubic of one segment: value = ((a*u + b)*u + c)*u + d with u = t - time, valid for
// time <= t < timeEnd. Empty when time is +infinity.
template<class T>
struct CurveCacheTpl
{
    int32_t index = 0;
    float time = std::numeric_limits<float>::infinity();
    float timeEnd = 0.0f;
    T a = CurveValueTraits<T>::Zero();
    T b = CurveValueTraits<T>::Zero();
    T c = CurveValueTraits<T>::Zero();
    T d = CurveValueTraits<T>::Zero();

    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
    }
};

typedef CurveCacheTpl<float> CurveCache;

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> KeyframeType;
    typedef CurveCacheTpl<T> Cache;
    typedef dynamic_array<KeyframeType> KeyArray;
    typedef typename KeyArray::iterator iterator;

    // Keys are allocated under label (animation data unless the owner says otherwise).
    explicit AnimationCurveTpl(MemLabelIdentifier label = kMemAnimation) : m_Curve(label) {}

    // Value honouring the wrap modes; cache null means the curve's evaluation cache.
    T Evaluate(float time, Cache* cache = nullptr) const;
    // Value with time clamped to the key range; cache null means the curve's clamp cache.
    T EvaluateClamp(float time, Cache* cache = nullptr) const;
    // Honours the wrap modes; reads the evaluation cache's index as a hint, writes nothing.
    T EvaluateWithoutCache(float time) const;
    // time mapped into [first key time, last key time] by the wrap modes.
    float WrapTime(float time) const;

    // Left and right key around time (lhs -1 for a time before the first key).
    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;
    // Fills cache with the cubic of segment lhs-rhs, shifted by timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    // (first key time, last key time); (+inf, -inf) when empty.
    std::pair<float, float> GetRange() const;

    // Index of the inserted key, or -1 when a key with exactly that time exists.
    int AddKey(const KeyframeType& key);
    void RemoveKeys(iterator first, iterator end);
    // Removes every key whose time or value is infinite or NaN.
    void StripInvalidKeys();
    // Stretches the curve in time (slopes shrink accordingly).
    void ScaleTime(float factor);
    // Straight-line slopes between neighbouring keys.
    void SetLinearTangents();
    // Replaces the keys (sorted by time).
    void Assign(const KeyframeType* first, const KeyframeType* end);
    // Empties both caches; call after editing keys in place through GetKey.
    void InvalidateCache() const;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[index]; }
    KeyframeType& GetKey(int index) { return m_Curve[index]; }
    iterator begin() { return m_Curve.begin(); }
    iterator end() { return m_Curve.end(); }

    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int32_t mode) { m_PreInfinity = mode; InvalidateCache(); }
    void SetPostInfinity(int32_t mode) { m_PostInfinity = mode; InvalidateCache(); }
    RotationOrder GetRotationOrder() const { return static_cast<RotationOrder>(m_RotationOrder); }
    void SetRotationOrder(RotationOrder order) { m_RotationOrder = order; }

    // The caches, for callers and tests that look at what an evaluation left behind.
    const Cache& GetEvaluationCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // "AnimationCurve", version 2: "m_Curve" (aligned after the array), "m_PreInfinity",
    // "m_PostInfinity", "m_RotationOrder"; both caches are empty after every transfer.
    // The four fields are hidden in the editor (meta flag 1 in the stored tree).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        constexpr uint32_t kHiddenInEditor = 1;
        transfer.Transfer(m_Curve, "m_Curve", kHiddenInEditor);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHiddenInEditor);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHiddenInEditor);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", kHiddenInEditor);
        InvalidateCache();
    }

private:
    T EvaluateCache(const Cache& cache, float time) const;
    void SetConstantCache(Cache& cache, float begin, float end, const T& value) const;
    float RepeatTime(float time, float first, float last) const;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyArray m_Curve;
    int32_t m_PreInfinity = kWrapModeClamp;
    int32_t m_PostInfinity = kWrapModeClamp;
    int32_t m_RotationOrder = kRotationOrderDefault;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> Vector3AnimationCurve;
typedef AnimationCurveTpl<Quaternionf> QuaternionAnimationCurve;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
