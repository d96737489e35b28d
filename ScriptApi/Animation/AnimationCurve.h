// AnimationCurve as the script API holds it: a handle of the engine's native curve (its address
// at +16). The serializer gives it its native curve and frees it with the handle; its members
// arrive with the animation script side. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace OrvexEngine
{
struct AnimationCurve : ScriptObject
{
    void* m_Ptr; // the native curve
};

void RegisterAnimationCurveClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
