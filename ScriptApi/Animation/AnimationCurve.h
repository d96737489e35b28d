// AnimationCurve as the script API holds it: a handle of the engine's native curve (its address
// at +16), made by the engine's Init from the keys (sorted by time) and released by Cleanup. The
// serializer gives loaded curves their native part and frees it with the handle. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/EngineRecords.h"

#include <cstdint>

namespace OrvexEngine
{
struct AnimationCurve : ScriptObject
{
    void* m_Ptr; // the native curve

    // A curve over the keys (null or none: an empty curve).
    static ScriptRef<AnimationCurve> New(ScriptArray* keys = nullptr);
    // Keyframe[] of the engine image holding the keys in order.
    static ScriptRef<ScriptArray> KeysOf(const Keyframe* keys, size_t count);

    void Init(ScriptArray* keys);
    // Releases the native curve; later reads raise NullReferenceException.
    void Cleanup();
    float Evaluate(float time);
    int32_t get_length();
    // An index below 0 or not below the key count raises IndexOutOfRangeException.
    Keyframe get_Item(int32_t index) { return GetKey_Internal(index); }
    Keyframe GetKey_Internal(int32_t index);
};

void RegisterAnimationCurveClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
